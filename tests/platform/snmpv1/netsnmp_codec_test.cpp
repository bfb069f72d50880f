// Our codec against net-snmp's own library, in both directions: what we
// encode net-snmp's parser accepts with the same meaning, and what
// net-snmp's builder makes we decode with the same meaning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/snmpv1/pdu.h"

// net-snmp's headers define macros (and a `free` member) that clash with
// little; they come last.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

using snmp::Oid;
using Bytes = std::vector<BYTE>;

namespace {

const Oid kSysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
// 32473 takes three bytes on the wire, so each message with this name also carries a multi-byte
// sub-identifier.
const Oid kPrivate{1, 3, 6, 1, 4, 1, 32473, 7, 1};

// net-snmp's oid type need not be 32 bits wide, so the elements are converted one by one instead
// of reinterpreting the array.
std::vector<oid> NetOid(const Oid& o) { return std::vector<oid>(o.data(), o.data() + o.size()); }
std::vector<std::uint32_t> V(std::span<const std::uint32_t> s) { return {s.begin(), s.end()}; }
// Together with the overload above, this brings both libraries' names to one type that can be
// compared and printed; each element is narrowed to 32 bits.
std::vector<std::uint32_t> V(const oid* p, std::size_t n) { return std::vector<std::uint32_t>(p, p + n); }

// The session is never opened: it only supplies the version and community that net-snmp's parser
// and builder expect, so no test here needs a network or an agent.
class NetSnmp : public ::testing::Test {
 protected:
  void SetUp() override {
    // This fills in the library's defaults, the version among them, so the version has to be set
    // afterwards.
    snmp_sess_init(&session_);
    session_.version = SNMP_VERSION_1;
  }

  // net-snmp parses `wire`; null when it refuses.
  netsnmp_pdu* Parse(Bytes wire) {
    // The command is a placeholder that parsing overwrites with the one from the message.
    netsnmp_pdu* pdu = snmp_pdu_create(0);
    // Zero means success. On failure the PDU is freed here; on success it belongs to the caller,
    // who must call snmp_free_pdu.
    if (snmp_parse(nullptr, &session_, pdu, wire.data(), wire.size()) != 0) {
      snmp_free_pdu(pdu);
      return nullptr;
    }
    return pdu;
  }
  // net-snmp builds `pdu` (and frees it).
  Bytes Build(netsnmp_pdu* pdu, const char* community) {
    // The session only borrows this pointer, so the string must outlive the call to snmp_build;
    // the tests pass literals.
    session_.community = reinterpret_cast<u_char*>(const_cast<char*>(community));
    session_.community_len = std::strlen(community);
    pdu->version = SNMP_VERSION_1;
    // snmp_free_pdu later releases the community with free, so it has to be a malloc'd copy and
    // never the caller's string. Any earlier value is released first; free accepts null.
    free(pdu->community);
    pdu->community = reinterpret_cast<u_char*>(strdup(community));
    pdu->community_len = std::strlen(community);
    u_char* pkt = nullptr;
    // len is the size of the whole buffer and offset the number of bytes used at its end: with 256
    // and 40 the message is bytes 216 to 255.
    size_t len = 0, offset = 0;
    int rc = snmp_build(&pkt, &len, &offset, &session_, pdu);
    EXPECT_EQ(rc, 0) << snmp_api_errstring(snmp_errno);
    Bytes out;
    // Reverse encoding leaves the message at the end of the buffer.
    if (rc == 0) out.assign(pkt + len - offset, pkt + len);
    // The buffer and the PDU are released on failure too; the result is then empty, which the
    // callers check before decoding.
    free(pkt);
    snmp_free_pdu(pdu);
    return out;
  }

  netsnmp_session session_{};
};

TEST_F(NetSnmp, AcceptsOurRequests) {
  for (snmp::PduType t : {snmp::PduType::GetRequest, snmp::PduType::GetNextRequest}) {
    snmp::MessageBuilder b;
    // The top bit of this request id is set, so it also tests an id that is negative as a signed
    // 32-bit integer.
    ASSERT_EQ(b.Start(t, "public", 0x89ABCDEFu), snmp::Err::Ok);
    ASSERT_EQ(b.AddNull(kSysDescr), snmp::Err::Ok);
    ASSERT_EQ(b.AddNull(kPrivate), snmp::Err::Ok);
    netsnmp_pdu* pdu = Parse(b.Encode());
    ASSERT_NE(pdu, nullptr);
    EXPECT_EQ(pdu->command, t == snmp::PduType::GetRequest ? SNMP_MSG_GET : SNMP_MSG_GETNEXT);
    // reqid is a signed long, which may arrive sign-extended; the cast keeps the low 32 bits for
    // the comparison.
    EXPECT_EQ(static_cast<std::uint32_t>(pdu->reqid), 0x89ABCDEFu);
    // The community is counted, so the string is built from its length and not from a terminating
    // zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pdu->community), pdu->community_len), "public");
    netsnmp_variable_list* v = pdu->variables;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(V(v->name, v->name_length), V(kSysDescr));
    EXPECT_EQ(v->type, ASN_NULL);
    ASSERT_NE(v->next_variable, nullptr);
    EXPECT_EQ(V(v->next_variable->name, v->next_variable->name_length), V(kPrivate));
    snmp_free_pdu(pdu);
  }
}

// All nine bindings carry the same name, so only their order tells them apart; the checks below
// walk net-snmp's list in the order of the Add calls.
TEST_F(NetSnmp, AcceptsOurSetWithEveryValueKind) {
  const BYTE ip[4] = {192, 0, 2, 7};
  const Bytes text = {'c', 'o', 'r', 'v', 'a', 'n'};
  // 300 is 0x012C, so its length is sent as 82 01 2C.
  Bytes big(300, 'z');  // long length form
  snmp::MessageBuilder b;
  ASSERT_EQ(b.Start(snmp::PduType::SetRequest, "private", 5), snmp::Err::Ok);
  // -70000 does not fit 16 bits and takes three content bytes, FE EE 90.
  ASSERT_EQ(b.AddInteger(kPrivate, -70000), snmp::Err::Ok);
  ASSERT_EQ(b.AddUnsigned(kPrivate, snmp::tag::kCounter, 0xFFFFFFFFu), snmp::Err::Ok);
  // 128 has its top bit set in one byte, so it needs a leading zero byte to stay positive.
  ASSERT_EQ(b.AddUnsigned(kPrivate, snmp::tag::kGauge, 128), snmp::Err::Ok);
  ASSERT_EQ(b.AddUnsigned(kPrivate, snmp::tag::kTimeTicks, 4242), snmp::Err::Ok);
  ASSERT_EQ(b.AddIpAddress(kPrivate, ip), snmp::Err::Ok);
  ASSERT_EQ(b.AddOid(kPrivate, Oid{1, 3, 6, 1, 4, 1, 32473, 0xFFFFFFFFu}), snmp::Err::Ok);
  ASSERT_EQ(b.AddOctets(kPrivate, snmp::tag::kOctetString, text), snmp::Err::Ok);
  ASSERT_EQ(b.AddOctets(kPrivate, snmp::tag::kOpaque, text), snmp::Err::Ok);
  ASSERT_EQ(b.AddOctets(kPrivate, snmp::tag::kOctetString, big), snmp::Err::Ok);
  netsnmp_pdu* pdu = Parse(b.Encode());
  ASSERT_NE(pdu, nullptr);
  EXPECT_EQ(pdu->command, SNMP_MSG_SET);
  netsnmp_variable_list* v = pdu->variables;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, ASN_INTEGER);
  EXPECT_EQ(*v->val.integer, -70000);
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_COUNTER);
  // net-snmp keeps counters in a long as well, so only the low 32 bits are compared.
  EXPECT_EQ(static_cast<std::uint32_t>(*v->val.integer), 0xFFFFFFFFu);
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_GAUGE);
  EXPECT_EQ(*v->val.integer, 128);
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_TIMETICKS);
  EXPECT_EQ(*v->val.integer, 4242);
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_IPADDRESS);
  // The length is asserted first because memcmp reads four bytes.
  ASSERT_EQ(v->val_len, 4u);
  EXPECT_EQ(std::memcmp(v->val.string, ip, 4), 0);
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_OBJECT_ID);
  // val_len counts bytes, so it is divided by the size of one sub-identifier.
  EXPECT_EQ(V(v->val.objid, v->val_len / sizeof(oid)), V(Oid{1, 3, 6, 1, 4, 1, 32473, 0xFFFFFFFFu}));
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_OCTET_STR);
  EXPECT_EQ(Bytes(v->val.string, v->val.string + v->val_len), text);
  v = v->next_variable;
  EXPECT_EQ(v->type, ASN_OPAQUE);
  v = v->next_variable;
  EXPECT_EQ(v->val_len, 300u);
  // The list must end here: nothing was added or split on the way.
  EXPECT_EQ(v->next_variable, nullptr);
  snmp_free_pdu(pdu);
}

// A version 1 trap has its own layout, with enterprise, agent address, trap codes and time stamp
// in place of the request id and error fields.
TEST_F(NetSnmp, AcceptsOurTrap) {
  const Oid enterprise{1, 3, 6, 1, 4, 1, 32473, 2};
  const BYTE agent[4] = {127, 0, 0, 9};
  snmp::MessageBuilder b;
  ASSERT_EQ(b.StartTrap("public", enterprise, agent, snmp::generic::kEnterpriseSpecific, 12, 31337), snmp::Err::Ok);
  ASSERT_EQ(b.AddInteger(kPrivate, 1), snmp::Err::Ok);
  netsnmp_pdu* pdu = Parse(b.Encode());
  ASSERT_NE(pdu, nullptr);
  EXPECT_EQ(pdu->command, SNMP_MSG_TRAP);
  EXPECT_EQ(V(pdu->enterprise, pdu->enterprise_length), V(enterprise));
  EXPECT_EQ(std::memcmp(pdu->agent_addr, agent, 4), 0);
  // The plain number checks the code that was sent without relying on our own constant.
  EXPECT_EQ(pdu->trap_type, 6);
  EXPECT_EQ(pdu->specific_type, 12);
  EXPECT_EQ(pdu->time, 31337u);
  ASSERT_NE(pdu->variables, nullptr);
  snmp_free_pdu(pdu);
}

TEST_F(NetSnmp, WeDecodeItsResponses) {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  pdu->reqid = 77;
  pdu->errstat = SNMP_ERR_NOSUCHNAME;
  // Error indexes count from 1, so this names the second binding.
  pdu->errindex = 2;
  auto name = NetOid(kPrivate);
  // net-snmp reads integer values through long pointers, so the variables have that type and their
  // own size is passed.
  long i = -5;
  // This is above the signed 32-bit maximum; a decoder that took it as signed would return
  // -294967296.
  u_long counter = 4000000000u;
  u_long ticks = 12345;
  const char* text = "switch-7";
  const u_char ip[4] = {10, 9, 8, 7};
  auto value_oid = NetOid(kSysDescr);
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &i, sizeof i);
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_COUNTER, &counter, sizeof counter);
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_TIMETICKS, &ticks, sizeof ticks);
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OCTET_STR, text, std::strlen(text));
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_IPADDRESS, ip, 4);
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_OBJECT_ID, value_oid.data(),
                        value_oid.size() * sizeof(oid));
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_NULL, nullptr, 0);
  // Build frees the PDU, so it must not be used after this line.
  Bytes wire = Build(pdu, "public");
  ASSERT_FALSE(wire.empty());

  snmp::Message m;
  ASSERT_EQ(m.Decode(wire), snmp::Err::Ok);
  EXPECT_EQ(m.type, snmp::PduType::GetResponse);
  EXPECT_EQ(m.request_id, 77u);
  EXPECT_EQ(m.error_status, 2);
  EXPECT_EQ(m.error_index, 2);
  EXPECT_EQ(m.community_text(), "public");
  auto bs = m.bindings();
  // The count is asserted before the bindings are indexed.
  ASSERT_EQ(bs.size(), 7u);
  EXPECT_EQ(V(bs[0].name), V(kPrivate));
  EXPECT_EQ(bs[0].value.num, -5);
  EXPECT_EQ(bs[1].value.tag, snmp::tag::kCounter);
  // The value is held wider than 32 bits, so a large counter stays positive.
  EXPECT_EQ(bs[1].value.num, 4000000000LL);
  EXPECT_EQ(bs[2].value.tag, snmp::tag::kTimeTicks);
  EXPECT_EQ(bs[2].value.num, 12345);
  EXPECT_EQ(std::string(bs[3].value.bytes.begin(), bs[3].value.bytes.end()), "switch-7");
  EXPECT_EQ(Bytes(bs[4].value.bytes.begin(), bs[4].value.bytes.end()), (Bytes{10, 9, 8, 7}));
  EXPECT_EQ(V(bs[5].value.oid), V(kSysDescr));
  EXPECT_EQ(bs[6].value.tag, snmp::tag::kNull);
}

TEST_F(NetSnmp, WeDecodeItsTrap) {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_TRAP);
  auto enterprise = NetOid(Oid{1, 3, 6, 1, 4, 1, 32473});
  // snmp_free_pdu frees the enterprise, so it needs a malloc'd block of its own; the vector's
  // storage would be freed twice.
  pdu->enterprise = static_cast<oid*>(malloc(enterprise.size() * sizeof(oid)));
  std::memcpy(pdu->enterprise, enterprise.data(), enterprise.size() * sizeof(oid));
  pdu->enterprise_length = enterprise.size();
  const u_char agent[4] = {127, 0, 0, 2};
  // The agent address is an array inside the PDU, so it is filled in place and needs no
  // allocation.
  std::memcpy(pdu->agent_addr, agent, 4);
  pdu->trap_type = SNMP_TRAP_LINKDOWN;
  pdu->specific_type = 0;
  pdu->time = 999;
  auto name = NetOid(Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 4});
  long idx = 4;
  snmp_pdu_add_variable(pdu, name.data(), name.size(), ASN_INTEGER, &idx, sizeof idx);
  Bytes wire = Build(pdu, "traps");
  ASSERT_FALSE(wire.empty());

  snmp::Message m;
  ASSERT_EQ(m.Decode(wire), snmp::Err::Ok);
  EXPECT_EQ(m.type, snmp::PduType::Trap);
  EXPECT_EQ(m.community_text(), "traps");
  EXPECT_EQ(V(m.trap.enterprise), V(Oid{1, 3, 6, 1, 4, 1, 32473}));
  EXPECT_EQ(m.trap.agent_addr, (std::array<BYTE, 4>{127, 0, 0, 2}));
  // net-snmp's link-down code and ours must be the same number on the wire.
  EXPECT_EQ(m.trap.generic, snmp::generic::kLinkDown);
  EXPECT_EQ(m.trap.timestamp, 999u);
  ASSERT_EQ(m.bindings().size(), 1u);
  EXPECT_EQ(m.bindings()[0].value.num, 4);
}

}  // namespace
