// The sheet object: set-up, the column table, rows and cells, padded texts,
// sorting, the row map, matrix borders, sizing to the window, the header bar
// and the message pump. Called by the form view and the table views.
#include "korvel/pss.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/afx/vbxhost.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/wndpos.h"

namespace {

constexpr const char* kFile = "pss.cpp";
constexpr COLORREF kGray = 0xC0C0C0;
// Values for the control's Action property. Writing one carries out the action on the block that
// Row, Row2, Col and Col2 name at that moment, so those four are set first.
constexpr LONG kActionGoTo = 1, kActionDeleteRows = 5, kActionInsertRows = 7, kActionBorder = 16,
               kActionSort = 25;
// Upper limit for one PumpMessages call. It is tested between messages, so a single slow handler
// can still run past it.
constexpr DWORD kPumpMs = 100;
// The limit counts the whole tab-separated string, not one field: at most 299 characters are read,
// and what lies beyond is dropped without an error. SetCellText applies the same limit.
constexpr int kTextMax = 300;  // SetRowText / SetColumnText take fewer characters

// The module-wide values.
int g_dpiX = 96, g_dpiY = 96;
// Pixels per unit of column width, shared by all sheets. It stays 1 until SizeToWindow gets a
// usable measurement, and StretchColumn divides by it, so it must never become 0.
float g_scale = 1.0f;
// Nesting depth rather than a flag: TriangleBorders holds one count for its whole pass and each
// PumpMessages inside it adds another, so it falls back to 0 only when the outermost pass has
// returned.
int g_pumps = 0;

// Counts a pass that dispatches messages while it runs.
class PumpCount {
 public:
  PumpCount() { ++g_pumps; }
  ~PumpCount() { --g_pumps; }
  // A copy would be counted down on destruction without having been counted up, which would leave
  // g_pumps too low.
  PumpCount(const PumpCount&) = delete;
  PumpCount& operator=(const PumpCount&) = delete;
};

}  // namespace

win::StringTable korvel::SheetStrings() {
  return {{IDS_PSS_CORVAN_INI, "corvan.ini"},
          {IDS_PSS_REGISTRATION, "Registration"},
          {IDS_PSS_COMPANY, "Company Name"},
          {IDS_PSS_SAVEFAILED, "LV-049: Cannot save the table to %s."}};
}

int PssDisplayDpi(bool horizontal) { return horizontal ? g_dpiX : g_dpiY; }

LONG PssTwipsToPixels(LONG twips, bool horizontal) {
  const double px = static_cast<double>(twips) * (horizontal ? g_dpiX : g_dpiY) * (1.0 / 1440.0);
  return static_cast<LONG>(px);
}

float CPssSheet::Scale() { return g_scale; }
int CPssSheet::RunningPumps() { return g_pumps; }

// ---- Creation ---------------------------------------------------------------------------

CPssSheet::CPssSheet() {
  // The table stays locked for the life of the sheet, so m_columns can be used directly between
  // calls. Column and SetColumn test the pointer, because the allocation or the lock may fail.
  m_hColumns = hAllocMem(CVM_PRIVATE, kColumnTableSize, kFile, __LINE__);
  if (m_hColumns) m_columns = static_cast<BYTE*>(lpLockMem(m_hColumns, kFile, __LINE__));
}

// Both blocks have been locked since their allocation, so each is unlocked before it is freed.
CPssSheet::~CPssSheet() {
  FreeCellMarks();
  if (m_hColumns) {
    vUnlockMem(m_hColumns, kFile, __LINE__);
    vFreeMem(m_hColumns, kFile, __LINE__);
  }
  if (m_hRowMap) {
    vUnlockMem(m_hRowMap, kFile, __LINE__);
    vFreeMem(m_hRowMap, kFile, __LINE__);
  }
}

// The table is a set of parallel arrays of 16-bit words, each kColumnSlots long, laid end to end.
// Column 3 of array 1 is therefore word kColumnSlots + 3, at twice that byte offset. A column
// outside 0..PSS_MAXCOL, or a missing table, reads as 0.
WORD CPssSheet::Column(int array, LONG col) const {
  if (!m_columns || col < 0 || col > PSS_MAXCOL) return 0;
  return le::rd16(m_columns, (static_cast<std::size_t>(array) * kColumnSlots + static_cast<std::size_t>(col)) * 2);
}

void CPssSheet::SetColumn(int array, LONG col, WORD value) {
  if (!m_columns || col < 0 || col > PSS_MAXCOL) return;
  le::wr16(m_columns, (static_cast<std::size_t>(array) * kColumnSlots + static_cast<std::size_t>(col)) * 2, value);
}

LONG CPssSheet::MaxRows() const { return m_adapter.MaxRows().GetNum(); }
LONG CPssSheet::MaxCols() const { return m_adapter.MaxCols().GetNum(); }

// Has to run before DefineColumns: it empties the sheet, so that the first appended row becomes
// header row 1, and it sets the column count and the row height that AppendRow uses. Redrawing is
// off while the properties change.
int CPssSheet::InitSheet(int rowHeight, int columns) {
  const CSpreadSheet& a = m_adapter;
  a.ReDraw().SetNum(0);
  a.OperationMode().SetNum(1);
  a.Property176().SetNum(0);
  a.Property103().SetNum(1);
  a.Property117().SetNum(1);
  a.Property98().SetNum(1);
  a.GrayAreaBackColor().SetNum(static_cast<LONG>(kGray));
  a.CursorType().SetNum(6);
  a.CursorStyle().SetNum(2);
  a.CursorType().SetNum(0);
  a.CursorStyle().SetNum(2);
  a.DisplayRowHeaders().SetNum(0);
  a.DisplayColHeaders().SetNum(0);
  a.MaxRows().SetNum(0);
  a.MaxCols().SetNum(columns);
  a.Property174().SetNum(0);
  a.BackColor().SetNum(static_cast<LONG>(kGray));
  a.GridColor().SetNum(0);
  a.ReDraw().SetNum(1);
  m_rowHeight = rowHeight;
  m_headerBarHeight = rowHeight;
  return rowHeight;
}

// Expects a sheet without rows, as InitSheet leaves it, because the header texts go to row 1. The
// columns are walked twice: the first pass fills the column table, which FormatHeaderRow and the
// padding in SetPaddedText read, and only then can the second write widths and texts.
int CPssSheet::DefineColumns(int count, const COLDESC* columns, DWORD flags, PSSDRAWPROC draw,
                             PSSRCLICKPROC rightClick, void* context) {
  m_flags = flags;
  AppendRow();  // the header row
  for (int i = 0; columns && i < count; ++i) {
    const COLDESC& d = columns[i];
    // The column table has no slot past PSS_MAXCOL, so such a column is left out here and in the
    // second pass.
    if (d.column > PSS_MAXCOL) continue;
    SetColumn(kFormatArray, d.column, d.format);
    SetColumn(kFlagsArray, d.column, d.flags);
    SetColumn(kWidthArray, d.column, d.width);
  }
  FormatHeaderRow();
  for (int i = 0; columns && i < count; ++i) {
    const COLDESC& d = columns[i];
    if (d.column > PSS_MAXCOL) continue;
    m_adapter.Col().SetNum(d.column);
    m_adapter.ColWidth().SetFloat(static_cast<float>(d.width));
    // The length is bounded by the array, so a header that fills it without a terminator is still
    // read correctly.
    SetPaddedText(1, d.column, d.header, strnlen(d.header, sizeof d.header));
  }
  m_adapter.RowsFrozen().SetNum(1);
  if (flags & SHEET_HEADCOL) m_adapter.ColsFrozen().SetNum(1);
  if (flags & SHEET_NOGRID) {
    m_adapter.GridShowHoriz().SetNum(0);
    m_adapter.GridShowVert().SetNum(0);
    m_adapter.GridSolid().SetNum(0);
    m_adapter.GridColor().SetNum(static_cast<LONG>(kGray));
  }
  m_draw = draw;
  m_rightClick = rightClick;
  m_context = context;
  // The resolution is kept module-wide for PssTwipsToPixels. Without a display context the earlier
  // values stay, which are 96 by default.
  if (HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr)) {
    g_dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    g_dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
  }
  return 1;
}

void CPssSheet::FormatHeaderRow() {
  const LONG cols = MaxCols();
  for (LONG j = 1; j <= cols; ++j) {
    // Keeps the column's alignment in the high byte and replaces only the kind in the low byte, so
    // a numeric column still gets a header cell aligned like its values.
    FormatCell(1, j, static_cast<WORD>((ColumnFormat(j) & 0xFF00) | PSS_KIND_HEADER));
    if (ColumnFlags(j) & COL_HIDDEN) {
      m_adapter.Col().SetNum(j);
      m_adapter.ColHidden().SetNum(1);
    }
  }
  SetHeaderFont(1, -1, TRUE, FALSE);
}

// The low byte of `format` is the kind of cell, the high byte its alignment. The cell is selected
// as a block of one, and block mode is switched off again at the end so that later property writes
// are not applied to a block. Returns 0 for a column past PSS_MAXCOL and changes nothing then.
int CPssSheet::FormatCell(LONG row, LONG col, WORD format) {
  if (col > PSS_MAXCOL) return 0;
  const CSpreadSheet& a = m_adapter;
  a.Row().SetNum(row);
  a.Row2().SetNum(row);
  a.Col().SetNum(col);
  a.Col2().SetNum(col);
  a.BlockMode().SetNum(1);
  const int kind = format & 0xFF;
  const int align = format >> 8;
  switch (kind) {
    case PSS_KIND_FLOAT3:
    case PSS_KIND_COUNTER:
      a.CellType().SetNum(2);
      a.TypeFloatDecimalPlaces().SetNum(kind == PSS_KIND_FLOAT3 ? 3 : 0);
      a.TypeFloatMin().SetText(kind == PSS_KIND_FLOAT3 ? "-99999999" : "0");
      // The limits go in as text; 4294967295, the largest unsigned 32-bit value, would not fit the
      // signed LONG that SetNum takes elsewhere.
      a.TypeFloatMax().SetText(kind == PSS_KIND_FLOAT3 ? "99999999" : "4294967295");
      a.TypeHAlign().SetNum(1);
      a.Property84().SetNum(0);
      break;
    case PSS_KIND_INTEGER:
      a.CellType().SetNum(3);
      a.TypeIntegerMin().SetNum(-99999);
      a.TypeIntegerMax().SetNum(99999);
      a.Property218().SetNum(0);
      a.Property220().SetNum(1);
      a.Property219().SetNum(0);
      a.TypeHAlign().SetNum(1);
      a.Property84().SetNum(0);
      break;
    case PSS_KIND_OWNERDRAW:
      a.CellType().SetNum(11);
      break;
    case PSS_KIND_HEADER:
      a.CellType().SetNum(5);
      a.Property83().SetNum(1);
      a.Property84().SetNum(1);
      a.Property62().SetNum(0);
      a.TypeHAlign().SetNum(0);
      break;
    default:
      a.CellType().SetNum(5);
      a.Property83().SetNum(1);
      a.TypeHAlign().SetNum(0);
      a.Property84().SetNum(0);
      break;
  }
  // Comes after the switch so that an explicit alignment overrides the one the kind has just set.
  // Any other value leaves the kind's own alignment in place.
  if (align == PSS_ALIGN_LEFT) a.TypeHAlign().SetNum(0);
  else if (align == PSS_ALIGN_RIGHT) a.TypeHAlign().SetNum(1);
  else if (align == PSS_ALIGN_CENTER) a.TypeHAlign().SetNum(2);
  // Only header cells have their lock written, to 1 or to 0; the lock of a data cell is left as it
  // was.
  if (HeaderCell(row, col))
    a.Lock().SetNum(((m_flags & SHEET_FIXEDHEAD) || (ColumnFlags(col) & COL_LOCKHEAD)) ? 1 : 0);
  a.Property85().SetNum(1);
  a.Property221().SetNum(0);
  a.Property222().SetNum(0);
  a.BlockMode().SetNum(0);
  return 1;
}

bool CPssSheet::HeaderCell(LONG row, LONG col) const { return row == 1 || (col == 1 && (m_flags & SHEET_HEADCOL)); }

// ---- Rows -----------------------------------------------------------------------------------

LONG CPssSheet::AppendRow() {
  const CSpreadSheet& a = m_adapter;
  const LONG n = MaxRows() + 1;
  // The row count is raised first so that row n exists when the insert action addresses it.
  a.MaxRows().SetNum(n);
  a.Col().SetNum(1);
  a.Col2().SetNum(MaxCols());
  a.Row().SetNum(n);
  a.Row2().SetNum(n);
  a.Action().SetNum(kActionInsertRows);
  a.RowHeight().SetFloat(static_cast<float>(m_rowHeight));
  return n;
}

LONG CPssSheet::AddRow() {
  const LONG n = AppendRow();
  // The order matters: colours and the plain font cover the whole row, then the heading cell in
  // column 1 is made bold on top. Done the other way round, the plain font would undo the bold.
  SetCellColors(n, -1, 0, kGray);
  SetHeaderFont(n, -1, FALSE, FALSE);
  LONG first = 1;
  if (m_flags & SHEET_HEADCOL) {
    FormatCell(n, 1, static_cast<WORD>((ColumnFormat(1) & 0xFF00) | PSS_KIND_HEADER));
    SetHeaderFont(n, 1, TRUE, FALSE);
    first = 2;
  }
  const LONG cols = MaxCols();
  for (LONG j = first; j <= cols; ++j) FormatCell(n, j, ColumnFormat(j));
  return n;
}

// Does nothing when the row exists already. With 3 rows and a request for row 5, i runs over 4 and
// 5 and two formatted rows are added.
void CPssSheet::EnsureRows(LONG row) {
  for (LONG i = MaxRows() + 1; i <= row; ++i) AddRow();
}

// Removes first to last inclusive, so 3 to 5 takes three rows off MaxRows. The caller passes first
// <= last and keeps row 1, the header, out of the range. The rows below move up, so the stored
// selection no longer names the same row and is cleared.
int CPssSheet::DeleteRows(LONG first, LONG last) {
  const CSpreadSheet& a = m_adapter;
  a.ReDraw().SetNum(0);
  a.BlockMode().SetNum(1);
  a.Row().SetNum(first);
  a.Row2().SetNum(last);
  a.Action().SetNum(kActionDeleteRows);
  a.BlockMode().SetNum(0);
  a.MaxRows().SetNum(MaxRows() - (last - first + 1));
  a.ReDraw().SetNum(1);
  m_selRow = m_selCol = 0;
  return 0;
}

// Serves ordinary rows too: AddRow calls it with bold off. A col of -1 means every column of the
// row.
void CPssSheet::SetHeaderFont(LONG row, LONG col, BOOL bold, BOOL underline) {
  const CSpreadSheet& a = m_adapter;
  a.Row().SetNum(row);
  a.Row2().SetNum(row);
  a.Col().SetNum(col == -1 ? 1 : col);
  a.Col2().SetNum(col == -1 ? MaxCols() : col);
  a.BlockMode().SetNum(1);
  a.FontName().SetText("Arial");
  a.FontSize().SetFloat(8.0f);
  a.FontBold().SetNum(bold ? 1 : 0);
  a.FontItalic().SetNum(0);
  a.FontStrikethru().SetNum(0);
  a.FontUnderline().SetNum(underline ? 1 : 0);
  a.BlockMode().SetNum(0);
}

void CPssSheet::SetCellColors(LONG row, LONG col, COLORREF text, COLORREF back) {
  const CSpreadSheet& a = m_adapter;
  a.Row().SetNum(row);
  a.Row2().SetNum(row);
  a.Col().SetNum(col == -1 ? 1 : col);
  a.Col2().SetNum(col == -1 ? MaxCols() : col);
  a.BlockMode().SetNum(1);
  a.ForeColor().SetNum(static_cast<LONG>(text));
  a.BackColor().SetNum(static_cast<LONG>(back));
  a.CellBorderColor().SetNum(0);
  a.CellBorderType().SetNum(0);
  a.CellBorderStyle().SetNum(6);
  a.Action().SetNum(kActionBorder);
  a.BlockMode().SetNum(0);
}

int CPssSheet::Resize(LONG rows, LONG columns) {
  const CSpreadSheet& a = m_adapter;
  a.ReDraw().SetNum(0);
  // The sheet is widened before rows are added, so that AddRow formats new rows across all the new
  // columns. Going from 4 to 6 columns uses 6 at once; going from 6 to 4 keeps 6 until the counts
  // are set exactly below.
  a.MaxCols().SetNum(std::max(MaxCols(), columns));
  EnsureRows(rows);
  a.MaxRows().SetNum(rows);
  a.MaxCols().SetNum(columns);
  // Borders are drawn last because they depend on the final row and column counts. SHEET_TRIANGLE
  // wins when both flags are set.
  if (m_flags & SHEET_TRIANGLE) TriangleBorders();
  else if (m_flags & SHEET_OUTLINE) OutlineBorders();
  a.ReDraw().SetNum(1);
  return 0;
}

// ---- Texts ----------------------------------------------------------------------------------

void CPssSheet::SetPaddedText(LONG row, LONG col, const char* text, std::size_t n) {
  // One space keeps the text off the cell's edge: "42" becomes "42 " when right-aligned, stays
  // "42" when centred and becomes " 42" otherwise. StripPadding undoes exactly this, so the two
  // must change together. The text is taken by length because a tab field has no terminator of its
  // own.
  std::string padded;
  const WORD align = Align(col);
  if (align == PSS_ALIGN_RIGHT) padded.assign(text, n).push_back(' ');
  else if (align == PSS_ALIGN_CENTER) padded.assign(text, n);
  else padded.assign(" ").append(text, n);
  m_adapter.Col().SetNum(col);
  m_adapter.Row().SetNum(row);
  m_adapter.Text().SetText(padded.c_str());
}

// Takes off at most the one space that SetPaddedText added, by moving the caller's pointer or
// length; the text itself is not altered. Further spaces belong to the cell's content and stay.
void CPssSheet::StripPadding(LONG col, const char*& text, std::size_t& n) const {
  const WORD align = Align(col);
  if (align == PSS_ALIGN_CENTER || n == 0) return;
  if (align == PSS_ALIGN_RIGHT) {
    if (text[n - 1] == ' ') --n;
  } else if (text[0] == ' ') {
    ++text;
    --n;
  }
}

void CPssSheet::SetRowText(LONG row, LONG firstCol, const char* text) {
  if (!text) return;
  EnsureRows(row);
  const std::string_view all(text, strnlen(text, kTextMax - 1));
  std::size_t start = 0;
  for (LONG k = 0;; ++k) {
    const std::size_t tab = all.find('\t', start);
    const std::string_view field = all.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    // An empty field leaves its cell as it is but still takes up a column: "a\t\tc" from column 2
    // writes columns 2 and 4 and does not touch 3.
    if (!field.empty()) SetPaddedText(row, firstCol + k, field.data(), field.size());
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

// Works like SetRowText but steps down one row per tab. It adds no rows, so the caller makes sure
// they exist.
void CPssSheet::SetColumnText(LONG firstRow, LONG col, const char* text) {
  if (!text) return;
  const std::string_view all(text, strnlen(text, kTextMax - 1));
  std::size_t start = 0;
  for (LONG k = 0;; ++k) {
    const std::size_t tab = all.find('\t', start);
    const std::string_view field = all.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (!field.empty()) SetPaddedText(firstRow + k, col, field.data(), field.size());
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

void CPssSheet::SetCellText(LONG row, LONG col, const char* text) {
  EnsureRows(row);
  const std::size_t n = text ? strnlen(text, kTextMax - 1) : 0;
  if (n != 0) {
    SetPaddedText(row, col, text, n);
    return;
  }
  // A null or empty text clears the cell, without padding, whereas an empty field in SetRowText
  // leaves the old text standing.
  m_adapter.Col().SetNum(col);
  m_adapter.Row().SetNum(row);
  m_adapter.Text().SetText("");
}

char* CPssSheet::GetCellText(LONG row, LONG col, char* buf, int size) {
  if (!buf || size <= 0) return buf;
  buf[0] = '\0';
  const char* t = m_adapter.GetText(col, row);
  if (!t) return buf;
  std::size_t n = std::strlen(t);
  // The padding goes before the text is cut to size - 1 characters, so it does not use up room in
  // the buffer.
  StripPadding(col, t, n);
  n = std::min(n, static_cast<std::size_t>(size - 1));
  std::memcpy(buf, t, n);
  buf[n] = '\0';
  return buf;
}

// Returns the first row below the header whose whole text equals `text`, case included, once the
// padding is stripped; -1 when there is none or `text` is empty. GetText takes the column first,
// unlike the methods here.
LONG CPssSheet::FindRow(const char* text, LONG col) {
  if (!text || !*text) return -1;
  const LONG rows = m_adapter.DataRowCnt().GetNum();
  for (LONG r = 2; r <= rows; ++r) {
    const char* t = m_adapter.GetText(col, r);
    if (!t) continue;
    std::size_t n = std::strlen(t);
    StripPadding(col, t, n);
    if (std::string_view(t, n) == text) return r;
  }
  return -1;
}

// Leaves out the header row, so a sheet with nothing but its header gives 0.
LONG CPssSheet::GetDataRowCount() { return m_adapter.DataRowCnt().GetNum() - 1; }

// ---- Sorting and the row map --------------------------------------------------------------

void CPssSheet::SortByColumn(LONG col, int toggle) {
  if (m_flags & SHEET_FIXEDHEAD) return;
  // A selected row is cleared in every selection mode: after the sort its
  // number names another row.
  if (m_selRow != 0) {
    ClearSelectionLook(0);
    m_selRow = m_selCol = 0;
  }
  const CSpreadSheet& a = m_adapter;
  a.Col().SetNum(1);
  a.Col2().SetNum(MaxCols());
  // Sorting starts at row 2 so that the header stays on top.
  a.Row().SetNum(2);
  a.Row2().SetNum(MaxRows());
  a.SortBy().SetNum(0);
  a.SortKey(1).SetNum(col);
  a.SortKeyOrder(1).SetNum(toggle ? 1 : 2);
  // The unused keys are set to 0 so that `col` alone decides the order.
  a.SortKey(2).SetNum(0);
  a.SortKeyOrder(2).SetNum(0);
  a.SortKey(3).SetNum(0);
  a.SortKeyOrder(3).SetNum(0);
  a.Action().SetNum(kActionSort);
  // The underline marks the sorted column. The previous one loses it but stays bold like the rest
  // of the header; m_sortCol is -1 while no column has been sorted.
  SetHeaderFont(1, col, TRUE, TRUE);
  if (m_sortCol != -1 && m_sortCol != col) SetHeaderFont(1, m_sortCol, TRUE, FALSE);
  m_sortCol = col;
}

// The block is allocated once at its full size and stays locked until the destructor, so later
// calls only reset it. Every entry is filled with 0xFFFF to tell unset ones apart. A count outside
// 0..kRowMapMax is clamped and still returns TRUE; indexes past the clamped count then fail in
// GetRowMap and SetRowMap.
BOOL CPssSheet::InitRowMap(int count) {
  if (!m_hRowMap) {
    m_hRowMap = hAllocMem(CVM_PRIVATE, kRowMapMax * 2, kFile, __LINE__);
    if (m_hRowMap) m_rowMap = static_cast<BYTE*>(lpLockMem(m_hRowMap, kFile, __LINE__));
  }
  if (!m_rowMap) {
    m_rowMapCount = 0;
    return FALSE;
  }
  std::memset(m_rowMap, 0xFF, kRowMapMax * 2);
  m_rowMapCount = std::clamp(count, 0, kRowMapMax);
  return TRUE;
}

// An entry never set comes back as 65535, since the stored word is widened without a sign. A null
// `out` makes this a plain test of the index.
BOOL CPssSheet::GetRowMap(int index, DWORD* out) const {
  if (!m_rowMap || index < 0 || index >= m_rowMapCount) return FALSE;
  if (out) *out = le::rd16(m_rowMap, static_cast<std::size_t>(index) * 2);
  return TRUE;
}

BOOL CPssSheet::SetRowMap(int index, WORD value) {
  if (!m_rowMap || index < 0 || index >= m_rowMapCount) return FALSE;
  le::wr16(m_rowMap, static_cast<std::size_t>(index) * 2, value);
  return TRUE;
}

// ---- Matrix borders -----------------------------------------------------------------------

void CPssSheet::SetBorder(LONG row, LONG col, LONG type) {
  const CSpreadSheet& a = m_adapter;
  a.BlockMode().SetNum(1);
  a.Row2().SetNum(row);
  a.Row().SetNum(row);
  a.Col2().SetNum(col);
  a.Col().SetNum(col);
  a.CellBorderType().SetNum(type);
  a.CellBorderStyle().SetNum(1);
  a.CellBorderColor().SetNum(0);
  a.Action().SetNum(kActionBorder);
  a.BlockMode().SetNum(0);
}

void CPssSheet::OutlineBorders() {
  // h is 1 when column 1 holds row headings and shifts the matrix one column to the right. The
  // first loop then frames row 1 and, with h = 1, column 1.
  const LONG h = (m_flags & SHEET_HEADCOL) ? 1 : 0;
  const LONG rows = MaxRows(), cols = MaxCols();
  for (LONG r = 1; r <= rows; ++r)
    for (LONG j = 1; j <= cols; ++j)
      if ((r == 1 && j > h) || (h && j == 1)) SetBorder(r, j, 16);
  // Frames the cells up to and including the diagonal. With a heading column, row 4 gets columns 2
  // to 4; without one, columns 1 to 3.
  for (LONG r = 2; r <= rows; ++r)
    for (LONG j = h + 1; j <= cols && j - h + 1 <= r; ++j) SetBorder(r, j, 16);
  m_adapter.Row2().SetNum(0);
  m_adapter.Row().SetNum(0);
  m_adapter.Col2().SetNum(0);
  m_adapter.Col().SetNum(0);
}

void CPssSheet::TriangleBorders() {
  // The whole pass counts as pumping: a close that a pump let through
  // waits until the pass is over and the sheet is consistent again.
  PumpCount running;
  const LONG h = (m_flags & SHEET_HEADCOL) ? 1 : 0;
  const LONG rows = MaxRows(), cols = MaxCols();
  for (LONG r = 1; r <= rows; ++r) {
    // Messages are handled before each row so that the program keeps responding during a large
    // matrix. SetBorder sets the whole block for each cell, so a handler that moves the control's
    // current cell does not misplace a border.
    PumpMessages();
    for (LONG j = 1; j <= cols; ++j)
      if ((r == 1 && j > h) || (h && j == 1)) SetBorder(r, j, 16);
  }
  // The diagonal and the cells to its right: with a heading column, row 4 starts at column 4. The
  // next loop takes the remaining columns 2 and 3 with the other border type, so each data cell is
  // bordered exactly once.
  for (LONG r = 2; r <= rows; ++r) {
    PumpMessages();
    for (LONG j = h + 1; j <= cols; ++j)
      if (j - h + 1 >= r) SetBorder(r, j, 16);
  }
  for (LONG r = 2; r <= rows; ++r) {
    PumpMessages();
    for (LONG j = h + 1; j <= cols; ++j)
      if (j - h + 1 < r) SetBorder(r, j, 8);
  }
  m_adapter.Row2().SetNum(0);
  m_adapter.Row().SetNum(0);
  m_adapter.Col2().SetNum(0);
  m_adapter.Col().SetNum(0);
}

void CPssSheet::PumpMessages() {
  PumpCount running;
  const DWORD deadline = GetTickCount() + kPumpMs;
  MSG msg;
  // The signed difference stays right when the tick count wraps: from 0xFFFFFFF0 the deadline is
  // 0x54, and the difference is still -100. The time is tested first because PeekMessage removes
  // the message; in the other order, one fetched after the deadline would be lost undispatched.
  while (static_cast<LONG>(GetTickCount() - deadline) < 0 && PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

// ---- Sizing ----------------------------------------------------------------------------------

void CPssSheet::ScrollHome() {
  m_adapter.Row().SetNum(-1);
  m_adapter.Col().SetNum(-1);
  m_adapter.Position().SetNum(0);
  m_adapter.Action().SetNum(kActionGoTo);
}

// Only the first column flagged COL_STRETCH takes the spare pixels. The new width starts from the
// defined one in the column table, not the current one, so repeated sizing does not add up. Width
// 20 with 90 spare pixels at scale 8 gives 20 + 80 / 8 = 30; with no spare it is 18.75.
void CPssSheet::StretchColumn(int spare) {
  const LONG cols = MaxCols();
  for (LONG j = 1; j <= cols; ++j) {
    if (!(ColumnFlags(j) & COL_STRETCH)) continue;
    m_adapter.Col().SetNum(j);
    m_adapter.Row().SetNum(1);
    m_adapter.ColWidth().SetFloat(static_cast<float>(ColumnWidth(j)) + static_cast<float>(spare - 10) / g_scale);
    return;
  }
}

void CPssSheet::SizeToWindow(UINT sizeType, int cx, int cy, CVBControl* control) {
  // Size type 1 is a minimized window, which has no useful client size to lay out.
  if (sizeType == 1 || !control) return;
  LONG tw = 0, th = 0;
  m_adapter.GetClientArea(&tw, &th);
  if (tw > 0 && th > 0) {
    float w = 0;
    m_adapter.TwipsToColWidth(tw, &w);
    // The same client width in pixels and in column units gives the scale: 640 pixels that hold 80
    // units make 8.
    const float scale = static_cast<float>(PssTwipsToPixels(tw, true)) / w;
    // A client narrower than one column unit gives w = 0: the scale stays.
    if (std::isfinite(scale) && scale > 0) g_scale = scale;
  }
  double sum = 0;
  const LONG cols = MaxCols();
  for (LONG j = 1; j <= cols; ++j) sum += ColumnWidth(j);
  const int g = static_cast<int>(sum * g_scale + 8.0);
  LONG t = 0;
  m_adapter.RowHeightToTwips(1, static_cast<float>(m_rowHeight), &t);
  const LONG v = PssTwipsToPixels(m_adapter.DataRowCnt().GetNum() * t, false);
  // Room for a vertical scroll bar is reserved when the data rows together with a horizontal
  // scroll bar would be higher than the window.
  const int b = v + GetSystemMetrics(SM_CYHSCROLL) + 2 > cy ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  int spare = 0;
  // When every column fits, the sheet is scrolled back to its start and the rest is handed out: cx
  // = 700, g = 600 and b = 16 leave 84 pixels. Otherwise spare stays 0.
  if (g + b <= cx) {
    ScrollHome();
    spare = cx - b - g;
  }
  StretchColumn(spare);
  const int x = 5;
  int y = -1;
  if (m_flags & SHEET_HEADERBAR) {
    LONG hb = 0;
    m_adapter.RowHeightToTwips(1, static_cast<float>(m_headerBarHeight), &hb);
    // Moves the sheet down below the header bar; a bar of 20 pixels puts y at 19. The height
    // passed below is cy - y, so the bottom edge stays at cy.
    y += PssTwipsToPixels(hb, false);
  }
  MoveWindow(control->m_hWnd, x, y, cx - x, cy - y, TRUE);
}

// ---- The header bar -------------------------------------------------------------------------

namespace {

void Box3D(HDC dc, const RECT& r) {
  HBRUSH face = CreateSolidBrush(RGB(192, 192, 192));
  HBRUSH oldBrush = SelectObject(dc, face);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  SetBkMode(dc, OPAQUE);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, r.left + 1, r.top + 1, nullptr);
  LineTo(dc, r.right - 1, r.top + 1);
  MoveToEx(dc, r.left + 1, r.top + 1, nullptr);
  LineTo(dc, r.left + 1, r.bottom - 1);
  HPEN shadow = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
  SelectObject(dc, shadow);
  MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);
  LineTo(dc, r.right - 2, r.bottom - 1);
  MoveToEx(dc, r.right - 1, r.top + 1, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 2);
  // The shadow pen and the face brush must be out of the device context before they are deleted,
  // so the caller's pen and brush go back in first.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(shadow);
  DeleteObject(face);
}

}  // namespace

void CPssSheet::DrawHeaderBar(HDC dc, CVBControl* control) {
  if (!(m_flags & SHEET_HEADERBAR) || !control) return;
  (void)control;
  auto widthOf = [&](LONG col) {
    m_adapter.Col().SetNum(col);
    LONG twips = 0;
    m_adapter.ColWidthToTwips(m_adapter.ColWidth().GetFloat(), &twips);
    return PssTwipsToPixels(twips, true);
  };
  const LONG w1 = widthOf(1);
  LONG hbTwips = 0;
  m_adapter.RowHeightToTwips(1, static_cast<float>(m_headerBarHeight), &hbTwips);
  const LONG hb = PssTwipsToPixels(hbTwips, false);
  // The left edge of 5 matches the x at which SizeToWindow places the sheet, so the first box
  // stands over column 1 and the second over the remaining columns. With w1 = 60 they meet at 65.
  const RECT box1{5, 0, 5 + w1, hb};
  Box3D(dc, box1);
  LONG w2 = 0;
  const LONG cols = MaxCols();
  for (LONG j = 2; j <= cols; ++j) w2 += widthOf(j);
  RECT box2{box1.right, 0, box1.right + w2, hb};
  Box3D(dc, box2);
  // Box3D leaves the background mode opaque; transparent lets the grey face show behind the
  // caption.
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, "Switch", -1, &box2, DT_CENTER | DT_VCENTER);
}
