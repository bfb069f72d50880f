// CReprOleObj: handles, hit tests, drawing and printing of the chart
// object. See reprobj.h.
#include "reports/reprobj.h"

#include <cstdlib>

#include "platform/afx/dc.h"
#include "platform/afx/tracker.h"
#include "platform/win/cursor.h"
#include "reports/reprdoc.h"
#include "reports/repritem.h"
#include "reports/reprview.h"

namespace reports {

// Holds the rectangle of the chart in document coordinates and does the geometry on it: handles,
// hits, moves and the place on paper. Screen drawing uses that rectangle, while printing works one
// out from the page size. Changes by dragging go through MoveHandleTo to MoveTo, which redraws,
// marks the document modified and moves an active control along. Delete ends both the object and
// its client item.
IMPLEMENT_DYNAMIC(CReprOleObj, CObject)

CReprOleObj::CReprOleObj(const CRect& position) : m_position(position) {}

CReprOleObj::~CReprOleObj() = default;

// Handles run clockwise from 1 at the top left to 8 at the middle of the left side; other numbers
// give the centre. Halving the signed height also suits y-up rectangles: top 200 and bottom -100
// give 200 - 150 = 50.
CPoint CReprOleObj::GetHandle(int handle) const {
  const CRect& r = m_position;
  const int cx = r.left + r.Width() / 2;
  const int cy = r.top + r.Height() / 2;
  switch (handle) {
    case 1: return {r.left, r.top};
    case 2: return {cx, r.top};
    case 3: return {r.right, r.top};
    case 4: return {r.right, cy};
    case 5: return {r.right, r.bottom};
    case 6: return {cx, r.bottom};
    case 7: return {r.left, r.bottom};
    case 8: return {r.left, cy};
    default: return {cx, cy};
  }
}

HCURSOR CReprOleObj::GetHandleCursor(int handle) const {
  const char* id = IDC_ARROW;
  switch (handle) {
    case 1:
    case 5: id = IDC_SIZENWSE; break;
    case 2:
    case 6: id = IDC_SIZENS; break;
    case 3:
    case 7: id = IDC_SIZENESW; break;
    case 4:
    case 8: id = IDC_SIZEWE; break;
    default: break;
  }
  return LoadCursor(nullptr, id);
}

CRect CReprOleObj::GetHandleRect(int handle, CReprView* view) const {
  CPoint p = GetHandle(handle);
  view->DocToClient(p);
  // Seven pixels each way, as right and bottom are exclusive: a handle at 50 covers 47 to 53, the
  // same reach as the test of 3 in HitTest.
  return CRect(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
}

int CReprOleObj::HitTest(CPoint point, CReprView* view, BOOL selected) const {
  if (selected && view) {
    // Handles are compared in client pixels, so their reach does not vary with the scale of the
    // view. Where handles overlap on a small object, the lowest number wins.
    CPoint client = point;
    view->DocToClient(client);
    for (int n = 1; n <= GetHandleCount(); ++n) {
      CPoint h = GetHandle(n);
      view->DocToClient(h);
      if (std::abs(client.x - h.x) <= 3 && std::abs(client.y - h.y) <= 3) return n;
    }
  }
  CRect r = m_position;
  r.NormalizeRect();
  const bool inside = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
  return inside ? 1 : 0;
}

BOOL CReprOleObj::Intersects(const CRect& rect) const {
  CRect a = m_position;
  a.NormalizeRect();
  CRect b = rect;
  b.NormalizeRect();
  // Strict comparisons: rectangles that only share an edge, such as 0 to 10 and 10 to 20, do not
  // intersect.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Only the edges belonging to the handle move. Dragging past the opposite edge leaves the
// rectangle inverted, which is why the tests above normalise their copies.
void CReprOleObj::MoveHandleTo(int handle, CPoint point, CReprView* view) {
  CRect r = m_position;
  switch (handle) {
    case 1: r.left = point.x; r.top = point.y; break;
    case 2: r.top = point.y; break;
    case 3: r.right = point.x; r.top = point.y; break;
    case 4: r.right = point.x; break;
    case 5: r.right = point.x; r.bottom = point.y; break;
    case 6: r.bottom = point.y; break;
    case 7: r.left = point.x; r.bottom = point.y; break;
    case 8: r.left = point.x; break;
    default: return;
  }
  MoveTo(r, view);
}

CRect CReprOleObj::PrintRect(const CSize& page) {
  // Measured from the page's top-left corner downwards, then placed in
  // the document's centre-origin, y-up coordinates.
  const int left = page.cx / 8;
  const int top = page.cy / 8 + 25;
  const int right = left + static_cast<int>(page.cx * 3.0 / 4.0 + 0.5);
  const int bottom = top + static_cast<int>(page.cx / 2.0 + 0.5);
  return CRect(left - page.cx / 2, page.cy / 2 - top, right - page.cx / 2, page.cy / 2 - bottom);
}

void CReprOleObj::Draw(CDC* dc, CReprView* view) {
  if (!m_pClientItem) return;
  if (dc->IsPrinting()) {
    const CRect r = PrintRect(m_pDocument ? m_pDocument->GetSize() : CSize());
    m_pClientItem->Draw(dc, &r);
    return;
  }
  m_pClientItem->Draw(dc, &m_position);
  if (view) DrawTracker(dc, view);
}

void CReprOleObj::DrawTracker(CDC* dc, CReprView*) const {
  CRect r = m_position;
  // The tracker works in device units, so the rectangle is converted first and then normalised,
  // since the mapping can swap its edges.
  dc->LPtoDP(&r);
  r.NormalizeRect();
  UINT style = CRectTracker::solidLine;
  if (m_pClientItem && (m_pClientItem->IsOpen() || m_pClientItem->IsInPlaceActive())) style |= CRectTracker::hatchedBorder;
  CRectTracker tracker(&r, style);
  tracker.Draw(dc);
}

// Copies the rectangle only; the embedded item stays with the original. Given a document, the copy
// joins its list and is deleted with it; otherwise the caller owns it.
CReprOleObj* CReprOleObj::Clone(CReprDoc* doc) const {
  auto* copy = new CReprOleObj(m_position);
  if (doc) doc->Add(copy);
  return copy;
}

void CReprOleObj::OnOpen(CReprView* view) {
  if (!m_pClientItem) return;
  view->BeginWaitCursor();
  m_pClientItem->DoVerb(OLEIVERB_PRIMARY, view);
  view->EndWaitCursor();
}

void CReprOleObj::MoveTo(const CRect& position, CReprView* view) {
  // An unchanged rectangle must not mark the document modified or cause a redraw.
  if (position == m_position) return;
  Invalidate();
  m_position = position;
  Invalidate();
  if (m_pDocument) m_pDocument->SetModifiedFlag();
  if (m_pClientItem && m_pClientItem->IsInPlaceActive() && view) {
    // An in-place active control has its own window, which does not follow m_position and must be
    // placed in client coordinates.
    CRect client = position;
    view->DocToClient(client);
    m_pClientItem->SetItemRects(&client);
  }
}

void CReprOleObj::Invalidate() {
  if (m_pDocument) m_pDocument->UpdateAllViews(nullptr, kHintUpdateObject, this);
}

void CReprOleObj::Delete() {
  if (m_pClientItem) {
    CReprItem* item = m_pClientItem;
    // Both links are cut before the item is deleted, so a change notice arriving meanwhile finds
    // no drawing object. The object must come from new and already be off the document's list, as
    // ClearObjects arranges, and must not be used after this call.
    m_pClientItem = nullptr;
    item->m_pDrawObj = nullptr;
    item->Delete();
  }
  delete this;
}

}  // namespace reports
