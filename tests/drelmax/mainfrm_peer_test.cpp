// DRELMAX's start on real peers under the null host, on the manual clock:
// InitInstance on "-n<address>" with the device in the device database; the
// q7 hub gives the q7 lists, the q4 hub the q4 lists, both with the bars and
// timer 101; an address where nothing answers gives KT002 and leaves no
// translator; a second start for the same address brings the first window
// to the top without a translator of its own; a profile section without a
// SecureType gives KT008 and no panes; "WM_QMTX_SYSTEM_SHUTDOWN" closes the
// frame, "WM_QMTX_DB_CHANGE" changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/win/atom.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

class StartUp : public drelmaxtest::DrelmaxTest {
 protected:
  void SetUp() override {
    DrelmaxTest::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run this test through CTest";
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port + "\n");
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    for (const char* a : {"127.0.0.21", "127.0.0.22", "127.0.0.98"}) AddDevice(a);
  }
  void TearDown() override {
    if (CWnd* f = app_->m_pMainWnd) {
      if (::IsWindow(f->GetSafeHwnd())) f->SendMessage(WM_CLOSE);
    }
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    win::ipc::Stop();
    DrelmaxTest::TearDown();
  }
  void AddDevice(const char* addr) {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, addr));
    d.name = addr;
    d.read_community = "public";
    d.write_community = "private";
    d.timeout_ms = 2000;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  CMainFrame* Start(const char* address) {
    const std::string line = std::string("-n") + address;
    app_->m_lpCmdLine = line.c_str();
    app_->InitInstance();
    return dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  }
  std::string Boxes() const {
    std::string out;
    for (const auto& b : win::TheNullHost().Boxes()) out += b.text + "|";
    return out;
  }
};

TEST_F(StartUp, TheListsOfEachFamily) {
  struct Case {
    const char* address;
    bool q4;
  } cases[] = {{"127.0.0.21", false}, {"127.0.0.22", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    CMainFrame* f = Start(c.address);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(::IsWindow(f->GetSafeHwnd())) << Boxes();
    EXPECT_EQ(Boxes(), "");
    CString title;
    f->GetWindowText(title);
    EXPECT_EQ(std::string(title), std::string("Kestralis - ") + c.address);
    EXPECT_EQ(f->m_nSecureType, c.q4 ? 2 : 1);
    ASSERT_NE(f->m_pSecureList, nullptr);
    EXPECT_EQ(dynamic_cast<CQ4SecureCfgList*>(f->m_pSecureList) != nullptr, c.q4);
    EXPECT_EQ(dynamic_cast<CQ4NodeList*>(f->m_pNodeList) != nullptr, c.q4);
    EXPECT_EQ(f->m_pSecureList->NodeList(), f->m_pNodeList);
    EXPECT_GT(f->m_pSecureList->Sheet().MaxCols().GetNum(), 0) << "its layout section loaded";
    EXPECT_TRUE(::IsWindow(f->m_wndToolBar.GetSafeHwnd()));
    EXPECT_EQ(f->m_wndToolBar.GetDlgCtrlID(), static_cast<int>(MF_TOOLBAR_ID));
    EXPECT_EQ(f->m_wndStatusBar.GetDlgCtrlID(), static_cast<int>(MF_STATUSBAR_ID));
    EXPECT_NE(f->m_hXltr, HWND{});
    EXPECT_EQ(f->m_nReadState, 2);
    EXPECT_NE(f->m_pProfile, nullptr);
    char context[64] = {};
    CIniProfile().GetString(drelmax::IDS_INI_FILE, "Agent", "CurrentContext", "", context, sizeof context);
    EXPECT_STREQ(context, f->m_szProfileSection);
    // "WM_QMTX_DB_CHANGE" changes nothing; "WM_QMTX_SYSTEM_SHUTDOWN" closes.
    ::PostMessage(f->GetSafeHwnd(), RegisterWindowMessage("WM_QMTX_DB_CHANGE"), 0, 1);
    win::PumpMessages();
    ASSERT_TRUE(::IsWindow(f->GetSafeHwnd()));
    const HWND h = f->GetSafeHwnd();
    ::PostMessage(h, RegisterWindowMessage("WM_QMTX_SYSTEM_SHUTDOWN"), 0, 0);
    win::PumpMessages();
    EXPECT_FALSE(::IsWindow(h));
    app_->m_pMainWnd = nullptr;
    win::TheNullHost().Reset();
  }
}

TEST_F(StartUp, ASilentAddressEndsWithNoTranslator) {
  CMainFrame* f = Start("127.0.0.98");
  win::PumpMessages();
  EXPECT_NE(Boxes().find("Failed to identify the target device (KT002)"), std::string::npos) << Boxes();
  EXPECT_FALSE(f && ::IsWindow(f->GetSafeHwnd()));
  EXPECT_EQ(::FindWindow(nullptr, "SNMP Translator"), HWND{}) << "no translator left";
  app_->m_pMainWnd = nullptr;
}

TEST_F(StartUp, ASecondStartBringsTheFirstToTheTop) {
  CMainFrame* first = Start("127.0.0.21");
  ASSERT_NE(first, nullptr);
  const HWND h = first->GetSafeHwnd();
  ASSERT_TRUE(::IsWindow(h));
  auto* second = new CMainFrame;
  ASSERT_TRUE(second->LoadFrame(drelmax::IDR_MAINFRAME, WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(second->m_hXltr, HWND{}) << "no translator of its own";
  win::PumpMessages();
  EXPECT_FALSE(::IsWindow(second->GetSafeHwnd())) << "it closed itself";
  EXPECT_TRUE(::IsWindow(h));
  EXPECT_NE(first->m_hXltr, HWND{});
}

TEST_F(StartUp, NoSecureTypeGivesKT008AndNoPanes) {
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "DEFAULT", "Broken", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "Q700", "Broken", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(CIniProfile().WriteString("Broken", "CfgTable", "Q7 Config Columns", drelmax::IDS_INI_FILE));
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(Boxes().find("Kestralis is not properly installed (KT008)"), std::string::npos) << Boxes();
  ASSERT_TRUE(::IsWindow(f->GetSafeHwnd())) << "the empty window stays";
  EXPECT_EQ(f->m_pSecureList, nullptr);
  EXPECT_FALSE(::IsWindow(f->m_wndToolBar.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindow(f->m_wndStatusBar.GetSafeHwnd()));
}

}  // namespace
