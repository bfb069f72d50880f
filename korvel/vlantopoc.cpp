// The topology engine's domain ports and hub configuration: the domain's
// rows and switches from the main frame's switch configuration result, and
// the configuration jobs of steps 5 and 9 (SETKAV kind 1), their cache and
// the hub agent directory, and step 9's serving decisions, segment entries,
// matrix agents and segment agents (the chassis rules are vlantop2's).
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "include/hubkav.h"
#include "include/lexbank.h"
#include "include/setkav.h"
#include "korvel/korvel.h"
#include "korvel/resource.h"
#include "korvel/util.h"
#include "korvel/vlantop2.h"
#include "korvel/vlantopo.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "snmp/agentsrv.h"

namespace {

// Handles sit in the packed blocks as 16-bit words, so the value read is narrowed to a WORD before
// it becomes an HGLOBAL.
HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }
// The agent's address is at offset 0 and the address of the hub that listed it at NETADDR_SIZE, so
// both addresses together must fit in these 22 bytes.
constexpr std::size_t kHubDirEntry = 22;  // agent, hub
// Raw offsets in the hub result block: DecideServing copies 32 bytes from 91 (91 to 122) and reads
// a 16-bit word at 155.
constexpr std::size_t kSysNameAt = 91;
constexpr std::size_t kUnitsAt = 155;

// An empty member means the built-in job function is used; each of the three calls falls back on
// its own. A replacement for start therefore needs matching poll and cancel functions, or its job
// numbers go to the built-in ones.
korvel::CfgJobOps g_jobs;

// Frees the tables a result points to, then the result. The order matters because the table
// handles are stored in the result block. The inner scope ends the lock before the block itself is
// freed. A block shorter than cfgjobresult::kSize has no handles read from it, but is still freed.
void FreeTables(HGLOBAL result, std::initializer_list<le::Field> tables) {
  if (!result) return;
  {
    win::GlobalLockGuard g(result);
    if (g && g.size() >= cfgjobresult::kSize) {
      for (le::Field f : tables) vFreeMem(H(g.data(), f), __FILE__, __LINE__);
      vFreeOptionTable(H(g.data(), cfgjobresult::hOptionTable));
    }
  }
  vFreeMem(result, __FILE__, __LINE__);
}

}  // namespace

void korvel::SetTopoJobOps(CfgJobOps ops) { g_jobs = std::move(ops); }
int korvel::StartTopoJob(BYTE kind, BYTE phase, WORD limit, HGLOBAL request) {
  return g_jobs.start ? g_jobs.start(kind, phase, limit, request) : iStartCfgJob(kind, phase, limit, request);
}
HGLOBAL korvel::PollTopoJob(int job, BYTE* state) {
  return g_jobs.poll ? g_jobs.poll(job, state) : hPollCfgJob(job, state);
}
void korvel::CancelTopoJob(int job) {
  if (g_jobs.cancel)
    g_jobs.cancel(job);
  else
    vCancelCfgJob(job);
}

void vFreeSwitchConfig(HGLOBAL result) {
  FreeTables(result, {cfgjobresult::hDomains, cfgjobresult::hMembers, cfgjobresult::hAgents});
}
void vFreeHubConfig(HGLOBAL result) {
  FreeTables(result, {cfgjobresult::hHubBoards, cfgjobresult::hHubPorts, cfgjobresult::hHubSegments,
                      cfgjobresult::hHubAgents});
}

// ---- The domain ----------------------------------------------------------------------------------

int CVlanTopoEng::FindDomain() {
  // Only the first 25 characters of the stored name take part in the search and in the message.
  const std::string name(le::get_text(m_pState, vtstate::szDomain).substr(0, 25));
  auto notFound = [&] {
    StringBox(IDS_LV016, name.c_str(), MB_ICONSTOP);
    return 0;
  };
  CKorvelApp* app = KorvelApp();
  const HGLOBAL result = app ? app->m_hConfigResult : HGLOBAL{};
  win::GlobalLockGuard r(result);
  // A result that is absent or too short, like one of its tables failing to lock, is reported as a
  // domain that was not found. The allocation failures further down return 0 without a message.
  if (!r || r.size() < cfgjobresult::kSize) return notFound();
  win::GlobalLockGuard domains(H(r.data(), cfgjobresult::hDomains));
  win::GlobalLockGuard members(H(r.data(), cfgjobresult::hMembers));
  win::GlobalLockGuard agents(H(r.data(), cfgjobresult::hAgents));
  if (!domains || !members || !agents) return notFound();
  // The usable entry count is the smaller of the count the table claims and the number of whole
  // entries its block can hold: a table claiming 100 entries with room for 40 gives 40. The loops
  // below rely on this to stay inside the block.
  auto entries = [](const win::GlobalLockGuard& g, std::size_t size) {
    const std::size_t n = le::get(g.data(), cfgtable::wCount);
    return g.size() < cfgtable::kEntriesAt ? 0 : std::min(n, (g.size() - cfgtable::kEntriesAt) / size);
  };
  // The switch agent list.
  vFreeBlock(H(m_pState, vtstate::hSwitchAgents));
  const std::size_t nAgents = entries(agents, cfgagent::kSize);
  const HGLOBAL list = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(vtswitch::kEntriesAt + nAgents * vtswitch::kSize));
  // The state takes the list over before it is filled, so the not-found path below has to clear
  // this field as well as free the block.
  le::put(m_pState, vtstate::hSwitchAgents, list.raw());
  {
    win::GlobalLockGuard l(list);
    if (!l) return 0;
    le::put(l.data(), vtswitch::wCount, static_cast<DWORD>(nAgents));
    for (std::size_t i = 0; i < nAgents; ++i) {
      const BYTE* e = agents.data() + cfgtable::kEntriesAt + i * cfgagent::kSize;
      BYTE* o = l.data() + vtswitch::kEntriesAt + i * vtswitch::kSize;
      // Switch ids are 7 bytes long and are copied and compared as raw bytes throughout this
      // function.
      std::memcpy(o + vtswitch::switchId.offset, e + cfgagent::switchId.offset, 7);
      std::memcpy(o + vtswitch::agent.offset, e + cfgagent::addr.offset, NETADDR_SIZE);
    }
  }
  // The domain: by id once known, else by name.
  char noName[32] = "<No Name>";
  LoadString(hGetUtilInstance(), IDS_NO_NAME, noName, sizeof noName);
  // With a nonzero m_dwDomainId only the id is compared, so a renamed domain is still found and
  // m_szDomain picks up its new name. With zero the shown name decides, the first match wins and
  // its id is kept for later calls. An unnamed domain can be matched through the placeholder text.
  bool found = false;
  for (std::size_t i = 0; i < entries(domains, cfgdomain::kSize) && !found; ++i) {
    const BYTE* e = domains.data() + cfgtable::kEntriesAt + i * cfgdomain::kSize;
    const DWORD id = le::get(e, cfgdomain::dwId);
    std::string shown(le::get_text(e, cfgdomain::szName));
    if (shown.empty()) shown = noName;
    if (m_dwDomainId ? id == m_dwDomainId : shown == name) {
      m_dwDomainId = id;
      found = true;
      std::snprintf(m_szDomain, sizeof m_szDomain, "%s", shown.c_str());
    }
  }
  if (!found) {
    vFreeBlock(list);
    le::put(m_pState, vtstate::hSwitchAgents, 0);
    return notFound();
  }
  // The rows, in port-table order, and the switches in the order of their first port.
  FreeRows();
  // The members are walked twice: first to count those of this domain, which sizes the blocks,
  // then to fill them. FreeRows has just set m_wPorts and m_wSwitches to 0, and the second pass
  // depends on m_wSwitches starting there.
  const std::size_t nMembers = entries(members, cfgmember::kSize);
  WORD count = 0;
  for (std::size_t i = 0; i < nMembers; ++i)
    if (le::get(members.data() + cfgtable::kEntriesAt + i * cfgmember::kSize, cfgmember::dwDomain) == m_dwDomainId)
      ++count;
  // A domain without ports is valid: no row or page block is made, the check below accepts that,
  // and the function still returns 1.
  m_hRows = count ? hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(count) * vtrow::kSize) : HGLOBAL{};
  m_hSwitches = hAllocBlock(UT_BLOCK_FLAGS, vtswitch::kEntriesAt + VT_MAX_SWITCHES * vtswitch::kSize);
  m_hPages = count ? hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(count) * vtpage::kSize) : HGLOBAL{};
  // The page block stays locked for as long as m_pPages is in use; FreeRows does the matching
  // unlock.
  m_pPages = static_cast<BYTE*>(lpLockBlock(m_hPages));
  win::GlobalLockGuard rows(m_hRows);
  win::GlobalLockGuard sw(m_hSwitches);
  win::GlobalLockGuard l(list);
  if ((count && !rows) || !sw || (count && !m_pPages)) {
    FreeRows();
    return 0;
  }
  le::wr16(m_pState, vtstate::wSwitchTableCount.offset, 0);
  m_wSwitchesLeftOut = 0;
  // Distinct ids of the switches beyond VT_MAX_SWITCHES, so that a switch with many ports counts
  // once in m_wSwitchesLeftOut.
  std::vector<std::array<BYTE, 7>> leftOut;
  WORD at = 0;
  for (std::size_t i = 0; i < nMembers; ++i) {
    const BYTE* e = members.data() + cfgtable::kEntriesAt + i * cfgmember::kSize;
    if (le::get(e, cfgmember::dwDomain) != m_dwDomainId) continue;
    // The index advances here, so the row just taken is at - 1 from now on; the page of the same
    // port uses that index and must stay in step with the row.
    BYTE* row = rows.data() + at++ * vtrow::kSize;
    std::memcpy(row, e + cfgmember::switchId.offset, 7);
    const WORD slot = static_cast<WORD>(le::get(e, cfgmember::wSlot)), port = static_cast<WORD>(le::get(e, cfgmember::wPort));
    // The byte fields keep only the low eight bits while the word fields keep the full value: slot
    // 260 gives bSlot 4 and wSlot 260.
    le::put(row, vtrow::bSlot, slot & 0xFF);
    le::put(row, vtrow::bPort, port & 0xFF);
    le::put(row, vtrow::wSlot, slot);
    le::put(row, vtrow::wPort, port);
    le::put(row, vtrow::wSpeed, 1);
    // Stays all zero when the agent list has no entry for this switch; the row is kept with that
    // empty address.
    NETADDR agent{};
    for (std::size_t k = 0; k < nAgents; ++k) {
      const BYTE* a = l.data() + vtswitch::kEntriesAt + k * vtswitch::kSize;
      if (std::memcmp(a, row, 7) == 0) {
        agent = corvan::ReadAddr(a, vtswitch::agent.offset);
        break;
      }
    }
    corvan::WriteAddr(row, vtrow::agent.offset, agent);
    le::put(m_pPages + (at - 1) * vtpage::kSize, vtpage::wSegment, static_cast<WORD>(VT_NO_SEGMENTS));
    // A switch is added at its first port only. Once the table is full, further switches are left
    // out of it, but their ports keep their rows.
    bool known = false;
    for (WORD s = 0; s < m_wSwitches && !known; ++s)
      known = std::memcmp(sw.data() + vtswitch::kEntriesAt + s * vtswitch::kSize, row, 7) == 0;
    if (known) continue;
    if (m_wSwitches >= VT_MAX_SWITCHES) {
      std::array<BYTE, 7> id{};
      std::memcpy(id.data(), row, 7);
      if (std::find(leftOut.begin(), leftOut.end(), id) == leftOut.end()) leftOut.push_back(id);
      continue;
    }
    BYTE* s = sw.data() + vtswitch::kEntriesAt + m_wSwitches * vtswitch::kSize;
    std::memcpy(s, row, 7);
    corvan::WriteAddr(s, vtswitch::agent.offset, agent);
    // The ids in the state are spaced 8 bytes apart although only 7 are written.
    std::memcpy(m_pState + vtstate::kSwitchIdsAt + m_wSwitches * 8u, row, 7);
    ++m_wSwitches;
  }
  le::put(sw.data(), vtswitch::wCount, m_wSwitches);
  le::put(m_pState, vtstate::wSwitchTableCount, m_wSwitches);
  // The port count is set only after the rows are filled. Until then it is 0, so the FreeRows call
  // on the failure path does not walk rows that hold no data yet.
  m_wPorts = count;
  m_wSwitchesLeftOut = static_cast<WORD>(std::min<std::size_t>(leftOut.size(), 0xFFFF));
  return 1;
}

void CVlanTopoEng::FreeRows() {
  // Blocks are released from the inside out: the boards of each segment entry, then the row's own
  // tables, then the row block. Freeing an outer block first would lose the handles stored in it.
  if (m_hRows) {
    win::GlobalLockGuard g(m_hRows);
    for (WORD i = 0; g && i < m_wPorts; ++i) {
      BYTE* row = g.data() + i * vtrow::kSize;
      if (const HGLOBAL segs = H(row, vtrow::hSegments)) {
        win::GlobalLockGuard s(segs);
        for (std::size_t k = 0; s && k < 60; ++k) vFreeBlock(H(s.data() + k * vtseg::kSize, vtseg::hBoards));
      }
      for (le::Field f : {vtrow::hHubAgents, vtrow::hNodes, vtrow::hAttach, vtrow::hSegments, vtrow::hStations})
        vFreeBlock(H(row, f));
    }
  }
  vFreeBlock(m_hRows);
  m_hRows = HGLOBAL{};
  vFreeBlock(m_hSwitches);
  m_hSwitches = HGLOBAL{};
  // The matrix pages and the hub agents' node copies of each port.
  for (WORD p = 0; p < m_wPorts; ++p) {
    // This has to run while m_hPages and m_hPortTab are still locked and present, since the pages
    // and the node handles are reached through them.
    if (m_pPages) ClearPages(p);
    if (BYTE* pf = PortFields(p))
      for (std::size_t i = 0; i < VT_MAX_AGENTS; ++i) vFreeBlock(HGLOBAL{le::rd16(pf, vtport::kNodeHandlesAt + 2 * i)});
  }
  vUnlockBlock(m_hPages);
  vFreeBlock(m_hPages);
  m_hPages = HGLOBAL{};
  m_pPages = nullptr;
  vUnlockBlock(m_hPortTab);
  vFreeBlock(m_hPortTab);
  m_hPortTab = HGLOBAL{};
  m_pPortTab = nullptr;
  // The counts are cleared last because both loops above run up to m_wPorts. With the handles and
  // counts at zero, a second call finds no rows to release.
  m_wPorts = 0;
  m_wSwitches = 0;
}

// ---- Configuration jobs -----------------------------------------------------------------------------

void CVlanTopoEng::FreeJobRequest() {
  if (!m_pState) return;
  vFreeBlock(H(m_pState, vtstate::hJobRequest));
  le::put(m_pState, vtstate::hJobRequest, 0);
}

// Returns 1 with a job running for the step, or 0 with nothing started. The request block belongs
// to this function until the job has started; after that the state holds it, and FreeJobRequest
// releases it.
int CVlanTopoEng::StartJob(int step, const NETADDR* addr) {
  const HGLOBAL req = hAllocBlock(0x2042, cfgjobreq::kSize);
  char read[UT_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  {
    win::GlobalLockGuard g(req);
    if (!g || !bGetCommunities(addr, read, nullptr, &timeout)) {
      vFreeBlock(req);
      return 0;
    }
    corvan::WriteAddr(g.data(), cfgjobreq::addr.offset, *addr);
    le::put(g.data(), cfgjobreq::wJob, timeout);
    le::put_text(g.data(), cfgjobreq::szCommunity, read);
  }
  const int job = korvel::StartTopoJob(CJ_KIND_HUB, 2, VT_JOB_TICKS, req);
  if (job == -1) {
    vFreeBlock(req);
    return 0;
  }
  // The previous request is released only now, after the new job was accepted, and before its
  // handle is overwritten.
  FreeJobRequest();
  le::put(m_pState, vtstate::hJobRequest, req.raw());
  SetStepWord(step, vtstate::wJob, static_cast<WORD>(job));
  SetStepWord(step, vtstate::wCountdown, VT_JOB_TICKS);
  korvel::TraceTopo(step, korvel::TopoEvent::JobStart);
  return 1;
}

// Looks for the agent itself in the cache, then for a hub that listed it. A directory entry whose
// hub has no cached result does not end the search. The handle returned still belongs to the
// cache, so callers must mark their entry as shared and not free it.
HGLOBAL CVlanTopoEng::CachedResult(const NETADDR* addr) const {
  win::GlobalLockGuard c(H(m_pState, vtstate::hCache59));
  if (!c) return HGLOBAL{};
  int at = korvel::ListFind(c.data(), addr);
  if (at < 0) {
    // An agent that a hub's configuration listed: that hub's result.
    win::GlobalLockGuard dir(H(m_pState, vtstate::hHubDir));
    const std::size_t n = le::get(m_pState, vtstate::wHubDirCount);
    for (std::size_t i = 0; dir && i < n && at < 0; ++i) {
      const NETADDR a = corvan::ReadAddr(dir.data(), i * kHubDirEntry);
      if (!bIsAddrEqual(&a, addr)) continue;
      const NETADDR hub = corvan::ReadAddr(dir.data(), i * kHubDirEntry + NETADDR_SIZE);
      at = korvel::ListFind(c.data(), &hub);
    }
  }
  return at < 0 ? HGLOBAL{} : HGLOBAL{korvel::ListWord(c.data(), vtlist::kHandlesAt, static_cast<std::size_t>(at))};
}

// Records which hub listed each agent, so that CachedResult can answer for the agent without
// another job. The first hub to list an agent keeps it, and once VT_HUBDIR_MAX entries are used
// the remaining agents are not recorded.
void CVlanTopoEng::AddHubDir(HGLOBAL result) {
  HGLOBAL dir = H(m_pState, vtstate::hHubDir);
  if (!dir) {
    dir = hAllocBlock(UT_BLOCK_FLAGS, VT_HUBDIR_MAX * kHubDirEntry);
    le::put(m_pState, vtstate::hHubDir, dir.raw());
  }
  win::GlobalLockGuard d(dir);
  win::GlobalLockGuard r(result);
  if (!d || !r || r.size() < cfgjobresult::kSize) return;
  const NETADDR hub = corvan::ReadAddr(r.data(), cfgjobresult::addr.offset);
  win::GlobalLockGuard agents(H(r.data(), cfgjobresult::hHubAgents));
  const std::size_t n = agents ? le::get(agents.data(), cfgtable::wCount) : 0;
  for (std::size_t i = 0; i < n && cfgtable::kEntriesAt + (i + 1) * cfghubagent::kSize <= agents.size(); ++i) {
    const NETADDR a = corvan::ReadAddr(agents.data(), cfgtable::kEntriesAt + i * cfghubagent::kSize + cfghubagent::addr.offset);
    // Read again for each agent because the loop itself extends the directory; an agent repeated
    // within one result is then found as listed.
    std::size_t count = le::get(m_pState, vtstate::wHubDirCount);
    bool listed = false;
    for (std::size_t k = 0; k < count && !listed; ++k) {
      const NETADDR e = corvan::ReadAddr(d.data(), k * kHubDirEntry);
      listed = bIsAddrEqual(&e, &a);
    }
    if (listed) continue;
    if (count >= VT_HUBDIR_MAX) return;
    corvan::WriteAddr(d.data(), count * kHubDirEntry, a);
    corvan::WriteAddr(d.data(), count * kHubDirEntry + NETADDR_SIZE, hub);
    le::put(m_pState, vtstate::wHubDirCount, static_cast<DWORD>(count + 1));
  }
}

// Walks the step's agents from the cursor: shares a cached result, skips
// agents of other classes, identifies the next one and starts its job.
void CVlanTopoEng::AdvanceJobs(int step) {
  for (;;) {
    win::GlobalLockGuard g(H(StepFields(step), vtstate::hWork));
    if (!g) {
      SetStepWord(step, vtstate::wFinished, 1);
      return;
    }
    const WORD cursor = StepWord(step, vtstate::wCursor);
    // Step 9 has a separate work list for each port. With three ports it goes through ports 0, 1
    // and 2, refilling the list and resetting the cursor each time, and finishes after port 2.
    // Step 5 finishes after its single list.
    if (cursor >= le::get(g.data(), vtlist::wCount)) {
      const WORD port = StepWord(step, vtstate::wPort);
      if (step == 9 && port + 1 < m_wPorts) {
        SetStepWord(step, vtstate::wPort, port + 1);
        SetStepWord(step, vtstate::wCursor, 0);
        FillWork(step);
        continue;
      }
      // Segment agents are chosen from the serving decisions, so this waits until the last port's
      // list has been worked through.
      if (step == 9) {
        SetSegmentAgents();
        GatherStations();
      }
      SetStepWord(step, vtstate::wFinished, 1);
      return;
    }
    const NETADDR addr = korvel::ListAddr(g.data(), cursor);
    auto next = [&](WORD status) {
      korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, status);
      SetStepWord(step, vtstate::wCursor, cursor + 1);
    };
    if (step == 5 && !IsClass(&addr, VT_CLASS_M3X)) {
      next(0);
      continue;
    }
    // In step 9 the cache is asked before the class is checked, so an agent that is not a hub
    // itself can still use the result of the hub that listed it. Only without such a result does
    // it get VT_WRONG_CLASS.
    if (const HGLOBAL cached = CachedResult(&addr)) {
      korvel::SetListWord(g.data(), vtlist::kHandlesAt, cursor, cached.raw());
      korvel::SetListWord(g.data(), vtlist::kRowsAt, cursor, 1);
      korvel::SetListWord(g.data(), vtlist::kSharedAt, cursor, 1);
      if (step == 9) DecideServing(cached, &addr);
      next(0);
      continue;
    }
    if (step == 9 && !IsClass(&addr, VT_CLASS_HUB)) {
      next(VT_WRONG_CLASS);
      continue;
    }
    char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
    WORD timeout = 0;
    bGetCommunities(&addr, read, write, &timeout);
    // The target must be set before Identify, and only an agent that identifies itself gets a job.
    // StartJob fetches the communities again and fails without them, which also ends in
    // VT_NOT_ASKED.
    m_pSrv->vAssignNewTarget(&addr, read, write, timeout, 0, 0, 0, 3, nullptr);
    if (Identify() != 1 || !StartJob(step, &addr)) {
      next(VT_NOT_ASKED);
      continue;
    }
    // The cursor stays on this agent while its job runs; PollJob files the result there and then
    // moves it on.
    return;
  }
}

// The tick's poll of the step's job: *outcome 0 running, 1 the step is
// done, -1 it failed.
void CVlanTopoEng::PollJob(int step, int* outcome) {
  *outcome = 0;
  // The word is read as signed, so the stored 0xFFFF becomes -1, meaning that no job is running.
  const short job = static_cast<short>(StepWord(step, vtstate::wJob));
  if (job == -1) {
    if (StepWord(step, vtstate::wFinished)) *outcome = 1;
    return;
  }
  // Preset to failed, so a poll that leaves the state untouched is handled as a failure.
  BYTE state = CJ_STATE_FAILED;
  const HGLOBAL result = korvel::PollTopoJob(job, &state);
  const WORD countdown = StepWord(step, vtstate::wCountdown);
  if (state == CJ_STATE_DONE || state == CJ_STATE_FAILED || countdown == 0) korvel::TraceTopo(step, korvel::TopoEvent::JobEnd);
  if (state == CJ_STATE_DONE) {
    // The order counts: the job word is cleared before AdvanceJobs, which may store the next job's
    // number in it, and the result is filed under the current cursor before that moves.
    SetStepWord(step, vtstate::wJob, 0xFFFF);
    TakeResult(step, result);
    SetStepWord(step, vtstate::wCursor, StepWord(step, vtstate::wCursor) + 1);
    AdvanceJobs(step);
    if (StepWord(step, vtstate::wFinished)) *outcome = 1;
    return;
  }
  // The countdown is tested before it is lowered: starting from 2, the polls see 2, 1 and 0, and
  // the third one gives up. A job that is still running is then cancelled; one that has already
  // failed is not.
  if (state == CJ_STATE_FAILED || countdown == 0) {
    if (state != CJ_STATE_FAILED) korvel::CancelTopoJob(job);
    SetStepWord(step, vtstate::wJob, 0xFFFF);
    win::GlobalLockGuard g(H(StepFields(step), vtstate::hWork));
    const WORD cursor = StepWord(step, vtstate::wCursor);
    NETADDR addr{};
    if (g) {
      addr = korvel::ListAddr(g.data(), cursor);
      korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, KV_NOANSWER);
    }
    StringBox(IDS_LV038, korvel::TopoKey(&addr).c_str(), MB_ICONSTOP);
    *outcome = -1;
    return;
  }
  SetStepWord(step, vtstate::wCountdown, countdown - 1);
}

// Takes over the result. Without a work list to file it in, it is freed here. Otherwise the
// agent's entry owns it at first, and ownership passes to the cache only if the cache accepts the
// entry, which the shared word then records.
void CVlanTopoEng::TakeResult(int step, HGLOBAL result) {
  win::GlobalLockGuard g(H(StepFields(step), vtstate::hWork));
  const WORD cursor = StepWord(step, vtstate::wCursor);
  if (!g || !result) {
    if (result) vFreeHubConfig(result);
    return;
  }
  const NETADDR addr = korvel::ListAddr(g.data(), cursor);
  korvel::SetListWord(g.data(), vtlist::kHandlesAt, cursor, result.raw());
  korvel::SetListWord(g.data(), vtlist::kRowsAt, cursor, 1);
  korvel::SetListWord(g.data(), vtlist::kSharedAt, cursor, 0);
  HGLOBAL cache = H(m_pState, vtstate::hCache59);
  if (!cache) {
    cache = hAllocBlock(UT_BLOCK_FLAGS, vtlist::kSize);
    le::put(m_pState, vtstate::hCache59, cache.raw());
  }
  {
    // The cache keeps the result; the agent's entry shares it.
    win::GlobalLockGuard c(cache);
    if (c && korvel::ListAppend(c.data(), &addr)) {
      const std::size_t at = le::get(c.data(), vtlist::wCount) - 1;
      korvel::SetListWord(c.data(), vtlist::kHandlesAt, at, result.raw());
      korvel::SetListWord(c.data(), vtlist::kRowsAt, at, 1);
      korvel::SetListWord(g.data(), vtlist::kSharedAt, cursor, 1);
    }
  }
  AddHubDir(result);
  if (step == 9) DecideServing(result, &addr);
}

// Step 9's decisions for every domain port that lists the agent (or the
// result's own device) and whose entry is not yet configured.
void CVlanTopoEng::DecideServing(HGLOBAL result, const NETADDR* agent) {
  NETADDR hub{};
  BYTE sysName[32] = {};
  WORD units = 0;
  {
    win::GlobalLockGuard r(result);
    if (!r || r.size() < cfgjobresult::kSize) return;
    hub = corvan::ReadAddr(r.data(), cfgjobresult::addr.offset);
    std::memcpy(sysName, r.data() + kSysNameAt, sizeof sysName);
    units = le::rd16(r.data(), kUnitsAt);
  }
  CKorvelApp* app = KorvelApp();
  CMainFrame* frame = app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
  // The main frame's database handle is borrowed when there is a frame; otherwise one is opened
  // here, and only that one is closed at the end. The lock taken next is held through all ports,
  // so a return added inside the loop would leave it locked.
  const DWORD ownDb = frame ? 0 : dwOpenConcDb();
  const DWORD db = frame ? frame->m_dwConcDb : ownDb;
  bLockConcDb(db);
  win::GlobalLockGuard rows(m_hRows);
  for (WORD p = 0; rows && p < m_wPorts; ++p) {
    BYTE* row = rows.data() + p * vtrow::kSize;
    const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
    win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
    win::GlobalLockGuard att(H(row, vtrow::hAttach));
    // Three limits apply together: the row's count, VT_MAX_AGENTS and the number of whole entries
    // that fit in the block.
    for (WORD i = 0; hubs && i < n && i < VT_MAX_AGENTS && (i + 1u) * vthub::kSize <= hubs.size(); ++i) {
      BYTE* e = hubs.data() + i * vthub::kSize;
      const NETADDR a = corvan::ReadAddr(e, vthub::addr.offset);
      // Setting wConfigured below makes each decision final: a later result that also covers this
      // agent leaves the entry alone.
      if ((!bIsAddrEqual(&a, agent) && !bIsAddrEqual(&a, &hub)) || le::get(e, vthub::wConfigured)) continue;
      HUBQUERY q;
      q.agent = a;
      q.wType = static_cast<WORD>(le::get(e, vthub::wType));
      q.dwSegmentId = le::get(e, vthub::dwSegmentId);
      // Without a matching attachment entry the query keeps its default slot and port.
      if (att && (i + 1u) * vtattach::kSize <= att.size()) {
        q.wSlot = static_cast<WORD>(le::get(att.data() + i * vtattach::kSize, vtattach::wSlot));
        q.wPort = static_cast<WORD>(le::get(att.data() + i * vtattach::kSize, vtattach::wPort));
      }
      short segment = 0;
      const int serves = iAgentServesPort(result, db, q, &segment);
      le::put(e, vthub::wServes, serves ? 1 : 0);
      le::put(e, vthub::wConfigured, 1);
      std::memcpy(e + vthub::sysName.offset, sysName, sizeof sysName);
      le::put(e, vthub::wSegment, static_cast<WORD>(segment));
      le::put(e, vthub::wUnits, units);
      // The port's segment entry of the agent.
      HGLOBAL segs = H(row, vtrow::hSegments);
      if (!segs) {
        segs = hAllocBlock(UT_BLOCK_FLAGS, vtseg::kTableSize);
        le::put(row, vtrow::hSegments, segs.raw());
      }
      {
        win::GlobalLockGuard s(segs);
        if (s) {
          // Segment entries share the index of the hub agents; SetSegmentAgents pairs the two
          // tables by it.
          BYTE* entry = s.data() + i * vtseg::kSize;
          // The boards block of an earlier fill is released before the entry is filled again.
          vFreeBlock(H(entry, vtseg::hBoards));
          iFillSegmentEntry(result, db, q, entry);
        }
      }
      // A TMX board becomes the port's matrix agent.
      WORD values[3] = {};
      // The first agent that yields matrix values keeps the port; wMatrixFound stops later ones
      // from replacing it.
      if (le::get(row, vtrow::wMatrixFound) == 0 && IsClass(&a, VT_CLASS_TMX) &&
          iTmxMatrixValues(result, db, q, values)) {
        corvan::WriteAddr(row, vtrow::matrixAgent.offset, a);
        le::put(row, vtrow::wMatrixFound, 1);
        le::put(row, vtrow::wMatrix1, values[0]);
        le::put(row, vtrow::wMatrix2, values[1]);
        le::put(row, vtrow::wMatrix3, values[2]);
      }
    }
  }
  vUnlockConcDb(db);
  if (ownDb) vCloseConcDb(ownDb);
}

// Each port's segment agent: the first hub agent whose segment entry names
// a hub, and that serves the port or has a segment of its own.
void CVlanTopoEng::SetSegmentAgents() {
  win::GlobalLockGuard rows(m_hRows);
  for (WORD p = 0; rows && m_pPages && p < m_wPorts; ++p) {
    BYTE* row = rows.data() + p * vtrow::kSize;
    BYTE* page = m_pPages + p * vtpage::kSize;
    // The page is reset first, so a port without a suitable agent ends with an empty address and
    // VT_NO_SEGMENTS, not with an earlier choice.
    corvan::WriteAddr(page, vtpage::segAgent.offset, NETADDR{});
    le::put(page, vtpage::wSegment, static_cast<WORD>(VT_NO_SEGMENTS));
    win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
    win::GlobalLockGuard segs(H(row, vtrow::hSegments));
    const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
    for (WORD i = 0; hubs && segs && i < n && i < VT_MAX_AGENTS && (i + 1u) * vthub::kSize <= hubs.size(); ++i) {
      const BYTE* e = hubs.data() + i * vthub::kSize;
      const BYTE* s = segs.data() + i * vtseg::kSize;
      const NETADDR hub = corvan::ReadAddr(s, vtseg::hub.offset);
      if (bIsAddrEmpty(&hub) || !IsClass(&hub, VT_CLASS_HUB)) continue;
      // Read back as signed because DecideServing stored a short: 0xFFFF is -1 and does not count
      // as a segment.
      const short entrySeg = static_cast<short>(le::get(e, vthub::wSegment));
      // A serving agent gives the port the hub and segment of its segment entry. One that does not
      // serve but has, say, segment 3 gives its own address and 3. With segment 0 or below it is
      // passed over and the next agent is tried.
      if (le::get(e, vthub::wServes)) {
        corvan::WriteAddr(page, vtpage::segAgent.offset, hub);
        le::put(page, vtpage::wSegment, le::get(s, vtseg::wSegment));
      } else if (entrySeg > 0) {
        corvan::WriteAddr(page, vtpage::segAgent.offset, corvan::ReadAddr(e, vthub::addr.offset));
        le::put(page, vtpage::wSegment, static_cast<WORD>(entrySeg));
      } else {
        continue;
      }
      le::put(row, vtrow::wSegmentFound, 1);
      break;
    }
  }
}
