// The LISTBOX class: a list of items with text and item data, sorted or in
// the order given, with one selection, a multiple selection (each click
// toggles) or an extended one (Shift and Ctrl), owner-drawn items and a
// vertical scroll bar. A person's clicks and keys change the selection and,
// with LBS_NOTIFY, tell the parent (LBN_SELCHANGE, LBN_DBLCLK); the
// program's messages change it silently.
#include <algorithm>
#include <string>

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

// Runs a list box from one record per window and one window procedure. WM_NCCREATE attaches the
// record, and messages then edit its ListModel, selection, caret and top item. Clicks and keys go
// through user_select, which applies the style's selection rules and may notify the parent; the
// program's messages change the record directly. Both end in changed, which settles the scroll
// position and then asks for a repaint. The parent is asked by SendMessage in the middle of some
// operations and its handler may destroy the window, so the record has to be fetched again before
// further use.
struct ListBox : win::WindowData {
  ListModel list;
  // -1 when nothing is selected. The multiple and extended styles mark the items themselves
  // instead.
  int cursel = -1;  // single selection
  // Stays 0 in an empty list, so check it with Valid before using it as an item.
  int caret = 0;    // the item with the focus
  int anchor = 0;   // extended selection: where a Shift range starts
  // Index of the first item shown; update_scroll keeps it in range for boxes with a scroll bar
  // style.
  int top = 0;
  // 0 means the line height of the font; a measured or programmed height replaces it.
  int item_height = 0;
  int extent = 0;
  HFONT font;
  bool focus = false;
  // Set while a press that began on an item may drag the selection; WM_MOUSEMOVE acts only when it
  // is set.
  bool tracking = false;
};

// The result can be null and has to be tested. A pointer kept across a call that runs the parent's
// code may be stale, so call this again afterwards.
ListBox* data(HWND h) { return win::WindowDataOf<ListBox>(h); }
DWORD style_of(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool multi(HWND h) { return (style_of(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool owner_drawn(HWND h) { return (style_of(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }

// For selection and double-click notices only; the focus notices go to the parent directly,
// whatever the LBS_NOTIFY style says.
void notify(HWND h, UINT code) {
  if (style_of(h) & LBS_NOTIFY) win::detail::NotifyParent(h, code);
}

// One height serves painting, hit testing and scrolling alike, so these must all take it from here
// to agree on where an item lies.
int item_height(HWND h, const ListBox& lb) {
  if (lb.item_height > 0) return lb.item_height;
  return win::detail::LineHeight(h, lb.font);
}

// Counts whole items only: a client area 100 high with items of 16 gives 6. The result is at least
// 1, so that paging still moves in a very low box, and the inner max keeps a zero height from
// being a divisor.
int visible_count(HWND h, const ListBox& lb) {
  RECT r;
  GetClientRect(h, &r);
  return std::max(1, static_cast<int>(r.bottom / std::max(1, item_height(h, lb))));
}

void update_scroll(HWND h) {
  ListBox* lb = data(h);
  if (!lb || !(style_of(h) & WS_VSCROLL || style_of(h) & LBS_DISABLENOSCROLL)) {
    return;
  }
  // The largest useful top, which leaves the last page full: 20 items with 6 visible give 14. When
  // everything fits it is 0, and top goes back to the first item.
  const int over = std::max(0, lb->list.Count() - visible_count(h, *lb));
  lb->top = std::clamp(lb->top, 0, over);
  if (over == 0 && !(style_of(h) & LBS_DISABLENOSCROLL)) {
    // An empty range hides the bar, as is usual on the platform.
    SetScrollRange(h, SB_VERT, 0, 0, TRUE);
  } else {
    // With LBS_DISABLENOSCROLL the range is at least 0 to 1, so it is never empty and the bar
    // stays. No redraw is asked for here because SetScrollPos does it next.
    SetScrollRange(h, SB_VERT, 0, std::max(over, 1), FALSE);
    SetScrollPos(h, SB_VERT, lb->top, TRUE);
  }
}

// The common last step after a change to items, selection or position. The scroll update comes
// first because it may move top, which the repaint depends on.
void changed(HWND h) {
  update_scroll(h);
  InvalidateRect(h, nullptr, TRUE);
  win::detail::Changed(h, win::kChangeState);
}

// Moves top by the least amount that shows item i. With top 0 and 6 visible, item 9 gives 9 - 6 +
// 1 = 4, so items 4 to 9 show. It does not repaint; callers follow it with changed.
void make_visible(HWND h, int i) {
  ListBox* lb = data(h);
  if (!lb || !lb->list.Valid(i)) return;
  const int n = visible_count(h, *lb);
  if (i < lb->top) lb->top = i;
  if (i >= lb->top + n) lb->top = i - n + 1;
}

// Asks the parent for a height with WM_MEASUREITEM: a negative index sets the height shared by the
// list, a valid one the height kept in that item.
void measure(HWND h, int index) {
  ListBox* lb = data(h);
  HWND parent = GetParent(h);
  if (!lb || !parent) return;
  MEASUREITEMSTRUCT mi;
  mi.CtlType = ODT_LISTBOX;
  mi.CtlID = GetWindowWord(h, GWW_ID);
  mi.itemID = static_cast<UINT>(index < 0 ? 0 : index);
  // Filled in beforehand, so a parent that leaves the structure alone gives the font's line
  // height.
  mi.itemHeight = static_cast<UINT>(win::detail::LineHeight(h, lb->font));
  if (lb->list.Valid(index)) mi.itemData = lb->list.At(index).data;
  SendMessage(parent, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  // The parent's handler may have destroyed the window or changed the list, so both the record and
  // the index are checked again before the answer is stored.
  if (!(lb = data(h))) return;
  if (index < 0)
    lb->item_height = static_cast<int>(mi.itemHeight);
  else if (lb->list.Valid(index))
    lb->list.At(index).height = mi.itemHeight;
}

// Tells the owner that an item is going, so it can release what the item data refers to. Call it
// before the item is removed, while its data can still be read.
void delete_notice(HWND h, int index) {
  ListBox* lb = data(h);
  HWND parent = GetParent(h);
  if (!lb || !parent || !owner_drawn(h) || !lb->list.Valid(index)) return;
  DELETEITEMSTRUCT di;
  di.CtlType = ODT_LISTBOX;
  di.CtlID = GetWindowWord(h, GWW_ID);
  di.itemID = static_cast<UINT>(index);
  di.hwndItem = h;
  di.itemData = lb->list.At(index).data;
  SendMessage(parent, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

// Here a is the data of the item being added and b that of one already in the list. Without a
// parent the answer 1 means "after", so the new item ends up last.
int compare_owner(HWND h, DWORD a, DWORD b) {
  HWND parent = GetParent(h);
  if (!parent) return 1;
  COMPAREITEMSTRUCT ci;
  ci.CtlType = ODT_LISTBOX;
  ci.CtlID = GetWindowWord(h, GWW_ID);
  ci.hwndItem = h;
  // The new item has no index yet.
  ci.itemID1 = static_cast<UINT>(-1);
  ci.itemData1 = a;
  ci.itemID2 = 0;
  ci.itemData2 = b;
  return static_cast<int>(SendMessage(parent, WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci)));
}

// The item under a point of the client area, or -1.
int item_at(HWND h, const ListBox& lb, POINT p) {
  RECT r;
  GetClientRect(h, &r);
  // With the mouse captured, points outside the client area arrive too, and they hit no item.
  if (p.x < 0 || p.x >= r.right || p.y < 0 || p.y >= r.bottom) return -1;
  // With top 4 and items 16 high, y = 35 gives 4 + 2 = item 6. Below the last item the index is
  // not valid and the answer is -1.
  const int i = lb.top + p.y / std::max(1, item_height(h, lb));
  return lb.list.Valid(i) ? i : -1;
}

// A person chose item i (click or key): the selection follows the style.
void user_select(HWND h, int i, bool toggle, bool range) {
  ListBox* lb = data(h);
  if (!lb || !lb->list.Valid(i)) return;
  const DWORD style = style_of(h);
  bool any = false;
  // This style is tested first and so wins when both bits are set. Without toggle only the caret
  // moves and the marks stay.
  if (style & LBS_MULTIPLESEL) {
    if (toggle) {
      lb->list.At(i).selected = !lb->list.At(i).selected;
      any = true;
    }
  } else if (style & LBS_EXTENDEDSEL) {
    if (range) {
      // The range runs either way from the anchor: anchor 5 and item 2 give 2 to 5. The anchor is
      // not moved here, so the next Shift choice starts from the same item.
      const int a = std::min(lb->anchor, i), b = std::max(lb->anchor, i);
      for (int k = 0; k < lb->list.Count(); ++k) {
        // Ctrl together with Shift keeps the marks outside the range; Shift alone clears them.
        bool want = (k >= a && k <= b) || (toggle && lb->list.At(k).selected);
        if (lb->list.At(k).selected != want) {
          lb->list.At(k).selected = want;
          any = true;
        }
      }
    } else if (toggle) {
      lb->list.At(i).selected = !lb->list.At(i).selected;
      lb->anchor = i;
      any = true;
    } else {
      // A plain choice leaves i as the only marked item and makes it the new anchor. Choosing the
      // sole marked item again changes no mark, so no LBN_SELCHANGE follows.
      for (int k = 0; k < lb->list.Count(); ++k) {
        bool want = k == i;
        if (lb->list.At(k).selected != want) {
          lb->list.At(k).selected = want;
          any = true;
        }
      }
      lb->anchor = i;
    }
  } else if (lb->cursel != i) {
    lb->cursel = i;
    any = true;
  }
  // The caret follows the choice even when the selection stays as it was.
  lb->caret = i;
  make_visible(h, i);
  changed(h);
  // Kept last: the parent's handler may empty the list or destroy the window, and nothing here
  // uses the record afterwards.
  if (any) notify(h, LBN_SELCHANGE);
}

void key_down(HWND h, UINT vk) {
  ListBox* lb = data(h);
  if (!lb || lb->list.Count() == 0) return;
  const DWORD style = style_of(h);
  if (style & LBS_WANTKEYBOARDINPUT) {
    HWND parent = GetParent(h);
    // The parent may take over the key: -2 means it has done everything, 0 or more names the item
    // to select, and -1, also used when there is no parent, leaves the key to the code below.
    LRESULT r = parent ? SendMessage(parent, WM_VKEYTOITEM, vk, MAKELPARAM(h.raw(), static_cast<WORD>(lb->caret))) : -1;
    if (!(lb = data(h))) return;
    if (r == -2) return;
    if (r >= 0) {
      user_select(h, static_cast<int>(r), false, false);
      return;
    }
  }
  const int n = lb->list.Count(), page = visible_count(h, *lb);
  int to = lb->caret;
  switch (vk) {
    case VK_UP: to = lb->caret - 1; break;
    case VK_DOWN: to = lb->caret + 1; break;
    case VK_PRIOR: to = lb->caret - page; break;
    case VK_NEXT: to = lb->caret + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      // A toggle at the caret; in a single selection box the space key does nothing here.
      if (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) user_select(h, lb->caret, true, false);
      return;
    default: return;
  }
  // Keys stop at the ends instead of wrapping: page up from item 3 with a page of 6 gives -3,
  // which becomes 0.
  to = std::clamp(to, 0, n - 1);
  // Moving with the keys leaves the marks alone in this style, so there is no selection notice;
  // the space key does the marking.
  if (style & LBS_MULTIPLESEL) {
    lb->caret = to;
    make_visible(h, to);
    changed(h);
    return;
  }
  // GetKeyState is negative while the key is down. Only the extended style turns Shift into a
  // range.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  user_select(h, to, false, (style & LBS_EXTENDEDSEL) && shift);
}

void paint(HWND h) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ListBox* lb = data(h);
  // EndPaint is called even when there is nothing to draw with, to match BeginPaint.
  if (dc && lb) {
    RECT r;
    GetClientRect(h, &r);
    HBRUSH bg = win::detail::ControlColors(h, dc, CTLCOLOR_LISTBOX);
    // Remembered before the loop, which sets other text colours for selected and disabled items.
    const COLORREF text_color = GetTextColor(dc);
    // Covers the whole client area, including the part below the last item, which is why
    // WM_ERASEBKGND can answer 1 without erasing.
    FillRect(dc, &r, bg);
    HGDIOBJ old_font = win::detail::SelectControlFont(h, dc, lb->font);
    const int ih = item_height(h, *lb);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    // Starts at top and ends at the first item that begins below the client area, so an item cut
    // off by the lower edge is still drawn.
    for (int i = lb->top, y = 0; i < lb->list.Count() && y < r.bottom; ++i, y += ih) {
      const win::detail::ListItem& it = lb->list.At(i);
      const bool sel = multi(h) ? it.selected : i == lb->cursel;
      RECT ir{0, y, r.right, y + ih};
      if (owner_drawn(h)) {
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_LISTBOX;
        d.CtlID = GetWindowWord(h, GWW_ID);
        d.itemID = static_cast<UINT>(i);
        // The background has just been filled, so the owner has to draw the whole item, never just
        // its selection or focus change.
        d.itemAction = ODA_DRAWENTIRE;
        d.itemState = (sel ? ODS_SELECTED : 0) | (lb->focus && i == lb->caret ? ODS_FOCUS : 0) |
                      (enabled ? 0 : ODS_DISABLED);
        d.hwndItem = h;
        d.hDC = dc;
        d.rcItem = ir;
        d.itemData = it.data;
        if (HWND parent = GetParent(h)) SendMessage(parent, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
        continue;
      }
      if (sel) FillRect(dc, &ir, win::SysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      // Disabled takes precedence: a selected item in a disabled box has grey text on the
      // highlight.
      SetTextColor(dc, !enabled ? GetSysColor(COLOR_GRAYTEXT) : sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
      RECT tr = ir;
      tr.left += 2;
      // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the next
      // letter.
      UINT fmt = DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
      if (style_of(h) & LBS_USETABSTOPS) fmt |= DT_EXPANDTABS;
      DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &tr, fmt);
      if (lb->focus && i == lb->caret) DrawFocusRect(dc, &ir);
    }
    // The control's font must not stay selected when EndPaint gives the device context back.
    SelectObject(dc, old_font);
  }
  EndPaint(h, &ps);
}

// The halves are read as signed because a captured mouse can be left of or above the client area:
// 0xFFFF becomes -1, not 65535.
POINT point_of(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

using win::detail::ItemIndexArg;
using win::detail::ItemTextArg;

// Keeps the stored indices on their items after an insertion: with item 3 selected, a new item at
// 1 makes it 4. No selection, -1, is below any index and stays.
void after_insert(HWND h, int at) {
  ListBox* lb = data(h);
  if (!lb) return;
  if (lb->cursel >= at) ++lb->cursel;
  if (lb->caret > at && lb->list.Count() > 1) ++lb->caret;
  // May run the parent's code, so only the window handle is used from here on.
  if (style_of(h) & LBS_OWNERDRAWVARIABLE) measure(h, at);
  changed(h);
}

// The record is looked up once on entry and is null until WM_NCCREATE has attached it, so cases
// that need it test it first.
LRESULT listbox_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  ListBox* lb = data(h);
  switch (m) {
    case WM_NCCREATE: {
      auto d = std::make_unique<ListBox>();
      const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      const DWORD style = cs ? cs->style : 0;
      // The style is read for sorting and strings only here, so later style changes do not alter
      // how the model works.
      d->list.sorted = (style & LBS_SORT) != 0;
      // Ordinary lists keep strings; owner-drawn ones do so only with LBS_HASSTRINGS and otherwise
      // hold just the item data.
      d->list.has_strings = !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
      // Captures the window handle alone, so the parent is looked up anew for each comparison.
      d->list.compare = [h](DWORD a, DWORD b) { return compare_owner(h, a, b); };
      win::SetWindowData(h, std::move(d));
      // Leaves the switch for DefWindowProc, whose answer decides whether creation goes on.
      break;
    }
    case WM_CREATE:
      // Comes before the rounding below, which needs the height the parent gives.
      if (style_of(h) & LBS_OWNERDRAWFIXED) measure(h, -1);
      if ((lb = data(h)) && !(style_of(h) & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE))) {
        // The height becomes a whole number of items.
        RECT c, w;
        GetClientRect(h, &c);
        GetWindowRect(h, &w);
        const int ih = item_height(h, *lb);
        // A client area 100 high with items of 16 leaves 4 over, so the window shrinks by 4 and
        // shows exactly 6 items. A box no higher than one item keeps its size.
        const int extra = c.bottom % ih;
        if (extra && c.bottom > ih)
          SetWindowPos(h, HWND{}, 0, 0, w.right - w.left, w.bottom - w.top - extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      update_scroll(h);
      return 0;
    // Asks the dialog manager to leave arrow keys and characters to the list instead of using them
    // to move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      if (lb) {
        lb->font = HFONT{static_cast<WORD>(wParam)};
        // Drops a height set earlier so that it follows the new font; an owner-drawn list keeps
        // the height its parent chose.
        if (!owner_drawn(h)) lb->item_height = 0;
        win::detail::Changed(h, win::kChangeFont);
        if (LOWORD(static_cast<DWORD>(lParam))) changed(h);
      }
      return 0;
    case WM_GETFONT: return lb ? lb->font.raw() : 0;
    case WM_SIZE:
      if (lb) changed(h);
      return 0;
    case WM_SETFOCUS:
      if (lb) {
        lb->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        win::detail::NotifyParent(h, LBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (lb) {
        lb->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        win::detail::NotifyParent(h, LBN_KILLFOCUS);
      }
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(h); return 0;
    case WM_VSCROLL:
      if (lb && HIWORD(static_cast<DWORD>(lParam)) == 0) {  // its own bar, not a control's
        const int n = visible_count(h, *lb);
        // These cases may push top out of range; changed brings it back through update_scroll.
        // SB_BOTTOM relies on this: with 20 items and 6 visible, 20 becomes 14.
        switch (wParam) {
          case SB_LINEUP: --lb->top; break;
          case SB_LINEDOWN: ++lb->top; break;
          case SB_PAGEUP: lb->top -= n; break;
          case SB_PAGEDOWN: lb->top += n; break;
          case SB_TOP: lb->top = 0; break;
          case SB_BOTTOM: lb->top = lb->list.Count(); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: lb->top = static_cast<short>(LOWORD(static_cast<DWORD>(lParam))); break;
        }
        changed(h);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!lb) return 0;
      SetFocus(h);
      // SetFocus sends messages to this window and others, and a handler may have destroyed the
      // box.
      if (!(lb = data(h))) return 0;
      const int i = item_at(h, *lb, point_of(lParam));
      if (i >= 0) {
        const bool shift = (wParam & MK_SHIFT) != 0, ctrl = (wParam & MK_CONTROL) != 0;
        if (m == WM_LBUTTONDBLCLK) {
          // The first press of the double click has already toggled or marked the item in the
          // multiple styles, so only a single selection is set again.
          if (!multi(h)) user_select(h, i, false, false);
          notify(h, LBN_DBLCLK);
          return 0;
        }
        // With LBS_MULTIPLESEL each click toggles, otherwise only Ctrl asks for that; a single
        // selection box ignores both flags.
        user_select(h, i, (style_of(h) & LBS_MULTIPLESEL) || ctrl, shift);
        // Fetched again because user_select may have notified the parent. With LBS_MULTIPLESEL a
        // drag does not carry on the selection.
        if ((lb = data(h))) lb->tracking = !(style_of(h) & LBS_MULTIPLESEL);
        SetCapture(h);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (lb && lb->tracking && GetCapture() == h) {
        const int i = item_at(h, *lb, point_of(lParam));
        // Acts only when the pointer reaches another item than the caret's. In the extended style
        // a drag works like Shift and stretches the range from the anchor.
        if (i >= 0 && i != lb->caret) user_select(h, i, false, (style_of(h) & LBS_EXTENDEDSEL) != 0);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
      if (lb) lb->tracking = false;
      // Releases the capture only if this window holds it, so that another window's capture is
      // left alone.
      if (GetCapture() == h) ReleaseCapture();
      return 0;
    case WM_KEYDOWN: key_down(h, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: {
      // Codes below 0x20 are control characters such as Tab and Enter, not text to search for.
      if (!lb || lb->list.Count() == 0 || wParam < 0x20) return 0;
      // There is no text to search, so the parent names the item; a negative answer selects
      // nothing.
      if (!lb->list.has_strings && (style_of(h) & LBS_WANTKEYBOARDINPUT)) {
        HWND parent = GetParent(h);
        LRESULT r = parent ? SendMessage(parent, WM_CHARTOITEM, wParam, MAKELPARAM(h.raw(), static_cast<WORD>(lb->caret))) : -1;
        if (r >= 0) user_select(h, static_cast<int>(r), false, false);
        return 0;
      }
      // The search starts after the caret and wraps, so typing the same letter again steps through
      // its items: with "Ab", "Ac", "B" and the caret on 0, "a" goes to 1 and then back to 0.
      const int i = lb->list.Find(lb->caret, std::string(1, static_cast<char>(wParam)), 0, false);
      if (i >= 0) user_select(h, i, false, false);
      return 0;
    }
    case LB_ADDSTRING: {
      if (!lb) return LB_ERR;
      const int at = lb->list.AddArg(lParam);
      after_insert(h, at);
      return at;
    }
    case LB_INSERTSTRING: {
      if (!lb) return LB_ERR;
      // Takes the place given, -1 for the end, even in a sorted list; only LB_ADDSTRING looks for
      // the sorted place.
      const int at = lb->list.InsertArg(ItemIndexArg(wParam), lParam);
      if (at < 0) return LB_ERR;
      after_insert(h, at);
      return at;
    }
    case LB_DELETESTRING: {
      const int i = ItemIndexArg(wParam);
      if (!lb || !lb->list.Valid(i)) return LB_ERR;
      delete_notice(h, i);
      // The parent's WM_DELETEITEM handler may itself have changed the list, so the index is
      // checked a second time.
      if (!(lb = data(h)) || !lb->list.Valid(i)) return LB_ERR;
      lb->list.Delete(i);
      // Deleting the selected item leaves no selection; deleting one above it moves the index down
      // by one to stay on the same item.
      if (lb->cursel == i) lb->cursel = -1;
      else if (lb->cursel > i) --lb->cursel;
      if (lb->caret >= lb->list.Count()) lb->caret = std::max(0, lb->list.Count() - 1);
      changed(h);
      return lb->list.Count();
    }
    case LB_RESETCONTENT:
      if (!lb) return 0;
      // The notices go out while the items still exist, and the record is fetched anew on each
      // round because each notice runs the parent's code.
      for (int i = 0; (lb = data(h)) && i < lb->list.Count(); ++i) delete_notice(h, i);
      if (!(lb = data(h))) return 0;
      lb->list.Clear();
      lb->cursel = -1;
      lb->caret = lb->anchor = lb->top = 0;
      changed(h);
      return 0;
    case LB_GETCOUNT: return lb ? lb->list.Count() : 0;
    case LB_GETTEXT: {
      const LRESULT n = lb ? lb->list.CopyText(ItemIndexArg(wParam), reinterpret_cast<char*>(lParam)) : -1;
      return n < 0 ? LB_ERR : n;
    }
    case LB_GETTEXTLEN: {
      const LRESULT n = lb ? lb->list.TextLength(ItemIndexArg(wParam)) : -1;
      return n < 0 ? LB_ERR : n;
    }
    case LB_GETITEMDATA: {
      const LRESULT d = lb ? lb->list.Data(ItemIndexArg(wParam)) : -1;
      return d < 0 ? LB_ERR : d;
    }
    case LB_SETITEMDATA:
      return lb && lb->list.SetData(ItemIndexArg(wParam), static_cast<DWORD>(lParam)) ? 0 : LB_ERR;
    case LB_SETCURSEL: {
      if (!lb || multi(h)) return LB_ERR;
      const int i = ItemIndexArg(wParam);
      // An invalid index, -1 included, clears the selection, and the answer is then LB_ERR even
      // when clearing was what the program wanted.
      lb->cursel = lb->list.Valid(i) ? i : -1;
      if (lb->cursel >= 0) {
        lb->caret = i;
        make_visible(h, i);
      }
      changed(h);
      return lb->cursel >= 0 ? i : LB_ERR;
    }
    case LB_GETCURSEL:
      if (!lb) return LB_ERR;
      // With several selections possible, the answer is the caret's item, whether it is marked or
      // not.
      if (multi(h)) return lb->list.Count() ? lb->caret : LB_ERR;
      return lb->cursel;
    case LB_SETSEL: {
      if (!lb || !multi(h)) return LB_ERR;
      // Here the index is in lParam and the new mark in wParam; -1 applies the mark to the whole
      // list.
      const int i = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
      if (i == -1) {
        for (int k = 0; k < lb->list.Count(); ++k) lb->list.At(k).selected = wParam != 0;
      } else {
        if (!lb->list.Valid(i)) return LB_ERR;
        lb->list.At(i).selected = wParam != 0;
      }
      changed(h);
      return 0;
    }
    case LB_GETSEL: {
      const int i = ItemIndexArg(wParam);
      if (!lb || !lb->list.Valid(i)) return LB_ERR;
      return multi(h) ? (lb->list.At(i).selected ? 1 : 0) : (i == lb->cursel ? 1 : 0);
    }
    case LB_GETSELCOUNT: {
      if (!lb || !multi(h)) return LB_ERR;
      int n = 0;
      for (int k = 0; k < lb->list.Count(); ++k) n += lb->list.At(k).selected ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      int* out = reinterpret_cast<int*>(lParam);
      if (!lb || !multi(h) || !out) return LB_ERR;
      int n = 0;
      // wParam is the number of ints the caller's array holds; the indices come in ascending order
      // and stop when it is full.
      for (int k = 0; k < lb->list.Count() && n < static_cast<int>(wParam); ++k)
        if (lb->list.At(k).selected) out[n++] = k;
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!lb || !multi(h)) return LB_ERR;
      const int a = LOWORD(static_cast<DWORD>(lParam)), b = HIWORD(static_cast<DWORD>(lParam));
      // The two ends may come in either order, and the part past the last item is ignored.
      for (int k = std::min(a, b); k <= std::max(a, b) && k < lb->list.Count(); ++k) lb->list.At(k).selected = wParam != 0;
      changed(h);
      return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
      if (!lb) return LB_ERR;
      // lParam is followed as a string pointer only when the list has strings; otherwise it is the
      // data value to look for.
      const int i = lb->list.Find(ItemIndexArg(wParam), lb->list.has_strings ? ItemTextArg(lParam) : std::string(),
                                  static_cast<DWORD>(lParam), m == LB_FINDSTRINGEXACT);
      if (i < 0) return LB_ERR;
      if (m == LB_SELECTSTRING) {
        if (multi(h)) return LB_ERR;
        lb->cursel = lb->caret = i;
        make_visible(h, i);
        changed(h);
      }
      return i;
    }
    case LB_GETTOPINDEX: return lb ? lb->top : 0;
    case LB_SETTOPINDEX: {
      const int i = ItemIndexArg(wParam);
      if (!lb || !lb->list.Valid(i)) return LB_ERR;
      // In a box with a scroll bar changed may lower this again: item 19 of 20 with 6 visible ends
      // up as top 14.
      lb->top = i;
      changed(h);
      return 0;
    }
    case LB_GETCARETINDEX: return lb ? lb->caret : 0;
    case LB_SETCARETINDEX: {
      const int i = ItemIndexArg(wParam);
      if (!lb || !lb->list.Valid(i)) return LB_ERR;
      lb->caret = i;
      make_visible(h, i);
      changed(h);
      return 0;
    }
    case LB_GETITEMRECT: {
      const int i = ItemIndexArg(wParam);
      RECT* out = reinterpret_cast<RECT*>(lParam);
      // Index 0 is accepted for an empty list, so a program can learn the item size before adding
      // anything.
      if (!lb || !out || (!lb->list.Valid(i) && !(i == 0 && lb->list.Count() == 0))) return LB_ERR;
      RECT c;
      GetClientRect(h, &c);
      // The rectangle is relative to top and may lie outside the client area: with top 4 and a
      // height of 16, item 2 runs from -32 to -16.
      const int ih = item_height(h, *lb);
      *out = RECT{0, (i - lb->top) * ih, c.right, (i - lb->top + 1) * ih};
      return 0;
    }
    case LB_SETITEMHEIGHT:
      if (!lb) return LB_ERR;
      // Setting 0 goes back to the line height of the font.
      lb->item_height = LOWORD(static_cast<DWORD>(lParam));
      changed(h);
      return 0;
    case LB_GETITEMHEIGHT: return lb ? item_height(h, *lb) : LB_ERR;
    case LB_SETHORIZONTALEXTENT:
      if (lb) lb->extent = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT: return lb ? lb->extent : 0;
    case LB_SETCOLUMNWIDTH:
    case LB_SETTABSTOPS: return TRUE;
    case LB_DIR: return LB_ERR;
  }
  return DefWindowProc(h, m, wParam, lParam);
}

}  // namespace

namespace win::detail {

// Has to run before a LISTBOX window is created. CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to
// arrive, and CS_GLOBALCLASS makes the class available to other modules.
void RegisterListBoxClass() {
  WNDCLASS wc;
  wc.style = CS_DBLCLKS | CS_PARENTDC | CS_GLOBALCLASS;
  wc.lpfnWndProc = listbox_proc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  wc.lpszClassName = "LISTBOX";
  RegisterClass(&wc);
}

}  // namespace win::detail
