// The application object of korvel: start-up, the command line, the start
// dialog, help contexts, the About box and the exit steps. See korvel.h.
#include "platform/win/host.h"
#include "platform/win/controls.h"
#include "platform/win/module.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "include/corvan.h"
#include "include/plenor.h"
#include "korvel/korvel.h"
#include "korvel/mainfrm.h"
#include "korvel/objset.h"
#include "korvel/resource.h"
#include "korvel/util.h"
#include "platform/afx/ddx.h"
#include "platform/win/atom.h"
#include "platform/win/ctl3d.h"
#include "platform/win/message.h"
#include "platform/win/startup.h"

namespace {

// Turns the command line, or the start dialog when the line is empty or gives no usable address,
// into the address, communities, host name, timeout and start mode held in the application object,
// then creates and shows the main frame. InitInstance resets most of these fields before
// ParseCommandLine fills them: ApplySwitch takes what the line gives, and device lookups supply
// what is still empty. A failure there ends start-up before a frame exists. ExitInstance undoes
// the registrations and clears the address and communities. The rest maps commands to help
// contexts and joins program arguments into one line.
constexpr const char* kEventAtoms[] = {"CLICK", "DBLCLICK", "RIGHTCLICK", "CHANGE", "DRAWITEM"};

// Copies at most `max` characters of the text into out (a NUL behind).
void CopyCut(char* out, const char* text, std::size_t max) {
  // A null text counts as empty. The NUL lands at out[n] with n up to max, so out needs max + 1
  // bytes; that is why callers pass sizeof - 1 for a local array.
  const std::size_t n = text ? std::min(std::strlen(text), max) : 0;
  if (n) std::memcpy(out, text, n);
  out[n] = '\0';
}

// LoadString answers 0 when the text resource is not there; the built-in English text then takes
// its place, so the user still learns why start-up stopped.
int PlainBox(UINT id, const char* fallback) {
  char text[160];
  if (LoadString(AfxGetResourceHandle(), id, text, sizeof text) == 0) CopyCut(text, fallback, sizeof text - 1);
  char caption[40];
  if (LoadString(AfxGetResourceHandle(), IDS_PROGRAM_TITLE, caption, sizeof caption) == 0)
    CopyCut(caption, "Lanvigil", sizeof caption - 1);
  // Named, so that it lives until MessageBox has returned; a temporary would end before the box
  // opens.
  korvel::BoxCountRaiser raised;
  return MessageBox(HWND{}, text, caption, MB_OK);
}

}  // namespace

BEGIN_MESSAGE_MAP(CKorvelApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, CKorvelApp::OnAppAbout)
END_MESSAGE_MAP()

CKorvelApp::CKorvelApp() : CWinApp("Lanvigil") {
  // Atoms are counted: each AddAtom here is matched by one DeleteAtom in ExitInstance.
  for (const char* a : kEventAtoms) AddAtom(a);
  // Position -1 with length 0 marks a switch not found on the line. "-c" is located like the
  // others, but ApplySwitch has no case for it, so its value changes nothing.
  const CMDSWITCH table[7] = {
      {"-n", KV_SW_ADDRESS, -1, 0}, {"-c", KV_SW_IGNORED, -1, 0}, {"-t", KV_SW_TIMEOUT, -1, 0},
      {"-h", KV_SW_HOST, -1, 0},    {"-r", KV_SW_READ, -1, 0},    {"-w", KV_SW_WRITE, -1, 0},
      {"-d", KV_SW_DOMAIN, -1, 0},
  };
  std::memcpy(m_switches, table, sizeof table);
}

CKorvelApp::~CKorvelApp() = default;

CKorvelApp* KorvelApp() { return static_cast<CKorvelApp*>(AfxGetApp()); }

BOOL CKorvelApp::InitInstance() {
  vSetMsgHookVar(&m_hMsgHook);
  win::AskForMessageQueue();
  vClearAddr(&m_addr);
  m_nTimeout = 0;
  m_szRead[0] = m_szWrite[0] = m_szHost[0] = '\0';
  m_wStartMode = KV_MODE_SWITCH;
  // Another instance running would parse the command line once more here
  // and ignore the result; main() passes no previous instance.
  if (!bSkip3dLook()) SetDialogBkColor(RGB(192, 192, 192), RGB(0, 0, 0));
  LoadStdProfileSettings();
  EnableVBX();
  Ctl3dRegister(m_hInstance);
  if (!bSkip3dLook()) Ctl3dAutoSubclass(m_hInstance);
  // Comes before the frame is made, so a cancelled dialog or a missing community ends the program
  // with only a message box shown.
  if (!ParseCommandLine()) return FALSE;

  m_nCmdShow = 0;
  hAllocKeyBuffer();
  auto* frame = new CMainFrame;
  m_pMainWnd = frame;
  if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
    m_pMainWnd = nullptr;
    return FALSE;
  }
  if (!frame->GetSafeHwnd()) return FALSE;
  // Needs the window handle checked just above, and runs before the window is first shown.
  frame->StartFrame();
  frame->ShowWindow(SW_SHOWNORMAL);
  frame->UpdateWindow();
  return TRUE;
}

// Works in a fixed order: switches or dialog, then the address check, then the lookups, which all
// need a valid m_addr. A value already given is not looked up again.
BOOL CKorvelApp::ParseCommandLine() {
  const char* line = m_lpCmdLine ? m_lpCmdLine : "";
  if (!*line) {
    if (!RunStartDialog()) {
      PlainBox(IDS_FAIL_CMDLINE, "Failed to parse CommandLine. Please try again.");
      return FALSE;
    }
  } else {
    const std::string cmd(line);
    // Goes by the order of the table, not of the line. A value follows its switch without a blank:
    // in -h"lab core" -t5 the host starts at 3 behind the quote and ends at 11 (length 8), and the
    // timeout is the one character at 15.
    for (CMDSWITCH& sw : m_switches) {
      const auto at = cmd.find(sw.szText);
      if (at == std::string::npos) continue;
      std::size_t start = at + std::strlen(sw.szText), end;
      if (start < cmd.size() && cmd[start] == '"') {
        ++start;
        end = cmd.find('"', start);
      } else {
        end = cmd.find(' ', start);
      }
      if (end == std::string::npos) end = cmd.size();
      sw.nPos = static_cast<short>(start);
      sw.nLen = static_cast<short>(end - start);
      // A switch with nothing behind it is recorded with length 0 but not applied, so its field
      // stays empty and is filled by the lookups below.
      if (end > start) ApplySwitch(sw.wCode, cmd.substr(start, end - start).c_str());
    }
  }
  // Also reached when "-n" held a text that is no address, since ApplySwitch then clears m_addr.
  // The dialog opens with the host, communities and timeout that the other switches gave.
  if (bIsAddrEmpty(&m_addr) && !RunStartDialog()) {
    PlainBox(IDS_FAIL_NETADDR, "Failed to parse NetAddress. Please try again.");
    return FALSE;
  }
  // Collects a timeout from the lookups: the one found with the read community wins over the write
  // one, and the device's own timeout is asked for only when both gave 0. None of them replaces a
  // nonzero m_nTimeout.
  WORD timeout = 0;
  if (!m_szRead[0]) {
    char c[PL_COMMUNITY_SIZE];
    WORD t = 0;
    if (iGetDeviceCommunity(&m_addr, 0, PL_READ, c, &t) != PL_OK || !c[0]) {
      PlainBox(IDS_FAIL_READCOMM, "Failed to parse Read Community String. Please try again.");
      return FALSE;
    }
    CopyCut(m_szRead, c, KV_TEXT_MAX);
    if (t) timeout = t;
  }
  if (!m_szWrite[0]) {
    char c[PL_COMMUNITY_SIZE];
    WORD t = 0;
    if (iGetDeviceCommunity(&m_addr, 0, PL_WRITE, c, &t) != PL_OK || !c[0]) {
      PlainBox(IDS_FAIL_WRITECOMM, "Failed to parse Write Community String. Please try again.");
      return FALSE;
    }
    CopyCut(m_szWrite, c, KV_TEXT_MAX);
    if (t && !timeout) timeout = t;
  }
  if (!m_szHost[0]) {
    char name[PL_NAME_SIZE];
    vGetDeviceName(&m_addr, name);
    // A device without a name is shown by its address.
    if (!name[0]) vAddrToText(&m_addr, name, sizeof name);
    CopyCut(m_szHost, name, KV_TEXT_MAX);
  }
  if (m_nTimeout == 0) {
    if (timeout == 0) vGetDeviceTimeout(&m_addr, &timeout);
    m_nTimeout = static_cast<short>(timeout);
  }
  return TRUE;
}

void CKorvelApp::ApplySwitch(WORD code, const char* value) {
  switch (code) {
    case KV_SW_ADDRESS:
      if (!bTextToAddr(&m_addr, value)) vClearAddr(&m_addr);
      break;
    case KV_SW_HOST:
      // An unexpanded template placeholder leaves the name to the database.
      if (std::strcmp(value, "%s") != 0) CopyCut(m_szHost, value, KV_TEXT_MAX);
      break;
    case KV_SW_TIMEOUT:
      // A text without leading digits gives 0, which ParseCommandLine treats as not given.
      m_nTimeout = static_cast<short>(std::atoi(value));
      break;
    case KV_SW_READ:
      CopyCut(m_szRead, value, KV_TEXT_MAX);
      break;
    case KV_SW_WRITE:
      CopyCut(m_szWrite, value, KV_TEXT_MAX);
      break;
    case KV_SW_DOMAIN:
      CopyCut(m_szDomain, value, KV_DOMAIN_MAX);
      m_wStartMode = KV_MODE_DOMAIN;
      break;
    default:
      break;
  }
}

// The same calls serve both directions: members to controls when the dialog opens, controls to
// members on OK.
void CEnterDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, IDC_ENTER_ADDRESS, m_strAddress);
  DDX_Text(dx, IDC_ENTER_HOST, m_strHost);
  DDX_Text(dx, IDC_ENTER_READ, m_strRead);
  DDX_Text(dx, IDC_ENTER_WRITE, m_strWrite);
  DDX_Text(dx, IDC_ENTER_TIMEOUT, m_strTimeout);
}

// FALSE for a cancelled dialog and for an empty or unreadable address. The application's fields
// are written only after the address has passed, so a failed attempt leaves them as they were.
BOOL CKorvelApp::RunStartDialog() {
  CEnterDlg dlg;
  dlg.m_strHost = m_szHost;
  dlg.m_strRead = m_szRead;
  dlg.m_strWrite = m_szWrite;
  // Timeout 0 means not set, so the field is left blank rather than showing 0.
  if (m_nTimeout != 0) dlg.m_strTimeout = std::to_string(m_nTimeout).c_str();
  int answer;
  {
    // The braces end the raiser as soon as DoModal returns.
    korvel::BoxCountRaiser raised;
    answer = dlg.DoModal();
  }
  if (answer != IDOK) return FALSE;
  NETADDR addr{};
  char text[KV_TEXT_MAX + 1];
  CopyCut(text, dlg.m_strAddress, KV_TEXT_MAX);
  if (!text[0] || !bTextToAddr(&addr, text) || bIsAddrEmpty(&addr)) return FALSE;
  m_addr = addr;
  CopyCut(m_szHost, dlg.m_strHost, KV_TEXT_MAX);
  CopyCut(m_szRead, dlg.m_strRead, KV_TEXT_MAX);
  CopyCut(m_szWrite, dlg.m_strWrite, KV_TEXT_MAX);
  // A blank field keeps the earlier timeout; 0 lets ParseCommandLine look one up.
  if (!dlg.m_strTimeout.IsEmpty()) m_nTimeout = static_cast<short>(std::atoi(dlg.m_strTimeout));
  return TRUE;
}

int CKorvelApp::ExitInstance() {
  vClearAddr(&m_addr);
  m_szRead[0] = m_szWrite[0] = m_szHost[0] = '\0';
  vFreeKeyBuffer();
  Ctl3dUnregister(m_hInstance);
  // The constructor does not keep the atom values, so they are found again by their text.
  for (const char* a : kEventAtoms) DeleteAtom(FindAtom(a));
  return CWinApp::ExitInstance();
}

// The description handler sees a message first; one it takes does not reach the base class.
BOOL CKorvelApp::PreTranslateMessage(MSG* msg) {
  if (bPreTranslateDescMsg(msg)) return TRUE;
  return CWinApp::PreTranslateMessage(msg);
}

// Several commands may share a context (1234 to 1236 and 57603 all give 18). A command not in the
// table gets context 1.
DWORD CKorvelApp::HelpContext(WORD command) {
  struct Entry {
    WORD command;
    WORD context;
  };
  static constexpr Entry kTable[] = {
      {1200, 15},  {1210, 25},  {1220, 26},  {1230, 13},  {1231, 46},  {1232, 47},  {1233, 48},  {1234, 18},
      {1235, 18},  {1236, 18},  {57603, 18}, {1240, 20},  {1250, 21},  {1260, 30},  {1270, 31},  {1280, 16},
      {1314, 49},  {1315, 50},  {1320, 143}, {1330, 144}, {1340, 145}, {2100, 52},  {2110, 53},  {2111, 51},
      {2112, 54},  {2113, 55},  {57607, 17}, {57664, 28}, {57665, 19}, {57666, 27},
  };
  for (const Entry& e : kTable)
    if (e.command == command) return e.context;
  return 1;
}

void CKorvelApp::WinHelp(DWORD data, UINT cmd) {
  // Only the low 16 bits carry the command: 0x104B0 becomes 0x04B0, which is 1200, and opens
  // context 15.
  CWinApp::WinHelp(HelpContext(static_cast<WORD>(data & 0xFFFF)), cmd);
}

void CKorvelApp::OnAppAbout() {
  CAboutDlg about;
  korvel::BoxCountRaiser raised;
  about.DoModal();
}

std::string korvel::JoinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    const std::string a = argv[i];
    if (a.find(' ') != std::string::npos)
      line += '"' + a + '"';
    else
      line += a;
  }
  return line;
}
