// One poll of a 24-port statistics pop-up (FLOMEN.DLL) beside net-snmp's
// snmpget -v1 of the same variables: sysUpTime.0 and, for each of the 24
// interfaces of the simulated switch (127.0.0.11), ifSpeed, ifInOctets,
// ifOutOctets, ifInUcastPkts, ifInNUcastPkts and ifInErrors: 145 values.
// Ours: the pop-up's next poll, started by its timer on the manual clock
// and timed until its report (the answers are read in real time). Theirs:
// snmpget as child processes (two: it takes at most 128 names a run), its
// output into files of the run directory, each checked to hold a value for
// every name asked. Prints wall time and client CPU time (user + system;
// for snmpget the child's) per poll for both, and the ratios.
//
// The benchmark starts its own simulated network (sim/simnet.sh, run
// directory in the build tree, port CORVAN_BENCH_PORT_BASE + 4 (16174) unless
// CORVAN_BENCH_PORT says otherwise)
// and stops it at the end. Usage: flomen_poll_bench [polls]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "include/flomen.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/procinst.h"

namespace {

int g_port = 0;
int g_reports = 0;
int g_complete = 0;  // reports whose statistics block holds every value

BOOL Resp(DWORD, const BYTE* resp, WORD) {
  ++g_reports;
  win::GlobalLockGuard g(HGLOBAL{static_cast<WORD>(le::get(resp, popupresp::hStats))});
  if (g && le::get(g.data(), popupdata::wState) == popupdata::kStateRows) ++g_complete;
  return TRUE;
}

struct Timing {
  double seconds = 0, cpu = 0;
  bool ok = true;
};

Timing RunOurs(int polls) {
  Timing t;
  BYTE d[popupdesc::kSize] = {};
  le::put(d, popupdesc::dwCallback, MakeProcInstance(&Resp, HINSTANCE{}));
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.11");
  corvan::WriteAddr(d, popupdesc::addr.offset, a);
  le::put(d, popupdesc::wKind, POPUP_KIND_STATS);
  le::put(d, popupdesc::wTimeout, 5000);
  le::put_text(d, popupdesc::szReadCommunity, "public");
  le::put_text(d, popupdesc::szFile, "korvel.ini");
  le::put(d, popupdesc::wInterval, 1);
  win::UseManualClock(0);
  const DWORD h = dwCreatePopup(d, 0);
  if (flomen::IsRefused(h) || !win::PumpUntil([] { return g_reports == 1; }, 10000)) {
    std::fprintf(stderr, "flomen_poll_bench: the pop-up did not report (%08X)\n", static_cast<unsigned>(h));
    t.ok = false;
    return t;
  }
  const double t0 = bench::Now(), c0 = bench::Cpu(RUSAGE_SELF);
  for (int k = 0; k < polls && t.ok; ++k) {
    const int want = g_reports + 1;
    win::AdvanceClock(1000);  // the tick that starts the next poll
    t.ok = win::PumpUntil([want] { return g_reports >= want; }, 10000);
  }
  t.seconds = (bench::Now() - t0) / polls;
  t.cpu = (bench::Cpu(RUSAGE_SELF) - c0) / polls;
  if (g_complete != polls) {
    std::fprintf(stderr, "flomen_poll_bench: %d of %d polls had every value\n", g_complete, polls);
    t.ok = false;
  }
  vDestroyPopup(h);
  win::UseRealClock();
  return t;
}

// snmpget takes at most 128 names a run: two runs, of sysUpTime.0 and the
// counters of twelve ports each, one after the other; what they print goes
// to RUN/get-0.out and RUN/get-1.out.
Timing RunTheirs(const std::string& run, int polls) {
  std::vector<std::vector<std::string>> runs;
  for (int half = 0; half < 2; ++half) {
    std::vector<std::string> args{"snmpget", "-v1", "-c", "public", "-On", "-t", "5", "-r", "0",
                                  "127.0.0.11:" + std::to_string(g_port), "1.3.6.1.2.1.1.3.0"};
    for (int i = 1 + 12 * half; i <= 12 + 12 * half; ++i)
      for (int col : {5, 10, 16, 11, 12, 14})
        args.push_back("1.3.6.1.2.1.2.2.1." + std::to_string(col) + "." + std::to_string(i));
    runs.push_back(std::move(args));
  }
  setenv("SNMPCONFPATH", (run + "/client").c_str(), 1);
  setenv("MIBS", "", 1);
  Timing t;
  const double t0 = bench::Now(), c0 = bench::Cpu(RUSAGE_CHILDREN);
  for (int k = 0; k < polls && t.ok; ++k)
    for (std::size_t r = 0; r < runs.size(); ++r)
      t.ok = t.ok && bench::Run(runs[r], run + "/get-" + std::to_string(r) + ".out") == 0;
  t.seconds = (bench::Now() - t0) / polls;
  t.cpu = (bench::Cpu(RUSAGE_CHILDREN) - c0) / polls;
  // The last poll's answers: a value for every name asked.
  for (std::size_t r = 0; r < runs.size() && t.ok; ++r) {
    const auto got = bench::Bindings(run + "/get-" + std::to_string(r) + ".out");
    for (std::size_t i = 10; i < runs[r].size(); ++i)
      if (!got.count(runs[r][i])) {
        std::fprintf(stderr, "flomen_poll_bench: snmpget gave no value of %s\n", runs[r][i].c_str());
        t.ok = false;
        break;
      }
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  g_port = bench::PeerPort();
  const std::string run = bench::RunDir();
  const std::string sim = std::string(CORVAN_SOURCE_DIR) + "/sim/simnet.sh";
  if (bench::Run({"bash", sim, "start", "--run", run, "--port", std::to_string(g_port), "switch24"}) != 0) {
    std::fprintf(stderr, "flomen_poll_bench: the simulated network did not start\n");
    return 1;
  }
  const std::string dir = run + "/bench-suite";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/corvan.ini") << "[Velquist]\nAgentPort=" << g_port << "\n";
  std::filesystem::copy_file(std::string(CORVAN_SOURCE_DIR) + "/etc/korvel.ini", dir + "/korvel.ini",
                             std::filesystem::copy_options::overwrite_existing);
  setenv("CORVAN_DIR", dir.c_str(), 1);
  setenv("CORVAN_MIBS_DIR", (std::string(CORVAN_SOURCE_DIR) + "/mibs").c_str(), 1);

  const Timing ours = RunOurs(polls);
  const Timing theirs = RunTheirs(run, polls);
  int rc = ours.ok && theirs.ok ? 0 : 1;
  std::printf("one poll of 24 ports (145 values), mean of %d\n", polls);
  std::printf("  pop-up  : %8.3f ms wall, %8.3f ms CPU%s\n", ours.seconds * 1e3, ours.cpu * 1e3,
              ours.ok ? "" : " (failed)");
  std::printf("  snmpget : %8.3f ms wall, %8.3f ms CPU%s\n", theirs.seconds * 1e3, theirs.cpu * 1e3,
              theirs.ok ? "" : " (failed)");
  std::printf("  ratio ours/theirs: wall %.2f, CPU %.2f (goal: wall at most 1, CPU at most 0.5)\n",
              theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0, theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0);
  bench::Run({"bash", sim, "stop", "--run", run});
  return rc;
}
