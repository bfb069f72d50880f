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
constexpr UINT ID_FILE_PRINTPORTS = 1231;
constexpr UINT ID_FILE_PRINTTRAFFIC = 1232;
constexpr UINT ID_FILE_PRINTRECOMMEND = 1233;
constexpr UINT ID_FILE_SAVEPORTS = 1234;
constexpr UINT ID_FILE_SAVETRAFFIC = 1235;
constexpr UINT ID_FILE_SAVERECOMMEND = 1236;
constexpr UINT ID_FILE_ABORTLBM = 1237;
constexpr UINT ID_STAT_PRETRAFFIC = 2112;
constexpr UINT ID_STAT_POSTTRAFFIC = 2113;

// The views' menus and tool-bar strips: 10 community, 11 switch, 12 domain.
constexpr UINT IDR_COMMUNITYVIEW = 10;
constexpr UINT IDR_SWITCHVIEW = 11;
constexpr UINT IDR_DOMAINVIEW = 12;
// Pane ids.
constexpr WORD IDP_TRAFFIC = 8250;
constexpr WORD IDP_DOMAINGRAPH = 8251;
constexpr WORD IDP_DOMAINLIST = 8252;
constexpr WORD IDP_SWITCHGRAPH = 8253;
constexpr WORD IDP_SWITCHLIST = 8254;
constexpr WORD IDP_COMMUNITYGRAPH = 8255;
constexpr WORD IDP_COMMUNITYLIST = 8256;
constexpr WORD IDP_RECOMMEND = 8257;

// Strings of the application and the main frame.
constexpr UINT IDS_PROGRAM_TITLE = 2700;       // "Lanvigil"
constexpr UINT IDS_TITLE_FORMAT = 2701;        // " (%s) - "
constexpr UINT IDS_SWITCH_VIEW = 2702;         // "Switch View"
constexpr UINT IDS_DOMAIN_VIEW = 2703;         // "Domain View"
constexpr UINT IDS_COMMUNITY_VIEW = 2704;      // "Community View"
constexpr UINT IDS_GETTING_CONFIG = 8120;      // "Getting Configuration..."
constexpr UINT IDS_PLEASE_WAIT = 8121;         // "Please Wait..."
constexpr UINT IDS_LV014 = 7014;               // no domain chosen
constexpr UINT IDS_LV029 = 7029;               // switch view information will be lost
constexpr UINT IDS_LV040 = 7040;               // Validate in the switch view
constexpr UINT IDS_LV041 = 7041;               // ... in the domain view
constexpr UINT IDS_LV042 = 7042;               // ... in the community view
constexpr UINT IDS_LV044 = 7044;               // an empty domain
constexpr UINT IDS_LV030 = 7030;               // domain view information will be lost
constexpr UINT IDS_LV022 = 7022;               // the switch cannot be read
constexpr UINT IDS_FAIL_CMDLINE = 7200;
constexpr UINT IDS_FAIL_NETADDR = 7201;
constexpr UINT IDS_FAIL_READCOMM = 7202;
constexpr UINT IDS_FAIL_WRITECOMM = 7203;
constexpr UINT IDS_NO_NAME = 7204;             // "<No Name>"
