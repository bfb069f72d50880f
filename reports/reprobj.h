// CReprOleObj: the drawing object of the chart document. It owns the client
// item that embeds the chart control and keeps the object's rectangle in
// document coordinates (1/100 inch, origin at the page centre, y upwards).
// On screen the item draws into that rectangle with a tracker around it; on
// paper into a fixed page rectangle 3/4 of the page wide. It has eight
// handles (upper left, then clockwise), each hit within 3 pixels, with the
// sizing cursors. One thread only.
#pragma once

#include "platform/afx/geom.h"
#include "platform/afx/object.h"
#include "platform/win/windef.h"

#include <vector>

class CDC;

namespace reports {

class CReprDoc;
class CReprItem;
class CReprView;

class CReprOleObj : public CObject {
  DECLARE_DYNAMIC(CReprOleObj)

 public:
  explicit CReprOleObj(const CRect& position);
  ~CReprOleObj() override;

  virtual int GetHandleCount() const { return 8; }
  // The handle's point (1 to 8), document coordinates.
  virtual CPoint GetHandle(int handle) const;
  virtual HCURSOR GetHandleCursor(int handle) const;
  virtual void Reserved() {}
  // selected: the handle under the point (document coordinates) within 3
  // pixels of the view, else 1 when the point is inside; not selected: 1
  // inside, 0 outside.
  virtual int HitTest(CPoint point, CReprView* view, BOOL selected) const;
  virtual BOOL Intersects(const CRect& rect) const;
  virtual void MoveHandleTo(int handle, CPoint point, CReprView* view);
  virtual void Draw(CDC* dc, CReprView* view);
  virtual CReprOleObj* Clone(CReprDoc* doc) const;
  virtual void OnOpen(CReprView* view);
  virtual void MoveTo(const CRect& position, CReprView* view);

  // The rectangle the item prints into, in document coordinates: W/8 from
  // the left edge, H/8 + 25 down from the top, 3W/4 wide and W/2 high.
  static CRect PrintRect(const CSize& page);
  // The handle's 7 x 7 pixel square in the view's client coordinates.
  CRect GetHandleRect(int handle, CReprView* view) const;
  // The tracker around the object (device pixels of dc).
  void DrawTracker(CDC* dc, CReprView* view) const;
  // Redraws the object in every view.
  void Invalidate();
  // The item goes (released and deleted), then the object.
  void Delete();

  CReprDoc* m_pDocument = nullptr;
  CRect m_position;
  CReprItem* m_pClientItem = nullptr;
};

// The objects an update of kind "deleted" names.
class CReprObjList : public CObject {
 public:
  std::vector<CReprOleObj*> objects;
};

}  // namespace reports
