// The community document: every switch of the community as the main
// frame's configuration result lists it, one statistics pop-up per switch
// (swstat.ini), the per-port values they deliver, the community graph's
// switch and domain series fed once per complete cycle, and the periodic
// check of the community's configuration-change counters. See viewdoc.h.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/flomen.h"
#include "include/setkav.h"
#include "include/varhop.h"
#include "korvel/frameutil.h"
#include "korvel/graphvw.h"
#include "korvel/korvel.h"
#include "korvel/listview.h"
#include "korvel/mainfrm.h"
#include "korvel/namer.h"
#include "korvel/objset.h"
#include "korvel/resource.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "platform/afx/app.h"
#include "platform/win/codepage.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/procinst.h"
#include "platform/win/profile.h"
#include "snmp/agentsrv.h"

// Keeps the document's working state in one locked global block and turns asynchronous replies
// into graph points. Validate clears the old collection, OpenPopups builds one record and one
// pop-up per switch and arms a bit mask, and OnCommunityStat stores each delivery and clears that
// switch's bit. When the mask reaches zero it is armed again and FeedGraph sends one number to
// each graphed slot. Record index, pop-up index and mask bit are the same number throughout.
// Separately, ChangePollTick sends a request whose reply goes through OnCommunityChg to
// CheckChanges, which compares it with the kept rows.
UINT CCommunityViewDoc::s_wmCommunityStat = RegisterWindowMessage("wm_community_stat");
UINT CCommunityViewDoc::s_wmCommunityChg = RegisterWindowMessage("wm_community_Chg");

BEGIN_MESSAGE_MAP(CCommunityViewDoc, CViewDoc)
ON_REGISTERED_MESSAGE(CCommunityViewDoc::s_wmCommunityStat, CCommunityViewDoc::OnCommunityStat)
ON_REGISTERED_MESSAGE(CCommunityViewDoc::s_wmCommunityChg, CCommunityViewDoc::OnCommunityChg)
END_MESSAGE_MAP()

namespace {

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
// Handles are kept inside the blocks as 16-bit words, so they are read back through these two
// helpers and written with a WORD-sized store.
HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }
HGLOBAL H(const BYTE* b, std::size_t at) { return HGLOBAL{le::rd16(b, at)}; }

// Takes the smaller of the stored count and what the block can really hold, so a loop bounded by
// it cannot run past the table. A null block, or one too short for its header, counts as empty.
std::size_t Entries(const win::GlobalLockGuard& t, std::size_t size) {
  if (!t || t.size() < cfgtable::kEntriesAt) return 0;
  return std::min<std::size_t>(le::get(t.data(), cfgtable::wCount), (t.size() - cfgtable::kEntriesAt) / size);
}
// Does no range check of its own: i must be below Entries() for the same table and entry size.
const BYTE* EntryAt(const win::GlobalLockGuard& t, std::size_t i, std::size_t size) {
  return t.data() + cfgtable::kEntriesAt + i * size;
}

// The configuration result's tables, locked while the reader lives.
struct ResultTables {
  // The order of these members matters. They are initialised as declared, and the last three read
  // their handles through result, so it has to be locked first.
  win::GlobalLockGuard result, agents, domains, members;
  // A missing or short result gives null handles for the three tables, so callers test the guards
  // they need before using entries.
  explicit ResultTables(HGLOBAL r)
      : result(r),
        agents(result && result.size() >= cfgjobresult::kSize ? H(result.data(), cfgjobresult::hAgents) : HGLOBAL{}),
        domains(result && result.size() >= cfgjobresult::kSize ? H(result.data(), cfgjobresult::hDomains) : HGLOBAL{}),
        members(result && result.size() >= cfgjobresult::kSize ? H(result.data(), cfgjobresult::hMembers) : HGLOBAL{}) {}
};

// Null when there is no main window or it is not a CMainFrame.
HGLOBAL Result() {
  CMainFrame* f = Frame();
  return f ? f->GetConfigResult() : HGLOBAL{};
}

// True makes FeedGraph plot means, false plots sums. A missing file or key means true; a value
// other than "Yes", in whatever case, means false. The setting is read anew on each feed, so an
// edit takes effect with the next complete cycle.
bool Averaging() {
  const std::optional<std::string> path = korvel::SuiteFilePath(IDS_SWSTAT_INI);
  if (!path) return true;
  char key[32] = "Average", value[16] = {};
  LoadString(hGetUtilInstance(), IDS_SWSTAT_AVERAGE, key, sizeof key);
  GetPrivateProfileString("General", key, "Yes", value, sizeof value, path->c_str());
  return strcasecmp(value, "Yes") == 0;
}

// An empty result marks domain slot k as free; AddToGraph and FeedGraph rely on that, as domain
// slots have no separate flag.
std::string SlotName(const BYTE* state, std::size_t k) {
  return std::string(le::get_text(state, le::Field{commstate::kDomainNamesAt + k * commstate::kDomainName,
                                                   commstate::kDomainName}));
}

}  // namespace

// ---- Life ------------------------------------------------------------------------------

CCommunityViewDoc::CCommunityViewDoc(const NETADDR* startup) {
  // The state block stays locked until the destructor, which is what lets m_pState be used
  // everywhere without locking. The methods test it for null because this allocation can fail.
  m_hState = hAllocBlock(UT_BLOCK_FLAGS, commstate::kSize);
  m_pState = static_cast<BYTE*>(lpLockBlock(m_hState));
  // One scratch block for graph values, reused for each value FeedGraph sends.
  m_hValue = hAllocBlock(UT_BLOCK_FLAGS, 80);
  if (!m_pState) return;
  if (startup) corvan::WriteAddr(m_pState, commstate::addr.offset, *startup);
  char text[16] = {};
  // A key that is absent or empty falls back to 30.
  if (!bGetGeneralKey(IDS_KEY_COMMCHG_POLL, text, sizeof text) || !text[0]) std::snprintf(text, sizeof text, "30");
  // The period counts calls of ChangePollTick, not seconds. Text that is no number becomes 0,
  // which makes each tick send a request.
  le::put(m_pState, commstate::wPeriod, static_cast<WORD>(std::strtoul(text, nullptr, 10)));
}

// The handles held inside the state block are released first, since they can no longer be read
// once that block is unlocked and freed. ClearAll likewise has to run while m_pState is still
// valid.
CCommunityViewDoc::~CCommunityViewDoc() {
  ClearAll();
  ClosePopups();
  if (m_pState) {
    HGLOBAL set = H(m_pState, commstate::hChgSet);
    vFreeObjectSet(&set);
    vFreeBlock(H(m_pState, commstate::hLastRows));
    // The saved request is released with vFreeXltrReq, not vFreeBlock as the plain blocks are.
    if (const HGLOBAL saved = H(m_pState, commstate::hSaved)) vFreeXltrReq(saved);
  }
  vFreeBlock(m_hValue);
  vUnlockBlock(m_hState);
  vFreeBlock(m_hState);
  m_pState = nullptr;
}

// Gives 0 both for an index out of range and for a switch whose pop-up is not open.
DWORD CCommunityViewDoc::Popup(int i) const {
  if (!m_pState || i < 0 || i >= static_cast<int>(commstate::kMaxSwitches)) return 0;
  return le::rd32(m_pState, commstate::kPopupsAt + 4 * static_cast<std::size_t>(i));
}
WORD CCommunityViewDoc::SwitchCount() const {
  return m_pState ? static_cast<WORD>(le::get(m_pState, commstate::wSwitches)) : 0;
}
WORD CCommunityViewDoc::Graphed() const {
  return m_pState ? static_cast<WORD>(le::get(m_pState, commstate::wGraphed)) : 0;
}

// Returns the values in row order without their ports. A value block is a run of 8-byte pairs, the
// float at 0 and the port at 4, so pair 2 starts at byte 16. The loop ends at the stored count or
// the block's end, whichever comes first.
std::vector<float> CCommunityViewDoc::Values(int record) const {
  std::vector<float> out;
  if (!m_pState || record < 0 || record >= SwitchCount()) return out;
  win::GlobalLockGuard recs(H(m_pState, commstate::hRecords));
  if (!recs) return out;
  const BYTE* r = recs.data() + static_cast<std::size_t>(record) * commrec::kSize;
  win::GlobalLockGuard v(H(r, commrec::hValues));
  const WORD n = static_cast<WORD>(le::get(r, commrec::wValues));
  for (WORD i = 0; v && i < n && (i + 1u) * 8 <= v.size(); ++i)
    out.push_back(le::rdf32(v.data(), 8u * i));
  return out;
}

// Searches the same pairs for the port and takes the first match. Port 0 stands for no port. Since
// 0 is also the answer for an unknown record or port, the caller cannot tell a missing value from
// a real zero.
float CCommunityViewDoc::PortValue(int record, WORD port) const {
  if (!m_pState || record < 0 || record >= SwitchCount() || port == 0) return 0;
  win::GlobalLockGuard recs(H(m_pState, commstate::hRecords));
  if (!recs) return 0;
  const BYTE* r = recs.data() + static_cast<std::size_t>(record) * commrec::kSize;
  win::GlobalLockGuard v(H(r, commrec::hValues));
  const WORD n = static_cast<WORD>(le::get(r, commrec::wValues));
  for (WORD i = 0; v && i < n && (i + 1u) * 8 <= v.size(); ++i)
    if (le::rd32(v.data(), 8u * i + 4) == port) return le::rdf32(v.data(), 8u * i);
  return 0;
}

void CCommunityViewDoc::FreeRecords() {
  if (!m_pState) return;
  // Goes through the full pop-up array rather than SwitchCount() entries, and zeroes each handle
  // so that a second call destroys nothing twice.
  for (std::size_t i = 0; i < commstate::kMaxSwitches; ++i) {
    const DWORD h = le::rd32(m_pState, commstate::kPopupsAt + 4 * i);
    if (h) vDestroyPopup(h);
    le::wr32(m_pState, commstate::kPopupsAt + 4 * i, 0);
  }
  const HGLOBAL recs = H(m_pState, commstate::hRecords);
  {
    // The value blocks hang off the records, so they go first, while wSwitches still holds the
    // count. The inner scope unlocks the record block before it is freed.
    win::GlobalLockGuard g(recs);
    for (WORD i = 0; g && i < SwitchCount(); ++i) vFreeBlock(H(g.data() + i * commrec::kSize, commrec::hValues));
  }
  vFreeBlock(recs);
  le::put(m_pState, commstate::hRecords, 0);
  le::put(m_pState, commstate::wSwitches, 0);
}

// Releases the member lists that BuildMembers made for the domain slots. Zeroing each handle keeps
// a repeated call harmless.
void CCommunityViewDoc::FreeMembers() {
  if (!m_pState) return;
  for (std::size_t k = 0; k < commstate::kSlots; ++k) {
    vFreeBlock(H(m_pState, commstate::kMembersAt + 2 * k));
    le::wr16(m_pState, commstate::kMembersAt + 2 * k, 0);
  }
}

// What a collection left: the pop-ups and records, the graphs and the
// list, the member lists, the mask, the slots and the first-cycle flag.
void CCommunityViewDoc::ClearAll() {
  // The records and the member lists must go together: FeedGraph caches record indexes in the
  // member lists, and those would point at the wrong switches after a new collection.
  FreeRecords();
  if (m_pGraphView) m_pGraphView->DeleteAllGraphs();
  if (m_pListView) m_pListView->ClearRows();
  m_dwGraph = 0;
  FreeMembers();
  if (!m_pState) return;
  le::put(m_pState, commstate::dwMaskLow, 0);
  le::put(m_pState, commstate::dwMaskHigh, 0);
  le::put(m_pState, commstate::wGraphed, 0);
  // Clears in one sweep whatever commstate lays out from the switch flags up to wBoxOpen, so
  // moving a field into or out of that stretch changes what survives. wBoxOpen itself is left as
  // it is.
  std::memset(m_pState + commstate::kSwitchFlagsAt, 0, commstate::wBoxOpen.offset - commstate::kSwitchFlagsAt);
  std::memset(m_pState + commstate::kSwitchAddrsAt, 0, commstate::kSlots * NETADDR_SIZE);
  le::put(m_pState, commstate::wFirstCycle, 0);
}

// Empties the two views only; the pop-ups themselves are destroyed in FreeRecords.
void CCommunityViewDoc::ClosePopups() {
  if (m_pGraphView) m_pGraphView->DeleteAllGraphs();
  if (m_pListView) m_pListView->ClearRows();
}

// ---- Validation and the pop-ups -----------------------------------------------------------

int CCommunityViewDoc::Validate(int mode) {
  m_wMode = static_cast<WORD>(mode);
  // A validation of before is cleared first: no pop-up twice, no series twice.
  ClearAll();
  // The busy state outlasts this call. OnCommunityStat ends it when the first cycle completes, and
  // wFirstCycle at 0 is what tells it to.
  vBeginBusy();
  if (m_pState) le::put(m_pState, commstate::wFirstCycle, 0);
  m_strStatus = "Getting Configuration...";
  if (m_pListView) {
    m_pListView->UpdateCaption();
    m_pListView->Build();
  }
  // Must precede RefreshViews, which looks up the start switch's number in the records made here.
  OpenPopups();
  CMainFrame* frame = Frame();
  if (frame) ++frame->m_wPopupCreating;
  RefreshViews();
  if (frame) --frame->m_wPopupCreating;
  return 1;
}

// Builds the records from the agents table in table order and opens a pop-up for each. Without a
// main frame or an agents table it leaves the cleared state untouched.
void CCommunityViewDoc::OpenPopups() {
  if (!m_pState) return;
  CMainFrame* frame = Frame();
  ResultTables t(Result());
  if (!frame || !t.agents) return;
  // The community list shows the first 36 entries; so many are kept.
  const std::size_t n = std::min(Entries(t.agents, cfgagent::kSize), commstate::kMaxSwitches);
  // The first agent of kind 2 becomes the address ChangePollTick asks. The search covers the whole
  // table, beyond the entries kept as records, and leaves pollAddr alone when there is none.
  for (std::size_t i = 0; i < Entries(t.agents, cfgagent::kSize); ++i)
    if (le::get(EntryAt(t.agents, i, cfgagent::kSize), cfgagent::wKind) == 2) {
      std::memcpy(m_pState + commstate::pollAddr.offset, EntryAt(t.agents, i, cfgagent::kSize) + cfgagent::addr.offset,
                  NETADDR_SIZE);
      break;
    }
  // An empty table allocates nothing; the null handle and a count of 0 are then stored as the
  // valid empty state.
  const HGLOBAL recs = n ? hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(n * commrec::kSize)) : HGLOBAL{};
  win::GlobalLockGuard r(recs);
  if (n && !r) {
    vFreeBlock(recs);
    return;
  }
  // Block and count are stored before the first pop-up opens, so FindRecord can match a device as
  // soon as its pop-up delivers.
  le::put(m_pState, commstate::hRecords, recs.raw());
  le::put(m_pState, commstate::wSwitches, static_cast<WORD>(n));
  const WORD interval = PopupInterval(static_cast<WORD>(n));
  char file[32] = "swstat.ini";
  LoadString(hGetUtilInstance(), IDS_SWSTAT_INI, file, sizeof file);
  ++frame->m_wPopupCreating;
  // Stops opening when the frame starts to close; the pop-up slots not reached stay 0.
  for (std::size_t i = 0; i < n && !frame->m_wClosing; ++i) {
    const NETADDR a = corvan::ReadAddr(EntryAt(t.agents, i, cfgagent::kSize), cfgagent::addr.offset);
    corvan::WriteAddr(r.data() + i * commrec::kSize, commrec::addr.offset, a);
    // Each switch with its own communities from the device store, the
    // suite's defaults when it has none.
    char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
    WORD timeout = 0;
    bGetCommunities(&a, read, write, &timeout);
    CAgentSrv* srv = frame->m_pAgentSrv;
    DWORD id1 = 0, id2 = 0, id3 = 0;
    if (srv) {
      // The order is fixed: the server is pointed at this switch with its own communities, then
      // the switch is identified, and only then are the profile ids read. Without a server the ids
      // stay 0 and the pop-up is opened all the same.
      srv->vAssignNewTarget(&a, read, write, timeout, 0, 0, 0, 3, nullptr);
      iIdentifyWithRetry(srv, nullptr);
      srv->vGetProfileIds(&id1, &id2, &id3);
    }
    const DWORD h = OpenDevicePopup(&a, frame->GetSafeHwnd(), PopupCallback(POPUP_CB_COMMUNITY), id1, id2, id3, interval, file);
    le::wr32(m_pState, commstate::kPopupsAt + 4 * i, h);
  }
  --frame->m_wPopupCreating;
  // One bit per switch still to deliver. With 3 switches the mask is 7; with 36 the low word is
  // 0xFFFFFFFF and the high word 0xF. A count of 64 is handled apart because shifting a 64-bit
  // value by 64 is undefined.
  const std::uint64_t mask = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  le::put(m_pState, commstate::dwMaskLow, static_cast<DWORD>(mask));
  le::put(m_pState, commstate::dwMaskHigh, static_cast<DWORD>(mask >> 32));
}

// Draws the start switch as the first series and enters it in slot 0 without looking for a free
// one, which relies on ClearAll having emptied the slots.
int CCommunityViewDoc::RefreshViews() {
  if (!m_pState || !m_pGraphView) return 1;
  const NETADDR start = corvan::ReadAddr(m_pState, commstate::addr.offset);
  char name[64] = {};
  if (CMainFrame* f = Frame(); f && f->m_pNamer)
    f->NameOfAddress(&start, name);
  else
    vAddrToText(&start, name);
  const WORD number = SwitchNumber(&start);
  int series = -1;
  const DWORD h = m_pGraphView->AddDomainGraph(m_pGraphView->GetParent(), 1, &start, 1, number, name, &series);
  m_dwGraph = h;
  // If no series was created, slot 0 stays free and wGraphed does not count it.
  if (series >= 0) {
    le::wr16(m_pState, commstate::kSwitchFlagsAt, 1);
    le::wr16(m_pState, commstate::kSwitchIdsAt, static_cast<WORD>(series));
    corvan::WriteAddr(m_pState, commstate::kSwitchAddrsAt, start);
    le::put(m_pState, commstate::wGraphed, le::get(m_pState, commstate::wGraphed) + 1);
  }
  m_pGraphView->ShowGraph(1);
  return 1;
}

void CCommunityViewDoc::Restart(int) {
  ClearAll();
  if (m_pState) {
    le::put(m_pState, commstate::wBoxOpen, 0);
    le::put(m_pState, commstate::wLastCount, 0);
    // With no kept rows, the next CheckChanges takes its rows as a new baseline instead of
    // reporting the differences as a change.
    vFreeBlock(H(m_pState, commstate::hLastRows));
    le::put(m_pState, commstate::hLastRows, 0);
    le::put(m_pState, commstate::wPollTicks, 0);
  }
  // The start address is not touched by ClearAll, so the new configuration job begins from the
  // same switch as before.
  if (CMainFrame* f = Frame(); f && m_pState) {
    const NETADDR start = corvan::ReadAddr(m_pState, commstate::addr.offset);
    f->StartConfigJob(&start);
  }
}

// ---- Look-ups ----------------------------------------------------------------------------

int CCommunityViewDoc::FindRecord(const NETADDR* addr) const {
  // Linear search by address; the index found is also the switch's pop-up index and mask bit.
  // Gives -1 when there is no record.
  if (!m_pState || !addr) return -1;
  win::GlobalLockGuard r(H(m_pState, commstate::hRecords));
  for (WORD i = 0; r && i < SwitchCount(); ++i) {
    const NETADDR a = corvan::ReadAddr(r.data() + i * commrec::kSize, commrec::addr.offset);
    if (bIsAddrEqual(&a, addr)) return i;
  }
  return -1;
}

// Numbers count from 1, so record 0 is switch 1; 0xFFFF means the address has no record.
WORD CCommunityViewDoc::SwitchNumber(const NETADDR* addr) const {
  const int i = FindRecord(addr);
  return i < 0 ? 0xFFFF : static_cast<WORD>(i + 1);
}

// Domain numbers start at 101, so index 4 gives 105. This keeps them clear of the switch numbers,
// which share the same argument of the graph calls.
int CCommunityViewDoc::DomainNumber(const char* name) const {
  CMainFrame* f = Frame();
  int index = -1;
  if (!f || !f->FindDomain(name, nullptr, &index)) return -1;
  return index + 101;
}

// Resolves a list cell's text by formatting each agent as the namer shows it and comparing
// exactly, case included. If two agents show the same text, the first in the table wins. The whole
// agents table is searched, so an address can be found that has no record.
int CCommunityViewDoc::SwitchByName(const char* name, NETADDR* addr) {
  CMainFrame* f = Frame();
  if (!name || !f || !f->m_pNamer) return 0;
  ResultTables t(Result());
  if (!t.agents) return 0;
  // There is no return between Lock and Unlock; the loop leaves through found so that the namer is
  // always unlocked.
  f->m_pNamer->Lock();
  int found = 0;
  for (std::size_t i = 0; i < Entries(t.agents, cfgagent::kSize) && !found; ++i) {
    const NETADDR a = corvan::ReadAddr(EntryAt(t.agents, i, cfgagent::kSize), cfgagent::addr.offset);
    char text[NM_TEXT_SIZE + 8] = {};
    f->m_pNamer->NameOrAddrText(&a, text);
    if (std::strcmp(text, name) != 0) continue;
    if (addr) *addr = a;
    found = 1;
  }
  f->m_pNamer->Unlock();
  return found;
}

// The selected cell's text and column: 0 nothing selected.
int CCommunityViewDoc::Selected(std::string* text, LONG* col) {
  if (!m_pListView) return 0;
  LONG r = 0, c = 0;
  m_pListView->GetSelection(&r, &c);
  // Only row and column both at 0 count as no selection. A single 0 is raised to 1, so row 0,
  // column 3 reads the cell at row 1, column 3.
  if (r == 0 && c == 0) return 0;
  if (r == 0) r = 1;
  if (c == 0) c = 1;
  char buf[50] = {};
  m_pListView->GetCellText(r, c, buf, sizeof buf);
  if (text) *text = buf;
  if (col) *col = c;
  return 1;
}

// Column 1 holds domains and the other columns switches. The result is 1 for a domain cell, 2 for
// a switch cell and 0 for no selection; name is filled for a domain only.
int CCommunityViewDoc::GetSelection(char* name) {
  std::string text;
  LONG col = 0;
  if (!Selected(&text, &col)) return 0;
  if (col != 1) return 2;
  if (name) win::CopyFitted(name, 31, text);
  return 1;
}

// The counterpart of GetSelection with the codes swapped: 1 for a switch cell, 2 for a domain
// cell.
int CCommunityViewDoc::GetSelectedAddress(char* name, NETADDR* addr) {
  std::string text;
  LONG col = 0;
  if (!Selected(&text, &col)) return 0;
  if (col == 1) return 2;
  if (name) win::CopyFitted(name, 31, text);
  // addr is written only if the name resolves; the return value tells the kind of cell, not
  // whether the address was found.
  if (addr) SwitchByName(text.c_str(), addr);
  return 1;
}

// ---- The graph -------------------------------------------------------------------------------

HGLOBAL CCommunityViewDoc::BuildMembers(const char* domain) {
  // Returns a new block that the caller owns, or a null handle if the domain or the tables are
  // missing or memory runs out. AddToGraph hands the block to a slot, from which DeleteFromGraph
  // or FreeMembers releases it.
  CMainFrame* f = Frame();
  BYTE e[cfgdomain::kSize] = {};
  if (!f || !f->FindDomain(domain, e, nullptr)) return HGLOBAL{};
  const DWORD id = le::get(e, cfgdomain::dwId);
  ResultTables t(Result());
  if (!t.members || !t.agents) return HGLOBAL{};
  // Every membership entry of the domain has its member.
  std::size_t n = 0;
  // Counts first so the block can be sized exactly. The filling loop below must keep the same test
  // on dwDomain, or it would write past the end.
  for (std::size_t m = 0; m < Entries(t.members, cfgmember::kSize); ++m)
    if (le::get(EntryAt(t.members, m, cfgmember::kSize), cfgmember::dwDomain) == id) ++n;
  const HGLOBAL list = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(commmember::kMembersAt + n * commmember::kSize));
  win::GlobalLockGuard g(list);
  if (!g) {
    vFreeBlock(list);
    return HGLOBAL{};
  }
  WORD written = 0;
  for (std::size_t m = 0; m < Entries(t.members, cfgmember::kSize); ++m) {
    const BYTE* me = EntryAt(t.members, m, cfgmember::kSize);
    if (le::get(me, cfgmember::dwDomain) != id) continue;
    BYTE* out = g.data() + commmember::kMembersAt + written * commmember::kSize;
    le::put(out, commmember::wFirst, le::get(me, cfgmember::wSlot));
    le::put(out, commmember::wPort, le::get(me, cfgmember::wPort));
    // 0xFFFF marks the record index as not yet looked up; FeedGraph fills it in on first use.
    le::put(out, commmember::wSwitch, 0xFFFF);
    for (std::size_t a = 0; a < Entries(t.agents, cfgagent::kSize); ++a) {
      const BYTE* ae = EntryAt(t.agents, a, cfgagent::kSize);
      // Members and agents are joined by the bytes of the switch id, as the address to be stored
      // is known only from the agents table.
      if (std::memcmp(ae + cfgagent::switchId.offset, me + cfgmember::switchId.offset, CJ_SWITCH_ID_SIZE) != 0)
        continue;
      std::memcpy(out + commmember::addr.offset, ae + cfgagent::addr.offset, NETADDR_SIZE);
      break;
    }
    ++written;
  }
  le::put(g.data(), commmember::wCount, written);
  return list;
}

void CCommunityViewDoc::AddToGraph() {
  std::string text;
  LONG col = 0;
  if (!Selected(&text, &col)) {
    iFrameStringBox(IDS_LV045, nullptr, MB_OK);
    return;
  }
  if (!m_pGraphView || !m_pState) return;
  const NETADDR start = corvan::ReadAddr(m_pState, commstate::addr.offset);
  CWnd* parent = m_pGraphView->GetParent();
  if (col == 1) {
    // The check for a duplicate comes before the series is drawn, so a refusal leaves the graph as
    // it was.
    for (std::size_t k = 0; k < commstate::kSlots; ++k)
      if (SlotName(m_pState, k) == text) {
        iFrameStringBox(IDS_LV011, nullptr, MB_OK);
        return;
      }
    int series = -1;
    const DWORD h =
        m_pGraphView->AddDomainGraph(parent, 1, &start, 2, DomainNumber(text.c_str()), text.c_str(), &series);
    // Both signs of failure are tested before a slot is taken, so a used slot always has a series
    // id.
    if (h == static_cast<DWORD>(-1) || series < 0) return;
    for (std::size_t k = 0; k < commstate::kSlots; ++k) {
      if (!SlotName(m_pState, k).empty()) continue;
      // Cut one short of the field to leave room for the terminating zero. Storing the name is
      // also what marks the slot as used.
      le::put_text(m_pState, le::Field{commstate::kDomainNamesAt + k * commstate::kDomainName, commstate::kDomainName},
                   text.substr(0, commstate::kDomainName - 1));
      le::wr16(m_pState, commstate::kDomainIdsAt + 2 * k, static_cast<WORD>(series));
      // The list may be null when it cannot be built; FeedGraph then plots 0 for the domain.
      le::wr16(m_pState, commstate::kMembersAt + 2 * k, BuildMembers(text.c_str()).raw());
      le::put(m_pState, commstate::wGraphed, le::get(m_pState, commstate::wGraphed) + 1);
      return;
    }
    // No free slot: the series is drawn but nothing is kept.
    return;
  }
  NETADDR addr{};
  if (!SwitchByName(text.c_str(), &addr)) return;
  for (std::size_t k = 0; k < commstate::kSlots; ++k) {
    const NETADDR a = corvan::ReadAddr(m_pState, commstate::kSwitchAddrsAt + k * NETADDR_SIZE);
    // The flag is tested along with the address because it, not the address, says whether a switch
    // slot is in use.
    if (le::rd16(m_pState, commstate::kSwitchFlagsAt + 2 * k) && bIsAddrEqual(&a, &addr)) {
      iFrameStringBox(IDS_LV011, nullptr, MB_OK);
      return;
    }
  }
  int series = -1;
  const DWORD h = m_pGraphView->AddDomainGraph(parent, 1, &addr, 2, SwitchNumber(&addr), text.c_str(), &series);
  if (h == static_cast<DWORD>(-1) || series < 0) return;
  for (std::size_t k = 0; k < commstate::kSlots; ++k) {
    if (le::rd16(m_pState, commstate::kSwitchFlagsAt + 2 * k)) continue;
    le::wr16(m_pState, commstate::kSwitchFlagsAt + 2 * k, 1);
    le::wr16(m_pState, commstate::kSwitchIdsAt + 2 * k, static_cast<WORD>(series));
    corvan::WriteAddr(m_pState, commstate::kSwitchAddrsAt + k * NETADDR_SIZE, addr);
    le::put(m_pState, commstate::wGraphed, le::get(m_pState, commstate::wGraphed) + 1);
    return;
  }
}

void CCommunityViewDoc::DeleteFromGraph() {
  std::string text;
  LONG col = 0;
  if (!Selected(&text, &col)) {
    iFrameStringBox(IDS_LV045, nullptr, MB_OK);
    return;
  }
  // At least one series stays on the graph, so a request to delete the last one is ignored.
  if (!m_pGraphView || !m_pState || Graphed() <= 1) return;
  const NETADDR start = corvan::ReadAddr(m_pState, commstate::addr.offset);
  // A series the graph view keeps (its last one) stays graphed and fed.
  if (col == 1) {
    for (std::size_t k = 0; k < commstate::kSlots; ++k) {
      if (SlotName(m_pState, k) != text) continue;
      // A domain series is known by the start address and its domain number, as it was when added;
      // a switch series goes by its own address. The slot is released only after the view has
      // agreed.
      if (!m_pGraphView->RemoveSeries(1, &start, 0, DomainNumber(text.c_str()))) return;
      // The zeroed name frees the slot. The member list goes with it, or the next domain put here
      // would overwrite the handle and lose the block.
      std::memset(m_pState + commstate::kDomainNamesAt + k * commstate::kDomainName, 0, commstate::kDomainName);
      vFreeBlock(H(m_pState, commstate::kMembersAt + 2 * k));
      le::wr16(m_pState, commstate::kMembersAt + 2 * k, 0);
      le::put(m_pState, commstate::wGraphed, le::get(m_pState, commstate::wGraphed) - 1);
      return;
    }
    return;
  }
  NETADDR addr{};
  if (!SwitchByName(text.c_str(), &addr)) return;
  for (std::size_t k = 0; k < commstate::kSlots; ++k) {
    const NETADDR a = corvan::ReadAddr(m_pState, commstate::kSwitchAddrsAt + k * NETADDR_SIZE);
    if (!le::rd16(m_pState, commstate::kSwitchFlagsAt + 2 * k) || !bIsAddrEqual(&a, &addr)) continue;
    if (!m_pGraphView->RemoveSeries(1, &addr, 0, SwitchNumber(&addr))) return;
    // Clearing the flag frees the slot for AddToGraph and takes it out of FeedGraph's round.
    le::wr16(m_pState, commstate::kSwitchFlagsAt + 2 * k, 0);
    std::memset(m_pState + commstate::kSwitchAddrsAt + k * NETADDR_SIZE, 0, NETADDR_SIZE);
    le::put(m_pState, commstate::wGraphed, le::get(m_pState, commstate::wGraphed) - 1);
    return;
  }
}

LRESULT CCommunityViewDoc::OnCommunityStat(WPARAM block, LPARAM) {
  if (!m_pState) return 1;
  {
    win::GlobalLockGuard b(HGLOBAL{static_cast<WORD>(block)});
    // The size is checked before any field is read, and a block in another state than rows is
    // ignored, leaving the switch's bit set.
    if (!b || b.size() < popupdata::kSize || le::get(b.data(), popupdata::wState) != popupdata::kStateRows) return 1;
    win::GlobalLockGuard rows(H(b.data(), popupdata::hRows));
    if (!rows) return 1;
    const NETADDR device = corvan::ReadAddr(b.data(), popupdata::addr.offset);
    const int i = FindRecord(&device);
    // A block from an address that is no switch record is not ours.
    if (i < 0) return 1;
    const std::size_t stride = popuprow::Size(le::get(b.data(), popupdata::wStride));
    // Limits the stated row count to what the block holds: 12 rows claimed in 1000 bytes at a
    // stride of 100 become 10.
    const WORD count = static_cast<WORD>(std::min<std::size_t>(le::get(b.data(), popupdata::wRowCount), rows.size() / stride));
    win::GlobalLockGuard recs(H(m_pState, commstate::hRecords));
    if (!recs) return 1;
    BYTE* r = recs.data() + static_cast<std::size_t>(i) * commrec::kSize;
    HGLOBAL values = H(r, commrec::hValues);
    // The old block is reused if it is large enough at 8 bytes per row, so 24 rows need 192 bytes.
    // At least 8 bytes are requested, so a delivery without rows still gets a block.
    if (!values || GlobalSize(values) < count * 8u) {
      vFreeBlock(values);
      values = hAllocBlock(UT_BLOCK_FLAGS, std::max<DWORD>(8, count * 8u));
      // The handle goes into the record before the lock is tried, so the record owns the block
      // even if locking fails.
      le::put(r, commrec::hValues, values.raw());
    }
    win::GlobalLockGuard v(values);
    if (!v) {
      le::put(r, commrec::wValues, 0);
      return 1;
    }
    // Each row's value and its port: the row's second text when the file
    // names the port there, else the row's place (rows come in port order).
    for (WORD k = 0; k < count; ++k) {
      const BYTE* row = rows.data() + k * stride;
      // Copies the float's 32 bits unchanged; Values and PortValue read them back as a float.
      le::wr32(v.data(), 8u * k, le::rd32(row, popuprow::kFloatAt));
      const std::string text(le::get_text(row, popuprow::Text(1)));
      // A second text of "7" gives port 7. Empty or non-numeric text gives 0 here, so the third
      // row then becomes port 3.
      const unsigned long port = text.empty() ? 0 : std::strtoul(text.c_str(), nullptr, 10);
      le::wr32(v.data(), 8u * k + 4, port ? static_cast<DWORD>(port) : k + 1u);
    }
    le::put(r, commrec::wValues, count);
    std::uint64_t mask = (std::uint64_t{le::get(m_pState, commstate::dwMaskHigh)} << 32) | le::get(m_pState, commstate::dwMaskLow);
    // With three switches waiting, the mask is 7, and a delivery for record 1 leaves 5. A second
    // delivery from the same switch within the cycle just replaces its values.
    if (i < 64) mask &= ~(std::uint64_t{1} << i);
    le::put(m_pState, commstate::dwMaskLow, static_cast<DWORD>(mask));
    le::put(m_pState, commstate::dwMaskHigh, static_cast<DWORD>(mask >> 32));
  }
  // While a bit is left the cycle is incomplete and nothing is plotted, so the points of one feed
  // belong to the same round of deliveries.
  if (le::get(m_pState, commstate::dwMaskLow) || le::get(m_pState, commstate::dwMaskHigh)) return 1;
  // Runs once per validation and closes the busy state opened in Validate.
  if (!le::get(m_pState, commstate::wFirstCycle)) {
    le::put(m_pState, commstate::wFirstCycle, 1);
    m_strStatus = "";
    vEndBusy();
  }
  const std::size_t n = SwitchCount();
  const std::uint64_t all = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  le::put(m_pState, commstate::dwMaskLow, static_cast<DWORD>(all));
  le::put(m_pState, commstate::dwMaskHigh, static_cast<DWORD>(all >> 32));
  FeedGraph();
  return 1;
}

// Sends one point for each used slot, switches first and then domains. A slot without data gets 0,
// so the series advance together.
void CCommunityViewDoc::FeedGraph() {
  if (!m_pState || !m_pGraphView) return;
  const bool average = Averaging();
  // The graph takes whole numbers: the cast cuts toward zero, so 12.9 is sent as 12. The inner
  // scope unlocks the block before its handle is passed on.
  auto put = [&](double value, WORD series) {
    {
      win::GlobalLockGuard g(m_hValue);
      if (!g) return;
      le::wr32(g.data(), 0, static_cast<DWORD>(static_cast<std::int32_t>(value)));
    }
    m_pGraphView->PutGraphValue(m_hValue, series);
  };
  std::vector<std::vector<float>> values(SwitchCount());
  for (WORD i = 0; i < SwitchCount(); ++i) values[i] = Values(i);
  for (std::size_t k = 0; k < commstate::kSlots; ++k) {
    if (!le::rd16(m_pState, commstate::kSwitchFlagsAt + 2 * k)) continue;
    const NETADDR a = corvan::ReadAddr(m_pState, commstate::kSwitchAddrsAt + k * NETADDR_SIZE);
    const int i = FindRecord(&a);
    double sum = 0;
    std::size_t n = 0;
    if (i >= 0)
      for (float f : values[static_cast<std::size_t>(i)]) sum += f, ++n;
    // Ports with 10, 20 and 30 plot as 20 when averaging and as 60 otherwise. The test on n avoids
    // dividing by zero.
    if (average) sum = n ? sum / static_cast<double>(n) : 0;
    put(sum, le::rd16(m_pState, commstate::kSwitchIdsAt + 2 * k));
  }
  for (std::size_t k = 0; k < commstate::kSlots; ++k) {
    if (SlotName(m_pState, k).empty()) continue;
    win::GlobalLockGuard m(H(m_pState, commstate::kMembersAt + 2 * k));
    const WORD n = m ? static_cast<WORD>(le::get(m.data(), commmember::wCount)) : 0;
    double sum = 0;
    for (WORD j = 0; j < n; ++j) {
      BYTE* me = m.data() + commmember::kMembersAt + j * commmember::kSize;
      if (le::get(me, commmember::wSwitch) == 0xFFFF) {
        const NETADDR a = corvan::ReadAddr(me, commmember::addr.offset);
        // The record index is looked up once and kept in the member. If there is no record, the -1
        // from FindRecord becomes 0xFFFF again, so the member is skipped below and tried again
        // next cycle.
        le::put(me, commmember::wSwitch, static_cast<WORD>(FindRecord(&a)));
      }
      const WORD i = static_cast<WORD>(le::get(me, commmember::wSwitch));
      // A member without a record, or whose port has no value, adds nothing.
      if (i >= values.size()) continue;
      sum += PortValue(i, static_cast<WORD>(le::get(me, commmember::wPort)));
    }
    // The divisor is the full member count, including members that added nothing: four members
    // with 10, 20, 30 and no value give 15.
    if (average) sum = n ? sum / n : 0;
    put(sum, le::rd16(m_pState, commstate::kDomainIdsAt + 2 * k));
  }
}

// ---- The change poll ---------------------------------------------------------------------------

void CCommunityViewDoc::ChangePollTick() {
  if (!m_pState) return;
  const WORD ticks = static_cast<WORD>(le::get(m_pState, commstate::wPollTicks) + 1);
  le::put(m_pState, commstate::wPollTicks, ticks);
  // With a period of 30, the first 29 ticks end here and the 30th sends the request.
  if (ticks < le::get(m_pState, commstate::wPeriod)) return;
  // Reset before the checks below, so an attempt that fails waits a full period instead of
  // retrying on the next tick.
  le::put(m_pState, commstate::wPollTicks, 0);
  CMainFrame* f = Frame();
  CAgentSrv* srv = f ? f->m_pAgentSrv : nullptr;
  if (!srv) return;
  const NETADDR agent = corvan::ReadAddr(m_pState, commstate::pollAddr.offset);
  HGLOBAL set = H(m_pState, commstate::hChgSet);
  char objects[OS_KEYBUF_SIZE];
  WORD count = 0;
  const BOOL loaded = bLoadChangeSet(srv, agent, &set, objects, &count);
  // Stored even if loading failed, since the call takes the handle by address and may have
  // replaced it.
  le::put(m_pState, commstate::hChgSet, set.raw());
  if (!loaded) return;
  WORD request = 0;
  BOOL cont = static_cast<BOOL>(le::get(m_pState, commstate::wContinue));
  HGLOBAL saved = H(m_pState, commstate::hSaved);
  // The answer arrives later as s_wmCommunityChg at this window. The request id, continuation flag
  // and saved request are stored afterwards because OnCommunityChg and the next poll need them.
  iRequestMib(srv, s_wmCommunityChg, objects, count, VH_WALK, m_hWnd, &request, &cont, &saved, nullptr);
  le::put(m_pState, commstate::wRequestId, request);
  le::put(m_pState, commstate::wContinue, static_cast<DWORD>(cont));
  le::put(m_pState, commstate::hSaved, saved.raw());
}

LRESULT CCommunityViewDoc::OnCommunityChg(WPARAM code, LPARAM lp) {
  // lParam packs two words: 0x12340007 is request id 7 with block handle 0x1234.
  const WORD id = LOWORD(static_cast<DWORD>(lp));
  const HGLOBAL block{HIWORD(static_cast<DWORD>(lp))};
  CMainFrame* f = Frame();
  // With nobody to take the reply over, its block has to be released here.
  if (!m_pState || !f || !f->m_pAgentSrv) {
    if (block) vFreeXltrReq(block);
    return 1;
  }
  HGLOBAL rows{};
  WORD count = 0;
  DWORD cont = 0;
  HGLOBAL saved{};
  const BOOL got = bTakeChangeRows(f->m_pAgentSrv, static_cast<WORD>(le::get(m_pState, commstate::wRequestId)),
                                   H(m_pState, commstate::hChgSet), static_cast<WORD>(code), id, block, &cont, &saved,
                                   &rows, &count);
  if (cont) {
    // The next reply of a walk that goes on: the same request again.
    le::put(m_pState, commstate::wContinue, cont);
    le::put(m_pState, commstate::hSaved, saved.raw());
  }
  if (got) {
    // The other side gets the rows before the local check, which may put up a message box. Both
    // calls borrow them; this method frees the block afterwards.
    f->ShareDomainChanges(this, count, rows);
    CheckChanges(count, rows);
  }
  vFreeBlock(rows);
  return 1;
}

// Reports a change if the row count differs, an id is new, or a counter differs from its kept
// value. The first rows after a start or Restart just become the baseline.
void CCommunityViewDoc::CheckChanges(WORD count, HGLOBAL rows) {
  if (!m_pState || !rows) return;
  const HGLOBAL kept = H(m_pState, commstate::hLastRows);
  if (!kept) {
    le::put(m_pState, commstate::wLastCount, count);
    // A copy is kept because OnCommunityChg frees the rows it passed in.
    le::put(m_pState, commstate::hLastRows, hCopyBlock(rows).raw());
    return;
  }
  bool changed = count != le::get(m_pState, commstate::wLastCount);
  {
    win::GlobalLockGuard now(rows), old(kept);
    for (WORD i = 0; !changed && now && old && i < count && (i + 1u) * chgrow::kSize <= now.size(); ++i) {
      const BYTE* row = now.data() + i * chgrow::kSize;
      BYTE* match = nullptr;
      // Rows are matched by dwId, so a different order in the reply is no change.
      for (WORD k = 0; k < count && (k + 1u) * chgrow::kSize <= old.size() && !match; ++k)
        if (le::get(old.data() + k * chgrow::kSize, chgrow::dwId) == le::get(row, chgrow::dwId))
          match = old.data() + k * chgrow::kSize;
      if (!match) {
        changed = true;
        break;
      }
      const DWORD was = le::get(match, chgrow::dwLast), is = le::get(row, chgrow::dwLast);
      // A 0 on either side counts as no reading and raises no alarm; the new value is written into
      // the kept row. So 0 followed by 500 is quiet, and 501 after that is a change.
      if (was == 0 || is == 0) {
        le::put(match, chgrow::dwLast, is);
        continue;
      }
      if (was != is) changed = true;
    }
  }
  if (!changed) return;
  // The new rows become the baseline before the message appears, so one change is reported once.
  // The locks on the old rows ended with the scope above.
  vFreeBlock(kept);
  le::put(m_pState, commstate::wLastCount, count);
  le::put(m_pState, commstate::hLastRows, hCopyBlock(rows).raw());
  // While a message is already showing, a further change updates the baseline but opens no second
  // box.
  if (le::get(m_pState, commstate::wBoxOpen)) return;
  // Set before the box opens, because its message loop can deliver further replies that lead back
  // into this method.
  le::put(m_pState, commstate::wBoxOpen, 1);
  iFrameStringBox(IDS_LV031, nullptr, MB_ICONINFORMATION);
  if (m_pState) le::put(m_pState, commstate::wBoxOpen, 0);
}
