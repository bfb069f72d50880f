// A drop-down list as a person uses it with the mouse: a click on the arrow
// shows the list under the field, a click on an item chooses it and closes
// the list, and the next click goes where it is aimed.
#include <gtest/gtest.h>

#include "tests/desktop/apps.h"

namespace {

using apps::Running;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

// The drop button of the field that shows `text`: the first stretch of the
// button face to the right of the text, on its middle row (root coordinates).
std::optional<QPoint> ArrowRightOf(const QImage& screen, QRect text) {
  const int y = text.center().y();
  bool field = false;
  for (int x = text.right() + 1; x < std::min(screen.width(), text.right() + 400); ++x) {
    const QRgb p = screen.pixel(x, y) & 0xFFFFFF;
    if (p == 0xFFFFFF || p == 0x000080) field = true;  // the field, plain or selected
    if (field && p == 0xC0C0C0) return QPoint(x + 6, y);
  }
  return std::nullopt;
}

TEST(DropDownLists, AClickOnTheArrowShowsTheListAndAClickOnAnItemChoosesIt) {
  Screen& s = Screen::Get();
  Suite suite;
  Running drelmax = apps::StartDrelmax(suite);
  ASSERT_NE(drelmax.main, 0u);
  s.Key("ctrl+e");
  const XWindow dialog = s.WaitWindow("Add Security Entry", 15000, drelmax.program->pid());
  ASSERT_NE(dialog, 0u);
  // The Port field, on the dialog's first row (the list below names places too).
  const std::optional<QRect> field = apps::FindOnScreen(dialog, "Port 1", QRect(0, 0, s.Frame(dialog).width(), 60));
  ASSERT_TRUE(field) << "the Port field shows its first port";
  const std::optional<QPoint> arrow = ArrowRightOf(s.Shot(), *field);
  ASSERT_TRUE(arrow) << "the field's drop button";

  // What shows under the field, in the dialog's coordinates.
  const QRect frame = s.Frame(dialog);
  const QRect under(field->left() - frame.left() - 4, field->bottom() - frame.top() + 4, 160, 110);
  s.Click(arrow->x(), arrow->y());
  EXPECT_TRUE(apps::ShowsSoon(dialog, "Port 3", "combo-dropped", under)) << "the list is drawn under the field";
  const std::optional<QRect> item = apps::FindOnScreen(dialog, "Port 5", under);
  ASSERT_TRUE(item);
  s.Click(item->center().x(), item->center().y());
  EXPECT_TRUE(apps::ShowsSoon(dialog, "Port 5", "combo-chosen",
                              QRect(field->left() - frame.left() - 4, field->top() - frame.top() - 4, 160,
                                    field->height() + 8)))
      << "the field shows the item chosen";
  EXPECT_FALSE(xdesk::Shows(s.Shot(dialog), "Port 3", under)) << "and the list has closed";

  // The next click is the Exit button's.
  const std::optional<QRect> exit = apps::FindOnScreen(dialog, "Exit");
  ASSERT_TRUE(exit);
  s.Click(exit->center().x(), exit->center().y());
  EXPECT_TRUE(s.WaitGone(dialog)) << "Exit closed the dialog";
}

}  // namespace
