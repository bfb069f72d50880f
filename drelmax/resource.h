// Resource ids of DRELMAX: the frame resource, the About dialog and the
// string table (resources.cpp registers them under the program instance).
#pragma once

#include "platform/win/windef.h"

namespace drelmax {

constexpr UINT IDR_MAINFRAME = 2;   // menu, accelerators, icon and document string
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDC_ABOUT_TEXT = 1000;
constexpr UINT IDC_ABOUT_ICON = 1001;

// The program title: window-title prefix and caption of start-up boxes.
constexpr UINT IDS_TITLE = 57344;

// Settings file and profile names.
constexpr UINT IDS_INI_FILE = 2000;            // "drelmax.ini"
constexpr UINT IDS_SECURE_PROFILES = 2015;     // default names section
constexpr UINT IDS_INVALID_SECURE_TYPE = 2020;
constexpr UINT IDS_ROW_FORMAT = 2050;
constexpr UINT IDS_NO_MEMORY_SHOW_NODES = 2069;  // KT003
constexpr UINT IDS_NO_TIMER = 2072;              // KT007

// Texts of the read cycle.
constexpr UINT IDS_NODE_ALLOW = 2075;
constexpr UINT IDS_NODE_NOT_ALLOW = 2080;
constexpr UINT IDS_ALL = 2085;
constexpr UINT IDS_ALLOWED = 2086;
constexpr UINT IDS_NOT_ALLOWED = 2087;
constexpr UINT IDS_NO_SECURITY_DATA = 3165;  // KT011
constexpr UINT IDS_GETTING_NODES = 3166;
constexpr UINT IDS_READY = 3168;
// Config > Validate with changes the agent does not have (%s: their count).
constexpr UINT IDS_ASK_READ_BACK = 3178;

// SET requests of the q7 profile.
constexpr UINT IDS_Q7_ENTRY_OBJECTS = 2090;
constexpr UINT IDS_Q7_ENTRY_VALUES = 2091;
constexpr UINT IDS_Q7_NODE_OBJECTS = 2092;
constexpr UINT IDS_Q7_NODE_VALUES = 2093;
constexpr UINT IDS_NODE_CREATE = 2096;
constexpr UINT IDS_NODE_DELETE = 2097;
constexpr UINT IDS_NODE_MODIFY = 2098;
// SET requests of the q4 profile's nodes.
constexpr UINT IDS_Q4_NODE_INVALID = 2100;
constexpr UINT IDS_Q4_NODE_VALID = 2101;
constexpr UINT IDS_Q4_NODE_OBJECTS = 2102;
constexpr UINT IDS_Q4_NODE_VALUES = 2103;

// q7 MIB labels: security type 3000-3007, learn mode 3008-3012, hard action
// 3013-3019, soft action 3020-3024; row status 3026-3028.
constexpr UINT IDS_Q7_SECURITY_TYPE = 3000;
constexpr UINT IDS_Q7_LEARN_MODE = 3008;
constexpr UINT IDS_Q7_HARD_ACTION = 3013;
constexpr UINT IDS_Q7_SOFT_ACTION = 3020;
constexpr UINT IDS_ENTRY_CREATE = 3026;
constexpr UINT IDS_ENTRY_DELETE = 3027;
constexpr UINT IDS_ENTRY_MODIFY = 3028;

// SET requests and value texts of the q4 profile.
constexpr UINT IDS_Q4_PORT_OBJECTS = 3070;
constexpr UINT IDS_Q4_BOARD_OBJECTS = 3071;
constexpr UINT IDS_Q4_PORT_VALUES = 3072;
constexpr UINT IDS_Q4_BOARD_VALUES = 3073;
constexpr UINT IDS_Q4_PLAIN_PORT_OBJECTS = 3074;
constexpr UINT IDS_Q4_PLAIN_PORT_VALUES = 3075;
constexpr UINT IDS_Q4_NO_ACTION = 3081;
constexpr UINT IDS_Q4_SEND_TRAP = 3082;
constexpr UINT IDS_Q4_PARTITION = 3083;
constexpr UINT IDS_Q4_SEND_TRAP_PARTITION = 3084;
constexpr UINT IDS_Q4_OTHER = 3085;
constexpr UINT IDS_Q4_ON = 3086;
constexpr UINT IDS_Q4_OFF = 3087;
constexpr UINT IDS_Q4_NO_AUTO_LEARN = 3091;
constexpr UINT IDS_Q4_CONTINUOUS_LEARN = 3092;
constexpr UINT IDS_Q4_ONE_SHOT_LEARN = 3093;

// Action lists of the combo boxes.
constexpr UINT IDS_ACTIONS_SOFT = 3150;
constexpr UINT IDS_ACTIONS_HARD = 3151;
constexpr UINT IDS_ACTIONS_EAVESDROP = 3152;
constexpr UINT IDS_Q4_ACTIONS_SOFT = 3153;
constexpr UINT IDS_Q4_ACTIONS_HARD = 3156;
constexpr UINT IDS_Q4_ACTIONS_EAVESDROP = 3157;

}  // namespace drelmax
