// The resources of DRELMAX's dialogs: the wizard selection (106), the
// Add/Modify security configuration dialog (111), the secure type dialog
// (114) and the status view (115), their control ids and their strings
// (dlgres.cpp; resources.cpp adds them to the program's).
#pragma once

#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace drelmax {

constexpr UINT IDD_WIZARD_SELECT = 106;
constexpr UINT IDD_SECURE_CFG = 111;
constexpr UINT IDD_SECURE_TYPE = 114;
constexpr UINT IDD_STATUS_VIEW = 115;

// Dialog 106.
constexpr UINT IDC_WIZSEL_TEXT = 1066;
constexpr UINT IDC_WIZSEL_HOST = 1067;
constexpr UINT IDC_WIZSEL_NODE = 1068;
// Dialog 111.
constexpr UINT IDC_CFG_COMPONENT = 1012;
constexpr UINT IDC_CFG_SEGMENT = 1013;
constexpr UINT IDC_CFG_MODE = 1014;
constexpr UINT IDC_CFG_PORT = 1017;
constexpr UINT IDC_CFG_ACCESS = 1020;
constexpr UINT IDC_CFG_MAC = 1181;
constexpr UINT IDC_CFG_SHEET = 1186;
constexpr UINT IDC_CFG_TARGET = 1189;
constexpr UINT IDC_CFG_GET_NODES = 1190;
constexpr UINT IDC_CFG_ADD = 1191;
constexpr UINT IDC_CFG_HELP = 1192;
constexpr UINT IDC_CFG_MODE_HELP = 1197;
constexpr DWORD HID_SECURE_CFG = 14;  // help context
// Dialog 114.
constexpr UINT IDC_STYPE_LABEL = 1193;
constexpr UINT IDC_STYPE_NAME = 1194;
constexpr UINT IDC_STYPE_SHEET = 1195;
constexpr UINT IDC_STYPE_RENAME = 1196;
// Dialog 115.
constexpr UINT IDC_STATUS_SHEET = 1198;

// Strings.
constexpr UINT IDS_DISABLED = 2043;
constexpr UINT IDS_ACCESS_TYPES = 2045;
constexpr UINT IDS_ASK_SAVE_NAME = 2064;
constexpr UINT IDS_BAD_ADDRESS = 2071;     // KT006
constexpr UINT IDS_ADD_CAPTION = 2076;
constexpr UINT IDS_MODIFY_CAPTION = 2077;
constexpr UINT IDS_STATUS_CAPTION = 2078;
constexpr UINT IDS_STATUS_NA = 3040;        // 3040-3046: the status texts
constexpr UINT IDS_STATUS_INVALID = 3046;
constexpr UINT IDS_NO_SHOW_NODES = 3167;    // KT012
constexpr UINT IDS_BAD_MAC = 3175;          // KT004
constexpr UINT IDS_LOAD_NOT_READY = 3176;

// The strings above.
win::StringTable DialogStrings();
// The four dialog templates.
void RegisterDialogResources(HINSTANCE instance);

}  // namespace drelmax
