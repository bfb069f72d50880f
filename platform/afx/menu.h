// CMenu: the class library's owner of a platform menu (menu.h).
//
// The members are the platform's menu calls with the menu's handle put
// first. A CMenu that made, loaded or attached a menu destroys it when it
// is destroyed: Detach a menu that a window keeps as its menu bar, or that
// was only looked at. GetSubMenu and FromHandle answer the owning CMenu of
// a handle or a temporary one (handlemap.h). LoadMenu reads a module's
// registered menus (win::RegisterMenu): the application's resource module
// (AfxGetResourceHandle) unless a module is given.
#pragma once

#include "platform/afx/object.h"
#include "platform/win/menu.h"

class CWnd;
class CString;

// The module the application's resources come from (app.h).
HINSTANCE AfxGetResourceHandle();

class CMenu : public CObject {
  DECLARE_DYNAMIC(CMenu)

 public:
  HMENU m_hMenu;

  CMenu() = default;
  ~CMenu() override;

  operator HMENU() const { return m_hMenu; }  // NOLINT: implicit, as the class library's
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU menu);
  // Deletes the temporary menu objects (their menus stay).
  static void DeleteTempMap();
  // FALSE when this object already has a menu or the menu has an owner.
  BOOL Attach(HMENU menu);
  HMENU Detach();

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // From the application's resource module, or from the module given.
  BOOL LoadMenu(const char* name) { return LoadMenu(name, AfxGetResourceHandle()); }
  BOOL LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCE(id), AfxGetResourceHandle()); }
  BOOL LoadMenu(const char* name, HINSTANCE module);
  BOOL LoadMenu(UINT id, HINSTANCE module) { return LoadMenu(MAKEINTRESOURCE(id), module); }
  // Destroys the menu (and its pop-ups) and detaches; FALSE when there is none.
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT flags, UINT id = 0, const char* text = nullptr) {
    return ::AppendMenu(m_hMenu, flags, id, text);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT id = 0, const char* text = nullptr) {
    return ::InsertMenu(m_hMenu, position, flags, id, text);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT id = 0, const char* text = nullptr) {
    return ::ModifyMenu(m_hMenu, position, flags, id, text);
  }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  UINT EnableMenuItem(UINT item, UINT enable) { return ::EnableMenuItem(m_hMenu, item, enable); }
  UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
  UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
  UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  int GetMenuString(UINT item, char* buffer, int size, UINT flags) const {
    return ::GetMenuString(m_hMenu, item, buffer, size, flags);
  }
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int position) const;
  BOOL SetMenuItemBitmaps(UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
    return ::SetMenuItemBitmaps(m_hMenu, item, flags, unchecked, checked);
  }
  // Shows the pop-up for owner (see ::TrackPopupMenu).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);
};
