// The two result sheets of the domain view's load balance run: CTrafView,
// the traffic between the stations of every pair of domain ports ("Port to
// Port", before or after balancing; pane 8250), and CRecommendView, the
// recommended station moves with their priorities (pane 8257). The main
// frame makes them on demand in their panes and sets them up; the domain
// document fills them from the manager's result blocks (korvel/lbmblk.h)
// and renders them; the frame's commands print them and save them as .TAB
// files. Each view keeps its own copy of the last block it was given, so
// the manager's blocks may go while the sheet still shows them. Port labels
// come from the domain port rows of the frame's topology engine, names from
// the frame's device connection (CDeviceNamer). One thread only.
#pragma once

#include "korvel/ssform.h"

// Strings of the two views.
constexpr UINT IDS_TV_MOVEDEVICE = 2040;   // "Move Device"
constexpr UINT IDS_TV_FROMHUB = 2041;      // "From Hub"
constexpr UINT IDS_TV_STATIONS = 2042;     // "# Stations"
constexpr UINT IDS_TV_TOHUB = 2043;        // "To Hub"
constexpr UINT IDS_TV_FROMPORT = 2044;     // "Connecting To Switch Port"
constexpr UINT IDS_TV_TOPORT = 2045;       // "Connecting To Switch Port"
constexpr UINT IDS_TV_PRIORITY = 2047;     // "Priority"
constexpr UINT IDS_TV_RECOMMEND = 2708;    // "Recommendation"
// The traffic titles are the domain document's IDS_PRETRAFFIC (2710) and
// IDS_POSTTRAFFIC (2711).

// The traffic sheet's options: header column, no grid, triangle borders,
// fixed header.
constexpr DWORD TV_TRAFFIC_OPTIONS = 356;

class CTrafView : public CSSForm {
  DECLARE_DYNCREATE(CTrafView)

 public:
  CTrafView() = default;
  ~CTrafView() override;

  // Keeps the id and sets the caption from the string.
  virtual void SetTitle(UINT stringId);

  // Hidden, N + 1 columns ("Port1" ... "PortN") and N rows for the port
  // count of the frame's topology engine (10 without one or with 0 ports).
  void InitTrafficSheet();
  // Copies a balance information block (locked, kBalInfoSize bytes, its
  // matrices reached by their handles), titles the view and renders it: 1,
  // or 0 when no memory (the sheet keeps what it showed).
  int FillTraffic(const BYTE* balInfo, UINT titleId);

  void Print() override;
  void SaveAsTab(CWnd* parent) override;
  void OnDestroy() override;

  UINT TitleId() const { return m_wTitle; }
  // The ports the own copy has room for (0 before the first fill).
  WORD CopyCapacity() const { return m_wCapacity; }

 private:
  // The columns "Port1" ... "PortN" and N rows.
  void SetUpSheet(WORD n);
  void Render();
  void FillPrintInfo(BYTE* info) const;

  HGLOBAL m_hCopy{};
  WORD m_wSheetPorts = 0;  // the ports the sheet's columns were set up for
  BYTE* m_pCopy = nullptr;
  UINT m_wTitle = 0;
  WORD m_wCapacity = 0;
};

class CRecommendView : public CSSForm {
  DECLARE_DYNCREATE(CRecommendView)

 public:
  CRecommendView() = default;
  ~CRecommendView() override;

  // Hidden, the seven columns, one row, the caption "Recommendation".
  void InitRecommendSheet();
  void UpdateCaption() override;
  // Copies `count` 48-byte rows of the block into the own copy (none for a
  // null handle: only the count is kept): 1, or 0 when no memory.
  int FillRecommend(WORD count, HGLOBAL rows);
  // Renders the copy: 1, or 0 when the device connection could not be
  // locked (the sheet is left as it was).
  int RenderRecommend();

  void Print() override;
  void SaveAsTab(CWnd* parent) override;
  void OnDestroy() override;

  WORD RowCount() const { return m_wCount; }
  // The rows the own copy has room for (0 before the first copy).
  WORD CopyCapacity() const { return m_wCapacity; }

 private:
  void FillPrintInfo(BYTE* info) const;

  HGLOBAL m_hRows{};
  BYTE* m_pRows = nullptr;
  WORD m_wCount = 0;
  WORD m_wCapacity = 0;
};

namespace korvel {
// The strings of the two views, for the program's string table.
win::StringTable TrafViewStrings();
}  // namespace korvel
