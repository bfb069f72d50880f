// CVlanTopoEng, the VLAN topology engine: for one switch domain it finds the
// domain's ports and switches in the main frame's switch configuration
// result and collects, in up to eleven steps run one after another on 500 ms
// step timers and the replies of its own CAgentSrv, what the domain view
// and the load balance manager show and balance: the switch topology, the
// hub agents on each port, their device types and configuration, the nodes
// behind the ports and the RMON traffic matrix. The main frame keeps the
// program's one engine; the domain view starts it, the load balance manager
// reuses it and reads its rows and page tables in place. The blocks whose
// handles leave the engine (domain port rows, hub agent entries, segment
// tables, the switch list) keep fixed byte layouts, below. The chassis
// decisions of the hub configuration step are in vlantop2.h. One thread.
#pragma once

#include <cstddef>
#include <string>

#include "common/framex.h"
#include "include/corvan.h"
#include "korvel/maputil.h"
#include "korvel/mainfrm.h"
#include "platform/win/le.h"
#include "platform/win/module.h"

class CAgentSrv;

// ---- Strings ------------------------------------------------------------------------
constexpr UINT IDS_LV016 = 7016;  // "LV-016: Domain %s not found."
constexpr UINT IDS_LV034 = 7034;
constexpr UINT IDS_LV035 = 7035;
constexpr UINT IDS_LV036 = 7036;
constexpr UINT IDS_LV037 = 7037;
constexpr UINT IDS_LV038 = 7038;
constexpr UINT IDS_LV050 = 7050;  // a domain of more switches than the engine serves
constexpr UINT IDS_LV052 = 7052;  // a matrix agent without a control entry to switch on
constexpr UINT IDS_SWITCH_CLASS = 3040;  // "SWITCH_CLASS"
constexpr UINT IDS_Z44_CLASS = 3041;     // "Z44_CLASS"
constexpr UINT IDS_M3X_CLASS = 3042;     // "M3X_CLASS"
constexpr UINT IDS_CLASS_DEVICE = 3043;  // "DEVICE"
constexpr UINT IDS_LV025 = 7025;
constexpr UINT IDS_LV026 = 7026;
constexpr UINT IDS_LV027 = 7027;
constexpr UINT IDS_LV028 = 7028;
constexpr UINT IDS_REPSADA = 3044;        // "REPSADA"
constexpr UINT IDS_RMON_INI = 3045;       // "rmon.ini"
constexpr UINT IDS_MATRIXCONTROL = 3046;  // "MatrixControl"

// ---- Results and numbers ----------------------------------------------------------------
constexpr WORD VT_NOT_ASKED = 1010;  // identification failed, no set, or not sent
constexpr WORD VT_WRONG_CLASS = 1011;
constexpr int VT_STEPS = 12;
constexpr int VT_MAX_TIMERS = 5;
constexpr UINT VT_TICK_MS = 500;
constexpr WORD VT_JOB_TICKS = 240;   // steps 5 and 9
constexpr WORD VT_IDENT_TICKS = 60;  // step 3
constexpr WORD VT_SWITCHON_TICKS = 30;  // step 10's wait after a switch-on
// Ticks a step waits for one reply (a walk's reply comes once its pass has
// filled the rows area or ended), as long as a configuration job may take.
constexpr WORD VT_REPLY_TICKS = 240;
constexpr WORD VT_MATRIX_RETRIES = 100;
constexpr WORD VT_MATRIX_PAGES = 10;
constexpr WORD VT_PAGE_ROWS = 999;  // a page of more rows moves the current page on
constexpr std::size_t VT_MAX_AGENTS = 60;
constexpr std::size_t VT_MAX_SWITCHES = 36;
constexpr std::size_t VT_HUBDIR_MAX = 300;
constexpr short VT_NO_SEGMENTS = -32768;

// Request bits.
constexpr WORD TOPO_NODES = 0x02;
constexpr WORD TOPO_CONFIG = 0x04;
constexpr WORD TOPO_MATRIX = 0x08;
constexpr WORD TOPO_HUBNODES = 0x10;
constexpr WORD TOPO_DEVICES = 0x20;
constexpr WORD TOPO_TOPOLOGY = 0x40;

// What a user asks of the engine (filled by the caller, copied).
using TOPOCALLBACK = void (*)(WORD status, DWORD user);
struct TOPO_REQUEST {
  NETADDR target{};        // the domain's switch; not used by the engine
  char szDomain[60] = {};  // only the first 25 characters count
  WORD wBits = 0;
  TOPOCALLBACK pfnDone = nullptr;
  DWORD dwUser = 0;
  WORD wRefresh = 0;
  short nGlobal = -1;  // poll ticks the whole request may take, -1 no limit
  WORD wAbort = 0;     // 1: the first failed reply ends the request
};

// The engine state block (1415 bytes, zero-filled, owned by the engine).
namespace vtstate {
inline constexpr le::Field dwPending{0, 4};
inline constexpr le::Field dwRequested{4, 4};
inline constexpr le::Field dwDone{8, 4};
// The mirror of the current request.
inline constexpr le::Field target{12, NETADDR_SIZE};
inline constexpr le::Field szDomain{23, 60};
inline constexpr le::Field wBits{83, 2};
inline constexpr le::Field dwCallback{85, 4};  // nonzero when the request has a callback
inline constexpr le::Field dwUser{89, 4};
inline constexpr le::Field wRefresh{93, 2};
inline constexpr le::Field wGlobal{95, 2};  // signed
inline constexpr le::Field wAbort{97, 2};
// Shared by every step.
inline constexpr le::Field wContinue{99, 2};
inline constexpr le::Field hSaved{101, 2};
inline constexpr le::Field wBoxes{103, 2};
inline constexpr le::Field hSwitchAgents{105, 2};  // count, then 18-byte entries (identifier, address)
inline constexpr le::Field hHubDir{107, 2};        // 22-byte entries: agent, hub
inline constexpr le::Field wHubDirCount{109, 2};
inline constexpr le::Field hCache59{111, 2};  // agent lists
inline constexpr le::Field hCache6{113, 2};
inline constexpr le::Field hCache8{115, 2};
inline constexpr le::Field hJobRequest{117, 2};  // the CFGJOBREQ of the running job
inline constexpr le::Field szAgentType{119, 32};
inline constexpr le::Field szAgentVersion{151, 17};
inline constexpr le::Field wMatrixRunning{168, 2};
inline constexpr le::Field dwKeptPage{170, 4};  // step 11: the PageNo of the last bulk value before a continuation
// Step n's fields at kStepsAt + (n - 1) * kStepSize.
inline constexpr std::size_t kStepsAt = 200;
inline constexpr std::size_t kStepSize = 20;
inline constexpr le::Field wRequestId{0, 2};
inline constexpr le::Field hObjSet{2, 2};
inline constexpr le::Field wCurrent{4, 2};
inline constexpr le::Field wFinished{6, 2};
inline constexpr le::Field wJob{8, 2};  // signed, -1 none
inline constexpr le::Field wCountdown{10, 2};  // steps 3, 5, 9: the job's; the others: the reply's
inline constexpr le::Field wCursor{12, 2};
inline constexpr le::Field wPort{14, 2};
inline constexpr le::Field hWork{16, 2};  // the step's agent list
inline constexpr le::Field wPhase{18, 2};  // step 6: 1 while [TOPOBASE] is asked; step 11: 1 while dwKeptPage is kept
// The switch table of step 2 (506 bytes).
inline constexpr std::size_t kSwitchTableAt = 900;
inline constexpr le::Field wSwitchTableCount{900, 2};
inline constexpr std::size_t kSwitchIdsAt = 902;      // 36 x 8
inline constexpr std::size_t kSwitchStatusAt = 1190;  // 36 x 2
inline constexpr std::size_t kSwitchRowsAt = 1262;    // 36 x 2
inline constexpr std::size_t kSwitchHandlesAt = 1334; // 36 x 2
inline constexpr std::size_t kSwitchTableEnd = 1406;
inline constexpr std::size_t kSize = 1415;
static_assert(kStepsAt + VT_STEPS * kStepSize <= kSwitchTableAt);
static_assert(kSwitchTableEnd - kSwitchTableAt == 506 && kSwitchTableEnd <= kSize);
static_assert(dwKeptPage.end() <= kStepsAt);
}  // namespace vtstate

// An agent list (1142 bytes, one per use).
namespace vtlist {
inline constexpr le::Field wCount{0, 2};
inline constexpr std::size_t kAddrsAt = 2;                          // 60 x 11
inline constexpr std::size_t kStatusAt = kAddrsAt + 60 * 11;        // 60 x 2
inline constexpr std::size_t kRowsAt = kStatusAt + 60 * 2;          // 60 x 2
inline constexpr std::size_t kHandlesAt = kRowsAt + 60 * 2;         // 60 x 2
inline constexpr std::size_t kSharedAt = kHandlesAt + 60 * 2;       // 60 x 2
inline constexpr std::size_t kSize = kSharedAt + 60 * 2;
static_assert(kSize == 1142);
}  // namespace vtlist

// The domain port row (86 bytes).
namespace vtrow {
inline constexpr le::Field switchId{0, 7};
inline constexpr le::Field bSlot{7, 1};
inline constexpr le::Field bPort{8, 1};
inline constexpr le::Field agent{9, NETADDR_SIZE};
inline constexpr le::Field wSlot{20, 2};
inline constexpr le::Field wPort{22, 2};
inline constexpr le::Field wHubAgents{24, 2};
inline constexpr le::Field hHubAgents{26, 2};
inline constexpr le::Field lpHubAgents{28, 4};
inline constexpr le::Field reserved{32, 11};
inline constexpr le::Field wNodes{43, 2};
inline constexpr le::Field hNodes{45, 2};
inline constexpr le::Field matrixAgent{47, NETADDR_SIZE};
inline constexpr le::Field wMatrixFound{58, 2};
inline constexpr le::Field wMatrix1{60, 2};
inline constexpr le::Field wMatrix2{62, 2};
inline constexpr le::Field wMatrix3{64, 2};
inline constexpr le::Field hAttach{66, 2};
inline constexpr le::Field lpAttach{68, 4};
inline constexpr le::Field hSegments{72, 2};
inline constexpr le::Field lpSegments{74, 4};
inline constexpr le::Field wSpeed{78, 2};
inline constexpr le::Field wStations{80, 2};
inline constexpr le::Field hStations{82, 2};
inline constexpr le::Field wSegmentFound{84, 2};
inline constexpr std::size_t kSize = 86;
static_assert(wSegmentFound.end() == kSize);
}  // namespace vtrow

// A hub agent entry (61 bytes).
namespace vthub {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wType{11, 2};
inline constexpr le::Field dwIdent{13, 4};
inline constexpr le::Field wServes{17, 2};
inline constexpr le::Field wConfigured{19, 2};
inline constexpr le::Field sysName{21, 32};  // from the hub configuration result's byte 91
inline constexpr le::Field dwSegmentId{53, 4};
inline constexpr le::Field wSegment{57, 2};  // signed
inline constexpr le::Field wUnits{59, 2};    // from the result's byte 155
inline constexpr std::size_t kSize = 61;
static_assert(wUnits.end() == kSize);
}  // namespace vthub

// An attachment entry (17 bytes, one per hub agent).
namespace vtattach {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wSlot{11, 2};
inline constexpr le::Field wPort{13, 2};
inline constexpr std::size_t kSize = 17;
}  // namespace vtattach

// A segment entry (17 bytes; 60 of them in a port's 1020-byte table) and its
// board entries (10 bytes).
namespace vtseg {
inline constexpr le::Field hub{0, NETADDR_SIZE};
inline constexpr le::Field wSegment{11, 2};  // signed, -32768: the chassis gives no segments
inline constexpr le::Field wBoards{13, 2};
inline constexpr le::Field hBoards{15, 2};
inline constexpr std::size_t kSize = 17;
inline constexpr std::size_t kTableSize = 60 * kSize;
static_assert(kTableSize == 1020);
}  // namespace vtseg
namespace vtboard {
inline constexpr le::Field wKind{0, 2};
inline constexpr le::Field wSlot{2, 2};
inline constexpr le::Field wGroup{4, 2};
inline constexpr le::Field dwPorts{6, 4};
inline constexpr std::size_t kSize = 10;
}  // namespace vtboard

// The per-port page table (57 bytes a domain port): step 9's segment agent,
// then the pages of the traffic matrix (step 11), 24-byte rows each.
namespace vtpage {
inline constexpr le::Field segAgent{0, NETADDR_SIZE};
inline constexpr le::Field wSegment{11, 2};  // signed, -32768 none
inline constexpr le::Field wTotal{13, 2};    // rows of all pages
inline constexpr le::Field wCurrent{15, 2};  // 0-9
inline constexpr std::size_t kCountsAt = 17;   // 10 page row counts
inline constexpr std::size_t kHandlesAt = 37;  // 10 page row handles
inline constexpr std::size_t kSize = 57;
static_assert(kHandlesAt + 2 * 10 == kSize);
}  // namespace vtpage

// A station entry (27 bytes; step 9's end).
namespace vtstation {
inline constexpr le::Field mac{0, 6};
inline constexpr le::Field hub{6, NETADDR_SIZE};
inline constexpr le::Field wSlot{17, 2};
inline constexpr le::Field wPort{19, 2};
inline constexpr le::Field wUnits{21, 2};
inline constexpr le::Field wGroup{23, 2};
inline constexpr le::Field wPlace{25, 2};  // signed: 1, 0, -1
inline constexpr std::size_t kSize = 27;
}  // namespace vtstation

// A node entry (8 bytes; step 7): MAC and the switch's "Status" word.
namespace vtnode {
inline constexpr le::Field mac{0, 6};
inline constexpr le::Field wStatus{6, 2};
inline constexpr std::size_t kSize = 8;
}  // namespace vtnode

// The per-port table (248 bytes a domain port): 60 node-row counts and
// handles (step 8), then the matrix fields.
namespace vtport {
inline constexpr std::size_t kNodeCountsAt = 0;
inline constexpr std::size_t kNodeHandlesAt = 120;
inline constexpr le::Field wSwitchedOn{240, 2};
inline constexpr le::Field wEnabled{242, 2};
inline constexpr le::Field wWait{244, 2};
inline constexpr le::Field wRetries{246, 2};
inline constexpr std::size_t kSize = 248;
}  // namespace vtport

// An entry of the switch list and of the switch agent list: identifier and
// agent address.
namespace vtswitch {
inline constexpr le::Field wCount{0, 2};
inline constexpr std::size_t kEntriesAt = 2;
inline constexpr le::Field switchId{0, 7};
inline constexpr le::Field agent{7, NETADDR_SIZE};
inline constexpr std::size_t kSize = 18;
}  // namespace vtswitch

// The domain view's copy of the results.
struct DOMAINDATA {
  char szDomain[26] = {};
  WORD wPorts = 0;
  HGLOBAL hRows{};
  WORD wSwitches = 0;
  HGLOBAL hSwitches{};
};

class CVlanTopoEng : public CFrameWndEx {
 public:
  CVlanTopoEng();
  ~CVlanTopoEng() override;

  int StartDomain(const TOPO_REQUEST* request);
  int Submit(const TOPO_REQUEST* request);
  int GetProgress() const;
  void Reset();
  int CopyDomainData(DOMAINDATA* out) const;
  static void FreeDomainData(DOMAINDATA* data);

  // ---- Read in place (the load balance manager, the domain view) ----------------
  WORD PortCount() const { return m_wPorts; }
  HGLOBAL PortRows() const { return m_hRows; }
  WORD SwitchCount() const { return m_wSwitches; }
  HGLOBAL SwitchList() const { return m_hSwitches; }
  BYTE* PageTable() const { return m_pPages; }
  BYTE* PortTable() const { return m_pPortTab; }
  BYTE* State() const { return m_pState; }
  DWORD DomainId() const { return m_dwDomainId; }
  CAgentSrv* AgentServer() const { return m_pSrv; }
  // Switches of the domain past the VT_MAX_SWITCHES the engine serves:
  // their ports are rows without a switch entry (no pop-up, no hub agents).
  WORD SwitchesLeftOut() const { return m_wSwitchesLeftOut; }
  CStrMap& DeviceTypes() { return m_mapTypes; }
  CStrMap& AgentUse() { return m_mapUse; }
  CStrMap& Segments() { return m_mapSegments; }
  WORD m_wStopped = 0;
  WORD m_wInCall = 0;

  // The agent list of step n's work (null when none) and the step 5/9 cache.
  HGLOBAL WorkList(int step) const;
  HGLOBAL HubCache() const;
  WORD HubDirCount() const;
  // The device class of an address (vlantop2).
  BOOL IsClass(const NETADDR* addr, int cls);

  static UINT s_wmTopo, s_wmPortCfg, s_wmQmal, s_wmSmac, s_wmMtrxb, s_wmSnode, s_wmMtxSetup, s_wmVlanEvent;

 protected:
  afx_msg void OnTimer(UINT id);
  afx_msg LRESULT OnTopoReply(WPARAM code, LPARAM lp) { return StepReply(2, code, lp); }
  afx_msg LRESULT OnPortCfgReply(WPARAM code, LPARAM lp) { return StepReply(4, code, lp); }
  afx_msg LRESULT OnQmalReply(WPARAM code, LPARAM lp) { return StepReply(6, code, lp); }
  afx_msg LRESULT OnSmacReply(WPARAM code, LPARAM lp) { return StepReply(7, code, lp); }
  afx_msg LRESULT OnSnodeReply(WPARAM code, LPARAM lp) { return StepReply(8, code, lp); }
  afx_msg LRESULT OnMtxSetupReply(WPARAM code, LPARAM lp) { return StepReply(10, code, lp); }
  afx_msg LRESULT OnMtrxbReply(WPARAM code, LPARAM lp) { return StepReply(11, code, lp); }
  LRESULT StepReply(int step, WPARAM code, LPARAM lp);
  afx_msg LRESULT OnVlanEvent(WPARAM status, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  friend struct VtAccess;
  // Scheduling (vlantopos.cpp).
  void StartNextStep();
  int StartStep(int step);  // 1 started (timer set), 0 nothing to do
  void Tick(int step);
  void EndRequest(WORD status);
  void StepDone(int step);
  BOOL SetStepTimer(int step);
  void KillStepTimer(int step);
  BYTE* StepFields(int step) const;
  WORD StepWord(int step, le::Field f) const;
  void SetStepWord(int step, le::Field f, DWORD v);
  // Asking agents.
  void AskNext(int step);
  // The agent asked with the step's set (or `section`), request type,
  // instance or bounds and agent qualifier where the step has them.
  struct AskSpec {
    const char* section = nullptr;
    WORD type = 4;
    const BYTE* instance = nullptr;
    const BYTE* lower = nullptr;
    const BYTE* upper = nullptr;
    const BYTE* qualifier = nullptr;
    bool retargeted = false;  // the caller has retargeted and identified the agent
  };
  int AskAgent(int step, const NETADDR* addr, const AskSpec& spec);
  int AskAgent(int step, const NETADDR* addr);
  BOOL Retarget(const NETADDR* addr, const BYTE* qualifier);
  int Identify();
  int Box(const char* text, UINT type);
  int StringBox(UINT id, const char* arg, UINT type);
  void FillWork(int step);
  void AgentDone(int step, BYTE* list, WORD cursor);
  static UINT MessageOf(int step);
  static int StepOf(UINT message);
  // A request of the step went out under `id`: its reply is awaited for a
  // bounded number of ticks, then taken as failed.
  void AwaitReply(int step, WORD id);
  BOOL ReplyOverdue(int step);
  // Domain ports and the hub configuration (vlantopoc.cpp).
  int FindDomain();
  void FreeRows();
  void AdvanceJobs(int step);
  int StartJob(int step, const NETADDR* addr);
  void PollJob(int step, int* outcome);
  void TakeResult(int step, HGLOBAL result);
  HGLOBAL CachedResult(const NETADDR* addr) const;
  void AddHubDir(HGLOBAL result);
  void DecideServing(HGLOBAL result, const NETADDR* agent);
  void SetSegmentAgents();
  void FreeJobRequest();
  // Steps 2, 3, 4 and 6 (vlantopot.cpp).
  void DeriveHubAgents();
  void AdvanceIdent();
  void PollIdent(int* outcome);
  void FillIdentList(WORD port);
  void SetSpeeds();
  BOOL TopologyReplyDone(BYTE* list, WORD cursor);
  void AttachPort(WORD port);
  // Steps 7, 8 and the stations (vlantopon.cpp).
  void TakeSwitchNodes(BYTE* list, WORD cursor);
  void DropDuplicateNodes(BYTE* list, WORD cursor);
  void CopyHubNodes(WORD port);
  void GatherStations();
  void EnsurePortTable();
  // Steps 10 and 11 (vlantopom.cpp).
  int StartMatrixSetup();
  void SelectMatrixAgents();
  void WriteRepsada();
  void AskMatrixPort();
  BOOL RetargetMatrix(const BYTE* row);
  LRESULT MatrixStatusReply(WPARAM code, WORD id, HGLOBAL block);
  void SwitchOn(WORD port, BOOL on);
  void MatrixTick();
  BOOL MatrixSetupEnd();
  int StartMatrixWalk();
  void AskMatrixWalk();
  LRESULT MatrixBulkReply(WPARAM code, WORD id, HGLOBAL block);
  void LeaveMatrixPort();
  void ClearPages(WORD port);
  BYTE* PortFields(WORD port) const;

  DWORD m_dwDomainId = 0;
  char m_szDomain[26] = {};
  HGLOBAL m_hState;
  WORD m_wPorts = 0;
  HGLOBAL m_hRows;
  WORD m_wSwitches = 0;
  WORD m_wSwitchesLeftOut = 0;
  HGLOBAL m_hSwitches;
  HGLOBAL m_hPages;
  BYTE* m_pPages = nullptr;
  BYTE* m_pState = nullptr;
  NETADDR m_target{};
  CStrMap m_mapNodes{25}, m_mapTypes{25}, m_mapUse{25}, m_mapSegments{25};
  WORD m_wMatrixDone = 0;
  WORD m_wTimers = 0;
  UINT m_timers[VT_MAX_TIMERS] = {};
  WORD m_redo[VT_STEPS] = {};
  HGLOBAL m_hPortTab;
  BYTE* m_pPortTab = nullptr;
  WORD m_wBits = 0;
  CAgentSrv* m_pSrv = nullptr;
  TOPOCALLBACK m_pfnDone = nullptr;
  BOOL m_bAfterReset = FALSE;
  std::string m_objects[VT_STEPS + 1];  // each step's object list, for continuing a walk
  WORD m_objectCount[VT_STEPS + 1] = {};
};

// Free a switch configuration result (tables at 173, 175, 177) or a hub
// configuration result (tables at 165, 167, 169, 171), the option table at
// 179, then the block; nothing for a zero handle.
void vFreeSwitchConfig(HGLOBAL result);
void vFreeHubConfig(HGLOBAL result);

namespace korvel {
// Whether a hub agent's topology row sees the switch port (slot, port) of a
// domain port: "LocalSeg" 1, "IpAddr" the switch's agent and a "SegId" of
// 0, of 600000 + n ending (modulo 1000) in the nonzero hub segment number
// that the switch's configuration gives for the port, or below 600000 with
// the slot in bits 8-15 and the port in bits 0-7.
BOOL bTopoRowSeesPort(const BYTE* topoRow, const NETADDR* switchAgent, WORD slot, WORD port, short portSegment);
// Timing of the engine's work, for the benchmark: each request that goes
// out and each awaited reply (steps 2, 4, 6, 7, 8, 10, 11), each job started
// and ended (steps 3, 5, 9). Null: none (the default).
enum class TopoEvent { Request, Reply, JobStart, JobEnd };
using TopoTrace = void (*)(int step, TopoEvent event);
void SetTopoTrace(TopoTrace trace);
void TraceTopo(int step, TopoEvent event);
// The matrix programs' entries: MATRIXCTLON with on, else MATRIXCTLOFF.
void SwitchMatrix(const NETADDR* agent, WORD value1, WORD value2, BOOL on);
// The configuration library's job entries as the engine calls them: SETKAV's
// unless a test scripts them (an empty member: SETKAV's).
void SetTopoJobOps(CfgJobOps ops);
int StartTopoJob(BYTE kind, BYTE phase, WORD limit, HGLOBAL request);
HGLOBAL PollTopoJob(int job, BYTE* state);
void CancelTopoJob(int job);
// The engine's strings, for the program's string table.
win::StringTable VlanTopoStrings();
// The address text that keys the engine's maps.
std::string TopoKey(const NETADDR* addr);

// Agent lists.
NETADDR ListAddr(const BYTE* list, std::size_t i);
WORD ListWord(const BYTE* list, std::size_t at, std::size_t i);
void SetListWord(BYTE* list, std::size_t at, std::size_t i, WORD v);
// Appends an address (1, or 0 when the list is full).
int ListAppend(BYTE* list, const NETADDR* addr);
// The index of the address, or -1.
int ListFind(const BYTE* list, const NETADDR* addr);
// Frees each handle not shared (row blocks, or with `results` hub
// configuration results) and clears the list.
void ClearList(BYTE* list, bool results = false);
}  // namespace korvel
