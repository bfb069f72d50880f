// The secure type dialog and the wizard selection, run modally under the
// null host and driven through their controls: the list holds the types
// after id 1, a clicked or arrowed-to row shows its name, Rename writes
// drelmax.ini at once (also when the dialog then ends with Cancel), OK with
// an unsaved name asks, a long name is cut to 20 characters; the wizard
// selection answers each button, and its system close is a cancel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "drelmax/dlglinks.h"
#include "drelmax/dlgres.h"
#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/sectypdlg.h"
#include "drelmax/secprof.h"
#include "platform/afx/vbxhost.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/controls.h"
#include "platform/win/host.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using drelmaxtest::DrelmaxTest;

class SecureTypeDialog : public DrelmaxTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, and the grid's module is registered before any test creates a
    // dialog that contains the grid.
    DrelmaxTest::SetUp();
    vbx::RegisterSpreadModule();
    AfxEnableVBX();
    CIniProfile().WriteString("Agent", "CurrentContext", "Q7 Hub", drelmax::IDS_INI_FILE);
  }
  // Runs the dialog with the steps, one per idle turn of its modal loop.
  int Run(CSecureTypeDlg& dlg, std::vector<std::function<void(HWND)>> steps) {
    std::size_t next = 0;
    // The bound check is needed because the loop may turn again after the last step. The index
    // moves on before the step runs, so a step that re-enters the loop would not start itself
    // again.
    win::TheNullHost().SetModalScript([&](HWND h) {
      if (next < steps.size()) steps[next++](h);
    });
    const int result = dlg.DoModal();
    // The script holds references to this function's locals, so it must be taken out before they
    // go.
    win::TheNullHost().SetModalScript(nullptr);
    // Catches a dialog that ended early and left later steps, with their captured values, undone.
    EXPECT_EQ(next, steps.size()) << "every step ran";
    return result;
  }
  // Puts the grid in the state a real click leaves, with the row current and selected, before
  // firing the event, since the dialog reads the grid as well as the parameters.
  static void Click(CSecureTypeDlg& dlg, LONG row) {
    dlg.Grid().Row().SetNum(row);
    dlg.Grid().SelModeSelected().SetNum(1);
    LONG c = 1, r = row;
    // Event parameters go last one first: the row is at 0 and the column at 1. They point at
    // locals, so they are valid only during the call.
    void* params[2] = {&r, &c};
    AFX_VBXEVENT e{params, 2, 0, dlg.Grid().GetControl()};
    dlg.OnCmdMsg(drelmax::IDC_STYPE_SHEET, drelmax::SS_CLICK, &e, nullptr);
  }
  static void Key(CSecureTypeDlg& dlg, short key) {
    short shift = 0, code = key;
    // Again last one first: the shift state, then the key code.
    void* params[2] = {&shift, &code};
    AFX_VBXEVENT e{params, 2, 0, dlg.Grid().GetControl()};
    dlg.OnCmdMsg(drelmax::IDC_STYPE_SHEET, drelmax::SS_KEYDOWN, &e, nullptr);
  }
  // Sent rather than posted, so the button's handler has finished when this returns and a step can
  // read its effect on the next line.
  static void Press(HWND dlg, UINT id) {
    ::SendMessage(dlg, WM_COMMAND, id, MAKELPARAM(::GetDlgItem(dlg, static_cast<int>(id)).raw(), BN_CLICKED));
  }
  static void Type(HWND dlg, const char* text) {
    ::SetWindowText(::GetDlgItem(dlg, static_cast<int>(drelmax::IDC_STYPE_NAME)), text);
  }
  static std::string Edit(HWND dlg) {
    char text[64] = {};
    ::GetWindowText(::GetDlgItem(dlg, static_cast<int>(drelmax::IDC_STYPE_NAME)), text, sizeof text);
    return text;
  }
  // Reads the name straight from drelmax.ini, past the dialog and the profile object. The key is
  // the decimal id, and a missing one reads as an empty string.
  std::string Stored(WORD id) {
    char value[64] = {};
    CIniProfile().GetString(drelmax::IDS_INI_FILE, "Q7 Secure Types", std::to_string(id).c_str(), "", value,
                            sizeof value);
    return value;
  }
  // The type id is kept as the row's item data. Since the list leaves out id 1, row numbers and
  // ids differ: row 1 holds id 2.
  WORD RowId(CSecureTypeDlg& dlg, LONG row) { return static_cast<WORD>(dlg.Grid().GetRowItemData(row)); }
};

TEST_F(SecureTypeDialog, TheListStartsAfterIdOneAndARowShowsItsName) {
  CQ7SecureProfile profile;
  CSecureTypeDlg dlg;
  dlg.SetProfile(&profile, 1);
  // The controls exist only while the dialog runs, so the steps copy what they see into these
  // locals and the checks follow after Run.
  std::string shown, after_same_click, after_arrow;
  LONG rows = 0;
  WORD first = 0, second = 0;
  Run(dlg, {[&](HWND) {
              rows = dlg.Grid().DataRowCnt().GetNum();
              first = RowId(dlg, 1);
              second = RowId(dlg, 2);
              Click(dlg, 1);
            },
            [&](HWND h) {
              shown = Edit(h);
              Type(h, "Typed");
              Click(dlg, 1);  // the row already shown: the typed text stays
              after_same_click = Edit(h);
              // The grid fires KEYDOWN before it moves: the row is read after.
              Key(dlg, 0x28);
              // Moves the row as the grid itself would after the key event. The dialog picks it up
              // on a later turn of the loop, which is why the edit field is read in the next step.
              dlg.Grid().Row().SetNum(2);
              dlg.Grid().SelModeSelected().SetNum(1);
            },
            [&](HWND h) {
              after_arrow = Edit(h);
              Press(h, IDCANCEL);
            }});
  // Counts the types by walking the profile from id 1, which itself is not counted, so the
  // expected number of rows follows the profile's contents.
  int want_rows = 0;
  WORD id = 1;
  CString name;
  while (profile.NextSecureType(1, name, &id) == 0) ++want_rows;
  EXPECT_EQ(rows, want_rows);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(shown, Stored(2));
  EXPECT_EQ(after_same_click, "Typed");
  EXPECT_EQ(after_arrow, Stored(3));
  EXPECT_FALSE(dlg.NameEdited()) << "a shown name is not an edit";
}

TEST_F(SecureTypeDialog, RenameAndOkAsATable) {
  struct Case {
    const char* what;
    const char* typed;
    bool rename;         // press Rename before OK or Cancel
    int answer;          // to the save question; 0: no question expected
    bool ok;             // end with OK (else Cancel)
    const char* stored;  // the name in drelmax.ini afterwards ("" = unchanged)
    const char* result;  // GetName after OK
  } cases[] = {
      {"rename then cancel keeps the name", "Renamed", true, 0, false, "Renamed", nullptr},
      {"ok without rename, no", "Typed", false, IDNO, true, "", "Typed"},
      {"ok without rename, yes", "Saved", false, IDYES, true, "Saved", "Saved"},
      {"a long name is cut to 20", "A name of thirty characters!!", true, 0, true, "A name of thirty cha",
       "A name of thirty cha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the boxes of the case before, so the box count below belongs to this case alone.
    win::TheNullHost().Reset();
    CQ7SecureProfile profile;
    // Kept both for the cases that expect no change and to put the name back at the end, because
    // drelmax.ini outlives the single case.
    const std::string before = Stored(2);
    // Queued before the dialog runs, since the question comes up while OK is still being handled
    // inside Run.
    if (c.answer) win::TheNullHost().QueueAnswer(c.answer);
    CSecureTypeDlg dlg;
    dlg.SetProfile(&profile, 1);
    std::string row_text;
    // The click makes row 1, type id 2, the current one; Rename needs a row to know which name to
    // write.
    const int result = Run(dlg, {[&](HWND) { Click(dlg, 1); },
                                 [&](HWND h) {
                                   Type(h, c.typed);
                                   if (c.rename) Press(h, drelmax::IDC_STYPE_RENAME);
                                   // GetText may return null, which must not reach std::string. It
                                   // is read between Rename and closing, while the grid still
                                   // exists.
                                   row_text = dlg.Grid().GetText(1, 1) ? dlg.Grid().GetText(1, 1) : "";
                                   Press(h, c.ok ? IDOK : IDCANCEL);
                                 }});
    EXPECT_EQ(result, c.ok ? IDOK : IDCANCEL);
    // Answering No leaves the stored name alone, though GetName still returns the typed text: with
    // "Typed" the file keeps the old name and the caller gets "Typed".
    EXPECT_EQ(Stored(2), c.stored[0] ? std::string(c.stored) : before);
    if (c.rename) {
      // Only the first characters are compared, as many as the expected name has, so the row may
      // carry more text behind the name.
      EXPECT_EQ(row_text.substr(0, std::string(c.stored).size()), c.stored) << "the row shows the new name";
    }
    EXPECT_EQ(win::TheNullHost().Boxes().size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Would you like to save the new Secure Type Name before closing?");
    }
    if (c.result) {
      // Room for the 20 characters a name may have and its terminator.
      char out[32] = {};
      dlg.GetName(out);
      EXPECT_STREQ(out, c.result);
    }
    // Restores type 2, so that the next case starts from the original name.
    CIniProfile().WriteString("Q7 Secure Types", "2", before.c_str(), drelmax::IDS_INI_FILE);
  }
}

TEST_F(SecureTypeDialog, RenameWithoutARowDoesNothingAndTheProfileRunsTheDialog) {
  CQ7SecureProfile profile;
  const std::string before = Stored(2);
  // No row is clicked, so Rename has no type to write to. The steps use only the window handle,
  // because the profile makes the dialog itself and the test has no object for its grid.
  win::TheNullHost().SetModalScript([&](HWND h) {
    Type(h, "Nobody");
    Press(h, drelmax::IDC_STYPE_RENAME);
    Press(h, IDOK);
  });
  // Filled beforehand, so that the check proves the dialog replaced the text.
  char name[32] = "unchanged";
  EXPECT_EQ(profile.RunSecureTypeDialog(name, 1), IDOK);
  win::TheNullHost().SetModalScript(nullptr);
  EXPECT_STREQ(name, "Nobody") << "OK hands over the typed name";
  EXPECT_EQ(Stored(2), before);
  // Looks through ids 1 to 39, so a rename that landed on some other type would show up too.
  for (WORD id = 1; id < 40; ++id) EXPECT_NE(Stored(id), "Nobody");
}

TEST_F(SecureTypeDialog, TheWizardSelectionAnswersEachButton) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    WORD choice;
  } cases[] = {
      {"node access", [](HWND h) { Press(h, drelmax::IDC_WIZSEL_NODE); }, WS_CHOICE_NODE_ACCESS},
      {"KelSecure", [](HWND h) { Press(h, drelmax::IDC_WIZSEL_HOST); }, WS_CHOICE_HOST},
      {"cancel", [](HWND h) { Press(h, IDCANCEL); }, WS_CHOICE_CANCEL},
      {"system close", [](HWND h) { ::SendMessage(h, WM_CLOSE, 0, 0); }, WS_CHOICE_CANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWizardSelectDlg dlg;
    // The act runs as the modal script itself, without Run's list of steps, because one button
    // press or close ends this dialog.
    win::TheNullHost().SetModalScript(c.act);
    dlg.DoModal();
    win::TheNullHost().SetModalScript(nullptr);
    EXPECT_EQ(dlg.GetChoice(), c.choice);
    // As the frame asks for it.
    win::TheNullHost().SetModalScript(c.act);
    // This call makes a dialog of its own, so the same act is played a second time. It answers
    // with the SW_CHOICE values instead of the dialog's WS_CHOICE ones, and the check below maps
    // one onto the other.
    const int asked = RunWizardSelectDialog(nullptr);
    win::TheNullHost().SetModalScript(nullptr);
    EXPECT_EQ(asked, c.choice == WS_CHOICE_NODE_ACCESS ? SW_CHOICE_NODE_ACCESS
                     : c.choice == WS_CHOICE_HOST      ? SW_CHOICE_HOST_SECURE
                                                       : SW_CHOICE_CANCEL);
  }
}

}  // namespace
