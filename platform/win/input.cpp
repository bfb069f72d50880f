// Focus, activation, capture and enabled state; key and mouse state; mouse
// and keyboard input routed into posted messages; the caret. Called by the
// programs, the display host (the *Input calls), the message queue (each key
// and mouse message it hands out) and window.cpp / wndpos.cpp as windows
// go, hide and get disabled.
#include "platform/win/input.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "platform/win/host.h"
#include "platform/win/loop.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

using win::detail::Window;
using win::detail::Wnd;

struct Click {
  UINT message = 0;
  HWND hwnd;
  DWORD time = 0;
  POINT pt;
};

struct Input {
  HWND focus;
  HWND active;
  HWND capture;
  std::array<BYTE, 256> keys{};   // as of the last message taken
  std::array<BYTE, 256> async{};  // now: 0x80 down, 0x01 pressed since the last GetAsyncKeyState
  POINT cursor;
  UINT dblclk_time = 500;
  Click last_click;
  DWORD msg_pos = 0;
  LONG msg_time = 0;
  win::CaretState caret;
  int caret_hidden = 0;  // the caret shows when this is 0
  UINT blink = 530;
};

Input& input() {
  static Input in;
  return in;
}

HWND top_level(HWND h) {
  Window* w = Wnd(h);
  while (w && (w->style & WS_CHILD) && Wnd(w->parent)) {
    h = w->parent;
    w = Wnd(h);
  }
  return w ? h : HWND{};
}

bool in_subtree(HWND root, HWND h) { return h && (h == root || IsChild(root, h)); }

bool can_activate(HWND h, HWND except) {
  Window* w = Wnd(h);
  return w && h != except && !w->desktop && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE) &&
         !(w->style & (WS_DISABLED | WS_MINIMIZE)) && !in_subtree(except, h);
}

HWND activate(HWND h, WPARAM how);

// Another window to activate when h stops being active: its owner, else the
// topmost window that can be.
void activate_other(HWND h) {
  Window* w = Wnd(h);
  HWND next;
  if (w && !(w->style & WS_CHILD) && can_activate(w->parent, h)) next = w->parent;
  if (!next)
    for (HWND t : win::detail::TopZOrder())
      if (can_activate(t, h)) {
        next = t;
        break;
      }
  activate(next, WA_ACTIVE);
}

HWND activate(HWND h, WPARAM how) {
  Input& in = input();
  HWND old = in.active;
  if (old == h) return old;
  if (h && !Wnd(h)) return HWND{};
  if (Wnd(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(h.raw(), IsIconic(old) ? 1 : 0));
    if (in.active != old) return old;  // activation moved on meanwhile
    if (in_subtree(old, in.focus)) SetFocus(HWND{});
  }
  if (h && !Wnd(h)) h = HWND{};
  in.active = h;
  if (!Wnd(old)) {
    // The program becomes active.
    for (HWND t : win::TopLevelWindows()) SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
  }
  if (Wnd(old)) win::detail::Changed(old, win::kChangeActive);
  if (!h) {
    for (HWND t : win::TopLevelWindows()) SendMessage(t, WM_ACTIVATEAPP, FALSE, 0);
    return old;
  }
  if (win::detail::ZOrderWouldChange(h)) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (in.active != h || !Wnd(h)) return old;
  SendMessage(h, WM_NCACTIVATE, TRUE, 0);
  SendMessage(h, WM_ACTIVATE, how, MAKELPARAM(Wnd(old) ? old.raw() : 0, IsIconic(h) ? 1 : 0));
  if (Wnd(h)) win::detail::Changed(h, win::kChangeActive);
  return old;
}

WPARAM mouse_keys() {
  const auto& a = input().async;
  WPARAM k = 0;
  if (a[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
  if (a[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
  if (a[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
  if (a[VK_SHIFT] & 0x80) k |= MK_SHIFT;
  if (a[VK_CONTROL] & 0x80) k |= MK_CONTROL;
  return k;
}

UINT button_vk(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCLBUTTONDBLCLK: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCRBUTTONDBLCLK: return VK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_NCMBUTTONDBLCLK: return VK_MBUTTON;
  }
  return 0;
}

bool is_down(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
         m == WM_NCMBUTTONDOWN || m == WM_NCLBUTTONDBLCLK || m == WM_NCRBUTTONDBLCLK || m == WM_NCMBUTTONDBLCLK;
}

void caret_changed() {
  const win::CaretState& c = input().caret;
  if (Wnd(c.hwnd)) win::detail::Changed(c.hwnd, win::kChangeCaret);
}

}  // namespace

// ---- Focus and activation ----

HWND SetFocus(HWND hwnd) {
  Input& in = input();
  const HWND before = in.focus;
  if (hwnd) {
    if (!Wnd(hwnd)) return HWND{};
    if (hwnd == in.focus) return before;
    HWND top = top_level(hwnd);
    if (top != in.active) {
      activate(top, WA_ACTIVE);
      if (!Wnd(hwnd)) return before;
    }
  }
  if (in.focus == hwnd) return before;
  HWND old = in.focus;
  in.focus = hwnd;
  if (Wnd(old)) {
    SendMessage(old, WM_KILLFOCUS, hwnd.raw(), 0);
    win::detail::Changed(old, win::kChangeFocus);
  }
  if (in.focus != hwnd) return before;  // changed meanwhile
  if (hwnd && Wnd(hwnd)) {
    SendMessage(hwnd, WM_SETFOCUS, Wnd(old) ? old.raw() : 0, 0);
    win::detail::Changed(hwnd, win::kChangeFocus);
  }
  return before;
}

HWND GetFocus() { return Wnd(input().focus) ? input().focus : HWND{}; }

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd && !Wnd(hwnd)) return HWND{};
  HWND old = activate(top_level(hwnd), WA_ACTIVE);
  return Wnd(old) ? old : HWND{};
}

HWND GetActiveWindow() { return Wnd(input().active) ? input().active : HWND{}; }

HWND SetCapture(HWND hwnd) {
  Input& in = input();
  HWND old = Wnd(in.capture) ? in.capture : HWND{};
  if (!Wnd(hwnd)) return old;
  in.capture = hwnd;
  if (old != hwnd) {
    if (old) win::detail::Changed(old, win::kChangeCapture);
    win::detail::Changed(hwnd, win::kChangeCapture);
  }
  return old;
}

void ReleaseCapture() {
  Input& in = input();
  HWND old = in.capture;
  in.capture = HWND{};
  if (Wnd(old)) win::detail::Changed(old, win::kChangeCapture);
}

HWND GetCapture() { return Wnd(input().capture) ? input().capture : HWND{}; }

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Wnd(hwnd);
  if (!w) return FALSE;
  const bool was_disabled = (w->style & WS_DISABLED) != 0;
  if (enable && was_disabled) {
    w->style &= ~WS_DISABLED;
    win::detail::Changed(hwnd, win::kChangeEnabled);
    SendMessage(hwnd, WM_ENABLE, TRUE, 0);
  } else if (!enable && !was_disabled) {
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    if (!(w = Wnd(hwnd))) return FALSE;
    w->style |= WS_DISABLED;
    win::detail::WindowDisabled(hwnd);
    win::detail::Changed(hwnd, win::kChangeEnabled);
    SendMessage(hwnd, WM_ENABLE, FALSE, 0);
  }
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = Wnd(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

namespace win::detail {

void WindowHidden(HWND h) {
  Input& in = input();
  if (in_subtree(h, in.focus)) {
    Window* w = Wnd(h);
    HWND parent = w && (w->style & WS_CHILD) && Wnd(w->parent) ? w->parent : HWND{};
    SetFocus(parent);
  }
  if (in_subtree(h, in.capture)) ReleaseCapture();
  if (in.active == h) activate_other(h);
}

void WindowDisabled(HWND h) {
  Input& in = input();
  if (in_subtree(h, in.focus)) SetFocus(HWND{});
  if (in_subtree(h, in.capture)) ReleaseCapture();
}

void InputWindowGone(HWND h) {
  Input& in = input();
  if (in.focus == h) in.focus = HWND{};
  if (in.capture == h) in.capture = HWND{};
  if (in.last_click.hwnd == h) in.last_click = Click{};
  if (in.active == h) {
    in.active = HWND{};
    activate_other(h);
  }
}

void CaretWindowGone(HWND h) {
  Input& in = input();
  if (in.caret.hwnd == h) {
    in.caret = win::CaretState{};
    in.caret_hidden = 0;
  }
}

void InputTaken(const MSG& m) {
  Input& in = input();
  in.msg_pos = MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y));
  in.msg_time = static_cast<LONG>(m.time);
  UINT vk = 0;
  bool down = false;
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    vk = static_cast<UINT>(m.wParam & 0xFF);
    down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  } else if (UINT b = button_vk(m.message)) {
    vk = b;
    down = is_down(m.message);
  } else {
    return;
  }
  BYTE& k = in.keys[vk];
  if (down) {
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= static_cast<BYTE>(~0x80);
  }
}

}  // namespace win::detail

// ---- Key and mouse state ----

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE k = input().keys[static_cast<std::size_t>(vk)];
  return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

short GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE& k = input().async[static_cast<std::size_t>(vk)];
  short r = static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
  k &= static_cast<BYTE>(~0x01);
  return r;
}

void GetKeyboardState(BYTE* keys256) {
  if (!keys256) return;
  for (std::size_t i = 0; i < 256; ++i) keys256[i] = input().keys[i];
}

void SetKeyboardState(const BYTE* keys256) {
  if (!keys256) return;
  for (std::size_t i = 0; i < 256; ++i) input().keys[i] = keys256[i];
}

BOOL GetCursorPos(POINT* p) {
  if (!p) return FALSE;
  *p = input().cursor;
  return TRUE;
}

void SetCursorPos(int x, int y) { input().cursor = POINT{x, y}; }

UINT GetDoubleClickTime() { return input().dblclk_time; }

void SetDoubleClickTime(UINT ms) { input().dblclk_time = ms == 0 ? 500 : ms; }

DWORD GetMessagePos() { return input().msg_pos; }

LONG GetMessageTime() { return input().msg_time; }

// ---- The caret ----

BOOL CreateCaret(HWND hwnd, HBITMAP, int cx, int cy) {
  if (!Wnd(hwnd)) return FALSE;
  DestroyCaret();
  Input& in = input();
  in.caret = win::CaretState{hwnd, POINT{}, cx > 0 ? cx : GetSystemMetrics(SM_CXBORDER),
                             cy > 0 ? cy : GetSystemMetrics(SM_CYBORDER), false};
  in.caret_hidden = 1;
  caret_changed();
  return TRUE;
}

BOOL DestroyCaret() {
  Input& in = input();
  if (!in.caret.hwnd) return FALSE;
  HWND h = in.caret.hwnd;
  in.caret = win::CaretState{};
  in.caret_hidden = 0;
  if (Wnd(h)) win::detail::Changed(h, win::kChangeCaret);
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  Input& in = input();
  if (!in.caret.hwnd || (hwnd && hwnd != in.caret.hwnd)) return FALSE;
  if (in.caret_hidden > 0 && --in.caret_hidden == 0) {
    in.caret.visible = true;
    caret_changed();
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  Input& in = input();
  if (!in.caret.hwnd || (hwnd && hwnd != in.caret.hwnd)) return FALSE;
  if (in.caret_hidden++ == 0) {
    in.caret.visible = false;
    caret_changed();
  }
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Input& in = input();
  if (!in.caret.hwnd) return FALSE;
  if (in.caret.pos.x != x || in.caret.pos.y != y) {
    in.caret.pos = POINT{x, y};
    caret_changed();
  }
  return TRUE;
}

BOOL GetCaretPos(POINT* p) {
  if (!p) return FALSE;
  *p = input().caret.pos;
  return input().caret.hwnd ? TRUE : FALSE;
}

UINT GetCaretBlinkTime() { return input().blink; }

void SetCaretBlinkTime(UINT ms) { input().blink = ms; }

namespace win {

CaretState Caret() { return input().caret; }

// ---- Input ----

void MouseInput(UINT message, POINT pt) {
  Input& in = input();
  in.cursor = pt;
  if (const UINT vk = button_vk(message)) {
    BYTE& a = in.async[vk];
    if (is_down(message))
      a = 0x81;
    else
      a &= static_cast<BYTE>(~0x80);
  }
  detail::RawInput raw;
  raw.kind = detail::RawKind::kMouse;
  raw.message = message;
  raw.pt = pt;
  raw.wParam = mouse_keys();
  raw.time = GetTickCount();
  detail::PostRawInput(raw);
}

void KeyInput(UINT vk, bool down, int repeat) {
  Input& in = input();
  vk &= 0xFF;
  const bool was_down = (in.async[vk] & 0x80) != 0;
  if (down)
    in.async[vk] = 0x81;
  else
    in.async[vk] &= static_cast<BYTE>(~0x80);
  const bool alt = vk == VK_MENU || (in.async[VK_MENU] & 0x80);
  const bool ctrl = (in.async[VK_CONTROL] & 0x80) != 0;
  DWORD data = static_cast<DWORD>(repeat < 1 ? 1 : repeat) & 0xFFFF;
  if (alt && !ctrl) data |= 1u << 29;
  if (was_down) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  detail::RawInput raw;
  raw.kind = detail::RawKind::kKey;
  raw.message = down ? WM_KEYDOWN : WM_KEYUP;
  raw.pt = in.cursor;
  raw.wParam = vk;
  raw.lParam = static_cast<LPARAM>(data);
  raw.sys = (alt && !ctrl) || vk == VK_F10;
  raw.time = GetTickCount();
  detail::PostRawInput(raw);
}

void CharInput(UINT ch) {
  detail::RawInput raw;
  raw.kind = detail::RawKind::kChar;
  raw.message = WM_CHAR;
  raw.pt = input().cursor;
  raw.wParam = ch;
  raw.lParam = 1;
  raw.time = GetTickCount();
  detail::PostRawInput(raw);
}

}  // namespace win

namespace win::detail {

namespace {

bool route_mouse(const RawInput& r, MSG* out) {
  Input& in = input();
  const UINT message = r.message;
  const POINT pt = r.pt;
  HWND target;
  int hit = HTCLIENT;
  const bool captured = Wnd(in.capture) != nullptr;
  if (captured) {
    target = in.capture;
  } else {
    target = HitWindow(pt, &hit);
    if (!target) return false;
    SendMessage(target, WM_SETCURSOR, target.raw(), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
    if (hit == HTERROR || !Wnd(target)) return false;  // a disabled window: nothing more
  }
  UINT m = message;
  if (is_down(message)) {
    if (!captured) {
      // Every press outside the active window itself asks first: a child
      // is never the active window, so a press in a child of the active
      // frame is asked about too (a frame activates the view clicked).
      HWND top = top_level(target);
      if (target != in.active) {
        LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, top.raw(),
                                 MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(message)));
        if (top != in.active && ma != MA_NOACTIVATE && ma != MA_NOACTIVATEANDEAT) activate(top, WA_CLICKACTIVE);
        if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT || !Wnd(target)) return false;
      }
    }
    // A second press soon after the first and near it is a double click.
    Window* w = Wnd(target);
    const bool wants = hit != HTCLIENT || (w->cls->wc.style & CS_DBLCLKS);
    const Click& last = in.last_click;
    if (wants && last.message == message && last.hwnd == target && r.time - last.time <= in.dblclk_time &&
        std::abs(pt.x - last.pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 1 &&
        std::abs(pt.y - last.pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 + 1) {
      m = message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
      in.last_click = Click{};
    } else {
      in.last_click = Click{message, target, r.time, pt};
    }
    if (hit == HTCLIENT && m == message && (w->style & WS_CHILD)) {
      // The parents hear of the press, each in its own coordinates.
      HWND c = target;
      while (Window* cw = Wnd(c)) {
        if (!(cw->style & WS_CHILD) || (cw->ex_style & WS_EX_NOPARENTNOTIFY) || !Wnd(cw->parent)) break;
        HWND p = cw->parent;
        POINT pp = pt;
        ScreenToClient(p, &pp);
        SendMessage(p, WM_PARENTNOTIFY, message, MAKELPARAM(static_cast<WORD>(pp.x), static_cast<WORD>(pp.y)));
        c = p;
      }
      if (!Wnd(target)) return false;
    }
  }
  *out = MSG{};
  out->hwnd = target;
  out->pt = pt;
  out->time = r.time;
  if (hit == HTCLIENT) {
    POINT cp = pt;
    ScreenToClient(target, &cp);
    out->message = m;
    out->wParam = r.wParam;
    out->lParam = MAKELPARAM(static_cast<WORD>(cp.x), static_cast<WORD>(cp.y));
  } else {
    out->message = m - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    out->wParam = static_cast<WPARAM>(hit);
    out->lParam = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  }
  return true;
}

}  // namespace

bool RouteInput(const RawInput& r, MSG* out) {
  if (r.kind == RawKind::kMouse) return route_mouse(r, out);
  HWND target = GetFocus();
  bool sys = r.sys;
  if (!target) {
    target = GetActiveWindow();
    sys = true;
  }
  if (!target) return false;
  *out = MSG{};
  out->hwnd = target;
  out->pt = r.pt;
  out->time = r.time;
  out->wParam = r.wParam;
  out->lParam = r.lParam;
  if (r.kind == RawKind::kChar)
    out->message = WM_CHAR;
  else
    out->message = r.message == WM_KEYDOWN ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  return true;
}

}  // namespace win::detail

namespace win {

bool KeyIsDown(UINT vk) { return vk < 256 && (input().async[vk] & 0x80); }

void SyncModifierKeys(bool shift, bool ctrl, bool alt) {
  const std::pair<UINT, bool> held[] = {{VK_SHIFT, shift}, {VK_CONTROL, ctrl}, {VK_MENU, alt}};
  for (const auto& [vk, down] : held)
    if (KeyIsDown(vk) != down) KeyInput(vk, down);
}

void ProgramDeactivated() {
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  if (GetCapture()) ReleaseCapture();
  activate(HWND{}, WA_INACTIVE);
}

void ResetInput() {
  Input& in = input();
  const UINT blink = in.blink;
  in = Input{};
  in.blink = blink;
}

}  // namespace win
