// Drawing pieces the standard controls share: the control colours asked of
// the parent (WM_CTLCOLOR), raised and pressed button faces, arrow glyphs,
// text with an "&" mnemonic, the control font. For the control modules of
// this layer only; all of it draws through GDI on the control's paint DC.
#pragma once

#include <string>

#include "platform/win/gdi.h"
#include "platform/win/windef.h"

namespace win::detail {

// Sends WM_CTLCOLOR to the control's parent (the control itself when it has
// none) and answers the brush to fill with; the DC gets the colours.
HBRUSH ControlColors(HWND control, HDC dc, UINT kind);
// A button face: filled with the face colour, a black frame, a white and a
// grey bevel (swapped and moved in when pressed).
void DrawButtonFace(HDC dc, RECT r, bool pressed, bool thick_frame);
// A filled triangle pointing up (0), down (1), left (2) or right (3),
// centred in r, in the colour.
void DrawArrow(HDC dc, const RECT& r, int direction, COLORREF color);
// Text with its "&" prefix underlined, laid out by DrawText.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, COLORREF color);
// The font a control draws in: its WM_SETFONT font, else the system font;
// selected into the DC, answering the one it replaced.
HGDIOBJ SelectControlFont(HWND control, HDC dc, HFONT font);
// The height of a line in the control's font.
int LineHeight(HWND control, HFONT font);
// Where the mnemonic is: the character after a single "&", lower-cased; 0
// when none.
char Mnemonic(const std::string& text);

}  // namespace win::detail
