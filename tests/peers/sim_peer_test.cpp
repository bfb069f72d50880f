// Peer test of the CTest fixtures and of the simulated network. net-snmp's
// command-line tools, run as child processes (posix_spawnp, no shell), ask the
// switch that sim/ simulates at 127.0.0.11 (and the one at 127.0.0.16
// that hangs on its topology tables) and the snmpd of the snmpd fixture; sim/gen.py is run on broken descriptions to show that it refuses
// them. The ports come from the fixtures' environment (CORVAN_SIM_PORT,
// CORVAN_SNMPD_PORT), so run this through CTest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/child.h"
#include "tests/common/files.h"

namespace {

namespace fs = std::filesystem;

using Output = corvan::test::ChildOutput;
using Binding = corvan::test::ToolBinding;

Output run(const std::vector<std::string>& argv) { return corvan::test::RunChild(argv); }

std::string envOr(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

Output snmp(const std::string& tool, const std::string& community, const std::string& target,
            std::vector<std::string> rest, const std::vector<std::string>& options = {"-r", "1", "-t", "2"}) {
  return corvan::test::NetSnmp(tool, community, target, std::move(rest), options);
}

std::vector<Binding> bindings(const std::string& text) { return corvan::test::ToolBindings(text); }

// The numbers of an OID below a prefix ("1.3.6.1.2.1.2.2.1" + ".5.3" -> {5, 3}).
std::vector<long> below(const std::string& oid, const std::string& prefix) {
  std::vector<long> parts;
  if (oid.compare(0, prefix.size() + 1, prefix + ".") != 0) return parts;
  std::string rest = oid.substr(prefix.size() + 1);
  size_t pos = 0;
  while (pos <= rest.size()) {
    size_t dot = rest.find('.', pos);
    if (dot == std::string::npos) dot = rest.size();
    parts.push_back(std::stol(rest.substr(pos, dot - pos)));
    pos = dot + 1;
  }
  return parts;
}

constexpr const char* kSwitch = "127.0.0.11";
constexpr const char* kSystem = "1.3.6.1.2.1.1";
constexpr const char* kIfEntry = "1.3.6.1.2.1.2.2.1";
constexpr const char* kFdbAddress = "1.3.6.1.2.1.17.4.3.1.1";

class SimulatedSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string port = envOr("CORVAN_SIM_PORT");
    ASSERT_FALSE(port.empty()) << "CORVAN_SIM_PORT is not set: run this test through CTest";
    target_ = std::string(kSwitch) + ":" + port;
  }
  std::string target_;
};

TEST_F(SimulatedSwitch, AnswersItsSystemGroupInOrder) {
  const Output walk = snmp("snmpwalk", "public", target_, {kSystem});
  ASSERT_EQ(walk.status, 0) << walk.err;
  const auto rows = bindings(walk.out);
  ASSERT_EQ(rows.size(), 7u) << walk.out;
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(rows[i].oid, std::string(kSystem) + "." + std::to_string(i + 1) + ".0");
  EXPECT_NE(rows[0].value.find("24 ports"), std::string::npos) << rows[0].value;
  EXPECT_EQ(rows[1].value, ".1.3.6.1.4.1.32473.1.1");  // sysObjectID
  EXPECT_GE(std::stoll(rows[2].value), 4320000);        // up 12 hours at start
  EXPECT_EQ(rows[6].value, "2");                        // sysServices: a bridge
}

// The growing values follow the run directory's clock file while it is
// there (a test on the manual clock writes its time into it), else the
// real time.
TEST_F(SimulatedSwitch, GrowingValuesFollowTheRunClock) {
  const std::string run = envOr("CORVAN_SIM_RUN");
  ASSERT_FALSE(run.empty()) << "CORVAN_SIM_RUN is not set: run this test through CTest";
  const std::string clock = run + "/simclock";
  auto setClock = [&](const char* seconds) {
    { std::ofstream(clock + ".new") << seconds << "\n"; }
    fs::rename(clock + ".new", clock);
  };
  auto read = [&] {
    const Output get = snmp("snmpget", "public", target_, {"1.3.6.1.2.1.1.3.0", "1.3.6.1.2.1.2.2.1.10.1"});
    EXPECT_EQ(get.status, 0) << get.err;
    const auto rows = bindings(get.out);
    EXPECT_EQ(rows.size(), 2u) << get.out;
    return rows.size() == 2 ? std::make_pair(std::stoll(rows[0].value), std::stoll(rows[1].value))
                            : std::make_pair(0LL, 0LL);
  };
  // A day and more of the clock (below the counters' wrap), far beyond the
  // real time this run's responder has been up.
  setClock("100000");
  const auto atClock = read();
  EXPECT_EQ(atClock.first, 4320000 + 100 * 100000LL) << "sysUpTime grows 100 ticks a second";
  setClock("100010.5");
  const auto later = read();
  EXPECT_EQ(later.first - atClock.first, 1050);
  EXPECT_EQ(later.second - atClock.second, 315000) << "port 1's octets over 10.5 s of the clock";
  EXPECT_EQ(read(), later) << "nothing moves while the clock stands";
  fs::remove(clock);
  const auto real = read();
  EXPECT_GE(real.first, 4320000);
  EXPECT_LT(real.first, atClock.first) << "the real time since the responder started";
}

// A packed matrix page grows as its pairs do: each record's packets and
// octets at that pair's own rate on the run clock, as the pair's
// matrixSDTable counters, each wrapping at 32 bits. hub23's first page
// holds pairs 1 and 2 of its 840 (station 15 to 33 and to 51), whose
// counters are those of the pairs (1, 840) and (2, 839) of sim/gen.py:
// packets (7a + 3b) % 1000 + 1, octets 64 a packet + (a + b) % 512,
// growing (5a + 3b) % 4 + 1 packets of 64 octets a second.
TEST_F(SimulatedSwitch, MatrixPagesGrowEachPairAtItsOwnRate) {
  const std::string run = envOr("CORVAN_SIM_RUN");
  ASSERT_FALSE(run.empty()) << "CORVAN_SIM_RUN is not set: run this test through CTest";
  const std::string clock = run + "/simclock";
  // The clock file goes at the end, whatever fails.
  const std::unique_ptr<const std::string, void (*)(const std::string*)> removeClock(
      &clock, [](const std::string* path) { fs::remove(*path); });
  const std::string hub = "127.0.0.23:" + envOr("CORVAN_SIM_PORT");
  const std::string page = "1.3.6.1.4.1.32473.1.2.7.1.3.1.1";
  const std::string sd = "1.3.6.1.2.1.16.6.2.1.5.1.6.2.50.71.0.0.15.6.2.50.71.0.0.";
  struct Record {
    std::uint32_t pkts, octets, page;
  };
  struct Read {
    std::vector<Record> records;
    std::vector<long long> sdOctets;
  };
  auto read = [&](const char* seconds) {
    { std::ofstream(clock + ".new") << seconds << "\n"; }
    fs::rename(clock + ".new", clock);
    Read r;
    const Output get = snmp("snmpget", "public", hub, {page, sd + "33", sd + "51"}, {"-r", "1", "-t", "2", "-Ox"});
    EXPECT_EQ(get.status, 0) << get.err;
    // The page's bytes: the hexadecimal pairs after its OID, up to the next binding.
    const std::size_t from = get.out.find(' '), to = get.out.find("\n.");
    std::vector<unsigned> bytes;
    std::string text = get.out.substr(from, to - from);
    std::replace(text.begin(), text.end(), '"', ' ');
    std::istringstream hex(text);
    for (std::string b; hex >> b;) bytes.push_back(static_cast<unsigned>(std::stoul(b, nullptr, 16)));
    EXPECT_EQ(bytes.size(), 42u * 24) << "a full page of 42 records";
    auto be32 = [&](std::size_t at) { return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]; };
    for (std::size_t at = 0; at + 24 <= bytes.size(); at += 24) r.records.push_back({be32(at + 12), be32(at + 16), be32(at + 20)});
    for (const auto& b : bindings(get.out.substr(to + 1))) r.sdOctets.push_back(std::stoll(b.value));
    EXPECT_EQ(r.sdOctets.size(), 2u) << get.out;
    return r;
  };
  struct Want {
    const char* seconds;
    std::uint32_t pkts0, octets0, pkts1, octets1;
  } wants[] = {
      {"0", 528, 34121, 532, 34377},
      {"100", 528 + 2 * 100, 34121 + 128 * 100, 532 + 4 * 100, 34377 + 256 * 100},
      // 2^25 s: 128 and 256 octets a second make 2^32 and 2^33, wrapped.
      {"33554432", 528 + 2 * 33554432u, 34121, 532 + 4 * 33554432u, 34377},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string("at ") + w.seconds + " s");
    const Read r = read(w.seconds);
    ASSERT_EQ(r.records.size(), 42u);
    ASSERT_EQ(r.sdOctets.size(), 2u);
    EXPECT_EQ(r.records[0].pkts, w.pkts0);
    EXPECT_EQ(r.records[0].octets, w.octets0);
    EXPECT_EQ(r.records[1].pkts, w.pkts1);
    EXPECT_EQ(r.records[1].octets, w.octets1);
    EXPECT_EQ(r.sdOctets[0], w.octets0) << "the page agrees with the pair's own counter";
    EXPECT_EQ(r.sdOctets[1], w.octets1);
    for (const Record& rec : r.records) EXPECT_EQ(rec.page, 1u);
  }
}

// What the variation module cannot read answers the error status of the
// request (snmpsimd turns it into genErr); it never raises into snmpsimd.
TEST(SimGrowth, AValueItCannotReadAnswersTheErrorStatus) {
  const std::string dir = envOr("CORVAN_SOURCE_DIR") + "/sim/variation";
  const std::string script =
      "import sys\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import growth\n"
      "context = dict(nextFlag=False, exactMatch=True, setFlag=False, origOid='o', errorStatus='E',\n"
      "               dataFile='/nonexistent/data/public/x.snmprec')\n"
      "for tag, value in [('4', 'page=1,records=0232470000010232470000'),\n"
      "                   ('4', 'page=1,records=023247000001023247000002:1:2:3'),\n"
      "                   ('4', 'page=x,records='),\n"
      "                   ('4', 'page=-1,records='),\n"
      "                   ('4', 'page=1,records=02324700000102324700000g:1:2:3:4'),\n"
      "                   ('65', 'page=1,records=023247000001023247000002:1:2:3:4'),\n"
      "                   ('65', 'initial=x,rate=1'), ('4', b'\\xff')]:\n"
      "    print(growth.variate('oid', tag, value, **context)[2])\n"
      "print(len(growth.variate('oid', '4', 'page=7,records=023247000001023247000002:1:2:3:4', **context)[2]))\n";
  const Output out = run({"/usr/bin/python3", "-c", script, dir});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.out, "E\nE\nE\nE\nE\nE\nE\nE\n24\n") << out.err;
}

TEST_F(SimulatedSwitch, AnswersItsReadAndWriteCommunityButNoOther) {
  for (const char* community : {"public", "private"}) {
    const Output get = snmp("snmpget", community, target_, {"1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(get.status, 0) << community << ": " << get.err;
    EXPECT_EQ(get.out, ".1.3.6.1.2.1.1.5.0 \"sw24-lab\"\n") << community;
  }
  // Like a real agent, the responder drops a request with an unknown community.
  const Output wrong = snmp("snmpget", "secret", target_, {"1.3.6.1.2.1.1.5.0"}, {"-r", "0", "-t", "0.5"});
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err.find("Timeout"), std::string::npos) << wrong.err;
}

TEST_F(SimulatedSwitch, IfTableHasEveryColumnFor24Ports) {
  const Output number = snmp("snmpget", "public", target_, {"1.3.6.1.2.1.2.1.0"});
  ASSERT_EQ(number.status, 0) << number.err;
  EXPECT_EQ(number.out, ".1.3.6.1.2.1.2.1.0 24\n");

  const Output walk = snmp("snmpwalk", "public", target_, {"1.3.6.1.2.1.2.2"});
  ASSERT_EQ(walk.status, 0) << walk.err;
  std::map<long, std::vector<long>> rowsOfColumn;
  for (const auto& b : bindings(walk.out)) {
    const auto parts = below(b.oid, kIfEntry);
    ASSERT_EQ(parts.size(), 2u) << b.oid;
    rowsOfColumn[parts[0]].push_back(parts[1]);
    if (parts[0] == 3) {
      EXPECT_EQ(b.value, "6") << "ifType of port " << parts[1];
    }
    if (parts[0] == 5) {
      EXPECT_TRUE(b.value == "10000000" || b.value == "100000000") << b.value;
    }
  }
  std::vector<long> ports;
  for (long p = 1; p <= 24; ++p) ports.push_back(p);
  ASSERT_EQ(rowsOfColumn.size(), 22u);  // ifIndex .. ifSpecific
  for (const auto& [column, rows] : rowsOfColumn) EXPECT_EQ(rows, ports) << "column " << column;
}

TEST_F(SimulatedSwitch, ForwardingTableWalksToItsLastStation) {
  // -Ox: every string in hex, so each address prints as its six bytes.
  const Output walk = snmp("snmpwalk", "public", target_, {kFdbAddress}, {"-r", "1", "-t", "2", "-Ox"});
  ASSERT_EQ(walk.status, 0) << walk.err;
  const auto rows = bindings(walk.out);
  ASSERT_EQ(rows.size(), 601u) << "600 numbered stations and the maker's device";
  for (const auto& b : rows) {
    // The row index is the station address itself.
    const auto index = below(b.oid, kFdbAddress);
    ASSERT_EQ(index.size(), 6u) << b.oid;
    std::string hex;
    for (long byte : index) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02lX ", byte);
      hex += buf;
    }
    hex.pop_back();
    EXPECT_EQ(b.value, hex) << b.oid;
  }
  EXPECT_EQ(rows.front().value, "02 32 47 00 00 01");
  EXPECT_EQ(rows[599].value, "02 32 47 00 02 58");  // station 600
  EXPECT_EQ(rows.back().value, "0A 1B 2C 00 00 01");  // the maker's device, on port 3
}

// The responder's counters grow with real time since it started, at the
// rates of sim/devices/switch24.txt. Two reads taken around other work are
// compared with the rate over the time measured around them: the responder
// read its clock somewhere inside each measured interval.
// The switch's own tables (mibs/switch.mib): every column holds the same
// rows, in index order.
TEST_F(SimulatedSwitch, OwnTablesWalkWithEveryRowInEachColumn) {
  struct Case {
    const char* entry;
    size_t columns;
    size_t rows;
  } cases[] = {
      {"1.3.6.1.4.1.32473.1.2.1.1", 8, 4},   // topology: three hubs and one behind the uplink
      {"1.3.6.1.4.1.32473.1.2.3.1", 9, 24},  // port configuration
      {"1.3.6.1.4.1.32473.1.2.4.1", 7, 601},  // the stations of the forwarding table
      {"1.3.6.1.4.1.32473.1.2.6.1", 8, 2},   // the two links of the trunk
      {"1.3.6.1.4.1.32473.1.2.2.1", 8, 3},   // topology of the base segments: the three local hubs
      {"1.3.6.1.4.1.32473.1.2.5.1", 3, 6},   // configuration changes of the six domains
      {"1.3.6.1.4.1.32473.1.2.8.1", 3, 6},   // the domains: twelve ports, twenty with the peers', four with none
      {"1.3.6.1.4.1.32473.1.2.9.1", 4, 32},  // the members: every port once, then eight of the peers
      {"1.3.6.1.4.1.32473.1.2.10.1", 4, 3},  // the agents: the switch's own and the two peers'
      {"1.3.6.1.4.1.32473.1.2.7.1", 3, 21},  // matrix pages: one of control 1, twenty of control 2
      {"1.3.6.1.2.1.16.6.1.1", 6, 2},        // the RMON matrix control entries
  };
  for (const Case& c : cases) {
    const Output walk = snmp("snmpwalk", "public", target_, {c.entry}, {"-r", "1", "-t", "2", "-Ox"});
    ASSERT_EQ(walk.status, 0) << c.entry << ": " << walk.err;
    std::map<long, std::vector<std::vector<long>>> rowsOfColumn;
    for (const auto& b : bindings(walk.out)) {
      auto parts = below(b.oid, c.entry);
      ASSERT_GE(parts.size(), 2u) << b.oid;
      const long column = parts[0];
      parts.erase(parts.begin());
      rowsOfColumn[column].push_back(parts);
    }
    ASSERT_EQ(rowsOfColumn.size(), c.columns) << c.entry;
    const auto& first = rowsOfColumn.begin()->second;
    EXPECT_EQ(first.size(), c.rows) << c.entry;
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end())) << c.entry;
    for (const auto& [column, rows] : rowsOfColumn) EXPECT_EQ(rows, first) << c.entry << " column " << column;
  }
  // The first topology row: the hub on port 3, on the port's own segment.
  const Output hub = snmp("snmpget", "public", target_,
                          {"1.3.6.1.4.1.32473.1.2.1.1.4.1.3.1", "1.3.6.1.4.1.32473.1.2.1.1.6.1.3.1"});
  ASSERT_EQ(hub.status, 0) << hub.err;
  EXPECT_EQ(hub.out, ".1.3.6.1.4.1.32473.1.2.1.1.4.1.3.1 127.0.0.21\n.1.3.6.1.4.1.32473.1.2.1.1.6.1.3.1 1\n");
}

TEST_F(SimulatedSwitch, CountersGrowAtTheDescribedRate) {
  struct Growth {
    const char* what;
    const char* oid;
    double perSecond;
  };
  const Growth cases[] = {
      {"sysUpTime", "1.3.6.1.2.1.1.3.0", 100},
      {"ifInOctets of port 1", "1.3.6.1.2.1.2.2.1.10.1", 30000},
      {"ifOutOctets of uplink 21", "1.3.6.1.2.1.2.2.1.16.21", 480000},
      {"ifInOctets of port 19, no link", "1.3.6.1.2.1.2.2.1.10.19", 0},
  };
  std::vector<std::string> oids;
  for (const auto& c : cases) oids.push_back(c.oid);
  using Clock = std::chrono::system_clock;  // the responder uses wall-clock time
  auto read = [&](Clock::time_point& before, Clock::time_point& after) {
    before = Clock::now();
    const Output get = snmp("snmpget", "public", target_, oids);
    after = Clock::now();
    EXPECT_EQ(get.status, 0) << get.err;
    std::vector<long long> values;
    for (const auto& b : bindings(get.out)) values.push_back(std::stoll(b.value));
    return values;
  };

  Clock::time_point firstBefore, firstAfter, secondBefore, secondAfter;
  const auto first = read(firstBefore, firstAfter);
  const Output work = snmp("snmpwalk", "public", target_, {"1.3.6.1.2.1.2.2"});
  ASSERT_EQ(work.status, 0) << work.err;
  const auto second = read(secondBefore, secondAfter);
  ASSERT_EQ(first.size(), std::size(cases));
  ASSERT_EQ(second.size(), std::size(cases));

  const double shortest = std::chrono::duration<double>(secondBefore - firstAfter).count();
  const double longest = std::chrono::duration<double>(secondAfter - firstBefore).count();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const double grown = static_cast<double>(second[i] - first[i]);
    // Values are truncated to whole numbers: one unit either way per read.
    EXPECT_GE(grown, cases[i].perSecond * shortest - 2) << cases[i].what;
    EXPECT_LE(grown, cases[i].perSecond * longest + 2) << cases[i].what;
    if (cases[i].perSecond * shortest > 4) {
      EXPECT_GT(second[i], first[i]) << cases[i].what;
    }
  }
}

TEST(Snmpd, SetsSysContactWithTheWriteCommunityOnly) {
  const std::string port = envOr("CORVAN_SNMPD_PORT");
  ASSERT_FALSE(port.empty()) << "CORVAN_SNMPD_PORT is not set: run this test through CTest";
  const std::string target = "127.0.0.1:" + port;
  const std::string sysContact = "1.3.6.1.2.1.1.4.0";

  const Output descr = snmp("snmpget", "public", target, {"1.3.6.1.2.1.1.1.0"});
  ASSERT_EQ(descr.status, 0) << descr.err;
  ASSERT_EQ(bindings(descr.out).size(), 1u) << descr.out;

  const std::string value = "corvan test " + std::to_string(getpid()) + "-" +
                            std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  const Output set = snmp("snmpset", "private", target, {sysContact, "s", value});
  ASSERT_EQ(set.status, 0) << set.err;
  const Output after = snmp("snmpget", "public", target, {sysContact});
  EXPECT_EQ(after.out, "." + sysContact + " \"" + value + "\"\n");

  // The read community may not write: the agent answers with an error
  // (noSuchName in SNMPv1) and the value stays.
  const Output refused = snmp("snmpset", "public", target, {sysContact, "s", "refused"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("Error in packet"), std::string::npos) << refused.err;
  const Output still = snmp("snmpget", "public", target, {sysContact});
  EXPECT_EQ(still.out, "." + sysContact + " \"" + value + "\"\n");
}

// switch8's agent hangs on its topology tables: a walk into them gets no
// answer at all, while its other tables answer and switch24's topology
// answers at the same time.
TEST(SilentSwitch, AnswersAllButItsTopologyTables) {
  const std::string port = envOr("CORVAN_SIM_PORT");
  ASSERT_FALSE(port.empty()) << "CORVAN_SIM_PORT is not set: run this test through CTest";
  const std::string silent = "127.0.0.16:" + port, answering = std::string(kSwitch) + ":" + port;
  const std::string topo = "1.3.6.1.4.1.32473.1.2.1", trunks = "1.3.6.1.4.1.32473.1.2.6";
  struct Case {
    const char* what;
    std::string target, oid;
    bool answers;
  } cases[] = {
      {"its system group", silent, "1.3.6.1.2.1.1.5", true},
      {"its trunk table", silent, trunks, true},
      {"its topology table", silent, topo, false},
      {"its topology base table", silent, "1.3.6.1.4.1.32473.1.2.2", false},
      {"switch24's topology table", answering, topo, true},
  };
  for (const Case& c : cases) {
    const Output walk = snmp("snmpwalk", "public", c.target, {c.oid}, {"-r", "0", "-t", "1"});
    EXPECT_EQ(walk.status == 0 && !bindings(walk.out).empty(), c.answers) << c.what << ": " << walk.out << walk.err;
    if (!c.answers) {
      EXPECT_NE(walk.err.find("Timeout"), std::string::npos) << c.what << ": " << walk.err;
    }
  }
}

// sim/gen.py turns descriptions into the responder's data; a broken or
// unsafe description stops it before anything is written, naming the line.
TEST(SimGen, RefusesBrokenOrUnsafeDescriptions) {
  const std::string device = "[device]\nname = t\naddress = 127.0.0.99\nread = public\n";
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"address off loopback", "[device]\nname = t\naddress = 192.0.2.1\nread = public\n",
       "dev.txt:3: address 192.0.2.1 is not in 127.0.0.0/8"},
      {"community that is a path", "[device]\nname = t\naddress = 127.0.0.99\nread = ../x\n",
       "bad community"},
      {"object given twice", device + "[scalars]\nsysName = string a\nsysName = string b\n",
       "dev.txt:7: object 1.3.6.1.2.1.1.5.0 is given twice"},
      {"unknown type", device + "[scalars]\nsysName = text a\n", "dev.txt:6: unknown type \"text\""},
      {"ticks beyond 32 bits", device + "[scalars]\nsysUpTime = ticks 4294967296\n", "out of range"},
      {"expression beyond arithmetic",
       device + "[table t]\nrows = 1..2\nifDescr = string {__import__('os')}\n", "dev.txt:7: only integers"},
      {"growing integer", device + "[scalars]\nsysServices = integer 1 grows 5/s\n", "integer value cannot grow"},
      {"matrix record without its octets",
       device + "[scalars]\nsysName = matrix 1: 02:32:47:00:00:01 02:32:47:00:00:02 5 grows 1/s\n",
       "dev.txt:6: bad matrix record"},
      {"writable table without writable columns", device + "writable = q7CmSNodeTable\n",
       "table \"q7CmSNodeTable\" has no writable column"},
      {"writable read-only scalar", device + "writable = q7ChasType\n", "scalar \"q7ChasType\" is not writable"},
      {"writable name that is no MIB object", device + "writable = q7Nothing\n",
       "\"q7Nothing\" is not a table or scalar"},
      {"silent name that is no MIB object", device + "silent = swNothing\n", "\"swNothing\" is not a table or scalar"},
      {"silent value that grows", device + "silent = sysUpTime\n[scalars]\nsysUpTime = ticks 1 grows 100/s\n",
       "a silent object's value cannot vary"},
  };
  const fs::path dir = corvan::test::MakeTempDir("corvan-simgen-XXXXXX");
  ASSERT_FALSE(dir.empty());
  const std::string gen = envOr("CORVAN_SOURCE_DIR") + "/sim/gen.py";
  for (const auto& c : cases) {
    std::ofstream(dir / "dev.txt") << c.text;
    const Output out = run({"/usr/bin/python3", gen, "--out", (dir / "out").string(), (dir / "dev.txt").string()});
    EXPECT_EQ(out.status, 2) << c.what << ": " << out.err;
    EXPECT_NE(out.err.find(c.message), std::string::npos) << c.what << ": " << out.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "endpoints")) << c.what;
  }
  fs::remove_all(dir);
}

}  // namespace
