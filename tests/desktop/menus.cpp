// Menus chosen with the mouse, found on the screen by their text (xdesk.h).
#include <optional>

#include "tests/desktop/xdesk.h"

namespace xdesk {

bool ChooseMenuItem(XWindow w, const std::string& menu, const std::string& item, const std::string& shot_name,
                    int bar_height) {
  Screen& s = Screen::Get();
  QImage shot = s.Shot(w);
  const std::optional<QRect> title = Find(ReadAll(shot, QRect(0, 0, shot.width(), bar_height)), menu);
  if (!title) {
    s.Save(shot, shot_name);
    return false;
  }
  const QRect frame = s.Frame(w);
  const QPoint at(frame.left() + title->center().x(), frame.top() + title->center().y());
  const QRect drop(at.x() - 40, at.y(), 320, 240);  // where the menu drops, in root coordinates
  std::optional<QRect> found;
  for (int tries = 0; tries < 3 && !found; ++tries) {
    s.Click(at.x(), at.y());
    s.WaitFor([&] { return (found = Find(ReadAll(shot = s.Shot(), drop), item)).has_value(); }, 5000);
  }
  if (!found) {
    s.Save(shot, shot_name);
    return false;
  }
  s.Click(found->center().x(), found->center().y());
  return true;
}

}  // namespace xdesk
