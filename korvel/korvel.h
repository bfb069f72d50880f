// CKorvelApp, the application object of korvel ("Lanvigil"): the start-up
// parameters of the one switch the program watches (address, communities,
// host name, time-out, domain name, start mode), read from the command line
// or asked in the start dialog and completed from the device database; the
// main frame's creation; help contexts; the About box; the exit steps.
// Besides them it holds what the main frame shares with the documents: the
// switch configuration result and the switch's own agent address. The
// program's main() owns the one object. One thread only.
#pragma once

#include <string>

#include "include/corvan.h"
#include "platform/afx/app.h"
#include "platform/afx/dialog.h"

class CLbmAnalysis;

// An entry of the command-line switch table.
struct CMDSWITCH {
  char szText[5];
  WORD wCode;
  short nPos;  // where the value was found, -1 none
  short nLen;  // its length
};

constexpr WORD KV_SW_ADDRESS = 1;
constexpr WORD KV_SW_IGNORED = 2;
constexpr WORD KV_SW_HOST = 3;
constexpr WORD KV_SW_TIMEOUT = 4;
constexpr WORD KV_SW_READ = 5;
constexpr WORD KV_SW_WRITE = 6;
constexpr WORD KV_SW_DOMAIN = 7;

constexpr WORD KV_MODE_SWITCH = 1;
constexpr WORD KV_MODE_DOMAIN = 2;

constexpr std::size_t KV_TEXT_MAX = 25;    // communities and host name
constexpr std::size_t KV_DOMAIN_MAX = 30;

class CKorvelApp : public CWinApp {
 public:
  CKorvelApp();
  ~CKorvelApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void WinHelp(DWORD data, UINT cmd = HELP_CONTEXT) override;

  // Fills the start-up parameters; FALSE after a refusal message.
  virtual BOOL ParseCommandLine();
  // Stores one switch value by its code.
  virtual void ApplySwitch(WORD code, const char* value);
  // The start dialog: TRUE when it gave a usable address.
  virtual BOOL RunStartDialog();

  // The help context of a command (1 for one not in the table).
  static DWORD HelpContext(WORD command);

  // ---- Start-up parameters --------------------------------------------------
  NETADDR m_addr{};
  char m_szRead[27] = {};
  char m_szWrite[27] = {};
  char m_szHost[27] = {};
  short m_nTimeout = 0;
  char m_szDomain[32] = {};
  WORD m_wStartMode = KV_MODE_SWITCH;
  // ---- Shared with the frame and the documents ------------------------------
  HGLOBAL m_hConfigResult;  // the latest switch configuration result (the frame owns its life)
  CWnd* m_pLbm = nullptr;   // the running load balance manager
  // Its analysis, whose result blocks the domain view's traffic and
  // recommendation sheets read; null while there is no manager.
  CLbmAnalysis* m_pLbmAnalysis = nullptr;
  NETADDR m_switchAgent{};  // the first agent entry of kind 2 of the result

  CMDSWITCH m_switches[7];

 protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()

 private:
  HHOOK m_hMsgHook;
};

// The application object.
CKorvelApp* KorvelApp();

// The start dialog (template 6000).
class CEnterDlg : public CDialog {
 public:
  CEnterDlg() : CDialog(6000) {}
  CString m_strAddress, m_strHost, m_strRead, m_strWrite, m_strTimeout;
  void DoDataExchange(CDataExchange* dx) override;
};

// The About box (template 1000).
class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(1000) {}
};

namespace korvel {
// Joins main()'s arguments into one command line: blanks between them, an
// argument that holds a blank in double quotes.
std::string JoinArguments(int argc, char** argv);
}  // namespace korvel
