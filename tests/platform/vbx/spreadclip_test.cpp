// Clip: a block filled from tab-separated text changes nothing outside it;
// the lists' row writing (clear, then Clip) touches only its row.
#include <gtest/gtest.h>

#include <string>

#include "platform/vbx/spread.h"
#include "tests/platform/vbx/sheetcalls.h"

namespace {

using sheettest::SheetCalls;
namespace sp = vbx::sp;
namespace sa = vbx::sa;

class SpreadClipTest : public ::testing::Test, public SheetCalls {
 protected:
  // A 5 x 5 sheet whose every cell (row 0 and column 0 too) holds "o".
  void SetUp() override {
    Size(5, 5);
    for (LONG r = 0; r <= 5; ++r)
      for (LONG c = 0; c <= 5; ++c) s.SetCellText(c, r, "o");
  }
  // The sheet as rows of cells, '.' for an empty one.
  std::string Picture() {
    std::string out;
    for (LONG r = 0; r <= s.maxRows(); ++r) {
      if (r) out += "/";
      for (LONG c = 0; c <= s.maxCols(); ++c) {
        const std::string& t = s.CellText(c, r);
        out += t.empty() ? "." : t.size() == 1 ? t : "[" + t + "]";
      }
    }
    return out;
  }
};

TEST_F(SpreadClipTest, FillsTheBlockAndNothingOutsideIt) {
  struct Case {
    const char* what;
    LONG col, row, col2, row2;
    const char* text;
    const char* picture;
  } cases[] = {
      {"exact fit", 2, 2, 3, 3, "a\tb\r\nc\td",
       "oooooo/oooooo/ooaboo/oocdoo/oooooo/oooooo"},
      {"text wider and longer than the block is cut", 2, 2, 3, 3, "a\tb\tX\r\nc\td\tX\r\nX\tX",
       "oooooo/oooooo/ooaboo/oocdoo/oooooo/oooooo"},
      {"short text leaves the rest of the block", 1, 1, 4, 3, "a\r\n\tb",
       "oooooo/oaoooo/o.booo/oooooo/oooooo/oooooo"},
      {"empty fields empty their cells; LF ends lines too", 1, 4, 3, 5, "\t\t\nx\t",
       "oooooo/oooooo/oooooo/oooooo/o...oo/ox.ooo"},
      {"a line break at the end adds no line", 1, 1, 2, 2, "a\tb\r\n",
       "oooooo/oabooo/oooooo/oooooo/oooooo/oooooo"},
      {"Col2 and Row2 -1 reach the end", 4, 4, -1, -1, "a\tb\tX\nc\td",
       "oooooo/oooooo/oooooo/oooooo/ooooab/oooocd"},
      {"a block outside the sheet takes nothing", 7, 1, 8, 2, "a",
       "oooooo/oooooo/oooooo/oooooo/oooooo/oooooo"},
  };
  for (const Case& c : cases) {
    SetUp();
    Block(c.col, c.row, c.col2, c.row2);
    SetT(sp::Clip, c.text);
    EXPECT_EQ(Picture(), c.picture) << c.what;
  }
}

TEST_F(SpreadClipTest, ReadingGivesTheBlockAsTabSeparatedLines) {
  Put(2, 2, "a");
  Put(3, 3, "d");
  s.SetCellText(2, 3, "");
  Block(2, 2, 3, 3);
  EXPECT_EQ(Txt(sp::Clip), "a\to\r\n\td");
  std::string text = Txt(sp::Clip);
  Block(1, 1, 2, 2);
  SetT(sp::Clip, text);
  EXPECT_EQ(s.CellText(1, 1), "a");
  EXPECT_EQ(s.CellText(1, 2), "");
  EXPECT_EQ(s.CellText(2, 2), "d");
}

// A list rewrites one row: Row = the row, Row2 = MaxRows, Col 1, Col2 =
// MaxCols, clear (action 12) without block mode, then Clip.
TEST_F(SpreadClipTest, RewritingOneRowLeavesTheRowsBelowAlone) {
  Block(1, 2, s.maxCols(), s.maxRows());
  Action(sa::ClearText);
  SetT(sp::Clip, "-\t10.0.0.1\t\tx\ty");
  EXPECT_EQ(Picture(), "oooooo/oooooo/o-[10.0.0.1].xy/oooooo/oooooo/oooooo");
  // With block mode the clear covers the block.
  Set(sp::BlockMode, 1);
  Block(1, 4, 2, 5);
  Action(sa::ClearText);
  Set(sp::BlockMode, 0);
  EXPECT_EQ(Picture(), "oooooo/oooooo/o-[10.0.0.1].xy/oooooo/o..ooo/o..ooo");
}

}  // namespace
