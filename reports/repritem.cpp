// CReprItem: extent, change notices and position. See repritem.h.
#include "reports/repritem.h"

#include "reports/reprdoc.h"
#include "reports/reprobj.h"
#include "reports/reprview.h"

namespace reports {

// Keeps the embedded control and its drawing object in step, in both directions. Extent changes
// rescale the object's rectangle, and position calls translate between that rectangle, in document
// coordinates, and the view's client coordinates.
IMPLEMENT_DYNAMIC(CReprItem, COleClientItem)

CReprItem::CReprItem(CReprDoc* container, CReprOleObj* obj) : COleClientItem(container), m_pDrawObj(obj) {}

BOOL CReprItem::UpdateExtent() {
  CSize size;
  if (!GetExtent(&size, m_nDrawAspect)) return FALSE;
  if (size == m_extent) return TRUE;
  // The first reading only stores the extent, as there is no old one to divide by. Later, left and
  // top stay fixed: width 400 with an extent going from 2000 to 3000 becomes 600. A negative y-up
  // height scales alike, -300 to -450 for the same ratio.
  if (m_extent.cx != 0 && m_extent.cy != 0 && m_nDrawAspect != 3 && m_nDrawAspect != 4 && m_pDrawObj) {
    CRect r = m_pDrawObj->m_position;
    r.right = r.left + MulDiv(r.Width(), size.cx, m_extent.cx);
    r.bottom = r.top + MulDiv(r.Height(), size.cy, m_extent.cy);
    m_pDrawObj->m_position = r;
  }
  m_extent = size;
  if (m_pDrawObj) m_pDrawObj->Invalidate();
  return TRUE;
}

void CReprItem::OnChange(OLE_NOTIFICATION code, DWORD param) {
  COleClientItem::OnChange(code, param);
  switch (code) {
    case OLE_CHANGED:
      UpdateExtent();
      // UpdateExtent redraws nothing when the extent is unchanged, but the content may still
      // differ.
      if (m_pDrawObj) m_pDrawObj->Invalidate();
      break;
    case OLE_CHANGED_STATE:
    case OLE_CHANGED_ASPECT:
      if (m_pDrawObj) m_pDrawObj->Invalidate();
      break;
    default: break;
  }
}

namespace {
CReprView* ViewOf(CReprItem* item) {
  if (auto* v = dynamic_cast<CReprView*>(item->GetActiveView())) return v;
  if (COleDocument* doc = item->GetDocument()) {
    for (POSITION pos = doc->GetFirstViewPosition(); pos;)
      if (auto* v = dynamic_cast<CReprView*>(doc->GetNextView(pos))) return v;
  }
  return nullptr;
}
}  // namespace

void CReprItem::OnGetItemPosition(CRect& pos) {
  pos = m_pDrawObj ? m_pDrawObj->m_position : CRect();
  if (CReprView* view = ViewOf(this)) view->DocToClient(pos);
}

BOOL CReprItem::OnChangeItemPosition(const CRect& pos) {
  if (!COleClientItem::OnChangeItemPosition(pos)) return FALSE;
  CRect r = pos;
  if (CReprView* view = ViewOf(this)) view->ClientToDoc(r);
  if (m_pDrawObj) {
    // Announced with the old rectangle and again with the new. MoveTo would also send the position
    // back to the item.
    m_pDrawObj->Invalidate();
    m_pDrawObj->m_position = r;
    m_pDrawObj->Invalidate();
  }
  if (COleDocument* doc = GetDocument()) doc->SetModifiedFlag();
  return TRUE;
}

}  // namespace reports
