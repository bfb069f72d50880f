// Scroll bars: ranges and positions of window bars and SCROLLBAR controls,
// showing and hiding a window's bars, the parts of a bar under a point, the
// control's mouse and keyboard handling, the tracking of a window bar and
// the drawing of both. Called by the programs, defwnd.cpp (a window's own
// bars) and the display host (ScrollBarInput).
#include "platform/win/scrollbar.h"

#include <algorithm>

#include "platform/win/controls.h"
#include "platform/win/ctlpaint.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

using win::detail::ScrollBar;
using win::detail::Window;
using win::detail::Wnd;

// Keeps the range and position of scroll bars, draws them, and turns mouse and key input into
// scroll messages. A window's own bars store their state in the Window, a SCROLLBAR control in
// this structure, attached at WM_NCCREATE; bar_of hides the difference. Painting, hit testing and
// dragging share the geometry that parts computes from that state. Input never moves the stored
// position: notify sends WM_HSCROLL or WM_VSCROLL, and the thumb moves when the receiver calls
// SetScrollPos or SetScrollRange. Such a handler may also destroy the window, so state is fetched
// again after a send before it is used.
struct ScrollCtl : win::WindowData {
  ScrollBar bar;
  bool tracking = false;  // the thumb is being dragged
  int track_pos = 0;      // where it stands for now
  int start_pos = 0;      // the position and the point where it was taken
  POINT from;
  UINT pressed = 0xFFFF;  // the SB_ code of the part held down
};

ScrollCtl* ctl(HWND h) { return win::WindowDataOf<ScrollCtl>(h); }

// The pointer leads into the window's own state and is good only while that window lives. SB_BOTH
// names no single bar and gives null, as an unknown window does.
ScrollBar* bar_of(HWND h, int bar) {
  Window* w = Wnd(h);
  if (!w) return nullptr;
  if (bar == SB_CTL) {
    ScrollCtl* c = ctl(h);
    return c ? &c->bar : nullptr;
  }
  if (bar == SB_HORZ) return &w->hscroll;
  if (bar == SB_VERT) return &w->vscroll;
  return nullptr;
}

bool vertical(HWND h, int bar) {
  if (bar == SB_CTL) {
    Window* w = Wnd(h);
    return w && (w->style & SBS_VERT);
  }
  return bar == SB_VERT;
}

// A control's bar is its client area, while a window's bar lies in the frame and needs RDW_FRAME
// to be repainted. Both report the change through Changed, so callers need not do so again.
void redraw(HWND h, int bar) {
  if (bar == SB_CTL)
    InvalidateRect(h, nullptr, TRUE);
  else
    RedrawWindow(h, nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  win::detail::Changed(h, win::kChangeScroll);
}

// The parts of a bar in its own rectangle: the two arrows, the thumb and
// the troughs between.
struct Parts {
  RECT up, down, thumb, page_up, page_down;
  int track_start = 0;  // first and last pixel the thumb's start can take
  // How far the thumb's start can travel: the room between the arrows less the thumb. drag_pos
  // divides by it.
  int track_len = 0;
};

// Works along the bar's length, and span turns the distances back into rectangles. A vertical bar
// 16 wide and 116 long with a 16-pixel thumb has arrows of 16 and room 84, so track_len is 68. At
// position 50 of 0 to 100 the thumb starts at 16 + 50 * 68 / 100 = 50, with troughs at 16 to 50
// and 66 to 100.
Parts parts(const RECT& r, bool vert, const ScrollBar& b) {
  Parts p;
  const LONG len = vert ? r.bottom - r.top : r.right - r.left;
  const LONG thick = vert ? r.right - r.left : r.bottom - r.top;
  // On a short bar the arrows share the length: 20 long and 16 thick gives two of 10 and no room
  // between.
  LONG arrow = std::min<LONG>(thick, len / 2);
  LONG thumb = vert ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
  const LONG room = len - 2 * arrow;
  // A thumb that does not fit is dropped, and the two troughs then meet in the middle of the bar.
  if (thumb > room) thumb = 0;
  const LONG start = arrow;
  LONG at = start;
  if (b.max > b.min && thumb > 0)
    at = start + static_cast<LONG>(static_cast<long long>(b.pos - b.min) * (room - thumb) / (b.max - b.min));
  auto span = [&](LONG a, LONG z) {
    return vert ? RECT{r.left, r.top + a, r.right, r.top + z} : RECT{r.left + a, r.top, r.left + z, r.bottom};
  };
  p.up = span(0, arrow);
  p.down = span(len - arrow, len);
  p.thumb = thumb > 0 && b.max > b.min ? span(at, at + thumb) : RECT{};
  p.page_up = span(arrow, thumb > 0 ? at : len / 2);
  p.page_down = span(thumb > 0 ? at + thumb : len / 2, len - arrow);
  p.track_start = start;
  p.track_len = room - thumb;
  return p;
}

// The SB_LINEUP and SB_PAGEUP codes serve horizontal bars too, where the same values mean left.
// 0xFFFF stands for no part.
UINT part_at(const Parts& p, POINT pt) {
  if (win::detail::Contains(p.up, pt)) return SB_LINEUP;
  if (win::detail::Contains(p.down, pt)) return SB_LINEDOWN;
  if (win::detail::Contains(p.thumb, pt)) return SB_THUMBTRACK;
  if (win::detail::Contains(p.page_up, pt)) return SB_PAGEUP;
  if (win::detail::Contains(p.page_down, pt)) return SB_PAGEDOWN;
  return 0xFFFF;
}

// The position the thumb stands for when dragged by `offset` pixels.
int drag_pos(const Parts& p, const ScrollBar& b, int start_pos, int offset) {
  // Without travel or range there is nothing to divide by, so the position stays as it is.
  if (p.track_len <= 0 || b.max <= b.min) return b.pos;
  // Position to pixels, add the drag, then back. With range 0 to 100, track 68 and start 50, a
  // drag of 10 gives 34 + 10 = 44 pixels and position 44 * 100 / 68 = 64. The offset counts from
  // where the thumb was taken, so rounding does not add up from move to move, and the clamp holds
  // the thumb at the ends.
  long long from_start = static_cast<long long>(start_pos - b.min) * p.track_len / (b.max - b.min) + offset;
  from_start = std::clamp<long long>(from_start, 0, p.track_len);
  return b.min + static_cast<int>(from_start * (b.max - b.min) / p.track_len);
}

// A control tells its parent, with its own handle in the high word of lParam; a window's bar tells
// the window itself, with 0 there. The position travels in 16 bits, so -1 arrives as 65535. The
// send returns after the handler has run, by which time the window or its range may have changed.
void notify(HWND h, int bar, UINT code, int pos) {
  if (bar == SB_CTL) {
    HWND parent = GetParent(h);
    Window* w = Wnd(h);
    if (!parent || !w) return;
    SendMessage(parent, (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL, code,
                MAKELPARAM(static_cast<WORD>(pos), h.raw()));
  } else {
    SendMessage(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(static_cast<WORD>(pos), 0));
  }
}

// The trough is filled first and the parts are laid over it. A disabled bar greys both arrows and
// shows no thumb; the bits in b.disabled grey one arrow each.
void paint_bar(HDC dc, const RECT& r, bool vert, const ScrollBar& b, bool enabled, HBRUSH trough, UINT pressed) {
  FillRect(dc, &r, trough);
  Parts p = parts(r, vert, b);
  const COLORREF glyph = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  win::detail::DrawButtonFace(dc, p.up, pressed == SB_LINEUP, false);
  win::detail::DrawArrow(dc, p.up, vert ? 0 : 2, (b.disabled & ESB_DISABLE_LTUP) ? GetSysColor(COLOR_GRAYTEXT) : glyph);
  win::detail::DrawButtonFace(dc, p.down, pressed == SB_LINEDOWN, false);
  win::detail::DrawArrow(dc, p.down, vert ? 1 : 3,
                         (b.disabled & ESB_DISABLE_RTDN) ? GetSysColor(COLOR_GRAYTEXT) : glyph);
  if (enabled && !win::detail::IsEmpty(p.thumb)) win::detail::DrawButtonFace(dc, p.thumb, false, false);
}

// ---- The control ----

RECT client_rect(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return r;
}

// The casts to short keep the sign. With the mouse captured, a point can lie left of or above the
// client area, and 0xFFFB must read as -5, not 65531.
POINT point_of(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

LRESULT control_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  ScrollCtl* c = ctl(h);
  switch (m) {
    case WM_NCCREATE:
      // The state exists from here on; a message that comes earlier finds c null, which is why the
      // cases below test it.
      win::SetWindowData(h, std::make_unique<ScrollCtl>());
      return DefWindowProc(h, m, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click.
    // Treating it as a press keeps fast clicking on an arrow from losing steps.
    case WM_LBUTTONDBLCLK: {
      if (!c || (Wnd(h)->style & SBS_SIZEBOX)) return 0;
      const POINT pt = point_of(lParam);
      UINT part = part_at(parts(client_rect(h), vertical(h, SB_CTL), c->bar), pt);
      if (part == 0xFFFF) return 0;
      SetCapture(h);
      if (Wnd(h)->style & WS_TABSTOP) SetFocus(h);
      // Changing capture and focus sends messages whose handlers may destroy this control, so its
      // state is looked up again.
      if (!(c = ctl(h))) return 0;
      c->pressed = part;
      if (part == SB_THUMBTRACK) {
        c->tracking = true;
        // Nothing is sent when the thumb is taken; the first SB_THUMBTRACK waits until the
        // position differs from this one.
        c->track_pos = c->start_pos = c->bar.pos;
        c->from = pt;
        return 0;
      }
      InvalidateRect(h, nullptr, FALSE);
      // The pressed part is recorded before this send, so a repaint from inside the handler
      // already shows it. c is not used afterwards.
      notify(h, SB_CTL, part, c->bar.pos);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (c && c->tracking && GetCapture() == h) {
        const POINT pt = point_of(lParam);
        const bool vert = vertical(h, SB_CTL);
        int pos = drag_pos(parts(client_rect(h), vert, c->bar), c->bar, c->start_pos,
                           vert ? pt.y - c->from.y : pt.x - c->from.x);
        // Several pixels can stand for the same position, and the parent hears of it only when it
        // changes.
        if (pos != c->track_pos) {
          c->track_pos = pos;
          notify(h, SB_CTL, SB_THUMBTRACK, pos);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (c && GetCapture() == h) {
        ReleaseCapture();
        // Releasing the capture can send messages too, so the state is fetched anew.
        if (!(c = ctl(h))) return 0;
        c->pressed = 0xFFFF;
        InvalidateRect(h, nullptr, FALSE);
        if (c->tracking) {
          // Cleared before the send, so a mouse move handled during the parent's reaction is not
          // taken as more dragging.
          c->tracking = false;
          notify(h, SB_CTL, SB_THUMBPOSITION, c->track_pos);
        }
        // Ends any press, not just a drag. The position is read afresh because the parent may just
        // have set it.
        if ((c = ctl(h))) notify(h, SB_CTL, SB_ENDSCROLL, c->bar.pos);
      }
      return 0;
    case WM_KEYDOWN: {
      if (!c) return 0;
      UINT code = 0xFFFF;
      switch (wParam) {
        // Both pairs of arrow keys work whichever way the bar lies.
        case VK_UP:
        case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN:
        case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
      }
      if (code != 0xFFFF) notify(h, SB_CTL, code, c->bar.pos);
      return 0;
    }
    case WM_KEYUP:
      // The same keys as in WM_KEYDOWN, so that a series of repeated key steps is closed by one
      // SB_ENDSCROLL.
      if (c && (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT ||
                wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END))
        notify(h, SB_CTL, SB_ENDSCROLL, c->bar.pos);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (dc && c) {
        RECT r = client_rect(h);
        HBRUSH trough = win::detail::ControlColors(h, dc, CTLCOLOR_SCROLLBAR);
        if (Wnd(h)->style & SBS_SIZEBOX)
          FillRect(dc, &r, win::SysColorBrush(COLOR_BTNFACE));
        else
          paint_bar(dc, r, vertical(h, SB_CTL), c->bar, IsWindowEnabled(h) != FALSE, trough, c->pressed);
      }
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, m, wParam, lParam);
}

}  // namespace

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL draw) {
  ScrollBar* b = bar_of(hwnd, bar);
  if (!b) return 0;
  int old = b->pos;
  // std::clamp needs its bounds in order, and a range may be given with min above max.
  b->pos = std::clamp(pos, std::min(b->min, b->max), std::max(b->min, b->max));
  if (b->pos != old || draw) {
    if (draw) redraw(hwnd, bar);
    else win::detail::Changed(hwnd, win::kChangeScroll);
  }
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  ScrollBar* b = bar_of(hwnd, bar);
  return b ? b->pos : 0;
}

void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL draw) {
  ScrollBar* b = bar_of(hwnd, bar);
  if (!b) return;
  b->min = min;
  b->max = max;
  b->pos = std::clamp(b->pos, std::min(min, max), std::max(min, max));
  if (bar != SB_CTL) {
    // An empty range takes a window's bar away; a real one brings it back.
    Window* w = Wnd(hwnd);
    const DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    const bool shown = (w->style & bit) != 0;
    // Acts only when visibility has to change. ShowScrollBar then recalculates the frame and
    // reports the change, whatever draw says, so nothing is left to do here.
    if (shown != (min != max)) {
      ShowScrollBar(hwnd, bar, min != max);
      return;
    }
  }
  if (draw) redraw(hwnd, bar);
  else win::detail::Changed(hwnd, win::kChangeScroll);
}

void GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  ScrollBar* b = bar_of(hwnd, bar);
  if (min) *min = b ? b->min : 0;
  if (max) *max = b ? b->max : 0;
}

void ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = Wnd(hwnd);
  if (!w) return;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return;
  }
  DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  // An unchanged style stops here and spares the window a frame recalculation.
  if (style == w->style) return;
  w->style = style;
  win::detail::Changed(hwnd, win::kChangeScroll | win::kChangeStyle);
  // Leaves place, size, order and activation alone; SWP_FRAMECHANGED makes the window work out its
  // client area again with or without the bar.
  SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (bar == static_cast<UINT>(SB_BOTH)) {
    BOOL a = EnableScrollBar(hwnd, SB_HORZ, arrows);
    // Called on its own line so that a TRUE from the horizontal bar does not skip the vertical
    // one.
    BOOL b = EnableScrollBar(hwnd, SB_VERT, arrows);
    return a || b;
  }
  ScrollBar* b = bar_of(hwnd, static_cast<int>(bar));
  if (!b || b->disabled == arrows) return FALSE;
  b->disabled = arrows;
  redraw(hwnd, static_cast<int>(bar));
  return TRUE;
}

namespace win {

void ScrollBarInput(HWND hwnd, int bar, UINT code, int pos) {
  if (!IsWindow(hwnd)) return;
  notify(hwnd, bar, code, pos);
}

}  // namespace win

namespace win::detail {

void RegisterScrollBarClass() {
  WNDCLASS wc;
  // The redraw styles repaint the whole bar on a size change, since the place of its parts depends
  // on its length.
  wc.style = CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
  wc.lpfnWndProc = control_proc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  wc.lpszClassName = "SCROLLBAR";
  RegisterClass(&wc);
}

void PaintWindowScrollBar(HWND hwnd, HDC dc, int bar, const RECT& rect) {
  ScrollBar* b = bar_of(hwnd, bar);
  if (!b) return;
  paint_bar(dc, rect, bar == SB_VERT, *b, IsWindowEnabled(hwnd) != FALSE, SysColorBrush(COLOR_SCROLLBAR), 0xFFFF);
}

// Handles a press on a window's own bar from start to end and returns when it is over; screen is
// in screen coordinates.
void ClickWindowScrollBar(HWND hwnd, int bar, POINT screen) {
  ScrollBar* b = bar_of(hwnd, bar);
  if (!b) return;
  const win::NonClientLayout l = GetNonClientLayout(hwnd);
  RECT sr = ScreenRect(hwnd);
  // The layout is relative to the window's corner, so it is moved to the screen to match the
  // point. It stays fixed for the whole drag.
  RECT r = Offset(bar == SB_VERT ? l.vscroll : l.hscroll, sr.left, sr.top);
  const bool vert = bar == SB_VERT;
  Parts p = parts(r, vert, *b);
  UINT part = part_at(p, screen);
  if (part == 0xFFFF) return;
  if (part != SB_THUMBTRACK) {
    notify(hwnd, bar, part, b->pos);
    // One click gives one step and its end, with no repeat while the button is held.
    if (IsWindow(hwnd)) notify(hwnd, bar, SB_ENDSCROLL, GetScrollPos(hwnd, bar));
    return;
  }
  // Dragging the thumb: a loop of its own over the mouse messages, until the
  // button is let go (or nothing more can come).
  const int start = b->pos;
  int pos = start;
  SetCapture(hwnd);
  for (;;) {
    MSG m;
    if (GetMessage(&m, HWND{}, 0, 0) <= 0) {
      // This loop has taken the quit message away from the program's main loop, so it is posted
      // again for that loop to end as well.
      if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT at = m.pt;
      // Looked up at each message, because handlers may have changed the range or destroyed the
      // window. With no bar left, pos keeps its last value.
      if ((b = bar_of(hwnd, bar))) {
        Parts now = parts(r, vert, *b);
        pos = drag_pos(now, *b, start, vert ? at.y - screen.y : at.x - screen.x);
      }
      // Leaves after pos has taken in the release point, so SB_THUMBPOSITION below carries the
      // final place.
      if (m.message == WM_LBUTTONUP) break;
      notify(hwnd, bar, SB_THUMBTRACK, pos);
      if (!IsWindow(hwnd)) return;
      continue;
    }
    // Keys are dropped during a drag.
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) continue;
    TranslateMessage(&m);
    // Other messages go on as usual, so painting continues during the drag; a handler may destroy
    // the window, hence the test that follows.
    DispatchMessage(&m);
    if (!IsWindow(hwnd)) return;
  }
  // Another window may have taken the capture meanwhile, and it must not lose it here.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  notify(hwnd, bar, SB_THUMBPOSITION, pos);
  if (IsWindow(hwnd)) notify(hwnd, bar, SB_ENDSCROLL, GetScrollPos(hwnd, bar));
}

}  // namespace win::detail
