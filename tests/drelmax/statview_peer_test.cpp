// The security status view on the simulated q7 hubs under the null host:
// its rows are the agent's status table as snmpwalk -v1 reads it, with the
// hub's location names, the status texts and the secure type the settings
// match (none for settings no type has); the lab hub's 500 rows come in
// several passes, each pass's first row the repeat of the row before;
// Escape closes the view through the frame's message and leaves the
// frame's agent server working.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/nsecsts.h"
#include "drelmax/secprof.h"
#include "drelmax/statvdlg.h"
#include "platform/win/controls.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "tests/drelmax/framedrive.h"

namespace {

using drelmaxtest::FrameTest;

const char* const kStatus[] = {"Not Applicable",           "Port Secure",       "Intruder Warning", "Port Partition",
                               "Warning and Port Partition", "Eavesdrop warning"};

std::string StatusText(int v) { return v >= 1 && v <= 6 ? kStatus[v - 1] : "Invalid Status Received"; }

std::string Bare(const std::string& v) {
  std::string out;
  for (char c : v)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(c));
  return out;
}

class StatusView : public FrameTest {
 protected:
  void TearDown() override {
    delete view_;
    view_ = nullptr;
    FrameTest::TearDown();
  }
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> out;
    CSpreadGrid& g = view_->Table()->Grid();
    for (LONG r = 1; r <= g.DataRowCnt().GetNum(); ++r) {
      std::vector<std::string> row;
      for (LONG c = 1; c <= 4; ++c) {
        const char* t = g.GetText(c, r);
        row.push_back(t ? t : "");
      }
      out.push_back(row);
    }
    return out;
  }
  // The rows snmpwalk reads, as the view shows them (secure type left out).
  std::vector<std::vector<std::string>> Want(const char* address) {
    const auto slot = Walk(address, "q7GxpAuthStatusBrdIndx"), port = Walk(address, "q7GxpAuthStatusPortIndx"),
               mac = Walk(address, "q7GxpCurrentAuthMacAddr"), status = Walk(address, "q7GxpCurrentPortSecurStatus");
    // In the agent's order: by slot, then port, as numbers.
    std::map<std::pair<int, int>, std::vector<std::string>> ordered;
    for (const auto& [index, s] : slot) {
      std::string where = "Slot " + s;
      if (port.at(index) != "0") where += " Port " + port.at(index);
      ordered[{std::stoi(s), std::stoi(port.at(index))}] = {where, Bare(mac.at(index)),
                                                             StatusText(std::stoi(status.at(index)))};
    }
    std::vector<std::vector<std::string>> out;
    for (auto& [k, row] : ordered) out.push_back(row);
    return out;
  }
  // Until the walk is at rest, at the network's pace.
  bool Settle() {
    const auto done = [this] { return view_->Table()->RequestId() == 0; };
    for (int i = 0; i < 1500 && !done(); ++i) {
      win::PumpUntil(done, 100);
      win::AdvanceClock(20);
    }
    return done();
  }
  CStatusViewDlg* view_ = nullptr;
};

TEST_F(StatusView, TheQ7HubsStatusTableRowByRow) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  view_ = new CStatusViewDlg(f, &f->m_addrTarget, f->m_pAgentSrv, f->m_hOptionTable, f->m_pProfile, f->m_pDevCfg);
  ASSERT_TRUE(::IsWindow(view_->m_hWnd));
  ASSERT_NE(view_->Table(), nullptr);
  ASSERT_TRUE(Settle());
  char caption[80] = {};
  ::GetWindowText(view_->m_hWnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "Node Security Status View - 127.0.0.21");
  const auto rows = Rows();
  const auto want = Want("127.0.0.21");
  ASSERT_EQ(rows.size(), want.size());
  std::map<std::string, std::string> type_of;  // location -> secure type shown
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].begin() + 3), want[i]) << "row " << i + 1;
    type_of[rows[i][0]] = rows[i][3];
  }
  // Statuses 2 to 6 and a slot-level row are all there.
  std::set<std::string> statuses;
  for (const auto& r : rows) statuses.insert(r[2]);
  for (int v = 2; v <= 6; ++v) EXPECT_TRUE(statuses.count(StatusText(v))) << v;
  EXPECT_TRUE(type_of.count("Slot 2")) << "slot 2's own row shows only the slot";
  EXPECT_EQ(type_of["Slot 6 Port 2"], "") << "settings that match no secure type";
  // The secure types are those the read cycle found for the same places.
  for (int i = 0; i < f->m_tables.entries().count; ++i) {
    const BYTE* e = f->m_tables.Entry(i);
    const std::string loc(le::get_text(e, secentry::szLocString));
    if (type_of.count(loc)) {
      EXPECT_EQ(type_of[loc], le::get_text(e, secentry::szSecureType)) << loc;
    }
  }

  // Escape closes it as Close does: the frame hears it, its server lives on.
  ::SendMessage(view_->m_hWnd, WM_COMMAND, IDCANCEL, 0);
  win::PumpMessages();
  EXPECT_FALSE(::IsWindow(view_->m_hWnd));
  EXPECT_TRUE(::IsWindow(f->m_pAgentSrv->m_hWnd));
}

TEST_F(StatusView, TheLabHubsFiveHundredRowsComeInPassesThatRepeatTheirFirstRow) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(RunRead(f));
  // A server of the test's own, bound to the lab hub.
  CAgentSrv lab(f->m_hWnd);
  NETADDR addr{};
  ASSERT_TRUE(bTextToAddr(&addr, "127.0.0.13"));
  const BYTE qualifier[52] = {};
  lab.vAssignNewTarget(&addr, "public", "private", 10000, 0, 0, 0, 3, qualifier);
  ASSERT_EQ(lab.iIdentifyAgent(), 0);
  view_ = new CStatusViewDlg(f, &addr, &lab, f->m_hOptionTable, f->m_pProfile, f->m_pDevCfg);
  ASSERT_TRUE(Settle());
  const auto rows = Rows();
  const auto want = Want("127.0.0.13");
  ASSERT_EQ(want.size(), 500u);
  // Drop each repeat (a row equal to the one before) and the rest is the walk.
  std::vector<std::vector<std::string>> once;
  int repeats = 0;
  for (const auto& r : rows) {
    if (!once.empty() && r == once.back()) {
      ++repeats;
      continue;
    }
    once.push_back(r);
  }
  EXPECT_GE(repeats, 1) << "more than one pass";
  ASSERT_EQ(once.size(), want.size());
  for (std::size_t i = 0; i < once.size(); ++i) {
    EXPECT_EQ(std::vector<std::string>(once[i].begin(), once[i].begin() + 3), want[i]) << "row " << i + 1;
    EXPECT_EQ(once[i][3], "") << "no secure type has the lab's settings";
  }
  EXPECT_EQ(once[0][2], "Invalid Status Received");  // status 7
  EXPECT_EQ(once[1][2], "Not Applicable");           // status 1
  ::SendMessage(view_->m_hWnd, WM_CLOSE, 0, 0);
  win::PumpMessages();
  delete view_;
  view_ = nullptr;
}

}  // namespace
