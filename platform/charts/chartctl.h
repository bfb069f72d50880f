// The chart controls "Pie Control", "Line Control" and "Bar Control":
// embeddable objects that draw a chart of the data handed to them.
//
// RegisterChartControls puts the three classes into the class registration
// table (regdb.h) under their ProgIDs, with misc status 0x20180 (set the
// client site first, activate when visible, inside-out) and the function
// that makes each; a container then creates them by class id. A control
// offers IOleObject (client site, verbs, close, extent, misc status),
// IViewObject (drawing into a DC and rectangle), windowless in-place
// activation (IOleInPlaceObject), IOleControl, IDataObject (a data advise),
// IConnectionPointContainer (the property-notify sink only) and
// IProvideClassInfo, and IDispatch with the properties BackColor (-501),
// ForeColor (-513), Caption (-518) and Font (-512, a font dispatch), and
// method 2: one I2 argument, the handle of a CHARTDATA block
// (chartdata.h), answered with I2 0 once the block was read. The method
// copies the items, the date text and the line points out of the blocks, so
// the control redraws from its own copy at any time; the caller keeps and
// frees the blocks. Every change tells the view and data advise sinks and
// the property-notify sinks. One thread only.
#pragma once

#include <cstddef>

#include "platform/charts/chartdraw.h"
#include "platform/win/oleidl.h"

namespace charts {

inline constexpr const char* kPieName = "Pie Control";
inline constexpr const char* kLineName = "Line Control";
inline constexpr const char* kBarName = "Bar Control";
inline constexpr const char* kPieProgId = "CorvanChart.PieCtrl.1";
inline constexpr const char* kLineProgId = "CorvanChart.LineCtrl.1";
inline constexpr const char* kBarProgId = "CorvanChart.BarCtrl.1";
// {6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7A01} and the two after it.
inline constexpr CLSID kPieClsid{0x6F1C2A41, 0x3B8E, 0x4D52, {0x9A, 0x17, 0x5C, 0x0E, 0x8B, 0x2D, 0x7A, 0x01}};
inline constexpr CLSID kLineClsid{0x6F1C2A41, 0x3B8E, 0x4D52, {0x9A, 0x17, 0x5C, 0x0E, 0x8B, 0x2D, 0x7A, 0x02}};
inline constexpr CLSID kBarClsid{0x6F1C2A41, 0x3B8E, 0x4D52, {0x9A, 0x17, 0x5C, 0x0E, 0x8B, 0x2D, 0x7A, 0x03}};

inline constexpr DWORD kChartMiscStatus =
    OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT;  // 0x20180
// The method that takes a CHARTDATA handle.
inline constexpr DISPID kDispChartData = 2;
// The extent a new control reports, HIMETRIC: 4 x 2 inches.
inline constexpr SIZE kDefaultExtent{10160, 5080};

// Registers the three classes (again: the same entries).
void RegisterChartControls();

// A new control of a kind, answered as iid.
HRESULT NewChartControl(ChartKind kind, REFIID iid, void** out);

// What a control object holds now (its properties and its copy of the
// data), null when the object is no chart control.
const ChartModel* ChartModelOf(IUnknown* control);

// Control objects alive (tests check that none leak).
std::size_t LiveChartControls();

}  // namespace charts
