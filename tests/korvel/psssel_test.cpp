// Selection on the sheet as click sequences, one table per flag set: which
// row, column or cell is selected after each click and which cells show
// the selected look; owner-drawn cells never change look; a sort clears a
// selected row in every mode; right-clicks and owner-drawn cells reach the
// view's callbacks with points and rectangles in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/gdi.h"
#include "tests/korvel/psstest.h"

using psstest::ClickArgs;
using psstest::DrawItemArgs;
using psstest::RightClickArgs;

namespace {

class PssSelTest : public psstest::SheetFixture {
 protected:
  // The port list with four data rows.
  void Fill(DWORD flags) {
    // A new sheet object drops the selection and the marked cells of the case before, while the
    // control stays the same. Looks reads rows 1 to 5, which are the header and the four rows
    // filled here.
    sheet_ = std::make_unique<CPssSheet>();
    sheet_->Adapter().SetControl(&ctl_);
    SetUpPortList(flags);
    for (int i = 0; i < 4; ++i)
      sheet_->SetRowText(2 + i, 1, (std::string("S01 P0") + char('1' + i) + "\t\tname\t10").c_str());
  }
  // Rows 1 to 5, columns 1 to 6: '#' the selected look, '.' the normal
  // look (the header row keeps the background it was made with), 'x'
  // anything else.
  std::vector<std::string> Looks() {
    std::vector<std::string> out;
    for (LONG r = 1; r <= 5; ++r) {
      std::string line;
      for (LONG j = 1; j <= 6; ++j) {
        const vbx::CellStyle& s = Model().StyleAt(j, r);
        const bool bold = s.fontFlags & vbx::kFontBold;
        // All three properties must agree, so a cell that got the grey background but not the bold
        // white text becomes 'x' and fails the comparison. Bold is normal in row 1 alone, hence
        // the test against r == 1 in the next branch. StyleAt takes the column before the row.
        if (s.backColor == 0x9B9B9B && s.foreColor == 0xFFFFFF && bold) line += '#';
        else if (s.backColor == 0xC0C0C0 && s.foreColor == 0 && bold == (r == 1)) line += '.';
        else if (r == 1 && s.backColor != 0x9B9B9B && s.foreColor == 0 && bold) line += '.';  // the header's own
        else line += 'x';
      }
      out.push_back(line);
    }
    return out;
  }
};

using G = std::vector<std::string>;
const G kNone{"......", "......", "......", "......", "......"};

// One click and the state expected after it. Row comes before column here, the opposite of
// ClickArgs, which is why the loop swaps them.
struct Click {
  LONG row, col;
  LONG selRow, selCol;  // GetSelection afterwards
  G looks;
};

struct FlagCase {
  const char* what;
  DWORD flags;
  // Cells to pass to MarkCell before the first click, as row and column.
  std::vector<std::pair<LONG, LONG>> marks;
  std::vector<Click> clicks;
};

TEST_F(PssSelTest, ClickSequencesPerFlagSet) {
  // The clicks of a case build on each other and cannot be reordered freely. In "rows", the click
  // on row 4 moves the selection from row 2, and the next one on row 4 clears it only because row
  // 4 is then selected.
  const FlagCase cases[] = {
      {"rows",
       SHEET_SELROW,
       {},
       {
           {2, 3, 2, 0, G{"......", "#.####", "......", "......", "......"}},
           {4, 1, 4, 0, G{"......", "......", "......", "#.####", "......"}},  // the selection moves
           {4, 5, 0, 0, kNone},                                                  // the same row again deselects
           {1, 3, 0, 0, kNone},                                                  // a header selects nothing
           {0, 3, 0, 0, kNone},
       }},
      {"columns alone select nothing", SHEET_SELCOL, {}, {{2, 3, 0, 0, kNone}, {1, 3, 0, 0, kNone}}},
      {"rows and columns",
       SHEET_SELROW | SHEET_SELCOL,
       {},
       {
           {1, 3, 0, 3, G{"......", "..#...", "..#...", "..#...", "..#..."}},  // a column header
           {1, 4, 0, 4, G{"......", "...#..", "...#..", "...#..", "...#.."}},
           {1, 4, 0, 0, kNone},                                                  // again: deselected
           {1, 1, 0, 0, kNone},                                                  // the corner does nothing
           {3, 2, 3, 0, G{"......", "......", "#.####", "......", "......"}},
           {1, 6, 0, 6, G{"......", ".....#", ".....#", ".....#", ".....#"}},  // a header clears the row
           {5, 1, 5, 0, G{"......", "......", "......", "......", "#.####"}},  // a row clears the column
           {5, 3, 0, 0, kNone},
           {1, 2, 0, 2, kNone},  // the owner-drawn column: selected, but never painted
       }},
      {"marked cells",
       SHEET_SELCELL,
       {{2, 3}, {3, 4}},
       {
           {2, 1, 0, 0, kNone},  // not marked
           {2, 3, 2, 3, G{"......", "..#...", "......", "......", "......"}},
           {3, 4, 3, 4, G{"......", "......", "...#..", "......", "......"}},
           {3, 4, 0, 0, kNone},
       }},
      {"marked cells of selectable rows",
       SHEET_SELCELL | SHEET_SELROW,
       {{2, 3}, {3, 4}},
       {
           {2, 1, 0, 0, kNone},
           {2, 3, 2, 3, G{"......", "#.####", "......", "......", "......"}},
           {2, 3, 0, 0, kNone},
       }},
      {"no selection flags", SHEET_NOGRID, {}, {{2, 3, 0, 0, kNone}}},
  };
  for (const FlagCase& c : cases) {
    Fill(c.flags);
    // Marking comes after Fill, since Fill replaces the sheet and sets up its columns again.
    for (const auto& [r, j] : c.marks) ASSERT_EQ(sheet_->MarkCell(r, j), 1) << c.what;
    int step = 0;
    for (const Click& k : c.clicks) {
      ++step;
      // The block holds pointers to its own members, so it needs a name and must stay where it is
      // until OnClick has returned.
      ClickArgs e(k.col, k.row);
      sheet_->OnClick(e.params());
      // Starting from -1 shows up an output that was not written, because the expected values are
      // 0 or more. The 0xFFFF below does the same for the 16-bit row.
      LONG r = -1, j = -1;
      sheet_->GetSelection(&r, &j);
      EXPECT_EQ(r, k.selRow) << c.what << ", click " << step;
      EXPECT_EQ(j, k.selCol) << c.what << ", click " << step;
      EXPECT_EQ(Looks(), k.looks) << c.what << ", click " << step;
      WORD row16 = 0xFFFF;
      // This reports a row only for sheets with SHEET_SELROW. With SHEET_SELCELL alone, a click on
      // the marked cell 2, 3 makes GetSelection return 2 and 3, but the expected row here is 0.
      EXPECT_EQ(sheet_->GetSelectedRow(&row16), (c.flags & SHEET_SELROW) ? k.selRow : 0);
      EXPECT_EQ(row16, (c.flags & SHEET_SELROW) ? k.selRow : 0);
      // ReDraw must be back at 1 after each click, also after clicks that select nothing; at 0 the
      // control would stop repainting.
      EXPECT_EQ(Model().StoredNum(vbx::sp::ReDraw), 1);
    }
  }
}

// A sort can put another port into the row that was selected, so a selection kept by row number
// would then point at the wrong one.
TEST_F(PssSelTest, ASortClearsASelectedRowInEveryMode) {
  struct Case {
    const char* what;
    DWORD flags;
    LONG sortCol;
  } cases[] = {
      {"rows, a header double-click", SHEET_SELROW, 3},
      {"rows and columns, the corner double-click", SHEET_SELROW | SHEET_SELCOL, 1},
      {"rows and columns, a header double-click", SHEET_SELROW | SHEET_SELCOL, 4},
  };
  for (const Case& c : cases) {
    Fill(c.flags);
    // Column 3 of row 4, a data cell, so row 4 is selected in all three modes.
    ClickArgs click(3, 4);
    sheet_->OnClick(click.params());
    ASSERT_EQ(sheet_->GetSelectedRow(nullptr), 4) << c.what;
    // Row 1 is the header. In column 1 this is the corner, where a single click selects nothing
    // but a double click must still clear the row.
    ClickArgs dbl(c.sortCol, 1);
    sheet_->OnDblClick(dbl.params());
    LONG r = -1, j = -1;
    sheet_->GetSelection(&r, &j);
    EXPECT_EQ(r, 0) << c.what;
    EXPECT_EQ(j, 0) << c.what;
    EXPECT_EQ(Looks(), kNone) << c.what << ": no row keeps the selected look";
  }
  // Deleting rows drops the selection too.
  Fill(SHEET_SELROW);
  ClickArgs click(1, 3);
  sheet_->OnClick(click.params());
  // With four data rows this is DeleteRows(2, 5), from the first data row to the last. The
  // selected row 3 is among them.
  sheet_->DeleteRows(2, sheet_->GetDataRowCount() + 1);
  EXPECT_EQ(sheet_->GetSelectedRow(nullptr), 0);
  EXPECT_EQ(sheet_->GetDataRowCount(), 0);
}

struct Seen {
  WORD row = 0, col = 0;
  POINT pt{};
  RECT cell{};
  short code = 0;
  WORD selRow = 0, selCol = 0;
  void* context = nullptr;
  int calls = 0;
};
// The callbacks are plain functions that capture nothing, so they leave what they received here.
// It is reset before each event, which makes a count of 1 mean one call for that event.
Seen g_seen;

// The answer depends on the row, so the test can tell that OnRightClick passes on the callback's
// result and not a constant. The point is copied, not kept as a pointer.
short RightClick(WORD row, WORD col, POINT* pt, short code, void* context) {
  g_seen.row = row;
  g_seen.col = col;
  g_seen.pt = *pt;
  g_seen.code = code;
  g_seen.context = context;
  ++g_seen.calls;
  return row == 3 ? 1 : 0;
}

int DrawCell(WORD row, WORD col, HDC, const RECT* cell, WORD selRow, WORD selCol, void* context) {
  g_seen.row = row;
  g_seen.col = col;
  g_seen.cell = *cell;
  g_seen.selRow = selRow;
  g_seen.selCol = selCol;
  g_seen.context = context;
  ++g_seen.calls;
  return 0;
}

TEST_F(PssSelTest, RightClicksAndOwnerDrawnCellsReachTheCallbacksInPixels) {
  // At this stage DefineColumns has not been called, so the sheet has no callback to ask.
  RightClickArgs none(1, 3, 3, 1440, 720);
  EXPECT_EQ(sheet_->OnRightClick(none.params()), 0) << "without a callback";
  sheet_->InitSheet(12, 6);
  const std::vector<COLDESC> cols = psstest::PortColumns();
  int context = 0;
  sheet_->DefineColumns(6, cols.data(), SHEET_SELROW, DrawCell, RightClick, &context);
  for (int i = 0; i < 3; ++i) sheet_->SetRowText(2 + i, 1, "x");
  // The expected points below hold for 96 dots per inch: 1440 twips give 96 pixels and 720 give
  // 48. For 15 and 29 twips the results are 1 and 1.93, both cut to 1.
  ASSERT_EQ(PssDisplayDpi(true), 96);
  struct Case {
    short code;
    LONG row, col;
    short x, y;
    POINT pt;
    short answer;
  } cases[] = {
      {1, 3, 2, 1440, 720, POINT{96, 48}, 1},
      {2, 4, 5, 15, 29, POINT{1, 1}, 0},  // truncated
      {1, 2, 1, 0, 0, POINT{0, 0}, 0},
  };
  for (const Case& c : cases) {
    g_seen = {};
    RightClickArgs e(c.code, c.col, c.row, c.x, c.y);
    EXPECT_EQ(sheet_->OnRightClick(e.params()), c.answer);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.row, c.row);
    EXPECT_EQ(g_seen.col, c.col);
    EXPECT_EQ(g_seen.pt.x, c.pt.x);
    EXPECT_EQ(g_seen.pt.y, c.pt.y);
    EXPECT_EQ(g_seen.code, c.code);
    EXPECT_EQ(g_seen.context, &context);
  }

  ClickArgs select(1, 3);
  sheet_->OnClick(select.params());
  HDC mem = CreateCompatibleDC(HDC{});
  ASSERT_TRUE(mem);
  // The expected rectangle uses the resolution of the context that is drawn on, not the display
  // value checked above. At 96 dots per inch 150, 300, 450 and 615 twips would be 10, 20, 30 and
  // 41 pixels.
  const int dpi = GetDeviceCaps(mem, LOGPIXELSX);
  g_seen = {};
  // Column 2 is the owner-drawn one. Row 4 differs from the selected row 3, so a mix-up of the
  // drawn row and the selected row would show.
  DrawItemArgs e(2, 4, mem, 150, 300, 450, 615);
  sheet_->OnDrawItem(e.params());
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.row, 4);
  EXPECT_EQ(g_seen.col, 2);
  EXPECT_EQ(g_seen.cell.left, 150 * dpi / 1440);
  EXPECT_EQ(g_seen.cell.top, 300 * dpi / 1440);
  EXPECT_EQ(g_seen.cell.right, 450 * dpi / 1440);
  EXPECT_EQ(g_seen.cell.bottom, 615 * dpi / 1440);
  EXPECT_EQ(g_seen.selRow, 3) << "the view draws the selection itself";
  // The callback gets column 1 here, although GetSelection reports column 0 for a row selected by
  // such a click.
  EXPECT_EQ(g_seen.selCol, 1);
  DeleteDC(mem);
}

}  // namespace
