// The window of the spreadsheet control: creation and binding, scrolling,
// painting, and the mouse and keys with the events they raise.
#include "platform/vbx/spreadwnd.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/vbx/spreadexp.h"
#include "platform/vbx/spreadview.h"
#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace vbx {
namespace {

// State of one sheet window. WM_CREATE makes it and hands it to the window; WM_NCDESTROY frees the
// sheet first, so for a while the data can exist with a null sheet. That is why Alive and
// SheetProc test the sheet as well as the data.
struct SheetWnd : win::WindowData {
  std::unique_ptr<SpreadSheet> sheet;
  int dpiX = 96, dpiY = 96;
  // Set while PaintCells runs. Refresh does nothing meanwhile, so a change made by a "DRAWITEM"
  // handler does not invalidate the window from inside its own paint.
  bool painting = false;
  // Guards UpdateScrollBars against itself: showing or hiding a bar resizes the client area, and
  // the WM_SIZE this sends calls it again.
  bool updatingBars = false;
  // In-place editing of the active cell.
  bool editing = false;
  LONG editCol = 0, editRow = 0;
  // The cell's text before the first typed character, which Escape writes back.
  std::string editOriginal;
  std::string editText;  // the cell's text as the edit last left it
  bool rowChanged = false;  // a CHANGE happened in the active row
  // A block marked with the mouse.
  bool dragging = false;
  // The cell where the button went down. It stays fixed during a drag while the opposite corner of
  // the block follows the pointer.
  LONG anchorCol = 0, anchorRow = 0;
  LONG blockCol1 = 0, blockRow1 = 0, blockCol2 = 0, blockRow2 = 0;
};

SheetWnd* Data(HWND h) { return win::WindowDataOf<SheetWnd>(h); }

// A sink may destroy the window from an event; after every event the
// window and its sheet must be checked before they are used again.
bool Alive(HWND h, const SheetWnd& d) { return IsWindow(h) && Data(h) == &d && d.sheet; }

// One name for the whole process, shared by all sheet windows and created on first use.
std::string& PrinterName() {
  static std::string name;
  return name;
}

// In these modes a move selects whole rows through UserSelectRow, and dragging marks no block.
bool SelectionMode(LONG mode) {
  return mode == kModeSingleSelect || mode == kModeMultiSelect || mode == kModeExtendedSelect;
}

RECT Client(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r;
}

// Built anew from the sheet for each layout, so scrolling, hitting and painting all work from its
// current settings. The last column and row keep their default of -1, which means up to the
// sheet's maximum.
LayoutRequest Request(HWND h, const SheetWnd& d) {
  const SpreadSheet& s = *d.sheet;
  LayoutRequest q;
  q.area = Client(h);
  q.dpiX = d.dpiX;
  q.dpiY = d.dpiY;
  q.colHeaders = s.StoredNum(sp::DisplayColHeaders) != 0;
  q.rowHeaders = s.StoredNum(sp::DisplayRowHeaders) != 0;
  q.firstCol = s.leftCol();
  q.firstRow = s.topRow();
  q.frozenCols = s.colsFrozen();
  q.frozenRows = s.rowsFrozen();
  return q;
}

// The first index from which the items up to `last` fit in `avail` pixels
// (at least `last` itself), not below `min`.
LONG FirstToShow(LONG last, LONG min, int avail, const std::function<int(LONG)>& size) {
  // Walks back from the last item while the sizes still fit. With items of 20 pixels, last 10 and
  // avail 50, items 10 and 9 make 40, item 8 would make 60, and the result is 9. An item is
  // refused only once sum is above 0, so an oversized last item still counts. If last lies below
  // min, the result is min.
  LONG i = last;
  int sum = 0;
  while (i >= min) {
    int n = size(i);
    if (sum > 0 && sum + n > avail) break;
    sum += n;
    --i;
  }
  return std::max(i + 1, min);
}

void Refresh(HWND h, SheetWnd& d);

void UpdateScrollBars(HWND h, SheetWnd& d) {
  if (d.updatingBars) return;
  d.updatingBars = true;
  SpreadSheet& s = *d.sheet;
  // A bar that appears or goes changes the client area, and with it how many rows and columns fit,
  // which may in turn affect the other bar. The work is repeated until the client size holds
  // still, at most three times so that it cannot flip back and forth forever.
  for (int round = 0; round < 3; ++round) {
    const RECT before = Client(h);
    const SheetLayout l = LayOut(s, Request(h, d));
    auto rowSize = [&](LONG r) { return RowPixels(s, r, d.dpiY); };
    auto colSize = [&](LONG c) { return ColPixels(s, c, d.dpiX); };
    // Frozen rows and columns do not scroll, so with two frozen rows the range of the vertical bar
    // starts at 3.
    const LONG minTop = s.rowsFrozen() + 1, minLeft = s.colsFrozen() + 1;
    // The largest useful top row: from here the last row just fits below the frozen part.
    // Scrolling further would show only empty space.
    const LONG lastTop = FirstToShow(s.maxRows(), minTop, before.bottom - l.scrollY, rowSize);
    const LONG lastLeft = FirstToShow(s.maxCols(), minLeft, before.right - l.scrollX, colSize);
    // Everything fits, or nothing is left to scroll. An empty range 0..0 makes Windows hide the
    // bar, and OnScroll takes equal ends as no bar.
    if (s.maxRows() < minTop || lastTop <= minTop) {
      SetScrollRange(h, SB_VERT, 0, 0, FALSE);
    } else {
      SetScrollRange(h, SB_VERT, static_cast<int>(minTop), static_cast<int>(lastTop), FALSE);
      SetScrollPos(h, SB_VERT, static_cast<int>(s.topRow()), TRUE);
    }
    if (s.maxCols() < minLeft || lastLeft <= minLeft) {
      SetScrollRange(h, SB_HORZ, 0, 0, FALSE);
    } else {
      SetScrollRange(h, SB_HORZ, static_cast<int>(minLeft), static_cast<int>(lastLeft), FALSE);
      SetScrollPos(h, SB_HORZ, static_cast<int>(s.leftCol()), TRUE);
    }
    // Scrolled further than the sheet now needs: come back.
    s.SetTopLeft(std::min(s.leftCol(), std::max(lastLeft, minLeft)), std::min(s.topRow(), std::max(lastTop, minTop)));
    const RECT after = Client(h);
    if (after.right == before.right && after.bottom == before.bottom) break;
  }
  d.updatingBars = false;
}

void Refresh(HWND h, SheetWnd& d) {
  // While the sheet paints or ReDraw is off, neither the bars nor the picture are touched.
  if (d.painting) return;
  if (d.sheet->StoredNum(sp::ReDraw) == 0) return;
  UpdateScrollBars(h, d);
  InvalidateRect(h, nullptr, FALSE);
}

// Scrolls so that the cell shows whole (frozen parts always show).
void EnsureVisible(HWND h, SheetWnd& d, LONG col, LONG row) {
  SpreadSheet& s = *d.sheet;
  const SheetLayout l = LayOut(s, Request(h, d));
  const RECT c = Client(h);
  LONG top = s.topRow(), left = s.leftCol();
  // Moves as little as possible. A row above the top becomes the top row; one below scrolls down
  // just until it fits. With room for four equal rows and top 3, row 9 gives top 6, while row 5
  // leaves top at 3 because of the max.
  if (row > s.rowsFrozen()) {
    if (row < top) top = row;
    else top = std::max(top, FirstToShow(row, s.rowsFrozen() + 1, c.bottom - l.scrollY,
                                         [&](LONG r) { return RowPixels(s, r, d.dpiY); }));
  }
  if (col > s.colsFrozen()) {
    if (col < left) left = col;
    else left = std::max(left, FirstToShow(col, s.colsFrozen() + 1, c.right - l.scrollX,
                                           [&](LONG i) { return ColPixels(s, i, d.dpiX); }));
  }
  s.SetTopLeft(left, top);
}

void OnChanged(HWND h) {
  // The sheet's change hook knows just the window handle, so the data is looked up on each call
  // and may be missing, as during creation before it is attached.
  SheetWnd* d = Data(h);
  if (!d || !d->sheet) return;
  ScrollRequest req;
  // Scrolling comes before Refresh so that the bars are set from the new top left cell. A request
  // with position 0 is taken but scrolls nothing.
  if (d->sheet->TakeScrollRequest(req) && req.position != 0) EnsureVisible(h, *d, req.col, req.row);
  Refresh(h, *d);
}

LONG ShiftState() {
  // GetKeyState is negative while a key is down. The bits add up: Shift is 1, Ctrl 2, Alt 4, so
  // Ctrl+Shift gives 3.
  LONG s = 0;
  if (GetKeyState(static_cast<int>(VK_SHIFT)) < 0) s |= 1;
  if (GetKeyState(static_cast<int>(VK_CONTROL)) < 0) s |= 2;
  if (GetKeyState(static_cast<int>(VK_MENU)) < 0) s |= 4;
  return s;
}

bool AllCellsHaveData(const SpreadSheet& s, LONG row) {
  // Hidden columns count as well. A sheet without columns gives false, not an empty true.
  for (LONG c = 1; c <= s.maxCols(); ++c)
    if (s.CellText(c, row).empty()) return false;
  return s.maxCols() > 0;
}

void EndEdit(HWND h, SheetWnd& d) {
  (void)h;
  // Each typed character is already stored in the cell, so ending an edit only drops the flag and
  // there is no text to commit. The other edit fields are left as they are, since they are read
  // only while the flag is set.
  d.editing = false;
}

// Whether an edit in place is still going on. It is over once the program
// moved the active cell or changed the cell (its text set, rows or columns
// deleted or inserted under it) since the edit last wrote it: the next
// character starts a new edit, and Escape never writes the old text into
// whatever cell now sits there.
bool Editing(SheetWnd& d) {
  const SpreadSheet& s = *d.sheet;
  // The text is compared last, once the active cell is known to be the edited one. This catches
  // changes that left the active cell's numbers alone, such as a row deleted above it.
  if (d.editing && (s.activeCol() != d.editCol || s.activeRow() != d.editRow ||
                    s.CellText(d.editCol, d.editRow) != d.editText))
    d.editing = false;
  return d.editing;
}

void ClearBlock(HWND h, SheetWnd& d) {
  if (d.blockCol1 == 0) return;
  d.blockCol1 = d.blockRow1 = d.blockCol2 = d.blockRow2 = 0;
  InvalidateRect(h, nullptr, FALSE);
}

// Makes (col, row) the active cell with the events of a move; false when a
// sink cancelled it.
bool MoveTo(HWND h, SheetWnd& d, LONG col, LONG row, bool shift, bool ctrl) {
  SpreadSheet& s = *d.sheet;
  // The edit ends before the first event, so it is over even when a sink then cancels the move.
  EndEdit(h, d);
  const LONG oldC = s.activeCol(), oldR = s.activeRow();
  if (col != oldC || row != oldR) {
    // The last element is the sink's answer: anything but 0 cancels the move. The array is passed
    // as a span so that the sink's change can be read back here.
    LONG leave[] = {oldC, oldR, col, row, 0};
    s.Fire("LEAVECELL", std::span<LONG>(leave));
    // False also means that the window is gone, so a caller must return without touching d again.
    if (!Alive(h, d) || leave[4] != 0) return false;
    if (row != oldR) {
      const LONG last = s.DataRowCount();
      // In order: old row, whether it is the last data row, whether it was edited, whether all its
      // cells have text, new row, whether that is the last data row, and cancel. Leaving an
      // edited, full row 4 for row 5 of five data rows passes 4, 0, 1, 1, 5, 1, 0.
      LONG leaveRow[] = {oldR, oldR == last ? 1 : 0, d.rowChanged ? 1 : 0, AllCellsHaveData(s, oldR) ? 1 : 0,
                         row,  row == last ? 1 : 0, 0};
      s.Fire("LEAVEROW", std::span<LONG>(leaveRow));
      if (!Alive(h, d) || leaveRow[6] != 0) return false;
    }
    // The active cell changes only after both leave events have passed, so a cancel in either
    // leaves it where it was.
    s.SetActiveCell(col, row);
    if (row != oldR) {
      d.rowChanged = false;
      // The second value is 1 when the row entered lies beyond the rows that hold data.
      LONG enter[] = {row, row > s.DataRowCount() ? 1 : 0};
      s.Fire("ENTERROW", std::span<LONG>(enter));
      if (!Alive(h, d)) return false;
    }
  }
  // Runs even if the cell stayed the same, since a click with Shift or Ctrl on the active row can
  // still alter the selection.
  if (SelectionMode(s.operationMode()) && s.UserSelectRow(row, shift, ctrl)) {
    LONG sel[] = {1, row, s.maxCols(), row, col, row};
    s.Fire("SELCHANGE", std::span<LONG>(sel));
    if (!Alive(h, d)) return false;
  }
  EnsureVisible(h, d, col, row);
  Refresh(h, d);
  return true;
}

bool HitTest(HWND h, SheetWnd& d, LPARAM lp, LONG& col, LONG& row) {
  // The words are read as signed because a captured mouse reports positions left of or above the
  // window: 0xFFFB is -5, not 65531.
  const POINT p{static_cast<short>(LOWORD(static_cast<DWORD>(lp))), static_cast<short>(HIWORD(static_cast<DWORD>(lp)))};
  return HitCell(LayOut(*d.sheet, Request(h, d)), p, col, row);
}

void OnLButtonDown(HWND h, SheetWnd& d, WPARAM wp, LPARAM lp) {
  if (GetFocus() != h) SetFocus(h);
  LONG col = 0, row = 0;
  if (!HitTest(h, d, lp, col, row)) return;
  SpreadSheet& s = *d.sheet;
  // Column or row 0 is a header: it moves nothing and marks nothing, but "CLICK" is still raised
  // for it.
  if (col > 0 && row > 0) {
    ClearBlock(h, d);
    // A cancelled move or a destroyed window ends the click here, without a drag and without
    // "CLICK".
    if (!MoveTo(h, d, col, row, (wp & MK_SHIFT) != 0, (wp & MK_CONTROL) != 0)) return;
    if (!SelectionMode(s.operationMode())) {
      d.dragging = true;
      d.anchorCol = col;
      d.anchorRow = row;
      // With the capture, moves and the release of the button reach this window even when the
      // pointer has left it.
      SetCapture(h);
    }
  }
  // Raised last, when the active cell and drag state are set, as the handler may destroy the
  // window and d with it.
  s.Fire("CLICK", {col, row});
}

void OnMouseMove(HWND h, SheetWnd& d, LPARAM lp) {
  if (!d.dragging) return;
  LONG col = 0, row = 0;
  // Over a header or outside the cells the block keeps its last extent.
  if (!HitTest(h, d, lp, col, row) || col < 1 || row < 1) return;
  // The corners are put in order whichever way the drag goes: anchor column 4, row 7 and pointer
  // column 2, row 9 give columns 2..4 and rows 7..9.
  LONG c1 = std::min(d.anchorCol, col), c2 = std::max(d.anchorCol, col);
  LONG r1 = std::min(d.anchorRow, row), r2 = std::max(d.anchorRow, row);
  // Back on the anchor cell there is no block any more. It is cleared without a "SELCHANGE".
  if (c1 == c2 && r1 == r2) {
    ClearBlock(h, d);
    return;
  }
  // The mouse sends many moves within one cell; the event is raised only when the block really
  // changes.
  if (c1 == d.blockCol1 && r1 == d.blockRow1 && c2 == d.blockCol2 && r2 == d.blockRow2) return;
  d.blockCol1 = c1, d.blockRow1 = r1, d.blockCol2 = c2, d.blockRow2 = r2;
  LONG sel[] = {c1, r1, c2, r2, d.sheet->activeCol(), d.sheet->activeRow()};
  d.sheet->Fire("SELCHANGE", std::span<LONG>(sel));
  if (Alive(h, d)) InvalidateRect(h, nullptr, FALSE);
}

void OnLButtonUp(HWND h, SheetWnd& d) {
  if (!d.dragging) return;
  d.dragging = false;
  if (GetCapture() == h) ReleaseCapture();
  // A plain click leaves no block and so raises nothing here. After a drag the block stays marked
  // until a later click or key move clears it.
  if (d.blockCol1 > 0) d.sheet->Fire("BLOCKSELECTED", {d.blockCol1, d.blockRow1, d.blockCol2, d.blockRow2});
}

// The next shown column or row from `from` in steps of `step`, within
// lo..hi; `from` itself when there is none.
LONG NextShown(LONG from, int step, LONG lo, LONG hi, const std::function<int(LONG)>& size) {
  // Size 0 means hidden, so with column 4 hidden a step right from 3 gives 5. The start itself is
  // not tested, which lets Home begin at 0 and End one past the last.
  for (LONG i = from + step; i >= lo && i <= hi; i += step)
    if (size(i) > 0) return i;
  return from;
}

void OnKeyDown(HWND h, SheetWnd& d, WPARAM wp) {
  SpreadSheet& s = *d.sheet;
  LONG args[] = {static_cast<LONG>(wp), ShiftState()};
  s.Fire("KEYDOWN", std::span<LONG>(args));
  // The handler may replace the key or swallow it by setting 0. The Shift and Ctrl bits are also
  // read back from the array, so its changes to them count too.
  const UINT key = static_cast<UINT>(args[0]);
  if (key == 0 || !Alive(h, d)) return;
  auto rowSize = [&](LONG r) { return RowPixels(s, r, d.dpiY); };
  auto colSize = [&](LONG c) { return ColPixels(s, c, d.dpiX); };
  const LONG maxC = std::max<LONG>(s.maxCols(), 1), maxR = std::max<LONG>(s.maxRows(), 1);
  // The sheet may have shrunk under the active cell: move from the nearest
  // cell that is still there.
  LONG col = std::min(s.activeCol(), maxC), row = std::min(s.activeRow(), maxR);
  const bool ctrl = (args[1] & 2) != 0, shift = (args[1] & 1) != 0;
  const SheetLayout l = LayOut(s, Request(h, d));
  // A page is the number of scrolling rows shown whole. Frozen rows are left out because their
  // index is below the top row, and so is a last row that is cut off.
  LONG page = 0;
  for (const Band& b : l.rows)
    if (b.index >= s.topRow() && b.pos + b.size <= l.area.bottom) ++page;
  page = std::max<LONG>(page, 1);
  switch (key) {
    case VK_UP: row = NextShown(row, -1, 1, maxR, rowSize); break;
    case VK_DOWN: row = NextShown(row, 1, 1, maxR, rowSize); break;
    case VK_LEFT: col = NextShown(col, -1, 1, maxC, colSize); break;
    case VK_RIGHT: col = NextShown(col, 1, 1, maxC, colSize); break;
    case VK_PRIOR: row = std::max<LONG>(row - page, 1); break;
    case VK_NEXT: row = std::min(row + page, maxR); break;
    case VK_HOME:
      col = NextShown(0, 1, 1, maxC, colSize);
      if (ctrl) {
        // Back to the top left: the scrolling part starts over too.
        row = NextShown(0, 1, 1, maxR, rowSize);
        // Not left to MoveTo: if the active cell is already the first shown one, the function
        // returns below without moving, and EnsureVisible does not scroll for a frozen cell.
        s.SetTopLeft(1, 1);
        Refresh(h, d);
      }
      break;
    case VK_END:
      col = NextShown(maxC + 1, -1, 1, maxC, colSize);
      if (ctrl) row = NextShown(maxR + 1, -1, 1, maxR, rowSize);
      break;
    case VK_RETURN:
      EndEdit(h, d);
      return;
    case VK_ESCAPE:
      // Asks Editing rather than the flag, so a cell the program has changed meanwhile keeps its
      // new text.
      if (Editing(d)) {
        d.editing = false;
        if (s.CellText(d.editCol, d.editRow) != d.editOriginal) {
          s.SetCellText(d.editCol, d.editRow, d.editOriginal);
          s.Fire("CHANGE", {d.editCol, d.editRow});
          if (Alive(h, d)) InvalidateRect(h, nullptr, FALSE);
        }
      }
      return;
    default:
      return;
  }
  // Compared with the sheet's own active cell, not the limited one. If the sheet shrank from 50
  // rows to 20 with row 50 active, Down stays at 20, which still differs from 50 and so moves.
  if (col == s.activeCol() && row == s.activeRow()) return;
  ClearBlock(h, d);
  MoveTo(h, d, col, row, shift, ctrl);
}

bool Editable(const SpreadSheet& s, LONG col, LONG row) {
  // Typing works only in normal mode and inside the sheet; headers are out. The position is
  // checked before the cell's look is fetched.
  if (s.operationMode() != kModeNormal || !s.InSheet(col, row) || col < 1 || row < 1) return false;
  const CellStyle& look = s.StyleAt(col, row);
  return !look.lock && look.cellType != kCellStaticText && look.cellType != kCellOwnerDrawn;
}

bool Accepts(const CellStyle& look, const std::string& text, char c) {
  // The minus sign is taken only as the first character. At the start of a new edit the text
  // counts as empty, so a minus can begin a replacement of the old value.
  if (look.cellType == kCellInteger) return (c >= '0' && c <= '9') || (c == '-' && text.empty());
  if (look.cellType == kCellFloat)
    return (c >= '0' && c <= '9') || (c == '-' && text.empty()) || (c == '.' && text.find('.') == std::string::npos);
  // Compared as unsigned, since a character such as 0xE9 is negative in a signed char and would be
  // refused as a control character.
  return static_cast<unsigned char>(c) >= 0x20;
}

void OnChar(HWND h, SheetWnd& d, WPARAM wp) {
  SpreadSheet& s = *d.sheet;
  const LONG col = s.activeCol(), row = s.activeRow();
  if (!Editable(s, col, row)) return;
  const char c = static_cast<char>(wp & 0xFF);
  // Enter and Escape were already dealt with as key presses in OnKeyDown; their characters, and
  // Tab, must not end up in the cell.
  if (c == '\r' || c == '\x1b' || c == '\t') return;
  const bool editing = Editing(d);
  // The first character replaces the cell's text and later ones add to it. In a cell with "12",
  // typing 5 and 6 gives "5" and then "56", and Escape brings back "12".
  std::string text = editing ? s.CellText(col, row) : std::string();
  if (c == '\b') {
    // Backspace alone does not start an edit, so it cannot wipe a cell that is merely active.
    if (!editing) return;
    if (text.empty()) return;
    text.pop_back();
  } else {
    if (!Accepts(s.StyleAt(col, row), text, c)) return;
    if (!editing) {
      d.editing = true;
      d.editCol = col;
      d.editRow = row;
      d.editOriginal = s.CellText(col, row);
    }
    text.push_back(c);
  }
  s.SetCellText(col, row, text);
  // Read back from the sheet, since Editing compares with what the cell returns. Any difference
  // from the typed text would otherwise end the edit at the next character.
  d.editText = s.CellText(col, row);
  d.rowChanged = true;
  s.Fire("CHANGE", {col, row});
  if (!Alive(h, d)) return;
  // What the CHANGE handler made of the text belongs to the edit.
  if (d.editing) d.editText = s.CellText(col, row);
  InvalidateRect(h, nullptr, FALSE);
}

void OnScroll(HWND h, SheetWnd& d, int bar, WPARAM wp, LPARAM lp) {
  SpreadSheet& s = *d.sheet;
  const bool vert = bar == SB_VERT;
  int lo = 0, hi = 0;
  GetScrollRange(h, bar, &lo, &hi);
  if (lo == hi) return;
  LONG pos = vert ? s.topRow() : s.leftCol();
  const SheetLayout l = LayOut(s, Request(h, d));
  LONG page = 0;
  for (const Band& b : vert ? l.rows : l.cols)
    if (b.index >= pos && b.pos + b.size <= (vert ? l.area.bottom : l.area.right)) ++page;
  // One row or column less than fits stays in view as context: with ten whole rows shown, a page
  // moves by nine, and always by at least one.
  page = std::max<LONG>(page - 1, 1);
  switch (LOWORD(static_cast<DWORD>(wp))) {
    case SB_LINEUP: --pos; break;
    case SB_LINEDOWN: ++pos; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    // The position is a 16-bit word; ranges start at 1, so it is unsigned.
    case SB_THUMBPOSITION: pos = LOWORD(static_cast<DWORD>(lp)); break;
    case SB_TOP: pos = lo; break;
    case SB_BOTTOM: pos = hi; break;
    default: return;
  }
  // Line and page steps may run past the ends; the bar's range, set in UpdateScrollBars, already
  // leaves out the frozen part.
  pos = std::clamp<LONG>(pos, lo, hi);
  if (vert) s.SetTopLeft(s.leftCol(), pos);
  else s.SetTopLeft(pos, s.topRow());
  // With ReDraw off the sheet has scrolled, but the bar and the picture wait.
  if (d.sheet->StoredNum(sp::ReDraw) == 0) return;
  SetScrollPos(h, bar, static_cast<int>(pos), TRUE);
  InvalidateRect(h, nullptr, FALSE);
}

void OnPaint(HWND h, SheetWnd& d) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even with ReDraw off. Without them the area would stay invalid and
  // Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  SpreadSheet& s = *d.sheet;
  if (s.StoredNum(sp::ReDraw) != 0) {
    PaintOptions o;
    o.dpiX = d.dpiX;
    o.dpiY = d.dpiY;
    o.focus = GetFocus() == h && s.operationMode() == kModeNormal;
    o.gray = static_cast<COLORREF>(s.StoredNum(sp::GrayAreaBackColor));
    // WM_ERASEBKGND draws nothing, so the paint itself must fill what the cells leave free.
    o.fillGray = true;
    o.blockCol1 = d.blockCol1, o.blockRow1 = d.blockRow1, o.blockCol2 = d.blockCol2, o.blockRow2 = d.blockRow2;
    o.alive = [h, &d] { return Alive(h, d); };
    // Must be set before PaintCells, whose "DRAWITEM" handlers may change the sheet and so reach
    // Refresh.
    d.painting = true;
    PaintCells(dc, s, LayOut(s, Request(h, d)), o);
    // An owner-draw handler may have destroyed the window (and d with it).
    if (Alive(h, d)) d.painting = false;
  }
  EndPaint(h, &ps);
}

// The width of a text in a look, in twips, with the screen's fonts.
LONG MeasureText(const CellStyle& look, const std::string& font, std::string_view text) {
  HDC dc = GetDC(HWND{});
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  LOGFONT lf;
  // Tenths of a point to pixels; a negative height asks for the character height without internal
  // leading. At 96 dpi a size of 8.25 becomes 82, and 82 x 96 / 720 rounds to 11. The minimum of 1
  // matters because 0 would mean a default size.
  lf.lfHeight = -std::max(1, MulDiv(static_cast<int>(look.fontSize * 10.0f), dpiY, 720));
  lf.lfWeight = (look.fontFlags & kFontBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (look.fontFlags & kFontItalic) ? 1 : 0;
  std::strncpy(lf.lfFaceName, font.c_str(), LF_FACESIZE - 1);
  HFONT f = CreateFontIndirect(&lf);
  HFONT old = SelectObject(dc, f);
  SIZE ext;
  // The pixels are turned into twips below: a text 46 pixels wide at 96 dpi gives 50 x 1440 / 96 =
  // 750.
  GetTextExtentPoint(dc, text.data(), static_cast<int>(text.size()), &ext);
  // The old font goes back first, because a font still selected into a device context must not be
  // deleted.
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(HWND{}, dc);
  // The text and the cell's padding on both sides.
  return MulDiv(static_cast<int>(ext.cx) + 4, 1440, std::max(dpiX, 1));
}

LRESULT SheetProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  SheetWnd* d = Data(h);
  // Creation and destruction are handled apart, as they must work while there is no data or sheet.
  // The second switch can rely on both.
  switch (m) {
    case WM_CREATE: {
      auto data = std::make_unique<SheetWnd>();
      data->sheet = std::make_unique<SpreadSheet>();
      HDC dc = GetDC(h);
      if (dc) {
        data->dpiX = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1);
        data->dpiY = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
        ReleaseDC(h, dc);
      }
      SpreadSheet& s = *data->sheet;
      // The hooks capture the handle and not the data, which is not yet attached to the window at
      // this point.
      s.SetChangeHook([h] { OnChanged(h); });
      s.SetPrintHandler([h](SpreadSheet& sheet, const PrintJob& job) { return PrintSheet(sheet, job, h); });
      s.SetTextMeasure(&MeasureText);
      BindWindow(h, data->sheet.get());
      // Ownership passes to the window and data is null afterwards, so d is fetched again. The
      // reference s stays valid, as the sheet itself does not move in memory.
      win::SetWindowData(h, std::move(data));
      d = Data(h);
      const RECT c = Client(h);
      // The sheet keeps its client area in twips: 480 pixels at 96 dpi are 7200.
      s.SetClientArea(MulDiv(c.right, 1440, d->dpiX), MulDiv(c.bottom, 1440, d->dpiY));
      UpdateScrollBars(h, *d);
      return 0;
    }
    case WM_NCDESTROY:
      if (d) {
        if (GetCapture() == h) ReleaseCapture();
        d->sheet.reset();  // unbinds it
      }
      return DefWindowProc(h, m, wp, lp);
    default:
      break;
  }
  // Windows sends messages before WM_CREATE and after the sheet is freed; these get the default
  // handling.
  if (!d || !d->sheet) return DefWindowProc(h, m, wp, lp);
  switch (m) {
    case WM_SIZE: {
      const RECT c = Client(h);
      d->sheet->SetClientArea(MulDiv(c.right, 1440, d->dpiX), MulDiv(c.bottom, 1440, d->dpiY));
      // May be called from within itself when a bar changes the client size; the updatingBars flag
      // then makes the inner call return at once.
      UpdateScrollBars(h, *d);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_PAINT:
      OnPaint(h, *d);
      return 0;
    case WM_GETDLGCODE:
      // In a dialog the arrow keys would otherwise move the focus between controls. Tab is not
      // claimed and still does so.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(h, nullptr, FALSE);
      // Typed text stays in the cell; a character typed after the focus returns starts a new edit.
      if (m == WM_KILLFOCUS) EndEdit(h, *d);
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(h, *d, wp, lp);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(h, *d, lp);
      return 0;
    case WM_LBUTTONUP:
      OnLButtonUp(h, *d);
      return 0;
    case WM_CANCELMODE:
      // The drag is dropped without "BLOCKSELECTED", while a block marked so far stays shown.
      d->dragging = false;
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so it
    // raises no second "CLICK" and starts no drag.
    case WM_LBUTTONDBLCLK: {
      LONG col = 0, row = 0;
      if (HitTest(h, *d, lp, col, row)) d->sheet->Fire("DBLCLICK", {col, row});
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      LONG col = 0, row = 0;
      if (!HitTest(h, *d, lp, col, row)) return 0;
      const int x = static_cast<short>(LOWORD(static_cast<DWORD>(lp)));
      const int y = static_cast<short>(HIWORD(static_cast<DWORD>(lp)));
      // The first value is 1 for a single press and 2 for a double one. The position is in twips:
      // 10 pixels at 96 dpi are 150.
      d->sheet->Fire("RIGHTCLICK", {m == WM_RBUTTONDOWN ? 1 : 2, col, row, PixelsToTwips(x, d->dpiX),
                                    PixelsToTwips(y, d->dpiY)});
      return 0;
    }
    case WM_KEYDOWN:
      OnKeyDown(h, *d, wp);
      return 0;
    case WM_CHAR:
      OnChar(h, *d, wp);
      return 0;
    case WM_VSCROLL:
      OnScroll(h, *d, SB_VERT, wp, lp);
      return 0;
    case WM_HSCROLL:
      OnScroll(h, *d, SB_HORZ, wp, lp);
      return 0;
    default:
      return DefWindowProc(h, m, wp, lp);
  }
}

}  // namespace

void RegisterSpreadWindowClass() {
  static bool done = false;
  if (done) return;
  WNDCLASS wc;
  // Without CS_DBLCLKS Windows would send no double-click messages, and "DBLCLICK" would not be
  // raised.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = SheetProc;
  wc.lpszClassName = kSpreadClass;
  // Remembered only on success, so a failed registration is tried again on the next call.
  done = RegisterClass(&wc) != 0;
}

void SetSpreadPrinter(std::string device) { PrinterName() = std::move(device); }
// Returns a reference to the shared name, so a caller that keeps it sees later changes; copy it to
// hold on to a value.
const std::string& SpreadPrinter() { return PrinterName(); }

}  // namespace vbx
