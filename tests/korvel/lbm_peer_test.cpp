// The load balance manager on the simulated network (snmpsim, fixture
// simnet) under the null host, on the manual clock with the simulated time
// following it (the run directory's clock file, so the utilisation the
// pop-ups measure over sysUpTime holds): korvel starts on a domain of
// switch24, the domain document collects, "Load Balance Manager" runs with
// its parameter dialog scripted; one utilisation pop-up per switch, each
// switch identified with its own communities; detection ends by the
// threshold, the configuration and analysis requests go to the topology
// engine with the countdown, the phases reach the domain document in
// order; the close path waits for the stop; nothing stays allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/korvel/lbmpeer.h"

namespace {

using lbmpeer::LbmOnTheNetwork;

TEST_F(LbmOnTheNetwork, DetectionWithoutImbalanceEndsAfterOneMinute) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dengineering";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
  ASSERT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  const std::size_t before = flomen::LivePopups();
  StartLbm("1", "99.9", "2");
  EXPECT_EQ(dialogs_, 1);
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  EXPECT_EQ(app_->m_pLbm, lbm);
  EXPECT_EQ(app_->m_pLbmAnalysis, lbm->Analysis());
  // One utilisation pop-up for the domain's one switch.
  const auto& descs = korvel::PopupDescs();
  ASSERT_EQ(descs.size(), 1u);
  EXPECT_EQ(le::get_text(descs[0].data(), popupdesc::szFile), "kvport.ini");
  EXPECT_EQ(le::get(descs[0].data(), popupdesc::wInterval), 10u);
  EXPECT_EQ(le::get_text(descs[0].data(), popupdesc::szReadCommunity), "public");
  EXPECT_NE(le::get(descs[0].data(), popupdesc::dwProfileId1), 0u) << "identified";
  EXPECT_EQ(flomen::LivePopups(), before + 1);
  Seconds(50);
  EXPECT_EQ(Boxes("LV-"), 0) << BoxTexts()[0];
  for (WORD p = 0; p < 12; ++p)
    EXPECT_GE(le::get(lbm->DetectSample(p), lbmdetect::wSamples), 3u) << "port " << p + 1 << " delivers";
  Seconds(11);
  EXPECT_EQ(Boxes("LV-021"), 1);
  EXPECT_EQ(flomen::LivePopups(), before) << "the utilisation pop-up went";
  Seconds(1);
  EXPECT_TRUE(lbm->bStopped());
  EXPECT_FALSE(lbm->bRunning());
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Completed"}));

  // A second run after one that ran: LV-041, Yes: the domain collects
  // anew and its end starts the manager on the new engine.
  win::TheNullHost().QueueAnswer(IDYES);
  dialogs_ = 0;
  win::TheNullHost().SetModalScript([this](HWND dlg) {
    ++dialogs_;
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  Frame()->SendMessage(WM_COMMAND, ID_VIEW_LBM);
  EXPECT_EQ(Boxes("LV-041"), 1);
  EXPECT_EQ(Frame()->m_pLbm, nullptr) << "the old manager went before the restart";
  EXPECT_EQ(app_->m_pLbm, nullptr);
  EXPECT_EQ(app_->m_pLbmAnalysis, nullptr);
  EXPECT_EQ(Frame()->m_wStartLbmAfterRestart, 1);
  for (int i = 0; i < 400 && Frame() && !Lbm(); ++i) {
    Settle();
    WriteClock();
    win::AdvanceClock(500);
  }
  win::TheNullHost().SetModalScript(nullptr);
  ASSERT_NE(Lbm(), nullptr) << "the restart did not start the manager";
  EXPECT_EQ(dialogs_, 1);
  EXPECT_EQ(Frame()->m_wStartLbmAfterRestart, 0);
  EXPECT_TRUE(Lbm()->bRunning());
  EXPECT_EQ(Lbm()->Engine(), Frame()->m_pTopoEng) << "on the new engine";
}

// Detection finds the imbalance of switch24's ports 1-12; the configuration
// request (0x34) and then one analysis request (0x08) at once and one
// every 40 s after each reply, each with the countdown of 30 s per hub
// agent; the matrices of the two hubs make good replies; phase 4 from the
// third on, then balancing, the recommendation and the end.
TEST_F(LbmOnTheNetwork, TheRunFromDetectionToTheEnd) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dengineering";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
  StartLbm("1", "1.00", "2");
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  CLbmStatusDlg* status = korvel::lbm::StatusDialog();
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(::IsWindowVisible(status->GetSafeHwnd()));
  EXPECT_EQ(status->BarPercent(IDC_LBM_BAR_DETECT), 5);
  Seconds(10);
  EXPECT_EQ(status->BarPercent(IDC_LBM_BAR_DETECT), 16);
  const WORD hubs = 2;  // hub21 on port 3, hub22 on port 9
  EXPECT_EQ(lbm->Word(lbmstate::wConfigCountdown), 30 * hubs);
  const BYTE* engine = Frame()->m_pTopoEng->State();
  struct Seen {
    WORD bits;
    short global;
  };
  std::vector<Seen> requests;
  WORD lastRequests = 0;
  bool configSeen = false;
  for (int i = 0; i < 400 && Frame() && !lbm->bStopped(); ++i) {
    Seconds(1);
    if (!configSeen && lbm->Phase() == 2 && lbm->Word(lbmstate::idConfigTimer)) {
      configSeen = true;
      requests.push_back({static_cast<WORD>(le::get(engine, vtstate::wBits)),
                          static_cast<short>(le::get(engine, vtstate::wGlobal))});
    }
    if (lbm->Word(lbmstate::nRequests) != lastRequests) {
      lastRequests = lbm->Word(lbmstate::nRequests);
      requests.push_back({static_cast<WORD>(le::get(engine, vtstate::wBits)),
                          static_cast<short>(le::get(engine, vtstate::wGlobal))});
    }
  }
  ASSERT_TRUE(lbm->bStopped()) << (BoxTexts().empty() ? "still running" : BoxTexts()[0]);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  ASSERT_EQ(requests.size(), 4u) << "the configuration and three samples";
  EXPECT_EQ(requests[0].bits, 0x34);
  for (std::size_t k = 1; k < requests.size(); ++k) EXPECT_EQ(requests[k].bits, 0x08);
  for (const Seen& r : requests) {
    EXPECT_GT(r.global, 0) << "the countdown, not -1";
    EXPECT_LE(r.global, 30 * hubs);
  }
  EXPECT_EQ(lbm->Word(lbmstate::nReplies), 3);
  EXPECT_EQ(lbm->Word(lbmstate::nGood), 3);
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Getting Configuration...", "Analysis Phase...",
                                              "Analyzing - Traffic Matrix Available", "Completed"}));
  EXPECT_EQ(status->BarPercent(IDC_LBM_BAR_DETECT), 100);
  EXPECT_EQ(status->BarPercent(IDC_LBM_BAR_SETUP), 100);
  EXPECT_EQ(status->BarPercent(IDC_LBM_BAR_ANALYSIS), 100);
  EXPECT_FALSE(::IsWindowVisible(status->GetSafeHwnd())) << "hidden from balancing on";
  // After the run: the results stay, a new run may be asked for.
  EXPECT_TRUE(lbm->bStoppedSeen());
  EXPECT_FALSE(lbm->bParamsAccepted());
  EXPECT_NE(lbm->Analysis()->hBalInfo(), HGLOBAL{});
}

// Domain 2 on its three switches: a pop-up for each, identified with its
// own communities (switch16's from the store, not the default); the M3X's
// port 4 has no port configuration, so its pop-up never reports it and the
// sample rule stops the run at the second interval.
TEST_F(LbmOnTheNetwork, EverySwitchGetsItsPopupAndASilentPortStopsTheRun) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(3));
  StartLbm("1", "5.00", "2");
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  const auto& descs = korvel::PopupDescs();
  ASSERT_EQ(descs.size(), 3u);
  struct Want {
    const char *addr, *read;
  } want[] = {{"127.0.0.11", "public"}, {"127.0.0.14", "private"}, {"127.0.0.15", "public"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].addr);
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(descs[i].data(), popupdesc::addr.offset)), want[i].addr);
    EXPECT_EQ(le::get_text(descs[i].data(), popupdesc::szReadCommunity), want[i].read);
    EXPECT_NE(le::get(descs[i].data(), popupdesc::dwProfileId1), 0u) << "identified";
    EXPECT_FALSE(flomen::IsRefused(lbm->Popup(i)));
  }
  Seconds(25);
  EXPECT_EQ(Boxes("LV-017"), 1);
  EXPECT_EQ(lbm->Popup(0), 0u) << "the pop-ups went";
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Completed"}));
  EXPECT_TRUE(lbm->bStopped());
}

// The close path while the manager detects: it asks for the stop, waits a
// tick until the manager is at rest, then closes.
TEST_F(LbmOnTheNetwork, CloseWaitsForTheStop) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dengineering";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
  StartLbm("1", "5.00", "2");
  ASSERT_NE(Lbm(), nullptr);
  Seconds(5);
  Frame()->SendMessage(WM_CLOSE);
  ASSERT_NE(Frame(), nullptr) << "the window stays until the manager is at rest";
  EXPECT_TRUE(Frame()->m_wClosing);
  EXPECT_FALSE(Lbm()->bStopped());
  Seconds(3);
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(korvel::lbm::StatusDialog(), nullptr) << "the status dialog went with the frame";
}

}  // namespace
