// The BUTTON class: push buttons (default or not), check boxes (two and
// three states), radio buttons, group boxes, owner-drawn and user buttons.
// Its state (check, pressed look, focus) lives in the window data; clicks
// and the space bar press it, a release over it clicks it (BN_CLICKED to the
// parent, after an automatic check box or radio button changed its check).
#include <algorithm>
#include <string>

#include "platform/win/controls.h"
#include "platform/win/ctlpaint.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

// Turns mouse, keyboard and button messages into changes of one Button record per window, and
// paints from that record. button_proc sends input to set_pushed for the look, set_check for the
// mark and click for the finished action; paint picks a painter by the type in the window style.
// The type is read from the style whenever it is needed, so BM_SETSTYLE takes effect with the next
// message. Focus changes and notifications run other code that may destroy the window, so a Button
// pointer taken before them has to be fetched again with data().
struct Button : win::WindowData {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // the pressed look
  bool focus = false;
  // Set from the press until the release, a loss of focus or WM_CANCELMODE. Meanwhile pushed can
  // be false, when the mouse has been dragged off the button.
  bool tracking = false;  // the mouse holds it
  // Set by the key going down here, so a key released here but pressed in another window does not
  // click.
  bool space = false;     // the space bar holds it
  HFONT font;
};

Button* data(HWND h) { return win::WindowDataOf<Button>(h); }

// The type is a number in the low style bits, not a set of flags, so it is compared for equality.
DWORD type_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK; }

bool is_push(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON; }
bool is_radio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool is_check(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }

// Callers update the record first, so that the repaint shows the new state.
void changed(HWND h) {
  InvalidateRect(h, nullptr, FALSE);
  win::detail::Changed(h, win::kChangeState);
}

void set_check(HWND h, UINT check) {
  Button* b = data(h);
  if (!b) return;
  const DWORD t = type_of(h);
  if (!is_radio(t) && !is_check(t)) return;
  // Two-state types take any non-zero value as checked: BM_SETCHECK with 2 on a BS_CHECKBOX stores
  // 1.
  if (t != BS_3STATE && t != BS_AUTO3STATE && check > 1) check = 1;
  // A checked radio button is its group's tab stop.
  if (is_radio(t)) {
    // This comes before the test for a change, so setting a radio button to the value it already
    // has still corrects its WS_TABSTOP bit.
    DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    style = check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style));
  }
  if (b->check != check) {
    b->check = check;
    changed(h);
  }
}

// The finished action, reached from the mouse, the space bar and ClickButton. Types that are not
// automatic keep their check here; the parent changes it when it gets BN_CLICKED.
void click(HWND h) {
  const DWORD t = type_of(h);
  Button* b = data(h);
  if (!b) return;
  switch (t) {
    case BS_AUTOCHECKBOX: set_check(h, b->check ? BST_UNCHECKED : BST_CHECKED); break;
    // The states are 0, 1 and 2, so clicks go from unchecked to checked to indeterminate, and (2 +
    // 1) % 3 leads back to unchecked.
    case BS_AUTO3STATE: set_check(h, (b->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      // The others are cleared before this one is set, so two are not checked at the same time.
      // Members of the group of another type keep their check.
      for (HWND other : win::detail::GroupOf(h))
        if (other != h && type_of(other) == BS_AUTORADIOBUTTON && data(other)) set_check(other, BST_UNCHECKED);
      set_check(h, BST_CHECKED);
      break;
  }
  // Last, so that a parent asking for the check in its BN_CLICKED handler gets the new one.
  if (IsWindow(h)) win::detail::NotifyParent(h, BN_CLICKED);
}

// Returning when nothing changes keeps a drag from repainting the button on every mouse move.
void set_pushed(HWND h, bool pushed) {
  Button* b = data(h);
  if (!b || b->pushed == pushed) return;
  b->pushed = pushed;
  changed(h);
}

// ---- Painting ----

void paint_push(HWND h, HDC dc, const Button& b, const RECT& r, const std::string& text, bool enabled) {
  const bool def = type_of(h) == BS_DEFPUSHBUTTON;
  win::detail::DrawButtonFace(dc, r, b.pushed, def);
  RECT label = r;
  if (b.pushed) OffsetRect(&label, 1, 1);
  win::detail::DrawLabel(dc, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                         GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  if (b.focus) {
    RECT f = r;
    // The focus frame of a default button lies one pixel further in: a client area of 60 by 20
    // gives 4, 4, 56, 16. It does not move with the label when pressed.
    InflateRect(&f, def ? -4 : -3, def ? -4 : -3);
    DrawFocusRect(dc, &f);
  }
}

void paint_check(HWND h, HDC dc, const Button& b, const RECT& r, const std::string& text, bool enabled) {
  HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_BTN);
  FillRect(dc, &r, bg);
  const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  const bool left_text = (style & BS_LEFTTEXT) != 0;
  const LONG box = 13;
  // In a client area 20 high the box starts at (20 - 13) / 2 = 3 and ends at 16.
  const LONG top = (r.top + r.bottom - box) / 2;
  RECT boxr = left_text ? RECT{r.right - box, top, r.right, top + box} : RECT{r.left, top, r.left + box, top + box};
  const COLORREF text_color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HGDIOBJ old_pen = SelectObject(dc, win::ToObj(pen));
  HGDIOBJ old_brush = SelectObject(dc, win::ToObj(win::SysColorBrush(b.pushed ? COLOR_BTNFACE : COLOR_WINDOW)));
  if (is_radio(type_of(h))) {
    Ellipse(dc, boxr.left, boxr.top, boxr.right, boxr.bottom);
    if (b.check) {
      // The brush returned here is not kept: old_brush already holds the one to put back at the
      // end.
      SelectObject(dc, win::ToObj(win::SysColorBrush(COLOR_WINDOWTEXT)));
      Ellipse(dc, boxr.left + 4, boxr.top + 4, boxr.right - 4, boxr.bottom - 4);
    }
  } else {
    Rectangle(dc, boxr.left, boxr.top, boxr.right, boxr.bottom);
    if (b.check == BST_CHECKED) {
      // LineTo leaves out its end point, so both strokes aim one pixel further than they draw.
      // With the box at 0 to 13 they cover 1 to 11, just inside the frame.
      MoveToEx(dc, boxr.left + 1, boxr.top + 1, nullptr);
      LineTo(dc, boxr.right - 1, boxr.bottom - 1);
      MoveToEx(dc, boxr.right - 2, boxr.top + 1, nullptr);
      LineTo(dc, boxr.left, boxr.bottom - 1);
    } else if (b.check == BST_INDETERMINATE) {
      RECT in = boxr;
      InflateRect(&in, -2, -2);
      FillRect(dc, &in, win::SysColorBrush(COLOR_GRAYTEXT));
    }
  }
  // The pen must be out of the device context before it is deleted. The system colour brushes are
  // not deleted here.
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  RECT label = left_text ? RECT{r.left, r.top, boxr.left - 4, r.bottom} : RECT{boxr.right + 4, r.top, r.right, r.bottom};
  win::detail::DrawLabel(dc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, text_color);
  if (b.focus) {
    RECT calc = label;
    // DT_CALCRECT measures without drawing, so that the focus frame fits the text and not the
    // whole label area.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    const LONG h2 = calc.bottom - calc.top;
    RECT f{label.left - 1, (r.top + r.bottom - h2) / 2 - 1, std::min(calc.right + 1, r.right), 0};
    f.bottom = f.top + h2 + 2;
    DrawFocusRect(dc, &f);
  }
}

void paint_group(HWND h, HDC dc, const RECT& r, const std::string& text, bool enabled) {
  HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_BTN);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The frame starts at half the text height, so its top line runs through the middle of the
  // caption. The area inside it is not filled.
  RECT frame{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
  FrameRect(dc, &frame, win::SysColorBrush(COLOR_WINDOWFRAME));
  if (text.empty()) return;
  RECT label{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
  RECT calc = label;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  calc.left -= 2;
  calc.right = std::min(calc.right + 2, r.right);
  // Wipes the piece of frame behind the caption, two pixels wider on both sides, and so has to
  // come between FrameRect and DrawLabel.
  FillRect(dc, &calc, bg);
  win::detail::DrawLabel(dc, text, label, DT_LEFT | DT_SINGLELINE, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
}

void paint_owner(HWND h, HDC dc, const Button& b, const RECT& r) {
  DRAWITEMSTRUCT d;
  d.CtlType = ODT_BUTTON;
  d.CtlID = GetWindowWord(h, GWW_ID);
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = (b.pushed ? ODS_SELECTED : 0) | (b.focus ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
  d.hwndItem = h;
  d.hDC = dc;
  d.rcItem = r;
  // d lives on the stack and SendMessage returns after the parent has drawn, so the pointer holds
  // for the length of the call and no longer.
  if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint are paired even when nothing is drawn; otherwise the area would stay
  // invalid and WM_PAINT would come again.
  HDC dc = BeginPaint(h, &ps);
  Button* b = data(h);
  if (dc && b) {
    RECT r;
    GetClientRect(h, &r);
    char buf[256];
    GetWindowText(h, buf, sizeof buf);
    const std::string text = buf;
    const bool enabled = IsWindowEnabled(h) != FALSE;
    // Selected before any painter runs, because they measure text with the font in the device
    // context.
    HGDIOBJ old_font = win::detail::SelectControlFont(h, dc, b->font);
    const DWORD t = type_of(h);
    if (is_push(t))
      paint_push(h, dc, *b, r, text, enabled);
    else if (is_check(t) || is_radio(t))
      paint_check(h, dc, *b, r, text, enabled);
    else if (t == BS_GROUPBOX)
      paint_group(h, dc, r, text, enabled);
    else if (t == BS_OWNERDRAW)
      paint_owner(h, dc, *b, r);
    else if (t == BS_USERBUTTON)
      win::detail::NotifyParent(h, BN_PAINT);
    SelectObject(dc, old_font);
  }
  EndPaint(h, &ps);
}

// The coordinates are signed: under capture the mouse can be left of or above the window, and
// 0xFFFB then means -5, not 65531.
POINT point_of(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

bool inside(HWND h, POINT p) {
  RECT r;
  GetClientRect(h, &r);
  return PtInRect(&r, p) != FALSE;
}

LRESULT button_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  Button* b = data(h);
  const DWORD t = type_of(h);
  switch (m) {
    // Goes on to DefWindowProc, whose answer decides whether the creation continues.
    case WM_NCCREATE: win::SetWindowData(h, std::make_unique<Button>()); break;
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that the box surrounds.
      if (t == BS_GROUPBOX) return HTTRANSPARENT;
      break;
    case WM_GETDLGCODE:
      if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (t == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (is_radio(t)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (t == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    case WM_SETFONT:
      if (b) {
        b->font = HFONT{static_cast<WORD>(wParam)};
        win::detail::Changed(h, win::kChangeFont);
        if (LOWORD(static_cast<DWORD>(lParam))) InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_GETFONT: return b ? b->font.raw() : 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, m, wParam, lParam);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;  // painted whole in WM_PAINT
    case WM_PAINT: paint(h); return 0;
    case WM_SETFOCUS:
      if (b) {
        b->focus = true;
        changed(h);
        if (is_push(t) && GetParent(h)) win::detail::DialogFocusChanged(GetParent(h), h);
      }
      return 0;
    case WM_KILLFOCUS:
      if (b) {
        b->focus = false;
        b->space = false;
        // Releasing the capture can run other code, hence the new data() call before the record is
        // written again.
        if (b->tracking && GetCapture() == h) ReleaseCapture();
        if ((b = data(h))) {
          b->tracking = false;
          set_pushed(h, false);
          changed(h);
        }
        if (is_push(t) && GetParent(h))
          win::detail::DialogFocusChanged(GetParent(h), HWND{static_cast<WORD>(wParam)});
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // The class has CS_DBLCLKS, so the second of two quick presses arrives here. These types
      // report it; for the others it counts as a normal press, so a check box clicked twice
      // quickly changes twice.
      if (is_radio(t) || t == BS_OWNERDRAW || t == BS_USERBUTTON) {
        win::detail::NotifyParent(h, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (!b || t == BS_GROUPBOX) return 0;
      // The capture brings the release here even when it happens outside the window.
      SetCapture(h);
      SetFocus(h);
      if ((b = data(h))) {
        b->tracking = true;
        set_pushed(h, true);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (b && b->tracking && GetCapture() == h) set_pushed(h, inside(h, point_of(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (b && b->tracking) {
        // Cleared before the capture goes, so that messages sent by the release find no press in
        // progress. The click comes last, as its notification may destroy the window.
        b->tracking = false;
        const bool over = inside(h, point_of(lParam));
        if (GetCapture() == h) ReleaseCapture();
        set_pushed(h, false);
        if (over) click(h);
      }
      return 0;
    // Ends a press like a release does, but without a click.
    case WM_CANCELMODE:
      if (b && b->tracking) {
        b->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        set_pushed(h, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (b && wParam == VK_SPACE && t != BS_GROUPBOX) {
        b->space = true;
        set_pushed(h, true);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (b && wParam == VK_SPACE && b->space) {
        b->space = false;
        set_pushed(h, false);
        click(h);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == ' ') return 0;  // the space bar acts on key down and up
      break;
    case BM_GETCHECK: return b ? static_cast<LRESULT>(b->check) : 0;
    case BM_SETCHECK: set_check(h, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE:
      // The check and two flag bits in one number: BST_CHECKED (1) with BST_FOCUS (8) gives 9.
      return b ? static_cast<LRESULT>(b->check | (b->pushed ? BST_PUSHED : 0) | (b->focus ? BST_FOCUS : 0)) : 0;
    case BM_SETSTATE: set_pushed(h, wParam != 0); return 0;
    case BM_SETSTYLE: {
      DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
      // Replaces the type and keeps the other style bits, such as WS_TABSTOP and BS_LEFTTEXT.
      style = (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(static_cast<DWORD>(lParam))) InvalidateRect(h, nullptr, TRUE);
      win::detail::Changed(h, win::kChangeState);
      return 0;
    }
  }
  return DefWindowProc(h, m, wParam, lParam);
}

}  // namespace

namespace win::detail {

void RegisterButtonClass() {
  WNDCLASS wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC | CS_GLOBALCLASS;
  wc.lpfnWndProc = button_proc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  wc.lpszClassName = "BUTTON";
  RegisterClass(&wc);
}

// Clicks without showing the pressed look. The focus moves first, and click looks the record up
// itself in case that destroyed the window.
void ClickButton(HWND button) {
  if (!data(button) || !IsWindowEnabled(button)) return;
  const DWORD t = type_of(button);
  if (t == BS_GROUPBOX) return;
  SetFocus(button);
  click(button);
}

}  // namespace win::detail
