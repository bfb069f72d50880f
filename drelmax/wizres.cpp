// The wizards' page templates and strings.
#include "drelmax/wizres.h"

#include <utility>

#include "platform/afx/vbxhost.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"

namespace drelmax {

namespace {

// Child controls appear only with WS_VISIBLE, so both bits go into the base that the button, combo
// and label styles build on.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// CBS_DROPDOWNLIST lets the user pick an entry but not type one, so a page reading such a combo
// gets a listed entry or no selection.
constexpr DWORD kList = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// Every page of a wizard has one size: a page is shown in the rectangle of
// the page before it.
constexpr short kPageCx = 290, kPageCy = 190;

// Sizes and positions are dialog units, which scale with the font named here, so changing the font
// or point size rescales the whole page. The builders below all take the default size; another cx
// or cy would break the shared page rectangle.
win::DialogTemplate Page(const char* caption, short cx = kPageCx, short cy = kPageCy) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
  t.cx = cx;
  t.cy = cy;
  t.caption = caption;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  return t;
}

// Four buttons along the bottom of a page cx wide and cy high.
void Buttons(win::DialogTemplate& t, std::pair<UINT, const char*> const (&b)[4], bool first_disabled = false) {
  // With the default 290 x 190 page the row sits at y = 170 and starts at x = 290 - 192 = 98. The
  // buttons then stand at 98, 146, 194 and 242, each 44 wide with a gap of 4, and the last ends at
  // 286.
  const short y = static_cast<short>(t.cy - 20);
  short x = static_cast<short>(t.cx - 4 * 48);
  for (int i = 0; i < 4; ++i, x = static_cast<short>(x + 48)) {
    // Only the second entry can start disabled, so a caller passing first_disabled must put Back
    // second. The first page of a wizard has nothing to go back to.
    const DWORD style = kButton | (i == 1 && first_disabled ? WS_DISABLED : 0);
    t.items.push_back({"BUTTON", b[i].second, static_cast<WORD>(b[i].first), style, x, y, 44, 14});
  }
}

// Builds template 116 when q4 is set, else 103. The two share control ids, but 116 has no
// IDC_LOC_SEGMENT control, so code serving both must not count on finding it.
win::DialogTemplate Location(bool q4) {
  win::DialogTemplate t = Page("Node Access Wizard");
  // Labels with id 0xFFFF share that id and cannot be looked up singly; only the text at the top
  // has its own. A combo's height of 80 covers its dropped list, which is why it may overlap the
  // rows beneath.
  t.items = {
      {"STATIC",
       q4 ? "Select the Slot and Port where security is to be applied."
          : "Select a target. A target can be a combination of a Location and a Segment.",
       static_cast<WORD>(IDC_LOC_TEXT), kChild | SS_LEFT, 8, 6, 214, 20},
      {"STATIC", "Component", 0xFFFF, kChild | SS_LEFT, 8, 32, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_LOC_COMPONENT), kList, 62, 30, 160, 80},
      {"STATIC", "Port", 0xFFFF, kChild | SS_LEFT, 8, 50, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_LOC_PORT), kList, 62, 48, 160, 80},
  };
  if (!q4) {
    t.items.push_back({"STATIC", "Segment", 0xFFFF, kChild | SS_LEFT, 8, 68, 50, 8});
    t.items.push_back({"COMBOBOX", "", static_cast<WORD>(IDC_LOC_SEGMENT), kList, 62, 66, 160, 80});
  }
  // Buttons are appended last because item order is also tab order: the fields come first, then
  // the row from Exit to Help.
  Buttons(t, {{IDC_LOC_EXIT, "Exit"}, {IDC_LOC_BACK, "Back"}, {IDC_LOC_NEXT, "Next"}, {IDC_LOC_HELP, "Help"}}, true);
  return t;
}

win::DialogTemplate Action(bool host) {
  win::DialogTemplate t = Page(host ? "Host Secure Wizard" : "Node Access Wizard");
  t.items = {
      {"STATIC", "Select the desired action to be taken if a violation is detected?", static_cast<WORD>(IDC_ACT_TEXT),
       kChild | SS_LEFT, 8, 6, 214, 20},
      {"STATIC", "Action", 0xFFFF, kChild | SS_LEFT, 8, 32, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_ACT_COMBO), kList, 62, 30, 160, 80},
  };
  // The host page closes its wizard, so it has Finish where the node page has Next, and its Back
  // has a separate id. Exit and Help use the same ids on both.
  if (host)
    Buttons(t, {{IDC_ACT_EXIT, "Exit"}, {IDC_ACT_HOST_BACK, "Back"}, {IDC_ACT_FINISH, "Finish"}, {IDC_ACT_HELP, "Help"}});
  else Buttons(t, {{IDC_ACT_EXIT, "Exit"}, {IDC_ACT_BACK, "Back"}, {IDC_ACT_NEXT, "Next"}, {IDC_ACT_HELP, "Help"}});
  return t;
}

// Builds template 117 when q4 is set, else 104. With q4 there is no access type combo, and the
// button with id IDC_MAC_ADD reads Store instead of Add.
win::DialogTemplate NodeMac(bool q4) {
  win::DialogTemplate t = Page("Node Access Wizard");
  t.items = {
      {"STATIC",
       "Enter your MAC Address or select from the show nodes list. Select the AccessType. Repeat until all nodes "
       "have been entered.",
       static_cast<WORD>(IDC_MAC_TEXT), kChild | SS_LEFT, 8, 6, 274, 20},
      {"STATIC", "MAC Address", 0xFFFF, kChild | SS_LEFT, 8, 32, 60, 8},
      {"EDIT", "", static_cast<WORD>(IDC_MAC_EDIT), kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 72, 30, 80, 12},
  };
  if (!q4) {
    t.items.push_back({"STATIC", "Access Type", 0xFFFF, kChild | SS_LEFT, 160, 32, 44, 8});
    t.items.push_back({"COMBOBOX", "", static_cast<WORD>(IDC_MAC_ACCESS), kList, 206, 30, 76, 60});
  }
  // These items are pushed after the optional access type, so tabbing runs from the MAC address
  // through the access type to the target, whichever variant is built.
  t.items.push_back({"STATIC", "Show Nodes Target:", 0xFFFF, kChild | SS_LEFT, 8, 50, 64, 8});
  t.items.push_back(
      {"EDIT", "", static_cast<WORD>(IDC_MAC_TARGET), kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 72, 48, 80, 12});
  t.items.push_back({"BUTTON", "Validate Show Nodes", static_cast<WORD>(IDC_MAC_VALIDATE), kButton, 160, 47, 80, 14});
  // The list ends 6 units above the buttons, so that they never cover its
  // scroll bar.
  const short y = static_cast<short>(t.cy - 20);
  // The sheet fills what is left between the target row and the buttons: with y = 170 its height
  // is 170 - 6 - 66 = 98, so it spans 66 to 164.
  t.items.push_back({kAfxVBControlClass, "SSPP20.VBX;SpreadSheet;Spread1", static_cast<WORD>(IDC_MAC_SHEET),
                     kChild | WS_TABSTOP, 8, 66, 274, static_cast<short>(y - 6 - 66)});
  const std::pair<UINT, const char*> b[] = {{IDC_MAC_EXIT, "Exit"},
                                            {IDC_MAC_BACK, "Back"},
                                            {IDC_MAC_ADD, q4 ? "Store" : "Add"},
                                            {IDC_MAC_FINISH, "Finish"},
                                            {IDC_MAC_HELP, "Help"}};
  // Five buttons do not fit the four-entry Buttons helper. Starting at 290 - 5 * 48 = 50 puts the
  // last at 242, in line with the other pages; this start is fixed and does not follow t.cx.
  short x = 50;
  for (const auto& [id, text] : b) {
    t.items.push_back({"BUTTON", text, static_cast<WORD>(id), kButton, x, y, 44, 14});
    x = static_cast<short>(x + 48);
  }
  return t;
}

// The KelSecure wizard's host location page: host-secure boards only, an
// editable port combo.
win::DialogTemplate HostLocation() {
  // Control ids are unique only within a page: IDC_HL_COMPONENT here equals IDC_LOC_PORT of the
  // location pages (1012).
  win::DialogTemplate t = Page("Host Secure Wizard");
  t.items = {
      {"STATIC",
       "A location can be a specific port, all ports on a slot (slot x) or all applicable ports on the device (all).",
       static_cast<WORD>(IDC_HW_TEXT), kChild | SS_LEFT, 8, 6, 274, 20},
      {"STATIC", "Component", 0xFFFF, kChild | SS_LEFT, 8, 32, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_HL_COMPONENT), kList, 62, 30, 160, 80},
      {"STATIC", "Port", 0xFFFF, kChild | SS_LEFT, 8, 50, 50, 8},
      {"COMBOBOX", "", static_cast<WORD>(IDC_HL_PORT), kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 62, 48, 160,
       80},
  };
  Buttons(t, {{IDC_HW_EXIT, "Exit"}, {IDC_HW_BACK, "Back"}, {IDC_HW_NEXT, "Next"}, {IDC_HW_HELP, "Help"}}, true);
  return t;
}

win::DialogTemplate Intrusion() {
  win::DialogTemplate t = Page("Host Secure Wizard");
  // Automatic check boxes toggle themselves and are independent, so both or neither may be ticked;
  // IDS_CHOOSE_PROTECTION is the text for neither.
  constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
  t.items = {
      {"STATIC", "Do you want intrusion control and eavesdrop protection?", static_cast<WORD>(IDC_IN_TEXT),
       kChild | SS_LEFT, 8, 6, 274, 20},
      {"BUTTON", "Intrusion Control", static_cast<WORD>(IDC_IN_INTRUSION), kCheck, 20, 34, 120, 12},
      {"BUTTON", "Eavesdrop Protection", static_cast<WORD>(IDC_IN_EAVESDROP), kCheck, 20, 52, 120, 12},
  };
  Buttons(t, {{IDC_HW_EXIT, "Exit"}, {IDC_HW_BACK, "Back"}, {IDC_HW_NEXT, "Next"}, {IDC_HW_HELP, "Help"}});
  return t;
}

win::DialogTemplate LearnMode() {
  win::DialogTemplate t = Page("Host Wizard Learn Mode");
  // WS_GROUP on the first radio button alone puts both in one group, so choosing one clears the
  // other. The template checks neither, and the MAC edit starts disabled: page code must enable it
  // before an address can be typed.
  constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
  t.items = {
      {"STATIC",
       "Do you want to allow the current (or first) user at this location or do you want to define the user?",
       static_cast<WORD>(IDC_HW_TEXT), kChild | SS_LEFT, 8, 6, 274, 20},
      {"BUTTON", "Auto-Learn Once for Intrusion Control", static_cast<WORD>(IDC_LM_ONCE), kRadio | WS_GROUP, 20, 32,
       200, 12},
      {"BUTTON", "Define the user below for Intrusion Control", static_cast<WORD>(IDC_LM_DEFINE), kRadio, 20, 48, 200,
       12},
      {"STATIC", "Enter the MAC Address", static_cast<WORD>(IDC_LM_LABEL), kChild | SS_LEFT, 32, 68, 80, 8},
      {"EDIT", "", static_cast<WORD>(IDC_LM_MAC), kChild | WS_TABSTOP | WS_BORDER | WS_DISABLED | ES_AUTOHSCROLL, 116,
       66, 80, 12},
  };
  Buttons(t, {{IDC_HW_EXIT, "Exit"}, {IDC_HW_BACK, "Back"}, {IDC_HW_NEXT, "Next"}, {IDC_HW_HELP, "Help"}});
  return t;
}

}  // namespace

// IDS_MAC_FORMAT and IDS_BAD_TARGET are aliases of the dialogs' string ids, so they are left out
// here.
win::StringTable WizardStrings() {
  return {
      {IDS_NODE_WIZARD, "Node Access Wizard"},
      {IDS_HOST_WIZARD, "KelSecure Wizard"},
      {IDS_NO_MATCHING_MODE, "The choices match no security mode of this agent"},
      {IDS_CHOOSE_PROTECTION, "Tick Intrusion Control, Eavesdrop Protection or both, then press Next"},
  };
}

// Registers the page templates only; the strings reach the program through WizardStrings. The flag
// passed to a builder must match the id beside it, since a swap would give a page a template
// lacking controls it expects.
void RegisterWizardResources(HINSTANCE instance) {
  win::RegisterDialog(instance, IDD_WZ_LOCATION, Location(false));
  win::RegisterDialog(instance, IDD_WZ_Q4LOCATION, Location(true));
  win::RegisterDialog(instance, IDD_WZ_ACTION, Action(false));
  win::RegisterDialog(instance, IDD_WZ_HOSTACTION, Action(true));
  win::RegisterDialog(instance, IDD_WZ_NODEMAC, NodeMac(false));
  win::RegisterDialog(instance, IDD_WZ_Q4NODEMAC, NodeMac(true));
  win::RegisterDialog(instance, IDD_WZ_HOSTLOCATION, HostLocation());
  win::RegisterDialog(instance, IDD_WZ_INTRUSION, Intrusion());
  win::RegisterDialog(instance, IDD_WZ_LEARNMODE, LearnMode());
}

}  // namespace drelmax
