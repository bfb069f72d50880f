// The node security worker and GRDKAV against the simulated hubs (q7 .21,
// q4 .22) and an address where nothing answers, on the manual clock: both
// lists equal snmpwalk -v1 of the agent's tables; a read pending over
// several polls answers once and stops its timer; a Start while polling
// sends nothing new; no lists before a read; a worker whose access object
// could not be made answers 0 without calling the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "drelmax/iniprof.h"
#include "drelmax/nodesec.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "snmp/agentsrv.h"
#include "include/grdkav.h"
#include "include/mibdefs.h"
#include "include/snmpcli.h"
#include "include/tikksvc.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "tests/common/child.h"
#include "tests/common/replies.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using corvan::test::Replies;

// Writes the six bytes as twelve upper-case digits, high half first, so 00 A0 C9 01 02 0F becomes
// 00A0C901020F. Bare brings the walk's text to the same form.
std::string Hex(const BYTE* p) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 6; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
  return s;
}
// Drops whatever separates the bytes and raises the case: "00 a0 c9" becomes "00A0C9". Nothing is
// padded, so a byte must come with both of its digits to compare equal to Hex.
std::string Bare(std::string v) {
  std::string out;
  for (char c : v)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(c));
  return out;
}

class NodeSec : public drelmaxtest::DrelmaxTest {
 protected:
  // The ini file must exist before any worker reads through the network, since AgentPort sends the
  // requests to the simulator. A failed assertion here skips the test body, but TearDown still
  // runs.
  void SetUp() override {
    DrelmaxTest::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    // Checked before the assignment below, because a std::string cannot be made from a null
    // pointer.
    ASSERT_NE(port, nullptr) << "run this test through CTest";
    port_ = port;
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nNetworkDefaultTimeout=25\nAgentPort=" + port_ + "\n");
    std::string error;
    ASSERT_EQ(mib::LoadShippedDefinitions(&error), 0) << error;
    // The replies of the different reply windows land in one list that outlasts a test, so what an
    // earlier test left there is dropped first.
    Replies().clear();
    ASSERT_TRUE(corvan::test::RegisterReplyClass("NodeSecOwner"));
    owner_ = CreateWindow("NodeSecOwner", "owner", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    answer_ = RegisterWindowMessage("KELSECURE AUTHNODES DATA RESPONSE");
  }
  // The owner goes first and the queue is drained, so that the count of open requests is taken
  // after the last messages have been handled.
  void TearDown() override {
    DestroyWindow(owner_);
    win::PumpMessages();
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    // Both limits are lifted here as well, because a failed ASSERT leaves a test before its own
    // reset and the next test would then run under the limit.
    tikksvc::SetTimerLimit(0);
    win::SetGlobalMemoryLimit(0);
    DrelmaxTest::TearDown();
  }
  void Start(CNodeSecureProcess& w, const char* address) {
    NETADDR a;
    bTextToAddr(&a, address);
    w.Start(&a, owner_, answer_);
  }
  // Moves the clock one timer period at a time until a reply is in the list, and returns the
  // manual time that passed. Reaching the limit is no failure here, so callers check Replies()
  // themselves. The list must be empty on entry, or the loop does not run and the result is 0.
  std::uint64_t RunToAnswer(std::uint64_t limit_ms = 60000, bool wait_network = true) {
    const std::uint64_t start = win::Now();
    while (Replies().empty() && win::Now() - start < limit_ms) {
      win::AdvanceClock(NS_TIMER_MS);
      // Between two ticks the network gets real time to answer, ending early when a reply came or
      // no request is open. Without wait_network a step only drains the queue, so the clock can
      // run past the timeouts of a request that stays open.
      if (wait_network)
        win::PumpUntil([] { return !Replies().empty() || snmpcli::OpenRequests() == 0; }, 3000);
      else
        win::PumpMessages();
    }
    return win::Now() - start;
  }
  // Column values by row index, as snmpwalk -v1 reads them.
  std::map<std::string, std::string> Walk(const char* address, const char* column) {
    const mib::Object* o = mib::Definitions().Find(column);
    EXPECT_NE(o, nullptr) << column;
    const std::string oid = mib::OidToText(o->oid);
    // The key is what follows the column's OID and one dot: a binding for column.2.7 is stored
    // under "2.7". The map sorts these keys as text, so "10.1" comes before "2.1".
    std::map<std::string, std::string> out;
    for (const auto& b : corvan::test::ToolBindings(
             corvan::test::NetSnmp("snmpwalk", "public", std::string(address) + ":" + port_, {oid}).out))
      out[b.oid.substr(oid.size() + 1)] = b.value;
    return out;
  }
  // The records of a list block, each as the fields the test compares.
  template <class F>
  std::vector<std::vector<std::string>> Records(HGLOBAL list, std::size_t size, F fields) {
    // The caller passes the record size and a function that turns one record's first byte into
    // fields, so entries and nodes share this loop. Record i starts at kRecordsAt + i * size. A
    // null handle fails the expectation and gives an empty result, and the guard unlocks the block
    // on return.
    std::vector<std::vector<std::string>> out;
    win::GlobalLockGuard g(list);
    EXPECT_TRUE(g);
    if (!g) return out;
    const DWORD n = le::get(g.data(), authlist::wCount);
    for (DWORD i = 0; i < n; ++i) out.push_back(fields(g.data() + authlist::kRecordsAt + i * size));
    return out;
  }

  // Kept as text because it goes unchanged into the ini file and into the address given to
  // snmpwalk.
  std::string port_;
  HWND owner_{};
  UINT answer_ = 0;
};

// A field as decimal text, the form in which the walk gives its integers, so the two sides compare
// without parsing.
std::string N(const BYTE* r, le::Field f) { return std::to_string(le::get(r, f)); }

TEST_F(NodeSec, AQ7HubsListsAreItsTables) {
  CNodeSecureProcess w(nullptr);
  int status = 0;
  // The refusal has to be seen before Start, while the worker has read nothing. The same calls
  // succeed on the same worker further down.
  EXPECT_FALSE(w.GetAuthEntryList(&status));
  EXPECT_EQ(status, NS_REFUSED) << "no lists before a read";
  EXPECT_FALSE(w.GetAuthNodeList(&status));
  EXPECT_EQ(status, NS_REFUSED);
  Start(w, "127.0.0.21");
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 1u);
  EXPECT_EQ(w.State(), NS_DONE);

  const HGLOBAL entries = w.GetAuthEntryList(&status);
  EXPECT_EQ(status, NS_READ_DONE);
  // The order of these fields is the order in which the expected rows are put together below; a
  // change to one needs the same change to the other.
  auto got = Records(entries, authcfg::kSize, [](const BYTE* r) {
    return std::vector<std::string>{N(r, authcfg::wSlot),       N(r, authcfg::wPort),
                                    N(r, authcfg::dwSecurityType), N(r, authcfg::wLearnMode),
                                    N(r, authcfg::wHardAction), N(r, authcfg::wSoftAction),
                                    Hex(r + authcfg::macConfigured.offset), Hex(r + authcfg::macStatus.offset)};
  });
  const auto type = Walk("127.0.0.21", "q7GxpAuthCfgSecurType");
  const auto learn = Walk("127.0.0.21", "q7GxpAuthCfgAddrLearnMode");
  const auto hard = Walk("127.0.0.21", "q7GxpAuthCfgHardActionMode");
  const auto soft = Walk("127.0.0.21", "q7GxpAuthCfgSoftActionMode");
  const auto mac = Walk("127.0.0.21", "q7GxpAuthCfgMacAddr");
  const auto status_mac = Walk("127.0.0.21", "q7GxpCurrentAuthMacAddr");
  std::vector<std::vector<std::string>> want;
  // The security type column decides which rows exist, and at() throws if another configuration
  // column lacks one of them. The rows come in the map's text order, while got has the list's
  // order, so the comparison needs the two to agree.
  for (const auto& [index, t] : type) {
    // Index "2.7" is cut at the dot into slot "2" and port "7".
    const auto dot = index.find('.');
    // The status address comes from another column that may have no row for this place. The list
    // then holds six zero bytes, which Hex shows as twelve zeros.
    const std::string sm = status_mac.count(index) ? Bare(status_mac.at(index)) : "000000000000";
    want.push_back({index.substr(0, dot), index.substr(dot + 1), t, learn.at(index), hard.at(index), soft.at(index),
                    Bare(mac.at(index)), sm});
  }
  // Keeps two empty lists from passing as equal.
  ASSERT_GE(want.size(), 5u);
  EXPECT_EQ(got, want);
  bool differs = false;
  // Field 6 is the configured address and field 7 the current one. A zero current address does not
  // count as a difference, since it also stands for a missing status row.
  for (const auto& r : got) differs |= r[6] != r[7] && r[7] != "000000000000";
  EXPECT_TRUE(differs) << "the place whose status MAC differs";

  const HGLOBAL nodes = w.GetAuthNodeList(&status);
  EXPECT_EQ(status, NS_READ_DONE);
  auto nodes_got = Records(nodes, authnode::kSize, [](const BYTE* r) {
    return std::vector<std::string>{N(r, authnode::wSegmentType), N(r, authnode::wSegment), N(r, authnode::wSlot),
                                    N(r, authnode::wPort),        N(r, authnode::wAccess),  Hex(r + authnode::mac.offset)};
  });
  std::vector<std::vector<std::string>> nodes_want;
  for (const auto& [index, ctrl] : Walk("127.0.0.21", "q7GxpNodeAccessCtrlType")) {
    // segment type . segment . slot . port . six MAC bytes
    std::vector<std::string> parts;
    // Cuts the index at its dots. For "1.0.2" at takes the values 0, 2 and 4; the last piece sets
    // next to the size 5, so at becomes 6 and the loop ends.
    for (std::size_t at = 0, next; at <= index.size(); at = next + 1) {
      next = index.find('.', at);
      if (next == std::string::npos) next = index.size();
      parts.push_back(index.substr(at, next - at));
    }
    // Four index numbers and six address bytes; the accesses up to parts[9] below rely on this.
    ASSERT_EQ(parts.size(), 10u) << index;
    std::string m;
    for (int i = 4; i < 10; ++i) {
      char b[3];
      // The index holds each address byte in decimal, so "160" becomes "A0" and "5" becomes "05".
      // The buffer has room for two digits and the terminator.
      std::snprintf(b, sizeof b, "%02X", std::stoi(parts[static_cast<std::size_t>(i)]));
      m += b;
    }
    // Control type 1 is kept as access 1, and whatever else the agent says is expected as 2.
    nodes_want.push_back({parts[0], parts[1], parts[2], parts[3], ctrl == "1" ? "1" : "2", m});
  }
  ASSERT_EQ(nodes_want.size(), 4u);
  EXPECT_EQ(nodes_got, nodes_want);
  // A finished read must also have been closed in the library, not just answered.
  EXPECT_EQ(grdkav::OpenReads(), 0u);
}

TEST_F(NodeSec, AQ4HubsListsAreItsTables) {
  CNodeSecureProcess w(nullptr);
  Start(w, "127.0.0.22");
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 1u);
  int status = 0;
  // The MAC fields are left out of this comparison; the six numbers are what the q4 columns below
  // supply.
  auto got = Records(w.GetAuthEntryList(&status), authcfg::kSize, [](const BYTE* r) {
    return std::vector<std::string>{N(r, authcfg::wSlot),      N(r, authcfg::wPort),      N(r, authcfg::dwSecurityType),
                                    N(r, authcfg::wLearnMode), N(r, authcfg::wHardAction), N(r, authcfg::wSoftAction)};
  });
  std::vector<std::vector<std::string>> want;
  const auto board_status = Walk("127.0.0.22", "q4EnetBoardAuthStatus");
  const auto board_action = Walk("127.0.0.22", "q4EnetBoardAuthAction");
  // A board is listed only when its status is 2. It appears as port 0 with its action in the soft
  // action field and zeros between, for example slot 2 with action 3 as 2, 0, 0, 0, 0, 3.
  for (const auto& [slot, s] : board_status)
    if (s == "2") want.push_back({slot, "0", "0", "0", "0", board_action.at(slot)});
  const auto port_status = Walk("127.0.0.22", "q4EnetPortAuthStatus");
  const auto action = Walk("127.0.0.22", "q4EnetPortAuthAction");
  const auto learn = Walk("127.0.0.22", "q4EnetPortAddrLearnMode");
  const auto tx = Walk("127.0.0.22", "q4EnetPortTxSecurity");
  // Ports are gathered apart from the boards because the list has the boards first and the ports
  // after them.
  std::vector<std::vector<std::string>> ports;
  for (const auto& [index, s] : port_status) {
    if (s != "2") continue;
    const auto dot = index.find('.');
    // The security type packs two numbers: 2 in the high word and the port's transmit security in
    // the low word. A transmit value of 1 gives 2 * 65536 + 1 = 131073. The port's action goes
    // into the soft field, and the hard one stays 0.
    ports.push_back({index.substr(0, dot), index.substr(dot + 1),
                     std::to_string((2ul << 16) | std::stoul(tx.at(index))), learn.at(index), "0", action.at(index)});
  }
  // The walk's order is the agent's: by slot, then port.
  std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) {
    // Compared as numbers, since the map has put slot "10" before slot "2".
    return std::make_pair(std::stoi(a[0]), std::stoi(a[1])) < std::make_pair(std::stoi(b[0]), std::stoi(b[1]));
  });
  want.insert(want.end(), ports.begin(), ports.end());
  ASSERT_EQ(want.size(), 5u) << "board 2 and four ports with security on";
  EXPECT_EQ(got, want);

  auto nodes = Records(w.GetAuthNodeList(&status), authnode::kSize, [](const BYTE* r) {
    return std::vector<std::string>{N(r, authnode::wSegmentType), N(r, authnode::wSegment), N(r, authnode::wSlot),
                                    N(r, authnode::wPort),        N(r, authnode::wAccess),  Hex(r + authnode::mac.offset)};
  });
  std::vector<std::vector<std::string>> nodes_want;
  const auto slot = Walk("127.0.0.22", "q4EnetAuthNodesSlotIndex");
  const auto port = Walk("127.0.0.22", "q4EnetAuthNodesPortIndex");
  // Slot and port are columns of this table and not parts of its index, so they are looked up by
  // the row's index. The segment type, segment and access are the same for each q4 node: 1, 0 and
  // 1.
  for (const auto& [index, m] : Walk("127.0.0.22", "q4EnetAuthNodesMacAddr"))
    nodes_want.push_back({"1", "0", slot.at(index), port.at(index), "1", Bare(m)});
  ASSERT_EQ(nodes_want.size(), 3u);
  EXPECT_EQ(nodes, nodes_want);
}

TEST_F(NodeSec, APendingReadAnswersOnceAndAStartWhilePollingSendsNothing) {
  CNodeSecureProcess w(nullptr);
  Start(w, "127.0.0.21");
  // Start only arms the timer; the first tick opens the read. The clock runs the tick itself,
  // without PumpMessages, which is what lets the polls below happen with the network untouched.
  win::AdvanceClock(NS_TIMER_MS);  // sent
  EXPECT_EQ(w.State(), NS_POLLING);
  EXPECT_EQ(grdkav::OpenReads(), 1u);
  // Polls while the network is not read: pending every time.
  for (int i = 0; i < 5; ++i) {
    win::AdvanceClock(NS_TIMER_MS);
    EXPECT_EQ(w.State(), NS_POLLING);
  }
  EXPECT_TRUE(Replies().empty());
  // The same worker is started again in the middle of its read. Both the open read and the state
  // must be left as they are, and the single reply checked further down shows that the second
  // Start did not earn an answer of its own.
  Start(w, "127.0.0.21");
  EXPECT_EQ(grdkav::OpenReads(), 1u) << "no second read";
  EXPECT_EQ(w.State(), NS_POLLING);
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 1u);
  // The timer stopped: more time brings nothing.
  win::AdvanceClock(10 * NS_TIMER_MS);
  // Drains the queue before counting, so that a second answer posted by a late tick would be seen.
  win::PumpMessages();
  EXPECT_EQ(Replies().size(), 1u);
}

TEST_F(NodeSec, FailuresAnswerZero) {
  {
    // Nothing answers: the read fails within the library's limit.
    CNodeSecureProcess w(nullptr);
    Start(w, "127.0.0.99");
    // The request stays open until it times out, so waiting for the network at each step would
    // only use up real time. The clock alone carries the read to its limit, with 120000 ms as the
    // bound of the loop.
    const std::uint64_t took = RunToAnswer(120000, false);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].code, 0u);
    // NS_READ_LIMIT is in seconds and took in milliseconds. The 20 extra seconds leave room for
    // the ticks around the limit.
    EXPECT_LE(took, (NS_READ_LIMIT + 20) * 1000u);
    // A failed read returns the worker to idle and not to done, so the lists stay refused as they
    // were before a read.
    EXPECT_EQ(w.State(), NS_IDLE);
    int status = 0;
    EXPECT_FALSE(w.GetAuthEntryList(&status));
    EXPECT_EQ(status, NS_REFUSED);
  }
  Replies().clear();
  {
    // No timer: KT007, then the answer 0.
    corvan::test::Replies().clear();
    // One timer must exist before the count is taken: a limit of 0 means no limit, so a count of 0
    // would let the worker have its timer after all.
    win::SetWindowTimer(owner_, 7, 1000);
    tikksvc::SetTimerLimit(win::WindowTimerCount());
    CNodeSecureProcess w(nullptr);
    Start(w, "127.0.0.21");
    // No clock step is needed, since the failure is answered from within Start by a posted
    // message.
    win::PumpMessages();
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].code, 0u);
    ASSERT_FALSE(win::TheNullHost().Boxes().empty());
    EXPECT_NE(win::TheNullHost().Boxes().back().text.find("(KT007)"), std::string::npos);
    tikksvc::SetTimerLimit(0);
  }
  Replies().clear();
  {
    // No memory for the access object: the library is never called.
    win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 1);  // 0 would lift it
    // Taken before the worker is made, so that a call from its constructor would show up in the
    // comparison at the end as well.
    const std::size_t calls = grdkav::Calls();
    CNodeSecureProcess w(nullptr);
    // Lifted straight after construction, so the shortage hits the access object alone and Start
    // runs with memory available.
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(w.Access(), nullptr);
    Start(w, "127.0.0.21");
    // More than enough ticks for a read to be sent and polled, had the worker tried one.
    for (int i = 0; i < 5; ++i) win::AdvanceClock(NS_TIMER_MS);
    win::PumpMessages();
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].code, 0u);
    EXPECT_EQ(grdkav::Calls(), calls);
  }
}

// Every id of a q4 kind's table set on the q4 hub with BuildEntrySet (the
// translator and CAgentSrv, SETs served by the hub's writable tables), read
// back with GRDKAV and matched again: the ids the q4 tables cannot tell
// apart come back as another or as none.
TEST_F(NodeSec, Q4SecureTypesReadBackThroughTheLists) {
  std::string error;
  ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "CurrentContext", "Q4 Hub", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(corvan::test::RegisterReplyClass("NodeSecFrame"));
  HWND frame = CreateWindow("NodeSecFrame", "frame", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(hCreateXltr(HINSTANCE{}, frame, "NODESECQ4", FALSE));
  const UINT set_reply = RegisterWindowMessage("KELSECURE SET AUTHENTRY RESPONSE");
  auto srv = std::make_unique<CAgentSrv>(frame);
  NETADDR hub;
  bTextToAddr(&hub, "127.0.0.22");
  srv->vAssignNewTarget(&hub, "public", "private", 5000, 0, 0, 0, 3, nullptr);
  ASSERT_EQ(srv->iIdentifyAgent(), 0);
  CQ4SecureProfile q4;

  // A port of 0 names the board itself. The kind selects the table of ids that is tried and is
  // also given to the matching, so both directions use the same table.
  struct Place {
    const char* what;
    WORD slot, port, kind;
  } places[] = {{"host-secure port", 2, 7, SP_BOARD_HOST_SECURE},
                {"plain port", 3, 6, SP_BOARD_OTHER},
                {"board", 3, 0, SP_BOARD_OTHER}};
  // (place, id sent) -> id read back, where it is not the id sent.
  std::map<std::pair<std::string, WORD>, WORD> moved;
  for (const Place& p : places) {
    std::vector<WORD> ids;
    // The table ends at the entry whose id is 0.
    for (const SpPortValues* v = q4.GetPortValueTable(p.kind); v->id != 0; ++v) ids.push_back(v->id);
    ASSERT_FALSE(ids.empty());
    for (WORD id : ids) {
      CString objects, values;
      BYTE instance[SP_INSTANCE_SIZE];
      WORD count = 0;
      DWORD sec = 0;
      // Fills the object names, values, instance and count that the SET below sends, so these have
      // to be passed on together.
      ASSERT_EQ(q4.BuildEntrySet(id, 1, p.slot, p.port, "", p.kind, objects, values, instance, &count, &sec), 0);
      WORD rid = 0;
      // Emptied before the SET, so that the last reply with this request's id can only be its own.
      Replies().clear();
      ASSERT_EQ(srv->iSetObjects(nullptr, set_reply, objects, values, count, nullptr, instance, &rid, 1, 1, FALSE,
                                 HWND{}),
                0);
      ASSERT_TRUE(win::PumpUntil([&] { return !Replies().empty() && Replies().back().id == rid; }, 8000));
      EXPECT_EQ(Replies().back().code, 0u) << p.what << " id " << id;
      // The reply's block belongs to the receiver, and clearing the list would lose the handle
      // without freeing it.
      vFreeXltrReq(Replies().back().block);
      // RunToAnswer returns at once while a reply is in the list, so the SET's reply must be gone
      // before the worker starts.
      Replies().clear();

      CNodeSecureProcess w(nullptr);
      Start(w, "127.0.0.22");
      RunToAnswer();
      ASSERT_EQ(Replies().size(), 1u);
      ASSERT_EQ(Replies()[0].code, 1u);
      Replies().clear();
      int status = 0;
      // Stays 0 when the place is not in the list, or when it is listed but its values match no
      // id. The expected table below does not tell these two apart.
      WORD got = 0;
      win::GlobalLockGuard g(w.GetAuthEntryList(&status));
      ASSERT_TRUE(g);
      for (DWORD i = 0; i < le::get(g.data(), authlist::wCount); ++i) {
        const BYTE* r = g.data() + authlist::kRecordsAt + i * authcfg::kSize;
        // The list covers the whole hub; only the record of the place just set is matched.
        if (le::get(r, authcfg::wSlot) != p.slot || le::get(r, authcfg::wPort) != p.port) continue;
        CString name;
        WORD match = 0;
        q4.MatchAgentValues(le::get(r, authcfg::dwSecurityType), le::get(r, authcfg::wLearnMode),
                            le::get(r, authcfg::wHardAction), le::get(r, authcfg::wSoftAction), p.kind, &match, name);
        got = match;
      }
      // Only ids that come back changed are noted, so an id missing from the expected map is one
      // that survives the round trip.
      if (got != id) moved[{p.what, id}] = got;
    }
    // Back to off.
    CString objects, values;
    BYTE instance[SP_INSTANCE_SIZE];
    WORD count = 0;
    DWORD sec = 0;
    // The hub keeps what was set, and two of the places share slot 3. Each place is therefore put
    // back before the next one is tried.
    ASSERT_EQ(q4.BuildEntrySet(1, 3, p.slot, p.port, "", p.kind, objects, values, instance, &count, &sec), 0);
    WORD rid = 0;
    ASSERT_EQ(srv->iSetObjects(nullptr, set_reply, objects, values, count, nullptr, instance, &rid, 1, 1, FALSE,
                               HWND{}),
              0);
    ASSERT_TRUE(win::PumpUntil([&] { return !Replies().empty() && Replies().back().id == rid; }, 8000));
    vFreeXltrReq(Replies().back().block);
    Replies().clear();
  }
  // Keyed by place and id sent, with the id read back as the value; 0 means that none matched. On
  // the plain port, id 1 comes back as 3, and the other ids of that table come back as themselves.
  std::map<std::pair<std::string, WORD>, WORD> want;
  for (WORD id = 1; id <= 6; ++id) want[{"host-secure port", id}] = 0;  // off, or no row of theirs
  want[{"plain port", 1}] = 3;
  want[{"board", 1}] = 3;
  EXPECT_EQ(moved, want);
  // Taken down in the reverse of the order of creation: the server, the translator it used, then
  // their window.
  srv.reset();
  iDestroyXltr();
  DestroyWindow(frame);
}

}  // namespace
