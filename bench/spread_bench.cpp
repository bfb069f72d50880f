// Filling a 1000 x 30 spreadsheet cell by cell through property calls, as
// the programs' sheets do (Col, Row, Text for every cell), with and without
// each row's look set as a block first. Goal: the fill with painting under
// 100 ms and 50 MB; painting comes with the control's window. Reports the
// process's peak resident size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/benchutil.h"
#include "platform/vbx/spread.h"

namespace {

namespace sp = vbx::sp;
constexpr LONG kRows = 1000, kCols = 30;

using bench::PeakRssMb;

void FillCells(vbx::SpreadSheet& s) {
  char text[32];
  for (LONG r = 1; r <= kRows; ++r) {
    s.SetNum(sp::Row, r);
    for (LONG c = 1; c <= kCols; ++c) {
      s.SetNum(sp::Col, c);
      std::snprintf(text, sizeof text, "%ld.%02ld ", static_cast<long>(r * 7 + c), static_cast<long>(c));
      s.SetText(sp::Text, text);
    }
  }
}

void BM_FillCellByCell(benchmark::State& state) {
  for (auto _ : state) {
    vbx::SpreadSheet s;
    s.SetNum(sp::ReDraw, 0);
    s.SetNum(sp::MaxCols, kCols);
    s.SetNum(sp::MaxRows, kRows);
    FillCells(s);
    s.SetNum(sp::ReDraw, 1);
    benchmark::DoNotOptimize(s.DataRowCount());
  }
  state.counters["cells"] = static_cast<double>(kRows * kCols);
  state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_FillCellByCell)->Unit(benchmark::kMillisecond);

// Each row appended and given its look the way the switch tables do it
// (insert, a block of colours and fonts, a cell type per cell), then filled.
void BM_FillFormattedRows(benchmark::State& state) {
  for (auto _ : state) {
    vbx::SpreadSheet s;
    s.SetNum(sp::ReDraw, 0);
    s.SetNum(sp::MaxCols, kCols);
    s.SetNum(sp::MaxRows, 0);
    for (LONG r = 1; r <= kRows; ++r) {
      s.SetNum(sp::MaxRows, r);
      s.SetNum(sp::Col, 1);
      s.SetNum(sp::Col2, kCols);
      s.SetNum(sp::Row, r);
      s.SetNum(sp::Row2, r);
      s.DoAction(vbx::sa::InsertRows);
      s.SetNum(sp::BlockMode, 1);
      s.SetNum(sp::ForeColor, 0);
      s.SetNum(sp::BackColor, 0xC0C0C0);
      s.SetText(sp::FontName, "Arial");
      s.SetFloat(sp::FontSize, 8.0f);
      s.SetNum(sp::FontBold, r == 1 ? 1 : 0);
      s.SetNum(sp::BlockMode, 0);
      for (LONG c = 1; c <= kCols; ++c) {
        s.SetNum(sp::Col, c);
        s.SetNum(sp::CellType, c == 1 ? vbx::kCellStaticText : vbx::kCellFloat);
        s.SetNum(sp::TypeHAlign, c == 1 ? vbx::kAlignLeft : vbx::kAlignRight);
      }
    }
    FillCells(s);
    s.SetNum(sp::ReDraw, 1);
    benchmark::DoNotOptimize(s.DataRowCount());
  }
  state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_FillFormattedRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
