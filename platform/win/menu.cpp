// Menus: the menu table, items and their state, menu templates, menu bars
// and system menus of windows, the menu session messages and
// TrackPopupMenu. Called by the programs, the class library, the display
// host (MenuItems, InitMenuPopup, ChooseMenuItem) and window.cpp (a window's
// menus go with it).
#include "platform/win/menu.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/win/codepage.h"
#include "platform/win/handle.h"
#include "platform/win/host.h"
#include "platform/win/paint.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

// Menus are lists of items in one handle table; an item may hold the handle of another menu, which
// makes a tree. Calls that name an item go through one search, which answers the menu and index
// where it lies, and edits then report that menu to the host. Windows and menus point at each
// other, so attaching, destroying and closing a window have to keep both sides in step. While a
// menu is shown, the owner is sent messages that let it update items first, and a valid choice is
// posted to it as a command. Handlers can change or destroy menus, so handles are looked up again
// after sending.
struct Item {
  UINT flags = 0;
  UINT id = 0;
  HMENU popup;
  std::string text;
};

struct Menu {
  std::vector<Item> items;
  bool popup = false;
  HWND window;  // the window whose menu bar or system menu this is
  bool system = false;
};

struct Menus {
  HandleTable<HMENU, Menu> table;
  win::ResourceTable<win::MenuTemplate> templates;
  std::set<WORD> in_session;  // windows that got WM_INITMENU for the menu shown
};

Menus& menus() {
  static Menus m;
  return m;
}

// Null for a handle that names no menu. Do not keep the pointer across a SendMessage: the handler
// may destroy the menu.
Menu* find(HMENU h) { return menus().table.Get(h); }

void changed(HMENU h) { win::CurrentHost().MenuChanged(h); }

// The flags an item stores. Bits that only say how a call names its item, such as MF_BYPOSITION,
// are dropped by this mask.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_MENUBREAK | MF_MENUBARBREAK |
                            MF_HELP | MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_OWNERDRAW | MF_USECHECKBITMAPS;

// The item a call names, with the menu it lies in (a pop-up of `menu` for a
// command found deeper).
struct Where {
  HMENU menu;
  std::size_t index = 0;
  bool found = false;
};

// By position, looks only in h itself. By command, searches h's own items first and then each
// pop-up in turn, so an id on this level wins over the same id inside an earlier pop-up. Pop-ups
// and separators never match an id; they can be reached only by position. The depth limit ends the
// search when a menu contains itself.
Where locate(HMENU h, UINT item, UINT flags, int depth = 0) {
  Menu* m = find(h);
  if (!m || depth > 16) return {};
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return {};
    return Where{h, item, true};
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) return Where{h, i, true};
  }
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_POPUP) {
      Where w = locate(m->items[i].popup, item, flags, depth + 1);
      if (w.found) return w;
    }
  return {};
}

Item make_item(UINT flags, UINT id_or_popup, const char* text) {
  Item it;
  it.flags = flags & kStateBits;
  if (flags & MF_POPUP) {
    it.popup = HMENU{static_cast<WORD>(id_or_popup)};
    // Marks the menu as a pop-up even if it came from CreateMenu.
    if (Menu* p = find(it.popup)) p->popup = true;
  } else if (!(flags & MF_SEPARATOR)) {
    it.id = id_or_popup & 0xFFFF;
  }
  // For separators, bitmaps and owner-drawn items the text argument is not read, and the stored
  // text stays empty.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
  return it;
}

void destroy(HMENU h, int depth = 0) {
  // Out of the table before the pop-ups are visited: a menu that is reached a second time, through
  // a loop or a shared pop-up, is no longer found and the recursion stops.
  auto m = menus().table.Remove(h);
  if (!m || depth > 16) return;
  // Clears the window's side of the link, so that it keeps no handle to a menu that is gone.
  if (win::detail::Window* w = win::detail::Wnd(m->window)) {
    if (w->menu == h) w->menu = HMENU{};
    if (w->sysmenu == h) w->sysmenu = HMENU{};
  }
  for (const Item& it : m->items)
    if (it.flags & MF_POPUP) destroy(it.popup, depth + 1);
}

HMENU build(const win::MenuTemplate& items, bool popup) {
  HMENU h = popup ? CreatePopupMenu() : CreateMenu();
  for (const win::MenuTemplateItem& t : items) {
    // An entry with children is a pop-up even without MF_POPUP; one with the flag and no children
    // becomes an empty pop-up. MF_SEPARATOR is removed because make_item would otherwise leave out
    // the text.
    if (!t.popup.empty() || (t.flags & MF_POPUP)) {
      HMENU sub = build(t.popup, true);
      AppendMenu(h, (t.flags & ~MF_SEPARATOR) | MF_POPUP, sub.raw(), t.text.c_str());
    } else {
      AppendMenu(h, t.flags, t.id, t.text.c_str());
    }
  }
  return h;
}

// The index of the top-level item of `bar` whose pop-up holds the command.
int popup_holding(HMENU bar, UINT id, HMENU* popup) {
  Menu* m = find(bar);
  if (!m) return -1;
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if ((m->items[i].flags & MF_POPUP) && locate(m->items[i].popup, id, MF_BYCOMMAND).found) {
      *popup = m->items[i].popup;
      return static_cast<int>(i);
    }
  // A command found only as a top-level item also ends here, since no pop-up has to be initialised
  // for it.
  return -1;
}

// The window must exist: w is used unchecked, and GetSystemMenu tests it beforehand. A plain
// WS_POPUP window without sizing frame or minimize and maximize boxes gets just Move and Close.
HMENU make_system_menu(HWND h) {
  win::detail::Window* w = win::detail::Wnd(h);
  HMENU m = CreatePopupMenu();
  const bool overlapped = !(w->style & (WS_POPUP | WS_CHILD)) || (w->style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  // Restore is enabled only if the window is minimized or maximized at the time the menu is built.
  const bool minmax = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  if (overlapped) AppendMenu(m, minmax ? MF_ENABLED : MF_GRAYED, SC_RESTORE, "&Restore");
  AppendMenu(m, MF_ENABLED, SC_MOVE, "&Move");
  if (w->style & WS_THICKFRAME) AppendMenu(m, MF_ENABLED, SC_SIZE, "&Size");
  if (w->style & WS_MINIMIZEBOX) AppendMenu(m, MF_ENABLED, SC_MINIMIZE, "Mi&nimize");
  if (w->style & WS_MAXIMIZEBOX) AppendMenu(m, MF_ENABLED, SC_MAXIMIZE, "Ma&ximize");
  if (overlapped) AppendMenu(m, MF_SEPARATOR, 0, nullptr);
  AppendMenu(m, MF_ENABLED, SC_CLOSE, "&Close\tAlt+F4");
  if (overlapped) {
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_ENABLED, SC_TASKLIST, "S&witch To...\tCtrl+Esc");
  }
  // The link back to the window lets MenuWindow name the owner and destroy clear the window's
  // sysmenu field.
  if (Menu* mm = find(m)) {
    mm->system = true;
    mm->window = h;
  }
  return m;
}

}  // namespace

namespace win::detail {

// Sets only the menu's side of the link; the window's menu field is left to the caller.
void AttachMenu(HMENU menu, HWND hwnd) {
  if (Menu* m = find(menu)) m->window = hwnd;
}

}  // namespace win::detail

namespace win {

void RegisterMenu(HINSTANCE module, const char* name, MenuTemplate menu) {
  menus().templates.Add(module, name, std::move(menu));
}

HMENU LoadMenuTemplate(const MenuTemplate& menu) { return build(menu, false); }

std::vector<MenuItemInfo> MenuItems(HMENU h) {
  std::vector<MenuItemInfo> out;
  if (Menu* m = find(h))
    for (const Item& it : m->items) out.push_back(MenuItemInfo{it.flags, it.id, it.popup, it.text});
  return out;
}

// A pop-up usually has no window of its own, so this climbs: it scans the whole table for a menu
// holding h and tries again from there, for at most 16 levels. If several menus hold h, the last
// one visited is followed.
HWND MenuWindow(HMENU h) {
  for (int depth = 0; depth < 16 && find(h); ++depth) {
    Menu* m = find(h);
    if (IsWindow(m->window)) return m->window;
    HMENU parent;
    menus().table.ForEach([&](HMENU ph, const Menu& pm) {
      for (const Item& it : pm.items)
        if ((it.flags & MF_POPUP) && it.popup == h) parent = ph;
    });
    if (!parent) return HWND{};
    h = parent;
  }
  return HWND{};
}

void InitMenuPopup(HWND owner, HMENU popup, int index, bool system) {
  if (!IsWindow(owner)) return;
  Menus& ms = menus();
  if (!ms.in_session.count(owner.raw())) {
    // Entered before sending, so a nested call from the WM_INITMENU handler does not send that
    // message again. Later pop-ups of the same session get only WM_INITMENUPOPUP.
    ms.in_session.insert(owner.raw());
    HMENU top = system ? GetSystemMenu(owner, FALSE) : GetMenu(owner);
    SendMessage(owner, WM_INITMENU, (top ? top : popup).raw(), 0);
  }
  SendMessage(owner, WM_INITMENUPOPUP, popup.raw(), MAKELPARAM(static_cast<WORD>(index), system ? 1 : 0));
}

bool ChooseMenuItem(HWND owner, UINT id, bool system) {
  if (!IsWindow(owner)) return false;
  // Ends the session, whatever becomes of the choice, so the next opening sends WM_INITMENU again.
  menus().in_session.erase(owner.raw());
  HMENU top = system ? GetSystemMenu(owner, FALSE) : GetMenu(owner);
  // 0xFFFF with a null menu is the standard sign that the menu has closed. The item is looked up
  // only afterwards, so changes made by the handler count.
  SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  Where w = locate(top, id, MF_BYCOMMAND);
  if (!w.found) return false;
  const Item& it = find(w.menu)->items[w.index];
  if (it.flags & (MF_GRAYED | MF_DISABLED)) return false;
  return PostMessage(owner, system ? WM_SYSCOMMAND : WM_COMMAND, id, 0) != FALSE;
}

void EndMenuSession(HWND owner) {
  menus().in_session.erase(owner.raw());
  if (IsWindow(owner)) SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
}

void SelectMenuItem(HWND owner, HMENU menu, int index) {
  const Menu* m = find(menu);
  if (!m || !IsWindow(owner) || index < 0 || static_cast<std::size_t>(index) >= m->items.size()) return;
  const Item& it = m->items[static_cast<std::size_t>(index)];
  // A pop-up has no id of its own, so its menu handle is sent instead.
  const WPARAM item = (it.flags & MF_POPUP) ? it.popup.raw() : it.id;
  SendMessage(owner, WM_MENUSELECT, item, MAKELPARAM(static_cast<WORD>(it.flags | MF_HILITE), menu.raw()));
}

std::size_t MenuCount() { return menus().table.size(); }

}  // namespace win

namespace win::detail {

void MenusWindowGone(HWND h) {
  Window* w = Wnd(h);
  if (!w) return;
  HMENU bar = w->menu, sys = w->sysmenu;
  w->menu = w->sysmenu = HMENU{};
  // The bar goes with the window only if it belongs to it or to no window. One that SetMenu has
  // since given to another window survives.
  if (Menu* m = find(bar); m && (m->window == h || !m->window)) destroy(bar);
  if (find(sys)) destroy(sys);
  // A later window with the same handle would otherwise miss its first WM_INITMENU.
  menus().in_session.erase(h.raw());
}

}  // namespace win::detail

HMENU CreateMenu() { return menus().table.Add(std::make_unique<Menu>()); }

HMENU CreatePopupMenu() {
  auto m = std::make_unique<Menu>();
  m->popup = true;
  return menus().table.Add(std::move(m));
}

BOOL DestroyMenu(HMENU menu) {
  if (!find(menu)) return FALSE;
  // Read first, because the menu and its window field are gone after destroy.
  HWND owner = find(menu)->window;
  destroy(menu);
  if (IsWindow(owner)) win::detail::Changed(owner, win::kChangeMenu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return find(menu) ? TRUE : FALSE; }

HMENU LoadMenu(HINSTANCE module, const char* name) {
  const win::MenuTemplate* t = menus().templates.Find(module, name);
  return t ? build(*t, false) : HMENU{};
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, const char* text) {
  Menu* m = find(menu);
  if (!m) return FALSE;
  m->items.push_back(make_item(flags, id_or_popup, text));
  changed(menu);
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT id_or_popup, const char* text) {
  Menu* m = find(menu);
  if (!m) return FALSE;
  if ((flags & MF_BYPOSITION) && item == kMenuItemNotFound) return AppendMenu(menu, flags & ~MF_BYPOSITION, id_or_popup, text);
  // The new item goes in front of the one found. By command that may be inside a nested pop-up,
  // and the item is then inserted there, not in `menu`.
  Where w = locate(menu, item, flags);
  if (!w.found) {
    // A position past the end appends.
    if (!(flags & MF_BYPOSITION)) return FALSE;
    // In a menu of three items, position 3 finds nothing and lands here, becoming the fourth item.
    return AppendMenu(menu, flags & ~MF_BYPOSITION, id_or_popup, text);
  }
  Menu* in = find(w.menu);
  in->items.insert(in->items.begin() + static_cast<std::ptrdiff_t>(w.index), make_item(flags, id_or_popup, text));
  changed(w.menu);
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT id_or_popup, const char* text) {
  Where w = locate(menu, item, flags);
  if (!w.found) return FALSE;
  // Replaces the item as a whole: a check mark or grayed state not repeated in flags is lost.
  find(w.menu)->items[w.index] = make_item(flags, id_or_popup, text);
  changed(w.menu);
  return TRUE;
}

namespace {
BOOL take_out(HMENU menu, UINT item, UINT flags, bool destroy_popup) {
  Where w = locate(menu, item, flags);
  if (!w.found) return FALSE;
  Menu* in = find(w.menu);
  // A copy, since the erase below destroys the original while its pop-up handle is still needed.
  Item it = in->items[w.index];
  in->items.erase(in->items.begin() + static_cast<std::ptrdiff_t>(w.index));
  if (destroy_popup && (it.flags & MF_POPUP)) destroy(it.popup);
  changed(w.menu);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return take_out(menu, item, flags, true); }

// Leaves a removed pop-up alive, so its handle can be added to a menu again; DeleteMenu destroys
// it.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return take_out(menu, item, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Where w = locate(menu, item, flags);
  if (!w.found) return kMenuItemNotFound;
  Item& it = find(w.menu)->items[w.index];
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  // Both bits are replaced together, so flags with neither enables the item. The host is told only
  // when the state really changed, and the caller gets the earlier state.
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  if (old != (it.flags & (MF_GRAYED | MF_DISABLED))) changed(w.menu);
  return old;
}

UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Where w = locate(menu, item, flags);
  if (!w.found) return kMenuItemNotFound;
  Item& it = find(w.menu)->items[w.index];
  UINT old = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  if (old != (it.flags & MF_CHECKED)) changed(w.menu);
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Where w = locate(menu, item, flags);
  if (!w.found) return kMenuItemNotFound;
  const Item& it = find(w.menu)->items[w.index];
  if (it.flags & MF_POPUP) {
    Menu* sub = find(it.popup);
    // The item count goes in the high byte, so it is capped at 255. A pop-up with three items
    // answers 0x03 there and its flags in the low byte.
    UINT count = sub ? static_cast<UINT>(std::min<std::size_t>(sub->items.size(), 255)) : 0;
    return (count << 8) | (it.flags & 0xFF) | MF_POPUP;
  }
  return it.flags & ~MF_POPUP;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = find(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  Menu* m = find(menu);
  if (!m || pos < 0 || static_cast<std::size_t>(pos) >= m->items.size()) return kMenuItemNotFound;
  const Item& it = m->items[static_cast<std::size_t>(pos)];
  if (it.flags & MF_POPUP) return kMenuItemNotFound;
  return it.id;
}

HMENU GetSubMenu(HMENU menu, int pos) {
  Menu* m = find(menu);
  if (!m || pos < 0 || static_cast<std::size_t>(pos) >= m->items.size()) return HMENU{};
  const Item& it = m->items[static_cast<std::size_t>(pos)];
  return (it.flags & MF_POPUP) ? it.popup : HMENU{};
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags) {
  Where w = locate(menu, item, flags);
  if (!buffer || size <= 0) return 0;
  // Cleared before the result of the search is used, so the caller gets an empty string when the
  // item is not found.
  buffer[0] = '\0';
  if (!w.found) return 0;
  const std::string& t = find(w.menu)->items[w.index].text;
  // One byte is kept for the terminator: a buffer of 5 leaves at most 4 for text.
  const std::size_t n = win::FitText(t, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, t.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  Where w = locate(menu, item, flags);
  if (!w.found) return FALSE;
  Item& it = find(w.menu)->items[w.index];
  it.flags = (it.flags & ~MF_HILITE) | (flags & MF_HILITE);
  changed(w.menu);
  return TRUE;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP, HBITMAP) {
  return locate(menu, item, flags).found ? TRUE : FALSE;
}

DWORD GetMenuCheckMarkDimensions() { return MAKELONG(13, 13); }

HMENU GetMenu(HWND hwnd) {
  win::detail::Window* w = win::detail::Wnd(hwnd);
  if (!w || (w->style & WS_CHILD)) return HMENU{};
  // A handle whose menu has been destroyed is answered as null.
  return find(w->menu) ? w->menu : HMENU{};
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  win::detail::Window* w = win::detail::Wnd(hwnd);
  if (!w || (w->style & WS_CHILD) || (menu && !find(menu))) return FALSE;
  // The old bar is detached but not destroyed; from here on the caller has to free it. This comes
  // before the new link is set, so setting the same menu again leaves it attached.
  if (Menu* old = find(w->menu); old && old->window == hwnd) old->window = HWND{};
  w->menu = menu;
  if (Menu* m = find(menu)) m->window = hwnd;
  win::detail::Changed(hwnd, win::kChangeMenu);
  // Moves and resizes nothing; SWP_FRAMECHANGED makes the window work out its frame again, as a
  // bar that appears or goes changes the room for the client area.
  SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  win::detail::Window* w = win::detail::Wnd(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  win::detail::Changed(hwnd, win::kChangeMenu);
  RedrawWindow(hwnd, nullptr, HRGN{}, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  win::detail::Window* w = win::detail::Wnd(hwnd);
  if (!w) return HMENU{};
  // Reverting only throws the menu away and answers null. The next call without revert builds a
  // standard one from the window's styles at that time.
  if (revert) {
    if (find(w->sysmenu)) destroy(w->sysmenu);
    if ((w = win::detail::Wnd(hwnd))) w->sysmenu = HMENU{};
    return HMENU{};
  }
  if (!find(w->sysmenu)) w->sysmenu = make_system_menu(hwnd);
  return w->sysmenu;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!find(menu) || !IsWindow(owner)) return FALSE;
  if (!(flags & TPM_NONOTIFY)) {
    SendMessage(owner, WM_INITMENU, menu.raw(), 0);
    SendMessage(owner, WM_INITMENUPOPUP, menu.raw(), MAKELPARAM(0, 0));
  }
  // Checked again because the handlers of the two messages above may have destroyed the menu or
  // the owner.
  if (!find(menu) || !IsWindow(owner)) return FALSE;
  UINT id = win::CurrentHost().TrackPopupMenu(menu, flags, POINT{x, y}, owner);
  if (IsWindow(owner)) SendMessage(owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  Where w = locate(menu, id, MF_BYCOMMAND);
  // An id of 0 counts as no choice. The item is looked up after the messages, so a command removed
  // or disabled meanwhile is refused.
  const bool valid = id && w.found && !(find(w.menu)->items[w.index].flags & (MF_GRAYED | MF_DISABLED));
  // With TPM_RETURNCMD the id is the answer and nothing is posted. Otherwise the answer is TRUE
  // even when nothing was chosen.
  if (flags & TPM_RETURNCMD) return valid ? static_cast<BOOL>(id) : 0;
  if (valid && IsWindow(owner)) PostMessage(owner, WM_COMMAND, id, 0);
  return TRUE;
}

namespace win::detail {

// For the accelerators (accel.cpp): WM_INITMENU and WM_INITMENUPOPUP for
// the pop-up of the window's menu bar that holds the command, then whether
// the command stands disabled there.
bool CommandDisabled(HWND hwnd, UINT id) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return false;
  SendMessage(hwnd, WM_INITMENU, bar.raw(), 0);
  HMENU popup;
  // Searched after WM_INITMENU, whose handler may have rearranged the bar.
  int index = popup_holding(bar, id, &popup);
  if (index >= 0) SendMessage(hwnd, WM_INITMENUPOPUP, popup.raw(), MAKELPARAM(static_cast<WORD>(index), 0));
  // The bar is fetched anew in case a handler replaced it. A command that is in no menu counts as
  // not disabled.
  Where w = locate(GetMenu(hwnd), id, MF_BYCOMMAND);
  return w.found && (find(w.menu)->items[w.index].flags & (MF_GRAYED | MF_DISABLED));
}

}  // namespace win::detail
