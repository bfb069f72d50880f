// CRectTracker: the frame drawn around an embedded item, and its handles.
//
// m_rect is in the device pixels of the DC it is drawn on (the class
// library's trackers work in client coordinates). The style says how the
// frame looks: a solid line (an embedded item), a dotted line (a linked
// one), a hatched border m_nHandleSize wide outside the rectangle (an item
// open or active in place), a hatched inside, and eight resize handles,
// inside or outside the rectangle, at the corners and the middles of the
// sides. HitTest answers the handle or part under a point; SetCursor shows
// the cursor of a hit (sizing cursors for the handles). One thread only.
#pragma once

#include "platform/afx/geom.h"

class CDC;
class CWnd;

class CRectTracker {
 public:
  enum StyleFlags {
    solidLine = 1,
    dottedLine = 2,
    hatchedBorder = 4,
    resizeInside = 8,
    resizeOutside = 16,
    hatchInside = 32,
  };
  // Handles clockwise from the top-left corner, then the sides' middles.
  enum TrackerHit {
    hitNothing = -1,
    hitTopLeft = 0,
    hitTopRight = 1,
    hitBottomRight = 2,
    hitBottomLeft = 3,
    hitTop = 4,
    hitRight = 5,
    hitBottom = 6,
    hitLeft = 7,
    hitMiddle = 8,
  };

  CRectTracker() = default;
  CRectTracker(const RECT* rect, UINT style) : m_rect(rect), m_nStyle(style) {}

  void Draw(CDC* dc) const;
  // The rectangle with everything drawn around it.
  void GetTrueRect(RECT* out) const;
  // The handle or part under the point (device pixels), hitNothing outside.
  int HitTest(CPoint point) const;
  // The hit as seen on a flipped rectangle (left > right or top > bottom).
  int NormalizeHit(int hit) const;
  // Shows the cursor of the hit; FALSE (nothing shown) for hitNothing.
  BOOL SetCursor(CWnd* wnd, UINT hit) const;
  // The rectangle of a handle (0 to 7).
  void GetHandleRect(int handle, CRect* out) const;

  CRect m_rect;
  UINT m_nStyle = 0;
  int m_nHandleSize = 4;
};
