// CToolBarEx: tracking the mouse over buttons and child controls, the tip
// texts, and drelmax's keyboard hook.
#include "common/toolbarx.h"

#include "platform/afx/app.h"
#include "platform/afx/frame.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/wndpos.h"

// Turns mouse movement into tool-tips. The first move over a bar or one of its child controls
// takes the capture; later moves then arrive in OnMouseMove or, for a child, in TrackControl by
// way of PreTranslateMessage. While tracking, a move looks up the window really under the cursor,
// and the answer keeps or changes the tip, ends tracking, or cancels it together with tip mode.
// This state is static, so the bars share it along with one bubble, and the count of live bars
// decides when the hook and the bubble go.
IMPLEMENT_DYNAMIC(CToolBarEx, CToolBar)

BEGIN_MESSAGE_MAP(CToolBarEx, CToolBar)
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

int CToolBarEx::s_nToolBars = 0;
BOOL CToolBarEx::s_bTracking = FALSE;
int CToolBarEx::s_nHitButton = -1;
int CToolBarEx::s_nHitCtrl = -1;
HHOOK CToolBarEx::s_hKeyHook;

namespace {

// The platform's 3.0 hook calls give no handle: the procedure that was at
// the head of the chain is what a call is passed on to.
bool g_oldStyleHook = false;
HOOKPROC g_nextOldStyleHook = nullptr;

CBubble& Bubble() { return CBubble::s_wndBubble; }

}  // namespace

// A 3.0-style hook leaves s_hKeyHook null, so its own flag has to count as well.
BOOL CToolBarEx::HasKeyHook() { return s_hKeyHook || g_oldStyleHook ? TRUE : FALSE; }

CToolBarEx::CToolBarEx() {
  // The variant is read here, which is why it must be chosen before the first bar; later bars find
  // the hook in place and share it.
  if (KeyboardVariant()) InstallHook();
  ++s_nToolBars;
}

CToolBarEx::~CToolBarEx() {
  --s_nToolBars;
  // A bar that goes while it (or one of its controls) tracks leaves no
  // tracking state behind (its window, and so the capture, may be gone).
  if (s_bTracking) {
    const HWND capture = ::GetCapture();
    // Tracking is shared: when a window outside this bar holds the capture, it is left running
    // unless this was the last bar.
    if (!capture || capture == m_hWnd || (m_hWnd && ::IsChild(m_hWnd, capture)) || s_nToolBars == 0)
      CancelTracking();
  }
  if (s_nToolBars == 0) {
    if (HasKeyHook()) RemoveHook();
    Bubble().DestroyWindow();
  }
}

BOOL CToolBarEx::Create(CWnd* parent, DWORD style, UINT nID) {
  if (!CToolBar::Create(parent, style, nID)) return FALSE;
  if (!Bubble().m_bCreated && !Bubble().Create()) {
    DestroyWindow();
    return FALSE;
  }
  // For a popup window this word holds the owner, not a parent.
  if (KeyboardVariant() && parent) ::SetWindowWord(Bubble().m_hWnd, GWW_HWNDPARENT, parent->m_hWnd.raw());
  return TRUE;
}

CString CToolBarEx::TipText(UINT nID) {
  CString full;
  if (!afx_detail::LoadResourceString(nID, full)) return CString();
  // For "Open a file\nOpen" the newline is at 11 and the tip starts at 12: "Open". A string that
  // ends with its first newline gives an empty tip.
  const int newline = full.Find('\n');
  return newline >= 0 ? full.Mid(newline + 1) : full;
}

void CToolBarEx::ShowTipFor(int kind) {
  if (kind == 1) {
    if (s_nHitButton < 0) return;
    POINT at;
    ::GetCursorPos(&at);
    // Drops the tip below the hot spot so the pointer does not cover its start: with a cursor
    // height of 32, a mouse at y 100 puts the tip at y 116.
    at.y += ::GetSystemMetrics(SM_CYCURSOR) / 2;
    const UINT id = GetItemID(s_nHitButton);
    Bubble().ShowTip(at, TipText(id), id);
    return;
  }
  CWnd* control = GetDlgItem(s_nHitCtrl);
  if (!control) return;
  CRect r;
  control->GetWindowRect(&r);
  const UINT id = static_cast<UINT>(s_nHitCtrl);
  // A control spanning x 40 to 100 gives the centre 40 + 60 / 2 = 70.
  Bubble().ShowTipCentred(POINT{r.left + r.Width() / 2, r.bottom}, TipText(id), id);
}

void CToolBarEx::CancelTracking() {
  // Also called while idle, when the capture may belong to a button press; that capture must not
  // be released.
  if (s_bTracking) ::ReleaseCapture();
  s_bTracking = FALSE;
  s_nHitButton = s_nHitCtrl = -1;
  Bubble().HideAndLeaveTipMode();
}

void CToolBarEx::EndTracking(BOOL hide) {
  ::ReleaseCapture();
  s_bTracking = FALSE;
  // Without hide the control's id stays held, which lets TrackControl resume over the same control
  // without showing its tip again.
  if (hide) {
    s_nHitButton = s_nHitCtrl = -1;
    Bubble().Hide();
  }
}

BOOL CToolBarEx::IsInToolBar(HWND wnd) const {
  if (!wnd) return FALSE;
  if (::IsChild(m_hWnd, wnd)) return TRUE;
  for (HWND h = wnd; h; h = ::GetParent(h)) {
    // Only the permanent map gives the program's own C++ objects; a temporary wrapper would not
    // carry the CToolBarEx class.
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CToolBarEx))) return TRUE;
  }
  return FALSE;
}

HWND CToolBarEx::ToolBarChildOf(HWND wnd) const {
  // For the edit field inside a combo box this gives the combo box, whose id names the tip.
  for (HWND h = wnd; h; h = ::GetParent(h))
    if (::GetParent(h) == m_hWnd) return h;
  return HWND{};
}

BOOL CToolBarEx::IsBubble(HWND wnd) {
  CWnd* w = CWnd::FromHandlePermanent(wnd);
  return w && w->IsKindOf(RUNTIME_CLASS(CBubble)) ? TRUE : FALSE;
}

BOOL CToolBarEx::TipsAllowed() const {
  const HWND active = ::GetActiveWindow();
  if (!active || !::IsChild(active, m_hWnd)) return FALSE;
  const HWND focus = ::GetFocus();
  return focus && ::IsChild(m_hWnd, focus) ? FALSE : TRUE;
}

void CToolBarEx::TakeBubbleOwnership() {
  if (!KeyboardVariant() || !::IsWindow(Bubble().m_hWnd)) return;
  const HWND owner = m_hWndOwner ? m_hWndOwner : ::GetParent(m_hWnd);
  ::SetWindowWord(Bubble().m_hWnd, GWW_HWNDPARENT, owner.raw());
}

// ---- The bar's own buttons -----------------------------------------------------

void CToolBarEx::OnMouseMove(UINT flags, CPoint point) {
  if (!TipsAllowed()) {
    CancelTracking();
  } else if (!s_bTracking) {
    // A press on a button holds the capture: no tips until it is over.
    if (GetCapture() != this) {
      SetCapture();
      s_bTracking = TRUE;
      TakeBubbleOwnership();
      s_nHitButton = HitTest(point);
      if (s_nHitButton >= 0) ShowTipFor(1);
    }
  } else {
    CPoint screen = point;
    ClientToScreen(&screen);
    // With the capture held, moves arrive here even when the mouse is over another window, so the
    // bar has to ask which one it is.
    const HWND under = ::WindowFromPoint(screen);
    if (under == m_hWnd) {
      const int button = HitTest(point);
      // Moves within one button change nothing. A gap between buttons (-1) hides the tip but keeps
      // tracking and tip mode, so the next button's tip skips the long delay.
      if (button != s_nHitButton) {
        s_nHitButton = button;
        if (button >= 0)
          ShowTipFor(1);
        else
          Bubble().Hide();
      }
    } else if (IsInToolBar(under)) {
      // Giving up the capture lets the other window receive the next move and start its own
      // tracking, still in tip mode.
      EndTracking(TRUE);
    } else if (IsBubble(under)) {
      Bubble().Hide();
      // Forgetting the button makes a return to it count as a change, so its tip shows again.
      s_nHitButton = s_nHitCtrl = -1;
    } else {
      CancelTracking();
    }
  }
  CToolBar::OnMouseMove(flags, point);
}

void CToolBarEx::OnLButtonDown(UINT flags, CPoint point) {
  // Must come before the base call, which captures the mouse for the press; cancelling afterwards
  // would release that capture.
  if (s_bTracking) CancelTracking();
  CToolBar::OnLButtonDown(flags, point);
}

void CToolBarEx::OnCancelMode() {
  if (s_bTracking) CancelTracking();
  CToolBar::OnCancelMode();
}

// ---- Child controls on the bar ---------------------------------------------------

BOOL CToolBarEx::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || !msg->hwnd || !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  switch (msg->message) {
    case WM_CANCELMODE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (s_bTracking) CancelTracking();
      break;
    case WM_MOUSEMOVE:
      TrackControl(*msg);
      break;
    default:
      break;
  }
  return FALSE;
}

void CToolBarEx::TrackControl(const MSG& msg) {
  if (!TipsAllowed()) {
    CancelTracking();
    return;
  }
  const HWND control = ToolBarChildOf(msg.hwnd);
  if (!s_bTracking) {
    ::SetCapture(msg.hwnd);
    s_bTracking = TRUE;
    if (s_nHitCtrl == -1) {
      // When an id is still held, the tip already shown stays.
      s_nHitCtrl = ::GetDlgCtrlID(control);
      TakeBubbleOwnership();
      ShowTipFor(0);
    }
    return;
  }
  // The message's point is already in screen coordinates, unlike the one OnMouseMove converts.
  const HWND under = ::WindowFromPoint(msg.pt);
  if (under == msg.hwnd) return;
  if (IsInToolBar(under)) {
    // Still over the same control: the tip stays.
    EndTracking(under == control || ::IsChild(control, under) ? FALSE : TRUE);
  } else if (IsBubble(under)) {
    Bubble().Hide();
    s_nHitButton = s_nHitCtrl = -1;
  } else {
    CancelTracking();
  }
}

// ---- drelmax's keyboard hook ----------------------------------------------------------

void CToolBarEx::InstallHook() {
  if (HasKeyHook()) return;
  if (CBubble::s_bWin31) {
    // Passing the current task limits the hook to this program's keyboard input.
    s_hKeyHook = ::SetWindowsHookEx(WH_KEYBOARD, KeyboardProc, AfxGetInstanceHandle(), ::GetCurrentTask());
  } else {
    g_nextOldStyleHook = ::SetWindowsHook(WH_KEYBOARD, KeyboardProc);
    // A separate flag is needed because the saved procedure can be null when no other hook was
    // installed.
    g_oldStyleHook = true;
  }
}

void CToolBarEx::RemoveHook() {
  if (s_hKeyHook) {
    ::UnhookWindowsHookEx(s_hKeyHook);
    s_hKeyHook = HHOOK{};
  }
  if (g_oldStyleHook) {
    ::UnhookWindowsHook(WH_KEYBOARD, KeyboardProc);
    g_oldStyleHook = false;
    g_nextOldStyleHook = nullptr;
  }
}

LRESULT CToolBarEx::KeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
  // A negative code must be passed on without acting on it.
  if (code >= 0 && s_bTracking) CancelTracking();  // any key ends the tips
  if (s_hKeyHook) return ::CallNextHookEx(s_hKeyHook, code, wParam, lParam);
  return ::DefHookProc(code, wParam, lParam, &g_nextOldStyleHook);
}
