// LEXBANK.DLL: option tables from lexbank.ini. See include/lexbank.h.
#include "include/lexbank.h"

#include <cstring>

#include "include/corvan.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"

// Builds a memory block with two text patterns, slot and port, from the kLexbankFile section named
// after an agent's type descriptor and an option id, such as "1.3.6:4", and later fills a number
// into one of them. The descriptor is read as dotted text to form the section name;
// OidToDescriptor packs an OID the other way. The caller owns the handle until it passes it to
// vFreeOptionTable, and finds a null handle when loading fails. Formatting takes the same handle
// and appends to the text already in the caller's buffer.
void vLoadOptionTable(const BYTE* descriptor, WORD id, HGLOBAL* table) {
  if (!table) return;
  *table = HGLOBAL{};
  if (!descriptor) return;
  const std::string oid = lexbank::DescriptorOid(descriptor);
  if (oid.empty()) return;
  const std::string section = oid + ":" + std::to_string(id);
  char slot[lexbank::table::szSlot.size];
  char port[lexbank::table::szPort.size];
  // A section without both keys is no table.
  GetPrivateProfileString(section.c_str(), "Slot", "", slot, sizeof slot, kLexbankFile);
  GetPrivateProfileString(section.c_str(), "Port", "", port, sizeof port, kLexbankFile);
  if (!slot[0] || !port[0]) return;
  HGLOBAL h = hAllocMem(0x42, lexbank::table::kSize, __FILE__, __LINE__);
  if (!h) return;
  BYTE* b = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  if (!b) {
    vFreeMem(h, __FILE__, __LINE__);
    return;
  }
  std::memcpy(b + lexbank::table::descriptor.offset, descriptor, LB_DESCRIPTOR_SIZE);
  le::put(b, lexbank::table::wId, id);
  le::put_text(b, lexbank::table::szSlot, slot);
  le::put_text(b, lexbank::table::szPort, port);
  vUnlockMem(h, __FILE__, __LINE__);
  *table = h;
}

// Appends to the text in out after one space, so out must hold a string on entry, if only an empty
// one. With size 8, "Slot" plus "12" gives "Slot 12" and just fits with its NUL; longer results
// are cut to size - 1 bytes. When the table gives no text, out stays as it was.
void vFormatOptionText(HGLOBAL table, int cls, int /*style*/, unsigned value, int /*reserved*/, int size,
                       char* out) {
  if (!out || size <= 0) return;
  std::string text;
  if (!lexbank::OptionText(table, cls, value, &text)) return;
  std::string s(out, strnlen(out, static_cast<std::size_t>(size)));
  if (!s.empty()) s += ' ';
  s += text;
  if (s.size() > static_cast<std::size_t>(size - 1)) s.resize(static_cast<std::size_t>(size - 1));
  std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
}

void vFreeOptionTable(HGLOBAL table) {
  if (table) vFreeMem(table, __FILE__, __LINE__);
}

namespace lexbank {

// Reads little-endian 16-bit words: bytes 01 00 03 00 06 00 and then zeros give "1.3.6". A
// descriptor filled to its end needs no zero word to close it.
std::string DescriptorOid(const BYTE* descriptor) {
  std::string out;
  for (std::size_t i = 0; i + 2 <= LB_DESCRIPTOR_SIZE; i += 2) {
    const unsigned v = descriptor[i] | (descriptor[i + 1] << 8);
    if (v == 0 && i >= 4) break;  // the first two may be 0 ("0.0"); later a 0 ends it
    if (!out.empty()) out += '.';
    out += std::to_string(v);
  }
  // "0.0" alone (or less) names no type.
  if (out.empty() || out == "0" || out == "0.0") return {};
  return out;
}

// A 0 after the second id is refused because DescriptorOid would stop there. On false the
// descriptor is all zeros.
bool OidToDescriptor(const std::uint32_t* ids, std::size_t count, BYTE* descriptor) {
  std::memset(descriptor, 0, LB_DESCRIPTOR_SIZE);
  // Only an OID that reads back as itself names its type: one cut to its
  // words or its length would name another's.
  if (count > LB_DESCRIPTOR_SIZE / 2) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (ids[i] > 0xFFFF || (ids[i] == 0 && i >= 2)) return false;
  for (std::size_t i = 0; i < count; ++i) le::wr16(descriptor, 2 * i, static_cast<WORD>(ids[i]));
  return true;
}

bool OptionText(HGLOBAL table, int cls, unsigned value, std::string* out) {
  if (!table || !out || (cls != LB_CLASS_PORT && cls != LB_CLASS_SLOT)) return false;
  win::GlobalLockGuard g(table);
  if (!g || g.size() < table::kSize) return false;
  std::string text(le::get_text(g.data(), cls == LB_CLASS_SLOT ? table::szSlot : table::szPort));
  // Only the first "%u" is replaced, and by hand, so other percent signs in the file stay plain
  // text.
  const auto at = text.find("%u");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  *out = text;
  return true;
}

void RegisterLexbankModule() {
  using win::Export;
  win::RegisterModule(kLexbankModule, {
                                          Export("vLoadOptionTable", vLoadOptionTable, 2),
                                          Export("vFormatOptionText", vFormatOptionText, 3),
                                          Export("vFreeOptionTable", vFreeOptionTable, 5),
                                      });
}

}  // namespace lexbank
