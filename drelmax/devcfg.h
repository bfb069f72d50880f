// CDevCfgProcess, the device configuration worker: a hidden window that
// reads the target hub's configuration through the configuration library
// (SETKAV kind 1: boards, port groups, segments, agents and the chassis'
// table of enumeration texts), completes each board from the chassis
// database (HUBKAV: board class and capability flags), and then answers the
// program's questions about boards, ports and segments and fills and reads
// the combo boxes of the dialogs and wizards.
//
// Start arms timer 400 (300 ms, the suite's timer service); each tick sends
// the job (state 2 or 5), then polls it (state 3) until it is done (state
// 4, answer wParam 1) or failed (state 1, answer 0): the answer message is
// posted to the answer window with lParam 0, once per job. When no timer is
// left the worker says so (KT007) and answers 0 at once, so that the person
// can retry. A worker that has answered can be started again; until a new
// result is parsed the lookups use the previous one, and before the first
// they find nothing. The exclude list (board type keys FillBoardCombo leaves
// out) is [ExcludeList] of the suite's drelmax.ini. One thread only.
#pragma once

#include <vector>

#include "include/corvan.h"
#include "platform/afx/wnd.h"
#include "platform/win/le.h"

// The worker's own board table: a header, then one record per board list
// record (and room for one more).
namespace devcfgboard {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wCount{11, 2};
inline constexpr le::Field wWord13{13, 2};
inline constexpr std::size_t kHeader = 15;
// One record.
inline constexpr le::Field wKind{0, 2};  // 3: a board
inline constexpr le::Field wSlot{2, 2};
inline constexpr le::Field wSubIndex{4, 2};  // 0: the board itself
inline constexpr le::Field description{6, 80};
inline constexpr le::Field wKey{6 + 24, 2};  // the board type key, word 24 of the description
inline constexpr le::Field wSegClass{86, 2};
inline constexpr le::Field wPorts{88, 2};
inline constexpr le::Field wBoardClass{90, 2};  // 2: ports that take node security
inline constexpr le::Field dwFlags{92, 4};      // 0x08: host-based (KelSecure) security
inline constexpr std::size_t kRecord = 96;
static_assert(dwFlags.end() == kRecord);
}  // namespace devcfgboard

constexpr UINT DC_TIMER_ID = 400;
constexpr UINT DC_TIMER_MS = 300;
constexpr DWORD DC_HOST_SECURE = 0x08;
constexpr WORD DC_BOARD_PORTS = 2;  // board class of boards whose ports take node security
constexpr WORD DC_SEG_CLASS = 2;    // the segment class the security lists serve

// Worker states.
constexpr WORD DC_IDLE = 1;
constexpr WORD DC_SEND_PHASE1 = 2;
constexpr WORD DC_POLLING = 3;
constexpr WORD DC_DONE = 4;
constexpr WORD DC_SEND_PHASE2 = 5;

// Results of StartJob and PollJob.
constexpr int DC_STARTED = 0;
constexpr int DC_NO_MEMORY = 14;
constexpr int DC_REFUSED = 15;
constexpr int DC_JOB_DONE = 10;
constexpr int DC_JOB_PENDING = 11;
constexpr int DC_JOB_FAILED = 1;
constexpr int DC_NOT_FOUND = 17;

class CDevCfgProcess : public CWnd {
 public:
  // Makes the hidden window ("DevCfg Process Window", owned by the parent)
  // and reads the exclude list.
  explicit CDevCfgProcess(CWnd* parent);
  ~CDevCfgProcess() override;

  virtual void Start(const NETADDR* target, BYTE kind, WORD start_state, HWND answer_window, UINT answer_message);
  virtual int PollJob();
  virtual int SegmentText(WORD slot, short segment, char* out);
  virtual void SelectSlotItem(HWND combo, WORD slot);
  virtual void SelectPortItem(HWND combo, WORD port);
  virtual void SelectSegmentItem(HWND combo, short segment);
  virtual int IsHostSecureSlot(WORD slot);
  virtual void FillBoardCombo(HWND combo);
  virtual void FillHostSecureBoardCombo(HWND combo);
  virtual void FillPortCombo(HWND combo, WORD slot);
  virtual void FillSegmentCombo(HWND combo);
  virtual void GetSelectedSegmentData(HWND combo, DWORD* value);
  virtual void GetSelectedItemData(HWND combo, DWORD* value);
  // Copies the 80-byte option table descriptor (zeros before a result).
  virtual void GetOptionTableDescriptor(BYTE* out);
  virtual WORD GetOptionTableId(WORD* out);
  // The slot's name and, for a port, the port's name behind it (at most
  // 60 characters); empty for slot 0.
  virtual int GetLocationText(WORD slot, WORD port, char* out);
  virtual WORD GetPortCount(WORD slot);
  virtual WORD NextHostSecureSlot(WORD slot);
  virtual int StartJob(BYTE kind, BYTE phase);
  virtual int ParseResult(HGLOBAL result);

  WORD State() const { return state_; }
  HGLOBAL OptionTable() const { return option_table_; }
  const std::vector<WORD>& ExcludeList() const { return exclude_; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnTimer(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // What the previous job left: its result with its lists, the board table
  // and the option table; each handle and pointer cleared as its block goes.
  void Release();
  // The board record of the slot (kind 3, sub-index 0), null when none.
  const BYTE* Board(WORD slot) const;
  int BoardCount() const;
  const BYTE* BoardAt(int i) const;
  int SegmentCount() const;
  const BYTE* SegmentAt(int i) const;
  void Answer(WPARAM done);
  void Name(int cls, WORD value, char* out) const;
  void FillBoards(HWND combo, bool host_secure);

  HGLOBAL result_{};
  BYTE* result_data_ = nullptr;
  HGLOBAL board_table_{};
  BYTE* boards_ = nullptr;
  BYTE* segments_ = nullptr;  // the result's segment list, locked
  HGLOBAL segment_list_{};
  NETADDR target_{};
  int job_ = 0;
  UINT answer_message_ = 0;
  HWND answer_window_{};
  BYTE kind_ = 0;
  WORD state_ = DC_IDLE;
  HGLOBAL request_{};
  HGLOBAL option_table_{};
  std::vector<WORD> exclude_;
};
