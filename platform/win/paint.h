// Invalidation and painting: update regions, WM_PAINT, BeginPaint/EndPaint.
//
// Each window keeps an update rectangle (the union of what was invalidated,
// in client coordinates) with an erase flag and a frame flag. Invalidating a
// window that is not visible, or whose redraw is off (WM_SETREDRAW), does
// nothing: showing a window invalidates all of it. WM_PAINT is never posted:
// when no posted message passes a GetMessage / PeekMessage filter, the first
// visible window that needs painting (parents before children, topmost
// first) gets one, so any number of invalidations before the queue runs dry
// become one WM_PAINT. Taking that WM_PAINT from the queue hands the update
// region to the window's next BeginPaint, which sends WM_NCPAINT when the
// frame is due and WM_ERASEBKGND when erasing is, and answers a device
// context clipped to the region; a window that takes its WM_PAINT and never
// paints gets no second one until it is invalidated again. UpdateWindow
// sends WM_PAINT at once to a window (and its children) with a non-empty
// region. The device context comes from GDI (gdi.h). One thread only.
#pragma once

#include "platform/win/windef.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase = FALSE;  // the background still needs erasing (WM_ERASEBKGND answered 0)
  RECT rcPaint;         // the update rectangle, client coordinates
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[16] = {};
};

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// Adds the rectangle (client coordinates; null: the whole client area) to
// the update region; erase asks for WM_ERASEBKGND. Children are invalidated
// too unless the window has WS_CLIPCHILDREN.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Takes the rectangle out of the update region where it covers a whole side
// of it (null: all of it).
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// The rectangles of a region (GDI) count as their bounding box.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// Sends WM_PAINT now to the window and its children that need painting.
BOOL UpdateWindow(HWND hwnd);
// RDW_ flags; rect (client coordinates) or region, both null: everything.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// The update rectangle (what BeginPaint would paint); FALSE when empty.
// erase TRUE sends the due WM_ERASEBKGND now.
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL erase);
// Null when the window does not exist.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// Moves the children (when scroll is null) by dx, dy and invalidates the
// scrolled area (the whole client area when scroll is null), clipped to
// clip.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

namespace win {
// Some visible window needs painting (an outside loop's "there is work").
bool PaintPending();
}  // namespace win

namespace win::detail {
// For the message queue only: the window whose WM_PAINT is due next among
// those passing the filter (null: any), and the hand-over of its region
// when that WM_PAINT is taken out of the queue.
HWND NextPaintWindow(HWND filter);
void PaintTaken(HWND hwnd);
}  // namespace win::detail
