// DRELMAX's apply cycle on the simulated q7 hub under the null host, on the
// manual clock: changes made to the tables as the dialogs make them (a
// modify, a delete, a delete undone, a new entry with two nodes) go out as
// SETs on the ticks of timer 102, end clean and are read back equal to a
// fresh snmpwalk -v1 (then undone the same way); a modify of a row deleted
// on the agent after the read stays failed, counts one error and reads
// nothing back while the other records are applied; SetLimit 1 sends one
// entry a tick; no changes go 2 -> 3 -> 4 in three ticks and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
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
  void SetIni(const char* key, const char* value) {
    CIniProfile().WriteString("Globals", key, value, drelmax::IDS_INI_FILE);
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

}  // namespace
