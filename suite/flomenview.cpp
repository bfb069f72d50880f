// vOpenPopupView: one table of a hub agent in a window of its own, titled
// "<name> - <address>" and owned by the record's frame.
//
// The agent is identified through "KELPIE.DLL" (polled on the library's one
// timer); the view's section of etc/flomen.ini names the table for the
// agent's type name ([SecurityProfile] Q700=q7GxpAuthCfgTable). The table's
// readable columns are walked over the suite's SNMP client and shown with
// the enumeration labels of mibs/, each column under the header text and in
// the width that the table's own section of flomen.ini gives it
// ([q7GxpAuthStatusTable] q7GxpAuthStatusBrdIndx=Slot,5: the width in
// average characters of the view's font; a column without a key shows its
// object name), a value cut at its column's edge; the window widens to its
// columns, up to the screen's width. The read community is the device
// database's, else the suite's default one, for the identification too. A
// record value of -1 reads the table once (a read that failed is tried
// again at the next interval), 0 again every poll interval of the device
// (PLENOR's, else 10 seconds). Opening a view that is open
// already brings its window to the top. Closing the window ends the view.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "include/kelpie.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "suite/flomenint.h"

namespace flomen::detail {
namespace {

constexpr const char* kViewClass = "FlomenView";
constexpr const char* kViewFile = "flomen.ini";
constexpr int kDefaultInterval = 10;
constexpr int kIdentifySeconds = 30;  // the lookup is given up after this
constexpr int kDefaultColumnChars = 14;
constexpr int kMargin = 4;     // pixels left of the first column and between two
constexpr int kMinWidth = 560;  // the window's first width

// A column as the view shows it.
struct Column {
  const mib::Object* object = nullptr;
  std::string header;
  int chars = kDefaultColumnChars;
};

struct View {
  HWND hwnd;
  NETADDR addr{};
  std::string name;
  int value = -1;
  Target target;
  int interval_s = kDefaultInterval;
  int countdown = 0;
  // Identification.
  HINSTANCE kelpie;
  GetProfileInfoFn* get_profile = nullptr;
  int lookup = 0;
  int identify_left = kIdentifySeconds;
  HGLOBAL request;
  // The table.
  std::vector<Column> columns;
  std::vector<std::vector<std::string>> rows;
  std::string status;
  snmpcli::Handle walk = 0;
  bool read_once = false;
};

std::vector<std::unique_ptr<View>>& Views() {
  static std::vector<std::unique_ptr<View>> v;
  return v;
}

View* ViewOf(HWND hwnd) {
  for (auto& v : Views())
    if (v->hwnd == hwnd) return v.get();
  return nullptr;
}

void EndIdentification(View& v) {
  if (v.lookup > 0) {
    if (auto* cancel = win::GetProc<void(int)>(v.kelpie, "vCancelProfileInfo")) cancel(v.lookup);
  }
  v.lookup = 0;
  if (v.request) vFreeMem(v.request, __FILE__, __LINE__);
  v.request = HGLOBAL{};
  if (v.kelpie) FreeLibrary(v.kelpie);
  v.kelpie = HINSTANCE{};
  v.get_profile = nullptr;
}

void SetStatus(View& v, std::string text) {
  v.status = std::move(text);
  InvalidateRect(v.hwnd, nullptr, TRUE);
}

std::string ValueText(const mib::Object& col, const snmpcli::Binding& b) {
  char buf[64];
  switch (b.tag) {
    case snmp::tag::kInteger: {
      const std::string_view label = col.LabelName(static_cast<std::int32_t>(b.num));
      if (!label.empty()) return std::string(label);
      return std::to_string(b.num);
    }
    case snmp::tag::kCounter:
    case snmp::tag::kGauge:
    case snmp::tag::kTimeTicks: return std::to_string(b.num);
    case snmp::tag::kIpAddress:
      if (b.bytes.size() == 4) {
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", b.bytes[0], b.bytes[1], b.bytes[2], b.bytes[3]);
        return buf;
      }
      break;
    case snmp::tag::kOid: return snmp::OidToText(b.oid);
    case snmp::tag::kNull: return "";
    default: break;
  }
  const bool text = std::all_of(b.bytes.begin(), b.bytes.end(), [](BYTE c) { return c >= 0x20 && c < 0x7F; });
  if (text && col.syntax != mib::Syntax::kMacAddress && col.syntax != mib::Syntax::kPhysAddress)
    return std::string(b.bytes.begin(), b.bytes.end());
  std::string out;
  for (std::size_t i = 0; i < b.bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? ":%02X" : "%02X", b.bytes[i]);
    out += buf;
  }
  return out;
}

void StartWalk(View& v) {
  if (v.walk || v.columns.empty()) return;
  std::vector<std::vector<std::uint32_t>> names;
  for (const Column& c : v.columns) names.push_back(c.object->oid);
  snmpcli::Target t;
  t.addr = v.target.addr;
  t.community = v.target.community;
  if (v.target.timeout_ms) t.timeout_ms = v.target.timeout_ms;
  const HWND hwnd = v.hwnd;
  v.walk = snmpcli::Walk(t, std::move(names), [hwnd](const snmpcli::Result& r) {
    View* view = ViewOf(hwnd);
    if (!view) return;
    view->walk = 0;
    if (r.status != snmpcli::Status::Ok) {
      SetStatus(*view, "The agent does not answer.");
      return;
    }
    const std::size_t n = view->columns.size();
    view->rows.clear();
    for (std::size_t i = 0; i + n <= r.bindings.size(); i += n) {
      std::vector<std::string> row;
      for (std::size_t c = 0; c < n; ++c) row.push_back(ValueText(*view->columns[c].object, r.bindings[i + c]));
      view->rows.push_back(std::move(row));
    }
    view->read_once = true;
    SetStatus(*view, view->rows.empty() ? "The table is empty." : "");
  });
  if (!v.walk) SetStatus(v, "The agent cannot be asked.");
}

// The header and width of a table's column: "header,width" under the
// column's name in the table's section.
Column ColumnOf(const char* table, const mib::Object& object) {
  Column c;
  c.object = &object;
  c.header = object.name;
  char value[80] = {};
  GetPrivateProfileString(table, object.name.c_str(), "", value, sizeof value, kViewFile);
  const std::string text = value;
  const std::size_t comma = text.rfind(',');
  const std::string header = text.substr(0, comma);
  if (!header.empty()) c.header = header;
  if (comma != std::string::npos) {
    const int chars = std::atoi(text.c_str() + comma + 1);
    if (chars > 0 && chars <= 200) c.chars = chars;
  }
  return c;
}

int AverageCharWidth(HWND hwnd) {
  HDC dc = GetDC(hwnd);
  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(hwnd, dc);
  return std::max(1, static_cast<int>(tm.tmAveCharWidth));
}

int ColumnsWidth(const View& v, int char_width) {
  int width = kMargin;
  for (const Column& c : v.columns) width += c.chars * char_width + kMargin;
  return width;
}

// Widens the window until its client area holds every column (never
// narrower than it is, never wider than the screen).
void FitToColumns(View& v) {
  RECT client{}, frame{};
  GetClientRect(v.hwnd, &client);
  GetWindowRect(v.hwnd, &frame);
  const int wanted = ColumnsWidth(v, AverageCharWidth(v.hwnd));
  if (wanted <= client.right - client.left) return;
  const int outer = frame.right - frame.left + wanted - (client.right - client.left);
  const int width = std::min(outer, std::max(kMinWidth, GetSystemMetrics(SM_CXSCREEN)));
  SetWindowPos(v.hwnd, HWND{}, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The agent's type is known: find the view's table for it.
void Identified(View& v, const std::string& type) {
  char table[64];
  GetPrivateProfileString(v.name.c_str(), type.c_str(), "", table, sizeof table, kViewFile);
  std::string error;
  mib::LoadShippedDefinitions(&error);
  const mib::Object* t = mib::Definitions().Find(table);
  if (!table[0] || !t || t->kind != mib::Kind::kTable) {
    SetStatus(v, std::string("No ") + v.name + " table for agents of type " + type + ".");
    return;
  }
  v.columns.clear();
  for (const mib::Object* c : t->columns)
    if (c && c->access != mib::Access::kNotAccessible && c->access != mib::Access::kWriteOnly)
      v.columns.push_back(ColumnOf(table, *c));
  FitToColumns(v);
  SetStatus(v, "Reading " + std::string(table) + "...");
  StartWalk(v);
}

void PollIdentification(View& v) {
  HGLOBAL result;
  const int rc = v.get_profile(v.lookup, &result);
  if (rc == KP_PENDING && --v.identify_left > 0) return;
  std::string type;
  if (rc == 0) {
    win::GlobalLockGuard g(result);
    if (g && le::get(g.data(), profileresult::wCount) > 0)
      type = std::string(le::get_text(g.data() + profileresult::kRecordsAt, profileresult::szTypeName));
  }
  if (result) vFreeMem(result, __FILE__, __LINE__);
  if (rc != KP_PENDING) v.lookup = 0;  // the lookup has ended by itself
  EndIdentification(v);
  if (type.empty()) {
    SetStatus(v, "Cannot identify the agent.");
    return;
  }
  Identified(v, type);
}

void StartIdentification(View& v) {
  v.kelpie = LoadLibrary(kKelpieModule);
  auto* request = v.kelpie.raw() >= HINSTANCE_ERROR ? win::GetProc<RequestProfileInfoFn>(v.kelpie, "iRequestProfileInfo")
                                                    : nullptr;
  v.get_profile = request ? win::GetProc<GetProfileInfoFn>(v.kelpie, "iGetProfileInfo") : nullptr;
  if (!request || !v.get_profile) {
    if (v.kelpie.raw() < HINSTANCE_ERROR) v.kelpie = HINSTANCE{};
    EndIdentification(v);
    SetStatus(v, std::string("Cannot identify the agent: ") + kKelpieModule + " is missing.");
    return;
  }
  v.request = hAllocMem(CVM_SHARE, profilereq::kSize, __FILE__, __LINE__);
  if (BYTE* r = static_cast<BYTE*>(lpLockMem(v.request, __FILE__, __LINE__))) {
    le::put(r, profilereq::hwndClient, v.hwnd.raw());
    le::put(r, profilereq::wVersion, 1);
    corvan::WriteAddr(r, profilereq::addr.offset, v.addr);
    le::put(r, profilereq::wSelector, 3);
    le::put_text(r, profilereq::szCommunity, v.target.community);
    vUnlockMem(v.request, __FILE__, __LINE__);
  }
  v.lookup = v.request ? request("FLOMEN", v.request) : -1;
  if (v.lookup <= 0) {
    v.lookup = 0;
    EndIdentification(v);
    SetStatus(v, "Cannot identify the agent.");
    return;
  }
  SetStatus(v, "Identifying the agent...");
}

void Forget(HWND hwnd) {
  auto& views = Views();
  auto it = std::find_if(views.begin(), views.end(), [&](const auto& v) { return v->hwnd == hwnd; });
  if (it == views.end()) return;
  std::unique_ptr<View> v = std::move(*it);
  views.erase(it);
  if (v->walk) snmpcli::Cancel(v->walk);
  EndIdentification(*v);
  ReleaseTimer();
}

void Paint(View& v, HDC dc, const RECT& rect) {
  SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const int line = tm.tmHeight + tm.tmExternalLeading + 2;
  const int char_width = std::max(1, static_cast<int>(tm.tmAveCharWidth));
  int y = rect.top + 4;
  const int n = static_cast<int>(v.columns.size());
  // Each text stays inside its column.
  const auto cell = [&](int c, int top, const std::string& text) {
    int left = rect.left + kMargin;
    for (int k = 0; k < c; ++k) left += v.columns[k].chars * char_width + kMargin;
    const RECT box{left, top, left + v.columns[c].chars * char_width, top + line};
    ExtTextOut(dc, left, top, ETO_CLIPPED, &box, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  };
  SetTextColor(dc, RGB(0, 0, 128));
  for (int c = 0; c < n; ++c) cell(c, y, v.columns[c].header);
  if (n) y += line;
  SetTextColor(dc, RGB(0, 0, 0));
  if (!v.status.empty()) {
    TextOut(dc, rect.left + kMargin, y, v.status.c_str(), static_cast<int>(v.status.size()));
    y += line;
  }
  for (const auto& row : v.rows) {
    if (y >= rect.bottom) break;
    for (int c = 0; c < n && c < static_cast<int>(row.size()); ++c) cell(c, y, row[c]);
    y += line;
  }
}

LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (View* v = ViewOf(hwnd)) {
        RECT client{};
        GetClientRect(hwnd, &client);
        Paint(*v, dc, client);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY: Forget(hwnd); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterViewClass() {
  WNDCLASS probe;
  if (GetClassInfo(HINSTANCE{}, kViewClass, &probe)) return true;
  WNDCLASS wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ViewProc;
  wc.hbrBackground = win::FromObj<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kViewClass;
  return RegisterClass(&wc) != 0;
}

}  // namespace

void TickViews() {
  for (HWND hwnd : [] {
         std::vector<HWND> out;
         for (auto& v : Views()) out.push_back(v->hwnd);
         return out;
       }()) {
    View* v = ViewOf(hwnd);
    if (!v) continue;
    if (v->lookup > 0) {
      PollIdentification(*v);
      continue;
    }
    // Value 0 reads again every interval; -1 only until one read succeeded.
    if (v->columns.empty() || (v->value != 0 && v->read_once)) continue;
    if (--v->countdown > 0) continue;
    v->countdown = v->interval_s;
    StartWalk(*v);
  }
}

std::size_t LiveViews() { return Views().size(); }

void CloseAllViews() {
  while (!Views().empty()) DestroyWindow(Views().front()->hwnd);
}

}  // namespace flomen::detail

void vOpenPopupView(const BYTE* record) {
  using namespace flomen::detail;
  if (!record) return;
  const HWND frame{static_cast<WORD>(le::get(record, popupview::hwndFrame))};
  const NETADDR addr = corvan::ReadAddr(record, popupview::addr.offset);
  const std::string name(le::get_text(record, popupview::szName));
  if (name.empty() || bIsAddrEmpty(&addr) || (frame && !IsWindow(frame))) return;
  for (auto& v : Views())
    if (v->name == name && bIsAddrEqual(&v->addr, &addr)) {
      ShowWindow(v->hwnd, SW_SHOWNORMAL);
      BringWindowToTop(v->hwnd);
      return;
    }
  if (!RegisterViewClass() || !HoldTimer()) return;
  auto view = std::make_unique<View>();
  View& v = *view;
  v.addr = addr;
  v.name = name;
  v.value = static_cast<short>(le::get(record, popupview::iValue));
  v.target.addr = addr;
  char community[PL_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  if (iGetCommunity(&addr, PL_READ, community, &timeout) != PL_OK || !community[0])
    bGetDefaultCommunity(PL_READ, community, sizeof community);
  v.target.community = community;
  v.target.timeout_ms = timeout;
  WORD interval = 0;
  vGetPollInterval(&addr, &interval);
  v.interval_s = interval ? interval : kDefaultInterval;
  v.countdown = v.interval_s;
  const std::string title = name + " - " + corvan::AddrText(addr);
  v.hwnd = CreateWindowEx(0, kViewClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                          kMinWidth, 320, frame, HMENU{}, HINSTANCE{}, nullptr);
  if (!v.hwnd) {
    ReleaseTimer();
    return;
  }
  Views().push_back(std::move(view));
  StartIdentification(v);
}

namespace flomen {

int ViewRowCount(HWND view) {
  const detail::View* v = detail::ViewOf(view);
  return v ? static_cast<int>(v->rows.size()) : -1;
}

std::vector<std::vector<std::string>> ViewRows(HWND view) {
  const detail::View* v = detail::ViewOf(view);
  return v ? v->rows : std::vector<std::vector<std::string>>{};
}

}  // namespace flomen
