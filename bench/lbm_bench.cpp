// The load balance manager on the largest domain it takes: the "campus"
// network (sim/gen.py --campus: 128 ports of one speed class on 36
// switches, a hub on every port, 4,992 stations on them, 47,000 matrix
// records whose conversations grow each at its own rate, the segments at
// 1 % to 20 %), served by a simulated network that the benchmark starts itself.
// korvel's main frame (null host) and a topology engine collect the domain
// as the domain view and the manager ask it (0x43, 0x34, Reset) on the
// manual clock, the simulated time following it (the run directory's clock
// file); then a manager (CLbmFrame) on that engine runs lvgil.ini's default
// run:
//   - the analysis: an analysis request (0x08, with the manager's
//     countdown) every interval, the clock and the simulated time moved by
//     the interval between them, so every conversation's counters really
//     grow by its rate x the interval; each reply handed to the manager as
//     the engine's completion (the conversations, the balance information);
//   - balancing (phase 5) and the recommendation (phase 6);
//   - detection last, on the segment utilisations the analysis measured:
//     one port-utilisation block per switch (24 rows, as the pop-up library
//     delivers them) every detection interval and the one-second tick until
//     the end of detection compares the means (CheckImbalance).
//
// Printed: T_collect, the time of step 11 of the first analysis request
// from its first request to its last reply (the rest of the request is
// the engine's 500 ms ticks: counted and printed, not timed), the other
// requests' step 11 times; the CPU of detection, of the samples (all and
// the slowest), of balancing and of the recommendation; the peak memory.
// Goals: one sample's processing at most 10 % of T_collect; detection,
// the samples and balancing together at most half of samples x T_collect
// (the SNMP time of that analysis). Exit status 2 when a goal is missed, 1
// when the run went wrong (collection, rows, boxes, no imbalance found).
//
// The simulated network: its own run directory in the build tree, port
// CORVAN_BENCH_PORT_BASE + 8 (16178) unless CORVAN_BENCH_PORT names another
// (for a second run beside this one).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/benchsuite.h"
#include "bench/campus.h"
#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/flomen.h"
#include "include/plenor.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "include/tolnum.h"
#include "include/varkel.h"
#include "korvel/korvel.h"
#include "korvel/lbm.h"
#include "korvel/lbmext.h"
#include "korvel/mainfrm.h"
#include "korvel/objset.h"
#include "korvel/resources.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/afx/app.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "snmp/xltr.h"

namespace {

int g_port = 0;
constexpr int kSwitches = 36;
constexpr int kHubs = 128;
constexpr WORD kSwitchPorts = 24;
constexpr std::size_t kRecords = 47000;  // the campus matrices' records
constexpr std::uint64_t kTickMs = 500;   // the engine's step timers

std::string g_clock;

// The simulated time: seconds of the manual clock.
void WriteClock(double seconds) {
  { std::ofstream(g_clock + ".new") << seconds << "\n"; }
  std::filesystem::rename(g_clock + ".new", g_clock);
}

// ---- The engine's completion and step 11's times ------------------------------------------

std::vector<WORD> g_done;
void Done(WORD status, DWORD) { g_done.push_back(status); }

struct Walk {
  double first = 0, last = 0;
  int requests = 0, replies = 0;
};
Walk g_walk;
bool g_tracing = false;

void Trace(int step, korvel::TopoEvent e) {
  if (step != 11 || !g_tracing) return;
  const double now = bench::Now();
  if (e == korvel::TopoEvent::Request) {
    if (g_walk.first == 0) g_walk.first = now;
    ++g_walk.requests;
  } else if (e == korvel::TopoEvent::Reply) {
    g_walk.last = now;
    ++g_walk.replies;
  }
}

bool Idle() {
  return snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0 && tolnum::RunningJobs() == 0 &&
         setkav::RunningJobs() == 0;
}

// Dispatches until done() or the network has answered everything, then
// moves the manual clock on by one step tick; answers the ticks it took,
// -1 when done() did not come within maxTicks.
int Drive(const std::function<bool()>& done, int maxTicks) {
  for (int ticks = 0; ticks <= maxTicks; ++ticks) {
    win::PumpUntil([&] { return done() || Idle(); }, 20000);
    win::PumpMessages();
    if (done()) return ticks;
    win::AdvanceClock(kTickMs);
  }
  return -1;
}

// One request to its completion: its status, 1 when it did not end.
WORD Collect(CVlanTopoEng& eng, WORD bits, WORD abort, short global, bool start, int* ticks = nullptr) {
  const std::size_t before = g_done.size();
  TOPO_REQUEST r = bench::CampusRequest(bits, abort, global, Done);
  if (start ? eng.StartDomain(&r) != 1 : (eng.Submit(&r), false)) return 1;
  const int n = Drive([&] { return g_done.size() > before; }, 20000);
  if (ticks) *ticks = n;
  return n < 0 ? 1 : g_done.back();
}

std::string LbmKey(UINT id, const char* def) {
  char text[150] = {};
  return bGetLbmKey(id, text, sizeof text) && text[0] ? std::string(text) : std::string(def);
}
DWORD LbmNumber(UINT id, const char* def) {
  return static_cast<DWORD>(std::strtoul(LbmKey(id, def).c_str(), nullptr, 10));
}

// A port-utilisation block as the pop-up library delivers it: slot, port
// and utilisation of each of the switch's ports.
HGLOBAL UtilBlock(const NETADDR& sw, const std::vector<float>& util) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, popupdata::kSize);
  const std::size_t stride = popuprow::Size(3);
  const HGLOBAL rows = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(stride * util.size()));
  win::GlobalLockGuard b(block), d(rows);
  corvan::WriteAddr(b.data(), popupdata::addr.offset, sw);
  le::put(b.data(), popupdata::wState, popupdata::kStateRows);
  le::put(b.data(), popupdata::wRowCount, static_cast<DWORD>(util.size()));
  le::put(b.data(), popupdata::hRows, rows.raw());
  le::put(b.data(), popupdata::wStride, 3);
  for (std::size_t i = 0; i < util.size(); ++i) {
    BYTE* r = d.data() + i * stride;
    le::put_text(r, popuprow::Text(0), "1");
    le::put_text(r, popuprow::Text(1), std::to_string(i + 1));
    le::put_float(r, popuprow::Float(2), util[i]);
  }
  return block;
}

void FreeUtilBlock(HGLOBAL block) {
  {
    win::GlobalLockGuard b(block);
    GlobalFree(HGLOBAL{static_cast<WORD>(le::get(b.data(), popupdata::hRows))});
  }
  GlobalFree(block);
}

void SetState(CLbmFrame& lbm, le::Field f, DWORD v) { le::put(lbm.State(), f, v); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  g_port = bench::PeerPort();
  const std::string src = CORVAN_SOURCE_DIR;
  const std::string run = bench::RunDir();
  const std::string sim = src + "/sim/simnet.sh";
  if (!bench::StartCampus("lbm_bench", src, run, g_port)) return 1;
  g_clock = run + "/simclock";
  if (!bench::MakeSuite("lbm_bench", src, run + "/bench-suite", g_port,
                        {"profiles.ini", "lvgil.ini", "lexbank.ini", "korvel.ini", "concdb.ini", "family.ini"}))
    return 1;
  std::vector<std::string> agents;
  for (int k = 1; k <= kSwitches; ++k) agents.push_back("127.0.2." + std::to_string(k));
  for (int h = 1; h <= kHubs; ++h) agents.push_back("127.0.3." + std::to_string(h));
  if (!bench::AddDevices(agents)) return 1;
  const HINSTANCE instance = korvel::RegisterProgramResources();
  win::TheNullHost().Reset();
  win::UseManualClock(0);
  WriteClock(0);

  int rc = 0;
  auto fail = [&](const char* what) {
    std::fprintf(stderr, "lbm_bench: %s\n", what);
    rc = 1;
  };
  // What is printed.
  double tCollect = 0, detection = 0, samples = 0, slowest = 0, balancing = 0, recommending = 0, walksCpu = 0;
  std::vector<double> walks;
  int firstTicks = 0, samplesTaken = 0;
  WORD ports = 0, switches = 0;
  int firstReplies = 0;
  DWORD stations = 0;
  std::size_t rows = 0;
  float lowest = 0, highest = 0;
  WORD recommended = 0;
  DWORD hubAgents = 0, detectSecs = 0, analysisSecs = 0;
  WORD detectIntv = 0, analysisIntv = 0;
  float threshold = 0;
  {
    CKorvelApp app;
    app.m_hInstance = instance;
    vSetUtilInstance(instance);
    app.m_lpCmdLine = "-n127.0.2.1";
    if (!app.InitInstance() || Drive([&] { return static_cast<bool>(app.m_hConfigResult); }, 240) < 0)
      fail("korvel did not read the campus switch's configuration");
    auto* eng = rc ? nullptr : new CVlanTopoEng;
    // The domain view's collection, then the manager's configuration request.
    if (eng && Collect(*eng, 0x43, 1, -1, true) != 0) fail("the domain's collection failed");
    ports = eng ? eng->PortCount() : 0;
    switches = eng ? eng->SwitchCount() : 0;
    // The manager's parameters: lvgil.ini [LBM]'s defaults and interval tables.
    analysisSecs = 60 * LbmNumber(IDS_KEY_DEFANALYINTV, "30");
    detectSecs = 60 * LbmNumber(IDS_KEY_DEFDETECTINTV, "5");
    threshold = std::strtof(LbmKey(IDS_KEY_DEFDIFUTIL, "5").c_str(), nullptr);
    analysisIntv = korvel::lbm::PickInterval(korvel::lbm::ParseIntervals(LbmKey(IDS_KEY_ANALYSISINTV, "").c_str()),
                                             analysisSecs, 40);
    detectIntv =
        korvel::lbm::PickInterval(korvel::lbm::ParseIntervals(LbmKey(IDS_KEY_DETECTINTV, "").c_str()), detectSecs, 10);
    const int nSamples = static_cast<int>(analysisSecs / analysisIntv);
    if (eng) {
      win::GlobalLockGuard g(eng->PortRows());
      for (WORD p = 0; g && p < ports; ++p) hubAgents += le::get(g.data() + p * vtrow::kSize, vtrow::wHubAgents);
    }
    const short countdown = static_cast<short>(
        korvel::lbm::ConfigCountdown(LbmNumber(IDS_KEY_CFGTIMEOUT, "30"), hubAgents));
    if (!rc && Collect(*eng, TOPO_CONFIG | TOPO_HUBNODES | TOPO_DEVICES, 0, countdown, false) != 0)
      fail("the configuration request failed");
    if (eng) {
      eng->Reset();
      win::GlobalLockGuard g(eng->PortRows());
      for (WORD p = 0; g && p < ports; ++p) stations += le::get(g.data() + p * vtrow::kSize, vtrow::wStations);
    }

    auto* lbm = rc ? nullptr : new CLbmFrame(eng);
    CLbmAnalysis* analysis = lbm ? lbm->Analysis() : nullptr;
    if (lbm && (!analysis || !analysis->bReady())) fail("no memory for the analysis");
    if (!rc) {
      SetState(*lbm, lbmstate::bStopped, 0);
      SetState(*lbm, lbmstate::wPhase, 2);
      le::put_float(lbm->State(), lbmstate::fThreshold, threshold);
      SetState(*lbm, lbmstate::wConfigCountdown, static_cast<WORD>(countdown));
      SetState(*lbm, lbmstate::nExpected, static_cast<DWORD>(nSamples));
    }
    // The analysis: a request every interval, the simulated time standing
    // at the interval's start while the agents answer.
    korvel::SetTopoTrace(Trace);
    const double t0 = static_cast<double>(win::Now()) / 1000.0 + analysisIntv;
    for (int i = 0; !rc && i < nSamples; ++i) {
      const double at = t0 + static_cast<double>(i) * analysisIntv;
      WriteClock(at);
      const std::uint64_t target = static_cast<std::uint64_t>(at * 1000.0);
      if (win::Now() >= target) {
        fail("an analysis request took longer than the interval");
        break;
      }
      win::AdvanceClock(target - win::Now());
      g_walk = Walk{};
      g_tracing = true;
      int ticks = 0;
      const double c0 = bench::Cpu();
      const WORD status = Collect(*eng, TOPO_MATRIX, 0, countdown, false, &ticks);
      walksCpu += bench::Cpu() - c0;
      g_tracing = false;
      const double t = g_walk.last > g_walk.first ? g_walk.last - g_walk.first : 0;
      if (i == 0) {
        tCollect = t;
        firstTicks = ticks;
      } else {
        walks.push_back(t);
      }
      std::size_t total = 0;
      for (WORD p = 0; p < ports; ++p) total += le::get(eng->PageTable() + p * vtpage::kSize, vtpage::wTotal);
      if (i == 0) rows = total;
      if (status != 0 || total != kRecords) {
        std::fprintf(stderr, "lbm_bench: analysis request %d: status %u, %zu matrix rows\n", i + 1, status, total);
        rc = 1;
        break;
      }
      if (i == 0) firstReplies = g_walk.replies;
      const double s0 = bench::Cpu();
      lbm->OnEngineDone(status);
      const double s = bench::Cpu() - s0;
      samples += s;
      slowest = std::max(slowest, s);
      ++samplesTaken;
    }
    korvel::SetTopoTrace(nullptr);
    std::vector<float> util(ports, 0.0f);
    if (!rc) {
      for (WORD p = 0; p < ports; ++p) analysis->SegmentUtil(p, util[p]);
      lowest = *std::min_element(util.begin(), util.end());
      highest = *std::max_element(util.begin(), util.end());
      // The end of the analysis, then balancing and the recommendation.
      analysis->SnapshotPreTraffic();
      eng->m_wStopped = 1;
      const double b0 = bench::Cpu();
      lbm->EnterPhase(5);
      balancing = bench::Cpu() - b0;
      const double r0 = bench::Cpu();
      lbm->EnterPhase(6);
      recommending = bench::Cpu() - r0;
      recommended = analysis->RecommendCount();
      if (!analysis->hPostTraffic()) fail("balancing did not end");
    }
    if (!rc) {
      // Detection: each switch's block every interval, the tick every second.
      std::vector<HGLOBAL> blocks;
      {
        win::GlobalLockGuard list(eng->SwitchList());
        win::GlobalLockGuard rowsOf(eng->PortRows());
        for (WORD s = 0; s < switches; ++s) {
          const NETADDR sw = corvan::ReadAddr(list.data() + vtswitch::kEntriesAt + s * vtswitch::kSize,
                                              vtswitch::agent.offset);
          std::vector<float> values(kSwitchPorts, 0.0f);
          for (WORD p = 0; p < ports; ++p) {
            const BYTE* r = rowsOf.data() + p * vtrow::kSize;
            const NETADDR at = corvan::ReadAddr(r, vtrow::agent.offset);
            const DWORD port = le::get(r, vtrow::wPort);
            if (bIsAddrEqual(&at, &sw) && port >= 1 && port <= kSwitchPorts) values[port - 1] = util[p];
          }
          blocks.push_back(UtilBlock(sw, values));
        }
      }
      SetState(*lbm, lbmstate::wPhase, 1);
      SetState(*lbm, lbmstate::dwDetectSecs, detectSecs);
      SetState(*lbm, lbmstate::wDetectIntv, detectIntv);
      SetState(*lbm, lbmstate::wDetectLeft, detectIntv);
      SetState(*lbm, lbmstate::dwDetectDone, 0);
      const double d0 = bench::Cpu();
      for (DWORD second = 1; second <= detectSecs && lbm->Phase() == 1; ++second) {
        if (second % detectIntv == detectIntv / 2)
          for (HGLOBAL b : blocks) lbm->OnUtilSample(b.raw(), 0);
        lbm->DetectTick();
      }
      detection = bench::Cpu() - d0;
      for (HGLOBAL b : blocks) FreeUtilBlock(b);
      if (lbm->Phase() != 2) fail("detection found no imbalance");
    }
    if (!win::TheNullHost().Boxes().empty()) {
      for (const auto& b : win::TheNullHost().Boxes()) std::fprintf(stderr, "lbm_bench: box: %s\n", b.text.c_str());
      fail("the run showed boxes");
    }
    delete lbm;
    delete eng;
    if (CWnd* main = app.m_pMainWnd) {
      main->PostMessage(WM_CLOSE);
      win::PumpMessages();
      app.m_pMainWnd = nullptr;
    }
    app.ExitInstance();
  }
  bench::Run({"bash", sim, "stop", "--run", run});

  std::printf("domain \"campus\": %u ports on %u switches, %lu hub agents, %lu stations, %zu matrix records\n",
              ports, switches, static_cast<unsigned long>(hubAgents), static_cast<unsigned long>(stations), rows);
  std::printf("default run: detection %lu s at %u s, analysis %lu s at %u s, threshold %.2f %%\n",
              static_cast<unsigned long>(detectSecs), detectIntv, static_cast<unsigned long>(analysisSecs),
              analysisIntv, static_cast<double>(threshold));
  std::printf("segment utilisations after the analysis: %.2f %% to %.2f %%\n", lowest, highest);
  std::printf("T_collect (step 11 of the first analysis request): %.3f s, %d ports walked; the rest of the request: "
              "%d ticks of %llu ms (%.1f s, not counted)\n",
              tCollect, firstReplies, firstTicks, static_cast<unsigned long long>(kTickMs),
              firstTicks * static_cast<double>(kTickMs) / 1000.0);
  if (!walks.empty())
    std::printf("step 11 of the other %zu requests: median %.3f s (%.3f to %.3f s)\n", walks.size(), Median(walks),
                *std::min_element(walks.begin(), walks.end()), *std::max_element(walks.begin(), walks.end()));
  std::printf("CPU of the %d analysis requests (engine and translator): %.3f s\n", samplesTaken, walksCpu);
  std::printf("detection: %.3f s CPU\n", detection);
  std::printf("%d samples: %.3f s CPU (slowest %.3f s)\n", samplesTaken, samples, slowest);
  std::printf("balancing: %.3f s CPU; recommendation: %.3f s CPU, %u rows\n", balancing, recommending, recommended);
  std::printf("peak memory: %.1f MB\n", bench::PeakRssMb());
  if (rc) return rc;
  const bool one = slowest <= 0.1 * tCollect;
  const bool all = detection + samples + balancing <= 0.5 * samplesTaken * tCollect;
  std::printf("goal one sample <= 10 %% of T_collect (%.3f s): %s\n", 0.1 * tCollect, one ? "met" : "MISSED");
  std::printf("goal detection + samples + balancing <= half of %d x T_collect (%.3f s): %s\n", samplesTaken,
              0.5 * samplesTaken * tCollect, all ? "met" : "MISSED");
  return one && all ? 0 : 2;
}
