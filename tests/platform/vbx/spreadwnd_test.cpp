// The spreadsheet's window under the null host: creation binds a model and
// destruction frees it, property sets repaint (or not, under ReDraw 0),
// scroll bars and keys scroll the part after the frozen rows, mouse and
// keys raise the control's events with their arguments (a table of input
// sequences), painting draws the cells and hands owner-drawn cells to
// "DRAWITEM", and the print actions print pages with the header and footer.
#include "platform/vbx/spreadwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/vbx/spreadexp.h"
#include "platform/win/gdi.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/surface.h"
#include "tests/platform/win/wintest.h"

namespace {

namespace sp = vbx::sp;
namespace sa = vbx::sa;
using wintest::ClickAt;
using wintest::Key;

// Logs every event as "NAME arg arg ..." (the arguments as raised); a
// script may change them, as a program's handler does.
struct LogSink : vbx::EventSink {
  std::vector<std::string> log;
  std::function<void(const std::string&, std::span<LONG>)> script;
  void OnEvent(vbx::Control&, int, const vbx::EventDesc& d, std::span<LONG> args) override {
    std::string s(d.name);
    for (LONG a : args) s += " " + std::to_string(a);
    log.push_back(s);
    if (script) script(std::string(d.name), args);
  }
};

// Pixel sizes at 96 dpi: columns of 8 units are 64 pixels, rows of 12
// points 16 pixels; the header column and row come first.
constexpr int kColPx = 64, kRowPx = 16;

class SpreadWndTest : public wintest::WindowFixture {
 public:
  void SetUp() override {
    WindowFixture::SetUp();
    vbx::RegisterSpreadModule();
    parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
    MakeSheet();
  }
  void MakeSheet() {
    sheet = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, parent, HMENU{1}, HINSTANCE{},
                         nullptr);
    ASSERT_TRUE(sheet);
    s = vbx::SpreadOf(sheet);
    ASSERT_NE(s, nullptr);
    s->SetEventSink(&sink);
    Set(sp::MaxCols, 3);
    Set(sp::MaxRows, 20);
    for (LONG r = 1; r <= 5; ++r) Put(1, r, "r" + std::to_string(r));
    Set(sp::Row, 1);
  }
  void TearDown() override {
    if (s) s->SetEventSink(nullptr);
    win::ForgetWindowRecordings();
    WindowFixture::TearDown();
  }
  void Set(WORD prop, LONG v, int index = 0) { ASSERT_EQ(s->SetNum(prop, v, index), vbx::kOk) << prop; }
  void SetT(WORD prop, std::string_view v) { ASSERT_EQ(s->SetText(prop, v), vbx::kOk) << prop; }
  void Put(LONG col, LONG row, const std::string& text) {
    Set(sp::Col, col);
    Set(sp::Row, row);
    SetT(sp::Text, text);
  }
  // The centre of a cell, client coordinates of the sheet (no scrolling).
  static POINT CellPoint(LONG col, LONG row) {
    return POINT{col * kColPx + kColPx / 2, row * kRowPx + kRowPx / 2};
  }
  POINT CellScreen(LONG col, LONG row) const { return wintest::ScreenPoint(sheet, CellPoint(col, row)); }
  void Drag(POINT from, POINT to) {
    win::MouseInput(WM_MOUSEMOVE, from);
    win::MouseInput(WM_LBUTTONDOWN, from);
    win::MouseInput(WM_MOUSEMOVE, to);
    win::MouseInput(WM_LBUTTONUP, to);
    wintest::Pump();
    win::StepClock(GetDoubleClickTime() + 1);
  }
  bool NeedsPaint() const {
    RECT r;
    return GetUpdateRect(sheet, &r, FALSE) != FALSE;
  }

  HWND parent, sheet;
  vbx::SpreadSheet* s = nullptr;
  LogSink sink;
};

TEST_F(SpreadWndTest, TheWindowMakesBindsAndFreesItsSheet) {
  EXPECT_EQ(vbx::WindowOf(s), sheet);
  EXPECT_EQ(vbx::ControlOf(sheet), s);
  EXPECT_NE(GetWindowLong(sheet, GWL_STYLE) & WS_VSCROLL, 0) << "20 rows do not fit: a vertical bar";
  EXPECT_EQ(GetWindowLong(sheet, GWL_STYLE) & WS_HSCROLL, 0) << "3 columns fit";

  // The client area in twips through the export, as the programs read it.
  RECT c;
  GetClientRect(sheet, &c);
  LONG w = 0, h = 0;
  ASSERT_TRUE(vbx::SpreadGetClientArea(sheet, &w, &h));
  EXPECT_EQ(w, c.right * 15);
  EXPECT_EQ(h, c.bottom * 15);
  MoveWindow(sheet, 0, 0, 200, 100, TRUE);
  GetClientRect(sheet, &c);
  ASSERT_TRUE(vbx::SpreadGetClientArea(sheet, &w, &h));
  EXPECT_EQ(w, c.right * 15);
  EXPECT_EQ(h, c.bottom * 15);

  // A second window has its own sheet; destroying one unbinds it.
  HWND other = CreateWindow("SpreadSheet", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent, HMENU{2},
                            HINSTANCE{}, nullptr);
  ASSERT_TRUE(other);
  vbx::SpreadSheet* second = vbx::SpreadOf(other);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, s);
  DestroyWindow(other);
  EXPECT_EQ(vbx::SpreadOf(other), nullptr);
  EXPECT_EQ(vbx::ControlOf(sheet), s) << "the other sheet is untouched";
  s->SetEventSink(nullptr);
  DestroyWindow(sheet);
  EXPECT_EQ(vbx::SpreadOf(sheet), nullptr);
  s = nullptr;
}

TEST_F(SpreadWndTest, ShownChangesRepaintUnlessReDrawIsOff) {
  UpdateWindow(sheet);
  ASSERT_FALSE(NeedsPaint());
  Set(sp::Col, 2);  // moving the current cell shows nothing new
  Set(sp::Row, 2);
  EXPECT_FALSE(NeedsPaint());
  SetT(sp::Text, "new");
  EXPECT_TRUE(NeedsPaint());
  UpdateWindow(sheet);

  Set(sp::ReDraw, 0);
  SetT(sp::Text, "hidden");
  Set(sp::BackColor, 0x00FF00);
  Set(sp::MaxRows, 40);
  EXPECT_FALSE(NeedsPaint()) << "painting is suspended";
  Set(sp::ReDraw, 1);
  EXPECT_TRUE(NeedsPaint());
  UpdateWindow(sheet);
  const auto texts = win::WindowRecording(sheet).Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "hidden"), texts.end());
}

TEST_F(SpreadWndTest, ScrollBarsAndKeysScrollThePartAfterTheFrozenRows) {
  Set(sp::RowsFrozen, 1);
  // 200 pixels less the header row and row 1 leave room for 10 whole rows
  // (rows 2..11 at the top, 11..20 at the end).
  int lo = 0, hi = 0;
  GetScrollRange(sheet, SB_VERT, &lo, &hi);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 11);
  SendMessage(sheet, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(s->topRow(), 3);
  EXPECT_EQ(GetScrollPos(sheet, SB_VERT), 3);
  SendMessage(sheet, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(s->topRow(), 11);
  SendMessage(sheet, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(s->topRow(), 11) << "not past the end";
  SendMessage(sheet, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(5, 0));
  EXPECT_EQ(s->topRow(), 5);
  SendMessage(sheet, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(s->topRow(), 2);

  // The frozen row stays at the top; row 2 has scrolled away.
  Put(1, 2, "second");
  SendMessage(sheet, WM_VSCROLL, SB_LINEDOWN, 0);
  win::WindowRecording(sheet).Clear();
  UpdateWindow(sheet);
  auto texts = win::WindowRecording(sheet).Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "r1"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "second"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "r3"), texts.end());

  // Keys keep the active cell in view.
  SetFocus(sheet);
  Key(VK_END, false, true);
  EXPECT_EQ(s->activeRow(), 20);
  EXPECT_EQ(s->activeCol(), 3);
  EXPECT_EQ(s->topRow(), 11);
  Key(VK_HOME, false, true);
  EXPECT_EQ(s->activeRow(), 1);
  EXPECT_EQ(s->topRow(), 2) << "ctrl+home scrolls home";
  for (int i = 0; i < 12; ++i) Key(VK_DOWN);
  EXPECT_EQ(s->activeRow(), 13);
  EXPECT_EQ(s->topRow(), 4);

  // Go to cell (action 1) with Position 0 puts the cell at the top.
  Set(sp::Row, 8);
  Set(sp::Col, 1);
  Set(sp::Position, 0);
  Set(sp::Action, sa::GoToCell);
  EXPECT_EQ(s->topRow(), 8);
  EXPECT_EQ(GetScrollPos(sheet, SB_VERT), 8);

  // Fewer rows than fit: no bar, back at the top.
  Set(sp::MaxRows, 5);
  EXPECT_EQ(GetWindowLong(sheet, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_EQ(s->topRow(), 2);
}

// The thumb's position arrives as a 16-bit word: rows past 32767 are
// positions like the others, not negative numbers.
TEST_F(SpreadWndTest, TheThumbReachesRowsPast32767) {
  Set(sp::MaxRows, 60000);
  int lo = 0, hi = 0;
  GetScrollRange(sheet, SB_VERT, &lo, &hi);
  ASSERT_GT(hi, 50000);
  for (UINT code : {UINT{SB_THUMBTRACK}, UINT{SB_THUMBPOSITION}}) {
    SendMessage(sheet, WM_VSCROLL, code, MAKELPARAM(40000, 0));
    EXPECT_EQ(s->topRow(), 40000) << code;
    SendMessage(sheet, WM_VSCROLL, SB_TOP, 0);
  }
}

// Lowering MaxRows or MaxCols below the active cell leaves the keys
// working: they move from the nearest cell that is still there.
TEST_F(SpreadWndTest, KeysMoveAfterTheSheetShrankUnderTheActiveCell) {
  SetFocus(sheet);
  Key(VK_END, false, true);
  ASSERT_EQ(s->activeRow(), 20);
  ASSERT_EQ(s->activeCol(), 3);
  Set(sp::MaxRows, 10);
  Set(sp::MaxCols, 2);
  Key(VK_UP);
  EXPECT_EQ(s->activeRow(), 9);
  EXPECT_EQ(s->activeCol(), 2);
}

struct EventCase {
  const char* name;
  std::function<void(SpreadWndTest&)> setup;  // may be null
  std::function<void(SpreadWndTest&)> input;
  std::vector<std::string> events;
  std::function<void(SpreadWndTest&)> check;  // may be null
};

using SpreadEventsTest = SpreadWndTest;

TEST_F(SpreadEventsTest, InputRaisesTheControlsEvents) {
  using T = SpreadWndTest;
  // The active cell starts at (1, 1); rows 1..5 hold text in column 1.
  const std::string leave11to23 = "LEAVECELL 1 1 2 3 0", leaveRow1to3 = "LEAVEROW 1 0 0 0 3 0 0";
  const EventCase cases[] = {
      {"a press on a data cell moves there and clicks", nullptr,
       [](T& t) { ClickAt(t.CellScreen(2, 3)); },
       {leave11to23, leaveRow1to3, "ENTERROW 3 0", "CLICK 2 3"},
       [](T& t) {
         EXPECT_EQ(t.s->activeCol(), 2);
         EXPECT_EQ(t.s->activeRow(), 3);
         EXPECT_EQ(t.s->col(), 1) << "Col and Row are the program's";
       }},
      {"a press on the active cell only clicks", nullptr, [](T& t) { ClickAt(t.CellScreen(1, 1)); },
       {"CLICK 1 1"}, nullptr},
      {"a press on a column header", nullptr, [](T& t) { ClickAt(t.CellScreen(2, 0)); }, {"CLICK 2 0"},
       [](T& t) { EXPECT_EQ(t.s->activeCol(), 1); }},
      {"a press on a row header", nullptr, [](T& t) { ClickAt(t.CellScreen(0, 4)); }, {"CLICK 0 4"}, nullptr},
      {"a press on the corner", nullptr, [](T& t) { ClickAt(t.CellScreen(0, 0)); }, {"CLICK 0 0"}, nullptr},
      {"a press beside the cells raises nothing", nullptr,
       [](T& t) { ClickAt(wintest::ScreenPoint(t.sheet, POINT{4 * kColPx + 10, 40})); }, {}, nullptr},
      {"a double click", nullptr, [](T& t) { wintest::DoubleClickAt(t.CellScreen(2, 3)); },
       {leave11to23, leaveRow1to3, "ENTERROW 3 0", "CLICK 2 3", "DBLCLICK 2 3"}, nullptr},
      {"a double click on a header", nullptr, [](T& t) { wintest::DoubleClickAt(t.CellScreen(3, 0)); },
       {"CLICK 3 0", "DBLCLICK 3 0"}, nullptr},
      {"a right press gives the point in twips", nullptr,
       [](T& t) { ClickAt(t.CellScreen(2, 3), WM_RBUTTONDOWN); },
       {"RIGHTCLICK 1 2 3 " + std::to_string(CellPoint(2, 3).x * 15) + " " + std::to_string(CellPoint(2, 3).y * 15)},
       [](T& t) { EXPECT_EQ(t.s->activeRow(), 1) << "a right press does not move"; }},
      {"an arrow key moves", nullptr, [](T&) { Key(VK_DOWN); },
       {"KEYDOWN 40 0", "LEAVECELL 1 1 1 2 0", "LEAVEROW 1 0 0 0 2 0 0", "ENTERROW 2 0"}, nullptr},
      {"ctrl+end goes to the last cell; rows past the data are new", nullptr,
       [](T&) { Key(VK_END, false, true); },
       {"KEYDOWN 17 2", "KEYDOWN 35 2", "LEAVECELL 1 1 3 20 0", "LEAVEROW 1 0 0 0 20 0 0", "ENTERROW 20 1"},
       nullptr},
      {"leaving the last data row says so", [](T& t) { t.s->SetActiveCell(1, 5); },
       [](T&) { Key(VK_UP); }, {"KEYDOWN 38 0", "LEAVECELL 1 5 1 4 0", "LEAVEROW 5 1 0 0 4 0 0", "ENTERROW 4 0"},
       nullptr},
      {"an arrow at the edge does not move", nullptr, [](T&) { Key(VK_LEFT); }, {"KEYDOWN 37 0"}, nullptr},
      {"typing edits the cell and Escape restores it", nullptr,
       [](T& t) {
         wintest::Type("12");
         EXPECT_EQ(t.s->CellText(1, 1), "12");
         Key(VK_ESCAPE);
       },
       // The characters follow the keys that were typed before them.
       {"KEYDOWN 49 0", "KEYDOWN 50 0", "CHANGE 1 1", "CHANGE 1 1", "KEYDOWN 27 0", "CHANGE 1 1"},
       [](T& t) { EXPECT_EQ(t.s->CellText(1, 1), "r1"); }},
      {"backspace takes a character off; Enter keeps the edit", nullptr,
       [](T&) {
         wintest::Type("ab");
         Key(VK_BACK);
         Key(VK_RETURN);
         Key(VK_ESCAPE);
       },
       {"KEYDOWN 65 0", "KEYDOWN 66 0", "CHANGE 1 1", "CHANGE 1 1", "KEYDOWN 8 0", "CHANGE 1 1", "KEYDOWN 13 0",
        "KEYDOWN 27 0"},
       [](T& t) { EXPECT_EQ(t.s->CellText(1, 1), "a"); }},
      {"an integer cell takes digits only",
       [](T& t) { t.Set(sp::CellType, vbx::kCellInteger); },
       [](T&) { wintest::Type("a1"); }, {"KEYDOWN 65 0", "KEYDOWN 49 0", "CHANGE 1 1"},
       [](T& t) { EXPECT_EQ(t.s->CellText(1, 1), "1"); }},
      {"a locked cell is not edited", [](T& t) { t.Set(sp::Lock, 1); }, [](T&) { wintest::Type("x"); },
       {"KEYDOWN 88 0"}, [](T& t) { EXPECT_EQ(t.s->CellText(1, 1), "r1"); }},
      {"a read-only sheet is not edited", [](T& t) { t.Set(sp::OperationMode, vbx::kModeReadOnly); },
       [](T&) { wintest::Type("x"); }, {"KEYDOWN 88 0"}, nullptr},
      {"a sink that cancels LEAVECELL keeps the cell",
       [](T& t) {
         t.sink.script = [](const std::string& e, std::span<LONG> a) {
           if (e == "LEAVECELL") a[4] = 1;
         };
       },
       [](T& t) { ClickAt(t.CellScreen(2, 3)); }, {leave11to23},
       [](T& t) {
         EXPECT_EQ(t.s->activeCol(), 1);
         EXPECT_EQ(t.s->activeRow(), 1);
       }},
      {"a sink that zeroes the key code keeps the key from the sheet",
       [](T& t) {
         t.sink.script = [](const std::string& e, std::span<LONG> a) {
           if (e == "KEYDOWN") a[0] = 0;
         };
       },
       [](T&) { Key(VK_DOWN); }, {"KEYDOWN 40 0"}, [](T& t) { EXPECT_EQ(t.s->activeRow(), 1); }},
      {"extended selection selects the pressed row",
       [](T& t) { t.Set(sp::OperationMode, vbx::kModeExtendedSelect); },
       [](T& t) {
         ClickAt(t.CellScreen(2, 3));
         ClickAt(t.CellScreen(2, 4));
       },
       {leave11to23, leaveRow1to3, "ENTERROW 3 0", "SELCHANGE 1 3 3 3 2 3", "CLICK 2 3", "LEAVECELL 2 3 2 4 0",
        "LEAVEROW 3 0 0 0 4 0 0", "ENTERROW 4 0", "SELCHANGE 1 4 3 4 2 4", "CLICK 2 4"},
       [](T& t) {
         EXPECT_EQ(t.s->SelectedCount(), 1);
         EXPECT_TRUE(t.s->IsRowSelected(4));
       }},
      {"multiple selection toggles a row",
       [](T& t) { t.Set(sp::OperationMode, vbx::kModeMultiSelect); },
       [](T& t) {
         ClickAt(t.CellScreen(1, 3));
         ClickAt(t.CellScreen(1, 3));
       },
       {"LEAVECELL 1 1 1 3 0", leaveRow1to3, "ENTERROW 3 0", "SELCHANGE 1 3 3 3 1 3", "CLICK 1 3",
        "SELCHANGE 1 3 3 3 1 3", "CLICK 1 3"},
       [](T& t) { EXPECT_EQ(t.s->SelectedCount(), 0); }},
      {"keys select in single selection", [](T& t) { t.Set(sp::OperationMode, vbx::kModeSingleSelect); },
       [](T&) { Key(VK_DOWN); },
       {"KEYDOWN 40 0", "LEAVECELL 1 1 1 2 0", "LEAVEROW 1 0 0 0 2 0 0", "ENTERROW 2 0", "SELCHANGE 1 2 3 2 1 2"},
       [](T& t) { EXPECT_EQ(t.s->NextSelectedRow(0), 2); }},
      {"dragging marks a block", nullptr, [](T& t) { t.Drag(t.CellScreen(1, 2), t.CellScreen(2, 4)); },
       {"LEAVECELL 1 1 1 2 0", "LEAVEROW 1 0 0 0 2 0 0", "ENTERROW 2 0", "CLICK 1 2", "SELCHANGE 1 2 2 4 1 2",
        "BLOCKSELECTED 1 2 2 4"},
       [](T&) { EXPECT_EQ(GetCapture(), HWND{}) << "the capture ends with the button"; }},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh sheet for each case.
    sink.script = nullptr;
    s->SetEventSink(nullptr);
    DestroyWindow(sheet);
    MakeSheet();
    SetFocus(sheet);
    if (c.setup) c.setup(*this);
    sink.log.clear();
    c.input(*this);
    EXPECT_EQ(sink.log, c.events);
    if (c.check) c.check(*this);
  }
}

TEST_F(SpreadWndTest, ASinkMayDestroyTheWindowFromAnEvent) {
  struct Case {
    const char* event;
    std::function<void(SpreadWndTest&)> input;
  };
  const Case cases[] = {
      {"LEAVECELL", [](SpreadWndTest& t) { ClickAt(t.CellScreen(2, 3)); }},
      {"ENTERROW", [](SpreadWndTest&) { Key(VK_DOWN); }},
      {"CLICK", [](SpreadWndTest& t) { t.Drag(t.CellScreen(1, 1), t.CellScreen(2, 2)); }},
      {"KEYDOWN", [](SpreadWndTest&) { Key(VK_DOWN); }},
      {"CHANGE", [](SpreadWndTest&) { wintest::Type("ab"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    if (s) s->SetEventSink(nullptr);
    DestroyWindow(sheet);
    MakeSheet();
    SetFocus(sheet);
    const std::string event = c.event;
    sink.script = [this, event](const std::string& e, std::span<LONG>) {
      if (e == event && IsWindow(sheet)) DestroyWindow(sheet);
    };
    c.input(*this);
    EXPECT_FALSE(IsWindow(sheet));
    s = nullptr;
  }
  sink.script = nullptr;
}

// An edit in place belongs to one cell holding the text typed so far. When
// the program moves the active cell or changes what the cell holds (rows
// deleted, the text set), the edit is over: typing starts a new one and
// Escape never writes the old text into whatever cell now sits there.
TEST_F(SpreadWndTest, AnEditEndsWhenTheProgramChangesTheSheetUnderIt) {
  struct Case {
    const char* name;
    std::function<void(SpreadWndTest&)> program;  // runs between typing and Escape
    std::string typed;                            // typed after the program ran
    std::vector<std::pair<LONG, std::string>> column1;  // rows 1..4 of column 1 afterwards
  };
  const Case cases[] = {
      {"rows deleted under the edit",
       [](SpreadWndTest& t) {
         t.Set(sp::Row, 1);
         t.Set(sp::Action, sa::DeleteRows);
       },
       "", {{1, "r2"}, {2, "r3"}, {3, "r4"}}},
      {"the active cell moved by the program",
       [](SpreadWndTest& t) {
         t.Set(sp::Row, 3);
         t.Set(sp::Col, 1);
         t.Set(sp::Action, sa::GoToCell);
       },
       "y", {{1, "x"}, {2, "r2"}, {3, "r3"}}},
      {"the cell's text set by the program",
       [](SpreadWndTest& t) { t.Put(1, 1, "set"); },
       "", {{1, "set"}, {2, "r2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->SetEventSink(nullptr);
    DestroyWindow(sheet);
    MakeSheet();
    SetFocus(sheet);
    wintest::Type("x");
    ASSERT_EQ(s->CellText(1, 1), "x");
    c.program(*this);
    if (!c.typed.empty()) {
      wintest::Type(c.typed);
      EXPECT_EQ(s->CellText(s->activeCol(), s->activeRow()), c.typed) << "a new edit replaces the text";
    }
    Key(VK_ESCAPE);  // restores what the new edit replaced, or does nothing
    for (const auto& [row, text] : c.column1) EXPECT_EQ(s->CellText(1, row), text) << row;
  }
}

// An owner-draw handler may destroy the window while it is painted.
TEST_F(SpreadWndTest, ASinkMayDestroyTheWindowWhileItIsPainted) {
  Set(sp::Col, 2);
  Set(sp::Row, -1);
  Set(sp::CellType, vbx::kCellOwnerDrawn);
  UpdateWindow(sheet);
  sink.script = [this](const std::string& e, std::span<LONG>) {
    if (e == "DRAWITEM" && IsWindow(sheet)) DestroyWindow(sheet);
  };
  sink.log.clear();
  InvalidateRect(sheet, nullptr, TRUE);
  UpdateWindow(sheet);
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_EQ(std::count(sink.log.begin(), sink.log.end(), sink.log.front()), 1) << "no more drawing after it";
  sink.script = nullptr;
  s = nullptr;
  EXPECT_EQ(win::DcCount(), 0u);
}

TEST_F(SpreadWndTest, PaintingDrawsCellsAndHandsOwnerDrawnCellsToDrawItem) {
  Set(sp::Col, 2);
  Set(sp::Row, -1);
  Set(sp::CellType, vbx::kCellOwnerDrawn);
  Set(sp::Col, 1);
  Set(sp::Row, 1);
  Set(sp::FontBold, 1);
  Put(3, 2, "2.5");
  Set(sp::CellType, vbx::kCellFloat);
  Set(sp::TypeFloatDecimalPlaces, 3);
  constexpr COLORREF kOwn = RGB(0, 0, 255);
  std::vector<RECT> drawn;
  sink.script = [&](const std::string& e, std::span<LONG> a) {
    if (e != "DRAWITEM") return;
    // As the programs do: twips to the device's pixels, then draw.
    HDC dc{static_cast<WORD>(a[2])};
    const int dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
    RECT r{a[3] * dx / 1440, a[4] * dy / 1440, a[5] * dx / 1440, a[6] * dy / 1440};
    drawn.push_back(r);
    HBRUSH b = CreateSolidBrush(kOwn);
    RECT big{r.left - 5, r.top - 5, r.right + 5, r.bottom + 5};  // clipped to the cell
    FillRect(dc, &big, b);
    DeleteObject(b);
  };
  win::WindowRecording(sheet).Clear();
  InvalidateRect(sheet, nullptr, TRUE);
  UpdateWindow(sheet);
  const win::Recording& rec = win::WindowRecording(sheet);

  // Rows 1..11 show whole or in part (200 - 16 pixels of header); each gets
  // one DRAWITEM for column 2, with the cell less its grid lines.
  std::vector<std::string> events;
  for (const std::string& e : sink.log)
    if (e.rfind("DRAWITEM", 0) == 0) events.push_back(e);
  ASSERT_EQ(events.size(), 12u);
  const RECT cell2_1{2 * kColPx, kRowPx, 3 * kColPx - 1, 2 * kRowPx - 1};
  EXPECT_EQ(drawn[0].left, cell2_1.left);
  EXPECT_EQ(drawn[0].top, cell2_1.top);
  EXPECT_EQ(drawn[0].right, cell2_1.right);
  EXPECT_EQ(drawn[0].bottom, cell2_1.bottom);
  EXPECT_EQ(events[0].substr(0, 13), "DRAWITEM 2 1 ");
  const std::string twips = " " + std::to_string(cell2_1.left * 15) + " " + std::to_string(cell2_1.top * 15) + " " +
                            std::to_string(cell2_1.right * 15) + " " + std::to_string(cell2_1.bottom * 15) + " 0";
  EXPECT_EQ(events[0].substr(events[0].size() - twips.size()), twips);
  const auto fills = rec.OfKind(win::CallKind::kFillRect);
  auto own = std::find_if(fills.begin(), fills.end(), [&](const win::Call* c) { return c->color == kOwn; });
  ASSERT_NE(own, fills.end());
  ASSERT_TRUE((*own)->dc.clipped);
  EXPECT_EQ((*own)->dc.clip.left, cell2_1.left) << "the sink's drawing is clipped to the cell";
  EXPECT_EQ((*own)->dc.clip.right, cell2_1.right);

  // Texts: the headers' labels, the bold cell, the float cell formatted.
  std::vector<const win::Call*> texts = rec.OfKind(win::CallKind::kText);
  auto text = [&](const std::string& t) -> const win::Call* {
    for (const win::Call* c : texts)
      if (c->text == t) return c;
    return nullptr;
  };
  ASSERT_NE(text("A"), nullptr);
  ASSERT_NE(text("C"), nullptr);
  ASSERT_NE(text("11"), nullptr);
  ASSERT_NE(text("r1"), nullptr);
  ASSERT_NE(text("r2"), nullptr);
  EXPECT_GE(text("r1")->font_weight, FW_BOLD);
  EXPECT_LT(text("r2")->font_weight, FW_BOLD);
  EXPECT_NE(text("2.500"), nullptr) << "three decimal places";
  EXPECT_EQ(text("2.5"), nullptr);
  EXPECT_EQ(s->CellText(3, 2), "2.5") << "the text is kept as set";

  // While ReDraw is 0 a paint draws nothing.
  Set(sp::ReDraw, 0);
  win::WindowRecording(sheet).Clear();
  sink.log.clear();
  InvalidateRect(sheet, nullptr, TRUE);
  UpdateWindow(sheet);
  EXPECT_TRUE(win::WindowRecording(sheet).calls.empty());
  EXPECT_TRUE(sink.log.empty());
  EXPECT_EQ(win::DcCount(), 0u);
}

// The texts of one printed page, in order.
std::vector<std::string> PageTexts(const std::vector<win::Call>& page) {
  std::vector<std::string> out;
  for (const win::Call& c : page)
    if (c.kind == win::CallKind::kText) out.push_back(c.text);
  return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_F(SpreadWndTest, PrintingPagesTheSheetBetweenHeaderAndFooter) {
  win::ForgetPrintedDocuments();
  vbx::SetSpreadPrinter("");
  Set(sp::MaxRows, 120);
  Set(sp::RowsFrozen, 1);
  Put(1, 1, "Name");
  for (LONG r = 2; r <= 120; ++r) s->SetCellText(1, r, "row" + std::to_string(r));
  SetT(sp::PrintJobName, "Port table");
  SetT(sp::PrintHeader, "/fn\"Arial\" /fz\"10\" /fb1 /fi0 /fu0 /fk0 /fs1/f1/cAcme Networks/n/lDate: today/rDevice: 10.1.1.5/n");
  SetT(sp::PrintFooter, "/fn\"Arial\" /fz\"10\" /fb0 /fs2/f2/cPage /p");
  for (WORD m : {sp::PrintMarginLeft, sp::PrintMarginTop, sp::PrintMarginRight, sp::PrintMarginBottom})
    Set(m, 1440);
  Set(sp::PrintColHeaders, 0);
  Set(sp::PrintRowHeaders, 0);
  Set(sp::PrintType, 0);
  ASSERT_EQ(s->DoAction(sa::PrintSheet), vbx::kOk);

  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  const win::PrintedDocument& doc = win::PrintedDocuments()[0];
  EXPECT_EQ(doc.job.document, "Port table");
  EXPECT_EQ(doc.printer.name, "Null Printer (Letter)");
  EXPECT_TRUE(doc.Ended());
  EXPECT_FALSE(doc.Aborted());
  const auto pages = doc.recording->Pages();
  // Rows of 50 pixels at 300 dpi in 11 - 2 inches less the texts: 3 pages.
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const auto texts = PageTexts(pages[i]);
    SCOPED_TRACE(i);
    EXPECT_TRUE(Has(texts, "Acme Networks"));
    EXPECT_TRUE(Has(texts, "Device: 10.1.1.5"));
    EXPECT_TRUE(Has(texts, "Page " + std::to_string(i + 1)));
    EXPECT_TRUE(Has(texts, "Name")) << "the frozen row repeats";
    EXPECT_FALSE(Has(texts, "A")) << "no column headers";
  }
  EXPECT_TRUE(Has(PageTexts(pages[0]), "row2"));
  EXPECT_FALSE(Has(PageTexts(pages[1]), "row2"));
  EXPECT_TRUE(Has(PageTexts(pages[2]), "row120"));

  // Where the texts go: the header starts at the left margin (one inch of
  // the page is 300 pixels, less the 75 the printer cannot reach), the
  // centred title is centred, the footer ends above the bottom margin.
  const auto& first = pages[0];
  auto call = [&](const std::string& t) {
    return *std::find_if(first.begin(), first.end(),
                         [&](const win::Call& c) { return c.kind == win::CallKind::kText && c.text == t; });
  };
  EXPECT_EQ(call("Date: today").rect.left, 300 - 75);
  EXPECT_EQ(call("Date: today").rect.top, call("Acme Networks").rect.bottom);
  const win::Call title = call("Acme Networks");
  EXPECT_NEAR((title.rect.left + title.rect.right) / 2, 2550 / 2 - 75, 2);
  EXPECT_GE(title.font_weight, FW_BOLD);
  EXPECT_LT(call("Page 1").font_weight, FW_BOLD);
  EXPECT_LE(call("Page 1").rect.bottom, 3300 - 300 - 75);
  EXPECT_GT(call("Page 1").rect.bottom, 3300 - 300 - 75 - 60);
  EXPECT_LE(call("Device: 10.1.1.5").rect.right, 2550 - 300 - 75);
  EXPECT_GE(call("Device: 10.1.1.5").rect.right, 2550 - 300 - 75 - 2);
  EXPECT_GT(call("row2").rect.top, call("Date: today").rect.bottom);

  // A page range prints only its pages, numbered as in the whole.
  win::ForgetPrintedDocuments();
  Set(sp::PrintType, 3);
  Set(sp::PrintPageStart, 2);
  Set(sp::PrintPageEnd, 2);
  Set(sp::PrintColHeaders, 1);
  ASSERT_EQ(s->DoAction(sa::PrintSheet), vbx::kOk);
  ASSERT_EQ(win::PrintedDocuments().size(), 1u);
  const auto range = win::PrintedDocuments()[0].recording->Pages();
  ASSERT_EQ(range.size(), 1u);
  EXPECT_TRUE(Has(PageTexts(range[0]), "Page 2"));
  EXPECT_TRUE(Has(PageTexts(range[0]), "A")) << "column headers printed";

  // No such printer: the action fails, nothing prints.
  win::ForgetPrintedDocuments();
  vbx::SetSpreadPrinter("No Such Printer");
  EXPECT_EQ(s->DoAction(sa::PrintSheet), vbx::kErrPrinter);
  EXPECT_TRUE(win::PrintedDocuments().empty());
  vbx::SetSpreadPrinter("");
  EXPECT_EQ(win::DcCount(), 0u);
}

}  // namespace
