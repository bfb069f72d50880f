// The load balance manager under the null host on the manual clock, on a
// topology engine whose domain ports the test lays out (hub agents and
// stations per port, no switch to ask): the interval tables, the
// configuration countdown, the detection bar and sample rule, the
// imbalance test; Start's refusals and its parameter dialog; detection
// from utilisation blocks laid out as the pop-up library delivers them;
// the engine's completions by request and status; the stop in each place
// that dispatches messages; the parameter dialog's limits and the status
// dialog's bars.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "include/flomen.h"
#include "korvel/lbm.h"
#include "korvel/lbmdlg.h"
#include "korvel/objset.h"
#include "korvel/pss.h"
#include "korvel/viewdoc.h"
#include "korvel/vlantopo.h"
#include "platform/win/dialog.h"
#include "platform/win/profile.h"
#include "platform/win/procinst.h"
#include "tests/korvel/korveltest.h"

// The engine's domain as the test lays it out.
struct VtAccess {
  // The count and the row block have to agree, since the engine takes the number of ports from one
  // and their rows from the other. MakeEngine derives both from the same list.
  static void SetDomain(CVlanTopoEng& e, WORD ports, HGLOBAL rows) {
    e.m_wPorts = ports;
    e.m_hRows = rows;
  }
  // The block stays locked after this call, because the engine is left holding a pointer into it
  // beside the handle.
  static void SetPages(CVlanTopoEng& e, HGLOBAL pages) {
    e.m_hPages = pages;
    e.m_pPages = static_cast<BYTE*>(lpLockBlock(pages));
  }
};

namespace {

using korvel::lbm::ConfigCountdown;
using korvel::lbm::DetectBar;
using korvel::lbm::ParseIntervals;
using korvel::lbm::PickInterval;
using korvel::lbm::RequiredSamples;

TEST(LbmRules, IntervalTables) {
  // A value is a list of pairs, seconds then interval, and the pick is the last pair whose seconds
  // do not exceed secs, with 10 as the default passed in below. For "300,10,900,30", 899 seconds
  // reach the first pair and give 10, while 900 reach both and give 30. The later pair wins even
  // with smaller seconds: "300,10,60,5" at 300 gives 5.
  struct Case {
    const char* what;
    const char* value;
    DWORD secs;
    WORD want;
  } cases[] = {
      {"below every entry: the default", "300,10,900,30", 299, 10},
      {"the first entry", "300,10,900,30", 300, 10},
      {"still the first", "300,10,900,30", 899, 10},
      {"the second", "300,10,900,30", 900, 30},
      {"both match, the later wins", "300,10,60,5", 300, 5},
      {"an odd last token is ignored", "300,10,900", 900, 10},
      {"none matching", "600,5", 60, 10},
      {"an interval of 0 is never chosen", "60,0", 60, 10},
      {"pairs after the ninth are ignored", "1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10", 10, 9},
      {"empty", "", 900, 10},
      {"0 seconds ends the table", "60,5,0,7,30,3", 60, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PickInterval(ParseIntervals(c.value), c.secs, 10), c.want);
  }
  // At most 149 characters of the value are read: the second pair's
  // interval lies behind them, so its seconds are an odd last token.
  const std::string longer = "1,2," + std::string(143, '0') + "60,3";
  // The lengths are exact: "1,2," is 4 characters and the zeros bring it to 147, so "60" ends at
  // character 149 and ",3" falls outside. If one more pair were read, 60 seconds would pick 3
  // instead of the 2 of the first pair.
  EXPECT_EQ(PickInterval(ParseIntervals(longer.c_str()), 60, 10), 2);
  // Cut at 140 the text ends among the zeros, well inside the limit, and the seconds without an
  // interval are dropped in the same way.
  EXPECT_EQ(PickInterval(ParseIntervals(longer.substr(0, 140).c_str()), 60, 10), 2);
}

TEST(LbmRules, CountdownBarSamplesAndImbalance) {
  // The product is held between 1 and 65534. 30 x 2184 is 65520 and fits, 30 x 2185 is 65550 and
  // is capped; a product of 0 becomes 1. The cap stays one below 65535, which would read as -1
  // once the WORD is taken as a signed short, as later tests do with wGlobal.
  struct Count {
    DWORD timeout, hubs;
    WORD want;
  } counts[] = {{30, 3, 90}, {30, 2184, 65520}, {30, 2185, 65534}, {65535, 65535, 65534}, {0, 5, 1}, {30, 0, 1}};
  for (const Count& c : counts) EXPECT_EQ(ConfigCountdown(c.timeout, c.hubs), c.want) << c.timeout << " x " << c.hubs;

  // Percentages are cut, not rounded: 10 of 60 seconds is 16.67 and shows 16. 120 of 60 would be
  // 200 and is held at 100, and an interval of 0 counts as finished.
  struct Bar {
    const char* what;
    DWORD done, intv, secs;
    int want;
  } bars[] = {
      {"first interval of 60 s at 10", 10, 10, 60, 16},
      {"last interval", 60, 10, 60, 100},
      {"an interval above the detection time", 120, 120, 60, 100},
      {"no interval", 0, 0, 60, 100},
  };
  for (const Bar& b : bars) EXPECT_EQ(DetectBar(b.done, b.intv, b.secs), b.want) << b.what;

  // The wanted values are three quarters of the intervals rounded down: 4 gives 3, 5 gives 3
  // (3.75) and 10 gives 7 (7.5). One interval therefore asks for no sample yet, so a port cannot
  // fail the rule after its first interval.
  for (auto [n, want] : std::vector<std::pair<DWORD, int>>{{0, 0}, {1, 0}, {4, 3}, {5, 3}, {10, 7}})
    EXPECT_EQ(RequiredSamples(n), want) << n << " intervals";

  // The means lie exactly 5 apart, so the pair of checks fixes the boundary: a difference equal to
  // the threshold already counts as unbalanced.
  const float means[] = {12.0f, 7.0f};
  EXPECT_TRUE(korvel::lbm::Unbalanced(means, 2, 5.00f));
  EXPECT_FALSE(korvel::lbm::Unbalanced(means, 2, 5.01f));
}

// ---- The manager on a laid-out domain --------------------------------------------------

struct PortSpec {
  const char* sw;  // the switch's agent
  // hubs and nodes are counts. A domain with no hubs on any port is refused by Start, and a port
  // with neither hubs nor nodes makes the parameter dialog show its note.
  WORD slot, port, hubs, nodes;
};

// A pop-up data block of kvport.ini (slot, port, util) as the library makes it.
HGLOBAL UtilBlock(const char* sw, const std::vector<std::tuple<int, int, float>>& rows, WORD state = 1) {
  // Two allocations belong together here: the block, and the row data whose handle is stored
  // inside it. Freeing the block alone would lose the rows, so callers hand the result to
  // FreeUtilBlock.
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, popupdata::kSize);
  const std::size_t stride = popuprow::Size(3);
  // One spare row keeps the allocation above zero bytes when the list is empty.
  const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(stride * (rows.size() + 1)));
  {
    win::GlobalLockGuard b(block), d(data);
    NETADDR a{};
    bTextToAddr(&a, sw);
    corvan::WriteAddr(b.data(), popupdata::addr.offset, a);
    le::put(b.data(), popupdata::wState, state);
    le::put(b.data(), popupdata::wRowCount, static_cast<DWORD>(rows.size()));
    le::put(b.data(), popupdata::hRows, data.raw());
    // This field receives the number of columns, 3, whereas the byte distance between rows is
    // popuprow::Size(3), which places the rows below.
    le::put(b.data(), popupdata::wStride, 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      BYTE* r = d.data() + i * stride;
      // Slot and port are stored as text and the utilisation as a float, so a reader has to
      // convert the first two before comparing them with the engine's numbers.
      le::put_text(r, popuprow::Text(0), std::to_string(std::get<0>(rows[i])));
      le::put_text(r, popuprow::Text(1), std::to_string(std::get<1>(rows[i])));
      le::put_float(r, popuprow::Float(2), std::get<2>(rows[i]));
    }
  }
  return block;
}
void FreeUtilBlock(HGLOBAL block) {
  {
    // The handle of the rows exists only inside the block, so it is read and freed while the block
    // is locked. The scope then ends the lock before the block itself goes.
    win::GlobalLockGuard b(block);
    GlobalFree(HGLOBAL{static_cast<WORD>(le::get(b.data(), popupdata::hRows))});
  }
  GlobalFree(block);
}

// Each test builds an engine, then a manager on it, and drives time by hand. Both are raw pointers
// owned by the fixture; tests that make several in a loop delete them and set them to null, so
// that TearDown can delete whatever is left. The manager goes before the engine, as it was
// constructed on it.
class LbmFrameTest : public korveltest::KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    // The values from the last accepted dialog outlive the manager that asked for them, so they
    // are dropped before and after each test; otherwise one test's threshold would be offered in
    // the next.
    korvel::lbm::ForgetKeptValues();
    win::UseManualClock(1000);
  }
  void TearDown() override {
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
    korvel::lbm::ForgetKeptValues();
    // The script set by AnswerDialog captures this fixture, so it must not stay with the null host
    // after the fixture is gone.
    win::TheNullHost().SetModalScript(nullptr);
    KorvelFixture::TearDown();
  }
  // An engine holding the ports; its requests go nowhere (it is stopped, so
  // it never calls back: the test calls OnEngineDone itself).
  void MakeEngine(const std::vector<PortSpec>& ports) {
    engine_ = new CVlanTopoEng;
    engine_->m_wStopped = 1;
    // At least one row is allocated even for an empty list, and the page table further down gets
    // one extra byte for the same reason.
    const HGLOBAL rows = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(std::max<std::size_t>(ports.size(), 1) * vtrow::kSize));
    {
      win::GlobalLockGuard g(rows);
      for (std::size_t i = 0; i < ports.size(); ++i) {
        BYTE* r = g.data() + i * vtrow::kSize;
        NETADDR a{};
        bTextToAddr(&a, ports[i].sw);
        corvan::WriteAddr(r, vtrow::agent.offset, a);
        le::put(r, vtrow::wSlot, ports[i].slot);
        le::put(r, vtrow::wPort, ports[i].port);
        le::put(r, vtrow::wHubAgents, ports[i].hubs);
        le::put(r, vtrow::wNodes, ports[i].nodes);
      }
    }
    VtAccess::SetDomain(*engine_, static_cast<WORD>(ports.size()), rows);
    VtAccess::SetPages(*engine_, hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(ports.size() * vtpage::kSize + 1)));
  }
  // Both ports have one hub agent, so the domain can start and the configuration countdown comes
  // to 30 x 2 = 60 seconds.
  void MakeTwoPorts() { MakeEngine({{"10.0.0.1", 1, 1, 1, 0}, {"10.0.0.1", 1, 2, 1, 0}}); }
  // The parameter dialog answered with these texts (OK), or cancelled.
  void AnswerDialog(const char* detect, const char* threshold, const char* analysis, bool ok = true) {
    // The capture copies the pointers and not the characters, so the texts must live until the
    // dialog runs. The tests pass string literals.
    win::TheNullHost().SetModalScript([=, this](HWND dlg) {
      ++dialogs_;
      noteShown_ = ::IsWindowVisible(GetDlgItem(dlg, static_cast<int>(IDC_LBM_NOTE))) != 0;
      // The threshold offered by the dialog is read before the answer overwrites it; this is how a
      // test sees the value kept from an earlier run.
      char text[32] = {};
      GetDlgItemText(dlg, static_cast<int>(IDC_LBM_THRESHOLD), text, sizeof text);
      shownThreshold_ = text;
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_DETECT), detect);
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_THRESHOLD), threshold);
      SetDlgItemText(dlg, static_cast<int>(IDC_LBM_ANALYSIS), analysis);
      SendMessage(dlg, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    });
  }
  int Start(const char* detect = "1", const char* threshold = "5.00", const char* analysis = "2") {
    // The former manager is not deleted here, so a test that starts twice has to delete lbm_
    // first. The script is set before the manager's Start because the dialog runs inside that
    // call.
    lbm_ = new CLbmFrame(engine_);
    AnswerDialog(detect, threshold, analysis);
    return lbm_->Start(&LbmFrameTest::Heard, 77);
  }
  static void Heard(WORD phase, DWORD user) {
    // 77 is the user value given to Start, so a phase is recorded only if the manager hands that
    // value back. The list is static, because the callback has no fixture pointer, and so it
    // survives from test to test: those that compare it clear it first.
    if (user == 77) phases_.push_back(phase);
  }
  WORD W(le::Field f) const { return lbm_->Word(f); }
  // Detection of one minute on the two ports, 12 % against 7 %: the
  // configuration request goes out.
  void ReachConfiguration() {
    ASSERT_EQ(Start("1", "5", "2"), 1);
    // One sample falls into the middle of each of the six 10-second intervals, at seconds 5, 15
    // and so on to 55. The means stay at 12 and 7, whose difference of 5 just reaches the
    // threshold. An ASSERT here leaves only this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    for (int second = 1; second <= 60; ++second) {
      if (second % 10 == 5) Sample("10.0.0.1", {{1, 1, 12.0f}, {1, 2, 7.0f}});
      win::AdvanceClock(1000);
    }
    ASSERT_EQ(W(lbmstate::wPhase), 2);
  }
  void Sample(const char* sw, const std::vector<std::tuple<int, int, float>>& rows) {
    // The block is freed as soon as the call returns, so the manager has to take what it needs
    // from it during OnUtilSample.
    const HGLOBAL b = UtilBlock(sw, rows);
    lbm_->OnUtilSample(b.raw(), 0);
    FreeUtilBlock(b);
  }
  // The argument is the index of the port's row in the engine, counted from 0, and not the port
  // number: Samples(1) is slot 1 port 2 in the two-port domain.
  WORD Samples(WORD port) const { return static_cast<WORD>(le::get(lbm_->DetectSample(port), lbmdetect::wSamples)); }
  // These bits tell the manager which request has completed, so they are set before OnEngineDone.
  // 0x34 is what the engine holds after the configuration request and 0x08 after an analysis
  // request.
  void SetBits(WORD bits) { le::put(engine_->State(), vtstate::wBits, bits); }
  // A matrix reply counts as good when a port's page table has rows; one port with a count above 0
  // is enough.
  void SetMatrixRows(WORD port, WORD rows) { le::put(engine_->PageTable() + port * vtpage::kSize, vtpage::wTotal, rows); }

  CVlanTopoEng* engine_ = nullptr;
  CLbmFrame* lbm_ = nullptr;
  int dialogs_ = 0;
  bool noteShown_ = false;
  std::string shownThreshold_;
  static std::vector<WORD> phases_;
};
std::vector<WORD> LbmFrameTest::phases_;

TEST_F(LbmFrameTest, StartRefusesWithoutHubAgentsKeysOrRoom) {
  struct Case {
    const char* what;
    std::vector<PortSpec> ports;
    bool dropKey;
    const char* box;  // "" none
    int dialogs;
  } cases[] = {
      {"no hub agent on any segment", {{"10.0.0.1", 1, 1, 0, 3}, {"10.0.0.1", 1, 2, 0, 0}}, false, "LV-046", 0},
      {"no interval key: silently", {{"10.0.0.1", 1, 1, 1, 0}, {"10.0.0.1", 1, 2, 1, 0}}, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::TheNullHost().Reset();
    dialogs_ = 0;
    korvel::lbm::ForgetKeptValues();
    const std::string ini = suite_.dir() + "/lvgil.ini";
    // A null value removes the key from the profile. It is written back at the end of the pass, as
    // the starts with 128 ports below need it.
    if (c.dropKey) WritePrivateProfileString("LBM", "ANALYSISINTV", nullptr, ini.c_str());
    MakeEngine(c.ports);
    EXPECT_EQ(Start(), 0);
    // No dialog may have appeared: both refusals come before the user is asked for anything.
    EXPECT_EQ(dialogs_, c.dialogs);
    const auto boxes = BoxTexts();
    if (c.box[0]) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
      EXPECT_EQ(win::TheNullHost().Boxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
    if (c.dropKey) WritePrivateProfileString("LBM", "ANALYSISINTV", "600,40,1800,60", ini.c_str());
  }
  // 128 ports start; 129 say LV-023 before any dialog.
  for (WORD n : {128, 129}) {
    SCOPED_TRACE(n);
    win::TheNullHost().Reset();
    std::vector<PortSpec> ports;
    // 64 ports go on each slot so that no slot and port pair repeats: index 127 is slot 2 port 64,
    // and index 128, the one too many, is slot 3 port 1.
    for (WORD p = 0; p < n; ++p) ports.push_back({"10.0.0.1", static_cast<WORD>(1 + p / 64), static_cast<WORD>(1 + p % 64), 1, 1});
    MakeEngine(ports);
    dialogs_ = 0;
    EXPECT_EQ(Start(), n == 128 ? 1 : 0);
    EXPECT_EQ(dialogs_, n == 128 ? 1 : 0);
    EXPECT_EQ(BoxTexts().empty(), n == 128);
    if (n == 129) {
      EXPECT_EQ(BoxTexts()[0].rfind("LV-023", 0), 0u);
    }
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
  }
  // Cancel: no run.
  MakeTwoPorts();
  // The manager is made by hand here because the fixture's Start answers the dialog with OK.
  lbm_ = new CLbmFrame(engine_);
  AnswerDialog("1", "5", "2", false);
  EXPECT_EQ(lbm_->Start(&LbmFrameTest::Heard, 77), 0);
  EXPECT_FALSE(lbm_->bParamsAccepted());
  EXPECT_FALSE(lbm_->bHasRun());
}

// A domain spread over one port on each of n switches, with a hub agent
// on the first port: the switch configuration result the engine starts on.
HGLOBAL WideDomain(WORD n) {
  // A table is a count followed by its entries from kEntriesAt on. GHND zeroes the memory, so
  // fields that fill does not set are 0.
  auto table = [](std::size_t count, std::size_t size, const std::function<void(std::size_t, BYTE*)>& fill) {
    const HGLOBAL h = GlobalAlloc(GHND | GMEM_SHARE, static_cast<DWORD>(cfgtable::kEntriesAt + count * size));
    win::GlobalLockGuard g(h);
    le::put(g.data(), cfgtable::wCount, static_cast<DWORD>(count));
    for (std::size_t i = 0; i < count; ++i) fill(i, g.data() + cfgtable::kEntriesAt + i * size);
    return h;
  };
  // Only the byte taken from i differs between switches. Members and agents build their ids
  // through this one function, so entry i of both tables names the same switch and the agent's
  // address can be matched to the port.
  auto id = [](std::size_t i, BYTE* at) {
    const BYTE sw[7] = {2, 0x32, 0x47, 4, static_cast<BYTE>(i), 0, 0};
    std::memcpy(at, sw, 7);
  };
  const HGLOBAL r = GlobalAlloc(GHND | GMEM_SHARE, cfgjobresult::kSize);
  win::GlobalLockGuard g(r);
  le::put(g.data(), cfgjobresult::hDomains, table(1, cfgdomain::kSize, [](std::size_t, BYTE* e) {
    le::put(e, cfgdomain::dwId, 1);
    le::put_text(e, cfgdomain::szName, "wide");
  }).raw());
  le::put(g.data(), cfgjobresult::hMembers, table(n, cfgmember::kSize, [&](std::size_t i, BYTE* e) {
    le::put(e, cfgmember::dwDomain, 1);
    id(i, e + cfgmember::switchId.offset);
    le::put(e, cfgmember::wSlot, 1);
    le::put(e, cfgmember::wPort, 1);
  }).raw());
  le::put(g.data(), cfgjobresult::hAgents, table(n, cfgagent::kSize, [&](std::size_t i, BYTE* e) {
    id(i, e + cfgagent::switchId.offset);
    NETADDR a{};
    bTextToAddr(&a, ("127.0.4." + std::to_string(i + 1)).c_str());
    corvan::WriteAddr(e, cfgagent::addr.offset, a);
  }).raw());
  return r;
}

// The engine serves 36 switches: a domain on 37 takes 36 of them and tells
// the user so (LV-050); the load balance manager refuses to run on it
// (LV-051) instead of waiting for samples that never come.
TEST_F(LbmFrameTest, ADomainOfMoreSwitchesThanServedIsToldAndNotBalanced) {
  for (WORD n : {36, 37}) {
    SCOPED_TRACE(n);
    win::TheNullHost().Reset();
    // The application holds the result by handle, so the old one, in the second pass the 36-switch
    // one, is freed before the handle is replaced.
    setkav::FreeResult(app_->m_hConfigResult);
    app_->m_hConfigResult = WideDomain(n);
    engine_ = new CVlanTopoEng;
    TOPO_REQUEST r;
    std::snprintf(r.szDomain, sizeof r.szDomain, "wide");
    r.wBits = 0x01;
    ASSERT_EQ(engine_->StartDomain(&r), 1);
    // All n ports keep their rows even when the last switch is left out. With 37, the count of
    // ports is 37, that of served switches 36 and that of switches left out 1.
    EXPECT_EQ(engine_->PortCount(), n);
    EXPECT_EQ(engine_->SwitchCount(), 36);
    EXPECT_EQ(engine_->SwitchesLeftOut(), n - 36);
    const std::vector<std::string> told =
        n > 36 ? std::vector<std::string>{"LV-050: Domain wide has more than 36 switches.\n"
                                          "The ports of the switches past the 36th are not collected."}
               : std::vector<std::string>{};
    EXPECT_EQ(BoxTexts(), told);
    if (n > 36) {
      {
        win::GlobalLockGuard rows(engine_->PortRows());
        // With a hub agent on one row the domain no longer meets the LV-046 refusal, so the box
        // that follows can be put down to the number of switches.
        le::put(rows.data(), vtrow::wHubAgents, 1);
      }
      engine_->m_wStopped = 1;
      // This drops the LV-050 box already checked, so the list below holds just what Start says.
      win::TheNullHost().Reset();
      dialogs_ = 0;
      EXPECT_EQ(Start(), 0);
      EXPECT_EQ(dialogs_, 0);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{"LV-051: Too many switches in domain for load balancing."});
    }
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
  }
}

TEST_F(LbmFrameTest, StartSetsTheRunFromTheDialogAndTheTables) {
  // The shipped tables: DETECTINTV=300,10,900,30, ANALYSISINTV=600,40,1800,60.
  struct Case {
    const char *detect, *analysis;
    const char* analysisKey;  // null: the shipped one
    WORD detectIntv, analysisIntv, expected;
  } cases[] = {
      {"1", "2", nullptr, 10, 40, 3},     // below every entry: the defaults, both countdowns at them
      {"5", "10", nullptr, 10, 40, 15},   // 300 s and 600 s: the first entries
      {"15", "30", nullptr, 30, 60, 30},  // 900 s and 1800 s
      {"15", "30", "600,40", 30, 40, 45},  // 30 minutes at 40 s: 45 samples
  };
  const std::string ini = suite_.dir() + "/lvgil.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.detect) + (c.analysisKey ? c.analysisKey : ""));
    korvel::lbm::ForgetKeptValues();
    // The key is written in each pass, before Start reads it, so the case with its own table
    // leaves nothing behind for another case.
    WritePrivateProfileString("LBM", "ANALYSISINTV", c.analysisKey ? c.analysisKey : "600,40,1800,60", ini.c_str());
    MakeEngine({{"10.0.0.1", 1, 1, 2, 0}, {"10.0.0.1", 1, 2, 1, 0}, {"10.0.0.1", 1, 3, 0, 0}});
    phases_.clear();
    ASSERT_EQ(Start(c.detect, "7.5", c.analysis), 1);
    EXPECT_EQ(W(lbmstate::wDetectIntv), c.detectIntv);
    EXPECT_EQ(W(lbmstate::wDetectLeft), c.detectIntv);
    EXPECT_EQ(W(lbmstate::wAnalysisIntv), c.analysisIntv);
    EXPECT_EQ(W(lbmstate::wAnalysisLeft), c.analysisIntv);
    // The number of samples is the analysis time over its interval: 120 / 40 = 3, 600 / 40 = 15,
    // 1800 / 60 = 30. With the table cut to "600,40" the 1800 seconds stay at 40, which gives 45.
    EXPECT_EQ(W(lbmstate::nExpected), c.expected);
    EXPECT_EQ(W(lbmstate::wConfigCountdown), 90) << "CFGTIMEOUT 30 x 3 hub agents";
    EXPECT_FLOAT_EQ(lbm_->Threshold(), 7.5f);
    EXPECT_TRUE(noteShown_) << "port 3 has neither a hub agent nor a station";
    EXPECT_TRUE(lbm_->bParamsAccepted());
    EXPECT_TRUE(lbm_->bRunning());
    EXPECT_EQ(W(lbmstate::idDetectTimer), LBM_TIMER_DETECT);
    ASSERT_NE(korvel::lbm::StatusDialog(), nullptr);
    // The bar stands at 5 percent from the start, before a single interval has passed.
    EXPECT_EQ(korvel::lbm::StatusDialog()->BarPercent(IDC_LBM_BAR_DETECT), 5);
    EXPECT_TRUE(phases_.empty()) << "phase 1 is posted";
    win::PumpMessages();
    EXPECT_EQ(phases_, std::vector<WORD>{1});
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
  }
  // The next start offers the kept values, the threshold with two decimals.
  korvel::lbm::ForgetKeptValues();
  MakeTwoPorts();
  ASSERT_EQ(Start("1", "7.5", "2"), 1);
  delete lbm_;
  lbm_ = nullptr;
  // The second dialog shows 7.50 from the first run although that manager is deleted. The note is
  // now hidden because both ports have a hub agent.
  ASSERT_EQ(Start("1", "5", "2"), 1);
  EXPECT_EQ(shownThreshold_, "7.50");
  EXPECT_FALSE(noteShown_);
}

TEST_F(LbmFrameTest, DetectionEndsByTheMeansAndTheSampleRule) {
  struct Case {
    const char* what;
    const char* threshold;
    float a, b;            // utilisation of ports 1 and 2 on each sample
    bool portTwoSilent;    // port 2 gets no samples
    std::vector<WORD> phases;
    const char* box;
  } cases[] = {
      {"12 and 7 at 5.00: unbalanced", "5.00", 12.0f, 7.0f, false, {1, 2}, ""},
      {"12 and 7 at 5.01: balanced", "5.01", 12.0f, 7.0f, false, {1, 7}, "LV-021"},
      {"a port without samples", "5.00", 12.0f, 7.0f, true, {1, 7}, "LV-017"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::TheNullHost().Reset();
    phases_.clear();
    // Switch B's slot 1 port 2 is not switch A's.
    MakeEngine({{"10.0.0.1", 1, 1, 1, 0}, {"10.0.0.1", 1, 2, 1, 0}});
    ASSERT_EQ(Start("1", c.threshold, "2"), 1);
    for (int second = 1; second <= 60; ++second) {
      if (second % 10 == 5) {
        if (c.portTwoSilent)
          Sample("10.0.0.1", {{1, 1, c.a}});
        else
          Sample("10.0.0.1", {{1, 1, c.a}, {1, 2, c.b}, {1, 9, 50.0f}});
        // This row has the slot and port of the second port but another switch. If the match
        // ignored the switch, that port would count 12 samples with a mean of (7 + 99) / 2 = 53
        // instead of 6 with a mean of 7. The row for port 9 above is likewise no port of the
        // domain and must be passed over.
        Sample("10.0.0.2", {{1, 2, 99.0f}});
      }
      win::AdvanceClock(1000);
      // The run has to end early here. One interval asks for no sample, but two ask for 1 by the
      // same three quarters rounded down, and port 2 has none at 20 seconds.
      if (c.portTwoSilent && second == 20) break;
    }
    // Start only posts phase 1; it is delivered while the loop advances the clock, so no separate
    // pump is needed before this check.
    EXPECT_EQ(phases_, c.phases);
    if (!c.portTwoSilent) {
      EXPECT_EQ(Samples(0), 6);
      EXPECT_EQ(Samples(1), 6) << "switch B's row is not switch A's port";
      EXPECT_FLOAT_EQ(le::get_float(lbm_->DetectSample(1), lbmdetect::fUtilMean), c.b);
      EXPECT_EQ(korvel::lbm::StatusDialog()->BarPercent(IDC_LBM_BAR_DETECT), 100);
      EXPECT_EQ(W(lbmstate::idDetectTimer), 0);
    }
    const auto boxes = BoxTexts();
    if (c.box[0]) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
    if (c.phases.back() == 2) {
      EXPECT_EQ(W(lbmstate::wPhase), 2);
      EXPECT_EQ(W(lbmstate::idConfigTimer), LBM_TIMER_CONFIG);
      EXPECT_EQ(le::get(engine_->State(), vtstate::wBits), 0x34u);
      EXPECT_EQ(static_cast<short>(le::get(engine_->State(), vtstate::wGlobal)), 60) << "30 s x 2 hub agents";
    }
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
  }
}

TEST_F(LbmFrameTest, SamplesAndTicksWaitWhileABoxIsOpen) {
  MakeTwoPorts();
  ASSERT_EQ(Start(), 1);
  {
    // The count is raised for as long as this object lives, so the scope marks the time during
    // which a box is open.
    korvel::BoxCountRaiser box;
    Sample("10.0.0.1", {{1, 1, 10.0f}});
    win::AdvanceClock(10000);
  }
  EXPECT_EQ(Samples(0), 0) << "a sample during a box is dropped";
  EXPECT_EQ(W(lbmstate::wDetectLeft), 10) << "no tick counted";
  EXPECT_EQ(le::get(lbm_->State(), lbmstate::dwDetectDone), 0u);
  // The ten seconds spent behind the box are not made up: after ten more, the detection time done
  // is 10 and not 20, and the first interval has run its full length.
  win::AdvanceClock(10000);
  EXPECT_EQ(le::get(lbm_->State(), lbmstate::dwDetectDone), 10u);
}

TEST_F(LbmFrameTest, EngineCompletions) {
  struct Case {
    const char* what;
    WORD bits, status;
    bool rows;
    std::vector<WORD> phases;  // after the posted ones are dispatched
    const char* box;
    WORD replies, good;
    bool analysisTimer;
  } cases[] = {
      {"configuration done", 0x34, 0, false, {3}, "", 0, 0, true},
      {"configuration failed", 0x34, 1, false, {7}, "LV-019", 0, 0, false},
      {"configuration agents not found", 0x34, 2, false, {7}, "LV-019", 0, 0, false},
      {"a matrix with rows", 0x08, 0, true, {}, "", 1, 1, false},
      {"status 0 without rows: no good reply", 0x08, 0, false, {}, "", 1, 0, false},
      {"the countdown ran out: the run goes on", 0x08, 1, false, {}, "", 1, 0, false},
      {"matrix agents not found", 0x08, 2, false, {7}, "LV-018", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    win::TheNullHost().Reset();
    MakeTwoPorts();
    ASSERT_NO_FATAL_FAILURE(ReachConfiguration());
    phases_.clear();
    // Every case starts from phase 2, so the 0x08 cases deliver a matrix reply without a completed
    // configuration. That is why their reply count is 1 after one call and no analysis timer is
    // running.
    SetBits(c.bits);
    SetMatrixRows(1, c.rows ? 3 : 0);
    lbm_->OnEngineDone(c.status);
    // Phases may be posted instead of called directly, so the queue is emptied before they are
    // compared.
    win::PumpMessages();
    EXPECT_EQ(phases_, c.phases);
    const auto boxes = BoxTexts();
    if (c.box[0]) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
    } else {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    }
    EXPECT_EQ(W(lbmstate::nReplies), c.replies);
    EXPECT_EQ(W(lbmstate::nGood), c.good);
    EXPECT_EQ(W(lbmstate::idAnalysisTimer) != 0, c.analysisTimer);
    if (c.bits == 0x34 && c.status == 0) {
      EXPECT_EQ(W(lbmstate::nRequests), 1) << "the first analysis request at once";
      EXPECT_EQ(le::get(engine_->State(), vtstate::wBits), 0x08u);
      EXPECT_EQ(static_cast<short>(le::get(engine_->State(), vtstate::wGlobal)), 60) << "the countdown, not -1";
      EXPECT_EQ(korvel::lbm::StatusDialog()->BarPercent(IDC_LBM_BAR_SETUP), 100);
      EXPECT_EQ(korvel::lbm::StatusDialog()->BarPercent(IDC_LBM_BAR_ANALYSIS), 5);
    }
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
  }
}

TEST_F(LbmFrameTest, AnalysisSamplesEveryIntervalAndPhaseFourFromTheThirdGoodReply) {
  MakeTwoPorts();
  ASSERT_NO_FATAL_FAILURE(ReachConfiguration());  // 120 s at the default 40 s: 3 samples
  SetBits(0x34);
  lbm_->OnEngineDone(0);
  win::PumpMessages();
  phases_.clear();
  std::vector<WORD> requests;
  SetMatrixRows(0, 5);
  // Each pass answers one request and then lets the 40 seconds to the next one go by. The first
  // two passes end in requests 2 and 3, each heard as a 3. The third good reply brings the 4, and
  // as 3 samples were expected, its 40 seconds lead to 5, 8, 6 and 7 instead of a fourth request.
  for (int reply = 0; reply < 3; ++reply) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(W(lbmstate::nRequests), reply + 1);
    EXPECT_TRUE(W(lbmstate::bRequestPending));
    win::AdvanceClock(5000);  // ticks while a request is out count nothing
    SetBits(0x08);
    lbm_->OnEngineDone(0);
    win::AdvanceClock(39000);
    EXPECT_EQ(W(lbmstate::nRequests), reply + 1) << "the next sample 40 s after the reply";
    win::AdvanceClock(1000);
  }
  // Phase 4 only for the third good matrix; then the end of analysis.
  EXPECT_EQ(W(lbmstate::nGood), 3);
  // (the first request's 3 was heard before the loop)
  EXPECT_EQ(phases_, (std::vector<WORD>{3, 3, 4, 5, 8, 6, 7}));
  EXPECT_EQ(korvel::lbm::StatusDialog()->BarPercent(IDC_LBM_BAR_ANALYSIS), 100);
  EXPECT_EQ(W(lbmstate::idAnalysisTimer), 0);
  EXPECT_TRUE(BoxTexts().empty());
  // Stopped by phase 7; a second later at rest with the results kept.
  EXPECT_TRUE(W(lbmstate::bStopRequested));
  // Phase 7 has only asked for the stop. It takes a poll to bring the manager to rest, and the
  // balance results must still be there afterwards.
  lbm_->PollStop();
  EXPECT_TRUE(lbm_->bStopped());
  EXPECT_TRUE(lbm_->bStoppedSeen());
  EXPECT_FALSE(lbm_->bRunning());
  EXPECT_FALSE(lbm_->bParamsAccepted());
  EXPECT_EQ(lbm_->AgentServer(), nullptr);
  EXPECT_TRUE(lbm_->Analysis()->hBalInfo());
}

TEST_F(LbmFrameTest, TooFewGoodMatricesEndWithLv020) {
  MakeTwoPorts();
  ASSERT_NO_FATAL_FAILURE(ReachConfiguration());
  SetBits(0x34);
  lbm_->OnEngineDone(0);
  for (int reply = 0; reply < 3; ++reply) {
    SetBits(0x08);
    lbm_->OnEngineDone(0);  // status 0 but no port's page table has rows
    // The third wait completes the analysis time, and with none of the three replies good the run
    // ends in the box instead of a result.
    win::AdvanceClock(40000);
  }
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("LV-020", 0), 0u);
}

// A window whose message runs the test's action (a stop arriving while
// something dispatches messages).
std::function<void()> g_action;
LRESULT ActionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The message is posted, so the action runs at the moment some pump dispatches it, with that
  // pump still on the call stack.
  if (m == WM_USER + 7 && g_action) {
    g_action();
    return 1;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(LbmFrameTest, AStopWaitsForWhatDispatchesMessages) {
  WNDCLASS wc;
  wc.lpfnWndProc = ActionProc;
  wc.lpszClassName = "LbmStopAction";
  RegisterClass(&wc);
  const HWND helper = CreateWindow("LbmStopAction", "", WS_OVERLAPPED, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  struct Case {
    const char* what;
    int where;  // 0 detection, 1 configuration, 2 the engine in an agent call, 3 inside the manager's pump,
                // 4 inside a sheet's pump (a fill in the owner's callback)
  } cases[] = {{"in detection", 0},    {"in configuration", 1},     {"the engine in a call", 2},
               {"while pumping", 3},   {"during a sheet's pump", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeTwoPorts();
    // Cases 2, 3 and 4 also begin in configuration; they differ in what is busy when the stop
    // comes.
    if (c.where >= 1) {
      ASSERT_NO_FATAL_FAILURE(ReachConfiguration());
    } else {
      ASSERT_EQ(Start(), 1);
    }
    win::PumpMessages();
    phases_.clear();
    if (c.where == 2) engine_->m_wInCall = 1;
    if (c.where == 3) {
      // The flag starts as true so that the check fails as well if the action is never dispatched.
      bool atRestInside = true;
      g_action = [&] {
        lbm_->Stop(0);
        // The poll comes while the pump that dispatched this message is still running. The manager
        // must refuse to come to rest here, since the pump returns into it afterwards.
        lbm_->PollStop();
        atRestInside = lbm_->bStopped();
      };
      PostMessage(helper, WM_USER + 7, 0, 0);
      EXPECT_EQ(lbm_->PumpMessages(LBM_PUMP_MS), 0) << "the pump gives up once a stop is asked for";
      EXPECT_FALSE(atRestInside) << "not at rest while the pump runs";
      // A further call gives up in the same way, as the stop request stays in force.
      EXPECT_EQ(lbm_->PumpMessages(LBM_PUMP_MS), 0);
    } else if (c.where == 4) {
      bool atRestInside = true;
      g_action = [&] {
        lbm_->Stop(0);
        lbm_->PollStop();
        atRestInside = lbm_->bStopped();
      };
      PostMessage(helper, WM_USER + 7, 0, 0);
      // This sheet has no link to the manager, so the manager has to notice that some sheet is
      // pumping and not just its own pump.
      CPssSheet sheet;
      sheet.PumpMessages();
      EXPECT_FALSE(atRestInside) << "not at rest while a sheet pumps";
    } else {
      lbm_->Stop(0);
    }
    EXPECT_EQ(phases_, std::vector<WORD>{7}) << "the owner hears the stop";
    EXPECT_FALSE(lbm_->bStopped()) << "the first call only begins the stop";
    EXPECT_EQ(engine_->m_wStopped, 1);
    lbm_->PollStop();
    // With the engine still marked as inside an agent call, polling leaves the stop pending; once
    // the mark is cleared, the next poll finishes it.
    EXPECT_EQ(lbm_->bStopped(), c.where != 2);
    if (c.where == 2) {
      engine_->m_wInCall = 0;
      lbm_->PollStop();
      EXPECT_TRUE(lbm_->bStopped());
    }
    EXPECT_EQ(W(lbmstate::idDetectTimer) + W(lbmstate::idConfigTimer), 0) << "timers gone with the release";
    // A stopped manager hears and tells nothing more.
    win::AdvanceClock(20000);
    EXPECT_EQ(phases_, std::vector<WORD>{7});
    delete lbm_;
    lbm_ = nullptr;
    delete engine_;
    engine_ = nullptr;
  }
  g_action = nullptr;
  DestroyWindow(helper);
}

// ---- The dialogs ----------------------------------------------------------------------------

TEST_F(LbmFrameTest, ParameterDialogLimits) {
  // The accepted rows sit on the limits: 1 to 60 minutes of detection, 2 to 600 of analysis, and
  // thresholds of 0.01 and 99.9. Each refused row has exactly one bad field, so the refusal can be
  // put down to that field: 0.00 and 100 lie outside the threshold's range and "five" is no
  // number.
  struct Case {
    const char *detect, *threshold, *analysis;
    bool accepted;
  } cases[] = {
      {"1", "0.01", "2", true},      {"60", "99.9", "600", true},  {"0", "5", "30", false},
      {"61", "5", "30", false},      {"5", "5", "1", false},        {"5", "5", "601", false},
      {"5", "0.00", "30", false},    {"5", "100", "30", false},     {"5", "five", "30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.detect) + " " + c.threshold + " " + c.analysis);
    win::TheNullHost().Reset();
    CLbmParamDlg dlg(nullptr);
    dlg.m_wDetectMinutes = 5;
    dlg.m_wAnalysisMinutes = 30;
    dlg.m_fThreshold = 5.0f;
    int calls = 0;
    win::TheNullHost().SetModalScript([&](HWND h) {
      // The script is called again when OK was refused and the dialog stayed open. Cancelling then
      // ends DoModal, so IDCANCEL as the result stands for a refused input.
      if (++calls > 1) {  // the check kept the dialog open
        SendMessage(h, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SetDlgItemText(h, static_cast<int>(IDC_LBM_DETECT), c.detect);
      SetDlgItemText(h, static_cast<int>(IDC_LBM_THRESHOLD), c.threshold);
      SetDlgItemText(h, static_cast<int>(IDC_LBM_ANALYSIS), c.analysis);
      SendMessage(h, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), c.accepted ? IDOK : IDCANCEL);
    EXPECT_EQ(BoxTexts().size(), c.accepted ? 0u : 1u) << "the class library's message";
  }
}

TEST_F(LbmFrameTest, StatusDialogBars) {
  CLbmStatusDlg dlg(nullptr);
  ASSERT_TRUE(::IsWindow(dlg.GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(dlg.GetSafeHwnd())) << "made hidden";
  struct Case {
    int bar, percent;
    UINT control;
    int want;
  } cases[] = {{0, 150, IDC_LBM_BAR_DETECT, 100}, {1, -5, IDC_LBM_BAR_ANALYSIS, 0}, {2, 30, IDC_LBM_BAR_SETUP, 30},
               {3, 60, IDC_LBM_BAR_SETUP, 60},    {4, 90, IDC_LBM_BAR_SETUP, 60}};
  // The order of the cases matters. Indices 2 and 3 both drive the setup bar, and index 4 belongs
  // to no bar, so the last case finds the 60 left by the one before it. Percentages outside 0 to
  // 100 are held at the nearer end.
  for (const Case& c : cases) {
    dlg.SetBar(c.bar, c.percent);
    EXPECT_EQ(dlg.BarPercent(c.control), c.want) << c.bar << " " << c.percent;
  }
  const RECT client{0, 0, 200, 20};
  const RECT full = CLbmStatusDlg::FilledRect(client, 150);
  EXPECT_EQ(full.left, 2);
  EXPECT_EQ(full.top, 2);
  EXPECT_EQ(full.right, 198);
  EXPECT_EQ(full.bottom, 19);
  // A negative percentage counts as 0 and must leave nothing to fill, so the right edge may not
  // pass the left one.
  const RECT empty = CLbmStatusDlg::FilledRect(client, -5);
  EXPECT_LE(empty.right, empty.left);
  // The share is taken of the whole width and the margin of 2 comes off afterwards: 200 * 50 / 100
  // - 2 = 98. Half of the inner width of 196 added to the left edge would give 100.
  EXPECT_EQ(CLbmStatusDlg::FilledRect(client, 50).right, 98);
  // The arguments are detection minutes, analysis minutes and threshold, which is not the order of
  // the dialog's fields in the other tests. The threshold is shown with two decimals, as in the
  // parameter dialog.
  dlg.ShowParams(5, 30, 4.5f);
  char text[32];
  GetDlgItemText(dlg.GetSafeHwnd(), static_cast<int>(IDC_LBM_THRESHOLD), text, sizeof text);
  EXPECT_STREQ(text, "4.50");
  GetDlgItemText(dlg.GetSafeHwnd(), static_cast<int>(IDC_LBM_ANALYSIS), text, sizeof text);
  EXPECT_STREQ(text, "30");
}

}  // namespace
