// Global memory blocks: the handle table, lock counts, allocation origins and
// the leak report. Called by every layer; the suite's tracked memory entries
// wrap GlobalAllocFrom.
#include "platform/win/memory.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win/handle.h"

namespace {

// Blocks live in one table keyed by handle, and the other functions look them up there on each
// call instead of keeping pointers. Beside the table runs a byte total that must equal the sum of
// the block sizes: allocation adds to it, resizing adjusts it, freeing subtracts. An optional
// limit is checked against that total before a block is made or grown. Lock counts decide whether
// a block may be resized.
struct Block {
  std::vector<BYTE> bytes;
  UINT flags = 0;
  UINT locks = 0;
  std::string file;
  int line = 0;
};

struct Heap {
  HandleTable<HGLOBAL, Block> table;
  std::size_t in_use = 0;
  std::size_t limit = 0;
};

Heap& heap() {
  static Heap h;
  return h;
}

bool fits(std::size_t extra) {
  Heap& h = heap();
  return h.limit == 0 || h.in_use + extra <= h.limit;
}

}  // namespace

namespace win {

HGLOBAL GlobalAllocFrom(UINT flags, DWORD size, const char* file, int line) {
  if (size > kGlobalMaxBlock || !fits(size)) return HGLOBAL{};
  auto b = std::make_unique<Block>();
  b->bytes.assign(size, 0);  // always zeroed: contents never depend on the past
  b->flags = flags & ~GMEM_MODIFY;
  b->file = file ? file : "?";
  b->line = line;
  HGLOBAL h = heap().table.Add(std::move(b));
  // Counted only once the table has given a handle, so a failed Add leaves the total as it was.
  if (h) heap().in_use += size;
  return h;
}

std::vector<BlockInfo> GlobalBlocks() {
  std::vector<BlockInfo> out;
  heap().table.ForEach([&](HGLOBAL h, const Block& b) {
    out.push_back({h, static_cast<DWORD>(b.bytes.size()), b.flags, b.locks, b.file, b.line});
  });
  std::sort(out.begin(), out.end(), [](const BlockInfo& a, const BlockInfo& b) { return a.handle < b.handle; });
  return out;
}

std::string GlobalLeakReport(const std::vector<BlockInfo>& blocks) {
  std::string out;
  char line[64];
  for (const BlockInfo& b : blocks) {
    std::snprintf(line, sizeof line, ": %u bytes, handle 0x%04X, flags 0x%04X\n", static_cast<unsigned>(b.size),
                  static_cast<unsigned>(b.handle.raw()), b.flags);
    out += b.file + ":" + std::to_string(b.line) + line;
  }
  return out;
}

std::size_t GlobalBytesInUse() { return heap().in_use; }

void SetGlobalMemoryLimit(std::size_t bytes) { heap().limit = bytes; }

}  // namespace win

HGLOBAL GlobalAlloc(UINT flags, DWORD size, const char* file, int line) {
  return win::GlobalAllocFrom(flags, size, file, line);
}

HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD size, UINT flags) {
  Block* b = heap().table.Get(h);
  if (!b) return HGLOBAL{};
  if (flags & GMEM_MODIFY) {
    // Runs before the lock check: changing this flag does not move the bytes, so a locked block
    // accepts it. The size is ignored.
    b->flags = (b->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    return h;
  }
  if (b->locks != 0 || size > kGlobalMaxBlock) return HGLOBAL{};
  std::size_t old = b->bytes.size();
  // Only the growth is tested: going from 100 to 150 bytes needs room for 50. Shrinking passes
  // even when the total is already over the limit.
  if (size > old && !fits(size - old)) return HGLOBAL{};
  b->bytes.resize(size, 0);
  heap().in_use = heap().in_use - old + size;
  return h;
}

void* GlobalLock(HGLOBAL h) {
  Block* b = heap().table.Get(h);
  if (!b) return nullptr;
  // The count stops at 255, the most that fits the low byte GlobalFlags answers.
  if (b->locks < GMEM_LOCKCOUNT) ++b->locks;
  // A zero-sized block still locks to a valid, unique address.
  if (b->bytes.empty()) b->bytes.reserve(1);
  return b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL h) {
  Block* b = heap().table.Get(h);
  if (!b || b->locks == 0) return FALSE;
  --b->locks;
  return b->locks != 0;
}

DWORD GlobalSize(HGLOBAL h) {
  Block* b = heap().table.Get(h);
  return b ? static_cast<DWORD>(b->bytes.size()) : 0;
}

UINT GlobalFlags(HGLOBAL h) {
  Block* b = heap().table.Get(h);
  if (!b) return GMEM_INVALID_HANDLE;
  // A discardable block locked twice answers 0x0102.
  UINT high = (b->flags & GMEM_DISCARDABLE) ? 0x0100 : 0;
  if (b->flags & GMEM_SHARE) high |= GMEM_SHARE;
  return high | b->locks;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  auto b = heap().table.Remove(h);
  if (!b) return h;
  // Remove handed over the block itself, so its size can still be read here; the bytes go when b
  // leaves scope.
  heap().in_use -= b->bytes.size();
  return HGLOBAL{};
}
