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
constexpr UINT IDS_NOMEM = 33000;
constexpr UINT IDS_BAD_CHART_KIND = 33001;
constexpr UINT IDS_SAVE_FAILED = 33002;
constexpr UINT IDS_BAD_CMDLINE = 33005;
constexpr UINT IDS_NEED_DEVICE = 33006;
constexpr UINT IDS_NO_CHART_CONTROL = 33007;

// The program's instance name.
constexpr const char* kInstanceName = "REPORTS";

// Registers the program instance with its strings, menus, accelerators,
// dialogs and icons (again: replaced), and answers its handle.
HINSTANCE RegisterReportsResources();

}  // namespace reports
