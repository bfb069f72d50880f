// The tool-tip bubble, the tool bar that tracks the mouse for it and the
// frame that cuts prompts, on a shown frame under the null host with the
// manual clock. Mouse and key input go through the platform's routing
// (capture, the message queue, the keyboard hook chain, PreTranslateMessage
// through the application's pump); sequences of events are tables whose
// every step names the state it must leave: idle, waiting for the delay,
// showing, or between items.
#include "common/bubble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/framex.h"
#include "common/toolbarx.h"
#include "include/tikksvc.h"
#include "platform/afx/afx.h"
#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/statbar.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/wndpos.h"

namespace {

constexpr UINT kCmdOpen = 300;   // "prompt\ntip"
constexpr UINT kCmdSave = 301;   // "prompt\ntip"
constexpr UINT kCmdPlain = 302;  // no newline
constexpr UINT kCmdTwo = 303;    // two newlines
constexpr UINT kCmdTipOnly = 304;  // an empty prompt
constexpr UINT kCmdNone = 305;   // no string at all
constexpr UINT kEditId = 320;    // the edit control on the bar
constexpr UINT kOtherId = 330;   // a window of the frame beside the bar

const win::StringTable kStrings = {
    {kCmdOpen, "Open a document\nOpen"},
    {kCmdSave, "Save the document\nSave"},
    {kCmdPlain, "Print everything"},
    {kCmdTwo, "Export the table\nExport\nCSV"},
    {kCmdTipOnly, "\nTip only"},
    {kEditId, "Community name\nCommunity"},
};

// Open, a separator, Save, the room of the edit control, Plain.
constexpr UINT kButtons[] = {kCmdOpen, ID_SEPARATOR, kCmdSave, ID_SEPARATOR, kCmdPlain};
constexpr int kEditSlot = 3;

class TipFrame : public CFrameWndEx {
 public:
  std::vector<UINT> commands;
  CStatusBar status;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWndEx::OnCreate(cs) == -1) return -1;
    const UINT panes[] = {ID_SEPARATOR};
    return status.Create(this) && status.SetIndicators(panes, 1) ? 0 : -1;
  }
  afx_msg void OnCmd(UINT nID) { commands.push_back(nID); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TipFrame, CFrameWndEx)
  ON_WM_CREATE()
  ON_COMMAND_RANGE(kCmdOpen, kCmdNone, OnCmd)
END_MESSAGE_MAP()

CBubble& Bubble() { return CBubble::s_wndBubble; }

// A frame with a status bar, a CToolBarEx with an edit control on it and
// another child window below the bar; the application's pump gives
// PreTranslateMessage its look. drelmax's variant is chosen before the bar
// is made (the fixture's parameter).
class TipTest : public ::testing::Test {
 public:
  // ---- The state a step leaves ------------------------------------------------

  enum class State {
    Idle,     // not tracking, nothing shown, out of tip mode
    Waiting,  // tracking, the delay runs, nothing shown
    Settling, // tracking in tip mode, the next tip waits for its text to settle
    Showing,  // tracking, the tip shown
    Between,  // tracking in tip mode, nothing shown nor pending
    Tracking, // tracking, over no item yet, out of tip mode
    Paused,   // tracking ended at another item of a bar; tip mode stays for its tip
  };
 protected:
  void SetUp() override { Build(false); }

  void Build(bool keyboard_variant) {
    win::ResetInput();
    win::UseManualClock(0);
    module = win::RegisterProgram("bubbletest", kStrings);
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    CToolBarEx::SetKeyboardVariant(keyboard_variant);
    frame = new TipFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Tips", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
    app.m_pMainWnd = frame;
    bar = new CToolBarEx;
    ASSERT_TRUE(bar->Create(frame));
    bar->SetSizes(CSize(26, 26), CSize(20, 20));
    ASSERT_TRUE(bar->SetButtons(kButtons, static_cast<int>(std::size(kButtons))));
    bar->SetButtonInfo(kEditSlot, kEditId, TBBS_SEPARATOR, 90);
    CRect slot;
    bar->GetItemRect(kEditSlot, &slot);
    edit = ::CreateWindow("EDIT", "public", WS_CHILD | WS_VISIBLE | WS_BORDER, slot.left, slot.top + 2,
                          slot.Width(), 22, bar->m_hWnd, HMENU{static_cast<WORD>(kEditId)}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(edit);
    frame->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    CRect below;
    bar->GetWindowRect(&below);
    frame->ScreenToClient(&below);
    other = ::CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, below.bottom + 20, 400, 100, frame->m_hWnd,
                           HMENU{static_cast<WORD>(kOtherId)}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(other);
    win::PumpMessages();
    ASSERT_EQ(CWnd::GetActiveWindow(), frame);
  }

  void TearDown() override {
    delete bar;  // the last bar: the bubble window goes with it
    bar = nullptr;
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    win::PumpMessages();
    EXPECT_EQ(CToolBarEx::s_nToolBars, 0);
    EXPECT_FALSE(Bubble().m_bCreated);
    EXPECT_FALSE(CToolBarEx::HasKeyHook());
    CToolBarEx::SetKeyboardVariant(false);
    tikksvc::SetTimerLimit(0);
    AfxSetResourceHandle(saved);
    win::UseRealClock();
    win::ResetInput();
  }

  // ---- Where the mouse goes -------------------------------------------------

  enum class At { Open, Gap, Save, Plain, Edit, EditEdge, Other, Bubble, Nowhere };

  POINT Screen(At at) const {
    auto item = [&](int index) {
      CRect r;
      bar->GetItemRect(index, &r);
      CPoint p = r.CenterPoint();
      bar->ClientToScreen(&p);
      return POINT(p);
    };
    CRect r;
    switch (at) {
      case At::Open: return item(0);
      case At::Gap: return item(1);
      case At::Save: return item(2);
      case At::Plain: return item(4);
      case At::Edit:
      case At::EditEdge:
        ::GetWindowRect(edit, &r);
        return at == At::Edit ? POINT(r.CenterPoint()) : POINT{r.left + 2, r.top + 2};
      case At::Other:
        ::GetWindowRect(other, &r);
        return r.CenterPoint();
      case At::Bubble:
        Bubble().GetWindowRect(&r);
        return r.CenterPoint();
      case At::Nowhere: return POINT{2000, 2000};
    }
    return POINT{};
  }

  static void Input(UINT message, POINT screen) {
    win::MouseInput(message, screen);
    win::PumpMessages();
  }
  void Move(At at) { Input(WM_MOUSEMOVE, Screen(at)); }
  static void Key(UINT vk) {
    win::KeyInput(vk, true);
    win::KeyInput(vk, false);
    win::PumpMessages();
  }



  void Expect(State state, const char* text, const std::string& where) const {
    const bool visible = Bubble().IsWindowVisible();
    const bool tracking = CToolBarEx::s_bTracking;
    const bool waiting = Bubble().m_nDelayState == 1;
    const bool pending = Bubble().ShowPending();
    const bool tip_mode = Bubble().m_bTipMode == 1;
    switch (state) {
      case State::Idle:
        EXPECT_FALSE(tracking) << where;
        EXPECT_FALSE(visible) << where;
        EXPECT_FALSE(tip_mode) << where;
        EXPECT_FALSE(waiting || pending) << where;
        EXPECT_EQ(CToolBarEx::s_nHitButton, -1) << where;
        EXPECT_EQ(CToolBarEx::s_nHitCtrl, -1) << where;
        if (!win::KeyIsDown(VK_LBUTTON)) {
          EXPECT_FALSE(::GetCapture()) << where << ": the capture is released (a press keeps its own)";
        }
        break;
      case State::Waiting:
        EXPECT_TRUE(tracking) << where;
        EXPECT_FALSE(visible) << where;
        EXPECT_TRUE(waiting) << where;
        EXPECT_FALSE(tip_mode) << where;
        break;
      case State::Settling:  // tip mode comes with the show
        EXPECT_TRUE(tracking) << where;
        EXPECT_FALSE(visible) << where;
        EXPECT_TRUE(pending) << where;
        EXPECT_FALSE(waiting) << where;
        break;
      case State::Tracking:
        EXPECT_TRUE(tracking) << where;
        EXPECT_FALSE(visible || waiting || pending || tip_mode) << where;
        break;
      case State::Paused:
        EXPECT_FALSE(tracking) << where;
        EXPECT_FALSE(visible || waiting || pending) << where;
        EXPECT_TRUE(tip_mode) << where;
        EXPECT_EQ(CToolBarEx::s_nHitButton, -1) << where;
        EXPECT_EQ(CToolBarEx::s_nHitCtrl, -1) << where;
        break;
      case State::Showing:
        EXPECT_TRUE(tracking) << where;
        EXPECT_TRUE(visible) << where;
        EXPECT_TRUE(tip_mode) << where;
        EXPECT_FALSE(waiting || pending) << where;
        break;
      case State::Between:
        EXPECT_TRUE(tracking) << where;
        EXPECT_FALSE(visible) << where;
        EXPECT_FALSE(waiting || pending) << where;
        EXPECT_TRUE(tip_mode) << where;
        break;
    }
    if (tracking) {
      EXPECT_TRUE(::GetCapture()) << where << ": tracking holds the capture";
    }
    if (text) {
      CString shown;
      Bubble().GetWindowText(shown);
      EXPECT_EQ(shown.str(), text) << where;
    }
  }

  // One event of a sequence and the state it leaves.
  enum class Op { Move, Wait, Press, Release, Key, FocusEdit };
  struct Step {
    Op op;
    At at = At::Nowhere;
    std::uint64_t ms = 0;
    State state = State::Idle;
    const char* text = nullptr;  // the bubble's text, when it matters
  };
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
  };

  static Step MoveTo(At at, State s, const char* text = nullptr) { return {Op::Move, at, 0, s, text}; }
  static Step Wait(std::uint64_t ms, State s, const char* text = nullptr) {
    return {Op::Wait, At::Nowhere, ms, s, text};
  }
  static Step Press(At at, State s) { return {Op::Press, at, 0, s}; }
  static Step Release(At at, State s) { return {Op::Release, at, 0, s}; }
  static Step AnyKey(State s) { return {Op::Key, At::Nowhere, 0, s}; }
  static Step FocusEdit(State s) { return {Op::FocusEdit, At::Nowhere, 0, s}; }

  void Run(const Sequence& seq) {
    CToolBarEx::CancelTracking();
    ::SetFocus(frame->m_hWnd);
    Input(WM_MOUSEMOVE, Screen(At::Nowhere));
    win::PumpMessages();
    Expect(State::Idle, nullptr, std::string(seq.name) + ": start");
    int n = 0;
    for (const Step& s : seq.steps) {
      switch (s.op) {
        case Op::Move: Move(s.at); break;
        case Op::Wait: win::AdvanceClock(s.ms); break;
        case Op::Press: Input(WM_LBUTTONDOWN, Screen(s.at)); break;
        case Op::Release: Input(WM_LBUTTONUP, Screen(s.at)); break;
        case Op::Key: Key('A'); break;
        case Op::FocusEdit:
          ::SetFocus(edit);
          win::PumpMessages();
          break;
      }
      Expect(s.state, s.text, std::string(seq.name) + ": step " + std::to_string(++n));
    }
  }

  CWinApp app{"BubbleTest"};
  HINSTANCE module;
  HINSTANCE saved;
  TipFrame* frame = nullptr;
  CToolBarEx* bar = nullptr;
  HWND edit;
  HWND other;
};

using S = TipTest::State;

TEST_F(TipTest, ButtonSequencesMoveBetweenIdleWaitingShowingAndBetween) {
  const Sequence sequences[] = {
      {"hover waits one second, then shows",
       {MoveTo(At::Open, S::Waiting, "Open"), Wait(999, S::Waiting), Wait(1, S::Showing, "Open"),
        Wait(5000, S::Showing, "Open")}},
      {"the next button shows without the delay, 100 ms after its text changed",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing, "Open"), MoveTo(At::Save, S::Settling, "Save"),
        Wait(99, S::Settling), Wait(1, S::Showing, "Save"), MoveTo(At::Plain, S::Settling, "Print everything"),
        Wait(100, S::Showing)}},
      {"a gap between buttons keeps tip mode",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Gap, S::Between),
        Wait(2000, S::Between), MoveTo(At::Save, S::Settling, "Save"), Wait(100, S::Showing, "Save")}},
      {"a gap before any tip leaves nothing to wait for",
       {MoveTo(At::Gap, S::Tracking), MoveTo(At::Save, S::Waiting, "Save"), Wait(1000, S::Showing, "Save")}},
      {"the delay is not restarted by the next button, the settle pause still holds",
       {MoveTo(At::Open, S::Waiting), Wait(950, S::Waiting), MoveTo(At::Save, S::Waiting, "Save"),
        Wait(50, S::Settling, "Save"), Wait(49, S::Settling), Wait(1, S::Showing, "Save")}},
      {"leaving to another window returns to idle, and the next tip waits again",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Other, S::Idle),
        MoveTo(At::Save, S::Waiting, "Save"), Wait(1000, S::Showing, "Save")}},
      {"leaving while waiting cancels the delay",
       {MoveTo(At::Open, S::Waiting), Wait(500, S::Waiting), MoveTo(At::Nowhere, S::Idle), Wait(2000, S::Idle)}},
      {"a click cancels the tip and tip mode",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), Press(At::Open, S::Idle),
        Release(At::Open, S::Idle), Wait(2000, S::Idle)}},
      {"a click while waiting: no tip follows",
       {MoveTo(At::Open, S::Waiting), Wait(500, S::Waiting), Press(At::Open, S::Idle), Wait(1000, S::Idle),
        Release(At::Open, S::Idle)}},
      {"leaving before the settle pause ends shows nothing",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Save, S::Settling), Wait(50, S::Settling),
        MoveTo(At::Other, S::Idle), Wait(500, S::Idle)}},
      {"moving onto the bubble hides it and tracking goes on",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Bubble, S::Between),
        MoveTo(At::Save, S::Settling, "Save"), Wait(100, S::Showing, "Save")}},
      {"focus inside the tool bar suppresses tips",
       {FocusEdit(S::Idle), MoveTo(At::Open, S::Idle), Wait(3000, S::Idle), MoveTo(At::Edit, S::Idle),
        Wait(3000, S::Idle)}},
      {"the focus moving into the bar ends the tips at the next move",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), FocusEdit(S::Showing), MoveTo(At::Save, S::Idle)}},
      {"a key leaves the tips alone without the keyboard hook",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), AnyKey(S::Showing)}},
  };
  for (const Sequence& seq : sequences) Run(seq);
  EXPECT_EQ(frame->commands, (std::vector<UINT>{kCmdOpen, kCmdOpen})) << "the clicks themselves go on as usual";
}

TEST_F(TipTest, ControlSequencesTrackTheChildControlWithItsOwnCapture) {
  const Sequence sequences[] = {
      {"hover over the control waits one second, then shows its tip",
       {MoveTo(At::Edit, S::Waiting, "Community"), Wait(1000, S::Showing, "Community"),
        MoveTo(At::Edit, S::Showing, "Community")}},
      {"from the control to a button: the next tip without the delay",
       {MoveTo(At::Edit, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Open, S::Paused),
        MoveTo(At::Open, S::Settling, "Open"), Wait(100, S::Showing, "Open")}},
      {"from a button to the control",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Edit, S::Paused),
        MoveTo(At::Edit, S::Settling, "Community"), Wait(100, S::Showing, "Community")}},
      {"leaving the control to another window",
       {MoveTo(At::Edit, S::Waiting), Wait(1000, S::Showing), MoveTo(At::Other, S::Idle)}},
      {"pressing on the control ends the tips",
       {MoveTo(At::Edit, S::Waiting), Wait(1000, S::Showing), Press(At::Edit, S::Idle), Release(At::Edit, S::Idle)}},
  };
  for (const Sequence& seq : sequences) Run(seq);
  EXPECT_EQ(::GetFocus(), edit) << "the press on the control went on to it";
}

TEST_F(TipTest, AButtonTipSitsBelowTheCursorAndAControlTipIsCentredUnderIt) {
  // The button: its left edge at the cursor, half a cursor below it.
  Move(At::Open);
  win::AdvanceClock(1000);
  ASSERT_TRUE(Bubble().IsWindowVisible());
  CRect r;
  Bubble().GetWindowRect(&r);
  const POINT cursor = Screen(At::Open);
  EXPECT_EQ(r.TopLeft(), CPoint(cursor.x, cursor.y + ::GetSystemMetrics(SM_CYCURSOR) / 2));

  // The control: centred under it, wherever the mouse is on it.
  Move(At::Other);
  Move(At::EditEdge);
  win::AdvanceClock(1000);
  ASSERT_TRUE(Bubble().IsWindowVisible());
  CRect control;
  ::GetWindowRect(edit, &control);
  Bubble().GetWindowRect(&r);
  EXPECT_EQ(r.top, control.bottom);
  EXPECT_EQ(r.left, control.left + control.Width() / 2 - r.Width() / 2);

  // The size rule: the text's width in the bubble font and six borders; the
  // font's cell height, its external leading and six borders.
  CClientDC dc(&Bubble());
  CFont* old = dc.SelectObject(&CBubble::s_fontBubble);
  const CSize text = dc.GetTextExtent("Community", 9);
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  dc.SelectObject(old);
  EXPECT_EQ(r.Width(), text.cx + 6 * ::GetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(r.Height(), tm.tmHeight + tm.tmExternalLeading + 6 * ::GetSystemMetrics(SM_CYBORDER));
  EXPECT_EQ(CBubble::s_cyBubble, r.Height());

  // A centre at or left of the screen's left edge stays a centre.
  Bubble().ShowTipCentred(POINT{0, 10}, "Community", kEditId);
  Bubble().GetWindowRect(&r);
  EXPECT_EQ(r.left, -(r.Width() / 2));
  Bubble().ShowTip(POINT{-200, 10}, "Community", kEditId);
  Bubble().GetWindowRect(&r);
  EXPECT_EQ(r.left, 200 - r.Width() / 2) << "a negative x asks for a centre";
}

TEST_F(TipTest, TheBubbleWindowItsClassAndItsFont) {
  ASSERT_TRUE(Bubble().m_bCreated);
  EXPECT_EQ(Bubble().GetStyle() & (WS_POPUP | WS_BORDER | WS_CHILD), WS_POPUP | WS_BORDER);
  EXPECT_FALSE(::GetParent(Bubble().m_hWnd)) << "no owner outside drelmax";
  EXPECT_EQ(::GetClassWord(Bubble().m_hWnd, GCW_STYLE), 0x1803);
  LOGBRUSH brush;
  ASSERT_GT(::GetObject(HGDIOBJ{::GetClassWord(Bubble().m_hWnd, GCW_HBRBACKGROUND)},
                        static_cast<int>(sizeof brush), &brush),
            0);
  EXPECT_EQ(brush.lbStyle, BS_SOLID);
  EXPECT_EQ(brush.lbColor, COLORREF{0x0070FFFF});

  LOGFONT lf;
  ASSERT_GT(CBubble::s_fontBubble.GetLogFont(&lf), 0);
  CClientDC dc(&Bubble());
  EXPECT_EQ(lf.lfHeight, ::MulDiv(8, dc.GetDeviceCaps(LOGPIXELSY), 72));
  EXPECT_EQ(lf.lfClipPrecision, 0x12);
  EXPECT_EQ(lf.lfPitchAndFamily, 0x20);
  EXPECT_EQ(lf.lfWeight, 0);
  EXPECT_STREQ(lf.lfFaceName, "");

  // A second bar shares the bubble; the last one gone takes its window.
  const HWND bubble = Bubble().m_hWnd;
  {
    CToolBarEx second;
    ASSERT_TRUE(second.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_TOOLBAR + 1));
    EXPECT_EQ(CToolBarEx::s_nToolBars, 2);
    EXPECT_EQ(Bubble().m_hWnd, bubble);
  }
  EXPECT_EQ(CToolBarEx::s_nToolBars, 1);
  EXPECT_TRUE(::IsWindow(bubble));
  delete bar;
  bar = nullptr;
  EXPECT_FALSE(::IsWindow(bubble));
  EXPECT_FALSE(Bubble().m_bCreated);
  EXPECT_FALSE(CBubble::s_fontBubble.GetSafeHandle());
  // The class stays registered; a new bar makes a new bubble window.
  const CString cls = CBubble::s_strBubbleClass;
  bar = new CToolBarEx;
  ASSERT_TRUE(bar->Create(frame));
  EXPECT_TRUE(Bubble().m_bCreated);
  EXPECT_EQ(CBubble::s_strBubbleClass, cls);
  EXPECT_TRUE(CBubble::s_fontBubble.GetSafeHandle());
}

TEST_F(TipTest, WithNoTimerLeftTheTipShowsWithoutTheDelayAndThePause) {
  // Every timer of the service taken: neither the delay nor the settle pause
  // can be had, and each tip shows at once.
  ASSERT_TRUE(TIKKSET(other, 77, 60000, nullptr));
  tikksvc::SetTimerLimit(win::WindowTimerCount());
  Run({"no timer",
       {MoveTo(At::Open, S::Showing, "Open"), MoveTo(At::Save, S::Showing, "Save"), Wait(1000, S::Showing, "Save")}});
  // One timer left: the delay takes it, and gives it back for the pause.
  tikksvc::SetTimerLimit(win::WindowTimerCount() + 1);
  Run({"one timer",
       {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing, "Open"), MoveTo(At::Save, S::Settling),
        Wait(100, S::Showing, "Save")}});
  TIKKKILL(other, 77);
}

TEST_F(TipTest, TipAndPromptTextsSplitAtTheFirstNewline) {
  struct Case {
    UINT id;
    const char* tip;
    const char* prompt;
    LRESULT result;  // what WM_SETMESSAGESTRING answers: 1 when it cut
  };
  const Case cases[] = {
      {kCmdPlain, "Print everything", "Print everything", -1},
      {kCmdOpen, "Open", "Open a document", 1},
      {kCmdTwo, "Export\nCSV", "Export the table", 1},
      {kCmdTipOnly, "Tip only", "", 1},
      {kCmdNone, "", "", -1},
      {ID_FILE_NEW, "New", "Make a new document", 1},  // the class library's own string
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CToolBarEx::TipText(c.id).str(), c.tip) << c.id;
    frame->status.SetWindowText("before");
    const LRESULT r = frame->SendMessage(WM_SETMESSAGESTRING, c.id, 0);
    EXPECT_EQ(frame->status.GetPaneText(0).str(), c.prompt) << c.id;
    if (c.result == 1)
      EXPECT_EQ(r, 1) << c.id;
    else
      EXPECT_NE(r, 1) << c.id << ": the base handler's answer";
  }
  // A text of its own passes unchanged, newline and all.
  frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Custom\ntext"));
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Custom\ntext");
}

// drelmax's variant: the keyboard hook, the bubble's owner, the prompts.
class KeyboardVariantTest : public TipTest {
 protected:
  void SetUp() override { Build(true); }
};

TEST_F(KeyboardVariantTest, AKeyCancelsTheTipsAndTheStatusBarFollowsTheBubble) {
  ASSERT_TRUE(CToolBarEx::HasKeyHook());
  EXPECT_EQ(::GetParent(Bubble().m_hWnd), frame->m_hWnd) << "the frame owns the bubble";
  const Sequence sequences[] = {
      {"a key while showing", {MoveTo(At::Open, S::Waiting), Wait(1000, S::Showing), AnyKey(S::Idle)}},
      {"a key while waiting", {MoveTo(At::Open, S::Waiting), Wait(500, S::Waiting), AnyKey(S::Idle),
                               Wait(1000, S::Idle)}},
      {"a key over the control", {MoveTo(At::Edit, S::Waiting), Wait(1000, S::Showing), AnyKey(S::Idle)}},
  };
  for (const Sequence& seq : sequences) Run(seq);

  // The prompt of the tip while it shows, the idle prompt when it hides.
  Run({"prompts", {MoveTo(At::Open, S::Waiting)}});
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Ready");
  win::AdvanceClock(1000);
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Open a document");
  Move(At::Save);
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Open a document") << "the prompt changes with the next show";
  win::AdvanceClock(100);
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Save the document");
  Move(At::Edit);
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Ready") << "hidden between the items";
  Move(At::Edit);
  win::AdvanceClock(100);
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Community name");
  Move(At::Other);
  EXPECT_EQ(frame->status.GetPaneText(0).str(), "Ready");
}

// A hook installed before the tool bar's still sees every key, through the
// platform's 3.1 chain and through its 3.0 calls.
int g_earlierKeys = 0;
HHOOK g_earlier;
LRESULT EarlierHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) ++g_earlierKeys;
  return ::CallNextHookEx(g_earlier, code, wParam, lParam);
}

TEST(KeyboardHookTest, TheHookJoinsTheProgramsChainUnderBothHookCalls) {
  for (const BOOL win31 : {TRUE, FALSE}) {
    SCOPED_TRACE(win31 ? "3.1 calls" : "3.0 calls");
    win::ResetInput();
    g_earlierKeys = 0;
    g_earlier = ::SetWindowsHookEx(WH_KEYBOARD, EarlierHook, HINSTANCE{}, ::GetCurrentTask());
    ASSERT_TRUE(g_earlier);
    const BOOL saved = CBubble::s_bWin31;
    CBubble::s_bWin31 = win31;
    CToolBarEx::SetKeyboardVariant(true);
    {
      CWinApp app("HookTest");
      CFrameWndEx* frame = new CFrameWndEx;
      ASSERT_TRUE(frame->Create(nullptr, "Hook", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
      frame->ShowWindow(SW_SHOW);
      {
        CToolBarEx bar;
        ASSERT_TRUE(bar.Create(frame));
        EXPECT_TRUE(CToolBarEx::HasKeyHook());
        EXPECT_EQ(static_cast<bool>(CToolBarEx::s_hKeyHook), static_cast<bool>(win31));
        CToolBarEx::s_bTracking = TRUE;  // as if a tip were being tracked
        win::KeyInput('A', true);
        win::PumpMessages();
        EXPECT_FALSE(CToolBarEx::s_bTracking);
        EXPECT_EQ(g_earlierKeys, 1);
      }
      EXPECT_FALSE(CToolBarEx::HasKeyHook()) << "the last bar removes it";
      win::KeyInput('A', false);
      win::PumpMessages();
      EXPECT_EQ(g_earlierKeys, 2) << "the earlier hook is left in place";
      frame->DestroyWindow();
    }
    CToolBarEx::SetKeyboardVariant(false);
    CBubble::s_bWin31 = saved;
    ::UnhookWindowsHookEx(g_earlier);
  }
  EXPECT_EQ(CBubble::s_bWin31, LOWORD(::GetVersion()) >= 0x030A ? TRUE : FALSE);
  EXPECT_TRUE(CBubble::s_bWin31) << "the platform reports 3.10 (0x0A03)";
}

}  // namespace
