// CWinApp: the one application object, its message loop and its services.
//
// A program defines one global object of a class derived from CWinApp and
// its main() calls AfxRun, which fills in the instance, command line and
// show command, runs InitInstance, then Run: the message loop that gives
// PreTranslateMessage a look at every message (the window and its parents,
// then the main frame's accelerators) and, while the queue is empty, calls
// OnIdle with a growing count (count 0 updates the main frame and its
// control bars with WM_IDLEUPDATECMDUI, count 1 drops the temporary window
// objects). Run ends at WM_QUIT, or when nothing could ever arrive, with
// ExitInstance's value. Tests drive the same loop without blocking through
// PumpPending. The application also keeps the document templates (File
// New, File Open), the profile in m_pszProfileName, the recent-file list,
// the dialog background colour, help requests and the shell calls (which
// only record on Linux, see AfxShellCalls). It is the last command target
// of every routed command. One thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/afx/cmdtarg.h"
#include "platform/afx/cstring.h"
#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/windef.h"

class CWnd;
class CDocTemplate;
class CDocument;

// WinHelp commands.
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_SETINDEX = 0x0005;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_KEY = 0x0101;

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // app_name null: AfxRun takes the string AFX_IDS_APP_TITLE of the
  // instance, else the module's name.
  explicit CWinApp(const char* app_name = nullptr);
  ~CWinApp() override;

  const char* m_pszAppName = nullptr;
  HINSTANCE m_hInstance;
  HINSTANCE m_hPrevInstance;
  const char* m_lpCmdLine = "";
  int m_nCmdShow = 1;  // SW_SHOWNORMAL; the main frame's first show takes it (then -1)
  CWnd* m_pMainWnd = nullptr;
  const char* m_pszExeName = nullptr;
  const char* m_pszProfileName = nullptr;   // default: the exe name and ".INI"
  const char* m_pszHelpFilePath = nullptr;  // default: the exe name and ".HLP"
  MSG m_msgCur;
  // The printer chosen in Print Setup or the last print dialog.
  std::optional<win::PrinterInfo> m_printer;

  // ---- Start, loop, end ----
  virtual BOOL InitApplication();  // only for the first instance
  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();
  // count 0: idle update of the main frame and its bars; 1: temporary maps
  // dropped. TRUE asks for another idle call before waiting.
  virtual BOOL OnIdle(LONG count);
  // The window's PreTranslateMessage, each parent's, then the main window's.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Takes one message (waiting for it) and dispatches it; FALSE at WM_QUIT
  // or when nothing could ever arrive.
  virtual BOOL PumpMessage();
  // Tests: dispatches every waiting message as Run would, then the idle
  // passes; never waits. Answers the number of messages dispatched; stops at
  // a WM_QUIT, which stays pending.
  int PumpPending();

  // ---- Profile (m_pszProfileName) ----
  CString GetProfileString(const char* section, const char* entry, const char* def = nullptr);
  UINT GetProfileInt(const char* section, const char* entry, int def);
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  // Reads the recent-file list ("Recent File List", "File1".."FileN") with
  // room for max_mru names; ExitInstance writes it back when it changed.
  void LoadStdProfileSettings(UINT max_mru = 4);
  void AddToRecentFileList(const char* path);
  const std::vector<CString>& RecentFiles() const { return m_recentFiles; }

  // ---- Dialog look ----
  // The background and text colour of the program's dialogs and message
  // boxes (AfxGetDialogBkColor, AfxGetDialogBkBrush).
  void SetDialogBkColor(COLORREF background = RGB(192, 192, 192), COLORREF text = RGB(0, 0, 0));
  // Custom controls in dialog templates are allowed: registers the item
  // class of hosted controls (vbxhost.h).
  void EnableVBX();
  BOOL VBXEnabled() const { return m_bVBXEnabled; }

  // ---- Documents ----
  void AddDocTemplate(CDocTemplate* doc_template);  // owned from now on
  const std::vector<CDocTemplate*>& DocTemplates() const { return m_templates; }
  // Opens the file with the template whose extension matches (the first
  // template otherwise); the document, or null.
  virtual CDocument* OpenDocumentFile(const char* path);
  // Asks every document to save its changes; FALSE when one was cancelled.
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL end_session);

  // ---- Help ----
  // Records the request (the help file, command and data); no help viewer
  // is started on Linux (AfxHelpCalls).
  virtual void WinHelp(DWORD data, UINT cmd = HELP_CONTEXT);

  // ---- Shell (recorded only, AfxShellCalls; the document types also go into
  // the class registration table, platform/win/regdb.h) ----
  void EnableShellOpen();
  void RegisterShellFileTypes();

  // ---- Printing (appprnt.cpp) ----
  BOOL GetPrinterDeviceDefaults(win::PrinterInfo* out);

  // ---- Standard commands ----
  afx_msg void OnAppExit();        // ID_APP_EXIT: closes the main window
  afx_msg void OnFileNew();        // ID_FILE_NEW
  afx_msg void OnFileOpen();       // ID_FILE_OPEN: asks for a file, then OpenDocumentFile
  afx_msg void OnFilePrintSetup();  // ID_FILE_PRINT_SETUP (appprnt.cpp)
  afx_msg void OnHelp();           // ID_HELP: the main frame's help
  afx_msg void OnHelpIndex();      // ID_HELP_INDEX, ID_DEFAULT_HELP
  afx_msg void OnHelpUsing();      // ID_HELP_USING
  afx_msg void OnContextHelp();    // ID_CONTEXT_HELP: the main frame's help mode

  // What AfxRun sets up before InitInstance (names, profile, help file).
  void SetUpNames();

 protected:
  // Asks for a file to open (the platform's open dialog); FALSE when none.
  virtual BOOL DoPromptFileName(CString& path);

  DECLARE_MESSAGE_MAP()

 private:
  std::string m_appName, m_exeName, m_profileName, m_helpPath, m_cmdLine;
  friend int AfxRun(CWinApp&, HINSTANCE, const char*, int, HINSTANCE);
  std::vector<CDocTemplate*> m_templates;
  std::vector<CString> m_recentFiles;
  UINT m_nMaxMRU = 0;
  BOOL m_bMRULoaded = FALSE;
  BOOL m_bMRUChanged = FALSE;
  BOOL m_bVBXEnabled = FALSE;
  LONG m_nIdleCount = 0;
};

// The application object, its main window, its instance, the module its
// resources come from (the instance unless AfxSetResourceHandle changed it).
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);

// A message pumped outside Run (a nested pump, the test clock), as Run
// takes it: the application's PreTranslateMessage first, then translated
// and dispatched. Every CWinApp makes it the pump's dispatcher.
void AfxDispatchPumped(const MSG& msg);

// A window class of the default procedure with these attributes, registered
// on first use; the name stays valid for the program's life.
const char* AfxRegisterWndClass(UINT class_style, HCURSOR cursor = HCURSOR{}, HBRUSH background = HBRUSH{},
                                HICON icon = HICON{});

// The program's entry: sets the instance, command line and show command,
// runs InitApplication (first instance) and InitInstance, then Run. When
// InitInstance fails, the main window (if any) is destroyed and
// ExitInstance's value returned.
int AfxRun(CWinApp& app, HINSTANCE instance, const char* cmd_line, int show, HINSTANCE prev = HINSTANCE{});

// The dialog colours SetDialogBkColor chose; AfxGetDialogBkBrush is a solid
// brush of the background colour, null until SetDialogBkColor was called
// (dialogs then keep the platform's colours).
COLORREF AfxGetDialogBkColor();
COLORREF AfxGetDialogTextColor();
HBRUSH AfxGetDialogBkBrush();

// Help requests as the application made them.
struct AfxHelpCall {
  std::string file;
  UINT cmd = 0;
  DWORD data = 0;
};
const std::vector<AfxHelpCall>& AfxHelpCalls();
void AfxClearHelpCalls();

// The shell calls the programs make at start. On Linux nothing is
// registered with the desktop: the calls are only recorded.
struct AfxShellFileType {
  std::string ext;        // the template's filter extension (".rep")
  std::string type_id;    // its registry type id ("Report.Document")
  std::string type_name;  // its type name
  std::string filter;     // its filter name ("Report Files (*.rep)")
};
struct AfxShellRecord {
  bool shell_open_enabled = false;
  int register_calls = 0;
  std::vector<AfxShellFileType> file_types;
  std::vector<HWND> drop_targets;  // windows that accept dropped files
};
const AfxShellRecord& AfxShellCalls();
void AfxClearShellCalls();

namespace afx_detail {
// The shell record, for the frame's DragAcceptFiles.
AfxShellRecord& ShellRecord();
}  // namespace afx_detail
