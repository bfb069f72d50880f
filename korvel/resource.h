// Resource ids of korvel: the frame's resources, dialogs, bitmaps, the
// commands and the strings the program's own modules load.
#pragma once

#include "platform/win/windef.h"

// The main frame: menu, accelerators, tool-bar bitmap and title string.
constexpr UINT IDR_MAINFRAME = 2;

// Dialogs.
constexpr UINT IDD_ABOUT = 1000;
constexpr UINT IDD_DOMAINSEL = 1001;
constexpr UINT IDD_ENTER = 6000;
// The start dialog's edits.
constexpr UINT IDC_ENTER_ADDRESS = 6010;
constexpr UINT IDC_ENTER_HOST = 6020;
constexpr UINT IDC_ENTER_READ = 6030;
constexpr UINT IDC_ENTER_WRITE = 6040;
constexpr UINT IDC_ENTER_TIMEOUT = 6050;
// The domain selection dialog's list.
constexpr UINT IDC_DOMAIN_LIST = 8240;

// The busy indicator's three frames.
constexpr UINT IDB_BUSY0 = 1400;

// Commands.
constexpr UINT ID_CFG_VALIDATE = 1200;
constexpr UINT ID_TOOL_VISTAMERE = 1210;
constexpr UINT ID_TOOL_AMBROLINK = 1220;
constexpr UINT ID_CFG_DESCRIBE = 1230;
constexpr UINT ID_GRAPH_UTILIZATION = 1240;
constexpr UINT ID_GRAPH_ERRORS = 1250;
constexpr UINT ID_GRAPH_ADD = 1260;
constexpr UINT ID_GRAPH_DELETE = 1270;
constexpr UINT ID_CFG_SHOWNODES = 1280;
constexpr UINT ID_VIEW_LBM = 1314;
constexpr UINT ID_VIEW_LBMSTATUS = 1315;
constexpr UINT ID_VIEW_SWITCH = 1320;
constexpr UINT ID_VIEW_DOMAIN = 1330;
constexpr UINT ID_VIEW_COMMUNITY = 1340;
constexpr UINT ID_STAT_TRAFFIC = 2100;
constexpr UINT ID_STAT_RECOMMEND = 2110;
constexpr UINT ID_STAT_DOMAINPORTS = 2111;
constexpr UINT ID_INDICATOR_STATUS = 8151;

// Strings of the application and the main frame.
constexpr UINT IDS_PROGRAM_TITLE = 2700;       // "Lanvigil"
constexpr UINT IDS_TITLE_FORMAT = 2701;        // " (%s) - "
constexpr UINT IDS_SWITCH_VIEW = 2702;         // "Switch View"
constexpr UINT IDS_DOMAIN_VIEW = 2703;         // "Domain View"
constexpr UINT IDS_COMMUNITY_VIEW = 2704;      // "Community View"
constexpr UINT IDS_GETTING_CONFIG = 8120;      // "Getting Configuration..."
constexpr UINT IDS_PLEASE_WAIT = 8121;         // "Please Wait..."
constexpr UINT IDS_LV014 = 7014;               // no domain chosen
constexpr UINT IDS_LV022 = 7022;               // the switch cannot be read
constexpr UINT IDS_FAIL_CMDLINE = 7200;
constexpr UINT IDS_FAIL_NETADDR = 7201;
constexpr UINT IDS_FAIL_READCOMM = 7202;
constexpr UINT IDS_FAIL_WRITECOMM = 7203;
constexpr UINT IDS_NO_NAME = 7204;             // "<No Name>"
