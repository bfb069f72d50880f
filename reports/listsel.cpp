// CListView: what a click selects (line-chart columns from a header click,
// a run of cells of one row from a cell click), the looks of selected
// cells, and the chart data built from the selections. See listvw.h.
//
// A segment is a stretch of columns between two COL_ALWAYS columns (or the
// table's ends); selections never cross a COL_ALWAYS column.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "include/trawlapi.h"
#include "platform/afx/msgbox.h"
#include "platform/charts/chartdata.h"
#include "platform/win/codepage.h"
#include "platform/win/memory.h"
#include "reports/listvw.h"
#include "reports/mainfrm.h"
#include "reports/reprview.h"
#include "reports/resource.h"

namespace reports {
namespace {

// The chart functions below write the block field by field at computed offsets, so a changed
// layout must stop the build here rather than shift the fields for the reader.
static_assert(chartdata::kSize == 686, "CHARTDATA");
static_assert(chartdata::kItemSize == 54, "CHARTITEM");
static_assert(chartdata::kPointSize == 8, "CHARTPOINT");

constexpr std::size_t kItemNameMax = 46;

// Chart values are read back from the cell texts, so they carry the rounding of FormatCell. An
// empty or non-numeric cell counts as 0.
float NumberIn(const std::string& text) {
  float v = 0.0f;
  if (std::sscanf(text.c_str(), "%f", &v) != 1) return 0.0f;
  return v;
}

// The time of a time-stamp text "MM/DD/YY hh:mm:ss" (local time), in the
// century that puts it nearest to `near`; 0 when the text holds none.
DWORD TimeOfText(const std::string& text, DWORD near) {
  int mon, day, yy, h, m, s;
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &mon, &day, &yy, &h, &m, &s) != 6) return 0;
  const std::time_t n = static_cast<std::time_t>(near);
  std::tm ntm{};
  // The century of `near` is only the middle candidate, since the two dates may lie on either side
  // of a turn of the century. With `near` in January 2000 and the text "12/31/99", the candidates
  // are 1899, 1999 and 2099, and 1999 wins as the nearest.
  const int century = localtime_r(&n, &ntm) ? (ntm.tm_year + 1900) / 100 * 100 : 1900;
  DWORD best = 0;
  long long best_gap = -1;
  for (int c : {century - 100, century, century + 100}) {
    std::tm tm{};
    tm.tm_year = c + yy - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    // A negative value makes mktime work out itself whether daylight saving time applied, which
    // matches the local time that TimeText wrote.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // Skips years that mktime cannot express and times that do not fit the unsigned 32-bit result.
    // If no candidate is left, best stays 0.
    if (t < 0 || t > 0xFFFFFFFFLL) continue;
    const long long gap = std::llabs(static_cast<long long>(t) - static_cast<long long>(near));
    if (best_gap < 0 || gap < best_gap) {
      best_gap = gap;
      best = static_cast<DWORD>(t);
    }
  }
  return best;
}

}  // namespace

// ---- Looks ------------------------------------------------------------------------

void CListView::SetCellLook(LONG col, LONG row, bool bold, COLORREF back, COLORREF text) {
  // The control applies a property to its current cell, so Col and Row come first. The current
  // cell stays moved afterwards, and callers must set their own before they write.
  m_sheet.Col().SetNum(col);
  m_sheet.Row().SetNum(row);
  m_sheet.FontBold().SetNum(bold ? 1 : 0);
  m_sheet.BackColor().SetNum(static_cast<LONG>(back));
  m_sheet.ForeColor().SetNum(static_cast<LONG>(text));
}

// ---- Clicks -----------------------------------------------------------------------

void CListView::Click(LONG col, LONG row, bool shift) {
  // Rejected clicks return before redrawing is switched off, as it is switched on again only at
  // the end. Row 0 is the heading row.
  if (col < 1 || col > m_nCols || row < 0 || row > m_nRows) return;
  const DWORD f = Flags(col);
  if (f & (COL_ALWAYS | COL_RESERVED)) return;
  m_sheet.ReDraw().SetNum(0);
  if (row == 0) {
    // Chart columns and a run of cells exclude each other: a heading click drops the run here, and
    // a cell click drops the chart columns below.
    if (m_lSelRow) ClearRun(m_lSelRow);
    m_lSelRow = 0;
    if (shift) {
      if (f & COL_CHARTSEL)
        RemoveChartColumn(col);
      else
        AddChartColumn(col, true);
    } else {
      // The clicked column is spared so that its flag still tells whether it was selected. A plain
      // click on a selected column therefore ends with no column selected, and on another column
      // with just that one.
      RemoveAllChartColumns(col);
      if (Flags(col) & COL_CHARTSEL)
        RemoveChartColumn(col);
      else
        AddChartColumn(col, false);
    }
  } else {
    // Columns count from 1, so 0 spares none.
    RemoveAllChartColumns(0);
    if (row != m_lSelRow) {
      if (m_lSelRow) ClearRun(m_lSelRow);
      SelectRun(row, col);
      m_lSelRow = row;
    } else {
      // A second click inside the run takes it away, while a click in another segment of the same
      // row moves it. With COL_ALWAYS columns at 1 and 6, a run made from column 3 has the bounds
      // 1 and 6: column 4 clears it, column 8 selects the next segment.
      const LONG first = m_lRunFirst, last = m_lRunLast;
      ClearRun(row);
      if (col >= first && col <= last)
        m_lSelRow = 0;
      else
        SelectRun(row, col);
    }
  }
  m_sheet.ReDraw().SetNum(1);
}

void CListView::AddChartColumn(LONG col, bool extend) {
  // Shift extends only within the segment of the columns already chosen. A column outside it
  // starts a new selection, and the emptied count makes the bounds below be found afresh.
  if (extend && m_nChartCols && (col < m_lChartFirst || col > m_lChartLast)) RemoveAllChartColumns(0);
  if (m_nChartCols == 0) {
    // Bounds are searched only for the first column and hold until the count is back at 0. They
    // name the enclosing COL_ALWAYS columns themselves, or 0 and m_nCols at the table's ends.
    m_lChartLast = m_nCols;
    for (LONG c = col; c <= m_nCols; ++c)
      if (Flags(c) & COL_ALWAYS) {
        m_lChartLast = c;
        break;
      }
    m_lChartFirst = 0;
    for (LONG c = col; c >= 1; --c)
      if (Flags(c) & COL_ALWAYS) {
        m_lChartFirst = c;
        break;
      }
  }
  for (LONG r = 1; r <= m_nRows; ++r) SetCellLook(col, r, true, kSelectedBack, 0xFFFFFF);
  SetFlags(col, Flags(col) | COL_CHARTSEL);
  ++m_nChartCols;
}

void CListView::RemoveChartColumn(LONG col) {
  // The heading keeps its bold face; only the cells below return to plain text.
  SetCellLook(col, 0, true, kPlainBack, 0);
  for (LONG r = 1; r <= m_nRows; ++r) SetCellLook(col, r, false, kPlainBack, 0);
  SetFlags(col, Flags(col) & ~COL_CHARTSEL);
  if (m_nChartCols) --m_nChartCols;
  if (m_nChartCols == 0) m_lChartFirst = m_lChartLast = 0;
}

void CListView::RemoveAllChartColumns(LONG except) {
  for (LONG c = 1; c <= m_nCols; ++c)
    if (c != except && (Flags(c) & COL_CHARTSEL)) RemoveChartColumn(c);
}

void CListView::SelectRun(LONG row, LONG col) {
  // Walks right from the clicked column, itself included, then left from its neighbour, so no
  // column is done twice. Both walks stop at a COL_ALWAYS column, which becomes the bound but is
  // not marked.
  LONG c = col;
  for (; c <= m_nCols && !(Flags(c) & COL_ALWAYS); ++c) {
    SetCellLook(c, row, true, kSelectedBack, 0xFFFFFF);
    SetFlags(c, Flags(c) | COL_ROWSEL);
  }
  m_lRunLast = c <= m_nCols ? c : m_nCols;
  c = col - 1;
  for (; c >= 1 && !(Flags(c) & COL_ALWAYS); --c) {
    SetCellLook(c, row, true, kSelectedBack, 0xFFFFFF);
    SetFlags(c, Flags(c) | COL_ROWSEL);
  }
  m_lRunFirst = c >= 1 ? c : 0;
}

void CListView::ClearRun(LONG row) {
  // COL_ROWSEL is kept per column and does not tell the row, so only one row can hold a run and
  // the caller must pass that row. m_lSelRow is left to the caller.
  for (LONG c = 1; c <= m_nCols; ++c) {
    const DWORD f = Flags(c);
    if ((f & COL_ROWSEL) && !(f & (COL_ALWAYS | COL_RESERVED))) {
      SetFlags(c, f & ~COL_ROWSEL);
      SetCellLook(c, row, false, kPlainBack, 0);
    }
  }
}

void CListView::SelectDefaultChart() {
  // Takes the first column that SetColumn marked COL_DEFCHART, so the columns must be built
  // before. The chart is asked for even when there is no such column.
  for (LONG c = 1; c <= m_nCols; ++c)
    if (Flags(c) & COL_DEFCHART) {
      AddChartColumn(c, false);
      break;
    }
  ChartLine();
}

void CListView::ChartLine() {
  auto* frame = dynamic_cast<CMainFrame*>(GetParentFrame());
  if (frame && frame->m_pChartView) frame->m_pChartView->OnGraphLine();
}

// ---- Chart data --------------------------------------------------------------------

DWORD CListView::RowTime(LONG row, const BYTE* b, std::size_t size) {
  // A built row r shows sample (r - 1) * m_dwStep: with a step of 3, row 5 is sample 12. Live rows
  // came from other blocks, so their time is read back from the text, with the last sample's time
  // to settle the century.
  const DWORD samples = trawl::SampleCount(b, size);
  if (row >= 1 && row <= m_nBuiltRows) {
    const DWORD index = static_cast<DWORD>(row - 1) * m_dwStep;
    return index < samples ? trawl::ReadTime(b, index) : 0;
  }
  const DWORD near = samples ? trawl::ReadTime(b, samples - 1) : static_cast<DWORD>(std::time(nullptr));
  return TimeOfText(CellText(1, row), near);
}

int CListView::GetLineChartData(BYTE* chart) {
  if (m_nChartCols == 0) return CD_NOCOLUMN;
  const BYTE* b = m_hData ? static_cast<const BYTE*>(lpLockMem(m_hData, __FILE__, __LINE__)) : nullptr;
  const std::size_t size = b ? GlobalSize(m_hData) : 0;
  // Row 1 gives no point: 5 data rows make 4 points, from rows 2 to 5.
  const LONG points = m_sheet.DataRowCnt().GetNum() - 1;
  le::put(chart, chartdata::kPointCount, static_cast<DWORD>(points > 0 ? points : 0));
  le::put(chart, chartdata::kKind, chartdata::kKindLine);
  int result = CD_OK;
  std::size_t items = 0;
  for (LONG c = 1; c <= m_nCols && items < kMaxChartItems; ++c) {
    if (!(Flags(c) & COL_CHARTSEL)) continue;
    std::string name = CellText(c, 0);
    name.resize(win::FitText(name, kItemNameMax));
    le::put_text(chart, chartdata::ItemField(items, chartdata::kItemName), name);
    if (points > 0) {
      const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(points) * chartdata::kPointSize, __FILE__, __LINE__);
      if (!h) {
        AfxMessageBox(IDS_NOMEM, MB_ICONSTOP);
        result = CD_NOMEM;
        break;
      }
      // The handle goes into the item and the block is not freed here, so it passes to whoever
      // takes the chart.
      le::put(chart, chartdata::ItemField(items, chartdata::kItemPoints), h.raw());
      auto* p = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
      for (LONG k = 0; k < points; ++k) {
        const LONG row = k + 2;
        le::put(p, chartdata::PointField(static_cast<std::size_t>(k), chartdata::kPointTime),
                b ? RowTime(row, b, size) : 0);
        chartdata::PutFloat(p, chartdata::PointField(static_cast<std::size_t>(k), chartdata::kPointValue),
                            NumberIn(CellText(c, row)));
      }
      vUnlockMem(h, __FILE__, __LINE__);
    }
    ++items;
  }
  // Counts finished items only. After a failed allocation, the columns done before it remain in
  // the chart with their blocks.
  le::put(chart, chartdata::kCount, static_cast<DWORD>(items));
  if (b) vUnlockMem(m_hData, __FILE__, __LINE__);
  return result;
}

int CListView::GetRowChartData(BYTE* chart) {
  if (m_lSelRow == 0) return CD_NOROW;
  le::put(chart, chartdata::kKind, chartdata::kKindRow);
  const DWORD shown = m_bAbsolute ? COL_ACC : COL_DELTA;
  struct Item {
    float value;
    std::string name;
  };
  std::vector<Item> items;
  std::string stamp = CellText(1, m_lSelRow);
  // The first 8 characters of "MM/DD/YY hh:mm:ss" are the date.
  if (stamp.size() > 8) stamp.resize(8);
  for (LONG c = 1; c <= m_nCols && items.size() < kMaxChartItems; ++c) {
    const DWORD f = Flags(c);
    if (!(f & COL_ROWSEL) || !(f & COL_INGROUP) || !(f & (shown | COL_DEFCHART))) continue;
    Item it{NumberIn(CellText(c, m_lSelRow)), CellText(c, 0)};
    it.name.resize(win::FitText(it.name, kItemNameMax));
    // Largest first; an equal value goes in front of the equal item met.
    std::size_t lo = 0, hi = items.size();
    // A binary search in descending order. For 7 among 9, 5, 2 the middle is 5, so hi becomes 1;
    // then 9 is larger, lo becomes 1, and the result is 9, 7, 5, 2.
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (it.value == items[mid].value) {
        lo = mid;
        break;
      }
      if (it.value > items[mid].value)
        hi = mid;
      else
        lo = mid + 1;
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(lo), std::move(it));
  }
  le::put_text(chart, chartdata::kText, stamp);
  for (std::size_t i = 0; i < items.size(); ++i) {
    chartdata::PutFloat(chart, chartdata::ItemField(i, chartdata::kItemValue), items[i].value);
    le::put_text(chart, chartdata::ItemField(i, chartdata::kItemName), items[i].name);
  }
  le::put(chart, chartdata::kCount, static_cast<DWORD>(items.size()));
  return CD_OK;
}

}  // namespace reports
