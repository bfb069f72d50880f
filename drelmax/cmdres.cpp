// The menus, the accelerators and the command strings of DRELMAX's main
// window.
#include "drelmax/cmdres.h"

#include "drelmax/resource.h"
#include "platform/afx/afxres.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"

namespace drelmax {

// Ties command ids of the main window to their texts, menu items and keys. A command such as
// ID_CONFIG_ADD appears in the string table returned here, in the Config menu and in the
// accelerator table, and only the id links the three, so a new or renumbered command has to be
// followed through each. The helpers build menu branches and accelerator entries by value and keep
// no state. RegisterCommandResources assembles them and registers them for one module, while the
// strings are returned for the caller to add.
win::StringTable CommandStrings() {
  return {
      {ID_CONFIG_WIZARD_ADD, "Using Wizard to add new security policy\nWizard Add"},
      {ID_CONFIG_ADD, "Add a security entry\nAdd"},
      {ID_CONFIG_MODIFY, "Modify a security entry\nModify"},
      {ID_CONFIG_DELETE, "Delete a security entry\nDelete"},
      {ID_CONFIG_UNDELETE, "Undelete a security entry\nUndelete"},
      {ID_CONFIG_APPLY, "Apply change to the device\nApply Change"},
      {ID_CONFIG_VALIDATE, "Validate security entries\nValidate"},
      {ID_FILE_SAVE_SEC, "Save Security Configuration Data"},
      {ID_FILE_LOAD_SEC, "Load Security Configuration Data"},
      {ID_VIEW_SECURITY_STATUS, "Show Security Status"},
      {ID_VIEW_PROFILE, "Show device profile\nProfile"},
      {ID_VIEW_STATUS, "Show device status\nStatus"},
      {IDS_POPUP_STATUS, "SecurityStatus"},
      {IDS_POPUP_PROFILE, "SecurityProfile"},
      {IDS_ENTRY_DEFINED, "An entry is already defined at this location.\r Use the Modify operation."},
  };
}

namespace {

using win::MenuSeparator;
using win::MenuTemplateItem;

// The key names behind the tab are display text only: Ctrl+A works because the accelerator table
// sends ID_CONFIG_WIZARD_ADD, so a key changed here must be changed there too. Validate shows no
// key and has none in the table.
MenuTemplateItem Config() {
  return {"&Config",
          {{"&Wizard Add\tCtrl+A", ID_CONFIG_WIZARD_ADD},
           {"&Add Entry\tCtrl+E", ID_CONFIG_ADD},
           {"&Modify\tCtrl+F", ID_CONFIG_MODIFY},
           {"&Delete\tCtrl+D", ID_CONFIG_DELETE},
           {"&Undelete\tCtrl+U", ID_CONFIG_UNDELETE},
           MenuSeparator(),
           {"Apply &Changes\tCtrl+P", ID_CONFIG_APPLY},
           {"&Validate", ID_CONFIG_VALIDATE}}};
}

MenuTemplateItem View() {
  return {"&View",
          {{"&Toolbar", ID_VIEW_TOOLBAR},
           {"&Status Bar", ID_VIEW_STATUS_BAR},
           MenuSeparator(),
           {"&Node Security Status", ID_VIEW_SECURITY_STATUS},
           {"&Profile", ID_VIEW_PROFILE},
           {"S&tatus", ID_VIEW_STATUS}}};
}

MenuTemplateItem Help() {
  return {"&Help",
          {{"&Index", ID_HELP_INDEX},
           {"&Using Help", ID_HELP_USING},
           MenuSeparator(),
           {"&About Kestralis...", ID_APP_ABOUT}}};
}

// FVIRTKEY makes the key a virtual-key code, so letters must be given in upper case: 'A' is 0x41,
// the code of the A key, while 'a' would be 0x61, the code of numeric keypad 1. The modifiers are
// or-ed in, so Key(FCONTROL, 'A', ...) has the flags 0x01 | 0x08 = 0x09. The casts are needed
// because braces allow no narrowing.
ACCEL Key(BYTE flags, UINT key, UINT command) {
  return ACCEL{static_cast<BYTE>(FVIRTKEY | flags), static_cast<WORD>(key), static_cast<WORD>(command)};
}

}  // namespace

void RegisterCommandResources(HINSTANCE instance) {
  // The main window's File menu holds Save and Load too.
  win::RegisterMenu(instance, IDR_MAINFRAME,
                    {{"&File", {{"&Save...", ID_FILE_SAVE_SEC}, {"&Load...", ID_FILE_LOAD_SEC}, MenuSeparator(),
                                {"E&xit", ID_APP_EXIT}}},
                     Config(), View(), Help()});
  // This menu has the same items as the one above, with branches built afresh, so a change to the
  // File items has to be made in both.
  win::RegisterMenu(instance, IDR_MAINFRAME1,
                    {{"&File",
                      {{"&Save...", ID_FILE_SAVE_SEC},
                       {"&Load...", ID_FILE_LOAD_SEC},
                       MenuSeparator(),
                       {"E&xit", ID_APP_EXIT}}},
                     Config(),
                     View(),
                     Help()});
  // Menus and accelerator tables are separate kinds of resource, so this one can share its id with
  // the first menu. Several keys may send one command, as Ctrl+E and Ctrl+Insert both add an
  // entry.
  win::RegisterAccelerators(instance, IDR_MAINFRAME,
                            {
                                Key(FCONTROL, 'A', ID_CONFIG_WIZARD_ADD),
                                Key(FCONTROL, 'E', ID_CONFIG_ADD),
                                Key(FCONTROL, VK_INSERT, ID_CONFIG_ADD),
                                Key(FCONTROL, 'F', ID_CONFIG_MODIFY),
                                Key(FCONTROL, 'D', ID_CONFIG_DELETE),
                                Key(FCONTROL, 'U', ID_CONFIG_UNDELETE),
                                Key(FCONTROL, 'P', ID_CONFIG_APPLY),
                                Key(FCONTROL, 'C', ID_EDIT_COPY_ENTRY),
                                Key(FCONTROL, 'N', ID_FILE_NEW),
                                Key(FCONTROL, 'O', ID_FILE_OPEN),
                                Key(FCONTROL, 'S', ID_FILE_SAVE),
                                Key(FCONTROL, 'Z', ID_EDIT_UNDO),
                                Key(FCONTROL, 'X', ID_EDIT_CUT),
                                Key(FCONTROL, 'V', ID_EDIT_PASTE),
                                Key(FALT, VK_BACK, ID_EDIT_UNDO),
                                Key(FSHIFT, VK_DELETE, ID_EDIT_CUT),
                                Key(FSHIFT, VK_INSERT, ID_EDIT_PASTE),
                                Key(0, VK_F6, ID_NEXT_PANE),
                                Key(FSHIFT, VK_F6, ID_PREV_PANE),
                                Key(FSHIFT, VK_F1, ID_CONTEXT_HELP),
                                Key(0, VK_F1, ID_HELP),
                            });
}

}  // namespace drelmax
