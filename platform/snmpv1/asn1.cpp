// BER primitives: the bounded reader, the content decoders, the sizes and
// the forward writer. Used by the message codec only.
#include "platform/snmpv1/asn1.h"

#include <algorithm>
#include <cstring>

namespace snmp {

// Turns BER bytes into tags, lengths, integers and object identifiers, and back. When reading,
// BerReader::Next checks a tag and length against the bytes left and hands out a view of the
// content; Expect and Integer build on it, and the Decode functions interpret that content. When
// writing, the size functions have to run first, because Header puts the length in front of the
// content and nothing is moved afterwards. Every write claims its space through Room, whose
// overflow mark stays set, so one check of ok() at the end covers the whole sequence.
const char* ErrName(Err e) {
  switch (e) {
    case Err::Ok: return "ok";
    case Err::Truncated: return "truncated";
    case Err::BadLength: return "bad length";
    case Err::BadTag: return "bad tag";
    case Err::BadInteger: return "bad integer";
    case Err::BadOid: return "bad object identifier";
    case Err::OidTooLong: return "object identifier too long";
    case Err::BadVersion: return "not SNMPv1";
    case Err::BadPdu: return "not an SNMPv1 PDU";
    case Err::Trailing: return "trailing bytes";
    case Err::NoRoom: return "no room";
    case Err::BadValue: return "value cannot be encoded";
  }
  return "?";
}

// ---- Oid --------------------------------------------------------------

Oid::Oid(std::initializer_list<std::uint32_t> ids) {
  // Past kMaxOidLen push_back refuses, so a longer list keeps its first 128 ids.
  for (std::uint32_t id : ids) push_back(id);
}

// append adds all or nothing, so a span that is too long leaves the OID empty.
Oid::Oid(std::span<const std::uint32_t> ids) { append(ids); }

bool Oid::push_back(std::uint32_t id, std::size_t limit) {
  if (n_ >= std::min(limit, kMaxOidLen)) return false;
  ids_[n_++] = id;
  return true;
}

bool Oid::append(std::span<const std::uint32_t> ids, std::size_t limit) {
  const std::size_t lim = std::min(limit, kMaxOidLen);
  // n_ can already be above a small limit, say 10 ids with limit 8; testing that first keeps lim -
  // n_ from wrapping around.
  if (n_ > lim || ids.size() > lim - n_) return false;
  std::copy(ids.begin(), ids.end(), ids_.begin() + static_cast<std::ptrdiff_t>(n_));
  n_ += ids.size();
  return true;
}

bool operator==(const Oid& a, const Oid& b) {
  // Only the first n_ entries count: clear and truncate leave old ids behind in the array.
  return a.n_ == b.n_ && std::equal(a.ids_.begin(), a.ids_.begin() + static_cast<std::ptrdiff_t>(a.n_), b.ids_.begin());
}

// Takes one number and one dot per round. On failure out keeps the numbers read so far: "1.3."
// returns false with 1.3 in it, because no digit follows the last dot.
bool ParseOid(std::string_view text, Oid* out) {
  out->clear();
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  if (text.empty()) return false;
  std::size_t i = 0;
  while (true) {
    std::uint64_t v = 0;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
      // Tested after each digit, so v is below 2^32 before the next multiplication and cannot
      // overflow 64 bits.
      if (v > 0xFFFFFFFFu) return false;
      ++i;
      ++digits;
    }
    if (digits == 0 || !out->push_back(static_cast<std::uint32_t>(v))) return false;
    if (i == text.size()) return true;
    if (text[i] != '.') return false;
    ++i;
  }
}

std::string OidToText(std::span<const std::uint32_t> oid) {
  std::string s;
  for (std::size_t i = 0; i < oid.size(); ++i) {
    if (i) s += '.';
    s += std::to_string(oid[i]);
  }
  return s;
}

// ---- Reading ----------------------------------------------------------

Err BerReader::Next(BYTE* tag, std::span<const BYTE>* content) {
  std::size_t p = pos_;
  const std::size_t n = in_.size();
  if (p >= n) return Err::Truncated;
  BYTE t = in_[p++];
  if ((t & 0x1F) == 0x1F) return Err::BadTag;  // multi-byte tags are not SNMP
  if (p >= n) return Err::Truncated;
  BYTE b = in_[p++];
  std::size_t len = 0;
  if (b < 0x80) {
    len = b;
  } else {
    // Long form: the low 7 bits count the length bytes that follow, high byte first. 82 01 2C
    // means two bytes, length 300.
    std::size_t count = b & 0x7Fu;
    if (count == 0 || count > 4) return Err::BadLength;  // indefinite, or too long to be real
    if (count > n - p) return Err::Truncated;
    for (std::size_t i = 0; i < count; ++i) len = (len << 8) | in_[p++];
  }
  // Compared with the bytes left, not as p + len, which could wrap where size_t has 32 bits.
  if (len > n - p) return Err::Truncated;
  *tag = t;
  *content = in_.subspan(p, len);
  // The position moves only here, after every check, so a failed call can be repeated or tried
  // differently.
  pos_ = p + len;
  return Err::Ok;
}

Err BerReader::Expect(BYTE want, std::span<const BYTE>* content) {
  std::size_t save = pos_;
  BYTE t = 0;
  Err e = Next(&t, content);
  if (e != Err::Ok) return e;
  if (t != want) {
    // Next has already stepped over the element; going back lets the caller try another tag on it.
    pos_ = save;
    return Err::BadTag;
  }
  return Err::Ok;
}

Err BerReader::Integer(std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  // Saved here as well, because Expect may succeed and move on before the value proves out of
  // range.
  std::size_t save = pos_;
  std::span<const BYTE> c;
  Err e = Expect(tag::kInteger, &c);
  if (e == Err::Ok) e = DecodeInteger(c, lo, hi, out);
  if (e != Err::Ok) pos_ = save;
  return e;
}

Err DecodeInteger(std::span<const BYTE> c, std::int64_t lo, std::int64_t hi, std::int64_t* out) {
  if (c.empty() || c.size() > 5) return Err::BadInteger;
  // Starting from all ones extends the sign: FF 38 gives -200, while 00 C8 gives 200. The shift
  // goes through unsigned to avoid shifting a negative number.
  std::int64_t v = (c[0] & 0x80) ? -1 : 0;
  for (BYTE b : c) v = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << 8) | b;
  if (v < lo || v > hi) return Err::BadInteger;
  *out = v;
  return Err::Ok;
}

Err DecodeUnsigned(std::span<const BYTE> c, std::uint32_t* out) {
  // A fifth byte is allowed only as a leading zero, which senders need for values from 2^31 up;
  // otherwise the 32-bit shift below would lose bits.
  if (c.empty() || c.size() > 5 || (c.size() == 5 && c[0] != 0)) return Err::BadInteger;
  std::uint32_t v = 0;
  for (BYTE b : c) v = (v << 8) | b;
  *out = v;
  return Err::Ok;
}

Err DecodeOid(std::span<const BYTE> c, std::uint32_t* out, std::size_t cap, std::size_t* count) {
  cap = std::min(cap, kMaxOidLen);
  std::size_t n = 0;
  std::size_t i = 0;
  const std::size_t size = c.size();
  while (i < size) {
    std::uint64_t v = c[i++];
    if (v >= 0x80) {
      if (v == 0x80) return Err::BadOid;  // a leading 0x80 byte is not minimal
      v &= 0x7Fu;
      while (true) {
        if (i >= size) return Err::BadOid;  // the last byte still announced more
        BYTE b = c[i++];
        v = (v << 7) | (b & 0x7Fu);
        if (v > 0xFFFFFFFFu) return Err::BadOid;
        if (!(b & 0x80)) break;
      }
    }
    if (n == 0) {
      if (cap < 2) return Err::OidTooLong;
      // The first encoded number holds two ids as x * 40 + second. 2B is 43, giving 1.3; 88 37 is
      // 1079, giving 2.999, since under 2 the second id may exceed 39.
      std::uint32_t x = v < 40 ? 0 : v < 80 ? 1 : 2;
      out[0] = x;
      out[1] = static_cast<std::uint32_t>(v - 40u * x);
      n = 2;
    } else {
      if (n >= cap) return Err::OidTooLong;
      out[n++] = static_cast<std::uint32_t>(v);
    }
  }
  *count = n;
  return Err::Ok;
}

// ---- Sizes ------------------------------------------------------------

std::size_t LengthSize(std::size_t n) {
  if (n < 0x80) return 1;
  if (n <= 0xFF) return 2;
  if (n <= 0xFFFF) return 3;
  if (n <= 0xFFFFFF) return 4;
  return 5;
}

std::size_t IntegerContentSize(std::int64_t v) {
  std::size_t n = 1;
  while (n < 8) {
    // n bytes of two's complement hold -lim to lim - 1: 127 and -128 take one byte, 128 takes two.
    // Stopping at n = 8 keeps the shift at 55 or less.
    std::int64_t lim = std::int64_t{1} << (8 * n - 1);
    if (v >= -lim && v < lim) break;
    ++n;
  }
  return n;
}

// Widening to 64 bits keeps the value positive, so 0x80000000 counts 5 bytes, the first a zero.
std::size_t UnsignedContentSize(std::uint32_t v) { return IntegerContentSize(static_cast<std::int64_t>(v)); }

namespace {

std::size_t SubIdSize(std::uint64_t v) {
  return v < 0x80 ? 1 : v < 0x4000 ? 2 : v < 0x200000 ? 3 : v < 0x10000000 ? 4 : 5;
}

// The first encoded sub-identifier (first * 40 + second), or a value above
// 32 bits when the pair cannot be carried.
std::uint64_t FirstSubId(std::span<const std::uint32_t> oid) {
  // Under a first id of 2 the sum may itself pass 32 bits; it is formed in 64 bits so that
  // OidContentSize can see that.
  if (oid[0] > 2 || (oid[0] < 2 && oid[1] >= 40)) return std::uint64_t{1} << 32;
  return std::uint64_t{oid[0]} * 40u + oid[1];
}

BYTE* PutSubId(BYTE* p, std::uint64_t v) {
  if (v < 0x80) {
    *p++ = static_cast<BYTE>(v);
    return p;
  }
  std::size_t n = SubIdSize(v);
  // Seven bits a byte, highest group first, the top bit set on all but the last: 300 becomes 82
  // 2C.
  for (std::size_t i = n; i-- > 0;) *p++ = static_cast<BYTE>(((v >> (7 * i)) & 0x7Fu) | (i ? 0x80u : 0u));
  return p;
}

}  // namespace

std::size_t OidContentSize(std::span<const std::uint32_t> oid) {
  if (oid.size() < 2 || oid.size() > kMaxOidLen) return 0;
  std::uint64_t first = FirstSubId(oid);
  if (first > 0xFFFFFFFFu) return 0;
  std::size_t n = SubIdSize(first);
  for (std::size_t i = 2; i < oid.size(); ++i) n += SubIdSize(oid[i]);
  return n;
}

// ---- Writing ----------------------------------------------------------

BYTE* BerWriter::Room(std::size_t n) {
  if (overflow_ || n > out_.size() - pos_) {
    // The mark is sticky: otherwise a shorter write could still fit after a refused one and leave
    // a gap in the output.
    overflow_ = true;
    return nullptr;
  }
  BYTE* p = out_.data() + pos_;
  pos_ += n;
  return p;
}

void BerWriter::Byte(BYTE b) {
  if (BYTE* p = Room(1)) *p = b;
}

void BerWriter::Bytes(std::span<const BYTE> b) {
  if (b.empty()) return;
  if (BYTE* p = Room(b.size())) std::memcpy(p, b.data(), b.size());
}

void BerWriter::Header(BYTE tag, std::size_t content) {
  std::size_t ls = LengthSize(content);
  BYTE* p = Room(1 + ls);
  if (!p) return;
  *p++ = tag;
  if (ls == 1) {
    *p = static_cast<BYTE>(content);
    return;
  }
  *p++ = static_cast<BYTE>(0x80 | (ls - 1));
  for (std::size_t i = ls - 1; i-- > 0;) *p++ = static_cast<BYTE>(content >> (8 * i));
}

void BerWriter::Integer(BYTE tag, std::int64_t v) {
  std::size_t n = IntegerContentSize(v);
  Header(tag, n);
  BYTE* p = Room(n);
  if (!p) return;
  for (std::size_t i = n; i-- > 0;) *p++ = static_cast<BYTE>(static_cast<std::uint64_t>(v) >> (8 * i));
}

void BerWriter::Unsigned(BYTE tag, std::uint32_t v) { Integer(tag, static_cast<std::int64_t>(v)); }

void BerWriter::ObjectId(BYTE tag, std::span<const std::uint32_t> oid) { ObjectId(tag, oid, OidContentSize(oid)); }

// n must be OidContentSize of this very OID: Room claims n bytes and PutSubId writes without
// checking against them.
void BerWriter::ObjectId(BYTE tag, std::span<const std::uint32_t> oid, std::size_t n) {
  if (n == 0) {
    overflow_ = true;  // not encodable: the caller checked, so this is a bug
    return;
  }
  Header(tag, n);
  BYTE* p = Room(n);
  if (!p) return;
  p = PutSubId(p, FirstSubId(oid));
  for (std::size_t i = 2; i < oid.size(); ++i) p = PutSubId(p, oid[i]);
}

void BerWriter::Octets(BYTE tag, std::span<const BYTE> b) {
  Header(tag, b.size());
  Bytes(b);
}

}  // namespace snmp
