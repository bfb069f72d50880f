// CCmdDlg: the device dialog 1012 ("Curvalog", group "Device Information")
// that the trend mode shows when the command line leaves out the address
// or the device type: the address text in edit 1013, the known device
// types (the strings 201 to 218 that exist) in drop-down list 1014.
#pragma once

#include <string>

#include "platform/afx/dialog.h"

namespace reports {

class CCmdDlg : public CDialog {
 public:
  // Preset with the address text and the device type.
  CCmdDlg(const char* addr_text, WORD dev_type, CWnd* parent = nullptr);

  // After OK: the edit's text (at most 25 characters) and the device type
  // (the selected entry's, 19 for an entry of no known text, unchanged
  // without a selection).
  std::string m_strAddr;
  WORD m_wDevType;

  BOOL OnInitDialog() override;
  void OnOK() override;
};

}  // namespace reports
