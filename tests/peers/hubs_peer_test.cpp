// Peer test of the simulated hubs (sim/ hubs 127.0.0.21 to .23, served by
// snmpsim with the project's variation module sim/variation/hubset.py) and
// of the snmpdhub fixture (net-snmp's snmpd playing hub .21 at 127.0.0.41).
// SETs go out as raw SNMPv1 messages built by the project's codec, so that
// the error status and index of each answer are seen as sent; values are
// read back with net-snmp's snmpget -v1. Run through CTest (the fixtures
// give CORVAN_SIM_PORT and CORVAN_SNMPDHUB_PORT).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "tests/common/child.h"
#include "tests/common/udp.h"

namespace {

namespace fs = std::filesystem;
using corvan::test::NetSnmp;
using corvan::test::RunChild;
using corvan::test::ToolBindings;

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// One binding of a SET: an integer, bytes given as hex digits, or bytes as text.
struct Set {
  std::string oid;
  char type;  // 'i' integer, 'x' hex octets, 's' text octets
  std::string value;
};

struct Answer {
  bool answered = false;
  int status = -1;
  int index = -1;
};

// Sends one SNMPv1 SetRequest to address:port and waits (at most 2 s, one
// retry) for its GetResponse.
Answer SendSet(const std::string& address, int port, const std::string& community, const std::vector<Set>& sets) {
  static std::uint32_t request_id = 7000;
  snmp::MessageBuilder b;
  b.Start(snmp::PduType::SetRequest, community, ++request_id, sets.size());
  for (const auto& s : sets) {
    snmp::Oid oid;
    EXPECT_TRUE(snmp::ParseOid(s.oid, &oid)) << s.oid;
    if (s.type == 'i') {
      b.AddInteger(oid, std::stoi(s.value));
    } else {
      std::vector<BYTE> bytes;
      if (s.type == 'x') {
        for (size_t i = 0; i + 1 < s.value.size(); i += 2)
          bytes.push_back(static_cast<BYTE>(std::stoi(s.value.substr(i, 2), nullptr, 16)));
      } else {
        bytes.assign(s.value.begin(), s.value.end());
      }
      b.AddOctets(oid, snmp::tag::kOctetString, bytes);
    }
  }
  const std::vector<BYTE> wire = b.Encode();
  int local = 0;
  const int fd = corvan::test::BindLoopbackUdp(&local);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, address.c_str(), &to.sin_addr);
  Answer a;
  for (int attempt = 0; attempt < 2 && !a.answered; ++attempt) {
    sendto(fd, wire.data(), wire.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 2000) == 1) {
      BYTE buf[4096];
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      snmp::Message m;
      if (n <= 0 || m.Decode({buf, static_cast<size_t>(n)}) != snmp::Err::Ok) continue;
      if (m.type != snmp::PduType::GetResponse || m.request_id != request_id) continue;
      a = {true, m.error_status, m.error_index};
      break;
    }
  }
  close(fd);
  return a;
}

// The values of the OIDs as snmpget -v1 prints them (-Oq); "" for one the
// agent lacks (noSuchName: the tool then prints nothing for that request,
// so each OID is asked alone).
std::vector<std::string> Read(const std::string& target, const std::vector<std::string>& oids) {
  std::vector<std::string> out;
  for (const auto& oid : oids) {
    const auto got = ToolBindings(NetSnmp("snmpget", "public", target, {oid}).out);
    out.push_back(got.size() == 1 ? got[0].value : "");
  }
  return out;
}

constexpr const char* kCfg = "1.3.6.1.4.1.32473.2.3.2.1";     // q7GxpAuthCfgEntry
constexpr const char* kNode = "1.3.6.1.4.1.32473.2.3.4.1";    // q7GxpNodeAccessEntry
constexpr const char* kPartTime = "1.3.6.1.4.1.32473.2.3.1.1.0";
constexpr const char* kQ4Board = "1.3.6.1.4.1.32473.3.2.1.1";  // q4EnetBoardEntry
constexpr const char* kQ4Auth = "1.3.6.1.4.1.32473.3.2.3.1";   // q4EnetAuthNodesEntry

std::string Col(const char* entry, int column, const std::string& index) {
  return std::string(entry) + "." + std::to_string(column) + "." + index;
}

class Hubs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sim = envOr("CORVAN_SIM_PORT");
    const std::string hub = envOr("CORVAN_SNMPDHUB_PORT");
    ASSERT_FALSE(sim.empty() || hub.empty()) << "run this test through CTest";
    sim_port_ = std::stoi(sim);
    hub_port_ = std::stoi(hub);
  }
  std::string Sim(const char* address) const { return std::string(address) + ":" + std::to_string(sim_port_); }
  int sim_port_ = 0;
  int hub_port_ = 0;
};

// The same PDUs to the simulated hub .21 and to snmpd playing it: both
// answer with the same error status and index, and read back the same
// values, as far as an agent that cannot create rows and checks only types
// can agree.
TEST_F(Hubs, ASetTableGivesTheSameAnswersOnTheSimulatedHubAndOnSnmpd) {
  const std::string mac = Col(kCfg, 3, "2.3"), type = Col(kCfg, 4, "2.3"), learn = Col(kCfg, 5, "2.3");
  const std::string slotType = Col(kCfg, 4, "2.0");
  struct Case {
    const char* what;
    const char* community;
    std::vector<Set> sets;
    int status, index;
    std::vector<std::string> expect;  // mac, type, learn, slot type, part time afterwards
  };
  const Case cases[] = {
      {"good values", "private", {{type, 'i', "6"}, {learn, 'i', "5"}, {mac, 'x', "023247000027"}}, 0, 0,
       {"02 32 47 00 00 27", "6", "5", "5", "60"}},
      {"a scalar", "private", {{kPartTime, 'i', "120"}}, 0, 0, {"02 32 47 00 00 27", "6", "5", "5", "120"}},
      {"wrong type", "private", {{type, 'i', "5"}, {slotType, 's', "x"}}, 3, 2,
       {"02 32 47 00 00 27", "6", "5", "5", "120"}},
      {"unknown object", "private", {{type, 'i', "5"}, {"1.3.6.1.4.1.32473.2.3.9.0", 'i', "1"}}, 2, 2,
       {"02 32 47 00 00 27", "6", "5", "5", "120"}},
      {"a read-only column", "private", {{Col(kCfg, 1, "2.3"), 'i', "2"}}, 2, 1,
       {"02 32 47 00 00 27", "6", "5", "5", "120"}},
      {"good and bad together", "private", {{kPartTime, 'i', "30"}, {type, 'i', "5"}, {learn, 'x', "05"}}, 3, 3,
       {"02 32 47 00 00 27", "6", "5", "5", "120"}},
      {"the read community", "public", {{type, 'i', "5"}, {slotType, 'i', "1"}}, 2, 1,
       {"02 32 47 00 00 27", "6", "5", "5", "120"}},
      {"back to the description", "private",
       {{type, 'i', "5"}, {learn, 'i', "3"}, {mac, 'x', "023247000015"}, {kPartTime, 'i', "60"}}, 0, 0,
       {"02 32 47 00 00 15", "5", "3", "5", "60"}},
  };
  const std::vector<std::string> oids = {mac, type, learn, slotType, kPartTime};
  for (const auto& [address, port] : {std::pair{"127.0.0.21", sim_port_}, std::pair{"127.0.0.41", hub_port_}}) {
    const std::string target = std::string(address) + ":" + std::to_string(port);
    for (const auto& c : cases) {
      const Answer a = SendSet(address, port, c.community, c.sets);
      ASSERT_TRUE(a.answered) << address << ": " << c.what;
      EXPECT_EQ(a.status, c.status) << address << ": " << c.what;
      EXPECT_EQ(a.index, c.index) << address << ": " << c.what;
      EXPECT_EQ(Read(target, oids), c.expect) << address << ": " << c.what;
    }
  }
}

// Rows of the simulated hubs come and go only by their status columns.
TEST_F(Hubs, RowsComeAndGoByTheirStatusValues) {
  const std::string newRow = "9.4";
  const std::string q4Mac = "2.50.71.0.1.5";  // station 261, on port 9, not yet authorised
  struct Case {
    const char* what;
    const char* address;
    std::vector<Set> sets;
    int status, index;
    std::vector<std::string> oids, expect;
  };
  const Case cases[] = {
      {"q7 create", "127.0.0.21",
       {{Col(kCfg, 4, newRow), 'i', "3"}, {Col(kCfg, 7, newRow), 'i', "2"}, {Col(kCfg, 8, newRow), 'i', "1"}}, 0, 0,
       {Col(kCfg, 1, newRow), Col(kCfg, 2, newRow), Col(kCfg, 4, newRow), Col(kCfg, 3, newRow)},
       {"9", "4", "3", "00 00 00 00 00 00"}},
      {"q7 create again", "127.0.0.21", {{Col(kCfg, 4, newRow), 'i', "1"}, {Col(kCfg, 8, newRow), 'i', "1"}}, 3, 2,
       {Col(kCfg, 4, newRow)}, {"3"}},
      {"q7 a value outside the labels", "127.0.0.21", {{Col(kCfg, 5, newRow), 'i', "9"}}, 3, 1,
       {Col(kCfg, 5, newRow)}, {"1"}},
      {"q7 modify", "127.0.0.21", {{Col(kCfg, 5, newRow), 'i', "4"}, {Col(kCfg, 8, newRow), 'i', "3"}}, 0, 0,
       {Col(kCfg, 5, newRow)}, {"4"}},
      {"q7 delete", "127.0.0.21", {{Col(kCfg, 8, newRow), 'i', "2"}}, 0, 0, {Col(kCfg, 4, newRow)}, {""}},
      {"q7 modify of a missing row", "127.0.0.21", {{Col(kCfg, 4, newRow), 'i', "1"}, {Col(kCfg, 8, newRow), 'i', "3"}},
       2, 1, {Col(kCfg, 4, newRow)}, {""}},
      {"q7 delete of a missing row", "127.0.0.21", {{Col(kCfg, 8, newRow), 'i', "2"}}, 2, 1, {Col(kCfg, 4, newRow)},
       {""}},
      {"q7 a column of a missing row", "127.0.0.21", {{Col(kCfg, 4, newRow), 'i', "1"}}, 2, 1,
       {Col(kCfg, 4, newRow)}, {""}},
      {"q7 node row created", "127.0.0.21",
       {{Col(kNode, 6, "1.1.2.3.2.50.71.0.0.129"), 'i', "2"}, {Col(kNode, 7, "1.1.2.3.2.50.71.0.0.129"), 'i', "1"}}, 0,
       0, {Col(kNode, 5, "1.1.2.3.2.50.71.0.0.129"), Col(kNode, 6, "1.1.2.3.2.50.71.0.0.129")},
       {"02 32 47 00 00 81", "2"}},
      {"q4 valid adds", "127.0.0.22",
       {{Col(kQ4Auth, 2, q4Mac), 'i', "2"}, {Col(kQ4Auth, 3, q4Mac), 'i', "7"}, {Col(kQ4Auth, 4, q4Mac), 'i', "1"}},
       0, 0, {Col(kQ4Auth, 1, q4Mac), Col(kQ4Auth, 3, q4Mac)}, {"02 32 47 00 01 05", "7"}},
      {"q4 valid changes", "127.0.0.22", {{Col(kQ4Auth, 3, q4Mac), 'i', "8"}, {Col(kQ4Auth, 4, q4Mac), 'i', "1"}},
       0, 0, {Col(kQ4Auth, 3, q4Mac)}, {"8"}},
      {"q4 invalid removes", "127.0.0.22", {{Col(kQ4Auth, 4, q4Mac), 'i', "2"}}, 0, 0, {Col(kQ4Auth, 3, q4Mac)},
       {""}},
      {"q4 invalid of a missing row", "127.0.0.22", {{Col(kQ4Auth, 4, q4Mac), 'i', "2"}}, 2, 1,
       {Col(kQ4Auth, 3, q4Mac)}, {""}},
      {"q4 board rows stay", "127.0.0.22", {{Col(kQ4Board, 2, "3"), 'i', "2"}}, 0, 0, {Col(kQ4Board, 2, "3")},
       {"2"}},
      {"q4 no board row is made", "127.0.0.22", {{Col(kQ4Board, 2, "7"), 'i', "2"}}, 2, 1, {Col(kQ4Board, 2, "7")},
       {""}},
      {"q4 board back", "127.0.0.22", {{Col(kQ4Board, 2, "3"), 'i', "3"}}, 0, 0, {Col(kQ4Board, 2, "3")}, {"3"}},
  };
  for (const auto& c : cases) {
    const Answer a = SendSet(c.address, sim_port_, "private", c.sets);
    ASSERT_TRUE(a.answered) << c.what;
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.index, c.index) << c.what;
    EXPECT_EQ(Read(Sim(c.address), c.oids), c.expect) << c.what;
  }
  // The node row made above goes again.
  EXPECT_EQ(SendSet("127.0.0.21", sim_port_, "private", {{Col(kNode, 7, "1.1.2.3.2.50.71.0.0.129"), 'i', "2"}}).status,
            0);
}

// Each hub keeps its own state.
TEST_F(Hubs, ASetOnOneHubLeavesTheOtherUnchanged) {
  ASSERT_EQ(Read(Sim("127.0.0.23"), {kPartTime}), std::vector<std::string>{"0"});
  ASSERT_EQ(SendSet("127.0.0.21", sim_port_, "private", {{kPartTime, 'i', "99"}}).status, 0);
  EXPECT_EQ(Read(Sim("127.0.0.21"), {kPartTime}), std::vector<std::string>{"99"});
  EXPECT_EQ(Read(Sim("127.0.0.23"), {kPartTime}), std::vector<std::string>{"0"});
  EXPECT_EQ(SendSet("127.0.0.21", sim_port_, "private", {{kPartTime, 'i', "60"}}).status, 0);
}

// A walk through a hub's security tables runs in OID order from the tables
// that the variation module serves into those of the data file.
TEST_F(Hubs, AWalkRunsInOrderThroughServedAndFileTables) {
  const auto walk = ToolBindings(NetSnmp("snmpwalk", "public", Sim("127.0.0.21"), {"1.3.6.1.4.1.32473.2.3"}).out);
  ASSERT_GT(walk.size(), 60u);
  std::map<std::string, int> tables;
  snmp::Oid previous;
  for (const auto& b : walk) {
    snmp::Oid oid;
    ASSERT_TRUE(snmp::ParseOid(b.oid, &oid)) << b.oid;
    if (!previous.empty()) {
      const auto a = previous.span(), c = oid.span();
      EXPECT_TRUE(std::lexicographical_compare(a.begin(), a.end(), c.begin(), c.end())) << b.oid;
    }
    previous = oid;
    ++tables[b.oid.substr(0, std::string("1.3.6.1.4.1.32473.2.3.2").size())];
  }
  EXPECT_EQ(tables["1.3.6.1.4.1.32473.2.3.2"], 5 * 8);  // configuration: 5 rows, served
  EXPECT_EQ(tables["1.3.6.1.4.1.32473.2.3.3"], 5 * 9);  // status: from the file
  EXPECT_EQ(tables["1.3.6.1.4.1.32473.2.3.4"], 4 * 7);  // node access: served
}

// Every MAC address a hub names is a station that the switch's forwarding
// table has on the port the hub hangs on.
TEST_F(Hubs, TheirMacAddressesAreStationsOfTheirSwitchPort) {
  struct Column {
    const char* address;
    int switchPort;
    const char* column;
  };
  const Column columns[] = {
      {"127.0.0.21", 3, "1.3.6.1.4.1.32473.2.3.4.1.5"}, {"127.0.0.21", 3, "1.3.6.1.4.1.32473.2.2.1.1.4"},
      {"127.0.0.23", 15, "1.3.6.1.4.1.32473.2.3.4.1.5"}, {"127.0.0.23", 15, "1.3.6.1.4.1.32473.2.3.3.1.5"},
      {"127.0.0.22", 9, "1.3.6.1.4.1.32473.3.2.3.1.1"}, {"127.0.0.22", 9, "1.3.6.1.4.1.32473.3.2.4.1.3"},
  };
  for (const auto& c : columns) {
    const auto macs = ToolBindings(NetSnmp("snmpwalk", "public", Sim(c.address), {c.column}, {"-Ox"}).out);
    EXPECT_FALSE(macs.empty()) << c.address << " " << c.column;
    for (const auto& m : macs) {
      if (m.value == "00 00 00 00 00 00") continue;  // no configured address
      std::string index;
      for (size_t i = 0; i + 1 < m.value.size(); i += 3)
        index += "." + std::to_string(std::stoi(m.value.substr(i, 2), nullptr, 16));
      const auto port = Read(Sim("127.0.0.11"), {"1.3.6.1.2.1.17.4.3.1.2" + index});
      EXPECT_EQ(port, std::vector<std::string>{std::to_string(c.switchPort)}) << c.address << " " << m.value;
    }
  }
}

TEST_F(Hubs, SnmpdPlaysAQ7HubWithoutChassisTables) {
  const std::string target = "127.0.0.41:" + std::to_string(hub_port_);
  EXPECT_EQ(Read(target, {"1.3.6.1.2.1.1.2.0"}), std::vector<std::string>{".1.3.6.1.4.1.32473.2.9.1"});
  EXPECT_EQ(Read(target, {Col(kCfg, 4, "2.0")}), std::vector<std::string>{"5"});
  const auto chassis = ToolBindings(NetSnmp("snmpwalk", "public", target, {"1.3.6.1.4.1.32473.4"}).out);
  EXPECT_TRUE(chassis.empty());
  const auto simulated = ToolBindings(NetSnmp("snmpwalk", "public", Sim("127.0.0.21"), {"1.3.6.1.4.1.32473.4"}).out);
  EXPECT_FALSE(simulated.empty());
}

// A responder started again starts from the descriptions: a separate run of
// the simulated network (hub .21 alone, on a port of its own) takes a SET,
// is restarted and reads the described value again.
TEST_F(Hubs, ARestartForgetsEverySet) {
  const std::string script = envOr("CORVAN_SOURCE_DIR") + "/sim/simnet.sh";
  const std::string run = (fs::current_path() / "hubs_restart_run").string();
  const std::string port = std::to_string(sim_port_ + 50);
  const std::string target = "127.0.0.21:" + port;
  auto start = [&] { return RunChild({"bash", script, "start", "--run", run, "--port", port, "hub21"}); };
  const auto first = start();
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(SendSet("127.0.0.21", sim_port_ + 50, "private", {{kPartTime, 'i', "77"}, {Col(kCfg, 8, "2.0"), 'i', "2"}})
                .status,
            0);
  EXPECT_EQ(Read(target, {kPartTime, Col(kCfg, 4, "2.0")}), (std::vector<std::string>{"77", ""}));
  const auto second = start();
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(Read(target, {kPartTime, Col(kCfg, 4, "2.0")}), (std::vector<std::string>{"60", "5"}));
  EXPECT_EQ(RunChild({"bash", script, "stop", "--run", run}).status, 0);
}

}  // namespace
