// Focus, capture and activation rules, mouse and keyboard input routed into
// messages, key state, the keyboard hook, the caret and cursors, and the
// notes the display host gets.
#include "platform/win/input.h"

#include "platform/win/cursor.h"
#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "tests/platform/win/wintest.h"

namespace {

using wintest::Messages;
using wintest::Seen;

// Adds nothing to WindowFixture but a suite name of its own; the Make and LogOnly calls in the
// tests go to that base.
class InputTest : public wintest::WindowFixture {};

TEST_F(InputTest, FocusGoesThroughKillAndSetAndActivatesItsWindow) {
  // Creation order matters: each new visible popup becomes active, so b, made last, starts with
  // the activation and the focus, and a has to win both.
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND a1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, a, 1);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 300, 0, 200, 200);
  HWND b1 = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, b, 1);
  ASSERT_EQ(GetActiveWindow(), b);
  ASSERT_EQ(GetFocus(), b) << "activation gives the window the focus";
  // Set up only once the windows exist. The exact sequence compared below must start with the
  // effects of SetFocus, not with the activations that creating a and b caused.
  LogOnly({WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATE});
  EXPECT_EQ(SetFocus(a1), b);
  EXPECT_EQ(GetActiveWindow(), a) << "focusing a window of another top-level window activates that one";
  EXPECT_EQ(GetFocus(), a1);
  // b lost the focus and the activation, a got them, then a1 took the focus.
  std::vector<std::pair<HWND, UINT>> seq;
  // Each record is cut down to window and message, so that one comparison checks the order across
  // all the windows; the parameters are checked separately below.
  for (const Seen& s : wintest::Log()) seq.push_back({s.hwnd, s.message});
  const std::vector<std::pair<HWND, UINT>> want = {{b, WM_ACTIVATE}, {b, WM_KILLFOCUS}, {a, WM_ACTIVATE},
                                                   {a, WM_SETFOCUS}, {a, WM_KILLFOCUS}, {a1, WM_SETFOCUS}};
  EXPECT_EQ(seq, want);
  // a gains the focus through its activation and loses it at once to a1, hence exactly one
  // WM_KILLFOCUS. The size is asserted first because the next line indexes the result.
  auto kill = Messages(a, WM_KILLFOCUS);
  ASSERT_EQ(kill.size(), 1u);
  EXPECT_EQ(kill[0].wParam, a1.raw()) << "WM_KILLFOCUS names the window that gets the focus";
  EXPECT_EQ(Messages(a1, WM_SETFOCUS)[0].wParam, a.raw()) << "WM_SETFOCUS names the one that lost it";

  // A successful call would answer a1, the window that had the focus, so the null answer here
  // means failure.
  EXPECT_EQ(SetFocus(HWND{0x7FFE}), HWND{}) << "no such window: nothing changes";
  EXPECT_EQ(GetFocus(), a1);
  // Unlike the unknown handle above, a null handle is a valid request: it leaves no window with
  // the focus.
  SetFocus(HWND{});
  EXPECT_EQ(GetFocus(), HWND{});
  EXPECT_EQ(GetActiveWindow(), a) << "taking the focus away keeps the activation";
  (void)b1;
}

TEST_F(InputTest, FocusMovesOffWindowsThatHideGetDisabledOrGo) {
  // One way for a window to lose the focus: act is applied to the focused child, and
  // focus_on_parent picks which window must hold the focus afterwards.
  struct Row {
    const char* name;
    std::function<void(HWND)> act;
    bool focus_on_parent;  // else no window has it
  };
  const std::vector<Row> rows = {
      {"hidden: to the parent", [](HWND c) { ShowWindow(c, SW_HIDE); }, true},
      {"disabled: to nobody", [](HWND c) { EnableWindow(c, FALSE); }, false},
      {"destroyed: to the parent", [](HWND c) { DestroyWindow(c); }, true},
  };
  for (const Row& r : rows) {
    // Each row gets a fresh parent and child, so a child hidden, disabled or destroyed by one row
    // cannot influence the next.
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = CreateWindow(wintest::kTestClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, HMENU{1},
                              HINSTANCE{}, nullptr);
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child) << r.name;
    r.act(child);
    EXPECT_EQ(GetFocus(), r.focus_on_parent ? top : HWND{}) << r.name;
    DestroyWindow(top);
  }
}

TEST_F(InputTest, ActivationMovesToTheOwnerWhenAWindowGoes) {
  // other is made after frame and so stacks above it. If activation simply passed to the next
  // window down from popup, it would reach other, and the check for frame would fail.
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 500, 0, 100, 100);
  HWND popup = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100, frame);
  ASSERT_EQ(GetActiveWindow(), popup);
  LogOnly({WM_ACTIVATE, WM_NCACTIVATE});
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), frame) << "the owner, not the window on top of it";
  auto act = Messages(frame, WM_ACTIVATE);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].wParam, WA_ACTIVE);
  // In the 16-bit message layout the state travels in wParam and the other window's handle in the
  // low word of lParam, so the high word is left out of the comparison.
  EXPECT_EQ(LOWORD(act[0].lParam), popup.raw()) << "names the window that was active";
  ShowWindow(popup, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), popup);
  DestroyWindow(popup);
  EXPECT_EQ(GetActiveWindow(), frame);
  // frame has no owner to fall back on and popup is already gone, so this time the activation has
  // to be found among the remaining windows.
  EnableWindow(frame, FALSE);
  DestroyWindow(frame);
  EXPECT_EQ(GetActiveWindow(), other) << "the next window that can be active";
}

TEST_F(InputTest, MouseMovesWaitingForTheSameWindowBecomeOne) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  LogOnly({WM_MOUSEMOVE});
  // All three moves are queued before the single Pump. Pumping between them would deliver each one
  // separately, as the capture test below relies on.
  win::MouseInput(WM_MOUSEMOVE, POINT{10, 10});
  win::MouseInput(WM_MOUSEMOVE, POINT{20, 20});
  win::MouseInput(WM_MOUSEMOVE, POINT{30, 30});
  wintest::Pump();
  auto moves = Messages(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(30, 30)) << "the latest position";
}

TEST_F(InputTest, CaptureTakesEveryMouseMessage) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  LogOnly({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_SETCURSOR, WM_CANCELMODE});
  // SetCapture answers the previous holder, which is null here because nothing has captured the
  // mouse yet.
  EXPECT_EQ(SetCapture(a), HWND{});
  EXPECT_EQ(GetCapture(), a);
  // Each move is pumped on its own; two waiting moves for a would merge into one and the count of
  // 2 below would fail.
  win::MouseInput(WM_MOUSEMOVE, POINT{250, 50});  // over b
  wintest::Pump();
  win::MouseInput(WM_MOUSEMOVE, POINT{-30, 500});  // over nothing
  wintest::Pump();
  auto moves = Messages(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(250, 50)) << "client coordinates of the capture window";
  // MAKELPARAM packs two 16-bit words, so -30 is stored as 65506 (0xFFE2). Code that reads the
  // position must sign-extend the word to get -30 back.
  EXPECT_EQ(moves[1].lParam, MAKELPARAM(static_cast<WORD>(-30), 500)) << "even outside it";
  EXPECT_TRUE(Messages(b, WM_MOUSEMOVE).empty());
  EXPECT_TRUE(Messages(a, WM_SETCURSOR).empty()) << "no cursor question while captured";
  // The same point (250, 50) is used again, so the only difference from the first move is the
  // missing capture. The counts of 1 for b also rest on b having received nothing while a held the
  // mouse.
  ReleaseCapture();
  win::MouseInput(WM_MOUSEMOVE, POINT{250, 50});
  wintest::Pump();
  EXPECT_EQ(Messages(b, WM_MOUSEMOVE).size(), 1u);
  EXPECT_EQ(Messages(b, WM_SETCURSOR).size(), 1u);

  SetCapture(b);
  EnableWindow(b, FALSE);
  EXPECT_EQ(Messages(b, WM_CANCELMODE).size(), 1u) << "disabling sends WM_CANCELMODE";
  EXPECT_EQ(GetCapture(), HWND{});
  // b is enabled and captured again so that the destruction below is tested with a live capture,
  // not with the one that disabling already ended.
  EnableWindow(b, TRUE);
  SetCapture(b);
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), HWND{}) << "a window that goes lets go of the capture";
}

TEST_F(InputTest, AClickBecomesClientOrNonClientMessages) {
  // The client origin (101, 121) follows from the position (100, 100) and a frame that takes 1
  // pixel at the left and 21 at the top. The points clicked below are chosen from these numbers.
  HWND w = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 200, 150);
  // In client coordinates the child covers 10 to 49 both ways, so the first click, at (149, 79),
  // misses it and belongs to w, while its centre is (30, 30).
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, w, 7);
  LogOnly({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN, WM_SETCURSOR, WM_PARENTNOTIFY, WM_LBUTTONDBLCLK});
  wintest::ClickAt(POINT{250, 200});
  auto down = Messages(w, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].lParam, MAKELPARAM(149, 79)) << "(250, 200) less the client origin (101, 121)";
  EXPECT_EQ(down[0].wParam, MK_LBUTTON);
  auto cursor = Messages(w, WM_SETCURSOR);
  ASSERT_FALSE(cursor.empty());
  // The low word of WM_SETCURSOR's lParam is the hit-test code; the high word, the mouse message
  // behind it, is not checked.
  EXPECT_EQ(LOWORD(cursor.back().lParam), HTCLIENT);
  EXPECT_EQ(Messages(w, WM_LBUTTONUP)[0].wParam, 0u) << "no button down after the release";

  wintest::ClickAt(POINT{150, 110});  // the caption
  auto nc = Messages(w, WM_NCLBUTTONDOWN);
  ASSERT_EQ(nc.size(), 1u);
  EXPECT_EQ(nc[0].wParam, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(nc[0].lParam, MAKELPARAM(150, 110)) << "screen coordinates";
  // Same height as the caption click but only 5 pixels from the left edge, which lands on the
  // system menu box instead of the caption bar.
  wintest::ClickAt(POINT{105, 110});
  EXPECT_EQ(Messages(w, WM_NCLBUTTONDOWN).back().wParam, static_cast<WPARAM>(HTSYSMENU));

  // One press gives two messages: the child gets WM_LBUTTONDOWN, and its parent hears of it
  // through WM_PARENTNOTIFY.
  wintest::ClickAt(wintest::Center(child));
  auto pn = Messages(w, WM_PARENTNOTIFY);
  ASSERT_FALSE(pn.empty());
  EXPECT_EQ(pn.back().wParam, WM_LBUTTONDOWN);
  EXPECT_EQ(pn.back().lParam, MAKELPARAM(30, 30)) << "the point in the parent's client coordinates";
  EXPECT_EQ(Messages(child, WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(InputTest, DoubleClicksNeedTheClassStyleTheTimeAndThePlace) {
  WNDCLASS wc;
  wc.lpfnWndProc = wintest::TestProc;
  wc.lpszClassName = "NoDoubleClicks";
  // The static makes the registration run once per process. A repeated run of this test would
  // otherwise register an existing class name, which fails.
  static bool once = RegisterClass(&wc) != 0;
  ASSERT_TRUE(once);
  HWND dbl = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND plain = CreateWindow("NoDoubleClicks", "", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, HWND{}, HMENU{},
                            HINSTANCE{}, nullptr);
  Keep(plain);
  LogOnly({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  wintest::DoubleClickAt(POINT{50, 50});
  // The second press is replaced, not accompanied, by WM_LBUTTONDBLCLK: two presses give one
  // message of each kind here, but two WM_LBUTTONDOWN for the plain class below.
  EXPECT_EQ(Messages(dbl, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Messages(dbl, WM_LBUTTONDBLCLK).size(), 1u);
  wintest::DoubleClickAt(POINT{250, 50});
  EXPECT_EQ(Messages(plain, WM_LBUTTONDOWN).size(), 2u) << "a class without CS_DBLCLKS gets two presses";
  EXPECT_TRUE(Messages(plain, WM_LBUTTONDBLCLK).empty());
  // Too slow, and too far.
  wintest::Log().clear();
  // The two clicks at (50, 50) are the slow pair. The presses after them follow each other
  // directly but lie 40 pixels apart in each direction. All four must arrive as WM_LBUTTONDOWN,
  // with no double click among them.
  wintest::ClickAt(POINT{50, 50});
  wintest::ClickAt(POINT{50, 50});
  win::MouseInput(WM_LBUTTONDOWN, POINT{20, 20});
  win::MouseInput(WM_LBUTTONUP, POINT{20, 20});
  win::MouseInput(WM_LBUTTONDOWN, POINT{60, 60});
  win::MouseInput(WM_LBUTTONUP, POINT{60, 60});
  wintest::Pump();
  EXPECT_EQ(Messages(dbl, WM_LBUTTONDOWN).size(), 4u);
  EXPECT_TRUE(Messages(dbl, WM_LBUTTONDBLCLK).empty());
}

TEST_F(InputTest, ClickingAnInactiveWindowAsksWmMouseActivate) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  ASSERT_EQ(GetActiveWindow(), b);
  LogOnly({WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_ACTIVATE});
  // The handler captures this by reference, so assigning a new value later changes its reply
  // without installing another handler.
  LRESULT answer = MA_NOACTIVATEANDEAT;
  wintest::TheHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == a && m == WM_MOUSEACTIVATE) return answer;
    // An empty optional leaves the message to its normal handling; only a value counts as the
    // answer.
    return std::nullopt;
  };
  wintest::ClickAt(POINT{50, 50});
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_TRUE(Messages(a, WM_LBUTTONDOWN).empty()) << "eaten";
  answer = MA_ACTIVATE;
  wintest::ClickAt(POINT{50, 50});
  EXPECT_EQ(GetActiveWindow(), a);
  auto act = Messages(a, WM_ACTIVATE);
  ASSERT_EQ(act.size(), 1u);
  // WA_CLICKACTIVE tells an activation by mouse from one made by a call, which reports WA_ACTIVE.
  EXPECT_EQ(act[0].wParam, WA_CLICKACTIVE);
  EXPECT_EQ(Messages(a, WM_LBUTTONDOWN).size(), 1u);
  wintest::ClickAt(POINT{50, 50});
  // Three clicks, two questions: a was inactive for the first, which was eaten, and for the
  // second, which activated it.
  EXPECT_EQ(Messages(a, WM_MOUSEACTIVATE).size(), 2u) << "not asked again once active";
}

TEST_F(InputTest, ADisabledOwnerBeepsAndBringsUpItsEnabledPopup) {
  HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 400, 0, 100, 100);
  HWND modal = Make(WS_POPUP | WS_VISIBLE, 400, 400, 100, 100, owner);
  EnableWindow(owner, FALSE);
  // modal became active when it was created. Moving the activation to other first means that only
  // the click on owner can bring it back to modal.
  SetActiveWindow(other);
  LogOnly({WM_LBUTTONDOWN});
  wintest::ClickAt(POINT{50, 50});
  EXPECT_TRUE(Messages(owner, WM_LBUTTONDOWN).empty());
  EXPECT_EQ(GetActiveWindow(), modal);
  EXPECT_FALSE(win::TheNullHost().Beeps().empty());
}

TEST_F(InputTest, WhenAnotherProgramTakesTheKeyboardModesEndAndTheWindowGoesInactive) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w, 1);
  SetFocus(child);
  SetCapture(child);
  LogOnly({WM_CANCELMODE, WM_ACTIVATE, WM_ACTIVATEAPP});
  win::ProgramDeactivated();
  // The message goes to the child that holds the capture, not to the top-level window that loses
  // the activation.
  EXPECT_EQ(Messages(child, WM_CANCELMODE).size(), 1u) << "the mode holding the mouse ends";
  EXPECT_EQ(GetCapture(), HWND{});
  EXPECT_EQ(GetActiveWindow(), HWND{});
  EXPECT_EQ(GetFocus(), HWND{});
  ASSERT_EQ(Messages(w, WM_ACTIVATE).size(), 1u);
  EXPECT_EQ(Messages(w, WM_ACTIVATE)[0].wParam, WA_INACTIVE);
  ASSERT_EQ(Messages(w, WM_ACTIVATEAPP).size(), 1u);
  EXPECT_EQ(Messages(w, WM_ACTIVATEAPP)[0].wParam, static_cast<WPARAM>(FALSE));
  // Coming back activates as a click would.
  SetActiveWindow(w);
  // The log still holds the FALSE from the deactivation, so the newest record is the one to look
  // at.
  EXPECT_EQ(Messages(w, WM_ACTIVATEAPP).back().wParam, static_cast<WPARAM>(TRUE));
}

TEST_F(InputTest, KeysGoToTheFocusAndBecomeCharacters) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, w, 3);
  SetFocus(edit);
  LogOnly({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR});
  wintest::Type("aB1!");
  std::string chars;
  // Messages keeps the order of arrival, so joining the characters checks their order as well as
  // their values. Shift, which 'B' and '!' need, must add no character of its own.
  for (const Seen& s : Messages(edit, WM_CHAR)) chars += static_cast<char>(s.wParam);
  EXPECT_EQ(chars, "aB1!");
  EXPECT_TRUE(Messages(w, WM_KEYDOWN).empty());
  auto ups = Messages(edit, WM_KEYUP);
  ASSERT_FALSE(ups.empty());
  // Bit 31 is the sign bit of a 32-bit value, so it is read through the unsigned DWORD.
  EXPECT_TRUE((static_cast<DWORD>(ups[0].lParam) >> 31) & 1) << "the transition bit of a release";

  wintest::Log().clear();
  wintest::Key('F', false, false, true);  // Alt+F
  auto sys = Messages(edit, WM_SYSKEYDOWN);
  ASSERT_EQ(sys.size(), 2u) << "Alt itself and F";
  // The key message carries the virtual key, the capital 'F' whatever the shift state, while
  // WM_SYSCHAR below carries the character, 'f' because Shift is up.
  EXPECT_EQ(sys[1].wParam, static_cast<WPARAM>('F'));
  EXPECT_TRUE((static_cast<DWORD>(sys[1].lParam) >> 29) & 1) << "the context bit: Alt is down";
  ASSERT_EQ(Messages(edit, WM_SYSCHAR).size(), 1u);
  EXPECT_EQ(Messages(edit, WM_SYSCHAR)[0].wParam, static_cast<WPARAM>('f'));

  wintest::Log().clear();
  SetFocus(HWND{});
  // F5 is pressed without Alt, so the WM_SYSKEYDOWN checked below comes from the missing focus
  // alone.
  wintest::Key(VK_F5);
  EXPECT_EQ(Messages(w, WM_SYSKEYDOWN).size(), 1u) << "no focus: the active window gets WM_SYSKEYDOWN";
}

TEST_F(InputTest, KeysTypedAfterATabGoToTheWindowTheTabFocused) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, 1);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, w, 2);
  SetFocus(a);
  wintest::TheHandler() = [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    // Moves the focus while the Tab press is being handled, when the X is already waiting in the
    // queue.
    if (h == a && m == WM_KEYDOWN && wp == VK_TAB) SetFocus(b);
    return std::nullopt;
  };
  LogOnly({WM_CHAR});
  // All of it comes in before the program looks at the first key.
  win::KeyInput(VK_TAB, true);
  win::KeyInput(VK_TAB, false);
  win::KeyInput('X', true);
  win::KeyInput('X', false);
  // If the target were fixed when KeyInput was called, X would go to a, which had the focus then.
  wintest::Pump();
  EXPECT_EQ(Messages(b, WM_CHAR).size(), 1u) << "routed when the queue reached it";
  // Whether the Tab's own character reaches a is left open; a first character other than '\t'
  // there fails the test.
  EXPECT_TRUE(Messages(a, WM_CHAR).empty() || Messages(a, WM_CHAR)[0].wParam == '\t');
}

TEST_F(InputTest, KeyStateFollowsTheMessagesTaken) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // Zero has the down bit clear, so the check below also fails if the handler never sees the N
  // press.
  short seen_in_handler = 0;
  wintest::TheHandler() = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN && wp == 'N') seen_in_handler = GetKeyState(VK_CONTROL);
    return std::nullopt;
  };
  // The whole chord is queued before anything is taken, so the state of the keys now and the state
  // as of the last message taken differ on purpose.
  win::KeyInput(VK_CONTROL, true);
  win::KeyInput('N', true);
  win::KeyInput('N', false);
  win::KeyInput(VK_CONTROL, false);
  // The masked value is either 0 or 32768, so less than 1 means that the down bit is clear.
  EXPECT_LT(GetAsyncKeyState(VK_CONTROL) & 0x8000, 1) << "released now";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "nothing taken yet";
  wintest::Pump();
  // The down bit is the top bit of a short, so a key that is down reads as a negative number.
  EXPECT_LT(seen_in_handler, 0) << "Ctrl was down when the N press was taken";
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  wintest::Key(VK_CAPITAL);
  // The low bit is the toggle state and is independent of the down bit: Caps Lock is already
  // released here and still reads 1.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "Caps Lock toggles";
  (void)w;
}

// A hook is a plain function pointer without room for context, so the hook and the test share
// their state through these globals.
HHOOK g_hook;
std::vector<WPARAM> g_hooked;
bool g_eat = false;
// Records the key before deciding, so an eaten key still shows up in g_hooked. Codes below zero
// are passed on untouched, as the hook protocol requires, and a nonzero result stops the key.
LRESULT keyboard_hook(int code, WPARAM w, LPARAM l) {
  if (code >= 0) g_hooked.push_back(w);
  if (code >= 0 && g_eat && w == VK_F2) return 1;
  return CallNextHookEx(g_hook, code, w, l);
}

TEST_F(InputTest, TheKeyboardHookSeesAndMayEatKeys) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  g_hooked.clear();
  g_hook = SetWindowsHookEx(WH_KEYBOARD, keyboard_hook, HINSTANCE{}, GetCurrentTask());
  ASSERT_TRUE(g_hook);
  LogOnly({WM_KEYDOWN});
  g_eat = true;
  wintest::Key(VK_F2);
  wintest::Key(VK_F3);
  // Two keys with a press and a release each make four calls. F2 is in the list although it is
  // eaten, and F3 shows that the hook lets other keys through.
  EXPECT_EQ(g_hooked, (std::vector<WPARAM>{VK_F2, VK_F2, VK_F3, VK_F3})) << "presses and releases";
  ASSERT_EQ(Messages(w, WM_KEYDOWN).size(), 1u) << "F2 eaten";
  EXPECT_EQ(Messages(w, WM_KEYDOWN)[0].wParam, VK_F3);
  // The hook is not tied to w; left installed, it would keep receiving the keys of later tests.
  UnhookWindowsHookEx(g_hook);
  g_eat = false;
}

// Each version 3.0 hook keeps the procedure it was installed over.
HOOKPROC g_after_first, g_after_second;
int g_old_calls = 0, g_new_calls = 0;
// DefHookProc gets the address of the saved procedure and calls on through it. Nothing is saved
// for the first hook, so the chain ends here.
LRESULT old_style_first(int code, WPARAM w, LPARAM l) {
  ++g_old_calls;
  return DefHookProc(code, w, l, &g_after_first);
}
LRESULT old_style_second(int code, WPARAM w, LPARAM l) {
  ++g_new_calls;
  return DefHookProc(code, w, l, &g_after_second);
}

TEST_F(InputTest, TheVersionThreeHookCallsAndTheVersion) {
  EXPECT_GE(static_cast<WORD>(LOWORD(GetVersion())), 0x030A) << "3.1 as the tool bar's test reads it";
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  g_old_calls = g_new_calls = 0;
  g_after_first = SetWindowsHook(WH_KEYBOARD, old_style_first);
  EXPECT_EQ(g_after_first, nullptr);
  g_after_second = SetWindowsHook(WH_KEYBOARD, old_style_second);
  EXPECT_EQ(g_after_second, old_style_first) << "answers the procedure that was at the head";
  wintest::Key(VK_F9);
  // The press and the release each call the newest hook, which passes both on, so both counters
  // reach 2.
  EXPECT_EQ(g_new_calls, 2);
  EXPECT_EQ(g_old_calls, 2) << "passed on by DefHookProc";
  // Removed newest first, since the second hook still forwards to the first through
  // g_after_second. Removing the first one again must fail, as it is no longer installed.
  EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, old_style_second));
  EXPECT_TRUE(UnhookWindowsHook(WH_KEYBOARD, old_style_first));
  EXPECT_FALSE(UnhookWindowsHook(WH_KEYBOARD, old_style_first));
  (void)w;
}

TEST_F(InputTest, AltF4ClosesTheTopLevelWindow) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, 1);
  // With the focus on the child the key message goes there, yet the close command has to reach the
  // top-level window w.
  SetFocus(child);
  LogOnly({WM_CLOSE, WM_SYSCOMMAND});
  wintest::TheHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Answering WM_CLOSE here keeps the default handling from destroying w, which the second half
    // of the test still needs.
    if (h == w && m == WM_CLOSE) return 0;  // kept open for the test
    return std::nullopt;
  };
  wintest::Key(VK_F4, false, false, true);
  ASSERT_EQ(Messages(w, WM_SYSCOMMAND).size(), 1u);
  EXPECT_EQ(Messages(w, WM_SYSCOMMAND)[0].wParam, SC_CLOSE);
  EXPECT_EQ(Messages(w, WM_CLOSE).size(), 1u);
  // With Close taken off the system menu the command does nothing.
  DeleteMenu(GetSystemMenu(w, FALSE), SC_CLOSE, MF_BYCOMMAND);
  wintest::Key(VK_F4, false, false, true);
  // The count is still the 1 from the first Alt+F4, so the second one added no WM_CLOSE.
  EXPECT_EQ(Messages(w, WM_CLOSE).size(), 1u);
}

TEST_F(InputTest, TheCaretCountsShowsAndHidesAndPaintingHidesIt) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  ASSERT_TRUE(CreateCaret(w, HBITMAP{}, 1, 14));
  EXPECT_FALSE(win::Caret().visible) << "made hidden";
  // The hides are counted: creation leaves 1, this call brings it to 0 and the caret shows. Two
  // hides make 2, one show leaves 1, still hidden, and the next show reaches 0 again.
  ShowCaret(w);
  EXPECT_TRUE(win::Caret().visible);
  HideCaret(w);
  HideCaret(w);
  ShowCaret(w);
  EXPECT_FALSE(win::Caret().visible) << "one hide still counted";
  ShowCaret(w);
  SetCaretPos(7, 3);
  // Starts false so that a WM_PAINT that never arrives fails the test too.
  bool hidden_while_painting = false;
  wintest::TheHandler() = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == w && m == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      // Has to be read between BeginPaint and EndPaint; after EndPaint the caret is visible again,
      // as checked below.
      hidden_while_painting = !win::Caret().visible;
      EndPaint(h, &ps);
      return 0;
    }
    return std::nullopt;
  };
  // UpdateWindow sends WM_PAINT only when something is invalid, so this has to come first.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_TRUE(hidden_while_painting);
  EXPECT_TRUE(win::Caret().visible);
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 7);
  DestroyWindow(w);
  EXPECT_FALSE(win::Caret().hwnd) << "the caret goes with its window";
}

// A host that writes down the notes it gets.
class NoteHost : public win::Host {
 public:
  // Answers at once without showing anything, so a message box cannot hold up a test.
  int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return IDOK; }
  void MessageBeep(UINT) override {}
  void OutputDebugString(std::string_view) override {}
  void WindowCreated(HWND h) override { created.push_back(h); }
  void WindowDestroyed(HWND h) override { destroyed.push_back(h); }
  void WindowChanged(HWND h, UINT what) override { changes.push_back({h, what}); }
  void MenuChanged(HMENU m) override { menus.push_back(m); }
  void CursorChanged(HCURSOR c) override { cursors.push_back(c); }
  // Merges the change bits noted for one window since the host was made. It tells whether a kind
  // of change was ever reported, not how often or in what order; a window never mentioned gives 0.
  UINT What(HWND h) const {
    UINT all = 0;
    for (auto& [w, what] : changes)
      if (w == h) all |= what;
    return all;
  }
  std::vector<HWND> created, destroyed;
  std::vector<std::pair<HWND, UINT>> changes;
  std::vector<HMENU> menus;
  std::vector<HCURSOR> cursors;
};

TEST_F(InputTest, TheHostHearsOfEveryChange) {
  NoteHost host;
  // The host is a local object, so it has to be taken out again with SetHost(nullptr) before the
  // test returns, or the library would keep a dangling pointer.
  win::SetHost(&host);
  // Created without WS_VISIBLE, so that the ShowWindow call below is a real change of visibility.
  HWND w = CreateWindow(wintest::kTestClass, "One", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, HWND{}, HMENU{},
                        HINSTANCE{}, nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(host.created, std::vector<HWND>{w});
  ShowWindow(w, SW_SHOW);
  MoveWindow(w, 10, 10, 300, 200, TRUE);
  SetWindowText(w, "Two");
  HWND c = CreateWindow(wintest::kTestClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, w, HMENU{1}, HINSTANCE{},
                        nullptr);
  SetFocus(c);
  EnableWindow(c, FALSE);
  // Taken before the menu is attached, so the bits checked in the loop must come from the steps up
  // to here.
  const UINT what = host.What(w);
  for (UINT bit : {win::kChangeVisible, win::kChangeGeometry, win::kChangeText, win::kChangeActive,
                   win::kChangePaint})
    EXPECT_TRUE(what & bit) << "bit " << bit;
  EXPECT_TRUE(host.What(c) & win::kChangeFocus);
  EXPECT_TRUE(host.What(c) & win::kChangeEnabled);
  HMENU m = CreateMenu();
  AppendMenu(m, MF_STRING, 5, "&Five");
  SetMenu(w, m);
  // Creating the menu, adding an item and attaching it must together leave a single note for m.
  EXPECT_EQ(host.menus, std::vector<HMENU>{m});
  EXPECT_TRUE(host.What(w) & win::kChangeMenu);
  SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
  ASSERT_EQ(host.cursors.size(), 1u);
  EXPECT_EQ(win::ShapeOf(host.cursors[0]), win::CursorShape::kWait) << "the busy cursor";
  DestroyWindow(w);
  // Destroying w takes its child c along, and each of them is reported.
  EXPECT_EQ(host.destroyed.size(), 2u);
  win::SetHost(nullptr);
  // Done after the host is removed, so it is not noted there; it keeps the busy cursor from
  // staying set for later tests.
  SetCursor(HCURSOR{});
}

TEST_F(InputTest, TheClassCursorShowsOverTheClientArea) {
  WNDCLASS wc;
  // The default procedure answers WM_SETCURSOR itself, and that is where the class cursor is
  // applied.
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_CROSS);
  wc.lpszClassName = "CrossCursor";
  static bool once = RegisterClass(&wc) != 0;
  ASSERT_TRUE(once);
  HWND w = CreateWindow("CrossCursor", "", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 100, 100, HWND{}, HMENU{},
                        HINSTANCE{}, nullptr);
  Keep(w);
  // Each position is pumped before the cursor is read, because the cursor changes only when the
  // move is taken from the queue.
  win::MouseInput(WM_MOUSEMOVE, POINT{50, 50});
  wintest::Pump();
  EXPECT_EQ(win::ShapeOf(GetCursor()), win::CursorShape::kCross);
  // 5 pixels below the top edge is within the caption, where the class cursor must give way to the
  // arrow.
  win::MouseInput(WM_MOUSEMOVE, POINT{50, 5});
  wintest::Pump();
  EXPECT_EQ(win::ShapeOf(GetCursor()), win::CursorShape::kArrow) << "the caption";
  EXPECT_EQ(LoadCursor(HINSTANCE{}, IDC_CROSS), LoadCursor(HINSTANCE{}, IDC_CROSS)) << "one handle per shape";
  // A name that matches no cursor gives a null handle rather than some default shape.
  EXPECT_EQ(LoadCursor(HINSTANCE{}, "NoSuchCursor"), HCURSOR{});
}

}  // namespace
