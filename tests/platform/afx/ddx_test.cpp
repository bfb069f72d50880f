// Dialog data exchange and validation under the null host: reading numbers
// strictly and writing them as the class library does, the standard prompts
// of the failing checks with the focus back on the field, list, combo,
// check and radio exchange, DDX_Control subclassing, and the notifications
// held back while the controls are filled.
#include "platform/afx/ddx.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/win/module.h"
#include "tests/platform/afx/dlgtest.h"

namespace {

using namespace dlgtest;

// The members a row exchanges with the Retries edit.
struct Members {
  // No passing row of the reading test expects the value its member starts with, so an exchange
  // that stored nothing would be noticed.
  int i = 5;
  UINT u = 5;
  long l = 5;
  short s = 5;
  BYTE b = 5;
  float f = 1;
  double d = 0;
  CString str = "x";
};

// Each kind picks a member and the check that goes with it. Float and Threshold share the member f
// and differ only in their bounds.
enum class Kind { Int, UInt, Long, Short, Byte, Float, Threshold, Double, Chars };

// The same code runs in both directions, as dx decides whether the edit is read or filled. Each
// DDV call has to follow its DDX call directly, because a failing check puts the focus on the
// control exchanged last.
void Exchange(CDataExchange* dx, Kind kind, Members& m) {
  switch (kind) {
    case Kind::Int:
      DDX_Text(dx, kRetries, m.i);
      DDV_MinMaxInt(dx, m.i, 0, 10);
      break;
    case Kind::UInt:
      DDX_Text(dx, kRetries, m.u);
      // The upper bound is the largest 32-bit unsigned value, so only 0 can fail this check.
      // Anything larger already fails in DDX_Text.
      DDV_MinMaxUInt(dx, m.u, 1, 4294967295u);
      break;
    case Kind::Long:
      DDX_Text(dx, kRetries, m.l);
      // Both bounds lie outside 32 bits, so this case needs a 64-bit long.
      DDV_MinMaxLong(dx, m.l, -3000000000L, 3000000000L);
      break;
    case Kind::Short:
      // There is no range check here, so the only prompt for this kind comes from reading the
      // number.
      DDX_Text(dx, kRetries, m.s);
      break;
    case Kind::Byte:
      DDX_Text(dx, kRetries, m.b);
      // Two different prompts are possible: 256 does not fit the type and fails in DDX_Text with 0
      // to 255, while 201 is stored first and then fails here with 1 to 200.
      DDV_MinMaxByte(dx, m.b, 1, 200);
      break;
    case Kind::Float:
      DDX_Text(dx, kRetries, m.f);
      DDV_MinMaxFloat(dx, m.f, 0.5f, 30.0f);
      break;
    case Kind::Threshold:  // percent, bounds that a float holds only roughly
      DDX_Text(dx, kRetries, m.f);
      // The value and the bounds must be compared in the same precision. 0.01f is about
      // 0.0099999998 and 99.9f about 99.9000015, so against the double values 0.01 and 99.9 both
      // edges would be refused.
      DDV_MinMaxFloat(dx, m.f, 0.01f, 99.9f);
      break;
    case Kind::Double:
      DDX_Text(dx, kRetries, m.d);
      DDV_MinMaxDouble(dx, m.d, -1.0, 1.0);
      break;
    case Kind::Chars:
      DDX_Text(dx, kRetries, m.str);
      DDV_MaxChars(dx, m.str, 8);
      break;
  }
}

// One numeric type lets a single table hold the expected value of every kind. The integers used
// here are exact in a double, and for text the length stands in for the value.
double ValueOf(Kind kind, const Members& m) {
  switch (kind) {
    case Kind::Int:
      return m.i;
    case Kind::UInt:
      return m.u;
    case Kind::Long:
      return static_cast<double>(m.l);
    case Kind::Short:
      return m.s;
    case Kind::Byte:
      return m.b;
    case Kind::Float:
    case Kind::Threshold:
      return m.f;
    case Kind::Double:
      return m.d;
    case Kind::Chars:
      return m.str.GetLength();
  }
  // Every enumerator returns inside the switch, so this only gives the function a result on the
  // remaining path.
  return 0;
}

class DdxTest : public DialogFixture {
 protected:
  // A shown modeless dialog exchanging the row's member.
  std::unique_ptr<CExchangeDlg> Make(Kind* kind, Members* m) {
    // The lambda keeps the two pointers, not the values, so a test can switch rows without
    // building a new dialog. What they point to must outlive the dialog, which is why the tests
    // declare kind and the members before it.
    auto dlg = std::make_unique<CExchangeDlg>([kind, m](CDataExchange* dx) { Exchange(dx, *kind, *m); });
    // Creating the dialog already runs one exchange that fills the controls, so kind and the
    // members must be set before Make is called.
    EXPECT_TRUE(dlg->Create(kAgentDlg));
    dlg->ShowWindow(SW_SHOW);
    dlg->SetActiveWindow();
    return dlg;
  }
};

TEST_F(DdxTest, ReadingValidatesWithTheStandardPromptsAndRefocusesTheField) {
  struct Row {
    const char* edge;
    Kind kind;
    const char* input;
    const char* prompt;  // "" when the value passes
    double value;        // the member afterwards (checked when it passes or the range check failed)
  };
  // Rows that fail while reading carry the value 0, which means that the member is not checked.
  // Rows that fail the range check carry the number read, because it is stored before the check
  // runs.
  const Row rows[] = {
      {"int", Kind::Int, "7", "", 7},
      {"int with spaces around", Kind::Int, "  4 ", "", 4},
      {"int with a plus sign", Kind::Int, "+3", "", 3},
      {"int of letters", Kind::Int, "abc", "Please enter an integer.", 0},
      {"int with trailing junk", Kind::Int, "5x", "Please enter an integer.", 0},
      {"int empty", Kind::Int, "", "Please enter an integer.", 0},
      {"int with a fraction", Kind::Int, "2.5", "Please enter an integer.", 0},
      {"int sign only", Kind::Int, "-", "Please enter an integer.", 0},
      {"int beyond the type", Kind::Int, "99999999999", "Please enter an integer.", 0},
      {"int above the range", Kind::Int, "11", "Please enter an integer between 0 and 10.", 11},
      {"int below the range", Kind::Int, "-1", "Please enter an integer between 0 and 10.", -1},
      {"uint negative", Kind::UInt, "-1", "Please enter a positive integer.", 0},
      {"uint largest", Kind::UInt, "4294967295", "", 4294967295.0},
      {"uint beyond the type", Kind::UInt, "4294967296", "Please enter a positive integer.", 0},
      {"uint below the range", Kind::UInt, "0", "Please enter an integer between 1 and 4294967295.", 0},
      {"long beyond 32 bits", Kind::Long, "-2147483649", "", -2147483649.0},
      {"long below the range", Kind::Long, "-3000000001", "Please enter an integer between -3000000000 and 3000000000.",
       -3000000001.0},
      {"short smallest", Kind::Short, "-32768", "", -32768},
      {"short beyond the type", Kind::Short, "40000", "Please enter an integer.", 0},
      {"byte beyond the type", Kind::Byte, "256", "Please enter an integer between 0 and 255.", 0},
      {"byte negative", Kind::Byte, "-1", "Please enter an integer between 0 and 255.", 0},
      {"byte above the range", Kind::Byte, "201", "Please enter an integer between 1 and 200.", 201},
      {"float", Kind::Float, "2.25", "", 2.25},
      {"float with an exponent", Kind::Float, "1e1", "", 10},
      {"float without leading digit", Kind::Float, " .75 ", "", 0.75},
      {"float below the range", Kind::Float, "0.4", "Please enter a number between 0.5 and 30.", 0.4},
      {"float above the range", Kind::Float, "30.5", "Please enter a number between 0.5 and 30.", 30.5},
      {"float of letters", Kind::Float, "fast", "Please enter a number.", 0},
      {"float nan", Kind::Float, "nan", "Please enter a number.", 0},
      {"float inf", Kind::Float, "inf", "Please enter a number.", 0},
      {"float hexadecimal", Kind::Float, "0x10", "Please enter a number.", 0},
      {"float with two points", Kind::Float, "1.5.2", "Please enter a number.", 0},
      {"float lone point", Kind::Float, ".", "Please enter a number.", 0},
      {"float exponent without digits", Kind::Float, "2e", "Please enter a number.", 0},
      {"float with a decimal comma", Kind::Float, "1,5", "Please enter a number.", 0},
      {"float beyond the type", Kind::Float, "1e39", "Please enter a number.", 0},
      {"float at the lower bound", Kind::Threshold, "0.01", "", 0.01f},
      {"float at the upper bound", Kind::Threshold, "99.9", "", 99.9f},
      {"float zero below the bound", Kind::Threshold, "0.00", "Please enter a number between 0.01 and 99.9.", 0},
      {"float past the upper bound", Kind::Threshold, "100", "Please enter a number between 0.01 and 99.9.", 100},
      {"double", Kind::Double, "0.123456789012", "", 0.123456789012},
      {"double below the range", Kind::Double, "-1.5", "Please enter a number between -1 and 1.", -1.5},
      {"text at the limit", Kind::Chars, "abcdefgh", "", 8},
      {"text over the limit", Kind::Chars, "abcdefghi", "Please enter no more than 8 characters.", 9},
  };
  Kind kind = Kind::Int;
  Members m;
  auto dlg = Make(&kind, &m);
  const HWND edit = dlg->GetDlgItem(kRetries)->m_hWnd;
  for (const Row& row : rows) {
    kind = row.kind;
    // Every row starts from fresh members, so a value stored by the row before cannot make this
    // one pass.
    m = Members{};
    // The host is reset for each row, so that the boxes counted below belong to this row alone.
    win::TheNullHost().Reset();
    SetWindowText(edit, row.input);
    // The focus is first put on another field. Finding it on the edit afterwards then proves that
    // the failing check moved it.
    SetFocus(GetDlgItem(dlg->m_hWnd, kName));
    const bool passes = row.prompt[0] == '\0';
    EXPECT_EQ(dlg->UpdateData(TRUE), passes ? TRUE : FALSE) << row.edge;
    const auto& boxes = win::TheNullHost().Boxes();
    if (passes) {
      EXPECT_TRUE(boxes.empty()) << row.edge;
      EXPECT_DOUBLE_EQ(ValueOf(kind, m), row.value) << row.edge;
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u) << row.edge;
    EXPECT_EQ(boxes[0].text, row.prompt) << row.edge;
    EXPECT_EQ(boxes[0].caption, "Kestralis") << row.edge;
    EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION) << row.edge;
    EXPECT_EQ(GetFocus(), edit) << row.edge << ": the failing field has the focus";
    // EM_GETSEL packs the start of the selection into the low word and its end into the high word.
    // For "5x" the start is 0 and the end 2, and for the empty input both are 0.
    const DWORD sel = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
    EXPECT_EQ(sel, static_cast<DWORD>(MAKELONG(0, std::strlen(row.input)))) << row.edge << ": its text selected";
    if (row.value != 0) {
      // The tolerance is for the float rows: 0.4 is stored as about 0.400000006, which an exact
      // comparison with the double 0.4 would refuse.
      EXPECT_NEAR(ValueOf(kind, m), row.value, 1e-6) << row.edge << ": the member holds what was read";
    }
  }
}

TEST_F(DdxTest, FillingWritesNumbersAsTheClassLibraryDoes) {
  struct Row {
    const char* edge;
    Kind kind;
    Members m;
    const char* shown;
  };
  // Builds a Members with its defaults and lets the given function change the one field that the
  // row is about.
  auto with = [](auto set) {
    Members m;
    set(m);
    return m;
  };
  // A float is written with six significant digits, so 0.1f shows as 0.1 although it holds about
  // 0.1000000015, and 1234567 has to take the exponent form. A double gets fifteen digits.
  const Row rows[] = {
      {"negative int", Kind::Int, with([](Members& m) { m.i = -5; }), "-5"},
      {"large uint", Kind::UInt, with([](Members& m) { m.u = 4000000000u; }), "4000000000"},
      {"short", Kind::Short, with([](Members& m) { m.s = -32768; }), "-32768"},
      {"byte", Kind::Byte, with([](Members& m) { m.b = 200; }), "200"},
      {"float", Kind::Float, with([](Members& m) { m.f = 1.5f; }), "1.5"},
      {"float tenth", Kind::Float, with([](Members& m) { m.f = 0.1f; }), "0.1"},
      {"float to six digits", Kind::Float, with([](Members& m) { m.f = 1234567.0f; }), "1.23457e+06"},
      {"double to fifteen digits", Kind::Double, with([](Members& m) { m.d = 1.0 / 3; }), "0.333333333333333"},
      {"text", Kind::Chars, with([](Members& m) { m.str = "ring 2"; }), "ring 2"},
  };
  Kind kind = Kind::Int;
  Members m;
  auto dlg = Make(&kind, &m);
  for (const Row& row : rows) {
    kind = row.kind;
    m = row.m;
    // Filling must succeed even for values outside the bounds, such as -5 for a range of 0 to 10.
    // The range checks refuse a value only when the controls are read.
    EXPECT_TRUE(dlg->UpdateData(FALSE)) << row.edge;
    EXPECT_EQ(Text(dlg->m_hWnd, kRetries), row.shown) << row.edge;
  }
  // DDV_MaxChars also limits what can be typed once the controls are filled.
  kind = Kind::Chars;
  m.str = "";
  // This fill runs DDV_MaxChars with its limit of 8 on the emptied edit, so of the eleven letters
  // typed below the last three are dropped.
  dlg->UpdateData(FALSE);
  dlg->GotoDlgCtrl(dlg->GetDlgItem(kRetries));
  wintest::Type("abcdefghijk");
  EXPECT_EQ(Text(dlg->m_hWnd, kRetries), "abcdefgh");
}

TEST_F(DdxTest, AProgramStringReplacesAStandardPrompt) {
  const HINSTANCE saved = AfxGetResourceHandle();
  // The module holds just this one string. The parse prompt is found in it, while the range prompt
  // is not and has to come from the class library.
  const HINSTANCE prog = win::RegisterProgram("DDXTEST", {{AFX_IDP_PARSE_INT, "Whole numbers only."}});
  AfxSetResourceHandle(prog);
  // The dialog is created by its id from the current resource handle, which is now prog, so the
  // template must be registered there before Make.
  win::RegisterDialog(prog, kAgentDlg, AgentTemplate());
  Kind kind = Kind::Int;
  Members m;
  auto dlg = Make(&kind, &m);
  SetDlgItemText(dlg->m_hWnd, kRetries, "x");
  EXPECT_FALSE(dlg->UpdateData(TRUE));
  EXPECT_EQ(LastBox().text, "Whole numbers only.");
  // 12 reads as an integer and is above 10, so this time the range check fails and not the
  // reading.
  SetDlgItemText(dlg->m_hWnd, kRetries, "12");
  EXPECT_FALSE(dlg->UpdateData(TRUE));
  EXPECT_EQ(LastBox().text, "Please enter an integer between 0 and 10.") << "the others stay the class library's";
  // The dialog is destroyed by hand, because at the end of the scope it would outlive the module
  // that its template came from.
  dlg.reset();
  AfxSetResourceHandle(saved);
  win::UnregisterModule("DDXTEST");
}

TEST_F(DdxTest, ACharBufferTakesTheTextCutToFit) {
  char group[16] = "Operators";
  // The size passed is the whole array of 16 and includes the NUL. The lambda holds group by
  // reference, so later changes to the array reach the next exchange.
  CExchangeDlg dlg([&](CDataExchange* dx) { DDX_Text(dx, kName, group, sizeof group); });
  ASSERT_TRUE(dlg.Create(kAgentDlg));
  EXPECT_EQ(Text(dlg.m_hWnd, kName), "Operators");
  SetDlgItemText(dlg.m_hWnd, kName, "A group name far too long");
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_STREQ(group, "A group name fa") << "15 characters and the NUL";
  std::memcpy(group, "0123456789ABCDEF", 16);  // no NUL inside the buffer
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(Text(dlg.m_hWnd, kName), "0123456789ABCDEF") << "read no further than the buffer";
}

// ---- Lists, combo boxes, check boxes and radio buttons ----

constexpr UINT kListsDlg = 320;
// The three radio ids follow one another because CheckRadioButton below takes the first and last
// id of a range.
constexpr WORD kList = 1101, kDropList = 1102, kCombo = 1103, kRadio1 = 1104, kRadio2 = 1105, kRadio3 = 1106,
               kAfterRadios = 1107, kThreeState = 1108;

win::DialogTemplate ListsTemplate() {
  win::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t.cx = 200;
  t.cy = 120;
  t.caption = "Lists";
  t.point_size = 8;
  t.font = "MS Sans Serif";
  // The order of the items matters. The radio group starts at the WS_GROUP of kRadio1 and runs up
  // to the next WS_GROUP, on kAfterRadios, so moving an item or dropping that style would change
  // the indexes that DDX_Radio gives.
  t.items = {
      {"LISTBOX", "", kList, kChild | LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 5, 5, 80, 50},
      {"COMBOBOX", "", kDropList, kChild | CBS_DROPDOWNLIST | WS_TABSTOP, 90, 5, 80, 60},
      {"COMBOBOX", "", kCombo, kChild | CBS_DROPDOWN | WS_TABSTOP, 90, 25, 80, 60},
      {"BUTTON", "Any", kRadio1, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 60, 50, 10},
      {"STATIC", "or", 1110, kChild | SS_LEFT, 5, 70, 50, 8},  // inside the group, not a button
      {"BUTTON", "Listed", kRadio2, kChild | BS_AUTORADIOBUTTON, 5, 80, 50, 10},
      {"BUTTON", "None", kRadio3, kChild | BS_AUTORADIOBUTTON, 5, 90, 50, 10},
      {"BUTTON", "Other", kAfterRadios, kChild | BS_AUTORADIOBUTTON | WS_GROUP, 60, 60, 50, 10},
      {"BUTTON", "Secure", kThreeState, kChild | BS_AUTO3STATE | WS_TABSTOP, 60, 80, 50, 10},
  };
  return t;
}

// Handed to the dialog to fill its lists. The items have to be in place before the first exchange,
// since Create is expected to leave index 2 of the list selected.
void AddItems(HWND dlg) {
  // The list and both combo boxes have no sort style, so the items keep this order and the indexes
  // in the test can be read off here: 3 is "Segment B".
  for (const char* s : {"Port 1", "Port 2", "Segment A", "Segment B"})
    SendDlgItemMessage(dlg, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  for (const char* s : {"Slot 1", "Slot 2", "All"}) {
    SendDlgItemMessage(dlg, kDropList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessage(dlg, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
}

// The texts are chosen for how they match: "Port" begins two items, "Al" begins only "All", and
// "custom" matches none. Check value 2 is the third state.
struct ListMembers {
  int list_index = 2;
  CString list_text = "Port";
  int drop_index = 1;
  CString drop_text = "Al";
  CString combo_text = "custom";
  int radio = 1;
  int check = 2;
};

TEST_F(DdxTest, ListsCombosChecksAndRadiosGoBothWays) {
  ListMembers m;
  bool by_text = false;
  CExchangeDlg dlg(
      [&](CDataExchange* dx) {
        // The list and the drop list can be exchanged by text or by index, but not both in one
        // pass, as the second call would overwrite the selection made by the first.
        if (by_text) {
          DDX_LBString(dx, kList, m.list_text);
          DDX_CBString(dx, kDropList, m.drop_text);
        } else {
          DDX_LBIndex(dx, kList, m.list_index);
          DDX_CBIndex(dx, kDropList, m.drop_index);
        }
        DDX_CBString(dx, kCombo, m.combo_text);
        DDX_Radio(dx, kRadio1, m.radio);
        DDX_Check(dx, kThreeState, m.check);
      },
      kListsDlg, AddItems);
  // The constructor is given only the id, so it is enough to register the template before Create.
  win::RegisterDialog(AfxGetResourceHandle(), kListsDlg, ListsTemplate());
  ASSERT_TRUE(dlg.Create(kListsDlg));
  const HWND d = dlg.m_hWnd;
  // Reads the selected index of a list or combo box, with -1 for no selection.
  auto sel = [&](int id, UINT msg) { return static_cast<int>(SendDlgItemMessage(d, id, msg, 0, 0)); };
  EXPECT_EQ(sel(kList, LB_GETCURSEL), 2);
  EXPECT_EQ(sel(kDropList, CB_GETCURSEL), 1);
  EXPECT_EQ(Text(d, kCombo), "custom") << "text no item has goes to the edit field";
  EXPECT_EQ(IsDlgButtonChecked(d, kRadio1), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, kRadio2), 1u) << "index 1: the static in between is no button";
  EXPECT_EQ(IsDlgButtonChecked(d, kRadio3), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, kThreeState), 2u);

  by_text = true;
  // Filling by text searches by prefix, so "Al" selects the item "All", and the closed combo box
  // then shows the item's whole text.
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(sel(kList, LB_GETCURSEL), 0) << "\"Port\" picks the first item it begins";
  EXPECT_EQ(Text(d, kDropList), "All");

  // What the person changed comes back.
  SendDlgItemMessage(d, kList, LB_SETCURSEL, 3, 0);
  SendDlgItemMessage(d, kDropList, CB_SETCURSEL, 0, 0);
  SetDlgItemText(d, kCombo, "Slot 9");
  CheckRadioButton(d, kRadio1, kRadio3, kRadio3);
  // This button comes after the group. If DDX_Radio ran on past the next WS_GROUP, it would find a
  // checked button at index 3.
  CheckDlgButton(d, kAfterRadios, 1);  // another group
  CheckDlgButton(d, kThreeState, 0);
  // The controls are read twice in the same state, first by text and then by index, and both must
  // name the same items.
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(m.list_text, "Segment B");
  EXPECT_EQ(m.drop_text, "Slot 1");
  EXPECT_EQ(m.combo_text, "Slot 9");
  EXPECT_EQ(m.radio, 2);
  EXPECT_EQ(m.check, 0);
  by_text = false;
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(m.list_index, 3);
  EXPECT_EQ(m.drop_index, 0);

  // Nothing selected, nothing checked.
  SendDlgItemMessage(d, kList, LB_SETCURSEL, static_cast<WPARAM>(static_cast<WORD>(-1)), 0);
  // CheckRadioButton always leaves one button checked, so the group can be cleared only button by
  // button.
  for (WORD id : {kRadio1, kRadio2, kRadio3}) CheckDlgButton(d, id, 0);
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(m.list_index, -1);
  EXPECT_EQ(m.radio, -1);
  by_text = true;
  // Without a selection, reading by text has to empty the string and not keep the "Segment B" from
  // before.
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(m.list_text, "");
  by_text = false;
  m.list_index = 1;
  m.drop_index = -1;
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(sel(kList, LB_GETCURSEL), 1);
  EXPECT_EQ(sel(kDropList, CB_GETCURSEL), -1) << "index -1 clears the selection";
  EXPECT_EQ(Text(d, kDropList), "");
}

// ---- DDX_Control and notifications ----

// An edit control object that counts the characters it is sent.
class CCountingEdit : public CWnd {
 public:
  int chars = 0;

 protected:
  // Default hands the current message on to the control's own procedure. Without it the characters
  // would be counted but never reach the edit's text.
  afx_msg void OnChar(UINT, UINT, UINT) {
    ++chars;
    Default();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingEdit, CWnd)
ON_WM_CHAR()
END_MESSAGE_MAP()

class CNotifiedDlg : public CDialog {
 public:
  CNotifiedDlg() : CDialog(kAgentDlg) {}
  CCountingEdit m_edit;
  CString m_strName = "first";
  int changes = 0;
  // UpdateData calls this for both directions, and creating the dialog calls it once. DDX_Control
  // attaches m_edit the first time and must leave it alone afterwards.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kRetries, m_edit);
    DDX_Text(dx, kName, m_strName);
    DDX_Text(dx, 4242, m_strName);  // no such control: skipped
  }

 protected:
  // Counts the EN_CHANGE notifications of the name field, which shows whether a fill or a person's
  // typing got through to the dialog.
  afx_msg void OnNameChange() { ++changes; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNotifiedDlg, CDialog)
ON_EN_CHANGE(kName, OnNameChange)
END_MESSAGE_MAP()

TEST_F(DdxTest, DdxControlSubclassesOnceAndFillingSendsNoNotifications) {
  CNotifiedDlg dlg;
  ASSERT_TRUE(dlg.Create(kAgentDlg));
  dlg.ShowWindow(SW_SHOW);
  const HWND edit = GetDlgItem(dlg.m_hWnd, kRetries);
  EXPECT_EQ(dlg.m_edit.m_hWnd, edit);
  // The permanent map must give back the member itself. A temporary wrapper would have the right
  // handle too, but not this message map.
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), &dlg.m_edit);
  // The exchange with id 4242 leaves a line in the debug output, and the dialog is still created.
  EXPECT_NE(win::TheNullHost().DebugText().find("no control 4242"), std::string::npos);
  dlg.GotoDlgCtrl(&dlg.m_edit);
  wintest::Type("12");
  EXPECT_EQ(dlg.m_edit.chars, 2) << "the object's message map sees the control's messages";
  EXPECT_EQ(Text(dlg.m_hWnd, kRetries), "12") << "and the control still does its work";
  // This runs DDX_Control a second time on a control that already has its object. The handle must
  // stay the same, with no complaint in the debug output.
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_edit.m_hWnd, edit) << "subclassed once";
  EXPECT_EQ(win::TheNullHost().DebugText().find("already has an object"), std::string::npos);

  EXPECT_EQ(dlg.changes, 0) << "filling the name at init notified nobody";
  dlg.m_strName = "second";
  // Setting the text of an edit normally raises EN_CHANGE, so the count stays at 0 only because
  // the exchange holds notifications back.
  ASSERT_TRUE(dlg.UpdateData(FALSE));
  EXPECT_EQ(Text(dlg.m_hWnd, kName), "second");
  EXPECT_EQ(dlg.changes, 0);
  dlg.GotoDlgCtrl(dlg.GetDlgItem(kName));
  wintest::Type("x");
  // Only more than zero is asked for, so the test does not rely on how many notifications one key
  // press sends.
  EXPECT_GT(dlg.changes, 0) << "what the person types does notify";
  // The window is destroyed while dlg is still in scope, so that the state of its member m_edit
  // can be checked afterwards.
  dlg.DestroyWindow();
  EXPECT_FALSE(dlg.m_edit.m_hWnd) << "the control object is detached with its window";
}

}  // namespace
