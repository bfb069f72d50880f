// DRELMAX's apply cycle on the simulated q7 hub under the null host, on the
// manual clock: changes made to the tables as the dialogs make them (a
// modify, a delete, a delete undone, a new entry with two nodes) go out as
// SETs on the ticks of timer 102, end clean and are read back equal to a
// fresh snmpwalk -v1 (then undone the same way); a modify of a row deleted
// on the agent after the read stays failed, counts one error and reads
// nothing back while the other records are applied; SetLimit 1 sends one
// entry a tick; no changes go 2 -> 3 -> 4 in three ticks and read back;
// SetLimit 1 with the first entry refused still sends the rest; a write
// community changed after the read fails every record; records the hub
// refused go again with the next Apply, and Validate asks before it drops
// them; a refused timer 102; the q4 hub's board, port and node changes; net-snmp's snmpd as the
// hub applies modifications and refuses a row it cannot create; no block
// is left after three Validates and an apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drelmax/cmdres.h"
#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "drelmax/secprof.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/tikksvc.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "tests/common/child.h"
#include "tests/drelmax/framedrive.h"

namespace {

std::string T(const BYTE* r, le::Field f) { return std::string(le::get_text(r, f)); }
WORD W(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

class ApplyCycle : public drelmaxtest::FrameTest {
 protected:
  // Slot, port and security type of each listed entry, in table order.
  std::vector<std::string> Entries(const CMainFrame& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.m_tables.entries().count; ++i) {
      const BYTE* e = f.m_tables.Entry(i);
      if (W(e, secentry::nEntryState) == SE_STATE_REMOVED) continue;
      out.push_back(std::to_string(W(e, secentry::nSlot)) + "." + std::to_string(W(e, secentry::nPort)) + "=" +
                    std::to_string(le::get(e, secentry::lAuthCfgSecurityType)));
    }
    return out;
  }
  std::vector<std::string> WalkEntries() {
    std::vector<std::string> out;
    for (const auto& [index, t] : Walk("127.0.0.21", "q7GxpAuthCfgSecurType")) out.push_back(index + "=" + t);
    return out;
  }
  std::vector<std::string> Macs(const CMainFrame& f) {
    std::vector<std::string> out;
    for (int i = 0; i < f.m_tables.nodes().count; ++i) {
      const BYTE* n = f.m_tables.Node(i);
      if (W(n, nodeentry::nEntryState) != SE_STATE_REMOVED) out.push_back(T(n, nodeentry::szMACAddr));
    }
    return out;
  }
  std::size_t WalkNodes() { return Walk("127.0.0.21", "q7GxpNodeAccessCtrlType").size(); }
  BYTE* At(CMainFrame* f, WORD slot, WORD port) {
    for (int i = 0; i < f->m_tables.entries().count; ++i) {
      BYTE* e = f->m_tables.Entry(i);
      if (W(e, secentry::nSlot) == slot && W(e, secentry::nPort) == port &&
          W(e, secentry::nEntryState) != SE_STATE_REMOVED)
        return e;
    }
    return nullptr;
  }
  // What the configuration dialog does to a listed entry.
  static void Modify(BYTE* e, WORD id) {
    le::put(e, secentry::nSecureTypeID, id);
    le::put(e, secentry::nEditMark, SE_MARK_MODIFIED);
    le::put(e, secentry::nEntryState, SE_STATE_MODIFIED);
  }
  static void Delete(BYTE* e) {
    le::put(e, secentry::nSavedEditMark, W(e, secentry::nEditMark));
    le::put(e, secentry::nSavedEntryState, W(e, secentry::nEntryState));
    le::put(e, secentry::nEntryState, SE_STATE_DELETE);
  }
  static void DeleteNode(BYTE* n) {
    le::put(n, nodeentry::nSavedEditMark, W(n, nodeentry::nEditMark));
    le::put(n, nodeentry::nSavedEntryState, W(n, nodeentry::nEntryState));
    le::put(n, nodeentry::nEntryState, SE_STATE_DELETE);
  }
  // A new entry (mark 1, state 1) at the location.
  static int Add(CMainFrame* f, WORD slot, WORD port, WORD id) {
    BYTE e[secentry::kSize] = {};
    le::put(e, secentry::nSlot, slot);
    le::put(e, secentry::nPort, port);
    le::put(e, secentry::nSecureTypeID, id);
    le::put(e, secentry::nEditMark, SE_MARK_ADDED);
    le::put(e, secentry::nEntryState, SE_STATE_NEW);
    return f->AppendEntry(e);
  }
  // Runs the apply to its end: stopped with errors, or read back.
  bool RunApply(CMainFrame* f) {
    f->OnApplyChanges();
    EXPECT_EQ(f->m_bReady, 0);
    return RunUntil(f, [f] {
      return f->m_bReady == 1 &&
             (f->m_nApplyState == 4 || (f->m_nApplyState == 1 && f->m_nReadState == 1 && f->m_nReadStep == 1));
    });
  }
  // The records in the state.
  int InState(const CMainFrame& f, WORD state, bool nodes = false) {
    int n = 0;
    const SecTable& t = nodes ? f.m_tables.nodes() : f.m_tables.entries();
    for (int i = 0; i < t.count; ++i)
      n += W(nodes ? f.m_tables.Node(i) : f.m_tables.Entry(i), nodes ? nodeentry::nEntryState : secentry::nEntryState) ==
           state;
    return n;
  }
  static long Label(const char* object, const CString& text) {
    const mib::Object* o = mib::Definitions().Find(object);
    return o && o->LabelValue(text.str()) ? *o->LabelValue(text.str()) : -2;
  }
  void SetIni(const char* key, const char* value) {
    CIniProfile().WriteString("Globals", key, value, drelmax::IDS_INI_FILE);
  }
  // The device database's write community of the frame's device, as the
  // next apply takes it.
  static void SetWriteCommunity(const CMainFrame& f, const char* community) {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_EQ(db.Get(f.m_addrTarget, &d), PL_OK);
    d.write_community = community;
    DWORD key = 0;
    ASSERT_EQ(db.Change(d, &key), PL_OK);
  }
  const BYTE* NodeOf(const CMainFrame& f, const char* mac) {
    for (int i = 0; i < f.m_tables.nodes().count; ++i)
      if (T(f.m_tables.Node(i), nodeentry::szMACAddr) == mac) return f.m_tables.Node(i);
    return nullptr;
  }
};

TEST_F(ApplyCycle, ChangesAreSentAndReadBack) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto entries = WalkEntries();
  const std::size_t nodes = WalkNodes();
  ASSERT_EQ(Entries(*f), entries);

  Modify(At(f, 3, 5), 1);
  Delete(At(f, 4, 0));
  f->m_pSecureList->MarkEntry(1, At(f, 2, 0));
  f->m_pSecureList->MarkEntry(0, At(f, 2, 0));
  ASSERT_GE(Add(f, 8, 1, 1), 0);
  BYTE list[3 * nodeinput::kSize] = {};
  le::put_text(list, nodeinput::szMACAddr, "02AA00000081");
  le::put_text(list + nodeinput::kSize, nodeinput::szMACAddr, "02AA00000082");
  ASSERT_EQ(f->AppendNodes(list, "nodeAllow", 8, 1, 1, 1, ""), 0);

  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  EXPECT_EQ(f->m_nApplyState, 1) << "a clean end reads the agent back";
  const auto after = WalkEntries();
  EXPECT_EQ(Entries(*f), after);
  EXPECT_NE(after, entries);
  const auto has = [&](const std::string& s) { return std::find(after.begin(), after.end(), s) != after.end(); };
  EXPECT_TRUE(has("8.1=1")) << "the new entry";
  EXPECT_TRUE(has("3.5=1")) << "the modified entry";
  EXPECT_FALSE(has("4.0=1")) << "the deleted entry";
  EXPECT_TRUE(has("2.0=5")) << "deleted and undeleted: unchanged";
  EXPECT_EQ(WalkNodes(), nodes + 2);
  const auto m = Macs(*f);
  EXPECT_NE(std::find(m.begin(), m.end(), "02AA00000081"), m.end());
  EXPECT_NE(std::find(m.begin(), m.end(), "02AA00000082"), m.end());
  EXPECT_EQ(f->m_pSecureList->GetRowData(0), 0) << "indices from 0 again";

  // The same road back to the agent's first state.
  Modify(At(f, 3, 5), 3);
  ASSERT_GE(Add(f, 4, 0, 1), 0);
  Delete(At(f, 8, 1));
  for (int i = 0; i < f->m_tables.nodes().count; ++i)
    if (W(f->m_tables.Node(i), nodeentry::nSlot) == 8) DeleteNode(f->m_tables.Node(i));
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(WalkEntries()), sorted(entries));
  EXPECT_EQ(WalkNodes(), nodes);
  EXPECT_EQ(sorted(Entries(*f)), sorted(entries));
}

TEST_F(ApplyCycle, ARefusedSetStaysFailed) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto entries = WalkEntries();
  Modify(At(f, 3, 5), 1);
  Modify(At(f, 4, 0), 1);
  // The row goes on the agent after the read.
  const std::string status_oid = [&] {
    const mib::Object* o = mib::Definitions().Find("q7GxpAuthCfgStatus");
    return o ? mib::OidToText(o->oid) : std::string();
  }();
  ASSERT_FALSE(status_oid.empty());
  corvan::test::NetSnmp("snmpset", "private", "127.0.0.21:" + port_, {status_oid + ".3.5", "i", "2"});
  ASSERT_EQ(Walk("127.0.0.21", "q7GxpAuthCfgSecurType").count("3.5"), 0u);

  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyState, 4) << "no read-back after an error";
  EXPECT_EQ(f->m_nApplyErrors, 1);
  EXPECT_EQ(W(At(f, 3, 5), secentry::nEntryState), SE_STATE_FAILED);
  EXPECT_STREQ(MarkText(SE_STATE_FAILED, W(At(f, 3, 5), secentry::nEditMark), true), "f");
  EXPECT_EQ(W(At(f, 4, 0), secentry::nEntryState), SE_STATE_APPLIED);
  EXPECT_EQ(Walk("127.0.0.21", "q7GxpAuthCfgSecurType").count("3.5"), 0u) << "still absent on the agent";

  // Made again as a new entry with its first values.
  BYTE* e = At(f, 3, 5);
  le::put(e, secentry::nSecureTypeID, 3);
  le::put(e, secentry::nEditMark, SE_MARK_ADDED);
  le::put(e, secentry::nEntryState, SE_STATE_NEW);
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  EXPECT_EQ(WalkEntries(), entries);
}

TEST_F(ApplyCycle, Pacing) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  SetIni("ApplyInterval", "700");
  SetIni("SetLimit", "1");
  // Modified with their own values: accepted, nothing changes.
  Modify(At(f, 2, 0), W(At(f, 2, 0), secentry::nSecureTypeID));
  Modify(At(f, 4, 0), W(At(f, 4, 0), secentry::nSecureTypeID));
  f->OnApplyChanges();
  const auto tick = [&] {
    win::AdvanceClock(700);
    // The replies of what the tick sent.
    win::PumpUntil([&] { return f->CountPendingEntries() == 0 && f->CountPendingNodes() == 0; }, 3000);
    win::PumpMessages();
  };
  const auto sent = [&] {
    int n = 0;
    for (const BYTE* e : {At(f, 2, 0), At(f, 4, 0)}) n += W(e, secentry::nEntryState) == SE_STATE_APPLIED;
    return n;
  };
  tick();
  EXPECT_EQ(sent(), 1) << "one entry a tick";
  tick();
  EXPECT_EQ(sent(), 2);
  EXPECT_EQ(f->m_nApplyState, 2);
  tick();
  EXPECT_EQ(f->m_nApplyState, 3);
  tick();
  EXPECT_EQ(f->m_nApplyState, 4);
  tick();
  EXPECT_EQ(f->m_nApplyState, 1);
  EXPECT_EQ(f->m_nReadState, 2) << "the read-back started";
  ASSERT_TRUE(RunRead(f));

  // No changes: 2 -> 3 -> 4 in three ticks, then the read-back.
  f->OnApplyChanges();
  EXPECT_EQ(f->m_nApplyState, 2);
  tick();
  EXPECT_EQ(f->m_nApplyState, 3);
  tick();
  EXPECT_EQ(f->m_nApplyState, 4);
  tick();
  EXPECT_EQ(f->m_nReadState, 2);
  ASSERT_TRUE(RunRead(f));
}

TEST_F(ApplyCycle, SetLimitOneWithTheFirstEntryRefusedStillSendsTheRest) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  SetIni("SetLimit", "1");
  const auto entries = WalkEntries();
  ASSERT_GE(f->m_tables.entries().count, 3);
  // The first record names a secure type the profile does not know: its
  // SET builds nothing. The others are sent with their own values. (Records
  // are looked up again after the cycle, by their place: a read-back would
  // have made the tables anew.)
  const BYTE* first = f->m_tables.Entry(0);
  const WORD slot = W(first, secentry::nSlot), port = W(first, secentry::nPort);
  const WORD id = W(first, secentry::nSecureTypeID);
  Modify(f->m_tables.Entry(0), 999);
  for (int i = 1; i < 3; ++i) Modify(f->m_tables.Entry(i), W(f->m_tables.Entry(i), secentry::nSecureTypeID));
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyState, 4);
  EXPECT_EQ(f->m_nApplyErrors, 1) << "the refusal counts";
  BYTE* refused = At(f, slot, port);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(W(refused, secentry::nEntryState), SE_STATE_FAILED);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(W(f->m_tables.Entry(i), secentry::nEntryState), SE_STATE_APPLIED) << i;
  EXPECT_EQ(WalkEntries(), entries);
  le::put(refused, secentry::nSecureTypeID, id);
}

TEST_F(ApplyCycle, AWriteCommunityChangedAfterTheReadFailsEveryRecord) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto entries = WalkEntries();
  const std::size_t nodes = WalkNodes();
  ASSERT_NO_FATAL_FAILURE(SetWriteCommunity(*f, "not-the-hubs"));
  Modify(At(f, 3, 5), 1);
  ASSERT_GE(Add(f, 8, 1, 1), 0);
  BYTE list[2 * nodeinput::kSize] = {};
  le::put_text(list, nodeinput::szMACAddr, "02AA00000083");
  ASSERT_EQ(f->AppendNodes(list, "nodeAllow", 8, 1, 1, 1, ""), 0);
  // The hub never answers: the SETs end at their time-out, on the manual
  // clock alone.
  f->OnApplyChanges();
  for (int i = 0; i < 1000 && !(f->m_bReady == 1 && f->m_nApplyState == 4); ++i) {
    win::AdvanceClock(100);
    win::PumpMessages();
  }
  EXPECT_EQ(f->m_nApplyState, 4);
  EXPECT_EQ(f->m_nApplyErrors, 3);
  EXPECT_EQ(InState(*f, SE_STATE_FAILED), 2);
  EXPECT_EQ(InState(*f, SE_STATE_FAILED, true), 1);
  for (LONG row = 1; row <= f->m_pSecureList->Sheet().DataRowCnt().GetNum(); ++row) {
    const BYTE* e = f->m_tables.Entry(f->m_pSecureList->GetRowData(row));
    if (W(e, secentry::nEditMark) != SE_MARK_NONE) {
      EXPECT_STREQ(f->m_pSecureList->GetCellText(1, row), "f") << row;
    }
  }
  EXPECT_EQ(WalkEntries(), entries) << "nothing reached the agent";
  EXPECT_EQ(WalkNodes(), nodes);
}

// The hub refuses what the read community writes: each refused record stays
// "f" until the next Apply sends it again as it was (a modify, a new node,
// then a deletion); Validate asks before it drops what the hub never got.
TEST_F(ApplyCycle, ARefusedRecordGoesAgainWithTheNextApply) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto entries = WalkEntries();
  const std::size_t nodes = WalkNodes();
  ASSERT_EQ(W(At(f, 3, 5), secentry::nSecureTypeID), 3) << "Soft Intrusion, as the hub starts";
  const auto has = [&](const std::string& s) {
    const auto walked = WalkEntries();
    return std::find(walked.begin(), walked.end(), s) != walked.end();
  };
  const auto refused_then_applied = [&](const char* what, const std::function<bool()>& on_agent) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(SetWriteCommunity(*f, "public"));
    ASSERT_TRUE(RunApply(f));
    EXPECT_EQ(f->m_nApplyState, 4) << "no read-back after the refusal";
    EXPECT_EQ(f->m_nApplyErrors, 2);
    EXPECT_EQ(InState(*f, SE_STATE_FAILED) + InState(*f, SE_STATE_FAILED, true), 2);
    EXPECT_FALSE(on_agent());

    // Validate would drop them: it asks, and No keeps them.
    const std::size_t boxes = win::TheNullHost().Boxes().size();
    win::TheNullHost().QueueAnswer(IDNO);
    f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_VALIDATE);
    ASSERT_EQ(win::TheNullHost().Boxes().size(), boxes + 1);
    EXPECT_NE(win::TheNullHost().Boxes().back().text.find("(2, marked +, m, - or f)"), std::string::npos)
        << win::TheNullHost().Boxes().back().text;
    EXPECT_EQ(f->m_nReadState, 1) << "nothing read";
    EXPECT_EQ(InState(*f, SE_STATE_FAILED) + InState(*f, SE_STATE_FAILED, true), 2);

    ASSERT_NO_FATAL_FAILURE(SetWriteCommunity(*f, "private"));
    ASSERT_TRUE(RunApply(f));
    EXPECT_EQ(f->m_nApplyErrors, 0);
    EXPECT_EQ(f->m_nApplyState, 1) << "read back";
    EXPECT_TRUE(on_agent());
  };

  Modify(At(f, 3, 5), 1);
  BYTE list[2 * nodeinput::kSize] = {};
  le::put_text(list, nodeinput::szMACAddr, "02AA00000091");
  le::put_text(list, nodeinput::szAccessType, "Allowed");
  ASSERT_EQ(f->AppendNodes(list, "nodeAllow", 3, 5, 1, 1, ""), 0);
  ASSERT_NO_FATAL_FAILURE(refused_then_applied("a modify and a new node", [&] {
    return has("3.5=1") && WalkNodes() == nodes + 1;
  }));
  EXPECT_EQ(W(At(f, 3, 5), secentry::nSecureTypeID), 1) << "the read-back holds the change";
  ASSERT_NE(NodeOf(*f, "02AA00000091"), nullptr);

  Modify(At(f, 3, 5), 3);
  DeleteNode(const_cast<BYTE*>(NodeOf(*f, "02AA00000091")));
  ASSERT_NO_FATAL_FAILURE(refused_then_applied("the way back: a modify and a deletion", [&] {
    return WalkEntries() == entries && WalkNodes() == nodes;
  }));
  EXPECT_EQ(NodeOf(*f, "02AA00000091"), nullptr);

  // Nothing left to lose: Validate reads at once.
  const std::size_t boxes = win::TheNullHost().Boxes().size();
  f->SendMessage(WM_COMMAND, drelmax::ID_CONFIG_VALIDATE);
  EXPECT_EQ(win::TheNullHost().Boxes().size(), boxes);
  ASSERT_TRUE(RunRead(f));
  EXPECT_EQ(Entries(*f), entries);
}

TEST_F(ApplyCycle, ARefusedTimerGivesKT007AndTheCommandsBack) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  Modify(At(f, 3, 5), W(At(f, 3, 5), secentry::nSecureTypeID));
  tikksvc::SetTimerLimit(win::WindowTimerCount());
  f->OnApplyChanges();
  tikksvc::SetTimerLimit(0);
  ASSERT_FALSE(win::TheNullHost().Boxes().empty());
  EXPECT_EQ(win::TheNullHost().Boxes().back().text,
            "Out of System Timers: try closing some windows and retry (KT007)");
  EXPECT_EQ(f->m_nApplyState, 1);
  EXPECT_EQ(f->m_bReady, 1);
  EXPECT_EQ(W(At(f, 3, 5), secentry::nEntryState), SE_STATE_MODIFIED) << "nothing sent";
  // The next Apply runs.
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
}

TEST_F(ApplyCycle, TheQ4HubsBoardPortAndNodes) {
  CMainFrame* f = Start("127.0.0.22");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  auto* q4 = dynamic_cast<CQ4SecureProfile*>(f->m_pProfile);
  ASSERT_NE(q4, nullptr);
  const auto macs = [&] {
    std::vector<std::string> out;
    for (const auto& [index, v] : Walk("127.0.0.22", "q4EnetAuthNodesMacAddr")) out.push_back(index + "=" + v);
    return out;
  };
  const auto status = Walk("127.0.0.22", "q4EnetPortAuthStatus");
  const auto actions = Walk("127.0.0.22", "q4EnetPortAuthAction");
  const auto boards = Walk("127.0.0.22", "q4EnetBoardAuthAction");
  const auto nodes = macs();
  const auto board_status = Walk("127.0.0.22", "q4EnetBoardAuthStatus");
  // A port entry of a host-secure slot that matches a secure type and a
  // board entry, each changed to another secure type of their kind.
  BYTE *port = nullptr, *board = nullptr;
  for (int i = 0; i < f->m_tables.entries().count; ++i) {
    BYTE* e = f->m_tables.Entry(i);
    const WORD slot = W(e, secentry::nSlot);
    if (W(e, secentry::nPort) == 0) {
      if (!board) board = e;
    } else if (!port && W(e, secentry::nSecureTypeID) != 0 && f->m_pDevCfg->IsHostSecureSlot(slot)) {
      port = e;
    }
  }
  ASSERT_NE(port, nullptr);
  ASSERT_NE(board, nullptr);
  const WORD port_slot = W(port, secentry::nSlot), port_no = W(port, secentry::nPort);
  const WORD board_slot = W(board, secentry::nSlot);
  const WORD port_kind = SP_BOARD_HOST_SECURE;
  const WORD board_kind = static_cast<WORD>(f->m_pDevCfg->IsHostSecureSlot(board_slot) ? 1 : 0);
  const WORD port_id = W(port, secentry::nSecureTypeID), board_id = W(board, secentry::nSecureTypeID);
  // Another id whose action differs.
  const auto other = [&](WORD id, WORD kind) {
    CString s0, a0, s1, a1;
    q4->GetBoardValueTexts(id, kind, s0, a0);
    for (const SpPortValues* v = q4->GetPortValueTable(kind); v->id != 0; ++v)
      if (q4->GetBoardValueTexts(v->id, kind, s1, a1) == 0 && a1.str() != a0.str() && s1.str() == "on") return v->id;
    return WORD{0};
  };
  const WORD new_port = other(port_id, port_kind), new_board = other(board_id, board_kind);
  ASSERT_NE(new_port, 0);
  ASSERT_NE(new_board, 0);
  Modify(port, new_port);
  Modify(board, new_board);
  BYTE list[2 * nodeinput::kSize] = {};
  le::put_text(list, nodeinput::szMACAddr, "02BB00000041");
  ASSERT_EQ(f->AppendNodes(list, "nodeAllow", port_slot, port_no, 0, 0, ""), 0);

  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  ASSERT_EQ(f->m_nApplyState, 1) << "read back";
  const std::string pi = std::to_string(port_slot) + "." + std::to_string(port_no);
  CString s, a, l, t;
  q4->GetPortValueTexts(new_port, port_kind, s, a, l, t);
  EXPECT_EQ(Walk("127.0.0.22", "q4EnetPortAuthAction").at(pi), std::to_string(Label("q4EnetPortAuthAction", a)));
  q4->GetBoardValueTexts(new_board, board_kind, s, a);
  EXPECT_EQ(Walk("127.0.0.22", "q4EnetBoardAuthAction").at(std::to_string(board_slot)),
            std::to_string(Label("q4EnetBoardAuthAction", a)));
  {
    CString objects, values;
    BYTE instance[SP_INSTANCE_SIZE];
    WORD count = 0;
    DWORD sent = 0;
    ASSERT_EQ(q4->BuildEntrySet(new_port, 2, port_slot, port_no, "", port_kind, objects, values, instance, &count, &sent),
              0);
    EXPECT_EQ(le::get(At(f, port_slot, port_no), secentry::lAuthCfgSecurityType), sent) << "read back as sent";
  }
  EXPECT_EQ(macs().size(), nodes.size() + 1);
  const auto m = Macs(*f);
  EXPECT_NE(std::find(m.begin(), m.end(), "02BB00000041"), m.end()) << "the authorised node";

  // Back as it was (the board's values name no secure type: put back
  // with snmpset).
  Modify(At(f, port_slot, port_no), port_id);
  const std::string bi = std::to_string(board_slot);
  for (const auto& [column, value] : {std::pair{"q4EnetBoardAuthStatus", board_status.at(bi)},
                                      std::pair{"q4EnetBoardAuthAction", boards.at(bi)}}) {
    const mib::Object* o = mib::Definitions().Find(column);
    ASSERT_NE(o, nullptr);
    corvan::test::NetSnmp("snmpset", "private", "127.0.0.22:" + port_, {mib::OidToText(o->oid) + "." + bi, "i", value});
  }
  for (int i = 0; i < f->m_tables.nodes().count; ++i)
    if (T(f->m_tables.Node(i), nodeentry::szMACAddr) == "02BB00000041") DeleteNode(f->m_tables.Node(i));
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  EXPECT_EQ(Walk("127.0.0.22", "q4EnetPortAuthStatus"), status);
  EXPECT_EQ(Walk("127.0.0.22", "q4EnetPortAuthAction"), actions);
  EXPECT_EQ(Walk("127.0.0.22", "q4EnetBoardAuthAction"), boards);
  EXPECT_EQ(macs(), nodes);
}

// net-snmp's snmpd playing the q7 hub: it takes the SETs of rows it has
// and cannot create one.
TEST_F(ApplyCycle, AnAgentNotOurOwn) {
  AddDevice("127.0.0.41");
  CMainFrame* f = Start("127.0.0.41");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto walk = [&] {
    std::vector<std::string> out;
    for (const auto& [index, t] : Walk("127.0.0.41", "q7GxpAuthCfgSecurType")) out.push_back(index + "=" + t);
    return out;
  };
  const auto entries = walk();
  ASSERT_EQ(Entries(*f), entries);
  BYTE* e = At(f, 3, 5);
  ASSERT_NE(e, nullptr);
  const WORD id = W(e, secentry::nSecureTypeID);
  Modify(e, 1);
  ASSERT_GE(Add(f, 8, 1, 1), 0);
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyState, 4);
  EXPECT_EQ(f->m_nApplyErrors, 1);
  EXPECT_EQ(W(At(f, 3, 5), secentry::nEntryState), SE_STATE_APPLIED);
  BYTE* added = At(f, 8, 1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(W(added, secentry::nEntryState), SE_STATE_FAILED);
  EXPECT_STREQ(MarkText(SE_STATE_FAILED, W(added, secentry::nEditMark), true), "f");
  const auto after = walk();
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& s) { return s.starts_with("8.1="); }), 0)
      << "nothing of the new row";
  EXPECT_NE(std::find(after.begin(), after.end(), "3.5=1"), after.end()) << "the modified row";
  // Read back, then the row as it was.
  f->OnValidate();
  ASSERT_TRUE(RunRead(f));
  EXPECT_EQ(Entries(*f), after);
  Modify(At(f, 3, 5), id);
  ASSERT_TRUE(RunApply(f));
  EXPECT_EQ(f->m_nApplyErrors, 0);
  EXPECT_EQ(walk(), entries);
}

TEST_F(ApplyCycle, NoBlockIsLeftAfterThreeValidatesAndAnApply) {
  const std::size_t before = win::GlobalBlocks().size();
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  for (int i = 0; i < 3; ++i) {
    f->OnValidate();
    ASSERT_TRUE(RunRead(f));
  }
  Modify(At(f, 3, 5), W(At(f, 3, 5), secentry::nSecureTypeID));
  ASSERT_TRUE(RunApply(f));
  f->SendMessage(WM_CLOSE);
  win::PumpMessages();
  app_->m_pMainWnd = nullptr;
  EXPECT_EQ(win::GlobalBlocks().size(), before) << win::GlobalLeakReport(win::GlobalBlocks());
}

}  // namespace
