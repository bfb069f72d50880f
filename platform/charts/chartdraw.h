// Drawing a chart: what a chart control shows, drawn with GDI calls into a
// device context in its device pixels.
//
// The control keeps a ChartModel (its properties and its copy of the chart
// data) and draws it here, the same way for the screen, a print preview
// and paper: the rectangle is in device pixels of the DC, which the caller
// has put into MM_TEXT with both origins at 0; text sizes follow the DC's
// LOGPIXELSY. The back colour fills the rectangle, the fore colour draws
// text and axes, the caption heads the chart (with the date text for pie
// and bar charts), and item i is drawn in colour i of the palette:
//   - pie: a sector per item with a positive value, clockwise from 12
//     o'clock in item order (a sector of less than a pixel of arc is not
//     drawn), and a legend of names and values;
//   - bar: a bar per item, left to right, from a zero line, scaled to the
//     range from min(0, lowest) to max(0, highest), with value ticks and the
//     names under the bars;
//   - line: a polyline per item over time (HH:MM labels, local time), y from
//     min(0, lowest) to the highest value, and a legend;
//   - no data: the caption and the axes only.
// One thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/gdi.h"

namespace charts {

enum class ChartKind { kPie, kLine, kBar };

// The twelve colours of the items, in item order.
inline constexpr std::array<COLORREF, 12> kPalette = {
    RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 160, 0),   RGB(255, 224, 0), RGB(255, 0, 255), RGB(0, 208, 208),
    RGB(128, 0, 0),   RGB(0, 0, 128),   RGB(96, 96, 0),   RGB(128, 0, 128), RGB(0, 112, 112), RGB(255, 128, 0),
};

struct ChartPoint {
  DWORD time = 0;  // seconds since 1970, UTC
  float value = 0;
};

struct ChartItem {
  std::string name;
  float value = 0;
  std::vector<ChartPoint> points;
};

struct ChartFont {
  std::string face = "Arial";
  std::int64_t size_cy = 80000;  // points, in units of 1/10000
  int weight = 400;
  int charset = 0;
  bool italic = false, underline = false, strike = false;
};

struct ChartModel {
  ChartKind kind = ChartKind::kPie;
  COLORREF back = RGB(255, 255, 255);
  COLORREF fore = RGB(0, 0, 0);
  std::string caption;
  ChartFont font;
  std::string date;  // the data's text: the date of the row charted
  std::vector<ChartItem> items;
};

// The places a drawing put things, for whoever wants to check them (the
// tests): the plot area and, per kind, the pie's bounds or the bars.
struct ChartLayout {
  RECT plot;            // pie: the circle's bounds; bar and line: inside the axes
  LONG zero_y = 0;      // bar and line: the device y of value 0
  std::vector<RECT> bars;  // bar: one per item, in item order
};

// Draws the chart into rect (device pixels of hdc, MM_TEXT).
ChartLayout DrawChart(HDC hdc, const RECT& rect, const ChartModel& model);

// Whether the model has anything to draw for its kind: pie, an item with a
// value above 0; bar, any item; line, any point.
bool HasData(const ChartModel& model);

}  // namespace charts
