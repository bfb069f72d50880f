// CWnd over hidden windows: message maps (window, registered and
// atom-numbered messages, base-class fall-back), creation and destruction
// with self-deleting objects, the handle maps, subclassing.
#include "platform/afx/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"

namespace {

// Handlers append words to one shared log and return a different number each, so a test can tell
// from the log what ran in which order, and from the result which map entry answered. The small
// window classes supply the cases: direct, registered and inherited entries, an empty map, and an
// object that deletes itself with its window. A plain window procedure with its own log stands for
// windows made without a CWnd. The fixture clears both logs before a test and afterwards expects
// the window count back at its starting value and no self-deleting object alive, so a test must
// leave nothing behind.
std::vector<std::string> g_log;

}  // namespace

// Message numbers the maps read when a message arrives.
static const UINT g_wmTopo = RegisterWindowMessage("wm_Topo_Objs");
// String atoms are numbered from 0xC000 up, in the same range as registered messages, so the same
// kind of map entry can match one.
static const UINT g_wmStatusReply = AddAtom("KELSECURE STATUS REPLY");  // an atom, not a registered message
static UINT g_wmLater = 0;                                                 // registered only after the map exists

// The raw window procedure logs this number as "raw 1", which shows in the subclassing test who
// received it.
constexpr UINT WM_XLTR_REPLY = WM_USER + 1;

class CReplyWnd : public CWnd {
 public:
  WPARAM last_w = 0;
  LPARAM last_l = 0;

 protected:
  // Both parameters are kept so that a test can check they survive the queue: MAKELPARAM(7,
  // 0x1234) must come back with 7 in the low word and 0x1234 in the high word.
  afx_msg LRESULT OnXltrReply(WPARAM w, LPARAM l) {
    last_w = w;
    last_l = l;
    g_log.push_back("xltr");
    return 11;
  }
  afx_msg LRESULT OnTopo(WPARAM w, LPARAM) {
    g_log.push_back("topo " + std::to_string(w));
    return 22;
  }
  afx_msg LRESULT OnStatusReply(WPARAM, LPARAM) {
    g_log.push_back("status");
    return 33;
  }
  afx_msg LRESULT OnLater(WPARAM, LPARAM) {
    g_log.push_back("later");
    return 44;
  }
  afx_msg void OnTimer(UINT id) { g_log.push_back("timer " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReplyWnd, CWnd)
  ON_MESSAGE(WM_XLTR_REPLY, OnXltrReply)
  ON_REGISTERED_MESSAGE(g_wmTopo, OnTopo)
  ON_REGISTERED_MESSAGE(g_wmStatusReply, OnStatusReply)
  ON_REGISTERED_MESSAGE(g_wmLater, OnLater)
  ON_WM_TIMER()
END_MESSAGE_MAP()

// A base whose map calls a virtual slot, and a derived class that overrides
// one entry and the slot.
class CBaseWnd : public CWnd {
 protected:
  afx_msg LRESULT OnOne(WPARAM, LPARAM) { return 1; }
  afx_msg LRESULT OnTwo(WPARAM, LPARAM) { return 2; }
  virtual LRESULT OnSlot(WPARAM, LPARAM) { return 3; }
  DECLARE_MESSAGE_MAP()
};

// The third entry names a virtual member, and a call through a member pointer is dispatched
// virtually. CDerivedWnd therefore changes the answer to WM_USER + 3 from 3 to 30 without an entry
// of its own.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_MESSAGE(WM_USER + 1, OnOne)
  ON_MESSAGE(WM_USER + 2, OnTwo)
  ON_MESSAGE(WM_USER + 3, OnSlot)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 protected:
  afx_msg LRESULT OnTwoAgain(WPARAM, LPARAM) { return 20; }
  LRESULT OnSlot(WPARAM, LPARAM) override { return 30; }
  DECLARE_MESSAGE_MAP()
};

// Only WM_USER + 2 is found here. WM_USER + 1 and + 3 go on to the map of CBaseWnd, named as the
// second argument.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_MESSAGE(WM_USER + 2, OnTwoAgain)
END_MESSAGE_MAP()

// An object that lives on the heap and deletes itself when its window goes.
class CSelfDeleting : public CWnd {
 public:
  int create_result = 0;
  CWnd* child = nullptr;  // made in OnCreate when asked
  bool make_child = false;
  bool destroy_again = false;  // OnDestroy asks for the destruction again
  // Counted up in the constructor and down in the destructor. Tests read it after a deletion, when
  // the object itself can no longer be asked.
  static int alive;
  CSelfDeleting() { ++alive; }
  ~CSelfDeleting() override { --alive; }

 protected:
  // The title is appended to a string, so it must not be null. " attached" is logged only if the
  // handle map already knows this object while WM_CREATE is being handled. Returning -1 makes the
  // creation fail.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_log.push_back(std::string("create ") + cs->lpszName + (FromHandlePermanent(m_hWnd) == this ? " attached" : ""));
    if (make_child) {
      child = new CSelfDeleting;
      // The parent handle is already valid here, so the child can be made inside WM_CREATE. The
      // child's own make_child is false, which ends the nesting after one level.
      child->Create(nullptr, "child", 0, RECT{}, this, 5);
    }
    return create_result;
  }
  afx_msg void OnDestroy() {
    g_log.push_back("destroy");
    // As an owner told of the closing might: the window is already going.
    if (destroy_again) g_log.push_back(DestroyWindow() ? "again" : "again refused");
    Default();
  }
  // After DestroyWindow no member may be touched, so the result is a constant. That 9 reaches the
  // sender shows that the dispatch code gets by without the object too.
  afx_msg LRESULT OnSuicide(WPARAM, LPARAM) {
    DestroyWindow();  // this object is deleted inside
    return 9;
  }
  // The handle should be cleared by now; if it were not, the suffix would break the exact log
  // comparisons. The delete must come last, and it requires that the object was made with new.
  void PostNcDestroy() override {
    g_log.push_back(std::string("post-nc-destroy") + (m_hWnd ? " still attached" : ""));
    delete this;
  }
  DECLARE_MESSAGE_MAP()
};
int CSelfDeleting::alive = 0;

BEGIN_MESSAGE_MAP(CSelfDeleting, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_USER + 66, OnSuicide)
END_MESSAGE_MAP()

// An empty map compiles and falls through to CWnd's.
class CPlain : public CWnd {
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPlain, CWnd)
END_MESSAGE_MAP()

namespace {

std::vector<std::string> g_raw_log;
// Lower messages are left out of the log, since creation and destruction send many of them.
// WM_USER + 7 has a result of its own, 77, to tell this procedure from the default one, which
// answers 0.
LRESULT raw_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= WM_USER) g_raw_log.push_back("raw " + std::to_string(m - WM_USER));
  if (m == WM_USER + 7) return 77;
  return DefWindowProc(h, m, w, l);
}

// A class name can be registered only once, so the static initialiser does it on the first call
// and later calls reuse the class. The caller has to get rid of the window.
HWND RawWindow() {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = raw_proc;
    wc.lpszClassName = "RawTestWnd";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindow("RawTestWnd", "raw", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
}

class WndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_raw_log.clear();
    windows_ = win::WindowCount();
  }
  // Runs after the test body's local objects are destroyed, so windows held by CWnd objects on the
  // stack are already gone when the count is compared. Messages still queued are delivered first.
  void TearDown() override {
    win::PumpMessages();
    CWnd::DeleteTempMap();
    EXPECT_EQ(CSelfDeleting::alive, 0);
    EXPECT_EQ(win::WindowCount(), windows_);
  }
  std::size_t windows_ = 0;
};

TEST_F(WndTest, AHiddenWindowsMapTakesWindowRegisteredAndAtomMessages) {
  CReplyWnd w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, "Agent Object Message Handler", 0, 5, 5, 0, 0, HWND{}, HMENU{}));
  ASSERT_TRUE(IsWindow(w.m_hWnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);

  // Posted messages wait in the queue, so nothing is logged until PumpMessages, which delivers
  // them in the order posted.
  ASSERT_TRUE(w.PostMessage(WM_XLTR_REPLY, 0, MAKELPARAM(7, 0x1234)));
  ASSERT_TRUE(::PostMessage(w.m_hWnd, g_wmTopo, 105, 0));
  ASSERT_TRUE(::PostMessage(w.m_hWnd, g_wmStatusReply, 0, 0));
  win::PumpMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"xltr", "topo 105", "status"}));
  EXPECT_EQ(LOWORD(w.last_l), 7);
  EXPECT_EQ(HIWORD(w.last_l), 0x1234);
  EXPECT_GE(g_wmStatusReply, 0xC000u);
  EXPECT_EQ(w.SendMessage(g_wmTopo, 1), 22);
  EXPECT_EQ(w.SendMessage(WM_TIMER, 2010), 0);
  EXPECT_EQ(g_log.back(), "timer 2010");

  g_log.clear();
  UINT later = RegisterWindowMessage("wm_LBMNotify");
  EXPECT_EQ(w.SendMessage(later), 0) << "not yet in the map's variable: default handling";
  g_wmLater = later;
  EXPECT_EQ(w.SendMessage(later), 44) << "the variable is read when the message arrives";
  // WM_NULL is itself 0, so a plain comparison with the unset variable would match it and call
  // OnLater.
  EXPECT_EQ(w.SendMessage(WM_NULL), 0) << "an unregistered (0) entry matches nothing";
  EXPECT_EQ(g_log, (std::vector<std::string>{"later"}));
  // The variable is global and the map is shared by all CReplyWnd objects, so it is put back for
  // the tests that follow.
  g_wmLater = 0;

  w.SetWindowText("renamed");
  CString text;
  w.GetWindowText(text);
  EXPECT_STREQ(text, "renamed") << "WM_SETTEXT reached the default procedure";
  // Copied because DestroyWindow clears m_hWnd, and the checks below need the old value.
  HWND h = w.m_hWnd;
  EXPECT_TRUE(w.DestroyWindow());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(w.m_hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(WndTest, DerivedMapsOverrideEntriesAndFallBackToTheBase) {
  CDerivedWnd d;
  CBaseWnd b;
  CPlain p;
  ASSERT_TRUE(d.CreateEx(0, nullptr, "d", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  ASSERT_TRUE(b.CreateEx(0, nullptr, "b", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  ASSERT_TRUE(p.CreateEx(0, nullptr, "p", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  struct Row {
    CWnd* wnd;
    UINT message;
    LRESULT want;
    const char* why;
  };
  const std::vector<Row> rows = {
      {&d, WM_USER + 1, 1, "the base's entry"},          {&d, WM_USER + 2, 20, "the derived entry wins"},
      {&d, WM_USER + 3, 30, "a base entry calls the virtual slot"}, {&b, WM_USER + 2, 2, "the base alone"},
      {&b, WM_USER + 3, 3, "the base's slot"},           {&p, WM_USER + 1, 0, "an empty map: default handling"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.wnd->SendMessage(r.message), r.want) << r.why;
}

TEST_F(WndTest, ASelfDeletingObjectLivesExactlyAsLongAsItsWindow) {
  auto* w = new CSelfDeleting;
  w->make_child = true;
  ASSERT_TRUE(w->CreateEx(0, nullptr, "top", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  ASSERT_NE(w->child, nullptr);
  EXPECT_EQ(w->child->GetParent(), w);
  EXPECT_EQ(GetWindowWord(w->child->m_hWnd, GWW_ID), 5);
  EXPECT_EQ(CSelfDeleting::alive, 2);
  EXPECT_EQ(g_log, (std::vector<std::string>{"create top attached", "create child attached"}));
  g_log.clear();
  // The object is deleted during the send, so from there on only this copy of the handle and the
  // static counter may be used.
  HWND h = w->m_hWnd;
  EXPECT_EQ(::SendMessage(h, WM_USER + 66, 0, 0), 9) << "destroyed and deleted inside its own handler";
  EXPECT_EQ(CSelfDeleting::alive, 0);
  EXPECT_FALSE(IsWindow(h));
  // Parent and child log the same words, so this proves that both windows get WM_DESTROY before
  // either object is deleted, but not which of the two goes first.
  std::vector<std::string> want{"destroy", "destroy", "post-nc-destroy", "post-nc-destroy"};
  EXPECT_EQ(g_log, want);
}

TEST_F(WndTest, DestroyingAgainWhileTheWindowGoesStillEndsInPostNcDestroy) {
  auto* w = new CSelfDeleting;
  w->destroy_again = true;
  ASSERT_TRUE(w->CreateEx(0, nullptr, "twice", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  const HWND h = w->m_hWnd;
  g_log.clear();
  // The global function is called with the bare handle, so the object learns of the destruction
  // only through its messages.
  EXPECT_TRUE(::DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  // "destroy" appears once: the nested DestroyWindow call reports success without running
  // OnDestroy a second time.
  EXPECT_EQ(g_log, (std::vector<std::string>{"destroy", "again", "post-nc-destroy"}))
      << "the object stays attached until its WM_NCDESTROY";
  EXPECT_EQ(CSelfDeleting::alive, 0) << "its PostNcDestroy deleted it";
}

TEST_F(WndTest, FailedCreationLeavesTheObjectDetached) {
  auto* w = new CSelfDeleting;
  w->create_result = -1;
  // The window exists when WM_CREATE refuses, so it goes through the normal destruction messages.
  // The pointer is dangling after this call.
  EXPECT_FALSE(w->CreateEx(0, nullptr, "refused", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  EXPECT_EQ(CSelfDeleting::alive, 0) << "its PostNcDestroy deleted it";
  EXPECT_EQ(g_log, (std::vector<std::string>{"create refused attached", "destroy", "post-nc-destroy"}));

  // Refused before a window existed: PostNcDestroy still runs.
  auto* early = new CSelfDeleting;
  g_log.clear();
  EXPECT_FALSE(early->CreateEx(0, "NoSuchClass", "x", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  EXPECT_EQ(CSelfDeleting::alive, 0) << "deleted although it never had a window";
  EXPECT_EQ(g_log, (std::vector<std::string>{"post-nc-destroy"}));

  CReplyWnd r;
  EXPECT_FALSE(r.CreateEx(0, "NoSuchClass", "x", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  EXPECT_FALSE(r.m_hWnd);
  CPlain other;
  // A CWnd under creation waits to be tied to the window that is being made. Were the failed
  // object still waiting, this new window would be attached to it instead.
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  EXPECT_EQ(CWnd::FromHandlePermanent(other.m_hWnd), &other) << "the failed object was not left waiting";
  EXPECT_FALSE(r.m_hWnd);
}

TEST_F(WndTest, TemporaryAndPermanentObjects) {
  HWND raw = RawWindow();
  CWnd* t = CWnd::FromHandle(raw);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_hWnd, raw);
  EXPECT_EQ(CWnd::FromHandle(raw), t) << "the same temporary until idle";
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(t->SendMessage(WM_USER + 7), 77);
  // This deletes the temporary object, so t must not be used afterwards. The raw window itself
  // stays.
  CWnd::DeleteTempMap();
  EXPECT_EQ(CWnd::FromHandle(HWND{0x7FFE}), nullptr);

  CWnd a;
  ASSERT_TRUE(a.Attach(raw));
  EXPECT_FALSE(a.Attach(raw)) << "already has a window";
  CWnd b;
  EXPECT_FALSE(b.Attach(raw)) << "the window already has an object";
  // A permanent object takes precedence, so FromHandle makes no temporary one here.
  EXPECT_EQ(CWnd::FromHandle(raw), &a);
  EXPECT_EQ(a.Detach(), raw);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_TRUE(IsWindow(raw)) << "detaching leaves the window";

  ASSERT_TRUE(a.Attach(raw));
  // Attach leaves the window's own procedure in place, so no message passes through the object's
  // map; DestroyWindow itself has to clear the handle and the map entry.
  EXPECT_TRUE(a.DestroyWindow()) << "an attached (not subclassed) window";
  EXPECT_FALSE(a.m_hWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
}

TEST_F(WndTest, SubclassingARawWindowRoutesItThroughTheMap) {
  HWND raw = RawWindow();
  {
    CReplyWnd w;
    ASSERT_TRUE(w.SubclassWindow(raw));
    EXPECT_EQ(::SendMessage(raw, WM_XLTR_REPLY, 0, 0), 11);
    EXPECT_EQ(::SendMessage(raw, WM_USER + 7, 0, 0), 77) << "the old procedure gets what the map leaves";
    // Only "raw 7" is there because the map answered WM_XLTR_REPLY and did not pass it on.
    EXPECT_EQ(g_raw_log, (std::vector<std::string>{"raw 7"}));
    EXPECT_EQ(w.UnsubclassWindow(), raw);
    EXPECT_EQ(::SendMessage(raw, WM_XLTR_REPLY, 0, 0), 0);
    EXPECT_EQ(g_raw_log.back(), "raw 1") << "back to the raw procedure";
    // Subclassed again so that the object owns the window when the scope ends and its destructor
    // runs.
    ASSERT_TRUE(w.SubclassWindow(raw));
  }
  EXPECT_FALSE(IsWindow(raw)) << "the object's destructor destroyed its window";
}

TEST_F(WndTest, DestroyingAParentTakesTheChildObjectsWindow) {
  CPlain parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", 0, 0, 0, 0, 0, HWND{}, HMENU{}));
  CReplyWnd child;
  // The style passed is 0, yet the window must turn out to be a child: Create adds WS_CHILD
  // itself, which the style check below confirms.
  ASSERT_TRUE(child.Create(nullptr, "Agent Object Message Handler", 0, RECT{5, 5, 5, 5}, &parent, 0));
  EXPECT_EQ(GetParent(child.m_hWnd), parent.m_hWnd);
  EXPECT_TRUE(GetWindowLong(child.m_hWnd, GWL_STYLE) & WS_CHILD);
  ::DestroyWindow(parent.m_hWnd);
  EXPECT_FALSE(parent.m_hWnd);
  EXPECT_FALSE(child.m_hWnd) << "detached on its WM_NCDESTROY";
  EXPECT_FALSE(child.DestroyWindow()) << "nothing left to destroy";
}

}  // namespace
