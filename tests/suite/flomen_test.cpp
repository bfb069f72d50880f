// FLOMEN.DLL against a scripted agent of the test's own on loopback, on the
// manual clock: the item lists, the rates (counter wrap, sysUpTime standing
// or going back, speed 0, no answer), the time-out word, the intervals on
// the one timer, handles that are none, refused or gone, blocks after their
// pop-up, pop-ups gone with their owner, and graphs on the recording surface.
#include "include/flomen.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/kelpie.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/tikksvc.h"
#include "platform/win/gdi.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/paint.h"
#include "platform/win/procinst.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/common/tempsuite.h"
#include "tests/suite/flomen_agent.h"

namespace {

using flomen::Item;
using flomen::test::MibAgent;

// The prefix of the switch's port table. A column number and the index slot.port are appended;
// Ports() fills columns 1 (slot), 2 (port), 7 (kind), 8 (speed in Mbit/s) and 9 (interface index).
constexpr const char* kCfg = "1.3.6.1.4.1.32473.1.2.3.1.";
// The standard interfaces table, indexed by interface number rather than by slot and port; column
// 9 of the port table leads from one to the other.
constexpr const char* kIf = "1.3.6.1.2.1.2.2.1.";
// sysUpTime counts hundredths of a second, so a difference of 1000 is 10 s.
constexpr const char* kUptime = "1.3.6.1.2.1.1.3.0";

// ---- Item lists -----------------------------------------------------------------

TEST(FlomenItems, ListsOfValues) {
  // Twelve is the longest list accepted. The last case adds a thirteenth entry, a mere "-", which
  // counts like a named one.
  const std::vector<Item> twelve{Item::kSlot, Item::kPort, Item::kUtil, Item::kErrors, Item::kSlot, Item::kPort,
                                 Item::kUtil, Item::kErrors, Item::kSlot, Item::kPort, Item::kUtil, Item::kErrors};
  struct Case {
    const char* what;
    const char* list;
    // No value means that the list is refused as a whole; an empty vector is a valid list without
    // values.
    std::optional<std::vector<Item>> want;
  } cases[] = {
      {"korvel.ini's Config", "slot,port,speed,-,kind",
       std::vector<Item>{Item::kSlot, Item::kPort, Item::kSpeed, Item::kNone, Item::kKind}},
      {"blanks and case", " Slot , PORT,util ", std::vector<Item>{Item::kSlot, Item::kPort, Item::kUtil}},
      {"one value", "rxpkts", std::vector<Item>{Item::kRxPkts}},
      {"no list", "", std::vector<Item>{}},
      {"an empty name", "slot,,port", std::nullopt},
      {"an unknown name", "slot,speeed", std::nullopt},
      {"twelve values", "slot,port,util,errors,slot,port,util,errors,slot,port,util,errors", twelve},
      {"thirteen values", "slot,port,util,errors,slot,port,util,errors,slot,port,util,errors,-", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = flomen::ParseItems(c.list);
    // Must stop the test on a mismatch, since the comparison below dereferences both optionals.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(*got, *c.want) << c.what;
    }
  }
}

// ---- The module ----------------------------------------------------------------

TEST(FlomenModule, EntriesByOrdinalWithTheirTypes) {
  // The built-in modules have to be registered before LoadLibrary can find this one by name.
  suite::RegisterBuiltinModules();
  const HINSTANCE h = LoadLibrary(kFlomenModule);
  // LoadLibrary reports failure as a value below HINSTANCE_ERROR, not as zero alone.
  ASSERT_GE(h.raw(), HINSTANCE_ERROR);
  EXPECT_EQ(win::GetProcOrdinal<CreatePopupFn>(h, 10), &dwCreatePopup);
  EXPECT_EQ(win::GetProcOrdinal<DestroyPopupFn>(h, 13), &vDestroyPopup);
  EXPECT_EQ(win::GetProcOrdinal<OpenPopupViewFn>(h, 30), &vOpenPopupView);
  EXPECT_EQ(win::GetProcOrdinal<SetPopupStateFn>(h, FLOMEN_ORD_SETPOPUPSTATE), &iSetPopupState);
  EXPECT_EQ(win::GetProcOrdinal<MovePopupFn>(h, FLOMEN_ORD_MOVEPOPUP), &iMovePopup);
  EXPECT_EQ(win::GetProcOrdinal<DrawPopupFn>(h, FLOMEN_ORD_DRAWPOPUP), &iDrawPopup);
  EXPECT_EQ(win::GetProcOrdinal<RemovePopupSeriesFn>(h, FLOMEN_ORD_REMOVEPOPUPSERIES), &iRemovePopupSeries);
  EXPECT_EQ(win::GetProcOrdinal<PutPopupValueFn>(h, FLOMEN_ORD_PUTPOPUPVALUE), &vPutPopupValue);
  EXPECT_EQ(win::GetProc<CreatePopupFn>(h, "dwCreatePopup"), &dwCreatePopup);
  // Ordinal 10 is dwCreatePopup, so asking for it as a DestroyPopupFn gives null instead of a
  // pointer that would be called with the wrong arguments.
  EXPECT_EQ(win::GetProcOrdinal<DestroyPopupFn>(h, 10), nullptr) << "the entry has another type";
  FreeLibrary(h);
}

// ---- Rates ------------------------------------------------------------------------

TEST(FlomenRates, BetweenTwoPolls) {
  // The totals start above zero, so a rate taken from the second poll's totals instead of the
  // differences would give wrong numbers.
  const flomen::PortCounters base{1000, 2000, 100, 10, 5, 10000000};
  // The first five arguments are growth since base; speed is a reading of its own and replaces the
  // old one.
  const auto plus = [&](DWORD in, DWORD out, DWORD ucast, DWORD nucast, DWORD errs, DWORD speed) {
    return flomen::PortCounters{base.in_octets + in, base.out_octets + out, base.in_ucast + ucast,
                                base.in_nucast + nucast, base.in_errors + errs, speed};
  };
  // In the first case 1000 ticks are 10 s: 125000 octets are 1000000 bits of the 100000000 the
  // port could carry, 1 %, and 1000 packets give 100 a second. Errors are a share of packets plus
  // errors: 10 / (990 + 10) is 1 %.
  struct Case {
    const char* what;
    DWORD up0, up1;
    flomen::PortCounters c0, c1;
    // An empty optional is a rate that can't be given, which differs from 0. Speed 0 takes away
    // the utilisation alone; a sysUpTime that did not advance takes away all three.
    std::optional<double> util, errors, rxpkts;
  } cases[] = {
      {"10 s of traffic", 1000, 2000, base, plus(50000, 75000, 900, 100, 0, 10000000), 1.0, 0.0, 100.0},
      {"errors among the packets", 1000, 2000, base, plus(0, 0, 990, 0, 10, 10000000), 0.0, 1.0, 99.0},
      {"no packets: no errors", 1000, 1500, base, base, 0.0, 0.0, 0.0},
      {"in-octets wrapped", 1000, 2000, flomen::PortCounters{0xFFFFFF00u, 0, 0, 0, 0, 10000000},
       flomen::PortCounters{50000 - 0x100, 75000, 0, 0, 0, 10000000}, 1.0, 0.0, 0.0},
      {"speed 0: no utilisation", 1000, 2000, base, plus(50000, 0, 10, 0, 0, 0), std::nullopt, 0.0, 1.0},
      {"sysUpTime stood still", 2000, 2000, base, plus(50000, 0, 10, 0, 0, 10000000), std::nullopt, std::nullopt,
       std::nullopt},
      {"sysUpTime went back (a restart)", 2000, 300, base, plus(50000, 0, 10, 0, 0, 10000000), std::nullopt,
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // For the wrapped counter the unsigned difference still holds: 49744 - 0xFFFFFF00 is 50000
    // modulo 2^32, the same traffic as in the first case.
    const flomen::PortRates r = flomen::ComputeRates(c.up0, c.c0, c.up1, c.c1);
    ASSERT_EQ(r.util.has_value(), c.util.has_value());
    ASSERT_EQ(r.errors.has_value(), c.errors.has_value());
    ASSERT_EQ(r.rxpkts.has_value(), c.rxpkts.has_value());
    if (r.util) {
      EXPECT_NEAR(*r.util, *c.util, 1e-9);
    }
    if (r.errors) {
      EXPECT_NEAR(*r.errors, *c.errors, 1e-9);
    }
    if (r.rxpkts) {
      EXPECT_NEAR(*r.rxpkts, *c.rxpkts, 1e-9);
    }
  }
}

// ---- Pop-ups against the scripted agent -------------------------------------------

struct Report {
  DWORD handle;
  WORD count;
  HGLOBAL config;
  HGLOBAL stats;
};
// Reports in order of arrival, for all pop-ups of a test. Tests that count from 1 in a loop clear
// it at the start of each case.
std::vector<Report> g_reports;
// A pop-up that Resp destroys from inside its own report; 0 stands for none, as no pop-up has that
// handle.
DWORD g_destroy_in_callback = 0;

// Keeps the handles of the blocks, not their contents, so a test must read a block while its
// pop-up lives. The report is stored before the pop-up may be destroyed, so it is there to be
// checked in either case.
BOOL Resp(DWORD handle, const BYTE* resp, WORD count) {
  g_reports.push_back({handle, count, HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hConfig))},
                       HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hStats))}});
  if (g_destroy_in_callback == handle) vDestroyPopup(handle);
  return TRUE;
}
// The last parameter is an int where Resp has a WORD, which is enough to make it another function
// type.
BOOL WrongType(DWORD, const BYTE*, int) { return TRUE; }

// A block as the port lists and the load balance manager read it.
struct BlockView {
  // Set once the header block locks, since a freed block would otherwise look like one whose state
  // is 0.
  bool locked = false;
  WORD state = 0;
  NETADDR addr{};
  std::vector<std::vector<std::string>> texts;
  std::vector<std::vector<float>> floats;
};

// Follows the block's two levels: the header is locked first, then the rows through the handle it
// holds. When the rows don't lock, the view has its state and address but no texts, so an empty
// texts may mean either no rows or no row block.
BlockView ReadBlock(HGLOBAL h) {
  BlockView v;
  win::GlobalLockGuard g(h);
  if (!g) return v;
  v.locked = true;
  v.state = static_cast<WORD>(le::get(g.data(), popupdata::wState));
  v.addr = corvan::ReadAddr(g.data(), popupdata::addr.offset);
  const WORD n = static_cast<WORD>(le::get(g.data(), popupdata::wRowCount));
  const WORD values = static_cast<WORD>(le::get(g.data(), popupdata::wStride));
  // The stride word counts values, not bytes, and so has to agree with the value count;
  // popuprow::Size turns it into the bytes of a row.
  EXPECT_EQ(values, le::get(g.data(), popupdata::wValues));
  win::GlobalLockGuard rows(HGLOBAL{static_cast<WORD>(le::get(g.data(), popupdata::hRows))});
  if (!rows) return v;
  const std::size_t stride = popuprow::Size(values);
  // At least, not exactly: a global block may be larger than what was asked for.
  EXPECT_GE(rows.size(), n * stride);
  for (WORD r = 0; r < n; ++r) {
    const BYTE* row = rows.data() + r * stride;
    std::vector<std::string> t;
    std::vector<float> f;
    for (WORD i = 0; i < values; ++i) {
      t.emplace_back(le::get_text(row, popuprow::Text(i)));
      EXPECT_LT(t.back().size(), popuprow::kTextSize) << "a text ends inside its slot";
      f.push_back(le::get_float(row, popuprow::Float(i)));
    }
    v.texts.push_back(std::move(t));
    v.floats.push_back(std::move(f));
  }
  return v;
}

LRESULT OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Agent, client and library all run on the test's own thread, so nothing moves until a test calls
// Serve() or advances the clock. The agent's sysUpTime does not follow the manual clock; a test
// sets both.
class FlomenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("flomen-XXXXXX"));
    // The agent's socket is bound when the fixture is constructed, so its port is known here,
    // before any pop-up reads the setting.
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(agent_.port()) +
                          "\nNetworkDefaultTimeout=5\n");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a pop-up opens it.
    std::ofstream(suite_.dir() + "/test.ini")
        << "[Popup]\nInterval=10\nConfig=slot,port,speed,-,kind\nStats=slot,port,util,errors,rxpkts\n";
    win::UseManualClock(1000);
    g_reports.clear();
    g_destroy_in_callback = 0;
    WNDCLASS probe;
    // A window class outlives the test that registered it, and registering it a second time in the
    // same process would fail.
    if (!GetClassInfo(HINSTANCE{}, "FlomenTestOwner", &probe)) {
      WNDCLASS wc;
      wc.lpfnWndProc = OwnerProc;
      wc.lpszClassName = "FlomenTestOwner";
      ASSERT_NE(RegisterClass(&wc), 0);
    }
    owner_ = CreateWindow("FlomenTestOwner", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, HWND{}, HMENU{},
                          HINSTANCE{}, nullptr);
    ASSERT_TRUE(owner_);
    Ports(2);
  }
  void TearDown() override {
    // The owner goes first because the counts below are about what remains after it. A test may
    // have destroyed it already and left owner_ null.
    DestroyWindow(owner_);
    EXPECT_EQ(flomen::LivePopups(), 0u) << "pop-ups go with their owner";
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    EXPECT_EQ(win::WindowTimerCount(), 0u);
    win::UseRealClock();
    tikksvc::SetTimerLimit(0);
  }

  // n ports in slot 1 (port p on interface 100 + p, 10 Mbit/s, the last a
  // trunk), listed in the agent's table in reverse order of their index.
  void Ports(int n) {
    for (int p = 1; p <= n; ++p) {
      const std::string idx = "1." + std::to_string(p);
      agent_.SetInt(kCfg + std::string("1.") + idx, 1);
      agent_.SetInt(kCfg + std::string("2.") + idx, p);
      // Kind 2 is shown as "trunk" and 1 as "access".
      agent_.SetInt(kCfg + std::string("7.") + idx, p == n ? 2 : 1);
      agent_.SetInt(kCfg + std::string("8.") + idx, 10);
      // The link to the interfaces table: the row of port 1.2 holds 102, and Counters() writes
      // port 2's values under that number.
      agent_.SetInt(kCfg + std::string("9.") + idx, 100 + p);
      Counters(p, 10000000, 0, 0, 0, 0, 0);
    }
    // Calling Ports() again sets the agent's time back to 1000 and the counters to zero, along
    // with the table.
    agent_.Set(kUptime, snmp::tag::kTimeTicks, 1000);
  }
  // The values are totals that replace the old ones, not growth to be added. The speed is in bit/s
  // here, while the port table's is in Mbit/s.
  void Counters(int port, std::uint32_t speed, std::uint32_t in, std::uint32_t out, std::uint32_t ucast,
                std::uint32_t nucast, std::uint32_t errors) {
    const std::string i = "." + std::to_string(100 + port);
    agent_.Set(kIf + std::string("5") + i, snmp::tag::kGauge, speed);
    agent_.SetCounter(kIf + std::string("10") + i, in);
    agent_.SetCounter(kIf + std::string("16") + i, out);
    agent_.SetCounter(kIf + std::string("11") + i, ucast);
    agent_.SetCounter(kIf + std::string("12") + i, nucast);
    agent_.SetCounter(kIf + std::string("14") + i, errors);
  }
  void Uptime(std::uint32_t ticks) { agent_.Set(kUptime, snmp::tag::kTimeTicks, ticks); }

  // Answers and dispatches until nothing more goes back and forth.
  void Serve() {
    // The bound keeps a library that goes on sending requests from hanging the test.
    for (int round = 0; round < 200; ++round) {
      const int served = agent_.Serve();
      const std::size_t pumped = win::PumpMessages();
      // One idle turn is not enough to stop: both sides are asked once more, and new work there
      // starts another round.
      if (served == 0 && pumped == 0) {
        // An answer in flight is read at the next turn.
        if (win::PumpMessages() == 0 && agent_.Serve() == 0) return;
      }
    }
  }

  // With interval and timeout left at 0 the pop-up takes the interval of its file and the time-out
  // of corvan.ini.
  std::array<BYTE, popupdesc::kSize> StatsDesc(const char* file = "test.ini", WORD interval = 0, WORD timeout = 0) {
    std::array<BYTE, popupdesc::kSize> d{};
    le::put(d.data(), popupdesc::hwndOwner, owner_.raw());
    le::put(d.data(), popupdesc::dwCallback, MakeProcInstance(&Resp, HINSTANCE{}));
    NETADDR a{};
    bTextToAddr(&a, "127.0.0.1");
    corvan::WriteAddr(d.data(), popupdesc::addr.offset, a);
    le::put(d.data(), popupdesc::wKind, POPUP_KIND_STATS);
    le::put(d.data(), popupdesc::wTimeout, timeout);
    le::put_text(d.data(), popupdesc::szReadCommunity, "sesame");
    // Differs from the read community, so that a poll sent with the wrong one shows in the agent's
    // list.
    le::put_text(d.data(), popupdesc::szWriteCommunity, "hush-hush");
    le::put_text(d.data(), popupdesc::szFile, file);
    le::put(d.data(), popupdesc::wInterval, interval);
    le::put(d.data(), popupdesc::wStyle1, 1);
    le::put(d.data(), popupdesc::wStyle2, 4096);
    le::put(d.data(), popupdesc::wStyle3, 4096);
    return d;
  }
  DWORD Open(const std::array<BYTE, popupdesc::kSize>& d) {
    const DWORD h = dwCreatePopup(d.data(), 0);
    // An EXPECT, because the fatal ASSERT macros can't be used in a function that returns a value.
    EXPECT_FALSE(flomen::IsRefused(h)) << flomen::RefusalCode(h);
    return h;
  }

  MibAgent agent_;
  corvan::test::TempSuite suite_;
  HWND owner_;
};

TEST_F(FlomenTest, FirstReportHasTheConfigurationAndNoRatesYet) {
  const DWORD h = Open(StatsDesc());
  EXPECT_EQ(HIWORD(h) & 0x8000, 0);
  EXPECT_FALSE(IsWindowVisible(flomen::PopupWindow(h))) << "hidden until opened";
  // The first poll has been started, but its answer is handled by the message loop that Serve()
  // runs. A caller thus has its handle before the callback can name it.
  EXPECT_TRUE(g_reports.empty()) << "nothing is reported from inside the call";
  Serve();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].handle, h);
  EXPECT_EQ(g_reports[0].count, 1);
  const BlockView cfg = ReadBlock(g_reports[0].config);
  EXPECT_EQ(cfg.state, 1);
  EXPECT_EQ(corvan::AddrText(cfg.addr), "127.0.0.1");
  ASSERT_EQ(cfg.texts.size(), 2u);
  // The "-" in the list gives an empty text but keeps its place, so the kind stays value 4.
  EXPECT_EQ(cfg.texts[0], (std::vector<std::string>{"1", "1", "10", "", "access"}));
  EXPECT_EQ(cfg.texts[1], (std::vector<std::string>{"1", "2", "10", "", "trunk"}));
  // A numeric value is stored twice, as text and as a float in the slot of the same index.
  EXPECT_EQ(cfg.floats[1][1], 2.0f);
  const BlockView stats = ReadBlock(g_reports[0].stats);
  EXPECT_EQ(stats.state, 2) << "rates need a second poll";
  for (const std::string& c : agent_.communities()) EXPECT_EQ(c, "sesame") << "the read community, never the write one";
  vDestroyPopup(h);
}

// Each row: what the agent holds at the second poll (10 s after the first
// on the agent's clock unless said), and what port 1 then shows.
TEST_F(FlomenTest, SecondPollRates) {
  // An empty text stands for a rate that is missing. With speed 0 the errors and packets are
  // there, yet the state is 2: one missing value is enough for that.
  struct Case {
    const char* what;
    std::uint32_t uptime;
    std::uint32_t speed, in, out, ucast, errors;
    bool silent;
    WORD state;
    const char* util;
    const char* err;
    const char* rx;
  } cases[] = {
      {"traffic", 2000, 10000000, 50000, 75000, 1000, 0, false, 1, "1.000", "0.000", "100.000"},
      {"errors", 2000, 10000000, 0, 0, 990, 10, false, 1, "0.000", "1.000", "99.000"},
      {"in-octets wrapped", 2000, 10000000, 50000 - 0x100, 75000, 1000, 0, false, 1, "1.000", "0.000", "100.000"},
      {"sysUpTime stood still", 1000, 10000000, 50000, 0, 10, 0, false, 2, "", "", ""},
      {"sysUpTime went back", 500, 10000000, 50000, 0, 10, 0, false, 2, "", "", ""},
      {"speed 0", 2000, 0, 50000, 0, 1000, 0, false, 2, "", "0.000", "100.000"},
      {"no answer", 2000, 10000000, 50000, 75000, 1000, 0, true, 2, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_reports.clear();
    // The agent is shared by the cases, so its silence, time and counters are put back before each
    // pop-up's first poll.
    agent_.set_silent(false);
    Uptime(1000);
    const bool wrap = std::string(c.what) == "in-octets wrapped";
    Counters(1, 10000000, wrap ? 0xFFFFFF00u : 0, 0, 0, 0, 0);
    // The file's ten second interval is given outright, and a time-out of 400 ms lets the silent
    // case fail 800 ms after its poll, long before the next one.
    const DWORD h = Open(StatsDesc("test.ini", 10, 400));
    Serve();
    ASSERT_EQ(g_reports.size(), 1u);
    Uptime(c.uptime);
    Counters(1, c.speed, c.in, c.out, c.ucast, 0, c.errors);
    agent_.set_silent(c.silent);
    win::AdvanceClock(10000);
    Serve();
    if (c.silent) win::AdvanceClock(800);  // the request and its one re-send
    ASSERT_EQ(g_reports.size(), 2u);
    const BlockView stats = ReadBlock(g_reports[1].stats);
    EXPECT_EQ(stats.state, c.state);
    // The rows are there even without an answer, because the ports were learned at the first poll.
    ASSERT_EQ(stats.texts.size(), 2u);
    EXPECT_EQ(stats.texts[0][2], c.util);
    EXPECT_EQ(stats.texts[0][3], c.err);
    EXPECT_EQ(stats.texts[0][4], c.rx);
    EXPECT_EQ(ReadBlock(g_reports[1].config).state, c.silent ? 2 : 1) << "no answer: no block has data";
    if (c.silent) {
      // Polling goes on: the next answered poll has the rates again.
      agent_.set_silent(false);
      // The failed poll leaves the first one as the base: 3000 - 1000 ticks are 20 s, and 250000
      // octets are 2000000 of 200000000 bits, 1 %.
      Uptime(3000);
      Counters(1, 10000000, 100000, 150000, 2000, 0, 0);
      // 800 ms have passed since the failed poll began. The interval runs from the start of a
      // poll, not from its failure.
      win::AdvanceClock(10000 - 800);
      Serve();
      ASSERT_EQ(g_reports.size(), 3u);
      const BlockView next = ReadBlock(g_reports[2].stats);
      EXPECT_EQ(next.state, 1);
      EXPECT_EQ(next.texts[0][2], "1.000") << "rates over the 20 s since the last answer";
    }
    // Without this the pop-up would go on polling and add its reports to the next case's count.
    vDestroyPopup(h);
  }
}

// The word at byte 122: a poll goes unanswered after it and its one
// re-send, or after corvan.ini's NetworkDefaultTimeout (5 ticks of 400 ms)
// each when it is 0.
TEST_F(FlomenTest, TimeOutWord) {
  struct Case {
    WORD word;
    // Both sendings have to run out: 2 * 300 is 600 ms, and 2 * 5 * 400 is 4000 ms for the
    // default.
    std::uint64_t no_answer_after;
  } cases[] = {{300, 600}, {0, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    g_reports.clear();
    agent_.set_silent(true);
    const DWORD h = Open(StatsDesc("test.ini", 10, c.word));
    Serve();
    // One millisecond short of the limit, so that the single step below shows the exact moment.
    win::AdvanceClock(c.no_answer_after - 1);
    Serve();
    EXPECT_TRUE(g_reports.empty());
    win::AdvanceClock(1);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(ReadBlock(g_reports[0].config).state, 2);
    // Unlike a later poll that fails, a failed walk has no known ports to show, so the block has
    // no rows.
    EXPECT_EQ(ReadBlock(g_reports[0].config).texts.size(), 0u) << "the walk was not answered";
    vDestroyPopup(h);
  }
  agent_.set_silent(false);
}

// A walk that lists no port, and one that is not answered, are tried again
// at the next interval.
TEST_F(FlomenTest, TheWalkIsTriedAgainUntilItListsPorts) {
  // The agent still answers after this, but has nothing past the interfaces table, so a walk of
  // the port table ends without a row instead of timing out.
  for (const char* column : {"1.", "2.", "7.", "8.", "9."})
    for (int p = 1; p <= 2; ++p) agent_.Erase(kCfg + std::string(column) + "1." + std::to_string(p));
  const DWORD h = Open(StatsDesc("test.ini", 10, 400));
  Serve();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(ReadBlock(g_reports[0].config).state, 2);
  EXPECT_TRUE(ReadBlock(g_reports[0].config).texts.empty());
  // The second failure is a different one: no answer at all, which is reported after the request
  // and its re-send, 2 * 400 ms.
  agent_.set_silent(true);
  win::AdvanceClock(10000);
  Serve();
  win::AdvanceClock(800);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(ReadBlock(g_reports[1].config).state, 2);
  agent_.set_silent(false);
  // Brings the rows back, so the third attempt finds ports without the pop-up being opened anew.
  Ports(2);
  win::AdvanceClock(10000 - 800);
  Serve();
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_EQ(ReadBlock(g_reports[2].config).state, 1);
  EXPECT_EQ(ReadBlock(g_reports[2].config).texts.size(), 2u);
  vDestroyPopup(h);
}

// A 10 s interval polls at 10 and 20 s after the first poll; a descriptor
// without an interval takes the file's; 36 pop-ups share one timer.
TEST_F(FlomenTest, IntervalsRunOnOneTimer) {
  const DWORD h = Open(StatsDesc("test.ini", 0));
  Serve();
  ASSERT_EQ(g_reports.size(), 1u);
  // The poll at the start counts as well: just before 10 s there is 1 report and at 10 s there are
  // 2; just before 20 s still 2, then 3.
  for (int at : {10, 20}) {
    win::AdvanceClock(9999);
    Serve();
    EXPECT_EQ(g_reports.size(), static_cast<std::size_t>(at / 10)) << "not before " << at << " s";
    win::AdvanceClock(1);
    Serve();
    EXPECT_EQ(g_reports.size(), static_cast<std::size_t>(at / 10 + 1)) << "at " << at << " s";
  }
  vDestroyPopup(h);

  // The limit is below the 36 pop-ups opened next, so one timer for each would run out.
  ASSERT_EQ(tikksvc::TimerLimit(), 32u);
  std::vector<DWORD> many;
  for (int i = 0; i < 36; ++i) many.push_back(Open(StatsDesc()));
  Serve();
  EXPECT_LE(win::WindowTimerCount(), 2u) << "the library's one timer and the client's";
  // The three reports of the first pop-up are still in the list, and each new one adds its first.
  EXPECT_EQ(g_reports.size(), 3u + 36u);
  for (DWORD p : many) vDestroyPopup(p);
  // The timers go with the last pop-up, so none is left ticking for nobody.
  EXPECT_EQ(win::WindowTimerCount(), 0u);
}

TEST_F(FlomenTest, HandlesThatAreNoneRefusedOrGone) {
  // No such file is in the suite's folder; the rest of the descriptor is good, so the refusal must
  // come from the file.
  auto bad = StatsDesc("nofile.ini");
  const DWORD refused = dwCreatePopup(bad.data(), 0);
  ASSERT_TRUE(flomen::IsRefused(refused));
  EXPECT_EQ(flomen::RefusalCode(refused), POPUP_ERR_BADFILE);
  auto kindless = StatsDesc();
  le::put(kindless.data(), popupdesc::wKind, 7);
  EXPECT_EQ(flomen::RefusalCode(dwCreatePopup(kindless.data(), 0)), POPUP_ERR_BADDESC);

  const DWORD h = Open(StatsDesc());
  Serve();
  ASSERT_EQ(g_reports.size(), 1u);
  // Copied while the pop-up lives, because destroying it frees the block.
  const HGLOBAL block = g_reports[0].config;
  vDestroyPopup(h);
  EXPECT_EQ(GlobalLock(block), nullptr) << "a message naming a freed block fails to lock";
  EXPECT_EQ(flomen::LivePopups(), 0u);

  const DWORD again = Open(StatsDesc());
  EXPECT_NE(again, h) << "handles are not reused soon";
  // A live pop-up exists during the loop. Were one of these handles taken for it, the destroy call
  // would bring the count below to 0.
  for (DWORD none : {DWORD{0}, refused, h}) {
    vDestroyPopup(none);
    EXPECT_EQ(iSetPopupState(none, POPUP_STATE_OPEN), -1);
    EXPECT_EQ(iDrawPopup(none, HDC{}), -1);
    EXPECT_EQ(iRemovePopupSeries(none, nullptr, 0), -1);
    vPutPopupValue(none, HGLOBAL{}, 0);
  }
  EXPECT_EQ(flomen::LivePopups(), 1u);
  vDestroyPopup(again);
  // Destroying twice has to be harmless. The first poll is still under way here, and its answer
  // must not bring a report.
  vDestroyPopup(again);
  Serve();
  EXPECT_EQ(g_reports.size(), 1u) << "nothing comes for a destroyed pop-up";
}

TEST_F(FlomenTest, CallbacksOfTheWrongTypeAreNotCalledAndMayDestroyTheirPopup) {
  auto d = StatsDesc();
  le::put(d.data(), popupdesc::dwCallback, MakeProcInstance(&WrongType, HINSTANCE{}));
  const DWORD quiet = Open(d);
  Serve();
  EXPECT_TRUE(g_reports.empty());
  // The report is counted although the callback was not called, so this shows that the poll did
  // finish.
  EXPECT_EQ(flomen::ReportCount(quiet), 1);
  vDestroyPopup(quiet);

  const DWORD h = Open(StatsDesc());
  // The handle is known only after the call returns, which is early enough as no report comes from
  // inside it.
  g_destroy_in_callback = h;
  Serve();
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(flomen::LivePopups(), 0u);
}

TEST_F(FlomenTest, OpenedItDrawsItsRowsAndGoesWithItsOwner) {
  const DWORD h = Open(StatsDesc());
  Serve();
  // Time passes while the counters stand still, so the second poll has rates, all of them zero;
  // that is where the "0.000" looked for below comes from.
  Uptime(2000);
  win::AdvanceClock(10000);
  Serve();
  const HWND w = flomen::PopupWindow(h);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetParent(w), owner_) << "owned by byte 0's window";
  // Leaves in the recording just what is drawn from the opening on.
  win::WindowRecording(w).Clear();
  EXPECT_EQ(iSetPopupState(h, POPUP_STATE_OPEN), 0);
  EXPECT_TRUE(IsWindowVisible(w));
  UpdateWindow(w);
  const std::vector<std::string> texts = win::WindowRecording(w).Texts();
  // The headings and values come from both lists of test.ini, so the window has to show the
  // configuration and the statistics.
  for (const char* want : {"Slot", "Port", "Mb/s", "Util %", "Error %", "trunk", "0.000"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
  const HGLOBAL block = g_reports.back().config;
  DestroyWindow(owner_);
  EXPECT_EQ(flomen::LivePopups(), 0u);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GlobalLock(block), nullptr);
  // TearDown destroys owner_, and this window is gone already.
  owner_ = HWND{};
}

// ---- Graphs on the recording surface -------------------------------------------------

class FlomenGraphTest : public FlomenTest {
 protected:
  // Has no callback, interval or time-out: the points of a domain graph are handed in through
  // vPutPopupValue, so these tests need no agent.
  std::array<BYTE, popupdesc::kSize> GraphDesc(const char* address, const char* label) {
    std::array<BYTE, popupdesc::kSize> d{};
    le::put(d.data(), popupdesc::hwndOwner, owner_.raw());
    NETADDR a{};
    bTextToAddr(&a, address);
    corvan::WriteAddr(d.data(), popupdesc::addr.offset, a);
    le::put(d.data(), popupdesc::wKind, POPUP_KIND_GRAPH);
    le::put(d.data(), popupdesc::bSlot, 1);
    le::put_text(d.data(), popupdesc::szLabel, label);
    le::put_text(d.data(), popupdesc::szFile, "swdomain.ini");
    le::put(d.data(), popupdesc::wStyle1, POPUP_STYLE_DOMAINGRAPH);
    le::put(d.data(), popupdesc::wStyle2, 0x8060);
    le::put(d.data(), popupdesc::wStyle3, 0x2300);
    return d;
  }
  // The value travels in the first four bytes of a global block. The block is unlocked for the
  // library to lock, and freed here after the call, so the library must take the number during the
  // call and must not free the block itself.
  void Put(DWORD graph, int series, std::int32_t v) {
    HGLOBAL b = GlobalAlloc(GHND, 80);
    le::wr32(GlobalLock(b), 0, static_cast<DWORD>(v));
    GlobalUnlock(b);
    vPutPopupValue(graph, b, series);
    GlobalFree(b);
  }
};

TEST_F(FlomenGraphTest, SeriesTakeTheLowestFreeIdAndAtMostFive) {
  // With 0 as second argument a new graph is made; with a graph's handle the descriptor becomes
  // another series of it and the same handle comes back.
  const DWORD g = dwCreatePopup(GraphDesc("10.0.0.1", "one").data(), 0);
  ASSERT_FALSE(flomen::IsRefused(g));
  for (int i = 2; i <= 5; ++i)
    EXPECT_EQ(dwCreatePopup(GraphDesc(("10.0.0." + std::to_string(i)).c_str(), "s").data(), g), g);
  const DWORD sixth = dwCreatePopup(GraphDesc("10.0.0.6", "six").data(), g);
  EXPECT_TRUE(flomen::IsRefused(sixth));
  EXPECT_EQ(flomen::RefusalCode(sixth), POPUP_ERR_FULL);

  // A point in the series lets the next checks tell whether a removal took place.
  Put(g, 1, 7);
  NETADDR wrong{}, right{};
  bTextToAddr(&wrong, "10.0.0.9");
  bTextToAddr(&right, "10.0.0.2");
  // Id and address must both match, so a caller holding an old id can't remove a series that has
  // since been given to another device.
  EXPECT_EQ(iRemovePopupSeries(g, &wrong, 1), -1) << "a wrong address removes nothing";
  EXPECT_EQ(flomen::SeriesPoints(g, 1), std::vector<double>{7});
  EXPECT_EQ(iRemovePopupSeries(g, &right, 1), 0);
  EXPECT_TRUE(flomen::SeriesPoints(g, 1).empty());
  EXPECT_EQ(iRemovePopupSeries(g, &right, 1), -1) << "already gone";
  EXPECT_EQ(dwCreatePopup(GraphDesc("10.0.0.7", "reused").data(), g), g);
  Put(g, 1, 3);
  // Just the new point: the series that takes a freed id does not inherit the 7 of the one before
  // it.
  EXPECT_EQ(flomen::SeriesPoints(g, 1), std::vector<double>{3}) << "the freed id 1 was given again";
  EXPECT_TRUE(flomen::IsRefused(dwCreatePopup(GraphDesc("10.0.0.8", "x").data(), g)));
  vDestroyPopup(g);
}

TEST_F(FlomenGraphTest, PutValuesBecomePointsAndStateTwoDrawsNothing) {
  const DWORD g = dwCreatePopup(GraphDesc("10.0.0.1", "sw-a").data(), 0);
  ASSERT_EQ(dwCreatePopup(GraphDesc("10.0.0.2", "sw-b").data(), g), g);
  const RECT r{0, 0, 300, 200};
  ASSERT_EQ(iMovePopup(g, owner_, &r), 0);
  ShowWindow(owner_, SW_SHOW);
  for (int v : {10, 40, 25}) Put(g, 0, v);
  Put(g, 1, 80);
  // Must be ignored without disturbing the other series, as the points checked next show.
  Put(g, 9, 1);  // no such series
  EXPECT_EQ(flomen::SeriesPoints(g, 0), (std::vector<double>{10, 40, 25}));

  HDC dc = GetDC(owner_);
  win::Recording& rec = win::WindowRecording(owner_);
  rec.Clear();
  ASSERT_EQ(iSetPopupState(g, POPUP_STATE_QUIET), 0);
  // Returns 0, not -1: the handle is good, and drawing nothing is the proper result in this state.
  EXPECT_EQ(iDrawPopup(g, dc), 0);
  EXPECT_TRUE(rec.calls.empty()) << "state 2 draws nothing";
  // Clears what is pending, so that an update region found afterwards can come from the new point
  // alone.
  ValidateRect(owner_, nullptr);
  Put(g, 0, 5);
  EXPECT_EQ(flomen::SeriesPoints(g, 0).size(), 4u) << "sampling goes on";
  RECT dirty{};
  EXPECT_FALSE(GetUpdateRect(owner_, &dirty, FALSE)) << "state 2 leaves the owner alone";

  ASSERT_EQ(iSetPopupState(g, POPUP_STATE_DRAWING), 0);
  ValidateRect(owner_, nullptr);
  Put(g, 1, 60);
  EXPECT_TRUE(GetUpdateRect(owner_, &dirty, FALSE)) << "state 3 invalidates the owner at each point";
  EXPECT_EQ(iDrawPopup(g, dc), 0);
  ReleaseDC(owner_, dc);
  const RECT plot = flomen::GraphPlotArea(r);
  // The series share one scale, set by the largest point of them all: series 1's 80 asks for 100,
  // although series 0 never passes 40.
  const double scale = flomen::GraphScale(80);
  EXPECT_EQ(scale, 100);
  std::vector<const win::Call*> lines;
  for (const win::Call* c : rec.OfKind(win::CallKind::kPolyline))
    if (c->pen.color == RGB(255, 0, 0)) lines.push_back(c);
  ASSERT_EQ(lines.size(), 1u) << "series 0's line in its colour";
  // The 5 put while the graph was quiet is part of the line as well.
  const std::vector<double> pts{10, 40, 25, 5};
  ASSERT_EQ(lines[0]->points.size(), pts.size());
  for (int k = 0; k < 4; ++k) {
    const POINT want = flomen::GraphPoint(plot, k, 4, 60, pts[k], scale);
    EXPECT_EQ(lines[0]->points[k].x, want.x) << k;
    EXPECT_EQ(lines[0]->points[k].y, want.y) << k;
  }
  EXPECT_EQ(lines[0]->points[3].x, plot.right) << "the newest point on the right edge";
  const std::vector<std::string> texts = rec.Texts();
  for (const char* want : {"sw-a", "sw-b", "100", "0"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;

  // State 1: the graph in its own window, over its client area.
  const HWND own = flomen::PopupWindow(g);
  // In the states before, the graph was drawn into the owner and its own window stayed hidden.
  EXPECT_FALSE(IsWindowVisible(own));
  ASSERT_EQ(iSetPopupState(g, POPUP_STATE_OPEN), 0);
  EXPECT_TRUE(IsWindowVisible(own));
  win::WindowRecording(own).Clear();
  UpdateWindow(own);
  int red = 0;
  for (const win::Call* c : win::WindowRecording(own).OfKind(win::CallKind::kPolyline))
    red += c->pen.color == RGB(255, 0, 0) ? 1 : 0;
  EXPECT_EQ(red, 1);
  vDestroyPopup(g);
}

// The label of the scale's top stays left of the plot whatever the values
// (a sum of packet rates runs into the millions): the number itself while it
// fits the margin, else in thousands or millions, and it still reads as the
// scale.
TEST_F(FlomenGraphTest, TheScaleLabelFitsLeftOfThePlot) {
  const RECT r{0, 0, 300, 200};
  const RECT plot = flomen::GraphPlotArea(r);
  // The steps give scales of 100, 5000, 10000, 500000, 5000000 and 2000000000; the last is close
  // to the largest value 32 signed bits can hold.
  for (const std::int32_t largest : {80, 4000, 10000, 250000, 3000000, 2000000000}) {
    SCOPED_TRACE(largest);
    const DWORD g = dwCreatePopup(GraphDesc("10.0.0.1", "sum").data(), 0);
    ASSERT_EQ(iMovePopup(g, owner_, &r), 0);
    Put(g, 0, largest);
    HDC dc = GetDC(owner_);
    win::Recording& rec = win::WindowRecording(owner_);
    rec.Clear();
    ASSERT_EQ(iSetPopupState(g, POPUP_STATE_DRAWING), 0);
    EXPECT_EQ(iDrawPopup(g, dc), 0);
    ReleaseDC(owner_, dc);
    const win::Call* label = nullptr;
    for (const win::Call* c : rec.OfKind(win::CallKind::kText))
      if (c->rect.top == plot.top && c->rect.left < plot.left) label = c;
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->rect.right, plot.left - 2) << label->text;
    double value = 0;
    char suffix[4] = "";
    // One match is enough, for a plain number has no suffix. At most three letters are read, which
    // with the end mark fill the array.
    ASSERT_GE(std::sscanf(label->text.c_str(), "%lf%3s", &value, suffix), 1) << label->text;
    const std::string unit_text = suffix;
    const double unit = unit_text == "k" ? 1e3 : unit_text == "M" ? 1e6 : unit_text == "G" ? 1e9 : 1;
    // The shortened text must still be exact: 500 with the suffix k has to give 500000, so
    // rounding to make the label fit would fail here.
    EXPECT_EQ(value * unit, flomen::GraphScale(largest)) << label->text;
    if (largest == 80) {
      EXPECT_EQ(label->text, "100") << "a label that fits as it is";
    }
    // Each value gets a fresh graph, so an earlier, larger point can't set the scale.
    vDestroyPopup(g);
  }
}

// A port graph polls its series' ports: each series asks once for its
// port's interface, then takes the error rate (key 2) between two polls; a
// poll without answer gives no point.
TEST_F(FlomenTest, PortGraphPlotsItsPortsErrorRate) {
  // Each call describes one series: given with 0 it starts the graph, given with the graph's
  // handle it adds a port to it.
  const auto desc = [&](int port, WORD key) {
    std::array<BYTE, popupdesc::kSize> d{};
    le::put(d.data(), popupdesc::hwndOwner, owner_.raw());
    NETADDR a{};
    bTextToAddr(&a, "127.0.0.1");
    corvan::WriteAddr(d.data(), popupdesc::addr.offset, a);
    le::put(d.data(), popupdesc::wKind, POPUP_KIND_GRAPH);
    le::put(d.data(), popupdesc::bSlot, 1);
    le::put(d.data(), popupdesc::bPort, static_cast<DWORD>(port));
    le::put(d.data(), popupdesc::wTimeout, 400);
    le::put_text(d.data(), popupdesc::szReadCommunity, "sesame");
    le::put_text(d.data(), popupdesc::szLabel, ("S01 P0" + std::to_string(port)).c_str());
    le::put_text(d.data(), popupdesc::szFile, "recorder.ini");
    le::put(d.data(), popupdesc::wInterval, 10);
    le::put(d.data(), popupdesc::wStyle1, POPUP_STYLE_PORTGRAPH);
    le::put(d.data(), popupdesc::wStyle2, 0x8060);
    le::put(d.data(), popupdesc::wStyle3, 0x300);
    le::put(d.data(), popupdesc::wStyle4, key);
    return d;
  };
  EXPECT_EQ(flomen::RefusalCode(dwCreatePopup(desc(2, 0).data(), 0)), POPUP_ERR_BADDESC) << "a key is needed";
  const DWORD g = dwCreatePopup(desc(2, POPUP_GRAPH_ERRORS).data(), 0);
  ASSERT_FALSE(flomen::IsRefused(g));
  Serve();
  EXPECT_TRUE(flomen::SeriesPoints(g, 0).empty()) << "one poll gives no rate";
  Uptime(2000);
  // Ten errors beside 990 good packets: 10 / 1000 is the 1 % expected below.
  Counters(2, 10000000, 0, 0, 990, 0, 10);
  win::AdvanceClock(10000);
  Serve();
  EXPECT_EQ(flomen::SeriesPoints(g, 0), std::vector<double>{1.0});
  // The new series joins a graph that is already polling, but has no earlier poll of its own, so
  // it starts without a point just as the first did.
  ASSERT_EQ(dwCreatePopup(desc(1, POPUP_GRAPH_ERRORS).data(), g), g);
  Serve();
  EXPECT_TRUE(flomen::SeriesPoints(g, 1).empty());
  agent_.set_silent(true);
  win::AdvanceClock(10000);
  Serve();
  // Lets the request and its re-send run out at 400 ms each, so that the poll has failed by the
  // time the points are counted.
  win::AdvanceClock(800);
  EXPECT_EQ(flomen::SeriesPoints(g, 0).size(), 1u) << "no answer, no point";
  vDestroyPopup(g);
  agent_.set_silent(false);
}

// A q7 agent for the views: its identity and two rows of its security
// status table; and opening a view of it up to its first read.
class FlomenViewTest : public FlomenTest {
 protected:
  void SetUp() override {
    // The base has to run first: it makes the suite folder the files are copied to and the owner
    // window.
    ASSERT_NO_FATAL_FAILURE(FlomenTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("profiles.ini"));
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("flomen.ini"));
    // Written again for the default read community; the agent's port is repeated because the
    // client still needs it.
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(agent_.port()) +
                          "\n[Communities]\nDefaultRead=sesame\n");
    suite::RegisterBuiltinModules();
    // sysObjectID, by which the device is identified, and below it sysDescr.
    agent_.SetOid("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.2.9.1");
    agent_.SetBytes("1.3.6.1.2.1.1.1.0", "q7 hub");
    const std::string entry = "1.3.6.1.4.1.32473.2.3.3.1.";
    for (int port = 1; port <= 2; ++port) {
      // The index comes after the column: slot 1, then the port.
      const std::string idx = ".1." + std::to_string(port);
      agent_.SetInt(entry + "1" + idx, 1);
      agent_.SetInt(entry + "2" + idx, port);
      agent_.SetInt(entry + "3" + idx, 5);
      agent_.SetInt(entry + "4" + idx, 2);
      // Built from single characters because the address holds zero bytes, at which a string
      // literal would end. It is shown as 02:32:47:00:00:01 for port 1.
      agent_.SetBytes(entry + "5" + idx, std::string{'\x02', '\x32', '\x47', '\0', '\0', static_cast<char>(port)});
      agent_.SetInt(entry + "6" + idx, 3);
      agent_.SetInt(entry + "7" + idx, 2);
      // Gives the two rows different states, 2 shown as "portSecure" and 4 as "portPartition", so
      // a label taken from the wrong row is noticed.
      agent_.SetInt(entry + "8" + idx, port == 1 ? 2 : 4);
      agent_.Set(entry + "9" + idx, snmp::tag::kTimeTicks, 2150000);
    }
  }
  void TearDown() override {
    // Destroys the owner and with it any view still open, so the lookups are counted after the
    // views are gone.
    FlomenTest::TearDown();
    EXPECT_EQ(kelpie::OpenLookups(), 0);
  }
  // Returns a view that has read its table once, or null if none was opened. The value decides on
  // repeated reading: 0 asks for it, -1 is stored as the word 0xFFFF and means a single read.
  HWND OpenView(short value) {
    BYTE rec[popupview::kSize] = {};
    le::put(rec, popupview::hwndFrame, owner_.raw());
    NETADDR a{};
    bTextToAddr(&a, "127.0.0.1");
    corvan::WriteAddr(rec, popupview::addr.offset, a);
    le::put_text(rec, popupview::szName, "SecurityStatus");
    le::put(rec, popupview::iValue, static_cast<WORD>(value));
    vOpenPopupView(rec);
    // vOpenPopupView returns nothing, so the window is looked up by the title it gets from the
    // name and the address.
    HWND view;
    for (HWND w : win::TopLevelZOrder()) {
      char text[64];
      GetWindowText(w, text, sizeof text);
      if (std::string(text) == "SecurityStatus - 127.0.0.1") view = w;
    }
    if (!view) return view;
    // Two rounds are needed: the first answers the identification, and the second answers the walk
    // of the table that starts once the tick has taken the result.
    Serve();
    win::AdvanceClock(1000);  // the tick that takes the identification
    Serve();
    return view;
  }
};

// Identified through KELPIE.DLL with the suite's default read community (no
// device database entry), the table flomen.ini names for a q7 agent is
// walked and shown with its labels, and read again every 10 s only for the
// value 0.
TEST_F(FlomenViewTest, ReadOnceOrAgainEveryInterval) {
  struct Case {
    short value;
    bool again;
  } cases[] = {{-1, false}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const HWND view = OpenView(c.value);
    ASSERT_TRUE(view);
    ASSERT_EQ(flomen::ViewRowCount(view), 2);
    const auto rows = flomen::ViewRows(view);
    ASSERT_EQ(rows[0].size(), 9u);
    // Value 2 is column 3, for the columns count from 1: the agent's 5 appears as its label.
    EXPECT_EQ(rows[0][2], "hardIntrusCtrl");
    EXPECT_EQ(rows[0][4], "02:32:47:00:00:01");
    EXPECT_EQ(rows[0][7], "portSecure");
    EXPECT_EQ(rows[1][7], "portPartition");
    EXPECT_EQ(rows[1][8], "2150000");
    for (const std::string& community : agent_.communities()) EXPECT_EQ(community, "sesame");
    // Taken after the first read is complete, so any rise comes from reading the table again.
    const int before = agent_.requests();
    win::AdvanceClock(10000);
    Serve();
    EXPECT_EQ(agent_.requests() > before, c.again);
    DestroyWindow(view);
    // -1 means that the window is no view any more; a view that has not read yet would have 0
    // rows.
    EXPECT_EQ(flomen::ViewRowCount(view), -1);
  }
}

// A device of the database: its read community (for the identification
// too) and its poll interval.
TEST_F(FlomenViewTest, TheDeviceDatabaseGivesCommunityAndInterval) {
  plenor::Db db;
  ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
  plenor::Device d;
  bTextToAddr(&d.addr, "127.0.0.1");
  d.name = "hub-a";
  // Differs from the "sesame" of corvan.ini, so the agent's list shows which of the two sources
  // was used.
  d.read_community = "dbread";
  d.write_community = "dbwrite";
  d.poll_seconds = 3;
  DWORD key = 0;
  // The entry has to be in the database before the view opens, since even the identification must
  // use its community.
  ASSERT_EQ(db.Add(d, &key), PL_OK);
  const HWND view = OpenView(0);
  ASSERT_TRUE(view);
  ASSERT_EQ(flomen::ViewRowCount(view), 2);
  ASSERT_FALSE(agent_.communities().empty());
  for (const std::string& community : agent_.communities()) EXPECT_EQ(community, "dbread");
  const int before = agent_.requests();
  // OpenView has already let one second pass, so this is 3 s after the opening but 2 s after the
  // table was read. The interval counts from the read.
  win::AdvanceClock(2000);
  Serve();
  EXPECT_EQ(agent_.requests(), before) << "not before 3 s";
  win::AdvanceClock(1000);
  Serve();
  EXPECT_GT(agent_.requests(), before);
  DestroyWindow(view);
}

// The scale is the first of the steps 1, 2, 5, 10, 20 and so on that is not below the largest
// value: 10 stays 10, 101 goes to 200. It never falls below 1, so a graph of zeros still has a
// height to divide by.
TEST(FlomenGraphLayout, ScaleSteps) {
  struct Case {
    double largest, scale;
  } cases[] = {{0, 1}, {0.4, 1}, {1, 1}, {1.5, 2}, {3, 5}, {7, 10}, {10, 10}, {12, 20}, {80, 100}, {101, 200}};
  for (const Case& c : cases) EXPECT_EQ(flomen::GraphScale(c.largest), c.scale) << c.largest;
}

}  // namespace
