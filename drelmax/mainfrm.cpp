// CMainFrame: start-up in WM_CREATE, the two list panes, the title, the
// close path and the operations on the security tables.
#include "drelmax/mainfrm.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "drelmax/cmdres.h"
#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/msgbox.h"
#include "drelmax/nodesec.h"
#include "drelmax/resource.h"
#include "drelmax/secapp.h"
#include "drelmax/seclist.h"
#include "drelmax/secprof.h"
#include "drelmax/secwnds.h"
#include "drelmax/viewres.h"
#include "include/lexbank.h"
#include "include/plenor.h"
#include "include/tikksvc.h"
#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/win/host.h"
#include "platform/win/atom.h"
#include "platform/win/ipc.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "snmp/agentsrv.h"

namespace {

constexpr int kSectionSize = 41;  // 40 characters
// Lower limit handed to SetColumnInfo for both splitter columns, so it also applies when the
// profile has no stored width and 0 comes back.
constexpr int kMinColumn = 50;
constexpr std::size_t kQualifierSize = 52;
constexpr UINT kFileId = drelmax::IDS_INI_FILE;

// As in MFC, the order ties each command to its image in the tool bar bitmap, and separators use
// up no image. Moving or adding a command means changing the bitmap to match.
const UINT kButtons[] = {drelmax::ID_CONFIG_WIZARD_ADD, ID_SEPARATOR,         drelmax::ID_CONFIG_ADD,
                         drelmax::ID_CONFIG_MODIFY,     ID_SEPARATOR,         drelmax::ID_CONFIG_DELETE,
                         drelmax::ID_CONFIG_UNDELETE,   ID_SEPARATOR,         drelmax::ID_CONFIG_APPLY,
                         ID_SEPARATOR,                  drelmax::ID_CONFIG_VALIDATE, ID_SEPARATOR,
                         ID_HELP};
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// Text beyond 255 characters is cut. The buffer starts zeroed, so an id without a string gives an
// empty result.
std::string Load(UINT id) {
  char text[256] = {};
  LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// An empty result stands for a missing key; StartUp relies on that to fall back from one key to
// the next.
std::string Section(const char* key) {
  char value[kSectionSize] = {};
  CIniProfile().GetString(kFileId, "Agent", key, "", value, sizeof value);
  return value;
}

}  // namespace

// Registered at program start, in this order.
static const UINT kShutdownFirst = RegisterWindowMessage("WM_QMTX_SYSTEM_SHUTDOWN");
// Windows gives the same number to everyone who registers the same text, so the text is the
// identity of the message. Changing one letter here cuts the link to any sender that still uses
// the old spelling. The numbers are known only at run time, which is why the message map lists
// them with ON_REGISTERED_MESSAGE.
const UINT WM_KS_ENTRY_CHANGE = RegisterWindowMessage("KELSECURE ENTRY CHANGE");
const UINT WM_KS_HOST_ENTRY_CHANGE = RegisterWindowMessage("KELSECURE HOST ENTRY CHANGE");
const UINT WM_KS_WIZ_ENTRY_DONE = RegisterWindowMessage("KELSECURE WIZ ENTRY DONE");
const UINT WM_KS_CFGDLG_ENTRY_CHANGE = RegisterWindowMessage("KELSECURE CFGDLG ENTRY CHANGE");
const UINT WM_KS_CFGDLG_DONE = RegisterWindowMessage("KELSECURE CFGDLG DONE");
const UINT WM_KS_DEVCFG_RESPONSE = RegisterWindowMessage("KELSECURE DEVCFG RESPONSE");
const UINT WM_KS_AUTHNODES_RESPONSE = RegisterWindowMessage("KELSECURE AUTHNODES DATA RESPONSE");
const UINT WM_KS_SET_AUTHENTRY_RESPONSE = RegisterWindowMessage("KELSECURE SET AUTHENTRY RESPONSE");
const UINT WM_KS_SET_NODE_RESPONSE = RegisterWindowMessage("KELSECURE SET NODE ACCESS RESPPONSE");
const UINT WM_KS_STATUS_CLOSE = RegisterWindowMessage("KELSECURE STATUS CLOSE");

IMPLEMENT_DYNCREATE(CMainFrame, CCorvaneMainFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CCorvaneMainFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(WM_QMTX_SYSTEM_SHUTDOWN, OnShutdown)
ON_REGISTERED_MESSAGE(WM_KS_DEVCFG_RESPONSE, OnDevCfgResponse)
ON_REGISTERED_MESSAGE(WM_KS_AUTHNODES_RESPONSE, OnAuthNodesResponse)
ON_REGISTERED_MESSAGE(WM_KS_SET_AUTHENTRY_RESPONSE, OnSetAuthEntryResponse)
ON_REGISTERED_MESSAGE(WM_KS_SET_NODE_RESPONSE, OnSetNodeAccessResponse)
ON_REGISTERED_MESSAGE(WM_KS_ENTRY_CHANGE, OnWizardEntryChange)
ON_REGISTERED_MESSAGE(WM_KS_HOST_ENTRY_CHANGE, OnHostEntryChange)
ON_REGISTERED_MESSAGE(WM_KS_WIZ_ENTRY_DONE, OnWizardDone)
ON_REGISTERED_MESSAGE(WM_KS_CFGDLG_ENTRY_CHANGE, OnCfgDlgEntryChange)
ON_REGISTERED_MESSAGE(WM_KS_CFGDLG_DONE, OnCfgDlgDone)
ON_REGISTERED_MESSAGE(WM_KS_STATUS_CLOSE, OnStatusClose)
ON_COMMAND(drelmax::ID_CONFIG_WIZARD_ADD, OnWizardAdd)
ON_COMMAND(drelmax::ID_CONFIG_ADD, OnAddEntry)
ON_COMMAND(drelmax::ID_CONFIG_MODIFY, OnModify)
ON_COMMAND(drelmax::ID_CONFIG_DELETE, OnDelete)
ON_COMMAND(drelmax::ID_CONFIG_UNDELETE, OnUndelete)
ON_COMMAND(drelmax::ID_CONFIG_APPLY, OnApplyChanges)
ON_COMMAND(drelmax::ID_CONFIG_VALIDATE, OnValidateCommand)
ON_COMMAND(drelmax::ID_VIEW_SECURITY_STATUS, OnSecurityStatusView)
ON_COMMAND(drelmax::ID_VIEW_PROFILE, OnShowProfile)
ON_COMMAND(drelmax::ID_VIEW_STATUS, OnShowStatus)
ON_COMMAND(drelmax::ID_FILE_SAVE_SEC, OnSave)
ON_COMMAND(drelmax::ID_FILE_LOAD_SEC, OnLoad)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_WIZARD_ADD, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_ADD, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_MODIFY, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_DELETE, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_UNDELETE, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_APPLY, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_CONFIG_VALIDATE, OnUpdateConfigCommand)
ON_UPDATE_COMMAND_UI(drelmax::ID_EDIT_COPY_ENTRY, OnUpdateCopy)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

// The translator may already be gone through OnClose or OnDestroy; ReleaseTranslator then does
// nothing. A start that ended early can leave the process objects null, which delete accepts.
CMainFrame::~CMainFrame() {
  DeleteWindows();
  ReleaseTranslator();
  delete m_pProfile;
  delete m_pDevCfg;
  delete m_pAgentSrv;
  delete m_pNodeSec;
  m_pProfile = nullptr;
  m_pDevCfg = nullptr;
  m_pAgentSrv = nullptr;
  m_pNodeSec = nullptr;
  if (m_hOptionTable) vFreeOptionTable(m_hOptionTable);
  m_hOptionTable = {};
}

// The title is also a search key: StartUp passes it to FindWindow to detect a frame that already
// serves this device. The text must therefore depend on nothing but the resource string and the
// address.
CString CMainFrame::TitleText() const {
  char address[64] = {};
  vAddrToText(&m_addrTarget, address);
  return CString((Load(drelmax::IDS_TITLE) + " - " + address).c_str());
}

void CMainFrame::UpdateTitle() { SetWindowText(TitleText()); }
// Replaces the framework's own title update, which could add a document name and so break the
// exact match that FindWindow needs.
void CMainFrame::OnUpdateFrameTitle(BOOL) { UpdateTitle(); }

// The status bar exists only from step 17 of StartUp on; an earlier call is dropped without a
// trace.
void CMainFrame::SetStatusText(int pane, UINT string_id) {
  if (m_wndStatusBar.m_hWnd) m_wndStatusBar.SetPaneText(pane, Load(string_id).c_str());
}

// Called from a failed OnCreate, from OnClose, from OnDestroy and from the destructor.
// iDestroyXltr takes no handle, so the test and reset of m_hXltr are what keep this frame from
// destroying its translator twice.
void CMainFrame::ReleaseTranslator() {
  if (!m_hXltr) return;
  iDestroyXltr();
  m_hXltr = {};
}

// If the application object is not a CSecureApp, the cast yields null and nothing is marked.
void CMainFrame::MarkStartFailed() {
  if (auto* app = dynamic_cast<CSecureApp*>(AfxGetApp())) app->MarkStartFailed();
}

// For a start that ends early but is no creation error. The base creation is completed first, and
// WM_CLOSE is posted rather than sent, so the window closes only after WM_CREATE has returned.
int CMainFrame::FinishAndClose(LPCREATESTRUCT cs, int result) {
  if (CCorvaneMainFrame::OnCreate(cs) == -1) return -1;
  PostMessage(WM_CLOSE);
  return result;
}

// StartUp has many exits; this wrapper is the one place that cleans up after those returning -1,
// the value that makes Windows destroy the window. The process objects are left to the destructor.
int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  const int result = StartUp(cs);
  if (result == -1) {
    // A creation that fails ends the window: nothing made for it stays.
    ReleaseTranslator();
  }
  return result;
}

// The base OnCreate is called late on purpose: it leads to OnCreateClient, which picks the panes
// by m_nSecureType, and that is known only after the agent was identified and its profile read.
// Each early exit that keeps the window has to call the base itself, once.
int CMainFrame::StartUp(LPCREATESTRUCT cs) {
  // 1.
  m_bReady = 0;
  m_pProfile = nullptr;
  m_pDevCfg = nullptr;
  m_pNodeSec = nullptr;
  m_pAgentSrv = nullptr;
  win::ipc::Start();
  char address[64] = {};
  vAddrToText(&m_addrTarget, address);
  const CString title = TitleText();

  // 2. One window per device.
  if (HWND other = ::FindWindow(nullptr, title); other && other != m_hWnd) {
    ::BringWindowToTop(other);
    // Nothing has been allocated yet at this point, so closing here leaves the destructor only
    // null pointers to delete.
    return FinishAndClose(cs, 0);
  }

  // 3. The translator of this frame.
  char name[64];
  std::snprintf(name, sizeof name, "KestralisXltr - %ul", static_cast<unsigned>(m_hWnd.raw()));
  m_hXltr = hCreateXltr(AfxGetInstanceHandle(), m_hWnd, name, TRUE);
  if (!m_hXltr) {
    drelmax::ShowMessage(drelmax::IDS_NO_STACK, MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }

  // 4. - 6.
  m_pDevCfg = new CDevCfgProcess(this);
  m_pNodeSec = new CNodeSecureProcess(this);
  m_pAgentSrv = new CAgentSrv(m_hWnd);
  // Both communities must be fetched before vAssignNewTarget, which takes them along with the
  // address; step 8 also passes them to the node security tool.
  iGetDeviceCommunity(&m_addrTarget, 0, PL_READ, m_szRead, nullptr);
  iGetDeviceCommunity(&m_addrTarget, 0, PL_WRITE, m_szWrite, nullptr);
  const BYTE qualifier[kQualifierSize] = {};
  m_pAgentSrv->vAssignNewTarget(&m_addrTarget, m_szRead, m_szWrite, MF_AGENT_TIMEOUT, 0, 0, 0, 3, qualifier);

  // 7.
  if (m_pAgentSrv->iIdentifyAgent() != 0) {
    // Unlike the exits through FinishAndClose, this one ends with -1, so OnCreate releases the
    // translator.
    if (CCorvaneMainFrame::OnCreate(cs) == -1) return -1;
    drelmax::ShowMessage(drelmax::IDS_NO_IDENTIFY);
    PostMessage(WM_CLOSE);
    return -1;
  }

  // 8. A token-ring agent is served by the node security tool.
  if (m_pAgentSrv->iCheckObject("q4TrVuzAuthStatus") == 0) {
    const std::string command = "pindrel.exe /AllowNodes -n" + win::QuoteArg(address) + " -r" +
                                win::QuoteArg(m_szRead) + " -w" + win::QuoteArg(m_szWrite);
    // Title under which a running tool for this device is looked up; if found, that window is
    // raised and no second process is started.
    const std::string tool = std::string("Node Security - ") + address;
    if (HWND other = ::FindWindow(nullptr, tool.c_str())) {
      ::BringWindowToTop(other);
    } else if (WinExec(command.c_str(), SW_SHOWNORMAL) < 32) {
      // WinExec reports success with a value above 31, so anything below 32 means the tool did not
      // start.
      drelmax::ShowMessage(drelmax::IDS_NO_NODE_SECURITY);
      MarkStartFailed();
    }
    // This frame has no work left whether the tool was raised, started or failed to start; the
    // failure has been marked separately.
    return FinishAndClose(cs, 0);
  }

  // 9. - 10. The profile section of the agent.
  m_pAgentSrv->iGetAgentRecord(m_agentProfile);
  const std::string type(le::get_text(m_agentProfile, agentprofile::szTypeName));
  const std::string key = type + ":" + std::string(le::get_text(m_agentProfile, agentprofile::szVersion));
  // The most specific key wins. With type "Hub" and version "2.1" the lookups are "Hub:2.1", then
  // "Hub", then "DEFAULT"; the first that gives a non-empty value names the section.
  std::string section = Section(key.c_str());
  if (section.empty()) section = Section(type.c_str());
  if (section.empty()) section = Section("DEFAULT");
  if (section.empty()) {
    drelmax::ShowMessage(drelmax::IDS_NOT_INSTALLED);
    MarkStartFailed();
    return CCorvaneMainFrame::OnCreate(cs) == -1 ? -1 : 0;
  }
  std::snprintf(m_szProfileSection, sizeof m_szProfileSection, "%s", section.c_str());

  // 11. Support test.
  if (m_pAgentSrv->iCheckObject("q7GxpAuthCtlPartTime") != 0 &&
      m_pAgentSrv->iCheckObject("q4EnetAuthNodesMacAddr") != 0) {
    // Reached only if both objects are refused; one answer of 0 is enough to go on.
    if (CCorvaneMainFrame::OnCreate(cs) == -1) return -1;
    std::string text = Load(drelmax::IDS_NOT_SUPPORTED);
    // The placeholder is replaced by hand, so a resource text without "%s" is shown unchanged
    // instead of failing.
    if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, key);
    ::MessageBox(m_hWnd, text.c_str(), title, MB_OK);
    MarkStartFailed();
    PostMessage(WM_CLOSE);
    return 0;
  }

  // 12. - 13.
  CIniProfile ini;
  // Mind the argument order: WriteString takes the file id last, GetInt and GetString take it
  // first.
  ini.WriteString("Agent", "CurrentContext", m_szProfileSection, kFileId);
  // Must be set before the base OnCreate below. A missing key reads as 0 and counts as not
  // installed. Type 2 selects the Q4 classes and type 1 the others; any further value gets no list
  // panes but still a CQ7SecureProfile.
  m_nSecureType = static_cast<WORD>(ini.GetInt(kFileId, m_szProfileSection, "SecureType", 0));
  if (m_nSecureType == 0) {
    drelmax::ShowMessage(drelmax::IDS_NOT_INSTALLED);
    MarkStartFailed();
    return CCorvaneMainFrame::OnCreate(cs) == -1 ? -1 : 0;
  }

  // 14. - 15.
  if (CCorvaneMainFrame::OnCreate(cs) == -1) return -1;
  // Set by OnCreateClient during the base OnCreate just above; without the panes there is no
  // splitter to size.
  if (m_pSecureList) {
    m_wndSplitter.SetColumnInfo(0, ini.GetInt(kFileId, m_szProfileSection, "CfgColWidth", 0), kMinColumn);
    m_wndSplitter.SetColumnInfo(1, ini.GetInt(kFileId, m_szProfileSection, "NodeColWidth", 0), kMinColumn);
  }

  // 16. Size, centred on the screen.
  const int width = ini.GetInt(kFileId, m_szProfileSection, "FrameWidth", 0);
  const int height = ini.GetInt(kFileId, m_szProfileSection, "FrameHeight", 0);
  const int screen_x = GetSystemMetrics(SM_CXSCREEN), screen_y = GetSystemMetrics(SM_CYSCREEN);
  // On a 1024 x 768 screen a 600 x 400 frame lands at 512 - 300 = 212 and 384 - 200 = 184. A frame
  // larger than the screen starts at 0, so its title bar stays reachable.
  const int left = screen_x < width ? 0 : screen_x / 2 - width / 2;
  const int top = screen_y < height ? 0 : screen_y / 2 - height / 2;
  MoveWindow(left, top, width, height, TRUE);

  // 17. Tool bar and status bar.
  if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_BORDER_BOTTOM, MF_TOOLBAR_ID) ||
      !m_wndToolBar.LoadBitmap(drelmax::IDB_TOOLBAR) ||
      !m_wndToolBar.SetButtons(kButtons, static_cast<int>(sizeof kButtons / sizeof kButtons[0])))
    return -1;
  m_wndToolBar.SetSizes(SIZE{26, 26}, SIZE{20, 20});
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, MF_STATUSBAR_ID) ||
      !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(sizeof kIndicators / sizeof kIndicators[0])))
    return -1;
  // The client area was laid out before the bars existed; this makes room for them.
  RecalcLayout();

  // 18. The lists' column layouts.
  if (m_pSecureList && m_pNodeList) {
    char cfg[kSectionSize] = {}, nodes[kSectionSize] = {};
    ini.GetString(kFileId, m_szProfileSection, "CfgTable", "", cfg, sizeof cfg);
    ini.GetString(kFileId, m_szProfileSection, "NodeTable", "", nodes, sizeof nodes);
    m_pSecureList->InitSheet(kFileId, cfg);
    m_pNodeList->InitSheet(kFileId, nodes);
  }

  // 19. - 21.
  if (m_pDevCfg) m_pDevCfg->Start(&m_addrTarget, 1, DC_SEND_PHASE1, m_hWnd, WM_KS_DEVCFG_RESPONSE);
  m_nReadState = 2;
  // The same test as in OnCreateClient, so profile and panes agree. LoadSecFile hands this object
  // to the parser.
  m_pProfile = m_nSecureType == 2 ? new CQ4SecureProfile : new CQ7SecureProfile;
  // Started after the state and the profile are in place, because its ticks drive StepReadCycle.
  StartReadTimer();
  UpdateTitle();
  return 0;
}

// Runs inside the base OnCreate. Returning FALSE makes that call fail, and StartUp then gives up
// with -1.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
  if (m_nSecureType != 1 && m_nSecureType != 2) return CCorvaneMainFrame::OnCreateClient(cs, context);
  if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, MF_SPLITTER_ID)) return FALSE;
  const bool q4 = m_nSecureType == 2;
  if (!m_wndSplitter.CreateView(0, 0, q4 ? RUNTIME_CLASS(CQ4SecureCfgList) : RUNTIME_CLASS(CSecureCfgList),
                                SIZE{500, 100}, context) ||
      !m_wndSplitter.CreateView(0, 1, q4 ? RUNTIME_CLASS(CQ4NodeList) : RUNTIME_CLASS(CNodeList), SIZE{120, 100},
                                context))
    return FALSE;
  // The unchecked casts hold only while the classes named in CreateView are, or derive from,
  // CSecureCfgList and CNodeList.
  m_pSecureList = static_cast<CSecureCfgList*>(m_wndSplitter.GetPane(0, 0));
  m_pNodeList = static_cast<CNodeList*>(m_wndSplitter.GetPane(0, 1));
  m_pSecureList->SetNodeList(m_pNodeList);
  SetActiveView(m_pSecureList);
  return TRUE;
}

void CMainFrame::OnClose() {
  ReleaseTranslator();
  CCorvaneMainFrame::OnClose();
}

// Also covers a window destroyed without WM_CLOSE, as after a failed creation. The timers are
// stopped while the handle is still valid.
void CMainFrame::OnDestroy() {
  DeleteWindows();
  if (m_hWnd) {
    TIKKKILL(m_hWnd, MF_READ_TIMER);
    TIKKKILL(m_hWnd, MF_APPLY_TIMER);
  }
  ReleaseTranslator();
  CCorvaneMainFrame::OnDestroy();
}

void CMainFrame::OnTimer(UINT id) {
  if (id == MF_READ_TIMER) StepReadCycle();
  else if (id == MF_APPLY_TIMER) StepApplyCycle();
}

// Posting lets the sender of the shutdown message go on at once; the close then takes the normal
// way through OnClose.
LRESULT CMainFrame::OnShutdown(WPARAM, LPARAM) {
  PostMessage(WM_CLOSE);
  return 0;
}

// ---- The operations ------------------------------------------------------------------

void CMainFrame::LinkNodes(BYTE* entry) { m_tables.LinkNodes(entry); }
// The data lives in m_tables; this and the following members only pass the call on and return its
// result unchanged.
int CMainFrame::AppendNodeBlock(HGLOBAL block, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                                WORD segment, const char* segment_text) {
  return m_tables.AppendNodeBlock(block, access_enum, slot, port, segment_type, segment, segment_text);
}
int CMainFrame::AppendNodes(const BYTE* list, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                            WORD segment, const char* segment_text) {
  return m_tables.AppendNodes(list, access_enum, slot, port, segment_type, segment, segment_text);
}
int CMainFrame::FindNextEntryToSend(int cursor, int* index) { return m_tables.FindNextEntryToSend(cursor, index); }
int CMainFrame::FindEntryByRequestId(WORD id) { return m_tables.FindEntryByRequestId(id); }
int CMainFrame::FindNodeByRequestId(WORD id) { return m_tables.FindNodeByRequestId(id); }
// A negative result means the record was not added; LoadSecFile stops at the first one. It also
// detaches the lists beforehand and gives them the table pointers again after the last append.
int CMainFrame::AppendEntry(const BYTE* record) { return m_tables.AppendEntry(record); }
BOOL CMainFrame::AllocEntryTable(WORD n) { return m_tables.AllocEntryTable(n); }
int CMainFrame::FindNextNodeToSend(int cursor, int* index) { return m_tables.FindNextNodeToSend(cursor, index); }
int CMainFrame::FindNodeBySlot(WORD slot, int* index) { return m_tables.FindNodeBySlot(slot, index); }
void CMainFrame::ExpandToSlots(const BYTE* record) { m_tables.ExpandToSlots(record); }
void CMainFrame::ExpandToPorts(const BYTE* record) { m_tables.ExpandToPorts(record); }
int CMainFrame::CountPendingEntries() { return m_tables.CountPendingEntries(); }
int CMainFrame::CountPendingNodes() { return m_tables.CountPendingNodes(); }
BOOL CMainFrame::IsLocationDefined(WORD slot, WORD port) { return m_tables.IsLocationDefined(slot, port); }
