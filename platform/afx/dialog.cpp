// CDialog: attaching the object to its dialog window at creation (a WH_CBT
// hook), the modal run over DialogBox with PreTranslateMessage in the modal
// loop (a WH_MSGFILTER hook) and WM_KICKIDLE on its idle turns (the owner's
// WM_ENTERIDLE), modeless creation, and the default handlers.
#include "platform/afx/dialog.h"

#include <algorithm>
#include <vector>

#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/msgbox.h"
#include "platform/win/input.h"
#include "platform/win/wndpos.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {

// An owner whose WM_ENTERIDLE is watched while modal dialogs it owns run.
struct WatchedOwner {
  HWND owner;
  WNDPROC old;
  int dialogs;
};

struct DialogState {
  CDialog* pending = nullptr;  // the object the next new window belongs to
  HHOOK cbt;
  HHOOK filter;
  std::vector<CDialog*> modal;  // the running DoModal calls, innermost last
  bool in_filter = false;
  std::vector<WatchedOwner> owners;
};

DialogState& state() {
  static DialogState s;
  return s;
}

LRESULT cbt_hook(int code, WPARAM wParam, LPARAM lParam) {
  DialogState& s = state();
  if (code == HCBT_CREATEWND && s.pending) {
    CDialog* dlg = s.pending;
    s.pending = nullptr;  // the dialog window comes first, its controls after
    dlg->SubclassWindow(HWND{static_cast<WORD>(wParam)});
  }
  return CallNextHookEx(s.cbt, code, wParam, lParam);
}

// The modal loop's messages pass PreTranslateMessage of the windows they
// are for, from the window up to its top-level window.
LRESULT filter_hook(int code, WPARAM wParam, LPARAM lParam) {
  DialogState& s = state();
  if (code == MSGF_DIALOGBOX && !s.in_filter && !s.modal.empty() && lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    s.in_filter = true;
    bool done = false;
    for (HWND h = msg->hwnd; h && !done; h = ::GetParent(h)) {
      if (CWnd* w = CWnd::FromHandlePermanent(h)) done = w->PreTranslateMessage(msg) != FALSE;
      if (!(::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
    }
    s.in_filter = false;
    if (done) return 1;
  }
  return CallNextHookEx(s.filter, code, wParam, lParam);
}

void ensure_hooks() {
  DialogState& s = state();
  if (!s.cbt) s.cbt = SetWindowsHookEx(WH_CBT, cbt_hook, HINSTANCE{}, GetCurrentTask());
  if (!s.filter) s.filter = SetWindowsHookEx(WH_MSGFILTER, filter_hook, HINSTANCE{}, GetCurrentTask());
}

// The dialog procedure under the object: everything is the message map's.
BOOL afx_dlg_proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

WatchedOwner* find_owner(HWND owner) {
  for (WatchedOwner& w : state().owners)
    if (w.owner == owner) return &w;
  return nullptr;
}

// The owner hears of the idle turn first, then the dialog gets WM_KICKIDLE.
LRESULT owner_idle_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WatchedOwner* w = find_owner(hwnd);
  if (!w) return ::DefWindowProc(hwnd, message, wParam, lParam);
  const WNDPROC old = w->old;
  LRESULT r = ::CallWindowProc(old, hwnd, message, wParam, lParam);
  if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
    const HWND dlg{LOWORD(lParam)};
    for (CDialog* d : state().modal) {
      if (d->m_hWnd == dlg) {
        ::SendMessage(dlg, WM_KICKIDLE, MSGF_DIALOGBOX, 0);
        break;
      }
    }
  }
  return r;
}

void watch_owner(HWND owner) {
  if (!owner) return;
  if (WatchedOwner* w = find_owner(owner)) {
    ++w->dialogs;
    return;
  }
  WNDPROC old = win::SetWindowProc(owner, owner_idle_proc);
  if (old) state().owners.push_back(WatchedOwner{owner, old, 1});
}

void unwatch_owner(HWND owner) {
  DialogState& s = state();
  auto it = std::find_if(s.owners.begin(), s.owners.end(), [&](const WatchedOwner& w) { return w.owner == owner; });
  if (it == s.owners.end() || --it->dialogs > 0) return;
  if (!::IsWindow(owner)) {
    s.owners.erase(it);
    return;
  }
  // Give the owner its procedure back. When someone subclassed it since, our
  // procedure is still in their chain: the entry stays to pass messages on.
  if (win::GetWindowProc(owner) == owner_idle_proc) {
    win::SetWindowProc(owner, it->old);
    s.owners.erase(it);
  }
}

// The top-level window a dialog of this parent is owned by.
HWND owner_for(CWnd* parent) {
  HWND h = AfxSafeHwnd(parent);
  if (!h) h = afx_detail::MainWindow();
  while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) && ::GetParent(h)) h = ::GetParent(h);
  return h;
}

}  // namespace

CDialog::CDialog() = default;

CDialog::CDialog(const char* template_name, CWnd* parent)
    : m_strTemplateName(template_name ? win::ResourceNameText(template_name) : std::string()),
      m_nIDHelp(template_name && IS_INTRESOURCE(template_name)
                    ? static_cast<UINT>(reinterpret_cast<std::uintptr_t>(template_name))
                    : 0),
      m_pParentWnd(parent) {}

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_strTemplateName(win::ResourceNameText(MAKEINTRESOURCE(template_id))),
      m_nIDHelp(template_id),
      m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // Destroyed here, while the object is still a CDialog.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
}

const win::DialogTemplate* CDialog::FindTemplate() const {
  if (m_lpDialogTemplate) return m_lpDialogTemplate;
  if (m_strTemplateName.empty()) return nullptr;
  return win::FindDialog(afx_detail::ResourceModule(), m_strTemplateName.c_str());
}

BOOL CDialog::Create(const char* template_name, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_strTemplateName = template_name ? win::ResourceNameText(template_name) : std::string();
  m_lpDialogTemplate = nullptr;
  return CreateIndirect(FindTemplate(), parent);
}

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  if (m_hWnd) return FALSE;
  m_nIDHelp = template_id;
  return Create(MAKEINTRESOURCE(template_id), parent);
}

BOOL CDialog::CreateIndirect(const win::DialogTemplate* dialog, CWnd* parent) {
  if (m_hWnd || !dialog) return FALSE;
  if (parent) m_pParentWnd = parent;
  HWND owner = AfxSafeHwnd(m_pParentWnd);
  if (!owner) owner = afx_detail::MainWindow();
  ensure_hooks();
  DialogState& s = state();
  CDialog* outer = s.pending;
  s.pending = this;
  HWND h = ::CreateDialogIndirectParam(afx_detail::ResourceModule(), dialog, owner, afx_dlg_proc, 0);
  // A dialog that failed was destroyed, and its object detached (maybe
  // deleted by PostNcDestroy): only the handle tells.
  s.pending = outer;
  return h ? TRUE : FALSE;
}

BOOL CDialog::InitModalIndirect(const win::DialogTemplate* dialog) {
  m_lpDialogTemplate = dialog;
  return dialog ? TRUE : FALSE;
}

int CDialog::DoModal() {
  const win::DialogTemplate* t = FindTemplate();
  if (!t || m_hWnd) return -1;
  const HWND owner = owner_for(m_pParentWnd);
  ensure_hooks();
  DialogState& s = state();
  CDialog* outer = s.pending;
  s.pending = this;
  m_bModal = TRUE;
  s.modal.push_back(this);
  watch_owner(owner);
  const int result = ::DialogBoxIndirectParam(afx_detail::ResourceModule(), t, owner, afx_dlg_proc, 0);
  unwatch_owner(owner);
  if (!s.modal.empty() && s.modal.back() == this) s.modal.pop_back();
  if (s.pending == this) s.pending = outer;
  m_bModal = FALSE;
  return result;
}

void CDialog::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  RECT before;
  ::GetWindowRect(m_hWnd, &before);
  const bool was_visible = (GetStyle() & WS_VISIBLE) != 0;
  const win::DialogTemplate* t = FindTemplate();
  const bool absolute = t && (t->style & DS_ABSALIGN);
  const HWND self = m_hWnd;
  const BOOL result = OnInitDialog();
  if (!::IsWindow(self) || m_hWnd != self) return result;
  // A dialog that placed or showed itself is left where it is.
  RECT after;
  ::GetWindowRect(m_hWnd, &after);
  const bool moved = !::EqualRect(&before, &after);
  if (!was_visible && !(GetStyle() & (WS_VISIBLE | WS_CHILD)) && !absolute && !moved) CenterWindow();
  return result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // the failing control has the focus
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }

void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control && control->m_hWnd) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, control->m_hWnd.raw(), 1);
}

void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

void CDialog::MapDialogRect(RECT* rect) const { ::MapDialogRect(m_hWnd, rect); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (m_bModal || !m_hWnd || !msg) return FALSE;
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  return ::IsDialogMessage(m_hWnd, msg);
}


HBRUSH CDialog::OnCtlColor(CDC* dc, CWnd*, UINT ctl_color) {
  const HBRUSH brush = AfxGetDialogBkBrush();
  const bool ours = ctl_color == CTLCOLOR_DLG || ctl_color == CTLCOLOR_STATIC || ctl_color == CTLCOLOR_BTN ||
                    ctl_color == CTLCOLOR_MSGBOX;
  if (!brush || !ours || !dc) return HBRUSH{static_cast<WORD>(Default())};
  ::SetBkColor(dc->GetSafeHdc(), AfxGetDialogBkColor());
  ::SetTextColor(dc->GetSafeHdc(), AfxGetDialogTextColor());
  return brush;
}
