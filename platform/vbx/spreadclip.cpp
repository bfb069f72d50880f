// The Clip property: the block's texts as tab-separated lines.
//
// Reading gives the block Col..Col2 x Row..Row2 (Col or Row -1: from 1 to the
// end; Col2 or Row2 -1: to the end), cells separated by TAB and rows by CR
// LF. Setting fills the block from its upper left cell: line n goes to the
// block's row n and field k to its column k. Lines end with CR LF, LF or CR;
// a line break at the very end adds no line. Whatever lies beyond the block
// is dropped, cells of the block that the text does not reach keep their
// text, and nothing outside the block changes.
#include <string>

#include "platform/vbx/spread.h"

namespace vbx {

std::string SpreadSheet::ClipText() const {
  LONG c1, c2, r1, r2;
  BlockSpan(col_, col2_, maxCols(), c1, c2);
  BlockSpan(row_, row2_, maxRows(), r1, r2);
  std::string out;
  if (c1 > c2 || r1 > r2) return out;
  for (LONG r = r1; r <= r2; ++r) {
    if (r > r1) out += "\r\n";
    for (LONG c = c1; c <= c2; ++c) {
      if (c > c1) out += '\t';
      out += CellText(c, r);
    }
  }
  return out;
}

void SpreadSheet::SetClipText(std::string_view text) {
  LONG c1, c2, r1, r2;
  BlockSpan(col_, col2_, maxCols(), c1, c2);
  BlockSpan(row_, row2_, maxRows(), r1, r2);
  if (c1 > c2 || r1 > r2) return;
  std::size_t pos = 0;
  for (LONG r = r1; r <= r2; ++r) {
    std::size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    std::size_t fieldPos = 0;
    for (LONG c = c1; c <= c2; ++c) {
      std::size_t tab = line.find('\t', fieldPos);
      SetCellText(c, r, line.substr(fieldPos, tab == std::string_view::npos ? std::string_view::npos : tab - fieldPos));
      if (tab == std::string_view::npos) break;
      fieldPos = tab + 1;
    }
    if (end == std::string_view::npos) break;
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    if (pos >= text.size()) break;
  }
  ++revision_;
}

}  // namespace vbx
