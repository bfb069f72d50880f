// The main frame of korvel: construction and life, the switch
// configuration job and its poll, the trunk list, device-database changes,
// the tick, the close path and the title. See mainfrm.h.
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "korvel/mainfrm.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "include/hubkav.h"
#include "include/plenor.h"
#include "include/setkav.h"
#include "include/tikksvc.h"
#include "include/tolmir.h"
#include "include/varhop.h"
#include "korvel/frameutil.h"
#include "korvel/korvel.h"
#include "korvel/lbm.h"
#include "korvel/lbmdlg.h"
#include "korvel/pss.h"
#include "korvel/namer.h"
#include "korvel/objset.h"
#include "korvel/resource.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/dc.h"
#include "platform/win/input.h"
#include "platform/afx/gdiobj.h"
#include "platform/win/ctl3d.h"
#include "platform/win/cursor.h"
#include "platform/win/ipc.h"
#include "platform/win/memory.h"
#include "platform/win/syscolor.h"
#include "platform/win/wndpos.h"
#include "snmp/agentsrv.h"

// Windows hands out one number per message name for the whole session, so another program that
// registers the same string can reach these handlers. The ids are set before the message map
// further down refers to them.
UINT CMainFrame::s_wmTrunkList = RegisterWindowMessage("wm_TrunkList_Objs");
UINT CMainFrame::s_wmDbChange = RegisterWindowMessage(kDbChangeMessage);
UINT CMainFrame::s_wmShutdown = RegisterWindowMessage(kSystemShutdownMessage);
UINT CMainFrame::s_wmCloseSync = RegisterWindowMessage("wm_CloseSyncLBM");
UINT CMainFrame::s_wmTerminate = RegisterWindowMessage("wm_Terminate");

namespace {

// Derived from the table itself, so a column added to kTrunk reaches the parse context in
// OnTrunkList without a second edit.
constexpr WORD kTrunkColumns = sizeof(korvel::rows::kTrunk) / sizeof(korvel::rows::kTrunk[0]);
constexpr int kBusyPane = 1;
constexpr int kStatusPane = 2;

// Returns the fallback when the string resource cannot be loaded, so callers get usable text
// without resources. Longer strings are cut to the 255 characters the buffer holds.
std::string Text(UINT id, const char* fallback) {
  char buf[256];
  if (LoadString(AfxGetResourceHandle(), id, buf, sizeof buf) == 0) return fallback;
  return buf;
}

// The trunk list's object names, kept for continuing the walk.
struct TrunkWalk {
  // The list as vCommasToLines left it in RequestTrunkList. OnTrunkList sends exactly this string
  // and count again when it continues, so the two must change together.
  std::string objects;
  WORD count = 0;
} g_trunk;

// Replacements for the three job calls. Each is tested on its own: an op left empty falls through
// to the library's function, so a caller may replace one and keep the others.
korvel::CfgJobOps g_jobs;

int StartJob(BYTE kind, BYTE phase, WORD limit, HGLOBAL request) {
  return g_jobs.start ? g_jobs.start(kind, phase, limit, request) : iStartCfgJob(kind, phase, limit, request);
}
HGLOBAL PollJob(int job, BYTE* state) { return g_jobs.poll ? g_jobs.poll(job, state) : hPollCfgJob(job, state); }
void CancelJob(int job) {
  if (g_jobs.cancel)
    g_jobs.cancel(job);
  else
    vCancelCfgJob(job);
}

}  // namespace

void korvel::SetCfgJobOps(CfgJobOps ops) { g_jobs = std::move(ops); }

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWndEx)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_SETCURSOR()
ON_WM_SYSCOLORCHANGE()
ON_WM_CLOSE()
ON_WM_ENDSESSION()
ON_COMMAND(ID_APP_EXIT, CMainFrame::OnExit)
ON_COMMAND(ID_CFG_DESCRIBE, CMainFrame::OnDescribe)
ON_COMMAND(ID_CFG_VALIDATE, CMainFrame::OnValidate)
ON_COMMAND(ID_VIEW_SWITCH, CMainFrame::OnViewSwitch)
ON_COMMAND(ID_VIEW_DOMAIN, CMainFrame::OnViewDomain)
ON_COMMAND(ID_VIEW_COMMUNITY, CMainFrame::OnViewCommunity)
ON_COMMAND(ID_GRAPH_UTILIZATION, CMainFrame::OnShowUtil)
ON_COMMAND(ID_GRAPH_ERRORS, CMainFrame::OnShowErrors)
ON_COMMAND(ID_GRAPH_ADD, CMainFrame::OnAddToGraph)
ON_COMMAND(ID_GRAPH_DELETE, CMainFrame::OnDeleteFromGraph)
ON_COMMAND(ID_FILE_PRINT, CMainFrame::OnPrintList)
ON_COMMAND(ID_FILE_SAVE, CMainFrame::OnSaveList)
ON_COMMAND(ID_FILE_PRINTPORTS, CMainFrame::OnPrintList)
ON_COMMAND(ID_FILE_SAVEPORTS, CMainFrame::OnSaveList)
ON_COMMAND(ID_STAT_DOMAINPORTS, CMainFrame::OnDomainPorts)
ON_COMMAND(ID_DEFAULT_HELP, CFrameWnd::OnHelpIndex)
ON_COMMAND(ID_HELP_INDEX, CFrameWnd::OnHelpIndex)
ON_COMMAND(ID_HELP_USING, CFrameWnd::OnHelpUsing)
ON_COMMAND(ID_HELP, CFrameWnd::OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, CFrameWnd::OnContextHelp)
ON_UPDATE_COMMAND_UI(ID_VIEW_SWITCH, CMainFrame::OnUpdateViewSwitch)
ON_UPDATE_COMMAND_UI(ID_VIEW_DOMAIN, CMainFrame::OnUpdateViewDomain)
ON_UPDATE_COMMAND_UI(ID_VIEW_COMMUNITY, CMainFrame::OnUpdateViewCommunity)
ON_UPDATE_COMMAND_UI(ID_GRAPH_UTILIZATION, CMainFrame::OnUpdateShowUtil)
ON_UPDATE_COMMAND_UI(ID_GRAPH_ERRORS, CMainFrame::OnUpdateShowErrors)
ON_UPDATE_COMMAND_UI(ID_GRAPH_ADD, CMainFrame::OnUpdateGraphCmd)
ON_UPDATE_COMMAND_UI(ID_GRAPH_DELETE, CMainFrame::OnUpdateGraphCmd)
ON_UPDATE_COMMAND_UI(ID_CFG_SHOWNODES, CMainFrame::OnUpdateShowNodes)
ON_COMMAND(ID_CFG_SHOWNODES, CMainFrame::OnShowNodes)
ON_COMMAND(ID_TOOL_VISTAMERE, CMainFrame::OnToolVistamere)
ON_COMMAND(ID_TOOL_AMBROLINK, CMainFrame::OnToolAmbrolink)
ON_UPDATE_COMMAND_UI(ID_VIEW_LBM, CMainFrame::OnUpdateLbm)
ON_UPDATE_COMMAND_UI(ID_VIEW_LBMSTATUS, CMainFrame::OnUpdateLbmStatus)
ON_UPDATE_COMMAND_UI(ID_FILE_ABORTLBM, CMainFrame::OnUpdateAbortLbm)
ON_COMMAND(ID_VIEW_LBM, CMainFrame::OnLbm)
ON_COMMAND(ID_VIEW_LBMSTATUS, CMainFrame::OnLbmStatus)
ON_COMMAND(ID_FILE_ABORTLBM, CMainFrame::OnAbortLbm)
ON_COMMAND(ID_FILE_PRINTTRAFFIC, CMainFrame::OnPrintTraffic)
ON_COMMAND(ID_FILE_SAVETRAFFIC, CMainFrame::OnSaveTraffic)
ON_COMMAND(ID_FILE_PRINTRECOMMEND, CMainFrame::OnPrintRecommend)
ON_COMMAND(ID_FILE_SAVERECOMMEND, CMainFrame::OnSaveRecommend)
ON_COMMAND(ID_STAT_TRAFFIC, CMainFrame::OnStatTraffic)
ON_COMMAND(ID_STAT_RECOMMEND, CMainFrame::OnStatRecommend)
ON_COMMAND(ID_STAT_PRETRAFFIC, CMainFrame::OnStatPreTraffic)
ON_COMMAND(ID_STAT_POSTTRAFFIC, CMainFrame::OnStatPostTraffic)
ON_UPDATE_COMMAND_UI(ID_FILE_PRINTTRAFFIC, CMainFrame::OnUpdateTrafficFile)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVETRAFFIC, CMainFrame::OnUpdateTrafficFile)
ON_UPDATE_COMMAND_UI(ID_FILE_PRINTRECOMMEND, CMainFrame::OnUpdateRecommendFile)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVERECOMMEND, CMainFrame::OnUpdateRecommendFile)
ON_UPDATE_COMMAND_UI(ID_STAT_TRAFFIC, CMainFrame::OnUpdateStatTraffic)
ON_UPDATE_COMMAND_UI(ID_STAT_RECOMMEND, CMainFrame::OnUpdateStatRecommend)
ON_UPDATE_COMMAND_UI(ID_STAT_PRETRAFFIC, CMainFrame::OnUpdateStatSnapshot)
ON_UPDATE_COMMAND_UI(ID_STAT_POSTTRAFFIC, CMainFrame::OnUpdateStatSnapshot)
ON_UPDATE_COMMAND_UI(ID_STAT_DOMAINPORTS, CMainFrame::OnUpdateNever)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_STATUS, CMainFrame::OnUpdateStatusPane)
ON_REGISTERED_MESSAGE(CMainFrame::s_wmTrunkList, CMainFrame::OnTrunkList)
ON_REGISTERED_MESSAGE(CMainFrame::s_wmDbChange, CMainFrame::OnDbChange)
ON_REGISTERED_MESSAGE(CMainFrame::s_wmShutdown, CMainFrame::OnCloseRequest)
ON_REGISTERED_MESSAGE(CMainFrame::s_wmCloseSync, CMainFrame::OnCloseRequest)
ON_REGISTERED_MESSAGE(CMainFrame::s_wmTerminate, CMainFrame::OnCloseRequest)
END_MESSAGE_MAP()

RECT korvel::FrameRect(int screen_cx, int screen_cy) {
  // Five eighths of the screen, but at least 550 by 430, placed at 30,30. A 1024x768 screen gives
  // 640x480, so the rectangle is {30, 30, 670, 510}; 640x480 would give 400x300 and is raised to
  // {30, 30, 580, 460}.
  int cx = screen_cx * 5 / 8, cy = screen_cy * 5 / 8;
  if (cx < 550) cx = 550;
  if (cy < 430) cy = 430;
  return RECT{30, 30, 30 + cx, 30 + cy};
}

// ---- Construction and life --------------------------------------------------------

CMainFrame::CMainFrame() {
  m_hTrunk = hAllocBlock(UT_BLOCK_FLAGS, trunkrec::kSize);
  // The record stays locked for the frame's whole life, so m_pTrunk can be used without locking
  // again. The methods that read it test for null, in case the lock failed.
  m_pTrunk = static_cast<BYTE*>(lpLockBlock(m_hTrunk));
  m_dwConcDb = dwOpenConcDb();
  m_dwDevDb = dwOpenDevDb();
  // A result of 0 is turned into -1 before the handle is used. The namer and the close in the
  // destructor both receive the converted value.
  if (m_dwDevDb == 0) m_dwDevDb = static_cast<DWORD>(-1);
  // The document of the start mode is made here once documents exist; until
  // then the frame has none.
  m_pNamer = new CDeviceNamer(m_dwDevDb);
  InitViews();
}

CMainFrame::~CMainFrame() {
  DestroyViews();
  DeleteLbm();
  delete m_pTopoEng;
  m_pTopoEng = nullptr;
  if (m_hXltr) iDestroyXltr();
  // The job is cancelled before its request block is freed further down, since the block is kept
  // for as long as the job may run.
  if (m_nCfgJob != -1) CancelJob(m_nCfgJob);
  delete m_pAgentSrv;
  delete m_pNamer;
  vCloseConcDb(m_dwConcDb);
  vCloseDevDb(m_dwDevDb);
  FreeTrunkRows();
  // The object set's handle lives inside the trunk record, so it has to be read and freed before
  // the record is unlocked and released. The same holds for the rows freed just above.
  if (m_pTrunk) {
    HGLOBAL set{static_cast<WORD>(le::get(m_pTrunk, trunkrec::hObjSet))};
    vFreeObjectSet(&set);
  }
  if (m_hCfgRequest) vFreeBlock(m_hCfgRequest);
  vUnlockBlock(m_hTrunk);
  vFreeBlock(m_hTrunk);
  // The library's main window is cleared only when it is this frame or no longer a window at all,
  // so another live window registered there is left alone.
  if (hGetMainFrameWnd() == m_hWnd || !::IsWindow(hGetMainFrameWnd())) vSetMainFrameWnd(HWND{});
  win::ipc::Stop();
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWndEx::OnCreate(cs) == -1) return -1;
  vSetMainFrameWnd(m_hWnd);
  const RECT r = korvel::FrameRect(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  ::SetWindowPos(m_hWnd, HWND{}, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);

  static const UINT kButtons[] = {ID_GRAPH_ADD,       ID_GRAPH_DELETE,     ID_SEPARATOR,     ID_CFG_SHOWNODES,
                                  ID_SEPARATOR,       ID_VIEW_SWITCH,      ID_VIEW_DOMAIN,   ID_VIEW_COMMUNITY,
                                  ID_SEPARATOR,       ID_TOOL_VISTAMERE,   ID_TOOL_AMBROLINK, ID_SEPARATOR,
                                  ID_CFG_VALIDATE,    ID_SEPARATOR,        ID_VIEW_LBM,      ID_STAT_DOMAINPORTS,
                                  ID_STAT_TRAFFIC,    ID_STAT_RECOMMEND};
  // Returning -1 from OnCreate makes Windows abandon the window, so a toolbar, status bar or
  // configuration job that cannot start ends the creation of the frame.
  if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadBitmap(IDR_MAINFRAME) ||
      !m_wndToolBar.SetButtons(kButtons, static_cast<int>(sizeof kButtons / sizeof kButtons[0])))
    return -1;
  m_wndToolBar.SetSizes(SIZE{26, 26}, SIZE{20, 20});

  static const UINT kIndicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_INDICATOR_STATUS};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 3)) return -1;
  // Pane 0 stretches and takes the spare width. The other two are addressed by kBusyPane and
  // kStatusPane, which must match their positions in kIndicators.
  m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 200);
  m_wndStatusBar.SetPaneInfo(kBusyPane, ID_SEPARATOR, SBPS_NORMAL, 17);
  m_wndStatusBar.SetPaneInfo(kStatusPane, ID_INDICATOR_STATUS, SBPS_NORMAL, StatusPaneWidth());
  m_wndStatusBar.SetPaneText(kBusyPane, "");
  m_wndStatusBar.SetPaneText(kStatusPane, "");

  CKorvelApp* app = KorvelApp();
  // Comes last because the job sets its timer on this window and writes its text through the
  // status bar, which must both exist by now.
  if (!StartConfigJob(&app->m_addr)) return -1;
  return 0;
}

// Pane 2 is 200 pixels wide, wider when the longest of the texts it shows
// (the documents' collection and load balance phases) needs more in the
// bar's font.
int CMainFrame::StatusPaneWidth() {
  static constexpr UINT kTexts[] = {IDS_PHASE_DETECTION,     IDS_PHASE_DETECTION + 1, IDS_PHASE_DETECTION + 2,
                                    IDS_PHASE_DETECTION + 3, IDS_PHASE_DETECTION + 4, IDS_PHASE_DETECTION + 5,
                                    IDS_PHASE_DETECTION + 6, IDS_PHASE_DETECTION + 7, IDS_GETTING_CONFIG,
                                    IDS_PLEASE_WAIT,         IDS_FAILED};
  int width = 200;
  CClientDC dc(&m_wndStatusBar);
  // WM_GETFONT answers 0 when a control has no font of its own; the stock variable font is then
  // measured instead. Without the right font in the DC the text widths would not match what the
  // bar draws.
  const HFONT font{static_cast<WORD>(m_wndStatusBar.SendMessage(WM_GETFONT))};
  CFont* old = dc.SelectObject(CFont::FromHandle(font ? font : GetStockFont(ANSI_VAR_FONT)));
  for (UINT id : kTexts) {
    const std::string text = Text(id, "");
    width = std::max(width, static_cast<int>(dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx));
  }
  dc.SelectObject(old);
  return width;
}

// Second half of the start, for when the window exists. It makes the agent server that
// RequestTrunkList depends on: without m_pAgentSrv that call returns 0 and asks for no trunk list.
void CMainFrame::StartFrame() {
  char name[32];
  // The window handle is part of the name, so two running frames do not share one. A handle of
  // 4660 gives "KORVEL4660".
  std::snprintf(name, sizeof name, "KORVEL%d", static_cast<int>(m_hWnd.raw()));
  m_hXltr = hCreateXltr(AfxGetInstanceHandle(), m_hWnd, name, TRUE);
  m_pAgentSrv = new CAgentSrv(m_hWnd);
  TIKKSET(m_hWnd, KV_TIMER_TICK, 1000, nullptr);
  win::ipc::Start();
  // The first view: the switch view, or the domain view in start mode 2.
  if (KorvelApp()->m_wStartMode == KV_MODE_DOMAIN)
    ViewDomain(TRUE);
  else
    OnViewSwitch();
  // The configuration job started with the window, before this view's
  // document was there to show its status.
  if (m_nCfgJob != -1) SetStatusText(Text(IDS_GETTING_CONFIG, "Getting Configuration...").c_str());
  RebuildTitle();
}

// ---- Configuration job --------------------------------------------------------------

int CMainFrame::StartConfigJob(const NETADDR* addr) {
  // The request block is filled and unlocked before the job starts, then kept in m_hCfgRequest
  // until the job ends. It returns 0 only when the block cannot be locked, before any job, busy
  // state or timer has been touched.
  const HGLOBAL req = hAllocBlock(0x2042, cfgjobreq::kSize);
  BYTE* p = static_cast<BYTE*>(lpLockBlock(req));
  if (!p) {
    vFreeBlock(req);
    return 0;
  }
  char read[UT_COMMUNITY_SIZE];
  bGetCommunities(addr, read, nullptr, nullptr);
  corvan::WriteAddr(p, cfgjobreq::addr.offset, *addr);
  le::put(p, cfgjobreq::wJob, KV_CFGJOB_WORD);
  le::put_text(p, cfgjobreq::szCommunity, read);
  vUnlockBlock(req);
  vBeginBusy();
  // An older job is stopped first, and only then is its request block freed below. The other order
  // would free memory the running job was given.
  if (m_nCfgJob != -1) CancelJob(m_nCfgJob);
  m_nCfgJob = static_cast<short>(StartJob(CJ_KIND_SWITCH, 2, KV_CFGJOB_POLLS, req));
  // Each poll that finds the job unfinished takes one off, and the poll that finds 0 gives up.
  // With a count of 3, the first three polls lower it to 0 and the fourth ends the job as failed.
  m_wCfgCountdown = KV_CFGJOB_POLLS;
  if (m_hCfgRequest) vFreeBlock(m_hCfgRequest);
  m_hCfgRequest = req;
  TIKKSET(m_hWnd, KV_TIMER_CFGJOB, KV_CFGJOB_POLL_MS, nullptr);
  SetStatusText(Text(IDS_GETTING_CONFIG, "Getting Configuration...").c_str());
  return 1;
}

HGLOBAL CMainFrame::GetConfigResult() const { return KorvelApp()->m_hConfigResult; }

// Clears both holders of the result, the application's field and the library's, so neither keeps a
// handle to freed blocks.
void CMainFrame::FreeConfigResult() {
  CKorvelApp* app = KorvelApp();
  setkav::FreeResult(app->m_hConfigResult);
  app->m_hConfigResult = HGLOBAL{};
  vSetConfigResult(HGLOBAL{});
}

void CMainFrame::PollConfigJob() {
  // The timer is one-shot by design: it is killed on entry and set again on the last line only
  // while the job still runs. A message box shown in here therefore cannot bring in a second poll.
  TIKKKILL(m_hWnd, KV_TIMER_CFGJOB);
  BYTE state = 255;
  const HGLOBAL result = PollJob(m_nCfgJob, &state);
  if (state == CJ_STATE_DONE) {
    m_nCfgJob = -1;
    // The previous result goes before the new handle is stored; afterwards its handle would be
    // lost. The application and the library are then given the same one.
    FreeConfigResult();
    CKorvelApp* app = KorvelApp();
    app->m_hConfigResult = result;
    vSetConfigResult(result);
    {
      // The agents' handle is stored inside the result, so the result is locked first and the
      // agents after it. The scope ends both locks before the trunk request is made.
      win::GlobalLockGuard r(result);
      win::GlobalLockGuard agents(r ? HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hAgents))}
                                    : HGLOBAL{});
      if (agents) {
        const std::size_t n = le::get(agents.data(), cfgtable::wCount);
        for (std::size_t i = 0; i < n; ++i) {
          const BYTE* e = agents.data() + cfgtable::kEntriesAt + i * cfgagent::kSize;
          // The stored count is not relied on: an entry must end inside the block before it is
          // read. If the count says 5 but the block has room for 3, the loop stops at i = 3.
          if (cfgtable::kEntriesAt + (i + 1) * cfgagent::kSize > agents.size()) break;
          // The first entry of kind 2 supplies the address that RequestTrunkList will ask, which
          // is why this search runs before that call. If no entry matches, m_switchAgent keeps its
          // earlier value.
          if (le::get(e, cfgagent::wKind) == 2) {
            app->m_switchAgent = corvan::ReadAddr(e, cfgagent::addr.offset);
            break;
          }
        }
      }
    }
    vEndBusy();
    RequestTrunkList();
    vFreeBlock(m_hCfgRequest);
    m_hCfgRequest = HGLOBAL{};
    return;
  }
  if (m_wCfgCountdown == 0) {
    if (m_nCfgJob != -1) CancelJob(m_nCfgJob);
    m_nCfgJob = -1;
    vEndBusy();
  }
  if (m_wCfgCountdown == 0)
    state = CJ_STATE_FAILED;
  else
    --m_wCfgCountdown;
  if (state == CJ_STATE_FAILED) {
    // The library has ended a failed job already.
    m_nCfgJob = -1;
    vEndBusy();
    vFreeBlock(m_hCfgRequest);
    m_hCfgRequest = HGLOBAL{};
    iFrameStringBox(IDS_LV022, nullptr, MB_ICONSTOP);
    // Posted rather than called, so that the timer handler returns before the message reaches
    // OnCloseRequest and the close begins.
    PostMessage(s_wmTerminate);
    return;
  }
  TIKKSET(m_hWnd, KV_TIMER_CFGJOB, KV_CFGJOB_POLL_MS, nullptr);
}

// ---- Domains ------------------------------------------------------------------------

int CMainFrame::FindDomain(const char* name, BYTE* entry, int* index) const {
  // Answers 0 when there is no result, no name, a block that is too small or cannot be locked, or
  // no match. The outputs are then untouched. A caller that passes entry must provide
  // cfgdomain::kSize bytes.
  const HGLOBAL result = GetConfigResult();
  if (!result || !name) return 0;
  win::GlobalLockGuard r(result);
  if (!r || r.size() < cfgjobresult::kSize) return 0;
  win::GlobalLockGuard d(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hDomains))});
  if (!d) return 0;
  const std::size_t n = le::get(d.data(), cfgtable::wCount);
  const std::string none = Text(IDS_NO_NAME, "<No Name>");
  for (std::size_t i = 0; i < n && cfgtable::kEntriesAt + (i + 1) * cfgdomain::kSize <= d.size(); ++i) {
    const BYTE* e = d.data() + cfgtable::kEntriesAt + i * cfgdomain::kSize;
    std::string shown(le::get_text(e, cfgdomain::szName));
    // Names are compared as the user sees them, so "<No Name>" finds a domain whose stored name is
    // empty. With several unnamed domains the first one wins.
    if (shown.empty()) shown = none;
    if (shown != name) continue;
    if (entry) std::memcpy(entry, e, cfgdomain::kSize);
    if (index) *index = static_cast<int>(i);
    return 1;
  }
  return 0;
}

// The name is input and output, and needs room for KV_DOMAIN_MAX + 1 bytes. A name that is still a
// known domain is kept without asking; otherwise it is emptied and the dialog is shown. Cancel, or
// an empty choice, leaves it empty and returns 0.
int CMainFrame::PickDomain(char* name) {
  const HGLOBAL result = GetConfigResult();
  if (!result) return 0;
  {
    // This lock only checks that there is a domain table. It is released before the dialog, whose
    // message loop may run PollConfigJob and replace the result.
    win::GlobalLockGuard r(result);
    if (!r || !le::get(r.data(), cfgjobresult::hDomains)) return 0;
  }
  if (!FindDomain(name, nullptr, nullptr)) {
    name[0] = '\0';
    CDomainSelDlg dlg;
    int answer;
    {
      korvel::BoxCountRaiser raised;
      answer = dlg.DoModal();
    }
    if (answer == IDOK) std::snprintf(name, KV_DOMAIN_MAX + 1, "%s", static_cast<const char*>(dlg.m_strName));
  }
  return name[0] ? 1 : 0;
}

// When the domain is not found, count keeps whatever the caller had in it, so the return value
// must be tested first.
int CMainFrame::DomainPortCount(const char* name, WORD* count) const {
  BYTE e[cfgdomain::kSize];
  const int found = FindDomain(name, e, nullptr);
  if (found && count) *count = static_cast<WORD>(le::get(e, cfgdomain::wPorts));
  return found;
}

// ---- Trunk list -----------------------------------------------------------------------

WORD CMainFrame::TrunkRowCount() const {
  return m_pTrunk ? static_cast<WORD>(le::get(m_pTrunk, trunkrec::wRowCount)) : 0;
}
// The caller borrows this handle. The frame still owns the rows and frees them in FreeTrunkRows,
// which each new trunk request calls.
HGLOBAL CMainFrame::TrunkRows() const {
  return m_pTrunk ? HGLOBAL{static_cast<WORD>(le::get(m_pTrunk, trunkrec::hRows))} : HGLOBAL{};
}

// Handles are set to 0 as they are freed, so a second call, such as a restart followed by the
// destructor, does not free the same block twice.
void CMainFrame::FreeTrunkRows() {
  if (!m_pTrunk) return;
  vFreeBlock(TrunkRows());
  le::put(m_pTrunk, trunkrec::hRows, 0);
  le::put(m_pTrunk, trunkrec::wRowCount, 0);
  // A new request starts with the continue flag and the saved block cleared.
  const HGLOBAL saved{static_cast<WORD>(le::get(m_pTrunk, trunkrec::hSaved))};
  if (saved) vFreeXltrReq(saved);
  le::put(m_pTrunk, trunkrec::hSaved, 0);
  le::put(m_pTrunk, trunkrec::wContinue, 0);
}

int CMainFrame::RequestTrunkList() {
  if (!m_pTrunk || !m_pAgentSrv) return 0;
  FreeTrunkRows();
  // With the id at 0, OnTrunkList drops every reply. It stays so if a step below fails, so a late
  // answer to the old request cannot add rows to the new list.
  le::put(m_pTrunk, trunkrec::wRequestId, 0);
  const NETADDR agent = KorvelApp()->m_switchAgent;
  char read[UT_COMMUNITY_SIZE], write[UT_COMMUNITY_SIZE];
  WORD timeout = 0;
  bGetCommunities(&agent, read, write, &timeout);
  m_pAgentSrv->vAssignNewTarget(&agent, read, write, timeout, 0, 0, 0, 3, nullptr);
  iIdentifyWithRetry(m_pAgentSrv, nullptr);
  BYTE key[agentkey::kSize] = {};
  DWORD agent_id = 0;
  m_pAgentSrv->vGetProfileIds(nullptr, nullptr, &agent_id);
  le::put(key, agentkey::dwProfileId, agent_id);
  HGLOBAL set{static_cast<WORD>(le::get(m_pTrunk, trunkrec::hObjSet))};
  // The old set is freed and its field cleared before loading. If the load fails, the record holds
  // no handle to a freed set.
  vFreeObjectSet(&set);
  le::put(m_pTrunk, trunkrec::hObjSet, 0);
  char objects[OS_KEYBUF_SIZE];
  WORD count = 0;
  if (!bLoadObjectSet(key, IDS_LVGIL_INI, "TRUNKLIST", &count, objects, sizeof objects, &set)) return 0;
  le::put(m_pTrunk, trunkrec::hObjSet, set.raw());
  vCommasToLines(objects);
  g_trunk.objects = objects;
  g_trunk.count = count;
  BYTE lower[UT_INSTREC_SIZE], upper[UT_INSTREC_SIZE];
  vMakeWalkBounds(lower, upper);
  WORD id = 0;
  BOOL cont = FALSE;
  HGLOBAL saved{};
  if (iRequestMibRange(m_pAgentSrv, s_wmTrunkList, objects, count, VH_WALK, m_hWnd, &id, &cont, &saved, lower,
                       upper) != 0)
    return 0;
  // Only now are replies accepted: OnTrunkList compares the id in each message with this one.
  le::put(m_pTrunk, trunkrec::wRequestId, id);
  return 1;
}

// A failed trunk list stops the program in the same way as a failed configuration job: a box, then
// the posted message that leads to ClosePath.
void CMainFrame::TrunkRequestFailed() {
  iFrameStringBox(IDS_LV022, nullptr, MB_ICONSTOP);
  PostMessage(s_wmTerminate);
}

LRESULT CMainFrame::OnTrunkList(WPARAM code, LPARAM lp) {
  // The long parameter packs two values, the request id in the low word and the reply block's
  // handle in the high word. 0x12340007 is request 7 with block 0x1234.
  const WORD id = LOWORD(static_cast<DWORD>(lp));
  const HGLOBAL block{HIWORD(static_cast<DWORD>(lp))};
  // A reply to a request of before (a restart sent a new one) is dropped.
  if (!m_pTrunk || id == 0 || id != le::get(m_pTrunk, trunkrec::wRequestId)) {
    // A dropped reply still brings its block along, and it must be freed here because no parser
    // will see it.
    if (block) vFreeXltrReq(block);
    return 1;
  }
  PARSECTX ctx;
  ctx.server = m_pAgentSrv;
  ctx.wRequestId = id;
  ctx.hObjSet = HGLOBAL{static_cast<WORD>(le::get(m_pTrunk, trunkrec::hObjSet))};
  ctx.wRowSize = korvel::rows::kTrunkSize;
  ctx.wColumns = kTrunkColumns;
  ctx.columns = korvel::rows::kTrunk;
  // Rows and count go in as collected so far and come out updated, so a list that arrives in
  // several replies builds up in one block.
  HGLOBAL rows = TrunkRows();
  WORD count = TrunkRowCount();
  const BOOL parsed = bParseReply(&ctx, static_cast<WORD>(code), id, block, &rows, &count, FALSE);
  // Stored before the result is tested, so that even after a failed parse the record names the
  // handle bParseReply left, and FreeTrunkRows releases that one.
  le::put(m_pTrunk, trunkrec::hRows, rows.raw());
  le::put(m_pTrunk, trunkrec::wRowCount, count);
  if (!parsed) {
    TrunkRequestFailed();
    return 1;
  }
  if (ctx.wResult == 0) {
    ++m_nTrunkComplete;
    if (CViewDoc* doc = CurrentDoc()) doc->Validate(0);
  } else if (ctx.wResult == KV_CONTINUE) {
    // The walk goes on behind its last row; every row is kept.
    BOOL cont = ctx.bContinue;
    HGLOBAL saved = ctx.hSaved;
    WORD next = 0;
    BYTE lower[UT_INSTREC_SIZE], upper[UT_INSTREC_SIZE];
    vMakeWalkBounds(lower, upper);
    // The bounds are the same full range as in the first request; the place to go on from is
    // carried by cont and saved. The new request has its own id, which must replace the stored one
    // or its reply would be dropped as old.
    if (iRequestMibRange(m_pAgentSrv, s_wmTrunkList, g_trunk.objects.c_str(), g_trunk.count, VH_WALK, m_hWnd, &next,
                         &cont, &saved, lower, upper) == 0)
      le::put(m_pTrunk, trunkrec::wRequestId, next);
  }
  return 1;
}

// ---- Device database ----------------------------------------------------------------------

LRESULT CMainFrame::OnDbChange(WPARAM, LPARAM key) {
  const DWORD change = dwOpenChange(static_cast<DWORD>(key));
  // A negative high word means no change was opened, so there is nothing to close on this path.
  // 0xFFFF0000 has the high word -1 and is refused; 0x00010002 has 1 and goes on.
  if (static_cast<short>(HIWORD(change)) < 0) return 0;
  if (!bChangeHasRecord(change)) {
    vCloseChange(change);
    return 0;
  }
  NETADDR addr{};
  iGetChangeAttr(change, PL_ATTR_ADDR, &addr, sizeof addr);
  char addr_text[64];
  vFormatAddr(&addr, addr_text, sizeof addr_text);
  BYTE timeout[2] = {};
  iGetChangeAttr(change, PL_ATTR_TIMEOUT, timeout, sizeof timeout);
  char read[PL_COMMUNITY_SIZE] = {}, write[PL_COMMUNITY_SIZE] = {};
  iGetChangeAttr(change, PL_ATTR_READCOMM, read, sizeof read);
  iGetChangeAttr(change, PL_ATTR_WRITECOMM, write, sizeof write);
  CKorvelApp* app = KorvelApp();
  // Only a change to the switch this frame was started for touches the host text. The title is
  // rebuilt after it because BuildTitle ends with m_szHost.
  if (bIsAddrEqual(&addr, &app->m_addr)) {
    char name[PL_NAME_SIZE];
    vGetDeviceName(&app->m_addr, name);
    // A device without a name in the store is shown by its address text instead.
    if (!name[0]) vAddrToText(&app->m_addr, name, sizeof name);
    const std::size_t n = std::min(std::strlen(name), KV_TEXT_MAX);
    std::memcpy(app->m_szHost, name, n);
    app->m_szHost[n] = '\0';
  }
  RebuildTitle();
  // Each document there is hears of it: the device lists retitle
  // themselves with the name the store now has.
  const korvel::Documents& d = korvel::Docs();
  for (CViewDoc* doc : {static_cast<CViewDoc*>(d.sw), static_cast<CViewDoc*>(d.domain), d.community})
    if (doc) doc->OnDbChange(&addr, read, write, le::rd16(timeout, 0));
  vEndChange(change);
  vCloseChange(change);
  return 1;
}

void CMainFrame::NameOfAddress(const NETADDR* addr, char* out) {
  m_pNamer->Lock();
  m_pNamer->NameOrAddrText(addr, out);
  m_pNamer->Unlock();
}

void CMainFrame::NameOfMac(const BYTE* mac, char* out) {
  m_pNamer->Lock();
  m_pNamer->NameForMac(mac, out);
  m_pNamer->Unlock();
}

// ---- Title ---------------------------------------------------------------------------

std::string CMainFrame::BuildTitle() const {
  static constexpr UINT kViews[] = {IDS_SWITCH_VIEW, IDS_DOMAIN_VIEW, IDS_COMMUNITY_VIEW};
  static constexpr const char* kViewNames[] = {"Switch View", "Domain View", "Community View"};
  // A view number outside the table falls back to the first view, which keeps the two array reads
  // below in range.
  const WORD v = m_wCurrentView < 3 ? m_wCurrentView : 0;
  std::string format = Text(IDS_TITLE_FORMAT, " (%s) - ");
  const std::string view = Text(kViews[v], kViewNames[v]);
  const auto at = format.find("%s");
  // Only the first "%s" is replaced, and a format without one is used as it is. With the fallback
  // format and view 1, " (%s) - " becomes " (Domain View) - ".
  if (at != std::string::npos) format.replace(at, 2, view);
  return Text(IDS_PROGRAM_TITLE, "Lanvigil") + format + KorvelApp()->m_szHost;
}

void CMainFrame::RebuildTitle() {
  if (!m_hWnd) return;
  const std::string t = BuildTitle();
  SetTitle(t.c_str());
  CString now;
  GetWindowText(now);
  // The caption is set only when it differs, which spares the frame a repaint each time the title
  // is rebuilt without a change.
  if (t != static_cast<const char*>(now)) SetWindowText(t.c_str());
}

// With FWS_ADDTOTITLE and no document the class library would put back the
// frame's own title; the frame keeps the one it built.
void CMainFrame::OnUpdateFrameTitle(BOOL) { RebuildTitle(); }

// ---- Tick, cursor, colours ---------------------------------------------------------------

void CMainFrame::OnTimer(UINT id) {
  if (id == KV_TIMER_CFGJOB) {
    PollConfigJob();
    return;
  }
  if (id == KV_TIMER_TICK) {
    if (::IsWindow(m_hWnd)) Tick();
    return;
  }
  CFrameWndEx::OnTimer(id);
}

// The text is stored in the current document, and the pane is filled from there. With no document
// it is not kept, so StartFrame has to set the configuration text again once the first view is up.
void CMainFrame::SetStatusText(const char* text) {
  if (CViewDoc* doc = CurrentDoc()) doc->m_strStatus = text ? text : "";
  ShowStatus();
}

// Pane 2: "Please Wait..." while closing, else the current document's text.
void CMainFrame::ShowStatus() {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  const CViewDoc* doc = CurrentDoc();
  const std::string text = m_wClosing ? Text(IDS_PLEASE_WAIT, "Please Wait...") : doc ? doc->m_strStatus : "";
  m_wndStatusBar.SetPaneText(kStatusPane, text.c_str());
}

void CMainFrame::DrawBusy(BOOL busy) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  RECT pane{};
  m_wndStatusBar.GetItemRect(kBusyPane, &pane);
  if (!busy) {
    // Repainting the pane through the bar itself wipes the last picture, since the bar knows only
    // the pane's empty text.
    m_wndStatusBar.InvalidateRect(&pane);
    return;
  }
  CBitmap bitmap;
  // The pictures must have consecutive resource ids from IDB_BUSY0, as Tick runs m_wBusyFrame
  // through 0, 1, 2 and back to 0.
  if (!bitmap.LoadBitmap(IDB_BUSY0 + m_wBusyFrame)) return;
  CClientDC dc(&m_wndStatusBar);
  CDC mem;
  if (!mem.CreateCompatibleDC(&dc)) return;
  CBitmap* old = mem.SelectObject(&bitmap);
  dc.BitBlt(pane.left + 4, pane.top + 1, 14, 14, &mem, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back before
  // both objects are destroyed.
  mem.SelectObject(old);
}

void CMainFrame::Tick() {
  if (m_wndStatusBar.GetSafeHwnd()) {
    ShowStatus();
    const CViewDoc* doc = CurrentDoc();
    const BOOL busy = doc && doc->m_wBusy;
    if (busy) m_wBusyFrame = static_cast<WORD>((m_wBusyFrame + 1) % 3);
    DrawBusy(busy);
  }
  // This is what retries a close that ClosePath had to put off; the tick must therefore keep
  // running until ClosePath gets past its waits.
  if (m_wClosing) PostMessage(s_wmCloseSync);
  if (m_pLbm) m_pLbm->PollStop();
  // No change polls are started while a box is open or the frame is closing.
  if (korvel::OpenBoxCount() == 0 && !m_wClosing) ChangePolls();
}

// The change polls: the first document (domain or community) that exists
// at a tick owns them for the rest of the run, the domain document when
// both do.
void CMainFrame::ChangePolls() {
  const korvel::Documents& d = korvel::Docs();
  if (!m_pPollOwner) m_pPollOwner = d.domain ? static_cast<CViewDoc*>(d.domain) : d.community;
  if (!m_pPollOwner) return;
  // The remembered owner is compared with the live documents and called only through them. If that
  // document is gone, neither branch runs.
  if (m_pPollOwner == d.community && d.community)
    d.community->ChangePollTick();
  else if (m_pPollOwner == d.domain && d.domain)
    d.domain->ChangePollTick();
}

void CMainFrame::ShareDomainChanges(CViewDoc* from, WORD count, HGLOBAL rows) {
  const korvel::Documents& d = korvel::Docs();
  // Only the poll owner's findings are passed on, to the one other document, so a document that
  // receives changes does not send them back.
  if (!from || from != m_pPollOwner) return;
  CViewDoc* other = from == d.domain ? d.community : (from == d.community ? static_cast<CViewDoc*>(d.domain) : nullptr);
  if (other) other->CheckChanges(count, rows);
}

BOOL CMainFrame::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
  // HTERROR is negative and needs the cast to compare with the unsigned hit code. Borders and
  // caption are left to the default handling, which keeps the sizing arrows.
  if (hit == HTCLIENT || hit == HTMENU || hit == static_cast<UINT>(HTERROR)) {
    SetCursor(LoadCursor(HINSTANCE{}, bIsBusy() ? IDC_WAIT : IDC_ARROW));
    return TRUE;
  }
  (void)wnd;
  (void)message;
  return static_cast<BOOL>(Default());
}

void CMainFrame::OnSysColorChange() { Ctl3dColorChange(); }

// The status bar draws no text in a pane whose command is disabled, so the pane is kept enabled.
void CMainFrame::OnUpdateStatusPane(CCmdUI* ui) { ui->Enable(TRUE); }

// ---- Closing -------------------------------------------------------------------------------

void CMainFrame::OnClose() { ClosePath(); }

void CMainFrame::OnEndSession(BOOL ending) {
  if (ending) ClosePath();
}

void CMainFrame::OnExit() { ClosePath(); }

LRESULT CMainFrame::OnCloseRequest(WPARAM, LPARAM) {
  ClosePath();
  return 1;
}

// May be entered many times: from the menu, the window, the session's end, the registered messages
// and each tick's retry. It returns early while something is still running and does the final
// teardown once all waits are over.
void CMainFrame::ClosePath() {
  // Done on the first request only, so the busy state is raised once, to match the single vEndBusy
  // at the end, and the manager is asked to stop once.
  if (!m_bCloseAsked) {
    m_bCloseAsked = TRUE;
    vBeginBusy();
    if (m_pLbm) m_pLbm->Stop(0);
  }
  m_wClosing = 1;
  // The tick's "wm_CloseSyncLBM" asks again each second while the manager
  // is not at rest, a document creates pop-ups or a sheet pumps messages.
  if (m_pLbm && !m_pLbm->bStopped()) return;
  if (m_wPopupCreating != 0 || CPssSheet::RunningPumps() != 0) return;
  // Past the waits, the tick is stopped first so that it posts no further close request during the
  // teardown.
  TIKKKILL(m_hWnd, KV_TIMER_TICK);
  FreeConfigResult();
  m_wClosing = 1;
  DestroyViews();
  korvel::lbm::DeleteStatusDialog();
  vEndBusy();
  CFrameWndEx::OnClose();
}

// Describes the device selected in the current view, or the program's own switch when there is no
// document or it does not answer 1.
void CMainFrame::OnDescribe() {
  NETADDR addr = KorvelApp()->m_addr;
  char name[32];
  NETADDR selected{};
  if (CViewDoc* doc = CurrentDoc(); doc && doc->GetSelectedAddress(name, &selected) == 1) addr = selected;
  iShowDescribe(m_hWnd, "GENERIC_SWITCH_DESC", 2001, &addr, "", 0, 0, 1);
}
