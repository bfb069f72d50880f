// CStatusViewDlg, the modeless "Node Security Status View" (115) that View >
// Node Security Status opens: one spreadsheet control that its
// CSecurityStatusTable fills once, when the dialog opens. Close, Escape and
// the system close post "KELSECURE STATUS CLOSE" to the main frame, which
// deletes the dialog; the dialog deletes its own table and nothing of the
// frame's. A table that could not be made is never used. One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/afx/dialog.h"

class CAgentSrv;
class CDevCfgProcess;
class CQ7SecureProfile;
class CSecurityStatusTable;
class CVBControl;

class CStatusViewDlg : public CDialog {
 public:
  CStatusViewDlg(CWnd* frame, const NETADDR* target, CAgentSrv* server, HGLOBAL option_table,
                 CQ7SecureProfile* profile, CDevCfgProcess* worker);
  ~CStatusViewDlg() override;

  BOOL OnInitDialog() override;
  // Escape closes the view as Close does.
  void OnCancel() override;

  CSecurityStatusTable* Table() const { return m_pTable; }

 protected:
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

  CVBControl* m_pSheet = nullptr;
  CSecurityStatusTable* m_pTable = nullptr;
  CAgentSrv* m_pAgentSrv = nullptr;
  NETADDR m_target{};
  HGLOBAL m_hOptionTable{};
  CQ7SecureProfile* m_pProfile = nullptr;
  CDevCfgProcess* m_pDevCfg = nullptr;
  CWnd* m_pFrame = nullptr;
};
