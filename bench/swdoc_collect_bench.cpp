// The switch document's collection beside net-snmp's snmpwalk -v1 of the
// same two tables, in the same run: korvel on the simulated switch
// (127.0.0.11, null host) collects its topology table (4 rows) and its
// show-nodes table (601 rows), from Validate to the end of
// OnCollectionDone (device table, trunks, classification against the
// device store, the statistics pop-up and the graphs); snmpwalk walks
// swTopoTable and swShowNodesTable, one child process each. Prints the wall
// time of both and checks that korvel held every row, as many rows of each
// table as snmpwalk read, and took at most 1.5 times snmpwalk's wall time;
// the exit status is 1 when a collection is incomplete or the two differ,
// 2 when the target is missed.
//
// The benchmark starts its own simulated network (sim/simnet.sh, run
// directory in the build tree, port CORVAN_BENCH_PORT_BASE + 5 (16175) unless
// CORVAN_BENCH_PORT says otherwise)
// and stops it at the end. Usage: swdoc_collect_bench [rounds]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "bench/benchsuite.h"
#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/flomen.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "korvel/korvel.h"
#include "korvel/mainfrm.h"
#include "korvel/resources.h"
#include "korvel/swdoc.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "platform/afx/app.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/nullhost.h"
#include "snmp/xltr.h"

namespace {

int g_port = 0;
constexpr const char* kTopoTable = "1.3.6.1.4.1.32473.1.2.1";
constexpr const char* kNodesTable = "1.3.6.1.4.1.32473.1.2.4";

bool Idle() { return snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0; }

CSwitchViewDoc* Doc() { return static_cast<CSwitchViewDoc*>(korvel::Docs().sw); }

// The document's nodes of one kind over all its ports: the MACs of the
// show-nodes rows (devent::wMacCount), the agent addresses of the
// topology rows (devent::wAddrCount).
int Nodes(le::Field count) {
  int n = 0;
  for (int i = 0; i < Doc()->EntryCount(); ++i) n += static_cast<int>(le::get(Doc()->Entry(i), count));
  return n;
}

// korvel started on the switch, up to its first complete collection.
bool StartKorvel(CKorvelApp* app) {
  app->m_lpCmdLine = "-n127.0.0.11";
  if (!app->InitInstance()) return false;
  auto* frame = static_cast<CMainFrame*>(app->m_pMainWnd);
  for (int i = 0; i < 60 && frame->m_nTrunkComplete < 1; ++i) {
    win::PumpUntil(Idle, 8000);
    if (frame->m_nTrunkComplete < 1) win::AdvanceClock(500);
  }
  return win::PumpUntil([] { return Doc() && Doc()->m_dwPopup != 0; }, 20000);
}

struct Timing {
  double seconds = 0;
  int entries = 0, macs = 0;
  int topoRows = 0, nodeRows = 0;  // the rows of each table
  bool ok = false;
};

Timing RunOurs() {
  Timing t;
  const double t0 = bench::Now();
  Doc()->Validate(0);
  t.ok = win::PumpUntil([] { return Doc()->m_dwPopup != 0; }, 60000);
  t.seconds = bench::Now() - t0;
  t.entries = Doc()->EntryCount();
  t.macs = Nodes(devent::wMacCount);
  t.topoRows = Nodes(devent::wAddrCount);
  t.nodeRows = t.macs;
  return t;
}

// The rows of a table that snmpwalk printed: its distinct row indexes over
// all its columns.
int Rows(const std::string& file, const std::string& table) {
  std::set<std::string> rows;
  for (const auto& [column_index, value] : bench::Bindings(file, table + ".1"))
    rows.insert(column_index.substr(column_index.find('.') + 1));
  return static_cast<int>(rows.size());
}

// snmpwalk with the run directory's client settings (RUN/client), a file
// of output per table.
Timing RunTheirs(const std::string& run) {
  Timing t;
  setenv("SNMPCONFPATH", (run + "/client").c_str(), 1);
  setenv("MIBS", "", 1);
  const double t0 = bench::Now();
  t.ok = true;
  for (const char* table : {kTopoTable, kNodesTable}) {
    const std::string out = run + "/walk-" + table + ".out";
    t.ok = t.ok && bench::Run({"snmpwalk", "-v1", "-c", "public", "-On", "-t", "5",
                               "127.0.0.11:" + std::to_string(g_port), table},
                              out) == 0;
  }
  t.seconds = bench::Now() - t0;
  t.topoRows = Rows(run + "/walk-" + kTopoTable + ".out", kTopoTable);
  t.nodeRows = Rows(run + "/walk-" + kNodesTable + ".out", kNodesTable);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  g_port = bench::PeerPort();
  const std::string src = CORVAN_SOURCE_DIR;
  const std::string run = bench::RunDir();
  const std::string sim = src + "/sim/simnet.sh";
  if (bench::Run({"bash", sim, "start", "--run", run, "--port", std::to_string(g_port)}) != 0) {
    std::fprintf(stderr, "swdoc_collect_bench: the simulated network did not start\n");
    return 1;
  }
  // A suite directory with the shipped files and the switch in the store.
  const std::string dir = run + "/bench-suite";
  if (!bench::MakeSuite("swdoc_collect_bench", src, dir, g_port,
                        {"profiles.ini", "lvgil.ini", "lexbank.ini", "korvel.ini", "recorder.ini"}))
    return 1;
  {
    plenor::Db db;
    plenor::Device d;
    bTextToAddr(&d.addr, "127.0.0.11");
    d.name = "sw24-lab";
    d.read_community = "public";
    d.write_community = "private";
    d.timeout_ms = 3000;
    DWORD key = 0;
    if (db.Open(plenor::DbPath()) != PL_OK || db.Add(d, &key) != PL_OK) {
      std::fprintf(stderr, "swdoc_collect_bench: the device store could not be written\n");
      return 1;
    }
  }
  const HINSTANCE instance = korvel::RegisterProgramResources();
  win::TheNullHost().Reset();
  win::UseManualClock(1000);
  int rc = 0;
  {
    CKorvelApp app;
    app.m_hInstance = instance;
    vSetUtilInstance(instance);
    if (!StartKorvel(&app)) {
      std::fprintf(stderr, "swdoc_collect_bench: korvel did not collect the switch\n");
      rc = 1;
    }
    for (int k = 0; k < rounds && rc == 0; ++k) {
      const Timing ours = RunOurs();
      const Timing theirs = RunTheirs(run);
      std::printf("round %d: %d ports, %d nodes\n", k + 1, ours.entries, ours.macs);
      std::printf("  switch document : %7.3f s wall%s\n", ours.seconds, ours.ok ? "" : " (did not complete)");
      std::printf("  snmpwalk x 2    : %7.3f s wall%s\n", theirs.seconds, theirs.ok ? "" : " (failed)");
      const double wall = theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0;
      std::printf("  ratio ours/theirs: wall %.2f (target at most 1.5)\n", wall);
      if (!ours.ok || ours.entries != 22 || ours.macs != 601) {
        std::printf("  the collection is incomplete\n");
        rc = 1;
      } else if (!theirs.ok || ours.topoRows != theirs.topoRows || ours.nodeRows != theirs.nodeRows) {
        std::printf("  korvel and snmpwalk differ: topology %d against %d rows, show nodes %d against %d\n",
                    ours.topoRows, theirs.topoRows, ours.nodeRows, theirs.nodeRows);
        rc = 1;
      } else if (wall > 1.5) {
        std::printf("  the target is missed\n");
        rc = 2;
      }
    }
    if (CWnd* main = app.m_pMainWnd) {
      main->PostMessage(WM_CLOSE);
      win::PumpMessages();
      app.m_pMainWnd = nullptr;
    }
    app.ExitInstance();
  }
  win::UseRealClock();
  bench::Run({"bash", sim, "stop", "--run", run});
  return rc;
}
