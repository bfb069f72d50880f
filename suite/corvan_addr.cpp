// NETADDR records and their two texts, and MAC addresses as text.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "include/corvan.h"

namespace {

// Turns NETADDR records into text and back, compares them, and does the same for MAC addresses.
// The type byte steers everything: type_of reads it, treating a null record as empty, and this
// function says how many body bytes count in a comparison, the whole body for any type other than
// empty and IP. Text is parsed into a local record that bTextToAddr copies out only on success.
// All address text comes from text_of, and put_text delivers it whole or not at all.
std::size_t significant(BYTE type) {
  switch (type) {
    case NETADDR_EMPTY: return 0;
    case NETADDR_IP: return netaddr::kIp.size;
    default: return netaddr::kBody.size;
  }
}

BYTE type_of(const NETADDR* a) { return a ? static_cast<BYTE>(le::get(a->bytes, netaddr::kType)) : NETADDR_EMPTY; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True for an empty string, so callers must check the length themselves.
bool all_hex(std::string_view s) {
  for (char c : s) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

// Hex digits, two per byte, into `out` (right-aligned: "1" is 00 00 00 01).
void hex_to_bytes(std::string_view s, BYTE* out, std::size_t n) {
  // The caller must have checked that s is all hex and has at most 2 * n digits; more would index
  // before the start of out.
  std::memset(out, 0, n);
  std::size_t digit = 0;
  // Works from the last digit backwards, low half of a byte first. "1A2" into four bytes: '2' and
  // 'A' make out[3] A2, then '1' makes out[2] 01, giving 00 00 01 A2.
  for (auto it = s.rbegin(); it != s.rend(); ++it, ++digit) {
    BYTE v = static_cast<BYTE>(hex_value(*it));
    out[n - 1 - digit / 2] |= static_cast<BYTE>(digit % 2 ? v << 4 : v);
  }
}

bool parse_ip(std::string_view s, NETADDR& a) {
  BYTE parts[4];
  for (int i = 0; i < 4; ++i) {
    // The fourth part takes all that is left, so "1.2.3.4.5" fails on the dot inside "4.5". Parts
    // are decimal even with leading zeros, so the padded form "010" reads back as 10.
    std::size_t end = i < 3 ? s.find('.') : s.size();
    if (end == std::string_view::npos) return false;
    std::string_view part = s.substr(0, end);
    if (part.empty() || part.size() > 3) return false;
    unsigned v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 255) return false;
    parts[i] = static_cast<BYTE>(v);
    s.remove_prefix(i < 3 ? end + 1 : end);
  }
  std::memset(a.bytes, 0, sizeof a.bytes);
  le::put(a.bytes, netaddr::kType, NETADDR_IP);
  std::memcpy(a.bytes + netaddr::kIp.offset, parts, sizeof parts);
  return true;
}

bool parse_ipx(std::string_view s, NETADDR& a) {
  std::size_t colon = s.find(':');
  std::string_view net = s.substr(0, colon), node = s.substr(colon + 1);
  // The network may be 1 to 8 digits and is padded with zeros on the left; the node must be
  // exactly 12. A second colon ends up in the node and fails the hex test.
  if (net.empty() || net.size() > 8 || node.size() != 12 || !all_hex(net) || !all_hex(node)) return false;
  std::memset(a.bytes, 0, sizeof a.bytes);
  le::put(a.bytes, netaddr::kType, NETADDR_IPX);
  hex_to_bytes(net, a.bytes + netaddr::kIpxNetwork.offset, netaddr::kIpxNetwork.size);
  hex_to_bytes(node, a.bytes + netaddr::kIpxNode.offset, netaddr::kIpxNode.size);
  return true;
}

std::string text_of(const NETADDR* a, bool padded) {
  const BYTE* b = a ? a->bytes : nullptr;
  char buf[ADDR_TEXT_SIZE];
  switch (type_of(a)) {
    case NETADDR_IP: {
      const BYTE* p = b + netaddr::kIp.offset;
      std::snprintf(buf, sizeof buf, padded ? "%03u.%03u.%03u.%03u" : "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
      return buf;
    }
    case NETADDR_IPX: {
      const BYTE* p = b + netaddr::kIpxNetwork.offset;
      // Reads ten bytes in one run, so the node must lie directly after the network in the record.
      // Padding makes no difference here, as the text has a fixed width.
      std::snprintf(buf, sizeof buf, "%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X", p[0], p[1], p[2], p[3], p[4], p[5],
                    p[6], p[7], p[8], p[9]);
      return buf;
    }
    default:
      return "";
  }
}

void put_text(const std::string& s, char* out, std::size_t size) {
  if (!out || size == 0) return;
  if (s.size() + 1 > size) {
    out[0] = '\0';  // an address cut short would name another address
    return;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
}

}  // namespace

BOOL bTextToAddr(NETADDR* out, const char* text) {
  if (!out || !text) return FALSE;
  std::string_view s = text;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  NETADDR a{};
  // A colon selects the IPX form; anything else must be a dotted IP address. On failure *out keeps
  // its old value.
  bool ok = s.find(':') != std::string_view::npos ? parse_ipx(s, a) : parse_ip(s, a);
  if (!ok) return FALSE;
  *out = a;
  return TRUE;
}

// Changes the type byte alone, keeping its low eight bits; the address bytes stay as they were.
void vSetAddrType(NETADDR* addr, int type) {
  if (addr) le::put(addr->bytes, netaddr::kType, static_cast<DWORD>(type) & 0xFFu);
}

int iGetAddrType(const NETADDR* addr) { return type_of(addr); }

void vAddrToText(const NETADDR* addr, char* out, std::size_t size) { put_text(text_of(addr, false), out, size); }

void vFormatAddr(const NETADDR* addr, char* out, std::size_t size) { put_text(text_of(addr, true), out, size); }

void vAssignAddr(NETADDR* dst, const NETADDR* src) {
  if (!dst) return;
  if (src) {
    // memmove allows source and destination to be the same record or to overlap.
    std::memmove(dst->bytes, src->bytes, NETADDR_SIZE);
  } else {
    vClearAddr(dst);
  }
}

void vCopyAddr(NETADDR* dst, const NETADDR* src) { vAssignAddr(dst, src); }

int iCompareAddr(const NETADDR* a, const NETADDR* b) {
  BYTE ta = type_of(a), tb = type_of(b);
  if (ta != tb) return ta > tb ? 1 : -1;
  std::size_t n = significant(ta);
  // Two empty records are equal whatever their other bytes hold. Returning here also keeps null
  // pointers, which read as empty, from being dereferenced below.
  if (n == 0) return 0;
  int c = std::memcmp(a->bytes + netaddr::kBody.offset, b->bytes + netaddr::kBody.offset, n);
  return (c > 0) - (c < 0);
}

BOOL bIsAddrEmpty(const NETADDR* addr) { return type_of(addr) == NETADDR_EMPTY ? TRUE : FALSE; }

BOOL bIsAddrEqual(const NETADDR* a, const NETADDR* b) { return iCompareAddr(a, b) == 0 ? TRUE : FALSE; }

void vClearAddr(NETADDR* addr) {
  if (addr) std::memset(addr->bytes, 0, NETADDR_SIZE);
}

void vMacTextToBytes(BYTE* mac, const char* text) {
  if (!mac) return;
  std::string_view s = text ? std::string_view(text) : std::string_view();
  // Exactly twelve hex digits with no separators are accepted; anything else, null included, gives
  // an all-zero MAC, and the caller gets no other sign of failure.
  if (s.size() != 2 * MAC_SIZE || !all_hex(s)) {
    std::memset(mac, 0, MAC_SIZE);
    return;
  }
  hex_to_bytes(s, mac, MAC_SIZE);
}

void vMacToText(const BYTE* mac, char* text) {
  if (!text) return;
  if (!mac) {
    text[0] = '\0';
    return;
  }
  // The buffer must hold MAC_TEXT_SIZE bytes, since no size is passed in.
  std::snprintf(text, MAC_TEXT_SIZE, "%02X%02X%02X%02X%02X%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

BOOL bIsMacEqual(const BYTE* a, const BYTE* b) {
  // Two null pointers count as equal, one null and one address as different.
  if (!a || !b) return a == b ? TRUE : FALSE;
  return std::memcmp(a, b, MAC_SIZE) == 0 ? TRUE : FALSE;
}

namespace corvan {

NETADDR ReadAddr(const void* block, std::size_t offset) {
  NETADDR a;
  // Copying by bytes works at any offset, aligned or not. The caller must make sure the block
  // holds NETADDR_SIZE bytes from there.
  std::memcpy(a.bytes, static_cast<const BYTE*>(block) + offset, NETADDR_SIZE);
  return a;
}

void WriteAddr(void* block, std::size_t offset, const NETADDR& addr) {
  std::memcpy(static_cast<BYTE*>(block) + offset, addr.bytes, NETADDR_SIZE);
}

std::string AddrText(const NETADDR& addr) { return text_of(&addr, false); }

std::string FormatAddrText(const NETADDR& addr) { return text_of(&addr, true); }

}  // namespace corvan
