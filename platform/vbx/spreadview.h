// How the spreadsheet is laid out on a device and painted: for its window
// (spreadwnd.cpp) and its printed pages (spreadprint.cpp).
//
// A layout is the columns and rows shown, each a band with its place and
// size in device pixels: the header column and row (column 0, row 0) when
// shown, the frozen columns and rows, then the scrolling ones from the left
// column and top row until the area is full. Hidden columns and rows and
// those of size 0 take no band. Painting draws the cells of a layout with
// GDI calls only: backgrounds, texts in their fonts, colours and alignment,
// grid lines, borders, the header look and the selection; owner-drawn cells
// raise "DRAWITEM" with the device context and the cell in twips of that
// device, clipped to the cell (a handler may destroy the sheet: see
// PaintOptions::alive). Nothing here keeps state between calls.
#pragma once

#include <functional>
#include <vector>

#include "platform/vbx/spread.h"
#include "platform/win/gdi.h"

namespace vbx {

struct Band {
  LONG index = 0;  // column or row number
  int pos = 0;     // device pixels
  int size = 0;
};

struct SheetLayout {
  std::vector<Band> cols, rows;
  RECT area;
  int scrollX = 0;  // where the scrolling columns start
  int scrollY = 0;  // where the scrolling rows start
  int right() const { return cols.empty() ? area.left : cols.back().pos + cols.back().size; }
  int bottom() const { return rows.empty() ? area.top : rows.back().pos + rows.back().size; }
};

struct LayoutRequest {
  RECT area;
  int dpiX = 96, dpiY = 96;
  bool colHeaders = true, rowHeaders = true;
  LONG firstCol = 1, firstRow = 1;  // the first scrolling column and row
  LONG frozenCols = 0, frozenRows = 0;
  LONG lastCol = -1, lastRow = -1;  // -1: MaxCols, MaxRows
};

// Sizes in pixels of a device; 0 for a hidden column or row.
int ColPixels(const SpreadSheet& s, LONG col, int dpiX);
int RowPixels(const SpreadSheet& s, LONG row, int dpiY);
SheetLayout LayOut(const SpreadSheet& s, const LayoutRequest& req);
// The cell under a point of the layout; false outside every cell.
bool HitCell(const SheetLayout& l, POINT p, LONG& col, LONG& row);
// Device pixels to twips, rounded up, so that twips x dpi / 1440 cut back
// to pixels gives the pixel again.
int PixelsToTwips(int px, int dpi);

struct PaintOptions {
  int dpiX = 96, dpiY = 96;
  bool grid = true;        // grid lines as the sheet's settings say
  bool selection = true;   // show selected rows
  bool focus = false;      // a focus frame on the active cell
  COLORREF gray = 0;       // fills what the cells leave of the area
  bool fillGray = false;
  // A block the person marked (shown as selected); none when col1 is 0.
  LONG blockCol1 = 0, blockRow1 = 0, blockCol2 = 0, blockRow2 = 0;
  // Asked after each "DRAWITEM": false when its handler destroyed the
  // sheet, and painting stops at once. Null: the sheet outlives the paint.
  std::function<bool()> alive;
};

void PaintCells(HDC dc, SpreadSheet& s, const SheetLayout& l, const PaintOptions& o);

}  // namespace vbx
