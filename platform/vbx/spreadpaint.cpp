// Laying the spreadsheet out on a device and painting its cells.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/vbx/spreadview.h"
#include "platform/win/syscolor.h"

namespace vbx {

// Turns a sheet into bands of pixels and paints them. LayOut measures columns and rows through
// ColPixels and RowPixels and has Axis place them. HitCell and PaintCells both read the resulting
// bands, so a hit test agrees with the picture when both get the same layout. PaintCells works in
// passes: gray area, cell grounds and texts, grid lines, borders, focus and, after RestoreDC, the
// owner-drawn cells through DRAWITEM events. The order matters because a later pass draws over
// pixels of an earlier one. FontCache and PenCache share the device context for the length of one
// paint.
int PixelsToTwips(int px, int dpi) {
  if (dpi <= 0) return 0;
  // Positive values round up so that a truncating conversion back finds the same pixel: 1 pixel at
  // 300 dpi gives (1440 + 299) / 300 = 5 twips, and 5 * 300 / 1440 truncates to 1, where 4 twips
  // would give 0. The product is made in long long because px * 1440 can exceed an int.
  long long t = (static_cast<long long>(px) * 1440 + dpi - 1) / dpi;
  // DRAWITEM declares its coordinates as Short, so the answer is held to 16 bits instead of
  // wrapping.
  return static_cast<int>(std::clamp<long long>(t, -32768, 32767));
}

int ColPixels(const SpreadSheet& s, LONG col, int dpiX) {
  // A hidden column measures 0, which makes Axis leave it out altogether.
  if (s.ColHidden(col)) return 0;
  // MulDiv rounds to the nearest pixel, column by column: two columns of 1000 twips at 96 dpi take
  // 67 + 67 = 134 pixels, although 2000 twips in one piece would take 133.
  return MulDiv(SpreadSheet::ColWidthToTwips(s.ColWidth(col)), dpiX, 1440);
}

int RowPixels(const SpreadSheet& s, LONG row, int dpiY) {
  if (s.RowHidden(row)) return 0;
  return MulDiv(SpreadSheet::RowHeightToTwips(s.RowHeight(row)), dpiY, 1440);
}

namespace {

// One axis: the header, the frozen part, then the scrolling part from
// `first` while it fits before `end`.
std::vector<Band> Axis(bool header, LONG frozen, LONG first, LONG last, int start, int end,
                       const std::function<int(LONG)>& size, int& scrollAt) {
  std::vector<Band> out;
  int at = start;
  auto add = [&](LONG i) {
    int n = size(i);
    // Hidden and zero-sized items get no band, so the indexes in the answer ascend but may skip
    // numbers. Go by Band::index, not by the place in the vector.
    if (n <= 0) return;
    out.push_back(Band{i, at, n});
    at += n;
  };
  if (header) add(0);
  // The frozen part does not stop at `end`; in a narrow area it can use up all the room and leave
  // no scrolling band.
  for (LONG i = 1; i <= std::min(frozen, last); ++i) add(i);
  scrollAt = at;
  // Starting after the frozen part keeps an item from appearing twice: with 2 frozen and `first`
  // 1, scrolling begins at 3. The test looks at where a band starts, so the last one may stick
  // out: sizes of 40 between 0 and 100 give bands at 0, 40 and 80, the last ending at 120.
  for (LONG i = std::max(first, frozen + 1); i <= last && at < end; ++i) add(i);
  return out;
}

}  // namespace

SheetLayout LayOut(const SpreadSheet& s, const LayoutRequest& req) {
  SheetLayout l;
  l.area = req.area;
  // A negative limit means up to the sheet's end, while 0 is a real limit that leaves the header
  // at most.
  LONG lastCol = req.lastCol < 0 ? s.maxCols() : std::min(req.lastCol, s.maxCols());
  LONG lastRow = req.lastRow < 0 ? s.maxRows() : std::min(req.lastRow, s.maxRows());
  // The row headers are themselves a column, number 0, so rowHeaders goes to the column axis and
  // colHeaders to the row axis.
  l.cols = Axis(req.rowHeaders, req.frozenCols, req.firstCol, lastCol, req.area.left, req.area.right,
                [&](LONG c) { return ColPixels(s, c, req.dpiX); }, l.scrollX);
  l.rows = Axis(req.colHeaders, req.frozenRows, req.firstRow, lastRow, req.area.top, req.area.bottom,
                [&](LONG r) { return RowPixels(s, r, req.dpiY); }, l.scrollY);
  return l;
}

// Answers false for a point outside the bands; `col` may have been written by then, because the
// row is looked up second. A hit on a header gives index 0.
bool HitCell(const SheetLayout& l, POINT p, LONG& col, LONG& row) {
  auto find = [](const std::vector<Band>& bands, int v, LONG& out) {
    for (const Band& b : bands)
      if (v >= b.pos && v < b.pos + b.size) {
        out = b.index;
        return true;
      }
    return false;
  };
  return find(l.cols, p.x, col) && find(l.rows, p.y, row);
}

namespace {

// The fonts of one paint, made once per look.
class FontCache {
 public:
  FontCache(HDC dc, const SpreadSheet& s, int dpiY) : dc_(dc), s_(s), dpiY_(dpiY) {}
  ~FontCache() {
    // GDI objects must not be deleted while selected, so the font found at the start goes back
    // first.
    if (old_) SelectObject(dc_, old_);
    for (auto& [key, f] : fonts_) DeleteObject(f);
  }
  void Select(const CellStyle& look) {
    // Sizes that round to the same tenth of a point share one font.
    auto key = std::make_tuple(look.font, std::lround(static_cast<double>(look.fontSize) * 10.0), look.fontFlags);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
      LOGFONT lf;
      // A negative height asks for the character height without internal leading: 10 points at 96
      // dpi give -13. It is kept from 0, which GDI takes as "choose a default height".
      lf.lfHeight = -std::max(1, static_cast<int>(std::lround(static_cast<double>(look.fontSize) * dpiY_ / 72.0)));
      lf.lfWeight = (look.fontFlags & kFontBold) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (look.fontFlags & kFontItalic) ? 1 : 0;
      lf.lfUnderline = (look.fontFlags & kFontUnderline) ? 1 : 0;
      lf.lfStrikeOut = (look.fontFlags & kFontStrike) ? 1 : 0;
      const std::string& face = s_.FontName(look.font);
      std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
      it = fonts_.emplace(key, CreateFontIndirect(&lf)).first;
    }
    // Skipping the call relies on current_ being what the context holds. Selecting a font past
    // this cache, or using it after RestoreDC, would leave the wrong font in place.
    if (it->second == current_) return;
    HFONT prev = SelectObject(dc_, it->second);
    if (!old_) old_ = prev;
    current_ = it->second;
  }

 private:
  HDC dc_;
  const SpreadSheet& s_;
  int dpiY_;
  std::map<std::tuple<WORD, long, BYTE>, HFONT> fonts_;
  HFONT old_;
  HFONT current_;
};

// Pens made once per style and colour.
class PenCache {
 public:
  explicit PenCache(HDC dc) : dc_(dc) {}
  ~PenCache() {
    if (old_) SelectObject(dc_, old_);
    for (auto& [key, p] : pens_) DeleteObject(p);
  }
  void Select(UINT style, COLORREF color) {
    auto key = std::make_pair(style, color);
    auto it = pens_.find(key);
    if (it == pens_.end()) it = pens_.emplace(key, CreatePen(style, 1, color)).first;
    // The same condition as in FontCache: between calls the pen must not be changed by other
    // means.
    if (it->second == current_) return;
    HPEN prev = SelectObject(dc_, it->second);
    if (!old_) old_ = prev;
    current_ = it->second;
  }

 private:
  HDC dc_;
  std::map<std::pair<UINT, COLORREF>, HPEN> pens_;
  HPEN old_;
  HPEN current_;
};

void Fill(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // ExtTextOut with ETO_OPAQUE fills with the background colour without a
  // brush object per colour.
  SetBkColor(dc, color);
  ExtTextOut(dc, r.left, r.top, ETO_OPAQUE, &r, "", 0, nullptr);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  // LineTo leaves out the end point and moves the current position there, which lets the header
  // edges go on with a bare LineTo.
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// PaintCells drops the none and blank styles beforehand; a code without a case here is drawn
// solid.
UINT PenStyle(BYTE border) {
  switch (border) {
    case 2: return PS_DASH;
    case 3: return PS_DOT;
    case 4: return PS_DASHDOT;
    case 5: return PS_DASHDOTDOT;
    default: return PS_SOLID;
  }
}

// What a cell shows: float cells with their decimal places.
std::string Shown(const CellStyle& look, const std::string& text) {
  // The text is reformatted only if all of it between the outer spaces is a finite number: "
  // 3.14159 " with 2 decimals shows "3.14", while "12abc" shows as it is. The stored text stays
  // untouched.
  if (look.cellType != kCellFloat || text.empty()) return text;
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return text;
  double v = 0;
  const char* first = text.data() + b;
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, text.data() + e + 1, v);
  if (ec != std::errc() || end != text.data() + e + 1 || !std::isfinite(v)) return text;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(look.floatDecimals), v);
  return buf;
}

std::string HeaderLabel(LONG col, LONG row) {
  if (row == 0 && col == 0) return {};
  if (row == 0) {
    std::string s;
    // Letters count in base 26 without a zero, hence n - 1 in both places: 28 gives 'B' from 27 %
    // 26, then n = 27 / 26 = 1 gives 'A' in front, so "AB"; 26 is "Z".
    for (LONG n = col; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (n - 1) % 26));
    return s;
  }
  return std::to_string(row);
}

void DrawText(HDC dc, const RECT& cell, const std::string& text, BYTE align) {
  if (text.empty()) return;
  SIZE ext;
  GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &ext);
  constexpr int kPad = 2;
  int x = cell.left + kPad;
  // Text wider than the cell starts left of it here and loses its beginning to the clipping;
  // left-aligned text loses its end.
  if (align == kAlignRight) x = cell.right - kPad - ext.cx;
  else if (align == kAlignCenter) x = (cell.left + cell.right - ext.cx) / 2;
  int y = (cell.top + cell.bottom - ext.cy) / 2;
  ExtTextOut(dc, x, y, ETO_CLIPPED, &cell, text.c_str(), static_cast<UINT>(text.size()), nullptr);
}

}  // namespace

void PaintCells(HDC dc, SpreadSheet& s, const SheetLayout& l, const PaintOptions& o) {
  int saved = SaveDC(dc);
  // Fill keeps changing the background colour; transparent mode keeps that colour out from behind
  // the letters and out of the gaps in dotted and dashed lines.
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  const int right = l.right(), bottom = l.bottom();
  if (o.fillGray) {
    // The strip to the right takes the full height, the one below stops where the first begins.
    // Fill ignores them when the bands cover the area.
    Fill(dc, RECT{right, l.area.top, l.area.right, l.area.bottom}, o.gray);
    Fill(dc, RECT{l.area.left, bottom, std::min(right, l.area.right), l.area.bottom}, o.gray);
  }
  const bool gridH = o.grid && s.StoredNum(sp::GridShowHoriz) != 0;
  const bool gridV = o.grid && s.StoredNum(sp::GridShowVert) != 0;
  const UINT gridStyle = s.StoredNum(sp::GridSolid) ? PS_SOLID : PS_DOT;
  const COLORREF gridColor = static_cast<COLORREF>(s.StoredNum(sp::GridColor));
  const LONG mode = s.operationMode();
  const bool showSel = o.selection && (mode == kModeSingleSelect || mode == kModeMultiSelect ||
                                       mode == kModeExtendedSelect || mode == kModeRow);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), faceText = GetSysColor(COLOR_BTNTEXT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF hiBack = GetSysColor(COLOR_HIGHLIGHT), hiText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  FontCache fonts(dc, s, o.dpiY);
  PenCache pens(dc);

  struct Owned {
    LONG col, row;
    RECT rect;
  };
  std::vector<Owned> owned;
  for (const Band& rb : l.rows) {
    const bool selRow = showSel && rb.index > 0 && s.IsRowSelected(rb.index);
    for (const Band& cb : l.cols) {
      const RECT cell{cb.pos, rb.pos, cb.pos + cb.size, rb.pos + rb.size};
      const bool header = rb.index == 0 || cb.index == 0;
      const CellStyle& look = s.StyleAt(cb.index, rb.index);
      // The grid line takes the last pixel column and row of a data cell.
      RECT inner = cell;
      // Example: a cell from 10 to 60 is filled up to pixel 58 and its vertical grid line stands
      // at 59.
      if (!header) {
        if (gridV) --inner.right;
        if (gridH) --inner.bottom;
      }
      if (header) {
        Fill(dc, cell, face);
        pens.Select(PS_SOLID, light);
        Line(dc, cell.left, cell.bottom - 1, cell.left, cell.top);
        LineTo(dc, cell.right - 1, cell.top);
        pens.Select(PS_SOLID, shadow);
        // The shadow comes second and so owns the corners it shares with the light edges; the run
        // to left - 1 includes the pixel at left.
        Line(dc, cell.right - 1, cell.top, cell.right - 1, cell.bottom - 1);
        LineTo(dc, cell.left - 1, cell.bottom - 1);
        const std::string& text = s.CellText(cb.index, rb.index);
        fonts.Select(look);
        SetTextColor(dc, faceText);
        // Without a text of its own a header shows its letter or number, centred whatever the
        // alignment of its look.
        DrawText(dc, RECT{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1},
                 text.empty() ? HeaderLabel(cb.index, rb.index) : text, text.empty() ? kAlignCenter : look.hAlign);
        continue;
      }
      const bool ownerDrawn = look.cellType == kCellOwnerDrawn;
      // Block bounds are inclusive; blockCol1 of 0 or less means no block.
      const bool inBlock = o.blockCol1 > 0 && cb.index >= o.blockCol1 && cb.index <= o.blockCol2 &&
                           rb.index >= o.blockRow1 && rb.index <= o.blockRow2;
      const bool sel = (selRow || inBlock) && !ownerDrawn;
      Fill(dc, inner, sel ? hiBack : look.backColor);
      if (ownerDrawn) {
        // Put off until the context is restored; the index and rectangle are copied, so the later
        // loop needs neither bands nor looks.
        owned.push_back({cb.index, rb.index, inner});
        continue;
      }
      const std::string& text = s.CellText(cb.index, rb.index);
      if (!text.empty()) {
        fonts.Select(look);
        SetTextColor(dc, sel ? hiText : look.foreColor);
        DrawText(dc, inner, Shown(look, text), look.hAlign);
      }
    }
  }
  // Grid lines over the data cells.
  if ((gridH || gridV) && !l.rows.empty() && !l.cols.empty()) {
    pens.Select(gridStyle, gridColor);
    // The lines begin below and beside the headers, if the first band is one, so as not to cross
    // them.
    int top = l.rows.front().index == 0 ? l.rows.front().pos + l.rows.front().size : l.rows.front().pos;
    int left = l.cols.front().index == 0 ? l.cols.front().pos + l.cols.front().size : l.cols.front().pos;
    if (gridV)
      for (const Band& cb : l.cols)
        if (cb.index > 0) Line(dc, cb.pos + cb.size - 1, top, cb.pos + cb.size - 1, bottom);
    if (gridH)
      for (const Band& rb : l.rows)
        if (rb.index > 0) Line(dc, left, rb.pos + rb.size - 1, right, rb.pos + rb.size - 1);
  }
  // Cell borders.
  for (const Band& rb : l.rows) {
    if (rb.index == 0) continue;
    for (const Band& cb : l.cols) {
      if (cb.index == 0) continue;
      const CellStyle& look = s.StyleAt(cb.index, rb.index);
      const RECT c{cb.pos, rb.pos, cb.pos + cb.size, rb.pos + rb.size};
      // Sides are 0 left, 1 right, 2 top, 3 bottom. Drawing after all the fills keeps a neighbour
      // from painting over a border, and the right and bottom ones replace the grid line on the
      // same pixels.
      for (std::size_t side = 0; side < 4; ++side) {
        const CellBorder& b = look.border[side];
        if (b.style == kBorderNone || b.style == kBorderBlank) continue;
        pens.Select(PenStyle(b.style), b.color);
        switch (side) {
          case 0: Line(dc, c.left, c.top, c.left, c.bottom); break;
          case 1: Line(dc, c.right - 1, c.top, c.right - 1, c.bottom); break;
          case 2: Line(dc, c.left, c.top, c.right, c.top); break;
          default: Line(dc, c.left, c.bottom - 1, c.right, c.bottom - 1); break;
        }
      }
    }
  }
  if (o.focus) {
    for (const Band& rb : l.rows)
      if (rb.index == s.activeRow())
        for (const Band& cb : l.cols)
          if (cb.index == s.activeCol() && rb.index > 0 && cb.index > 0) {
            // Leaves out the pixels of the grid line on the right and at the bottom.
            RECT f{cb.pos, rb.pos, cb.pos + cb.size - 1, rb.pos + rb.size - 1};
            DrawFocusRect(dc, &f);
          }
  }
  RestoreDC(dc, saved);
  // Owner-drawn cells last, each with the device context in its default
  // state clipped to the cell.
  for (const Owned& c : owned) {
    int level = SaveDC(dc);
    IntersectClipRect(dc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    // The order must match kDrawItem in the event table.
    LONG args[] = {c.col,
                   c.row,
                   static_cast<LONG>(dc.raw()),
                   PixelsToTwips(c.rect.left, o.dpiX),
                   PixelsToTwips(c.rect.top, o.dpiY),
                   PixelsToTwips(c.rect.right, o.dpiX),
                   PixelsToTwips(c.rect.bottom, o.dpiY),
                   0};
    s.Fire("DRAWITEM", std::span<LONG>(args));
    // The handler may have destroyed the sheet, so after a false answer neither it nor the context
    // is used further in this loop.
    if (o.alive && !o.alive()) return;  // the sheet and its window are gone
    RestoreDC(dc, level);
  }
}

}  // namespace vbx
