// The resources of `reports`, compiled in: the string table, the menus and
// accelerators of sets 2 (Report), 130 (Curvalog) and 6 (in-place), the
// device dialog 1012, the two About boxes and the two icons, registered
// under the program instance "REPORTS". The program's start and its tests
// call RegisterReportsResources once before the application starts.
#include "platform/win/bitmaprc.h"
#include "platform/win/controls.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "platform/win/module.h"
#include "reports/resource.h"

namespace reports {
namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

win::StringTable Strings() {
  return {
      {IDR_REPORT, "Report\n\nReport\nReport Files (*.rep)\n.rep\nReport.Document\nReport Document"},
      {IDR_CURVALOG, "Curvalog\n\nReport\nReport Files (*.rep)\n.rep\nReport.Document\nReport Document"},
      {IDS_DOCTYPE, "Report Files (*.rep)\n.rep\nReport.Document"},
      {AFX_IDS_APP_TITLE, "Report"},
      {IDS_OLE_FAILED, "OLE 2.0 initialization failed.  Make sure that the OLE libraries are the correct version."},
      {IDS_CREATE_FAILED, "Failed to create object.  Make sure the object is entered in the system registry."},
      {205, "Router"},
      {207, "Ring"},
      {210, "Segment"},
      {214, "Switch"},
      {IDS_STATS_CAPTION, "Statistics - "},
      {IDS_UNTITLED, "Untitled"},
      {IDS_TREND, "TREND"},
      {IDS_NOTREND, "NOTREND"},
      {IDS_SAVE_FAILED, "REP-002: Failed to save data to file. Please check disk space, filename and try again."},
      {IDS_BAD_CMDLINE, "Failed to parse CommandLine. Please try again."},
      {IDS_NEED_DEVICE, "Application requires NetAddress and Device Type. Please try again."},
      {IDS_NO_CHART_CONTROL, "REP-003: Failed to create chart object. Please check chart.dll registration and try again."},
      {IDS_BAD_CHART_KIND, "The chart type to be created is invalid."},
      {IDS_NOMEM, "REP-001: Unable to assign memory."},
      // Command strings: the status-bar prompt, a newline, the tool-tip.
      {ID_FILE_NEW, "Create a new document\nNew"},
      {ID_FILE_OPEN, "Open an existing document\nOpen"},
      {ID_FILE_CLOSE, "Close the active document\nClose"},
      {ID_FILE_SAVE, "Save the table data to a file\nSave"},
      {ID_FILE_SAVE_AS, "Save the table data to a new file\nSave As"},
      {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
      {ID_FILE_PRINT, "Print the chart\nPrint"},
      {ID_FILE_PRINT_PREVIEW, "Display the chart as it will be printed\nPrint Preview"},
      {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
      {ID_APP_EXIT, "Quit the application\nExit"},
      {ID_HELP_INDEX, "List Help topics\nHelp Index"},
      {ID_HELP_USING, "Display instructions about how to use help\nHelp"},
      {ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows\nHelp"},
      {ID_HELP, "Display help for current task or command\nHelp"},
      {ID_DEFAULT_HELP, "List Help topics\nHelp Contents"},
      {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
      {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
      {ID_END_INPLACE, "Stop editing the chart in place\nEnd Edit"},
      {ID_GRAPH_LINE, "Display the selected columns as a line chart\nLine Chart"},
      {ID_GRAPH_BAR, "Display the selected row as a bar chart\nBar Chart"},
      {ID_GRAPH_PIE, "Display the selected row as a pie chart\nPie Chart"},
      {ID_TABLE_DELTA, "Display the differences between samples\nShow Delta"},
      {ID_TABLE_ABSOLUTE, "Display the accumulated values\nShow Absolute"},
      {ID_TABLE_UPDATE, "Display Fresh Data Values\nUpdate Table Data"},
      {ID_GROUP_LIST, "Select a statistics group to display in table\nDisplay Table Group"},
      {ID_GROUP_CREATE, "Create new statistics Groups\nCreate Table Group"},
  };
}

win::MenuTemplateItem FileMenu() {
  return {"&File",
          {{"&Save...\tCtrl+S", ID_FILE_SAVE},
           win::MenuSeparator(),
           {"&Print...\tCtrl+P", ID_FILE_PRINT},
           {"Print Pre&view", ID_FILE_PRINT_PREVIEW},
           {"P&rint Setup...", ID_FILE_PRINT_SETUP},
           win::MenuSeparator(),
           {"E&xit", ID_APP_EXIT}}};
}

win::MenuTemplate ReportMenu() {
  return {FileMenu(),
          {"&Graph", {{"&Line \tAlt+L", ID_GRAPH_LINE}, {"&Bar \tAlt+B", ID_GRAPH_BAR}, {"&Pie \tAlt+P", ID_GRAPH_PIE}}},
          {"&Table",
           {{"Show &Delta\tAlt+D", ID_TABLE_DELTA},
            {"Show &Absolute\tAlt+A", ID_TABLE_ABSOLUTE},
            win::MenuSeparator(),
            {"&Update\tAlt+U", ID_TABLE_UPDATE}}},
          {"&Help",
           {{"&Contents", ID_DEFAULT_HELP},
            {"&How To Use Help", ID_HELP_USING},
            win::MenuSeparator(),
            {"&About Report...", ID_APP_ABOUT}}}};
}

// Set 130's letters name keys that its accelerators do not have (as the
// program always had it).
win::MenuTemplate CurvalogMenu() {
  return {FileMenu(),
          {"&Graph", {{"&Line \tL", ID_GRAPH_LINE}, {"&Bar \tB", ID_GRAPH_BAR}, {"&Pie \tP", ID_GRAPH_PIE}}},
          {"&Table",
           {{"Show &Delta\tD", ID_TABLE_DELTA},
            {"Show &Acc\tA", ID_TABLE_ABSOLUTE},
            win::MenuSeparator(),
            {"&Update\tU", ID_TABLE_UPDATE}}},
          {"&Help",
           {{"&Contents", ID_DEFAULT_HELP},
            {"&How To Use Help", ID_HELP_USING},
            win::MenuSeparator(),
            {"&About Curvalog...", ID_APP_ABOUT}}}};
}

win::MenuTemplate InPlaceMenu() {
  return {{"&File",
           {{"&New\tCtrl+N", ID_FILE_NEW},
            {"&Open...\tCtrl+O", ID_FILE_OPEN},
            {"&Close", ID_FILE_CLOSE},
            {"&Save\tCtrl+S", ID_FILE_SAVE},
            {"Save &As...", ID_FILE_SAVE_AS},
            win::MenuSeparator(),
            {"&Print...\tCtrl+P", ID_FILE_PRINT},
            {"Print Pre&view", ID_FILE_PRINT_PREVIEW},
            {"P&rint Setup...", ID_FILE_PRINT_SETUP},
            win::MenuSeparator(),
            {"E&xit", ID_APP_EXIT}}}};
}

ACCEL Key(BYTE flags, WORD key, UINT cmd) { return ACCEL{static_cast<BYTE>(FVIRTKEY | flags), key, static_cast<WORD>(cmd)}; }

std::vector<ACCEL> CommonKeys() {
  return {Key(FCONTROL, 'N', ID_FILE_NEW),   Key(FCONTROL, 'O', ID_FILE_OPEN), Key(FCONTROL, 'P', ID_FILE_PRINT),
          Key(FCONTROL, 'S', ID_FILE_SAVE),  Key(0, VK_ESCAPE, ID_END_INPLACE), Key(0, VK_F6, ID_NEXT_PANE),
          Key(FSHIFT, VK_F6, ID_PREV_PANE), Key(FSHIFT, VK_F1, ID_CONTEXT_HELP), Key(0, VK_F1, ID_HELP)};
}

std::vector<ACCEL> ReportKeys() {
  std::vector<ACCEL> keys = CommonKeys();
  for (auto [key, cmd] : {std::pair<WORD, UINT>{'L', ID_GRAPH_LINE}, {'B', ID_GRAPH_BAR}, {'P', ID_GRAPH_PIE},
                          {'D', ID_TABLE_DELTA}, {'A', ID_TABLE_ABSOLUTE}, {'U', ID_TABLE_UPDATE}})
    keys.push_back(Key(FALT, key, cmd));
  return keys;
}

win::DialogTemplate Dialog(const char* caption, short cx, short cy) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  return t;
}

win::DialogTemplate CmdDialog() {
  win::DialogTemplate t = Dialog("Curvalog", 186, 92);
  t.items = {
      {"BUTTON", "Device Information", 0xFFFF, kChild | BS_GROUPBOX, 6, 4, 174, 62},
      {"STATIC", "&Net Address", 0xFFFF, kChild | SS_LEFT, 14, 20, 50, 8},
      {"EDIT", "", IDC_NETADDR, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 70, 18, 100, 12},
      {"STATIC", "Device &Type", 0xFFFF, kChild | SS_LEFT, 14, 42, 50, 8},
      {"COMBOBOX", "", IDC_DEVTYPE, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 40, 100, 80},
      {"BUTTON", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 40, 72, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 96, 72, 50, 14},
  };
  return t;
}

win::DialogTemplate AboutDialog(const char* caption, UINT icon, const char* name, const char* version) {
  win::DialogTemplate t = Dialog(caption, 180, 70);
  t.items = {
      {"STATIC", "#" + std::to_string(icon), 0xFFFF, kChild | SS_ICON, 10, 10, 20, 20},
      {"STATIC", name, 0xFFFF, kChild | SS_LEFT | SS_NOPREFIX, 40, 10, 130, 8},
      {"STATIC", version, 0xFFFF, kChild | SS_LEFT | SS_NOPREFIX, 40, 24, 130, 8},
      {"BUTTON", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 130, 48, 40, 14},
  };
  return t;
}

// The two program icons, drawn for the project: a table under a curve
// (Report) and a rising trend line (Curvalog).
void RegisterIcons(HINSTANCE inst) {
  const std::initializer_list<std::pair<char, COLORREF>> colours = {
      {'.', RGB(192, 192, 192)}, {'w', RGB(255, 255, 255)}, {'k', RGB(0, 0, 0)},
      {'b', RGB(0, 0, 128)},     {'r', RGB(192, 0, 0)},     {'g', RGB(0, 128, 0)}};
  win::RegisterBitmap(inst, "REPORT_ICON",
                      win::BitmapFromPicture({"................",
                                              ".kkkkkkkkkkkkkk.",
                                              ".kwwwwwwwwwwwrk.",
                                              ".kwwwwwwwwwrrwk.",
                                              ".kwwwwrrwrrwwwk.",
                                              ".kwwrrwwrwwwwwk.",
                                              ".krrwwwwwwwwwwk.",
                                              ".kkkkkkkkkkkkkk.",
                                              ".kbbbbkbbbbkbbk.",
                                              ".kwwwwkwwwwkwwk.",
                                              ".kkkkkkkkkkkkkk.",
                                              ".kwwwwkwwwwkwwk.",
                                              ".kkkkkkkkkkkkkk.",
                                              ".kwwwwkwwwwkwwk.",
                                              ".kkkkkkkkkkkkkk.",
                                              "................"},
                                             colours));
  win::RegisterBitmap(inst, "CURVALOG_ICON",
                      win::BitmapFromPicture({"................",
                                              ".k..............",
                                              ".k...........gg.",
                                              ".k..........g...",
                                              ".k.........g....",
                                              ".k........g.....",
                                              ".k.......g......",
                                              ".k...gg.g.......",
                                              ".k..g..g........",
                                              ".k.g............",
                                              ".kg.............",
                                              ".k..............",
                                              ".k..............",
                                              ".kkkkkkkkkkkkkk.",
                                              "................",
                                              "................"},
                                             colours));
  win::RegisterIcon(inst, MAKEINTRESOURCE(IDR_REPORT), "REPORT_ICON");
  win::RegisterIcon(inst, MAKEINTRESOURCE(IDR_CURVALOG), "CURVALOG_ICON");
}

}  // namespace

HINSTANCE RegisterReportsResources() {
  const HINSTANCE inst = win::RegisterProgram(kInstanceName, Strings());
  win::SetStringTable(inst, Strings());
  win::RegisterMenu(inst, IDR_REPORT, ReportMenu());
  win::RegisterMenu(inst, IDR_CURVALOG, CurvalogMenu());
  win::RegisterMenu(inst, IDR_INPLACE, InPlaceMenu());
  win::RegisterAccelerators(inst, IDR_REPORT, ReportKeys());
  win::RegisterAccelerators(inst, IDR_CURVALOG, CommonKeys());
  win::RegisterAccelerators(inst, IDR_INPLACE, CommonKeys());
  win::RegisterDialog(inst, IDD_CMDDLG, CmdDialog());
  win::RegisterDialog(inst, IDD_ABOUTBOX, AboutDialog("About Report", IDR_REPORT, "Report Application", "Version 1.1"));
  win::RegisterDialog(inst, IDD_ABOUTCURVALOG,
                      AboutDialog("About Curvalog", IDR_CURVALOG, "Curvalog Application", "Version 1.0"));
  RegisterIcons(inst);
  return inst;
}

}  // namespace reports
