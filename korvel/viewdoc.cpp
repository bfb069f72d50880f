// The view documents' common part: the hidden window, the pop-up blocks,
// the graph commands, the statistics pop-ups, the response callbacks and
// the poll interval table. See viewdoc.h.
#include "korvel/viewdoc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/flomen.h"
#include "include/plenor.h"
#include "korvel/frameutil.h"
#include "korvel/graphvw.h"
#include "korvel/listview.h"
#include "korvel/maputil.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "platform/afx/app.h"
#include "platform/win/codepage.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/procinst.h"

namespace {

// Windows returns the same id for the same string, so a sender and a receiver in different places
// meet through these names alone. Changing a string here cuts the link with any other code that
// registers it.
const UINT s_wmPopupCfg = RegisterWindowMessage("wm_popup_cfg");
const UINT s_wmPopupStat = RegisterWindowMessage("wm_popup_stat");
const UINT s_wmPopupLoc = RegisterWindowMessage("wm_popup_loc");
const UINT s_wmCommunityStat = RegisterWindowMessage("wm_community_stat");

// (item limit, interval) pairs.
struct IntervalPair {
  // The largest item count the pair covers; 0 marks an empty pair, which PopupInterval skips.
  WORD limit = 0;
  WORD interval = 0;
};
// A zero limit in the first pair also means that the table has not been loaded yet.
IntervalPair g_intervals[3];

BYTE g_lastDesc[popupdesc::kSize];
// The descriptors made since the last ForgetPopupDescs, the latest 64.
std::vector<std::vector<BYTE>> g_descs;

// Each callback's procedure instance, made once.
DWORD g_procs[3] = {};

korvel::Documents g_docs;

}  // namespace

korvel::Documents& korvel::Docs() { return g_docs; }
// Clearing the first limit makes the next PopupInterval call read the setting again.
void korvel::ResetPopupIntervals() {
  for (auto& p : g_intervals) p = {};
}
const BYTE* korvel::LastPopupDesc() { return g_lastDesc; }
const std::vector<std::vector<BYTE>>& korvel::PopupDescs() { return g_descs; }
void korvel::ForgetPopupDescs() { g_descs.clear(); }

// ---- CViewDoc ------------------------------------------------------------------

CViewDoc::CViewDoc() {
  // The window has no size and is not shown here; it exists so that the document has a handle to
  // which messages can be posted.
  Create(nullptr, "", WS_OVERLAPPEDWINDOW, RECT{0, 0, 0, 0}, nullptr, nullptr);
}

CViewDoc::~CViewDoc() {
  // PostNcDestroy is overridden to do nothing because the stock MFC frame deletes itself there,
  // which would run this destructor a second time.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

int CViewDoc::Attach(int) { return 1; }
int CViewDoc::GetSelection(char*) { return 3; }
int CViewDoc::GetSelectedAddress(char*, NETADDR*) { return 3; }
void CViewDoc::OnDbChange(const NETADDR*, const char*, const char*, WORD) {}

// ---- CDeviceViewDoc ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDeviceViewDoc, CViewDoc)
ON_REGISTERED_MESSAGE(s_wmPopupCfg, CDeviceViewDoc::OnPopupCfg)
ON_REGISTERED_MESSAGE(s_wmPopupStat, CDeviceViewDoc::OnPopupStat)
ON_REGISTERED_MESSAGE(s_wmPopupLoc, CDeviceViewDoc::OnPopupLoc)
END_MESSAGE_MAP()

CDeviceViewDoc::CDeviceViewDoc(WORD kind, const NETADDR* addr) : m_wKind(kind) {
  if (addr) m_addr = *addr;
}

CDeviceViewDoc::~CDeviceViewDoc() {
  FreeDeviceTable();
}

// A restart goes through the virtual ClosePopups, so a derived document's pop-ups are closed too,
// and the device table is dropped before the pool its entries refer to is replaced.
int CDeviceViewDoc::Attach(int restart) {
  if (restart) ClosePopups();
  delete m_pPool;
  m_pPool = new CGrowArray(devrec::kSize);
  return 1;
}

void CDeviceViewDoc::ClosePopups() { FreeDeviceTable(); }

LRESULT CDeviceViewDoc::OnPopupCfg(WPARAM block, LPARAM) {
  // The block travels as a 16-bit global handle in the WPARAM, so it is narrowed back to a WORD
  // before the list pane gets it.
  if (m_pListView) m_pListView->OnConfigBlock(HGLOBAL{static_cast<WORD>(block)});
  return 1;
}

LRESULT CDeviceViewDoc::OnPopupStat(WPARAM block, LPARAM) {
  if (m_pListView) m_pListView->OnStatsBlock(HGLOBAL{static_cast<WORD>(block)});
  return 1;
}

LRESULT CDeviceViewDoc::OnPopupLoc(WPARAM, LPARAM) { return 1; }

int CDeviceViewDoc::GetSelectedAddress(char* name, NETADDR* addr) {
  if (!m_pListView) return 0;
  const long row = m_pListView->GetSelectedRow();
  if (row < 0) return 0;
  // A domain lists ports of several switches, so the address comes from the selected row. A switch
  // document has one address for all rows and needs the selection only as a condition.
  if (m_wKind == DOC_DOMAIN) {
    std::string text;
    if (!m_pListView->GetRowText(row, &text, nullptr, nullptr, nullptr)) return 0;
    NETADDR a{};
    bTextToAddr(&a, text.c_str());
    if (addr) *addr = a;
    if (name) win::CopyFitted(name, 31, text);
    return 1;
  }
  if (addr) *addr = m_addr;
  if (name) vAddrToText(&m_addr, name, 31);
  return 1;
}

// The switch's name from the device store, else its address text; the
// domain document's domain name.
std::string CDeviceViewDoc::CaptionName() {
  if (m_wKind == DOC_DOMAIN) return m_strDomain;
  // Zeroed so that a lookup that writes nothing still reads as an empty name and falls through to
  // the address text.
  char name[PL_NAME_SIZE] = {};
  vGetDeviceName(&m_addr, name);
  if (!name[0]) vAddrToText(&m_addr, name, sizeof name);
  return name;
}

// The arguments are not needed: the caption is rebuilt through CaptionName, which looks the name
// up afresh.
void CDeviceViewDoc::OnDbChange(const NETADDR*, const char*, const char*, WORD) {
  if (m_pListView) m_pListView->UpdateCaption();
}

// Adds or removes the selected port's series and returns 1 once the graph pane has been called, 0
// if anything needed is absent. Only a missing selection is reported to the user.
int CDeviceViewDoc::GraphCommand(bool add) {
  if (!m_pListView || !m_pGraphView) return 0;
  const long row = m_pListView->GetSelectedRow();
  if (row < 0) {
    iFrameStringBox(IDS_LV013, nullptr, MB_OK);
    return 0;
  }
  std::string addrText, name, slotText, portText;
  if (!m_pListView->GetRowText(row, &addrText, &name, &slotText, &portText)) return 0;
  const int slot = std::atoi(slotText.c_str()), port = std::atoi(portText.c_str());
  // An unconnected port cannot be added from either document. Removal is refused only in a switch
  // document; a domain document still lets it through.
  if (name == "Unconnected" && (add || m_wKind == DOC_SWITCH)) return 0;
  NETADDR addr = m_addr;
  if (m_wKind == DOC_DOMAIN) bTextToAddr(&addr, addrText.c_str());
  WORD kind;
  // The kinds match the numbers ShowUtilization and ShowErrors pass to ShowGraph: 1 for
  // utilization, 2 for errors.
  if (m_wUtil)
    kind = 1;
  else if (m_wErrors)
    kind = 2;
  else
    return 0;
  if (add)
    m_pGraphView->AddGraph(this, kind, &addr, 2, slot, port, name.c_str());
  else
    m_pGraphView->RemoveSeries(kind, &addr, slot, port);
  return 1;
}

void CDeviceViewDoc::AddToGraph() { GraphCommand(true); }
void CDeviceViewDoc::DeleteFromGraph() { GraphCommand(false); }

// The two commands set the flags (one of them always set), so the check
// marks and the graph that Add To Graph uses follow the graph shown.
void CDeviceViewDoc::ShowUtilization() {
  m_wUtil = 1;
  m_wErrors = 0;
  if (m_pGraphView) m_pGraphView->ShowGraph(1);
  if (CWnd* frame = AfxGetMainWnd()) static_cast<CFrameWnd*>(frame)->RecalcLayout();
}

void CDeviceViewDoc::ShowErrors() {
  m_wUtil = 0;
  m_wErrors = 1;
  if (m_pGraphView) m_pGraphView->ShowGraph(2);
  if (CWnd* frame = AfxGetMainWnd()) static_cast<CFrameWnd*>(frame)->RecalcLayout();
}

// ---- Pop-ups ------------------------------------------------------------------------

DWORD OpenDevicePopup(const NETADDR* addr, HWND owner, DWORD callback, DWORD id1, DWORD, DWORD id3, WORD interval,
                      const char* file) {
  // Starts zeroed, so fields not set below, such as the file name when file is null, reach the
  // library as zeros.
  BYTE desc[popupdesc::kSize] = {};
  le::put(desc, popupdesc::hwndOwner, owner.raw());
  le::put(desc, popupdesc::dwCallback, callback);
  NETADDR device{};
  vAssignAddr(&device, addr);
  corvan::WriteAddr(desc, popupdesc::addr.offset, device);
  le::put(desc, popupdesc::dwProfileId1, id1);
  le::put(desc, popupdesc::dwProfileId3, id3);
  le::put(desc, popupdesc::wKind, POPUP_KIND_STATS);
  char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
  WORD word = 0;
  bGetCommunities(&device, read, write, &word);
  le::put(desc, popupdesc::wTimeout, word);
  le::put_text(desc, popupdesc::szReadCommunity, read);
  le::put_text(desc, popupdesc::szWriteCommunity, write);
  if (file) le::put_text(desc, popupdesc::szFile, file);
  // Zero asks for the device's own interval, which must be resolved before the field is written.
  if (interval == 0) vGetPollInterval(&device, &interval);
  le::put(desc, popupdesc::wInterval, interval);
  le::put(desc, popupdesc::wStyle1, 1);
  le::put(desc, popupdesc::wStyle2, 4096);
  le::put(desc, popupdesc::wStyle3, 4096);
  // Both records are taken before the library is called, so they include a pop-up that then fails
  // to open.
  std::memcpy(g_lastDesc, desc, sizeof desc);
  // Dropping the oldest first keeps the list at 64: the 65th descriptor pushes out the first.
  if (g_descs.size() >= 64) g_descs.erase(g_descs.begin());
  g_descs.emplace_back(desc, desc + sizeof desc);
  return dwCreatePopup(desc, 0);
}

DWORD PopupCallback(int kind) {
  // Indexed by the POPUP_CB_ constants, so the order must follow them, and the range check below
  // must grow with the list.
  static constexpr const char* kNames[] = {"BPOPUPSWITCHRESP", "BPOPUPVLANRESP", "BPOPUPCOMMUNITYSTATRESP"};
  if (kind < 0 || kind > 2) return 0;
  // A failed lookup leaves the slot 0 and is tried again on the next call; a success is reused, so
  // repeated pop-ups do not create further instances.
  if (!g_procs[kind]) {
    const HINSTANCE instance = AfxGetInstanceHandle();
    if (PopupRespFn* fn = win::GetProc<PopupRespFn>(instance, kNames[kind]))
      g_procs[kind] = MakeProcInstance(fn, instance);
  }
  return g_procs[kind];
}

DWORD OpenSwitchPopup(const NETADDR* addr, DWORD id1, DWORD id2, DWORD id3) {
  char file[32] = {};
  if (LoadString(hGetUtilInstance(), IDS_KORVEL_INI, file, sizeof file) == 0) std::snprintf(file, sizeof file, "korvel.ini");
  // Interval 0 makes OpenDevicePopup take the device's own.
  return OpenDevicePopup(addr, hGetMainFrameWnd(), PopupCallback(POPUP_CB_SWITCH), id1, id2, id3, 0, file);
}

// Returns the interval of the first pair, in stored order, whose limit is at least items. With
// "50,60,200,300", 50 items give 60, 51 give 300 and 201 pass every limit and give 120. The pairs
// are not sorted, so the setting must list rising limits for the closest one to win.
WORD PopupInterval(WORD items) {
  if (g_intervals[0].limit == 0) {
    // Set before the setting is read, so an empty text leaves 100 items at 120 in force and marks
    // the table as loaded.
    g_intervals[0] = {100, 120};
    char text[150] = {};
    bGetGeneralKey(IDS_KEY_SWSTAT_POLL, text, sizeof text);
    // Three pairs at most; further tokens have no place.
    std::string all = text;
    std::size_t at = 0;
    for (int token = 0; token < 6 && at <= all.size(); ++token) {
      const std::size_t comma = all.find(',', at);
      const std::string t = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      // An empty token before a comma counts as 0, while an empty last token is skipped and keeps
      // what the slot held: "50," changes the first limit to 50 and leaves its interval at 120.
      if (!t.empty() || comma != std::string::npos) {
        const WORD v = static_cast<WORD>(std::strtoul(t.c_str(), nullptr, 10));
        // Even tokens are limits and odd ones intervals, so tokens 2 and 3 fill the second pair.
        if (token % 2 == 0)
          g_intervals[token / 2].limit = v;
        else
          g_intervals[token / 2].interval = v;
      }
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  for (const auto& p : g_intervals)
    if (p.limit >= items && p.limit != 0) return p.interval;
  return 120;
}

// ---- Response callbacks ---------------------------------------------------------------

namespace {
BOOL PostBlocks(CDeviceViewDoc* doc, DWORD value, const BYTE* resp) {
  // Without a window nothing is posted and the callback returns 0. Otherwise the blocks are
  // posted, not sent, so the library's call returns before the panes handle them.
  if (!doc || !doc->GetSafeHwnd()) return 0;
  ::PostMessage(doc->GetSafeHwnd(), s_wmPopupCfg, le::get(resp, popupresp::hConfig), static_cast<LPARAM>(value));
  ::PostMessage(doc->GetSafeHwnd(), s_wmPopupStat, le::get(resp, popupresp::hStats), static_cast<LPARAM>(value));
  return 1;
}
}  // namespace

BOOL BPOPUPSWITCHRESP(DWORD value, const BYTE* resp, WORD) {
  // With no response or no main frame there is nothing to deliver, and the call returns 1 without
  // looking at the document.
  if (!resp || !hGetMainFrameWnd()) return 1;
  return PostBlocks(g_docs.sw, value, resp);
}

BOOL BPOPUPVLANRESP(DWORD value, const BYTE* resp, WORD) {
  // The document is looked up on each call, so blocks go to whichever domain document is
  // registered at that moment.
  if (!resp || !hGetMainFrameWnd()) return 1;
  return PostBlocks(g_docs.domain, value, resp);
}

BOOL BPOPUPCOMMUNITYSTATRESP(DWORD value, const BYTE* resp, WORD) {
  // Unlike the other two callbacks, this posts one message, carrying only the hConfig handle, and
  // returns 1 even when no community document is there to receive it.
  if (resp && g_docs.community && g_docs.community->GetSafeHwnd())
    ::PostMessage(g_docs.community->GetSafeHwnd(), s_wmCommunityStat, le::get(resp, popupresp::hConfig),
                  static_cast<LPARAM>(value));
  return 1;
}
