// CMenu: its record, the menu handle map and the calls that hand out
// CMenu objects or take class library types.
#include "platform/afx/menu.h"

#include <vector>

#include "platform/afx/cstring.h"
#include "platform/afx/handlemap.h"
#include "platform/afx/wnd.h"

// Ties platform menu handles to CMenu objects through one shared map. Creating and loading pass
// through attach_new to Attach, which makes the object the handle's permanent one; FromHandle
// later answers that object or a temporary. DestroyMenu undoes the tie, and the destructor relies
// on it.
IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {

using MenuMap = afx_detail::HandleMap<CMenu, HMENU, &CMenu::m_hMenu>;

MenuMap& menu_map() {
  static MenuMap m;
  return m;
}

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!::IsMenu(menu)) return nullptr;
  return menu_map().FromHandle<CMenu>(menu);
}

void CMenu::DeleteTempMap() { menu_map().DeleteTemp(); }

BOOL CMenu::Attach(HMENU menu) {
  if (m_hMenu || !::IsMenu(menu)) return FALSE;
  return menu_map().Attach(menu, this);
}

HMENU CMenu::Detach() { return menu_map().Detach(this); }

namespace {

BOOL attach_new(CMenu* obj, HMENU menu) {
  if (!menu) return FALSE;
  // Attach refuses when obj already holds a menu; the new menu then has no owner and is destroyed
  // here.
  if (obj->Attach(menu)) return TRUE;
  ::DestroyMenu(menu);
  return FALSE;
}

}  // namespace

BOOL CMenu::CreateMenu() { return attach_new(this, ::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return attach_new(this, ::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(const char* name, HINSTANCE module) { return attach_new(this, ::LoadMenu(module, name)); }

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach runs before the platform call, so the map no longer names this object once the handle
  // is destroyed.
  return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  // The platform copies at most size - 1 characters: grow until it fits.
  for (int size = 64;; size *= 4) {
    std::vector<char> buffer(static_cast<std::size_t>(size));
    int n = ::GetMenuString(m_hMenu, item, buffer.data(), size, flags);
    // A full buffer may mean cut text: 63 characters at size 64 cause a retry at 256. Growth ends
    // at 1 << 20, where longer text stays cut.
    if (n < size - 1 || size >= (1 << 20)) {
      text = CString(buffer.data(), n);
      return n;
    }
  }
}

CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, AfxSafeHwnd(owner), rect);
}
