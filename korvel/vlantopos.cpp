// The topology engine's step scheduler: starting the next pending step,
// the 500 ms step timers and their ticks, asking one agent after another
// for a step's object set on the engine's own agent server, the engine's
// identification loop and the step replies. See vlantopo.h.
#include <cstdio>
#include <cstring>

#include "include/tikksvc.h"
#include "include/varhop.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/vlantop2.h"
#include "korvel/vlantopo.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "snmp/xltrreq.h"

namespace {

// State and table fields keep global handles as plain words; this turns one back into a handle,
// and a stored 0 becomes the null handle that callers test for.
HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }
// Steps count from 1 and bits from 0, so step 1 is 0x1 and step 11 is 0x400. Step 0 would shift by
// a negative count, which is why StepReply tests the step before it calls this.
DWORD Bit(int step) { return DWORD{1} << (step - 1); }

// What a walking step asks for and how its rows look.
struct StepSet {
  int step;
  const char* section;
  const MIBCOLUMN* columns;
  WORD count;
  WORD rowSize;
  // Text shown when a reply cannot be parsed. It is 0 for steps 10 and 11, whose replies StepReply
  // hands on before it would use this field.
  UINT failId;
};
// Fills columns and count from the same array, so that the two cannot disagree when a column is
// added.
#define COLS(t) korvel::rows::t, static_cast<WORD>(sizeof korvel::rows::t / sizeof korvel::rows::t[0])
const StepSet kSets[] = {
    {2, "TOPOLOGY", COLS(kTopo), korvel::rows::kTopoSize, IDS_LV034},
    {4, "PORTCFG", COLS(kPortCfg), korvel::rows::kPortCfgSize, IDS_LV035},
    {6, "TOPOLOGY", COLS(kTopo), korvel::rows::kTopoSize, IDS_LV036},
    {7, "SHOWNODES", COLS(kShowNodes), korvel::rows::kShowNodesSize, IDS_LV034},
    {8, "SHOWNODES", COLS(kShowNodes), korvel::rows::kShowNodesSize, IDS_LV037},
    {10, "MATRIXSTATUS", COLS(kMatrixStatus), korvel::rows::kMatrixStatusSize, 0},
    {11, "MATRIXSDBULK", COLS(kMatrix), korvel::rows::kMatrixSize, 0},
};
#undef COLS

// Steps 3, 5 and 9 have no entry and give null: AskAgent then refuses with -1, and StepReply frees
// the block and drops the reply.
const StepSet* SetOf(int step) {
  for (const StepSet& s : kSets)
    if (s.step == step) return &s;
  return nullptr;
}

}  // namespace

win::StringTable korvel::VlanTopoStrings() {
  return {
      {IDS_LV016, "LV-016: Domain %s not found."},
      {IDS_LV034, "LV-034: Unable to retrieve information for switch %s."},
      {IDS_LV035, "LV-035: Unable to retrieve port configuration for device %s."},
      {IDS_LV036, "LV-036: Unable to retrieve topology table for device %s."},
      {IDS_LV037, "LV-037: Unable to retrieve show node table for device %s."},
      {IDS_LV038, "LV-038: Unable to retrieve hub configuration for device %s."},
      {IDS_LV050, "LV-050: Domain %s has more than 36 switches.\nThe ports of the switches past the 36th are not collected."},
      {IDS_SWITCH_CLASS, "SWITCH_CLASS"},
      {IDS_Z44_CLASS, "Z44_CLASS"},
      {IDS_M3X_CLASS, "M3X_CLASS"},
      {IDS_CLASS_DEVICE, "DEVICE"},
      {IDS_LV025, "LV-025: Cannot find and/or enable DIZU agent(s).\n\nTerminate load balance."},
      {IDS_LV026, "LV-026: Unable to reach DIZU agent (%s).\nAnalysis is severly impacted!"},
      {IDS_LV027, "LV-027: Matrix table too large.\nEntries dropped."},
      {IDS_LV028, "LV-028: Cannot enable matrix table for device (%s)!\nRetry Count = %d\n\nTry Again?"},
      {IDS_LV052, "LV-052: Cannot enable matrix table for device (%s)!\nThe device names no matrix control entry."},
      {IDS_REPSADA, "REPSADA"},
      {IDS_RMON_INI, "rmon.ini"},
      {IDS_MATRIXCONTROL, "MatrixControl"},
  };
}

// ---- Boxes ---------------------------------------------------------------------------------

int CVlanTopoEng::Box(const char* text, UINT type) {
  // A counter and not a flag, because one box can open while another is up. Tick does nothing
  // while it is above zero, so the step does not advance behind an open box.
  le::put(m_pState, vtstate::wBoxes, le::get(m_pState, vtstate::wBoxes) + 1);
  const int answer = korvel::ShowBox(text, type);
  le::put(m_pState, vtstate::wBoxes, le::get(m_pState, vtstate::wBoxes) - 1);
  return answer;
}

// Returns 0 without showing a box if the string cannot be loaded. Only the first %s is replaced, a
// null argument counts as empty text, and %d is left as it stands.
int CVlanTopoEng::StringBox(UINT id, const char* arg, UINT type) {
  char format[160] = {};
  if (LoadString(hGetUtilInstance(), id, format, sizeof format) == 0) return 0;
  std::string text = format;
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg ? arg : "");
  return Box(text.c_str(), type);
}

// ---- Timers ------------------------------------------------------------------------------------

BOOL CVlanTopoEng::SetStepTimer(int step) {
  // A step already in the table keeps its slot, so setting its timer again works even when the
  // table is full. The entry is added only after TIKKSET succeeds, so a refused timer leaves
  // nothing behind in the table.
  bool known = false;
  for (WORD i = 0; i < m_wTimers; ++i) known = known || m_timers[i] == static_cast<UINT>(step);
  if (!known && m_wTimers >= VT_MAX_TIMERS) return FALSE;
  if (TIKKSET(m_hWnd, static_cast<UINT>(step), VT_TICK_MS, nullptr) == 0) return FALSE;
  if (!known) m_timers[m_wTimers++] = static_cast<UINT>(step);
  return TRUE;
}

// Closes the gap so that the first m_wTimers entries stay in use: killing 4 in {2, 4, 6} leaves
// {2, 6}. A step without a timer is ignored, so callers need not check first.
void CVlanTopoEng::KillStepTimer(int step) {
  for (WORD i = 0; i < m_wTimers; ++i) {
    if (m_timers[i] != static_cast<UINT>(step)) continue;
    if (m_hWnd) TIKKKILL(m_hWnd, m_timers[i]);
    for (WORD j = i; j + 1 < m_wTimers; ++j) m_timers[j] = m_timers[j + 1];
    --m_wTimers;
    return;
  }
}

// ---- Starting steps ------------------------------------------------------------------------------

void CVlanTopoEng::StartNextStep() {
  // Takes the lowest pending step. StartStep answers 1 for started, 2 for not yet possible and 0
  // for nothing to do; on 0 the bit is cleared and the scan goes on. With steps 4 and 6 pending
  // and no switches, step 4 is dropped and step 6 is tried in the same call. Once no step is left
  // the request ends with 0.
  for (int n = 1; n <= VT_STEPS; ++n) {
    if (!(le::get(m_pState, vtstate::dwPending) & Bit(n))) continue;
    const int started = StartStep(n);
    if (started == 1) {
      if (!SetStepTimer(n)) {
        // A step without a timer would never tick.
        EndRequest(1);
      }
      return;
    }
    if (started == 2) return;  // stays pending without a timer
    le::put(m_pState, vtstate::dwPending, le::get(m_pState, vtstate::dwPending) & ~Bit(n));
  }
  EndRequest(0);
}

namespace {
// Steps 3, 6, 8 and 9 have work only if some domain port lists a hub agent. A null or unlockable
// row block counts as none, so those steps are skipped.
bool AnyHubAgents(HGLOBAL rows, WORD ports) {
  win::GlobalLockGuard g(rows);
  for (WORD i = 0; g && i < ports; ++i)
    if (le::get(g.data() + i * vtrow::kSize, vtrow::wHubAgents) != 0) return true;
  return false;
}
}  // namespace

void CVlanTopoEng::FillWork(int step) {
  // The list block is allocated on the step's first use and then used again; its handle stays in
  // the step's fields.
  HGLOBAL w = H(StepFields(step), vtstate::hWork);
  if (!w) {
    w = hAllocBlock(UT_BLOCK_FLAGS, vtlist::kSize);
    SetStepWord(step, vtstate::hWork, w.raw());
  }
  if (step == 3) {
    FillIdentList(StepWord(step, vtstate::wPort));
    return;
  }
  win::GlobalLockGuard g(w);
  if (!g) return;
  korvel::ClearList(g.data(), step == 5 || step == 9);
  // These steps visit the switches themselves, in switch table order. AgentDone relies on that
  // order when it uses the list cursor as the switch index.
  if (step == 2 || step == 4 || step == 5 || step == 7) {
    win::GlobalLockGuard s(m_hSwitches);
    for (WORD i = 0; s && i < m_wSwitches; ++i) {
      const NETADDR a = corvan::ReadAddr(s.data(), vtswitch::kEntriesAt + i * vtswitch::kSize + vtswitch::agent.offset);
      korvel::ListAppend(g.data(), &a);
    }
    return;
  }
  // Steps 6, 8, 9: the hub agents of the current domain port.
  const WORD port = StepWord(step, vtstate::wPort);
  win::GlobalLockGuard rows(m_hRows);
  if (!rows || port >= m_wPorts) return;
  const BYTE* row = rows.data() + port * vtrow::kSize;
  win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
  const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
  // The stored count is not enough to go by: an entry is read only if it ends inside the block, so
  // a count larger than the block stops at the last whole entry.
  for (WORD i = 0; hubs && i < n && (i + 1u) * vthub::kSize <= hubs.size(); ++i) {
    const NETADDR a = corvan::ReadAddr(hubs.data(), i * vthub::kSize);
    if (!korvel::ListAppend(g.data(), &a)) break;
  }
}

// Resets the step's words before any work, since AskNext and FillWork read the cursor and port
// from them. Returning 1 does not mean a request is out: AskNext may run through the whole list at
// once and set wFinished, and the first tick then completes the step.
int CVlanTopoEng::StartStep(int step) {
  SetStepWord(step, vtstate::wFinished, 0);
  SetStepWord(step, vtstate::wCursor, 0);
  SetStepWord(step, vtstate::wPort, 0);
  SetStepWord(step, vtstate::wCurrent, 1);
  const bool hubs = AnyHubAgents(m_hRows, m_wPorts);
  switch (step) {
    case 7: {
      // The node entries are gathered afresh.
      win::GlobalLockGuard rows(m_hRows);
      for (WORD i = 0; rows && i < m_wPorts; ++i) {
        BYTE* row = rows.data() + i * vtrow::kSize;
        // The handle and the count are zeroed along with the free, so that nothing later reads or
        // frees the old block. After this, step 7 goes on like steps 2 and 4.
        vFreeBlock(H(row, vtrow::hNodes));
        le::put(row, vtrow::hNodes, 0);
        le::put(row, vtrow::wNodes, 0);
      }
    }
      [[fallthrough]];
    case 2:
    case 4:
      if (m_wSwitches == 0) return 0;
      FillWork(step);
      AskNext(step);
      return 1;
    case 5:
      if (m_wSwitches == 0) return 0;
      FillWork(step);
      AdvanceJobs(step);
      return 1;
    case 6:
    case 8:
      if (!hubs) return 0;
      // Allocated once, with one entry per domain port, and kept locked because m_pPortTab points
      // into it. A later run of step 6 finds the handle set and keeps the table.
      if (step == 6 && !m_hPortTab && m_wPorts) {
        m_hPortTab = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(m_wPorts) * vtport::kSize);
        m_pPortTab = static_cast<BYTE*>(lpLockBlock(m_hPortTab));
      }
      FillWork(step);
      AskNext(step);
      return 1;
    case 9:
      if (!hubs) return 0;
      FillWork(step);
      AdvanceJobs(step);
      return 1;
    case 3:
      if (!hubs) return 0;
      FillWork(step);
      AdvanceIdent();
      return 1;
    case 10:
      return StartMatrixSetup();
    case 11:
      // While wMatrixRunning is set the step stays pending and gets no timer, so no tick of its
      // own will retry it; StartNextStep has to be called again.
      if (le::get(m_pState, vtstate::wMatrixRunning)) return 2;
      return StartMatrixWalk();
    default:
      return 0;
  }
}

// ---- Ticks ----------------------------------------------------------------------------------------

void CVlanTopoEng::OnTimer(UINT id) {
  // Timer ids are the step numbers themselves; other ids go to the base class.
  if (id >= 1 && id <= static_cast<UINT>(VT_STEPS)) {
    Tick(static_cast<int>(id));
    return;
  }
  CFrameWndEx::OnTimer(id);
}

// One pass over a step: see whether it is finished, poll the kinds of work that need it, count
// down the waits, then complete the step, fail the request or set the timer again. The order
// matters, because a step found done must not be failed by the global countdown in the same tick.
void CVlanTopoEng::Tick(int step) {
  if (!::IsWindow(m_hWnd) || !m_pState) return;
  if (m_wStopped) {
    KillStepTimer(step);
    return;
  }
  // Returns before the timer is killed, so it keeps firing and the step goes on after the box
  // closes. Neither the reply wait nor the global countdown moves meanwhile.
  if (le::get(m_pState, vtstate::wBoxes) != 0 || korvel::OpenBoxCount() != 0) return;
  // The timer is off while the step is worked on and is set again at the end only if the step
  // still runs. A slow poll is therefore not entered a second time by its own timer.
  KillStepTimer(step);
  enum { kRunning, kDone, kFailed } state = kRunning;
  if (StepWord(step, vtstate::wFinished)) state = kDone;
  if (state == kRunning && (step == 5 || step == 9)) {
    // PollJob reports 1 for done and -1 for failed; 0 leaves the step running. For PollIdent only
    // 1 is acted on.
    int outcome = 0;
    PollJob(step, &outcome);
    if (outcome == 1) state = kDone;
    if (outcome == -1) state = kFailed;
  }
  if (state == kRunning && step == 3) {
    int outcome = 0;
    PollIdent(&outcome);
    if (outcome == 1) state = kDone;
  }
  if (state == kRunning && step == 10) MatrixTick();
  if (state == kRunning && ReplyOverdue(step)) {
    if (!(le::get(m_pState, vtstate::dwPending) & Bit(step))) return;  // the failure ended the request
    // The overdue agent may have been the last one in the list. AskNext has then set wFinished,
    // and the step completes now without waiting for another tick.
    if (StepWord(step, vtstate::wFinished)) state = kDone;
  }
  if (state == kDone && step == 10 && !MatrixSetupEnd()) {
    EndRequest(2);
    return;
  }
  if (state == kRunning) {
    // Ticks left for the request, with -1 meaning no limit. Only ticks that leave the step running
    // count: a value of 3 goes to 2, then 1, and the third such tick fails the request. StartStep
    // does not refill it, so the count carries on from one step to the next.
    const short global = static_cast<short>(le::get(m_pState, vtstate::wGlobal));
    if (global != -1) {
      le::put(m_pState, vtstate::wGlobal, static_cast<WORD>(global - 1));
      if (global - 1 <= 0) state = kFailed;
    }
  }
  if (state == kDone) {
    StepDone(step);
  } else if (state == kFailed) {
    FreeJobRequest();
    EndRequest(1);
  } else if (!SetStepTimer(step)) {
    EndRequest(1);
  }
}

void CVlanTopoEng::StepDone(int step) {
  // The step is marked as no longer current and its pending bit is cleared before the next one
  // starts. StepReply then discards a late reply to this step, and StartNextStep does not pick it
  // again.
  FreeJobRequest();
  SetStepWord(step, vtstate::wCurrent, 0);
  le::put(m_pState, vtstate::dwPending, le::get(m_pState, vtstate::dwPending) & ~Bit(step));
  StartNextStep();
}

// ---- Asking one agent ---------------------------------------------------------------------------------

int CVlanTopoEng::Identify() {
  // Returns 1 when the server's current target is identified and -1 otherwise, so the target must
  // be assigned first. The loop repeats for two reasons with separate limits: answers without an
  // agent id, and a missing profile library for as long as the user says yes.
  NETADDR addr{};
  m_pSrv->vGetTarget(&addr, nullptr, nullptr, nullptr);
  const std::string text = korvel::TopoKey(&addr);
  int silent = 0;
  for (int retry = 1;;) {
    ++m_wInCall;
    const int r = m_pSrv->iIdentifyAgent();
    --m_wInCall;
    char box[256];
    if (r == 0) {
      DWORD agent = 0;
      m_pSrv->vGetProfileIds(nullptr, nullptr, &agent);
      if (agent != 0) return 1;
      // A successful call with agent id 0 is repeated without a box. The third such answer gives
      // up, and the count is not reset by a retry that the user asked for.
      if (++silent < 3) continue;
      return -1;
    }
    if (r == AS_NOPROFILELIB) {
      std::snprintf(box, sizeof box, "LV-004: Unable to identify device\n(Address: %s)\nRetry Count = %d\nTry Again?",
                    text.c_str(), retry);
      if (Box(box, MB_YESNO) == IDYES) {
        ++retry;
        continue;
      }
      return -1;
    }
    if (r == AS_ABORTED)
      std::snprintf(box, sizeof box, "LV-001: Cannot identify device (Address: %s)", text.c_str());
    else
      std::snprintf(box, sizeof box, "LV-003: Device (Address: %s)\nIdentification failed.", text.c_str());
    Box(box, MB_OK);
    return -1;
  }
}

BOOL CVlanTopoEng::Retarget(const NETADDR* addr, const BYTE* qualifier) {
  char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  bGetCommunities(addr, read, write, &timeout);
  // The steps share this one server object, so each new target replaces the one before.
  // Identification has to follow at once, because AskAgent reads the profile id of whatever was
  // identified last.
  m_pSrv->vAssignNewTarget(addr, read, write, timeout, 0, 0, 0, 3, qualifier);
  return Identify() == 1;
}

int CVlanTopoEng::AskAgent(int step, const NETADDR* addr) { return AskAgent(step, addr, AskSpec{}); }

int CVlanTopoEng::AskAgent(int step, const NETADDR* addr, const AskSpec& spec) {
  const StepSet* set = SetOf(step);
  if (!set) return -1;
  // A caller that has already retargeted the server sets spec.retargeted to avoid a second
  // identification; addr is then not used at all.
  if (!spec.retargeted && !Retarget(addr, spec.qualifier)) return -1;
  BYTE key[agentkey::kSize] = {};
  DWORD agent = 0;
  m_pSrv->vGetProfileIds(nullptr, nullptr, &agent);
  le::put(key, agentkey::dwProfileId, agent);
  HGLOBAL objset = H(StepFields(step), vtstate::hObjSet);
  // The previous agent's object set goes first and its word is zeroed, so that a failed load below
  // leaves no stale handle in the step's fields.
  vFreeObjectSet(&objset);
  SetStepWord(step, vtstate::hObjSet, 0);
  char objects[OS_KEYBUF_SIZE] = {};
  WORD count = 0;
  if (!bLoadObjectSet(key, IDS_LVGIL_INI, spec.section ? spec.section : set->section, &count, objects, sizeof objects,
                      &objset))
    return -1;
  SetStepWord(step, vtstate::hObjSet, objset.raw());
  le::put_text(m_pState, vtstate::szAgentType, le::get_text(key, agentkey::szTypeName));
  le::put_text(m_pState, vtstate::szAgentVersion, le::get_text(key, agentkey::szVersion));
  vCommasToLines(objects);
  // Kept per step because StepReply sends the same object list again when a walk has to go on.
  m_objects[step] = objects;
  m_objectCount[step] = count;
  WORD id = 0;
  BOOL cont = FALSE;
  HGLOBAL saved{};
  int r;
  {
    // No box is shown here. Raising the count makes Tick return early if a timer fires during the
    // request call, before its id has been stored.
    le::put(m_pState, vtstate::wBoxes, le::get(m_pState, vtstate::wBoxes) + 1);
    if (spec.type == VH_WALKBOUNDED)
      r = iRequestMibRange(m_pSrv, MessageOf(step), objects, count, spec.type, m_hWnd, &id, &cont, &saved, spec.lower,
                           spec.upper);
    else
      r = iRequestMib(m_pSrv, MessageOf(step), objects, count, spec.type, m_hWnd, &id, &cont, &saved, spec.instance);
    le::put(m_pState, vtstate::wBoxes, le::get(m_pState, vtstate::wBoxes) - 1);
  }
  if (r != 0) return -1;
  // Reached only if the request went out. On each failure above, the method returns -1 with no
  // reply awaited, and AskNext moves on to the next agent.
  AwaitReply(step, id);
  return 0;
}

// The id is what StepReply matches a reply against, and 0 stands for nothing awaited. Each
// request, including the continuation of a walk, gets the full wait again.
void CVlanTopoEng::AwaitReply(int step, WORD id) {
  SetStepWord(step, vtstate::wRequestId, id);
  SetStepWord(step, vtstate::wCountdown, VT_REPLY_TICKS);
  korvel::TraceTopo(step, korvel::TopoEvent::Request);
}

// A running tick of a step that waits for a reply: once the wait runs out
// the reply is taken as failed, as a reply that cannot be decoded (the
// step's message, then the next agent or, with abort on error, the end).
BOOL CVlanTopoEng::ReplyOverdue(int step) {
  // These steps are driven by PollJob and PollIdent and do not wait for a reply message.
  if (step == 3 || step == 5 || step == 9) return FALSE;
  const WORD id = StepWord(step, vtstate::wRequestId);
  if (id == 0) return FALSE;
  const WORD left = StepWord(step, vtstate::wCountdown);
  // The last count is itself the overdue tick: from 3 the wait goes to 2, then 1, and the third
  // tick fails the reply.
  if (left > 1) {
    SetStepWord(step, vtstate::wCountdown, left - 1u);
    return FALSE;
  }
  // Goes through the normal reply path with the awaited id and a null block, so there is nothing
  // to free. StepReply clears the id, and if the real reply still arrives it no longer matches and
  // is dropped.
  StepReply(step, static_cast<WPARAM>(xltrstatus::kNoResponse) << 8 | AS_RC_TIMEOUT, MAKELPARAM(id, 0));
  return TRUE;
}

UINT CVlanTopoEng::MessageOf(int step) {
  switch (step) {
    case 2: return s_wmTopo;
    case 4: return s_wmPortCfg;
    case 6: return s_wmQmal;
    case 7: return s_wmSmac;
    case 8: return s_wmSnode;
    case 10: return s_wmMtxSetup;
    case 11: return s_wmMtrxb;
    default: return 0;
  }
}

// Reverse of MessageOf, over just the steps that have a message. An unknown message gives 0, which
// StepReply treats as not awaited.
int CVlanTopoEng::StepOf(UINT message) {
  for (int n : {2, 4, 6, 7, 8, 10, 11})
    if (MessageOf(n) == message) return n;
  return 0;
}

// Runs until one request is out or the list is used up, so on return the step either awaits a
// reply or has wFinished set. Agents that are cached, of the wrong class or unreachable are passed
// over in the same call, without waiting for a tick.
void CVlanTopoEng::AskNext(int step) {
  for (;;) {
    const HGLOBAL w = H(StepFields(step), vtstate::hWork);
    win::GlobalLockGuard g(w);
    if (!g) {
      SetStepWord(step, vtstate::wFinished, 1);
      return;
    }
    const WORD cursor = StepWord(step, vtstate::wCursor);
    if (cursor >= le::get(g.data(), vtlist::wCount)) {
      // Steps 6 and 8 go on with the hub agents of the next domain port.
      if (step == 6 || step == 8) {
        WORD port = StepWord(step, vtstate::wPort);
        // The port's results are taken over before its list is refilled, because FillWork clears
        // the list. The port word must also be advanced first, as FillWork reads it to choose the
        // hub agents.
        if (step == 6)
          AttachPort(port);
        else
          CopyHubNodes(port);
        if (port + 1 < m_wPorts) {
          SetStepWord(step, vtstate::wPort, port + 1);
          SetStepWord(step, vtstate::wCursor, 0);
          FillWork(step);  // the list stays locked the while
          continue;
        }
      }
      // Done before wFinished is set, so the results are in place before a later step can start.
      if (step == 2) DeriveHubAgents();
      if (step == 4) SetSpeeds();
      SetStepWord(step, vtstate::wFinished, 1);
      return;
    }
    const NETADDR addr = korvel::ListAddr(g.data(), cursor);
    // An agent already read is not asked again: its rows are shared.
    const le::Field cacheField = step == 6 ? vtstate::hCache6 : vtstate::hCache8;
    if (step == 6 || step == 8) {
      win::GlobalLockGuard c(H(m_pState, cacheField));
      const int at = c ? korvel::ListFind(c.data(), &addr) : -1;
      if (at >= 0) {
        korvel::SetListWord(g.data(), vtlist::kRowsAt, cursor, korvel::ListWord(c.data(), vtlist::kRowsAt, at));
        korvel::SetListWord(g.data(), vtlist::kHandlesAt, cursor, korvel::ListWord(c.data(), vtlist::kHandlesAt, at));
        // Marks the rows as held elsewhere: this entry only borrows the handle that the cache
        // holds.
        korvel::SetListWord(g.data(), vtlist::kSharedAt, cursor, 1);
        SetStepWord(step, vtstate::wCursor, cursor + 1);
        continue;
      }
    }
    if (step == 8 && !IsClass(&addr, VT_CLASS_HUB)) {
      korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, VT_WRONG_CLASS);
      SetStepWord(step, vtstate::wCursor, cursor + 1);
      continue;
    }
    SetStepWord(step, vtstate::wPhase, 0);
    if (AskAgent(step, &addr) == 0) return;
    // The failure is noted for this agent alone. Nothing goes into the cache, so a later port that
    // lists the same agent tries it again.
    korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, VT_NOT_ASKED);
    SetStepWord(step, vtstate::wCursor, cursor + 1);
  }
}

BOOL CVlanTopoEng::IsClass(const NETADDR* addr, int cls) { return bIsAddrOfClass(m_mapTypes, addr, cls); }

// ---- Replies -----------------------------------------------------------------------------------------

LRESULT CVlanTopoEng::StepReply(int step, WPARAM code, LPARAM lp) {
  // The low word of lp is the request id and the high word the handle of the reply block, which
  // may be null.
  const WORD id = LOWORD(static_cast<DWORD>(lp));
  const HGLOBAL block{HIWORD(static_cast<DWORD>(lp))};
  // A reply that no running step awaits (the engine stopped, the step ended
  // or failed meanwhile) is freed and has no effect.
  const bool awaited = !m_wStopped && m_pState && step && (le::get(m_pState, vtstate::dwPending) & Bit(step)) &&
                       StepWord(step, vtstate::wCurrent) && !StepWord(step, vtstate::wFinished) && id != 0 &&
                       id == StepWord(step, vtstate::wRequestId);
  const StepSet* set = SetOf(step);
  if (!awaited || !set) {
    if (block) vFreeXltrReq(block);
    return 1;
  }
  // Cleared before anything else happens, so the same reply cannot be accepted twice and
  // ReplyOverdue stops counting. A follow-up request stores a new id.
  SetStepWord(step, vtstate::wRequestId, 0);
  korvel::TraceTopo(step, korvel::TopoEvent::Reply);
  if (step == 10) return MatrixStatusReply(code, id, block);
  if (step == 11) return MatrixBulkReply(code, id, block);
  const HGLOBAL w = H(StepFields(step), vtstate::hWork);
  win::GlobalLockGuard g(w);
  const WORD cursor = StepWord(step, vtstate::wCursor);
  PARSECTX ctx;
  ctx.server = m_pSrv;
  ctx.wRequestId = id;
  ctx.hObjSet = H(StepFields(step), vtstate::hObjSet);
  ctx.wRowSize = set->rowSize;
  ctx.wColumns = set->count;
  ctx.columns = set->columns;
  // The entry's current rows and count go into the parser and come back out, so a walk that takes
  // several replies gathers its rows in one entry. The handle is written back before the result is
  // checked, which keeps the list up to date after a failure too.
  HGLOBAL rows{korvel::ListWord(g.data(), vtlist::kHandlesAt, cursor)};
  WORD count = korvel::ListWord(g.data(), vtlist::kRowsAt, cursor);
  const BOOL parsed = bParseReply(&ctx, static_cast<WORD>(code), id, block, &rows, &count, TRUE);
  korvel::SetListWord(g.data(), vtlist::kHandlesAt, cursor, rows.raw());
  korvel::SetListWord(g.data(), vtlist::kRowsAt, cursor, count);
  if (!parsed) {
    NETADDR target{};
    m_pSrv->vGetTarget(&target, nullptr, nullptr, nullptr);
    StringBox(set->failId, korvel::TopoKey(&target).c_str(), MB_ICONSTOP);
    // With abort on error the whole request ends here. Otherwise the entry is marked as failed and
    // the code below goes on to the next agent.
    if (le::get(m_pState, vtstate::wAbort) == 1) {
      EndRequest(1);
      return 1;
    }
    korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, KV_FAILED);
  } else if (ctx.wResult == KV_CONTINUE) {
    // The walk goes on behind its last row: every row is kept.
    BOOL cont = ctx.bContinue;
    HGLOBAL saved = ctx.hSaved;
    WORD next = 0;
    const int r = iRequestMib(m_pSrv, MessageOf(step), m_objects[step].c_str(), m_objectCount[step], VH_WALK, m_hWnd,
                              &next, &cont, &saved, nullptr);
    if (r == 0) {
      // The cursor stays where it is, so the next reply adds to the same entry.
      AwaitReply(step, next);
      return 1;
    }
    // The walk could not be continued: the rows read so far stay in the entry, the error becomes
    // its status, and the next agent follows.
    korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, static_cast<WORD>(r));
  } else if (ctx.wResult != 0) {
    korvel::SetListWord(g.data(), vtlist::kStatusAt, cursor, ctx.wResult);
  }
  // Step 6: an agent with at most one topology row is asked for its base
  // segment's table before the next agent.
  if (step == 6 && parsed && !TopologyReplyDone(g.data(), cursor)) return 1;
  if (step == 7) TakeSwitchNodes(g.data(), cursor);
  // Must come before AgentDone, which copies the row count into the cache; ports that share these
  // rows then get the reduced count.
  if (step == 8 && parsed && ctx.wResult == 0) DropDuplicateNodes(g.data(), cursor);
  AgentDone(step, g.data(), cursor);
  SetStepWord(step, vtstate::wCursor, cursor + 1);
  AskNext(step);
  return 1;
}

// What a step keeps of an agent's rows once its walk ended.
void CVlanTopoEng::AgentDone(int step, BYTE* list, WORD cursor) {
  // The cursor is also the switch index here, and the three tables hold one word per switch, so
  // cursor 3 lies at byte offset 6. Beyond VT_MAX_SWITCHES nothing is stored and the list entry is
  // not marked as shared.
  if (step == 2 && cursor < VT_MAX_SWITCHES) {
    // The switch table holds step 2's rows; the list shares them.
    le::wr16(m_pState, vtstate::kSwitchHandlesAt + 2u * cursor, korvel::ListWord(list, vtlist::kHandlesAt, cursor));
    le::wr16(m_pState, vtstate::kSwitchRowsAt + 2u * cursor, korvel::ListWord(list, vtlist::kRowsAt, cursor));
    le::wr16(m_pState, vtstate::kSwitchStatusAt + 2u * cursor, korvel::ListWord(list, vtlist::kStatusAt, cursor));
    korvel::SetListWord(list, vtlist::kSharedAt, cursor, 1);
  }
  if (step == 6 || step == 8) {
    // Only an agent that more than one domain port lists is kept for later.
    DWORD uses = 0;
    {
      const NETADDR a = korvel::ListAddr(list, cursor);
      char key[ADDR_TEXT_SIZE] = {};
      vFormatAddr(&a, key);
      m_mapUse.Lookup(key, uses);
    }
    // An address missing from the map leaves uses at 0 and is not cached either; caching starts at
    // two uses.
    if (uses <= 1) return;
    const le::Field f = step == 6 ? vtstate::hCache6 : vtstate::hCache8;
    HGLOBAL c = H(m_pState, f);
    if (!c) {
      c = hAllocBlock(UT_BLOCK_FLAGS, vtlist::kSize);
      le::put(m_pState, f, c.raw());
    }
    win::GlobalLockGuard cg(c);
    const NETADDR a = korvel::ListAddr(list, cursor);
    // If the append fails, the entry stays unshared and keeps its own rows; the agent is then
    // simply asked again for the next port that lists it.
    if (cg && korvel::ListAppend(cg.data(), &a)) {
      const int at = static_cast<int>(le::get(cg.data(), vtlist::wCount)) - 1;
      korvel::SetListWord(cg.data(), vtlist::kHandlesAt, at, korvel::ListWord(list, vtlist::kHandlesAt, cursor));
      korvel::SetListWord(cg.data(), vtlist::kRowsAt, at, korvel::ListWord(list, vtlist::kRowsAt, cursor));
      korvel::SetListWord(list, vtlist::kSharedAt, cursor, 1);
    }
  }
}
