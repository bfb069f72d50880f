// The default window procedure: what a window does with a message its own
// procedure leaves alone. Text, the non-client area (size, hit test,
// painting, clicks), erasing with the class brush, activation and focus,
// cursors, system commands, control colours. Called by every window
// procedure; the dialogs' default procedure (dialog.cpp) ends here too.
#include <algorithm>
#include <cstring>

#include "platform/win/codepage.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

using win::detail::Window;
using win::detail::Wnd;

// Takes a point in screen coordinates and answers which part of the window it falls on. The tests
// run in a fixed order, because some rectangles lie inside others and the first match wins.
int hit_test(HWND h, POINT pt) {
  Window* w = Wnd(h);
  if (!w) return HTNOWHERE;
  RECT sr = win::detail::ScreenRect(h);
  if (!win::detail::Contains(sr, pt)) return HTNOWHERE;
  // A minimised window is caption all over, so the layout of its parts is never asked for.
  if (w->style & WS_MINIMIZE) return HTCAPTION;
  // The layout counts from the window's own top left corner. With the window at (100, 50), the
  // screen point (103, 60) becomes (3, 10).
  POINT p{pt.x - sr.left, pt.y - sr.top};
  const win::NonClientLayout l = win::GetNonClientLayout(h);
  if (win::detail::Contains(l.client, p)) return HTCLIENT;
  // Outside the inner rectangle the point is on the frame. Only a thick frame can be sized; any
  // other answers HTBORDER.
  if (!win::detail::Contains(l.inner, p)) {
    if (!l.thick) return HTBORDER;
    // The corner zones run this far along both edges, well beyond the frame's thickness. With a
    // corner of 18 and a frame 4 thick, (10, 2) is HTTOPLEFT and (30, 2) is plain HTTOP.
    const int corner = GetSystemMetrics(SM_CXSIZE);
    const bool left = p.x < l.inner.left, right = p.x >= l.inner.right;
    const bool top = p.y < l.inner.top, bottom = p.y >= l.inner.bottom;
    const bool near_left = p.x < corner, near_right = p.x >= l.window.right - corner;
    const bool near_top = p.y < corner, near_bottom = p.y >= l.window.bottom - corner;
    if ((top && near_left) || (left && near_top)) return HTTOPLEFT;
    if ((top && near_right) || (right && near_top)) return HTTOPRIGHT;
    if ((bottom && near_left) || (left && near_bottom)) return HTBOTTOMLEFT;
    if ((bottom && near_right) || (right && near_bottom)) return HTBOTTOMRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
    // The point is outside the inner rectangle but neither above nor below it, so if it is not on
    // the left it must be on the right.
    return left ? HTLEFT : HTRIGHT;
  }
  // The system menu and the two boxes sit within the caption's strip, so they must be tested
  // before the caption or it would swallow them.
  if (win::detail::Contains(l.sysmenu, p)) return HTSYSMENU;
  if (win::detail::Contains(l.maxbox, p)) return HTMAXBUTTON;
  if (win::detail::Contains(l.minbox, p)) return HTMINBUTTON;
  if (win::detail::Contains(l.caption, p)) return HTCAPTION;
  if (win::detail::Contains(l.menubar, p)) return HTMENU;
  if (win::detail::Contains(l.vscroll, p)) return HTVSCROLL;
  if (win::detail::Contains(l.hscroll, p)) return HTHSCROLL;
  // The box between the scroll bars sizes the window only when it has a thick frame; otherwise it
  // is dead space.
  if (win::detail::Contains(l.sizebox, p)) return l.thick ? HTSIZE : HTNOWHERE;
  return HTNOWHERE;
}

// ---- Non-client painting ----

void fill(HDC dc, RECT r, int color) {
  // A part the window does not have comes as an empty rectangle, so callers may pass it without a
  // test of their own.
  if (win::detail::IsEmpty(r)) return;
  FillRect(dc, &r, win::SysColorBrush(color));
}

// Draws a border one unit wide just inside the rectangle; an empty one draws nothing.
void frame(HDC dc, RECT r, int color) {
  if (win::detail::IsEmpty(r)) return;
  FrameRect(dc, &r, win::SysColorBrush(color));
}

// Draws one caption button: face, outline, then the glyph around the centre. An empty rectangle
// means the window lacks that button.
void draw_box(HDC dc, const RECT& r, int glyph) {
  if (win::detail::IsEmpty(r)) return;
  fill(dc, r, COLOR_BTNFACE);
  frame(dc, r, COLOR_WINDOWFRAME);
  const LONG cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // Polygon outlines with the current pen and fills with the current brush. The null pen leaves
  // only the fill, so the triangle does not grow by an outline.
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  HGDIOBJ old_brush = SelectObject(dc, win::ToObj(win::SysColorBrush(COLOR_BTNTEXT)));
  if (glyph == 0) {  // system menu: a bar
    // The bar is three rows high, since the bottom edge is exclusive: in a box from 0 to 18 the
    // centre is 9 and rows 8, 9 and 10 are filled.
    RECT bar{r.left + 3, cy - 1, r.right - 3, cy + 2};
    FillRect(dc, &bar, win::SysColorBrush(COLOR_BTNTEXT));
  } else {  // 1: down (minimise), 2: up (maximise)
    POINT tri[3];
    if (glyph == 1) {
      // For a centre of (9, 9) the corners are (5, 7), (14, 7) and (9, 12), which points down.
      tri[0] = POINT{cx - 4, cy - 2};
      tri[1] = POINT{cx + 5, cy - 2};
      tri[2] = POINT{cx, cy + 3};
    } else {
      tri[0] = POINT{cx - 4, cy + 3};
      tri[1] = POINT{cx + 5, cy + 3};
      tri[2] = POINT{cx, cy - 2};
    }
    Polygon(dc, tri, 3);
  }
  // The old objects go back into the DC in both branches, as the caller goes on drawing with it.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
}

// Lays the items out from left to right by measuring each text; x carries the right edge of one
// item over as the left edge of the next.
void draw_menu_bar(HWND h, HDC dc, const RECT& bar) {
  fill(dc, bar, COLOR_MENU);
  // The bar's last row is the dividing line, which is why the item rectangles below stop at bottom
  // - 1.
  RECT line{bar.left, bar.bottom - 1, bar.right, bar.bottom};
  fill(dc, line, COLOR_WINDOWFRAME);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  LONG x = bar.left + 4;
  for (const win::MenuItemInfo& it : win::MenuItems(GetMenu(h))) {
    if (it.flags & MF_SEPARATOR) continue;
    // What follows a tab is left out of the bar. Without a tab find gives npos, and substr then
    // takes the whole text.
    std::string text = it.text.substr(0, it.text.find('\t'));
    SIZE sz;
    GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    // The 12 extra pixels become 6 on either side through DT_CENTER. In a bar starting at 0, a
    // text 30 wide gets 4 to 46 and the next item starts at 46.
    RECT r{x, bar.top, x + sz.cx + 12, bar.bottom - 1};
    SetTextColor(dc, GetSysColor((it.flags & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    x = r.right;
  }
  SelectObject(dc, old_font);
}

// Paints through the window DC, whose origin is the window's top left corner, so the layout's
// rectangles can be used unchanged. WM_NCPAINT comes here.
void nc_paint(HWND h) {
  Window* w = Wnd(h);
  if (!w || !IsWindowVisible(h)) return;
  const win::NonClientLayout l = win::GetNonClientLayout(h);
  if (l.client == l.window) return;  // no non-client area
  HDC dc = GetWindowDC(h);
  if (!dc) return;
  // A child window counts as active whatever GetActiveWindow says, so its frame and caption keep
  // the active colours.
  const bool active = GetActiveWindow() == h || (w->style & WS_CHILD);
  // The frame: a sizing or dialog frame is filled, a border is a line.
  if (l.frame_x > 1 || l.frame_y > 1) {
    // Four strips cover the band between the window's edge and the inner rectangle. They overlap
    // at the corners, which does no harm since they share one colour.
    RECT top{0, 0, l.window.right, l.inner.top}, bottom{0, l.inner.bottom, l.window.right, l.window.bottom};
    RECT left{0, 0, l.inner.left, l.window.bottom}, right{l.inner.right, 0, l.window.right, l.window.bottom};
    const int c = (w->ex_style & WS_EX_DLGMODALFRAME) && !l.thick ? COLOR_ACTIVECAPTION : COLOR_ACTIVEBORDER;
    for (const RECT& r : {top, bottom, left, right}) fill(dc, r, active ? c : COLOR_INACTIVEBORDER);
    frame(dc, l.window, COLOR_WINDOWFRAME);
    RECT in = l.inner;
    // Grown by one, the rectangle puts its line on the frame's innermost pixel: with the inner
    // part starting at 4 the line is at 3, and the inner area stays untouched.
    InflateRect(&in, 1, 1);
    frame(dc, in, COLOR_WINDOWFRAME);
  } else if (l.frame_x == 1) {
    frame(dc, l.window, COLOR_WINDOWFRAME);
  }
  if (!win::detail::IsEmpty(l.caption)) {
    fill(dc, l.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    RECT line{l.caption.left, l.caption.bottom - 1, l.caption.right, l.caption.bottom};
    fill(dc, line, COLOR_WINDOWFRAME);
    draw_box(dc, l.sysmenu, 0);
    draw_box(dc, l.minbox, 1);
    draw_box(dc, l.maxbox, 2);
    // The title is centred in what the buttons leave free. The max keeps it inside the caption
    // when there is no system menu and that rectangle ends further left.
    RECT text{std::max(l.caption.left, l.sysmenu.right), l.caption.top, l.caption.right, l.caption.bottom - 1};
    // The minimise box is asked first because it stands to the left of the maximise box, and the
    // text must end at the leftmost button.
    if (!win::detail::IsEmpty(l.minbox)) text.right = l.minbox.left;
    else if (!win::detail::IsEmpty(l.maxbox)) text.right = l.maxbox.left;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    std::string title = w->text;
    DrawText(dc, title.c_str(), static_cast<int>(title.size()), &text,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old_font);
  }
  if (!win::detail::IsEmpty(l.menubar)) draw_menu_bar(h, dc, l.menubar);
  if (!win::detail::IsEmpty(l.vscroll)) win::detail::PaintWindowScrollBar(h, dc, SB_VERT, l.vscroll);
  if (!win::detail::IsEmpty(l.hscroll)) win::detail::PaintWindowScrollBar(h, dc, SB_HORZ, l.hscroll);
  fill(dc, l.sizebox, COLOR_BTNFACE);
  ReleaseDC(h, dc);
}

// Answers 1 when the background was filled and 0 when there is no window, DC or class brush, which
// tells the sender that erasing is still to be done.
LRESULT erase_background(HWND h, HDC dc) {
  Window* w = Wnd(h);
  if (!w || !dc) return 0;
  HBRUSH brush = w->cls->wc.hbrBackground;
  if (!brush) return 0;
  // A class brush of (COLOR_* + 1) is that system colour.
  if (brush.raw() <= kSysColorCount) brush = win::SysColorBrush(brush.raw() - 1);
  RECT r;
  GetClientRect(h, &r);
  // The paint DC may be in another mapping mode: fill in device units.
  SaveDC(dc);
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  FillRect(dc, &r, brush);
  // Pops the state saved above, so the mapping mode and origins that the program chose are back
  // before it paints.
  RestoreDC(dc, -1);
  return 1;
}

// Decides whether SC_CLOSE may go through: the class must not forbid it, and a window with a
// system menu of its own must still have the Close item there and enabled.
bool system_close_allowed(HWND h) {
  Window* w = Wnd(h);
  if (!w) return false;
  if (w->cls->wc.style & CS_NOCLOSE) return false;
  if (!IsMenu(w->sysmenu)) return true;
  UINT state = GetMenuState(w->sysmenu, SC_CLOSE, MF_BYCOMMAND);
  return state != kMenuItemNotFound && !(state & (MF_GRAYED | MF_DISABLED));
}

// The low four bits of a system command are not part of its number, so they are masked off: 0xF063
// is still SC_CLOSE, 0xF060.
LRESULT sys_command(HWND h, WPARAM wParam, LPARAM lParam) {
  switch (wParam & 0xFFF0) {
    case SC_CLOSE:
      // WM_CLOSE is sent, not posted, and may destroy the window before it returns, so nothing may
      // use the handle afterwards.
      if (system_close_allowed(h)) SendMessage(h, WM_CLOSE, 0, 0);
      return 0;
    case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(h, SW_SHOWMAXIMIZED); return 0;
    case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
      std::vector<HWND> tops = win::TopLevelZOrder();
      // With fewer than two windows there is nothing to change to, and the test also keeps tops[1]
      // in range.
      if (tops.size() > 1) SetActiveWindow((wParam & 0xFFF0) == SC_NEXTWINDOW ? tops.back() : tops[1]);
      return 0;
    }
    case SC_VSCROLL:
    case SC_HSCROLL: (void)lParam; return 0;
  }
  // SC_MOVE, SC_SIZE, SC_KEYMENU, SC_MOUSEMENU, SC_TASKLIST: the display
  // host moves, sizes and opens menus itself.
  return 0;
}

// A child asks its parent first, and the parent's default asks its own parent in turn, so an outer
// window can set the cursor by answering TRUE.
LRESULT set_cursor(HWND h, WPARAM wParam, LPARAM lParam) {
  Window* w = Wnd(h);
  if (!w) return FALSE;
  if ((w->style & WS_CHILD) && Wnd(w->parent) && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  // The hit code is signed: HTERROR is -2 and arrives as 0xFFFE, which would match no case without
  // the cast to short.
  const int hit = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
  const UINT mouse = HIWORD(static_cast<DWORD>(lParam));
  const char* shape = IDC_ARROW;
  switch (hit) {
    case HTERROR:
      if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
        MessageBeep(0);
        // A click on a window a modal one disabled brings the modal one up.
        if (HWND popup = win::EnabledPopup(h)) SetActiveWindow(popup);
      }
      break;
    case HTCLIENT:
      if (HCURSOR c = w->cls->wc.hCursor) {
        SetCursor(c);
        return TRUE;
      }
      // Without a class cursor the cursor is left as it is, and FALSE says that nobody has set
      // one.
      return FALSE;
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
  }
  SetCursor(LoadCursor(HINSTANCE{}, shape));
  return TRUE;
}

// The commands are posted, so they run through the window's own procedure after this click has
// been dealt with, and a program can catch WM_SYSCOMMAND.
LRESULT nc_button_down(HWND h, WPARAM hit, LPARAM lParam, bool dbl) {
  Window* w = Wnd(h);
  if (!w) return 0;
  switch (static_cast<int>(hit)) {
    case HTMINBUTTON: PostMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, lParam); break;
    case HTMAXBUTTON: PostMessage(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lParam); break;
    case HTSYSMENU:
      // A single click on the system menu box does nothing here; only a double click closes.
      if (dbl) PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, lParam);
      break;
    case HTCAPTION:
      if (dbl && (w->style & WS_MAXIMIZEBOX))
        PostMessage(h, WM_SYSCOMMAND, IsZoomed(h) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      break;
    case HTVSCROLL:
    case HTHSCROLL: {
      // The packed coordinates are signed, since a screen position can be negative: 0xFFFF must
      // become -1, not 65535. The point is passed on in screen coordinates.
      POINT pt{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
      win::detail::ClickWindowScrollBar(h, hit == HTVSCROLL ? SB_VERT : SB_HORZ, pt);
      break;
    }
  }
  return 0;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Zero here would make the creation of the window fail.
    case WM_NCCREATE: return TRUE;
    case WM_NCCALCSIZE: {
      // The rectangle is changed in place: the window's rectangle comes in and the client area
      // goes out.
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r) *r = win::detail::DefaultClientRect(hwnd, *r);
      return 0;
    }
    case WM_NCHITTEST:
      return hit_test(hwnd, POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                                  static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))});
    case WM_NCPAINT: nc_paint(hwnd); return 0;
    case WM_NCACTIVATE: {
      // A caption and a thick frame are drawn in the colours of activation.
      Window* w = Wnd(hwnd);
      // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so it has to be compared
      // whole; a plain test would also catch a window with just a border.
      if (w && ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_THICKFRAME)))
        RedrawWindow(hwnd, nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      // TRUE lets the change of activation go ahead.
      return TRUE;
    }
    case WM_NCLBUTTONDOWN: return nc_button_down(hwnd, wParam, lParam, false);
    case WM_NCLBUTTONDBLCLK: return nc_button_down(hwnd, wParam, lParam, true);
    case WM_SETTEXT: {
      Window* w = Wnd(hwnd);
      if (!w) return FALSE;
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null pointer counts as empty text. The text is stored before the change is reported, so
      // whoever reacts to the report reads the new one.
      w->text = text ? text : "";
      win::detail::Changed(hwnd, win::kChangeText);
      if ((w->style & WS_CAPTION) == WS_CAPTION)
        RedrawWindow(hwnd, nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return TRUE;
    }
    case WM_GETTEXT: {
      Window* w = Wnd(hwnd);
      char* buffer = reinterpret_cast<char*>(lParam);
      // wParam is the size of the buffer with its terminator. Zero must be turned away here, or
      // wParam - 1 would wrap round to a huge size.
      if (!w || !buffer || wParam == 0) return 0;
      // A buffer of 5 offers room for 4 bytes of text, which leaves one for the terminator.
      const std::size_t n = win::FitText(w->text, wParam - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Window* w = Wnd(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region even though nothing is drawn; without it WM_PAINT
      // would keep coming back.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return erase_background(hwnd, HDC{static_cast<WORD>(wParam)});
    case WM_CTLCOLOR: {
      HDC dc{static_cast<WORD>(wParam)};
      const UINT kind = HIWORD(static_cast<DWORD>(lParam));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(kind == CTLCOLOR_SCROLLBAR ? COLOR_SCROLLBAR : COLOR_WINDOW));
      // The answer is the brush handle for the background, matching the background colour just
      // set, so text and area blend.
      return win::SysColorBrush(kind == CTLCOLOR_SCROLLBAR ? COLOR_SCROLLBAR : COLOR_WINDOW).raw();
    }
    case WM_WINDOWPOSCHANGED:
      win::detail::WindowPosChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) {
        HWND f = GetFocus();
        // The focus stays where it is if the window or one of its descendants has it already.
        if (f != hwnd && !IsChild(hwnd, f)) SetFocus(hwnd);
      }
      return 0;
    case WM_MOUSEACTIVATE: {
      Window* w = Wnd(hwnd);
      // The parent may decide for the child; any answer but zero is final.
      if (w && (w->style & WS_CHILD) && Wnd(w->parent))
        if (LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam)) return r;
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: return set_cursor(hwnd, wParam, lParam);
    case WM_SYSCOMMAND: return sys_command(hwnd, wParam, lParam);
    case WM_SYSKEYDOWN:
      // Bit 29 of lParam is set while Alt is down.
      if (wParam == VK_F4 && ((static_cast<DWORD>(lParam) >> 29) & 1)) {
        HWND top = hwnd;
        // The key goes to the window with the focus, often a control, so the search climbs to the
        // first window that is not a child. SC_CLOSE then passes through sys_command and its
        // checks.
        while (Window* w = Wnd(top)) {
          if (!(w->style & WS_CHILD) || !Wnd(w->parent)) break;
          top = w->parent;
        }
        PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW:
      // Only the flag changes; turning redrawing on again does not repaint, so the program has to
      // invalidate the window itself.
      if (Window* w = Wnd(hwnd)) w->redraw_off = wParam == 0;
      return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_QUERYDRAGICON: {
      Window* w = Wnd(hwnd);
      return w ? w->cls->wc.hIcon.raw() : 0;
    }
    case WM_VKEYTOITEM:
    // -1 tells the list box to carry out its own default action for the key.
    case WM_CHARTOITEM: return -1;
    case WM_HSCROLL:
    case WM_VSCROLL:
      return 0;
  }
  return 0;
}
