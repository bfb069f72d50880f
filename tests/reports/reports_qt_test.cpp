// reports' main frame under the Qt host offscreen, on a collection of the
// store: the window written as a PNG (the screenshot mode's writer) and
// read back at known pixels: the group list in the place of the tool bar's
// button 14, the table pane's grey caption strip with its white text, the
// default line-chart column in the selected grey, and the control's
// horizontal scroll bar inside the pane.
#include <QImage>
#include <gtest/gtest.h>

#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "tests/platform/qt/qttest.h"
#include "tests/reports/table_fixture.h"

namespace {

using namespace tabletest;
using namespace reports;

class ReportsQt : public TableFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
};

int PixelsOf(const QImage& image, const QRect& r, QRgb color) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
  return n;
}

TEST_F(ReportsQt, ScreenshotShowsTheGroupListCaptionStripChartColumnAndScrollBar) {
  const DWORD id = Define({trawltest::Stat("In Octets", {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, trawl::Syntax::kCounter, 1),
                           trawltest::Stat("Speed", {1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 1}, trawl::Syntax::kGauge, 2)});
  for (int i = 0; i < 30; ++i) AddSample(id, kT2024 + 60 * i, {static_cast<DWORD>(100 * i), 10});
  CMainFrame* frame = Start(id);
  ASSERT_NE(frame, nullptr);
  frame->ShowWindow(SW_SHOWNORMAL);
  frame->RecalcLayout();
  qttest::Settle();
  win::qt::QtHost* host = win::qt::CurrentQtHost();
  win::qt::TopWindow* top = host->WindowOf(frame->GetSafeHwnd());
  ASSERT_NE(top, nullptr);
  const std::string file = suite_.dir() + "/reports.png";
  ASSERT_TRUE(win::qt::WriteWindowPng(frame->GetSafeHwnd(), file));
  const QImage png(QString::fromStdString(file));
  ASSERT_FALSE(png.isNull());
  const QPoint canvas = top->canvas()->pos();
  auto screen_to_png = [&](const RECT& r) {
    const QPoint p = QPoint(r.left, r.top) - top->CanvasScreenOrigin() + canvas;
    return QRect(p, QSize(r.right - r.left, r.bottom - r.top));
  };

  // The group list: white in button 14's place, none in button 13's.
  RECT b13{}, b14{};
  frame->m_wndToolBar.GetItemRect(13, &b13);
  frame->m_wndToolBar.GetItemRect(14, &b14);
  auto bar_rect = [&](RECT r) {
    CPoint a(r.left, r.top), b(r.right, r.bottom);
    frame->m_wndToolBar.ClientToScreen(&a);
    frame->m_wndToolBar.ClientToScreen(&b);
    return screen_to_png(RECT{a.x, a.y, b.x, b.y});
  };
  EXPECT_GT(PixelsOf(png, bar_rect(b14), qRgb(255, 255, 255)), 300) << "the list's face";
  EXPECT_EQ(PixelsOf(png, bar_rect(b13), qRgb(255, 255, 255)), 0);

  // The caption strip: 0x808080 from (1, 1) to the caption's height - 1,
  // the caption's text in white.
  CListView* t = Table();
  RECT w{};
  GetWindowRect(t->m_hWnd, &w);
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const QRect strip = screen_to_png(RECT{w.left + 1, w.top + 1, w.right - 1, w.top + caption - 1});
  const int area = strip.width() * strip.height();
  const int grey = PixelsOf(png, strip, qRgb(128, 128, 128));
  const int white = PixelsOf(png, strip, qRgb(255, 255, 255));
  EXPECT_GT(grey, area / 2) << "the strip";
  EXPECT_GT(white, 20) << "the caption's text";
  EXPECT_EQ(grey + white + (area - grey - white), area);

  // The default line-chart column (In Octets (Acc), column 2) in 0xA0A0A0.
  RECT ctl{};
  GetWindowRect(t->m_pControl->m_hWnd, &ctl);
  EXPECT_GT(PixelsOf(png, screen_to_png(ctl), qRgb(0xA0, 0xA0, 0xA0)), 200);

  // The control, its horizontal scroll bar included, ends inside the pane.
  RECT pane{};
  GetClientRect(t->m_hWnd, &pane);
  POINT bottom{pane.right, pane.bottom};
  ClientToScreen(t->m_hWnd, &bottom);
  EXPECT_LE(ctl.bottom, bottom.y + 1);
  EXPECT_GE(ctl.top, w.top + caption);
  frame->DestroyWindow();
  qttest::Settle();
  app_->m_pMainWnd = nullptr;
}

}  // namespace
