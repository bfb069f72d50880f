// Shared pieces of the statistics table's tests: a fresh suite directory
// with the sample store, reports started on a collection under the null
// host (frame, panes, table), data blocks built in code, and the
// spreadsheet model read back. Local time is UTC. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "include/trawlapi.h"
#include "platform/vbx/spread.h"
#include "platform/win/atom.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "reports/listvw.h"
#include "reports/mainfrm.h"
#include "reports/reprapp.h"
#include "reports/resource.h"
#include "tests/platform/win/wintest.h"
#include "tests/suite/trawltest.h"

namespace tabletest {

// A statistic of a block made in code.
struct StatDef {
  std::string name;
  WORD kind = 0;
  int group = 0;
  bool counter = false;
};

// A block with the statistics and samples given (values per sample, one per
// statistic).
inline HGLOBAL MakeBlock(const std::vector<StatDef>& stats, const std::vector<DWORD>& times,
                         const std::vector<std::vector<float>>& values, int groups = -1,
                         const char* section = "Section A") {
  const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(trawl::BlockSize(times.size())), __FILE__, __LINE__);
  win::GlobalLockGuard g(h);
  BYTE* b = g.data();
  le::put_text(b, trawl::kBlkName, "sw24");
  le::put_text(b, trawl::kBlkSection, section);
  le::put(b, trawl::kBlkStatCount, static_cast<DWORD>(stats.size()));
  int top = 0;
  for (std::size_t i = 0; i < stats.size(); ++i) {
    BYTE* e = b + trawl::StatOffset(i);
    le::put_text(e, trawl::kStatName, stats[i].name);
    le::put(e, trawl::kStatKind, stats[i].kind);
    le::put(e, trawl::kStatGroup, static_cast<DWORD>(stats[i].group));
    le::put(e, trawl::kStatCounter, stats[i].counter ? 0 : 1);
    top = std::max(top, stats[i].group);
  }
  le::put(b, trawl::kBlkGroupCount, static_cast<DWORD>(groups < 0 ? top : groups));
  le::put(b, trawl::kBlkSampleCount, static_cast<DWORD>(times.size()));
  for (std::size_t n = 0; n < times.size(); ++n) {
    le::put(b + trawl::SampleOffset(n), trawl::kSampleTime, times[n]);
    for (std::size_t i = 0; i < stats.size() && n < values.size() && i < values[n].size(); ++i)
      trawl::WriteValue(b, n, i, values[n][i]);
  }
  return h;
}

class TableFixture : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    setenv("TZ", "UTC", 1);
    tzset();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("reports-table-XXXXXX"));
    vbx::RegisterSpreadModule();
    inst_ = reports::RegisterReportsResources();
    trawl::live::Reset();
    blocks_ = win::GlobalBlocks().size();
  }
  void TearDown() override {
    if (app_) {
      if (CWnd* main = app_->m_pMainWnd) main->DestroyWindow();
      app_->ExitInstance();
      app_.reset();
    }
    win::SetGlobalMemoryLimit(0);
    trawl::live::Reset();
    win::PumpMessages();
    MSG m;
    while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
    }
    CWnd::DeleteTempMap();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    WindowFixture::TearDown();
  }

  // reports started on collection id; the frame, or null.
  reports::CMainFrame* Start(DWORD id, const char* extra = "") {
    app_ = std::make_unique<reports::CReprApp>();
    app_->m_hInstance = inst_;
    line_ = "D" + std::to_string(id) + extra;
    app_->m_lpCmdLine = line_.c_str();
    app_->m_nCmdShow = SW_SHOWNORMAL;
    app_->SetUpNames();
    if (!app_->InitInstance()) return nullptr;
    return static_cast<reports::CMainFrame*>(app_->m_pMainWnd);
  }
  reports::CListView* Table() { return static_cast<reports::CMainFrame*>(app_->m_pMainWnd)->m_pTableView; }
  vbx::SpreadSheet& Sheet() { return *dynamic_cast<vbx::SpreadSheet*>(Table()->m_pControl->GetControl()); }

  // A collection in the store: "Up Time", then the statistics; samples
  // added with raw values per statistic.
  DWORD Define(std::vector<trawl::Statistic> stats, const char* name = "Lab switch", DWORD wanted = 0) {
    trawl::Store store;
    EXPECT_EQ(store.Open(trawl::StorePath()), TR_OK);
    trawl::Collection c = trawltest::Coll("127.0.0.11", name, std::move(stats), 1, wanted);
    EXPECT_EQ(store.Define(&c), TR_OK);
    return c.id;
  }
  void AddSample(DWORD id, DWORD time, std::vector<DWORD> raw) {
    trawl::Store store;
    ASSERT_EQ(store.Open(trawl::StorePath()), TR_OK);
    trawl::Sample s;
    s.time = time;
    s.uptime = time * 100;
    s.raw = std::move(raw);
    ASSERT_EQ(store.AddSample(id, &s), TR_OK);
  }
  // What the collector does after a sample: the notice to the service.
  void Notify(DWORD id) {
    ::SendMessage(trawl::live::ServiceWindow(), RegisterWindowMessage(kTrawlSampleMessage), 0,
                  static_cast<LPARAM>(id));
  }

  // The table as text: row r, column c (1-based both).
  std::string Cell(LONG col, LONG row) { return Sheet().CellText(col, row); }
  std::vector<std::string> Row(LONG row) {
    std::vector<std::string> out;
    for (LONG c = 1; c <= Sheet().maxCols(); ++c) out.push_back(Cell(c, row));
    return out;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : win::TheNullHost().Boxes()) out.push_back(b.text);
    return out;
  }

  corvan::test::TempSuite suite_;
  HINSTANCE inst_;
  std::unique_ptr<reports::CReprApp> app_;
  std::string line_;
  std::size_t blocks_ = 0;
};

// 2024-06-05 12:00:00 UTC.
constexpr DWORD kT2024 = 1717588800;

}  // namespace tabletest
