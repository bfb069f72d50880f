// CWnd: the handle maps, attaching at creation (a WH_CBT hook that catches
// the new window before its first message), AfxWndProc and the message-map
// dispatch, destruction and the default handlers.
#include "platform/afx/wnd.h"

#include "platform/afx/cmdui.h"
#include "platform/afx/ddx.h"
#include "platform/win/menu.h"

#include <memory>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()

namespace {

struct Current {
  HWND hwnd;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct State {
  std::unordered_map<HWND, CWnd*> permanent;
  std::unordered_map<HWND, CWnd*> temporary;
  std::vector<std::unique_ptr<CWnd>> temporary_owned;
  CWnd* wnd_init = nullptr;  // the object CreateEx is creating a window for
  HHOOK create_hook;
  Current current;  // the message the innermost WindowProc is handling
};

State& state() {
  static State s;
  return s;
}

LRESULT create_hook_proc(int code, WPARAM wParam, LPARAM lParam);

void ensure_default_class() {
  WNDCLASS wc;
  if (GetClassInfo(HINSTANCE{}, kAfxWndClass, &wc)) return;
  wc = WNDCLASS{};
  wc.lpfnWndProc = ::DefWindowProc;
  wc.lpszClassName = kAfxWndClass;
  RegisterClass(&wc);
}

void ensure_create_hook() {
  State& s = state();
  if (!s.create_hook) s.create_hook = SetWindowsHookEx(WH_CBT, create_hook_proc, HINSTANCE{}, GetCurrentTask());
}

}  // namespace

// What the creation hook and AfxWndProc need of CWnd's protected parts.
struct AfxWndAccess {
  // Routes the window's messages through AfxWndProc, keeping the old
  // procedure for Default().
  static bool Subclass(CWnd* wnd, HWND hwnd) {
    WNDPROC old = win::SetWindowProc(hwnd, AfxWndProc);
    if (!old) return false;
    wnd->m_pfnSuper = old == AfxWndProc ? nullptr : old;
    return true;
  }
  static LRESULT Call(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    State& s = state();
    Current saved = s.current;
    s.current = Current{hwnd, message, wParam, lParam};
    // The object may be gone when WindowProc returns (WM_NCDESTROY).
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    state().current = saved;
    return r;
  }
};

namespace {

LRESULT create_hook_proc(int code, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  if (code == HCBT_CREATEWND && s.wnd_init) {
    CWnd* wnd = s.wnd_init;
    s.wnd_init = nullptr;  // only the first window made by this CreateEx
    HWND hwnd{static_cast<WORD>(wParam)};
    if (wnd->Attach(hwnd)) AfxWndAccess::Subclass(wnd, hwnd);
  }
  return CallNextHookEx(s.create_hook, code, wParam, lParam);
}

}  // namespace

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return ::DefWindowProc(hwnd, message, wParam, lParam);
  return AfxWndAccess::Call(wnd, hwnd, message, wParam, lParam);
}

CWnd::~CWnd() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  // A temporary object is emptied before it is deleted; anything else left
  // (an object never attached) has nothing to undo.
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (CWnd* p = FromHandlePermanent(hwnd)) return p;
  if (!::IsWindow(hwnd)) return nullptr;
  State& s = state();
  auto it = s.temporary.find(hwnd);
  if (it != s.temporary.end() && it->second->m_hWnd == hwnd) return it->second;
  auto obj = std::make_unique<CWnd>();
  obj->m_hWnd = hwnd;
  CWnd* p = obj.get();
  s.temporary_owned.push_back(std::move(obj));
  s.temporary[hwnd] = p;
  return p;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& m = state().permanent;
  auto it = m.find(hwnd);
  return it == m.end() ? nullptr : it->second;
}

void CWnd::DeleteTempMap() {
  State& s = state();
  auto owned = std::move(s.temporary_owned);
  s.temporary_owned.clear();
  s.temporary.clear();
  for (auto& p : owned) p->m_hWnd = HWND{};
}

BOOL CWnd::Attach(HWND hwnd) {
  State& s = state();
  if (!hwnd || m_hWnd || s.permanent.count(hwnd)) return FALSE;
  s.permanent[hwnd] = this;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& m = state().permanent;
    auto it = m.find(h);
    if (it != m.end() && it->second == this) m.erase(it);
  }
  m_hWnd = HWND{};
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  if (!AfxWndAccess::Subclass(this, hwnd)) {
    Detach();
    return FALSE;
  }
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return HWND{};
  if (m_pfnSuper) win::SetWindowProc(m_hWnd, m_pfnSuper);
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU id_or_menu, void* param) {
  if (m_hWnd) return FALSE;
  if (!class_name) {
    ensure_default_class();
    class_name = kAfxWndClass;
  }
  ensure_create_hook();
  State& s = state();
  CWnd* outer = s.wnd_init;
  s.wnd_init = this;
  HWND h = ::CreateWindowEx(ex_style, class_name, title, style, x, y, cx, cy, parent, id_or_menu, HINSTANCE{}, param);
  // The hook clears wnd_init once it attached this object; when creation then
  // failed, OnNcDestroy has detached it and PostNcDestroy may have deleted it.
  // Refused before any window existed (an unknown class, say), the object
  // never saw a message: it still ends in PostNcDestroy, so that an object
  // that deletes itself is deleted on every failure alike.
  const bool never_attached = s.wnd_init == this;
  s.wnd_init = outer;
  if (!h && never_attached) PostNcDestroy();  // may delete this
  return h ? TRUE : FALSE;
}

BOOL CWnd::Create(const char* class_name, const char* title, DWORD style, const RECT& rect, CWnd* parent,
                  UINT nID, void* context) {
  return CreateEx(0, class_name, title, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, AfxSafeHwnd(parent), HMENU{static_cast<WORD>(nID)}, context);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  const HWND h = m_hWnd;
  State& s = state();
  const bool permanent = FromHandlePermanent(h) == this;
  // A subclassed object is detached by its own WM_NCDESTROY and may be
  // deleted there; it is not touched afterwards. That message may also come
  // later than this call's return: when the window is already being
  // destroyed further up the stack, the platform finishes it there.
  const bool routed = permanent && (m_pfnSuper || win::GetWindowProc(h) == AfxWndProc);
  BOOL r = ::DestroyWindow(h);
  if (routed) return r;
  if (!permanent) {
    m_hWnd = HWND{};  // a temporary or unmapped object is not deleted by the destruction
    return r;
  }
  // Attached without subclassing: it never sees WM_NCDESTROY, so it lets go
  // of its window here.
  auto it = s.permanent.find(h);
  if (it != s.permanent.end() && it->second == this) s.permanent.erase(it);
  m_hWnd = HWND{};
  return r;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(const char* text) { ::SetWindowText(m_hWnd, text); }

int CWnd::GetWindowText(char* buffer, int size) const { return ::GetWindowText(m_hWnd, buffer, size); }

void CWnd::GetWindowText(CString& text) const {
  int n = GetWindowTextLength();
  int got = ::GetWindowText(m_hWnd, text.GetBuffer(n), n + 1);
  text.ReleaseBuffer(got);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message);
  if (!e && message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  if (!e) return FALSE;
  AFX_MSGCALL call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  if (!e->pfn(this, call)) return FALSE;
  *result = call.result;  // `this` may be gone (WM_NCDESTROY)
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
  const Current& c = state().current;
  if (!c.hwnd || c.hwnd != m_hWnd) return 0;
  return DefWindowProc(c.message, c.wParam, c.lParam);
}

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }

void CWnd::OnDestroy() { Default(); }

void CWnd::OnClose() { Default(); }

void CWnd::OnTimer(UINT) { Default(); }

void CWnd::OnNcDestroy() {
  Default();
  Detach();
  PostNcDestroy();  // may delete this
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT nID = LOWORD(wParam);
  const HWND control{LOWORD(lParam)};
  int nCode = HIWORD(lParam);
  // Notifications of the controls UpdateData is filling are not dispatched.
  if (control && m_hWnd && AfxLockoutNotifyWindow() == m_hWnd) return TRUE;
  if (!control) {
    // A menu item or an accelerator: refused when its update handler
    // disables it (the menu may have been shown before the state changed).
    nCode = CN_COMMAND;
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

void CWnd::DoDataExchange(CDataExchange*) {}
