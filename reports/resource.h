// The resource ids of `reports`: resource sets, dialogs and their controls,
// commands and strings. The resources themselves are registered by
// RegisterReportsResources (resources.cpp) under the program's instance.
#pragma once

#include "platform/afx/afxres.h"
#include "platform/win/windef.h"

namespace reports {

// Resource sets: menu, accelerators, icon and window title.
constexpr UINT IDR_REPORT = 2;       // modes 0 and 201
constexpr UINT IDR_CURVALOG = 130;   // mode 200 (trend)
constexpr UINT IDR_INPLACE = 6;      // while the chart control is active in place

// Dialogs and their controls.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_ABOUTCURVALOG = 1011;
constexpr UINT IDD_CMDDLG = 1012;
constexpr WORD IDC_NETADDR = 1013;
constexpr WORD IDC_DEVTYPE = 1014;
constexpr UINT IDD_TABLEFORM = 1001;  // the statistics table's form
constexpr WORD IDC_SHEET = 1002;
constexpr UINT IDD_TABLEGROUP = 1015;  // "Create Table Groups"
constexpr WORD IDC_ALLITEMS = 1016;
constexpr WORD IDC_SELITEMS = 1017;
constexpr WORD IDC_ADDITEM = 1018;
constexpr WORD IDC_DELITEM = 1019;
constexpr WORD IDC_DELGROUP = 1020;
constexpr WORD IDC_MODGROUP = 1021;
constexpr WORD IDC_ADDGROUP = 1022;
constexpr WORD IDC_GROUPNAMES = 1023;
constexpr WORD IDC_GROUPITEMS = 1024;
constexpr WORD IDC_PREDEFBOX = 1025;
constexpr WORD IDC_USERBOX = 1026;
constexpr WORD IDC_USERGROUPS = 1027;
constexpr WORD IDC_ADDALL = 1028;
constexpr WORD IDC_NEWNAME = 1029;

// The tool bar's button images.
constexpr UINT IDB_TOOLBAR = 2;

// Commands.
constexpr UINT ID_END_INPLACE = 32768;
constexpr UINT ID_GRAPH_LINE = 32791;
constexpr UINT ID_GRAPH_BAR = 32792;
constexpr UINT ID_GRAPH_PIE = 32793;
constexpr UINT ID_TABLE_DELTA = 32795;
constexpr UINT ID_TABLE_ABSOLUTE = 32796;
constexpr UINT ID_TABLE_UPDATE = 32797;
constexpr UINT ID_GROUP_LIST = 32798;
constexpr UINT ID_GROUP_CREATE = 32800;

// Strings.
constexpr UINT IDS_DOCTYPE = 3;
constexpr UINT IDS_OLE_FAILED = 101;
constexpr UINT IDS_CREATE_FAILED = 102;
constexpr UINT IDS_DEVTYPE_BASE = 200;  // 200 + n: the text of device type n
constexpr UINT IDS_DEVTYPE_FIRST = 201;
constexpr UINT IDS_DEVTYPE_LAST = 218;
constexpr UINT IDS_STATS_CAPTION = 1003;
constexpr UINT IDS_UNTITLED = 1006;
constexpr UINT IDS_TREND = 1007;
constexpr UINT IDS_NOTREND = 1008;
constexpr UINT IDS_INI_FILE = 2000;
constexpr UINT IDS_INI_GRPNUM = 2001;
constexpr UINT IDS_INI_GRPNAMES = 2002;
constexpr UINT IDS_CORVAN_INI = 2004;
constexpr UINT IDS_REGISTRATION = 2005;
constexpr UINT IDS_COMPANY_NAME = 2006;
constexpr UINT IDS_NOMEM = 33000;
constexpr UINT IDS_BAD_CHART_KIND = 33001;
constexpr UINT IDS_SAVE_FAILED = 33002;
constexpr UINT IDS_NO_ITEMS = 33008;
constexpr UINT IDS_NO_GROUPNAME = 33009;
constexpr UINT IDS_GROUP_EXISTS = 33010;
constexpr UINT IDS_NO_USERGROUP = 33011;
constexpr UINT IDS_MODIFIED_EMPTY = 33012;
constexpr UINT IDS_BAD_GROUPNAME = 33013;
constexpr UINT IDS_NAMES_FULL = 33014;
constexpr UINT IDS_BAD_CMDLINE = 33005;
constexpr UINT IDS_NEED_DEVICE = 33006;
constexpr UINT IDS_NO_CHART_CONTROL = 33007;

// The program's instance name.
constexpr const char* kInstanceName = "REPORTS";

// Registers the program instance with its strings, menus, accelerators,
// dialogs, bitmaps, icons and its export (again: replaced), and the
// spreadsheet control's module, and answers the instance's handle.
HINSTANCE RegisterReportsResources();

}  // namespace reports
