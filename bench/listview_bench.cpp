// The domain list of 36 switches of 128 ports (4608 rows) on the domain
// document, its device table built from a domain data record made here,
// in a frame under the null host: a first cycle of 36
// configuration blocks (rows appended, sorted once every switch has
// delivered), 36 statistics blocks and one 800 x 600 paint, and a later
// cycle that updates the rows in place. The baseline, in the same run, is
// the plain control filling and painting the same 27,648 cells, as
// spread_paint_bench does. Goal: at most 40 times the baseline and under
// 50 MB. Reports the process's peak resident size.
//
// Next to it, the domain document's device table built from the record
// with one node behind each port, and the ports classified against a
// device store of those 4608 attached devices. Goal: under 1 s and 100 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "include/plenor.h"
#include "include/tolmir.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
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

// The domain data record of 36 switches of 128 ports, as the topology
// engine copies it for the domain document: one node behind every port
// (with `macs`), the node of port p on switch s being device 36 * p + s.
BYTE NodeMac(int s, int p, int k) { return static_cast<BYTE>(k == 4 ? (s * kPorts + p - 1) >> 8 : (s * kPorts + p - 1) & 0xFF); }
DOMAINDATA* MakeDomainData(bool macs) {
  auto* d = new DOMAINDATA;
  std::snprintf(d->szDomain, sizeof d->szDomain, "bench");
  d->wPorts = static_cast<WORD>(kRows);
  d->hRows = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(kRows * vtrow::kSize));
  win::GlobalLockGuard rows(d->hRows);
  for (int s = 0; s < kSwitches; ++s) {
    NETADDR a{};
    bTextToAddr(&a, SwitchText(s).c_str());
    for (int p = 1; p <= kPorts; ++p) {
      BYTE* r = rows.data() + static_cast<std::size_t>(s * kPorts + p - 1) * vtrow::kSize;
      corvan::WriteAddr(r, vtrow::agent.offset, a);
      le::put(r, vtrow::wSlot, 1);
      le::put(r, vtrow::wPort, static_cast<DWORD>(p));
      if (!macs) continue;
      const HGLOBAL n = hAllocBlock(UT_BLOCK_FLAGS, 8);
      win::GlobalLockGuard g(n);
      const BYTE mac[6] = {0x02, 0x32, 0x47, 0x09, NodeMac(s, p, 4), NodeMac(s, p, 5)};
      std::memcpy(g.data(), mac, 6);
      le::put(r, vtrow::wNodes, 1);
      le::put(r, vtrow::hNodes, n.raw());
    }
  }
  d->wSwitches = kSwitches;
  d->hSwitches = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(vtswitch::kEntriesAt + kSwitches * vtswitch::kSize));
  win::GlobalLockGuard sw(d->hSwitches);
  le::put(sw.data(), vtswitch::wCount, kSwitches);
  for (int s = 0; s < kSwitches; ++s) {
    NETADDR a{};
    bTextToAddr(&a, SwitchText(s).c_str());
    corvan::WriteAddr(sw.data() + vtswitch::kEntriesAt + static_cast<std::size_t>(s) * vtswitch::kSize,
                      vtswitch::agent.offset, a);
  }
  return d;
}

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
      le::put_float(row, popuprow::Float(2), static_cast<float>(port % 50 + cycle));
      le::put_float(row, popuprow::Float(3), 0.125f);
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
    const NETADDR start = NETADDR{};
    CVlanViewDoc doc("bench", &start);
    doc.Attach(0);
    doc.BuildDeviceTable(MakeDomainData(false));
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

// A suite directory of its own with a device store of the 4608 attached
// devices (made once).
DWORD DeviceStore() {
  static DWORD db = 0;
  if (db) return db;
  static const std::string dir = bench::MakeTempDir("korvel-bench-XXXXXX");
  if (dir.empty()) return 0;
  setenv("CORVAN_DIR", dir.c_str(), 1);
  plenor::Db store;
  if (store.Open(plenor::DbPath()) != PL_OK) return 0;
  for (int s = 0; s < kSwitches; ++s)
    for (int p = 1; p <= kPorts; ++p) {
      plenor::Device d;
      const int n = s * kPorts + p - 1;
      bTextToAddr(&d.addr, ("10.9." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1)).c_str());
      d.name = "station-" + std::to_string(n);
      d.read_community = "public";
      d.write_community = "private";
      d.mac = plenor::Mac{0x02, 0x32, 0x47, 0x09, NodeMac(s, p, 4), NodeMac(s, p, 5)};
      DWORD key = 0;
      if (store.Add(d, &key) != PL_OK) return 0;
    }
  db = dwOpenDevDb();
  // The store goes with the run.
  std::atexit([] {
    vCloseDevDb(db);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  });
  return db;
}

void BM_DeviceTable(benchmark::State& state) {
  Setup();
  const DWORD db = DeviceStore();
  if (!db) {
    state.SkipWithError("no device store");
    return;
  }
  int entries = 0, named = 0;
  double build = 0, classify = 0;
  for (auto _ : state) {
    const NETADDR start = NETADDR{};
    CVlanViewDoc doc("bench", &start);
    doc.Attach(0);
    DOMAINDATA* data = MakeDomainData(true);
    const double t0 = bench::Now();
    doc.BuildDeviceTable(data);
    const double t1 = bench::Now();
    doc.ClassifyPorts(db);
    build += t1 - t0;
    classify += bench::Now() - t1;
    entries = doc.EntryCount();
    named = 0;
    for (int i = 0; i < entries; ++i) named += le::get_text(doc.Record(i), devrec::szDevice).empty() ? 0 : 1;
  }
  state.counters["entries"] = entries;
  state.counters["named"] = named;
  state.counters["build_ms"] = build * 1000 / static_cast<double>(state.iterations());
  state.counters["classify_ms"] = classify * 1000 / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = bench::PeakRssMb();
}
BENCHMARK(BM_DeviceTable)->Unit(benchmark::kMillisecond);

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
