// CSecureTypeDlg and CWizardSelectDlg, and the profile's run of the secure
// type dialog. See sectypdlg.h.
#include "drelmax/sectypdlg.h"

#include <cstring>

#include "drelmax/dlgres.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "drelmax/viewres.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/controls.h"
#include "platform/win/host.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

// Shows the secure types of a profile as grid rows and renames the selected one through an edit
// field; a second dialog turns two buttons into a choice. SetProfile has to come before the modal
// run, because OnInitDialog fills the grid from that profile. Clicks and arrow keys lead to
// OnRowSelected, which loads the stored name into the edit field. m_bNameEdited notes typing since
// then, and OnOK uses it to decide whether to ask about saving.
constexpr LONG kModeSingle = 3;
constexpr short kKeyUp = 0x26;
constexpr short kKeyDown = 0x28;

}  // namespace

const UINT CSecureTypeDlg::WM_ROW_MOVED = WM_USER + 0x114;

BEGIN_MESSAGE_MAP(CSecureTypeDlg, CDialog)
ON_VBXEVENT(drelmax::SS_CLICK, drelmax::IDC_STYPE_SHEET, OnGridClick)
ON_VBXEVENT(drelmax::SS_KEYDOWN, drelmax::IDC_STYPE_SHEET, OnGridKeyDown)
ON_MESSAGE(CSecureTypeDlg::WM_ROW_MOVED, OnRowMoved)
END_MESSAGE_MAP()

CSecureTypeDlg::CSecureTypeDlg(CWnd* parent) : CDialog(drelmax::IDD_SECURE_TYPE, parent) {}

void CSecureTypeDlg::SetProfile(CQ7SecureProfile* profile, int filter) {
  m_pProfile = profile;
  m_nFilter = filter;
}

// The buffer needs SP_NAME_MAX + 1 bytes. strncpy writes no terminator when the name fills the
// limit, so the last byte is set by hand.
void CSecureTypeDlg::GetName(char* out) {
  if (!out) return;
  std::strncpy(out, m_strName.operator const char*(), SP_NAME_MAX);
  out[SP_NAME_MAX] = '\0';
}

void CSecureTypeDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, static_cast<int>(drelmax::IDC_STYPE_NAME), m_edit);
  DDX_Text(dx, static_cast<int>(drelmax::IDC_STYPE_NAME), m_strName);
  DDV_MaxChars(dx, m_strName, ST_EDIT_MAX);
}

BOOL CSecureTypeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_pSheet = static_cast<CVBControl*>(GetDlgItem(static_cast<int>(drelmax::IDC_STYPE_SHEET)));
  m_grid.InitGrid(m_pSheet, kModeSingle, drelmax::IDS_INI_FILE, drelmax::IDS_LAYOUT_SECURE_TYPE);
  FillList();
  m_bNameEdited = FALSE;
  return TRUE;
}

void CSecureTypeDlg::FillList() {
  if (!m_pProfile) return;
  WORD id = 1;
  CString name;
  while (m_pProfile->NextSecureType(m_nFilter, name, &id) == 0) {
    CString text;
    if (m_pProfile->FormatSecureType(id, text) != 0) continue;
    LONG row = 0;
    m_grid.AddRow(&row, text.operator const char*());
    // The item data is the type id, so a selected row leads back to its type without reading the
    // row's text.
    m_grid.SetRowItemData(row, id);
  }
}

void CSecureTypeDlg::OnRowSelected() {
  const LONG row = m_grid.SelModeIndex().GetNum();
  if (row < 1 || !m_pProfile) return;
  m_nCurrentRow = row;
  const WORD id = static_cast<WORD>(m_grid.GetRowItemData(row));
  CString name;
  m_pProfile->GetSecureTypeName(id, name);
  m_strName = name;
  ::SetWindowText(::GetDlgItem(m_hWnd, static_cast<int>(drelmax::IDC_STYPE_NAME)), name.operator const char*());
  // Setting the text raises EN_CHANGE, which OnCommand takes as typing, so the flag is cleared
  // after it and not before.
  m_bNameEdited = FALSE;
}

// A click on the current row does nothing, so a name being typed there is not overwritten by the
// stored one.
void CSecureTypeDlg::OnGridClick(UINT, int, CWnd*, void* params) {
  const LONG row = AfxEventParam<LONG>(params, 0);
  if (row >= 1 && row != m_nCurrentRow) OnRowSelected();
}

void CSecureTypeDlg::OnGridKeyDown(UINT, int, CWnd*, void* params) {
  const short key = AfxEventParam<short>(params, 1);
  // The grid moves the selection after this event: the row is read then.
  if (key == kKeyUp || key == kKeyDown) PostMessage(WM_ROW_MOVED);
}

LRESULT CSecureTypeDlg::OnRowMoved(WPARAM, LPARAM) {
  OnRowSelected();
  return 0;
}

// The name goes to the profile first and the row is then formatted from the profile, so the grid
// shows what was stored.
void CSecureTypeDlg::OnRename() {
  const LONG row = m_grid.SelModeIndex().GetNum();
  if (row < 1 || !m_pProfile) return;
  if (!UpdateData(TRUE)) return;
  const WORD id = static_cast<WORD>(m_grid.GetRowItemData(row));
  // Every reader of the names takes 20 characters.
  std::string name = m_strName.operator const char*();
  if (name.size() > SP_NAME_MAX) name.resize(SP_NAME_MAX);
  m_pProfile->SetSecureTypeName(id, name.c_str());
  m_bNameEdited = FALSE;
  CString text;
  if (m_pProfile->FormatSecureType(id, text) == 0) {
    m_grid.SetRowText(row, text.operator const char*());
    m_grid.SetRowItemData(row, id);
  }
}

BOOL CSecureTypeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  // The notification code is the high word of lParam and the control id is in wParam; both dialogs
  // here unpack it this way.
  const WORD code = HIWORD(static_cast<DWORD>(lParam));
  if (id == drelmax::IDC_STYPE_NAME && code == EN_CHANGE) {
    m_bNameEdited = TRUE;
    return TRUE;
  }
  if (id == drelmax::IDC_STYPE_RENAME && code == BN_CLICKED) {
    OnRename();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// On Yes, OnRename reads the field itself. The other paths read it here, so GetName returns the
// typed text even when the profile keeps the old name.
void CSecureTypeDlg::OnOK() {
  if (m_grid.SelModeIndex().GetNum() >= 1 && m_bNameEdited) {
    if (drelmax::ShowMessage(this, drelmax::IDS_ASK_SAVE_NAME, drelmax::IDS_TITLE, MB_ICONEXCLAMATION | MB_YESNO) ==
        IDYES)
      OnRename();
    else
      UpdateData(TRUE);
  } else {
    UpdateData(TRUE);
  }
  EndDialog(IDOK);
}

int CQ7SecureProfile::RunSecureTypeDialog(char* name, int filter, CWnd* parent) {
  CSecureTypeDlg dlg(parent);
  dlg.SetProfile(this, filter);
  const int result = dlg.DoModal();
  // After Cancel the caller's buffer is left as it was.
  if (result == IDOK && name) dlg.GetName(name);
  return result;
}

CWizardSelectDlg::CWizardSelectDlg(CWnd* parent) : CDialog(drelmax::IDD_WIZARD_SELECT, parent) {}

BOOL CWizardSelectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  if (HIWORD(static_cast<DWORD>(lParam)) == BN_CLICKED && (id == drelmax::IDC_WIZSEL_NODE || id == drelmax::IDC_WIZSEL_HOST)) {
    m_nChoice = id == drelmax::IDC_WIZSEL_NODE ? WS_CHOICE_NODE_ACCESS : WS_CHOICE_HOST;
    EndDialog(m_nChoice);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// IDCANCEL is 2, the same number as WS_CHOICE_NODE_ACCESS, so GetChoice and not the modal result
// tells the two apart.
void CWizardSelectDlg::OnCancel() {
  m_nChoice = WS_CHOICE_CANCEL;
  EndDialog(IDCANCEL);
}
