// The translator against real agents on loopback: net-snmp's snmpd (the
// snmpd fixture: "public" reads, "private" writes) and the simulated 24-port
// switch of sim/ (the simnet fixture, 127.0.0.11, "public"). Requests go
// through the real UDP transport; replies are awaited in bounded real time,
// time-outs counted on the manual clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "snmp/svctmpl.h"
#include "tests/common/peerenv.h"
#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;

// The base for both peers' tests. A derived fixture starts the translator in SetUp through
// StartFor; a test then builds a plan with To, turns it into a block with Make and hands it to
// Ask, which answers the block that came back, or calls iXltrSubmit itself where a time-out is
// wanted.
class XltrPeer : public XltrFixture {
 protected:
  // Returns void because the ASSERT macros need it, and they leave only this function; callers
  // wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The template and ini files are written
  // before Start.
  void StartFor(int port) {
    ASSERT_NE(port, 0);
    WriteFile("rondel.tpl", kTemplates);
    WriteIpIni(port);
    ASSERT_EQ(Start(), 0);
  }
  BlockPlan To(const char* dest, WORD service, const char* community = "public") {
    BlockPlan s = Plan(service, ++tag_);
    s.dest = dest;
    s.community = community;
    return s;
  }
  // The set of service 4: sysContact.0 := text.
  BlockPlan SetContact(const char* community, const std::string& text) {
    // The data area is 64 bytes of text, zero-filled, with the length word at offset 64, hence 66
    // bytes. The text must be at most 64 bytes long, or it runs into the length word.
    BlockPlan s = To("127.0.0.1", 4, community);
    s.data.assign(66, 0);
    std::memcpy(s.data.data(), text.data(), text.size());
    le::wr16(s.data.data(), 64, static_cast<WORD>(text.size()));
    return s;
  }
  // Raised before use, so a test's first request carries 1 and each later one, those of
  // BadCommunities included, a tag of its own.
  WORD tag_ = 0;
};

class XltrSimnet : public XltrPeer {
 protected:
  void SetUp() override {
    XltrPeer::SetUp();
    // A fatal failure here ends SetUp, and the test body is then not run.
    ASSERT_NO_FATAL_FAILURE(StartFor(corvan::test::PeerPort("CORVAN_SIM_PORT")));
  }
};

class XltrSnmpd : public XltrPeer {
 protected:
  void SetUp() override {
    XltrPeer::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartFor(corvan::test::PeerPort("CORVAN_SNMPD_PORT")));
  }
  // Reads snmpd's count with the valid community "public", so that asking does not itself raise
  // it. It returns a value and so can't use ASSERT: with no reply it records a failure and answers
  // 0.
  DWORD BadCommunities() {
    HGLOBAL b = Ask(Make(To("127.0.0.1", 6)));
    EXPECT_TRUE(b);
    if (!b) return 0;
    EXPECT_EQ(View(b).status(), 0);
    return View(b).u32(0);
  }
};

TEST_F(XltrSimnet, GetOfOneAndOfSeveralObjects) {
  HGLOBAL b = Ask(Make(To("127.0.0.11", 1)));
  ASSERT_TRUE(b);
  EXPECT_EQ(View(b).status(), 0);
  EXPECT_EQ(View(b).text(0), "sw24-lab");
  // TimeTicks are hundredths of a second: 12 * 3600 * 100 = 4320000.
  EXPECT_GE(View(b).u32(64), 4320000u) << "up 12 hours when the simulator started";

  struct Row {
    BYTE port;
    const char* descr;
    DWORD speed;
  } rows[] = {{3, "Ethernet port 3", 10000000}, {22, "Ethernet port 22", 100000000}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.descr);
    BlockPlan s = To("127.0.0.11", 2);
    // The row's index as a 4-byte little-endian integer: port 22 becomes 22, 0, 0, 0.
    s.request_part = {r.port, 0, 0, 0};
    HGLOBAL t = Ask(Make(s));
    ASSERT_TRUE(t);
    EXPECT_EQ(View(t).status(), 0);
    EXPECT_EQ(View(t).text(0), r.descr);
    EXPECT_EQ(View(t).u32(64), r.speed);
  }
}

TEST_F(XltrSimnet, NoSuchNameAndAWrongCommunity) {
  HGLOBAL b = Ask(Make(To("127.0.0.11", 3)));
  ASSERT_TRUE(b);
  EXPECT_EQ(View(b).status(), xltrstatus::kNoSuchName);
  EXPECT_EQ(View(b).req().ErrIndex(), 2);

  BlockPlan s = To("127.0.0.11", 1, "not-a-community");
  s.timeout_ms = 1200;  // 3 ticks
  // Submitted directly, not through Ask: no answer will come, and only ticks of the manual clock
  // can end the request. The block returns on the tick after the three that its time-out spans.
  ASSERT_EQ(iXltrSubmit(Make(s)), 0);
  win::PumpMessages();
  EXPECT_EQ(TicksUntilReply(10), 4);
  EXPECT_EQ(View(Replies().back().block).status(), xltrstatus::kNoResponse);
}

TEST_F(XltrSnmpd, GetAndNoSuchName) {
  HGLOBAL b = Ask(Make(To("127.0.0.1", 1)));
  ASSERT_TRUE(b);
  EXPECT_EQ(View(b).status(), 0);
  EXPECT_GT(View(b).u32(64), 0u) << "sysUpTime";
  HGLOBAL n = Ask(Make(To("127.0.0.1", 3)));
  ASSERT_TRUE(n);
  EXPECT_EQ(View(n).status(), xltrstatus::kNoSuchName);
  EXPECT_EQ(View(n).req().ErrIndex(), 2) << "the second object is the one missing";
}

TEST_F(XltrSnmpd, SetWithTheWriteCommunityOnly) {
  // The process id makes the text differ from what an earlier run may have left in snmpd, so the
  // read-back shows this set worked.
  const std::string contact = "xltr test " + std::to_string(::getpid());
  HGLOBAL ok = Ask(Make(SetContact("private", contact)));
  ASSERT_TRUE(ok);
  EXPECT_EQ(View(ok).status(), 0);
  HGLOBAL get = Ask(Make(To("127.0.0.1", 11)));
  ASSERT_TRUE(get);
  EXPECT_EQ(View(get).text(0), contact);

  // The read community may not write: snmpd answers noSuchName.
  HGLOBAL ro = Ask(Make(SetContact("public", "refused")));
  ASSERT_TRUE(ro);
  EXPECT_EQ(View(ro).status(), xltrstatus::kNoSuchName);
  EXPECT_EQ(View(ro).req().ErrIndex(), 1);
  // A value of the wrong type: badValue.
  BlockPlan wrong = To("127.0.0.1", 5, "private");
  wrong.data = {5, 0, 0, 0};
  HGLOBAL bv = Ask(Make(wrong));
  ASSERT_TRUE(bv);
  EXPECT_EQ(View(bv).status(), xltrstatus::kBadValue);
  HGLOBAL again = Ask(Make(To("127.0.0.1", 11)));
  EXPECT_EQ(View(again).text(0), contact) << "neither refused set changed it";
}

TEST_F(XltrSnmpd, AWrongCommunityTimesOutAfterOneDatagram) {
  const DWORD before = BadCommunities();
  struct Case {
    WORD timeout_ms;
    // A time-out of 0 does not end the request at once: it comes back on the third tick.
    int tick;
  } cases[] = {{1200, 4}, {0, 3}};
  // snmpd's count goes on across requests, so each round compares with the last reading. A resent
  // datagram would show as seen + 2.
  DWORD seen = before;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout_ms);
    BlockPlan s = To("127.0.0.1", 1, "wrong");
    s.timeout_ms = c.timeout_ms;
    ASSERT_EQ(iXltrSubmit(Make(s)), 0);
    win::PumpMessages();
    EXPECT_EQ(TicksUntilReply(10), c.tick);
    EXPECT_EQ(View(Replies().back().block).status(), xltrstatus::kNoResponse);
    // snmpd counts each datagram with an unknown community: exactly one came.
    const DWORD now = BadCommunities();
    EXPECT_EQ(now, seen + 1);
    seen = now;
  }
}

TEST_F(XltrSnmpd, GetNextWalksOnFromTheReturnedObjects) {
  HGLOBAL b = Ask(Make(To("127.0.0.1", 7)));
  ASSERT_TRUE(b);
  EXPECT_EQ(View(b).status(), 0);
  const HGLOBAL t = View(b).req().TemplateHandle();
  const HGLOBAL d = View(b).req().DataHandle();
  ASSERT_TRUE(t);
  ASSERT_TRUE(d);
  {
    // The guards end with this scope, so both blocks are unlocked before b is submitted again.
    win::GlobalLockGuard tl(t), dl(d);
    // Instructions and OIDs lie in one block, so both views cover all of it and an OID's offset
    // counts from the block's start.
    SVCTMPL tm{le::Bytes{tl.data(), tl.size()}, le::Bytes{tl.data(), tl.size()}, {}};
    snmp::Oid o1, o2;
    ASSERT_TRUE(tm.ReadOid(tm.At(1).oid_offset, &o1));
    ASSERT_TRUE(tm.ReadOid(tm.At(2).oid_offset, &o2));
    EXPECT_EQ(o1, (snmp::Oid{1, 3, 6, 1, 2, 1, 1, 2, 0})) << "sysObjectID follows sysDescr";
    EXPECT_EQ(o2, kSysName0) << "sysName follows sysContact";
    EXPECT_EQ(tm.At(1).type, 8) << "an OID value";
    EXPECT_EQ(tm.At(2).type, 3) << "an octet string";
    // The value: net-snmp's sysObjectID, under enterprises (1.3.6.1.4.1).
    const std::size_t at = tm.At(1).data_offset;
    // Six sub-identifiers for enterprises and at least one below them. The count word comes first,
    // so sub-identifier k is at at + 2 + 2 * k.
    EXPECT_GE(le::rd16(dl.data(), at), 7);
    const WORD enterprises[] = {1, 3, 6, 1, 4, 1};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(le::rd16(dl.data(), at + 2 + 2 * k), enterprises[k]);
  }
  // Again: sysUpTime follows sysObjectID.
  Replies().clear();
  // The same block goes out again unchanged: its template now holds the returned OIDs, and the
  // get-next continues from those.
  HGLOBAL again = Ask(b);
  ASSERT_EQ(again, b);
  EXPECT_EQ(View(b).status(), 0);
  // The handle is read from the block again, not taken from t, so the check holds even if the
  // second answer brought another template block.
  win::GlobalLockGuard tl(View(b).req().TemplateHandle());
  SVCTMPL tm{le::Bytes{tl.data(), tl.size()}, le::Bytes{tl.data(), tl.size()}, {}};
  snmp::Oid o1;
  ASSERT_TRUE(tm.ReadOid(tm.At(1).oid_offset, &o1));
  EXPECT_EQ(o1, kSysUpTime0);
  // The type follows the answer as the OID does: this instruction held 8 after the first reply.
  EXPECT_EQ(tm.At(1).type, 11) << "TimeTicks";
}

}  // namespace
