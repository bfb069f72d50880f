// Hand-made CHARTDATA blocks for the chart tests: row data (a value per
// item, the date text) and line data (a point block per item).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/charts/chartdata.h"
#include "platform/win/memory.h"

namespace chartblock {

struct Item {
  Item(std::string n, float v, std::vector<std::pair<DWORD, float>> p = {})
      : name(std::move(n)), value(v), points(std::move(p)) {}
  std::string name;
  float value = 0;
  std::vector<std::pair<DWORD, float>> points;
};

// A shareable block of `size` bytes holding what fits of a full block with
// the items, `count` as the number of items (the items' own count when
// -1), the kind and the text. Line data gets one point block per item,
// holding its points; `per_item` is the points-per-item field (the most
// points of an item when -1).
// The block and its point blocks, all freed with it.
struct Block {
  HGLOBAL h;
  std::vector<HGLOBAL> points;
  Block() = default;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    for (HGLOBAL p : points) GlobalFree(p);
    if (h) GlobalFree(h);
  }
};

inline void Make(Block& out, const std::vector<Item>& items, WORD kind, const std::string& text,
                 std::size_t size = chartdata::kSize, int count = -1, int per_item = -1) {
  using namespace chartdata;
  out.h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, static_cast<DWORD>(size));
  win::GlobalLockGuard lock(out.h);
  const le::Bytes b{lock.data(), lock.size()};
  std::vector<BYTE> full(kSize, 0);
  BYTE* p = full.data();
  le::put(p, kCount, static_cast<DWORD>(count < 0 ? items.size() : count));
  le::put(p, kKind, kind);
  std::size_t points = 0;
  for (std::size_t i = 0; i < items.size() && i < kMaxItems; ++i) {
    PutFloat(p, ItemField(i, kItemValue), items[i].value);
    le::put_text(p, ItemField(i, kItemName), items[i].name);
    if (kind != kKindLine) continue;
    points = std::max(points, items[i].points.size());
    HGLOBAL ph = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE,
                             static_cast<DWORD>(std::max<std::size_t>(1, items[i].points.size() * kPointSize)));
    out.points.push_back(ph);
    win::GlobalLockGuard pl(ph);
    for (std::size_t k = 0; k < items[i].points.size(); ++k) {
      le::put(pl.data(), PointField(k, kPointTime), items[i].points[k].first);
      PutFloat(pl.data(), PointField(k, kPointValue), items[i].points[k].second);
    }
    le::put(p, ItemField(i, kItemPoints), ph.raw());
  }
  le::put(p, kPointCount, static_cast<DWORD>(per_item < 0 ? points : per_item));
  le::put_text(p, kText, text);
  std::copy(full.begin(), full.begin() + static_cast<long>(std::min(size, kSize)), b.data);
}

}  // namespace chartblock
