// CDialog: a dialog box from a template, run modally or modeless, with its
// data moved in and out of the object's members by dialog data exchange.
//
// The object is attached to the dialog window when the window is made,
// before WM_INITDIALOG, so the message map sees every message of the dialog
// (WM_INITDIALOG becomes OnInitDialog, IDOK and IDCANCEL are commands that
// reach OnOK and OnCancel). DoModal runs the platform's DialogBox: the owner
// (the parent's top-level window, else the main window) is disabled; each
// message of the modal loop first passes PreTranslateMessage of the window
// it is for and its parents; each idle turn sends WM_ENTERIDLE to the owner
// and then WM_KICKIDLE to the dialog (a dialog without an owner gets no
// idle messages). Create makes a modeless dialog whose keys are handled by
// its PreTranslateMessage (the application's loop calls it). A pop-up
// dialog that neither moves nor shows itself in OnInitDialog is centred
// over its owner. The dialog, its static controls and buttons take the
// application's dialog colours once SetDialogBkColor chose some.
// Templates come from the resource module (AfxGetResourceHandle); a
// template given as data (the Indirect calls) is used as it is. While
// UpdateData fills the controls, their notifications are not dispatched.
#pragma once

#include <string>

#include "platform/afx/ddx.h"
#include "platform/afx/wmmap.h"
#include "platform/afx/wnd.h"
#include "platform/win/dialog.h"

class CDC;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  // A dialog on the template of that name (or number); parent null: the
  // application's main window.
  explicit CDialog(const char* template_name, CWnd* parent = nullptr);
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  // A modeless dialog still open is destroyed.
  ~CDialog() override;

  // Modeless: makes the dialog (shown when its template says WS_VISIBLE).
  // FALSE when the template is missing or the dialog could not be made.
  BOOL Create(const char* template_name, CWnd* parent = nullptr);
  BOOL Create(UINT template_id, CWnd* parent = nullptr);
  BOOL CreateIndirect(const win::DialogTemplate* dialog, CWnd* parent = nullptr);
  using CWnd::Create;
  // The template DoModal uses instead of the named one.
  BOOL InitModalIndirect(const win::DialogTemplate* dialog);

  // Runs the dialog and answers EndDialog's value; -1 when the template is
  // missing or the dialog could not be made.
  virtual int DoModal();
  // Ends the modal loop with the value (a modeless dialog is only hidden).
  void EndDialog(int result);

  // WM_INITDIALOG: fills the controls (UpdateData(FALSE)); TRUE lets the
  // dialog give the focus to its first tab stop.
  virtual BOOL OnInitDialog();
  // IDOK: reads and validates the controls, then EndDialog(IDOK); a failed
  // check keeps the dialog open. IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnOK();
  virtual void OnCancel();

  // The focus to the next (previous) tab stop, or to a control.
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  // The default push button: DM_SETDEFID / DM_GETDEFID (MAKELONG(id,
  // DC_HASDEFID)).
  void SetDefID(UINT id);
  DWORD GetDefID() const;
  // Dialog units to pixels with this dialog's font.
  void MapDialogRect(RECT* rect) const;

  // A modeless dialog handles its keys here (IsDialogMessage); in the modal
  // loop DialogBox does that itself.
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  // For classes that make their window another way (CFileDialog).
  CDialog();

  // The dialog background: the application's colour for the dialog and its
  // static and button controls, else the platform's default.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT ctl_color);

  std::string m_strTemplateName;                            // "#123" for a number, empty: none
  const win::DialogTemplate* m_lpDialogTemplate = nullptr;  // a template given as data
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;
  BOOL m_bModal = FALSE;  // DoModal is running

  DECLARE_MESSAGE_MAP()

 private:
  friend struct AfxDialogAccess;
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  const win::DialogTemplate* FindTemplate() const;
};
