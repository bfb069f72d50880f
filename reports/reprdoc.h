// CReprDoc: the chart document of `reports`, an OLE container holding at
// most one drawing object (CReprOleObj) whose client item (CReprItem)
// embeds the chart control. The document keeps the control's interfaces and
// the container's sinks, the display properties handed to every control
// (colours, font, caption), the printer page size and the paper colour.
//
// CreateChartControl makes a control of a class over the whole chart pane
// and connects it; PushChartData hands it the properties and a CHARTDATA
// block filled by the view's chart-data source (the statistics table). The
// document stores nothing (the main frame's export is its Save) and never
// asks to save. One thread only.
#pragma once

#include <vector>

#include "platform/afx/cstring.h"
#include "platform/afx/fontholder.h"
#include "platform/afx/geom.h"
#include "platform/afx/oledisp.h"
#include "platform/afx/oledoc.h"
#include "platform/win/oleidl.h"

class CDC;

namespace reports {

class CReprView;
class CReprOleObj;
class CReprEventSink;
class CReprPropNotifySink;
class CReprAdviseSink;

// The kinds of chart the view's commands make.
constexpr int kChartBar = 1;
constexpr int kChartPie = 2;
constexpr int kChartLine = 4;

class CReprDoc : public COleDocument {
  DECLARE_DYNCREATE(CReprDoc)

 public:
  CReprDoc();
  ~CReprDoc() override;

  // Every drawing: the title from the application's document title, then
  // each object; selected objects draw their tracker while the view is
  // active and not printing.
  void Draw(CDC* dc, CReprView* view);

  // Sets the object's document, marks the document modified.
  void Add(CReprOleObj* obj);
  // Out of the list and out of every view's selection (not deleted).
  void Remove(CReprOleObj* obj);
  // The topmost object whose rectangle holds the point (document
  // coordinates), null when none.
  CReprOleObj* ObjectAt(const CPoint& point);
  const std::vector<CReprOleObj*>& Objects() const { return m_objects; }

  // The page size of the default printer (1/100 inch); when it changed,
  // every view's scroll size becomes the page in pixels.
  void ComputePageSize();
  const CSize& GetSize() const { return m_size; }

  // Removes and deletes every object, empties the views' selections and
  // lets go of the control and its sinks.
  void ClearObjects();

  // A control of the class over the whole pane of the view, connected and
  // given the chart data of the kind (kChartBar, kChartPie, kChartLine).
  // Any failure ends with no chart: string 102 when the control could not be
  // made or driven, silent after a failing PushChartData (which reported).
  void CreateChartControl(CReprView* view, int kind, REFCLSID clsid);
  // The display properties and a new CHARTDATA block for the current
  // control. E_POINTER without the control's dispatch; E_OUTOFMEMORY (with
  // REP-001) without memory; E_FAIL when the table has no such data or the
  // kind is unknown (string 33001); else the control's method 2.
  HRESULT PushChartData(CReprView* view, int kind);

  // ---- State, in the order the document keeps it ----
  CReprEventSink* m_pEventSink = nullptr;
  CReprPropNotifySink* m_pPropNotifySink = nullptr;
  CReprAdviseSink* m_pAdviseSink = nullptr;
  DWORD m_dwEventCookie = 0;
  CLSID m_classTypeId{};
  DWORD m_dwPropNotifyCookie = 0;
  CONTROLINFO m_controlInfo{};
  IOleControl* m_pControl = nullptr;
  COleDispatchDriver m_dispatch;
  COLORREF m_backColor = 0xC0C0C0;
  COLORREF m_foreColor = 0;
  CFontHolder m_fontHolder;
  CString m_strFontName{"Arial"};
  CString m_strCaption{"Graph"};
  std::vector<CReprOleObj*> m_objects;
  CSize m_size;  // the page, 1/100 inch
  int m_nMapMode = 8;
  COLORREF m_paperColor = 0xC0C0C0;
  // The data advise of the current control and the control it was made on.
  DWORD m_dwDataCookie = 0;
  IUnknown* m_pControlUnk = nullptr;

  BOOL OnNewDocument() override;
  BOOL SaveModified() override { return TRUE; }

 protected:
  // Unadvises and deletes the sinks and lets go of the control's
  // interfaces (the class type id stays).
  void ReleaseControl();
};

}  // namespace reports
