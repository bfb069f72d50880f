// CCmdUI: what an update handler changes about one command's user-interface
// item (a menu item, a tool-bar button, a status-bar pane, a dialog control).
//
// The frame makes one for each item of a menu about to drop down and, at idle
// time, for each button and pane of its control bars and the controls of its
// dialog bars, then routes it like a command (CN_UPDATE_COMMAND_UI) with
// DoUpdate. The handler found calls Enable, SetCheck, SetRadio or SetText; a
// control bar derives its own kind that applies those to its buttons or
// panes. When no handler exists the item is disabled if the caller asks for
// that (menus and buttons: a command nobody handles cannot be chosen).
// One thread only.
#pragma once

#include "platform/win/windef.h"

class CCmdTarget;
class CWnd;

class CCmdUI {
 public:
  UINT m_nID = 0;         // the command id
  UINT m_nIndex = 0;      // the item's index in its menu or bar
  HMENU m_hMenu;          // the menu holding the item, or null
  HMENU m_hSubMenu;       // the pop-up the item opens, or null
  CWnd* m_pOther = nullptr;  // the control or bar holding the item, or null
  UINT m_nIndexMax = 0;   // one past the last index of the menu or bar
  BOOL m_bEnableChanged = FALSE;  // a handler called Enable
  BOOL m_bContinueRouting = FALSE;

  CCmdUI() = default;
  virtual ~CCmdUI() = default;

  // Menu: MF_ENABLED / MF_GRAYED; control: EnableWindow.
  virtual void Enable(BOOL on = TRUE);
  // 0 unchecked, 1 checked, 2 indeterminate. Menu: MF_CHECKED; button:
  // BM_SETCHECK.
  virtual void SetCheck(int check = 1);
  // A check shown as the one chosen of a group (here: as SetCheck).
  virtual void SetRadio(BOOL on = TRUE);
  // Menu: the item's text; control: its window text.
  virtual void SetText(const char* text);
  // Lets the update go on to the next command target after this handler.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Routes the update to target; with disable_if_no_handler, an item whose
  // command no target handles is disabled. TRUE when a handler was found.
  BOOL DoUpdate(CCmdTarget* target, BOOL disable_if_no_handler);
};

// A CCmdUI that only records what the handler asked: OnCommand uses it to
// refuse a command whose item is disabled.
class CTestCmdUI : public CCmdUI {
 public:
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL on = TRUE) override {
    m_bEnabled = on;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(const char*) override {}
};
