// CReprSelectTool. See seltool.h.
#include "reports/seltool.h"

#include "platform/afx/olecli.h"
#include "platform/win/input.h"
#include "platform/win/window.h"
#include "reports/reprdoc.h"
#include "reports/reprobj.h"
#include "reports/reprview.h"

namespace reports {

// Turns left-button and Esc events into selection and capture changes on the view, keeping no
// state here: the press takes the capture, and the release and the cancel let it go only if this
// view still has it.
void CReprSelectTool::OnLButtonDown(CReprView* view, UINT flags, const CPoint& point) {
  CPoint local = point;
  view->ClientToDoc(local);
  // An object already selected is left alone, so a press on one of several keeps them all
  // selected.
  if (CReprOleObj* obj = view->GetDocument()->ObjectAt(local); obj && !view->IsSelected(obj))
    view->Select(obj, (flags & MK_SHIFT) != 0);
  if (view->m_bCloseOnClick) view->CloseInPlaceItems();
  view->SetCapture();
}

void CReprSelectTool::OnLButtonDblClk(CReprView* view, UINT, const CPoint&) {
  if (view->m_selection.size() == 1) view->m_selection.front()->OnOpen(view);
}

void CReprSelectTool::OnLButtonUp(CReprView* view, UINT, const CPoint&) {
  if (GetCapture() == view->m_hWnd) {
    view->GetDocument()->UpdateAllViews(nullptr);
    ReleaseCapture();
  }
}

void CReprSelectTool::OnCancel(CReprView* view) {
  if (COleClientItem* item = view->GetDocument()->GetInPlaceActiveItem(view);
      item && !(item->GetMiscStatus() & OLEMISC_ACTIVATEWHENVISIBLE))
    item->Close();
  if (GetCapture() == view->m_hWnd) ReleaseCapture();
}

}  // namespace reports
