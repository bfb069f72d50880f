// CCmdDlg, the device dialog of the trend mode. See cmddlg.h.
#include "reports/cmddlg.h"

#include <cstring>

#include "platform/afx/app.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/wndpos.h"
#include "reports/reprapp.h"
#include "reports/resource.h"

namespace reports {
namespace {

// The text of string `id` of the resource module; empty when there is none.
std::string TypeText(UINT id) {
  // LoadString cuts a longer text to 63 characters and a NUL. OnOK loads the strings through this
  // same function, so a cut entry still compares equal to its string.
  char buf[64];
  return ::LoadString(AfxGetResourceHandle(), id, buf, static_cast<int>(sizeof buf)) > 0 ? buf : "";
}

}  // namespace

// The two fields are input and result at once: AskDeviceInfo presets them and reads them back
// after IDOK. A type of 0 means that none is known yet.
CCmdDlg::CCmdDlg(const char* addr_text, WORD dev_type, CWnd* parent)
    : CDialog(IDD_CMDDLG, parent), m_strAddr(addr_text ? addr_text : ""), m_wDevType(dev_type) {}

BOOL CCmdDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Centred on the screen, whatever window owns it.
  RECT r;
  ::GetWindowRect(m_hWnd, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  ::SetWindowPos(m_hWnd, HWND{}, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2, (::GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND edit = ::GetDlgItem(m_hWnd, IDC_NETADDR);
  ::SendMessage(edit, EM_LIMITTEXT, kAddrTextMax, 0);
  ::SetWindowText(edit, m_strAddr.c_str());
  HWND list = ::GetDlgItem(m_hWnd, IDC_DEVTYPE);
  // index counts the entries added, not the ids, because ids without a string are skipped: if the
  // second id has none, the third becomes entry 1. When selected stays -1, CB_SETCURSEL leaves the
  // box without a selection.
  int selected = -1, index = 0;
  for (UINT id = IDS_DEVTYPE_FIRST; id <= IDS_DEVTYPE_LAST; ++id) {
    const std::string text = TypeText(id);
    if (text.empty()) continue;
    ::SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (m_wDevType != 0 && id == IDS_DEVTYPE_BASE + m_wDevType) selected = index;
    ++index;
  }
  ::SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  return TRUE;
}

void CCmdDlg::OnOK() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_DEVTYPE);
  const LRESULT sel = ::SendMessage(list, CB_GETCURSEL, 0, 0);
  if (sel != CB_ERR) {
    char text[64] = {};
    if (::SendMessage(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) < static_cast<LRESULT>(sizeof text))
      ::SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
    // Set before the search so that it stands when no string matches. The entry is matched by its
    // text because its position no longer gives the id once an id was skipped.
    m_wDevType = 19;
    for (UINT id = IDS_DEVTYPE_FIRST; id <= IDS_DEVTYPE_LAST; ++id) {
      const std::string known = TypeText(id);
      if (!known.empty() && known == text) {
        m_wDevType = static_cast<WORD>(id - IDS_DEVTYPE_BASE);
        break;
      }
    }
  }
  // One byte more than the edit's limit, for the NUL. The text is not checked here; AskDeviceInfo
  // parses it and fails on an empty address.
  char addr[kAddrTextMax + 1] = {};
  ::GetWindowText(::GetDlgItem(m_hWnd, IDC_NETADDR), addr, static_cast<int>(sizeof addr));
  m_strAddr = addr;
  EndDialog(IDOK);
}

}  // namespace reports
