// CReprView: the registration scan, the chart commands, coordinates,
// drawing, hints, layout, mouse and keys, and printing. See reprview.h.
#include "reports/reprview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "include/corvan.h"
#include "platform/afx/dc.h"
#include "platform/afx/gdiobj.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/printinfo.h"
#include "platform/charts/chartdata.h"
#include "platform/win/input.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"
#include "platform/win/regdb.h"
#include "platform/win/window.h"
#include "reports/reprapp.h"
#include "reports/reprdoc.h"
#include "reports/repritem.h"
#include "reports/reprobj.h"
#include "reports/resource.h"
#include "reports/seltool.h"

namespace reports {

// Shows the chart document in a pane and passes commands, clicks and print jobs on to the
// document, its items and the selection tool. A chart command goes through Chart, which hands the
// document a class id that FindChartControls collected when the view was built. Conversions
// between client and document coordinates run through OnPrepareDC, so hit areas, redraw areas and
// drawing agree. Changes arrive at OnUpdate as hints that only invalidate rectangles; OnDraw
// paints them later. m_selection holds plain pointers to objects it does not own, so an object has
// to leave it when it is deleted.
IMPLEMENT_DYNCREATE(CReprView, CScrollView)

BEGIN_MESSAGE_MAP(CReprView, CScrollView)
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_SETFOCUS()
  ON_WM_DESTROY()
  ON_COMMAND(ID_END_INPLACE, OnCancelEdit)
  ON_COMMAND(ID_GRAPH_LINE, OnGraphLine)
  ON_COMMAND(ID_GRAPH_BAR, OnGraphBar)
  ON_COMMAND(ID_GRAPH_PIE, OnGraphPie)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CReprView::CReprView() { FindChartControls(); }

// OnDestroy frees the data as well. FreeChartData clears the handle, so the second call does
// nothing.
CReprView::~CReprView() { FreeChartData(); }

CReprDoc* CReprView::GetDocument() const { return static_cast<CReprDoc*>(m_pDocument); }

// ---- The registration scan -------------------------------------------------------------

void CReprView::FindChartControls() {
  // A new scan starts with nothing found. The class ids need no reset, because Chart uses one only
  // after its bit has been tested.
  m_wFound = 0;
  HKEY root{};
  if (RegOpenKey(HKEY_CLASSES_ROOT, nullptr, &root) != ERROR_SUCCESS) return;
  char name[81];
  for (DWORD i = 0; RegEnumKey(root, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
    // Names with a leading dot in this key are file extensions, not program ids.
    if (name[0] == '.') continue;
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(name, &clsid))) continue;
    // Preset to 0 because the next call's result is not checked: a class that delivers no flags
    // then fails the flag test below.
    DWORD status = 0;
    OleRegGetMiscStatus(clsid, DVASPECT_CONTENT, &status);
    char value[81];
    // RegQueryValue takes the buffer size in and puts the length out, so the size is set afresh
    // for each key.
    LONG size = sizeof value;
    if (RegQueryValue(root, name, value, &size) != ERROR_SUCCESS) continue;
    // One of the two flags is enough.
    if (!(status & (OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE))) continue;
    // The match is on the key's default value, exact in case and spelling, not on the program id.
    // If two classes carry the same text, the one enumerated later wins.
    if (std::strcmp(value, "Pie Control") == 0) {
      m_clsidPie = clsid;
      m_wFound |= kFoundPie;
    } else if (std::strcmp(value, "Line Control") == 0) {
      m_clsidLine = clsid;
      m_wFound |= kFoundLine;
    } else if (std::strcmp(value, "Bar Control") == 0) {
      m_clsidBar = clsid;
      m_wFound |= kFoundBar;
    }
  }
  RegCloseKey(root);
}

// ---- Chart commands ------------------------------------------------------------------

void CReprView::Chart(int kind, WORD bit, const CLSID& clsid) {
  if (!(m_wFound & bit)) {
    AfxMessageBox(IDS_NO_CHART_CONTROL);
    return;
  }
  if (CReprDoc* doc = GetDocument()) doc->CreateChartControl(this, kind, clsid);
}

void CReprView::OnGraphLine() { Chart(kChartLine, kFoundLine, m_clsidLine); }
void CReprView::OnGraphBar() { Chart(kChartBar, kFoundBar, m_clsidBar); }
void CReprView::OnGraphPie() { Chart(kChartPie, kFoundPie, m_clsidPie); }

// Printing takes this class's override, which recomputes the page afterwards; the preview goes
// straight to the base class and gets its page size in OnBeginPrinting.
void CReprView::PrintChart() { OnFilePrint(); }
void CReprView::PreviewChart() { CView::OnFilePrintPreview(); }

void CReprView::ClearChart() {
  if (CReprDoc* doc = GetDocument()) doc->ClearObjects();
  // Emptied directly and not through Deselect, which would read the position of objects that are
  // already deleted.
  m_selection.clear();
  if (m_hWnd) Invalidate();
}

// Covers a chart that failed before or after it joined the document. An object already in the list
// is deleted by ClearObjects with the others; one that is not has to be deleted here. Without a
// document the direct Delete is all there is.
void CReprView::DropChart(CReprOleObj* obj) {
  if (CReprDoc* doc = GetDocument()) {
    const auto& objs = doc->Objects();
    if (std::find(objs.begin(), objs.end(), obj) == objs.end()) {
      // Before Delete, since Deselect still reads the object's position for the redraw.
      Deselect(obj);
      obj->Delete();
    }
    doc->ClearObjects();
  } else {
    obj->Delete();
  }
  m_selection.clear();
  if (m_hWnd) Invalidate();
}

// ---- Chart data ----------------------------------------------------------------------

int CReprView::FillChartData(int kind, BYTE* chart) {
  // 0 is neither kDataOk nor kDataNoMem, so a view without a source reports a plain failure.
  if (!m_chartSource) return 0;
  return m_chartSource(kind, chart);
}

void CReprView::FreeChartData() {
  if (!m_hChartData) return;
  if (auto* b = static_cast<const BYTE*>(lpLockMem(m_hChartData, __FILE__, __LINE__))) {
    const DWORD size = GlobalSize(m_hChartData);
    // The size is tested before a field is read. Only line data names separate point blocks; other
    // kinds are freed as one block.
    if (size >= chartdata::kSize && le::get(b, chartdata::kKind) == chartdata::kKindLine) {
      // The count comes from the block itself, so the cap bounds the loop whatever it says.
      const WORD count = static_cast<WORD>(std::min<DWORD>(le::get(b, chartdata::kCount), chartdata::kMaxItems));
      for (std::size_t i = 0; i < count; ++i) {
        const auto raw = static_cast<WORD>(le::get(b, chartdata::ItemField(i, chartdata::kItemPoints)));
        if (raw) vFreeMem(HGLOBAL{raw}, __FILE__, __LINE__);
      }
    }
    vUnlockMem(m_hChartData, __FILE__, __LINE__);
  }
  // Last, because the point blocks' handles are stored inside this one.
  vFreeMem(m_hChartData, __FILE__, __LINE__);
  m_hChartData = HGLOBAL{};
}

// ---- Selection -----------------------------------------------------------------------

bool CReprView::IsSelected(const CReprOleObj* obj) const {
  return std::find(m_selection.begin(), m_selection.end(), obj) != m_selection.end();
}

void CReprView::Select(CReprOleObj* obj, bool add) {
  if (!add) {
    // The redraw is requested while the objects still count as selected; InvalidRect adds the room
    // for the tracker only then.
    for (CReprOleObj* o : m_selection) OnUpdate(nullptr, kHintUpdateObject, o);
    m_selection.clear();
  }
  // Select(nullptr) thus just empties the selection, and adding an object twice keeps one entry.
  if (!obj || IsSelected(obj)) return;
  m_selection.push_back(obj);
  OnUpdate(nullptr, kHintUpdateObject, obj);
}

void CReprView::Deselect(CReprOleObj* obj) {
  auto it = std::find(m_selection.begin(), m_selection.end(), obj);
  if (it == m_selection.end()) return;
  m_selection.erase(it);
  OnUpdate(nullptr, kHintUpdateObject, obj);
}

void CReprView::CloseInPlaceItems() {
  CReprDoc* doc = GetDocument();
  if (!doc) return;
  for (POSITION pos = doc->GetStartPosition(); pos;)
    if (COleClientItem* item = doc->GetNextClientItem(pos); item && item->IsInPlaceActive()) item->Close();
}

// ---- Coordinates ---------------------------------------------------------------------

void CReprView::SetPageSize(const CSize& page) {
  CClientDC dc(nullptr);
  const int px = dc.GetDeviceCaps(LOGPIXELSX), py = dc.GetDeviceCaps(LOGPIXELSY);
  // Scroll sizes are in pixels: a page of 850 x 1100 at 96 dpi becomes 816 x 1056.
  SetScrollSizes(MM_TEXT, CSize(MulDiv(page.cx, px, 100), MulDiv(page.cy, py, 100)));
}

void CReprView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
  // The base class goes first: it sets the scroll offset as the viewport origin, which the calls
  // below leave alone while they replace the mapping.
  CScrollView::OnPrepareDC(dc, info);
  const CSize page = GetDocument() ? GetDocument()->GetSize() : CSize();
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetViewportExt(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
  // 100 units cover one inch of the device, and the negative height turns the y axis upwards.
  dc->SetWindowExt(100, -100);
  // Puts the page's top-left corner at the viewport origin. For 850 x 1100 that corner is (-425,
  // 550), and at 96 dpi without scrolling the page centre falls on pixel (408, 528).
  dc->SetWindowOrg(-page.cx / 2, page.cy / 2);
}

void CReprView::ClientToDoc(CPoint& point) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.DPtoLP(&point);
}

void CReprView::ClientToDoc(CRect& rect) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  // Not normalized: as y grows upwards, a client rectangle comes out with top greater than bottom,
  // and OnSize stores it that way.
  dc.DPtoLP(&rect);
}

void CReprView::DocToClient(CPoint& point) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.LPtoDP(&point);
}

void CReprView::DocToClient(CRect& rect) {
  CClientDC dc(this);
  OnPrepareDC(&dc, nullptr);
  dc.LPtoDP(&rect);
  // The y flip can exchange top and bottom, and the redraw margins need them in order.
  rect.NormalizeRect();
}

CRect CReprView::InvalidRect(const CReprOleObj* obj) const {
  CRect r = obj->m_position;
  const_cast<CReprView*>(this)->DocToClient(r);
  // Leaves room for the tracker. A client rectangle (10, 10, 110, 60) becomes (5, 4, 116, 65) with
  // the final inflation, and (9, 9, 111, 61) when not selected or not active.
  if (m_bActive && IsSelected(obj)) {
    r.left -= 4;
    r.top -= 5;
    r.right += 5;
    r.bottom += 4;
  }
  r.InflateRect(1, 1);
  return r;
}

// ---- Drawing -------------------------------------------------------------------------

void CReprView::OnDraw(CDC* dc) {
  CReprDoc* doc = GetDocument();
  if (!doc) return;
  CDC mem;
  CBitmap bitmap;
  CBitmap* old_bitmap = nullptr;
  CDC* draw = dc;
  CRect clip;
  dc->GetClipBox(&clip);
  CRect box = clip;
  // clip stays in document units for filling and clipping; box is the same area in device pixels
  // and sizes the bitmap.
  dc->LPtoDP(&box);
  box.NormalizeRect();
  // On screen the picture is built in a bitmap to avoid flicker; if that cannot be made, it is
  // drawn directly. A printer gets neither bitmap nor paper colour.
  if (!dc->IsPrinting()) {
    if (mem.CreateCompatibleDC(dc) && bitmap.CreateCompatibleBitmap(dc, box.Width(), box.Height())) {
      OnPrepareDC(&mem, nullptr);
      // The bitmap holds only the clip area, so its pixel (0, 0) must stand for the box's top-left
      // corner.
      mem.OffsetViewportOrg(-box.left, -box.top);
      old_bitmap = mem.SelectObject(&bitmap);
      mem.SetBrushOrg(box.left % 8, box.top % 8);
      mem.IntersectClipRect(&clip);
      draw = &mem;
    }
    CBrush paper(doc->m_paperColor);
    draw->FillRect(&clip, &paper);
  }
  doc->Draw(draw, this);
  if (draw != dc) {
    // The copy works in pixels, so both contexts drop their mapping; only dc outlives this call
    // and needs its own back.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(0, 0);
    dc->SetWindowOrg(0, 0);
    mem.SetMapMode(MM_TEXT);
    mem.SetViewportOrg(0, 0);
    mem.SetWindowOrg(0, 0);
    dc->BitBlt(box.left, box.top, box.Width(), box.Height(), &mem, 0, 0, SRCCOPY);
    dc->RestoreDC(saved);
    // A bitmap cannot be deleted while it is selected, and this one is destroyed before mem.
    mem.SelectObject(old_bitmap);
  }
}

void CReprView::OnUpdate(CView*, LPARAM hint, CObject* hint_obj) {
  if (!m_hWnd) return;
  switch (hint) {
    // FALSE here and below: OnDraw fills the paper itself, so erasing first would only flicker.
    case kHintUpdateWindow: Invalidate(FALSE); break;
    case kHintUpdateObject:
      if (auto* obj = dynamic_cast<CReprOleObj*>(hint_obj)) {
        const CRect r = InvalidRect(obj);
        InvalidateRect(&r, FALSE);
      }
      break;
    case kHintUpdateSelection:
      for (CReprOleObj* obj : m_selection) {
        const CRect r = InvalidRect(obj);
        InvalidateRect(&r, FALSE);
      }
      break;
    case kHintDeleteSelection:
      if (auto* list = dynamic_cast<CReprObjList*>(hint_obj)) {
        // The objects must still exist when this hint arrives, because their positions are read.
        // The loop runs over the hint's list, so Deselect may shorten m_selection meanwhile.
        for (CReprOleObj* obj : list->objects) {
          const CRect r = InvalidRect(obj);
          InvalidateRect(&r, FALSE);
          Deselect(obj);
        }
      }
      break;
    case kHintUpdateOleItems:
      if (CReprDoc* doc = GetDocument())
        for (CReprOleObj* obj : doc->Objects()) {
          if (!obj->m_pClientItem) continue;
          const CRect r = InvalidRect(obj);
          InvalidateRect(&r, FALSE);
        }
      break;
    default: break;
  }
}

void CReprView::OnActivateView(BOOL activate, CView* activate_view, CView* deactive_view) {
  CScrollView::OnActivateView(activate, activate_view, deactive_view);
  const WORD active = activate ? 1 : 0;
  if (m_bActive != active) {
    m_bActive = active;
    OnUpdate(nullptr, kHintUpdateSelection, nullptr);
  }
}

void CReprView::OnInitialUpdate() {
  // Ahead of the base call, which sends the first update, so that update already finds the scroll
  // range.
  if (CReprDoc* doc = GetDocument()) SetPageSize(doc->GetSize());
  CScrollView::OnInitialUpdate();
}

// ---- Layout, mouse and keys ----------------------------------------------------------

void CReprView::OnSize(UINT type, int cx, int cy) {
  CScrollView::OnSize(type, cx, cy);
  // Kept for OnFilePrint, which replays the size message with it.
  m_sizeLast = CSize(cx, cy);
  CReprDoc* doc = GetDocument();
  if (!doc) return;
  CRect client;
  GetClientRect(&client);
  for (CReprOleObj* obj : doc->Objects()) {
    CRect r(0, 0, client.Width(), client.Height());
    ClientToDoc(r);
    // Invalidated before and after the move, so both the old and the new area are repainted.
    obj->Invalidate();
    obj->m_position = r;
    obj->Invalidate();
    if (obj->m_pClientItem && obj->m_pClientItem->IsInPlaceActive()) {
      // The item wants client pixels, not the document units just stored in m_position.
      CRect pos(0, 0, client.Width(), client.Height());
      obj->m_pClientItem->SetItemRects(&pos);
    }
  }
}

void CReprView::OnLButtonDown(UINT flags, CPoint point) {
  // In an inactive view a click never reaches the tool.
  if (m_bActive) CReprSelectTool::OnLButtonDown(this, flags, point);
}

void CReprView::OnLButtonUp(UINT flags, CPoint point) {
  if (m_bActive) CReprSelectTool::OnLButtonUp(this, flags, point);
}

void CReprView::OnLButtonDblClk(UINT flags, CPoint point) {
  if (m_bActive) CReprSelectTool::OnLButtonDblClk(this, flags, point);
}

void CReprView::OnCancelEdit() { CReprSelectTool::OnCancel(this); }

void CReprView::OnSetFocus(CWnd* old) {
  CReprDoc* doc = GetDocument();
  COleClientItem* item = doc ? doc->GetInPlaceActiveItem(this) : nullptr;
  if (item && item->GetItemState() == COleClientItem::activeUIState) {
    // Windowless: the control has no window of its own to take the focus.
    return;
  }
  CWnd::Default();
  (void)old;
}

void CReprView::OnDestroy() {
  if (CReprDoc* doc = GetDocument()) {
    // Items are closed first, while the window they are active in still exists.
    for (POSITION pos = doc->GetStartPosition(); pos;)
      if (COleClientItem* item = doc->GetNextClientItem(pos)) item->Close();
  }
  FreeChartData();
  CView::OnDestroy();
}

// ---- Printing ------------------------------------------------------------------------

void CReprView::OnFilePrint() {
  CView::OnFilePrint();
  if (CReprDoc* doc = GetDocument()) doc->ComputePageSize();
  // The origin is the page centre, so a changed page shifts the document coordinates of the pane.
  // Replaying the last size lets OnSize place the objects anew.
  if (m_hWnd) SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(m_sizeLast.cx), static_cast<WORD>(m_sizeLast.cy)));
}

BOOL CReprView::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }

void CReprView::OnBeginPrinting(CDC*, CPrintInfo*) {
  if (CReprDoc* doc = GetDocument()) doc->ComputePageSize();
}

void CReprView::OnPrint(CDC* dc, CPrintInfo*) {
  // OnDraw skips the paper fill when printing, so the header printed first stays visible.
  PrintPageHeader(dc);
  OnDraw(dc);
}

void CReprView::PrintPageHeader(CDC* dc) {
  CReprDoc* doc = GetDocument();
  if (!doc) return;
  const CSize page = doc->GetSize();
  CFont font;
  // A negative height asks for character height without internal leading, in dc's logical units.
  font.CreateFont(-static_cast<int>(dc->GetDeviceCaps(LOGPIXELSY) / 18.0 + 0.5), 0, 0, 0, FW_BOLD, FALSE, FALSE,
                  FALSE, DEFAULT_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DEFAULT_QUALITY,
                  VARIABLE_PITCH | FF_SWISS, "Arial");
  CFont* old_font = dc->SelectObject(&font);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int h = tm.tmHeight + tm.tmExternalLeading;
  const COLORREF old_color = dc->SetTextColor(RGB(0, 0, 0));
  const int old_mode = dc->SetBkMode(TRANSPARENT);
  const UINT old_align = dc->GetTextAlign();
  // Measured from the page's top-left corner downwards, then placed in the
  // document's centre-origin, y-up coordinates.
  const int left = page.cx / 8;
  // For a page 850 wide, left is 106 and the width 637.5 rounds to 638, so right is 744.
  const int right = left + static_cast<int>(page.cx * 3.0 / 4.0 + 0.5);
  // Leaves one blank line between the header and the print rectangle. With a page 1100 high and h
  // = 20, the lines start at 102 and 122 and end at 142; the chart starts at 137 + 25 = 162.
  const int top = page.cy / 8 - 3 * h + 25;
  // With the same numbers, t = 102 gives left -319, top 448, right 319 and bottom 428.
  auto line = [&](int t) { return CRect(left - page.cx / 2, page.cy / 2 - t, right - page.cx / 2, page.cy / 2 - t - h); };
  auto text_y = [&](int t) { return page.cy / 2 - (t + h / 8); };
  // 1. The company name, centred.
  char company[128] = {};
  GetPrivateProfileString("Registration", "Company Name", "", company, sizeof company, "corvan.ini");
  CRect r = line(top);
  // Without a name this line stays blank; the second line keeps its place.
  if (company[0]) {
    dc->SetTextAlign(TA_CENTER);
    dc->ExtTextOut((r.left + r.right) / 2, text_y(top), ETO_CLIPPED, &r, company,
                   static_cast<UINT>(std::strlen(company)), nullptr);
  }
  // 2. The date and time on the left, the address on the right.
  r = line(top + h);
  const std::time_t now = std::time(nullptr);
  std::tm tm_now{};
  if (localtime_r(&now, &tm_now)) {
    // tm_mon counts from 0. The stamp takes 17 characters.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d,%02d:%02d:%02d", tm_now.tm_mon + 1, tm_now.tm_mday,
                  tm_now.tm_year % 100, tm_now.tm_hour, tm_now.tm_min, tm_now.tm_sec);
    dc->SetTextAlign(TA_LEFT);
    dc->ExtTextOut(r.left, text_y(top + h), ETO_CLIPPED, &r, stamp, static_cast<UINT>(std::strlen(stamp)), nullptr);
  }
  if (CReprApp* app = ReprApp(); app && app->m_szAddrText[0]) {
    dc->SetTextAlign(TA_RIGHT);
    dc->ExtTextOut(r.right, text_y(top + h), ETO_CLIPPED, &r, app->m_szAddrText,
                   static_cast<UINT>(std::strlen(app->m_szAddrText)), nullptr);
  }
  // 3.
  dc->SetTextAlign(old_align);
  dc->SetBkMode(old_mode);
  dc->SetTextColor(old_color);
  // The font has to leave dc before its destructor deletes it; OnDraw goes on using the same dc.
  dc->SelectObject(old_font);
}

}  // namespace reports
