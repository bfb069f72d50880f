// What every About box shows: the program's icon beside its name, on the
// dialog's own grey, where a blank area showed before.
#include <gtest/gtest.h>

#include <functional>

#include "tests/desktop/apps.h"

namespace {

using apps::Running;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

struct AboutRow {
  const char* program;
  std::function<Running(Suite&, std::unique_ptr<xdesk::Program>*)> start;
  const char* about;  // the box's title
  const char* name;   // the text beside the icon
};

TEST(AboutBoxes, ShowTheProgramsIconBesideItsName) {
  const AboutRow rows[] = {
      {"korvel", [](Suite& s, std::unique_ptr<xdesk::Program>*) { return apps::StartKorvel(s); }, "About Lanvigil",
       "Version 1.1"},
      {"drelmax", [](Suite& s, std::unique_ptr<xdesk::Program>*) { return apps::StartDrelmax(s); },
       "About Kestralis", "Kestralis Version 1.0"},
      {"reports", [](Suite& s, std::unique_ptr<xdesk::Program>* c) { return apps::StartReports(s, c); },
       "About Report", "Report Application"},
  };
  Screen& s = Screen::Get();
  for (const AboutRow& r : rows) {
    SCOPED_TRACE(r.program);
    Suite suite;
    std::unique_ptr<xdesk::Program> collector;
    Running app = r.start(suite, &collector);
    ASSERT_NE(app.main, 0u);
    const XWindow about = apps::OpenFromMenu(app, "alt+h", "About", "a", r.about);
    ASSERT_NE(about, 0u);
    const std::optional<QRect> name = apps::FindOnScreen(about, r.name);
    ASSERT_TRUE(name) << "the box names the program";
    // Left of the name: the icon, in several colours on the dialog's grey.
    const QRect frame = s.Frame(about);
    const QRect icon_area(0, 0, name->left() - frame.left() - 2, std::min(frame.height(), 70));
    const QImage shot = s.Shot(about);
    s.Save(shot, std::string("about-") + r.program);
    EXPECT_GE(xdesk::Colours(shot, icon_area, 12).size(), 3u) << "an icon is drawn there";
    EXPECT_LT(xdesk::CountColour(shot, 0xFFFFFF, icon_area), icon_area.width() * icon_area.height() / 2)
        << "not a white area";
    s.Key("Return");
    EXPECT_TRUE(s.WaitGone(about));
  }
}

}  // namespace
