// CSpreadFormView and CSpreadGrid: the property sequences that set up a
// sheet, load its columns, add, rewrite, delete and sort rows; the caption
// strip; the event names; the message box of string resources.
#include "drelmax/spreadvw.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "drelmax/iniprof.h"
#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/gdiobj.h"
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/wndpos.h"

namespace drelmax {

// Works a spreadsheet control by writing properties in order: Row, Col, Row2 and Col2 name the
// target, BlockMode spreads a write over that range, and Action runs a command on it. The control
// keeps this selection between calls, so each helper sets its own before it writes. The helpers
// hold the sequences the form view and the grid have in common; the classes add the sort column,
// and the view also events, sizing and painting. InitSheet or InitGrid has to run first, since it
// binds the control and loads the columns that adding, rewriting and sorting rows then count
// through MaxCols.
const UINT SS_CLICK = AfxRegisterVBEvent("CLICK");
const UINT SS_DBLCLICK = AfxRegisterVBEvent("DBLCLICK");
const UINT SS_RIGHTCLICK = AfxRegisterVBEvent("RIGHTCLICK");
const UINT SS_CHANGE = AfxRegisterVBEvent("CHANGE");
const UINT SS_DRAWITEM = AfxRegisterVBEvent("DRAWITEM");
const UINT SS_ENTERROW = AfxRegisterVBEvent("ENTERROW");
const UINT SS_SELCHANGE = AfxRegisterVBEvent("SELCHANGE");
const UINT SS_BLOCKSELECTED = AfxRegisterVBEvent("BLOCKSELECTED");
const UINT SS_KEYDOWN = AfxRegisterVBEvent("KEYDOWN");
const UINT SS_LEAVECELL = AfxRegisterVBEvent("LEAVECELL");
const UINT SS_LEAVEROW = AfxRegisterVBEvent("LEAVEROW");

// The list repeats the names of the constants above, so an event added there belongs here too.
void RegisterSpreadEvents() {
  for (const char* n : {"CLICK", "DBLCLICK", "RIGHTCLICK", "CHANGE", "DRAWITEM", "ENTERROW", "SELCHANGE",
                        "BLOCKSELECTED", "KEYDOWN", "LEAVECELL", "LEAVEROW"})
    AfxRegisterVBEvent(n);
}

// Both buffers start zeroed, so a string id that does not load shows as empty text. Longer strings
// are cut to 511 and 127 characters. The result is MessageBox's button code.
int ShowMessage(CWnd* wnd, UINT text_id, UINT caption_id, UINT style) {
  char text[512] = {};
  char caption[128] = {};
  LoadString(AfxGetResourceHandle(), text_id, text, sizeof text);
  LoadString(AfxGetResourceHandle(), caption_id, caption, sizeof caption);
  return ::MessageBox(wnd ? wnd->m_hWnd : HWND{}, text, caption, style);
}

// Splits at the first comma, so a header text cannot contain one. "Port,6" gives the header "Port"
// and width 6; "Port" alone keeps width 0.
ColumnLayout ParseColumn(const char* value) {
  ColumnLayout c;
  const char* comma = std::strchr(value, ',');
  if (!comma) {
    c.header = value;
    return c;
  }
  c.header.assign(value, comma);
  const long w = std::strtol(comma + 1, nullptr, 10);
  // Brings the width into 0 to 32767: "Port,-3" gives 0 and "Port,40000" gives 32767. Text that is
  // no number gives 0.
  c.width = w < 0 ? 0 : w > 0x7FFF ? 0x7FFF : static_cast<LONG>(w);
  return c;
}

}  // namespace drelmax

namespace {

constexpr COLORREF kGrey = 0xC0C0C0;
constexpr COLORREF kDarkGrey = 0x808080;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr LONG kModeExtended = 5;
constexpr LONG kActionDeleteRow = 5;
constexpr LONG kActionInsertRow = 7;
constexpr LONG kActionClearText = 12;
constexpr LONG kActionSort = 25;
constexpr int kColumnValue = 31;  // characters of a "Col<n>" value read

// The steps both tables share, on an adapter.
void HeaderLook(CSpreadSheet& s, LONG n, bool grid) {
  s.Row().SetNum(0);
  s.Row2().SetNum(0);
  s.Col().SetNum(0);
  s.Col2().SetNum(n);
  // Until BlockMode goes back to 0, each write formats header cells 0 to n together. Left on, it
  // would spread the caller's next single-cell write over the range.
  s.BlockMode().SetNum(1);
  s.Property62().SetNum(0);
  s.FontBold().SetNum(1);
  s.ForeColor().SetNum(static_cast<LONG>(kGrey));
  s.GridColor().SetNum(static_cast<LONG>(kGrey));
  if (grid) {
    s.FontSize().SetFloat(8.0f);
    s.FontName().SetText("MS Sans Serif");
    s.RowHeight().SetFloat(13.0f);
  } else {
    s.RowHeight().SetFloat(13.0f);
    s.FontName().SetText("MS Sans Serif");
    s.FontSize().SetFloat(8.0f);
  }
  s.BlockMode().SetNum(0);
  if (grid) {
    s.FontBold().SetNum(0);
    s.FontBold().SetNum(1);
  }
}

// MaxCols is set before the loop so that the columns exist when they are filled. Row stays 0 all
// through the loop, which is why Text writes header cells. A missing ColumnCount counts as 0 and
// gives no columns.
void LoadLayout(CSpreadSheet& s, const CIniProfile::Arg& file, const CIniProfile::Arg& section, bool grid) {
  CIniProfile ini;
  s.Row().SetNum(0);
  const LONG n = ini.GetInt(file, section, "ColumnCount", 0);
  s.MaxCols().SetNum(n);
  for (LONG k = 1; k <= n; ++k) {
    s.Col().SetNum(k);
    const std::string key = "Col" + std::to_string(k);
    // Room for 30 characters and the terminator: header, comma and width have to fit in that
    // together.
    char value[kColumnValue] = {};
    ini.GetString(file, section, key.c_str(), "", value, sizeof value);
    const drelmax::ColumnLayout c = drelmax::ParseColumn(value);
    s.ColWidth().SetFloat(static_cast<float>(c.width));
    s.Text().SetText(c.header.c_str());
  }
  HeaderLook(s, n, grid);
}

// Raises MaxRows first, so the new row exists before it is selected: with 4 rows, MaxRows becomes
// 5 and the insert, format and text steps all work on row 5. Returns the row number as the control
// reports it.
LONG AppendRow(CSpreadSheet& s, const char* text) {
  const LONG row = s.MaxRows().GetNum() + 1;
  s.MaxRows().SetNum(row);
  s.Row().SetNum(row);
  s.Row2().SetNum(row);
  s.Col().SetNum(1);
  s.Col2().SetNum(s.MaxCols().GetNum());
  s.Action().SetNum(kActionInsertRow);
  s.BlockMode().SetNum(1);
  s.GridShowHoriz().SetNum(1);
  s.GridShowVert().SetNum(1);
  s.GridSolid().SetNum(1);
  s.GridColor().SetNum(static_cast<LONG>(kDarkGrey));
  s.FontName().SetText("MS Sans Serif");
  s.FontBold().SetNum(0);
  s.FontSize().SetFloat(8.0f);
  s.BlockMode().SetNum(0);
  // Row, Col, Row2 and Col2 still span the new row, so the first tab-separated field lands in
  // column 1.
  s.Clip().SetText(text);
  return s.Row().GetNum();
}

// One row's cells replaced by the fields of the text; the rows below keep
// theirs.
void RewriteRow(CSpreadSheet& s, LONG row, const char* text) {
  // Redrawing is off until the new text is in, so the emptied row is not shown in between.
  s.ReDraw().SetNum(0);
  s.Row().SetNum(row);
  s.Row2().SetNum(row);
  s.Col().SetNum(1);
  s.Col2().SetNum(s.MaxCols().GetNum());
  s.BlockMode().SetNum(1);
  // Clearing first matters when the new text has fewer fields: two fields written over a row of
  // four would otherwise leave the old cells in columns 3 and 4.
  s.Action().SetNum(kActionClearText);
  s.Clip().SetText(text);
  s.BlockMode().SetNum(0);
  s.ReDraw().SetNum(1);
}

// The range starts at row 1, which keeps the header out of the sort, and covers all columns, so
// the cells of a row move together. Keys 2 and 3 are set to 0 to leave column k as the one key.
void SortRows(CSpreadSheet& s, LONG k) {
  s.Col().SetNum(1);
  s.Col2().SetNum(s.MaxCols().GetNum());
  s.Row().SetNum(1);
  s.Row2().SetNum(s.MaxRows().GetNum());
  s.SortBy().SetNum(0);
  s.SortKey(1).SetNum(k);
  s.SortKeyOrder(1).SetNum(1);
  s.SortKey(2).SetNum(0);
  s.SortKeyOrder(2).SetNum(0);
  s.SortKey(3).SetNum(0);
  s.SortKeyOrder(3).SetNum(0);
  s.Action().SetNum(kActionSort);
}

}  // namespace

// ---- CSpreadFormView ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSpreadFormView, CFormView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_VBXEVENT(drelmax::SS_CLICK, drelmax::IDC_SPREAD, OnClick)
ON_VBXEVENT(drelmax::SS_DBLCLICK, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_RIGHTCLICK, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_CHANGE, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_DRAWITEM, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_BLOCKSELECTED, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_ENTERROW, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_KEYDOWN, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_LEAVEROW, drelmax::IDC_SPREAD, OnNothing)
ON_VBXEVENT(drelmax::SS_SELCHANGE, drelmax::IDC_SPREAD, OnNothing)
END_MESSAGE_MAP()

CSpreadFormView::CSpreadFormView()
    : CFormView(drelmax::IDD_SPREADFORM),
      m_cxVScroll(GetSystemMetrics(SM_CXVSCROLL)),
      m_cyHScroll(GetSystemMetrics(SM_CYHSCROLL)) {}

void CSpreadFormView::DoDataExchange(CDataExchange* dx) {
  CFormView::DoDataExchange(dx);
  DDX_VBControl(dx, drelmax::IDC_SPREAD, m_pSpread);
}

void CSpreadFormView::InitSheet(UINT file_id, const char* section) {
  // Runs DoDataExchange, which fills m_pSpread; SetControl on the next line needs that pointer.
  UpdateData(FALSE);
  m_Sheet.SetControl(m_pSpread);
  CSpreadSheet& s = m_Sheet;
  s.OperationMode().SetNum(kModeExtended);
  s.MaxRows().SetNum(0);
  s.Col().SetNum(0);
  s.ColHidden().SetNum(1);
  // Column -1 with row -1 stands for the whole sheet, so the look below is set for all cells at
  // once.
  s.Col().SetNum(-1);
  s.Row().SetNum(-1);
  s.BlockMode().SetNum(1);
  s.ForeColor().SetNum(0);
  s.BackColor().SetNum(static_cast<LONG>(kGrey));
  s.GridShowHoriz().SetNum(1);
  s.GridShowVert().SetNum(1);
  s.GridSolid().SetNum(1);
  s.GridColor().SetNum(static_cast<LONG>(kDarkGrey));
  s.BlockMode().SetNum(0);
  LoadColumnLayout(file_id, section);
  s.ReDraw().SetNum(1);
}

// InitSheet loads the columns through this virtual, so a derived view can replace the layout and
// keep the rest of the setup.
void CSpreadFormView::LoadColumnLayout(UINT file_id, const char* section) {
  LoadLayout(m_Sheet, file_id, section, false);
}

int CSpreadFormView::AddRow(const char* text, LONG* row) {
  const LONG r = AppendRow(m_Sheet, text);
  if (row) *row = r;
  return 1;
}

int CSpreadFormView::SetRowText(LONG row, const char* text) {
  RewriteRow(m_Sheet, row, text);
  return 1;
}

int CSpreadFormView::SetRowData(LONG row, LONG value) {
  m_Sheet.SetRowItemData(row, value);
  return 1;
}

LONG CSpreadFormView::GetRowData(LONG row) { return m_Sheet.GetRowItemData(row); }

// Collects the selected rows before clearing any, because clearing changes the selection being
// walked. With rows 2 and 5 selected, the calls with 0 and 2 return 2 and 5. A result of 0 or less
// ends the walk early.
void CSpreadFormView::DeselectAll() {
  const LONG count = m_Sheet.SelModeSelCount().GetNum();
  std::vector<LONG> rows;
  for (LONG after = 0, i = 0; i < count; ++i) {
    const LONG r = m_Sheet.GetMultiSelItem(after);
    if (r <= 0) break;
    rows.push_back(r);
    after = r;
  }
  for (const LONG r : rows) {
    m_Sheet.Row().SetNum(r);
    m_Sheet.SelModeSelected().SetNum(0);
  }
}

// Rows below the deleted one move up, so row numbers held for them go stale. MaxRows is not
// changed here.
void CSpreadFormView::DeleteRow(LONG row) {
  m_Sheet.Row().SetNum(row);
  m_Sheet.Action().SetNum(kActionDeleteRow);
}

void CSpreadFormView::RemoveAllRows() {
  const LONG n = m_Sheet.DataRowCnt().GetNum();
  if (n <= 0) return;
  m_Sheet.ReDraw().SetNum(0);
  // From the bottom up, so no deletion shifts a row still to be deleted: 3, 2, 1. Each goes
  // through the virtual DeleteRow, so an override sees every row.
  for (LONG r = n; r >= 1; --r) DeleteRow(r);
  m_Sheet.MaxRows().SetNum(0);
  m_Sheet.ReDraw().SetNum(1);
}

void CSpreadFormView::ClearSheet() {
  const LONG rows = m_Sheet.MaxRows().GetNum();
  m_Sheet.Row().SetNum(1);
  m_Sheet.Row2().SetNum(rows);
  m_Sheet.BlockMode().SetNum(1);
  m_Sheet.Action().SetNum(kActionDeleteRow);
  m_Sheet.BlockMode().SetNum(0);
  m_Sheet.MaxRows().SetNum(0);
  // With the old value kept, SortByColumn for the same column would return early and leave newly
  // loaded rows unsorted.
  m_nSortCol = 0;
}

// Compares whole texts, case included, and returns the first match from row 1 down, or -1. A cell
// without text counts as "", so an empty text finds the first empty cell.
LONG CSpreadFormView::FindRowByText(LONG column, const char* text) {
  const LONG rows = m_Sheet.MaxRows().GetNum();
  for (LONG r = 1; r <= rows; ++r) {
    const char* t = m_Sheet.GetText(column, r);
    if (std::strcmp(t ? t : "", text) == 0) return r;
  }
  return -1;
}

const char* CSpreadFormView::GetCellText(LONG column, LONG row) {
  const char* t = m_Sheet.GetText(column, row);
  return t ? t : "";
}

// Counts from 0 while sheet rows count from 1: five data rows give 4, an empty sheet gives -1.
LONG CSpreadFormView::LastRowIndex() { return m_Sheet.DataRowCnt().GetNum() - 1; }

void CSpreadFormView::SortByColumn(LONG column) {
  if (column == m_nSortCol) return;
  m_nSortCol = column;
  SortRows(m_Sheet, column);
  const LONG cols = m_Sheet.MaxCols().GetNum();
  // SortRows leaves Row at 1, so the header row is selected again before the fonts are set.
  // Writing every column also removes the underline of the previous sort column.
  m_Sheet.Row().SetNum(0);
  for (LONG c = 1; c <= cols; ++c) {
    m_Sheet.Col().SetNum(c);
    m_Sheet.FontBold().SetNum(1);
    m_Sheet.FontUnderline().SetNum(c == column ? 1 : 0);
  }
}

void CSpreadFormView::OnClick(UINT, int, CWnd*, void* params) {
  // The pointers come last argument first: the row, then the column.
  const LONG row = AfxEventParam<LONG>(params, 0);
  const LONG col = AfxEventParam<LONG>(params, 1);
  // Row 0 with column 0 is the corner cell; without this check it would pass as a header click and
  // sort by column 0.
  if (row == 0 && col == 0) return;
  if (row == m_nHeaderRow) SortByColumn(col);
}

void CSpreadFormView::OnNothing(UINT, int, CWnd*, void*) {}

CVBControl* CSpreadFormView::FindControl() {
  CWnd* w = GetDlgItem(static_cast<int>(drelmax::IDC_SPREAD));
  if (!w) return nullptr;
  // Done once: after OnSize has moved the control, its position already includes the caption
  // offset, and reading it again would add that at every resize.
  if (!m_bPlaced) {
    // Where the template put it: every later size keeps that corner.
    RECT r{};
    w->GetWindowRect(&r);
    POINT p{r.left, r.top};
    ScreenToClient(&p);
    m_ptControl = p;
    m_bPlaced = true;
  }
  return static_cast<CVBControl*>(w);
}

void CSpreadFormView::OnSize(UINT type, int cx, int cy) {
  CFormView::OnSize(type, cx, cy);
  CVBControl* control = FindControl();
  if (!control || type == SIZE_MINIMIZED || IsIconic()) return;
  CString title;
  GetTitle(title);
  const int h = title.IsEmpty() ? 0 : GetSystemMetrics(SM_CYCAPTION);
  const int x = m_ptControl.x;
  const int y = m_ptControl.y;
  // With the corner at 0,0, a caption height of 19 and a client area of 400 by 300, the control
  // goes to 0,18 and is 401 wide and 281 high.
  control->MoveWindow(x, y + h - 1, cx - x + 1, cy - h - y, TRUE);
}

void CSpreadFormView::OnPaint() {
  // Constructed before the early return: it validates the update region, without which Windows
  // would keep sending WM_PAINT to an untitled view.
  CPaintDC dc(this);
  CString title;
  GetTitle(title);
  if (title.IsEmpty()) return;
  RECT client{};
  GetClientRect(&client);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const RECT strip{1, 1, client.right - 1, caption - 1};
  CBrush brush(kDarkGrey);
  dc.FillRect(&strip, &brush);
  dc.SetTextColor(kWhite);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_CENTER | TA_BASELINE);
  dc.TextOut((strip.right - strip.left) / 2, caption * 3 / 4, title);
}

void CSpreadFormView::OnDestroy() { CFormView::OnDestroy(); }

// ---- CSpreadGrid ------------------------------------------------------------------

void CSpreadGrid::InitGrid(CVBControl* control, LONG operation_mode, UINT file_id, UINT section_id) {
  // A grid can be set up again on another control, where the old sort column no longer holds.
  m_nSortCol = 0;
  SetControl(control);
  OperationMode().SetNum(operation_mode);
  MaxRows().SetNum(0);
  Col().SetNum(0);
  ColHidden().SetNum(1);
  Col().SetNum(-1);
  Row().SetNum(-1);
  BackColor().SetNum(static_cast<LONG>(kGrey));
  LoadColumnLayout(file_id, section_id);
  ReDraw().SetNum(1);
}

void CSpreadGrid::LoadColumnLayout(UINT file_id, UINT section_id) { LoadLayout(*this, file_id, section_id, true); }

// Takes its arguments in the opposite order to CSpreadFormView::AddRow. The row pointer may be
// null.
int CSpreadGrid::AddRow(LONG* row, const char* text) {
  const LONG r = AppendRow(*this, text);
  if (row) *row = r;
  return 1;
}

void CSpreadGrid::DeleteRow(LONG row) {
  Row().SetNum(row);
  Action().SetNum(kActionDeleteRow);
}

void CSpreadGrid::RemoveAllRows() {
  const LONG n = DataRowCnt().GetNum();
  if (n <= 0) return;
  ReDraw().SetNum(0);
  for (LONG r = n; r >= 1; --r) DeleteRow(r);
  MaxRows().SetNum(0);
  ReDraw().SetNum(1);
}

int CSpreadGrid::SetRowText(LONG row, const char* text) {
  RewriteRow(*this, row, text);
  return 1;
}

// Marks the sort column by bold alone: all headers start bold from HeaderLook, and after a sort
// the others lose it.
void CSpreadGrid::SortByColumn(LONG column) {
  if (column == m_nSortCol) return;
  m_nSortCol = column;
  SortRows(*this, column);
  const LONG cols = MaxCols().GetNum();
  Row().SetNum(0);
  for (LONG c = 1; c <= cols; ++c) {
    Col().SetNum(c);
    FontBold().SetNum(c == column ? 1 : 0);
  }
}
