// DRELMAX's main window commands and the "KELSECURE " messages on the
// simulated hubs under the null host, on the manual clock, with stand-ins
// for the wizards and the Add/Modify dialog (sender.h): the Config
// commands' enable rule through every state; Wizard Add's choice; entries
// handed over by the senders (added, modified, deleted, undeleted) reach
// the agent and read back equal to snmpwalk -v1; the edge cases of new
// entries changed before Apply, a stale row after a header sort, a removed
// record; a location defined already, Modify without one row, a window
// that cannot be made; the pop-up view record; the registered names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drelmax/cmdres.h"
#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "drelmax/secwnds.h"
#include "include/flomen.h"
#include "include/snmpcli.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/vbxhost.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/nullhost.h"
#include "tests/drelmax/framedrive.h"
#include "tests/drelmax/sender.h"

namespace {

using drelmaxtest::Sender;

// The text is copied out, so the string stays good when the record is later rewritten or the
// tables are read anew.
std::string T(const BYTE* r, le::Field f) { return std::string(le::get_text(r, f)); }
// The value is narrowed to 16 bits. A wider field has to go through le::get itself, as Entries
// does for the security type.
WORD W(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

// The order is edit mark, entry state, then the saved pair that an Undelete goes back to. A new
// entry marked for deletion reads {1, 3, 1, 1}: the state has moved to 3 while the other three
// words still say new.
std::vector<WORD> Marks(const BYTE* e) {
  return {W(e, secentry::nEditMark), W(e, secentry::nEntryState), W(e, secentry::nSavedEditMark),
          W(e, secentry::nSavedEntryState)};
}

// A new entry as the dialog and the wizards hand it over.
std::vector<BYTE> NewEntry(WORD slot, WORD port, WORD id, WORD state = SE_STATE_NEW) {
  // The buffer starts zeroed, so a field not set below, the list row among them, is handed over as
  // 0.
  std::vector<BYTE> e(secentry::kSize);
  le::put(e.data(), secentry::nSlot, slot);
  le::put(e.data(), secentry::nPort, port);
  le::put(e.data(), secentry::nSecureTypeID, id);
  // The current and the saved marks must agree in a fresh entry, as they do in the template the
  // frame gives to the wizards.
  for (le::Field f : {secentry::nEditMark, secentry::nEntryState, secentry::nSavedEditMark, secentry::nSavedEntryState})
    le::put(e.data(), f, state);
  // This gives "Slot 8 Port 1" for slot 8, port 1. RowOf finds a list row by this text, so it has
  // to differ between locations.
  le::put_text(e.data(), secentry::szLocString, ("Slot " + std::to_string(slot) + " Port " + std::to_string(port)).c_str());
  return e;
}

class Commands : public drelmaxtest::FrameTest {
 protected:
  // Asks through the command update route instead of looking at m_bReady, so the frame's own
  // handlers decide. In MFC the TRUE disables a command that has no handler, so a lost handler
  // shows up as disabled.
  bool Enabled(CMainFrame* f, UINT id) {
    CTestCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(f, TRUE);
    return ui.m_bEnabled;
  }
  // The seven Config commands' states, in the order of kConfigCommands.
  std::vector<bool> Config(CMainFrame* f) {
    std::vector<bool> out;
    for (UINT id : drelmax::kConfigCommands) out.push_back(Enabled(f, id));
    return out;
  }
  // Sized from kConfigCommands, so the comparison with Config still covers the whole table when a
  // command is added to it.
  static std::vector<bool> All(bool on) { return std::vector<bool>(std::size(drelmax::kConfigCommands), on); }

  // Finds the live entry of a location. Removed records stay in the table until the next read and
  // are passed over, so the result is null once an accepted deletion has been applied. The pointer
  // refers to the table itself, and writing through it changes the frame's data.
  BYTE* At(CMainFrame* f, WORD slot, WORD port) {
    for (int i = 0; i < f->m_tables.entries().count; ++i) {
      BYTE* e = f->m_tables.Entry(i);
      if (W(e, secentry::nSlot) == slot && W(e, secentry::nPort) == port &&
          W(e, secentry::nEntryState) != SE_STATE_REMOVED)
        return e;
    }
    return nullptr;
  }
  // The byte distance from the start of the table divided by the record size; a record 3 * kSize
  // bytes in has index 3. The pointer must come from this table. An index is of use where At no
  // longer finds the record, since a removal keeps its place.
  int IndexOf(CMainFrame* f, const BYTE* e) {
    return static_cast<int>((e - f->m_tables.entries().data) / static_cast<std::ptrdiff_t>(secentry::kSize));
  }
  // Selects the list rows of the entries.
  void Select(CMainFrame* f, std::initializer_list<const BYTE*> entries) {
    CSecureCfgList* v = f->m_pSecureList;
    // Earlier selections are dropped first, so that the commands see exactly the given entries and
    // an empty list means no selection.
    v->DeselectAll();
    for (const BYTE* e : entries) {
      // The row has to be set first, because the selection property below acts on the sheet's
      // current row. The number comes from the record, so this also relies on nListRow being kept
      // up to date by the frame.
      v->Sheet().Row().SetNum(W(e, secentry::nListRow));
      v->Sheet().SelModeSelected().SetNum(1);
    }
  }
  // The list row showing the location text, 0 for none.
  LONG RowOf(CMainFrame* f, const BYTE* e) { return f->m_pSecureList->FindRowByText(2, T(e, secentry::szLocString).c_str()); }
  // Feeds the list the click event that its spreadsheet control would fire, without any mouse
  // input.
  void SortBy(CMainFrame* f, LONG col) {
    // Row 0 is the header, which makes the click a sort by that column.
    LONG c = col, r = 0;
    // The row pointer comes before the column pointer. Swapped, SortBy(f, 1) would arrive as a
    // click on row 1, column 0.
    void* params[2] = {&r, &c};
    AFX_VBXEVENT e{params, 2, 0, f->m_pSecureList->Control()};
    f->m_pSecureList->OnCmdMsg(drelmax::IDC_SPREAD, drelmax::SS_CLICK, &e, nullptr);
  }
  // Asks the agent directly, past the frame's tables. Each line has the form "8.1=1", index and
  // security type, as in Entries. Both lists are sorted as text, so the order of the walk and of
  // the table does not matter when they are compared.
  std::vector<std::string> WalkEntries(const char* address = "127.0.0.21") {
    std::vector<std::string> out;
    for (const auto& [index, t] : Walk(address, "q7GxpAuthCfgSecurType")) out.push_back(index + "=" + t);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The frame's side of the comparison with WalkEntries. Changes not yet applied are included
  // here, so the two can be expected to match only after a read, or after an apply that has read
  // back.
  std::vector<std::string> Entries(const CMainFrame& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.m_tables.entries().count; ++i) {
      const BYTE* e = f.m_tables.Entry(i);
      if (W(e, secentry::nEntryState) == SE_STATE_REMOVED) continue;
      out.push_back(std::to_string(W(e, secentry::nSlot)) + "." + std::to_string(W(e, secentry::nPort)) + "=" +
                    std::to_string(le::get(e, secentry::lAuthCfgSecurityType)));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs an apply to its end: stopped at 4 (errors), or read back.
  bool RunApply(CMainFrame* f) {
    // SendMessage returns after the handler has run, so the apply must already be under way, in
    // state 2, before the loop gets a turn.
    f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_APPLY);
    EXPECT_EQ(f->m_nApplyState, 2);
    // Apply state 1 alone would not do: the read state and read step must be back at 1 too, or the
    // tables could be looked at halfway through the read. Both endings return true, so callers
    // check m_nApplyState or m_nApplyErrors to tell them apart.
    return RunUntil(f, [f] {
      return f->m_bReady == 1 &&
             (f->m_nApplyState == 4 || (f->m_nApplyState == 1 && f->m_nReadState == 1 && f->m_nReadStep == 1));
    });
  }
  // A command as the menu gives it.
  void Command(CMainFrame* f, UINT id) { f->SendMessage(WM_COMMAND, id); }
  // With no box shown the result is an empty string, so a comparison fails cleanly where back() on
  // an empty list would be undefined.
  std::string LastBox() {
    const auto& boxes = win::TheNullHost().Boxes();
    return boxes.empty() ? std::string() : boxes.back().text;
  }

  // Takes the place of the real windows. Its log records what the frame asked for and also holds
  // the answers to give: choice for the wizard question, refuse to make creation fail. Settings
  // last through a test, so each test resets what it changes.
  drelmaxtest::Senders senders_;
};

TEST_F(Commands, TheConfigCommandsFollowTheReadyFlag) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  // Run beside the Config checks as a contrast: the view commands must stay enabled while the
  // ready flag is off.
  auto views_on = [&] {
    for (UINT id : {drelmax::ID_VIEW_SECURITY_STATUS, drelmax::ID_VIEW_PROFILE, drelmax::ID_VIEW_STATUS})
      EXPECT_TRUE(Enabled(f, id)) << "view command " << id;
    EXPECT_FALSE(Enabled(f, drelmax::ID_EDIT_COPY_ENTRY)) << "Copy is never enabled";
  };
  EXPECT_EQ(Config(f), All(false)) << "at start";
  views_on();
  // Sent straight to the frame, with no menu in between to hold a greyed item back, so the refusal
  // has to come from the frame's own command routing.
  Command(f, drelmax::ID_CONFIG_ADD);
  EXPECT_TRUE(senders_.log.requests.empty()) << "a disabled command does nothing";
  ASSERT_TRUE(RunRead(f));
  EXPECT_EQ(Config(f), All(true)) << "after the read";

  struct Step {
    const char* what;
    UINT command;
    SecWindowKind kind;
  } steps[] = {
      {"the Add dialog", drelmax::ID_CONFIG_ADD, SecWindowKind::kCfgDialog},
      {"a wizard", drelmax::ID_CONFIG_WIZARD_ADD, SecWindowKind::kNodeAccessWizard},
  };
  // With 0 here Wizard Add opens the node access wizard without asking, which is the kind the
  // second step looks for.
  CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", "0", drelmax::IDS_INI_FILE);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Command(f, s.command);
    Sender* open = senders_.Of(s.kind);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Config(f), All(false)) << "while open";
    views_on();
    open->Close(f);
    EXPECT_EQ(senders_.Of(s.kind), nullptr) << "deleted by the frame";
    EXPECT_EQ(Config(f), All(true)) << "after it closed";
  }

  // A window that cannot be made leaves the frame as it was.
  senders_.log.refuse = true;
  // Both ways of opening a window are tried, since a frame that cleared its ready flag before a
  // failed creation would be left with its commands disabled.
  Command(f, drelmax::ID_CONFIG_ADD);
  Command(f, drelmax::ID_CONFIG_WIZARD_ADD);
  EXPECT_EQ(f->m_pConfigDialog, nullptr);
  EXPECT_EQ(f->m_pWizard, nullptr);
  EXPECT_EQ(Config(f), All(true));
  senders_.log.refuse = false;

  // During an apply, and after one with an error (a secure type the
  // profile does not know builds nothing).
  BYTE* e = At(f, 3, 5);
  ASSERT_NE(e, nullptr);
  le::put(e, secentry::nSecureTypeID, 999);
  // The marks are written by hand because no dialog is involved here; they make the record a
  // pending change for Apply.
  le::put(e, secentry::nEditMark, SE_MARK_MODIFIED);
  le::put(e, secentry::nEntryState, SE_STATE_MODIFIED);
  // Sent without RunApply, which would run on to the end; the disabled state can be seen only
  // before the loop turns.
  Command(f, drelmax::ID_CONFIG_APPLY);
  EXPECT_EQ(Config(f), All(false)) << "during an apply";
  views_on();
  ASSERT_TRUE(RunUntil(f, [f] { return f->m_bReady == 1; }));
  EXPECT_EQ(f->m_nApplyState, 4);
  EXPECT_EQ(f->m_nApplyErrors, 1);
  EXPECT_EQ(Config(f), All(true)) << "after an apply with errors";
  // Looked up again: had the cycle read the agent back, the tables would be new.
  e = At(f, 3, 5);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(MarkText(W(e, secentry::nEntryState), W(e, secentry::nEditMark), true), "f");
}

// The first case presets the KelSecure choice and still expects the node access wizard, which
// shows that the choice is not consulted when HardwareSupport is 0. In the rows where made is
// false the kind is not looked at.
TEST_F(Commands, WizardAddAsksOnlyWithHostSecureSlots) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  // A precondition of the cases that expect a question: as the test's name says, the frame asks
  // only when such slots exist.
  ASSERT_NE(f->m_pDevCfg->NextHostSecureSlot(0), 0) << "the q7 hub has host-secure slots";
  struct Case {
    const char* what;
    const char* hardware;
    int choice;
    int asked;
    bool made;
    SecWindowKind kind;
  } cases[] = {
      {"HardwareSupport 0 opens the node access wizard at once", "0", SW_CHOICE_HOST_SECURE, 0, true,
       SecWindowKind::kNodeAccessWizard},
      {"the node access choice", "1", SW_CHOICE_NODE_ACCESS, 1, true, SecWindowKind::kNodeAccessWizard},
      {"the KelSecure choice", "1", SW_CHOICE_HOST_SECURE, 1, true, SecWindowKind::kHostSecureWizard},
      {"Cancel", "1", SW_CHOICE_CANCEL, 1, false, {}},
      {"no dialog to ask with", "1", SW_NOT_AVAILABLE, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", c.hardware, drelmax::IDS_INI_FILE);
    // The counts below are exact, so what the previous case left in the log has to go first.
    senders_.log.selections = 0;
    senders_.log.choice = c.choice;
    senders_.log.requests.clear();
    Command(f, drelmax::ID_CONFIG_WIZARD_ADD);
    EXPECT_EQ(senders_.log.selections, c.asked);
    ASSERT_EQ(senders_.log.requests.size(), c.made ? 1u : 0u);
    // An open wizard holds the ready flag at 0, and the cases that open nothing must leave it at
    // 1.
    EXPECT_EQ(f->m_bReady, c.made ? 0 : 1);
    if (!c.made) continue;
    Sender* w = senders_.Of(c.kind);
    ASSERT_NE(w, nullptr);
    const SecWindowRequest& r = senders_.log.requests[0];
    EXPECT_EQ(r.frame, f);
    EXPECT_EQ(r.devcfg, f->m_pDevCfg);
    EXPECT_EQ(r.profile, f->m_pProfile);
    EXPECT_EQ(r.option_table, f->m_hOptionTable);
    EXPECT_TRUE(bIsAddrEqual(r.target, &f->m_addrTarget));
    EXPECT_EQ(Marks(w->start), (std::vector<WORD>{1, 1, 1, 1})) << "a new entry template";
    EXPECT_EQ(W(w->start, secentry::nListRow), 0);
    if (c.kind == SecWindowKind::kNodeAccessWizard) {
      EXPECT_EQ(senders_.log.access_texts, (std::vector<std::string>{"Allowed", "Not Allowed"}));
      EXPECT_EQ(senders_.log.action_texts, (std::vector<std::string>{"None", "Partition the port", "Send a trap",
                                                                      "Partition the port and send a trap"}));
    } else {
      // The words are little-endian in a zeroed block: 1 at offset 4 sets byte 4, 2 at offset 8
      // sets byte 8, and the 0 at offset 6 needs no line.
      std::vector<BYTE> want(SW_HOST_PARAMS_SIZE);
      want[4] = 1;
      want[8] = 2;
      EXPECT_EQ(w->params, want) << "1, 0, 2 in the words at 4, 6, 8";
    }
    // A second start while it is open makes nothing.
    EXPECT_EQ(f->StartNodeAccessWizard(), 2);
    // Either kind is refused whichever wizard is open, since the frame has a single m_pWizard for
    // both.
    EXPECT_EQ(f->StartHostSecureWizard(), 2);
    w->Close(f);
    EXPECT_EQ(f->m_bReady, 1);
  }
}

// Through the commands and the senders: a Delete, an Undelete, an entry
// with two nodes added, an entry modified; Apply; the lists equal a fresh
// walk; then the same road back.
TEST_F(Commands, EntriesFromTheSendersReachTheAgent) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto first = WalkEntries();
  ASSERT_EQ(Entries(*f), first);
  // Node counts are checked relative to this one, so the test does not depend on how many nodes
  // the simulated hub starts with.
  const std::size_t nodes = Walk("127.0.0.21", "q7GxpNodeAccessCtrlType").size();
  const WORD id35 = W(At(f, 3, 5), secentry::nSecureTypeID);
  // Read now because the record of 4.0 is gone after the first apply, and the way back needs its
  // type to build the entry again.
  const WORD id40 = W(At(f, 4, 0), secentry::nSecureTypeID);
  ASSERT_NE(id35, 0);
  ASSERT_NE(id40, 0);

  Select(f, {At(f, 4, 0)});
  // The answer is queued before the command, because the confirmation box is answered while the
  // command is still running.
  win::TheNullHost().QueueAnswer(IDYES);
  Command(f, drelmax::ID_CONFIG_DELETE);
  // Delete only marks the entry; the record stays in the table and on the agent until Apply.
  EXPECT_EQ(W(At(f, 4, 0), secentry::nEntryState), SE_STATE_DELETE);
  Select(f, {At(f, 2, 0)});
  // Two answers, one for the question of Delete and one for that of Undelete.
  win::TheNullHost().QueueAnswers({IDYES, IDYES});
  Command(f, drelmax::ID_CONFIG_DELETE);
  Command(f, drelmax::ID_CONFIG_UNDELETE);
  // Undelete takes the marks back to the saved pair, here zeros: an unchanged entry with nothing
  // for Apply to send.
  EXPECT_EQ(Marks(At(f, 2, 0)), (std::vector<WORD>{0, 0, 0, 0}));

  Command(f, drelmax::ID_CONFIG_ADD);
  Sender* add = senders_.Of(SecWindowKind::kCfgDialog);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->mode, 1);
  // Taken before the entry is handed over, so that the new row can be expected at the end of the
  // list, at rows + 1.
  const LONG rows = f->m_pSecureList->Sheet().DataRowCnt().GetNum();
  add->Hand(f, NewEntry(8, 1, 1).data(), {"02AA00000081", "02AA00000082"});
  ASSERT_NE(At(f, 8, 1), nullptr);
  ASSERT_EQ(add->rows.size(), 1u);
  EXPECT_EQ(add->rows[0], rows + 1) << "the new row, told to the dialog";
  EXPECT_EQ(RowOf(f, At(f, 8, 1)), rows + 1);
  add->Close(f);

  Select(f, {At(f, 3, 5)});
  Command(f, drelmax::ID_CONFIG_MODIFY);
  Sender* mod = senders_.Of(SecWindowKind::kCfgDialog);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->mode, 3);
  EXPECT_EQ(Marks(mod->start), (std::vector<WORD>{2, 2, 2, 2})) << "the dialog's copy";
  EXPECT_EQ(Marks(At(f, 3, 5)), (std::vector<WORD>{2, 2, 2, 2})) << "the record is marked at once";
  // The dialog hands back a whole record, so the change starts from a full copy; the fields not
  // touched, marks and list row among them, go back as they came.
  std::vector<BYTE> changed(mod->start, mod->start + secentry::kSize);
  le::put(changed.data(), secentry::nSecureTypeID, 1);
  mod->Hand(f, changed.data());
  EXPECT_EQ(W(At(f, 3, 5), secentry::nSecureTypeID), 1);
  mod->Close(f);

  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  EXPECT_EQ(f->m_nApplyState, 1) << "read back";
  const auto after = WalkEntries();
  EXPECT_EQ(Entries(*f), after);
  const auto has = [&](const std::string& s) { return std::find(after.begin(), after.end(), s) != after.end(); };
  EXPECT_TRUE(has("8.1=1")) << "the new entry";
  EXPECT_TRUE(has("3.5=1")) << "the modified entry";
  EXPECT_EQ(At(f, 4, 0), nullptr) << "the deleted entry";
  EXPECT_NE(At(f, 2, 0), nullptr) << "deleted and undeleted";
  // The two more are the addresses given with 8.1. Neither the deletion of 4.0 nor the change of
  // 3.5 alters the count.
  EXPECT_EQ(Walk("127.0.0.21", "q7GxpNodeAccessCtrlType").size(), nodes + 2);
  EXPECT_EQ(f->m_pSecureList->GetRowData(1), 0) << "indices from 0 again";

  // Back: 3.5 modified to its first type, 4.0 added again, 8.1 and its
  // nodes deleted.
  Select(f, {At(f, 3, 5)});
  Command(f, drelmax::ID_CONFIG_MODIFY);
  mod = senders_.Of(SecWindowKind::kCfgDialog);
  ASSERT_NE(mod, nullptr);
  changed.assign(mod->start, mod->start + secentry::kSize);
  le::put(changed.data(), secentry::nSecureTypeID, id35);
  mod->Hand(f, changed.data());
  mod->Close(f);
  Command(f, drelmax::ID_CONFIG_ADD);
  // A new record stands in for the deleted one, with the slot, port and type that 4.0 had at the
  // start.
  senders_.Of(SecWindowKind::kCfgDialog)->Hand(f, NewEntry(4, 0, id40).data());
  senders_.Of(SecWindowKind::kCfgDialog)->Close(f);
  Select(f, {At(f, 8, 1)});
  win::TheNullHost().QueueAnswer(IDYES);
  // The nodes of 8.1 are not selected or named anywhere; the count checked at the end shows that
  // deleting the entry takes them along.
  Command(f, drelmax::ID_CONFIG_DELETE);
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  // The agent is back where it began, so both directions of every change were really sent.
  EXPECT_EQ(WalkEntries(), first);
  EXPECT_EQ(Walk("127.0.0.21", "q7GxpNodeAccessCtrlType").size(), nodes);
}

// New entries changed before Apply, a stale row after a header sort, and
// the removed records of accepted deletions.
TEST_F(Commands, EdgeCasesOfNewAndRemovedEntries) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto first = WalkEntries();

  // 8.2: added, then deleted: never sent.
  Command(f, drelmax::ID_CONFIG_ADD);
  senders_.Of(SecWindowKind::kCfgDialog)->Hand(f, NewEntry(8, 2, 1).data());
  senders_.Of(SecWindowKind::kCfgDialog)->Close(f);
  Select(f, {At(f, 8, 2)});
  win::TheNullHost().QueueAnswer(IDYES);
  Command(f, drelmax::ID_CONFIG_DELETE);
  // Only the state moves, from 1 to 3. The edit mark still says new, which tells this apart from
  // the deletion of an entry the agent knows, and Apply has nothing to send for it.
  EXPECT_EQ(Marks(At(f, 8, 2)), (std::vector<WORD>{1, 3, 1, 1}));

  // 8.3: added, then modified: still a creation.
  Command(f, drelmax::ID_CONFIG_ADD);
  senders_.Of(SecWindowKind::kCfgDialog)->Hand(f, NewEntry(8, 3, 1).data());
  senders_.Of(SecWindowKind::kCfgDialog)->Close(f);
  Select(f, {At(f, 8, 3)});
  Command(f, drelmax::ID_CONFIG_MODIFY);
  Sender* mod = senders_.Of(SecWindowKind::kCfgDialog);
  ASSERT_NE(mod, nullptr);
  // An entry the agent already has would read {2, 2, 2, 2} here, as 3.5 does in the test above. A
  // new one has to keep its 1s, since it still needs to be created.
  EXPECT_EQ(Marks(At(f, 8, 3)), (std::vector<WORD>{1, 1, 1, 1})) << "not yet on the agent";
  std::vector<BYTE> changed(mod->start, mod->start + secentry::kSize);
  le::put(changed.data(), secentry::nSecureTypeID, 3);
  mod->Hand(f, changed.data());
  mod->Close(f);
  EXPECT_EQ(W(At(f, 8, 3), secentry::nSecureTypeID), 3);
  EXPECT_EQ(Marks(At(f, 8, 3)), (std::vector<WORD>{1, 1, 1, 1}));

  // 8.4: a second Add of the same dialog with another secure type, after
  // a header sort moved the row the dialog remembers.
  Command(f, drelmax::ID_CONFIG_ADD);
  Sender* add = senders_.Of(SecWindowKind::kCfgDialog);
  add->Hand(f, NewEntry(8, 4, 1).data());
  ASSERT_EQ(add->rows.size(), 1u);
  // The row the dialog was told at its first Add. After the sort below it belongs to another
  // entry.
  const LONG remembered = add->rows[0];
  SortBy(f, 1);  // by mark: "+" and "-" before the blank ones
  BYTE* e84 = At(f, 8, 4);
  // Without a moved row the checks that follow would pass even if the frame trusted the dialog's
  // number.
  ASSERT_NE(RowOf(f, e84), remembered) << "the sort moved the row";
  // Column 5 shows the secure type. This text of the unrelated entry now in that row must survive
  // the second Add.
  const std::string other_row = f->m_pSecureList->GetCellText(5, remembered);
  // Handed over with modified marks on purpose: the frame must take the new type but keep the
  // record's own marks, or 8.4 would no longer count as a creation.
  auto again = NewEntry(8, 4, 3, SE_STATE_MODIFIED);
  le::put_text(again.data(), secentry::szSecureType, "Second Add");
  add->Hand(f, again.data());
  EXPECT_EQ(add->rows.size(), 1u) << "no second row";
  add->Close(f);
  EXPECT_EQ(W(e84, secentry::nSecureTypeID), 3);
  EXPECT_EQ(Marks(e84), (std::vector<WORD>{1, 1, 1, 1})) << "the record keeps its marks";
  EXPECT_EQ(W(e84, secentry::nListRow), RowOf(f, e84)) << "and its row";
  EXPECT_EQ(f->m_pSecureList->GetCellText(5, remembered), other_row) << "the stale row is left alone";
  EXPECT_STREQ(f->m_pSecureList->GetCellText(5, RowOf(f, e84)), "Second Add") << "its own row refreshed";

  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  auto want = first;
  const auto after = WalkEntries();
  const auto on_agent = [&](const char* index) {
    // The index is given with its equals sign, so "8.2=" cannot also match an entry such as
    // "8.20=1".
    return std::any_of(after.begin(), after.end(), [&](const std::string& s) { return s.starts_with(index); });
  };
  EXPECT_FALSE(on_agent("8.2=")) << "added and deleted before Apply";
  EXPECT_TRUE(on_agent("8.3=")) << "created";
  EXPECT_TRUE(on_agent("8.4=")) << "created";
  EXPECT_EQ(Entries(*f), after);
  ASSERT_NE(At(f, 8, 3), nullptr);
  EXPECT_EQ(W(At(f, 8, 3), secentry::nSecureTypeID), 3) << "with the values of the change";
  EXPECT_EQ(W(At(f, 8, 4), secentry::nSecureTypeID), 3);

  // Accepted deletions, beside a change that builds nothing (an error, so
  // the apply stops without reading back).
  const int i83 = IndexOf(f, At(f, 8, 3)), i84 = IndexOf(f, At(f, 8, 4));
  Select(f, {At(f, 8, 3), At(f, 8, 4)});
  // One answer serves both rows: the question is asked once for the whole selection.
  win::TheNullHost().QueueAnswer(IDYES);
  Command(f, drelmax::ID_CONFIG_DELETE);
  BYTE* e35 = At(f, 3, 5);
  const WORD id35 = W(e35, secentry::nSecureTypeID);
  le::put(e35, secentry::nSecureTypeID, 999);
  le::put(e35, secentry::nEditMark, SE_MARK_MODIFIED);
  le::put(e35, secentry::nEntryState, SE_STATE_MODIFIED);
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyState, 4);
  EXPECT_EQ(f->m_nApplyErrors, 1);
  // The comparison starts at byte 10, because the start of a removed record is not all zero: its
  // state is 5. Everything from there to the end of the record must be cleared.
  const BYTE zeros[secentry::kSize - 10] = {};
  for (int i : {i83, i84}) {
    const BYTE* r = f->m_tables.Entry(i);
    EXPECT_EQ(W(r, secentry::nEntryState), SE_STATE_REMOVED) << "index " << i << " kept";
    EXPECT_EQ(Marks(r), (std::vector<WORD>{0, 5, 0, 0}));
    EXPECT_EQ(std::memcmp(r + 10, zeros, sizeof zeros), 0) << "zeroed";
    for (LONG row = 1; row <= f->m_pSecureList->Sheet().DataRowCnt().GetNum(); ++row)
      EXPECT_NE(f->m_pSecureList->GetRowData(row), i) << "unlisted";
  }
  // The old pointer can still be used because an apply with errors does not read back, so the
  // table was not replaced.
  EXPECT_EQ(W(e35, secentry::nEntryState), SE_STATE_FAILED);
  // The two deletions were accepted in spite of the error beside them, and 3.5 on the agent was
  // not touched.
  EXPECT_EQ(WalkEntries(), first) << "the agent as it was";
  le::put(e35, secentry::nSecureTypeID, id35);
}

// A location that has an entry; Modify without one selected row; the
// status view, of which the frame holds one.
TEST_F(Commands, RefusalsLeaveTheTablesAlone) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  // Takes the raw bytes of every record, so that a change to any field shows up, not only one in
  // the fields the tests know about.
  const auto copy = [](const SecTable& t, std::size_t size) {
    return std::vector<BYTE>(t.data, t.data + t.count * size);
  };
  const auto entries = copy(f->m_tables.entries(), secentry::kSize);
  const auto nodes = copy(f->m_tables.nodes(), nodeentry::kSize);
  const LONG rows = f->m_pSecureList->LastRowIndex();
  const char kDefined[] = "An entry is already defined at this location.\r Use the Modify operation.";

  CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", "0", drelmax::IDS_INI_FILE);
  // Preset for the last case; while HardwareSupport is 0 the question is not asked and this has no
  // effect.
  senders_.log.choice = SW_CHOICE_HOST_SECURE;
  struct Case {
    const char* what;
    UINT command;
    SecWindowKind kind;
    WORD slot, port;
  } cases[] = {
      {"the dialog", drelmax::ID_CONFIG_ADD, SecWindowKind::kCfgDialog, 3, 5},
      {"the node access wizard", drelmax::ID_CONFIG_WIZARD_ADD, SecWindowKind::kNodeAccessWizard, 3, 5},
      {"the KelSecure wizard", drelmax::ID_CONFIG_WIZARD_ADD, SecWindowKind::kHostSecureWizard, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The setting is not put back afterwards, so the KelSecure case has to come after the node
    // access one.
    if (c.kind == SecWindowKind::kHostSecureWizard)
      CIniProfile().WriteString(f->m_szProfileSection, "HardwareSupport", "1", drelmax::IDS_INI_FILE);
    Command(f, c.command);
    Sender* s = senders_.Of(c.kind);
    ASSERT_NE(s, nullptr);
    // The node addresses go along so that the check of the node table catches nodes stored for an
    // entry that was refused.
    s->Hand(f, NewEntry(c.slot, c.port, 1).data(), {"02AA00000091", "02AA00000092"});
    EXPECT_EQ(LastBox(), kDefined);
    EXPECT_TRUE(s->rows.empty());
    if (c.kind == SecWindowKind::kCfgDialog) {
      EXPECT_EQ(s->states, (std::vector<WORD>{1})) << "told to stay";
    }
    EXPECT_EQ(copy(f->m_tables.entries(), secentry::kSize), entries);
    EXPECT_EQ(copy(f->m_tables.nodes(), nodeentry::kSize), nodes);
    EXPECT_EQ(f->m_pSecureList->LastRowIndex(), rows);
    s->Close(f);
  }

  // Modify without exactly one selected row.
  for (std::initializer_list<const BYTE*> selection :
       {std::initializer_list<const BYTE*>{}, std::initializer_list<const BYTE*>{At(f, 2, 0), At(f, 3, 5)}}) {
    Select(f, selection);
    senders_.log.requests.clear();
    // Counted first, because the refusals above have already left boxes in the list.
    const std::size_t boxes = win::TheNullHost().Boxes().size();
    Command(f, drelmax::ID_CONFIG_MODIFY);
    ASSERT_EQ(win::TheNullHost().Boxes().size(), boxes + 1);
    EXPECT_EQ(win::TheNullHost().Boxes().back().text, "Select a single item, then try Modify again");
    EXPECT_EQ(win::TheNullHost().Boxes().back().caption, "");
    EXPECT_TRUE(senders_.log.requests.empty());
    EXPECT_EQ(copy(f->m_tables.entries(), secentry::kSize), entries);
  }

  // Modify of a window that cannot be made marks nothing.
  senders_.log.refuse = true;
  Select(f, {At(f, 3, 5)});
  Command(f, drelmax::ID_CONFIG_MODIFY);
  // Modify marks the record as soon as its dialog is open, so the marking has to wait until the
  // window has really been made.
  EXPECT_EQ(copy(f->m_tables.entries(), secentry::kSize), entries);
  EXPECT_EQ(f->m_bReady, 1);
  senders_.log.refuse = false;

  // Node Security Status: one view; a second command brings it to the top.
  Command(f, drelmax::ID_VIEW_SECURITY_STATUS);
  Sender* view = senders_.Of(SecWindowKind::kStatusView);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(senders_.log.requests.back().agent, f->m_pAgentSrv);
  // Another top-level window is put in front, since a view that was already on top could not show
  // that the second command raises it.
  const HWND other = CreateWindow("STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, HWND{}, HMENU{},
                                  HINSTANCE{}, nullptr);
  BringWindowToTop(other);
  const std::size_t made = senders_.log.requests.size();
  Command(f, drelmax::ID_VIEW_SECURITY_STATUS);
  EXPECT_EQ(senders_.log.requests.size(), made) << "the frame holds one";
  EXPECT_EQ(win::TopLevelZOrder().front(), view->Window()->GetSafeHwnd());
  DestroyWindow(other);
  view->Close(f);
  EXPECT_EQ(f->m_pStatusView, nullptr);
  EXPECT_EQ(f->m_bReady, 1) << "the status view leaves the commands alone";
}

// The pop-up library's record, against a stand-in of entry 30.
std::vector<std::vector<BYTE>> g_records;
// The record is copied during the call, so the test does not rely on how long the caller keeps it.
// The export is a plain function with no place for a context, hence the global list.
void RecordView(const BYTE* record) { g_records.emplace_back(record, record + popupview::kSize); }

TEST_F(Commands, TheProfileAndStatusViewsOfThePopUpLibrary) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  win::RegisterModule(kFlomenModule, {win::Export("vOpenPopupView", &RecordView, FLOMEN_ORD_OPENPOPUPVIEW)});
  g_records.clear();
  Command(f, drelmax::ID_VIEW_PROFILE);
  Command(f, drelmax::ID_VIEW_STATUS);
  flomen::RegisterFlomenModule();
  ASSERT_EQ(g_records.size(), 2u);
  struct Case {
    const char* name;
    WORD value;
  } cases[] = {{"SecurityProfile", 0xFFFF}, {"SecurityStatus", 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    // The expected record starts as zeros and is compared whole, so a stray byte between the known
    // fields fails the test as well.
    std::vector<BYTE> want(273);
    le::wr16(want.data(), 0, f->GetSafeHwnd().raw());
    corvan::WriteAddr(want.data(), 10, f->m_addrTarget);
    std::memcpy(want.data() + 108, cases[i].name, std::strlen(cases[i].name));
    le::wr16(want.data(), 135, 1);
    le::wr16(want.data(), 149, 2);
    le::wr16(want.data(), 153, 3);
    // The two views differ in their name and in this word. 0xFFFF is -1 stored in 16 bits, the
    // value also passed in the direct call below.
    le::wr16(want.data(), 207, cases[i].value);
    EXPECT_EQ(g_records[i], want);
  }
  win::SetModuleMissing(kFlomenModule, true);
  EXPECT_EQ(f->OpenPopupView(drelmax::IDS_POPUP_PROFILE, -1), 15) << "no library";
  // Switched back for the tests that follow. The check above is an EXPECT, so this line is reached
  // even when it fails.
  win::SetModuleMissing(kFlomenModule, false);
}

TEST_F(Commands, EveryRegisteredNameByteForByte) {
  struct Name {
    const char* text;
    UINT message;
  } names[] = {
      {"KELSECURE ENTRY CHANGE", WM_KS_ENTRY_CHANGE},
      {"KELSECURE HOST ENTRY CHANGE", WM_KS_HOST_ENTRY_CHANGE},
      {"KELSECURE WIZ ENTRY DONE", WM_KS_WIZ_ENTRY_DONE},
      {"KELSECURE CFGDLG ENTRY CHANGE", WM_KS_CFGDLG_ENTRY_CHANGE},
      {"KELSECURE CFGDLG DONE", WM_KS_CFGDLG_DONE},
      {"KELSECURE DEVCFG RESPONSE", WM_KS_DEVCFG_RESPONSE},
      {"KELSECURE AUTHNODES DATA RESPONSE", WM_KS_AUTHNODES_RESPONSE},
      {"KELSECURE SET AUTHENTRY RESPONSE", WM_KS_SET_AUTHENTRY_RESPONSE},
      {"KELSECURE SET NODE ACCESS RESPPONSE", WM_KS_SET_NODE_RESPONSE},
      {"KELSECURE STATUS CLOSE", WM_KS_STATUS_CLOSE},
  };
  // Registering the same string gives the same number, so equality shows that each constant stands
  // for exactly this spelling. The double P in RESPPONSE is part of the name; without it the
  // number would be another one and the messages would not meet.
  for (const Name& n : names) EXPECT_EQ(RegisterWindowMessage(n.text), n.message) << n.text;

  // The suite's shutdown closes the window.
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  // The handle is kept by value because the frame object cannot be asked for it once its window is
  // destroyed.
  const HWND w = f->GetSafeHwnd();
  ::SendMessage(w, RegisterWindowMessage("WM_QMTX_SYSTEM_SHUTDOWN"), 0, 0);
  EXPECT_TRUE(::IsWindow(w)) << "posted, not at once";
  win::PumpMessages();
  EXPECT_FALSE(::IsWindow(w));
  // The frame went away with its window, so the application must not keep a pointer to it into the
  // teardown.
  app_->m_pMainWnd = nullptr;
}

}  // namespace
