// The chart data block CHARTDATA and its point blocks: the layout that the
// statistics table fills and the chart controls read.
//
// One shareable global block of 686 bytes: the number of items (at most
// 12), the kind of data (101: one value per item, for pie and bar charts;
// 0: a series of points per item, for line charts), twelve 54-byte items
// (value, name, the handle of a point block), the points per item and a
// 32-byte text (the date of the row charted). A point block holds 8-byte
// points: sample time (seconds since 1970, UTC) and value. Numbers are
// little-endian, values single-precision floats; every field goes through
// the accessors here, by named offset. Readers take only the fields that
// lie inside the block they were given.
#pragma once

#include <bit>
#include <cstddef>

#include "platform/win/le.h"

namespace chartdata {

using le::Field;

constexpr std::size_t kSize = 686;
constexpr std::size_t kMaxItems = 12;
constexpr std::size_t kItemSize = 54;
constexpr std::size_t kPointSize = 8;

constexpr WORD kKindRow = 101;  // pie and bar data: one value per item
constexpr WORD kKindLine = 0;   // line data: points per item

// CHARTDATA.
constexpr Field kCount{0, 2};
constexpr Field kKind{2, 2};
constexpr Field kItems{4, kMaxItems * kItemSize};
constexpr Field kPointCount{652, 2};
constexpr Field kText{654, 32};

// CHARTITEM, from the item's start.
constexpr Field kItemValue{0, 4};
constexpr Field kItemName{4, 48};
constexpr Field kItemPoints{52, 2};

// CHARTPOINT, from the point's start.
constexpr Field kPointTime{0, 4};
constexpr Field kPointValue{4, 4};

static_assert(kItems.offset == kKind.end());
static_assert(kItems.end() == kPointCount.offset);
static_assert(kPointCount.end() == kText.offset);
static_assert(kText.end() == kSize);
static_assert(kItemValue.end() == kItemName.offset && kItemName.end() == kItemPoints.offset);
static_assert(kItemPoints.end() == kItemSize);
static_assert(kPointTime.end() == kPointValue.offset && kPointValue.end() == kPointSize);

// A field of item i (0 to 11) of the block.
constexpr Field ItemField(std::size_t i, Field f) { return Field{kItems.offset + i * kItemSize + f.offset, f.size}; }
// A field of point k of a point block.
constexpr Field PointField(std::size_t k, Field f) { return Field{k * kPointSize + f.offset, f.size}; }

inline float GetFloat(const void* b, Field f) { return le::get_float(b, f); }
inline void PutFloat(void* b, Field f, float v) { le::put_float(b, f, v); }

}  // namespace chartdata
