// ASN.1 BER primitives of SNMPv1: tags, definite lengths, INTEGER, unsigned
// application values, OBJECT IDENTIFIER, and a fixed-capacity OID buffer.
//
// The message codec (pdu.h) is built on these; nothing else in the suite
// should need them. The reader works over a const byte span and never looks
// past its end: every tag, length and sub-identifier that comes from outside
// is checked and a bad one is an Err, never a crash. Only what SNMPv1 uses is
// accepted: one-byte tags, definite lengths of at most 4 length bytes,
// sub-identifiers of 32 bits, at most kMaxOidLen of them. The writer fills a
// caller's buffer forward and reports when it runs out of room.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/win/windef.h"

namespace snmp {

// Results of the BER reader and writer and of the message codec.
enum class Err : int {
  Ok = 0,
  Truncated = -1,   // a tag, length or content runs past the bytes there are
  BadLength = -2,   // indefinite length, or more than 4 length bytes
  BadTag = -3,      // not the tag the syntax needs, a multi-byte tag, a constructed value tag
  BadInteger = -4,  // INTEGER or unsigned content empty, too long or out of range
  BadOid = -5,      // OID content: non-minimal or unterminated sub-identifier, one above 32 bits
  OidTooLong = -6,  // more than kMaxOidLen sub-identifiers
  BadVersion = -7,  // not an SNMPv1 message (version 0)
  BadPdu = -8,      // not an SNMPv1 PDU type
  Trailing = -9,    // bytes left over inside a constructed value
  NoRoom = -10,     // encode: the output does not fit the buffer
  BadValue = -11,   // a value of the wrong size (NULL with content, an agent-addr not of 4 bytes);
                    // encode: an OID that BER cannot carry, a tag that names no value
};

const char* ErrName(Err e);

// Tags of the values SNMPv1 carries.
namespace tag {
constexpr BYTE kInteger = 0x02;
constexpr BYTE kOctetString = 0x04;
constexpr BYTE kNull = 0x05;
constexpr BYTE kOid = 0x06;
constexpr BYTE kSequence = 0x30;
constexpr BYTE kIpAddress = 0x40;
constexpr BYTE kCounter = 0x41;
constexpr BYTE kGauge = 0x42;
constexpr BYTE kTimeTicks = 0x43;
constexpr BYTE kOpaque = 0x44;
}  // namespace tag

// The most sub-identifiers an OID may have (the SNMP limit).
constexpr std::size_t kMaxOidLen = 128;

// An OID of at most kMaxOidLen 32-bit sub-identifiers, kept in place.
class Oid {
 public:
  Oid() = default;
  Oid(std::initializer_list<std::uint32_t> ids);
  explicit Oid(std::span<const std::uint32_t> ids);

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  const std::uint32_t* data() const { return ids_.data(); }
  std::uint32_t operator[](std::size_t i) const { return ids_[i]; }
  std::span<const std::uint32_t> span() const { return {ids_.data(), n_}; }
  operator std::span<const std::uint32_t>() const { return span(); }

  void clear() { n_ = 0; }
  // False (and nothing added) when the OID would exceed `limit` sub-identifiers.
  bool push_back(std::uint32_t id, std::size_t limit = kMaxOidLen);
  bool append(std::span<const std::uint32_t> ids, std::size_t limit = kMaxOidLen);
  // Shortens to n sub-identifiers (n no more than size()).
  void truncate(std::size_t n) { n_ = n < n_ ? n : n_; }

  friend bool operator==(const Oid& a, const Oid& b);

 private:
  std::array<std::uint32_t, kMaxOidLen> ids_{};
  std::size_t n_ = 0;
};

// Dotted decimal text ("1.3.6.1.2.1.1.5.0", a leading dot allowed) into an
// OID; false for anything else, an empty text, a number above 32 bits or too
// many numbers.
bool ParseOid(std::string_view text, Oid* out);
std::string OidToText(std::span<const std::uint32_t> oid);

// ---- Reading ----------------------------------------------------------

// Reads TLVs from a span, front to back. Every call either succeeds and
// moves past what it read, or fails and leaves the position alone.
class BerReader {
 public:
  BerReader() = default;
  explicit BerReader(std::span<const BYTE> in) : in_(in) {}

  bool empty() const { return pos_ == in_.size(); }
  std::size_t remaining() const { return in_.size() - pos_; }
  // Bytes read so far.
  std::size_t consumed() const { return pos_; }

  // One TLV of any tag: its tag and its content.
  Err Next(BYTE* tag, std::span<const BYTE>* content);
  // One TLV that must carry `want`.
  Err Expect(BYTE want, std::span<const BYTE>* content);

  // An INTEGER whose value must lie in [lo, hi].
  Err Integer(std::int64_t lo, std::int64_t hi, std::int64_t* out);

 private:
  std::span<const BYTE> in_;
  std::size_t pos_ = 0;
};

// Content decoders (the bytes inside one TLV).
// INTEGER: 1 to 5 bytes of two's complement; the result must lie in [lo, hi].
Err DecodeInteger(std::span<const BYTE> content, std::int64_t lo, std::int64_t hi, std::int64_t* out);
// Counter, Gauge, TimeTicks: 1 to 4 bytes taken as unsigned, or 5 bytes whose
// first is 0.
Err DecodeUnsigned(std::span<const BYTE> content, std::uint32_t* out);
// OBJECT IDENTIFIER: writes at most `cap` sub-identifiers (capped by
// kMaxOidLen) and their count. Empty content gives the empty OID.
Err DecodeOid(std::span<const BYTE> content, std::uint32_t* out, std::size_t cap, std::size_t* count);

// ---- Writing ----------------------------------------------------------

// Encoded sizes.
std::size_t LengthSize(std::size_t n);
std::size_t IntegerContentSize(std::int64_t v);
std::size_t UnsignedContentSize(std::uint32_t v);
// Content size of an OID, or 0 when BER cannot carry it (fewer than 2 or more
// than kMaxOidLen sub-identifiers, a first one above 2, a second one of 40
// or more under a first of 0 or 1, or a combined first sub-identifier above
// 32 bits).
std::size_t OidContentSize(std::span<const std::uint32_t> oid);
// Size of a whole TLV with `content` bytes of content.
inline std::size_t TlvSize(std::size_t content) { return 1 + LengthSize(content) + content; }

// Writes forward into a caller's buffer. A write that does not fit sets the
// overflow mark and writes nothing; ok() tells at the end.
class BerWriter {
 public:
  explicit BerWriter(std::span<BYTE> out) : out_(out) {}

  bool ok() const { return !overflow_; }
  std::size_t size() const { return pos_; }

  void Byte(BYTE b);
  void Bytes(std::span<const BYTE> b);
  void Header(BYTE tag, std::size_t content);
  void Integer(BYTE tag, std::int64_t v);
  void Unsigned(BYTE tag, std::uint32_t v);
  // The OID must be one OidContentSize accepts.
  void ObjectId(BYTE tag, std::span<const std::uint32_t> oid);
  // The same with its content size (OidContentSize) already known.
  void ObjectId(BYTE tag, std::span<const std::uint32_t> oid, std::size_t content);
  void Octets(BYTE tag, std::span<const BYTE> b);

 private:
  BYTE* Room(std::size_t n);
  std::span<BYTE> out_;
  std::size_t pos_ = 0;
  bool overflow_ = false;
};

}  // namespace snmp
