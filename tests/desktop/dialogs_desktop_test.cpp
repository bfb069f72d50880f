// Dialogs and message boxes over their owners, as the window manager has
// them: transient for the owner, of the dialog type, neither maximized nor
// sized by the person; a click on the disabled owner leaves the dialog on
// top, the owner's close button does not end the program while its dialog
// is open, and a message box over a dialog leaves the dialog over the owner.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/apps.h"

namespace {

using apps::Has;
using apps::Running;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

// Whether `top` is stacked above `below`.
bool Above(XWindow top, XWindow below) {
  const std::vector<XWindow> all = Screen::Get().Clients();
  const auto a = std::find(all.begin(), all.end(), top), b = std::find(all.begin(), all.end(), below);
  return a != all.end() && b != all.end() && a > b;
}

// What the window manager must have of a dialog over `owner`.
void ExpectDialogOf(XWindow dialog, XWindow owner) {
  Screen& s = Screen::Get();
  EXPECT_EQ(s.TransientFor(dialog), owner);
  EXPECT_TRUE(Has(s.WindowTypes(dialog), "_NET_WM_WINDOW_TYPE_DIALOG"));
  const std::vector<std::string> actions = s.AllowedActions(dialog);
  EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
  EXPECT_FALSE(Has(actions, "_NET_WM_ACTION_RESIZE"));
}

TEST(DialogsOverTheirOwners, TheAboutBoxStaysOverItsOwnerThatCannotBeClosedMeanwhile) {
  Screen& s = Screen::Get();
  Suite suite;
  Running drelmax = apps::StartDrelmax(suite);
  ASSERT_NE(drelmax.main, 0u);
  const XWindow about = apps::OpenFromMenu(drelmax, "alt+h", "About", "a", "About Kestralis");
  ASSERT_NE(about, 0u);
  ExpectDialogOf(about, drelmax.main);

  // A click on the owner, away from the box.
  const QRect owner = s.Frame(drelmax.main), box = s.Frame(about);
  const QPoint away(owner.left() + 40, owner.bottom() - 60);
  ASSERT_FALSE(box.contains(away));
  s.Click(away.x(), away.y());
  EXPECT_TRUE(s.WaitFor([&] { return Above(about, drelmax.main); }, 3000));
  EXPECT_TRUE(apps::ShowsSoon(about, "Kestralis Version 1.0", "about-after-click")) << "the box is still seen";

  // The owner's close button while the box is open: the program stays.
  s.Close(drelmax.main);
  EXPECT_FALSE(drelmax.program->Wait(3000)) << "the program ended";
  EXPECT_TRUE(s.Exists(drelmax.main));
  EXPECT_TRUE(s.WaitFor([&] { return s.Active() == about; }, 3000)) << "the box comes up instead";
  s.Key("Return");
  ASSERT_TRUE(s.WaitGone(about));
  s.Close(drelmax.main);
  EXPECT_EQ(drelmax.program->Wait(20000), 0) << "without the box the close button ends it";
}

TEST(DialogsOverTheirOwners, AMessageBoxOverADialogLeavesTheDialogOverTheOwner) {
  Screen& s = Screen::Get();
  Suite suite;
  Running korvel = apps::StartKorvel(suite);
  ASSERT_NE(korvel.main, 0u);
  const XWindow domains = apps::OpenFromMenu(korvel, "alt+v", "Domain View", "d", "Switch Domains");
  ASSERT_NE(domains, 0u);
  ExpectDialogOf(domains, korvel.main);
  ASSERT_TRUE(apps::ShowsSoon(domains, "engineering", "domains-opened"));
  // OK without a domain chosen: LV-014 over the dialog.
  s.Key("Return");
  const XWindow box = apps::WaitTitled("Lanvigil", korvel.program->pid());
  ASSERT_NE(box, 0u) << "a message box came";
  EXPECT_TRUE(apps::ShowsSoon(box, "LV-014", "lv014"));
  EXPECT_TRUE(Has(s.WindowTypes(box), "_NET_WM_WINDOW_TYPE_DIALOG"));
  EXPECT_TRUE(Above(box, domains));
  s.Key("Return");
  ASSERT_TRUE(s.WaitGone(box));
  EXPECT_TRUE(s.WaitFor([&] { return Above(domains, korvel.main); }, 3000)) << "the dialog is still over the owner";
  EXPECT_TRUE(apps::ShowsSoon(domains, "engineering", "domains-after-box"));
  s.Key("Escape");
  EXPECT_TRUE(s.WaitGone(domains));
}

}  // namespace
