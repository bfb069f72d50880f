// The resources of DRELMAX's main window, its lists and its start-up: string
// ids, the form template of the lists and the tool bar's images
// (viewres.cpp; resources.cpp adds them to the program's).
#pragma once

#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace drelmax {

// Layout sections of the tables.
constexpr UINT IDS_LAYOUT_CFG = 2001;
constexpr UINT IDS_LAYOUT_NODES = 2002;
constexpr UINT IDS_LAYOUT_SECURE_TYPE = 2003;
constexpr UINT IDS_LAYOUT_STATUS = 2004;
constexpr UINT IDS_LAYOUT_SHOW_NODES = 2044;
// The mark column.
constexpr UINT IDS_MARK_APPLIED = 2028;
constexpr UINT IDS_MARK_FAILED = 2029;
constexpr UINT IDS_MARK_ADDED = 2030;
constexpr UINT IDS_MARK_MODIFIED = 2031;
constexpr UINT IDS_MARK_DELETED = 2032;
constexpr UINT IDS_MARK_NONE = 2033;
// Row formats and captions.
constexpr UINT IDS_NODE_ROW = 2047;
constexpr UINT IDS_Q4_ENTRY_ROW = 3130;
constexpr UINT IDS_Q4_NODE_ROW = 3131;
constexpr UINT IDS_CFG_TITLE = 3160;
constexpr UINT IDS_NODE_TITLE = 3161;
constexpr UINT IDS_NODE_TITLE_OF = 3162;
// Delete and Undelete.
constexpr UINT IDS_ASK_DELETE_NODES = 2065;
constexpr UINT IDS_ASK_DELETE_ENTRIES = 2066;
constexpr UINT IDS_ASK_UNDELETE_NODES = 2106;
constexpr UINT IDS_ASK_UNDELETE_ENTRIES = 2107;
constexpr UINT IDS_SELECT_ENTRY = 3154;  // KT009
// Start-up.
constexpr UINT IDS_NO_STACK = 2067;          // KT001
constexpr UINT IDS_NO_IDENTIFY = 2068;       // KT002
constexpr UINT IDS_NOT_SUPPORTED = 2070;     // KT005
constexpr UINT IDS_NOT_INSTALLED = 3049;     // KT008
constexpr UINT IDS_NO_NODE_SECURITY = 3155;  // KT010

// The tool bar's images (bitmap 2).
constexpr UINT IDB_TOOLBAR = 2;

// Commands of the tool bar.
constexpr UINT ID_CONFIG_WIZARD_ADD = 32772;
constexpr UINT ID_CONFIG_DELETE = 32774;
constexpr UINT ID_CONFIG_APPLY = 32775;
constexpr UINT ID_CONFIG_ADD = 32776;
constexpr UINT ID_CONFIG_MODIFY = 32777;
constexpr UINT ID_CONFIG_UNDELETE = 32779;
constexpr UINT ID_CONFIG_VALIDATE = 32780;

// The strings above.
win::StringTable ViewStrings();
// Template 101 and the tool bar's bitmap.
void RegisterViewResources(HINSTANCE instance);

}  // namespace drelmax
