// The system colours (GetSysColor, SetSysColors).
//
// Twenty-one colours that windows, controls and menus are drawn in, with the
// values of the platform's standard scheme (white windows, grey buttons, a
// dark blue caption and selection). SetSysColors changes them for the whole
// program and sends WM_SYSCOLORCHANGE to every top-level window; a display
// host may set its own scheme the same way. Brushes of these colours come
// from GDI. One thread only.
#pragma once

#include "platform/win/windef.h"

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int kSysColorCount = 21;

// The colour; 0 (black) for an index out of range.
COLORREF GetSysColor(int index);
// Sets n colours (indexes out of range are skipped) and sends
// WM_SYSCOLORCHANGE to every top-level window.
BOOL SetSysColors(int n, const int* indexes, const COLORREF* colors);

namespace win {
// A solid brush of the system colour as it is now; owned by this layer
// (never deleted by the caller). Null for an index out of range.
HBRUSH SysColorBrush(int index);
// Back to the standard scheme, without messages (tests).
void ResetSysColors();
}  // namespace win
