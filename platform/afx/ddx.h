// Dialog data exchange and validation: the DDX_ and DDV_ calls that a
// window's DoDataExchange makes, and the CDataExchange they share.
//
// UpdateData(FALSE) runs DoDataExchange to fill the controls from the
// object's members; UpdateData(TRUE) runs it to read them back and check
// them. A DDX_ call prepares its control (the last prepared control is the
// one a following DDV_ call checks); a value that cannot be read, or a DDV_
// check that fails, shows the class library's standard prompt ("Please
// enter an integer.", ...) in a message box, gives the focus back to that
// control (an edit control gets its text selected) and throws
// CUserException, which UpdateData turns into FALSE. The DDV_ checks only
// act when reading, except DDV_MaxChars, which also limits the edit
// control's text when filling. Numbers are written as the class library
// writes them ("%d", "%u", "%ld", floats with 6 and doubles with 15
// significant digits) and read strictly: optional spaces around, a sign,
// digits (and for real numbers a fraction and an exponent), nothing else,
// and within the member's range.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dlg_wnd, BOOL save_and_validate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members, with checks
  CWnd* m_pDlgWnd;          // the dialog (or form) whose controls these are

  // The control with that id, which later checks refer to; null when the
  // dialog has none (the exchange for it is then skipped).
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // The check failed (the user was told): the focus goes back to the last
  // prepared control and CUserException is thrown.
  [[noreturn]] void Fail();

  HWND m_hWndLastControl;
  BOOL m_bEditLastControl = FALSE;
};

// The window whose control notifications are held back while UpdateData
// runs for it (null: none).
HWND AfxLockoutNotifyWindow();

// Text of an edit (or any) control.
void DDX_Text(CDataExchange* dx, int nIDC, int& value);
void DDX_Text(CDataExchange* dx, int nIDC, UINT& value);
void DDX_Text(CDataExchange* dx, int nIDC, long& value);
void DDX_Text(CDataExchange* dx, int nIDC, unsigned long& value);
void DDX_Text(CDataExchange* dx, int nIDC, short& value);
void DDX_Text(CDataExchange* dx, int nIDC, unsigned short& value);
void DDX_Text(CDataExchange* dx, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* dx, int nIDC, float& value);
void DDX_Text(CDataExchange* dx, int nIDC, double& value);
void DDX_Text(CDataExchange* dx, int nIDC, CString& value);
// A NUL-terminated buffer of `size` bytes; longer text is cut to fit.
void DDX_Text(CDataExchange* dx, int nIDC, char* buffer, int size);

// Subclasses the control into `control` the first time (its messages then
// go through the object's message map).
void DDX_Control(CDataExchange* dx, int nIDC, CWnd& control);
// A check box's state: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* dx, int nIDC, int& value);
// The radio button checked in the group that starts with control nIDC: its
// index among the group's radio buttons, -1 for none.
void DDX_Radio(CDataExchange* dx, int nIDC, int& value);
// The selection of a list box or combo box by index (-1: none), or by text
// (filling selects the first item that begins with the text; the Exact
// forms want the whole text). A combo box with an edit field takes text
// that no item has.
void DDX_LBIndex(CDataExchange* dx, int nIDC, int& index);
void DDX_LBString(CDataExchange* dx, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* dx, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* dx, int nIDC, int& index);
void DDX_CBString(CDataExchange* dx, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* dx, int nIDC, CString& value);

// Range checks of the value the DDX_ call before them read.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max);
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD min, DWORD max);
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max);
void DDV_MinMaxFloat(CDataExchange* dx, float value, float min, float max);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max);
// At most max_chars characters.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int max_chars);
