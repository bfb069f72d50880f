// Table walks against a scripted SNMPv1 agent behind the stand-in IP stack,
// on the manual clock: rows, row counts, the rows-area-full status and its
// continuation, bounds, packed rows, time-outs and re-sends, and the agents
// that would make a walk loop or write outside its block.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "tests/snmp/tmplimage.h"
#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;

struct OidLess {
  bool operator()(const snmp::Oid& a, const snmp::Oid& b) const {
    return std::lexicographical_compare(a.span().begin(), a.span().end(), b.span().begin(), b.span().end());
  }
};

snmp::Oid Cat(const snmp::Oid& base, std::initializer_list<std::uint32_t> inst) {
  snmp::Oid o = base;
  for (std::uint32_t v : inst) o.push_back(v);
  return o;
}

const snmp::Oid kIfIndex{1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const snmp::Oid kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
const snmp::Oid kOneCol{1, 3, 6, 1, 4, 1, 32473, 1, 99, 1, 1, 3};
const snmp::Oid kTwoCol{1, 3, 6, 1, 4, 1, 32473, 1, 99, 2, 1, 3};
const snmp::Oid kPacked{1, 3, 6, 1, 4, 1, 32473, 1, 99, 3, 1, 2};

// The walks' templates. Request parts: index fields first, then bounds,
// then the row count.
constexpr const char* kWalkTemplates = R"(
[service 20]
# ifIndex and ifDescr: rows of 36 bytes
header request=walk part=8 bindings=2
walk data=4 size=2 row=36
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4
table oid=1.3.6.1.2.1.2.2.1.2 type=text data=4 size=32
index type=integer data=0 size=4

[service 21]
# a one-index table between the index at 0 and the bound at 4
header request=walkbounded part=12 bindings=1
walk data=8 size=2 row=4
table oid=1.3.6.1.4.1.32473.1.99.1.1.3 type=integer data=0 size=4
index type=integer data=0 size=4
bound data=4

[service 22]
# a two-index table: indexes at 0 and 4, bounds at 8 and 12; rows: a, b, value
header request=walkbounded part=18 bindings=1
walk data=16 size=2 row=12
table oid=1.3.6.1.4.1.32473.1.99.2.1.3 type=integer data=8 size=4
index type=integer data=0 size=4
index type=integer data=4 size=4
bound data=8
bound data=12

[service 23]
# packed rows of 8 bytes: a 4-byte key (big-endian), an IP address
header request=walkpacked part=8 bindings=1
walk data=4 size=2 row=16 packed=8
table oid=1.3.6.1.4.1.32473.1.99.3.1.2 type=octets data=0 size=0
index type=integer data=0 size=4
endobjects type=33 data=0 size=4 key=1 x1=0 x2=4
endobjects type=34 data=4 size=11 x1=4 x2=4

[service 24]
# the same, bounded: bound at 4
header request=walkpackedbounded part=10 bindings=1
walk data=8 size=2 row=16 packed=8
table oid=1.3.6.1.4.1.32473.1.99.3.1.2 type=octets data=0 size=0
index type=integer data=0 size=4
bound data=4
endobjects type=33 data=0 size=4 key=1 x1=0 x2=4
endobjects type=34 data=4 size=11 x1=4 x2=4

[service 25]
# a walk without a walk-control instruction
header request=walk part=8 bindings=1
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4

[service 26]
# a row-count field behind the request part
header request=walk part=8 bindings=1
walk data=7 size=2 row=4
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4

[service 27]
# a row-count field of 3 bytes
header request=walk part=8 bindings=1
walk data=4 size=3 row=4
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4

[service 29]
# an index of any length (a list of 32-bit values; its count kept in the template)
header request=walk part=20 bindings=1
walk data=16 size=2 row=4
table oid=1.3.6.1.4.1.32473.1.99.1.1.3 type=integer data=0 size=4
index type=text data=0 size=16

[service 30]
# an index field of a count byte and its bytes whose count is not sent: the
# instance decoded into it can make the next step ask for less
header request=walk part=8 bindings=1
walk data=4 size=2 row=4
table oid=1.3.6.1.4.1.32473.1.99.1.1.3 type=integer data=0 size=4
index type=counted20 data=0 size=3

[service 28]
# the one-index table, unbounded
header request=walk part=8 bindings=1
walk data=4 size=2 row=4
table oid=1.3.6.1.4.1.32473.1.99.1.1.3 type=integer data=0 size=4
index type=integer data=0 size=4
)";

// A v1 agent over a sorted MIB: get-next answers the next object, and
// noSuchName past the last one.
struct Agent {
  std::map<snmp::Oid, snmp::Value, OidLess> mib;
  std::set<std::size_t> drop;  // answers (by request number) never sent
  std::function<std::optional<Answer>(std::size_t n, const snmp::Message& m)> craft;

  Bytes Reply(std::size_t n, const Bytes& request) {
    snmp::Message m;
    EXPECT_EQ(m.Decode(request), snmp::Err::Ok);
    EXPECT_EQ(m.type, snmp::PduType::GetNextRequest);
    if (craft)
      if (auto a = craft(n, m)) return BuildResponse(request, *a);
    Answer a;
    std::int32_t k = 0;
    for (const snmp::VarBind& b : m.bindings()) {
      ++k;
      auto it = mib.upper_bound(snmp::Oid(b.name));
      if (it == mib.end()) {
        a.status = 2;
        a.index = k;
        a.binds.clear();
        for (const snmp::VarBind& e : m.bindings()) a.binds.push_back({snmp::Oid(e.name), Num(snmp::tag::kNull, 0)});
        break;
      }
      a.binds.push_back(*it);
    }
    return BuildResponse(request, a);
  }
};

// The OID of the first binding of a request as sent.
snmp::Oid AskedOid(const Bytes& request) {
  snmp::Message m;
  EXPECT_EQ(m.Decode(request), snmp::Err::Ok);
  return m.bindings().empty() ? snmp::Oid{} : snmp::Oid(m.bindings()[0].name);
}
DWORD RequestId(const Bytes& request) {
  snmp::Message m;
  EXPECT_EQ(m.Decode(request), snmp::Err::Ok);
  return m.request_id;
}

class XltrWalk : public XltrFixture {
 protected:
  void SetUp() override {
    XltrFixture::SetUp();
    WriteFile("rondel.tpl", kWalkTemplates);
    WriteIpIni(161);
    RegisterFakeStack();
    ASSERT_EQ(Start(), 0);
    ws_ = RegisterWindowMessage(kXltrWsPktRcvdName);
  }

  // Submits the block and plays the agent until the block comes back: every
  // request is answered at once unless its answer is dropped; then the
  // manual clock runs. The reply block (null when none came).
  HGLOBAL Run(HGLOBAL b, Agent& agent) {
    const std::size_t n = Replies().size();
    EXPECT_EQ(iXltrSubmit(b), 0);
    win::PumpMessages();
    for (int guard = 0; Replies().size() == n && guard < 100000; ++guard) {
      if (Fake().sent.size() > answered_) {
        const std::size_t k = answered_++;
        if (agent.drop.count(k)) continue;
        Fake().inbox.push_back(agent.Reply(k, Fake().sent[k]));
        PostMessage(xltr_, ws_, 0, 0);
        win::PumpMessages();
      } else {
        win::AdvanceClock(kXltrTickMs);
      }
    }
    return Replies().size() > n ? Replies().back().block : HGLOBAL{};
  }

  // The row count and a 32-bit field of the request part.
  static DWORD Part(HGLOBAL b, std::size_t off, std::size_t size) {
    win::GlobalLockGuard g(b);
    auto r = XLTRREQ::Over(g);
    return le::rdn(g.data(), r->HeaderSize() + off, size);
  }
  static void SetPart(HGLOBAL b, std::size_t off, DWORD v) {
    win::GlobalLockGuard g(b);
    auto r = XLTRREQ::Over(g);
    le::wr32(g.data(), r->HeaderSize() + off, v);
  }

  BlockPlan Walk(WORD service, std::size_t part, WORD cb, WORD tag = 1) {
    BlockPlan p = Plan(service, tag);
    p.request_part.assign(part, 0);
    p.cb_data = cb;
    return p;
  }

  // A one-index table of integers 1..n (value = 100 + index), then a scalar
  // behind it so that the walk leaves the table inside the view.
  static Agent Table(std::uint32_t n, bool last_in_view = false) {
    Agent a;
    for (std::uint32_t i = 1; i <= n; ++i) a.mib[Cat(kOneCol, {i})] = Num(snmp::tag::kInteger, 100 + i);
    if (!last_in_view) a.mib[snmp::Oid{1, 3, 6, 1, 4, 1, 32473, 1, 99, 9, 0}] = Num(snmp::tag::kInteger, 1);
    return a;
  }

  // The values (row field 0) of a walk of service 21.
  static std::vector<DWORD> Rows(HGLOBAL b, std::size_t count) {
    View v(b);
    std::vector<DWORD> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(v.u32(4 * i));
    return out;
  }

  UINT ws_ = 0;
  std::size_t answered_ = 0;
  std::size_t answered_base_ = 0;
};

TEST_F(XltrWalk, UnboundedWalkStoresTheRowsAndItsCount) {
  Agent a;
  const char* names[] = {"lo", "eth0", "eth1"};
  for (std::uint32_t i = 1; i <= 3; ++i) {
    a.mib[Cat(kIfIndex, {i})] = Num(snmp::tag::kInteger, i);
    a.mib[Cat(kIfDescr, {i})] = Text(names[i - 1]);
  }
  a.mib[snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 3, 1}] = Num(snmp::tag::kInteger, 24);
  // Without a data area the block is replaced by one with room for the rows.
  BlockPlan p = Walk(20, 8, 360);
  p.has_data = false;
  HGLOBAL b = Make(p);
  HGLOBAL back = Run(b, a);
  ASSERT_TRUE(back);
  EXPECT_NE(back, b) << "a new block with room for the rows";
  View v(back);
  EXPECT_EQ(v.status(), 0);
  EXPECT_EQ(Part(back, 4, 2), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(v.u32(36 * i), i + 1);
    EXPECT_EQ(v.text(36 * i + 4), names[i]);
  }
  EXPECT_EQ(Fake().sent.size(), 4u) << "three rows and the step that left the table";
  EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
  // Every step under a request-id of its own.
  std::set<DWORD> ids;
  for (const Bytes& s : Fake().sent) ids.insert(RequestId(s));
  EXPECT_EQ(ids.size(), Fake().sent.size());
}

TEST_F(XltrWalk, FullAreaReturns58AndContinuesWithoutLossOrRepeat) {
  Agent a;
  HGLOBAL b = Make(Walk(20, 8, 2 * 36));
  for (std::uint32_t i = 1; i <= 7; ++i) {
    a.mib[Cat(kIfIndex, {i})] = Num(snmp::tag::kInteger, i);
    a.mib[Cat(kIfDescr, {i})] = Text("if" + std::to_string(i));
  }
  std::vector<DWORD> seen;
  std::vector<int> statuses;
  for (int pass = 0; pass < 10; ++pass) {
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    b = back;
    View v(back);
    statuses.push_back(v.status());
    for (DWORD i = 0; i < Part(back, 4, 2); ++i) seen.push_back(v.u32(36 * i));
    if (v.status() != 58) break;
  }
  EXPECT_EQ(statuses, (std::vector<int>{58, 58, 58, 0}));
  EXPECT_EQ(seen, (std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(XltrWalk, ContinuationThatMeetsTheEndOfTheViewEndsInSuccess) {
  // The table is the agent's last: past it the agent answers noSuchName.
  Agent a = Table(4, /*last_in_view=*/true);
  HGLOBAL b = Make(Walk(28, 8, 2 * 4));
  std::vector<int> statuses;
  std::vector<DWORD> counts;
  for (int pass = 0; pass < 5; ++pass) {
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    b = back;
    statuses.push_back(View(back).status());
    counts.push_back(Part(back, 4, 2));
    if (View(back).status() != 58) break;
  }
  // Pass 3 asks past row 4 and the agent has nothing more: the walk is
  // complete, no failure.
  EXPECT_EQ(statuses, (std::vector<int>{58, 58, 0}));
  EXPECT_EQ(counts, (std::vector<DWORD>{2, 2, 0}));
}

TEST_F(XltrWalk, NoSuchNameOnTheFirstStepAndAfterRows) {
  // Only ifIndex rows: ifDescr's get-next runs past the view at once.
  {
    Agent a;
    a.mib[Cat(kIfIndex, {1})] = Num(snmp::tag::kInteger, 1);
    HGLOBAL back = Run(Make(Walk(21, 12, 40, 1)), a);
    // Service 21: its one object lies past the agent's last object.
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 52);
    EXPECT_EQ(Part(back, 8, 2), 0u);
  }
  {
    Agent a = Table(2, /*last_in_view=*/true);
    HGLOBAL b = Make(Walk(21, 12, 40, 2));
    SetPart(b, 0, 1);
    SetPart(b, 4, 10);
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 0);
    EXPECT_EQ(View(back).req().ErrIndex(), 1);
    EXPECT_EQ(Part(back, 8, 2), 2u);
    EXPECT_EQ(Rows(back, 2), (std::vector<DWORD>{101, 102}));
  }
}

TEST_F(XltrWalk, BoundedWalkStoresTheRowsFromLowerToUpperBound) {
  struct Case {
    const char* name;
    DWORD from, to;
    std::vector<DWORD> rows;
    snmp::Oid first_asked;
    int status;
  } cases[] = {
      {"5 to 7", 5, 7, {105, 106, 107}, Cat(kOneCol, {4}), 0},
      {"1 to 10: the whole table", 1, 10, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110}, Cat(kOneCol, {0}), 0},
      {"from 0: the sub-identifier removed", 0, 2, {101, 102}, kOneCol, 0},
      {"a start past the bound", 8, 7, {}, {}, 47},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent a = Table(10);
    const std::size_t first = Fake().sent.size();
    HGLOBAL b = Make(Walk(21, 12, 44, ++tag));  // room for 11 rows
    SetPart(b, 0, c.from);
    SetPart(b, 4, c.to);
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), c.status);
    EXPECT_EQ(Part(back, 8, 2), c.rows.size());
    EXPECT_EQ(Rows(back, c.rows.size()), c.rows);
    if (c.status == 0) {
      ASSERT_GT(Fake().sent.size(), first);
      EXPECT_EQ(AskedOid(Fake().sent[first]), c.first_asked);
    } else {
      EXPECT_EQ(Fake().sent.size(), first) << "nothing sent";
    }
  }
}

TEST_F(XltrWalk, BoundedWalkOfTwoIndexes) {
  Agent a;
  for (std::uint32_t x = 1; x <= 3; ++x)
    for (std::uint32_t y = 1; y <= 10; ++y) a.mib[Cat(kTwoCol, {x, y})] = Num(snmp::tag::kInteger, 10 * x + y);
  HGLOBAL b = Make(Walk(22, 18, 120));
  SetPart(b, 0, 2);
  SetPart(b, 4, 5);
  SetPart(b, 8, 2);
  SetPart(b, 12, 7);
  HGLOBAL back = Run(b, a);
  ASSERT_TRUE(back);
  View v(back);
  EXPECT_EQ(v.status(), 0);
  ASSERT_EQ(Part(back, 16, 2), 3u);
  for (DWORD i = 0; i < 3; ++i) EXPECT_EQ(v.u32(12 * i + 8), 25 + i);
  EXPECT_EQ(AskedOid(Fake().sent[0]), Cat(kTwoCol, {2, 4}));
}

TEST_F(XltrWalk, ContinuedBoundedWalkRepeatsItsLastRowAndEnds) {
  Agent a = Table(10);
  HGLOBAL b = Make(Walk(21, 12, 2 * 4));
  SetPart(b, 0, 3);
  SetPart(b, 4, 6);
  std::vector<std::vector<DWORD>> passes;
  std::vector<int> statuses;
  for (int pass = 0; pass < 10; ++pass) {
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    b = back;
    statuses.push_back(View(back).status());
    passes.push_back(Rows(back, Part(back, 8, 2)));
    if (statuses.back() != 58) break;
  }
  EXPECT_EQ(statuses, (std::vector<int>{58, 58, 58, 0}));
  EXPECT_EQ(passes, (std::vector<std::vector<DWORD>>{{103, 104}, {104, 105}, {105, 106}, {106}}));
}

TEST_F(XltrWalk, AreasTooSmallAndBadTemplatesAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    WORD service;
    std::size_t part;
    WORD cb;
    int status;
  } cases[] = {
      {"a bounded walk with room for one row", 21, 12, 4, 59},
      {"a bounded walk with room for one and a half rows", 21, 12, 6, 59},
      {"a rows area smaller than one row", 20, 8, 35, 59},
      {"a packed walk with room for no row", 23, 8, 15, 59},
      {"no walk-control instruction", 25, 8, 40, 111},
      {"a row-count field behind the request part", 26, 8, 40, 8},
      {"a row-count field of 3 bytes", 27, 8, 40, 56},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent a = Table(10);
    HGLOBAL b = Make(Walk(c.service, c.part, c.cb, ++tag));
    SetPart(b, 0, 1);
    if (c.service == 21) SetPart(b, 4, 10);
    const std::size_t sent = Fake().sent.size();
    const std::size_t n = Replies().size();
    ASSERT_EQ(iXltrSubmit(b), 0);
    win::PumpMessages();
    ASSERT_EQ(Replies().size(), n + 1) << "refused at once";
    EXPECT_EQ(View(Replies().back().block).status(), c.status);
    EXPECT_EQ(Fake().sent.size(), sent);
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
    // Nothing written: the data area and the row count are as they were.
    View v(Replies().back().block);
    for (WORD i = 0; i < c.cb; ++i) ASSERT_EQ(v.data()[i], 0) << i;
  }
}

TEST_F(XltrWalk, AnAgentThatDoesNotMoveOnIsAFailureNotTheEndOfTheTable) {
  struct Case {
    const char* name;
    std::function<snmp::Oid(const snmp::Oid& asked)> answer;
  } cases[] = {
      {"the same OID again", [](const snmp::Oid& o) { return o; }},
      {"an OID before the one asked", [](const snmp::Oid&) { return Cat(kOneCol, {1}); }},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent a = Table(10);
    a.craft = [&](std::size_t n, const snmp::Message& m) -> std::optional<Answer> {
      if (n < 3 + answered_base_) return std::nullopt;
      Answer x;
      x.binds.push_back({c.answer(snmp::Oid(m.bindings()[0].name)), Num(snmp::tag::kInteger, 7)});
      return x;
    };
    answered_base_ = Fake().sent.size();
    HGLOBAL b = Make(Walk(21, 12, 40, ++tag));
    SetPart(b, 0, 1);
    SetPart(b, 4, 10);
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back) << "the walk ended";
    EXPECT_EQ(View(back).status(), 61) << "not a table that ends here";
    EXPECT_EQ(Part(back, 8, 2), 3u) << "the rows so far are kept";
    EXPECT_EQ(Rows(back, 3), (std::vector<DWORD>{101, 102, 103}));
    EXPECT_EQ(Fake().sent.size() - answered_base_, 4u);
  }
}

TEST_F(XltrWalk, AnInstanceLongerThanTheIndexEndsTheWalk) {
  // Rows 1 to 10 of a one-integer index, and one deeper object 5.1: the
  // index cannot hold it, and asking again from the index (5) would answer
  // it again for ever.
  Agent a = Table(10);
  a.mib[Cat(kOneCol, {5, 1})] = Num(snmp::tag::kInteger, 999);
  {
    HGLOBAL back = Run(Make(Walk(28, 8, 40, 1)), a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 60);
    ASSERT_EQ(Part(back, 4, 2), 5u);
    EXPECT_EQ(Rows(back, 5), (std::vector<DWORD>{101, 102, 103, 104, 105}));
  }
  {
    // In passes of one row: the passes end too, with the failure, never 58.
    HGLOBAL b = Make(Walk(28, 8, 4, 2));
    std::vector<int> statuses;
    std::vector<DWORD> rows;
    for (int pass = 0; pass < 20; ++pass) {
      HGLOBAL back = Run(b, a);
      ASSERT_TRUE(back);
      b = back;
      statuses.push_back(View(back).status());
      for (DWORD r : Rows(back, Part(back, 4, 2))) rows.push_back(r);
      if (statuses.back() != 58) break;
    }
    EXPECT_EQ(statuses, (std::vector<int>{58, 58, 58, 58, 58, 60}));
    EXPECT_EQ(rows, (std::vector<DWORD>{101, 102, 103, 104, 105}));
  }
}

// A walk that fails part way keeps the rows read before the failing step,
// the first one alone too: an instance deeper than the index (60) or an
// answer that does not move on (61), after one sound row or after five,
// unbounded and bounded.
TEST_F(XltrWalk, AFailingStepKeepsTheRowsBeforeIt) {
  struct Case {
    const char* what;
    WORD service;
    std::uint32_t soundRows;
    bool deeper;  // else: the same OID again
    int status;
  } cases[] = {
      {"deeper after the first row", 28, 1, true, 60},
      {"deeper after five rows", 28, 5, true, 60},
      {"bounded, deeper after the first row", 21, 1, true, 60},
      {"not moving on after the first row", 28, 1, false, 61},
      {"bounded, not moving on after the first row", 21, 1, false, 61},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent a = Table(10);
    if (c.deeper) a.mib[Cat(kOneCol, {c.soundRows, 1})] = Num(snmp::tag::kInteger, 999);
    const std::size_t base = Fake().sent.size();
    if (!c.deeper)
      a.craft = [&, base](std::size_t n, const snmp::Message& m) -> std::optional<Answer> {
        if (n < base + c.soundRows) return std::nullopt;
        Answer x;
        x.binds.push_back({snmp::Oid(m.bindings()[0].name), Num(snmp::tag::kInteger, 7)});
        return x;
      };
    HGLOBAL b = Make(Walk(c.service, c.service == 21 ? 12 : 8, 40, ++tag));
    if (c.service == 21) {
      SetPart(b, 0, 1);
      SetPart(b, 4, 10);
    }
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), c.status);
    std::vector<DWORD> want;
    for (std::uint32_t i = 1; i <= c.soundRows; ++i) want.push_back(100 + i);
    const DWORD count = Part(back, c.service == 21 ? 8 : 4, 2);
    EXPECT_EQ(count, c.soundRows);
    EXPECT_EQ(Rows(back, count), want);
  }
}

TEST_F(XltrWalk, EveryStepAsksPastTheOneBeforeAlsoAcrossPasses) {
  // An answer 1.0.0 fills the counted index with the bytes 1, 0, 0, which
  // ask for the instance 0 next: less than the step asked. The agent is
  // sound; the walk would still ask for the same OID at every step.
  Agent a;
  a.mib[Cat(kOneCol, {1, 0, 0})] = Num(snmp::tag::kInteger, 7);
  a.mib[snmp::Oid{1, 3, 6, 1, 4, 1, 32473, 1, 99, 9, 0}] = Num(snmp::tag::kInteger, 1);
  struct Case {
    const char* name;
    WORD cb;
    std::vector<int> statuses;
  } cases[] = {
      {"one pass", 40, {61}},
      {"passes of one row", 4, {58, 61}},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t first = Fake().sent.size();
    HGLOBAL b = Make(Walk(30, 8, c.cb, ++tag));
    std::vector<int> statuses;
    for (int pass = 0; pass < 10; ++pass) {
      HGLOBAL back = Run(b, a);
      ASSERT_TRUE(back);
      b = back;
      statuses.push_back(View(back).status());
      if (statuses.back() != 58) break;
    }
    EXPECT_EQ(statuses, c.statuses);
    // Asked: the column, then 0 (past the column), then 0 again: refused.
    ASSERT_EQ(Fake().sent.size() - first, 2u);
    EXPECT_EQ(AskedOid(Fake().sent[first]), kOneCol);
    EXPECT_EQ(AskedOid(Fake().sent[first + 1]), Cat(kOneCol, {0}));
  }
}

TEST_F(XltrWalk, ADataAreaSmallerThanItsSizeIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    bool separate;  // the data area in hData
  } cases[] = {{"behind the request part", false}, {"a separate data block", true}};
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent a = Table(10);
    BlockPlan p = Walk(28, 8, 8, ++tag);  // room for 2 rows
    if (c.separate) {
      p.hdata = GlobalAlloc(xltrreq::kBlockFlags, 8);
      p.has_data = true;
      p.cb_data = 0;
    }
    HGLOBAL b = Make(p);
    {
      win::GlobalLockGuard g(b);
      XLTRREQ::Over(g)->SetDataSize(400);  // 100 rows, it says
    }
    const std::size_t sent = Fake().sent.size();
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 59);
    EXPECT_EQ(Fake().sent.size(), sent) << "nothing sent";
    EXPECT_EQ(Part(back, 4, 2), 0u);
    win::GlobalLockGuard d(c.separate ? p.hdata : back);
    const BYTE* area = d.data() + (c.separate ? 0 : xltrreq::kShortHeader + 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(area[i], 0) << i;
  }
}

TEST_F(XltrWalk, ATemplateWhoseHeaderMiscountsItsObjectsIsRefused) {
  // A template of the block's own (hTemplate) with two table objects; its
  // header announces one binding, or three.
  for (WORD announced : {WORD{1}, WORD{3}}) {
    for (WORD request : {svctmpl::kWalk, svctmpl::kGet}) {
      SCOPED_TRACE(std::to_string(announced) + " bindings, request type " + std::to_string(request));
      TemplateImage img;
      const WORD col1 = img.Oid({1, 3, 6, 1, 4, 1, 32473, 1, 99, 1, 1, 1});
      const WORD col3 = img.Oid({1, 3, 6, 1, 4, 1, 32473, 1, 99, 1, 1, 3});
      img.Add(svctmpl::kHeader, 0, request, 8, announced);
      if (request == svctmpl::kWalk) img.Add(svctmpl::kWalkControl, 0, 0, 4, 2, 8);
      img.Add(svctmpl::kTable, col1, 1, 0, 4);
      img.Add(svctmpl::kIndex, 0, 1, 0, 4);
      img.Add(svctmpl::kTable, col3, 1, 4, 4);
      img.Add(svctmpl::kIndex, 0, 1, 0, 4);
      HGLOBAL t = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(img.bytes().size()));
      {
        win::GlobalLockGuard g(t);
        std::copy(img.bytes().begin(), img.bytes().end(), g.data());
      }
      Agent a = Table(10);
      BlockPlan p = Walk(99, 8, 80, static_cast<WORD>(announced * 10 + request));
      p.htemplate = t;
      HGLOBAL b = Make(p);
      SetPart(b, 0, 2);
      const std::size_t sent = Fake().sent.size();
      HGLOBAL back = Run(b, a);
      ASSERT_TRUE(back);
      EXPECT_EQ(View(back).status(), 15);
      EXPECT_EQ(Fake().sent.size(), sent) << "nothing sent";
    }
  }
}

TEST_F(XltrWalk, TimeOutsResendOnceAndThenEndWithTheRowsSoFar) {
  struct Case {
    const char* name;
    std::set<std::size_t> drop;
    int status;
    std::vector<DWORD> rows;
  } cases[] = {
      {"the first answer of step 3 dropped", {2}, 0, {103, 104, 105}},
      {"both answers of step 3 dropped", {2, 3}, 3, {103, 104}},
      {"the first answer of the first step dropped", {0}, 0, {103, 104, 105}},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Agent a = Table(10);
    const std::size_t base = Fake().sent.size();
    for (std::size_t d : c.drop) a.drop.insert(base + d);
    HGLOBAL b = Make(Walk(21, 12, 40, ++tag));
    SetPart(b, 0, 3);
    SetPart(b, 4, 5);
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), c.status);
    EXPECT_EQ(Part(back, 8, 2), c.rows.size());
    EXPECT_EQ(Rows(back, c.rows.size()), c.rows);
    // Each dropped answer's step went out once more: the same OID (a
    // bounded walk's first step lowered again), a new request-id.
    for (std::size_t d : c.drop) {
      if (c.drop.count(d - 1)) continue;
      ASSERT_GT(Fake().sent.size(), base + d + 1);
      EXPECT_EQ(AskedOid(Fake().sent[base + d + 1]), AskedOid(Fake().sent[base + d]));
      EXPECT_NE(RequestId(Fake().sent[base + d + 1]), RequestId(Fake().sent[base + d]));
    }
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
  }
}

TEST_F(XltrWalk, PackedRows) {
  // Chunks of up to three packed rows; each value's instance is its last key.
  auto packed = [](std::vector<std::uint32_t> keys) {
    std::string s;
    for (std::uint32_t k : keys) {
      s += static_cast<char>(k >> 24), s += static_cast<char>(k >> 16), s += static_cast<char>(k >> 8),
          s += static_cast<char>(k);
      s += '\x0a', s += '\x01', s += static_cast<char>(k), s += '\x02';
    }
    return s;
  };
  Agent a;
  a.mib[Cat(kPacked, {3})] = Text(packed({1, 2, 3}));
  a.mib[Cat(kPacked, {6})] = Text(packed({4, 5, 6}));
  a.mib[Cat(kPacked, {7})] = Text(packed({7}));
  a.mib[snmp::Oid{1, 3, 6, 1, 4, 1, 32473, 1, 99, 9, 0}] = Num(snmp::tag::kInteger, 1);
  {
    HGLOBAL back = Run(Make(Walk(23, 8, 16 * 10, 1)), a);
    ASSERT_TRUE(back);
    View v(back);
    EXPECT_EQ(v.status(), 0);
    ASSERT_EQ(Part(back, 4, 2), 7u);
    for (DWORD i = 0; i < 7; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(v.u32(16 * i), i + 1);
      EXPECT_EQ(v.data()[16 * i + 4], xltrreq::kAddrIp);
      EXPECT_EQ(v.data()[16 * i + 7], i + 1) << "the address 10.1.<key>.2";
      EXPECT_EQ(v.data()[16 * i + 8], 2);
    }
  }
  {
    // Bounded at 5: row 5 of the second value is the last.
    HGLOBAL b = Make(Walk(24, 10, 16 * 10, 2));
    SetPart(b, 0, 2);
    SetPart(b, 4, 5);
    HGLOBAL back = Run(b, a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 0);
    EXPECT_EQ(Part(back, 8, 2), 5u) << "rows 1 to 5: a packed value is stored from its first row";
  }
  {
    // A full area inside a value: the rows that fit, status 58.
    HGLOBAL back = Run(Make(Walk(23, 8, 16 * 5, 3)), a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 58);
    EXPECT_EQ(Part(back, 4, 2), 5u);
    EXPECT_EQ(Part(back, 0, 4), 5u) << "the key of the last stored row";
  }
  {
    // 25 bytes with a packed row size of 8: three rows and status 4.
    Agent odd;
    odd.mib[Cat(kPacked, {3})] = Text(packed({1, 2, 3}) + "x");
    HGLOBAL back = Run(Make(Walk(23, 8, 16 * 10, 4)), odd);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 4);
    EXPECT_EQ(Part(back, 4, 2), 3u);
  }
}

TEST_F(XltrWalk, AnIndexOfAnyLengthKeepsItsCountInAPrivateTemplateCopy) {
  Agent a;
  a.mib[Cat(kOneCol, {1})] = Num(snmp::tag::kInteger, 1);
  a.mib[Cat(kOneCol, {1, 7})] = Num(snmp::tag::kInteger, 2);
  a.mib[Cat(kOneCol, {2, 3, 4})] = Num(snmp::tag::kInteger, 3);
  a.mib[snmp::Oid{1, 3, 6, 1, 4, 1, 32473, 1, 99, 9, 0}] = Num(snmp::tag::kInteger, 1);
  for (WORD tag = 1; tag <= 2; ++tag) {
    SCOPED_TRACE(tag);
    const std::size_t first = Fake().sent.size();
    HGLOBAL back = Run(Make(Walk(29, 20, 40, tag)), a);
    ASSERT_TRUE(back);
    EXPECT_EQ(View(back).status(), 0);
    EXPECT_EQ(Part(back, 16, 2), 3u);
    EXPECT_EQ(Rows(back, 3), (std::vector<DWORD>{1, 2, 3}));
    EXPECT_TRUE(View(back).req().TemplateHandle()) << "the block's own copy of the template";
    // Each walk starts from the library's template, untouched by the one before.
    EXPECT_EQ(AskedOid(Fake().sent[first]), kOneCol);
    EXPECT_EQ(AskedOid(Fake().sent[first + 2]), Cat(kOneCol, {1, 7}));
  }
}

}  // namespace
