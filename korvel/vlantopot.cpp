// The topology engine's steps 2, 3, 4 and 6: the hub agents of each domain
// port from the switches' topology tables, the device type of every agent
// through the identification library (TOLNUM), the port speeds from the
// switches' port configuration, and the hub agents' own topology tables:
// through which hub slot and port each agent sees its switch port, and
// the segment map. See vlantopo.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/tolnum.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/vlantop2.h"
#include "korvel/vlantopo.h"
#include "platform/win/memory.h"
#include "snmp/agentsrv.h"

namespace {

// Turns the switches' and hub agents' raw table rows into per-port results, working step by step
// on shared row blocks. DeriveHubAgents gives each port row a block of hub entries, which the
// identification step then types one agent at a time, a job being started by AdvanceIdent and
// collected by PollIdent. SetSpeeds fills the speed of each row, and AttachPort uses the hub
// agents' own rows to find where each hub meets the switch port. Blocks are named by 16-bit
// handles kept inside byte records, so a block must be locked through a guard before its rows are
// read.
HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }

namespace topo {
inline constexpr le::Field wSlot{0, 2};
inline constexpr le::Field wPort{2, 2};
inline constexpr std::size_t kIpAddr = 4;
inline constexpr le::Field bLocalSeg{21, 1};
inline constexpr le::Field dwSegId{22, 4};
inline constexpr std::size_t kIfIpAddr = 26;
}  // namespace topo
namespace portcfg {
inline constexpr le::Field wSlot{0, 2};
inline constexpr le::Field wPort{2, 2};
inline constexpr le::Field wSpeed{16, 2};
}  // namespace portcfg

// Segment ids from 600000 to 699999 carry a segment number in their last three digits, so 600012
// stands for segment 12. Smaller nonzero ids are read as slot and port bytes instead.
constexpr DWORD kHubSegIdBase = 600000;
constexpr DWORD kHubSegIdEnd = 699999;

// The address text is the key of both m_mapUse and m_mapSegments, so a lookup in either must build
// its key the same way. The type map uses TopoKey instead.
std::string UseKey(const NETADDR* a) {
  char key[ADDR_TEXT_SIZE] = {};
  vFormatAddr(a, key);
  return key;
}

}  // namespace

// Decides in stages: the row must be of the local segment and name the switch agent, and then the
// segment id decides. Id 0 matches whatever the slot and port, an id above the hub range matches
// nothing, one inside it is compared with portSegment, and a lower one with slot and port.
BOOL korvel::bTopoRowSeesPort(const BYTE* row, const NETADDR* switchAgent, WORD slot, WORD port, short portSegment) {
  if (le::get(row, topo::bLocalSeg) != 1) return FALSE;
  const NETADDR ip = corvan::ReadAddr(row, topo::kIpAddr);
  if (!bIsAddrEqual(&ip, switchAgent)) return FALSE;
  const DWORD seg = le::get(row, topo::dwSegId);
  if (seg == 0) return TRUE;
  if (seg > kHubSegIdEnd) return FALSE;
  // A portSegment of 0 means that no segment is known, so it must not match an id such as 600000,
  // whose remainder is also 0.
  if (seg >= kHubSegIdBase) return portSegment > 0 && static_cast<short>(seg % 1000) == portSegment;
  // The slot is in the second byte and the port in the lowest: slot 3, port 5 gives 3 * 256 + 5 =
  // 773. Only the low eight bits of slot and port take part.
  return ((seg >> 8) & 0xFF) == (slot & 0xFF) && (seg & 0xFF) == (port & 0xFF);
}

// ---- Step 2 -------------------------------------------------------------------------------

// Each domain port's hub agents: the rows of its switch's topology table at
// the port's slot and port whose agent sits on the port's own segment.
void CVlanTopoEng::DeriveHubAgents() {
  win::GlobalLockGuard rows(m_hRows);
  for (WORD p = 0; rows && p < m_wPorts; ++p) {
    BYTE* row = rows.data() + p * vtrow::kSize;
    // The row starts with a 7-byte switch id, while the ids in the state block lie 8 bytes apart.
    // The index found here also selects the switch's table handle and row count.
    WORD sw = 0;
    while (sw < m_wSwitches && std::memcmp(m_pState + vtstate::kSwitchIdsAt + sw * 8u, row, 7) != 0) ++sw;
    // A row whose switch is not found is passed over before anything is freed, so it keeps the hub
    // block it had.
    if (sw >= m_wSwitches || sw >= VT_MAX_SWITCHES) continue;
    const HGLOBAL topoRows{le::rd16(m_pState, vtstate::kSwitchHandlesAt + 2u * sw)};
    const WORD n = le::rd16(m_pState, vtstate::kSwitchRowsAt + 2u * sw);
    win::GlobalLockGuard t(topoRows);
    // These pointers lead into the locked topology block, so the guard t has to live until the
    // entries have been copied out.
    std::vector<const BYTE*> hubs;
    // The row count is stored apart from the block, so each row is also checked against the
    // block's real size before it is read.
    for (WORD i = 0; t && i < n && (i + 1u) * korvel::rows::kTopoSize <= t.size(); ++i) {
      const BYTE* r = t.data() + i * korvel::rows::kTopoSize;
      if (le::get(r, topo::wSlot) == le::get(row, vtrow::bSlot) && le::get(r, topo::wPort) == le::get(row, vtrow::bPort) &&
          le::get(r, topo::bLocalSeg) == 1 && hubs.size() < VT_MAX_AGENTS)
        hubs.push_back(r);
    }
    // The old block goes first and both fields are cleared at once. If no hub is found or the
    // allocation fails, the row then shows an empty list and not a handle already freed.
    vFreeBlock(H(row, vtrow::hHubAgents));
    le::put(row, vtrow::hHubAgents, 0);
    le::put(row, vtrow::wHubAgents, 0);
    if (hubs.empty()) continue;
    const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(hubs.size() * vthub::kSize));
    win::GlobalLockGuard e(h);
    if (!e) {
      vFreeBlock(h);
      continue;
    }
    for (std::size_t i = 0; i < hubs.size(); ++i) {
      BYTE* entry = e.data() + i * vthub::kSize;
      const NETADDR a = corvan::ReadAddr(hubs[i], topo::kIpAddr);
      corvan::WriteAddr(entry, vthub::addr.offset, a);
      le::put(entry, vthub::dwSegmentId, le::get(hubs[i], topo::dwSegId));
      const std::string key = UseKey(&a);
      // Counts in how many port entries an agent occurs: the first sighting stores 1, and a second
      // one, on this port or another, stores 2.
      DWORD uses = 0;
      m_mapUse.Lookup(key.c_str(), uses);
      m_mapUse.SetAt(key.c_str(), uses + 1);
    }
    // The handle and count are published only after every entry has been filled, and the count
    // always equals the number of entries allocated.
    le::put(row, vtrow::hHubAgents, h.raw());
    le::put(row, vtrow::wHubAgents, static_cast<DWORD>(hubs.size()));
  }
}

// ---- Step 3 -------------------------------------------------------------------------------

// The identification list: for the first domain port its hub agents and
// the switch agents, for a later one its hub agents.
void CVlanTopoEng::FillIdentList(WORD port) {
  win::GlobalLockGuard g(H(StepFields(3), vtstate::hWork));
  if (!g) return;
  // The same work block serves one port after another, so the addresses of the previous port must
  // go before new ones are appended.
  korvel::ClearList(g.data());
  win::GlobalLockGuard rows(m_hRows);
  if (rows && port < m_wPorts) {
    const BYTE* row = rows.data() + port * vtrow::kSize;
    win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
    const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
    for (WORD i = 0; hubs && i < n && (i + 1u) * vthub::kSize <= hubs.size(); ++i) {
      const NETADDR a = corvan::ReadAddr(hubs.data(), i * vthub::kSize);
      if (!korvel::ListAppend(g.data(), &a)) break;
    }
  }
  // The switch agents belong to no single port, so they are listed once, together with port 0.
  if (port != 0) return;
  win::GlobalLockGuard s(m_hSwitches);
  for (WORD i = 0; s && i < m_wSwitches; ++i) {
    const NETADDR a = corvan::ReadAddr(s.data(), vtswitch::kEntriesAt + i * vtswitch::kSize + vtswitch::agent.offset);
    if (!korvel::ListAppend(g.data(), &a)) break;
  }
}

namespace {
// Sets the type (and, when known, the 32-bit value) of the port's hub agent
// entries with the address.
void SetHubType(HGLOBAL rows, WORD ports, WORD port, const NETADDR& a, WORD type, const DWORD* value) {
  win::GlobalLockGuard g(rows);
  if (!g || port >= ports) return;
  const BYTE* row = g.data() + port * vtrow::kSize;
  win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
  const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
  for (WORD i = 0; hubs && i < n && (i + 1u) * vthub::kSize <= hubs.size(); ++i) {
    BYTE* e = hubs.data() + i * vthub::kSize;
    const NETADDR ea = corvan::ReadAddr(e, vthub::addr.offset);
    // The loop goes on after a match because one agent may have several entries on the port, and
    // each of them needs the type.
    if (!bIsAddrEqual(&ea, &a)) continue;
    le::put(e, vthub::wType, type);
    if (value) le::put(e, vthub::dwIdent, *value);
  }
}
}  // namespace

// Starts the identification job of the next agent not yet typed; the step
// is finished when no job is left to start.
void CVlanTopoEng::AdvanceIdent() {
  // Each turn either moves the cursor or port forward, or leaves with a job started or the step
  // finished. Agents that need no job are therefore passed within one call, and at most one job is
  // under way.
  for (;;) {
    const WORD cursor = StepWord(3, vtstate::wCursor);
    const WORD port = StepWord(3, vtstate::wPort);
    bool ended = true;
    {
      // The guard has its own scope so that the list is unlocked again before FillIdentList locks
      // and rewrites it. A list that cannot be locked counts as ended.
      win::GlobalLockGuard g(H(StepFields(3), vtstate::hWork));
      ended = !g || cursor >= le::get(g.data(), vtlist::wCount);
    }
    if (ended) {
      // With three ports the list is refilled for ports 1 and 2; when port 2 runs out, the step is
      // marked finished. The cursor returns to 0 because each new list is read from its start.
      if (port + 1 < m_wPorts) {
        SetStepWord(3, vtstate::wPort, port + 1);
        SetStepWord(3, vtstate::wCursor, 0);
        FillIdentList(port + 1);
        continue;
      }
      SetStepWord(3, vtstate::wFinished, 1);
      return;
    }
    win::GlobalLockGuard g(H(StepFields(3), vtstate::hWork));
    const NETADDR addr = korvel::ListAddr(g.data(), cursor);
    const std::string key = korvel::TopoKey(&addr);
    DWORD known = 0;
    if (m_mapTypes.Lookup(key.c_str(), known)) {
      // Typed already (an agent of an earlier port): this port's entries
      // get the type too.
      SetHubType(m_hRows, m_wPorts, port, addr, static_cast<WORD>(known), nullptr);
      SetStepWord(3, vtstate::wCursor, cursor + 1);
      continue;
    }
    const HGLOBAL req = hAllocBlock(UT_BLOCK_FLAGS, identjobreq::kSize);
    {
      win::GlobalLockGuard r(req);
      if (r) {
        le::put(r.data(), identjobreq::hwnd, m_hWnd.raw());
        le::put(r.data(), identjobreq::wVersion, 1);
        corvan::WriteAddr(r.data(), identjobreq::addr.offset, addr);
      }
    }
    char client[24];
    // The longest name, with both numbers at 65535, has 16 characters and fits the buffer with its
    // terminator.
    std::snprintf(client, sizeof client, "QMA_P%dI%d", port, cursor);
    const int job = req ? iStartIdentJob(client, req) : -1;
    vFreeBlock(req);
    // The agent is marked as not asked and gets no entry in m_mapTypes, so a later port that lists
    // it tries to start a job again.
    if (job < 0) {
      korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, VT_NOT_ASKED);
      SetStepWord(3, vtstate::wCursor, cursor + 1);
      continue;
    }
    // The job number and countdown are kept in the step's fields because the answer is collected
    // by later calls of PollIdent.
    SetStepWord(3, vtstate::wJob, static_cast<WORD>(job));
    SetStepWord(3, vtstate::wCountdown, VT_IDENT_TICKS);
    korvel::TraceTopo(3, korvel::TopoEvent::JobStart);
    return;
  }
}

// Called repeatedly while the step runs: it waits for the current job, stores its answer and
// starts the next one. The outcome stays 0 until the finished flag is set, then becomes 1.
void CVlanTopoEng::PollIdent(int* outcome) {
  *outcome = 0;
  // "No job" is stored as 0xFFFF in an unsigned word; the cast to short turns it back into -1 for
  // the test below.
  const short job = static_cast<short>(StepWord(3, vtstate::wJob));
  if (job == -1) {
    if (StepWord(3, vtstate::wFinished)) *outcome = 1;
    return;
  }
  HGLOBAL result{};
  const int r = iPollIdentJob(job, &result);
  const WORD countdown = StepWord(3, vtstate::wCountdown);
  // Each pending poll uses up one tick. With a countdown of 2, two polls bring it to 0 and the
  // third cancels the job.
  if (r == TN_PENDING && countdown > 0) {
    SetStepWord(3, vtstate::wCountdown, countdown - 1);
    return;
  }
  if (r == TN_PENDING) vCancelIdentJob(job);
  korvel::TraceTopo(3, korvel::TopoEvent::JobEnd);
  // The job field is cleared before AdvanceIdent runs, since that call may store the number of a
  // new job in it.
  SetStepWord(3, vtstate::wJob, 0xFFFF);
  const WORD port = StepWord(3, vtstate::wPort);
  const WORD cursor = StepWord(3, vtstate::wCursor);
  // The asked address is read while the cursor still points at it; it is needed to tell whether
  // the result covers this agent.
  NETADDR asked{};
  {
    win::GlobalLockGuard g(H(StepFields(3), vtstate::hWork));
    if (g) asked = korvel::ListAddr(g.data(), cursor);
  }
  bool typed = false;
  if (r == 0 && result) {
    win::GlobalLockGuard res(result);
    const std::size_t n = res && res.size() >= identresult::kEntriesAt ? le::get(res.data(), identresult::wCount) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = identresult::kEntriesAt + i * identresult::kEntrySize;
      // The count comes from the result itself, so an entry that would run past the end of the
      // block ends the loop.
      if (at + identresult::kEntrySize > res.size()) break;
      const BYTE* e = res.data() + at;
      const NETADDR a = corvan::ReadAddr(e, identresult::addr.offset);
      const WORD type = static_cast<WORD>(le::get(e, identresult::wType));
      const DWORD value = le::get(e, identresult::dwValue);
      // Every returned agent is remembered, also those not asked for, so when the cursor reaches
      // one of them later no job is started for it.
      m_mapTypes.SetAt(korvel::TopoKey(&a).c_str(), type);
      SetHubType(m_hRows, m_wPorts, port, a, type, &value);
      typed = typed || bIsAddrEqual(&a, &asked);
    }
  }
  if (result) vFreeMem(result, __FILE__, __LINE__);
  // A failed or timed-out job: the agent is of type 0.
  if (!typed) {
    // Storing type 0 also keeps later ports from asking this agent again, unlike a job that could
    // not be started.
    m_mapTypes.SetAt(korvel::TopoKey(&asked).c_str(), 0);
    SetHubType(m_hRows, m_wPorts, port, asked, 0, nullptr);
  }
  SetStepWord(3, vtstate::wCursor, cursor + 1);
  AdvanceIdent();
  // AdvanceIdent may find nothing left to start, so the end of the step can be reported in the
  // same poll that took the last result.
  if (StepWord(3, vtstate::wFinished)) *outcome = 1;
}

// ---- Step 4 -------------------------------------------------------------------------------

void CVlanTopoEng::SetSpeeds() {
  win::GlobalLockGuard w(H(StepFields(4), vtstate::hWork));
  win::GlobalLockGuard rows(m_hRows);
  for (WORD p = 0; rows && p < m_wPorts; ++p) {
    BYTE* row = rows.data() + p * vtrow::kSize;
    const NETADDR agent = corvan::ReadAddr(row, vtrow::agent.offset);
    // Speed 1 stands when the work list is not available, the switch agent is not in it, or no
    // configuration row has the port's slot and port.
    WORD speed = 1;
    const int at = w ? korvel::ListFind(w.data(), &agent) : -1;
    if (at >= 0) {
      win::GlobalLockGuard cfg(HGLOBAL{korvel::ListWord(w.data(), vtlist::kHandlesAt, at)});
      const WORD n = korvel::ListWord(w.data(), vtlist::kRowsAt, at);
      for (WORD i = 0; cfg && i < n && (i + 1u) * korvel::rows::kPortCfgSize <= cfg.size(); ++i) {
        const BYTE* r = cfg.data() + i * korvel::rows::kPortCfgSize;
        if (le::get(r, portcfg::wSlot) == le::get(row, vtrow::wSlot) &&
            le::get(r, portcfg::wPort) == le::get(row, vtrow::wPort)) {
          speed = static_cast<WORD>(le::get(r, portcfg::wSpeed));
          break;
        }
      }
    }
    le::put(row, vtrow::wSpeed, speed);
  }
}

// ---- Step 6 -------------------------------------------------------------------------------

// After a complete reply of a hub agent: FALSE when the agent was asked
// again with [TOPOBASE] (it had at most one row); else the duplicates are
// dropped where the agent's definition asks for it, and TRUE.
BOOL CVlanTopoEng::TopologyReplyDone(BYTE* list, WORD cursor) {
  const NETADDR addr = korvel::ListAddr(list, cursor);
  // The phase is 0 only for the first question, so a short answer to the second one cannot lead to
  // a third.
  if (StepWord(6, vtstate::wPhase) == 0 && korvel::ListWord(list, vtlist::kRowsAt, cursor) <= 1) {
    SetStepWord(6, vtstate::wPhase, 1);
    AskSpec spec;
    spec.section = "TOPOBASE";
    // AskAgent returns 0 when the question went out. The phase is set before the call and taken
    // back if the call fails, because it also selects the section read below.
    if (AskAgent(6, &addr, spec) == 0) return FALSE;
    SetStepWord(6, vtstate::wPhase, 0);  // not asked: the [TOPOLOGY] rows stay
  }
  if (korvel::ListWord(list, vtlist::kStatusAt, cursor) != 0) return TRUE;
  const bool base = StepWord(6, vtstate::wPhase) != 0;
  BYTE key[agentkey::kSize] = {};
  DWORD agentId = 0;
  m_pSrv->vGetProfileIds(nullptr, nullptr, &agentId);
  le::put(key, agentkey::dwProfileId, agentId);
  char value[16] = {};
  // The setting is read from the section that produced the rows. Its default is "0", and text that
  // is not a number also counts as 0, so rows are dropped only on an explicit nonzero value.
  bGetSetKeyById(key, IDS_LVGIL_INI, base ? IDS_SET_TOPOBASE : IDS_SET_TOPOLOGY, IDS_KEY_REMOVEDUPLICATE, value,
                 sizeof value, "0");
  if (std::atoi(value) == 0) return TRUE;
  win::GlobalLockGuard rows(HGLOBAL{korvel::ListWord(list, vtlist::kHandlesAt, cursor)});
  const WORD n = korvel::ListWord(list, vtlist::kRowsAt, cursor);
  // The rows are compacted in place. If row 1 of three is dropped, row 2 moves to position 1 and
  // the count becomes 2; kept never exceeds i, so no unread row is overwritten.
  WORD kept = 0;
  for (WORD i = 0; rows && i < n && (i + 1u) * korvel::rows::kTopoSize <= rows.size(); ++i) {
    BYTE* r = rows.data() + i * korvel::rows::kTopoSize;
    const NETADDR ifip = corvan::ReadAddr(r, topo::kIfIpAddr);
    // A row stays when its interface address is empty or is the agent's own; a row with a
    // different interface address is the duplicate.
    if (!bIsAddrEmpty(&ifip) && !bIsAddrEqual(&ifip, &addr)) continue;
    if (kept != i) std::memmove(rows.data() + kept * korvel::rows::kTopoSize, r, korvel::rows::kTopoSize);
    ++kept;
  }
  // If the block could not be locked, nothing was examined and the old count must stay.
  if (rows) korvel::SetListWord(list, vtlist::kRowsAt, cursor, kept);
  return TRUE;
}

// The end of a domain port's hub agents: each agent's attachment (the hub
// slot and port of its first topology row that sees the switch port), and
// the segment map for the agents with one row there.
void CVlanTopoEng::AttachPort(WORD port) {
  win::GlobalLockGuard w(H(StepFields(6), vtstate::hWork));
  win::GlobalLockGuard rows(m_hRows);
  if (!w || !rows || port >= m_wPorts) return;
  BYTE* row = rows.data() + port * vtrow::kSize;
  const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
  if (n == 0) return;
  const NETADDR switchAgent = corvan::ReadAddr(row, vtrow::agent.offset);
  const WORD slot = static_cast<WORD>(le::get(row, vtrow::wSlot));
  const WORD swPort = static_cast<WORD>(le::get(row, vtrow::wPort));
  // The hub segment of the switch port, from the switch's own configuration.
  short portSegment = 0;
  // Without a cached configuration the segment stays 0, and rows with an id in the hub range then
  // cannot match this port.
  if (const HGLOBAL cfg = CachedResult(&switchAgent)) portSegment = iPortSegment(cfg, slot, swPort);
  // The earlier attachments are freed before the new handle replaces them, as the row holds the
  // only reference used here.
  vFreeBlock(H(row, vtrow::hAttach));
  const HGLOBAL att = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(n) * vtattach::kSize);
  le::put(row, vtrow::hAttach, att.raw());
  win::GlobalLockGuard a(att);
  if (!a) return;
  const WORD listed = static_cast<WORD>(le::get(w.data(), vtlist::wCount));
  // Attachment i belongs to list entry i. An agent with no matching row leaves its place unfilled,
  // so positions do not shift; both counts bound the loop.
  for (WORD i = 0; i < n && i < listed; ++i) {
    const NETADDR agent = korvel::ListAddr(w.data(), i);
    win::GlobalLockGuard t(HGLOBAL{korvel::ListWord(w.data(), vtlist::kHandlesAt, i)});
    const WORD count = korvel::ListWord(w.data(), vtlist::kRowsAt, i);
    const BYTE* seen = nullptr;
    for (WORD k = 0; t && k < count && (k + 1u) * korvel::rows::kTopoSize <= t.size() && !seen; ++k) {
      const BYTE* r = t.data() + k * korvel::rows::kTopoSize;
      if (korvel::bTopoRowSeesPort(r, &switchAgent, slot, swPort, portSegment)) seen = r;
    }
    if (!seen) continue;
    BYTE* e = a.data() + i * vtattach::kSize;
    const WORD hubSlot = static_cast<WORD>(le::get(seen, topo::wSlot));
    const WORD hubPort = static_cast<WORD>(le::get(seen, topo::wPort));
    corvan::WriteAddr(e, vtattach::addr.offset, agent);
    le::put(e, vtattach::wSlot, hubSlot);
    le::put(e, vtattach::wPort, hubPort);
    // Counts all rows at the same hub slot and port, not just those that see the switch. With rows
    // at 1/3, 1/3 and 2/1 and a match at 1/3 the count is 2, and the segment map gets no entry.
    int same = 0;
    for (WORD k = 0; k < count && (k + 1u) * korvel::rows::kTopoSize <= t.size(); ++k) {
      const BYTE* r = t.data() + k * korvel::rows::kTopoSize;
      same += le::get(r, topo::wSlot) == hubSlot && le::get(r, topo::wPort) == hubPort;
    }
    if (same == 1) m_mapSegments.SetAt(UseKey(&agent).c_str(), port);
  }
}
