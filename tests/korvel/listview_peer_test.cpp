// The switch list fed by the pop-up library's statistics pop-up of the
// simulated 24-port switch (the simnet fixture; the manual clock, the
// network's run clock following it) with the shipped korvel.ini: the rows,
// the names the document gives, the trunks, a second report updating in
// place and the utilisation against the traffic that sim/gen.py describes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/flomen.h"
#include "include/kelpie.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/procinst.h"
#include "tests/common/simclock.h"
#include "tests/korvel/listtest.h"

namespace {

using namespace listtest;

std::vector<std::pair<HGLOBAL, HGLOBAL>> g_reports;
BOOL Resp(DWORD, const BYTE* resp, WORD) {
  g_reports.emplace_back(HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hConfig))},
                         HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hStats))});
  return TRUE;
}

// The traffic sim/gen.py gives port i of the switch, per second (ports 3
// and 9: domain 1's conversations that cross them, 19 % and 10 %).
double WantUtil(int i) {
  if (i == 19 || i == 20) return 0;
  if (i == 3) return 19.0;
  if (i == 9) return 10.0;
  const bool up = i >= 21;
  const double in = up ? (i - 20) * 150000.0 : (i % 6 + 1) * 15000.0;
  const double out = up ? (25 - i) * 120000.0 : (i % 4 + 1) * 20000.0;
  return (in + out) * 800 / (up ? 1e8 : 1e7);
}

class ListViewSimTest : public ListViewTest {
 protected:
  void SetUp() override {
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (the simnet fixture)";
    ListViewTest::SetUp();
    ASSERT_TRUE(clock_.ok());
    clock_.Set(win::Now());
    suite_.WriteCorvanIni(std::string("[Velquist]\nAgentPort=") + port + "\n");
    for (const char* f : {"korvel.ini", "profiles.ini", "flomen.ini"}) ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    suite::RegisterBuiltinModules();
    g_reports.clear();
  }
  void TearDown() override {
    EXPECT_EQ(flomen::LivePopups(), 0u);
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    ListViewTest::TearDown();
  }
  DWORD Open() {
    BYTE d[popupdesc::kSize] = {};
    le::put(d, popupdesc::dwCallback, MakeProcInstance(&Resp, HINSTANCE{}));
    const NETADDR a = Addr("127.0.0.11");
    std::memcpy(d + popupdesc::addr.offset, a.bytes, NETADDR_SIZE);
    le::put(d, popupdesc::wKind, POPUP_KIND_STATS);
    le::put(d, popupdesc::wTimeout, 2000);
    le::put_text(d, popupdesc::szReadCommunity, "public");
    le::put_text(d, popupdesc::szFile, "korvel.ini");
    le::put(d, popupdesc::wInterval, 1);
    le::put(d, popupdesc::wStyle1, 1);
    le::put(d, popupdesc::hwndOwner, frame_->m_hWnd.raw());
    return dwCreatePopup(d, 0);
  }
  // Seconds of both clocks, each once the pop-up's requests are answered,
  // until the n-th report.
  bool Reports(std::size_t n) {
    return corvan::test::RunSeconds(
        clock_, [] { return snmpcli::OpenRequests() == 0 && kelpie::OpenLookups() == 0; },
        [n] { return g_reports.size() >= n; });
  }

  corvan::test::SimClock clock_;
};

TEST_F(ListViewSimTest, TheSwitchsPortsFromThePopUpsBlocks) {
  DescribeSwitch();
  CPortListView* v = OpenPortList(false);
  ASSERT_NE(v, nullptr);
  const DWORD popup = Open();
  ASSERT_FALSE(flomen::IsRefused(popup));
  ASSERT_TRUE(Reports(1));
  EXPECT_EQ(v->OnConfigBlock(g_reports[0].first), 1);
  EXPECT_EQ(v->OnStatsBlock(g_reports[0].second), 0) << "no rates after one poll";
  ASSERT_EQ(v->GetRowCount(), 24);
  for (int p = 1; p <= 24; ++p) {
    SCOPED_TRACE(p);
    char label[16];
    std::snprintf(label, sizeof label, "S01 P%02d", p);
    EXPECT_EQ(Text(v, p + 1, 1), label);
    const std::string name = p <= 18 ? "store-" + std::to_string(p) : p <= 20 ? "Unconnected"
                             : p <= 22                                   ? "Port " + std::to_string(p)
                                                                         : "edge-sw";
    EXPECT_EQ(Text(v, p + 1, 3), name);
    EXPECT_EQ(Text(v, p + 1, 6), p >= 23 ? "100 (Trunk)" : p >= 21 ? "100" : "10");
  }

  // The next report: the same 24 rows, now with rates.
  ASSERT_TRUE(Reports(2));
  EXPECT_EQ(v->OnConfigBlock(g_reports[1].first), 1);
  EXPECT_EQ(v->OnStatsBlock(g_reports[1].second), 1);
  ASSERT_EQ(v->GetRowCount(), 24);
  for (int p = 1; p <= 24; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Text(v, p + 1, 1).substr(5), (p < 10 ? "0" : "") + std::to_string(p));
    const double want = WantUtil(p);
    // One second of the network's time between the polls: the described
    // rate, to the list's three decimals.
    EXPECT_NEAR(std::atof(Text(v, p + 1, 4).c_str()), want, 0.0006);
  }
  vDestroyPopup(popup);
  win::PumpMessages();
}

}  // namespace
