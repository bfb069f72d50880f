// CMainFrame: the only top-level window of `reports` and its link to the
// data collection service. It lays out the chart pane over the statistics
// table (a static splitter), carries the tool bar with the table-group
// list and the status bar, owns the data block the table shows, fetches it
// at start-up and on Update, takes live blocks from "wm_TRAWLData_Live",
// fills the group list from the block and reports.ini, routes the chart,
// table and print commands to the panes and has the service write export
// files. One thread only.
#pragma once

#include "common/toolbarx.h"
#include "platform/afx/frame.h"
#include "platform/afx/gdiobj.h"
#include "platform/afx/splitter.h"
#include "platform/afx/statbar.h"

namespace reports {

constexpr int kFetchOk = 100;
constexpr int kFetchFailed = -91;

class CListView;
class CReprView;

// The tool bar with the table-group drop-down list (32798) in the place of
// its button 14.
class CGroupToolBar : public CToolBarEx {
 public:
  CWnd m_list;
  CFont m_font;
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  BOOL LoadFrame(UINT nIDResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                 CCreateContext* context = nullptr) override;

  // The first fetch: kFetchOk, or kFetchFailed after the frame released its
  // block and destroyed its window (the object is then gone).
  int FetchData();
  // The group list from the shown block and reports.ini.
  void FillGroupCombo();

  CListView* m_pTableView = nullptr;  // lower pane
  CReprView* m_pChartView = nullptr;  // upper pane
  CStatusBar m_wndStatusBar;
  CGroupToolBar m_wndToolBar;
  WORD m_bFontMade = 0;
  CSplitterWnd m_wndSplitter;
  HGLOBAL m_hData{};      // the shown block, 0 = none
  WORD m_bDelta = 0;
  WORD m_bAbsolute = 1;
  WORD m_bLive = 0;       // the collection is live
  WORD m_bFirstLive = 0;  // the first live block was taken
  WORD m_bStop = 0;       // later live messages are ignored
  // The table pane's caption: "Statistics - " the address text and the
  // block name.
  CString m_strTableCaption;

  // The table-group list.
  HWND GroupList() const { return m_wndToolBar.m_list.m_hWnd; }

 protected:
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  void SetTableCaption();
  // Back to Acc columns and the first group after a refill.
  void AfterRefill();

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnDataLive(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSystemShutdown(WPARAM wParam, LPARAM lParam);
  afx_msg void OnEndSession(BOOL ending);
  afx_msg void OnSysColorChange();
  afx_msg void OnSelectGroup();
  afx_msg void OnGraphLine();
  afx_msg void OnGraphBar();
  afx_msg void OnGraphPie();
  afx_msg void OnShowDelta();
  afx_msg void OnShowAbsolute();
  afx_msg void OnUpdateTable();
  afx_msg void OnCreateGroup();
  afx_msg void OnFileSave();
  afx_msg void OnFilePrint();
  afx_msg void OnFilePrintPreview();
  afx_msg void OnUpdateLine(CCmdUI* ui);
  afx_msg void OnUpdateRowChart(CCmdUI* ui);
  afx_msg void OnUpdateDelta(CCmdUI* ui);
  afx_msg void OnUpdateAbsolute(CCmdUI* ui);
  afx_msg void OnUpdateUpdate(CCmdUI* ui);
  afx_msg void OnUpdateAlways(CCmdUI* ui);
  DECLARE_MESSAGE_MAP()
};

// The exported callback of the service: status 2 stops the live rows
// (answer 0); any other status answers 1. Only the last argument is read.
int BTRAWLDATARESP(WORD, WORD, WORD, WORD status);

}  // namespace reports
