// CWinApp: the application object, the message loop with its idle time,
// the profile and recent-file list, the dialog colours, help requests, the
// document templates and the standard commands; AfxRun and the global
// accessors.
#include "platform/afx/app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>

#include "platform/afx/dc.h"
#include "platform/afx/doc.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/frame.h"
#include "platform/afx/gdiobj.h"
#include "platform/afx/menu.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/vbxhost.h"
#include "platform/afx/wnd.h"
#include "platform/win/commdlg.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"

// Runs an application from start to exit around one current CWinApp object. AfxRun stores the
// start parameters, lets SetUpNames fill in missing names, and calls the initialisation hooks and
// then Run, which alternates idle passes with message pumping until the quit message. Messages
// pass PreTranslateMessage before dispatch, whether they come through Run, PumpPending or an
// outside pump. The file commands go through the registered document templates, which the
// application owns. The names must be set up before the profile functions can use the program's
// own file.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
  ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {

// Set by the constructor, so the object built last is the current one; it is null before the first
// application exists and after the current one is destroyed.
CWinApp* g_app = nullptr;
HINSTANCE g_resource;
bool g_resource_set = false;

// The colours have usable defaults from the start, but the brush exists only once SetDialogBkColor
// has run, which the flag records.
struct DialogLook {
  bool set = false;
  COLORREF background = RGB(192, 192, 192);
  COLORREF text = RGB(0, 0, 0);
  HBRUSH brush;
};

// A static inside a function is built on first use, so it is ready even for a call made while
// global objects are still being constructed.
DialogLook& dialog_look() {
  static DialogLook look;
  return look;
}

std::vector<AfxHelpCall>& help_calls() {
  static std::vector<AfxHelpCall> calls;
  return calls;
}

// Loading and saving must use the same section name, or the list would not be found again at the
// next start.
constexpr const char* kRecentSection = "Recent File List";

// Cuts at the first dot of the file name, not the last: "C:\TOOLS\DEMO.V2.EXE" gives "DEMO".
std::string base_name(const std::string& path) {
  std::string name = path;
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const auto dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return name;
}

// An empty tail never matches, so a template with an empty extension is not taken for every path.
bool ends_with_nocase(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text), m = std::strlen(tail);
  return m > 0 && n >= m && strcasecmp(text + n - m, tail) == 0;
}

}  // namespace

namespace afx_detail {

AfxShellRecord& ShellRecord() {
  static AfxShellRecord record;
  return record;
}

}  // namespace afx_detail

// ---- Construction --------------------------------------------------------------

CWinApp::CWinApp(const char* app_name) : m_pszAppName(app_name) {
  g_app = this;
  if (m_pszAppName) afxCurrentAppName = m_pszAppName;
  // Messages pumped outside Run (a nested pump, the test clock) get the
  // same look before they are dispatched.
  win::SetPumpDispatcher(AfxDispatchPumped);
}

// Works on a copy because PreTranslateMessage takes a message it may change, while the pump hands
// over a constant one. With no application the message is simply dispatched.
void AfxDispatchPumped(const MSG& msg) {
  MSG copy = msg;
  if (g_app && g_app->PreTranslateMessage(&copy)) return;
  ::TranslateMessage(&copy);
  ::DispatchMessage(&copy);
}

// Deletes the templates handed to AddDocTemplate, so a caller must neither delete them nor
// register one twice.
CWinApp::~CWinApp() {
  for (CDocTemplate* t : m_templates) delete t;
  m_templates.clear();
  // The message boxes' caption may point into this object.
  if (afxCurrentAppName == m_pszAppName) afxCurrentAppName = "";
  // An older object that dies after a newer one was built must not remove the newer one's
  // registration.
  if (g_app == this) {
    g_app = nullptr;
    win::SetPumpDispatcher(nullptr);
  }
}

// Fills only the names still null, so values set beforehand win. The executable name comes first
// because the others derive from it: "C:\TOOLS\DEMO.EXE" gives "DEMO", "DEMO.INI" and "DEMO.HLP".
// The pointers lead into member strings, which must not be changed afterwards.
void CWinApp::SetUpNames() {
  if (!m_pszExeName) {
    char path[260] = {};
    const int n = ::GetModuleFileName(m_hInstance, path, static_cast<int>(sizeof path));
    m_exeName = base_name(n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string());
    // When the module path is not available, the application name takes its place, so the profile
    // and help names still get a stem.
    if (m_exeName.empty() && m_pszAppName) m_exeName = m_pszAppName;
    m_pszExeName = m_exeName.c_str();
  }
  if (!m_pszAppName) {
    if (auto title = win::FindString(m_hInstance, AFX_IDS_APP_TITLE))
      m_appName = std::string(*title);
    else
      m_appName = m_pszExeName;
    m_pszAppName = m_appName.c_str();
  }
  afxCurrentAppName = m_pszAppName;
  if (!m_pszProfileName) {
    m_profileName = std::string(m_pszExeName) + ".INI";
    m_pszProfileName = m_profileName.c_str();
  }
  if (!m_pszHelpFilePath) {
    m_helpPath = std::string(m_pszExeName) + ".HLP";
    m_pszHelpFilePath = m_helpPath.c_str();
  }
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

// ---- The message loop ------------------------------------------------------------

namespace {

// Messages after which no idle pass is needed: painting, and a mouse move
// that did not move.
bool is_idle_message(const MSG& msg) {
  static POINT last{-1, -1};
  if (msg.message == WM_PAINT) return false;
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    // Two mouse moves in a row at the same point give true for the first and false for the second,
    // so a resting mouse does not restart the idle work.
    const bool same = msg.pt.x == last.x && msg.pt.y == last.y;
    last = msg.pt;
    return !same;
  }
  return true;
}

}  // namespace

// Returns FALSE on the quit message or an error, and TRUE after one message was handled. The
// message stays in m_msgCur, where Run tests it and ExitInstance finds the exit code.
BOOL CWinApp::PumpMessage() {
  const BOOL got = ::GetMessage(&m_msgCur, HWND{}, 0, 0);
  if (got <= 0) {
    if (got < 0) m_msgCur.wParam = 0;  // nothing could ever arrive: end as a plain quit
    return FALSE;
  }
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessage(&m_msgCur);
  }
  return TRUE;
}

int CWinApp::Run() {
  // A program without a main window would wait for nothing.
  if (!m_pMainWnd) ::PostQuitMessage(0);
  BOOL idle = TRUE;
  m_nIdleCount = 0;
  for (;;) {
    MSG peek;
    // Idle passes go on while the queue is empty and OnIdle asks for more. With the OnIdle below,
    // pass 0 returns TRUE and pass 1 FALSE, and PumpMessage then waits for the next message.
    while (idle && !::PeekMessage(&peek, HWND{}, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(m_nIdleCount++)) idle = FALSE;
    }
    if (!PumpMessage()) break;
    if (is_idle_message(m_msgCur)) {
      idle = TRUE;
      // Counting starts again at 0 so that the next quiet moment updates the command state anew.
      m_nIdleCount = 0;
    }
  }
  return ExitInstance();
}

// Handles what is waiting and returns the number of messages handled, without blocking for new
// ones. A quit message is left in the queue so that the caller's own loop can still end on it.
int CWinApp::PumpPending() {
  int dispatched = 0;
  // Bounded so that a handler that keeps posting cannot hang a test.
  for (int round = 0; round < 1000; ++round) {
    MSG peek;
    while (::PeekMessage(&peek, HWND{}, 0, 0, PM_NOREMOVE)) {
      if (peek.message == WM_QUIT) return dispatched;
      if (!::PeekMessage(&m_msgCur, HWND{}, 0, 0, PM_REMOVE)) break;
      // The message removed need not be the one just peeked at, so the quit test is made again
      // after removal.
      if (m_msgCur.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(m_msgCur.wParam));  // leave it pending for the caller
        return dispatched;
      }
      if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessage(&m_msgCur);
      }
      ++dispatched;
    }
    LONG count = 0;
    // Makes at most 100 idle passes, with counts 0 to 99, even if an override of OnIdle keeps
    // asking for more.
    while (OnIdle(count++) && count < 100) {
    }
    // Idle work may itself have posted messages; only an empty queue after it ends the call,
    // otherwise another round begins.
    if (!::PeekMessage(&peek, HWND{}, 0, 0, PM_NOREMOVE)) return dispatched;
  }
  return dispatched;
}

// Pass 0 updates the main window and its descendants, and returns TRUE to request pass 1, which
// discards the temporary wrapper objects. An override should call this for both counts.
BOOL CWinApp::OnIdle(LONG count) {
  if (count <= 0) {
    CWnd* main = m_pMainWnd;
    if (main && ::IsWindow(main->m_hWnd) && main->IsWindowVisible()) {
      main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
      main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    return TRUE;
  }
  if (count == 1) {
    // Wrappers made on the fly for foreign handles end here, so a pointer to one must not be kept
    // beyond the current message.
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
  }
  return FALSE;
}

// Offers the message to the target window and then to its parents, and the first that returns TRUE
// consumes it. Handles without a permanent wrapper are skipped, and the walk ends at the main
// window.
BOOL CWinApp::PreTranslateMessage(MSG* msg) {
  CWnd* main = m_pMainWnd;
  bool main_seen = false;
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (!wnd) continue;
    if (wnd->PreTranslateMessage(msg)) return TRUE;
    if (wnd == main) {
      main_seen = true;
      break;
    }
  }
  // A message of a window outside the main frame (a modeless dialog, a
  // hidden window) still meets the main frame's accelerators.
  if (!main_seen && main && ::IsWindow(main->m_hWnd) && main->PreTranslateMessage(msg)) return TRUE;
  return FALSE;
}

int CWinApp::ExitInstance() {
  // An untouched list is not rewritten, and a list that was never loaded cannot wipe the stored
  // entries.
  if (m_bMRULoaded && m_bMRUChanged) {
    for (UINT i = 0; i < m_nMaxMRU; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "File%u", i + 1);
      // Entries past the list's end are removed.
      const char* name = i < m_recentFiles.size() ? static_cast<const char*>(m_recentFiles[i]) : nullptr;
      // A null value deletes the key. With a limit of 4 and two files, File1 and File2 are written
      // and File3 and File4 removed.
      WriteProfileString(kRecentSection, key, name);
    }
    m_bMRUChanged = FALSE;
  }
  // After Run this is the wParam of the quit message, that is, the code given to PostQuitMessage.
  return static_cast<int>(m_msgCur.wParam);
}

// ---- Profile ---------------------------------------------------------------------

CString CWinApp::GetProfileString(const char* section, const char* entry, const char* def) {
  const char* file = m_pszProfileName ? m_pszProfileName : "WIN.INI";
  std::vector<char> buf(256);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buf.size());
    const DWORD n = ::GetPrivateProfileString(section, entry, def ? def : "", buf.data(), size, file);
    // A result within two characters of the buffer size may be cut off, so the buffer grows
    // fourfold and the value is read again. A value of 300 characters fills the first 256 bytes
    // and fits at 1024. At 65536 bytes the text is returned as it is.
    if (n + 2 < size || size >= 0x10000) return CString(buf.data());
    buf.resize(buf.size() * 4);
  }
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int def) {
  return ::GetPrivateProfileInt(section, entry, def, m_pszProfileName ? m_pszProfileName : "WIN.INI");
}

// A null value removes the entry, which ExitInstance relies on to shorten the stored file list.
BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  return ::WritePrivateProfileString(section, entry, value, m_pszProfileName ? m_pszProfileName : "WIN.INI");
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteProfileString(section, entry, text);
}

void CWinApp::LoadStdProfileSettings(UINT max_mru) {
  // The limit of 16 equals the number of command ids from ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16.
  m_nMaxMRU = std::min<UINT>(max_mru, 16);
  m_recentFiles.clear();
  for (UINT i = 0; i < m_nMaxMRU; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "File%u", i + 1);
    CString name = GetProfileString(kRecentSection, key, nullptr);
    // Blank entries are skipped, so gaps close: with only File1 and File3 stored, the latter
    // becomes the second name in the list.
    if (!name.IsEmpty()) m_recentFiles.push_back(name);
  }
  m_bMRULoaded = TRUE;
  m_bMRUChanged = FALSE;
}

void CWinApp::AddToRecentFileList(const char* path) {
  if (!path || !*path || m_nMaxMRU == 0) return;
  auto same = [path](const CString& s) { return strcasecmp(s, path) == 0; };
  // Removing the old entry first, without regard to case, moves a file to the front and avoids
  // listing it twice. With A, B, C and a limit of 3, adding "b" gives b, A, C.
  m_recentFiles.erase(std::remove_if(m_recentFiles.begin(), m_recentFiles.end(), same), m_recentFiles.end());
  m_recentFiles.insert(m_recentFiles.begin(), CString(path));
  if (m_recentFiles.size() > m_nMaxMRU) m_recentFiles.resize(m_nMaxMRU);
  m_bMRUChanged = TRUE;
}

// ---- Dialog look -------------------------------------------------------------------

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
  DialogLook& look = dialog_look();
  // The application owns the brush, so the previous one is deleted before its handle is
  // overwritten. A handle obtained earlier from AfxGetDialogBkBrush is no longer valid after this.
  if (look.brush) ::DeleteObject(look.brush);
  look.background = background;
  look.text = text;
  look.brush = ::CreateSolidBrush(background);
  look.set = true;
}

void CWinApp::EnableVBX() {
  m_bVBXEnabled = TRUE;
  AfxEnableVBX();
}

COLORREF AfxGetDialogBkColor() { return dialog_look().background; }
COLORREF AfxGetDialogTextColor() { return dialog_look().text; }
HBRUSH AfxGetDialogBkBrush() { return dialog_look().set ? dialog_look().brush : HBRUSH{}; }

// ---- Documents ---------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* doc_template) {
  // The order of registration matters: the first template serves OnFileNew and also any path whose
  // extension matches none.
  if (!doc_template) return;
  doc_template->LoadTemplate();
  m_templates.push_back(doc_template);
}

// Takes the first template whose extension ends the path, ignoring case, and otherwise the first
// one registered. With no template or a null path it returns null.
CDocument* CWinApp::OpenDocumentFile(const char* path) {
  if (m_templates.empty() || !path) return nullptr;
  CDocTemplate* chosen = m_templates.front();
  for (CDocTemplate* t : m_templates) {
    CString ext;
    if (t->GetDocString(ext, CDocTemplate::filterExt) && ends_with_nocase(path, ext)) {
      chosen = t;
      break;
    }
  }
  return chosen->OpenDocumentFile(path);
}

// Stops at the first template that refuses, so the later ones are not asked.
BOOL CWinApp::SaveAllModified() {
  for (CDocTemplate* t : m_templates)
    if (!t->SaveAllModified()) return FALSE;
  return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL end_session) {
  for (CDocTemplate* t : m_templates) t->CloseAllDocuments(end_session);
}

BOOL CWinApp::DoPromptFileName(CString& path) {
  char file[260] = {};
  // The filter is a row of name and pattern pairs, each string closed by a null character, with
  // one more null at the end. A template "Maps" with ".map" adds "Maps", then "*.map". The pushes
  // are explicit because appending a C string does not copy its terminator.
  std::string filter;
  for (CDocTemplate* t : m_templates) {
    CString name, ext;
    if (t->GetDocString(name, CDocTemplate::filterName) && t->GetDocString(ext, CDocTemplate::filterExt)) {
      filter += static_cast<const char*>(name);
      filter.push_back('\0');
      filter += "*";
      filter += static_cast<const char*>(ext);
      filter.push_back('\0');
    }
  }
  filter += "All Files (*.*)";
  filter.push_back('\0');
  filter += "*.*";
  filter.push_back('\0');
  filter.push_back('\0');
  OPENFILENAME ofn;
  ofn.hwndOwner = AfxSafeHwnd(m_pMainWnd);
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  // A cancelled or failed dialog leaves the caller's path unchanged.
  if (!::GetOpenFileName(&ofn)) return FALSE;
  path = file;
  return TRUE;
}

// ---- Commands ----------------------------------------------------------------------

void CWinApp::OnAppExit() {
  // Sends WM_CLOSE and does not destroy the window directly, so the window's own close handling
  // can still refuse.
  if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd)) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CWinApp::OnFileNew() {
  // A null path asks the template for a new, empty document.
  if (!m_templates.empty()) m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CString path;
  if (DoPromptFileName(path)) OpenDocumentFile(path);
}

namespace {

// The run-time class check comes before the cast, since the main window may be a dialog or some
// other kind of CWnd.
CFrameWnd* main_frame(CWnd* main) {
  if (!main || !::IsWindow(main->m_hWnd) || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return nullptr;
  return static_cast<CFrameWnd*>(main);
}

}  // namespace

// The frame's help handlers are the real ones; these serve a program that
// maps the help commands in its application instead.
void CWinApp::OnHelp() {
  if (CFrameWnd* frame = main_frame(m_pMainWnd))
    frame->SendMessage(WM_COMMAND, ID_HELP, 0);
  else
    WinHelp(0, HELP_INDEX);
}

void CWinApp::OnHelpIndex() { WinHelp(0, HELP_INDEX); }

void CWinApp::OnHelpUsing() { WinHelp(0, HELP_HELPONHELP); }

void CWinApp::OnContextHelp() {
  if (CFrameWnd* frame = main_frame(m_pMainWnd)) frame->m_bHelpMode = TRUE;
}

// Only records the request, with file, command and data; no help window is opened here.
// AfxHelpCalls returns the record and AfxClearHelpCalls empties it.
void CWinApp::WinHelp(DWORD data, UINT cmd) {
  help_calls().push_back(AfxHelpCall{m_pszHelpFilePath ? m_pszHelpFilePath : "", cmd, data});
}

const std::vector<AfxHelpCall>& AfxHelpCalls() { return help_calls(); }
void AfxClearHelpCalls() { help_calls().clear(); }

// ---- Globals -----------------------------------------------------------------------

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : HINSTANCE{}; }

HINSTANCE AfxGetResourceHandle() {
  if (g_resource_set) return g_resource;
  return AfxGetInstanceHandle();
}

// A null module clears the flag, so AfxGetResourceHandle returns to the application's own
// instance.
void AfxSetResourceHandle(HINSTANCE module) {
  g_resource = module;
  g_resource_set = static_cast<bool>(module);
}

// Builds the class name from the style and handles, so equal arguments share one window class. The
// returned pointer stays valid because the name lives in a static set, whose elements do not move
// when others are added.
const char* AfxRegisterWndClass(UINT class_style, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::set<std::string> names;
  char name[64];
  std::snprintf(name, sizeof name, "Afx:%x:%x:%x:%x", class_style, cursor.raw(), background.raw(), icon.raw());
  auto [it, added] = names.insert(name);
  WNDCLASS wc;
  if (!::GetClassInfo(HINSTANCE{}, it->c_str(), &wc)) {
    wc = WNDCLASS{};
    wc.style = class_style;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = it->c_str();
    if (!::RegisterClass(&wc)) {
      // Only a name added by this call is taken out again, since earlier callers may still hold a
      // pointer to an older one.
      if (added) names.erase(it);
      return nullptr;
    }
  }
  return it->c_str();
}

// InitApplication runs only when there is no previous instance, and its failure ends the program
// with -1. If InitInstance fails, the main window is destroyed and ExitInstance still runs, so a
// changed recent-file list is saved although Run was never entered.
int AfxRun(CWinApp& app, HINSTANCE instance, const char* cmd_line, int show, HINSTANCE prev) {
  app.m_hInstance = instance;
  app.m_hPrevInstance = prev;
  app.m_cmdLine = cmd_line ? cmd_line : "";
  app.m_lpCmdLine = app.m_cmdLine.c_str();
  app.m_nCmdShow = show;
  app.SetUpNames();
  if (!prev && !app.InitApplication()) return -1;
  if (!app.InitInstance()) {
    if (app.m_pMainWnd && ::IsWindow(app.m_pMainWnd->m_hWnd)) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    return app.ExitInstance();
  }
  return app.Run();
}
