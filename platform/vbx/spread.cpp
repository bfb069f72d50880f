// The spreadsheet model: cells and their layered looks, rows and columns,
// the current block, selection, and the actions other than sorting.
#include "platform/vbx/spread.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

namespace vbx {

namespace {

// The shifted copies of h make the result depend on the order of the calls, so the same number
// held in two different fields does not cancel out.
void Mix(std::size_t& h, std::uint64_t v) {
  h ^= static_cast<std::size_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
}
// Zero and minus zero compare equal but differ in their bits. Both hash as 0 here, so that looks
// which compare equal by number also hash equal.
std::uint64_t Bits(float f) { return f == 0.0f ? 0 : std::bit_cast<std::uint32_t>(f); }
std::uint64_t Bits(double d) { return d == 0.0 ? 0 : std::bit_cast<std::uint64_t>(d); }

// Gives twips: a point is 20 twips, so half an em is size times 10. Five characters at size 8 come
// to 400, or 440 in bold.
LONG EstimateWidth(const CellStyle& s, std::string_view text) {
  // An average character is about half the font's em; bold is wider.
  double perChar = static_cast<double>(s.fontSize) * 10.0 * ((s.fontFlags & kFontBold) ? 1.1 : 1.0);
  return static_cast<LONG>(std::lround(perChar * static_cast<double>(text.size())));
}

}  // namespace

// Whatever is mixed in here must also count in the equality of CellStyle. If two equal looks
// hashed differently, Intern would miss the first and store the look twice.
std::size_t SpreadSheet::StyleHash::operator()(const CellStyle& s) const {
  std::size_t h = 0;
  Mix(h, s.cellType | (s.hAlign << 8) | (s.lock << 16) | (static_cast<std::uint64_t>(s.fontFlags) << 24) |
             (static_cast<std::uint64_t>(s.font) << 32));
  Mix(h, Bits(s.fontSize));
  Mix(h, s.foreColor | (static_cast<std::uint64_t>(s.backColor) << 32));
  for (const CellBorder& b : s.border) Mix(h, b.style | (static_cast<std::uint64_t>(b.color) << 8));
  Mix(h, s.floatDecimals);
  Mix(h, Bits(s.floatMin));
  Mix(h, Bits(s.floatMax));
  // The casts to DWORD stop a negative number from spreading its sign over the upper half: an
  // intMin of -1 fills just the low 32 bits and leaves the high ones to intMax.
  Mix(h, static_cast<DWORD>(s.intMin) | (static_cast<std::uint64_t>(static_cast<DWORD>(s.intMax)) << 32));
  for (LONG e : s.extra) Mix(h, static_cast<DWORD>(e));
  return h;
}

// New look ids for old ones under one change, each worked out once.
class SpreadSheet::Restyler {
 public:
  // Both arguments are kept by reference, so a Restyler must not outlive the call that made it.
  Restyler(SpreadSheet& s, const std::function<void(CellStyle&)>& change) : s_(s), change_(change) {}
  // A linear search is enough for the few distinct looks a change usually meets. The change is
  // applied to a copy, because other cells may share the old id and must keep their look.
  // Remembering the result is right only if `change` depends on the look alone; where the position
  // matters, RestyleCells is used.
  StyleId operator()(StyleId old) {
    for (const auto& [from, to] : done_)
      if (from == old) return to;
    CellStyle look = s_.Look(old);
    change_(look);
    StyleId id = s_.Intern(look);
    done_.emplace_back(old, id);
    return id;
  }

 private:
  SpreadSheet& s_;
  const std::function<void(CellStyle&)>& change_;
  std::vector<std::pair<StyleId, StyleId>> done_;
};

// Slot 0 of styles_ is a placeholder, since id 0 on a cell, row or column means "no look of its
// own"; Intern therefore hands out ids from 1. Font 0 is the fallback of FontName. The 501 entries
// are header 0 and 1 to 500.
SpreadSheet::SpreadSheet() : Control(SpreadClass()) {
  styles_.emplace_back();
  fonts_.emplace_back("MS Sans Serif");
  rows_.assign(501, NewRow());
  cols_.assign(501, NewCol());
}

SpreadSheet::~SpreadSheet() = default;

// The default height is copied into the row, so rows made earlier keep the height they were given.
SpreadSheet::RowData SpreadSheet::NewRow() const {
  RowData r;
  r.height = defaultRowHeight_;
  return r;
}

SpreadSheet::ColData SpreadSheet::NewCol() const {
  ColData c;
  c.width = defaultColWidth_;
  return c;
}

// ---- Cells and looks --------------------------------------------------------

const std::string& SpreadSheet::CellText(LONG col, LONG row) const {
  // Being static, this string outlives the call, so a reference to it can be returned for cells
  // that are not stored.
  static const std::string empty;
  if (!InSheet(col, row)) return empty;
  const RowData& r = rows_[static_cast<std::size_t>(row)];
  // A row stores cells only as far as the last column that was needed; a column behind that reads
  // as an empty cell.
  return static_cast<std::size_t>(col) < r.cells.size() ? r.cells[static_cast<std::size_t>(col)].text : empty;
}

// Makes the cell exist: asking for column 5 in a row that stores two cells grows it to six. The
// pointer is good only until that row's cells grow again or the rows are moved, so use it at once.
SpreadSheet::Cell* SpreadSheet::CellFor(LONG col, LONG row) {
  assert(InSheet(col, row));
  std::vector<Cell>& cells = rows_[static_cast<std::size_t>(row)].cells;
  if (cells.size() <= static_cast<std::size_t>(col)) cells.resize(static_cast<std::size_t>(col) + 1);
  return &cells[static_cast<std::size_t>(col)];
}

bool SpreadSheet::SetCellText(LONG col, LONG row, std::string_view text) {
  if (!InSheet(col, row)) return false;
  const std::vector<Cell>& cells = rows_[static_cast<std::size_t>(row)].cells;
  // Clearing a cell that is not stored succeeds without creating it, so emptying a large block
  // does not fill the rows with blank cells.
  if (text.empty() && cells.size() <= static_cast<std::size_t>(col)) return true;
  CellFor(col, row)->text.assign(text);
  ++revision_;
  return true;
}

// Equal looks share one id, which is the look's index in styles_. A stored look must therefore not
// be edited in place: every cell with that id would change, and the key in styleIds_ would no
// longer match.
SpreadSheet::StyleId SpreadSheet::Intern(const CellStyle& s) {
  auto it = styleIds_.find(s);
  if (it != styleIds_.end()) return it->second;
  StyleId id = static_cast<StyleId>(styles_.size());
  styles_.push_back(s);
  styleIds_.emplace(s, id);
  return id;
}

// The nearest layer wins: cell, then row, then column. With look 4 on the row and 7 on the column,
// a cell without its own look gets 4. A result of 0 means that no layer has a look, or that the
// position is outside the sheet.
SpreadSheet::StyleId SpreadSheet::EffectiveId(LONG col, LONG row) const {
  if (!InSheet(col, row)) return 0;
  const RowData& r = rows_[static_cast<std::size_t>(row)];
  if (static_cast<std::size_t>(col) < r.cells.size() && r.cells[static_cast<std::size_t>(col)].style)
    return r.cells[static_cast<std::size_t>(col)].style;
  if (r.style) return r.style;
  return cols_[static_cast<std::size_t>(col)].style;
}

const CellStyle& SpreadSheet::StyleAt(LONG col, LONG row) const {
  if (!InSheet(col, row)) {
    // A whole column or row (-1) answers with its own look.
    if (col >= 0 && col <= maxCols() && row == -1) return Look(cols_[static_cast<std::size_t>(col)].style);
    if (row >= 0 && row <= maxRows() && col == -1) {
      const RowData& r = rows_[static_cast<std::size_t>(row)];
      return Look(r.style);
    }
    // Reached with -1 for both, and for any other position outside the sheet.
    return sheetStyle_;
  }
  return Look(EffectiveId(col, row));
}

const std::string& SpreadSheet::FontName(WORD font) const {
  return font < fonts_.size() ? fonts_[font] : fonts_[0];
}

WORD SpreadSheet::InternFont(std::string_view name) {
  // Face names are at most 31 characters, as the platform's fonts take them.
  name = name.substr(0, 31);
  // Folds only A to Z, so the comparison does not depend on the locale.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const std::string& f = fonts_[i];
    if (f.size() == name.size() &&
        std::equal(f.begin(), f.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
      return static_cast<WORD>(i);
  }
  // A full table answers with font 0 instead of failing. The limit keeps each index within a WORD;
  // the last one given out is 0xFFFE.
  if (fonts_.size() >= 0xFFFF) return 0;
  fonts_.emplace_back(name);
  return static_cast<WORD>(fonts_.size() - 1);
}

// Searches upwards from the bottom, so the result is the number of the last row with text, not a
// count: text in rows 2 and 7 gives 7. Looks do not count as data, and neither does the header
// row.
LONG SpreadSheet::DataRowCount() const {
  for (LONG r = maxRows(); r >= 1; --r)
    for (const Cell& c : rows_[static_cast<std::size_t>(r)].cells)
      if (!c.text.empty()) return r;
  return 0;
}

// ---- Targets -------------------------------------------------------------------

namespace {
// One axis of a target: `all` for -1, else from..to (to = -1: the end),
// clamped to 0..max. Empty when from > to afterwards.
void Span(LONG from, LONG to, bool block, LONG max, bool& all, LONG& lo, LONG& hi) {
  all = from == -1;
  if (all) {
    lo = 0;
    hi = max;
    return;
  }
  // Outside block mode `to` is ignored. In block mode the ends may come in either order: 8 to 3
  // with a max of 5 gives 3..5. A single 7 with that max gives lo 7 and hi 5, which is empty.
  LONG end = block ? (to == -1 ? max : to) : from;
  lo = std::max<LONG>(std::min(from, end), 0);
  hi = std::min(std::max(from, end), max);
}
}  // namespace

SpreadSheet::Target SpreadSheet::CellTarget() const {
  Target t;
  bool allC = false, allR = false;
  Span(col_, col2_, blockMode_, maxCols(), allC, t.c1, t.c2);
  Span(row_, row2_, blockMode_, maxRows(), allR, t.r1, t.r2);
  // One empty axis makes the whole target empty, and the callers treat kind None as nothing to do.
  if (t.c1 > t.c2 || t.r1 > t.r2) return Target{};
  // The names cross over: -1 for the column means every column, so the target is whole rows
  // r1..r2, and -1 for the row means whole columns.
  t.kind = allC && allR ? Target::Sheet : allC ? Target::Rows : allR ? Target::Cols : Target::Cells;
  return t;
}

// Differs from Span in that -1 starts at 1 and so leaves out the header, and in that there is no
// flag to tell "all" from a range.
void SpreadSheet::BlockSpan(LONG from, LONG to, LONG max, LONG& lo, LONG& hi) {
  if (from == -1) {
    lo = 1, hi = max;
    return;
  }
  if (to == -1) to = max;
  lo = std::max<LONG>(std::min(from, to), 0);
  hi = std::min(std::max(from, to), max);
}

// Writes the change at the layer the target names, so that whole rows, columns or the sheet need
// not give every cell a look. Narrower looks that would hide the change are restyled as well. One
// Restyler serves the whole call, so each old look is worked out once however many cells share it.
void SpreadSheet::Restyle(const Target& t, const std::function<void(CellStyle&)>& change) {
  Restyler re(*this, change);
  auto rowWide = [&](LONG r) {
    RowData& row = rows_[static_cast<std::size_t>(r)];
    for (LONG c = 0; c <= maxCols(); ++c) {
      bool own = static_cast<std::size_t>(c) < row.cells.size() && row.cells[static_cast<std::size_t>(c)].style;
      if (own) {
        row.cells[static_cast<std::size_t>(c)].style = re(row.cells[static_cast<std::size_t>(c)].style);
      } else if (StyleId cs = cols_[static_cast<std::size_t>(c)].style) {
        // The column's look showed here; keep it under the row's new one.
        CellFor(c, r)->style = re(cs);
      }
    }
    row.style = re(row.style);
  };
  // A row's look outranks the column's. Where a row has one, the change would not show if it were
  // made on the column alone, so the crossing cell gets the row's look with the change applied.
  auto colWide = [&](LONG c) {
    for (LONG r = 0; r <= maxRows(); ++r) {
      RowData& row = rows_[static_cast<std::size_t>(r)];
      bool own = static_cast<std::size_t>(c) < row.cells.size() && row.cells[static_cast<std::size_t>(c)].style;
      if (own) {
        row.cells[static_cast<std::size_t>(c)].style = re(row.cells[static_cast<std::size_t>(c)].style);
      } else if (row.style) {
        CellFor(c, r)->style = re(row.style);
      }
    }
    ColData& col = cols_[static_cast<std::size_t>(c)];
    col.style = re(col.style);
  };
  switch (t.kind) {
    case Target::None:
      return;
    case Target::Sheet:
      // Only layers that have a look are touched; entries with id 0 pick up the change through
      // sheetStyle_, which is not interned and so can be edited in place.
      for (ColData& c : cols_)
        if (c.style) c.style = re(c.style);
      for (RowData& r : rows_) {
        if (r.style) r.style = re(r.style);
        for (Cell& c : r.cells)
          if (c.style) c.style = re(c.style);
      }
      change(sheetStyle_);
      break;
    case Target::Rows:
      for (LONG r = t.r1; r <= t.r2; ++r) rowWide(r);
      break;
    case Target::Cols:
      for (LONG c = t.c1; c <= t.c2; ++c) colWide(c);
      break;
    case Target::Cells:
      for (LONG r = t.r1; r <= t.r2; ++r)
        for (LONG c = t.c1; c <= t.c2; ++c) {
          // Starts from the look that shows now, whichever layer it comes from, so the cell keeps
          // the rest of that look when it gets its own.
          StyleId id = re(EffectiveId(c, r));
          CellFor(c, r)->style = id;
        }
      break;
  }
  ++revision_;
}

// For changes that depend on the position, such as an outline. Nothing is remembered between
// cells, though Intern still shares equal results. Every cell gets its own look even when the
// target is the whole sheet: with 500 columns and 500 rows plus headers that is 251,001 cells.
void SpreadSheet::RestyleCells(const Target& t, const std::function<void(CellStyle&, LONG, LONG)>& change) {
  if (t.kind == Target::None) return;
  for (LONG r = t.r1; r <= t.r2; ++r)
    for (LONG c = t.c1; c <= t.c2; ++c) {
      CellStyle look = Look(EffectiveId(c, r));
      change(look, c, r);
      CellFor(c, r)->style = Intern(look);
    }
  ++revision_;
}

// A target that covers a whole axis starts at 0, so header texts are replaced too.
void SpreadSheet::SetTextIn(const Target& t, std::string_view text) {
  if (t.kind == Target::None) return;
  for (LONG r = t.r1; r <= t.r2; ++r)
    for (LONG c = t.c1; c <= t.c2; ++c) SetCellText(c, r, text);
  ++revision_;
}

// ---- Columns and rows -----------------------------------------------------------

float SpreadSheet::ColWidth(LONG col) const {
  // A column outside the sheet answers with the default width, so callers need no check of their
  // own.
  return col >= 0 && col <= maxCols() ? cols_[static_cast<std::size_t>(col)].width : defaultColWidth_;
}
float SpreadSheet::RowHeight(LONG row) const {
  return row >= 0 && row <= maxRows() ? rows_[static_cast<std::size_t>(row)].height : defaultRowHeight_;
}
bool SpreadSheet::ColHidden(LONG col) const {
  return col >= 0 && col <= maxCols() && cols_[static_cast<std::size_t>(col)].hidden;
}
bool SpreadSheet::RowHidden(LONG row) const {
  return row >= 0 && row <= maxRows() && rows_[static_cast<std::size_t>(row)].hidden;
}
bool SpreadSheet::SetRowHidden(LONG row, bool hidden) {
  if (row < 0 || row > maxRows()) return false;
  rows_[static_cast<std::size_t>(row)].hidden = hidden;
  ++revision_;
  return true;
}
LONG SpreadSheet::ColItemData(LONG col) const {
  return col >= 0 && col <= maxCols() ? cols_[static_cast<std::size_t>(col)].itemData : 0;
}
LONG SpreadSheet::RowItemData(LONG row) const {
  return row >= 0 && row <= maxRows() ? rows_[static_cast<std::size_t>(row)].itemData : 0;
}
// Leaves revision_ as it is, unlike SetRowHidden. The -1 for "all" is not understood here and is
// refused.
bool SpreadSheet::SetColItemData(LONG col, LONG value) {
  if (col < 0 || col > maxCols()) return false;
  cols_[static_cast<std::size_t>(col)].itemData = value;
  return true;
}
bool SpreadSheet::SetRowItemData(LONG row, LONG value) {
  if (row < 0 || row > maxRows()) return false;
  rows_[static_cast<std::size_t>(row)].itemData = value;
  return true;
}

// Covers the header row and hidden rows too. Widths are compared in twips, from measure_ when it
// is set and else from the estimate, and converted to column units once at the end.
float SpreadSheet::MaxTextWidth(LONG col) const {
  if (col < 0 || col > maxCols()) return 0.0f;
  LONG widest = 0;
  for (LONG r = 0; r <= maxRows(); ++r) {
    const std::string& text = CellText(col, r);
    if (text.empty()) continue;
    const CellStyle& look = StyleAt(col, r);
    LONG w = measure_ ? measure_(look, FontName(look.font), text) : EstimateWidth(look, text);
    widest = std::max(widest, w);
  }
  return TwipsToColWidth(widest);
}

bool SpreadSheet::ResizeRows(LONG n) {
  if (n < 0 || n > kMaxRowLimit) return false;
  // n does not count the header row, hence the one extra entry. Rows that are cut off lose their
  // cells and settings for good.
  rows_.resize(static_cast<std::size_t>(n) + 1, NewRow());
  // 0 means there is no anchor; a row that is gone must not serve as the start of a later shift
  // selection.
  if (selAnchor_ > n) selAnchor_ = 0;
  // The active cell and the first row shown stay inside the sheet.
  activeRow_ = std::min(activeRow_, std::max<LONG>(n, 1));
  // The lower limit of 1 holds even for n = 0, when there is no row 1, so code that indexes rows_
  // with these must check the range first.
  topRow_ = std::min(topRow_, std::max<LONG>(n, 1));
  ++revision_;
  return true;
}

bool SpreadSheet::ResizeCols(LONG n) {
  if (n < 0 || n > kMaxColLimit) return false;
  cols_.resize(static_cast<std::size_t>(n) + 1, NewCol());
  // Without this cut, cells of removed columns would reappear with their old text when the sheet
  // is widened again. Shorter rows stay short.
  for (RowData& r : rows_)
    if (r.cells.size() > static_cast<std::size_t>(n) + 1) r.cells.resize(static_cast<std::size_t>(n) + 1);
  activeCol_ = std::min(activeCol_, std::max<LONG>(n, 1));
  leftCol_ = std::min(leftCol_, std::max<LONG>(n, 1));
  ++revision_;
  return true;
}

// Resets the entire row, not just its cells: height, hidden state, look, item data and selection
// go back to those of a new row.
void SpreadSheet::ClearRowCells(RowData& row) { row = NewRow(); }

// Also resets the column's width, look and item data. The caller must pass a column of the sheet,
// since cols_ is indexed unchecked.
void SpreadSheet::ClearColCells(LONG col) {
  for (RowData& r : rows_)
    if (static_cast<std::size_t>(col) < r.cells.size()) r.cells[static_cast<std::size_t>(col)] = Cell{};
  cols_[static_cast<std::size_t>(col)] = NewCol();
}

// Rows r1..r2 (within 0..MaxRows) go; the rows below move up and fresh rows
// fill the end. The header row cannot go: it is cleared instead.
void SpreadSheet::DeleteRowRange(LONG r1, LONG r2) {
  if (r1 == 0) {
    ClearRowCells(rows_[0]);
    r1 = 1;
  }
  // Happens when only the header row was named: it has been cleared and nothing is left to move.
  if (r1 > r2) return;
  std::size_t n = rows_.size();
  // With MaxRows 5, deleting 2..3 moves row 4 to 2 and row 5 to 3; the resize then adds fresh rows
  // 4 and 5, so the sheet keeps its size.
  rows_.erase(rows_.begin() + r1, rows_.begin() + r2 + 1);
  rows_.resize(n, NewRow());
  // The anchor is a row number and would now point at another row.
  selAnchor_ = 0;
}

// `count` fresh rows at r (1..MaxRows); the rows from r move down and those
// pushed past MaxRows are dropped.
void SpreadSheet::InsertRowsAt(LONG r, LONG count) {
  if (r < 1 || r > maxRows() || count < 1) return;
  std::size_t n = rows_.size();
  // More rows than fit from r to the end would be dropped again at once. At row 4 of 5, a count of
  // 10 becomes 2.
  count = std::min<LONG>(count, maxRows() - r + 1);
  rows_.insert(rows_.begin() + r, static_cast<std::size_t>(count), NewRow());
  rows_.resize(n);
  selAnchor_ = 0;
}

void SpreadSheet::DeleteColRange(LONG c1, LONG c2) {
  if (c1 == 0) {
    ClearColCells(0);
    c1 = 1;
  }
  if (c1 > c2) return;
  for (RowData& r : rows_) {
    std::size_t size = r.cells.size();
    // Rows may store fewer cells than there are columns, so the end is limited to what exists:
    // deleting 2..5 from a row with four cells erases 2 and 3. No cells are added at the end, as
    // absent ones read as empty.
    if (size > static_cast<std::size_t>(c1))
      r.cells.erase(r.cells.begin() + c1, r.cells.begin() + std::min<std::size_t>(size, static_cast<std::size_t>(c2) + 1));
  }
  std::size_t n = cols_.size();
  cols_.erase(cols_.begin() + c1, cols_.begin() + c2 + 1);
  cols_.resize(n, NewCol());
}

void SpreadSheet::InsertColsAt(LONG c, LONG count) {
  if (c < 1 || c > maxCols() || count < 1) return;
  count = std::min<LONG>(count, maxCols() - c + 1);
  std::size_t limit = static_cast<std::size_t>(maxCols()) + 1;
  for (RowData& r : rows_) {
    // A row whose stored cells end before c has nothing to move.
    if (r.cells.size() <= static_cast<std::size_t>(c)) continue;
    r.cells.insert(r.cells.begin() + c, static_cast<std::size_t>(count), Cell{});
    // Cells pushed past the last column are dropped, as the matching columns are below; the row
    // must not store more cells than there are columns.
    if (r.cells.size() > limit) r.cells.resize(limit);
  }
  cols_.insert(cols_.begin() + c, static_cast<std::size_t>(count), NewCol());
  cols_.resize(limit);
}

// ---- Selection ----------------------------------------------------------------------

bool SpreadSheet::IsRowSelected(LONG row) const {
  // The header row is never reported as selected.
  return row >= 1 && row <= maxRows() && rows_[static_cast<std::size_t>(row)].selected;
}

bool SpreadSheet::SelectRow(LONG row, bool selected) {
  if (row < 1 || row > maxRows()) return false;
  // Single selection clears the others first, so at most the new row stays selected. Deselecting a
  // row leaves the others alone in every mode.
  if (selected && opMode_ == kModeSingleSelect) DeselectAll();
  rows_[static_cast<std::size_t>(row)].selected = selected;
  ++revision_;
  return true;
}

void SpreadSheet::DeselectAll() {
  for (RowData& r : rows_) r.selected = false;
  ++revision_;
}

LONG SpreadSheet::SelectedCount() const {
  LONG n = 0;
  for (LONG r = 1; r <= maxRows(); ++r) n += rows_[static_cast<std::size_t>(r)].selected ? 1 : 0;
  return n;
}

// To walk the selection, start with 0 and pass each result back in until -1 comes. Stop there:
// passing -1 in starts again at row 1.
LONG SpreadSheet::NextSelectedRow(LONG after) const {
  for (LONG r = std::max<LONG>(after, 0) + 1; r <= maxRows(); ++r)
    if (rows_[static_cast<std::size_t>(r)].selected) return r;
  return -1;
}

bool SpreadSheet::UserSelectRow(LONG row, bool shift, bool ctrl) {
  if (row < 1 || row > maxRows()) return false;
  switch (opMode_) {
    case kModeSingleSelect:
      SelectRow(row, true);
      break;
    case kModeMultiSelect:
      SelectRow(row, !IsRowSelected(row));
      break;
    case kModeExtendedSelect:
      // The anchor stays where it is, so repeated shift clicks stretch from the same row: with
      // anchor 3, a click on 6 selects 3..6 and a following one on 4 leaves 3..4. With ctrl the
      // range is added to what is selected. Without an anchor, shift alone acts as a plain click.
      if (shift && selAnchor_ >= 1) {
        if (!ctrl) DeselectAll();
        for (LONG r = std::min(selAnchor_, row); r <= std::max(selAnchor_, row); ++r) SelectRow(r, true);
      } else if (ctrl) {
        SelectRow(row, !IsRowSelected(row));
        selAnchor_ = row;
      } else {
        DeselectAll();
        SelectRow(row, true);
        selAnchor_ = row;
      }
      break;
    default:
      // In the other modes a click selects nothing, and the active row is left as it was.
      return false;
  }
  activeRow_ = row;
  return true;
}

// ---- Actions -------------------------------------------------------------------------

int SpreadSheet::RunAction(LONG code) {
  // Row actions look at the rows only, column actions at the columns only.
  bool all = false;
  LONG lo = 0, hi = -1;
  int rc = kOk;
  switch (code) {
    case sa::GoToCell:
      GoToCell();
      break;
    case sa::DeleteRows:
      Span(row_, row2_, blockMode_, maxRows(), all, lo, hi);
      // For -1 the span starts at 0, which DeleteRowRange would take as an order to clear the
      // header; starting at 1 spares it. Naming row 0 itself does clear it.
      if (all) lo = 1;
      if (lo <= hi) DeleteRowRange(lo, hi);
      break;
    case sa::InsertRows:
      Span(row_, row2_, blockMode_, maxRows(), all, lo, hi);
      // The length of the block is the number of new rows: 3..5 inserts three rows at 3. With -1
      // there is no place to insert, so nothing happens and the action still returns kOk.
      if (!all && lo <= hi) InsertRowsAt(lo, hi - lo + 1);
      break;
    case sa::DeleteCols:
      Span(col_, col2_, blockMode_, maxCols(), all, lo, hi);
      if (all) lo = 1;
      if (lo <= hi) DeleteColRange(lo, hi);
      break;
    case sa::InsertCols:
      Span(col_, col2_, blockMode_, maxCols(), all, lo, hi);
      if (!all && lo <= hi) InsertColsAt(lo, hi - lo + 1);
      break;
    case sa::ClearText:
      SetTextIn(CellTarget(), "");
      break;
    case sa::SetBorder:
      rc = SetBorders();
      break;
    case sa::Sort:
      rc = SortBlock();
      break;
    case sa::Print:
    case sa::PrintSheet:
      rc = Print(code);
      break;
    default:
      // Returns before revision_ is raised; every known action raises it, even if it found nothing
      // to do.
      return kErrInvalidValue;
  }
  ++revision_;
  return rc;
}

void SpreadSheet::GoToCell() {
  auto place = [](LONG v, LONG frozen, LONG max) {
    // -1 stands for the first place behind the frozen part: with two frozen columns it is column
    // 3. The clamp afterwards keeps the result at 1 or above, so the header never becomes active.
    if (v == -1) v = frozen + 1;
    return std::clamp<LONG>(v, 1, std::max<LONG>(max, 1));
  };
  activeCol_ = place(col_, colsFrozen_, maxCols());
  activeRow_ = place(row_, rowsFrozen_, maxRows());
  scroll_ = {activeCol_, activeRow_, StoredNum(sp::Position)};
  scrollPending_ = true;
  // Only position 0, the cell at the top left, is settled here. For the others the view stays put
  // and the request waits for TakeScrollRequest.
  if (scroll_.position == 0) {
    // A frozen row is shown anyway, so the scrolling part starts right behind the frozen ones.
    topRow_ = activeRow_ <= rowsFrozen_ ? rowsFrozen_ + 1 : activeRow_;
    leftCol_ = activeCol_ <= colsFrozen_ ? colsFrozen_ + 1 : activeCol_;
  }
}

void SpreadSheet::SetTopLeft(LONG col, LONG row) {
  // The lower bound is itself held to the last column, because std::clamp is undefined when its
  // bounds cross. With 8 frozen columns of 5, it is 5 rather than 9.
  LONG c = std::clamp<LONG>(col, std::min(colsFrozen_ + 1, std::max<LONG>(maxCols(), 1)), std::max<LONG>(maxCols(), 1));
  LONG r = std::clamp<LONG>(row, std::min(rowsFrozen_ + 1, std::max<LONG>(maxRows(), 1)), std::max<LONG>(maxRows(), 1));
  if (c == leftCol_ && r == topRow_) return;
  leftCol_ = c;
  topRow_ = r;
  ++revision_;
}

// Moves only the active cell; the selection and the part of the sheet in view stay as they are.
void SpreadSheet::SetActiveCell(LONG col, LONG row) {
  LONG c = std::clamp<LONG>(col, 1, std::max<LONG>(maxCols(), 1));
  LONG r = std::clamp<LONG>(row, 1, std::max<LONG>(maxRows(), 1));
  if (c == activeCol_ && r == activeRow_) return;
  activeCol_ = c;
  activeRow_ = r;
  ++revision_;
}

// Hands out each request once and leaves `out` untouched when none waits. There is a single slot,
// so a second GoToCell before this call replaces the first.
bool SpreadSheet::TakeScrollRequest(ScrollRequest& out) {
  if (!scrollPending_) return false;
  out = scroll_;
  scrollPending_ = false;
  return true;
}

// Action 16: CellBorderType names the sides of every cell of the block
// (left 1, right 2, top 4, bottom 8) or the block's outline (16); type 0 and
// style 6 (blank) take borders away.
int SpreadSheet::SetBorders() {
  LONG type = StoredNum(sp::CellBorderType);
  LONG style = StoredNum(sp::CellBorderStyle);
  COLORREF color = static_cast<COLORREF>(StoredNum(sp::CellBorderColor));
  Target t = CellTarget();
  // The outline depends on where a cell lies in the block, so this needs RestyleCells and not
  // Restyle.
  RestyleCells(t, [&](CellStyle& look, LONG c, LONG r) {
    if (type == 0) {
      look.border.fill(CellBorder{});
      return;
    }
    LONG sides = type & (kBorderLeft | kBorderRight | kBorderTop | kBorderBottom);
    // For columns 2..4 and rows 1..3, cell (2, 1) gets left and top, while the middle cell (3, 2)
    // gets nothing from the outline. Sides named by the other bits are added to these.
    if (type & kBorderOutline) {
      if (c == t.c1) sides |= kBorderLeft;
      if (c == t.c2) sides |= kBorderRight;
      if (r == t.r1) sides |= kBorderTop;
      if (r == t.r2) sides |= kBorderBottom;
    }
    CellBorder b = style == kBorderBlank ? CellBorder{} : CellBorder{static_cast<BYTE>(style), color};
    // The index in look.border is the bit's position: left 0, right 1, top 2, bottom 3. Sides that
    // were not named keep the border they have.
    for (std::size_t side = 0; side < 4; ++side)
      if (sides & (1 << side)) look.border[side] = b;
  });
  return kOk;
}

// Copies the stored settings into the job, so later changes to the properties do not alter it.
// Properties that were never set give their defaults.
int SpreadSheet::Print(LONG action) {
  PrintJob job;
  job.action = action;
  job.jobName = StoredText(sp::PrintJobName);
  job.abortMsg = StoredText(sp::PrintAbortMsg);
  job.header = StoredText(sp::PrintHeader);
  job.footer = StoredText(sp::PrintFooter);
  job.marginLeft = StoredNum(sp::PrintMarginLeft);
  job.marginTop = StoredNum(sp::PrintMarginTop);
  job.marginRight = StoredNum(sp::PrintMarginRight);
  job.marginBottom = StoredNum(sp::PrintMarginBottom);
  job.border = StoredNum(sp::PrintBorder) != 0;
  job.grid = StoredNum(sp::PrintGrid) != 0;
  job.colHeaders = StoredNum(sp::PrintColHeaders) != 0;
  job.rowHeaders = StoredNum(sp::PrintRowHeaders) != 0;
  job.useDataMax = StoredNum(sp::PrintUseDataMax) != 0;
  job.type = StoredNum(sp::PrintType);
  job.pageStart = StoredNum(sp::PrintPageStart);
  job.pageEnd = StoredNum(sp::PrintPageEnd);
  printJobs_.push_back(job);
  // The job stays in printJobs_ whatever the printer returns. With no printer set it is just
  // recorded, and the action succeeds.
  return printer_ ? printer_(*this, printJobs_.back()) : kOk;
}

// ---- Stored settings -----------------------------------------------------------------

Value& SpreadSheet::Store(WORD prop, LONG key) {
  // Creates the entry with its default when it is absent, since the caller gets a reference to
  // write through. Stored answers the same default without adding anything.
  auto it = store_.find({prop, key});
  if (it == store_.end()) it = store_.emplace(std::make_pair(prop, key), SpreadDefault(prop)).first;
  return it->second;
}

Value SpreadSheet::Stored(WORD prop, LONG key) const {
  auto it = store_.find({prop, key});
  return it == store_.end() ? SpreadDefault(prop) : it->second;
}

LONG SpreadSheet::StoredNum(WORD prop, LONG key) const {
  Value v = Stored(prop, key);
  if (const LONG* n = std::get_if<LONG>(&v)) return *n;
  if (const float* f = std::get_if<float>(&v)) return static_cast<LONG>(std::lround(*f));
  return 0;
}

// A value that is not text gives an empty string; numbers are not converted.
std::string SpreadSheet::StoredText(WORD prop, LONG key) const {
  Value v = Stored(prop, key);
  const std::string* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

// ---- Units ----------------------------------------------------------------------------

LONG SpreadSheet::ColWidthToTwips(float width) {
  // Rounds to whole twips, so a width converted to twips and back can differ slightly from the one
  // given.
  return static_cast<LONG>(std::lround(static_cast<double>(width) * kTwipsPerColUnit));
}
LONG SpreadSheet::RowHeightToTwips(float height) {
  return static_cast<LONG>(std::lround(static_cast<double>(height) * kTwipsPerRowUnit));
}
float SpreadSheet::TwipsToColWidth(LONG twips) {
  return static_cast<float>(static_cast<double>(twips) / kTwipsPerColUnit);
}

}  // namespace vbx
