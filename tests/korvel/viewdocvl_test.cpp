// The domain and community documents' own logic under the null host, on
// the shipped lvgil.ini: the device table built from the topology engine's
// domain data (MAC and address nodes, the segment ids), the report flags
// the domain list asks, the checks of change replies with their boxes, and
// the status texts of the load balance phases.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "include/flomen.h"
#include "korvel/graphvw.h"
#include "korvel/maputil.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

// A text that does not parse marks the test as failed but does not stop it; the caller then goes
// on with whatever address is in the zeroed struct.
NETADDR Addr(const char* text) {
  NETADDR a{};
  EXPECT_TRUE(bTextToAddr(&a, text));
  return a;
}

// A block of change rows: (id, last change) each.
HGLOBAL ChangeRows(const std::vector<std::pair<DWORD, DWORD>>& rows) {
  // Room for at least one row is asked, so an empty list still gives a block that can be locked.
  // The caller owns the block and frees it with vFreeBlock.
  const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(std::max<std::size_t>(rows.size(), 1) * chgrow::kSize));
  win::GlobalLockGuard g(h);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    le::put(g.data() + i * chgrow::kSize, chgrow::dwId, rows[i].first);
    // The change count is the same 3 in each row, so the steps of a test differ by id and last
    // change alone.
    le::put(g.data() + i * chgrow::kSize, chgrow::dwChanges, 3);
    le::put(g.data() + i * chgrow::kSize, chgrow::dwLast, rows[i].second);
  }
  return h;
}

class DomainDocTest : public KorvelFixture {
 protected:
  // Counts the boxes shown so far whose text begins with the given string. The count runs over the
  // whole test, so expected values in a step table are running totals, not boxes per step.
  int Boxes(const std::string& code) const {
    int n = 0;
    for (const std::string& t : BoxTexts()) n += t.rfind(code, 0) == 0 ? 1 : 0;
    return n;
  }
  // Domain data as the engine copies it: three ports on two switches.
  DOMAINDATA* Data() {
    // The struct and the blocks hung on it are handed over by raw pointer; the test passes them to
    // BuildDeviceTable and frees nothing itself.
    auto* d = new DOMAINDATA;
    std::snprintf(d->szDomain, sizeof d->szDomain, "production");
    d->wPorts = 3;
    // Counts and handles are written below just for ports that have nodes or hubs. Port 14 has
    // neither, so its zero counts rely on the block starting out zeroed.
    d->hRows = hAllocBlock(UT_BLOCK_FLAGS, 3 * vtrow::kSize);
    win::GlobalLockGuard rows(d->hRows);
    struct Port {
      const char* sw;
      WORD port;
      std::vector<BYTE> macs;  // last byte of each node MAC
      std::vector<std::pair<const char*, DWORD>> hubs;
    } ports[] = {{"127.0.0.11", 13, {1, 2}, {{"127.0.0.21", 600012}}},
                 {"127.0.0.11", 14, {}, {}},
                 {"127.0.0.14", 5, {}, {{"127.0.0.23", 7}, {"127.0.0.26", 8}}}};
    for (std::size_t i = 0; i < 3; ++i) {
      BYTE* r = rows.data() + i * vtrow::kSize;
      corvan::WriteAddr(r, vtrow::agent.offset, Addr(ports[i].sw));
      le::put(r, vtrow::wSlot, 1);
      le::put(r, vtrow::wPort, ports[i].port);
      if (!ports[i].macs.empty()) {
        // Node entries are 8 bytes apart with the MAC in the first 6, so the second MAC starts at
        // byte 8.
        const HGLOBAL n = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(8 * ports[i].macs.size()));
        win::GlobalLockGuard g(n);
        for (std::size_t k = 0; k < ports[i].macs.size(); ++k) {
          // With last byte 1 this is the MAC that the device table later shows as "023247000001".
          const BYTE mac[6] = {0x02, 0x32, 0x47, 0x00, 0x00, ports[i].macs[k]};
          std::memcpy(g.data() + 8 * k, mac, 6);
        }
        le::put(r, vtrow::wNodes, static_cast<DWORD>(ports[i].macs.size()));
        // The row keeps the raw handle as a number. The guard unlocks the node block at the end of
        // this scope, but the block itself must live on for whoever reads the row.
        le::put(r, vtrow::hNodes, n.raw());
      }
      if (!ports[i].hubs.empty()) {
        const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(vthub::kSize * ports[i].hubs.size()));
        win::GlobalLockGuard g(h);
        for (std::size_t k = 0; k < ports[i].hubs.size(); ++k) {
          corvan::WriteAddr(g.data() + k * vthub::kSize, vthub::addr.offset, Addr(ports[i].hubs[k].first));
          le::put(g.data() + k * vthub::kSize, vthub::dwSegmentId, ports[i].hubs[k].second);
        }
        le::put(r, vtrow::wHubAgents, static_cast<DWORD>(ports[i].hubs.size()));
        le::put(r, vtrow::hHubAgents, h.raw());
      }
    }
    d->wSwitches = 2;
    // The switch block is a header holding the count, then one entry per switch from kEntriesAt
    // on. Its count and wSwitches must agree with the two addresses written here, which are the
    // distinct switches of the three ports.
    d->hSwitches = hAllocBlock(UT_BLOCK_FLAGS, vtswitch::kEntriesAt + 2 * vtswitch::kSize);
    win::GlobalLockGuard s(d->hSwitches);
    le::put(s.data(), vtswitch::wCount, 2);
    corvan::WriteAddr(s.data() + vtswitch::kEntriesAt, vtswitch::agent.offset, Addr("127.0.0.11"));
    corvan::WriteAddr(s.data() + vtswitch::kEntriesAt + vtswitch::kSize, vtswitch::agent.offset, Addr("127.0.0.14"));
    return d;
  }
};

TEST_F(DomainDocTest, TheDeviceTableCarriesEachPortsNodesAndHubAgents) {
  const NETADDR start = Addr("127.0.0.11");
  CVlanViewDoc doc("production", &start);
  doc.Attach(0);
  EXPECT_EQ(le::get(doc.State(), vlanstate::wPeriod), 60u);
  // With a period of 60, a counter of 59 needs one more tick to come due.
  EXPECT_EQ(le::get(doc.State(), vlanstate::wPollTicks), 59u) << "the first poll tick sends";
  // The answer is the number of ports in the table; the lookups below make no sense without them,
  // so the test stops here on a mismatch.
  ASSERT_EQ(doc.BuildDeviceTable(Data()), 3);

  // Ports are looked up by switch address, slot and port, all as text; a negative index means not
  // found and must not reach Entry or Record.
  const int p13 = doc.FindPort("127.0.0.11", "1", "13");
  ASSERT_GE(p13, 0);
  const BYTE* e = doc.Entry(p13);
  ASSERT_EQ(le::get(e, devent::wMacCount), 2u);
  {
    // The entry stores the list's handle in a wider field, so it is narrowed to a WORD before it
    // can be locked as a handle again.
    win::GlobalLockGuard macs(HGLOBAL{static_cast<WORD>(le::get(e, devent::hMacList))});
    EXPECT_EQ(le::get_text(macs.data(), macnode::szMac), "023247000001");
    EXPECT_EQ(le::get_text(macs.data() + macnode::kSize, macnode::szMac), "023247000002");
  }
  EXPECT_EQ(le::get_text(doc.Record(p13), devrec::szMac), "023247000001") << "the first MAC";
  ASSERT_EQ(le::get(e, devent::wAddrCount), 1u);
  {
    win::GlobalLockGuard hubs(HGLOBAL{static_cast<WORD>(le::get(e, devent::hAddrList))});
    EXPECT_EQ(le::get_text(hubs.data(), addrnode::szAddr), "127.000.000.021");
    EXPECT_EQ(le::get(hubs.data(), addrnode::dwValue), 600012u) << "the hub's segment id";
  }
  const int p5 = doc.FindPort("127.0.0.14", "1", "5");
  ASSERT_GE(p5, 0);
  EXPECT_EQ(le::get(doc.Entry(p5), devent::wAddrCount), 2u);
  EXPECT_EQ(le::get(doc.Entry(p5), devent::wMacCount), 0u);
  const NETADDR chosen = corvan::ReadAddr(doc.Record(p5), devrec::addr.offset);
  EXPECT_EQ(corvan::AddrText(chosen), "127.0.0.23") << "the first agent stands for the port";
  const int p14 = doc.FindPort("127.0.0.11", "1", "14");
  ASSERT_GE(p14, 0);
  // Neither count can be negative, so a sum of 0 proves both are 0: a port without nodes or hubs
  // still gets its row.
  EXPECT_EQ(le::get(doc.Entry(p14), devent::wAddrCount) + le::get(doc.Entry(p14), devent::wMacCount), 0u);

  // The domain list's questions: each switch delivers for the first time
  // once; every switch has when both have.
  const NETADDR a = Addr("127.0.0.11"), b = Addr("127.0.0.14"), other = Addr("127.0.0.99");
  struct Ask {
    const NETADDR* agent;
    // The order of the questions matters, since asking LV_REPORTED_FIRST changes the document. The
    // first switch gets 1, then 0; ALL stays 0 until the second switch has asked too, and then
    // answers 1 even for an address outside the domain, which never counted as a switch itself.
    int what, answer;
  } asks[] = {{&a, LV_REPORTED_FIRST, 1},   {&a, LV_REPORTED_FIRST, 0}, {&a, LV_REPORTED_ALL, 0},
              {&other, LV_REPORTED_FIRST, 0}, {&other, LV_REPORTED_ALL, 0}, {&b, LV_REPORTED_FIRST, 1},
              {&b, LV_REPORTED_ALL, 1},        {&other, LV_REPORTED_ALL, 1}};
  for (const Ask& q : asks) {
    SCOPED_TRACE(corvan::AddrText(*q.agent) + " " + std::to_string(q.what));
    EXPECT_EQ(doc.SwitchReported(q.agent, q.what), q.answer);
  }
}

TEST_F(DomainDocTest, ChangeRepliesShowLv032OnceForAChangeOfANonzeroValue) {
  const NETADDR start = Addr("127.0.0.11");
  CVlanViewDoc doc("production", &start);
  BYTE* st = doc.State();
  struct Step {
    const char* what;
    DWORD domain;  // the document's domain id
    std::vector<std::pair<DWORD, DWORD>> rows;
    // Stands in for a box still on the screen: the new value is recorded but no second box comes
    // up.
    WORD boxOpen;
    // The steps build on each other, so this is the value left after the step, whether or not the
    // step's rows touched it. Row {1, 99}, {3, 5} leaves 720000 for domain 2.
    DWORD last;
    int boxes;
  } steps[] = {
      {"no domain id yet: nothing", 0, {{2, 500}}, 0, 0, 0},
      {"the first value is recorded", 2, {{1, 360000}, {2, 720000}}, 0, 720000, 0},
      {"a reply without the domain's row is ignored", 2, {{1, 99}, {3, 5}}, 0, 720000, 0},
      {"the same value", 2, {{2, 720000}}, 0, 720000, 0},
      {"0 is recorded", 2, {{2, 0}}, 0, 0, 0},
      {"a value after 0 is only recorded", 2, {{2, 800000}}, 0, 800000, 0},
      {"a change", 2, {{1, 1}, {2, 900000}}, 0, 900000, 1},
      {"a change while the box is up", 2, {{2, 950000}}, 1, 950000, 1},
      {"a change again", 2, {{2, 990000}}, 0, 990000, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    le::put(st, vlanstate::dwDomainId, s.domain);
    // Set anew before each reply, so a step does not depend on what the previous one left in the
    // flag.
    le::put(st, vlanstate::wBoxOpen, s.boxOpen);
    const HGLOBAL rows = ChangeRows(s.rows);
    doc.CheckChanges(static_cast<WORD>(s.rows.size()), rows);
    // The rows still belong to the test after the check, so they are freed here in each step.
    vFreeBlock(rows);
    EXPECT_EQ(le::get(st, vlanstate::dwLastChange), s.last);
    // From 800000 to 900000 makes box one; 950000 arrives with the box up and adds none; 990000 is
    // then compared with 950000 and makes box two.
    EXPECT_EQ(Boxes("LV-032: Detected domain change.\nPlease validate Domain View."), s.boxes);
  }
}

TEST_F(DomainDocTest, EachLoadBalancePhaseHasItsStatusText) {
  const NETADDR start = Addr("127.0.0.11");
  CVlanViewDoc doc("production", &start);
  // The index is the phase number. Phases 4 and 8 share a text, and 9, past the last known phase,
  // falls back to the same "Unknown" as 0.
  const char* want[] = {"Unknown",
                        "Detection Phase...",
                        "Getting Configuration...",
                        "Analysis Phase...",
                        "Analyzing - Traffic Matrix Available",
                        "Balancing...",
                        "Recommendation Available",
                        "Completed",
                        "Analyzing - Traffic Matrix Available",
                        "Unknown"};
  for (int phase = 0; phase <= 9; ++phase) {
    SCOPED_TRACE(phase);
    doc.PhaseChanged(phase);
    EXPECT_EQ(doc.m_strStatus, want[phase]);
  }
  // Without the traffic and recommendation sheets no fill succeeded.
  EXPECT_EQ(doc.m_wTrafficFilled, 0);
  // The loop passed through the phases that announce a traffic matrix and a recommendation, yet
  // both flags stay 0, and asking for the traffic sheet directly answers 0 as well.
  EXPECT_EQ(doc.m_wRecommendFilled, 0);
  EXPECT_EQ(doc.ShowTraffic(1), 0);
}

TEST_F(DomainDocTest, CommunityChangesShowLv031ForANewCountAMissingIdOrAnotherValue) {
  const NETADDR start = Addr("127.0.0.11");
  CCommunityViewDoc doc(&start);
  EXPECT_EQ(le::get(doc.State(), commstate::wPeriod), 30u);
  const char* box = "LV-031: Detected configuration changes in switch community.\nPlease validate Community View.";
  struct Step {
    const char* what;
    std::vector<std::pair<DWORD, DWORD>> rows;
    // Unlike the domain check, rows are compared with the whole kept set, so a different count or
    // an unknown id is a change by itself.
    WORD boxOpen;
    int boxes;
  } steps[] = {
      {"the first rows are kept", {{1, 360000}, {2, 720000}, {3, 0}}, 0, 0},
      {"the same rows", {{1, 360000}, {2, 720000}, {3, 0}}, 0, 0},
      {"a 0 is taken over, no change", {{1, 360000}, {2, 0}, {3, 0}}, 0, 0},
      {"a value after the 0, no change", {{1, 360000}, {2, 730000}, {3, 0}}, 0, 0},
      {"another nonzero value", {{1, 370000}, {2, 730000}, {3, 0}}, 0, 1},
      {"a new row count", {{1, 370000}, {2, 730000}}, 0, 2},
      {"a missing id", {{1, 370000}, {4, 730000}}, 0, 3},
      {"a change while the box is up", {{1, 380000}, {4, 730000}}, 1, 3},
      {"that change was kept", {{1, 380000}, {4, 730000}}, 0, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    le::put(doc.State(), commstate::wBoxOpen, s.boxOpen);
    const HGLOBAL rows = ChangeRows(s.rows);
    doc.CheckChanges(static_cast<WORD>(s.rows.size()), rows);
    vFreeBlock(rows);
    // Id 2 going 720000, 0, 730000 stays silent because one side of each comparison is 0; id 1
    // going from 360000 to 370000 makes the first box. The last step repeats 380000 without a new
    // box, which proves the value was stored while the box was up.
    EXPECT_EQ(Boxes(box), s.boxes);
  }
}

TEST_F(DomainDocTest, AFailedCollectionShowsFailedAndLv022) {
  const NETADDR start = Addr("127.0.0.11");
  CVlanViewDoc doc("production", &start);
  doc.Attach(0);
  doc.CollectionCallback(1);
  EXPECT_EQ(doc.m_strStatus, "Failed");
  // Comparing the whole list also proves that no other box was shown.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LV-022: Cannot get switch information.\n\nApplication will terminate."});
  // After the failure the table is empty, and a popup asked for row 0 must answer 0 rather than
  // reach for a missing row.
  EXPECT_EQ(doc.EntryCount(), 0);
  EXPECT_EQ(doc.Popup(0), 0u);
}

// The community graph's pane, its descriptor open to the test.
class CTestCommunityGraph : public CCommunityGraphView {
 public:
  using CGraphView::FillDescriptor;
};

TEST_F(DomainDocTest, TheCommunityGraphTakesNumberedSeriesAndFedValues) {
  ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("swdomain.ini"));
  // The write community given here is what the descriptor must carry below, though the
  // FillDescriptor call does not pass it.
  AddDevice("127.0.0.11", "sw24-lab", "public", "sw-write", 3000);
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  auto* view = new CTestCommunityGraph;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, frame, 8255));
  const NETADDR sw = Addr("127.0.0.11");

  // The descriptor of a numbered series.
  BYTE d[popupdesc::kSize];
  view->FillDescriptor(d, frame, 1, &sw, 0, 102, "production", true);
  EXPECT_EQ(le::get(d, popupdesc::bSlot), 1u);
  // The series number travels in the port field: 102 is passed as the number and comes out as
  // bPort.
  EXPECT_EQ(le::get(d, popupdesc::bPort), 102u);
  EXPECT_EQ(le::get(d, popupdesc::wKind), POPUP_KIND_GRAPH);
  EXPECT_EQ(le::get(d, popupdesc::wStyle1), 3u);
  EXPECT_EQ(le::get(d, popupdesc::wStyle2), 0x8060u);
  EXPECT_EQ(le::get(d, popupdesc::wStyle3), 0x2300u);
  EXPECT_EQ(le::get(d, popupdesc::wStyle4), 1u);
  EXPECT_EQ(le::get_text(d, popupdesc::szFile), "swdomain.ini");
  EXPECT_EQ(le::get_text(d, popupdesc::szLabel), "production");
  EXPECT_EQ(le::get_text(d, popupdesc::szWriteCommunity), "sw-write");
  EXPECT_EQ(le::get(d, popupdesc::dwProfileId1), 0u);
  EXPECT_EQ(le::get(d, popupdesc::dwProfileId3), 0u);

  int series = -2;
  // Feeding a value before any graph exists must be refused with 0, even with a null handle.
  EXPECT_EQ(view->PutGraphValue(HGLOBAL{}, 0), 0) << "no current graph";
  const DWORD g = view->AddDomainGraph(frame, 1, &sw, 1, 1, "sw24-lab", &series);
  // 0, -1 and a refusal code all mean that there is no graph; the handle is compared and read from
  // below, so the test stops without one.
  ASSERT_FALSE(g == 0 || g == static_cast<DWORD>(-1) || flomen::IsRefused(g));
  EXPECT_EQ(series, 0);
  EXPECT_EQ(view->AddDomainGraph(frame, 1, &sw, 1, 2, "second graph", &series), static_cast<DWORD>(-1))
      << "one graph slot";
  EXPECT_EQ(series, -1);
  // Series are told apart by their number alone; the entry's index comes out.
  const NETADDR other = Addr("127.0.0.14");
  // The fourth argument is 2 for a series added to the existing graph, where 1 asked for a new
  // one. Success returns the same graph handle, and number 102 lands at index 1.
  EXPECT_EQ(view->AddDomainGraph(frame, 1, &other, 2, 102, "production", &series), g);
  EXPECT_EQ(series, 1);
  // Number 102 is taken already, and the different switch address does not make it a new series,
  // so the index comes back as -1.
  EXPECT_EQ(view->AddDomainGraph(frame, 1, &sw, 2, 102, "production", &series), static_cast<DWORD>(-1));
  EXPECT_EQ(series, -1);
  // Numbers 103 to 105 take indexes 2 to 4, which fills the graph with five series.
  for (int n = 103; n <= 105; ++n) EXPECT_EQ(view->AddDomainGraph(frame, 1, &sw, 2, n, "d", &series), g);
  EXPECT_EQ(series, 4);
  EXPECT_EQ(view->AddDomainGraph(frame, 1, &sw, 2, 106, "sixth", &series), static_cast<DWORD>(-1));
  // The duplicate and the sixth series each show a box, in that order; the refused second graph
  // showed none.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"LV-011: Graph already exists.",
                                                  "LV-009: Cannot add more graphs to display.\nPlease delete before adding."}));
  // Slot 0 is recorded for every series.
  for (std::size_t e = 0; e < graphslot::kMaxSeries; ++e)
    EXPECT_EQ(le::get(view->Slots() + graphslot::kSeriesAt + e * graphslot::kSeriesSize, graphslot::wSlot), 0u);

  view->ShowGraph(1);
  CString caption;
  view->GetWindowText(caption);
  EXPECT_STREQ(caption, "Switch/Domain Packet Received Rate");
  const HGLOBAL value = hAllocBlock(UT_BLOCK_FLAGS, 80);
  {
    win::GlobalLockGuard v(value);
    // The value is the first DWORD of the block. Stored as unsigned, -7 must come back as -7 and
    // not as 4294967289, so the graph reads it as signed.
    le::wr32(v.data(), 0, static_cast<DWORD>(-7));
  }
  // The 1 is the entry index that AddDomainGraph gave out, not the series number, so the point
  // goes to series 102 and index 0 stays empty.
  EXPECT_EQ(view->PutGraphValue(value, 1), 1);
  vFreeBlock(value);
  EXPECT_EQ(flomen::SeriesPoints(g, 1), std::vector<double>{-7});
  EXPECT_TRUE(flomen::SeriesPoints(g, 0).empty());
  frame->DestroyWindow();
  // The frame is gone by now, so the application must not keep a pointer to it for what runs after
  // this test.
  app_->m_pMainWnd = nullptr;
}

}  // namespace
