// CSwitchViewDoc, the document of the switch view: the switch's ports with
// what is attached to them, collected from the switch's topology and
// show-nodes tables, and one statistics pop-up for the switch; it drives
// the view's list and graph panes. One thread only.
#pragma once

#include "korvel/viewdoc.h"

class CDCEng;

class CSwitchViewDoc : public CDeviceViewDoc {
 public:
  explicit CSwitchViewDoc(const NETADDR* addr);
  ~CSwitchViewDoc() override;

  int Attach(int restart) override;
  int Validate(int mode) override;
  void Restart(int flag) override;
  void ClosePopups() override;
  int RefreshViews() override;
  int OnCollectionDone() override;

  DWORD m_dwPopup = 0;
  CDCEng* m_pEngine = nullptr;
  WORD m_wTopoId = 0;
  WORD m_wNodesId = 0;
  WORD m_wTopoDone = 0;
  WORD m_wNodesDone = 0;
  HGLOBAL m_hNodesSet{};
  HGLOBAL m_hNodesRows{};
  WORD m_wNodesCount = 0;
  HGLOBAL m_hTopoSet{};
  HGLOBAL m_hTopoRows{};
  WORD m_wTopoCount = 0;
  BOOL m_bContinue = FALSE;
  HGLOBAL m_hSaved{};

  static UINT s_wmTopo, s_wmNodes;

 protected:
  afx_msg LRESULT OnTopoReply(WPARAM code, LPARAM lp);
  afx_msg LRESULT OnNodesReply(WPARAM code, LPARAM lp);
  DECLARE_MESSAGE_MAP()

 private:
  int Request(bool topology);
  bool TakeWalkReply(bool topology, WPARAM code, LPARAM lp);
  // What a collection left: the pop-up, the graphs, the list rows, the
  // device table, the rows, the requests and the done flags.
  void ClearCollection();
  std::string m_strObjects[2];
  WORD m_wObjects[2] = {};
};
