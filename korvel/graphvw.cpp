// The graph panes of the views. See graphvw.h.
#include "korvel/graphvw.h"

#include <cstdio>
#include <cstring>

#include "include/flomen.h"
#include "include/plenor.h"
#include "korvel/frameutil.h"
#include "korvel/util.h"
#include "platform/afx/dc.h"
#include "platform/win/codepage.h"
#include "platform/win/gdi.h"
#include "platform/win/resource.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/wndpos.h"

namespace {


// Keeps a small block of graph slots, finds them by key, and drives the pop-ups that do the
// plotting and drawing. Adding a graph or series fills a descriptor, asks the library for the
// pop-up, and records the series in the slot only if that was not refused. ShowGraph then picks
// the slot whose pop-up is drawn, resized, opened and fed with values; until it is called
// m_nCurrent is -1 and those handlers do nothing with a graph. The subclasses add only the caption
// that goes with the shown key.
std::string LoadText(UINT id, const char* fallback) {
  char buf[128];
  if (LoadString(hGetUtilInstance(), id, buf, sizeof buf) == 0) return fallback;
  return buf;
}

// Needed for a new graph, whose handle is stored. When a series is added to an existing graph,
// only IsRefused is tested and the result is not stored.
bool Valid(DWORD popup) { return popup != 0 && !flomen::IsRefused(popup); }

}  // namespace

IMPLEMENT_DYNCREATE(CGraphView, CView)
IMPLEMENT_DYNCREATE(CSwitchGraphView, CGraphView)
IMPLEMENT_DYNCREATE(CVlanGraphView, CGraphView)
IMPLEMENT_DYNCREATE(CCommunityGraphView, CGraphView)

BEGIN_MESSAGE_MAP(CGraphView, CView)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_LBUTTONDBLCLK()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_NCPAINT, CGraphView::OnNcPaint)
ON_MESSAGE(WM_NCLBUTTONDOWN, CGraphView::OnNcLButtonDown)
END_MESSAGE_MAP()

CGraphView::CGraphView() : CGraphView(2) {}

// The block has room for two slots even when the view uses one; m_wSlots limits the searches. It
// stays locked for the life of the view, so pointers into it remain good. If memory ran out
// m_pSlots is null, and SlotOfKey then finds nothing.
CGraphView::CGraphView(int slots) : m_wSlots(static_cast<WORD>(slots)) {
  m_hSlots = hAllocBlock(UT_BLOCK_FLAGS, graphslot::kBlockSize);
  m_pSlots = static_cast<BYTE*>(lpLockBlock(m_hSlots));
  // Each series entry's id is its index from the start.
  for (int s = 0; m_pSlots && s < 2; ++s)
    for (std::size_t e = 0; e < graphslot::kMaxSeries; ++e)
      le::put(Slot(s) + graphslot::kSeriesAt + e * graphslot::kSeriesSize, graphslot::wId, static_cast<DWORD>(e));
}

CGraphView::~CGraphView() {
  // Must come first, because the pop-up handles are kept in the block that is freed next.
  DeleteAllGraphs();
  vUnlockBlock(m_hSlots);
  vFreeBlock(m_hSlots);
  m_pSlots = nullptr;
}

int CGraphView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  // The caption style reserves the bar that OnNcPaint paints, and SWP_FRAMECHANGED makes Windows
  // recompute the client area for it.
  ModifyStyle(0, WS_CAPTION, SWP_FRAMECHANGED);
  return 0;
}

int CGraphView::SlotOfKey(WORD key) const {
  // Key 0 marks a free slot, so looking it up would otherwise return an unused one.
  if (!m_pSlots || key == 0) return -1;
  for (int s = 0; s < m_wSlots; ++s)
    if (le::get(Slot(s), graphslot::wKey) == key) return s;
  return -1;
}

DWORD CGraphView::GraphHandle(WORD key) const {
  const int s = SlotOfKey(key);
  return s < 0 ? 0 : static_cast<DWORD>(le::get(Slot(s), graphslot::dwPopup));
}

int CGraphView::SeriesCount(WORD key) const {
  const int s = SlotOfKey(key);
  return s < 0 ? 0 : static_cast<int>(le::get(Slot(s), graphslot::wCount));
}

// Also serves to find a free entry: with no address and port 0 it returns the first entry whose
// port is 0. The slot number is ignored then, because RemoveSeries leaves the old one in a freed
// entry.
int CGraphView::FindSeries(const BYTE* slot, const NETADDR* addr, int slotNo, int port) const {
  for (std::size_t e = 0; e < graphslot::kMaxSeries; ++e) {
    const BYTE* p = slot + graphslot::kSeriesAt + e * graphslot::kSeriesSize;
    if (static_cast<int>(le::get(p, graphslot::wPort)) != port) continue;
    if (port != 0 && static_cast<int>(le::get(p, graphslot::wSlot)) != slotNo) continue;
    if (addr) {
      const NETADDR a = corvan::ReadAddr(p, graphslot::addr.offset);
      if (!bIsAddrEqual(&a, addr)) continue;
    }
    return static_cast<int>(e);
  }
  return -1;
}

void CGraphView::FillDescriptor(BYTE* desc, CWnd* parent, WORD key, const NETADDR* addr, int slot, int port,
                                const char* title, bool domain) {
  std::memset(desc, 0, popupdesc::kSize);
  le::put(desc, popupdesc::hwndOwner, m_hWnd.raw());
  // Before the first OnSize the rectangle is still empty; the parent's client area stands in and
  // is kept until a size arrives.
  if (m_rcGraph.right <= m_rcGraph.left || m_rcGraph.bottom <= m_rcGraph.top) {
    if (parent && parent->GetSafeHwnd()) ::GetClientRect(parent->GetSafeHwnd(), &m_rcGraph);
  }
  le::wr16(desc, popupdesc::rect.offset + 0, static_cast<WORD>(m_rcGraph.left));
  le::wr16(desc, popupdesc::rect.offset + 2, static_cast<WORD>(m_rcGraph.top));
  le::wr16(desc, popupdesc::rect.offset + 4, static_cast<WORD>(m_rcGraph.right));
  le::wr16(desc, popupdesc::rect.offset + 6, static_cast<WORD>(m_rcGraph.bottom));
  NETADDR device{};
  vAssignAddr(&device, addr);
  corvan::WriteAddr(desc, popupdesc::addr.offset, device);
  char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
  WORD word = 0;
  bGetCommunities(&device, read, write, &word);
  le::put(desc, popupdesc::wTimeout, word);
  le::put_text(desc, popupdesc::szReadCommunity, read);
  le::put_text(desc, popupdesc::szWriteCommunity, write);
  WORD interval = 0;
  vGetPollInterval(&device, &interval);
  le::put(desc, popupdesc::wInterval, interval);
  le::put(desc, popupdesc::wKind, POPUP_KIND_GRAPH);
  char label[GV_MAX_TITLE + 1];
  // The label is cut to GV_MAX_TITLE characters; a null title gives an empty one.
  win::CopyFitted(label, sizeof label, title ? title : "");
  le::put_text(desc, popupdesc::szLabel, label);
  le::put(desc, popupdesc::wStyle4, key);
  // Slot and port travel as single bytes, so only values up to 255 arrive unchanged, while the
  // series entry keeps them as words.
  le::put(desc, popupdesc::bSlot, static_cast<BYTE>(domain ? 1 : slot));
  le::put(desc, popupdesc::bPort, static_cast<BYTE>(port));
  if (domain) {
    le::put_text(desc, popupdesc::szFile, LoadText(IDS_SWDOMAIN_INI, "swdomain.ini").c_str());
    le::put(desc, popupdesc::wStyle1, POPUP_STYLE_DOMAINGRAPH);
    le::put(desc, popupdesc::wStyle2, 0x8060);
    le::put(desc, popupdesc::wStyle3, 0x2300);
  } else {
    le::put_text(desc, popupdesc::szFile, LoadText(IDS_RECORDER_INI, "recorder.ini").c_str());
    le::put(desc, popupdesc::wStyle1, POPUP_STYLE_PORTGRAPH);
    le::put(desc, popupdesc::wStyle2, 0x8060);
    le::put(desc, popupdesc::wStyle3, 0x300);
  }
}

// The port must not be 0, or the entry would still count as free. The id returned equals the
// entry's index and is the number PutGraphValue expects for this series.
int CGraphView::RecordSeries(BYTE* sl, const NETADDR* addr, int slotNo, int port) {
  const int e = FindSeries(sl, nullptr, 0, 0);
  if (e < 0) return -1;
  BYTE* p = sl + graphslot::kSeriesAt + static_cast<std::size_t>(e) * graphslot::kSeriesSize;
  le::put(p, graphslot::wPort, static_cast<DWORD>(port));
  le::put(p, graphslot::wSlot, static_cast<DWORD>(slotNo));
  NETADDR a{};
  vAssignAddr(&a, addr);
  corvan::WriteAddr(p, graphslot::addr.offset, a);
  le::put(sl, graphslot::wCount, le::get(sl, graphslot::wCount) + 1);
  return static_cast<int>(le::get(p, graphslot::wId));
}

// Unlike AddGraph, this returns -1 whenever no series was added, even if the graph itself exists,
// so a caller can rely on *series exactly when the result is not -1.
DWORD CGraphView::AddDomainGraph(CWnd* parent, WORD key, const NETADDR* addr, int mode, int port, const char* title,
                                 int* series) {
  int added = -1;
  if (series) *series = -1;
  if (!m_pSlots) return static_cast<DWORD>(-1);
  BYTE desc[popupdesc::kSize];
  FillDescriptor(desc, parent, key, addr, 0, port, title, true);
  int s = -1;
  if (mode == 1) {
    for (int i = 0; i < m_wSlots && s < 0; ++i)
      if (le::get(Slot(i), graphslot::wKey) == 0) s = i;
    if (s < 0) return static_cast<DWORD>(-1);
    const DWORD h = dwCreatePopup(desc, 0);
    // Nothing has been written to the slot yet, so a refused graph leaves it free for the next
    // attempt.
    if (!Valid(h)) return static_cast<DWORD>(-1);
    le::put(Slot(s), graphslot::dwPopup, h);
    le::put(Slot(s), graphslot::wKey, key);
    added = RecordSeries(Slot(s), addr, 0, port);
  } else {
    s = SlotOfKey(key);
    if (s < 0 || le::get(Slot(s), graphslot::dwPopup) == 0) return static_cast<DWORD>(-1);
    BYTE* sl = Slot(s);
    // The community graph's series are told apart by their number alone.
    if (FindSeries(sl, nullptr, 0, port) >= 0) {
      iFrameStringBox(IDS_LV011, nullptr, MB_ICONINFORMATION);
    } else if (FindSeries(sl, nullptr, 0, 0) >= 0) {
      // Passing the existing handle adds the series to that graph. A free entry was confirmed
      // first, so the pop-up does not gain a series the view has no room to record.
      const DWORD h = dwCreatePopup(desc, static_cast<DWORD>(le::get(sl, graphslot::dwPopup)));
      if (!flomen::IsRefused(h)) added = RecordSeries(sl, addr, 0, port);
    } else {
      iFrameStringBox(IDS_LV009, nullptr, MB_ICONINFORMATION);
    }
  }
  if (m_hWnd) UpdateWindow();
  if (added < 0) return static_cast<DWORD>(-1);
  if (series) *series = added;
  return static_cast<DWORD>(le::get(Slot(s), graphslot::dwPopup));
}

// The value goes to the shown graph, not to a graph chosen by key, so ShowGraph must have run
// before values are fed.
int CGraphView::PutGraphValue(HGLOBAL value, int series) {
  if (m_nCurrent < 0) return 0;
  const DWORD h = static_cast<DWORD>(le::get(Slot(m_nCurrent), graphslot::dwPopup));
  if (!h) return 0;
  vPutPopupValue(h, value, series);
  return 1;
}

// The result is the handle in the slot, not proof that a series was added: a duplicate or a full
// graph still returns the existing handle. A refused new graph or an unknown key gives 0, and no
// free slot gives -1. Compare SeriesCount before and after to learn whether the series went in.
DWORD CGraphView::AddGraph(CWnd* parent, WORD key, const NETADDR* addr, int mode, int slot, int port,
                           const char* title) {
  if (!m_pSlots) return 0;
  BYTE desc[popupdesc::kSize];
  FillDescriptor(desc, parent, key, addr, slot, port, title);
  int s = -1;
  auto record = [&](BYTE* sl) {
    const int e = FindSeries(sl, nullptr, 0, 0);
    if (e < 0) return;
    BYTE* p = sl + graphslot::kSeriesAt + static_cast<std::size_t>(e) * graphslot::kSeriesSize;
    le::put(p, graphslot::wPort, port);
    le::put(p, graphslot::wSlot, slot);
    NETADDR a{};
    vAssignAddr(&a, addr);
    corvan::WriteAddr(p, graphslot::addr.offset, a);
    le::put(sl, graphslot::wCount, le::get(sl, graphslot::wCount) + 1);
  };
  if (mode == 1) {
    for (int i = 0; i < m_wSlots; ++i)
      if (le::get(Slot(i), graphslot::wKey) == 0) {
        s = i;
        break;
      }
    if (s < 0) return static_cast<DWORD>(-1);
    const DWORD h = dwCreatePopup(desc, 0);
    // A refused graph is not kept.
    if (Valid(h)) {
      le::put(Slot(s), graphslot::dwPopup, h);
      le::put(Slot(s), graphslot::wKey, key);
      record(Slot(s));
    }
  } else {
    s = SlotOfKey(key);
    if (s >= 0 && le::get(Slot(s), graphslot::dwPopup) != 0) {
      BYTE* sl = Slot(s);
      // Here the address counts too, so slot 1 port 3 of two different switches can share a graph.
      // With all five entries in use a sixth series gets the LV009 box.
      if (FindSeries(sl, addr, slot, port) >= 0) {
        iFrameStringBox(IDS_LV011, nullptr, MB_ICONINFORMATION);
      } else if (FindSeries(sl, nullptr, 0, 0) >= 0) {
        const DWORD h = dwCreatePopup(desc, static_cast<DWORD>(le::get(sl, graphslot::dwPopup)));
        if (!flomen::IsRefused(h)) record(sl);
      } else {
        iFrameStringBox(IDS_LV009, nullptr, MB_ICONINFORMATION);
      }
    }
  }
  if (m_hWnd) UpdateWindow();
  return s < 0 ? 0 : static_cast<DWORD>(le::get(Slot(s), graphslot::dwPopup));
}

int CGraphView::RemoveSeries(WORD key, const NETADDR* addr, int slot, int port) {
  const int s = SlotOfKey(key);
  if (s < 0) return 0;
  BYTE* sl = Slot(s);
  const DWORD h = static_cast<DWORD>(le::get(sl, graphslot::dwPopup));
  // The last series cannot be removed alone; DeleteAllGraphs is the way to get rid of the graph.
  if (h == 0 || le::get(sl, graphslot::wCount) <= 1) return 0;
  const int e = FindSeries(sl, addr, slot, port);
  if (e < 0) return 0;
  BYTE* p = sl + graphslot::kSeriesAt + static_cast<std::size_t>(e) * graphslot::kSeriesSize;
  NETADDR a = corvan::ReadAddr(p, graphslot::addr.offset);
  // The pop-up is asked first and the entry is freed only if it agrees, so the two stay in step.
  if (iRemovePopupSeries(h, &a, static_cast<int>(le::get(p, graphslot::wId))) != 0) return 0;
  // Port 0 frees the entry while its id stays. After entry 1 of 0, 1, 2 is removed, the next
  // series takes entry 1 again, with the same id.
  le::put(p, graphslot::wPort, 0);
  vClearAddr(&a);
  corvan::WriteAddr(p, graphslot::addr.offset, a);
  le::put(sl, graphslot::wCount, le::get(sl, graphslot::wCount) - 1);
  if (m_hWnd) Invalidate();
  return 1;
}

void CGraphView::DeleteAllGraphs() {
  if (!m_pSlots) return;
  for (int s = 0; s < m_wSlots; ++s) {
    BYTE* sl = Slot(s);
    const DWORD h = static_cast<DWORD>(le::get(sl, graphslot::dwPopup));
    if (h) vDestroyPopup(h);
    // Clearing the slot wipes the series ids as well, so they are numbered again just below.
    std::memset(sl, 0, graphslot::kSize);
    for (std::size_t e = 0; e < graphslot::kMaxSeries; ++e)
      le::put(sl + graphslot::kSeriesAt + e * graphslot::kSeriesSize, graphslot::wId, static_cast<DWORD>(e));
  }
  // Keeps the drawing and sizing handlers away from the handles just destroyed.
  m_nCurrent = -1;
  // The destructor also comes through here, when the window may already be gone.
  if (m_hWnd && ::IsWindow(m_hWnd)) Invalidate();
}

// The other graphs are set quiet before this one starts drawing, so two do not draw into the same
// area. An unknown key changes nothing and the present graph stays shown.
void CGraphView::ShowGraph(WORD key) {
  const int s = SlotOfKey(key);
  if (s < 0) return;
  for (int i = 0; i < m_wSlots; ++i) {
    if (i == s) continue;
    const DWORD h = static_cast<DWORD>(le::get(Slot(i), graphslot::dwPopup));
    if (h) iSetPopupState(h, POPUP_STATE_QUIET);
  }
  m_nCurrent = s;
  iSetPopupState(static_cast<DWORD>(le::get(Slot(s), graphslot::dwPopup)), POPUP_STATE_DRAWING);
  if (m_hWnd) Invalidate();
}

void CGraphView::UpdateCaption() {}

void CGraphView::OnDraw(CDC* dc) {
  if (m_nCurrent < 0) return;
  iDrawPopup(static_cast<DWORD>(le::get(Slot(m_nCurrent), graphslot::dwPopup)), dc->GetSafeHdc());
}

void CGraphView::OnSize(UINT type, int cx, int cy) {
  Default();
  // Keeps the last real size, so a graph created while minimized is not given an empty rectangle.
  if (type == SIZE_MINIMIZED) return;
  // Stored even when no graph is shown, because FillDescriptor hands this rectangle to the next
  // one created.
  m_rcGraph = RECT{0, 0, cx, cy};
  if (m_nCurrent < 0) return;
  iMovePopup(static_cast<DWORD>(le::get(Slot(m_nCurrent), graphslot::dwPopup)), m_hWnd, &m_rcGraph);
}

void CGraphView::OnLButtonDblClk(UINT, CPoint) {
  if (m_nCurrent < 0) return;
  iSetPopupState(static_cast<DWORD>(le::get(Slot(m_nCurrent), graphslot::dwPopup)), POPUP_STATE_OPEN);
}

BOOL CGraphView::OnEraseBkgnd(CDC* dc) {
  RECT r{};
  GetClientRect(&r);
  dc->FillSolidRect(&r, RGB(192, 192, 192));
  // TRUE tells Windows that the background is done, so it does not erase again.
  return TRUE;
}

LRESULT CGraphView::OnNcPaint(WPARAM, LPARAM) {
  // The standard frame has to be painted first, or it would cover the grey bar drawn below.
  Default();
  RECT w{};
  GetWindowRect(&w);
  const int width = w.right - w.left;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  // A window DC has its origin at the window's top left corner, so the bar starts at 0, 0 and
  // needs only the width from the screen rectangle.
  CWindowDC dc(this);
  dc.FillSolidRect(0, 0, width, caption, RGB(128, 128, 128));
  CString text;
  GetWindowText(text);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_CENTER | TA_BASELINE);
  // With TA_BASELINE the y value is where the letters stand: a caption 20 pixels high puts it at
  // 15.
  dc.TextOut(width / 2, caption * 3 / 4, text);
  return 0;
}

LRESULT CGraphView::OnNcLButtonDown(WPARAM hit, LPARAM) {
  // Returning without Default keeps Windows from starting its move loop; clicks on other parts of
  // the frame are handled as usual.
  if (static_cast<int>(hit) == HTCAPTION) return 0;  // the pane is not dragged by its caption
  return Default();
}

// ---- The subclasses ------------------------------------------------------------

namespace {
// Changing the text alone does not run the view's own caption painting, so WM_NCPAINT is sent at
// once, with 1 for the whole frame. Without a window nothing happens, so ShowGraph can be called
// before creation.
void SetCaption(CWnd* view, const std::string& text) {
  if (!view->GetSafeHwnd()) return;
  view->SetWindowText(text.c_str());
  ::SendMessage(view->GetSafeHwnd(), WM_NCPAINT, 1, 0);
}
}  // namespace

void CSwitchGraphView::ShowGraph(WORD key) {
  // The base call must come first, since UpdateCaption reads the m_nCurrent it sets.
  CGraphView::ShowGraph(key);
  UpdateCaption();
}
void CSwitchGraphView::UpdateCaption() {
  // Key 1 is the utilization graph and other keys count as the error graph; with no graph shown
  // the utilization title is used.
  const bool util = m_nCurrent < 0 || le::get(Slot(m_nCurrent), graphslot::wKey) == 1;
  SetCaption(this, util ? LoadText(IDS_GRAPH_UTIL, "Utilization Graph") : LoadText(IDS_GRAPH_ERRORS, "Error Graph"));
}

void CVlanGraphView::ShowGraph(WORD key) {
  CGraphView::ShowGraph(key);
  UpdateCaption();
}
void CVlanGraphView::UpdateCaption() {
  const bool util = m_nCurrent < 0 || le::get(Slot(m_nCurrent), graphslot::wKey) == 1;
  SetCaption(this, util ? LoadText(IDS_GRAPH_UTIL, "Utilization Graph") : LoadText(IDS_GRAPH_ERRORS, "Error Graph"));
}

void CCommunityGraphView::ShowGraph(WORD key) {
  CGraphView::ShowGraph(key);
  UpdateCaption();
}
void CCommunityGraphView::UpdateCaption() {
  // The title is fixed because this pane has a single slot and so no second graph to tell apart.
  SetCaption(this, LoadText(IDS_GRAPH_COMMUNITY, "Switch/Domain Packet Received Rate"));
}
