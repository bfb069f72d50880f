// CView: joining the document, the first update, painting, activation,
// routing to the document and the printing defaults; CScrollView: scroll
// sizes in a map mode, the window's scroll bars and the viewport origin.
#include "platform/afx/view.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/afx/afxres.h"
#include "platform/afx/create.h"
#include "platform/afx/dc.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/splitter.h"
#include "platform/afx/wmmap.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"

// Ties a window to a document and draws it, and lets a drawing larger than the window be scrolled.
// On creation a view joins the document from the create context; painting goes through OnPrepareDC
// and then OnDraw, and commands the view does not handle pass to the document. When its window
// ends the view withdraws from its frames and deletes itself, and the destructor leaves the
// document. CScrollView keeps sizes in device units, while the position lives only in the window's
// scroll bars; OnPrepareDC turns it into a viewport origin, so drawing code can ignore scrolling.
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
  ON_COMMAND_EX(ID_NEXT_PANE, OnNextPaneCmd)
  ON_COMMAND_EX(ID_PREV_PANE, OnNextPaneCmd)
END_MESSAGE_MAP()

namespace {

// The views being created by CreatePaneWindow (innermost last), and
// whether each was deleted meanwhile.
struct PaneWatch {
  // Null when the pane being created is not a view.
  CView* view;
  bool gone;
};
std::vector<PaneWatch>& pane_watches() {
  static std::vector<PaneWatch> watches;
  return watches;
}

}  // namespace

// A failed Create may or may not have deleted the view already: if a window existed, its end ran
// PostNcDestroy. The watch entry tells the two cases apart, so the view is deleted exactly once. A
// failed pane that is no view is left to the caller.
BOOL afx_detail::CreatePaneWindow(CWnd* wnd, DWORD style, const RECT& rect, CWnd* parent, UINT nID,
                                  CCreateContext* context) {
  if (!wnd) return FALSE;
  CView* view = wnd->IsKindOf(RUNTIME_CLASS(CView)) ? static_cast<CView*>(wnd) : nullptr;
  auto& watches = pane_watches();
  watches.push_back(PaneWatch{view, false});
  const BOOL made = wnd->Create(nullptr, nullptr, style, rect, parent, nID, context);
  // Read through back() and not through a kept reference, because a pane created inside Create may
  // make the vector move its elements.
  const bool gone = watches.back().gone;
  watches.pop_back();
  if (!made && view && !gone) delete view;
  return made;
}

CView::~CView() {
  for (PaneWatch& w : pane_watches())
    if (w.view == this) w.gone = true;
  // Deleted while its window exists (or after it was taken out of its
  // frame): the frame forgets it as WM_DESTROY would have told it.
  LeaveActiveFrames();
  if (m_pDocument) m_pDocument->RemoveView(this);  // may close and delete the document
}

// The parent frame and the frame remembered in m_hWndActiveFrame can differ once the view has been
// moved, so both are checked. A frame whose active view is another one is left alone.
void CView::LeaveActiveFrames() {
  CFrameWnd* frames[2] = {m_hWnd ? GetParentFrame() : nullptr, nullptr};
  // Found by its handle: the frame may be gone before the view.
  CWnd* last = FromHandlePermanent(m_hWndActiveFrame);
  // The type check matters because the handle may by now belong to a different kind of window.
  if (last && last->IsKindOf(RUNTIME_CLASS(CFrameWnd))) frames[1] = static_cast<CFrameWnd*>(last);
  m_hWndActiveFrame = HWND{};
  for (CFrameWnd* frame : frames)
    if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
}

// Views must therefore be made with new, and nobody may use one after its window is destroyed.
void CView::PostNcDestroy() { delete this; }

void CView::JoinDocument(CCreateContext* context) {
  // A view that already has a document is not added a second time.
  if (context && context->m_pCurrentDoc && !m_pDocument) context->m_pCurrentDoc->AddView(this);
}

int CView::OnCreate(LPCREATESTRUCT cs) {
  // The base class goes first; if it refuses, the view never joins the document.
  if (CWnd::OnCreate(cs) == -1) return -1;
  JoinDocument(static_cast<CCreateContext*>(cs->lpCreateParams));
  return 0;
}

void CView::OnDestroy() {
  // Done while the window still exists, since GetParentFrame needs it.
  LeaveActiveFrames();
  Default();
}

void CView::OnPaint() {
  CPaintDC dc(this);
  // A null print info means painting on the screen. OnPrepareDC must run before OnDraw, as it sets
  // the map mode and origin that the drawing relies on.
  OnPrepareDC(&dc, nullptr);
  OnDraw(&dc);
}

int CView::OnMouseActivate(CWnd*, UINT, UINT) {
  // The default handling is asked first. If it answers that the click must not activate, the
  // frame's active view stays as it is.
  const int result = static_cast<int>(Default());
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  if (CFrameWnd* frame = GetParentFrame()) frame->SetActiveView(this);
  return result;
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

// Null sender and no hint stand for "everything changed", so a view that overrides only OnUpdate
// is also filled the first time.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

// Ignores the hint and repaints the whole view; an override can use the hint to repaint less.
void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL activate, CView* activate_view, CView*) {
  if (!activate || activate_view != this || !m_hWnd) return;
  // The view takes the focus when its frame is the active window.
  CWnd* top = GetTopLevelParent();
  // Setting the focus also activates the window's top-level parent, so without this test a view in
  // a background frame would pull that frame to the front.
  if (top && ::GetActiveWindow() == top->m_hWnd) SetFocus();
}

// The view comes before its document, so a command both could handle stops at the view.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, handler_info)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, handler_info);
}

BOOL CView::OnPreparePrinting(CPrintInfo*) { return TRUE; }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

// The info is null when painting. With the page count still open, page 1 sets the continue flag to
// TRUE and page 2 to FALSE; once a maximum is set, the flag is not touched.
void CView::OnPrepareDC(CDC*, CPrintInfo* info) {
  // A view that does not know its page count prints one page.
  if (info && info->GetMaxPage() == 0xFFFF) info->m_bContinuePrinting = info->m_nCurPage <= 1;
}

void CView::OnPrint(CDC* dc, CPrintInfo*) { OnDraw(dc); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

// ---- CScrollView -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault{0, 0};

namespace {

// A size in logical units of the map mode, in device units (positive).
CSize to_device(int map_mode, SIZE logical) {
  CSize s(logical);
  // In MM_TEXT a logical unit is a pixel, so no conversion is needed.
  if (map_mode != MM_TEXT) {
    // A null window gives the DC of the whole screen, so sizes can be converted before the view
    // has a window.
    CClientDC dc(nullptr);
    dc.SetMapMode(map_mode);
    dc.LPtoDP(&s);
  }
  // In the metric and English modes y grows upward, so a positive height converts to a negative
  // one: -200 becomes 200.
  return CSize(std::abs(s.cx), std::abs(s.cy));
}

}  // namespace

void CScrollView::SetScrollSizes(int map_mode, SIZE total, const SIZE& page, const SIZE& line) {
  m_nMapMode = map_mode;
  m_totalLog = total;
  m_totalDev = to_device(map_mode, total);
  m_pageDev = to_device(map_mode, page);
  m_lineDev = to_device(map_mode, line);
  // A zero page becomes a tenth of the total and a zero line a tenth of the page: a total of 2000
  // gives 200 and 20. The pages must be settled before the lines, which are derived from them.
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalDev.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalDev.cy / 10;
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  // Without a window the sizes are only stored; the first WM_SIZE applies them.
  if (m_hWnd) {
    UpdateBars();
    Invalidate(TRUE);
  }
}

void CScrollView::GetDeviceScrollSizes(int& map_mode, SIZE& total, SIZE& page, SIZE& line) const {
  map_mode = m_nMapMode;
  total = m_totalDev;
  page = m_pageDev;
  line = m_lineDev;
}

CPoint CScrollView::GetDeviceScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

CPoint CScrollView::GetScrollPosition() const {
  CPoint p = GetDeviceScrollPosition();
  // Mode 0 means that no scroll sizes have been set. In that case, as in MM_TEXT, the device
  // position is already the answer.
  if (m_nMapMode != MM_TEXT && m_nMapMode != 0) {
    CClientDC dc(nullptr);
    dc.SetMapMode(m_nMapMode);
    dc.DPtoLP(&p);
  }
  return p;
}

void CScrollView::ScrollToPosition(POINT logical) {
  CPoint p(logical);
  if (m_nMapMode != MM_TEXT && m_nMapMode != 0) {
    CClientDC dc(nullptr);
    dc.SetMapMode(m_nMapMode);
    dc.LPtoDP(&p);
  }
  ScrollToDevicePosition(p);
}

void CScrollView::ScrollToDevicePosition(POINT device) {
  if (!m_hWnd) return;
  // The lower bound is read only because the call demands it; UpdateBars sets each range to start
  // at 0.
  int min = 0, max_x = 0, max_y = 0;
  ::GetScrollRange(m_hWnd, SB_HORZ, &min, &max_x);
  ::GetScrollRange(m_hWnd, SB_VERT, &min, &max_y);
  // With a range of 0 to 500, a request for 620 gives 500 and one for -30 gives 0.
  const int x = std::clamp(static_cast<int>(device.x), 0, std::max(0, max_x));
  const int y = std::clamp(static_cast<int>(device.y), 0, std::max(0, max_y));
  // Taken before the bars move, because the contents shift by old minus new: going from 100 to 140
  // moves them up by 40.
  const CPoint old = GetDeviceScrollPosition();
  if (old.x == x && old.y == y) return;
  ::SetScrollPos(m_hWnd, SB_HORZ, x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, y, TRUE);
  ::ScrollWindow(m_hWnd, old.x - x, old.y - y, nullptr, nullptr);
}

void CScrollView::UpdateBars() {
  if (!m_hWnd || m_nMapMode == 0 || m_bInsideUpdate) return;  // the bars' own WM_SIZE comes back here
  m_bInsideUpdate = TRUE;
  const CPoint before = GetDeviceScrollPosition();
  // Twice: a bar that appears takes room from the other direction.
  for (int pass = 0; pass < 2; ++pass) {
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The furthest position puts the drawing's last pixel at the window's edge: 800 wide in a
    // client of 600 gives 200. Take a 600 by 500 drawing in a 600 by 400 client: the first pass
    // shows the vertical bar, and if that takes 16 pixels, the second pass finds a horizontal
    // range of 16.
    const int max_x = std::max(0, m_totalDev.cx - static_cast<int>(client.right));
    const int max_y = std::max(0, m_totalDev.cy - static_cast<int>(client.bottom));
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, max_x, TRUE);
    ::SetScrollRange(m_hWnd, SB_VERT, 0, max_y, TRUE);
  }
  m_bInsideUpdate = FALSE;
  // The bars keep the position inside the new ranges; the contents follow.
  const CPoint after = GetDeviceScrollPosition();
  if (after != before) ::ScrollWindow(m_hWnd, before.x - after.x, before.y - after.y, nullptr, nullptr);
  Invalidate(TRUE);
}

BOOL CScrollView::OnScroll(int bar, UINT code, UINT pos) {
  int min = 0, max = 0;
  ::GetScrollRange(m_hWnd, bar, &min, &max);
  int now = ::GetScrollPos(m_hWnd, bar);
  const int page = bar == SB_HORZ ? m_pageDev.cx : m_pageDev.cy;
  const int line = bar == SB_HORZ ? m_lineDev.cx : m_lineDev.cy;
  switch (code) {
    case SB_TOP: now = 0; break;
    case SB_BOTTOM: now = max; break;
    case SB_LINEUP: now -= line; break;
    case SB_LINEDOWN: now += line; break;
    case SB_PAGEUP: now -= page; break;
    case SB_PAGEDOWN: now += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: now = static_cast<int>(pos); break;
    // Other codes, such as the end of a scroll, move nothing.
    default: return FALSE;
  }
  // Starts from both coordinates, so the direction not being scrolled keeps its place.
  CPoint target = GetDeviceScrollPosition();
  (bar == SB_HORZ ? target.x : target.y) = now;
  const CPoint before = GetDeviceScrollPosition();
  ScrollToDevicePosition(target);
  const CPoint after = GetDeviceScrollPosition();
  // Judged by the bars and not by the request, which may have been clamped. At 490 of 500 a page
  // down of 200 stops at 500 and answers TRUE; the next one answers FALSE.
  return before.x != after.x || before.y != after.y;
}

void CScrollView::OnSize(UINT, int, int) {
  Default();
  UpdateBars();
}

void CScrollView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  if (bar) return;  // a scroll bar control's, not the view's own
  OnScroll(SB_HORZ, code, pos);
}

void CScrollView::OnVScroll(UINT code, UINT pos, CWnd* bar) {
  if (bar) return;
  OnScroll(SB_VERT, code, pos);
}

void CScrollView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  if (m_nMapMode != 0) {
    dc->SetMapMode(m_nMapMode);
    CPoint origin(0, 0);
    // A printed page starts at the drawing's origin, wherever the window happens to be scrolled.
    if (!dc->IsPrinting()) origin = GetDeviceScrollPosition();
    // Negative because scrolling down moves the drawing up: at position 120 the origin is -120,
    // and what lies 120 pixels down appears at the top edge.
    dc->SetViewportOrg(-origin.x, -origin.y);
  }
  CView::OnPrepareDC(dc, info);
}

BOOL CView::OnNextPaneCmd(UINT nID) {
  CWnd* parent = GetParent();
  auto* splitter = parent && parent->IsKindOf(RUNTIME_CLASS(CSplitterWnd)) ? static_cast<CSplitterWnd*>(parent) : nullptr;
  const BOOL prev = nID == ID_PREV_PANE;
  // FALSE tells the routing that the command was not handled here, so it can go on to others. Only
  // a splitter that is the direct parent counts.
  if (!splitter || !splitter->CanActivateNext(prev)) return FALSE;
  splitter->ActivateNext(prev);
  return TRUE;
}
