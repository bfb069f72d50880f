// The domain and community views on the simulated network (snmpsim,
// fixture simnet) under the null host, on the manual clock: korvel starts
// on "-n127.0.0.11 -dproduction" with two of the domain's three switches in
// the device store (added with the plenor tool as a child process; one with
// a read community that is not the suite's default). The domain document
// collects through the topology engine, holds the domain's 20 ports of the
// three switches and lists those their pop-ups report, opens one statistics pop-up per switch identified
// with its own communities, plots the first port, and polls switch24's
// domain-change counters, which the test changes with SNMP SETs as a
// reconfiguration would. The community document shares that poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "include/flomen.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "korvel/graphvw.h"
#include "korvel/listview.h"
#include "korvel/pss.h"
#include "platform/win/profile.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/common/simclock.h"
#include "tests/korvel/korveltest.h"
#include "tests/korvel/plenortool.h"

namespace {

using korveltest::KorvelFixture;
using korveltest::Plenor;

// switch24's domain 2 row of swDomainTable, column ConfLstChng.
const std::vector<std::uint32_t> kLastChange = {1, 3, 6, 1, 4, 1, 32473, 1, 2, 5, 1, 3, 2};
constexpr DWORD kShippedLastChange = 720000;

class DomainViewOnTheNetwork : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    WriteCorvanIni(port);
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("swstat.ini"));
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    const std::string dir = suite_.dir();
    ASSERT_EQ(Plenor({"add", "127.0.0.11", "--name", "sw24-lab", "--timeout", "3000"}, dir, "public\nprivate\n"), 0);
    // The simulated switches answer reads with their write community too.
    ASSERT_EQ(Plenor({"add", "127.0.0.14", "--name", "sw16-lab", "--timeout", "2500"}, dir, "private\nprivate\n"), 0);
    korvel::ResetPopupIntervals();
    korvel::ForgetPopupDescs();
    win::UseManualClock(1000);
    // The network's time follows the manual clock (its run clock).
    ASSERT_TRUE(clock_.ok());
    clock_.Set(win::Now());
  }
  void TearDown() override {
    if (CMainFrame* f = Frame()) {
      f->PostMessage(WM_CLOSE);
      win::PumpMessages();
    }
    app_->m_pMainWnd = nullptr;
    app_->ExitInstance();
    EXPECT_EQ(flomen::LivePopups(), 0u);
    KorvelFixture::TearDown();
  }
  CVlanViewDoc* Doc() { return static_cast<CVlanViewDoc*>(korvel::Docs().domain); }
  // Seconds of the manual clock, one at a time, each followed by what the
  // network answers.
  void Seconds(int n) {
    for (int i = 0; i < n && Frame(); ++i) {
      clock_.Advance(1000);
      Settle();
    }
  }
  // The configuration job, the trunk list and the engine's collection.
  void RunToPopups(int trunks) {
    for (int i = 0; i < 400 && Frame() && !(Frame()->m_nTrunkComplete >= trunks && Doc() && Doc()->Popup(2));
         ++i) {
      Settle();
      clock_.Advance(500);
    }
    ASSERT_NE(Frame(), nullptr) << (BoxTexts().empty() ? "closed" : BoxTexts()[0]);
    ASSERT_GE(Frame()->m_nTrunkComplete, trunks);
    ASSERT_NE(Doc()->Popup(2), 0u) << "no collection" << (BoxTexts().empty() ? "" : ": " + BoxTexts()[0]);
    Settle();
  }
  // switch24's domain 2 ConfLstChng, set as a reconfiguration sets it.
  static void SetLastChange(DWORD ticks) {
    snmpcli::Target t;
    bTextToAddr(&t.addr, "127.0.0.11");
    t.community = "private";
    snmpcli::Binding b;
    b.name = kLastChange;
    b.tag = snmp::tag::kTimeTicks;
    b.num = ticks;
    bool done = false, ok = false;
    ASSERT_NE(snmpcli::Set(t, {b}, [&](const snmpcli::Result& r) {
                done = true;
                ok = r.status == snmpcli::Status::Ok;
              }),
              0u);
    ASSERT_TRUE(win::PumpUntil([&] { return done; }, 8000));
    ASSERT_TRUE(ok) << "the SET was refused";
  }
  std::vector<std::string> Column(CListView* v, LONG col) {
    std::vector<std::string> out;
    char buf[64];
    for (LONG r = 2; r <= v->GetRowCount() + 1; ++r) out.push_back(v->GetCellText(r, col, buf, sizeof buf));
    return out;
  }
  int Boxes(const std::string& code) {
    int n = 0;
    for (const std::string& t : BoxTexts()) n += t.rfind(code, 0) == 0 ? 1 : 0;
    return n;
  }

  corvan::test::SimClock clock_;
};

TEST_F(DomainViewOnTheNetwork, ListsTheDomainsPortsOnAllItsSwitchesAndWatchesItsChanges) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NE(Doc(), nullptr) << "the domain view opens at start-up";
  EXPECT_EQ(Frame()->m_wCurrentView, 1);
  ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];

  // The device table: switch24's ports 13-24, switch16's 5-8, the M3X's 1-4.
  CVlanViewDoc* doc = Doc();
  ASSERT_EQ(doc->EntryCount(), 20);
  EXPECT_EQ(doc->SwitchCount(), 3);
  EXPECT_GE(doc->FindPort("127.0.0.11", "1", "13"), 0);
  EXPECT_GE(doc->FindPort("127.0.0.14", "1", "8"), 0);
  EXPECT_GE(doc->FindPort("127.0.0.15", "1", "1"), 0);
  EXPECT_LT(doc->FindPort("127.0.0.11", "1", "12"), 0) << "domain 1's port";
  EXPECT_EQ(le::get(doc->State(), vlanstate::dwDomainId), 2u);

  // One statistics pop-up per switch, each identified with its own
  // communities: the store's (one not the default), else the suite's.
  const auto& descs = korvel::PopupDescs();
  ASSERT_EQ(descs.size(), 3u);
  struct Want {
    const char *addr, *read;
    DWORD timeout;
  } want[] = {{"127.0.0.11", "public", 3000}, {"127.0.0.14", "private", 2500}, {"127.0.0.15", "public", 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].addr);
    const BYTE* d = descs[i].data();
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(d, popupdesc::addr.offset)), want[i].addr);
    EXPECT_EQ(le::get_text(d, popupdesc::szReadCommunity), want[i].read);
    if (want[i].timeout) {
      EXPECT_EQ(le::get(d, popupdesc::wTimeout), want[i].timeout);
    }
    EXPECT_NE(le::get(d, popupdesc::dwProfileId1), 0u) << "identified";
    EXPECT_NE(le::get(d, popupdesc::dwProfileId3), 0u);
    EXPECT_NE(le::get(d, popupdesc::dwCallback), 0u);
    EXPECT_EQ(le::get_text(d, popupdesc::szFile), "korvel.ini");
    EXPECT_FALSE(flomen::IsRefused(doc->Popup(static_cast<int>(i))));
  }
  // The graphs 2 and 1 on the first port.
  auto* graph = doc->m_pGraphView;
  ASSERT_NE(graph, nullptr);
  for (WORD key : {1, 2}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(graph->SeriesCount(key), 1);
    const BYTE* s = graph->Slots() + (key == 2 ? 0 : graphslot::kSize) + graphslot::kSeriesAt;
    EXPECT_EQ(le::get(s, graphslot::wPort), 13u);
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(s, graphslot::addr.offset)), "127.0.0.11");
  }
  EXPECT_EQ(flomen::LivePopups(), 5u);

  // The list: every switch's block delivered, exactly the domain's 20 ports
  // (switch24's 13-24, switch16's 5-8, the M3X's 1-4), sorted; later blocks
  // append nothing.
  auto* list = doc->m_pListView;
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 30 && list->ConfigBlocks() < 3; ++i) Seconds(1);
  ASSERT_GE(list->ConfigBlocks(), 3) << "each switch delivered";
  const std::vector<std::string> labels = Column(list, 1);
  ASSERT_EQ(labels.size(), 20u);
  EXPECT_EQ(labels.front(), "127.000.000.011, S01 P13");
  EXPECT_EQ(labels[11], "127.000.000.011, S01 P24");
  EXPECT_EQ(labels[12], "127.000.000.014, S01 P05");
  EXPECT_EQ(labels.back(), "127.000.000.015, S01 P04");
  EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
  const int blocks = list->ConfigBlocks();

  // The change poll: the first request a second after the pop-ups, then
  // every 60 ticks.
  BYTE* st = doc->State();
  EXPECT_EQ(le::get(st, vlanstate::wArmed), 1u);
  const DWORD id0 = le::get(st, vlanstate::wRequestId);
  EXPECT_EQ(le::get(st, vlanstate::dwLastChange), 0u);
  Seconds(1);
  const DWORD id1 = le::get(st, vlanstate::wRequestId);
  EXPECT_NE(id1, id0);
  EXPECT_EQ(le::get(st, vlanstate::dwLastChange), kShippedLastChange);
  Seconds(59);
  EXPECT_EQ(le::get(st, vlanstate::wRequestId), id1) << "not before 60 ticks";
  Seconds(1);
  EXPECT_NE(le::get(st, vlanstate::wRequestId), id1);

  // From 0 a value is only recorded; a later change shows LV-032 once.
  ASSERT_NO_FATAL_FAILURE(SetLastChange(0));
  Seconds(60);
  EXPECT_EQ(le::get(st, vlanstate::dwLastChange), 0u);
  ASSERT_NO_FATAL_FAILURE(SetLastChange(800000));
  Seconds(60);
  EXPECT_EQ(le::get(st, vlanstate::dwLastChange), 800000u);
  EXPECT_EQ(Boxes("LV-032"), 0);
  ASSERT_NO_FATAL_FAILURE(SetLastChange(900000));
  Seconds(60);
  EXPECT_EQ(le::get(st, vlanstate::dwLastChange), 900000u);
  EXPECT_EQ(Boxes("LV-032"), 1);
  Seconds(60);
  EXPECT_EQ(Boxes("LV-032"), 1) << "the same value again";
  ASSERT_NO_FATAL_FAILURE(SetLastChange(kShippedLastChange));
  EXPECT_GE(list->ConfigBlocks(), blocks + 3) << "the pop-ups delivered again";
  EXPECT_EQ(Column(list, 1), labels) << "later blocks append nothing";

  // Validate, Yes: a new configuration job collects again; nothing doubles.
  win::TheNullHost().QueueAnswer(IDYES);
  Frame()->SendMessage(WM_COMMAND, ID_CFG_VALIDATE);
  EXPECT_EQ(Doc()->Popup(0), 0u);
  EXPECT_EQ(flomen::LivePopups(), 0u) << "the pop-ups and graphs went";
  const int trunks = Frame()->m_nTrunkComplete;
  ASSERT_NO_FATAL_FAILURE(RunToPopups(trunks + 1));
  EXPECT_EQ(Doc()->EntryCount(), 20);
  EXPECT_EQ(flomen::LivePopups(), 5u);
  // A second validation without a job: the same again, not twice.
  Doc()->Validate(0);
  ASSERT_NO_FATAL_FAILURE(RunToPopups(trunks + 1));
  EXPECT_EQ(Doc()->EntryCount(), 20);
  EXPECT_EQ(flomen::LivePopups(), 5u);
  for (int i = 0; i < 30 && list->GetRowCount() < 20; ++i) Seconds(1);
  EXPECT_EQ(list->GetRowCount(), 20);
}

TEST_F(DomainViewOnTheNetwork, AnUnknownDomainEndsTheProgram) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dnowhere";
  ASSERT_TRUE(app_->InitInstance());
  for (int i = 0; i < 100 && Frame(); ++i) {
    Settle();
    clock_.Advance(500);
  }
  EXPECT_EQ(Frame(), nullptr) << "still running";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LV-016: Domain nowhere not found."});
}

// ---- The community view ----------------------------------------------------------

// A statistics block of the pop-up library for a switch: one row per port,
// the port's received packets per second as the row's first value.
class StatBlock {
 public:
  StatBlock(const char* agent, const std::vector<float>& values) {
    const std::size_t stride = popuprow::Size(5);
    head_ = GlobalAlloc(GHND, popupdata::kSize);
    rows_ = GlobalAlloc(GHND, static_cast<DWORD>(stride * values.size()));
    BYTE* h = static_cast<BYTE*>(GlobalLock(head_));
    NETADDR a{};
    bTextToAddr(&a, agent);
    corvan::WriteAddr(h, popupdata::addr.offset, a);
    le::put(h, popupdata::wState, popupdata::kStateRows);
    le::put(h, popupdata::wRowCount, static_cast<DWORD>(values.size()));
    le::put(h, popupdata::hRows, rows_.raw());
    le::put(h, popupdata::wStride, 5);
    BYTE* r = static_cast<BYTE*>(GlobalLock(rows_));
    for (std::size_t i = 0; i < values.size(); ++i)
      le::put_float(r + i * stride, popuprow::Float(0), values[i]);
    GlobalUnlock(rows_);
    GlobalUnlock(head_);
  }
  ~StatBlock() {
    GlobalFree(rows_);
    GlobalFree(head_);
  }
  HGLOBAL handle() const { return head_; }

 private:
  HGLOBAL head_, rows_;
};

std::vector<float> Ramp(int ports, float from) {
  std::vector<float> v;
  for (int p = 0; p < ports; ++p) v.push_back(from + static_cast<float>(p));
  return v;
}

class CommunityViewOnTheNetwork : public DomainViewOnTheNetwork {
 protected:
  CCommunityViewDoc* Comm() { return static_cast<CCommunityViewDoc*>(korvel::Docs().community); }
  void Deliver(const char* agent, const std::vector<float>& values) {
    StatBlock b(agent, values);
    ::SendMessage(Comm()->GetSafeHwnd(), CCommunityViewDoc::s_wmCommunityStat, b.handle().raw(), 0);
  }
  // The community list's row of a domain, and column of a switch.
  LONG RowOf(const char* domain) {
    CListView* list = Comm()->m_pListView;
    char buf[64];
    for (LONG r = 2; r <= list->GetRowCount() + 1; ++r)
      if (std::string(list->GetCellText(r, 1, buf, sizeof buf)) == domain) return r;
    return -1;
  }
  // A click on a cell of the list (a header cell selects its column, any
  // other its row; a second click on it clears the selection).
  void Click(LONG row, LONG col) { Comm()->m_pListView->m_pSheet->UpdateSelection(row, col); }
  void SetAverage(const char* value) {
    WritePrivateProfileString("General", "Average", value, (suite_.dir() + "/swstat.ini").c_str());
  }
};

TEST_F(CommunityViewOnTheNetwork, GraphsSwitchesAndDomainsOncePerCycle) {
  app_->m_lpCmdLine = "-n127.0.0.11";
  ASSERT_TRUE(app_->InitInstance());
  for (int i = 0; i < 100 && Frame() && Frame()->m_nTrunkComplete < 1; ++i) {
    Settle();
    clock_.Advance(500);
  }
  ASSERT_NE(Frame(), nullptr);
  korvel::ForgetPopupDescs();
  Frame()->SendMessage(WM_COMMAND, ID_VIEW_COMMUNITY);
  CCommunityViewDoc* doc = Comm();
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->SwitchCount(), 3);
  const auto& descs = korvel::PopupDescs();
  ASSERT_EQ(descs.size(), 3u);
  const char* reads[] = {"public", "private", "public"};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(le::get_text(descs[i].data(), popupdesc::szFile), "swstat.ini");
    EXPECT_EQ(le::get_text(descs[i].data(), popupdesc::szReadCommunity), reads[i]);
    EXPECT_NE(le::get(descs[i].data(), popupdesc::dwProfileId1), 0u);
    EXPECT_EQ(le::get(descs[i].data(), popupdesc::hwndOwner), Frame()->GetSafeHwnd().raw());
  }
  CGraphView* graph = doc->m_pGraphView;
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(doc->Graphed(), 1);
  EXPECT_EQ(graph->SeriesCount(1), 1) << "the start-up switch";
  const DWORD g = graph->GraphHandle(1);
  EXPECT_EQ(le::get(graph->Slots() + graphslot::kSeriesAt, graphslot::wPort), 1u) << "switch number 1";

  // Fed only once all three switches have delivered, then once a cycle.
  const std::vector<float> sw24 = Ramp(24, 10), sw16 = Ramp(16, 100), m3x = Ramp(8, 1000);
  Deliver("127.0.0.11", sw24);
  Deliver("127.0.0.14", sw16);
  EXPECT_TRUE(flomen::SeriesPoints(g, 0).empty());
  Deliver("127.0.0.99", sw16);  // no switch of the community
  Deliver("127.0.0.15", m3x);
  ASSERT_EQ(flomen::SeriesPoints(g, 0), std::vector<double>{21}) << "the mean of 10 .. 33";
  EXPECT_EQ(doc->Values(0).size(), 24u);
  Deliver("127.0.0.11", sw24);
  EXPECT_EQ(flomen::SeriesPoints(g, 0).size(), 1u);

  // A domain, added twice; its members are domain 2's 20 ports.
  win::TheNullHost().QueueAnswer(IDOK);
  doc->AddToGraph();
  EXPECT_EQ(Boxes("LV-045: Please select a domain or switch from the Switch Community Summary table."), 1);
  const LONG production = RowOf("production");
  ASSERT_GE(production, 2);
  Click(production, 2);
  doc->AddToGraph();
  EXPECT_EQ(doc->Graphed(), 2);
  EXPECT_EQ(graph->SeriesCount(1), 2);
  doc->AddToGraph();
  EXPECT_EQ(Boxes("LV-011: Graph already exists."), 1);
  EXPECT_EQ(doc->Graphed(), 2);
  SetAverage("No");
  Deliver("127.0.0.14", sw16);
  Deliver("127.0.0.15", m3x);
  // Ports 13-24 of switch24 (22 .. 33), 5-8 of switch16 (104 .. 107), 1-4 of the M3X (1000 .. 1003).
  const double domainSum = (22 + 33) * 6 + (104 + 107) * 2 + (1000 + 1003) * 2;
  EXPECT_EQ(flomen::SeriesPoints(g, 0).back(), (10 + 33) * 12) << "the sum";
  EXPECT_EQ(flomen::SeriesPoints(g, 1), std::vector<double>{domainSum});
  SetAverage("Yes");
  for (const char* a : {"127.0.0.11", "127.0.0.14", "127.0.0.15"})
    Deliver(a, std::string(a) == "127.0.0.11" ? sw24 : std::string(a) == "127.0.0.14" ? sw16 : m3x);
  EXPECT_EQ(flomen::SeriesPoints(g, 1).back(), static_cast<double>(static_cast<int>(domainSum / 20)));

  // Deleting the switch leaves the domain; the domain, the only series, stays.
  Click(production, 2);  // clears the row
  Click(1, 2);           // switch24's column
  doc->DeleteFromGraph();
  EXPECT_EQ(doc->Graphed(), 1);
  EXPECT_EQ(graph->SeriesCount(1), 1);
  Click(1, 2);
  Click(production, 2);
  doc->DeleteFromGraph();
  EXPECT_EQ(doc->Graphed(), 1);
  EXPECT_EQ(graph->SeriesCount(1), 1) << "the last series stays";
  const std::size_t points = flomen::SeriesPoints(g, 1).size();
  for (const char* a : {"127.0.0.11", "127.0.0.14", "127.0.0.15"})
    Deliver(a, std::string(a) == "127.0.0.11" ? sw24 : std::string(a) == "127.0.0.14" ? sw16 : m3x);
  EXPECT_EQ(flomen::SeriesPoints(g, 1).size(), points + 1) << "still fed";

  // Four more domains fill the graph; the sixth domain is not kept.
  Click(production, 2);  // clears the row
  for (const char* name : {"engineering", "spare", "lab", "voice"}) {
    SCOPED_TRACE(name);
    const LONG row = RowOf(name);
    ASSERT_GE(row, 2);
    Click(row, 2);
    doc->AddToGraph();
    Click(row, 2);
  }
  EXPECT_EQ(doc->Graphed(), 5);
  EXPECT_EQ(graph->SeriesCount(1), 5);
  const LONG guest = RowOf("guest");
  ASSERT_GE(guest, 2);
  Click(guest, 2);
  win::TheNullHost().QueueAnswer(IDOK);
  doc->AddToGraph();
  EXPECT_EQ(Boxes("LV-009: Cannot add more graphs to display."), 1);
  EXPECT_EQ(doc->Graphed(), 5);
  EXPECT_EQ(graph->SeriesCount(1), 5);
  Click(guest, 2);

  // The community's change poll: the first request after a full period.
  const DWORD id0 = le::get(doc->State(), commstate::wRequestId);
  Seconds(29);
  EXPECT_EQ(le::get(doc->State(), commstate::wRequestId), id0);
  Seconds(1);
  EXPECT_NE(le::get(doc->State(), commstate::wRequestId), id0);
  EXPECT_EQ(Frame()->PollOwner(), doc) << "the only document of the kind";
  EXPECT_EQ(le::get(doc->State(), commstate::wLastCount), 6u) << "switch24's six domains kept";
  EXPECT_EQ(Boxes("LV-031"), 0);
}

TEST_F(CommunityViewOnTheNetwork, TheDomainDocumentOwnsThePollAndOneReplyGivesBothBoxes) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  // Before the first tick: the community view, then the domain view again.
  Frame()->SendMessage(WM_COMMAND, ID_VIEW_COMMUNITY);
  Frame()->SendMessage(WM_COMMAND, ID_VIEW_DOMAIN);
  ASSERT_NE(Comm(), nullptr);
  ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
  EXPECT_EQ(Frame()->PollOwner(), Doc());
  Seconds(1);
  EXPECT_EQ(le::get(Doc()->State(), vlanstate::dwLastChange), kShippedLastChange);
  EXPECT_EQ(le::get(Comm()->State(), commstate::wLastCount), 6u) << "the community checked the same reply";
  ASSERT_NO_FATAL_FAILURE(SetLastChange(kShippedLastChange + 1000));
  Seconds(60);
  EXPECT_EQ(Boxes("LV-032"), 1);
  EXPECT_EQ(Boxes("LV-031"), 1);
  ASSERT_NO_FATAL_FAILURE(SetLastChange(kShippedLastChange));
}

// The simulated switches' counters grow as their descriptions say
// (sim/gen.py): a port's received packets per second are its ifInUcastPkts
// and ifInNUcastPkts rates; switch24's ports 3 and 9 receive the packets of
// domain 1's conversations that cross them (725 and 25 a second).
double DescribedRate(int port, int nolink, int down, int up0, bool sw24 = false) {
  if (port == nolink || port == down) return 0;
  const int nucast = port % 3 + 1;
  if (sw24 && port == 3) return 725 + nucast;
  if (sw24 && port == 9) return 25 + nucast;
  if (port >= up0) return (port - (up0 - 1)) * 300 + nucast;
  return (port % 6 + 1) * 30 + nucast;
}

TEST_F(CommunityViewOnTheNetwork, SeriesFollowTheSwitchesDescribedPacketRates) {
  // The network's time follows the manual clock: each poll 2 s after the
  // last on both, so a rate is the described one to the count.
  auto run = [&](const std::function<bool()>& done) { return corvan::test::RunSeconds(clock_, Idle, done, 60); };
  WritePrivateProfileString("General", "SWSTAT_POLL", "10,2", (suite_.dir() + "/lvgil.ini").c_str());
  korvel::ResetPopupIntervals();
  app_->m_lpCmdLine = "-n127.0.0.11";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_TRUE(run([&] { return Frame() && Frame()->m_nTrunkComplete > 0; }));
  Frame()->SendMessage(WM_COMMAND, ID_VIEW_COMMUNITY);
  CCommunityViewDoc* doc = Comm();
  ASSERT_NE(doc, nullptr);
  Click(RowOf("production"), 2);
  doc->AddToGraph();
  ASSERT_EQ(doc->Graphed(), 2);
  const DWORD g = doc->m_pGraphView->GraphHandle(1);

  double sw24 = 0, domain = 0;
  for (int p = 1; p <= 24; ++p) sw24 += DescribedRate(p, 19, 20, 21, true);
  for (int p = 13; p <= 24; ++p) domain += DescribedRate(p, 19, 20, 21, true);
  for (int p = 5; p <= 8; ++p) domain += DescribedRate(p, 13, 14, 15);
  for (int p = 1; p <= 4; ++p) domain += DescribedRate(p, 5, 6, 7);
  // The graph takes whole numbers (the value's integer part).
  auto near = [](double got, double want) { return got == std::trunc(want); };
  // A point once every switch has a rate; the averages, then the sums.
  ASSERT_TRUE(run([&] { return flomen::SeriesPoints(g, 1).size() >= 1; })) << "never fed";
  EXPECT_TRUE(near(flomen::SeriesPoints(g, 0).back(), sw24 / 24)) << flomen::SeriesPoints(g, 0).back();
  auto values = [&] {
    std::string t;
    for (int i = 0; i < doc->SwitchCount(); ++i) {
      t += "\nswitch " + std::to_string(i) + ":";
      for (float v : doc->Values(i)) t += " " + std::to_string(static_cast<int>(v));
    }
    return t;
  };
  EXPECT_TRUE(near(flomen::SeriesPoints(g, 1).back(), domain / 20)) << flomen::SeriesPoints(g, 1).back() << values();
  SetAverage("No");
  const std::size_t n = flomen::SeriesPoints(g, 1).size();
  ASSERT_TRUE(run([&] { return flomen::SeriesPoints(g, 1).size() > n; }));
  EXPECT_TRUE(near(flomen::SeriesPoints(g, 0).back(), sw24)) << flomen::SeriesPoints(g, 0).back();
  EXPECT_TRUE(near(flomen::SeriesPoints(g, 1).back(), domain)) << flomen::SeriesPoints(g, 1).back();
}

}  // namespace
