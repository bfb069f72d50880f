// The switch program's small value and text routines: byte swapping of
// decoded values, MAC texts, port labels and object lists.
#include <cstdio>
#include <cstring>

#include "korvel/util.h"

// The operands are promoted to int, so the cast drops the bits shifted above 16: 0x1234 becomes
// 0x3412.
WORD wSwap16(WORD value) { return static_cast<WORD>((value >> 8) | (value << 8)); }

DWORD dwSwap32(DWORD value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// Writes 2 * MAC_SIZE lower-case digits and a terminator, so out needs 2 * MAC_SIZE + 1 bytes. A
// null mac yields an empty string.
void vMacToHex(const BYTE* mac, char* out) {
  if (!out) return;
  out[0] = '\0';
  if (!mac) return;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < MAC_SIZE; ++i) {
    out[2 * i] = kDigits[mac[i] >> 4];
    out[2 * i + 1] = kDigits[mac[i] & 0x0F];
  }
  out[2 * MAC_SIZE] = '\0';
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

BOOL bHexToMac(BYTE* mac, const char* text) {
  if (!mac || !text) return FALSE;
  while (*text == ' ' || *text == '\t') ++text;
  // Decoded locally first, so a bad digit leaves the caller's mac untouched. A short text stops at
  // its terminator, which HexDigit rejects before the next character is read; text after the last
  // pair is ignored.
  BYTE bytes[MAC_SIZE];
  for (std::size_t i = 0; i < MAC_SIZE; ++i) {
    const int hi = HexDigit(text[2 * i]);
    if (hi < 0) return FALSE;
    const int lo = HexDigit(text[2 * i + 1]);
    if (lo < 0) return FALSE;
    bytes[i] = static_cast<BYTE>(hi << 4 | lo);
  }
  std::memcpy(mac, bytes, MAC_SIZE);
  return TRUE;
}

void vFormatUnitSlot(char* out, std::size_t size, UINT units, UINT number, BOOL padded) {
  if (!out || size == 0) return;
  // units is the divisor: units 24 and number 30 give "U1:S6", or "U01:S06" padded. Zero cannot
  // divide and 1 would make every remainder 0, so both print the plain number.
  if (units != 0 && units != 1)
    std::snprintf(out, size, padded ? "U%02u:S%02u" : "U%u:S%u", number / units, number % units);
  else
    std::snprintf(out, size, padded ? "S%02u" : "S%u", number);
}

void vCommasToLines(char* text) {
  for (char* p = text; p && *p; ++p)
    if (*p == ',') *p = '\n';
}
