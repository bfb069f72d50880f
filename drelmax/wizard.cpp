// CWizard and CWizardPage: the one-page-at-a-time frame and its pages.
#include "drelmax/wizard.h"

#include <strings.h>

#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/msgbox.h"
#include "platform/win/controls.h"
#include "platform/win/cursor.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/syscolor.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

// ---- CWizardPage ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWizardPage, CPropertyPage)

CWizardPage::CWizardPage(UINT template_id, UINT caption_id) : CPropertyPage(template_id, caption_id) {}

// WM_CLOSE is posted, not sent, so the page's own handler can return before OnClose destroys the
// wizard and the page's window with it.
void CWizardPage::OnCancel() {
  SetModified(FALSE);
  CPropertyPage::OnCancel();
  PostToWizard(WM_CLOSE);
}

void CWizardPage::PostToWizard(UINT message) {
  // Before the page has a window it has no parent either, so the sheet set by AddPage is used. If
  // the wizard's window is gone, the message is dropped.
  CWnd* sheet = m_hWnd ? GetParent() : GetSheetWnd();
  if (sheet && ::IsWindow(sheet->GetSafeHwnd())) sheet->PostMessage(message, 0, 0);
}

BOOL CWizardPage::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_hWnd && ::IsChild(m_hWnd, msg->hwnd)) {
    char cls[16] = {};
    ::GetClassName(msg->hwnd, cls, sizeof cls);
    const DWORD style = static_cast<DWORD>(::GetWindowLong(msg->hwnd, GWL_STYLE));
    // Enter would otherwise go to the dialog handling as the default button. A multi-line edit
    // that wants returns gets a line feed character instead, and the key is consumed.
    if (strcasecmp(cls, "edit") == 0 && (style & ES_MULTILINE) && (style & ES_WANTRETURN)) {
      ::SendMessage(msg->hwnd, WM_CHAR, 10, 0);
      return TRUE;
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

// ---- CWizard --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CWizard, CWnd)

BEGIN_MESSAGE_MAP(CWizard, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_CLOSE()
ON_WM_SETFOCUS()
ON_COMMAND(IDOK, OnOK)
ON_MESSAGE(WM_GETFONT, OnGetFont)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

CWizard::CWizard(UINT caption_id, CWnd* parent, int start_page)
    : m_nCurPage(static_cast<short>(start_page)), m_pParentWnd(parent) {
  AfxLoadString(caption_id, m_strCaption);
  // OnCtlColor hands this brush out for painting, so it has to live as long as the wizard.
  m_brushFace.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

CWizard::~CWizard() {
  if (m_hWnd) DestroyWindow();
}

// Only the pointer is stored and nothing here deletes it, so the page must outlive its use by the
// wizard. Add the start page before creating the window, since OnCreate activates it.
void CWizard::AddPage(CWizardPage* page) {
  page->m_pWizard = this;
  page->SetSheetWnd(this);
  m_pages.push_back(page);
}

CWizardPage* CWizard::GetPage(int k) const {
  return k >= 0 && k < GetPageCount() ? m_pages[static_cast<std::size_t>(k)] : nullptr;
}

// A class brush may be a system colour index plus 1, so that index 0 is not taken for no brush.
// The 400 x 200 size is provisional; OnCreate fits the frame to its page.
BOOL CWizard::CreateWizardWindow(CWnd* parent, DWORD style, DWORD ex_style) {
  const char* cls = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS, LoadCursor(HINSTANCE{}, IDC_ARROW),
                                        HBRUSH{static_cast<WORD>(COLOR_BTNFACE + 1)});
  return CreateEx(ex_style, cls, m_strCaption, style, CW_USEDEFAULT, CW_USEDEFAULT, 400, 200,
                  parent ? parent->GetSafeHwnd() : HWND{}, HMENU{});
}

int CWizard::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (const HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
    // Runs from the end because each deletion shifts the later positions down. Separators match
    // neither id and go too.
    for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
      const UINT id = ::GetMenuItemID(menu, i);
      if (id != SC_MOVE && id != SC_CLOSE) ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
  }
  // The page has to be active before FitToPage can measure its window.
  SetActivePage(m_nCurPage);
  FitToPage();
  if (CWizardPage* page = GetActivePage(); page && page->m_hWnd) ::SetFocus(page->m_hWnd);
  return 0;
}

BOOL CWizard::SetActivePage(int k) {
  // Remembers where the old page stood so that the new one takes its place. With no old window the
  // rectangle stays empty and the page is not moved.
  RECT kept{0, 0, 0, 0};
  if (CWizardPage* old = GetActivePage(); old && old->m_hWnd) {
    old->GetWindowRect(&kept);
    ScreenToClient(&kept);
  }
  CWizardPage* page = GetPage(k);
  // A negative index is allowed and means no current page. An index past the end, or a page that
  // refuses, gives FALSE and leaves m_nCurPage as it was.
  if (k >= 0 && (!page || !page->OnSetActive())) return FALSE;
  m_nCurPage = static_cast<short>(k);
  if (k < 0) return TRUE;
  if (kept.right > kept.left && kept.bottom > kept.top)
    page->SetWindowPos(nullptr, kept.left, kept.top, kept.right - kept.left, kept.bottom - kept.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
  page->ShowWindow(SW_SHOW);
  page->EnableWindow(TRUE);
  ::SetFocus(page->m_hWnd);
  return TRUE;
}

void CWizard::Navigate(int delta) {
  if (CWizardPage* page = GetActivePage()) {
    page->OnKillActive();
    // The page is hidden, not destroyed, so its controls keep their values and SetActivePage can
    // still measure it.
    if (page->m_hWnd) page->ShowWindow(SW_HIDE);
  }
  SetActivePage(m_nCurPage + delta);
}

void CWizard::FitToPage() {
  CWizardPage* page = GetActivePage();
  if (!page || !page->m_hWnd || !m_hWnd) return;
  RECT pr;
  page->GetWindowRect(&pr);
  const int w = pr.right - pr.left, h = pr.bottom - pr.top;
  // The client area is the page plus a small margin: a 300 x 150 page gives 303 x 154.
  // AdjustWindowRectEx then adds the frame and caption.
  RECT r{0, 0, w + 3, h + 4};
  ::AdjustWindowRectEx(&r, GetStyle(), FALSE, GetExStyle());
  SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CenterWindow();
  page->SetWindowPos(nullptr, 3, 3, w, h - 3, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWizard::OnPaint() {
  // Nothing is drawn, but BeginPaint validates the update region; without it WM_PAINT would keep
  // coming.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
}

HBRUSH CWizard::OnCtlColor(CDC* dc, CWnd*, UINT ctl_color) {
  switch (ctl_color) {
    case CTLCOLOR_DLG:
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_STATIC:
    case CTLCOLOR_BTN:
      if (dc) {
        ::SetBkColor(dc->GetSafeHdc(), GetSysColor(COLOR_BTNFACE));
        ::SetTextColor(dc->GetSafeHdc(), GetSysColor(COLOR_BTNTEXT));
      }
      // The brush and the text background set above use the same colour, so labels show no box
      // around their text.
      return m_brushFace;
    default: return HBRUSH{static_cast<WORD>(Default())};
  }
}

void CWizard::OnClose() { DestroyWindow(); }

void CWizard::OnSetFocus(CWnd*) {
  if (m_hFocusWnd && ::IsWindow(m_hFocusWnd)) ::SetFocus(m_hFocusWnd);
}

void CWizard::OnOK() {
  if (m_bModeless) return;  // the wizards here are modeless: Enter ends nothing
  m_nModalResult = IDCANCEL;
  DestroyWindow();
}

LRESULT CWizard::OnGetFont(WPARAM, LPARAM) { return static_cast<LRESULT>(m_hFont.raw()); }

LRESULT CWizard::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
  // The active page answers for the wizard; without a page window, 0 reports the help request as
  // not handled.
  CWizardPage* page = GetActivePage();
  return page && page->m_hWnd ? page->SendMessage(WM_COMMANDHELP, wParam, lParam) : 0;
}

LRESULT CWizard::OnKickIdle(WPARAM, LPARAM) {
  SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  return 0;
}

BOOL CWizard::PreTranslateMessage(MSG* msg) {
  // Removing a queued WM_KICKIDLE before posting a new one keeps them from piling up. The message
  // itself is excluded, or each one would post the next without end.
  if (msg->message != WM_KICKIDLE && m_hWnd) {
    MSG pending;
    ::PeekMessage(&pending, m_hWnd, WM_KICKIDLE, WM_KICKIDLE, PM_REMOVE);
    PostMessage(WM_KICKIDLE, 0, 0);
  }
  return CWnd::PreTranslateMessage(msg);
}

BOOL CWizard::DestroyWindow() {
  // A second call does nothing, so the destructor and OnClose can both come here.
  if (!m_hWnd) return FALSE;
  // The parent is enabled before the wizard hides; a disabled parent could not be activated, and
  // Windows might bring another program forward.
  if (m_bParentDisabled && m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd())) m_pParentWnd->EnableWindow(TRUE);
  if (::GetActiveWindow() == m_hWnd) {
    const HWND focus = ::GetFocus();
    if (focus == m_hWnd || ::IsChild(m_hWnd, focus)) {
      // Cleared first, because OnSetFocus would otherwise pass the focus straight back to the
      // remembered window.
      m_hFocusWnd = HWND{};
      ::SetFocus(m_hWnd);
    }
  }
  ShowWindow(SW_HIDE);
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd())) ::SetActiveWindow(m_pParentWnd->GetSafeHwnd());
  const BOOL done = CWnd::DestroyWindow();
  // The font goes after the windows that may be using it. Members are touched after the base call,
  // so the wizard object must outlive its window.
  if (m_hFont) {
    ::DeleteObject(m_hFont);
    m_hFont = HFONT{};
  }
  return done;
}
