// The port lists and the community list in a test frame on the null host,
// on the real spreadsheet control: rows built from configuration and
// statistics blocks laid out as the pop-up library delivers them, a test
// document that knows the ports, the right-click menu and its Ping box,
// captions, and the community table from a configuration result.
#include "platform/win/process.h"
#include "tests/korvel/listtest.h"

#include <cstring>
#include <string>
#include <vector>

#include "include/setkav.h"
#include "korvel/resource.h"
#include "platform/win/menu.h"

namespace {

using namespace listtest;

// ---- The switch list ------------------------------------------------------------------

TEST_F(ListViewTest, TheFirstBlockAppendsSortedRowsAndLaterOnesUpdateInPlace) {
  DescribeSwitch();
  CPortListView* v = OpenPortList(false);
  ASSERT_NE(v, nullptr);
  std::vector<BlockRow> rows;
  // The ports arrive from 24 down to 1, so the ascending labels checked below show that the list
  // sorts them itself. Both spellings of trunk must give the "(Trunk)" suffix.
  for (int p = 24; p >= 1; --p) rows.push_back(Cfg(1, p, "100", p == 23 ? "trunk" : p == 24 ? "TRUNK" : "ethernet"));
  Block cfg("127.0.0.11", rows);
  EXPECT_EQ(v->OnConfigBlock(cfg.handle()), 1);
  ASSERT_EQ(v->GetRowCount(), 24);
  std::vector<std::string> labels = Column(v, 1);
  for (int p = 1; p <= 24; ++p) {
    char want[16];
    std::snprintf(want, sizeof want, "S01 P%02d", p);
    EXPECT_EQ(labels[static_cast<std::size_t>(p - 1)], want);
  }
  const struct {
    int port;
    const char *name, *speed;
  } cases[] = {{1, "store-1", "100"},     {18, "store-18", "100"},        {19, "Unconnected", "100"},
               {20, "Unconnected", "100"}, {21, "Port 21", "100"},          {23, "edge-sw", "100 (Trunk)"},
               {24, "edge-sw", "100 (Trunk)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Text(v, c.port + 1, 3), c.name) << c.port;
    EXPECT_EQ(Text(v, c.port + 1, 6), c.speed) << c.port;
  }

  // A second block, in another order, with a port's speed changed: the same
  // rows, updated where they are.
  rows.clear();
  for (int p = 1; p <= 24; ++p) rows.push_back(Cfg(1, p, p == 5 ? "10" : "100", p == 5 ? "Trunk" : "ethernet"));
  // The swap puts port 18 first and port 1 in eighteenth place. A list that wrote rows by their
  // position in the block would then mix the two ports up.
  std::swap(rows[0], rows[17]);
  Block again("127.0.0.11", rows);
  EXPECT_EQ(v->OnConfigBlock(again.handle()), 1);
  EXPECT_EQ(v->GetRowCount(), 24);
  EXPECT_EQ(Column(v, 1), labels);
  EXPECT_EQ(Text(v, 6, 6), "10 (Trunk)");
  // Row 24 is port 23, still TRUNK in the document; the block now calls it ethernet, so the suffix
  // goes.
  EXPECT_EQ(Text(v, 24, 6), "100") << "the kind is the block's";

  // Two of the 24 ports suffice for the update to count. The rates are rounded to three decimals,
  // not cut: 12.34567 gives 12.346, and 99.9996 carries over to 100.000.
  Block stats("127.0.0.11", {Stat(1, 3, 12.34567f, 0.5f), Stat(1, 24, 99.9996f, 0)});
  EXPECT_EQ(v->OnStatsBlock(stats.handle()), 1);
  EXPECT_EQ(Text(v, 4, 4), "12.346");
  EXPECT_EQ(Text(v, 4, 5), "0.500");
  EXPECT_EQ(Text(v, 25, 4), "100.000");
  EXPECT_EQ(v->GetRowCount(), 24);
  char line[256];
  v->GetFirstRowText(line, sizeof line);
  EXPECT_STREQ(line, "Port\t\tName\tUtil %\tError %\tMb/s");
  v->GetRowText(4, line, sizeof line);
  EXPECT_STREQ(line, "S01 P03\t\tstore-3\t12.346\t0.500\t100");
  // Eight bytes hold seven characters and the terminating null, just the length of "S01 P03".
  v->GetRowText(4, line, 8);
  EXPECT_STREQ(line, "S01 P03");
}

TEST_F(ListViewTest, BlocksWithoutDataLeaveTheListAsItIs) {
  DescribeSwitch();
  CPortListView* v = OpenPortList(false);
  ASSERT_NE(v, nullptr);
  // This block does hold a row, so it is the state that must make the list refuse it.
  Block none("127.0.0.11", {Cfg(1, 1, "100")}, popupdata::kStateNoData);
  EXPECT_EQ(v->OnConfigBlock(none.handle()), 0);
  Block gone("127.0.0.11", {Cfg(1, 1, "100")});
  // The header keeps the handle of the freed rows, so the list must find out for itself that there
  // is nothing behind it and answer 0.
  GlobalFree(gone.rows());
  EXPECT_EQ(v->OnConfigBlock(gone.handle()), 0);
  EXPECT_EQ(v->OnConfigBlock(HGLOBAL{}), 0);
  EXPECT_EQ(v->GetRowCount(), 0);
  EXPECT_EQ(v->m_wBuilt, 0);
}

TEST_F(ListViewTest, ClearRowsStartsTheListAgain) {
  DescribeSwitch();
  CPortListView* v = OpenPortList(false);
  ASSERT_NE(v, nullptr);
  Block cfg("127.0.0.11", {Cfg(1, 2, "100"), Cfg(1, 1, "100")});
  v->OnConfigBlock(cfg.handle());
  EXPECT_EQ(v->GetRowCount(), 2);
  v->ClearRows();
  EXPECT_EQ(v->GetRowCount(), 0);
  EXPECT_EQ(v->m_wBuilt, 0);
  EXPECT_EQ(v->m_lMenuRow, 0);
  v->OnConfigBlock(cfg.handle());
  EXPECT_EQ(Column(v, 1), (std::vector<std::string>{"S01 P01", "S01 P02"}));
}

// ---- The domain list ---------------------------------------------------------------------

TEST_F(ListViewTest, TheDomainListShowsTheDomainsPortsOfEverySwitch) {
  // Ports 2 and 4 of the first switch and port 1 of the second are the
  // domain's; their blocks hold other ports too.
  doc.switches = 2;
  // The order of adding gives the document's indexes: port 4 is 0, port 2 is 1 and the second
  // switch's port is 2. The labels sort port 2 before port 4, so an index cannot be used directly
  // as a row.
  doc.Add("127.0.0.11", 1, 4, {"till", "10.0.0.4", "UNKDEV", 1});
  doc.Add("127.0.0.11", 1, 2, {"", "", "", 0});
  doc.Add("127.0.0.12", 2, 1, {"", "", "", 3});
  CPortListView* v = OpenPortList(true);
  ASSERT_NE(v, nullptr);
  // The address with each part padded to three digits takes 15 characters, the comma and blank 2
  // and "S01 P13" 7: 24 in all.
  EXPECT_EQ(korvel::PortColumnWidth(), 24) << "as wide as a label: 127.000.000.011, S01 P13";
  // Port 3 is not in the document and must be left out, though the block carries it.
  Block a("127.0.0.11", {Cfg(1, 4, "100"), Cfg(1, 3, "100"), Cfg(1, 2, "10")});
  EXPECT_EQ(v->OnConfigBlock(a.handle()), 1);
  EXPECT_EQ(v->m_wBuilt, 0) << "the second switch has not delivered";
  Block b("127.0.0.12", {Cfg(2, 1, "1000", "trunk"), Cfg(2, 2, "100")});
  EXPECT_EQ(v->OnConfigBlock(b.handle()), 1);
  EXPECT_EQ(v->m_wBuilt, 1);
  EXPECT_EQ(Column(v, 1), (std::vector<std::string>{"127.000.000.011, S01 P02", "127.000.000.011, S01 P04",
                                                     "127.000.000.012, S02 P01"}));
  EXPECT_EQ(Column(v, 3), (std::vector<std::string>{"Unconnected", "till", "Port 1"}));
  EXPECT_EQ(Column(v, 6), (std::vector<std::string>{"10", "100", "1000 (Trunk)"}));

  // Later blocks update the rows through the document's index, never append.
  Block stats("127.0.0.12", {Stat(2, 2, 50, 0), Stat(2, 1, 7.5f, 1.25f)});
  // Port 2 of slot 2 is unknown to the document, so its 50 must not appear; the 7.5 of port 1
  // belongs in row 4.
  EXPECT_EQ(v->OnStatsBlock(stats.handle()), 1);
  Block again("127.0.0.11", {Cfg(1, 5, "100"), Cfg(1, 4, "10")});
  EXPECT_EQ(v->OnConfigBlock(again.handle()), 1);
  EXPECT_EQ(v->GetRowCount(), 3);
  EXPECT_EQ(Text(v, 4, 4), "7.500");
  EXPECT_EQ(Text(v, 4, 5), "1.250");
  EXPECT_EQ(Text(v, 3, 6), "10");

  // Sorted the other way (a double-clicked header): the rows still get
  // their own ports' values.
  v->m_pSheet->SortByColumn(1, 0);
  ASSERT_EQ(Text(v, 2, 1), "127.000.000.012, S02 P01");
  Block later("127.0.0.11", {Stat(1, 2, 3, 0), Stat(1, 4, 4, 0)});
  Block later2("127.0.0.12", {Stat(2, 1, 5, 0)});
  EXPECT_EQ(v->OnStatsBlock(later.handle()), 1);
  EXPECT_EQ(v->OnStatsBlock(later2.handle()), 1);
  // From the top the rows are now S02 P01, S01 P04 and S01 P02, which were sent 5, 4 and 3.
  EXPECT_EQ(Column(v, 4), (std::vector<std::string>{"5.000", "4.000", "3.000"}));
  v->m_pSheet->SortByColumn(1, 1);

  std::string addr, name, slot, port;
  ASSERT_EQ(v->GetRowText(4, &addr, &name, &slot, &port), 1);
  EXPECT_EQ(addr, "127.0.0.12");
  EXPECT_EQ(name, "Port 1");
  EXPECT_EQ(slot, "2");
  EXPECT_EQ(port, "1");
}

// ---- Right-click, menu 80 and the Ping box -----------------------------------------------

TEST_F(ListViewTest, EveryKnownPortOpensTheMenuForItsOwnRow) {
  doc.Add("127.0.0.11", 1, 1, {"pos-1", "10.0.0.1", "UNKDEV", 2});  // stations behind it
  doc.Add("127.0.0.11", 1, 2, {"", "", "", 0});                      // known, no nodes
  CPortListView* v = OpenPortList(false);
  ASSERT_NE(v, nullptr);
  Block cfg("127.0.0.11", {Cfg(1, 1, "100"), Cfg(1, 2, "100"), Cfg(1, 3, "100")});
  v->OnConfigBlock(cfg.handle());
  ASSERT_EQ(v->GetRowCount(), 3);
  win::TheNullHost().Reset();
  POINT origin{0, 0};
  ::ClientToScreen(v->m_pSheetCtl->m_hWnd, &origin);

  const struct {
    LONG row;
    short x, y;  // twips
    short answer;
  } clicks[] = {{2, 1440, 720, 1}, {3, 2880, 1440, 1}, {4, 1440, 1440, 0}};
  std::size_t menus = 0;
  for (const auto& c : clicks) {
    psstest::RightClickArgs args(1, 3, c.row, c.x, c.y);
    EXPECT_EQ(v->OnSheetRightClick(args.params()), c.answer) << c.row;
    if (c.answer) {
      ++menus;
      ASSERT_EQ(win::TheNullHost().TrackedMenus().size(), menus);
      const auto& m = win::TheNullHost().TrackedMenus().back();
      EXPECT_EQ(v->m_lMenuRow, c.row);
      // A twip is 1/1440 inch, so the click is scaled by the display's dots per inch and added to
      // the sheet's origin on the screen; at 96 dots, 1440 by 720 twips are 96 by 48 pixels.
      EXPECT_EQ(m.pt.x, origin.x + c.x * PssDisplayDpi(true) / 1440);
      EXPECT_EQ(m.pt.y, origin.y + c.y * PssDisplayDpi(false) / 1440);
      EXPECT_EQ(m.owner, v->m_hWnd);
    }
  }
  // Menu 80: "&Float" with Ping and Echo Test.
  const HMENU menu = ::LoadMenu(instance_, MAKEINTRESOURCE(IDM_LV_FLOAT));
  const HMENU popup = ::GetSubMenu(menu, 0);
  EXPECT_EQ(::GetMenuItemID(popup, 0), ID_LV_PING);
  EXPECT_EQ(::GetMenuItemID(popup, 1), ID_LV_ECHOTEST);
  ::DestroyMenu(menu);
  EXPECT_EQ(win::TheNullHost().TrackedMenus().size(), 2u) << "no menu for a port the document does not know";
  EXPECT_EQ(v->m_lMenuRow, 3) << "the last row that answered 1";

  // Ping chosen on the port without nodes: the box, not the first port's device.
  win::TheNullHost().QueueMenuChoice(ID_LV_PING);
  // Row 3 is port 2, whose address is empty in the document. Row 2 has an address, so a command
  // that looked at the wrong row would not show this box.
  psstest::RightClickArgs args(1, 3, 3, 100, 100);
  EXPECT_EQ(v->OnSheetRightClick(args.params()), 1);
  win::PumpMessages();
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "LV-047: No device address is known for this port.");
  win::TheNullHost().QueueMenuChoice(ID_LV_ECHOTEST);
  EXPECT_EQ(v->OnSheetRightClick(args.params()), 1);
  win::PumpMessages();
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 2u);
  EXPECT_EQ(win::TheNullHost().Boxes()[1].text, "LV-048: No device address is known for this port.");

  // On the port with stations Ping and Echo Test start their templates
  // with the row's device address: no box.
  const std::string out = suite_.dir() + "/started.txt";
  const std::string tool = suite_.dir() + "/recorder";
  // The script appends one line for each start, with | after each argument, which makes an empty
  // or split argument visible. The stream is a temporary, so the file is written and closed at the
  // end of this statement, before it is run.
  std::ofstream(tool) << "#!/bin/sh\nprintf '%s|' \"$@\" >> " << out << "\necho >> " << out << "\n";
  chmod(tool.c_str(), 0755);
  // PING marks the place of the address with ~n, ECHOTEST with %s. The second %s, after -r, is
  // filled with nothing, hence the bare -r expected below.
  suite_.WriteCorvanIni("[Command Line]\nPING=" + tool + " ping ~n\nECHOTEST=" + tool + " echo -n%s -r%s\n");
  psstest::RightClickArgs first(1, 3, 2, 100, 100);
  for (UINT id : {ID_LV_PING, ID_LV_ECHOTEST}) {
    win::TheNullHost().QueueMenuChoice(id);
    EXPECT_EQ(v->OnSheetRightClick(first.params()), 1);
    win::PumpMessages();
    // Waiting here keeps the two recorded lines in order, and complete before the file is read.
    win::WaitForChildren();
  }
  EXPECT_EQ(win::TheNullHost().Boxes().size(), 2u);
  std::ifstream f(out);
  // The parentheses around the first iterator stop the line from being read as a function
  // declaration.
  const std::string started((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(started, "ping|10.0.0.1|\necho|-n10.0.0.1|-r|\n") << "the address only";
}

// ---- Captions and the shared column table -------------------------------------------

TEST_F(ListViewTest, CaptionsNameTheSwitchOrTheDomain) {
  CPortListView* v = OpenPortList(false);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(korvel::PortColumnWidth(), 8) << "S01 P09 and a character for the bold of a selected row";
  EXPECT_EQ(v->m_pSheet->ColumnWidth(1), 8);
  v->UpdateCaption();
  CString text;
  v->GetWindowText(text);
  EXPECT_STREQ(text, "Switch Port Statistics - core-sw");
  CVlanListView other;  // its constructor writes the table's width
  EXPECT_EQ(korvel::PortColumnWidth(), 24);
  doc.caption = "Sales";
  // The view is still a CSwitchListView: the caption follows m_wMode, not the class.
  v->m_wMode = LV_MODE_DOMAIN;
  v->UpdateCaption();
  v->GetWindowText(text);
  EXPECT_STREQ(text, "Domain Port Statistics - Sales");
}

// ---- The community list --------------------------------------------------------------------

class CTestCommunityList : public CCommunityListView {
  DECLARE_DYNCREATE(CTestCommunityList)

 public:
  // Null until a test sets it, which Build meets as no result. The handle stays the property of
  // ConfigResult, so that object must outlive the calls of Build.
  HGLOBAL result{};

 protected:
  HGLOBAL ConfigResult() override { return result; }
  void AgentName(const NETADDR* addr, char* out) override {
    char t[32];
    vAddrToText(addr, t);
    // The longest text is 3 + 20 characters and a null, 24 bytes, within the limit of 26.
    std::snprintf(out, 26, "sw %.20s", t);
  }
};
IMPLEMENT_DYNCREATE(CTestCommunityList, CCommunityListView)

// A configuration result with its agent, domain and member tables.
class ConfigResult {
 public:
  struct Agent {
    BYTE id;
    const char* addr;
    WORD kind;
  };
  struct Domain {
    DWORD id;
    const char* name;
  };
  // The tables refer to each other by value: a member's first number is a domain's dwId, and its
  // second, repeated over the whole switch id, equals the id of an agent. {10, 3} puts agent 3 in
  // domain 10.
  ConfigResult(const std::vector<Agent>& agents, const std::vector<Domain>& domains,
               const std::vector<std::pair<DWORD, BYTE>>& members) {
    result_ = GlobalAlloc(GHND, cfgjobresult::kSize);
    agents_ = Table(agents.size(), cfgagent::kSize, [&](BYTE* e, std::size_t i) {
      std::memset(e, agents[i].id, CJ_SWITCH_ID_SIZE);
      const NETADDR a = Addr(agents[i].addr);
      std::memcpy(e + cfgagent::addr.offset, a.bytes, NETADDR_SIZE);
      le::put(e, cfgagent::wKind, agents[i].kind);
    });
    domains_ = Table(domains.size(), cfgdomain::kSize, [&](BYTE* e, std::size_t i) {
      le::put(e, cfgdomain::dwId, domains[i].id);
      le::put_text(e, cfgdomain::szName, domains[i].name);
    });
    members_ = Table(members.size(), cfgmember::kSize, [&](BYTE* e, std::size_t i) {
      le::put(e, cfgmember::dwDomain, members[i].first);
      std::memset(e + cfgmember::switchId.offset, members[i].second, CJ_SWITCH_ID_SIZE);
    });
    BYTE* r = static_cast<BYTE*>(GlobalLock(result_));
    le::put(r, cfgjobresult::hAgents, agents_.raw());
    le::put(r, cfgjobresult::hDomains, domains_.raw());
    le::put(r, cfgjobresult::hMembers, members_.raw());
    GlobalUnlock(result_);
  }
  ~ConfigResult() {
    for (HGLOBAL h : {result_, agents_, domains_, members_}) GlobalFree(h);
  }
  HGLOBAL handle() const { return result_; }

 private:
  // A table is a count followed by n entries of size bytes from kEntriesAt on; fill gets the start
  // of entry i. Fields it does not write stay 0 because GHND clears the memory.
  template <class Fill>
  static HGLOBAL Table(std::size_t n, std::size_t size, Fill fill) {
    HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(cfgtable::kEntriesAt + n * size));
    BYTE* t = static_cast<BYTE*>(GlobalLock(h));
    le::put(t, cfgtable::wCount, static_cast<DWORD>(n));
    for (std::size_t i = 0; i < n; ++i) fill(t + cfgtable::kEntriesAt + i * size, i);
    GlobalUnlock(h);
    return h;
  }
  HGLOBAL result_, agents_, domains_, members_;
};

TEST_F(ListViewTest, TheCommunityListsDomainsAgainstSwitches) {
  auto* v = Open<CTestCommunityList>(RUNTIME_CLASS(CTestCommunityList));
  ASSERT_NE(v, nullptr);
  v->SetUpSheet();
  // Of the three switches the one with kind 2 gets the master mark. The domains come unsorted, and
  // one has no name.
  ConfigResult cfg({{1, "127.0.0.11", 2}, {2, "127.0.0.12", 1}, {3, "127.0.0.13", 1}},
                   {{30, "Sales"}, {10, "Admin"}, {20, ""}},
                   {{10, 1}, {10, 3}, {20, 2}, {30, 1}, {30, 2}, {30, 3}});
  v->result = cfg.handle();
  RECT before{};
  ::GetWindowRect(frame_->m_hWnd, &before);
  // The second call must rebuild the table, not add to it: three domain rows are still expected,
  // and the frame keeps its size.
  v->Build();
  v->Build();
  RECT after{};
  ::GetWindowRect(frame_->m_hWnd, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
  EXPECT_TRUE(v->IsWindowVisible());

  EXPECT_EQ(Text(v, 1, 1), "Domain");
  char raw[64];
  EXPECT_STREQ(v->m_pSheet->GetCellText(1, 2, raw, sizeof raw), "sw 127.0.0.11 (M)");
  EXPECT_EQ(Text(v, 1, 2), "sw 127.0.0.11") << "read back without the master mark";
  EXPECT_EQ(Text(v, 1, 3), "sw 127.0.0.12");
  // Domain 20 shows the text of IDS_NO_NAME, which sorts first because < comes before the letters.
  EXPECT_EQ(Column(v, 1), (std::vector<std::string>{"<No Name>", "Admin", "Sales"}));
  // One line for each domain in the sorted order, one column for each switch: domain 20 has switch
  // 2, Admin switches 1 and 3, Sales all three.
  const std::vector<std::vector<std::string>> marks = {{"", "X", ""}, {"X", "", "X"}, {"X", "X", "X"}};
  for (LONG r = 0; r < 3; ++r)
    for (LONG c = 0; c < 3; ++c) EXPECT_EQ(Text(v, r + 2, c + 2), marks[r][c]) << r << "," << c;
  // The switch comes first and the domain's row second, both counted from 1 without the headings:
  // (2, 1) is switch 2 in the unnamed domain, (1, 3) switch 1 in Sales, and (2, 2) switch 2 in
  // Admin, which has no mark.
  EXPECT_EQ(v->m_pSheet->IsCellMarked(2, 1), 1);
  EXPECT_EQ(v->m_pSheet->IsCellMarked(1, 3), 1);
  EXPECT_EQ(v->m_pSheet->IsCellMarked(2, 2), 0);
  v->UpdateCaption();
  CString text;
  v->GetWindowText(text);
  EXPECT_STREQ(text, "Switch Community Summary");
}

TEST_F(ListViewTest, TheCommunityListWithoutAResultStaysEmpty) {
  auto* v = Open<CTestCommunityList>(RUNTIME_CLASS(CTestCommunityList));
  ASSERT_NE(v, nullptr);
  v->SetUpSheet();
  v->Build();
  // With no result there are neither domain rows nor switch columns; the one column left is that
  // of the domain names.
  EXPECT_EQ(v->GetRowCount(), 0);
  EXPECT_EQ(v->m_pSheet->Adapter().MaxCols().GetNum(), 1);
}

}  // namespace
