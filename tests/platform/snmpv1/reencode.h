// A decoded SNMPv1 message encoded again by our encoder, for the fuzz
// targets: the SNMPv1 codec's round trip, and the hostile agents that turn
// any decodable bytes into a reply to the request at hand (its request-id).
// Header-only.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/snmpv1/pdu.h"

namespace snmp::fuzz {

// Encodes `m` into *b, with `request_id` in place of the message's own when
// given; false when a value has no encoding of ours (an INTEGER above
// 2^31 - 1, an OID BER cannot carry).
inline bool Reencode(const Message& m, MessageBuilder* b, std::optional<std::uint32_t> request_id = std::nullopt) {
  Err e = m.type == PduType::Trap ? b->StartTrap(m.community_text(), m.trap.enterprise, m.trap.agent_addr,
                                                 m.trap.generic, m.trap.specific, m.trap.timestamp)
                                  : b->Start(m.type, m.community_text(), request_id.value_or(m.request_id));
  if (e != Err::Ok) return false;
  b->SetError(m.error_status, m.error_index);
  for (const VarBind& vb : m.bindings()) {
    const Value& v = vb.value;
    switch (v.tag) {
      case tag::kNull: e = b->AddNull(vb.name); break;
      case tag::kInteger:
        if (v.num > INT32_MAX) return false;
        e = b->AddInteger(vb.name, static_cast<std::int32_t>(v.num));
        break;
      case tag::kCounter:
      case tag::kGauge:
      case tag::kTimeTicks: e = b->AddUnsigned(vb.name, v.tag, static_cast<std::uint32_t>(v.num)); break;
      case tag::kOid: e = b->AddOid(vb.name, v.oid); break;
      default: e = b->AddOctets(vb.name, v.tag, v.bytes); break;
    }
    if (e != Err::Ok) return false;
  }
  return true;
}

}  // namespace snmp::fuzz
