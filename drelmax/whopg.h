// The pages of the node access wizard, and the action page the KelSecure
// wizard shares: CLocationPage (component, port and segment; q4 without
// segment), CActionPage (the action on a violation) and CNodeMacPage (the
// MAC addresses allowed or not allowed there, typed or picked from the
// target's show-node list; q4 without access type, "Store" for "Add").
//
// The pages read boards, ports and segments through the configuration
// worker the wizard hands them and hold no security data of their own.
// Back and Next set the navigation value (-1, 1), take the controls'
// values and post the wizard's page-change message; Finish of the MAC page
// posts a new entry (-2), Add the entry change. Every Exit posts "KELSECURE
// WIZ ENTRY DONE" to the wizard and takes the cancel path; Help opens help
// context 11. One thread only.
#pragma once

#include <string>

#include "drelmax/wizard.h"
#include "include/corvan.h"

class CDevCfgProcess;
class CShowNodeTable;

// The messages the pages post to their wizard (wParam 0, lParam 0).
extern const UINT WM_KS_ENAWIZ_NEW_ENTRY, WM_KS_ENAWIZ_PAGE_CHANGE, WM_KS_HOSTWIZ_PAGE_CHANGE,
    WM_KS_PAGE_ENTRY_CHANGE, WM_KS_PAGE_ENTRY_DONE;

// The help context of every wizard page.
constexpr DWORD WZ_HELP_CONTEXT = 11;

// A typed MAC address: empty, or 12 hexadecimal digits (made upper-case).
// FALSE for anything else.
BOOL NormalizeMacText(std::string& mac);

// The base of the wizards' pages: Exit (any id), Help.
class CSecWizardPage : public CWizardPage {
 public:
  CSecWizardPage(UINT template_id, UINT exit_id, UINT help_id);
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  // Sets the navigation value, takes the controls' values and posts the
  // message; FALSE (nothing posted) when the values do not validate.
  BOOL Go(short navigation, UINT message);

 private:
  UINT m_nExitId, m_nHelpId;
};

class CLocationPage : public CSecWizardPage {
 public:
  explicit CLocationPage(UINT template_id = 103);

  virtual void InitLocation(CDevCfgProcess* worker, const char* all, DWORD data, const BYTE* entry);
  // The selected component's and port's item data. A port text typed into
  // an editable port combo selects the item it names; FALSE (and a beep)
  // when it names none.
  virtual BOOL GetLocation(WORD* slot, WORD* port);
  virtual void GetSegment(char* text, WORD* type, WORD* segment);
  virtual void FillSegments(const BYTE* entry, WORD type, WORD segment);
  virtual void ResetPorts();

 protected:
  CLocationPage(UINT template_id, UINT component_id, UINT port_id, UINT exit_id, UINT next_id, UINT help_id);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  HWND Combo(UINT id) const;
  // The boards offered after "All", and the message of Next.
  virtual void FillBoards(HWND component);
  virtual UINT NextMessage() const;

  UINT m_nComponentId, m_nPortId, m_nNextId;
  CDevCfgProcess* m_pWorker = nullptr;
  char m_szAll[41] = {};
  DWORD m_dwAllData = 0;
};

class CQ4LocationPage : public CLocationPage {
 public:
  CQ4LocationPage() : CLocationPage(116) {}
  void GetSegment(char* text, WORD* type, WORD* segment) override;
  void FillSegments(const BYTE* entry, WORD type, WORD segment) override;
};

class CActionPage : public CSecWizardPage {
 public:
  // Dialog 105 (node access wizard: Back, Next) or 113 (KelSecure wizard:
  // Back, Finish).
  explicit CActionPage(UINT template_id);
  virtual void GetActionText(char* out, int size);
  HWND ActionCombo() const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CNodeMacPage : public CSecWizardPage {
 public:
  explicit CNodeMacPage(UINT template_id = 104);
  ~CNodeMacPage() override;

  virtual void FillAccessTypes(const void* list, WORD word);
  virtual void GetAccessEnum(char* out);
  // The access type text the node rows carry.
  virtual std::string AccessTypeText();
  // The node input list: the selected show-node rows in selection order,
  // then the typed MAC; 0 when memory is short (KT003).
  virtual HGLOBAL BuildNodeBlock();
  virtual void SetTargetAddress(const NETADDR* addr);

  // Takes the typed MAC; FALSE, after KT004, when it is not a MAC.
  BOOL TakeMac();
  const std::string& Mac() const { return m_strMac; }

  // Shows the target and makes the show-node table on the sheet, which
  // reads the target's nodes at once.
  BOOL OnInitDialog() override;
  // The page's show-node table; null before the page is first shown or
  // when it could not be made.
  CShowNodeTable* ShowNodes() const { return m_pShowNodes; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnValidateShowNodes();

  std::string m_strMac;
  NETADDR m_addrTarget{};
  CShowNodeTable* m_pShowNodes = nullptr;
};

class CQ4NodeMacPage : public CNodeMacPage {
 public:
  CQ4NodeMacPage() : CNodeMacPage(117) {}
  // The page has no access type: the nodes a q4 agent keeps are allowed.
  void FillAccessTypes(const void* list, WORD word) override;
  void GetAccessEnum(char* out) override;
  std::string AccessTypeText() override;
};
