// Action 25: sorting the block by up to three keys, numbers and texts,
// empty cells, stability, what moves with the rows, and sorting columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vbx/spread.h"
#include "tests/platform/vbx/sheetcalls.h"

namespace {

using sheettest::SheetCalls;
namespace sp = vbx::sp;
namespace sa = vbx::sa;

// Each test loads a sheet, sets the block and keys through properties, runs the sort action and
// reads the cells back as joined text. Fill also stores each row's starting number as its item
// data, so after a sort that value tells where the row came from.
class SpreadSortTest : public ::testing::Test, public SheetCalls {
 protected:
  // Rows of "name<TAB>number", from row `first` on.
  void Fill(const std::vector<std::pair<std::string, std::string>>& rows, LONG first = 1) {
    Size(2, first - 1 + static_cast<LONG>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      LONG r = first + static_cast<LONG>(i);
      Put(1, r, rows[i].first);
      Put(2, r, rows[i].second);
      s.SetRowItemData(r, r);
    }
  }
  // Sorts rows first..MaxRows over columns 1..MaxCols the way the sheets do.
  void Sort(LONG first, std::vector<std::pair<LONG, LONG>> keys) {
    Block(1, first, s.maxCols(), s.maxRows());
    Set(sp::SortBy, 0);
    // All three keys are written on every call, unused ones as 0 with order 0, so a key left by an
    // earlier Sort on the same sheet cannot affect this one.
    for (LONG k = 1; k <= 3; ++k) {
      auto key = k <= static_cast<LONG>(keys.size()) ? keys[static_cast<std::size_t>(k - 1)] : std::pair<LONG, LONG>{0, 0};
      Set(sp::SortKey, key.first, k);
      Set(sp::SortKeyOrder, key.second, k);
    }
    Action(sa::Sort);
  }
  std::string Column(LONG col, LONG first = 1) {
    std::string out;
    for (LONG r = first; r <= s.maxRows(); ++r) out += (r > first ? "," : "") + s.CellText(col, r);
    return out;
  }
};

TEST_F(SpreadSortTest, TwoKeysInBothOrders) {
  // Both columns hold values that tell the orders apart: names repeat, so the second key decides,
  // and "10" against "9" comes out as 9,10 only when compared as numbers.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"b", "2"}, {"a", "10"}, {"b", "1"}, {"a", "9"}, {"c", "5"}};
  struct Case {
    LONG order1, order2;
    const char* names;
    const char* numbers;
  } cases[] = {
      {1, 1, "a,a,b,b,c", "9,10,1,2,5"},
      {1, 2, "a,a,b,b,c", "10,9,2,1,5"},
      {2, 1, "c,b,b,a,a", "5,1,2,9,10"},
      {2, 2, "c,b,b,a,a", "5,2,1,10,9"},
  };
  for (const Case& c : cases) {
    // Refilling restores the unsorted order, so no case starts from the previous one's result.
    SpreadSortTest::Fill(rows);
    Sort(1, {{1, c.order1}, {2, c.order2}});
    EXPECT_EQ(Column(1), c.names) << c.order1 << "/" << c.order2;
    EXPECT_EQ(Column(2), c.numbers) << c.order1 << "/" << c.order2;
  }
}

TEST_F(SpreadSortTest, NumbersBeforeTextsEmptyCellsLastAndEqualRowsKeepTheirOrder) {
  Fill({{"x1", "12 "}, {"x2", ""}, {"x3", " 9"}, {"x4", "n/a"}, {"x5", "9"}, {"x6", "Abc"}, {"x7", "abd"}});
  Sort(1, {{2, 1}});
  EXPECT_EQ(Column(1), "x3,x5,x1,x6,x7,x4,x2") << "padded numbers compare as numbers; texts without case";
  // This sorts the result of the first sort, where x3 already stands before x5. Both hold 9, so
  // merely reversing the ascending order would swap them.
  Sort(1, {{2, 2}});
  EXPECT_EQ(Column(1), "x4,x7,x6,x1,x3,x5,x2") << "descending keeps equal rows in order and empties last";
}

TEST_F(SpreadSortTest, RowsSortedOverAllColumnsTakeItemDataSelectionAndLooksAlong) {
  Fill({{"h", "Header"}, {"c", "3"}, {"a", "1"}, {"b", "2"}});
  Set(sp::OperationMode, vbx::kModeMultiSelect);
  s.SelectRow(3, true);  // "a"
  // Row 2 holds "c", which sorts to row 4, where the bold flag is looked for afterwards.
  At(1, 2);
  Set(sp::FontBold, 1);  // "c"
  Sort(2, {{1, 1}});
  EXPECT_EQ(Column(1), "h,a,b,c") << "the header row stays";
  EXPECT_EQ(s.RowItemData(2), 3);
  EXPECT_EQ(s.RowItemData(3), 4);
  EXPECT_EQ(s.RowItemData(4), 2);
  EXPECT_TRUE(s.IsRowSelected(2));
  EXPECT_EQ(s.NextSelectedRow(0), 2);
  EXPECT_TRUE(s.StyleAt(1, 4).fontFlags & vbx::kFontBold);
}

TEST_F(SpreadSortTest, ANarrowBlockMovesOnlyItsCells) {
  Size(3, 3);
  const char* rows[][3] = {{"3", "c", "x"}, {"1", "a", "y"}, {"2", "b", "z"}};
  for (LONG r = 1; r <= 3; ++r) {
    for (LONG c = 1; c <= 3; ++c) Put(c, r, rows[r - 1][c - 1]);
    s.SetRowItemData(r, r);
  }
  // The block leaves out column 3, unlike the one Sort sets, so the keys are set by hand here.
  // Item data stays put as well, since only part of each row moves.
  Block(1, 1, 2, 3);
  Set(sp::SortKey, 1, 1);
  Set(sp::SortKeyOrder, 1, 1);
  Action(sa::Sort);
  EXPECT_EQ(Column(1), "1,2,3");
  EXPECT_EQ(Column(2), "a,b,c");
  EXPECT_EQ(Column(3), "x,y,z") << "outside the block";
  EXPECT_EQ(s.RowItemData(1), 1);
}

TEST_F(SpreadSortTest, NoKeyOrKeyOrderZeroSortsNothing) {
  Fill({{"b", "1"}, {"a", "2"}});
  // A valid key column with order 0 is ignored; the second call pairs key 0 with a valid order.
  Sort(1, {{1, 0}});
  EXPECT_EQ(Column(1), "b,a");
  Sort(1, {{0, 1}});
  EXPECT_EQ(Column(1), "b,a");
}

TEST_F(SpreadSortTest, SortByOneSortsColumnsByKeyRows) {
  Size(3, 2);
  const char* cells[2][3] = {{"c", "a", "b"}, {"3", "1", "2"}};
  for (LONG r = 1; r <= 2; ++r)
    for (LONG c = 1; c <= 3; ++c) Put(c, r, cells[r - 1][c - 1]);
  for (LONG c = 1; c <= 3; ++c) s.SetColItemData(c, c);
  Block(-1, -1, -1, -1);
  Set(sp::SortBy, 1);
  // With SortBy 1 the key names a row. Row 1 holds c,a,b, so descending order takes the old
  // columns 1, 3, 2, which the column item data confirms.
  Set(sp::SortKey, 1, 1);
  Set(sp::SortKeyOrder, 2, 1);
  Action(sa::Sort);
  EXPECT_EQ(RowText(1), "c|b|a");
  EXPECT_EQ(RowText(2), "3|2|1");
  EXPECT_EQ(s.ColItemData(1), 1);
  EXPECT_EQ(s.ColItemData(2), 3);
  EXPECT_EQ(s.ColItemData(3), 2);
}

}  // namespace
