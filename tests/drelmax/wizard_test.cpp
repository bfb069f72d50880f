// The wizards' frame under the null host: a two-page wizard (and a page
// without a template) driven by clicks and keys. The window and its system
// menu, the sizes FitToPage gives, moving between pages in the previous
// page's rectangle with the controls kept, a page that cannot be made,
// Enter (ignored by the frame, a line feed in a want-return edit), the Exit
// path of any id and the help request handed to the current page.
#include "drelmax/wizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/platform/win/wintest.h"

namespace {

// Page windows are made from templates registered under these ids. SetUp registers kPageA and
// kPageB but never kMissing, so the page holding that id is the one whose window cannot be
// created.
constexpr UINT kPageA = 900, kPageB = 901, kMissing = 909;
constexpr WORD kEdit = 1101, kNotes = 1102, kNext = 1103, kBack = 1104, kExit = 1105;
// The number is handed out at run time, so it cannot be a constant expression; the wizard's map
// therefore takes it through ON_REGISTERED_MESSAGE rather than ON_MESSAGE.
const UINT WM_TEST_PAGE_CHANGE = RegisterWindowMessage("CORVAN TEST WIZARD PAGE CHANGE");

// Both pages come out at the same 160 by 80 dialog units with the same four controls, so a page's
// rectangle can be compared with the other's after a move. The ids repeat between the pages, which
// is why Item asks for the page as well.
win::DialogTemplate Page(bool with_notes) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t.cx = 160;
  t.cy = 80;
  t.caption = "Test page";
  t.point_size = 8;
  t.font = "MS Sans Serif";
  constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {"EDIT", "", kEdit, child | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 80, 12},
      {"BUTTON", "Next", kNext, child | BS_PUSHBUTTON, 5, 60, 40, 14},
      {"BUTTON", "Back", kBack, child | BS_PUSHBUTTON, 50, 60, 40, 14},
      {"BUTTON", "Exit", kExit, child | BS_PUSHBUTTON, 95, 60, 40, 14},
  };
  // The notes edit fills the gap between the first edit (ending at y 17) and the buttons (starting
  // at 60). ES_WANTRETURN makes Enter a line break in it instead of a press of the default button.
  if (with_notes)
    t.items.push_back({"EDIT", "", kNotes, child | WS_BORDER | ES_MULTILINE | ES_WANTRETURN, 5, 20, 80, 30});
  return t;
}

class CTestPage : public CWizardPage {
 public:
  explicit CTestPage(UINT id) : CWizardPage(id) {}
  // -1 means that no help request has arrived; the help test sends 11, so the two cannot be
  // confused.
  LRESULT help_param = -1;

 protected:
  void OnNext() { Go(1); }
  void OnBack() { Go(-1); }
  void OnExit() { OnCancel(); }
  LRESULT OnHelp(WPARAM, LPARAM lParam) {
    help_param = lParam;
    return 1;
  }
  // The delta is stored before the message goes out because OnPageChange reads it back through
  // GetNavigation; the message itself carries no direction.
  void Go(short delta) {
    m_nNavigation = delta;
    PostToWizard(WM_TEST_PAGE_CHANGE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPage, CWizardPage)
ON_BN_CLICKED(kNext, OnNext)
ON_BN_CLICKED(kBack, OnBack)
ON_BN_CLICKED(kExit, OnExit)
ON_MESSAGE(WM_COMMANDHELP, OnHelp)
END_MESSAGE_MAP()

class CTestWizard : public CWizard {
 public:
  CTestWizard() : CWizard(57344, nullptr, 0) {}
  int changes = 0;

 protected:
  // A request is counted before Navigate runs, so one that fails counts too. Next on page 0 and
  // then Back on page 1 pass 1 and -1, which gives index 0, 1, 0 and two changes.
  LRESULT OnPageChange(WPARAM, LPARAM) {
    ++changes;
    Navigate(GetActivePage()->GetNavigation());
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWizard, CWizard)
ON_REGISTERED_MESSAGE(WM_TEST_PAGE_CHANGE, OnPageChange)
END_MESSAGE_MAP()

class WizardTest : public drelmaxtest::DrelmaxTest {
 protected:
  void SetUp() override {
    DrelmaxTest::SetUp();
    win::RegisterDialog(instance_, kPageA, Page(false));
    win::RegisterDialog(instance_, kPageB, Page(true));
    wizard_ = std::make_unique<CTestWizard>();
    // The order of adding is the page index: a_ is 0, b_ is 1 and missing_ is 2. Adding missing_
    // does no harm by itself, since a later page's window is made when it is first shown. The
    // templates have to be registered before the window is created, because page 0 is made along
    // with it.
    for (auto* p : {&a_, &b_, &missing_}) wizard_->AddPage(p);
    ASSERT_TRUE(wizard_->CreateWizardWindow(nullptr, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0));
  }
  void TearDown() override {
    // The wizard holds pointers to the pages, which are members of the fixture and so still exist
    // while it is destroyed here.
    wizard_.reset();
    DrelmaxTest::TearDown();
  }
  HWND Item(CTestPage& p, WORD id) { return GetDlgItem(p.m_hWnd, id); }
  // Gives a rectangle in the wizard's client coordinates, so the result does not depend on where
  // the wizard is on the screen. Each corner is converted in place as a POINT, which relies on
  // left, top and right, bottom lying next to each other in RECT.
  RECT ClientRectOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    ScreenToClient(wizard_->m_hWnd, reinterpret_cast<POINT*>(&r.left));
    ScreenToClient(wizard_->m_hWnd, reinterpret_cast<POINT*>(&r.right));
    return r;
  }

  CTestPage a_{kPageA}, b_{kPageB}, missing_{kMissing};
  std::unique_ptr<CTestWizard> wizard_;
};

TEST_F(WizardTest, TheWindowOffersMoveAndCloseAndFitsItsFirstPage) {
  const HWND w = wizard_->m_hWnd;
  char cls[64] = {};
  GetClassName(w, cls, sizeof cls);
  WNDCLASS wc{};
  // A class registered by the application is found under its instance, a system-wide one under the
  // null instance, so either lookup will do.
  ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), cls, &wc) || GetClassInfo(HINSTANCE{}, cls, &wc));
  EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS), CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS);

  const HMENU menu = GetSystemMenu(w, FALSE);
  ASSERT_TRUE(menu);
  std::vector<UINT> ids;
  // Separators report id 0 and are skipped, which leaves the commands in menu order.
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (UINT id = GetMenuItemID(menu, i); id != 0) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<UINT>{SC_MOVE, SC_CLOSE}));

  // The page was w x h as made from its template: client (w + 3) x (h + 4),
  // the page at (3, 3), h - 3 high; the window centred on the screen.
  ASSERT_EQ(wizard_->GetActiveIndex(), 0);
  // MapDialogRect turns dialog units into pixels with the page's own font. With base units of 6 by
  // 13, for example, 160 by 80 becomes 240 by 130: the client area is then 243 by 134 and the page
  // 240 by 127.
  RECT made{0, 0, 160, 80};
  MapDialogRect(a_.m_hWnd, &made);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, made.right + 3);
  EXPECT_EQ(client.bottom, made.bottom + 4);
  const RECT page = ClientRectOf(a_.m_hWnd);
  EXPECT_EQ(page.left, 3);
  EXPECT_EQ(page.top, 3);
  EXPECT_EQ(page.right - page.left, made.right);
  EXPECT_EQ(page.bottom - page.top, made.bottom - 3);
  RECT outer;
  GetWindowRect(w, &outer);
  // One pixel of slack allows for the halving of odd sizes.
  EXPECT_LE(std::abs((outer.left + outer.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2), 1);
  EXPECT_LE(std::abs((outer.top + outer.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2), 1);
  EXPECT_TRUE(IsWindowVisible(a_.m_hWnd));
  EXPECT_FALSE(b_.m_hWnd) << "later pages get their windows when first shown";
}

TEST_F(WizardTest, PagesMoveInThePreviousRectangleAndKeepWhatWasTyped) {
  // The click gives the edit the focus, without which the typed text would not reach it.
  wintest::Click(Item(a_, kEdit));
  wintest::Type("segment7");
  const RECT first = ClientRectOf(a_.m_hWnd);
  wintest::Click(Item(a_, kNext));
  ASSERT_EQ(wizard_->GetActiveIndex(), 1);
  EXPECT_FALSE(IsWindowVisible(a_.m_hWnd));
  EXPECT_TRUE(IsWindowVisible(b_.m_hWnd));
  const RECT second = ClientRectOf(b_.m_hWnd);
  EXPECT_EQ(std::tie(second.left, second.top, second.right, second.bottom),
            std::tie(first.left, first.top, first.right, first.bottom));
  wintest::Click(Item(b_, kBack));
  ASSERT_EQ(wizard_->GetActiveIndex(), 0);
  EXPECT_TRUE(IsWindowVisible(a_.m_hWnd));
  // The text survives because page a's window was only hidden and is shown again, not made anew.
  EXPECT_EQ(wintest::TextOf(Item(a_, kEdit)), "segment7");
  EXPECT_EQ(wizard_->changes, 2);
}

TEST_F(WizardTest, APageThatCannotBeMadeLeavesThePreviousOneCurrent) {
  wintest::Click(Item(a_, kNext));
  ASSERT_EQ(wizard_->GetActiveIndex(), 1);
  wintest::Click(Item(b_, kNext));  // page 2 has no template
  EXPECT_EQ(wizard_->GetActiveIndex(), 1);
  EXPECT_FALSE(missing_.m_hWnd);
  EXPECT_FALSE(IsWindowVisible(b_.m_hWnd)) << "Navigate hid it before the new page failed";
  // Asking for the page directly fails just as Next did. At this point no page is visible, and the
  // call for page 0 shows that the wizard recovers from that state.
  EXPECT_FALSE(wizard_->SetActivePage(2));
  EXPECT_TRUE(wizard_->SetActivePage(0));
  EXPECT_TRUE(IsWindowVisible(a_.m_hWnd));
}

TEST_F(WizardTest, EnterClosesNothingAndReachesAWantReturnEditAsALineFeed) {
  wintest::Click(Item(a_, kEdit));
  wintest::Key(VK_RETURN);
  // Sends the command that Enter stands for in a dialog straight to the frame, so the test does
  // not depend on the key being translated into it.
  wizard_->SendMessage(WM_COMMAND, IDOK, 0);
  win::PumpMessages();
  ASSERT_TRUE(IsWindow(wizard_->m_hWnd));
  EXPECT_EQ(wizard_->GetActiveIndex(), 0);

  wintest::Click(Item(a_, kNext));
  wintest::Click(Item(b_, kNotes));
  wintest::Type("ab");
  wintest::Key(VK_RETURN);
  wintest::Type("c");
  ASSERT_TRUE(IsWindow(wizard_->m_hWnd));
  EXPECT_EQ(wizard_->GetActiveIndex(), 1);
  // Only a line feed somewhere between the first and last letters is required, so the check holds
  // whether the edit stores a bare line feed or a carriage return with it.
  const std::string notes = wintest::TextOf(Item(b_, kNotes));
  EXPECT_NE(notes.find('\n'), std::string::npos) << notes;
  EXPECT_EQ(notes.front(), 'a');
  EXPECT_EQ(notes.back(), 'c');
}

TEST_F(WizardTest, HelpGoesToTheCurrentPageAndExitOfAnyIdClosesTheWindow) {
  wintest::Click(Item(a_, kNext));
  // The 1 is OnHelp's own return value, so it shows that the page's answer travels back through
  // the wizard. Page a keeps its -1: the request went to one page and was not spread to both.
  EXPECT_EQ(wizard_->SendMessage(WM_COMMANDHELP, 0, 11), 1);
  EXPECT_EQ(b_.help_param, 11);
  EXPECT_EQ(a_.help_param, -1);
  // Set beforehand so that the cleared flag after Exit can be seen as the work of the exit path.
  b_.SetModified(TRUE);
  wintest::Click(Item(b_, kExit));
  win::PumpMessages();
  EXPECT_FALSE(b_.IsModified());
  EXPECT_FALSE(IsWindow(wizard_->m_hWnd)) << "WM_CLOSE reached the wizard";
  EXPECT_FALSE(wizard_->m_hWnd);
}

}  // namespace
