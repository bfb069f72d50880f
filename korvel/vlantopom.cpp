// The topology engine's steps 10 and 11: the RMON matrix agent of each
// domain port (the agent selection library), korvel.ini [REPSADA] for the
// suite's other tools, the matrix control entries made valid (switched on
// with the MATRIXCTLON tool when not), and the source-destination matrix
// read page by page from each enabled hub agent. See vlantopo.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "include/pikward.h"
#include "include/varhop.h"
#include "korvel/cmdtmpl.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/vlantop2.h"
#include "korvel/vlantopo.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"
#include "snmp/agentsrv.h"

namespace {

// Works through the domain ports one at a time as a chain of requests: a start method sets the
// step's cursor to port 0, an ask method sends one request and returns, and the reply handler
// moves the cursor on and asks again. Step 10 picks an agent for each row in m_hRows, then asks
// its control entry's status, launching a tool and waiting on ticks when the entry is not valid.
// It leaves wEnabled in the per-port table, which step 11 reads to decide which ports to walk. The
// walk's rows collect in m_pPages, in pages per port. Step 10 must therefore run before step 11,
// and a handler must move the cursor before it asks again.
HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }

// The agent qualifier of a matrix agent (52 bytes, zero except these).
inline constexpr le::Field qualValue1{4, 2};
inline constexpr le::Field qualValue3{35, 2};
inline constexpr le::Field qualZero{37, 1};

namespace mrow {
inline constexpr std::size_t kSa = 0;
inline constexpr std::size_t kDa = 6;
inline constexpr le::Field dwPage{20, 4};
}  // namespace mrow
// The size of one matrix row; page blocks are plain arrays of these, so row i starts at i * kRow.
constexpr std::size_t kRow = korvel::rows::kMatrixSize;

std::string Str(UINT id) {
  char buf[64] = {};
  LoadString(hGetUtilInstance(), id, buf, sizeof buf);
  return buf;
}

std::string FormatKey(const NETADDR* a) {
  char text[ADDR_TEXT_SIZE] = {};
  vFormatAddr(a, text);
  return text;
}

// Carries wMatrix1 and wMatrix3 of the row. wMatrix2, the control index, is left out because it
// travels in the request itself: as the instance in step 10 and in the lower walk bound in step
// 11.
void Qualifier(const BYTE* row, BYTE* q) {
  std::memset(q, 0, UT_INSTREC_SIZE);
  le::put(q, qualValue1, le::get(row, vtrow::wMatrix1));
  le::put(q, qualValue3, le::get(row, vtrow::wMatrix3));
  le::put(q, qualZero, 0);
}

// A row before another in the matrix's order: source, then destination.
bool Before(const BYTE* a, const BYTE* b) {
  // Both addresses compare as raw bytes. Rows with equal source and destination count as in order,
  // so a repeated row does not end the walk.
  const int s = std::memcmp(a + mrow::kSa, b + mrow::kSa, 6);
  return s < 0 || (s == 0 && std::memcmp(a + mrow::kDa, b + mrow::kDa, 6) < 0);
}

}  // namespace

// value1 and value2 go to the tool as decimal text; the two strings are locals, so their pointers
// hold just for the duration of the call.
void korvel::SwitchMatrix(const NETADDR* agent, WORD value1, WORD value2, BOOL on) {
  const std::string s = std::to_string(value1), i = std::to_string(value2);
  LaunchTool(on ? IDS_CT_MATRIXCTLON : IDS_CT_MATRIXCTLOFF, agent, ToolValues::All, nullptr, s.c_str(), nullptr,
             i.c_str());
}

// ---- Step 10 ----------------------------------------------------------------------------------

int CVlanTopoEng::StartMatrixSetup() {
  EnsurePortTable();
  // A redo request overrides an earlier finished set-up. The flag stays up until MatrixSetupEnd
  // finds an enabled port, so a set-up that ends with none is repeated next time.
  if (m_redo[9]) m_wMatrixDone = 0;
  if (!m_wMatrixDone) {
    SelectMatrixAgents();
    WriteRepsada();
  }
  if (m_wMatrixDone) return 0;
  // With no hub agent in any row there is no agent to ask, so the step counts as done at once.
  bool hubs = false;
  {
    win::GlobalLockGuard g(m_hRows);
    for (WORD i = 0; g && i < m_wPorts && !hubs; ++i) hubs = le::get(g.data() + i * vtrow::kSize, vtrow::wHubAgents) != 0;
  }
  if (!hubs) {
    m_wMatrixDone = 1;
    return 0;
  }
  // wRetries is cleared here and not in AskMatrixPort: that method also runs again for the same
  // port after a switch-on, and clearing it there would let the retries go on without end.
  for (WORD p = 0; p < m_wPorts; ++p) {
    BYTE* pf = PortFields(p);
    if (!pf) continue;
    le::put(pf, vtport::wSwitchedOn, 0);
    le::put(pf, vtport::wEnabled, 0);
    le::put(pf, vtport::wWait, 0);
    le::put(pf, vtport::wRetries, 0);
  }
  SetStepWord(10, vtstate::wPort, 0);
  AskMatrixPort();
  return 1;
}

// For each port, takes the first hub agent that is both configured and serving as the starting
// point, lets the agent library choose from it, and stores the result in the row. A port with no
// such hub agent keeps its row as it is.
void CVlanTopoEng::SelectMatrixAgents() {
  char rmon[260] = {};
  vGetSuiteFilePath(IDS_RMON_INI, rmon, sizeof rmon);
  const std::string section = Str(IDS_MATRIXCONTROL);
  for (WORD p = 0; p < m_wPorts && !m_wStopped; ++p) {
    NETADDR candidate{};
    bool any = false;
    {
      win::GlobalLockGuard rows(m_hRows);
      if (!rows) return;
      const BYTE* row = rows.data() + p * vtrow::kSize;
      win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
      const WORD n = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
      // The size test keeps the loop inside the block even if wHubAgents claims more entries than
      // it holds.
      for (WORD i = 0; hubs && i < n && (i + 1u) * vthub::kSize <= hubs.size() && !any; ++i) {
        const BYTE* e = hubs.data() + i * vthub::kSize;
        if (le::get(e, vthub::wConfigured) && le::get(e, vthub::wServes)) {
          candidate = corvan::ReadAddr(e, vthub::addr.offset);
          any = true;
        }
      }
    }
    if (!any) continue;
    // The selection gets a pointer to chosen and may change it, so candidate is kept apart for the
    // second attempt to start from.
    NETADDR chosen = candidate;
    WORD v1 = 0, v2 = 0;
    // The row locks are released by now and taken again after the selection, so no pointer into
    // m_hRows is held across these calls.
    ++m_wInCall;
    int r = iSelectCapableAgent(PW_MODE_DEVICE, &chosen, "RmonMatrixCntl", &v1, &v2);
    bool traffic = false;
    // No agent with a matrix control entry was selected, so one for "Traffic" is tried. Its two
    // values are thrown away, which leaves the control index at 0 for the rmon.ini lookup below.
    if (r < 0) {
      chosen = candidate;
      r = iSelectAgent(PW_MODE_DEVICE, &chosen, "Traffic", &v1, &v2);
      v1 = v2 = 0;
      traffic = true;
    }
    --m_wInCall;
    win::GlobalLockGuard rows(m_hRows);
    if (!rows) return;
    BYTE* row = rows.data() + p * vtrow::kSize;
    // The fallback first marks the row as not found; the block below sets the mark again if the
    // second selection gave a usable agent. Otherwise AskMatrixPort skips the port.
    if (traffic) le::put(row, vtrow::wMatrixFound, 0);
    const NETADDR current = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
    // A TMX board that the hub configuration found keeps its place.
    const bool tmxKept = !bIsAddrEmpty(&current) && IsClass(&current, VT_CLASS_TMX);
    // A chosen TMX agent is not stored either, so this path neither adds nor replaces one.
    if (r >= 0 && !IsClass(&chosen, VT_CLASS_TMX) && !tmxKept) {
      corvan::WriteAddr(row, vtrow::matrixAgent.offset, chosen);
      le::put(row, vtrow::wMatrixFound, 1);
      le::put(row, vtrow::wMatrix1, v1);
      le::put(row, vtrow::wMatrix2, v2);
      le::put(row, vtrow::wMatrix3, 0);
    }
    // An index of 0 means none is known. rmon.ini is then read under the agent's key with ".Index"
    // added; a missing entry yields "0", and MatrixStatusReply later reports that case instead of
    // launching the tool.
    if (le::get(row, vtrow::wMatrix2) == 0) {
      const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
      const std::string key = korvel::TopoKey(&agent) + ".Index";
      char value[16] = {};
      GetPrivateProfileString(section.c_str(), key.c_str(), "0", value, sizeof value, rmon);
      le::put(row, vtrow::wMatrix2, static_cast<WORD>(std::strtoul(value, nullptr, 10)));
    }
  }
}

// Rebuilds the section from the rows, so it can be called repeatedly: once after the agents are
// selected and again when the set-up ends.
void CVlanTopoEng::WriteRepsada() {
  char ini[260] = {};
  if (!vGetSuiteFilePath(IDS_KORVEL_INI, ini, sizeof ini)) return;
  const std::string section = Str(IDS_REPSADA);
  if (section.empty()) return;
  // A null key deletes the whole section, so entries of ports that are no longer in the domain do
  // not linger.
  WritePrivateProfileString(section.c_str(), nullptr, nullptr, ini);
  const std::string domain(le::get_text(m_pState, vtstate::szDomain).substr(0, 25));
  // A name the file cannot hold as one value (a line break) is left out.
  WritePrivateProfileString(section.c_str(), "Domain", domain.c_str(), ini);
  win::GlobalLockGuard rows(m_hRows);
  for (WORD p = 0; rows && p < m_wPorts; ++p) {
    const BYTE* row = rows.data() + p * vtrow::kSize;
    const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
    if (bIsAddrEmpty(&agent)) continue;
    const NETADDR sw = corvan::ReadAddr(row, vtrow::agent.offset);
    char key[80], value[80];
    // One line per port with a matrix agent. Slot 3, port 2 gives a key of the switch address
    // followed by ",S3P2"; the value is the agent address, the found mark and the three matrix
    // values, separated by commas.
    std::snprintf(key, sizeof key, "%s,S%dP%d", FormatKey(&sw).c_str(), static_cast<int>(le::get(row, vtrow::wSlot)),
                  static_cast<int>(le::get(row, vtrow::wPort)));
    std::snprintf(value, sizeof value, "%s,%d,%d,%d,%d", FormatKey(&agent).c_str(),
                  static_cast<int>(le::get(row, vtrow::wMatrixFound)), static_cast<int>(le::get(row, vtrow::wMatrix1)),
                  static_cast<int>(le::get(row, vtrow::wMatrix2)), static_cast<int>(le::get(row, vtrow::wMatrix3)));
    WritePrivateProfileString(section.c_str(), key, value, ini);
  }
}

BOOL CVlanTopoEng::RetargetMatrix(const BYTE* row) {
  BYTE q[UT_INSTREC_SIZE];
  Qualifier(row, q);
  const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
  return Retarget(&agent, q);
}

// Asks the port at the cursor (and the ones after it that are skipped) for
// its control entry's status; the set-up is done past the last port.
void CVlanTopoEng::AskMatrixPort() {
  // A loop, so that a run of skipped ports does not nest calls. It ends when a request is out or
  // the cursor has passed the last port.
  for (;;) {
    const WORD port = StepWord(10, vtstate::wPort);
    if (port >= m_wPorts) {
      SetStepWord(10, vtstate::wFinished, 1);
      m_wMatrixDone = 1;
      return;
    }
    BYTE row[vtrow::kSize] = {};
    {
      win::GlobalLockGuard rows(m_hRows);
      if (!rows) return;
      // The row is copied so that the lock is gone before the agent is retargeted and asked.
      std::memcpy(row, rows.data() + port * vtrow::kSize, sizeof row);
    }
    BYTE* pf = PortFields(port);
    const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
    // Giving up a port also clears wEnabled, which keeps step 11 from walking it.
    auto next = [&] {
      if (pf) le::put(pf, vtport::wEnabled, 0);
      SetStepWord(10, vtstate::wPort, port + 1);
    };
    if (!pf || bIsAddrEmpty(&agent) || le::get(row, vtrow::wMatrixFound) == 0) {
      next();
      continue;
    }
    BYTE q[UT_INSTREC_SIZE];
    Qualifier(row, q);
    if (!Retarget(&agent, q)) {
      StringBox(IDS_LV026, korvel::TopoKey(&agent).c_str(), MB_ICONSTOP);
      next();
      continue;
    }
    BYTE instance[UT_INSTREC_SIZE] = {};
    // The instance starts with the control index in its first four bytes; the rest stays zero.
    le::put(instance, le::Field{0, 4}, le::get(row, vtrow::wMatrix2));
    AskSpec spec;
    spec.type = VH_GET;
    spec.instance = instance;
    spec.qualifier = q;
    // Retarget has already been called above with the same qualifier, where its failure gets its
    // own message.
    spec.retargeted = true;
    // Ends a switch-on wait for this port; otherwise MatrixTick would keep treating it as pending.
    le::put(pf, vtport::wSwitchedOn, 0);
    le::put(pf, vtport::wWait, 0);
    // Zero means a request is out and MatrixStatusReply carries on from here. With any other
    // result no reply is awaited, so the port is skipped.
    if (AskAgent(10, &agent, spec) == 0) return;
    next();
  }
}

// Decides what becomes of the port at the cursor: enabled, switched on and asked again later, or
// given up. The cursor stays put in the switch-on case, which is how the later ask finds the same
// port.
LRESULT CVlanTopoEng::MatrixStatusReply(WPARAM code, WORD id, HGLOBAL block) {
  const WORD port = StepWord(10, vtstate::wPort);
  BYTE* pf = PortFields(port);
  PARSECTX ctx;
  ctx.server = m_pSrv;
  ctx.wRequestId = id;
  ctx.hObjSet = H(StepFields(10), vtstate::hObjSet);
  ctx.wRowSize = korvel::rows::kMatrixStatusSize;
  ctx.wColumns = 1;
  ctx.columns = korvel::rows::kMatrixStatus;
  ctx.wMode = PR_MODE_GET;
  HGLOBAL rows{};
  WORD count = 0;
  // Silent: a missing control entry is switched on without a word.
  const BOOL parsed = bParseReply(&ctx, static_cast<WORD>(code), id, block, &rows, &count, FALSE);
  // Stays 0 when the reply has no row, and is then handled like an entry that is not valid.
  WORD status = 0;
  {
    win::GlobalLockGuard g(rows);
    if (g && count > 0 && g.size() >= 2) status = le::rd16(g.data(), 0);
  }
  vFreeBlock(rows);
  auto next = [&] {
    if (pf) le::put(pf, vtport::wEnabled, 0);
    SetStepWord(10, vtstate::wPort, port + 1);
    AskMatrixPort();
    return LRESULT{1};
  };
  if (!pf) return next();
  // A failed parse without a code becomes KV_FAILED, since a plain 0 would pass the tests below as
  // success.
  const WORD result = parsed ? ctx.wResult : (ctx.wResult ? ctx.wResult : static_cast<WORD>(KV_FAILED));
  if (!parsed && result != KV_NOSUCHOBJ && le::get(m_pState, vtstate::wAbort) == 1) {
    EndRequest(1);
    return 1;
  }
  if (result != 0 && result != KV_NOSUCHOBJ) return next();
  // No control index is known (the agent selection found no entry, rmon.ini
  // names none): there is no entry a switch-on could make valid.
  if (status != 1 || result == KV_NOSUCHOBJ) {
    BYTE row[vtrow::kSize] = {};
    {
      win::GlobalLockGuard g(m_hRows);
      if (g) std::memcpy(row, g.data() + port * vtrow::kSize, sizeof row);
    }
    if (le::get(row, vtrow::wMatrix2) == 0) {
      const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
      StringBox(IDS_LV052, korvel::TopoKey(&agent).c_str(), MB_ICONEXCLAMATION);
      return next();
    }
  }
  if (result == KV_NOSUCHOBJ) {
    // Counts attempts for this port. The first miss makes it 1 and switches on without asking; the
    // second makes it 2 and the user must agree first, unless the limit has been reached.
    const WORD retries = static_cast<WORD>(le::get(pf, vtport::wRetries) + 1);
    le::put(pf, vtport::wRetries, retries);
    if (retries >= VT_MATRIX_RETRIES) return next();
    if (retries > 1) {
      BYTE row[vtrow::kSize] = {};
      {
        win::GlobalLockGuard g(m_hRows);
        if (g) std::memcpy(row, g.data() + port * vtrow::kSize, sizeof row);
      }
      const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
      char format[200] = {};
      LoadString(hGetUtilInstance(), IDS_LV028, format, sizeof format);
      // The placeholders are replaced by hand, so the loaded text is never used as a printf
      // format.
      std::string text = format;
      const auto d = text.find("%d");
      if (d != std::string::npos) text.replace(d, 2, std::to_string(retries));
      const auto s = text.find("%s");
      if (s != std::string::npos) text.replace(s, 2, korvel::TopoKey(&agent));
      if (Box(text.c_str(), MB_YESNO) != IDYES) return next();
    }
    SwitchOn(port, TRUE);
    return 1;
  }
  if (status == 1) {
    // This is the one place that sets wEnabled to 1. The next lambda cannot be used here because
    // it would clear it again.
    le::put(pf, vtport::wEnabled, 1);
    SetStepWord(10, vtstate::wPort, port + 1);
    AskMatrixPort();
    return 1;
  }
  // A control entry that stays invalid is switched on again, as many times
  // as a missing one: then the port is given up.
  const WORD retries = static_cast<WORD>(le::get(pf, vtport::wRetries) + 1);
  le::put(pf, vtport::wRetries, retries);
  if (retries >= VT_MATRIX_RETRIES) return next();
  SwitchOn(port, TRUE);
  return 1;
}

// Launches the tool and starts the wait; the tool's outcome is not examined here but learnt by
// asking the status again from MatrixTick.
void CVlanTopoEng::SwitchOn(WORD port, BOOL on) {
  BYTE row[vtrow::kSize] = {};
  {
    win::GlobalLockGuard g(m_hRows);
    if (!g || port >= m_wPorts) return;
    std::memcpy(row, g.data() + port * vtrow::kSize, sizeof row);
  }
  const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
  korvel::SwitchMatrix(&agent, static_cast<WORD>(le::get(row, vtrow::wMatrix1)),
                       static_cast<WORD>(le::get(row, vtrow::wMatrix2)), on);
  if (BYTE* pf = PortFields(port)) {
    le::put(pf, vtport::wSwitchedOn, 1);
    le::put(pf, vtport::wWait, VT_SWITCHON_TICKS);
  }
}

// A running tick of step 10: the wait after a switch-on counts down; when
// it runs out the port's status is asked again.
void CVlanTopoEng::MatrixTick() {
  const WORD port = StepWord(10, vtstate::wPort);
  BYTE* pf = PortFields(port);
  // A request still under way must be answered first; a second ask would disturb the port's state.
  if (!pf || !le::get(pf, vtport::wSwitchedOn) || StepWord(10, vtstate::wRequestId) != 0) return;
  const WORD wait = static_cast<WORD>(le::get(pf, vtport::wWait));
  // With a wait of 3 the first tick leaves 2, the second leaves 1, and the third asks again.
  if (wait > 1) {
    le::put(pf, vtport::wWait, wait - 1);
    return;
  }
  le::put(pf, vtport::wWait, 0);
  AskMatrixPort();
}

// Returns TRUE when at least one port is enabled and has an agent, which is what the walk needs;
// otherwise it tells the user and leaves the redo flag alone.
BOOL CVlanTopoEng::MatrixSetupEnd() {
  WriteRepsada();
  bool any = false;
  win::GlobalLockGuard rows(m_hRows);
  for (WORD p = 0; rows && p < m_wPorts && !any; ++p) {
    const BYTE* pf = PortFields(p);
    const NETADDR agent = corvan::ReadAddr(rows.data() + p * vtrow::kSize, vtrow::matrixAgent.offset);
    any = pf && le::get(pf, vtport::wEnabled) && !bIsAddrEmpty(&agent);
  }
  if (any) {
    m_redo[9] = 0;
    return TRUE;
  }
  char text[200] = {};
  LoadString(hGetUtilInstance(), IDS_LV025, text, sizeof text);
  Box(text, MB_ICONSTOP);
  return FALSE;
}

// ---- Step 11 ----------------------------------------------------------------------------------

void CVlanTopoEng::ClearPages(WORD port) {
  if (!m_pPages || port >= m_wPorts) return;
  BYTE* pg = m_pPages + static_cast<std::size_t>(port) * vtpage::kSize;
  // Handles and counts are two arrays of 2-byte words, so page 3 has its handle at kHandlesAt + 6.
  // Zeroing each handle after the free keeps a later clear from freeing it twice.
  for (std::size_t i = 0; i < VT_MATRIX_PAGES; ++i) {
    vFreeBlock(HGLOBAL{le::rd16(pg, vtpage::kHandlesAt + 2 * i)});
    le::wr16(pg, vtpage::kHandlesAt + 2 * i, 0);
    le::wr16(pg, vtpage::kCountsAt + 2 * i, 0);
  }
  le::put(pg, vtpage::wTotal, 0);
  le::put(pg, vtpage::wCurrent, 0);
}

int CVlanTopoEng::StartMatrixWalk() {
  EnsurePortTable();
  SetStepWord(11, vtstate::wPort, 0);
  SetStepWord(11, vtstate::wPhase, 0);
  // Set before the first ask, because AskMatrixWalk clears it itself when no port needs a request.
  le::put(m_pState, vtstate::wMatrixRunning, 1);
  AskMatrixWalk();
  if (StepWord(11, vtstate::wFinished)) {
    le::put(m_pState, vtstate::wMatrixRunning, 0);
    return 0;
  }
  return 1;
}

void CVlanTopoEng::AskMatrixWalk() {
  for (;;) {
    const WORD port = StepWord(11, vtstate::wPort);
    if (port >= m_wPorts) {
      SetStepWord(11, vtstate::wFinished, 1);
      le::put(m_pState, vtstate::wMatrixRunning, 0);
      return;
    }
    SetStepWord(11, vtstate::wPhase, 0);
    BYTE row[vtrow::kSize] = {};
    {
      win::GlobalLockGuard rows(m_hRows);
      if (!rows) return;
      std::memcpy(row, rows.data() + port * vtrow::kSize, sizeof row);
    }
    const BYTE* pf = PortFields(port);
    const NETADDR agent = corvan::ReadAddr(row, vtrow::matrixAgent.offset);
    // Moved on in advance so that each continue below goes to the next port. The cursor is set
    // back just before the request, as MatrixBulkReply uses it to find the port's pages.
    SetStepWord(11, vtstate::wPort, port + 1);
    if (!pf || !le::get(pf, vtport::wEnabled) || bIsAddrEmpty(&agent)) continue;
    // Rows of an earlier walk go first; the new reply would otherwise be appended to them.
    ClearPages(port);
    if (!IsClass(&agent, VT_CLASS_HUB)) continue;
    BYTE q[UT_INSTREC_SIZE];
    Qualifier(row, q);
    BYTE lower[UT_INSTREC_SIZE], upper[UT_INSTREC_SIZE];
    vMakeWalkBounds(lower, upper);
    // The walk starts at this port's control index. The upper bound is not narrowed to it, so the
    // end of the wanted rows may have to be found by the order check in MatrixBulkReply.
    le::put(lower, le::Field{0, 4}, le::get(row, vtrow::wMatrix2));
    AskSpec spec;
    spec.type = VH_WALKBOUNDED;
    spec.lower = lower;
    spec.upper = upper;
    spec.qualifier = q;
    SetStepWord(11, vtstate::wPort, port);
    if (AskAgent(11, &agent, spec) == 0) return;
    SetStepWord(11, vtstate::wPort, port + 1);
  }
}

void CVlanTopoEng::LeaveMatrixPort() {
  SetStepWord(11, vtstate::wPhase, 0);
  SetStepWord(11, vtstate::wPort, StepWord(11, vtstate::wPort) + 1);
  AskMatrixWalk();
}

// Appends one reply's rows to the port's current page, then either continues the walk or leaves
// the port. Each path that stops the walk early must release what the reply or the parser handed
// over.
LRESULT CVlanTopoEng::MatrixBulkReply(WPARAM code, WORD id, HGLOBAL block) {
  const WORD port = StepWord(11, vtstate::wPort);
  if (!m_pPages || port >= m_wPorts) {
    if (block) vFreeXltrReq(block);
    LeaveMatrixPort();
    return 1;
  }
  BYTE* pg = m_pPages + static_cast<std::size_t>(port) * vtpage::kSize;
  WORD cur = static_cast<WORD>(le::get(pg, vtpage::wCurrent));
  // The pages are used up: the user is told, the rows gathered so far stay, and the walk goes on
  // with the next port.
  if (cur >= VT_MATRIX_PAGES) {
    if (block) vFreeXltrReq(block);
    char text[120] = {};
    LoadString(hGetUtilInstance(), IDS_LV027, text, sizeof text);
    Box(text, MB_ICONINFORMATION);
    LeaveMatrixPort();
    return 1;
  }
  auto count = [&](WORD page) { return le::rd16(pg, vtpage::kCountsAt + 2u * page); };
  auto setCount = [&](WORD page, WORD n) { le::wr16(pg, vtpage::kCountsAt + 2u * page, n); };
  auto handle = [&](WORD page) { return HGLOBAL{le::rd16(pg, vtpage::kHandlesAt + 2u * page)}; };
  // A continued walk asks again from its last bulk value: that value's rows
  // (the trailing rows of its page number) come off first.
  if (StepWord(11, vtstate::wPhase) != 0) {
    const DWORD kept = le::get(m_pState, vtstate::dwKeptPage);
    WORD page = cur;
    // The last reply may have closed its page and moved wCurrent on, in which case the rows to
    // drop are at the end of the page before. If the kept value is 9 and the page ends in 7, 8, 9,
    // 9, its count falls by 2.
    if (count(page) == 0 && page > 0) --page;
    win::GlobalLockGuard g(handle(page));
    WORD n = count(page);
    while (g && n > 0 && le::get(g.data() + (n - 1u) * kRow, mrow::dwPage) == kept) --n;
    setCount(page, n);
    SetStepWord(11, vtstate::wPhase, 0);
  }
  const WORD before = count(cur);
  PARSECTX ctx;
  ctx.server = m_pSrv;
  ctx.wRequestId = id;
  ctx.hObjSet = H(StepFields(11), vtstate::hObjSet);
  ctx.wRowSize = korvel::rows::kMatrixSize;
  ctx.wColumns = static_cast<WORD>(sizeof korvel::rows::kMatrix / sizeof korvel::rows::kMatrix[0]);
  ctx.columns = korvel::rows::kMatrix;
  HGLOBAL rows = handle(cur);
  // Goes in as the number of rows already in the page and comes out as the new total, so the rows
  // from before up to n are the new ones.
  WORD n = before;
  const BOOL parsed = bParseReply(&ctx, static_cast<WORD>(code), id, block, &rows, &n, TRUE);
  // The parser is given the handle's address and may change it, so it is stored again before any
  // exit, even when parsing failed.
  le::wr16(pg, vtpage::kHandlesAt + 2u * cur, rows.raw());
  setCount(cur, n);
  // Saved continuation data belongs to this method until it is passed to the next request.
  auto freeSaved = [&] {
    if (ctx.bContinue && ctx.hSaved) vFreeXltrReq(ctx.hSaved);
  };
  if (!parsed) {
    freeSaved();
    if (le::get(m_pState, vtstate::wAbort) == 1) {
      EndRequest(1);
      return 1;
    }
    LeaveMatrixPort();
    return 1;
  }
  // The order check: a row before its predecessor means the walk started over.
  bool over = false;
  {
    win::GlobalLockGuard g(rows);
    BYTE prev[kRow] = {};
    bool havePrev = false;
    // The first new row is compared with the last row kept, which is in this page or, if the page
    // was empty, at the end of the previous one.
    if (before > 0 && g) {
      std::memcpy(prev, g.data() + (before - 1u) * kRow, kRow);
      havePrev = true;
    } else if (cur > 0) {
      win::GlobalLockGuard p(handle(cur - 1));
      if (p && count(cur - 1) > 0) {
        std::memcpy(prev, p.data() + (count(cur - 1) - 1u) * kRow, kRow);
        havePrev = true;
      }
    }
    for (WORD i = before; g && i < n; ++i) {
      const BYTE* r = g.data() + i * kRow;
      if (havePrev && Before(r, prev)) {
        // Cuts off the offending row and those after it. With 40 rows before, 60 after, and row 52
        // out of order, the count becomes 52 and rows 0 to 51 remain.
        setCount(cur, i);
        over = true;
        break;
      }
      std::memcpy(prev, r, kRow);
      havePrev = true;
    }
  }
  DWORD total = 0;
  for (WORD p = 0; p < VT_MATRIX_PAGES; ++p) total += count(p);
  // Summed as a DWORD and capped, because the field holds a word and a larger sum would wrap to a
  // small number.
  le::put(pg, vtpage::wTotal, total > 0xFFFF ? 0xFFFF : total);
  const bool more = ctx.wResult == KV_CONTINUE && !over;
  n = count(cur);
  DWORD lastPage = 0;
  if (n > 0) {
    win::GlobalLockGuard g(rows);
    if (g) lastPage = le::get(g.data() + (n - 1u) * kRow, mrow::dwPage);
  }
  // A page is closed once it exceeds VT_PAGE_ROWS, so it can hold more rows than that. The last
  // page is closed whatever its size, which leaves wCurrent just past it.
  if (n > VT_PAGE_ROWS || (!more && n > 0)) le::put(pg, vtpage::wCurrent, cur + 1);
  if (!more) {
    freeSaved();
    LeaveMatrixPort();
    return 1;
  }
  BOOL cont = ctx.bContinue;
  HGLOBAL saved = ctx.hSaved;
  WORD next = 0;
  const int r = iRequestMibRange(m_pSrv, MessageOf(11), m_objects[11].c_str(), m_objectCount[11], VH_WALKBOUNDED, m_hWnd,
                                 &next, &cont, &saved, nullptr, nullptr);
  // The request was not sent, so the saved data is freed here and the port keeps the rows it has.
  if (r != 0) {
    if (saved) vFreeXltrReq(saved);
    LeaveMatrixPort();
    return 1;
  }
  // Remembered for the next reply, which drops the rows of this value before adding its own;
  // without that they would be in the page twice. Phase 1 marks the reply as a continuation, and
  // AskMatrixWalk resets it for a new port.
  le::put(m_pState, vtstate::dwKeptPage, lastPage);
  SetStepWord(11, vtstate::wPhase, 1);
  AwaitReply(11, next);
  return 1;
}
