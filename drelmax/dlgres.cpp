// The templates and strings of DRELMAX's dialogs. See dlgres.h.
#include "drelmax/dlgres.h"

#include "platform/afx/vbxhost.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/window.h"

namespace drelmax {

// Keeps the dialogs' texts and layouts as data built in code: a string table keyed by id and four
// templates, which RegisterDialogResources hands to the platform layer under their dialog ids.
// Each template starts from the shared Dialog helper and then lists its controls. The access types
// are one string with a comma between the two choices, so a comma inside a choice would split it.
win::StringTable DialogStrings() {
  return {
      {IDS_DISABLED, "Disabled"},
      {IDS_ACCESS_TYPES, "Allowed,Not Allowed"},
      {IDS_ASK_SAVE_NAME, "Would you like to save the new Secure Type Name before closing?"},
      {IDS_BAD_ADDRESS, "Enter Address as xxx.xxx.xxx.xxx where xxx is 000 - 255 (KT006)"},
      {IDS_ADD_CAPTION, "Add Security Entry"},
      {IDS_MODIFY_CAPTION, "Modify Security Entry"},
      {IDS_STATUS_CAPTION, "Node Security Status View"},
      {3040, "Not Applicable"},
      {3041, "Port Secure"},
      {3042, "Intruder Warning"},
      {3043, "Port Partition"},
      {3044, "Warning and Port Partition"},
      {3045, "Eavesdrop warning"},
      {3046, "Invalid Status Received"},
      {IDS_NO_SHOW_NODES, "Failed to get the Show Node list (KT012)"},
      {IDS_BAD_MAC, "Enter the MAC Address as 12 hexadecimal digits (KT004)"},
      {IDS_LOAD_NOT_READY,
       "A configuration can be loaded once the device has been read and while no dialog, wizard or apply is at work"},
  };
}

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
// CBS_DROPDOWNLIST lets the user pick but not type. The height given for such a combo in a
// template includes the dropped list, hence values such as 80 beside edits of 12.
constexpr DWORD kCombo = kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
// Without ES_AUTOHSCROLL an edit would stop taking characters once the text fills its visible
// width.
constexpr DWORD kEdit = kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kLabel = kChild | SS_LEFT;
// The usual id, -1 as a WORD, for labels that no code addresses; several controls of one dialog
// may share it.
constexpr WORD kNoId = 0xFFFF;
// Three parts split by semicolons: the control library, the control class in it and the control's
// name. It travels in the template's text field.
constexpr const char* kSheet = "SSPP20.VBX;SpreadSheet;Spread1";

// DS_SETFONT is what makes the font and point size count. Positions and sizes are dialog units,
// which scale with that font, so changing it here resizes all four dialogs.
win::DialogTemplate Dialog(const char* caption, short cx, short cy, DWORD style) {
  win::DialogTemplate t;
  t.style = style | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  return t;
}

win::DialogTemplate WizardSelect() {
  win::DialogTemplate t = Dialog("Select A Wizard Add Dialog", 220, 70, WS_POPUP | DS_MODALFRAME);
  // Each item gives class, text, id, style, x, y, width and height. The last button ends at 162 +
  // 50 = 212, which leaves the same margin of 8 in the width of 220 as on the left.
  t.items = {
      {"STATIC", "Do you want to configure a Node Access list (agent based) or KelSecure (host based)",
       static_cast<WORD>(IDC_WIZSEL_TEXT), kLabel, 8, 8, 204, 20},
      {"BUTTON", "Node Access Wizard", static_cast<WORD>(IDC_WIZSEL_NODE), kButton | BS_DEFPUSHBUTTON, 8, 44, 70, 14},
      {"BUTTON", "KelSecure Wizard", static_cast<WORD>(IDC_WIZSEL_HOST), kButton, 82, 44, 70, 14},
      {"BUTTON", "Cancel", IDCANCEL, kButton, 162, 44, 50, 14},
  };
  return t;
}

// Segment, MAC address and access type start disabled, so the dialog's code has to enable them
// before they can be used. The rows share the right edge 310: 204 + 106 for the port, 218 + 92 for
// the MAC and 8 + 302 for the sheet.
win::DialogTemplate SecureCfg() {
  win::DialogTemplate t = Dialog("Security Configuration", 319, 216, WS_POPUP | WS_VISIBLE | DS_MODALFRAME);
  // Item order is also the tab order, so a new control belongs at its place in the sequence, not
  // simply at the end.
  t.items = {
      {"STATIC", "Component", kNoId, kLabel, 8, 8, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_CFG_COMPONENT), kCombo, 62, 6, 100, 80},
      {"STATIC", "Port", kNoId, kLabel, 170, 8, 30, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_CFG_PORT), kCombo, 204, 6, 106, 80},
      {"STATIC", "Security Mode", kNoId, kLabel, 8, 26, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_CFG_MODE), kCombo, 62, 24, 230, 80},
      {"BUTTON", "?", static_cast<WORD>(IDC_CFG_MODE_HELP), kButton, 296, 24, 14, 12},
      {"STATIC", "Segment", kNoId, kLabel, 8, 44, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_CFG_SEGMENT), kCombo | WS_DISABLED, 62, 42, 100, 80},
      {"STATIC", "MAC Address", kNoId, kLabel, 170, 44, 44, 8},
      {"EDIT", "", static_cast<WORD>(IDC_CFG_MAC), kEdit | WS_DISABLED, 218, 42, 92, 12},
      {"STATIC", "Access Type", kNoId, kLabel, 8, 62, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_CFG_ACCESS), kCombo | WS_DISABLED, 62, 60, 100, 60},
      {"STATIC", "Select from this list!", kNoId, kLabel, 8, 80, 120, 8},
      {kAfxVBControlClass, kSheet, static_cast<WORD>(IDC_CFG_SHEET), kChild | WS_TABSTOP | WS_BORDER, 8, 90, 302, 88},
      {"STATIC", "Show Nodes IP Addr", kNoId, kLabel, 8, 184, 70, 8},
      {"EDIT", "", static_cast<WORD>(IDC_CFG_TARGET), kEdit, 80, 182, 80, 12},
      {"BUTTON", "Get Show Nodes", static_cast<WORD>(IDC_CFG_GET_NODES), kButton, 164, 182, 64, 14},
      {"BUTTON", "Exit", IDCANCEL, kButton, 148, 198, 50, 14},
      {"BUTTON", "Add", static_cast<WORD>(IDC_CFG_ADD), kButton | BS_DEFPUSHBUTTON, 204, 198, 50, 14},
      {"BUTTON", "Help", static_cast<WORD>(IDC_CFG_HELP), kButton, 260, 198, 50, 14},
  };
  return t;
}

// IDOK and IDCANCEL are the standard ids, so Enter and Esc reach these two buttons through the
// normal dialog handling.
win::DialogTemplate SecureType() {
  win::DialogTemplate t = Dialog("Security Mode", 300, 170, WS_POPUP | DS_MODALFRAME);
  t.items = {
      {"STATIC", "Security Mode Name", static_cast<WORD>(IDC_STYPE_LABEL), kLabel, 8, 8, 70, 8},
      {"EDIT", "", static_cast<WORD>(IDC_STYPE_NAME), kEdit, 80, 6, 150, 12},
      {"BUTTON", "Rename", static_cast<WORD>(IDC_STYPE_RENAME), kButton, 240, 5, 52, 14},
      {kAfxVBControlClass, kSheet, static_cast<WORD>(IDC_STYPE_SHEET), kChild | WS_TABSTOP | WS_BORDER, 8, 24, 284,
       118},
      {"BUTTON", "OK", IDOK, kButton | BS_DEFPUSHBUTTON, 184, 150, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, kButton, 242, 150, 50, 14},
  };
  return t;
}

// The sheet fills the dialog with a margin of 5 on each side: 5 + 350 + 5 = 360 wide and 5 + 140 +
// 5 = 150 high. A change of the dialog's size has to be carried over to the sheet.
win::DialogTemplate StatusView() {
  win::DialogTemplate t = Dialog("Node Security Status View", 360, 150, WS_POPUP | WS_VISIBLE);
  t.items = {
      {kAfxVBControlClass, kSheet, static_cast<WORD>(IDC_STATUS_SHEET), kChild | WS_TABSTOP, 5, 5, 350, 140},
  };
  return t;
}

}  // namespace

// Has to run before the first of these dialogs is opened, with the instance they are looked up
// under.
void RegisterDialogResources(HINSTANCE instance) {
  win::RegisterDialog(instance, IDD_WIZARD_SELECT, WizardSelect());
  win::RegisterDialog(instance, IDD_SECURE_CFG, SecureCfg());
  win::RegisterDialog(instance, IDD_SECURE_TYPE, SecureType());
  win::RegisterDialog(instance, IDD_STATUS_VIEW, StatusView());
}

}  // namespace drelmax
