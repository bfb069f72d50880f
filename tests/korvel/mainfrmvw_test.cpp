// korvel's main frame views and commands under the null host on the manual
// clock, with the configuration job scripted: switching between the three
// views (menus, tool-bar buttons, the splitters, the graph pane at 40 % of
// the client height, the frame's own menu kept), the enable and check
// rules of the commands as one table over the states the views reach, the
// Validate question of each view answered Yes and No, the switch view's
// question when another switch is selected, and the domain view refused for
// an empty domain (named by the current document or picked in dialog 1001),
// Describe of the selected or the start-up address, and a view whose
// tool-bar strip is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korvel/graphvw.h"
#include "korvel/lbmdlg.h"
#include "korvel/listview.h"
#include "korvel/swdoc.h"
#include "korvel/viewdoc.h"
#include "platform/afx/menu.h"
#include "platform/afx/splitter.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "tests/korvel/framejob.h"

namespace {

using korveltest::Result;

// A document of the community view's place that names what the test says
// is selected.
class PickDoc : public CViewDoc {
 public:
  int RefreshViews() override { return 1; }
  int Validate(int) override {
    ++validated;
    return 1;
  }
  int GetSelection(char* name) override {
    if (domain.empty()) return 3;
    std::snprintf(name, KV_DOMAIN_MAX + 1, "%s", domain.c_str());
    return 1;
  }
  int GetSelectedAddress(char*, NETADDR* addr) override {
    if (address.empty()) return 0;
    bTextToAddr(addr, address.c_str());
    return 1;
  }
  std::string domain, address;
  int validated = 0;
};

class ViewsTest : public korveltest::FrameJobFixture {
 protected:
  // The frame with its configuration result (domains "engineering" with 12
  // ports and "spare" without), started: the switch view is shown and its
  // document could not identify the switch.
  CMainFrame* Started() {
    Script({1}, [] { return Result({{"engineering", 12}, {"spare", 0}}); });
    app_->EnableVBX();  // the list panes' sheet control, as InitInstance has it
    CMainFrame* frame = MakeFrame();
    if (!frame) return nullptr;
    loaded_menu_ = ::GetMenu(frame->GetSafeHwnd());
    win::AdvanceClock(500);
    NoAgent();
    frame->StartFrame();
    win::SetModuleMissing(kKelpieModule, false);
    win::TheNullHost().Reset();
    return frame;
  }
  void TearDown() override {
    win::TheNullHost().SetModalScript(nullptr);
    win::SetModuleMissing(kKelpieModule, false);
    FrameJobFixture::TearDown();
  }
  // The frame gone with its documents and result, and the queue empty (the
  // quit its window posted too), for the next case.
  void Close(CMainFrame* frame) {
    frame->DestroyWindow();
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    MSG msg;
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    }
    setkav::FreeResult(app_->m_hConfigResult);
    app_->m_hConfigResult = HGLOBAL{};
  }
  // The top-level texts of the frame's menu bar.
  static std::vector<std::string> MenuBar(CMainFrame* frame) {
    std::vector<std::string> out;
    const HMENU bar = ::GetMenu(frame->GetSafeHwnd());
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
      char text[64] = {};
      ::GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      out.push_back(text);
    }
    return out;
  }
  // Each command of the menu bar as its update handlers leave it when its
  // pop-up drops down: 'e' enabled, 'c' enabled and checked, 'd' disabled.
  static std::map<UINT, char> MenuStates(CMainFrame* frame) {
    std::map<UINT, char> out;
    const HMENU bar = ::GetMenu(frame->GetSafeHwnd());
    for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
      const HMENU popup = ::GetSubMenu(bar, i);
      frame->SendMessage(WM_INITMENUPOPUP, static_cast<WPARAM>(popup.raw()), MAKELPARAM(i, 0));
      for (int j = 0; j < ::GetMenuItemCount(popup); ++j) {
        const UINT id = ::GetMenuItemID(popup, j);
        if (id == 0 || id == kMenuItemNotFound) continue;
        const UINT state = ::GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION);
        out[id] = (state & MF_GRAYED) ? 'd' : (state & MF_CHECKED) ? 'c' : 'e';
      }
    }
    return out;
  }
  static std::vector<UINT> Buttons(CMainFrame* frame, int count) {
    std::vector<UINT> out;
    for (int i = 0; i < count; ++i) out.push_back(frame->m_wndToolBar.GetItemID(i));
    return out;
  }
  HMENU loaded_menu_;
};

TEST_F(ViewsTest, SwitchingViewsSwapsMenusToolBarsAndSplitters) {
  CMainFrame* frame = Started();
  ASSERT_NE(frame, nullptr);
  const std::vector<UINT> plain = {1260, 1270, 0, 1280, 1200, 1230, 0, 1320, 1330, 1340, 0, 1210, 1220, 0, 57666, 57668};
  const std::vector<UINT> domain = {1260, 1270, 0,    1280, 1200, 1230, 0,    1320, 1330, 1340, 0,
                                    1210, 1220, 0,    1314, 2111, 2100, 2110, 0,    57666, 57668};
  struct View {
    const CRuntimeClass* graph;
    const CRuntimeClass* list;
    std::vector<std::string> bar;
    const std::vector<UINT>* buttons;
    const char* title;
  } views[] = {
      {RUNTIME_CLASS(CSwitchGraphView), RUNTIME_CLASS(CSwitchListView),
       {"&File", "&Config.", "&View", "&Graph", "&Help"}, &plain, "Lanvigil (Switch View) - sw24-lab"},
      {RUNTIME_CLASS(CVlanGraphView), RUNTIME_CLASS(CVlanListView),
       {"&File", "&Config.", "&View", "&Graph", "&Statistics", "&Help"}, &domain, "Lanvigil (Domain View) - sw24-lab"},
      {RUNTIME_CLASS(CCommunityGraphView), RUNTIME_CLASS(CCommunityListView),
       {"&File", "&Config.", "&View", "&Help"}, &plain, "Lanvigil (Community View) - sw24-lab"},
  };
  CSplitterWnd* made[3] = {};
  // The switch view came with the start; then each switch in turn, and
  // back to views made before.
  for (int view : {0, 1, 2, 0, 1}) {
    SCOPED_TRACE("view " + std::to_string(view));
    RECT client{};
    frame->GetClientRect(&client);
    if (frame->m_wCurrentView != view || !frame->m_views[view].splitter) {
      const int previous = frame->m_wCurrentView;
      EXPECT_EQ(frame->ShowView(view), 1);
      EXPECT_EQ(frame->m_nPreviousView, previous);
    }
    const View& v = views[view];
    const VIEWREC& rec = frame->m_views[view];
    EXPECT_EQ(frame->m_wCurrentView, view);
    ASSERT_NE(rec.menu, nullptr);
    EXPECT_EQ(::GetMenu(frame->GetSafeHwnd()), rec.menu->GetSafeHmenu());
    EXPECT_EQ(MenuBar(frame), v.bar);
    EXPECT_EQ(Buttons(frame, static_cast<int>(v.buttons->size()) + 1), [&] {
      std::vector<UINT> b = *v.buttons;
      b.push_back(ID_SEPARATOR);  // nothing after the last button
      return b;
    }());
    EXPECT_EQ(frame->m_wndToolBar.m_sizeButton, CSize(26, 26));
    EXPECT_EQ(frame->m_wndToolBar.m_sizeImage, CSize(20, 20));
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, v.title);
    // The frame's own menu is kept from the first switch on, not shown.
    EXPECT_TRUE(frame->m_bKeptMenu);
    EXPECT_EQ(frame->m_hFrameMenu, loaded_menu_);
    EXPECT_TRUE(::IsMenu(loaded_menu_));

    // The view's splitter is the frame's and shown; a view made before
    // keeps its splitter; the others are taken away at 1 by 1.
    CSplitterWnd* sp = rec.splitter;
    ASSERT_NE(sp, nullptr);
    if (made[view]) {
      EXPECT_EQ(sp, made[view]) << "made once";
    } else {
      made[view] = sp;
      // Made in this switch: the graph pane on top at 40 % of the client
      // height (integer percent).
      int current = 0, min = 0;
      sp->GetRowInfo(0, current, min);
      EXPECT_EQ(current, (client.bottom - client.top) * 40 / 100);
    }
    EXPECT_EQ(::GetParent(sp->GetSafeHwnd()), frame->GetSafeHwnd());
    EXPECT_TRUE(::GetWindowLong(sp->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE);
    CWnd* upper = sp->GetPane(0, 0);
    CWnd* lower = sp->GetPane(1, 0);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_TRUE(upper->IsKindOf(v.graph));
    EXPECT_TRUE(lower->IsKindOf(v.list));
    EXPECT_EQ(upper, rec.graph);
    EXPECT_EQ(frame->GetPaneView(view, rec.upperId), upper);
    EXPECT_EQ(frame->GetPaneView(view, rec.lowerId), lower);
    for (int other = 0; other < 3; ++other) {
      CSplitterWnd* o = frame->m_views[other].splitter;
      if (other == view || !o) continue;
      EXPECT_EQ(::GetParent(o->GetSafeHwnd()), HWND{}) << other;
      EXPECT_FALSE(::GetWindowLong(o->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) << other;
      RECT r{};
      ::GetWindowRect(o->GetSafeHwnd(), &r);
      EXPECT_EQ(r.right - r.left, 1) << other;
      EXPECT_EQ(r.bottom - r.top, 1) << other;
    }
  }
  EXPECT_EQ(frame->ShowView(3), 0) << "no such view";
  EXPECT_EQ(frame->m_wCurrentView, 1);
}

// A view whose tool-bar strip cannot be loaded is shown with its menu and
// the tool bar as it was; the switch answers -1.
TEST_F(ViewsTest, AViewWithoutItsToolBarStripAnswersMinusOne) {
  CMainFrame* frame = Started();
  ASSERT_NE(frame, nullptr);
  frame->m_views[1].bitmapId = 4711;  // no such bitmap
  EXPECT_EQ(frame->ShowView(1), -1);
  EXPECT_EQ(frame->m_wCurrentView, 1);
  EXPECT_EQ(::GetMenu(frame->GetSafeHwnd()), frame->m_views[1].menu->GetSafeHmenu());
  EXPECT_EQ(frame->m_wndToolBar.GetItemID(14), 57666u) << "the switch view's buttons stay";
  EXPECT_EQ(frame->m_wndToolBar.CommandToIndex(ID_VIEW_LBM), -1);
  EXPECT_EQ(frame->ShowView(0), 1);
}

// The enable and check rules over the states this frame reaches: the switch
// view with its document (utilisation graph, then the error graph chosen),
// the domain view showing port statistics and the community view, both
// without a document. One character per state: e enabled, c enabled and
// checked, d disabled, - not on that view's menu.
TEST_F(ViewsTest, CommandRulesOverTheReachableStates) {
  CMainFrame* frame = Started();
  ASSERT_NE(frame, nullptr);
  const struct Rule {
    UINT id;
    const char* states;  // switch, switch after Show Errors, domain, community
  } rules[] = {
      {57607, "ee-e"}, {57603, "ee-e"}, {1231, "--e-"},  {1234, "--e-"},  {1232, "--d-"},  {1235, "--d-"},
      {1233, "--d-"},  {1236, "--d-"},  {1237, "--d-"},  {57665, "eeee"}, {1280, "eeed"},  {1200, "eeee"},
      {1230, "eeee"},  {1320, "ddee"},  {1330, "eede"},  {1340, "eeed"},  {1314, "--e-"},  {1315, "--d-"},
      {1240, "cec-"},  {1250, "ece-"},  {2111, "--d-"},  {2100, "--d-"},  {2110, "--d-"},  {2112, "--d-"},
      {2113, "--d-"},  {57666, "eeee"}, {57667, "eeee"}, {57664, "eeee"},
  };
  const char* names[] = {"switch view", "switch view, error graph", "domain view", "community view"};
  for (int state = 0; state < 4; ++state) {
    SCOPED_TRACE(names[state]);
    switch (state) {
      case 1:
        frame->SendMessage(WM_COMMAND, ID_GRAPH_ERRORS);
        break;
      case 2:
        ASSERT_EQ(frame->ShowView(1), 1);
        frame->ShowDomainPanes(IDP_DOMAINGRAPH);
        ASSERT_EQ(frame->CurrentDoc(), nullptr);
        break;
      case 3:
        ASSERT_EQ(frame->ShowView(2), 1);
        ASSERT_EQ(frame->CurrentDoc(), nullptr);
        break;
      default:
        ASSERT_NE(frame->CurrentDoc(), nullptr);
    }
    const std::map<UINT, char> menu = MenuStates(frame);
    frame->m_wndToolBar.OnUpdateCmdUI(frame, TRUE);
    for (const Rule& r : rules) {
      SCOPED_TRACE(r.id);
      const char want = r.states[state];
      const auto it = menu.find(r.id);
      if (want == '-') {
        EXPECT_EQ(it, menu.end()) << "not on this menu";
        continue;
      }
      ASSERT_NE(it, menu.end()) << "on this menu";
      EXPECT_EQ(it->second, want);
      // A button of the same command follows the same rule.
      const int button = frame->m_wndToolBar.CommandToIndex(r.id);
      if (button >= 0) {
        EXPECT_EQ((frame->m_wndToolBar.GetButtonStyle(button) & TBBS_DISABLED) != 0, want == 'd');
      }
    }
    // Add To Graph and Delete From Graph are buttons only: enabled while
    // the domain view shows port statistics, as everywhere else.
    for (UINT id : {ID_GRAPH_ADD, ID_GRAPH_DELETE}) {
      const int button = frame->m_wndToolBar.CommandToIndex(id);
      ASSERT_GE(button, 0);
      EXPECT_EQ(frame->m_wndToolBar.GetButtonStyle(button) & TBBS_DISABLED, 0u) << id;
    }
  }
}

// Validate asks by the view; No leaves everything, Yes restarts the
// switch document (a new configuration job) and, in the domain view,
// returns to port statistics first.
TEST_F(ViewsTest, ValidateAsksByViewAndRestartsOnYes) {
  CMainFrame* frame = Started();
  ASSERT_NE(frame, nullptr);
  struct Case {
    int view;
    int answer;
    const char* text;
    std::size_t jobs;  // configuration jobs started in all afterwards
  } cases[] = {
      {0, IDNO, "LV-040: All collected statistics in Switch View will be lost. Continue?", 1},
      {0, IDYES, "LV-040: All collected statistics in Switch View will be lost. Continue?", 2},
      {1, IDNO, "LV-041: All collected statistics in Domain View will be lost. Continue?", 2},
      {1, IDYES, "LV-041: All collected statistics in Domain View will be lost. Continue?", 2},
      {2, IDNO, "LV-042: All collected statistics in Community View will be lost. Continue?", 2},
      {2, IDYES, "LV-042: All collected statistics in Community View will be lost. Continue?", 2},
  };
  ASSERT_EQ(started_.size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + std::string(c.answer == IDYES ? " Yes" : " No"));
    if (frame->m_wCurrentView != c.view) {
      ASSERT_EQ(frame->ShowView(c.view), 1);
    }
    win::TheNullHost().Reset();
    win::TheNullHost().QueueAnswer(c.answer);
    if (c.view == 0 && c.answer == IDYES) {
      // The restarted document identifies its switch again: No to a retry.
      win::SetModuleMissing(kKelpieModule, true);
      win::TheNullHost().QueueAnswer(IDNO);
    }
    frame->SendMessage(WM_COMMAND, ID_CFG_VALIDATE);
    win::SetModuleMissing(kKelpieModule, false);
    const auto& boxes = win::TheNullHost().Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].type & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(boxes.size(), c.view == 0 && c.answer == IDYES ? 2u : 1u) << "only the identification besides";
    EXPECT_EQ(started_.size(), c.jobs);
    if (c.view == 1) {
      EXPECT_EQ(frame->m_nDomainPane, c.answer == IDYES ? static_cast<short>(IDP_DOMAINGRAPH) : -1)
          << "Yes returns to port statistics";
    }
  }
}

// Switch View while the current document names another switch: LV-029;
// Yes moves the switch document to that switch and validates it at once,
// No shows the switch view as it was.
TEST_F(ViewsTest, SwitchViewForAnotherSwitchAsksFirst) {
  struct Case {
    int answer;
    const char* address;  // the switch document's afterwards
    WORD mode;            // its collection mode afterwards
  } cases[] = {
      {IDNO, "127.0.0.11", 0},
      {IDYES, "127.0.0.14", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == IDYES ? "Yes" : "No");
    CMainFrame* frame = Started();
    ASSERT_NE(frame, nullptr);
    auto* sw = static_cast<CSwitchViewDoc*>(korvel::Docs().sw);
    ASSERT_NE(sw, nullptr);
    auto* pick = new PickDoc;  // the frame deletes it with its documents
    pick->address = "127.0.0.14";
    korvel::Docs().community = pick;
    ASSERT_EQ(frame->ShowView(2), 1);
    win::TheNullHost().Reset();
    win::TheNullHost().QueueAnswer(c.answer);
    win::SetModuleMissing(kKelpieModule, true);
    win::TheNullHost().QueueAnswer(IDNO);  // the restart's identification
    frame->SendMessage(WM_COMMAND, ID_VIEW_SWITCH);
    win::SetModuleMissing(kKelpieModule, false);
    const auto& boxes = win::TheNullHost().Boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "LV-029: Current Switch View information will be lost.\n\nContinue?\n");
    EXPECT_EQ(boxes[0].type & (MB_TYPEMASK | MB_ICONMASK), static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(korvel::Docs().sw, sw) << "the same document";
    EXPECT_EQ(corvan::AddrText(sw->m_addr), c.address);
    EXPECT_EQ(sw->m_wMode, c.mode);
    EXPECT_EQ(frame->m_wCurrentView, 0);
    EXPECT_EQ(::GetMenu(frame->GetSafeHwnd()), frame->m_views[0].menu->GetSafeHmenu());
    Close(frame);
  }
}

// Domain View for a domain without ports says LV-044 and shows nothing
// new, whether the current document names the domain or dialog 1001 picks
// it; a domain with ports is shown with its port statistics.
TEST_F(ViewsTest, DomainViewRefusesAnEmptyDomain) {
  struct Case {
    const char* what;
    const char* selected;  // what the current document names ("": nothing)
    int pick;              // the dialog's choice (-1: Cancel, -2: not asked)
    bool lv044;
    bool shown;
  } cases[] = {
      {"the document names the empty domain", "spare", -2, true, false},
      {"dialog 1001 picks the empty domain", "", 1, true, false},
      {"dialog 1001 cancelled", "", -1, false, false},
      {"dialog 1001 picks a domain with ports", "", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMainFrame* frame = Started();
    ASSERT_NE(frame, nullptr);
    auto* pick = new PickDoc;
    pick->domain = c.selected;
    korvel::Docs().community = pick;
    ASSERT_EQ(frame->ShowView(2), 1);
    int dialogs = 0;
    win::TheNullHost().SetModalScript([&](HWND dlg) {
      ++dialogs;
      if (c.pick < 0) {
        SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SendDlgItemMessage(dlg, IDC_DOMAIN_LIST, LB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, ID_VIEW_DOMAIN);
    win::TheNullHost().SetModalScript(nullptr);
    EXPECT_EQ(dialogs, c.pick == -2 ? 0 : 1);
    const auto& boxes = win::TheNullHost().Boxes();
    if (c.lv044) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "LV-044: Cannot bring up Domain View for an empty domain.");
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(frame->m_wCurrentView, c.shown ? 1 : 2);
    EXPECT_EQ(frame->m_views[1].splitter != nullptr, c.shown);
    if (c.shown) {
      EXPECT_EQ(frame->m_nDomainPane, static_cast<short>(IDP_DOMAINGRAPH));
      EXPECT_EQ(frame->m_views[1].splitter->GetPane(0, 0), frame->GetPaneView(1, IDP_DOMAINGRAPH));
    }
    Close(frame);
  }
}

// Describe opens the device description of the current document's
// selected address, else of the start-up address.
TEST_F(ViewsTest, DescribeTheSelectedAddressElseTheStartAddress) {
  AddDevice("127.0.0.14", "sw16-lab", "public", "private");
  CMainFrame* frame = Started();
  ASSERT_NE(frame, nullptr);
  auto* pick = new PickDoc;
  korvel::Docs().community = pick;
  ASSERT_EQ(frame->ShowView(2), 1);
  const struct {
    int view;
    const char* selected;  // by the community document ("": nothing)
    const char* described;
    std::size_t open;      // description windows open afterwards
  } steps[] = {
      {2, "", "127.0.0.11", 1},
      {2, "127.0.0.14", "127.0.0.14", 2},
      {0, "", "127.0.0.11", 2},  // the switch document answers its own switch
  };
  const std::size_t before = plenor::OpenDescriptions();
  for (const auto& s : steps) {
    SCOPED_TRACE(s.described);
    if (frame->m_wCurrentView != s.view) {
      ASSERT_EQ(frame->ShowView(s.view), 1);
    }
    pick->address = s.selected;
    frame->SendMessage(WM_COMMAND, ID_CFG_DESCRIBE);
    NETADDR addr{};
    bTextToAddr(&addr, s.described);
    const HWND desc = plenor::DescriptionOf(addr);
    EXPECT_TRUE(::IsWindow(desc));
    EXPECT_EQ(::GetActiveWindow(), desc);
    EXPECT_EQ(plenor::OpenDescriptions() - before, s.open);
  }
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  // The document was validated when its view was made, not when shown again.
  ASSERT_EQ(frame->ShowView(2), 1);
  EXPECT_EQ(pick->validated, 1);
  Close(frame);
}

}  // namespace
