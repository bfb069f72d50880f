// CReprView: the chart pane of `reports`, the upper pane of the main frame
// (for now a grey surface, RGB(192, 192, 192)). The frame routes the chart
// and print commands to its operations below, and the table asks for a
// line chart after every fill; the charts and printing fill them in.
#pragma once

#include "platform/afx/view.h"

namespace reports {

class CReprView : public CView {
  DECLARE_DYNCREATE(CReprView)

 public:
  void OnDraw(CDC* dc) override;

  // The Line, Bar and Pie commands, and printing.
  virtual void OnGraphLine() {}
  virtual void OnGraphBar() {}
  virtual void OnGraphPie() {}
  virtual void PrintChart() {}
  virtual void PreviewChart() {}
};

}  // namespace reports
