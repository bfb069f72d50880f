// A column walk of 10,000 rows through the suite libraries' shared SNMP
// client (include/snmpcli.h) beside net-snmp's snmpwalk -v1 of the same
// column, in the same run: the counter column of simBigTable on the walk lab
// agent of the simulated network (sim/devices/walklab.txt, 127.0.0.12).
// Prints wall time and client CPU time (user + system; for snmpwalk the
// child's) of both and checks that both read the same 10,000 values and
// that ours takes no more wall time and at most half the CPU time; the exit
// status is 1 when the rows differ, 2 when a target is missed.
//
// The benchmark starts its own simulated network (sim/simnet.sh, run
// directory in the build tree, port CORVAN_BENCH_PORT_BASE + 4 (16174) unless
// CORVAN_BENCH_PORT says otherwise)
// and stops it at the end. Usage: snmpcli_walk_bench [rounds]
#include "bench/benchutil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/corvan.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"

namespace {

constexpr std::size_t kRows = 10000;
constexpr const char* kOid = "1.3.6.1.4.1.32473.1.99.4.1.2";
int g_port = 0;

struct Result {
  double seconds = 0, cpu = 0;
  std::vector<std::uint32_t> values;
  bool ok = false;
};

Result RunOurs() {
  Result r;
  snmpcli::Target target;
  bTextToAddr(&target.addr, "127.0.0.12");
  target.community = "public";
  target.timeout_ms = 5000;
  std::vector<std::uint32_t> column = {1, 3, 6, 1, 4, 1, 32473, 1, 99, 4, 1, 2};
  bool done = false;
  const double t0 = bench::Now(), c0 = bench::Cpu(RUSAGE_SELF);
  const snmpcli::Handle h = snmpcli::Walk(target, {column}, [&](const snmpcli::Result& res) {
    r.ok = res.status == snmpcli::Status::Ok;
    r.values.reserve(res.bindings.size());
    for (const auto& b : res.bindings) r.values.push_back(static_cast<std::uint32_t>(b.num));
    done = true;
  });
  if (h != 0) win::PumpUntil([&] { return done; }, 120000);
  r.seconds = bench::Now() - t0;
  r.cpu = bench::Cpu(RUSAGE_SELF) - c0;
  return r;
}

Result RunTheirs(const std::string& conf) {
  Result r;
  const std::string out = conf + "/walk.out";
  const std::string cmd = "SNMPCONFPATH='" + conf + "' MIBS= snmpwalk -v1 -c public -On -OQ -t 5 127.0.0.12:" +
                          std::to_string(g_port) + " " + kOid + " > '" + out + "'";
  const double t0 = bench::Now(), c0 = bench::Cpu(RUSAGE_CHILDREN);
  // The shell's own CPU is counted too; it is small beside 10,000 requests.
  r.ok = bench::Run({"/bin/sh", "-c", cmd}) == 0;
  r.seconds = bench::Now() - t0;
  r.cpu = bench::Cpu(RUSAGE_CHILDREN) - c0;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find(" = ");
    if (eq != std::string::npos) r.values.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(eq + 3))));
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
  g_port = bench::PeerPort();
  const std::string run = bench::RunDir();
  const std::string sim = std::string(CORVAN_SOURCE_DIR) + "/sim/simnet.sh";
  if (bench::Run({"bash", sim, "start", "--run", run, "--port", std::to_string(g_port), "walklab"}) != 0) {
    std::fprintf(stderr, "snmpcli_walk_bench: the simulated network did not start\n");
    return 1;
  }
  const std::string dir = run + "/bench-suite";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/corvan.ini") << "[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" << g_port << "\n";
  setenv("CORVAN_DIR", dir.c_str(), 1);
  suite::RegisterBuiltinModules();

  int rc = 0;
  for (int k = 0; k < rounds && rc != 1; ++k) {
    const Result ours = RunOurs();
    const Result theirs = RunTheirs(run + "/client");
    std::printf("round %d: %zu rows\n", k + 1, ours.values.size());
    std::printf("  shared client : %7.3f s wall, %7.3f s CPU%s\n", ours.seconds, ours.cpu,
                ours.ok ? "" : " (did not end in success)");
    std::printf("  snmpwalk      : %7.3f s wall, %7.3f s CPU%s\n", theirs.seconds, theirs.cpu,
                theirs.ok ? "" : " (failed)");
    const double wall = theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0;
    const double cpu = theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0;
    std::printf("  ratio ours/theirs: wall %.2f (target at most 1), CPU %.2f (target at most 0.5)\n", wall, cpu);
    if (ours.values.size() != kRows || ours.values != theirs.values) {
      std::printf("  the rows differ: %zu against %zu\n", ours.values.size(), theirs.values.size());
      rc = 1;
    } else if (wall > 1.0 || cpu > 0.5) {
      std::printf("  a target is missed\n");
      rc = 2;
    }
  }
  std::printf("open requests left: %zu\n", snmpcli::OpenRequests());
  bench::Run({"bash", sim, "stop", "--run", run});
  return rc;
}
