// The fixture of korvel's application and frame tests under the null host:
// a fresh suite directory with the shipped INI files and a corvan.ini (its
// agent port one on which nothing answers, until a peer test names its
// peer's), the
// program instance "KORVEL" with its resources, the application object,
// and a device database to fill. Every global block made during a test must
// be gone at its end.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "include/builtins.h"
#include "include/kelpie.h"
#include "include/plenor.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "korvel/korvel.h"
#include "korvel/mainfrm.h"
#include "korvel/resource.h"
#include "korvel/resources.h"
#include "korvel/util.h"
#include "platform/afx/app.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "snmp/xltr.h"
#include "tests/common/tempsuite.h"
#include "tests/common/udp.h"

namespace korveltest {

class KorvelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("korvel-XXXXXX"));
    for (const char* f : {"profiles.ini", "lvgil.ini", "lexbank.ini", "korvel.ini"})
      ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    WriteCorvanIni(std::to_string(silent_.port()));
    instance_ = korvel::RegisterProgramResources();
    win::TheNullHost().Reset();
    blocks_ = win::GlobalBlocks().size();
    app_ = std::make_unique<CKorvelApp>();
    app_->m_hInstance = instance_;
    vSetUtilInstance(instance_);
  }
  void TearDown() override {
    if (CWnd* main = app_->m_pMainWnd; main && ::IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    MSG msg;
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    }
    setkav::FreeResult(app_->m_hConfigResult);
    app_.reset();
    korvel::SetCfgJobOps({});
    vSetConfigResult(HGLOBAL{});
    win::UseRealClock();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  void WriteCorvanIni(const std::string& port) {
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + port + "\n");
  }
  // A device of the store.
  void AddDevice(const char* addr, const char* name, const char* read, const char* write, WORD timeout = 5000) {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, addr));
    d.name = name;
    d.read_community = read;
    d.write_community = write;
    d.timeout_ms = timeout;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  // The main frame made as InitInstance makes it (not started).
  CMainFrame* MakeFrame() {
    auto* frame = new CMainFrame;
    app_->m_pMainWnd = frame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
      app_->m_pMainWnd = nullptr;
      return nullptr;
    }
    return frame;
  }
  // The program's main frame while its window lives, else null.
  CMainFrame* Frame() {
    return app_->m_pMainWnd && ::IsWindow(app_->m_pMainWnd->GetSafeHwnd()) ? static_cast<CMainFrame*>(app_->m_pMainWnd)
                                                                            : nullptr;
  }
  // No request of the suite's SNMP client, of the translator or of the
  // agent identification outstanding.
  static bool Idle() {
    return snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0 && kelpie::OpenLookups() == 0;
  }
  // What the network answers, until nothing is outstanding (8 s at most),
  // then the messages that queued.
  static void Settle() {
    win::PumpUntil(Idle, 8000);
    win::PumpMessages();
  }
  // The texts of the boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const auto& b : win::TheNullHost().Boxes()) out.push_back(b.text);
    return out;
  }

  corvan::test::TempSuite suite_;
  corvan::test::SilentPort silent_;
  HINSTANCE instance_;
  std::size_t blocks_ = 0;
  std::unique_ptr<CKorvelApp> app_;
};

}  // namespace korveltest
