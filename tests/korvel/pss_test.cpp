// The sheet object on the real spreadsheet control: padded texts, SetRowText
// and FindRow, the cell kinds and header locks, the 129-column table, sort
// toggles, sizing to the window, the matrix borders as grids, the row map
// and cell marks, and the message pump on the manual clock with a close
// that waits for a pumping Resize.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/korvel/psstest.h"

using psstest::ClickArgs;
using psstest::Col;

namespace {

// Argument order differs between the two ways into a cell: Cell, SetRowText, FormatCell and
// MarkCell take the row first, while Model().CellText and Model().StyleAt take the column first.
// Row 1 is the header, so data starts at row 2.
class PssTest : public psstest::SheetFixture {};

// A blank is stored in front of text in a left column (0x100, or no alignment bits), behind it in
// a right column (0x200), and not at all in a centred one (0x400). Reading takes off exactly that
// one blank, so " x" is stored as "  x" and comes back as " x", the caller's own blank intact.
TEST_F(PssTest, TextsArePaddedAwayFromTheirAlignmentAndReadBackWithout) {
  sheet_->InitSheet(12, 4);
  const COLDESC cols[] = {Col(1, 5, 0x100, 0, "L"), Col(2, 5, 0x200, 0, "R"), Col(3, 5, 0x400, 0, "C"),
                          Col(4, 5, 0, 0, "N")};
  sheet_->DefineColumns(4, cols, 0, nullptr, nullptr, nullptr);
  struct Case {
    LONG col;
    const char* text;
    const char* stored;
    const char* read;
  } cases[] = {
      {1, "a", " a", "a"},    {2, "12", "12 ", "12"}, {3, "c", "c", "c"},
      {4, "d", " d", "d"},    {1, " x", "  x", " x"}, {2, "7 ", "7  ", "7 "},
      {3, " m ", " m ", " m "},
  };
  for (const Case& c : cases) {
    sheet_->SetRowText(2, c.col, c.text);
    EXPECT_EQ(Model().CellText(c.col, 2), c.stored) << "column " << c.col << " '" << c.text << "'";
    EXPECT_EQ(Cell(2, c.col), c.read) << "column " << c.col << " '" << c.text << "'";
  }
  EXPECT_EQ(Model().CellText(2, 1), "R ") << "the header is padded as its column";
  char small[3];
  sheet_->SetRowText(3, 1, "abcdef");
  // The padding comes off before the cut: " abcdef" is stored, and the 3-byte buffer takes "ab"
  // and the terminator. Cutting first would leave only "a".
  EXPECT_STREQ(sheet_->GetCellText(3, 1, small, sizeof small), "ab") << "cut to the buffer";
  EXPECT_EQ(Cell(3, 3), "") << "an empty cell reads empty";
}

// Tabs part the text into fields for successive columns. An empty field leaves its cell alone
// instead of clearing it.
TEST_F(PssTest, SetRowTextSkipsEmptyFieldsAndMakesMissingRowsFormatted) {
  SetUpPortList();
  sheet_->SetRowText(2, 1, "S01 P01\t\tbox\t1.5");
  struct Case {
    const char* text;
    std::vector<std::string> expected;  // columns 1 to 4 of row 2 afterwards
  } cases[] = {
      {"S01 P02\t\tstore\t2.5", {"S01 P02", "", "store", "2.5"}},
      {"S01 P03\t\t\t9", {"S01 P03", "", "store", "9"}},
      {"\t\tdesk", {"S01 P03", "", "desk", "9"}},
      {"", {"S01 P03", "", "desk", "9"}},
  };
  // The cases build on one another and need this order: "S01 P03\t\t\t9" expects the "store"
  // written by the case before it, and the empty text expects the row just as "desk" left it.
  for (const Case& c : cases) {
    sheet_->SetRowText(2, 1, c.text);
    std::vector<std::string> got;
    for (LONG j = 1; j <= 4; ++j) got.push_back(Cell(2, j));
    EXPECT_EQ(got, c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(Model().maxRows(), 2);
  // Only row 5 gets text, but the sheet had 2 rows, so rows 3 and 4 have to come into being as
  // well, with the columns' formats on them.
  sheet_->SetRowText(5, 4, "12.5");
  EXPECT_EQ(Model().maxRows(), 5) << "rows up to the one written are added";
  for (LONG r = 3; r <= 5; ++r) {
    EXPECT_EQ(Model().StyleAt(4, r).cellType, vbx::kCellFloat) << "row " << r << " has the float column";
    EXPECT_EQ(Model().StyleAt(4, r).hAlign, vbx::kAlignRight) << "row " << r;
    EXPECT_EQ(Model().StyleAt(2, r).cellType, vbx::kCellOwnerDrawn) << "row " << r;
    EXPECT_EQ(Model().StyleAt(1, r).backColor, 0xC0C0C0u) << "row " << r;
  }
  EXPECT_EQ(Model().CellText(4, 5), "12.5 ");
  // The header does not count as data: 5 rows less 1 gives 4.
  EXPECT_EQ(sheet_->GetDataRowCount(), 4);
}

TEST_F(PssTest, FindRowLooksBelowTheHeaderForTheWholeText) {
  SetUpPortList();
  sheet_->SetRowText(2, 1, "S01 P01\t\tstore");
  sheet_->SetRowText(3, 1, "S01 P02\t\tPort");
  struct Case {
    const char* text;
    LONG col;
    LONG row;
  } cases[] = {
      {"S01 P02", 1, 3}, {"S01 P01", 1, 2}, {"S01", 1, -1},  {"Port", 1, -1},
      {"Port", 3, 3},    {"store", 3, 2},   {"", 3, -1},     {"S01 P01", 3, -1},
  };
  // A match needs the full text, so "S01" does not find "S01 P01". "Port" is found in column 3,
  // where row 3 holds it as data, and the empty text finds no row.
  for (const Case& c : cases) EXPECT_EQ(sheet_->FindRow(c.text, c.col), c.row) << c.text << " in " << c.col;
}

// The low byte of a format picks the kind of cell and the bits 0x100, 0x200 and 0x400 its
// alignment, which overrides the kind's default. So 0x203 is kind 3, an integer, set right, and
// 0x401 is kind 1, a float, set to the centre.
TEST_F(PssTest, FormatCellSetsEachKindAndAlignment) {
  sheet_->InitSheet(12, 3);
  const COLDESC cols[] = {Col(1, 5, 0, 0, "A"), Col(2, 5, 0, 0, "B"), Col(3, 5, 0, 0, "C")};
  sheet_->DefineColumns(3, cols, 0, nullptr, nullptr, nullptr);
  sheet_->AddRow();
  // Looks up a property by its number: its position in kCellExtraProps is also its position in the
  // style's extra array. An unlisted number gives -1, which fails the checks below, as they expect
  // 0 or 1.
  auto extra = [](const vbx::CellStyle& s, WORD prop) {
    for (std::size_t i = 0; i < vbx::kCellExtraProps.size(); ++i)
      if (vbx::kCellExtraProps[i] == prop) return s.extra[i];
    return LONG{-1};
  };
  struct Case {
    WORD format;
    BYTE type;
    BYTE align;
    std::function<void(const vbx::CellStyle&)> more;
  } cases[] = {
      {1, vbx::kCellFloat, vbx::kAlignRight,
       [&](const vbx::CellStyle& s) {
         EXPECT_EQ(s.floatDecimals, 3);
         EXPECT_EQ(s.floatMin, -99999999.0);
         EXPECT_EQ(s.floatMax, 99999999.0);
         EXPECT_EQ(extra(s, 84), 0);
       }},
      {2, vbx::kCellFloat, vbx::kAlignRight,
       [&](const vbx::CellStyle& s) {
         EXPECT_EQ(s.floatDecimals, 0);
         EXPECT_EQ(s.floatMin, 0.0);
         // The top is 2^32 - 1, which a signed 32-bit integer could not hold; the cell is a float
         // with no decimals.
         EXPECT_EQ(s.floatMax, 4294967295.0);
       }},
      {3, vbx::kCellInteger, vbx::kAlignRight,
       [&](const vbx::CellStyle& s) {
         EXPECT_EQ(s.intMin, -99999);
         EXPECT_EQ(s.intMax, 99999);
         EXPECT_EQ(extra(s, 218), 0);
         EXPECT_EQ(extra(s, 220), 1);
         EXPECT_EQ(extra(s, 219), 0);
       }},
      {5, vbx::kCellStaticText, vbx::kAlignLeft,
       [&](const vbx::CellStyle& s) {
         EXPECT_EQ(extra(s, 83), 1);
         EXPECT_EQ(extra(s, 84), 1);
         EXPECT_EQ(extra(s, 62), 0);
       }},
      {0, vbx::kCellStaticText, vbx::kAlignLeft,
       [&](const vbx::CellStyle& s) {
         EXPECT_EQ(extra(s, 83), 1);
         EXPECT_EQ(extra(s, 84), 0);
       }},
      {4, vbx::kCellOwnerDrawn, vbx::kAlignLeft, nullptr},  // no alignment of its own: the left stays
      {9, vbx::kCellStaticText, vbx::kAlignLeft, nullptr},     // any other kind is static text
      {0x401, vbx::kCellFloat, vbx::kAlignCenter, nullptr},    // centre wins over the kind's right
      {0x203, vbx::kCellInteger, vbx::kAlignRight, nullptr},
      {0x105, vbx::kCellStaticText, vbx::kAlignLeft, nullptr},
      {0x803, vbx::kCellInteger, vbx::kAlignRight, nullptr},   // code 8 keeps the kind's default
      {0x200, vbx::kCellStaticText, vbx::kAlignRight, nullptr},
  };
  // The same cell is formatted again and again, so a setting left over from the kind before would
  // show: format 5 sets property 84 to 1, and format 0 right after it must bring back 0. Format 4
  // relies on the left alignment of the case before it, so keep the order.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
    EXPECT_EQ(sheet_->FormatCell(2, 2, c.format), 1);
    const vbx::CellStyle& s = Model().StyleAt(2, 2);
    EXPECT_EQ(s.cellType, c.type);
    EXPECT_EQ(s.hAlign, c.align);
    EXPECT_EQ(extra(s, 85), 1);
    EXPECT_EQ(extra(s, 221), 0);
    EXPECT_FALSE(Model().blockMode()) << "block mode is off again";
    if (c.more) c.more(s);
  }
  EXPECT_EQ(Model().StyleAt(1, 2).cellType, vbx::kCellStaticText) << "the cell beside is untouched";
}

TEST_F(PssTest, HeaderCellsAreLockedByTheColumnOrTheSheet) {
  struct Case {
    const char* what;
    DWORD flags;
    std::vector<BYTE> header;  // Lock of row 1, columns 1 to 6
  } cases[] = {
      {"the symbol column locks its header", SHEET_SELROW, {0, 1, 0, 0, 0, 0}},
      {"fixed headers lock every one", SHEET_FIXEDHEAD, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    // A new sheet for each case over the same control; it must be given the control before
    // SetUpPortList formats cells through it.
    sheet_ = std::make_unique<CPssSheet>();
    sheet_->Adapter().SetControl(&ctl_);
    SetUpPortList(c.flags);
    std::vector<BYTE> got;
    for (LONG j = 1; j <= 6; ++j) got.push_back(Model().StyleAt(j, 1).lock);
    EXPECT_EQ(got, c.header) << c.what;
    EXPECT_EQ(Model().StyleAt(2, 1).cellType, vbx::kCellStaticText) << "a header cell is static text";
    EXPECT_EQ(Model().StyleAt(5, 1).hAlign, vbx::kAlignRight) << "and keeps its column's alignment";
    EXPECT_TRUE(Model().StyleAt(1, 1).fontFlags & vbx::kFontBold);
    EXPECT_EQ(Model().rowsFrozen(), 1);
  }
  // The sheet still has the fixed headers of the last case, so this row shows that locking the
  // whole header does not reach the data below it.
  sheet_->AddRow();
  EXPECT_EQ(Model().StyleAt(2, 2).lock, 0) << "data cells keep the control's lock";
}

TEST_F(PssTest, TheColumnTableHoldsColumnsUpTo129) {
  std::vector<COLDESC> cols;
  // Two descriptions more than the table holds. Column 130 is also marked hidden, so that its
  // staying visible proves its description was passed over.
  for (WORD j = 1; j <= 131; ++j) cols.push_back(Col(j, 3, 0x200, j == 130 ? COL_HIDDEN : 0, "h"));
  sheet_->InitSheet(12, 131);
  sheet_->DefineColumns(static_cast<int>(cols.size()), cols.data(), 0, nullptr, nullptr, nullptr);
  struct Case {
    LONG col;
    WORD format, flags, width;
    int formatResult;
  } cases[] = {
      {1, 0x200, 0, 3, 1}, {127, 0x200, 0, 3, 1}, {128, 0x200, 0, 3, 1},
      {129, 0x200, 0, 3, 1}, {130, 0, 0, 0, 0}, {131, 0, 0, 0, 0},
  };
  // Beyond 129 the lookups answer 0 instead of reading past the table, and FormatCell returns 0
  // for refused.
  for (const Case& c : cases) {
    EXPECT_EQ(sheet_->ColumnFormat(c.col), c.format) << c.col;
    EXPECT_EQ(sheet_->ColumnFlags(c.col), c.flags) << c.col;
    EXPECT_EQ(sheet_->ColumnWidth(c.col), c.width) << c.col;
    EXPECT_EQ(sheet_->FormatCell(2, c.col, 1), c.formatResult) << c.col;
  }
  EXPECT_EQ(Model().CellText(129, 1), "h ") << "column 129's header is written";
  EXPECT_EQ(Model().CellText(130, 1), "") << "a description above 129 is skipped";
  EXPECT_FALSE(Model().ColHidden(130));
  // The three fields go to columns 128, 129 and 130, across the end of the table. The text for 130
  // is still written, but without the right alignment its description asked for.
  sheet_->SetRowText(2, 128, "a\tb\tc");
  EXPECT_EQ(Model().CellText(129, 2), "b ");
  EXPECT_EQ(Model().CellText(130, 2), " c") << "above 129 a column reads as format 0";
  EXPECT_EQ(Cell(2, 130), "c");
}

// A first double click on a header sorts descending (order 2) and further ones on the same header
// switch between ascending and descending. The sort moves whole rows, so column 3 also shows the
// result of sorting by column 1.
TEST_F(PssTest, DoubleClickedHeadersSortAndToggle) {
  SetUpPortList();
  const char* names[] = {"beta", "gamma", "alpha"};
  // Gives the rows "S01 P01" beta, "S01 P02" gamma and "S01 P03" alpha. The two columns sort
  // differently, so the last step can tell which one was the key.
  for (int i = 0; i < 3; ++i)
    sheet_->SetRowText(2 + i, 1, (std::string("S01 P0") + char('1' + i) + "\t\t" + names[i]).c_str());
  auto column = [&](LONG col) {
    std::vector<std::string> out;
    for (LONG r = 2; r <= 4; ++r) out.push_back(Cell(r, col));
    return out;
  };
  auto underlined = [&](LONG col) { return (Model().StyleAt(col, 1).fontFlags & vbx::kFontUnderline) != 0; };
  using V = std::vector<std::string>;
  struct Step {
    LONG row, col;
    V names;  // column 3 afterwards
    LONG underlinedCol;
  } steps[] = {
      {1, 3, V{"gamma", "beta", "alpha"}, 3},  // order 2 first
      {1, 3, V{"alpha", "beta", "gamma"}, 3},  // then 1
      {1, 3, V{"gamma", "beta", "alpha"}, 3},  // then 2 again
      {3, 3, V{"gamma", "beta", "alpha"}, 3},  // below the header: nothing
      {1, 1, V{"alpha", "gamma", "beta"}, 1},  // another column starts at 2: P03, P02, P01
  };
  // The steps share one sheet, and each starts from the order and sort column the one before it
  // left.
  for (const Step& s : steps) {
    ClickArgs e(s.col, s.row);
    sheet_->OnDblClick(e.params());
    EXPECT_EQ(column(3), s.names) << "double click on " << s.row << "," << s.col;
    EXPECT_EQ(sheet_->SortColumn(), s.underlinedCol);
    // The underline marks the sort column, so it has to leave the old header when another column
    // is sorted.
    for (LONG j = 1; j <= 6; ++j) EXPECT_EQ(underlined(j), j == s.underlinedCol) << "header " << j;
    EXPECT_EQ(Model().StoredNum(vbx::sp::ReDraw), 1) << "painting is back on";
  }
  EXPECT_EQ(Cell(1, 3), "Name") << "the header row stays in row 1";
}

TEST_F(PssTest, FixedHeadersNeverSort) {
  SetUpPortList(SHEET_FIXEDHEAD);
  sheet_->SetRowText(2, 3, "b");
  sheet_->SetRowText(3, 3, "a");
  ClickArgs e(3, 1);
  sheet_->OnDblClick(e.params());
  EXPECT_EQ(Cell(2, 3), "b");
  // Here -1 stands for no sort column: the double click on the header was ignored.
  EXPECT_EQ(sheet_->SortColumn(), -1);
}

TEST_F(PssTest, SizeToWindowStretchesPlacesAndKeepsAFiniteScale) {
  SetUpPortList(SHEET_SELROW);
  sheet_->SizeToWindow(0, 600, 400, &ctl_);  // the control takes its place first
  sheet_->SizeToWindow(0, 600, 400, &ctl_);
  const float scale = CPssSheet::Scale();
  ASSERT_TRUE(std::isfinite(scale));
  ASSERT_GT(scale, 0.0f);
  // The pixels the columns take before stretching: 53 width units at the current scale, plus 8.
  // With a scale of 8, for example, that is 432; a 600-pixel window then leaves 600 - 432 - 10 =
  // 158 pixels, or 19.75 units, and column 3 goes from 18 to 37.75.
  const int g = static_cast<int>(53 * scale + 8.0);
  struct Case {
    const char* what;
    UINT type;
    int cx, cy;
    float width3;  // column 3 afterwards
    RECT placed;   // the control in the parent
  } cases[] = {
      {"fits: the spare width less 10 px", 0, 600, 400, 18 + (600 - g - 10) / scale, RECT{5, -1, 600, 400}},
      {"does not fit: 10 px less than the base", 0, 300, 200, 18 + (-10) / scale, RECT{5, -1, 300, 200}},
      {"minimised: nothing", 1, 100, 100, 18 + (-10) / scale, RECT{5, -1, 300, 200}},
  };
  // Column 3 is worked out from its base of 18 at each sizing, not from its present width, so
  // repeated calls do not add up. The minimised case expects the width and place of the case
  // before it, so it must stay last.
  for (const Case& c : cases) {
    sheet_->SizeToWindow(c.type, c.cx, c.cy, &ctl_);
    EXPECT_NEAR(Model().ColWidth(3), c.width3, 0.01) << c.what;
    RECT r;
    // GetWindowRect answers in screen coordinates; both corners are converted so that they can be
    // compared with a place inside the parent.
    GetWindowRect(ctl_.m_hWnd, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ScreenToClient(parent_.m_hWnd, &tl);
    ScreenToClient(parent_.m_hWnd, &br);
    EXPECT_EQ((RECT{tl.x, tl.y, br.x, br.y}), c.placed) << c.what;
  }
  // Tall enough for every row, or not: the vertical bar's width comes off.
  for (int i = 0; i < 30; ++i) sheet_->SetRowText(2 + i, 1, "x");
  sheet_->SizeToWindow(0, 600, 400, &ctl_);
  EXPECT_NEAR(Model().ColWidth(3), 18 + (600 - GetSystemMetrics(SM_CXVSCROLL) - g - 10) / scale, 0.01);
  // A 1-pixel window: the client area has no width, the scale stays.
  sheet_->SizeToWindow(0, 1, 1, &ctl_);
  sheet_->SizeToWindow(0, 1, 1, &ctl_);
  // The scale belongs to the class and not to one sheet, so an infinite or zero value from a
  // window without width would reach other sheets too.
  EXPECT_EQ(CPssSheet::Scale(), scale);
  EXPECT_TRUE(std::isfinite(Model().ColWidth(3)));
}

// Row 1 is boxed throughout. Below it the triangle boxes column j of row r where j >= r - 1 and
// gives the rest a bottom line; the outline boxes j <= r - 1 and leaves the rest bare. A header
// column is boxed itself and moves both limits right by one: row 3 of the triangle goes from
// "BOOOO" to "OBOOO".
TEST_F(PssTest, MatrixBordersAsGrids) {
  // Each cell: 'O' all four sides, 'B' the bottom only, '.' none.
  auto grid = [&] {
    std::vector<std::string> out;
    for (LONG r = 1; r <= Model().maxRows(); ++r) {
      std::string line;
      for (LONG j = 1; j <= Model().maxCols(); ++j) {
        const auto& b = Model().StyleAt(j, r).border;
        const bool l = b[0].style == vbx::kBorderSolid, rt = b[1].style == vbx::kBorderSolid,
                   t = b[2].style == vbx::kBorderSolid, bt = b[3].style == vbx::kBorderSolid;
        // The border array runs left, right, top, bottom. Any other mix of sides becomes '?',
        // which is in no expected grid and so fails the comparison.
        line += (l && rt && t && bt) ? 'O' : (bt && !l && !rt && !t) ? 'B' : (l || rt || t || bt) ? '?' : '.';
      }
      out.push_back(line);
    }
    return out;
  };
  using G = std::vector<std::string>;
  struct Case {
    const char* what;
    DWORD flags;
    G expected;
  } cases[] = {
      {"triangle", SHEET_TRIANGLE, G{"OOOOO", "OOOOO", "BOOOO", "BBOOO", "BBBOO"}},
      {"outline", SHEET_OUTLINE, G{"OOOOO", "O....", "OO...", "OOO..", "OOOO."}},
      {"triangle with a header column", SHEET_TRIANGLE | SHEET_HEADCOL,
       G{"OOOOO", "OOOOO", "OBOOO", "OBBOO", "OBBBO"}},
      {"outline with a header column", SHEET_OUTLINE | SHEET_HEADCOL, G{"OOOOO", "OO...", "OOO..", "OOOO.", "OOOOO"}},
      {"neither", 0, G{".....", ".....", ".....", ".....", "....."}},
  };
  for (const Case& c : cases) {
    sheet_ = std::make_unique<CPssSheet>();
    sheet_->Adapter().SetControl(&ctl_);
    sheet_->InitSheet(12, 5);
    std::vector<COLDESC> cols;
    for (WORD j = 1; j <= 5; ++j) cols.push_back(Col(j, 4, 0x400, 0, ""));
    sheet_->DefineColumns(5, cols.data(), c.flags, nullptr, nullptr, nullptr);
    EXPECT_EQ(sheet_->Resize(5, 5), 0);
    EXPECT_EQ(grid(), c.expected) << c.what;
    EXPECT_EQ(Model().StoredNum(vbx::sp::ReDraw), 1) << c.what;
    // Resize pumps messages as it works, so the count of running pumps must be back at 0 when it
    // returns.
    EXPECT_EQ(CPssSheet::RunningPumps(), 0) << c.what;
  }
}

TEST_F(PssTest, TheRowMapKeepsAtMost1000Entries) {
  DWORD v = 7;
  EXPECT_FALSE(sheet_->GetRowMap(0, &v)) << "no map yet";
  EXPECT_FALSE(sheet_->SetRowMap(0, 1));
  // Asking for 1200 entries succeeds, but only indexes 0 to 999 can be used afterwards.
  ASSERT_TRUE(sheet_->InitRowMap(1200));
  struct Case {
    int index;
    BOOL ok;
  } cases[] = {{0, TRUE}, {999, TRUE}, {1000, FALSE}, {1199, FALSE}, {-1, FALSE}};
  for (const Case& c : cases) {
    v = 7;
    // Each index is read before it is written, so a valid one still shows its starting value.
    EXPECT_EQ(sheet_->GetRowMap(c.index, &v), c.ok) << c.index;
    if (c.ok) {
      EXPECT_EQ(v, 0xFFFFu) << "every entry starts as 0xFFFF";
    }
    EXPECT_EQ(sheet_->SetRowMap(c.index, 42), c.ok) << c.index;
    if (c.ok) {
      ASSERT_TRUE(sheet_->GetRowMap(c.index, &v));
      EXPECT_EQ(v, 42u);
    }
  }
  // Entry 0 held 42 until here. The new map drops that, and its size of 3 makes index 3 the first
  // one refused.
  ASSERT_TRUE(sheet_->InitRowMap(3));
  EXPECT_TRUE(sheet_->GetRowMap(0, &v));
  EXPECT_EQ(v, 0xFFFFu) << "a new map starts over";
  EXPECT_FALSE(sheet_->GetRowMap(3, &v));
}

// The first MarkCell makes a block the size of the sheet at that moment, here 3 rows by 6 columns,
// and later marks are checked against the block, not the sheet. After the growth to 5 rows, row 5
// stays out of reach until the block is freed and made anew.
TEST_F(PssTest, CellMarksKeepTheSheetTheyWereMadeFor) {
  SetUpPortList(SHEET_SELCELL);
  sheet_->EnsureRows(3);
  EXPECT_EQ(sheet_->IsCellMarked(2, 2), 0) << "no mark block";
  EXPECT_EQ(sheet_->MarkCell(2, 2), 1);
  EXPECT_EQ(sheet_->MarkCell(3, 6), 1);
  EXPECT_EQ(sheet_->MarkCell(4, 1), 0) << "below the sheet";
  EXPECT_EQ(sheet_->MarkCell(1, 7), 0) << "right of the sheet";
  sheet_->EnsureRows(5);
  EXPECT_EQ(sheet_->MarkCell(5, 1), 0) << "the sheet grew after the first mark";
  EXPECT_EQ(sheet_->IsCellMarked(5, 1), 0);
  EXPECT_EQ(sheet_->IsCellMarked(2, 2), 1);
  EXPECT_EQ(sheet_->IsCellMarked(3, 6), 1);
  EXPECT_EQ(sheet_->IsCellMarked(2, 3), 0);
  sheet_->FreeCellMarks();
  EXPECT_EQ(sheet_->IsCellMarked(2, 2), 0);
  EXPECT_EQ(sheet_->MarkCell(5, 1), 1) << "a new block for the sheet as it is now";
}

// ---- The pump on the manual clock ------------------------------------------------------

// A window whose messages run a test's handler.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>& Handler() {
  // A window procedure is a plain function and cannot capture, so the test's lambda is kept here.
  // The lambdas hold references to the test's locals, so a test must set this back to nullptr
  // before it ends.
  static std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> h;
  return h;
}
LRESULT PumpWndProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Without a handler, as while the window is being created or after a test has cleared its own,
  // messages get the default treatment.
  if (Handler()) return Handler()(h, m, w, l);
  return DefWindowProc(h, m, w, l);
}
HWND MakePumpWindow() {
  // The class is registered once for the process, as a second registration under the same name
  // would fail, while several tests make such a window.
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = PumpWndProc;
    wc.lpszClassName = "PssPumpWnd";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowEx(0, "PssPumpWnd", "", WS_POPUP, 0, 0, 10, 10, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
}

constexpr UINT kWork = WM_USER + 1;

TEST_F(PssTest, ThePumpReturnsAt100MillisecondsWithMessagesLeft) {
  const HWND w = MakePumpWindow();
  ASSERT_TRUE(w);
  int handled = 0;
  Handler() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m != kWork) return DefWindowProc(h, m, wp, lp);
    ++handled;
    EXPECT_EQ(CPssSheet::RunningPumps(), 1) << "counted while it runs";
    // Time moves only here, so the number of messages handled decides when the pump's deadline is
    // reached.
    win::StepClock(30);  // each message takes 30 ms
    return 0;
  };
  for (int i = 0; i < 10; ++i) PostMessage(w, kWork, 0, 0);
  const DWORD start = GetTickCount();
  sheet_->PumpMessages();
  EXPECT_EQ(handled, 4) << "30, 60, 90 ms are before the deadline; at 120 ms it stops";
  EXPECT_EQ(GetTickCount() - start, 120u);
  EXPECT_EQ(CPssSheet::RunningPumps(), 0);
  // The deadline counts from the start of each pump, so this one also takes four messages, from
  // 120 to 240 ms.
  sheet_->PumpMessages();
  EXPECT_EQ(handled, 8) << "the next pump takes the next ones";
  // The handler goes first because it refers to the local count. Two of the ten messages are still
  // unhandled here, and the last pump clears the queue for the next test.
  Handler() = nullptr;
  DestroyWindow(w);
  win::PumpMessages();
}

TEST_F(PssTest, ACloseDuringATriangleResizeCompletesAfterIt) {
  // The close path of a frame: while a sheet pumps it retries every second.
  const HWND frame = MakePumpWindow();
  ASSERT_TRUE(frame);
  std::vector<std::string> log;
  bool resizing = false;
  constexpr UINT kRetry = 7;
  Handler() = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CLOSE || (m == WM_TIMER && wp == kRetry)) {
      // The close arrives from inside the sheet's own Resize. Freeing the sheet now would leave
      // Resize running on a deleted object, so the handler only sets a timer and tries again.
      if (CPssSheet::RunningPumps() != 0) {
        log.push_back(resizing ? "wait during resize" : "wait");
        win::SetWindowTimer(h, kRetry, 1000);
        return 0;
      }
      // The timer repeats until it is stopped, so it must not outlive the close it was waiting
      // for.
      win::KillWindowTimer(h, kRetry);
      log.push_back(resizing ? "closed during resize" : "closed");
      sheet_.reset();  // the view and its sheet go with the frame
      DestroyWindow(h);
      return 0;
    }
    return DefWindowProc(h, m, wp, lp);
  };
  sheet_->InitSheet(12, 5);
  std::vector<COLDESC> cols;
  for (WORD j = 1; j <= 5; ++j) cols.push_back(Col(j, 4, 0x400, 0, ""));
  sheet_->DefineColumns(5, cols.data(), SHEET_TRIANGLE, nullptr, nullptr, nullptr);
  // Posted, not sent: the message has to wait in the queue until Resize pumps. Sent, it would be
  // handled at once with no pump running, and the sheet would be gone before Resize.
  PostMessage(frame, WM_CLOSE, 0, 0);
  resizing = true;
  sheet_->Resize(5, 5);
  resizing = false;
  // One entry only: the manual clock stands still during Resize, so the 1000 ms retry cannot come
  // due before it returns.
  EXPECT_EQ(log, (std::vector<std::string>{"wait during resize"}));
  EXPECT_EQ(Model().StyleAt(1, 5).border[3].style, vbx::kBorderSolid) << "the borders were finished";
  EXPECT_TRUE(IsWindow(frame));
  // The retry comes due and finds no pump running, so this time the handler frees the sheet and
  // destroys the frame. sheet_ is null from here on and must not be used.
  win::AdvanceClock(1000);
  EXPECT_EQ(log, (std::vector<std::string>{"wait during resize", "closed"}));
  EXPECT_FALSE(IsWindow(frame));
  EXPECT_EQ(sheet_, nullptr);
  Handler() = nullptr;
}

}  // namespace
