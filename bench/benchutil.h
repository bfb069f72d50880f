// Timing and child-process helpers shared by the whole-process benchmarks:
// wall time, CPU time of this process or of its waited-for children, peak
// memory, running a command (never through a shell) to its end and reading
// what a net-snmp tool printed, and where a benchmark keeps its files and
// its own peer.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// User + system time of RUSAGE_SELF or RUSAGE_CHILDREN.
inline double Cpu(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

inline double UserCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return Seconds(u.ru_utime);
}

// The peak resident memory of this process so far, in megabytes.
inline double PeakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

inline double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs the command and waits for it: its exit status, -1 when it could not
// start or did not exit. With `out`, what it writes on standard output goes
// to that file (replaced).
inline int Run(const std::vector<std::string>& args, const std::string& out = "") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!out.empty()) posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bindings a net-snmp tool printed with -On into `file` (".OID = value"
// lines): OID (without the leading dot) -> value. With `under`, only the
// OIDs below it, keyed by what follows it (a column's row indexes).
inline std::map<std::string, std::string> Bindings(const std::string& file, const std::string& under = "") {
  std::map<std::string, std::string> out;
  std::ifstream in(file);
  const std::string prefix = under.empty() ? "" : under + ".";
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find(" = ");
    if (line.empty() || line[0] != '.' || eq == std::string::npos) continue;
    const std::string oid = line.substr(1, eq - 1);
    if (oid.compare(0, prefix.size(), prefix) != 0) continue;
    out[oid.substr(prefix.size())] = line.substr(eq + 3);
  }
  return out;
}

// A fresh directory from `name`, a mkdtemp template, in the system's
// temporary directory ($TMPDIR, else /tmp); empty when it cannot be made.
inline std::string MakeTempDir(const std::string& name) {
  std::error_code ec;
  std::string tmpl = (std::filesystem::temp_directory_path(ec) / name).string();
  return !ec && mkdtemp(tmpl.data()) ? tmpl : std::string();
}

#if defined(CORVAN_BENCH_PEER_PORT) && defined(CORVAN_BENCH_RUN_DIR)
// The UDP port of the peer this benchmark starts itself: CORVAN_BENCH_PORT
// when set (for a second run beside this one), else the build tree's
// (bench/CMakeLists.txt, CORVAN_BENCH_PORT_BASE).
inline int PeerPort() {
  const char* p = std::getenv("CORVAN_BENCH_PORT");
  return p && *p ? std::atoi(p) : CORVAN_BENCH_PEER_PORT;
}

// The peer's run directory: this benchmark's own, in the build tree.
inline std::string RunDir() { return CORVAN_BENCH_RUN_DIR; }
#endif

}  // namespace bench
