// CReprApp: the application object of `reports`, the program's only global
// object. It holds the start-up parameters that the command line, the
// device dialog and the first data block give, runs the start-up sequence,
// chooses the resources of the two modes (Report and the trend mode,
// Curvalog), shows the About box of the mode and maps command ids to help
// contexts. The main frame, the chart view and the print header read its
// fields. One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/afx/app.h"

namespace reports {

constexpr WORD MODE_NONE = 0;
constexpr WORD MODE_TREND = 200;
constexpr WORD MODE_NOTREND = 201;

constexpr std::size_t kDevNameMax = 40;
constexpr std::size_t kAddrTextMax = 25;
constexpr std::size_t kDocTitleMax = 255;
constexpr std::size_t kBlockNameMax = 19;

// An entry of the command-line option table.
struct CMDSWITCH {
  char text[5];  // the option text, zero-padded
  WORD code;     // 1 address, 2 name, 3 type, 4 mode, 5 collection
  short pos;     // where the value was found, -1 before parsing
  WORD len;      // its length, 0 before parsing
};

constexpr WORD SW_NETADDR = 1;
constexpr WORD SW_DEVNAME = 2;
constexpr WORD SW_DEVTYPE = 3;
constexpr WORD SW_MODE = 4;
constexpr WORD SW_COLLECTION = 5;
constexpr std::size_t kSwitchCount = 5;

class CReprApp : public CWinApp {
 public:
  CReprApp();
  ~CReprApp() override;

  NETADDR m_addr{};
  char m_szDevName[kDevNameMax + 1] = {};
  char m_szAddrText[kAddrTextMax + 1] = {};
  char m_szDocTitle[kDocTitleMax + 1] = {};
  char m_szBlockName[kBlockNameMax + 1] = {};
  WORD m_wDevType = 0;
  WORD m_wMode = MODE_NONE;
  DWORD m_dwCollId = 0;

  CMDSWITCH m_switches[kSwitchCount];

  BOOL InitInstance() override;
  int ExitInstance() override;
  void WinHelp(DWORD data, UINT cmd = HELP_CONTEXT) override;

  // The command line (m_lpCmdLine) into the fields; FALSE when the program
  // must end (its message shown).
  BOOL ParseCommandLine();
  void ApplySwitch(const char* value, WORD code);
  // The device dialog; TRUE after OK with a usable address.
  BOOL AskDeviceInfo();
  // Clears the address and every field of the start-up parameters (the
  // document title too).
  void ClearFields();

  // Whether InitInstance failed (the program's exit status is then 1).
  BOOL InitFailed() const { return m_bInitFailed; }
  // The help context of a command id.
  static DWORD HelpContext(UINT command);
  // The atoms of the spreadsheet events the table handles, added at start.
  static const char* const kEventNames[5];

 protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()

 private:
  HHOOK m_hMsgHook{};
  BOOL m_bInitFailed = FALSE;
  BOOL m_bCtl3d = FALSE;
};

// The application object (AfxGetApp as a CReprApp).
CReprApp* ReprApp();

}  // namespace reports
