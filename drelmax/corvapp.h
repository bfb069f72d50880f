// The framework base that the maker's programs share, as DRELMAX uses it:
// the application base CCorvaneApp with the command-line parser, the frame
// base CCorvaneMainFrame holding the target of the command line, and the
// default document CCorvaneDoc and view CCorvaneView. CSecureApp
// (secapp.h) derives from the application base, DRELMAX's main frame from
// the frame base.
//
// The command line: "-n<address> -r<read> -w<write> -h<host> -t<time-out>
// -x<extra>", each value directly behind its letter and ending at a blank
// or the end (a tab does not end it), at most 25, 26, 26, 40, 8 and 5
// characters. Of it the programs use only the address; the communities
// come from the device database.
#pragma once

#include <string>

#include "include/corvan.h"
#include "platform/afx/app.h"
#include "platform/afx/cstring.h"
#include "platform/afx/dialog.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/view.h"

// Results of ParseCommandLine.
constexpr int CL_OK = 0;
constexpr int CL_NONE = 300;        // no command line, or an empty one
constexpr int CL_BAD_OPTION = 301;  // a letter after '-' that names no option
constexpr int CL_BAD_TEXT = 302;    // an empty value, or a stray character

// The longest value of each option.
constexpr int CL_ADDRESS_MAX = 25;
constexpr int CL_COMMUNITY_MAX = 26;
constexpr int CL_HOST_MAX = 40;
constexpr int CL_TIMEOUT_MAX = 8;
constexpr int CL_EXTRA_MAX = 5;

// The registered messages of the suite that the frame base knows.
extern const UINT WM_QMTX_DB_CHANGE;
extern const UINT WM_QMTX_SYSTEM_SHUTDOWN;

class CCorvaneApp : public CWinApp {
  DECLARE_DYNAMIC(CCorvaneApp)

 public:
  explicit CCorvaneApp(const char* app_name = nullptr) : CWinApp(app_name) {}

  // Fills the values found in the command line (values read before a
  // failure stay set) and answers CL_OK, CL_NONE, CL_BAD_OPTION or
  // CL_BAD_TEXT. Writes the command line to the debug output first, with
  // the values of -r and -w written as "*".
  virtual int ParseCommandLine(CString& address, CString& read, CString& write, CString& host, CString& timeout,
                               CString& extra, const char* command_line);

  // The command line as the debug output shows it: every community value
  // replaced by "*".
  static std::string MaskedCommandLine(const char* command_line);

  // Grey dialogs, the standard profile settings, a template of the base
  // classes on resource 2, File New.
  BOOL InitInstance() override;

 protected:
  afx_msg void OnAppAbout();

  DECLARE_MESSAGE_MAP()
};

class CCorvaneDoc : public CDocument {
  DECLARE_DYNCREATE(CCorvaneDoc)

 public:
  CCorvaneDoc() = default;
  BOOL OnNewDocument() override;
};

class CCorvaneMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CCorvaneMainFrame)

 public:
  // Parses the application's command line and converts the address found
  // (its result is not checked: an unreadable address leaves it empty).
  CCorvaneMainFrame();

  // A record of the device database changed; the frame base does nothing.
  virtual LRESULT OnDeviceDbChange(WPARAM wParam, LPARAM lParam);

  NETADDR m_addrTarget{};
  CString m_strReadCommunity;
  CString m_strWriteCommunity;
  CString m_strHostName;
  CString m_strTimeout;
  CString m_strExtra;

 protected:
  afx_msg LRESULT OnDbChangeMessage(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

class CCorvaneView : public CView {
  DECLARE_DYNCREATE(CCorvaneView)

 public:
  CCorvaneView();

  // The accessors read the parent frame (a CCorvaneMainFrame), not the
  // fields filled at construction; null and empty texts without one.
  NETADDR* GetTargetAddress() const;
  void SetTargetAddress(const NETADDR* address);
  void GetExtraValue(char* out, int size) const;
  void GetReadCommunity(char* out, int size) const;
  void GetWriteCommunity(char* out, int size) const;

  void OnDraw(CDC* dc) override;

  NETADDR m_addrTarget{};
  CString m_strReadCommunity;
  CString m_strWriteCommunity;
  CString m_strHostName;
  CString m_strTimeout;

 private:
  CCorvaneMainFrame* Frame() const;
};

// The About box of the base application (dialog 100).
class CCorvaneAboutDlg : public CDialog {
 public:
  CCorvaneAboutDlg();
};
