// Window geometry under the null host: SetWindowPos flags, client and window
// rectangles, coordinate mapping, the messages that follow geometry changes,
// minimise and maximise, the window under a point, z-order, SetParent.
#include "platform/win/wndpos.h"

#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/win/wintest.h"

namespace {

using wintest::Messages;

// The tests share one simulated desktop: top-level windows stack with the newest on top, so the
// order of the Make calls decides which window is active and in front when a test begins.
class WndPosTest : public wintest::WindowFixture {};

// Gives the window's outer rectangle in screen coordinates, for child windows too. Pass a live
// window, since r is filled only by GetWindowRect.
RECT Rect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

// A client rectangle starts at (0, 0), so its right and bottom are the width and height.
SIZE ClientSize(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return SIZE{r.right, r.bottom};
}

TEST_F(WndPosTest, SetWindowPosFlags) {
  // Each row makes one SetWindowPos call on a fresh window at start. on_top and active are
  // separate because a window can be raised without being activated, as the fourth row shows.
  struct Row {
    const char* name;
    UINT flags;
    bool start_hidden;
    RECT want;  // window rectangle after
    bool visible, active, on_top;
    std::size_t sizes, moves;  // WM_SIZE and WM_MOVE sent
  };
  // With all four flags set the call changes nothing; rows either leave some out or add a show or
  // hide flag.
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  // start is 100 by 80 at (10, 10). moved has that size at (50, 60), and sized keeps the corner
  // but is 200 by 150.
  const RECT start{10, 10, 110, 90}, moved{50, 60, 150, 140}, sized{10, 10, 210, 160};
  const std::vector<Row> rows = {
      {"nothing asked", keep, false, start, true, false, false, 0, 0},
      {"move only", SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, false, moved, true, false, false, 0, 1},
      {"size only", SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, false, sized, true, false, false, 1, 0},
      {"to the top, not activated", SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE, false, start, true, false, true, 0, 0},
      {"to the top and activated", SWP_NOMOVE | SWP_NOSIZE, false, start, true, true, true, 0, 0},
      {"activation without z-order: still on top", SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, false, start, true, true,
       true, 0, 0},
      {"hide", keep | SWP_HIDEWINDOW, false, start, false, false, false, 0, 0},
      {"show without activation", keep | SWP_SHOWWINDOW, true, start, true, false, false, 0, 0},
      {"show and activate", SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, true, start, true, true, true, 0, 0},
  };
  for (const Row& r : rows) {
    HWND target = Make(WS_OVERLAPPED | WS_BORDER | (r.start_hidden ? 0 : WS_VISIBLE), 10, 10, 100, 80);
    // Made second, so it takes activation and the top place from target. A row that expects target
    // active or on top therefore proves that SetWindowPos did it.
    HWND other = Make(WS_OVERLAPPED | WS_BORDER | WS_VISIBLE, 300, 300, 50, 50);
    ASSERT_EQ(GetActiveWindow(), other) << r.name;
    // Set once both windows exist: the counts below are meant to cover the SetWindowPos call, not
    // the WM_SIZE and WM_MOVE that creation sends.
    LogOnly({WM_SIZE, WM_MOVE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED});
    // Where a flag says to ignore the position or size, zeros are passed. If SWP_NOMOVE were not
    // honoured, the window would land at (0, 0) instead of staying at (10, 10).
    const int x = (r.flags & SWP_NOMOVE) ? 0 : 50, y = (r.flags & SWP_NOMOVE) ? 0 : 60;
    const int cx = (r.flags & SWP_NOSIZE) ? 0 : 200, cy = (r.flags & SWP_NOSIZE) ? 0 : 150;
    // HWND_TOP goes in with every row and counts only where SWP_NOZORDER is absent. In the
    // activation row the z-order flag is set, yet the window still comes up, because activating
    // raises it.
    EXPECT_TRUE(SetWindowPos(target, HWND_TOP, x, y, cx, cy, r.flags)) << r.name;
    EXPECT_EQ(Rect(target), r.want) << r.name;
    EXPECT_EQ(IsWindowVisible(target) != FALSE, r.visible) << r.name;
    EXPECT_EQ(GetActiveWindow() == target, r.active) << r.name;
    EXPECT_EQ(win::TopLevelZOrder().front() == target, r.on_top) << r.name;
    EXPECT_EQ(Messages(target, WM_SIZE).size(), r.sizes) << r.name;
    EXPECT_EQ(Messages(target, WM_MOVE).size(), r.moves) << r.name;
    // The pair is sent exactly once per call, even when nothing was asked or only visibility
    // changed; WM_SIZE and WM_MOVE depend on a real change.
    EXPECT_EQ(Messages(target, WM_WINDOWPOSCHANGING).size(), 1u) << r.name;
    EXPECT_EQ(Messages(target, WM_WINDOWPOSCHANGED).size(), 1u) << r.name;
    DestroyWindow(target);
    DestroyWindow(other);
  }
}

TEST_F(WndPosTest, AChangingHandlerCanChangeThePosition) {
  HWND h = Make(WS_VISIBLE, 0, 0, 100, 100);
  wintest::TheHandler() = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_WINDOWPOSCHANGING) {
      // lParam points to the WINDOWPOS that is about to be applied, so a write here changes the
      // result. The asked width of 500 becomes 120, and the right edge ends at 5 + 120 = 125; the
      // height of 90 is untouched.
      auto* wp = reinterpret_cast<WINDOWPOS*>(l);
      wp->cx = std::min(wp->cx, 120);  // a largest width
    }
    return std::nullopt;
  };
  MoveWindow(h, 5, 5, 500, 90, TRUE);
  EXPECT_EQ(Rect(h), (RECT{5, 5, 125, 95}));
}

// Checks the two directions against each other: the rectangle computed from a wanted client area
// is used to create a window, whose client area must then be the wanted one.
TEST_F(WndPosTest, AdjustWindowRectMatchesTheClientAreaOfACreatedWindow) {
  struct Row {
    const char* name;
    DWORD style, ex_style;
    bool menu;
    RECT insets;  // left, top, right, bottom added around the client area
  };
  // The insets add up from parts: a border is 1, a sizing or dialog frame 4, a caption 20 and a
  // menu bar 18. The menu row's top is thus 4 + 20 + 18 = 42.
  const std::vector<Row> rows = {
      {"no frame", WS_POPUP, 0, false, {0, 0, 0, 0}},
      {"border", WS_POPUP | WS_BORDER, 0, false, {1, 1, 1, 1}},
      {"caption (border and caption bar)", WS_POPUP | WS_CAPTION, 0, false, {1, 21, 1, 1}},
      {"sizing frame and caption", WS_OVERLAPPEDWINDOW, 0, false, {4, 24, 4, 4}},
      {"with a menu bar", WS_OVERLAPPEDWINDOW, 0, true, {4, 42, 4, 4}},
      {"modal dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, false, {4, 24, 4, 4}},
      {"dialog frame without caption", WS_POPUP | WS_DLGFRAME, 0, false, {4, 4, 4, 4}},
  };
  // Must come before the loop, because the menu row loads menu 77 while creating its window.
  win::RegisterMenu(HINSTANCE{}, 77, {{"&File", {{"E&xit", 1}}}});
  for (const Row& r : rows) {
    // The wanted client area, 200 by 150 at (100, 100). For the menu row w grows to (96, 58, 304,
    // 254), which is 208 by 196.
    RECT want{100, 100, 300, 250};
    RECT w = want;
    ASSERT_TRUE(AdjustWindowRectEx(&w, r.style, r.menu, r.ex_style));
    EXPECT_EQ(w, (RECT{100 - r.insets.left, 100 - r.insets.top, 300 + r.insets.right, 250 + r.insets.bottom}))
        << r.name;
    HWND h = CreateWindowEx(r.ex_style, wintest::kTestClass, "", r.style, w.left, w.top, w.right - w.left,
                            w.bottom - w.top, HWND{}, r.menu ? LoadMenu(HINSTANCE{}, MAKEINTRESOURCE(77)) : HMENU{},
                            HINSTANCE{}, nullptr);
    ASSERT_TRUE(h) << r.name;
    EXPECT_EQ(ClientSize(h).cx, 200) << r.name;
    EXPECT_EQ(ClientSize(h).cy, 150) << r.name;
    // The size alone would not show a frame that is too thick on one side and too thin on the
    // other; the client origin must also map to (100, 100).
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(origin, (POINT{100, 100})) << r.name;
    DestroyWindow(h);
  }
  EXPECT_EQ(win::MenuCount(), 0u) << "a window's menu goes with it";
}

TEST_F(WndPosTest, CoordinatesThroughNestedFrames) {
  HWND top = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, 400, 300);
  HWND child = Make(WS_CHILD | WS_BORDER | WS_VISIBLE, 10, 20, 200, 100, top, 1);
  HWND grand = Make(WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, child, 2);
  POINT p{0, 0};
  ClientToScreen(grand, &p);
  EXPECT_EQ(p, (POINT{117, 97})) << "top client (101, 71) + child (10, 20) + its border 1 + (5, 5)";
  ScreenToClient(grand, &p);
  EXPECT_EQ(p, (POINT{0, 0}));
  // The first point is grand's origin seen from top's client area: 117 - 101 = 16 and 97 - 71 =
  // 26. The second is 50 further both ways, as mapping shifts without scaling.
  POINT pts[2] = {{0, 0}, {50, 50}};
  MapWindowPoints(grand, top, pts, 2);
  EXPECT_EQ(pts[0], (POINT{16, 26}));
  EXPECT_EQ(pts[1], (POINT{66, 76}));
  // The count of 1 converts only pts[0], which already holds top's client coordinates from the
  // call before.
  MapWindowPoints(top, HWND{}, pts, 1);
  EXPECT_EQ(pts[0], (POINT{117, 97})) << "to the screen";
  EXPECT_EQ(Rect(child), (RECT{111, 91, 311, 191}));
  EXPECT_EQ(win::WindowRect(child), (RECT{10, 20, 210, 120})) << "in the parent's client coordinates";
  // The child is 200 wide and loses 1 to the border on each side.
  EXPECT_EQ(ClientSize(child).cx, 198);
  // Moving the parent moves everything in it on the screen.
  MoveWindow(top, 0, 0, 400, 300, TRUE);
  // With top at (0, 0) its client starts at (1, 21). Adding the child's (10, 20), its border of 1
  // and grand's (5, 5) gives (17, 47).
  p = POINT{0, 0};
  ClientToScreen(grand, &p);
  EXPECT_EQ(p, (POINT{17, 47}));
}

TEST_F(WndPosTest, SizeAndMoveFollowEveryGeometryChange) {
  // Comes before Make so that the messages sent during creation are in the log.
  LogOnly({WM_SIZE, WM_MOVE, WM_SHOWWINDOW});
  HWND h = Make(WS_OVERLAPPEDWINDOW, 20, 30, 300, 200);
  // Reads the latest WM_SIZE in the log: the client size comes back as the result, and its wParam
  // goes to type. With no such message it returns (-1, -1) and leaves type as it was.
  auto last_size = [&](WPARAM* type) {
    auto v = Messages(h, WM_SIZE);
    if (v.empty()) return SIZE{-1, -1};
    *type = v.back().wParam;
    return SIZE{static_cast<short>(LOWORD(v.back().lParam)), static_cast<short>(HIWORD(v.back().lParam))};
  };
  WPARAM type = 99;
  ASSERT_EQ(Messages(h, WM_SIZE).size(), 1u) << "creation sends WM_SIZE";
  // The sizing frame takes 4 on each side, so 300 - 8 = 292; the height loses frame and caption,
  // 200 - 24 - 4 = 172.
  EXPECT_EQ(last_size(&type).cx, 292);
  EXPECT_EQ(last_size(&type).cy, 172);
  EXPECT_EQ(type, SIZE_RESTORED);
  ASSERT_EQ(Messages(h, WM_MOVE).size(), 1u);
  EXPECT_EQ(Messages(h, WM_MOVE)[0].lParam, MAKELPARAM(24, 54)) << "the client origin";

  wintest::Log().clear();
  MoveWindow(h, 20, 30, 300, 200, TRUE);
  EXPECT_TRUE(wintest::Log().empty()) << "the same rectangle changes nothing";

  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(h));
  // The maximised window overhangs the 1024 by 768 screen by its frame of 4 on every side, so it
  // is 1032 by 776, and the client height is 776 - 24 - 4 = 748.
  EXPECT_EQ(last_size(&type).cx, 1024);
  EXPECT_EQ(last_size(&type).cy, 768 - 20) << "the frame lies outside the screen, the caption inside";
  EXPECT_EQ(type, SIZE_MAXIMIZED);
  // The window was created hidden, so maximising it also shows it, once.
  EXPECT_EQ(Messages(h, WM_SHOWWINDOW).size(), 1u);

  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(type = 99, 99u);
  // Called only for the wParam it stores in type; the size of a minimised window is not checked.
  last_size(&type);
  EXPECT_EQ(type, SIZE_MINIMIZED);

  // The window was maximised before it was minimised, yet restoring goes straight to the normal
  // rectangle rather than back to maximised.
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(Rect(h), (RECT{20, 30, 320, 230})) << "back where it was";
  EXPECT_EQ(last_size(&type).cx, 292);
  EXPECT_EQ(type, SIZE_RESTORED);

  // A menu bar and a scroll bar take room from the client area.
  win::RegisterMenu(HINSTANCE{}, 78, {{"&View", {{"&Domain View", 1330}}}});
  wintest::Log().clear();
  SetMenu(h, LoadMenu(HINSTANCE{}, MAKEINTRESOURCE(78)));
  EXPECT_EQ(last_size(&type).cy, 172 - 18);
  ASSERT_EQ(Messages(h, WM_MOVE).size(), 1u) << "the client area moved down under the menu bar";
  EXPECT_EQ(Messages(h, WM_MOVE)[0].lParam, MAKELPARAM(24, 54 + 18));
  // Cleared so that the check for no WM_MOVE at the end covers only the scroll bar steps and not
  // the menu's move.
  wintest::Log().clear();
  // The bar takes 17 from the right edge, so the width changes but the client origin does not.
  ShowScrollBar(h, SB_VERT, TRUE);
  EXPECT_EQ(last_size(&type).cx, 292 - 17);
  SetScrollRange(h, SB_VERT, 0, 0, TRUE);
  EXPECT_EQ(last_size(&type).cx, 292) << "an empty range takes the bar away";
  EXPECT_TRUE(Messages(h, WM_MOVE).empty()) << "the client origin stayed";
}

TEST_F(WndPosTest, ShowWindowAnswersThePreviousVisibility) {
  LogOnly({WM_SHOWWINDOW});
  HWND top = Make(WS_POPUP, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 3);
  // Visibility needs the whole parent chain: the child has WS_VISIBLE itself, but shows only once
  // top does.
  EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
  // The result is whether the window was visible before the call, not whether the call succeeded,
  // so the first show answers FALSE.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_SHOW));
  EXPECT_EQ(Messages(top, WM_SHOWWINDOW).size(), 1u) << "only a change is told";
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(ShowWindow(top, SW_HIDE));
  EXPECT_EQ(Messages(top, WM_SHOWWINDOW).size(), 2u);
  EXPECT_EQ(Messages(top, WM_SHOWWINDOW).back().wParam, static_cast<WPARAM>(FALSE));
}

TEST_F(WndPosTest, TheWindowUnderAPoint) {
  HWND below = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  // Its border puts the client origin at (101, 101), which is why the screen points in the rows
  // are written as 101 plus a client offset.
  HWND above = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 300, 300);
  HWND group = CreateWindow("BUTTON", "Access", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 150, above,
                            HMENU{10}, HINSTANCE{}, nullptr);
  // Lies wholly inside the group box and was created after it, so it is lower in z-order and is
  // found only because the group box lets the point through.
  HWND button = CreateWindow("BUTTON", "Add", WS_CHILD | WS_VISIBLE, 20, 30, 60, 20, above, HMENU{11}, HINSTANCE{},
                             nullptr);
  HWND disabled = CreateWindow("BUTTON", "Off", WS_CHILD | WS_VISIBLE | WS_DISABLED, 220, 60, 60, 20, above,
                               HMENU{12}, HINSTANCE{}, nullptr);
  HWND hidden = CreateWindow("BUTTON", "Hid", WS_CHILD, 220, 90, 60, 20, above, HMENU{13}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(group && button && disabled && hidden);
  HWND topmost = Make(WS_POPUP | WS_VISIBLE, 450, 0, 100, 100, HWND{}, 0, "", WS_EX_TOPMOST);
  HWND later = Make(WS_POPUP | WS_VISIBLE, 450, 0, 100, 100);  // made later, still under the topmost one
  struct Row {
    const char* name;
    POINT pt;
    HWND want;
  };
  const std::vector<Row> rows = {
      {"only the lower window", {50, 50}, below},
      {"where both are: the upper", {350, 350}, above},
      {"a button inside a group box", {101 + 30, 101 + 35}, button},
      {"a group box lets the mouse through to its parent", {101 + 150, 101 + 100}, above},
      {"a disabled child counts as its parent", {101 + 230, 101 + 65}, above},
      {"a hidden child is not there", {101 + 230, 101 + 95}, above},
      {"topmost over a newer window", {500, 50}, topmost},
      {"no window", {900, 700}, HWND{}},
  };
  // WindowFromPoint takes screen points and skips hidden windows, disabled children and group
  // boxes. ChildWindowFromPoint below takes the parent's client points and goes by rectangle
  // alone.
  for (const Row& r : rows) EXPECT_EQ(WindowFromPoint(r.pt), r.want) << r.name;
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{230, 65}), disabled) << "ChildWindowFromPoint sees disabled children";
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{230, 95}), hidden) << "and hidden ones";
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{30, 35}), group) << "the first child in z-order: the group box";
  // Inside the client area but on no child gives the parent itself; a point outside the client
  // area gives no window at all.
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{290, 290}), above);
  EXPECT_EQ(ChildWindowFromPoint(above, POINT{-1, 5}), HWND{});
  (void)later;
}

TEST_F(WndPosTest, ZOrderOfSiblingsOwnedAndTopmostWindows) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 2);
  HWND c = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 3);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), a) << "creation order is z-order, first on top (the tab order)";
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), HWND{});
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  // Moves a from the first place to the last, b, c, a. The next call names b as the window to go
  // behind, which gives b, a, c.
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(win::ZOrderChildren(parent), (std::vector<HWND>{b, c, a}));
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(win::ZOrderChildren(parent), (std::vector<HWND>{b, a, c})) << "after b";
  BringWindowToTop(c);
  EXPECT_EQ(win::ZOrderChildren(parent), (std::vector<HWND>{c, b, a}));

  HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, owner);
  HWND stranger = Make(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  // stranger was made last and is in front. Raising owner must lift owned along with it, so the
  // two take the top places together.
  BringWindowToTop(owner);
  auto z = win::TopLevelZOrder();
  ASSERT_GE(z.size(), 2u);
  EXPECT_EQ(z[0], owned) << "an owned window stays above its owner";
  EXPECT_EQ(z[1], owner);
  SetWindowPos(stranger, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  BringWindowToTop(owner);
  EXPECT_EQ(win::TopLevelZOrder().front(), stranger) << "a topmost window stays above the others";
  // Leaving the topmost group does not by itself put stranger behind the others, so owner is
  // raised again before the check.
  SetWindowPos(stranger, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  BringWindowToTop(owner);
  EXPECT_NE(win::TopLevelZOrder().front(), stranger);
}

TEST_F(WndPosTest, BringingAMinimisedWindowToTheFront) {
  HWND first = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200, HWND{}, 0, "Kestralis - 10.0.0.1");
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, first, 1);
  HWND second = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  ShowWindow(first, SW_MINIMIZE);
  ASSERT_EQ(GetActiveWindow(), second);
  // The call gets a child of a minimised, inactive window, and has to find the top-level window,
  // restore it, activate it and raise it.
  EXPECT_TRUE(win::BringToFront(child)) << "a child brings its top-level window";
  EXPECT_FALSE(IsIconic(first));
  EXPECT_EQ(Rect(first), (RECT{100, 100, 400, 300}));
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(win::TopLevelZOrder().front(), first);
}

TEST_F(WndPosTest, SetParentTakesAChildAwayAndBack) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 600, 100, 200, 200);
  HWND view = CreateWindow(wintest::kTestClass, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, frame, HMENU{5},
                           HINSTANCE{}, nullptr);
  ASSERT_TRUE(view);
  ShowWindow(view, SW_HIDE);
  // SetParent returns the former parent, here frame; after this the view has none.
  EXPECT_EQ(SetParent(view, HWND{}), frame);
  EXPECT_EQ(GetParent(view), HWND{});
  EXPECT_FALSE(IsChild(frame, view));
  MoveWindow(view, 0, 0, 1, 1, FALSE);
  EXPECT_EQ(Rect(view), (RECT{0, 0, 1, 1})) << "parent none: screen coordinates";
  DestroyWindow(frame);
  EXPECT_TRUE(IsWindow(view)) << "a taken-away view outlives its old frame";
  // The empty result means there was no former parent, not failure, so IsChild confirms the
  // change. The later call with the same empty result is a refusal, since it would make a loop.
  EXPECT_EQ(SetParent(view, other), HWND{});
  EXPECT_TRUE(IsChild(other, view));
  MoveWindow(view, 10, 10, 50, 50, TRUE);
  ShowWindow(view, SW_SHOW);
  // Positions are relative to the new parent again: other's client starts at (600, 100), so (10,
  // 10) becomes (610, 110).
  EXPECT_EQ(Rect(view), (RECT{610, 110, 660, 160}));
  EXPECT_EQ(SetParent(other, view), HWND{}) << "a window under its own descendant";
  DestroyWindow(other);
  EXPECT_FALSE(IsWindow(view)) << "destroyed with its new parent";
}

TEST_F(WndPosTest, DeferredPositionsApplyTogether) {
  HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 1);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 2);
  // The batch only collects positions until EndDeferWindowPos applies them. Each DeferWindowPos
  // result replaces dwp because the call may return a different handle, and SWP_NOZORDER makes the
  // empty insert-after window irrelevant.
  HDWP dwp = BeginDeferWindowPos(2);
  dwp = DeferWindowPos(dwp, a, HWND{}, 0, 0, 300, 40, SWP_NOZORDER);
  dwp = DeferWindowPos(dwp, b, HWND{}, 0, 40, 300, 260, SWP_NOZORDER);
  EXPECT_EQ(win::WindowRect(a), (RECT{0, 0, 10, 10})) << "nothing moves before the end";
  ASSERT_TRUE(EndDeferWindowPos(dwp));
  EXPECT_EQ(win::WindowRect(a), (RECT{0, 0, 300, 40}));
  EXPECT_EQ(win::WindowRect(b), (RECT{0, 40, 300, 300}));
  EXPECT_FALSE(EndDeferWindowPos(dwp)) << "ended already";
}

TEST_F(WndPosTest, ScreenSizeAndMetrics) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  // Changes the desktop window's rectangle as well as the metrics, and the maximised size follows:
  // 800 by 600 with a frame of 4 beyond each edge.
  win::SetScreenSize(800, 600);
  RECT d;
  GetWindowRect(GetDesktopWindow(), &d);
  EXPECT_EQ(d, (RECT{0, 0, 800, 600}));
  HWND h = Make(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
  ShowWindow(h, SW_SHOWMAXIMIZED);
  EXPECT_EQ(Rect(h), (RECT{-4, -4, 804, 604}));
  // Brings back the default screen, which the maximising checks in
  // SizeAndMoveFollowEveryGeometryChange count on.
  win::ResetSystemMetrics();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

}  // namespace
