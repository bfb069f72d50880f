// A port graph of the simulated switch drawn by FLOMEN.DLL into a view of
// the Qt host offscreen, on the manual clock with the network's run clock
// following it: the utilisation line of port 22 lies at the pixels its
// points give, in the series' colour, over the white plot area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "include/flomen.h"
#include "include/snmpcli.h"
#include "tests/common/simclock.h"
#include "tests/common/tempsuite.h"
#include "tests/platform/qt/qttest.h"

namespace {

using namespace qttest;

// Zero until the pop-up exists. The view is shown before that, so an early WM_PAINT may draw with
// handle 0, which iDrawPopup answers with -1.
DWORD g_graph = 0;

LRESULT ViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    // BeginPaint and EndPaint must run even when nothing is drawn: they validate the window, and
    // without them WM_PAINT would keep coming.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    iDrawPopup(g_graph, dc);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

TEST(FlomenQt, PortGraphOfTheSwitchShowsItsLine) {
  const char* port = std::getenv("CORVAN_SIM_PORT");
  ASSERT_NE(port, nullptr) << "run through CTest (the simnet fixture)";
  ASSERT_TRUE(InstallOffscreenHost());
  win::qt::QtHost* host = win::qt::CurrentQtHost();
  ASSERT_NE(host, nullptr);
  corvan::test::TempSuite suite;
  ASSERT_NO_FATAL_FAILURE(suite.Make("flomen-qt-XXXXXX"));
  suite.WriteCorvanIni(std::string("[Velquist]\nAgentPort=") + port + "\n");
  ASSERT_NO_FATAL_FAILURE(suite.CopyShipped("recorder.ini"));
  corvan::test::SimClock clock;
  ASSERT_TRUE(clock.ok());
  win::UseManualClock(1000);
  // Both clocks start from the same instant, so that the counters the network shows grow in step
  // with the manual clock that times the polls.
  clock.Set(win::Now());

  WNDCLASS wc;
  wc.lpfnWndProc = ViewProc;
  wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_WINDOW + 1)};
  wc.lpszClassName = "FlomenQtView";
  ASSERT_NE(RegisterClass(&wc), 0);
  const HWND view = CreateWindow("FlomenQtView", "Utilization Graph", WS_OVERLAPPEDWINDOW, 40, 40, 420, 300, HWND{},
                                 HMENU{}, HINSTANCE{}, nullptr);
  ShowWindow(view, SW_SHOW);
  RECT client;
  GetClientRect(view, &client);

  BYTE d[popupdesc::kSize] = {};
  le::put(d, popupdesc::hwndOwner, view.raw());
  // The words at bytes 2 to 8 are the graph's rectangle: left, top, right and bottom of the view's
  // client area.
  le::wr16(d, 2, static_cast<WORD>(client.left));
  le::wr16(d, 4, static_cast<WORD>(client.top));
  le::wr16(d, 6, static_cast<WORD>(client.right));
  le::wr16(d, 8, static_cast<WORD>(client.bottom));
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.11");
  corvan::WriteAddr(d, popupdesc::addr.offset, a);
  le::put(d, popupdesc::wKind, POPUP_KIND_GRAPH);
  le::put(d, popupdesc::bSlot, 1);
  le::put(d, popupdesc::bPort, 22);
  le::put(d, popupdesc::wTimeout, 2000);
  le::put_text(d, popupdesc::szReadCommunity, "public");
  le::put_text(d, popupdesc::szLabel, "Port 22");
  le::put_text(d, popupdesc::szFile, "recorder.ini");
  le::put(d, popupdesc::wInterval, 1);
  le::put(d, popupdesc::wStyle1, POPUP_STYLE_PORTGRAPH);
  le::put(d, popupdesc::wStyle2, 0x8060);
  le::put(d, popupdesc::wStyle3, 0x300);
  le::put(d, popupdesc::wStyle4, POPUP_GRAPH_UTIL);
  g_graph = dwCreatePopup(d, 0);
  ASSERT_FALSE(flomen::IsRefused(g_graph));
  ASSERT_EQ(iMovePopup(g_graph, view, &client), 0);

  // A rate needs two polls, so two points need three answered ones.
  ASSERT_TRUE(corvan::test::RunSeconds(
      clock, [] { return snmpcli::OpenRequests() == 0; },
      [] { return flomen::SeriesPoints(g_graph, 0).size() >= 2; }));
  Settle();
  const std::vector<double> points = flomen::SeriesPoints(g_graph, 0);
  // Port 22 has 300000 octets in and 360000 out a second: 660000 * 8 / 100000000 is 5.28 %.
  for (double p : points) EXPECT_NEAR(p, 5.28, 1e-3) << "port 22: 660000 octets/s of 100 Mbit/s";

  win::qt::TopWindow* top = host->WindowOf(view);
  ASSERT_NE(top, nullptr);
  const QImage& img = top->image();
  const RECT plot = flomen::GraphPlotArea(client);
  const double scale = flomen::GraphScale(std::max(points[0], points[1]));
  // 5.28 is past the step at 5, so the axis runs to 10 and the line lies a little above
  // mid-height.
  EXPECT_EQ(scale, 10);
  const int n = static_cast<int>(points.size());
  // Index n - 1 is the newest point and n - 2 the one before it, so these two bound the line's
  // last segment.
  const POINT older = flomen::GraphPoint(plot, n - 2, n, 60, points[n - 2], scale);
  const POINT newer = flomen::GraphPoint(plot, n - 1, n, 60, points[n - 1], scale);
  // A point in the middle of the last segment (the line's right end is
  // left out, as GDI draws it), in red; the plot area above it is white.
  POINT origin{0, 0};
  ClientToScreen(view, &origin);
  // The image's pixels count from the canvas's corner, so the client origin goes to screen
  // coordinates first and the canvas's own origin is then taken off.
  const QPoint canvas = QPoint(origin.x, origin.y) - top->CanvasScreenOrigin();
  const QPoint mid = canvas + QPoint((older.x + newer.x) / 2, (older.y + newer.y) / 2);
  bool red = false;
  // The halved coordinates and the drawn line may round differently, so a row above and a row
  // below count too.
  for (int dy = -1; dy <= 1; ++dy) red = red || img.pixel(mid + QPoint(0, dy)) == Rgb(RGB(255, 0, 0));
  EXPECT_TRUE(red) << "the line at " << mid.x() << "," << mid.y();
  // Five pixels under the plot's top is near the value 10, well clear of a line at 5.28.
  EXPECT_EQ(img.pixel(QPoint(mid.x(), canvas.y() + plot.top + 5)), Rgb(RGB(255, 255, 255)));
  EXPECT_EQ(img.pixel(canvas + QPoint(plot.left, (plot.top + plot.bottom) / 2)), Rgb(RGB(0, 0, 0)))
      << "the value axis";

  // The graph goes before the view it draws into, and Settle lets pending work finish before the
  // counts are read.
  vDestroyPopup(g_graph);
  DestroyWindow(view);
  Settle();
  EXPECT_EQ(flomen::LivePopups(), 0u);
  EXPECT_EQ(snmpcli::OpenRequests(), 0u);
  win::UseRealClock();
}

}  // namespace
