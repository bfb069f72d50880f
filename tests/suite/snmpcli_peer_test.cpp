// The suite's SNMP client against the simulated switch (snmpsim, fixture
// simnet): a Get of its system group, a GetNext, a walk of two ifTable
// columns that stops at the column's end, and a wrong community left
// unanswered (one re-send, then no answer on the manual clock).
#include "include/snmpcli.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win/loop.h"
#include "tests/common/tempsuite.h"

namespace {

using Ids = std::vector<std::uint32_t>;

// Sends requests over loopback UDP to an agent running outside the test and checks what the client
// makes of its answers. Parse turns dotted text into the number lists the client takes. Each test
// passes the callback from Keep, then pumps messages in Wait or moves the manual clock until that
// callback has stored the result in the fixture. Time-outs happen only where a test advances the
// clock.
Ids Parse(const char* text) {
  snmp::Oid o;
  EXPECT_TRUE(snmp::ParseOid(text, &o)) << text;
  return Ids(o.span().begin(), o.span().end());
}

class SnmpCliPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    ASSERT_NO_FATAL_FAILURE(suite_.Make("snmpcli-peer-XXXXXX"));
    suite_.WriteCorvanIni(std::string("[Velquist]\nAgentPort=") + port + "\n");
    win::UseManualClock(1000);
    ASSERT_TRUE(bTextToAddr(&target_.addr, "127.0.0.11"));
    target_.community = "public";
    target_.timeout_ms = 3000;
  }
  void TearDown() override {
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    win::UseRealClock();
  }
  // The callback writes into the fixture, so no request may outlive it; TearDown checks that none
  // is open.
  snmpcli::Callback Keep() {
    return [this](const snmpcli::Result& r) {
      done_ = true;
      result_ = r;
    };
  }
  bool Wait() { return win::PumpUntil([&] { return done_; }, 5000); }

  corvan::test::TempSuite suite_;
  snmpcli::Target target_;
  bool done_ = false;
  snmpcli::Result result_;
};

TEST_F(SnmpCliPeerTest, GetAndGetNext) {
  ASSERT_NE(snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.5.0"), Parse("1.3.6.1.2.1.2.1.0")}, Keep()), 0u);
  ASSERT_TRUE(Wait());
  ASSERT_EQ(result_.status, snmpcli::Status::Ok);
  ASSERT_EQ(result_.bindings.size(), 2u);
  EXPECT_EQ(std::string(result_.bindings[0].bytes.begin(), result_.bindings[0].bytes.end()), "sw24-lab");
  EXPECT_EQ(result_.bindings[1].tag, snmp::tag::kInteger);
  EXPECT_EQ(result_.bindings[1].num, 24);

  // Without this reset Wait would return at once and the checks would read the previous result.
  done_ = false;
  // The name lacks its instance number, so the next name in order is the same object with .0
  // added.
  ASSERT_NE(snmpcli::GetNext(target_, {Parse("1.3.6.1.2.1.1.5")}, Keep()), 0u);
  ASSERT_TRUE(Wait());
  ASSERT_EQ(result_.status, snmpcli::Status::Ok);
  EXPECT_EQ(snmp::OidToText(result_.bindings.at(0).name), "1.3.6.1.2.1.1.5.0");

  done_ = false;
  // SNMPv1 answers an unknown name with error status 2 (noSuchName) for the whole request. The
  // error index counts from 1, so 1 is the only name asked for.
  ASSERT_NE(snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.99.0")}, Keep()), 0u);
  ASSERT_TRUE(Wait());
  EXPECT_EQ(result_.status, snmpcli::Status::AgentError);
  EXPECT_EQ(result_.error_status, 2);
  EXPECT_EQ(result_.error_index, 1);
}

TEST_F(SnmpCliPeerTest, WalkOfTwoColumns) {
  ASSERT_NE(snmpcli::Walk(target_, {Parse("1.3.6.1.2.1.2.2.1.1"), Parse("1.3.6.1.2.1.2.2.1.2")}, Keep()), 0u);
  ASSERT_TRUE(Wait());
  ASSERT_EQ(result_.status, snmpcli::Status::Ok);
  // 24 rows of two columns make 48 bindings, stored row by row: row i has its index at 2i and its
  // description at 2i + 1, so the third row is at 4 and 5.
  ASSERT_EQ(result_.bindings.size(), 48u);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(result_.bindings[2 * i].num, i + 1);
    EXPECT_EQ(result_.bindings[2 * i + 1].tag, snmp::tag::kOctetString);
  }
}

TEST_F(SnmpCliPeerTest, WrongCommunityIsNoAnswer) {
  target_.community = "nobody-here";
  ASSERT_NE(snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.5.0")}, Keep()), 0u);
  // The first step reaches the time-out and causes the re-send, whose own wait of 3000 ms ends
  // with the second step.
  win::AdvanceClock(3000);
  win::AdvanceClock(3000);
  EXPECT_TRUE(done_);
  EXPECT_EQ(result_.status, snmpcli::Status::NoAnswer);
}

}  // namespace
