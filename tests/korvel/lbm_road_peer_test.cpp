// The load balance manager's whole run on domain 1 ("engineering",
// switch24's ports 1-12) of the simulated network (fixture simnet), under
// the null host on the manual clock with the simulated time following it:
// "Load Balance Manager" (1314) to phase 7, every result worked out by hand
// from the network's description (sim/gen.py, DOMAIN1_FLOWS), then Save
// Traffic to a real file; the fixture's end checks that nothing stays
// allocated once the frame deleted the manager.
//
// The conversations, in percent of a 10 Mbit/s segment (12500 octets a
// second make 1 %), with the ports their stations are on (X = station 1 on
// port 1, no hub; A = 21, B = 39, C = 57, D = 111 and M, the maker's device
// 0A:1B:2C:00:00:01, on port 3, hub21; E = 27, F = 45, G = 99 on port 9,
// hub22):
//   X>C 4.0  A>E 4.0  A>C 2.0  B>F 3.5  B>D 1.0  F>B 0.5  C>X 5.0  C>D 3.0
//   E>G 1.0  M>G 2.0
//
// Detection (the switch's counters over sysUpTime): port 3 carries what
// crosses it, in A>E, B>F, C>X, M>G = 14.5 and out X>C, F>B = 4.5: 19.0;
// port 9 in F>B 0.5, out A>E, B>F, M>G 9.5: 10.0. 19.0 - 10.0 >= 5.
//
// The analysis (three samples 40 s apart, the first a baseline): each
// segment's utilisation counts every conversation touching it once:
//   port 3: X>C 4 + A>E 4 + A>C 2 + B>F 3.5 + B>D 1 + F>B 0.5 + C>X 5 +
//           C>D 3 + M>G 2 = 25.0
//   port 9: A>E 4 + E>G 1 + B>F 3.5 + F>B 0.5 + M>G 2 = 11.0
// Ports 3 and 9 are the only ports with hub agents, both of 10 Mbit/s:
// one group. Threshold 5: 25 - 11 = 14, amount (14 - 5) / 2 = 4.5, target
// 25 - 4.5 = 20.5. To the quieter port: A (4 with port 9 against 2 with
// port 3) and B (3.5 + 0.5 against 1) prefer port 9; C (5 against 0), D
// (4 against 0) do not; M would (2 against 0) but is the maker's. Moving A
// leaves port 3 at 25 - 4 = 21.0, moving B at 25 - 4 = 21.0, both above the
// target whichever of them the map gives first; after both 17.0: stop.
// Back: no station on port 9 has all its traffic with port 3 (A 2 of 6, B
// 1 of 5, G 2 of 3). Port 9 then 11 + A>C 2 + B>D 1 = 14.0; 17 - 14 = 3 < 5:
// balanced, no candidates.
//
// Cells (port indexes 0-11; port 3 is index 2, port 9 index 8), before and
// after: (2, 2) within port 3: A>C, B>D, C>D = 6.0, then C>D = 3.0;
// (8, 8): E>G = 1.0, then A>E, B>F, F>B, E>G = 9.0; (2, 8): A>E, B>F,
// F>B, M>G = 10.0, then A>C, B>D, M>G = 5.0; (0, 2): C>X, X>C = 9.0 both
// times. Port 3's and 9's other cells 0.0, computed. The ports without a
// matrix ("N/A" before; after, as the current placement takes their own
// stations for visible, ">0.0000%").
//
// The recommendation: A and B from port 3 to port 9's segment (hub22,
// backplane segment 1), A first: A's total 6.0 x 100000 >> 10 = 585 ->
// 600; B's 5.0 -> 488 -> 500. The maker's device has no row.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korvel/lbmblk.h"
#include "korvel/lbmext.h"
#include "korvel/ssform.h"
#include "korvel/trafview.h"
#include "tests/korvel/lbmpeer.h"

namespace {

using lbmpeer::LbmOnTheNetwork;

constexpr WORD kPort3 = 2, kPort9 = 8;  // the ports' indexes

struct Cell {
  BYTE code;
  float traffic;
};

// A cell of a balance information block.
Cell CellOf(HGLOBAL info, WORD a, WORD b) {
  win::GlobalLockGuard g(info);
  EXPECT_TRUE(g);
  if (!g) return {0xFF, 0};
  const WORD n = static_cast<WORD>(le::get(g.data(), lbmblk::wPorts));
  win::GlobalLockGuard s(HGLOBAL{static_cast<WORD>(le::get(g.data(), lbmblk::hStatus))});
  win::GlobalLockGuard t(HGLOBAL{static_cast<WORD>(le::get(g.data(), lbmblk::hTraffic))});
  const std::size_t i = std::size_t{a} * n + b;
  return {s.data()[i], le::rdf32(t.data(), 4 * i)};
}

// The hand-worked cell (a, b) of the run, before or after balancing.
Cell Want(WORD a, WORD b, bool after) {
  if (a > b) std::swap(a, b);
  const bool matrix = a == kPort3 || a == kPort9 || b == kPort3 || b == kPort9;
  if (!matrix) return {after ? lbmblk::kLowerBound : lbmblk::kNotAvailable, 0.0f};
  if (a == 0 && b == kPort3) return {lbmblk::kComputed, 9.0f};
  if (a == kPort3 && b == kPort3) return {lbmblk::kComputed, after ? 3.0f : 6.0f};
  if (a == kPort9 && b == kPort9) return {lbmblk::kComputed, after ? 9.0f : 1.0f};
  if (a == kPort3 && b == kPort9) return {lbmblk::kComputed, after ? 5.0f : 10.0f};
  return {lbmblk::kComputed, 0.0f};
}

std::string SheetCell(CSSForm* v, LONG row, LONG col) {
  char buf[256];
  return v->m_pSheet->GetCellText(row, col, buf, sizeof buf);
}

class LbmRoad : public LbmOnTheNetwork {
 protected:
  void SetUp() override {
    LbmOnTheNetwork::SetUp();
    ASSERT_NO_FATAL_FAILURE(NameDomainOne());
  }
};

TEST_F(LbmRoad, DomainOneFromDetectionToTheRecommendation) {
  app_->m_lpCmdLine = "-n127.0.0.11 -dengineering";
  ASSERT_TRUE(app_->InitInstance());
  ASSERT_NO_FATAL_FAILURE(RunToPopups(1));
  StartLbm("1", "5.00", "2");
  CLbmFrame* lbm = Lbm();
  ASSERT_NE(lbm, nullptr);
  float detected3 = 0, detected9 = 0;
  for (int i = 0; i < 400 && Frame() && !lbm->bStopped(); ++i) {
    Seconds(1);
    if (lbm->Phase() == 2 && detected3 == 0) {
      detected3 = le::get_float(lbm->DetectSample(kPort3), lbmdetect::fUtilMean);
      detected9 = le::get_float(lbm->DetectSample(kPort9), lbmdetect::fUtilMean);
    }
  }
  ASSERT_TRUE(lbm->bStopped()) << (BoxTexts().empty() ? "still running" : BoxTexts()[0]);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts()[0];
  EXPECT_EQ(texts_, (std::vector<std::string>{"", "Detection Phase...", "Getting Configuration...", "Analysis Phase...",
                                              "Analyzing - Traffic Matrix Available", "Completed"}));
  EXPECT_NEAR(detected3, 19.0f, 1e-3) << "what crosses port 3";
  EXPECT_NEAR(detected9, 10.0f, 1e-3) << "what crosses port 9";
  EXPECT_EQ(lbm->Word(lbmstate::nGood), 3);

  CLbmAnalysis* a = lbm->Analysis();
  ASSERT_NE(a, nullptr);
  for (const bool after : {false, true}) {
    SCOPED_TRACE(after ? "after balancing" : "before balancing");
    const HGLOBAL info = after ? a->hPostTraffic() : a->hPreTraffic();
    for (WORD r = 0; r < 12; ++r)
      for (WORD c = 0; c < 12; ++c) {
        const Cell got = CellOf(info, r, c), want = Want(r, c, after);
        EXPECT_EQ(got.code, want.code) << r << ", " << c;
        EXPECT_NEAR(got.traffic, want.traffic, 1e-3) << r << ", " << c;
      }
  }

  // The rows: A, then B, from port 3 to port 9's segment.
  ASSERT_EQ(a->RecommendCount(), 2);
  struct Row {
    BYTE station;
    DWORD priority;
  } rows[] = {{21, 600}, {39, 500}};
  {
    win::GlobalLockGuard g(a->hRecommend());
    ASSERT_TRUE(g);
    std::vector<Row> got;
    for (WORD k = 0; k < 2; ++k) {
      const BYTE* r = g.data() + k * lbmblk::kRecommendSize;
      SCOPED_TRACE(k);
      EXPECT_EQ(std::vector<BYTE>(r, r + 5), (std::vector<BYTE>{0x02, 0x32, 0x47, 0x00, 0x00})) << "not the maker's";
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(r, vtstation::hub.offset)), "127.0.0.21");
      EXPECT_EQ(le::get(r, vtstation::wSlot), 2u);
      EXPECT_EQ(le::get(r, vtstation::wPort), 3u);
      EXPECT_EQ(le::get(r, vtstation::wGroup), 2u) << "both on hub21's slot 2 port 3";
      EXPECT_EQ(le::get(r, lbmblk::wHomePort), kPort3);
      EXPECT_EQ(le::get(r, lbmblk::wNewPort), kPort9);
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(r, lbmblk::newAgent.offset)), "127.0.0.22");
      EXPECT_EQ(static_cast<short>(le::get(r, lbmblk::wAttachment)), 1) << "hub22's backplane segment 1";
      got.push_back({r[5], static_cast<DWORD>(le::get(r, lbmblk::dwPriority))});
    }
    if (got[0].station != 21) std::swap(got[0], got[1]);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(got[k].station, rows[k].station);
      EXPECT_EQ(got[k].priority, rows[k].priority);
    }
  }

  // The domain view's sheets: the recommendation, largest priority first,
  // and the traffic after balancing.
  auto* recommend = dynamic_cast<CRecommendView*>(Frame()->GetPaneView(1, IDP_RECOMMEND));
  auto* traffic = dynamic_cast<CTrafView*>(Frame()->GetPaneView(1, IDP_TRAFFIC));
  ASSERT_NE(recommend, nullptr);
  ASSERT_NE(traffic, nullptr);
  const std::vector<std::vector<std::string>> sheet = {
      {"600", "design-ws21", "q7-hub21, U00:S02 P03", "sw24-lab, S01 P03", "q4-hub22, Bkpl 1", "sw24-lab, S01 P09", "2"},
      {"500", "design-ws39", "q7-hub21, U00:S02 P03", "sw24-lab, S01 P03", "q4-hub22, Bkpl 1", "sw24-lab, S01 P09", "2"}};
  for (LONG r = 0; r < 2; ++r)
    for (LONG c = 0; c < 7; ++c) EXPECT_EQ(SheetCell(recommend, r + 2, c + 1), sheet[r][c]) << "row " << r + 2 << ", column " << c + 1;
  EXPECT_EQ(SheetCell(recommend, 4, 1), "") << "no third row";

  // Save Traffic: the sheet after balancing as a .TAB file, byte for byte
  // but for the date and time.
  suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") +
                        std::getenv("CORVAN_SIM_PORT") + "\n[Registration]\nCompany Name=Corvan Networks\n");
  const std::string file = suite_.dir() + "/traffic.tab";
  win::TheNullHost().QueueFileAnswer(file);
  Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVETRAFFIC);
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  // The date and time line as the file has it.
  const std::size_t date = text.find("\r\n") + 2, dateEnd = text.find("\r\n", date);
  ASSERT_NE(dateEnd, std::string::npos) << text;
  const std::string dateLine = text.substr(date, dateEnd - date);
  EXPECT_EQ(dateLine.rfind("Date: ", 0), 0u) << dateLine;
  EXPECT_NE(dateLine.find(", Time: "), std::string::npos) << dateLine;
  std::string want = "Corvan Networks\r\n" + dateLine + "\r\nPost-Traffic Between Segments\r\nPort to Port";
  auto label = [](int p) {
    char l[40];
    std::snprintf(l, sizeof l, "127.000.000.011 S01 P%02d", p + 1);
    return std::string(l);
  };
  for (int p = 0; p < 12; ++p) want += "\t" + label(p);
  want += "\r\n";
  for (WORD r = 0; r < 12; ++r) {
    want += label(r);
    for (WORD c = 0; c < 12; ++c) {
      want += "\t";
      if (c < r) continue;
      const Cell w = Want(r, c, true);
      char v[32];
      std::snprintf(v, sizeof v, w.code == lbmblk::kLowerBound ? ">%0.4f%%" : "%0.4f%%", w.traffic);
      want += v;
    }
    want += "\r\n";
  }
  EXPECT_EQ(text, want);
}

}  // namespace
