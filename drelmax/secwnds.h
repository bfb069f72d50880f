// The windows that edit security entries for DRELMAX's main frame, as the
// frame sees them: the node access wizard, the KelSecure wizard, the
// Add/Modify dialog and the security status view. They never write the
// tables; they send or post the frame a "KELSECURE " message with no data,
// and the frame pulls the entry and node blocks through the links below.
//
// The frame makes each window through MakeSecWindow (secwnds.cpp), which
// answers null for a window that cannot be made (the frame then stays as
// it was) and gives the frame a link it owns: the frame deletes it when
// the window reports it is done, and with the frame. The wizard selection
// dialog (106) runs through RunWizardSelect. Tests put senders of their
// own in place of both with SetSecWindowHooks. One thread only.
#pragma once

#include <cstddef>

#include "include/corvan.h"
#include "platform/win/windef.h"

class CWnd;
class CMainFrame;
class CDevCfgProcess;
class CQ7SecureProfile;
class CAgentSrv;

// What the frame asks for.
enum class SecWindowKind {
  kNodeAccessWizard,    // CEnetNodeAccessWizard (SecureType 1)
  kQ4NodeAccessWizard,  // CQ4EnetNodeAccessWizard (SecureType 2)
  kHostSecureWizard,    // CHostSecureWizard
  kCfgDialog,           // CSecureCfgDialog
  kQ4CfgDialog,         // CQ4SecureCfgDialog
  kStatusView,          // the security status view dialog
};

// The KelSecure wizard's parameter record: 20 zero bytes with 1, 0 and 2 in
// the words at bytes 4, 6 and 8.
constexpr std::size_t SW_HOST_PARAMS_SIZE = 20;

// Everything a window is made with; what a kind does not use is 0.
struct SecWindowRequest {
  SecWindowKind kind{};
  CMainFrame* frame = nullptr;
  const NETADDR* target = nullptr;
  CDevCfgProcess* devcfg = nullptr;
  CQ7SecureProfile* profile = nullptr;
  CAgentSrv* agent = nullptr;     // the status view
  HGLOBAL option_table{};
  // Wizards and Add: a new entry template (165 bytes, mark and state 1).
  // Modify: the frame's copy of the record in state 2, which lives until
  // the dialog is done.
  BYTE* entry = nullptr;
  WORD mode = 0;                  // the dialog: 1 add, 3 modify
  WORD segment_type = 0;          // the dialog
  WORD segment = 0;
  // The node access wizard's text blocks (256 bytes each, texts ended by a
  // zero byte, the list by an empty text): the access types and the
  // actions. A window that is made owns them; when none is made the frame
  // frees them.
  HGLOBAL access_texts{};
  HGLOBAL action_texts{};
  const BYTE* host_params = nullptr;  // the KelSecure wizard: SW_HOST_PARAMS_SIZE bytes
};

// A window the frame made. Each kind answers the operations its messages
// need; the others keep these defaults.
class CSecWindowLink {
 public:
  virtual ~CSecWindowLink() = default;
  // The window itself (brought to the top by a second Node Security Status).
  virtual CWnd* Window() = 0;

  // The node access wizard: its finished entry (a 165-byte SecureEntry in
  // tracked memory; the wizard gives up the handle, the frame frees it).
  virtual HGLOBAL TakeEntryBlock() { return HGLOBAL{}; }
  // The node access wizard: its node input list (65-byte rows, ended by a
  // row whose first byte is 0; the frame frees it), with the segment type,
  // the segment, the segment text (41 bytes) and the access enum text (26).
  virtual HGLOBAL TakeNodeInfo(WORD* segment_type, WORD* segment, char* segment_text, char* access_enum) {
    (void)segment_type, (void)segment, (void)segment_text, (void)access_enum;
    return HGLOBAL{};
  }
  // The KelSecure wizard and the dialog: a copy of their entry (a 165-byte
  // SecureEntry in tracked memory that the frame frees); null for none.
  virtual HGLOBAL GetEntryBlock() { return HGLOBAL{}; }
  // The dialog: as TakeNodeInfo.
  virtual HGLOBAL GetNodeBlock(WORD* segment_type, WORD* segment, char* segment_text, char* access_enum) {
    return TakeNodeInfo(segment_type, segment, segment_text, access_enum);
  }
  // The dialog: 1 tells it its entry was not taken (it stays open).
  virtual void SetEntryState(WORD state) { (void)state; }
  // The wizard and the dialog: the list row of the entry they added.
  virtual void SetListRow(LONG row) { (void)row; }
  virtual LONG GetListRow() { return 0; }
};

// Makes the window asked for; null when it cannot be made.
CSecWindowLink* MakeSecWindow(const SecWindowRequest& request);

// Choices of the wizard selection dialog.
constexpr int SW_CHOICE_CANCEL = 0;
constexpr int SW_CHOICE_NODE_ACCESS = 1;
constexpr int SW_CHOICE_HOST_SECURE = 2;
constexpr int SW_NOT_AVAILABLE = -1;  // the dialog cannot be run
// Runs dialog 106 modally over the frame and answers the choice.
int RunWizardSelect(CWnd* parent);

// Tests: senders of their own in place of MakeSecWindow and
// RunWizardSelect; null restores the program's.
using SecWindowMaker = CSecWindowLink* (*)(const SecWindowRequest&);
using WizardSelectRunner = int (*)(CWnd*);
void SetSecWindowHooks(SecWindowMaker maker, WizardSelectRunner select);
