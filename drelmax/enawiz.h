// The node access wizard: a location of the hub (component, port and
// segment), the action on a violation and the MAC addresses allowed or not
// allowed there, one page at a time (CEnetNodeAccessWizard for q7 agents,
// CQ4EnetNodeAccessWizard with the q4 location and MAC pages).
//
// Each Add hands the main frame one SecureEntry and its node input list:
// the profile picks the secure type of soft intrusion and the chosen action
// (the copy's type is cleared first; when nothing matches, a box says so and
// nothing is handed over), the block is sent with "KELSECURE ENTRY CHANGE"
// and the frame takes it at once. Once the frame gives the entry its list
// row, later Adds for the same location refresh that entry (state 4); a
// refused location stays new. Finish starts a fresh entry on the first page
// and drops a node list that no Add took. Every close, by Exit or the
// window's own Close, tells the frame "KELSECURE WIZ ENTRY DONE" once; the
// frame deletes the wizard, which frees the text lists, blocks and pages.
// One thread only.
#pragma once

#include <memory>

#include "drelmax/secwnds.h"
#include "drelmax/sectable.h"
#include "drelmax/whopg.h"
#include "drelmax/wizard.h"

class CDevCfgProcess;
class CQ7SecureProfile;

class CEnetNodeAccessWizard : public CWizard, public CSecWindowLink {
  DECLARE_DYNAMIC(CEnetNodeAccessWizard)

 public:
  explicit CEnetNodeAccessWizard(CWnd* frame);
  ~CEnetNodeAccessWizard() override;

  // The two text lists of the frame (access types, actions): kept, freed
  // with the wizard.
  virtual void SetTextLists(HGLOBAL access_types, WORD access_word, HGLOBAL actions, WORD action_word);
  HGLOBAL TakeEntryBlock() override;
  virtual void SetupPages(CDevCfgProcess* worker, CQ7SecureProfile* profile, HGLOBAL option_table,
                          const BYTE* entry_template);
  virtual void SetTargetAddress(const NETADDR* addr);
  HGLOBAL TakeNodeInfo(WORD* segment_type, WORD* segment, char* segment_text, char* access_enum) override;
  void SetListRow(LONG row) override;
  LONG GetListRow() override;
  virtual void NotifyEntryChange();

  CWnd* Window() override { return this; }

  // Tests.
  const BYTE* EntryCopy() const { return m_entry; }
  CLocationPage* LocationPage() const { return m_pLocation.get(); }
  CActionPage* ActionPage() { return &m_action; }
  CNodeMacPage* MacPage() const { return m_pMac.get(); }

 protected:
  virtual std::unique_ptr<CLocationPage> MakeLocationPage();
  virtual std::unique_ptr<CNodeMacPage> MakeMacPage();

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnClose();
  afx_msg LRESULT OnNewEntry(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPageChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEntryChange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnEntryDone(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillCurrentPage();
  void FreeNodeBlock();
  BOOL BuildNodes();

  std::unique_ptr<CLocationPage> m_pLocation;
  std::unique_ptr<CNodeMacPage> m_pMac;
  CActionPage m_action{105};
  BYTE m_entry[secentry::kSize] = {};
  HGLOBAL m_hEntryBlock{};
  HGLOBAL m_hAccessTypes{};
  WORD m_wAccessWord = 0;
  HGLOBAL m_hActions{};
  WORD m_wActionWord = 0;
  char m_szAccessEnum[26] = {};
  NETADDR m_addrTarget{};
  HGLOBAL m_hNodeBlock{};
  CDevCfgProcess* m_pWorker = nullptr;
  CQ7SecureProfile* m_pProfile = nullptr;
  HGLOBAL m_hOptionTable{};
  WORD m_nSegment = 0;
  WORD m_nSegmentType = 0;
  char m_szSegment[41] = {};
  char m_szAll[41] = {};
  BOOL m_bDoneSent = FALSE;
};

class CQ4EnetNodeAccessWizard : public CEnetNodeAccessWizard {
 public:
  explicit CQ4EnetNodeAccessWizard(CWnd* frame) : CEnetNodeAccessWizard(frame) {}

 protected:
  std::unique_ptr<CLocationPage> MakeLocationPage() override;
  std::unique_ptr<CNodeMacPage> MakeMacPage() override;
};
