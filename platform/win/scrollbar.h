// Scroll bars: the bars of a window (WS_HSCROLL, WS_VSCROLL) and the
// SCROLLBAR control class.
//
// A bar has a range (min, max) and a position in it. A window's bar shows
// while its style has the bit: a range with min == max, or ShowScrollBar,
// takes it away (the client area grows, WM_SIZE follows). A person's use of a
// bar becomes WM_HSCROLL / WM_VSCROLL (wParam an SB_ code, lParam
// MAKELPARAM(position, control)) to the window for its own bars and to the
// parent for a control; the receiver moves the position itself, as the
// platform has it. Clicks on the arrows and the trough send one line or page
// step and SB_ENDSCROLL; dragging the thumb sends SB_THUMBTRACK while it
// moves and SB_THUMBPOSITION where it is let go. One thread only.
#pragma once

#include "platform/win/windef.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

// SCROLLBAR control styles.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
constexpr DWORD SBS_TOPALIGN = 0x0002;
constexpr DWORD SBS_LEFTALIGN = 0x0002;
constexpr DWORD SBS_BOTTOMALIGN = 0x0004;
constexpr DWORD SBS_RIGHTALIGN = 0x0004;
constexpr DWORD SBS_SIZEBOX = 0x0008;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// bar: SB_HORZ / SB_VERT of the window, or SB_CTL of a SCROLLBAR control.
// The position is kept inside the range. Answers the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, int* min, int* max);
void ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

namespace win {
// A person used a bar in the display host (its own scroll bar widget):
// the message the platform would send for it.
void ScrollBarInput(HWND hwnd, int bar, UINT code, int pos);
}  // namespace win

namespace win::detail {
void RegisterScrollBarClass();
// Non-client bars of a window (defwnd.cpp): drawn in window coordinates,
// and a button press at a screen point, tracked until the button is let go.
void PaintWindowScrollBar(HWND hwnd, HDC dc, int bar, const RECT& rect);
void ClickWindowScrollBar(HWND hwnd, int bar, POINT screen);
}  // namespace win::detail
