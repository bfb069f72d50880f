// CStatusViewDlg. See statvdlg.h.
#include "drelmax/statvdlg.h"

#include <new>
#include <string>

#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/nsecsts.h"
#include "drelmax/resource.h"
#include "drelmax/viewres.h"
#include "platform/afx/app.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

namespace {
// Shows a table in a modeless window and takes it down in two steps. The constructor stores the
// borrowed pointers and creates the window, which runs OnInitDialog and starts the table. Closing
// destroys the window at once, while the object lives until the frame handles the posted message.
constexpr int kSelector = 3;
}  // namespace

BEGIN_MESSAGE_MAP(CStatusViewDlg, CDialog)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CStatusViewDlg::CStatusViewDlg(CWnd* frame, const NETADDR* target, CAgentSrv* server, HGLOBAL option_table,
                               CQ7SecureProfile* profile, CDevCfgProcess* worker)
    : m_pAgentSrv(server), m_hOptionTable(option_table), m_pProfile(profile), m_pDevCfg(worker), m_pFrame(frame) {
  if (target) vAssignAddr(&m_target, target);
  // Made before Create, because OnInitDialog runs inside that call and uses it.
  m_pTable = new (std::nothrow) CSecurityStatusTable;
  Create(drelmax::IDD_STATUS_VIEW, frame);
  if (!m_hWnd) return;
  char caption[128] = {};
  LoadString(AfxGetResourceHandle(), drelmax::IDS_STATUS_CAPTION, caption, sizeof caption);
  char address[32] = {};
  vAddrToText(&m_target, address);
  SetWindowText((std::string(caption) + " - " + address).c_str());
}

CStatusViewDlg::~CStatusViewDlg() {
  delete m_pTable;
  m_pTable = nullptr;
  // After OnClose the handle is already null, so the window is not destroyed twice.
  if (m_hWnd) DestroyWindow();
}

BOOL CStatusViewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pSheet = static_cast<CVBControl*>(GetDlgItem(static_cast<int>(drelmax::IDC_STATUS_SHEET)));
  if (m_pTable)
    m_pTable->Start(this, m_pAgentSrv, m_pSheet, &m_target, kSelector, drelmax::IDS_INI_FILE,
                    drelmax::IDS_LAYOUT_STATUS, m_hOptionTable, m_pProfile, m_pDevCfg);
  return TRUE;
}

void CStatusViewDlg::OnCancel() { PostMessage(WM_CLOSE); }

void CStatusViewDlg::OnClose() {
  // Posted, not sent: the frame may delete this object only after the handler has returned.
  if (m_pFrame && ::IsWindow(m_pFrame->m_hWnd)) ::PostMessage(m_pFrame->m_hWnd, WM_KS_STATUS_CLOSE, 0, 0);
  // A dialog's own close would come back here as Cancel: the window goes now.
  DestroyWindow();
}
