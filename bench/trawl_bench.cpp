// The data collection service's block builder beside a bare SQLite query:
// iTrawlGetData of a collection of 100,000 samples x 31 statistics (a
// block of the newest 80,334 with the steps of the 20 counters, 16.7 MB)
// against stepping through the same rows of the store and reading their
// columns. Goals: at most 2x the bare query's time in the
// same run, and a peak memory of the measuring process under 3x the
// block's size. The store is filled once into a temporary suite directory;
// each measurement runs in a fresh process of this program, so its peak
// memory is its own. Exit status 2 when a goal is missed, 1 when the store
// or a measurement failed.
//
//   trawl_bench            fills the store, runs the measurements, prints them
//   trawl_bench --query    (internal) the bare query, in a child
//   trawl_bench --block    (internal) iTrawlGetData, in a child
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/benchutil.h"
#include "include/trawlapi.h"
#include "platform/win/memory.h"

extern char** environ;

namespace {

constexpr DWORD kSamples = 100000;
constexpr int kStats = 31;
constexpr int kCounters = 20;  // every third statistic after Up Time is a gauge
// The samples of the block: the newest that fit the platform's largest block.
constexpr DWORD kBlockSamples = std::min(kSamples, trawl::MaxBlockSamples(kCounters));
constexpr int kRounds = 5;

bool Fill() {
  trawl::Store store;
  if (store.Open(trawl::StorePath()) != TR_OK) return false;
  trawl::Collection c;
  bTextToAddr(&c.addr, "127.0.0.11");
  c.name = "Bench";
  c.interval = 1;
  trawl::Statistic up;
  up.label = trawl::kUpTimeLabel;
  up.oid = {1, 3, 6, 1, 2, 1, 1, 3, 0};
  up.syntax = trawl::Syntax::kTimeTicks;
  c.stats.push_back(up);
  for (int i = 1; i < kStats; ++i) {
    trawl::Statistic s;
    s.label = "S" + std::to_string(i);
    s.oid = {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, static_cast<std::uint32_t>(i)};
    s.syntax = i % 3 == 0 ? trawl::Syntax::kGauge : trawl::Syntax::kCounter;
    c.stats.push_back(s);
  }
  if (store.Define(&c) != TR_OK) return false;
  // One transaction for the whole fill (the collector writes one per sample).
  sqlite3* db = store.raw();
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO samples(collection, seq, time, uptime, raw) VALUES(?1, ?2, ?3, ?4, ?5)", -1,
                     &ins, nullptr);
  BYTE raw[4 * (kStats - 1)];
  for (DWORD n = 0; n < kSamples; ++n) {
    for (int i = 0; i < kStats - 1; ++i) le::wr32(raw, 4 * static_cast<std::size_t>(i), n * 1000 + static_cast<DWORD>(i));
    sqlite3_bind_int64(ins, 1, c.id);
    sqlite3_bind_int64(ins, 2, n + 1);
    sqlite3_bind_int64(ins, 3, 1700000000 + n);
    sqlite3_bind_int64(ins, 4, 100 * n);
    sqlite3_bind_blob(ins, 5, raw, sizeof raw, SQLITE_STATIC);
    if (sqlite3_step(ins) != SQLITE_DONE) return false;
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  const std::string count = "UPDATE collections SET samples = " + std::to_string(kSamples);
  sqlite3_exec(db, count.c_str(), nullptr, nullptr, nullptr);
  return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The bare query: every row's columns read, the blob's words summed so the
// reading cannot be skipped.
double Query() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(trawl::StorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT seq, time, uptime, raw FROM samples WHERE collection = 1 AND seq > 0 ORDER BY seq", -1,
                     &s, nullptr);
  std::uint64_t sum = 0;
  DWORD rows = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    sum += static_cast<std::uint64_t>(sqlite3_column_int64(s, 0) + sqlite3_column_int64(s, 1) +
                                      sqlite3_column_int64(s, 2));
    const auto* b = static_cast<const BYTE*>(sqlite3_column_blob(s, 3));
    const int n = sqlite3_column_bytes(s, 3) / 4;
    for (int i = 0; i < n; ++i) sum += le::rd32(b, 4 * static_cast<std::size_t>(i));
    ++rows;
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return static_cast<double>(sum % 7) + rows;
}

double Block() {
  HGLOBAL h{};
  if (iTrawlGetData(0, 1, &h) != TR_OK) return -1;
  const DWORD n = [&] {
    win::GlobalLockGuard g(h);
    return trawl::SampleCount(g.data(), g.size());
  }();
  vFreeMem(h, __FILE__, __LINE__);
  return n;
}

// Runs this program in `mode` and reads its one line: seconds and peak MB.
bool Child(const char* self, const char* mode, double* seconds, double* peak_mb) {
  const std::string out = std::filesystem::temp_directory_path() / ("trawl_bench_" + std::to_string(getpid()));
  std::string cmd_self = self, cmd_mode = mode;
  char* argv[] = {cmd_self.data(), cmd_mode.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  const bool started = posix_spawn(&pid, self, &fa, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&fa);
  if (!started) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  std::FILE* f = std::fopen(out.c_str(), "r");
  const bool ok = f && std::fscanf(f, "%lf %lf", seconds, peak_mb) == 2;
  if (f) std::fclose(f);
  std::remove(out.c_str());
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--query") == 0 || std::strcmp(argv[1], "--block") == 0)) {
    const bool block = std::strcmp(argv[1], "--block") == 0;
    double best = 1e9;
    for (int r = 0; r < kRounds; ++r) {
      const double t0 = bench::Now();
      const double got = block ? Block() : Query();
      const double t = bench::Now() - t0;
      if (got < (block ? kBlockSamples : kSamples)) return 1;
      if (t < best) best = t;
    }
    std::printf("%.6f %.2f\n", best, bench::PeakRssMb());
    return 0;
  }
  const std::string tmpl = bench::MakeTempDir("trawl-bench-XXXXXX");
  if (tmpl.empty()) return 1;
  setenv("CORVAN_DIR", tmpl.c_str(), 1);
  std::printf("filling %u samples x %d statistics into %s ...\n", kSamples, kStats, tmpl.c_str());
  if (!Fill()) {
    std::fprintf(stderr, "trawl_bench: the store could not be filled\n");
    return 1;
  }
  double q = 0, q_mb = 0, b = 0, b_mb = 0;
  const bool ok = Child(argv[0], "--query", &q, &q_mb) && Child(argv[0], "--block", &b, &b_mb);
  std::filesystem::remove_all(tmpl);
  if (!ok) {
    std::fprintf(stderr, "trawl_bench: a measurement failed\n");
    return 1;
  }
  const double block_mb = static_cast<double>(trawl::BlockSize(kBlockSamples, kCounters)) / 1e6;
  std::printf("bare SQLite query       %8.1f ms  (peak %.1f MB)\n", q * 1e3, q_mb);
  std::printf("iTrawlGetData           %8.1f ms  (peak %.1f MB)\n", b * 1e3, b_mb);
  const bool fast = b / q <= 2.0, small = b_mb < 3 * block_mb;
  std::printf("time ratio              %8.2f  (goal: at most 2.00)  %s\n", b / q, fast ? "met" : "MISSED");
  std::printf("peak / block (%.1f MB)  %8.2f  (goal: under 3.00)    %s\n", block_mb, b_mb / block_mb,
              small ? "met" : "MISSED");
  return fast && small ? 0 : 2;
}
