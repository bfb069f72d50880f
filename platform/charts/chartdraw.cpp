// Chart drawing (chartdraw.h): the layout of title, plot, axes and legend in
// device pixels, then the pie sectors, bars or polylines with GDI calls.
#include "platform/charts/chartdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace charts {
namespace {

constexpr double kPi = 3.14159265358979323846;
// How far out a pie's radial points lie, in radii.
constexpr double kRadialReach = 64.0;

// A value that is not a number (or is infinite) is drawn as 0.
double Finite(float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; }

// The GDI objects of one drawing, deleted at its end.
class Tools {
 public:
  explicit Tools(HDC hdc) : hdc_(hdc) {}
  ~Tools() {
    SelectObject(hdc_, old_pen_);
    SelectObject(hdc_, old_brush_);
    for (HPEN p : pens_) DeleteObject(p);
    for (HBRUSH b : brushes_) DeleteObject(b);
  }
  // A copy would hold the same handles and delete them a second time.
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;

  // The new pen becomes the current one at once and stays so until the next call, so lines drawn
  // later use it without asking: the time ticks of DrawLine rely on the pen that ValueAxis chose.
  void Pen(COLORREF color, int width) {
    HPEN p = CreatePen(PS_SOLID, width, color);
    pens_.push_back(p);
    HPEN old = SelectObject(hdc_, p);
    if (!old_pen_) old_pen_ = old;
  }
  // Only creates the brush and keeps it for deletion; it is not selected. FillRect takes the
  // handle as an argument, while Pie fills with the selected brush, so DrawPie passes the result
  // on to SelectBrush.
  HBRUSH Brush(COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    brushes_.push_back(b);
    return b;
  }
  void SelectBrush(HBRUSH b) {
    HBRUSH old = SelectObject(hdc_, b);
    if (!old_brush_) old_brush_ = old;
  }

 private:
  HDC hdc_;
  HPEN old_pen_;
  HBRUSH old_brush_;
  std::vector<HPEN> pens_;
  std::vector<HBRUSH> brushes_;
};

// Measures in the font selected at the moment, so DrawChart selects the chart font before any
// layout is worked out.
int TextWidth(HDC hdc, const std::string& s) {
  SIZE sz{};
  GetTextExtentPoint(hdc, s.c_str(), static_cast<int>(s.size()), &sz);
  return sz.cx;
}

// The alignment decides which point of the text (x, y) names, and it stays set in the DC after the
// call.
void Text(HDC hdc, int x, int y, UINT align, const std::string& s) {
  SetTextAlign(hdc, align);
  TextOut(hdc, x, y, s.c_str(), static_cast<int>(s.size()));
}

// %g keeps six significant digits and drops trailing zeros: 2.50 gives "2.5", 1234567 gives
// "1.23457e+06".
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Hours and minutes in the local time zone of the machine, though the sample times are UTC
// seconds. A time that cannot be converted gives an empty label. The remainders bound both numbers
// to two digits, so the text fits the buffer.
std::string Clock(DWORD t) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return "";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100);
  return buf;
}

// A tick step of 1, 2 or 5 times a power of ten giving about five ticks.
double TickStep(double span) {
  // A span of 23 gives raw 4.6 and mag 1; 1 and 2 are too small, so the step is 5 and the ticks
  // from zero are 0, 5, 10, 15 and 20.
  const double raw = span / 5.0;
  // The negated test also catches a NaN, which would make the logarithm below meaningless.
  if (!(raw > 0)) return 1.0;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  for (double f : {1.0, 2.0, 5.0, 10.0})
    if (f * mag >= raw) return f * mag;
  return 10.0 * mag;
}

// The measures that the drawing functions share, in device pixels. DrawChart derives them from the
// font and the resolution; line and pen are at least 1 and margin at least 2, so steps and sizes
// built on them do not shrink to nothing.
struct Frame {
  HDC hdc;
  RECT body;   // below the title, inside the margins
  int line;    // text line height
  int margin;
  int pen;     // axis pen width
};

struct Range {
  double lo, hi;
};

// Zero is kept in the range of a bar chart, since bars grow from it. A line chart only has its
// lower end pulled down to zero: values 20 to 50 give 0 to 50, but -8 to -3 stays as it is. A flat
// range is widened by 1, so no data gives 0 to 1, because YOf divides by the difference.
Range ValueRange(double lowest, double highest, bool bar) {
  Range r{std::min(0.0, lowest), bar ? std::max(0.0, highest) : highest};
  if (!(r.hi > r.lo)) r.hi = r.lo + 1.0;
  return r;
}

// Pixels grow downwards, so the offset is taken off the bottom. With a plot from 10 to 110 and a
// range of 0 to 50, the value 20 lies 40 pixels up, at y 70.
LONG YOf(const RECT& plot, Range r, double v) {
  const double h = plot.bottom - plot.top;
  return plot.bottom - static_cast<LONG>(std::lround((v - r.lo) * h / (r.hi - r.lo)));
}

// The widest value-tick label of a range.
int TickLabelWidth(const Frame& f, Range r) {
  const double step = TickStep(r.hi - r.lo);
  int w = 0;
  // Walks the same ticks as ValueAxis; the two loops must stay alike, or the room kept at the left
  // would not fit the labels drawn. The small tolerance keeps the last tick when repeated adding
  // overshoots hi slightly, and prints a remainder such as 2.8e-17 as 0.
  for (double v = std::ceil(r.lo / step) * step; v <= r.hi + step * 1e-9; v += step)
    w = std::max(w, TextWidth(f.hdc, Number(std::fabs(v) < step * 1e-9 ? 0.0 : v)));
  return w;
}

// The value axis with its ticks and labels, and the base line at zero
// (bar) or at the bottom (line).
void ValueAxis(const Frame& f, Tools& tools, COLORREF fore, const RECT& plot, Range r, LONG base_y) {
  tools.Pen(fore, f.pen);
  MoveToEx(f.hdc, plot.left, plot.top, nullptr);
  // LineTo leaves out its end point, so one more pixel is needed to reach plot.bottom itself.
  LineTo(f.hdc, plot.left, plot.bottom + 1);
  MoveToEx(f.hdc, plot.left, base_y, nullptr);
  LineTo(f.hdc, plot.right, base_y);
  const double step = TickStep(r.hi - r.lo);
  const int tick = std::max(2, f.margin / 2);
  for (double v = std::ceil(r.lo / step) * step; v <= r.hi + step * 1e-9; v += step) {
    const LONG y = YOf(plot, r, v);
    MoveToEx(f.hdc, plot.left - tick, y, nullptr);
    LineTo(f.hdc, plot.left, y);
    // Half a line up centres the label on its tick; right alignment makes the labels end just left
    // of the tick marks.
    Text(f.hdc, plot.left - tick - 1, y - f.line / 2, TA_RIGHT | TA_TOP,
         Number(std::fabs(v) < step * 1e-9 ? 0.0 : v));
  }
}

// A legend at the right of the body: a swatch and a text per item. Answers
// its width (0 without items).
int LegendWidth(const Frame& f, const std::vector<std::string>& texts) {
  if (texts.empty()) return 0;
  int w = 0;
  for (const std::string& t : texts) w = std::max(w, TextWidth(f.hdc, t));
  const int full = f.line + f.margin / 2 + w + f.margin;
  return std::min(full, static_cast<int>((f.body.right - f.body.left) / 2));
}

void Legend(const Frame& f, Tools& tools, const std::vector<std::string>& texts, int width) {
  const int x = f.body.right - width + f.margin;
  const int swatch = std::max(2, f.line - 2);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int y = f.body.top + static_cast<int>(i) * f.line;
    // Rows that would not fit whole are dropped from the end of the list.
    if (y + f.line > f.body.bottom) break;
    const RECT sw{x, y + 1, x + swatch, y + 1 + swatch};
    // The colour goes by item index, as in the charts themselves, so swatch and sector or line
    // match. Past the end of the palette the colours repeat.
    FillRect(f.hdc, &sw, tools.Brush(kPalette[i % kPalette.size()]));
    RECT tr{x + swatch + f.margin / 2, y, f.body.right, y + f.line};
    // DrawText places text by its rectangle and expects left and top alignment, while the title
    // has left the DC set to centred.
    SetTextAlign(f.hdc, TA_LEFT | TA_TOP);
    DrawText(f.hdc, texts[i].c_str(), static_cast<int>(texts[i].size()), &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// The legend lists each item with its value, including those of zero or less, which get no sector.
// The disc is the largest circle that fits beside the legend, centred in what remains.
void DrawPie(const Frame& f, Tools& tools, const ChartModel& m, ChartLayout& out) {
  std::vector<std::string> texts;
  for (const ChartItem& it : m.items) texts.push_back(it.name + ": " + Number(Finite(it.value)));
  const int lw = LegendWidth(f, texts);
  Legend(f, tools, texts, lw);
  const int aw = static_cast<int>(f.body.right - f.body.left) - lw;
  const int ah = static_cast<int>(f.body.bottom - f.body.top);
  const int d = std::max(0, std::min(aw, ah));
  const int left = static_cast<int>(f.body.left) + (aw - d) / 2;
  const int top = static_cast<int>(f.body.top) + (ah - d) / 2;
  out.plot = RECT{left, top, left + d, top + d};
  double total = 0;
  for (const ChartItem& it : m.items)
    if (Finite(it.value) > 0) total += Finite(it.value);
  // Without a positive value the shares below would divide by zero; the legend and out.plot are
  // already set by then.
  if (!(total > 0) || d < 2) return;
  const double cx = left + d / 2.0, cy = top + d / 2.0, r = d / 2.0;
  // The radials go through points far outside the circle, so that rounding
  // them to pixels keeps their angle: two points on the rim of a thin
  // sector may round to one point, which Pie takes for the whole ellipse.
  const double reach = r * kRadialReach;
  // Degrees run clockwise from the top: 0 is straight up and 90 is to the right, hence sine for x
  // and the negated cosine for y.
  auto at = [&](double degrees) {
    const double a = degrees * kPi / 180.0;
    return POINT{static_cast<LONG>(std::lround(cx + reach * std::sin(a))),
                 static_cast<LONG>(std::lround(cy - reach * std::cos(a)))};
  };
  // A pixel of arc at the rim, in degrees.
  const double pixel = 180.0 / (kPi * r);
  // Angles come from the running sum rather than from added sweeps, so neighbours share an edge
  // exactly and the last one ends at 360. Values 1 and 3 give 0 to 90 and 90 to 360.
  double sum = 0;
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const double v = Finite(m.items[i].value);
    if (!(v > 0)) continue;
    const double a0 = sum / total * 360.0;
    // Added before the test for thin sectors, so a sector left out still takes up its angle and
    // the later ones keep their places.
    sum += v;
    const double a1 = sum / total * 360.0;
    const double sweep = a1 - a0;
    // A sector of less than a pixel of arc is too thin to draw; one that
    // leaves less than a pixel of the circle is the whole disc.
    if (sweep < pixel) continue;
    const COLORREF c = kPalette[i % kPalette.size()];
    // Pie outlines the sector with the current pen, so the pen takes the fill colour too;
    // otherwise the edge would show in the colour of the sector before.
    tools.Pen(c, 1);
    tools.SelectBrush(tools.Brush(c));
    // Pie runs counterclockwise from its first radial: from the sector's
    // clockwise end back to its start; equal radials give the whole disc.
    const POINT start = at(a0), end = sweep > 360.0 - pixel ? start : at(a1);
    Pie(f.hdc, left, top, left + d, top + d, end.x, end.y, start.x, start.y);
  }
}

void DrawBar(const Frame& f, Tools& tools, const ChartModel& m, ChartLayout& out) {
  // Starting from 0 keeps zero between the two, whatever the signs of the values.
  double lowest = 0, highest = 0;
  for (const ChartItem& it : m.items) {
    lowest = std::min(lowest, Finite(it.value));
    highest = std::max(highest, Finite(it.value));
  }
  const Range r = ValueRange(lowest, highest, true);
  // Half a line stays free above the plot for the upper half of a label at the top tick, and a
  // line below it for the item names.
  RECT plot{f.body.left + TickLabelWidth(f, r) + f.margin, f.body.top + f.line / 2, f.body.right,
            f.body.bottom - f.line - f.margin / 2};
  if (plot.right <= plot.left || plot.bottom <= plot.top) return;
  out.plot = plot;
  out.zero_y = YOf(plot, r, 0.0);
  const LONG n = static_cast<LONG>(m.items.size());
  if (n > 0) {
    // Each item gets an equal slot and its bar the middle three fifths: a plot of 100 pixels with
    // 3 items gives slots of 33 and bars of 19, set in by 7.
    const LONG slot = (plot.right - plot.left) / n;
    const LONG bw = std::max<LONG>(1, slot * 3 / 5);
    for (LONG i = 0; i < n; ++i) {
      const LONG x = plot.left + i * slot + (slot - bw) / 2;
      const LONG y = YOf(plot, r, Finite(m.items[i].value));
      // A negative value lies below the zero line, so top and bottom are ordered here; a value of
      // 0 gives an empty rectangle.
      const RECT bar{x, std::min(y, out.zero_y), x + bw, std::max(y, out.zero_y)};
      FillRect(f.hdc, &bar, tools.Brush(kPalette[i % kPalette.size()]));
      // Added even when empty, so out.bars has the same order and indexes as the items.
      out.bars.push_back(bar);
      RECT name{plot.left + i * slot, plot.bottom + f.margin / 4, plot.left + (i + 1) * slot, f.body.bottom};
      DrawText(f.hdc, m.items[i].name.c_str(), static_cast<int>(m.items[i].name.size()), &name,
               DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  // Drawn after the bars, so the zero line stays visible across their ends.
  ValueAxis(f, tools, m.fore, plot, r, out.zero_y);
}

void DrawLine(const Frame& f, Tools& tools, const ChartModel& m, ChartLayout& out) {
  bool any = false;
  double lowest = 0, highest = 0;
  DWORD tmin = 0, tmax = 0;
  for (const ChartItem& it : m.items)
    for (const ChartPoint& p : it.points) {
      // A value that is not finite is left out here rather than drawn as 0, since it would bend
      // the line; the loop that gathers the points applies the same test.
      if (!std::isfinite(p.value)) continue;
      // The first usable point sets both ends of both ranges; starting from 0 would stretch the
      // time axis back to 1970.
      if (!any) {
        lowest = highest = p.value;
        tmin = tmax = p.time;
        any = true;
      }
      lowest = std::min(lowest, static_cast<double>(p.value));
      highest = std::max(highest, static_cast<double>(p.value));
      tmin = std::min(tmin, p.time);
      tmax = std::max(tmax, p.time);
    }
  const Range r = ValueRange(lowest, highest, false);
  std::vector<std::string> texts;
  for (const ChartItem& it : m.items) texts.push_back(it.name);
  const int lw = LegendWidth(f, texts);
  Legend(f, tools, texts, lw);
  // The first and last time labels are centred on the plot's edges, so half a label must fit on
  // either side.
  const int half_label = TextWidth(f.hdc, "00:00") / 2;
  RECT plot{f.body.left + std::max(TickLabelWidth(f, r) + f.margin, half_label), f.body.top + f.line / 2,
            f.body.right - lw - std::max(f.margin, half_label), f.body.bottom - f.line - f.margin / 2};
  if (plot.right <= plot.left || plot.bottom <= plot.top) return;
  out.plot = plot;
  out.zero_y = YOf(plot, r, r.lo);
  // The axis comes before the data, so the lines run over it, and a chart without points still
  // shows its scale from 0 to 1.
  ValueAxis(f, tools, m.fore, plot, r, plot.bottom);
  if (!any) return;
  const double span = static_cast<double>(tmax - tmin);
  auto xof = [&](DWORD t) {
    // With a single moment in the data there is no span to divide by, so its points go to the left
    // edge.
    if (!(span > 0)) return plot.left;
    return plot.left + static_cast<LONG>(std::lround((t - tmin) * (plot.right - plot.left) / span));
  };
  // Five labels at even distances, the first at tmin and the last at tmax: a span of 3600 seconds
  // puts them 900 apart. A zero span gets a single label.
  const int labels = span > 0 ? 4 : 0;
  const int tick = std::max(2, f.margin / 2);
  for (int k = 0; k <= labels; ++k) {
    const DWORD t = tmin + static_cast<DWORD>(std::llround(span * k / std::max(1, labels)));
    const LONG x = xof(t);
    MoveToEx(f.hdc, x, plot.bottom, nullptr);
    LineTo(f.hdc, x, plot.bottom + tick);
    Text(f.hdc, x, plot.bottom + tick, TA_CENTER | TA_TOP, Clock(t));
  }
  // Scales with the resolution: 2 pixels at 96 per inch, 6 at 300.
  const int width = std::max(2, GetDeviceCaps(f.hdc, LOGPIXELSY) / 48);
  std::vector<POINT> pts;
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    pts.clear();
    for (const ChartPoint& p : m.items[i].points)
      if (std::isfinite(p.value)) pts.push_back(POINT{xof(p.time), YOf(plot, r, p.value)});
    if (pts.empty()) continue;
    tools.Pen(kPalette[i % kPalette.size()], width);
    // A polyline needs two points, so a lone sample gets a neighbour one pixel to the right and
    // shows as a dot.
    if (pts.size() == 1) pts.push_back(POINT{pts[0].x + 1, pts[0].y});
    Polyline(f.hdc, pts.data(), static_cast<int>(pts.size()));
  }
}

}  // namespace

// The test depends on the kind: a pie needs a positive value, as in DrawPie, whereas a bar chart
// counts an item even at 0, and a line chart needs an item with points.
bool HasData(const ChartModel& m) {
  for (const ChartItem& it : m.items) {
    switch (m.kind) {
      case ChartKind::kPie:
        if (Finite(it.value) > 0) return true;
        break;
      case ChartKind::kBar: return true;
      case ChartKind::kLine:
        if (!it.points.empty()) return true;
        break;
    }
  }
  return false;
}

ChartLayout DrawChart(HDC hdc, const RECT& rect, const ChartModel& m) {
  ChartLayout out;
  // Callers get the whole rectangle as the plot when the drawing stops before a plot is laid out.
  out.plot = rect;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return out;
  // RestoreDC undoes the clipping, text colour, background mode and alignment set below, so the
  // container's DC comes back as it was handed over.
  const int saved = SaveDC(hdc);
  IntersectClipRect(hdc, rect.left, rect.top, rect.right, rect.bottom);
  {
    Tools tools(hdc);
    FillRect(hdc, &rect, tools.Brush(m.back));

    const int ppi = std::max(1, GetDeviceCaps(hdc, LOGPIXELSY));
    const double points = static_cast<double>(m.font.size_cy) / 10000.0;
    LOGFONT lf;
    // The size is in ten-thousandths of a point: 82500 is 8.25 points, which at 96 pixels per inch
    // gives 11. The minus sign asks for that character height instead of a cell height; 0 would
    // mean a default size, hence the minimum of 1.
    lf.lfHeight = -std::max(1, static_cast<int>(std::lround(points * ppi / 72.0)));
    lf.lfWeight = m.font.weight;
    lf.lfItalic = m.font.italic;
    lf.lfUnderline = m.font.underline;
    lf.lfStrikeOut = m.font.strike;
    lf.lfCharSet = static_cast<BYTE>(m.font.charset);
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // Cuts a face name that is too long for the fixed array and still ends it with a zero.
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", m.font.face.c_str());
    HFONT font = CreateFontIndirect(&lf);
    HFONT old_font = SelectObject(hdc, font);
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, m.fore);

    Frame f{hdc, rect, std::max(1, tm.tmHeight + tm.tmExternalLeading), 0, std::max(1, ppi / 96)};
    // The margin follows the text height, so it can be set only once the line is known: a line of
    // 14 gives 7.
    f.margin = std::max(2, f.line / 2);
    std::string title = m.caption;
    // A line chart has its times on the axis and leaves the date out. The blank is added only
    // after a caption, so a date alone does not start with one.
    if (m.kind != ChartKind::kLine && !m.date.empty()) title += (title.empty() ? "" : " ") + m.date;
    Text(hdc, static_cast<int>((rect.left + rect.right) / 2), rect.top + f.margin / 2, TA_CENTER | TA_TOP, title);
    f.body = RECT{rect.left + f.margin, rect.top + f.line + f.margin, rect.right - f.margin, rect.bottom - f.margin};
    // A rectangle too small for title and margins shows only background and title; the drawing
    // functions rely on a body with some width and height.
    if (f.body.right > f.body.left && f.body.bottom > f.body.top) {
      switch (m.kind) {
        case ChartKind::kPie: DrawPie(f, tools, m, out); break;
        case ChartKind::kBar: DrawBar(f, tools, m, out); break;
        case ChartKind::kLine: DrawLine(f, tools, m, out); break;
      }
    }
    // A font still selected into a DC must not be deleted, so the old one goes back first.
    SelectObject(hdc, old_font);
    DeleteObject(font);
  }
  RestoreDC(hdc, saved);
  return out;
}

}  // namespace charts
