// The Add/Modify dialog and its show-node list on the simulated hubs under
// the null host: the list is the agent's show-nodes table as snmpwalk -v1
// reads it, with the hub's own slot and port names; Ctrl-clicked rows and a
// typed MAC become the node block, the choices the entry block; "Get Show
// Nodes" for another hub shows only that hub, for a target without a
// show-nodes table KT012 and for one that cannot be identified KT002, the
// rows staying; the q4 form shows its one access type and no segment, both
// disabled, and its nodes carry that type; Modify
// of a slot-0 entry offers "All"; typed MACs are checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/secfgdlg.h"
#include "drelmax/secprof.h"
#include "drelmax/snodetbl.h"
#include "drelmax/spreadvw.h"
#include "platform/afx/vbxhost.h"
#include "include/kelpie.h"
#include "platform/win/controls.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "tests/drelmax/framedrive.h"
#include "tests/platform/win/wintest.h"

namespace {

using drelmaxtest::FrameTest;

// Brings a MAC as the walk prints it into the form the records hold: separators are dropped and
// letters raised, so "02:32:47:03:00:a1" becomes "0232470300A1". The cast to unsigned char is
// needed because the ctype calls are undefined for negative char values.
std::string Bare(const std::string& v) {
  std::string out;
  for (char c : v)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(c));
  return out;
}

// One show-node row. The defaulted comparison also supplies ==, which the vector checks use, and
// it orders by slot, then port, then MAC, which the multiset in the 2000-node test relies on.
struct Node {
  int slot, port;
  std::string mac;
  auto operator<=>(const Node&) const = default;
};

// Fixture for tests that drive the dialog by window messages against a running frame. Each test
// makes at most one dialog, kept in dlg_. Expected rows come from WalkNodes, a separate read of
// the same hub, and actual rows from Records.
class CfgDialog : public FrameTest {
 protected:
  // The dialog was built on the frame, so it goes before the base class takes the frame down. A
  // test that has already deleted it leaves dlg_ null, and deleting null does nothing.
  void TearDown() override {
    delete dlg_;
    dlg_ = nullptr;
    FrameTest::TearDown();
  }
  // Starts the frame on the address and lets one read cycle finish, so the device configuration
  // and profile are there for StartEdit. It uses EXPECT because gtest's ASSERT macros need a void
  // function; callers therefore check the returned pointer themselves.
  CMainFrame* Ready(const char* address) {
    CMainFrame* f = Start(address);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_TRUE(RunRead(f));
    }
    return f;
  }
  // A dialog in Add mode, its first show-node walk done.
  CSecureCfgDialog* Open(CMainFrame* f, bool q4 = false) {
    // Everything but the four state fields stays zero, so the dialog opens on slot 0 with no MAC
    // and no secure type.
    BYTE entry[secentry::kSize] = {};
    for (const le::Field fl : {secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark,
                               secentry::nSavedEntryState})
      le::put(entry, fl, 1);
    // Both forms are held through the base pointer, so the helpers below serve the q4 dialog
    // unchanged.
    dlg_ = q4 ? new CQ4SecureCfgDialog(f, &f->m_addrTarget) : new CSecureCfgDialog(f, &f->m_addrTarget);
    dlg_->SetTargetAddress(&f->m_addrTarget);
    dlg_->StartEdit(f->m_pDevCfg, f->m_pProfile, entry, 0, 0, SC_MODE_ADD);
    Settle(f);
    return dlg_;
  }
  // Until the show-node chain is at rest. A long walk runs at the
  // network's pace: the manual clock moves on slowly meanwhile.
  void Settle(CMainFrame*) {
    // The table pointer is tested first because it is null once the dialog has been closed. A
    // request id of 0 means that no request is outstanding.
    const auto done = [this] { return !dlg_->ShowNodes() || dlg_->ShowNodes()->RequestId() == 0; };
    // The wait is bounded: 1500 rounds of 20 ms move the manual clock by 30 seconds at most.
    // Running out is not reported here; the checks on the rows that follow show it.
    for (int i = 0; i < 1500 && !done(); ++i) {
      win::PumpUntil(done, 100);
      win::AdvanceClock(20);
    }
  }
  // Reads records from index 0 until Record() reports that there is none, so the result keeps the
  // table's own order and is empty for an empty table.
  std::vector<Node> Records() {
    std::vector<Node> out;
    BYTE r[shownode::kSize];
    for (WORD i = 0; dlg_->ShowNodes()->Record(i, r); ++i)
      out.push_back({static_cast<int>(le::get(r, shownode::nSlot)), static_cast<int>(le::get(r, shownode::nPort)),
                     std::string(le::get_text(r, shownode::szMACAddr))});
    return out;
  }
  // Joins three column walks on their row index, with the slot column deciding which rows exist. A
  // row lacking its port or MAC makes at() throw, which fails the test instead of yielding half a
  // node.
  std::vector<Node> WalkNodes(const char* address, const char* slot, const char* port, const char* mac) {
    const auto s = Walk(address, slot), p = Walk(address, port), m = Walk(address, mac);
    std::vector<Node> out;
    for (const auto& [index, v] : s) out.push_back({std::stoi(v), std::stoi(p.at(index)), Bare(m.at(index))});
    return out;
  }
  // Sends a notification as the control itself would, in the 16-bit layout: the id in wParam, the
  // control handle in the low word of lParam and the code in the high word. SendMessage returns
  // only after the handler has run, so results can be checked at once.
  void Command(UINT id, WORD code) {
    ::SendMessage(dlg_->m_hWnd, WM_COMMAND, id, MAKELPARAM(::GetDlgItem(dlg_->m_hWnd, static_cast<int>(id)).raw(), code));
  }
  HWND Item(UINT id) { return ::GetDlgItem(dlg_->m_hWnd, static_cast<int>(id)); }
  void Type(UINT id, const char* text) { ::SetWindowText(Item(id), text); }
  // Picks the first mode of the combo for which `want` holds.
  bool PickMode(CMainFrame* f, bool (*want)(CQ7SecureProfile*, WORD)) {
    HWND modes = Item(drelmax::IDC_CFG_MODE);
    // The focus notice goes out before the items are counted, in the order a person opening the
    // combo would cause, so whatever the dialog does on focus is done by then.
    Command(drelmax::IDC_CFG_MODE, CBN_SETFOCUS);
    const LRESULT n = ::SendMessage(modes, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // The profile is asked by the mode id stored as item data, not by the position in the combo;
      // the two need not agree.
      const WORD id = static_cast<WORD>(::SendMessage(modes, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      if (!want(f->m_pProfile, id)) continue;
      ::SendMessage(modes, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      // CB_SETCURSEL changes the selection without telling the parent, so the change notice has to
      // be sent by hand or the dialog would go on with the old mode.
      Command(drelmax::IDC_CFG_MODE, CBN_SELCHANGE);
      return true;
    }
    return false;
  }
  // Rows count from 1. SelModeSelected acts on the current row, so Row must be set first; rows
  // selected earlier stay selected, which makes {1, 3} a selection with a gap.
  void SelectRows(std::initializer_list<LONG> rows) {
    CSpreadGrid& g = dlg_->ShowNodes()->Grid();
    for (LONG r : rows) {
      g.Row().SetNum(r);
      g.SelModeSelected().SetNum(1);
    }
  }
  // Each box text is followed by "|", so an empty result means that no box came up, and a second,
  // unexpected box cannot pass for a single one.
  std::string Boxes() {
    std::string out;
    for (const auto& b : win::TheNullHost().Boxes()) out += b.text + "|";
    return out;
  }

  // Owned by the fixture. Closing the window does not delete this object, which is why tests may
  // still ask it for ShowNodes() after IDCANCEL.
  CSecureCfgDialog* dlg_ = nullptr;
};

// This and SingleMac exclude each other: a mode that uses a single MAC is turned down here even if
// the profile also gives it a node access list.
bool WithList(CQ7SecureProfile* p, WORD id) { return p->HasNodeAccessList(id) != 0 && !p->UsesSingleMac(id); }
bool SingleMac(CQ7SecureProfile* p, WORD id) { return p->UsesSingleMac(id) != 0; }

TEST_F(CfgDialog, TheQ7ShowNodesAreTheWalkAndPickedRowsBecomeTheNodeBlock) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  const std::vector<Node> want = WalkNodes("127.0.0.21", "q7CmSNodeBrdIndx", "q7CmSNodePortIndx", "q7CmSNodeMacAddr");
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(Records(), want);
  CShowNodeTable* t = dlg_->ShowNodes();
  EXPECT_EQ(t->AgentKind(), SN_KIND_Q7);
  EXPECT_EQ(t->Grid().DataRowCnt().GetNum(), static_cast<LONG>(want.size()));
  // The hub's own names, as the read cycle's location texts.
  EXPECT_EQ(std::string(t->Grid().GetText(1, 1)), "Slot " + std::to_string(want[0].slot) + " Port " +
                                                      std::to_string(want[0].port));
  EXPECT_EQ(std::string(t->Grid().GetText(2, 1)), want[0].mac);
  std::string caption(64, '\0');
  // GetWindowText returns the number of characters copied; cutting the buffer to that length
  // removes the zero padding, which would otherwise make the comparison fail.
  caption.resize(static_cast<std::size_t>(::GetWindowText(dlg_->m_hWnd, caption.data(), 64)));
  EXPECT_EQ(caption, "Add Security Entry - 127.0.0.21");

  // Add never offers "All"; a mode with a node list enables access type,
  // segment and MAC.
  HWND component = Item(drelmax::IDC_CFG_COMPONENT);
  std::string first(64, '\0');
  ::SendMessage(component, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first.data()));
  // Going through c_str() ends the string at its terminator. Comparing the 64-character buffer
  // itself would differ from "All" whatever the combo held.
  EXPECT_NE(std::string(first.c_str()), "All");
  ASSERT_TRUE(PickMode(f, WithList));
  EXPECT_TRUE(::IsWindowEnabled(Item(drelmax::IDC_CFG_ACCESS)));
  EXPECT_TRUE(::IsWindowEnabled(Item(drelmax::IDC_CFG_SEGMENT)));
  EXPECT_TRUE(::IsWindowEnabled(Item(drelmax::IDC_CFG_MAC)));
  EXPECT_EQ(::SendMessage(Item(drelmax::IDC_CFG_ACCESS), CB_GETCOUNT, 0, 0), 2);

  // Rows 1 and 3 with row 2 left out show that the selection is mapped row by row: the block must
  // start with want[0] and want[2], and the typed MAC comes after them.
  SelectRows({1, 3});
  Type(drelmax::IDC_CFG_MAC, "0232470300fe");
  HGLOBAL nodes{};
  char access_enum[26] = {}, segment_text[41] = {};
  // The segment starts at 7 so that the 0 expected below proves the call wrote it.
  WORD segment_type = 0, segment = 7;
  // A return of 0 means a block was made. The caller then owns the handle and frees it with
  // vFreeMem.
  ASSERT_EQ(dlg_->GetNodeBlock(&nodes, access_enum, &segment_type, &segment, segment_text), 0);
  ASSERT_TRUE(nodes);
  {
    // The guard has a scope of its own so that the lock is released before the block is freed; the
    // other blocks below are read the same way.
    win::GlobalLockGuard g(nodes);
    const BYTE* rows = g.data();
    EXPECT_EQ(le::get_text(rows, nodeinput::szMACAddr), want[0].mac);
    EXPECT_EQ(le::get_text(rows + nodeinput::kSize, nodeinput::szMACAddr), want[2].mac);
    EXPECT_EQ(le::get_text(rows + 2 * nodeinput::kSize, nodeinput::szMACAddr), "0232470300FE");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(le::get_text(rows + i * nodeinput::kSize, nodeinput::szAccessType), "Allowed");
    // Two picked rows and one typed MAC fill records 0 to 2, so the terminating zero is the first
    // byte of record 3.
    EXPECT_EQ(rows[3 * nodeinput::kSize], 0) << "the list ends";
  }
  vFreeMem(nodes, __FILE__, __LINE__);
  EXPECT_STREQ(access_enum, "nodeAllow");
  EXPECT_STREQ(segment_text, "All");
  EXPECT_EQ(segment_type, 3);
  EXPECT_EQ(segment, 0);

  const HGLOBAL entry = dlg_->GetEntryBlock();
  ASSERT_TRUE(entry);
  {
    win::GlobalLockGuard g(entry);
    const BYTE* e = g.data();
    const WORD slot = static_cast<WORD>(le::get(e, secentry::nSlot));
    EXPECT_NE(slot, 0);
    EXPECT_EQ(le::get_text(e, secentry::szLocString).substr(0, 5), "Slot ");
    EXPECT_EQ(le::get_text(e, secentry::szMACAddr), "") << "a node-list mode keeps no MAC of its own";
    EXPECT_EQ(le::get(e, secentry::nEntryState), SE_STATE_NEW) << "the block keeps the state it was made in";
  }
  vFreeMem(entry, __FILE__, __LINE__);
  // With the blocks handed out, the dialog's own state has moved on to SE_STATE_WIZARD and its
  // controls are locked, while the copy checked above still says SE_STATE_NEW.
  EXPECT_EQ(dlg_->GetEntryState(), SE_STATE_WIZARD);
  EXPECT_FALSE(::IsWindowEnabled(Item(drelmax::IDC_CFG_ACCESS)));
  dlg_->SetListRow(5);
  EXPECT_EQ(dlg_->GetListRow(), 5);
}

TEST_F(CfgDialog, GetShowNodesTargetsAsATable) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  const std::vector<Node> q7 = Records();
  ASSERT_FALSE(q7.empty());
  const std::vector<Node> q4 =
      WalkNodes("127.0.0.22", "q4EnetShowNodesSlotIndex", "q4EnetShowNodesPortIndex", "q4EnetShowNodesMacAddress");
  // The order matters, since all cases run on one dialog. The first four must leave the q7 rows
  // standing; only the last replaces them, and the checks after the loop look at what it left.
  struct Case {
    const char* target;
    const char* box;  // "" none
    bool q4_rows;
  } cases[] = {
      {"", "", false},
      {"hub21", "Enter Address as xxx.xxx.xxx.xxx where xxx is 000 - 255 (KT006)", false},
      {"127.0.0.11", "Failed to get the Show Node list (KT012)", false},  // a switch
      {"0000ABCD:0000C0FFEE01", "Failed to identify the target device (KT002)", false},
      {"127.0.0.22", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Clears the recorded boxes so that each case is judged by its own.
    win::TheNullHost().Reset();
    Type(drelmax::IDC_CFG_TARGET, c.target);
    Command(drelmax::IDC_CFG_GET_NODES, BN_CLICKED);
    Settle(f);
    EXPECT_EQ(Boxes(), c.box[0] ? std::string(c.box) + "|" : "");
    EXPECT_EQ(Records(), c.q4_rows ? q4 : q7);
  }
  EXPECT_EQ(dlg_->ShowNodes()->AgentKind(), SN_KIND_Q4);
  char text[32] = {};
  vAddrToText(&dlg_->ShowNodes()->Target(), text);
  EXPECT_STREQ(text, "127.0.0.22");
  // The q4 chassis' own names, through the descriptor the chain formed.
  EXPECT_EQ(std::string(dlg_->ShowNodes()->Grid().GetText(1, 1)),
            "Board " + std::to_string(q4[0].slot) + " Port " + std::to_string(q4[0].port));
}

TEST_F(CfgDialog, ANewTargetDuringAWalkShowsOnlyTheNewHub) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  BYTE entry[secentry::kSize] = {};
  le::put(entry, secentry::nEntryState, 1);
  // Open() is not used here because it waits until the first walk is at rest, and this test needs
  // that walk still running.
  dlg_ = new CSecureCfgDialog(f, &f->m_addrTarget);
  dlg_->StartEdit(f->m_pDevCfg, f->m_pProfile, entry, 0, 0, SC_MODE_ADD);
  // The first walk is in flight; the person asks for another hub at once.
  ASSERT_NE(dlg_->ShowNodes()->RequestId(), 0);
  Type(drelmax::IDC_CFG_TARGET, "127.0.0.13");
  Command(drelmax::IDC_CFG_GET_NODES, BN_CLICKED);
  // And again in the middle of the lab hub's long walk.
  for (int i = 0; i < 1500 && dlg_->ShowNodes()->RecordCount() == 0; ++i) {
    // Unlike Settle, this stops as soon as some records are in, which leaves the walk unfinished
    // for the next change of target.
    win::PumpUntil([this] { return dlg_->ShowNodes()->RecordCount() > 0; }, 100);
    win::AdvanceClock(20);
  }
  ASSERT_GT(dlg_->ShowNodes()->RecordCount(), 0);
  // The hub at this address has 2000 nodes, so a count between 0 and 2000 shows that the walk was
  // caught midway.
  ASSERT_LT(dlg_->ShowNodes()->RecordCount(), 2000);
  ASSERT_NE(dlg_->ShowNodes()->RequestId(), 0) << "the lab walk goes on";
  Type(drelmax::IDC_CFG_TARGET, "127.0.0.23");
  Command(drelmax::IDC_CFG_GET_NODES, BN_CLICKED);
  Settle(f);
  const std::vector<Node> want = WalkNodes("127.0.0.23", "q7CmSNodeBrdIndx", "q7CmSNodePortIndx", "q7CmSNodeMacAddr");
  ASSERT_FALSE(want.empty());
  // Equality of the whole list is the point: a single row left from either abandoned walk would
  // make it fail.
  EXPECT_EQ(Records(), want);
  // The 6-slot chassis' own names: its type and group 3's encode factor 0.
  EXPECT_EQ(dlg_->ShowNodes()->OptionTableId(), 0);
  EXPECT_EQ(std::string(dlg_->ShowNodes()->Grid().GetText(1, 1)),
            "Bay " + std::to_string(want[0].slot) + " Jack " + std::to_string(want[0].port));
}

// A q4 hub keeps only allowed nodes: the form shows that one access type,
// which cannot be changed, and no segment; the nodes it hands over carry it.
TEST_F(CfgDialog, TheQ4FormHasOneAccessTypeAndNoSegment) {
  CMainFrame* f = Ready("127.0.0.22");
  ASSERT_NE(f, nullptr);
  Open(f, true);
  EXPECT_EQ(Records(),
            WalkNodes("127.0.0.22", "q4EnetShowNodesSlotIndex", "q4EnetShowNodesPortIndex", "q4EnetShowNodesMacAddress"));
  ASSERT_TRUE(PickMode(f, WithList));
  EXPECT_EQ(::SendMessage(Item(drelmax::IDC_CFG_ACCESS), CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(wintest::TextOf(Item(drelmax::IDC_CFG_ACCESS)), "Allowed");
  EXPECT_FALSE(::IsWindowEnabled(Item(drelmax::IDC_CFG_ACCESS)));
  EXPECT_FALSE(::IsWindowEnabled(Item(drelmax::IDC_CFG_SEGMENT)));
  // One picked row and one typed MAC give two nodes, so the list must end at record 2.
  SelectRows({1});
  Type(drelmax::IDC_CFG_MAC, "0232470300fe");
  HGLOBAL nodes{};
  char access_enum[26] = {}, segment_text[41] = {};
  WORD segment_type = 0, segment = 0;
  ASSERT_EQ(dlg_->GetNodeBlock(&nodes, access_enum, &segment_type, &segment, segment_text), 0);
  ASSERT_TRUE(nodes);
  {
    win::GlobalLockGuard g(nodes);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(le::get_text(g.data() + i * nodeinput::kSize, nodeinput::szAccessType), "Allowed") << i;
    EXPECT_EQ(g.data()[2 * nodeinput::kSize], 0) << "the list ends";
  }
  vFreeMem(nodes, __FILE__, __LINE__);
  EXPECT_STREQ(access_enum, "nodeAllow");
}

TEST_F(CfgDialog, ModifyOfASlotEntryOffersAllAndAnotherComponentMakesANewEntry) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  BYTE entry[secentry::kSize] = {};
  // The slot stays 0, which is what makes the component combo offer and select "All" at index 0;
  // the MAC set below must come back in the edit field.
  for (const le::Field fl : {secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark,
                             secentry::nSavedEntryState})
    le::put(entry, fl, 2);
  le::put_text(entry, secentry::szMACAddr, "0232470300A1");
  dlg_ = new CSecureCfgDialog(f, &f->m_addrTarget);
  dlg_->StartEdit(f->m_pDevCfg, f->m_pProfile, entry, 0, 0, SC_MODE_MODIFY);
  Settle(f);
  char text[64] = {};
  ::SendMessage(Item(drelmax::IDC_CFG_COMPONENT), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "All");
  EXPECT_EQ(::SendMessage(Item(drelmax::IDC_CFG_COMPONENT), CB_GETCURSEL, 0, 0), 0);
  ::GetWindowText(Item(drelmax::IDC_CFG_MAC), text, sizeof text);
  EXPECT_STREQ(text, "0232470300A1");
  ::GetWindowText(dlg_->m_hWnd, text, sizeof text);
  EXPECT_STREQ(text, "Modify Security Entry - 127.0.0.21");

  ::SendMessage(Item(drelmax::IDC_CFG_COMPONENT), CB_SETCURSEL, 1, 0);
  Command(drelmax::IDC_CFG_COMPONENT, CBN_SELCHANGE);
  // Moving off "All" abandons the entry being modified: its state and mark become those of an
  // added one, the MAC is emptied and the mode falls back to "Disabled".
  EXPECT_EQ(dlg_->GetEntryState(), SE_STATE_NEW);
  EXPECT_EQ(le::get(dlg_->EntryCopy(), secentry::nEditMark), SE_MARK_ADDED);
  ::GetWindowText(Item(drelmax::IDC_CFG_MAC), text, sizeof text);
  EXPECT_STREQ(text, "");
  ::SendMessage(Item(drelmax::IDC_CFG_MODE), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Disabled");
  EXPECT_GT(::SendMessage(Item(drelmax::IDC_CFG_PORT), CB_GETCOUNT, 0, 0), 0);
  // A mode without a node list hands over no node block.
  HGLOBAL nodes{};
  // The result 1 means no block. The other out-pointers are null here, so on this path the call
  // has to return before writing through them.
  EXPECT_EQ(dlg_->GetNodeBlock(&nodes, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_FALSE(nodes);
}

TEST_F(CfgDialog, TheSecureTypeDialogChoosesTheMode) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  // "?" runs the secure type dialog; its second row, OK.
  std::string chosen;
  // The script must be in place before the button is pressed, because that command runs the modal
  // dialog to its end. It acts as the person, and captures by reference to bring the chosen name
  // out.
  win::TheNullHost().SetModalScript([&](HWND h) {
    // Gets the control object behind the window handle, so that a grid wrapper of the test's own
    // can be bound to the dialog's sheet.
    auto* sheet = static_cast<CVBControl*>(CWnd::FromHandle(::GetDlgItem(h, static_cast<int>(drelmax::IDC_STYPE_SHEET))));
    CSpreadSheet grid;
    grid.SetControl(sheet);
    grid.Row().SetNum(2);
    grid.SelModeSelected().SetNum(1);
    LONG c = 1, r = 2;
    // The click event passes its arguments by address, row first and then column: here row 2,
    // column 1.
    void* params[2] = {&r, &c};
    AFX_VBXEVENT e{params, 2, 0, sheet};
    CWnd::FromHandle(h)->OnCmdMsg(drelmax::IDC_STYPE_SHEET, drelmax::SS_CLICK, &e, nullptr);
    char text[32] = {};
    ::GetWindowText(::GetDlgItem(h, static_cast<int>(drelmax::IDC_STYPE_NAME)), text, sizeof text);
    // The name is read before IDOK is sent, while the dialog's fields still exist.
    chosen = text;
    ::SendMessage(h, WM_COMMAND, IDOK, 0);
  });
  Command(drelmax::IDC_CFG_MODE_HELP, BN_CLICKED);
  win::TheNullHost().SetModalScript(nullptr);
  ASSERT_FALSE(chosen.empty());
  // The name must agree in three places: the secure type dialog's field, the entry being edited
  // and the current item of the mode combo.
  EXPECT_EQ(le::get_text(dlg_->EntryCopy(), secentry::szSecureType), chosen);
  char text[32] = {};
  HWND modes = Item(drelmax::IDC_CFG_MODE);
  ::SendMessage(modes, CB_GETLBTEXT, static_cast<WPARAM>(::SendMessage(modes, CB_GETCURSEL, 0, 0)),
                reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text), chosen) << "the mode combo shows the chosen type";
}

TEST_F(CfgDialog, ATypedMacIsTwelveHexDigits) {
  struct Case {
    const char* typed;
    bool ok;
    const char* kept;
  } cases[] = {
      {"", true, ""},
      {"0232470300a1", true, "0232470300A1"},
      {"0232470300A1", true, "0232470300A1"},
      {"0232470300A", false, ""},
      {"0232470300A12", false, ""},
      {"02:32:47:03:00:A1", false, ""},
      {"02-32-47-03-00-A1", false, ""},
      {"0232470300G1", false, ""},
      {" 232470300A1", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string mac = c.typed;
    // NormalizeMac works in place. Empty text is accepted, and length alone is not enough:
    // "0232470300G1" and " 232470300A1" both have twelve characters and are refused. The text left
    // after a refusal is not checked.
    EXPECT_EQ(CSecureCfgDialog::NormalizeMac(&mac), c.ok);
    if (c.ok) {
      EXPECT_EQ(mac, c.kept);
    }
  }
  // Through the dialog: a bad MAC gives KT004 and the frame hears nothing.
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  // In a single-MAC mode the typed address belongs to the entry itself, so Add has to check it
  // there and not as a further node of a list.
  ASSERT_TRUE(PickMode(f, SingleMac));
  win::TheNullHost().Reset();
  Type(drelmax::IDC_CFG_MAC, "02:32:47:03:00:A1");
  Command(drelmax::IDC_CFG_ADD, BN_CLICKED);
  EXPECT_EQ(Boxes(), "Enter the MAC Address as 12 hexadecimal digits (KT004)|");
  EXPECT_TRUE(::IsWindowEnabled(Item(drelmax::IDC_CFG_MODE))) << "nothing was handed over";
  // A handover would have moved the state to SE_STATE_WIZARD, as the first test shows.
  EXPECT_EQ(dlg_->GetEntryState(), SE_STATE_NEW);
}

TEST_F(CfgDialog, ExitPostsDoneAndAQuietAddressGivesUpAfter61Seconds) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The byte is never read, so the pipe stays readable and the watcher is called on every turn of
  // the message loop.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  int steps = 0;
  win::WatchFd(fds[0], [&] {
    // The clock moves one second per call, and only while a lookup is open, so steps counts the
    // simulated seconds spent waiting for the silent address.
    if (kelpie::OpenLookups() > 0) {
      win::StepClock(1000);
      ++steps;
    }
  });
  win::TheNullHost().Reset();
  Type(drelmax::IDC_CFG_TARGET, "127.0.0.98");
  Command(drelmax::IDC_CFG_GET_NODES, BN_CLICKED);
  // The command returns only after the lookup has given up, so the watcher can go at once. It is
  // removed before the descriptors are closed, so the loop is not left watching a closed one.
  win::UnwatchFd(fds[0]);
  close(fds[0]);
  close(fds[1]);
  // 61 seconds are 61 steps; up to two more are allowed.
  EXPECT_GE(steps, 61);
  EXPECT_LE(steps, 63);
  EXPECT_EQ(Boxes(), "Failed to identify the target device (KT002)|");
  EXPECT_FALSE(Records().empty()) << "the rows stay";

  // Exit: the show-node table goes, the frame hears "done".
  Command(IDCANCEL, BN_CLICKED);
  // The exit is finished by posted messages, so they have to be pumped before the table and the
  // window are seen to be gone.
  win::PumpMessages();
  EXPECT_EQ(dlg_->ShowNodes(), nullptr);
  EXPECT_FALSE(::IsWindow(dlg_->m_hWnd));
}

TEST_F(CfgDialog, TheLabHubsTwoThousandNodesComeOnceEachWithTheirOwnMacs) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  Type(drelmax::IDC_CFG_TARGET, "127.0.0.13");
  Command(drelmax::IDC_CFG_GET_NODES, BN_CLICKED);
  Settle(f);
  const std::vector<Node> want =
      WalkNodes("127.0.0.13", "q7CmSNodeBrdIndx", "q7CmSNodePortIndx", "q7CmSNodeMacAddr");
  ASSERT_EQ(want.size(), 2000u);
  const std::vector<Node> got = Records();
  EXPECT_EQ(got.size(), want.size()) << "the repeated first row of each pass is dropped";
  std::set<std::string> macs;
  for (const Node& n : got) macs.insert(n.mac);
  // A set keeps one of each MAC, so equal sizes mean that no address came twice.
  EXPECT_EQ(macs.size(), got.size()) << "every node once";
  // Multisets compare the rows with their repeats but without regard to order, unlike the list
  // comparisons for the shorter walks.
  EXPECT_EQ(std::multiset<Node>(got.begin(), got.end()), std::multiset<Node>(want.begin(), want.end()));
  // Every row hands over its own record: the first, those on both sides of
  // each pass boundary, the last.
  CSpreadGrid& g = dlg_->ShowNodes()->Grid();
  ASSERT_EQ(g.DataRowCnt().GetNum(), 2000);
  for (LONG r = 1; r <= 2000; ++r) {
    g.Row().SetNum(r);
    g.SelModeSelected().SetNum(1);
  }
  WORD count = 0;
  const HGLOBAL picked = dlg_->ShowNodes()->GetSelectedNodes(&count);
  ASSERT_TRUE(picked);
  ASSERT_EQ(count, 2000);
  {
    win::GlobalLockGuard lock(picked);
    for (LONG r = 1; r <= 2000; ++r) {
      // Grid rows count from 1 and records from 0: row 1 is at offset 0, and row 2000 at 1999 *
      // kSize.
      const BYTE* rec = lock.data() + static_cast<std::size_t>(r - 1) * shownode::kSize;
      ASSERT_EQ(std::string(g.GetText(2, r)), le::get_text(rec, shownode::szMACAddr)) << "row " << r;
    }
    // This reads inside the record after the last one, so the block must be at least one record
    // longer than the count says.
    EXPECT_EQ(lock.data()[2000 * shownode::kSize + 6], 0) << "a zero record ends the block";
  }
  vFreeMem(picked, __FILE__, __LINE__);
}

TEST_F(CfgDialog, ClosingDuringALongWalkLeavesNothingBehind) {
  CMainFrame* f = Ready("127.0.0.21");
  ASSERT_NE(f, nullptr);
  Open(f);
  Type(drelmax::IDC_CFG_TARGET, "127.0.0.13");
  Command(drelmax::IDC_CFG_GET_NODES, BN_CLICKED);
  // A pass or two in, the person closes the dialog.
  for (int i = 0; i < 1500 && dlg_->ShowNodes()->RecordCount() == 0; ++i) {
    win::PumpUntil([this] { return dlg_->ShowNodes()->RecordCount() > 0; }, 100);
    win::AdvanceClock(20);
  }
  // Closing must happen with a request still open; with the walk already over, the test would
  // prove nothing.
  ASSERT_NE(dlg_->ShowNodes()->RequestId(), 0) << "the walk goes on";
  Command(IDCANCEL, BN_CLICKED);
  win::PumpMessages();
  EXPECT_EQ(dlg_->ShowNodes(), nullptr);
  // The answer to the request in flight still arrives and is freed.
  RunUntil(f, [] { return false; }, 3000);
  // Thirty more simulated seconds let timers left over from the closed dialog come due while the
  // frame is still alive.
  win::AdvanceClock(30000);
  win::PumpMessages();
  // Deleted here and not in TearDown, so that the dialog goes right after the late answer; the
  // null keeps TearDown from deleting it again.
  delete dlg_;
  dlg_ = nullptr;
  // TearDown's leak report must stay empty.
}

}  // namespace
