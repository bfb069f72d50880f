// The frame with its view and document under the null host: File New and
// the title, command routing, menu update handlers, the status-bar prompt,
// idle updates, layout, help, control-bar toggling and closing.
#include "platform/afx/frame.h"

#include <gtest/gtest.h>

#include "platform/afx/statbar.h"
#include "tests/platform/afx/frametest.h"

using namespace frametest;

namespace {

// A frame with the class library's own status bar.
class CBarFrame : public CFrameWnd {
 public:
  CStatusBar bar;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
    if (!bar.Create(this) || !bar.SetIndicators(indicators, 2)) return -1;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

// A frame whose creation fails, as one that cannot reach its device.
class CFailFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CFailFrame)

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    return -1;
  }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CFailFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CFailFrame, CFrameWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class FrameTest : public AppFixture {};

UINT MenuState(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

HMENU TestPopup(CFrameWnd* f) { return GetSubMenu(GetMenu(f->m_hWnd), 1); }

TEST_F(FrameTest, FileNewBuildsDocumentFrameAndViewAndTitlesTheFrame) {
  struct Case {
    UINT res;
    const char* title;
  };
  // The frame's title is the string's first field; the document's name its
  // second, "Untitled" when empty.
  for (const Case c : {Case{kRes, "Report - Untitled"}, Case{kNamedRes, "Curvalog - Sample"}}) {
    SCOPED_TRACE(c.title);
    app_ = std::make_unique<CTestApp>();  // a fresh application per case
    app_->m_hInstance = Program();
    CSingleDocTemplate* t = AddTemplate(c.res);
    CTestFrame* frame = NewDocument();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CTestFrame)));
    CTestView* view = View(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    EXPECT_EQ(view->GetParentFrame(), frame);
    CTestDoc* doc = Doc(frame);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc, t->m_pOnlyDoc);
    EXPECT_EQ(doc->GetDocTemplate(), t);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(doc->new_count, 1);
    EXPECT_EQ(view->initial_updates, 1);
    EXPECT_EQ(Title(frame), c.title);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_EQ(app_->m_nCmdShow, -1) << "the show command is used once";
    EXPECT_NE(frame->m_hAccelTable, HACCEL{});
    EXPECT_EQ(frame->GetMenu(), frame->m_hMenuDefault);

    // A retitled document retitles its frame.
    doc->SetTitle("export.tab");
    EXPECT_EQ(Title(frame), std::string(c.title).substr(0, std::string(c.title).find(" - ")) + " - export.tab");

    frame->DestroyWindow();  // the last view goes: the document closes with it
    EXPECT_EQ(DocsAlive(), 0);
    EXPECT_EQ(t->m_pOnlyDoc, nullptr);
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    EXPECT_TRUE(win::QuitPending());
    MSG quit;
    PeekMessage(&quit, HWND{}, 0, 0, PM_REMOVE);
  }
}

TEST_F(FrameTest, PrefixTitleStyleAndNoAddToTitle) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  frame->ModifyStyle(0, FWS_PREFIXTITLE);
  frame->OnUpdateFrameTitle(TRUE);
  EXPECT_EQ(Title(frame), "Untitled - Report");
  frame->ModifyStyle(FWS_ADDTOTITLE, 0);
  frame->SetWindowText("Lanvigil (Switch View) - sw1");
  Doc(frame)->SetTitle("ignored");
  EXPECT_EQ(Title(frame), "Lanvigil (Switch View) - sw1") << "a frame without FWS_ADDTOTITLE keeps its own title";
}

TEST_F(FrameTest, SecondFileNewReusesTheDocumentAfterAskingToSave) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  CTestDoc* doc = Doc(frame);
  CTestView* view = View(frame);

  NewDocument();  // unmodified: no question
  EXPECT_EQ(Doc(frame), doc);
  EXPECT_EQ(app_->m_pMainWnd, frame);
  EXPECT_EQ(doc->new_count, 2);
  EXPECT_EQ(view->initial_updates, 2);
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());

  struct Case {
    int answer;
    int new_count;  // after the File New
    bool modified;
  };
  for (const Case c : {Case{IDCANCEL, 2, true}, Case{IDNO, 3, false}}) {
    doc->SetModifiedFlag();
    win::TheNullHost().QueueAnswer(c.answer);
    NewDocument();
    ASSERT_FALSE(win::TheNullHost().Boxes().empty());
    const win::ShownBox& box = win::TheNullHost().Boxes().back();
    EXPECT_EQ(box.text, "Save changes to Untitled?");
    EXPECT_EQ(box.caption, "Report");
    EXPECT_EQ(box.type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(doc->new_count, c.new_count);
    EXPECT_EQ(doc->IsModified() != FALSE, c.modified);
  }
  EXPECT_EQ(DocsAlive(), 1);
}

TEST_F(FrameTest, CommandsGoViewThenDocumentThenFrameThenApplication) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  struct Case {
    UINT id;
    const char* handled_by;  // "" for nobody
  };
  const Case cases[] = {
      {kCmdAll, "view all"},            // everyone has it: the view wins
      {kCmdDocFrame, "doc docframe"},   // the document before the frame
      {kCmdFrameApp, "frame frameapp"}, // the frame before the application
      {kCmdApp, "app app"},             // what nobody else takes reaches the application
      {kCmdNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Log().clear();
    EXPECT_EQ(frame->OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr), *c.handled_by ? TRUE : FALSE);
    Log().clear();
    frame->SendMessage(WM_COMMAND, c.id, 0);  // a menu command
    const std::vector<std::string> want = *c.handled_by ? std::vector<std::string>{c.handled_by}
                                                        : std::vector<std::string>{};
    EXPECT_EQ(Log(), want);
  }
  // A disabled command is not run, whoever would handle it.
  Log().clear();
  frame->SendMessage(WM_COMMAND, kCmdGrayed, 0);
  EXPECT_TRUE(Log().empty());
  // Without an active view the document is out of the way too.
  frame->SetActiveView(nullptr);
  Log().clear();
  frame->SendMessage(WM_COMMAND, kCmdAll, 0);
  frame->SendMessage(WM_COMMAND, kCmdDocFrame, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"frame all", "frame docframe"}));
}

TEST_F(FrameTest, AcceleratorsOfTheFrameRunThroughTheMessageLoop) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  View(frame)->SetFocus();
  Log().clear();
  TypeCtrlL();
  EXPECT_EQ(Log(), (std::vector<std::string>{"view all"}));
}

TEST_F(FrameTest, MenuPopupRunsUpdateHandlersAndDisablesUnhandledCommands) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  const HMENU popup = TestPopup(frame);
  ASSERT_TRUE(IsMenu(popup));
  struct Case {
    UINT id;
    bool grayed;
    bool checked;
  };
  const Case auto_enable[] = {
      {kCmdAll, false, false},      // handled
      {kCmdChecked, false, true},   // an update handler checks it (and so it is not disabled)
      {kCmdGrayed, true, false},    // its update handler disables it
      {kCmdNone, true, false},      // nobody handles it
      {kCmdApp, false, false},      // the application handles it
  };
  win::InitMenuPopup(frame->m_hWnd, popup, 1, false);
  for (const Case& c : auto_enable) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ((MenuState(popup, c.id) & MF_GRAYED) != 0, c.grayed);
    EXPECT_EQ((MenuState(popup, c.id) & MF_CHECKED) != 0, c.checked);
  }
  win::EndMenuSession(frame->m_hWnd);
  // The platform refuses a grayed item, and a command sent anyway is dropped.
  EXPECT_FALSE(win::ChooseMenuItem(frame->m_hWnd, kCmdNone));

  // Without automatic disabling only the update handlers change items.
  frame->m_bAutoMenuEnable = FALSE;
  EnableMenuItem(popup, kCmdNone, MF_BYCOMMAND | MF_ENABLED);
  win::InitMenuPopup(frame->m_hWnd, popup, 1, false);
  EXPECT_EQ(MenuState(popup, kCmdNone) & MF_GRAYED, 0u);
  EXPECT_NE(MenuState(popup, kCmdGrayed) & MF_GRAYED, 0u);
  win::EndMenuSession(frame->m_hWnd);

  // A chosen item runs through the routing.
  Log().clear();
  EXPECT_TRUE(win::ChooseMenuItem(frame->m_hWnd, kCmdAll));
  app_->PumpPending();
  EXPECT_EQ(Log(), (std::vector<std::string>{"view all"}));
}

TEST_F(FrameTest, RegisteredMessageReachesTheFramesHandler) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->PostMessage(g_wmLive, 0x2C01, 0));
  app_->PumpPending();
  EXPECT_EQ(frame->live, (std::vector<WPARAM>{0x2C01}));
  EXPECT_EQ(frame->SendMessage(g_wmLive, 7, 0), 1);
}

TEST_F(FrameTest, StatusBarShowsTheHighlightedItemsPromptThenReady) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  const HMENU popup = TestPopup(frame);
  struct Case {
    const char* what;
    UINT item;
    UINT flags;
    const char* shown;
  };
  const Case cases[] = {
      {"a command with a string: the text before the newline", kCmdAll, MF_STRING, "Draw a line chart"},
      {"another", kCmdChecked, MF_CHECKED, "Show the accumulated values"},
      {"a command without a string", kCmdNone, MF_STRING, ""},
      {"a standard command: the class library's own text", ID_APP_EXIT, MF_STRING, "Quit the program"},
      {"a pop-up", 1, MF_POPUP, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame->SendMessage(WM_MENUSELECT, c.item, MAKELPARAM(c.flags, popup.raw()));
    EXPECT_EQ(frame->status.Last(), c.shown);
  }
  // The menu closes: the idle prompt.
  frame->SendMessage(WM_MENUSELECT, kCmdAll, MAKELPARAM(MF_STRING, popup.raw()));
  win::EndMenuSession(frame->m_hWnd);
  EXPECT_EQ(frame->status.Last(), "Ready");

  // A program's own idle text, and texts set directly.
  win::SetStringTable(Program(), {{kRes, "Report"}, {AFX_IDS_IDLEMESSAGE, "Waiting"}, {kCmdAll, "Line\nLine"}});
  frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  EXPECT_EQ(frame->status.Last(), "Waiting");
  frame->SetMessageText("Getting Configuration...");
  EXPECT_EQ(frame->status.Last(), "Getting Configuration...");
}

TEST_F(FrameTest, TheStatusBarsFirstPaneShowsThePrompts) {
  auto* frame = new CBarFrame;
  ASSERT_TRUE(frame->LoadFrame(kRes));
  app_->m_pMainWnd = frame;
  const HMENU popup = GetSubMenu(frame->GetMenu(), 1);
  frame->SendMessage(WM_MENUSELECT, kCmdAll, MAKELPARAM(MF_STRING, popup.raw()));
  EXPECT_EQ(frame->bar.GetPaneText(0), "Draw a line chart");
  win::EndMenuSession(frame->m_hWnd);
  EXPECT_EQ(frame->bar.GetPaneText(0), "Ready");
}

TEST_F(FrameTest, IdleTimeUpdatesTheFramesChildrenThroughTheRouting) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  app_->PumpPending();
  ASSERT_FALSE(frame->idle.states.empty());
  EXPECT_TRUE(frame->idle.states.back()) << "the document's update handler enables it";
  IdleEnabled() = FALSE;
  frame->idle.states.clear();
  app_->PumpPending();
  ASSERT_FALSE(frame->idle.states.empty());
  EXPECT_FALSE(frame->idle.states.back());
  // A hidden main frame is not updated.
  frame->ShowWindow(SW_HIDE);
  frame->idle.states.clear();
  app_->OnIdle(0);
  EXPECT_TRUE(frame->idle.states.empty());
}

TEST_F(FrameTest, LayoutGivesTheBarsTheirRoomAndTheViewTheRest) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  frame->MoveWindow(10, 10, 400, 300);
  RECT client, view, bar;
  frame->GetClientRect(&client);
  GetWindowRect(View(frame)->m_hWnd, &view);
  frame->ScreenToClient(&view);
  GetWindowRect(frame->status.m_hWnd, &bar);
  frame->ScreenToClient(&bar);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.right, client.right);
  EXPECT_EQ(view.bottom, client.bottom - 20);
  EXPECT_EQ(bar.top, client.bottom - 20);

  // The status-bar command hides the bar and the view takes its room.
  const HMENU popup = TestPopup(frame);
  AppendMenu(popup, MF_STRING, ID_VIEW_STATUS_BAR, "&Status Bar");
  win::InitMenuPopup(frame->m_hWnd, popup, 1, false);
  EXPECT_NE(MenuState(popup, ID_VIEW_STATUS_BAR) & MF_CHECKED, 0u);
  win::EndMenuSession(frame->m_hWnd);
  frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
  EXPECT_FALSE(frame->status.IsWindowVisible());
  GetWindowRect(View(frame)->m_hWnd, &view);
  frame->ScreenToClient(&view);
  EXPECT_EQ(view.bottom, client.bottom);
  win::InitMenuPopup(frame->m_hWnd, popup, 1, false);
  EXPECT_EQ(MenuState(popup, ID_VIEW_STATUS_BAR) & MF_CHECKED, 0u);
  win::EndMenuSession(frame->m_hWnd);
  // No tool bar: its command has nobody to handle it.
  EXPECT_FALSE(frame->OnCmdMsg(ID_VIEW_TOOLBAR, CN_COMMAND, nullptr, nullptr));
}

TEST_F(FrameTest, HelpRequestsCarryTheContextOfTheFrameOrTheCommand) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  app_->m_pszHelpFilePath = "REPORT.HLP";
  frame->SendMessage(WM_COMMAND, ID_HELP, 0);
  frame->SendMessage(WM_COMMAND, ID_HELP_INDEX, 0);
  // Context help: the next command asks for its help and does not run.
  frame->SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
  EXPECT_EQ(frame->status.Last(), "Select an object on which to get Help");
  Log().clear();
  frame->SendMessage(WM_COMMAND, kCmdAll, 0);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(frame->status.Last(), "Ready");
  frame->SendMessage(WM_COMMAND, kCmdAll, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"view all"}));

  const std::vector<AfxHelpCall>& calls = AfxHelpCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].file, "REPORT.HLP");
  EXPECT_EQ(calls[0].cmd, HELP_CONTEXT);
  EXPECT_EQ(calls[0].data, HID_BASE_RESOURCE + kRes);
  EXPECT_EQ(calls[1].cmd, HELP_INDEX);
  EXPECT_EQ(calls[2].cmd, HELP_CONTEXT);
  EXPECT_EQ(calls[2].data, HID_BASE_COMMAND + kCmdAll);
  EXPECT_EQ(LOWORD(calls[2].data), kCmdAll) << "the low word is the command id";
}

TEST_F(FrameTest, ClosingTheMainFrameAsksTheModifiedDocumentAndEndsTheLoop) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  Doc(frame)->SetModifiedFlag();

  win::TheNullHost().QueueAnswer(IDCANCEL);
  frame->SendMessage(WM_CLOSE);
  EXPECT_TRUE(IsWindow(frame->m_hWnd)) << "cancelled: the frame stays";
  EXPECT_EQ(DocsAlive(), 1);
  EXPECT_FALSE(win::QuitPending());

  // Exit closes the main window the same way; No drops the changes.
  win::TheNullHost().QueueAnswer(IDNO);
  const HWND hwnd = frame->m_hWnd;
  frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(DocsAlive(), 0);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_TRUE(win::QuitPending());
  EXPECT_EQ(win::TheNullHost().Boxes().size(), 2u);
}

TEST_F(FrameTest, AFrameThatCannotBeMadeLeavesNothingBehind) {
  app_->AddDocTemplate(
      new CSingleDocTemplate(kRes, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CFailFrame), RUNTIME_CLASS(CTestView)));
  app_->OnFileNew();
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(DocsAlive(), 0) << "the new document went with the frame";
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Failed to create empty document.");
  // A frame whose menu resource is missing is not made (and deletes itself).
  auto* frame = new CTestFrame;
  EXPECT_FALSE(frame->Create(nullptr, "x", WS_OVERLAPPEDWINDOW, rectDefault, nullptr, MAKEINTRESOURCE(999)));
  EXPECT_EQ(win::WindowCount(), before_);
}

TEST_F(FrameTest, DeletingTheMainFrameEndsTheLoopAndItsDocument) {
  AddTemplate();
  CTestFrame* frame = NewDocument();
  ASSERT_NE(frame, nullptr);
  const HWND hwnd = frame->m_hWnd;
  delete frame;  // as a program's close path deletes its frames
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_TRUE(win::QuitPending());
  EXPECT_EQ(DocsAlive(), 0);
}

TEST_F(FrameTest, LoadFrameWithoutATemplateMakesItsOwnViewlessFrame) {
  auto* frame = new CTestFrame;
  ASSERT_TRUE(frame->LoadFrame(kRes, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  app_->m_pMainWnd = frame;
  EXPECT_EQ(Title(frame), "Report");
  EXPECT_EQ(frame->GetActiveView(), nullptr);
  EXPECT_EQ(frame->GetActiveDocument(), nullptr);
  EXPECT_EQ(frame->GetTopLevelFrame(), frame);
  EXPECT_EQ(frame->status.GetParentFrame(), frame);
  // No document: routing goes frame -> application.
  Log().clear();
  frame->SendMessage(WM_COMMAND, kCmdAll, 0);
  frame->SendMessage(WM_COMMAND, kCmdApp, 0);
  EXPECT_EQ(Log(), (std::vector<std::string>{"frame all", "app app"}));
  frame->SendMessage(WM_CLOSE);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
}

}  // namespace
