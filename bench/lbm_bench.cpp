// The load balance analysis on the largest domain it takes: 128 ports of
// one speed class, 39 stations behind each (4,992 in all) and 46,976
// conversations (the store holds 47,000), each port's segment at its own
// utilisation from 1 % to 20 %, a third of its conversations with the next
// port's segment. The engine data is laid out as the topology engine leaves
// it; the default analysis's 30 samples advance each pair by its rate x 60 s
// on the manual clock; then balancing and the recommendation.
//
// Printed: the CPU of the 30 samples (and of the slowest one), of balancing,
// of the recommendation, the peak memory. Given the time of one analysis
// request's collection (T_collect, seconds, from the topology benchmark's
// step 11) in CORVAN_LBM_T_COLLECT, the goals are checked: one sample's
// processing at most 10 % of T_collect, the 30 samples and balancing
// together at most half of 30 x T_collect. Exit status 2 when a goal is
// missed, 1 when the run went wrong.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "include/builtins.h"
#include "korvel/lbmblk.h"
#include "korvel/lbmext.h"
#include "korvel/resources.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"

struct VtAccess {
  static void Alloc(CVlanTopoEng& e, WORD ports) {
    e.m_wPorts = ports;
    e.m_hRows = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(ports) * vtrow::kSize);
    e.m_hPages = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(ports) * vtpage::kSize);
    e.m_pPages = static_cast<BYTE*>(lpLockBlock(e.m_hPages));
  }
};

namespace {

constexpr WORD kPorts = 128;
constexpr int kStations = 39;   // per port
constexpr int kInternal = 233;  // conversations within a segment
constexpr int kCross = 67;      // with the next port's segment
constexpr int kSamples = 30;
constexpr double kIntervalSecs = 60;

class Host : public ILbmHost {
 public:
  BOOL PumpMessages(DWORD) override { return 1; }
  void LbmBox(UINT id) override { std::fprintf(stderr, "lbm_bench: box %u\n", id); ++boxes; }
  void EnterPhase(WORD p) override { lastPhase = p; }
  WORD Phase() const override { return phase; }
  float Threshold() const override { return 1.0f; }
  WORD phase = 2, lastPhase = 0;
  int boxes = 0;
};

void Mac(BYTE* out, int port, int station) {
  const BYTE m[6] = {0x02, 0x40, 0, static_cast<BYTE>(port), static_cast<BYTE>(station >> 8), static_cast<BYTE>(station)};
  std::memcpy(out, m, 6);
}

struct Pair {
  int srcPort, src, dstPort, dst;
  double octetsPerInterval;
};

// Each port's rows: its internal conversations and those with the ports
// before and after it.
std::vector<std::vector<const Pair*>> Layout(std::vector<Pair>& pairs) {
  for (int p = 0; p < kPorts; ++p) {
    const double util = 1.0 + 19.0 * p / (kPorts - 1);  // percent of the segment
    const double per = util / (kInternal + kCross + kCross);
    const double octets = per * kIntervalSecs / 8e-5;
    for (int k = 0; k < kInternal; ++k) {
      const int a = k % kStations, b = (a + 1 + k / kStations) % kStations;
      pairs.push_back({p, a, p, b, octets * (1 + k % 3) / 2});
    }
    for (int k = 0; k < kCross; ++k) pairs.push_back({p, k % kStations, (p + 1) % kPorts, (k * 7) % kStations, octets});
  }
  std::vector<std::vector<const Pair*>> rows(kPorts);
  for (const Pair& x : pairs) {
    rows[x.srcPort].push_back(&x);
    if (x.dstPort != x.srcPort) rows[x.dstPort].push_back(&x);
  }
  return rows;
}

void Fill(CVlanTopoEng& e) {
  VtAccess::Alloc(e, kPorts);
  win::GlobalLockGuard rows(e.PortRows());
  for (WORD p = 0; p < kPorts; ++p) {
    BYTE* r = rows.data() + p * vtrow::kSize;
    le::put(r, vtrow::wSlot, 1);
    le::put(r, vtrow::wPort, p + 1u);
    le::put(r, vtrow::wHubAgents, 1);
    le::put(r, vtrow::wSpeed, 1);
    le::put(r, vtrow::wSegmentFound, 1);
    const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, kStations * vtstation::kSize);
    win::GlobalLockGuard g(h);
    for (int s = 0; s < kStations; ++s) {
      BYTE* st = g.data() + s * vtstation::kSize;
      Mac(st, p, s);
      le::put(st, vtstation::wPort, static_cast<DWORD>(s + 1));
      le::put(st, vtstation::wGroup, 1);
    }
    le::put(r, vtrow::wStations, kStations);
    le::put(r, vtrow::hStations, h.raw());
  }
}

void Pages(CVlanTopoEng& e, const std::vector<std::vector<const Pair*>>& rows, int sample) {
  for (WORD p = 0; p < kPorts; ++p) {
    BYTE* pg = e.PageTable() + p * vtpage::kSize;
    HGLOBAL h{le::rd16(pg, vtpage::kHandlesAt)};
    if (!h) {
      h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(rows[p].size() * 24));
      le::wr16(pg, vtpage::kHandlesAt, h.raw());
      le::wr16(pg, vtpage::kCountsAt, static_cast<WORD>(rows[p].size()));
      le::put(pg, vtpage::wTotal, static_cast<DWORD>(rows[p].size()));
    }
    win::GlobalLockGuard g(h);
    for (std::size_t i = 0; i < rows[p].size(); ++i) {
      const Pair& x = *rows[p][i];
      BYTE* r = g.data() + i * 24;
      Mac(r, x.srcPort, x.src);
      Mac(r + 6, x.dstPort, x.dst);
      const DWORD octets = 1000 + static_cast<DWORD>(x.octetsPerInterval * sample);
      le::wr32(r, 12, octets / 64);
      le::wr32(r, 16, octets);
    }
  }
}

}  // namespace

int main() {
  suite::RegisterBuiltinModules();
  korvel::RegisterProgramResources();
  win::UseManualClock(0);
  std::vector<Pair> pairs;
  const auto rows = Layout(pairs);
  std::size_t records = 0;
  for (const auto& r : rows) records += r.size();
  auto* engine = new CVlanTopoEng;
  Fill(*engine);
  Host host;
  auto* analysis = new CLbmAnalysis(*engine, kPorts, host);
  if (!analysis->bReady()) return 1;

  double slowest = 0, samples = 0;
  for (int i = 0; i < kSamples; ++i) {
    if (i) win::AdvanceClock(static_cast<std::uint64_t>(kIntervalSecs * 1000));
    Pages(*engine, rows, i);
    const double t0 = bench::Cpu();
    analysis->UpdateConversations();
    analysis->Recompute(CLbmAnalysis::kHome);
    const double t = bench::Cpu() - t0;
    samples += t;
    if (t > slowest) slowest = t;
  }
  analysis->SnapshotPreTraffic();
  host.phase = 5;
  const double b0 = bench::Cpu();
  analysis->FormGroups();
  analysis->Balance();
  const double balancing = bench::Cpu() - b0;
  host.phase = 6;
  const double r0 = bench::Cpu();
  analysis->BuildRecommendation();
  const double recommending = bench::Cpu() - r0;

  std::printf("domain: %d ports, %d stations, %zu conversations\n", kPorts, kPorts * kStations, records);
  std::printf("30 samples: %.3f s CPU (slowest %.3f s)\n", samples, slowest);
  std::printf("balancing: %.3f s CPU; recommendation: %.3f s CPU, %u rows\n", balancing, recommending,
              analysis->RecommendCount());
  std::printf("peak memory: %.1f MB\n", bench::PeakRssMb());
  const bool ok = host.lastPhase == 8 && host.boxes == 0;
  delete analysis;
  delete engine;
  if (!ok) {
    std::fprintf(stderr, "lbm_bench: the run went wrong (phase %u, %d boxes)\n", host.lastPhase, host.boxes);
    return 1;
  }
  int status = 0;
  if (const char* tc = std::getenv("CORVAN_LBM_T_COLLECT")) {
    const double tcollect = std::atof(tc);
    std::printf("T_collect: %.3f s\n", tcollect);
    const bool one = slowest <= 0.1 * tcollect;
    const bool all = samples + balancing <= 0.5 * kSamples * tcollect;
    std::printf("goal one sample <= 10 %% of T_collect: %s\n", one ? "met" : "MISSED");
    std::printf("goal samples + balancing <= half of 30 x T_collect: %s\n", all ? "met" : "MISSED");
    if (!one || !all) status = 2;
  } else {
    std::printf("(no CORVAN_LBM_T_COLLECT: the goals are not checked)\n");
  }
  return status;
}
