// CReprItem: the client item that embeds a chart control for its drawing
// object (CReprOleObj). A change of the object's content recomputes the
// extent (rescaling the drawing object when the extent changed) and
// redraws; a change of state or aspect redraws. Its place in the view is
// its object's rectangle; a control that moves itself moves the object.
// One thread only.
#pragma once

#include "platform/afx/olecli.h"

namespace reports {

class CReprDoc;
class CReprOleObj;

class CReprItem : public COleClientItem {
  DECLARE_DYNAMIC(CReprItem)

 public:
  CReprItem(CReprDoc* container, CReprOleObj* obj);

  // When the object's extent differs from the stored one and the stored one
  // is not zero (and the draw aspect is neither 3 nor 4), the drawing
  // object's rectangle is scaled by new / old, width and height apart; the
  // extent is stored and the object redrawn. FALSE when the object has no
  // extent.
  BOOL UpdateExtent();

  CReprOleObj* m_pDrawObj;
  CSize m_extent;  // HIMETRIC, zero until first read

  void OnChange(OLE_NOTIFICATION code, DWORD param) override;
  void OnGetItemPosition(CRect& pos) override;
  BOOL OnChangeItemPosition(const CRect& pos) override;
};

}  // namespace reports
