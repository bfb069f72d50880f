// CListView: building and filling the statistics table, live rows, group
// marking, column visibility and the pane's window behaviour. See listvw.h.
#include "reports/listvw.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "include/trawlapi.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/gdiobj.h"
#include "platform/afx/wmmap.h"
#include "platform/win/codepage.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/memory.h"
#include "platform/win/scrollbar.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "reports/resource.h"

namespace reports {
namespace {

// The ids are given out at run time, during static initialisation, and the message map below ties
// them to handlers.
const UINT g_evClick = AfxRegisterVBEvent("CLICK");
const UINT g_evDblClick = AfxRegisterVBEvent("DBLCLICK");
const UINT g_evRightClick = AfxRegisterVBEvent("RIGHTCLICK");
const UINT g_evChange = AfxRegisterVBEvent("CHANGE");
const UINT g_evDrawItem = AfxRegisterVBEvent("DRAWITEM");

constexpr const char* kFace = "MS Sans Serif";
// Codes for the control's Action property. The inserts work at the current column or row, the
// deletion on the block from Row to Row2.
constexpr LONG kInsertCol = 6, kInsertRow = 7, kDeleteRows = 5;

// The block locked for a reader, with its size.
struct Locked {
  // A null handle or a failed lock leaves b null and size 0, so users test b before they read.
  // GlobalSize may report more than was asked for at allocation.
  explicit Locked(HGLOBAL h) : h_(h) {
    if (h_) b = static_cast<const BYTE*>(lpLockMem(h_, __FILE__, __LINE__));
    size = b ? GlobalSize(h_) : 0;
  }
  ~Locked() {
    if (b) vUnlockMem(h_, __FILE__, __LINE__);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  HGLOBAL h_;
  const BYTE* b = nullptr;
  std::size_t size = 0;
};

// These readers take the statistic's index unchecked; callers keep it below StatCount.
std::string StatName(const BYTE* b, std::size_t i) {
  return std::string(le::get_text(b + trawl::StatOffset(i), trawl::kStatName));
}
WORD StatKind(const BYTE* b, std::size_t i) {
  return static_cast<WORD>(le::get(b + trawl::StatOffset(i), trawl::kStatKind));
}
int StatGroup(const BYTE* b, std::size_t i) {
  return static_cast<int>(le::get(b + trawl::StatOffset(i), trawl::kStatGroup));
}
// A zero field marks a counter. BuildColumns gives a counter two columns, the running value and
// the difference.
bool StatCounter(const BYTE* b, std::size_t i) { return le::get(b + trawl::StatOffset(i), trawl::kStatCounter) == 0; }

// The index of "Up Time", or -1.
int UpTimeIndex(const BYTE* b, WORD stats) {
  // Statistics up to and including this one get no column, so the first one after it lands in
  // column 2, behind the time stamp.
  for (WORD i = 0; i < stats; ++i)
    if (StatName(b, i) == trawl::kUpTimeLabel) return i;
  return -1;
}

}  // namespace

IMPLEMENT_DYNCREATE(CListView, CFormView)

BEGIN_MESSAGE_MAP(CListView, CFormView)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_NCPAINT, OnNcPaint)
  ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
  ON_VBXEVENT(g_evClick, IDC_SHEET, OnSheetClick)
  ON_VBXEVENT(g_evDblClick, IDC_SHEET, OnSheetIgnored)
  ON_VBXEVENT(g_evRightClick, IDC_SHEET, OnSheetIgnored)
  ON_VBXEVENT(g_evChange, IDC_SHEET, OnSheetIgnored)
  ON_VBXEVENT(g_evDrawItem, IDC_SHEET, OnSheetIgnored)
END_MESSAGE_MAP()

CListView::CListView() : CFormView(IDD_TABLEFORM) {}
CListView::~CListView() = default;

void CListView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_VBControl(dx, IDC_SHEET, m_pControl);
  // The wrapper works on the control that the exchange has just looked up, so no cell can be
  // touched before the first exchange.
  m_sheet.SetControl(m_pControl);
}

void CListView::OnInitialUpdate() {
  CFormView::OnInitialUpdate();
  // The form view would show scroll bars of its own beside those of the control. They are hidden
  // again on creation, sizing and moving.
  ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
}

// Gives an empty text where the control returns null, so callers can parse or cut the result
// without a test.
std::string CListView::CellText(LONG col, LONG row) {
  const char* t = m_sheet.GetText(col, row);
  return t ? t : "";
}

std::string CListView::TimeText(DWORD time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return "";
  char text[32];
  // TimeOfText parses exactly this layout, so the two must change together. The year keeps two
  // digits, as 124 becomes 24; adding 100 before the second remainder keeps a negative one out of
  // the text.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                ((tm.tm_year % 100) + 100) % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// ---- Filling ---------------------------------------------------------------------

void CListView::FillTable(HGLOBAL block) {
  // The sheet is emptied and given its defaults first, then columns and rows are built, then the
  // group, value mode and first chart are chosen from the flags the build has set. Redrawing stays
  // off and the mouse captured until the end.
  BeginWaitCursor();
  SetCapture();
  CSpreadSheet& s = m_sheet;
  s.ReDraw().SetNum(0);
  s.OperationMode().SetNum(0);
  s.Prop(97).SetNum(1);
  s.Prop(92).SetNum(3);
  s.Prop(103).SetNum(1);
  s.Prop(117).SetNum(1);
  s.Prop(98).SetNum(1);
  s.GrayAreaBackColor().SetNum(static_cast<LONG>(kPlainBack));
  s.CursorType().SetNum(6);
  s.CursorStyle().SetNum(2);
  s.CursorType().SetNum(0);
  s.CursorStyle().SetNum(2);
  s.DisplayRowHeaders().SetNum(0);
  s.DisplayColHeaders().SetNum(1);
  s.MaxRows().SetNum(1);
  s.MaxCols().SetNum(0);
  s.Prop(190).SetNum(0);
  s.FontName().SetText(kFace);
  s.FontSize().SetFloat(8.0f);
  s.FontBold().SetNum(0);
  s.Prop(174).SetNum(1);
  s.BackColor().SetNum(static_cast<LONG>(kPlainBack));
  s.GridColor().SetNum(0xFFFFFF);
  s.CellType().SetNum(5);
  s.Prop(222).SetNum(0);

  // The handle is kept, not a copy: the chart functions lock it again later, so the block must
  // live until ClearTable, which drops the handle without freeing it.
  m_hData = block;
  BuildColumns(block);

  // An empty list stands for group 1 when the block defines groups, and otherwise for all columns
  // that are not COL_ALWAYS. SetValueMode must follow, because it turns these flags into visible
  // columns.
  SelectGroupColumns({});
  SetValueMode(kShowAbsolute);
  SelectDefaultChart();

  s.ReDraw().SetNum(1);
  ReleaseCapture();
  EndWaitCursor();
}

void CListView::BuildColumns(HGLOBAL block) {
  Locked lk(block);
  // A block too short for its header leaves the table without rows and columns, since FillTable
  // has already reduced the sheet.
  if (!lk.b || lk.size < trawl::kHeaderSize) return;
  const BYTE* b = lk.b;
  const WORD stats = trawl::StatCount(b, lk.size);
  const DWORD samples = trawl::SampleCount(b, lk.size);
  CSpreadSheet& s = m_sheet;
  // Must be set before the first SetColumn, which formats the rows from 1 to m_nRows.
  m_nRows = static_cast<WORD>(samples < static_cast<DWORD>(kMaxTableRows) ? samples : kMaxTableRows);
  s.MaxRows().SetNum(m_nRows);
  m_nCols = stats;
  s.MaxCols().SetNum(m_nCols);
  if (le::get(b, trawl::kBlkGroupCount) >= 1) {
    m_bPredefined = 1;
    m_nGroup = 1;
  }
  // Group 0 makes the time stamp a COL_ALWAYS column, which also bounds the first segment for
  // selections.
  SetColumn(1, "TimeStamp", 0, 0);
  LONG k = 2;
  bool shown = false;
  for (WORD i = 0; i < stats; ++i) {
    std::string name = StatName(b, i);
    if (!shown) {
      if (name == trawl::kUpTimeLabel) {
        shown = true;
        // One column for the time stamp and one for each statistic after this one: with 10
        // statistics and "Up Time" at index 2, that is 8 columns for 7 statistics. Each counter
        // met later adds one more.
        m_nCols = static_cast<WORD>(stats - i);
        s.MaxCols().SetNum(m_nCols);
      }
      continue;
    }
    name.resize(win::FitText(name, 48));
    const int group = StatGroup(b, i);
    const WORD kind = StatKind(b, i);
    if (StatCounter(b, i)) {
      // A counter needs a second column, so one is inserted at k and the count raised. The flags
      // go in before SetColumn, which only adds to those it finds. A counter at k = 4 fills
      // columns 4 and 5, and the next statistic gets 6.
      s.Col().SetNum(k);
      s.Action().SetNum(kInsertCol);
      SetFlags(k, COL_ACC);
      ++m_nCols;
      s.MaxCols().SetNum(m_nCols);
      SetColumn(k, name + " (Acc)", group, kind);
      ++k;
      SetFlags(k, COL_DELTA);
      SetColumn(k, name + " (Delta)", group, kind);
      ++k;
    } else {
      SetColumn(k, name, group, kind);
      ++k;
    }
  }
  // Whole-number division thins out long blocks: with two and a half times as many samples as rows
  // the step is 2, and rows 1, 2, 3 show samples 0, 2, 4.
  m_dwStep = samples > static_cast<DWORD>(kMaxTableRows) ? samples / static_cast<DWORD>(kMaxTableRows) : 1;
  m_nBuiltRows = 0;
  for (LONG r = 1; r <= m_nRows; ++r) {
    const DWORD index = static_cast<DWORD>(r - 1) * m_dwStep;
    if (index >= samples) break;
    FillRow(r, index, b, lk.size);
    // RowTime relies on this count to tell rows that map to samples from live rows added later.
    m_nBuiltRows = static_cast<WORD>(r);
  }
  // Comes after the rows, because the width of column 1 is measured from the texts in it.
  SetColumnWidths();
  ResendSize();
}

// Formats the heading cell first, then the rows below as one block, and gathers the column's flags
// on the way. It needs m_nRows and must run before the cells are filled.
void CListView::SetColumn(LONG col, const std::string& text, int group, WORD kind) {
  CSpreadSheet& s = m_sheet;
  const LONG colour = group == 0 ? static_cast<LONG>(kGreyText) : 0;
  s.Col().SetNum(col);
  s.Row().SetNum(0);
  s.FontName().SetText(kFace);
  s.FontSize().SetFloat(9.0f);
  s.FontBold().SetNum(1);
  s.FontItalic().SetNum(0);
  s.FontUnderline().SetNum(0);
  s.FontStrikethru().SetNum(0);
  s.ForeColor().SetNum(colour);
  s.Text().SetText(text.c_str());
  // The control measures with the font in force, so the font and the text are set before this.
  const float widest = s.MaxTextColWidth().GetFloat();
  s.ColWidth().SetFloat(widest + 1.5f);

  // Starts from the flags already there, so that COL_ACC or COL_DELTA set by BuildColumns
  // survives.
  DWORD flags = Flags(col);
  if (group == 0)
    flags |= COL_ALWAYS;
  else
    flags |= COL_INGROUP | GroupBit(group);
  // Kind 0 counts as numeric except in column 1, where SetColumn is given kind 0 for the time
  // stamp.
  const bool numeric = kind == trawl::kKindGauge || kind == trawl::kKindDecimal || (kind == 0 && col != 1);

  s.Col().SetNum(col);
  s.Col2().SetNum(col);
  s.Row().SetNum(1);
  s.Row2().SetNum(m_nRows);
  // While block mode is on, each property goes to all rows of the column at once. It must be off
  // again before a single cell is written.
  s.BlockMode().SetNum(1);
  s.CellType().SetNum(5);
  if (numeric) {
    s.TypeHAlign().SetNum(1);
    flags |= COL_NUMERIC;
    // Numeric columns of group 1 are the candidates from which SelectDefaultChart takes the first.
    if (group == 1) flags |= COL_DEFCHART;
  } else {
    s.TypeHAlign().SetNum(0);
    flags |= COL_TEXT;
  }
  s.Prop(83).SetNum(1);
  s.Prop(84).SetNum(0);
  s.Prop(85).SetNum(0);
  s.Prop(221).SetNum(0);
  s.Prop(222).SetNum(0);
  s.FontName().SetText(kFace);
  s.FontSize().SetFloat(9.0f);
  s.ForeColor().SetNum(colour);
  s.BackColor().SetNum(static_cast<LONG>(kPlainBack));
  s.FontItalic().SetNum(0);
  s.FontUnderline().SetNum(0);
  s.FontStrikethru().SetNum(0);
  s.FontBold().SetNum(0);
  s.Lock().SetNum(1);
  s.BlockMode().SetNum(0);
  SetFlags(col, flags);
}

// Walks the statistics after "Up Time" and the columns side by side, in the order BuildColumns
// laid them out. Without "Up Time" only the time is written.
void CListView::FillRow(LONG row, DWORD sample, const BYTE* b, std::size_t size) {
  CSpreadSheet& s = m_sheet;
  s.Col().SetNum(1);
  s.Row().SetNum(row);
  s.Text().SetText(TimeText(trawl::ReadTime(b, sample)).c_str());
  const WORD stats = trawl::StatCount(b, size);
  const int up = UpTimeIndex(b, stats);
  if (up < 0) return;
  LONG k = 2;
  const trawl::Deltas deltas(b, size);
  // The test on k keeps a block with more statistics than the table has columns from writing past
  // the last one.
  for (WORD i = static_cast<WORD>(up + 1); i < stats && k <= m_nCols; ++i) {
    const WORD kind = StatKind(b, i);
    const DWORD f = Flags(k);
    if (f & COL_DELTA) {
      FormatCell(k, row, deltas.At(sample, i), kind);
    } else {
      FormatCell(k, row, trawl::ReadValue(b, sample, i), kind);
      // One counter fills two cells, so k moves on twice while i moves once: a counter in columns
      // 2 and 3 puts the next statistic in column 4.
      if (f & COL_ACC) {
        ++k;
        FormatCell(k, row, deltas.At(sample, i), kind);
      }
    }
    ++k;
  }
}

void CListView::FormatCell(LONG col, LONG row, double value, WORD kind) {
  // A kind that is neither numeric nor decimal leaves the cell empty. A gauge of 12.6 shows as 13,
  // a decimal of 0.5 as 0.5000, and the charts later read these rounded texts.
  char text[64] = "";
  if (kind == 0 || kind == trawl::kKindGauge)
    std::snprintf(text, sizeof text, "%.0f", value);
  else if (kind == trawl::kKindDecimal)
    std::snprintf(text, sizeof text, "%.4f", value);
  m_sheet.Col().SetNum(col);
  m_sheet.Row().SetNum(row);
  m_sheet.Text().SetText(text);
}

void CListView::AppendLiveRow(HGLOBAL block) {
  // At the limit new samples are dropped and the existing rows stay.
  if (m_nRows >= kMaxLiveRows) return;
  {
    Locked lk(block);
    // The row shows sample 1, the second in the block, so fewer than two samples give nothing to
    // add. The check comes before the table is changed.
    if (!lk.b || trawl::SampleCount(lk.b, lk.size) < 2) return;
  }
  CSpreadSheet& s = m_sheet;
  s.ReDraw().SetNum(0);
  const LONG row = m_nRows + 1;
  // m_nBuiltRows stays as it is, which makes RowTime take this row's time from its text and not
  // from the block in m_hData.
  m_nRows = static_cast<WORD>(row);
  s.MaxRows().SetNum(row);
  s.Row().SetNum(row);
  s.Action().SetNum(kInsertRow);
  s.RowHeight().SetFloat(11.2f);
  // SetColumn formatted only the rows that existed then, so the new row gets the same cell format
  // here, derived from the column flags.
  for (LONG c = 1; c <= m_nCols; ++c) {
    const DWORD f = Flags(c);
    s.Col().SetNum(c);
    s.Row().SetNum(row);
    s.CellType().SetNum(5);
    s.TypeHAlign().SetNum((f & COL_NUMERIC) ? 1 : 0);
    s.Prop(83).SetNum(1);
    s.Prop(84).SetNum(0);
    s.Prop(85).SetNum(0);
    s.Prop(221).SetNum(0);
    s.Prop(222).SetNum(0);
    s.FontName().SetText(kFace);
    s.FontSize().SetFloat(9.0f);
    s.ForeColor().SetNum((f & COL_ALWAYS) ? static_cast<LONG>(kGreyText) : 0);
    s.BackColor().SetNum(static_cast<LONG>(kPlainBack));
    s.FontItalic().SetNum(0);
    s.FontUnderline().SetNum(0);
    s.FontStrikethru().SetNum(0);
    s.FontBold().SetNum(0);
  }
  {
    Locked lk(block);
    if (lk.b) FillRow(row, 1, lk.b, lk.size);
  }
  // Chart columns are highlighted over their whole height, so the new cell must join in. It
  // follows the formatting above, which would otherwise paint it plain.
  for (LONG c = 1; c <= m_nCols; ++c)
    if (Flags(c) & COL_CHARTSEL) SetCellLook(c, row, true, kSelectedBack, 0xFFFFFF);
  s.ReDraw().SetNum(1);
}

void CListView::ClearTable() {
  BeginWaitCursor();
  // The block runs from the heading row 0 to m_nRows, hence m_nRows + 1 rows below. This has to
  // happen before the counts are reset.
  if (m_nRows) {
    CSpreadSheet& s = m_sheet;
    s.Row().SetNum(0);
    s.Row2().SetNum(m_nRows);
    s.BlockMode().SetNum(1);
    s.Action().SetNum(kDeleteRows);
    s.BlockMode().SetNum(0);
    // What the control refuses (a count below 0) leaves it as it is; the
    // next fill sets it again.
    s.MaxRows().SetNum(s.MaxRows().GetNum() - (m_nRows + 1));
  }
  m_hData = HGLOBAL{};
  // The selections are only forgotten, without restoring any cell's look, as the rows that showed
  // them are gone.
  m_lSelRow = 0;
  m_nChartCols = 0;
  m_nRows = m_nCols = 0;
  m_lRunFirst = m_lRunLast = 0;
  m_lChartFirst = m_lChartLast = 0;
  m_bAbsolute = 1;
  m_bPredefined = 0;
  m_nGroup = 0;
  m_nBuiltRows = 0;
  m_dwStep = 1;
  EndWaitCursor();
}

// ---- Groups and visibility ---------------------------------------------------------

void CListView::SetValueMode(int mode) {
  // Any other value keeps the mode and only applies the visibility again.
  if (mode == kShowAbsolute) m_bAbsolute = 1;
  if (mode == kShowDelta) m_bAbsolute = 0;
  ApplyColumnVisibility();
}

void CListView::SelectGroup(const std::vector<std::string>& names, int group) {
  // Names win over a group number. With neither, the present group stays and only the visibility
  // is applied again.
  if (!names.empty()) {
    m_bPredefined = 0;
    SelectGroupColumns(names);
  } else if (group > 0) {
    m_bPredefined = 1;
    m_nGroup = static_cast<BYTE>(group);
    SelectGroupColumns({});
  }
  ApplyColumnVisibility();
}

void CListView::SelectGroupColumns(const std::vector<std::string>& names) {
  // Membership is rebuilt from nothing, so a column of the former group cannot linger. COL_ALWAYS
  // columns need no mark, because the visibility test accepts them by their own flag.
  for (LONG c = 1; c <= m_nCols; ++c) SetFlags(c, Flags(c) & ~COL_INGROUP);
  if (m_bPredefined) {
    const DWORD bit = GroupBit(m_nGroup);
    // A group without a bit leaves no member, so only COL_ALWAYS columns stay visible.
    if (!bit) return;
    for (LONG c = 1; c <= m_nCols; ++c)
      if (Flags(c) & bit) SetFlags(c, Flags(c) | COL_INGROUP);
    return;
  }
  for (LONG c = 1; c <= m_nCols; ++c) {
    const DWORD f = Flags(c);
    if (f & COL_RESERVED) continue;
    if (names.empty()) {
      if (!(f & COL_ALWAYS)) SetFlags(c, f | COL_INGROUP);
      continue;
    }
    std::string head = CellText(c, 0);
    // Cuts the added " (Acc)" or " (Delta)", so "Frames (Acc)" becomes "Frames " with its blank.
    // The comparison is by prefix, so the name "Frames" finds both columns of the counter.
    if (const auto cut = head.find('('); cut != std::string::npos) head.resize(cut);
    for (const std::string& n : names)
      if (head.compare(0, n.size(), n) == 0 && head.size() >= n.size()) {
        SetFlags(c, f | COL_INGROUP);
        break;
      }
  }
}

void CListView::ApplyColumnVisibility() {
  CSpreadSheet& s = m_sheet;
  s.ReDraw().SetNum(0);
  // The half of each counter pair that the mode does not show is hidden whatever its group.
  // Columns that belong to no pair depend on the group alone.
  const DWORD hidden = m_bAbsolute ? COL_DELTA : COL_ACC;
  for (LONG c = 1; c <= m_nCols; ++c) {
    const DWORD f = Flags(c);
    s.Col().SetNum(c);
    if (f & hidden)
      s.ColHidden().SetNum(1);
    else
      s.ColHidden().SetNum((f & (COL_ALWAYS | COL_INGROUP)) ? 0 : 1);
  }
  // Widths come after the hiding, since SetColumnWidths passes over hidden columns.
  SetColumnWidths();
  ResendSize();
  s.ReDraw().SetNum(1);
}

void CListView::SetColumnWidths() {
  CSpreadSheet& s = m_sheet;
  for (LONG c = 1; c <= m_nCols; ++c) {
    const DWORD f = Flags(c);
    if (f & COL_RESERVED) continue;
    s.Col().SetNum(c);
    if (s.ColHidden().GetNum() || !(f & (COL_INGROUP | COL_ALWAYS))) continue;
    if (c == 1)
      s.ColWidth().SetFloat(s.MaxTextColWidth().GetFloat() + 2.5f);
    else
      s.ColWidth().SetFloat(static_cast<float>(CellText(c, 0).size()));
  }
}

void CListView::ResendSize() {
  // Sends the last known client size through OnSize, which places the control again although the
  // pane has not changed. Without a window there is nothing to lay out.
  if (m_hWnd) SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(m_cxLast, m_cyLast));
}

// ---- Window ----------------------------------------------------------------------------

int CListView::OnCreate(LPCREATESTRUCT cs) {
  if (CFormView::OnCreate(cs) == -1) return -1;
  ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
  // A fresh device context holds the system font, so the character sizes are those of that font,
  // not of the table's.
  HDC dc = ::GetDC(m_hWnd);
  m_nPixX = static_cast<WORD>(GetDeviceCaps(dc, LOGPIXELSX));
  m_nPixY = static_cast<WORD>(GetDeviceCaps(dc, LOGPIXELSY));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  m_nCharW = static_cast<WORD>(tm.tmAveCharWidth);
  m_nCharH = static_cast<WORD>(tm.tmHeight);
  ::ReleaseDC(m_hWnd, dc);
  return 0;
}

void CListView::OnSize(UINT type, int cx, int cy) {
  // Kept even when the control does not exist yet, so that ResendSize can repeat it later.
  m_cxLast = static_cast<WORD>(cx);
  m_cyLast = static_cast<WORD>(cy);
  // Sizes can arrive during creation, before the exchange has supplied the control.
  if (type != SIZE_MINIMIZED && m_pControl && m_pControl->m_hWnd) {
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    // The window's corner in client coordinates is negative where a frame or caption lies outside
    // the client area. With a corner of (-1, -21) the control goes to (-1, -1) and becomes cx + 2
    // wide and cy + 2 high.
    POINT corner{w.left, w.top};
    ::ScreenToClient(m_hWnd, &corner);
    // Below the caption strip, and 20 pixels shorter so that the
    // control's horizontal scroll bar stays inside the pane.
    ::MoveWindow(m_pControl->m_hWnd, corner.x, corner.y + 20, cx - corner.x + 1, cy - corner.y + 1 - 20, TRUE);
  }
  ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
}

void CListView::OnMove(int, int) { ShowScrollBar(m_hWnd, SB_BOTH, FALSE); }

BOOL CListView::OnEraseBkgnd(CDC* dc) {
  RECT r;
  GetClientRect(&r);
  CBrush grey(kPlainBack);
  dc->FillRect(&r, &grey);
  // Reports the background as erased, so that Windows does not paint it again. The colour is that
  // of plain cells.
  return TRUE;
}

LRESULT CListView::OnNcPaint(WPARAM, LPARAM) {
  // The standard frame is drawn first, because the strip is painted over its caption.
  Default();
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  const int width = w.right - w.left;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  HDC dc = ::GetWindowDC(m_hWnd);
  if (!dc) return 0;
  // Window coordinates start at the outer corner, so this strip lies one pixel inside the frame.
  RECT strip{1, 1, width - 1, caption - 1};
  HBRUSH brush = CreateSolidBrush(kGreyText);
  ::FillRect(dc, &strip, brush);
  DeleteObject(brush);
  char text[64] = {};
  ::GetWindowText(m_hWnd, text, static_cast<int>(sizeof text));
  SetTextColor(dc, 0xFFFFFF);
  SetBkMode(dc, TRANSPARENT);
  const UINT old = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  // TA_BASELINE puts the foot of the letters at the given height: for a caption of 20 pixels that
  // is 15. TA_CENTER makes width / 2 the middle of the text.
  TextOut(dc, width / 2, caption * 3 / 4, text, static_cast<int>(std::strlen(text)));
  SetTextAlign(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return 0;
}

LRESULT CListView::OnNcLButtonDown(WPARAM wParam, LPARAM) {
  if (wParam == HTCAPTION) return 0;  // the pane is not dragged
  return Default();
}

void CListView::OnSheetClick(UINT, int, CWnd*, void* params) {
  // Last argument first: the row, then the column.
  const LONG row = AfxEventParam<LONG>(params, 0);
  const LONG col = AfxEventParam<LONG>(params, 1);
  // The high bit of GetKeyState tells that the key is down; the low bit is only its toggle state.
  Click(col, row, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
}

// Double clicks, right clicks, changes and item drawing are routed here and alter neither the
// selection nor the table.
void CListView::OnSheetIgnored(UINT, int, CWnd*, void*) {}

}  // namespace reports
