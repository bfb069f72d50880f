// Menus and accelerator tables: menu bars, pop-up menus, system menus, their
// items with enable, gray and check state, TrackPopupMenu, and the
// accelerators that turn a key into a command.
//
// A menu is an object behind a 16-bit HMENU: a list of items, each a string,
// a separator or a pop-up (a menu of its own), with MF_ state bits. Menus
// compiled in as C++ data (MenuTemplate) are registered under a module and a
// name and made by LoadMenu. The menu bar of a window (SetMenu) and its
// system menu belong to the window and go with it. Every change is told to
// the display host (Host::MenuChanged), which shows the menus; a person's
// choice comes back through InitMenuPopup and ChooseMenuItem, as the
// platform would deliver it (WM_INITMENU, WM_INITMENUPOPUP, then a posted
// WM_COMMAND or WM_SYSCOMMAND). TrackPopupMenu asks the host (the null host
// answers from a script). TranslateAccelerator sends WM_COMMAND with
// MAKELPARAM(0, 1) for a key of the table, after WM_INITMENU and
// WM_INITMENUPOPUP, unless the command stands disabled in the window's menu.
// One thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/resource.h"
#include "platform/win/windef.h"

// ---- Item flags ---------------------------------------------------------------

constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;   // no WM_INITMENUPOPUP
constexpr UINT TPM_RETURNCMD = 0x0100;  // answer the id instead of posting WM_COMMAND

// System commands (WM_SYSCOMMAND wParam, system menu item ids).
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_ICON = SC_MINIMIZE;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_ZOOM = SC_MAXIMIZE;
constexpr UINT SC_NEXTWINDOW = 0xF040;
constexpr UINT SC_PREVWINDOW = 0xF050;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_VSCROLL = 0xF070;
constexpr UINT SC_HSCROLL = 0xF080;
constexpr UINT SC_MOUSEMENU = 0xF090;
constexpr UINT SC_KEYMENU = 0xF100;
constexpr UINT SC_ARRANGE = 0xF110;
constexpr UINT SC_RESTORE = 0xF120;
constexpr UINT SC_TASKLIST = 0xF130;

// GetMenuState and the other item calls answer this for an item not found.
constexpr UINT kMenuItemNotFound = 0xFFFFFFFF;

namespace win {

// A menu in C++ data: items in order, each a string (with "&" before the
// mnemonic and "\t" before the accelerator text), a separator (MF_SEPARATOR)
// or a pop-up (items in `popup`, or MF_POPUP); flags may add MF_GRAYED,
// MF_DISABLED, MF_CHECKED, MF_HELP, MF_MENUBREAK, MF_MENUBARBREAK.
struct MenuTemplateItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;
  std::vector<MenuTemplateItem> popup;

  // A command: {"E&xit", 57665} or {"&Utilization", 1240, MF_CHECKED}.
  MenuTemplateItem(std::string item_text, UINT item_id = 0, UINT item_flags = 0)
      : text(std::move(item_text)), id(item_id), flags(item_flags) {}
  // A pop-up: {"&File", {{"E&xit", 57665}}}.
  MenuTemplateItem(std::string item_text, std::vector<MenuTemplateItem> items, UINT item_flags = 0)
      : text(std::move(item_text)), flags(item_flags | MF_POPUP), popup(std::move(items)) {}
};
// A separator line of a template.
inline MenuTemplateItem MenuSeparator() { return MenuTemplateItem("", 0, MF_SEPARATOR); }
using MenuTemplate = std::vector<MenuTemplateItem>;

// Registers a menu resource of a module (replacing one of that name).
void RegisterMenu(HINSTANCE module, const char* name, MenuTemplate menu);
inline void RegisterMenu(HINSTANCE module, UINT id, MenuTemplate menu) {
  RegisterMenu(module, MAKEINTRESOURCE(id), std::move(menu));
}
// A new menu bar built from a template.
HMENU LoadMenuTemplate(const MenuTemplate& menu);

}  // namespace win

// ---- Menus ------------------------------------------------------------------------

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the pop-ups in it; a window whose menu bar it was
// loses its menu bar. FALSE for a handle that is no menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// A new menu from the module's registered template; null when there is none.
HMENU LoadMenu(HINSTANCE module, const char* name);

// `item` is a command id (MF_BYCOMMAND: searched through the pop-ups too)
// or a position (MF_BYPOSITION). For MF_POPUP, id_or_popup is the pop-up's
// HMENU value.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, const char* text);
BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT id_or_popup, const char* text);
BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT id_or_popup, const char* text);
// Takes the item out; DeleteMenu also destroys a pop-up it held.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// flags: MF_ENABLED / MF_GRAYED / MF_DISABLED with MF_BYCOMMAND or
// MF_BYPOSITION. Answers the item's previous state (MF_GRAYED | MF_DISABLED
// bits), or kMenuItemNotFound.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
// MF_CHECKED / MF_UNCHECKED; answers the previous check state or
// kMenuItemNotFound.
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags);
// The item's MF_ flags (a pop-up: its item count in the high byte and
// MF_POPUP); kMenuItemNotFound when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);  // -1 for no menu
// The command id at a position; kMenuItemNotFound for a pop-up or nothing.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
// Copies the item's text (at most size - 1 characters and a NUL); answers
// the count copied.
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags);
BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked);
DWORD GetMenuCheckMarkDimensions();

// The window's menu bar (null for a child window).
HMENU GetMenu(HWND hwnd);
// Puts a menu bar on a top-level window (null takes it off) and lays the
// window out again (the client area gets smaller or larger).
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
// The window's copy of the system menu, made on first use; revert TRUE
// destroys the copy and answers null.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// Shows the pop-up at a screen point for owner (WM_INITMENUPOPUP first,
// unless TPM_NONOTIFY) and posts WM_COMMAND with the chosen item's id to
// owner when an enabled item was chosen. Answers TRUE when shown, or the id
// with TPM_RETURNCMD (0: none).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

namespace win {

struct MenuItemInfo {
  UINT flags = 0;
  UINT id = 0;  // 0 for a separator or a pop-up
  HMENU popup;
  std::string text;
};
// The items of a menu, for a host to show.
std::vector<MenuItemInfo> MenuItems(HMENU menu);
// The window whose menu bar (or system menu) the menu is, searching up
// through pop-ups; null when none.
HWND MenuWindow(HMENU menu);
// The platform's messages when a person opens a pop-up of owner's menus:
// WM_INITMENU for the top menu (once per menu session: until ChooseMenuItem
// or EndMenuSession) and WM_INITMENUPOPUP for the pop-up (index: its
// position in the parent, system: it is the system menu).
void InitMenuPopup(HWND owner, HMENU popup, int index, bool system);
// A person chose a command: WM_MENUSELECT closes the menu, and WM_COMMAND
// (WM_SYSCOMMAND for the system menu) is posted when the item is found in
// owner's menus and is enabled. Answers whether a command was posted.
bool ChooseMenuItem(HWND owner, UINT id, bool system = false);
// The menu closed without a choice.
void EndMenuSession(HWND owner);
// A person highlighted the item at `index` of a pop-up of owner's menus:
// WM_MENUSELECT with the item's id (a pop-up's menu handle for one that
// opens a pop-up), its flags with MF_HILITE and the menu it is in.
void SelectMenuItem(HWND owner, HMENU menu, int index);
// The menus alive (tests).
std::size_t MenuCount();

}  // namespace win

// ---- Accelerators -------------------------------------------------------------------

constexpr BYTE FVIRTKEY = 0x01;  // key is a virtual key, else a character
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
  BYTE fVirt = 0;
  WORD key = 0;
  WORD cmd = 0;
};

namespace win::detail {
// Makes a new window the owner of the menu bar it was created with (the
// link SetMenu makes for a menu set later).
void AttachMenu(HMENU menu, HWND hwnd);
}  // namespace win::detail

namespace win {
// Registers an accelerator table of a module.
void RegisterAccelerators(HINSTANCE module, const char* name, std::vector<ACCEL> table);
inline void RegisterAccelerators(HINSTANCE module, UINT id, std::vector<ACCEL> table) {
  RegisterAccelerators(module, MAKEINTRESOURCE(id), std::move(table));
}
}  // namespace win

// The same handle for every load of one resource; null when there is none.
HACCEL LoadAccelerators(HINSTANCE module, const char* name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL accel);
// For WM_KEYDOWN / WM_SYSKEYDOWN (virtual-key entries) and WM_CHAR /
// WM_SYSCHAR (character entries) with the Shift, Ctrl and Alt state the
// entry asks for. Answers TRUE when the key was an accelerator (the message
// is then not to be dispatched).
int TranslateAccelerator(HWND hwnd, HACCEL accel, MSG* msg);
