// The rectangle tracker (tracker.h): drawing its frame and handles, hit
// tests and cursors.
#include "platform/afx/tracker.h"

#include "platform/afx/dc.h"
#include "platform/afx/wnd.h"
#include "platform/win/cursor.h"

namespace {

// The handle's centre as fractions of the rectangle (0, 1 or 2 halves).
struct HandleAt {
  int x, y;
};
// The corners come first, clockwise from the top left, then the sides, clockwise from the top. The
// swap tables in NormalizeHit are indexed in this same order.
constexpr HandleAt kHandles[8] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}};

}  // namespace

// Works on the normalized rectangle, so handle 0 is at the visible top left even when m_rect is
// inverted. A bad index gives an empty rectangle.
void CRectTracker::GetHandleRect(int handle, CRect* out) const {
  if (!out) return;
  *out = CRect();
  if (handle < 0 || handle > 7) return;
  CRect r = m_rect;
  r.NormalizeRect();
  const int size = m_nHandleSize;
  // Inside handles sit within the rectangle, outside ones just beyond it.
  const bool outside = (m_nStyle & resizeOutside) != 0;
  const int x = kHandles[handle].x, y = kHandles[handle].y;
  // Places a handle along one axis. For a side from 10 to 50 and a size of 6, the middle handle
  // starts at 27; inside handles start at 10 and 44, outside ones at 4 and 50.
  auto place = [&](int lo, int hi, int at) {
    if (at == 1) return (lo + hi - size) / 2;
    if (at == 0) return outside ? lo - size : lo;
    return outside ? hi : hi - size;
  };
  const int left = place(r.left, r.right, x), top = place(r.top, r.bottom, y);
  *out = CRect(left, top, left + size, top + size);
}

void CRectTracker::GetTrueRect(RECT* out) const {
  if (!out) return;
  CRect r = m_rect;
  r.NormalizeRect();
  int grow = 0;
  // The hatched border and the outside handles fill the same band, so the growth is one handle
  // size even with both styles set.
  if (m_nStyle & (hatchedBorder | resizeOutside)) grow = m_nHandleSize;
  else if (m_nStyle & (solidLine | dottedLine)) grow = 1;
  r.InflateRect(grow, grow);
  *out = r;
}

void CRectTracker::Draw(CDC* dc) const {
  if (!dc) return;
  const int saved = dc->SaveDC();
  // Device coordinates are forced because m_rect is in pixels. RestoreDC at the end brings back
  // the caller's mapping and background mode.
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  dc->SetWindowOrg(0, 0);
  CRect r = m_rect;
  r.NormalizeRect();
  if (m_nStyle & (solidLine | dottedLine)) {
    CPen pen;
    pen.CreatePen((m_nStyle & dottedLine) ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old_pen = dc->SelectObject(&pen);
    CGdiObject* old_brush = dc->SelectStockObject(NULL_BRUSH);
    dc->SetBkMode(TRANSPARENT);
    CRect frame = r;
    // The line runs just outside the rectangle and leaves its contents uncovered, matching the
    // growth of 1 in GetTrueRect.
    frame.InflateRect(1, 1);
    dc->Rectangle(&frame);
    // The pen is selected out before it goes out of scope, as GDI cannot delete a pen still in
    // use.
    dc->SelectObject(old_pen);
    if (old_brush) dc->SelectObject(old_brush);
  }
  if (m_nStyle & (hatchedBorder | hatchInside)) {
    CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    if (m_nStyle & hatchInside) dc->FillRect(&r, &hatch);
    if (m_nStyle & hatchedBorder) {
      const int s = m_nHandleSize;
      // The top and bottom bands include the corners and the side bands stop short of them, so no
      // area is hatched twice.
      const CRect bands[4] = {{r.left - s, r.top - s, r.right + s, r.top},
                              {r.left - s, r.bottom, r.right + s, r.bottom + s},
                              {r.left - s, r.top, r.left, r.bottom},
                              {r.right, r.top, r.right + s, r.bottom}};
      for (const CRect& band : bands) dc->FillRect(&band, &hatch);
    }
  }
  if (m_nStyle & (resizeInside | resizeOutside)) {
    CBrush black(RGB(0, 0, 0));
    for (int i = 0; i < 8; ++i) {
      CRect h;
      GetHandleRect(i, &h);
      dc->FillRect(&h, &black);
    }
  }
  dc->RestoreDC(saved);
}

int CRectTracker::HitTest(CPoint point) const {
  if (m_nStyle & (resizeInside | resizeOutside)) {
    // Handles are tested before the body because inside handles lie within it. Where handles
    // overlap on a small rectangle, corners win over sides, as they have the lower indexes.
    for (int i = 0; i < 8; ++i) {
      CRect h;
      GetHandleRect(i, &h);
      if (h.PtInRect(point)) return NormalizeHit(i);
    }
  }
  CRect r;
  GetTrueRect(&r);
  if (!r.PtInRect(point)) return hitNothing;
  return hitMiddle;
}

// Translates a visible handle into the edges of m_rect it stands for. If right is less than left,
// the handle seen at the top left holds the rectangle's right edge, so hitTopLeft becomes
// hitTopRight. With both axes inverted the swaps combine and give hitBottomRight. Codes outside 0
// to 7 pass through unchanged.
int CRectTracker::NormalizeHit(int hit) const {
  if (hit < 0 || hit > 7) return hit;
  const bool flip_x = m_rect.right < m_rect.left, flip_y = m_rect.bottom < m_rect.top;
  // The same place with left and right (or top and bottom) swapped.
  static constexpr int kSwapX[8] = {hitTopRight, hitTopLeft, hitBottomLeft, hitBottomRight,
                                    hitTop,      hitLeft,    hitBottom,     hitRight};
  static constexpr int kSwapY[8] = {hitBottomLeft, hitBottomRight, hitTopRight, hitTopLeft,
                                    hitBottom,     hitRight,       hitTop,      hitLeft};
  if (flip_x) hit = kSwapX[hit];
  if (flip_y) hit = kSwapY[hit];
  return hit;
}

BOOL CRectTracker::SetCursor(CWnd*, UINT hit) const {
  const char* id = nullptr;
  switch (static_cast<int>(hit)) {
    case hitTopLeft:
    case hitBottomRight: id = IDC_SIZENWSE; break;
    case hitTopRight:
    case hitBottomLeft: id = IDC_SIZENESW; break;
    case hitTop:
    case hitBottom: id = IDC_SIZENS; break;
    case hitLeft:
    case hitRight: id = IDC_SIZEWE; break;
    case hitMiddle: id = IDC_SIZE; break;
    // For a hit that is no part of the tracker the cursor is left alone, and FALSE lets the caller
    // choose one.
    default: return FALSE;
  }
  ::SetCursor(LoadCursor(HINSTANCE{}, id));
  return TRUE;
}
