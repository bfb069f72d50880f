// The chart controls painting a window under the Qt host offscreen, one
// screenshot per kind checked at its pixels: the pie's sectors sampled
// along a circle, the bar tops in proportion, the line's known points on
// their series' colour, the back colour around them; and a bar chart
// printed to the PDF printer, rasterised by pdftoppm and checked the same
// way.
#include <QImage>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charts/chartctl.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtwindow.h"
#include "platform/win/paint.h"
#include "platform/win/regdb.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
#include "tests/platform/charts/chartblock.h"
#include "tests/platform/qt/qttest.h"
#include "tests/common/child.h"

namespace {

using charts::kPalette;
using chartblock::Block;
QRgb Rgb(COLORREF c) { return qttest::Rgb(c) & 0xFFFFFF; }

constexpr COLORREF kGrey = 0xC0C0C0;
constexpr int kW = 600, kH = 360;

IViewObject* g_view = nullptr;

LRESULT ChartProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    if (g_view) g_view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, HDC{}, dc, &rc, nullptr, nullptr, 0);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class ChartQtTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(qttest::InstallOffscreenHost());
    WNDCLASS wc;
    wc.lpfnWndProc = ChartProc;
    wc.hbrBackground = HBRUSH{static_cast<WORD>(COLOR_WINDOW + 1)};
    wc.lpszClassName = "ChartQtTop";
    RegisterClass(&wc);
  }
  void SetUp() override {
    host = win::qt::CurrentQtHost();
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    charts::RegisterChartControls();
  }
  void TearDown() override {
    g_view = nullptr;
    view.Reset();
    disp.Reset();
    if (IsWindow(main)) DestroyWindow(main);
    qttest::Settle();
    OleUninitialize();
  }
  // A control of the class with the properties the reports program sets.
  void Make(REFCLSID clsid) {
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(disp.Out())),
              S_OK);
    view = win::QueryAs<IViewObject>(disp.get(), IID_IViewObject);
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = static_cast<LONG>(kGrey);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&v, &named, 1, 1};
    ASSERT_EQ(disp->Invoke(DISPID_BACKCOLOR, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
  }
  void Data(HGLOBAL h) {
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = static_cast<short>(h.raw());
    DISPPARAMS p{&v, nullptr, 1, 0};
    VARIANT r;
    ASSERT_EQ(disp->Invoke(charts::kDispChartData, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr), S_OK);
  }
  // Shows the control in a window and answers its screenshot.
  QImage Shot(const char* file) {
    g_view = view.get();
    main = CreateWindow("ChartQtTop", "Chart", WS_POPUP | WS_VISIBLE, 40, 40, kW, kH, HWND{}, HMENU{}, HINSTANCE{},
                        nullptr);
    EXPECT_TRUE(main);
    qttest::Settle();
    top = host->WindowOf(main);
    EXPECT_NE(top, nullptr);
    QImage img = host->Grab(main);
    EXPECT_TRUE(img.save(file));
    return img;
  }
  QRgb At(const QImage& img, int x, int y) const {
    POINT p{x, y};
    ClientToScreen(main, &p);
    const QPoint q = top->canvas()->pos() + QPoint(p.x, p.y) - top->CanvasScreenOrigin();
    return img.pixel(q) & 0xFFFFFF;
  }
  // Where the chart lays things out in the window's client area: the same
  // drawing on a memory DC of the same size (the font engine measures alike
  // on every host).
  charts::ChartLayout Layout(std::vector<std::vector<POINT>>* series = nullptr) {
    HDC dc = CreateCompatibleDC(HDC{});
    HBITMAP bmp = CreateBitmap(kW, kH, 1, 32, nullptr);
    HBITMAP old = SelectObject(dc, bmp);
    const charts::ChartLayout lay = charts::DrawChart(dc, RECT{0, 0, kW, kH}, *charts::ChartModelOf(disp.get()));
    if (series)
      for (const win::Call* c : win::BitmapRecording(bmp)->OfKind(win::CallKind::kPolyline))
        if (c->pen.color != 0) series->push_back(c->points);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return lay;
  }

  win::qt::QtHost* host = nullptr;
  win::qt::TopWindow* top = nullptr;
  HWND main;
  win::ComPtr<IDispatch> disp;
  win::ComPtr<IViewObject> view;
};

TEST_F(ChartQtTest, PieSectorsInPaletteOrderClockwiseFromTwelve) {
  Make(charts::kPieClsid);
  Block b;
  chartblock::Make(b, {{"a", 9}, {"b", 9}, {"c", 5}, {"d", 1}}, chartdata::kKindRow, "06/05/24");
  Data(b.h);
  const charts::ChartLayout lay = Layout();
  const QImage img = Shot("chartqt_pie.png");
  const double cx = (lay.plot.left + lay.plot.right) / 2.0, cy = (lay.plot.top + lay.plot.bottom) / 2.0;
  const double r = (lay.plot.right - lay.plot.left) * 0.3;
  // 135, 135, 75 and 15 degrees; samples 2 degrees clear of each border.
  const double ends[] = {135, 270, 345, 360};
  int checked = 0;
  for (double a = 0.5; a < 360; a += 1.0) {
    int sector = 0;
    while (a > ends[sector]) ++sector;
    const double start = sector ? ends[sector - 1] : 0;
    if (a - start < 2 || ends[sector] - a < 2) continue;
    const double rad = a * M_PI / 180.0;
    const int x = int(std::lround(cx + r * std::sin(rad))), y = int(std::lround(cy - r * std::cos(rad)));
    EXPECT_EQ(At(img, x, y), Rgb(kPalette[sector])) << "at " << a << " degrees";
    ++checked;
  }
  EXPECT_GT(checked, 340);
  EXPECT_EQ(At(img, 2, kH - 3), Rgb(kGrey)) << "outside the pie";
}

TEST_F(ChartQtTest, BarTopsStandInTheRatioOfTheirValues) {
  Make(charts::kBarClsid);
  Block b;
  chartblock::Make(b, {{"in", 9}, {"out", 5}}, chartdata::kKindRow, "06/05/24");
  Data(b.h);
  const charts::ChartLayout lay = Layout();
  ASSERT_EQ(lay.bars.size(), 2u);
  const QImage img = Shot("chartqt_bar.png");
  // The top of each bar: the first pixel of its colour down its middle.
  int heights[2];
  for (int i = 0; i < 2; ++i) {
    const int x = (lay.bars[i].left + lay.bars[i].right) / 2;
    int y = 0;
    while (y < kH && At(img, x, y) != Rgb(kPalette[i])) ++y;
    ASSERT_LT(y, kH) << "bar " << i;
    int bottom = y;
    while (bottom < kH && At(img, x, bottom) == Rgb(kPalette[i])) ++bottom;
    EXPECT_EQ(bottom, lay.zero_y) << "bar " << i << " stands on the zero line";
    heights[i] = lay.zero_y - y;
  }
  EXPECT_NEAR(heights[0] * 5.0 / 9.0, heights[1], 1.0) << heights[0] << " : " << heights[1];
  EXPECT_EQ(At(img, (lay.bars[0].right + lay.bars[1].left) / 2, (lay.plot.top + lay.zero_y) / 2), Rgb(kGrey))
      << "between the bars";
}

TEST_F(ChartQtTest, LinePointsLieOnTheirSeriesColour) {
  Make(charts::kLineClsid);
  std::tm tm{};
  tm.tm_year = 124, tm.tm_mon = 5, tm.tm_mday = 5, tm.tm_hour = 9, tm.tm_isdst = -1;
  const DWORD t0 = static_cast<DWORD>(std::mktime(&tm));
  Block b;
  chartblock::Make(b,
                   {{"in", 0, {{t0, 2}, {t0 + 300, 8}, {t0 + 600, 5}, {t0 + 900, 6}}},
                    {"out", 0, {{t0, 1}, {t0 + 300, 3}, {t0 + 600, 9}, {t0 + 900, 4}}}},
                   chartdata::kKindLine, "");
  Data(b.h);
  std::vector<std::vector<POINT>> series;
  Layout(&series);
  ASSERT_EQ(series.size(), 2u);
  const QImage img = Shot("chartqt_line.png");
  for (int s = 0; s < 2; ++s)
    for (int k = 1; k < 3; ++k)  // the inner points: where two segments of the series meet
      EXPECT_EQ(At(img, series[s][k].x, series[s][k].y), Rgb(kPalette[s])) << "series " << s << " point " << k;
  EXPECT_EQ(At(img, kW - 3, kH - 3), Rgb(kGrey));
}

// Within a few steps of each channel (the rasteriser of the PDF smooths).
bool Near(QRgb a, COLORREF c, int tol = 6) {
  return std::abs(qRed(a) - int(GetRValue(c))) <= tol && std::abs(qGreen(a) - int(GetGValue(c))) <= tol &&
         std::abs(qBlue(a) - int(GetBValue(c))) <= tol;
}

TEST_F(ChartQtTest, OnPaperTheSameDrawingAtThePrintersResolution) {
  Make(charts::kBarClsid);
  Block b;
  chartblock::Make(b, {{"in", 9}, {"out", 5}}, chartdata::kKindRow, "06/05/24");
  Data(b.h);
  const std::string pdf = "chartqt_bar.pdf";
  std::remove(pdf.c_str());
  host->SetPdfOutput(pdf);
  HDC printer = CreateDC(nullptr, win::qt::kPdfPrinterName, nullptr, nullptr);
  ASSERT_TRUE(printer);
  const int ppi = GetDeviceCaps(printer, LOGPIXELSY), width = GetDeviceCaps(printer, HORZRES);
  // Where the reports program prints it: 3/4 of the page wide, half the width high.
  const RECT page_rect{width / 8, width / 8, width * 7 / 8, width / 8 + width / 2};
  DOCINFO di;
  di.cbSize = sizeof di;
  di.lpszDocName = "chart";
  ASSERT_GT(StartDoc(printer, &di), 0);
  StartPage(printer);
  ASSERT_EQ(view->Draw(DVASPECT_DOCPRINT, -1, nullptr, nullptr, HDC{}, printer, &page_rect, nullptr, nullptr, 0),
            S_OK);
  EndPage(printer);
  EndDoc(printer);
  // The layout at the printer's resolution, measured on an information context of it.
  HDC ic = CreateIC(nullptr, win::qt::kPdfPrinterName, nullptr, nullptr);
  const charts::ChartLayout lay = charts::DrawChart(ic, page_rect, *charts::ChartModelOf(disp.get()));
  DeleteDC(ic);
  DeleteDC(printer);
  host->SetPdfOutput("");

  ASSERT_EQ(corvan::test::RunChild({"pdftoppm", "-r", "50", "-png", "-singlefile", pdf, "chartqt_bar_page"}).status, 0);
  const QImage img("chartqt_bar_page.png");
  ASSERT_FALSE(img.isNull());
  const double k = 50.0 / ppi;
  auto px = [&](double x, double y) { return img.pixel(int(std::lround(x * k)), int(std::lround(y * k))); };
  ASSERT_EQ(lay.bars.size(), 2u);
  int heights[2];
  for (int i = 0; i < 2; ++i) {
    const double x = (lay.bars[i].left + lay.bars[i].right) / 2.0;
    EXPECT_TRUE(Near(px(x, (lay.bars[i].top + lay.bars[i].bottom) / 2.0), kPalette[i])) << "bar " << i;
    int y = int(page_rect.top * k);
    while (y < img.height() && !Near(img.pixel(int(std::lround(x * k)), y), kPalette[i])) ++y;
    heights[i] = int(std::lround(lay.zero_y * k)) - y;
  }
  EXPECT_NEAR(heights[0] * 5.0 / 9.0, heights[1], 1.5) << heights[0] << " : " << heights[1];
  EXPECT_TRUE(Near(px(page_rect.left + 4 / k, page_rect.bottom - 4 / k), kGrey)) << "the back colour on paper";
  EXPECT_TRUE(Near(px(page_rect.left - 6 / k, page_rect.top + 10 / k), RGB(255, 255, 255))) << "outside: the paper";
}

}  // namespace
