// CFormView: the view's window made from a dialog template, data exchange
// at the first update, the dialog manager's keys and the remembered focus.
#include "platform/afx/formview.h"

#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/frame.h"
#include "platform/afx/wmmap.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

namespace {

// The form's own dialog procedure: everything goes to the defaults (the
// view's message map has seen the message first). WM_INITDIALOG answers
// FALSE: a view does not take the focus when it is made.
BOOL form_dialog_proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

CFormView::CFormView(UINT nIDTemplate) : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate) {}

CFormView::CFormView(const char* template_name) : m_lpszTemplateName(template_name) {}

BOOL CFormView::Create(const char*, const char*, DWORD style, const RECT& rect, CWnd* parent, UINT nID,
                       void* context) {
  if (m_hWnd || !parent) return FALSE;
  const HINSTANCE module = AfxGetResourceHandle();
  const win::DialogTemplate* found = win::FindDialog(module, m_lpszTemplateName);
  if (!found) return FALSE;
  // The template's look stays (a caption, a border); it becomes a hidden
  // child at the parent's top-left corner until it is placed below.
  win::DialogTemplate form = *found;
  form.style = (form.style & ~(WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_ABSALIGN | DS_SYSMODAL)) | WS_CHILD;
  form.x = 0;
  form.y = 0;
  const HWND hwnd = ::CreateDialogIndirect(module, &form, parent->m_hWnd, form_dialog_proc);
  if (!hwnd) return FALSE;
  if (!SubclassWindow(hwnd)) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  ::SetWindowWord(hwnd, GWW_ID, static_cast<WORD>(nID));
  RECT made;
  ::GetWindowRect(hwnd, &made);
  SetScrollSizes(MM_TEXT, SIZE{made.right - made.left, made.bottom - made.top});
  JoinDocument(static_cast<CCreateContext*>(context));
  ::SetWindowPos(hwnd, HWND{}, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  if (style & WS_VISIBLE) ShowWindow(SW_SHOWNOACTIVATE);
  return TRUE;
}

void CFormView::OnInitialUpdate() {
  UpdateData(FALSE);
  CScrollView::OnInitialUpdate();
}

void CFormView::OnDraw(CDC*) {}

BOOL CFormView::PreTranslateMessage(MSG* msg) {
  if (CScrollView::PreTranslateMessage(msg)) return TRUE;
  CFrameWnd* top = GetTopLevelFrame();
  if (top && top->m_bHelpMode) return FALSE;
  // The dialog manager would take the frames' accelerator keys: they go
  // first.
  for (CFrameWnd* frame = GetParentFrame(); frame; frame = frame->GetParentFrame())
    if (frame->PreTranslateMessage(msg)) return TRUE;
  const bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
  if (!key && !mouse) return FALSE;
  return ::IsDialogMessage(m_hWnd, msg);
}

void CFormView::OnActivateView(BOOL activate, CView* activate_view, CView* deactive_view) {
  if (!activate && m_hWnd) {
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(m_hWnd, focus)) m_hWndFocus = focus;
  }
  CScrollView::OnActivateView(activate, activate_view, deactive_view);
}

void CFormView::OnSetFocus(CWnd*) {
  if (m_hWndFocus && ::IsWindow(m_hWndFocus) && ::IsChild(m_hWnd, m_hWndFocus)) {
    ::SetFocus(m_hWndFocus);
    return;
  }
  m_hWndFocus = HWND{};
  if (const HWND first = ::GetNextDlgTabItem(m_hWnd, HWND{}, FALSE)) ::SetFocus(first);
}
