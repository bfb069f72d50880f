// DRELMAX's resources: the string table, the About dialog and the frame
// resource (menu, accelerators, icon), registered under the program's
// instance by main() and by the tests.
#include "drelmax/resources.h"

#include "drelmax/cmdres.h"
#include "drelmax/dlgres.h"
#include "drelmax/resource.h"
#include "drelmax/viewres.h"
#include "drelmax/wizres.h"
#include "platform/afx/afxres.h"
#include "platform/win/controls.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/menu.h"

namespace drelmax {

// Supplies the program's texts and registers its window resources. StringTable builds the table
// from the literals here and then folds in the view, command, dialog and wizard strings, so
// callers get one table by value. RegisterResources is separate: it puts the icon and the About
// dialog under an instance handle and passes that handle on to the command, view, dialog and
// wizard modules. The two share no state, only the ids in resource.h.
win::StringTable StringTable() {
  // Several entries depend on one another. An objects string and its values string must keep the
  // same number of newline-separated parts: the q7 entry has six names and six %s, the q4 node
  // three names against "%d\n%d\n%s". Adding a name means adding a format part, and an argument
  // where the text is formatted. The bare ids 3000 to 3024 fill runs whose first id is named in
  // resource.h, so 3013 to 3019 belong to IDS_Q7_HARD_ACTION, and "notApplicable" recurs because
  // each run has its own. Action lists alternate text and number, split by commas.
  win::StringTable table = {
      {IDR_MAINFRAME, "Kestralis\n\nKestralis\n\n\n\n"},
      {IDS_TITLE, "Kestralis"},
      {IDS_INI_FILE, "drelmax.ini"},
      {IDS_SECURE_PROFILES, "Secure Profiles"},
      {IDS_INVALID_SECURE_TYPE, "Invalid Secure Type"},
      {IDS_ROW_FORMAT, "%s\t%s\t%s\t%s\t%s\t%s\t%s"},
      {IDS_NO_MEMORY_SHOW_NODES, "Failed to allocate memory for Show Node List (KT003)"},
      {IDS_NO_TIMER, "Out of System Timers: try closing some windows and retry (KT007)"},
      {IDS_NODE_ALLOW, "nodeAllow"},
      {IDS_NODE_NOT_ALLOW, "nodeNotAllow"},
      {IDS_ALL, "All"},
      {IDS_ALLOWED, "Allowed"},
      {IDS_NOT_ALLOWED, "Not Allowed"},
      {IDS_NO_SECURITY_DATA, "No security data return from device(KT011)"},
      {IDS_GETTING_NODES, "Getting node security data, please wait"},
      {IDS_READY, "Ready"},
      {IDS_ASK_READ_BACK,
       "Changes that have not reached the device (%s, marked +, m, - or f) are dropped when it is read again.\r"
       " Read the device again anyway?"},
      {IDS_Q7_ENTRY_OBJECTS,
       "q7GxpAuthCfgMacAddr\nq7GxpAuthCfgSecurType\nq7GxpAuthCfgAddrLearnMode\nq7GxpAuthCfgHardActionMode\n"
       "q7GxpAuthCfgSoftActionMode\nq7GxpAuthCfgStatus"},
      {IDS_Q7_ENTRY_VALUES, "%s\n%s\n%s\n%s\n%s\n%s"},
      {IDS_Q7_NODE_OBJECTS, "q7GxpNodeAccessCtrlType\nq7GxpNodeAccessStatus"},
      {IDS_Q7_NODE_VALUES, "%s\n%s"},
      {IDS_NODE_CREATE, "create"},
      {IDS_NODE_DELETE, "delete"},
      {IDS_NODE_MODIFY, "modify"},
      {IDS_Q4_NODE_INVALID, "invalid"},
      {IDS_Q4_NODE_VALID, "valid"},
      {IDS_Q4_NODE_OBJECTS, "q4EnetAuthNodesSlotIndex\nq4EnetAuthNodesPortIndex\nq4EnetAuthNodesStatus"},
      {IDS_Q4_NODE_VALUES, "%d\n%d\n%s"},
      {3000, "noSecurity"},
      {3001, "eavesdropProt"},
      {3002, "softIntrusCtrl"},
      {3003, "softIntrusEavesProt"},
      {3004, "hardIntrusCtrl"},
      {3005, "hardIntrusEavesProt"},
      {3006, "advanceIntrusCtrl"},
      {3007, "advanceIntrusEavesProt"},
      {3008, "notApplicable"},
      {3009, "noAutoLearn"},
      {3010, "singleMacUserEntry"},
      {3011, "continuousAutoLearn"},
      {3012, "oneShotAutoLearn"},
      {3013, "notApplicable"},
      {3014, "noAction"},
      {3015, "partitionPort"},
      {3016, "jamPortAutoHeal"},
      {3017, "eavesProtectEn"},
      {3018, "partitionEavesEn"},
      {3019, "jamHealEavesEn"},
      {3020, "notApplicable"},
      {3021, "noAction"},
      {3022, "sendTrap"},
      {3023, "partitionPort"},
      {3024, "sendTrapPart"},
      {IDS_ENTRY_CREATE, "create"},
      {IDS_ENTRY_DELETE, "delete"},
      {IDS_ENTRY_MODIFY, "modify"},
      {IDS_Q4_PORT_OBJECTS, "q4EnetPortAuthStatus\nq4EnetPortAuthAction\nq4EnetPortAddrLearnMode\nq4EnetPortTxSecurity"},
      {IDS_Q4_BOARD_OBJECTS, "q4EnetBoardAuthStatus\nq4EnetBoardAuthAction"},
      {IDS_Q4_PORT_VALUES, "%s\n%s\n%s\n%s"},
      {IDS_Q4_BOARD_VALUES, "%s\n%s"},
      {IDS_Q4_PLAIN_PORT_OBJECTS, "q4EnetPortAuthStatus\nq4EnetPortAuthAction"},
      {IDS_Q4_PLAIN_PORT_VALUES, "%s\n%s"},
      {IDS_Q4_NO_ACTION, "noAction"},
      {IDS_Q4_SEND_TRAP, "sendTrap"},
      {IDS_Q4_PARTITION, "partition"},
      {IDS_Q4_SEND_TRAP_PARTITION, "sendTrapPartition"},
      {IDS_Q4_OTHER, "other"},
      {IDS_Q4_ON, "on"},
      {IDS_Q4_OFF, "off"},
      {IDS_Q4_NO_AUTO_LEARN, "noAutoLearn"},
      {IDS_Q4_CONTINUOUS_LEARN, "continuousLearn"},
      {IDS_Q4_ONE_SHOT_LEARN, "oneShotLearn"},
      {IDS_ACTIONS_SOFT, "None,1,Send a trap,2,Partition the port,3,Partition and send trap,4"},
      {IDS_ACTIONS_HARD, "Partition the port,5,Partition and send trap,6,Jam port,7,Jam port and send trap,8"},
      {IDS_ACTIONS_EAVESDROP, "None,1"},
      {IDS_Q4_ACTIONS_SOFT, "None,1,Send a trap,2,Partition the port,3,Partition and send trap,4"},
      {IDS_Q4_ACTIONS_HARD, "Partition the port,5,Partition and send trap,6,Jam port,7,Jam port and send trap,8"},
      {IDS_Q4_ACTIONS_EAVESDROP, "None,1"},
  };
  // These sets bring ids that resource.h does not list, so a new id has to be checked against
  // their headers as well.
  table.merge(ViewStrings());
  table.merge(CommandStrings());
  table.merge(DialogStrings());
  table.merge(WizardStrings());
  return table;
}

// The instance must be the one the program later loads its resources from, since everything here
// is filed under it.
void RegisterResources(HINSTANCE instance) {
  win::RegisterIcon(instance, MAKEINTRESOURCE(IDR_MAINFRAME), "drelmax");
  RegisterCommandResources(instance);

  // Positions and sizes below are dialog units, which scale with the dialog's font, so a change of
  // font or point size also changes the box on screen.
  win::DialogTemplate about;
  // DS_SETFONT is what makes a dialog template's point size and font name count; without it the
  // system font would be used.
  about.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  about.x = 34;
  about.y = 22;
  about.cx = 217;
  about.cy = 55;
  about.caption = "About Kestralis";
  about.point_size = 8;
  about.font = "MS Sans Serif";
  // The icon item names its picture by number: "#2" is IDR_MAINFRAME written as text, so
  // renumbering that id means changing this string too. The OK button carries IDOK, which CDialog
  // already handles by closing the box, so CAboutDlg needs no command handler.
  about.items = {
      {"STATIC", "#2", IDC_ABOUT_ICON, SS_ICON | WS_VISIBLE, 11, 17, 20, 20},
      {"STATIC", "Kestralis Version 1.0", IDC_ABOUT_TEXT, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 40, 10, 119, 8},
      {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 176, 6, 32, 14},
  };
  // The template is moved out here, so about must not be read after this call.
  win::RegisterDialog(instance, IDD_ABOUTBOX, std::move(about));
  RegisterViewResources(instance);
  RegisterDialogResources(instance);
  RegisterWizardResources(instance);
}

}  // namespace drelmax
