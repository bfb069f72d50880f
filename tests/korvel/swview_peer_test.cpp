// The switch view on the simulated switch (snmpsim, fixture simnet) under
// the null host, on the manual clock: korvel starts on "-n127.0.0.11" with
// the switch, its four hub agents and a station in the device store (added
// with the plenor tool as a child process); the switch document collects
// the topology (4 rows) and the show-nodes table (600 rows in more than one
// reply block, none lost), names and classifies the ports, opens one
// statistics pop-up whose blocks reach the list pane, and plots the first
// port in both graphs. Validate with Yes clears everything and the next
// configuration job collects again, without doubling a node.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "include/flomen.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "korvel/graphvw.h"
#include "korvel/listview.h"
#include "korvel/swdoc.h"
#include "korvel/viewdoc.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/common/simclock.h"
#include "tests/korvel/korveltest.h"
#include "tests/korvel/plenortool.h"

namespace {

using korveltest::KorvelFixture;
using korveltest::Plenor;

class SwitchViewOnTheSwitch : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    WriteCorvanIni(port);
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    const std::string dir = suite_.dir();
    ASSERT_EQ(Plenor({"add", "127.0.0.11", "--name", "sw24-lab", "--timeout", "3000"}, dir, "public\nprivate\n"), 0);
    for (int h = 1; h <= 4; ++h) {
      const std::string n = std::to_string(20 + h);
      ASSERT_EQ(Plenor({"add", "127.0.0." + n, "--name", "hub" + n, "--mac", "02:32:47:03:00:0" + std::to_string(h),
                        "--type-name", "Q7HUB"},
                       dir, "public\nprivate\n"),
                0);
    }
    // Station 1 (on port 1) is a known workstation attached directly.
    ASSERT_EQ(Plenor({"add", "127.0.0.101", "--name", "ws-101", "--mac", "02:32:47:00:00:01", "--parent", ""}, dir,
                     "public\nprivate\n"),
              0);
    korvel::ResetPopupIntervals();
    win::UseManualClock(1000);
    // The network's time follows the manual clock (its run clock).
    ASSERT_TRUE(clock_.ok());
    clock_.Set(win::Now());
  }
  CMainFrame* Frame() { return static_cast<CMainFrame*>(app_->m_pMainWnd); }
  CSwitchViewDoc* Doc() { return static_cast<CSwitchViewDoc*>(korvel::Docs().sw); }
  // The configuration job, the trunk list and the switch document's
  // collection (bounded real waits for the agents' answers).
  void RunToCollection(int trunks) {
    // The manual clock moves only while no request of either client is out,
    // so every answer arrives before its time-out.
    auto idle = [] { return snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0; };
    for (int i = 0; i < 60 && Frame() && Frame()->m_nTrunkComplete < trunks; ++i) {
      win::PumpUntil(idle, 8000);
      if (Frame() && Frame()->m_nTrunkComplete < trunks) clock_.Advance(500);
    }
    ASSERT_NE(Frame(), nullptr) << (BoxTexts().empty() ? "closed" : BoxTexts()[0]);
    ASSERT_GE(Frame()->m_nTrunkComplete, trunks) << "no trunk list";
    ASSERT_TRUE(win::PumpUntil([&] { return Doc() && Doc()->m_dwPopup != 0; }, 20000))
        << "no collection" << (BoxTexts().empty() ? "" : ": " + BoxTexts()[0]);
  }
  std::string Text(int entry, le::Field f) { return std::string(le::get_text(Doc()->Record(entry), f)); }
  int EntryOf(const char* port) {
    return Doc()->FindPort("127.0.0.11", "1", port);
  }

  corvan::test::SimClock clock_;
};

TEST_F(SwitchViewOnTheSwitch, CollectsClassifiesOpensItsPopupAndPlotsTheFirstPort) {
  app_->m_lpCmdLine = "-n127.0.0.11";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NE(Doc(), nullptr);
  ASSERT_NO_FATAL_FAILURE(RunToCollection(1));
  EXPECT_TRUE(BoxTexts().empty()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);

  // Ports 1-18 and 21-24, in slot and port order; every node once.
  CSwitchViewDoc* doc = Doc();
  ASSERT_EQ(doc->EntryCount(), 22);
  int addrNodes = 0, macNodes = 0, previous = 0;
  for (int i = 0; i < doc->EntryCount(); ++i) {
    addrNodes += static_cast<int>(le::get(doc->Entry(i), devent::wAddrCount));
    macNodes += static_cast<int>(le::get(doc->Entry(i), devent::wMacCount));
    const int port = std::atoi(Text(i, devrec::szPort).c_str());
    EXPECT_GT(port, previous);
    previous = port;
  }
  EXPECT_EQ(addrNodes, 4) << "the topology rows";
  EXPECT_EQ(macNodes, 601) << "the show-nodes rows (600 stations and the maker's device), none lost between the blocks";

  struct Case {
    const char* port;
    const char* type;
    const char* name;  // FindPortInfo 100
    const char* addr;
  } cases[] = {
      {"3", "SUBNET", "hub21", "127.0.0.21"},        // a hub agent of the topology, named from the store
      {"21", "SUBNET", "hub24", "127.0.0.24"},       // the hub behind the uplink
      {"1", "SUBNET", "ws-101", "127.0.0.101"},      // stations only, one known and attached directly
      {"2", "UNKDEV", "", ""},                       // stations the store does not know
      // The trunk: the peer switch's agent (not in the store: no name).
      {"23", "TRUNK", "127.0.0.14", "127.0.0.14"},
      {"24", "TRUNK", "127.0.0.14", "127.0.0.14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port ") + c.port);
    const int i = EntryOf(c.port);
    ASSERT_GE(i, 0);
    EXPECT_EQ(Text(i, devrec::szType), c.type);
    char out[64] = {};
    WORD nodes = 0;
    ASSERT_EQ(doc->FindPortInfo("127.0.0.11", "1", c.port, PI_NAME, out, &nodes), 1);
    if (*c.name) {
      EXPECT_EQ(std::string(out), c.name);
    }
    ASSERT_EQ(doc->FindPortInfo("127.0.0.11", "1", c.port, PI_ADDR, out, &nodes), 1);
    EXPECT_EQ(std::string(out), c.addr);
    EXPECT_GT(nodes, 0);
  }
  EXPECT_EQ(Text(EntryOf("23"), devrec::szNode), "023247020000") << "the peer's identifier as node name";
  EXPECT_EQ(le::get(doc->Record(EntryOf("23")), devrec::wTrunk), 1u);

  // The pop-up's descriptor as the library received it.
  const BYTE* d = korvel::LastPopupDesc();
  DWORD id1 = 0, id2 = 0, id3 = 0;
  Frame()->m_pAgentSrv->vGetProfileIds(&id1, &id2, &id3);
  EXPECT_EQ(le::get(d, popupdesc::hwndOwner), Frame()->GetSafeHwnd().raw());
  EXPECT_NE(le::get(d, popupdesc::dwCallback), 0u);
  EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(d, popupdesc::addr.offset)), "127.0.0.11");
  EXPECT_EQ(le::get(d, popupdesc::dwProfileId1), id1);
  EXPECT_EQ(le::get(d, popupdesc::dwProfileId3), id3);
  EXPECT_EQ(le::get(d, popupdesc::wKind), POPUP_KIND_STATS);
  EXPECT_EQ(le::get(d, popupdesc::wTimeout), 3000u);
  EXPECT_EQ(le::get_text(d, popupdesc::szReadCommunity), "public");
  EXPECT_EQ(le::get_text(d, popupdesc::szFile), "korvel.ini");
  EXPECT_EQ(le::get(d, popupdesc::wStyle1), 1u);
  EXPECT_EQ(le::get(d, popupdesc::wStyle2), 4096u);
  EXPECT_EQ(le::get(d, popupdesc::wStyle3), 4096u);
  EXPECT_EQ(le::get(d, popupdesc::wStyle4), 0u);

  // One statistics pop-up and the two graphs, each holding port 1.
  EXPECT_EQ(flomen::LivePopups(), 3u);
  auto* graph = static_cast<CGraphView*>(doc->m_pGraphView);
  ASSERT_NE(graph, nullptr);
  for (WORD key : {1, 2}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(graph->SeriesCount(key), 1);
    EXPECT_NE(graph->GraphHandle(key), 0u);
  }
  EXPECT_EQ(doc->m_dwGraph, graph->GraphHandle(1)) << "the second handle is kept";
  EXPECT_EQ(le::get(graph->Slots() + graphslot::kSeriesAt, graphslot::wPort), 1u);
  EXPECT_EQ(graph->CurrentSlot(), 1) << "the utilisation graph, made second, is shown";

  // The pop-up's blocks reach the list pane.
  auto* list = doc->m_pListView;
  ASSERT_NE(list, nullptr);
  for (int i = 0; i < 30 && list->StatsBlocks() == 0; ++i) {
    clock_.Advance(1000);
    win::PumpUntil([] { return snmpcli::OpenRequests() == 0; }, 5000);
    win::PumpMessages();
  }
  EXPECT_GT(list->ConfigBlocks(), 0);
  EXPECT_GT(list->StatsBlocks(), 0);
  // The list: the switch's 24 ports with the document's names and the trunks.
  ASSERT_EQ(list->GetRowCount(), 24);
  auto cell = [&](int port, LONG col) {
    char buf[64];
    return std::string(list->GetCellText(port + 1, col, buf, sizeof buf));
  };
  for (int p = 1; p <= 24; ++p) {
    char label[16];
    std::snprintf(label, sizeof label, "S01 P%02d", p);
    EXPECT_EQ(cell(p, 1), label);
  }
  const struct {
    int port;
    const char *name, *speed;
  } rows[] = {{1, "ws-101", "10"},         {3, "hub21", "10"},          {19, "Unconnected", "10"},
              {20, "Unconnected", "10"},   {21, "hub24", "100"},        {23, nullptr, "100 (Trunk)"},
              {24, nullptr, "100 (Trunk)"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.port);
    if (r.name) {
      EXPECT_EQ(cell(r.port, 3), r.name);
    }
    EXPECT_EQ(cell(r.port, 6), r.speed);
  }

  // Validate, Yes: the pop-up goes, the next job collects again.
  const DWORD before = doc->m_dwPopup;
  win::TheNullHost().QueueAnswer(IDYES);
  Frame()->SendMessage(WM_COMMAND, ID_CFG_VALIDATE);
  EXPECT_EQ(doc->m_dwPopup, 0u);
  EXPECT_EQ(flomen::PopupWindow(before), HWND{});
  const int trunks = Frame()->m_nTrunkComplete;
  ASSERT_NO_FATAL_FAILURE(RunToCollection(trunks + 1));
  EXPECT_EQ(flomen::LivePopups(), 3u);
  EXPECT_EQ(Doc()->EntryCount(), 22);
  macNodes = 0;
  for (int i = 0; i < Doc()->EntryCount(); ++i) macNodes += static_cast<int>(le::get(Doc()->Entry(i), devent::wMacCount));
  EXPECT_EQ(macNodes, 601);

  Frame()->PostMessage(WM_CLOSE);
  win::PumpMessages();
  app_->m_pMainWnd = nullptr;
  app_->ExitInstance();
  EXPECT_EQ(flomen::LivePopups(), 0u);
  EXPECT_EQ(korvel::Docs().sw, nullptr);
}

}  // namespace
