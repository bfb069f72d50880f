// The resources of `reports`, compiled in: the string table, the menus and
// accelerators of sets 2 (Report), 130 (Curvalog) and 6 (in-place), the
// device dialog 1012, the two About boxes and the two icons, registered
// under the program instance "REPORTS". The program's start and its tests
// call RegisterReportsResources once before the application starts.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/afx/vbxhost.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/bitmaprc.h"
#include "platform/win/controls.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "platform/win/host.h"
#include "platform/win/menu.h"
#include "platform/win/module.h"
#include "reports/mainfrm.h"
#include "reports/resource.h"

namespace reports {
namespace {

// Builds the program's resources as data in code and files them in the platform's tables under one
// instance handle. The helper functions return one template, key list or image apiece;
// RegisterReportsResources calls them and ties the results to the ids of resource.h. A command id
// is the link between a menu entry, its key and its prompt string, so a change to a command
// usually touches several of these tables. The menus and key lists share common parts, as do the
// framed dialogs. kChild holds the two styles that the dialog controls here have in common.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The two document strings at the top are read by position, with newlines between the fields:
// window title, document name, new-file name, filter text, extension, registered type id and type
// name. The empty second field has to stay, or the later ones would move up by one. The text for
// IDS_GROUP_EXISTS is a format with one %s for the group name, so it must be given exactly one
// string.
win::StringTable Strings() {
  // The bare numbers 205, 207, 210 and 214 are IDS_DEVTYPE_BASE plus the device types 5, 7, 10 and
  // 14. The other types between IDS_DEVTYPE_FIRST and IDS_DEVTYPE_LAST have no entry here, so code
  // that walks that range must expect gaps.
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
      {IDS_INI_FILE, "reports.ini"},
      {IDS_INI_GRPNUM, "UserDefGrpNum"},
      {IDS_INI_GRPNAMES, "UserDefGrpNames"},
      {IDS_CORVAN_INI, "corvan.ini"},
      {IDS_REGISTRATION, "Registration"},
      {IDS_COMPANY_NAME, "Company Name"},
      {IDS_NOMEM, "REP-001: Unable to assign memory."},
      {IDS_NO_ITEMS, "REP-004: Failed to complete the operation. Please select items to add to the group."},
      {IDS_NO_GROUPNAME, "REP-005: Failed to complete the operation. Please enter the group name."},
      {IDS_GROUP_EXISTS, "REP-006: The groupname -%s already exists. Please enter another name."},
      {IDS_NO_USERGROUP, "REP-007: Failed to complete the operation. Please select a user defined group."},
      {IDS_MODIFIED_EMPTY, "REP:008: The modified group has no items. To save the group please select new items."},
      {IDS_BAD_GROUPNAME,
       "A group name may not hold \",\" or \"=\", begin or end with a blank, begin with \"[\" or \";\", or be "
       "UserDefGrpNum or UserDefGrpNames. Please enter another name."},
      {IDS_NAMES_FULL, "There is no room for another group name in reports.ini. Please delete a group first."},
      {IDS_SAVE_FAILED, "REP-002: Failed to save data to file. Please check disk space, filename and try again."},
      {IDS_BAD_CMDLINE, "Failed to parse CommandLine. Please try again."},
      {IDS_NEED_DEVICE, "Application requires NetAddress and Device Type. Please try again."},
      {IDS_NO_CHART_CONTROL, "REP-003: Failed to create chart object. Please check chart.dll registration and try again."},
      {IDS_BAD_CHART_KIND, "The chart type to be created is invalid."},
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

// Shared by the Report and Curvalog menus, so a change shows in both. An ampersand marks the
// letter that picks the entry while the menu is open. The text after the tab is display only; the
// key works because CommonKeys has an entry for the same command.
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

// The Alt letters shown here are made to work by ReportKeys; the two have to be changed together.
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
  // Uses the same command ids as ReportMenu, so the same handlers serve both menus. Only the
  // shortcut texts, the wording of the absolute entry and the About entry differ.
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

// Has a File menu alone, and a longer one than FileMenu: New, Open, Close and Save As are added.
// Under OLE in-place activation the container keeps its File group while the active object brings
// menus of its own, so the Graph and Table menus are left out here.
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

// FVIRTKEY makes key a virtual-key code instead of a character. For letters that code equals the
// capital letter, so 'N' can be written directly, and neither Caps Lock nor the typed case
// matters. The narrowing to WORD is harmless for command ids, which are 16 bits wide.
ACCEL Key(BYTE flags, WORD key, UINT cmd) { return ACCEL{static_cast<BYTE>(FVIRTKEY | flags), key, static_cast<WORD>(cmd)}; }

// The keys that the three sets have in common. F6 and F1 appear twice, and only the Shift flag
// tells the two entries apart. Escape sends ID_END_INPLACE, which the chart view handles by
// cancelling the selection tool.
std::vector<ACCEL> CommonKeys() {
  return {Key(FCONTROL, 'N', ID_FILE_NEW),   Key(FCONTROL, 'O', ID_FILE_OPEN), Key(FCONTROL, 'P', ID_FILE_PRINT),
          Key(FCONTROL, 'S', ID_FILE_SAVE),  Key(0, VK_ESCAPE, ID_END_INPLACE), Key(0, VK_F6, ID_NEXT_PANE),
          Key(FSHIFT, VK_F6, ID_PREV_PANE), Key(FSHIFT, VK_F1, ID_CONTEXT_HELP), Key(0, VK_F1, ID_HELP)};
}

std::vector<ACCEL> ReportKeys() {
  std::vector<ACCEL> keys = CommonKeys();
  // The first element spells out the pair type, and the plain braces after it take theirs from it.
  // 'P' is also in CommonKeys, but there with Ctrl for printing and here with Alt for the pie
  // chart, so the two do not collide.
  for (auto [key, cmd] : {std::pair<WORD, UINT>{'L', ID_GRAPH_LINE}, {'B', ID_GRAPH_BAR}, {'P', ID_GRAPH_PIE},
                          {'D', ID_TABLE_DELTA}, {'A', ID_TABLE_ABSOLUTE}, {'U', ID_TABLE_UPDATE}})
    keys.push_back(Key(FALT, key, cmd));
  return keys;
}

// The frame shared by the modal dialogs; the caller adds the items. cx and cy are dialog units,
// which derive from the font, so another font or point size rescales the whole dialog. DS_SETFONT
// is what makes the two font fields count.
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
  // An item lists class, text, id, style, then x, y, width and height. 0xFFFF is the customary id
  // of a control that is never looked up. The order matters: it is the tab order, and a label's
  // access key moves the focus to the next control that can take it, so a label has to stand
  // directly before its field. The combo box's height of 80 includes the dropped list; closed it
  // shows a single line.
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

// The statistics table's form: a caption bar over the spreadsheet.
win::DialogTemplate TableForm() {
  win::DialogTemplate t;
  // A child window without a popup frame, because the form sits inside another window instead of
  // being run as a dialog.
  t.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  // The control's text has three parts divided by semicolons: the VBX file, the control class in
  // it and the control's name. The file's module must be registered before a form is created from
  // this template, which RegisterReportsResources does first. The control covers the form's full
  // 200 x 100 units.
  t.items = {{kAfxVBControlClass, "SSPP20.VBX;SpreadSheet;Spread1", IDC_SHEET, kChild | WS_TABSTOP, 0, 0, 200, 100}};
  return t;
}

win::DialogTemplate TableGroupDialog() {
  win::DialogTemplate t = Dialog("Create Table Groups", 300, 214);
  // LBS_SORT orders entries by text as they are added, so a position in the list says nothing
  // about the order of adding; code must use the index that the add returns. LBS_NOTIFY is needed
  // for the parent to hear of selections and double clicks.
  constexpr DWORD kList = kChild | LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
  constexpr DWORD kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;
  // Two stacked boxes with a row of buttons below: the upper box covers y 4 to 66, the lower 70 to
  // 190, and the buttons 194 to 208 of the 214 units. The coordinates are relative to the dialog,
  // not to the box around a control, so moving a box means moving its contents too.
  t.items = {
      {"BUTTON", "    Pre-defined Groups", IDC_PREDEFBOX, kChild | BS_GROUPBOX, 6, 4, 288, 62},
      {"STATIC", "Group Names", 0xFFFF, kChild | SS_LEFT, 14, 14, 80, 8},
      {"LISTBOX", "", IDC_GROUPNAMES, kList, 14, 24, 120, 38},
      {"STATIC", "Group Items", 0xFFFF, kChild | SS_LEFT, 150, 14, 80, 8},
      {"LISTBOX", "", IDC_GROUPITEMS, kList, 150, 24, 136, 38},
      {"BUTTON", "    User defined Groups", IDC_USERBOX, kChild | BS_GROUPBOX, 6, 70, 288, 120},
      {"STATIC", "User Groups", 0xFFFF, kChild | SS_LEFT, 14, 80, 60, 8},
      {"COMBOBOX", "", IDC_USERGROUPS, kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 74, 78, 80, 60},
      {"STATIC", "Add Group", 0xFFFF, kChild | SS_LEFT, 162, 80, 40, 8},
      {"EDIT", "", IDC_NEWNAME, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 204, 78, 82, 12},
      {"STATIC", "All Items", 0xFFFF, kChild | SS_LEFT, 14, 96, 80, 8},
      {"LISTBOX", "", IDC_ALLITEMS, kList, 14, 106, 110, 78},
      {"BUTTON", "Add>>", IDC_ADDITEM, kButton, 128, 110, 40, 14},
      {"BUTTON", "<<Delete", IDC_DELITEM, kButton, 128, 128, 40, 14},
      {"BUTTON", "Add All", IDC_ADDALL, kButton, 128, 146, 40, 14},
      {"STATIC", "Selected Items", 0xFFFF, kChild | SS_LEFT, 176, 96, 80, 8},
      {"LISTBOX", "", IDC_SELITEMS, kList, 176, 106, 110, 78},
      {"BUTTON", "&Delete Group", IDC_DELGROUP, kButton, 6, 194, 56, 14},
      {"BUTTON", "&Add Group", IDC_ADDGROUP, kButton, 66, 194, 56, 14},
      {"BUTTON", "&Modify Group", IDC_MODGROUP, kButton, 126, 194, 56, 14},
      {"BUTTON", "OK", IDOK, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 190, 194, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, kButton, 244, 194, 50, 14},
  };
  return t;
}

// The tool bar's ten button images, 20 x 20 each, drawn for the project:
// Save (a disk), Print (a printer), Line, Bar and Pie charts, Absolute
// (a sigma-like stair), Delta (a triangle), Update (two arrows in a
// circle), Create Table Group (a grid with a plus), Context Help (an arrow
// and a question mark).
win::BitmapImage ToolbarImages() {
  constexpr int kW = 20, kCount = 10;
  win::BitmapImage img;
  // One strip, 200 x 20, in which image n starts at column 20 * n. The order of the images is
  // therefore part of the tool bar's contract: its buttons pick them by index.
  img.width = kW * kCount;
  img.height = kW;
  img.pixels.assign(static_cast<std::size_t>(img.width * img.height), RGB(192, 192, 192));
  auto px = [&](int image, int x, int y, COLORREF c) {
    // Drawing is clipped to the image's own square, so a shape that runs over the edge cannot
    // spill into its neighbour or outside the pixel array.
    if (x < 0 || y < 0 || x >= kW || y >= kW) return;
    // Pixel (4, 10) of image 3 lands at 10 * 200 + 3 * 20 + 4 = 2064.
    img.pixels[static_cast<std::size_t>(y * img.width + image * kW + x)] = c;
  };
  // Both corners are included: 3 to 16 makes 14 pixels.
  auto rect = [&](int image, int x0, int y0, int x1, int y1, COLORREF c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) px(image, x, y, c);
  };
  // Takes one step per pixel along the longer axis, so the line has no gaps. From (3, 14) to (8,
  // 8) there are 6 steps, and step 3 gives x = 3 + 15 / 6 = 5 and y = 14 - 18 / 6 = 11. The
  // maximum with 1 prevents a division by zero when both ends are the same point.
  auto line = [&](int image, int x0, int y0, int x1, int y1, COLORREF c) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i)
      px(image, x0 + (x1 - x0) * i / std::max(steps, 1), y0 + (y1 - y0) * i / std::max(steps, 1), c);
  };
  const COLORREF k = RGB(0, 0, 0), w = RGB(255, 255, 255), b = RGB(0, 0, 128), r = RGB(192, 0, 0),
                 g = RGB(0, 128, 0), y = RGB(255, 255, 0), d = RGB(128, 128, 128);
  // 0 Save
  rect(0, 3, 3, 16, 16, b);
  // The shapes are painted from back to front, later ones over earlier ones, so the order of the
  // calls matters here and in the images below.
  rect(0, 6, 3, 13, 8, w);
  rect(0, 6, 11, 13, 16, d);
  rect(0, 10, 12, 11, 15, k);
  // 1 Print
  rect(1, 6, 2, 13, 7, w);
  rect(1, 2, 7, 17, 13, d);
  rect(1, 5, 12, 14, 17, w);
  line(1, 2, 7, 17, 7, k);
  px(1, 15, 9, g);
  // 2 Line
  line(2, 2, 2, 2, 17, k);
  line(2, 2, 17, 17, 17, k);
  line(2, 3, 14, 8, 8, r);
  line(2, 8, 8, 11, 11, r);
  line(2, 11, 11, 17, 3, r);
  // 3 Bar
  line(3, 2, 17, 17, 17, k);
  rect(3, 4, 10, 6, 16, b);
  rect(3, 8, 5, 10, 16, r);
  rect(3, 12, 8, 14, 16, g);
  // 4 Pie
  for (int yy = 0; yy < kW; ++yy)
    for (int xx = 0; xx < kW; ++xx) {
      const int dx = xx - 10, dy = yy - 10;
      // 64 is the radius 8 squared, with the centre at (10, 10). The upper right quarter is
      // yellow, the left half blue and the rest red: pixel (14, 6) has dx 4 and dy -4, a sum of
      // 32, and becomes yellow.
      if (dx * dx + dy * dy <= 64) px(4, xx, yy, dx >= 0 && dy <= 0 ? y : (dx < 0 ? b : r));
    }
  // 5 Absolute: a rising stair
  rect(5, 3, 13, 7, 16, b);
  // The three steps share the bottom row 16 and start at rows 13, 9 and 4.
  rect(5, 8, 9, 12, 16, b);
  rect(5, 13, 4, 16, 16, b);
  // 6 Delta: a triangle
  line(6, 10, 3, 3, 16, k);
  line(6, 10, 3, 17, 16, k);
  line(6, 3, 16, 17, 16, k);
  // 7 Update: a circle of arrows
  for (int a = 0; a < 360; a += 6) {
    // Leaves the ring open at the bottom and the top for the two arrow strokes below. As y grows
    // downwards, 90 degrees is the bottom and 270 the top; in steps of 6 the gaps drop 84 to 108
    // and 264 to 288.
    if ((a > 80 && a < 110) || (a > 260 && a < 290)) continue;
    const double t = a * 3.14159265 / 180.0;
    px(7, 10 + static_cast<int>(6 * std::cos(t)), 10 + static_cast<int>(6 * std::sin(t)), g);
  }
  line(7, 10, 2, 13, 4, g);
  line(7, 10, 18, 7, 16, g);
  // 8 Create Table Group: a grid with a plus
  rect(8, 2, 4, 13, 15, w);
  for (int i = 2; i <= 13; i += 4) line(8, 2, i + 2 > 15 ? 15 : i + 2, 13, i + 2 > 15 ? 15 : i + 2, k);
  line(8, 2, 4, 2, 15, k);
  line(8, 13, 4, 13, 15, k);
  // The plus is two crossing bars with a common middle row, 11. It comes after the grid because it
  // covers part of the grid's right edge.
  rect(8, 15, 7, 17, 15, r);
  rect(8, 12, 10, 19, 12, r);
  // 9 Context Help: an arrow and a question mark
  line(9, 2, 2, 2, 12, k);
  line(9, 2, 2, 9, 9, k);
  line(9, 5, 9, 8, 15, k);
  line(9, 13, 4, 16, 4, b);
  line(9, 17, 5, 17, 8, b);
  line(9, 16, 9, 15, 10, b);
  line(9, 15, 11, 15, 13, b);
  // The question mark's dot, kept apart from the stroke above by two empty rows.
  px(9, 15, 16, b);
  return img;
}

// The icon item's text is "#" and the number, "#2" for IDR_REPORT, the usual way to name a
// resource by its id. The icon is looked up through that text, so it has to be registered by the
// time the dialog opens. SS_NOPREFIX shows an ampersand in the name or version as it is.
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
  // Translates the picture letters into colours. The pictures are 16 rows of 16 letters, one per
  // pixel, and a letter used in them needs an entry here. The grey of '.' is a real colour, not
  // transparency.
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
  // The icons refer to the bitmaps by name, so these names must match the ones registered above.
  // The numbers are the ids of the menu sets, which lets a frame find its icon under the same id
  // as its menu.
  win::RegisterIcon(inst, MAKEINTRESOURCE(IDR_REPORT), "REPORT_ICON");
  win::RegisterIcon(inst, MAKEINTRESOURCE(IDR_CURVALOG), "CURVALOG_ICON");
}

}  // namespace

// Builds the tables anew on each call and answers the same kind of handle that the other
// registrations take. A new menu, dialog or image has to be added here to become loadable.
HINSTANCE RegisterReportsResources() {
  // The spreadsheet control the table hosts ("SSPP20.VBX").
  vbx::RegisterSpreadModule();
  // Comes before the remaining registrations, which need the handle it returns.
  const HINSTANCE inst = win::RegisterProgram(kInstanceName, Strings());
  win::SetStringTable(inst, Strings());
  win::RegisterMenu(inst, IDR_REPORT, ReportMenu());
  win::RegisterMenu(inst, IDR_CURVALOG, CurvalogMenu());
  win::RegisterMenu(inst, IDR_INPLACE, InPlaceMenu());
  win::RegisterAccelerators(inst, IDR_REPORT, ReportKeys());
  // Sets 130 and 6 get only the common keys; the Alt keys for charts and table belong to set 2
  // alone.
  win::RegisterAccelerators(inst, IDR_CURVALOG, CommonKeys());
  win::RegisterAccelerators(inst, IDR_INPLACE, CommonKeys());
  win::RegisterDialog(inst, IDD_CMDDLG, CmdDialog());
  win::RegisterDialog(inst, IDD_ABOUTBOX, AboutDialog("About Report", IDR_REPORT, "Report Application", "Version 1.1"));
  win::RegisterDialog(inst, IDD_ABOUTCURVALOG,
                      AboutDialog("About Curvalog", IDR_CURVALOG, "Curvalog Application", "Version 1.0"));
  win::RegisterDialog(inst, IDD_TABLEFORM, TableForm());
  win::RegisterDialog(inst, IDD_TABLEGROUP, TableGroupDialog());
  // IDB_TOOLBAR has the same value as IDR_REPORT, 2. That is no clash, because resources are told
  // apart by type as well as by id.
  win::RegisterBitmap(inst, IDB_TOOLBAR, ToolbarImages());
  RegisterIcons(inst);
  // The service's callback, export 1 of the program.
  win::RegisterModule(kInstanceName, {win::Export("BTRAWLDATARESP", &BTRAWLDATARESP, 1)}, Strings());
  return inst;
}

}  // namespace reports
