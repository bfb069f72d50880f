// CReprView: the view of `reports` (the chart pane, for now a grey
// surface, RGB(192, 192, 192)).
#pragma once

#include "platform/afx/view.h"

namespace reports {

class CReprView : public CView {
  DECLARE_DYNCREATE(CReprView)

 public:
  void OnDraw(CDC* dc) override;
};

}  // namespace reports
