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

#include "common/framex.h"
#include "include/corvan.h"
#include "korvel/listview.h"
#include "platform/win/le.h"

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
constexpr UINT IDS_SWSTAT_INI = 2804;     // "swstat.ini"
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

// The statistics pop-up of a device (kind 14) through the pop-up library:
// a POPUPDESC filled from the arguments; interval 0: the device's own.
DWORD OpenDevicePopup(const NETADDR* addr, HWND owner, DWORD callback, DWORD id1, DWORD id2, DWORD id3,
                      WORD interval, const char* file);
DWORD OpenSwitchPopup(const NETADDR* addr, DWORD id1, DWORD id2, DWORD id3);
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
}  // namespace korvel
