// CPssSheet: the sheet object behind every table view of korvel.
//
// A sheet owns the spreadsheet adapter of its view's control (the form
// view binds the control) and turns the views' column descriptions and rows
// into property settings of the control: the look, the header row the sheet
// writes itself (row 1; the control's own header row and column are off),
// each cell's type, limits, alignment and lock, rows added and deleted,
// texts padded by one space away from their alignment and read back without
// it, sorting, the borders of matrix tables and the control's place and
// column widths when the view is sized (pss.cpp). Selection by clicks, sort
// by a double-clicked header and the callbacks for right-clicks and
// owner-drawn cells are psssel.cpp; printing and .TAB export pssprint.cpp.
//
// Rows and columns count from 1. The column table holds columns 1 to 129 (a
// 128-port traffic matrix has 129): a description of a higher column is
// skipped, FormatCell refuses one, and such a column reads as format 0, no
// flags, width 0. The matrix borders pump messages between rows (at most
// 100 ms each, on GetTickCount); RunningPumps() counts the sheets that are
// in such a pass, so that a close path can wait for them. One thread only.
#pragma once

#include <cstddef>

#include "common/spreadsheet.h"
#include "include/corvan.h"
#include "platform/afx/object.h"
#include "platform/win/gdi.h"
#include "platform/win/le.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

class CVBControl;
class CWnd;

// ---- Column descriptions ---------------------------------------------------------

// The highest column the column table holds.
constexpr int PSS_MAXCOL = 129;

// Format word: low byte the cell kind, high byte the alignment code.
constexpr WORD PSS_KIND_FLOAT3 = 1;    // float, 3 decimals, +-99999999
constexpr WORD PSS_KIND_COUNTER = 2;   // float, 0 decimals, 0..4294967295
constexpr WORD PSS_KIND_INTEGER = 3;   // integer, +-99999
constexpr WORD PSS_KIND_OWNERDRAW = 4;
constexpr WORD PSS_KIND_HEADER = 5;    // static text in the header look
constexpr WORD PSS_ALIGN_LEFT = 1;
constexpr WORD PSS_ALIGN_RIGHT = 2;
constexpr WORD PSS_ALIGN_CENTER = 4;
constexpr WORD PssFormat(WORD kind, WORD align) { return static_cast<WORD>(kind | (align << 8)); }

// Flags word of a column.
constexpr WORD COL_HIDDEN = 0x0001;
constexpr WORD COL_STRETCH = 0x0002;
constexpr WORD COL_LOCKHEAD = 0x0200;

// Sheet flags.
constexpr DWORD SHEET_HEADERBAR = 0x0001;
constexpr DWORD SHEET_SELCOL = 0x0002;
constexpr DWORD SHEET_HEADCOL = 0x0004;
constexpr DWORD SHEET_SELROW = 0x0008;
constexpr DWORD SHEET_SELCELL = 0x0010;
constexpr DWORD SHEET_NOGRID = 0x0020;
constexpr DWORD SHEET_TRIANGLE = 0x0040;
constexpr DWORD SHEET_OUTLINE = 0x0080;
constexpr DWORD SHEET_FIXEDHEAD = 0x0100;

// One column as a view describes it to DefineColumns.
struct COLDESC {
  WORD column;      // 1 to 129
  WORD width;       // base width in the control's column width units
  WORD format;      // format word
  WORD flags;       // flags word
  char header[80];  // zero-terminated
};

// ---- The print and export header record ----------------------------------------

// PRINTINFO, filled by a view (all zero first): the device address, the
// text at the right-hand end of the print header's third line and the
// title. The title field has 120 bytes; at most 119 characters are read.
namespace printinfo {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field szRight{11, 51};
inline constexpr le::Field szTitle{62, 120};
inline constexpr std::size_t kSize = 182;
inline constexpr std::size_t kTitleChars = 119;
static_assert(szTitle.end() == kSize);
}  // namespace printinfo
constexpr std::size_t PRINTINFO_SIZE = printinfo::kSize;

// ---- Callbacks --------------------------------------------------------------------------

// Draws an owner-drawn cell: row, column, the device context, the cell in
// pixels of that device, the selected row and column, the context.
using PSSDRAWPROC = int (*)(WORD row, WORD col, HDC dc, const RECT* cell, WORD selRow, WORD selCol, void* context);
// A right-click on a cell: row, column, the point in display pixels, the
// event's code (1 single, 2 double); the answer goes back as the event's.
using PSSRCLICKPROC = short (*)(WORD row, WORD col, POINT* pt, short code, void* context);

// String ids the sheet loads from the program's string table.
constexpr UINT IDS_PSS_CORVAN_INI = 2805;    // "corvan.ini"
constexpr UINT IDS_PSS_REGISTRATION = 2811;  // "Registration"
constexpr UINT IDS_PSS_COMPANY = 2812;       // "Company Name"
constexpr UINT IDS_PSS_SAVEFAILED = 4011;    // "LV-049: Cannot save the table to %s."

class CPssSheet : public CObject {
 public:
  CPssSheet();
  ~CPssSheet() override;
  CPssSheet(const CPssSheet&) = delete;
  CPssSheet& operator=(const CPssSheet&) = delete;

  CSpreadSheet& Adapter() { return m_adapter; }

  // ---- Set-up (pss.cpp) ----
  int InitSheet(int rowHeight, int columns);
  int DefineColumns(int count, const COLDESC* columns, DWORD flags, PSSDRAWPROC draw, PSSRCLICKPROC rightClick,
                    void* context);
  int Resize(LONG rows, LONG columns);

  // ---- Rows and cells ----
  LONG AddRow();
  void EnsureRows(LONG row);
  int DeleteRows(LONG first, LONG last);
  int FormatCell(LONG row, LONG col, WORD format);
  void SetHeaderFont(LONG row, LONG col, BOOL bold, BOOL underline);
  void SetCellColors(LONG row, LONG col, COLORREF text, COLORREF back);
  void SetRowText(LONG row, LONG firstCol, const char* text);
  void SetColumnText(LONG firstRow, LONG col, const char* text);
  // One cell, padded as its column is; an empty text clears the cell.
  void SetCellText(LONG row, LONG col, const char* text);
  char* GetCellText(LONG row, LONG col, char* buf, int size);
  LONG FindRow(const char* text, LONG col);
  LONG GetDataRowCount();
  void SortByColumn(LONG col, int toggle);
  BOOL InitRowMap(int count);
  BOOL GetRowMap(int index, DWORD* out) const;
  BOOL SetRowMap(int index, WORD value);

  // What the column table holds for a column (0 above 129).
  WORD ColumnFormat(LONG col) const { return Column(kFormatArray, col); }
  WORD ColumnFlags(LONG col) const { return Column(kFlagsArray, col); }
  WORD ColumnWidth(LONG col) const { return Column(kWidthArray, col); }
  WORD ColumnWidest(LONG col) const { return Column(kWidestArray, col); }
  DWORD Flags() const { return m_flags; }
  LONG SortColumn() const { return m_sortCol; }

  // ---- Window ----
  void SizeToWindow(UINT sizeType, int cx, int cy, CVBControl* control);
  void DrawHeaderBar(HDC dc, CVBControl* control);
  void PumpMessages();
  // Pixels per column width unit that the last sizing found (1.0 at start).
  static float Scale();
  // The sheets in a pass that dispatches messages (matrix borders), plus the
  // pumps running now; a close path waits while this is not 0.
  static int RunningPumps();

  // ---- Selection and events (psssel.cpp) ----
  int MarkCell(LONG row, LONG col);
  BYTE IsCellMarked(LONG row, LONG col) const;
  void FreeCellMarks();
  LONG GetSelectedRow(WORD* out) const;
  void GetSelection(LONG* row, LONG* col) const;
  void UpdateSelection(LONG row, LONG col);
  void ClearSelectionLook(int kind);
  void PaintSelection(int kind, LONG row, LONG col);
  BOOL IsHeaderCell(LONG row, LONG col, int* out) const;
  void OnClick(void* params);
  void OnDblClick(void* params);
  short OnRightClick(void* params);
  void OnDrawItem(void* params);

  // ---- Printing and export (pssprint.cpp) ----
  void Print(const BYTE* info);
  void SaveAsTab(CWnd* parent, const BYTE* info);
  // One row with extra TABs that line the columns up in plain text; row 1
  // measures the columns first. Cut to size - 1 characters.
  void GetRowTabText(char* buf, std::size_t size, LONG row);
  void MeasureColumns();
  BOOL Printing() const { return m_printing; }

 private:
  static constexpr int kFormatArray = 0, kFlagsArray = 1, kWidthArray = 2, kWidestArray = 3;
  static constexpr std::size_t kColumnSlots = PSS_MAXCOL + 1;
  static constexpr std::size_t kColumnTableSize = 4 * kColumnSlots * 2;
  static constexpr int kRowMapMax = 1000;

  WORD Column(int array, LONG col) const;
  void SetColumn(int array, LONG col, WORD value);
  WORD Align(LONG col) const { return static_cast<WORD>(ColumnFormat(col) >> 8); }
  WORD Kind(LONG col) const { return static_cast<WORD>(ColumnFormat(col) & 0xFF); }
  LONG MaxRows() const;
  LONG MaxCols() const;
  LONG AppendRow();
  void FormatHeaderRow();
  void SetPaddedText(LONG row, LONG col, const char* text, std::size_t n);
  void StripPadding(LONG col, const char*& text, std::size_t& n) const;
  void SetBorder(LONG row, LONG col, LONG type);
  void OutlineBorders();
  void TriangleBorders();
  void ScrollHome();
  void StretchColumn(int spare);
  void SetLook(LONG row, LONG col, bool selected);
  bool HeaderCell(LONG row, LONG col) const;

  CSpreadSheet m_adapter;
  LONG m_sortCol = -1;
  LONG m_selRow = 0;
  LONG m_selCol = 0;
  HGLOBAL m_hColumns;
  BYTE* m_columns = nullptr;
  int m_rowHeight = 0;
  PSSDRAWPROC m_draw = nullptr;
  PSSRCLICKPROC m_rightClick = nullptr;
  void* m_context = nullptr;
  DWORD m_flags = 0;
  HGLOBAL m_hMarks;
  BYTE* m_marks = nullptr;
  LONG m_markRows = 0, m_markCols = 0;  // the sheet the mark block was made for
  WORD m_sortToggle = 0;
  WORD m_lastSorted = 0;
  int m_headerBarHeight = 0;
  int m_rowMapCount = 0;
  HGLOBAL m_hRowMap;
  BYTE* m_rowMap = nullptr;
  BOOL m_printing = FALSE;
};

namespace korvel {
// The strings above, for the program's string table.
win::StringTable SheetStrings();
}  // namespace korvel

// The module's display resolution (LOGPIXELSX / LOGPIXELSY of "DISPLAY",
// read by DefineColumns; 96 before) and twips to display pixels as the
// sheet converts them (truncated).
int PssDisplayDpi(bool horizontal);
LONG PssTwipsToPixels(LONG twips, bool horizontal);
