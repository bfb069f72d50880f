// CLbmFrame, the load balance manager of a switch domain: a hidden frame
// window, never shown, that runs one run from the parameter dialog to the
// stop. Detection (lbmdet.cpp) opens one port-utilisation pop-up per switch
// of the domain, adds each port's samples up and compares the port means
// with the threshold; an imbalance starts the configuration request of the
// domain's topology engine and then the analysis samples of its RMON
// traffic matrix, which the frame's CLbmAnalysis (korvel/lbmext.h) turns
// into balance information, groups and recommendations. The owner (the
// main frame) hears each phase through its callback; the status dialog
// shows the progress. A stop may take several calls (the engine inside an
// agent call, a pump or a pop-up creation still running): the main frame
// polls it every second and closes only once the manager is at rest. The
// run's state lives in the 538-byte LBM_STATE block (tracked, flags 0x42,
// locked for the frame's life), written through the little-endian
// accessors; its pointer fields stay 0 (the frame keeps its objects as
// members). One thread only.
#pragma once

#include <cstddef>

#include "common/framex.h"
#include "korvel/lbmext.h"
#include "platform/win/le.h"

class CAgentSrv;
class CVlanTopoEng;
class CLbmStatusDlg;

// ---- Strings ------------------------------------------------------------------------
constexpr UINT IDS_LV012 = 7012;
constexpr UINT IDS_LV017 = 7017;
constexpr UINT IDS_LV018 = 7018;
constexpr UINT IDS_LV019 = 7019;
constexpr UINT IDS_LV020 = 7020;
constexpr UINT IDS_LV021 = 7021;
constexpr UINT IDS_LV023 = 7023;
constexpr UINT IDS_LV043 = 7043;
constexpr UINT IDS_LV046 = 7046;
constexpr UINT IDS_LV051 = 7051;
constexpr UINT IDS_KVPORT_INI = 2804;  // "kvport.ini"

// ---- Timers -------------------------------------------------------------------------
constexpr UINT LBM_TIMER_DETECT = 24577;
constexpr UINT LBM_TIMER_CONFIG = 52;
constexpr UINT LBM_TIMER_ANALYSIS = 8;
constexpr UINT LBM_TICK_MS = 1000;
constexpr DWORD LBM_PUMP_MS = 20000;
constexpr WORD LBM_MAX_PORTS = 128;
constexpr std::size_t LBM_MAX_SWITCHES = 36;

// ---- LBM_STATE (538 bytes) ------------------------------------------------------------
namespace lbmstate {
inline constexpr le::Field pEngine{0, 2};  // 0: the frame keeps the engine
inline constexpr le::Field nPorts{2, 2};
inline constexpr le::Field pfnNotify{4, 4};  // nonzero while a callback is set
inline constexpr le::Field dwUser{8, 4};
inline constexpr le::Field wPhase{12, 2};
inline constexpr le::Field dwDetectSecs{14, 4};
inline constexpr le::Field wDetectIntv{18, 2};
inline constexpr le::Field wDetectLeft{20, 2};
inline constexpr le::Field dwDetectDone{22, 4};
inline constexpr le::Field dwAnalysisSecs{26, 4};
inline constexpr le::Field wAnalysisIntv{30, 2};
inline constexpr le::Field wAnalysisLeft{32, 2};
inline constexpr le::Field dwAnalysisDone{34, 4};
inline constexpr le::Field fThreshold{38, 4};
inline constexpr le::Field wPolicy{42, 2};
inline constexpr le::Field hDetect{44, 2};
inline constexpr le::Field pDetect{46, 4};
// Bytes 50-313: the analysis's timing, pair store and per-port maps, kept
// by CLbmAnalysis; 0 here.
inline constexpr le::Field analysisRefs{50, 264};
inline constexpr le::Field nRequests{314, 2};
inline constexpr le::Field nReplies{316, 2};
inline constexpr le::Field nGood{318, 2};
inline constexpr le::Field nExpected{320, 2};
inline constexpr le::Field nBoxes{322, 2};
inline constexpr le::Field bRequestPending{324, 2};
inline constexpr le::Field hBalInfo{326, 2};  // the analysis's live block
inline constexpr le::Field pBalInfo{328, 4};
inline constexpr le::Field hGroups{332, 2};  // kept by the analysis; 0
inline constexpr le::Field pGroups{334, 4};
inline constexpr le::Field pAgentSrv{338, 2};  // 0: the frame keeps it
inline constexpr std::size_t kPopupsAt = 340;  // 36 x 4
inline constexpr le::Field idDetectTimer{484, 2};
inline constexpr le::Field idConfigTimer{486, 2};
inline constexpr le::Field idAnalysisTimer{488, 2};
inline constexpr le::Field bStopped{490, 2};
inline constexpr le::Field bStopBegun{492, 2};
inline constexpr le::Field bStopRequested{494, 2};
inline constexpr le::Field wConfigCountdown{496, 2};
inline constexpr le::Field wCfgTimeout{498, 2};
inline constexpr le::Field hDone{500, 2};  // kept by the analysis; 0
inline constexpr le::Field pDone{502, 4};
inline constexpr le::Field bStoppedSeen{506, 2};
inline constexpr le::Field bHasRun{508, 2};
inline constexpr le::Field bRunning{510, 2};
inline constexpr le::Field bParamsAccepted{512, 2};
inline constexpr std::size_t kSize = 538;
static_assert(analysisRefs.end() == nRequests.offset);
static_assert(kPopupsAt + 4 * LBM_MAX_SWITCHES == idDetectTimer.offset);
static_assert(bParamsAccepted.end() <= kSize);
}  // namespace lbmstate

// A port's detection sample (10 bytes a domain port).
namespace lbmdetect {
inline constexpr le::Field fUtilSum{0, 4};
inline constexpr le::Field wSamples{4, 2};
inline constexpr le::Field fUtilMean{6, 4};
inline constexpr std::size_t kSize = 10;
static_assert(fUtilMean.end() == kSize);
}  // namespace lbmdetect

namespace korvel::lbm {

// An interval table: at most 9 pairs of (from seconds, interval seconds)
// and the entry of 0 seconds that ends it.
constexpr std::size_t kMaxPairs = 9;
struct IntervalEntry {
  DWORD secs = 0;
  DWORD intv = 0;
};
struct IntervalTable {
  IntervalEntry e[kMaxPairs + 1] = {};
};
// The comma-separated value of a DETECTINTV or ANALYSISINTV key: tokens at
// even positions the seconds, at odd ones the interval, decimal; an odd
// last token and pairs after the ninth are ignored.
IntervalTable ParseIntervals(const char* text);
// The interval of the last entry whose seconds are not above `secs`; an
// entry with interval 0 is never chosen; none: `def`.
WORD PickInterval(const IntervalTable& table, DWORD secs, WORD def);
// CFGTIMEOUT x hub agents, clamped to 1 ... 65534 (65535 would mean no limit).
WORD ConfigCountdown(DWORD cfgTimeout, DWORD hubAgents);
// Detection's bar after `done` of `secs` seconds at `intv`: 100 when the
// interval exceeds the detection time.
int DetectBar(DWORD done, DWORD intv, DWORD secs);
// The samples every port must have after n completed intervals.
int RequiredSamples(DWORD n);
// Whether two of the means differ by at least the threshold.
bool Unbalanced(const float* means, std::size_t count, float threshold);

// Program-wide values, kept across runs (tests start afresh).
void ForgetKeptValues();
// The status dialog, made at the first start and kept; null before. The
// main frame's close path deletes it.
CLbmStatusDlg* StatusDialog();
void DeleteStatusDialog();

}  // namespace korvel::lbm

// The pop-up library's response callback of the utilisation pop-ups (an
// export of the program instance).
BOOL BPOPUPPORTUTILRESP(DWORD value, const BYTE* resp, WORD word);

class CLbmFrame : public CFrameWndEx, public ILbmHost {
 public:
  using NotifyFn = void (*)(WORD phase, DWORD user);

  explicit CLbmFrame(CVlanTopoEng* engine);
  ~CLbmFrame() override;
  CLbmFrame(const CLbmFrame&) = delete;
  CLbmFrame& operator=(const CLbmFrame&) = delete;

  // 1 when the run began (phase 1 entered), 0 when it did not.
  int Start(NotifyFn notify, DWORD user);
  void Stop(int inside);
  void PollStop();
  BOOL CanContinue();

  // ---- ILbmHost -------------------------------------------------------------
  BOOL PumpMessages(DWORD milliseconds) override;
  void LbmBox(UINT id) override;
  void EnterPhase(WORD phase) override;
  WORD Phase() const override;
  float Threshold() const override;

  // The engine's completion callback (user: the frame's window).
  static void EngineDone(WORD status, DWORD user);
  void OnEngineDone(WORD status);

  // ---- Read by the main frame, the documents and tests ------------------------
  BYTE* State() const { return m_pState; }
  WORD Word(le::Field f) const;
  BOOL bStopped() const { return Word(lbmstate::bStopped); }
  BOOL bStoppedSeen() const { return Word(lbmstate::bStoppedSeen); }
  BOOL bHasRun() const { return Word(lbmstate::bHasRun); }
  BOOL bRunning() const { return Word(lbmstate::bRunning); }
  BOOL bParamsAccepted() const { return Word(lbmstate::bParamsAccepted); }
  CLbmAnalysis* Analysis() const { return m_pAnalysis; }
  CAgentSrv* AgentServer() const { return m_pAgentSrv; }
  CVlanTopoEng* Engine() const { return m_pEngine; }
  DWORD Popup(std::size_t i) const;
  // A port's detection sample (10 bytes), null out of range.
  const BYTE* DetectSample(WORD port) const;
  WORD PumpDepth() const { return m_nPumpDepth; }
  BOOL CreatingPopups() const { return m_bCreatingPopups; }

  // Detection (lbmdet.cpp).
  void CreateUtilPopups();
  void DestroyUtilPopups();
  LRESULT OnUtilSample(WPARAM block, LPARAM user);
  void DetectTick();
  void CheckImbalance();

  static UINT s_wmPopupStat, s_wmNotify;

 protected:
  afx_msg void OnTimer(UINT id);
  afx_msg LRESULT OnNotifyPhase(WPARAM phase, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void SetWord(le::Field f, DWORD v);
  float Float(le::Field f) const;
  void SetFloat(le::Field f, float v);
  void Notify(WORD phase, BOOL send);
  void OnTick(UINT id);
  void AnalysisTick();
  void FinishAnalysis();
  void SetProgress(int bar, int percent);
  BOOL StartTimer(UINT id, le::Field field);
  void KillTimer(UINT id, le::Field field);
  void SetDomainBusy(BOOL busy);
  void ReleaseRun();
  BYTE* Detect() const { return m_pDetect; }

  HGLOBAL m_hState;
  BYTE* m_pState = nullptr;
  HGLOBAL m_hDetect;
  BYTE* m_pDetect = nullptr;
  CVlanTopoEng* m_pEngine = nullptr;
  CAgentSrv* m_pAgentSrv = nullptr;
  CLbmAnalysis* m_pAnalysis = nullptr;
  NotifyFn m_pfnNotify = nullptr;
  WORD m_nPumpDepth = 0;
  BOOL m_bCreatingPopups = FALSE;
  BOOL m_bReleased = FALSE;
};
