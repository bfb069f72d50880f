// FLOMEN.DLL's graphs: their series (at most five, each taking the lowest
// free id 0..4, as the graph views number them), the points the series keep
// (the last [Popup] Points of them) and the drawing of axes, coloured lines
// and labels into a device context. A port graph's series poll their ports
// (flomenpoll.cpp) and take the utilisation or the error rate as the graph's
// key says; a domain graph's series are fed by vPutPopupValue.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "include/corvan.h"
#include "platform/win/gdi.h"
#include "platform/win/paint.h"
#include "platform/win/wndpos.h"
#include "suite/flomenint.h"

namespace flomen {

namespace {
// Also limits the width of the scale's label, see ScaleLabel.
constexpr int kLeftMargin = 44;
constexpr int kTopMargin = 20;
constexpr int kRightMargin = 10;
constexpr int kBottomMargin = 16;
constexpr int kLabelGap = 2;  // from the edge to the scale's labels, and from them to the axis
}  // namespace

RECT GraphPlotArea(const RECT& r) {
  RECT plot{r.left + kLeftMargin, r.top + kTopMargin, r.right - kRightMargin, r.bottom - kBottomMargin};
  // When the margins would leave less than 10 pixels either way, the whole rectangle becomes the
  // plot and the labels are drawn over it.
  if (plot.right - plot.left < 10 || plot.bottom - plot.top < 10) return r;
  return plot;
}

// Tries the units from the smallest up and keeps the first text that fits the 40 pixels left of
// the axis (44 less two gaps of 2). If 5000000 is too wide it tries 5000k, then 5M.
std::string ScaleLabel(HDC dc, double scale) {
  static constexpr struct {
    double unit;
    const char* suffix;
  } kUnits[] = {{1, ""}, {1e3, "k"}, {1e6, "M"}, {1e9, "G"}};
  char text[32] = "";
  for (const auto& u : kUnits) {
    // A unit above the scale would round the label down, 200 in k to "0k", so the last text is
    // kept even if it is too wide.
    if (u.unit > 1 && scale < u.unit) break;
    std::snprintf(text, sizeof text, "%.0f%s", scale / u.unit, u.suffix);
    SIZE ext{};
    GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &ext);
    if (ext.cx <= kLeftMargin - 2 * kLabelGap) break;
  }
  return text;
}

// Rounds up to the next 1, 2 or 5 times a power of ten: for 37, p is 10 and the answer 50; for 70
// it is 100. So the axis does not change with each small move of the peak.
double GraphScale(double largest) {
  // Written as a negation so that NaN also ends here, before the logarithm.
  if (!(largest > 1)) return 1;
  double p = std::pow(10.0, std::floor(std::log10(largest)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (largest <= m * p) return m * p;
  return 10 * p;
}

// The newest point sits on the right edge and older ones step left, so a graph that is still
// filling grows from the right. With a plot 590 wide and max_points 60 a step is 10 pixels: of 3
// points, k = 0 lies 20 pixels from the edge.
POINT GraphPoint(const RECT& plot, int k, int count, int max_points, double value, double scale) {
  const int width = plot.right - plot.left;
  const int height = plot.bottom - plot.top;
  const int steps = std::max(1, max_points - 1);
  const int from_right = count - 1 - k;
  // Negative values land on the base line and values above the scale on the top edge, so no line
  // leaves the plot.
  const double v = std::clamp(value / scale, 0.0, 1.0);
  return POINT{plot.right - static_cast<LONG>(std::lround(static_cast<double>(from_right) * width / steps)),
               plot.bottom - static_cast<LONG>(std::lround(v * height))};
}

}  // namespace flomen

namespace flomen::detail {

COLORREF SeriesColor(int i) {
  static constexpr COLORREF kColors[kMaxSeries] = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(192, 0, 192),
                                                   RGB(0, 128, 128)};
  return kColors[static_cast<std::size_t>(i) % kMaxSeries];
}

// Returns the new series' id, or a negated POPUP_ERR code. The series is built aside and moved in
// last, so a refusal leaves the graph as it was.
int AddSeries(Popup& p, const BYTE* d) {
  int id = -1;
  for (int i = 0; i < kMaxSeries && id < 0; ++i)
    if (!p.series[i].used) id = i;
  if (id < 0) return -POPUP_ERR_FULL;
  // Shared by all graphs, so a series that takes over a freed id still gets a serial of its own.
  static DWORD serials = 0;
  Series s;
  s.used = true;
  s.serial = ++serials;
  s.target.addr = corvan::ReadAddr(d, popupdesc::addr.offset);
  s.target.community = std::string(le::get_text(d, popupdesc::szReadCommunity));
  s.target.timeout_ms = static_cast<WORD>(le::get(d, popupdesc::wTimeout));
  s.slot = static_cast<BYTE>(le::get(d, popupdesc::bSlot));
  s.port = static_cast<BYTE>(le::get(d, popupdesc::bPort));
  s.label = std::string(le::get_text(d, popupdesc::szLabel));
  if (!p.IsFedGraph() && bIsAddrEmpty(&s.target.addr)) return -POPUP_ERR_BADDESC;
  p.series[id] = std::move(s);
  return id;
}

void AddPoint(Popup& p, int series, double value) {
  Series& s = p.series[series];
  s.points.push_back(value);
  while (s.points.size() > static_cast<std::size_t>(p.max_points)) s.points.pop_front();
  // The view and the pop-up's own window can both show the graph, so each is invalidated on its
  // own condition.
  if (p.state == POPUP_STATE_DRAWING && IsWindow(p.view)) InvalidateRect(p.view, &p.rect, TRUE);
  if (IsWindowVisible(p.hwnd)) InvalidateRect(p.hwnd, nullptr, TRUE);
}

void DrawGraph(const Popup& p, HDC dc, const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const RECT plot = GraphPlotArea(rect);
  // Saves the caller's pen, colours and background mode; RestoreDC puts them back.
  const int saved = SaveDC(dc);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &plot, white);
  DeleteObject(white);

  double largest = 0;
  // One scale for all series, so their lines can be compared. Removed series hold no points and do
  // not count.
  for (const Series& s : p.series)
    for (double v : s.points) largest = std::max(largest, v);
  const double scale = GraphScale(largest);

  SetBkMode(dc, TRANSPARENT);
  HPEN axis = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SelectObject(dc, axis);
  MoveTo(dc, plot.left, plot.top);
  LineTo(dc, plot.left, plot.bottom);
  LineTo(dc, plot.right, plot.bottom);
  const std::string top = ScaleLabel(dc, scale);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, rect.left + kLabelGap, plot.top, top.c_str(), static_cast<int>(top.size()));
  TextOut(dc, rect.left + kLabelGap, plot.bottom - 12, "0", 1);

  int legend_x = plot.left;
  for (int i = 0; i < kMaxSeries; ++i) {
    const Series& s = p.series[i];
    if (!s.used) continue;
    HPEN pen = CreatePen(PS_SOLID, 1, SeriesColor(i));
    SelectObject(dc, pen);
    const int count = static_cast<int>(s.points.size());
    std::vector<POINT> pts;
    for (int k = 0; k < count; ++k)
      pts.push_back(GraphPoint(plot, k, count, p.max_points, s.points[static_cast<std::size_t>(k)], scale));
    // A line needs two points, so a lone one gets a neighbour one pixel to the right and shows as
    // a dot.
    if (count == 1) pts.push_back(POINT{pts[0].x + 1, pts[0].y});
    if (pts.size() >= 2) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
    // Puts the axis pen back first, because a pen must not be deleted while it is selected.
    SelectObject(dc, axis);
    DeleteObject(pen);
    SetTextColor(dc, SeriesColor(i));
    const std::string label = s.label.empty() ? "Series " + std::to_string(i + 1) : s.label;
    TextOut(dc, legend_x, rect.top + 2, label.c_str(), static_cast<int>(label.size()));
    SIZE ext{};
    GetTextExtentPoint(dc, label.c_str(), static_cast<int>(label.size()), &ext);
    // The next label starts 12 pixels after the end of this one.
    legend_x += static_cast<int>(ext.cx) + 12;
  }
  // Restoring deselects the axis pen, so it has to come before the delete.
  RestoreDC(dc, saved);
  DeleteObject(axis);
}

}  // namespace flomen::detail
