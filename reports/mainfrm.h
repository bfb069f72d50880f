// CMainFrame: the only top-level window of `reports` and its link to the
// data collection service. For now it fetches the collection's data block
// at start-up (FetchData), keeps it as the shown block, takes the first
// live block in its place and frees the shown block when it goes; the
// panes, bars and commands come with the table and the charts.
#pragma once

#include "platform/afx/frame.h"

namespace reports {

constexpr int kFetchOk = 100;
constexpr int kFetchFailed = -91;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  CMainFrame();
  ~CMainFrame() override;

  // The first fetch: kFetchOk, or kFetchFailed after the frame released its
  // block and destroyed its window (the object is then gone).
  int FetchData();

  HGLOBAL m_hData{};      // the shown block, 0 = none
  WORD m_bLive = 0;       // the collection is live
  WORD m_bFirstLive = 0;  // the first live block was taken
  // The table pane's caption: "Statistics - " the address text and the
  // block name.
  CString m_strTableCaption;

 protected:
  void SetTableCaption();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnDataLive(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

}  // namespace reports
