// korvel's application object under the null host: the command line as the
// switch table reads it (its edge cases, and a host name holding the domain
// switch's letters), the start dialog (Cancel, a bad address, OK with a
// time-out, the communities as password fields), the fallbacks from the
// device database, the help contexts and the joining of main()'s arguments.
#include <gtest/gtest.h>

#include "platform/afx/app.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

class KorvelApp : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    AddDevice("10.1.1.1", "core", "db-ro", "db-rw", 3000);
    AddDevice("10.1.1.3", "empty", "", "", 3000);  // no communities
  }
  // Runs ParseCommandLine on the line; the start dialog, if it opens, is
  // cancelled and counted.
  BOOL Parse(const char* line) {
    app_->m_lpCmdLine = line;
    dialogs_ = 0;
    // Cancelling makes the outcome of a line that opens the dialog predictable: the parse returns
    // FALSE. The count tells such a failure from one that never asked the user.
    win::TheNullHost().SetModalScript([this](HWND dlg) {
      ++dialogs_;
      SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    const BOOL ok = app_->ParseCommandLine();
    // The script captures this fixture, so it is taken away as soon as the parse is over.
    win::TheNullHost().SetModalScript(nullptr);
    return ok;
  }
  int dialogs_ = 0;
};

TEST_F(KorvelApp, CommandLineSwitches) {
  struct Case {
    const char* line;
    BOOL ok;
    const char* addr;  // "" when none
    const char* read;
    const char* write;
    const char* host;
    short timeout;
    const char* domain;
    // 2 goes with a domain that is not empty, otherwise 1: "-dlab-east" gives 2, while "-d " has
    // an empty value and leaves 1.
    WORD mode;
    int dialogs;
    const char* box;  // "" when none
  } cases[] = {
      {"-n10.1.1.1 -rpub -wpriv", TRUE, "10.1.1.1", "pub", "priv", "core", 3000, "", 1, 0, ""},
      {"-n10.1.1.1", TRUE, "10.1.1.1", "db-ro", "db-rw", "core", 3000, "", 1, 0, ""},
      {"-n10.1.1.2 -rpub -wpriv", TRUE, "10.1.1.2", "pub", "priv", "10.1.1.2", 0, "", 1, 0, ""},
      {"-n10.1.1.1 -t7000", TRUE, "10.1.1.1", "db-ro", "db-rw", "core", 7000, "", 1, 0, ""},
      // A blank behind the switch: an empty value, so the start dialog.
      {"-n 10.1.1.1", FALSE, "", "", "", "", 0, "", 1, 1, "Failed to parse NetAddress. Please try again."},
      {"-n10.1.1.1 -h\"my switch\"", TRUE, "10.1.1.1", "db-ro", "db-rw", "my switch", 3000, "", 1, 0, ""},
      {"-n10.1.1.1 -h\"open to the end", TRUE, "10.1.1.1", "db-ro", "db-rw", "open to the end", 3000, "", 1, 0, ""},
      // The first "-n" is inside the host value: the address is "y".
      {"-hx-ny -n10.1.1.1", FALSE, "", "", "", "x-ny", 0, "", 1, 1, "Failed to parse NetAddress. Please try again."},
      // "my-dev" holds "-d": domain "ev", start mode 2.
      {"-n10.1.1.1 -hmy-dev", TRUE, "10.1.1.1", "db-ro", "db-rw", "my-dev", 3000, "ev", 2, 0, ""},
      {"-n10.1.1.1 -d ", TRUE, "10.1.1.1", "db-ro", "db-rw", "core", 3000, "", 1, 0, ""},
      {"-n10.1.1.1 -dlab-east", TRUE, "10.1.1.1", "db-ro", "db-rw", "core", 3000, "lab-east", 2, 0, ""},
      {"-n10.1.1.1 -h%s", TRUE, "10.1.1.1", "db-ro", "db-rw", "core", 3000, "", 1, 0, ""},
      {"-n10.1.1.3", FALSE, "10.1.1.3", "", "", "", 0, "", 1, 0,
       "Failed to parse Read Community String. Please try again."},
      {"-n10.1.1.3 -rpub", FALSE, "10.1.1.3", "pub", "", "", 0, "", 1, 0,
       "Failed to parse Write Community String. Please try again."},
      {"", FALSE, "", "", "", "", 0, "", 1, 1, "Failed to parse CommandLine. Please try again."},
      {"-n10.1.1.1 -r0123456789012345678901234567", TRUE, "10.1.1.1", "0123456789012345678901234", "db-rw", "core",
       3000, "", 1, 0, ""},
  };
  // Two of the rows are easy to misread. The read community of 28 digits is cut to its first 25
  // characters without an error, and "-h%s" counts as no host name, so the database's "core" is
  // used.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new object for each line, so that no address, community or domain left by the previous
    // case can pass for a parsed one.
    app_ = std::make_unique<CKorvelApp>();
    app_->m_hInstance = instance_;
    // Empties the list of message boxes, as the checks below expect the boxes of this line alone.
    // It comes before Parse, which installs its own modal script.
    win::TheNullHost().Reset();
    EXPECT_EQ(Parse(c.line), c.ok);
    char addr[32];
    vAddrToText(&app_->m_addr, addr, sizeof addr);
    // An empty address is compared as "", not as whatever text vAddrToText makes of it.
    EXPECT_STREQ(bIsAddrEmpty(&app_->m_addr) ? "" : addr, c.addr);
    EXPECT_STREQ(app_->m_szRead, c.read);
    EXPECT_STREQ(app_->m_szWrite, c.write);
    if (c.ok) {
      EXPECT_STREQ(app_->m_szHost, c.host);
    }
    EXPECT_EQ(app_->m_nTimeout, c.timeout);
    EXPECT_STREQ(app_->m_szDomain, c.domain);
    EXPECT_EQ(app_->m_wStartMode, c.mode);
    EXPECT_EQ(dialogs_, c.dialogs);
    const auto boxes = BoxTexts();
    if (*c.box) {
      // Has to be an ASSERT, since the next lines index the first box.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], c.box);
      EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "Lanvigil");
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

TEST_F(KorvelApp, StartDialog) {
  struct Case {
    const char* what;
    bool ok_button;
    const char* address;
    const char* timeout;
    BOOL want;
    const char* addr_after;
    short timeout_after;
  } cases[] = {
      {"Cancel", false, "10.1.1.1", "", FALSE, "", 0},
      {"a bad address", true, "10.1.1.300", "", FALSE, "", 0},
      {"an empty address", true, "", "", FALSE, "", 0},
      {"OK with a time-out", true, "10.1.1.1", "4500", TRUE, "10.1.1.1", 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app_ = std::make_unique<CKorvelApp>();
    app_->m_hInstance = instance_;
    // A known text in the host field makes an unwanted write visible in the cases that fail.
    std::snprintf(app_->m_szHost, sizeof app_->m_szHost, "before");
    // Both start as false, so a dialog that never opens fails the password checks instead of
    // passing unnoticed.
    bool password_read = false, password_write = false;
    win::TheNullHost().SetModalScript([&](HWND dlg) {
      // The styles are read inside the script because the controls exist only while the dialog is
      // open.
      password_read = (GetWindowLong(GetDlgItem(dlg, IDC_ENTER_READ), GWL_STYLE) & ES_PASSWORD) != 0;
      password_write = (GetWindowLong(GetDlgItem(dlg, IDC_ENTER_WRITE), GWL_STYLE) & ES_PASSWORD) != 0;
      SetDlgItemText(dlg, IDC_ENTER_ADDRESS, c.address);
      SetDlgItemText(dlg, IDC_ENTER_HOST, "typed-host");
      SetDlgItemText(dlg, IDC_ENTER_READ, "typed-ro");
      SetDlgItemText(dlg, IDC_ENTER_TIMEOUT, c.timeout);
      SendMessage(dlg, WM_COMMAND, c.ok_button ? IDOK : IDCANCEL, 0);
    });
    EXPECT_EQ(app_->RunStartDialog(), c.want);
    win::TheNullHost().SetModalScript(nullptr);
    EXPECT_TRUE(password_read) << "the read community is typed unseen";
    EXPECT_TRUE(password_write);
    char addr[32];
    vAddrToText(&app_->m_addr, addr, sizeof addr);
    EXPECT_STREQ(bIsAddrEmpty(&app_->m_addr) ? "" : addr, c.addr_after);
    EXPECT_STREQ(app_->m_szHost, c.want ? "typed-host" : "before") << "nothing changes unless it succeeds";
    EXPECT_STREQ(app_->m_szRead, c.want ? "typed-ro" : "");
    EXPECT_EQ(app_->m_nTimeout, c.timeout_after);
  }
}

TEST_F(KorvelApp, HelpContexts) {
  struct Case {
    WORD command;
    DWORD context;
  } cases[] = {{1200, 15}, {1230, 13}, {1234, 18}, {1236, 18}, {57603, 18}, {1314, 49},
               {1320, 143}, {2113, 55}, {57664, 28}, {57666, 27}, {57665, 19}, {4242, 1}};
  // Several commands may share one context, as 1234, 1236 and 57603 share 18, so a context does
  // not lead back to a single command.
  for (const Case& c : cases) EXPECT_EQ(CKorvelApp::HelpContext(c.command), c.context) << c.command;
  AfxClearHelpCalls();
  // 1280 is 0x500, so the argument is 0x00AB0500. Only the low word is looked up, which gives 16;
  // had the high word been kept, the data would be 0x00AB0010.
  app_->WinHelp(0x00AB0000 | 1280, HELP_CONTEXT);
  ASSERT_EQ(AfxHelpCalls().size(), 1u);
  EXPECT_EQ(AfxHelpCalls()[0].data, 16u) << "the low word's context, the high word 0";
  EXPECT_EQ(AfxHelpCalls()[0].cmd, HELP_CONTEXT);
}

// Needs no fixture, as the function works on its arguments alone. The first one, the program's
// name, is left out of the line. The quotes go round the whole argument with its switch, unlike
// the -h"my switch" form in the parsing test.
TEST(KorvelMain, ArgumentsJoinWithBlanksQuotingOnesThatHoldOne) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{"korvel"}, ""},
      {{"korvel", "-n127.0.0.11"}, "-n127.0.0.11"},
      {{"korvel", "-n", "127.0.0.11"}, "-n 127.0.0.11"},
      {{"korvel", "-n10.1.1.1", "-hmy switch"}, "-n10.1.1.1 \"-hmy switch\""},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    // The arguments are const in the table but argv needs writable pointers, so they point into
    // this copy. It must outlive argv and not change in size once the pointers are taken.
    std::vector<std::string> copy = c.args;
    for (auto& a : copy) argv.push_back(a.data());
    // The array has no closing null pointer as main's has, so the count is the only limit.
    EXPECT_EQ(korvel::JoinArguments(static_cast<int>(argv.size()), argv.data()), c.line);
  }
}

}  // namespace
