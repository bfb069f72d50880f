// The field codec: a service template's fields to and from SNMP.
//
// Index fields of the request part become an object's instance (requests,
// and the instance a get response must carry) and are written back from a
// response OID (table walks, traps). Value fields of the data area become
// binding values (set, send-trap) and receive decoded values (get, walk
// rows, traps). Length fields measure the octet value in front of them. The
// translator calls these for each object instruction; the codes are the
// translator's internal codes (xltrreq.h). Every field is checked to lie
// inside its area; one that does not gives kFieldType (-8), the code for a
// field the codec cannot handle. Nothing here allocates (a value encoded
// goes into the message builder's own storage).
#pragma once

#include <optional>
#include <span>

#include "platform/snmpv1/pdu.h"
#include "snmp/svctmpl.h"

namespace fieldcodec {

// The most sub-identifiers an object's instance may have.
inline constexpr std::size_t kMaxInstance = 80;

// Field types (the type word of object, value and index instructions).
namespace ftype {
inline constexpr WORD kInteger = 1;       // signed 1, 2 or 4 bytes
inline constexpr WORD kNone = 2;
inline constexpr WORD kOctets = 3;        // size bytes
inline constexpr WORD kText = 4;          // NUL-terminated text; index: decimal text
inline constexpr WORD kNetAddr = 5;       // NETADDR
inline constexpr WORD kOctets6 = 6;       // value: octets; index: a MAC address
inline constexpr WORD kInteger7 = 7;
inline constexpr WORD kOid16 = 8;         // value: OID of 16-bit sub-identifiers; index: 16-bit words
inline constexpr WORD kCounter = 9;
inline constexpr WORD kGauge = 10;
inline constexpr WORD kTimeTicks = 11;
inline constexpr WORD kUnsigned = 12;     // INTEGER into an unsigned field
inline constexpr WORD kAddrBody = 13;     // the body of a NETADDR
inline constexpr WORD kOpaqueOut = 14;    // Opaque, encode only
inline constexpr WORD kOpaque = 15;       // counted Opaque
inline constexpr WORD kCounted = 16;      // counted octets; index: count sent
inline constexpr WORD kCountedText = 17;  // counted octets and a NUL
inline constexpr WORD kOid16Cap = 18;     // OID with a capacity word
inline constexpr WORD kOid32 = 19;        // OID of 32-bit sub-identifiers
inline constexpr WORD kCounted20 = 20;    // counted octets; index: count not sent
}  // namespace ftype

// The value tag a field type expects in a response; false when it differs.
// An address field (5) also takes an OCTET STRING when
// `address_takes_octets` (get responses; table walks make no exception).
bool TagMatches(WORD field_type, BYTE tag, bool address_takes_octets = true);

// ---- Instances ----------------------------------------------------------

// What instances are made from, and the instance the last table object
// used (for previous-instance objects).
struct InstanceContext {
  le::Bytes request_part;
  bool inline_template = false;  // wService bit 0x4000
  bool unbounded_walk = false;   // request type 4: type-4 indexes are lists of 32-bit values
  snmp::Oid previous;
};

// Appends the sub-identifiers of one index field to *inst.
int EncodeIndex(const SvcInstr& ix, le::Bytes request_part, bool unbounded_walk, snmp::Oid* inst);

// The OID of the object at instruction i (template OID and instance), and
// its instance when `instance` is given. A table object's instance becomes
// cx->previous. Codes: kNotObject, kAddBinding (template OID unreadable, or
// OID or instance too long), and those of EncodeIndex.
int ObjectOid(const SVCTMPL& t, std::size_t i, InstanceContext* cx, snmp::Oid* oid, snmp::Oid* instance = nullptr);

// Sub-identifiers an index field of this type takes from a response OID when
// it stands beside a type-4 index; kIndexType for a type without a count.
int IndexSubIds(const SvcInstr& ix, std::size_t* n);

// Writes the index fields of the object at i from `subids` (the response
// OID behind the template OID). In an unbounded walk a type-4 index takes
// what the fields after it leave over, and that count goes into extra 2 of
// every type-4 index instruction of the object. `addr_type` nonzero (traps):
// address indexes take that type byte and write it into the field. *taken,
// when given, gets the number of sub-identifiers the fields took; those
// behind them are left over (the caller decides what that means).
int DecodeInstance(const SVCTMPL& t, std::size_t i, std::span<const std::uint32_t> subids, le::Bytes request_part,
                   bool unbounded_walk, BYTE addr_type = 0, std::size_t* taken = nullptr);

// ---- Values -------------------------------------------------------------

// Adds the binding `name` with the value of field `val` (the object
// instruction) to the message; `length` is its length instruction, if any.
// `data` is the data area (or a walk row); data.data null means the block
// has none (kNoDataArea). `ipx_dest`: the destination is IPX (type 13).
// Codes: kFieldType, kBadLength, kAddOctets, kNoDataArea, kCountSize and
// kAddBinding; the request then ends with kAddBinding.
int EncodeValue(snmp::MessageBuilder& msg, std::span<const std::uint32_t> name, const SvcInstr& val,
                std::optional<SvcInstr> length, le::Bytes data, bool ipx_dest);

// Writes a decoded value into field `val` of `area`, and the byte count into
// its length field. The tag check (TagMatches) comes first and is the
// caller's; this checks what each type needs beyond it.
int DecodeValue(const SvcInstr& val, std::optional<SvcInstr> length, const snmp::Value& v, le::Bytes area);

}  // namespace fieldcodec
