// Dialogs from templates under the null host: a dialog with every kind of
// control driven by input (typing, clicking, the arrow keys, Tab, Enter,
// Escape, mnemonics) and the notifications its procedure receives; the
// nested modal loop of DialogBox and EndDialog's value; the item calls.
#include "platform/win/dialog.h"

#include "platform/win/controls.h"
#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/surface.h"
#include "tests/platform/win/wintest.h"

namespace {

using Notes = std::vector<std::pair<int, UINT>>;

// GetDlgItem and the recorded notes both find a control by its id, so each id has to be distinct
// within the dialog. The labels and the group box take 100 to 102, and IDOK and IDCANCEL serve as
// the ids of two buttons.
constexpr WORD kComponent = 1012, kSegment = 1013, kMac = 1181, kCommunity = 1182, kNodes = 1186;
constexpr WORD kAllowed = 1020, kNotAllowed = 1021, kSecure = 1022, kScroll = 1030, kAdd = 1191;
constexpr WORD kComponentLabel = 100;

// Tab stop and group bits are left out here, so an item has to ask for WS_TABSTOP or WS_GROUP
// itself.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Builds a fresh template per call, so a test can append to its copy. Tests that drive the
// modeless dialog with keys or the mouse pass WS_VISIBLE as the extra style.
win::DialogTemplate SecurityDialog(DWORD extra_style = 0) {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extra_style;
  t.x = 10;
  t.y = 10;
  t.cx = 240;
  t.cy = 160;
  t.caption = "Security Configuration";
  t.point_size = 8;
  t.font = "MS Sans Serif";
  // The order of the items matters. Tab follows it, a label's mnemonic goes to the control right
  // after the label, and a group runs from one WS_GROUP item to the next. So kAllowed and
  // kNotAllowed form one group, which kSecure's WS_GROUP ends. Positions and sizes are in dialog
  // units.
  t.items = {
      {"STATIC", "&Component:", kComponentLabel, kChild | SS_LEFT, 5, 7, 40, 8},
      {"COMBOBOX", "", kComponent, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 50, 5, 80, 60},
      {"STATIC", "&MAC Address:", 101, kChild | SS_LEFT, 5, 22, 40, 8},
      {"EDIT", "", kMac, kChild | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 50, 20, 80, 12},
      {"EDIT", "", kCommunity, kChild | ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 35, 80, 12},
      {"COMBOBOX", "", kSegment, kChild | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 140, 5, 80, 60},
      {"LISTBOX", "", kNodes, kChild | LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 5, 50, 100, 50},
      {"BUTTON", "Access", 102, kChild | BS_GROUPBOX | WS_GROUP, 110, 50, 80, 48},
      {"BUTTON", "&Allowed", kAllowed, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 115, 60, 60, 10},
      {"BUTTON", "&Not Allowed", kNotAllowed, kChild | BS_AUTORADIOBUTTON, 115, 72, 60, 10},
      {"BUTTON", "&Secure", kSecure, kChild | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 115, 84, 60, 10},
      {"SCROLLBAR", "", kScroll, kChild | SBS_HORZ | WS_TABSTOP, 5, 105, 100, 10},
      {"BUTTON", "Add", kAdd, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 5, 130, 50, 14},
      {"BUTTON", "Exit", IDCANCEL, kChild | BS_PUSHBUTTON | WS_TABSTOP, 60, 130, 50, 14},
      {"BUTTON", "OK", IDOK, kChild | BS_PUSHBUTTON | WS_TABSTOP, 115, 130, 50, 14},
  };
  return t;
}

// What the dialog procedure saw and read.
struct State {
  // One pair of control id and notification code per WM_COMMAND, in order of arrival.
  Notes notes;
  LPARAM init = 0;
  HWND init_focus;
  std::string mac;
  // Stays -1 until IDOK is handled. LB_GETCURSEL also gives -1 when nothing is selected.
  int node = -1;
  DWORD node_data = 0;
  int component = -1;
  UINT secure = 0;
  // Counts WM_HSCROLL messages whatever scroll code they carry. Clearing the notes leaves it
  // alone.
  int scroll_codes = 0;
  // While this is null the procedure declines WM_CTLCOLOR and the default background applies.
  HBRUSH background;
} g;

// Serves both the modeless and the modal tests. A dialog procedure is a plain function with no
// object behind it, so all it sees goes into g, where a test can still read it after the dialog's
// windows are gone.
BOOL security_proc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_INITDIALOG:
      g.init = l;
      // wParam is the handle of the control about to get the focus. Returning TRUE below lets the
      // dialog manager set it there.
      g.init_focus = HWND{static_cast<WORD>(w)};
      // This combo box has no CBS_SORT, so the strings keep the order given and the loop below can
      // use plain indexes: "All" is item 2 and gets the value 12.
      for (const char* c : {"Slot 1", "Slot 2", "All"}) SendDlgItemMessage(dlg, kComponent, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
      for (int i = 0; i < 3; ++i) SendDlgItemMessage(dlg, kComponent, CB_SETITEMDATA, i, 10 + i);
      // CBS_SORT puts "Segment A" at index 0 although it is added second.
      for (const char* s : {"Segment B", "Segment A"}) SendDlgItemMessage(dlg, kSegment, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      for (const char* n : {"00C0F0112233", "0000A1B2C3D4", "00AA00BB00CC"}) {
        // The list is sorted, so the value must be attached at the index LB_ADDSTRING returns, not
        // at a running count. The three strings land at 0, 0 and 1, and end in the order
        // 0000A1B2C3D4, 00AA00BB00CC, 00C0F0112233.
        LRESULT i = SendDlgItemMessage(dlg, kNodes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n));
        // The third character makes each value differ: 'C' (67) gives 167, '0' (48) gives 148 and
        // 'A' (65) gives 165. A value that did not move with its string during sorting would show
        // up.
        SendDlgItemMessage(dlg, kNodes, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(100 + n[2]));
      }
      SetScrollRange(GetDlgItem(dlg, kScroll), SB_CTL, 0, 10, FALSE);
      return TRUE;
    case WM_COMMAND:
      // wParam is the control id and the high word of lParam the code. The note is taken before
      // the id is acted on, so the click that ends the dialog is recorded too.
      g.notes.push_back({static_cast<int>(w), HIWORD(static_cast<DWORD>(l))});
      // The controls are read before EndDialog, because a modal dialog's windows no longer exist
      // once DialogBox returns.
      if (w == IDOK) {
        char buf[64];
        GetDlgItemText(dlg, kMac, buf, sizeof buf);
        g.mac = buf;
        g.node = static_cast<int>(SendDlgItemMessage(dlg, kNodes, LB_GETCURSEL, 0, 0));
        // With no selection the index is -1, which has no item data to ask for, and node_data
        // keeps its 0.
        if (g.node >= 0) g.node_data = static_cast<DWORD>(SendDlgItemMessage(dlg, kNodes, LB_GETITEMDATA, g.node, 0));
        g.component = static_cast<int>(SendDlgItemMessage(dlg, kComponent, CB_GETCURSEL, 0, 0));
        g.secure = IsDlgButtonChecked(dlg, kSecure);
        EndDialog(dlg, IDOK);
      } else if (w == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
      }
      return TRUE;
    case WM_HSCROLL:
      ++g.scroll_codes;
      return TRUE;
    case WM_CTLCOLOR:
      // The brush handle itself is the return value. The high word of lParam tells what is being
      // painted, and kinds other than the dialog's own background get FALSE and keep their
      // defaults.
      if (g.background && HIWORD(static_cast<DWORD>(l)) == CTLCOLOR_DLG) return static_cast<BOOL>(g.background.raw());
      return FALSE;
  }
  return FALSE;
}

// The notifications of the given codes only.
Notes Only(const Notes& notes, std::initializer_list<UINT> codes) {
  // The order of arrival is kept, so callers can compare whole sequences. Codes are matched by
  // number without looking at the control, and control classes share numbers (LBN_SELCHANGE and
  // CBN_SELCHANGE are both 1), so callers clear the notes before the step they check.
  Notes out;
  for (const auto& n : notes)
    for (UINT c : codes)
      if (n.second == c) out.push_back(n);
  return out;
}

// True if the pair occurs at least once, at whatever position.
bool Got(const Notes& notes, int id, UINT code) {
  return std::find(notes.begin(), notes.end(), std::pair<int, UINT>{id, code}) != notes.end();
}

// The dialog's own control that holds the focus (a drop-down combo box
// gives the focus to its edit control).
HWND FocusControl(HWND dlg) {
  // Climbs from the focused window until the parent is the dialog: the edit control inside
  // kSegment gives kSegment. If the focus lies outside the dialog, the parents run out and the
  // result is null.
  HWND f = GetFocus();
  while (f && GetParent(f) != dlg) f = GetParent(f);
  return f;
}

// Holds the modeless dialog of a test, if it makes one, and clears g between tests so that notes
// from one do not count in the next.
class DialogTest : public wintest::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    g = State{};
  }
  void TearDown() override {
    // A test may have made no modeless dialog or destroyed it already, hence the check. The dialog
    // goes before the base fixture is torn down.
    if (IsWindow(dlg_)) DestroyWindow(dlg_);
    WindowFixture::TearDown();
  }
  // A modeless dialog whose messages go through IsDialogMessage.
  HWND Modeless(const win::DialogTemplate& t, HWND owner = HWND{}) {
    dlg_ = CreateDialogIndirectParam(HINSTANCE{}, &t, owner, security_proc, 4242);
    // The dispatcher captures this copy of the handle and not the fixture, so it does not depend
    // on the fixture object.
    HWND d = dlg_;
    win::SetPumpDispatcher([d](const MSG& msg) {
      MSG m = msg;
      // IsDialogMessage turns Tab, arrows, Enter, Escape and mnemonics into dialog actions and
      // dispatches what it accepts, so dispatching again would handle a message twice. Once the
      // dialog is gone, messages take the plain path.
      if (!IsWindow(d) || !IsDialogMessage(d, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    });
    return dlg_;
  }
  HWND dlg_;
};

TEST_F(DialogTest, ControlsLieWhereTheTemplateSaysInDialogUnits) {
  const win::DialogTemplate t = SecurityDialog(WS_VISIBLE);
  HWND dlg = Modeless(t);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(g.init, 4242) << "WM_INITDIALOG carries the creation value";
  EXPECT_EQ(g.init_focus, GetDlgItem(dlg, kComponent)) << "and the first tab stop";
  EXPECT_EQ(FocusControl(dlg), GetDlgItem(dlg, kComponent)) << "which gets the focus";
  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_EQ(wintest::TextOf(dlg), "Security Configuration");
  POINT base = win::DialogBaseUnits(dlg);
  EXPECT_GT(base.x, 3);
  EXPECT_GT(base.y, 8);
  RECT client;
  GetClientRect(dlg, &client);
  // The rectangle starts at 0,0, as a client rectangle does, so the mapped result can be compared
  // directly. With base units of 6 by 13, for example, 240 by 160 becomes 240*6/4 = 360 by
  // 160*13/8 = 260 pixels.
  RECT want{0, 0, 240, 160};
  MapDialogRect(dlg, &want);
  EXPECT_EQ(client, want) << "the template gives the client area";
  HFONT font = win::DialogFont(dlg);
  ASSERT_TRUE(font);
  LOGFONT lf;
  ASSERT_GT(GetObject(font, sizeof lf, &lf), 0);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
  for (const win::DialogItem& it : t.items) {
    HWND c = GetDlgItem(dlg, it.id);
    ASSERT_TRUE(c) << it.id;
    EXPECT_EQ(GetDlgCtrlID(c), it.id);
    if (it.cls != "SCROLLBAR") {  // a scroll bar has no text and keeps no font
      EXPECT_EQ(HFONT{static_cast<WORD>(SendMessage(c, WM_GETFONT, 0, 0))}, font) << it.id;
    }
    if (it.cls == "COMBOBOX") continue;  // as high as its field
    // Position and size each go from dialog units to pixels.
    RECT r{it.x, it.y, it.cx, it.cy};
    // Right and bottom hold a width and a height here, not corners. That works because
    // MapDialogRect scales each number by itself and adds no offset.
    MapDialogRect(dlg, &r);
    RECT got = win::WindowRect(c);
    EXPECT_EQ(got.left, r.left) << it.id;
    EXPECT_EQ(got.top, r.top) << it.id;
    EXPECT_EQ(got.right - got.left, r.right) << it.id;
    if (it.cls != "LISTBOX") {
      EXPECT_EQ(got.bottom - got.top, r.bottom) << it.id;  // a list box takes whole items
    }
  }
  // The id is in the low word; the high word carries the flag that a default exists.
  EXPECT_EQ(LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0)), kAdd) << "the template's default push button";
}

TEST_F(DialogTest, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
  HWND dlg = Modeless(SecurityDialog(WS_VISIBLE));
  ASSERT_TRUE(dlg);
  // The labels, the group box and kNotAllowed are missing because they have no WS_TABSTOP.
  const std::vector<WORD> order = {kComponent, kMac, kCommunity, kSegment, kNodes, kAllowed,
                                   kSecure,    kScroll, kAdd,    IDCANCEL, IDOK};
  // The focus starts on order[0], so the first Tab is expected to reach order[1]. The eleventh
  // wraps round: 11 % 11 is 0, kComponent again.
  for (std::size_t i = 1; i <= order.size(); ++i) {
    wintest::Key(VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(FocusControl(dlg)), order[i % order.size()]) << "tab " << i;
  }
  wintest::Key(VK_TAB, true);
  EXPECT_EQ(GetDlgCtrlID(FocusControl(dlg)), IDOK) << "back round from the first";
  EnableWindow(GetDlgItem(dlg, kCommunity), FALSE);
  SetFocus(GetDlgItem(dlg, kMac));
  wintest::Key(VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(FocusControl(dlg)), kSegment) << "a disabled control is passed over";
  // A checked radio button is the tab stop of its group.
  CheckRadioButton(dlg, kAllowed, kNotAllowed, kNotAllowed);
  SetFocus(GetDlgItem(dlg, kNodes));
  wintest::Key(VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(FocusControl(dlg)), kNotAllowed);
}

TEST_F(DialogTest, TypingClickingAndChoosingNotifyTheDialog) {
  HWND dlg = Modeless(SecurityDialog(WS_VISIBLE));
  ASSERT_TRUE(dlg);
  // Typing into the MAC address field.
  wintest::Key(VK_TAB);
  // One Tab from the first stop, kComponent, has put the focus on kMac.
  wintest::Type("00C0F0");
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kMac)), "00C0F0");
  int changes = 0;
  for (auto& n : g.notes)
    if (n == std::pair<int, UINT>{kMac, EN_CHANGE}) ++changes;
  EXPECT_EQ(changes, 6) << "EN_CHANGE per character";
  EXPECT_NE(std::find(g.notes.begin(), g.notes.end(), std::pair<int, UINT>{kMac, EN_SETFOCUS}), g.notes.end());
  wintest::Key(VK_BACK);
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kMac)), "00C0F");

  // The password field keeps the real text.
  wintest::Key(VK_TAB);
  wintest::Type("public");
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kCommunity)), "public");
  EXPECT_EQ(SendDlgItemMessage(dlg, kCommunity, EM_GETPASSWORDCHAR, 0, 0), '*');

  // The check box and the radio group.
  g.notes.clear();
  wintest::Click(GetDlgItem(dlg, kSecure));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kSecure), BST_CHECKED);
  wintest::Click(GetDlgItem(dlg, kSecure));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kSecure), BST_UNCHECKED);
  wintest::Click(GetDlgItem(dlg, kAllowed));
  EXPECT_EQ(IsDlgButtonChecked(dlg, kAllowed), BST_CHECKED);
  // The focus is on kAllowed after the click. The arrow's move to kNotAllowed also sends
  // BN_CLICKED, which is why four clicks are expected below from three uses of the mouse.
  wintest::Key(VK_DOWN);
  EXPECT_EQ(FocusControl(dlg), GetDlgItem(dlg, kNotAllowed)) << "the arrow moves in the group";
  EXPECT_EQ(IsDlgButtonChecked(dlg, kNotAllowed), BST_CHECKED) << "and checks the radio button it reaches";
  EXPECT_EQ(IsDlgButtonChecked(dlg, kAllowed), BST_UNCHECKED);
  const Notes clicks = {{kSecure, BN_CLICKED}, {kSecure, BN_CLICKED}, {kAllowed, BN_CLICKED},
                        {kNotAllowed, BN_CLICKED}};
  EXPECT_EQ(Only(g.notes, {BN_CLICKED}), clicks);

  // The list of nodes: sorted, a click selects, the arrow moves.
  HWND nodes = GetDlgItem(dlg, kNodes);
  // LB_GETTEXT is given no buffer size, so the buffer must hold the longest item: 12 characters
  // and the terminator fit.
  char text[32];
  SendMessage(nodes, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "0000A1B2C3D4") << "LBS_SORT";
  g.notes.clear();
  RECT item;
  SendMessage(nodes, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  // The item rectangle is in the list's client coordinates and the click needs screen ones. The
  // small offset keeps the point inside the item and off its edge.
  wintest::ClickAt(wintest::ScreenPoint(nodes, POINT{item.left + 5, item.top + 2}));
  EXPECT_EQ(SendMessage(nodes, LB_GETCURSEL, 0, 0), 1);
  wintest::Key(VK_DOWN);
  EXPECT_EQ(SendMessage(nodes, LB_GETCURSEL, 0, 0), 2);
  SendMessage(nodes, LB_SETCURSEL, 0, 0);
  const Notes lb = {{kNodes, LBN_SELCHANGE}, {kNodes, LBN_SELCHANGE}};
  EXPECT_EQ(Only(g.notes, {LBN_SELCHANGE}), lb) << "LB_SETCURSEL from the program sends nothing";
  EXPECT_TRUE(Got(g.notes, kNodes, LBN_SETFOCUS));

  // The drop-down list: CB_SELECTSTRING quietly, then a person drops it and
  // clicks an item.
  HWND comp = GetDlgItem(dlg, kComponent);
  // A start index of -1 makes the search begin at the top of the list.
  EXPECT_EQ(SendMessage(comp, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("slot 2")), 1)
      << "a prefix, without regard to case (the list is in the order given)";
  EXPECT_EQ(wintest::TextOf(comp), "Slot 2");
  // Cleared after the selection made by message, so the sequence below covers just the mouse
  // clicks.
  g.notes.clear();
  wintest::Click(comp);
  EXPECT_TRUE(SendMessage(comp, CB_GETDROPPEDSTATE, 0, 0));
  RECT list;
  SendMessage(comp, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
  const int ih = static_cast<int>(SendMessage(comp, CB_GETITEMHEIGHT, 0, 0));
  // Past the top border of 1 pixel and two whole rows, then half a row down. With rows of 16
  // pixels that is 1 + 32 + 8 = 41 below the top.
  wintest::ClickAt(POINT{list.left + 10, list.top + 1 + 2 * ih + ih / 2});  // the third item
  EXPECT_FALSE(SendMessage(comp, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessage(comp, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(wintest::TextOf(comp), "All");
  EXPECT_EQ(SendMessage(comp, CB_GETITEMDATA, 2, 0), 12);
  const Notes cb = {{kComponent, CBN_SETFOCUS}, {kComponent, CBN_DROPDOWN}, {kComponent, CBN_SELCHANGE},
                    {kComponent, CBN_SELENDOK}, {kComponent, CBN_CLOSEUP}};
  EXPECT_EQ(Only(g.notes, {CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}), cb);

  // Typing into the drop-down combo box's edit control.
  g.notes.clear();
  SetFocus(GetDlgItem(dlg, kSegment));
  wintest::Type("Seg");
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kSegment)), "Seg");
  EXPECT_EQ(std::count(g.notes.begin(), g.notes.end(), std::pair<int, UINT>{kSegment, CBN_EDITCHANGE}), 3);
  wintest::Key(VK_DOWN);
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kSegment)), "Segment A") << "the arrow picks from the list";

  // The scroll bar tells its parent.
  SetFocus(GetDlgItem(dlg, kScroll));
  wintest::Key(VK_RIGHT);
  EXPECT_EQ(g.scroll_codes, 2) << "SB_LINERIGHT, then SB_ENDSCROLL";
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  HWND dlg = Modeless(SecurityDialog(WS_VISIBLE));
  ASSERT_TRUE(dlg);
  SetFocus(GetDlgItem(dlg, kMac));
  EXPECT_EQ(SendDlgItemMessage(dlg, kAdd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
  // The edit control has the focus, so Enter falls to the default button. kAdd ends nothing in the
  // procedure, and the dialog stays up for the steps that follow.
  wintest::Key(VK_RETURN);
  ASSERT_FALSE(g.notes.empty());
  // The extra parentheses keep the comma in the pair from splitting the macro's arguments.
  EXPECT_EQ(g.notes.back(), (std::pair<int, UINT>{kAdd, BN_CLICKED})) << "the default button from the template";
  // A focused push button is the one Enter presses, and looks the default.
  wintest::Key(VK_TAB, true);  // back from the edit control... to the combo box
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  EXPECT_TRUE(SendDlgItemMessage(dlg, IDCANCEL, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  EXPECT_FALSE(SendDlgItemMessage(dlg, kAdd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  SetFocus(GetDlgItem(dlg, kMac));
  EXPECT_TRUE(SendDlgItemMessage(dlg, kAdd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) << "back to the default";
  // The focus is in an edit control, so no focused push button is standing in as the default and
  // the new default shows at once.
  SendMessage(dlg, DM_SETDEFID, IDOK, 0);
  EXPECT_TRUE(SendDlgItemMessage(dlg, IDOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  EXPECT_FALSE(SendDlgItemMessage(dlg, kAdd, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
  wintest::Type("00AA00BB00CC");
  wintest::Key(VK_RETURN);
  EXPECT_TRUE(Got(g.notes, IDOK, BN_CLICKED));
  EXPECT_EQ(g.mac, "00AA00BB00CC");
  EXPECT_FALSE(IsWindowVisible(dlg)) << "EndDialog hides a modeless dialog";

  // The hidden dialog and its controls still exist, so showing it again is enough to go on using
  // it.
  ShowWindow(dlg, SW_SHOW);
  SetFocus(GetDlgItem(dlg, kNodes));
  g.notes.clear();
  // Escape arrives as WM_COMMAND with IDCANCEL and a code of 0, which is the value of BN_CLICKED.
  wintest::Key(VK_ESCAPE);
  EXPECT_TRUE(Got(g.notes, IDCANCEL, BN_CLICKED));
}

TEST_F(DialogTest, EnterInADroppedListClosesTheListNotTheDialog) {
  HWND dlg = Modeless(SecurityDialog(WS_VISIBLE));
  ASSERT_TRUE(dlg);
  // The two kinds differ in who gets the keys: kComponent takes them itself, while in kSegment
  // they go to the edit control inside it.
  for (WORD id : {kComponent, kSegment}) {
    SetFocus(GetDlgItem(dlg, id));
    // Without this the click on kAdd that ends the first round would fail the check for no click
    // in the second.
    g.notes.clear();
    wintest::Key(VK_F4);
    ASSERT_TRUE(SendDlgItemMessage(dlg, id, CB_GETDROPPEDSTATE, 0, 0)) << id;
    wintest::Key(VK_DOWN);
    wintest::Key(VK_RETURN);
    EXPECT_FALSE(SendDlgItemMessage(dlg, id, CB_GETDROPPEDSTATE, 0, 0)) << id;
    EXPECT_TRUE(Got(g.notes, id, CBN_SELENDOK)) << id;
    EXPECT_FALSE(Got(g.notes, kAdd, BN_CLICKED)) << id << ": the default button stays up";
    wintest::Key(VK_RETURN);
    EXPECT_TRUE(Got(g.notes, kAdd, BN_CLICKED)) << id << ": once the list is closed, Enter is the dialog's";
  }
}

TEST_F(DialogTest, MnemonicsClickButtonsAndLabelsFocusTheirControl) {
  HWND dlg = Modeless(SecurityDialog(WS_VISIBLE));
  ASSERT_TRUE(dlg);
  SetFocus(GetDlgItem(dlg, kNodes));
  wintest::Key('A', false, false, true);  // Alt+A
  EXPECT_EQ(IsDlgButtonChecked(dlg, kAllowed), BST_CHECKED);
  EXPECT_EQ(FocusControl(dlg), GetDlgItem(dlg, kAllowed));
  wintest::Key('S');  // a button has the focus: a plain letter works too
  EXPECT_EQ(IsDlgButtonChecked(dlg, kSecure), BST_CHECKED);
  // A label cannot take the focus, so its mnemonic passes to the next control in template order.
  wintest::Key('C', false, false, true);
  EXPECT_EQ(FocusControl(dlg), GetDlgItem(dlg, kComponent)) << "the control after the label";
  SetFocus(GetDlgItem(dlg, kMac));
  wintest::Type("s");
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kMac)), "s") << "an edit control takes its letters";
  // kSecure was checked already, so a letter taken as a mnemonic would have toggled it off.
  EXPECT_EQ(IsDlgButtonChecked(dlg, kSecure), BST_CHECKED);
}

TEST_F(DialogTest, DialogBoxRunsAModalLoopUntilEndDialog) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400);
  // The template is found by instance and number together, so DialogBoxParam below must name the
  // same 77 and 111.
  win::RegisterDialog(HINSTANCE{77}, 111, SecurityDialog());
  // Noted from inside the loop, because the owner is enabled again by the time the call returns.
  bool owner_disabled_inside = false;
  int idle = 0;
  LogOnly({WM_ENTERIDLE});
  // The test's hand on the keyboard and mouse, one step each time the loop
  // runs dry.
  win::TheNullHost().SetModalScript([&](HWND dlg) {
    // Each idle turn takes one step. What a step queues is handled before the loop runs dry again,
    // so the next step sees its effects.
    switch (idle++) {
      case 0:
        owner_disabled_inside = !IsWindowEnabled(owner);
        wintest::Key(VK_TAB);
        wintest::Type("0000A1B2C3D4");
        break;
      case 1: {
        HWND nodes = GetDlgItem(dlg, kNodes);
        RECT item;
        // Item 2 is the last of the three sorted nodes, 00C0F0112233.
        SendMessage(nodes, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
        wintest::ClickAt(wintest::ScreenPoint(nodes, POINT{item.left + 5, item.top + 2}));
        break;
      }
      case 2: wintest::Click(GetDlgItem(dlg, kSecure)); break;
      case 3: wintest::Click(GetDlgItem(dlg, IDOK)); break;
      // Ends a loop that should have ended at step 3, so a failure is reported instead of hanging,
      // and -2 cannot be mistaken for IDOK.
      default: ADD_FAILURE() << "the loop did not end"; EndDialog(dlg, -2);
    }
  });
  const std::size_t windows = win::WindowCount();
  // Set around the runs whose script uses the keyboard and mouse helpers, and put back afterwards.
  // Runs whose script just posts a message go without it.
  wintest::InsideModalLoop() = true;
  EXPECT_EQ(DialogBoxParam(HINSTANCE{77}, MAKEINTRESOURCE(111), owner, security_proc, 7), IDOK);
  wintest::InsideModalLoop() = false;
  EXPECT_TRUE(owner_disabled_inside) << "the owner is disabled while the dialog runs";
  EXPECT_TRUE(IsWindowEnabled(owner)) << "and enabled again after";
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(win::WindowCount(), windows) << "the dialog is destroyed";
  EXPECT_EQ(g.mac, "0000A1B2C3D4");
  EXPECT_EQ(g.node, 2);
  // 100 + 67 = 167, the value attached when the list was filled.
  EXPECT_EQ(g.node_data, static_cast<DWORD>(100 + 'C')) << "00C0F0112233 sorts last";
  EXPECT_EQ(g.secure, BST_CHECKED);
  EXPECT_GE(wintest::Messages(owner, WM_ENTERIDLE).size(), 4u) << "the owner hears of every idle turn";
  EXPECT_EQ(wintest::Messages(owner, WM_ENTERIDLE)[0].wParam, static_cast<WPARAM>(MSGF_DIALOGBOX));
}

TEST_F(DialogTest, TheCloseBoxAndEscapeGiveIdcancel) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400);
  const win::DialogTemplate t = SecurityDialog();
  int step = 0;
  win::TheNullHost().SetModalScript([&](HWND dlg) {
    // The procedure has no case for WM_SYSCOMMAND or WM_CLOSE, so the default handling has to turn
    // the close into the IDCANCEL command that reaches EndDialog.
    if (step++ == 0) PostMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_EQ(DialogBoxIndirect(HINSTANCE{}, &t, owner, security_proc), IDCANCEL);
  // Both scripts capture the same counter by reference, so it must go back to 0 for the second to
  // act.
  step = 0;
  win::TheNullHost().SetModalScript([&](HWND) {
    if (step++ == 0) wintest::Key(VK_ESCAPE);
  });
  wintest::InsideModalLoop() = true;
  EXPECT_EQ(DialogBoxIndirect(HINSTANCE{}, &t, owner, security_proc), IDCANCEL);
  wintest::InsideModalLoop() = false;
}

// Ends the dialog before its loop has handled anything, so 17 has to come back without a script to
// supply input.
BOOL end_at_once(HWND dlg, UINT m, WPARAM, LPARAM) {
  if (m == WM_INITDIALOG) {
    EndDialog(dlg, 17);
    return TRUE;
  }
  return FALSE;
}

// A hook procedure gets no context pointer, so its count and the handle it needs for
// CallNextHookEx are globals.
int g_filtered = 0;
HHOOK g_filter;
LRESULT filter_hook(int code, WPARAM w, LPARAM l) {
  // Other filter codes are passed along uncounted.
  if (code == MSGF_DIALOGBOX) ++g_filtered;
  return CallNextHookEx(g_filter, code, w, l);
}

TEST_F(DialogTest, DialogBoxEndsWithMinusOneWhenNothingCanArriveOrTheDialogCannotBeMade) {
  const win::DialogTemplate t = SecurityDialog();
  // Compared again after the failing calls, to show that a dialog that ends early or is half built
  // leaves no windows behind.
  const std::size_t windows = win::WindowCount();
  EXPECT_EQ(DialogBoxIndirect(HINSTANCE{}, &t, HWND{}, security_proc), -1) << "no script: nothing can arrive";
  EXPECT_EQ(win::WindowCount(), windows);
  EXPECT_EQ(DialogBoxIndirect(HINSTANCE{}, &t, HWND{}, end_at_once), 17) << "EndDialog in WM_INITDIALOG";
  EXPECT_EQ(DialogBox(HINSTANCE{}, MAKEINTRESOURCE(999), HWND{}, security_proc), -1) << "no such template";
  win::DialogTemplate broken = SecurityDialog();
  // Added after the items that can be made, so the failure comes from this one alone.
  broken.items.push_back(win::DialogItem("NoSuchControl", "", 5, kChild, 0, 0, 10, 10));
  EXPECT_EQ(DialogBoxIndirect(HINSTANCE{}, &broken, HWND{}, security_proc), -1) << "a control that cannot be made";
  EXPECT_EQ(win::WindowCount(), windows);

  // The message-filter hook sees what the modal loop handles.
  g_filtered = 0;
  g_filter = SetWindowsHookEx(WH_MSGFILTER, filter_hook, HINSTANCE{}, GetCurrentTask());
  int step = 0;
  win::TheNullHost().SetModalScript([&](HWND dlg) {
    // Posted and not sent: a sent message goes straight to the window and would bypass the queue,
    // and with it the filter hook.
    if (step++ == 0) PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(DialogBoxIndirect(HINSTANCE{}, &t, HWND{}, security_proc), IDCANCEL);
  EXPECT_GT(g_filtered, 0);
  // The hook belongs to the task, not to the dialog, so it would outlast this test if left in
  // place.
  UnhookWindowsHookEx(g_filter);
}

TEST_F(DialogTest, DialogItemNumbers) {
  HWND dlg = Modeless(SecurityDialog());
  ASSERT_TRUE(dlg);
  struct Row {
    const char* text;
    BOOL is_signed;
    bool ok;
    int value;
  };
  // The limits are those of 16 bits: 65535 is the largest unsigned value, and signed values run
  // from -32768 to 32767, so 32768 fails by one. A minus sign fails when unsigned, as do trailing
  // letters and empty text; a failure gives 0.
  const std::vector<Row> rows = {
      {"123", FALSE, true, 123},   {"  42", TRUE, true, 42},     {"-5", TRUE, true, -5},
      {"-5", FALSE, false, 0},     {"12a", FALSE, false, 0},     {"", FALSE, false, 0},
      {"70000", FALSE, false, 0},  {"32768", TRUE, false, 0},    {"65535", FALSE, true, 65535},
      {"-32768", TRUE, true, -32768},
  };
  for (const Row& r : rows) {
    SetDlgItemText(dlg, kMac, r.text);
    // Starts as neither TRUE nor FALSE, so a row expected to fail passes only if the call really
    // wrote FALSE.
    BOOL ok = 99;
    UINT v = GetDlgItemInt(dlg, kMac, &ok, r.is_signed);
    EXPECT_EQ(ok != FALSE, r.ok) << '"' << r.text << '"';
    // A negative result comes back as UINT, and the cast restores it. A value cut to 16 bits would
    // give 65531 for "-5" and not match.
    EXPECT_EQ(static_cast<int>(v), r.value) << '"' << r.text << '"';
  }
  SetDlgItemInt(dlg, kMac, static_cast<UINT>(-12), TRUE);
  EXPECT_EQ(wintest::TextOf(GetDlgItem(dlg, kMac)), "-12");
  // No control has the id 4711: the lookup gives null, and a message sent to it gives 0.
  EXPECT_EQ(GetDlgItem(dlg, 4711), HWND{});
  EXPECT_EQ(SendDlgItemMessage(dlg, 4711, WM_GETTEXTLENGTH, 0, 0), 0);
  CheckDlgButton(dlg, kSecure, BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kSecure), BST_CHECKED);
}

TEST_F(DialogTest, TheDialogProcedureGivesTheBackgroundBrush) {
  // Set before the dialog is made, because the procedure reads it whenever WM_CTLCOLOR arrives.
  g.background = CreateSolidBrush(RGB(192, 192, 192));
  HWND dlg = Modeless(SecurityDialog(WS_VISIBLE));
  ASSERT_TRUE(dlg);
  // Drops what was drawn at creation, so the fill found below comes from the repaint.
  win::WindowRecording(dlg).Clear();
  // TRUE asks for the background to be erased, the step that uses the brush.
  InvalidateRect(dlg, nullptr, TRUE);
  wintest::Pump();
  bool grey = false;
  for (const win::Call* c : win::WindowRecording(dlg).OfKind(win::CallKind::kFillRect))
    grey = grey || c->color == RGB(192, 192, 192);
  EXPECT_TRUE(grey) << "WM_CTLCOLOR with CTLCOLOR_DLG decides the dialog's background";
  // The dialog goes first, since its procedure hands out this brush as long as it can be painted.
  DestroyWindow(dlg);
  DeleteObject(g.background);
}

}  // namespace
