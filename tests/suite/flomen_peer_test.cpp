// FLOMEN.DLL against the simulated network (the simnet fixture), on the
// manual clock with the network's run clock following it: statistics
// pop-ups of the 24-port switch with the shipped korvel.ini, kvport.ini and
// swstat.ini, their blocks read as the port lists, the load balance manager
// and the community view read them, and the rates against the traffic that
// sim/gen.py describes for each port, to the count.
#include "include/flomen.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/kelpie.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/paint.h"
#include "platform/win/surface.h"
#include "platform/win/procinst.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/common/simclock.h"
#include "tests/common/tempsuite.h"

namespace {

struct Report {
  HGLOBAL config;
  HGLOBAL stats;
};
std::map<DWORD, std::vector<Report>> g_reports;

BOOL Resp(DWORD handle, const BYTE* resp, WORD) {
  g_reports[handle].push_back({HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hConfig))},
                               HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hStats))}});
  return TRUE;
}

struct Row {
  std::vector<std::string> texts;
  std::vector<float> floats;
};
struct Block {
  WORD state = 0;
  NETADDR addr{};
  std::vector<Row> rows;
};

// Reads a block the way its readers do: the stride from byte 1386, the rows
// from the handle at 852, value i's text at 30 + 20i, its float at 270 + 4i.
Block Read(HGLOBAL h) {
  Block b;
  win::GlobalLockGuard g(h);
  if (!g) return b;
  b.state = static_cast<WORD>(le::rd16(g.data(), 800));
  b.addr = corvan::ReadAddr(g.data(), 14);
  const WORD n = static_cast<WORD>(le::rd16(g.data(), 848));
  const WORD v = static_cast<WORD>(le::rd16(g.data(), 1386));
  win::GlobalLockGuard rows(HGLOBAL{static_cast<WORD>(le::rd16(g.data(), 852))});
  if (!rows) return b;
  for (WORD r = 0; r < n; ++r) {
    const BYTE* row = rows.data() + r * (29u * v + 318u);
    Row out;
    for (WORD i = 0; i < v; ++i) {
      out.texts.emplace_back(le::get_text(row, le::Field{30u + 20u * i, 20}));
      out.floats.push_back(le::rdf32(row, 270u + 4u * i));
    }
    b.rows.push_back(std::move(out));
  }
  return b;
}

// The traffic sim/gen.py gives port i of the switch, per second. Ports 3
// and 9 carry domain 1's conversations that cross them: port 3 181250
// octets in and 56250 out (19 % of 10 Mbit/s), 725 packets in; port 9 6250
// in and 118750 out (10 %), 25 packets in.
bool Down(int i) { return i == 19 || i == 20; }
bool Uplink(int i) { return i >= 21; }
double WantUtil(int i) {
  if (Down(i)) return 0;
  if (i == 3) return 19.0;
  if (i == 9) return 10.0;
  const double in = Uplink(i) ? (i - 20) * 150000.0 : (i % 6 + 1) * 15000.0;
  const double out = Uplink(i) ? (25 - i) * 120000.0 : (i % 4 + 1) * 20000.0;
  return (in + out) * 800 / (Uplink(i) ? 1e8 : 1e7);
}
double WantRxPkts(int i) {
  if (Down(i)) return 0;
  const double ucast = i == 3 ? 725.0 : i == 9 ? 25.0 : Uplink(i) ? (i - 20) * 300.0 : (i % 6 + 1) * 30.0;
  return ucast + (i % 3 + 1);
}

class FlomenSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (the simnet fixture)";
    ASSERT_NO_FATAL_FAILURE(suite_.Make("flomen-sim-XXXXXX"));
    suite_.WriteCorvanIni(std::string("[Velquist]\nAgentPort=") + port + "\n");
    for (const char* f : {"korvel.ini", "kvport.ini", "swstat.ini", "profiles.ini", "flomen.ini"})
      ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    suite::RegisterBuiltinModules();
    g_reports.clear();
    ASSERT_TRUE(clock_.ok());
    win::UseManualClock(1000);
    clock_.Set(win::Now());
  }
  void TearDown() override {
    EXPECT_EQ(flomen::LivePopups(), 0u);
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    EXPECT_EQ(kelpie::OpenLookups(), 0);
    win::UseRealClock();
  }

  DWORD Open(const char* file, WORD interval) {
    BYTE d[popupdesc::kSize] = {};
    le::put(d, popupdesc::dwCallback, MakeProcInstance(&Resp, HINSTANCE{}));
    NETADDR a{};
    bTextToAddr(&a, "127.0.0.11");
    corvan::WriteAddr(d, popupdesc::addr.offset, a);
    le::put(d, popupdesc::wKind, POPUP_KIND_STATS);
    le::put(d, popupdesc::wTimeout, 2000);
    le::put_text(d, popupdesc::szReadCommunity, "public");
    le::put_text(d, popupdesc::szWriteCommunity, "private");
    le::put_text(d, popupdesc::szFile, file);
    le::put(d, popupdesc::wInterval, interval);
    le::put(d, popupdesc::wStyle1, 1);
    const DWORD h = dwCreatePopup(d, 0);
    EXPECT_FALSE(flomen::IsRefused(h)) << file;
    return h;
  }
  bool RunUntil(const std::function<bool()>& done) {
    return corvan::test::RunSeconds(
        clock_, [] { return snmpcli::OpenRequests() == 0 && kelpie::OpenLookups() == 0; }, done);
  }
  bool WaitReports(const std::vector<DWORD>& popups, std::size_t n) {
    return RunUntil([&] {
      for (DWORD p : popups)
        if (g_reports[p].size() < n) return false;
      return true;
    });
  }

  corvan::test::SimClock clock_;
  corvan::test::TempSuite suite_;
};

TEST_F(FlomenSimTest, SwitchPortsThroughTheShippedFiles) {
  const DWORD korvel = Open("korvel.ini", 1);
  const DWORD kvport = Open("kvport.ini", 1);
  const DWORD swstat = Open("swstat.ini", 1);
  ASSERT_TRUE(WaitReports({korvel, kvport, swstat}, 1));

  // korvel.ini: Config=slot,port,speed,-,kind; the list views read value 0,
  // 1 (the port), 2 (the speed) and 4 (the kind).
  const Block cfg = Read(g_reports[korvel][0].config);
  EXPECT_EQ(cfg.state, 1);
  EXPECT_EQ(corvan::AddrText(cfg.addr), "127.0.0.11");
  ASSERT_EQ(cfg.rows.size(), 24u);
  for (int i = 1; i <= 24; ++i) {
    const Row& r = cfg.rows[i - 1];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.texts[0], "1");
    EXPECT_EQ(r.texts[1], std::to_string(i)) << "rows in port order";
    EXPECT_EQ(r.texts[2], i >= 21 ? "100" : "10");
    EXPECT_EQ(r.texts[3], "");
    EXPECT_EQ(r.texts[4], i >= 23 ? "trunk" : "access");
  }
  EXPECT_EQ(Read(g_reports[korvel][0].stats).state, 2) << "no rates on the first poll";
  EXPECT_EQ(Read(g_reports[kvport][0].config).state, 2) << "kvport.ini's block holds a rate";

  ASSERT_TRUE(WaitReports({korvel, kvport, swstat}, 2));
  // korvel.ini: Stats=slot,port,util,errors; the list views read floats 2 and 3.
  const Block stats = Read(g_reports[korvel][1].stats);
  ASSERT_EQ(stats.state, 1);
  ASSERT_EQ(stats.rows.size(), 24u);
  // kvport.ini: the load balance manager reads slot and port texts and float 2.
  const Block util = Read(g_reports[kvport][1].config);
  ASSERT_EQ(util.state, 1);
  ASSERT_EQ(util.rows.size(), 24u);
  // swstat.ini: the community view reads the float at row byte 270.
  const Block rx = Read(g_reports[swstat][1].config);
  ASSERT_EQ(rx.state, 1);
  ASSERT_EQ(rx.rows.size(), 24u);
  // The two polls are one second of the network's time apart: every rate
  // is the described one, to the rounding of a float.
  auto near = [](double want) { return want * 1e-4 + 1e-4; };
  for (int i = 1; i <= 24; ++i) {
    SCOPED_TRACE(i);
    const double want = WantUtil(i);
    EXPECT_NEAR(stats.rows[i - 1].floats[2], want, near(want));
    // Errors grow on ports 3, 9 and 15 only: 3, 5 and 7 a second against
    // the packets received (port 9's 26: 16 %).
    if (i == 3 || i == 9 || i == 15) {
      const double errors = i / 3 + 2, share = errors * 100 / (WantRxPkts(i) + errors);
      EXPECT_NEAR(stats.rows[i - 1].floats[3], share, near(share));
    } else {
      EXPECT_EQ(stats.rows[i - 1].floats[3], 0.0f) << "no errors in the simulated traffic";
    }
    EXPECT_EQ(std::atoi(util.rows[i - 1].texts[0].c_str()), 1);
    EXPECT_EQ(std::atoi(util.rows[i - 1].texts[1].c_str()), i);
    EXPECT_NEAR(util.rows[i - 1].floats[2], want, near(want));
    EXPECT_NEAR(rx.rows[i - 1].floats[0], WantRxPkts(i), near(WantRxPkts(i)));
  }
  EXPECT_EQ(stats.rows[18].floats[2], 0.0f) << "port 19 has no link";
  EXPECT_EQ(stats.rows[19].floats[2], 0.0f) << "port 20 is down";
  for (DWORD p : {korvel, kvport, swstat}) vDestroyPopup(p);
}

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// The top-level (owned or not) window of that title; with `only`, null
// when there is more than one.
HWND Titled(const std::string& title, bool only = false) {
  HWND found;
  for (HWND w : win::TopLevelZOrder()) {
    char text[80];
    GetWindowText(w, text, sizeof text);
    if (title != text) continue;
    if (found && only) return HWND{};
    if (!found) found = w;
  }
  return found;
}

// The hub at 127.0.0.21 is a q7 hub: its security profile view shows the
// rows of q7GxpAuthCfgTable with the labels of mibs/q7hub.mib, its status
// view those of q7GxpAuthStatusTable; the q4 hub at 127.0.0.22 shows
// q4EnetPortTable. Opening a view again brings it to the top.
TEST_F(FlomenSimTest, ViewsOfTheHubsSecurityTables) {
  WNDCLASS wc;
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "FlomenSimFrame";
  RegisterClass(&wc);
  const HWND frame = CreateWindow("FlomenSimFrame", "Kestralis", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 400,
                                  HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  ASSERT_TRUE(frame);
  // A column without a key in flomen.ini shows its object name.
  ASSERT_TRUE(WritePrivateProfileString("q4EnetBoardTable", "q4EnetBoardAuthAction", nullptr, "flomen.ini"));
  struct Case {
    const char* name;
    const char* address;
    short value;
    int rows;
    const char* header;  // a column's header text
    const char* label;   // a value of the rows
  } cases[] = {
      {"SecurityProfile", "127.0.0.21", -1, 5, "Security Type", "hardIntrusCtrl"},
      {"SecurityStatus", "127.0.0.21", 0, 5, "Status", "portSecure"},
      {"SecurityProfile", "127.0.0.22", -1, 40, "Security", "on"},
      {"SecurityStatus", "127.0.0.22", -1, 3, "q4EnetBoardAuthAction", "sendTrap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of " + c.address);
    BYTE rec[popupview::kSize] = {};
    le::put(rec, popupview::hwndFrame, frame.raw());
    NETADDR a{};
    bTextToAddr(&a, c.address);
    corvan::WriteAddr(rec, popupview::addr.offset, a);
    le::put_text(rec, popupview::szName, c.name);
    le::put(rec, popupview::w135, 1);
    le::put(rec, popupview::w149, 2);
    le::put(rec, popupview::w153, 3);
    le::put(rec, popupview::iValue, static_cast<WORD>(c.value));
    vOpenPopupView(rec);
    const std::string title = std::string(c.name) + " - " + c.address;
    const HWND view = Titled(title);
    ASSERT_TRUE(view);
    EXPECT_EQ(GetParent(view), frame) << "owned by the record's frame";
    ASSERT_TRUE(RunUntil([&] { return flomen::ViewRowCount(view) > 0; }));
    EXPECT_EQ(flomen::ViewRowCount(view), c.rows);
    win::WindowRecording(view).Clear();
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    const std::vector<std::string> texts = win::WindowRecording(view).Texts();
    for (const char* want : {c.header, c.label})
      EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;

    // Another program window comes over it (owned windows stay above their
    // frame, so that takes a window of its own).
    const HWND other = CreateWindow("FlomenSimFrame", "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                    HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    BringWindowToTop(other);
    ASSERT_EQ(win::TopLevelZOrder().front(), other);
    vOpenPopupView(rec);
    EXPECT_EQ(win::TopLevelZOrder().front(), view) << "a second open brings the window to the top";
    EXPECT_EQ(Titled(title, true), view) << "one window of that title";
    DestroyWindow(other);
  }
  DestroyWindow(frame);
  EXPECT_FALSE(Titled("SecurityStatus - 127.0.0.21")) << "gone with the frame";
}

}  // namespace
