// Two small modal dialogs: CSecureTypeDlg (114), the secure types of the
// agent's security profile in a grid, where a person renames them (the
// names are drelmax.ini settings, so every list and combo box shows the new
// name; a rename is written at once and stays after Cancel), and
// CWizardSelectDlg (106), which asks which wizard Wizard Add starts. Both
// live on their caller's stack for one modal run. One thread only.
#pragma once

#include "drelmax/spreadvw.h"
#include "platform/afx/dialog.h"

class CQ7SecureProfile;

// The longest name the edit field takes; names are kept to 20 characters.
constexpr int ST_EDIT_MAX = 50;

class CSecureTypeDlg : public CDialog {
 public:
  explicit CSecureTypeDlg(CWnd* parent = nullptr);

  virtual void SetProfile(CQ7SecureProfile* profile, int filter);
  // The name the dialog ended with (at most 20 characters).
  virtual void GetName(char* out);
  virtual void FillList();
  virtual void OnRowSelected();

  BOOL OnInitDialog() override;
  void OnOK() override;

  CSpreadGrid& Grid() { return m_grid; }
  LONG CurrentRow() const { return m_nCurrentRow; }
  BOOL NameEdited() const { return m_bNameEdited; }

  // Messages of the dialog; a posted one runs OnRowSelected after an arrow
  // key has moved the selection.
  static const UINT WM_ROW_MOVED;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnGridClick(UINT id, int index, CWnd* control, void* params);
  afx_msg void OnGridKeyDown(UINT id, int index, CWnd* control, void* params);
  afx_msg LRESULT OnRowMoved(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void OnRename();

  CWnd m_edit;
  CString m_strName;
  CVBControl* m_pSheet = nullptr;
  CSpreadGrid m_grid;
  BOOL m_bNameEdited = FALSE;
  CQ7SecureProfile* m_pProfile = nullptr;
  int m_nFilter = 0;
  LONG m_nCurrentRow = 0;
};

// Choices of the wizard selection.
constexpr WORD WS_CHOICE_CANCEL = 1;
constexpr WORD WS_CHOICE_NODE_ACCESS = 2;
constexpr WORD WS_CHOICE_HOST = 3;

class CWizardSelectDlg : public CDialog {
 public:
  explicit CWizardSelectDlg(CWnd* parent = nullptr);
  virtual WORD GetChoice() const { return m_nChoice; }
  void OnCancel() override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  WORD m_nChoice = WS_CHOICE_CANCEL;
};
