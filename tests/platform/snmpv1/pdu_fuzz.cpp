// libFuzzer target: the SNMPv1 message decoder.
//
// Any input either decodes or is refused; it never crashes or reads past
// its bytes (the input lies in a block of exactly its size). What decodes is
// read in full, encoded again where our encoder can carry it, and that
// encoding must decode to the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "tests/platform/snmpv1/reencode.h"

namespace {

bool SameOid(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
bool SameBytes(std::span<const BYTE> a, std::span<const BYTE> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> in(data, data + size);
  snmp::Message m;
  if (m.Decode(in) != snmp::Err::Ok) return 0;
  Check(m.size() <= size);
  // Touch everything the message refers to.
  unsigned sum = 0;
  for (BYTE c : m.community) sum += c;
  for (std::uint32_t id : m.trap.enterprise) sum += id;
  for (const snmp::VarBind& vb : m.bindings()) {
    for (std::uint32_t id : vb.name) sum += id;
    for (std::uint32_t id : vb.value.oid) sum += id;
    for (BYTE c : vb.value.bytes) sum += c;
  }
  (void)sum;

  snmp::MessageBuilder b;
  if (!snmp::fuzz::Reencode(m, &b)) return 0;
  std::vector<BYTE> again = b.Encode();
  Check(again.size() == b.EncodedSize());
  snmp::Message m2;
  Check(m2.Decode(again) == snmp::Err::Ok);
  Check(m2.size() == again.size());
  Check(m2.type == m.type && m2.request_id == m.request_id && m2.error_status == m.error_status &&
        m2.error_index == m.error_index && SameBytes(m2.community, m.community));
  Check(SameOid(m2.trap.enterprise, m.trap.enterprise) && m2.trap.agent_addr == m.trap.agent_addr &&
        m2.trap.generic == m.trap.generic && m2.trap.specific == m.trap.specific &&
        m2.trap.timestamp == m.trap.timestamp);
  Check(m2.bindings().size() == m.bindings().size());
  for (std::size_t i = 0; i < m.bindings().size(); ++i) {
    const snmp::VarBind& x = m.bindings()[i];
    const snmp::VarBind& y = m2.bindings()[i];
    Check(SameOid(x.name, y.name) && x.value.tag == y.value.tag && x.value.num == y.value.num &&
          SameBytes(x.value.bytes, y.value.bytes) && SameOid(x.value.oid, y.value.oid));
  }
  return 0;
}
