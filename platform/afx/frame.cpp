// CFrameWnd: creation from resources, the client view, layout, command
// routing, menu update handlers, the status-bar prompt, the title, closing;
// and CWnd's frame searches (GetParentFrame, GetTopLevelFrame).
#include "platform/afx/frame.h"

#include <cstring>

#include "platform/afx/app.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/menu.h"
#include "platform/afx/preview.h"
#include "platform/afx/view.h"
#include "platform/afx/wmmap.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/module.h"
#include "platform/win/syscolor.h"

// Builds a frame window from resources and runs it until it closes. LoadFrame collects title,
// icon, menu and keys, and CreateWithMenu makes the window; OnCreate makes the view while that
// call is still running. Afterwards m_pViewActive decides which view and document get commands,
// focus, the title and the question before closing. Prompts share m_nIDTracking (wanted) and
// m_nIDLastMessage (shown), and delayed layout and title work waits in m_nIdleFlags for the idle
// message. The object deletes itself in PostNcDestroy, so it must come from new.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const RECT rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_NCDESTROY()
  ON_WM_SETFOCUS()
  ON_WM_INITMENUPOPUP()
  ON_WM_MENUSELECT()
  ON_WM_ENTERIDLE()
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_POPMESSAGESTRING, OnPopMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_RECALCPARENT, OnRecalcParent)
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI_RANGE(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

namespace afx_detail {

// The class library's own texts: the idle prompt, the document name of an
// untitled document, and the prompts of its standard commands. A program's
// string table may replace any of them.
const char* StandardString(UINT id) {
  // The field before '\n' is the prompt that GetMessageString shows; the field after it is a short
  // name.
  switch (id) {
    case AFX_IDS_IDLEMESSAGE: return "Ready";
    case AFX_IDS_HELPMODEMESSAGE: return "Select an object on which to get Help";
    case AFX_IDS_UNTITLED: return "Untitled";
    case ID_FILE_NEW: return "Make a new document\nNew";
    case ID_FILE_OPEN: return "Open a document\nOpen";
    case ID_FILE_CLOSE: return "Close the document\nClose";
    case ID_FILE_SAVE: return "Save the document\nSave";
    case ID_FILE_SAVE_AS: return "Save the document under a new name\nSave As";
    case ID_FILE_PRINT: return "Print the document\nPrint";
    case ID_FILE_PRINT_PREVIEW: return "Show the pages as they will be printed\nPrint Preview";
    case ID_FILE_PRINT_SETUP: return "Choose the printer and its settings\nPrint Setup";
    case ID_APP_ABOUT: return "Show the program's name, version and notices\nAbout";
    case ID_APP_EXIT: return "Quit the program\nExit";
    case ID_HELP_INDEX: return "List the help topics\nHelp Index";
    case ID_HELP_USING: return "Show how to use help\nHelp";
    case ID_CONTEXT_HELP: return "Show help on the command, button or window chosen next\nHelp";
    case ID_HELP: return "Show help on the current task or command\nHelp";
    case ID_DEFAULT_HELP: return "Show the help topics\nHelp";
    case ID_NEXT_PANE: return "Go to the next pane\nNext Pane";
    case ID_PREV_PANE: return "Go back to the previous pane\nPrevious Pane";
    case ID_VIEW_TOOLBAR: return "Show or hide the tool bar\nToggle Tool Bar";
    case ID_VIEW_STATUS_BAR: return "Show or hide the status bar\nToggle Status Bar";
    default: return nullptr;
  }
}

// String `id` of the resource module, else the class library's own.
bool LoadResourceString(UINT id, CString& out) {
  // The program's string is looked up first, which is what lets it replace a standard text.
  if (auto s = win::FindString(AfxGetResourceHandle(), id)) {
    out = std::string(*s).c_str();
    return true;
  }
  if (const char* own = StandardString(id)) {
    out = own;
    return true;
  }
  out.Empty();
  return false;
}

// Field `index` of a text whose fields are separated by '\n'.
bool ExtractSubString(CString& out, const char* full, int index) {
  // Fields count from 0: in "Quit the program\nExit", index 1 gives "Exit" and index 2 gives false
  // with an empty result. An empty field that exists still gives true. `full` must not point into
  // `out`, which is emptied before the text is read.
  out.Empty();
  if (!full) return false;
  const char* p = full;
  for (int i = 0; i < index; ++i) {
    p = std::strchr(p, '\n');
    if (!p) return false;
    ++p;
  }
  const char* end = std::strchr(p, '\n');
  out = end ? CString(std::string(p, static_cast<std::size_t>(end - p)).c_str()) : CString(p);
  return true;
}

}  // namespace afx_detail

// ---- CWnd's frame searches -------------------------------------------------------

CFrameWnd* CWnd::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  // The search starts at the parent, so a frame never finds itself. Windows without a lasting C++
  // object are passed over, not treated as the end of the chain.
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    CWnd* wnd = FromHandlePermanent(h);
    if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(wnd);
  }
  return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const {
  // A frame counts as its own first candidate. The loop then climbs to the outermost one, so a
  // view in a frame nested in the main frame gets the main frame. The result is null when no frame
  // encloses the window.
  CFrameWnd* frame = IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(const_cast<CWnd*>(this))
                                                        : GetParentFrame();
  while (frame) {
    CFrameWnd* outer = frame->GetParentFrame();
    if (!outer) break;
    frame = outer;
  }
  return frame;
}

// ---- Creation --------------------------------------------------------------------

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  // A main frame deleted while its window exists ends the loop as its
  // destruction would (the window goes in CWnd's destructor, where this
  // class's handlers no longer run).
  CWinApp* app = AfxGetApp();
  // After an ordinary destruction OnNcDestroy has already cleared m_pMainWnd, so this test fails
  // and no second quit message is posted.
  if (app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    if (m_hWnd) ::PostQuitMessage(0);
  }
}

// No member may be touched after this call, and a frame on the stack or inside another object
// would be deleted wrongly.
void CFrameWnd::PostNcDestroy() { delete this; }

// When the named menu is missing the frame deletes itself before FALSE is returned, so the caller
// must neither use nor delete the pointer then. A null menu_name makes a frame without a menu.
BOOL CFrameWnd::Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                       const char* menu_name, DWORD ex_style, CCreateContext* context) {
  HMENU menu;
  if (menu_name) {
    menu = ::LoadMenu(AfxGetResourceHandle(), menu_name);
    if (!menu) {
      // A frame whose menu resource is missing is not made.
      PostNcDestroy();
      return FALSE;
    }
  }
  return CreateWithMenu(class_name, title, style, rect, parent, menu, ex_style, context);
}

BOOL CFrameWnd::CreateWithMenu(const char* class_name, const char* title, DWORD style, const RECT& rect,
                               CWnd* parent, HMENU menu, DWORD ex_style, CCreateContext* context) {
  int x = rect.left, y = rect.top, cx = rect.right - rect.left, cy = rect.bottom - rect.top;
  // With rectDefault the width and height worked out above mean nothing, so one CW_USEDEFAULT in
  // `left` replaces all four values.
  if (rect.left == CW_USEDEFAULT) x = y = cx = cy = CW_USEDEFAULT;
  // This is the title without a document name. It is set before CreateEx because handlers run
  // during creation, and UpdateFrameTitleForDocument builds each later title from it.
  m_strTitle = title ? title : "";
  if (!CreateEx(ex_style, class_name, title ? title : "", style, x, y, cx, cy, AfxSafeHwnd(parent), menu, context)) {
    // The object may be gone already (PostNcDestroy); only the menu is ours.
    if (menu && ::IsMenu(menu) && !win::MenuWindow(menu)) ::DestroyMenu(menu);
    return FALSE;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD style, CWnd* parent, CCreateContext* context) {
  // OnCommandHelp derives the frame's default help context from this id.
  m_nIDHelp = nIDResource;
  const HINSTANCE res = AfxGetResourceHandle();
  CString title;
  if (auto s = win::FindString(res, nIDResource)) {
    const CString full(std::string(*s).c_str());
    // Field 0 of the document strings is the window title. Without the string the title stays
    // empty.
    afx_detail::ExtractSubString(title, full, 0);
  }
  const HICON icon = ::LoadIcon(res, MAKEINTRESOURCE(nIDResource));
  const char* cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(HINSTANCE{}, IDC_ARROW),
                                        HBRUSH{static_cast<WORD>(COLOR_WINDOW + 1)}, icon);
  // A resource id without a menu gives a frame without a menu bar.
  const HMENU menu = ::LoadMenu(res, MAKEINTRESOURCE(nIDResource));
  // The frame may have deleted itself on failure, so no member is touched on this path.
  if (!CreateWithMenu(cls, title, style, rectDefault, parent, menu, 0, context)) return FALSE;
  m_hMenuDefault = ::GetMenu(m_hWnd);
  m_hAccelTable = ::LoadAccelerators(res, MAKEINTRESOURCE(nIDResource));
  // Views made by a program's own OnCreateClient (no context) get their
  // first update now; with a context the template's InitialUpdateFrame does.
  if (!context) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
  return TRUE;
}

// An answer of -1 makes the window creation fail, and with it CreateWithMenu and LoadFrame.
int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
  // This is the context pointer that CreateWithMenu handed to CreateEx; it is null when the caller
  // gave none.
  auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!OnCreateClient(cs, context)) return -1;
  // The status bar starts with the idle prompt once the frame is made.
  PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
  // CreateView makes the view with an empty rectangle, so this first layout gives it its real
  // size. It must follow OnCreateClient.
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  // A missing context or view class is no error: the frame is made without a view.
  if (context && context->m_pNewViewClass) {
    if (!CreateView(context, AFX_IDW_PANE_FIRST)) return FALSE;
  }
  return TRUE;
}

// With the id AFX_IDW_PANE_FIRST the view becomes the pane that RecalcLayout fits and
// InitialUpdateFrame activates. Null means that nothing was made or that it is already gone.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT nID) {
  if (!context || !context->m_pNewViewClass) return nullptr;
  CObject* object = context->m_pNewViewClass->CreateObject();
  if (!object) return nullptr;
  // The run-time class may name any CObject, so the kind is checked before the cast, and an object
  // of the wrong kind is deleted here.
  if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
    delete object;
    return nullptr;
  }
  auto* view = static_cast<CWnd*>(object);
  // A view whose window could not be made is gone.
  if (!afx_detail::CreatePaneWindow(view, AFX_WS_DEFAULT_VIEW, RECT{0, 0, 0, 0}, this, nID, context)) return nullptr;
  return view;
}

// ---- Layout ----------------------------------------------------------------------

void CFrameWnd::RecalcLayout(BOOL) {
  // A layout done now also settles a delayed one, so the idle message does not repeat it.
  m_nIdleFlags &= ~static_cast<UINT>(idleLayout | idleNotify);
  if (!m_hWnd) return;
  // The id range takes in all child windows; the bars take their edges and the first pane gets
  // what is left.
  RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
  // A print preview stands in place of the panes and bars while it is open.
  if (CPreviewView* preview = CPreviewView::FromFrame(this)) preview->FitFrame();
}

// Several requests before the next idle message merge into one layout, because they only set bits.
void CFrameWnd::DelayRecalcLayout(BOOL notify) { m_nIdleFlags |= idleLayout | (notify ? idleNotify : 0); }

void CFrameWnd::DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }

void CFrameWnd::OnSize(UINT type, int, int) {
  // A minimized frame has no useful client area, so its panes keep their sizes.
  if (type != SIZE_MINIMIZED) RecalcLayout();
}

LRESULT CFrameWnd::OnRecalcParent(WPARAM, LPARAM) {
  RecalcLayout();
  return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
  // The flags are copied and cleared before the work, so a title update requested while it runs
  // stays set for the next idle message.
  const UINT flags = m_nIdleFlags;
  m_nIdleFlags = 0;
  if (flags & idleLayout) RecalcLayout((flags & idleNotify) != 0);
  if (flags & idleTitle) OnUpdateFrameTitle(TRUE);
  return 0;
}

void CFrameWnd::ShowControlBar(CWnd* bar, BOOL show, BOOL delay) {
  if (!bar || !bar->m_hWnd) return;
  // The bar is shown or hidden before the layout, which has to see its new state.
  bar->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (delay)
    DelayRecalcLayout();
  else
    RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
  // The command id doubles as the bar's window id, so one handler serves the tool bar and the
  // status bar. FALSE for a missing bar lets the command go on to other handlers.
  CWnd* bar = GetDescendantWindow(static_cast<int>(nID), TRUE);
  if (!bar) return FALSE;
  // The bar's own style bit is tested rather than IsWindowVisible, which would also be false while
  // the frame is hidden.
  ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
  return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
  CWnd* bar = GetDescendantWindow(static_cast<int>(ui->m_nID), TRUE);
  if (!bar) {
    // Without such a bar another handler may still set the item's state.
    ui->ContinueRouting();
    return;
  }
  ui->SetCheck((bar->GetStyle() & WS_VISIBLE) != 0);
}

// ---- Activation, views, documents ------------------------------------------------

void CFrameWnd::ActivateFrame(int cmd) {
  // -1 means "show it as needed": a hidden frame is shown normally, an icon is restored, and a
  // frame already in view keeps -1 and skips ShowWindow.
  if (cmd == -1) {
    if (!IsWindowVisible())
      cmd = SW_SHOWNORMAL;
    else if (IsIconic())
      cmd = SW_RESTORE;
  }
  if (cmd != -1) ShowWindow(cmd);
  if (IsWindowVisible()) BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL make_visible) {
  CView* view = nullptr;
  // If a view is already active, `view` stays null and the activation call further down is
  // skipped.
  if (!GetActiveView()) {
    CWnd* pane = GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
    if (pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
      view = static_cast<CView*>(pane);
      // The view is recorded without notice here; OnActivateView follows only after the views had
      // their first update and the frame was shown.
      SetActiveView(view, FALSE);
    }
  }
  if (make_visible) {
    // The views are filled before the frame appears. With make_visible FALSE neither the first
    // update nor the showing takes place.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    int cmd = -1;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
      // The program's show command is for its first main window only.
      cmd = app->m_nCmdShow;
      app->m_nCmdShow = -1;
    }
    ActivateFrame(cmd);
    if (view) view->OnActivateView(TRUE, view, view);
  }
  if (doc) doc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pViewActive;
  if (view == old) return;
  // The member changes before the notices go out, so a handler that asks for the active view gets
  // the new one. The old view hears first, then the new one.
  m_pViewActive = view;
  if (view) view->m_hWndActiveFrame = m_hWnd;
  if (notify && old) old->OnActivateView(FALSE, view, old);
  if (notify && view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::OnSetFocus(CWnd*) {
  // The frame does not keep the focus for itself while it has an active view with a window.
  if (m_pViewActive && m_pViewActive->m_hWnd)
    m_pViewActive->SetFocus();
  else
    Default();
}

// ---- Title -----------------------------------------------------------------------

void CFrameWnd::OnUpdateFrameTitle(BOOL add_to_title) {
  // Without FWS_ADDTOTITLE the caption is left as the program set it.
  if (!m_hWnd || (GetStyle() & FWS_ADDTOTITLE) == 0) return;
  CDocument* doc = GetActiveDocument();
  if (add_to_title && doc)
    UpdateFrameTitleForDocument(doc->GetTitle());
  else
    UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(const char* doc_name) {
  CString text;
  if (doc_name && *doc_name) {
    // For the title "Editor" and the document "net.sec" the style gives "net.sec - Editor", and
    // without it "Editor - net.sec".
    if (GetStyle() & FWS_PREFIXTITLE)
      text = CString(doc_name) + " - " + m_strTitle;
    else
      text = m_strTitle + " - " + doc_name;
  } else {
    text = m_strTitle;
  }
  CString now;
  GetWindowText(now);
  // Setting the same text again would only redraw the caption.
  if (now != text) SetWindowText(text);
}

// ---- Commands --------------------------------------------------------------------

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) {
  // The active view first (it passes on to its document and template).
  if (CView* view = m_pViewActive)
    if (view->OnCmdMsg(nID, nCode, pExtra, handler_info)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, handler_info)) return TRUE;
  // The application comes last, so a handler in the view or the frame wins over its handler for
  // the same id.
  if (CWinApp* app = AfxGetApp())
    if (app->OnCmdMsg(nID, nCode, pExtra, handler_info)) return TRUE;
  return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  // The low word holds the control's window and is 0 for menu items and accelerators. Control
  // notices therefore still run in help mode, as does ID_CONTEXT_HELP.
  const HWND control{LOWORD(lParam)};
  if (m_bHelpMode && !control && nID != ID_CONTEXT_HELP) {
    // In help mode a chosen command asks for its help instead of running.
    m_bHelpMode = FALSE;
    if (CWinApp* app = AfxGetApp()) app->WinHelp(HID_BASE_COMMAND + nID, HELP_CONTEXT);
    SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
  if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
    // Esc ends help mode and is consumed here, before the accelerator table could see it.
    if (m_bHelpMode && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
      m_bHelpMode = FALSE;
      SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
      return TRUE;
    }
    // While a print preview is open its own keys (Esc, Page Up, Page Down)
    // stand in for the frame's.
    if (m_hAccelTable && !CPreviewView::FromFrame(this) && ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg))
      return TRUE;
  }
  return CWnd::PreTranslateMessage(msg);
}

// ---- Menus and the status-bar prompt -----------------------------------------------

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL system) {
  // The system menu's items are not the program's commands.
  if (system || !popup) return;
  const HMENU menu = popup->m_hMenu;
  const int count = ::GetMenuItemCount(menu);
  if (count <= 0) return;
  // One state object serves the whole menu; its index, id and submenu are set anew for each item.
  CCmdUI state;
  state.m_hMenu = menu;
  state.m_nIndexMax = static_cast<UINT>(count);
  for (int i = 0; i < count; ++i) {
    const UINT id = ::GetMenuItemID(menu, i);
    if (id == 0 || id == kMenuItemNotFound) continue;  // a separator or a pop-up of its own
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = id;
    state.m_hSubMenu = HMENU{};
    // Items no target handles are disabled; system commands are left alone.
    state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
  }
}

void CFrameWnd::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
  // This case must come first: 0xFFFF has the separator and pop-up bits set too and would
  // otherwise match the next test.
  if (flags == 0xFFFF && !menu)
    m_nIDTracking = AFX_IDS_IDLEMESSAGE;  // the menu closed
  else if (flags & (MF_SEPARATOR | MF_POPUP))
    m_nIDTracking = 0;
  else if (item >= 0xF000)
    m_nIDTracking = 0;  // system commands have no prompt here
  else
    m_nIDTracking = item;
  // The message goes out only when the wanted prompt differs from the shown one, which avoids
  // needless repainting of the bar.
  if (m_nIDTracking != m_nIDLastMessage) SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
}

void CFrameWnd::OnEnterIdle(UINT why, CWnd*) {
  Default();
  // While a menu waits for input this catches a prompt that is wanted but not yet shown.
  if (why == MSGF_MENU && m_nIDTracking != m_nIDLastMessage) SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
}

void CFrameWnd::GetMessageString(UINT nID, CString& message) const {
  CString full;
  if (afx_detail::LoadResourceString(nID, full))
    afx_detail::ExtractSubString(message, full, 0);
  else
    message.Empty();
}

CWnd* CFrameWnd::GetMessageBar() { return GetDescendantWindow(AFX_IDW_STATUS_BAR, TRUE); }

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  const UINT old = m_nIDLastMessage;
  const UINT nID = static_cast<UINT>(wParam);
  // Both ids are set, so OnEnterIdle sees nothing pending and leaves the new text alone. They are
  // recorded even when the frame has no status bar.
  m_nIDLastMessage = nID;
  m_nIDTracking = nID;
  if (CWnd* bar = GetMessageBar()) {
    CString text;
    // A text in lParam wins over the id. With neither, the bar is cleared.
    if (lParam)
      text = reinterpret_cast<const char*>(lParam);
    else if (nID)
      GetMessageString(nID, text);
    bar->SetWindowText(text);
  }
  // The former id goes back to the sender, who can use it to restore the earlier prompt.
  return static_cast<LRESULT>(old);
}

LRESULT CFrameWnd::OnPopMessageString(WPARAM wParam, LPARAM lParam) {
  return SendMessage(WM_SETMESSAGESTRING, wParam, lParam);
}

void CFrameWnd::SetMessageText(const char* text) {
  // A null text is sent as "", which clears the bar. Id 0 marks that no string resource is
  // showing.
  SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID); }

// ---- Help ------------------------------------------------------------------------

LRESULT CFrameWnd::OnCommandHelp(WPARAM, LPARAM lParam) {
  DWORD context = static_cast<DWORD>(lParam);
  // A context given by the sender is used as it is; only 0 falls back to the frame's resource id
  // plus the base. If both are 0, FALSE tells OnHelp to open the index instead.
  if (context == 0 && m_nIDHelp != 0) context = HID_BASE_RESOURCE + m_nIDHelp;
  if (context == 0) return FALSE;
  if (CWinApp* app = AfxGetApp()) app->WinHelp(context, HELP_CONTEXT);
  return TRUE;
}

void CFrameWnd::OnHelp() {
  // The window with the focus and its parents may name their own context;
  // the frame's is the resource's.
  for (HWND h = ::GetFocus(); h && h != m_hWnd; h = ::GetParent(h))
    if (::SendMessage(h, WM_COMMANDHELP, 0, 0)) return;
  if (!OnCommandHelp(0, 0))
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_INDEX);
}

void CFrameWnd::OnHelpIndex() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_INDEX);
}

void CFrameWnd::OnHelpUsing() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_HELPONHELP);
}

void CFrameWnd::OnContextHelp() {
  // The mode lasts until OnCommand takes a chosen command or PreTranslateMessage sees Esc.
  m_bHelpMode = TRUE;
  SendMessage(WM_SETMESSAGESTRING, AFX_IDS_HELPMODEMESSAGE);
}

// ---- Closing ---------------------------------------------------------------------

void CFrameWnd::OnClose() {
  CDocument* doc = GetActiveDocument();
  // The document may refuse, for instance when saving is cancelled; the frame then stays open.
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // With no active document CanCloseFrame was not asked, so the application asks about all
    // documents here.
    if (!doc && !app->SaveAllModified()) return;
    app->CloseAllDocuments(FALSE);
    // Closing the documents may have destroyed this frame already.
    if (app->m_pMainWnd != this) return;
    // The earlier pointer may name a document that was just closed, so it is fetched again.
    doc = GetActiveDocument();
  }
  // A document that deletes itself closes with its last frame. Its views are searched for one in
  // another frame, and if there is one, only this frame goes and the document lives on.
  if (doc && doc->m_bAutoDelete) {
    bool other_frame = false;
    POSITION pos = doc->GetFirstViewPosition();
    while (pos) {
      CView* view = doc->GetNextView(pos);
      if (view->GetParentFrame() != this) other_frame = true;
    }
    if (!other_frame) {
      doc->OnCloseDocument();  // destroys this frame
      // The frame may already be deleted here, so DestroyWindow must not be reached.
      return;
    }
    doc->PreCloseFrame(this);
  }
  DestroyWindow();
}

void CFrameWnd::OnDestroy() { Default(); }

void CFrameWnd::OnNcDestroy() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // The main window is gone: the message loop ends.
    app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
  }
  CWnd::OnNcDestroy();  // may delete this
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* ui) {
  // Any id in the mapped range other than NUM and SCRL is treated as Caps Lock.
  int vk = VK_CAPITAL;
  if (ui->m_nID == ID_INDICATOR_NUM) vk = VK_NUMLOCK;
  else if (ui->m_nID == ID_INDICATOR_SCRL) vk = VK_SCROLL;
  // The low bit of the key state is the toggle, so the indicator follows the lock and not whether
  // the key is held down.
  ui->Enable((::GetKeyState(vk) & 1) != 0);
}
