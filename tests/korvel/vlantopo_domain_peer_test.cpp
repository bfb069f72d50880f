// The topology engine collecting domain 2 of the simulated network under the
// real main frame (null host) on the manual clock, as the domain view and
// the load balance manager ask it: 0x43 (topology and the switches' nodes),
// 0x34 (identification, port configuration, hub configuration, the hub
// agents' topology and nodes, the stations), Reset, then 0x08 (the RMON
// matrix set-up and pages). The hubs answer from their own tables; the
// matrix is switched on by the real matrixctl, found on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "include/kelpie.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "include/tolnum.h"
#include "include/varkel.h"
#include "korvel/vlantopo.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/common/child.h"
#include "tests/common/simclock.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

std::vector<std::pair<WORD, DWORD>> g_done;
void Done(WORD status, DWORD user) { g_done.emplace_back(status, user); }

// The requests each step sent.
std::map<int, int> g_requests;
void Count(int step, korvel::TopoEvent e) {
  if (e == korvel::TopoEvent::Request) ++g_requests[step];
}

std::string Mac(const BYTE* m) {
  char t[20];
  std::snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return t;
}
std::string Station(BYTE mac3, int s) {
  char t[20];
  std::snprintf(t, sizeof t, "02:32:47:%02x:%02x:%02x", mac3, s / 256, s % 256);
  return t;
}
std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// The file without the named section (its header and keys).
std::string Without(const std::string& text, const std::string& section) {
  std::istringstream in(text);
  std::string line, out;
  bool skip = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') skip = line == "[" + section + "]";
    if (!skip) out += line + "\n";
  }
  return out;
}

// The rows of snmpwalk -v1 under an OID (OID without the leading dot, value).
std::vector<std::pair<std::string, std::string>> Walk(const char* addr, const std::string& oid) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& b : corvan::test::ToolBindings(
           corvan::test::NetSnmp("snmpwalk", "public", std::string(addr) + ":" + std::getenv("CORVAN_SIM_PORT"), {oid}).out))
    out.emplace_back(b.oid, b.value);
  return out;
}

class DomainCollection : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    // The simulated time stands (the run's clock file): the matrix pages the
    // engine walks and the pairs' counters that snmpwalk reads are of one
    // moment.
    ASSERT_TRUE(clock_.ok());
    clock_.Set(500000);
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port +
                          "\n[Command Line]\nMATRIXCTLON=matrixctl -n%s -t%s -s%s -I%s\n"
                          "MATRIXCTLOFF=matrixctl -n%s -t%s -s%s -I%s -S\n");
    for (const char* f : {"concdb.ini", "family.ini"}) ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    unsetenv("XDG_RUNTIME_DIR");
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (std::string(MATRIXCTL_DIR) + ":" + path_).c_str(), 1);
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    for (const char* a : {"127.0.0.11", "127.0.0.14", "127.0.0.15", "127.0.0.21", "127.0.0.22", "127.0.0.23",
                          "127.0.0.25", "127.0.0.26", "127.0.0.27"})
      AddDevice(a, a, "public", "private", 3000);
    win::UseManualClock(1000);
    g_done.clear();
    app_->m_lpCmdLine = "-n127.0.0.11";
    ASSERT_TRUE(app_->InitInstance());
    for (int i = 0; i < 20 && !app_->m_hConfigResult; ++i) {
      win::PumpUntil([] { return snmpcli::OpenRequests() == 0; }, 5000);
      win::AdvanceClock(500);
    }
    ASSERT_TRUE(app_->m_hConfigResult) << "the configuration job did not end";
  }
  void TearDown() override {
    // A matrix this test switched on is switched off again.
    NETADDR hub26{};
    bTextToAddr(&hub26, "127.0.0.26");
    korvel::SwitchMatrix(&hub26, 1, 2, FALSE);
    win::WaitForChildren();
    korvel::SetTopoTrace(nullptr);
    delete eng_;
    eng_ = nullptr;
    setenv("PATH", path_.c_str(), 1);
    if (CWnd* main = app_->m_pMainWnd; main && ::IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    app_->ExitInstance();
    KorvelFixture::TearDown();
  }
  corvan::test::SimClock clock_;
  TOPO_REQUEST Request(WORD bits, WORD abort, short global) {
    TOPO_REQUEST r;
    std::snprintf(r.szDomain, sizeof r.szDomain, "%s", "production");
    r.wBits = bits;
    r.pfnDone = Done;
    r.dwUser = 5;
    r.wAbort = abort;
    r.nGlobal = global;
    return r;
  }
  // Step ticks until the request completes; each tick is followed by what
  // the network and the started tools answer. The progress seen on the way.
  std::vector<int> Run(int maxTicks) {
    std::vector<int> progress;
    const std::size_t had = g_done.size();
    for (int i = 0; i < maxTicks && g_done.size() == had; ++i) {
      win::AdvanceClock(VT_TICK_MS);
      win::PumpUntil([&] {
        return snmpcli::OpenRequests() == 0 && setkav::OpenJobs() == 0 && tolnum::OpenJobs() == 0 &&
               eng_->AgentServer()->PendingInUse() == 0 && xltr::GetCounters().outstanding == 0;
      }, 3000);
      if (win::ChildrenRunning()) win::WaitForChildren();
      win::PumpMessages();
      const int p = eng_->GetProgress();
      if (progress.empty() || progress.back() != p) progress.push_back(p);
    }
    return progress;
  }
  const BYTE* Row(WORD i) { return static_cast<BYTE*>(GlobalLock(eng_->PortRows())) + i * vtrow::kSize; }
  void Unrow() { GlobalUnlock(eng_->PortRows()); }
  std::string HubText(const BYTE* row, WORD i, le::Field f = vthub::addr) {
    win::GlobalLockGuard h(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    return corvan::AddrText(corvan::ReadAddr(h.data() + i * vthub::kSize, f.offset));
  }

  CVlanTopoEng* eng_ = nullptr;
  std::string path_;
};

// Row indexes of domain 2: switch24's ports 13-24 (0-11), switch16's 5-8
// (12-15), the M3X switch's 1-4 (16-19).
constexpr WORD kSw24P15 = 2, kSw24P21 = 8, kSw16P5 = 12, kSw16P6 = 13, kSw16P7 = 14, kM3xP1 = 16;

TEST_F(DomainCollection, CollectsDomainTwoAsTheDomainViewAndTheManagerAskIt) {
  eng_ = new CVlanTopoEng;
  // The domain view: 0x43, abort on error.
  TOPO_REQUEST r = Request(0x43, 1, -1);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  Run(400);
  ASSERT_EQ(g_done.size(), 1u);
  ASSERT_EQ(g_done[0].first, 0) << (BoxTexts().empty() ? "" : BoxTexts()[0]);

  // Step 2: the hub agents of each port, in row order; a "LocalSeg" 0 row
  // (switch24's port 21 sees a hub further away) makes none.
  struct Hubs { WORD row; std::vector<std::string> agents; };
  const Hubs hubs[] = {{kSw24P15, {"127.0.0.23"}}, {kSw24P21, {}},           {kSw16P5, {"127.0.0.23", "127.0.0.27"}},
                       {kSw16P6, {"127.0.0.26"}},  {kSw16P7, {"127.0.0.27"}}, {kM3xP1, {"127.0.0.25"}},
                       {0, {}}};
  for (const Hubs& h : hubs) {
    SCOPED_TRACE(h.row);
    const BYTE* row = Row(h.row);
    ASSERT_EQ(le::get(row, vtrow::wHubAgents), h.agents.size());
    for (WORD i = 0; i < h.agents.size(); ++i) EXPECT_EQ(HubText(row, i), h.agents[i]);
    Unrow();
  }
  {
    const BYTE* row = Row(kM3xP1);
    win::GlobalLockGuard e(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    EXPECT_EQ(le::get(e.data(), vthub::dwSegmentId), 600012u);
    Unrow();
  }
  // The shared hubs are counted twice.
  for (const char* a : {"127.0.0.23", "127.0.0.27"}) {
    NETADDR n{};
    bTextToAddr(&n, a);
    char key[ADDR_TEXT_SIZE];
    vFormatAddr(&n, key);
    DWORD uses = 0;
    EXPECT_TRUE(eng_->AgentUse().Lookup(key, uses));
    EXPECT_EQ(uses, 2u) << a;
  }

  // The load balance manager's configuration phase: 0x34, no abort.
  g_requests.clear();
  korvel::SetTopoTrace(Count);
  r = Request(0x34, 0, -1);
  ASSERT_EQ(eng_->Submit(&r), 1);
  Run(2000);
  ASSERT_EQ(g_done.size(), 2u);
  ASSERT_EQ(g_done[1].first, 0) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];

  korvel::SetTopoTrace(nullptr);
  // The hubs on two ports are read once: four hub agents' topology tables,
  // and the base segment's tables of the two with a single row (hub26's and
  // hub27's); their show nodes.
  EXPECT_EQ(g_requests[6], 6);
  EXPECT_EQ(g_requests[8], 4);
  EXPECT_EQ(g_requests[4], 3);

  // Step 5: only the M3X switch's configuration was read (once, into the
  // cache); the hub agent directory lists the agents of its chassis.
  {
    win::GlobalLockGuard c(eng_->HubCache());
    ASSERT_TRUE(c);
    for (const auto& [a, cached] : std::map<std::string, bool>{{"127.0.0.15", true}, {"127.0.0.11", false},
                                                               {"127.0.0.14", false}}) {
      NETADDR n{};
      bTextToAddr(&n, a.c_str());
      EXPECT_EQ(korvel::ListFind(c.data(), &n) >= 0, cached) << a;
    }
    win::GlobalLockGuard w(eng_->WorkList(5));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kStatusAt, k), 0) << k;
  }
  EXPECT_GE(eng_->HubDirCount(), 2) << "the M3X switch's agents, then the hubs'";

  // Step 3: each agent's type from its sysObjectID.
  const std::map<std::string, DWORD> types = {{"127.0.0.11", 6400}, {"127.0.0.14", 6400}, {"127.0.0.15", 6450},
                                              {"127.0.0.23", 7010}, {"127.0.0.25", 4000}, {"127.0.0.26", 7010},
                                              {"127.0.0.27", 4000}};
  for (const auto& [a, t] : types) {
    DWORD got = 0;
    EXPECT_TRUE(eng_->DeviceTypes().Lookup(a.c_str(), got)) << a;
    EXPECT_EQ(got, t) << a;
  }
  {
    const BYTE* row = Row(kSw16P5);  // both entries typed, also the hub typed on an earlier port
    win::GlobalLockGuard e(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    EXPECT_EQ(le::get(e.data(), vthub::wType), 7010u);
    EXPECT_EQ(le::get(e.data() + vthub::kSize, vthub::wType), 4000u);
    EXPECT_NE(le::get(e.data() + vthub::kSize, vthub::dwIdent), 0u) << "the agent's profile id";
    Unrow();
  }
  // Step 4: the speeds of the port configuration (switch24's uplinks 21-24
  // at 100 Mbit/s).
  for (WORD i = 0; i < eng_->PortCount(); ++i) {
    const BYTE* row = Row(i);
    const WORD want = (i >= 8 && i <= 11) ? 100 : 10;
    EXPECT_EQ(le::get(row, vtrow::wSpeed), want) << "row " << i;
    Unrow();
  }
  // Step 6: the attachments, from the hub rows that see the switch port:
  // "SegId" 0x010F and 0x0105 (slot and port), 600012 on the M3X switch's
  // segment 12 (its row with 600013 comes first and does not match), 0x0105
  // and 0x0107 from the base segment of the hub with one topology row.
  struct Att { WORD row, entry, slot, port; const char* agent; };
  const Att atts[] = {{kSw24P15, 0, 2, 1, "127.0.0.23"}, {kSw16P5, 0, 3, 2, "127.0.0.23"},
                      {kSw16P5, 1, 2, 3, "127.0.0.27"},  {kSw16P6, 0, 2, 1, "127.0.0.26"},
                      {kSw16P7, 0, 2, 4, "127.0.0.27"},  {kM3xP1, 0, 2, 2, "127.0.0.25"}};
  for (const Att& a : atts) {
    SCOPED_TRACE(a.row);
    const BYTE* row = Row(a.row);
    win::GlobalLockGuard g(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hAttach))});
    ASSERT_TRUE(g);
    const BYTE* e = g.data() + a.entry * vtattach::kSize;
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(e, vtattach::addr.offset)), a.agent);
    EXPECT_EQ(le::get(e, vtattach::wSlot), a.slot);
    EXPECT_EQ(le::get(e, vtattach::wPort), a.port);
    Unrow();
  }
  // The segment map: agents with one row at their attachment; the hub's
  // port-7 row learnt twice was dropped by RemoveDuplicate, so it counts.
  for (const auto& [a, port] : std::map<std::string, DWORD>{{"127.0.0.27", kSw16P7}, {"127.0.0.25", kM3xP1}}) {
    NETADDR n{};
    bTextToAddr(&n, a.c_str());
    char key[ADDR_TEXT_SIZE];
    vFormatAddr(&n, key);
    DWORD at = 0;
    EXPECT_TRUE(eng_->Segments().Lookup(key, at)) << a;
    EXPECT_EQ(at, port) << a;
  }
  // Step 9: serving decided on the real chassis; the hub behind the M3X
  // switch on the M3X switch's own, which lists its agent (on a board that
  // is no agent board).
  struct Serve { WORD row, entry, serves; };
  const Serve serves[] = {{kSw24P15, 0, 1}, {kSw16P5, 0, 0}, {kSw16P5, 1, 1}, {kSw16P6, 0, 1}, {kM3xP1, 0, 0}};
  for (const Serve& s : serves) {
    const BYTE* row = Row(s.row);
    win::GlobalLockGuard e(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    EXPECT_EQ(le::get(e.data() + s.entry * vthub::kSize, vthub::wServes), s.serves) << s.row << "/" << s.entry;
    EXPECT_EQ(le::get(e.data() + s.entry * vthub::kSize, vthub::wConfigured), 1u);
    Unrow();
  }
  // The stations of switch16's port 5: the node two hubs report (best on
  // the lone hub port, 0; the other -1), a node the switch learnt there and
  // a hub reports (1), the row three times (one station), a node the switch
  // learnt behind another domain port (-1), and the switch's other nodes
  // there (empty hub, 0).
  {
    const BYTE* row = Row(kSw16P5);
    win::GlobalLockGuard s(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hStations))});
    ASSERT_TRUE(s);
    const WORD n = static_cast<WORD>(le::get(row, vtrow::wStations));
    struct Want { std::string mac, hub; WORD slot, port, group; short place; };
    const std::vector<Want> want = {
        {Station(0, 33), "127.0.0.23", 3, 1, 1, -1},  {Station(2, 361), "127.0.0.23", 3, 4, 2, -1},
        {Station(2, 17), "127.0.0.23", 3, 4, 2, 1},   {Station(2, 29), "127.0.0.23", 3, 6, 1, 1},
        {Station(2, 361), "127.0.0.27", 2, 3, 1, 0}};
    ASSERT_EQ(n, want.size() + 28) << "and the 28 nodes only the switch knows";
    for (std::size_t k = 0; k < want.size(); ++k) {
      SCOPED_TRACE(k);
      const BYTE* e = s.data() + k * vtstation::kSize;
      EXPECT_EQ(Mac(e), want[k].mac);
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(e, vtstation::hub.offset)), want[k].hub);
      EXPECT_EQ(le::get(e, vtstation::wSlot), want[k].slot);
      EXPECT_EQ(le::get(e, vtstation::wPort), want[k].port);
      EXPECT_EQ(le::get(e, vtstation::wGroup), want[k].group);
      EXPECT_EQ(static_cast<short>(le::get(e, vtstation::wPlace)), want[k].place);
    }
    const BYTE* only = s.data() + want.size() * vtstation::kSize;
    EXPECT_EQ(Mac(only), Station(2, 5));
    const NETADDR none = corvan::ReadAddr(only, vtstation::hub.offset);
    EXPECT_TRUE(bIsAddrEmpty(&none));
    EXPECT_EQ(le::get(only, vtstation::wGroup), 1u);
    EXPECT_EQ(static_cast<short>(le::get(only, vtstation::wPlace)), 0);
    Unrow();
  }

  // The manager's analysis: Reset, then 0x08 with a global countdown.
  eng_->Reset();
  const std::string ini = suite_.dir() + "/korvel.ini";
  const std::string before = Slurp(ini);
  win::TheNullHost().Reset();
  r = Request(0x08, 0, 600);
  ASSERT_EQ(eng_->Submit(&r), 1);
  EXPECT_EQ(eng_->GetProgress(), 0);
  const std::vector<int> progress = Run(600);
  ASSERT_EQ(g_done.size(), 3u);
  EXPECT_EQ(g_done[2].first, 0);
  EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
  const std::vector<std::string> lv052(
      2, "LV-052: Cannot enable matrix table for device (127.0.0.27)!\nThe device names no matrix control entry.");
  EXPECT_EQ(BoxTexts(), lv052) << "the hub without a control entry, on its two ports, never switched on";

  // Step 10: the matrix agents of the serving hubs, enabled: hub26 only
  // after matrixctl switched its entry on; none behind the M3X switch.
  struct Mx { WORD row; const char* agent; WORD index; WORD enabled; };
  const Mx mx[] = {{kSw24P15, "127.0.0.23", 1, 1}, {kSw16P5, "127.0.0.27", 0, 0}, {kSw16P6, "127.0.0.26", 2, 1},
                   {kSw16P7, "127.0.0.27", 0, 0}};
  for (const Mx& m : mx) {
    SCOPED_TRACE(m.row);
    const BYTE* row = Row(m.row);
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(row, vtrow::matrixAgent.offset)), m.agent);
    EXPECT_EQ(le::get(row, vtrow::wMatrixFound), 1u);
    EXPECT_EQ(le::get(row, vtrow::wMatrix2), m.index);
    Unrow();
    EXPECT_EQ(le::get(eng_->PortTable() + m.row * vtport::kSize, vtport::wEnabled), m.enabled);
  }
  // [REPSADA] read back; the rest of korvel.ini byte for byte as it was.
  const std::string after = Slurp(ini);
  auto trimmed = [](std::string s) {
    while (s.size() > 1 && s[s.size() - 1] == '\n' && s[s.size() - 2] == '\n') s.pop_back();
    return s;
  };
  EXPECT_EQ(trimmed(Without(after, "REPSADA")), trimmed(Without(before, "REPSADA")));
  char value[80] = {};
  GetPrivateProfileString("REPSADA", "Domain", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "production");
  GetPrivateProfileString("REPSADA", "127.000.000.011,S1P15", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "127.000.000.023,1,1,1,0");
  GetPrivateProfileString("REPSADA", "127.000.000.014,S1P6", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "127.000.000.026,1,1,2,0");
  GetPrivateProfileString("REPSADA", "127.000.000.015,S1P1", "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "") << "no matrix agent there";

  // Step 11: each enabled hub's pages hold what snmpwalk reads of its
  // matrixSDTable, hub23's 840 pairs across a continued walk.
  struct Pg { WORD row; const char* agent; const char* index; };
  for (const Pg& p : {Pg{kSw24P15, "127.0.0.23", "1"}, Pg{kSw16P6, "127.0.0.26", "2"}}) {
    SCOPED_TRACE(p.agent);
    const auto pkts = Walk(p.agent, std::string(".1.3.6.1.2.1.16.6.2.1.4.") + p.index);
    const auto octets = Walk(p.agent, std::string(".1.3.6.1.2.1.16.6.2.1.5.") + p.index);
    ASSERT_FALSE(pkts.empty());
    const BYTE* pg = eng_->PageTable() + p.row * vtpage::kSize;
    EXPECT_EQ(le::get(pg, vtpage::wTotal), pkts.size());
    std::size_t k = 0;
    for (int page = 0; page < 10; ++page) {
      const WORD n = le::rd16(pg, vtpage::kCountsAt + 2 * page);
      win::GlobalLockGuard g(HGLOBAL{le::rd16(pg, vtpage::kHandlesAt + 2 * page)});
      for (WORD i = 0; i < n && k < pkts.size(); ++i, ++k) {
        const BYTE* e = g.data() + i * 24;
        // The walk's instance: index.6.SA.6.DA.
        std::string inst;
        for (int b = 0; b < 6; ++b) inst += "." + std::to_string(e[b]);
        std::string da;
        for (int b = 6; b < 12; ++b) da += "." + std::to_string(e[b]);
        EXPECT_EQ(pkts[k].first, std::string("1.3.6.1.2.1.16.6.2.1.4.") + p.index + ".6" + inst + ".6" + da) << k;
        EXPECT_EQ(std::to_string(le::get(e, le::Field{12, 4})), pkts[k].second) << k;
        EXPECT_EQ(std::to_string(le::get(e, le::Field{16, 4})), octets[k].second) << k;
      }
    }
    EXPECT_EQ(k, pkts.size());
  }
}

}  // namespace
