// Values and their texts: a set value from text into its field
// (iSetValueText), and the display text of a decoded value
// (lpAllocValueText, vValueToText, vFreeValueText). See include/varhop.h.
#include "include/varhop.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "include/mibdefs.h"
#include "snmp/xltrreq.h"

namespace {

namespace oi = mibobjinfo;
namespace vd = vardesc;

// The record holds two choices: this syntax decides how a value's text is read, while bType
// decides how the bytes are laid out in the field.
mib::Syntax SyntaxOf(const BYTE* info) { return static_cast<mib::Syntax>(le::get(info, oi::bSyntax)); }

// The definition behind an object record, for its labels; null when the
// process's definitions do not have it.
const mib::Object* DefinitionOf(const BYTE* info) {
  // Found by the name stored in the record, so callers must be ready for null and then go on
  // without labels.
  return mib::Definitions().Find(le::get_text(info, oi::szName));
}

// Only space and tab count as blank here; line ends are taken off separately in ValueFromText.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Narrows the view without copying, so the result lives only as long as the text behind it. A text
// of blanks only becomes empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number, an optional '-' before it (when `sign`), nothing else.
bool ParseDecimal(std::string_view s, bool sign, std::int64_t* out) {
  // The sign is taken off by hand because the digits are read as unsigned. With `sign` false a '-'
  // stays in the text and makes the parse fail.
  bool neg = false;
  if (sign && !s.empty() && s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  // At most 12 digits, leading zeros included, so the value stays below 10^12 and neither the cast
  // to a signed 64-bit number nor the negation can overflow. Callers do the narrower range check.
  if (s.empty() || s.size() > 12) return false;
  std::uint64_t v = 0;
  // For an unsigned target from_chars accepts no sign, so "+5" and "--5" both fail.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The parse must end at the end of the text: "12a" stops at the 'a' and is refused. On failure
  // *out is left alone.
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  *out = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

// Returns -1 for a character that is no hex digit, which ParseHex tests before it combines two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs of hex digits, with blanks, ':' or '-' allowed between pairs.
bool ParseHex(std::string_view s, std::vector<BYTE>* out) {
  // Bytes are appended as they are read, so after a failure the vector may hold the first part of
  // the value. An empty text succeeds with no bytes.
  out->clear();
  std::size_t i = 0;
  while (i < s.size()) {
    // Separators are skipped only where a new pair could begin. "0A:1B" gives 0A 1B, but "A:1B"
    // fails because ':' is then read as the second digit of a pair.
    if (IsBlank(s[i]) || s[i] == ':' || s[i] == '-') {
      ++i;
      continue;
    }
    // A single digit left at the end has no partner and is an error.
    if (i + 1 >= s.size()) return false;
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<BYTE>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

// Two upper-case digits for each byte and no separators: the bytes 0A FF give "0AFF". ParseHex
// reads this form back.
std::string Hex(const BYTE* p, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
  return s;
}

bool IsText(mib::Syntax s) { return s == mib::Syntax::kDisplayString; }
bool IsMac(mib::Syntax s) { return s == mib::Syntax::kMacAddress || s == mib::Syntax::kPhysAddress; }

// The bytes of an octet value from its text, checked against the object's
// sizes.
int OctetsFromText(const BYTE* info, std::string_view text, std::vector<BYTE>* out) {
  const mib::Syntax syntax = SyntaxOf(info);
  // Text is taken as it stands, without Trim, because blanks are part of a display string.
  if (IsText(syntax)) {
    // ValueText ends a text at its first NUL, so a value with one inside could not be shown whole
    // again.
    if (text.find('\0') != std::string_view::npos) return VH_RC_BADTEXT;
    out->assign(text.begin(), text.end());
  } else if (IsMac(syntax)) {
    text = Trim(text);
    // Twelve characters that yield six bytes leave no place for separators: "001122334455" passes,
    // "00:11:22:33:44:55" has 17 characters and is refused.
    if (text.size() != 12 || !ParseHex(text, out) || out->size() != 6) return VH_RC_BADMAC;
  } else if (!ParseHex(Trim(text), out)) {
    return VH_RC_BADOCTETS;
  }
  // The record's limits count bytes, not characters of the hex text: "0A 1B" is checked as 2. A
  // MAC skips this check since its six bytes are already fixed.
  const std::size_t lo = le::get(info, oi::lMin), hi = le::get(info, oi::lMax);
  if (!IsMac(syntax) && (out->size() < lo || out->size() > hi)) return IsText(syntax) ? VH_RC_BADTEXT : VH_RC_BADOCTETS;
  return VH_OK;
}

// The error for a value that meets the object's limits but not the room in the field.
int TooLong(const BYTE* info) { return IsText(SyntaxOf(info)) ? VH_RC_BADTEXT : VH_RC_BADOCTETS; }

// Reads a label or a number, then narrows it twice: first by the object's own range, then by what
// a signed field of `size` bytes can hold. *value is set only on success.
int IntegerFromText(const BYTE* info, std::string_view text, WORD size, std::int64_t* value) {
  text = Trim(text);
  const mib::Object* def = DefinitionOf(info);
  std::int64_t v = 0;
  // Without a definition, or with one that has no labels, the text can only be a number.
  if (def && !def->labels.empty()) {
    // Labels are tried before numbers. With the labels up(1) and down(2), "up" gives 1, "2" gives
    // 2, and "7" is refused with VH_RC_BADNUMBER.
    if (std::optional<std::int32_t> l = def->LabelValue(text)) {
      v = *l;
    } else if (!ParseDecimal(text, true, &v)) {
      // Reached when the text is neither a label nor a number.
      return VH_RC_BADLABEL;
    } else if (v < INT32_MIN || v > INT32_MAX || def->LabelName(static_cast<std::int32_t>(v)).empty()) {
      return VH_RC_BADNUMBER;  // a number the enumeration does not have
    }
  } else if (!ParseDecimal(text, true, &v)) {
    return VH_RC_BADLABEL;
  }
  // The limits are read as signed, so a stored 0xFFFFFFFF means a minimum of -1.
  const auto lo = static_cast<std::int32_t>(le::get(info, oi::lMin));
  const auto hi = static_cast<std::int32_t>(le::get(info, oi::lMax));
  if (v < lo || v > hi) return VH_RC_BADNUMBER;
  // The field is sent as a signed number of its size.
  const std::int64_t fmin = size == 1 ? -128 : size == 2 ? -32768 : INT32_MIN;
  // With size 1 the value 200 is refused even if the object's range goes up to 255.
  const std::int64_t fmax = size == 1 ? 127 : size == 2 ? 32767 : INT32_MAX;
  // Any other size had the 4-byte limits picked above, so it must be turned away before they are
  // used.
  if (size != 1 && size != 2 && size != 4) return VH_RC_BADFIELD;
  if (v < fmin || v > fmax) return VH_RC_BADNUMBER;
  *value = v;
  return VH_OK;
}

// max_ids is the room in the field; `wide` lets an identifier use 32 bits instead of 16.
int OidFromText(std::string_view text, std::size_t max_ids, bool wide, std::vector<std::uint32_t>* out) {
  text = Trim(text);
  out->clear();
  std::size_t pos = 0;
  // The test is <= so that a trailing dot is noticed: in "1.3." the last round starts at position
  // 4, finds an empty part and fails. An empty text fails the same way in the first round.
  while (pos <= text.size()) {
    std::size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) dot = text.size();
    std::int64_t v = 0;
    if (!ParseDecimal(text.substr(pos, dot - pos), false, &v) || v > (wide ? 0xFFFFFFFFll : 0xFFFFll))
      return VH_RC_BADOID;
    out->push_back(static_cast<std::uint32_t>(v));
    // After the last part dot equals the text's size, so this steps beyond it and ends the loop.
    pos = dot + 1;
  }
  // What BER can carry: two numbers at least, the first 0 to 2, the second
  // below 40 under 0 and 1.
  if (out->size() < 2 || out->size() > max_ids || (*out)[0] > 2 || ((*out)[0] < 2 && (*out)[1] > 39))
    return VH_RC_BADOID;
  return VH_OK;
}

}  // namespace

namespace varhop {

// Turns text into the bytes of one field, plus its length field when the record has one. The value
// is built in a separate buffer and copied at the end, so each error return leaves the block and
// *out unchanged.
int ValueFromText(const BYTE* info, std::string_view text, le::Bytes field, DWORD* out) {
  if (!info) return VH_RC_BADARG;
  // One line end is dropped, LF first and then CR, so "5\r\n" becomes "5". A second line end would
  // stay in the text.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const BYTE type = static_cast<BYTE>(le::get(info, oi::bType));
  const WORD vs = static_cast<WORD>(le::get(info, oi::wValueSize));
  const BYTE ls = static_cast<BYTE>(le::get(info, oi::bLengthSize));
  // The value and the length field behind it must both fit before anything is built; the final
  // copy relies on this check.
  if (!field.holds(0, std::size_t{vs} + ls) || (ls != 0 && ls != 1 && ls != 2 && ls != 4)) return VH_RC_BADFIELD;

  // The new field, written into the block only when all of it is good.
  std::vector<BYTE> f(std::size_t{vs} + ls, 0);
  // What *out reports: the number itself for numeric types, a count of bytes for the others.
  DWORD written = 0;
  // Set only by the address and plain octet cases. Types that leave it empty cannot have a
  // separate length field and are refused below if the record asks for one.
  std::optional<std::size_t> length;  // for a length field
  switch (type) {
    case VT_INTEGER:
    case VT_INTEGER7:
    case VT_UNSIGNED: {
      std::int64_t v = 0;
      if (int r = IntegerFromText(info, text, vs, &v); r != VH_OK) return r;
      // A negative value is cut to the field's size in two's complement: -1 in a 2-byte field is
      // stored as FF FF, while `written` reports 0xFFFFFFFF.
      le::wrn(f.data(), 0, vs, static_cast<DWORD>(v));
      written = static_cast<DWORD>(v);
      break;
    }
    case VT_COUNTER:
    case VT_GAUGE:
    case VT_TIMETICKS: {
      std::int64_t v = 0;
      // The size is checked before the shift below, which would be undefined for a size of 8 or
      // more.
      if (vs != 1 && vs != 2 && vs != 4) return VH_RC_BADFIELD;
      // The full unsigned range of the field: 255 for one byte, 65535 for two.
      const std::int64_t max = vs == 4 ? 0xFFFFFFFFll : (1ll << (8 * vs)) - 1;
      if (!ParseDecimal(Trim(text), false, &v)) return VH_RC_BADNUMBER;
      if (v > max) return VH_RC_BADNUMBER;
      le::wrn(f.data(), 0, vs, static_cast<DWORD>(v));
      written = static_cast<DWORD>(v);
      break;
    }
    case VT_NETADDR:
    case 13: {
      NETADDR a{};
      // Copied into a string because bTextToAddr gets a plain char pointer, and a view need not
      // end in a NUL.
      const std::string t(Trim(text));
      if (vs < NETADDR_SIZE || !bTextToAddr(&a, t.c_str())) return VH_RC_BADADDR;
      // The syntax is narrower than the field type: the field could hold another kind of address,
      // but an object of this syntax takes only IP.
      if (SyntaxOf(info) == mib::Syntax::kIpAddress && iGetAddrType(&a) != NETADDR_IP) return VH_RC_BADADDR;
      std::memcpy(f.data(), a.bytes, NETADDR_SIZE);
      // The reported length depends on the kind of address, 4 for IP and 10 otherwise, although
      // NETADDR_SIZE bytes are always copied.
      written = iGetAddrType(&a) == NETADDR_IP ? 4 : 10;
      length = written;
      break;
    }
    case VT_OCTETS:
    case VT_MAC:
    case VT_TEXT: {
      std::vector<BYTE> b;
      if (int r = OctetsFromText(info, text, &b); r != VH_OK) return r;
      // VT_TEXT keeps one byte for the NUL: a field of 32 takes 31 characters. A size of 0 is
      // handled apart so that the subtraction cannot wrap around.
      const std::size_t room = type == VT_TEXT ? (vs ? vs - 1u : 0u) : vs;
      if (b.size() > room) return TooLong(info);
      // Without a length field a fixed field sends all its bytes.
      if (type != VT_TEXT && ls == 0 && b.size() != vs) return IsMac(SyntaxOf(info)) ? VH_RC_BADMAC : TooLong(info);
      // The buffer began as zeros, so a shorter value is padded and a VT_TEXT ends in a NUL. An
      // empty vector may have a null data pointer, which memcpy must not be given.
      if (!b.empty()) std::memcpy(f.data(), b.data(), b.size());
      written = static_cast<DWORD>(b.size());
      length = b.size();
      break;
    }
    case VT_OPAQUE:
    case VT_COUNTED:
    case VT_DISPLAY:
    case 20: {
      std::vector<BYTE> b;
      // Two 16-bit words stand before the bytes, capacity and then length, so 5 is the smallest
      // size with room for data.
      if (vs < 5) return VH_RC_BADFIELD;
      if (int r = OctetsFromText(info, text, &b); r != VH_OK) return r;
      // A counted text keeps room for the NUL that it is read back with.
      if (b.size() > vs - (type == VT_DISPLAY ? 5u : 4u)) return TooLong(info);
      // The capacity is what remains after the two words. A field of 36 bytes stores 32 here, and
      // a VT_DISPLAY value may then use 31 of them.
      le::wr16(f.data(), 0, static_cast<WORD>(vs - 4));
      le::wr16(f.data(), 2, static_cast<WORD>(b.size()));
      if (!b.empty()) std::memcpy(f.data() + 4, b.data(), b.size());
      written = static_cast<DWORD>(b.size());
      break;
    }
    case VT_OID:
    case 18:
    case 19: {
      const bool wide = type == 19;
      const std::size_t head = wide ? 8 : 4;
      if (vs < head + 4) return VH_RC_BADFIELD;
      std::vector<std::uint32_t> ids;
      // The room for identifiers follows from the field size: with 16-bit identifiers a field of
      // 36 bytes holds (36 - 4) / 2 = 16 of them.
      if (int r = OidFromText(text, (vs - head) / (wide ? 4 : 2), wide, &ids); r != VH_OK) return r;
      // VT_OID carries no capacity; its first two bytes stay zero.
      if (type != VT_OID) le::wr16(f.data(), 0, static_cast<WORD>(vs - head));
      // This word counts identifiers, whereas `written` below is in bytes: five 16-bit identifiers
      // give 5 here and 10 there.
      le::wr16(f.data(), 2, static_cast<WORD>(ids.size()));
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (wide)
          le::wr32(f.data(), 4 + 4 * i, ids[i]);
        else
          le::wr16(f.data(), 4 + 2 * i, static_cast<WORD>(ids[i]));
      }
      written = static_cast<DWORD>(ids.size() * (wide ? 4 : 2));
      break;
    }
    default:
      return VH_RC_BADFIELD;
  }
  if (ls) {
    // Only a 1-byte length field can be too small, since a value never exceeds the WORD that gives
    // its size.
    if (!length || (ls == 1 && *length > 255)) return VH_RC_BADFIELD;
    // The length field follows the value directly, at offset vs.
    le::wrn(f.data(), vs, ls, static_cast<DWORD>(*length));
  }
  std::memcpy(field.data, f.data(), f.size());
  if (out) *out = written;
  return VH_OK;
}

// The reverse of ValueFromText for a value already taken out of its field. An unfit type or length
// gives an empty text, which looks the same as an empty value.
std::string ValueText(const BYTE* info, BYTE type, WORD length, const BYTE* value) {
  // A null value is accepted only with length 0.
  if (!info || (!value && length)) return {};
  const mib::Syntax syntax = SyntaxOf(info);
  switch (type) {
    case VT_INTEGER:
    case VT_INTEGER7:
    case VT_UNSIGNED:
    case VT_COUNTER:
    case VT_GAUGE:
    case VT_TIMETICKS: {
      if (length != 1 && length != 2 && length != 4) return {};
      // Read without a sign first and extended only for the two integer types: the single byte FF
      // is -1 as VT_INTEGER but 255 as VT_COUNTER.
      const DWORD raw = le::rdn(value, 0, length);
      std::int64_t v = raw;
      if (type == VT_INTEGER || type == VT_INTEGER7)
        v = length == 1 ? static_cast<std::int8_t>(raw) : length == 2 ? static_cast<std::int16_t>(raw)
                                                                       : static_cast<std::int32_t>(raw);
      // LabelName takes a 32-bit signed number, so larger unsigned values skip the lookup and are
      // shown as digits. So is a number without a label.
      if (syntax == mib::Syntax::kInteger && v >= INT32_MIN && v <= INT32_MAX)
        if (const mib::Object* def = DefinitionOf(info)) {
          std::string_view label = def->LabelName(static_cast<std::int32_t>(v));
          if (!label.empty()) return std::string(label);
        }
      return std::to_string(v);
    }
    case 13:  // an address body without its type byte
      if (length == 4)
        return std::to_string(value[0]) + "." + std::to_string(value[1]) + "." + std::to_string(value[2]) + "." +
               std::to_string(value[3]);
      // A body of any other length has no dotted form here and is shown as hex.
      return Hex(value, length);
    case VT_NETADDR: {
      if (length < NETADDR_SIZE) return {};
      NETADDR a;
      std::memcpy(a.bytes, value, NETADDR_SIZE);
      return corvan::AddrText(a);
    }
    case VT_OID:
    case 18:
    case 19: {
      // The number of identifiers follows from the length alone. The bytes 01 00 03 00 at width 2
      // give "1.3", and a rest shorter than one identifier is ignored.
      const std::size_t width = type == 19 ? 4 : 2;
      std::string s;
      for (std::size_t i = 0; i + width <= length; i += width) {
        if (!s.empty()) s += '.';
        s += std::to_string(width == 4 ? le::rd32(value, i) : le::rd16(value, i));
      }
      return s;
    }
    case VT_OCTETS:
    case VT_TEXT:
    case VT_MAC:
    case VT_OPAQUE:
    case VT_COUNTED:
    case VT_DISPLAY:
    case 20: {
      // VT_TEXT is shown as text whatever the syntax says. The text ends at the first NUL or at
      // `length`, so an unterminated value is not read past its end.
      if (IsText(syntax) || type == VT_TEXT) {
        std::size_t n = 0;
        while (n < length && value[n] != 0) ++n;
        return std::string(reinterpret_cast<const char*>(value), n);
      }
      // A physical address may have another length; it then falls through to plain hex.
      if (IsMac(syntax) && length == MAC_SIZE) {
        char t[MAC_TEXT_SIZE];
        vMacToText(value, t);
        return t;
      }
      return Hex(value, length);
    }
    default:
      return {};
  }
}

}  // namespace varhop

// ---- Entries ----------------------------------------------------------------------------

int iSetValueText(HGLOBAL block, WORD index, const char* text, WORD length, DWORD* out) {
  // Locks the request block, then the descriptor it names, finds the object's field in the block's
  // data and hands it to ValueFromText. Both locks are released again on each path that took them.
  if (!text && length) return VH_RC_BADARG;
  // A null text with length 0 counts as an empty value, not as an error.
  const std::string_view t = text ? std::string_view(text, length) : std::string_view();
  BYTE* p = static_cast<BYTE*>(block ? lpLockMem(block, __FILE__, __LINE__) : nullptr);
  if (!p) return VH_RC_BADBLOCK;
  // The result for each structural check below that fails without setting its own, so those paths
  // can simply run on to the unlocks.
  int r = VH_RC_BADBLOCK;
  const std::size_t size = GlobalSize(block);
  // The header is read only if the block is large enough to hold one; otherwise the handle is 0
  // and the next test fails.
  const HGLOBAL dh{size >= xltrreq::kShortHeader ? static_cast<WORD>(le::get(p, xltrreq::hVarDesc)) : WORD{0}};
  // Only a short-format block with its data behind the header is accepted; one that names a
  // separate data handle is not.
  if (size >= xltrreq::kShortHeader && le::rd8(p, xltrreq::bFormat.offset) == xltrreq::kShortFormat && dh &&
      le::get(p, xltrreq::hData) == 0) {
    if (BYTE* d = static_cast<BYTE*>(lpLockMem(dh, __FILE__, __LINE__))) {
      const std::size_t dsize = GlobalSize(dh);
      const std::size_t part = le::get(d, vd::wRequestPart);
      const std::size_t count = dsize >= vd::kHeaderSize ? le::get(d, vd::wObjectCount) : 0;
      // The object count comes from the descriptor itself, so the block must be large enough for
      // all the records it claims before one is indexed.
      if (dsize < vd::kHeaderSize || !varhop::IsVarDesc(d) || dsize < vd::kHeaderSize + count * mibobjinfo::kSize) {
        r = VH_RC_BADDESC;
      } else if (le::get(d, vd::wRequestType) != VH_SET) {
        r = VH_RC_NOTSET;
      } else if (index >= count) {
        r = VH_RC_BADINDEX;
      } else {
        const BYTE* info = d + vd::kHeaderSize + index * mibobjinfo::kSize;
        // The field's place is the sum of the header, the request part and the object's offset in
        // the row.
        const std::size_t at = xltrreq::kShortHeader + part + le::get(info, mibobjinfo::wRowOffset);
        // cbData, not the block's size, ends the data. The field is given everything from `at` to
        // this end, and ValueFromText checks that value and length fit in it.
        const std::size_t data_end = xltrreq::kShortHeader + part + le::get(p, xltrreq::cbData);
        if (data_end <= size && at <= data_end)
          r = varhop::ValueFromText(info, t, le::Bytes{p + at, data_end - at}, out);
      }
      vUnlockMem(dh, __FILE__, __LINE__);
    }
  }
  vUnlockMem(block, __FILE__, __LINE__);
  return r;
}

namespace {

// A text buffer: a tracked block holding its handle, its capacity and a
// mark in front of the text handed out.
constexpr DWORD kTextMagic = 0x54585456;  // "VTXT"
// The handle is kept in the block because callers hold only a char pointer, and vFreeValueText
// needs the handle to unlock and free it.
constexpr le::Field kTextHandle{0, 2};
constexpr le::Field kTextCapacity{2, 2};
constexpr le::Field kTextMark{4, 4};
// 2 + 2 + 4 bytes of fields; the text starts right behind them.
constexpr std::size_t kTextHead = 8;

// Steps back from the text to the fields and checks the mark. The 8 bytes in front are read to do
// so, so the pointer must be the one lpAllocValueText gave out, not one moved into the text.
BYTE* HeadOf(char* buffer) {
  BYTE* head = reinterpret_cast<BYTE*>(buffer) - kTextHead;
  return le::get(head, kTextMark) == kTextMagic ? head : nullptr;
}

}  // namespace

// Makes a buffer large enough for the value's text but does not write the text; vValueToText does
// that. The caller gives the buffer back with vFreeValueText.
char* lpAllocValueText(const BYTE* info, BYTE type, WORD length, const BYTE* value, int /*reserved*/) {
  if (!info) return nullptr;
  // The text is built once just to measure it, with one more byte for the NUL.
  const std::size_t n = varhop::ValueText(info, type, length, value).size() + 1;
  // The capacity is stored in 2 bytes, so a larger buffer could not be described.
  if (n > 0xFFFF) return nullptr;
  HGLOBAL h = hAllocMem(CVM_PRIVATE, static_cast<DWORD>(kTextHead + n), __FILE__, __LINE__);
  if (!h) return nullptr;
  BYTE* p = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  if (!p) {
    vFreeMem(h, __FILE__, __LINE__);
    return nullptr;
  }
  le::put(p, kTextHandle, h.raw());
  le::put(p, kTextCapacity, static_cast<DWORD>(n));
  le::put(p, kTextMark, kTextMagic);
  // The block stays locked so that the pointer remains good; vFreeValueText undoes this lock.
  return reinterpret_cast<char*>(p + kTextHead);
}

void vValueToText(const BYTE* info, BYTE type, WORD length, const BYTE* value, DWORD /*walk*/, char* buffer) {
  if (!buffer) return;
  BYTE* head = HeadOf(buffer);
  if (!head) return;
  // The limit is the capacity stored at allocation, not the size of the text about to be written,
  // since the value passed now may be a different one.
  const std::size_t cap = le::get(head, kTextCapacity);
  le::put_text(buffer, {0, cap}, varhop::ValueText(info, type, length, value));
}

void vFreeValueText(char* buffer) {
  if (!buffer) return;
  BYTE* head = HeadOf(buffer);
  if (!head) return;
  // The handle is read first, because the head must not be touched once the block is unlocked and
  // freed.
  const HGLOBAL h{static_cast<WORD>(le::get(head, kTextHandle))};
  le::put(head, kTextMark, 0);
  vUnlockMem(h, __FILE__, __LINE__);
  vFreeMem(h, __FILE__, __LINE__);
}
