// Property calls on a spreadsheet the way the programs make them (numbers
// and texts by property number), for the tests of the control.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/vbx/spread.h"

namespace sheettest {

namespace sp = vbx::sp;
namespace sa = vbx::sa;

class SheetCalls {
 public:
  vbx::SpreadSheet s;

  void Set(WORD prop, LONG v, int index = 0) { EXPECT_EQ(s.SetNum(prop, v, index), vbx::kOk) << "set " << prop; }
  void SetF(WORD prop, float v, int index = 0) {
    EXPECT_EQ(s.SetFloat(prop, v, index), vbx::kOk) << "set " << prop;
  }
  void SetT(WORD prop, std::string_view v) { EXPECT_EQ(s.SetText(prop, v), vbx::kOk) << "set " << prop; }
  LONG Num(WORD prop, int index = 0) {
    LONG v = -12345;
    EXPECT_EQ(s.GetNum(prop, v, index), vbx::kOk) << "get " << prop;
    return v;
  }
  float Flt(WORD prop, int index = 0) {
    float v = -12345.0f;
    EXPECT_EQ(s.GetFloat(prop, v, index), vbx::kOk) << "get " << prop;
    return v;
  }
  std::string Txt(WORD prop) {
    std::string v = "<unread>";
    EXPECT_EQ(s.GetText(prop, v), vbx::kOk) << "get " << prop;
    return v;
  }
  void Action(LONG code) { EXPECT_EQ(s.DoAction(code), vbx::kOk) << "action " << code; }
  void At(LONG col, LONG row) {
    Set(sp::Col, col);
    Set(sp::Row, row);
  }
  void Block(LONG col, LONG row, LONG col2, LONG row2) {
    At(col, row);
    Set(sp::Col2, col2);
    Set(sp::Row2, row2);
  }
  // Writes a cell's text through Col, Row and Text.
  void Put(LONG col, LONG row, std::string_view text) {
    At(col, row);
    SetT(sp::Text, text);
  }
  std::string Get(LONG col, LONG row) {
    At(col, row);
    return Txt(sp::Text);
  }
  // The texts of one row from column 1 to MaxCols, joined by '|'.
  std::string RowText(LONG row) {
    std::string out;
    for (LONG c = 1; c <= s.maxCols(); ++c) out += (c > 1 ? "|" : "") + s.CellText(c, row);
    return out;
  }
  // Rows 1..MaxRows, each "text:itemdata" with '*' for a selected row.
  std::string Rows() {
    std::string out;
    for (LONG r = 1; r <= s.maxRows(); ++r) {
      out += (r > 1 ? " " : "") + RowText(r) + ":" + std::to_string(s.RowItemData(r));
      if (s.IsRowSelected(r)) out += "*";
    }
    return out;
  }
  void Size(LONG cols, LONG rows) {
    Set(sp::MaxCols, cols);
    Set(sp::MaxRows, rows);
  }
};

}  // namespace sheettest
