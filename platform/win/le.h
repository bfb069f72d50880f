// Little-endian fields of byte blocks.
//
// Every byte-exact block (request blocks, records, templates) is read and
// written through these accessors, never by casting a block to a struct.
// A layout is a table of named Fields; static_assert the table against the
// sizes the block format gives. The checked forms take the block's size and
// answer false for a field that does not lie inside it.
#pragma once

#include <bit>
#include <cstring>
#include <string_view>

#include "platform/win/codepage.h"
#include "platform/win/windef.h"

namespace le {

// One field of a layout: its byte offset and size.
struct Field {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};

inline BYTE rd8(const void* b, std::size_t off) { return static_cast<const BYTE*>(b)[off]; }
inline WORD rd16(const void* b, std::size_t off) {
  const BYTE* p = static_cast<const BYTE*>(b) + off;
  return static_cast<WORD>(p[0] | (p[1] << 8));
}
inline DWORD rd32(const void* b, std::size_t off) {
  const BYTE* p = static_cast<const BYTE*>(b) + off;
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
inline void wr8(void* b, std::size_t off, BYTE v) { static_cast<BYTE*>(b)[off] = v; }
inline void wr16(void* b, std::size_t off, WORD v) {
  BYTE* p = static_cast<BYTE*>(b) + off;
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
inline void wr32(void* b, std::size_t off, DWORD v) {
  BYTE* p = static_cast<BYTE*>(b) + off;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// A 32-bit IEEE float kept as the four little-endian bytes of its bits.
inline float rdf32(const void* b, std::size_t off) { return std::bit_cast<float>(rd32(b, off)); }
inline void wrf32(void* b, std::size_t off, float v) { wr32(b, off, std::bit_cast<DWORD>(v)); }

// Unsigned value of a field of 1, 2 or 4 bytes (the only sizes integers have
// in blocks); other sizes are a caller's bug.
inline DWORD rdn(const void* b, std::size_t off, std::size_t size) {
  switch (size) {
    case 1: return rd8(b, off);
    case 2: return rd16(b, off);
    case 4: return rd32(b, off);
  }
  return 0;
}
inline void wrn(void* b, std::size_t off, std::size_t size, DWORD v) {
  switch (size) {
    case 1: wr8(b, off, static_cast<BYTE>(v)); break;
    case 2: wr16(b, off, static_cast<WORD>(v)); break;
    case 4: wr32(b, off, v); break;
  }
}

inline DWORD get(const void* b, Field f) { return rdn(b, f.offset, f.size); }
inline void put(void* b, Field f, DWORD v) { wrn(b, f.offset, f.size, v); }
// A float field (4 bytes).
inline float get_float(const void* b, Field f) { return rdf32(b, f.offset); }
inline void put_float(void* b, Field f, float v) { wrf32(b, f.offset, v); }

// A text field: at most f.size - 1 bytes, cut between two characters
// (codepage.h), and a NUL are written; reads stop at the first NUL or the
// end of the field.
inline std::string_view get_text(const void* b, Field f) {
  const char* p = static_cast<const char*>(b) + f.offset;
  std::size_t n = 0;
  while (n < f.size && p[n] != '\0') ++n;
  return {p, n};
}
inline void put_text(void* b, Field f, std::string_view s) {
  if (f.size == 0) return;
  char* p = static_cast<char*>(b) + f.offset;
  const std::size_t n = win::FitText(s, f.size - 1);
  std::memcpy(p, s.data(), n);
  std::memset(p + n, 0, f.size - n);
}

// A bounded view of a block: the checked accessors refuse fields that do
// not lie inside it.
struct Bytes {
  BYTE* data = nullptr;
  std::size_t size = 0;
  bool holds(std::size_t off, std::size_t n) const { return off <= size && n <= size - off; }
  bool holds(Field f) const { return holds(f.offset, f.size); }
  bool read(std::size_t off, std::size_t n, DWORD& out) const {
    if (!holds(off, n) || (n != 1 && n != 2 && n != 4)) return false;
    out = rdn(data, off, n);
    return true;
  }
  bool write(std::size_t off, std::size_t n, DWORD v) const {
    if (!holds(off, n) || (n != 1 && n != 2 && n != 4)) return false;
    wrn(data, off, n, v);
    return true;
  }
};

}  // namespace le
