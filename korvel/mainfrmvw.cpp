// The main frame's views, menus and commands: the view records and pane
// tables, the first showing of a view (its menu, splitter and panes), the
// switch between views, the panes of the domain view, and the commands of
// the views with their enable rules. See mainfrm.h.
#include <cstdio>
#include <cstring>

#include "korvel/frameutil.h"
#include "korvel/graphvw.h"
#include "korvel/korvel.h"
#include "korvel/lbmext.h"
#include "korvel/listview.h"
#include "korvel/mainfrm.h"
#include "korvel/lbm.h"
#include "korvel/resource.h"
#include "korvel/swdoc.h"
#include "korvel/trafview.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/create.h"
#include "platform/afx/menu.h"
#include "platform/afx/splitter.h"
#include "platform/win/host.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace {

// Twelve commands and four separators, in the order ShowView hands them to the tool bar. The
// switch and community views share this table.
constexpr UINT kPlainButtons[] = {ID_GRAPH_ADD,      ID_GRAPH_DELETE,   ID_SEPARATOR,  ID_CFG_SHOWNODES,
                                  ID_CFG_VALIDATE,   ID_CFG_DESCRIBE,   ID_SEPARATOR,  ID_VIEW_SWITCH,
                                  ID_VIEW_DOMAIN,    ID_VIEW_COMMUNITY, ID_SEPARATOR,  ID_TOOL_VISTAMERE,
                                  ID_TOOL_AMBROLINK, ID_SEPARATOR,      ID_HELP_INDEX, ID_CONTEXT_HELP};
// The plain table with a further group of four before the help buttons (manager, domain ports,
// traffic, recommendation), which gives 16 commands and 5 separators.
constexpr UINT kDomainButtons[] = {ID_GRAPH_ADD,        ID_GRAPH_DELETE,   ID_SEPARATOR,      ID_CFG_SHOWNODES,
                                   ID_CFG_VALIDATE,     ID_CFG_DESCRIBE,   ID_SEPARATOR,      ID_VIEW_SWITCH,
                                   ID_VIEW_DOMAIN,      ID_VIEW_COMMUNITY, ID_SEPARATOR,      ID_TOOL_VISTAMERE,
                                   ID_TOOL_AMBROLINK,   ID_SEPARATOR,      ID_VIEW_LBM,       ID_STAT_DOMAINPORTS,
                                   ID_STAT_TRAFFIC,     ID_STAT_RECOMMEND, ID_SEPARATOR,      ID_HELP_INDEX,
                                   ID_CONTEXT_HELP};
// The counts include the separators. Adding or removing a button stops the build here until the
// number is changed too.
static_assert(sizeof kPlainButtons / sizeof kPlainButtons[0] == 16);
static_assert(sizeof kDomainButtons / sizeof kDomainButtons[0] == 21);

}  // namespace

// Every index but 1 gets the plain table, so a wrong index is not reported. The arrays are static,
// so the caller may keep the pointer and must not free it.
const UINT* CMainFrame::ViewButtons(int view, int* count) {
  if (view == 1) {
    *count = static_cast<int>(sizeof kDomainButtons / sizeof kDomainButtons[0]);
    return kDomainButtons;
  }
  *count = static_cast<int>(sizeof kPlainButtons / sizeof kPlainButtons[0]);
  return kPlainButtons;
}

// Must run before the first ShowView. The records are replaced whole, which sets their menu,
// splitter and view pointers back to null, so running it while views exist would lose those
// windows.
void CMainFrame::InitViews() {
  m_views[0] = {IDR_SWITCHVIEW, IDR_SWITCHVIEW, RUNTIME_CLASS(CSwitchGraphView), RUNTIME_CLASS(CSwitchListView),
                IDP_SWITCHGRAPH, IDP_SWITCHLIST};
  m_views[1] = {IDR_DOMAINVIEW, IDR_DOMAINVIEW, RUNTIME_CLASS(CVlanGraphView), RUNTIME_CLASS(CVlanListView),
                IDP_DOMAINGRAPH, IDP_DOMAINLIST};
  m_views[2] = {IDR_COMMUNITYVIEW, IDR_COMMUNITYVIEW, RUNTIME_CLASS(CCommunityGraphView),
                RUNTIME_CLASS(CCommunityListView), IDP_COMMUNITYGRAPH, IDP_COMMUNITYLIST};
  // Unused slots keep id 0 and a null view. The loops below visit all five slots of a table and
  // rely on that.
  std::memset(m_panes, 0, sizeof m_panes);
  m_panes[0][0] = {IDP_SWITCHGRAPH, RUNTIME_CLASS(CSwitchGraphView), 0, 0, nullptr, FALSE};
  m_panes[0][1] = {IDP_SWITCHLIST, RUNTIME_CLASS(CSwitchListView), 1, 0, nullptr, FALSE};
  // The traffic and recommendation sheets are made when first asked for.
  m_panes[1][0] = {IDP_TRAFFIC, RUNTIME_CLASS(CTrafView), 0, 0, nullptr, TRUE};
  // The domain table has two candidates for each splitter cell: traffic sheet or graph in row 0,
  // list or recommendation sheet in row 1. PutPane swaps them.
  m_panes[1][1] = {IDP_DOMAINGRAPH, RUNTIME_CLASS(CVlanGraphView), 0, 0, nullptr, FALSE};
  m_panes[1][2] = {IDP_DOMAINLIST, RUNTIME_CLASS(CVlanListView), 1, 0, nullptr, FALSE};
  m_panes[1][3] = {IDP_RECOMMEND, RUNTIME_CLASS(CRecommendView), 1, 0, nullptr, TRUE};
  m_panes[2][0] = {IDP_COMMUNITYGRAPH, RUNTIME_CLASS(CCommunityGraphView), 0, 0, nullptr, FALSE};
  m_panes[2][1] = {IDP_COMMUNITYLIST, RUNTIME_CLASS(CCommunityListView), 1, 0, nullptr, FALSE};
}

// Null until the view's document has been made. The answer follows m_wCurrentView, so code that
// needs the document being left must call this before ShowView.
CViewDoc* CMainFrame::CurrentDoc() const {
  const korvel::Documents& d = korvel::Docs();
  switch (m_wCurrentView) {
    case 0: return d.sw;
    case 1: return d.domain;
    default: return d.community;
  }
}

// The caller must have set m_wCurrentView to this view and made its document first, because
// CurrentDoc below decides which document receives the new view pointers.
void CMainFrame::CreateViewPanes(int view) {
  VIEWREC& v = m_views[view];
  v.menu = new CMenu;
  v.menu->LoadMenu(v.menuId);
  v.splitter = new CSplitterWnd;
  // AFX_IDW_PANE_FIRST marks the splitter as the window that fills the frame's client area when
  // RecalcLayout runs. Every view's splitter has this same id, so only one may be a child of the
  // frame at a time.
  v.splitter->CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST);
  RECT client{};
  GetClientRect(&client);
  // The upper pane gets 40 percent of the height: 400 pixels give 160. The lower row is made with
  // height 0 because the last row takes what is left at layout.
  const int upper = (client.bottom - client.top) * 40 / 100;
  CCreateContext ctx;
  ctx.m_pCurrentFrame = this;
  v.splitter->CreateView(0, 0, v.graphClass, SIZE{client.right - client.left, upper}, &ctx);
  v.splitter->CreateView(1, 0, v.listClass, SIZE{client.right - client.left, 0}, &ctx);
  v.graph = v.splitter->GetPane(0, 0);
  v.list = v.splitter->GetPane(1, 0);
  if (CViewDoc* doc = CurrentDoc()) {
    // These casts are unchecked, so the classes named in InitViews must derive from CGraphView and
    // CListView.
    doc->m_pGraphView = static_cast<CGraphView*>(v.graph);
    doc->m_pListView = static_cast<CListView*>(v.list);
  }
  // The panes' first update (the list's form makes its sheet there), then
  // the list's own set-up.
  if (v.graph) v.graph->SendMessage(WM_INITIALUPDATE);
  if (v.list) v.list->SendMessage(WM_INITIALUPDATE);
  if (auto* list = dynamic_cast<CListView*>(v.list)) list->SetUpSheet();
  // Only the graph and list entries match here. On-demand entries stay null until GetPaneView
  // makes them. The window handle is recorded so that DestroyViews can later tell whether the view
  // still lives.
  for (PANEENTRY& p : m_panes[view]) {
    if (p.wId == v.upperId) p.view = v.graph;
    if (p.wId == v.lowerId) p.view = v.list;
    if (p.view) p.hwnd = p.view->GetSafeHwnd();
  }
  RecalcLayout();
}

// Returns 0 for an index outside 0 to 2, -1 when the tool bar could not be loaded (the view is
// shown all the same), otherwise 1.
int CMainFrame::ShowView(int view) {
  if (view < 0 || view > 2) return 0;
  m_nPreviousView = static_cast<short>(m_wCurrentView);
  const bool had = m_views[m_wCurrentView].splitter != nullptr;
  if (had && m_nPreviousView != view) {
    CSplitterWnd* old = m_views[m_wCurrentView].splitter;
    // The old view is kept, not destroyed: hidden, made parentless and shrunk to one pixel, so
    // that the frame's layout no longer finds two splitters with the same id. Showing the current
    // view again skips this.
    old->ShowWindow(SW_HIDE);
    ::SetParent(old->GetSafeHwnd(), HWND{});
    ::SetWindowPos(old->GetSafeHwnd(), HWND{}, 0, 0, 1, 1, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Set before the panes are made, since CreateViewPanes, CurrentDoc and the title all depend on
  // it.
  m_wCurrentView = static_cast<WORD>(view);
  RebuildTitle();
  const bool created = m_views[view].splitter == nullptr;
  if (created) CreateViewPanes(view);
  if (!m_bKeptMenu) {
    // The menu the frame was loaded with stays the frame's (destroyed at
    // close); the views' menus take its place.
    m_hFrameMenu = GetMenu();
    m_bKeptMenu = TRUE;
  }
  VIEWREC& v = m_views[view];
  SetMenu(v.menu->GetSafeHmenu());
  m_hMenuDefault = v.menu->GetSafeHmenu();
  DrawMenuBar();
  int count = 0;
  const UINT* buttons = ViewButtons(view, &count);
  int result = 1;
  if (!m_wndToolBar.LoadBitmap(v.bitmapId) || !m_wndToolBar.SetButtons(buttons, count)) {
    result = -1;
  } else if (m_wndToolBar.GetSafeHwnd()) {
    m_wndToolBar.Invalidate();
    m_wndToolBar.SetSizes(SIZE{26, 26}, SIZE{20, 20});
  }
  ::SetParent(v.splitter->GetSafeHwnd(), m_hWnd);
  v.splitter->ShowWindow(SW_SHOW);
  // The frame's layout comes first and gives the splitter its size, perhaps up from the one pixel
  // it was left with; only then can the splitter divide that size between its panes.
  RecalcLayout();
  v.splitter->RecalcLayout();
  Invalidate();
  UpdateWindow();
  // Only the first showing validates, and it does so last, when the panes exist and are laid out
  // for the document to fill.
  if (result == 1 && created) {
    if (CViewDoc* doc = CurrentDoc()) doc->Validate(0);
  }
  return result;
}

// Looks only in the current view's table, so ShowView must come first. An id that is not in that
// table does nothing.
void CMainFrame::PutPane(WORD pane, BOOL relayout) {
  PANEENTRY* e = nullptr;
  for (PANEENTRY& p : m_panes[m_wCurrentView])
    if (p.wId == pane) e = &p;
  if (!e) return;
  CWnd* view = GetPaneView(m_wCurrentView, pane);
  CSplitterWnd* sp = m_views[m_wCurrentView].splitter;
  if (!view || !sp) return;
  // Read after GetPaneView, which may empty this cell and fill it again while it makes an
  // on-demand view.
  CWnd* held = sp->GetPane(e->row, e->col);
  if (held != view) {
    // A splitter finds a pane by its child window id. The old view therefore leaves the splitter
    // before the new one enters and takes the id of the cell; two children with one id would make
    // GetPane ambiguous.
    if (held) {
      held->ShowWindow(SW_HIDE);
      ::SetParent(held->GetSafeHwnd(), HWND{});
    }
    ::SetParent(view->GetSafeHwnd(), sp->GetSafeHwnd());
    ::SetWindowLong(view->GetSafeHwnd(), GWW_ID, sp->IdFromRowCol(e->row, e->col));
    view->ShowWindow(SW_SHOW);
  }
  // Callers that change both rows pass FALSE for the first and TRUE for the last, so the layout
  // runs once, with both views in place.
  if (relayout) {
    sp->RecalcLayout();
    RecalcLayout();
  }
}

// Works for any view, not just the current one. An ordinary pane is returned as recorded, null
// before CreateViewPanes; an on-demand one is made at the first request. Null also means an
// unknown id, no splitter yet or a failed creation.
CWnd* CMainFrame::GetPaneView(int view, WORD pane) {
  if (view < 0 || view > 2) return nullptr;
  PANEENTRY* e = nullptr;
  for (PANEENTRY& p : m_panes[view])
    if (p.wId && p.wId == pane) e = &p;
  if (!e) return nullptr;
  if (e->view || !e->onDemand) return e->view;
  CSplitterWnd* sp = m_views[view].splitter;
  if (!sp) return nullptr;
  // The new view is made in the entry's place, set up, and taken out
  // again: it exists but is not shown.
  CWnd* held = sp->GetPane(e->row, e->col);
  // CreateView refuses a cell that already holds a pane, so the present view is taken out for the
  // moment.
  if (held) {
    held->ShowWindow(SW_HIDE);
    ::SetParent(held->GetSafeHwnd(), HWND{});
  }
  RECT client{};
  GetClientRect(&client);
  CCreateContext ctx;
  ctx.m_pCurrentFrame = this;
  CWnd* made = nullptr;
  if (sp->CreateView(e->row, e->col, e->viewClass,
                     SIZE{client.right - client.left, (client.bottom - client.top) * 40 / 100}, &ctx))
    made = sp->GetPane(e->row, e->col);
  if (made) {
    // The initial update comes before the sheet's own set-up, as in CreateViewPanes. The view then
    // leaves the splitter before the held one returns, as both use the same cell id.
    made->SendMessage(WM_INITIALUPDATE);
    if (auto* t = dynamic_cast<CTrafView*>(made)) t->InitTrafficSheet();
    if (auto* r = dynamic_cast<CRecommendView*>(made)) r->InitRecommendSheet();
    made->ShowWindow(SW_HIDE);
    ::SetParent(made->GetSafeHwnd(), HWND{});
    e->view = made;
    e->hwnd = made->GetSafeHwnd();
  }
  // The held view goes back whether or not the creation worked. After a failure the entry stays
  // null, and the next request tries again.
  if (held) {
    ::SetParent(held->GetSafeHwnd(), sp->GetSafeHwnd());
    ::SetWindowLong(held->GetSafeHwnd(), GWW_ID, sp->IdFromRowCol(e->row, e->col));
    held->ShowWindow(SW_SHOW);
  }
  return e->view;
}

// The recommendation sheet sits in the lower row and is paired with the traffic sheet above it.
// Any other pane is taken as an upper one and gets the domain list below.
int CMainFrame::ShowDomainPanes(WORD pane) {
  if (pane == IDP_RECOMMEND) {
    PutPane(IDP_TRAFFIC, FALSE);
    PutPane(IDP_RECOMMEND, TRUE);
  } else {
    PutPane(pane, FALSE);
    PutPane(IDP_DOMAINLIST, TRUE);
  }
  // The enable rules read this, and ViewDomain uses it to bring back the same pane when the domain
  // view is shown again.
  m_nDomainPane = static_cast<short>(pane);
  return 1;
}

// Only the pointer is cleared. For an on-demand pane the null makes GetPaneView create a new view
// at the next request.
void CMainFrame::PaneViewGone(CWnd* view) {
  for (auto& table : m_panes)
    for (PANEENTRY& p : table)
      if (p.view == view) p.view = nullptr;
}

void CMainFrame::BackToPortStatistics() {
  ShowDomainPanes(IDP_DOMAINGRAPH);
  CSplitterWnd* sp = m_views[1].splitter;
  for (PANEENTRY& p : m_panes[1]) {
    if (!p.wId || !p.onDemand || !p.view) continue;
    // PutPane acts on the current view only, so with another view showing, a sheet may still sit
    // in the domain splitter. It is left there, since destroying it would leave the cell empty.
    if (sp && sp->GetPane(p.row, p.col) == p.view) continue;
    p.view->DestroyWindow();
    p.view = nullptr;
  }
}

// The order matters: loose pane views go while the splitters can still say what they hold, then
// menus and splitters, then the documents' view pointers, and the documents last. A second call
// finds only nulls.
void CMainFrame::DestroyViews() {
  korvel::Documents& d = korvel::Docs();
  const bool window = m_hWnd && ::IsWindow(m_hWnd);
  // The views taken out of their panes are windows of their own; those in
  // a pane go with the splitter, and those whose window went already are
  // left alone.
  for (int view = 0; view < 3; ++view) {
    CSplitterWnd* sp = m_views[view].splitter;
    for (PANEENTRY& p : m_panes[view]) {
      // The recorded pointer may be stale, so it is only compared with what the handle map holds
      // for the window, never followed, until the two agree.
      CWnd* live = p.view && p.hwnd && CWnd::FromHandlePermanent(p.hwnd) == p.view ? p.view : nullptr;
      // Cleared before DestroyWindow, so a PaneViewGone call during the destruction finds nothing
      // to clear.
      p.view = nullptr;
      if (!live) continue;
      // With the traffic sheet showing, for instance, the domain graph is outside the splitter and
      // is destroyed here, while the sheet goes with the splitter below.
      const bool inPane = sp && sp->GetSafeHwnd() && sp->GetPane(p.row, p.col) == live;
      if (!inPane) live->DestroyWindow();
    }
  }
  for (VIEWREC& v : m_views) {
    if (v.menu) {
      // A menu still attached to the frame is detached first, so the window never holds a
      // destroyed handle.
      if (window && GetMenu() == v.menu->GetSafeHmenu()) SetMenu(HMENU{});
      v.menu->DestroyMenu();
      delete v.menu;
      v.menu = nullptr;
    }
    if (v.splitter) {
      // A splitter taken away from the frame is a window of its own.
      if (v.splitter->GetSafeHwnd() && ::IsWindow(v.splitter->GetSafeHwnd())) v.splitter->DestroyWindow();
      delete v.splitter;
      v.splitter = nullptr;
      v.graph = v.list = nullptr;
    }
  }
  std::memset(m_panes, 0, sizeof m_panes);
  // The documents outlive their views for a moment; nulling the pointers keeps their destructors
  // from reaching views that are gone.
  if (d.sw) d.sw->m_pGraphView = nullptr, d.sw->m_pListView = nullptr;
  if (d.domain) d.domain->m_pGraphView = nullptr, d.domain->m_pListView = nullptr;
  if (d.community) d.community->m_pGraphView = nullptr, d.community->m_pListView = nullptr;
  if (m_bKeptMenu && m_hFrameMenu) {
    // The frame's own menu goes with its window, or here when that is gone.
    if (window) {
      // Windows destroys an attached menu together with its window, so putting it back is enough.
      // m_hMenuDefault must change as well, since it still names a view menu destroyed above.
      SetMenu(m_hFrameMenu);
      m_hMenuDefault = m_hFrameMenu;
    } else if (::IsMenu(m_hFrameMenu)) {
      ::DestroyMenu(m_hFrameMenu);
    }
    m_bKeptMenu = FALSE;
  }
  delete d.sw;
  d.sw = nullptr;
  delete d.domain;
  d.domain = nullptr;
  delete d.community;
  d.community = nullptr;
}

// ---- Commands -----------------------------------------------------------------------

void CMainFrame::OnValidate() {
  static constexpr UINT kAsk[] = {IDS_LV040, IDS_LV041, IDS_LV042};
  if (iFrameStringBox(kAsk[m_wCurrentView < 3 ? m_wCurrentView : 0], nullptr, MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return;
  // The result sheets are put away before the domain document restarts, as OnLbm does too.
  if (m_wCurrentView == 1) BackToPortStatistics();
  if (CViewDoc* doc = CurrentDoc()) doc->Restart(0);
}

void CMainFrame::OnDomainPorts() { ShowDomainPanes(IDP_DOMAINGRAPH); }

void CMainFrame::OnViewSwitch() {
  korvel::Documents& d = korvel::Docs();
  CViewDoc* current = CurrentDoc();
  char name[32] = {};
  NETADDR selected{};
  // Asked before ShowView, while CurrentDoc is still the document whose row the user selected.
  const int answer = current ? current->GetSelectedAddress(name, &selected) : 0;
  bool changed = false;
  if (!d.sw) {
    // The first switch document uses the start-up address, whatever is selected. A selection
    // counts only once a document exists, and then only if the user agrees to change the address.
    auto* doc = new CSwitchViewDoc(&KorvelApp()->m_addr);
    d.sw = doc;
    doc->Attach(0);
  } else if (answer == 1 && !bIsAddrEqual(&selected, &d.sw->m_addr)) {
    if (iFrameStringBox(IDS_LV029, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      d.sw->m_addr = selected;
      changed = true;
    }
  }
  ShowView(0);
  PutPane(IDP_SWITCHGRAPH, TRUE);
  // Restarted after ShowView so that the panes exist. A new document needs no restart here,
  // because ShowView validates it at first showing.
  if (changed) d.sw->Restart(1);
}

void CMainFrame::OnViewDomain() { ViewDomain(FALSE); }

// Returns 0 without changing the view when no domain was picked or the domain has no ports,
// otherwise 1.
int CMainFrame::ViewDomain(BOOL startup) {
  char name[KV_DOMAIN_MAX + 2] = {};
  korvel::Documents& d = korvel::Docs();
  if (startup) {
    // Before the first configuration result nothing is asked: the start-up
    // name stands.
    std::snprintf(name, sizeof name, "%s", KorvelApp()->m_szDomain);
    PickDomain(name);
    // PickDomain clears a name it does not find, so the name is still empty if the user then gives
    // none. The start-up name is used again in that case.
    if (!name[0]) std::snprintf(name, sizeof name, "%s", KorvelApp()->m_szDomain);
  } else {
    CViewDoc* current = CurrentDoc();
    const int answer = current ? current->GetSelection(name) : 0;
    if (answer != 1) {
      name[0] = '\0';
      // With no usable selection, an existing domain document is shown as it is; only when there
      // is none must the user pick a name.
      if (!d.domain && !PickDomain(name)) return 0;
    }
  }
  WORD ports = 0;
  // Refused only when the count is known to be 0. If the lookup fails, for example before a
  // configuration result exists, the view opens anyway.
  if (name[0] && DomainPortCount(name, &ports) && ports == 0) {
    iFrameStringBox(IDS_LV044, nullptr, MB_ICONINFORMATION);
    return 0;
  }
  bool changed = false;
  if (!d.domain) {
    auto* doc = new CVlanViewDoc(name, &KorvelApp()->m_addr);
    d.domain = doc;
    doc->Attach(0);
  } else if (name[0] && d.domain->m_strDomain != name) {
    if (iFrameStringBox(IDS_LV030, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      d.domain->m_strDomain = name;
      changed = true;
    }
  }
  ShowView(1);
  if (changed) {
    ShowDomainPanes(IDP_DOMAINGRAPH);
    d.domain->Restart(1);
  } else {
    // -1 means no domain pane was ever put, so the graph is taken; otherwise the pane last shown
    // returns.
    ShowDomainPanes(m_nDomainPane == -1 ? IDP_DOMAINGRAPH : static_cast<WORD>(m_nDomainPane));
  }
  return 1;
}

// The selection plays no part here: the document is made once for the start-up address, and later
// calls only show it.
void CMainFrame::OnViewCommunity() {
  korvel::Documents& d = korvel::Docs();
  if (!d.community) {
    auto* doc = new CCommunityViewDoc(&KorvelApp()->m_addr);
    d.community = doc;
    doc->Attach(0);
  }
  ShowView(2);
  PutPane(IDP_COMMUNITYLIST, FALSE);
  PutPane(IDP_COMMUNITYGRAPH, TRUE);
}

void CMainFrame::OnShowUtil() {
  if (CViewDoc* doc = CurrentDoc()) doc->ShowUtilization();
}
void CMainFrame::OnShowErrors() {
  if (CViewDoc* doc = CurrentDoc()) doc->ShowErrors();
}
void CMainFrame::OnAddToGraph() {
  if (CViewDoc* doc = CurrentDoc()) doc->AddToGraph();
}
void CMainFrame::OnDeleteFromGraph() {
  if (CViewDoc* doc = CurrentDoc()) doc->DeleteFromGraph();
}
void CMainFrame::OnPrintList() {
  // The list pointer is null until the view has been made; the cast then yields null and the
  // command does nothing. OnSaveList relies on the same.
  if (auto* list = dynamic_cast<CListView*>(m_views[m_wCurrentView].list)) list->PrintList();
}
void CMainFrame::OnSaveList() {
  if (auto* list = dynamic_cast<CListView*>(m_views[m_wCurrentView].list)) list->SaveList();
}

void CMainFrame::OnUpdateViewSwitch(CCmdUI* ui) {
  // m_wCurrentView is 0 from the start, before any view is shown, so the splitter test keeps the
  // item usable until the switch view really exists. A running load balance blocks leaving for the
  // switch or community view, but not returning to the domain view.
  ui->Enable((m_wCurrentView != 0 || !m_views[0].splitter) && !(m_pLbm && m_pLbm->bRunning()));
}
void CMainFrame::OnUpdateViewDomain(CCmdUI* ui) { ui->Enable(m_wCurrentView != 1 || !m_views[1].splitter); }
void CMainFrame::OnUpdateViewCommunity(CCmdUI* ui) {
  ui->Enable((m_wCurrentView != 2 || !m_views[2].splitter) && !(m_pLbm && m_pLbm->bRunning()));
}

void CMainFrame::OnUpdateShowUtil(CCmdUI* ui) {
  ui->Enable(TRUE);
  const auto* doc = dynamic_cast<const CDeviceViewDoc*>(CurrentDoc());
  // Without a device document utilization shows as checked and errors, below, as unchecked.
  ui->SetCheck(doc ? doc->m_wUtil != 0 : 1);
}

void CMainFrame::OnUpdateShowErrors(CCmdUI* ui) {
  ui->Enable(TRUE);
  const auto* doc = dynamic_cast<const CDeviceViewDoc*>(CurrentDoc());
  ui->SetCheck(doc ? doc->m_wErrors != 0 : 0);
}

void CMainFrame::OnUpdateGraphCmd(CCmdUI* ui) {
  // Outside the domain view always enabled; inside it only while the graph pane is up, since a
  // sheet may cover the graph.
  ui->Enable(!(m_wCurrentView == 1 && m_nDomainPane != IDP_DOMAINGRAPH));
}

void CMainFrame::OnUpdateShowNodes(CCmdUI* ui) {
  ui->Enable(m_wCurrentView != 2 && !(m_wCurrentView == 1 && m_nDomainPane == IDP_RECOMMEND));
}

// ---- The load balance results' sheets ------------------------------------------------------

namespace {

// Null when there is no domain document or it is of another class; which view is current does not
// matter.
CVlanViewDoc* DomainDoc() { return dynamic_cast<CVlanViewDoc*>(korvel::Docs().domain); }

}  // namespace

void CMainFrame::OnPrintTraffic() {
  // GetPaneView makes the sheet if it does not exist yet. Whether it holds any rows is checked
  // only by the enable rule, OnUpdateTrafficFile.
  if (auto* v = dynamic_cast<CTrafView*>(GetPaneView(1, IDP_TRAFFIC))) v->Print();
}
void CMainFrame::OnSaveTraffic() {
  if (auto* v = dynamic_cast<CTrafView*>(GetPaneView(1, IDP_TRAFFIC))) v->SaveAsTab(this);
}
void CMainFrame::OnPrintRecommend() {
  if (auto* v = dynamic_cast<CRecommendView*>(GetPaneView(1, IDP_RECOMMEND))) v->Print();
}
void CMainFrame::OnSaveRecommend() {
  if (auto* v = dynamic_cast<CRecommendView*>(GetPaneView(1, IDP_RECOMMEND))) v->SaveAsTab(this);
}

void CMainFrame::OnStatTraffic() {
  const CVlanViewDoc* doc = DomainDoc();
  if (doc && doc->m_wTrafficFilled) ShowDomainPanes(IDP_TRAFFIC);
}

void CMainFrame::OnStatRecommend() {
  const CVlanViewDoc* doc = DomainDoc();
  // The current view is tested because ShowDomainPanes puts panes into the current view only.
  if (m_wCurrentView == 1 && doc && doc->m_wRecommendFilled) ShowDomainPanes(IDP_RECOMMEND);
}

void CMainFrame::OnStatPreTraffic() {
  CVlanViewDoc* doc = DomainDoc();
  // 1 asks for the traffic before balancing, 0 in the next command for the traffic after it.
  // DeleteLbm clears the analysis pointer, and both commands then do nothing.
  if (KorvelApp()->m_pLbmAnalysis && doc && doc->m_wTrafficFilled) doc->ShowTraffic(1);
}

void CMainFrame::OnStatPostTraffic() {
  CVlanViewDoc* doc = DomainDoc();
  if (KorvelApp()->m_pLbmAnalysis && doc && doc->m_wTrafficFilled) doc->ShowTraffic(0);
}

void CMainFrame::OnUpdateTrafficFile(CCmdUI* ui) {
  const CVlanViewDoc* doc = DomainDoc();
  ui->Enable(m_wCurrentView == 1 && doc && doc->m_wTrafficFilled);
}

void CMainFrame::OnUpdateRecommendFile(CCmdUI* ui) {
  const CVlanViewDoc* doc = DomainDoc();
  ui->Enable(m_wCurrentView == 1 && doc && doc->m_wRecommendFilled);
}

void CMainFrame::OnUpdateStatTraffic(CCmdUI* ui) {
  const CVlanViewDoc* doc = DomainDoc();
  // Once recommendations are filled in, this item gives way to the recommendation item, whose pane
  // pair includes the traffic sheet.
  ui->Enable(m_wCurrentView == 1 && m_nDomainPane != IDP_TRAFFIC && doc && doc->m_wTrafficFilled &&
             !doc->m_wRecommendFilled);
}

void CMainFrame::OnUpdateStatRecommend(CCmdUI* ui) {
  const CVlanViewDoc* doc = DomainDoc();
  ui->Enable(m_wCurrentView == 1 && m_nDomainPane != IDP_RECOMMEND && doc && doc->m_wRecommendFilled);
}

void CMainFrame::OnUpdateStatSnapshot(CCmdUI* ui) {
  // Both snapshot items share this rule and are told apart by id. With m_wPreShown at 1, the pre
  // item compares true with true and is checked, while the post item compares true with false and
  // is not.
  const bool pre = ui->m_nID == ID_STAT_PRETRAFFIC;
  const CLbmAnalysis* a = KorvelApp()->m_pLbmAnalysis;
  ui->Enable(a && (pre ? a->hPreTraffic() : a->hPostTraffic()));
  const CVlanViewDoc* doc = DomainDoc();
  const bool shown = doc && doc->m_wTrafficFilled && (doc->m_wPreShown != 0) == pre;
  ui->SetCheck(a && shown ? 1 : 0);
}

// Commands whose state (a manager, traffic or recommendation) cannot be
// reached yet.
void CMainFrame::OnUpdateNever(CCmdUI* ui) {
  // The one command here with a live rule: it leads back to the graph, so it is enabled in the
  // domain view while another pane is up.
  if (ui->m_nID == ID_STAT_DOMAINPORTS) {
    ui->Enable(m_wCurrentView == 1 && m_nDomainPane != IDP_DOMAINGRAPH);
    return;
  }
  ui->Enable(FALSE);
}
