// The node access wizard on the simulated q7 and q4 hubs, real windows under
// the null host driven through their controls: Wizard Add opens it, a
// location, an action and a typed MAC go out with Add as a new entry with
// its node; another action and Add refresh the same entry (also after a sort
// of the main list) without a node twice; Finish and a second location give
// a second entry; a refused location stays new; bad MACs stay on the page;
// Exit and the window's own Close both end it with Config enabled again;
// Apply puts everything on the agent (snmpwalk -v1), then the road back.
// What the wizard made on either hub saves and loads again as it was.
// Closing the main window with the wizard open frees everything.
#include "drelmax/enawiz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drelmax/devcfg.h"
#include "drelmax/seclist.h"
#include "drelmax/snodetbl.h"
#include "drelmax/wizres.h"
#include "tests/drelmax/wizdrive.h"

namespace {

using namespace drelmax;

using drelmaxtest::T;
using drelmaxtest::W;

class NodeWizard : public drelmaxtest::WizardTest {
 protected:
  CEnetNodeAccessWizard* Open(CMainFrame* f) { return OpenWizard<CEnetNodeAccessWizard>(f, "0"); }
  static void TypeMac(CWnd* page, const char* mac) {
    ::SetWindowText(Item(page, IDC_MAC_EDIT), mac);
  }
  // Location page -> action page -> MAC page.
  void ToMacPage(CEnetNodeAccessWizard* w, WORD slot, WORD port, const char* action) {
    ASSERT_EQ(w->GetActiveIndex(), 0);
    ASSERT_TRUE(Pick(w->LocationPage(), IDC_LOC_COMPONENT, slot)) << slot;
    ASSERT_TRUE(Pick(w->LocationPage(), IDC_LOC_PORT, port)) << port;
    Click(w->LocationPage(), IDC_LOC_NEXT);
    ASSERT_EQ(w->GetActiveIndex(), 1);
    ASSERT_TRUE(PickText(w->ActionPage(), IDC_ACT_COMBO, action)) << action;
    Click(w->ActionPage(), IDC_ACT_NEXT);
    ASSERT_EQ(w->GetActiveIndex(), 2);
  }
  // Until the MAC page's show-node chain is at rest.
  static bool SettleShowNodes(CNodeMacPage* page) {
    const auto done = [page] { return page->ShowNodes() && page->ShowNodes()->RequestId() == 0; };
    for (int i = 0; i < 600 && !done(); ++i) {
      win::PumpUntil(done, 100);
      win::AdvanceClock(20);
    }
    return done();
  }
  static std::string RecordMac(CShowNodeTable* t, WORD r) {
    BYTE rec[shownode::kSize] = {};
    return t->Record(r, rec) ? T(rec, shownode::szMACAddr) : std::string();
  }
  // The MACs of the location's nodes in table order.
  static std::vector<std::string> NodesInOrder(CMainFrame* f, WORD slot, WORD port) {
    std::vector<std::string> out;
    for (int i = 0; i < f->m_tables.nodes().count; ++i) {
      const BYTE* n = f->m_tables.Node(i);
      if (W(n, nodeentry::nSlot) == slot && W(n, nodeentry::nPort) == port) out.push_back(T(n, nodeentry::szMACAddr));
    }
    return out;
  }
};

TEST_F(NodeWizard, EntriesAddedThroughThePagesReachTheAgent) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  ASSERT_EQ(At(f, 8, 2), nullptr);
  ASSERT_EQ(At(f, 8, 3), nullptr);
  CEnetNodeAccessWizard* w = Open(f);
  ASSERT_NE(w, nullptr) << "HardwareSupport 0: straight to the node access wizard";
  EXPECT_EQ(f->m_bReady, 0);
  EXPECT_EQ(wintest::TextOf(w->m_hWnd), "Node Access Wizard - 127.0.0.21");
  EXPECT_FALSE(IsWindowEnabled(Item(w->LocationPage(), IDC_LOC_BACK)));
  // The location page: "All" first; the segment reads "All".
  EXPECT_EQ(Shown(w->LocationPage(), IDC_LOC_SEGMENT), "All");

  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 2, "Send a trap"));
  EXPECT_EQ(::SendMessage(Item(w->MacPage(), IDC_MAC_ACCESS), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(wintest::TextOf(Item(w->MacPage(), IDC_MAC_TARGET)), "127.0.0.21");
  TypeMac(w->MacPage(), "02aa00000091");
  Click(w->MacPage(), IDC_MAC_ADD);
  BYTE* e = At(f, 8, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(MarkText(W(e, secentry::nEntryState), W(e, secentry::nEditMark), true), "+");
  const WORD first_type = W(e, secentry::nSecureTypeID);
  EXPECT_NE(first_type, 0);
  EXPECT_EQ(NodesAt(f, 8, 2), (std::vector<std::string>{"02AA00000091"})) << "kept upper-case";
  EXPECT_EQ(W(w->EntryCopy(), secentry::nEntryState), SE_STATE_WIZARD) << "the frame gave it its row";

  // Back (which builds the node list), another action, Add: the same row,
  // its new secure type, still new, no node twice; a sort between.
  TypeMac(w->MacPage(), "02AA00000092");
  Click(w->MacPage(), IDC_MAC_BACK);
  ASSERT_EQ(w->GetActiveIndex(), 1);
  f->m_pSecureList->SortByColumn(2);
  ASSERT_TRUE(PickText(w->ActionPage(), IDC_ACT_COMBO, "Partition the port"));
  Click(w->ActionPage(), IDC_ACT_NEXT);
  Click(w->MacPage(), IDC_MAC_ADD);
  EXPECT_EQ(CountAt(f, 8, 2), 1);
  e = At(f, 8, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(W(e, secentry::nSecureTypeID), first_type);
  EXPECT_STREQ(MarkText(W(e, secentry::nEntryState), W(e, secentry::nEditMark), true), "+");
  EXPECT_EQ(NodesAt(f, 8, 2), (std::vector<std::string>{"02AA00000091", "02AA00000092"}));
  Click(w->MacPage(), IDC_MAC_ADD);  // the list was taken: the typed MAC again, once
  EXPECT_EQ(NodesAt(f, 8, 2), (std::vector<std::string>{"02AA00000091", "02AA00000092"}));

  // Finish: a fresh entry on the first page; a second location is a new row.
  Click(w->MacPage(), IDC_MAC_FINISH);
  ASSERT_EQ(w->GetActiveIndex(), 0);
  EXPECT_EQ(W(w->EntryCopy(), secentry::nEntryState), SE_STATE_NEW);
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 3, "None"));
  TypeMac(w->MacPage(), "02AA00000093");
  Click(w->MacPage(), IDC_MAC_ADD);
  ASSERT_NE(At(f, 8, 3), nullptr);
  EXPECT_EQ(NodesAt(f, 8, 3), (std::vector<std::string>{"02AA00000093"}));

  // Exit: the wizard goes, Config is enabled.
  Click(w->MacPage(), IDC_MAC_EXIT);
  win::PumpMessages();
  EXPECT_EQ(f->m_pWizard, nullptr);
  EXPECT_EQ(f->m_bReady, 1);

  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  const auto types = Walk("127.0.0.21", "q7GxpAuthCfgSecurType");
  EXPECT_EQ(types.count("8.2"), 1u);
  EXPECT_EQ(types.count("8.3"), 1u);
  std::string nodes;
  for (const auto& [index, v] : Walk("127.0.0.21", "q7GxpNodeAccessCtrlType")) nodes += index + " ";
  for (const char* mac : {"2.170.0.0.0.145", "2.170.0.0.0.146", "2.170.0.0.0.147"})
    EXPECT_NE(nodes.find(mac), std::string::npos) << mac << " in " << nodes;

  // The road back.
  for (WORD port : {2, 3})
    if (BYTE* r = At(f, 8, port))
      Delete(r, secentry::nSavedEditMark, secentry::nEditMark, secentry::nSavedEntryState, secentry::nEntryState);
  for (int i = 0; i < f->m_tables.nodes().count; ++i) {
    BYTE* n = f->m_tables.Node(i);
    if (W(n, nodeentry::nSlot) == 8 && (W(n, nodeentry::nPort) == 2 || W(n, nodeentry::nPort) == 3))
      Delete(n, nodeentry::nSavedEditMark, nodeentry::nEditMark, nodeentry::nSavedEntryState, nodeentry::nEntryState);
  }
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(Walk("127.0.0.21", "q7GxpAuthCfgSecurType").count("8.2"), 0u);
  EXPECT_EQ(Walk("127.0.0.21", "q7GxpAuthCfgSecurType").count("8.3"), 0u);
}

TEST_F(NodeWizard, ShowNodeRowsAndEveryActionGoToOneEntry) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  ASSERT_EQ(At(f, 8, 6), nullptr);
  CEnetNodeAccessWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 6, "None"));
  EXPECT_EQ(Items(w->ActionPage(), IDC_ACT_COMBO),
            (std::vector<std::string>{"None", "Send a trap", "Partition the port", "Partition and send trap"}));

  // The page reads the hub's show-node list at once; two rows clicked and
  // a typed MAC give three nodes, the rows in the order the sheet reports
  // its selection (row order), the typed one last.
  CNodeMacPage* mac = w->MacPage();
  ASSERT_TRUE(SettleShowNodes(mac));
  CShowNodeTable* table = mac->ShowNodes();
  const auto shown = Walk("127.0.0.21", "q7CmSNodeMacAddr");
  ASSERT_EQ(table->RecordCount(), shown.size());
  ASSERT_GE(table->RecordCount(), 3);
  CSpreadGrid& grid = table->Grid();
  for (LONG row : {1L, 3L}) {
    grid.Row().SetNum(row);
    grid.SelModeSelected().SetNum(1);
  }
  const std::string first = RecordMac(table, 0), second = RecordMac(table, 2);
  ASSERT_FALSE(first.empty());
  ASSERT_NE(first, second);
  TypeMac(mac, "02aa000000f1");

  // The four actions, each with Add: one row, its secure type each time
  // (soft intrusion: ids 3 to 6), still new, no node twice.
  const struct {
    const char* action;
    WORD id;
  } actions[] = {{"None", 3}, {"Send a trap", 4}, {"Partition the port", 5}, {"Partition and send trap", 6}};
  for (const auto& a : actions) {
    SCOPED_TRACE(a.action);
    if (w->GetActiveIndex() == 2 && a.id != 3) {
      Click(mac, IDC_MAC_BACK);
      ASSERT_EQ(w->GetActiveIndex(), 1);
      ASSERT_TRUE(PickText(w->ActionPage(), IDC_ACT_COMBO, a.action));
      Click(w->ActionPage(), IDC_ACT_NEXT);
    }
    ASSERT_EQ(w->GetActiveIndex(), 2);
    Click(mac, IDC_MAC_ADD);
    EXPECT_EQ(CountAt(f, 8, 6), 1);
    const BYTE* e = At(f, 8, 6);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(W(e, secentry::nSecureTypeID), a.id);
    EXPECT_STREQ(MarkText(W(e, secentry::nEntryState), W(e, secentry::nEditMark), true), "+");
    EXPECT_EQ(NodesInOrder(f, 8, 6), (std::vector<std::string>{first, second, "02AA000000F1"}));
  }

  // Another target: KT006 for text that is no address, nothing for none; an
  // address reads that hub's list (q4) in place of the first.
  const HWND target = Item(mac, IDC_MAC_TARGET);
  const std::size_t boxes = win::TheNullHost().Boxes().size();
  ::SetWindowText(target, "");
  Click(mac, IDC_MAC_VALIDATE);
  EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes);
  ::SetWindowText(target, "hub22");
  Click(mac, IDC_MAC_VALIDATE);
  EXPECT_EQ(LastBox(), "Enter Address as xxx.xxx.xxx.xxx where xxx is 000 - 255 (KT006)");
  EXPECT_EQ(table->AgentKind(), SN_KIND_Q7);
  ::SetWindowText(target, "127.0.0.22");
  Click(mac, IDC_MAC_VALIDATE);
  ASSERT_TRUE(SettleShowNodes(mac));
  EXPECT_EQ(table->AgentKind(), SN_KIND_Q4);
  EXPECT_EQ(table->RecordCount(), Walk("127.0.0.22", "q4EnetShowNodesMacAddress").size());
  Click(mac, IDC_MAC_EXIT);
  win::PumpMessages();
  EXPECT_EQ(f->m_pWizard, nullptr);
}

TEST_F(NodeWizard, RefusalsAndBadMacsHandNothingOver) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  CEnetNodeAccessWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  const int entries = f->m_tables.entries().count, nodes = f->m_tables.nodes().count;

  // Typed MACs: 12 hex digits in either case pass; the rest stay on the page.
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 4, "None"));
  for (const char* bad : {"02AA0000009", "02AA000000911", "02:AA:00:00:00:91", "02AA0000009G"}) {
    SCOPED_TRACE(bad);
    const std::size_t boxes = win::TheNullHost().Boxes().size();
    TypeMac(w->MacPage(), bad);
    Click(w->MacPage(), IDC_MAC_ADD);
    EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes + 1);
    EXPECT_EQ(LastBox(), "Enter the MAC Address as 12 hexadecimal digits (KT004)");
    Click(w->MacPage(), IDC_MAC_BACK);
    EXPECT_EQ(w->GetActiveIndex(), 2) << "Back that builds the list checks it too";
    EXPECT_EQ(f->m_tables.entries().count, entries);
  }

  // A location that has an entry (2.3): 3170, nodes not added, and the next
  // Add is a new entry again (3170 once more).
  Click(w->MacPage(), IDC_MAC_FINISH);
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 2, 3, "None"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TypeMac(w->MacPage(), "02aa000000a1");
    Click(w->MacPage(), IDC_MAC_ADD);
    EXPECT_EQ(LastBox(), "An entry is already defined at this location.\r Use the Modify operation.");
    EXPECT_EQ(W(w->EntryCopy(), secentry::nEntryState), SE_STATE_NEW);
    EXPECT_EQ(f->m_tables.entries().count, entries);
    EXPECT_EQ(f->m_tables.nodes().count, nodes);
  }

  // The window's own Close ends it as Exit does; a second done is nothing.
  w->SendMessage(WM_CLOSE);
  win::PumpMessages();
  EXPECT_EQ(f->m_pWizard, nullptr);
  EXPECT_EQ(f->m_bReady, 1);
  f->SendMessage(WM_KS_WIZ_ENTRY_DONE);
  EXPECT_EQ(f->m_bReady, 1);
}

TEST_F(NodeWizard, ANodeListBuiltByBackStaysWithItsEntry) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  CEnetNodeAccessWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  // Back builds the list of the typed MAC; Finish without Add drops it.
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 7, "None"));
  TypeMac(w->MacPage(), "02AA000000A7");
  Click(w->MacPage(), IDC_MAC_BACK);
  Click(w->ActionPage(), IDC_ACT_NEXT);
  Click(w->MacPage(), IDC_MAC_FINISH);
  ASSERT_EQ(w->GetActiveIndex(), 0);
  // The next entry's Add takes that entry's own selection only.
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 8, "None"));
  TypeMac(w->MacPage(), "02AA000000A8");
  Click(w->MacPage(), IDC_MAC_ADD);
  EXPECT_EQ(NodesAt(f, 8, 8), (std::vector<std::string>{"02AA000000A8"}));
  EXPECT_EQ(At(f, 8, 7), nullptr);
  EXPECT_TRUE(NodesAt(f, 8, 7).empty());
}

TEST_F(NodeWizard, TheQ4WizardHasNoAccessTypeOrSegment) {
  CMainFrame* f = Start("127.0.0.22");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  CEnetNodeAccessWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(dynamic_cast<CQ4EnetNodeAccessWizard*>(w), nullptr);
  EXPECT_FALSE(Item(w->LocationPage(), IDC_LOC_SEGMENT));
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 3, 2, "None"));
  EXPECT_FALSE(Item(w->MacPage(), IDC_MAC_ACCESS));
  EXPECT_EQ(wintest::TextOf(Item(w->MacPage(), IDC_MAC_ADD)), "Store");
  TypeMac(w->MacPage(), "02AA000000B1");
  Click(w->MacPage(), IDC_MAC_ADD);
  const BYTE* e = At(f, 3, 2);
  if (e) {
    for (int i = 0; i < f->m_tables.nodes().count; ++i) {
      const BYTE* n = f->m_tables.Node(i);
      if (T(n, nodeentry::szMACAddr) != "02AA000000B1") continue;
      // The nodes a q4 hub keeps are allowed.
      EXPECT_EQ(T(n, nodeentry::szAccessEnum), "nodeAllow");
      EXPECT_EQ(T(n, nodeentry::szAccessType), "Allowed");
      EXPECT_EQ(W(n, nodeentry::nSegmentType), 0);
    }
  } else {
    EXPECT_EQ(LastBox(), "The choices match no security mode of this agent");
  }
}

// What the wizard makes (an entry, a picked and a typed node) is saved and
// loaded again as it was, on both families.
TEST_F(NodeWizard, EntriesMadeByTheWizardSaveAndLoadOnBothHubs) {
  struct Case {
    const char* address;
    WORD slot, port;
  } cases[] = {{"127.0.0.21", 8, 2}, {"127.0.0.22", 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    CMainFrame* f = Start(c.address);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(RunRead(f));
    CEnetNodeAccessWizard* w = Open(f);
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(ToMacPage(w, c.slot, c.port, "Send a trap"));
    ASSERT_TRUE(SettleShowNodes(w->MacPage()));
    CSpreadGrid& g = w->MacPage()->ShowNodes()->Grid();
    g.Row().SetNum(1);
    g.SelModeSelected().SetNum(1);
    TypeMac(w->MacPage(), "02AA000000E2");
    Click(w->MacPage(), IDC_MAC_ADD);
    ASSERT_NE(At(f, c.slot, c.port), nullptr) << LastBox();
    EXPECT_EQ(NodesAt(f, c.slot, c.port).size(), 2u);
    Click(w->MacPage(), IDC_MAC_EXIT);
    win::PumpMessages();
    EXPECT_EQ(SaveAndLoad(f, std::string("wizard-") + c.address + ".sec"), "");
    f->SendMessage(WM_CLOSE);
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
  }
}

TEST_F(NodeWizard, ClosingTheMainWindowEndsAnOpenWizard) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  CEnetNodeAccessWizard* w = Open(f);
  ASSERT_NE(w, nullptr);
  ASSERT_NO_FATAL_FAILURE(ToMacPage(w, 8, 5, "None"));
  TypeMac(w->MacPage(), "02AA000000C1");
  Click(w->MacPage(), IDC_MAC_BACK);  // a node list held by the wizard
  AfxClearHelpCalls();
  Click(w->ActionPage(), IDC_ACT_HELP);
  ASSERT_EQ(AfxHelpCalls().size(), 1u);
  EXPECT_EQ(AfxHelpCalls()[0].data, 11u);
  const HWND wnd = w->m_hWnd;
  f->SendMessage(WM_CLOSE);
  win::PumpMessages();
  EXPECT_FALSE(IsWindow(wnd));
  app_->m_pMainWnd = nullptr;
  // The fixture's leak report checks the blocks the wizard held.
}

}  // namespace
