// CControlBar: creation, the frame's layout request (WM_SIZEPARENT), the
// idle update, forwarding to the owner and the face and borders.
#include "platform/afx/ctlbar.h"

#include "platform/afx/afxres.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/win/cursor.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"

// Implements the part of a bar that does not depend on its items. During the frame's layout,
// OnSizeParent asks the virtual CalcFixedLayout for a size, cuts that strip from the free
// rectangle shared by the bars and moves the window there. Idle updates and unhandled child
// messages are routed through GetOwner. m_dwStyle drives both layout and painting, so border lines
// are counted in the size and in InsideRect just as OnPaint draws them.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

void ensure_bar_class() {
  WNDCLASS wc;
  // Registers the class only when it is not known yet, so each bar creation can call this.
  if (GetClassInfo(HINSTANCE{}, kAfxControlBarClass, &wc)) return;
  wc = WNDCLASS{};
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  // A class brush may be a system colour index plus one; the offset keeps index 0 distinct from no
  // brush.
  wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_BTNFACE + 1)};
  wc.lpszClassName = kAfxControlBarClass;
  RegisterClass(&wc);
}

// Messages a child control on the bar sends to its parent, which the owner
// handles when the bar does not.
bool goes_to_owner(UINT message) {
  switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

BOOL CControlBar::CreateBar(CWnd* parent, DWORD style, UINT nID) {
  ensure_bar_class();
  // Splits the style by its low word: WS_VISIBLE | CBRS_TOP stores 0x2800 here and gives the
  // window WS_VISIBLE | WS_CHILD. It is stored before CreateEx so that messages sent during
  // creation already see it. The window starts with no size and gets one from the layout.
  m_dwStyle = style & CBRS_ALL;
  const DWORD window_style = (style & ~CBRS_ALL) | WS_CHILD;
  return CreateEx(0, kAfxControlBarClass, nullptr, window_style, 0, 0, 0, 0, AfxSafeHwnd(parent),
                  HMENU{static_cast<WORD>(nID)});
}

void CControlBar::SetBarStyle(DWORD style) {
  m_dwStyle = style & CBRS_ALL;
  if (m_hWnd) Invalidate();
}

CWnd* CControlBar::GetOwner() const {
  // The owner is held as a handle, not a pointer, so one that has been destroyed is detected and
  // the search falls back to the frame.
  if (m_hWndOwner && ::IsWindow(m_hWndOwner)) return FromHandle(m_hWndOwner);
  if (CFrameWnd* frame = GetParentFrame()) return frame;
  return GetParent();
}

CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  // Borders only, without items: with the default margins and CBRS_TOP, cx is 6 + 6 = 12 and cy is
  // 2 + 2 + 1 = 5.
  const int cx = m_cxLeftBorder + m_cxRightBorder + BorderLine(CBRS_BORDER_LEFT) + BorderLine(CBRS_BORDER_RIGHT);
  const int cy = m_cyTopBorder + m_cyBottomBorder + BorderLine(CBRS_BORDER_TOP) + BorderLine(CBRS_BORDER_BOTTOM);
  if (horz) return CSize(stretch ? 32767 : cx, cy);
  return CSize(cx, stretch ? 32767 : cy);
}

CRect CControlBar::InsideRect() const {
  CRect r;
  GetClientRect(&r);
  r.left += BorderLine(CBRS_BORDER_LEFT) + m_cxLeftBorder;
  r.right -= BorderLine(CBRS_BORDER_RIGHT) + m_cxRightBorder;
  r.top += BorderLine(CBRS_BORDER_TOP) + m_cyTopBorder;
  r.bottom -= BorderLine(CBRS_BORDER_BOTTOM) + m_cyBottomBorder;
  return r;
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!layout || !(GetStyle() & WS_VISIBLE)) return 0;  // a hidden bar takes no room
  const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  if (!align) return 0;
  const BOOL horz = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) ? TRUE : FALSE;
  const CSize size = CalcFixedLayout(layout->bStretch, horz);
  CRect free(layout->rect);
  CRect mine = free;
  // If several alignment bits are set, the first match in the order top, bottom, left, right wins.
  // With 0,0,400,300 free and a stretched top bar 28 high, the bar gets 0,0,400,28, the free top
  // moves to 28 and sizeTotal.cy grows by 28.
  if (align & CBRS_ALIGN_TOP) {
    mine.bottom = mine.top + size.cy;
    layout->rect.top += size.cy;
    layout->sizeTotal.cy += size.cy;
  } else if (align & CBRS_ALIGN_BOTTOM) {
    mine.top = mine.bottom - size.cy;
    layout->rect.bottom -= size.cy;
    layout->sizeTotal.cy += size.cy;
  } else if (align & CBRS_ALIGN_LEFT) {
    mine.right = mine.left + size.cx;
    layout->rect.left += size.cx;
    layout->sizeTotal.cx += size.cx;
  } else {
    mine.left = mine.right - size.cx;
    layout->rect.right -= size.cx;
    layout->sizeTotal.cx += size.cx;
  }
  // Without stretch the bar keeps its own length instead of spanning the whole side.
  if (horz && !layout->bStretch) mine.right = mine.left + size.cx;
  if (!horz && !layout->bStretch) mine.bottom = mine.top + size.cy;
  // Without hDWP the request only measures: room has been deducted above, but no window moves.
  if (layout->hDWP) {
    CRect now;
    GetWindowRect(&now);
    // `mine` is in the parent's client coordinates and GetWindowRect gives screen ones, so they
    // must be converted before comparing. An unchanged bar is neither moved nor repainted.
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&now);
    if (now != mine) {
      MoveWindow(&mine, TRUE);
      Invalidate();
    }
  }
  return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (!(GetStyle() & WS_VISIBLE)) return 0;
  // The items' commands go to the owner, so their states come from it when
  // it is a frame; else from the frame the bar sits in.
  CWnd* owner = GetOwner();
  CFrameWnd* target = owner && owner->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(owner)
                                                                         : GetParentFrame();
  if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
  return 0;
}

BOOL CControlBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The bar's own handlers come first; only what they leave is offered to the owner.
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  if (!goes_to_owner(message)) return FALSE;
  CWnd* owner = GetOwner();
  // Sending to the bar itself would come straight back here and recurse without end.
  if (!owner || owner->m_hWnd == m_hWnd) return FALSE;
  *result = owner->SendMessage(message, wParam, lParam);
  return TRUE;
}

void CControlBar::OnPaint() {
  // BeginPaint has the background erased with the class brush, which paints the face; only lines
  // and items remain to be drawn.
  CPaintDC dc(this);
  CRect r;
  GetClientRect(&r);
  CBrush frame;
  frame.CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  // One line along each side the style gives a border.
  if (m_dwStyle & CBRS_BORDER_TOP) dc.FillRect(CRect(r.left, r.top, r.right, r.top + 1), &frame);
  if (m_dwStyle & CBRS_BORDER_BOTTOM) dc.FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), &frame);
  if (m_dwStyle & CBRS_BORDER_LEFT) dc.FillRect(CRect(r.left, r.top, r.left + 1, r.bottom), &frame);
  if (m_dwStyle & CBRS_BORDER_RIGHT) dc.FillRect(CRect(r.right - 1, r.top, r.right, r.bottom), &frame);
  DoPaint(&dc);
}

void CControlBar::DoPaint(CDC*) {}

void CControlBar::PostNcDestroy() {
  // The object must be on the heap when m_bAutoDelete is set, and nothing may touch it after this.
  if (m_bAutoDelete) delete this;
}
