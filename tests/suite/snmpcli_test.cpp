// The suite's SNMP client against a scripted agent of the test's own on
// loopback, on the manual clock: what goes out (PDU type, community, names,
// Set values), the answer copied out, matching by request id alone, one
// re-send then "no answer", agent errors, walks that end where their
// subtree ends, refused starts, and cancel leaving nothing behind.
#include "include/snmpcli.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "platform/win/loop.h"
#include "platform/win/window.h"
#include "tests/common/tempsuite.h"
#include "tests/common/udp.h"

namespace {

using Ids = std::vector<std::uint32_t>;

// Plays the agent's side by hand, so that each datagram the client sends can be inspected and each
// answer chosen. A test starts a request, takes it with Agent::Receive, replies through Answer or
// Send, and pumps messages until the fixture's callback has counted a call and kept the result.
// Receive has to come before a reply, because it records where the reply goes. Real time bounds
// only the waits for datagrams; time-outs and re-sends follow the manual clock. TearDown holds
// every test to leaving no request, watched socket or timer.
Ids Parse(const char* text) {
  snmp::Oid o;
  EXPECT_TRUE(snmp::ParseOid(text, &o)) << text;
  return Ids(o.span().begin(), o.span().end());
}

std::string Text(const Ids& ids) { return snmp::OidToText(ids); }

// A request as the agent saw it.
struct Seen {
  snmp::PduType type{};
  std::string community;
  std::uint32_t id = 0;
  std::vector<snmpcli::Binding> binds;
};

// The scripted agent: receives one request at a time and answers what the
// test says, from its own socket or another one.
class Agent {
 public:
  // The system picks the port, and SetUp writes it to corvan.ini, which is how the client finds
  // this agent.
  Agent() { fd_ = corvan::test::BindLoopbackUdp(&port_, SOCK_CLOEXEC); }
  ~Agent() { close(fd_); }
  int port() const { return port_; }

  // The next request (bounded real wait; the client sends synchronously).
  std::optional<Seen> Receive(int ms = 3000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return std::nullopt;
    // The sender's address is kept in peer_, so a reply always goes to whoever sent the request
    // received last.
    socklen_t len = sizeof peer_;
    const ssize_t n = recvfrom(fd_, buf_, sizeof buf_, 0, reinterpret_cast<sockaddr*>(&peer_), &len);
    snmp::Message m;
    if (n <= 0 || m.Decode({buf_, static_cast<std::size_t>(n)}) != snmp::Err::Ok) return std::nullopt;
    Seen s{m.type, std::string(m.community_text()), m.request_id, {}};
    // The values are copied because the decoded message ends with this call and the next Receive
    // overwrites buf_.
    for (const auto& v : m.bindings()) {
      snmpcli::Binding b;
      b.name.assign(v.name.begin(), v.name.end());
      b.tag = v.value.tag;
      b.num = v.value.num;
      b.bytes.assign(v.value.bytes.begin(), v.value.bytes.end());
      b.oid.assign(v.value.oid.begin(), v.value.oid.end());
      s.binds.push_back(std::move(b));
    }
    return s;
  }
  // Polls without waiting and leaves a waiting datagram in the queue, so a Receive afterwards
  // still gets it.
  bool Nothing() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
  }

  // Answers request id `id` with integer values named `names` (value = the
  // last sub-identifier), or an error. `from` sends from another socket.
  void Answer(std::uint32_t id, const std::vector<Ids>& names, int error_status = 0, int error_index = 0,
              int from = -1) {
    snmp::MessageBuilder b;
    // The community differs from the one the tests send, so these answers count only as long as
    // the client does not compare it.
    b.Start(snmp::PduType::GetResponse, "any", id);
    b.SetError(error_status, error_index);
    // A name ending in .1.3 gets the value 3, which lets a test tell from the number which row an
    // answer came from. Names must not be empty, since back() reads the last element.
    for (const Ids& n : names) b.AddInteger(n, static_cast<std::int32_t>(n.back()));
    Send(b, from);
  }
  void Send(const snmp::MessageBuilder& b, int from = -1) {
    const auto bytes = b.Encode();
    // Only the sending socket changes with `from`; the destination stays the client's last known
    // address.
    sendto(from >= 0 ? from : fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer_),
           sizeof peer_);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  BYTE buf_[4096];
  sockaddr_in peer_{};
};

class SnmpCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("snmpcli-XXXXXX"));
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(agent_.port()) + "\n");
    win::UseManualClock(1000);
    bTextToAddr(&target_.addr, "127.0.0.1");
    target_.community = "sesame";
    target_.timeout_ms = 2000;
  }
  // These checks run after every test, so a test that ends with a request still open fails here
  // even if its own checks passed.
  void TearDown() override {
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    EXPECT_TRUE(win::WatchedFds().empty()) << "the socket is closed with the last request";
    EXPECT_EQ(win::WindowTimerCount(), 0u);
    win::UseRealClock();
  }
  // Calls are counted rather than flagged, so a second callback for the same request shows up as
  // 2.
  snmpcli::Callback Keep() {
    return [this](const snmpcli::Result& r) {
      ++calls_;
      result_ = r;
    };
  }
  // Reads answers until the callback came (bounded real time; the manual
  // clock stands still).
  bool Done() {
    // The condition is already true if an earlier request called back, so tests that loop over
    // cases set calls_ to 0 first.
    return win::PumpUntil([&] { return calls_ > 0; }, 3000);
  }

  Agent agent_;
  corvan::test::TempSuite suite_;
  snmpcli::Target target_;
  int calls_ = 0;
  snmpcli::Result result_;
};

TEST_F(SnmpCliTest, GetCopiesEveryKindOfValueOut) {
  const Ids name = Parse("1.3.6.1.2.1.1.1.0");
  ASSERT_NE(snmpcli::Get(target_, {name, Parse("1.3.6.1.2.1.1.2.0")}, Keep()), 0u);
  auto seen = agent_.Receive();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->type, snmp::PduType::GetRequest);
  EXPECT_EQ(seen->community, "sesame");
  ASSERT_EQ(seen->binds.size(), 2u);
  EXPECT_EQ(Text(seen->binds[1].name), "1.3.6.1.2.1.1.2.0");
  // A Get carries names only, and each value slot is sent as NULL.
  EXPECT_EQ(seen->binds[0].tag, snmp::tag::kNull);

  // Built by hand because Answer can only add integers, and this test needs an octet string and an
  // object identifier.
  snmp::MessageBuilder b;
  b.Start(snmp::PduType::GetResponse, "sesame", seen->id);
  const std::string text = "a switch";
  b.AddOctets(name, snmp::tag::kOctetString, {reinterpret_cast<const BYTE*>(text.data()), text.size()});
  b.AddOid(Parse("1.3.6.1.2.1.1.2.0"), Parse("1.3.6.1.4.1.32473.2"));
  agent_.Send(b);
  ASSERT_TRUE(Done());
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(result_.status, snmpcli::Status::Ok);
  ASSERT_EQ(result_.bindings.size(), 2u);
  EXPECT_EQ(Text(result_.bindings[0].name), "1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(result_.bindings[0].tag, snmp::tag::kOctetString);
  EXPECT_EQ(std::string(result_.bindings[0].bytes.begin(), result_.bindings[0].bytes.end()), text);
  EXPECT_EQ(result_.bindings[1].tag, snmp::tag::kOid);
  EXPECT_EQ(Text(result_.bindings[1].oid), "1.3.6.1.4.1.32473.2");
}

// Request ids decide, not addresses: a foreign id is dropped, the right id
// from another socket of the agent's host is taken.
TEST_F(SnmpCliTest, AnswersAreMatchedByRequestIdAlone) {
  const Ids name = Parse("1.3.6.1.2.1.1.3.0");
  ASSERT_NE(snmpcli::GetNext(target_, {name}, Keep()), 0u);
  auto seen = agent_.Receive();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->type, snmp::PduType::GetNextRequest);
  // The stray answer must not end the request either: it has to stay open for the proper answer
  // sent below.
  agent_.Answer(seen->id + 1000, {Parse("1.3.6.1.2.1.1.4.0")});
  win::PumpMessages();
  win::PumpMessages();
  EXPECT_EQ(calls_, 0) << "a foreign request id is no answer";
  int other_port = 0;
  const int other = corvan::test::BindLoopbackUdp(&other_port, SOCK_CLOEXEC);
  agent_.Answer(seen->id, {Parse("1.3.6.1.2.1.1.4.0")}, 0, 0, other);
  ASSERT_TRUE(Done());
  close(other);
  EXPECT_EQ(result_.status, snmpcli::Status::Ok);
  ASSERT_EQ(result_.bindings.size(), 1u);
  // 0 is the last number of the answered name, which Answer uses as the value.
  EXPECT_EQ(result_.bindings[0].num, 0);
  EXPECT_EQ(Text(result_.bindings[0].name), "1.3.6.1.2.1.1.4.0");
}

// A silent agent: the same request once more after the time-out, then "no
// answer" one time-out later, not before; an answer to the re-send counts.
TEST_F(SnmpCliTest, OneResendThenNoAnswer) {
  struct Case {
    const char* what;
    bool answer_resend;
    snmpcli::Status want;
  } cases[] = {
      {"silent", false, snmpcli::Status::NoAnswer},
      {"answers the re-send", true, snmpcli::Status::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls_ = 0;
    ASSERT_NE(snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.5.0")}, Keep()), 0u);
    auto first = agent_.Receive();
    ASSERT_TRUE(first);
    // One millisecond short of the 2000 ms time-out set in SetUp; the next step of 1 ms reaches it
    // exactly.
    win::AdvanceClock(1999);
    EXPECT_TRUE(agent_.Nothing()) << "no re-send before the time-out";
    win::AdvanceClock(1);
    auto again = agent_.Receive();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first->id) << "a re-send keeps its request id";
    if (c.answer_resend) {
      agent_.Answer(again->id, {Parse("1.3.6.1.2.1.1.5.0")});
      ASSERT_TRUE(Done());
    } else {
      // The wait starts afresh with the re-send, so a silent agent is given up 4000 ms after the
      // start, and at 3999 ms nothing may have called back.
      win::AdvanceClock(1999);
      EXPECT_EQ(calls_, 0);
      win::AdvanceClock(1);
      EXPECT_EQ(calls_, 1);
      EXPECT_TRUE(agent_.Nothing()) << "sent twice only";
    }
    EXPECT_EQ(result_.status, c.want);
    // Far beyond any time-out, so a timer left running after the result would show as a second
    // call.
    win::AdvanceClock(10000);
    EXPECT_EQ(calls_, 1) << "one result per request";
  }
}

TEST_F(SnmpCliTest, AgentErrorCarriesStatusAndIndex) {
  ASSERT_NE(snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.5.0"), Parse("1.3.6.1.2.1.1.9.0")}, Keep()), 0u);
  auto seen = agent_.Receive();
  ASSERT_TRUE(seen);
  // The error index counts from 1, so 2 points at the second name of the request.
  agent_.Answer(seen->id, {Parse("1.3.6.1.2.1.1.5.0"), Parse("1.3.6.1.2.1.1.9.0")}, snmp::errstat::kNoSuchName, 2);
  ASSERT_TRUE(Done());
  EXPECT_EQ(result_.status, snmpcli::Status::AgentError);
  EXPECT_EQ(result_.error_status, 2);
  EXPECT_EQ(result_.error_index, 2);
}

TEST_F(SnmpCliTest, SetSendsTypedValues) {
  // One binding for each kind of value, each filling only the member that its tag uses: num, bytes
  // or oid.
  std::vector<snmpcli::Binding> values(5);
  values[0].name = Parse("1.3.6.1.4.1.32473.1.1.0");
  values[0].tag = snmp::tag::kInteger;
  values[0].num = -7;
  values[1].name = Parse("1.3.6.1.4.1.32473.1.2.0");
  values[1].tag = snmp::tag::kOctetString;
  values[1].bytes = {'l', 'a', 'b'};
  values[2].name = Parse("1.3.6.1.4.1.32473.1.3.0");
  values[2].tag = snmp::tag::kIpAddress;
  values[2].bytes = {10, 0, 0, 1};
  values[3].name = Parse("1.3.6.1.4.1.32473.1.4.0");
  values[3].tag = snmp::tag::kGauge;
  // Larger than 2147483647, the highest signed 32-bit number, so it comes back intact only if a
  // gauge is encoded and decoded as unsigned.
  values[3].num = 4000000000;
  values[4].name = Parse("1.3.6.1.4.1.32473.1.5.0");
  values[4].tag = snmp::tag::kOid;
  values[4].oid = Parse("1.3.6.1.4.1.32473");
  target_.community = "private";
  ASSERT_NE(snmpcli::Set(target_, values, Keep()), 0u);
  auto seen = agent_.Receive();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->type, snmp::PduType::SetRequest);
  EXPECT_EQ(seen->community, "private");
  ASSERT_EQ(seen->binds.size(), 5u);
  // Members a tag does not use are compared too, so an octet string has to come back with num 0
  // and an empty oid.
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen->binds[i].name, values[i].name);
    EXPECT_EQ(seen->binds[i].tag, values[i].tag);
    EXPECT_EQ(seen->binds[i].num, values[i].num);
    EXPECT_EQ(seen->binds[i].bytes, values[i].bytes);
    EXPECT_EQ(seen->binds[i].oid, values[i].oid);
  }
  agent_.Answer(seen->id, {values[0].name, values[1].name, values[2].name, values[3].name, values[4].name}, 4, 2);
  ASSERT_TRUE(Done());
  EXPECT_EQ(result_.status, snmpcli::Status::AgentError);
  EXPECT_EQ(result_.error_status, 4);
}

// Refused at once, nothing calls back.
TEST_F(SnmpCliTest, BadStartsAnswerZero) {
  // Each bad target is a copy of the good one with only its address changed, so the address alone
  // can be the cause of the refusal.
  snmpcli::Target ipx = target_;
  ASSERT_TRUE(bTextToAddr(&ipx.addr, "00000001:020304050607"));
  ASSERT_EQ(iGetAddrType(&ipx.addr), NETADDR_IPX);
  snmpcli::Target empty = target_;
  vClearAddr(&empty.addr);
  std::vector<snmpcli::Binding> too_wide(1);
  too_wide[0].name = Parse("1.3.6.1.2.1.1.5.0");
  too_wide[0].tag = snmp::tag::kInteger;
  // 2 to the power of 40 fits the binding's num but not a 32-bit INTEGER, so the start has to be
  // refused rather than send a truncated value.
  too_wide[0].num = 1LL << 40;
  std::vector<snmpcli::Binding> bad_name(1);
  // The encoding packs the first two numbers of a name into one, so a name of a single number
  // cannot be sent.
  bad_name[0].name = {1};
  EXPECT_EQ(snmpcli::Get(ipx, {Parse("1.3.6.1.2.1.1.5.0")}, Keep()), 0u) << "IPX";
  EXPECT_EQ(snmpcli::Walk(empty, {Parse("1.3.6.1.2.1.2")}, Keep()), 0u) << "empty address";
  EXPECT_EQ(snmpcli::GetNext(target_, {}, Keep()), 0u) << "no names";
  EXPECT_EQ(snmpcli::Set(target_, too_wide, Keep()), 0u) << "an INTEGER beyond 32 bits";
  EXPECT_EQ(snmpcli::Get(target_, {bad_name[0].name}, Keep()), 0u) << "a one-number name";
  // A refused start that had left a request or timer behind would re-send or call back within this
  // time.
  win::AdvanceClock(10000);
  EXPECT_EQ(calls_, 0);
  EXPECT_TRUE(agent_.Nothing());
}

TEST_F(SnmpCliTest, CancelNeverCallsBackAndFreesAll) {
  const auto a = snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.5.0")}, Keep());
  const auto b = snmpcli::Walk(target_, {Parse("1.3.6.1.2.1.2.2.1.1")}, Keep());
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(snmpcli::OpenRequests(), 2u);
  // Requests go out as they are started, so the first datagram in the queue belongs to a, the one
  // cancelled next.
  auto first = agent_.Receive();
  ASSERT_TRUE(first);
  // b stays open here and keeps the socket alive, so the late answer to a really is read and has
  // to be dropped for its unknown id.
  snmpcli::Cancel(a);
  agent_.Answer(first->id, {Parse("1.3.6.1.2.1.1.5.0")});
  win::PumpMessages();  // loopback has delivered the answer: it is read and dropped
  snmpcli::Cancel(b);
  snmpcli::Cancel(b);  // twice is harmless
  // Both requests would have re-sent after 2000 ms and given up after 4000 ms, so a timer that
  // survived its cancel would call back here.
  win::AdvanceClock(10000);
  EXPECT_EQ(calls_, 0);
}

// A callback may start the next request on the same socket.
TEST_F(SnmpCliTest, CallbackStartsAnother) {
  int second = 0;
  snmpcli::Handle h2 = 0;
  ASSERT_NE(snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.5.0")},
                         [&](const snmpcli::Result&) {
                           // h2 turns non-zero only once the inner start has succeeded inside the
                           // callback, which is what the first wait below looks for. The inner
                           // callback sets second to 1 only for an Ok status, so any other outcome
                           // leaves the last wait to run out. Both lambdas refer to locals, so
                           // both requests have to end before the test returns.
                           h2 = snmpcli::Get(target_, {Parse("1.3.6.1.2.1.1.6.0")},
                                             [&](const snmpcli::Result& r) { second = r.status == snmpcli::Status::Ok; });
                         }),
            0u);
  auto s1 = agent_.Receive();
  ASSERT_TRUE(s1);
  agent_.Answer(s1->id, {Parse("1.3.6.1.2.1.1.5.0")});
  ASSERT_TRUE(win::PumpUntil([&] { return h2 != 0; }, 3000));
  auto s2 = agent_.Receive();
  ASSERT_TRUE(s2);
  EXPECT_EQ(Text(s2->binds[0].name), "1.3.6.1.2.1.1.6.0");
  agent_.Answer(s2->id, {Parse("1.3.6.1.2.1.1.6.0")});
  ASSERT_TRUE(win::PumpUntil([&] { return second != 0; }, 3000));
}

// Walks of two columns, answered step by step; how each one ends.
TEST_F(SnmpCliTest, WalkEndsWhereItsSubtreeEnds) {
  const Ids c1 = Parse("1.3.6.1.4.1.32473.9.1.1");
  const Ids c2 = Parse("1.3.6.1.4.1.32473.9.1.2");
  // Appends the row number to the column's name: row 3 of c1 is 1.3.6.1.4.1.32473.9.1.1.3.
  auto row = [](const Ids& col, std::uint32_t i) {
    Ids r = col;
    r.push_back(i);
    return r;
  };
  struct Case {
    const char* what;
    int rows;            // rows answered inside the columns
    int end;             // 0: next column, 1: noSuchName, 2: an answer that goes backwards
    snmpcli::Status want;
  } cases[] = {
      {"leaves into the next column", 3, 0, snmpcli::Status::Ok},
      {"end of the MIB", 2, 1, snmpcli::Status::Ok},
      {"empty table", 0, 0, snmpcli::Status::Ok},
      {"an agent that goes backwards", 2, 2, snmpcli::Status::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls_ = 0;
    // Clears the bindings of the previous case, so they cannot pass for this one's.
    result_ = {};
    ASSERT_NE(snmpcli::Walk(target_, {c1, c2}, Keep()), 0u);
    // A walk takes one request per row and one more that finds the end: 3 rows make 4 requests,
    // and the empty table makes 1.
    for (int i = 1; i <= c.rows + 1; ++i) {
      auto seen = agent_.Receive();
      ASSERT_TRUE(seen);
      ASSERT_EQ(seen->binds.size(), 2u);
      EXPECT_EQ(seen->type, snmp::PduType::GetNextRequest);
      // The first request names the bare column; request 3 names row 2, the last one answered.
      EXPECT_EQ(seen->binds[0].name, i == 1 ? c1 : row(c1, i - 1)) << "each step goes on from the last row";
      if (i <= c.rows) {
        agent_.Answer(seen->id, {row(c1, i), row(c2, i)});
      } else if (c.end == 1) {
        // In SNMPv1 noSuchName is how an agent says that nothing follows, so the walk ends with Ok
        // and the names in this answer are not collected.
        agent_.Answer(seen->id, {row(c1, 0), row(c2, 0)}, snmp::errstat::kNoSuchName, 1);
      } else if (c.end == 2) {
        // Row 1 still lies inside the column, so a check of the subtree alone would accept it and
        // the walk would circle without end. It stops because the name does not come after row 2,
        // and it keeps the two rows it has.
        agent_.Answer(seen->id, {row(c1, 1), row(c2, 1)});
      } else {
        // Each column's answer lies in the column after it. The first one, row 1 of c2, is in a
        // column the walk also asked for, yet it is outside c1 and so must not be collected under
        // it.
        agent_.Answer(seen->id, {row(c2, 1), Parse("1.3.6.1.4.1.32473.9.1.3.1")});
      }
      // Receive only waits on the agent's socket and does not run the client, so the answer has to
      // be pumped here until the client has either sent its next request or finished.
      ASSERT_TRUE(win::PumpUntil([&] { return calls_ > 0 || !agent_.Nothing(); }, 3000));
    }
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(result_.status, c.want);
    // Two bindings per answered row; those of the answer that ended the walk are not among them.
    ASSERT_EQ(result_.bindings.size(), static_cast<std::size_t>(2 * c.rows));
    for (int i = 0; i < c.rows; ++i) {
      EXPECT_EQ(result_.bindings[2 * i].name, row(c1, i + 1));
      EXPECT_EQ(result_.bindings[2 * i + 1].name, row(c2, i + 1));
      EXPECT_EQ(result_.bindings[2 * i + 1].num, i + 1);
    }
  }
}

// A walk step that goes unanswered fails the whole walk; a closed port is
// silence too (one re-send, then no answer).
TEST_F(SnmpCliTest, WalkToClosedPortFailsAfterOneResend) {
  int port = 0;
  const int gone = corvan::test::BindLoopbackUdp(&port, SOCK_CLOEXEC);
  close(gone);
  // Replaces the port SetUp wrote, and has to happen before the walk starts so that the walk goes
  // to the closed port.
  suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(port) + "\n");
  ASSERT_NE(snmpcli::Walk(target_, {Parse("1.3.6.1.2.1.2.2.1.1")}, Keep()), 0u);
  // A closed loopback port can be reported back as a socket error. Pumping gives the client the
  // chance to see it, and the walk must still wait out its time-outs instead of failing early.
  win::PumpMessages();
  win::AdvanceClock(2000);
  win::PumpMessages();
  EXPECT_EQ(calls_, 0);
  // Completes the second wait: 2000 ms for the first sending and 2000 ms for the re-send.
  win::AdvanceClock(2000);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(result_.status, snmpcli::Status::NoAnswer);
  EXPECT_TRUE(result_.bindings.empty());
}

}  // namespace
