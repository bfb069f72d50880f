// The inside of FLOMEN.DLL, shared by its modules: the pop-up record, the
// registry of pop-ups behind their handles, the one timer, the blocks, the
// graphs and the polling. Not for callers: they use include/flomen.h.
//
//   flomen.cpp       entries, handles, the timer window, the module
//   flomenblk.cpp    [Popup] lists and the data blocks
//   flomenrate.cpp   rates between two polls
//   flomenpoll.cpp   the port walk and the counter polls over the SNMP client
//   flomengraph.cpp  series, points and drawing
//   flomenwnd.cpp    the pop-up windows and their painting
//   flomenview.cpp   vOpenPopupView's table windows
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "include/flomen.h"
#include "platform/win/windef.h"

namespace flomen::detail {

// A port the configuration walk found, in slot and port order.
struct Port {
  BYTE slot = 0;
  BYTE port = 0;
  DWORD speed = 0;  // swPortCfgSpeed, Mbit/s
  bool trunk = false;
  DWORD if_index = 0;
};

// One poll's answer for one port: the agent's sysUpTime that came with the
// counters (a poll of many ports goes out in several requests) and them.
struct PortSample {
  DWORD uptime = 0;
  PortCounters counters;
};
struct Sample {
  std::vector<PortSample> ports;
};

// A data block and its rows block, made once and rewritten after each poll.
struct DataBlock {
  std::vector<Item> items;
  HGLOBAL header;
  HGLOBAL rows;
  WORD row_count = 0;
};

// Where a pop-up's SNMP goes.
struct Target {
  NETADDR addr{};
  std::string community;  // read community
  WORD timeout_ms = 0;    // 0: the client's default
};

// A graph series.
struct Series {
  bool used = false;
  DWORD serial = 0;  // a new one for every series added
  Target target;
  BYTE slot = 0;
  BYTE port = 0;
  std::string label;
  DWORD if_index = 0;      // 0 until the walk of its port answered
  bool have_prev = false;  // a poll to take rates from
  DWORD prev_uptime = 0;
  PortCounters prev;
  std::deque<double> points;
  bool busy = false;       // a request is out
};

constexpr int kMaxSeries = 5;

struct Popup {
  DWORD handle = 0;
  HWND hwnd;   // the pop-up's own top-level window
  HWND owner;  // byte 0
  WORD kind = 0;
  Target target;
  std::string file;  // byte 263
  int interval_s = 10;
  int countdown = 0;  // seconds to the next poll
  bool busy = false;  // a walk or a poll is out
  // Statistics pop-ups.
  DWORD callback = 0;  // procedure instance of a PopupRespFn
  bool have_ports = false;
  std::vector<Port> ports;
  DataBlock config;
  DataBlock stats;
  bool have_prev = false;
  Sample prev;
  int reports = 0;
  // Graphs.
  WORD style1 = 0;
  WORD style3 = 0;
  WORD key = 0;
  RECT rect;    // where iDrawPopup draws, in the view's client coordinates
  HWND view;    // the window iMovePopup named (the owner until then)
  int state = POPUP_STATE_DRAWING;
  int max_points = 60;
  Series series[kMaxSeries];

  bool IsGraph() const { return kind == POPUP_KIND_GRAPH; }
  bool IsFedGraph() const { return IsGraph() && style1 == POPUP_STYLE_DOMAINGRAPH; }
  int SeriesCount() const;
};

// ---- flomen.cpp ----
// The live pop-up of a handle, or null (0, refused, gone).
Popup* Find(DWORD handle);
// The pop-up whose window this is, or null.
Popup* FindByWindow(HWND hwnd);
// Forgets the pop-up and frees its blocks; its window is destroyed unless
// it is already going (destroying = true from its WM_NCDESTROY).
void Remove(DWORD handle, bool destroying);
// Every live pop-up's handle, in id order.
std::vector<DWORD> Handles();
// The library's one timer: held while any pop-up or view lives.
bool HoldTimer();
void ReleaseTimer();
// The timer window's procedure calls this every second.
void TickViews();
// A poll of the pop-up that could not even start: answered as a poll
// without answer from the event loop, never inside the caller's call.
void DeferNoAnswer(DWORD handle);

// ---- flomenblk.cpp ----
// Reads the [Popup] keys of the pop-up's file into its blocks' item lists
// and its interval and points; POPUP_ERR_BADFILE for a bad list.
int ReadPopupFile(Popup& p, WORD desc_interval);
// Makes (or remakes, for a new port count) the blocks; false for no memory.
bool MakeBlocks(Popup& p);
void FreeBlocks(Popup& p);
// Rewrites both blocks from the ports and this poll (null: no answer).
void FillBlocks(Popup& p, const Sample* now);
// Text and value of one item of one port; false when it cannot be had.
bool ItemValue(Item item, const Port& port, const PortRates& rates, std::string* text, double* value);
const char* ItemHeading(Item item);
// Counts the report and calls the pop-up's callback with its blocks.
void Report(DWORD handle);

// ---- flomenpoll.cpp ----
// Starts the configuration walk (then a poll) or a poll, as the pop-up
// needs; nothing while one is out.
void StartPoll(Popup& p);
// Starts what one series of a graph needs (its port's interface, then a
// poll), or every series; nothing for a series whose request is out.
void StartSeriesPoll(Popup& p, int series);
void StartSeriesPolls(Popup& p);
// Ends whatever is out for the pop-up (its answers are then dropped).
void CancelRequests(DWORD handle);
// Statistics pop-ups, when an answer arrived.
void OnPorts(DWORD handle, const std::vector<Port>* ports);
void OnSample(DWORD handle, const Sample* sample);
// Series answers carry the series' serial: an answer for a series that was
// removed (and perhaps its id given again) is dropped.
void OnSeriesIndex(DWORD handle, int series, DWORD serial, const DWORD* if_index);
void OnSeriesSample(DWORD handle, int series, DWORD serial, const PortSample* sample);

// ---- flomengraph.cpp ----
int AddSeries(Popup& p, const BYTE* desc);
void AddPoint(Popup& p, int series, double value);
void DrawGraph(const Popup& p, HDC dc, const RECT& rect);
// The colour of series i.
COLORREF SeriesColor(int i);

// ---- flomenwnd.cpp ----
bool RegisterPopupClass();
HWND CreatePopupWindow(HWND owner, const std::string& title);
// Paints a statistics pop-up's table.
void DrawTable(const Popup& p, HDC dc, const RECT& rect);

// ---- flomenview.cpp ----
// Views alive (they hold the timer too).
std::size_t LiveViews();
void CloseAllViews();

}  // namespace flomen::detail
