// The device documents' records and the switch view's graph pane under the
// null host, on real files (lvgil.ini, korvel.ini, recorder.ini, the device
// store) and the real pop-up library: the poll interval table, the device
// table's order, the address that stands for a port, the port look-ups,
// the classification of ports from the store and korvel.ini, and the graph
// view's bookkeeping of graphs and series.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "include/flomen.h"
#include "include/tolmir.h"
#include "korvel/dceng.h"
#include "korvel/graphvw.h"
#include "korvel/maputil.h"
#include "korvel/objset.h"
#include "korvel/viewdoc.h"
#include "platform/win/profile.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

// A device document without collection of its own.
class TestDoc : public CDeviceViewDoc {
 public:
  explicit TestDoc(const char* addr) : CDeviceViewDoc(DOC_SWITCH, nullptr) {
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
  } cases[] = {
      {"1", "10.2.0.1", "023247030001", "SUBNET", "hub-a"},  // a segment: named by its address
      {"2", nullptr, "023247030001", "q7 Chassis Hub", "hub-a"},
      {"3", nullptr, "023247030002", "UNKDEV", "box-b"},      // a type korvel.ini does not list
      {"4", nullptr, "0a1b2c000001", "SUBNET", ""},            // the maker's prefix, lower case
      {"5", nullptr, "0A1B2C000002", "SUBNET", ""},            // and upper case
      {"6", nullptr, "080020000001", "Workstation", ""},       // the vendor's type text
      {"7", nullptr, "020000000009", "UNKDEV", ""},
  };
  for (const Case& c : cases) doc.Add("1", c.port, c.addr, c.mac);
  doc.ChooseAddresses();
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

}  // namespace
