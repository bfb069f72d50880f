// The COMBOBOX class: a selection field over a list, simple (the list always
// shown under an edit control), drop-down (an edit control and a list that
// drops) or drop-down list (a read-only field and a list that drops). The
// items live in the window data; a drop-down's edit control is a child
// EDIT with id kComboEditId whose notifications the combo box passes on as
// CBN_EDITCHANGE / CBN_EDITUPDATE. The dropped list lies below the field,
// outside the combo box's window (which is as high as the field; the
// template's height is the dropped height), in a pop-up window of its own
// (class "ComboLBox", owned by the combo box's top-level window, never
// active) that draws the combo box's items; WS_VSCROLL in the combo box's
// style is the list's scroll bar, shown when the items do not all fit.
// While the list is dropped the combo box holds the mouse capture: a click
// on an item selects it and closes the list (CBN_SELCHANGE, CBN_SELENDOK,
// CBN_CLOSEUP), a click on the list's scroll bar scrolls it, a click
// elsewhere closes it (CBN_SELENDCANCEL, CBN_CLOSEUP).
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win/codepage.h"
#include "platform/win/controls.h"
#include "platform/win/ctlpaint.h"
#include "platform/win/cursor.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/listmodel.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

using win::detail::ListModel;

// Runs a field, an optional edit control and a pop-up list around one Combo record. select sets
// the selection without telling the parent, and user_select adds CBN_SELCHANGE for choices made by
// the user. drop opens and closes the list, with open_list and close_list making and destroying
// its window. That window holds just the combo box's handle and reads items, scroll position and
// highlight from the Combo when it paints. Messages sent on the way can destroy the combo box, so
// a Combo pointer taken before them has to be fetched again with data().
struct Combo : win::WindowData {
  ListModel list;
  // An index into list, or -1 for no selection. Inserting and deleting items shifts it so that it
  // stays on the same item.
  int cursel = -1;
  int hover = -1;        // the item under the mouse in the dropped list
  // The height given at creation. It includes the field, which list_rect takes off again.
  int dropped_height = 0;
  int field_height = 0;
  // 0 stands for the line height of the font; see the function of the same name.
  int item_height = 0;
  bool dropped = false;
  bool focus = false;
  bool extended_ui = false;
  bool setting_edit = false;  // the combo box itself is writing the edit's text
  bool list_scroll = false;   // the dropped list has a scroll bar when it needs one
  int top = 0;                // the first item the dropped list shows
  HWND edit;
  // Null while the list is closed.
  HWND dropped_list;          // the pop-up window of the dropped list
  HFONT font;
};

constexpr char kListClass[] = "ComboLBox";

// The window data of a dropped list: the combo box whose items it shows.
struct DroppedList : win::WindowData {
  HWND combo;
};

Combo* data(HWND h) { return win::WindowDataOf<Combo>(h); }
DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
DWORD kind(HWND h) { return style_of(h) & CBS_TYPEMASK; }
bool has_edit(HWND h) { return kind(h) == CBS_SIMPLE || kind(h) == CBS_DROPDOWN; }

void notify(HWND h, UINT code) { win::detail::NotifyParent(h, code); }

int item_height(HWND h, const Combo& c) { return c.item_height > 0 ? c.item_height : win::detail::LineHeight(h, c.font); }

void changed(HWND h) {
  InvalidateRect(h, nullptr, TRUE);
  win::detail::Changed(h, win::kChangeState);
}

void set_edit_text(HWND h, const std::string& text) {
  Combo* c = data(h);
  if (!c || !IsWindow(c->edit)) return;
  // SetWindowText makes the edit control send EN_UPDATE and EN_CHANGE before it returns. The flag
  // keeps WM_COMMAND from passing them on as if the user had typed.
  c->setting_edit = true;
  SetWindowText(c->edit, text.c_str());
  if ((c = data(h))) c->setting_edit = false;
  // Selects the whole text, from 0 to 0xFFFF, so that typing replaces it.
  SendMessage(data(h) ? data(h)->edit : HWND{}, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void show_in_list(HWND h, int i);

// Makes item i (or none, -1) the selection and shows it in the field.
void select(HWND h, int i) {
  Combo* c = data(h);
  if (!c) return;
  // Any index outside the list clears the selection, so callers can pass -1 or an unchecked
  // number.
  c->cursel = c->list.Valid(i) ? i : -1;
  if (has_edit(h)) set_edit_text(h, c->cursel >= 0 && c->list.has_strings ? c->list.At(c->cursel).text : "");
  if ((c = data(h))) {
    // Without a selection the highlight stays where it was.
    if (c->cursel >= 0) c->hover = c->cursel;
    show_in_list(h, c->hover);
    changed(h);
  }
}

RECT field_rect(HWND h, const Combo& c) {
  RECT r;
  GetClientRect(h, &r);
  if (kind(h) == CBS_SIMPLE) r.bottom = std::min<LONG>(r.bottom, c.field_height);
  return r;
}

RECT button_rect(HWND h, const Combo& c) {
  RECT f = field_rect(h, c);
  // The empty rectangle tells paint and layout_children that there is no button.
  if (kind(h) == CBS_SIMPLE) return RECT{};
  return RECT{f.right - GetSystemMetrics(SM_CXVSCROLL), f.top, f.right, f.bottom};
}

// The list, in the combo box's client coordinates: under the field, or
// over it when below it would leave the screen.
RECT list_rect(HWND h, const Combo& c) {
  RECT f = field_rect(h, c);
  if (kind(h) == CBS_SIMPLE) {
    RECT r;
    GetClientRect(h, &r);
    return RECT{0, f.bottom, r.right, r.bottom};
  }
  const int ih = std::max(1, item_height(h, c));
  // Room for at least one item; the 2 is the border above and below.
  int height = std::max(ih + 2, c.dropped_height - c.field_height);
  if (!(style_of(h) & CBS_NOINTEGRALHEIGHT))
    height = std::clamp((height - 2) / ih, 1, std::max(1, c.list.Count())) * ih + 2;
  POINT bottom{0, f.bottom + height};
  ClientToScreen(h, &bottom);
  // The screen height is in screen coordinates, hence the conversion before the comparison.
  if (bottom.y > GetSystemMetrics(SM_CYSCREEN)) return RECT{0, f.top - height, f.right, f.top};
  return RECT{0, f.bottom, f.right, f.bottom + height};
}

// The items the dropped list shows at once.
int visible_rows(HWND h, const Combo& c) {
  const RECT l = list_rect(h, c);
  // Takes off the same 2 border pixels that list_rect adds: 66 gives 64 / 16 = 4 rows.
  return std::max(1, static_cast<int>(l.bottom - l.top - 2) / std::max(1, item_height(h, c)));
}

// The item of the list always shown under a simple combo box at a point.
int item_at(HWND h, const Combo& c, POINT p) {
  RECT l = list_rect(h, c);
  if (!PtInRect(&l, p)) return -1;
  // Does not add top, because paint draws this list from item 0.
  const int i = (p.y - l.top - 1) / std::max(1, item_height(h, c));
  return c.list.Valid(i) ? i : -1;
}

// What of the dropped list is at a point of the combo box's client area.
enum class ListPart { kOutside, kItems, kFrame };
// The combo box holds the capture while the list is open, so mouse points arrive in its own
// coordinates and go through the screen into those of the list. kItems with *item at -1 means the
// empty space below the last item.
ListPart list_part(HWND h, const Combo& c, POINT p, int* item) {
  *item = -1;
  if (!IsWindow(c.dropped_list)) return ListPart::kOutside;
  ClientToScreen(h, &p);
  RECT w;
  GetWindowRect(c.dropped_list, &w);
  if (!PtInRect(&w, p)) return ListPart::kOutside;
  ScreenToClient(c.dropped_list, &p);
  RECT r;
  GetClientRect(c.dropped_list, &r);
  if (!PtInRect(&r, p)) return ListPart::kFrame;  // its border or scroll bar
  // With top at 4 and items of 16, y = 35 is item 4 + 2 = 6. The border is outside the client
  // area, so nothing is taken off for it.
  const int i = c.top + p.y / std::max(1, item_height(h, c));
  if (c.list.Valid(i)) *item = i;
  return ListPart::kItems;
}

// Scrolls the dropped list so that its first item is `top` (kept in range).
void scroll_list(HWND h, int top) {
  Combo* c = data(h);
  if (!c) return;
  // The last item may go no higher than the bottom row: 10 items in 4 rows allow a top from 0 to
  // 6. Callers can therefore pass values beyond either end.
  c->top = std::clamp(top, 0, std::max(0, c->list.Count() - visible_rows(h, *c)));
  if (!IsWindow(c->dropped_list)) return;
  SetScrollPos(c->dropped_list, SB_VERT, c->top, TRUE);
  InvalidateRect(c->dropped_list, nullptr, FALSE);
}

// The dropped list shows the item under the mouse or the selection.
void show_in_list(HWND h, int i) {
  Combo* c = data(h);
  // select calls this whether the list is open or not; with a closed list nothing happens.
  if (!c || !c->dropped) return;
  c->hover = i;
  const int rows = visible_rows(h, *c);
  // Scrolls no further than needed. With 4 rows from item 2 on, item 7 gives 7 - 4 + 1 = 4, so it
  // becomes the last row.
  if (i >= 0 && i < c->top) scroll_list(h, i);
  else if (i >= c->top + rows) scroll_list(h, i - rows + 1);
  if ((c = data(h)) && IsWindow(c->dropped_list)) InvalidateRect(c->dropped_list, nullptr, FALSE);
}

// The pop-up needs an owner that is not itself a child. A combo box without WS_CHILD is its own
// answer.
HWND top_level_of(HWND h) {
  while (h && (style_of(h) & WS_CHILD)) h = GetParent(h);
  return h;
}

void open_list(HWND h) {
  Combo* c = data(h);
  if (!c) return;
  const RECT l = list_rect(h, *c);
  POINT at{l.left, l.top};
  ClientToScreen(h, &at);
  const int rows = visible_rows(h, *c);
  const bool scroll = c->list_scroll && c->list.Count() > rows;
  // Starts at the selection, or at 0 when there is none. Near the end it stops earlier to fill the
  // rows: item 8 of 10 in 4 rows gives 6.
  c->top = std::clamp(c->cursel, 0, std::max(0, c->list.Count() - rows));
  // The address of this local is passed as the creation parameter. list_proc copies the handle
  // during WM_NCCREATE, before CreateWindowEx returns.
  HWND combo = h;
  HWND list = CreateWindowEx(WS_EX_TOPMOST, kListClass, "", WS_POPUP | WS_BORDER | (scroll ? WS_VSCROLL : 0), at.x,
                             at.y, l.right - l.left, l.bottom - l.top, top_level_of(h), HMENU{},
                             HINSTANCE{static_cast<WORD>(GetWindowWord(h, GWW_HINSTANCE))}, &combo);
  // The creation sends messages, so the combo box is looked up again before the handle is stored.
  if (!(c = data(h)) || !list) return;
  c->dropped_list = list;
  if (scroll) {
    // The same range that scroll_list keeps top in, so thumb and list agree at both ends.
    SetScrollRange(list, SB_VERT, 0, c->list.Count() - rows, FALSE);
    SetScrollPos(list, SB_VERT, c->top, FALSE);
  }
  // The activation and the focus stay where they are, so keys still reach the combo box or its
  // edit control.
  ShowWindow(list, SW_SHOWNOACTIVATE);
}

void close_list(HWND h) {
  Combo* c = data(h);
  if (!c || !c->dropped_list) return;
  const HWND list = c->dropped_list;
  // Cleared before the window is destroyed, so that code run by DestroyWindow finds no list to
  // draw into or close again.
  c->dropped_list = HWND{};
  if (IsWindow(list)) DestroyWindow(list);
}

void drop(HWND h, bool show, bool ok) {
  Combo* c = data(h);
  // A call for the state the list is already in ends here, so a list closed by a click does not
  // report CBN_CLOSEUP again when the focus leaves.
  if (!c || kind(h) == CBS_SIMPLE || c->dropped == show) return;
  if (show) {
    // Sent before the list is measured, so a parent can fill in the items now and the list is
    // sized for them.
    notify(h, CBN_DROPDOWN);
    if (!(c = data(h))) return;
    c->dropped = true;
    c->hover = c->cursel;
    open_list(h);
    // Creating and showing the list may have destroyed the combo box; it must not take the capture
    // then.
    if (!IsWindow(h)) return;
    SetCapture(h);
    changed(h);
    return;
  }
  // Cleared first, so that a nested call, say from a focus change during the steps below, returns
  // at the test above.
  c->dropped = false;
  close_list(h);
  if (GetCapture() == h) ReleaseCapture();
  changed(h);
  notify(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  // The parent may have destroyed the combo box in its handler for the notification before.
  if (IsWindow(h)) notify(h, CBN_CLOSEUP);
}

// A press on the dropped list's scroll bar: the bar's own handling, and the
// capture back to the combo box afterwards (dragging the thumb takes it).
void click_list_frame(HWND h, POINT p) {
  Combo* c = data(h);
  if (!c || !IsWindow(c->dropped_list)) return;
  const HWND list = c->dropped_list;
  ClientToScreen(h, &p);
  const LPARAM at = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
  // With the capture on the combo box the list gets no mouse messages of its own, so its hit test
  // is asked for and the press handed on by hand. A press on the plain border does nothing.
  const LRESULT hit = SendMessage(list, WM_NCHITTEST, 0, at);
  if (hit == HTVSCROLL) SendMessage(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
  if ((c = data(h)) && c->dropped && GetCapture() != h) SetCapture(h);
}

// Choosing the item that is already selected sends no CBN_SELCHANGE.
void user_select(HWND h, int i) {
  Combo* c = data(h);
  if (!c || !c->list.Valid(i) || i == c->cursel) return;
  // Before the notification, so that CB_GETCURSEL in the parent's handler gives the new item.
  select(h, i);
  notify(h, CBN_SELCHANGE);
}

void key_down(HWND h, UINT vk, bool alt) {
  Combo* c = data(h);
  if (!c) return;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    // F4 and Alt with an arrow open or close the list; closing it this way keeps the choice and
    // sends CBN_SELENDOK.
    drop(h, !c->dropped, true);
    return;
  }
  if (c->dropped && (vk == VK_RETURN || vk == VK_ESCAPE)) {
    // Return closes with CBN_SELENDOK, Escape with CBN_SELENDCANCEL. Neither changes the selection
    // back.
    drop(h, false, vk == VK_RETURN);
    return;
  }
  const int n = c->list.Count();
  if (n == 0) return;
  int to = c->cursel;
  switch (vk) {
    // Without a selection both arrows go to item 0: up by this test, down by -1 + 1. Steps past an
    // end are cut off at the end of the function, so up on item 0 selects it again and reports
    // nothing.
    case VK_UP: to = c->cursel < 0 ? 0 : c->cursel - 1; break;
    case VK_DOWN: to = c->cursel + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = c->cursel - 8; break;
    case VK_NEXT: to = c->cursel + 8; break;
    default: return;
  }
  user_select(h, std::clamp(to, 0, n - 1));
}

// The items from `first` on in r (the frame inside it), `hilite` shown
// selected; the font and colours are the combo box's.
void paint_items(HWND h, const Combo& c, HDC dc, RECT r, int first, int hilite) {
  HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_LISTBOX);
  // Read before the loop sets other colours, so the rows after the highlighted one get their own
  // colour back.
  const COLORREF text_color = GetTextColor(dc);
  FillRect(dc, &r, bg);
  const int ih = item_height(h, c);
  // Stops at the first row that would start below r; the last one drawn may be cut.
  for (int i = std::max(0, first), y = r.top; i < c.list.Count() && y < r.bottom; ++i, y += ih) {
    RECT ir{r.left, y, r.right, y + ih};
    const bool sel = i == hilite;
    if (sel) FillRect(dc, &ir, win::SysColorBrush(COLOR_HIGHLIGHT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
    if (!c.list.has_strings) continue;
    const std::string& t = c.list.At(i).text;
    ir.left += 2;
    DrawText(dc, t.c_str(), static_cast<int>(t.size()), &ir, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  Combo* c = data(h);
  if (dc && c) {
    HGDIOBJ old_font = win::detail::SelectControlFont(h, dc, c->font);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    RECT f = field_rect(h, *c);
    RECT b = button_rect(h, *c);
    if (!has_edit(h)) {
      // The selection field of a drop-down list.
      HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_EDIT);
      const COLORREF text_color = GetTextColor(dc);
      RECT field{f.left, f.top, b.left, f.bottom};
      FillRect(dc, &field, bg);
      FrameRect(dc, &field, win::SysColorBrush(COLOR_WINDOWFRAME));
      RECT in = field;
      InflateRect(&in, -2, -2);
      // While the list is open the highlight is on its row, so the field goes back to plain
      // colours.
      if (c->focus && !c->dropped) FillRect(dc, &in, win::SysColorBrush(COLOR_HIGHLIGHT));
      if (c->cursel >= 0 && c->list.has_strings) {
        const std::string& t = c->list.At(c->cursel).text;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                               : (c->focus && !c->dropped) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
        RECT tr = in;
        tr.left += 1;
        DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      if (c->focus) DrawFocusRect(dc, &in);
    }
    if (!win::detail::IsEmpty(b)) {
      win::detail::DrawButtonFace(dc, b, c->dropped, false);
      win::detail::DrawArrow(dc, b, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
    if (kind(h) == CBS_SIMPLE) {
      // The list that is always there.
      RECT l = list_rect(h, *c);
      FrameRect(dc, &l, win::SysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(&l, -1, -1);
      // From item 0, as item_at expects when it turns a click into an item.
      paint_items(h, *c, dc, l, 0, c->cursel);
    }
    SelectObject(dc, old_font);
  }
  EndPaint(h, &ps);
}

// Keeps the sign. A list opened over the field has negative y values here: -30 arrives as 0xFFE2.
POINT point_of(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

using win::detail::ItemIndexArg;
using win::detail::ItemTextArg;

void layout_children(HWND h) {
  Combo* c = data(h);
  if (!c || !IsWindow(c->edit)) return;
  RECT f = field_rect(h, *c);
  RECT b = button_rect(h, *c);
  // The edit control ends where the button begins, or fills the field when there is none.
  const LONG right = win::detail::IsEmpty(b) ? f.right : b.left;
  MoveWindow(c->edit, f.left, f.top, right - f.left, f.bottom - f.top, TRUE);
}

LRESULT combo_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  Combo* c = data(h);
  switch (m) {
    case WM_NCCREATE: {
      auto d = std::make_unique<Combo>();
      const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      const DWORD style = cs ? cs->style : 0;
      d->list.sorted = (style & CBS_SORT) != 0;
      // Owner-drawn items carry plain values instead of text, unless CBS_HASSTRINGS is set.
      d->list.has_strings = !(style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (style & CBS_HASSTRINGS);
      d->dropped_height = cs ? cs->cy : 0;
      // The scroll bar is the dropped list's, not the field's.
      d->list_scroll = (style & WS_VSCROLL) != 0;
      win::SetWindowData(h, std::move(d));
      // From here on list_scroll is the record of the style; asking the window for WS_VSCROLL
      // gives no.
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(style_of(h) & ~(WS_VSCROLL | WS_HSCROLL)));
      break;
    }
    // The list is a pop-up and not a child, so the combo box closes it itself.
    case WM_DESTROY: close_list(h); break;
    case WM_CREATE: {
      if (!c) return -1;
      // The 6 is room above and below the text: a line of 14 gives a field of 20. WM_SETFONT
      // repeats the sum.
      c->field_height = win::detail::LineHeight(h, c->font) + 6;
      if (has_edit(h)) {
        DWORD es = WS_CHILD | WS_VISIBLE | ((style_of(h) & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        if (kind(h) == CBS_SIMPLE || kind(h) == CBS_DROPDOWN) es |= WS_BORDER;
        // Made with no size; layout_children gives it its place once the height of the field is
        // settled.
        HWND e = CreateWindowEx(0, "EDIT", "", es, 0, 0, 0, 0, h, HMENU{kComboEditId},
                                HINSTANCE{static_cast<WORD>(GetWindowWord(h, GWW_HINSTANCE))}, nullptr);
        if (!e || !(c = data(h))) return -1;
        c->edit = e;
      }
      if (kind(h) != CBS_SIMPLE) {
        // The window is as high as the field; the list drops below it.
        RECT w;
        GetWindowRect(h, &w);
        // The creation height is already kept in dropped_height, so the window can shrink to the
        // field.
        SetWindowPos(h, HWND{}, 0, 0, w.right - w.left, c->field_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      layout_children(h);
      return 0;
    }
    case WM_SIZE: layout_children(h); return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      const MSG* msg = reinterpret_cast<const MSG*>(lParam);
      // Return and Escape are claimed just while the list is open. With a closed list they stay
      // with the dialog and its default and cancel buttons.
      if (c && c->dropped && msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_SETFONT:
      if (c) {
        c->font = HFONT{static_cast<WORD>(wParam)};
        // The edit control has to draw in the same font, since the field that holds it is measured
        // from that font below.
        if (IsWindow(c->edit)) SendMessage(c->edit, WM_SETFONT, wParam, lParam);
        if (!(c = data(h))) return 0;
        c->field_height = win::detail::LineHeight(h, c->font) + 6;
        if (kind(h) != CBS_SIMPLE) {
          RECT w;
          GetWindowRect(h, &w);
          SetWindowPos(h, HWND{}, 0, 0, w.right - w.left, c->field_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        layout_children(h);
        win::detail::Changed(h, win::kChangeFont);
        if (LOWORD(static_cast<DWORD>(lParam))) changed(h);
      }
      return 0;
    case WM_GETFONT: return c ? c->font.raw() : 0;
    case WM_SETTEXT: {
      if (!c) return FALSE;
      if (has_edit(h)) {
        // Writes the text and leaves cursel as it is, whether or not an item has that text.
        set_edit_text(h, ItemTextArg(lParam));
        return TRUE;
      }
      // Without an edit control the text can only be that of an item, so an exact match is
      // selected and anything else fails with CB_ERR.
      const int i = c->list.Find(-1, ItemTextArg(lParam), 0, true);
      if (i < 0) return CB_ERR;
      select(h, i);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (!c) return 0;
      if (has_edit(h)) return SendMessage(c->edit, m, wParam, lParam);
      const std::string t = c->cursel >= 0 ? c->list.At(c->cursel).text : "";
      if (m == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || wParam == 0) return 0;
      // wParam counts the NUL, so one byte less is left for text, cut between two characters.
      const std::size_t n = win::FitText(t, wParam - 1);
      std::memcpy(buf, t.data(), n);
      buf[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_SETFOCUS:
      if (!c) return 0;
      if (has_edit(h)) {
        SendMessage(c->edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
        // The edit control takes the focus, and its EN_SETFOCUS sends CBN_SETFOCUS below. Sending
        // it here too would report it twice.
        SetFocus(c->edit);
        return 0;
      }
      c->focus = true;
      changed(h);
      notify(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // With an edit control, EN_KILLFOCUS decides whether the focus has really left.
      if (!c || has_edit(h)) return 0;
      c->focus = false;
      drop(h, false, false);
      changed(h);
      notify(h, CBN_KILLFOCUS);
      return 0;
    case WM_COMMAND:
      // The edit control's notifications.
      if (c && LOWORD(static_cast<DWORD>(lParam)) == c->edit.raw()) {
        // lParam holds the sender's handle in its low word and the notification code in its high
        // word.
        switch (HIWORD(static_cast<DWORD>(lParam))) {
          case EN_CHANGE:
            if (!c->setting_edit) notify(h, CBN_EDITCHANGE);
            break;
          case EN_UPDATE:
            if (!c->setting_edit) notify(h, CBN_EDITUPDATE);
            break;
          case EN_SETFOCUS:
            c->focus = true;
            notify(h, CBN_SETFOCUS);
            break;
          case EN_KILLFOCUS: {
            HWND to = GetFocus();
            // The focus moving between the combo box and its own edit control is not a loss, so
            // the list stays open and the parent hears nothing.
            if (to != h && to != c->edit) {
              c->focus = false;
              drop(h, false, false);
              notify(h, CBN_KILLFOCUS);
            }
            break;
          }
        }
      }
      return 0;
    case WM_ENABLE:
      if (c && IsWindow(c->edit)) EnableWindow(c->edit, wParam != 0);
      changed(h);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(h); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!c) return 0;
      const POINT p = point_of(lParam);
      if (c->dropped) {
        int i = -1;
        RECT f = field_rect(h, *c);
        switch (list_part(h, *c, p, &i)) {
          case ListPart::kItems:
            // A press on the empty space below the last item leaves the list open.
            if (i >= 0) {
              user_select(h, i);
              drop(h, false, true);
            }
            break;
          case ListPart::kFrame: click_list_frame(h, p); break;
          // A press on the field or its button closes the list as accepted, one anywhere else as
          // cancelled.
          case ListPart::kOutside: drop(h, false, PtInRect(&f, p) != FALSE); break;
        }
        return 0;
      }
      if (kind(h) == CBS_SIMPLE) {
        SetFocus(h);
        const int i = item_at(h, *c, p);
        if (i >= 0) {
          user_select(h, i);
          if (m == WM_LBUTTONDBLCLK) notify(h, CBN_DBLCLK);
        }
        return 0;
      }
      RECT b = button_rect(h, *c);
      // A drop-down list opens from its whole field, one with an edit control just from the
      // button.
      if (kind(h) == CBS_DROPDOWNLIST || PtInRect(&b, p)) {
        SetFocus(h);
        drop(h, true, true);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (c && c->dropped) {
        int i = -1;
        // Moves the highlight and not the selection, which changes with the press. Testing for a
        // new item saves repainting on every move.
        if (list_part(h, *c, point_of(lParam), &i) == ListPart::kItems && i >= 0 && i != c->hover) {
          show_in_list(h, i);
          win::detail::Changed(h, win::kChangeState);
        }
      }
      return 0;
    case WM_CANCELMODE: drop(h, false, false); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (c) {
        const bool alt = m == WM_SYSKEYDOWN;
        // Other keys with Alt go to DefWindowProc, which handles menu and system keys.
        if (alt && wParam != VK_DOWN && wParam != VK_UP) break;
        key_down(h, static_cast<UINT>(wParam), alt);
        return 0;
      }
      break;
    case WM_CHAR:
      // Control characters such as Tab (9) are not searched for. With an edit control, typing goes
      // there.
      if (c && !has_edit(h) && wParam >= 0x20) {
        const int i = c->list.Find(c->cursel, std::string(1, static_cast<char>(wParam)), 0, false);
        if (i >= 0) user_select(h, i);
        return 0;
      }
      break;
    case CB_ADDSTRING: {
      if (!c) return CB_ERR;
      const int at = c->list.AddArg(lParam);
      // An item put at or before the selection pushes it down: with cursel 2 and a new item at 1,
      // cursel becomes 3. No selection (-1) stays as it is.
      if (c->cursel >= at) ++c->cursel;
      changed(h);
      return at;
    }
    case CB_INSERTSTRING: {
      if (!c) return CB_ERR;
      const int at = c->list.InsertArg(ItemIndexArg(wParam), lParam);
      if (at < 0) return CB_ERR;
      if (c->cursel >= at) ++c->cursel;
      changed(h);
      return at;
    }
    case CB_DELETESTRING: {
      const int i = ItemIndexArg(wParam);
      if (!c || !c->list.Delete(i)) return CB_ERR;
      // Deleting the selected item empties the field too; deleting an earlier one moves the index
      // up by one.
      if (c->cursel == i) select(h, -1);
      else if (c->cursel > i) --c->cursel;
      changed(h);
      return data(h) ? data(h)->list.Count() : 0;
    }
    case CB_RESETCONTENT:
      if (!c) return 0;
      // The list is emptied first, then select clears the index and the edit text.
      c->list.Clear();
      select(h, -1);
      return CB_OKAY;
    case CB_GETCOUNT: return c ? c->list.Count() : 0;
    case CB_GETCURSEL: return c ? c->cursel : CB_ERR;
    case CB_SETCURSEL: {
      if (!c) return CB_ERR;
      const int i = ItemIndexArg(wParam);
      select(h, i);
      // Passing -1 clears the selection as asked and still returns CB_ERR.
      return c->list.Valid(i) ? i : CB_ERR;
    }
    case CB_GETLBTEXT: {
      const LRESULT n = c ? c->list.CopyText(ItemIndexArg(wParam), reinterpret_cast<char*>(lParam)) : -1;
      return n < 0 ? CB_ERR : n;
    }
    case CB_GETLBTEXTLEN: {
      const LRESULT n = c ? c->list.TextLength(ItemIndexArg(wParam)) : -1;
      return n < 0 ? CB_ERR : n;
    }
    case CB_GETITEMDATA: {
      const LRESULT d = c ? c->list.Data(ItemIndexArg(wParam)) : -1;
      return d < 0 ? CB_ERR : d;
    }
    case CB_SETITEMDATA:
      return c && c->list.SetData(ItemIndexArg(wParam), static_cast<DWORD>(lParam)) ? CB_OKAY : CB_ERR;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
      if (!c) return CB_ERR;
      // For items without strings lParam is the value to look for, so it must not be read as a
      // pointer to text.
      const int i = c->list.Find(ItemIndexArg(wParam), c->list.has_strings ? ItemTextArg(lParam) : std::string(),
                                 static_cast<DWORD>(lParam), m == CB_FINDSTRINGEXACT);
      if (i < 0) return CB_ERR;
      // Uses select, so the parent gets no CBN_SELCHANGE for a choice the program made.
      if (m == CB_SELECTSTRING) select(h, i);
      return i;
    }
    case CB_LIMITTEXT:
      if (c && IsWindow(c->edit)) SendMessage(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return c && IsWindow(c->edit) ? SendMessage(c->edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
      return c && IsWindow(c->edit) ? SendMessage(c->edit, EM_SETSEL, 0, lParam) : CB_ERR;
    // Closing the list by message counts as accepted and sends CBN_SELENDOK.
    case CB_SHOWDROPDOWN: drop(h, wParam != 0, true); return TRUE;
    case CB_GETDROPPEDSTATE: return c && c->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* out = reinterpret_cast<RECT*>(lParam);
      if (!c || !out) return CB_ERR;
      // Worked out from the items and sizes, not from the pop-up, so a closed list gives the place
      // it would open at.
      RECT l = list_rect(h, *c);
      POINT a{l.left, l.top}, b{l.right, l.bottom};
      ClientToScreen(h, &a);
      ClientToScreen(h, &b);
      *out = RECT{a.x, a.y, b.x, b.y};
      return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
      if (!c) return CB_ERR;
      // Taken from lParam. A height of 0 returns to the line height of the font.
      c->item_height = LOWORD(static_cast<DWORD>(lParam));
      changed(h);
      return CB_OKAY;
    case CB_GETITEMHEIGHT: return c ? item_height(h, *c) : CB_ERR;
    case CB_SETEXTENDEDUI:
      if (c) c->extended_ui = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI: return c && c->extended_ui;
    case CB_DIR: return CB_ERR;
  }
  return DefWindowProc(h, m, wParam, lParam);
}

// The dropped list's window: it draws the combo box's items from the first
// one shown and scrolls them; the combo box handles the mouse and keys.
LRESULT list_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  const DroppedList* d = win::WindowDataOf<DroppedList>(h);
  const HWND combo = d ? d->combo : HWND{};
  switch (m) {
    case WM_NCCREATE: {
      const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      auto list = std::make_unique<DroppedList>();
      // Copies the handle; the variable it comes from is gone once open_list returns.
      if (cs && cs->lpCreateParams) list->combo = *static_cast<const HWND*>(cs->lpCreateParams);
      win::SetWindowData(h, std::move(list));
      break;
    }
    // A click on the list must not activate it, as the focus would leave the combo box and close
    // the list.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // Nothing is drawn when the combo box has no record any more, but the paint is still
      // finished with EndPaint.
      if (const Combo* c = data(combo); dc && c) {
        RECT r;
        GetClientRect(h, &r);
        // The font is the combo box's, so the rows come out as high as item_height says.
        HGDIOBJ old_font = win::detail::SelectControlFont(combo, dc, c->font);
        paint_items(combo, *c, dc, r, c->top, c->hover);
        SelectObject(dc, old_font);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_VSCROLL: {
      const Combo* c = data(combo);
      if (!c) return 0;
      const int rows = visible_rows(combo, *c);
      int top = c->top;
      switch (wParam) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= rows; break;
        case SB_PAGEDOWN: top += rows; break;
        case SB_TOP: top = 0; break;
        // One past the last item on purpose: scroll_list brings 10 items in 4 rows back to 6.
        case SB_BOTTOM: top = c->list.Count(); break;
        case SB_THUMBTRACK:
        // The thumb position is in the low word of lParam, while wParam holds the scroll code
        // alone.
        case SB_THUMBPOSITION: top = static_cast<short>(LOWORD(static_cast<DWORD>(lParam))); break;
        default: return 0;
      }
      // Goes through the combo box, which owns top; scroll_list then moves the thumb and repaints
      // this window.
      scroll_list(combo, top);
      return 0;
    }
  }
  return DefWindowProc(h, m, wParam, lParam);
}

}  // namespace

namespace win::detail {

void RegisterComboBoxClass() {
  WNDCLASS wc;
  // CS_DBLCLKS brings the WM_LBUTTONDBLCLK that the simple list turns into CBN_DBLCLK.
  wc.style = CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS;
  wc.lpfnWndProc = combo_proc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  wc.lpszClassName = "COMBOBOX";
  RegisterClass(&wc);
  WNDCLASS list;
  // CS_SAVEBITS suits a window that is open for a short time: the screen under it can be restored
  // without repainting the windows there.
  list.style = CS_SAVEBITS | CS_GLOBALCLASS;
  list.lpfnWndProc = list_proc;
  list.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  list.lpszClassName = kListClass;
  RegisterClass(&list);
}

}  // namespace win::detail
