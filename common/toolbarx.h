// CToolBarEx: the tool bar of the programs' main frames, with tool-tips.
//
// The bar follows the mouse over its own buttons (its WM_MOUSEMOVE) and over
// child controls placed on it (PreTranslateMessage of their messages),
// holding the mouse capture while it tracks, and shows the tip of the
// command under the mouse in the program's one bubble (bubble.h): the text
// after the first newline of the command string. The first tip waits one
// second; once one was shown the next show at once (after the bubble's
// settle pause) until the mouse leaves the tool bars, a button is pressed or
// the focus is inside the bar (no tips then). The first bar made creates the
// bubble window, the last one destroyed destroys it. drelmax's variant
// (SetKeyboardVariant, chosen once at start) adds a keyboard hook in the
// program's hook chain that ends the tips on any key, makes the bar's frame
// the bubble's owner and lets the bubble keep the status bar in step. The
// tracking state is module-wide: one program, one thread.
#pragma once

#include "common/bubble.h"
#include "platform/afx/geom.h"
#include "platform/afx/toolbar.h"

class CToolBarEx : public CToolBar {
  DECLARE_DYNAMIC(CToolBarEx)

 public:
  CToolBarEx();
  ~CToolBarEx() override;

  // The bar window through the base, then the bubble window when it does
  // not exist yet; FALSE (and no bar window) when either fails.
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);

  // Looks at the mouse messages of the bar's child controls; always FALSE
  // (the message is then processed as usual).
  BOOL PreTranslateMessage(MSG* msg) override;

  // drelmax's build of the tips (off by default, the behaviour of korvel and
  // reports). Set it before the first tool bar is made.
  static void SetKeyboardVariant(BOOL on) { CBubble::s_bKeyboardVariant = on ? TRUE : FALSE; }
  static BOOL KeyboardVariant() { return CBubble::s_bKeyboardVariant; }

  // The tip text of a command string: after the first newline, else the
  // whole string; empty when there is no string.
  static CString TipText(UINT nID);

  // Back to idle from any state: the capture released, no item, the bubble
  // hidden and out of tip mode.
  static void CancelTracking();
  // Stops tracking; with hide also forgets the item and hides the bubble.
  // Tip mode stays.
  static void EndTracking(BOOL hide);

  // The module-wide state of the program.
  static int s_nToolBars;      // live CToolBarEx objects
  static BOOL s_bTracking;     // a bar (or one of its controls) holds the capture for tips
  static int s_nHitButton;     // the button under the mouse, -1 none
  static int s_nHitCtrl;       // the id of the control under the mouse, -1 none
  static HHOOK s_hKeyHook;     // the keyboard hook (drelmax), null when none
  static BOOL HasKeyHook();

 protected:
  // kind 1: the button s_nHitButton at the cursor; 0: the control
  // s_nHitCtrl, the bubble centred under it.
  void ShowTipFor(int kind);
  // The window is a CToolBarEx, inside this bar, or inside any CToolBarEx.
  BOOL IsInToolBar(HWND wnd) const;
  // The ancestor of wnd (or wnd) whose parent is this bar; null for none.
  HWND ToolBarChildOf(HWND wnd) const;
  // Tips are allowed: the bar is inside the active window and the focus is
  // not inside the bar.
  BOOL TipsAllowed() const;
  // drelmax: the bubble's owner becomes the bar's owner, else its parent.
  void TakeBubbleOwnership();

  static void InstallHook();
  static void RemoveHook();
  static LRESULT KeyboardProc(int code, WPARAM wParam, LPARAM lParam);

  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnCancelMode();

  DECLARE_MESSAGE_MAP()

 private:
  void TrackControl(const MSG& msg);
  static BOOL IsBubble(HWND wnd);
};
