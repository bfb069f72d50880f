// DRELMAX's read cycle on the simulated hubs under the null host, on the
// manual clock: the ticks of timer 101 build the entry and node tables
// equal to snmpwalk -v1 of the agent's tables (status MAC "**" where it
// differs, "All" for slot 0, the access texts), hand them to the security
// list and end ready; Validate rebuilds the same tables from index 0, also
// when it comes between the node answer and the next tick; a list shorter
// than its count is refused and the tables stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "drelmax/cmdres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/nodesec.h"
#include "drelmax/seclist.h"
#include "include/grdkav.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/afx/cmdui.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/window.h"
#include "tests/common/child.h"
#include "tests/drelmax/drelmaxtest.h"
#include "tests/drelmax/framedrive.h"

namespace {

using drelmaxtest::FrameTest;

// Reduces an address to its hex digits in upper case, "00 a0" to "00A0", the form in which the
// tables hold it.
std::string Bare(const std::string& v) {
  std::string out;
  for (char c : v)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(c));
  return out;
}

// Cuts an index at its dots, "1.0.2" into three pieces. The last piece sets next to the size,
// which moves at past the end and stops the loop.
std::vector<std::string> Parts(const std::string& index) {
  std::vector<std::string> parts;
  for (std::size_t at = 0, next; at <= index.size(); at = next + 1) {
    next = index.find('.', at);
    if (next == std::string::npos) next = index.size();
    parts.push_back(index.substr(at, next - at));
  }
  return parts;
}

std::string T(const BYTE* r, le::Field f) { return std::string(le::get_text(r, f)); }
std::string N(const BYTE* r, le::Field f) { return std::to_string(le::get(r, f)); }

class ReadCycle : public FrameTest {
 protected:
  // The q7 entries as the table holds them: slot, port, security type,
  // MAC, status MAC text.
  std::vector<std::vector<std::string>> Q7Entries(const CMainFrame& f) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < f.m_tables.entries().count; ++i) {
      const BYTE* e = f.m_tables.Entry(i);
      out.push_back({N(e, secentry::nSlot), N(e, secentry::nPort), N(e, secentry::lAuthCfgSecurityType),
                     T(e, secentry::szMACAddr), T(e, secentry::szStatusMACAddr)});
    }
    return out;
  }
  // Builds the expected rows from three walks by the rules of the table. An address of zeros
  // becomes an empty text, and so does a status address without a row.
  std::vector<std::vector<std::string>> Q7WalkEntries(const char* address) {
    const auto type = Walk(address, "q7GxpAuthCfgSecurType");
    const auto mac = Walk(address, "q7GxpAuthCfgMacAddr");
    const auto status_mac = Walk(address, "q7GxpCurrentAuthMacAddr");
    std::vector<std::vector<std::string>> want;
    for (const auto& [index, t] : type) {
      const auto p = Parts(index);
      std::string m = Bare(mac.at(index));
      if (m == "000000000000") m.clear();
      std::string s = status_mac.count(index) ? Bare(status_mac.at(index)) : "";
      if (s == "000000000000") s.clear();
      // The mark needs two addresses that are both present and different. An empty one on either
      // side leaves the status text unmarked.
      if (!s.empty() && !m.empty() && s != m) s += "**";
      want.push_back({p[0], p[1], t, m, s});
    }
    return want;
  }
  std::vector<std::vector<std::string>> Nodes(const CMainFrame& f) {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < f.m_tables.nodes().count; ++i) {
      const BYTE* n = f.m_tables.Node(i);
      out.push_back({N(n, nodeentry::nSegmentType), N(n, nodeentry::nSegment), N(n, nodeentry::nSlot),
                     N(n, nodeentry::nPort), T(n, nodeentry::szMACAddr), T(n, nodeentry::szAccessType),
                     T(n, nodeentry::szAccessEnum)});
    }
    return out;
  }
  // Each node is described by its index alone: four numbers, then the address as six decimal
  // bytes, so that "160" gives "A0". The one column read decides both access texts.
  std::vector<std::vector<std::string>> Q7WalkNodes(const char* address) {
    std::vector<std::vector<std::string>> want;
    for (const auto& [index, ctrl] : Walk(address, "q7GxpNodeAccessCtrlType")) {
      const auto p = Parts(index);
      std::string m;
      for (std::size_t i = 4; i < 10; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", std::stoi(p[i]));
        m += b;
      }
      const bool allow = ctrl == "1";
      want.push_back({p[0], p[1], p[2], p[3], m, allow ? "Allowed" : "Not Allowed",
                      allow ? "nodeAllow" : "nodeNotAllow"});
    }
    return want;
  }
};

TEST_F(ReadCycle, TheQ7HubsTablesAndLists) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_bReady, 0);
  ASSERT_TRUE(RunRead(f));
  // A finished cycle is back at state 1 and step 1. OnValidate sets the state to 2, as the next
  // test checks.
  EXPECT_EQ(f->m_nReadState, 1);
  EXPECT_EQ(f->m_nReadStep, 1);
  EXPECT_EQ(f->m_wndStatusBar.GetPaneText(0), CString("Ready"));
  const auto want = Q7WalkEntries("127.0.0.21");
  ASSERT_GE(want.size(), 5u);
  EXPECT_EQ(Q7Entries(*f), want);
  bool starred = false;
  // Twelve digits and the two stars make 14 characters. Without such a row on the hub, the
  // equality above would not have tried the mark.
  for (const auto& r : want) starred |= r[4].size() == 14;
  EXPECT_TRUE(starred) << "a status MAC that differs from the configured one";
  // The entry table is made with room for three more than it holds, and the node table below with
  // room for four.
  EXPECT_EQ(f->m_tables.entries().capacity, want.size() + 3);
  int matched = 0;
  for (int i = 0; i < f->m_tables.entries().count; ++i) {
    const BYTE* e = f->m_tables.Entry(i);
    SCOPED_TRACE(i);
    if (le::get(e, secentry::nSlot) == 0) EXPECT_EQ(T(e, secentry::szLocString), "All");
    else EXPECT_NE(T(e, secentry::szLocString), "All");
    // An entry that matches no secure type keeps id 0 and no name.
    matched += le::get(e, secentry::nSecureTypeID) != 0;
    // Id and name must go together: either both are set or both are missing.
    EXPECT_EQ(le::get(e, secentry::nSecureTypeID) == 0, T(e, secentry::szSecureType).empty());
    // The two fields are joined with OR, so the result is 0 only if both are 0.
    EXPECT_EQ(le::get(e, secentry::nEditMark) | le::get(e, secentry::nEntryState), 0u);
  }
  EXPECT_GE(matched, 4);
  EXPECT_EQ(Nodes(*f), Q7WalkNodes("127.0.0.21"));
  EXPECT_EQ(f->m_tables.nodes().capacity, f->m_tables.nodes().count + 4);
  bool segment_text = false;
  for (int i = 0; i < f->m_tables.nodes().count; ++i) segment_text |= !T(f->m_tables.Node(i), nodeentry::szSegString).empty();
  EXPECT_TRUE(segment_text) << "the configuration worker names the nodes' segments";
  // The security list shows one row per entry, each row valued by its index.
  ASSERT_NE(f->m_pSecureList, nullptr);
  // Row indices start at 0, so the last one plus one is the number of rows.
  EXPECT_EQ(f->m_pSecureList->LastRowIndex() + 1, static_cast<LONG>(want.size()));
  // Only tells that something was written into the descriptor's first 80 bytes; their content is
  // not judged.
  BYTE zeros[80] = {};
  EXPECT_NE(std::memcmp(drelmax::g_OptionDescriptor, zeros, sizeof zeros), 0) << "the descriptor kept program-wide";
  EXPECT_NE(f->m_hOptionTable, HGLOBAL{});
}

TEST_F(ReadCycle, ValidateRebuildsTheSameTables) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto entries = Q7Entries(*f);
  const auto nodes = Nodes(*f);
  // Counted after a complete read, so the tables in use are part of the number. A round that
  // failed to free what it replaced would raise it.
  const std::size_t blocks = win::GlobalBlocks().size();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    f->OnValidate();
    // Checked before any tick: the old tables are already gone, and the frame must not call itself
    // ready without them.
    EXPECT_EQ(f->m_bReady, 0);
    EXPECT_EQ(f->m_tables.entries().count, 0);
    EXPECT_EQ(f->m_nReadState, 2);
    ASSERT_TRUE(RunRead(f));
    EXPECT_EQ(Q7Entries(*f), entries);
    EXPECT_EQ(Nodes(*f), nodes);
    // Each row carries the index of its entry. If the list were appended to and not started
    // afresh, the first row could hold another value.
    EXPECT_EQ(f->m_pSecureList->GetRowData(0), 0) << "indices from 0 again";
    EXPECT_EQ(win::GlobalBlocks().size(), blocks) << win::GlobalLeakReport(win::GlobalBlocks());
  }
}

TEST_F(ReadCycle, ValidateBetweenTheNodeAnswerAndTheNextTick) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  // Step 3 is reached once the node answer is in, while the tables have not yet been built from
  // it.
  ASSERT_TRUE(RunUntil(f, [&] { return f->m_nReadStep == 3; }));
  EXPECT_EQ(f->m_bReady, 0) << "not ready before the tables exist";
  // Drops the answer just received and starts over at step 1. The row count below shows that the
  // entries are not put into the list twice.
  f->OnValidate();
  EXPECT_EQ(f->m_nReadStep, 1);
  ASSERT_TRUE(RunRead(f));
  EXPECT_EQ(Q7Entries(*f), Q7WalkEntries("127.0.0.21"));
  EXPECT_EQ(f->m_pSecureList->LastRowIndex() + 1, f->m_tables.entries().count);
  // The configuration commands must be enabled again after the interrupted cycle, just as after an
  // undisturbed one.
  for (UINT id : drelmax::kConfigCommands) {
    CTestCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(f, TRUE);
    EXPECT_TRUE(ui.m_bEnabled) << "command " << id;
  }
}

TEST_F(ReadCycle, TheQ4HubsTables) {
  CMainFrame* f = Start("127.0.0.22");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  // A board has only its slot as index, so ".0" is added to give it the table's form: board 2
  // becomes "2.0" and a port stays "3.6". As both sides are maps, the order of the entries plays
  // no part.
  std::map<std::string, std::string> want;  // slot.port -> nothing more
  for (const auto& [index, status] : Walk("127.0.0.22", "q4EnetPortAuthStatus"))
    if (status == "2") want[index] = "port";
  for (const auto& [index, status] : Walk("127.0.0.22", "q4EnetBoardAuthStatus"))
    if (status == "2") want[index + ".0"] = "board";
  std::map<std::string, std::string> got;
  for (int i = 0; i < f->m_tables.entries().count; ++i) {
    const BYTE* e = f->m_tables.Entry(i);
    got[N(e, secentry::nSlot) + "." + N(e, secentry::nPort)] = le::get(e, secentry::nPort) ? "port" : "board";
  }
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  // Compared after sorting, because the walk's map and the node table may order the same addresses
  // differently.
  std::vector<std::string> nodes_want, nodes_got;
  for (const auto& [index, status] : Walk("127.0.0.22", "q4EnetAuthNodesMacAddr")) nodes_want.push_back(Bare(status));
  for (int i = 0; i < f->m_tables.nodes().count; ++i) {
    nodes_got.push_back(T(f->m_tables.Node(i), nodeentry::szMACAddr));
    EXPECT_EQ(T(f->m_tables.Node(i), nodeentry::szAccessType), "Allowed");
  }
  std::sort(nodes_want.begin(), nodes_want.end());
  std::sort(nodes_got.begin(), nodes_got.end());
  EXPECT_EQ(nodes_got, nodes_want);
}

// A node security worker whose entry list is a block made by the test.
class CannedLists : public CNodeSecureProcess {
 public:
  // Takes over the block: the destructor frees it, so the caller must not, and must not use the
  // worker's list after that.
  CannedLists(CWnd* parent, HGLOBAL entries) : CNodeSecureProcess(parent), entries_(entries) {}
  ~CannedLists() override { GlobalFree(entries_); }
  // Reports a completed read whatever the block holds, so that a refusal has to come from the
  // frame's own look at the list.
  HGLOBAL GetAuthEntryList(int* status) override {
    *status = NS_READ_DONE;
    return entries_;
  }
  HGLOBAL GetAuthNodeList(int* status) override {
    *status = NS_READ_DONE;
    return HGLOBAL{};
  }
  HGLOBAL entries_;
};

TEST_F(ReadCycle, AListShorterThanItsCountIsRefused) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  const auto before = Q7Entries(*f);
  // Each case pairs the count written into the list with the real size of its block. The second
  // claims three records where only two fit behind the 2 bytes of the count; the third claims
  // 65535 where four fit.
  struct Case {
    const char* what;
    WORD count;
    DWORD size;
  } cases[] = {
      {"fewer than 28 bytes", 1, 20},
      {"a count beyond the block", 3, 2 + 2 * authcfg::kSize},
      {"a count of many", 0xFFFF, 2 + 4 * authcfg::kSize},
  };
  CNodeSecureProcess* real = f->m_pNodeSec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero-filled, so the records themselves are plain and the count is the one thing that does
    // not fit.
    const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.size);
    {
      win::GlobalLockGuard g(h);
      le::put(g.data(), authlist::wCount, c.count);
    }
    CannedLists canned(f, h);
    f->m_pNodeSec = &canned;
    EXPECT_EQ(f->LoadSecureEntries(), 1);
    // The real worker is put back before canned ends with this round, or the frame would be left
    // with a pointer to a destroyed object.
    f->m_pNodeSec = real;
    // Compared with the tables of the good read, so the list must be refused before the old
    // entries are given up.
    EXPECT_EQ(Q7Entries(*f), before) << "the tables stay as they were";
  }
}

}  // namespace
