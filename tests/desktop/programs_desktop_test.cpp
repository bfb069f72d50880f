// The three programs as a person starts them on a desktop: each executable
// on the simulated network, its main window managed by the window manager
// under its title, and the texts its main window must show read back from
// the screen.
#include <gtest/gtest.h>

#include <memory>

#include "tests/desktop/apps.h"
#include "tests/desktop/xdesk.h"

namespace {

using xdesk::Program;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

// A main window as the window manager has it: a normal window, its own, not
// a dialog of another.
void ExpectMainWindow(XWindow w) {
  Screen& s = Screen::Get();
  EXPECT_FALSE(apps::Has(s.WindowTypes(w), "_NET_WM_WINDOW_TYPE_DIALOG"));
  EXPECT_EQ(s.TransientFor(w), 0u);
}

TEST(ProgramsOnTheDesktop, KorvelShowsTheSwitchsPortsUnderItsName) {
  Suite suite;
  const apps::Running korvel = apps::StartKorvel(suite);
  ASSERT_NE(korvel.main, 0u) << korvel.program->Stderr();
  ExpectMainWindow(korvel.main);
  EXPECT_TRUE(
      xdesk::WaitShows(korvel.main, "korvel", {"Switch Port Statistics - sw24-lab", "Utilization Graph", "hub21"}));
}

TEST(ProgramsOnTheDesktop, DrelmaxShowsTheHubsSecurityLists) {
  Suite suite;
  const apps::Running drelmax = apps::StartDrelmax(suite);
  ASSERT_NE(drelmax.main, 0u) << drelmax.program->Stderr();
  ExpectMainWindow(drelmax.main);
  EXPECT_TRUE(xdesk::WaitShows(drelmax.main, "drelmax", {"Security Configuration", "Node Access List", "Config"}));
}

TEST(ProgramsOnTheDesktop, ReportsShowsTheCollectionsTable) {
  Suite suite;
  std::unique_ptr<Program> collector;
  const apps::Running reports = apps::StartReports(suite, &collector);
  ASSERT_NE(reports.main, 0u) << (reports.program ? reports.program->Stderr() : "trawl define failed");
  ExpectMainWindow(reports.main);
  EXPECT_TRUE(
      xdesk::WaitShows(reports.main, "reports", {"Statistics - 127.0.0.11 (sw24-lab)", "TimeStamp", "Port 1 In (Acc)"}));
}

}  // namespace
