// The topology engine under the real main frame (null host) on the
// simulated network: the domain's rows and switches from the frame's
// start-up configuration job on switch24, step 9 reading the real hubs'
// chassis through SETKAV with serving decided from their results and the
// chassis database, and step 7's walk of a 600-row table in two replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "include/hubkav.h"
#include "include/kelpie.h"
#include "include/snmpcli.h"
#include "include/tikksvc.h"
#include "include/varkel.h"
#include "korvel/objset.h"
#include "korvel/resource.h"
#include "platform/win/profile.h"
#include "korvel/vlantopo.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

std::vector<std::pair<WORD, DWORD>> g_done;
void Done(WORD status, DWORD user) { g_done.emplace_back(status, user); }

NETADDR Addr(const char* text) {
  NETADDR a{};
  bTextToAddr(&a, text);
  return a;
}

class TopoOnTheNetwork : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    WriteCorvanIni(port);
    for (const char* f : {"concdb.ini", "family.ini"}) ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    AddDevice("127.0.0.11", "sw24-lab", "public", "private", 3000);
    AddDevice("127.0.0.22", "q4-hub22", "public", "private", 3000);
    AddDevice("127.0.0.23", "q7-hub23", "public", "private", 3000);
    win::UseManualClock(1000);
    g_done.clear();
    app_->m_lpCmdLine = "-n127.0.0.11";
    ASSERT_TRUE(app_->InitInstance());
    for (int i = 0; i < 20 && !app_->m_hConfigResult; ++i) {
      win::PumpUntil([] { return snmpcli::OpenRequests() == 0; }, 5000);
      win::AdvanceClock(500);
    }
    ASSERT_TRUE(app_->m_hConfigResult) << "the configuration job did not end";
    ASSERT_TRUE(win::PumpUntil([&] { return static_cast<CMainFrame*>(app_->m_pMainWnd)->m_nTrunkComplete > 0; },
                               10000))
        << "no trunk list";
  }
  void TearDown() override {
    delete eng_;
    eng_ = nullptr;
    korvel::SetTopoJobOps({});
    if (CWnd* main = app_->m_pMainWnd; main && ::IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    app_->ExitInstance();
    KorvelFixture::TearDown();
  }
  TOPO_REQUEST Request(const char* domain, WORD bits) {
    TOPO_REQUEST r;
    std::snprintf(r.szDomain, sizeof r.szDomain, "%s", domain);
    r.wBits = bits;
    r.pfnDone = Done;
    r.dwUser = 77;
    r.wAbort = 1;
    return r;
  }
  // Ticks of the step timers, each followed by what the network answers
  // (the clock moves on only once nothing sent waits for its reply, 8 s of
  // real time at most: a slow reply never times out on the manual clock; a
  // configuration job's own requests count among those of the SNMP client,
  // the job itself waits for the clock).
  void Tick(int n) {
    for (int i = 0; i < n; ++i) {
      win::AdvanceClock(VT_TICK_MS);
      Answered();
    }
  }
  void Answered() {
    auto* frame = static_cast<CMainFrame*>(app_->m_pMainWnd);
    win::PumpUntil([&] {
      return Idle() && (!eng_ || eng_->AgentServer()->PendingInUse() == 0) &&
             (!frame || !frame->m_pAgentSrv || frame->m_pAgentSrv->PendingInUse() == 0);
    }, 8000);
    win::PumpMessages();
  }
  BYTE* Row(WORD i) { return static_cast<BYTE*>(GlobalLock(eng_->PortRows())) + i * vtrow::kSize; }
  void Unrow() { GlobalUnlock(eng_->PortRows()); }
  // A hub agent on domain port `row`, as steps 2, 3 and 6 leave it.
  void AttachHub(WORD row, const char* addr, WORD type, WORD slot, WORD port, DWORD segId) {
    BYTE* r = Row(row);
    const WORD n = static_cast<WORD>(le::get(r, vtrow::wHubAgents));
    HGLOBAL hubs{static_cast<WORD>(le::get(r, vtrow::hHubAgents))};
    HGLOBAL att{static_cast<WORD>(le::get(r, vtrow::hAttach))};
    hubs = hubs ? GlobalReAlloc(hubs, (n + 1) * vthub::kSize, GMEM_MOVEABLE | GMEM_ZEROINIT)
                : hAllocBlock(UT_BLOCK_FLAGS, vthub::kSize);
    att = att ? GlobalReAlloc(att, (n + 1) * vtattach::kSize, GMEM_MOVEABLE | GMEM_ZEROINIT)
              : hAllocBlock(UT_BLOCK_FLAGS, vtattach::kSize);
    {
      win::GlobalLockGuard h(hubs), a(att);
      corvan::WriteAddr(h.data() + n * vthub::kSize, vthub::addr.offset, Addr(addr));
      le::put(h.data() + n * vthub::kSize, vthub::wType, type);
      le::put(h.data() + n * vthub::kSize, vthub::dwSegmentId, segId);
      corvan::WriteAddr(a.data() + n * vtattach::kSize, vtattach::addr.offset, Addr(addr));
      le::put(a.data() + n * vtattach::kSize, vtattach::wSlot, slot);
      le::put(a.data() + n * vtattach::kSize, vtattach::wPort, port);
    }
    le::put(r, vtrow::wHubAgents, n + 1);
    le::put(r, vtrow::hHubAgents, hubs.raw());
    le::put(r, vtrow::hAttach, att.raw());
    Unrow();
    eng_->DeviceTypes().SetAt(addr, type);
  }

  CVlanTopoEng* eng_ = nullptr;
};

TEST_F(TopoOnTheNetwork, FindsTheDomainsRowsAndSwitchesInTheFramesResult) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  EXPECT_EQ(eng_->DomainId(), 2u);
  ASSERT_EQ(eng_->PortCount(), 20);
  // switch24's ports 13-24, then the 16-port switch's 5-8, then the M3X
  // switch's 1-4, each row with its switch's agent.
  struct Want { WORD port; const char* agent; };
  std::vector<Want> want;
  for (WORD p = 13; p <= 24; ++p) want.push_back({p, "127.0.0.11"});
  for (WORD p = 5; p <= 8; ++p) want.push_back({p, "127.0.0.14"});
  for (WORD p = 1; p <= 4; ++p) want.push_back({p, "127.0.0.15"});
  for (WORD i = 0; i < 20; ++i) {
    const BYTE* row = Row(i);
    EXPECT_EQ(le::get(row, vtrow::wPort), want[i].port) << "row " << i;
    EXPECT_EQ(le::get(row, vtrow::bPort), want[i].port) << "row " << i;
    EXPECT_EQ(le::get(row, vtrow::wSlot), 1u) << "row " << i;
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(row, vtrow::agent.offset)), want[i].agent) << "row " << i;
    Unrow();
  }
  ASSERT_EQ(eng_->SwitchCount(), 3);
  {
    win::GlobalLockGuard s(eng_->SwitchList());
    const char* agents[] = {"127.0.0.11", "127.0.0.14", "127.0.0.15"};
    const BYTE ids[3][7] = {{2, 0x32, 0x47, 1, 0, 0, 0}, {2, 0x32, 0x47, 2, 0, 0, 0}, {2, 0x32, 0x47, 5, 0, 0, 0}};
    for (int i = 0; i < 3; ++i) {
      const BYTE* e = s.data() + vtswitch::kEntriesAt + i * vtswitch::kSize;
      EXPECT_EQ(std::memcmp(e, ids[i], 7), 0) << "switch " << i;
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(e, vtswitch::agent.offset)), agents[i]);
    }
  }
  EXPECT_EQ(eng_->GetProgress(), 100) << "0x01 pends nothing";
  win::PumpMessages();
  EXPECT_TRUE(g_done.empty()) << "no completion for a request of nothing";

  // The domain view's copy.
  DOMAINDATA d;
  ASSERT_EQ(eng_->CopyDomainData(&d), 1);
  EXPECT_STREQ(d.szDomain, "production");
  EXPECT_EQ(d.wPorts, 20);
  EXPECT_EQ(d.wSwitches, 3);
  CVlanTopoEng::FreeDomainData(&d);
  EXPECT_FALSE(d.hRows);

  // An unknown domain: LV-016, nothing pending.
  auto* other = new CVlanTopoEng;
  TOPO_REQUEST u = Request("nowhere", 0x43);
  EXPECT_EQ(other->StartDomain(&u), 0);
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "LV-016: Domain nowhere not found.");
  EXPECT_EQ(win::TheNullHost().Boxes().back().type, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(le::get(other->State(), vtstate::dwPending), 0u);
  delete other;
}

TEST_F(TopoOnTheNetwork, Step9ReadsEachHubOnceAndDecidesServingOnTheRealChassis) {
  int started = 0;
  korvel::CfgJobOps ops;
  ops.start = [&](BYTE kind, BYTE phase, WORD limit, HGLOBAL req) {
    ++started;
    EXPECT_EQ(kind, CJ_KIND_HUB);
    EXPECT_EQ(limit, 240);
    return iStartCfgJob(kind, phase, limit, req);
  };
  korvel::SetTopoJobOps(ops);
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  // Step 2 done; types, hub agents and attachments as steps 3 and 6 leave them.
  le::put(eng_->State(), vtstate::dwDone, 0x2);
  AttachHub(0, "127.0.0.22", 4000, 2, 3, 0x10D);   // a q4 hub: its segment by slot
  AttachHub(1, "127.0.0.11", 6400, 1, 14, 0x10E);  // a switch: not asked
  AttachHub(2, "127.0.0.23", 7010, 2, 1, 0x10F);   // the q7 hub on port 15 ...
  AttachHub(12, "127.0.0.23", 7010, 3, 2, 0x105);  // ... and on the 16-port switch's port 5
  r.wBits = 0x20;
  ASSERT_EQ(eng_->Submit(&r), 1);
  EXPECT_EQ(le::get(eng_->State(), vtstate::dwPending), 1u << 8) << "step 9 alone";
  for (int i = 0; i < 40 && g_done.empty(); ++i) Tick(1);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0], std::make_pair(WORD{0}, DWORD{77}));
  EXPECT_EQ(started, 2) << "two ports behind one hub: one job";
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  EXPECT_EQ(eng_->GetProgress(), 100);

  struct Want { WORD row; WORD entry; WORD serves; short segment; const char* sysName; };
  const Want want[] = {
      {0, 0, 1, 1, "q4-hub22"},   // slot 2 lies on segment 1, which the agent board serves
      {2, 0, 1, 1, "q7-hub23"},   // slot 2 port 1: segment 1, the agent board of slot 1
      {12, 0, 0, -1, "q7-hub23"}, // slot 3's local segment has no agent board
  };
  for (const Want& w : want) {
    BYTE* row = Row(w.row);
    win::GlobalLockGuard hubs(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    const BYTE* e = hubs.data() + w.entry * vthub::kSize;
    EXPECT_EQ(le::get(e, vthub::wServes), w.serves) << "row " << w.row;
    EXPECT_EQ(le::get(e, vthub::wConfigured), 1u) << "row " << w.row;
    EXPECT_EQ(static_cast<short>(le::get(e, vthub::wSegment)), w.segment) << "row " << w.row;
    EXPECT_EQ(le::get_text(e, vthub::sysName), std::string_view(w.sysName)) << "row " << w.row;
    win::GlobalLockGuard segs(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hSegments))});
    ASSERT_TRUE(segs) << "row " << w.row;
    const BYTE* s = segs.data() + w.entry * vtseg::kSize;
    EXPECT_EQ(static_cast<short>(le::get(s, vtseg::wSegment)), w.segment) << "row " << w.row;
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(s, vtseg::hub.offset)),
              corvan::AddrText(corvan::ReadAddr(e, vthub::addr.offset)));
    Unrow();
  }
  {
    // q7 hub23's segment 1: the port groups of slots 1, 2 and 4, each with
    // its board's kind (8 the agent board, 2 the Ethernet boards) and mask.
    BYTE* row = Row(2);
    win::GlobalLockGuard segs(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hSegments))});
    const BYTE* s = segs.data();
    ASSERT_EQ(le::get(s, vtseg::wBoards), 3u);
    win::GlobalLockGuard b(HGLOBAL{static_cast<WORD>(le::get(s, vtseg::hBoards))});
    const WORD kinds[] = {8, 2, 2}, slots[] = {1, 2, 4};
    const DWORD masks[] = {0x1, 0xFFF, 0xFFFFFF};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(le::get(b.data() + i * vtboard::kSize, vtboard::wKind), kinds[i]);
      EXPECT_EQ(le::get(b.data() + i * vtboard::kSize, vtboard::wSlot), slots[i]);
      EXPECT_EQ(le::get(b.data() + i * vtboard::kSize, vtboard::dwPorts), masks[i]);
    }
    Unrow();
  }
  // The page tables' segment agents: the serving hubs; none on row 12.
  const BYTE* pages = eng_->PageTable();
  EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(pages + 0 * vtpage::kSize, vtpage::segAgent.offset)), "127.0.0.22");
  EXPECT_EQ(static_cast<short>(le::get(pages + 0 * vtpage::kSize, vtpage::wSegment)), 1);
  EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(pages + 2 * vtpage::kSize, vtpage::segAgent.offset)), "127.0.0.23");
  EXPECT_EQ(static_cast<short>(le::get(pages + 12 * vtpage::kSize, vtpage::wSegment)), VT_NO_SEGMENTS);
  EXPECT_EQ(eng_->HubDirCount(), 2) << "the agents the two results list";
  {
    BYTE* row = Row(1);
    EXPECT_EQ(le::get(row, vtrow::wSegmentFound), 0u);
    Unrow();
    win::GlobalLockGuard w(eng_->WorkList(9));
    // The work list holds the last port's agents; the switch was never asked.
  }

  // A later 0x40 starts nothing and raises no completion.
  r.wBits = 0x40;
  EXPECT_EQ(eng_->Submit(&r), 0);
  Tick(2);
  EXPECT_EQ(g_done.size(), 1u);
}


// Step 9's failures, each on its own engine with the q7 hub on port 15 and
// the job scripted: how long it runs, what the poll says, what the counts
// of open boxes hold back.
TEST_F(TopoOnTheNetwork, Step9Failures) {
  struct Case {
    const char* why;
    short global;      // the request's global countdown
    int startResult;   // what starting the job answers (0: a job id)
    BYTE pollState;    // what every poll says
    bool stopInPoll;   // the engine is stopped when its job fails
    int heldTicks;     // ticks while a count of open boxes is raised (1 the engine's, 2 the frame's)
    int heldBy;
    int ticksToEnd;    // running ticks before the completion (-1: never)
    int status;        // the completion's status (-1: no callback)
    const char* box;   // the last box, or null
    int cancels;
  };
  const char* lv038 = "LV-038: Unable to retrieve hub configuration for device 127.0.0.23.";
  const Case cases[] = {
      {"a job running 240 ticks times out on the 241st", -1, 0, CJ_STATE_TABLE1, false, 0, 0, 241, 1, lv038, 1},
      {"the job countdown holds with a global countdown too", 400, 0, CJ_STATE_TABLE1, false, 0, 0, 241, 1, lv038, 1},
      {"a global countdown of 10 fails at tick 10; the job is cancelled", 10, 0, CJ_STATE_TABLE1, false, 0, 0, 10, 1,
       nullptr, 1},
      {"a failed job", -1, 0, CJ_STATE_FAILED, false, 0, 0, 1, 1, lv038, 0},
      {"a job that cannot start: the agent is not asked", -1, -1, CJ_STATE_FAILED, false, 0, 0, 1, 0, nullptr, 0},
      {"stopped: no callback", -1, 0, CJ_STATE_FAILED, true, 0, 0, 1, -1, lv038, 0},
      {"a box of the engine holds the ticks", 10, 0, CJ_STATE_TABLE1, false, 50, 1, 10, 1, nullptr, 1},
      {"a box of the frame holds the ticks", 10, 0, CJ_STATE_TABLE1, false, 50, 2, 10, 1, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_done.clear();
    win::TheNullHost().Reset();
    delete eng_;
    eng_ = nullptr;
    int cancels = 0;
    korvel::CfgJobOps ops;
    ops.start = [&](BYTE, BYTE, WORD, HGLOBAL) { return c.startResult == 0 ? 7 : c.startResult; };
    ops.poll = [&](int job, BYTE* state) {
      EXPECT_EQ(job, 7);
      *state = c.pollState;
      if (c.stopInPoll) eng_->m_wStopped = 1;
      return HGLOBAL{};
    };
    ops.cancel = [&](int) { ++cancels; };
    korvel::SetTopoJobOps(ops);
    eng_ = new CVlanTopoEng;
    TOPO_REQUEST r = Request("production", 0x01);
    ASSERT_EQ(eng_->StartDomain(&r), 1);
    le::put(eng_->State(), vtstate::dwDone, 0x2);
    AttachHub(2, "127.0.0.23", 7010, 2, 1, 0x10F);
    r.wBits = 0x20;
    r.nGlobal = c.global;
    eng_->Submit(&r);
    if (c.heldTicks) {
      {
        std::optional<korvel::BoxCountRaiser> frame;
        if (c.heldBy == 2) frame.emplace();
        if (c.heldBy == 1) le::put(eng_->State(), vtstate::wBoxes, 1);
        Tick(c.heldTicks);
        le::put(eng_->State(), vtstate::wBoxes, 0);
      }
      EXPECT_TRUE(g_done.empty()) << "no tick while a box is open";
    }
    int ticks = 0;
    while (g_done.empty() && ticks < 300 && le::get(eng_->State(), vtstate::dwPending)) {
      Tick(1);
      ++ticks;
    }
    if (c.status >= 0) {
      ASSERT_EQ(g_done.size(), 1u);
      EXPECT_EQ(g_done[0].first, c.status);
    } else {
      EXPECT_TRUE(g_done.empty());
    }
    if (c.ticksToEnd > 1) {
      EXPECT_EQ(ticks, c.ticksToEnd);
    }
    if (c.box) {
      ASSERT_FALSE(BoxTexts().empty());
      EXPECT_EQ(BoxTexts().back(), c.box);
    } else {
      EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
    }
    EXPECT_EQ(cancels, c.cancels);
    {
      // Only a job's result configures the hub agent entry.
      BYTE* row = Row(2);
      win::GlobalLockGuard hubs(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
      EXPECT_EQ(le::get(hubs.data(), vthub::wConfigured), 0u);
      Unrow();
    }
  }
}

// Step 7's request on switch24 with abort on error: a reply that cannot be
// decoded ends the request with LV-034 and status 1; the real reply that
// comes afterwards finds no step waiting and is freed without a box.
TEST_F(TopoOnTheNetwork, AnUndecodableReplyAbortsAndTheLateReplyIsDropped) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  r.wBits = TOPO_NODES;
  ASSERT_EQ(eng_->Submit(&r), 1);
  const BYTE* step7 = eng_->State() + vtstate::kStepsAt + 6 * vtstate::kStepSize;
  const WORD id = static_cast<WORD>(le::get(step7, vtstate::wRequestId));
  ASSERT_NE(id, 0);
  // No answer, and no block.
  eng_->SendMessage(CVlanTopoEng::s_wmSmac, 0x0306, MAKELPARAM(id, 0));
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "LV-034: Unable to retrieve information for switch 127.0.0.11.");
  win::PumpMessages();
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 1);
  const std::size_t boxes = BoxTexts().size();
  // The switch's real answer arrives now.
  EXPECT_TRUE(win::PumpUntil([&] { return eng_->AgentServer()->PendingInUse() == 0; }, 30000));
  Tick(4);
  EXPECT_EQ(BoxTexts().size(), boxes) << "no stray LV-034";
  EXPECT_EQ(g_done.size(), 1u);
  EXPECT_EQ(eng_->GetProgress(), 100);
}


// Step 7 on the three switches of domain 2: switch24's 600-row show-node
// table takes two reply blocks (its seven columns fill the 16 KB rows area
// before the end), the others one each; each switch's nodes become the
// node entries of its domain ports, in walk order, and its rows are freed
// once they are taken (the next switch's nodes never land on its ports).
TEST_F(TopoOnTheNetwork, Step7PutsEachSwitchsNodesOnItsDomainPorts) {
  AddDevice("127.0.0.14", "sw16-lab", "public", "private", 3000);
  AddDevice("127.0.0.15", "m3x-lab", "public", "private", 3000);
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  r.wBits = TOPO_NODES;
  const WORD firstId = eng_->AgentServer()->NextRequestId();
  ASSERT_EQ(eng_->Submit(&r), 1);
  Answered();
  for (int i = 0; i < 200 && g_done.empty(); ++i) Tick(1);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 0);
  EXPECT_EQ(eng_->AgentServer()->NextRequestId() - firstId, 4) << "switch24's walk is continued once";
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  {
    win::GlobalLockGuard w(eng_->WorkList(7));
    ASSERT_EQ(le::get(w.data(), vtlist::wCount), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kStatusAt, k), 0) << k;
      EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kRowsAt, k), 0) << "freed, switch " << k;
      EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kHandlesAt, k), 0) << "freed, switch " << k;
    }
  }
  // The stations of the simulated switches: 30 on each access port, the
  // rest spread over the uplinks (switch24: 15 on each of 21-24, none on
  // 19 and 20); each MAC 02:32:47:<switch>:hh:ll of station s.
  struct Sw { BYTE mac3; WORD access, stations, uplink0, uplinks; };
  const Sw sws[] = {{0, 18, 600, 21, 4}, {2, 12, 420, 15, 2}, {5, 4, 180, 7, 2}};
  std::size_t total = 0;
  for (WORD i = 0; i < eng_->PortCount(); ++i) {
    SCOPED_TRACE(i);
    const BYTE* row = Row(i);
    const Sw& sw = sws[i < 12 ? 0 : i < 16 ? 1 : 2];
    const WORD port = static_cast<WORD>(le::get(row, vtrow::wPort));
    std::vector<int> want;
    for (int s = 1; s <= sw.stations; ++s) {
      const int at = s <= sw.access * 30 ? (s - 1) % sw.access + 1 : (s - sw.access * 30 - 1) % sw.uplinks + sw.uplink0;
      if (at == port) want.push_back(s);
    }
    const WORD n = static_cast<WORD>(le::get(row, vtrow::wNodes));
    EXPECT_EQ(n, want.size());
    win::GlobalLockGuard nodes(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hNodes))});
    for (std::size_t k = 0; nodes && k < n && k < want.size(); ++k) {
      const BYTE* e = nodes.data() + k * vtnode::kSize;
      EXPECT_EQ(e[3], sw.mac3);
      EXPECT_EQ(e[4] * 256 + e[5], want[k]) << "node " << k;
      EXPECT_EQ(le::get(e, vtnode::wStatus), 1u);
    }
    total += n;
    Unrow();
  }
  EXPECT_EQ(total, 240u + 120 + 120) << "every node of the domain's ports once";
  EXPECT_EQ(eng_->GetProgress(), 100);
  // Done: a later 0x02 starts nothing.
  EXPECT_EQ(eng_->Submit(&r), 0);
}

// The domain view's request has no time limit (countdown -1): a reply that
// never reaches the step (here the one awaited is not the one that comes)
// still ends it, after the step's own wait, as a failed reply: LV-034 for
// the switch asked and, with abort on error, status 1.
TEST_F(TopoOnTheNetwork, AStepWhoseReplyNeverComesEndsWithAFailure) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  r.wBits = TOPO_NODES;
  ASSERT_EQ(r.nGlobal, -1);
  ASSERT_EQ(eng_->Submit(&r), 1);
  BYTE* step7 = eng_->State() + vtstate::kStepsAt + 6 * vtstate::kStepSize;
  ASSERT_NE(le::get(step7, vtstate::wRequestId), 0u);
  le::put(step7, vtstate::wRequestId, 0xFFFE);
  for (int i = 0; i < 2 * VT_REPLY_TICKS && g_done.empty(); ++i) Tick(1);
  ASSERT_EQ(g_done.size(), 1u) << "the step waited for ever";
  EXPECT_EQ(g_done[0].first, 1);
  const NETADDR sw = Addr("127.0.0.11");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LV-034: Unable to retrieve information for switch " +
                                                 korvel::TopoKey(&sw) + "."});
}


// A walk that one reply cannot hold (1006): here step 7's set names
// switch24's packed matrix pages, 21 rows of about 1 KB of which a reply
// holds 16 (index as the slot, page as the port). The walk goes on behind
// its last row: two replies, every row once. switch24's rows, made to stand
// for slot 2 ports 9-20, each get the one page of that number, across the
// two replies. The other two switches have no such table: their walks end
// at once with no rows.
TEST_F(TopoOnTheNetwork, Step7ContinuesAWalkBehindItsLastRow) {
  const std::string ini = suite_.dir() + "/lvgil.ini";
  std::string text;
  {
    std::ifstream f(ini);
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  const auto from = text.find("[K6400 Show Nodes]");
  ASSERT_NE(from, std::string::npos);
  const auto to = text.find("\n[", from);
  text.replace(from, to == std::string::npos ? std::string::npos : to + 1 - from,
               "[K6400 Show Nodes]\nObjectCount=3\nO1=swMatrixBulkIndex\nO2=swMatrixBulkPage\nO3=swMatrixBulkData\n"
               "ItemCount=3\nI1=Slot,O1\nI2=Port,O2\nI3=MAC Address,O3\n");
  std::ofstream(ini, std::ios::trunc) << text;
  AddDevice("127.0.0.14", "sw16-lab", "public", "private", 3000);
  AddDevice("127.0.0.15", "m3x-lab", "public", "private", 3000);

  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  for (WORD i = 0; i < 12; ++i) {
    BYTE* row = Row(i);
    le::put(row, vtrow::bSlot, 2);
    le::put(row, vtrow::bPort, 9 + i);
    Unrow();
  }
  r.wBits = TOPO_NODES;
  r.wAbort = 0;
  const WORD firstId = eng_->AgentServer()->NextRequestId();
  ASSERT_EQ(eng_->Submit(&r), 1);
  Answered();
  for (int i = 0; i < 200 && g_done.empty(); ++i) Tick(1);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 0);
  EXPECT_EQ(eng_->AgentServer()->NextRequestId() - firstId, 4) << "two for switch24, one each for the others";
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  {
    win::GlobalLockGuard w(eng_->WorkList(7));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kStatusAt, k), 0) << k;
  }
  for (WORD i = 0; i < eng_->PortCount(); ++i) {
    const BYTE* row = Row(i);
    EXPECT_EQ(le::get(row, vtrow::wNodes), i < 12 ? 1u : 0u) << "page " << 9 + i;
    Unrow();
  }
}


// The engine's own identification loop: without the agent profile library
// (101) each agent is asked about with LV-004 (Yes retries with the count
// raised, No gives the agent up: 1010, the next agent is asked).
TEST_F(TopoOnTheNetwork, IdentificationRetriesOnYesAndGivesUpOnNo) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  win::SetModuleMissing(kKelpieModule, true);
  win::TheNullHost().QueueAnswers({IDYES, IDNO, IDNO, IDNO});
  r.wBits = TOPO_NODES;
  eng_->Submit(&r);
  win::SetModuleMissing(kKelpieModule, false);
  const std::vector<std::string> want = {
      "LV-004: Unable to identify device\n(Address: 127.0.0.11)\nRetry Count = 1\nTry Again?",
      "LV-004: Unable to identify device\n(Address: 127.0.0.11)\nRetry Count = 2\nTry Again?",
      "LV-004: Unable to identify device\n(Address: 127.0.0.14)\nRetry Count = 1\nTry Again?",
      "LV-004: Unable to identify device\n(Address: 127.0.0.15)\nRetry Count = 1\nTry Again?"};
  EXPECT_EQ(BoxTexts(), want);
  EXPECT_EQ(win::TheNullHost().Boxes().front().type, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(eng_->m_wInCall, 0);
  Tick(1);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 0) << "a step whose agents were all given up ends";
  win::GlobalLockGuard w(eng_->WorkList(7));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kStatusAt, k), VT_NOT_ASKED) << k;
}


// Step 9 on the 16-port switch's hubs: the q7 hub with a TMX board, typed
// as a TMX module, becomes its port's matrix agent; the q4 hub without
// segment records serves through its agent records (segment -32768).
TEST_F(TopoOnTheNetwork, Step9FindsTheTmxMatrixAgentAndASegmentlessHub) {
  {
    const std::string ini = suite_.dir() + "/korvel.ini";
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find("[Z44_CLASS]\nDEVICE=");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + std::strlen("[Z44_CLASS]\nDEVICE="), "4400");
    std::ofstream(ini, std::ios::trunc) << text;
  }
  AddDevice("127.0.0.26", "q7-hub26", "public", "private", 3000);
  AddDevice("127.0.0.27", "q4-hub27", "public", "private", 3000);
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  le::put(eng_->State(), vtstate::dwDone, 0x2);
  AttachHub(13, "127.0.0.26", 4400, 2, 1, 0x106);  // the 16-port switch's port 6
  AttachHub(14, "127.0.0.27", 4000, 2, 3, 0x107);  // its port 7
  r.wBits = TOPO_DEVICES;
  ASSERT_EQ(eng_->Submit(&r), 1);
  for (int i = 0; i < 40 && g_done.empty(); ++i) Tick(1);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 0);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  {
    BYTE* row = Row(13);
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(row, vtrow::matrixAgent.offset)), "127.0.0.26");
    EXPECT_EQ(le::get(row, vtrow::wMatrixFound), 1u);
    EXPECT_EQ(le::get(row, vtrow::wMatrix1), 3u) << "the TMX board's slot";
    EXPECT_EQ(le::get(row, vtrow::wMatrix2), 2u) << "its agent word";
    EXPECT_EQ(le::get(row, vtrow::wMatrix3), 0u);
    Unrow();
  }
  {
    BYTE* row = Row(14);
    win::GlobalLockGuard hubs(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    EXPECT_EQ(le::get(hubs.data(), vthub::wServes), 1u);
    win::GlobalLockGuard segs(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hSegments))});
    EXPECT_EQ(static_cast<short>(le::get(segs.data(), vtseg::wSegment)), VT_NO_SEGMENTS);
    EXPECT_EQ(le::get(segs.data(), vtseg::wBoards), 2u) << "the agent board and the Ethernet board";
    EXPECT_EQ(le::get(row, vtrow::wMatrixFound), 0u);
    Unrow();
  }
  EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(eng_->PageTable() + 14 * vtpage::kSize, vtpage::segAgent.offset)),
            "127.0.0.27");
}

// A step timer the timer service refuses ends the request with status 1.
TEST_F(TopoOnTheNetwork, ARefusedStepTimerEndsTheRequest) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  tikksvc::SetTimerLimit(1);  // the frame's tick holds the only one
  r.wBits = TOPO_NODES;
  EXPECT_EQ(eng_->Submit(&r), 0);
  tikksvc::SetTimerLimit(0);
  EXPECT_TRUE(win::PumpUntil([&] { return eng_->AgentServer()->PendingInUse() == 0; }, 30000));
  win::PumpMessages();
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 1);
  EXPECT_EQ(le::get(eng_->State(), vtstate::dwPending), 0u);
}

}  // namespace

namespace {

// Step 10 on one domain port whose first hub agent serves it, each case on
// its own engine: what the agent answers for its matrix control entry and
// what the switch-on does. The real matrixctl switches; one case names a
// program that switches nothing. A case that switches a matrix on switches
// it off again.
TEST_F(TopoOnTheNetwork, Step10MakesEachPortsMatrixValid) {
  const std::string recorded = suite_.dir() + "/starts.txt";
  const std::string recorder = suite_.dir() + "/switch-nothing";
  std::ofstream(recorder) << "#!/bin/sh\necho \"$*\" >> " << recorded << "\n";
  chmod(recorder.c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (std::string(MATRIXCTL_DIR) + ":" + path).c_str(), 1);
  for (const char* a : {"127.0.0.26", "127.0.0.27", "127.0.0.29"}) AddDevice(a, a, "public", "private", 3000);
  struct Case {
    const char* why;
    const char* agent;
    WORD type;
    bool recorder;     // MATRIXCTLON switches nothing
    short global;
    std::vector<int> answers;
    int status;
    int ticks;         // at least (0: any)
    WORD enabled;
    WORD index;
    std::vector<std::string> boxes;
    int rows;          // step 11's rows on the port (-1: not looked at)
  };
  const std::string lv025 = "LV-025: Cannot find and/or enable DIZU agent(s).\n\nTerminate load balance.";
  const Case cases[] = {
      {"valid", "127.0.0.23", 7010, false, -1, {}, 0, 0, 1, 1, {}, 840},
      {"invalid until matrixctl switches it on", "127.0.0.26", 7010, false, -1, {}, 0, 30, 1, 2, {}, 6},
      {"no control entry known: told so at once, no switch-on", "127.0.0.27", 4000, false, -1, {}, 2, 0, 0, 0,
       {"LV-052: Cannot enable matrix table for device (127.0.0.27)!\nThe device names no matrix control entry.",
        lv025},
       -1},
      {"never valid: switched on after every wait until the countdown ends", "127.0.0.26", 7010, true, 200, {}, 1, 200,
       0, 2, {}, -1},
      {"no matrix, only interfaces: none enabled", "127.0.0.29", 4100, false, -1, {}, 2, 0, 0, 0, {lv025}, -1},
      {"a switch as the matrix agent: enabled, but no rows", "127.0.0.11", 6400, false, -1, {}, 0, 0, 1, 1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_done.clear();
    win::TheNullHost().Reset();
    for (int a : c.answers) win::TheNullHost().QueueAnswer(a);
    std::remove(recorded.c_str());
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") +
                          std::getenv("CORVAN_SIM_PORT") + "\n[Command Line]\nMATRIXCTLON=" +
                          (c.recorder ? recorder : std::string("matrixctl")) +
                          " -n%s -t%s -s%s -I%s\nMATRIXCTLOFF=matrixctl -n%s -t%s -s%s -I%s -S\n");
    delete eng_;
    eng_ = new CVlanTopoEng;
    TOPO_REQUEST r = Request("production", 0x01);
    ASSERT_EQ(eng_->StartDomain(&r), 1);
    le::put(eng_->State(), vtstate::dwDone, 0x2);
    AttachHub(2, c.agent, c.type, 2, 1, 0x10F);
    {
      BYTE* row = Row(2);
      win::GlobalLockGuard h(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
      le::put(h.data(), vthub::wConfigured, 1);
      le::put(h.data(), vthub::wServes, 1);
      Unrow();
    }
    r.wBits = TOPO_MATRIX;
    r.wAbort = 0;
    r.nGlobal = c.global;
    ASSERT_EQ(eng_->Submit(&r), 1);
    int ticks = 0;
    while (g_done.empty() && ticks < 400) {
      Tick(1);
      if (win::ChildrenRunning()) win::WaitForChildren();
      ++ticks;
    }
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_EQ(g_done[0].first, c.status);
    if (c.ticks) {
      EXPECT_GE(ticks, c.ticks);
    }
    if (c.global > 0) {
      EXPECT_EQ(ticks, c.global);
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(le::get(eng_->PortTable() + 2 * vtport::kSize, vtport::wEnabled), c.enabled);
    {
      const BYTE* row = Row(2);
      EXPECT_EQ(le::get(row, vtrow::wMatrix2), c.index);
      Unrow();
    }
    if (c.rows >= 0) {
      EXPECT_EQ(le::get(eng_->PageTable() + 2 * vtpage::kSize, vtpage::wTotal), static_cast<DWORD>(c.rows));
    }
    // The matrix this case switched on goes off again.
    NETADDR hub26{};
    bTextToAddr(&hub26, "127.0.0.26");
    korvel::SwitchMatrix(&hub26, 1, 2, FALSE);
    win::WaitForChildren();
    if (c.recorder) {
      // A switch-on after each 30-tick wait, each for the agent's entry.
      std::ifstream f(recorded);
      std::string line;
      int starts = 0;
      while (std::getline(f, line)) {
        EXPECT_EQ(line, "-n127.0.0.26 -t3000 -s1 -I2");
        ++starts;
      }
      EXPECT_GE(starts, c.global / 31);
      EXPECT_LE(starts, c.global / 30 + 1);
    }
  }
  setenv("PATH", path.c_str(), 1);
}

}  // namespace

namespace {

// A step's agents one after another when one of them cannot be asked or
// answers what cannot be decoded, with abort on error 0: step 7 with an
// undecodable reply for the first switch (LV-034, the step goes on with
// the next switch and ends with status 0), step 4 with no [PORTCFG]
// definition for the switches' type (each agent 1010, no request, status 0).
TEST_F(TopoOnTheNetwork, WithoutAbortOnErrorTheStepGoesOnWithTheNextAgent) {
  AddDevice("127.0.0.14", "sw16-lab", "public", "private", 3000);
  AddDevice("127.0.0.15", "m3x-lab", "public", "private", 3000);
  struct Case { const char* why; WORD bits; int step; bool noSet; WORD firstStatus; std::vector<std::string> boxes; };
  const Case cases[] = {
      {"an undecodable reply", TOPO_NODES, 7, false, KV_FAILED,
       {"LV-034: Unable to retrieve information for switch 127.0.0.11."}},
      {"no set for the agent's type", TOPO_TOPOLOGY | TOPO_CONFIG, 4, true, VT_NOT_ASKED, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    g_done.clear();
    win::TheNullHost().Reset();
    if (c.noSet) {
      const std::string ini = suite_.dir() + "/lvgil.ini";
      std::ifstream f(ini);
      std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      const auto at = text.find("[PORTCFG]\nK6400:1.0=K6400 Port Configuration\n");
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::strlen("[PORTCFG]\nK6400:1.0=K6400 Port Configuration\n"), "[PORTCFG]\n");
      std::ofstream(ini, std::ios::trunc) << text;
    }
    delete eng_;
    eng_ = new CVlanTopoEng;
    TOPO_REQUEST r = Request("production", 0x01);
    ASSERT_EQ(eng_->StartDomain(&r), 1);
    r.wBits = c.bits;
    r.wAbort = 0;
    // Steps 2 and 3 done, for the port configuration case.
    if (c.step == 4) le::put(eng_->State(), vtstate::dwDone, 0x2 | 0x4);
    ASSERT_EQ(eng_->Submit(&r), 1);
    if (c.step == 7) {
      const BYTE* step7 = eng_->State() + vtstate::kStepsAt + 6 * vtstate::kStepSize;
      const WORD id = static_cast<WORD>(le::get(step7, vtstate::wRequestId));
      ASSERT_NE(id, 0);
      eng_->SendMessage(CVlanTopoEng::s_wmSmac, 0x0306, MAKELPARAM(id, 0));
    }
    for (int i = 0; i < 300 && g_done.empty(); ++i) Tick(1);
    ASSERT_EQ(g_done.size(), 1u);
    EXPECT_EQ(g_done[0].first, 0);
    EXPECT_EQ(BoxTexts(), c.boxes);
    win::GlobalLockGuard w(eng_->WorkList(c.step));
    ASSERT_TRUE(w);
    ASSERT_EQ(le::get(w.data(), vtlist::wCount), 3u);
    EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kStatusAt, 0), c.firstStatus);
    for (int k = 1; k < 3; ++k)
      EXPECT_EQ(korvel::ListWord(w.data(), vtlist::kStatusAt, k), c.noSet ? VT_NOT_ASKED : 0) << "switch " << k;
  }
}

}  // namespace

namespace {

// Step 11 on a hub whose bulk pages start over after the first (hub22's
// page of five pairs comes again as a second page): the page is cut before
// the first row that comes before its predecessor and the walk ends there.
TEST_F(TopoOnTheNetwork, Step11EndsAWalkThatStartsOver) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r = Request("production", 0x01);
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  le::put(eng_->State(), vtstate::dwDone, 0x2);
  AttachHub(2, "127.0.0.22", 4000, 2, 1, 0x10F);
  {
    BYTE* row = Row(2);
    win::GlobalLockGuard h(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hHubAgents))});
    le::put(h.data(), vthub::wConfigured, 1);
    le::put(h.data(), vthub::wServes, 1);
    Unrow();
  }
  r.wBits = TOPO_MATRIX;
  r.wAbort = 0;
  ASSERT_EQ(eng_->Submit(&r), 1);
  for (int i = 0; i < 40 && g_done.empty(); ++i) Tick(1);
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 0);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  const BYTE* pg = eng_->PageTable() + 2 * vtpage::kSize;
  EXPECT_EQ(le::get(pg, vtpage::wTotal), 5u) << "the first page's five pairs";
  EXPECT_EQ(le::rd16(pg, vtpage::kCountsAt), 5);
  EXPECT_EQ(le::get(pg, vtpage::wCurrent), 1u);
  win::GlobalLockGuard g(HGLOBAL{le::rd16(pg, vtpage::kHandlesAt)});
  ASSERT_TRUE(g);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(le::get(g.data() + i * 24, le::Field{20, 4}), 1u) << "page number, row " << i;
}

}  // namespace

namespace {

// The frame's tool commands start their templates for the start-up switch:
// Vistamere and Ambrolink with both communities and the time-out, Show
// Nodes without a selected row with the read community alone; the
// communities also reach the program's environment.
TEST_F(TopoOnTheNetwork, TheFramesToolCommandsStartTheirTemplates) {
  const std::string out = suite_.dir() + "/started.txt";
  const std::string tool = suite_.dir() + "/recorder";
  std::ofstream(tool) << "#!/bin/sh\nprintf '%s|' \"$@\" \"R=$CORVAN_READ_COMMUNITY\" \"W=$CORVAN_WRITE_COMMUNITY\" >> "
                      << out << "\necho >> " << out << "\n";
  chmod(tool.c_str(), 0755);
  suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") +
                        std::getenv("CORVAN_SIM_PORT") + "\n[Command Line]\nVSTM=" + tool + " vstm -n%s -t%s\nK64VLAN=" +
                        tool + " k64 ~n\nSHOWNODE5=" + tool + " nodes -n%s -r%s -w%s -s%s\n");
  CWnd* frame = app_->m_pMainWnd;
  for (UINT id : {ID_TOOL_VISTAMERE, ID_TOOL_AMBROLINK, ID_CFG_SHOWNODES}) {
    frame->SendMessage(WM_COMMAND, id, 0);
    win::WaitForChildren();
  }
  std::ifstream f(out);
  const std::string started((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(started,
            "vstm|-n127.0.0.11|-t3000|R=public|W=private|\n"
            "k64|127.0.0.11|R=public|W=private|\n"
            "nodes|-n127.0.0.11|-rpublic|-w|-s|R=public|W=|\n");
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
}

// [REPSADA] holds the domain's name as one value: a name with a line break
// adds no line (the key is left out), one with brackets adds no section.
TEST_F(TopoOnTheNetwork, RepsadaNeverGainsALineOrASection) {
  const std::string ini = suite_.dir() + "/korvel.ini";
  for (const char* name : {"pro\nduction", "[x]"}) {
    SCOPED_TRACE(name);
    g_done.clear();
    delete eng_;
    eng_ = new CVlanTopoEng;
    TOPO_REQUEST r = Request("production", 0x01);
    ASSERT_EQ(eng_->StartDomain(&r), 1);
    le::put_text(eng_->State(), vtstate::szDomain, name);
    r.wBits = TOPO_MATRIX;  // no hub agents: step 10 writes the section and ends
    eng_->Submit(&r);
    for (int i = 0; i < 5 && g_done.empty(); ++i) Tick(1);
    std::ifstream f(ini);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("duction\n"), std::string::npos);
    EXPECT_EQ(text.find("\n[x]"), std::string::npos);
    char value[40] = {};
    GetPrivateProfileString("REPSADA", "Domain", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, std::string(name) == "[x]" ? "[x]" : "");
  }
}

}  // namespace
