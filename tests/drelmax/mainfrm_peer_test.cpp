// DRELMAX's start on real peers under the null host, on the manual clock:
// InitInstance on "-n<address>" with the device in the device database; the
// q7 hub gives the q7 lists, the q4 hub the q4 lists, both with the bars and
// timer 101; an address where nothing answers gives KT002 after 61 s and
// leaves no translator (so does an IPX address, at once, and the program's
// exit status is 1, as after every start that cannot serve its device); a
// second start for the same address brings the first window to the top
// without a translator of its own; snmpd (a MIB-II agent) gives KT005 and the window closes; a
// profile section without a SecureType gives KT008 and no panes; SecureType
// 3 the empty view with the read cycle's timer; a frame wider than the
// screen starts at the left; the token-ring hub starts the node security
// tool (a stand-in on PATH) once with four words, and a second start finds
// its window; without the tool KT010; "WM_QMTX_SYSTEM_SHUTDOWN", posted or
// broadcast by another process, closes the frame, "WM_QMTX_DB_CHANGE"
// changes nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "drelmax/iniprof.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resource.h"
#include "drelmax/seclist.h"
#include "include/kelpie.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/win/atom.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/process.h"
#include "platform/win/wndpos.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "tests/common/child.h"
#include "tests/drelmax/drelmaxtest.h"

extern char** environ;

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
    for (const char* a : {"127.0.0.21", "127.0.0.22"}) AddDevice(a);
    AddDevice("127.0.0.29", 2000, "pri vate");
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
  void AddDevice(const char* addr, WORD timeout = 2000, const char* write = "private") {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, addr));
    d.name = addr;
    d.read_community = "public";
    d.write_community = write;
    d.timeout_ms = timeout;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  CMainFrame* Start(const char* address) {
    line_ = std::string("-n") + address;
    app_->m_lpCmdLine = line_.c_str();
    app_->InitInstance();
    return dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  }
  std::string line_;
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
    EXPECT_FALSE(app_->StartFailed());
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

// Runs the stand-in tool to broadcast a registered message to the suite's
// programs; its exit status (0: at least this program was reached).
int Broadcast(const char* name) {
  const std::string exe = std::string(PINDREL_DIR) + "/pindrel.exe";
  std::vector<std::string> args{exe, "--broadcast", name};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  return posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? corvan::test::WaitChild(pid)
                                                                                        : -1;
}

TEST_F(StartUp, BroadcastsOfAnotherProgram) {
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  const HWND h = f->GetSafeHwnd();
  ASSERT_TRUE(::IsWindow(h));
  // Arrivals are read on the loop: a bounded real wait for each.
  ASSERT_EQ(Broadcast("WM_QMTX_DB_CHANGE"), 0);
  for (int i = 0; i < 10; ++i) win::PumpUntil([] { return false; }, 50);
  EXPECT_TRUE(::IsWindow(h)) << "a database change changes nothing";
  EXPECT_EQ(Boxes(), "");
  ASSERT_EQ(Broadcast("WM_QMTX_SYSTEM_SHUTDOWN"), 0);
  for (int i = 0; i < 100 && ::IsWindow(h); ++i) win::PumpUntil([&] { return !::IsWindow(h); }, 50);
  EXPECT_FALSE(::IsWindow(h)) << "the shut-down closes the frame";
  app_->m_pMainWnd = nullptr;
}

TEST_F(StartUp, AnAgentThatCannotBeIdentifiedEndsWithNoTranslator) {
  // An IPX address: the profile lookup cannot ask it and fails at once (an
  // IPv4 address where nothing answers fails the same way after 61 s). The
  // program's run ends with exit status 1.
  EXPECT_EQ(AfxRun(*app_, instance_, "-n0000ABCD:0000C0FFEE01", SW_SHOWNORMAL), 1);
  EXPECT_NE(Boxes().find("Failed to identify the target device (KT002)"), std::string::npos) << Boxes();
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(::FindWindow(nullptr, "SNMP Translator"), HWND{}) << "no translator left";
}

TEST_F(StartUp, ASilentAddressGivesUpAfter61SecondsWithNoTranslator) {
  // The identification waits in its own loop; each turn of that loop moves
  // the manual clock on by a second while the profile lookup is open (a
  // pipe that is always readable gives the turns a callback).
  AddDevice("127.0.0.98");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  int steps = 0;
  win::WatchFd(fds[0], [&] {
    if (kelpie::OpenLookups() > 0) {
      win::StepClock(1000);
      ++steps;
    }
  });
  CMainFrame* f = Start("127.0.0.98");
  win::UnwatchFd(fds[0]);
  close(fds[0]);
  close(fds[1]);
  win::PumpMessages();
  EXPECT_GE(steps, 61);
  EXPECT_LE(steps, 63);
  EXPECT_NE(Boxes().find("Failed to identify the target device (KT002)"), std::string::npos) << Boxes();
  EXPECT_FALSE(f && ::IsWindow(f->GetSafeHwnd()));
  EXPECT_TRUE(app_->StartFailed());
  EXPECT_EQ(::FindWindow(nullptr, "SNMP Translator"), HWND{}) << "no translator left";
  app_->m_pMainWnd = nullptr;
}

TEST_F(StartUp, ASecondStartBringsTheFirstToTheTop) {
  CMainFrame* first = Start("127.0.0.21");
  ASSERT_NE(first, nullptr);
  const HWND h = first->GetSafeHwnd();
  ASSERT_TRUE(::IsWindow(h));
  auto* second = new CMainFrame;
  const HWND translator = first->m_hXltr;
  ASSERT_TRUE(::IsWindow(translator));
  // The second frame closes itself (and goes) once its WM_CLOSE is handled.
  second->LoadFrame(drelmax::IDR_MAINFRAME, WS_OVERLAPPEDWINDOW);
  win::PumpMessages();
  EXPECT_TRUE(::IsWindow(h));
  EXPECT_EQ(::FindWindow(nullptr, "Kestralis - 127.0.0.21"), h) << "one window for the device";
  EXPECT_EQ(first->m_hXltr, translator);
  EXPECT_TRUE(::IsWindow(translator)) << "the second start neither made nor ended a translator";
  EXPECT_EQ(Boxes(), "");
  EXPECT_FALSE(app_->StartFailed()) << "the first window serves the device";
}

TEST_F(StartUp, AnAgentWithoutNodeSecuritySaysKT005AndCloses) {
  // net-snmp's snmpd: an agent of the MIB-II profile.
  const char* port = std::getenv("CORVAN_SNMPD_PORT");
  ASSERT_NE(port, nullptr) << "run this test through CTest";
  suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port + "\n");
  AddDevice("127.0.0.1");
  CMainFrame* f = Start("127.0.0.1");
  ASSERT_NE(f, nullptr);
  const HWND h = f->GetSafeHwnd();
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u) << Boxes();
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Agent MIB-II:1.0 does not support Node Security (KT005)");
  EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "Kestralis - 127.0.0.1") << "captioned with the title";
  win::PumpMessages();
  EXPECT_FALSE(::IsWindow(h)) << "the window closes";
  EXPECT_TRUE(app_->StartFailed());
  app_->m_pMainWnd = nullptr;
}

TEST_F(StartUp, NoSecureTypeGivesKT008AndNoPanes) {
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "DEFAULT", "Broken", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "Q700", "Broken", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(CIniProfile().WriteString("Broken", "CfgTable", "Q7 Config Columns", drelmax::IDS_INI_FILE));
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(Boxes().find("Kestralis is not properly installed (KT008)"), std::string::npos) << Boxes();
  ASSERT_TRUE(::IsWindow(f->GetSafeHwnd())) << "the empty window stays";
  EXPECT_TRUE(app_->StartFailed());
  EXPECT_EQ(f->m_pSecureList, nullptr);
  EXPECT_FALSE(::IsWindow(f->m_wndToolBar.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindow(f->m_wndStatusBar.GetSafeHwnd()));
}

TEST_F(StartUp, SecureType3GivesTheEmptyViewAndAWideFrameStartsAtTheLeft) {
  CIniProfile ini;
  ASSERT_TRUE(ini.WriteString("Agent", "Q700", "Other Lists", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(ini.WriteString("Other Lists", "SecureType", "3", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(ini.WriteString("Other Lists", "FrameWidth", "100000", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(ini.WriteString("Other Lists", "FrameHeight", "300", drelmax::IDS_INI_FILE));
  CMainFrame* f = Start("127.0.0.21");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(::IsWindow(f->GetSafeHwnd())) << Boxes();
  EXPECT_EQ(f->m_pSecureList, nullptr);
  EXPECT_NE(dynamic_cast<CSecureView*>(f->GetActiveView()), nullptr) << "the template's view";
  EXPECT_TRUE(win::HasWindowTimer(f->GetSafeHwnd(), MF_READ_TIMER)) << "the read cycle runs";
  RECT r{};
  f->GetWindowRect(&r);
  EXPECT_EQ(r.left, 0) << "wider than the screen";
  EXPECT_EQ(r.top, GetSystemMetrics(SM_CYSCREEN) / 2 - 150) << "centred the other way";
}

class HandOff : public StartUp {
 protected:
  void SetUp() override {
    StartUp::SetUp();
    record_ = suite_.dir() + "/pindrel-record";
    setenv("PINDREL_RECORD", record_.c_str(), 1);
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    for (const std::string& l : Record())
      if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0]))) kill(std::stoi(l), SIGTERM);
    win::WaitForChildren();
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("PINDREL_RECORD");
    StartUp::TearDown();
  }
  std::vector<std::string> Record() const {
    std::vector<std::string> out;
    std::ifstream f(record_);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
  std::string record_, saved_path_;
};

TEST_F(HandOff, ATokenRingHubStartsTheToolOnce) {
  setenv("PATH", (std::string(PINDREL_DIR) + ":" + saved_path_).c_str(), 1);
  CMainFrame* f = Start("127.0.0.29");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_hXltr != HWND{}, true);
  win::PumpMessages();
  EXPECT_EQ(Boxes(), "");
  EXPECT_FALSE(app_->StartFailed()) << "the tool serves the device";
  app_->m_pMainWnd = nullptr;
  // The child shows its window (a real wait for another process, bounded).
  auto shown = [&] {
    auto r = Record();
    return !r.empty() && r.back() == "shown";
  };
  for (int i = 0; i < 100 && !shown(); ++i) win::PumpUntil(shown, 100);
  ASSERT_TRUE(shown());
  std::vector<std::string> r = Record();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(r.begin() + 1, r.end() - 1),
            (std::vector<std::string>{"/AllowNodes", "-n127.0.0.29", "-rpublic", "-wpri vate"}))
      << "four words: the community with a blank is one";
  // A second start finds the tool's window and starts nothing.
  ASSERT_TRUE(win::PumpUntil([] { return ::FindWindow(nullptr, "Node Security - 127.0.0.29") != HWND{}; }, 5000));
  Start("127.0.0.29");
  win::PumpMessages();
  app_->m_pMainWnd = nullptr;
  EXPECT_EQ(Record().size(), 6u) << "no second child";
  EXPECT_EQ(Boxes(), "");
}

TEST_F(HandOff, NoToolOnThePathSaysKT010) {
  const std::string empty = suite_.dir() + "/empty-bin";
  std::filesystem::create_directories(empty);
  setenv("PATH", empty.c_str(), 1);
  Start("127.0.0.29");
  win::PumpMessages();
  app_->m_pMainWnd = nullptr;
  EXPECT_NE(Boxes().find("Failed to start Node Security for this device (KT010)"), std::string::npos) << Boxes();
  EXPECT_TRUE(app_->StartFailed());
}

}  // namespace
