// CReprDoc: drawing, the object list, the page size, and the making and
// feeding of chart controls. See reprdoc.h.
#include "reports/reprdoc.h"

#include <algorithm>

#include "include/corvan.h"
#include "platform/afx/dc.h"
#include "platform/afx/except.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/printinfo.h"
#include "platform/charts/chartctl.h"
#include "platform/charts/chartdata.h"
#include "platform/win/gdi.h"
#include "platform/win/memory.h"
#include "reports/reprapp.h"
#include "reports/repritem.h"
#include "reports/reprobj.h"
#include "reports/reprsink.h"
#include "reports/reprview.h"
#include "reports/resource.h"

namespace reports {

// Builds, feeds and tears down the embedded chart control, and draws and hit-tests the objects
// that carry it. CreateChartControl makes the object and its item, stores the control's interfaces
// in the document, connects the sinks and calls PushChartData, which needs the dispatch attached
// by then. ReleaseControl undoes those connections, reading a null pointer or a zero cookie as
// nothing to undo. The object list runs from bottom to top: Draw walks it forwards and ObjectAt
// backwards, so a hit finds what was painted last.
IMPLEMENT_DYNCREATE(CReprDoc, COleDocument)

CReprDoc::CReprDoc() {
  FONTDESC desc{};
  desc.lpstrName = "Arial";
  // A currency value counts in 1/10000, so 80000 / 10000 gives the 8 points.
  desc.cySize.int64 = 80000;  // 8.0 points
  desc.sWeight = 400;
  desc.sCharset = 0;
  desc.fItalic = FALSE;
  desc.fUnderline = FALSE;
  desc.fStrikethrough = FALSE;
  m_fontHolder.InitializeFont(&desc);
}

CReprDoc::~CReprDoc() {
  ClearObjects();
  ReleaseControl();
}

BOOL CReprDoc::OnNewDocument() {
  if (!COleDocument::OnNewDocument()) return FALSE;
  ComputePageSize();
  return TRUE;
}

// ---- Objects -------------------------------------------------------------------------

void CReprDoc::Draw(CDC* dc, CReprView* view) {
  // The title is copied at each drawing, so a change of m_szDocTitle shows at the next repaint. An
  // empty one, as ClearFields leaves it, keeps the title the document has.
  if (CReprApp* app = ReprApp(); app && app->m_szDocTitle[0]) SetTitle(app->m_szDocTitle);
  for (CReprOleObj* obj : m_objects) {
    obj->Draw(dc, view);
    if (view && view->m_bActive && !dc->IsPrinting() && view->IsSelected(obj)) obj->DrawTracker(dc, view);
  }
}

void CReprDoc::Add(CReprOleObj* obj) {
  m_objects.push_back(obj);
  obj->m_pDocument = this;
  SetModifiedFlag();
}

// Ownership passes back to the caller, which must still call Delete on the object. The views drop
// it from their selections here, since they would otherwise keep a pointer to an object about to
// be deleted.
void CReprDoc::Remove(CReprOleObj* obj) {
  m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), obj), m_objects.end());
  for (POSITION pos = GetFirstViewPosition(); pos;)
    if (auto* view = dynamic_cast<CReprView*>(GetNextView(pos))) view->Deselect(obj);
}

CReprOleObj* CReprDoc::ObjectAt(const CPoint& point) {
  for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
    CRect r = (*it)->m_position;
    // A rectangle may be inverted, with top above bottom in y-up coordinates or after a handle was
    // dragged across, so it is put in order before comparing. The right and bottom edges are
    // outside: with left 10 and right 20, x = 10 hits and x = 20 misses.
    r.NormalizeRect();
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return *it;
  }
  return nullptr;
}

void CReprDoc::ClearObjects() {
  while (!m_objects.empty()) {
    CReprOleObj* obj = m_objects.back();
    // Remove must come before Delete: it shortens the list, which ends the loop, and it needs a
    // pointer that is still valid.
    Remove(obj);
    obj->Delete();
  }
  for (POSITION pos = GetFirstViewPosition(); pos;)
    if (auto* view = dynamic_cast<CReprView*>(GetNextView(pos))) view->m_selection.clear();
  ReleaseControl();
}

// ---- Page size -----------------------------------------------------------------------

void CReprDoc::ComputePageSize() {
  // Starting from the present size means that without a default printer or its device context
  // nothing changes and the views are left alone.
  CSize size = m_size;
  CPrintDialog dlg(FALSE);
  if (dlg.GetDefaults()) {
    if (HDC hdc = dlg.CreatePrinterDC()) {
      // Millimetres to 1/100 inch, rounded down: a sheet 210 mm wide gives 210 * 1000 / 254 = 826,
      // and 297 mm gives 1169.
      size.cx = ::GetDeviceCaps(hdc, HORZSIZE) * 1000 / 254;
      size.cy = ::GetDeviceCaps(hdc, VERTSIZE) * 1000 / 254;
      ::DeleteDC(hdc);
    }
  }
  if (size == m_size) return;
  m_size = size;
  for (POSITION pos = GetFirstViewPosition(); pos;)
    if (auto* view = dynamic_cast<CReprView*>(GetNextView(pos))) view->SetPageSize(m_size);
}

// ---- The control ---------------------------------------------------------------------

void CReprDoc::ReleaseControl() {
  // May be called with nothing held: the destructor gets here twice, once through ClearObjects.
  // The connections are ended first, while m_pControlUnk can still be queried for the interfaces
  // that end them.
  if (m_pControlUnk) {
    if (m_dwDataCookie) {
      IDataObject* data = nullptr;
      if (SUCCEEDED(m_pControlUnk->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
        data->DUnadvise(m_dwDataCookie);
        data->Release();
      }
    }
    IConnectionPointContainer* cpc = nullptr;
    if ((m_dwEventCookie || m_dwPropNotifyCookie) &&
        SUCCEEDED(m_pControlUnk->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc))) &&
        cpc) {
      // The points the sinks may be on; a cookie another point gave out is
      // refused there.
      const IID points[2] = {IID_IPropertyNotifySink, m_classTypeId};
      for (const IID& iid : points) {
        IConnectionPoint* cp = nullptr;
        if (SUCCEEDED(cpc->FindConnectionPoint(iid, &cp)) && cp) {
          if (m_dwEventCookie) cp->Unadvise(m_dwEventCookie);
          if (m_dwPropNotifyCookie) cp->Unadvise(m_dwPropNotifyCookie);
          cp->Release();
        }
      }
      cpc->Release();
    }
  }
  m_dwDataCookie = m_dwEventCookie = m_dwPropNotifyCookie = 0;
  // The sinks are deleted outright, not released, so this has to follow the unadvise calls; a
  // control still connected would call into freed memory.
  delete m_pEventSink;
  delete m_pPropNotifySink;
  delete m_pAdviseSink;
  m_pEventSink = nullptr;
  m_pPropNotifySink = nullptr;
  m_pAdviseSink = nullptr;
  m_dispatch.ReleaseDispatch();
  if (m_pControl) m_pControl->Release();
  m_pControl = nullptr;
  if (m_pControlUnk) m_pControlUnk->Release();
  m_pControlUnk = nullptr;
}

namespace {
// Advises the sink on the control's connection point for iid; 0 when there
// is no such point or it refuses.
DWORD AdviseOn(IUnknown* control, REFIID iid, IUnknown* sink) {
  IConnectionPointContainer* cpc = nullptr;
  DWORD cookie = 0;
  if (SUCCEEDED(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc))) && cpc) {
    IConnectionPoint* cp = nullptr;
    if (SUCCEEDED(cpc->FindConnectionPoint(iid, &cp)) && cp) {
      // Zero is what ReleaseControl takes as not connected, so a refused Advise must not leave
      // another value behind.
      if (FAILED(cp->Advise(sink, &cookie))) cookie = 0;
      cp->Release();
    }
    cpc->Release();
  }
  return cookie;
}
}  // namespace

void CReprDoc::CreateChartControl(CReprView* view, int kind, REFCLSID clsid) {
  // 1. The pane is cleared.
  view->ClearChart();
  // 2. An object over the whole pane, with its item.
  CRect rect;
  view->GetClientRect(&rect);
  view->ClientToDoc(rect);
  auto* obj = new CReprOleObj(rect);
  try {
    auto* item = new CReprItem(this, obj);
    // Object and item now point at each other; CReprOleObj::Delete relies on this link to delete
    // the item too.
    obj->m_pClientItem = item;
    // 3.
    if (!item->CreateNewItem(clsid, OLERENDER_DRAW, 0, nullptr)) AfxThrowMemoryException();
    // 4.
    Add(obj);
    view->Select(obj);
    item->UpdateExtent();
    // 5.
    IOleObject* ole = item->m_lpObject;
    // The references gained by these two queries are not released here. They pass to m_pControlUnk
    // and m_pControl, and ReleaseControl gives them back.
    IUnknown* unk = nullptr;
    if (FAILED(ole->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk))) || !unk)
      AfxThrowOleException(E_NOINTERFACE);
    IOleControl* control = nullptr;
    if (FAILED(ole->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control)))) control = nullptr;
    // Zero beforehand, so that both flag tests fail if GetMiscStatus writes nothing.
    DWORD status = 0;
    ole->GetMiscStatus(DVASPECT_CONTENT, &status);
    if (status & OLEMISC_SETCLIENTSITEFIRST) ole->SetClientSite(item->GetClientSite());
    m_pControlUnk = unk;
    m_pControl = control;
    // Cleared even when there is no IOleControl, so the values of an earlier control do not
    // linger.
    m_controlInfo = CONTROLINFO{};
    if (m_pControl) m_pControl->GetControlInfo(&m_controlInfo);
    // 6. New sinks; the event sink on the point of the class type id as it
    // stands (the previous control's).
    m_pEventSink = new CReprEventSink(this, unk);
    m_pPropNotifySink = new CReprPropNotifySink(this, unk);
    m_pAdviseSink = new CReprAdviseSink(this, unk);
    m_dwEventCookie = AdviseOn(unk, m_classTypeId, m_pEventSink);
    // 7.
    IDataObject* data = nullptr;
    if (SUCCEEDED(unk->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data))) && data) {
      // With ADVF_NODATA the sink is told of a change without being sent the data. A failed advise
      // stores 0, and ReleaseControl then skips DUnadvise.
      FORMATETC format{1, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
      if (FAILED(data->DAdvise(&format, ADVF_NODATA, m_pAdviseSink, &m_dwDataCookie))) m_dwDataCookie = 0;
      data->Release();
    }
    // 8.
    IProvideClassInfo* pci = nullptr;
    // A control that gives no class information leaves m_classTypeId as it was.
    if (SUCCEEDED(unk->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&pci))) && pci) {
      ITypeInfo* info = nullptr;
      if (SUCCEEDED(pci->GetClassInfo(&info)) && info) {
        TYPEATTR* attr = nullptr;
        if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
          m_classTypeId = attr->guid;
          info->ReleaseTypeAttr(attr);
        }
        info->Release();
      }
      pci->Release();
    }
    // 9.
    IDispatch* disp = nullptr;
    // The driver takes over this reference, and ReleaseDispatch drops it. A control without
    // IDispatch leaves the driver empty; PushChartData then returns E_POINTER and the chart is
    // dropped.
    if (SUCCEEDED(unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp))) && disp) {
      m_dispatch.AttachDispatch(disp);
      m_dwPropNotifyCookie = AdviseOn(unk, m_classTypeId, m_pPropNotifySink);
    }
    // 10.
    if (FAILED(PushChartData(view, kind))) AfxThrowUserException();
    // 11.
    item->DoVerb(OLEIVERB_SHOW, view);
    if (status & OLEMISC_ACTIVATEWHENVISIBLE) item->Close();
    UpdateAllViews(nullptr);
  } catch (const CUserException&) {
    view->DropChart(obj);
  } catch (const CException&) {
    view->DropChart(obj);
    AfxMessageBox(IDS_CREATE_FAILED);
  }
}

HRESULT CReprDoc::PushChartData(CReprView* view, int kind) {
  // 1.
  if (!m_dispatch.m_lpDispatch) return E_POINTER;
  // 2.
  m_dispatch.SetProperty(DISPID_BACKCOLOR, VT_I4, static_cast<LONG>(m_backColor));
  m_dispatch.SetProperty(DISPID_FORECOLOR, VT_I4, static_cast<LONG>(m_foreColor));
  m_dispatch.SetProperty(DISPID_CAPTION, VT_BSTR, static_cast<const char*>(m_strCaption));
  // The font dispatch comes with a reference of its own, so it is released both after the call and
  // when SetProperty throws.
  IDispatch* font = m_fontHolder.GetFontDispatch();
  try {
    m_dispatch.SetProperty(DISPID_FONT, VT_DISPATCH, font);
  } catch (...) {
    if (font) font->Release();
    throw;
  }
  if (font) font->Release();
  // 3.
  view->FreeChartData();
  const HGLOBAL h = hAllocMem(CVM_SHARE, chartdata::kSize, __FILE__, __LINE__);
  // The view holds the handle from here on, even if filling fails; the FreeChartData above gets
  // rid of it on the next push.
  view->m_hChartData = h;
  const bool known = kind == kChartBar || kind == kChartPie || kind == kChartLine;
  // Starting at kDataNoMem lets a failed allocation and a failed lock end in the same message
  // without a test for each.
  int rc = kDataNoMem;
  if (h) {
    if (auto* b = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__))) {
      // An unknown kind, such as 3, skips the filling and counts as kDataOk here, so it gets past
      // the memory test and reaches its own message below.
      rc = known ? view->FillChartData(kind, b) : kDataOk;
      vUnlockMem(h, __FILE__, __LINE__);
    }
  }
  // 4.
  if (rc == kDataNoMem) {
    AfxMessageBox(IDS_NOMEM);
    return E_OUTOFMEMORY;
  }
  if (!known) {
    AfxMessageBox(IDS_BAD_CHART_KIND);
    return E_FAIL;
  }
  if (rc != kDataOk) return E_FAIL;
  // 5.
  short answer = 0;
  // The control receives the handle of the block, not an address, which is why the block is filled
  // and unlocked before this call.
  m_dispatch.InvokeHelper(charts::kDispChartData, DISPATCH_METHOD, VT_I2, &answer, VTS_I2, static_cast<int>(h.raw()));
  return S_OK;
}

}  // namespace reports
