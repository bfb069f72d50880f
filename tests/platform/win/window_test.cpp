// Windows: classes, creation failures, handle values, the destruction order,
// destruction from inside a procedure, window words, subclassing, text and
// FindWindow.
#include "platform/win/window.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/loop.h"
#include "platform/win/message.h"

namespace {

// Lines have the form "name:MESSAGE", added by test_proc. Creating a window logs too, so tests
// that compare the log clear it after their Make calls.
std::vector<std::string> g_log;
// Make fills this after CreateWindow has returned, so messages sent during creation are logged
// under "?".
std::map<WORD, std::string> g_names;  // window handle -> name in the log
// An engaged result becomes the procedure's answer and skips DefWindowProc; nullopt lets the
// message go on. Several tests store lambdas that capture their locals by reference, so the
// handler must not outlive the test body.
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> g_handler;

std::string name_of(HWND h) {
  auto it = g_names.find(h.raw());
  return it == g_names.end() ? "?" : it->second;
}

// A null result keeps a message out of the log, so the expected logs below list these five kinds
// and nothing else, whatever other messages arrive.
const char* message_name(UINT m) {
  switch (m) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_SETTEXT: return "SETTEXT";
  }
  return nullptr;
}

// Logging comes before the handler, so a message the handler refuses still shows up in g_log.
LRESULT test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (const char* n = message_name(m)) g_log.push_back(name_of(h) + ":" + n);
  // The test is on the optional, not on the value inside: an answer of 0 or FALSE also ends the
  // processing here.
  if (g_handler)
    if (auto r = g_handler(h, m, w, l)) return *r;
  return DefWindowProc(h, m, w, l);
}

class WindowTest : public ::testing::Test {
 protected:
  static constexpr const char* kClass = "WindowTestWnd";
  void SetUp() override {
    // The static runs the registration once per process, because registering the same name again
    // returns 0. Later tests reuse the stored result in the assertion.
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = test_proc;
      // Six bytes make three words, at 0, 2 and 4. WindowWordsStayInsideTheExtraBytes has this
      // size built into its rows and loops.
      wc.cbWndExtra = 6;
      wc.lpszClassName = kClass;
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_log.clear();
    g_names.clear();
    // TearDown compares against this count rather than zero, so windows that existed before the
    // test do not matter.
    before_ = win::WindowCount();
  }
  void TearDown() override {
    // The handler goes first: the DestroyWindow calls below send messages, and a lambda left here
    // would reach locals of a test body that has ended.
    g_handler = nullptr;
    // Some of these handles may be gone already, destroyed by the test or along with a parent.
    // DestroyWindow then just returns FALSE.
    for (HWND h : made_) DestroyWindow(h);
    win::PumpMessages();
    EXPECT_EQ(win::WindowCount(), before_) << "windows left behind";
    EXPECT_EQ(win::QueuedMessageCount(), 0u);
  }
  // The fixed position, size and instance are read back by WindowWordsStayInsideTheExtraBytes. A
  // failed creation is returned as a null handle and not recorded, so callers have to check it
  // themselves.
  HWND Make(const char* name, HWND parent = HWND{}, DWORD style = 0, const char* title = "", WORD id = 0) {
    HWND h = CreateWindow(kClass, title, style, 1, 2, 30, 40, parent, HMENU{id}, HINSTANCE{7}, nullptr);
    if (h) {
      g_names[h.raw()] = name;
      made_.push_back(h);
    }
    return h;
  }
  std::vector<HWND> made_;
  std::size_t before_ = 0;
};

TEST_F(WindowTest, ClassNamesAreCaseInsensitiveAndAClassInUseStays) {
  WNDCLASS wc;
  wc.lpfnWndProc = test_proc;
  wc.lpszClassName = "windowtestwnd";
  EXPECT_EQ(RegisterClass(&wc), 0) << "already registered in another case";
  wc.lpszClassName = "";
  EXPECT_EQ(RegisterClass(&wc), 0);
  wc.lpszClassName = "NoProcedure";
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClass(&wc), 0);

  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Short Lived";
  ATOM atom = RegisterClass(&wc);
  // Atoms for string names start at 0xC000; a failed registration would give 0.
  EXPECT_GE(atom, 0xC000);
  HWND h = CreateWindow("SHORT LIVED", "x", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(h);
  char name[32];
  // The length leaves out the terminator. The name comes back in its registered spelling, although
  // the window was created with "SHORT LIVED".
  EXPECT_EQ(GetClassName(h, name, sizeof name), 11);
  EXPECT_STREQ(name, "Short Lived");
  EXPECT_FALSE(UnregisterClass("Short Lived", HINSTANCE{})) << "a window of the class exists";
  // The window has to go before the class can be unregistered below. It was not made through Make,
  // so TearDown would not destroy it either.
  DestroyWindow(h);
  WNDCLASS info;
  ASSERT_TRUE(GetClassInfo(HINSTANCE{}, "short lived", &info));
  EXPECT_EQ(info.lpfnWndProc, DefWindowProc);
  EXPECT_TRUE(UnregisterClass("short lived", HINSTANCE{}));
  // Removing the class also lets this test register it again if it is repeated in the same
  // process.
  EXPECT_FALSE(GetClassInfo(HINSTANCE{}, "Short Lived", &info));
}

TEST_F(WindowTest, FailedCreationsLeaveNoWindow) {
  HWND parent = Make("parent");
  HWND gone = Make("gone");
  // This leaves a handle that was once valid, for the row with a destroyed parent.
  DestroyWindow(gone);
  g_log.clear();
  struct Row {
    const char* name;
    const char* cls;
    HWND parent;
    DWORD style;
    UINT refuse;  // the message the procedure refuses (0: none)
    std::vector<std::string> log;
  };
  // The first three rows fail before the procedure is called, hence their empty logs. A refused
  // WM_NCCREATE is followed by WM_NCDESTROY alone, while a failed WM_CREATE gets the full pair of
  // destroy messages.
  const std::vector<Row> rows = {
      {"unknown class", "NoSuchClass", HWND{}, 0, 0, {}},
      {"child without a parent", kClass, HWND{}, WS_CHILD, 0, {}},
      {"parent that was destroyed", kClass, gone, WS_CHILD, 0, {}},
      {"WM_NCCREATE refused", kClass, parent, WS_CHILD, WM_NCCREATE, {"?:NCCREATE", "?:NCDESTROY"}},
      {"WM_CREATE answers -1", kClass, HWND{}, 0, WM_CREATE,
       {"?:NCCREATE", "?:CREATE", "?:DESTROY", "?:NCDESTROY"}},
  };
  for (const Row& r : rows) {
    g_log.clear();
    g_handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // The two messages signal failure differently: FALSE stops WM_NCCREATE, but 0 from WM_CREATE
      // means success, so that one needs -1.
      if (m == r.refuse) return m == WM_CREATE ? -1 : FALSE;
      return std::nullopt;
    };
    std::size_t count = win::WindowCount();
    HWND h = CreateWindow(r.cls, "", r.style, 0, 0, 0, 0, r.parent, HMENU{}, HINSTANCE{}, nullptr);
    EXPECT_FALSE(h) << r.name;
    EXPECT_EQ(g_log, r.log) << r.name;
    EXPECT_EQ(win::WindowCount(), count) << r.name;
  }
  // The refused child must not stay linked to its parent either, which the window count alone
  // would not show.
  EXPECT_TRUE(win::ChildWindows(parent).empty());
}

TEST_F(WindowTest, HandlesAreNotReusedSoonAndNeverTheBroadcastValue) {
  std::set<WORD> seen;
  // Past a full turn of the 16-bit values: the count wraps, 0xFFFF is skipped.
  for (int i = 0; i < 0x10000 + 100; ++i) {
    HWND h = CreateWindow(kClass, "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(h);
    ASSERT_NE(h, HWND_BROADCAST) << "after " << i << " windows";
    // The loop makes 65636 windows but a WORD has 65536 values, so some handle must repeat before
    // the end. Uniqueness is therefore asked of the first 60000 only.
    if (i < 60000) {
      EXPECT_TRUE(seen.insert(h.raw()).second) << "handle reused after " << i << " windows";
    }
    DestroyWindow(h);
    if (i < 3000) {
      EXPECT_FALSE(IsWindow(h));
      EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0)) << "a stale handle";
    }
  }
  EXPECT_FALSE(IsWindow(HWND_BROADCAST));
}

TEST_F(WindowTest, DestroyGoesDownTheTreeAndDropsPostedMessagesAndTimers) {
  HWND top = Make("top");
  HWND c1 = Make("c1", top, WS_CHILD);
  HWND grand = Make("grand", c1, WS_CHILD);
  HWND c2 = Make("c2", top, WS_CHILD);
  HWND owned = Make("owned", top, WS_POPUP);  // owned, not a child
  HWND other = Make("other");
  ASSERT_TRUE(top && c1 && grand && c2 && owned && other);
  ASSERT_TRUE(win::SetWindowTimer(c1, 5, 100));
  PostMessage(top, WM_USER + 1, 0, 0);
  PostMessage(other, WM_USER + 2, 0, 0);
  PostMessage(grand, WM_USER + 3, 0, 0);
  bool children_seen_in_destroy = false, children_gone_in_ncdestroy = false;
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == top && m == WM_DESTROY) {
      // The results go into flags that are checked after DestroyWindow returns. The owned window
      // counts as alive at this point, just like the children.
      children_seen_in_destroy = IsWindow(c1) && IsWindow(grand) && IsWindow(owned);
      PostMessage(top, WM_USER + 4, 0, 0);  // posted while dying: dropped too
    }
    if (h == top && m == WM_NCDESTROY) children_gone_in_ncdestroy = !IsWindow(c1) && !IsWindow(owned) && IsWindow(top);
    return std::nullopt;
  };
  g_log.clear();
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY reaches a parent before its children, WM_NCDESTROY after them. The branch of c1 is
  // finished before c2 starts, and the owned window follows the children.
  std::vector<std::string> want{"top:DESTROY",   "c1:DESTROY",   "grand:DESTROY", "grand:NCDESTROY",
                                "c1:NCDESTROY",  "c2:DESTROY",   "c2:NCDESTROY",  "owned:DESTROY",
                                "owned:NCDESTROY", "top:NCDESTROY"};
  EXPECT_EQ(g_log, want);
  EXPECT_TRUE(children_seen_in_destroy) << "a parent's WM_DESTROY still sees its children";
  EXPECT_TRUE(children_gone_in_ncdestroy) << "every child is gone before the parent's WM_NCDESTROY";
  for (HWND h : {top, c1, grand, c2, owned}) EXPECT_FALSE(IsWindow(h)) << name_of(h);
  EXPECT_FALSE(win::HasWindowTimer(c1, 5));
  // Four messages were posted: two to top, one to grand and one to other. The first three go with
  // their windows.
  EXPECT_EQ(win::QueuedMessageCount(), 1u) << "only the unrelated window's message stays";
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, other);
  EXPECT_FALSE(DestroyWindow(top)) << "already gone";
}

TEST_F(WindowTest, AWindowDestroyedInsideItsOwnProcedureIsSafe) {
  HWND top = Make("top");
  HWND child = Make("child", top, WS_CHILD);
  g_log.clear();
  g_handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (h == child && m == WM_USER + 1) {
      // This destroys child as well while its procedure is still running, so the calls that follow
      // work on a dead handle and must fail quietly.
      DestroyWindow(top);  // its own parent, from inside its own procedure
      char buf[8];
      EXPECT_EQ(GetWindowText(child, buf, sizeof buf), 0);
      EXPECT_EQ(SetWindowLong(child, 0, 1), 0);
      PostMessage(child, WM_USER + 2, 0, 0);
      return 5;
    }
    // The nested call must not start a second round: the expected log holds each destroy message
    // once per window.
    if (h == child && m == WM_DESTROY) DestroyWindow(top);  // re-entered while top is dying
    return std::nullopt;
  };
  PostMessage(child, WM_USER + 1, 0, 0);
  MSG m;
  ASSERT_GT(GetMessage(&m, HWND{}, 0, 0), 0);
  // The 5 still comes back from the procedure although its window no longer exists by then.
  EXPECT_EQ(DispatchMessage(&m), 5);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  // The same MSG is sent again. Had the procedure been reached, the handler would have answered 5.
  EXPECT_EQ(DispatchMessage(&m), 0) << "dispatching to a window that is gone";
  std::vector<std::string> want{"top:DESTROY", "child:DESTROY", "child:NCDESTROY", "top:NCDESTROY"};
  EXPECT_EQ(g_log, want);
}

TEST_F(WindowTest, WindowWordsStayInsideTheExtraBytes) {
  HWND top = Make("top");
  HWND h = Make("child", top, WS_CHILD | WS_VISIBLE, "", 321);
  // A word at i needs bytes i and i+1, a long needs i to i+3, and the last byte is 5. So a long at
  // 2 fits (2 to 5) and one at 3 does not (3 to 6).
  struct Row {
    const char* name;
    int index;
    bool is_long;
    DWORD value;
    bool inside;
  };
  // cbWndExtra is 6.
  const std::vector<Row> rows = {
      {"word at 0", 0, false, 0x1234, true},    {"word at 4 (the last one)", 4, false, 0xBEEF, true},
      {"word at 5 crosses the end", 5, false, 0x5555, false}, {"long at 2", 2, true, 0xA1B2C3D4, true},
      {"long at 3 crosses the end", 3, true, 0x77777777, false}, {"negative unknown index", -2, false, 9, false},
  };
  for (const Row& r : rows) {
    // Clearing the words before each row keeps a value from an earlier row from passing as a stray
    // write.
    for (int i = 0; i < 6; i += 2) SetWindowWord(h, i, 0);
    if (r.is_long) {
      SetWindowLong(h, r.index, static_cast<LONG>(r.value));
      EXPECT_EQ(static_cast<DWORD>(GetWindowLong(h, r.index)), r.inside ? r.value : 0u) << r.name;
    } else {
      SetWindowWord(h, r.index, static_cast<WORD>(r.value));
      EXPECT_EQ(GetWindowWord(h, r.index), r.inside ? r.value : 0u) << r.name;
    }
    DWORD all = 0;  // the six bytes, to see nothing was written outside
    for (int i = 0; i < 6; i += 2) all += GetWindowWord(h, i);
    // The sum is zero only if the three words are: at most 3 * 0xFFFF, it cannot wrap in a DWORD.
    if (!r.inside) {
      EXPECT_EQ(all, 0u) << r.name << ": wrote although outside";
    }
  }
  SetWindowLong(h, 0, static_cast<LONG>(0x11223344));
  EXPECT_EQ(GetWindowWord(h, 0), 0x3344) << "little-endian";
  EXPECT_EQ(GetWindowWord(h, 2), 0x1122);

  EXPECT_EQ(GetWindowWord(h, GWW_ID), 321);
  // The setter returns the previous value, here the id given to Make. These negative indexes reach
  // window fields, not the extra bytes.
  EXPECT_EQ(SetWindowWord(h, GWW_ID, 400), 321);
  EXPECT_EQ(GetWindowWord(h, GWW_ID), 400);
  EXPECT_EQ(GetWindowWord(h, GWW_HWNDPARENT), top.raw());
  EXPECT_EQ(GetWindowWord(h, GWW_HINSTANCE), 7);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)), WS_CHILD | WS_VISIBLE);
  RECT r = win::WindowRect(h);
  // The parent also sits at x 1, so a left edge of 1 shows the child's rectangle is relative to
  // its parent, not to the screen. The bottom is y 2 plus height 40.
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 42);
}

LRESULT counting_subclass(HWND h, UINT m, WPARAM w, LPARAM l);
// The previous procedure as a LONG token, not a pointer; ProcFromToken turns it back. It must be
// set before counting_subclass passes a message on.
LONG g_old_token;
int g_sub_calls;

LRESULT counting_subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Answered here without calling the old procedure, so the first call gives 101 and test_proc
  // does not see the message.
  if (m == WM_USER + 1) return 100 + static_cast<LRESULT>(++g_sub_calls);
  return CallWindowProc(win::ProcFromToken(g_old_token), h, m, w, l);
}

TEST_F(WindowTest, SubclassingThroughTheWindowProcedureWord) {
  HWND h = Make("h");
  g_sub_calls = 0;
  g_handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER + 2) return 7;
    return std::nullopt;
  };
  LONG original = GetWindowLong(h, GWL_WNDPROC);
  ASSERT_NE(original, 0);
  EXPECT_EQ(win::ProcFromToken(original), test_proc);
  g_old_token = SetWindowLong(h, GWL_WNDPROC, win::ProcToken(counting_subclass));
  EXPECT_EQ(g_old_token, original);
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 101);
  EXPECT_EQ(SendMessage(h, WM_USER + 2, 0, 0), 7) << "passed on to the old procedure";
  EXPECT_EQ(SetWindowLong(h, GWL_WNDPROC, 12345), 0) << "no token: refused";
  // The refused value above must leave the current subclass in place.
  EXPECT_EQ(win::GetWindowProc(h), counting_subclass);
  EXPECT_EQ(win::SetWindowProc(h, test_proc), counting_subclass);
  // With test_proc back, the handler has no answer for this message and DefWindowProc returns 0;
  // the subclass would have returned 102.
  EXPECT_EQ(SendMessage(h, WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(win::ProcToken(counting_subclass), win::ProcToken(counting_subclass));
}

TEST_F(WindowTest, TextGoesThroughTheWindowProcedure) {
  HWND h = Make("h", HWND{}, 0, "SNMP Translator");
  g_log.clear();
  char buf[64];
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 15);
  EXPECT_STREQ(buf, "SNMP Translator");
  EXPECT_TRUE(g_log.empty()) << "creation sets the title without WM_SETTEXT";
  EXPECT_TRUE(SetWindowText(h, "Agent Object Message Handler"));
  EXPECT_EQ(g_log, (std::vector<std::string>{"h:SETTEXT"}));
  EXPECT_EQ(GetWindowTextLength(h), 28);
  // A buffer of 6 holds five characters and the terminator, and the count returned excludes the
  // terminator.
  EXPECT_EQ(GetWindowText(h, buf, 6), 5) << "cut to the buffer";
  EXPECT_STREQ(buf, "Agent");
  g_handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Answering here keeps WM_SETTEXT from DefWindowProc, which is what stores the text, and
    // SetWindowText hands the FALSE back to its caller.
    if (m == WM_SETTEXT) return FALSE;  // refuses the text
    return std::nullopt;
  };
  EXPECT_FALSE(SetWindowText(h, "x"));
  EXPECT_EQ(GetWindowTextLength(h), 28) << "a procedure that refuses WM_SETTEXT keeps the text";
  EXPECT_FALSE(SetWindowText(HWND{0x7FFE}, "x"));
}

TEST_F(WindowTest, FindWindowLooksAtTopLevelWindowsOfThisProgram) {
  HWND first = Make("first", HWND{}, 0, "Kestralis - 10.0.0.1");
  HWND second = Make("second", HWND{}, 0, "Kestralis - 10.0.0.1");
  HWND other = Make("other", HWND{}, 0, "Node Security - 10.0.0.1");
  HWND child = Make("child", other, WS_CHILD, "Only A Child");
  struct Row {
    const char* name;
    const char* cls;
    const char* title;
    HWND want;
  };
  // The search by class alone expects other, although child is newer and of the same class:
  // children are passed over.
  const std::vector<Row> rows = {
      {"title and class", kClass, "Node Security - 10.0.0.1", other},
      {"any case", "WINDOWTESTWND", "node security - 10.0.0.1", other},
      {"no class given", nullptr, "Node Security - 10.0.0.1", other},
      {"two alike: the newest", kClass, "Kestralis - 10.0.0.1", second},
      {"no title given: the newest of the class", kClass, nullptr, other},
      {"a child is not found", nullptr, "Only A Child", HWND{}},
      {"another address", nullptr, "Kestralis - 10.0.0.2", HWND{}},
      {"another class", "AfxWnd", "Kestralis - 10.0.0.1", HWND{}},
  };
  for (const Row& r : rows) EXPECT_EQ(FindWindow(r.cls, r.title), r.want) << r.name;
  // With the newer of the two equal titles gone, the search must fall back to the older window.
  DestroyWindow(second);
  EXPECT_EQ(FindWindow(nullptr, "Kestralis - 10.0.0.1"), first) << "a destroyed window is not found";
  (void)child;
}

TEST_F(WindowTest, ParentsOwnersAndChildren) {
  HWND top = Make("top");
  HWND child = Make("child", top, WS_CHILD);
  HWND grand = Make("grand", child, WS_CHILD);
  HWND owned = Make("owned", top, WS_POPUP);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetParent(owned), top) << "the owner";
  EXPECT_EQ(GetParent(top), HWND{});
  EXPECT_TRUE(IsChild(top, grand));
  EXPECT_FALSE(IsChild(top, owned)) << "owned is not a child";
  EXPECT_FALSE(IsChild(grand, top));
  // The list holds direct children, so grand is missing. It does include the owned popup, although
  // IsChild denies it, so the two cannot stand in for each other.
  EXPECT_EQ(win::ChildWindows(top), (std::vector<HWND>{child, owned}));
}

}  // namespace
