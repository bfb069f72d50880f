// The show-node table filled from the lab hub beside net-snmp's snmpwalk
// -v1 of the same table, in the same run: drelmax on the simulated q7 hub
// (127.0.0.21, null host) opens its Add/Modify dialog and has its show-node
// list read the lab hub (127.0.0.13, 2,000 nodes, several walk passes), from
// "Get Show Nodes" to the last row in the grid; snmpwalk walks
// q7CmSNodeTable in one child process. Prints the wall time of both and
// checks that the table held every node, the very nodes (slot, port, MAC)
// that snmpwalk read, and was no slower than snmpwalk; the exit status is 1
// when the table is incomplete or the two differ, 2 when it is slower.
//
// The benchmark starts its own simulated network (sim/simnet.sh, run
// directory in the build tree, port CORVAN_BENCH_PORT_BASE + 7 (16177) unless
// CORVAN_BENCH_PORT says otherwise)
// and stops it at the end. Usage: shownode_fill_bench [rounds]
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchsuite.h"
#include "bench/benchutil.h"
#include "drelmax/mainfrm.h"
#include "drelmax/resources.h"
#include "drelmax/secapp.h"
#include "drelmax/secfgdlg.h"
#include "drelmax/snodetbl.h"
#include "include/builtins.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/afx/app.h"
#include "platform/win/loop.h"
#include "platform/win/module.h"
#include "platform/win/nullhost.h"
#include "snmp/xltr.h"

namespace {

int g_port = 0;
constexpr const char* kNodesTable = "1.3.6.1.4.1.32473.2.2.1";
constexpr int kNodes = 2000;

bool Idle() { return snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0; }

struct Timing {
  double seconds = 0;
  int rows = 0;
  bool ok = false;
  std::vector<std::string> nodes;  // "slot.port.MAC", sorted
};

std::string HexDigits(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

Timing RunOurs(CSecureCfgDialog* dlg, const NETADDR& lab) {
  Timing t;
  CShowNodeTable* table = dlg->ShowNodes();
  const double t0 = bench::Now();
  table->Validate(&lab);
  t.ok = win::PumpUntil([table] { return table->RequestId() == 0; }, 60000);
  t.seconds = bench::Now() - t0;
  t.rows = table->RecordCount();
  BYTE rec[shownode::kSize];
  for (WORD r = 0; r < table->RecordCount(); ++r)
    if (table->Record(r, rec))
      t.nodes.push_back(std::to_string(le::get(rec, shownode::nSlot)) + "." + std::to_string(le::get(rec, shownode::nPort)) +
                        "." + HexDigits(std::string(le::get_text(rec, shownode::szMACAddr))));
  std::sort(t.nodes.begin(), t.nodes.end());
  return t;
}

// snmpwalk with the run directory's client settings (RUN/client); its
// rows from the MAC column's indexes (ifIndex.slot.port and the MAC's six
// numbers).
Timing RunTheirs(const std::string& run) {
  Timing t;
  setenv("SNMPCONFPATH", (run + "/client").c_str(), 1);
  setenv("MIBS", "", 1);
  const std::string out = run + "/walk.out";
  const double t0 = bench::Now();
  t.ok = bench::Run({"snmpwalk", "-v1", "-c", "public", "-On", "-t", "5", "127.0.0.13:" + std::to_string(g_port),
                     kNodesTable},
                    out) == 0;
  t.seconds = bench::Now() - t0;
  for (const auto& [index, value] : bench::Bindings(out, std::string(kNodesTable) + ".1.4")) {
    unsigned ifindex, slot, port, m[6];
    if (std::sscanf(index.c_str(), "%u.%u.%u.%u.%u.%u.%u.%u.%u", &ifindex, &slot, &port, &m[0], &m[1], &m[2], &m[3],
                    &m[4], &m[5]) != 9)
      continue;
    char mac[13];
    std::snprintf(mac, sizeof mac, "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    t.nodes.push_back(std::to_string(slot) + "." + std::to_string(port) + "." + mac);
  }
  std::sort(t.nodes.begin(), t.nodes.end());
  t.rows = static_cast<int>(t.nodes.size());
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  g_port = bench::PeerPort();
  const std::string src = CORVAN_SOURCE_DIR;
  const std::string run = bench::RunDir();
  const std::string sim = src + "/sim/simnet.sh";
  if (bench::Run({"bash", sim, "start", "--run", run, "--port", std::to_string(g_port), "hub21", "q7lab"}) != 0) {
    std::fprintf(stderr, "shownode_fill_bench: the simulated network did not start\n");
    return 1;
  }
  const std::string dir = run + "/bench-suite";
  if (!bench::MakeSuite("shownode_fill_bench", src, dir, g_port, {})) return 1;
  std::string error;
  if (mib::LoadShippedDefinitions(&error) != 0) {
    std::fprintf(stderr, "shownode_fill_bench: %s\n", error.c_str());
    return 1;
  }
  {
    plenor::Db db;
    plenor::Device d;
    bTextToAddr(&d.addr, "127.0.0.21");
    d.name = "hub21";
    d.read_community = "public";
    d.write_community = "private";
    d.timeout_ms = 3000;
    DWORD key = 0;
    if (db.Open(plenor::DbPath()) != PL_OK || db.Add(d, &key) != PL_OK) {
      std::fprintf(stderr, "shownode_fill_bench: the device store could not be written\n");
      return 1;
    }
  }
  const HINSTANCE instance = win::RegisterProgram("DRELMAX", drelmax::StringTable());
  drelmax::RegisterResources(instance);
  AfxSetResourceHandle(instance);
  win::TheNullHost().Reset();
  win::UseManualClock(1000);
  int rc = 0;
  {
    CSecureApp app;
    app.m_hInstance = instance;
    app.m_lpCmdLine = "-n127.0.0.21";
    app.InitInstance();
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    for (int i = 0; frame && i < 400 && !(frame->m_bReady && frame->m_nReadState == 1); ++i) {
      win::PumpUntil(Idle, 2000);
      win::AdvanceClock(100);
    }
    if (!frame || !frame->m_bReady) {
      std::fprintf(stderr, "shownode_fill_bench: drelmax did not read the hub\n");
      rc = 1;
    } else {
      BYTE entry[secentry::kSize] = {};
      le::put(entry, secentry::nEntryState, 1);
      auto* dlg = new CSecureCfgDialog(frame, &frame->m_addrTarget);
      dlg->StartEdit(frame->m_pDevCfg, frame->m_pProfile, entry, 0, 0, SC_MODE_ADD);
      win::PumpUntil([dlg] { return dlg->ShowNodes()->RequestId() == 0; }, 20000);
      NETADDR lab{};
      bTextToAddr(&lab, "127.0.0.13");
      for (int k = 0; k < rounds && rc == 0; ++k) {
        const Timing ours = RunOurs(dlg, lab);
        const Timing theirs = RunTheirs(run);
        std::printf("round %d: %d nodes\n", k + 1, ours.rows);
        std::printf("  show-node table : %7.3f s wall%s\n", ours.seconds, ours.ok ? "" : " (did not complete)");
        std::printf("  snmpwalk        : %7.3f s wall%s\n", theirs.seconds, theirs.ok ? "" : " (failed)");
        const double wall = theirs.seconds > 0 ? ours.seconds / theirs.seconds : 0;
        std::printf("  ratio ours/theirs: wall %.2f (target at most 1.0)\n", wall);
        if (!ours.ok || ours.rows != kNodes) {
          std::printf("  the table is incomplete\n");
          rc = 1;
        } else if (!theirs.ok || ours.nodes != theirs.nodes) {
          std::printf("  the table and snmpwalk differ: %zu nodes against %zu\n", ours.nodes.size(), theirs.nodes.size());
          rc = 1;
        } else if (wall > 1.0) {
          std::printf("  the target is missed\n");
          rc = 2;
        }
      }
      delete dlg;
    }
    if (CWnd* main = app.m_pMainWnd) {
      main->SendMessage(WM_CLOSE);
      win::PumpMessages();
      app.m_pMainWnd = nullptr;
    }
    app.ExitInstance();
  }
  win::UseRealClock();
  bench::Run({"bash", sim, "stop", "--run", run});
  return rc;
}
