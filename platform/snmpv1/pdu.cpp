// SNMPv1 messages: decoding of all five PDU types, building and encoding of
// requests, responses and traps. See pdu.h.
#include "platform/snmpv1/pdu.h"

#include <cassert>
#include <limits>
#include <memory>

namespace snmp {

namespace {

// Decodes SNMPv1 messages and builds them. Message::Decode opens the message, the PDU and the
// binding list with one reader inside another; community stays a view of the input, while object
// identifiers are unpacked into the shared array ids_, which the next Decode reuses, so neither
// view outlives its storage. MessageBuilder needs Start or StartTrap first, which clear the
// bindings; each Add call then appends one finished, encoded binding to binds_. Encode works out
// the sizes from the inside outwards and writes the headers, the fields and those stored bytes in
// one forward pass.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kUint32Max = std::numeric_limits<std::uint32_t>::max();

// Decode and Start test this before relying on a PduType, so a foreign tag is not taken for one.
bool IsPduTag(BYTE t) { return t >= 0xA0 && t <= 0xA4; }

}  // namespace

// ---- Decoding ---------------------------------------------------------

Err Message::DecodeOidInto(std::span<const BYTE> c, std::span<const std::uint32_t>* out) {
  // Capacity was reserved for every OID the message can hold (a sub-identifier
  // takes at least one byte), so this never moves what earlier views point to.
  const std::size_t room = c.size() + 1;
  // An OID has at most one id more than it has content bytes, since only its first encoded number
  // yields two: 2B 06 01 gives 1.3.6.1.
  if (room > ids_cap_ - ids_used_) return Err::Truncated;  // cannot happen; refuse rather than overrun
  std::uint32_t* at = ids_.get() + ids_used_;
  std::size_t n = 0;
  Err e = DecodeOid(c, at, room, &n);
  if (e != Err::Ok) return e;
  // Only the ids really decoded are claimed, so the next OID starts right behind them; a failed
  // decode claims none.
  ids_used_ += n;
  *out = {at, n};
  return Err::Ok;
}

Err Message::DecodeBindings(std::span<const BYTE> list) {
  BerReader r(list);
  while (!r.empty()) {
    std::span<const BYTE> vb;
    if (Err e = r.Expect(tag::kSequence, &vb); e != Err::Ok) return e;
    BerReader b(vb);
    std::span<const BYTE> name;
    if (Err e = b.Expect(tag::kOid, &name); e != Err::Ok) return e;
    VarBind bind;
    if (Err e = DecodeOidInto(name, &bind.name); e != Err::Ok) return e;
    BYTE t = 0;
    std::span<const BYTE> c;
    if (Err e = b.Next(&t, &c); e != Err::Ok) return e;
    // A binding is exactly a name and one value.
    if (!b.empty()) return Err::Trailing;
    Value& v = bind.value;
    v.tag = t;
    switch (t) {
      case tag::kInteger:
        // The range joins signed and unsigned 32-bit senders: FF decodes to -1, 00 FF FF FF FF to
        // 4294967295.
        if (Err e = DecodeInteger(c, kInt32Min, kUint32Max, &v.num); e != Err::Ok) return e;
        break;
      case tag::kCounter:
      case tag::kGauge:
      case tag::kTimeTicks: {
        std::uint32_t u = 0;
        if (Err e = DecodeUnsigned(c, &u); e != Err::Ok) return e;
        v.num = u;
        break;
      }
      case tag::kNull:
        if (!c.empty()) return Err::BadValue;
        break;
      case tag::kOid:
        if (Err e = DecodeOidInto(c, &v.oid); e != Err::Ok) return e;
        break;
      case tag::kOctetString:
      case tag::kIpAddress:
      case tag::kOpaque:
        v.bytes = c;
        break;
      default:
        // Other primitive application or context values are kept as bytes
        // (the translator reports their type as not matching); constructed
        // values and unknown universal types are not SNMPv1.
        if ((t & 0x20) || (t & 0xC0) == 0) return Err::BadTag;
        // A tag such as 0x80 gets here; 0x0C (universal) and 0xA1 (constructed) were refused
        // above.
        v.bytes = c;
        break;
    }
    // Added only once complete, so after an error the list holds just the bindings before the bad
    // one.
    binds_.push_back(bind);
  }
  return Err::Ok;
}

Err Message::Decode(std::span<const BYTE> in) {
  binds_.clear();
  ids_used_ = 0;
  // Set again only as the last step of a successful decode, so it stays 0 when any check fails.
  size_ = 0;
  community = {};
  request_id = 0;
  error_status = error_index = 0;
  trap = TrapFields{};

  BerReader top(in);
  std::span<const BYTE> msg;
  if (Err e = top.Expect(tag::kSequence, &msg); e != Err::Ok) return e;
  // One spare id is enough for the whole message: each OID may need one more than its content
  // bytes, but its own tag and length bytes already make up for that. The array grows only here,
  // before this call hands out a view into it.
  if (ids_cap_ < msg.size() + 1) {
    ids_cap_ = msg.size() + 1;
    ids_ = std::make_unique_for_overwrite<std::uint32_t[]>(ids_cap_);
  }

  BerReader r(msg);
  std::int64_t version = 0;
  if (Err e = r.Integer(kInt32Min, kInt32Max, &version); e != Err::Ok) return e;
  if (version != 0) return Err::BadVersion;
  if (Err e = r.Expect(tag::kOctetString, &community); e != Err::Ok) return e;
  BYTE t = 0;
  std::span<const BYTE> pdu;
  if (Err e = r.Next(&t, &pdu); e != Err::Ok) return e;
  if (!IsPduTag(t)) return Err::BadPdu;
  if (!r.empty()) return Err::Trailing;
  type = static_cast<PduType>(t);

  BerReader p(pdu);
  std::int64_t v = 0;
  if (type == PduType::Trap) {
    std::span<const BYTE> c;
    if (Err e = p.Expect(tag::kOid, &c); e != Err::Ok) return e;
    if (Err e = DecodeOidInto(c, &trap.enterprise); e != Err::Ok) return e;
    if (Err e = p.Expect(tag::kIpAddress, &c); e != Err::Ok) return e;
    // Checked before the copy, which would otherwise run past the fixed-size agent_addr.
    if (c.size() != trap.agent_addr.size()) return Err::BadValue;
    std::copy(c.begin(), c.end(), trap.agent_addr.begin());
    if (Err e = p.Integer(kInt32Min, kInt32Max, &v); e != Err::Ok) return e;
    trap.generic = static_cast<std::int32_t>(v);
    if (Err e = p.Integer(kInt32Min, kInt32Max, &v); e != Err::Ok) return e;
    trap.specific = static_cast<std::int32_t>(v);
    if (Err e = p.Expect(tag::kTimeTicks, &c); e != Err::Ok) return e;
    if (Err e = DecodeUnsigned(c, &trap.timestamp); e != Err::Ok) return e;
  } else {
    // A request-id is an INTEGER; agents that treat it as unsigned send up
    // to 2^32 - 1. Either way the low 32 bits are what was sent.
    if (Err e = p.Integer(kInt32Min, kUint32Max, &v); e != Err::Ok) return e;
    // The cast makes both forms equal: -1 and 4294967295 each give 0xFFFFFFFF.
    request_id = static_cast<std::uint32_t>(v);
    if (Err e = p.Integer(kInt32Min, kInt32Max, &v); e != Err::Ok) return e;
    error_status = static_cast<std::int32_t>(v);
    if (Err e = p.Integer(kInt32Min, kInt32Max, &v); e != Err::Ok) return e;
    error_index = static_cast<std::int32_t>(v);
  }
  std::span<const BYTE> list;
  if (Err e = p.Expect(tag::kSequence, &list); e != Err::Ok) return e;
  if (!p.empty()) return Err::Trailing;
  if (Err e = DecodeBindings(list); e != Err::Ok) return e;
  // Counts the outer element alone. Bytes after it in the input are no error, unlike leftovers
  // inside it; the caller can find them from this size.
  size_ = top.consumed();
  return Err::Ok;
}

// ---- Building ---------------------------------------------------------

Err MessageBuilder::Start(PduType type, std::string_view community, std::uint32_t request_id, std::size_t bindings) {
  // A trap has other fields in place of the request id and error pair, so it has to begin with
  // StartTrap.
  if (!IsPduTag(static_cast<BYTE>(type)) || type == PduType::Trap) return Err::BadPdu;
  type_ = type;
  community_.assign(community);
  request_id_ = request_id;
  // Cleared on each start, so SetError has to come after Start.
  error_status_ = error_index_ = 0;
  binds_.clear();
  // Only a reservation to save reallocations; longer or additional bindings still make the vector
  // grow.
  binds_.reserve(bindings * 24);
  count_ = 0;
  return Err::Ok;
}

Err MessageBuilder::StartTrap(std::string_view community, std::span<const std::uint32_t> enterprise,
                              std::span<const BYTE, 4> agent_addr, std::int32_t generic, std::int32_t specific,
                              std::uint32_t timestamp, std::size_t bindings) {
  // Tested before any member changes, so a refused trap leaves the builder as it was.
  // PduContentSize and Encode rely on it and do not test the enterprise again; it also ensures the
  // OID fits the fixed-capacity copy.
  if (OidContentSize(enterprise) == 0) return Err::BadValue;
  type_ = PduType::Trap;
  community_.assign(community);
  enterprise_ = Oid(enterprise);
  std::copy(agent_addr.begin(), agent_addr.end(), agent_addr_.begin());
  generic_ = generic;
  specific_ = specific;
  timestamp_ = timestamp;
  binds_.clear();
  binds_.reserve(bindings * 24);
  count_ = 0;
  return Err::Ok;
}

// Matters for the non-trap types only; the trap layout has no place for these two fields.
void MessageBuilder::SetError(std::int32_t status, std::int32_t index) {
  error_status_ = status;
  error_index_ = index;
}

// Every Add method ends here. value_tlv must be the exact size of what write produces, because the
// sequence header is written before the value. A name that BER cannot carry is refused before
// binds_ is touched.
template <class WriteValue>
Err MessageBuilder::Append(std::span<const std::uint32_t> name, std::size_t value_tlv, WriteValue&& write) {
  const std::size_t name_content = OidContentSize(name);
  if (name_content == 0) return Err::BadValue;
  // For 1.3.6.1.2.1.1.5.0 with NULL: the name has 8 content bytes and takes 10, the value 2, so
  // inner is 12 and total 14.
  const std::size_t inner = TlvSize(name_content) + value_tlv;
  const std::size_t total = TlvSize(inner);
  const std::size_t at = binds_.size();
  binds_.resize(at + total);
  // Made after the resize, which may move the storage the writer points into.
  BerWriter w(std::span<BYTE>(binds_).subspan(at));
  w.Header(tag::kSequence, inner);
  w.ObjectId(tag::kOid, name, name_content);
  write(w);
  assert(w.ok() && w.size() == total);
  ++count_;
  return Err::Ok;
}

Err MessageBuilder::AddNull(std::span<const std::uint32_t> name) {
  // NULL is just its tag and a zero length, hence 2 bytes.
  return Append(name, 2, [](BerWriter& w) { w.Header(tag::kNull, 0); });
}

Err MessageBuilder::AddInteger(std::span<const std::uint32_t> name, std::int32_t v) {
  return Append(name, TlvSize(IntegerContentSize(v)), [v](BerWriter& w) { w.Integer(tag::kInteger, v); });
}

Err MessageBuilder::AddUnsigned(std::span<const std::uint32_t> name, BYTE t, std::uint32_t v) {
  if (t != tag::kCounter && t != tag::kGauge && t != tag::kTimeTicks) return Err::BadValue;
  return Append(name, TlvSize(UnsignedContentSize(v)), [t, v](BerWriter& w) { w.Unsigned(t, v); });
}

Err MessageBuilder::AddIpAddress(std::span<const std::uint32_t> name, std::span<const BYTE, 4> addr) {
  return Append(name, TlvSize(4), [addr](BerWriter& w) { w.Octets(tag::kIpAddress, addr); });
}

Err MessageBuilder::AddOid(std::span<const std::uint32_t> name, std::span<const std::uint32_t> value) {
  const std::size_t n = OidContentSize(value);
  if (n == 0) return Err::BadValue;
  return Append(name, TlvSize(n), [value, n](BerWriter& w) { w.ObjectId(tag::kOid, value, n); });
}

Err MessageBuilder::AddOctets(std::span<const std::uint32_t> name, BYTE t, std::span<const BYTE> bytes) {
  // Refuses constructed tags, multi-byte tags and universal types other than OCTET STRING: 0x04
  // and 0x44 pass, 0x02 and 0x30 do not.
  if ((t & 0x20) || (t & 0x1F) == 0x1F || ((t & 0xC0) == 0 && t != tag::kOctetString)) return Err::BadValue;
  return Append(name, TlvSize(bytes.size()), [t, bytes](BerWriter& w) { w.Octets(t, bytes); });
}

// Must count the same fields, with the same casts, as Encode writes; a difference would make the
// length in the PDU header wrong.
std::size_t MessageBuilder::PduContentSize() const {
  std::size_t n = TlvSize(binds_.size());
  if (type_ == PduType::Trap) {
    n += TlvSize(OidContentSize(enterprise_)) + TlvSize(4) + TlvSize(IntegerContentSize(generic_)) +
         TlvSize(IntegerContentSize(specific_)) + TlvSize(UnsignedContentSize(timestamp_));
  } else {
    // The signed cast keeps the id within 4 bytes: 0xFFFFFFFF goes out as -1 in a single byte, and
    // Decode turns it back into 0xFFFFFFFF.
    n += TlvSize(IntegerContentSize(static_cast<std::int32_t>(request_id_))) +
         TlvSize(IntegerContentSize(error_status_)) + TlvSize(IntegerContentSize(error_index_));
  }
  return n;
}

std::size_t MessageBuilder::EncodedSize() const {
  // TlvSize(1) is the version, whose value 0 has one content byte.
  return TlvSize(TlvSize(1) + TlvSize(community_.size()) + TlvSize(PduContentSize()));
}

Err MessageBuilder::Encode(std::span<BYTE> out, std::size_t* written) const {
  *written = 0;
  const std::size_t pdu = PduContentSize();
  const std::size_t msg = TlvSize(1) + TlvSize(community_.size()) + TlvSize(pdu);
  // Settled before the first byte, so a buffer that is too small is left untouched and written
  // stays 0.
  if (TlvSize(msg) > out.size()) return Err::NoRoom;
  BerWriter w(out);
  w.Header(tag::kSequence, msg);
  w.Integer(tag::kInteger, 0);
  w.Octets(tag::kOctetString,
           std::span<const BYTE>(reinterpret_cast<const BYTE*>(community_.data()), community_.size()));
  w.Header(static_cast<BYTE>(type_), pdu);
  if (type_ == PduType::Trap) {
    w.ObjectId(tag::kOid, enterprise_);
    w.Octets(tag::kIpAddress, agent_addr_);
    w.Integer(tag::kInteger, generic_);
    w.Integer(tag::kInteger, specific_);
    w.Unsigned(tag::kTimeTicks, timestamp_);
  } else {
    w.Integer(tag::kInteger, static_cast<std::int32_t>(request_id_));
    w.Integer(tag::kInteger, error_status_);
    w.Integer(tag::kInteger, error_index_);
  }
  // Written even without bindings, as an empty sequence, since Decode expects the list to be
  // there.
  w.Header(tag::kSequence, binds_.size());
  w.Bytes(binds_);
  if (!w.ok()) return Err::NoRoom;
  assert(w.size() == TlvSize(msg));
  *written = w.size();
  return Err::Ok;
}

std::vector<BYTE> MessageBuilder::Encode() const {
  std::vector<BYTE> out(EncodedSize());
  std::size_t n = 0;
  Encode(out, &n);
  // n is 0 if encoding failed, so the caller then gets an empty vector and not a block of zeros.
  out.resize(n);
  return out;
}

}  // namespace snmp
