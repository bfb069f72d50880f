// Invalidation and painting: many invalidations give one WM_PAINT when the
// queue runs dry, the update region is handed to BeginPaint, UpdateWindow
// paints at once, parents paint before children, hidden windows never, and
// the class brush erases the background on the recording surface.
#include "platform/win/paint.h"

#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/surface.h"
#include "platform/win/syscolor.h"
#include "tests/platform/win/wintest.h"

namespace {

using wintest::Messages;

// Painting installs a handler that records each WM_PAINT in painted, in the order the windows were
// painted. Tests first pump away the paint that comes from showing the window, then call Painting,
// so that painted holds only what the test itself caused. The handler captures this and replaces
// the one set before.
class PaintTest : public wintest::WindowFixture {
 protected:
  // Paints with BeginPaint / EndPaint and keeps what each paint got.
  void Painting() {
    wintest::TheHandler() = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // An empty optional leaves the message to the normal handling; a value is the message's
      // result.
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      BeginPaint(h, &ps);
      // Recorded between BeginPaint and EndPaint, from what BeginPaint filled in. A set fErase
      // means that the background is still to be erased by the painter.
      painted.push_back({h, ps.rcPaint, ps.fErase != FALSE});
      EndPaint(h, &ps);
      return 0;
    };
  }
  // The rectangle is in the client coordinates of its own window, so a child placed at 10,10
  // reports a full paint as starting at 0,0.
  struct Painted {
    HWND hwnd;
    RECT rect;
    bool erase_left;
  };
  std::vector<Painted> painted;
};

TEST_F(PaintTest, InvalidationsCoalesceIntoOnePaint) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  wintest::Pump();  // the first paint after showing
  Painting();
  LogOnly({WM_PAINT, WM_ERASEBKGND});
  // The union takes the smallest left and top and the largest right and bottom: left 10 from a,
  // top 5 and right 60 from b, bottom 90 from c.
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15}, c{15, 40, 30, 90};
  InvalidateRect(w, &a, FALSE);
  // Only this call asks for erasing. The request must survive the later call with FALSE.
  InvalidateRect(w, &b, TRUE);
  InvalidateRect(w, &c, FALSE);
  EXPECT_EQ(win::QueuedMessageCount(), 0u) << "WM_PAINT is never posted";
  EXPECT_TRUE(win::PaintPending());
  MSG m;
  // PM_NOREMOVE shows the WM_PAINT that is made up for the empty queue without handling it, so the
  // region is still there for the pump below.
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  wintest::Pump();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rect, (RECT{10, 5, 60, 90})) << "the union of the three";
  EXPECT_EQ(Messages(w, WM_ERASEBKGND).size(), 1u) << "one of them asked for erasing";
  EXPECT_FALSE(win::PaintPending());
}

TEST_F(PaintTest, PostedMessagesComeBeforeThePaint) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  wintest::Pump();
  Painting();
  LogOnly({WM_PAINT, WM_USER});
  // Invalidated before the messages are posted, and still painted after them: WM_PAINT has no
  // place in the queue but comes when the queue is empty.
  InvalidateRect(w, nullptr, FALSE);
  PostMessage(w, WM_USER, 1, 0);
  PostMessage(w, WM_USER, 2, 0);
  wintest::Pump();
  ASSERT_EQ(wintest::Log().size(), 3u);
  EXPECT_EQ(wintest::Log()[0].message, WM_USER);
  EXPECT_EQ(wintest::Log()[1].message, WM_USER);
  EXPECT_EQ(wintest::Log()[2].message, WM_PAINT);
}

TEST_F(PaintTest, AWindowThatTakesItsPaintAndNeverPaintsIsNotAskedAgain) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  wintest::Pump();
  int paints = 0;
  // Answers WM_PAINT without BeginPaint, so nothing validates the region.
  wintest::TheHandler() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      ++paints;
      return 0;  // no BeginPaint
    }
    return std::nullopt;
  };
  RECT r{0, 0, 10, 10};
  InvalidateRect(w, &r, FALSE);
  wintest::Pump();
  EXPECT_EQ(paints, 1);
  // The request to paint and the update region are two states. The request ends when WM_PAINT is
  // delivered, while the region stays. If the region alone kept asking, a loop that pumps until
  // nothing is left would not end.
  EXPECT_FALSE(win::PaintPending());
  RECT got;
  EXPECT_TRUE(GetUpdateRect(w, &got, FALSE)) << "the region waits for its BeginPaint";
  EXPECT_EQ(got, r);
  RECT more{20, 20, 30, 30};
  Painting();
  // A new invalidation asks again. The kept 0,0,10,10 and the new 20,20,30,30 reach BeginPaint as
  // their bounding rectangle 0,0,30,30.
  InvalidateRect(w, &more, FALSE);
  wintest::Pump();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rect, (RECT{0, 0, 30, 30})) << "both parts come to the next BeginPaint";
}

TEST_F(PaintTest, UpdateWindowPaintsAtOnceParentsBeforeChildren) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
  wintest::Pump();
  Painting();
  // Only the parent is invalidated; the child gets its paint because it lies inside that area.
  InvalidateRect(top, nullptr, FALSE);
  EXPECT_TRUE(UpdateWindow(top));
  ASSERT_EQ(painted.size(), 2u) << "the child lies in the invalidated area (no WS_CLIPCHILDREN)";
  EXPECT_EQ(painted[0].hwnd, top);
  EXPECT_EQ(painted[1].hwnd, child);
  EXPECT_EQ(painted[1].rect, (RECT{0, 0, 50, 50}));
  painted.clear();
  UpdateWindow(top);
  EXPECT_TRUE(painted.empty()) << "nothing to paint";

  // The style is read when the invalidation spreads, so a change on a living window counts from
  // the next InvalidateRect on.
  SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(top, nullptr, FALSE);
  UpdateWindow(top);
  ASSERT_EQ(painted.size(), 1u) << "WS_CLIPCHILDREN keeps the children out";
  painted.clear();
  RECT r{0, 0, 5, 5};
  // Empties the region first, so that r is all there is and validating exactly r leaves nothing.
  ValidateRect(top, nullptr);
  InvalidateRect(top, &r, FALSE);
  ValidateRect(top, &r);
  // With a null rectangle the call only tells whether a region exists.
  EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
  UpdateWindow(top);
  EXPECT_TRUE(painted.empty());
}

TEST_F(PaintTest, HiddenWindowsAreNotPaintedAndShowingOnePaintsAllOfIt) {
  HWND w = Make(WS_POPUP, 0, 0, 120, 80);
  Painting();
  InvalidateRect(w, nullptr, TRUE);
  wintest::Pump();
  EXPECT_TRUE(painted.empty());
  // Showing the window makes its whole area due, 120 by 80, whatever was invalidated while it was
  // hidden.
  ShowWindow(w, SW_SHOWNA);
  wintest::Pump();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].rect, (RECT{0, 0, 120, 80}));
  SendMessage(w, WM_SETREDRAW, FALSE, 0);
  painted.clear();
  InvalidateRect(w, nullptr, FALSE);
  wintest::Pump();
  EXPECT_TRUE(painted.empty()) << "redraw off";
  SendMessage(w, WM_SETREDRAW, TRUE, 0);
  // The test invalidates again itself and does not rely on switching redraw on to bring back what
  // was dropped meanwhile.
  InvalidateRect(w, nullptr, FALSE);
  wintest::Pump();
  EXPECT_EQ(painted.size(), 1u);
}

TEST_F(PaintTest, MovingAWindowRepaintsWhatItUncovers) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
  wintest::Pump();
  Painting();
  // The child leaves 10,10 to 60,60 for 100,100 to 150,150. The place it left belongs to the
  // parent, so both windows have something to paint.
  MoveWindow(child, 100, 100, 50, 50, TRUE);
  wintest::Pump();
  bool parent_old_place = false, child_painted = false;
  // The parent may be painted in more than one step, so any one paint that reaches over the old
  // place is enough.
  for (const auto& p : painted) {
    if (p.hwnd == top && p.rect.left <= 10 && p.rect.top <= 10 && p.rect.right >= 60) parent_old_place = true;
    if (p.hwnd == child) child_painted = true;
  }
  EXPECT_TRUE(parent_old_place) << "the parent repaints where the child was";
  EXPECT_TRUE(child_painted);
}

TEST_F(PaintTest, TheClassBrushErasesOnTheRecordingSurface) {
  WNDCLASS wc;
  wc.lpfnWndProc = wintest::TestProc;
  // A class brush may be a system colour number plus one. The one is added because 0 already means
  // no brush.
  wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_BTNFACE + 1)};
  wc.lpszClassName = "GreyBackground";
  // The class stays registered after the test, and registering a name twice fails. The static
  // keeps the first result, so the test can be repeated in one process.
  static bool once = RegisterClass(&wc) != 0;
  ASSERT_TRUE(once);
  HWND w = CreateWindow("GreyBackground", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 102, 52, HWND{}, HMENU{},
                        HINSTANCE{}, nullptr);
  Keep(w);
  // Drops what creating the window has drawn, so that a fill found below comes from this
  // invalidation.
  win::WindowRecording(w).Clear();
  InvalidateRect(w, nullptr, TRUE);
  wintest::Pump();
  const win::Call* erase = nullptr;
  for (const win::Call* c : win::WindowRecording(w).OfKind(win::CallKind::kFillRect))
    if (c->color == GetSysColor(COLOR_BTNFACE) && !erase) erase = c;
  ASSERT_TRUE(erase) << "no fill in the class colour";
  const win::Call& f = *erase;
  // The recorded rectangle is relative to its DC's origin. Adding the origin gives window
  // coordinates: a client area of 100 by 50 inside a border of 1 becomes 1,1,101,51 in the 102 by
  // 52 window.
  RECT in_window = f.rect;
  OffsetRect(&in_window, f.dc.origin.x, f.dc.origin.y);
  EXPECT_EQ(in_window, (RECT{1, 1, 101, 51})) << "the client area, inside the border";
}

TEST_F(PaintTest, ARealBrushAsClassBrushIsNotTakenForASystemColour) {
  // GDI handles are small numbers too: one must never read as COLOR_* + 1.
  const COLORREF teal = RGB(0, 128, 128);
  WNDCLASS wc;
  wc.lpfnWndProc = wintest::TestProc;
  wc.hbrBackground = CreateSolidBrush(teal);
  wc.lpszClassName = "TealBackground";
  // The precondition of the test: the handle's value lies above the system colour numbers, so the
  // two readings of hbrBackground cannot be confused.
  ASSERT_GT(wc.hbrBackground.raw(), COLOR_BTNHIGHLIGHT + 1);
  static bool once = RegisterClass(&wc) != 0;
  ASSERT_TRUE(once);
  HWND w = CreateWindow("TealBackground", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, HWND{}, HMENU{}, HINSTANCE{},
                        nullptr);
  Keep(w);
  win::WindowRecording(w).Clear();
  InvalidateRect(w, nullptr, TRUE);
  wintest::Pump();
  bool teal_fill = false;
  for (const win::Call* c : win::WindowRecording(w).OfKind(win::CallKind::kFillRect)) teal_fill |= c->color == teal;
  EXPECT_TRUE(teal_fill) << "the class brush's own colour erases the window";
}

TEST_F(PaintTest, TheFrameCaptionAndMenuBarArePaintedOnTheWindowSurface) {
  // Created without WS_VISIBLE, so the caption and the menu bar are drawn only when ShowWindow
  // comes, after the recording was cleared.
  HWND w = Make(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, HWND{}, 0, "Lanvigil (Switch View) - hub1");
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 1, "&Config.");
  AppendMenu(bar, MF_STRING | MF_GRAYED, 2, "&View");
  SetMenu(w, bar);
  win::WindowRecording(w).Clear();
  ShowWindow(w, SW_SHOW);
  wintest::Pump();
  std::vector<std::string> texts = win::WindowRecording(w).Texts();
  // Captures texts by reference, so the same lambda searches the new list once texts is assigned
  // again below.
  auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(has("Lanvigil (Switch View) - hub1"));
  // The '&' marks the access key and is not part of the drawn text.
  EXPECT_TRUE(has("Config."));
  EXPECT_TRUE(has("View"));
  bool caption = false;
  for (const win::Call* c : win::WindowRecording(w).OfKind(win::CallKind::kFillRect))
    caption = caption || c->color == GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_TRUE(caption) << "the active caption colour";
  // Cleared again so that the new title can only come from the repaint that SetWindowText causes.
  win::WindowRecording(w).Clear();
  SetWindowText(w, "Kestralis - 10.0.0.1");
  wintest::Pump();
  texts = win::WindowRecording(w).Texts();
  EXPECT_TRUE(has("Kestralis - 10.0.0.1")) << "a new title repaints the caption";
}

}  // namespace
