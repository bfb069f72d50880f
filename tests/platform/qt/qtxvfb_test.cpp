// The Qt host on a real X server (Xvfb, started by the test fixture): the
// test window is mapped, and a screenshot of the whole screen taken by
// another X client (ImageMagick's import) shows the custom area's fill
// where the window put it.
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/platform/qt/qttest.h"

namespace {

using namespace qttest;

TEST(QtXvfbTest, AMappedWindowShowsOnTheScreen) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display && *display) << "the xvfb fixture sets DISPLAY";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  ASSERT_TRUE(win::qt::InstallHostIfDisplay());
  win::qt::QtHost* host = win::qt::CurrentQtHost();
  TestWindow t = MakeTestWindow();
  win::qt::TopWindow* top = host->WindowOf(t.main);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(RunUntil([&] { return TheSeen().paints > 0 && top->windowHandle() && top->windowHandle()->isExposed(); }));
  Settle();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "the screen's size";

  // Where the area's centre is on the screen.
  POINT centre{(kArea.left + kArea.right) / 2, (kArea.top + kArea.bottom) / 2};
  const QPoint on_canvas = [&] {
    POINT p = centre;
    ClientToScreen(t.main, &p);
    return QPoint(p.x, p.y) - top->CanvasScreenOrigin();
  }();
  const QPoint at = top->canvas()->mapToGlobal(on_canvas);

  // Another client sees the window once the server drew it: a few shots.
  const std::string shot = "qtxvfb_screen.png";
  QImage screen;
  for (int attempt = 0; attempt < 20; ++attempt) {
    ASSERT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
    screen = QImage(QString::fromStdString(shot));
    ASSERT_FALSE(screen.isNull());
    if (screen.pixel(at) == Rgb(kFill)) break;
    Settle();
  }
  EXPECT_EQ(screen.size(), QSize(1024, 768));
  EXPECT_EQ(screen.pixel(at), Rgb(kFill)) << "at " << at.x() << "," << at.y();
  EXPECT_NE(screen.pixel(QPoint(1020, 760)), Rgb(kFill)) << "the root window around it";
  DestroyWindow(t.main);
  Settle();
}

}  // namespace
