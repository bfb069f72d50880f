// The keyboard after a menu opened with Alt and a letter: the menu hears
// Alt let go, and the dialog the menu opened still takes typing and Escape;
// the accelerators work after a menu was closed.
#include <gtest/gtest.h>

#include "tests/desktop/apps.h"

namespace {

using apps::Running;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

TEST(KeyboardAfterAMenu, ADialogOpenedFromAnAltMenuTakesTypingAndEscape) {
  Screen& s = Screen::Get();
  Suite suite;
  Running korvel = apps::StartKorvel(suite);
  ASSERT_NE(korvel.main, 0u);
  const XWindow dialog = apps::OpenFromMenu(korvel, "alt+c", "Describe", "d", "Device Description");
  ASSERT_NE(dialog, 0u);
  ASSERT_TRUE(apps::ShowsSoon(dialog, "Time-out", "describe-opened"));
  // The name field has the focus: to its end, a suffix, then Tab on (the
  // caret goes with the focus, the field keeps what was typed).
  s.Key("End");
  s.Type("-q9");
  s.Key("Tab");
  EXPECT_TRUE(apps::ShowsSoon(dialog, "sw24-lab-q9", "describe-typed")) << "the letters reach the field";
  s.Key("Escape");
  EXPECT_TRUE(s.WaitGone(dialog)) << "Escape cancels the dialog";
}

TEST(KeyboardAfterAMenu, AnAcceleratorWorksAfterAMenuWasOpenedAndClosed) {
  Screen& s = Screen::Get();
  Suite suite;
  Running drelmax = apps::StartDrelmax(suite);
  ASSERT_NE(drelmax.main, 0u);
  ASSERT_TRUE(apps::OpenMenu(drelmax.main, "alt+c", "Add Entry"));
  s.Key("Escape");
  s.Key("Escape");
  ASSERT_TRUE(s.WaitFor([&] { return !xdesk::Shows(s.Shot(), "Add Entry"); })) << "the menu closed";
  s.Key("ctrl+e");
  const XWindow dialog = s.WaitWindow("Add Security Entry", 15000, drelmax.program->pid());
  EXPECT_NE(dialog, 0u) << "Ctrl+E opens Add Entry";
  s.Save(s.Shot(), "ctrl-e");
}

}  // namespace
