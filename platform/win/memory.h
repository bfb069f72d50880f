// Global memory: movable blocks handed around by 16-bit handle.
//
// A block has flags (moveable, zero-init, shareable), a size and a lock
// count; its address is valid only while it is locked. Unlock answers
// nonzero while the block is still locked by someone else. Every block
// remembers the source file and line that allocated it, so a test or a
// program at exit can name each block that was never freed. A locked block
// cannot be resized (its address must stay put). One thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// The largest block one call may ask for (the old platform's limit).
constexpr DWORD kGlobalMaxBlock = 0x00FF0000;

// The default arguments name the caller's file and line (a builtin of both
// compilers we build with).
HGLOBAL GlobalAlloc(UINT flags, DWORD size, const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Resizes an unlocked block (or, with GMEM_MODIFY, changes only its
// discardable flag). New bytes are zero. Answers the handle, or null.
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD size, UINT flags);
void* GlobalLock(HGLOBAL h);
// Nonzero while the block is still locked after this unlock.
BOOL GlobalUnlock(HGLOBAL h);
DWORD GlobalSize(HGLOBAL h);
// Allocation flags in the high byte, lock count in the low byte;
// GMEM_INVALID_HANDLE for a handle that is no block.
UINT GlobalFlags(HGLOBAL h);
// Null when freed; the handle itself when it was no block.
HGLOBAL GlobalFree(HGLOBAL h);

namespace win {

// GlobalAlloc with the caller's own file and line (the suite's tracked memory).
HGLOBAL GlobalAllocFrom(UINT flags, DWORD size, const char* file, int line);

struct BlockInfo {
  HGLOBAL handle;
  DWORD size;
  UINT flags;
  UINT locks;
  std::string file;
  int line;
};

// Every live block, in handle order.
std::vector<BlockInfo> GlobalBlocks();
// One line per live block: "file:line: N bytes, handle 0xHHHH, flags 0xFFFF".
std::string GlobalLeakReport(const std::vector<BlockInfo>& blocks);
// Total bytes the live blocks hold.
std::size_t GlobalBytesInUse();
// Makes allocations fail once the live blocks would hold more than `bytes`
// (0 lifts the limit). For tests of out-of-memory paths.
void SetGlobalMemoryLimit(std::size_t bytes);

// A lock held for one scope. data() is null when the handle was no block.
class GlobalLockGuard {
 public:
  explicit GlobalLockGuard(HGLOBAL h) : h_(h), p_(static_cast<BYTE*>(GlobalLock(h))) {}
  ~GlobalLockGuard() {
    if (p_) GlobalUnlock(h_);
  }
  GlobalLockGuard(const GlobalLockGuard&) = delete;
  GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
  BYTE* data() const { return p_; }
  DWORD size() const { return p_ ? GlobalSize(h_) : 0; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  BYTE* p_;
};

}  // namespace win
