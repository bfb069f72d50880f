// CDialog and CPropertyPage under the null host: a modal dialog driven by
// typed input through its data exchange, a failing check that keeps it open,
// the ways to cancel, the modal loop's owner, idle turns and message
// filtering, centring, a modeless dialog whose keys go through
// PreTranslateMessage, and property pages made on first activation.
#include "platform/afx/dialog.h"

#include "platform/afx/app.h"
#include "platform/afx/proppage.h"
#include "platform/win/gdi.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/module.h"
#include "tests/platform/afx/dlgtest.h"

namespace {

using namespace dlgtest;

// The dialog most of the modal tests drive. Its members hold the values the controls start with,
// and the overrides record what they saw, so a test can still assert on it after DoModal has
// returned and the window is gone.
class CAgentDlg : public CDialog {
 public:
  explicit CAgentDlg(CWnd* parent = nullptr) : CDialog(kAgentDlg, parent) {}

  int m_nRetries = 3;
  CString m_strName = "agent1";
  float m_fTimeout = 1.5f;
  int m_nSecure = 1;

  // What OnInitDialog saw.
  bool attached_in_init = false;
  std::string retries_in_init;
  int kick_idle = 0;
  bool eat_escape = false;
  int escapes_eaten = 0;

  // Runs in both directions: OnInitDialog fills the controls from the members, and OK reads them
  // back. Each check directly follows the exchange of its own field, because a failing check
  // returns the focus to the field exchanged last; moved further down, it would select the wrong
  // edit.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kRetries, m_nRetries);
    DDV_MinMaxInt(dx, m_nRetries, 0, 10);
    DDX_Text(dx, kName, m_strName);
    DDV_MaxChars(dx, m_strName, 8);
    DDX_Text(dx, kTimeout, m_fTimeout);
    DDV_MinMaxFloat(dx, m_fTimeout, 0.5f, 30.0f);
    DDX_Check(dx, kSecure, m_nSecure);
  }
  BOOL OnInitDialog() override {
    // Looked up before the base call, so the result shows that the object was attached before any
    // initialising began.
    attached_in_init = CWnd::FromHandlePermanent(m_hWnd) == this;
    // The base call runs the data exchange. Read before it, the retries edit would still have the
    // template's empty text instead of "3".
    const BOOL r = CDialog::OnInitDialog();
    retries_in_init = wintest::TextOf(::GetDlgItem(m_hWnd, kRetries));
    return r;
  }
  // Escape taken before the dialog manager sees it (which would cancel).
  BOOL PreTranslateMessage(MSG* msg) override {
    // Only the key press is taken. Returning TRUE marks the message as handled, so it is not
    // dispatched; everything else goes on to the base class.
    if (eat_escape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
      ++escapes_eaten;
      return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
  }

 protected:
  afx_msg LRESULT OnKickIdle(WPARAM, LPARAM) {
    ++kick_idle;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAgentDlg, CDialog)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

// A top-level window that counts the modal loop's idle turns.
class COwnerWnd : public CWnd {
 public:
  int enter_idle = 0;

 protected:
  afx_msg void OnEnterIdle(UINT why, CWnd*) {
    // Menus send WM_ENTERIDLE too, with another reason code, so only a dialog's idle turns are
    // counted.
    if (why == MSGF_DIALOGBOX) ++enter_idle;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

class CDialogTest : public DialogFixture {
 protected:
  // The owner must go before the base teardown, since the fixture counts the windows still open
  // and this member is destroyed only after TearDown.
  void TearDown() override {
    if (owner_.m_hWnd) owner_.DestroyWindow();
    DialogFixture::TearDown();
  }
  // Created on first use, so a test that needs no owner has no extra window in its counts. Later
  // calls return the same window.
  COwnerWnd& Owner() {
    if (!owner_.m_hWnd)
      owner_.CreateEx(0, nullptr, "Korvel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 400, HWND{}, HMENU{});
    return owner_;
  }
  COwnerWnd owner_;
};

TEST_F(CDialogTest, ModalDialogFillsTheControlsAndOkReadsTheTypedValuesBack) {
  CAgentDlg dlg;
  // The baseline for the last check: after DoModal the count must be back to this number.
  const std::size_t windows = win::WindowCount();
  std::string name_shown, timeout_shown;
  int focus_at_start = 0;
  // One action per idle turn: typed characters arrive after the key presses
  // queued with them.
  const int r = RunModal(dlg, [&](HWND d, int step) {
    switch (step) {
      case 0:
        name_shown = Text(d, kName);
        timeout_shown = Text(d, kTimeout);
        focus_at_start = GetDlgCtrlID(GetFocus());
        wintest::Type("7");  // the first edit has the focus with its text selected
        break;
      case 1:
        // Tab selects the whole text of the edit it enters, so the typed name replaces "agent1"
        // and does not extend it.
        wintest::Key(VK_TAB);
        wintest::Type("core2");
        break;
      case 2:
        // Two tabs, because the template's order puts the timeout edit between the name and the
        // check box. The timeout is passed unedited and must come back as 1.5.
        wintest::Key(VK_TAB);
        wintest::Key(VK_TAB);
        wintest::Key(VK_SPACE);  // the check box off
        break;
      case 3:
        // The focus is on the check box here, so Enter presses the default button, OK.
        wintest::Key(VK_RETURN);
        break;
    }
  });
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(dlg.attached_in_init) << "the object has its window before WM_INITDIALOG";
  EXPECT_EQ(dlg.retries_in_init, "3") << "OnInitDialog filled the controls";
  EXPECT_EQ(name_shown, "agent1");
  EXPECT_EQ(timeout_shown, "1.5");
  EXPECT_EQ(focus_at_start, kRetries);
  EXPECT_EQ(dlg.m_nRetries, 7);
  EXPECT_EQ(dlg.m_strName, "core2");
  EXPECT_FLOAT_EQ(dlg.m_fTimeout, 1.5f);
  EXPECT_EQ(dlg.m_nSecure, 0);
  // No box shown means that each range and length check passed.
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  EXPECT_FALSE(dlg.m_hWnd) << "the object is detached when DialogBox destroys the window";
  EXPECT_EQ(win::WindowCount(), windows);
}

TEST_F(CDialogTest, AFailingRangeCheckKeepsTheDialogOpenWithTheFieldFocusedAndSelected) {
  CAgentDlg dlg;
  bool open_after_fail = false;
  // Handles are captured while the dialog is open, because the assertions run after it has been
  // destroyed.
  HWND focus_after_fail, dialog, retries;
  DWORD selection = 0;
  std::size_t boxes_after_fail = 0;
  const int r = RunModal(dlg, [&](HWND d, int step) {
    switch (step) {
      case 0:
        dialog = d;
        // 42 lies outside the range 0 to 10 that DoDataExchange checks, so the click on OK below
        // must be refused.
        SetDlgItemText(d, kRetries, "42");
        wintest::Key(VK_TAB);  // the focus away from the field
        wintest::Click(GetDlgItem(d, IDOK));
        break;
      case 1:
        open_after_fail = IsWindow(d) && IsWindowVisible(d);
        boxes_after_fail = win::TheNullHost().Boxes().size();
        focus_after_fail = GetFocus();
        retries = GetDlgItem(d, kRetries);
        // EM_GETSEL packs the start of the selection in the low word and its end in the high word,
        // so "42" fully selected gives 0 and 2.
        selection = static_cast<DWORD>(SendDlgItemMessage(d, kRetries, EM_GETSEL, 0, 0));
        // This relies on the selection: "9" replaces "42" and is in range. Added to the old text
        // it would make a number that fails again.
        wintest::Type("9");
        break;
      case 2:
        wintest::Key(VK_RETURN);
        break;
    }
  });
  EXPECT_TRUE(open_after_fail);
  // Asserted, not just expected, since front() on an empty list is undefined.
  ASSERT_EQ(boxes_after_fail, 1u);
  const win::ShownBox& box = win::TheNullHost().Boxes().front();
  EXPECT_EQ(box.text, "Please enter an integer between 0 and 10.");
  EXPECT_EQ(box.caption, "Kestralis");
  EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_EQ(box.owner, dialog) << "the active window owns the box";
  EXPECT_EQ(focus_after_fail, retries);
  EXPECT_EQ(selection, static_cast<DWORD>(MAKELONG(0, 2))) << "the whole text selected";
  EXPECT_EQ(r, IDOK) << "the corrected value passes";
  EXPECT_EQ(dlg.m_nRetries, 9);
  // Still one box, so the second OK raised no complaint.
  EXPECT_EQ(win::TheNullHost().Boxes().size(), 1u);
}

TEST_F(CDialogTest, EveryWayToCancelLeavesTheMembersAsTheyWere) {
  struct Way {
    const char* name;
    std::function<void(HWND)> cancel;
  };
  const Way ways[] = {
      {"Escape", [](HWND) { wintest::Key(VK_ESCAPE); }},
      {"Cancel button", [](HWND d) { wintest::Click(GetDlgItem(d, IDCANCEL)); }},
      {"system menu Close", [](HWND d) { PostMessage(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Way& way : ways) {
    // A fresh dialog for each way, so that the members start from their defaults each time.
    CAgentDlg dlg;
    const int r = RunModal(dlg, [&](HWND d, int step) {
      if (step == 0) {
        // Two fields are changed, one by typing and one directly, so a read-back on cancel would
        // show up as 8 or "changed".
        wintest::Type("8");
        SetDlgItemText(d, kName, "changed");
      }
      // Cancelling waits for the next idle turn, by which time the typed "8" has reached its edit.
      if (step == 1) way.cancel(d);
    });
    EXPECT_EQ(r, IDCANCEL) << way.name;
    EXPECT_EQ(dlg.m_nRetries, 3) << way.name;
    EXPECT_EQ(dlg.m_strName, "agent1") << way.name;
  }
}

// Ends itself during WM_INITDIALOG without calling the base class, so no controls are filled. 17
// differs from IDOK, IDCANCEL and the -1 of a failed creation.
class CEndsAtOnce : public CDialog {
 public:
  CEndsAtOnce() : CDialog(kAgentDlg) {}
  BOOL OnInitDialog() override {
    EndDialog(17);
    return TRUE;
  }
};

TEST_F(CDialogTest, DoModalAnswersMinusOneWithoutATemplateAndEndDialogsValueOtherwise) {
  const std::size_t windows = win::WindowCount();
  // No template is registered under this number or under the name below, so there is no window to
  // run.
  CDialog missing(999u);
  EXPECT_EQ(missing.DoModal(), -1);
  CDialog by_name("NoSuchDialog");
  EXPECT_EQ(by_name.DoModal(), -1);
  CEndsAtOnce ends;
  EXPECT_EQ(ends.DoModal(), 17);
  EXPECT_EQ(win::WindowCount(), windows);
  // A local that outlives the DoModal call below, since only its address is handed to the dialog.
  win::DialogTemplate indirect = AgentTemplate();
  indirect.caption = "Given as data";
  CEndsAtOnce given;
  given.InitModalIndirect(&indirect);
  EXPECT_EQ(given.DoModal(), 17);
}

TEST_F(CDialogTest, TheModalLoopDisablesTheOwnerFiltersKeysAndKicksIdle) {
  COwnerWnd& owner = Owner();
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "", WS_VISIBLE, RECT{0, 0, 100, 100}, &owner, 1));
  // Saved before the dialog runs, to be compared once the modal loop is over.
  const WNDPROC owner_proc = win::GetWindowProc(owner.m_hWnd);
  CAgentDlg dlg(&pane);  // a child's dialog belongs to its top-level window
  dlg.eat_escape = true;
  bool owner_disabled = false, open_after_escape = false;
  HWND dialog_owner;
  const int r = RunModal(dlg, [&](HWND d, int step) {
    if (step == 0) {
      owner_disabled = !owner.IsWindowEnabled();
      dialog_owner = GetWindow(d, GW_OWNER);
      wintest::Key(VK_ESCAPE);
    }
    // Had the Escape of the previous turn reached the dialog manager, the window would be gone by
    // now.
    if (step == 1) open_after_escape = IsWindow(d);
    // Something must arrive on every turn, or the loop has nothing to wait for.
    if (step == 1 || step == 2) PostMessage(d, WM_NULL, 0, 0);
    // Cancel is sent as a command because Escape is being swallowed in this test.
    if (step == 3) PostMessage(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(r, IDCANCEL);
  EXPECT_EQ(dialog_owner, owner.m_hWnd);
  EXPECT_TRUE(owner_disabled);
  EXPECT_TRUE(owner.IsWindowEnabled());
  EXPECT_EQ(dlg.escapes_eaten, 1) << "PreTranslateMessage sees the modal loop's keys";
  EXPECT_TRUE(open_after_escape) << "and what it takes never reaches the dialog manager";
  // A lower bound, since the number of idle turns depends on how the messages arrive. The equality
  // below ties the two counts to each other instead.
  EXPECT_GE(owner.enter_idle, 3) << "WM_ENTERIDLE to the owner";
  EXPECT_EQ(dlg.kick_idle, owner.enter_idle) << "and WM_KICKIDLE to the dialog on each idle turn";
  EXPECT_EQ(win::GetWindowProc(owner.m_hWnd), owner_proc) << "the owner keeps its own procedure afterwards";
  // The pane is a local object, while the owner lives until TearDown, so the child is destroyed
  // here while its object still exists.
  pane.DestroyWindow();
}

class CPlacedDlg : public CDialog {
 public:
  CPlacedDlg(CWnd* parent, bool place_itself) : CDialog(kAgentDlg, parent), place_itself_(place_itself) {}
  // Filled by OnOK, and stays all zero if the dialog ends in another way.
  RECT at_init{};
  BOOL OnInitDialog() override {
    // SWP_NOSIZE makes the two zeros for the size ignored, so only the position changes.
    if (place_itself_) SetWindowPos(nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return CDialog::OnInitDialog();
  }
  // The rectangle is read before EndDialog, while the window still exists. No data exchange takes
  // place, as the base OnOK is not called.
  void OnOK() override {
    GetWindowRect(&at_init);
    EndDialog(IDOK);
  }

 private:
  bool place_itself_;
};

TEST_F(CDialogTest, ADialogIsCentredOverItsOwnerUnlessItPlacedItself) {
  COwnerWnd& owner = Owner();
  RECT o;
  owner.GetWindowRect(&o);
  for (bool place_itself : {false, true}) {
    CPlacedDlg dlg(&owner, place_itself);
    RunModal(dlg, [&](HWND d, int step) {
      if (step == 0) PostMessage(d, WM_COMMAND, IDOK, 0);
    });
    const RECT& r = dlg.at_init;
    if (place_itself) {
      EXPECT_EQ(r.left, 7);
      EXPECT_EQ(r.top, 9);
    } else {
      // Left plus right is twice the centre, which avoids halving. The tolerance of 1 covers an
      // odd difference in width: the owner spans 100 to 600, sum 700, and a dialog 301 wide placed
      // at 199 ends at 500, sum 699.
      EXPECT_LE(std::abs((r.left + r.right) - (o.left + o.right)), 1);
      EXPECT_LE(std::abs((r.top + r.bottom) - (o.top + o.bottom)), 1);
    }
  }
}

// A modeless dialog as the programs keep one: Apply works in place, Cancel
// destroys it, and the object deletes itself at the end.
class CStatusDlg : public CDialog {
 public:
  // The flag belongs to the test, because the object cannot be asked anything once it has deleted
  // itself.
  explicit CStatusDlg(bool* deleted) : CDialog(kAgentDlg), deleted_(deleted) {}
  ~CStatusDlg() override { *deleted_ = true; }
  int applied = 0;
  CString m_strName = "status";
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kName, m_strName); }
  // EndDialog would not destroy a modeless dialog, so Cancel destroys the window itself, which
  // leads on to PostNcDestroy.
  void OnCancel() override { DestroyWindow(); }

 protected:
  // The object must therefore come from new, and nothing may touch it after its window is
  // destroyed.
  void PostNcDestroy() override { delete this; }
  afx_msg void OnApply() {
    // Reads the controls into the members while the dialog stays open.
    UpdateData(TRUE);
    ++applied;
  }
  DECLARE_MESSAGE_MAP()

 private:
  bool* deleted_;
};

BEGIN_MESSAGE_MAP(CStatusDlg, CDialog)
ON_BN_CLICKED(kApply, OnApply)
END_MESSAGE_MAP()

// The application loop's PreTranslateMessage walk, from the window up.
void DispatchLikeTheApplication(const MSG& msg) {
  // A copy, because PreTranslateMessage takes a pointer it may write through.
  MSG m = msg;
  for (HWND h = m.hwnd; h; h = GetParent(h)) {
    // Windows without an attached object are passed over, and the walk goes on to their parent.
    // That is how a key aimed at an edit reaches the dialog.
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(&m)) return;
    // GetParent of a popup returns its owner, so without this stop the owner would also be offered
    // the dialog's keys.
    if (!(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
  }
  TranslateMessage(&m);
  DispatchMessage(&m);
}

TEST_F(CDialogTest, AModelessDialogTakesItsKeysThroughPreTranslateMessage) {
  COwnerWnd& owner = Owner();
  win::SetPumpDispatcher(DispatchLikeTheApplication);
  bool deleted = false;
  auto* dlg = new CStatusDlg(&deleted);
  ASSERT_TRUE(dlg->Create(kAgentDlg, &owner));
  // Kept apart from the object, so the window can still be checked after the object is gone.
  const HWND d = dlg->m_hWnd;
  EXPECT_EQ(GetWindow(d, GW_OWNER), owner.m_hWnd);
  EXPECT_EQ(Text(d, kName), "status") << "filled by OnInitDialog";
  EXPECT_TRUE(owner.IsWindowEnabled()) << "a modeless dialog leaves its owner alone";
  // The template lacks WS_VISIBLE, so a modeless dialog has to be shown explicitly.
  dlg->ShowWindow(SW_SHOW);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kRetries);
  wintest::Key(VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName) << "Tab moved through the dialog manager";
  wintest::Type("live");
  wintest::Click(GetDlgItem(d, kApply));
  EXPECT_EQ(dlg->applied, 1);
  EXPECT_EQ(dlg->m_strName, "live");
  // The same moves through the class's own methods: from the name, next is the timeout and
  // previous leads back.
  dlg->GotoDlgCtrl(dlg->GetDlgItem(kName));
  dlg->NextDlgCtrl();
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kTimeout);
  dlg->PrevDlgCtrl();
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);
  dlg->GotoDlgCtrl(dlg->GetDlgItem(kSecure));
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kSecure);
  dlg->SetDefID(kApply);
  EXPECT_EQ(LOWORD(dlg->GetDefID()), kApply);
  EXPECT_EQ(HIWORD(dlg->GetDefID()), DC_HASDEFID);
  // A dialog unit is a quarter of the base width, so 4 units across map to exactly one base width.
  RECT units{0, 0, 4, 8};
  dlg->MapDialogRect(&units);
  EXPECT_EQ(units.right, win::DialogBaseUnits(d).x);
  // The object deletes itself during this key, so dlg must not be used below.
  wintest::Key(VK_ESCAPE);
  EXPECT_TRUE(deleted) << "Escape reached OnCancel, which destroyed the dialog";
  EXPECT_FALSE(IsWindow(d));

  CDialog missing(999u);
  EXPECT_FALSE(missing.Create(999u, &owner));
  {
    CDialog plain(kAgentDlg);
    ASSERT_TRUE(plain.Create(kAgentDlg));
    ASSERT_TRUE(IsWindow(plain.m_hWnd));
  }  // the destructor destroys a dialog still open (the fixture counts the windows)
}

// WM_CTLCOLOR of the dialog and one of its controls, as a control asks.
struct Colours {
  HBRUSH brush;
  COLORREF bk;
  COLORREF text;
};
// Control 0 stands for the dialog itself. The result holds the brush answered and the colours left
// in the device context.
Colours AskColours(HWND dialog, int control, UINT kind) {
  HDC dc = GetDC(dialog);
  // Marker colours, so a handler that sets none is told apart from one that sets the
  // application's.
  SetBkColor(dc, RGB(1, 2, 3));
  SetTextColor(dc, RGB(4, 5, 6));
  const HWND who = control ? GetDlgItem(dialog, control) : dialog;
  // The message carries the device context in wParam, and the asking window and the kind of
  // control in the low and high words of lParam.
  const LRESULT b = SendMessage(dialog, WM_CTLCOLOR, dc.raw(), MAKELPARAM(who.raw(), kind));
  Colours c{HBRUSH{static_cast<WORD>(b)}, GetBkColor(dc), GetTextColor(dc)};
  ReleaseDC(dialog, dc);
  return c;
}

TEST_F(CDialogTest, TheApplicationsDialogColourPaintsDialogsAndTheirStatics) {
  CDialog dlg(kAgentDlg);
  ASSERT_TRUE(dlg.Create(kAgentDlg));
  const Colours before = AskColours(dlg.m_hWnd, 0, CTLCOLOR_DLG);
  EXPECT_TRUE(before.brush) << "the platform's own background until the application sets one";

  // The application is set up after the dialog exists, so the rows below also show that an open
  // dialog picks up the new colours.
  CWinApp app("ColourTest");
  app.SetDialogBkColor(RGB(0, 128, 128), RGB(255, 255, 0));
  const HBRUSH ours = AfxGetDialogBkBrush();
  ASSERT_TRUE(ours);
  struct Row {
    const char* what;
    int control;
    UINT kind;
    bool coloured;
  };
  const Row rows[] = {
      {"the dialog", 0, CTLCOLOR_DLG, true},
      {"a static", kLabel, CTLCOLOR_STATIC, true},
      {"a check box", kSecure, CTLCOLOR_BTN, true},
      {"an edit keeps the window colours", kName, CTLCOLOR_EDIT, false},
  };
  for (const Row& row : rows) {
    const Colours c = AskColours(dlg.m_hWnd, row.control, row.kind);
    if (row.coloured) {
      EXPECT_EQ(c.brush, ours) << row.what;
      EXPECT_EQ(c.bk, RGB(0, 128, 128)) << row.what;
      EXPECT_EQ(c.text, RGB(255, 255, 0)) << row.what;
    } else {
      EXPECT_NE(c.brush, ours) << row.what;
      EXPECT_NE(c.bk, RGB(0, 128, 128)) << row.what;
    }
  }
  // Destroyed explicitly while app is alive: app was declared later, so it is destructed before
  // dlg.
  dlg.DestroyWindow();
}

// ---- Property pages ----

constexpr UINT kPage = 310;
// A string id, given text only in the last test.
constexpr UINT kPageCaption = 311;

class CNamePage : public CPropertyPage {
 public:
  // With a caption id of 0 the page takes its caption from the template.
  explicit CNamePage(UINT caption_id = 0) : CPropertyPage(kPage, caption_id) {}
  CString m_strName = "node";
  int m_nCount = 2;
  int ok_calls = 0;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, m_strName);
    DDX_Text(dx, kRetries, m_nCount);
    DDV_MinMaxInt(dx, m_nCount, 1, 5);
  }
  // Counts the call and then lets the base class act, so the test sees both that Enter arrived and
  // that the page survived it.
  void OnOK() override {
    ++ok_calls;
    CPropertyPage::OnOK();
  }
};

class CPropertyPageTest : public CDialogTest {
 protected:
  void SetUp() override {
    CDialogTest::SetUp();
    // WS_VISIBLE joins the template's popup and caption styles on purpose, so the test can show
    // that a page drops all three.
    win::DialogTemplate t = AgentTemplate(WS_VISIBLE);
    t.caption = "Node Access";
    win::RegisterDialog(AfxGetResourceHandle(), kPage, t);
    // No modal loop runs for a page, so its keys need this dispatcher to reach
    // PreTranslateMessage.
    win::SetPumpDispatcher(DispatchLikeTheApplication);
  }
};

TEST_F(CPropertyPageTest, APageIsMadeAsAHiddenChildOnFirstActivationAndKeepsItsControls) {
  COwnerWnd& sheet = Owner();
  CNamePage page;
  page.SetSheetWnd(&sheet);
  EXPECT_FALSE(page.m_hWnd) << "no window before the first activation";
  ASSERT_TRUE(page.OnSetActive());
  const HWND p = page.m_hWnd;
  ASSERT_TRUE(p);
  EXPECT_EQ(GetParent(p), sheet.m_hWnd);
  const DWORD style = page.GetStyle();
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_FALSE(style & (WS_POPUP | WS_CAPTION | WS_VISIBLE)) << "the sheet shows the page";
  EXPECT_EQ(page.m_strCaption, "Node Access");
  EXPECT_EQ(Text(p, kName), "node");
  RECT r;
  page.GetWindowRect(&r);
  // An empty rectangle at 0,0, mapped to the screen, gives the corner of the client area.
  RECT client_origin{0, 0, 0, 0};
  sheet.ClientToScreen(&client_origin);
  EXPECT_EQ(r.left, client_origin.left) << "at the sheet's client origin";

  page.ShowWindow(SW_SHOW);
  page.GotoDlgCtrl(page.GetDlgItem(kName));
  wintest::Type("typed");
  wintest::Key(VK_RETURN);  // Enter in a page ends nothing
  EXPECT_EQ(page.ok_calls, 1);
  EXPECT_TRUE(IsWindow(p));
  // Leaving a page reads its controls into the members and checks them; TRUE lets the sheet move
  // on.
  EXPECT_TRUE(page.OnKillActive());
  EXPECT_EQ(page.m_strName, "typed");
  page.ShowWindow(SW_HIDE);
  ASSERT_TRUE(page.OnSetActive());
  EXPECT_EQ(page.m_hWnd, p) << "made once";
  EXPECT_EQ(Text(p, kName), "typed") << "a hidden page keeps what was typed";

  // 9 is outside this page's range of 1 to 5.
  SetDlgItemText(p, kRetries, "9");
  EXPECT_FALSE(page.OnKillActive()) << "a page whose data fail stays";
  EXPECT_EQ(LastBox().text, "Please enter an integer between 1 and 5.");
  page.DestroyWindow();
}

TEST_F(CPropertyPageTest, ActivationFailsWithoutATemplateOrASheet) {
  COwnerWnd& sheet = Owner();
  CNamePage no_sheet;
  EXPECT_FALSE(no_sheet.OnSetActive());
  CPropertyPage missing(999u);
  missing.SetSheetWnd(&sheet);
  EXPECT_FALSE(missing.OnSetActive());
  EXPECT_FALSE(missing.m_hWnd);
  EXPECT_TRUE(missing.OnKillActive()) << "a page without a window has nothing to check";

  // Put back at the end, since the resource handle is shared by the whole process.
  const HINSTANCE saved = AfxGetResourceHandle();
  const HINSTANCE prog = win::RegisterProgram("PAGETEST", {{kPageCaption, "Access Nodes"}});
  AfxSetResourceHandle(prog);
  win::DialogTemplate t = AgentTemplate();
  // Registered again under the new program, because templates are looked up in the current
  // resource module and the one from SetUp belongs to another.
  win::RegisterDialog(prog, kPage, t);
  CNamePage captioned(kPageCaption);
  captioned.SetSheetWnd(&sheet);
  EXPECT_TRUE(captioned.OnSetActive());
  EXPECT_EQ(captioned.m_strCaption, "Access Nodes") << "the caption string wins over the template's";
  captioned.DestroyWindow();
  // Restored before the module is unregistered, so the current handle does not name a module that
  // is gone.
  AfxSetResourceHandle(saved);
  win::UnregisterModule("PAGETEST");
}

}  // namespace
