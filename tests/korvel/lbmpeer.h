// The fixture of the load balance manager's tests on the simulated network
// (snmpsim, fixture simnet) under the null host, on the manual clock with
// the simulated time following it: the run directory's clock file, so the
// utilisation the pop-ups measure over sysUpTime holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/flomen.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "korvel/lbm.h"
#include "korvel/lbmdlg.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "snmp/xltr.h"
#include "tests/common/simclock.h"
#include "tests/korvel/korveltest.h"
#include "tests/korvel/plenortool.h"

namespace lbmpeer {

using korveltest::KorvelFixture;
using korveltest::Plenor;

class LbmOnTheNetwork : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    ASSERT_TRUE(clock_.ok());
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port +
                          "\n[Command Line]\nMATRIXCTLON=matrixctl -n%s -t%s -s%s -I%s\n"
                          "MATRIXCTLOFF=matrixctl -n%s -t%s -s%s -I%s -S\n");
    for (const char* f : {"swstat.ini", "kvport.ini", "concdb.ini", "family.ini"})
      ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    unsetenv("XDG_RUNTIME_DIR");
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (std::string(MATRIXCTL_DIR) + ":" + path_).c_str(), 1);
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    const std::string dir = suite_.dir();
    ASSERT_EQ(Plenor({"add", "127.0.0.11", "--name", "sw24-lab", "--timeout", "3000"}, dir, "public\nprivate\n"), 0);
    // The simulated switches answer reads with their write community too.
    ASSERT_EQ(Plenor({"add", "127.0.0.14", "--name", "sw16-lab", "--timeout", "2500"}, dir, "private\nprivate\n"), 0);
    korvel::ResetPopupIntervals();
    korvel::ForgetPopupDescs();
    korvel::lbm::ForgetKeptValues();
    win::UseManualClock(1000);
    WriteClock();
    // The domain document's text is watched after every message the
    // program takes: a phase that a later message of the same second
    // replaces is still seen, however the replies fall into the seconds.
    win::SetPumpDispatcher([this](const MSG& msg) {
      AfxDispatchPumped(msg);
      Watch();
    });
  }
  void TearDown() override {
    if (CMainFrame* f = Frame()) {
      f->PostMessage(WM_CLOSE);
      // The close waits for the manager's stop: a second or two.
      for (int i = 0; i < 5 && Frame(); ++i) Seconds(1);
    }
    EXPECT_EQ(Frame(), nullptr) << "the close did not end";
    app_->m_pMainWnd = nullptr;
    app_->ExitInstance();
    EXPECT_EQ(flomen::LivePopups(), 0u);
    korvel::lbm::ForgetKeptValues();
    win::TheNullHost().SetModalScript(nullptr);
    setenv("PATH", path_.c_str(), 1);
    KorvelFixture::TearDown();
  }
  // The simulated time: the manual clock's seconds.
  void WriteClock() { clock_.Set(win::Now()); }
  CVlanViewDoc* Doc() { return static_cast<CVlanViewDoc*>(korvel::Docs().domain); }
  CLbmFrame* Lbm() { return Frame() ? Frame()->m_pLbm : nullptr; }
  // Seconds of the manual clock, one at a time, the simulated time going
  // with it, each followed by what the network answers.
  void Seconds(int n) {
    for (int i = 0; i < n && Frame(); ++i) {
      clock_.Advance(1000);
      Settle();
      Watch();
    }
  }
  // What the domain document shows, each text once as it changes.
  void Watch() {
    if (Doc() && (texts_.empty() || texts_.back() != Doc()->m_strStatus)) texts_.push_back(Doc()->m_strStatus);
  }
  // The configuration job, the trunk list and the engine's collection up to
  // the pop-ups of `switches` switches.
  void RunToPopups(int switches) {
    for (int i = 0; i < 400 && Frame() && !(Frame()->m_nTrunkComplete >= 1 && Doc() && Doc()->Popup(switches - 1));
         ++i) {
      Settle();
      WriteClock();
      win::AdvanceClock(500);
    }
    ASSERT_NE(Frame(), nullptr) << (BoxTexts().empty() ? "closed" : BoxTexts()[0]);
    ASSERT_NE(Doc()->Popup(switches - 1), 0u) << "no collection" << (BoxTexts().empty() ? "" : ": " + BoxTexts()[0]);
    Settle();
  }
  // "Load Balance Manager" with the dialog answered.
  void StartLbm(const char* detect, const char* threshold, const char* analysis) {
    dialogs_ = 0;
    win::TheNullHost().SetModalScript([=, this](HWND dlg) {
      ++dialogs_;
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_DETECT), detect);
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_THRESHOLD), threshold);
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_ANALYSIS), analysis);
      SendMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    korvel::ForgetPopupDescs();
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_LBM);
    win::TheNullHost().SetModalScript(nullptr);
    // The texts from the manager's start on.
    texts_.clear();
    Watch();
  }
  // The names domain 1's recommendation shows: its two hubs and the two
  // stations that move.
  void NameDomainOne() {
    AddDevice("127.0.0.21", "q7-hub21", "public", "private", 3000);
    AddDevice("127.0.0.22", "q4-hub22", "public", "private", 3000);
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    ASSERT_EQ(db.SetNode({plenor::Mac{0x02, 0x32, 0x47, 0x00, 0x00, 21}, "design-ws21"}), PL_OK);
    ASSERT_EQ(db.SetNode({plenor::Mac{0x02, 0x32, 0x47, 0x00, 0x00, 39}, "design-ws39"}), PL_OK);
  }
  int Boxes(const std::string& code) {
    int n = 0;
    for (const std::string& t : BoxTexts()) n += t.rfind(code, 0) == 0 ? 1 : 0;
    return n;
  }
  corvan::test::SimClock clock_;
  std::string path_;
  int dialogs_ = 0;
  std::vector<std::string> texts_;
};

}  // namespace lbmpeer
