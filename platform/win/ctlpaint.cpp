// Drawing pieces of the standard controls (ctlpaint.h).
#include "platform/win/ctlpaint.h"

#include <algorithm>

#include "platform/win/message.h"
#include "platform/win/syscolor.h"
#include "platform/win/window.h"
#include "platform/win/winstate.h"

namespace win::detail {

// Paints the shared parts of controls with GDI calls on a DC the caller supplies, and measures and
// parses text for them. Colours come from the parent's WM_CTLCOLOR reply or from the system
// colours, and the font from SelectControlFont, which LineHeight also uses so that measuring and
// drawing agree. No state is kept between calls; what a caller selects through SelectControlFont
// it has to select back itself.
HBRUSH ControlColors(HWND control, HDC dc, UINT kind) {
  HWND parent = GetParent(control);
  HWND to = parent ? parent : control;
  LRESULT r = SendMessage(to, WM_CTLCOLOR, dc.raw(), MAKELPARAM(control.raw(), static_cast<WORD>(kind)));
  // A zero reply means the window named no brush, so the default procedure is asked with the same
  // arguments.
  if (!r) r = DefWindowProc(to, WM_CTLCOLOR, dc.raw(), MAKELPARAM(control.raw(), static_cast<WORD>(kind)));
  return HBRUSH{static_cast<WORD>(r)};
}

void DrawButtonFace(HDC dc, RECT r, bool pressed, bool thick_frame) {
  FillRect(dc, &r, SysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &r, SysColorBrush(COLOR_WINDOWFRAME));
  if (thick_frame) {
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, SysColorBrush(COLOR_WINDOWFRAME));
  }
  InflateRect(&r, -1, -1);
  // The frame has taken one pixel from each side, or two when thick. A 20 by 3 face with a thin
  // frame leaves 18 by 1, too little for a bevel, so it ends here.
  if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
  if (pressed) {
    RECT top{r.left, r.top, r.right, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom};
    FillRect(dc, &top, SysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &left, SysColorBrush(COLOR_BTNSHADOW));
    return;
  }
  // The highlight strips stop one pixel short, which leaves the top right and bottom left corner
  // pixels to the shadow strips.
  RECT top{r.left, r.top, r.right - 1, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom - 1};
  RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
  FillRect(dc, &top, SysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &left, SysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &bottom, SysColorBrush(COLOR_BTNSHADOW));
  FillRect(dc, &right, SysColorBrush(COLOR_BTNSHADOW));
}

void DrawArrow(HDC dc, const RECT& r, int direction, COLORREF color) {
  const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // In a 16 by 16 rectangle at the origin the centre is (8, 8) and s is 4, so the down arrow has
  // its base from (4, 6) to (12, 6) and its tip at (8, 11).
  LONG s = std::min(r.right - r.left, r.bottom - r.top) / 4;
  if (s < 2) s = 2;
  POINT p[3];
  switch (direction) {
    case 0: p[0] = {cx - s, cy + s / 2}; p[1] = {cx + s, cy + s / 2}; p[2] = {cx, cy - s / 2 - 1}; break;
    case 1: p[0] = {cx - s, cy - s / 2}; p[1] = {cx + s, cy - s / 2}; p[2] = {cx, cy + s / 2 + 1}; break;
    case 2: p[0] = {cx + s / 2, cy - s}; p[1] = {cx + s / 2, cy + s}; p[2] = {cx - s / 2 - 1, cy}; break;
    default: p[0] = {cx - s / 2, cy - s}; p[1] = {cx - s / 2, cy + s}; p[2] = {cx + s / 2 + 1, cy}; break;
  }
  HBRUSH brush = CreateSolidBrush(color);
  HGDIOBJ old_brush = SelectObject(dc, ToObj(brush));
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, p, 3);
  // Pen and brush go back before the delete, because a GDI object must not be deleted while a DC
  // has it selected.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(brush);
}

// The text colour and background mode stay changed on the DC afterwards. The rectangle is a copy,
// so a size DrawText calculates into it does not reach the caller.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, COLORREF color) {
  SetTextColor(dc, color);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

HGDIOBJ SelectControlFont(HWND, HDC dc, HFONT font) {
  return SelectObject(dc, font ? ToObj(font) : GetStockObject(SYSTEM_FONT));
}

int LineHeight(HWND control, HFONT font) {
  HDC dc = GetDC(control);
  if (!dc) return 16;
  HGDIOBJ old = SelectControlFont(control, dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return tm.tmHeight > 0 ? tm.tmHeight : 16;
}

char Mnemonic(const std::string& text) {
  // Stopping one short of the end means a trailing "&" marks nothing. In "Save && E&xit" the
  // doubled pair is skipped as a literal ampersand and the answer is 'x'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    char c = text[i + 1];
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return 0;
}

}  // namespace win::detail
