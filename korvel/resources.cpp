// The resources of the program instance "KORVEL": the string table (with
// the strings of util and objset), menu 2 and accelerator table 2 of the
// main frame, the dialogs 6000 (start), 1000 (About), 1001 (switch
// domains), 8103 and 8223 (load balance parameters and status), the tool-bar strip (bitmap 2) and the busy indicator's frames
// (bitmaps 1400-1402), drawn here; the sheet's strings and the table views'
// form template 1010, and the lists' strings and menu 80, come from their
// modules.
#include "korvel/resources.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "korvel/cmdtmpl.h"
#include "korvel/graphvw.h"
#include "korvel/lbm.h"
#include "korvel/lbmext.h"
#include "korvel/lbmdlg.h"
#include "korvel/listview.h"
#include "korvel/objset.h"
#include "korvel/pss.h"
#include "korvel/viewdoc.h"
#include "korvel/resource.h"
#include "korvel/ssform.h"
#include "korvel/trafview.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/afx/afxres.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/bitmaprc.h"
#include "platform/win/controls.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"

namespace korvel {
namespace {

// Gathers the texts defined in this module, keyed by resource id, and returns them by value so
// that ProgramStrings can merge the other modules' tables in. In a command string the line break
// separates prompt from tool-tip, so an entry without one, such as that of ID_CFG_DESCRIBE,
// supplies a prompt only; in the LV messages the same character is a plain line break. The phase
// texts take eight consecutive ids, IDS_PHASE_DETECTION + 0 to + 7, so inserting a phase in the
// middle would shift the texts of those after it.
win::StringTable OwnStrings() {
  return {
      {IDR_MAINFRAME, "Lanvigil"},
      {IDS_PROGRAM_TITLE, "Lanvigil"},
      {IDS_TITLE_FORMAT, " (%s) - "},
      {IDS_SWITCH_VIEW, "Switch View"},
      {IDS_DOMAIN_VIEW, "Domain View"},
      {IDS_COMMUNITY_VIEW, "Community View"},
      {IDS_GETTING_CONFIG, "Getting Configuration..."},
      {IDS_PLEASE_WAIT, "Please Wait..."},
      {ID_INDICATOR_STATUS, "STATUS"},
      {IDS_LV014, "LV-014: Please select a switch domain."},
      {IDS_LV022, "LV-022: Cannot get switch information.\n\nApplication will terminate."},
      {IDS_FAIL_CMDLINE, "Failed to parse CommandLine. Please try again."},
      {IDS_FAIL_NETADDR, "Failed to parse NetAddress. Please try again."},
      {IDS_FAIL_READCOMM, "Failed to parse Read Community String. Please try again."},
      {IDS_FAIL_WRITECOMM, "Failed to parse Write Community String. Please try again."},
      {IDS_NO_NAME, "<No Name>"},
      // Command strings: the status-bar prompt, then the tool-tip.
      {ID_CFG_VALIDATE, "Validate Switch Information from Network\nValidate"},
      {ID_TOOL_VISTAMERE, "Launch Vistamere for the Switch\nVistamere"},
      {ID_TOOL_AMBROLINK, "Launch Ambrolink for the Switch\nAmbrolink"},
      {ID_CFG_DESCRIBE, "Describe Switch Parameters"},
      {ID_FILE_SAVE, "Save Switch Configuration Information"},
      {ID_FILE_PRINT, "Print Switch Configuration Information"},
      {ID_CFG_SHOWNODES, "Show Nodes Attached to Switch\nShow Nodes"},
      {ID_VIEW_LBM, "Start Load Balance Manager\nLoad Balance Manager"},
      {ID_VIEW_SWITCH, "View Switch Ports Statistics\nSwitch View"},
      {ID_VIEW_DOMAIN, "View Domain Port Statistics\nDomain View"},
      {ID_VIEW_COMMUNITY, "View Switch Community\nCommunity View"},
      {ID_STAT_TRAFFIC, "View Traffic Between Segments\nTraffic Between Segments"},
      {ID_STAT_RECOMMEND, "View Recommendation\nRecommendation"},
      {ID_STAT_DOMAINPORTS, "View Domain Port Statistics\nDomain Port Statistics"},
      {ID_GRAPH_UTILIZATION, "Show Port Utilization Graph\nUtilization Graph"},
      {ID_GRAPH_ERRORS, "Show Port Error Graph\nError Graph"},
      {ID_GRAPH_ADD, "Add port statistics to graph display\nAdd To Graph"},
      {ID_GRAPH_DELETE, "Delete port statistics from graph display\nDelete From Graph"},
      {IDS_LV029, "LV-029: Current Switch View information will be lost.\n\nContinue?\n"},
      {IDS_LV040, "LV-040: All collected statistics in Switch View will be lost. Continue?"},
      {IDS_LV041, "LV-041: All collected statistics in Domain View will be lost. Continue?"},
      {IDS_LV042, "LV-042: All collected statistics in Community View will be lost. Continue?"},
      {IDS_LV044, "LV-044: Cannot bring up Domain View for an empty domain."},
      {IDS_LV030, "LV-030: Current Domain View information will be lost.\n\nContinue?\n"},
      {IDS_LV031, "LV-031: Detected configuration changes in switch community.\nPlease validate Community View."},
      {IDS_LV032, "LV-032: Detected domain change.\nPlease validate Domain View."},
      {IDS_PHASE_DETECTION + 0, "Detection Phase..."},
      {IDS_PHASE_DETECTION + 1, "Getting Configuration..."},
      {IDS_PHASE_DETECTION + 2, "Analysis Phase..."},
      {IDS_PHASE_DETECTION + 3, "Analyzing - Traffic Matrix Available"},
      {IDS_PHASE_DETECTION + 4, "Balancing..."},
      {IDS_PHASE_DETECTION + 5, "Recommendation Available"},
      {IDS_PHASE_DETECTION + 6, "Completed"},
      {IDS_PHASE_DETECTION + 7, "Unknown"},
      {IDS_FAILED, "Failed"},
      {IDS_LV045, "LV-045: Please select a domain or switch from the Switch Community Summary table."},
      {IDS_SWSTAT_AVERAGE, "Average"},
      {IDS_PRETRAFFIC, "Pre-Traffic Between Segments"},
      {IDS_POSTTRAFFIC, "Post-Traffic Between Segments"},
      {IDS_LV009, "LV-009: Cannot add more graphs to display.\nPlease delete before adding."},
      {IDS_LV011, "LV-011: Graph already exists."},
      {IDS_LV013, "LV-013: Please select a port from Port Statistics table."},
      {IDS_GRAPH_UTIL, "Utilization Graph"},
      {IDS_GRAPH_ERRORS, "Error Graph"},
      {IDS_GRAPH_COMMUNITY, "Switch/Domain Packet Received Rate"},
      {IDS_RECORDER_INI, "recorder.ini"},
      {IDS_SWDOMAIN_INI, "swdomain.ini"},
      {IDS_SWSTAT_INI, "swstat.ini"},
      {IDS_VENDOR_PREFIX, "0A1B2C"},
      // The load balance manager.
      {IDS_KVPORT_INI, "kvport.ini"},
      {IDS_LV012, "LV-012: Cannot load balance with one port."},
      {IDS_LV017, "LV-017: Timeout. Insufficient detection samples.\nTerminate load balancing."},
      {IDS_LV018, "LV-018: Timeout. Cannot gather traffic matrix information.\n\nTerminate load balancing."},
      {IDS_LV019, "LV-019: Timeout. Cannot gather configuration information.\n\nTerminate load balancing."},
      {IDS_LV020,
       "LV-020: Insufficient analysis samples.\n\nPlease restart Load Balance Manager with longer analysis interval."},
      {IDS_LV021, "LV-021: Detection completed.\nNo imbalance condition found."},
      {IDS_LV023, "LV-023: Too many ports in domain for load balancing."},
      {IDS_LV051, "LV-051: Too many switches in domain for load balancing."},
      {IDS_LV043, "LV-043: Too many ports in domain for Load Balance Manager.\nMaximum supported is 128 ports."},
      {IDS_LV046, "LV-046: Cannot find QMA agent(s) in segments off the LINKed switch ports.\n\nTerminate load balance."},
  };
}

// Registers four menus under the ids 2, 10, 11 and 12. The pop-ups that several views share are
// built once as values and copied into each menu, so a change to one of them reaches every view
// that uses it, while the main frame's menu is written out separately and has to be edited by
// itself.
void Menus(HINSTANCE h) {
  using win::MenuSeparator;
  // The frame has no File pop-up: print, save and exit sit under Config. ID_STAT_DOMAINPORTS is
  // labelled "Switch Port Utilization" here and "Domain Port Statistics" in the domain view's
  // menu, yet both items send the same command.
  win::RegisterMenu(h, IDR_MAINFRAME,
                    {
                        {"&Config.",
                         {{"&Print", ID_FILE_PRINT},
                          {"&Save", ID_FILE_SAVE},
                          MenuSeparator(),
                          {"Show &Nodes", ID_CFG_SHOWNODES},
                          {"&Validate", ID_CFG_VALIDATE},
                          {"&Describe...", ID_CFG_DESCRIBE},
                          MenuSeparator(),
                          {"E&xit", ID_APP_EXIT}}},
                        {"&View",
                         {{"&Switch View", ID_VIEW_SWITCH},
                          {"&Domain View", ID_VIEW_DOMAIN},
                          {"&Community View", ID_VIEW_COMMUNITY},
                          MenuSeparator(),
                          {"&Vistamere", ID_TOOL_VISTAMERE},
                          {"&Ambrolink", ID_TOOL_AMBROLINK},
                          MenuSeparator(),
                          {"&Load Balance Manager", ID_VIEW_LBM},
                          {"Load &Balance Manager Status", ID_VIEW_LBMSTATUS}}},
                        {"&Statistics",
                         {{"Show &Utilization", ID_GRAPH_UTILIZATION},
                          {"Show &Errors", ID_GRAPH_ERRORS},
                          MenuSeparator(),
                          {"&Switch Port Utilization", ID_STAT_DOMAINPORTS},
                          {"&Traffic Between Segments", ID_STAT_TRAFFIC},
                          {"&Recommendation", ID_STAT_RECOMMEND}}},
                        {"&Help",
                         {{"&Index", ID_HELP_INDEX},
                          {"&Using Help", ID_HELP_USING},
                          MenuSeparator(),
                          {"&About ...", ID_APP_ABOUT}}},
                    });
  // Shorter than the frame's Config pop-up, because in the view menus print, save and exit belong
  // to File.
  const win::MenuTemplateItem config = {"&Config.",
                                 {{"Show &Nodes", ID_CFG_SHOWNODES},
                                  {"&Validate", ID_CFG_VALIDATE},
                                  {"&Describe...", ID_CFG_DESCRIBE}}};
  const win::MenuTemplateItem views = {"&View",
                               {{"&Switch View", ID_VIEW_SWITCH},
                                {"&Domain View", ID_VIEW_DOMAIN},
                                {"&Community View", ID_VIEW_COMMUNITY},
                                MenuSeparator(),
                                {"&Vistamere", ID_TOOL_VISTAMERE},
                                {"&Ambrolink", ID_TOOL_AMBROLINK}}};
  // A copy, so that the load balance items appended next stay out of the views pop-up that the
  // community and switch menus use.
  win::MenuTemplateItem domainViews = views;
  domainViews.popup.push_back(MenuSeparator());
  domainViews.popup.push_back({"&Load Balance Manager", ID_VIEW_LBM});
  domainViews.popup.push_back({"Load &Balance Manager Status", ID_VIEW_LBMSTATUS});
  // Used by the switch and domain menus; the community menu leaves it out.
  const win::MenuTemplateItem graph = {"&Graph", {{"Show &Utilization", ID_GRAPH_UTILIZATION}, {"Show &Errors", ID_GRAPH_ERRORS}}};
  const win::MenuTemplateItem help = {"&Help",
                              {{"&Index", ID_HELP_INDEX},
                               {"&Using Help", ID_HELP_USING},
                               MenuSeparator(),
                               {"&About ...", ID_APP_ABOUT}}};
  // Serves the community and switch views, which print and save through the general ID_FILE_PRINT
  // and ID_FILE_SAVE. The domain view has a File pop-up of its own, with separate commands for the
  // port table, the traffic and the recommendation.
  const win::MenuTemplateItem file = {"&File",
                              {{"&Print Table", ID_FILE_PRINT}, {"&Save Table", ID_FILE_SAVE}, MenuSeparator(),
                               {"E&xit", ID_APP_EXIT}}};
  win::RegisterMenu(h, IDR_COMMUNITYVIEW, {file, config, views, help});
  win::RegisterMenu(h, IDR_SWITCHVIEW, {file, config, views, graph, help});
  // The File items here send ID_FILE_PRINTPORTS and its neighbours rather than ID_FILE_PRINT, so a
  // handler for the general command is not reached from this menu. This is also the menu that
  // offers the traffic before and after balancing, and aborting the load balance manager.
  win::RegisterMenu(h, IDR_DOMAINVIEW,
                    {{"&File",
                      {{"Print &Port Table", ID_FILE_PRINTPORTS},
                       {"Print &Traffic", ID_FILE_PRINTTRAFFIC},
                       {"Print &Recommendation", ID_FILE_PRINTRECOMMEND},
                       MenuSeparator(),
                       {"Save P&ort Table", ID_FILE_SAVEPORTS},
                       {"Save T&raffic", ID_FILE_SAVETRAFFIC},
                       {"Save R&ecommendation", ID_FILE_SAVERECOMMEND},
                       MenuSeparator(),
                       {"&Abort Load Balance Manager", ID_FILE_ABORTLBM},
                       MenuSeparator(),
                       {"E&xit", ID_APP_EXIT}}},
                     config,
                     domainViews,
                     graph,
                     {"&Statistics",
                      {{"Domain &Port Statistics", ID_STAT_DOMAINPORTS},
                       {"&Traffic Between Segments", ID_STAT_TRAFFIC},
                       {"&Recommendation", ID_STAT_RECOMMEND},
                       MenuSeparator(),
                       {"&Pre-Traffic Between Segments", ID_STAT_PRETRAFFIC},
                       {"P&ost-Traffic Between Segments", ID_STAT_POSTTRAFFIC}}},
                     help});
  // With FVIRTKEY the key is a virtual-key code, and for letters that code equals the upper-case
  // character, which is why 'N', 'P' and 'S' can stand here directly; a lower-case letter would
  // name a different key. Ctrl+N sends the same command as F1, and Ctrl+S the same as Shift+F1. F6
  // and Shift+F6 move forward and back through the panes.
  win::RegisterAccelerators(h, MAKEINTRESOURCE(IDR_MAINFRAME),
                            {
                                {FVIRTKEY | FCONTROL, 'N', static_cast<WORD>(ID_HELP)},
                                {FVIRTKEY, static_cast<WORD>(VK_F1), static_cast<WORD>(ID_HELP)},
                                {FVIRTKEY | FCONTROL, 'P', static_cast<WORD>(ID_FILE_PRINT)},
                                {FVIRTKEY, static_cast<WORD>(VK_F6), static_cast<WORD>(ID_NEXT_PANE)},
                                {FVIRTKEY | FSHIFT, static_cast<WORD>(VK_F6), static_cast<WORD>(ID_PREV_PANE)},
                                {FVIRTKEY | FSHIFT, static_cast<WORD>(VK_F1), static_cast<WORD>(ID_CONTEXT_HELP)},
                                {FVIRTKEY | FCONTROL, 'S', static_cast<WORD>(ID_CONTEXT_HELP)},
                            });
}

// Every control below starts from these bits. Without WS_VISIBLE a control would be created but
// stay hidden, since the dialog does not show its children one by one.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// ES_AUTOHSCROLL lets the user type more than fits the box; without it an edit stops accepting
// characters at its right edge.
constexpr DWORD kEdit = kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// Returns an empty dialog frame; the caller fills in the items and registers it. Sizes and
// positions are in dialog units, which Windows derives from the dialog's font (a quarter of the
// average character width across, an eighth of the character height down), so changing the font or
// point size here rescales every dialog built from it. DS_SETFONT is what makes the font fields
// count.
win::DialogTemplate Dialog(const char* caption, short cx, short cy) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  t.x = 40;
  t.y = 40;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  return t;
}

// The load balance parameter dialog and the status dialog: the same texts,
// the parameter dialog with the note and its buttons, the status dialog
// with a bar beside each phase.
void LbmDialogs(HINSTANCE h) {
  // Plain left-aligned text, used for the explanations, the prompts and the units.
  constexpr DWORD kText = kChild | SS_LEFT;
  // Has the same bits as kText: the template carries one font for the whole dialog, so the phase
  // headings are drawn like the other text and the name only marks them as headings.
  constexpr DWORD kBold = kChild | SS_LEFT;
  // Kept as WORD values because they are used twice: as the ids of the three edits in the shared
  // body, and to find those edits again when the status dialog makes them read-only.
  const WORD detect = static_cast<WORD>(IDC_LBM_DETECT), threshold = static_cast<WORD>(IDC_LBM_THRESHOLD),
             analysis = static_cast<WORD>(IDC_LBM_ANALYSIS);
  // Appends the fifteen controls common to both dialogs to the given list, with x as the left edge
  // of the explanations and prompts. The headings stay at 8 and the edits at 176 whatever x is.
  // The order matters, as the Tab key visits controls in item order: detection time, threshold,
  // analysis time. The lowest control ends at 150, so whatever a caller adds underneath must start
  // below that.
  auto body = [&](std::vector<win::DialogItem>& items, short x) {
    const std::vector<win::DialogItem> common = {
        {"STATIC", "Detect Phase:", 0, kBold, 8, 6, 80, 8},
        {"STATIC",
         "Detect imbalance condition by retrieving switch port utilization and calculating the difference in port "
         "utilization among them. ",
         0, kText, x, 16, 230, 24},
        {"STATIC", "Enter time for detection period.", 0, kText, x, 42, 160, 8},
        {"EDIT", "", detect, kEdit | WS_GROUP, 176, 40, 30, 12},
        {"STATIC", "minutes", 0, kText, 210, 42, 36, 8},
        {"STATIC", "Enter imbalance threshold in difference of switch port utilization.", 0, kText, x, 56, 160, 16},
        {"EDIT", "", threshold, kEdit, 176, 56, 30, 12},
        {"STATIC", "%", 0, kText, 210, 58, 36, 8},
        {"STATIC", "Setup Phase:", 0, kBold, 8, 78, 80, 8},
        {"STATIC",
         "Retrieve hub connectivity information with switch ports as well as device connectivity information with hub.",
         0, kText, x, 88, 230, 16},
        {"STATIC", "Analysis Phase:", 0, kBold, 8, 110, 80, 8},
        {"STATIC", "Find and enable traffic matrix for each segment with hubs. Retrieve traffic matrix for analysis.", 0,
         kText, x, 120, 230, 16},
        {"STATIC", "Enter time to retrieve statistics for analysis.", 0, kText, x, 140, 160, 8},
        {"EDIT", "", analysis, kEdit, 176, 138, 30, 12},
        {"STATIC", "minutes", 0, kText, 210, 140, 36, 8},
    };
    items.insert(items.end(), common.begin(), common.end());
  };
  // The body comes first, so that Tab passes through the three edits before it reaches OK and
  // Cancel.
  win::DialogTemplate param = Dialog("Load Balance Parameter", 256, 230);
  body(param.items, 16);
  // The line about unconnected ports has an id of its own, unlike the other static texts, so code
  // can address it apart from them. IDOK and IDCANCEL are the ids the dialog manager itself sends
  // for Enter and Esc.
  param.items.insert(
      param.items.end(),
      {
          {"STATIC", "Note:", 0, kBold, 8, 158, 30, 8},
          {"STATIC",
           "All Advanced and Analyzer agents connected in this switch domain must be in the database with the proper "
           "READ/WRITE community string.",
           0, kText, 40, 158, 206, 24},
          {"STATIC", "There are unconnected ports in this switch domain.", static_cast<WORD>(IDC_LBM_NOTE), kText, 40,
           184, 206, 8},
          {"BUTTON", "OK", static_cast<WORD>(IDOK), kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 70, 206, 50, 14},
          {"BUTTON", "Cancel", static_cast<WORD>(IDCANCEL), kChild | BS_PUSHBUTTON | WS_TABSTOP, 136, 206, 50, 14},
      });
  win::RegisterDialog(h, IDD_LBMPARAM, param);

  // At 160 units high it holds the shared body, which ends at 150, and nothing below it. There is
  // no button, so the system menu in the caption is the visible way to close it.
  win::DialogTemplate status = Dialog("Load Balance Manager Status", 256, 160);
  status.style &= ~WS_VISIBLE;
  body(status.items, 16);
  // Runs after the body is in place and changes this dialog's own copies, so the edits of the
  // parameter dialog stay writable. It selects by id because the low style bits mean different
  // things for each window class: ES_READONLY set on a static control would be read as some static
  // style.
  for (auto& item : status.items)
    if (item.id == detect || item.id == threshold || item.id == analysis) item.style |= ES_READONLY;
  // Each bar lies beside its phase heading, one unit higher: the headings are at 6, 78 and 110,
  // the bars at 5, 77 and 109. The headings end at 88 and the bars begin at 90, so the two do not
  // overlap. Moving a heading in the shared body means moving its bar here.
  status.items.insert(status.items.end(),
                      {
                          {"STATIC", "", static_cast<WORD>(IDC_LBM_BAR_DETECT), kChild | SS_BLACKFRAME, 90, 5, 150, 10},
                          {"STATIC", "", static_cast<WORD>(IDC_LBM_BAR_SETUP), kChild | SS_BLACKFRAME, 90, 77, 150, 10},
                          {"STATIC", "", static_cast<WORD>(IDC_LBM_BAR_ANALYSIS), kChild | SS_BLACKFRAME, 90, 109,
                           150, 10},
                      });
  win::RegisterDialog(h, IDD_LBMSTATUS, status);
}

// Builds and registers the start, About and domain dialogs, then hands over to LbmDialogs for the
// two load balance ones. In each, the item order is also the Tab order.
void Dialogs(HINSTANCE h) {
  win::DialogTemplate enter = Dialog("Lanvigil", 190, 122);
  // The rows are 15 units apart, with each edit 2 units above its label so that the text lines up:
  // the labels are at 18, 33, 48, 63 and 78, the edits at 16, 31, 46, 61 and 76. The group box
  // ends at 94 and the buttons start at 102, so a further row needs a taller box, lower buttons
  // and a higher dialog. Both community strings are masked with ES_PASSWORD.
  enter.items = {
      {"BUTTON", "Switch Information", 0, kChild | BS_GROUPBOX, 6, 4, 178, 90},
      {"STATIC", "IP Address", 0, kChild | SS_LEFT, 14, 18, 56, 8},
      {"EDIT", "", static_cast<WORD>(IDC_ENTER_ADDRESS), kEdit | WS_GROUP, 76, 16, 100, 12},
      {"STATIC", "Host Name", 0, kChild | SS_LEFT, 14, 33, 56, 8},
      {"EDIT", "", static_cast<WORD>(IDC_ENTER_HOST), kEdit, 76, 31, 100, 12},
      {"STATIC", "Read Comm", 0, kChild | SS_LEFT, 14, 48, 56, 8},
      {"EDIT", "", static_cast<WORD>(IDC_ENTER_READ), kEdit | ES_PASSWORD, 76, 46, 100, 12},
      {"STATIC", "Write Comm", 0, kChild | SS_LEFT, 14, 63, 56, 8},
      {"EDIT", "", static_cast<WORD>(IDC_ENTER_WRITE), kEdit | ES_PASSWORD, 76, 61, 100, 12},
      {"STATIC", "Time Out", 0, kChild | SS_LEFT, 14, 78, 56, 8},
      {"EDIT", "", static_cast<WORD>(IDC_ENTER_TIMEOUT), kEdit, 76, 76, 100, 12},
      {"BUTTON", "OK", static_cast<WORD>(IDOK), kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 102, 50, 14},
      {"BUTTON", "Cancel", static_cast<WORD>(IDCANCEL), kChild | BS_PUSHBUTTON | WS_TABSTOP, 100, 102, 50, 14},
  };
  win::RegisterDialog(h, IDD_ENTER, enter);

  win::DialogTemplate about = Dialog("About Lanvigil", 180, 80);
  // A static control with SS_ICON takes its text as the name of an icon resource, and "#" followed
  // by a number names one by id. The text becomes "#2", the icon that Bitmaps registers under
  // IDR_MAINFRAME; changing one without the other loses the picture.
  about.items = {
      {"STATIC", "#" + std::to_string(IDR_MAINFRAME), 0, kChild | SS_ICON, 10, 10, 20, 20},
      {"STATIC", "Lanvigil", 0, kChild | SS_LEFT, 40, 10, 130, 8},
      {"STATIC", "Version 1.1", 0, kChild | SS_LEFT, 40, 22, 130, 8},
      {"STATIC", "Switch, VLAN domain and community views", 0, kChild | SS_LEFT, 40, 34, 135, 8},
      {"STATIC", "and load balancing for Ethernet switches.", 0, kChild | SS_LEFT, 40, 44, 135, 8},
      {"BUTTON", "OK", static_cast<WORD>(IDOK), kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 65, 60, 50, 14},
  };
  win::RegisterDialog(h, IDD_ABOUT, about);

  win::DialogTemplate domains = Dialog("Switch Domains", 140, 110);
  // LBS_NOTIFY makes the list report selections and double clicks to the dialog. LBS_SORT is not
  // set, so the domains appear in the order in which they are added.
  domains.items = {
      {"STATIC", "Domains", 0, kChild | SS_LEFT, 8, 6, 80, 8},
      {"LISTBOX", "", static_cast<WORD>(IDC_DOMAIN_LIST), kChild | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY,
       8, 16, 124, 66},
      {"BUTTON", "OK", static_cast<WORD>(IDOK), kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 14, 88, 50, 14},
      {"BUTTON", "Cancel", static_cast<WORD>(IDCANCEL), kChild | BS_PUSHBUTTON | WS_TABSTOP, 76, 88, 50, 14},
  };
  win::RegisterDialog(h, IDD_DOMAINSEL, domains);
  LbmDialogs(h);
}

// ---- Bitmaps ------------------------------------------------------------------------------

constexpr COLORREF kFace = RGB(192, 192, 192);
constexpr COLORREF kInk = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 160);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(192, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A small drawing surface for the tool-bar and busy pictures. Pixels are stored row by row from
// the top, pixel (x, y) at y * w + x, and start out in the button-face grey, so whatever a picture
// leaves undrawn shows as background.
struct Canvas {
  int w, h;
  std::vector<COLORREF> px;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height), kFace) {}
  // The other drawing methods all write through here, and points outside the canvas are dropped,
  // so shapes may overhang its edge. The limit is the canvas, not one picture: in a strip of
  // 20-pixel cells, a point at column 20 of one cell lands in the first column of the next.
  void Set(int x, int y, COLORREF c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<std::size_t>(y * w + x)] = c;
  }
  // Both corners are included, so Fill(13, 3, 15, 11, c) paints 3 by 9 pixels. If a second
  // coordinate is smaller than the first, nothing is painted.
  void Fill(int x0, int y0, int x1, int y1, COLORREF c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }
  // A one-pixel outline that includes both corners and leaves the inside untouched.
  void Box(int x0, int y0, int x1, int y1, COLORREF c) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
  }
  // Takes as many steps as the longer of the two spans, so the line has no gaps, and finds each
  // point by integer division from the start. From (6, 8) to (12, 11) n is 6 and y runs 8, 8, 9,
  // 9, 10, 10, 11. Both ends are drawn, in any direction. When they coincide n is 0; the divisor
  // then becomes 1 and a single point is set.
  void Line(int x0, int y0, int x1, int y1, COLORREF c) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) Set(x0 + (x1 - x0) * i / (n ? n : 1), y0 + (y1 - y0) * i / (n ? n : 1), c);
  }
  // Paints the points whose squared distance from the centre is at most r * r, so the disc is 2r +
  // 1 pixels across. Radius 1 gives a plus of 5 pixels, radius 2 gives 13.
  void Disc(int cx, int cy, int r, COLORREF c) {
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x)
        if (x * x + y * y <= r * r) Set(cx + x, cy + y, c);
  }
};

// A switch: a box with a row of ports.
void SwitchBox(Canvas& c, int ox, int x0, int y0, int x1, int y1) {
  // The coordinates are relative to the picture, and ox is the column where its cell starts in the
  // strip. The white fill comes first because the outline and the ports are drawn over it.
  c.Fill(ox + x0, y0, ox + x1, y1, kWhite);
  c.Box(ox + x0, y0, ox + x1, y1, kInk);
  // One pixel for each port, every third column, two rows above the bottom edge. For a box from 1
  // to 18 the ports fall on columns 3, 6, 9, 12 and 15.
  for (int x = x0 + 2; x < x1 - 1; x += 3) c.Set(ox + x, y1 - 2, kBlue);
}

// The images of the frame's tool bar, in button order.
win::BitmapImage ToolStrip() {
  // Thirteen cells of 20 by 20 give a strip 260 pixels wide. ViewStrip relies on the same count
  // and cell size when it copies pictures out of the result.
  constexpr int kImages = 13, kSize = 20;
  Canvas c(kImages * kSize, kSize);
  // One drawing routine for each cell, given the cell's left edge. Their order must match
  // kFrameOrder in ViewStrip, which finds a picture by its position. Adding a picture means
  // raising kImages, and a count larger than the list would leave an empty function at the end
  // that throws when called.
  const std::function<void(int)> draw[kImages] = {
      [&](int o) {  // 1260 add to graph
        // Three bars rising to the right: their tops are at 16, 12 and 8 and all end at row 17, so
        // they are 2, 6 and 10 pixels high.
        for (int i = 0; i < 3; ++i) c.Fill(o + 2 + i * 4, 16 - i * 4, o + 4 + i * 4, 17, kBlue);
        // Drawn after the bars, because the plus sign overlaps the top row of the third one.
        c.Fill(o + 13, 3, o + 15, 11, kGreen), c.Fill(o + 10, 6, o + 18, 8, kGreen);
      },
      [&](int o) {  // 1270 delete from graph
        // The same bars as in the picture before, so that the two buttons differ only in the sign:
        // a red minus here, a green plus there.
        for (int i = 0; i < 3; ++i) c.Fill(o + 2 + i * 4, 16 - i * 4, o + 4 + i * 4, 17, kBlue);
        c.Fill(o + 10, 6, o + 18, 8, kRed);
      },
      [&](int o) {  // 1280 show nodes
        c.Line(o + 3, 10, o + 16, 10, kInk);
        // Each node is a 4 by 4 block with a stub from row 7 down to the shared line at row 10.
        for (int x : {3, 9, 15}) c.Fill(o + x - 1, 4, o + x + 2, 7, kGreen), c.Line(o + x, 7, o + x, 10, kInk);
        c.Fill(o + 8, 13, o + 11, 16, kGreen), c.Line(o + 9, 10, o + 9, 13, kInk);
      },
      [&](int o) { SwitchBox(c, o, 1, 6, 18, 13); },  // 1320 switch view
      [&](int o) {                                    // 1330 domain view
        SwitchBox(c, o, 1, 2, 12, 8);
        SwitchBox(c, o, 7, 11, 18, 17);
        // Drawn last, so that its two ends cover the facing edges of the boxes and the switches
        // look joined.
        c.Line(o + 6, 8, o + 12, 11, kRed);
      },
      [&](int o) {  // 1340 community view
        SwitchBox(c, o, 1, 1, 9, 6);
        SwitchBox(c, o, 10, 1, 18, 6);
        SwitchBox(c, o, 5, 12, 14, 17);
        c.Line(o + 5, 6, o + 9, 12, kInk), c.Line(o + 14, 6, o + 10, 12, kInk);
      },
      [&](int o) {  // 1210 Vistamere: an eye
        // From the largest disc to the smallest, as each one covers the middle of the one before.
        c.Disc(o + 10, 10, 7, kWhite), c.Disc(o + 10, 10, 4, kBlue), c.Disc(o + 10, 10, 1, kInk);
      },
      [&](int o) {  // 1220 Ambrolink: two links
        // The boxes share columns 9 and 10, which makes them look interlocked; the blue one is
        // drawn second and wins where their edges meet.
        c.Box(o + 2, 6, o + 10, 13, kInk), c.Box(o + 9, 6, o + 17, 13, kBlue);
      },
      [&](int o) {  // 1200 validate: a check mark
        // The stroke is drawn twice, the second time one row lower, to make it two pixels thick.
        for (int t = 0; t < 2; ++t) c.Line(o + 3, 10 + t, o + 8, 15 + t, kGreen), c.Line(o + 8, 15 + t, o + 17, 4 + t, kGreen);
      },
      [&](int o) {  // 1314 load balance manager: scales
        c.Line(o + 10, 3, o + 10, 16, kInk), c.Line(o + 3, 6, o + 17, 6, kInk), c.Fill(o + 6, 16, o + 14, 17, kInk);
        c.Fill(o + 1, 10, o + 6, 11, kBlue), c.Fill(o + 14, 10, o + 19, 11, kBlue);
      },
      [&](int o) {  // 2111 domain port statistics: bars
        // Even bars are blue and start at row 6, odd ones are green and start at row 12, so the
        // heights alternate between 12 and 6.
        for (int i = 0; i < 4; ++i) c.Fill(o + 2 + i * 4, 6 + (i % 2) * 6, o + 4 + i * 4, 17, i % 2 ? kGreen : kBlue);
      },
      [&](int o) {  // 2100 traffic between segments: two arrows
        // Each arrow is a shaft and two short strokes that meet at its tip: the blue one points
        // right, to (17, 6), the red one left, to (2, 14).
        c.Line(o + 2, 6, o + 17, 6, kBlue), c.Line(o + 13, 3, o + 17, 6, kBlue), c.Line(o + 13, 9, o + 17, 6, kBlue);
        c.Line(o + 2, 14, o + 17, 14, kRed), c.Line(o + 6, 11, o + 2, 14, kRed), c.Line(o + 6, 17, o + 2, 14, kRed);
      },
      [&](int o) {  // 2110 recommendation: a lamp
        c.Disc(o + 10, 8, 5, kYellow), c.Fill(o + 8, 13, o + 12, 17, kInk);
      },
  };
  // Cell i begins at column i * 20, so the traffic arrows, with i equal to 11, start at column
  // 220.
  for (int i = 0; i < kImages; ++i) draw[i](i * kSize);
  return win::BitmapImage{c.w, c.h, c.px};
}

// Frame n of the busy indicator: a dot going round.
win::BitmapImage Busy(int n) {
  Canvas c(14, 14);
  // The centres of the dot: left, top, then right. The index n is not checked, so callers must
  // keep it from 0 to 2, as the loop in Bitmaps does.
  static constexpr int kAt[3][2] = {{3, 7}, {7, 3}, {10, 7}};
  c.Disc(7, 7, 6, kWhite);
  c.Disc(kAt[n][0], kAt[n][1], 2, kBlue);
  return win::BitmapImage{c.w, c.h, c.px};
}

// The strip of a view's tool bar: the frame's images by command, and three
// of the views' own (Describe, Help Index, context help).
win::BitmapImage ViewStrip(const std::vector<UINT>& ids) {
  // The command behind each cell of ToolStrip, in that function's drawing order. If the two lists
  // drift apart, buttons get the wrong picture without any error.
  static constexpr UINT kFrameOrder[] = {ID_GRAPH_ADD,      ID_GRAPH_DELETE,   ID_CFG_SHOWNODES,    ID_VIEW_SWITCH,
                                         ID_VIEW_DOMAIN,    ID_VIEW_COMMUNITY, ID_TOOL_VISTAMERE,   ID_TOOL_AMBROLINK,
                                         ID_CFG_VALIDATE,   ID_VIEW_LBM,       ID_STAT_DOMAINPORTS, ID_STAT_TRAFFIC,
                                         ID_STAT_RECOMMEND};
  constexpr int kSize = 20;
  const win::BitmapImage frame = ToolStrip();
  // The strip is as wide as the list is long, and a command's place in the list is its image index
  // in the result.
  Canvas c(static_cast<int>(ids.size()) * kSize, kSize);
  for (std::size_t n = 0; n < ids.size(); ++n) {
    const int o = static_cast<int>(n) * kSize;
    int from = -1;
    // Looks up the command's cell in the frame strip; from stays -1 for a command that has no
    // picture there. The bound 13 is the length of kFrameOrder and has to grow with it.
    for (int k = 0; k < 13; ++k)
      if (kFrameOrder[k] == ids[n]) from = k;
    if (from >= 0) {
      // Copies one 20 by 20 cell pixel by pixel. Validate, for example, is cell 8 of the frame
      // strip and fourth in the views' lists, so columns 160 to 179 go to columns 60 to 79.
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
          c.Set(o + x, y, frame.pixels[static_cast<std::size_t>(y * frame.width + from * kSize + x)]);
    } else if (ids[n] == ID_CFG_DESCRIBE) {  // an "i" in a disc
      c.Disc(o + 10, 10, 8, kBlue), c.Fill(o + 9, 4, o + 11, 5, kWhite), c.Fill(o + 9, 8, o + 11, 15, kWhite);
    } else if (ids[n] == ID_HELP_INDEX) {  // a book
      c.Fill(o + 4, 3, o + 15, 17, kBlue), c.Fill(o + 6, 5, o + 13, 7, kWhite), c.Line(o + 4, 3, o + 4, 17, kInk);
    } else {  // context help: an arrow and a question mark
      // This branch takes every id not matched above, not just ID_CONTEXT_HELP, so a new command
      // without a picture of its own would appear with the context help image.
      c.Line(o + 2, 2, o + 2, 14, kInk), c.Line(o + 2, 2, o + 10, 10, kInk), c.Line(o + 2, 14, o + 10, 10, kInk);
      c.Box(o + 12, 3, o + 17, 8, kBlue), c.Fill(o + 14, 11, o + 15, 12, kBlue), c.Fill(o + 14, 15, o + 15, 16, kBlue);
    }
  }
  return win::BitmapImage{c.w, c.h, c.px};
}

// The program's icon, drawn for the project: a switch with its ports and,
// over it, the beam of a balance.
win::BitmapImage ProgramIcon() {
  // Sixteen rows of sixteen characters, each character a key into the colour list that follows the
  // rows. A new letter in the picture needs an entry there, and the rows must stay equally long.
  return win::BitmapFromPicture({"................",
                                 ".......kk.......",
                                 "..kkkkkkkkkkkk..",
                                 "..k....kk....k..",
                                 ".kkk...kk...kkk.",
                                 ".krk...kk...kgk.",
                                 ".kkk...kk...kkk.",
                                 ".......kk.......",
                                 "....kkkkkkkk....",
                                 "................",
                                 ".kkkkkkkkkkkkkk.",
                                 ".kbbbbbbbbbbbbk.",
                                 ".kbwbwbwbwbwbbk.",
                                 ".kbbbbbbbbbbbbk.",
                                 ".kkkkkkkkkkkkkk.",
                                 "................"},
                                {{'.', RGB(192, 192, 192)}, {'w', RGB(255, 255, 255)}, {'k', RGB(0, 0, 0)},
                                 {'b', RGB(0, 0, 128)}, {'r', RGB(192, 0, 0)}, {'g', RGB(0, 128, 0)}});
}

void Bitmaps(HINSTANCE h) {
  win::RegisterBitmap(h, IDR_MAINFRAME, ToolStrip());
  // The picture is stored under a name, and the icon with id 2 refers to it by that name; the
  // About dialog shows this icon.
  win::RegisterBitmap(h, "KORVEL_ICON", ProgramIcon());
  win::RegisterIcon(h, MAKEINTRESOURCE(IDR_MAINFRAME), "KORVEL_ICON");
  // These ten come first in all three view strips, so their image indexes are the same in every
  // view.
  const std::vector<UINT> common = {ID_GRAPH_ADD,   ID_GRAPH_DELETE,   ID_CFG_SHOWNODES,  ID_CFG_VALIDATE,
                                    ID_CFG_DESCRIBE, ID_VIEW_SWITCH,   ID_VIEW_DOMAIN,    ID_VIEW_COMMUNITY,
                                    ID_TOOL_VISTAMERE, ID_TOOL_AMBROLINK};
  // The community and switch strips get two help pictures more, 12 in all and 240 pixels wide; the
  // domain strip gets six more, 16 in all and 320 pixels wide. The help pictures therefore have
  // different indexes in the domain strip: 14 and 15 instead of 10 and 11.
  std::vector<UINT> plain = common, domain = common;
  plain.insert(plain.end(), {ID_HELP_INDEX, ID_CONTEXT_HELP});
  domain.insert(domain.end(), {ID_VIEW_LBM, ID_STAT_DOMAINPORTS, ID_STAT_TRAFFIC, ID_STAT_RECOMMEND, ID_HELP_INDEX,
                               ID_CONTEXT_HELP});
  win::RegisterBitmap(h, IDR_COMMUNITYVIEW, ViewStrip(plain));
  win::RegisterBitmap(h, IDR_SWITCHVIEW, ViewStrip(plain));
  win::RegisterBitmap(h, IDR_DOMAINVIEW, ViewStrip(domain));
  // The frames take consecutive ids, 1400 to 1402, in the order in which the dot moves.
  for (int n = 0; n < 3; ++n) win::RegisterBitmap(h, IDB_BUSY0 + static_cast<UINT>(n), Busy(n));
}

}  // namespace

// Joins this module's strings with those of eight others into one table. The ids share a single
// number space, so a module that adds a string must pick an id that no other module uses. The
// table is built afresh on every call.
win::StringTable ProgramStrings() {
  win::StringTable s = OwnStrings();
  s.merge(UtilStrings());
  s.merge(ObjSetStrings());
  s.merge(SheetStrings());
  s.merge(ListStrings());
  s.merge(TrafViewStrings());
  s.merge(VlanTopoStrings());
  s.merge(CmdTemplateStrings());
  s.merge(LbmAnalysisStrings());
  return s;
}

// Sets up everything the program loads by id or name and returns the instance handle under which
// it is registered. RegisterProgram has to come before the menus, dialogs, bitmaps, sheet form and
// list menu, as each of them is registered under the handle it returns. The four callbacks are
// exported under their own names in a module that bears the program's name, and that module
// receives the string table as well.
HINSTANCE RegisterProgramResources(const std::string& exe) {
  // The spreadsheet control of the list panes.
  vbx::RegisterSpreadModule();
  const HINSTANCE h = win::RegisterProgram(kProgramName, ProgramStrings(), exe);
  Menus(h);
  Dialogs(h);
  Bitmaps(h);
  vRegisterSheetForm(h);
  RegisterListMenu(h);
  // The pop-up library's response callbacks, exports of the program.
  win::RegisterModule(kProgramName,
                      {win::Export("BPOPUPSWITCHRESP", &BPOPUPSWITCHRESP),
                       win::Export("BPOPUPVLANRESP", &BPOPUPVLANRESP),
                       win::Export("BPOPUPCOMMUNITYSTATRESP", &BPOPUPCOMMUNITYSTATRESP),
                       win::Export("BPOPUPPORTUTILRESP", &BPOPUPPORTUTILRESP)},
                      ProgramStrings());
  return h;
}

}  // namespace korvel
