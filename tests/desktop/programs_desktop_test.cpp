// The three programs as a person starts them on a desktop: each executable
// on the simulated network, its main window managed by the window manager
// under its title, and the texts its main window must show read back from
// the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/xdesk.h"

namespace {

using xdesk::Program;
using xdesk::ProgramPath;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A main window as the window manager has it: a normal window, its own, not
// a dialog of another.
void ExpectMainWindow(XWindow w) {
  Screen& s = Screen::Get();
  EXPECT_FALSE(Has(s.WindowTypes(w), "_NET_WM_WINDOW_TYPE_DIALOG"));
  EXPECT_EQ(s.TransientFor(w), 0u);
}

TEST(ProgramsOnTheDesktop, KorvelShowsTheSwitchsPortsUnderItsName) {
  Screen& s = Screen::Get();
  Suite suite;
  suite.AddDevice("127.0.0.11", {"--name", "sw24-lab", "--poll", "2"});
  suite.AddDevice("127.0.0.21", {"--name", "hub21", "--mac", "02:32:47:03:00:01", "--type-name", "Q7HUB"});
  Program korvel({ProgramPath("korvel"), "-n127.0.0.11"}, suite.Env());
  const XWindow w = s.WaitWindow("Lanvigil (Switch View) - sw24-lab", 30000, korvel.pid());
  ASSERT_NE(w, 0u) << korvel.Stderr();
  ExpectMainWindow(w);
  EXPECT_TRUE(xdesk::WaitShows(w, "korvel", {"Switch Port Statistics - sw24-lab", "Utilization Graph", "hub21"}));
}

TEST(ProgramsOnTheDesktop, DrelmaxShowsTheHubsSecurityLists) {
  Screen& s = Screen::Get();
  Suite suite;
  suite.AddDevice("127.0.0.21", {"--name", "hub21"});
  Program drelmax({ProgramPath("drelmax"), "-n127.0.0.21"}, suite.Env());
  const XWindow w = s.WaitWindow("Kestralis - 127.0.0.21", 30000, drelmax.pid());
  ASSERT_NE(w, 0u) << drelmax.Stderr();
  ExpectMainWindow(w);
  EXPECT_TRUE(xdesk::WaitShows(w, "drelmax", {"Security Configuration", "Node Access List", "Config"}));
}

TEST(ProgramsOnTheDesktop, ReportsShowsTheCollectionsTable) {
  Screen& s = Screen::Get();
  Suite suite;
  suite.AddDevice("127.0.0.11", {"--name", "sw24-lab"});
  const xdesk::RunResult defined = xdesk::Run({ProgramPath("trawl"), "define", "127.0.0.11", "--name", "ports",
                                               "--interval", "1", "Port 1 In=ifInOctets.1@1",
                                               "Port 2 In=ifInOctets.2@1"},
                                              suite.Env());
  ASSERT_EQ(defined.status, 0) << defined.err;
  std::string id = defined.out;
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  Program collector({ProgramPath("trawl"), "collect"}, suite.Env());
  Program reports({ProgramPath("reports"), "D" + id}, suite.Env());
  const XWindow w = s.WaitWindow("Report", 30000, reports.pid());
  ASSERT_NE(w, 0u) << reports.Stderr();
  ExpectMainWindow(w);
  EXPECT_TRUE(xdesk::WaitShows(w, "reports", {"Statistics - 127.0.0.11 (sw24-lab)", "TimeStamp", "Port 1 In (Acc)"}));
}

}  // namespace
