// The traffic and recommendation sheets: set-up, the views' own copies of
// the manager's result blocks, rendering, and printing and saving with the
// view's title. See trafview.h.
#include "korvel/trafview.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korvel/lbmblk.h"
#include "korvel/mainfrm.h"
#include "korvel/namer.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/afx/app.h"
#include "platform/afx/msgbox.h"
#include "platform/win/memory.h"
#include "platform/win/wndpos.h"

// Shows two results in spreadsheets: a matrix of traffic between ports and a list of recommended
// moves. Each view copies the block it is given into locked memory of its own, so it can render
// later without the caller's block. FillTraffic renders at once, while FillRecommend only stores
// and RenderRecommend must be called after it. Port labels and device names are not part of the
// copies; they are looked up in the frame's engine and device database at each rendering. The Init
// methods bind the control and define the columns, and have to run before a sheet is filled.
IMPLEMENT_DYNCREATE(CTrafView, CSSForm)
IMPLEMENT_DYNCREATE(CRecommendView, CSSForm)

namespace {

// Passed with the line number to each memory call, to name the caller.
constexpr const char* kFile = "trafview.cpp";
constexpr WORD kDefaultPorts = 10;
constexpr int kTrafficRowHeight = 19;
constexpr int kRecommendRowHeight = 13;
constexpr WORD kTrafficWidth = 11;
constexpr WORD kTrafficFormat = 512;  // text, right-aligned
constexpr int kRunColumns = 3;        // cells and labels go out three at a time
constexpr std::size_t kHeaderChars = 80;

// The traffic view's copy: N, then the status bytes and the traffic floats
// of an N x N matrix, laid out for the copy's capacity C.
namespace trafcopy {
inline constexpr le::Field wPorts{0, 2};
inline constexpr std::size_t kStatusAt = 2;
// For a capacity of 4 the status bytes fill offsets 2 to 17, the floats begin at 18 and the block
// is 82 bytes long. The offset depends on the capacity even when fewer ports are stored, so writer
// and reader must both pass m_wCapacity.
inline std::size_t TrafficAt(std::size_t c) { return kStatusAt + c * c; }
inline std::size_t Size(std::size_t c) { return TrafficAt(c) + 4 * c * c; }
}  // namespace trafcopy

// Byte 23 of a station entry: the number of stations on the station's hub
// port.
constexpr le::Field kHubPortStations = vtstation::wGroup;

// Gives either a handle with a valid pointer or neither: a block that can't be locked is freed
// again. The block stays locked until FreeLocked.
HGLOBAL AllocLocked(DWORD size, BYTE** out) {
  *out = nullptr;
  const HGLOBAL h = hAllocMem(CVM_PRIVATE, size, kFile, __LINE__);
  if (h) *out = static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__));
  if (h && !*out) {
    vFreeMem(h, kFile, __LINE__);
    return HGLOBAL{};
  }
  return h;
}

// Resets both of the caller's variables, so a second call does nothing.
void FreeLocked(HGLOBAL& h, BYTE*& p) {
  if (h) {
    vUnlockMem(h, kFile, __LINE__);
    vFreeMem(h, kFile, __LINE__);
  }
  h = HGLOBAL{};
  p = nullptr;
}

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

CVlanTopoEng* Engine() {
  CMainFrame* f = Frame();
  return f ? f->m_pTopoEng : nullptr;
}

// The domain port rows of the frame's engine, locked for one scope.
class PortRows {
 public:
  // Takes the smaller of the engine's count and what the block can hold, so an index below size()
  // stays inside the block. Without an engine there are no rows.
  PortRows() : m_lock(Engine() ? Engine()->PortRows() : HGLOBAL{}) {
    if (m_lock.data()) m_count = std::min<std::size_t>(Engine()->PortCount(), m_lock.size() / vtrow::kSize);
  }
  std::size_t size() const { return m_count; }
  // Null past the end; Render and SwitchPortText turn that into an empty text.
  const BYTE* operator[](std::size_t i) const { return i < m_count ? m_lock.data() + i * vtrow::kSize : nullptr; }

 private:
  win::GlobalLockGuard m_lock;
  std::size_t m_count = 0;
};

// Cut to 79 characters, which leaves room for the terminator in 80.
std::string Text(UINT id) {
  CString s;
  AfxLoadString(id, s);
  return std::string(static_cast<const char*>(s)).substr(0, kHeaderChars - 1);
}

// Results longer than 255 characters are cut. The arguments go to a C format, so strings must be
// passed as char pointers.
std::string Format(const char* format, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// The sheet's control sized to the view's client area, as a size change
// does: a view made before its control was bound got none.
void FitSheet(CSSForm& view) {
  if (!view.m_hWnd) return;
  RECT r{};
  ::GetClientRect(view.m_hWnd, &r);
  // Calls the slot directly, with type 0 for a plain resize, so no message is sent.
  view.OnSize(0, r.right - r.left, r.bottom - r.top);
}

// A view's PRINTINFO: zero, with the title.
void TitledInfo(BYTE* info, const std::string& title) {
  // Callers pass an uninitialised array, so every field other than the title gets its zero here.
  std::memset(info, 0, PRINTINFO_SIZE);
  le::put_text(info, printinfo::szTitle, title.substr(0, printinfo::kTitleChars));
}

}  // namespace

// ---- The traffic view ---------------------------------------------------------------------------

CTrafView::~CTrafView() { FreeLocked(m_hCopy, m_pCopy); }

// The frame is told before the base class handles the destruction, while the view object is still
// whole.
void CTrafView::OnDestroy() {
  if (CMainFrame* f = Frame()) f->PaneViewGone(this);
  CSSForm::OnDestroy();
}

void CTrafView::SetTitle(UINT stringId) {
  // Kept so that FillPrintInfo gives printouts and saved files the title shown in the caption.
  m_wTitle = stringId;
  SetCaption(stringId);
}

void CTrafView::InitTrafficSheet() {
  if (!m_pSheet) return;
  // Binds the control through DoDataExchange if that has not happened yet; InitSheet and
  // DefineColumns need it bound.
  if (!m_pSheetCtl && m_hWnd) UpdateData(FALSE);
  ShowWindow(SW_HIDE);
  const CVlanTopoEng* engine = Engine();
  WORD n = engine ? engine->PortCount() : 0;
  // Without an engine, or before it knows any port, an empty sheet for 10 ports is laid out.
  // Render sets it up again when the data has another count.
  if (n == 0) n = kDefaultPorts;
  SetUpSheet(n);
  SetTitle(IDS_PRETRAFFIC);
  FitSheet(*this);
}

// Makes one label column and one column for each port. With n = 3 there are four columns, numbered
// 1 to 4: the first without a header, then Port1, Port2 and Port3. m_wSheetPorts records the count
// so that Render can tell when the layout no longer fits.
void CTrafView::SetUpSheet(WORD n) {
  CPssSheet& sheet = *m_pSheet;
  sheet.InitSheet(kTrafficRowHeight, n + 1);
  std::vector<COLDESC> cols(n + 1u);
  cols[0] = COLDESC{1, kTrafficWidth, kTrafficFormat, 0, {}};
  for (WORD k = 1; k <= n; ++k) {
    cols[k] = COLDESC{static_cast<WORD>(k + 1), kTrafficWidth, kTrafficFormat, 0, {}};
    std::snprintf(cols[k].header, sizeof cols[k].header, "Port%d", k);
  }
  sheet.DefineColumns(static_cast<int>(cols.size()), cols.data(), TV_TRAFFIC_OPTIONS, nullptr, nullptr, nullptr);
  for (WORD k = 0; k < n; ++k) sheet.AddRow();
  m_wSheetPorts = n;
}

// Answers 1 when the block was copied and shown. On a 0 the earlier copy, title and sheet are left
// as they were.
int CTrafView::FillTraffic(const BYTE* balInfo, UINT titleId) {
  if (!balInfo) return 0;
  const WORD n = static_cast<WORD>(le::get(balInfo, lbmblk::wPorts));
  // With 3 ports this is 9, so the status block needs at least 9 bytes and the traffic block 36.
  const std::size_t cells = static_cast<std::size_t>(n) * n;
  win::GlobalLockGuard status(HGLOBAL{static_cast<WORD>(le::get(balInfo, lbmblk::hStatus))});
  win::GlobalLockGuard traffic(HGLOBAL{static_cast<WORD>(le::get(balInfo, lbmblk::hTraffic))});
  // A block whose matrices are missing or short shows nothing of them.
  if (cells && (!status.data() || status.size() < cells || !traffic.data() || traffic.size() < 4 * cells)) return 0;
  // The copy grows but never shrinks. The new block is obtained before the old one is freed, so a
  // failed allocation loses nothing.
  if (!m_pCopy || n > m_wCapacity) {
    BYTE* p = nullptr;
    const HGLOBAL h = AllocLocked(static_cast<DWORD>(trafcopy::Size(n)), &p);
    if (!h) return 0;
    FreeLocked(m_hCopy, m_pCopy);
    m_hCopy = h;
    m_pCopy = p;
    m_wCapacity = n;
  }
  le::put(m_pCopy, trafcopy::wPorts, n);
  if (cells) {
    std::memcpy(m_pCopy + trafcopy::kStatusAt, status.data(), cells);
    // Placed by capacity, not by n: a matrix of 3 ports in a copy made for 4 still has its floats
    // at offset 18.
    std::memcpy(m_pCopy + trafcopy::TrafficAt(m_wCapacity), traffic.data(), 4 * cells);
  }
  SetTitle(titleId);
  Render();
  return 1;
}

// Draws the stored matrix again from the copy, writing texts in runs of up to three cells
// separated by tabs.
void CTrafView::Render() {
  if (!m_pSheet || !m_pCopy) return;
  CPssSheet& sheet = *m_pSheet;
  const WORD n = static_cast<WORD>(le::get(m_pCopy, trafcopy::wPorts));
  const BYTE* status = m_pCopy + trafcopy::kStatusAt;
  const BYTE* traffic = m_pCopy + trafcopy::TrafficAt(m_wCapacity);
  // A block of another port count gets the columns of its own.
  if (n != m_wSheetPorts) {
    SetUpSheet(n);
    FitSheet(*this);
  }
  // One more than n each way, because row 1 and column 1 hold the labels.
  sheet.Resize(n + 1, n + 1);
  sheet.SetRowText(1, 1, "Port to Port");

  // The labels along row 1 and down column 1, three to a run.
  {
    const PortRows rows;
    std::string run;
    for (WORD i = 0; i < n; ++i) {
      std::string label;
      if (const BYTE* r = rows[i]) {
        const NETADDR sw = corvan::ReadAddr(r, vtrow::agent.offset);
        char addr[ADDR_TEXT_SIZE];
        vFormatAddr(&sw, addr);
        label = Format("%s S%02d P%02d", addr, static_cast<int>(le::get(r, vtrow::wSlot)),
                       static_cast<int>(le::get(r, vtrow::wPort)));
      }
      // The tab is added even when a label is empty, as for a port the engine doesn't hold, so the
      // labels after it keep their place.
      if (i % kRunColumns != 0) run += '\t';
      run += label;
      if ((i + 1) % kRunColumns == 0 || i + 1 == n) {
        // Ports 0 to 2 start at cell 2 and ports 3 to 5 at cell 5. With 4 ports the second run
        // holds a single label.
        const LONG first = i / kRunColumns * kRunColumns + 2;
        sheet.SetRowText(1, first, run.c_str());
        sheet.SetColumnText(first, 1, run.c_str());
        run.clear();
      }
    }
  }

  // The upper triangle and the diagonal; the cells below stay empty.
  for (WORD r = 0; r < n; ++r) {
    std::string run;
    for (WORD i = 0; i < n; ++i) {
      if (i % kRunColumns != 0) run += '\t';
      // Cells left of the diagonal add only their tabs. For r = 2 the first run is two tabs and
      // then the diagonal value, written from column 2 of row 4.
      if (i >= r) {
        // Inside the matrix the stride is n, not the capacity: with n = 4, row 1 and column 2 give
        // index 6, and the float is at byte 24.
        const std::size_t at = static_cast<std::size_t>(r) * n + i;
        const double value = le::rdf32(traffic, 4 * at);
        // The value is printed as it is, without scaling: 12.5 gives "12.5000%", or ">12.5000%"
        // when it is only a lower bound.
        switch (status[at]) {
          case lbmblk::kComputed: run += Format("%0.4f%%", value); break;
          case lbmblk::kLowerBound: run += Format(">%0.4f%%", value); break;
          case lbmblk::kUnconnected: run += "Unconnected"; break;
          default: run += "N/A"; break;
        }
      }
      // The second condition writes out a last run of fewer than three cells.
      if ((i + 1) % kRunColumns == 0 || i + 1 == n) {
        sheet.SetRowText(r + 2, i / kRunColumns * kRunColumns + 2, run.c_str());
        run.clear();
      }
    }
  }
}

void CTrafView::FillPrintInfo(BYTE* info) const { TitledInfo(info, Text(m_wTitle)); }

void CTrafView::Print() {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  FillPrintInfo(info);
  m_pSheet->Print(info);
}

void CTrafView::SaveAsTab(CWnd* parent) {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  FillPrintInfo(info);
  // Without a parent, the view itself serves as one.
  m_pSheet->SaveAsTab(parent ? parent : this, info);
}

// ---- The recommendation view ----------------------------------------------------------------

namespace {

// Width, format and flags go unchanged into a COLDESC; the header is a string id, loaded when the
// sheet is set up.
struct RecommendColumn {
  WORD width, format, flags;
  UINT header;
};
constexpr RecommendColumn kRecommendColumns[] = {
    {7, 2, 0, IDS_TV_PRIORITY},      {20, 0, 2, IDS_TV_MOVEDEVICE}, {22, 0, 0, IDS_TV_FROMHUB},
    {22, 0, 0, IDS_TV_FROMPORT},     {20, 0, 0, IDS_TV_TOHUB},      {22, 0, 0, IDS_TV_TOPORT},
    {8, 2, 0, IDS_TV_STATIONS},
};
constexpr int kRecommendCols = static_cast<int>(sizeof kRecommendColumns / sizeof kRecommendColumns[0]);
// The cells in RenderRecommend are listed in the order of this table. A change of columns has to
// be made in both places, with priority kept first because the sheet is sorted by column 1.
static_assert(kRecommendCols == 7);

// "name, S01 P02" of a domain port's switch, or "" for a port the engine
// does not hold.
std::string SwitchPortText(CDeviceNamer& namer, const PortRows& rows, WORD port) {
  const BYTE* r = rows[port];
  if (!r) return {};
  const NETADDR sw = corvan::ReadAddr(r, vtrow::agent.offset);
  char name[NM_TEXT_SIZE];
  namer.NameOrAddrText(&sw, name);
  char slot[UT_UNITSLOT_SIZE];
  vFormatUnitSlot(slot, sizeof slot, 0, le::get(r, vtrow::wSlot), TRUE);
  return Format("%s, %s P%02d", name, slot, static_cast<int>(le::get(r, vtrow::wPort)));
}

std::string AttachmentText(short attachment) {
  // Tested before the signs, because this marker is itself a value of the same type. Otherwise 3
  // gives "Bkpl 3", -2 gives "Local 2" and 0 gives "null".
  if (attachment == VT_NO_SEGMENTS) return {};
  if (attachment > 0) return Format("Bkpl %d", attachment);
  if (attachment < 0) return Format("Local %d", -attachment);
  return "null";
}

}  // namespace

CRecommendView::~CRecommendView() { FreeLocked(m_hRows, m_pRows); }

void CRecommendView::OnDestroy() {
  if (CMainFrame* f = Frame()) f->PaneViewGone(this);
  CSSForm::OnDestroy();
}

void CRecommendView::InitRecommendSheet() {
  if (!m_pSheet) return;
  if (!m_pSheetCtl && m_hWnd) UpdateData(FALSE);
  ShowWindow(SW_HIDE);
  CPssSheet& sheet = *m_pSheet;
  sheet.InitSheet(kRecommendRowHeight, kRecommendCols);
  COLDESC cols[kRecommendCols];
  for (int k = 0; k < kRecommendCols; ++k) {
    const RecommendColumn& c = kRecommendColumns[k];
    cols[k] = COLDESC{static_cast<WORD>(k + 1), c.width, c.format, c.flags, {}};
    std::snprintf(cols[k].header, sizeof cols[k].header, "%s", Text(c.header).c_str());
  }
  sheet.DefineColumns(kRecommendCols, cols, 0, nullptr, nullptr, nullptr);
  // Leaves one blank line under the headers until RenderRecommend resizes the sheet.
  sheet.AddRow();
  UpdateCaption();
  FitSheet(*this);
}

void CRecommendView::UpdateCaption() { SetCaption(IDS_TV_RECOMMEND); }

// Stores the rows without drawing them. Called without a block it changes only the count, so a
// count of 0 empties the list and keeps the memory for the next one.
int CRecommendView::FillRecommend(WORD count, HGLOBAL rows) {
  if (!rows) {
    m_wCount = count;
    return 1;
  }
  win::GlobalLockGuard src(rows);
  // Only the rows the block holds are taken.
  const WORD n = static_cast<WORD>(std::min<std::size_t>(count, src.data() ? src.size() / lbmblk::kRecommendSize : 0));
  if (!m_pRows || n > m_wCapacity) {
    // The spare row keeps the size above zero, so an empty list still gets a valid copy.
    const WORD capacity = static_cast<WORD>(n + 1);
    BYTE* p = nullptr;
    const HGLOBAL h = AllocLocked(static_cast<DWORD>(capacity) * lbmblk::kRecommendSize, &p);
    if (!h) return 0;
    FreeLocked(m_hRows, m_pRows);
    m_hRows = h;
    m_pRows = p;
    m_wCapacity = capacity;
  }
  // Skipped for no rows, when the source pointer may be null.
  if (n) std::memcpy(m_pRows, src.data(), static_cast<std::size_t>(n) * lbmblk::kRecommendSize);
  m_wCount = n;
  return 1;
}

// Builds every row's texts while the namer is locked, then sorts. Answers 0 without a sheet or
// when the namer can't be locked, and then leaves the sheet's content alone.
int CRecommendView::RenderRecommend() {
  if (!m_pSheet) return 0;
  CMainFrame* frame = Frame();
  CDeviceNamer namer(frame ? frame->m_dwDevDb : static_cast<DWORD>(-1));
  if (!namer.Lock()) {
    // Unlock is called even after a failed Lock, as it is on the normal path.
    namer.Unlock();
    return 0;
  }
  CPssSheet& sheet = *m_pSheet;
  // Limited to the capacity because FillRecommend can set a count without supplying rows.
  const WORD count = m_pRows ? std::min(m_wCount, m_wCapacity) : 0;
  sheet.Resize(count + 1, kRecommendCols);
  const PortRows ports;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* row = m_pRows + static_cast<std::size_t>(i) * lbmblk::kRecommendSize;
    const BYTE* st = row + lbmblk::station.offset;
    char name[NM_TEXT_SIZE];
    namer.NameForMac(st + vtstation::mac.offset, name);
    // Copied out at once, since the same buffer is used again for the hub names below.
    const std::string device = name;

    // These texts stand unless the hub's address, slot and port are all known; one missing part is
    // enough to keep them.
    std::string fromHub = "(Unknown)", stations = "1";
    const NETADDR hub = corvan::ReadAddr(st, vtstation::hub.offset);
    const WORD slot = static_cast<WORD>(le::get(st, vtstation::wSlot));
    const WORD port = static_cast<WORD>(le::get(st, vtstation::wPort));
    if (!bIsAddrEmpty(&hub) && slot != 0 && port != 0) {
      namer.NameOrAddrText(&hub, name);
      char unitSlot[UT_UNITSLOT_SIZE];
      vFormatUnitSlot(unitSlot, sizeof unitSlot, le::get(st, vtstation::wUnits), slot, TRUE);
      fromHub = Format("%s, %s P%02u", name, unitSlot, static_cast<unsigned>(port));
      stations = Format("%d", static_cast<int>(le::get(st, kHubPortStations)));
    }

    const NETADDR agent = corvan::ReadAddr(row, lbmblk::newAgent.offset);
    std::string toHub = "(Unknown)";
    if (!bIsAddrEmpty(&agent)) {
      namer.NameOrAddrText(&agent, name);
      toHub = name;
    }
    const std::string attachment = AttachmentText(static_cast<short>(le::get(row, lbmblk::wAttachment)));
    // Added to an unknown hub as well, giving for example "(Unknown), Bkpl 3". An empty attachment
    // adds no comma.
    if (!attachment.empty()) toHub += ", " + attachment;

    // Every cell is written, an empty text too: nothing of an earlier
    // rendering stays in a row.
    const std::string cells[kRecommendCols] = {
        Format("%lu", static_cast<unsigned long>(le::get(row, lbmblk::dwPriority))),
        device,
        fromHub,
        SwitchPortText(namer, ports, static_cast<WORD>(le::get(row, lbmblk::wHomePort))),
        toHub,
        SwitchPortText(namer, ports, static_cast<WORD>(le::get(row, lbmblk::wNewPort))),
        stations,
    };
    // Row 1 holds the headers, so the first recommendation goes to row 2; columns count from 1.
    for (int k = 0; k < kRecommendCols; ++k) sheet.SetCellText(i + 2, k + 1, cells[k].c_str());
  }
  namer.Unlock();
  // Comes after all cells are written. From here on, a sheet row need not match the row of the
  // same index in m_pRows.
  sheet.SortByColumn(1, 0);
  FitSheet(*this);
  return 1;
}

void CRecommendView::FillPrintInfo(BYTE* info) const { TitledInfo(info, Text(IDS_TV_RECOMMEND)); }

void CRecommendView::Print() {
  if (!m_pSheet) return;
  // Left uninitialised because FillPrintInfo zeroes the whole block before setting the title.
  BYTE info[PRINTINFO_SIZE];
  FillPrintInfo(info);
  m_pSheet->Print(info);
}

void CRecommendView::SaveAsTab(CWnd* parent) {
  if (!m_pSheet) return;
  BYTE info[PRINTINFO_SIZE];
  FillPrintInfo(info);
  m_pSheet->SaveAsTab(parent ? parent : this, info);
}

// Holds the seven column headers and the caption of the recommendation sheet. The two switch port
// columns have the same text under separate ids, so either can be changed alone.
win::StringTable korvel::TrafViewStrings() {
  return {{IDS_TV_MOVEDEVICE, "Move Device"},
          {IDS_TV_FROMHUB, "From Hub"},
          {IDS_TV_STATIONS, "# Stations"},
          {IDS_TV_TOHUB, "To Hub"},
          {IDS_TV_FROMPORT, "Connecting To Switch Port"},
          {IDS_TV_TOPORT, "Connecting To Switch Port"},
          {IDS_TV_PRIORITY, "Priority"},
          {IDS_TV_RECOMMEND, "Recommendation"}};
}
