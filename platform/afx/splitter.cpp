// CSplitterWnd: creating the panes' views, the layout of rows and columns,
// the bars and their dragging, and the active pane.
#include "platform/afx/splitter.h"

#include <algorithm>

#include "platform/afx/create.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/afx/view.h"
#include "platform/afx/wmmap.h"
#include "platform/win/cursor.h"
#include "platform/win/input.h"
#include "platform/win/syscolor.h"

// Divides a window's client area among a grid of child windows and lets the mouse move the
// divisions. Sizes flow one way: CreateView, the Set functions and dragging write the ideal sizes
// in m_rows and m_cols, RecalcLayout turns them into current sizes and starts, and painting, hit
// testing and pane placement read those results. Panes are not stored but looked up by child id
// each time. A drag runs from StartTracking to EndTracking, with m_trackRow or m_trackCol naming
// the bar meanwhile.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_CANCELMODE()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

void ensure_splitter_class() {
  WNDCLASS wc;
  // Once the class is registered, later splitters find it here and skip the registration.
  if (GetClassInfo(HINSTANCE{}, kAfxSplitterClass, &wc)) return;
  wc = WNDCLASS{};
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  // A class background given as a system colour is the colour index plus one.
  wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_BTNFACE + 1)};
  wc.lpszClassName = kAfxSplitterClass;
  RegisterClass(&wc);
}

constexpr int kPaneSpan = 2 * CSplitterWnd::kPaneBorder;  // the borders of one pane

}  // namespace

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT nID) {
  if (m_hWnd || rows < 1 || rows > kMaxRows || cols < 1 || cols > kMaxCols) return FALSE;
  ensure_splitter_class();
  m_nRows = rows;
  m_nCols = cols;
  m_rows.assign(static_cast<std::size_t>(rows), Info{});
  m_cols.assign(static_cast<std::size_t>(cols), Info{});
  CRect r(0, 0, 0, 0);
  if (parent) parent->GetClientRect(&r);
  return CreateEx(0, kAfxSplitterClass, nullptr, style | WS_CHILD, 0, 0, r.Width(), r.Height(),
                  AfxSafeHwnd(parent), HMENU{static_cast<WORD>(nID)});
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* view_class, SIZE size,
                              CCreateContext* context) {
  if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !view_class) return FALSE;
  if (GetPane(row, col)) return FALSE;
  // The size belongs to the whole column and row, so the pane filled last decides it for its
  // neighbours too. It is stored even if creating the view then fails.
  m_cols[static_cast<std::size_t>(col)].ideal = std::max<int>(0, size.cx);
  m_rows[static_cast<std::size_t>(row)].ideal = std::max<int>(0, size.cy);
  CObject* object = view_class->CreateObject();
  if (!object) return FALSE;
  if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
    delete object;
    return FALSE;
  }
  auto* wnd = static_cast<CWnd*>(object);
  CCreateContext own;
  if (!context) {
    own.m_pNewViewClass = view_class;
    context = &own;
  }
  const CRect rect(0, 0, std::max<int>(0, size.cx), std::max<int>(0, size.cy));
  // A view whose window could not be made is gone.
  if (!afx_detail::CreatePaneWindow(wnd, WS_CHILD | WS_VISIBLE, rect, this, static_cast<UINT>(IdFromRowCol(row, col)),
                                    context))
    return FALSE;
  RecalcLayout();
  // A frame left without an active view (its view was just replaced)
  // takes the new one.
  if (CFrameWnd* frame = GetParentFrame(); frame && !frame->GetActiveView() && wnd->IsKindOf(RUNTIME_CLASS(CView)))
    frame->SetActiveView(static_cast<CView*>(wnd));
  return TRUE;
}

void CSplitterWnd::DeleteView(int row, int col) {
  CWnd* pane = GetPane(row, col);
  if (!pane) return;
  // Activation moves away before the window is destroyed, so the frame is not left with a
  // destroyed view as its active one.
  if (GetActivePane() == pane) {
    if (CanActivateNext()) ActivateNext();
    CFrameWnd* frame = GetParentFrame();
    // Still active here means there was no other pane, or the next one is no view and took only
    // the focus.
    if (frame && GetActivePane() == pane) frame->SetActiveView(nullptr);
  }
  pane->DestroyWindow();
  RecalcLayout();
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  // The range check also keeps ids from running into the next row: row 0, column 16 would have the
  // id of row 1, column 0.
  if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return nullptr;
  return GetDlgItem(IdFromRowCol(row, col));
}

BOOL CSplitterWnd::IsChildPane(const CWnd* wnd, int* row, int* col) const {
  if (!wnd || !wnd->m_hWnd || ::GetParent(wnd->m_hWnd) != m_hWnd) return FALSE;
  const int id = wnd->GetDlgCtrlID() - static_cast<int>(AFX_IDW_PANE_FIRST);
  const int r = id / 16, c = id % 16;
  // The sign of id needs its own test, because division truncates towards zero: an id of -5 would
  // give row 0. An offset of 18 is row 1, column 2.
  if (id < 0 || r >= m_nRows || c >= m_nCols) return FALSE;
  if (row) *row = r;
  if (col) *col = c;
  return TRUE;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int min) {
  // Only the wish is stored; the panes move at the next RecalcLayout.
  if (row < 0 || row >= m_nRows) return;
  Info& i = m_rows[static_cast<std::size_t>(row)];
  i.ideal = std::max(0, ideal);
  i.min = std::max(0, min);
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& min) const {
  current = min = 0;
  if (row < 0 || row >= m_nRows) return;
  const Info& i = m_rows[static_cast<std::size_t>(row)];
  current = i.current;
  min = i.min;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int min) {
  if (col < 0 || col >= m_nCols) return;
  Info& i = m_cols[static_cast<std::size_t>(col)];
  i.ideal = std::max(0, ideal);
  i.min = std::max(0, min);
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& min) const {
  current = min = 0;
  if (col < 0 || col >= m_nCols) return;
  const Info& i = m_cols[static_cast<std::size_t>(col)];
  current = i.current;
  min = i.min;
}

// Three columns in a total of 300 leave 300 - 12 - 8 = 280 for the insides. With ideals of 100 and
// 50 the last gets 130, and the starts are 2, 110 and 168, so the last border ends at 300.
void CSplitterWnd::LayoutAxis(std::vector<Info>& infos, int total) {
  const int n = static_cast<int>(infos.size());
  int left = std::max(0, total - n * kPaneSpan - (n - 1) * kBarGap);
  for (int k = 0; k < n; ++k) {
    Info& i = infos[static_cast<std::size_t>(k)];
    if (k == n - 1) {
      i.current = left;
    } else {
      // An ideal below the minimum collapses the pane to nothing, though its borders and gap still
      // take their room.
      const int want = i.ideal < i.min ? 0 : i.ideal;
      // Earlier entries are served first: ideals of 200 and 100 with 280 left give 200, 80 and
      // nothing for the last.
      i.current = std::min(want, left);
      left -= i.current;
    }
  }
  int at = 0;
  for (Info& i : infos) {
    i.start = at + kPaneBorder;
    at += i.current + kPaneSpan + kBarGap;
  }
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  LayoutAxis(m_rows, client.Height());
  LayoutAxis(m_cols, client.Width());
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      CWnd* pane = GetPane(r, c);
      if (!pane) continue;
      const Info& ri = m_rows[static_cast<std::size_t>(r)];
      const Info& ci = m_cols[static_cast<std::size_t>(c)];
      CRect now;
      pane->GetWindowRect(&now);
      // The window rectangle comes in screen coordinates and must be converted before it is
      // compared with the wanted one; panes already in place are not moved.
      ScreenToClient(&now);
      const CRect want(ci.start, ri.start, ci.start + ci.current, ri.start + ri.current);
      if (now != want) pane->MoveWindow(&want, TRUE);
    }
  }
  // The splitter draws the borders itself, so they have to be repainted wherever the panes went.
  Invalidate();
}

CRect CSplitterWnd::PaneRect(int row, int col) const {
  if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return CRect(0, 0, 0, 0);
  const Info& ri = m_rows[static_cast<std::size_t>(row)];
  const Info& ci = m_cols[static_cast<std::size_t>(col)];
  if (ri.current <= 0 || ci.current <= 0) return CRect(0, 0, 0, 0);
  return CRect(ci.start, ri.start, ci.start + ci.current, ri.start + ri.current);
}

// A bar reaches from the inside of one pane to the inside of the next, so it is 2 + 4 + 2 = 8
// pixels wide. A column starting at 2 with size 100 has its bar at 102 to 109. The last row and
// column have none after them.
BOOL CSplitterWnd::HitTestBar(POINT point, int* row_bar, int* col_bar) const {
  auto find = [](const std::vector<Info>& infos, int v) {
    for (std::size_t k = 0; k + 1 < infos.size(); ++k)
      if (v >= infos[k].start + infos[k].current && v < infos[k + 1].start) return static_cast<int>(k);
    return -1;
  };
  const int r = find(m_rows, point.y);
  const int c = find(m_cols, point.x);
  if (row_bar) *row_bar = r;
  if (col_bar) *col_bar = c;
  return r >= 0 || c >= 0;
}

void CSplitterWnd::OnSize(UINT, int, int) {
  Default();
  RecalcLayout();
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int r = 0; r < m_nRows; ++r) {
    for (int c = 0; c < m_nCols; ++c) {
      CRect pane = PaneRect(r, c);
      if (pane.IsRectEmpty()) continue;
      CRect inner = pane;
      // The two border pixels are two nested frames: this one lies next to the pane, the outer one
      // around it.
      inner.InflateRect(1, 1);
      CRect outer = pane;
      outer.InflateRect(kPaneBorder, kPaneBorder);
      dc.Draw3dRect(&outer, shadow, light);
      dc.Draw3dRect(&inner, frame, face);
    }
  }
}

// One of the two indices must be a bar and the other -1. The offset keeps the edge from jumping to
// the mouse: pressing at 105 on an edge at 102 stores 3, and moving to 125 with a start of 2 makes
// the size 125 - 3 - 2 = 120.
void CSplitterWnd::StartTracking(int row_bar, int col_bar, POINT point) {
  m_trackRow = row_bar;
  m_trackCol = col_bar;
  if (row_bar >= 0) {
    const Info& i = m_rows[static_cast<std::size_t>(row_bar)];
    m_trackSaved = i.ideal;
    m_trackOffset = point.y - (i.start + i.current);
  } else {
    const Info& i = m_cols[static_cast<std::size_t>(col_bar)];
    m_trackSaved = i.ideal;
    m_trackOffset = point.x - (i.start + i.current);
  }
  SetCapture();
}

void CSplitterWnd::EndTracking(bool accept) {
  // With no drag running this does nothing, so OnCancelMode can call it unconditionally.
  if (m_trackRow < 0 && m_trackCol < 0) return;
  if (!accept) {
    if (m_trackRow >= 0) m_rows[static_cast<std::size_t>(m_trackRow)].ideal = m_trackSaved;
    else m_cols[static_cast<std::size_t>(m_trackCol)].ideal = m_trackSaved;
  }
  m_trackRow = m_trackCol = -1;
  if (GetCapture() == this) ::ReleaseCapture();
  RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  int row_bar = -1, col_bar = -1;
  if (!HitTestBar(point, &row_bar, &col_bar)) {
    Default();
    return;
  }
  // Where a row bar crosses a column bar, the row bar is dragged.
  StartTracking(row_bar, row_bar >= 0 ? -1 : col_bar, point);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
  if (m_trackRow < 0 && m_trackCol < 0) {
    Default();
    return;
  }
  // Capture lost in the middle of a drag counts as a cancel, and the old size returns.
  if (GetCapture() != this) {
    EndTracking(false);
    return;
  }
  if (m_trackRow >= 0) {
    Info& i = m_rows[static_cast<std::size_t>(m_trackRow)];
    // Only negative sizes are stopped here; LayoutAxis applies the minimum and the room available.
    i.ideal = std::max(0, point.y - m_trackOffset - i.start);
  } else {
    Info& i = m_cols[static_cast<std::size_t>(m_trackCol)];
    i.ideal = std::max(0, point.x - m_trackOffset - i.start);
  }
  RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint point) {
  if (m_trackRow < 0 && m_trackCol < 0) {
    Default();
    return;
  }
  // The release point counts as a last move. If that move finds the capture gone it cancels the
  // drag, and the call after it then does nothing.
  OnMouseMove(0, point);
  EndTracking(true);
}

void CSplitterWnd::OnCancelMode() {
  EndTracking(false);
  Default();
}

BOOL CSplitterWnd::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
  if (wnd == this && hit == static_cast<UINT>(HTCLIENT)) {
    POINT p;
    ::GetCursorPos(&p);
    ScreenToClient(&p);
    int row_bar = -1, col_bar = -1;
    // HitTestBar also fills col_bar for the test further down; a row bar goes first, as it does
    // when a drag starts.
    if (m_trackRow >= 0 || (HitTestBar(p, &row_bar, &col_bar) && row_bar >= 0)) {
      ::SetCursor(LoadCursor(HINSTANCE{}, IDC_SIZENS));
      return TRUE;
    }
    if (m_trackCol >= 0 || col_bar >= 0) {
      ::SetCursor(LoadCursor(HINSTANCE{}, IDC_SIZEWE));
      return TRUE;
    }
  }
  static_cast<void>(message);
  return static_cast<BOOL>(Default());
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col) const {
  CWnd* pane = nullptr;
  if (CFrameWnd* frame = GetParentFrame()) pane = frame->GetActiveView();
  // When the active view is not in this splitter, the focus window is tried, and it counts only if
  // it is itself a pane, not a control inside one.
  if (!pane || !IsChildPane(pane)) pane = GetFocus();
  if (!pane || !IsChildPane(pane, row, col)) return nullptr;
  return pane;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* wnd) {
  // When wnd is given, row and col are not used.
  CWnd* pane = wnd ? wnd : GetPane(row, col);
  if (!pane) return;
  CFrameWnd* frame = GetParentFrame();
  if (frame && pane->IsKindOf(RUNTIME_CLASS(CView))) {
    frame->SetActiveView(static_cast<CView*>(pane));
    return;
  }
  pane->SetFocus();
}

BOOL CSplitterWnd::CanActivateNext(BOOL) const {
  // Stepping wraps around, so two filled panes are enough for either direction.
  int panes = 0;
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nCols; ++c)
      if (GetPane(r, c)) ++panes;
  return panes > 1;
}

void CSplitterWnd::ActivateNext(BOOL prev) {
  const int n = m_nRows * m_nCols;
  if (n == 0) return;
  int row = 0, col = 0;
  // Without an active pane the start is chosen so that the first step lands on the first cell
  // going forward, or on the last going back.
  int at = GetActivePane(&row, &col) ? row * m_nCols + col : (prev ? 0 : n - 1);
  // Empty cells are skipped. In a 2 by 3 grid the cell after row 1, column 2 (index 5) is index 0,
  // and the nth step returns to the start, so a lone active pane is activated again.
  for (int step = 0; step < n; ++step) {
    at = prev ? (at + n - 1) % n : (at + 1) % n;
    if (GetPane(at / m_nCols, at % m_nCols)) {
      SetActivePane(at / m_nCols, at % m_nCols);
      return;
    }
  }
}
