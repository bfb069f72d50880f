// The timer service on the manual clock: the order of expiries, repeats,
// replacement, killing from a handler, and the limit on timers.
#include "include/tikksvc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

// Timers are set and killed through TIKKSET and TIKKKILL while the test moves the clock by hand,
// and the WM_TIMER messages that arrive are compared with a list of expected strings. timer_proc
// serves both windows: it logs an expiry in g_fired, then passes it to g_on_timer, through which a
// case acts from inside the handler. These globals outlive a test, so SetUp clears the log and
// makes new windows, and the table test resets clock, log and handler itself around each case.
// TearDown expects no timer to be left once the windows are gone.
std::vector<std::string> g_fired;  // "time:window:id"
// Empty means that expiries are only logged.
std::function<void(HWND, UINT)> g_on_timer;
HWND g_a, g_b;

LRESULT timer_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER) {
    UINT id = static_cast<UINT>(w);
    // Timer 1 of g_a at 300 ms gives "300:a:1"; a window other than g_a is written as b. Logging
    // comes before the handler, so an expiry counts even when its handler kills the timer or
    // destroys the window.
    g_fired.push_back(std::to_string(win::Now()) + (h == g_a ? ":a:" : ":b:") + std::to_string(id));
    if (g_on_timer) g_on_timer(h, id);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class TikksvcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static runs the registration once per process; later tests reuse its result, since the
    // class stays registered between them.
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = timer_proc;
      wc.lpszClassName = "TikksvcTestWnd";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    win::UseManualClock();
    g_fired.clear();
    g_a = Make();
    g_b = Make();
  }
  void TearDown() override {
    // Cleared before the windows go, so that no handler of a finished test runs during the
    // teardown.
    g_on_timer = nullptr;
    // The limit belongs to the service and not to the fixture, so the 2 set by
    // NoTimerLeftGivesZero would otherwise reach the tests after it.
    tikksvc::SetTimerLimit(0);
    DestroyWindow(g_a);
    DestroyWindow(g_b);
    win::PumpMessages();
    EXPECT_EQ(win::WindowTimerCount(), 0u) << "a destroyed window keeps no timer";
    win::UseRealClock();
  }
  static HWND Make() {
    return CreateWindow("TikksvcTestWnd", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  }
};

// The whole log must equal `fired`, order included, so a surplus expiry fails a case just as a
// missing one does.
struct Case {
  const char* name;
  std::function<void()> run;
  std::vector<std::string> fired;
};

TEST_F(TikksvcTest, ExpiriesOnTheManualClock) {
  const std::vector<Case> cases = {
      {"two periods interleave; equal times go in setting order",
       [] {
         TIKKSET(g_a, 1, 300, nullptr);
         TIKKSET(g_b, 2, 500, nullptr);
         win::AdvanceClock(1500);
       },
       {"300:a:1", "500:b:2", "600:a:1", "900:a:1", "1000:b:2", "1200:a:1", "1500:a:1", "1500:b:2"}},
      {"a 400 ms timer advanced by 1200 ms fires three times",
       [] {
         TIKKSET(g_a, 1000, 400, nullptr);
         // The split shows that the time already run carries over between advances: 1199 ms gives
         // the expiries at 400 and 800, and the last millisecond gives the one at 1200.
         win::AdvanceClock(1199);
         win::AdvanceClock(1);
       },
       {"400:a:1000", "800:a:1000", "1200:a:1000"}},
      {"setting (window, id) again replaces the timer, which starts over",
       [] {
         TIKKSET(g_a, 2, 400, nullptr);
         win::AdvanceClock(300);
         // Set again at 300, the timer counts from there: 300 + 1000 = 1300, then 2300. The old
         // period would have fired at 400.
         EXPECT_EQ(TIKKSET(g_a, 2, 1000, nullptr), 2u);
         win::AdvanceClock(2000);
       },
       {"1300:a:2", "2300:a:2"}},
      {"the same id on another window is another timer",
       [] {
         TIKKSET(g_a, 2, 250, nullptr);
         TIKKSET(g_b, 2, 400, nullptr);
         win::AdvanceClock(500);
       },
       {"250:a:2", "400:b:2", "500:a:2"}},
      {"a handler kills its own timer",
       [] {
         g_on_timer = [](HWND h, UINT id) {
           if (id == 2010) {
             EXPECT_TRUE(TIKKKILL(h, id));
           }
         };
         TIKKSET(g_a, 2010, 1000, nullptr);
         TIKKSET(g_b, 2, 700, nullptr);
         win::AdvanceClock(3000);
       },
       {"700:b:2", "1000:a:2010", "1400:b:2", "2100:b:2", "2800:b:2"}},
      {"a one-shot re-armed by its handler (kill, then set again)",
       [] {
         g_on_timer = [](HWND h, UINT id) {
           TIKKKILL(h, id);
           // The expiries at 500 and 1000 set the timer again; the one at 1500 fails the test of
           // the time and leaves it killed, so nothing more comes up to 5000.
           if (win::Now() < 1500) TIKKSET(h, id, 500, nullptr);
         };
         TIKKSET(g_a, 1, 500, nullptr);
         win::AdvanceClock(5000);
       },
       {"500:a:1", "1000:a:1", "1500:a:1"}},
      {"a timer killed by another handler at the same moment does not fire",
       [] {
         g_on_timer = [](HWND, UINT id) {
           // Both timers are due at 1000, and g_a's goes first because it was set first; its
           // handler must still stop the other, already due one.
           if (id == 1) TIKKKILL(g_b, 2);
         };
         TIKKSET(g_a, 1, 1000, nullptr);
         TIKKSET(g_b, 2, 1000, nullptr);
         win::AdvanceClock(2000);
       },
       {"1000:a:1", "2000:a:1"}},
      {"a window destroyed in its handler takes its timers along",
       [] {
         g_on_timer = [](HWND h, UINT) {
           if (h == g_b) DestroyWindow(g_b);
         };
         TIKKSET(g_b, 1, 300, nullptr);
         TIKKSET(g_b, 2, 300, nullptr);
         TIKKSET(g_a, 3, 500, nullptr);
         win::AdvanceClock(1000);
         // The handler left g_b naming a destroyed window; the clean-up loop and TearDown need a
         // live one again.
         g_b = Make();
       },
       {"300:b:1", "500:a:3", "1000:a:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win::UseManualClock();
    g_fired.clear();
    c.run();
    EXPECT_EQ(g_fired, c.fired);
    g_on_timer = nullptr;
    // These are the ids used in the table. A case with a new id must add it here, or a timer still
    // running fails the count below.
    for (HWND h : {g_a, g_b})
      for (UINT id : {1u, 2u, 3u, 1000u, 2010u}) TIKKKILL(h, id);
    win::PumpMessages();
    EXPECT_EQ(win::WindowTimerCount(), 0u);
  }
}

TEST_F(TikksvcTest, NoTimerLeftGivesZero) {
  tikksvc::SetTimerLimit(2);
  EXPECT_EQ(TIKKSET(g_a, 101, 300, nullptr), 101u);
  EXPECT_EQ(TIKKSET(g_a, 102, 500, nullptr), 102u);
  // The limit counts the timers of both windows together: the two on g_a leave none for g_b.
  EXPECT_EQ(TIKKSET(g_b, 400, 300, nullptr), 0u) << "no timer left";
  EXPECT_EQ(TIKKSET(g_a, 102, 250, nullptr), 102u) << "replacing takes no further place";
  EXPECT_TRUE(TIKKKILL(g_a, 101));
  EXPECT_FALSE(TIKKKILL(g_a, 101)) << "already killed";
  EXPECT_EQ(TIKKSET(g_b, 400, 300, nullptr), 400u) << "a killed timer's place is free again";
  win::AdvanceClock(300);
  // Timer 102 runs with its replaced period of 250, and 101 is missing at 300 because it was
  // killed.
  EXPECT_EQ(g_fired, (std::vector<std::string>{"250:a:102", "300:b:400"}));
  TIKKKILL(g_a, 102);
  TIKKKILL(g_b, 400);
}

TEST_F(TikksvcTest, RefusedArguments) {
  EXPECT_EQ(TIKKSET(HWND{}, 1, 100, nullptr), 0u) << "no window";
  EXPECT_EQ(TIKKSET(HWND{0x7FFE}, 1, 100, nullptr), 0u) << "a window that does not exist";
  EXPECT_EQ(TIKKSET(g_a, 0, 100, nullptr), 0u) << "id 0 could not be told from a refusal";
  EXPECT_EQ(TIKKSET(g_a, 1, 100, [](HWND, UINT, UINT, DWORD) {}), 0u) << "only WM_TIMER is delivered";
  EXPECT_EQ(win::WindowTimerCount(), 0u);
  EXPECT_EQ(TIKKSET(g_a, 1, 0, nullptr), 1u);
  win::AdvanceClock(3);
  EXPECT_EQ(g_fired, (std::vector<std::string>{"1:a:1", "2:a:1", "3:a:1"})) << "a period of 0 counts as 1 ms";
  TIKKKILL(g_a, 1);
}

}  // namespace
