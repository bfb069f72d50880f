// The spreadsheet control "SpreadSheet" of the module "SSPP20.VBX": its model.
//
// Every table and list of the programs is one of these. The programs drive it
// through numbered properties (spreadprops.cpp holds the table) and a handful
// of exported functions (spreadexp.h); the window that shows it and its
// painting, mouse, keys and printing sit on top of this model and read it
// through the accessors below. No window, device context or timer here.
//
// Cells: columns 0..MaxCols and rows 0..MaxRows; row 0 is the control's own
// column-header row, column 0 its row-header column. A cell has a text (kept
// exactly as set, whatever its cell type) and a look (type, alignment, font,
// colours, lock, borders, type limits and the numbered cell settings without
// a name). Looks are layered: a cell's own, else its row's, else its
// column's, else the sheet's; a setting on a whole column, row or the sheet
// (Col and/or Row -1) wins over what was set before beneath it.
//
// Properties that name cells apply to the current cell (Col, Row), or with
// BlockMode 1 to the block Col..Col2 x Row..Row2; -1 for Col or Row means
// every column or row. Actions follow the same rule (insert and delete work
// on Row, or on Row..Row2 in block mode), except that sort and Clip always
// use the block. Inserting and deleting never change MaxRows or MaxCols:
// what is pushed past the end is dropped, and a delete leaves fresh rows or
// columns at the end. Row and column item data, selection, heights, widths
// and hidden marks move with their rows and columns. Lowering MaxRows or
// MaxCols drops everything beyond.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vbx/vbxctl.h"

namespace vbx {

// Property numbers of the control that have a name.
namespace sp {
constexpr WORD FontBold = 5, FontItalic = 6, FontName = 7, FontSize = 8, FontStrikethru = 9, FontUnderline = 10;
constexpr WORD Action = 21, BackColor = 27, CellType = 29, Clip = 30, Col = 31, Col2 = 32, ColWidth = 33;
constexpr WORD DisplayColHeaders = 34, DisplayRowHeaders = 35, ForeColor = 38, Lock = 42, MaxCols = 43;
constexpr WORD MaxRows = 44, Position = 45, ReDraw = 47, Row = 50, Row2 = 51, RowHeight = 52, Text = 63;
constexpr WORD TypeFloatDecimalPlaces = 74, TypeFloatMax = 75, TypeFloatMin = 76, TypeIntegerMax = 79;
constexpr WORD TypeIntegerMin = 80, BlockMode = 91, RowsFrozen = 101, ColsFrozen = 102;
constexpr WORD PrintJobName = 122, PrintAbortMsg = 123, PrintHeader = 124, PrintFooter = 125, PrintBorder = 126;
constexpr WORD PrintGrid = 128, PrintColHeaders = 129, PrintRowHeaders = 130, PrintUseDataMax = 131;
constexpr WORD PrintType = 132, PrintPageStart = 133, PrintPageEnd = 134, PrintMarginLeft = 135;
constexpr WORD PrintMarginTop = 136, PrintMarginRight = 137, PrintMarginBottom = 138, GrayAreaBackColor = 141;
constexpr WORD OperationMode = 153, MaxTextColWidth = 163, DataRowCnt = 166, GridColor = 171, GridSolid = 172;
constexpr WORD GridShowHoriz = 186, GridShowVert = 187, SortKeyOrder = 192, SortKey = 193, SortBy = 194;
constexpr WORD ColHidden = 200, CursorType = 204, CursorStyle = 205, CellBorderType = 207;
constexpr WORD CellBorderStyle = 208, CellBorderColor = 209, TypeHAlign = 233, SelModeIndex = 245;
constexpr WORD SelModeSelCount = 246, SelModeSelected = 247;
// The highest property number; 14, 228, 235, 236 and 248 are no property.
constexpr WORD Last = 250;
}  // namespace sp

// Action codes.
namespace sa {
constexpr LONG GoToCell = 1, DeleteCols = 4, DeleteRows = 5, InsertCols = 6, InsertRows = 7, ClearText = 12;
constexpr LONG Print = 13, SetBorder = 16, Sort = 25, PrintSheet = 32;
}  // namespace sa

// CellType values the programs use (others are kept as set).
constexpr BYTE kCellEdit = 1, kCellFloat = 2, kCellInteger = 3, kCellStaticText = 5, kCellOwnerDrawn = 11;
// TypeHAlign.
constexpr BYTE kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2;
// OperationMode.
constexpr LONG kModeNormal = 0, kModeReadOnly = 1, kModeRow = 2, kModeSingleSelect = 3, kModeMultiSelect = 4,
               kModeExtendedSelect = 5;
// CellBorderType bits: sides of every cell of the block, or its outline.
constexpr LONG kBorderLeft = 1, kBorderRight = 2, kBorderTop = 4, kBorderBottom = 8, kBorderOutline = 16;
// CellBorderStyle: 0 none, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot, 6 blank (removes).
constexpr BYTE kBorderNone = 0, kBorderSolid = 1, kBorderBlank = 6;
// Font flags of a look.
constexpr BYTE kFontBold = 1, kFontItalic = 2, kFontStrike = 4, kFontUnderline = 8;

// Units: a column width unit is 120 twips (about one character of the
// default font), a row height unit a point (20 twips).
constexpr LONG kTwipsPerColUnit = 120;
constexpr LONG kTwipsPerRowUnit = 20;
// The largest MaxRows and MaxCols.
constexpr LONG kMaxRowLimit = 100000;
constexpr LONG kMaxColLimit = 10000;

// The numbered cell settings without a name, kept per cell in this order.
inline constexpr std::array<WORD, 9> kCellExtraProps = {62, 83, 84, 85, 218, 219, 220, 221, 222};

struct CellBorder {
  BYTE style = kBorderNone;
  COLORREF color = 0;
  friend bool operator==(const CellBorder&, const CellBorder&) = default;
};

// The look of a cell.
struct CellStyle {
  BYTE cellType = kCellEdit;
  BYTE hAlign = kAlignLeft;
  BYTE lock = 0;
  BYTE fontFlags = 0;
  WORD font = 0;  // FontName(font)
  float fontSize = 8.0f;
  COLORREF foreColor = 0;
  COLORREF backColor = 0xFFFFFF;
  std::array<CellBorder, 4> border{};  // left, right, top, bottom
  BYTE floatDecimals = 2;
  double floatMin = -99999999.0;
  double floatMax = 99999999.0;
  LONG intMin = -99999;
  LONG intMax = 99999;
  std::array<LONG, kCellExtraProps.size()> extra{};
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// A print request (actions 13 and 32) with the print settings of the moment.
struct PrintJob {
  LONG action = 0;
  std::string jobName, abortMsg, header, footer;
  LONG marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  bool border = false, grid = false, colHeaders = false, rowHeaders = false, useDataMax = false;
  LONG type = 0, pageStart = 0, pageEnd = 0;
};

// Where action 1 asked the view to be: the cell and Position (0 = the cell
// at the upper left of the scrolling part).
struct ScrollRequest {
  LONG col = 0, row = 0, position = 0;
};

class SpreadSheet : public Control {
 public:
  SpreadSheet();
  ~SpreadSheet() override;

  // ---- Size, cells and looks ---------------------------------------------
  LONG maxCols() const { return static_cast<LONG>(cols_.size()) - 1; }
  LONG maxRows() const { return static_cast<LONG>(rows_.size()) - 1; }
  bool InSheet(LONG col, LONG row) const { return col >= 0 && row >= 0 && col <= maxCols() && row <= maxRows(); }
  // The cell's text; empty outside the sheet.
  const std::string& CellText(LONG col, LONG row) const;
  // False outside the sheet.
  bool SetCellText(LONG col, LONG row, std::string_view text);
  const CellStyle& StyleAt(LONG col, LONG row) const;
  const std::string& FontName(WORD font) const;
  // Rows holding data: the last row from 1 on with a text in any column.
  LONG DataRowCount() const;

  // ---- Columns and rows ----------------------------------------------------
  float ColWidth(LONG col) const;
  float RowHeight(LONG row) const;
  bool ColHidden(LONG col) const;
  bool RowHidden(LONG row) const;
  bool SetRowHidden(LONG row, bool hidden);
  LONG ColItemData(LONG col) const;
  LONG RowItemData(LONG row) const;
  bool SetColItemData(LONG col, LONG value);
  bool SetRowItemData(LONG row, LONG value);
  LONG rowsFrozen() const { return rowsFrozen_; }
  LONG colsFrozen() const { return colsFrozen_; }
  // The width (in column units) the longest text of a column needs.
  float MaxTextWidth(LONG col) const;

  // ---- Current cell, block, active cell ----------------------------------
  LONG col() const { return col_; }
  LONG row() const { return row_; }
  LONG col2() const { return col2_; }
  LONG row2() const { return row2_; }
  bool blockMode() const { return blockMode_; }
  LONG activeCol() const { return activeCol_; }
  LONG activeRow() const { return activeRow_; }
  LONG topRow() const { return topRow_; }
  LONG leftCol() const { return leftCol_; }
  // The last go-to request not yet taken by the view (position other than 0
  // needs the view's size); false when there is none.
  bool TakeScrollRequest(ScrollRequest& out);
  // The window moves these as the person scrolls and moves about; values
  // are clamped to the sheet (the scrolling part starts after the frozen
  // rows and columns).
  void SetTopLeft(LONG col, LONG row);
  void SetActiveCell(LONG col, LONG row);

  // ---- Selection ------------------------------------------------------------
  // Selected rows are kept in every mode; the mode decides what clicks do.
  // Changing OperationMode clears the selection.
  LONG operationMode() const { return opMode_; }
  bool IsRowSelected(LONG row) const;
  // Selects or deselects a data row (1..MaxRows); in single selection a
  // selected row deselects the others. False for a row outside.
  bool SelectRow(LONG row, bool selected);
  void DeselectAll();
  LONG SelectedCount() const;
  // The first selected row after `after` (0: from the top), -1 when none.
  LONG NextSelectedRow(LONG after) const;
  // What a click on a row does in the selection modes (shift extends from
  // the last plain or ctrl click in extended selection, ctrl toggles); also
  // makes it the active row. False when the mode selects nothing or the row
  // is outside.
  bool UserSelectRow(LONG row, bool shift, bool ctrl);

  // ---- Clip, actions, sorting ---------------------------------------------
  std::string ClipText() const;
  void SetClipText(std::string_view text);
  int RunAction(LONG code);

  // ---- Settings without behaviour here ------------------------------------
  // A stored property value (the print settings, grid, headers, cursor,
  // ReDraw, and every numbered property without a name).
  Value Stored(WORD prop, LONG key = 0) const;
  LONG StoredNum(WORD prop, LONG key = 0) const;
  std::string StoredText(WORD prop, LONG key = 0) const;

  // ---- Hooks for the window part ------------------------------------------
  // The cell area in twips (the window sets it when it is sized).
  void SetClientArea(LONG cx, LONG cy) {
    clientCx_ = cx;
    clientCy_ = cy;
  }
  std::pair<LONG, LONG> clientArea() const { return {clientCx_, clientCy_}; }
  // The width in twips of a text in a look; the window gives real font
  // metrics, until then an estimate from the font size.
  using TextMeasure = std::function<LONG(const CellStyle&, const std::string& font, std::string_view text)>;
  void SetTextMeasure(TextMeasure m) { measure_ = std::move(m); }
  // Runs print actions; without one they are only recorded. Its result is
  // the action's.
  using PrintHandler = std::function<int(SpreadSheet&, const PrintJob&)>;
  void SetPrintHandler(PrintHandler h) { printer_ = std::move(h); }
  const std::vector<PrintJob>& printJobs() const { return printJobs_; }
  // Goes up with every change of cells, looks, sizes or settings.
  unsigned long revision() const { return revision_; }
  // Called after a property set or action that changed the revision (the
  // window repaints from it); null: none.
  void SetChangeHook(std::function<void()> hook) { changed_ = std::move(hook); }

  static LONG ColWidthToTwips(float width);
  static LONG RowHeightToTwips(float height);
  static float TwipsToColWidth(LONG twips);

 protected:
  int DoGet(const PropDesc& p, int arrayIndex, Value& out) override;
  int DoSet(const PropDesc& p, int arrayIndex, const Value& v) override;

 private:
  int SetProperty(const PropDesc& p, int arrayIndex, const Value& v);
  using StyleId = std::uint32_t;  // 0: none, inherit
  struct Cell {
    std::string text;
    StyleId style = 0;
  };
  struct RowData {
    std::vector<Cell> cells;  // may be shorter than MaxCols + 1
    StyleId style = 0;
    float height = 0;
    LONG itemData = 0;
    bool hidden = false;
    bool selected = false;
  };
  struct ColData {
    StyleId style = 0;
    float width = 0;
    LONG itemData = 0;
    bool hidden = false;
  };
  struct StyleHash {
    std::size_t operator()(const CellStyle& s) const;
  };
  // What a cell property set or an action reaches.
  struct Target {
    enum Kind { None, Cells, Rows, Cols, Sheet } kind = None;
    LONG c1 = 0, c2 = -1, r1 = 0, r2 = -1;
  };
  // Maps old look ids to new ones during one change of many cells.
  class Restyler;

  // spread.cpp
  RowData NewRow() const;
  ColData NewCol() const;
  Cell* CellFor(LONG col, LONG row);  // grows the row's cells
  StyleId Intern(const CellStyle& s);
  const CellStyle& Look(StyleId id) const { return id ? styles_[id] : sheetStyle_; }
  StyleId EffectiveId(LONG col, LONG row) const;
  // The current cell or, in block mode, the block, as cell properties and
  // the clearing and border actions see it.
  Target CellTarget() const;
  // One axis of the block for sort and Clip: from..to (to -1: to the end),
  // -1 for from meaning 1 to the end; clamped to 0..max.
  static void BlockSpan(LONG from, LONG to, LONG max, LONG& lo, LONG& hi);
  void Restyle(const Target& t, const std::function<void(CellStyle&)>& change);
  void RestyleCells(const Target& t, const std::function<void(CellStyle&, LONG col, LONG row)>& change);
  void SetTextIn(const Target& t, std::string_view text);
  bool ResizeRows(LONG n);
  bool ResizeCols(LONG n);
  void DeleteRowRange(LONG r1, LONG r2);
  void InsertRowsAt(LONG r, LONG count);
  void DeleteColRange(LONG c1, LONG c2);
  void InsertColsAt(LONG c, LONG count);
  void ClearRowCells(RowData& row);
  void ClearColCells(LONG col);
  int SetBorders();
  void GoToCell();
  int Print(LONG action);
  WORD InternFont(std::string_view name);
  Value& Store(WORD prop, LONG key);
  // spreadsort.cpp
  int SortBlock();
  // spreadprops.cpp
  int GetCellProp(WORD prop, Value& out) const;
  int SetCellProp(WORD prop, const Value& v);

  std::vector<RowData> rows_;
  std::vector<ColData> cols_;
  CellStyle sheetStyle_;           // the look of cells with none of their own
  std::vector<CellStyle> styles_;  // by id; [0] is unused
  std::unordered_map<CellStyle, StyleId, StyleHash> styleIds_;
  std::vector<std::string> fonts_;
  float defaultColWidth_ = 8.0f;
  float defaultRowHeight_ = 12.0f;
  LONG col_ = 1, row_ = 1, col2_ = 1, row2_ = 1;
  bool blockMode_ = false;
  LONG activeCol_ = 1, activeRow_ = 1, topRow_ = 1, leftCol_ = 1;
  bool scrollPending_ = false;
  ScrollRequest scroll_;
  LONG rowsFrozen_ = 0, colsFrozen_ = 0;
  LONG opMode_ = kModeNormal;
  LONG selAnchor_ = 0;
  std::array<LONG, 3> sortKey_{};
  std::array<LONG, 3> sortOrder_{};
  std::map<std::pair<WORD, LONG>, Value> store_;
  LONG clientCx_ = 0, clientCy_ = 0;
  TextMeasure measure_;
  PrintHandler printer_;
  std::function<void()> changed_;
  std::vector<PrintJob> printJobs_;
  unsigned long revision_ = 0;
};

// The control class "SpreadSheet" of "SSPP20.VBX": its properties and events.
const ClassDesc& SpreadClass();
// The value a stored property has before it is set.
Value SpreadDefault(WORD prop);

}  // namespace vbx
