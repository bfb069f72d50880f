// CBubble: the light-yellow tool-tip popup the programs' tool bars share.
//
// Each program has exactly one bubble object (CBubble::s_wndBubble); its
// window is made with the first CToolBarEx and destroyed with the last one
// (toolbarx.h drives it). ShowTip hides the bubble, sets its one line of
// text (which resizes it to the text in the bubble font), moves it and then
// shows it: after the one-second delay (timer kDelayTimer through the
// suite's timer service) unless a tip was already shown since tracking began
// (tip mode), in which case it shows at once. The bubble never shows sooner
// than kSettleMs after its text changed; that pause is a deferred show on
// timer kSettleTimer of the timer service, which Hide cancels (with no timer
// left, the tip shows at once). In drelmax's variant
// (s_bKeyboardVariant) the bubble also puts the tip's command prompt in its
// owner's status bar while it is visible and the idle prompt back when it
// hides. One thread only.
#pragma once

#include <cstdint>

#include "platform/afx/cstring.h"
#include "platform/afx/gdiobj.h"
#include "platform/afx/wmmap.h"
#include "platform/afx/wnd.h"

class CBubble : public CWnd {
  DECLARE_DYNAMIC(CBubble)

 public:
  static constexpr UINT kDelayTimer = 2010;   // the one-second delay, through the timer service
  static constexpr UINT kDelayMs = 1000;
  static constexpr UINT kSettleTimer = 2011;  // the deferred show after a text change
  static constexpr UINT kSettleMs = 100;
  static constexpr COLORREF kColor = 0x0070FFFF;  // red 255, green 255, blue 112
  static constexpr DWORD kStyle = WS_POPUP | WS_BORDER;

  CBubble() = default;

  // Registers the bubble's window class (first time), creates the window and
  // (first time per window) the bubble font and its height. 0 when the
  // class, the brush, the window or the font cannot be made.
  BOOL Create();

 private:
  // CWnd's Create (a class name, a title, a rectangle) does not make the bubble.
  using CWnd::Create;

 public:
  // Clears m_bCreated, then destroys the window.
  BOOL DestroyWindow() override;

  // Shows text as the tip of command (or control) id with its top left at
  // pos (screen coordinates). A negative pos.x asks for the bubble centred
  // on |pos.x|, as the class library's callers pass it; ShowTipCentred says
  // so explicitly (a centre at or left of the screen's x 0 included).
  void ShowTip(POINT pos, const char* text, UINT id);
  void ShowTipCentred(POINT centre_top, const char* text, UINT id);
  // The one-second delay; when the service has no timer left the tip shows
  // (after the settle pause) without it.
  void StartDelay();
  void KillDelay();
  // Hides the bubble, cancels a pending show and the delay; tip mode stays.
  void Hide();
  void HideAndLeaveTipMode();

  // State (16-bit values as the programs keep them).
  short m_bCreated = 0;      // the window exists
  short m_bTipMode = 0;      // a tip was shown since tracking began: the next shows at once
  short m_nDelayState = -1;  // 1 while the delay timer runs, else -1
  WORD m_nTipCmd = 0;        // the command or control id of the tip

  // A show is waiting for the settle pause.
  bool ShowPending() const { return m_bShowPending; }

  // The module-wide state of the program.
  static CBubble s_wndBubble;
  static CFont s_fontBubble;        // made with the bubble window, deleted with it
  static CString s_strBubbleClass;  // the registered class name, empty until registered
  static int s_cyBubble;            // the bubble's height in pixels
  // 1 when the platform is version 3.1 or later (the low word of
  // GetVersion() taken as a 16-bit number is at least 0x030A): the hook
  // calls of that version.
  static BOOL s_bWin31;
  // drelmax's variant (set through CToolBarEx::SetKeyboardVariant).
  static BOOL s_bKeyboardVariant;

 protected:
  void PostNcDestroy() override;

  afx_msg void OnPaint();
  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg void OnTimer(UINT id);

  DECLARE_MESSAGE_MAP()

 private:
  void Place(int x, int y, bool centred, const char* text, UINT id);
  // Shows now when the text has settled, else when it will have.
  void ShowWhenSettled();
  void ShowNow();
  void CancelPendingShow();
  void SendPrompt(UINT id);

  bool m_bShowPending = false;
  std::uint64_t m_textChangedAt = 0;  // the loop's clock, ms
};
