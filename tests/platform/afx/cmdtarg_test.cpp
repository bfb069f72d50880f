// Command dispatch from one object's map: which entry handles a command, a
// notification, an update request or a control event; WM_COMMAND through
// OnCommand (a disabled menu command is dropped); CCmdUI on menu items; and
// the control-bar layout of RepositionBars over WM_SIZEPARENT.
#include "platform/afx/cmdtarg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/atom.h"
#include "platform/win/menu.h"

namespace {

std::vector<std::string> g_log;
UINT g_evClick = 0;    // registered in the test
UINT g_evUnset = 0;    // never registered: matches nothing
BOOL g_enable_save = TRUE;

constexpr UINT ID_OPEN = 100, ID_SAVE = 101, ID_PANE1 = 200, ID_PANE3 = 202, ID_EX = 300, ID_CHECK = 301;
constexpr UINT IDC_LIST = 400, IDC_GRID = 401;

class CTarget : public CWnd {
 public:
  BOOL ex_result = TRUE;

 protected:
  afx_msg void OnOpen() { g_log.push_back("open"); }
  afx_msg void OnSave() { g_log.push_back("save"); }
  afx_msg void OnPane(UINT id) { g_log.push_back("pane " + std::to_string(id)); }
  afx_msg BOOL OnEx(UINT id) {
    g_log.push_back("ex " + std::to_string(id));
    return ex_result;
  }
  afx_msg void OnListChange() { g_log.push_back("list change"); }
  afx_msg void OnGridClick(UINT, int, CWnd*, void*) { g_log.push_back("grid click"); }
  afx_msg void OnUnsetEvent(UINT, int, CWnd*, void*) { g_log.push_back("unset"); }
  afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(g_enable_save); }
  afx_msg void OnUpdateCheck(CCmdUI* ui) { ui->SetCheck(1); }
  afx_msg void OnUpdatePane(CCmdUI* ui) {
    g_log.push_back("update pane " + std::to_string(ui->m_nID));
    ui->ContinueRouting();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTarget, CWnd)
  ON_COMMAND(ID_OPEN, OnOpen)
  ON_COMMAND(ID_SAVE, OnSave)
  ON_UPDATE_COMMAND_UI(ID_SAVE, OnUpdateSave)
  ON_UPDATE_COMMAND_UI(ID_CHECK, OnUpdateCheck)
  ON_COMMAND_RANGE(ID_PANE1, ID_PANE3, OnPane)
  ON_UPDATE_COMMAND_UI_RANGE(ID_PANE1, ID_PANE3, OnUpdatePane)
  ON_COMMAND_EX(ID_EX, OnEx)
  ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
  ON_VBXEVENT(g_evClick, IDC_GRID, OnGridClick)
  ON_VBXEVENT(g_evUnset, IDC_GRID, OnUnsetEvent)
END_MESSAGE_MAP()

struct CmdTargetTest : ::testing::Test {
  CTarget target;
  void SetUp() override {
    g_log.clear();
    g_enable_save = TRUE;
    g_evClick = RegisterWindowMessage("CLICK");
    ASSERT_TRUE(target.CreateEx(0, nullptr, "target", WS_OVERLAPPED, 0, 0, 300, 200, HWND{}, HMENU{}));
  }
  void TearDown() override { target.DestroyWindow(); }
};

TEST_F(CmdTargetTest, OnCmdMsgPicksTheEntryByKindIdAndCode) {
  struct Case {
    UINT id;
    int code;
    BOOL handled;
    const char* logged;  // "" for nothing
  } cases[] = {
      {ID_OPEN, CN_COMMAND, TRUE, "open"},
      {ID_PANE1 + 1, CN_COMMAND, TRUE, "pane 201"},
      {ID_PANE3 + 1, CN_COMMAND, FALSE, ""},
      {ID_OPEN, static_cast<int>(BN_CLICKED) + 1, FALSE, ""},  // a notification code is not a command
      {IDC_LIST, static_cast<int>(LBN_SELCHANGE), TRUE, "list change"},
      {IDC_LIST, CN_COMMAND, FALSE, ""},                         // LBN_SELCHANGE is 1, not 0
      {IDC_GRID, static_cast<int>(g_evClick), TRUE, "grid click"},
      {IDC_LIST, static_cast<int>(g_evClick), FALSE, ""},        // events are for one control
      {ID_EX, CN_COMMAND, TRUE, "ex 300"},
  };
  for (const Case& c : cases) {
    g_log.clear();
    AFX_VBXEVENT event;  // the arguments an event carries; commands ignore them
    EXPECT_EQ(target.OnCmdMsg(c.id, c.code, &event, nullptr), c.handled) << c.id << " code " << c.code;
    EXPECT_EQ(g_log.empty() ? std::string() : g_log.front(), c.logged) << c.id;
  }
  // An event entry whose code variable is still 0 matches no event.
  AFX_VBXEVENT event;
  EXPECT_FALSE(target.OnCmdMsg(IDC_GRID, 0, &event, nullptr));
  EXPECT_TRUE(std::find(g_log.begin(), g_log.end(), "unset") == g_log.end());
}

TEST_F(CmdTargetTest, DecliningHandlersAndHandlerQueries) {
  target.ex_result = FALSE;
  EXPECT_FALSE(target.OnCmdMsg(ID_EX, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(g_log, std::vector<std::string>{"ex 300"});

  // ContinueRouting makes an update handler count as not handled.
  CCmdUI ui;
  ui.m_nID = ID_PANE1;
  EXPECT_FALSE(target.OnCmdMsg(ID_PANE1, CN_UPDATE_COMMAND_UI, &ui, nullptr));

  // A query names the target and calls nothing.
  g_log.clear();
  AFX_CMDHANDLERINFO info;
  EXPECT_TRUE(target.OnCmdMsg(ID_OPEN, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &target);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(CmdTargetTest, WmCommandFromMenusHonoursTheUpdateHandler) {
  // A menu command (no control) runs only while its update handler enables it.
  target.SendMessage(WM_COMMAND, ID_SAVE, 0);
  g_enable_save = FALSE;
  target.SendMessage(WM_COMMAND, ID_SAVE, 0);
  // An accelerator (MAKELPARAM(0, 1)) is a command too.
  g_enable_save = TRUE;
  target.SendMessage(WM_COMMAND, ID_SAVE, MAKELPARAM(0, 1));
  // A control's notification carries its code.
  target.SendMessage(WM_COMMAND, IDC_LIST, MAKELPARAM(target.m_hWnd.raw(), LBN_SELCHANGE));
  EXPECT_EQ(g_log, (std::vector<std::string>{"save", "save", "list change"}));
}

TEST_F(CmdTargetTest, CmdUiOnMenuItemsAndDisablingUnhandledCommands) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, ID_SAVE, "Save");
  AppendMenu(menu, MF_STRING, ID_CHECK, "Check");
  AppendMenu(menu, MF_STRING, 999, "Nobody");
  AppendMenu(menu, MF_STRING, ID_OPEN, "Open");
  g_enable_save = FALSE;
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    CCmdUI ui;
    ui.m_hMenu = menu;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.m_nIndexMax = static_cast<UINT>(n);
    ui.m_nID = GetMenuItemID(menu, i);
    ui.DoUpdate(&target, TRUE);
  }
  EXPECT_TRUE(GetMenuState(menu, ID_SAVE, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(menu, ID_CHECK, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(menu, 999, MF_BYCOMMAND) & MF_GRAYED);       // no handler at all
  EXPECT_FALSE(GetMenuState(menu, ID_OPEN, MF_BYCOMMAND) & MF_GRAYED);  // a handler, no update handler
  DestroyMenu(menu);
}

// A bar that takes `height` from the top or bottom of the free room.
class CTestBar : public CWnd {
 public:
  int height = 0;
  bool bottom = false;

 protected:
  afx_msg LRESULT OnSizeParent(WPARAM, LPARAM lParam) {
    auto* p = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    RECT r = p->rect;
    if (bottom) {
      r.top = r.bottom - height;
      p->rect.bottom -= height;
    } else {
      r.bottom = r.top + height;
      p->rect.top += height;
    }
    if (p->hDWP) MoveWindow(&r);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

TEST_F(CmdTargetTest, RepositionBarsGivesThePaneWhatTheBarsLeave) {
  RECT client;
  target.GetClientRect(&client);
  CTestBar top, status;
  CWnd pane, other;
  top.height = 28;
  status.height = 20;
  status.bottom = true;
  ASSERT_TRUE(top.Create(nullptr, "", WS_VISIBLE, RECT{}, &target, AFX_IDW_TOOLBAR));
  ASSERT_TRUE(status.Create(nullptr, "", WS_VISIBLE, RECT{}, &target, AFX_IDW_STATUS_BAR));
  ASSERT_TRUE(pane.Create(nullptr, "", WS_VISIBLE, RECT{}, &target, AFX_IDW_PANE_FIRST));
  ASSERT_TRUE(other.Create(nullptr, "", WS_VISIBLE, RECT{1, 2, 3, 4}, &target, 77));

  RECT query{};
  target.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST,
                        CWnd::reposQuery, &query);
  EXPECT_EQ(query.top, client.top + 28);
  EXPECT_EQ(query.bottom, client.bottom - 20);

  target.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
  RECT r;
  GetWindowRect(pane.m_hWnd, &r);
  target.ScreenToClient(&r);
  EXPECT_EQ(r.top, client.top + 28);
  EXPECT_EQ(r.bottom, client.bottom - 20);
  EXPECT_EQ(r.right - r.left, client.right - client.left);
  GetWindowRect(status.m_hWnd, &r);
  target.ScreenToClient(&r);
  EXPECT_EQ(r.bottom, client.bottom);
  GetWindowRect(other.m_hWnd, &r);  // not a bar, not the pane: untouched
  target.ScreenToClient(&r);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(target.GetDescendantWindow(AFX_IDW_STATUS_BAR), &status);
}

}  // namespace
