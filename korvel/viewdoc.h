// The view documents of korvel: CViewDoc, the base of the three documents,
// and CDeviceViewDoc, the base of the switch and domain documents. A
// document is a hidden frame window that owns the data of one view, sends
// the view's MIB requests, receives their replies and the pop-up library's
// blocks as registered messages and feeds its list and graph panes. The
// device documents keep a device record for every port they show (what is
// attached, its name, address and type, the trunk flag; viewrec.cpp) and
// open the statistics pop-ups through the pop-up library. One thread only.
#pragma once

#include <string>
#include <vector>

#include "common/framex.h"
#include "include/corvan.h"
#include "korvel/listview.h"
#include "platform/win/le.h"

class CAgentSrv;
class CListView;
class CGraphView;
class CGrowArray;
class CStrMap;

// The device table: 12-byte entries in one tracked block.
namespace devent {
inline constexpr le::Field wAddrCount{0, 2};
inline constexpr le::Field hAddrList{2, 2};
inline constexpr le::Field wMacCount{4, 2};
inline constexpr le::Field hMacList{6, 2};
inline constexpr le::Field dwRecord{8, 4};  // the record's reference in the pool
inline constexpr std::size_t kSize = 12;
static_assert(dwRecord.end() == kSize);
}  // namespace devent

// An address node (68 bytes) and a MAC node (32 bytes).
namespace addrnode {
inline constexpr le::Field szAddr{0, 32};
inline constexpr le::Field szMac{32, 32};
inline constexpr le::Field dwValue{64, 4};
inline constexpr std::size_t kSize = 68;
}  // namespace addrnode
namespace macnode {
inline constexpr le::Field szMac{0, 32};
inline constexpr std::size_t kSize = 32;
}  // namespace macnode

// The device record of a port (270 bytes).
namespace devrec {
inline constexpr le::Field szSwitch{0, 32};
inline constexpr le::Field szSlot{32, 32};
inline constexpr le::Field szPort{64, 32};
inline constexpr le::Field szAddr{96, 32};
inline constexpr le::Field szMac{128, 32};
inline constexpr le::Field szNode{160, 32};
inline constexpr le::Field szDevice{192, 27};
inline constexpr le::Field szType{219, 32};
inline constexpr le::Field addr{251, NETADDR_SIZE};
inline constexpr le::Field mac{262, 6};
inline constexpr le::Field wTrunk{268, 2};
inline constexpr std::size_t kSize = 270;
static_assert(wTrunk.end() == kSize && addr.end() == mac.offset);
}  // namespace devrec

// What FindPortInfo copies.
constexpr int PI_NAME = 100;
constexpr int PI_ADDR = 101;
constexpr int PI_TYPE = 102;
constexpr int PI_NONE = 103;

constexpr WORD DOC_SWITCH = 1;
constexpr WORD DOC_DOMAIN = 2;

constexpr UINT IDS_VENDOR_PREFIX = 3027;  // "0A1B2C", the maker's vendor prefix
constexpr UINT IDS_SWSTAT_INI = 2821;     // "swstat.ini"
constexpr UINT IDS_LV013 = 7013;          // no port selected

class CViewDoc : public CFrameWndEx {
 public:
  CViewDoc();
  ~CViewDoc() override;

  virtual int Attach(int restart);
  virtual int RefreshViews() = 0;
  virtual int Validate(int mode) = 0;
  virtual void Restart(int) {}
  virtual void ClosePopups() {}
  virtual void AddToGraph() {}
  virtual void DeleteFromGraph() {}
  virtual int GetSelection(char* name);
  virtual int GetSelectedAddress(char* name, NETADDR* addr);
  virtual void OnDbChange(const NETADDR* addr, const char* read, const char* write, WORD timeout);
  // Show Utilization (1240) and Show Errors (1250).
  virtual void ShowUtilization() {}
  virtual void ShowErrors() {}
  // The change poll (once a second while the document owns it) and the
  // check of a change reply's rows (the domain and community documents).
  virtual void ChangePollTick() {}
  virtual void CheckChanges(WORD, HGLOBAL) {}

  CListView* m_pListView = nullptr;
  CGraphView* m_pGraphView = nullptr;
  DWORD m_dwGraph = 0;
  WORD m_wMode = 0;
  WORD m_wBusy = 0;
  std::string m_strStatus;

 protected:
  // The frame that made the document deletes it.
  void PostNcDestroy() override {}
};

class CDeviceViewDoc : public CViewDoc, public CListDocLink {
 public:
  CDeviceViewDoc(WORD kind, const NETADDR* addr);
  ~CDeviceViewDoc() override;

  int Attach(int restart) override;
  void ClosePopups() override;
  void AddToGraph() override;
  void DeleteFromGraph() override;
  int GetSelectedAddress(char* name, NETADDR* addr) override;
  void OnDbChange(const NETADDR* addr, const char* read, const char* write, WORD timeout) override;
  void ShowUtilization() override;
  void ShowErrors() override;
  virtual int OnCollectionDone() = 0;

  // ---- Device records (viewrec.cpp) ----------------------------------------------
  int FindPort(const char* sw, const char* slot, const char* port) override;
  int AddPort(const char* sw, const char* slot, const char* port, const BYTE* entry, const BYTE* record);
  int CopyPort(const char* sw, const char* slot, const char* port, BYTE* entry, BYTE* record);
  int UpdatePort(const char* sw, const char* slot, const char* port, const BYTE* entry, const BYTE* record);
  int FindPortInfo(const char* sw, const char* slot, const char* port, int what, char* out, WORD* nodes) override;
  // What the port lists ask besides.
  int PortCount() override { return m_wEntries; }
  NETADDR Address() override { return m_addr; }
  std::string CaptionName() override;
  int SwitchReported(const NETADDR*, int) override { return 1; }
  void ChooseAddresses();
  int ClassifyPorts();
  // The same on that device connection (the frame's by default).
  int ClassifyPorts(DWORD db);
  void MarkTrunks();
  void FreeDeviceTable();
  // The entry and its record (null when out of range).
  BYTE* Entry(int i) const;
  BYTE* Record(int i) const;
  WORD EntryCount() const { return m_wEntries; }

  HGLOBAL m_hTable{};
  WORD m_wEntries = 0;
  WORD m_wUtil = 1;
  WORD m_wErrors = 0;
  WORD m_wKind;
  NETADDR m_addr{};
  std::string m_strDomain;
  CGrowArray* m_pPool = nullptr;
  CStrMap* m_pKeys = nullptr;

 protected:
  afx_msg LRESULT OnPopupCfg(WPARAM block, LPARAM);
  afx_msg LRESULT OnPopupStat(WPARAM block, LPARAM);
  afx_msg LRESULT OnPopupLoc(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void ClassifyPort(int i, DWORD db);
  int SeveralMacs(int i, DWORD db);
  void ClassifyByMac(BYTE* rec, DWORD db);
  void BuildKeys();
  int GraphCommand(bool add);
};

// ---- The domain document (viewdocvl.cpp) -------------------------------------------

// Its state block (252 bytes, kept locked): the switches' pop-ups and report
// flags, then the change poll. The agent server, the switch list pointer
// and the report map are members; their slots stay 0.
namespace vlanstate {
inline constexpr std::size_t kMaxSwitches = 36;
inline constexpr std::size_t kPopupsAt = 0;      // 36 x 32-bit
inline constexpr le::Field pAgentSrv{144, 4};
inline constexpr le::Field lpSwitches{148, 4};
inline constexpr std::size_t kReportedAt = 152;  // 36 x 16-bit
inline constexpr le::Field wPollTicks{224, 2};
inline constexpr le::Field wBoxOpen{226, 2};
inline constexpr le::Field hChgSet{228, 2};
inline constexpr le::Field wContinue{230, 2};
inline constexpr le::Field hSaved{232, 2};
inline constexpr le::Field wRequestId{234, 2};
inline constexpr le::Field dwLastChange{236, 4};
inline constexpr le::Field dwDomainId{240, 4};
inline constexpr le::Field wArmed{244, 2};
inline constexpr le::Field wPeriod{246, 2};
inline constexpr le::Field pReportMap{248, 4};
inline constexpr std::size_t kSize = 252;
static_assert(kPopupsAt + 4 * kMaxSwitches == pAgentSrv.offset && kReportedAt + 2 * kMaxSwitches == wPollTicks.offset);
static_assert(pReportMap.end() == kSize);
}  // namespace vlanstate

// A configuration-change row ("ID", "ConfChngs", "ConfLstChng").
namespace chgrow {
inline constexpr le::Field dwId{0, 4};
inline constexpr le::Field dwChanges{4, 4};
inline constexpr le::Field dwLast{8, 4};
inline constexpr std::size_t kSize = 12;
}  // namespace chgrow

constexpr UINT IDS_PHASE_DETECTION = 8100;  // 8100-8107: the load balance phases
constexpr UINT IDS_FAILED = 8123;           // "Failed"
constexpr UINT IDS_PRETRAFFIC = 2710;       // "Pre-Traffic Between Segments"
constexpr UINT IDS_POSTTRAFFIC = 2711;      // "Post-Traffic Between Segments"
constexpr UINT IDS_LV031 = 7031;            // the community changed
constexpr UINT IDS_LV032 = 7032;            // the domain changed

struct DOMAINDATA;

class CVlanViewDoc : public CDeviceViewDoc {
 public:
  CVlanViewDoc(const char* domain, const NETADDR* addr);
  ~CVlanViewDoc() override;

  int Attach(int restart) override;
  int Validate(int mode) override;
  void Restart(int flag) override;
  void ClosePopups() override;
  int RefreshViews() override;
  int OnCollectionDone() override;
  int SwitchReported(const NETADDR* agent, int what) override;

  // The main frame's load balance callback and the traffic commands.
  void PhaseChanged(int phase);
  int ShowTraffic(int pre);
  void ChangePollTick() override;
  void CheckChanges(WORD count, HGLOBAL rows) override;
  // The engine's callback (status 0: collected).
  void CollectionCallback(WORD status);
  static void TopoDone(WORD status, DWORD user);

  // For the frame, the lists and tests.
  BYTE* State() const { return m_pState; }
  DWORD Popup(int i) const;
  WORD SwitchCount() const;
  const DOMAINDATA* DomainData() const { return m_pData; }
  CAgentSrv* AgentServer() const { return m_pSrv; }
  // Builds the device table from the domain data copy (the copy is kept).
  int BuildDeviceTable(DOMAINDATA* data);

  WORD m_wTrafficFilled = 0;
  WORD m_wRecommendFilled = 0;
  WORD m_wPreShown = 0;

  static UINT s_wmDomainChg;

 protected:
  afx_msg LRESULT OnDomainChg(WPARAM code, LPARAM lp);
  DECLARE_MESSAGE_MAP()

 private:
  int StartCollection(int mode, WORD bits, bool fresh);
  void ClearCollection();
  void DestroyPopups();
  void FreeData();
  void BuildReportMap();

  HGLOBAL m_hState;
  BYTE* m_pState = nullptr;
  CAgentSrv* m_pSrv = nullptr;
  DOMAINDATA* m_pData = nullptr;
  const BYTE* m_pSwitches = nullptr;  // the copy's switch list, locked with the report map
  CStrMap* m_pReports = nullptr;
  std::string m_strObjects;
  WORD m_wObjects = 0;
};

// ---- The community document (viewdocco.cpp) ---------------------------------------

// Its state block (kept locked). The five switch graph slots are taken
// first-free, as the domain slots are, and hold their switch's address.
namespace commstate {
inline constexpr std::size_t kMaxSwitches = 36;
inline constexpr std::size_t kSlots = 5;
inline constexpr le::Field addr{0, NETADDR_SIZE};  // the start-up address
inline constexpr std::size_t kPopupsAt = 11;        // 36 x 32-bit
inline constexpr le::Field wSwitches{155, 2};
inline constexpr le::Field hRecords{157, 2};
inline constexpr le::Field lpRecords{159, 4};       // unused: the records are locked when read
inline constexpr le::Field dwMaskLow{163, 4};
inline constexpr le::Field dwMaskHigh{167, 4};
inline constexpr le::Field wGraphed{171, 2};
inline constexpr std::size_t kSwitchFlagsAt = 173;  // 5 x 16-bit
inline constexpr std::size_t kSwitchIdsAt = 183;    // 5 x 16-bit
inline constexpr std::size_t kDomainNamesAt = 193;  // 5 x 26
inline constexpr std::size_t kDomainName = 26;
inline constexpr std::size_t kMembersAt = 323;      // 5 x 16-bit handles
inline constexpr std::size_t kDomainIdsAt = 333;    // 5 x 16-bit
inline constexpr le::Field wBoxOpen{343, 2};
inline constexpr le::Field hChgSet{345, 2};
inline constexpr le::Field wContinue{347, 2};
inline constexpr le::Field hSaved{349, 2};
inline constexpr le::Field wRequestId{351, 2};
inline constexpr le::Field wLastCount{353, 2};
inline constexpr le::Field hLastRows{355, 2};
inline constexpr le::Field wPollTicks{357, 2};
inline constexpr le::Field pollAddr{359, NETADDR_SIZE};
inline constexpr le::Field wPeriod{370, 2};
inline constexpr le::Field wFirstCycle{372, 2};
inline constexpr std::size_t kSwitchAddrsAt = 374;  // 5 x NETADDR
inline constexpr std::size_t kSize = kSwitchAddrsAt + kSlots * NETADDR_SIZE;
static_assert(kPopupsAt + 4 * kMaxSwitches == wSwitches.offset && kDomainIdsAt + 2 * kSlots == wBoxOpen.offset);
static_assert(kDomainNamesAt + kSlots * kDomainName == kMembersAt && wFirstCycle.end() == kSwitchAddrsAt);
}  // namespace commstate

// A switch record: the agent, the value count and the handle of its values
// (one per row of the switch's statistics block: the 32-bit float, then the
// row's port number, 32-bit).
namespace commrec {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wValues{11, 2};
inline constexpr le::Field hValues{13, 2};
inline constexpr std::size_t kSize = 15;
}  // namespace commrec

// A domain's member list: the count, then 17-byte members.
namespace commmember {
inline constexpr le::Field wCount{0, 2};
inline constexpr std::size_t kMembersAt = 2;
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wFirst{11, 2};
inline constexpr le::Field wPort{13, 2};
inline constexpr le::Field wSwitch{15, 2};  // the record's index, 0xFFFF until resolved
inline constexpr std::size_t kSize = 17;
}  // namespace commmember

constexpr UINT IDS_LV045 = 7045;       // nothing selected in the community table
constexpr UINT IDS_SWSTAT_AVERAGE = 2820;  // "Average"

class CCommunityViewDoc : public CViewDoc {
 public:
  explicit CCommunityViewDoc(const NETADDR* startup);
  ~CCommunityViewDoc() override;

  int Validate(int mode) override;
  int RefreshViews() override;
  void Restart(int flag) override;
  void ClosePopups() override;
  void AddToGraph() override;
  void DeleteFromGraph() override;
  int GetSelection(char* name) override;
  int GetSelectedAddress(char* name, NETADDR* addr) override;
  void ChangePollTick() override;
  void CheckChanges(WORD count, HGLOBAL rows) override;

  // 1-based position among the switch records (0xFFFF none); the domain's
  // graph number (its index in the domain table + 101, -1 none).
  WORD SwitchNumber(const NETADDR* addr) const;
  int DomainNumber(const char* name) const;
  // 1 when an agent of the agent table has that name.
  int SwitchByName(const char* name, NETADDR* addr);
  // Feeds the graph with one value a graphed switch or domain.
  void FeedGraph();

  // For the frame and tests.
  BYTE* State() const { return m_pState; }
  DWORD Popup(int i) const;
  WORD SwitchCount() const;
  // The values of a record, in row order; the value of a port (0 none).
  std::vector<float> Values(int record) const;
  float PortValue(int record, WORD port) const;
  // The graphed series count.
  WORD Graphed() const;

  static UINT s_wmCommunityStat, s_wmCommunityChg;

 protected:
  afx_msg LRESULT OnCommunityStat(WPARAM block, LPARAM);
  afx_msg LRESULT OnCommunityChg(WPARAM code, LPARAM lp);
  DECLARE_MESSAGE_MAP()

 private:
  void OpenPopups();
  void ClearAll();
  void FreeRecords();
  void FreeMembers();
  HGLOBAL BuildMembers(const char* domain);
  int Selected(std::string* text, LONG* col);
  int FindRecord(const NETADDR* addr) const;

  HGLOBAL m_hState;
  BYTE* m_pState = nullptr;
  HGLOBAL m_hValue;  // the 80-byte value block handed to the graph
};

// The statistics pop-up of a device (kind 14) through the pop-up library:
// a POPUPDESC filled from the arguments; interval 0: the device's own.
DWORD OpenDevicePopup(const NETADDR* addr, HWND owner, DWORD callback, DWORD id1, DWORD id2, DWORD id3,
                      WORD interval, const char* file);
DWORD OpenSwitchPopup(const NETADDR* addr, DWORD id1, DWORD id2, DWORD id3);
// 0 when there is no domain document.
DWORD OpenDomainPopup(const NETADDR* addr, DWORD id1, DWORD id2, DWORD id3);
// The poll interval of a pop-up over that many items (lvgil.ini SWSTAT_POLL).
WORD PopupInterval(WORD items);

// The response callbacks the pop-up library calls: exports of the program
// instance (korvel/resources.cpp), handed to the library as procedure
// instances (PopupCallback).
BOOL BPOPUPSWITCHRESP(DWORD value, const BYTE* resp, WORD word);
BOOL BPOPUPVLANRESP(DWORD value, const BYTE* resp, WORD word);
BOOL BPOPUPCOMMUNITYSTATRESP(DWORD value, const BYTE* resp, WORD word);
using PopupRespFn = BOOL(DWORD, const BYTE*, WORD);

// The callbacks by kind.
constexpr int POPUP_CB_SWITCH = 0;
constexpr int POPUP_CB_VLAN = 1;
constexpr int POPUP_CB_COMMUNITY = 2;
// The procedure instance of that callback, made once from the program
// instance's export of its name and kept for the program's life; 0 when
// the program does not export it.
DWORD PopupCallback(int kind);

namespace korvel {
// The frame's documents as the callbacks and commands find them.
class CSwitchViewDoc;
struct Documents {
  CDeviceViewDoc* sw = nullptr;
  CDeviceViewDoc* domain = nullptr;
  CViewDoc* community = nullptr;
};
Documents& Docs();
// The poll interval table back to its start (tests).
void ResetPopupIntervals();
// The descriptor of the latest OpenDevicePopup (tests read its bytes).
const BYTE* LastPopupDesc();
// The statistics pop-ups' descriptors since the last ForgetPopupDescs (the
// latest 64).
const std::vector<std::vector<BYTE>>& PopupDescs();
void ForgetPopupDescs();
}  // namespace korvel
