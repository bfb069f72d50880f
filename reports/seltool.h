// CReprSelectTool: what the chart pane does with the left button and Esc.
// A press (while the view is active) selects the object under the point
// (Shift adds it), closes every in-place active chart and captures the
// mouse; the release updates the views and lets the mouse go; a
// double-click with exactly one object selected opens it. Objects are not
// moved or resized with the mouse. One thread only.
#pragma once

#include "platform/afx/geom.h"
#include "platform/win/windef.h"

namespace reports {

class CReprView;

class CReprSelectTool {
 public:
  static void OnLButtonDown(CReprView* view, UINT flags, const CPoint& point);
  static void OnLButtonDblClk(CReprView* view, UINT flags, const CPoint& point);
  static void OnLButtonUp(CReprView* view, UINT flags, const CPoint& point);
  static void OnCancel(CReprView* view);
};

}  // namespace reports
