// "SSPP20.VBX" as the programs reach it: loaded by name, its functions
// looked up by name with their types, called with the control's window.
#include "platform/vbx/spreadexp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/module.h"
#include "tests/platform/vbx/sheetcalls.h"

namespace {

using sheettest::SheetCalls;
namespace sp = vbx::sp;

// Calls the module's exported functions through typed pointers on a window bound to a sheet, and
// compares their answers with the state of that sheet, s. SetUp registers the module, loads it by
// name and then binds hwnd_ to s. other_ is not bound, so calls on it show the answer for a window
// without a sheet. The tests cover who frees a returned text, unit conversions, the client area,
// item data and the walk over selected rows.
class SpreadExpTest : public ::testing::Test, public SheetCalls {
 protected:
  void SetUp() override {
    reg_ = vbx::RegisterSpreadModule();
    lib_ = LoadLibrary("SSPP20.VBX");
    ASSERT_EQ(lib_, reg_);
    ASSERT_TRUE(vbx::BindWindow(hwnd_, &s));
  }
  void TearDown() override {
    FreeLibrary(lib_);
    win::UnregisterModule(vbx::kSpreadModule);
  }
  template <class F>
  F* Proc(const char* name) {
    F* f = win::GetProc<F>(lib_, name);
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HINSTANCE reg_, lib_;
  HWND hwnd_{0x3001};
  HWND other_{0x3002};  // shows no spreadsheet
};

TEST_F(SpreadExpTest, TheModuleExportsEveryFunctionWithItsType) {
  const char* names[] = {"_SpreadGetText",        "_SSFreeString",          "_SpreadColWidthToTwips",
                         "_SpreadRowHeightToTwips", "_SpreadTwipsToColWidth", "_SpreadGetClientArea",
                         "_SpreadGetColItemData", "_SpreadSetColItemData",  "_SpreadGetRowItemData",
                         "_SpreadSetRowItemData", "_SpreadGetMultiSelItem"};
  for (const char* n : names) EXPECT_NE(GetProcAddress(lib_, n), nullptr) << n;
  Proc<vbx::SpreadGetTextFn>("_SpreadGetText");
  Proc<vbx::SSFreeStringFn>("_SSFreeString");
  Proc<vbx::SpreadColWidthToTwipsFn>("_SpreadColWidthToTwips");
  Proc<vbx::SpreadRowHeightToTwipsFn>("_SpreadRowHeightToTwips");
  Proc<vbx::SpreadTwipsToColWidthFn>("_SpreadTwipsToColWidth");
  Proc<vbx::SpreadGetClientAreaFn>("_SpreadGetClientArea");
  Proc<vbx::SpreadGetColItemDataFn>("_SpreadGetColItemData");
  Proc<vbx::SpreadSetColItemDataFn>("_SpreadSetColItemData");
  Proc<vbx::SpreadGetRowItemDataFn>("_SpreadGetRowItemData");
  Proc<vbx::SpreadSetRowItemDataFn>("_SpreadSetRowItemData");
  Proc<vbx::SpreadGetMultiSelItemFn>("_SpreadGetMultiSelItem");
  EXPECT_EQ(vbx::RegisterSpreadModule(), reg_) << "registering again keeps the module";

  std::unique_ptr<vbx::Control> made = vbx::CreateControl("sspp20.vbx", "SpreadSheet");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<vbx::SpreadSheet*>(made.get()), nullptr);
}

TEST_F(SpreadExpTest, GetTextGivesACopyThatLivesUntilItIsFreed) {
  auto getText = Proc<vbx::SpreadGetTextFn>("_SpreadGetText");
  auto freeString = Proc<vbx::SSFreeStringFn>("_SSFreeString");
  Size(3, 3);
  Put(2, 1, "Port 1");
  // Later counts are compared with this one, so texts still out from elsewhere in the process do
  // not matter.
  std::size_t before = vbx::OutstandingTexts();

  char* first = getText(hwnd_, 2, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "Port 1");
  Put(2, 1, "changed");
  char* second = getText(hwnd_, 2, 1);
  EXPECT_STREQ(first, "Port 1") << "a text given out does not change with the cell";
  EXPECT_STREQ(second, "changed");
  EXPECT_EQ(vbx::OutstandingTexts(), before + 2);

  EXPECT_TRUE(freeString(first));
  // A pointer already freed, an array the module did not give out and null are each answered with
  // FALSE and leave the count alone, so second is still out.
  EXPECT_FALSE(freeString(first)) << "a second release frees nothing";
  char foreign[] = "not ours";
  EXPECT_FALSE(freeString(foreign));
  EXPECT_FALSE(freeString(nullptr));
  EXPECT_TRUE(freeString(second));
  EXPECT_EQ(vbx::OutstandingTexts(), before);

  EXPECT_EQ(getText(hwnd_, 1, 1), nullptr) << "an empty cell";
  EXPECT_EQ(getText(hwnd_, 9, 1), nullptr) << "outside the sheet";
  EXPECT_EQ(getText(other_, 2, 1), nullptr) << "a window without a spreadsheet";
  EXPECT_EQ(vbx::OutstandingTexts(), before);
}

TEST_F(SpreadExpTest, TwipsConversions) {
  auto colToTwips = Proc<vbx::SpreadColWidthToTwipsFn>("_SpreadColWidthToTwips");
  auto rowToTwips = Proc<vbx::SpreadRowHeightToTwipsFn>("_SpreadRowHeightToTwips");
  auto twipsToCol = Proc<vbx::SpreadTwipsToColWidthFn>("_SpreadTwipsToColWidth");
  struct Case {
    float width;
    LONG twips;
  } cols[] = {{8.0f, 960}, {0.0f, 0}, {12.5f, 1500}, {0.1f, 12}};
  // A column unit is 120 twips: 12.5 * 120 = 1500 and 0.1 * 120 = 12. The way back allows 0.01 for
  // float rounding. t and w start at -1, so a result of 0 shows that it was written.
  for (const Case& c : cols) {
    LONG t = -1;
    EXPECT_TRUE(colToTwips(hwnd_, c.width, &t));
    EXPECT_EQ(t, c.twips) << c.width;
    float w = -1;
    EXPECT_TRUE(twipsToCol(hwnd_, c.twips, &w));
    EXPECT_NEAR(w, c.width, 0.01f) << c.twips;
  }
  LONG t = -1;
  // Row heights are in points of 20 twips: 13 * 20 = 260. 11.2 has no exact float form, yet the
  // result must be 224 and not 223.
  EXPECT_TRUE(rowToTwips(hwnd_, 1, 13.0f, &t));
  EXPECT_EQ(t, 260);
  EXPECT_TRUE(rowToTwips(hwnd_, 1, 11.2f, &t));
  EXPECT_EQ(t, 224);
  EXPECT_FALSE(colToTwips(hwnd_, 1.0f, nullptr));
  EXPECT_FALSE(twipsToCol(hwnd_, 100, nullptr));
  EXPECT_FALSE(rowToTwips(other_, 1, 1.0f, &t));
}

TEST_F(SpreadExpTest, ClientAreaIsWhatTheWindowLastGave) {
  auto area = Proc<vbx::SpreadGetClientAreaFn>("_SpreadGetClientArea");
  LONG cx = -1, cy = -1;
  // Before any size is given the call still succeeds and writes 0 over the -1.
  EXPECT_TRUE(area(hwnd_, &cx, &cy));
  EXPECT_EQ(cx, 0);
  EXPECT_EQ(cy, 0);
  s.SetClientArea(5400, 2880);
  EXPECT_TRUE(area(hwnd_, &cx, &cy));
  EXPECT_EQ(cx, 5400);
  EXPECT_EQ(cy, 2880);
  EXPECT_FALSE(area(hwnd_, &cx, nullptr));
  EXPECT_FALSE(area(other_, &cx, &cy));
}

TEST_F(SpreadExpTest, ItemDataOfRowsAndColumns) {
  auto getCol = Proc<vbx::SpreadGetColItemDataFn>("_SpreadGetColItemData");
  auto setCol = Proc<vbx::SpreadSetColItemDataFn>("_SpreadSetColItemData");
  auto getRow = Proc<vbx::SpreadGetRowItemDataFn>("_SpreadGetRowItemData");
  auto setRow = Proc<vbx::SpreadSetRowItemDataFn>("_SpreadSetRowItemData");
  Size(3, 4);
  // 0x100040 would lose its upper part in 16 bits, and -7 must come back with its sign.
  EXPECT_TRUE(setCol(hwnd_, 2, 0x100040));
  EXPECT_TRUE(setRow(hwnd_, 4, -7));
  EXPECT_EQ(getCol(hwnd_, 2), 0x100040);
  EXPECT_EQ(getRow(hwnd_, 4), -7);
  // 0 is the answer for data not yet set, for a row past the end and for a window without a sheet,
  // so a caller cannot tell these from a stored 0.
  EXPECT_EQ(getCol(hwnd_, 1), 0);
  EXPECT_FALSE(setCol(hwnd_, 4, 1)) << "beyond MaxCols";
  EXPECT_FALSE(setRow(hwnd_, -1, 1));
  EXPECT_EQ(getRow(hwnd_, 5), 0);
  EXPECT_FALSE(setRow(other_, 1, 1));
  EXPECT_EQ(getCol(other_, 2), 0);
}

// How a list deselects everything: walk the selected rows from 0, at most
// SelModeSelCount of them, deselecting each.
TEST_F(SpreadExpTest, WalkingTheMultipleSelection) {
  auto next = Proc<vbx::SpreadGetMultiSelItemFn>("_SpreadGetMultiSelItem");
  Size(2, 8);
  Set(sp::OperationMode, vbx::kModeExtendedSelect);
  for (LONG r : {2, 5, 6}) {
    At(1, r);
    Set(sp::SelModeSelected, 1);
  }
  std::vector<LONG> walked;
  LONG count = Num(sp::SelModeSelCount);
  // next gives the first selected row after the one passed: 0 gives 2, 2 gives 5, 5 gives 6. The
  // loop ends at a row of 0 or less or after count steps, so it stops even if the walk reports no
  // end.
  for (LONG row = next(hwnd_, 0), n = 0; row > 0 && n < count; row = next(hwnd_, row), ++n) walked.push_back(row);
  EXPECT_EQ(walked, (std::vector<LONG>{2, 5, 6}));
  // Deselecting waits until the walk is over, so the selection does not change under it.
  for (LONG r : walked) {
    At(1, r);
    Set(sp::SelModeSelected, 0);
  }
  EXPECT_EQ(Num(sp::SelModeSelCount), 0);
  // With nothing selected, or no sheet, the answer ends the loop above before its first step.
  EXPECT_LE(next(hwnd_, 0), 0);
  EXPECT_LE(next(other_, 0), 0);
}

}  // namespace
