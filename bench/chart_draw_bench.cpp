// The chart controls drawing: each kind into a 1024 x 400 pane's memory DC
// (the null host's software painter, which also records) and into the
// recording surface of a window DC, through the control's IViewObject as a
// container draws it. Pie and bar charts of 12 items; a line chart of 12
// series x 399 points (the table of a 100,000-sample block, every 250th
// sample). Goal: under 16 ms per draw. Reports the peak resident size.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/benchutil.h"
#include "platform/charts/chartctl.h"
#include "platform/charts/chartdata.h"
#include "platform/win/memory.h"
#include "platform/win/regdb.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace {

constexpr int kW = 1024, kH = 400, kItems = 12, kPoints = 399;

// A CHARTDATA block (and its point blocks for line data) handed to the
// control through method 2, freed when the benchmark ends.
struct Data {
  HGLOBAL block;
  std::vector<HGLOBAL> points;
  explicit Data(bool line) {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, chartdata::kSize);
    win::GlobalLockGuard b(block);
    le::put(b.data(), chartdata::kCount, kItems);
    le::put(b.data(), chartdata::kKind, line ? chartdata::kKindLine : chartdata::kKindRow);
    le::put(b.data(), chartdata::kPointCount, line ? kPoints : 0);
    le::put_text(b.data(), chartdata::kText, "06/05/24");
    for (int i = 0; i < kItems; ++i) {
      chartdata::PutFloat(b.data(), chartdata::ItemField(i, chartdata::kItemValue), float(100 - 7 * i));
      le::put_text(b.data(), chartdata::ItemField(i, chartdata::kItemName), "ifInOctets." + std::to_string(i + 1));
      if (!line) continue;
      HGLOBAL p = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, kPoints * chartdata::kPointSize);
      win::GlobalLockGuard pl(p);
      for (int k = 0; k < kPoints; ++k) {
        le::put(pl.data(), chartdata::PointField(k, chartdata::kPointTime), 1717574400u + 250u * 60u * k);
        chartdata::PutFloat(pl.data(), chartdata::PointField(k, chartdata::kPointValue),
                            float(1000 + 400 * std::sin(k / 17.0 + i)));
      }
      le::put(b.data(), chartdata::ItemField(i, chartdata::kItemPoints), p.raw());
      points.push_back(p);
    }
  }
  ~Data() {
    for (HGLOBAL p : points) GlobalFree(p);
    GlobalFree(block);
  }
};

win::ComPtr<IViewObject> Control(REFCLSID clsid, const Data& data) {
  win::ComPtr<IDispatch> d;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(d.Out()));
  VARIANT arg;
  arg.vt = VT_I2;
  arg.iVal = static_cast<short>(data.block.raw());
  DISPPARAMS p{&arg, nullptr, 1, 0};
  VARIANT r;
  d->Invoke(charts::kDispChartData, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr);
  return win::QueryAs<IViewObject>(d.get(), IID_IViewObject);
}

void Draw(benchmark::State& state, REFCLSID clsid, bool line, bool memory_dc) {
  OleInitialize(nullptr);
  charts::RegisterChartControls();
  {
    Data data(line);
    auto view = Control(clsid, data);
    const RECT rc{0, 0, kW, kH};
    HWND wnd;
    HDC dc;
    HBITMAP bmp, old;
    if (memory_dc) {
      dc = CreateCompatibleDC(HDC{});
      bmp = CreateBitmap(kW, kH, 1, 32, nullptr);
      old = SelectObject(dc, bmp);
    } else {
      wnd = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
      dc = GetDC(wnd);
    }
    for (auto _ : state) {
      view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, HDC{}, dc, &rc, nullptr, nullptr, 0);
      if (!memory_dc) win::WindowRecording(wnd).Clear();
    }
    if (memory_dc) {
      SelectObject(dc, old);
      DeleteObject(bmp);
      DeleteDC(dc);
    } else {
      ReleaseDC(wnd, dc);
      DestroyWindow(wnd);
      win::ForgetWindowRecordings();
    }
  }
  OleUninitialize();
  state.counters["peak_rss_MB"] = bench::PeakRssMb();
}

void BM_PieMemoryDc(benchmark::State& s) { Draw(s, charts::kPieClsid, false, true); }
void BM_BarMemoryDc(benchmark::State& s) { Draw(s, charts::kBarClsid, false, true); }
void BM_LineMemoryDc(benchmark::State& s) { Draw(s, charts::kLineClsid, true, true); }
void BM_PieRecording(benchmark::State& s) { Draw(s, charts::kPieClsid, false, false); }
void BM_BarRecording(benchmark::State& s) { Draw(s, charts::kBarClsid, false, false); }
void BM_LineRecording(benchmark::State& s) { Draw(s, charts::kLineClsid, true, false); }
BENCHMARK(BM_PieMemoryDc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarMemoryDc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineMemoryDc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PieRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarRecording)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRecording)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
