// Dialog boxes: templates compiled in as C++ data, modeless and modal
// dialogs, the dialog manager's keyboard interface and the dialog item
// calls.
//
// A template (win::DialogTemplate) gives the dialog's style, caption, font
// and size and its controls, all in dialog units: a quarter of the font's
// average character width across and an eighth of its height down, so the
// layout follows the font. Templates are registered under a module and a
// name (as string tables are) or passed directly (the Indirect calls).
// Creating a dialog makes its window (class "#32770" unless the template
// names another), sends it WM_SETFONT, creates each control in template
// order (which is the tab order) with the dialog font, then sends
// WM_INITDIALOG; a dialog whose procedure answers TRUE gets the focus on its
// first tab stop. DialogBox disables the owner and runs a nested modal loop
// (messages pass through IsDialogMessage; WM_ENTERIDLE goes to the owner and
// the host gets Host::ModalLoopIdle when nothing waits) until EndDialog,
// then destroys the dialog and answers EndDialog's value; -1 when the dialog
// could not be made or the loop had nothing left that could ever arrive.
// IsDialogMessage moves the focus with Tab and the arrow keys, presses the
// default button on Enter (the focused push button, else DM_GETDEFID, else
// IDOK), answers Escape with IDCANCEL and clicks a control by its "&"
// mnemonic. One thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/resource.h"
#include "platform/win/windef.h"
#include "platform/win/window.h"

// A dialog procedure: TRUE when it handled the message. For WM_INITDIALOG
// (set the focus yourself: FALSE), WM_CTLCOLOR (a brush), WM_COMPAREITEM,
// WM_VKEYTOITEM, WM_CHARTOITEM and WM_QUERYDRAGICON the value itself is the
// answer; for the others DWL_MSGRESULT is.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
constexpr DWORD DS_ABSALIGN = 0x01;  // x, y are screen coordinates
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;     // the template names a font
constexpr DWORD DS_MODALFRAME = 0x80;  // a dialog frame (WS_EX_DLGMODALFRAME)
constexpr DWORD DS_NOIDLEMSG = 0x100;  // no WM_ENTERIDLE to the owner

// Window words of the dialog class.
constexpr int DWL_MSGRESULT = 0;
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;
constexpr int DLGWINDOWEXTRA = 30;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

constexpr const char* kDialogClass = "#32770";

namespace win {

// One control of a template: a class name (BUTTON, EDIT, STATIC, LISTBOX,
// COMBOBOX, SCROLLBAR or a registered one), its text, id, style (WS_CHILD is
// added; WS_VISIBLE and WS_TABSTOP are the template's to give) and
// rectangle in dialog units; data goes to WM_CREATE as lpCreateParams.
struct DialogItem {
  std::string cls;
  std::string text;
  WORD id = 0;
  DWORD style = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  DWORD ex_style = 0;
  const void* data = nullptr;

  DialogItem() = default;
  DialogItem(std::string item_class, std::string item_text, WORD item_id, DWORD item_style, short left, short top,
             short width, short height, DWORD item_ex_style = 0, const void* create_data = nullptr)
      : cls(std::move(item_class)),
        text(std::move(item_text)),
        id(item_id),
        style(item_style),
        x(left),
        y(top),
        cx(width),
        cy(height),
        ex_style(item_ex_style),
        data(create_data) {}
};

// A dialog: x, y and the client area's cx, cy in dialog units (x, y from
// the owner's client area, or the screen with DS_ABSALIGN; from the
// parent's client area for a WS_CHILD dialog). With DS_SETFONT the dialog
// and its controls use font at point_size (weight as given).
struct DialogTemplate {
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  std::string caption;
  WORD point_size = 0;
  std::string font;
  int font_weight = 700;
  UINT menu = 0;    // a menu resource id of the same module, 0 for none
  std::string cls;  // empty: the dialog class
  DWORD ex_style = 0;
  std::vector<DialogItem> items;
};

// Registers a dialog template of a module (replacing one of that name).
void RegisterDialog(HINSTANCE module, const char* name, DialogTemplate dialog);
inline void RegisterDialog(HINSTANCE module, UINT id, DialogTemplate dialog) {
  RegisterDialog(module, MAKEINTRESOURCE(id), std::move(dialog));
}
const DialogTemplate* FindDialog(HINSTANCE module, const char* name);

// The window is a dialog made by the calls below.
bool IsDialog(HWND hwnd);
// The dialog's base units in pixels (x: a character's average width, y: its
// height); those of the system font for a window that is no dialog.
POINT DialogBaseUnits(HWND hwnd);
// The font the dialog made for its template (null without DS_SETFONT).
HFONT DialogFont(HWND hwnd);
// The dialog's modal loop is running (DialogBox has not returned).
bool InModalLoop(HWND hwnd);

}  // namespace win

HWND CreateDialog(HINSTANCE module, const char* name, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM init);
HWND CreateDialogIndirect(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc);
HWND CreateDialogIndirectParam(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                               LPARAM init);
int DialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM init);
int DialogBoxIndirect(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc);
int DialogBoxIndirectParam(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                           LPARAM init);
// Ends the dialog's modal loop with the value (the owner is enabled again
// and the dialog hidden at once; DialogBox destroys it). For a modeless
// dialog it only hides it.
BOOL EndDialog(HWND dialog, int result);
// The dialog class's procedure: the dialog procedure first, then the
// defaults (the background from WM_CTLCOLOR CTLCOLOR_DLG, WM_CLOSE as
// IDCANCEL, DM_GETDEFID / DM_SETDEFID, WM_NEXTDLGCTL, keeping the focus
// across deactivation).
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// TRUE when the message was for the dialog or one of its controls (it has
// then been handled, or translated and dispatched).
BOOL IsDialogMessage(HWND dialog, MSG* msg);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
// The platform's 16-bit numbers: -32768..32767 signed, 0..65535 unsigned.
// *translated is FALSE (and the answer 0) for text that is not a number in
// that range (spaces before it are fine).
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `check` and unchecks the other buttons with ids first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// The next (previous) visible, enabled WS_TABSTOP control after the one
// given (null: from the start), wrapping; the control itself when there is
// no other.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The same inside the control's group (from a WS_GROUP control to the next).
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels with the dialog's base units.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// MAKELONG(x, y) of the system font's base units.
LONG GetDialogBaseUnits();

namespace win::detail {
void RegisterDialogClass();
// A push button of a dialog got or lost the focus (button.cpp): the default
// button look follows the focus.
void DialogFocusChanged(HWND dialog, HWND focus);
// What a click does to a button (the dialog manager's mnemonics).
void ClickButton(HWND button);
// The controls of the group `control` belongs to, in z-order (a group runs
// from a WS_GROUP control to the one before the next WS_GROUP control).
std::vector<HWND> GroupOf(HWND control);
}  // namespace win::detail
