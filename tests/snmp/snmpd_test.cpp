// Our messages against a real agent: net-snmp's snmpd on loopback (the
// snmpd fixture) answers what we encode, and we decode its answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "tests/common/peerenv.h"

namespace {

using Bytes = std::vector<BYTE>;
using snmp::Oid;

// The last 0 is the instance of a scalar object. A get needs it; the name without it stands for
// the object and not for a value.
const Oid kSysDescr{1, 3, 6, 1, 2, 1, 1, 1, 0};
const Oid kSysUpTime{1, 3, 6, 1, 2, 1, 1, 3, 0};
const Oid kSysContact{1, 3, 6, 1, 2, 1, 1, 4, 0};
const Oid kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};

int AgentPort() { return corvan::test::PeerPort("CORVAN_SNMPD_PORT"); }

// Gives each test a UDP socket of its own and the agent's address on loopback. A test starts a
// message with the next request-id, adds its bindings and hands it to Ask, which sends it and
// decodes the answer into the caller's Message. An error the agent reports is no failure of Ask:
// the tests look at error_status themselves.
class Snmpd : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd_, 0);
    agent_.sin_family = AF_INET;
    agent_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A port of 0 ends the test in SetUp, before anything is sent.
    const int port = AgentPort();
    ASSERT_NE(port, 0);
    agent_.sin_port = htons(static_cast<std::uint16_t>(port));
  }
  void TearDown() override { close(fd_); }

  // Sends the message and decodes the answer with the same request-id
  // (waiting at most 5 s for it).
  ::testing::AssertionResult Ask(const snmp::MessageBuilder& b, snmp::Message* m) {
    Bytes out = b.Encode();
    if (sendto(fd_, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&agent_), sizeof agent_) < 0)
      return ::testing::AssertionFailure() << "send failed";
    // Filled with zeros anew for each answer, so that behind a short one no bytes of an earlier,
    // longer one are left for the decoder to see.
    reply_.assign(2048, 0);
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return ::testing::AssertionFailure() << "no answer from snmpd";
    ssize_t n = recv(fd_, reply_.data(), reply_.size(), 0);
    if (n <= 0) return ::testing::AssertionFailure() << "receive failed";
    // The whole receive buffer goes to the decoder, as the translator does.
    snmp::Err e = m->Decode(reply_);
    if (e != snmp::Err::Ok) return ::testing::AssertionFailure() << "decode: " << snmp::ErrName(e);
    // The decoder was given 2048 bytes whatever came, so it must find the message's end from the
    // encoded lengths: an answer of 60 bytes has to give 60.
    if (m->size() != static_cast<std::size_t>(n)) return ::testing::AssertionFailure() << "size " << m->size();
    if (m->type != snmp::PduType::GetResponse) return ::testing::AssertionFailure() << "not a response";
    return ::testing::AssertionSuccess();
  }

  std::string TextOf(const snmp::Value& v) { return {v.bytes.begin(), v.bytes.end()}; }

  int fd_ = -1;
  sockaddr_in agent_{};
  Bytes reply_;
  // Raised before each use, so a test's first id is 0x7FFFFF01. The ids are large but stay
  // positive as signed 32-bit integers for 255 messages, up to 0x7FFFFFFF; the count starts again
  // with each test's fixture.
  std::uint32_t next_id_ = 0x7FFFFF00u;
};

TEST_F(Snmpd, GetOfThreeObjects) {
  snmp::MessageBuilder b;
  ASSERT_EQ(b.Start(snmp::PduType::GetRequest, "public", ++next_id_, 3), snmp::Err::Ok);
  for (const Oid& o : {kSysDescr, kSysUpTime, kSysName}) ASSERT_EQ(b.AddNull(o), snmp::Err::Ok);
  snmp::Message m;
  ASSERT_TRUE(Ask(b, &m));
  EXPECT_EQ(m.request_id, next_id_);
  EXPECT_EQ(m.community_text(), "public");
  EXPECT_EQ(m.error_status, snmp::errstat::kNoError);
  auto bs = m.bindings();
  ASSERT_EQ(bs.size(), 3u);
  EXPECT_EQ(snmp::OidToText(bs[0].name), "1.3.6.1.2.1.1.1.0");
  // The texts and the up-time depend on the machine the agent runs on, so the checks keep to
  // names, tags and a description that is not empty.
  EXPECT_EQ(bs[0].value.tag, snmp::tag::kOctetString);
  EXPECT_FALSE(bs[0].value.bytes.empty()) << "sysDescr";
  EXPECT_EQ(bs[1].value.tag, snmp::tag::kTimeTicks);
  EXPECT_EQ(snmp::OidToText(bs[2].name), "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(bs[2].value.tag, snmp::tag::kOctetString);
}

TEST_F(Snmpd, GetNextLeavesTheGivenObject) {
  snmp::MessageBuilder b;
  ASSERT_EQ(b.Start(snmp::PduType::GetNextRequest, "public", ++next_id_), snmp::Err::Ok);
  // GetNext answers with the first instance after the name given: the system group leads to
  // sysDescr.0, and the ifDescr column below to its row for interface 1.
  ASSERT_EQ(b.AddNull(Oid{1, 3, 6, 1, 2, 1, 1}), snmp::Err::Ok);
  ASSERT_EQ(b.AddNull(Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}), snmp::Err::Ok);  // ifDescr
  snmp::Message m;
  ASSERT_TRUE(Ask(b, &m));
  ASSERT_EQ(m.bindings().size(), 2u);
  EXPECT_EQ(snmp::OidToText(m.bindings()[0].name), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(snmp::OidToText(m.bindings()[1].name), "1.3.6.1.2.1.2.2.1.2.1") << "the first interface";
}

TEST_F(Snmpd, UnknownObjectIsNoSuchName) {
  snmp::MessageBuilder b;
  ASSERT_EQ(b.Start(snmp::PduType::GetRequest, "public", ++next_id_), snmp::Err::Ok);
  ASSERT_EQ(b.AddNull(kSysName), snmp::Err::Ok);
  // The first binding exists and this one does not. SNMPv1 refuses the request as a whole and
  // counts bindings from 1, hence the error index 2.
  ASSERT_EQ(b.AddNull(Oid{1, 3, 6, 1, 4, 1, 32473, 99, 0}), snmp::Err::Ok);
  snmp::Message m;
  ASSERT_TRUE(Ask(b, &m));
  EXPECT_EQ(m.error_status, snmp::errstat::kNoSuchName);
  EXPECT_EQ(m.error_index, 2);
}

TEST_F(Snmpd, SetAndReadBackSysContact) {
  snmp::MessageBuilder b;
  // b and m serve every exchange of this test, also those inside the lambda, so each Ask replaces
  // the answer before it.
  snmp::Message m;
  ASSERT_EQ(b.Start(snmp::PduType::GetRequest, "public", ++next_id_), snmp::Err::Ok);
  ASSERT_EQ(b.AddNull(kSysContact), snmp::Err::Ok);
  ASSERT_TRUE(Ask(b, &m));
  // Kept as a string of its own because the next answer overwrites m and reply_; the last step
  // writes it back to the agent.
  const std::string before = TextOf(m.bindings()[0].value);

  // Writes go out under the community "private", the reads around them under "public".
  auto set = [&](const std::string& text) {
    EXPECT_EQ(b.Start(snmp::PduType::SetRequest, "private", ++next_id_), snmp::Err::Ok);
    EXPECT_EQ(b.AddOctets(kSysContact, snmp::tag::kOctetString,
                          std::span<const BYTE>(reinterpret_cast<const BYTE*>(text.data()), text.size())),
              snmp::Err::Ok);
    EXPECT_TRUE(Ask(b, &m));
    EXPECT_EQ(m.error_status, snmp::errstat::kNoError);
  };
  set("noc@corvan.example");
  ASSERT_EQ(b.Start(snmp::PduType::GetRequest, "public", ++next_id_), snmp::Err::Ok);
  ASSERT_EQ(b.AddNull(kSysContact), snmp::Err::Ok);
  ASSERT_TRUE(Ask(b, &m));
  EXPECT_EQ(TextOf(m.bindings()[0].value), "noc@corvan.example");

  // A value of the wrong type: SNMPv1 calls that badValue.
  ASSERT_EQ(b.Start(snmp::PduType::SetRequest, "private", ++next_id_), snmp::Err::Ok);
  ASSERT_EQ(b.AddInteger(kSysContact, 5), snmp::Err::Ok);
  // A refused set still comes back as a GetResponse, so Ask succeeds and the refusal shows only in
  // the error status, with index 1 for the single binding.
  ASSERT_TRUE(Ask(b, &m));
  EXPECT_EQ(m.error_status, snmp::errstat::kBadValue);
  EXPECT_EQ(m.error_index, 1);

  set(before);
}

}  // namespace
