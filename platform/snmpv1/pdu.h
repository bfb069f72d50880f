// The SNMPv1 message codec (RFC 1157 messages in ASN.1 BER).
//
// MessageBuilder makes GetRequest, GetNextRequest, SetRequest (and, for
// tests and simulators, GetResponse) messages and Trap messages: start one,
// add variable bindings, encode into a caller's buffer. Message decodes any
// SNMPv1 message (all five PDU types) in one pass. The translator is the
// main caller; a command-line tool may use the same two classes. No sockets
// here: bytes in, bytes out.
//
// Decoding reads only the bytes of the message itself (a receive buffer may
// be longer: bytes behind the message are ignored) and checks every tag,
// length and sub-identifier; a malformed message gives an Err. A decoded
// Message refers into the bytes it was decoded from (community, octet
// values) and into its own storage (OIDs), so keep the received bytes alive
// while reading it. Decoding again into the same Message reuses its storage:
// no allocation per binding once it has seen a message of the size.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/snmpv1/asn1.h"

namespace snmp {

// PDU tags of SNMPv1. The translator numbers them 0 to 4 (PduNumber).
enum class PduType : BYTE {
  GetRequest = 0xA0,
  GetNextRequest = 0xA1,
  GetResponse = 0xA2,
  SetRequest = 0xA3,
  Trap = 0xA4,
};
constexpr int PduNumber(PduType t) { return static_cast<int>(t) - 0xA0; }

// Error-status values of an SNMPv1 response.
namespace errstat {
constexpr int kNoError = 0;
constexpr int kTooBig = 1;
constexpr int kNoSuchName = 2;
constexpr int kBadValue = 3;
constexpr int kReadOnly = 4;
constexpr int kGenErr = 5;
}  // namespace errstat

// Generic-trap values.
namespace generic {
constexpr int kColdStart = 0;
constexpr int kWarmStart = 1;
constexpr int kLinkDown = 2;
constexpr int kLinkUp = 3;
constexpr int kAuthenticationFailure = 4;
constexpr int kEgpNeighborLoss = 5;
constexpr int kEnterpriseSpecific = 6;
}  // namespace generic

// One decoded value. `tag` says which member holds it:
// INTEGER: num (signed, -2^31 to 2^32 - 1: agents that send an unsigned
// enumeration in 5 bytes are understood); Counter, Gauge, TimeTicks: num
// (0 to 2^32 - 1); OCTET STRING, IpAddress, Opaque and any other primitive
// application or context tag: bytes, as received (an IpAddress is not
// required to have 4 bytes: IPX agents send 10); OBJECT IDENTIFIER: oid;
// NULL: nothing.
struct Value {
  BYTE tag = tag::kNull;
  std::int64_t num = 0;
  std::span<const BYTE> bytes;
  std::span<const std::uint32_t> oid;
};

struct VarBind {
  std::span<const std::uint32_t> name;
  Value value;
};

// The fields of a Trap-PDU.
struct TrapFields {
  std::span<const std::uint32_t> enterprise;
  std::array<BYTE, 4> agent_addr{};
  std::int32_t generic = 0;
  std::int32_t specific = 0;
  std::uint32_t timestamp = 0;
};

// A decoded message. Copying is refused (the views would point into the
// original); moving keeps them valid.
class Message {
 public:
  Message() = default;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  Message(Message&&) = default;
  Message& operator=(Message&&) = default;

  // Decodes the message at the start of `in`. On success the fields below
  // describe it and size() is the number of bytes it took; on failure they
  // describe nothing.
  Err Decode(std::span<const BYTE> in);

  std::size_t size() const { return size_; }
  std::span<const VarBind> bindings() const { return binds_; }

  PduType type = PduType::GetRequest;
  std::span<const BYTE> community;
  std::string_view community_text() const {
    return {reinterpret_cast<const char*>(community.data()), community.size()};
  }
  // Requests and responses.
  std::uint32_t request_id = 0;
  std::int32_t error_status = 0;
  std::int32_t error_index = 0;
  // Trap messages.
  TrapFields trap;

 private:
  Err DecodeBindings(std::span<const BYTE> list);
  Err DecodeOidInto(std::span<const BYTE> content, std::span<const std::uint32_t>* out);

  // Sub-identifiers of every OID of the message, sized once per message
  // size so that the views handed out never move.
  std::unique_ptr<std::uint32_t[]> ids_;
  std::size_t ids_cap_ = 0;
  std::size_t ids_used_ = 0;
  std::vector<VarBind> binds_;
  std::size_t size_ = 0;
};

// Builds one message to encode. Start (or StartTrap) drops what was there
// and keeps the storage, so one builder serves many messages without new
// allocations. Each Add checks its name and value and either adds the whole
// binding or nothing.
class MessageBuilder {
 public:
  // A request or response message. `bindings` is a hint of how many follow.
  // BadPdu for the Trap type (use StartTrap).
  Err Start(PduType type, std::string_view community, std::uint32_t request_id, std::size_t bindings = 0);
  // A Trap message. BadValue for an enterprise OID that BER cannot carry.
  Err StartTrap(std::string_view community, std::span<const std::uint32_t> enterprise,
                std::span<const BYTE, 4> agent_addr, std::int32_t generic, std::int32_t specific,
                std::uint32_t timestamp, std::size_t bindings = 0);
  // Error-status and error-index of a response (0 unless set).
  void SetError(std::int32_t status, std::int32_t index);

  // Variable bindings. The name must have 2 to kMaxOidLen sub-identifiers
  // that BER can carry (else BadValue).
  Err AddNull(std::span<const std::uint32_t> name);
  Err AddInteger(std::span<const std::uint32_t> name, std::int32_t v);
  // Counter, Gauge or TimeTicks (another tag: BadValue).
  Err AddUnsigned(std::span<const std::uint32_t> name, BYTE tag, std::uint32_t v);
  Err AddIpAddress(std::span<const std::uint32_t> name, std::span<const BYTE, 4> addr);
  Err AddOid(std::span<const std::uint32_t> name, std::span<const std::uint32_t> value);
  // Bytes under a primitive tag of the caller's choice: OCTET STRING, Opaque,
  // an IpAddress of another length (BadValue for a constructed or universal
  // tag other than OCTET STRING).
  Err AddOctets(std::span<const std::uint32_t> name, BYTE tag, std::span<const BYTE> bytes);

  PduType type() const { return type_; }
  std::size_t count() const { return count_; }

  // Bytes the encoded message takes.
  std::size_t EncodedSize() const;
  // Encodes into `out`; NoRoom when it does not fit (nothing usable written).
  Err Encode(std::span<BYTE> out, std::size_t* written) const;
  std::vector<BYTE> Encode() const;

 private:
  template <class WriteValue>
  Err Append(std::span<const std::uint32_t> name, std::size_t value_tlv, WriteValue&& write);
  std::size_t PduContentSize() const;

  PduType type_ = PduType::GetRequest;
  std::string community_;
  std::uint32_t request_id_ = 0;
  std::int32_t error_status_ = 0;
  std::int32_t error_index_ = 0;
  Oid enterprise_;
  std::array<BYTE, 4> agent_addr_{};
  std::int32_t generic_ = 0;
  std::int32_t specific_ = 0;
  std::uint32_t timestamp_ = 0;
  std::vector<BYTE> binds_;  // the encoded bindings, back to back
  std::size_t count_ = 0;
};

}  // namespace snmp
