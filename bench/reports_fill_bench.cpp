// The statistics table's FillTable of a block of 100,000 samples x 31
// statistics (400 rows at step 250; 20 counters as Acc and Delta columns,
// 10 gauges) through the spreadsheet adapter and the control, under the
// null host. Goals: under 100 ms a fill, and a peak memory under 64 MB
// beyond the block's. reports runs on a one-sample collection of a
// temporary suite directory; its table is then refilled from the big block.
//
//   reports_fill_bench [rounds]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/trawlapi.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/memory.h"
#include "reports/listvw.h"
#include "reports/mainfrm.h"
#include "reports/reprapp.h"
#include "reports/resource.h"

namespace {

constexpr DWORD kSamples = 100000;
constexpr int kStats = 31;

// Builds the block by hand in the layout FillTable reads: header, one entry per statistic, then
// the samples. Index 0 is the up time; of the other 30, the ten whose index divides by 3 are
// gauges and the remaining twenty are whole numbers. The caller owns the handle and releases it
// with vFreeMem.
HGLOBAL BigBlock() {
  const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(trawl::BlockSize(kSamples)), __FILE__, __LINE__);
  auto* b = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  le::put_text(b, trawl::kBlkName, "bench");
  le::put_text(b, trawl::kBlkSection, "Bench");
  le::put(b, trawl::kBlkStatCount, kStats);
  le::put(b, trawl::kBlkGroupCount, 3);
  for (int i = 0; i < kStats; ++i) {
    BYTE* e = b + trawl::StatOffset(static_cast<std::size_t>(i));
    le::put_text(e, trawl::kStatName, i == 0 ? std::string(trawl::kUpTimeLabel) : "Statistic " + std::to_string(i));
    const bool gauge = i % 3 == 0;
    le::put(e, trawl::kStatKind, i == 0 ? trawl::kKindDecimal : gauge ? trawl::kKindGauge : trawl::kKindWhole);
    // The up time sits alone in group 0. The rest go by remainder, so every gauge falls in group
    // 1, while statistic 4 lands in group 2 and statistic 5 in group 3.
    le::put(e, trawl::kStatGroup, static_cast<DWORD>(i == 0 ? 0 : 1 + i % 3));
    le::put(e, trawl::kStatCounter, i != 0 && !gauge ? 0 : 1);
  }
  le::put(b, trawl::kBlkSampleCount, kSamples);
  for (DWORD n = 0; n < kSamples; ++n) {
    le::put(b + trawl::SampleOffset(n), trawl::kSampleTime, 1700000000 + n);
    // Each statistic climbs by 1000 from one sample to the next. The largest value, 99,999 * 1000
    // + 30 = 99,999,030, fits a DWORD, but a float has steps of 8 at that size, so it is held as
    // 99,999,032.
    for (int i = 0; i < kStats; ++i)
      trawl::WriteValue(b, n, static_cast<std::size_t>(i), static_cast<float>(n * 1000 + static_cast<DWORD>(i)));
  }
  vUnlockMem(h, __FILE__, __LINE__);
  return h;
}

int Fail(const char* why) {
  std::fprintf(stderr, "reports_fill_bench: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  // mkdtemp overwrites the X characters in place, so the template has to be a writable string, and
  // dir holds the real path afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "reports-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) return Fail("no temporary directory");
  setenv("CORVAN_DIR", dir.c_str(), 1);
  suite::RegisterBuiltinModules();
  vbx::RegisterSpreadModule();
  const HINSTANCE inst = reports::RegisterReportsResources();
  {
    // The inner scope ends the store object's life before the application starts on the same
    // directory.
    trawl::Store store;
    if (store.Open(trawl::StorePath()) != TR_OK) return Fail("the store cannot be opened");
    trawl::Collection c;
    bTextToAddr(&c.addr, "127.0.0.11");
    c.name = "Bench";
    trawl::Statistic up;
    up.label = trawl::kUpTimeLabel;
    up.oid = {1, 3, 6, 1, 2, 1, 1, 3, 0};
    up.syntax = trawl::Syntax::kTimeTicks;
    c.stats.push_back(up);
    trawl::Statistic in;
    in.label = "In";
    in.oid = {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1};
    c.stats.push_back(in);
    // Define has to come before AddSample, which refers to the collection by its id.
    if (store.Define(&c) != TR_OK) return Fail("the collection cannot be stored");
    trawl::Sample s;
    s.time = 1700000000;
    s.raw = {1};
    if (store.AddSample(c.id, &s) != TR_OK) return Fail("the sample cannot be stored");
  }
  reports::CReprApp app;
  app.m_hInstance = inst;
  app.m_lpCmdLine = "D1";
  app.m_nCmdShow = SW_SHOWNORMAL;
  app.SetUpNames();
  if (!app.InitInstance()) {
    return Fail("reports did not start");
  }
  auto* frame = static_cast<reports::CMainFrame*>(app.m_pMainWnd);
  reports::CListView* table = frame->m_pTableView;
  const HGLOBAL block = BigBlock();
  const double block_mb = static_cast<double>(trawl::BlockSize(kSamples)) / (1024.0 * 1024.0);
  // Taken once the block is filled, so the block's pages are already in this figure. A peak never
  // falls, so later readings can only equal or exceed it.
  const double before_mb = bench::PeakRssMb();
  double best = 1e9, total = 0;
  for (int r = 0; r < rounds; ++r) {
    // Emptying the table stays outside the timed span, so each round measures a fill from an empty
    // table.
    table->ClearTable();
    const auto t0 = std::chrono::steady_clock::now();
    table->FillTable(block);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    best = ms < best ? ms : best;
    total += ms;
  }
  const double peak_mb = bench::PeakRssMb();
  std::printf("FillTable of %u samples x %d statistics: %d rows, %d columns, step %u\n", kSamples, kStats,
              table->m_nRows, table->m_nCols, table->m_dwStep);
  std::printf("  best %.1f ms, mean %.1f ms over %d fills (goal: under 100 ms)\n", best, total / rounds, rounds);
  std::printf("  peak memory %.1f MB, %.1f MB beyond the block's %.1f MB (goal: under 64 MB); %.1f MB before the "
              "fills\n",
              peak_mb, peak_mb - block_mb, block_mb, before_mb);
  table->ClearTable();
  vFreeMem(block, __FILE__, __LINE__);
  frame->DestroyWindow();
  app.ExitInstance();
  std::filesystem::remove_all(dir);
  // The verdict uses the fastest round, not the mean. Only the block's size is taken off the peak,
  // so the program's own base memory counts towards the 64 MB. Exit status 2 means a missed goal,
  // 1 a failed setup.
  return best < 100.0 && peak_mb - block_mb < 64.0 ? 0 : 2;
}
