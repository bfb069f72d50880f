// The domain list of 36 switches of 128 ports (4608 rows) on a test
// document, in a frame under the null host: a first cycle of 36
// configuration blocks (rows appended, sorted once every switch has
// delivered), 36 statistics blocks and one 800 x 600 paint, and a later
// cycle that updates the rows in place. The baseline, in the same run, is
// the plain control filling and painting the same 27,648 cells, as
// spread_paint_bench does. Goal: at most 40 times the baseline and under
// 50 MB. Reports the process's peak resident size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/flomen.h"
#include "korvel/listview.h"
#include "korvel/pss.h"
#include "korvel/util.h"
#include "platform/afx/afx.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/vbxhost.h"
#include "platform/vbx/spreadexp.h"
#include "platform/vbx/spreadwnd.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace {

constexpr int kSwitches = 36, kPorts = 128;
constexpr LONG kRows = kSwitches * kPorts, kCols = 6;

std::string SwitchText(int s) { return "10.0." + std::to_string(s / 200) + "." + std::to_string(s % 200 + 1); }

class CBenchDoc : public CListDocLink {
 public:
  // Keyed as the documents key their ports: port, slot, switch.
  static std::string Key(const char* sw, const char* slot, const char* port) {
    return std::string(port) + "," + slot + "," + sw;
  }
  CBenchDoc() {
    for (int s = 0; s < kSwitches; ++s)
      for (int p = 1; p <= kPorts; ++p) {
        const int i = static_cast<int>(index_.size());
        index_[Key(SwitchText(s).c_str(), "1", std::to_string(p).c_str())] = i;
      }
  }
  int FindPort(const char* sw, const char* slot, const char* port) override {
    auto it = index_.find(Key(sw, slot, port));
    return it == index_.end() ? -1 : it->second;
  }
  int FindPortInfo(const char* sw, const char* slot, const char* port, int what, char* out, WORD* nodes) override {
    const int i = FindPort(sw, slot, port);
    if (i < 0) return 0;
    if (what != LV_INFO_KNOWN && out) std::snprintf(out, 27, what == LV_INFO_TYPE ? "UNKDEV" : "node-%d", i);
    if (nodes) *nodes = 1;
    return 1;
  }
  int PortCount() override { return static_cast<int>(index_.size()); }
  NETADDR Address() override { return NETADDR{}; }
  std::string CaptionName() override { return "Bench"; }
  int SwitchReported(const NETADDR* agent, int what) override {
    char t[32];
    vAddrToText(agent, t);
    if (what == LV_REPORTED_FIRST) return reported.insert(t).second ? 1 : 0;
    return reported.size() >= kSwitches ? 1 : 0;
  }
  std::set<std::string> reported;

 private:
  std::unordered_map<std::string, int> index_;
};

// One block of a switch: configuration (slot, port, speed, -, kind) or
// statistics (floats 2 and 3), ports in reverse order.
HGLOBAL MakeBlock(int s, bool config, int cycle) {
  const WORD values = 5;
  const std::size_t stride = popuprow::Size(values);
  HGLOBAL head = GlobalAlloc(GHND, popupdata::kSize);
  HGLOBAL rows = GlobalAlloc(GHND, static_cast<DWORD>(stride * kPorts));
  BYTE* h = static_cast<BYTE*>(GlobalLock(head));
  NETADDR a{};
  bTextToAddr(&a, SwitchText(s).c_str());
  std::memcpy(h + popupdata::addr.offset, a.bytes, NETADDR_SIZE);
  le::put(h, popupdata::wState, popupdata::kStateRows);
  le::put(h, popupdata::wRowCount, kPorts);
  le::put(h, popupdata::hRows, rows.raw());
  le::put(h, popupdata::wValues, values);
  le::put(h, popupdata::wStride, values);
  BYTE* r = static_cast<BYTE*>(GlobalLock(rows));
  for (int i = 0; i < kPorts; ++i) {
    BYTE* row = r + static_cast<std::size_t>(i) * stride;
    const int port = kPorts - i;
    le::put_text(row, popuprow::Text(0), "1");
    le::put_text(row, popuprow::Text(1), std::to_string(port));
    if (config) {
      le::put_text(row, popuprow::Text(2), "100");
      le::put_text(row, popuprow::Text(4), port > 126 ? "trunk" : "access");
    } else {
      le::put(row, popuprow::Float(2), std::bit_cast<std::uint32_t>(static_cast<float>(port % 50 + cycle)));
      le::put(row, popuprow::Float(3), std::bit_cast<std::uint32_t>(0.125f));
    }
  }
  GlobalUnlock(rows);
  GlobalUnlock(head);
  return head;
}
void FreeBlock(HGLOBAL head) {
  win::GlobalLockGuard h(head);
  const HGLOBAL rows{static_cast<WORD>(le::get(h.data(), popupdata::hRows))};
  GlobalFree(rows);
}

class CBenchDocument : public CDocument {};

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  win::StringTable strings = korvel::UtilStrings();
  strings.merge(korvel::SheetStrings());
  strings.merge(korvel::ListStrings());
  const HINSTANCE h = win::RegisterProgram("KORVEL", strings);
  static CWinApp app("ListViewBench");
  app.m_hInstance = h;
  suite::RegisterBuiltinModules();
  vbx::RegisterSpreadModule();
  AfxEnableVBX();
  vRegisterSheetEvents();
  vRegisterSheetForm(h);
}

void Cycle(CPortListView* v, int cycle) {
  std::vector<HGLOBAL> blocks;
  for (int s = 0; s < kSwitches; ++s) blocks.push_back(MakeBlock(s, true, cycle));
  for (int s = 0; s < kSwitches; ++s) blocks.push_back(MakeBlock(s, false, cycle));
  for (int s = 0; s < kSwitches; ++s) v->OnConfigBlock(blocks[static_cast<std::size_t>(s)]);
  for (int s = 0; s < kSwitches; ++s) v->OnStatsBlock(blocks[static_cast<std::size_t>(kSwitches + s)]);
  ::InvalidateRect(v->m_pSheetCtl->m_hWnd, nullptr, TRUE);
  ::UpdateWindow(v->m_pSheetCtl->m_hWnd);
  for (HGLOBAL b : blocks) {
    FreeBlock(b);
    GlobalFree(b);
  }
}

void BM_DomainList(benchmark::State& state) {
  Setup();
  long rows = 0;
  double first = 0, later = 0;
  int cycles = 0;
  for (auto _ : state) {
    CBenchDoc doc;
    auto* document = new CBenchDocument;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CVlanListView);
    context.m_pCurrentDoc = document;
    auto* frame = new CFrameWnd;
    frame->Create(nullptr, "Lanvigil", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, nullptr, 0,
                  &context);
    frame->InitialUpdateFrame(document, TRUE);
    auto* v = dynamic_cast<CPortListView*>(CWnd::FromHandlePermanent(::GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)));
    v->SetDocLink(&doc);
    v->SetUpSheet();
    v->MoveWindow(0, 0, 800, 600);
    const double t0 = bench::Now();
    Cycle(v, 0);
    const double t1 = bench::Now();
    Cycle(v, 1);
    first += t1 - t0;
    later += bench::Now() - t1;
    ++cycles;
    rows = v->GetRowCount();
    frame->DestroyWindow();
    win::PumpMessages();
    win::ForgetWindowRecordings();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["first_cycle_ms"] = first * 1000 / std::max(cycles, 1);
  state.counters["later_cycle_ms"] = later * 1000 / std::max(cycles, 1);
  state.counters["peak_rss_MB"] = bench::PeakRssMb();
}
BENCHMARK(BM_DomainList)->Unit(benchmark::kMillisecond);

void BM_PlainControl(benchmark::State& state) {
  Setup();
  namespace sp = vbx::sp;
  for (auto _ : state) {
    HWND h = CreateWindow("SpreadSheet", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, HWND{}, HMENU{}, HINSTANCE{},
                          nullptr);
    vbx::SpreadSheet* s = vbx::SpreadOf(h);
    s->SetNum(sp::ReDraw, 0);
    s->SetNum(sp::MaxCols, kCols);
    s->SetNum(sp::MaxRows, kRows);
    s->SetNum(sp::RowsFrozen, 1);
    char text[32];
    for (LONG r = 1; r <= kRows; ++r) {
      s->SetNum(sp::Row, r);
      for (LONG c = 1; c <= kCols; ++c) {
        s->SetNum(sp::Col, c);
        std::snprintf(text, sizeof text, "%ld.%02ld ", static_cast<long>(r * 7 + c), static_cast<long>(c));
        s->SetText(sp::Text, text);
      }
    }
    s->SetNum(sp::ReDraw, 1);
    UpdateWindow(h);
    DestroyWindow(h);
    win::ForgetWindowRecordings();
  }
  state.counters["cells"] = static_cast<double>(kRows * kCols);
}
BENCHMARK(BM_PlainControl)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
