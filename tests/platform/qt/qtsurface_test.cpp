// The QPainter surface keeps the GDI's pixel rules: rectangles leave out
// their right and bottom edges, polylines their last point, the DC's origin
// and clip apply, raster operations combine with what is there, and the
// pixels of a bitmap (0xFFRRGGBB) are blitted as they are. Without a
// display the null host stays.
#include "platform/qt/qtsurface.h"

#include <cstdlib>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/qt/qthost.h"
#include "platform/win/nullhost.h"

namespace {

using win::qt::PainterSurface;

class QtSurfaceTest : public ::testing::Test {
 protected:
  QtSurfaceTest() : image(40, 40, QImage::Format_RGB32) {
    image.fill(Qt::white);
    painter.begin(&image);
    surface = std::make_unique<PainterSurface>(&painter, QPoint(0, 0), QRegion(), true);
  }
  QRgb At(int x, int y) {
    if (painter.isActive()) painter.end();
    return image.pixel(x, y) & 0xFFFFFF;
  }
  QImage image;
  QPainter painter;
  std::unique_ptr<PainterSurface> surface;
  win::DrawContext dc;
  win::SurfacePen black{PS_SOLID, 1, RGB(0, 0, 0)};
  win::SurfaceBrush red{BS_SOLID, RGB(255, 0, 0), 0};
  win::SurfaceBrush none{BS_NULL, 0, 0};
};

TEST_F(QtSurfaceTest, FillsAndOutlinesLeaveOutTheRightAndBottomEdges) {
  surface->FillRect(dc, RECT{2, 2, 6, 5}, red, PATCOPY);
  surface->Rectangle(dc, RECT{10, 10, 20, 18}, SIZE{}, black, red);
  struct Case {
    int x, y;
    QRgb want;
  } cases[] = {
      {2, 2, 0xFF0000}, {5, 4, 0xFF0000}, {6, 4, 0xFFFFFF}, {5, 5, 0xFFFFFF},  // the fill
      {10, 10, 0x000000}, {19, 17, 0x000000}, {19, 12, 0x000000},             // the outline's corners
      {15, 14, 0xFF0000},                                                     // the inside
      {20, 12, 0xFFFFFF}, {15, 18, 0xFFFFFF},                                 // past right / bottom
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(QtSurfaceTest, APolylineLeavesOutItsLastPoint) {
  const POINT line[] = {{2, 30}, {12, 30}};
  surface->Polyline(dc, line, black);
  EXPECT_EQ(At(2, 30), 0x000000u);
  EXPECT_EQ(At(11, 30), 0x000000u);
  EXPECT_EQ(At(12, 30), 0xFFFFFFu);
}

TEST_F(QtSurfaceTest, TheOriginAndTheClipOfTheDcApply) {
  dc.origin = POINT{10, 10};
  dc.clipped = true;
  dc.clip = RECT{0, 0, 5, 5};  // device pixels of the DC
  surface->FillRect(dc, RECT{0, 0, 20, 20}, red, PATCOPY);
  EXPECT_EQ(At(10, 10), 0xFF0000u);
  EXPECT_EQ(At(14, 14), 0xFF0000u);
  EXPECT_EQ(At(15, 14), 0xFFFFFFu) << "clipped";
  EXPECT_EQ(At(9, 9), 0xFFFFFFu) << "before the origin";
}

TEST_F(QtSurfaceTest, RasterOperationsCombineWithTheDestination) {
  surface->FillRect(dc, RECT{0, 0, 10, 10}, red, PATCOPY);
  surface->FillRect(dc, RECT{0, 0, 5, 10}, none, DSTINVERT);
  win::DrawContext xor_dc = dc;
  xor_dc.rop2 = R2_XORPEN;
  const POINT line[] = {{0, 20}, {10, 20}};
  surface->Polyline(xor_dc, line, win::SurfacePen{PS_SOLID, 1, RGB(255, 255, 255)});
  EXPECT_EQ(At(2, 2), 0x00FFFFu) << "red inverted";
  EXPECT_EQ(At(7, 2), 0xFF0000u);
  EXPECT_EQ(At(3, 20), 0x000000u) << "white xor white";
}

TEST_F(QtSurfaceTest, BitmapPixelsAreBlittedAsTheyAre) {
  win::BitmapBits bits;
  bits.width = 2;
  bits.height = 2;
  bits.pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  surface->Blit(dc, RECT{20, 20, 22, 22}, bits, RECT{0, 0, 2, 2}, SRCCOPY, none);
  EXPECT_EQ(At(20, 20), 0x102030u);
  EXPECT_EQ(At(21, 21), 0xA0B0C0u);
  EXPECT_EQ(At(22, 22), 0xFFFFFFu);
}

TEST(QtHostChoiceTest, WithoutADisplayTheNullHostStays) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("QT_QPA_PLATFORM", "xcb", 1);  // a platform, but no display for it
  EXPECT_FALSE(win::qt::InstallHostIfDisplay());
  EXPECT_EQ(win::qt::CurrentQtHost(), nullptr);
  EXPECT_EQ(&win::CurrentHost(), &win::TheNullHost());
}

}  // namespace
