// The class library's standard ids: commands, control-bar and pane ids,
// indicator ids, string ids, and its private window messages.
//
// Menus, accelerators and tool bars name the standard commands by these ids
// (File New, Print, Exit, ...), the frame finds its tool bar, status bar and
// first pane by them, and the class library's windows talk to each other with
// the private messages at the end (a frame asking its bars for room, a
// status-bar prompt, the idle update). Values are the class library's
// customary ones.
#pragma once

#include "platform/win/gdi.h"
#include "platform/win/message.h"
#include "platform/win/windef.h"

// Command ids.
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_PAGE_SETUP = 0xE105;
constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE108;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FILE4 = 0xE113;
constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;
constexpr UINT ID_EDIT_CLEAR = 0xE120;
constexpr UINT ID_EDIT_CLEAR_ALL = 0xE121;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_FIND = 0xE124;
constexpr UINT ID_EDIT_PASTE = 0xE125;
constexpr UINT ID_EDIT_REPLACE = 0xE129;
constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;
constexpr UINT ID_EDIT_UNDO = 0xE12B;
constexpr UINT ID_EDIT_REDO = 0xE12C;
constexpr UINT ID_WINDOW_NEW = 0xE130;
constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
constexpr UINT ID_WINDOW_CASCADE = 0xE132;
constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
constexpr UINT ID_WINDOW_SPLIT = 0xE135;
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_HELP_USING = 0xE143;
constexpr UINT ID_CONTEXT_HELP = 0xE144;  // Shift+F1
constexpr UINT ID_HELP = 0xE145;          // F1 on the current window
constexpr UINT ID_DEFAULT_HELP = 0xE146;
constexpr UINT ID_NEXT_PANE = 0xE150;
constexpr UINT ID_PREV_PANE = 0xE151;
constexpr UINT ID_OLE_INSERT_NEW = 0xE200;
constexpr UINT ID_OLE_EDIT_LINKS = 0xE201;
constexpr UINT ID_VIEW_TOOLBAR = 0xE800;
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;
constexpr UINT ID_INDICATOR_EXT = 0xE700;
constexpr UINT ID_INDICATOR_CAPS = 0xE701;
constexpr UINT ID_INDICATOR_NUM = 0xE702;
constexpr UINT ID_INDICATOR_SCRL = 0xE703;
constexpr UINT ID_INDICATOR_OVR = 0xE704;
constexpr UINT ID_INDICATOR_REC = 0xE705;

// Child ids of a frame's windows.
constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PREVIEW_BAR = 0xE802;
constexpr UINT AFX_IDW_DIALOGBAR = 0xE805;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;  // the frame's client view
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
constexpr UINT AFX_IDW_HSCROLL_FIRST = 0xEA00;
constexpr UINT AFX_IDW_VSCROLL_FIRST = 0xEA10;
constexpr UINT AFX_IDW_SIZE_BOX = 0xEA20;

// String ids.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;  // "Ready" in the status bar
constexpr UINT AFX_IDS_HELPMODEMESSAGE = 0xE002;
constexpr UINT AFX_IDS_UNTITLED = 0xF000;

// Help contexts: a command id plus HID_BASE_COMMAND, a resource plus
// HID_BASE_RESOURCE.
constexpr DWORD HID_BASE_COMMAND = 0x00010000;
constexpr DWORD HID_BASE_RESOURCE = 0x00020000;
constexpr DWORD HID_BASE_PROMPT = 0x00030000;

// The class library's private messages.
constexpr UINT WM_VBXFIREEVENT = 0x0360;      // a custom control raised an event
constexpr UINT WM_SIZEPARENT = 0x0361;        // lParam AFX_SIZEPARENTPARAMS*: take room from the frame
constexpr UINT WM_SETMESSAGESTRING = 0x0362;  // wParam string id or lParam text: the status-bar prompt
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;   // wParam disable-if-no-handler: update bars at idle
constexpr UINT WM_INITIALUPDATE = 0x0364;     // a new frame's views get their first update
constexpr UINT WM_COMMANDHELP = 0x0365;       // lParam the help context
constexpr UINT WM_HELPHITTEST = 0x0366;
constexpr UINT WM_EXITHELPMODE = 0x0367;
constexpr UINT WM_RECALCPARENT = 0x0368;      // a bar asks its frame to lay out again
constexpr UINT WM_SIZECHILD = 0x0369;
constexpr UINT WM_KICKIDLE = 0x036A;          // a modal loop's idle time
constexpr UINT WM_QUERYCENTERWND = 0x036B;
constexpr UINT WM_DISABLEMODAL = 0x036C;
constexpr UINT WM_FLOATSTATUS = 0x036D;
constexpr UINT WM_ACTIVATETOPLEVEL = 0x036E;
constexpr UINT WM_QUERY3DCONTROLS = 0x036F;
constexpr UINT WM_POPMESSAGESTRING = 0x0375;  // put back the prompt shown before

// What WM_SIZEPARENT carries: the room still free in the frame's client
// area; a bar takes its part from an edge and moves itself (or only adds up
// the room it needs when hDWP is false).
struct AFX_SIZEPARENTPARAMS {
  BOOL hDWP = TRUE;  // TRUE: move the bars; FALSE: only measure
  RECT rect{};       // the free room, shrunk by each bar
  SIZE sizeTotal{};  // the room the bars took
  BOOL bStretch = TRUE;
};
