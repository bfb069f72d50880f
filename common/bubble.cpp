// CBubble: the class and font of the tip popup, its size rule, painting,
// the one-second delay and the settle pause before a show.
#include "common/bubble.h"

#include <cstring>

#include "include/tikksvc.h"
#include "platform/afx/afxres.h"
#include "platform/afx/app.h"
#include "platform/afx/dc.h"
#include "platform/afx/except.h"
#include "platform/win/gdi.h"
#include "platform/win/loop.h"
#include "platform/win/paint.h"
#include "platform/win/wndpos.h"

namespace {

// CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | byte-aligned client area.
constexpr UINT kByteAlignClient = 0x1000;
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | kByteAlignClient;
// 0x0001 + 0x0002 + 0x0800 + 0x1000 = 0x1803.
static_assert(kClassStyle == 0x1803);
constexpr BYTE kClipPrecision = 0x12;
constexpr int kFontPoints = 8;

}  // namespace

IMPLEMENT_DYNAMIC(CBubble, CWnd)

BEGIN_MESSAGE_MAP(CBubble, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_WM_TIMER()
END_MESSAGE_MAP()

CBubble CBubble::s_wndBubble;
// Shared by every bubble: the first Create that finds no font makes it, and PostNcDestroy of
// s_wndBubble deletes it.
CFont CBubble::s_fontBubble;
CString CBubble::s_strBubbleClass;
// Measured in Create together with the font; OnSetText uses it as the height of the window.
int CBubble::s_cyBubble = 0;
BOOL CBubble::s_bWin31 = LOWORD(::GetVersion()) >= 0x030A ? 1 : 0;
BOOL CBubble::s_bKeyboardVariant = FALSE;

BOOL CBubble::Create() {
  if (s_strBubbleClass.IsEmpty()) {
    HBRUSH brush;
    try {
      CBrush made(kColor);
      brush = win::FromObj<HBRUSH>(made.Detach());  // the class keeps it while registered
    } catch (const CResourceException&) {
      return 0;
    }
    // A registered class owns the brush. If registration fails nobody does, so it is deleted here.
    if (const char* name = AfxRegisterWndClass(kClassStyle, HCURSOR{}, brush, HICON{}))
      s_strBubbleClass = name;
    else
      ::DeleteObject(brush);
    if (s_strBubbleClass.IsEmpty()) return 0;
  }

  // Created with no size; Place positions it and OnSetText sizes it. The window has to exist
  // before the font, which is measured on its device context.
  m_bCreated = CreateEx(0, s_strBubbleClass, "", kStyle, 0, 0, 0, 0, HWND{}, HMENU{}) ? 1 : 0;
  if (!m_bCreated) return 0;

  if (!s_fontBubble.GetSafeHandle()) {
    try {
      CClientDC dc(this);
      LOGFONT lf;
      // 8 points at 96 dots per inch give 8 * 96 / 72, rounded to 11.
      lf.lfHeight = ::MulDiv(kFontPoints, dc.GetDeviceCaps(LOGPIXELSY), 72);
      lf.lfClipPrecision = kClipPrecision;
      lf.lfPitchAndFamily = FF_SWISS;
      if (!s_fontBubble.CreateFontIndirect(&lf)) AfxThrowResourceException();
      CFont* old = dc.SelectObject(&s_fontBubble);
      TEXTMETRIC tm;
      dc.GetTextMetrics(&tm);
      if (old) dc.SelectObject(old);
      // The text line plus six border widths: a line of 13 with no leading and borders of 1 gives
      // 19.
      s_cyBubble = tm.tmHeight + tm.tmExternalLeading + 6 * ::GetSystemMetrics(SM_CYBORDER);
    } catch (const CResourceException&) {
      // A bubble without its font is no bubble: the caller's tool bar fails.
      DestroyWindow();
      return 0;
    }
  }
  return m_bCreated;
}

BOOL CBubble::DestroyWindow() {
  m_bCreated = 0;
  return CWnd::DestroyWindow();
}

void CBubble::PostNcDestroy() {
  // However the window went (also with an owner being destroyed), its timers
  // went with it and the next bubble window starts afresh.
  m_bCreated = 0;
  m_nDelayState = -1;
  m_bShowPending = false;
  if (this == &s_wndBubble && s_fontBubble.GetSafeHandle()) s_fontBubble.DeleteObject();
}

// A negative x asks for centring: -120 centres the tip on 120, while 120 puts its left edge there.
// A centre at 0 or below cannot be passed this way; ShowTipCentred takes it.
void CBubble::ShowTip(POINT pos, const char* text, UINT id) {
  if (pos.x < 0)
    Place(-pos.x, pos.y, true, text, id);
  else
    Place(pos.x, pos.y, false, text, id);
}

void CBubble::ShowTipCentred(POINT centre_top, const char* text, UINT id) {
  Place(centre_top.x, centre_top.y, true, text, id);
}

void CBubble::Place(int x, int y, bool centred, const char* text, UINT id) {
  if (!::IsWindow(m_hWnd)) return;
  CancelPendingShow();
  ShowWindow(SW_HIDE);
  UpdateWindow();
  SetWindowText(text ? text : "");  // resizes the bubble to the text
  if (centred) {
    CRect r;
    GetWindowRect(&r);
    // Adds minus half the width, so a bubble 80 wide centred on 200 starts at 160. This needs the
    // size that SetWindowText has just set.
    x += (r.left - r.right) / 2;
  }
  ::SetWindowPos(m_hWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  m_nTipCmd = static_cast<WORD>(id);
  // While tip mode is on, the next tip skips the long delay and waits only for the text to settle.
  if (m_bTipMode == 1)
    ShowWhenSettled();
  else
    StartDelay();
}

void CBubble::StartDelay() {
  // A running delay is not restarted. Place has already put in the new text and position, so the
  // delay ends with the latest tip.
  if (m_nDelayState != -1) return;
  if (TIKKSET(m_hWnd, kDelayTimer, kDelayMs, nullptr)) {
    m_nDelayState = 1;
    return;
  }
  m_nDelayState = -1;
  ShowWhenSettled();  // no timer left: no delay
}

void CBubble::KillDelay() {
  if (m_nDelayState != 1) return;
  TIKKKILL(m_hWnd, kDelayTimer);
  m_nDelayState = -1;
}

// Leaves m_bTipMode as it is, so after a tip has been shown the next one comes without the delay.
// HideAndLeaveTipMode brings the delay back.
void CBubble::Hide() {
  if (::IsWindow(m_hWnd)) ShowWindow(SW_HIDE);
  CancelPendingShow();
  KillDelay();
  if (s_bKeyboardVariant) SendPrompt(AFX_IDS_IDLEMESSAGE);
}

void CBubble::HideAndLeaveTipMode() {
  Hide();
  m_bTipMode = 0;
}

void CBubble::ShowWhenSettled() {
  if (!::IsWindow(m_hWnd)) return;
  const std::uint64_t due = m_textChangedAt + kSettleMs;
  const std::uint64_t now = win::Now();
  if (now >= due) {
    ShowNow();
    return;
  }
  // The pause goes through the timer service; with no timer left the tip
  // shows at once, as it does without the delay.
  if (!TIKKSET(m_hWnd, kSettleTimer, static_cast<UINT>(due - now), nullptr)) {
    ShowNow();
    return;
  }
  m_bShowPending = true;
}

void CBubble::ShowNow() {
  // Shown without activation, so the keyboard focus stays where it is.
  ShowWindow(SW_SHOWNOACTIVATE);
  if (s_bKeyboardVariant) SendPrompt(m_nTipCmd);
  m_bTipMode = 1;
}

void CBubble::CancelPendingShow() {
  if (!m_bShowPending) return;
  m_bShowPending = false;
  if (::IsWindow(m_hWnd)) TIKKKILL(m_hWnd, kSettleTimer);
}

void CBubble::SendPrompt(UINT id) {
  if (!::IsWindow(m_hWnd)) return;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // The owner comes first, then the parent; with neither, no prompt is sent.
  if (!owner) owner = ::GetParent(m_hWnd);
  if (owner) ::SendMessage(owner, WM_SETMESSAGESTRING, id, 0);
}

LRESULT CBubble::OnSetText(WPARAM, LPARAM lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  if (text && s_fontBubble.GetSafeHandle()) {
    if (HDC dc = ::GetDC(m_hWnd)) {
      HGDIOBJ old = ::SelectObject(dc, s_fontBubble.GetSafeHandle());
      SIZE extent;
      ::GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &extent);
      if (old) ::SelectObject(dc, old);
      ::ReleaseDC(m_hWnd, dc);
      CRect r;
      GetWindowRect(&r);
      // The width is that of the text plus six border widths; the top left corner stays in place.
      MoveWindow(r.left, r.top, extent.cx + 6 * ::GetSystemMetrics(SM_CXBORDER), s_cyBubble, TRUE);
    }
  }
  // Restarts the settle pause that ShowWhenSettled measures, even when the text is null or there
  // is no font.
  m_textChangedAt = win::Now();
  // The default handling stores the text, which OnPaint reads back.
  return Default();
}

void CBubble::OnPaint() {
  CPaintDC dc(this);
  CFont* old = s_fontBubble.GetSafeHandle() ? dc.SelectObject(&s_fontBubble) : nullptr;
  dc.SetTextAlign(TA_CENTER);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CString text;
  GetWindowText(text);
  CRect client;
  GetClientRect(&client);
  const CSize extent = dc.GetTextExtent(text);
  // TA_CENTER makes x the middle of the text, so only y needs the text's extent.
  dc.TextOut(client.right / 2, (client.bottom - extent.cy) / 2, text);
  if (old) dc.SelectObject(old);
}

void CBubble::OnTimer(UINT id) {
  if (id == kSettleTimer) {
    TIKKKILL(m_hWnd, kSettleTimer);
    // A tick may already be queued when CancelPendingShow kills the timer; the cleared flag makes
    // it harmless.
    if (m_bShowPending) {
      m_bShowPending = false;
      ShowNow();
    }
    return;
  }
  // Timers repeat, so each is killed at its first tick to act once.
  TIKKKILL(m_hWnd, kDelayTimer);
  if (m_nDelayState == 1) {
    // Reset before showing, so that a later StartDelay can set the timer again.
    m_nDelayState = -1;
    ShowWhenSettled();
  }
  Default();
}
