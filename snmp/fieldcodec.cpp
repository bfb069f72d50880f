// Index and value fields to and from SNMP. See fieldcodec.h.
#include "snmp/fieldcodec.h"

#include <algorithm>
#include <cstring>

using namespace fieldcodec::ftype;
namespace code = xltrcode;

namespace fieldcodec {

namespace {

// The integer widths the codec handles. ReadSigned treats a width other than 1 or 2 as 4 bytes, so
// this test has to come before it.
bool IntSize(std::size_t n) { return n == 1 || n == 2 || n == 4; }

// The narrowing cast carries the sign up to 32 bits: a single byte 0xFE comes back as -2, not 254.
std::int32_t ReadSigned(const BYTE* p, std::size_t n) {
  switch (n) {
    case 1: return static_cast<std::int8_t>(p[0]);
    case 2: return static_cast<std::int16_t>(le::rd16(p, 0));
    default: return static_cast<std::int32_t>(le::rd32(p, 0));
  }
}

// Adds one sub-identifier under the kMaxInstance limit. A false result means the instance is full,
// and the callers turn it into kAddBinding.
bool Push(snmp::Oid* inst, std::uint32_t v) { return inst->push_back(v, kMaxInstance); }

// strtoul in base 10 as the text index needs it: leading blanks and a sign
// are taken, no digits gives 0 and leaves *end at the start, overflow gives
// the largest value.
std::uint32_t ParseDecimal(std::string_view s, std::size_t start, std::size_t* end) {
  std::size_t p = start;
  while (p < s.size() && (s[p] == ' ' || (s[p] >= '\t' && s[p] <= '\r'))) ++p;
  bool neg = false;
  // The sign is consumed before it is known whether digits follow. If none do, *end still goes
  // back to start, so a lone "-" counts as no number.
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) neg = s[p++] == '-';
  std::uint64_t v = 0;
  bool overflow = false;
  std::size_t digits = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    v = v * 10 + static_cast<std::uint64_t>(s[p] - '0');
    // Pinning v at the 32-bit maximum on each overflowing digit keeps the next v * 10 far inside
    // 64 bits, however long the digit run is. The remaining digits are still consumed, so *end
    // lands behind the whole number.
    if (v > 0xFFFFFFFFu) {
      overflow = true;
      v = 0xFFFFFFFFu;
    }
    ++p;
    ++digits;
  }
  if (digits == 0) {
    *end = start;
    return 0;
  }
  *end = p;
  // Overflow is answered before the sign is applied, so "-99999999999" also gives 0xFFFFFFFF.
  // Without overflow a minus wraps: "-1" becomes 0xFFFFFFFF and "-5" becomes 0xFFFFFFFB.
  if (overflow) return 0xFFFFFFFFu;
  auto u = static_cast<std::uint32_t>(v);
  return neg ? static_cast<std::uint32_t>(0u - u) : u;
}

// Turns text such as "1.3.6" into the sub-identifiers 1, 3, 6. The text ends at the first NUL or
// at the end of the field, so a completely filled field needs no terminator. Empty text adds
// nothing and succeeds.
int TextIndex(const BYTE* p, std::size_t size, snmp::Oid* inst) {
  std::size_t len = 0;
  while (len < size && p[len] != 0) ++len;
  std::string_view s(reinterpret_cast<const char*>(p), len);
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t end = pos;
    std::uint32_t v = ParseDecimal(s, pos, &end);
    if (!Push(inst, v)) return code::kAddBinding;
    // Steps over one character of any kind as the separator, which also guarantees progress when
    // no digits were found. "1..3" therefore gives 1, 0, 3, while a trailing dot adds nothing
    // because pos has then reached the end.
    pos = end + 1;
  }
  return code::kOk;
}

}  // namespace

// The field type is the index into the table, and a zero entry marks a type that matches no tag.
// The range test must stay in front of the lookup, since the type word comes straight from the
// template.
bool TagMatches(WORD field_type, BYTE tag, bool address_takes_octets) {
  static constexpr BYTE kWants[21] = {0,    0x02, 0,    0x04, 0x04, 0x40, 0x04, 0x02, 0x06, 0x41, 0x42,
                                      0x43, 0x02, 0x04, 0x05, 0x44, 0x04, 0x04, 0x06, 0x06, 0x04};
  if (field_type == 0 || field_type > 20 || kWants[field_type] == 0) return false;
  if (field_type == kNetAddr && address_takes_octets && tag == snmp::tag::kOctetString) return true;
  return kWants[field_type] == tag;
}

// ---- Instances ----------------------------------------------------------

int EncodeIndex(const SvcInstr& ix, le::Bytes part, bool unbounded_walk, snmp::Oid* inst) {
  const std::size_t off = ix.data_offset;
  const std::size_t size = ix.size;
  // Clamping the offset keeps the pointer within or just behind the part even for a bad offset.
  // The holds() tests below still work on the unclamped offset and reject such a field.
  const BYTE* p = part.data + (off <= part.size ? off : part.size);
  auto push_bytes = [&](const BYTE* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (!Push(inst, b[i])) return code::kAddBinding;
    return code::kOk;
  };
  switch (ix.type) {
    case kInteger:
    case kInteger7:
    case kCounter:
    case kTimeTicks:
      // One integer field becomes one sub-identifier whatever its width.
      if (!IntSize(size) || !part.holds(off, size)) return code::kFieldType;
      return Push(inst, le::rdn(p, 0, size)) ? code::kOk : code::kAddBinding;
    case kOctets:
      if (!part.holds(off, size)) return code::kFieldType;
      return push_bytes(p, size);
    case kCounted:
    case kCounted20: {
      if (!part.holds(off, 1)) return code::kFieldType;
      const std::size_t n = p[0];
      // The count may not reach past the field it counts.
      if (size == 0 || n > size - 1) return code::kAddrIndexSize;
      if (!part.holds(off, 1 + n)) return code::kFieldType;
      // Only kCounted sends the count ahead of the bytes. A count byte of 3 followed by "abc"
      // gives 3, 97, 98, 99 for kCounted and 97, 98, 99 for kCounted20.
      if (ix.type == kCounted && !Push(inst, static_cast<std::uint32_t>(n))) return code::kAddBinding;
      return push_bytes(p + 1, n);
    }
    case kText:
      if (!part.holds(off, size)) return code::kFieldType;
      if (unbounded_walk) {
        // In an unbounded walk extra 2 says how many 32-bit values are in use, and the field size
        // sets the limit: 40 bytes hold at most 10. DecodeInstance stores this count when it
        // writes a response's instance back, so the next request picks it up here.
        const std::size_t n = ix.extra2;
        if (n > size / 4) return code::kAddrIndexSize;
        for (std::size_t i = 0; i < n; ++i)
          if (!Push(inst, le::rd32(p, 4 * i))) return code::kAddBinding;
        return code::kOk;
      }
      return TextIndex(p, size, inst);
    case kNetAddr:
    case kAddrBody: {
      if (!part.holds(off, 1)) return code::kFieldType;
      // The type byte selects the body length and is not itself sent. Anything other than kAddrIpx
      // is taken as a 4-byte address, so the field must be at least 5 bytes, or 11 for IPX.
      const std::size_t n = p[0] == xltrreq::kAddrIpx ? 10 : 4;
      if (size < 1 + n) return code::kAddrIndexSize;
      if (!part.holds(off, 1 + n)) return code::kFieldType;
      return push_bytes(p + 1, n);
    }
    case kOctets6:
      if (size < 6) return code::kAddrIndexSize;
      if (!part.holds(off, 6)) return code::kFieldType;
      return push_bytes(p, 6);
    case kOid16:
      // The size of this type counts 16-bit words, not bytes, hence the doubling. A size of 3
      // covers 6 bytes and gives 3 sub-identifiers.
      if (!part.holds(off, 2 * size)) return code::kFieldType;
      for (std::size_t i = 0; i < size; ++i)
        if (!Push(inst, le::rd16(p, 2 * i))) return code::kAddBinding;
      return code::kOk;
    default:
      return code::kIndexType;
  }
}

// Builds the full name in two steps, the template's OID and then the instance. Objects have to be
// processed in template order with the same context, because a kPrevInstance object reuses what
// the table object before it left in cx->previous. On an error *oid may be partly built, and
// *instance is not set.
int ObjectOid(const SVCTMPL& t, std::size_t i, InstanceContext* cx, snmp::Oid* oid, snmp::Oid* instance) {
  const SvcInstr o = t.At(i);
  if (!o.IsObject()) return code::kNotObject;
  if (!t.ReadOid(o.oid_offset, oid)) return code::kAddBinding;
  snmp::Oid inst;
  if (o.kind == svctmpl::kScalar) {
    // A scalar has the fixed instance 0. It leaves cx->previous alone, so a scalar standing
    // between two table objects does not disturb the remembered instance.
    inst.push_back(0);
  } else if (o.kind == svctmpl::kPrevInstance) {
    inst = cx->previous;
  } else {
    for (std::size_t j = i + 1; j < t.count(); ++j) {
      const SvcInstr ix = t.At(j);
      // Bound and length instructions may stand among the index fields without ending the list.
      // Any other kind belongs to what follows the object.
      if (ix.kind == svctmpl::kBound || ix.kind == svctmpl::kLength) continue;
      if (ix.kind != svctmpl::kIndex) break;
      if (cx->inline_template) {
        // The block carries the instance itself, as an OID beside the template's.
        if (!t.ReadOid(ix.oid_offset, &inst) || inst.size() > kMaxInstance) return code::kAddBinding;
      } else if (int r = EncodeIndex(ix, cx->request_part, cx->unbounded_walk, &inst); r != code::kOk) {
        return r;
      }
    }
    // Reached only when every index field was encoded, so a failing object leaves the earlier
    // instance in place. An object without index fields stores an empty one.
    cx->previous = inst;
  }
  if (!oid->append(inst)) return code::kAddBinding;
  if (instance) *instance = inst;
  return code::kOk;
}

int IndexSubIds(const SvcInstr& ix, std::size_t* n) {
  switch (ix.type) {
    case 1: case 7: case 9: case 10: case 11: case 12: *n = 1; return code::kOk;
    case 3: case 8: case 15: case 16: case 20: *n = ix.size; return code::kOk;
    case 5: case 13: *n = 11; return code::kOk;
    case 6: *n = 6; return code::kOk;
    // A type-4 field has no fixed count. It reserves nothing here, and DecodeInstance gives it
    // what is left over.
    case 4: *n = 0; return code::kOk;
    default: return code::kIndexType;
  }
}

namespace {

// One index field from subids[*pos...]; `count4` is what a type-4 index takes.
int DecodeIndex(const SvcInstr& ix, std::span<const std::uint32_t> subids, std::size_t* pos, le::Bytes part,
                bool unbounded_walk, BYTE addr_type, std::size_t count4) {
  const std::size_t off = ix.data_offset;
  const std::size_t size = ix.size;
  const std::size_t left = subids.size() - *pos;
  const std::uint32_t* s = subids.data() + *pos;
  BYTE* p = part.data + (off <= part.size ? off : part.size);
  // Takes n sub-identifiers as one byte each. The caller supplies the code for a value above 255,
  // so that address fields can report kNotIpAddress and plain octets kNotOctets.
  auto bytes = [&](BYTE* dst, std::size_t n, int too_big) {
    if (n > left) return code::kInstanceShort;
    for (std::size_t i = 0; i < n; ++i)
      if (s[i] > 255) return too_big;
    for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<BYTE>(s[i]);
    *pos += n;
    return code::kOk;
  };
  switch (ix.type) {
    case kInteger:
    case kInteger7:
    case kCounter:
    case kTimeTicks:
      if (left < 1) return code::kInstanceShort;
      if (!IntSize(size)) return code::kIntSize;
      if (!part.holds(off, size)) return code::kFieldType;
      // The fit is judged unsigned, because sub-identifiers have no sign: 200 goes into a one-byte
      // field here, although DecodeValue refuses 200 for a one-byte kInteger. Four bytes hold any
      // sub-identifier, so that size needs no test.
      if ((size == 1 && s[0] > 0xFF) || (size == 2 && s[0] > 0xFFFF)) return code::kIntFit;
      le::wrn(p, 0, size, s[0]);
      *pos += 1;
      return code::kOk;
    case kOctets:
    case kCounted20:
      if (!part.holds(off, size)) return code::kFieldType;
      return bytes(p, size, code::kNotOctets);
    case kCounted: {
      if (left < 1) return code::kInstanceShort;
      if (!part.holds(off, size)) return code::kFieldType;
      // Comparing the raw count with the field first bounds it before it takes part in n + 1
      // below. A field of 8 bytes accepts a count of up to 7.
      if (size == 0 || s[0] > size - 1) return code::kAddrIndexSize;  // the field is the limit
      const std::size_t n = s[0];
      if (n + 1 > left) return code::kInstanceShort;
      for (std::size_t i = 1; i <= n; ++i)
        if (s[i] > 255) return code::kNotOctets;
      p[0] = static_cast<BYTE>(n);
      // Only the counted bytes are written; those behind them in the field keep their old content.
      for (std::size_t i = 1; i <= n; ++i) p[i] = static_cast<BYTE>(s[i]);
      *pos += n + 1;
      return code::kOk;
    }
    case kText: {
      // Decimal text is handled only in the encoding direction. Outside an unbounded walk a
      // response cannot be written back into a text index.
      if (!unbounded_walk) return code::kIndexType;
      if (count4 > left) return code::kInstanceShort;
      if (count4 > size / 4) return code::kAddrIndexSize;  // the field is the limit
      if (!part.holds(off, 4 * count4)) return code::kFieldType;
      for (std::size_t i = 0; i < count4; ++i) le::wr32(p, 4 * i, s[i]);
      *pos += count4;
      return code::kOk;
    }
    case kNetAddr:
    case kAddrBody: {
      if (!part.holds(off, 1)) return code::kFieldType;
      // Without an addr_type the length depends on the type byte already in the field, so the
      // request part must hold a valid address before decoding. With one, the old byte is ignored.
      const BYTE type = addr_type ? addr_type : p[0];
      const std::size_t n = type == xltrreq::kAddrIpx ? 10 : 4;
      if (size < 1 + n) return code::kAddrIndexSize;
      if (!part.holds(off, 1 + n)) return code::kFieldType;
      int r = bytes(p + 1, n, code::kNotIpAddress);
      // The type byte is changed only after the body was accepted, so type and body stay in step
      // when the sub-identifiers are refused.
      if (r == code::kOk && addr_type) p[0] = addr_type;
      return r;
    }
    case kOctets6:
      if (size < 6) return code::kAddrIndexSize;
      if (!part.holds(off, 6)) return code::kFieldType;
      return bytes(p, 6, code::kNotIpAddress);
    case kOid16:
      if (size > left) return code::kInstanceShort;
      if (!part.holds(off, 2 * size)) return code::kFieldType;
      for (std::size_t i = 0; i < size; ++i)
        if (s[i] > 0xFFFF) return code::kOidFit;
      for (std::size_t i = 0; i < size; ++i) le::wr16(p, 2 * i, static_cast<WORD>(s[i]));
      *pos += size;
      return code::kOk;
    default:
      return code::kIndexType;
  }
}

}  // namespace

// Works in three steps: find the object's index instructions, decode them from left to right, then
// store the type-4 count in the template. Fields decoded before a failing one stay written, and
// *taken is then 0.
int DecodeInstance(const SVCTMPL& t, std::size_t i, std::span<const std::uint32_t> subids, le::Bytes part,
                   bool unbounded_walk, BYTE addr_type, std::size_t* taken) {
  if (taken) *taken = 0;
  // The index instructions of the object, in order.
  std::size_t first = i + 1, last = first;
  while (last < t.count()) {
    WORD k = t.At(last).kind;
    if (k != svctmpl::kIndex && k != svctmpl::kBound && k != svctmpl::kLength) break;
    ++last;
  }
  std::size_t pos = 0;
  std::size_t count4 = 0;
  bool have_count4 = false;
  for (std::size_t j = first; j < last; ++j) {
    const SvcInstr ix = t.At(j);
    if (ix.kind != svctmpl::kIndex) continue;
    if (ix.type == kText && unbounded_walk) {
      // What the fields after this one need stays for them.
      std::size_t need = 0;
      for (std::size_t k = j + 1; k < last; ++k) {
        const SvcInstr after = t.At(k);
        if (after.kind != svctmpl::kIndex) continue;
        std::size_t n = 0;
        if (int r = IndexSubIds(after, &n); r != code::kOk) return r;
        need += n;
      }
      // `left` counts from the current position, so fields in front of the text have already had
      // their share. With 10 sub-identifiers left and a kInteger and a kOctets6 field behind, need
      // is 1 + 6 = 7 and the text field gets 3.
      const std::size_t left = subids.size() - pos;
      if (need > left) return code::kInstanceShort;
      count4 = left - need;
      have_count4 = true;
    }
    if (int r = DecodeIndex(ix, subids, &pos, part, unbounded_walk, addr_type, count4); r != code::kOk) return r;
  }
  // Done last, so an error in any field leaves the template's counts unchanged. Set writes into
  // the template memory itself, which is how the count outlives this call.
  if (have_count4) {
    for (std::size_t j = first; j < last; ++j) {
      const SvcInstr ix = t.At(j);
      if (ix.kind == svctmpl::kIndex && ix.type == kText)
        t.Set(j, svctmpl::extra2, static_cast<WORD>(std::min<std::size_t>(count4, 0xFFFF)));
    }
  }
  if (taken) *taken = pos;
  return code::kOk;
}

// ---- Values -------------------------------------------------------------

namespace {

// The value of a length field on encode: unsigned 1, 2 or 4 bytes in 0..32767.
int ReadLength(const SvcInstr& len, le::Bytes data, std::size_t* n) {
  if (!IntSize(len.size)) return code::kCountSize;
  DWORD v = 0;
  if (!data.read(len.data_offset, len.size, v)) return code::kFieldType;
  if (v > 32767) return code::kBadLength;
  *n = v;
  return code::kOk;
}

// The byte count into a length field on decode.
int WriteLength(const SvcInstr& len, le::Bytes area, std::size_t n) {
  if (!IntSize(len.size)) return code::kCountSize;
  if (len.size == 1 && n > 255) return code::kCountFit;
  if (!area.write(len.data_offset, len.size, static_cast<DWORD>(n))) return code::kFieldType;
  return code::kOk;
}

// The types whose length comes from a separate length instruction. For other types EncodeValue and
// DecodeValue ignore such an instruction, even when one is passed.
bool TakesLength(WORD type) { return type == kOctets || type == kText || type == kOctets6 || type == kAddrBody; }

int Octets(snmp::MessageBuilder& msg, std::span<const std::uint32_t> name, BYTE tag, const BYTE* p, std::size_t n) {
  return msg.AddOctets(name, tag, std::span<const BYTE>(p, n)) == snmp::Err::Ok ? code::kOk : code::kAddOctets;
}

}  // namespace

int EncodeValue(snmp::MessageBuilder& msg, std::span<const std::uint32_t> name, const SvcInstr& val,
                std::optional<SvcInstr> length, le::Bytes data, bool ipx_dest) {
  if (!data.data) return code::kNoDataArea;
  const std::size_t off = val.data_offset;
  const std::size_t size = val.size;
  // This one test covers the whole field, so the cases below only compare their own needs with
  // size.
  if (!data.holds(off, size)) return code::kFieldType;
  const BYTE* p = data.data + off;
  // A length field gives the count, but never more than the field holds.
  std::optional<std::size_t> given;
  if (length && TakesLength(val.type)) {
    std::size_t n = 0;
    if (int r = ReadLength(*length, data, &n); r != code::kOk) return r;
    // An explicit length of 0 is kept apart from no length at all: the first sends an empty
    // string, the second falls back to the type's default count.
    given = n;
  }
  auto added = [](snmp::Err e) { return e == snmp::Err::Ok ? code::kOk : code::kAddBinding; };
  switch (val.type) {
    case kInteger:
    case kInteger7:
    case kUnsigned:
      if (!IntSize(size)) return code::kFieldType;
      return added(msg.AddInteger(name, ReadSigned(p, size)));
    case kCounter:
    case kGauge:
    case kTimeTicks: {
      if (!IntSize(size)) return code::kFieldType;
      const BYTE tag = val.type == kCounter ? snmp::tag::kCounter
                       : val.type == kGauge ? snmp::tag::kGauge
                                            : snmp::tag::kTimeTicks;
      return added(msg.AddUnsigned(name, tag, le::rdn(p, 0, size)));
    }
    case kOctets:
    case kOctets6: {
      std::size_t n = given.value_or(size);
      if (n > size) return code::kBadLength;
      return Octets(msg, name, snmp::tag::kOctetString, p, n);
    }
    case kAddrBody: {
      // The body behind the NETADDR's type byte.
      const std::size_t body = size ? size - 1 : 0;
      std::size_t n = given.value_or(ipx_dest ? 10 : 4);
      // The same shortage has two codes: a length field that asks for too much is a bad length,
      // while a field too small for the default address is a bad field.
      if (n > body) return given ? code::kBadLength : code::kFieldType;
      return Octets(msg, name, snmp::tag::kOctetString, p + 1, n);
    }
    case kText: {
      std::size_t n = 0;
      if (given) {
        n = *given;
        if (n > size) return code::kBadLength;
      } else {
        while (n < size && p[n] != 0) ++n;
        if (n < size) ++n;  // the NUL goes with the text
      }
      return Octets(msg, name, snmp::tag::kOctetString, p, n);
    }
    case kNetAddr:
      if (size >= 5 && p[0] == xltrreq::kAddrIp) return added(msg.AddIpAddress(name, std::span<const BYTE, 4>(p + 1, 4)));
      if (size >= 11 && p[0] == xltrreq::kAddrIpx) return Octets(msg, name, snmp::tag::kOctetString, p + 1, 10);
      return code::kFieldType;
    case kOid16:
    case kOid16Cap:
    case kOid32: {
      if (size < 4) return code::kFieldType;
      const std::size_t n = le::rd16(p, 2);
      const std::size_t width = val.type == kOid32 ? 4 : 2;
      // Dividing the room avoids a product that might overflow. A 20-byte field has 16 bytes
      // behind its two words, enough for 8 sub-identifiers of 16 bits or 4 of 32 bits.
      if (n > (size - 4) / width) return code::kFieldType;
      // Rejecting a long OID here is what lets the loop below ignore the result of push_back.
      if (n > snmp::kMaxOidLen) return code::kAddBinding;
      snmp::Oid oid;
      for (std::size_t i = 0; i < n; ++i) oid.push_back(width == 4 ? le::rd32(p, 4 + 4 * i) : le::rd16(p, 4 + 2 * i));
      return added(msg.AddOid(name, oid));
    }
    case kOpaqueOut:
    case kOpaque:
    case kCounted:
    case kCountedText:
    case kCounted20: {
      if (size < 4) return code::kFieldType;
      // A count larger than the field is cut to what the field holds instead of being refused.
      // With size 12 and a count of 20, 8 bytes are sent.
      const std::size_t n = std::min<std::size_t>(le::rd16(p, 2), size - 4);
      // Depends on the numbering of the types: of those in this case, kOpaqueOut and kOpaque are
      // the ones not above kOpaque.
      const BYTE tag = val.type <= kOpaque ? snmp::tag::kOpaque : snmp::tag::kOctetString;
      return Octets(msg, name, tag, p + 4, n);
    }
    default:
      return code::kFieldType;
  }
}

// On an error the field may already be changed: a value that is cut is still stored as far as it
// fits, and a length field is written after the bytes. Callers must go by the code, not by the
// field's content.
int DecodeValue(const SvcInstr& val, std::optional<SvcInstr> length, const snmp::Value& v, le::Bytes area) {
  const std::size_t off = val.data_offset;
  const std::size_t size = val.size;
  if (!area.holds(off, size)) return code::kFieldType;
  BYTE* p = area.data + off;
  const std::size_t len = v.bytes.size();
  const bool octets = v.tag == snmp::tag::kOctetString;
  auto unsigned_into = [&]() {
    if (!IntSize(size)) return code::kIntSize;
    // Negative numbers are refused for the one- and two-byte sizes. A four-byte field takes the
    // low 32 bits of the number as they are.
    if ((size == 1 && (v.num < 0 || v.num > 0xFF)) || (size == 2 && (v.num < 0 || v.num > 0xFFFF)))
      return code::kIntFit;
    le::wrn(p, 0, size, static_cast<DWORD>(v.num));
    return code::kOk;
  };
  // Copies what fits, hands the count to a length field behind the value.
  auto copy = [&](std::size_t room, bool cut_is_error) {
    const std::size_t n = std::min(len, room);
    if (n) std::memcpy(p, v.bytes.data(), n);
    int r = code::kOk;
    // The length field receives the number of bytes stored, not the number that came, so it stays
    // within the field even when the value is cut. An error from writing it takes precedence over
    // kValueCut.
    if (length && TakesLength(val.type)) r = WriteLength(*length, area, n);
    if (r == code::kOk && len > room && cut_is_error) r = code::kValueCut;
    return std::pair<int, std::size_t>{r, n};
  };
  // Capacity word, count word, bytes (types 15, 16, 17, 20).
  auto counted = [&](std::size_t room, bool nul) {
    const std::size_t n = std::min(len, room);
    le::wr16(p, 0, static_cast<WORD>(size - 4));
    le::wr16(p, 2, static_cast<WORD>(n));
    if (n) std::memcpy(p + 4, v.bytes.data(), n);
    // With nul set, the caller must pass a room one byte smaller than the space behind the two
    // words, or this byte would land outside the field.
    if (nul) p[4 + n] = 0;
    return len > n;
  };
  switch (val.type) {
    case kInteger:
    case kInteger7:
      if (size == 1 && (v.num < -128 || v.num > 127)) return code::kIntFit;
      if (size == 2 && (v.num < -32768 || v.num > 32767)) return code::kIntFit;
      if (!IntSize(size)) return code::kIntSize;
      le::wrn(p, 0, size, static_cast<DWORD>(v.num));
      return code::kOk;
    case kUnsigned:
      if (v.tag != snmp::tag::kInteger) return code::kFieldType;
      return unsigned_into();
    case kGauge:
    case kTimeTicks:
      // Gauge and TimeTicks fields accept each other's tag at this point; the stricter match per
      // type is left to TagMatches.
      if (v.tag != snmp::tag::kGauge && v.tag != snmp::tag::kTimeTicks) return code::kFieldType;
      return unsigned_into();
    case kCounter:
      return unsigned_into();
    case kOctets:
    case kOctets6:
    case kAddrBody:
      if (!octets) return code::kNotOctets;
      // A cut is reported only when there is a length field. Ten octets for a 6-byte field store 6
      // either way, then give kValueCut with a length field and kOk without one.
      return copy(size, length.has_value()).first;
    case kText: {
      if (!octets) return code::kNotOctets;
      // One byte is held back for the NUL, and the length field does not count it. An 8-byte field
      // takes up to 7 characters; longer text is cut, still terminated, and reported as kValueCut.
      auto [r, n] = copy(size ? size - 1 : 0, true);
      if (size) p[n] = 0;
      return r;
    }
    case kNetAddr: {
      if (!octets && v.tag != snmp::tag::kIpAddress) return code::kNotIpAddress;
      const std::size_t body = size ? size - 1 : 0;
      // The address kind follows from the length of the value, 4 bytes for IP and 10 for IPX, and
      // not from the tag.
      if ((len == 4 || len == 10) && len <= body) {
        p[0] = len == 4 ? xltrreq::kAddrIp : xltrreq::kAddrIpx;
        std::memcpy(p + 1, v.bytes.data(), len);
        return code::kOk;
      }
      // Another length: at most the 10 bytes of a body, of those that came;
      // the type byte stays as it was.
      const std::size_t n = std::min({len, std::size_t{10}, body});
      if (n) std::memcpy(p + 1, v.bytes.data(), n);
      return code::kValueCut;
    }
    case kOid16: {
      if (size < 2) return code::kOidFit;
      const std::size_t n = v.oid.size();
      // The count is stored before the fit is tested, so after kOidFit the field still tells how
      // many sub-identifiers the value had.
      le::wr16(p, 0, static_cast<WORD>(n));
      if (size < (n + 1) * 2) return code::kOidFit;
      for (std::size_t i = 0; i < n; ++i) le::wr16(p, 2 + 2 * i, static_cast<WORD>(v.oid[i]));
      return code::kOk;
    }
    case kOid16Cap:
    case kOid32: {
      const std::size_t width = val.type == kOid32 ? 4 : 2;
      const std::size_t head = width == 4 ? 8 : 4;
      if (size < head) return code::kOidFit;
      const std::size_t cap = size - head;
      const std::size_t n = v.oid.size();
      le::wr16(p, 0, static_cast<WORD>(cap));
      le::wr16(p, 2, static_cast<WORD>(n));
      // The test asks for room for one sub-identifier more than the OID has. A 20-byte kOid16Cap
      // field has a capacity of 16 and takes at most 7, since 8 would need 18. Both head words are
      // already written when this fails.
      if (cap < (n + 1) * width) return code::kOidFit;
      for (std::size_t i = 0; i < n; ++i) {
        if (width == 4)
          le::wr32(p, 4 + 4 * i, v.oid[i]);
        else
          le::wr16(p, 4 + 2 * i, static_cast<WORD>(v.oid[i]));
      }
      return code::kOk;
    }
    case kOpaque:
      if (v.tag != snmp::tag::kOpaque) return code::kNotOctets;
      if (size < 4) return code::kValueCut;
      return counted(size - 4, false) ? code::kValueCut : code::kOk;
    case kCounted:
    case kCounted20:
      if (!octets) return code::kNotOctets;
      if (size < 4) return code::kValueCut;
      counted(size - 4, false);  // a longer value is cut without complaint
      return code::kOk;
    case kCountedText:
      if (!octets) return code::kNotOctets;
      if (size < 5) return code::kValueCut;
      // The room is one less than the capacity word says, which leaves the last byte for the NUL.
      // A 12-byte field records a capacity of 8 and stores at most 7 bytes.
      counted(size - 5, true);
      return code::kOk;
    default:
      return code::kFieldType;
  }
}

}  // namespace fieldcodec
