// Table walks through the translator beside net-snmp's snmpwalk -v1 of the
// same tables on the walk lab agent of the simulated network
// (sim/devices/walklab.txt, 127.0.0.12):
//   - one column of 10,000 rows: the counter column of simBigTable (rows of
//     4 bytes);
//   - a table of five columns of 2,000 rows, simWideTable: ours asks for
//     whole rows (five objects per get-next, rows of 48 bytes), snmpwalk
//     walks the entry column by column.
// Ours: one walk block with a 16 KB rows area, submitted again after each
// status 58 until the walk ends. Theirs: snmpwalk as a child process.
// Prints wall time and client CPU time (user + system; for snmpwalk the
// child's) for both, the ratios, and checks that both read the same values.
//
// The benchmark starts its own simulated network (sim/simnet.sh, run
// directory in the build tree, port CORVAN_BENCH_PORT_BASE + 3 (16173) unless
// CORVAN_BENCH_PORT says otherwise)
// and stops it at the end. Usage: xltr_walk_bench [rounds]
#include "bench/benchutil.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/corvan.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/window.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"

extern char** environ;

namespace {

constexpr WORD kArea = 16384;
int g_port = 0;

constexpr const char* kTemplates = R"([service 1]
# simBigCount: rows of 4 bytes; the index at 0, the row count at 4
header request=walk part=8 bindings=1
walk data=4 size=4 row=4
table oid=1.3.6.1.4.1.32473.1.99.4.1.2 type=counter data=0 size=4
index type=integer data=0 size=4

[service 2]
# simWideTable, whole rows of 48 bytes: index, counter, gauge, name, ticks
header request=walk part=8 bindings=5
walk data=4 size=4 row=48
table oid=1.3.6.1.4.1.32473.1.99.7.1.1 type=integer data=0 size=4
index type=integer data=0 size=4
table oid=1.3.6.1.4.1.32473.1.99.7.1.2 type=counter data=4 size=4
index type=integer data=0 size=4
table oid=1.3.6.1.4.1.32473.1.99.7.1.3 type=gauge data=8 size=4
index type=integer data=0 size=4
table oid=1.3.6.1.4.1.32473.1.99.7.1.4 type=text data=12 size=32
index type=integer data=0 size=4
table oid=1.3.6.1.4.1.32473.1.99.7.1.5 type=ticks data=44 size=4
index type=integer data=0 size=4
)";

// One walk of the benchmark: the service, its row size, its columns (the
// value texts of a row, in column order) and what snmpwalk walks.
struct Table {
  const char* name;
  WORD service;
  std::size_t row_size;
  std::size_t rows;
  std::size_t columns;
  std::function<std::vector<std::string>(const BYTE* row)> texts;
  const char* oid;
};

const Table kTables[] = {
    {"simBigTable, one column of 10,000 rows", 1, 4, 10000, 1,
     [](const BYTE* r) { return std::vector<std::string>{std::to_string(le::rd32(r, 0))}; },
     "1.3.6.1.4.1.32473.1.99.4.1.2"},
    {"simWideTable, five columns of 2,000 rows", 2, 48, 2000, 5,
     [](const BYTE* r) {
       return std::vector<std::string>{std::to_string(le::rd32(r, 0)), std::to_string(le::rd32(r, 4)),
                                       std::to_string(le::rd32(r, 8)), reinterpret_cast<const char*>(r + 12),
                                       std::to_string(le::rd32(r, 44))};
     },
     "1.3.6.1.4.1.32473.1.99.7.1"},
};

struct Result {
  double seconds = 0, cpu = 0;
  std::vector<std::string> values;  // column by column
  int passes = 0;
  bool ok = false;
};

// ---- Ours -------------------------------------------------------------------------

HGLOBAL g_reply_block;
bool g_replied = false;

LRESULT ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_XLTR_REPLY) return DefWindowProc(h, m, w, l);
  g_reply_block = HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))};
  g_replied = true;
  return 0;
}

Result RunOurs(HWND reply, const Table& t) {
  Result r;
  constexpr std::size_t kPart = 8;
  HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(xltrreq::kShortHeader + kPart + kArea));
  {
    win::GlobalLockGuard g(h);
    g.data()[0] = xltrreq::kShortFormat;
    auto q = XLTRREQ::Over(g);
    q->SetReplyWindow(reply);
    q->SetTag(1);
    q->SetService(t.service);
    q->SetKind(xltrreq::kKindRequest);
    q->SetTimeout(5000);
    q->SetHasData(1);
    q->SetDataSize(kArea);
    const BYTE addr[NETADDR_SIZE] = {NETADDR_IP, 127, 0, 0, 12};
    std::memcpy(q->Dest().data(), addr, NETADDR_SIZE);
    q->SetCommunity("public");
  }
  std::vector<std::vector<std::string>> rows;
  rows.reserve(t.rows);
  const double t0 = bench::Now(), c0 = bench::Cpu(RUSAGE_SELF);
  for (;;) {
    g_replied = false;
    if (iXltrSubmit(h) != 0) break;
    if (!win::PumpUntil([] { return g_replied; }, 60000)) break;
    h = g_reply_block;
    ++r.passes;
    win::GlobalLockGuard g(h);
    auto q = XLTRREQ::Over(g);
    const BYTE* part = g.data() + xltrreq::kShortHeader;
    const DWORD n = le::rd32(part, 4);
    for (DWORD i = 0; i < n; ++i) rows.push_back(t.texts(part + kPart + t.row_size * i));
    if (q->Status() == 0) r.ok = true;
    if (q->Status() != xltrstatus::kWalkFull) break;
  }
  r.seconds = bench::Now() - t0;
  r.cpu = bench::Cpu(RUSAGE_SELF) - c0;
  GlobalFree(h);
  for (std::size_t c = 0; c < t.columns; ++c)
    for (const auto& row : rows) r.values.push_back(c < row.size() ? row[c] : "");
  return r;
}

// ---- Theirs -----------------------------------------------------------------------

Result RunTheirs(const std::string& conf, const Table& t) {
  Result r;
  const std::string out = conf + "/walk.out";
  const std::string cmd = "SNMPCONFPATH='" + conf + "' MIBS= snmpwalk -v1 -c public -On -OQ -Ot -t 5 127.0.0.12:" +
                          std::to_string(g_port) + " " + t.oid + " > '" + out + "'";
  const double t0 = bench::Now(), c0 = bench::Cpu(RUSAGE_CHILDREN);
  // The shell's own CPU is counted too; it is small beside 10,000 requests.
  r.ok = bench::Run({"/bin/sh", "-c", cmd}) == 0;
  r.seconds = bench::Now() - t0;
  r.cpu = bench::Cpu(RUSAGE_CHILDREN) - c0;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    std::string v = line.substr(eq + 3);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    r.values.push_back(v);
  }
  r.passes = 1;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 1;
  g_port = bench::PeerPort();
  const std::string run = bench::RunDir();
  const std::string sim = std::string(CORVAN_SOURCE_DIR) + "/sim/simnet.sh";
  if (bench::Run({"bash", sim, "start", "--run", run, "--port", std::to_string(g_port), "walklab"}) != 0) {
    std::fprintf(stderr, "xltr_walk_bench: the simulated network did not start\n");
    return 1;
  }
  const std::string dir = run + "/bench-suite";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/corvan.ini") << "[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" << g_port << "\n";
  std::ofstream(dir + "/rondel.tpl") << kTemplates;
  setenv("CORVAN_DIR", dir.c_str(), 1);
  suite::RegisterBuiltinModules();

  WNDCLASS wc;
  wc.lpfnWndProc = ReplyProc;
  wc.lpszClassName = "XltrWalkBenchReply";
  RegisterClass(&wc);
  HWND reply = CreateWindow("XltrWalkBenchReply", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  HWND xltr;
  int rc = 0;
  if (iXltrInit(HINSTANCE{}, reply, "XltrWalkBench", nullptr, 0, 0, &xltr, HGLOBAL{}) != 0) {
    std::fprintf(stderr, "xltr_walk_bench: the translator did not start\n");
    rc = 1;
  }
  for (int k = 0; k < rounds && rc == 0; ++k) {
    for (const Table& t : kTables) {
      const Result ours = RunOurs(reply, t);
      const Result theirs = RunTheirs(run + "/client", t);
      std::printf("round %d, %s: %zu values\n", k + 1, t.name, ours.values.size());
      std::printf("  translator : %7.3f s wall, %7.3f s CPU, %d passes%s\n", ours.seconds, ours.cpu, ours.passes,
                  ours.ok ? "" : " (did not end in success)");
      std::printf("  snmpwalk   : %7.3f s wall, %7.3f s CPU%s\n", theirs.seconds, theirs.cpu,
                  theirs.ok ? "" : " (failed)");
      std::printf("  ratio ours/theirs: wall %.2f, CPU %.2f\n", theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0,
                  theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0);
      if (ours.values.size() != t.rows * t.columns || ours.values != theirs.values) {
        std::printf("  the values differ: %zu against %zu\n", ours.values.size(), theirs.values.size());
        rc = 1;
      }
    }
  }
  iXltrDestroy();
  DestroyWindow(reply);
  win::PumpMessages();
  bench::Run({"bash", sim, "stop", "--run", run});
  return rc;
}
