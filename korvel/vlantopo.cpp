// The topology engine as its users see it: construction and end, the
// request (StartDomain, Submit), progress, reset, the domain view's copy of
// the results and the completion event. The steps run in vlantopos.cpp,
// the domain ports and the hub configuration jobs in vlantopoc.cpp.
#include "korvel/vlantopo.h"

#include <bit>
#include <cstring>

#include "include/setkav.h"
#include "include/tikksvc.h"
#include "include/varhop.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "snmp/agentsrv.h"

// Each of the reply messages from here to s_wmMtxSetup stands for one step: its handler passes the
// reply to StepReply with that step's number.
UINT CVlanTopoEng::s_wmTopo = RegisterWindowMessage("wm_MSTopo_Objs");
UINT CVlanTopoEng::s_wmPortCfg = RegisterWindowMessage("wm_PORTCFG_Objs");
UINT CVlanTopoEng::s_wmQmal = RegisterWindowMessage("wm_QMAL_Objs");
UINT CVlanTopoEng::s_wmSmac = RegisterWindowMessage("wm_SMAC_Objs");
UINT CVlanTopoEng::s_wmMtrxb = RegisterWindowMessage("wm_MTRXB_Objs");
UINT CVlanTopoEng::s_wmSnode = RegisterWindowMessage("wm_SNODE_Objs");
UINT CVlanTopoEng::s_wmMtxSetup = RegisterWindowMessage("wm_MTXSETUP_Objs");
UINT CVlanTopoEng::s_wmVlanEvent = RegisterWindowMessage("wm_VLANEvent");

BEGIN_MESSAGE_MAP(CVlanTopoEng, CFrameWndEx)
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmTopo, CVlanTopoEng::OnTopoReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmPortCfg, CVlanTopoEng::OnPortCfgReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmQmal, CVlanTopoEng::OnQmalReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmSmac, CVlanTopoEng::OnSmacReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmMtrxb, CVlanTopoEng::OnMtrxbReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmSnode, CVlanTopoEng::OnSnodeReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmMtxSetup, CVlanTopoEng::OnMtxSetupReply)
ON_REGISTERED_MESSAGE(CVlanTopoEng::s_wmVlanEvent, CVlanTopoEng::OnVlanEvent)
END_MESSAGE_MAP()

namespace {

// The steps each request bit pends (bit n - 1: step n).
DWORD StepsOf(WORD bits) {
  // Step n is bit n - 1, so TOPO_CONFIG gives steps 2 to 6, 0x3E. The request bits other than
  // TOPO_NODES also pend step 2, and a step asked for twice is still one bit.
  auto b = [](int step) { return DWORD{1} << (step - 1); };
  DWORD s = 0;
  if (bits & TOPO_NODES) s |= b(7);
  if (bits & TOPO_CONFIG) s |= b(2) | b(3) | b(4) | b(5) | b(6);
  if (bits & TOPO_MATRIX) s |= b(2) | b(10) | b(11);
  if (bits & TOPO_HUBNODES) s |= b(2) | b(8);
  if (bits & TOPO_DEVICES) s |= b(2) | b(9);
  if (bits & TOPO_TOPOLOGY) s |= b(2);
  return s;
}

constexpr DWORD kSteps3To9 = 0x7F << 2;

HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }

}  // namespace

namespace {
korvel::TopoTrace g_trace = nullptr;
}  // namespace

void korvel::SetTopoTrace(TopoTrace trace) { g_trace = trace; }
void korvel::TraceTopo(int step, TopoEvent event) {
  if (g_trace) g_trace(step, event);
}

std::string korvel::TopoKey(const NETADDR* addr) {
  char text[64] = {};
  if (addr) vAddrToText(addr, text, sizeof text);
  return text;
}

CVlanTopoEng::CVlanTopoEng() {
  m_hState = hAllocBlock(UT_BLOCK_FLAGS, vtstate::kSize);
  m_pState = static_cast<BYTE*>(lpLockBlock(m_hState));
  // The window must exist before the agent server, which is given its handle.
  CreateEx(0, nullptr, "", WS_OVERLAPPED, 0, 0, 0, 0, HWND{}, HMENU{}, nullptr);
  m_pSrv = new CAgentSrv(m_hWnd);
  // The job word is signed, and 0xFFFF reads back as -1, no job. Left at zero, it would be taken
  // for job 0 and cancelled at the end.
  if (m_pState)
    for (int n = 1; n <= VT_STEPS; ++n) SetStepWord(n, vtstate::wJob, 0xFFFF);
  le::put(m_pState, vtstate::wGlobal, 0xFFFF);
}

// Timers and jobs stop first, so that they do not run into tables being freed. The lists' contents
// go before the lists, and the state block goes after them because their handles are read from it.
CVlanTopoEng::~CVlanTopoEng() {
  for (int n = 1; n <= VT_STEPS; ++n) KillStepTimer(n);
  if (m_pState) {
    for (int step : {3, 5, 9}) {
      const short job = static_cast<short>(StepWord(step, vtstate::wJob));
      if (job != -1) korvel::CancelTopoJob(job);
      SetStepWord(step, vtstate::wJob, 0xFFFF);
    }
  }
  FreeJobRequest();
  delete m_pSrv;
  m_pSrv = nullptr;
  if (m_pState) {
    Reset();
    // Reset has dropped the sets of steps 4, 7, 8 and 10 and zeroed their words; this pass covers
    // all twelve steps and zeroes each word in turn.
    for (int n = 1; n <= VT_STEPS; ++n) {
      HGLOBAL set = H(StepFields(n), vtstate::hObjSet);
      vFreeObjectSet(&set);
      SetStepWord(n, vtstate::hObjSet, 0);
    }
    const HGLOBAL saved = H(m_pState, vtstate::hSaved);
    if (saved) vFreeXltrReq(saved);
    for (le::Field f : {vtstate::hCache59, vtstate::hCache6, vtstate::hCache8})
      vFreeBlock(H(m_pState, f));
    for (int n = 1; n <= VT_STEPS; ++n) vFreeBlock(H(StepFields(n), vtstate::hWork));
    vFreeBlock(H(m_pState, vtstate::hSwitchAgents));
    vFreeBlock(H(m_pState, vtstate::hHubDir));
  }
  FreeRows();
  vUnlockBlock(m_hState);
  vFreeBlock(m_hState);
  m_pState = nullptr;
  // The window goes with the window object (its own destructor).
}

// ---- The request --------------------------------------------------------------------------

int CVlanTopoEng::StartDomain(const TOPO_REQUEST* r) {
  if (!r || !m_pState) return 0;
  le::put_text(m_pState, vtstate::szDomain, std::string(r->szDomain, strnlen(r->szDomain, sizeof r->szDomain)));
  le::put(m_pState, vtstate::wRefresh, r->wRefresh);
  if (r->wRefresh)
    for (WORD& f : m_redo) f = 1;
  m_bAfterReset = FALSE;
  if (!FindDomain()) return 0;
  // The domain is collected without the switches past the ones served: the
  // user is told so once, as the domain is taken.
  if (m_wSwitchesLeftOut) StringBox(IDS_LV050, m_szDomain, MB_ICONEXCLAMATION);
  // The done steps belong to the domain before; left set, they would be dropped from the new
  // request by Submit. The 1 returned below means that the domain was found, even if Submit has no
  // step to run.
  le::put(m_pState, vtstate::dwPending, 0);
  le::put(m_pState, vtstate::dwDone, 0);
  Submit(r);
  return 1;
}

int CVlanTopoEng::Submit(const TOPO_REQUEST* r) {
  if (!r || !m_pState) return 0;
  m_wBits = r->wBits;
  le::put(m_pState, vtstate::wBits, r->wBits);
  m_pfnDone = r->pfnDone;
  le::put(m_pState, vtstate::dwCallback, r->pfnDone ? 1 : 0);
  le::put(m_pState, vtstate::dwUser, r->dwUser);
  le::put(m_pState, vtstate::wGlobal, static_cast<WORD>(r->nGlobal));
  le::put(m_pState, vtstate::wAbort, r->wAbort);
  // Steps already done are not repeated: with step 2 done (0x2), TOPO_CONFIG pends 0x3C instead of
  // 0x3E.
  DWORD pending = StepsOf(r->wBits) & ~le::get(m_pState, vtstate::dwDone);
  // After a reset only the topology and the matrix steps can run again.
  if (m_bAfterReset) pending &= ~kSteps3To9;
  le::put(m_pState, vtstate::dwPending, pending);
  le::put(m_pState, vtstate::dwRequested, pending);
  // No completion event is posted here when nothing is left to do; the 0 is all that tells the
  // caller.
  if (!pending) return 0;
  StartNextStep();
  return m_wTimers > 0 ? 1 : 0;
}

int CVlanTopoEng::GetProgress() const {
  if (m_wStopped || !m_pState) return 100;
  // Progress counts steps, not time: 5 requested (0x3E) with 3 still pending give (5 - 3) * 100 /
  // 5 = 40. The test for none requested also guards the division.
  const int requested = std::popcount(le::get(m_pState, vtstate::dwRequested));
  if (requested == 0) return 100;
  const int pending = std::popcount(le::get(m_pState, vtstate::dwPending));
  return (requested - pending) * 100 / requested;
}

// Empties the agent lists and drops object sets, but keeps the list blocks, the domain rows and
// the switch list. It stops no timers or jobs; the destructor does that before it calls this.
void CVlanTopoEng::Reset() {
  if (!m_pState) return;
  for (int n = 3; n <= 9; ++n)
    if (const HGLOBAL w = H(StepFields(n), vtstate::hWork)) {
      win::GlobalLockGuard g(w);
      // The lists of steps 5 and 9 hold hub configuration results, which have tables of their own
      // and need vFreeHubConfig; the other lists hold plain blocks.
      if (g) korvel::ClearList(g.data(), n == 5 || n == 9);
    }
  for (le::Field f : {vtstate::hCache59, vtstate::hCache6, vtstate::hCache8})
    if (const HGLOBAL c = H(m_pState, f)) {
      win::GlobalLockGuard g(c);
      if (g) korvel::ClearList(g.data(), f.offset == vtstate::hCache59.offset);
    }
  // Step 2's switch topology rows (and its work list, which shares them).
  if (const HGLOBAL w = H(StepFields(2), vtstate::hWork)) {
    win::GlobalLockGuard g(w);
    if (g) korvel::ClearList(g.data());
  }
  // The row blocks are freed through the switch table, all 36 places whether used or not, and both
  // words of a place are zeroed so that no later pass frees its block again.
  for (std::size_t i = 0; i < VT_MAX_SWITCHES; ++i) {
    vFreeBlock(HGLOBAL{le::rd16(m_pState, vtstate::kSwitchHandlesAt + 2 * i)});
    le::wr16(m_pState, vtstate::kSwitchHandlesAt + 2 * i, 0);
    le::wr16(m_pState, vtstate::kSwitchRowsAt + 2 * i, 0);
  }
  if (const HGLOBAL w = H(StepFields(7), vtstate::hWork)) {
    win::GlobalLockGuard g(w);
    if (g) korvel::ClearList(g.data());
  }
  for (int n : {4, 7, 8, 10}) {
    HGLOBAL set = H(StepFields(n), vtstate::hObjSet);
    vFreeObjectSet(&set);
    SetStepWord(n, vtstate::hObjSet, 0);
  }
  m_mapSegments.RemoveAll();
  // From now on Submit takes steps 3 to 9 out of a request, until StartDomain clears the flag.
  m_bAfterReset = TRUE;
}

// ---- The domain view's copy ------------------------------------------------------------------

int CVlanTopoEng::CopyDomainData(DOMAINDATA* out) const {
  if (!out) return 0;
  *out = DOMAINDATA{};
  std::memcpy(out->szDomain, m_szDomain, sizeof out->szDomain);
  out->szDomain[sizeof out->szDomain - 1] = '\0';
  out->wPorts = m_wPorts;
  out->wSwitches = m_wSwitches;
  bool failed = false;
  if (m_hRows) {
    out->hRows = hCopyBlock(m_hRows);
    failed = !out->hRows;
    win::GlobalLockGuard g(out->hRows);
    for (WORD i = 0; g && i < m_wPorts && !failed; ++i) {
      BYTE* row = g.data() + i * vtrow::kSize;
      for (le::Field f : {vtrow::hHubAgents, vtrow::hNodes}) {
        const HGLOBAL src = H(row, f);
        const HGLOBAL copy = src ? hCopyBlock(src) : HGLOBAL{};
        if (src && !copy) failed = true;
        le::put(row, f, copy.raw());
      }
      // The other tables stay the engine's: the copy names none of them.
      for (le::Field f : {vtrow::lpHubAgents, vtrow::hAttach, vtrow::lpAttach, vtrow::hSegments, vtrow::lpSegments,
                          vtrow::hStations})
        le::put(row, f, 0);
    }
  }
  if (!failed && m_hSwitches) {
    out->hSwitches = hCopyBlock(m_hSwitches);
    failed = !out->hSwitches;
  }
  if (failed) {
    FreeDomainData(out);
    return 0;
  }
  return 1;
}

// The two tables of a row are freed before the row block that holds their handles. The struct ends
// up empty, so a second call finds no handles.
void CVlanTopoEng::FreeDomainData(DOMAINDATA* d) {
  if (!d) return;
  if (d->hRows) {
    win::GlobalLockGuard g(d->hRows);
    // A row is read only when it lies wholly in the block, whatever wPorts says: three rows need
    // 258 bytes.
    for (WORD i = 0; g && i < d->wPorts && (i + 1) * vtrow::kSize <= g.size(); ++i) {
      const BYTE* row = g.data() + i * vtrow::kSize;
      vFreeBlock(H(row, vtrow::hHubAgents));
      vFreeBlock(H(row, vtrow::hNodes));
    }
  }
  vFreeBlock(d->hRows);
  vFreeBlock(d->hSwitches);
  *d = DOMAINDATA{};
}

// ---- Completion -----------------------------------------------------------------------------

void CVlanTopoEng::EndRequest(WORD status) {
  for (int n = 1; n <= VT_STEPS; ++n) KillStepTimer(n);
  if (!m_pState) return;
  // A request that ended leaves no job of its own running.
  for (int step : {3, 5, 9}) {
    const short job = static_cast<short>(StepWord(step, vtstate::wJob));
    if (job != -1) korvel::CancelTopoJob(job);
    SetStepWord(step, vtstate::wJob, 0xFFFF);
  }
  FreeJobRequest();
  if (status == 0) {
    // Only steps 1, 2 and 7 (mask 0x43) are remembered as done, and only on status 0. A request of
    // 0x3E adds 0x2, so steps 3 to 6 run again when next asked for.
    const DWORD kept = le::get(m_pState, vtstate::dwRequested) & ((1u << 0) | (1u << 1) | (1u << 6));
    le::put(m_pState, vtstate::dwDone, le::get(m_pState, vtstate::dwDone) | kept);
  }
  le::put(m_pState, vtstate::dwPending, 0);
  // No reply is awaited any more: a matrix walk that was running has ended.
  le::put(m_pState, vtstate::wMatrixRunning, 0);
  le::put(m_pState, vtstate::wRefresh, 0);
  // Posted rather than called, so the callback runs from the message loop, after the code that
  // ended the request has returned.
  PostMessage(s_wmVlanEvent, status, 0);
}

// The callback and its user word are read when the message arrives, not when EndRequest posts it.
// A stopped engine, or a request without a callback, ends silently.
LRESULT CVlanTopoEng::OnVlanEvent(WPARAM status, LPARAM) {
  if (m_wStopped || !m_pfnDone) return 0;
  m_pfnDone(static_cast<WORD>(status), le::get(m_pState, vtstate::dwUser));
  return 1;
}

// ---- Small accessors ---------------------------------------------------------------------------

BYTE* CVlanTopoEng::StepFields(int step) const {
  // Steps count from 1: step 1 is at byte 200 and step 3 at 240. The state pointer is not tested
  // here, so callers must have done so.
  return m_pState + vtstate::kStepsAt + static_cast<std::size_t>(step - 1) * vtstate::kStepSize;
}
WORD CVlanTopoEng::StepWord(int step, le::Field f) const { return static_cast<WORD>(le::get(StepFields(step), f)); }
void CVlanTopoEng::SetStepWord(int step, le::Field f, DWORD v) { le::put(StepFields(step), f, v); }
HGLOBAL CVlanTopoEng::WorkList(int step) const { return m_pState ? H(StepFields(step), vtstate::hWork) : HGLOBAL{}; }
HGLOBAL CVlanTopoEng::HubCache() const { return m_pState ? H(m_pState, vtstate::hCache59) : HGLOBAL{}; }
WORD CVlanTopoEng::HubDirCount() const {
  return m_pState ? static_cast<WORD>(le::get(m_pState, vtstate::wHubDirCount)) : 0;
}

// ---- Agent lists -------------------------------------------------------------------------------

NETADDR korvel::ListAddr(const BYTE* list, std::size_t i) {
  // The addresses are packed at 11 bytes each after the count: index 3 starts at 2 + 33 = 35.
  return corvan::ReadAddr(list, vtlist::kAddrsAt + i * NETADDR_SIZE);
}
// `at` is the start of one of the list's word columns: with kStatusAt, 662, index 5 is at 672.
WORD korvel::ListWord(const BYTE* list, std::size_t at, std::size_t i) { return le::rd16(list, at + 2 * i); }
void korvel::SetListWord(BYTE* list, std::size_t at, std::size_t i, WORD v) { le::wr16(list, at + 2 * i, v); }

// Only the address and the count are written; the place's status, row, handle and shared words
// keep what they held. Duplicates are not looked for, so an address already in the list is added
// again.
int korvel::ListAppend(BYTE* list, const NETADDR* addr) {
  const std::size_t n = le::get(list, vtlist::wCount);
  if (n >= VT_MAX_AGENTS) return 0;
  corvan::WriteAddr(list, vtlist::kAddrsAt + n * NETADDR_SIZE, *addr);
  le::put(list, vtlist::wCount, static_cast<DWORD>(n + 1));
  return 1;
}

int korvel::ListFind(const BYTE* list, const NETADDR* addr) {
  const std::size_t n = le::get(list, vtlist::wCount);
  for (std::size_t i = 0; i < n; ++i) {
    const NETADDR a = ListAddr(list, i);
    if (bIsAddrEqual(&a, addr)) return static_cast<int>(i);
  }
  return -1;
}

// All 60 places are walked, not just the counted ones. A handle marked shared belongs to another
// owner and is only forgotten; freeing it here would leave that owner with a dead handle. The
// memset then clears count, addresses and marks at once.
void korvel::ClearList(BYTE* list, bool results) {
  for (std::size_t i = 0; i < VT_MAX_AGENTS; ++i) {
    const HGLOBAL h{ListWord(list, vtlist::kHandlesAt, i)};
    if (!h || ListWord(list, vtlist::kSharedAt, i) != 0) continue;
    if (results)
      vFreeHubConfig(h);
    else
      vFreeBlock(h);
  }
  std::memset(list, 0, vtlist::kSize);
}
