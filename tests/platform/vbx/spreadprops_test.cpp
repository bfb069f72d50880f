// The control's property table: which numbers exist, the names the programs
// use, values kept by properties without behaviour, indexed properties, the
// checks on values, and what reading the looks and widths gives.
#include <gtest/gtest.h>

#include <string>

#include "platform/vbx/spread.h"
#include "tests/platform/vbx/sheetcalls.h"

namespace {

using sheettest::SheetCalls;
namespace sp = vbx::sp;

// Drives one sheet through its property calls and checks both what reads back and what reached the
// sheet's own state. Properties are addressed by number or by name, some with an array index; cell
// settings go to the current cell or, in block mode, to the marked block. Refused calls answer
// with an error code and must leave earlier values as they were. The test framework builds the
// fixture anew for each test, so no setting carries over from one to the next.
class SpreadPropsTest : public ::testing::Test, public SheetCalls {};

TEST_F(SpreadPropsTest, NumbersZeroTo250ExistExceptFive) {
  // Five numbers up to 250 have no property; running on to 260 also shows that the table ends at
  // 250.
  for (WORD i = 0; i <= 260; ++i) {
    bool absent = i == 14 || i == 228 || i == 235 || i == 236 || i == 248 || i > 250;
    EXPECT_EQ(s.FindProp(i) == nullptr, absent) << i;
  }
  vbx::Value v;
  EXPECT_EQ(s.GetProp(WORD{14}, 0, v), vbx::kErrNoProperty);
  EXPECT_EQ(s.SetNum(248, 1), vbx::kErrNoProperty);
}

TEST_F(SpreadPropsTest, NamesAreThoseTheProgramsUse) {
  struct Case {
    const char* name;
    WORD number;
  } cases[] = {{"FontBold", 5},        {"Action", 21},          {"Clip", 30},           {"ColWidth", 33},
               {"MaxRows", 44},        {"Property62", 62},      {"Text", 63},           {"BlockMode", 91},
               {"PrintHeader", 124},   {"OperationMode", 153},  {"MaxTextColWidth", 163}, {"DataRowCnt", 166},
               {"SortKeyOrder", 192},  {"SortKey", 193},        {"CellBorderColor", 209}, {"TypeHAlign", 233},
               {"SelModeIndex", 245},  {"SelModeSelected", 247}, {"Property92", 92},    {"Property0", 0}};
  for (const Case& c : cases) {
    const vbx::PropDesc* p = s.FindProp(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->index, c.number) << c.name;
  }
  EXPECT_EQ(s.FindProp("maxrows"), s.FindProp(WORD{44})) << "names match without case";
  EXPECT_EQ(s.FindProp("NoSuchProperty"), nullptr);
  EXPECT_EQ(s.SetProp("Row", 0, vbx::Value{LONG{7}}), vbx::kOk);
  EXPECT_EQ(s.row(), 7);
}

TEST_F(SpreadPropsTest, PropertiesWithoutBehaviourKeepTheirValues) {
  // Sheet set-up settings of the programs.
  Set(92, 3);
  Set(174, 1);
  SetT(190, "kept as text");
  SetF(176, 2.5f);
  EXPECT_EQ(Num(92), 3);
  EXPECT_EQ(Num(174), 1);
  EXPECT_EQ(Txt(190), "kept as text");
  EXPECT_EQ(Flt(176), 2.5f);
  EXPECT_EQ(Num(97), 0) << "never set";
  // Properties with a meaning the model does not use are kept too.
  Set(sp::GrayAreaBackColor, 0xC0C0C0);
  Set(sp::ReDraw, 0);
  EXPECT_EQ(Num(sp::GrayAreaBackColor), 0xC0C0C0);
  EXPECT_EQ(Num(sp::ReDraw), 0);
  // Indexed ones by their array index.
  Set(227, 11, 1);
  // The third argument is the array index. Entries are kept apart: 227 holds 11 at 1 and 22 at 2,
  // and 161 stays 0 at 6 although 5 was set.
  Set(227, 22, 2);
  Set(161, 33, 5);
  EXPECT_EQ(Num(227, 1), 11);
  EXPECT_EQ(Num(227, 2), 22);
  EXPECT_EQ(Num(161, 5), 33);
  EXPECT_EQ(Num(161, 6), 0);
  // CursorStyle per CursorType.
  Set(sp::CursorType, 6);
  // CursorType chooses which style is written or read. Type 6 gets 2, then type 0 gets 3; back at
  // type 6 the answer must be 2, so the second write did not replace the first.
  Set(sp::CursorStyle, 2);
  Set(sp::CursorType, 0);
  Set(sp::CursorStyle, 3);
  EXPECT_EQ(Num(sp::CursorStyle), 3);
  Set(sp::CursorType, 6);
  EXPECT_EQ(Num(sp::CursorStyle), 2);
}

TEST_F(SpreadPropsTest, CellSettingsWithoutANameAreKeptPerCell) {
  Size(3, 3);
  // Header cells get 84 = 1, the others 0, as the sheets format them.
  Set(sp::BlockMode, 1);
  // In block mode one Set reaches every cell of the block: row 1 gets 84 = 1, rows 2 and 3 get 84
  // = 0 and 83 = 1.
  Block(1, 1, 3, 1);
  Set(84, 1);
  Set(62, 0);
  Block(1, 2, 3, 3);
  Set(84, 0);
  Set(83, 1);
  Set(sp::BlockMode, 0);
  At(2, 1);
  EXPECT_EQ(Num(84), 1);
  EXPECT_EQ(Num(83), 0);
  At(2, 3);
  EXPECT_EQ(Num(84), 0);
  EXPECT_EQ(Num(83), 1);
  // The cell style keeps property 84 in extra[2]: (3, 3) has 84 = 0 and 83 = 1 and gives 0 here,
  // (3, 1) has 84 = 1 and gives 1.
  EXPECT_EQ(s.StyleAt(3, 3).extra[2], 0);
  EXPECT_EQ(s.StyleAt(3, 1).extra[2], 1);
}

TEST_F(SpreadPropsTest, CellLooksReadBackAsSet) {
  Size(2, 2);
  At(1, 1);
  SetT(sp::FontName, "Arial");
  SetF(sp::FontSize, 9.0f);
  Set(sp::FontUnderline, 1);
  Set(sp::CellType, vbx::kCellFloat);
  Set(sp::TypeFloatDecimalPlaces, 3);
  SetT(sp::TypeFloatMin, "-99999999");
  // The limits are passed as text: 4294967295 is beyond a signed 32-bit number, and a float could
  // not hold it exactly.
  SetT(sp::TypeFloatMax, "4294967295");
  Set(sp::TypeIntegerMin, -99999);
  Set(sp::TypeHAlign, vbx::kAlignRight);
  Set(sp::Lock, 1);
  EXPECT_EQ(Txt(sp::FontName), "Arial");
  EXPECT_EQ(Flt(sp::FontSize), 9.0f);
  EXPECT_EQ(Num(sp::FontUnderline), 1);
  EXPECT_EQ(Num(sp::FontBold), 0);
  EXPECT_EQ(Num(sp::CellType), vbx::kCellFloat);
  EXPECT_EQ(Num(sp::TypeFloatDecimalPlaces), 3);
  EXPECT_EQ(Txt(sp::TypeFloatMin), "-99999999");
  EXPECT_EQ(Txt(sp::TypeFloatMax), "4294967295");
  EXPECT_EQ(Num(sp::TypeIntegerMin), -99999);
  EXPECT_EQ(Num(sp::TypeHAlign), vbx::kAlignRight);
  EXPECT_EQ(Num(sp::Lock), 1);
  At(2, 2);
  EXPECT_EQ(Txt(sp::FontName), "MS Sans Serif") << "the default font";
  // A number cell keeps its text exactly, padding included.
  Put(1, 1, "12 ");
  EXPECT_EQ(Get(1, 1), "12 ");
}

TEST_F(SpreadPropsTest, IndexedPropertiesUseTheArrayIndexNotTheCurrentCell) {
  Size(3, 3);
  At(1, 1);
  // The current cell is (1, 1), but the index names the target: column 2 gets 15 and row 0 gets
  // 13, while column 1 keeps its default of 8.
  SetF(sp::ColWidth, 15.0f, 2);
  SetF(sp::RowHeight, 13.0f, 0);
  EXPECT_EQ(s.ColWidth(2), 15.0f);
  EXPECT_EQ(s.ColWidth(1), 8.0f);
  EXPECT_EQ(s.RowHeight(0), 13.0f);
  SetF(sp::ColWidth, 4.0f, -1);
  EXPECT_EQ(s.ColWidth(2), 4.0f) << "-1 sets every column";
  // The sheet had three columns when -1 was used, so column 4 can only get its 4.0 from a default
  // that -1 changed as well.
  Set(sp::MaxCols, 4);
  EXPECT_EQ(s.ColWidth(4), 4.0f) << "and the width of new ones";

  Set(sp::SortKey, 2, 1);
  Set(sp::SortKeyOrder, 2, 1);
  EXPECT_EQ(Num(sp::SortKey, 1), 2);
  EXPECT_EQ(Num(sp::SortKey, 3), 0);
  // Sort keys count from 1 to 3, so 0 and 4 are both just outside.
  EXPECT_EQ(s.SetNum(sp::SortKey, 1, 0), vbx::kErrBadArrayIndex);
  EXPECT_EQ(s.SetNum(sp::SortKey, 1, 4), vbx::kErrBadArrayIndex);
  EXPECT_EQ(s.SetNum(sp::SortKeyOrder, 3, 1), vbx::kErrInvalidValue);
}

TEST_F(SpreadPropsTest, ValuesOutOfRangeOrOfTheWrongKindAreRefusedAndChangeNothing) {
  Size(3, 3);
  struct Case {
    const char* what;
    WORD prop;
    vbx::Value value;
    int rc;
  } cases[] = {
      {"negative MaxRows", sp::MaxRows, LONG{-1}, vbx::kErrInvalidValue},
      {"MaxCols beyond the limit", sp::MaxCols, LONG{vbx::kMaxColLimit + 1}, vbx::kErrInvalidValue},
      {"Col below -1", sp::Col, LONG{-2}, vbx::kErrInvalidValue},
      {"OperationMode 6", sp::OperationMode, LONG{6}, vbx::kErrInvalidValue},
      {"TypeHAlign 3", sp::TypeHAlign, LONG{3}, vbx::kErrInvalidValue},
      {"FontSize 0", sp::FontSize, 0.0f, vbx::kErrInvalidValue},
      {"a number for Text", sp::Text, LONG{5}, vbx::kErrTypeMismatch},
      {"a text for MaxRows", sp::MaxRows, std::string("9"), vbx::kErrTypeMismatch},
      {"TypeFloatMax not a number", sp::TypeFloatMax, std::string("lots"), vbx::kErrInvalidValue},
      {"read-only DataRowCnt", sp::DataRowCnt, LONG{1}, vbx::kErrReadOnly},
      {"read-only MaxTextColWidth", sp::MaxTextColWidth, 1.0f, vbx::kErrReadOnly},
      {"Action 0", sp::Action, LONG{0}, vbx::kErrInvalidValue},
      {"Action beyond 16 bits", sp::Action, LONG{70000}, vbx::kErrInvalidValue},
  };
  // The kind of a value is checked as well as its range: LONG{5} for Text is a mismatch, LONG{-1}
  // for MaxRows is out of range. 70000 must be refused as it stands, since cut to 16 bits it would
  // become 4464.
  for (const Case& c : cases) EXPECT_EQ(s.SetProp(c.prop, 0, c.value), c.rc) << c.what;
  EXPECT_EQ(Num(sp::MaxRows), 3);
  EXPECT_EQ(Num(sp::MaxCols), 3);
  EXPECT_EQ(Num(sp::Col), 1);
  vbx::Value v;
  EXPECT_EQ(s.GetProp(sp::Action, 0, v), vbx::kErrWriteOnly);
  LONG n = 0;
  EXPECT_EQ(s.GetNum(sp::Text, n), vbx::kErrTypeMismatch);
  // A float for a number property is rounded; a number for a float converts.
  EXPECT_EQ(s.SetFloat(sp::MaxRows, 4.6f), vbx::kOk);
  // 4.6 goes to the nearest number, 5; cutting off the fraction would give 4.
  EXPECT_EQ(Num(sp::MaxRows), 5);
  EXPECT_EQ(s.SetNum(sp::FontSize, 10), vbx::kOk);
  EXPECT_EQ(Flt(sp::FontSize), 10.0f);
}

TEST_F(SpreadPropsTest, MaxTextColWidthFollowsTheLongestTextOfTheColumn) {
  Size(2, 3);
  EXPECT_EQ(Flt(sp::MaxTextColWidth, 1), 0.0f);
  Put(1, 0, "TimeStamp");
  // Row 0 counts too: the header text alone already gives the column a width.
  float header = Flt(sp::MaxTextColWidth, 1);
  EXPECT_GT(header, 0.0f);
  Put(1, 2, "01/02/97 10:11:12");
  float longer = Flt(sp::MaxTextColWidth, 1);
  EXPECT_GT(longer, header);
  At(1, 2);
  SetF(sp::FontSize, 16.0f);
  EXPECT_GT(Flt(sp::MaxTextColWidth, 1), longer) << "a bigger font needs more room";
  EXPECT_EQ(Flt(sp::MaxTextColWidth, 2), 0.0f);

  // The window gives real metrics: 100 twips a character.
  s.SetTextMeasure([](const vbx::CellStyle&, const std::string&, std::string_view t) {
    return static_cast<LONG>(t.size() * 100);
  });
  // The longest text has 17 characters, so 1700 twips, and at 120 twips to a column unit that is
  // about 14.17. This measure ignores the style, so the 16-point font no longer adds to the width.
  EXPECT_FLOAT_EQ(Flt(sp::MaxTextColWidth, 1), 17 * 100 / 120.0f);
  float w = 0;
  // The sheet has two columns, so 9 is an error and not an empty column of width 0.
  EXPECT_EQ(s.GetFloat(sp::MaxTextColWidth, w, 9), vbx::kErrBadArrayIndex);
}

}  // namespace
