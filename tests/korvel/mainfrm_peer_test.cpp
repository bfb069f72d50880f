// korvel's start on the simulated switch (snmpsim, fixture simnet) under the
// null host, on the manual clock: InitInstance on "-n127.0.0.11" with the
// switch in the device database; the configuration job reads its domains,
// members and agents, the trunk list comes back with the rows of ports 23
// and 24, the title names the switch; "plenor change" run as a child
// process retitles the window and the switch list while another device's
// change keeps the host name; a trunk reply of a request sent before is dropped; closing leaves
// no block behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "include/snmpcli.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "korvel/listview.h"
#include "korvel/objset.h"
#include "korvel/viewdoc.h"
#include "platform/win/ipc.h"
#include "tests/korvel/korveltest.h"
#include "tests/korvel/plenortool.h"

extern char** environ;

namespace {

using korveltest::KorvelFixture;
using korveltest::Plenor;

class KorvelOnTheSwitch : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    WriteCorvanIni(port);
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    AddDevice("127.0.0.11", "sw24-lab", "public", "private", 3000);
    win::UseManualClock(1000);
  }
  CMainFrame* Frame() { return static_cast<CMainFrame*>(app_->m_pMainWnd); }
  // Lets the configuration job read the switch (bounded real waits for its
  // answers), then polls it and waits for the trunk list.
  void RunToTrunkList() {
    for (int i = 0; i < 20 && !app_->m_hConfigResult; ++i) {
      win::PumpUntil([] { return snmpcli::OpenRequests() == 0; }, 5000);
      win::AdvanceClock(500);
    }
    ASSERT_TRUE(app_->m_hConfigResult) << "the configuration job did not end";
    ASSERT_TRUE(win::PumpUntil([&] { return Frame()->m_nTrunkComplete > 0; }, 10000)) << "no trunk list";
  }
  std::string Title() {
    CString t;
    Frame()->GetWindowText(t);
    return static_cast<const char*>(t);
  }
  std::string ListCaption() {
    CDeviceViewDoc* doc = korvel::Docs().sw;
    if (!doc || !doc->m_pListView) return "(no switch list)";
    CString t;
    doc->m_pListView->GetWindowText(t);
    return static_cast<const char*>(t);
  }
};

TEST_F(KorvelOnTheSwitch, StartsReadsTheSwitchAndFollowsTheDatabase) {
  app_->m_lpCmdLine = "-n127.0.0.11";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NE(Frame(), nullptr);
  EXPECT_STREQ(app_->m_szRead, "public");
  EXPECT_EQ(app_->m_nTimeout, 3000);
  ASSERT_NO_FATAL_FAILURE(RunToTrunkList());
  EXPECT_EQ(Title(), "Lanvigil (Switch View) - sw24-lab");
  EXPECT_EQ(corvan::AddrText(app_->m_switchAgent), "127.0.0.11");

  // The domains as the switch's tables list them.
  WORD ports = 0;
  EXPECT_EQ(Frame()->DomainPortCount("engineering", &ports), 1);
  EXPECT_EQ(ports, 12);
  EXPECT_EQ(Frame()->DomainPortCount("production", &ports), 1);
  EXPECT_EQ(ports, 20) << "with the ports of the other two switches";
  EXPECT_EQ(Frame()->DomainPortCount("spare", &ports), 1);
  EXPECT_EQ(ports, 0);
  {
    win::GlobalLockGuard r(app_->m_hConfigResult);
    win::GlobalLockGuard m(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hMembers))});
    EXPECT_EQ(le::get(m.data(), cfgtable::wCount), 32u);
  }

  // The trunk rows: ports 23 and 24 to the peer switch.
  ASSERT_EQ(Frame()->TrunkRowCount(), 2);
  {
    win::GlobalLockGuard rows(Frame()->TrunkRows());
    for (int i = 0; i < 2; ++i) {
      const BYTE* row = rows.data() + i * korvel::rows::kTrunkSize;
      EXPECT_EQ(le::rd16(row, 10), 23 + i) << "FromPort";
      EXPECT_EQ(le::rd16(row, 22), 23 + i) << "ToPort";
    }
  }
  EXPECT_TRUE(BoxTexts().empty()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);

  // A reply to a request of before is dropped without a word.
  HGLOBAL stale = GlobalAlloc(GHND | GMEM_SHARE, 64);
  Frame()->SendMessage(CMainFrame::s_wmTrunkList, 0, MAKELPARAM(0x7ABC, stale.raw()));
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(GlobalSize(stale), 0u) << "freed";
  EXPECT_TRUE(::IsWindow(Frame()->GetSafeHwnd()));

  // The database changes, made by the tool in another process.
  ASSERT_EQ(Plenor({"change", "127.0.0.11", "--name", "core-sw"}, suite_.dir()), 0);
  ASSERT_TRUE(win::PumpUntil([&] { return Title() == "Lanvigil (Switch View) - core-sw"; }, 5000)) << Title();
  EXPECT_EQ(ListCaption(), "Switch Port Statistics - core-sw") << "the list's caption, which Print and Save take";
  long key = 0;
  ASSERT_EQ(Plenor({"add", "10.9.9.9", "--name", "elsewhere"}, suite_.dir(), "ro\nrw\n", &key), 0);
  ASSERT_GT(key, 0);
  // Handled at once here (the broadcast of it comes too, later).
  EXPECT_EQ(Frame()->SendMessage(CMainFrame::s_wmDbChange, 0, key), 1);
  EXPECT_EQ(Title(), "Lanvigil (Switch View) - core-sw") << "another device's change keeps the host name";
  EXPECT_EQ(Frame()->SendMessage(CMainFrame::s_wmDbChange, 0, 999999), 0) << "no such change";

  // Closing: the window goes, and with ExitInstance every block.
  Frame()->PostMessage(WM_CLOSE);
  win::PumpMessages();
  EXPECT_EQ(app_->m_pMainWnd ? app_->m_pMainWnd->GetSafeHwnd() : HWND{}, HWND{});
  app_->m_pMainWnd = nullptr;
  app_->ExitInstance();
  EXPECT_FALSE(app_->m_hConfigResult);
}

// A trunk walk whose rows do not fit one reply (1006) is continued behind
// its last row and the list is complete once, with every row: here the
// trunk set of the test's lvgil.ini names the switch's packed matrix pages,
// 21 rows of about 1 KB, of which one reply holds 16.
TEST_F(KorvelOnTheSwitch, TrunkWalkThatMustBeContinuedKeepsEveryRow) {
  const std::string ini = suite_.dir() + "/lvgil.ini";
  std::string text;
  {
    std::ifstream f(ini);
    text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  const auto from = text.find("[K6400 Trunks]");
  ASSERT_NE(from, std::string::npos);
  const auto to = text.find("\n[", from);
  text.replace(from, to == std::string::npos ? std::string::npos : to + 1 - from,
               "[K6400 Trunks]\nObjectCount=3\nO1=swMatrixBulkIndex\nO2=swMatrixBulkPage\nO3=swMatrixBulkData\n"
               "ItemCount=3\nI1=FromSlot,O1\nI2=FromPort,O2\nI3=FromLsID,O3\n");
  std::ofstream(ini, std::ios::trunc) << text;

  app_->m_lpCmdLine = "-n127.0.0.11";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToTrunkList());
  EXPECT_EQ(Frame()->m_nTrunkComplete, 1);
  EXPECT_TRUE(BoxTexts().empty()) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  ASSERT_EQ(Frame()->TrunkRowCount(), 21);
  {
    win::GlobalLockGuard rows(Frame()->TrunkRows());
    for (int i = 0; i < 21; ++i) {
      const BYTE* row = rows.data() + i * korvel::rows::kTrunkSize;
      EXPECT_EQ(le::rd16(row, 8), i == 0 ? 1 : 2) << "the control index, row " << i;
      EXPECT_EQ(le::rd16(row, 10), i == 0 ? 1 : i) << "the page, row " << i;
    }
  }
  Frame()->DestroyWindow();
  app_->m_pMainWnd = nullptr;
  app_->ExitInstance();
}

}  // namespace
