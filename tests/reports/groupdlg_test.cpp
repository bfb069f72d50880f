// The "Create Table Groups" dialog against real reports.ini files, run from
// the main frame with scripted steps: the file after OK with 0, 1 and 3
// groups, Cancel leaving it byte-identical, every REP message, the names
// reports.ini could not give back, the sorted predefined groups, and a
// first live block arriving while the dialog is open.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"
#include "reports/repini.h"
#include "reports/tblgrpdlg.h"
#include "tests/reports/table_fixture.h"

namespace {

using namespace tabletest;
using namespace reports;

// Reads the file in binary, so the comparisons below are byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class GroupDialogTest : public TableFixture {
 protected:
  // Group 1 holds In Octets and Out Octets, and Status has group 0. Each further group up to
  // `groups` gets one statistic named after its number: the default 2 gives four statistics with
  // "Errors 2" last, and 12 gives fourteen, thirteen of them in a group.
  DWORD Collection(int groups = 2) {
    std::vector<trawl::Statistic> stats = {
        trawltest::Stat("In Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, trawl::Syntax::kCounter, 1),
        trawltest::Stat("Out Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 16, 1}, trawl::Syntax::kCounter, 1),
        trawltest::Stat("Status", {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 1}, trawl::Syntax::kInteger, 0)};
    for (int g = 2; g <= groups; ++g)
      stats.push_back(trawltest::Stat(("Errors " + std::to_string(g)).c_str(),
                                      {1, 3, 6, 1, 2, 1, 2, 2, 1, 14, static_cast<std::uint32_t>(g)},
                                      trawl::Syntax::kCounter, g));
    id_ = Define(stats, "Lab switch");
    // The row is sized from the statistics, so the one sample has a value for each of them
    // whatever `groups` is.
    AddSample(id_, kT2024, std::vector<DWORD>(stats.size(), 1));
    return id_;
  }
  std::string Ini() { return ReadFile(suite_.dir() + "/reports.ini"); }
  // Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
  // the text is on disk before the next step reads it.
  void WriteIni(const std::string& text) { std::ofstream(suite_.dir() + "/reports.ini") << text; }

  // Runs the dialog from the frame's command with the script; the answer
  // is the result of DoModal as the frame saw it (the group list refilled
  // after OK).
  void Run(const std::function<void(HWND)>& script) {
    // The script has to be in place before the command is sent, because SendMessage returns only
    // after the dialog has closed. It takes itself out first, so it runs for one dialog only. A
    // script ends by pressing OK or Cancel, and a gtest ASSERT inside it returns from the script,
    // not from the test.
    win::TheNullHost().SetModalScript([script](HWND d) {
      win::TheNullHost().SetModalScript(nullptr);
      script(d);
    });
    SendMessage(app_->m_pMainWnd->m_hWnd, WM_COMMAND, ID_GROUP_CREATE, 0);
  }
  // Sends the dialog the notification a clicked button would send. It goes straight to the dialog,
  // so whether the button is enabled plays no part; a test that cares checks IsWindowEnabled
  // itself.
  static void Press(HWND d, WORD id) {
    SendMessage(d, WM_COMMAND, id, MAKELPARAM(GetDlgItem(d, id).raw(), BN_CLICKED));
  }
  // Setting a selection by message does not make a list box or combo box notify its parent, so the
  // change notification is sent by hand; without it the dialog would not hear of the choice. An
  // index of -1 clears the selection.
  static void Choose(HWND d, WORD id, int index, bool combo = false) {
    HWND c = GetDlgItem(d, id);
    SendMessage(c, combo ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessage(d, WM_COMMAND, id, MAKELPARAM(c.raw(), combo ? CBN_SELCHANGE : LBN_SELCHANGE));
  }
  static std::vector<std::string> Items(HWND d, WORD id, bool combo = false) {
    HWND c = GetDlgItem(d, id);
    std::vector<std::string> out;
    // The text messages take no buffer size, so an entry must fit in 63 characters and its
    // terminator.
    char text[64];
    for (LRESULT i = 0; i < SendMessage(c, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0); ++i) {
      SendMessage(c, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  // A group of the named "All Items" entries.
  static void AddGroup(HWND d, const char* name, const std::vector<std::string>& items) {
    // Empties the selected items left by an earlier step, so the new group gets just the ones
    // named here.
    SendMessage(GetDlgItem(d, IDC_SELITEMS), LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) {
      const std::vector<std::string> all = Items(d, IDC_ALLITEMS);
      // The position is looked up by text because the list's order is not that of the statistics.
      // A name that is not listed gives the index one past the last entry, so callers pass names
      // that are in "All Items".
      const int at = static_cast<int>(std::find(all.begin(), all.end(), item) - all.begin());
      Choose(d, IDC_ALLITEMS, at);
      Press(d, IDC_ADDITEM);
    }
    SetWindowText(GetDlgItem(d, IDC_NEWNAME), name);
    Press(d, IDC_ADDGROUP);
  }
  std::vector<std::string> GroupList() {
    HWND list = static_cast<CMainFrame*>(app_->m_pMainWnd)->GroupList();
    std::vector<std::string> out;
    char text[64];
    for (LRESULT i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
      SendMessage(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }

  DWORD id_ = 0;
};

TEST_F(GroupDialogTest, OkWritesTheSectionWithZeroOneAndThreeGroups) {
  // The section starts with a group of its own and follows another section. The cases thus also
  // show that the old group's key goes away and that [Other] stays as it was.
  WriteIni("[Other]\nKeep=1\n\n[Lab switch]\nOld=x,\nUserDefGrpNum=1\nUserDefGrpNames=Old,\n");
  ASSERT_NE(Start(Collection()), nullptr);
  // The cases run in order on one frame and one file, each finding what the one before it wrote.
  struct Case {
    std::vector<std::pair<const char*, std::vector<std::string>>> groups;
    std::string file;
    std::vector<std::string> list;
  } cases[] = {
      {{}, "[Other]\nKeep=1\n\n[Lab switch]\nUserDefGrpNum=0\n", {"Group 1", "Group 2"}},
      {{{"Traffic", {"Out Octets", "In Octets"}}},
       "[Other]\nKeep=1\n\n[Lab switch]\nTraffic=In Octets,Out Octets,\nUserDefGrpNum=1\nUserDefGrpNames=Traffic,\n",
       {"Group 1", "Group 2", "Traffic"}},
      {{{"Traffic", {"In Octets"}}, {"Errs", {"Errors 2"}}, {"All", {"Errors 2", "Out Octets", "In Octets"}}},
       "[Other]\nKeep=1\n\n[Lab switch]\nTraffic=In Octets,\nErrs=Errors 2,\nAll=Errors 2,In Octets,Out Octets,\n"
       "UserDefGrpNum=3\nUserDefGrpNames=Traffic,Errs,All,\n",
       {"Group 1", "Group 2", "Traffic", "Errs", "All"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups.size());
    Run([&](HWND d) {
      // Start from an empty list of user groups.
      while (!Items(d, IDC_USERGROUPS, true).empty()) {
        // Entry 0 each time, because the rest move up after a delete; the loop ends when the list
        // is empty.
        Choose(d, IDC_USERGROUPS, 0, true);
        Press(d, IDC_DELGROUP);
      }
      for (const auto& [name, items] : c.groups) AddGroup(d, name, items);
      Press(d, IDOK);
    });
    EXPECT_EQ(Ini(), c.file);
    EXPECT_EQ(GroupList(), c.list) << "the frame's list is filled again";
    EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  }
  // Opening again shows what was written, with each group's items.
  Run([&](HWND d) {
    EXPECT_EQ(Items(d, IDC_USERGROUPS, true), (std::vector<std::string>{"All", "Errs", "Traffic"})) << "sorted";
    // Entry 0 is "All" because the combo box sorts, although the file lists it last.
    Choose(d, IDC_USERGROUPS, 0, true);
    EXPECT_EQ(Items(d, IDC_SELITEMS), (std::vector<std::string>{"Errors 2", "In Octets", "Out Octets"}));
    EXPECT_EQ(Items(d, IDC_ALLITEMS), (std::vector<std::string>{"Errors 2", "In Octets", "Out Octets"}))
        << "the statistics of a group, Status is in none";
    Press(d, IDCANCEL);
  });
}

TEST_F(GroupDialogTest, CancelWritesNothing) {
  // The leading comment line would show up any rewriting of the file, even one that kept the same
  // groups.
  const std::string before = "; the lab's groups\n[Lab switch]\nA=In Octets,\nUserDefGrpNum=1\nUserDefGrpNames=A,\n";
  WriteIni(before);
  ASSERT_NE(Start(Collection()), nullptr);
  Run([&](HWND d) {
    AddGroup(d, "New", {"In Octets"});
    // "A" sorts before "New", so entry 0 is the group that came from the file. The script has then
    // both added and deleted a group before it cancels.
    Choose(d, IDC_USERGROUPS, 0, true);
    Press(d, IDC_DELGROUP);
    Press(d, IDCANCEL);
  });
  EXPECT_EQ(Ini(), before);
}

TEST_F(GroupDialogTest, EveryMessageAndTheNamesTheFileCouldNotKeep) {
  ASSERT_NE(Start(Collection()), nullptr);
  // One action and the message box it should raise. `box` is only the beginning of the expected
  // text, and `icon` is compared with the icon bits of the box type.
  struct Step {
    const char* what;
    std::function<void(HWND)> act;
    const char* box;  // null: none
    UINT icon;
  };
  // The steps share one open dialog and depend on their order. "No items" needs the selected list
  // still empty, and "traf" is refused only because "Traffic" was added before it. "Traffic2" is
  // accepted: a new name may extend an existing one but not be a beginning of it.
  const Step steps[] = {
      {"no items", [](HWND d) { SetWindowText(GetDlgItem(d, IDC_NEWNAME), "X"); Press(d, IDC_ADDGROUP); },
       "REP-004: Failed to complete the operation. Please select items to add to the group.", MB_ICONINFORMATION},
      {"no name", [](HWND d) { AddGroup(d, "", {"In Octets"}); },
       "REP-005: Failed to complete the operation. Please enter the group name.", MB_ICONINFORMATION},
      {"a group", [](HWND d) { AddGroup(d, "Traffic", {"In Octets"}); }, nullptr, 0},
      {"a beginning of it, any case", [](HWND d) { AddGroup(d, "traf", {"In Octets"}); },
       "REP-006: The groupname -traf already exists. Please enter another name.", MB_ICONEXCLAMATION},
      {"a longer name is taken", [](HWND d) { AddGroup(d, "Traffic2", {"In Octets"}); }, nullptr, 0},
      {"a comma", [](HWND d) { AddGroup(d, "a,b", {"In Octets"}); }, "A group name", MB_ICONINFORMATION},
      {"an equals sign", [](HWND d) { AddGroup(d, "a=b", {"In Octets"}); }, "A group name", MB_ICONINFORMATION},
      {"a bracket", [](HWND d) { AddGroup(d, "[x", {"In Octets"}); }, "A group name", MB_ICONINFORMATION},
      {"a semicolon", [](HWND d) { AddGroup(d, ";x", {"In Octets"}); }, "A group name", MB_ICONINFORMATION},
      {"a list key", [](HWND d) { AddGroup(d, "userdefgrpnum", {"In Octets"}); }, "A group name",
       MB_ICONINFORMATION},
      {"delete without a group", [](HWND d) { Choose(d, IDC_USERGROUPS, -1, true); Press(d, IDC_DELGROUP); },
       "REP-007: Failed to complete the operation. Please select a user defined group.", MB_ICONINFORMATION},
      {"modify to nothing",
       [](HWND d) {
         // Entry 0 is "Traffic" by now. Its items are cleared in the control only, so the stored
         // group keeps In Octets, as the file shows at the end.
         Choose(d, IDC_USERGROUPS, 0, true);
         SendMessage(GetDlgItem(d, IDC_SELITEMS), LB_RESETCONTENT, 0, 0);
         Press(d, IDC_MODGROUP);
       },
       "REP:008: The modified group has no items. To save the group please select new items.", MB_ICONINFORMATION},
      {"no memory",
       [](HWND d) {
         // A limit equal to what is in use leaves no room for another global block, so adding the
         // group fails. The limit goes back to 0 at once, so the steps after it and OK can
         // allocate again.
         win::SetGlobalMemoryLimit(win::GlobalBytesInUse());
         AddGroup(d, "Mem", {"In Octets"});
         win::SetGlobalMemoryLimit(0);
       },
       "REP-001: Unable to assign memory.", MB_ICONSTOP},
  };
  Run([&](HWND d) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      // Forgets the boxes of earlier steps, so the count of one below is this step's alone.
      win::TheNullHost().Reset();
      s.act(d);
      const auto& boxes = win::TheNullHost().Boxes();
      if (!s.box) {
        EXPECT_TRUE(boxes.empty());
        continue;
      }
      ASSERT_EQ(boxes.size(), 1u);
      // rfind from position 0 matches only at the start, so this tests for a prefix.
      EXPECT_EQ(boxes[0].text.rfind(s.box, 0), 0u) << boxes[0].text;
      EXPECT_EQ(boxes[0].type & 0xF0u, s.icon);
      EXPECT_TRUE(IsWindow(d)) << "messages leave the dialog open";
    }
    // The name of the failed group is listed all the same; only the two
    // groups are kept.
    EXPECT_EQ(Items(d, IDC_USERGROUPS, true), (std::vector<std::string>{"Mem", "Traffic", "Traffic2"}));
    Press(d, IDOK);
  });
  EXPECT_EQ(Ini(), "[Lab switch]\nTraffic=In Octets,\nTraffic2=In Octets,\nUserDefGrpNum=2\n"
                   "UserDefGrpNames=Traffic,Traffic2,\n");
}

TEST_F(GroupDialogTest, NamesPastWhatTheListKeepsAreRefusedAtAdd) {
  ASSERT_NE(Start(Collection()), nullptr);
  Run([&](HWND d) {
    // 25 names of 14 characters take 375 with their commas.
    for (int i = 0; i < 25; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "G%02dxxxxxxxxxxx", i);
      AddGroup(d, name, {"In Octets"});
    }
    EXPECT_TRUE(win::TheNullHost().Boxes().empty());
    // One letter and its comma would bring the 375 characters to 377. The refusal comes at Add, so
    // OK never has to drop a group that the user saw accepted.
    AddGroup(d, "Z", {"In Octets"});
    ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
    EXPECT_EQ(win::TheNullHost().Boxes()[0].text,
              "There is no room for another group name in reports.ini. Please delete a group first.");
    Press(d, IDOK);
  });
  int count = 0;
  char names[960];
  ASSERT_EQ(IniReadGroupNames("Lab switch", names, sizeof names, &count), RC_OK);
  EXPECT_EQ(count, 25);
  EXPECT_EQ(SplitList(names).size(), 25u) << "every group written is listed";
}

// A hand-edited file of 26 groups whose names take all 390 characters the
// dialog reads: OK keeps the 25 that fit the names value and counts only
// those, so the count and the names agree.
TEST_F(GroupDialogTest, OkCountsTheGroupsItWroteWhenAHandEditedFileHeldMore) {
  std::string file = "[Lab switch]\n", names;
  for (int i = 0; i < 26; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "G%02dxxxxxxxxxxx", i);
    file += std::string(name) + "=In Octets,\n";
    names += std::string(name) + ",";
  }
  // 26 names of 14 characters with a comma each: 26 * 15 = 390.
  ASSERT_EQ(names.size(), 390u);
  WriteIni(file + "UserDefGrpNum=26\nUserDefGrpNames=" + names + "\n");
  ASSERT_NE(Start(Collection()), nullptr);
  Run([&](HWND d) {
    EXPECT_EQ(Items(d, IDC_USERGROUPS, true).size(), 26u) << "all 26 read";
    Press(d, IDOK);
  });
  int count = 0;
  char read[960];
  ASSERT_EQ(IniReadGroupNames("Lab switch", read, sizeof read, &count), RC_OK);
  EXPECT_EQ(count, 25);
  // The first 25 names with their commas are 25 * 15 = 375 characters. This comparison comes
  // before the next read, which uses the same buffer.
  EXPECT_EQ(std::string(read), names.substr(0, 375));
  EXPECT_EQ(IniReadKey("Lab switch", "G25xxxxxxxxxxx", read, sizeof read), RC_FAIL) << "the 26th is not written";
}

TEST_F(GroupDialogTest, PredefinedGroupsAreSortedAsTextAndListTheirStatistics) {
  // As text the order is Group 1, Group 10, Group 11, Group 12, Group 2, so index 1 is group 10
  // and not group 2.
  ASSERT_NE(Start(Collection(12)), nullptr);
  Run([&](HWND d) {
    const std::vector<std::string> names = Items(d, IDC_GROUPNAMES);
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names[0], "Group 1");
    EXPECT_EQ(names[1], "Group 10") << "right after Group 1";
    Choose(d, IDC_GROUPNAMES, 1);
    EXPECT_EQ(Items(d, IDC_GROUPITEMS), (std::vector<std::string>{"Errors 10"}));
    Choose(d, IDC_GROUPNAMES, 0);
    EXPECT_EQ(Items(d, IDC_GROUPITEMS), (std::vector<std::string>{"In Octets", "Out Octets"}));
    // Add All, and the buttons follow the selections.
    Press(d, IDC_ADDALL);
    // Two statistics of group 1 and one for each of groups 2 to 12 make 13; Status, in group 0, is
    // left out.
    EXPECT_EQ(Items(d, IDC_SELITEMS).size(), 13u);
    Choose(d, IDC_SELITEMS, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_DELITEM)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_ADDITEM)));
    Press(d, IDC_DELITEM);
    EXPECT_EQ(Items(d, IDC_SELITEMS).size(), 12u);
    Press(d, IDCANCEL);
  });
}

// The dialog copies what it needs at opening: a first live block that frees
// the shown block while it is open harms nothing.
TEST_F(GroupDialogTest, AFirstLiveBlockWhileTheDialogIsOpen) {
  const DWORD id = Collection();
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  // Kept to show that the frame has moved to another block and that this handle is no longer
  // valid.
  const HGLOBAL old = frame->m_hData;
  Run([&](HWND d) {
    AddSample(id, kT2024 + 60, {2, 2, 2});
    Notify(id);
    EXPECT_NE(frame->m_hData, old);
    EXPECT_EQ(GlobalFlags(old), GMEM_INVALID_HANDLE);
    // From here on the script uses the dialog after the block it was opened on is gone: adding a
    // group, listing a predefined one and saving all have to work from the dialog's own copies.
    AddGroup(d, "After", {"Out Octets"});
    Choose(d, IDC_GROUPNAMES, 0);
    EXPECT_EQ(Items(d, IDC_GROUPITEMS), (std::vector<std::string>{"In Octets", "Out Octets"}));
    Press(d, IDOK);
  });
  EXPECT_EQ(Ini(), "[Lab switch]\nAfter=Out Octets,\nUserDefGrpNum=1\nUserDefGrpNames=After,\n");
  EXPECT_EQ(GroupList(), (std::vector<std::string>{"Group 1", "Group 2", "After"}));
}

// Names too long for the records in a hand-edited file are cut to 15 and
// 29 characters.
TEST_F(GroupDialogTest, LongNamesFromAHandEditedFileAreCut) {
  WriteIni("[Lab switch]\nA-very-long-group-name=In Octets,An-item-name-of-more-than-29-characters,\n"
           "UserDefGrpNum=1\nUserDefGrpNames=A-very-long-group-name,\n");
  ASSERT_NE(Start(Collection()), nullptr);
  Run([&](HWND d) {
    // The name in the list is the cut one, and choosing it still finds the items stored under the
    // full key in the file.
    EXPECT_EQ(Items(d, IDC_USERGROUPS, true), (std::vector<std::string>{"A-very-long-gro"}));
    Choose(d, IDC_USERGROUPS, 0, true);
    EXPECT_EQ(Items(d, IDC_SELITEMS), (std::vector<std::string>{"An-item-name-of-more-than-29-", "In Octets"}));
    Press(d, IDCANCEL);
  });
}

TEST_F(GroupDialogTest, TheCompanyNameForThePrintHeader) {
  ASSERT_NE(Start(Collection()), nullptr);
  char name[128];
  EXPECT_EQ(IniReadCompanyName(name, sizeof name), RC_FAIL) << "no corvan.ini";
  EXPECT_STREQ(name, "");
  suite_.WriteCorvanIni("[Registration]\nCompany Name=Northwind Networks\n");
  EXPECT_EQ(IniReadCompanyName(name, sizeof name), RC_OK);
  EXPECT_STREQ(name, "Northwind Networks");
  suite_.WriteCorvanIni("[Registration]\nCompany Name=\n");
  EXPECT_EQ(IniReadCompanyName(name, sizeof name), RC_FAIL);
  char value[16];
  EXPECT_EQ(IniReadKey("Nowhere", "Key", value, sizeof value), RC_FAIL);
  // Starts at -1, so the 0 below must have been written by the call. A missing section counts as
  // no groups and gives RC_OK, while reading a single key from it gives RC_FAIL.
  int count = -1;
  EXPECT_EQ(IniReadGroupNames("Nowhere", value, sizeof value, &count), RC_OK) << "no groups";
  EXPECT_EQ(count, 0);
}

}  // namespace
