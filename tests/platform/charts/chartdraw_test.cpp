// Chart drawing on the recording surface (and the null host's bitmap
// pixels): pie sectors in palette order clockwise from 12 o'clock, bars
// from the zero line in proportion, one polyline per series, the title, the
// no-data drawing, the font following the DC's LOGPIXELSY, and the control
// drawing through IViewObject into a y-up mapped DC in its device pixels.
#include "platform/charts/chartdraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/charts/chartctl.h"
#include "platform/win/surface.h"
#include "tests/platform/charts/chartblock.h"

namespace {

using charts::ChartKind;
using charts::kPalette;
using win::CallKind;

// All three colour bytes are equal, so the value does not depend on the byte order of a COLORREF.
constexpr COLORREF kGrey = 0xC0C0C0;
constexpr int kW = 640, kH = 400;

// A memory DC on a 32-bit bitmap: drawing is recorded and painted.
class Canvas {
 public:
  // CreateCompatibleDC with a null handle gives a memory DC matching the screen. It can show only
  // what its selected bitmap holds, so the bitmap goes in here and the previous one is kept for
  // the destructor.
  Canvas(int w = kW, int h = kH) : dc_(CreateCompatibleDC(HDC{})), bmp_(CreateBitmap(w, h, 1, 32, nullptr)) {
    old_ = SelectObject(dc_, bmp_);
  }
  ~Canvas() {
    // The old bitmap goes back first, because a bitmap should not be deleted while it is selected
    // into a DC.
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // The recording is looked up through the bitmap, so the reference should not be used after the
  // canvas is gone.
  const win::Recording& rec() const { return *win::BitmapRecording(bmp_); }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bmp_, old_;
};

charts::ChartItem It(const char* name, float value, std::vector<charts::ChartPoint> points = {}) {
  charts::ChartItem it;
  it.name = name;
  it.value = value;
  it.points = std::move(points);
  return it;
}

// A chart with a fixed caption, date and colours. Where a date is shown, the title becomes "Graph
// 06/05/24". The fore colour 0 lets tests tell axis lines from series drawn in palette colours,
// and the font stays at the model's default, which the resolution test expects to be 8 points.
charts::ChartModel Model(ChartKind kind, std::vector<charts::ChartItem> items) {
  charts::ChartModel m;
  m.kind = kind;
  m.back = kGrey;
  m.fore = 0;
  m.caption = "Graph";
  m.date = "06/05/24";
  m.items = std::move(items);
  return m;
}

// The clockwise angle from 12 o'clock of a point about a centre, degrees.
double Clockwise(POINT c, POINT p) {
  // The arguments of atan2 are swapped (x first) and y is negated because device y grows
  // downwards, which puts 0 at the top and counts clockwise. A point straight right of the centre
  // gives 90; one straight left gives -90, returned as 270.
  double a = std::atan2(static_cast<double>(p.x - c.x), static_cast<double>(c.y - p.y)) * 180.0 / M_PI;
  return a < 0 ? a + 360.0 : a;
}

// The values 9, 9, 5 and 1 add up to 24, so one unit is 15 degrees. The sectors span 135, 135, 75
// and 15 degrees, which gives the borders 0, 135, 270, 345 and 360 used below.
TEST(ChartDrawTest, PieSectorsRunClockwiseFromTwelveInPaletteOrder) {
  Canvas c;
  const RECT r{0, 0, kW, kH};
  const auto lay = charts::DrawChart(c.dc(), r, Model(ChartKind::kPie, {It("a", 9), It("b", 9), It("c", 5), It("d", 1)}));
  const auto pies = c.rec().OfKind(CallKind::kPie);
  ASSERT_EQ(pies.size(), 4u);
  const POINT centre{(lay.plot.left + lay.plot.right) / 2, (lay.plot.top + lay.plot.bottom) / 2};
  // Pie draws counterclockwise from its first radial: each call's second
  // point is where its sector starts going clockwise.
  const double from[] = {0, 135, 270, 345}, to[] = {135, 270, 345, 360};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pies[i]->brush.color, kPalette[i]) << i;
    EXPECT_NEAR(Clockwise(centre, pies[i]->points[1]), from[i], 1.0) << i;
    // The last sector ends at 12 o'clock, which Clockwise may report as just above 0 instead of
    // 360, so an end below 1 degree is read as a full turn.
    const double end = Clockwise(centre, pies[i]->points[0]);
    EXPECT_NEAR(end < 1.0 ? 360.0 : end, to[i], 1.0) << i;
  }
  // The painted pixels: halfway out along each sector's middle radial.
  const double mid[] = {67.5, 202.5, 307.5, 352.5};
  // A quarter of the plot's width is half the radius, well away from both the centre and the rim.
  const double rad = (lay.plot.right - lay.plot.left) / 4.0;
  for (int i = 0; i < 4; ++i) {
    const double a = mid[i] * M_PI / 180.0;
    EXPECT_EQ(c.At(centre.x + int(std::lround(rad * std::sin(a))), centre.y - int(std::lround(rad * std::cos(a)))),
              kPalette[i])
        << "sector " << i;
  }
  // A pixel near the lower left corner, outside the disc.
  EXPECT_EQ(c.At(2, kH - 2), kGrey) << "the back colour fills the rest";
  const auto texts = c.rec().Texts();
  EXPECT_EQ(texts.front(), "Graph 06/05/24") << "the title with the date";
  for (const char* legend : {"a: 9", "b: 9", "c: 5", "d: 1"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), legend), texts.end()) << legend;
}

TEST(ChartDrawTest, PieLeavesOutValuesThatAreNotPositive) {
  Canvas c;
  // Only 3 and 1 are drawn. The last item is the second sector but keeps the colour of index 3, so
  // colours follow the item's place in the list and not the number of sectors drawn.
  charts::DrawChart(c.dc(), RECT{0, 0, kW, kH}, Model(ChartKind::kPie, {It("a", 3), It("b", 0), It("c", -2), It("d", 1)}));
  const auto pies = c.rec().OfKind(CallKind::kPie);
  ASSERT_EQ(pies.size(), 2u);
  EXPECT_EQ(pies[0]->brush.color, kPalette[0]);
  EXPECT_EQ(pies[1]->brush.color, kPalette[3]) << "an item keeps its own colour";
}

// Shares far apart in size: a sector of less than a pixel of arc draws
// nothing (Pie would take its two equal radial points for the whole
// ellipse), the others keep their colours, and a share that leaves less
// than a pixel of the circle is the whole disc.
TEST(ChartDrawTest, PieSectorsTooThinToDrawLeaveTheOthersTheirColours) {
  struct Case {
    const char* what;
    std::vector<float> values;
    // Indices of items that must be seen and of items that must leave no pixel. Index 3 of the
    // first case is in neither list because it is on the border: 10000 of 11111111 is 0.0009 of
    // the circle, about 0.85 pixel of arc at a radius of 150.
    std::vector<int> shown, absent;
  };
  const Case cases[] = {
      {"seven orders of magnitude, largest first", {1e7f, 1e6f, 1e5f, 1e4f, 1e3f, 100, 10, 1}, {0, 1, 2}, {4, 5, 6, 7}},
      {"a thin share between two broad ones", {1e6f, 1, 1e6f}, {0, 2}, {1}},
      {"one share all but the whole disc", {1e7f, 1}, {0}, {1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas c;
    std::vector<charts::ChartItem> items;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < k.values.size(); ++i) names.push_back("s" + std::to_string(i));
    for (std::size_t i = 0; i < k.values.size(); ++i) items.push_back(It(names[i].c_str(), k.values[i]));
    const auto lay = charts::DrawChart(c.dc(), RECT{0, 0, kW, kH}, Model(ChartKind::kPie, items));
    const double cx = (lay.plot.left + lay.plot.right) / 2.0, cy = (lay.plot.top + lay.plot.bottom) / 2.0;
    const double r = (lay.plot.right - lay.plot.left) / 2.0;
    // The expectations depend on the radius. At 100 pixels the 1e5 share of the first case is
    // still about 4.5 pixels wide where it is sampled, at 4/5 of the radius; on a much smaller
    // disc it could vanish.
    ASSERT_GT(r, 100);
    double total = 0;
    for (float v : k.values) total += v;
    // Each shown sector's colour at 4/5 of the radius on its middle radial.
    for (int i : k.shown) {
      // The sum of the shares ahead of this one gives its starting angle. In the second case the
      // last item starts at 1000001 of 2000001, so its middle is at about 0.75 of a turn, or 9
      // o'clock.
      double before = 0;
      for (int j = 0; j < i; ++j) before += k.values[j];
      const double mid = (before + k.values[i] / 2.0) / total * 2 * M_PI;
      EXPECT_EQ(c.At(int(std::lround(cx + 0.8 * r * std::sin(mid))), int(std::lround(cy - 0.8 * r * std::cos(mid)))),
                kPalette[i])
          << "sector " << i;
    }
    // No pixel of the circle's bounds has the colour of a share too thin.
    std::vector<int> seen(kPalette.size());
    // Counts pixels per palette entry over the whole square around the disc, since a wrongly drawn
    // thin sector could cover any part of it.
    for (LONG y = lay.plot.top; y < lay.plot.bottom; ++y)
      for (LONG x = lay.plot.left; x < lay.plot.right; ++x)
        for (std::size_t p = 0; p < kPalette.size(); ++p)
          if (c.At(x, y) == kPalette[p]) ++seen[p];
    for (int i : k.absent) EXPECT_EQ(seen[i], 0) << "sector " << i;
    // Three quarters of the ideal area leaves room for rounding at the edges. It still fails if a
    // later sector is painted over the largest one.
    EXPECT_GT(seen[0], 0.75 * M_PI * r * r * k.values[0] / total) << "the largest share fills its part of the disc";
  }
  // The whole disc: right and left of 12 o'clock at the rim.
  Canvas c;
  const auto lay = charts::DrawChart(c.dc(), RECT{0, 0, kW, kH}, Model(ChartKind::kPie, {It("a", 1e7f), It("b", 1)}));
  const LONG cx = (lay.plot.left + lay.plot.right) / 2;
  // The start and end of an almost full sector meet at 12 o'clock, so a gap or a seam would show
  // in these two pixels.
  EXPECT_EQ(c.At(cx + 2, lay.plot.top + 4), kPalette[0]);
  EXPECT_EQ(c.At(cx - 2, lay.plot.top + 4), kPalette[0]);
}

TEST(ChartDrawTest, ValuesThatAreNoNumbersDrawAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  Canvas pie;
  // If the infinity were added to the total, the share of 3 would become 0 and that of the
  // infinity itself not a number. Counting both odd values as 0 leaves "b" as the only sector.
  charts::DrawChart(pie.dc(), RECT{0, 0, kW, kH}, Model(ChartKind::kPie, {It("a", nan), It("b", 3), It("c", inf)}));
  ASSERT_EQ(pie.rec().OfKind(CallKind::kPie).size(), 1u);
  EXPECT_EQ(pie.rec().OfKind(CallKind::kPie)[0]->brush.color, kPalette[1]);

  Canvas bar;
  const auto lay =
      charts::DrawChart(bar.dc(), RECT{0, 0, kW, kH}, Model(ChartKind::kBar, {It("a", inf), It("b", 5), It("c", nan)}));
  // Items without a usable value still get an entry in lay.bars, so indices there match those of
  // the items.
  ASSERT_EQ(lay.bars.size(), 3u);
  EXPECT_EQ(lay.bars[0].top, lay.bars[0].bottom) << "no height";
  EXPECT_EQ(lay.bars[1].top, lay.plot.top) << "5 is the largest";

  Canvas line;
  charts::DrawChart(line.dc(), RECT{0, 0, kW, kH},
                    Model(ChartKind::kLine, {It("a", 0, {{100, 1}, {160, nan}, {220, 2}})}));
  // Stays 0 if no polyline in the first palette colour is found, so a missing series fails the
  // check. Axis lines are passed over by their colour.
  std::size_t points = 0;
  for (const win::Call* p : line.rec().OfKind(CallKind::kPolyline))
    if (p->pen.color == kPalette[0]) points = p->points.size();
  EXPECT_EQ(points, 2u) << "the point without a number is left out";
}

TEST(ChartDrawTest, BarsStandOnTheZeroLineInProportion) {
  Canvas c;
  const auto lay =
      charts::DrawChart(c.dc(), RECT{0, 0, kW, kH}, Model(ChartKind::kBar, {It("in", 9), It("out", 5), It("err", -3)}));
  ASSERT_EQ(lay.bars.size(), 3u);
  // Device y grows downwards, so the height of a positive bar is the zero line minus its top.
  const LONG h9 = lay.zero_y - lay.bars[0].top, h5 = lay.zero_y - lay.bars[1].top;
  EXPECT_EQ(lay.bars[0].bottom, lay.zero_y);
  // Rounding each height by half a pixel moves the ratio by up to about (0.5 + 1.8 * 0.5) / h5 =
  // 1.4 / h5, inside the 2 / h5 allowed.
  EXPECT_NEAR(double(h9) / h5, 9.0 / 5.0, 2.0 / h5) << "within a pixel";
  EXPECT_EQ(lay.bars[2].top, lay.zero_y) << "a negative bar hangs below the line";
  EXPECT_NEAR(double(lay.bars[2].bottom - lay.zero_y) / h9, 3.0 / 9.0, 1.0 / h9);
  EXPECT_LT(lay.bars[0].right, lay.bars[1].left) << "left to right in item order";
  for (int i = 0; i < 3; ++i) {
    const RECT& b = lay.bars[i];
    // The middle of a bar works for the negative one too, as its rectangle also has top above
    // bottom.
    EXPECT_EQ(c.At((b.left + b.right) / 2, (b.top + b.bottom) / 2), kPalette[i]) << i;
  }
  const auto texts = c.rec().Texts();
  EXPECT_EQ(texts.front(), "Graph 06/05/24");
  for (const char* name : {"in", "out", "err", "0"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
}

TEST(ChartDrawTest, LinesAreOnePolylinePerSeriesOverTime) {
  Canvas c;
  // 10:00 to 10:20 local time of a fixed day.
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0. With tm_isdst at -1 mktime works out daylight
  // saving itself, so the labels checked below read 10:00 in whatever time zone the test runs.
  tm.tm_year = 124, tm.tm_mon = 5, tm.tm_mday = 5, tm.tm_hour = 10, tm.tm_isdst = -1;
  const DWORD t0 = static_cast<DWORD>(std::mktime(&tm));
  // The second series has no middle point and so yields a line of just two points, the same number
  // as an axis line.
  auto m = Model(ChartKind::kLine, {It("in", 0, {{t0, 1}, {t0 + 600, 4}, {t0 + 1200, 2}}),
                                     It("out", 0, {{t0, -1}, {t0 + 1200, 3}})});
  const auto lay = charts::DrawChart(c.dc(), RECT{0, 0, kW, kH}, m);
  std::vector<const win::Call*> series;
  // Axis and tick lines have two points and the colour 0. A series is recognised by having more
  // points or another colour; "out" passes by its colour alone.
  for (const win::Call* p : c.rec().OfKind(CallKind::kPolyline))
    if (p->points.size() > 2 || p->pen.color != 0) series.push_back(p);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0]->pen.color, kPalette[0]);
  EXPECT_EQ(series[1]->pen.color, kPalette[1]);
  ASSERT_EQ(series[0]->points.size(), 3u);
  // The time axis runs from the first to the last time of the data: 0, 600 and 1200 seconds fall
  // on the left edge, the middle and the right edge.
  EXPECT_EQ(series[0]->points[0].x, lay.plot.left);
  EXPECT_EQ(series[0]->points[2].x, lay.plot.right);
  EXPECT_NEAR(series[0]->points[1].x, (lay.plot.left + lay.plot.right) / 2.0, 1.0);
  // Both series share one scale. Its top is the 4 of "in" and its bottom the -1 of "out".
  EXPECT_EQ(series[0]->points[1].y, lay.plot.top) << "the highest value at the top";
  EXPECT_EQ(series[1]->points[0].y, lay.plot.bottom) << "the lowest below 0 at the bottom";
  const auto texts = c.rec().Texts();
  EXPECT_EQ(texts.front(), "Graph") << "no date on a line chart";
  for (const char* label : {"10:00", "10:10", "10:20", "in", "out"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end()) << label;
}

TEST(ChartDrawTest, NoDataDrawsTheCaptionAndAxesOnly) {
  for (ChartKind kind : {ChartKind::kPie, ChartKind::kBar, ChartKind::kLine}) {
    Canvas c;
    auto m = Model(kind, {});
    // Model sets a date, which would otherwise join the caption in the title.
    m.date.clear();
    EXPECT_FALSE(charts::HasData(m));
    charts::DrawChart(c.dc(), RECT{0, 0, kW, kH}, m);
    EXPECT_TRUE(c.rec().OfKind(CallKind::kPie).empty());
    for (const win::Call* p : c.rec().OfKind(CallKind::kPolyline)) {
      EXPECT_EQ(p->points.size(), 2u) << "axis and tick lines only";
      EXPECT_EQ(p->pen.color, 0u);
    }
    const auto fills = c.rec().OfKind(CallKind::kFillRect);
    ASSERT_EQ(fills.size(), 1u) << "the back colour alone";
    EXPECT_EQ(fills[0]->color, kGrey);
    EXPECT_EQ(c.rec().Texts().front(), "Graph");
    // Compares two truths: a pie has no polylines at all, while a bar or line chart must have some
    // even without data.
    EXPECT_EQ(kind == ChartKind::kPie, c.rec().OfKind(CallKind::kPolyline).empty()) << "axes for bar and line";
  }
}

TEST(ChartDrawTest, TheFontFollowsTheDevicesResolution) {
  Canvas screen;
  auto m = Model(ChartKind::kBar, {It("a", 1)});
  charts::DrawChart(screen.dc(), RECT{0, 0, kW, kH}, m);
  const int screen_ppi = GetDeviceCaps(screen.dc(), LOGPIXELSY);

  // Drops documents left by earlier tests before this one prints its own.
  win::ForgetPrintedDocuments();
  HDC printer = CreateDC(nullptr, "Null Printer (Letter)", nullptr, nullptr);
  ASSERT_TRUE(printer);
  const int printer_ppi = GetDeviceCaps(printer, LOGPIXELSY);
  ASSERT_NE(printer_ppi, screen_ppi);
  DOCINFO di;
  di.cbSize = sizeof di;
  di.lpszDocName = "chart";
  ASSERT_GT(StartDoc(printer, &di), 0);
  StartPage(printer);
  // The rectangle grows with the resolution so that the chart has the same physical size on both
  // devices. Going from 96 to 300 pixels per inch, for example, 640 would become 2000. Multiplying
  // before dividing keeps the integer division from losing the ratio.
  charts::DrawChart(printer, RECT{0, 0, kW * printer_ppi / screen_ppi, kH * printer_ppi / screen_ppi}, m);
  EndPage(printer);
  EndDoc(printer);
  DeleteDC(printer);

  const auto on_screen = screen.rec().OfKind(CallKind::kText);
  const auto on_paper = win::PrintedDocuments().back().recording->OfKind(CallKind::kText);
  ASSERT_FALSE(on_screen.empty());
  ASSERT_FALSE(on_paper.empty());
  // 8 points: the em is 8/72 inch on both.
  EXPECT_NEAR(on_screen[0]->font_size, 8.0 * screen_ppi / 72, 1.0);
  EXPECT_NEAR(on_paper[0]->font_size, 8.0 * printer_ppi / 72, 1.0);
  // Comes after the last check because on_paper points at calls held by the printed document.
  win::ForgetPrintedDocuments();
}

TEST(ChartDrawTest, TheControlDrawsInDevicePixelsOfAMappedDc) {
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  charts::RegisterChartControls();
  win::ComPtr<IViewObject> view;
  ASSERT_EQ(charts::NewChartControl(ChartKind::kBar, IID_IViewObject, reinterpret_cast<void**>(view.Out())), S_OK);
  Canvas c;
  // A document's mapping: 1/100 inch, y up, the origin in the middle.
  SetMapMode(c.dc(), MM_ANISOTROPIC);
  // 100 logical units span one inch of pixels, and the negative height turns the y axis upwards.
  // The map mode has to be set first, as the extents are ignored in the fixed mapping modes.
  SetWindowExtEx(c.dc(), 100, -100, nullptr);
  SetViewportExtEx(c.dc(), GetDeviceCaps(c.dc(), LOGPIXELSY), GetDeviceCaps(c.dc(), LOGPIXELSY), nullptr);
  SetViewportOrgEx(c.dc(), kW / 2, kH / 2, nullptr);
  // Logical (-100, 100) to (100, -100): device (cx - ppi, cy - ppi) to (cx + ppi, cy + ppi).
  const RECT bounds{-100, 100, 100, -100};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, HDC{}, c.dc(), &bounds, nullptr, nullptr, 0), S_OK);
  const int ppi = GetDeviceCaps(c.dc(), LOGPIXELSY);
  const auto fills = c.rec().OfKind(CallKind::kFillRect);
  ASSERT_FALSE(fills.empty());
  // Logical -100 lies one inch left of the origin in the middle of the canvas. At 96 pixels per
  // inch that is 320 - 96 = 224, and logical y 100 maps to 200 - 96 = 104.
  EXPECT_EQ(fills[0]->rect.left, kW / 2 - ppi);
  EXPECT_EQ(fills[0]->rect.top, kH / 2 - ppi);
  EXPECT_EQ(fills[0]->rect.right, kW / 2 + ppi);
  EXPECT_EQ(fills[0]->rect.bottom, kH / 2 + ppi);
  EXPECT_EQ(GetMapMode(c.dc()), MM_ANISOTROPIC) << "the DC's state is as it was";
  EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, HDC{}, c.dc(), &bounds, nullptr, nullptr, 0),
            DV_E_DVASPECT);
  // The control is released while OLE is still initialised; left to the end of the scope, the
  // release would come after OleUninitialize.
  view.Reset();
  OleUninitialize();
}

}  // namespace
