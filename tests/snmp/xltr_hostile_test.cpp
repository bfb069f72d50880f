// A hostile responder of our own on loopback answers the translator's
// requests (sent through the real UDP transport) with crafted datagrams:
// wrong request-ids, cut and oversized datagrams, wrong OIDs and tags,
// error-status values outside 1..5, a length field of 4 GB. None may crash,
// leak, or come back as a success.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;

// Replaces the length of the outermost SEQUENCE by a 4-byte length of
// 0xFFFFFFFF.
Bytes HugeOuterLength(const Bytes& b) {
  const std::size_t len_bytes = b[1] & 0x80 ? 1 + (b[1] & 0x7F) : 1;
  const std::size_t body = 1 + len_bytes;
  // Sized once and filled in place: the tag, the new length, the old body.
  Bytes out(6 + (b.size() - body), 0xFF);
  out[0] = b[0];
  out[1] = 0x84;
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(body), b.end(), out.begin() + 6);
  return out;
}

// The same inside: the first octet string value of the bindings claims 4 GB.
Bytes HugeValueLength(const Bytes& b, const std::string& value) {
  Bytes out = b;
  auto it = std::search(out.begin(), out.end(), value.begin(), value.end());
  EXPECT_NE(it, out.end());
  const std::size_t at = static_cast<std::size_t>(it - out.begin());  // the value; its length byte before it
  out[at - 1] = 0x84;
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), {0xFF, 0xFF, 0xFF, 0xFF});
  return out;
}

class XltrHostile : public XltrFixture {};

struct Case {
  const char* name;
  std::function<Bytes(const Bytes& request)> reply;
  int status;            // what the block comes back with (3: nothing taken, timed out)
  int err_index = 0;
  DWORD unmatched = 0;   // responses counted as matching nothing
};

TEST_F(XltrHostile, CraftedAnswers) {
  Responder agent;
  WriteFile("rondel.tpl", kTemplates);
  WriteIpIni(agent.port());
  ASSERT_EQ(Start(), 0);

  const snmp::Value name = Text("sw24-lab");
  const snmp::Value ticks = Num(snmp::tag::kTimeTicks, 4321);
  auto answer = [=](std::vector<std::pair<snmp::Oid, snmp::Value>> binds, std::int32_t status = 0,
                    std::int32_t index = 0, std::int64_t id_delta = 0) {
    return [=](const Bytes& req) { return BuildResponse(req, {binds, status, index, id_delta}); };
  };
  const auto good = answer({{kSysName0, name}, {kSysUpTime0, ticks}});
  const std::vector<Case> cases = {
      {"a proper answer (the control)", good, 0},
      {"a wrong request-id", answer({{kSysName0, name}, {kSysUpTime0, ticks}}, 0, 0, 1), 3, 0, 1},
      {"a truncated datagram", [=](const Bytes& r) { Bytes b = good(r); b.resize(b.size() - 3); return b; }, 3},
      {"a datagram of one byte", [](const Bytes&) { return Bytes{0x30}; }, 3},
      {"a length field of 4 GB around the message", [=](const Bytes& r) { return HugeOuterLength(good(r)); }, 3},
      {"a length field of 4 GB in a value", [=](const Bytes& r) { return HugeValueLength(good(r), "sw24-lab"); }, 3},
      {"a datagram longer than the 2048-byte buffer",
       answer({{kSysName0, Text(std::string(3000, 'x'))}, {kSysUpTime0, ticks}}), 3},
      {"an extra instance sub-identifier", answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1, 5, 0, 1}, name}, {kSysUpTime0, ticks}}),
       34},
      {"another instance", answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1, 5, 1}, name}, {kSysUpTime0, ticks}}), 34},
      {"an OID shorter than the object", answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1}, name}, {kSysUpTime0, ticks}}), 33},
      {"an OID outside the object", answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1, 6, 0}, name}, {kSysUpTime0, ticks}}), 9},
      {"a sub-identifier above 16 bits where the template has a small one",
       answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1, 0x10005, 0}, name}, {kSysUpTime0, ticks}}), 9},
      {"a wrong tag: an INTEGER for a text field", answer({{kSysName0, Num(snmp::tag::kInteger, 5)}, {kSysUpTime0, ticks}}),
       24},
      {"a Counter for a TimeTicks field", answer({{kSysName0, name}, {kSysUpTime0, Num(snmp::tag::kCounter, 1)}}), 24},
      {"a NULL value", answer({{kSysName0, name}, {kSysUpTime0, Num(snmp::tag::kNull, 0)}}), 24},
      {"fewer bindings than objects", answer({{kSysName0, name}}), 34},
      {"more bindings than objects", answer({{kSysName0, name}, {kSysUpTime0, ticks}, {kSysUpTime0, ticks}}), 14},
      {"error-status 2 (noSuchName) with its index", answer({{kSysName0, name}, {kSysUpTime0, ticks}}, 2, 2), 52, 2},
      {"error-status 1 (tooBig)", answer({}, 1, 0), 51},
      {"error-status 8 is no \"rows area full\"", answer({{kSysName0, name}, {kSysUpTime0, ticks}}, 8, 1), 55, 1},
      {"error-status 206 is no success", answer({{kSysName0, name}, {kSysUpTime0, ticks}}, 206, 1), 55, 1},
      {"error-status 96 is no \"busy\"", answer({}, 96, 0), 55},
      {"a negative error-status", answer({}, -1, 0), 55},
      {"an error-index beyond a byte keeps its low byte", answer({}, 5, 0x102), 55, 2},
  };
  WORD tag = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t replies = Replies().size();
    const DWORD unmatched = xltr::GetCounters().unmatched;
    HGLOBAL b = Make(Plan(1, ++tag));
    ASSERT_EQ(iXltrSubmit(b), 0);
    win::PumpMessages();
    Bytes request;
    ASSERT_TRUE(agent.Receive(&request));
    agent.Send(c.reply(request));
    // A sentinel behind it that matches nothing: once it is counted, the
    // crafted datagram has been handled.
    agent.Send(BuildResponse(request, {{}, 0, 0, 1000}));
    ASSERT_TRUE(win::PumpUntil(
        [&] { return xltr::GetCounters().unmatched == unmatched + c.unmatched + 1; }, 5000));
    if (Replies().size() == replies) {
      ASSERT_EQ(c.status, 3) << "no reply to the crafted answer";
      EXPECT_EQ(TicksUntilReply(5), 3);
    }
    ASSERT_EQ(Replies().size(), replies + 1);
    const HGLOBAL back = Replies().back().block;
    View v(back);
    EXPECT_EQ(v.status(), c.status);
    EXPECT_EQ(v.req().ErrIndex(), c.err_index);
    if (c.status == 0) {
      EXPECT_EQ(v.text(0), "sw24-lab");
    }
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
    EXPECT_TRUE(agent.Quiet()) << "never sent again";
  }
  EXPECT_EQ(agent.received(), static_cast<int>(cases.size()));
}

// A destination the system refuses (a broadcast address, which the socket
// may not send to): the transport accepted the datagram, the system refused
// it at the end of the turn, and the request comes back with status 11. A
// walk keeps the rows it had.
TEST_F(XltrHostile, ADatagramTheSystemRefusesComesBackWith11) {
  Responder agent;
  WriteFile("rondel.tpl", kTemplates);
  WriteIpIni(agent.port());
  ASSERT_EQ(Start(), 0);
  for (WORD service : {WORD{1}, WORD{9}}) {
    SCOPED_TRACE(service);
    BlockPlan p = Plan(service, service);
    p.dest = "255.255.255.255";
    p.request_part.assign(service == 9 ? 8 : 0, 0);
    HGLOBAL b = Make(p);
    const std::size_t n = Replies().size();
    ASSERT_EQ(iXltrSubmit(b), 0);
    win::PumpMessages();
    ASSERT_EQ(Replies().size(), n + 1) << "told within the turn";
    EXPECT_EQ(View(Replies().back().block).status(), 11);
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
  }
  EXPECT_TRUE(agent.Quiet());
}

// Answers with random bytes changed, many of them, through a stand-in stack
// (no sockets, so it is quick): every request still ends exactly once, with
// nothing left behind.
TEST_F(XltrHostile, MutatedAnswers) {
  WriteFile("rondel.tpl", kTemplates);
  WriteIpIni(161);
  RegisterFakeStack();
  ASSERT_EQ(Start(), 0);
  const UINT ws = RegisterWindowMessage("WM_XLTR_WS_PKTRCVD");
  std::mt19937 rng(20240607);
  const snmp::Value name = Text("sw24-lab");
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const std::size_t replies = Replies().size();
    HGLOBAL b = MakeBlock(Plan(i % 2 ? 1 : 2, static_cast<WORD>(i + 1)));
    if (i % 2 == 0) {
      BYTE* p = static_cast<BYTE*>(GlobalLock(b));
      p[128] = 3;  // ifIndex 3 for service 2
      GlobalUnlock(b);
    }
    ASSERT_EQ(iXltrSubmit(b), 0);
    win::PumpMessages();
    ASSERT_EQ(Fake().sent.size(), static_cast<std::size_t>(i + 1));
    Bytes answer =
        i % 2 ? BuildResponse(Fake().sent.back(), {{{kSysName0, name}, {kSysUpTime0, Num(snmp::tag::kTimeTicks, 1)}}})
              : BuildResponse(Fake().sent.back(), {{{snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3}, name},
                                                    {snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 3},
                                                     Num(snmp::tag::kGauge, 10000000)}}});
    const int flips = 1 + static_cast<int>(rng() % 3);
    for (int f = 0; f < flips; ++f) answer[rng() % answer.size()] = static_cast<BYTE>(rng());
    if (rng() % 4 == 0) answer.resize(rng() % answer.size());
    Fake().inbox.push_back(answer);
    PostMessage(xltr_, ws, 0, 0);
    win::PumpMessages();
    if (Replies().size() == replies) TicksUntilReply(5);
    ASSERT_EQ(Replies().size(), replies + 1);
    ASSERT_EQ(xltr::GetCounters().outstanding, 0u);
    const HGLOBAL back = Replies().back().block;
    FreeBlock(back);
    Replies().pop_back();
  }
}

}  // namespace
