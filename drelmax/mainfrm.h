// CMainFrame, DRELMAX's main window: the owner of everything the program
// knows about its one target (the agent server, the SNMP translator window,
// the configuration and node security workers, the security tables, the
// agent security profile and the states of the read and apply cycles).
//
// WM_CREATE: one window per device (a second start brings the first to the
// top and closes), the translator ("KestralisXltr - %ul"), the workers and
// the agent server bound to the target with the device database's
// communities, the agent identification (KT002), the hand-off of a
// token-ring agent to pindrel.exe (KT010), the drelmax.ini profile section
// of the agent (KT008), the support test (KT005), "CurrentContext", the
// lists of SecureType 1 (q7) or 2 (q4) in a splitter (else CSecureView),
// size and place, tool bar and status bar, the configuration worker and
// timer 101 (300 ms). The translator and the objects made are released on
// every path that ends the window. One thread only.
#pragma once

#include "common/toolbarx.h"
#include "drelmax/corvapp.h"
#include "drelmax/secfile.h"
#include "drelmax/sectable.h"
#include "include/varkel.h"
#include "platform/afx/splitter.h"
#include "platform/afx/statbar.h"

class CAgentSrv;
class CSecWindowLink;
struct SecWindowRequest;
class CCmdUI;

namespace drelmax {
// The option table descriptor and id of the last configuration read (zeros
// and id 1 before the first), for the show-node table.
extern BYTE g_OptionDescriptor[80];
extern WORD g_nOptionTableId;
}  // namespace drelmax
class CDevCfgProcess;
class CNodeSecureProcess;
class CQ7SecureProfile;
class CSecureCfgList;
class CNodeList;

constexpr UINT MF_READ_TIMER = 101;
constexpr UINT MF_READ_MS = 300;
constexpr UINT MF_APPLY_TIMER = 102;
constexpr WORD MF_AGENT_TIMEOUT = 10000;
constexpr UINT MF_SPLITTER_ID = 0xE900;
constexpr UINT MF_TOOLBAR_ID = 0xE800;
constexpr UINT MF_STATUSBAR_ID = 0xE801;

// The registered messages of the frame, in the order they are registered.
extern const UINT WM_KS_ENTRY_CHANGE, WM_KS_HOST_ENTRY_CHANGE, WM_KS_WIZ_ENTRY_DONE, WM_KS_CFGDLG_ENTRY_CHANGE,
    WM_KS_CFGDLG_DONE, WM_KS_DEVCFG_RESPONSE, WM_KS_AUTHNODES_RESPONSE, WM_KS_SET_AUTHENTRY_RESPONSE,
    WM_KS_SET_NODE_RESPONSE, WM_KS_STATUS_CLOSE;

class CMainFrame : public CCorvaneMainFrame {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // The operations, in slot order. The wizard starts answer 0 when the
  // wizard was made, 2 when one is open already, 15 when none could be made.
  virtual int StartNodeAccessWizard();
  virtual int StartHostSecureWizard();
  virtual void UpdateTitle();
  virtual int LoadSecureEntries();
  virtual int LoadNodeEntries();
  virtual void LinkNodes(BYTE* entry);
  virtual int AppendNodeBlock(HGLOBAL block, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                              WORD segment, const char* segment_text);
  virtual int AppendNodes(const BYTE* list, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                          WORD segment, const char* segment_text);
  virtual int SendSecureEntry(int index);
  virtual int ApplySecureEntries(int n);
  virtual int FindNextEntryToSend(int cursor, int* index);
  virtual LRESULT OnSetMibData(WPARAM wParam, LPARAM lParam);
  virtual int FindEntryByRequestId(WORD id);
  virtual LRESULT OnSetNodeMibData(WPARAM wParam, LPARAM lParam);
  virtual int FindNodeByRequestId(WORD id);
  virtual void SetStatusText(int pane, UINT string_id);
  virtual int AppendEntry(const BYTE* record);
  virtual BOOL AllocEntryTable(WORD n);
  virtual int ApplyNodeEntries(int n);
  virtual int SendNodeEntry(int index);
  virtual int FindNextNodeToSend(int cursor, int* index);
  virtual int FindNodeBySlot(WORD slot, int* index);
  // The pop-up library's table window of the string's view name for the
  // target (-1 read once, 0 again every poll): 0, or 15 without the
  // library's entry.
  virtual int OpenPopupView(UINT name_id, int value);
  virtual void ExpandToSlots(const BYTE* record);
  virtual void ExpandToPorts(const BYTE* record);
  virtual int CountPendingEntries();
  virtual int CountPendingNodes();
  virtual BOOL IsLocationDefined(WORD slot, WORD port);

  void OnUpdateFrameTitle(BOOL add_to_title) override;

  // Frees both tables, empties the lists and reads the agent again (the
  // end of a clean apply).
  void OnValidate();
  // Config > Validate: OnValidate, once the person agreed when changes the
  // agent does not have would be dropped by it.
  void OnValidateCommand();
  // Config > Apply Changes: sends the changes on timer 102.
  void OnApplyChanges();
  // The other commands (maincmd.cpp).
  void OnWizardAdd();
  void OnAddEntry();
  void OnModify();
  void OnDelete();
  void OnUndelete();
  void OnSecurityStatusView();
  void OnShowProfile();
  void OnShowStatus();

  // File > Save and File > Load: the .sec file of the tables.
  void OnSave();
  void OnLoad();
  // Writes the tables to the file (atomically): FALSE after "Error
  // Creating File", the old file kept.
  BOOL SaveSecFile(const std::string& path);
  // Checks the file and replaces both tables with its records: FALSE after
  // a "File Error" box naming the file and its first fault, nothing changed.
  BOOL LoadSecFile(const std::string& path);
  secfile::Header SecFileHeader() const;

  // The title text: "Kestralis - <address>".
  CString TitleText() const;

  CSplitterWnd m_wndSplitter;
  CSecureCfgList* m_pSecureList = nullptr;
  CNodeList* m_pNodeList = nullptr;
  CStatusBar m_wndStatusBar;
  CToolBarEx m_wndToolBar;
  // The open wizard and Add/Modify dialog, owned by the frame (secwnds.h).
  CSecWindowLink* m_pWizard = nullptr;
  CSecWindowLink* m_pConfigDialog = nullptr;
  CDevCfgProcess* m_pDevCfg = nullptr;
  CNodeSecureProcess* m_pNodeSec = nullptr;
  CAgentSrv* m_pAgentSrv = nullptr;
  BYTE m_agentProfile[AGENTPROFILE_SIZE] = {};
  CSecureTables m_tables;
  WORD m_nReadStep = 1;
  CSecWindowLink* m_pStatusView = nullptr;
  WORD m_nReadState = 1;
  WORD m_nEntryCursor = 0;
  WORD m_nNodeCursor = 0;
  HWND m_hXltr{};
  HGLOBAL m_hOptionTable{};
  char m_szProfileSection[41] = {};
  CQ7SecureProfile* m_pProfile = nullptr;
  WORD m_nSecureType = 0;
  WORD m_nApplyState = 1;
  WORD m_nApplyErrors = 0;
  WORD m_bReady = 0;
  // The read community and the write community of the device database.
  char m_szRead[27] = {};
  char m_szWrite[27] = {};
  // The entry the open wizard and the open dialog were started with (a new
  // entry template, or Modify's copy of the record in state 2).
  BYTE m_wizardEntry[secentry::kSize] = {};
  BYTE m_dialogEntry[secentry::kSize] = {};

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT id);
  afx_msg LRESULT OnShutdown(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDevCfgResponse(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnAuthNodesResponse(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetAuthEntryResponse(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetNodeAccessResponse(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWizardEntryChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHostEntryChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnWizardDone(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCfgDlgEntryChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCfgDlgDone(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnStatusClose(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdateConfigCommand(CCmdUI* ui);
  afx_msg void OnUpdateCopy(CCmdUI* ui);
  DECLARE_MESSAGE_MAP()

 private:
  // The frame's own creation after a start that ends (another window, the
  // hand-off, KT005): the window, then a posted WM_CLOSE.
  int FinishAndClose(LPCREATESTRUCT cs, int result);
  // Tells the application that this start could not serve the device
  // (KT005, KT008, KT010): the program's exit status says so.
  static void MarkStartFailed();
  void ReleaseTranslator();
  int StartUp(LPCREATESTRUCT cs);
  // Timer 101 of the read cycle.
  void StepReadCycle();
  // Starts timer 101; without a timer KT007 and the cycles idle, ready.
  void StartReadTimer();
  // Timer 102 of the apply cycle.
  void StepApplyCycle();
  // A new entry template: zeroed, marks and states 1.
  static void NewEntryTemplate(BYTE* entry);
  // The request for a window of the frame, its common fields filled.
  void FillWindowRequest(SecWindowRequest& request);
  // An entry block of a wizard or the dialog, added as a new entry with
  // the nodes of its node block: the new row (0 without lists), or -1 when
  // the location is defined already (message 3170) or the entry could not
  // be added. Frees the node block.
  LONG AddEntryFromBlock(const BYTE* entry, HGLOBAL nodes, WORD segment_type, WORD segment,
                         const char* segment_text, const char* access_enum);
  // An entry block of state 2 or 4 over the record at its location: the
  // record's index, or -1 when the location has no record.
  int UpdateEntryFromBlock(const BYTE* entry);
  // Hands the tables to the security list.
  void GiveTablesToList();
  // Deletes the wizard, the dialog and the status view.
  void DeleteWindows();
};
