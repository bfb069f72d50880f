// Update regions and painting: invalidation, validation, the WM_PAINT that
// the queue hands out when it is empty, UpdateWindow, BeginPaint/EndPaint
// and ScrollWindow. Called by the programs, the controls, wndpos.cpp (what a
// move or show exposes) and the message queue.
#include "platform/win/paint.h"

#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/rect.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

using win::detail::Window;
using win::detail::Wnd;

// The client rectangle moved to a zero origin: {10, 30, 210, 130} becomes {0, 0, 200, 100}.
RECT client_area(const Window& w) { return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top}; }

// The handed_ fields do not count here. A window whose WM_PAINT was already taken is therefore not
// picked again until something new is invalidated.
bool needs_paint(const Window& w) {
  return !win::detail::IsEmpty(w.update) || w.ncpaint || w.internal_paint;
}

bool paintable(HWND h) {
  Window* w = Wnd(h);
  return w && !w->redraw_off && IsWindowVisible(h);
}

void invalidate(HWND h, const RECT* rect, UINT flags) {
  Window* w = Wnd(h);
  if (!w || !paintable(h)) return;
  RECT area = client_area(*w);
  RECT r = rect ? win::detail::Intersect(*rect, area) : area;
  // Remembered so that the notifications below go out only when a clean window becomes due;
  // further invalidations before the paint just widen the region silently.
  const bool before = needs_paint(*w);
  if (flags & RDW_INVALIDATE) {
    w->update = win::detail::Union(w->update, r);
    if ((flags & RDW_ERASE) && !win::detail::IsEmpty(r)) w->erase = true;
    if (flags & RDW_FRAME) w->ncpaint = true;
  }
  if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
  if (!before && needs_paint(*w)) {
    win::detail::Changed(h, win::kChangePaint);
    win::detail::NotifyWorkChanged();
  }
  // RDW_NOCHILDREN beats RDW_ALLCHILDREN, and RDW_ALLCHILDREN beats WS_CLIPCHILDREN.
  if ((flags & RDW_NOCHILDREN) || (!(flags & RDW_ALLCHILDREN) && (w->style & WS_CLIPCHILDREN))) return;
  // Each child gets the part that lies over it, in its own coordinates.
  const RECT target = rect ? r : area;
  std::vector<HWND> kids = w->zorder;
  for (HWND c : kids) {
    Window* cw = Wnd(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    RECT over = win::detail::Intersect(target, cw->rect);
    if (win::detail::IsEmpty(over)) continue;
    // The child's frame is due when the overlap reaches outside its client area. With target {0,
    // 0, 50, 50}, child rect {10, 10, 110, 60} and client {12, 12, 108, 58}, the overlap {10, 10,
    // 50, 50} shrinks to {12, 12, 50, 50} against the client, so frame is true. The local
    // rectangle {-2, -2, 38, 38} is then clipped to {0, 0, 38, 38} by the recursive call.
    const bool frame = !(over == win::detail::Intersect(over, cw->client));
    RECT local = win::detail::Offset(over, -cw->client.left, -cw->client.top);
    // RDW_ALLCHILDREN is added so that the damage also reaches grandchildren below a child that
    // has WS_CLIPCHILDREN.
    invalidate(c, &local, (flags & ~RDW_FRAME) | (frame || (flags & RDW_FRAME) ? RDW_FRAME : 0) | RDW_ALLCHILDREN);
  }
}

void validate(HWND h, const RECT* rect, UINT flags) {
  Window* w = Wnd(h);
  if (!w) return;
  if (!rect) {
    w->update = RECT{};
    w->erase = false;
    // Full validation also drops what a taken WM_PAINT left for BeginPaint.
    w->handed = RECT{};
    w->handed_erase = false;
  } else {
    RECT r;
    // The result must stay one rectangle. From {0, 0, 100, 100}, taking {0, 0, 100, 40} leaves {0,
    // 40, 100, 100}, while taking {20, 20, 40, 40} changes nothing.
    SubtractRect(&r, &w->update, rect);
    w->update = r;
    if (win::detail::IsEmpty(w->update)) w->erase = false;
  }
  if (flags & RDW_NOFRAME) w->ncpaint = false;
  if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> kids = w->zorder;
    for (HWND c : kids) validate(c, nullptr, flags);
  }
}

// Depth first, a parent before its children. A hidden or redraw-off window cuts off its whole
// subtree. The filter limits which window is answered, not which ones are searched.
HWND find_paint(HWND h, HWND filter) {
  Window* w = Wnd(h);
  if (!w || !(w->style & WS_VISIBLE) || w->redraw_off) return HWND{};
  if ((!filter || filter == h) && needs_paint(*w)) return h;
  std::vector<HWND> kids = w->zorder;
  for (HWND c : kids)
    if (HWND f = find_paint(c, filter)) return f;
  return HWND{};
}

void send_erase(HWND h) {
  Window* w = Wnd(h);
  if (!w || !(w->erase || w->handed_erase)) return;
  // Cleared before the send, so a handler that asks for the erase again does not recurse, and an
  // invalidation it makes is kept.
  w->erase = w->handed_erase = false;
  HDC dc = GetDC(h);
  SendMessage(h, WM_ERASEBKGND, dc.raw(), 0);
  ReleaseDC(h, dc);
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!Wnd(hwnd)) return FALSE;
  // Nothing is recorded for a window that is not paintable, yet the answer is still TRUE.
  invalidate(hwnd, rect, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!Wnd(hwnd)) return FALSE;
  validate(hwnd, rect, 0);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!Wnd(hwnd)) return FALSE;
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  RECT box;
  if (GetRgnBox(region, &box) == 0) return FALSE;
  return InvalidateRect(hwnd, &box, erase);
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  if (!Wnd(hwnd)) return FALSE;
  if (!region) return ValidateRect(hwnd, nullptr);
  RECT box;
  if (GetRgnBox(region, &box) == 0) return FALSE;
  return ValidateRect(hwnd, &box);
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = Wnd(hwnd);
  if (!w) return FALSE;
  if (paintable(hwnd) && needs_paint(*w)) {
    // The region is handed over before the send, as the queue does it; otherwise a handler that
    // skips BeginPaint would leave the window due for another WM_PAINT.
    win::detail::PaintTaken(hwnd);
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
  // The WM_PAINT handler may have destroyed the window, so the pointer is fetched again.
  if (!(w = Wnd(hwnd))) return TRUE;
  // A copy, because the children's handlers may change the z-order during the loop.
  std::vector<HWND> kids = w->zorder;
  for (HWND c : kids) UpdateWindow(c);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (!Wnd(hwnd)) return FALSE;
  // Declared at function level because rect may point to it until the end of the call.
  RECT box;
  if (!rect && region && GetRgnBox(region, &box) != 0) rect = &box;
  if (flags & (RDW_INVALIDATE | RDW_INTERNALPAINT)) invalidate(hwnd, rect, flags);
  if (flags & (RDW_VALIDATE | RDW_NOERASE | RDW_NOFRAME | RDW_NOINTERNALPAINT)) {
    if (Window* w = Wnd(hwnd)) {
      if (flags & RDW_VALIDATE) validate(hwnd, rect, flags);
      if (flags & RDW_NOERASE) w->erase = false;
      if (flags & RDW_NOFRAME) w->ncpaint = false;
      if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
    }
  }
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(hwnd);
  } else if (flags & RDW_ERASENOW) {
    if (Window* w = Wnd(hwnd)) {
      if (w->ncpaint) {
        w->ncpaint = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
      }
      send_erase(hwnd);
    }
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase) {
  Window* w = Wnd(hwnd);
  if (!w) return FALSE;
  // Includes the handed region, so a WM_PAINT handler that asks before BeginPaint still sees what
  // it has to paint.
  RECT r = win::detail::Union(w->update, w->handed);
  if (out) *out = r;
  if (erase) send_erase(hwnd);
  return win::detail::IsEmpty(r) ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Wnd(hwnd);
  if (!w || !ps) return HDC{};
  // Merges the taken region with anything invalidated since: {0, 0, 50, 50} and {40, 40, 80, 80}
  // give {0, 0, 80, 80}.
  RECT r = win::detail::Union(w->handed, w->update);
  const bool erase = w->handed_erase || w->erase;
  const bool nc = w->handed_nc || w->ncpaint;
  // All state is cleared before any message goes out, so what the WM_NCPAINT or WM_ERASEBKGND
  // handler invalidates survives for the next WM_PAINT.
  w->handed = w->update = RECT{};
  w->handed_erase = w->erase = false;
  w->handed_nc = w->ncpaint = false;
  w->internal_paint = false;
  // Balanced by the ShowCaret in EndPaint.
  HideCaret(hwnd);
  if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  *ps = PAINTSTRUCT{};
  ps->rcPaint = r;
  // The WM_NCPAINT handler may have destroyed the window.
  if (!Wnd(hwnd)) return HDC{};
  ps->hdc = win::CreatePaintDC(hwnd, r);
  if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, ps->hdc.raw(), 0) ? FALSE : TRUE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  if (ps->hdc) win::DeletePaintDC(ps->hdc);
  ShowCaret(hwnd);
  return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
  Window* w = Wnd(hwnd);
  if (!w) return FALSE;
  if (!scroll) {
    std::vector<HWND> kids = w->zorder;
    for (HWND c : kids) {
      Window* cw = Wnd(c);
      if (!cw) continue;
      // SWP_NOSIZE makes the zero sizes ignored. SWP_NOREDRAW leaves the repainting to the single
      // invalidation below, which covers the children too.
      SetWindowPos(c, HWND{}, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  if (!(w = Wnd(hwnd))) return TRUE;
  RECT area = scroll ? *scroll : client_area(*w);
  if (clip) area = win::detail::Intersect(area, *clip);
  // What is on the screen moves on the host; the model repaints the area.
  invalidate(hwnd, &area, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  return TRUE;
}

namespace win {

bool PaintPending() { return static_cast<bool>(detail::NextPaintWindow(HWND{})); }

}  // namespace win

namespace win::detail {

// Only looks: the same window is answered until PaintTaken, BeginPaint or a validation clears its
// state.
HWND NextPaintWindow(HWND filter) {
  std::vector<HWND> tops = TopZOrder();
  for (HWND t : tops)
    if (HWND h = find_paint(t, filter)) return h;
  return HWND{};
}

void PaintTaken(HWND hwnd) {
  Window* w = Wnd(hwnd);
  if (!w) return;
  // Joined to the earlier hand-over, which is still there if the last WM_PAINT never reached
  // BeginPaint.
  w->handed = Union(w->handed, w->update);
  w->handed_erase = w->handed_erase || w->erase;
  w->handed_nc = w->handed_nc || w->ncpaint;
  w->update = RECT{};
  // internal_paint has no handed counterpart, since its only effect is to make a WM_PAINT due.
  w->erase = w->ncpaint = w->internal_paint = false;
}

}  // namespace win::detail
