// The load balance dialogs of korvel. So far the domain selection dialog
// (template 1001, "Switch Domains") that the main frame's PickDomain runs:
// the names of the switch configuration result's domains, an unnamed one
// as "<No Name>"; OK without a choice says LV-014 and stays open. It
// centres itself on the main frame. One thread only.
#pragma once

#include "platform/afx/dialog.h"

class CDomainSelDlg : public CDialog {
 public:
  CDomainSelDlg() : CDialog(1001) {}
  // After OK: the text of the chosen entry.
  CString m_strName;

  BOOL OnInitDialog() override;
  void OnOK() override;
};
