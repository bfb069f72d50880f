// The spreadsheet model as the programs drive it: rows and columns inserted,
// deleted and cut off, DataRowCnt, looks of cells, blocks, columns, rows and
// the sheet, borders, selection modes, go-to and print requests.
#include "platform/vbx/spread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/vbx/sheetcalls.h"

namespace {

using sheettest::SheetCalls;
namespace sp = vbx::sp;
namespace sa = vbx::sa;

// Deriving from SheetCalls lets tests call Set, Put and s directly. gtest builds a new fixture for
// each test, so every one starts with a fresh sheet.
class SpreadTest : public ::testing::Test, public SheetCalls {};

TEST_F(SpreadTest, InsertAndDeleteRowsMoveItemDataAndSelection) {
  Size(2, 5);
  // The mode comes before the selection, since changing it clears the selected rows. Extended
  // selection is needed to hold rows 2 and 4 at once.
  Set(sp::OperationMode, vbx::kModeExtendedSelect);
  for (LONG r = 1; r <= 5; ++r) {
    Put(1, r, "a" + std::to_string(r));
    s.SetRowItemData(r, 10 * r);
  }
  for (LONG r : {2, 4}) {
    At(1, r);
    Set(sp::SelModeSelected, 1);
  }
  ASSERT_EQ(Rows(), "a1|:10 a2|:20* a3|:30 a4|:40* a5|:50");

  // Only Row matters to InsertRows here, as block mode is off. The new row takes position 2, the
  // rows from there move down with their item data and selection, and a5 is lost because MaxRows
  // stays 5.
  Set(sp::Row, 2);
  Action(sa::InsertRows);
  EXPECT_EQ(Rows(), "a1|:10 |:0 a2|:20* a3|:30 a4|:40*") << "the last row is pushed off the end";
  EXPECT_EQ(Num(sp::MaxRows), 5);

  Set(sp::BlockMode, 1);
  // With block mode on, Row to Row2 are deleted together: a1 and the blank row go, and two empty
  // rows come in at the bottom.
  Block(1, 1, 2, 2);
  Action(sa::DeleteRows);
  Set(sp::BlockMode, 0);
  EXPECT_EQ(Rows(), "a2|:20* a3|:30 a4|:40* |:0 |:0") << "fresh rows fill the end";
  EXPECT_EQ(Num(sp::MaxRows), 5);

  // Without block mode only Row goes, whatever Row2 says.
  Set(sp::Row, 2);
  // Row 2 holds a3 at this point. Had Row2 counted, a4 would have gone as well.
  Set(sp::Row2, 5);
  Action(sa::DeleteRows);
  EXPECT_EQ(Rows(), "a2|:20* a4|:40* |:0 |:0 |:0");

  Set(sp::BlockMode, 1);
  // Two rows are inserted above row 1, so a2 moves from 1 to 3 and a4 from 2 to 4, both still
  // selected; two of the empty rows at the end drop off.
  Block(1, 1, 2, 2);
  Action(sa::InsertRows);
  Set(sp::BlockMode, 0);
  EXPECT_EQ(Rows(), "|:0 |:0 a2|:20* a4|:40* |:0");
  EXPECT_EQ(Num(sp::SelModeSelCount), 2);
  // The search starts after the row given, so 0 finds the first selected row and passing each
  // result back walks through them until -1.
  EXPECT_EQ(s.NextSelectedRow(0), 3);
  EXPECT_EQ(s.NextSelectedRow(3), 4);
  EXPECT_EQ(s.NextSelectedRow(4), -1);
}

TEST_F(SpreadTest, AppendingARowTheWayTheSheetsDoKeepsOneNewRow) {
  Size(3, 2);
  Put(1, 2, "last");
  // MaxRows + 1, then insert at the new last row.
  Set(sp::MaxRows, 3);
  // MaxRows has to be raised first: inserting in a full sheet would push a row of data off the
  // end. Here only the empty third row is pushed off. Row and Row2 are both 3, so block mode makes
  // no difference.
  Block(1, 3, 3, 3);
  Action(sa::InsertRows);
  EXPECT_EQ(Num(sp::MaxRows), 3);
  EXPECT_EQ(s.CellText(1, 2), "last");
  EXPECT_EQ(RowText(3), "||");
}

TEST_F(SpreadTest, InsertingAColumnMovesColumnItemDataAndWidths) {
  Size(4, 2);
  for (LONG c = 1; c <= 4; ++c) {
    Put(c, 1, "h" + std::to_string(c));
    s.SetColItemData(c, 0x40 + c);
    // ColWidth is an indexed property: the last argument names the column, and Col plays no part.
    SetF(sp::ColWidth, static_cast<float>(10 + c), c);
  }
  At(2, 1);
  // Column 2 becomes empty, h2 and h3 move right, and h4 falls off because MaxCols stays 4. Item
  // data and widths must shift by the same step, or they would describe the wrong columns.
  Action(sa::InsertCols);
  EXPECT_EQ(RowText(1), "h1||h2|h3");
  EXPECT_EQ(Num(sp::MaxCols), 4);
  std::vector<LONG> data;
  std::vector<float> widths;
  for (LONG c = 1; c <= 4; ++c) {
    data.push_back(s.ColItemData(c));
    widths.push_back(Flt(sp::ColWidth, c));
  }
  EXPECT_EQ(data, (std::vector<LONG>{0x41, 0, 0x42, 0x43}));
  EXPECT_EQ(widths, (std::vector<float>{11, 8, 12, 13})) << "a new column has the default width";

  Set(sp::MaxCols, 5);
  // The fifth column is a fresh one; the h4 pushed off earlier does not come back.
  EXPECT_EQ(RowText(1), "h1||h2|h3|");
  EXPECT_EQ(s.ColItemData(5), 0);

  At(1, 1);
  // Columns 2 to 5 move left by one, so 0x42 goes from column 3 to column 2, and an empty column
  // fills the end.
  Action(sa::DeleteCols);
  EXPECT_EQ(RowText(1), "|h2|h3||");
  EXPECT_EQ(s.ColItemData(2), 0x42);
  EXPECT_EQ(s.ColItemData(5), 0);
}

TEST_F(SpreadTest, LoweringMaxRowsAndMaxColsDropsWhatLayBeyond) {
  Size(3, 3);
  Set(sp::OperationMode, vbx::kModeMultiSelect);
  for (LONG r = 1; r <= 3; ++r)
    for (LONG c = 1; c <= 3; ++c) Put(c, r, std::to_string(c) + std::to_string(r));
  // Row 3 and column 3 get something of each kind the sheet keeps: text, item data, selection,
  // width, active cell and scroll position. Lowering the limits has to deal with all of them.
  s.SetRowItemData(3, 7);
  s.SetColItemData(3, 8);
  s.SelectRow(3, true);
  SetF(sp::ColWidth, 20.0f, 3);
  s.SetActiveCell(3, 3);
  s.SetTopLeft(3, 3);

  Size(2, 2);
  EXPECT_EQ(s.SelectedCount(), 0);
  // The active cell and the first cell shown come back inside the sheet.
  EXPECT_EQ(s.activeCol(), 2);
  EXPECT_EQ(s.activeRow(), 2);
  EXPECT_EQ(s.leftCol(), 2);
  EXPECT_EQ(s.topRow(), 2);
  EXPECT_EQ(Num(sp::DataRowCnt), 2);
  // SetNum is called directly because Set expects success and would report this error as a
  // failure.
  EXPECT_EQ(s.SetNum(sp::ColWidth, 5, 3), vbx::kErrBadArrayIndex) << "column 3 is gone";

  // Growing again exposes anything that was merely hidden by the lower limits. Text, item data,
  // selection and width must all be back at their defaults.
  Size(3, 3);
  EXPECT_EQ(RowText(1), "11|21|");
  EXPECT_EQ(RowText(3), "||");
  EXPECT_EQ(s.RowItemData(3), 0);
  EXPECT_EQ(s.ColItemData(3), 0);
  EXPECT_FALSE(s.IsRowSelected(3));
  EXPECT_EQ(Flt(sp::ColWidth, 3), 8.0f);
  EXPECT_EQ(Num(sp::DataRowCnt), 2);
}

TEST_F(SpreadTest, DataRowCntIsTheLastRowHoldingText) {
  struct Put3 {
    LONG col, row;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Put3> puts;
    LONG expected;
  } cases[] = {
      {"empty sheet", {}, 0},
      {"a header row in row 1 counts", {{1, 1, "Port"}}, 1},
      {"the control's own header row does not", {{1, 0, "Port"}}, 0},
      {"a gap below data", {{1, 1, "h"}, {2, 4, "x"}}, 4},
      {"the row-header column counts", {{0, 3, "x"}}, 3},
      {"a text written and cleared again", {{1, 2, "x"}, {1, 2, ""}}, 0},
  };
  for (const Case& c : cases) {
    // Each case gets a sheet of its own, so text from one cannot raise the count of the next. The
    // puts run in order, which the last case needs: it writes a cell and then clears it.
    SheetCalls t;
    t.Size(3, 5);
    for (const Put3& p : c.puts) t.Put(p.col, p.row, p.text);
    EXPECT_EQ(t.Num(sp::DataRowCnt), c.expected) << c.what;
  }
}

TEST_F(SpreadTest, LooksGoToTheCurrentCellOrTheBlockOnly) {
  Size(4, 4);
  At(2, 2);
  Set(sp::BackColor, 0x0000FF);
  EXPECT_EQ(s.StyleAt(2, 2).backColor, 0x0000FFu);
  EXPECT_EQ(s.StyleAt(3, 2).backColor, 0xFFFFFFu);

  Set(sp::BlockMode, 1);
  // Columns 1 to 3 of rows 3 and 4, so six of the sixteen cells turn bold and the loop below
  // checks that the other ten do not.
  Block(1, 3, 3, 4);
  Set(sp::FontBold, 1);
  Set(sp::BlockMode, 0);
  for (LONG r = 1; r <= 4; ++r)
    for (LONG c = 1; c <= 4; ++c)
      EXPECT_EQ((s.StyleAt(c, r).fontFlags & vbx::kFontBold) != 0, r >= 3 && c <= 3) << c << "," << r;

  // With block mode off, reading a look property reports the current cell, so the same property
  // gives 1 inside the former block and 0 beside it.
  At(1, 3);
  EXPECT_EQ(Num(sp::FontBold), 1);
  At(4, 3);
  EXPECT_EQ(Num(sp::FontBold), 0);
}

TEST_F(SpreadTest, WholeSheetColumnAndRowLooksLayerWithTheLastSetWinning) {
  Size(3, 4);
  // -1 stands for all: At(-1, -1) addresses the sheet, At(2, -1) the whole of column 2 and At(-1,
  // 3) the whole of row 3.
  At(-1, -1);
  Set(sp::BackColor, 0xC0C0C0);
  At(2, -1);
  Set(sp::BackColor, 0x0000FF);
  Set(sp::ForeColor, 0xFFFFFF);
  At(-1, 3);
  Set(sp::BackColor, 0x00FF00);
  At(2, -1);
  // The later setting wins for each property by itself. Making column 2 bold after row 3 was
  // coloured must not bring the column's own colour back into cell (2, 3).
  Set(sp::FontBold, 1);
  At(3, -1);
  Set(sp::ForeColor, 0x808080);

  struct Case {
    LONG col, row;
    // A COLORREF is laid out as 0x00BBGGRR, so 0x0000FF is red and not blue.
    COLORREF back, fore;
    bool bold;
  } cases[] = {
      {1, 1, 0xC0C0C0, 0, false},        // the sheet
      {2, 1, 0x0000FF, 0xFFFFFF, true},  // column 2
      {1, 3, 0x00FF00, 0, false},        // row 3
      // Row 3's colour came after column 2's and wins; column 2's text
      // colour stays, and its bold type came later still.
      {2, 3, 0x00FF00, 0xFFFFFF, true},
      {3, 3, 0x00FF00, 0x808080, false},  // column 3 came after row 3
      {3, 1, 0xC0C0C0, 0x808080, false},
      {2, 0, 0x0000FF, 0xFFFFFF, true},  // the header row belongs to the column too
  };
  for (const Case& c : cases) {
    const vbx::CellStyle& look = s.StyleAt(c.col, c.row);
    EXPECT_EQ(look.backColor, c.back) << c.col << "," << c.row;
    EXPECT_EQ(look.foreColor, c.fore) << c.col << "," << c.row;
    EXPECT_EQ((look.fontFlags & vbx::kFontBold) != 0, c.bold) << c.col << "," << c.row;
  }

  // Row 5 did not exist when the looks were set, so they must be kept for the column and the
  // sheet, not just copied into the cells present at the time.
  Set(sp::MaxRows, 5);
  EXPECT_EQ(s.StyleAt(2, 5).backColor, 0x0000FFu) << "a new row takes its columns' looks";
  EXPECT_EQ(s.StyleAt(1, 5).backColor, 0xC0C0C0u);

  At(-1, -1);
  Set(sp::BackColor, 0x123456);
  EXPECT_EQ(s.StyleAt(2, 3).backColor, 0x123456u) << "the sheet's colour now wins everywhere";
  EXPECT_EQ(s.StyleAt(2, 3).foreColor, 0xFFFFFFu) << "and changes nothing else";
  EXPECT_EQ(s.StyleAt(2, 5).backColor, 0x123456u);
}

TEST_F(SpreadTest, BorderActionSetsSidesOutlinesAndRemovesThem) {
  Size(3, 3);
  Set(sp::BlockMode, 1);
  Block(1, 1, 2, 2);
  // Type, style and colour only describe the border; nothing is drawn until SetBorder applies them
  // to the block. With the outline type, a cell gets only those sides that lie on the block's
  // edge, so (1, 1) gets left and top.
  Set(sp::CellBorderType, vbx::kBorderOutline);
  Set(sp::CellBorderStyle, vbx::kBorderSolid);
  Set(sp::CellBorderColor, 0xFF);
  Action(sa::SetBorder);
  Set(sp::BlockMode, 0);
  // The letters follow the index of the border array: 0 left, 1 right, 2 top, 3 bottom. Only solid
  // sides are listed, so blank ones read as none.
  auto sides = [&](LONG c, LONG r) {
    std::string out;
    const char* names = "LRTB";
    for (std::size_t i = 0; i < 4; ++i)
      if (s.StyleAt(c, r).border[i].style == vbx::kBorderSolid) out += names[i];
    return out;
  };
  EXPECT_EQ(sides(1, 1), "LT");
  EXPECT_EQ(sides(2, 1), "RT");
  EXPECT_EQ(sides(1, 2), "LB");
  EXPECT_EQ(sides(2, 2), "RB");
  EXPECT_EQ(sides(3, 3), "");
  EXPECT_EQ(s.StyleAt(1, 1).border[0].color, 0xFFu);

  At(3, 3);
  // Style and colour are still those set for the outline; only the type changes, and with block
  // mode off it applies to one cell.
  Set(sp::CellBorderType, vbx::kBorderBottom);
  Action(sa::SetBorder);
  EXPECT_EQ(sides(3, 3), "B");

  // The sheets' way of taking borders away: type 0, style 6.
  Set(sp::BlockMode, 1);
  Block(1, 1, 3, 3);
  Set(sp::CellBorderType, 0);
  Set(sp::CellBorderStyle, vbx::kBorderBlank);
  Action(sa::SetBorder);
  for (LONG r = 1; r <= 3; ++r)
    for (LONG c = 1; c <= 3; ++c) EXPECT_EQ(sides(c, r), "") << c << "," << r;
}

TEST_F(SpreadTest, SelectionFollowsTheOperationMode) {
  Size(2, 5);
  Set(sp::OperationMode, vbx::kModeSingleSelect);
  for (LONG r : {2, 4}) {
    At(1, r);
    Set(sp::SelModeSelected, 1);
  }
  EXPECT_EQ(Num(sp::SelModeSelCount), 1) << "single selection keeps one row";
  EXPECT_EQ(Num(sp::SelModeIndex), 4);
  // Writing SelModeIndex moves the single selection from row 4 to row 2, and writing -1 clears it.
  Set(sp::SelModeIndex, 2);
  EXPECT_TRUE(s.IsRowSelected(2));
  EXPECT_FALSE(s.IsRowSelected(4));
  Set(sp::SelModeIndex, -1);
  EXPECT_EQ(Num(sp::SelModeIndex), -1);
  At(1, 0);
  Set(sp::SelModeSelected, 1);
  EXPECT_EQ(Num(sp::SelModeSelCount), 0) << "the header row is never selected";

  Set(sp::OperationMode, vbx::kModeMultiSelect);
  // Row 2 goes on, row 4 goes on, then row 2 goes off again, which leaves only row 4.
  for (LONG r : {2, 4, 2}) s.UserSelectRow(r, false, false);
  EXPECT_EQ(Rows(), "|:0 |:0 |:0 |:0* |:0") << "clicks toggle rows";

  Set(sp::OperationMode, vbx::kModeExtendedSelect);
  EXPECT_EQ(s.SelectedCount(), 0) << "a new mode starts with no selection";
  s.UserSelectRow(2, false, false);
  // The second argument extends from the row clicked before, giving rows 2 to 4. The third adds
  // one row to what is selected, and with neither the click replaces the selection.
  s.UserSelectRow(4, true, false);
  EXPECT_EQ(s.SelectedCount(), 3);
  s.UserSelectRow(5, false, true);
  EXPECT_EQ(s.SelectedCount(), 4);
  s.UserSelectRow(1, false, false);
  EXPECT_EQ(Rows(), "|:0* |:0 |:0 |:0 |:0");
  EXPECT_EQ(s.activeRow(), 1);

  Set(sp::OperationMode, vbx::kModeNormal);
  EXPECT_FALSE(s.UserSelectRow(3, false, false));
  EXPECT_EQ(s.SelectedCount(), 0);
}

TEST_F(SpreadTest, GoToCellPlacesTheCellAtTheUpperLeftOfTheScrollingPart) {
  Size(3, 50);
  Set(sp::RowsFrozen, 1);
  Set(sp::Position, 0);
  At(2, 20);
  Action(sa::GoToCell);
  EXPECT_EQ(s.activeCol(), 2);
  EXPECT_EQ(s.activeRow(), 20);
  EXPECT_EQ(s.topRow(), 20);
  EXPECT_EQ(s.leftCol(), 2);

  // Home respects frozen rows: with one frozen, scrolling starts at row 2. No columns are frozen,
  // so the left column is 1.
  At(-1, -1);  // home
  Action(sa::GoToCell);
  EXPECT_EQ(s.activeRow(), 2) << "the first row below the frozen one";
  EXPECT_EQ(s.topRow(), 2);
  EXPECT_EQ(s.leftCol(), 1);
  vbx::ScrollRequest req;
  // Two GoToCell actions ran, but just the latest is kept: the request is for row 2, and nothing
  // is left after it.
  ASSERT_TRUE(s.TakeScrollRequest(req));
  EXPECT_EQ(req.row, 2);
  EXPECT_FALSE(s.TakeScrollRequest(req)) << "taken once";
}

TEST_F(SpreadTest, PrintActionsAreRecordedWithTheSettingsOfTheMoment) {
  SetT(sp::PrintHeader, "/f1/cCompany/n");
  SetT(sp::PrintFooter, "/f2/c/p");
  SetT(sp::PrintJobName, "Ports");
  Set(sp::PrintMarginLeft, 1440);
  Set(sp::PrintPageEnd, 1);
  Set(sp::PrintRowHeaders, 0);
  Action(sa::PrintSheet);
  ASSERT_EQ(s.printJobs().size(), 1u);
  // This refers into the sheet's list, so it is read before another print action could add to that
  // list.
  const vbx::PrintJob& job = s.printJobs()[0];
  EXPECT_EQ(job.action, sa::PrintSheet);
  EXPECT_EQ(job.header, "/f1/cCompany/n");
  EXPECT_EQ(job.footer, "/f2/c/p");
  EXPECT_EQ(job.jobName, "Ports");
  EXPECT_EQ(job.marginLeft, 1440);
  EXPECT_FALSE(job.rowHeaders);
  EXPECT_TRUE(job.colHeaders) << "the default";

  int seen = 0;
  s.SetPrintHandler([&](vbx::SpreadSheet& sheet, const vbx::PrintJob& j) {
    ++seen;
    EXPECT_EQ(&sheet, &s);
    EXPECT_EQ(j.action, sa::Print);
    return 482;  // a failed print job
  });
  // The handler's return value becomes the result of the action. DoAction is used directly because
  // Action accepts only kOk.
  EXPECT_EQ(s.DoAction(sa::Print), 482);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(s.DoAction(99), vbx::kErrInvalidValue) << "no such action";
}

// The statistics table clears itself by deleting rows 0 to its row count as
// one block and lowering MaxRows by one more than it has rows.
TEST_F(SpreadTest, DeletingFromTheHeaderRowClearsItAndNegativeMaxRowsIsRefused) {
  Size(2, 3);
  Put(1, 0, "TimeStamp");
  Put(1, 1, "x");
  s.SetRowItemData(0, 5);
  Set(sp::BlockMode, 1);
  // Rows 0 to 3 are four rows, one more than MaxRows counts. The header row cannot disappear, so
  // deleting it empties its text and item data.
  Block(1, 0, 2, 3);
  Action(sa::DeleteRows);
  Set(sp::BlockMode, 0);
  EXPECT_EQ(s.CellText(1, 0), "");
  EXPECT_EQ(s.RowItemData(0), 0);
  EXPECT_EQ(Num(sp::DataRowCnt), 0);
  // 3 - (3 + 1) is -1. The refused value must leave MaxRows at 3.
  EXPECT_EQ(s.SetNum(sp::MaxRows, 3 - (3 + 1)), vbx::kErrInvalidValue);
  EXPECT_EQ(Num(sp::MaxRows), 3);
}

}  // namespace
