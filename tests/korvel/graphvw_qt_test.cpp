// The switch view's graph pane under the Qt host offscreen, its graph fed
// by the simulated switch (fixture simnet): the caption bar reads
// "Utilization Graph" in white on dark grey above the graph, and the
// series line of a busy port moves between two screenshots taken some
// polls apart (the manual clock moves a second at a time, each second's
// answers waited for).
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

#include "include/flomen.h"
#include "include/snmpcli.h"
#include "korvel/graphvw.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/qt/qtwindow.h"
#include "tests/common/simclock.h"
#include "tests/korvel/korveltest.h"
#include "tests/platform/qt/qttest.h"

namespace {

using korveltest::KorvelFixture;

class GraphPaneQt : public KorvelFixture {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(qttest::InstallOffscreenHost()); }
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    WriteCorvanIni(port);
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("recorder.ini"));
    AddDevice("127.0.0.11", "sw24-lab", "public", "private", 3000);
    win::UseManualClock(1000);
    // The network's time follows the manual clock (its run clock).
    ASSERT_TRUE(clock_.ok());
    clock_.Set(win::Now());
  }
  QImage Shot(CMainFrame* frame) {
    qttest::Settle();
    const std::string file = suite_.dir() + "/graph.png";
    EXPECT_TRUE(win::qt::WriteWindowPng(frame->GetSafeHwnd(), file));
    return QImage(QString::fromStdString(file));
  }
  // n seconds of the manual clock, a second at a time, each second's
  // requests answered before the next.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      clock_.Advance(1000);
      win::PumpMessages();
      win::PumpUntil([] { return snmpcli::OpenRequests() == 0; }, 5000);
      win::PumpMessages();
    }
  }

  corvan::test::SimClock clock_;
};

int PixelsOf(const QImage& image, const QRect& r, QRgb color) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) ++n;
  return n;
}

TEST_F(GraphPaneQt, CaptionAndAMovingSeries) {
  bTextToAddr(&app_->m_addr, "127.0.0.11");
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  frame->ShowWindow(SW_SHOWNORMAL);
  auto* view = static_cast<CGraphView*>(RUNTIME_CLASS(CSwitchGraphView)->CreateObject());
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 60, 420, 300}, frame, 8253));
  NETADDR sw{};
  bTextToAddr(&sw, "127.0.0.11");
  // Port 21, an uplink with much traffic.
  const DWORD g = view->AddGraph(frame, 1, &sw, 1, 1, 21, "uplink");
  ASSERT_FALSE(g == 0 || flomen::IsRefused(g));
  view->ShowGraph(1);
  // recorder.ini polls every 10 seconds; a rate needs two polls.
  Seconds(25);

  win::qt::QtHost* host = win::qt::CurrentQtHost();
  win::qt::TopWindow* top = host->WindowOf(frame->GetSafeHwnd());
  ASSERT_NE(top, nullptr);
  const QPoint canvas = top->canvas()->pos();
  RECT w{};
  view->GetWindowRect(&w);
  const QPoint at = QPoint(w.left, w.top) - top->CanvasScreenOrigin() + canvas;
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  const QRect bar(at, QSize(w.right - w.left, caption));
  const QRect plot(at + QPoint(0, caption), QSize(w.right - w.left, w.bottom - w.top - caption));

  const QImage first = Shot(frame);
  ASSERT_FALSE(first.isNull());
  CString text;
  view->GetWindowText(text);
  EXPECT_STREQ(text, "Utilization Graph");
  EXPECT_GT(PixelsOf(first, bar, qRgb(128, 128, 128)), bar.width() * caption / 2) << "the dark grey bar";
  EXPECT_GT(PixelsOf(first, bar.adjusted(bar.width() / 3, 0, -bar.width() / 3, 0), qRgb(255, 255, 255)), 10)
      << "the caption text, centred";
  EXPECT_LT(PixelsOf(first, bar, qRgb(192, 192, 192)), bar.width() / 4) << "no light grey in the bar";
  EXPECT_GE(flomen::SeriesPoints(g, 0).size(), 1u);

  Seconds(30);
  const QImage second = Shot(frame);
  ASSERT_FALSE(second.isNull());
  int changed = 0;
  for (int y = plot.top(); y <= plot.bottom(); ++y)
    for (int x = plot.left(); x <= plot.right(); ++x)
      if (first.rect().contains(x, y) && first.pixel(x, y) != second.pixel(x, y)) ++changed;
  EXPECT_GT(changed, 5) << "the series line moved";
  EXPECT_EQ(second.pixel(bar.left() + 2, bar.top() + 2) & 0xFFFFFF, 0x808080u);
  frame->DestroyWindow();
  qttest::Settle();
  app_->m_pMainWnd = nullptr;
}

}  // namespace
