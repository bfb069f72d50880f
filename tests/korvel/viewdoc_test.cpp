// The device documents' records and the switch view's graph pane under the
// null host, on real files (lvgil.ini, korvel.ini, recorder.ini, the device
// store) and the real pop-up library: the poll interval table, the device
// table's order, the address that stands for a port, the port look-ups,
// the classification of ports from the store and korvel.ini, and the graph
// view's bookkeeping of graphs and series.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/flomen.h"
#include "include/tolmir.h"
#include "korvel/dceng.h"
#include "korvel/graphvw.h"
#include "korvel/listview.h"
#include "korvel/maputil.h"
#include "korvel/objset.h"
#include "korvel/viewdoc.h"
#include "platform/win/profile.h"
#include "platform/win/atom.h"
#include "platform/win/procinst.h"
#include "tests/korvel/framejob.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;
using korveltest::Result;

// A device document without collection of its own.
class TestDoc : public CDeviceViewDoc {
 public:
  explicit TestDoc(const char* addr, WORD kind = DOC_SWITCH) : CDeviceViewDoc(kind, nullptr) {
    bTextToAddr(&m_addr, addr);
    m_pPool = new CGrowArray(devrec::kSize);
  }
  int RefreshViews() override { return 1; }
  int Validate(int) override { return 1; }
  int OnCollectionDone() override { return 1; }
  // A row as the engine adds it; the entry's index afterwards.
  int Add(const char* slot, const char* port, const char* addr, const char* mac) {
    BYTE* rec = m_pPool->NewRecord();
    CDCEng::Insert(this, "127.0.0.11", slot, port, addr, mac, rec);
    return FindPort("127.0.0.11", slot, port);
  }
  std::string Rec(int i, le::Field f) { return std::string(le::get_text(Record(i), f)); }
};

// A list pane with one selected row (or none) of the given texts.
class RowList : public CListView {
 public:
  long GetSelectedRow() const override { return row; }
  int GetRowText(long r, std::string* addr, std::string* name, std::string* slot, std::string* port) override {
    if (r != row || r < 0) return 0;
    if (addr) *addr = addrText;
    if (name) *name = nameText;
    if (slot) *slot = slotText;
    if (port) *port = portText;
    return 1;
  }
  using CListView::GetRowText;
  long row = -1;
  std::string addrText, nameText, slotText, portText;
};

// A graph pane that records what the document asks of it.
class GraphLog : public CGraphView {
 public:
  struct Call {
    char what;  // 'A' added, 'R' removed
    WORD key;
    std::string addr;
    int mode, slot, port;
    std::string title;
  };
  DWORD AddGraph(CWnd*, WORD key, const NETADDR* addr, int mode, int slot, int port, const char* title) override {
    calls.push_back({'A', key, corvan::AddrText(*addr), mode, slot, port, title});
    return 1;
  }
  int RemoveSeries(WORD key, const NETADDR* addr, int slot, int port) override {
    calls.push_back({'R', key, corvan::AddrText(*addr), 0, slot, port, ""});
    return 1;
  }
  void ShowGraph(WORD key) override { shown.push_back(key); }
  std::vector<Call> calls;
  std::vector<WORD> shown;
};

class ViewDocTest : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("recorder.ini"));
    korvel::ResetPopupIntervals();
    tolmir::SetLockWaitMs(0);
  }
  void TearDown() override {
    korvel::ResetPopupIntervals();
    tolmir::SetLockWaitMs(tolmir::kDefaultLockWaitMs);
    KorvelFixture::TearDown();
  }
  void SetPoll(const char* value) {
    WritePrivateProfileString("General", "SWSTAT_POLL", value, (suite_.dir() + "/lvgil.ini").c_str());
    korvel::ResetPopupIntervals();
  }
  void AddStore(const char* addr, const char* name, const char* mac, const char* typeName) {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, addr));
    d.name = name;
    d.read_community = "public";
    d.write_community = "private";
    plenor::Mac m{};
    ASSERT_TRUE(plenor::ParseMac(mac, m.data()));
    d.mac = m;
    d.type_name = typeName;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
};

TEST_F(ViewDocTest, PopupIntervalFollowsSwstatPollPairs) {
  struct Case {
    const char* value;
    WORD items;
    WORD interval;
  } cases[] = {
      {"", 1, 120},    {"", 100, 120},   {"", 101, 120},
      {"10,60,50,120,200,300", 10, 60},  {"10,60,50,120,200,300", 11, 120},
      {"10,60,50,120,200,300", 50, 120}, {"10,60,50,120,200,300", 51, 300},
      {"10,60,50,120,200,300", 200, 300}, {"10,60,50,120,200,300", 201, 120},
      // Tokens after the sixth have no place.
      {"10,60,50,120,200,300,400,30", 300, 120},
      {"10,60,50,120,200,300,400,30", 5, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " over " + std::to_string(c.items));
    SetPoll(c.value);
    EXPECT_EQ(PopupInterval(c.items), c.interval);
  }
}

TEST_F(ViewDocTest, TableKeepsSlotAndPortOrderAsNumbers) {
  TestDoc doc("127.0.0.11");
  doc.Add("2", "3", nullptr, "023247000001");
  doc.Add("9", "1", nullptr, "023247000002");
  doc.Add("10", "1", nullptr, "023247000003");
  doc.Add("2", "1", nullptr, "023247000004");
  doc.Add("2", "3", "127.0.0.30", "023247000005");  // joins the entry of slot 2 port 3
  ASSERT_EQ(doc.EntryCount(), 4);
  const char* order[][2] = {{"2", "1"}, {"2", "3"}, {"9", "1"}, {"10", "1"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(doc.Rec(i, devrec::szSlot), order[i][0]) << i;
    EXPECT_EQ(doc.Rec(i, devrec::szPort), order[i][1]) << i;
  }
  EXPECT_EQ(le::get(doc.Entry(1), devent::wMacCount), 1u);
  EXPECT_EQ(le::get(doc.Entry(1), devent::wAddrCount), 1u);
  // The key map is rebuilt after each new entry.
  EXPECT_EQ(doc.FindPort("127.0.0.11", "10", "1"), 3);
  EXPECT_EQ(doc.FindPort("127.0.0.11", "1", "10"), -1);
}

TEST_F(ViewDocTest, AnAddressSeenOnManyPortsDoesNotStandForOneOfItsOwn) {
  TestDoc doc("127.0.0.11");
  // 10.0.0.1 (a router) is seen on ports 1 to 4; port 1 also has 10.0.0.7.
  for (const char* port : {"1", "2", "3", "4"}) doc.Add("1", port, "10.0.0.1", "020000000001");
  doc.Add("1", "1", "10.0.0.7", "020000000007");
  doc.ChooseAddresses();
  EXPECT_EQ(doc.Rec(0, devrec::szAddr), "10.0.0.7");
  EXPECT_EQ(doc.Rec(1, devrec::szAddr), "10.0.0.1") << "the only address of port 2";
  const NETADDR a = corvan::ReadAddr(doc.Record(0), devrec::addr.offset);
  EXPECT_EQ(corvan::AddrText(a), "10.0.0.7");
}

TEST_F(ViewDocTest, FindPortInfoAnswersByWhat) {
  TestDoc doc("127.0.0.11");
  doc.Add("1", "5", nullptr, "023247000011");
  doc.Add("1", "5", nullptr, "023247000012");
  BYTE* r = doc.Record(0);
  le::put_text(r, devrec::szNode, "node-five");
  le::put_text(r, devrec::szType, "UNKDEV");
  char out[64];
  WORD nodes = 0;
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_NAME, out, &nodes), 1);
  EXPECT_STREQ(out, "node-five") << "no name and no address: the node name";
  EXPECT_EQ(nodes, 2);
  le::put_text(r, devrec::szAddr, "10.1.1.5");
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_NAME, out, nullptr), 1);
  EXPECT_STREQ(out, "10.1.1.5");
  le::put_text(r, devrec::szDevice, "printer");
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_NAME, out, nullptr), 1);
  EXPECT_STREQ(out, "printer");
  // A name longer than the record's 26 bytes loses whole characters only.
  le::put_text(r, devrec::szDevice, "B\xC3\xBCro-Nord--\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_NAME, out, nullptr), 1);
  EXPECT_STREQ(out, "B\xC3\xBCro-Nord--\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  le::put_text(r, devrec::szDevice, "printer");
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_TYPE, out, nullptr), 1);
  EXPECT_STREQ(out, "UNKDEV");
  EXPECT_EQ(doc.FindPortInfo(nullptr, "1", "5", PI_ADDR, out, nullptr), 1);
  EXPECT_STREQ(out, "10.1.1.5");
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_NONE, nullptr, nullptr), 1);
  EXPECT_EQ(doc.FindPortInfo("127.0.0.12", "1", "5", PI_NONE, nullptr, nullptr), 0) << "another switch";
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "6", PI_TYPE, out, nullptr), 0);
  EXPECT_EQ(doc.FindPortInfo("127.0.0.11", "1", "5", PI_TYPE, nullptr, nullptr), 0) << "a text out is needed";
}

TEST_F(ViewDocTest, ClassifyPortsFromTheStoreAndKorvelIni) {
  AddStore("10.2.0.1", "hub-a", "02:32:47:03:00:01", "Q700");   // [DEVICETYPE] holds Q700
  AddStore("10.2.0.2", "box-b", "02:32:47:03:00:02", "ODDBOX");  // ... but not ODDBOX
  {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Vendor v;
    v.prefix = {0x08, 0x00, 0x20};
    v.text = "Workstation";
    ASSERT_EQ(db.SetVendor(v), PL_OK);
  }
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  TestDoc doc("127.0.0.11");
  struct Case {
    const char* port;
    const char* addr;  // an address node, or none
    const char* mac;
    const char* type;
    const char* device;
    const char* more = nullptr;  // a second MAC node first, or the trunk's peer address ("T...")
  } cases[] = {
      {"1", "10.2.0.1", "023247030001", "SUBNET", "hub-a"},  // a segment: named by its address
      {"2", nullptr, "023247030001", "q7 Chassis Hub", "hub-a"},
      {"3", nullptr, "023247030002", "UNKDEV", "box-b"},      // a type korvel.ini does not list
      {"4", nullptr, "0a1b2c000001", "SUBNET", ""},            // the maker's prefix, lower case
      {"5", nullptr, "0A1B2C000002", "SUBNET", ""},            // and upper case
      {"6", nullptr, "080020000001", "Workstation", ""},       // the vendor's type text
      {"7", nullptr, "020000000009", "UNKDEV", ""},
      // Several MACs: the first the store knows as attached directly stands
      // for the port.
      {"8", nullptr, "023247030002", "SUBNET", "box-b", "020000000009"},
      // A trunk without nodes: named by its peer's address.
      {"9", nullptr, nullptr, "TRUNK", "hub-a", "T10.2.0.1"},
  };
  for (const Case& c : cases) {
    if (c.more && c.more[0] != 'T') doc.Add("1", c.port, nullptr, c.more);
    if (c.mac) {
      doc.Add("1", c.port, c.addr, c.mac);
    } else {
      doc.AddPort("127.0.0.11", "1", c.port, nullptr, nullptr);
    }
  }
  doc.ChooseAddresses();
  for (const Case& c : cases) {
    if (!c.more || c.more[0] != 'T') continue;
    BYTE* r = doc.Record(doc.FindPort("127.0.0.11", "1", c.port));
    NETADDR peer{};
    bTextToAddr(&peer, c.more + 1);
    le::put_text(r, devrec::szAddr, c.more + 1);
    corvan::WriteAddr(r, devrec::addr.offset, peer);
    le::put(r, devrec::wTrunk, 1);
  }
  ASSERT_EQ(doc.ClassifyPorts(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port ") + c.port);
    const int i = doc.FindPort("127.0.0.11", "1", c.port);
    ASSERT_GE(i, 0);
    EXPECT_EQ(doc.Rec(i, devrec::szType), c.type);
    EXPECT_EQ(doc.Rec(i, devrec::szDevice), c.device);
  }
  frame->DestroyWindow();
  app_->m_pMainWnd = nullptr;
}

TEST_F(ViewDocTest, ARefusedLockClassifiesNothing) {
  TestDoc doc("127.0.0.11");  // no frame: no device database connection to lock
  doc.Add("1", "1", nullptr, "0a1b2c000001");
  EXPECT_EQ(doc.ClassifyPorts(), 0);
  EXPECT_EQ(doc.Rec(0, devrec::szType), "");
}

// The graph pane on the frame, with the real pop-up library.
TEST_F(ViewDocTest, GraphViewBooksGraphsAndSeries) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  auto* view = static_cast<CGraphView*>(RUNTIME_CLASS(CSwitchGraphView)->CreateObject());
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, frame, 8253));
  NETADDR sw{};
  bTextToAddr(&sw, "127.0.0.11");
  EXPECT_EQ(view->CurrentSlot(), -1);
  view->UpdateCaption();
  CString caption;
  view->GetWindowText(caption);
  EXPECT_STREQ(caption, "Utilization Graph") << "no current graph";
  // Before any DeleteAllGraphs every entry's id is its index.
  for (std::size_t e = 0; e < graphslot::kMaxSeries; ++e)
    EXPECT_EQ(le::get(view->Slots() + graphslot::kSeriesAt + e * graphslot::kSeriesSize, graphslot::wId), e);

  const DWORD g2 = view->AddGraph(frame, 2, &sw, 1, 1, 1, "first");
  const DWORD g1 = view->AddGraph(frame, 1, &sw, 1, 1, 1, "first");
  EXPECT_FALSE(flomen::IsRefused(g1) || flomen::IsRefused(g2) || g1 == 0 || g2 == 0);
  EXPECT_EQ(view->AddGraph(frame, 1, &sw, 1, 1, 2, "third"), static_cast<DWORD>(-1)) << "no slot is free";
  EXPECT_TRUE(BoxTexts().empty());

  for (int port = 2; port <= 5; ++port) EXPECT_EQ(view->AddGraph(frame, 1, &sw, 2, 1, port, "p"), g1);
  EXPECT_EQ(view->SeriesCount(1), 5);
  view->AddGraph(frame, 1, &sw, 2, 1, 6, "sixth");
  view->AddGraph(frame, 1, &sw, 2, 1, 3, "again");
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], "LV-009: Cannot add more graphs to display.\nPlease delete before adding.");
  EXPECT_EQ(BoxTexts()[1], "LV-011: Graph already exists.");
  EXPECT_EQ(view->SeriesCount(1), 5);

  // Removal hands the library the entry's id; the last series stays.
  EXPECT_EQ(view->RemoveSeries(1, &sw, 1, 3), 1);
  EXPECT_EQ(view->SeriesCount(1), 4);
  EXPECT_EQ(view->RemoveSeries(1, &sw, 1, 3), 0) << "gone already";
  EXPECT_EQ(view->RemoveSeries(2, &sw, 1, 1), 0) << "the only series of the error graph";
  EXPECT_EQ(view->SeriesCount(2), 1);

  view->ShowGraph(2);
  view->GetWindowText(caption);
  EXPECT_STREQ(caption, "Error Graph");
  EXPECT_EQ(view->CurrentSlot(), 0);
  view->DeleteAllGraphs();
  EXPECT_EQ(view->CurrentSlot(), -1);
  EXPECT_EQ(flomen::LivePopups(), 0u);
  frame->DestroyWindow();
  app_->m_pMainWnd = nullptr;
}

// A graph the pop-up library refuses (no device address) takes no slot:
// both slots stay for the graphs that follow.
TEST_F(ViewDocTest, ARefusedGraphTakesNoSlot) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  auto* view = static_cast<CGraphView*>(RUNTIME_CLASS(CSwitchGraphView)->CreateObject());
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, frame, 8253));
  NETADDR none{}, sw{};
  bTextToAddr(&sw, "127.0.0.11");
  EXPECT_EQ(view->AddGraph(frame, 1, &none, 1, 1, 1, "nowhere"), 0u);
  EXPECT_EQ(view->GraphHandle(1), 0u);
  EXPECT_EQ(view->SeriesCount(1), 0);
  EXPECT_EQ(flomen::LivePopups(), 0u);
  for (WORD key : {2, 1}) {
    const DWORD h = view->AddGraph(frame, key, &sw, 1, 1, 1, "first");
    EXPECT_TRUE(h != 0 && h != static_cast<DWORD>(-1) && !flomen::IsRefused(h)) << key;
    EXPECT_EQ(view->GraphHandle(key), h);
  }
  EXPECT_EQ(flomen::LivePopups(), 2u);
  frame->DestroyWindow();
  app_->m_pMainWnd = nullptr;
  EXPECT_EQ(flomen::LivePopups(), 0u);
}

// The trunk list marks the port of either end that is this switch's: from
// the "From" end (slot and port of From, the peer of To) and from the "To"
// end (the other way round); a row between two other switches is skipped;
// a trunk port the tables did not list is added; a peer whose agent the
// configuration result does not list keeps an empty address.
TEST_F(ViewDocTest, MarkTrunksFromEitherEnd) {
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  const BYTE own[8] = {0x02, 0x32, 0x47, 0x01, 0x00, 0x00, 0x01, 0x99};   // the byte after 7 is not compared
  const BYTE peer[8] = {0x02, 0x32, 0x47, 0x02, 0x00, 0x00, 0x01, 0x00};  // agent 127.0.0.14
  const BYTE far[8] = {0x02, 0x32, 0x47, 0x05, 0x00, 0x00, 0x01, 0x00};   // no agent listed
  // The configuration result's agents: this switch and its peer.
  const HGLOBAL result = Result({});
  {
    win::GlobalLockGuard r(result);
    const HGLOBAL agents{static_cast<WORD>(le::get(r.data(), cfgjobresult::hAgents))};
    win::GlobalLockGuard a(agents);
    BYTE* hub = a.data() + cfgtable::kEntriesAt;
    BYTE* sw = hub + cfgagent::kSize;
    std::memcpy(sw + cfgagent::switchId.offset, own, 7);
    NETADDR p{};
    bTextToAddr(&p, "127.0.0.14");
    corvan::WriteAddr(hub, cfgagent::addr.offset, p);  // the first entry becomes the peer's agent
    std::memcpy(hub + cfgagent::switchId.offset, peer, 7);
  }
  vSetConfigResult(result);
  struct Row {
    const BYTE* from;
    WORD fromSlot, fromPort;
    const BYTE* to;
    WORD toSlot, toPort;
  } rows[] = {
      {own, 1, 23, peer, 2, 7},  // this switch at the From end
      {far, 3, 4, own, 1, 24},   // ... at the To end, towards an unlisted switch
      {peer, 1, 9, far, 1, 10},  // neither end
  };
  const HGLOBAL block = GlobalAlloc(GHND, sizeof rows / sizeof rows[0] * korvel::rows::kTrunkSize);
  {
    win::GlobalLockGuard g(block);
    for (std::size_t k = 0; k < sizeof rows / sizeof rows[0]; ++k) {
      BYTE* r = g.data() + k * korvel::rows::kTrunkSize;
      std::memcpy(r, rows[k].from, 8);
      le::wr16(r, 8, rows[k].fromSlot);
      le::wr16(r, 10, rows[k].fromPort);
      std::memcpy(r + 12, rows[k].to, 8);
      le::wr16(r, 20, rows[k].toSlot);
      le::wr16(r, 22, rows[k].toPort);
    }
  }
  le::put(frame->m_pTrunk, trunkrec::hRows, block.raw());
  le::put(frame->m_pTrunk, trunkrec::wRowCount, 3);

  TestDoc doc("127.0.0.11");
  doc.Add("1", "23", nullptr, "023247020000");  // the peer's MAC seen on the port
  doc.ChooseAddresses();
  doc.MarkTrunks();
  ASSERT_EQ(doc.EntryCount(), 2) << "port 24 added; the third row marks nothing";
  struct Want {
    const char* port;
    const char* addr;
    const char* node;
  } wants[] = {
      {"23", "127.0.0.14", "023247020000"},
      {"24", "", "023247050000"},
  };
  for (const Want& w : wants) {
    SCOPED_TRACE(std::string("port ") + w.port);
    const int i = doc.FindPort("127.0.0.11", "1", w.port);
    ASSERT_GE(i, 0);
    EXPECT_EQ(le::get(doc.Record(i), devrec::wTrunk), 1u);
    EXPECT_EQ(doc.Rec(i, devrec::szAddr), w.addr);
    if (*w.addr) {
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(doc.Record(i), devrec::addr.offset)), w.addr);
    }
    EXPECT_EQ(doc.Rec(i, devrec::szNode), w.node);
    char mac[MAC_TEXT_SIZE];
    vMacToHex(doc.Record(i) + devrec::mac.offset, mac);
    EXPECT_STREQ(mac, w.node);
  }
  EXPECT_EQ(doc.FindPort("127.0.0.11", "1", "9"), -1);
  EXPECT_EQ(doc.FindPort("127.0.0.11", "3", "4"), -1) << "the far switch's port is not ours";
  frame->DestroyWindow();
  app_->m_pMainWnd = nullptr;
  vSetConfigResult(HGLOBAL{});
  setkav::FreeResult(result);
}

// Add To Graph and Delete From Graph: the selected row's port on the graph
// of the flag that is set, at the document's address (switch) or the row's
// (domain); no row says LV-013; an unconnected port is never added, and
// only the domain document removes it. Show Utilization and Show Errors set
// the flags, each as many times as it is chosen.
TEST_F(ViewDocTest, AddAndDeleteToGraphFollowTheRowAndTheFlags) {
  struct Case {
    const char* what;
    WORD kind;
    bool add;
    long row;
    const char* name;
    WORD util, errors;
    const char* call;  // "A key addr slot port" / "R ..." / "" nothing
    bool lv013;
  } cases[] = {
      {"no row, add", DOC_SWITCH, true, -1, "hub21", 1, 0, "", true},
      {"no row, delete", DOC_SWITCH, false, -1, "hub21", 1, 0, "", true},
      {"switch: add a port", DOC_SWITCH, true, 4, "hub21", 1, 0, "A 1 127.0.0.11 1 3 hub21", false},
      {"switch: add to the error graph", DOC_SWITCH, true, 4, "hub21", 0, 1, "A 2 127.0.0.11 1 3 hub21", false},
      {"switch: delete a port", DOC_SWITCH, false, 4, "hub21", 0, 1, "R 2 127.0.0.11 1 3", false},
      {"switch: add an unconnected port", DOC_SWITCH, true, 4, "Unconnected", 1, 0, "", false},
      {"switch: delete an unconnected port", DOC_SWITCH, false, 4, "Unconnected", 1, 0, "", false},
      {"domain: add at the row's address", DOC_DOMAIN, true, 4, "hub21", 1, 0, "A 1 127.0.0.14 1 3 hub21", false},
      {"domain: add an unconnected port", DOC_DOMAIN, true, 4, "Unconnected", 1, 0, "", false},
      {"domain: delete an unconnected port", DOC_DOMAIN, false, 4, "Unconnected", 1, 0, "R 1 127.0.0.14 1 3", false},
      {"neither flag", DOC_SWITCH, true, 4, "hub21", 0, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::TheNullHost().Reset();
    TestDoc doc("127.0.0.11", c.kind);
    RowList list;
    GraphLog graph;
    list.row = c.row;
    list.addrText = "127.0.0.14";
    list.nameText = c.name;
    list.slotText = "1";
    list.portText = "3";
    doc.m_pListView = &list;
    doc.m_pGraphView = &graph;
    doc.m_wUtil = c.util;
    doc.m_wErrors = c.errors;
    if (c.add)
      doc.AddToGraph();
    else
      doc.DeleteFromGraph();
    std::string got;
    for (const GraphLog::Call& k : graph.calls) {
      got += std::string(1, k.what) + " " + std::to_string(k.key) + " " + k.addr + " " + std::to_string(k.slot) + " " +
             std::to_string(k.port);
      if (k.what == 'A') {
        got += " " + k.title;
        EXPECT_EQ(k.mode, 2) << "a port series";
      }
    }
    EXPECT_EQ(got, c.call);
    const auto& boxes = win::TheNullHost().Boxes();
    EXPECT_EQ(boxes.size(), c.lv013 ? 1u : 0u);
    if (c.lv013 && !boxes.empty()) {
      EXPECT_EQ(boxes[0].text, "LV-013: Please select a port from Port Statistics table.");
    }
    doc.m_pListView = nullptr;
    doc.m_pGraphView = nullptr;
  }

  TestDoc doc("127.0.0.11");
  GraphLog graph;
  doc.m_pGraphView = &graph;
  const struct {
    bool util;  // Show Utilization, else Show Errors
    WORD wantUtil, wantErrors;
  } steps[] = {{true, 1, 0}, {true, 1, 0}, {false, 0, 1}, {false, 0, 1}, {true, 1, 0}};
  std::vector<WORD> shown;
  for (const auto& s : steps) {
    if (s.util)
      doc.ShowUtilization();
    else
      doc.ShowErrors();
    shown.push_back(s.util ? 1 : 2);
    EXPECT_EQ(doc.m_wUtil, s.wantUtil);
    EXPECT_EQ(doc.m_wErrors, s.wantErrors);
  }
  EXPECT_EQ(graph.shown, shown);
  doc.m_pGraphView = nullptr;
}

// The response callbacks are exports of the program instance; the pop-ups
// get each as one procedure instance. A callback posts the blocks of the
// record to its document, or answers as the library expects without one.
TEST_F(ViewDocTest, ResponseCallbacksAreProgramExportsThatPostToTheirDocument) {
  struct Callback {
    int kind;
    const char* name;
    PopupRespFn* fn;
  } callbacks[] = {
      {POPUP_CB_SWITCH, "BPOPUPSWITCHRESP", &BPOPUPSWITCHRESP},
      {POPUP_CB_VLAN, "BPOPUPVLANRESP", &BPOPUPVLANRESP},
      {POPUP_CB_COMMUNITY, "BPOPUPCOMMUNITYSTATRESP", &BPOPUPCOMMUNITYSTATRESP},
  };
  for (const Callback& c : callbacks) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(win::GetProc<PopupRespFn>(instance_, c.name), c.fn);
    const DWORD token = PopupCallback(c.kind);
    EXPECT_NE(token, 0u);
    EXPECT_EQ(ProcFromInstance<PopupRespFn>(token), c.fn);
    EXPECT_EQ(PopupCallback(c.kind), token) << "made once";
  }
  EXPECT_EQ(PopupCallback(3), 0u);

  // A community document: a plain view document.
  class CommunityDoc : public CViewDoc {
   public:
    int RefreshViews() override { return 1; }
    int Validate(int) override { return 1; }
  };
  BYTE resp[popupresp::kSize] = {};
  le::put(resp, popupresp::hConfig, 0x1234);
  le::put(resp, popupresp::hStats, 0x5678);
  const UINT cfg = RegisterWindowMessage("wm_popup_cfg"), stat = RegisterWindowMessage("wm_popup_stat"),
             community = RegisterWindowMessage("wm_community_stat");
  struct Case {
    const char* what;
    int kind;
    bool frame, doc, record;
    BOOL answer;
    std::vector<std::pair<UINT, WPARAM>> posted;
  } cases[] = {
      {"switch: no record", POPUP_CB_SWITCH, true, true, false, 1, {}},
      {"switch: no main frame", POPUP_CB_SWITCH, false, true, true, 1, {}},
      {"switch: no document", POPUP_CB_SWITCH, true, false, true, 0, {}},
      {"switch: both blocks", POPUP_CB_SWITCH, true, true, true, 1, {{cfg, 0x1234}, {stat, 0x5678}}},
      {"domain: no document", POPUP_CB_VLAN, true, false, true, 0, {}},
      {"domain: both blocks", POPUP_CB_VLAN, true, true, true, 1, {{cfg, 0x1234}, {stat, 0x5678}}},
      {"community: no document", POPUP_CB_COMMUNITY, true, false, true, 1, {}},
      {"community: no record", POPUP_CB_COMMUNITY, true, true, false, 1, {}},
      {"community: the configuration block", POPUP_CB_COMMUNITY, true, true, true, 1, {{community, 0x1234}}},
  };
  CMainFrame* frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoc sw("127.0.0.11"), domain("127.0.0.11", DOC_DOMAIN);
    CommunityDoc comm;
    korvel::Docs().sw = c.doc && c.kind == POPUP_CB_SWITCH ? &sw : nullptr;
    korvel::Docs().domain = c.doc && c.kind == POPUP_CB_VLAN ? &domain : nullptr;
    korvel::Docs().community = c.doc && c.kind == POPUP_CB_COMMUNITY ? &comm : nullptr;
    const HWND target = c.kind == POPUP_CB_SWITCH ? sw.GetSafeHwnd()
                        : c.kind == POPUP_CB_VLAN ? domain.GetSafeHwnd()
                                                  : comm.GetSafeHwnd();
    if (!c.frame) vSetMainFrameWnd(HWND{});
    PopupRespFn* fn = ProcFromInstance<PopupRespFn>(PopupCallback(c.kind));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(0xA0B0C0D0u, c.record ? resp : nullptr, 0), c.answer);
    vSetMainFrameWnd(frame->GetSafeHwnd());
    std::vector<std::pair<UINT, WPARAM>> posted;
    MSG msg;
    while (PeekMessage(&msg, target, 0, 0, PM_REMOVE)) {
      if (msg.message < 0xC000) continue;  // only the registered messages
      EXPECT_EQ(static_cast<DWORD>(msg.lParam), 0xA0B0C0D0u) << "the callback's value";
      posted.emplace_back(msg.message, msg.wParam);
    }
    EXPECT_EQ(posted, c.posted);
    korvel::Docs() = {};
  }
  frame->DestroyWindow();
  app_->m_pMainWnd = nullptr;
}

}  // namespace
