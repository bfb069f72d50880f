// The [Popup] section of a pop-up's file and the data blocks of FLOMEN.DLL's
// statistics pop-ups.
//
// [Popup] Interval (seconds, default 10) is the poll interval of a
// descriptor that gives none; Config and Stats list the values of each row
// of the blocks at POPUPRESP bytes 2 and 4 (a file without Stats gives no
// statistics block); Points is how many points a graph keeps (default 60).
// Each block is a header (popupdata) and a rows block of one row per port in
// slot and port order; both are made once, shareable, and rewritten in
// place after every poll, so a handle a program was given stays the same
// block for the pop-up's life. A block is state 1 only when every value of
// every row could be had this poll.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "include/corvan.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/paint.h"
#include "platform/win/procinst.h"
#include "platform/win/profile.h"
#include "platform/win/wndpos.h"
#include "suite/flomenint.h"

namespace flomen {

namespace {

struct ItemName {
  const char* name;
  Item item;
};
constexpr ItemName kItemNames[] = {
    {"slot", Item::kSlot},     {"port", Item::kPort},     {"speed", Item::kSpeed},   {"kind", Item::kKind},
    {"util", Item::kUtil},     {"errors", Item::kErrors}, {"rxpkts", Item::kRxPkts}, {"-", Item::kNone},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

}  // namespace

std::optional<std::vector<Item>> ParseItems(std::string_view list) {
  std::vector<Item> out;
  if (Trim(list).empty()) return out;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view name = Trim(list.substr(0, comma));
    auto it = std::find_if(std::begin(kItemNames), std::end(kItemNames),
                           [&](const ItemName& n) { return SameName(n.name, name); });
    if (it == std::end(kItemNames) || out.size() == popuprow::kMaxValues) return std::nullopt;
    out.push_back(it->item);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace flomen

namespace flomen::detail {

namespace {

constexpr const char* kSection = "Popup";
constexpr int kDefaultInterval = 10;
constexpr int kDefaultPoints = 60;
constexpr int kMaxPoints = 2000;

std::string ReadKey(const std::string& file, const char* key) {
  char buf[256];
  GetPrivateProfileString(kSection, key, "", buf, sizeof buf, file.c_str());
  return buf;
}

void Complain(const std::string& file, const char* key, const std::string& value) {
  const std::string text = "FLOMEN: " + file + " [Popup] " + key + "=" + value +
                           ": values are slot, port, speed, kind, util, errors, rxpkts or -, at most 12\n";
  OutputDebugString(text.c_str());
}

HGLOBAL NewHeader() { return hAllocMem(CVM_SHARE, popupdata::kSize, __FILE__, __LINE__); }

void FreeBlock(DataBlock& b) {
  if (b.rows) vFreeMem(b.rows, __FILE__, __LINE__);
  if (b.header) vFreeMem(b.header, __FILE__, __LINE__);
  b.rows = HGLOBAL{};
  b.header = HGLOBAL{};
  b.row_count = 0;
}

void PutFloat(BYTE* row, std::size_t i, double v) {
  le::put_float(row, popuprow::Float(i), static_cast<float>(v));
}

// Rewrites one block: its header and, when the rows exist, every row.
void Fill(const Popup& p, DataBlock& b, const Sample* now) {
  if (!b.header) return;
  BYTE* h = static_cast<BYTE*>(lpLockMem(b.header, __FILE__, __LINE__));
  if (!h) return;
  const std::size_t v = b.items.size();
  corvan::WriteAddr(h, popupdata::addr.offset, p.target.addr);
  le::put(h, popupdata::wValues, static_cast<DWORD>(v));
  le::put(h, popupdata::wStride, static_cast<DWORD>(v));
  le::put(h, popupdata::hRows, b.rows.raw());
  le::put(h, popupdata::wRowCount, b.row_count);
  bool complete = now != nullptr && b.rows && b.row_count == p.ports.size();
  if (b.rows) {
    BYTE* rows = static_cast<BYTE*>(lpLockMem(b.rows, __FILE__, __LINE__));
    if (rows) {
      const std::size_t stride = popuprow::Size(v);
      for (std::size_t r = 0; r < b.row_count; ++r) {
        BYTE* row = rows + r * stride;
        PortRates rates;
        if (now && p.have_prev && r < now->ports.size() && r < p.prev.ports.size())
          rates = ComputeRates(p.prev.ports[r].uptime, p.prev.ports[r].counters, now->ports[r].uptime,
                               now->ports[r].counters);
        for (std::size_t i = 0; i < v; ++i) {
          std::string text;
          double value = 0;
          if (!ItemValue(b.items[i], p.ports[r], rates, &text, &value)) complete = false;
          le::put_text(row, popuprow::Text(i), text);
          PutFloat(row, i, value);
        }
      }
      vUnlockMem(b.rows, __FILE__, __LINE__);
    } else {
      complete = false;
    }
  }
  le::put(h, popupdata::wState, complete ? popupdata::kStateRows : popupdata::kStateNoData);
  vUnlockMem(b.header, __FILE__, __LINE__);
}

// Gives the block one row per port (rows of a first walk; a later port
// count that differs makes the rows again).
bool SizeRows(DataBlock& b, std::size_t ports) {
  if (b.rows && b.row_count == ports) return true;
  if (b.rows) vFreeMem(b.rows, __FILE__, __LINE__);
  b.rows = HGLOBAL{};
  b.row_count = 0;
  if (ports == 0) return true;
  const DWORD size = static_cast<DWORD>(ports * popuprow::Size(b.items.size()));
  b.rows = hAllocMem(CVM_SHARE, size, __FILE__, __LINE__);
  if (!b.rows) return false;
  b.row_count = static_cast<WORD>(ports);
  return true;
}

}  // namespace

int ReadPopupFile(Popup& p, WORD desc_interval) {
  const char* file = p.file.c_str();
  int interval = desc_interval;
  if (interval == 0) interval = static_cast<int>(GetPrivateProfileInt(kSection, "Interval", kDefaultInterval, file));
  p.interval_s = interval > 0 && interval <= 0xFFFF ? interval : kDefaultInterval;
  if (p.IsGraph()) {
    const int points = static_cast<int>(GetPrivateProfileInt(kSection, "Points", kDefaultPoints, file));
    p.max_points = std::clamp(points, 2, kMaxPoints);
    return 0;
  }
  const std::string config = ReadKey(p.file, "Config");
  const std::string stats = ReadKey(p.file, "Stats");
  auto c = ParseItems(config);
  if (!c || c->empty()) {
    Complain(p.file, "Config", config);
    return POPUP_ERR_BADFILE;
  }
  auto s = ParseItems(stats);
  if (!s) {
    Complain(p.file, "Stats", stats);
    return POPUP_ERR_BADFILE;
  }
  p.config.items = std::move(*c);
  p.stats.items = std::move(*s);
  return 0;
}

bool MakeBlocks(Popup& p) {
  p.config.header = NewHeader();
  if (!p.stats.items.empty()) p.stats.header = NewHeader();
  if (!p.config.header || (!p.stats.items.empty() && !p.stats.header)) {
    FreeBlocks(p);
    return false;
  }
  FillBlocks(p, nullptr);
  return true;
}

void FreeBlocks(Popup& p) {
  FreeBlock(p.config);
  FreeBlock(p.stats);
}

void FillBlocks(Popup& p, const Sample* now) {
  if (!SizeRows(p.config, p.ports.size()) || !SizeRows(p.stats, p.stats.items.empty() ? 0 : p.ports.size())) {
    // No memory for the rows: the blocks say "no data" until a later poll.
    now = nullptr;
  }
  Fill(p, p.config, now);
  Fill(p, p.stats, now);
  if (now) {
    p.prev = *now;
    p.have_prev = true;
  }
}

bool ItemValue(Item item, const Port& port, const PortRates& rates, std::string* text, double* value) {
  char buf[32];
  const auto number = [&](double v, const char* fmt) {
    std::snprintf(buf, sizeof buf, fmt, v);
    *text = buf;
    *value = v;
    return true;
  };
  const auto rate = [&](const std::optional<double>& r) {
    if (!r) {
      text->clear();
      *value = 0;
      return false;
    }
    return number(*r, "%.3f");
  };
  switch (item) {
    case Item::kSlot: return number(port.slot, "%.0f");
    case Item::kPort: return number(port.port, "%.0f");
    case Item::kSpeed: return number(port.speed, "%.0f");
    case Item::kKind:
      *text = port.trunk ? "trunk" : "access";
      *value = 0;
      return true;
    case Item::kUtil: return rate(rates.util);
    case Item::kErrors: return rate(rates.errors);
    case Item::kRxPkts: return rate(rates.rxpkts);
    case Item::kNone: break;
  }
  text->clear();
  *value = 0;
  return true;
}

const char* ItemHeading(Item item) {
  switch (item) {
    case Item::kSlot: return "Slot";
    case Item::kPort: return "Port";
    case Item::kSpeed: return "Mb/s";
    case Item::kKind: return "Link";
    case Item::kUtil: return "Util %";
    case Item::kErrors: return "Error %";
    case Item::kRxPkts: return "Rx pkts/s";
    case Item::kNone: break;
  }
  return "";
}

void Report(DWORD handle) {
  Popup* p = Find(handle);
  if (!p) return;
  ++p->reports;
  BYTE resp[popupresp::kSize] = {};
  le::put(resp, popupresp::hConfig, p->config.header.raw());
  le::put(resp, popupresp::hStats, p->stats.header.raw());
  const WORD count = static_cast<WORD>(p->reports);
  if (IsWindowVisible(p->hwnd)) InvalidateRect(p->hwnd, nullptr, TRUE);
  // The callback may destroy this pop-up: nothing of it is touched after.
  if (auto* fn = ProcFromInstance<PopupRespFn>(p->callback)) fn(handle, resp, count);
}

}  // namespace flomen::detail
