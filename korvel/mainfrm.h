// CMainFrame, the one main window of korvel. It owns the program-wide
// objects (the translator window, its CAgentSrv, the two device-database
// connections, the device namer; the documents, topology engine and load
// balance manager when they exist), runs the switch configuration job that
// every view needs first, asks the switch for its trunk list, drives the
// one-second tick, follows device-database changes and closes the program
// in order, also while a load balance run or a pop-up creation is in
// progress. One thread only.
#pragma once

#include <functional>
#include <string>

#include "common/framex.h"
#include "common/toolbarx.h"
#include "include/corvan.h"
#include "platform/afx/statbar.h"
#include "platform/win/le.h"

class CAgentSrv;
class CDeviceNamer;
class CLbmFrame;
class CMenu;
class CSplitterWnd;
class CViewDoc;
class CVlanTopoEng;
struct CRuntimeClass;

// A pane of a view: its id, view class, row and column, the view once
// made, whether it is made on demand. An entry with id 0 ends a table.
struct PANEENTRY {
  WORD wId;
  const CRuntimeClass* viewClass;
  int row;
  int col;
  CWnd* view;
  BOOL onDemand;
  HWND hwnd{};  // the view's window when it was recorded, to tell whether it still lives
};

// What the frame keeps of each view (0 switch, 1 domain, 2 community).
struct VIEWREC {
  UINT menuId;
  UINT bitmapId;
  const CRuntimeClass* graphClass;
  const CRuntimeClass* listClass;
  WORD upperId, lowerId;
  CMenu* menu = nullptr;
  CSplitterWnd* splitter = nullptr;
  CWnd* graph = nullptr;
  CWnd* list = nullptr;
};

// The trunk record: a tracked 12-byte block, kept locked.
namespace trunkrec {
inline constexpr le::Field hObjSet{0, 2};
inline constexpr le::Field wRequestId{2, 2};
inline constexpr le::Field wContinue{4, 2};
inline constexpr le::Field hSaved{6, 2};
inline constexpr le::Field wRowCount{8, 2};
inline constexpr le::Field hRows{10, 2};
inline constexpr std::size_t kSize = 12;
static_assert(hRows.end() == kSize);
}  // namespace trunkrec

// Timers of the frame.
constexpr UINT KV_TIMER_CFGJOB = 1;  // 500 ms, one-shot: the configuration job poll
constexpr UINT KV_TIMER_TICK = 2;    // 1000 ms: the tick
constexpr UINT KV_CFGJOB_POLL_MS = 500;
constexpr WORD KV_CFGJOB_POLLS = 240;
constexpr WORD KV_CFGJOB_WORD = 118;

class CMainFrame : public CFrameWndEx {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // Starts the translator, the agent server and the tick, then titles the
  // frame (InitInstance calls it once the window exists).
  void StartFrame();

  // The switch configuration job for the address: 1 started, 0 no memory.
  int StartConfigJob(const NETADDR* addr);
  HGLOBAL GetConfigResult() const;
  // The 48-byte entry of the domain of that name ("<No Name>" for an empty
  // one) and its index; 1 when found.
  int FindDomain(const char* name, BYTE* entry, int* index) const;
  // 1 when the name is not empty afterwards; a name not in the domain table
  // is cleared and dialog 1001 asked (at most 30 characters). 0 at once
  // without a configuration result or domain table.
  int PickDomain(char* name);
  int DomainPortCount(const char* name, WORD* count) const;
  // 1 when the trunk request went out.
  int RequestTrunkList();

  void NameOfAddress(const NETADDR* addr, char* out);
  void NameOfMac(const BYTE* mac, char* out);

  // The title: program title, " (view) - ", host name.
  std::string BuildTitle() const;
  void RebuildTitle();
  void OnUpdateFrameTitle(BOOL add_to_title) override;

  // The close path (every close request).
  void ClosePath();

  // The rows of a domain-change reply that `from` received: the other
  // document (domain or community) checks them too when `from` owns the
  // change poll.
  void ShareDomainChanges(CViewDoc* from, WORD count, HGLOBAL rows);
  // The document that runs the change poll (set once, at the first tick a
  // domain or community document exists), or null.
  CViewDoc* PollOwner() const { return m_pPollOwner; }

  // ---- Views (mainfrmvw.cpp) -------------------------------------------------------
  int ShowView(int view);
  // Domain View: at start-up with the start-up domain name.
  int ViewDomain(BOOL startup);
  int ShowDomainPanes(WORD pane);
  void PutPane(WORD pane, BOOL relayout);
  CWnd* GetPaneView(int view, WORD pane);
  // A pane's view whose window is going: the pane tables let go of it.
  void PaneViewGone(CWnd* view);
  // The domain view back to port statistics; the on-demand panes that are
  // not shown are destroyed.
  void BackToPortStatistics();
  // The document of the current view, or null.
  CViewDoc* CurrentDoc() const;
  // The tool-bar buttons of a view.
  static const UINT* ViewButtons(int view, int* count);
  VIEWREC m_views[3];
  PANEENTRY m_panes[3][5];
  short m_nDomainPane = -1;
  BOOL m_bKeptMenu = FALSE;  // the menu the frame was loaded with, kept at the first switch
  HMENU m_hFrameMenu;

  // ---- State other parts read --------------------------------------------------
  WORD m_wCurrentView = 0;  // 0 switch, 1 domain, 2 community
  short m_nPreviousView = -1;
  WORD m_wClosing = 0;
  CAgentSrv* m_pAgentSrv = nullptr;
  DWORD m_dwConcDb = 0;
  DWORD m_dwDevDb = 0;
  CStatusBar m_wndStatusBar;
  CToolBarEx m_wndToolBar;
  short m_nCfgJob = -1;
  WORD m_wCfgCountdown = 0;
  HGLOBAL m_hCfgRequest;
  WORD m_wBusyFrame = 0;
  CDeviceNamer* m_pNamer = nullptr;
  WORD m_wPopupCreating = 0;  // raised by the documents while they create pop-ups
  HGLOBAL m_hTrunk;
  BYTE* m_pTrunk = nullptr;
  HWND m_hXltr;
  // How often the trunk list was complete (the current view validated).
  int m_nTrunkComplete = 0;
  // The program's one topology engine (the domain document starts it).
  CVlanTopoEng* m_pTopoEng = nullptr;
  // Set when the load balance manager waits for the domain's restart.
  WORD m_wStartLbmAfterRestart = 0;
  // The load balance manager while one exists (mainfrmlbm.cpp).
  CLbmFrame* m_pLbm = nullptr;
  // Step 3 of "Load Balance Manager": a new manager on the topology engine,
  // started with the frame's phase callback; 1 when it runs.
  int StartLbm();
  // Deletes the manager and clears the application's pointers to it.
  void DeleteLbm();
  // The frame's phase callback: the domain document hears each phase.
  static void LbmPhase(WORD phase, DWORD user);

  // The trunk rows and their count.
  WORD TrunkRowCount() const;
  HGLOBAL TrunkRows() const;

  static UINT s_wmTrunkList, s_wmDbChange, s_wmShutdown, s_wmCloseSync, s_wmTerminate;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnTimer(UINT id);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
  afx_msg void OnSysColorChange();
  afx_msg void OnClose();
  afx_msg void OnEndSession(BOOL ending);
  afx_msg void OnExit();
  afx_msg void OnDescribe();
  afx_msg void OnUpdateStatusPane(CCmdUI* ui);
  afx_msg LRESULT OnTrunkList(WPARAM code, LPARAM lp);
  afx_msg LRESULT OnDbChange(WPARAM, LPARAM key);
  afx_msg LRESULT OnCloseRequest(WPARAM, LPARAM);
  afx_msg void OnValidate();
  afx_msg void OnViewSwitch();
  afx_msg void OnViewDomain();
  afx_msg void OnViewCommunity();
  afx_msg void OnShowUtil();
  afx_msg void OnShowErrors();
  afx_msg void OnAddToGraph();
  afx_msg void OnDeleteFromGraph();
  afx_msg void OnPrintList();
  afx_msg void OnSaveList();
  afx_msg void OnDomainPorts();
  afx_msg void OnUpdateViewSwitch(CCmdUI* ui);
  afx_msg void OnUpdateViewDomain(CCmdUI* ui);
  afx_msg void OnUpdateViewCommunity(CCmdUI* ui);
  afx_msg void OnUpdateShowUtil(CCmdUI* ui);
  afx_msg void OnUpdateShowErrors(CCmdUI* ui);
  afx_msg void OnUpdateGraphCmd(CCmdUI* ui);
  afx_msg void OnUpdateShowNodes(CCmdUI* ui);
  // The tool commands (mainfrmtool.cpp).
  afx_msg void OnToolVistamere();
  afx_msg void OnToolAmbrolink();
  afx_msg void OnShowNodes();
  void LaunchToolCommand(UINT keyId);
  // The load balance results' sheets (mainfrmvw.cpp).
  afx_msg void OnPrintTraffic();
  afx_msg void OnSaveTraffic();
  afx_msg void OnPrintRecommend();
  afx_msg void OnSaveRecommend();
  afx_msg void OnStatTraffic();
  afx_msg void OnStatRecommend();
  afx_msg void OnStatPreTraffic();
  afx_msg void OnStatPostTraffic();
  afx_msg void OnUpdateTrafficFile(CCmdUI* ui);
  afx_msg void OnUpdateRecommendFile(CCmdUI* ui);
  afx_msg void OnUpdateStatTraffic(CCmdUI* ui);
  afx_msg void OnUpdateStatRecommend(CCmdUI* ui);
  afx_msg void OnUpdateStatSnapshot(CCmdUI* ui);
  afx_msg void OnUpdateLbm(CCmdUI* ui);
  afx_msg void OnLbm();
  afx_msg void OnLbmStatus();
  afx_msg void OnAbortLbm();
  afx_msg void OnUpdateLbmStatus(CCmdUI* ui);
  afx_msg void OnUpdateAbortLbm(CCmdUI* ui);
  afx_msg void OnUpdateNever(CCmdUI* ui);
  DECLARE_MESSAGE_MAP()

 public:
  void InitViews();
  void CreateViewPanes(int view);
  void DestroyViews();

 private:
  void PollConfigJob();
  void Tick();
  void DrawBusy(BOOL busy);
  void FreeTrunkRows();
  void FreeConfigResult();
  // The current document's status text, shown in pane 2 at once.
  void SetStatusText(const char* text);
  void ShowStatus();
  int StatusPaneWidth();
  void TrunkRequestFailed();
  void ChangePolls();
  BOOL m_bCloseAsked = FALSE;
  CViewDoc* m_pPollOwner = nullptr;
};

namespace korvel {
// The configuration library's job entries as the frame calls them: SETKAV's
// unless a test scripts them.
struct CfgJobOps {
  std::function<int(BYTE kind, BYTE phase, WORD limit, HGLOBAL request)> start;
  std::function<HGLOBAL(int job, BYTE* state)> poll;
  std::function<void(int job)> cancel;
};
// Replaces the entries (an empty member: SETKAV's).
void SetCfgJobOps(CfgJobOps ops);

// The frame's window rectangle on a screen of that size: (30, 30), 5/8 of
// the screen each way, at least 550 by 430.
RECT FrameRect(int screen_cx, int screen_cy);
}  // namespace korvel
