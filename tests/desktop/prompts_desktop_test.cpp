// The status bar's prompts: a highlighted menu item shows the part of its
// command string before the newline, and drelmax's tool-tip bubble puts
// the prompt of the button's command there while its tip shows.
#include <gtest/gtest.h>

#include "tests/desktop/apps.h"

namespace {

using apps::Running;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

TEST(StatusBarPrompts, AHighlightedMenuItemShowsItsPrompt) {
  Screen& s = Screen::Get();
  Suite suite;
  Running korvel = apps::StartKorvel(suite);
  ASSERT_NE(korvel.main, 0u);
  EXPECT_TRUE(apps::ShowsSoon(korvel.main, "Ready", "prompt-idle", apps::StatusBar(korvel.main)))
      << "the idle prompt from the start";
  ASSERT_TRUE(apps::OpenMenu(korvel.main, "alt+c", "Validate"));
  s.Key("Down");  // from Show Nodes to Validate
  EXPECT_TRUE(apps::ShowsSoon(korvel.main, "Validate Switch Information from Network", "prompt-validate",
                              apps::StatusBar(korvel.main)));
  s.Key("Escape");
  s.Key("Escape");
  EXPECT_TRUE(apps::ShowsSoon(korvel.main, "Ready", "prompt-closed", apps::StatusBar(korvel.main)))
      << "the idle prompt again when the menu closes";
}

TEST(StatusBarPrompts, ATipOfDrelmaxsToolBarShowsItsCommandsPrompt) {
  Screen& s = Screen::Get();
  Suite suite;
  Running drelmax = apps::StartDrelmax(suite);
  ASSERT_NE(drelmax.main, 0u);
  // The tool bar is under the menu bar; its second button is Add Entry.
  const std::optional<QRect> file = apps::FindOnScreen(drelmax.main, "File");
  ASSERT_TRUE(file);
  const QRect frame = s.Frame(drelmax.main);
  const QPoint add(frame.left() + 60, file->bottom() + 16);
  s.MoveTo(add.x() - 2, add.y());
  s.MoveTo(add.x(), add.y());
  EXPECT_TRUE(apps::ShowsSoon(drelmax.main, "Add a security entry", "prompt-tip", apps::StatusBar(drelmax.main)));
}

}  // namespace
