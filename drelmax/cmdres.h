// The commands of DRELMAX's main window: their ids, the menus (2, the main
// window's, and IDR_MAINFRAME1, which adds Save and Load), the accelerator
// table, the command strings (status-bar prompt, a newline, the tool-tip)
// and the texts the commands show (cmdres.cpp; resources.cpp adds them to
// the program's).
#pragma once

#include "drelmax/viewres.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace drelmax {

// The second menu resource: the main menu with Save and Load.
constexpr UINT IDR_MAINFRAME1 = 129;

// Commands besides the tool bar's seven Config commands (viewres.h).
constexpr UINT ID_FILE_SAVE_SEC = 32771;
constexpr UINT ID_FILE_LOAD_SEC = 32773;
constexpr UINT ID_EDIT_COPY_ENTRY = 32778;  // always disabled
constexpr UINT ID_VIEW_PROFILE = 995;
constexpr UINT ID_VIEW_STATUS = 996;
constexpr UINT ID_VIEW_SECURITY_STATUS = 1000;

// Texts of the commands.
constexpr UINT IDS_POPUP_STATUS = 3055;   // "SecurityStatus"
constexpr UINT IDS_POPUP_PROFILE = 3060;  // "SecurityProfile"
constexpr UINT IDS_ENTRY_DEFINED = 3170;

// The seven Config commands, enabled exactly while the frame is ready.
inline constexpr UINT kConfigCommands[] = {ID_CONFIG_WIZARD_ADD, ID_CONFIG_ADD,   ID_CONFIG_MODIFY,  ID_CONFIG_DELETE,
                                           ID_CONFIG_UNDELETE,   ID_CONFIG_APPLY, ID_CONFIG_VALIDATE};

// The command strings and texts above.
win::StringTable CommandStrings();
// Menus 2 and IDR_MAINFRAME1 and accelerator table 2.
void RegisterCommandResources(HINSTANCE instance);

}  // namespace drelmax
