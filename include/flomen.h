// FLOMEN.DLL, the suite's pop-up statistics windows and graphs.
//
// A program hands dwCreatePopup a descriptor (POPUPDESC) naming a device;
// the library polls the device's ports over SNMP (the suite's shared client,
// include/snmpcli.h) on one 1-second timer of the timer service and gives
// the results back:
//   - a statistics pop-up (kind 14) rewrites its two data blocks in place
//     after each poll and calls the response callback of the descriptor
//     with a POPUPRESP naming them; opened, its window shows them as a table;
//   - a graph (kind 1) keeps up to five series of points and draws them into
//     the device context its owner gives (iDrawPopup), or in its own window;
//   - vOpenPopupView shows one table of a hub agent in a window of its own.
// Pop-ups are top-level windows of the host, owned by the descriptor's
// window and gone with it. Handles are 32-bit: a pop-up's high word is
// 0..0x7FFF; a refusal's high word is negative (-code). Every entry does
// nothing for a handle that is 0, refused or gone. The library never reads,
// keeps or shows the write community a descriptor carries. The
// implementation is suite/flomen*.cpp. One thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

constexpr const char* kFlomenModule = "FLOMEN.DLL";

// Export ordinals of FLOMEN.DLL. 10, 13 and 30 are the ones the programs
// call by number; the others are this library's own.
constexpr WORD FLOMEN_ORD_CREATEPOPUP = 10;
constexpr WORD FLOMEN_ORD_SETPOPUPSTATE = 11;
constexpr WORD FLOMEN_ORD_MOVEPOPUP = 12;
constexpr WORD FLOMEN_ORD_DESTROYPOPUP = 13;
constexpr WORD FLOMEN_ORD_DRAWPOPUP = 14;
constexpr WORD FLOMEN_ORD_REMOVEPOPUPSERIES = 15;
constexpr WORD FLOMEN_ORD_PUTPOPUPVALUE = 16;
constexpr WORD FLOMEN_ORD_OPENPOPUPVIEW = 30;

// Pop-up kinds (POPUPDESC wKind).
constexpr WORD POPUP_KIND_GRAPH = 1;
constexpr WORD POPUP_KIND_STATS = 14;

// Graph styles: style word 1, and the bit of style word 3 that a domain
// graph carries.
constexpr WORD POPUP_STYLE_PORTGRAPH = 2;
constexpr WORD POPUP_STYLE_DOMAINGRAPH = 3;
constexpr WORD POPUP_STYLE3_FED = 0x2000;
// Port graph keys (style word 4).
constexpr WORD POPUP_GRAPH_UTIL = 1;
constexpr WORD POPUP_GRAPH_ERRORS = 2;

// Pop-up states (iSetPopupState).
constexpr int POPUP_STATE_OPEN = 1;      // show the pop-up's own window
constexpr int POPUP_STATE_QUIET = 2;     // graphs: sample, draw nothing
constexpr int POPUP_STATE_DRAWING = 3;   // graphs: draw, invalidate the owner at each point

// Refusal codes: a refused handle is (WORD)(-code) << 16.
constexpr int POPUP_ERR_BADDESC = 1;     // no descriptor, unknown kind or style, empty address
constexpr int POPUP_ERR_NOMEM = 2;       // no memory for the pop-up or its blocks
constexpr int POPUP_ERR_NOWINDOW = 3;    // the owner is no window, or the pop-up window failed
constexpr int POPUP_ERR_BADFILE = 4;     // the file names an unknown value
constexpr int POPUP_ERR_FULL = 5;        // a sixth series, or no handle left
constexpr int POPUP_ERR_NOGRAPH = 6;     // adding a series to what is no graph
constexpr int POPUP_ERR_NOTIMER = 7;     // the timer service has no timer left
constexpr int POPUP_ERR_NOCLIENT = 8;    // the SNMP client cannot start

// ---- POPUPDESC: the descriptor of dwCreatePopup (390 bytes) ---------------------
namespace popupdesc {
inline constexpr le::Field hwndOwner{0, 2};
inline constexpr le::Field rect{2, 8};        // left, top, right, bottom (16-bit each)
inline constexpr le::Field dwCallback{10, 4}; // MakeProcInstance of a PopupRespFn
inline constexpr le::Field addr{14, NETADDR_SIZE};
inline constexpr le::Field dwProfileId1{52, 4};
inline constexpr le::Field dwProfileId3{60, 4};
inline constexpr le::Field wKind{68, 2};
inline constexpr le::Field bSlot{74, 1};
inline constexpr le::Field bPort{75, 1};
inline constexpr le::Field wTimeout{122, 2};  // ms; 0: corvan.ini's default
inline constexpr le::Field szReadCommunity{124, 26};
inline constexpr le::Field szWriteCommunity{150, 26};  // never read by the library
inline constexpr le::Field szLabel{176, 26};
inline constexpr le::Field szFile{263, 14};
inline constexpr le::Field wInterval{277, 2}; // seconds; 0: the file's Interval
inline constexpr le::Field wStyle1{381, 2};
inline constexpr le::Field wStyle2{383, 2};
inline constexpr le::Field wStyle3{385, 2};
inline constexpr le::Field wStyle4{387, 2};
inline constexpr std::size_t kSize = 390;
static_assert(rect.end() == dwCallback.offset && dwCallback.end() == addr.offset);
static_assert(addr.end() <= dwProfileId1.offset && dwProfileId3.end() <= wKind.offset);
static_assert(wTimeout.end() == szReadCommunity.offset && szReadCommunity.end() == szWriteCommunity.offset);
static_assert(szWriteCommunity.end() == szLabel.offset && szLabel.end() <= szFile.offset);
static_assert(szFile.end() == wInterval.offset && wInterval.end() <= wStyle1.offset);
static_assert(wStyle1.end() == wStyle2.offset && wStyle3.end() == wStyle4.offset && wStyle4.end() <= kSize);
}  // namespace popupdesc

// ---- POPUPRESP: what a response callback gets --------------------------------
namespace popupresp {
inline constexpr le::Field hConfig{2, 2};  // the configuration block
inline constexpr le::Field hStats{4, 2};   // the statistics block (0: the file lists none)
inline constexpr std::size_t kSize = 6;
static_assert(hStats.end() == kSize);
}  // namespace popupresp

// ---- The pop-up data block (header) and its rows ---------------------------------
namespace popupdata {
inline constexpr le::Field addr{14, NETADDR_SIZE};
inline constexpr le::Field wState{800, 2};     // 1: all values computed
inline constexpr le::Field wRowCount{848, 2};
inline constexpr le::Field hRows{852, 2};
inline constexpr le::Field wValues{854, 2};    // values per row, as the list views read it
inline constexpr le::Field wStride{1386, 2};   // values per row, as the row stride is read
inline constexpr std::size_t kSize = 1388;
static_assert(wRowCount.end() <= hRows.offset && hRows.end() == wValues.offset && wStride.end() == kSize);
inline constexpr WORD kStateRows = 1;
inline constexpr WORD kStateNoData = 2;
}  // namespace popupdata

namespace popuprow {
inline constexpr std::size_t kMaxValues = 12;
inline constexpr std::size_t kTextAt = 30;
inline constexpr std::size_t kTextSize = 20;   // at most 19 characters and a NUL
inline constexpr std::size_t kFloatAt = 270;
constexpr std::size_t Size(std::size_t values) { return 29 * values + 318; }
constexpr le::Field Text(std::size_t i) { return {kTextAt + kTextSize * i, kTextSize}; }
constexpr le::Field Float(std::size_t i) { return {kFloatAt + 4 * i, 4}; }
static_assert(Text(kMaxValues - 1).end() == kFloatAt, "the texts end where the floats begin");
static_assert(Float(kMaxValues - 1).end() <= Size(1), "every row holds all twelve slots");
}  // namespace popuprow

// ---- The view record of vOpenPopupView (273 bytes) ------------------------------
namespace popupview {
inline constexpr le::Field hwndFrame{0, 2};
inline constexpr le::Field addr{10, NETADDR_SIZE};
inline constexpr le::Field szName{108, 27};
inline constexpr le::Field w135{135, 2};
inline constexpr le::Field w149{149, 2};
inline constexpr le::Field w153{153, 2};
inline constexpr le::Field iValue{207, 2};  // -1: read once; 0: again every poll interval
inline constexpr le::Field w263{263, 2};
inline constexpr le::Field w265{265, 2};
inline constexpr std::size_t kSize = 273;
static_assert(addr.end() <= szName.offset && szName.end() == w135.offset && w265.end() <= kSize);
}  // namespace popupview

// ---- Entries -------------------------------------------------------------------

// What a pop-up calls after each poll: (its handle, POPUPRESP, its report
// count). The callers' answer is not used.
using PopupRespFn = BOOL(DWORD, const BYTE*, WORD);

// desc: a POPUPDESC. popup 0: a new pop-up (or a graph with its first
// series). popup a graph's handle: adds the descriptor's series to it and
// answers that handle. A refusal's high word is -code.
DWORD dwCreatePopup(const BYTE* desc, DWORD popup);
void vDestroyPopup(DWORD popup);
// 0 done; -1 no such pop-up or a state it has no meaning for.
int iSetPopupState(DWORD popup, int state);
// Fits a graph to the rectangle of the view's client area. 0 or -1.
int iMovePopup(DWORD popup, HWND view, const RECT* rect);
// Draws a graph (axes, lines, labels) into the DC within its rectangle. 0 or -1.
int iDrawPopup(DWORD popup, HDC dc);
// 0 when the series of that id at that address was removed; -1 otherwise.
int iRemovePopupSeries(DWORD popup, const NETADDR* addr, int series);
// A domain graph's next point of the series: the 32-bit signed value at byte
// 0 of the block.
void vPutPopupValue(DWORD popup, HGLOBAL value, int series);
// Opens (or brings to the top) the table window a view record names.
void vOpenPopupView(const BYTE* record);

using CreatePopupFn = DWORD(const BYTE*, DWORD);
using DestroyPopupFn = void(DWORD);
using SetPopupStateFn = int(DWORD, int);
using MovePopupFn = int(DWORD, HWND, const RECT*);
using DrawPopupFn = int(DWORD, HDC);
using RemovePopupSeriesFn = int(DWORD, const NETADDR*, int);
using PutPopupValueFn = void(DWORD, HGLOBAL, int);
using OpenPopupViewFn = void(const BYTE*);

// ---- For the rest of this project and for tests ---------------------------------
namespace flomen {

// Registers "FLOMEN.DLL" (suite::RegisterBuiltinModules calls this).
void RegisterFlomenModule();

constexpr bool IsRefused(DWORD popup) { return (popup & 0x80000000u) != 0; }
constexpr DWORD Refusal(int code) { return static_cast<DWORD>(static_cast<WORD>(-code)) << 16; }
constexpr int RefusalCode(DWORD popup) { return -static_cast<short>(popup >> 16); }

// The values a [Popup] Config or Stats list names.
enum class Item { kSlot, kPort, kSpeed, kKind, kUtil, kErrors, kRxPkts, kNone };
// A comma-separated list of item names ("slot,port,util"; blanks around a
// name are dropped, case does not matter); nullopt for an unknown name, an
// empty name or more than popuprow::kMaxValues items. An empty list is none.
std::optional<std::vector<Item>> ParseItems(std::string_view list);
// Whether the item is a rate (needs two polls).
constexpr bool IsRate(Item item) { return item == Item::kUtil || item == Item::kErrors || item == Item::kRxPkts; }

// One port's counters at one poll.
struct PortCounters {
  DWORD in_octets = 0;
  DWORD out_octets = 0;
  DWORD in_ucast = 0;
  DWORD in_nucast = 0;
  DWORD in_errors = 0;
  DWORD speed = 0;  // ifSpeed, bits per second
};
// The rates between two polls (agent's sysUpTime in hundredths of a
// second); a rate that cannot be had this poll is nullopt.
struct PortRates {
  std::optional<double> util;    // percent of ifSpeed
  std::optional<double> errors;  // percent of the packets received
  std::optional<double> rxpkts;  // packets received per second
};
PortRates ComputeRates(DWORD uptime0, const PortCounters& c0, DWORD uptime1, const PortCounters& c1);

// Where a graph draws inside the rectangle it was given: the plot area (a
// margin for the scale on the left, the legend on top, the time axis below),
// the top of the value scale for the largest point (1, 2 or 5 times a power
// of ten, at least 1), and the pixel of point k of count (the newest at the
// right edge; max_points across the width). The label of the scale's top
// is the number as it is while it fits the margin in the DC's font, else in
// thousands, millions or billions ("10k", "2M", "1G").
RECT GraphPlotArea(const RECT& rect);
double GraphScale(double largest);
std::string ScaleLabel(HDC dc, double scale);
POINT GraphPoint(const RECT& plot, int k, int count, int max_points, double value, double scale);

// Live pop-ups (tests check that none is left) and the library's timer.
std::size_t LivePopups();
// The window of a pop-up (null for none): tests look at it.
HWND PopupWindow(DWORD popup);
// How many reports a statistics pop-up has made, or points a graph series has.
int ReportCount(DWORD popup);
std::vector<double> SeriesPoints(DWORD popup, int series);
// The rows a view window shows (-1: no such view), and the cell texts.
int ViewRowCount(HWND view);
std::vector<std::vector<std::string>> ViewRows(HWND view);

}  // namespace flomen
