// The spreadsheet control's window: a 1000 x 30 sheet filled cell by cell
// through property calls (Col, Row, Text), as the programs' sheets do, then
// painted once (an 800 x 600 window under the null host, whose recording
// surface keeps every drawing call). Goal: fill and paint under 100 ms and
// 50 MB. Reports the process's peak resident size.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/benchutil.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/gdi.h"
#include "platform/win/paint.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace {

namespace sp = vbx::sp;
constexpr LONG kRows = 1000, kCols = 30;

using bench::PeakRssMb;

void BM_FillAndPaint(benchmark::State& state) {
  vbx::RegisterSpreadModule();
  std::size_t calls = 0;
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
    calls = win::WindowRecording(h).calls.size();
    DestroyWindow(h);
    win::ForgetWindowRecordings();
  }
  state.counters["cells"] = static_cast<double>(kRows * kCols);
  state.counters["paint_calls"] = static_cast<double>(calls);
  state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_FillAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
