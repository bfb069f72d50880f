// The load balance manager's controller: construction and end, Start with
// the parameter dialog, the phase machine and its notifications, the three
// one-second timers, the engine's completion, the stop handshake and the
// message pump. Detection is in lbmdet.cpp. See lbm.h.
#include "korvel/lbm.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "include/tikksvc.h"
#include "korvel/frameutil.h"
#include "korvel/korvel.h"
#include "korvel/lbmdlg.h"
#include "korvel/objset.h"
#include "korvel/pss.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "snmp/agentsrv.h"

// Drives one run as a chain of phases fed by timers and window messages. Start checks the domain,
// asks for the parameters and enters phase 1; phase 2 submits the configuration request, whose
// completion asks for the first traffic sample and starts the analysis timer. AnalysisTick
// requests further samples until enough replies are counted, then FinishAnalysis goes through the
// closing phases to Stop. The counters and flags these steps share live in the state block.
// Dialogs, pumps and callbacks can let a stop in midway, so steps ask CanContinue, which also
// moves a requested stop forward.
UINT CLbmFrame::s_wmPopupStat = RegisterWindowMessage("wm_popup_stat");
UINT CLbmFrame::s_wmNotify = RegisterWindowMessage("wm_LBMNotify");

BEGIN_MESSAGE_MAP(CLbmFrame, CFrameWndEx)
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(CLbmFrame::s_wmPopupStat, CLbmFrame::OnUtilSample)
ON_REGISTERED_MESSAGE(CLbmFrame::s_wmNotify, CLbmFrame::OnNotifyPhase)
END_MESSAGE_MAP()

namespace {

constexpr std::size_t kIniValueMax = 149;
constexpr WORD kDefDetectIntv = 10;
constexpr WORD kDefAnalysisIntv = 40;

// What a program run keeps: the interval tables once read, the parameters
// of the last confirmed dialog, the status dialog.
struct Kept {
  korvel::lbm::IntervalTable detect, analysis;
  // Set once the defaults have been read, not only after a confirmed dialog; from then on the
  // three values below are used instead of the keys.
  bool params = false;
  WORD detectMinutes = 0;
  WORD analysisMinutes = 0;
  float threshold = 0.0f;
  // Owned here and outlives a single manager; freed only through DeleteStatusDialog.
  CLbmStatusDlg* status = nullptr;
};
Kept& K() {
  static Kept k;
  return k;
}

// The managers alive, for the engine's callback.
std::vector<CLbmFrame*>& Live() {
  static std::vector<CLbmFrame*> v;
  return v;
}

// A [LBM] key's value (at most 149 characters), "" when missing.
std::string LbmKey(UINT id, const char* def) {
  // One byte more than the longest value, for the terminator. An empty value counts as missing,
  // and both give def.
  char text[kIniValueMax + 1] = {};
  if (!bGetLbmKey(id, text, sizeof text) || !text[0]) return def;
  return text;
}

}  // namespace

// ---- Tables and small rules --------------------------------------------------------------

namespace korvel::lbm {

IntervalTable ParseIntervals(const char* text) {
  IntervalTable t;
  std::string value = text ? text : "";
  if (value.size() > kIniValueMax) value.resize(kIniValueMax);
  std::vector<std::string> tokens;
  std::size_t from = 0;
  // An empty text gives no token at all, while a trailing comma gives an empty last one.
  while (from <= value.size() && !value.empty()) {
    const std::size_t comma = value.find(',', from);
    tokens.push_back(value.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  std::size_t n = 0;
  // Needs both halves of a pair, so a lone last token is dropped: "60,10,300" gives only (60, 10).
  // n stops at kMaxPairs, which leaves the extra array element for the end entry.
  for (std::size_t i = 0; i + 1 < tokens.size() && n < kMaxPairs; i += 2, ++n) {
    t.e[n].secs = static_cast<DWORD>(std::strtol(tokens[i].c_str(), nullptr, 10));
    t.e[n].intv = static_cast<DWORD>(std::strtol(tokens[i + 1].c_str(), nullptr, 10));
    // An entry of 0 seconds ends the table.
    if (t.e[n].secs == 0) break;
  }
  // Writes the end entry at n, also over a pair of 0 seconds that broke the loop, so its interval
  // does not stay behind.
  t.e[n] = IntervalEntry{};
  return t;
}

WORD PickInterval(const IntervalTable& table, DWORD secs, WORD def) {
  WORD chosen = def;
  // The last match in table order wins, so entries are expected in rising seconds. With (60, 10)
  // and (300, 20), 120 seconds give 10 and 300 give 20; 30 seconds match nothing and give def. The
  // result is nonzero whenever def is, which Start relies on when it divides.
  for (std::size_t i = 0; i < kMaxPairs && table.e[i].secs != 0; ++i) {
    const DWORD intv = table.e[i].intv;
    if (table.e[i].secs <= secs && intv != 0) chosen = static_cast<WORD>(std::min<DWORD>(intv, 0xFFFF));
  }
  return chosen;
}

WORD ConfigCountdown(DWORD cfgTimeout, DWORD hubAgents) {
  // Multiplied in 64 bits so that large factors cannot wrap before the clamp. A time-out of 30
  // with 4 hub agents gives 120; a time-out of 0 gives 1.
  const unsigned long long n = static_cast<unsigned long long>(cfgTimeout) * hubAgents;
  return static_cast<WORD>(std::clamp<unsigned long long>(n, 1, 65534));
}

int DetectBar(DWORD done, DWORD intv, DWORD secs) {
  if (intv == 0) return 100;
  // Counts in whole intervals: 25 of 60 seconds at 10 are 2 of 6 intervals, so 33. The division
  // drops the rest, and the minimum holds the bar at 100 when done runs past secs.
  const DWORD whole = secs / intv;
  if (whole == 0) return 100;
  return static_cast<int>(std::min<DWORD>((done / intv) * 100 / whole, 100));
}

int RequiredSamples(DWORD n) {
  // Tolerates one missing sample plus one for every five intervals: 10 intervals require 10 - 2 -
  // 1 = 7. For n = 0 the signed result is -1, which becomes 0.
  const long r = static_cast<long>(n) - static_cast<long>(n / 5) - 1;
  return r < 0 ? 0 : static_cast<int>(r);
}

bool Unbalanced(const float* means, std::size_t count, float threshold) {
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i; j < count; ++j) {
      // The difference is taken as a magnitude and equality counts: means 4 and 9 reach a
      // threshold of 5. As j starts at i, a threshold of 0 is met by a single port.
      const float d = means[i] > means[j] ? means[i] - means[j] : means[j] - means[i];
      if (d >= threshold) return true;
    }
  return false;
}

void ForgetKeptValues() {
  // Must come first: the assignment below overwrites the status pointer, and the dialog would
  // leak.
  DeleteStatusDialog();
  K() = Kept{};
}

CLbmStatusDlg* StatusDialog() { return K().status; }

void DeleteStatusDialog() {
  delete K().status;
  // SetProgress and the phase steps test this pointer, so a manager that outlives the dialog just
  // skips its display.
  K().status = nullptr;
}

}  // namespace korvel::lbm

// ---- Construction ------------------------------------------------------------------------------

CLbmFrame::CLbmFrame(CVlanTopoEng* engine) : m_pEngine(engine) {
  // The window has to exist before the agent server gets its handle; timers, notifications and the
  // engine's callback use the same handle.
  CreateEx(0, nullptr, "", WS_OVERLAPPED, 0, 0, 0, 0, HWND{}, HMENU{}, nullptr);
  m_hState = hAllocBlock(UT_BLOCK_FLAGS, lbmstate::kSize);
  m_pState = static_cast<BYTE*>(lpLockBlock(m_hState));
  const WORD ports = engine ? engine->PortCount() : 0;
  // At least one entry is allocated, so that a domain without ports does not ask for an empty
  // block.
  m_hDetect = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(std::max<WORD>(ports, 1)) * lbmdetect::kSize);
  m_pDetect = static_cast<BYTE*>(lpLockBlock(m_hDetect));
  // The analysis is built for at most LBM_MAX_PORTS ports, while nPorts below keeps the full
  // count, by which Start refuses a larger domain. Without an engine there is no analysis, and
  // Start returns 0.
  if (engine) m_pAnalysis = new CLbmAnalysis(*engine, std::min(ports, LBM_MAX_PORTS), *this);
  m_pAgentSrv = new CAgentSrv(m_hWnd);
  SetWord(lbmstate::nPorts, ports);
  SetWord(lbmstate::dwDetectSecs, 60);
  SetWord(lbmstate::wDetectIntv, kDefDetectIntv);
  SetWord(lbmstate::dwAnalysisSecs, 120);
  SetWord(lbmstate::wAnalysisIntv, kDefAnalysisIntv);
  SetFloat(lbmstate::fThreshold, 1.0f);
  SetWord(lbmstate::wPolicy, 1);
  SetWord(lbmstate::hDetect, m_hDetect.raw());
  if (m_pAnalysis) SetWord(lbmstate::hBalInfo, m_pAnalysis->hBalInfo().raw());
  // At rest until phase 1 is entered, so a stop before that completes in one call.
  SetWord(lbmstate::bStopped, 1);
  Live().push_back(this);
}

CLbmFrame::~CLbmFrame() {
  // Leaves the list first, so that a completion arriving later no longer finds this manager.
  std::erase(Live(), this);
  // Still needs the analysis and the state block, so it precedes their release.
  if (!m_bReleased) ReleaseRun();
  delete m_pAnalysis;
  m_pAnalysis = nullptr;
  vUnlockBlock(m_hState);
  vFreeBlock(m_hState);
  m_pState = nullptr;
}

// ---- State words -------------------------------------------------------------------------------

WORD CLbmFrame::Word(le::Field f) const { return m_pState ? static_cast<WORD>(le::get(m_pState, f)) : 0; }
// Writes fields of any width, 4-byte ones included. Word cuts to 16 bits on reading, which is why
// the DWORD fields are read with le::get.
void CLbmFrame::SetWord(le::Field f, DWORD v) {
  if (m_pState) le::put(m_pState, f, v);
}
float CLbmFrame::Float(le::Field f) const {
  return m_pState ? le::get_float(m_pState, f) : 0.0f;
}
void CLbmFrame::SetFloat(le::Field f, float v) {
  if (m_pState) le::put_float(m_pState, f, v);
}
WORD CLbmFrame::Phase() const { return Word(lbmstate::wPhase); }
float CLbmFrame::Threshold() const { return Float(lbmstate::fThreshold); }
DWORD CLbmFrame::Popup(std::size_t i) const {
  return m_pState && i < LBM_MAX_SWITCHES ? le::rd32(m_pState, lbmstate::kPopupsAt + 4 * i) : 0;
}
const BYTE* CLbmFrame::DetectSample(WORD port) const {
  // Null also after ReleaseRun, which frees the samples while nPorts keeps its value.
  return m_pDetect && port < Word(lbmstate::nPorts) ? m_pDetect + port * lbmdetect::kSize : nullptr;
}

// ---- Start --------------------------------------------------------------------------------------

int CLbmFrame::Start(NotifyFn notify, DWORD user) {
  Kept& k = K();
  if (!m_pState || !m_pEngine || !m_pAnalysis) return 0;
  // 1. The interval tables, once a program run.
  if (k.detect.e[0].secs == 0) {
    const std::string detect = LbmKey(IDS_KEY_DETECTINTV, "");
    const std::string analysis = LbmKey(IDS_KEY_ANALYSISINTV, "");
    // Without both keys no run starts. A detection table that begins with 0 seconds counts as not
    // read, so the next start reads the keys again.
    if (detect.empty() || analysis.empty()) return 0;
    k.detect = korvel::lbm::ParseIntervals(detect.c_str());
    k.analysis = korvel::lbm::ParseIntervals(analysis.c_str());
  }
  // 2. CFGTIMEOUT at every start.
  const long timeout = std::strtol(LbmKey(IDS_KEY_CFGTIMEOUT, "30").c_str(), nullptr, 10);
  // A negative value becomes 0, as does text that is no number; ConfigCountdown then still gives
  // 1.
  SetWord(lbmstate::wCfgTimeout, static_cast<WORD>(std::clamp<long>(timeout, 0, 0xFFFF)));
  // 3. Hub agents on the ports' segments; a port with neither a hub agent
  // nor a station the switch saw on it is unconnected.
  const WORD ports = Word(lbmstate::nPorts);
  DWORD hubs = 0;
  BOOL unconnected = FALSE;
  {
    // The lock is held only in this block, so it is gone before a box or the dialog below opens.
    win::GlobalLockGuard rows(m_pEngine->PortRows());
    // The size test admits complete rows only; ports beyond the block add no hub agents and are
    // not reported as unconnected.
    for (WORD p = 0; rows && p < ports && (p + 1u) * vtrow::kSize <= rows.size(); ++p) {
      const BYTE* row = rows.data() + p * vtrow::kSize;
      const DWORD n = le::get(row, vtrow::wHubAgents);
      hubs += n;
      if (n == 0 && le::get(row, vtrow::wNodes) == 0) unconnected = TRUE;
    }
  }
  if (hubs == 0) {
    LbmBox(IDS_LV046);
    return 0;
  }
  // 4.
  if (ports > LBM_MAX_PORTS) {
    LbmBox(IDS_LV023);
    return 0;
  }
  // The ports of switches the engine does not serve would never report a
  // detection sample.
  if (m_pEngine->SwitchesLeftOut()) {
    LbmBox(IDS_LV051);
    return 0;
  }
  // 5.
  SetWord(lbmstate::wConfigCountdown, korvel::lbm::ConfigCountdown(Word(lbmstate::wCfgTimeout), hubs));
  // The callback itself stays in the member; the block records only whether one is set.
  m_pfnNotify = notify;
  SetWord(lbmstate::pfnNotify, notify ? 1 : 0);
  SetWord(lbmstate::dwUser, user);
  // 6. The defaults while nothing is kept.
  if (!k.params) {
    k.detectMinutes = static_cast<WORD>(std::strtol(LbmKey(IDS_KEY_DEFDETECTINTV, "5").c_str(), nullptr, 10));
    k.analysisMinutes = static_cast<WORD>(std::strtol(LbmKey(IDS_KEY_DEFANALYINTV, "30").c_str(), nullptr, 10));
    k.threshold = std::strtof(LbmKey(IDS_KEY_DEFDIFUTIL, "5").c_str(), nullptr);
    // Set before the dialog opens, so cancelling it still keeps the defaults for the next start.
    k.params = true;
  }
  // 7.
  SetWord(lbmstate::dwDetectSecs, DWORD{k.detectMinutes} * 60);
  SetWord(lbmstate::dwAnalysisSecs, DWORD{k.analysisMinutes} * 60);
  SetFloat(lbmstate::fThreshold, k.threshold);
  // 8. The parameter dialog.
  CLbmParamDlg dlg(AfxGetMainWnd());
  dlg.m_wAnalysisMinutes = k.analysisMinutes;
  dlg.m_wDetectMinutes = k.detectMinutes;
  dlg.m_fThreshold = k.threshold;
  dlg.m_wUnconnected = unconnected ? 1 : 0;
  // The dialog dispatches messages, so a stop can be requested while it is open. Kept values are
  // replaced only after this test; a cancelled dialog leaves them as they were.
  if (dlg.DoModal() != IDOK || Word(lbmstate::bStopRequested)) return 0;
  SetWord(lbmstate::bParamsAccepted, 1);
  k.analysisMinutes = dlg.m_wAnalysisMinutes;
  k.detectMinutes = dlg.m_wDetectMinutes;
  k.threshold = dlg.m_fThreshold;
  // Widened to DWORD before multiplying: 1200 minutes are 72000 seconds, more than a WORD holds.
  SetWord(lbmstate::dwDetectSecs, DWORD{k.detectMinutes} * 60);
  SetWord(lbmstate::dwAnalysisSecs, DWORD{k.analysisMinutes} * 60);
  SetFloat(lbmstate::fThreshold, k.threshold);
  // 9. The status dialog, made once.
  if (!k.status) k.status = new CLbmStatusDlg(AfxGetMainWnd());
  k.status->ShowParams(k.detectMinutes, k.analysisMinutes, k.threshold);
  // 10. The sampling intervals; the countdowns start at them also when no
  // entry matched.
  const WORD detectIntv = korvel::lbm::PickInterval(k.detect, le::get(m_pState, lbmstate::dwDetectSecs), kDefDetectIntv);
  const WORD analysisIntv =
      korvel::lbm::PickInterval(k.analysis, le::get(m_pState, lbmstate::dwAnalysisSecs), kDefAnalysisIntv);
  SetWord(lbmstate::wDetectIntv, detectIntv);
  SetWord(lbmstate::wDetectLeft, detectIntv);
  // Never 0, as both the table choice and the default are nonzero; it divides below. 1800 seconds
  // at 40 make 45 expected replies.
  SetWord(lbmstate::wAnalysisIntv, analysisIntv);
  SetWord(lbmstate::wAnalysisLeft, analysisIntv);
  // 11.
  SetWord(lbmstate::nExpected, le::get(m_pState, lbmstate::dwAnalysisSecs) / analysisIntv);
  // 12.
  for (int bar : {0, 1, 3}) SetProgress(bar, 0);
  k.status->ShowWindow(SW_SHOW);
  // 13.
  SetWord(lbmstate::bHasRun, 1);
  SetWord(lbmstate::bRunning, 1);
  // Creates the pop-ups before it returns. A stop that arrives meanwhile does not change the
  // result: Start still returns 1.
  EnterPhase(1);
  return 1;
}

// ---- Phases -------------------------------------------------------------------------------------

void CLbmFrame::Notify(WORD phase, BOOL send) {
  // A sent notification has reached the owner before the next step runs; a posted one waits for
  // the message loop, so the current step finishes first.
  if (!CanContinue() || !::IsWindow(m_hWnd)) return;
  if (send)
    SendMessage(s_wmNotify, phase, 0);
  else
    PostMessage(s_wmNotify, phase, 0);
}

LRESULT CLbmFrame::OnNotifyPhase(WPARAM phase, LPARAM) {
  // Asked again because a posted notification may be delivered after a stop was requested; it is
  // then dropped.
  if (CanContinue() && m_pfnNotify) m_pfnNotify(static_cast<WORD>(phase), le::get(m_pState, lbmstate::dwUser));
  return 1;
}

void CLbmFrame::EnterPhase(WORD phase) {
  // Once a stop is requested this also blocks phase 7, so the run's own ending cannot call Stop(0)
  // a second time.
  if (phase != 1 && phase != 2 && !CanContinue()) return;
  TOPO_REQUEST r;
  r.pfnDone = &CLbmFrame::EngineDone;
  // The window handle, not the object's address: EngineDone looks it up among the live managers,
  // so a completion for a deleted one finds nothing.
  r.dwUser = m_hWnd.raw();
  r.wRefresh = 0;
  r.wAbort = 0;
  // The configuration and the analysis requests share one countdown.
  r.nGlobal = static_cast<short>(Word(lbmstate::wConfigCountdown));
  switch (phase) {
    case 1:
      SetWord(lbmstate::wPhase, 1);
      // From here the manager is no longer at rest: a stop waits for what runs.
      SetWord(lbmstate::bStopped, 0);
      Notify(1, FALSE);
      CreateUtilPopups();
      // Creating the pop-ups can dispatch messages. After a stop, neither the detection timer nor
      // the busy mark may be set again.
      if (Word(lbmstate::bStopRequested)) return;
      SetProgress(0, 5);
      StartTimer(LBM_TIMER_DETECT, lbmstate::idDetectTimer);
      SetDomainBusy(TRUE);
      break;
    case 2:
      SetWord(lbmstate::wPhase, 2);
      Notify(2, FALSE);
      // OnEngineDone recognises the configuration reply by these three bits together.
      r.wBits = TOPO_CONFIG | TOPO_HUBNODES | TOPO_DEVICES;
      if (m_pEngine) m_pEngine->Submit(&r);
      StartTimer(LBM_TIMER_CONFIG, lbmstate::idConfigTimer);
      SetDomainBusy(TRUE);
      SetWord(lbmstate::bStopped, 0);
      break;
    case 3:
      Notify(3, FALSE);
      r.wBits = TOPO_MATRIX;
      SetWord(lbmstate::nRequests, Word(lbmstate::nRequests) + 1u);
      // Set before Submit, so that a completion arriving inside that call is not overwritten.
      // While it is set, AnalysisTick neither counts down nor asks again.
      SetWord(lbmstate::bRequestPending, 1);
      if (m_pEngine) m_pEngine->Submit(&r);
      break;
    case 4:
      Notify(4, FALSE);
      break;
    case 5:
      if (CLbmStatusDlg* s = K().status) s->ShowWindow(SW_HIDE);
      SetWord(lbmstate::wPhase, 5);
      Notify(5, TRUE);
      // Asked before each step, since the owner's callback or the previous step may have let a
      // stop in.
      if (m_pAnalysis && CanContinue()) m_pAnalysis->FormGroups();
      if (m_pAnalysis && CanContinue()) m_pAnalysis->Balance();
      break;
    case 6:
      // Built before the notification, so the owner finds the recommendation ready when it hears
      // of phase 6.
      if (m_pAnalysis) m_pAnalysis->BuildRecommendation();
      Notify(6, TRUE);
      break;
    case 7:
      SetWord(lbmstate::wPhase, 7);
      Stop(0);
      break;
    case 8:
      Notify(8, TRUE);
      break;
    default:
      break;
  }
}

// ---- Timers -------------------------------------------------------------------------------------

BOOL CLbmFrame::StartTimer(UINT id, le::Field field) {
  if (TIKKSET(m_hWnd, id, LBM_TICK_MS, nullptr) == 0) return FALSE;
  // The id is recorded only when the timer was really set; KillTimer relies on it and can be
  // called repeatedly.
  SetWord(field, id);
  return TRUE;
}

void CLbmFrame::KillTimer(UINT id, le::Field field) {
  if (Word(field) == 0) return;
  TIKKKILL(m_hWnd, id);
  SetWord(field, 0);
}

void CLbmFrame::OnTimer(UINT id) {
  if (!::IsWindow(m_hWnd) || !m_pState) return;
  // After a stop request each remaining timer only retries the stop, until ReleaseRun kills it.
  if (Word(lbmstate::bStopRequested))
    Stop(1);
  else
    OnTick(id);
}

void CLbmFrame::OnTick(UINT id) {
  // While a box is open, ticks are dropped, so the countdowns stand still instead of working on
  // beneath it.
  if (!CanContinue() || korvel::OpenBoxCount() != 0) return;
  switch (id) {
    case LBM_TIMER_DETECT:
      DetectTick();
      break;
    case LBM_TIMER_CONFIG:
      if (m_pEngine) SetProgress(3, m_pEngine->GetProgress());
      break;
    case LBM_TIMER_ANALYSIS:
      AnalysisTick();
      break;
    default:
      break;
  }
}

void CLbmFrame::AnalysisTick() {
  const WORD expected = Word(lbmstate::nExpected);
  const WORD replies = Word(lbmstate::nReplies);
  // Compares replies, not good samples, so failed requests cannot prolong the run. With 0 expected
  // the first tick ends the analysis.
  if (replies >= expected) {
    FinishAnalysis();
    return;
  }
  // The interval therefore runs from one reply to the next request, not from request to request.
  if (Word(lbmstate::bRequestPending)) return;
  WORD left = Word(lbmstate::wAnalysisLeft);
  if (left > 0) --left;
  SetWord(lbmstate::wAnalysisLeft, left);
  if (left != 0) return;
  const WORD intv = Word(lbmstate::wAnalysisIntv);
  SetWord(lbmstate::dwAnalysisDone, le::get(m_pState, lbmstate::dwAnalysisDone) + intv);
  SetWord(lbmstate::wAnalysisLeft, intv);
  SetProgress(1, expected ? replies * 100 / expected : 100);
  EnterPhase(3);
}

void CLbmFrame::FinishAnalysis() {
  if (m_pAnalysis) m_pAnalysis->SnapshotPreTraffic();
  if (m_pEngine) m_pEngine->m_wStopped = 1;
  // Killed before the closing phases: they can dispatch messages, and another tick would find
  // enough replies and finish a second time.
  KillTimer(LBM_TIMER_ANALYSIS, lbmstate::idAnalysisTimer);
  SetProgress(1, 100);
  if (Word(lbmstate::nGood) >= 2) {
    EnterPhase(5);
    EnterPhase(6);
    EnterPhase(7);
  } else {
    // The run is ended before the box opens, so the run does not wait for the user's answer.
    EnterPhase(7);
    LbmBox(IDS_LV020);
  }
}

// ---- The engine's completion --------------------------------------------------------------------

void CLbmFrame::EngineDone(WORD status, DWORD user) {
  for (CLbmFrame* f : Live())
    if (f->GetSafeHwnd().raw() == static_cast<WORD>(user)) {
      // Returning right after the call means a change to the list during it cannot upset the loop.
      f->OnEngineDone(status);
      return;
    }
}

void CLbmFrame::OnEngineDone(WORD status) {
  if (!CanContinue() || !m_pEngine) return;
  const BYTE* engine = m_pEngine->State();
  // The status does not say which request ended, so the engine's request bits decide.
  const WORD bits = engine ? static_cast<WORD>(le::get(engine, vtstate::wBits)) : 0;
  constexpr WORD kConfig = TOPO_CONFIG | TOPO_HUBNODES | TOPO_DEVICES;
  if (bits & TOPO_MATRIX) {
    // Only a reply that delivered rows on some port is a good one; status 1
    // (the countdown ran out) is a reply without a matrix and the next
    // interval asks again.
    if (status == 0 && m_pAnalysis && m_pAnalysis->bMatrixHasRows()) {
      m_pAnalysis->UpdateConversations();
      m_pAnalysis->Recompute(CLbmAnalysis::kHome);
      // Tested before the count rises, so the third good sample is the first to announce phase 4,
      // although FinishAnalysis is content with two.
      if (Word(lbmstate::nGood) >= 2) EnterPhase(4);
      SetWord(lbmstate::nGood, Word(lbmstate::nGood) + 1u);
    } else if (status == 2) {
      EnterPhase(7);
      LbmBox(IDS_LV018);
    }
    // Counts every matrix reply, good or not, and clearing the pending mark lets the countdown run
    // again.
    SetWord(lbmstate::nReplies, Word(lbmstate::nReplies) + 1u);
    SetWord(lbmstate::bRequestPending, 0);
    return;
  }
  if ((bits & kConfig) == kConfig) {
    KillTimer(LBM_TIMER_CONFIG, lbmstate::idConfigTimer);
    // Unlike a matrix request, a configuration request is not repeated: any nonzero status ends
    // the run.
    if (status != 0) {
      EnterPhase(7);
      LbmBox(IDS_LV019);
      return;
    }
    SetProgress(3, 100);
    m_pEngine->Reset();
    // The first sample is asked for at once; the timer started below spaces the later ones.
    EnterPhase(3);
    SetProgress(1, 5);
    StartTimer(LBM_TIMER_ANALYSIS, lbmstate::idAnalysisTimer);
  }
}

// ---- Stopping -----------------------------------------------------------------------------------

BOOL CLbmFrame::CanContinue() {
  if (!m_pState) return 0;
  if (!Word(lbmstate::bStopRequested)) return 1;
  // Already at rest; Stop does the releasing.
  if (Word(lbmstate::bStopped)) return 0;
  // The first call after the request only tells the engine to stop. Rest is declared by a later
  // call at the earliest, so a running manager needs at least two.
  if (!Word(lbmstate::bStopBegun)) {
    SetWord(lbmstate::bStopBegun, 1);
    if (m_pEngine) m_pEngine->m_wStopped = 1;
    SetDomainBusy(FALSE);
    return 0;
  }
  // At rest only once nothing that dispatches messages runs under the
  // manager: the engine's agent call, the manager's pump, its pop-up
  // creation, and a sheet's pump (a fill in the owner's callback).
  const bool engineIdle = !m_pEngine || m_pEngine->m_wInCall == 0;
  if (engineIdle && m_nPumpDepth == 0 && !m_bCreatingPopups && CPssSheet::RunningPumps() == 0) {
    SetWord(lbmstate::bStopped, 1);
    SetWord(lbmstate::bStoppedSeen, 1);
  }
  return 0;
}

void CLbmFrame::Stop(int inside) {
  if (!m_pState) return;
  if (!inside) {
    if (CLbmStatusDlg* s = K().status) s->ShowWindow(SW_HIDE);
    // Has to precede the request below: Notify and OnNotifyPhase stay silent once a stop is
    // requested.
    Notify(7, TRUE);
    SetWord(lbmstate::bStopRequested, 1);
  }
  CanContinue();
  if (Word(lbmstate::bStopped) && !m_bReleased) {
    // Needed for a manager stopped while at rest, where CanContinue returns before it clears the
    // busy mark.
    SetDomainBusy(FALSE);
    ReleaseRun();
    SetWord(lbmstate::bStoppedSeen, 1);
    SetWord(lbmstate::bRunning, 0);
    SetWord(lbmstate::bParamsAccepted, 0);
  }
}

void CLbmFrame::PollStop() {
  if (Word(lbmstate::bStopRequested) && !m_bReleased) Stop(1);
}

// The run's working data; the results stay until the frame is deleted.
void CLbmFrame::ReleaseRun() {
  // Set first, so that a Stop reached during the clean-up does not release a second time.
  m_bReleased = TRUE;
  if (::IsWindow(m_hWnd)) {
    KillTimer(LBM_TIMER_DETECT, lbmstate::idDetectTimer);
    KillTimer(LBM_TIMER_CONFIG, lbmstate::idConfigTimer);
    KillTimer(LBM_TIMER_ANALYSIS, lbmstate::idAnalysisTimer);
  }
  DestroyUtilPopups();
  delete m_pAgentSrv;
  m_pAgentSrv = nullptr;
  if (m_pAnalysis) m_pAnalysis->Release();
  vUnlockBlock(m_hDetect);
  vFreeBlock(m_hDetect);
  m_hDetect = HGLOBAL{};
  m_pDetect = nullptr;
  SetWord(lbmstate::hDetect, 0);
}

// ---- Pump, boxes, progress ----------------------------------------------------------------------

BOOL CLbmFrame::PumpMessages(DWORD milliseconds) {
  if (!m_pState || Word(lbmstate::bStopRequested)) return 0;
  // While this is nonzero CanContinue does not declare rest, which would free data that the pump's
  // caller still uses.
  ++m_nPumpDepth;
  const DWORD began = GetTickCount();
  BOOL result = 1;
  MSG msg;
  // The time is an upper limit, not a wait: an empty queue ends the loop at once. The unsigned
  // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
  while (GetTickCount() - began < milliseconds && PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    if (Word(lbmstate::bStopRequested)) {
      result = 0;
      break;
    }
  }
  --m_nPumpDepth;
  return result;
}

void CLbmFrame::LbmBox(UINT id) {
  // A count rather than a flag, so nested boxes add up.
  SetWord(lbmstate::nBoxes, Word(lbmstate::nBoxes) + 1u);
  iStringBox(id, nullptr, MB_ICONSTOP);
  SetWord(lbmstate::nBoxes, Word(lbmstate::nBoxes) - 1u);
}

void CLbmFrame::SetProgress(int bar, int percent) {
  if (CLbmStatusDlg* s = K().status) s->SetBar(bar, percent);
}

void CLbmFrame::SetDomainBusy(BOOL busy) {
  // Without an open domain document there is nothing to mark.
  if (CDeviceViewDoc* doc = korvel::Docs().domain) doc->m_wBusy = busy ? 1 : 0;
}
