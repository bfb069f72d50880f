// The event loop: watched descriptors waking the pumps, the manual clock's
// step and advance, real timers waking GetMessage, the outside driver.
#include "platform/win/loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

// Runs two windows, a_ and b_, on one event loop and logs each test message with the clock reading
// at its dispatch. Input comes from posted messages, window timers and pipes whose watch callbacks
// mostly drain the pipe and post a message, so a descriptor's wake-up becomes visible in the log
// or in a peek. Clock mode, loop driver, dispatcher and watches outlive a test, so the fixture
// resets the first three and checks that no timer or watch is left. Tests that need exact times
// choose the manual clock before they set a timer.
struct Got {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  std::uint64_t at;
  bool operator==(const Got&) const = default;
};
// Filled at dispatch, not at posting, so its order is the order of delivery. SetUp empties it
// because it outlives the fixture.
std::vector<Got> g_got;

LRESULT loop_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Creation and destruction messages have numbers below WM_USER, so this condition keeps them out
  // of the log.
  if (m >= WM_USER || m == WM_TIMER) g_got.push_back({h, m, w, win::Now()});
  return DefWindowProc(h, m, w, l);
}

// Owns both ends of a pipe; -1 marks an end that is not open. A test that closes an end itself
// must store -1 there, or the destructor closes the same number again.
struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int fds[2];
    // O_NONBLOCK lets Drain return from an empty pipe instead of hanging the loop's thread.
    EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
    r = fds[0];
    w = fds[1];
  }
  ~Pipe() {
    // The watch goes before the close: a closed number can be given to another descriptor, and the
    // loop would then run this callback for it.
    win::UnwatchFd(r);
    if (r >= 0) close(r);
    if (w >= 0) close(w);
  }
  void Put(char c = 'x') const { ASSERT_EQ(write(w, &c, 1), 1); }
  // One read of at most 64 bytes is enough, as these tests write single bytes. An empty pipe makes
  // read return -1, which becomes 0 here.
  int Drain() const {
    char buf[64];
    ssize_t n = read(r, buf, sizeof buf);
    return n < 0 ? 0 : static_cast<int>(n);
  }
};

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initialiser runs once, so the class is registered a single time however many tests
    // use it.
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = loop_proc;
      wc.lpszClassName = "LoopTestWnd";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_got.clear();
    a_ = Make();
    b_ = Make();
  }
  void TearDown() override {
    DestroyWindow(a_);
    DestroyWindow(b_);
    win::PumpMessages();
    // These settings would otherwise carry over into the next test. Pipes are locals of the test
    // body, so their destructors have already removed their watches when the check below runs.
    win::UseRealClock();
    win::SetLoopDriver(nullptr);
    win::SetPumpDispatcher(nullptr);
    EXPECT_EQ(win::WindowTimerCount(), 0u);
    EXPECT_TRUE(win::WatchedFds().empty());
  }
  static HWND Make() {
    return CreateWindow("LoopTestWnd", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  }
  HWND a_, b_;
};

TEST_F(LoopTest, AWatchedPipeWakesPumpUntilWithoutMovingTheManualClock) {
  win::UseManualClock(5000);
  Pipe data, go;
  // The writer is a real peer on another thread: it writes only once the
  // loop, inside PumpUntil, has dispatched the message that tells it to.
  std::thread writer([&] {
    char c;
    // On an empty pipe the non-blocking read returns -1, and the thread then sleeps in poll,
    // without a timeout, until go has a byte.
    while (read(go.r, &c, 1) != 1) {
      pollfd p{go.r, POLLIN, 0};
      poll(&p, 1, -1);
    }
    data.Put('d');
  });
  int callbacks = 0;
  win::WatchFd(data.r, [&] {
    ++callbacks;
    data.Drain();
    PostMessage(a_, WM_USER + 2, 0, 0);
  });
  PostMessage(b_, WM_USER + 1, 0, 0);  // its dispatch lets the writer go
  // The predicate may be evaluated many times; told makes it write to go just once.
  bool told = false;
  auto done = [&] {
    if (!told && !g_got.empty()) {
      go.Put();
      told = true;
    }
    return g_got.size() == 2;
  };
  // The limit turns a lost wake-up into a failure instead of a hang. It is real time: the manual
  // clock must still read 5000 afterwards.
  EXPECT_TRUE(win::PumpUntil(done, 10000));
  writer.join();
  EXPECT_EQ(callbacks, 1);
  std::vector<Got> want{{b_, WM_USER + 1, 0, 5000}, {a_, WM_USER + 2, 0, 5000}};
  EXPECT_EQ(g_got, want);
  EXPECT_EQ(win::Now(), 5000u);
}

TEST_F(LoopTest, WorkForTheEndOfTheTurnRunsOnceWhenTheQueueIsEmptyOrBeforeTheNextPoll) {
  // Asked for by each of three messages of one turn, under one key: it runs
  // once, after all three, and what it posts is dispatched by the same pump.
  int runs = 0;
  std::vector<UINT> order;
  // Only the address is handed over, so the three requests count as the same work.
  const int key = 0;
  auto ask = [&] {
    win::AtEndOfTurn(&key, [&] {
      ++runs;
      // 0 marks the work itself in order; it cannot be mistaken for a message, as the numbers used
      // here all lie above WM_USER.
      order.push_back(0);
      PostMessage(b_, WM_USER + 9, 0, 0);
    });
  };
  for (UINT m = WM_USER + 1; m <= WM_USER + 3; ++m) PostMessage(a_, m, 0, 0);
  win::SetPumpDispatcher([&](const MSG& m) {
    order.push_back(m.message);
    // Asking only for a_'s messages ends the chain: the work posts to b_, and if that message
    // asked too, each run would bring about the next.
    if (m.hwnd == a_) ask();
    DispatchMessage(&m);
  });
  // Three posts to a_ plus the one made by the work.
  EXPECT_EQ(win::PumpMessages(), 4u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, 0, WM_USER + 9}));
  // Asked for outside a pump: the next turn runs it before it polls.
  ask();
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) << "the work ran in the turn and posted";
  EXPECT_EQ(m.message, WM_USER + 9u);
  EXPECT_EQ(runs, 2);
  win::PumpMessages();
  EXPECT_EQ(runs, 2) << "once per asking";
}

TEST_F(LoopTest, PumpUntilGivesUpAfterItsRealTimeOrAtOnceWhenNothingCanCome) {
  win::UseManualClock();
  EXPECT_FALSE(win::PumpUntil([] { return false; }, 60000)) << "no descriptor, manual clock: nothing can come";
  Pipe idle;
  // With a descriptor watched, something could still arrive, so this time the 20 ms have to be
  // waited out.
  win::WatchFd(idle.r, [] {});
  // Measured with steady_clock because the manual clock stands still and must read 0 at the end.
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(win::PumpUntil([] { return false; }, 20));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_EQ(win::Now(), 0u);
}

TEST_F(LoopTest, SpinningOnAFilteredPeekStillSeesDescriptorsAndTimers) {
  // The shape of a component that waits up to 61 s dispatching only its own
  // window's messages while a library works on its own socket.
  win::UseManualClock();
  Pipe sock;
  // Written before the watch exists, so the descriptor is already readable at the first peek.
  sock.Put();
  win::WatchFd(sock.r, [&] {
    sock.Drain();
    PostMessage(a_, WM_USER + 9, 0, 0);
  });
  ASSERT_TRUE(win::SetWindowTimer(b_, 1, 400));
  PostMessage(b_, WM_USER + 1, 0, 0);
  // A 400 ms timer expires at 400 and 800 within this step, yet just one WM_TIMER may be waiting
  // afterwards.
  win::StepClock(1000);  // time passes inside the library call
  MSG m;
  int spins = 0;
  while (!PeekMessage(&m, a_, 0, 0, PM_REMOVE)) ASSERT_LT(++spins, 100);
  EXPECT_EQ(m.message, WM_USER + 9);
  EXPECT_EQ(spins, 0) << "the first peek already gave the loop its turn";
  ASSERT_EQ(win::QueuedMessageCount(), 2u) << "b's message and one coalesced WM_TIMER wait";
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  win::KillWindowTimer(b_, 1);
}

TEST_F(LoopTest, SteppedTimeCoalescesButAdvancedTimeFiresEveryExpiry) {
  win::UseManualClock();
  ASSERT_TRUE(win::SetWindowTimer(a_, 7, 400));
  // The expiries at 400, 800 and 1200 collapse into one message, dispatched at 1200.
  win::StepClock(1200);
  EXPECT_EQ(win::PumpMessages(), 1u);
  // Takes the clock to 2400 and dispatches on the way, without a separate pump: 1600, 2000 and
  // 2400 each appear at their own time.
  win::AdvanceClock(1200);
  std::vector<std::uint64_t> at;
  for (const Got& g : g_got) at.push_back(g.at);
  EXPECT_EQ(at, (std::vector<std::uint64_t>{1200, 1600, 2000, 2400})) << "the phase is kept after coalescing";
  win::KillWindowTimer(a_, 7);
}

TEST_F(LoopTest, GetMessageWaitsForADescriptorOrARealTimer) {
  Pipe sock;
  win::WatchFd(sock.r, [&] {
    sock.Drain();
    PostMessage(a_, WM_USER + 3, 0, 0);
  });
  // The byte may arrive before or during the wait in GetMessage; either way the callback's post
  // must end it.
  std::thread writer([&] { sock.Put(); });
  MSG m;
  ASSERT_GT(GetMessage(&m, HWND{}, 0, 0), 0);
  writer.join();
  EXPECT_EQ(m.message, WM_USER + 3);
  // With the watch gone, the 1 ms timer is what has to end the next wait.
  win::UnwatchFd(sock.r);

  ASSERT_TRUE(win::SetWindowTimer(b_, 9, 1));  // the real clock
  ASSERT_GT(GetMessage(&m, HWND{}, 0, 0), 0);
  EXPECT_EQ(m.hwnd, b_);
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 9u);
  win::KillWindowTimer(b_, 9);

  win::UseManualClock();
  ASSERT_TRUE(win::SetWindowTimer(b_, 9, 1));
  EXPECT_EQ(GetMessage(&m, HWND{}, 0, 0), -1) << "a manual-clock timer never expires by itself";
  win::KillWindowTimer(b_, 9);
}

TEST_F(LoopTest, ACallbackIsNotReenteredAndMayUnwatchItself) {
  Pipe sock;
  sock.Put();
  int calls = 0;
  win::WatchFd(sock.r, [&] {
    ++calls;
    // The descriptor is still readable here, so without a guard the nested pump would enter this
    // callback again and again.
    win::PumpMessages();  // a nested turn while the byte is still unread
    sock.Drain();
    win::UnwatchFd(sock.r);
  });
  win::PumpMessages();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(win::WatchedFds().empty());

  Pipe closed;
  win::WatchFd(closed.r, [] { ADD_FAILURE() << "a closed descriptor has no data"; });
  // Closed while the watch is still registered: the next pump has to drop the entry without
  // running its callback.
  close(closed.r);
  // Kept for the failure text, since r becomes -1 to stop the destructor from closing the number
  // twice.
  int fd = closed.r;
  closed.r = -1;
  win::PumpMessages();
  EXPECT_TRUE(win::WatchedFds().empty()) << "descriptor " << fd << " was closed: unwatched";
}

// Plays a host that does the waiting. WaitForWork returns at once, but it notes its limit and
// posts to post_to, so the GetMessage that called it finds a message and ends. Set post_to before
// the first wait.
struct FakeDriver : win::LoopDriver {
  int changes = 0;
  std::vector<int> waits;
  HWND post_to;
  void WorkChanged() override { ++changes; }
  void WaitForWork(int max_ms) override {
    waits.push_back(max_ms);
    PostMessage(post_to, WM_USER + 5, 0, 0);  // an event of the host's own
  }
};

TEST_F(LoopTest, AnOutsideDriverHearsOfChangesAndDoesTheWaiting) {
  FakeDriver d;
  d.post_to = a_;
  win::SetLoopDriver(&d);
  Pipe sock;
  win::WatchFd(sock.r, [] {});
  EXPECT_EQ(d.changes, 1);
  win::SetWindowTimer(b_, 1, 30000);
  EXPECT_EQ(d.changes, 2);
  PostMessage(b_, WM_USER, 0, 0);
  EXPECT_EQ(d.changes, 3);
  // Empties the queue, so that GetMessage below finds nothing and has to turn to the driver.
  win::PumpMessages();
  EXPECT_EQ(win::WatchedFds(), (std::vector<int>{sock.r}));
  int next = win::MsUntilNextTimer();
  // The real clock has been running since the timer was set, so only a range can be checked.
  EXPECT_GT(next, 0);
  EXPECT_LE(next, 30000);

  MSG m;
  ASSERT_GT(GetMessage(&m, HWND{}, 0, 0), 0);
  EXPECT_EQ(m.message, WM_USER + 5);
  ASSERT_EQ(d.waits.size(), 1u);
  EXPECT_GT(d.waits[0], 0) << "told how long until our next timer";
  EXPECT_LE(d.waits[0], 30000);
  win::KillWindowTimer(b_, 1);
  win::UnwatchFd(sock.r);
  // The driver is a local object and must be taken out before it goes out of scope; TearDown runs
  // after that.
  win::SetLoopDriver(nullptr);
}

TEST_F(LoopTest, PumpedMessagesGoThroughTheInstalledDispatcher) {
  win::UseManualClock();
  std::vector<UINT> through;
  win::SetPumpDispatcher([&](const MSG& m) {
    through.push_back(m.message);
    if (m.message != WM_USER + 1) DispatchMessage(&m);  // a pre-translate hook that eats WM_USER+1
  });
  PostMessage(a_, WM_USER + 1, 0, 0);
  win::SetWindowTimer(a_, 3, 50);
  // One call brings both the waiting post and the expiry at 50 to the dispatcher. The eaten
  // message is therefore in through but not in g_got.
  win::AdvanceClock(50);
  EXPECT_EQ(through, (std::vector<UINT>{WM_USER + 1, WM_TIMER}));
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].message, WM_TIMER);
  win::KillWindowTimer(a_, 3);
}

}  // namespace
