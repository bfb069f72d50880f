// The message queue: posting order, SendMessage re-entrancy, filtered peeks,
// WM_QUIT, broadcasts and the hooks.
#include "platform/win/message.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/loop.h"
#include "platform/win/window.h"

namespace {

// Follows messages from posting or sending, through the queue and the hooks, to a window
// procedure. The windows share test_proc, which logs a message, offers it to g_handler and falls
// back to DefWindowProc, so a test scripts replies and nested calls by setting the handler.
// Peeking or getting a message does not log it, only its dispatch does, which lets tests compare
// queue order with delivery. After each test the handler is cleared, the windows are destroyed and
// the queue is drained; no message and no quit may remain.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> g_seen;
// An empty optional means "not handled". Handlers may capture a test's locals by reference, so
// TearDown clears this before destroying the windows, whose last messages would otherwise still
// reach it.
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_handler;

LRESULT test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Logged before the handler runs, so nested sends appear in the order in which the calls were
  // entered. WM_CHAR lies below WM_USER and is let in for the keyboard test.
  if (m >= WM_USER || m == WM_CHAR) g_seen.push_back({h, m, w});
  if (g_handler)
    if (auto r = g_handler(h, m, w, l)) return *r;
  return DefWindowProc(h, m, w, l);
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = test_proc;
      wc.lpszClassName = "MessageTestWnd";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_seen.clear();
  }
  void TearDown() override {
    g_handler = nullptr;
    // Some of these handles may already be dead, as a test can destroy a window itself and a child
    // goes with its parent; the result is therefore not checked.
    for (HWND h : made_) DestroyWindow(h);
    MSG m;
    // Takes messages without dispatching them, so no window procedure runs during the cleanup.
    while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(win::QueuedMessageCount(), 0u);
    EXPECT_FALSE(win::QuitPending());
  }
  HWND Make(HWND parent = HWND{}, DWORD style = 0) {
    HWND h = CreateWindow("MessageTestWnd", "", style, 0, 0, 0, 0, parent, HMENU{}, HINSTANCE{}, nullptr);
    EXPECT_TRUE(h);
    made_.push_back(h);
    return h;
  }
  // Takes every message that passes the filter, in order.
  static std::vector<Seen> TakeAll(HWND filter, UINT min, UINT max) {
    // A null filter accepts any window and thread messages too; min and max both 0 mean no range.
    // Nothing is dispatched, so g_seen does not change.
    std::vector<Seen> out;
    MSG m;
    while (PeekMessage(&m, filter, min, max, PM_REMOVE)) out.push_back({m.hwnd, m.message, m.wParam});
    return out;
  }
  std::vector<HWND> made_;
};

TEST_F(MessageTest, PostedMessagesComeOutInPostingOrderWithThreadMessages) {
  HWND a = Make();
  HWND b = Make();
  ASSERT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessage(b, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessage(HWND{}, WM_USER + 3, 3, 0)) << "a null window posts a thread message";
  ASSERT_TRUE(PostMessage(a, WM_USER + 4, 4, 0));
  std::vector<Seen> got;
  MSG m;
  for (int i = 0; i < 4; ++i) {
    ASSERT_GT(GetMessage(&m, HWND{}, 0, 0), 0);
    got.push_back({m.hwnd, m.message, m.wParam});
    // Called for the thread message as well, but its null window leads to no procedure: four
    // entries in got, three in g_seen.
    DispatchMessage(&m);
  }
  std::vector<Seen> want{{a, WM_USER + 1, 1}, {b, WM_USER + 2, 2}, {HWND{}, WM_USER + 3, 3}, {a, WM_USER + 4, 4}};
  EXPECT_EQ(got, want);
  std::vector<Seen> dispatched{{a, WM_USER + 1, 1}, {b, WM_USER + 2, 2}, {a, WM_USER + 4, 4}};
  EXPECT_EQ(g_seen, dispatched) << "a thread message reaches no window procedure";
}

TEST_F(MessageTest, PostAndSendToAMissingWindowFail) {
  HWND a = Make();
  // From here a is a handle that was once valid, while 0x7FFE below is one the test never
  // received. Both must be refused at the call itself, leaving the queue empty.
  DestroyWindow(a);
  EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
  EXPECT_FALSE(PostMessage(HWND{0x7FFE}, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(win::QueuedMessageCount(), 0u);
}

TEST_F(MessageTest, SendMessageIsReentrantAndPostsFromInsideWaitInOrder) {
  HWND a = Make();
  HWND b = Make();
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == a && m == WM_USER + 1) return SendMessage(b, WM_USER + 2, 0, 0) + 1;
    if (h == b && m == WM_USER + 2) {
      PostMessage(a, WM_USER + 3, 0, 0);
      return SendMessage(a, WM_USER + 4, 0, 0) + 2;  // back into a, still inside a's first call
    }
    if (h == a && m == WM_USER + 4) return 40;
    return std::nullopt;
  };
  // The sum traces the nesting: a's inner call returns 40, b adds 2, and a's outer call adds 1.
  // Any reply lost on the way back would change the 43.
  EXPECT_EQ(SendMessage(a, WM_USER + 1, 0, 0), 43);
  // Entry order of the three sends. WM_USER + 3 was posted before WM_USER + 4 was sent, yet it is
  // absent, since a send does not deliver waiting posts.
  std::vector<Seen> sent{{a, WM_USER + 1, 0}, {b, WM_USER + 2, 0}, {a, WM_USER + 4, 0}};
  EXPECT_EQ(g_seen, sent);
  EXPECT_EQ(win::QueuedMessageCount(), 1u) << "the post waits for the loop";
  win::PumpMessages();
  ASSERT_EQ(g_seen.size(), 4u);
  EXPECT_EQ(g_seen.back(), (Seen{a, WM_USER + 3, 0}));
}

TEST_F(MessageTest, FilteredPeekTakesOnlyItsMessagesAndLeavesTheRestInOrder) {
  HWND a = Make();
  HWND b = Make();
  const HWND none;
  struct Row {
    const char* name;
    HWND filter;
    UINT min, max;
    std::vector<int> taken, left;  // message numbers above WM_USER
  };
  // The queue of every row: a:1 b:2 thread:3 a:4 b:5.
  const std::vector<Row> rows = {
      {"window a", a, 0, 0, {1, 4}, {2, 3, 5}},
      {"window b", b, 0, 0, {2, 5}, {1, 3, 4}},
      {"a range only, any window and thread messages", none, WM_USER + 2, WM_USER + 4, {2, 3, 4}, {1, 5}},
      {"window and range together", a, WM_USER + 4, WM_USER + 9, {4}, {1, 2, 3, 5}},
      {"no filter", none, 0, 0, {1, 2, 3, 4, 5}, {}},
  };
  for (const Row& r : rows) {
    PostMessage(a, WM_USER + 1, 0, 0);
    PostMessage(b, WM_USER + 2, 0, 0);
    PostMessage(none, WM_USER + 3, 0, 0);
    PostMessage(a, WM_USER + 4, 0, 0);
    PostMessage(b, WM_USER + 5, 0, 0);
    std::vector<int> taken, left;
    for (const Seen& s : TakeAll(r.filter, r.min, r.max)) taken.push_back(static_cast<int>(s.message - WM_USER));
    // The unfiltered second pass shows the order of what was left and also empties the queue, so
    // each row starts afresh.
    for (const Seen& s : TakeAll(none, 0, 0)) left.push_back(static_cast<int>(s.message - WM_USER));
    EXPECT_EQ(taken, r.taken) << r.name;
    EXPECT_EQ(left, r.left) << r.name;
  }
}

TEST_F(MessageTest, PeekWithoutRemoveLeavesTheMessageFirst) {
  HWND a = Make();
  PostMessage(a, WM_USER + 1, 11, 0);
  PostMessage(a, WM_USER + 2, 22, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 11u);
  // Repeating the peek proves that the first one neither removed the message nor changed its
  // place.
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 11u);
  EXPECT_EQ(win::QueuedMessageCount(), 2u);
}

TEST_F(MessageTest, QuitComesAfterThePostedMessagesAndNotToAWindowFilter) {
  HWND a = Make();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_FALSE(PeekMessage(&m, a, 0, 0, PM_REMOVE)) << "WM_QUIT belongs to no window";
  // The pending quit does not match the window filter, so the call must not answer 0; it reports
  // an error instead of waiting forever.
  EXPECT_EQ(GetMessage(&m, a, 0, 0), -1) << "nothing else could ever reach window a";
  ASSERT_TRUE(win::QuitPending());
  // 0 is the answer that ends an ordinary message loop; the exit code 3 travels in wParam.
  EXPECT_EQ(GetMessage(&m, HWND{}, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(win::QuitPending()) << "taken once";
  EXPECT_EQ(GetMessage(&m, HWND{0x7FFE}, 0, 0), -1) << "a filter window that does not exist";
}

TEST_F(MessageTest, BroadcastReachesTopLevelWindowsOnly) {
  HWND a = Make();
  HWND b = Make();
  // Created last and under a, so it would appear in the log if a broadcast went further than the
  // top level.
  HWND child = Make(a, WS_CHILD);
  // The posted broadcast turns into one message per top-level window and needs the pump, while the
  // sent one below has been delivered when the call returns.
  PostMessage(HWND_BROADCAST, WM_USER + 7, 0, 0);
  win::PumpMessages();
  std::vector<Seen> want{{a, WM_USER + 7, 0}, {b, WM_USER + 7, 0}};
  EXPECT_EQ(g_seen, want);
  g_seen.clear();
  EXPECT_EQ(SendMessage(HWND_BROADCAST, WM_USER + 8, 0, 0), 0);
  want = {{a, WM_USER + 8, 0}, {b, WM_USER + 8, 0}};
  EXPECT_EQ(g_seen, want);
  EXPECT_FALSE(IsWindow(HWND_BROADCAST));
  (void)child;
}

// ---- Hooks ----

std::vector<std::string> g_hook_log;
// Hook procedures are plain functions and capture nothing, so they find the handle they must pass
// to CallNextHookEx here.
HHOOK g_first, g_second;

LRESULT first_hook(int code, WPARAM w, LPARAM l) {
  // HC_NOREMOVE means that the key was only peeked at; the mark separates that from the later call
  // when the same key is taken.
  g_hook_log.push_back("first " + std::to_string(w) + (code == HC_NOREMOVE ? " peek" : ""));
  return CallNextHookEx(g_first, code, w, l);
}

LRESULT second_hook(int code, WPARAM w, LPARAM l) {
  g_hook_log.push_back("second " + std::to_string(w) + (code == HC_NOREMOVE ? " peek" : ""));
  // Returning non-zero without calling the next hook keeps the key from the older hook as well as
  // from the reader of the queue.
  if (w == 'X') return 1;  // swallows X
  return CallNextHookEx(g_second, code, w, l);
}

TEST_F(MessageTest, KeyboardHooksRunNewestFirstAndCanSwallowAKey) {
  HWND a = Make();
  g_hook_log.clear();
  g_first = SetWindowsHookEx(WH_KEYBOARD, first_hook, HINSTANCE{}, GetCurrentTask());
  // Installed last, so it is the first to be asked.
  g_second = SetWindowsHookEx(WH_KEYBOARD, second_hook, HINSTANCE{}, GetCurrentTask());
  ASSERT_TRUE(g_first && g_second);
  PostMessage(a, WM_KEYDOWN, 'X', 0);
  PostMessage(a, WM_KEYDOWN, 'Y', 0);
  MSG m;
  // X is at the front, but the hook swallows it during the peek, and the same call goes on to Y
  // instead of failing.
  ASSERT_TRUE(PeekMessage(&m, a, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('Y'));
  EXPECT_EQ(win::QueuedMessageCount(), 1u) << "the swallowed key is gone even from a peek";
  ASSERT_GT(GetMessage(&m, a, 0, 0), 0);
  EXPECT_EQ(m.wParam, static_cast<WPARAM>('Y'));
  // Posts the WM_CHAR that the pump below delivers; without Shift, the key Y gives a lower-case
  // 'y'. The WM_KEYDOWN itself is not logged by test_proc.
  EXPECT_TRUE(TranslateMessage(&m));
  DispatchMessage(&m);
  win::PumpMessages();
  EXPECT_EQ(g_seen, (std::vector<Seen>{{a, WM_CHAR, 'y'}}));
  // 88 is X and 89 is Y. The peek shows X to the newest hook alone and Y to both; taking Y then
  // runs both again, without the mark.
  std::vector<std::string> want{"second 88 peek", "second 89 peek", "first 89 peek", "second 89", "first 89"};
  EXPECT_EQ(g_hook_log, want);
  EXPECT_TRUE(UnhookWindowsHookEx(g_second));
  EXPECT_FALSE(UnhookWindowsHookEx(g_second));
  EXPECT_EQ(CallNextHookEx(g_second, 0, 0, 0), 0) << "an unhooked handle ends the chain";
  EXPECT_TRUE(UnhookWindowsHookEx(g_first));
  EXPECT_FALSE(win::HasHooks(WH_KEYBOARD));
}

LRESULT dialog_filter(int code, WPARAM, LPARAM l) {
  // For this kind of hook lParam is the address of the message. A non-zero answer claims it, and
  // here both the code and the message must fit.
  const MSG* m = reinterpret_cast<const MSG*>(l);
  return code == MSGF_DIALOGBOX && m->message == WM_KEYDOWN;
}

TEST_F(MessageTest, CallMsgFilterAsksTheMessageFilterChain) {
  MSG key;
  key.message = WM_KEYDOWN;
  EXPECT_FALSE(CallMsgFilter(&key, MSGF_DIALOGBOX));
  HHOOK h = SetWindowsHookEx(WH_MSGFILTER, dialog_filter, HINSTANCE{}, GetCurrentTask());
  ASSERT_TRUE(h);
  EXPECT_TRUE(CallMsgFilter(&key, MSGF_DIALOGBOX));
  // The same key with another code: the hook is asked again, but answers 0.
  EXPECT_FALSE(CallMsgFilter(&key, MSGF_MENU));
  UnhookWindowsHookEx(h);
  EXPECT_FALSE(SetWindowsHookEx(99, dialog_filter, HINSTANCE{}, GetCurrentTask())) << "an unknown hook kind";
  // Both refused calls give a null handle, so there is nothing to unhook.
  EXPECT_FALSE(SetWindowsHookEx(WH_MSGFILTER, nullptr, HINSTANCE{}, GetCurrentTask()));
}

}  // namespace
