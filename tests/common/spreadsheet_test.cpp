// The spreadsheet adapter over a hosted "SSPP20.VBX" control: the shared
// library reference, GetText's kept text, the indexed accessors reading
// Col and Row when they run, the exported-function calls and their clean
// failure when the library or an export is missing.
#include "common/spreadsheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/afx/afx.h"
#include "platform/afx/ddx.h"
#include "platform/afx/vbxhost.h"
#include "platform/vbx/spreadexp.h"
#include "platform/vbx/spreadwnd.h"
#include "platform/win/dialog.h"
#include "platform/win/module.h"

namespace {

// Property numbers for driving the control directly, so the tests can prepare and check cells
// without the adapter they are testing. kCol and kRow choose the current cell that kText then
// writes; kColWidth and kRowHeight are read with a column or row as index.
constexpr WORD kCol = 31, kRow = 50, kColWidth = 33, kRowHeight = 52, kText = 63, kMaxCols = 43, kMaxRows = 44;

// Gives each test a live control with 5 columns and 10 rows but no adapter. The tests build their
// own adapters, and TearDown then requires every library reference to be gone.
class SpreadSheetTest : public ::testing::Test {
 protected:
  // The module and the window class are registered before the control is created, because Create
  // names the library. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    module_ = vbx::RegisterSpreadModule();
    vbx::RegisterSpreadWindowClass();
    AfxEnableVBX();
    ASSERT_TRUE(parent_.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 400, 300, HWND{}, HMENU{}));
    ASSERT_TRUE(ctl_.Create("SSPP20.VBX;SpreadSheet;Spread1", WS_VISIBLE, RECT{0, 0, 300, 200}, &parent_, 1020));
    ctl_.SetNumProperty(kMaxCols, 5);
    ctl_.SetNumProperty(kMaxRows, 10);
    // Taken as a baseline, so the tests count fetched texts relative to it and need not assume
    // that it is zero.
    texts_ = vbx::OutstandingTexts();
  }
  // The adapters are locals of the test body and are gone by now. The parent is destroyed first
  // because the control's window holds a library reference too, and the usage count reaches 0 only
  // after that one is given up.
  void TearDown() override {
    parent_.DestroyWindow();
    // These switches outlast a test. Restoring all of them here also covers a test that an ASSERT
    // ended while an export was still switched off.
    for (const char* e : kExports) win::SetExportAbsent(vbx::kSpreadModule, e, false);
    win::SetModuleMissing(vbx::kSpreadModule, false);
    EXPECT_EQ(CSpreadSheet::LibraryRefs(), 0);
    EXPECT_FALSE(CSpreadSheet::LibraryHandle());
    EXPECT_EQ(GetModuleUsage(module_), 0) << "the adapters and the control window freed the library";
  }

  // Goes through the control, not the adapter, and leaves (col, row) as the current cell. A failed
  // ASSERT returns from this helper only; the calling test goes on.
  void SetCell(LONG col, LONG row, const char* text) {
    ctl_.SetNumProperty(kCol, col);
    ctl_.SetNumProperty(kRow, row);
    ASSERT_TRUE(ctl_.SetStrProperty(kText, text));
  }

  // TearDown restores just the names listed here, so an export that a test switches off must be in
  // this list.
  static constexpr const char* kExports[] = {
      "_SpreadGetText",         "_SSFreeString",         "_SpreadColWidthToTwips", "_SpreadRowHeightToTwips",
      "_SpreadTwipsToColWidth", "_SpreadGetClientArea",  "_SpreadGetColItemData",  "_SpreadSetColItemData",
      "_SpreadGetRowItemData",  "_SpreadSetRowItemData", "_SpreadGetMultiSelItem",
  };

  HINSTANCE module_;
  CWnd parent_;
  CVBControl ctl_;
  std::size_t texts_ = 0;
};

// Two counts are followed: the module's usage goes 1, 2, 2, 2, 1 as the adapters come and go,
// while LibraryRefs counts the adapters themselves and reaches 2.
TEST_F(SpreadSheetTest, TheLibraryIsLoadedOnceAndFreedWithTheLastAdapter) {
  const int window_ref = GetModuleUsage(module_);  // the control's window holds one
  EXPECT_EQ(window_ref, 1);
  auto first = std::make_unique<CSpreadSheet>();
  EXPECT_EQ(CSpreadSheet::LibraryHandle(), module_);
  EXPECT_EQ(GetModuleUsage(module_), window_ref + 1);
  auto second = std::make_unique<CSpreadSheet>();
  EXPECT_EQ(CSpreadSheet::LibraryRefs(), 2);
  EXPECT_EQ(GetModuleUsage(module_), window_ref + 1) << "a second adapter does not load it again";
  // The adapter that loaded the library goes first, which shows that the handle is shared and does
  // not belong to its loader.
  first.reset();
  EXPECT_EQ(CSpreadSheet::LibraryHandle(), module_) << "still held by the second";
  EXPECT_EQ(GetModuleUsage(module_), window_ref + 1);
  second.reset();
  EXPECT_FALSE(CSpreadSheet::LibraryHandle());
  EXPECT_EQ(GetModuleUsage(module_), window_ref);
}

TEST_F(SpreadSheetTest, AMissingLibraryFailsEveryCallAndTheNextAdapterTriesAgain) {
  // Must come before the adapter is made, since the adapter tries to load the library when it is
  // constructed. The control already exists and keeps working.
  win::SetModuleMissing(vbx::kSpreadModule, true);
  auto first = std::make_unique<CSpreadSheet>();
  first->SetControl(&ctl_);
  EXPECT_FALSE(CSpreadSheet::LibraryHandle()) << "an error code is not kept as a handle";
  SetCell(1, 1, "x");
  EXPECT_EQ(first->GetText(1, 1), nullptr);
  EXPECT_TRUE(first->ExportMissing());
  EXPECT_EQ(first->GetMultiSelItem(0), -1);
  EXPECT_TRUE(first->MaxRows().SetNum(12)) << "property calls go to the control, not the library";
  EXPECT_EQ(first->MaxRows().GetNum(), 12);

  win::SetModuleMissing(vbx::kSpreadModule, false);
  auto second = std::make_unique<CSpreadSheet>();
  EXPECT_EQ(CSpreadSheet::LibraryHandle(), module_);
  // The first adapter is neither rebuilt nor given its control again: a call looks at the shared
  // handle when it runs, so the second adapter's successful load serves both.
  char* text = first->GetText(1, 1);
  ASSERT_NE(text, nullptr) << "the first adapter uses the library the second loaded";
  EXPECT_STREQ(text, "x");
  EXPECT_FALSE(first->ExportMissing());
  // The adapter that keeps the text goes while the second one still holds the library.
  first.reset();
  second.reset();
  EXPECT_EQ(vbx::OutstandingTexts(), texts_) << "the kept text is released with the adapter";
}

TEST_F(SpreadSheetTest, GetTextReleasesThePreviousTextAndAnswersNullForAnEmptyCell) {
  CSpreadSheet sheet;
  sheet.SetControl(&ctl_);
  SetCell(1, 2, "alpha");
  SetCell(3, 2, "beta");
  char* a = sheet.GetText(1, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "alpha");
  EXPECT_EQ(vbx::OutstandingTexts(), texts_ + 1);
  char* b = sheet.GetText(3, 2);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b, "beta");
  EXPECT_EQ(vbx::OutstandingTexts(), texts_ + 1) << "the first text was released by the second call";
  // After the second GetText the pointer in a must not be read as text. It is passed here only to
  // ask whether the control still knows it.
  EXPECT_FALSE(vbx::SSFreeString(a)) << "the control no longer knows the first text";
  EXPECT_EQ(sheet.GetText(2, 2), nullptr) << "an empty cell";
  EXPECT_EQ(vbx::OutstandingTexts(), texts_) << "and the previous text is released all the same";
  // A second null answer in a row: nothing is kept by now, so the count has to stay at the
  // baseline and not fall below it.
  EXPECT_EQ(sheet.GetText(4, 9), nullptr);
  EXPECT_EQ(vbx::OutstandingTexts(), texts_);
}

TEST_F(SpreadSheetTest, IndexedAccessorsTakeColAndRowWhenTheyRun) {
  CSpreadSheet sheet;
  sheet.SetControl(&ctl_);
  // Column and row get different values, so an accessor that took its index from the wrong one
  // would show up in the table below.
  ctl_.SetNumProperty(kCol, 3);
  ctl_.SetNumProperty(kRow, 4);
  // The accessors are stored as functions, so each reference is made inside the loop and not while
  // the table is built.
  struct Case {
    const char* what;
    std::function<CSpreadProp()> accessor;
    WORD prop;
    short index;
  } cases[] = {
      {"ColWidth takes Col", [&] { return sheet.ColWidth(); }, 33, 3},
      {"MaxTextColWidth takes Col", [&] { return sheet.MaxTextColWidth(); }, 163, 3},
      {"RowHeight takes Row", [&] { return sheet.RowHeight(); }, 52, 4},
      {"Property161 takes Row", [&] { return sheet.Property161(); }, 161, 4},
      {"SortKey takes its argument", [&] { return sheet.SortKey(2); }, 193, 2},
      {"SortKeyOrder takes its argument", [&] { return sheet.SortKeyOrder(3); }, 192, 3},
      {"Property227 takes its argument", [&] { return sheet.Property227(1); }, 227, 1},
      {"a plain property has index 0", [&] { return sheet.Text(); }, 63, 0},
      {"any number", [&] { return sheet.Prop(140, 6); }, 140, 6},
  };
  for (const Case& c : cases) {
    const CSpreadProp p = c.accessor();
    EXPECT_EQ(p.m_pControl, &ctl_) << c.what;
    EXPECT_EQ(p.m_nPropIndex, c.prop) << c.what;
    EXPECT_EQ(p.m_nArrayIndex, c.index) << c.what;
  }

  // A reference keeps the column and row of its making.
  const CSpreadProp width = sheet.ColWidth();
  const CSpreadProp height = sheet.RowHeight();
  // The current cell moves to (5, 6) after both references were made at (3, 4). The writes below
  // must still land on column 3 and row 4.
  ASSERT_TRUE(sheet.Col().SetNum(5));
  ASSERT_TRUE(sheet.Row().SetNum(6));
  // Read before the writes, so the checks that column 5 and row 6 are unchanged do not rest on any
  // particular default size.
  const float width5 = ctl_.GetFloatProperty(kColWidth, 5);
  const float height6 = ctl_.GetFloatProperty(kRowHeight, 6);
  EXPECT_TRUE(width.SetFloat(17.5f));
  EXPECT_TRUE(height.SetFloat(21.0f));
  EXPECT_EQ(ctl_.GetFloatProperty(kColWidth, 3), 17.5f);
  EXPECT_EQ(ctl_.GetFloatProperty(kColWidth, 5), width5) << "column 5 is current now but was not then";
  EXPECT_EQ(ctl_.GetFloatProperty(kRowHeight, 4), 21.0f);
  EXPECT_EQ(ctl_.GetFloatProperty(kRowHeight, 6), height6);
  EXPECT_EQ(sheet.ColWidth().m_nArrayIndex, 5) << "a new reference reads Col again";
  EXPECT_EQ(width.GetFloat(), 17.5f);
}

TEST_F(SpreadSheetTest, PropertyReferencesWithoutAControlFail) {
  CSpreadSheet sheet;
  EXPECT_EQ(sheet.GetControl(), nullptr);
  EXPECT_FALSE(sheet.MaxRows().SetNum(3));
  EXPECT_FALSE(sheet.FontName().SetText("Arial"));
  EXPECT_FALSE(sheet.FontSize().SetFloat(8.0f));
  EXPECT_EQ(sheet.MaxRows().GetNum(), 0);
  // With no control to read Col from, the index falls back to 0.
  EXPECT_EQ(sheet.ColWidth().m_nArrayIndex, 0);
  EXPECT_EQ(sheet.GetText(1, 1), nullptr) << "no window: the control answers no text";
  // Tells the two failures apart: the null text above comes from the missing window, not from a
  // missing library function.
  EXPECT_FALSE(sheet.ExportMissing());
}

TEST_F(SpreadSheetTest, ExportedFunctionsGetTheControlsWindowAndTheArguments) {
  CSpreadSheet sheet;
  sheet.SetControl(&ctl_);
  LONG twips = 0;
  EXPECT_TRUE(sheet.ColWidthToTwips(10.0f, &twips));
  EXPECT_EQ(twips, 10 * vbx::kTwipsPerColUnit);
  // Feeds the twips of the previous call back in, so the 10 column units have to survive the round
  // trip.
  float width = 0;
  EXPECT_TRUE(sheet.TwipsToColWidth(twips, &width));
  EXPECT_EQ(width, 10.0f);
  EXPECT_TRUE(sheet.RowHeightToTwips(1, 12.0f, &twips));
  EXPECT_EQ(twips, 12 * vbx::kTwipsPerRowUnit);
  // Starting at -1 makes an output that the call leaves untouched fail the checks below.
  LONG cx = -1, cy = -1;
  EXPECT_TRUE(sheet.GetClientArea(&cx, &cy));
  EXPECT_GT(cx, 0);
  EXPECT_GT(cy, 0);
  EXPECT_TRUE(sheet.SetRowItemData(3, 77));
  EXPECT_EQ(sheet.GetRowItemData(3), 77);
  EXPECT_TRUE(sheet.SetColItemData(2, 0x2040));
  EXPECT_EQ(sheet.GetColItemData(2), 0x2040);

  // Walking a multiple selection.
  ASSERT_TRUE(sheet.OperationMode().SetNum(5));
  for (LONG row : {2, 4}) {
    ASSERT_TRUE(sheet.Row().SetNum(row));
    ASSERT_TRUE(sheet.SelModeSelected().SetNum(1));
  }
  EXPECT_EQ(sheet.SelModeSelCount().GetNum(), 2);
  // Each call takes the row to search after and answers the next selected one. With rows 2 and 4
  // selected, 0 gives 2, 2 gives 4, and 4 gives a value of 0 or less, which ends the walk.
  EXPECT_EQ(sheet.GetMultiSelItem(0), 2);
  EXPECT_EQ(sheet.GetMultiSelItem(2), 4);
  EXPECT_LE(sheet.GetMultiSelItem(4), 0);
  EXPECT_FALSE(sheet.ExportMissing());
}

TEST_F(SpreadSheetTest, AMissingExportIsAFailedCallNeverACallThroughNull) {
  CSpreadSheet sheet;
  sheet.SetControl(&ctl_);
  // The item data must not be 0, because 0 is what the getters answer on failure, and the same
  // calls have to count as successes once the export is back.
  ASSERT_TRUE(sheet.SetRowItemData(1, 5));
  ASSERT_TRUE(sheet.SetColItemData(1, 6));
  struct Case {
    const char* exported;
    std::function<bool()> failed;  // the call answered failure
  } cases[] = {
      {"_SpreadGetText", [&] { return sheet.GetText(1, 1) == nullptr; }},
      {"_SpreadColWidthToTwips", [&] { LONG t = 0; return !sheet.ColWidthToTwips(1.0f, &t) && t == 0; }},
      {"_SpreadRowHeightToTwips", [&] { LONG t = 0; return !sheet.RowHeightToTwips(1, 1.0f, &t) && t == 0; }},
      {"_SpreadTwipsToColWidth", [&] { float w = 0; return !sheet.TwipsToColWidth(120, &w) && w == 0; }},
      {"_SpreadGetClientArea", [&] { LONG x = 0, y = 0; return !sheet.GetClientArea(&x, &y) && x == 0; }},
      {"_SpreadGetColItemData", [&] { return sheet.GetColItemData(1) == 0; }},
      {"_SpreadSetColItemData", [&] { return !sheet.SetColItemData(1, 9); }},
      {"_SpreadGetRowItemData", [&] { return sheet.GetRowItemData(1) == 0; }},
      {"_SpreadSetRowItemData", [&] { return !sheet.SetRowItemData(1, 9); }},
      {"_SpreadGetMultiSelItem", [&] { return sheet.GetMultiSelItem(0) <= 0; }},
  };
  // Cell (1, 1) gets a text and row 3 is selected, so that GetText and GetMultiSelItem have
  // something to find when their exports are present.
  SetCell(1, 1, "x");
  ASSERT_TRUE(sheet.OperationMode().SetNum(5));
  ASSERT_TRUE(sheet.Row().SetNum(3));
  ASSERT_TRUE(sheet.SelModeSelected().SetNum(1));
  const HWND hwnd = ctl_.m_hWnd;
  for (const Case& c : cases) {
    // Read afresh for each case, directly from the control's functions, because the successful
    // repeat of a setter changes the data. Column data starts at 6 and is 9 once the
    // _SpreadSetColItemData case has run.
    const LONG col_data = vbx::SpreadGetColItemData(hwnd, 1), row_data = vbx::SpreadGetRowItemData(hwnd, 1);
    win::SetExportAbsent(vbx::kSpreadModule, c.exported, true);
    EXPECT_TRUE(c.failed()) << c.exported;
    EXPECT_TRUE(sheet.ExportMissing()) << c.exported;
    EXPECT_EQ(vbx::SpreadGetColItemData(hwnd, 1), col_data) << c.exported << ": a refused call changed nothing";
    EXPECT_EQ(vbx::SpreadGetRowItemData(hwnd, 1), row_data) << c.exported;
    win::SetExportAbsent(vbx::kSpreadModule, c.exported, false);
    // Runs the same call again. ExportMissing must be clear afterwards, so it speaks of the latest
    // call and does not stay set after one failure.
    EXPECT_FALSE(c.failed()) << c.exported << " found again";
    EXPECT_FALSE(sheet.ExportMissing()) << c.exported;
  }
}

TEST_F(SpreadSheetTest, WithoutTheReleaseFunctionNoTextIsFetched) {
  auto sheet = std::make_unique<CSpreadSheet>();
  sheet->SetControl(&ctl_);
  SetCell(1, 1, "kept");
  SetCell(2, 1, "next");
  char* kept = sheet->GetText(1, 1);
  ASSERT_NE(kept, nullptr);
  // Switched off while a text is already kept. GetText must then refuse before it fetches and
  // leave the kept text alone, as the unchanged count shows.
  win::SetExportAbsent(vbx::kSpreadModule, "_SSFreeString", true);
  EXPECT_EQ(sheet->GetText(2, 1), nullptr);
  EXPECT_TRUE(sheet->ExportMissing());
  EXPECT_EQ(vbx::OutstandingTexts(), texts_ + 1) << "nothing fetched that could not be released";
  EXPECT_STREQ(kept, "kept") << "the kept text stays valid";
  win::SetExportAbsent(vbx::kSpreadModule, "_SSFreeString", false);
  char* next = sheet->GetText(2, 1);
  ASSERT_NE(next, nullptr);
  EXPECT_STREQ(next, "next");
  EXPECT_EQ(vbx::OutstandingTexts(), texts_ + 1) << "the kept text was released then";
  sheet.reset();
  EXPECT_EQ(vbx::OutstandingTexts(), texts_);
}

// A form holding the spreadsheet from a dialog template, bound through the
// data exchange the way the programs' form views do, with the sheet's CLICK
// and LEAVECELL events in its map.
UINT g_vbnClick = AfxRegisterVBEvent("CLICK");
// Event numbers come from registration at run time, so the message map below refers to these
// variables instead of constants.
UINT g_vbnLeaveCell = AfxRegisterVBEvent("LEAVECELL");

class CSheetForm : public CWnd {
 public:
  // Null until DoDataExchange binds it to the control in the dialog.
  CVBControl* m_pSheetCtl = nullptr;
  CSpreadSheet m_sheet;
  LONG clicked_row = 0, clicked_col = 0;
  int leaves = 0;

  // The exchange has to come first: it fills the pointer that the adapter is then given.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_VBControl(dx, 1020, m_pSheetCtl);
    m_sheet.SetControl(m_pSheetCtl);
  }

 protected:
  // Parameters are indexed from the last one fired. CLICK fired with {3, 5} gives 5, the row, at
  // index 0 and 3, the column, at index 1.
  afx_msg void OnSheetClick(UINT, int, CWnd*, void* params) {
    clicked_row = AfxEventParam<LONG>(params, 0);  // the first pointer gives the row
    clicked_col = AfxEventParam<LONG>(params, 1);
  }
  // Index 0 is again the last value fired, here the 0 in {1, 1, 2, 2, 0}. AfxEventParam gives a
  // reference, so the assignment reaches the list of whoever fired the event.
  afx_msg void OnLeaveCell(UINT, int, CWnd*, void* params) {
    ++leaves;
    AfxEventParam<short>(params, 0) = 1;  // Cancel: stay in the cell
  }
  DECLARE_MESSAGE_MAP()
};

// The id 1020 must agree with the dialog item and with DDX_VBControl, or the events do not reach
// these handlers.
BEGIN_MESSAGE_MAP(CSheetForm, CWnd)
  ON_VBXEVENT(g_vbnClick, 1020, OnSheetClick)
  ON_VBXEVENT(g_vbnLeaveCell, 1020, OnLeaveCell)
END_MESSAGE_MAP()

BOOL NoDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(SpreadSheetTest, ASheetFromADialogTemplateServesTheAdapterAndItsEvents) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION;
  t.cx = 297;
  t.cy = 100;
  t.items.push_back(win::DialogItem(kAfxVBControlClass, "SSPP20.VBX;SpreadSheet;Spread1", 1020, WS_VISIBLE, 29, 9,
                                    237, 81));
  HWND dlg = CreateDialogIndirect(HINSTANCE{}, &t, HWND{}, NoDlgProc);
  ASSERT_TRUE(dlg);
  CSheetForm form;
  // The form must have the dialog's window before the exchange runs, because DDX_VBControl looks
  // for control 1020 among that window's children.
  ASSERT_TRUE(form.SubclassWindow(dlg));
  CDataExchange dx(&form, FALSE);
  form.DoDataExchange(&dx);
  ASSERT_NE(form.m_pSheetCtl, nullptr);
  EXPECT_EQ(form.m_pSheetCtl->GetCtlName(), CString("Spread1"));
  ASSERT_NE(vbx::SpreadOf(form.m_pSheetCtl->m_hWnd), nullptr) << "the spreadsheet's own window bound its model";

  CSpreadSheet& sheet = form.m_sheet;
  ASSERT_TRUE(sheet.MaxCols().SetNum(4));
  ASSERT_TRUE(sheet.MaxRows().SetNum(6));
  ASSERT_TRUE(sheet.Col().SetNum(2));
  ASSERT_TRUE(sheet.Row().SetNum(5));
  ASSERT_TRUE(sheet.Text().SetText("port 7"));
  char* text = sheet.GetText(2, 5);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "port 7");
  // The only text is in row 5, so the data reaches down to row 5 although the sheet has 6 rows.
  EXPECT_EQ(sheet.DataRowCnt().GetNum(), 5);

  vbx::SpreadSheet* model = vbx::SpreadOf(form.m_pSheetCtl->m_hWnd);
  EXPECT_TRUE(model->Fire("CLICK", {3, 5}));  // column 3, row 5
  EXPECT_EQ(form.clicked_row, 5);
  EXPECT_EQ(form.clicked_col, 3);
  std::vector<LONG> leave = {1, 1, 2, 2, 0};  // from (1, 1) to (2, 2), Cancel
  // Passes a span over a named vector, so that the handler's write can be read back from it
  // afterwards.
  EXPECT_TRUE(model->Fire("LEAVECELL", std::span<LONG>(leave)));
  EXPECT_EQ(form.leaves, 1);
  EXPECT_EQ(leave.back(), 1) << "the control sees the handler's Cancel";
  // The dialog is not a child of parent_, so TearDown would not reach it. Destroying it here makes
  // the sheet's window give up its library reference before the usage count is checked.
  form.DestroyWindow();
}

}  // namespace
