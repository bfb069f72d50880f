// CReprView's painting. See reprview.h.
#include "reports/reprview.h"

#include "platform/afx/dc.h"
#include "platform/afx/gdiobj.h"

namespace reports {

IMPLEMENT_DYNCREATE(CReprView, CView)

void CReprView::OnDraw(CDC* dc) {
  RECT r;
  GetClientRect(&r);
  CBrush grey(RGB(192, 192, 192));
  dc->FillRect(&r, &grey);
}

}  // namespace reports
