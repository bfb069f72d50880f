// The window object behind an HWND, for the modules of the window layer only.
//
// window.cpp owns the table and the tree; wndpos.cpp (geometry, visibility,
// z-order), input.cpp (focus, capture, activation, input), paint.cpp (update
// regions) and defwnd.cpp (the default procedure) read and change the fields
// here. Nothing outside platform/win includes this header: everything a
// program or a display host needs has a public call in window.h, wndpos.h,
// input.h, paint.h or the control headers. One thread only; never keep a
// Window* across a call into a window procedure (the window may be gone).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/window.h"
#include "platform/win/windef.h"

struct WINDOWPOS;

namespace win::detail {

struct WndClass {
  WNDCLASS wc;  // the names point at the strings below
  std::string name;
  std::string menu_name;
  bool has_menu_name = false;
  ATOM atom = 0;
  int windows = 0;
  std::vector<BYTE> extra;  // cbClsExtra bytes
};

// One scroll bar of a window (WS_HSCROLL / WS_VSCROLL) or of a SCROLLBAR
// control.
struct ScrollBar {
  int min = 0;
  int max = 100;
  int pos = 0;
  UINT disabled = 0;  // ESB_DISABLE_* arrows
};

struct Window {
  WndClass* cls = nullptr;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  // The window and client rectangles in the parent's client coordinates
  // (screen coordinates for a window without a parent).
  RECT rect;
  RECT client;
  RECT normal;  // the restored rectangle while minimised or maximised
  HWND parent;  // the parent of a WS_CHILD window, else the owner
  std::vector<HWND> children;  // child and owned windows, oldest first
  std::vector<HWND> zorder;    // WS_CHILD children, topmost first
  WORD id = 0;
  HMENU menu;
  HMENU sysmenu;
  HINSTANCE inst;
  std::vector<BYTE> extra;  // cbWndExtra bytes of window words
  bool destroying = false;
  bool placeholder = false;  // keeps a reserved handle value out of use
  bool desktop = false;
  bool sized = false;        // WM_SIZE / WM_MOVE went out after creation
  // Painting: the update rectangle (client coordinates) waiting for a
  // WM_PAINT, and the one handed out with a WM_PAINT taken from the queue
  // and not yet ended by BeginPaint.
  RECT update;
  bool erase = false;
  bool ncpaint = false;
  RECT handed;
  bool handed_erase = false;
  bool handed_nc = false;
  bool internal_paint = false;
  bool redraw_off = false;  // WM_SETREDRAW FALSE
  // Non-client scroll bars.
  ScrollBar hscroll;
  ScrollBar vscroll;
  std::unique_ptr<WindowData> data;
};

// The window of a handle, or null (placeholders and the broadcast value
// are no windows).
Window* Wnd(HWND h);
WndClass* ClassOf(HWND h);

// Top-level windows (no parent, or a WS_CHILD window whose parent was taken
// away), topmost first; the desktop window is not among them.
std::vector<HWND>& TopZOrder();

// Geometry helpers shared by the modules (wndpos.cpp).
inline bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top, a.right < b.right ? a.right : b.right,
         a.bottom < b.bottom ? a.bottom : b.bottom};
  if (IsEmpty(r)) r = RECT{};
  return r;
}
inline RECT Union(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
              a.bottom > b.bottom ? a.bottom : b.bottom};
}
inline RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
inline bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The screen position of the window's client origin.
POINT ClientOrigin(HWND h);
// The window rectangle in screen coordinates.
RECT ScreenRect(HWND h);
// The client rectangle computed for a window rectangle (what WM_NCCALCSIZE
// answers by default), in the same coordinates.
RECT DefaultClientRect(HWND h, const RECT& window_rect);

// Asks the window for its client rectangle (WM_NCCALCSIZE) and keeps it;
// sends the WM_SIZE and WM_MOVE that follow creation (wndpos.cpp).
void RecalcClient(HWND h);
void SendSizeAndMove(HWND h);

// The deepest window under a screen point and its WM_NCHITTEST answer
// (HTERROR for a disabled top-level window); the default handling of
// WM_WINDOWPOSCHANGED (wndpos.cpp).
HWND HitWindow(POINT screen, int* hit);
void WindowPosChanged(HWND h, const WINDOWPOS* wp);
// Bringing the window to the top would change the z-order.
bool ZOrderWouldChange(HWND h);

// Called by window.cpp as a window goes: focus, capture, activation and
// caret let go of it (input.cpp), pending paint is dropped (paint.cpp).
void InputWindowGone(HWND h);
void CaretWindowGone(HWND h);
void MenusWindowGone(HWND h);

// The focus, capture and active window may have to move when a window is
// hidden or disabled (input.cpp).
void WindowHidden(HWND h);
void WindowDisabled(HWND h);

// Lets the host know (host.h); cheap when the host ignores it.
void Changed(HWND h, UINT what);

}  // namespace win::detail
