// The STATIC class: text labels (left, centred, right, simple, without word
// wrap), filled and framed rectangles and icons. A static control is
// transparent to the mouse (its parent gets the clicks) and takes no focus;
// its "&" mnemonic moves the focus to the control after it (dialog.cpp).
#include <cstdlib>
#include <string>

#include "platform/win/controls.h"
#include "platform/win/ctlpaint.h"
#include "platform/win/cursor.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

// Creates, paints and answers messages for static controls. WM_NCCREATE attaches a Static record
// to the window, and the later messages fetch it through data(), so it has to arrive before
// WM_CREATE or a setter can store anything. The setters only change state and invalidate the
// window; the drawing happens when WM_PAINT reaches paint().
struct Static : win::WindowData {
  HFONT font;
  HICON icon;
};

Static* data(HWND h) { return win::WindowDataOf<Static>(h); }

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  Static* s = data(h);
  // Without a DC or a record nothing is drawn, but EndPaint below still closes the BeginPaint.
  if (dc && s) {
    RECT r;
    GetClientRect(h, &r);
    const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    const DWORD type = style & SS_TYPEMASK;
    switch (type) {
      case SS_BLACKRECT: FillRect(dc, &r, win::SysColorBrush(COLOR_WINDOWFRAME)); break;
      case SS_GRAYRECT: FillRect(dc, &r, win::SysColorBrush(COLOR_BACKGROUND)); break;
      case SS_WHITERECT: FillRect(dc, &r, win::SysColorBrush(COLOR_WINDOW)); break;
      case SS_BLACKFRAME: FrameRect(dc, &r, win::SysColorBrush(COLOR_WINDOWFRAME)); break;
      case SS_GRAYFRAME: FrameRect(dc, &r, win::SysColorBrush(COLOR_BACKGROUND)); break;
      case SS_WHITEFRAME: FrameRect(dc, &r, win::SysColorBrush(COLOR_WINDOW)); break;
      case SS_ICON:
        // The icon on the dialog's own background.
        FillRect(dc, &r, win::detail::ControlColors(h, dc, CTLCOLOR_STATIC));
        if (s->icon) DrawIcon(dc, 0, 0, s->icon);
        break;
      case SS_USERITEM: break;
      default: {
        HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_STATIC);
        // A simple label skips the fill when ControlColors gives no brush; the other text types
        // fill in either case.
        if (type != SS_SIMPLE || bg) FillRect(dc, &r, bg);
        UINT format = DT_EXPANDTABS;
        // Left-aligned wrapping is the fallback for types not named here. SS_LEFTNOWORDWRAP sets
        // neither DT_WORDBREAK nor DT_SINGLELINE, so line breaks in its text still start new
        // lines.
        if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_SIMPLE) format |= DT_LEFT | DT_SINGLELINE;
        else if (type == SS_LEFTNOWORDWRAP) format |= DT_LEFT;
        else format |= DT_LEFT | DT_WORDBREAK;
        if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
        char buf[1024];
        GetWindowText(h, buf, sizeof buf);
        HGDIOBJ old_font = win::detail::SelectControlFont(h, dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        // Set after ControlColors, so grey replaces any text colour chosen there.
        if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawText(dc, buf, -1, &r, format);
        SelectObject(dc, old_font);
      }
    }
  }
  EndPaint(h, &ps);
}

LRESULT static_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  Static* s = data(h);
  switch (m) {
    // Goes on to DefWindowProc, whose answer is returned for the creation.
    case WM_NCCREATE: win::SetWindowData(h, std::make_unique<Static>()); break;
    case WM_CREATE: {
      // An icon control shows the icon its text names ("#2": icon 2 of the
      // program), as large as an icon.
      const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      if (!s || !cs || (static_cast<DWORD>(cs->style) & SS_TYPEMASK) != SS_ICON) break;
      const std::string name = cs->lpszName ? cs->lpszName : "";
      if (!name.empty()) {
        // "#2" skips the "#" and becomes resource number 2; a name without "#" is passed as a
        // string.
        const char* res = name[0] == '#' ? MAKEINTRESOURCE(std::atoi(name.c_str() + 1)) : name.c_str();
        s->icon = LoadIcon(HINSTANCE{static_cast<WORD>(GetWindowWord(h, GWW_HINSTANCE))}, res);
      }
      // Runs even when the text names no icon, so one given later by STM_SETICON has its room.
      // SWP_NOMOVE makes the two zeros irrelevant.
      SetWindowPos(h, HWND{}, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
      if (s) {
        s->font = HFONT{static_cast<WORD>(wParam)};
        win::detail::Changed(h, win::kChangeFont);
        // The low word of lParam is the redraw flag; Changed is called whatever it says.
        if (LOWORD(static_cast<DWORD>(lParam))) InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_GETFONT: return s ? s->font.raw() : 0;
    case WM_SETTEXT: {
      // The default handler goes first, since paint() reads the text back with GetWindowText.
      LRESULT r = DefWindowProc(h, m, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case STM_SETICON: {
      if (!s) return 0;
      // The previous icon is handed back to the sender and not destroyed here.
      HICON old = s->icon;
      s->icon = HICON{static_cast<WORD>(wParam)};
      InvalidateRect(h, nullptr, TRUE);
      win::detail::Changed(h, win::kChangeState);
      return old.raw();
    }
    case STM_GETICON: return s ? s->icon.raw() : 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    // Claims the background as erased; paint() does the filling for the types that need it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(h); return 0;
  }
  return DefWindowProc(h, m, wParam, lParam);
}

}  // namespace

namespace win::detail {

void RegisterStaticClass() {
  WNDCLASS wc;
  wc.style = CS_PARENTDC | CS_GLOBALCLASS;
  wc.lpfnWndProc = static_proc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  wc.lpszClassName = "STATIC";
  RegisterClass(&wc);
}

}  // namespace win::detail
