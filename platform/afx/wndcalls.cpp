// CWnd's thin calls on its window, the descendant searches and the control
// bar layout (RepositionBars).
#include <string>

#include "platform/afx/afxres.h"
#include "platform/afx/wnd.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"

namespace {

// Searches depth first in Z order: a child is tested before its own children, and its whole
// subtree before the next sibling, so of several windows with the same id the first in that order
// wins. With only_permanent a matching window without a permanent object is passed over, but its
// children are still searched.
HWND child_with_id(HWND parent, int nID, BOOL only_permanent) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == nID && (!only_permanent || CWnd::FromHandlePermanent(c))) return c;
    if (HWND deep = child_with_id(c, nID, only_permanent)) return deep;
  }
  return HWND{};
}

// A child gets the message before its own children do. One skipped for having no permanent object
// still has its children visited when deep is set.
void send_to_descendants(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL only_permanent) {
  for (HWND c = ::GetWindow(parent, GW_CHILD); c;) {
    // The next one first: a child may go away while it handles the message.
    HWND next = ::GetWindow(c, GW_HWNDNEXT);
    if (!only_permanent || CWnd::FromHandlePermanent(c)) ::SendMessage(c, message, wParam, lParam);
    // The handler may have destroyed c, so its children are walked only while the window still
    // exists.
    if (deep && ::IsWindow(c)) send_to_descendants(c, message, wParam, lParam, deep, only_permanent);
    c = next;
  }
}

}  // namespace

// Climbs only while the window has WS_CHILD, so an owned popup or dialog ends the climb at itself
// and its owner is not reached.
CWnd* CWnd::GetTopLevelParent() const {
  HWND h = m_hWnd;
  while (h && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) {
    HWND p = ::GetParent(h);
    if (!p) break;
    h = p;
  }
  return FromHandle(h);
}

// Without only_permanent the result may be a temporary object: use it at once and do not keep it
// across idle time.
CWnd* CWnd::GetDescendantWindow(int nID, BOOL only_permanent) const {
  HWND h = child_with_id(m_hWnd, nID, only_permanent);
  return h ? FromHandle(h) : nullptr;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL only_permanent) {
  send_to_descendants(m_hWnd, message, wParam, lParam, deep, only_permanent);
}

void CWnd::RepositionBars(UINT first, UINT last, UINT id_left_over, UINT flags, RECT* rect_param,
                          const RECT* client_rect, BOOL stretch) {
  AFX_SIZEPARENTPARAMS layout;
  // hDWP serves as a plain yes or no here: FALSE tells the bars that the caller only asks for the
  // room left.
  layout.hDWP = (flags & reposQuery) ? FALSE : TRUE;
  layout.bStretch = stretch;
  if (client_rect)
    layout.rect = *client_rect;
  else
    ::GetClientRect(m_hWnd, &layout.rect);
  // rect_param can serve both ways in one call: read here as four border widths, and overwritten
  // at the end when reposQuery is set too. Borders of 2 on a client area of 400 by 300 start the
  // layout at 2, 2, 398, 298, before any bar takes its share.
  if ((flags & reposExtra) && rect_param) {
    // rect_param holds borders to keep free around the left-over pane.
    layout.rect.left += rect_param->left;
    layout.rect.top += rect_param->top;
    layout.rect.right -= rect_param->right;
    layout.rect.bottom -= rect_param->bottom;
  }
  HWND left_over{};
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
    // The left-over pane is tested first, so it gets no WM_SIZEPARENT even when its id lies
    // between first and last. The bars share one layout by address, so a bar sees the rectangle as
    // those before it in Z order left it.
    if (id == id_left_over) left_over = c;
    else if (id >= first && id <= last) ::SendMessage(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  // A query is answered before the clamping below, so right can come back less than left when the
  // bars need more room than there is.
  if (flags & reposQuery) {
    if (rect_param) *rect_param = layout.rect;
    return;
  }
  // Too little room gives the pane a size of 0 instead of a negative one: left 120 and right 100
  // become 120 and 120.
  if (layout.rect.right < layout.rect.left) layout.rect.right = layout.rect.left;
  if (layout.rect.bottom < layout.rect.top) layout.rect.bottom = layout.rect.top;
  if (left_over)
    ::MoveWindow(left_over, layout.rect.left, layout.rect.top, layout.rect.right - layout.rect.left,
                 layout.rect.bottom - layout.rect.top, TRUE);
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CWnd* CWnd::GetDlgItem(int nID) const {
  HWND h = ::GetDlgItem(m_hWnd, nID);
  return h ? FromHandle(h) : nullptr;
}

void CWnd::SetDlgItemText(int nID, const char* text) { ::SetDlgItemText(m_hWnd, nID, text); }

int CWnd::GetDlgItemText(int nID, char* buffer, int size) const {
  return ::GetDlgItemText(m_hWnd, nID, buffer, size);
}

int CWnd::GetDlgItemText(int nID, CString& text) const {
  // Emptied first, so a missing control leaves no old text behind beside the returned 0.
  text.Empty();
  HWND item = ::GetDlgItem(m_hWnd, nID);
  if (!item) return 0;
  FromHandle(item)->GetWindowText(text);
  return text.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT value, BOOL is_signed) { ::SetDlgItemInt(m_hWnd, nID, value, is_signed); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* translated, BOOL is_signed) const {
  return ::GetDlgItemInt(m_hWnd, nID, translated, is_signed);
}

void CWnd::CheckDlgButton(int nID, UINT check) { ::CheckDlgButton(m_hWnd, nID, check); }

UINT CWnd::IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }

void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }

// Turns edges into a size: 10, 20, 110, 70 puts the window at 10, 20 with width 100 and height 50.
void CWnd::MoveWindow(const RECT* rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  // A null after becomes the null handle, which Win32 reads as HWND_TOP; pass SWP_NOZORDER to
  // leave the order alone.
  return ::SetWindowPos(m_hWnd, AfxSafeHwnd(after), x, y, cx, cy, flags);
}

void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }

void CWnd::ClientToScreen(RECT* rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ClientToScreen(m_hWnd, &a);
  ::ClientToScreen(m_hWnd, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(RECT* rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ScreenToClient(m_hWnd, &a);
  ::ScreenToClient(m_hWnd, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::ValidateRect(const RECT* rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }

// The object returned is that of the window that had the focus before, not this one; null when
// there was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetNextWindow(UINT flag) const { return FromHandle(::GetWindow(m_hWnd, flag)); }

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)); }

namespace {

// Shared by both style setters. Bits are removed before others are added, so a bit in both masks
// ends up set: old 6, remove 2, add 1 gives 5. FALSE means that nothing changed, and then flags
// are not applied either.
BOOL modify(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags) {
  const DWORD old = static_cast<DWORD>(::GetWindowLong(hwnd, index));
  const DWORD now = (old & ~remove) | add;
  if (now == old) return FALSE;
  ::SetWindowLong(hwnd, index, static_cast<LONG>(now));
  // The fixed bits keep size, place and order, so the zeros are ignored and only the caller's
  // flags, such as SWP_FRAMECHANGED, take effect.
  if (flags) ::SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return modify(m_hWnd, GWL_STYLE, remove, add, flags); }
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return modify(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

HMENU CWnd::GetMenu() const { return ::GetMenu(m_hWnd); }
BOOL CWnd::SetMenu(HMENU menu) { return ::SetMenu(m_hWnd, menu); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }

void CWnd::SetFont(HFONT font, BOOL redraw) {
  ::SendMessage(m_hWnd, WM_SETFONT, static_cast<WPARAM>(font.raw()), redraw);
}

HFONT CWnd::GetFont() const { return HFONT{static_cast<WORD>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0))}; }

// Success gives back the caller's own id and failure 0, so use a nonzero id to tell them apart.
UINT CWnd::SetTimer(UINT id, UINT elapse_ms) { return win::SetWindowTimer(m_hWnd, id, elapse_ms) ? id : 0; }
BOOL CWnd::KillTimer(UINT id) { return win::KillWindowTimer(m_hWnd, id) ? TRUE : FALSE; }

void CWnd::CenterWindow(CWnd* alternate) {
  RECT me;
  ::GetWindowRect(m_hWnd, &me);
  RECT over{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  HWND center = AfxSafeHwnd(alternate);
  // A child is centred over its parent, any other window over its owner.
  if (!center) center = (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  // A hidden or minimised window is no use as a centre, so the screen rectangle stays in force,
  // even when alternate was given.
  if (center && ::IsWindowVisible(center) && !::IsIconic(center)) ::GetWindowRect(center, &over);
  const int w = me.right - me.left, h = me.bottom - me.top;
  // With over from 100 to 500 and a width of 200, x is (100 + 500 - 200) / 2 = 200.
  int x = (over.left + over.right - w) / 2;
  int y = (over.top + over.bottom - h) / 2;
  // Keep the whole window on the screen.
  const int sx = ::GetSystemMetrics(SM_CXSCREEN), sy = ::GetSystemMetrics(SM_CYSCREEN);
  if (x + w > sx) x = sx - w;
  if (y + h > sy) y = sy - h;
  // The left and top edges are corrected last, so a window larger than the screen shows its upper
  // left corner.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // All the sums so far are in screen coordinates, but a child is positioned in its parent's
  // client coordinates.
  if (GetStyle() & WS_CHILD) {
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, HWND{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) {
  std::string title;
  // title is declared outside this block because caption points into it until the message box has
  // closed.
  if (!caption) {
    CString own;
    CWnd* top = GetTopLevelParent();
    if (top) top->GetWindowText(own);
    title = static_cast<const char*>(own);
    caption = title.c_str();
  }
  return ::MessageBox(m_hWnd, text, caption, type);
}
