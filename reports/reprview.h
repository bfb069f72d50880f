// CReprView: the chart pane of `reports`, the upper pane of the main frame:
// a scroll view on the chart document (CReprDoc).
//
// When it is made it scans the class registration table for the three
// chart controls (FindChartControls). Its Line, Bar and Pie commands make a
// control of that kind over the whole pane (CReprDoc::CreateChartControl),
// fed from the chart-data source the frame connects (the statistics
// table). It draws the document off screen in the document's coordinates
// (1/100 inch, origin at the page centre, y upwards), keeps the chart
// filling the pane on every size change, passes clicks to the selection
// tool (CReprSelectTool), and prints the chart under a two-line page
// header: the company name, then the date and time and the device's
// address. It owns the last CHARTDATA block and the point blocks it names.
// One thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/afx/geom.h"
#include "platform/afx/view.h"
#include "platform/win/ole.h"

namespace reports {

class CReprDoc;
class CReprOleObj;

// What a chart-data source answers (the statistics table's builders).
constexpr int kDataOk = 23;
constexpr int kDataNoMem = 2501;

// The document's update hints.
constexpr LPARAM kHintUpdateWindow = 0;
constexpr LPARAM kHintUpdateObject = 1;
constexpr LPARAM kHintUpdateSelection = 2;
constexpr LPARAM kHintDeleteSelection = 3;
constexpr LPARAM kHintUpdateOleItems = 4;

// The controls found, as bits of CReprView::m_wFound.
constexpr WORD kFoundBar = 1;
constexpr WORD kFoundPie = 2;
constexpr WORD kFoundLine = 4;

class CReprView : public CScrollView {
  DECLARE_DYNCREATE(CReprView)

 public:
  CReprView();
  ~CReprView() override;

  CReprDoc* GetDocument() const;

  // The registration scan: "found" and the three class ids.
  void FindChartControls();

  // ---- Commands (also routed here by the main frame) ----
  virtual void OnGraphLine();
  virtual void OnGraphBar();
  virtual void OnGraphPie();
  virtual void PrintChart();
  virtual void PreviewChart();

  // Every object of the document removed and deleted, the selection
  // emptied, the pane redrawn (before each chart, and on Update).
  void ClearChart();
  // A chart that failed to come up goes again.
  void DropChart(CReprOleObj* obj);

  // ---- Chart data ----
  // Fills a locked CHARTDATA block for a kind (kChartLine: the line data,
  // else the row data); answers kDataOk, kDataNoMem or another failure.
  using ChartSource = std::function<int(int kind, BYTE* chart)>;
  ChartSource m_chartSource;
  int FillChartData(int kind, BYTE* chart);
  // Frees the last CHARTDATA block and the point blocks it names.
  void FreeChartData();

  // ---- Selection ----
  bool IsSelected(const CReprOleObj* obj) const;
  // add: Shift, the object joins the selection; else it replaces it.
  void Select(CReprOleObj* obj, bool add = false);
  void Deselect(CReprOleObj* obj);
  // Every in-place active item of the document back to loaded.
  void CloseInPlaceItems();

  // ---- Coordinates ----
  void ClientToDoc(CPoint& point);
  void ClientToDoc(CRect& rect);
  void DocToClient(CPoint& point);
  void DocToClient(CRect& rect);
  // The object's area to redraw (client coordinates).
  CRect InvalidRect(const CReprOleObj* obj) const;
  // The scroll size becomes the page in pixels.
  void SetPageSize(const CSize& page);

  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  void OnDraw(CDC* dc) override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hint_obj) override;
  void OnActivateView(BOOL activate, CView* activate_view, CView* deactive_view) override;
  void OnInitialUpdate() override;
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;
  // The two header lines on the page (document coordinates of dc).
  void PrintPageHeader(CDC* dc);

  // ---- State, in the order the view keeps it ----
  std::vector<CReprOleObj*> m_selection;
  WORD m_bActive = 0;
  WORD m_bCloseOnClick = 1;
  HGLOBAL m_hChartData{};
  CSize m_sizeLast;
  CLSID m_clsidPie{};
  CLSID m_clsidLine{};
  CLSID m_clsidBar{};
  WORD m_wFound = 0;

 protected:
  void Chart(int kind, WORD bit, const CLSID& clsid);

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnCancelEdit();
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnDestroy();
  afx_msg void OnFilePrint();
  DECLARE_MESSAGE_MAP()

  friend class CReprSelectTool;
};

}  // namespace reports
