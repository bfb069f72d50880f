// Add Entry and Modify through the real Add/Modify dialog on the simulated
// hubs under the null host: two Ctrl-clicked show-node rows and a typed MAC
// become an entry marked "+" with three nodes; after Apply snmpwalk -v1
// sees them at their instances and the read-back shows them unmarked; a
// second Add, also after a header sort, refreshes the entry and adds no
// node twice; Modify, then Add marks "m" and the agent takes the change; on
// the q4 hub the dialog has no access type and no segment, and a location
// that has an entry gives 3170 with the dialog's copy back in state 1;
// what the dialog made on either hub saves and loads again as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drelmax/cmdres.h"
#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/secfgdlg.h"
#include "drelmax/seclist.h"
#include "drelmax/secprof.h"
#include "drelmax/secwnds.h"
#include "drelmax/snodetbl.h"
#include "drelmax/spreadvw.h"
#include "include/mibdefs.h"
#include "tests/common/child.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/controls.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "tests/drelmax/framedrive.h"

namespace {

WORD W(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

class AddEntry : public drelmaxtest::FrameTest {
 protected:
  CSecureCfgDialog* Dialog(CMainFrame* f) {
    return f->m_pConfigDialog ? dynamic_cast<CSecureCfgDialog*>(f->m_pConfigDialog->Window()) : nullptr;
  }
  void Settle(CSecureCfgDialog* d) {
    const auto done = [d] { return !d->ShowNodes() || d->ShowNodes()->RequestId() == 0; };
    for (int i = 0; i < 1500 && !done(); ++i) {
      win::PumpUntil(done, 100);
      win::AdvanceClock(20);
    }
  }
  static HWND Item(CSecureCfgDialog* d, UINT id) { return ::GetDlgItem(d->m_hWnd, static_cast<int>(id)); }
  static void Notify(CSecureCfgDialog* d, UINT id, WORD code) {
    ::SendMessage(d->m_hWnd, WM_COMMAND, id, MAKELPARAM(Item(d, id).raw(), code));
  }
  static void Choose(CSecureCfgDialog* d, UINT id, LRESULT index) {
    ::SendMessage(Item(d, id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    Notify(d, id, CBN_SELCHANGE);
  }
  static LRESULT Count(CSecureCfgDialog* d, UINT id) { return ::SendMessage(Item(d, id), CB_GETCOUNT, 0, 0); }
  static LONG Data(CSecureCfgDialog* d, UINT id, LRESULT i) {
    return static_cast<LONG>(::SendMessage(Item(d, id), CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  }
  // The first component and port without an entry: their slot and port.
  bool FreeLocation(CMainFrame* f, CSecureCfgDialog* d, WORD* slot, WORD* port) {
    for (LRESULT c = 0; c < Count(d, drelmax::IDC_CFG_COMPONENT); ++c) {
      Choose(d, drelmax::IDC_CFG_COMPONENT, c);
      for (LRESULT p = 0; p < Count(d, drelmax::IDC_CFG_PORT); ++p) {
        *slot = static_cast<WORD>(Data(d, drelmax::IDC_CFG_COMPONENT, c));
        *port = static_cast<WORD>(Data(d, drelmax::IDC_CFG_PORT, p));
        if (*port == 0 || f->IsLocationDefined(*slot, *port)) continue;
        Choose(d, drelmax::IDC_CFG_PORT, p);
        return true;
      }
    }
    return false;
  }
  // A mode with a node access list that takes no single MAC; its first
  // real segment.
  bool NodeListMode(CMainFrame* f, CSecureCfgDialog* d) {
    Notify(d, drelmax::IDC_CFG_MODE, CBN_SETFOCUS);
    for (LRESULT i = 0; i < Count(d, drelmax::IDC_CFG_MODE); ++i) {
      const WORD id = static_cast<WORD>(Data(d, drelmax::IDC_CFG_MODE, i));
      if (f->m_pProfile->HasNodeAccessList(id) == 0 || f->m_pProfile->UsesSingleMac(id)) continue;
      Choose(d, drelmax::IDC_CFG_MODE, i);
      if (Count(d, drelmax::IDC_CFG_SEGMENT) > 1) ::SendMessage(Item(d, drelmax::IDC_CFG_SEGMENT), CB_SETCURSEL, 1, 0);
      return true;
    }
    return false;
  }
  void PickNodes(CSecureCfgDialog* d, const char* mac) {
    CSpreadGrid& g = d->ShowNodes()->Grid();
    for (LONG r : {1L, 2L}) {
      g.Row().SetNum(r);
      g.SelModeSelected().SetNum(1);
    }
    ::SetWindowText(Item(d, drelmax::IDC_CFG_MAC), mac);
  }
  BYTE* At(CMainFrame* f, WORD slot, WORD port) {
    for (int i = 0; i < f->m_tables.entries().count; ++i) {
      BYTE* e = f->m_tables.Entry(i);
      if (W(e, secentry::nSlot) == slot && W(e, secentry::nPort) == port && W(e, secentry::nEntryState) != 5)
        return e;
    }
    return nullptr;
  }
  std::multiset<std::string> NodesAt(CMainFrame* f, WORD slot, WORD port) {
    std::multiset<std::string> out;
    for (int i = 0; i < f->m_tables.nodes().count; ++i) {
      const BYTE* n = f->m_tables.Node(i);
      if (W(n, nodeentry::nSlot) == slot && W(n, nodeentry::nPort) == port && W(n, nodeentry::nEntryState) != 5)
        out.insert(std::string(le::get_text(n, nodeentry::szMACAddr)));
    }
    return out;
  }
  std::string Mark(CMainFrame* f, const BYTE* e) {
    const LONG row = f->m_pSecureList->FindRowByText(2, std::string(le::get_text(e, secentry::szLocString)).c_str());
    return row > 0 ? f->m_pSecureList->GetCellText(1, row) : "(no row)";
  }
  bool RunApply(CMainFrame* f) {
    f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_APPLY);
    return RunUntil(f, [f] {
      return f->m_bReady == 1 &&
             (f->m_nApplyState == 4 || (f->m_nApplyState == 1 && f->m_nReadState == 1 && f->m_nReadStep == 1));
    });
  }
  // The rows a test adds on the hub go again at its end (other tests count
  // the simulated hub's rows): each row of the two tables that was not
  // there before is deleted through its status column.
  struct Restore {
    AddEntry* t;
    const char* address;
    std::map<std::string, std::string> cfg, nodes;
    Restore(AddEntry* test, const char* a)
        : t(test), address(a), cfg(test->Walk(a, "q7GxpAuthCfgStatus")), nodes(test->Walk(a, "q7GxpNodeAccessStatus")) {}
    ~Restore() {
      for (const char* column : {"q7GxpNodeAccessStatus", "q7GxpAuthCfgStatus"}) {
        const auto& before = std::string(column) == "q7GxpAuthCfgStatus" ? cfg : nodes;
        const std::string oid = mib::OidToText(mib::Definitions().Find(column)->oid);
        for (const auto& [index, v] : t->Walk(address, column))
          if (!before.count(index))
            corvan::test::NetSnmp("snmpset", "private", std::string(address) + ":" + t->port_,
                                  {oid + "." + index, "i", "2"});
      }
      EXPECT_EQ(t->Walk(address, "q7GxpAuthCfgStatus"), cfg) << "the hub is as it was";
      EXPECT_EQ(t->Walk(address, "q7GxpNodeAccessStatus"), nodes);
    }
  };

  void Close(CMainFrame* f, CSecureCfgDialog* d) {
    ::SendMessage(d->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    win::PumpMessages();
    EXPECT_EQ(f->m_pConfigDialog, nullptr) << "the frame deleted the dialog";
    EXPECT_EQ(f->m_bReady, 1);
  }
};

TEST_F(AddEntry, TheQ7HubTakesAnEntryWithPickedAndTypedNodes) {
  const Restore restore(this, "127.0.0.21");
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_ADD);
  CSecureCfgDialog* d = Dialog(f);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(f->m_bReady, 0);
  Settle(d);
  ASSERT_GE(d->ShowNodes()->RecordCount(), 2);
  BYTE first[shownode::kSize], second[shownode::kSize];
  ASSERT_TRUE(d->ShowNodes()->Record(0, first));
  ASSERT_TRUE(d->ShowNodes()->Record(1, second));
  const std::multiset<std::string> want = {std::string(le::get_text(first, shownode::szMACAddr)),
                                           std::string(le::get_text(second, shownode::szMACAddr)), "0232470300FE"};
  WORD slot = 0, port = 0;
  ASSERT_TRUE(FreeLocation(f, d, &slot, &port));
  ASSERT_TRUE(NodeListMode(f, d));
  PickNodes(d, "0232470300fe");
  const int entries = f->m_tables.entries().count;
  Notify(d, drelmax::IDC_CFG_ADD, BN_CLICKED);
  BYTE* e = At(f, slot, port);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(f->m_tables.entries().count, entries + 1);
  EXPECT_EQ(W(e, secentry::nEditMark), SE_MARK_ADDED);
  EXPECT_EQ(Mark(f, e), "+");
  EXPECT_EQ(NodesAt(f, slot, port), want);
  EXPECT_EQ(d->GetEntryState(), SE_STATE_WIZARD);

  // A header sort, then Add again: the same entry, no node twice.
  LONG c = 3, r = 0;
  void* params[2] = {&r, &c};
  AFX_VBXEVENT ev{params, 2, 0, f->m_pSecureList->Control()};
  f->m_pSecureList->OnCmdMsg(drelmax::IDC_SPREAD, drelmax::SS_CLICK, &ev, nullptr);
  PickNodes(d, "0232470300FE");
  Notify(d, drelmax::IDC_CFG_ADD, BN_CLICKED);
  e = At(f, slot, port);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(f->m_tables.entries().count, entries + 1);
  EXPECT_EQ(W(e, secentry::nEditMark), SE_MARK_ADDED) << "still a creation";
  EXPECT_EQ(NodesAt(f, slot, port), want);
  Close(f, d);

  // Apply: the agent holds the entry and the three nodes at their instances.
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  const std::string place = std::to_string(slot) + "." + std::to_string(port);
  EXPECT_TRUE(Walk("127.0.0.21", "q7GxpAuthCfgSecurType").count(place)) << place;
  std::multiset<std::string> on_agent;
  for (const auto& [index, v] : Walk("127.0.0.21", "q7GxpNodeAccessMacAddr")) {
    // segment type . segment . slot . port . MAC
    std::size_t dots = 0, at = 0;
    for (; at < index.size() && dots < 2; ++at) dots += index[at] == '.';
    if (index.compare(at, place.size() + 1, place + ".") != 0) continue;
    std::string mac;
    for (char ch : v)
      if (std::isxdigit(static_cast<unsigned char>(ch))) mac += static_cast<char>(std::toupper(ch));
    on_agent.insert(mac);
  }
  EXPECT_EQ(on_agent, want);
  // The read-back shows them unmarked.
  e = At(f, slot, port);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(W(e, secentry::nEditMark), SE_MARK_NONE);
  EXPECT_EQ(Mark(f, e), " ");
  EXPECT_EQ(NodesAt(f, slot, port), want);

  // Modify, then Add: "m", and the agent takes the change (a creation of a
  // row that is there would be refused).
  CSecureCfgList* list = f->m_pSecureList;
  list->DeselectAll();
  list->Sheet().Row().SetNum(W(e, secentry::nListRow));
  list->Sheet().SelModeSelected().SetNum(1);
  f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_MODIFY);
  d = Dialog(f);
  ASSERT_NE(d, nullptr);
  Settle(d);
  EXPECT_EQ(d->Mode(), SC_MODE_MODIFY);
  Notify(d, drelmax::IDC_CFG_ADD, BN_CLICKED);
  e = At(f, slot, port);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Mark(f, e), "m");
  Close(f, d);
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0) << "the agent took a modify";
}

TEST_F(AddEntry, TheQ4DialogRefusesADefinedLocation) {
  CMainFrame* f = Start("127.0.0.22");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_ADD);
  CSecureCfgDialog* d = Dialog(f);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(dynamic_cast<CQ4SecureCfgDialog*>(d), nullptr);
  Settle(d);
  EXPECT_FALSE(::IsWindowEnabled(Item(d, drelmax::IDC_CFG_SEGMENT)));
  EXPECT_EQ(Count(d, drelmax::IDC_CFG_ACCESS), 0);
  // A place that has an entry already.
  bool found = false;
  for (LRESULT c = 0; c < Count(d, drelmax::IDC_CFG_COMPONENT) && !found; ++c) {
    Choose(d, drelmax::IDC_CFG_COMPONENT, c);
    for (LRESULT p = 0; p < Count(d, drelmax::IDC_CFG_PORT) && !found; ++p) {
      if (!f->IsLocationDefined(static_cast<WORD>(Data(d, drelmax::IDC_CFG_COMPONENT, c)),
                                static_cast<WORD>(Data(d, drelmax::IDC_CFG_PORT, p))))
        continue;
      Choose(d, drelmax::IDC_CFG_PORT, p);
      found = true;
    }
  }
  ASSERT_TRUE(found);
  Notify(d, drelmax::IDC_CFG_MODE, CBN_SETFOCUS);
  const int entries = f->m_tables.entries().count;
  win::TheNullHost().Reset();
  Notify(d, drelmax::IDC_CFG_ADD, BN_CLICKED);
  ASSERT_FALSE(win::TheNullHost().Boxes().empty());
  EXPECT_EQ(win::TheNullHost().Boxes().back().text,
            "An entry is already defined at this location.\r Use the Modify operation.");
  EXPECT_EQ(d->GetEntryState(), SE_STATE_NEW) << "the copy is back in state 1";
  EXPECT_EQ(f->m_tables.entries().count, entries);
  Close(f, d);
}

// What the dialog makes (an entry, picked and typed nodes) is saved and
// loaded again as it was, on both families: each node carries the access
// type its hub keeps.
TEST_F(AddEntry, EntriesMadeByTheDialogSaveAndLoadOnBothHubs) {
  for (const char* address : {"127.0.0.21", "127.0.0.22"}) {
    SCOPED_TRACE(address);
    CMainFrame* f = Start(address);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(RunRead(f));
    f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_ADD);
    CSecureCfgDialog* d = Dialog(f);
    ASSERT_NE(d, nullptr);
    Settle(d);
    ASSERT_GE(d->ShowNodes()->RecordCount(), 2);
    WORD slot = 0, port = 0;
    ASSERT_TRUE(FreeLocation(f, d, &slot, &port));
    ASSERT_TRUE(NodeListMode(f, d));
    PickNodes(d, "02AA000000E1");
    Notify(d, drelmax::IDC_CFG_ADD, BN_CLICKED);
    ASSERT_EQ(NodesAt(f, slot, port).size(), 3u);
    for (int i = 0; i < f->m_tables.nodes().count; ++i) {
      const BYTE* n = f->m_tables.Node(i);
      if (W(n, nodeentry::nSlot) != slot || W(n, nodeentry::nPort) != port) continue;
      EXPECT_EQ(le::get_text(n, nodeentry::szAccessType), "Allowed");
      EXPECT_EQ(le::get_text(n, nodeentry::szAccessEnum), "nodeAllow");
    }
    Close(f, d);
    EXPECT_EQ(SaveAndLoad(f, std::string("dialog-") + address + ".sec"), "");
    f->SendMessage(WM_CLOSE);
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
  }
}

TEST_F(AddEntry, TheFrameDeletesOpenWindowsWhenItCloses) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_ADD);
  f->SendMessage(WM_COMMAND, drelmax::ID_VIEW_SECURITY_STATUS);
  ASSERT_NE(f->m_pConfigDialog, nullptr);
  ASSERT_NE(f->m_pStatusView, nullptr);
  f->SendMessage(WM_CLOSE);
  win::PumpMessages();
  app_->m_pMainWnd = nullptr;
  // TearDown's leak report must stay empty.
}

}  // namespace
