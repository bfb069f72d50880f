// Action 25: sorting the block by up to three keys.
//
// SortBy 0 sorts the rows Row..Row2 by the key columns SortKey(1..3), SortBy
// 1 the columns Col..Col2 by the key rows; SortKeyOrder(n) is 1 ascending, 2
// descending, 0 no key (a key of 0 is no key either). Col or Row -1 means
// from 1 to the end. The sort is stable: rows equal in every key keep their
// order. Texts that read wholly as numbers (spaces around allowed) compare
// as numbers and come before other texts, which compare without case; empty
// cells come last in either order. Sorting rows over every data column moves
// whole rows (item data, selection, height and looks go with them); a
// narrower block moves only its cells. Columns likewise.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "platform/vbx/spread.h"

namespace vbx {
namespace {

struct SortKeyValue {
  const std::string* text = nullptr;
  double number = 0;
  enum Kind { Number, Text, Empty } kind = Empty;
};

SortKeyValue KeyOf(const std::string& text) {
  SortKeyValue k;
  k.text = &text;
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return k;  // empty or blanks only
  std::size_t e = text.find_last_not_of(' ') + 1;
  double d = 0;
  auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, d);
  bool number = ec == std::errc() && end == text.data() + e && std::isfinite(d);
  k.kind = number ? SortKeyValue::Number : SortKeyValue::Text;
  k.number = d;
  return k;
}

int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    int d = lower(static_cast<unsigned char>(a[i])) - lower(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Negative when a sorts before b in ascending order, ignoring emptiness.
int CompareValues(const SortKeyValue& a, const SortKeyValue& b) {
  if (a.kind != b.kind) return a.kind == SortKeyValue::Number ? -1 : 1;
  if (a.kind == SortKeyValue::Number) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  return CompareNoCase(*a.text, *b.text);
}

}  // namespace

int SpreadSheet::SortBlock() {
  bool byCols = StoredNum(sp::SortBy) == 1;
  LONG lineMax = byCols ? maxRows() : maxCols();  // keys index these
  struct Key {
    LONG line;
    bool descending;
  };
  std::vector<Key> keys;
  for (std::size_t i = 0; i < 3; ++i)
    if (sortKey_[i] >= 1 && sortKey_[i] <= lineMax && sortOrder_[i] != 0)
      keys.push_back({sortKey_[i], sortOrder_[i] == 2});

  LONG c1, c2, r1, r2;
  BlockSpan(col_, col2_, maxCols(), c1, c2);
  BlockSpan(row_, row2_, maxRows(), r1, r2);
  if (c1 > c2 || r1 > r2 || keys.empty()) return kOk;

  // Items are the rows (or columns) being sorted, lines the other axis.
  LONG i1 = byCols ? c1 : r1, i2 = byCols ? c2 : r2;
  std::size_t n = static_cast<std::size_t>(i2 - i1 + 1);
  auto textAt = [&](LONG item, LONG line) -> const std::string& {
    return byCols ? CellText(item, line) : CellText(line, item);
  };
  std::vector<SortKeyValue> values(n * keys.size());
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < keys.size(); ++k)
      values[i * keys.size() + k] = KeyOf(textAt(i1 + static_cast<LONG>(i), keys[k].line));

  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const SortKeyValue& va = values[a * keys.size() + k];
      const SortKeyValue& vb = values[b * keys.size() + k];
      bool ea = va.kind == SortKeyValue::Empty, eb = vb.kind == SortKeyValue::Empty;
      if (ea || eb) {
        if (ea != eb) return eb;  // empty cells last
        continue;
      }
      int d = CompareValues(va, vb);
      if (d != 0) return keys[k].descending ? d > 0 : d < 0;
    }
    return false;
  });

  if (!byCols) {
    if (c1 <= 1 && c2 >= maxCols()) {
      std::vector<RowData> moved;
      moved.reserve(n);
      for (std::size_t i : order) moved.push_back(std::move(rows_[static_cast<std::size_t>(r1) + i]));
      std::move(moved.begin(), moved.end(), rows_.begin() + r1);
    } else {
      std::vector<Cell> block;
      block.reserve(n * static_cast<std::size_t>(c2 - c1 + 1));
      for (std::size_t i : order)
        for (LONG c = c1; c <= c2; ++c) block.push_back(std::move(*CellFor(c, r1 + static_cast<LONG>(i))));
      std::size_t at = 0;
      for (std::size_t i = 0; i < n; ++i)
        for (LONG c = c1; c <= c2; ++c) *CellFor(c, r1 + static_cast<LONG>(i)) = std::move(block[at++]);
    }
  } else {
    bool wholeCols = r1 <= 1 && r2 >= maxRows();
    LONG from = wholeCols ? 0 : r1, to = wholeCols ? maxRows() : r2;
    if (wholeCols) {
      std::vector<ColData> moved;
      for (std::size_t i : order) moved.push_back(cols_[static_cast<std::size_t>(c1) + i]);
      std::copy(moved.begin(), moved.end(), cols_.begin() + c1);
    }
    for (LONG r = from; r <= to; ++r) {
      std::vector<Cell> line;
      line.reserve(n);
      for (std::size_t i : order) line.push_back(std::move(*CellFor(c1 + static_cast<LONG>(i), r)));
      for (std::size_t i = 0; i < n; ++i) *CellFor(c1 + static_cast<LONG>(i), r) = std::move(line[i]);
    }
  }
  ++revision_;
  return kOk;
}

}  // namespace vbx
