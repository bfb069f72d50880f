// CCmdUI on menu items and plain controls, and routing an update.
#include "platform/afx/cmdui.h"

#include <string>

#include "platform/afx/cmdtarg.h"
#include "platform/afx/wnd.h"
#include "platform/win/controls.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"

void CCmdUI::Enable(BOOL on) {
  m_bEnableChanged = TRUE;
  if (m_hMenu) {
    if (m_hSubMenu) return;  // a pop-up's own item stays as it is
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
  } else if (m_pOther) {
    // A control losing the focus to being disabled hands it to the next one.
    if (!on && ::GetFocus() == m_pOther->m_hWnd) {
      HWND parent = ::GetParent(m_pOther->m_hWnd);
      if (parent) ::SetFocus(parent);
    }
    ::EnableWindow(m_pOther->m_hWnd, on);
  }
}

void CCmdUI::SetCheck(int check) {
  if (m_hMenu) {
    if (m_hSubMenu) return;
    ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  } else if (m_pOther) {
    ::SendMessage(m_pOther->m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
  }
}

void CCmdUI::SetRadio(BOOL on) { SetCheck(on ? 1 : 0); }

void CCmdUI::SetText(const char* text) {
  if (m_hMenu) {
    if (m_hSubMenu) return;
    const UINT state = ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
    const UINT keep = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenu(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | keep, m_nID, text ? text : "");
  } else if (m_pOther) {
    m_pOther->SetWindowText(text ? text : "");
  }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disable_if_no_handler) {
  m_bEnableChanged = FALSE;
  BOOL handled = target ? target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr) : FALSE;
  if (!handled && disable_if_no_handler && !m_bEnableChanged) {
    // Disabled only when no target has a command handler either.
    AFX_CMDHANDLERINFO info;
    const BOOL has_handler = target ? target->OnCmdMsg(m_nID, CN_COMMAND, this, &info) : FALSE;
    Enable(has_handler);
  }
  return handled;
}
