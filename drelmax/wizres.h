// The wizards' resources: the page templates (node access wizard 103-105,
// 116, 117; KelSecure wizard 107, 109, 110, 113), their control ids and
// their strings, registered with DRELMAX's other resources.
#pragma once

#include "drelmax/dlgres.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace drelmax {

// Page templates.
constexpr UINT IDD_WZ_LOCATION = 103, IDD_WZ_NODEMAC = 104, IDD_WZ_ACTION = 105, IDD_WZ_HOSTLOCATION = 107,
               IDD_WZ_INTRUSION = 109, IDD_WZ_LEARNMODE = 110, IDD_WZ_HOSTACTION = 113, IDD_WZ_Q4LOCATION = 116,
               IDD_WZ_Q4NODEMAC = 117;

// Location pages 103 and 116.
constexpr UINT IDC_LOC_PORT = 1012, IDC_LOC_COMPONENT = 1027, IDC_LOC_SEGMENT = 1028, IDC_LOC_EXIT = 1029,
               IDC_LOC_BACK = 1030, IDC_LOC_NEXT = 1031, IDC_LOC_HELP = 1032, IDC_LOC_TEXT = 1033;
// Action pages 105 and 113.
constexpr UINT IDC_ACT_TEXT = 1048, IDC_ACT_COMBO = 1053, IDC_ACT_EXIT = 1060, IDC_ACT_BACK = 1061,
               IDC_ACT_NEXT = 1062, IDC_ACT_HELP = 1064, IDC_ACT_HOST_BACK = 1059, IDC_ACT_FINISH = 1063;
// MAC pages 104 and 117.
constexpr UINT IDC_MAC_EXIT = 3, IDC_MAC_BACK = 4, IDC_MAC_TEXT = 1010, IDC_MAC_EDIT = 1036, IDC_MAC_ACCESS = 1037,
               IDC_MAC_TARGET = 1042, IDC_MAC_VALIDATE = 1044, IDC_MAC_ADD = 1046, IDC_MAC_HELP = 1047,
               IDC_MAC_SHEET = 1049, IDC_MAC_FINISH = 1052;
// KelSecure pages 107, 109 and 110.
constexpr UINT IDC_HL_COMPONENT = 1012, IDC_HL_PORT = 1017, IDC_HW_EXIT = 1068, IDC_HW_TEXT = 1073,
               IDC_HW_BACK = 1075, IDC_HW_NEXT = 1076, IDC_HW_HELP = 1077, IDC_IN_TEXT = 1078,
               IDC_IN_INTRUSION = 1079, IDC_IN_EAVESDROP = 1080, IDC_LM_ONCE = 1080, IDC_LM_DEFINE = 1081,
               IDC_LM_MAC = 1082, IDC_LM_LABEL = 1083;

// Strings (the access types, KT004 and KT006 are the dialogs').
constexpr UINT IDS_MAC_FORMAT = IDS_BAD_MAC;
constexpr UINT IDS_BAD_TARGET = IDS_BAD_ADDRESS;
constexpr UINT IDS_NODE_WIZARD = 57347;       // "Node Access Wizard"
constexpr UINT IDS_HOST_WIZARD = 57348;       // "KelSecure Wizard"
constexpr UINT IDS_NO_MATCHING_MODE = 3177;   // no secure type matches the choices
constexpr UINT IDS_CHOOSE_PROTECTION = 3179;  // Next with neither protection ticked

win::StringTable WizardStrings();
void RegisterWizardResources(HINSTANCE instance);

}  // namespace drelmax
