// The load balance manager on the simulated network (snmpsim, fixture
// simnet) under the null host, on the manual clock with the simulated time
// following it (the run directory's clock file, so the utilisation the
// pop-ups measure over sysUpTime holds): korvel starts on a domain of
// switch24, the domain document collects, "Load Balance Manager" runs with
// its parameter dialog scripted; one utilisation pop-up per switch, each
// switch identified with its own communities; detection ends by the
// threshold, the configuration and analysis requests go to the topology
// engine with the countdown, the phases reach the domain document in
// order; a switch that does not answer gets no pop-up; the close path waits
// for the stop, also while the pop-ups are made; nothing stays allocated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "include/corvan.h"
#include "include/kelpie.h"
#include "snmp/agentsrv.h"
#include "tests/korvel/lbmpeer.h"

namespace {

using korveltest::Plenor;
using lbmpeer::LbmOnTheNetwork;

// The phases the manager's window hears ("wm_LBMNotify"), in order, and
// how many message boxes had been shown when each came.
std::vector<WORD> g_phases;
std::vector<std::size_t> g_boxesAt;
WNDPROC g_lbmProc = nullptr;
LRESULT PhaseSpy(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CLbmFrame::s_wmNotify) {
    g_phases.push_back(static_cast<WORD>(wParam));
    g_boxesAt.push_back(win::TheNullHost().Boxes().size());
  }
  return CallWindowProc(g_lbmProc, hwnd, message, wParam, lParam);
}

// The fixture with what the manager's window hears and the turns of the
// identification's own loop.
class LbmWatched : public LbmOnTheNetwork {
 protected:
  void TearDown() override {
    EndTurns();
    LbmOnTheNetwork::TearDown();
  }
  // The phases from now on, as the manager's window hears them.
  void SpyPhases() {
    g_phases.clear();
    g_boxesAt.clear();
    ASSERT_NE(Lbm(), nullptr);
    g_lbmProc = win::SetWindowProc(Lbm()->GetSafeHwnd(), PhaseSpy);
  }
  // The agent server's identification waits in a loop of its own; each turn
  // of that loop calls `turn` with the address that the manager's agent
  // server is identifying (a pipe that is always readable gives the turns a
  // callback). A test moves the manual clock there, as time would pass.
  void OnIdentifyTurns(std::function<void(const std::string&)> turn) {
    ASSERT_EQ(pipe(pipe_), 0);
    ASSERT_EQ(write(pipe_[1], "x", 1), 1);
    turn_ = std::move(turn);
    win::WatchFd(pipe_[0], [this] {
      CLbmFrame* lbm = Lbm();
      if (!lbm || !lbm->CreatingPopups() || !lbm->AgentServer() || kelpie::OpenLookups() == 0) return;
      NETADDR at{};
      lbm->AgentServer()->vGetTarget(&at, nullptr, nullptr, nullptr);
      turn_(corvan::AddrText(at));
    });
  }
  void EndTurns() {
    if (pipe_[0] < 0) return;
    win::UnwatchFd(pipe_[0]);
    close(pipe_[0]);
    close(pipe_[1]);
    pipe_[0] = pipe_[1] = -1;
  }
  int pipe_[2] = {-1, -1};
  std::function<void(const std::string&)> turn_;
};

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

// What NETWORK's rates give the utilisation pop-ups of domain 2: an access
// port p at 10 Mbit/s carries (p % 6 + 1) x 15000 octets a second in and
// (p % 4 + 1) x 20000 out, in percent x 800 / 10^7 (switch24's ports 13-18,
// switch16's 5-8, the M3X's 1-4); the uplinks 21-24 lie between, ports 19
// and 20 carry nothing. The spread of the means is the busiest access port.
double AccessUtil(int p) { return ((p % 6 + 1) * 15000.0 + (p % 4 + 1) * 20000.0) * 800 / 1e7; }
double DomainTwoSpread() {
  double most = 0;
  for (int p : {13, 14, 15, 16, 17, 18, 5, 6, 7, 8, 1, 2, 3, 4}) most = std::max(most, AccessUtil(p));
  return most;
}
std::string Threshold(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%0.2f", v);
  return text;
}

// Domain 2 on its three switches: a pop-up for each, identified with its
// own communities (switch16's from the store, not the default); a threshold
// below the spread of the rates starts the configuration request (0x34)
// with the countdown of 30 s for each of the six hub agents, the first
// analysis request (0x08) as soon as it ends, then one 40 s after each
// reply; the phases in order; the bars. hub27 names no matrix control
// entry: the first sample says so on its two ports (LV-052) and gives it
// up there, and the later samples go without it.
TEST_F(LbmWatched, TheRunOnDomainTwosThreeSwitches) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(3));
  const std::size_t before = flomen::LivePopups();
  StartLbm("1", Threshold(DomainTwoSpread() - 0.2).c_str(), "2");
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  ASSERT_NO_FATAL_FAILURE(SpyPhases());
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
  EXPECT_EQ(flomen::LivePopups(), before + 3);
  // switch24's port 15 and switch16's port 5 share hub23; port 5 also has
  // hub27, port 6 hub26, port 7 hub27, the M3X's port 1 hub25.
  const WORD hubs = 6;
  EXPECT_EQ(lbm->Word(lbmstate::wConfigCountdown), 30 * hubs);
  CLbmStatusDlg* status = korvel::lbm::StatusDialog();
  ASSERT_NE(status, nullptr);
  const int kSamples = 3;

  const BYTE* engine = Frame()->m_pTopoEng->State();
  struct Seen {
    WORD bits;
    short global;
    std::uint64_t at;
    int bar;
  };
  std::vector<Seen> requests;
  std::vector<std::uint64_t> replies;
  std::uint64_t configEnd = 0;
  WORD lastRequests = 0, lastReplies = 0;
  auto seen = [&] {
    return Seen{static_cast<WORD>(le::get(engine, vtstate::wBits)),
                static_cast<short>(le::get(engine, vtstate::wGlobal)), win::Now(),
                status->BarPercent(IDC_LBM_BAR_ANALYSIS)};
  };
  for (int i = 0; i < 600 && Frame() && !lbm->bStopped(); ++i) {
    Seconds(1);
    if (requests.empty() && lbm->Phase() == 2 && lbm->Word(lbmstate::idConfigTimer)) requests.push_back(seen());
    if (!requests.empty() && !configEnd && !lbm->Word(lbmstate::idConfigTimer)) configEnd = win::Now();
    if (lbm->Word(lbmstate::nReplies) != lastReplies) {
      lastReplies = lbm->Word(lbmstate::nReplies);
      replies.push_back(win::Now());
    }
    if (lbm->Word(lbmstate::nRequests) != lastRequests) {
      lastRequests = lbm->Word(lbmstate::nRequests);
      requests.push_back(seen());
    }
  }
  ASSERT_TRUE(lbm->bStopped()) << (BoxTexts().empty() ? "still running" : BoxTexts().back());
  const std::string lv052 =
      "LV-052: Cannot enable matrix table for device (127.0.0.27)!\nThe device names no matrix control entry.";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(2, lv052));
  EXPECT_EQ(win::TheNullHost().PendingAnswers(), 0u);
  ASSERT_EQ(requests.size(), 1u + kSamples) << "the configuration and the samples";
  ASSERT_EQ(replies.size(), 1u * kSamples);
  EXPECT_EQ(requests[0].bits, 0x34);
  for (std::size_t k = 1; k < requests.size(); ++k) EXPECT_EQ(requests[k].bits, 0x08) << k;
  for (const Seen& r : requests) {
    EXPECT_GT(r.global, 0) << "the countdown, not -1";
    EXPECT_LE(r.global, 30 * hubs);
  }
  EXPECT_EQ(requests[1].at, configEnd) << "the first sample as the configuration ends";
  for (std::size_t k = 2; k < requests.size(); ++k)
    EXPECT_EQ(requests[k].at - replies[k - 2], 40000u) << "40 s after the reply before, sample " << k;
  // The analysis bar: 5 % at the first sample, then replies x 100 / 3.
  EXPECT_EQ(requests[1].bar, 5);
  EXPECT_EQ(requests[2].bar, 33);
  EXPECT_EQ(requests[3].bar, 66);
  EXPECT_EQ(lbm->Word(lbmstate::nGood), kSamples);
  EXPECT_EQ(g_phases, (std::vector<WORD>{1, 2, 3, 3, 3, 4, 5, 8, 6, 7}));
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Getting Configuration...", "Analysis Phase...",
                                              "Analyzing - Traffic Matrix Available", "Completed"}));
  for (UINT bar : {IDC_LBM_BAR_DETECT, IDC_LBM_BAR_SETUP, IDC_LBM_BAR_ANALYSIS})
    EXPECT_EQ(status->BarPercent(bar), 100) << bar;
  EXPECT_EQ(flomen::LivePopups(), before) << "the utilisation pop-ups went";
  EXPECT_NE(lbm->Analysis()->hBalInfo(), HGLOBAL{}) << "the results stay";
}

// Domain 2 with a threshold above the spread of the rates, or the highest
// the dialog takes: no imbalance; once the minute is over the run ends
// (phase 7), then LV-021 tells so.
class LbmDomainTwoBalanced : public LbmWatched, public ::testing::WithParamInterface<double> {};

TEST_P(LbmDomainTwoBalanced, EndsWithLv021AfterOneMinute) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(3));
  const double threshold = GetParam() > 0 ? GetParam() : DomainTwoSpread() + 0.3;
  StartLbm("1", Threshold(threshold).c_str(), "2");
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  ASSERT_NO_FATAL_FAILURE(SpyPhases());
  Seconds(59);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  for (WORD p = 0; p < lbm->Word(lbmstate::nPorts); ++p)
    EXPECT_GE(le::get(lbm->DetectSample(p), lbmdetect::wSamples), 3u) << "domain port " << p;
  Seconds(2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LV-021: Detection completed.\nNo imbalance condition found."});
  EXPECT_EQ(g_phases, (std::vector<WORD>{1, 7}));
  EXPECT_EQ(g_boxesAt, (std::vector<std::size_t>{0, 0})) << "the end before the box";
  EXPECT_TRUE(lbm->bStopped());
  EXPECT_EQ(lbm->Popup(0), 0u) << "the pop-ups went";
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Completed"}));
}

// 0: just above the spread of the rates.
INSTANTIATE_TEST_SUITE_P(Thresholds, LbmDomainTwoBalanced, ::testing::Values(0.0, 99.9));

// A switch that does not answer (the M3X, whose store read community the
// simulated network refuses): its identification gives up after 61 s of
// the clock, the retry is declined, it gets no pop-up; its ports collect
// nothing, so the minimum-sample rule ends detection at the second
// interval with LV-017.
TEST_F(LbmWatched, ASwitchThatDoesNotAnswerGetsNoPopupAndDetectionEndsWithLv017) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(3));
  ASSERT_EQ(Plenor({"add", "127.0.0.15", "--name", "m3x-lab", "--timeout", "3000"}, suite_.dir(), "nobody\nnobody\n"),
            0);
  const std::size_t before = flomen::LivePopups();
  int turns = 0;
  std::vector<std::string> asked;
  ASSERT_NO_FATAL_FAILURE(OnIdentifyTurns([&](const std::string& at) {
    if (asked.empty() || asked.back() != at) asked.push_back(at);
    if (at != "127.0.0.15") return;
    win::StepClock(1000);
    ++turns;
  }));
  win::TheNullHost().QueueAnswer(IDNO);
  const std::uint64_t start = win::Now();
  StartLbm("1", "5.00", "2");
  EndTurns();
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  ASSERT_NO_FATAL_FAILURE(SpyPhases());
  EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.11", "127.0.0.14", "127.0.0.15"}));
  EXPECT_GE(turns, 61);
  EXPECT_LE(turns, 63);
  EXPECT_GE(win::Now() - start, kIdentifyLimitMs);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LV-004: Unable to identify device\n(Address: 127.0.0.15)\n"
                                                 "Retry Count = 1\n\nTry Again?"});
  ASSERT_EQ(korvel::PopupDescs().size(), 2u);
  EXPECT_NE(lbm->Popup(0), 0u);
  EXPECT_NE(lbm->Popup(1), 0u);
  EXPECT_EQ(lbm->Popup(2), 0u) << "no pop-up for the switch that did not answer";
  EXPECT_EQ(flomen::LivePopups(), before + 2);
  EXPECT_TRUE(lbm->bRunning());
  // Interval 1 asks for no sample, interval 2 for one on every port.
  Seconds(19);
  EXPECT_EQ(Boxes("LV-017"), 0);
  Seconds(1);
  EXPECT_EQ(Boxes("LV-017"), 1);
  EXPECT_EQ(BoxTexts().back(), "LV-017: Timeout. Insufficient detection samples.\nTerminate load balancing.");
  EXPECT_EQ(g_phases, (std::vector<WORD>{1, 7}));
  EXPECT_EQ(g_boxesAt, (std::vector<std::size_t>{1, 1})) << "the run ends, then LV-017 follows LV-004";
  EXPECT_EQ(flomen::LivePopups(), before) << "the pop-ups went";
  Seconds(1);
  EXPECT_TRUE(lbm->bStopped());
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Completed"}));
  EXPECT_EQ(kelpie::OpenLookups(), 0);
}

// A close while the manager creates its pop-ups (sent while switch16 is
// being identified, then three seconds of ticks, as a message box's loop
// would dispatch them): the close path asks for the stop but waits while
// the creation runs; the creation stops there (the M3X is never asked);
// the next tick completes the stop and the close; nothing is left.
TEST_F(LbmWatched, ACloseDuringPopupCreationWaitsForIt) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dproduction";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(3));
  std::vector<std::string> asked;
  bool closed = false, waited = false;
  ASSERT_NO_FATAL_FAILURE(OnIdentifyTurns([&](const std::string& at) {
    if (asked.empty() || asked.back() != at) asked.push_back(at);
    if (at != "127.0.0.14" || closed) return;
    closed = true;
    Frame()->PostMessage(WM_CLOSE);
    for (int i = 0; i < 3; ++i) win::AdvanceClock(1000);
    waited = Frame() && Frame()->m_wClosing && Lbm() && !Lbm()->bStopped() && Lbm()->CreatingPopups();
  }));
  StartLbm("1", "5.00", "2");
  EndTurns();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(waited) << "the close did not wait for the creation";
  EXPECT_EQ(asked, (std::vector<std::string>{"127.0.0.11", "127.0.0.14"})) << "the creation stopped";
  ASSERT_NE(Frame(), nullptr);
  ASSERT_NE(Lbm(), nullptr);
  EXPECT_EQ(Frame()->m_wPopupCreating, 0);
  EXPECT_EQ(Lbm()->Popup(2), 0u);
  Seconds(3);
  EXPECT_EQ(Frame(), nullptr) << "the close did not end";
  EXPECT_EQ(korvel::lbm::StatusDialog(), nullptr);
  EXPECT_EQ(flomen::LivePopups(), 0u);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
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
