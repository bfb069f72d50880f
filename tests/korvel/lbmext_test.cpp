// The load balance analysis on small domains whose topology engine data
// (domain port rows, station entries, traffic matrix pages) the test fills,
// driven as the manager drives it: a matrix every 20 s on the manual clock,
// then balancing and the recommendation. Every domain of the table is
// worked out by hand in its comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <bit>
#include <vector>

#include "korvel/lbmblk.h"
#include "korvel/lbmext.h"
#include "korvel/lbmextimpl.h"
#include "korvel/maputil.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "tests/korvel/korveltest.h"

// The engine's blocks, filled as its steps leave them.
struct VtAccess {
  static void Alloc(CVlanTopoEng& e, WORD ports) {
    e.m_wPorts = ports;
    e.m_hRows = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(ports) * vtrow::kSize);
    e.m_hPages = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(ports) * vtpage::kSize);
    e.m_pPages = static_cast<BYTE*>(lpLockBlock(e.m_hPages));
  }
};

namespace {

using korveltest::KorvelFixture;

// Stations are letters: a lower-case one an ordinary station, an upper-case
// one a device of the maker (vendor prefix 0A 1B 2C).
std::vector<BYTE> Mac(char c) {
  if (c >= 'A' && c <= 'Z') return {0x0A, 0x1B, 0x2C, 0, 0, static_cast<BYTE>(c)};
  return {0x02, 0, 0, 0, 0, static_cast<BYTE>(c)};
}
std::string Key(char c) {
  char k[13] = {};
  vMacToHex(Mac(c).data(), k);
  return k;
}

struct PortSpec {
  std::string stations;  // station entries of the port
  WORD hubs = 1;         // hub agents on its segment
  WORD nodes = 0;        // nodes the switch itself saw on it
  WORD speed = 1;
  bool matrix = true;    // its segment has a matrix agent
  std::string ignored{};  // further entries flagged -1 (the engine's other entries of a MAC)
};

// A conversation at `util` percent, seen in the matrices of `ports`.
struct Conv {
  char src, dst;
  float util;
  std::vector<WORD> ports;
};

struct Cell {
  WORD a, b;
  BYTE code;
  float traffic;
};

struct Row {
  char station;
  WORD home, to;
  DWORD priority;
};

// Matrix rows: source, destination, octets.
using MatrixRows = std::vector<std::tuple<std::vector<BYTE>, std::vector<BYTE>, DWORD>>;

// Octets a conversation adds in 20 s at `util` percent of 10 Mb/s.
DWORD Octets(float util) { return static_cast<DWORD>(std::lround(util * 250000.0)); }

class TestHost : public ILbmHost {
 public:
  BOOL PumpMessages(DWORD ms) override {
    EXPECT_EQ(ms, 20000u);
    ++pumps;
    return stopAfter < 0 || pumps <= stopAfter;
  }
  void LbmBox(UINT id) override { boxes.push_back(id); }
  void EnterPhase(WORD p) override { phases.push_back(p); }
  WORD Phase() const override { return phase; }
  float Threshold() const override { return threshold; }

  int pumps = 0;
  int stopAfter = -1;
  std::vector<UINT> boxes;
  std::vector<WORD> phases;
  WORD phase = 2;
  float threshold = 1.0f;
};

class LbmAnalysis : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    win::UseManualClock(0);
  }
  void TearDown() override {
    analysis_.reset();
    engine_.reset();
    KorvelFixture::TearDown();
  }

  // The engine data of a domain.
  void Domain(const std::vector<PortSpec>& ports) {
    ports_ = ports;
    engine_ = std::make_unique<CVlanTopoEng>();
    VtAccess::Alloc(*engine_, static_cast<WORD>(ports.size()));
    win::GlobalLockGuard rows(engine_->PortRows());
    for (std::size_t p = 0; p < ports.size(); ++p) {
      BYTE* r = rows.data() + p * vtrow::kSize;
      le::put(r, vtrow::wSlot, 1);
      le::put(r, vtrow::wPort, static_cast<DWORD>(p + 1));
      le::put(r, vtrow::wHubAgents, ports[p].hubs);
      le::put(r, vtrow::wNodes, ports[p].nodes);
      le::put(r, vtrow::wSpeed, ports[p].speed);
      le::put(r, vtrow::wSegmentFound, ports[p].hubs ? 1 : 0);
      const std::string st = ports[p].stations + ports[p].ignored;
      if (!st.empty()) {
        const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(st.size() * vtstation::kSize));
        win::GlobalLockGuard g(h);
        for (std::size_t i = 0; i < st.size(); ++i) {
          BYTE* s = g.data() + i * vtstation::kSize;
          std::memcpy(s, Mac(st[i]).data(), 6);
          if (ports[p].hubs) {
            NETADDR hub{};
            bTextToAddr(&hub, ("127.0.0." + std::to_string(30 + p)).c_str());
            corvan::WriteAddr(s, vtstation::hub.offset, hub);
          }
          le::put(s, vtstation::wSlot, 2);
          le::put(s, vtstation::wPort, static_cast<DWORD>(i + 1));
          le::put(s, vtstation::wGroup, 1);
          if (i >= ports[p].stations.size()) le::put(s, vtstation::wPlace, 0xFFFF);
        }
        le::put(r, vtrow::wStations, static_cast<DWORD>(st.size()));
        le::put(r, vtrow::hStations, h.raw());
      }
      BYTE* pg = engine_->PageTable() + p * vtpage::kSize;
      NETADDR seg{};
      bTextToAddr(&seg, ("127.0.0." + std::to_string(50 + p)).c_str());
      corvan::WriteAddr(pg, vtpage::segAgent.offset, seg);
      le::put(pg, vtpage::wSegment, static_cast<DWORD>(p + 3));
    }
  }

  // Replaces port p's matrix page by rows (source, destination, octets);
  // no rows: the walk got nothing.
  void Page(WORD p, const MatrixRows& rows) {
    BYTE* pg = engine_->PageTable() + p * vtpage::kSize;
    vFreeBlock(HGLOBAL{le::rd16(pg, vtpage::kHandlesAt)});
    le::wr16(pg, vtpage::kHandlesAt, 0);
    le::wr16(pg, vtpage::kCountsAt, 0);
    le::put(pg, vtpage::wTotal, 0);
    if (rows.empty()) return;
    const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(rows.size() * 24));
    win::GlobalLockGuard g(h);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      BYTE* r = g.data() + i * 24;
      std::memcpy(r, std::get<0>(rows[i]).data(), 6);
      std::memcpy(r + 6, std::get<1>(rows[i]).data(), 6);
      le::wr32(r, 12, std::get<2>(rows[i]) / 64);
      le::wr32(r, 16, std::get<2>(rows[i]));
    }
    le::wr16(pg, vtpage::kHandlesAt, h.raw());
    le::wr16(pg, vtpage::kCountsAt, static_cast<WORD>(rows.size()));
    le::put(pg, vtpage::wTotal, static_cast<DWORD>(rows.size()));
  }

  // The matrices of sample i (every 20 s): each conversation's counter has
  // grown by its rate since the last.
  void Matrices(const std::vector<Conv>& convs, int i) {
    for (WORD p = 0; p < ports_.size(); ++p) {
      MatrixRows rows;
      for (const Conv& c : convs)
        if (std::find(c.ports.begin(), c.ports.end(), p) != c.ports.end())
          rows.emplace_back(Mac(c.src), Mac(c.dst), 1000 + static_cast<DWORD>(i) * Octets(c.util));
      if (ports_[p].matrix) Page(p, rows);
    }
  }

  void NewAnalysis() {
    analysis_ = std::make_unique<CLbmAnalysis>(*engine_, static_cast<WORD>(ports_.size()), host_);
    ASSERT_TRUE(analysis_->bReady());
  }
  // One good reply as the manager takes it.
  void Reply() {
    ASSERT_TRUE(analysis_->bMatrixHasRows());
    analysis_->UpdateConversations();
    EXPECT_TRUE(analysis_->Recompute(CLbmAnalysis::kHome));
  }
  // `samples` matrices 20 s apart, then the end of analysis.
  void Analyse(const std::vector<Conv>& convs, int samples = 2) {
    NewAnalysis();
    for (int i = 0; i < samples; ++i) {
      if (i) win::AdvanceClock(20000);
      Matrices(convs, i);
      Reply();
    }
    ASSERT_TRUE(analysis_->SnapshotPreTraffic());
  }
  // Phases 5, 8 and 6.
  void BalanceAndRecommend() {
    host_.phase = 5;
    analysis_->FormGroups();
    analysis_->Balance();
    EXPECT_EQ(host_.phases, std::vector<WORD>{8});
    host_.phase = 6;
    analysis_->BuildRecommendation();
  }

  static Cell CellOf(HGLOBAL info, WORD a, WORD b) {
    win::GlobalLockGuard g(info);
    const WORD n = static_cast<WORD>(le::get(g.data(), lbmblk::wPorts));
    win::GlobalLockGuard s(HGLOBAL{static_cast<WORD>(le::get(g.data(), lbmblk::hStatus))});
    win::GlobalLockGuard t(HGLOBAL{static_cast<WORD>(le::get(g.data(), lbmblk::hTraffic))});
    win::GlobalLockGuard t2(HGLOBAL{static_cast<WORD>(le::get(g.data(), lbmblk::hTraffic2))});
    const std::size_t i = std::size_t{a} * n + b;
    const float v = le::rdf32(t.data(), i * 4);
    EXPECT_EQ(le::rd32(t.data(), i * 4), le::rd32(t2.data(), i * 4)) << "both traffic matrices";
    return {a, b, s.data()[i], v};
  }
  void ExpectCells(HGLOBAL info, const std::vector<Cell>& cells, const char* what) {
    for (const Cell& c : cells)
      for (const auto& [x, y] : {std::pair{c.a, c.b}, std::pair{c.b, c.a}}) {
        const Cell got = CellOf(info, x, y);
        EXPECT_EQ(got.code, c.code) << what << " (" << x << ", " << y << ")";
        EXPECT_NEAR(got.traffic, c.traffic, 1e-5) << what << " (" << x << ", " << y << ")";
      }
  }
  std::vector<float> Utils() {
    std::vector<float> u;
    for (WORD p = 0; p < ports_.size(); ++p) {
      float v = -1;
      analysis_->SegmentUtil(p, v);
      u.push_back(v);
    }
    return u;
  }
  // The recommendation rows, checked against the engine data; in row order.
  std::vector<Row> Rows() {
    std::vector<Row> out;
    win::GlobalLockGuard g(analysis_->hRecommend());
    EXPECT_EQ(analysis_->RecommendCount() == 0, !analysis_->hRecommend());
    for (WORD i = 0; i < analysis_->RecommendCount(); ++i) {
      const BYTE* r = g.data() + i * lbmblk::kRecommendSize;
      const char station = static_cast<char>(r[5]);
      EXPECT_EQ(std::vector<BYTE>(r, r + 6), Mac(station));
      const WORD home = static_cast<WORD>(le::get(r, lbmblk::wHomePort));
      const WORD to = static_cast<WORD>(le::get(r, lbmblk::wNewPort));
      // The station entry as the engine gave it.
      const std::size_t at = ports_[home].stations.find(station);
      EXPECT_EQ(le::get(r, vtstation::wPort), at + 1);
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(r, vtstation::hub.offset)), "127.0.0." + std::to_string(30 + home));
      // The new port's segment.
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(r, lbmblk::newAgent.offset)), "127.0.0." + std::to_string(50 + to));
      EXPECT_EQ(le::get(r, lbmblk::wAttachment), to + 3u);
      out.push_back({station, home, to, le::get(r, lbmblk::dwPriority)});
    }
    return out;
  }

  TestHost host_;
  std::vector<PortSpec> ports_;
  std::unique_ptr<CVlanTopoEng> engine_;
  std::unique_ptr<CLbmAnalysis> analysis_;
};

constexpr BYTE C = lbmblk::kComputed, U = lbmblk::kUnconnected, NA = lbmblk::kNotAvailable, LB = lbmblk::kLowerBound;

struct HandCase {
  const char* name;
  std::vector<PortSpec> ports;
  std::vector<Conv> convs;
  float threshold;
  std::vector<float> before, after;  // segment utilisations
  std::vector<Cell> pre, post;       // cells of the two snapshots
  std::vector<Row> rows;             // by station
};

// Utilisation of a segment: each station's conversations summed once (both
// roles), less the conversations within the segment counted from the
// source's side only (they were counted twice). Cell (a, b), a != b: the
// traffic of the source side's stations with the other side's; (a, a): the
// conversations within the segment. The cells of a pair hold what the
// later row of the computation, (b, a) with b > a, found.
const HandCase kHandCases[] = {
    // Ports 0 {a b c}, 1 {d e}. Port 0: a 5 (a>b 4, a>c 1), b 4, c 4 (a>c 1,
    // c>d 3) = 13, less a>b and a>c 5: 8. Port 1: d 4 (c>d 3, d>e 1), e 1 = 5,
    // less d>e 1: 4. Threshold 1: difference 4, amount 1.5, target 6.5.
    // Moving to the quieter port: a (with port 0 5, port 1 0) and b (4, 0)
    // stay, c (1 with port 0, 3 with port 1) moves: port 0 {a b}: 9 - 4 = 5
    // <= 6.5, stop; port 1 {d e c}: 4 + 1 + 4 = 9 less c>d 3 and d>e 1: 5.
    // Moving back: d (all 4 with anyone, 0 with port 0), e, c (1 of 4) stay.
    // 5 and 5 are balanced. c's total 4.0: 400000 >> 10 = 390, priority 400.
    {"one station moves",
     {{"abc"}, {"de"}},
     {{'a', 'b', 4.0f, {0}}, {'a', 'c', 1.0f, {0}}, {'c', 'd', 3.0f, {0, 1}}, {'d', 'e', 1.0f, {1}}},
     1.0f,
     {8.0f, 4.0f},
     {5.0f, 5.0f},
     {{0, 0, C, 5.0f}, {1, 1, C, 1.0f}, {0, 1, C, 3.0f}},
     {{0, 0, C, 4.0f}, {1, 1, C, 4.0f}, {0, 1, C, 1.0f}},
     {{'c', 0, 1, 400}}},
    // Counters that do not move: no conversation has traffic, every cell
    // computed as 0, nothing to balance.
    {"no traffic",
     {{"ab"}, {"cd"}},
     {{'a', 'b', 0.0f, {0}}, {'a', 'c', 0.0f, {0, 1}}, {'c', 'd', 0.0f, {1}}},
     1.0f,
     {0.0f, 0.0f},
     {0.0f, 0.0f},
     {{0, 0, C, 0.0f}, {1, 1, C, 0.0f}, {0, 1, C, 0.0f}},
     {{0, 0, C, 0.0f}, {1, 1, C, 0.0f}, {0, 1, C, 0.0f}},
     {}},
    // Port 1 has a station the switch saw but no hub agent and no matrix: c
    // is never visible. One port with hub agents forms no group. Port 1's
    // diagonal: not available before (nothing passes the strict test); after,
    // c still on its home port passes the relaxed test, a lower bound of 0.
    // The cross cell from port 0's side: 0.
    {"one segment",
     {{"ab"}, {"c", 0, 1, 1, false}},
     {{'a', 'b', 2.0f, {0}}},
     1.0f,
     {2.0f, 0.0f},
     {2.0f, 0.0f},
     {{0, 0, C, 2.0f}, {1, 1, NA, 0.0f}, {0, 1, C, 0.0f}},
     {{0, 0, C, 2.0f}, {1, 1, LB, 0.0f}, {0, 1, C, 0.0f}},
     {}},
    // Three segments at 2.0 each, threshold 0.01: every pair is balanced.
    {"all equal",
     {{"ab"}, {"cd"}, {"ef"}},
     {{'a', 'b', 2.0f, {0}}, {'c', 'd', 2.0f, {1}}, {'e', 'f', 2.0f, {2}}},
     0.01f,
     {2.0f, 2.0f, 2.0f},
     {2.0f, 2.0f, 2.0f},
     {{0, 0, C, 2.0f}, {1, 1, C, 2.0f}, {2, 2, C, 2.0f}, {0, 1, C, 0.0f}, {0, 2, C, 0.0f}, {1, 2, C, 0.0f}},
     {{0, 0, C, 2.0f}, {1, 1, C, 2.0f}, {2, 2, C, 2.0f}, {0, 1, C, 0.0f}, {0, 2, C, 0.0f}, {1, 2, C, 0.0f}},
     {}},
    // z is behind no domain port: a's 4.0 with it counts in port 0's
    // utilisation and in no cell. Port 0: a 4, b 1, c 3 = 8, less b>c 1: 7;
    // port 1: d 2. Amount (5 - 1) / 2 = 2, target 5. Moving to the quieter
    // port: a (0 and 0) and b (1 and 0) stay, c (1 and 2) moves: port 0
    // {a b}: 5 <= 5, stop. Port 1 {d c}: 2 + 3 less c>d 2: 3. Moving back: d
    // (2 with anyone, 0 with port 0), c (1 of 3) stay. 5 against 3: amount
    // 0.5, target 4.5 by candidates: a (0 conversations within port 0, and
    // its only traffic with neither port) and b (0) in map order; b, the
    // first from the end with traffic with either port (1 with port 1) and
    // at most 1.2 x 0.5, moves: port 0 {a} 4 <= 4.5; port 1 {d c b} 2 + 3 + 1
    // less c>d 2, b>c 1: 3; 4 against 3 is still unbalanced but a is no
    // candidate. b: 1.0, 100000 >> 10 = 97, priority 100; c: 3.0, 292, 300.
    {"a talker behind no port",
     {{"abc"}, {"d"}},
     {{'a', 'z', 4.0f, {0}}, {'b', 'c', 1.0f, {0}}, {'c', 'd', 2.0f, {0, 1}}},
     1.0f,
     {7.0f, 2.0f},
     {4.0f, 3.0f},
     {{0, 0, C, 1.0f}, {1, 1, C, 0.0f}, {0, 1, C, 2.0f}},
     {{0, 0, C, 0.0f}, {1, 1, C, 3.0f}, {0, 1, C, 0.0f}},
     {{'b', 0, 1, 100}, {'c', 0, 1, 300}}},
    // An empty port without hub agents or switch-seen stations is
    // unconnected; one with a hub agent (or a node the switch saw) is not
    // available. Port 2 is both empty and unconnected: its cells say so.
    {"empty ports",
     {{"ab"}, {"", 1, 0}, {"", 0, 0}, {"", 0, 2}},
     {{'a', 'b', 1.0f, {0}}},
     5.0f,
     {1.0f, 0.0f, 0.0f, 0.0f},
     {1.0f, 0.0f, 0.0f, 0.0f},
     {{0, 0, C, 1.0f}, {0, 1, NA, 0.0f}, {1, 1, NA, 0.0f}, {0, 2, U, 0.0f}, {1, 2, U, 0.0f}, {2, 2, U, 0.0f},
      {0, 3, NA, 0.0f}, {2, 3, U, 0.0f}, {3, 3, NA, 0.0f}},
     {{0, 0, C, 1.0f}, {0, 1, NA, 0.0f}, {1, 1, NA, 0.0f}, {0, 2, U, 0.0f}, {1, 2, U, 0.0f}, {2, 2, U, 0.0f},
      {0, 3, NA, 0.0f}, {2, 3, U, 0.0f}, {3, 3, NA, 0.0f}},
     {}},
    // Ports 0 {K a b}, 1 {c d}, 2 {e f} of speed 1 and 3 {g h} of speed 2,
    // the busiest, alone in its class: never balanced. K is the maker's.
    // Port 0: K 5 (K>d 3, b>K 2), a 3 (a>d 2, a>b 1), b 3.5 (a>b, b>K, c>b
    // 0.5) = 11.5 less a>b, b>K 3: 8.5. Port 1: c 0.5, d 5 = 5.5. Port 2: 2.
    // Pair (0, 1): amount (3 - 1) / 2 = 1, target 7.5. To the quieter port:
    // K would move (3 with port 1, 2 with port 0) but stays; a (2 against 1)
    // moves: port 0 {K b} 8.5 less b>K 2 = 6.5, stop. Back: c's only traffic
    // is with b on port 0: it returns there; d (3 of 5) and a (1 of 3) stay.
    // Again to the quieter port (target 5.5): b (2.5 against 1) and c (0.5
    // against 0) stay. Port 0 {K b c} 6.5, port 1 {d a} 5 + 3 less a>d 2 = 6:
    // balanced. Pair (0, 2): 6.5 against 2, amount 1.75, target 4.75; no
    // station prefers port 2; candidates b (2 conversations within port 0,
    // 2.5) and c (1, 0.5): from the end c, 0.5 <= 1.2 x 1.75, moves; port 0
    // {K b} still 6.5 (c>b stays b's), port 2 {e f c} 2.5; none prefers port
    // 2. Candidates b (1: b>K, 2.0): 2.0 <= 1.2 x 1.75, moves: port 0 {K} 5,
    // above 4.75, but K stays; port 2 {e f c b} 2 + 2 + 0.5 + 3.5 less e>f,
    // c>b: 5.5, now the busier: done. Pair (1, 2): 6 against 5.5, balanced.
    // Cell (0, 1) from port 1's side: c 0.5 and d 5 with port 0 before; d's
    // 3 with K after.
    // Priorities: a 3.0 -> 300, b 3.5 (350000 >> 10 = 341) -> 400, c 0.5
    // (48) -> 50.
    {"a group of three",
     {{"Kab"}, {"cd"}, {"ef"}, {"gh", 1, 0, 2}},
     {{'K', 'd', 3.0f, {0, 1}},
      {'b', 'K', 2.0f, {0}},
      {'a', 'd', 2.0f, {0, 1}},
      {'a', 'b', 1.0f, {0}},
      {'c', 'b', 0.5f, {0, 1}},
      {'e', 'f', 2.0f, {2}},
      {'g', 'h', 9.0f, {3}}},
     1.0f,
     {8.5f, 5.5f, 2.0f, 9.0f},
     {5.0f, 6.0f, 5.5f, 9.0f},
     {{0, 0, C, 3.0f}, {1, 1, C, 0.0f}, {2, 2, C, 2.0f}, {3, 3, C, 9.0f}, {0, 1, C, 5.5f}, {0, 3, C, 0.0f}},
     {{0, 0, C, 0.0f}, {1, 1, C, 2.0f}, {2, 2, C, 2.5f}, {3, 3, C, 9.0f}, {0, 1, C, 3.0f}, {0, 3, C, 0.0f}},
     {{'a', 0, 1, 300}, {'b', 0, 2, 400}, {'c', 1, 2, 50}}},
};

TEST_F(LbmAnalysis, HandWorkedDomains) {
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(c.name);
    host_ = TestHost{};
    host_.threshold = c.threshold;
    Domain(c.ports);
    Analyse(c.convs);
    EXPECT_EQ(Utils(), c.before);
    ExpectCells(analysis_->hPreTraffic(), c.pre, "before");
    BalanceAndRecommend();
    EXPECT_EQ(Utils(), c.after);
    ExpectCells(analysis_->hPostTraffic(), c.post, "after");
    ExpectCells(analysis_->hBalInfo(), c.post, "live");
    // Every cell holds, bit for bit, what the pair computation gives from
    // the pair's later row.
    for (WORD a = 0; a < c.ports.size(); ++a)
      for (WORD b = a; b < c.ports.size(); ++b)
        for (const auto& [info, placement] : {std::pair{analysis_->hPreTraffic(), CLbmAnalysis::kHome},
                                              std::pair{analysis_->hPostTraffic(), CLbmAnalysis::kCurrent}}) {
          float t = -1;
          const BYTE code = analysis_->PortPairTraffic(b, a, t, placement);
          const Cell cell = CellOf(info, a, b);
          EXPECT_EQ(cell.code, code) << a << ", " << b;
          EXPECT_EQ(std::bit_cast<DWORD>(cell.traffic), std::bit_cast<DWORD>(t)) << a << ", " << b;
        }
    std::vector<Row> rows = Rows();
    // Rows come in the order of the stations' map: by bucket.
    for (std::size_t i = 1; i < rows.size(); ++i)
      EXPECT_LT(CStrMap::Bucket(Key(rows[i - 1].station).c_str()), CStrMap::Bucket(Key(rows[i].station).c_str()));
    std::sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.station < y.station; });
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].station, c.rows[i].station);
      EXPECT_EQ(rows[i].home, c.rows[i].home) << rows[i].station;
      EXPECT_EQ(rows[i].to, c.rows[i].to) << rows[i].station;
      EXPECT_EQ(rows[i].priority, c.rows[i].priority) << rows[i].station;
    }
    EXPECT_TRUE(host_.boxes.empty());
    analysis_.reset();
    engine_.reset();
  }
}

// One conversation a>b on port 0, its counter read at the given seconds
// after the previous matrix (-1 octets: port 0's walk got nothing), beside
// port 1's steady c>d at 1.0. The mean is a's traffic and port 0's
// utilisation (counted once although both ends are on the segment).
TEST_F(LbmAnalysis, ConversationUtilisation) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, long>> samples;  // seconds since the last, octets
    float mean;
  } cases[] = {
      {"500 octets in 20 s", {{0, 1000}, {20, 1500}}, 0.002f},
      {"the first matrix is a baseline", {{0, 1000}}, 0.0f},
      {"a counter that fell is the new baseline", {{0, 1000}, {20, 1500}, {20, 400}, {20, 900}}, 0.002f},
      {"a missed matrix: the delta over the time it spans", {{0, 1000}, {20, -1}, {20, 2000}}, 0.002f},
      {"deltas averaged", {{0, 1000}, {20, 1500}, {20, 3000}}, 0.004f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_ = TestHost{};
    Domain({{"ab"}, {"cd"}});
    NewAnalysis();
    DWORD steady = 1000;
    for (const auto& [secs, octets] : c.samples) {
      win::AdvanceClock(static_cast<std::uint64_t>(secs) * 1000);
      if (octets >= 0)
        Page(0, {{Mac('a'), Mac('b'), static_cast<DWORD>(octets)}});
      else
        Page(0, {});
      steady += Octets(1.0f) * static_cast<DWORD>(secs) / 20;
      Page(1, {{Mac('c'), Mac('d'), steady}});
      Reply();
    }
    EXPECT_NEAR(analysis_->TrafficWith(Key('a').c_str(), nullptr, 0), c.mean, 1e-7);
    EXPECT_NEAR(analysis_->TotalTraffic(Key('b').c_str(), CLbmAnalysis::kAsDest), c.mean, 1e-7);
    EXPECT_EQ(analysis_->TotalTraffic(Key('b').c_str(), CLbmAnalysis::kAsSource), 0.0f);
    float u = -1;
    EXPECT_EQ(analysis_->SegmentUtil(0, u), lbmblk::kComputed);
    EXPECT_NEAR(u, c.mean, 1e-7);
    const Cell diag = CellOf(analysis_->hBalInfo(), 0, 0);
    EXPECT_NEAR(diag.traffic, c.mean, 1e-7);
    if (c.samples.size() > 1) {
      EXPECT_NEAR(CellOf(analysis_->hBalInfo(), 1, 1).traffic, 1.0f, 1e-6);
    }
    analysis_.reset();
    engine_.reset();
  }
}

// A station talking to itself is both ends of one conversation: counted once.
TEST_F(LbmAnalysis, StationTalkingToItself) {
  Domain({{"ab"}, {"c"}});
  Analyse({{'a', 'a', 2.0f, {0}}, {'a', 'b', 1.0f, {0}}, {'c', 'c', 0.5f, {1}}});
  EXPECT_EQ(analysis_->TotalTraffic(Key('a').c_str(), CLbmAnalysis::kAll), 3.0f);
  EXPECT_EQ(analysis_->TrafficWith(Key('a').c_str(), nullptr, 0), 5.0f);  // a>a from either role
  EXPECT_EQ(Utils(), (std::vector<float>{3.0f, 0.5f}));
}

// An entry flagged -1 (a MAC the engine found on another port too) places
// no station: c stays port 1's only, so a>c crosses the switch.
TEST_F(LbmAnalysis, EntriesFlaggedIgnoredPlaceNoStation) {
  Domain({{"ab", 1, 0, 1, true, "c"}, {"cd"}});
  Analyse({{'a', 'c', 2.0f, {0, 1}}, {'c', 'd', 1.0f, {1}}});
  EXPECT_EQ(analysis_->PortOf(Key('c').c_str(), CLbmAnalysis::kHome), 1);
  EXPECT_EQ(Utils(), (std::vector<float>{2.0f, 3.0f}));
  ExpectCells(analysis_->hBalInfo(), {{0, 0, C, 0.0f}, {1, 1, C, 1.0f}, {0, 1, C, 2.0f}}, "cells");
}

// The pre-traffic snapshot keeps its values while the live block moves on;
// taking it again copies into the same block.
TEST_F(LbmAnalysis, SnapshotIndependentOfLiveBlock) {
  Domain({{"ab"}, {"cd"}});
  Analyse({{'a', 'b', 2.0f, {0}}, {'c', 'd', 1.0f, {1}}});
  const HGLOBAL pre = analysis_->hPreTraffic();
  ASSERT_TRUE(pre);
  EXPECT_NE(pre, analysis_->hBalInfo());
  win::AdvanceClock(20000);
  Page(0, {{Mac('a'), Mac('b'), 1000 + Octets(2.0f) + Octets(4.0f)}});
  Page(1, {{Mac('c'), Mac('d'), 1000 + 2 * Octets(1.0f)}});
  Reply();
  EXPECT_EQ(CellOf(analysis_->hBalInfo(), 0, 0).traffic, 3.0f);  // mean of 2 and 4
  EXPECT_EQ(CellOf(pre, 0, 0).traffic, 2.0f);
  ASSERT_TRUE(analysis_->SnapshotPreTraffic());
  EXPECT_EQ(analysis_->hPreTraffic(), pre);
  EXPECT_EQ(CellOf(pre, 0, 0).traffic, 3.0f);
}

// Port 1's first walks fail: its stations are not visible and its cells
// not available; once its matrices come they count, and c and d stay
// where they are.
TEST_F(LbmAnalysis, PortWhoseFirstWalkFailed) {
  Domain({{"ab"}, {"cd"}});
  NewAnalysis();
  for (int i = 0; i < 4; ++i) {
    if (i) win::AdvanceClock(20000);
    Page(0, {{Mac('a'), Mac('b'), 1000 + static_cast<DWORD>(i) * Octets(2.0f)}});
    if (i < 2)
      Page(1, {});
    else
      Page(1, {{Mac('c'), Mac('d'), 1000 + static_cast<DWORD>(i) * Octets(1.0f)}});
    Reply();
    if (i == 1) {
      EXPECT_EQ(CellOf(analysis_->hBalInfo(), 1, 1).code, lbmblk::kNotAvailable);
      EXPECT_EQ(CellOf(analysis_->hBalInfo(), 0, 1).code, lbmblk::kComputed);  // port 0's side
    }
  }
  ExpectCells(analysis_->hBalInfo(), {{0, 0, C, 2.0f}, {1, 1, C, 1.0f}, {0, 1, C, 0.0f}}, "with port 1's data");
  EXPECT_EQ(Utils(), (std::vector<float>{2.0f, 1.0f}));
  EXPECT_EQ(analysis_->PortOf(Key('c').c_str(), CLbmAnalysis::kHome), 1);
  EXPECT_EQ(analysis_->PortOf(Key('c').c_str(), CLbmAnalysis::kCurrent), 1);
}

// More conversations than the store (47,000) or a port's map (22,700)
// holds: the rest are skipped, LV-010 once in the run, and what was kept
// goes on being measured.
TEST_F(LbmAnalysis, FullConversationStore) {
  struct Case {
    const char* name;
    WORD ports;
    int perPort;
  } cases[] = {{"the store", 3, 16000}, {"a port's map", 1, 23000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_ = TestHost{};
    std::vector<PortSpec> ports(c.ports, PortSpec{"ab"});
    Domain(ports);
    NewAnalysis();
    for (int i = 0; i < 2; ++i) {
      if (i) win::AdvanceClock(20000);
      for (WORD p = 0; p < c.ports; ++p) {
        MatrixRows rows;
        rows.emplace_back(Mac('a'), Mac('b'), 1000 + static_cast<DWORD>(i) * Octets(1.0f));
        for (int k = 0; k < c.perPort; ++k)
          rows.emplace_back(std::vector<BYTE>{2, 1, static_cast<BYTE>(p), static_cast<BYTE>(k >> 8), static_cast<BYTE>(k), 0},
                            std::vector<BYTE>{2, 2, 0, 0, 0, 1}, 1000 + static_cast<DWORD>(i) * 500);
        Page(p, rows);
      }
      Reply();
    }
    EXPECT_EQ(host_.boxes, std::vector<UINT>{IDS_LV010});
    // a>b, the first row of each page, was taken before the store filled.
    EXPECT_EQ(CellOf(analysis_->hBalInfo(), 0, 0).traffic, 1.0f);
    analysis_.reset();
    engine_.reset();
  }
}

TEST_F(LbmAnalysis, Priorities) {
  // A total whose scaled value shifted right by 10 bits is u.
  auto total = [](DWORD u) { return static_cast<float>((u * 1024.0 + 512.0) / 100000.0); };
  const std::pair<float, DWORD> cases[] = {
      {0.3f, 30},          {0.005f, 1},          {0.0f, 1},           {total(9), 10},       {total(10), 20},
      {total(99), 100},    {total(100), 200},    {total(999), 1000},  {total(1000), 2000},  {total(123456), 124000},
      {1e30f, 4195000},  // saturated at 4294967295 before the shift
  };
  for (const auto& [t, priority] : cases) EXPECT_EQ(CLbmAnalysis::Priority(t), priority) << t;
}

// Groups by speed class from the speed values the port configuration gives
// (in Mbit/s; 1 for a port without a configuration row): 10 Mbit/s ports
// with hub agents form class 1, 100 Mbit/s class 2, other speeds and ports
// without hub agents stay out, and a class of one port is no group.
TEST_F(LbmAnalysis, GroupsBySpeedClass) {
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, WORD>> ports;  // (speed, hub agents)
    std::vector<WORD> groups;
    WORD count;
  } cases[] = {
      {"10 and 100 Mbit/s", {{10, 1}, {100, 1}, {10, 2}, {100, 1}}, {1, 2, 1, 2}, 2},
      {"no configuration row counts as 10 Mbit/s", {{1, 1}, {10, 1}, {100, 1}}, {1, 1, 0}, 1},
      {"another speed, no hub agent", {{1000, 1}, {10, 0}, {10, 1}, {10, 1}}, {0, 0, 1, 1}, 1},
      {"only 100 Mbit/s", {{100, 1}, {100, 1}}, {1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PortSpec> ports;
    for (const auto& [speed, hubs] : c.ports) {
      PortSpec p;
      p.stations = std::string(1, static_cast<char>('a' + ports.size()));
      p.hubs = hubs;
      p.speed = speed;
      ports.push_back(p);
    }
    Domain(ports);
    NewAnalysis();
    analysis_->FormGroups();
    win::GlobalLockGuard g(analysis_->hGroups());
    ASSERT_TRUE(g);
    std::vector<WORD> groups;
    for (std::size_t p = 0; p < ports.size(); ++p) groups.push_back(le::rd16(g.data(), lbmx::grp::kGroupAt + 2 * p));
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(le::get(g.data(), lbmx::grp::wGroups), c.count);
  }
}

// Releasing frees every working block, the station lists too, and keeps the
// results: the three balance information blocks and the rows; the emptied
// maps keep only their control and bucket blocks.
TEST_F(LbmAnalysis, ReleaseKeepsOnlyTheResults) {
  const HandCase& c = kHandCases[0];
  host_.threshold = c.threshold;
  Domain(c.ports);
  std::vector<HGLOBAL> before;
  for (const win::BlockInfo& b : win::GlobalBlocks()) before.push_back(b.handle);
  Analyse(c.convs);
  BalanceAndRecommend();
  analysis_->Release();
  std::vector<HGLOBAL> results{analysis_->hRecommend()};
  for (HGLOBAL info : {analysis_->hBalInfo(), analysis_->hPreTraffic(), analysis_->hPostTraffic()}) {
    results.push_back(info);
    win::GlobalLockGuard g(info);
    for (le::Field f : {lbmblk::hStatus, lbmblk::hTraffic, lbmblk::hTraffic2})
      results.push_back(HGLOBAL{static_cast<WORD>(le::get(g.data(), f))});
  }
  for (WORD p = 0; p < 2; ++p) results.push_back(HGLOBAL{le::rd16(engine_->PageTable() + p * vtpage::kSize, vtpage::kHandlesAt)});
  int mapBlocks = 0;
  for (const win::BlockInfo& b : win::GlobalBlocks()) {
    if (std::find(before.begin(), before.end(), b.handle) != before.end()) continue;
    if (std::find(results.begin(), results.end(), b.handle) != results.end()) continue;
    if (b.file.find("maputil") != std::string::npos && (b.size == maputil::kMapControlSize || b.size == maputil::kMapTableSize)) {
      ++mapBlocks;
      continue;
    }
    ADD_FAILURE() << "left after the release: " << b.file << ":" << b.line << ", " << b.size << " bytes";
  }
  EXPECT_EQ(mapBlocks, 7 * 2);
  EXPECT_EQ(analysis_->hGroups(), HGLOBAL{});
  ExpectCells(analysis_->hPostTraffic(), c.post, "after release");
  ASSERT_EQ(Rows().size(), 1u);
  // A late call after the release does nothing.
  analysis_->UpdateConversations();
  EXPECT_FALSE(analysis_->Recompute(CLbmAnalysis::kCurrent));
}

// A stop asked for while balancing pumps: nothing more moves, the phase
// still ends.
TEST_F(LbmAnalysis, StopWhileBalancing) {
  const HandCase& c = kHandCases[0];
  host_.threshold = c.threshold;
  Domain(c.ports);
  Analyse(c.convs);
  host_.stopAfter = host_.pumps;
  BalanceAndRecommend();
  EXPECT_EQ(analysis_->RecommendCount(), 0);
  EXPECT_EQ(analysis_->PortOf(Key('c').c_str(), CLbmAnalysis::kCurrent), 0);
  ExpectCells(analysis_->hPreTraffic(), c.pre, "the snapshot of analysis");
}

}  // namespace
