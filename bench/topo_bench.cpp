// The topology engine collecting the 128-port domain of the "campus"
// network (sim/gen.py --campus: 36 switches, 128 hubs, 4,992 stations on
// the domain's ports, 47,000 matrix records over the hub segments) as the domain view and the load
// balance manager ask it: 0x43, 0x34, Reset, 0x08, on the real clock, under
// the real main frame (null host). Beside it, in the same run, net-snmp's
// snmpget -v1 and snmpwalk -v1 read the same objects of the same agents
// (each column of the object sets; sysObjectID.0 and the chassis tables for
// the jobs), one process after another, timed per group.
//
// Printed: the whole time; T_req (steps 2, 4, 6, 7, 8, 10, 11, each from
// its first request to its last reply) and T_jobs (steps 3, 5, 9, each job
// from its start to its end), each beside the peer's time for the same
// objects; the datagrams of both (the kernel's UDP counters, so the run
// should have the machine to itself); our CPU. Goals: T_req and T_jobs each
// at most the peer's; datagrams at most a quarter of the peer's; our CPU at
// most a quarter of T_req + T_jobs. The rest of the whole time is the 500 ms
// step schedule (a tick per job and per step end): printed, no goal. Exit
// status 1 when the collection failed, 2 when a goal is missed.
//
// The benchmark starts its own simulated network (sim/simnet.sh, run
// directory in the build tree, port CORVAN_BENCH_PORT_BASE + 6 (16176) unless
// CORVAN_BENCH_PORT says otherwise)
// and stops it at the end, inside a network namespace of its own (unshare,
// ip) when the machine lets it make one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchsuite.h"
#include "bench/campus.h"
#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/plenor.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "include/tolnum.h"
#include "include/varkel.h"
#include "korvel/korvel.h"
#include "korvel/mainfrm.h"
#include "korvel/resources.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/afx/app.h"
#include "platform/win/loop.h"
#include "platform/win/nullhost.h"
#include "snmp/xltr.h"

namespace {

int g_port = 0;
constexpr int kSwitches = 36, kHubs = 128;
// Hub agents on the domain ports: one on each, 8 of them on a second port.
constexpr int kHubAgents = 136;

// ---- Our timing: the engine's trace and the jobs' own ends ------------------------------

struct StepTime {
  double first = 0, last = 0;  // requests: first request, last reply
  double jobs = 0;             // jobs: the sum of start-to-end
  int count = 0;
};
std::map<int, StepTime> g_steps;
double g_jobStart = 0;
int g_jobStep = 0;

void Trace(int step, korvel::TopoEvent e) {
  const double now = bench::Now();
  StepTime& s = g_steps[step];
  switch (e) {
    case korvel::TopoEvent::Request:
      if (s.first == 0) s.first = now;
      ++s.count;
      break;
    case korvel::TopoEvent::Reply:
      s.last = now;
      break;
    case korvel::TopoEvent::JobStart:
      g_jobStart = now;
      g_jobStep = step;
      ++s.count;
      break;
    case korvel::TopoEvent::JobEnd:
      break;
  }
}

// A running job's end, seen as soon as its library has its answer.
void WatchJob() {
  if (!g_jobStep) return;
  const std::size_t running = g_jobStep == 3 ? tolnum::RunningJobs() : setkav::RunningJobs();
  if (running) return;
  g_steps[g_jobStep].jobs += bench::Now() - g_jobStart;
  g_jobStep = 0;
}

std::vector<std::pair<WORD, DWORD>> g_done;
void Done(WORD status, DWORD user) { g_done.emplace_back(status, user); }

long long UdpDatagrams() {
  std::ifstream f("/proc/net/snmp");
  std::string line, head;
  while (std::getline(f, line)) {
    if (line.rfind("Udp:", 0) != 0) continue;
    if (head.empty()) {
      head = line;
      continue;
    }
    std::istringstream h(head), v(line);
    std::string name, value;
    long long total = 0;
    h >> name;
    v >> value;
    while (h >> name && v >> value)
      if (name == "InDatagrams" || name == "OutDatagrams") total += std::stoll(value);
    return total;
  }
  return 0;
}

// ---- The peer: one net-snmp process per column and agent ---------------------------------

struct Group {
  const char* what;
  std::vector<std::string> agents;
  std::vector<std::string> columns;
  bool get = false;
};

double RunGroup(const Group& g, const std::string& conf, bool* ok) {
  const double t0 = bench::Now();
  for (const std::string& a : g.agents)
    for (const std::string& c : g.columns) {
      const std::string cmd = "SNMPCONFPATH='" + conf + "' MIBS= " + (g.get ? "snmpget" : "snmpwalk") +
                              " -v1 -c public -On -t 5 " + a + ":" + std::to_string(g_port) + " " + c + " > /dev/null";
      *ok = bench::Run({"/bin/sh", "-c", cmd}) == 0 && *ok;
    }
  return bench::Now() - t0;
}

std::vector<std::string> Columns(const std::string& entry, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(entry + "." + std::to_string(i));
  return out;
}

}  // namespace

int main(int, char** argv) {
  // The kernel's UDP counters are the whole host's: the benchmark runs in a
  // network namespace of its own (loopback only) when it can make one, so
  // that they count this run's datagrams alone.
  if (!std::getenv("CORVAN_TOPO_BENCH_NETNS") &&
      bench::Run({"sh", "-c", "command -v unshare >/dev/null && command -v ip >/dev/null && "
                              "unshare -n true 2>/dev/null"}) == 0) {
    setenv("CORVAN_TOPO_BENCH_NETNS", "1", 1);
    execlp("unshare", "unshare", "-n", "sh", "-c", "ip link set lo up && exec \"$0\"", argv[0], nullptr);
  }
  if (!std::getenv("CORVAN_TOPO_BENCH_NETNS"))
    std::printf("(no network namespace of its own: the datagram counts are the whole host's)\n");
  g_port = bench::PeerPort();
  const std::string src = CORVAN_SOURCE_DIR;
  const std::string run = bench::RunDir();
  const std::string sim = src + "/sim/simnet.sh";
  if (!bench::StartCampus("topo_bench", src, run, g_port)) return 1;
  const std::string dir = run + "/bench-suite";
  if (!bench::MakeSuite("topo_bench", src, dir, g_port,
                        {"profiles.ini", "lvgil.ini", "lexbank.ini", "korvel.ini", "concdb.ini", "family.ini"}))
    return 1;
  std::vector<std::string> switches, hubs;
  for (int k = 1; k <= kSwitches; ++k) switches.push_back("127.0.2." + std::to_string(k));
  for (int h = 1; h <= kHubs; ++h) hubs.push_back("127.0.3." + std::to_string(h));
  if (!bench::AddDevices(switches) || !bench::AddDevices(hubs)) return 1;
  const HINSTANCE instance = korvel::RegisterProgramResources();
  win::TheNullHost().Reset();
  win::UseRealClock();
  int rc = 0;
  double whole = 0, cpu = 0;
  long long ours = 0;
  {
    CKorvelApp app;
    app.m_hInstance = instance;
    vSetUtilInstance(instance);
    app.m_lpCmdLine = "-n127.0.2.1";
    if (!app.InitInstance() || !win::PumpUntil([&] { return static_cast<bool>(app.m_hConfigResult); }, 120000)) {
      std::fprintf(stderr, "topo_bench: korvel did not read the campus switch's configuration\n");
      rc = 1;
    }
    korvel::SetTopoTrace(Trace);
    auto* eng = rc ? nullptr : new CVlanTopoEng;
    auto request = [](WORD bits, WORD abort, short global) { return bench::CampusRequest(bits, abort, global, Done); };
    auto wait = [&](std::size_t n) {
      while (g_done.size() < n) {
        if (!win::PumpUntil([&] {
              WatchJob();
              return g_done.size() >= n;
            }, 600000))
          break;
      }
      return g_done.size() >= n && g_done.back().first == 0;
    };
    const long long d0 = UdpDatagrams();
    const double c0 = bench::Cpu(), t0 = bench::Now();
    if (eng) {
      TOPO_REQUEST r = request(0x43, 1, -1);
      bool ok = eng->StartDomain(&r) == 1 && wait(1);
      r = request(0x34, 0, -1);
      ok = ok && (eng->Submit(&r), wait(2));
      eng->Reset();
      // The manager's countdown: CFGTIMEOUT x the domain's hub agents.
      r = request(0x08, 0, static_cast<short>(30 * kHubAgents));
      ok = ok && (eng->Submit(&r), wait(3));
      if (!ok) {
        std::fprintf(stderr, "topo_bench: the collection ended with status %d\n", g_done.empty() ? -1 : g_done.back().first);
        rc = 1;
      }
      std::printf("domain \"campus\": %u ports on %u switches\n", eng->PortCount(), eng->SwitchCount());
    }
    whole = bench::Now() - t0;
    cpu = bench::Cpu() - c0;
    ours = UdpDatagrams() - d0;
    korvel::SetTopoTrace(nullptr);
    delete eng;
    if (CWnd* main = app.m_pMainWnd) {
      main->PostMessage(WM_CLOSE);
      win::PumpMessages();
      app.m_pMainWnd = nullptr;
    }
    app.ExitInstance();
  }

  // The peer, the same objects.
  const std::string conf = run + "/client";
  std::vector<std::string> agents = switches;
  agents.insert(agents.end(), hubs.begin(), hubs.end());
  std::vector<std::string> q7, q4;
  for (int h = 1; h <= kHubs; ++h) (h % 2 ? q7 : q4).push_back(hubs[h - 1]);
  const std::vector<Group> requests = {
      {"topology (2)", switches, Columns("1.3.6.1.4.1.32473.1.2.1.1", 8)},
      {"port configuration (4)", switches, Columns("1.3.6.1.4.1.32473.1.2.3.1", 9)},
      {"hub topology (6)", q7, Columns("1.3.6.1.4.1.32473.2.4.1.1", 8)},
      {"hub topology (6)", q4, Columns("1.3.6.1.4.1.32473.3.4.1.1", 8)},
      {"switch nodes (7)", switches, Columns("1.3.6.1.4.1.32473.1.2.4.1", 7)},
      {"hub nodes (8)", q7, Columns("1.3.6.1.4.1.32473.2.2.1.1", 4)},
      {"hub nodes (8)", q4, Columns("1.3.6.1.4.1.32473.3.2.4.1", 3)},
      {"matrix status (10)", hubs, {"1.3.6.1.2.1.16.6.1.1.6.1"}, true},
      {"matrix pages (11)", hubs, {"1.3.6.1.4.1.32473.1.2.7.1.3"}},
  };
  const std::vector<Group> jobs = {
      {"identification (3)", agents, {"1.3.6.1.2.1.1.2.0"}, true},
      {"chassis (5, 9)", std::vector<std::string>(hubs.begin(), hubs.end()), {"1.3.6.1.4.1.32473.4"}},
      {"chassis (5, 9)", {switches.back()}, {"1.3.6.1.4.1.32473.4"}},
  };
  bool ok = true;
  const long long p0 = UdpDatagrams();
  double peerReq = 0, peerJobs = 0;
  for (const Group& g : requests) peerReq += RunGroup(g, conf, &ok);
  for (const Group& g : jobs) peerJobs += RunGroup(g, conf, &ok);
  const long long theirs = UdpDatagrams() - p0;
  bench::Run({"bash", sim, "stop", "--run", run});

  double tReq = 0, tJobs = 0;
  std::printf("%-28s %10s %8s\n", "step", "seconds", "asked");
  for (const auto& [step, s] : g_steps) {
    const bool job = step == 3 || step == 5 || step == 9;
    const double t = job ? s.jobs : (s.last > s.first ? s.last - s.first : 0);
    (job ? tJobs : tReq) += t;
    std::printf("  step %-2d %-19s %10.3f %8d\n", step, job ? "(jobs)" : "(requests)", t, s.count);
  }
  std::printf("whole time            : %8.3f s (the rest is the 500 ms schedule: %.3f s)\n", whole, whole - tReq - tJobs);
  std::printf("T_req                 : %8.3f s   peer %8.3f s%s\n", tReq, peerReq, ok ? "" : " (a peer run failed)");
  std::printf("T_jobs                : %8.3f s   peer %8.3f s\n", tJobs, peerJobs);
  std::printf("datagrams             : %8lld     peer %8lld\n", ours, theirs);
  std::printf("our CPU               : %8.3f s   (T_req + T_jobs %.3f s)\n", cpu, tReq + tJobs);
  if (rc) return rc;
  const bool goals = tReq <= peerReq && tJobs <= peerJobs && ours * 4 <= theirs && cpu * 4 <= tReq + tJobs;
  std::printf("goals %s\n", goals ? "met" : "missed");
  return goals ? 0 : 2;
}
