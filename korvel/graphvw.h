// The graph panes of korvel's views: CGraphView and its three subclasses.
// The graphs are pop-ups of the suite's pop-up library (include/flomen.h)
// that draw into the view. The view keeps, for each of its graph slots,
// the graph's handle and the series plotted on it (device address, slot,
// port), shows one graph at a time fitted to its client area, paints its
// own caption bar and opens the current graph on a double-click. The view
// documents decide what to plot. One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/afx/view.h"
#include "platform/win/le.h"

// The slot block: two graph slots of 93 bytes, one tracked block.
namespace graphslot {
inline constexpr le::Field dwPopup{0, 4};
inline constexpr std::size_t kSeriesAt = 4;
inline constexpr std::size_t kSeriesSize = 17;
inline constexpr std::size_t kMaxSeries = 5;
inline constexpr le::Field wPort{0, 2};  // 0: the entry is free
inline constexpr le::Field wSlot{2, 2};
inline constexpr le::Field wId{4, 2};    // the entry's index
inline constexpr le::Field addr{6, NETADDR_SIZE};
inline constexpr le::Field wCount{kSeriesAt + kSeriesSize * kMaxSeries, 2};
inline constexpr le::Field wKey{wCount.end(), 2};  // 0: the slot is free
inline constexpr std::size_t kSize = 93;
inline constexpr std::size_t kBlockSize = 2 * kSize;
static_assert(addr.end() == kSeriesSize && wKey.end() == kSize);
}  // namespace graphslot

constexpr UINT IDS_GRAPH_UTIL = 2752;       // "Utilization Graph"
constexpr UINT IDS_GRAPH_ERRORS = 2753;     // "Error Graph"
constexpr UINT IDS_GRAPH_COMMUNITY = 2754;  // "Switch/Domain Packet Received Rate"
constexpr UINT IDS_RECORDER_INI = 2802;     // "recorder.ini"
constexpr UINT IDS_SWDOMAIN_INI = 2801;     // "swdomain.ini"
constexpr UINT IDS_LV009 = 7009;            // no free series
constexpr UINT IDS_LV011 = 7011;            // the series is plotted already
constexpr int GV_MAX_TITLE = 25;

class CGraphView : public CView {
  DECLARE_DYNCREATE(CGraphView)

 public:
  CGraphView();
  ~CGraphView() override;

  // Mode 1: a new graph with its first series (-1 when no slot is free);
  // any other mode: a series added to the graph of this key. The graph's
  // handle (0 when no graph has the key).
  virtual DWORD AddGraph(CWnd* parent, WORD key, const NETADDR* addr, int mode, int slot, int port,
                         const char* title);
  // The community graph's series (a switch or a domain, numbered `port`),
  // fed by PutGraphValue: mode 1 a new graph, any other mode a series added
  // to the graph of this key. The graph's handle and in *series the series
  // entry filled; -1 (and *series -1) when nothing was created or added.
  virtual DWORD AddDomainGraph(CWnd* parent, WORD key, const NETADDR* addr, int mode, int port, const char* title,
                               int* series);
  // 1 when the series was removed (the last series of a graph stays).
  virtual int RemoveSeries(WORD key, const NETADDR* addr, int slot, int port);
  // Destroys every graph and clears the slots.
  virtual void DeleteAllGraphs();
  // Makes the graph of this key the shown one.
  virtual void ShowGraph(WORD key);
  virtual void UpdateCaption();

  // The next point of a series of the current graph (the 32-bit value at
  // byte 0 of the block); 0 without a current graph.
  int PutGraphValue(HGLOBAL value, int series);

  // For the documents and tests.
  int CurrentSlot() const { return m_nCurrent; }
  DWORD GraphHandle(WORD key) const;
  int SeriesCount(WORD key) const;
  RECT GraphRect() const { return m_rcGraph; }
  const BYTE* Slots() const { return m_pSlots; }

  void OnDraw(CDC* dc) override;

 protected:
  explicit CGraphView(int slots);

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnNcPaint(WPARAM, LPARAM);
  afx_msg LRESULT OnNcLButtonDown(WPARAM hit, LPARAM);
  DECLARE_MESSAGE_MAP()

  BYTE* Slot(int i) const { return m_pSlots + graphslot::kSize * static_cast<std::size_t>(i); }
  int SlotOfKey(WORD key) const;
  // The series entry matching (address or none, slot, port), or -1.
  int FindSeries(const BYTE* slot, const NETADDR* addr, int slotNo, int port) const;
  void FillDescriptor(BYTE* desc, CWnd* parent, WORD key, const NETADDR* addr, int slot, int port,
                      const char* title, bool domain = false);
  // Records the series in the slot's first free entry: its index, or -1.
  int RecordSeries(BYTE* slot, const NETADDR* addr, int slotNo, int port);

  WORD m_wSlots;
  HGLOBAL m_hSlots;
  BYTE* m_pSlots = nullptr;
  int m_nCurrent = -1;
  RECT m_rcGraph{};
};

class CSwitchGraphView : public CGraphView {
  DECLARE_DYNCREATE(CSwitchGraphView)

 public:
  CSwitchGraphView() : CGraphView(2) {}
  void ShowGraph(WORD key) override;
  void UpdateCaption() override;
};

class CVlanGraphView : public CGraphView {
  DECLARE_DYNCREATE(CVlanGraphView)

 public:
  CVlanGraphView() : CGraphView(2) {}
  void ShowGraph(WORD key) override;
  void UpdateCaption() override;
};

// The community view's pane: one graph slot.
class CCommunityGraphView : public CGraphView {
  DECLARE_DYNCREATE(CCommunityGraphView)

 public:
  CCommunityGraphView() : CGraphView(1) {}
  void ShowGraph(WORD key) override;
  void UpdateCaption() override;
};
