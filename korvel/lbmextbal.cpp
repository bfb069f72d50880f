// Balancing: the port groups by speed class, the moves of stations on paper
// from the busier to the quieter segment of every unbalanced pair of a
// group, and the recommendation rows of the stations that moved.
#include <algorithm>
#include <cstring>
#include <vector>

#include "korvel/lbmext.h"
#include "korvel/lbmextimpl.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"

using namespace lbmx;

namespace {

// The vendor prefix of the maker's own hubs, agents and switches.
constexpr BYTE kOwnPrefix[3] = {0x0A, 0x1B, 0x2C};

// A longer candidate list is sorted only in its first 1024 entries. The rest keep the map's order
// behind them and cannot be picked in that round, since the search starts no deeper than
// kCandidatesLooked.
constexpr std::size_t kMaxCandidatesSorted = 1024;
constexpr std::size_t kCandidatesLooked = 50;

}  // namespace

// ---- The group block -------------------------------------------------------------------------------

namespace {
// Scope of one look at the group block.
struct GroupView {
  // The block stays locked while the view lives, so a pointer from data() must not be kept past
  // it. data() can be null, and each user tests it before touching the block.
  explicit GroupView(HGLOBAL h) : g(h) {}
  win::GlobalLockGuard g;
  BYTE* data() const { return g.data(); }
};
}  // namespace

// This can be const although it writes, because the figure lies in the block behind hGroups and
// not in a member. A port of kMaxPorts or above is dropped, as its float would fall outside the
// table.
void CLbmAnalysis::Impl::SetUtil(WORD port, float u) const {
  GroupView g(hGroups);
  if (g.data() && port < kMaxPorts) le::wrf32(g.data(), grp::kUtilAt + std::size_t{port} * 4, u);
}

void CLbmAnalysis::Impl::SetInternal(WORD port, float t) const {
  GroupView g(hGroups);
  if (g.data() && port < kMaxPorts) le::wrf32(g.data(), grp::kInternalAt + std::size_t{port} * 4, t);
}

// The flags form a square of WORDs with kMaxPorts to a row: pair (2, 5) is element 2 * kMaxPorts +
// 5. Nothing checks the range here, so both ports must be below kMaxPorts. Without the block a
// pair reads as not balanced.
bool CLbmAnalysis::Impl::Balanced(WORD x, WORD y) const {
  GroupView g(hGroups);
  return g.data() && le::rd16(g.data(), grp::kBalancedAt + (std::size_t{x} * kMaxPorts + y) * 2) != 0;
}

// Sets (x, y) but not (y, x). That is enough because Balance builds its port lists in ascending
// order and BalancePorts takes i before j, so a pair comes up the same way round in both passes.
void CLbmAnalysis::Impl::SetBalanced(WORD x, WORD y) const {
  GroupView g(hGroups);
  if (g.data()) le::wr16(g.data(), grp::kBalancedAt + (std::size_t{x} * kMaxPorts + y) * 2, 1);
}

namespace {

// A port's speed class from the speed value of its domain port row: the
// port configuration gives the speed in Mbit/s (10 or 100), a port without
// a configuration row has 1. 10 Mbit/s is class 1, 100 Mbit/s class 2;
// any other speed is in no class (0).
WORD SpeedClass(DWORD speed) {
  switch (speed) {
    case 1:
    case 10:
      return 1;
    case 2:
    case 100:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

void CLbmAnalysis::FormGroups() {
  Impl& m = *m_p;
  GroupView g(m.hGroups);
  if (m.released || !g.data()) return;
  BYTE* b = g.data();
  // All kMaxPorts entries are cleared, not just the first n, so no number of an earlier run
  // survives on a port.
  std::memset(b + grp::kGroupAt, 0, 2 * kMaxPorts);
  std::memset(b + grp::kGroupWordsAt, 0, 2 * kMaxPorts);
  le::put(b, grp::wGroups, 0);
  for (const WORD speed : {WORD{1}, WORD{2}}) {
    // The count in the block goes up only when a class has at least two members, so the numbers
    // have no gaps: with one port in class 1 and three in class 2, class 2 becomes group 1.
    const WORD number = static_cast<WORD>(le::get(b, grp::wGroups) + 1);
    WORD members = 0, last = 0;
    for (WORD p = 0; p < m.n; ++p) {
      BYTE row[vtrow::kSize];
      m.Row(p, row);
      if (SpeedClass(le::get(row, vtrow::wSpeed)) != speed || le::get(row, vtrow::wHubAgents) == 0) continue;
      if (le::rd16(b, grp::kGroupAt + 2 * p) != 0) continue;
      le::wr16(b, grp::kGroupAt + 2 * p, number);
      ++members;
      last = p;
    }
    if (members > 1)
      le::put(b, grp::wGroups, number);
    else if (members == 1)
      le::wr16(b, grp::kGroupAt + 2 * last, 0);
  }
}

// ---- Stations ----------------------------------------------------------------------------------------

bool CLbmAnalysis::Impl::IsMovable(const char* station) const {
  // A station without a kind entry passes the first test, but one without a node reference is
  // never movable. FillNodeRefs must therefore run before the first move.
  DWORD v = 0;
  if (mapStationKind.Lookup(station, v) && v == kKindOwn) return false;
  return mapNodeRef.Lookup(station, v) != 0;
}

bool CLbmAnalysis::Impl::IsVisible(const char* station) const {
  return Visible(station);
}

// Forgetting these two ports is enough. Another port's utilisation is the traffic of its own
// stations less what stays among them, and neither part depends on where this station is placed.
void CLbmAnalysis::Impl::MoveStation(const char* station, WORD from, WORD to) {
  cache.Forget(from);
  cache.Forget(to);
  // mapHome is left alone on purpose of the comparison in BuildRecommendation, which reports the
  // stations whose current port differs from their home port.
  mapCurrentPort.SetAt(station, to);
  if (from < n && currentAt[from]) currentAt[from]->RemoveKey(station);
  if (to < n && currentAt[to]) currentAt[to]->SetAt(station, to);
}

void CLbmAnalysis::Impl::FillStationKinds() {
  for (WORD p = 0; p < n; ++p) {
    const std::string st = Stations(p);
    for (std::size_t at = 0; at < st.size(); at += vtstation::kSize) {
      const BYTE* s = reinterpret_cast<const BYTE*>(st.data()) + at;
      if (static_cast<short>(le::get(s, vtstation::wPlace)) == -1) continue;
      const bool own = std::memcmp(s + vtstation::mac.offset, kOwnPrefix, 3) == 0;
      // The kind follows from the first three address bytes alone, so it does not change with the
      // placement, and Balance fills this map only while it is empty.
      mapStationKind.SetAt(MacKey(s + vtstation::mac.offset).c_str(), own ? kKindOwn : 0);
    }
  }
}

void CLbmAnalysis::Impl::FillNodeRefs() {
  for (WORD p = 0; p < n; ++p) {
    const std::string st = Stations(p);
    // The index counts ignored rows too, because BuildRecommendation multiplies it by the row size
    // to find the station in the same table again.
    for (std::size_t at = 0, i = 0; at < st.size(); at += vtstation::kSize, ++i) {
      const BYTE* s = reinterpret_cast<const BYTE*>(st.data()) + at;
      if (static_cast<short>(le::get(s, vtstation::wPlace)) == -1) continue;
      // The port goes into the low word and the row into the high word: row 5 of port 3 gives
      // 0x00050003. An address listed twice keeps its last place.
      mapNodeRef.SetAt(MacKey(s + vtstation::mac.offset).c_str(), MAKELONG(p, static_cast<WORD>(i)));
    }
  }
}

// ---- Measuring a pair ------------------------------------------------------------------------------

bool CLbmAnalysis::Impl::IsUnbalanced(WORD a, WORD b, WORD& busy, WORD& quiet, float& amount) const {
  // busy and quiet are set even when the answer is false; amount is written only when it is true.
  // Two equal loads make b the busy one.
  float ua = 0.0f, ub = 0.0f;
  SegmentUtil(a, ua);
  SegmentUtil(b, ub);
  SetUtil(a, ua);
  SetUtil(b, ub);
  float d = 0.0f;
  if (ua > ub) {
    busy = a, quiet = b, d = ua - ub;
  } else {
    busy = b, quiet = a, d = ub - ua;
  }
  const float threshold = host.Threshold();
  if (d < threshold) return false;
  // Half the excess is enough, as what leaves one side is expected on the other: with loads of 40
  // and 20 and a threshold of 10, moving 5 gives 35 and 25, just the threshold apart.
  amount = (d - threshold) * 0.5f;
  return true;
}

void CLbmAnalysis::Impl::Measure(WORD busy, WORD quiet, Move& m) const {
  PortPairTraffic(busy, busy, m.busyInternal, kCurrent);
  PortPairTraffic(quiet, quiet, m.quietInternal, kCurrent);
  SetInternal(busy, m.busyInternal);
  SetInternal(quiet, m.quietInternal);
  m.busyCode = SegmentUtil(busy, m.busyUtil);
  m.quietCode = SegmentUtil(quiet, m.quietUtil);
  // A target of 0 means not set yet, so the first measurement fixes it and later ones only update
  // what is left: from 40 with amount 5 the target is 35, and at 37 still is 2.
  if (m.target == 0.0f) m.target = m.busyUtil - m.amount;
  m.still = m.busyUtil - m.target;
}

// ---- Moves -------------------------------------------------------------------------------------------

WORD CLbmAnalysis::Impl::MoveToQuieter(WORD busy, WORD quiet, float amount) {
  Move m;
  m.amount = amount;
  Measure(busy, quiet, m);
  WORD moved = 0;
  if (busy >= n || quiet >= n || !currentAt[busy]) return 0;
  char key[kKeySize];
  CStrMap::POSITION pos = currentAt[busy]->GetStartPosition();
  while (pos) {
    DWORD v = 0;
    // The key is copied out and pos moves on before the station is taken from the very map being
    // walked.
    currentAt[busy]->GetNextAssoc(pos, key, v);
    if (!IsMovable(key) || !IsVisible(key)) continue;
    // A station with no traffic on its own segment moves at its first
    // traffic with the quieter one.
    const float ta = TrafficWith(key, currentAt[busy], false);
    const float tb = TrafficWith(key, currentAt[quiet], false);
    // The comparison is strict, so a station with equal traffic on both sides, or with none at
    // all, stays where it is.
    if (tb > ta) {
      MoveStation(key, busy, quiet);
      ++moved;
      Measure(busy, quiet, m);
      // With amount 0, when the difference just equals the threshold, there is no early stop and
      // the walk goes through the whole segment.
      if (m.amount != 0.0f && m.busyUtil <= m.target) break;
    }
  }
  return moved;
}

WORD CLbmAnalysis::Impl::MoveBack(WORD quiet, WORD busy) {
  Move m;
  Measure(quiet, busy, m);
  WORD moved = 0;
  if (busy >= n || quiet >= n || !currentAt[quiet]) return 0;
  char key[kKeySize];
  CStrMap::POSITION pos = currentAt[quiet]->GetStartPosition();
  while (pos) {
    DWORD v = 0;
    currentAt[quiet]->GetNextAssoc(pos, key, v);
    if (!IsMovable(key) || !IsVisible(key)) continue;
    const float total = TrafficWith(key, &mapCurrentPort, false);
    const float x = TrafficWith(key, currentAt[busy], false);
    // Exact equality of floats works here: if all the traffic is with the busier segment, both
    // sums add the same values in the same order. The test for 0 keeps silent stations from being
    // sent back.
    if (x != 0.0f && x == total) {
      MoveStation(key, quiet, busy);
      ++moved;
      Measure(quiet, busy, m);
    }
  }
  return moved;
}

void CLbmAnalysis::Impl::SplitTraffic(const char* station, const CStrMap& m, float& util, DWORD& count) const {
  util = 0.0f;
  count = 0;
  DWORD v = 0;
  ForEachEntry(station, [&](const BYTE* rec, WORD role) {
    const BYTE* other = rec + ((role & plist::kSource) ? conv::abDst.offset : conv::abSrc.offset);
    if (m.Lookup(MacKey(other).c_str(), v)) {
      util += le::get_float(rec, conv::fMeanUtil);
      ++count;
    }
  });
}

WORD CLbmAnalysis::Impl::MoveByCandidates(WORD busy, WORD quiet, float amount) {
  struct Candidate {
    std::string key;
    DWORD count;
    float util;
  };
  Move m;
  m.amount = amount;
  Measure(busy, quiet, m);
  WORD total = 0;
  if (busy >= n || quiet >= n || !currentAt[busy] || !currentAt[quiet]) return 0;
  // The list is built anew each round because every move changes the counts. A round takes at
  // least one station off the busier port.
  for (;;) {
    std::vector<Candidate> list;
    char key[kKeySize];
    CStrMap::POSITION pos = currentAt[busy]->GetStartPosition();
    while (pos) {
      DWORD v = 0;
      currentAt[busy]->GetNextAssoc(pos, key, v);
      if (!IsMovable(key)) continue;
      Candidate c{key, 0, 0.0f};
      SplitTraffic(key, *currentAt[busy], c.util, c.count);
      list.push_back(std::move(c));
    }
    if (list.empty()) break;
    // Largest count first; equal counts keep the map's order.
    std::stable_sort(list.begin(), list.begin() + std::min(list.size(), kMaxCandidatesSorted),
                     [](const Candidate& x, const Candidate& y) { return x.count > y.count; });
    const Candidate* pick = nullptr;
    // The search runs from rank 50, or from the end of a shorter list, up to the front, so among
    // those looked at the stations with the fewest local conversations are tried first.
    for (std::size_t i = std::min(list.size(), kCandidatesLooked); i-- > 0;) {
      const Candidate& c = list[i];
      const float with = TrafficWith(c.key.c_str(), currentAt[busy], false) +
                         TrafficWith(c.key.c_str(), currentAt[quiet], false);
      // Traffic with the stations left behind still loads the busier segment after the move, so it
      // is limited: with 5 left to shed, a local share of 6 passes and 6.5 does not.
      if (with != 0.0f && c.util <= 1.2 * m.still) {
        pick = &c;
        break;
      }
    }
    if (!pick) break;
    MoveStation(pick->key.c_str(), busy, quiet);
    Measure(busy, quiet, m);
    WORD extra = 0;
    if (m.busyUtil > m.target) extra = MoveToQuieter(busy, quiet, m.busyUtil - m.target);
    total = static_cast<WORD>(total + extra + 1);
    if (extra > 0) Measure(busy, quiet, m);
    WORD nb = 0, nq = 0;
    float na = 0.0f;
    // Ends when the pair is within the threshold or the roles have changed. The separate variables
    // keep busy and quiet as they were for the next round.
    if (!IsUnbalanced(busy, quiet, nb, nq, na) || nb != busy) break;
    if (!host.PumpMessages(kPumpMs)) break;
  }
  return total;
}

// ---- Balancing ------------------------------------------------------------------------------------------

void CLbmAnalysis::Impl::BalancePair(WORD x, WORD y) {
  if (Balanced(x, y)) return;
  WORD busy = 0, quiet = 0;
  float amount = 0.0f;
  // The moves read only the station lists and placements, never the live
  // balance information (the pre-traffic snapshot holds what was shown):
  // it is computed once, for the current placement, when balancing ends.
  if (IsUnbalanced(x, y, busy, quiet, amount)) {
    // The same amount applies to each round, but MoveToQuieter sets a new target on entry: with
    // amount 5 it aims at 35 from 40, and at 31 if the next round starts at 36.
    for (;;) {
      if (MoveToQuieter(busy, quiet, amount) == 0) break;
      if (MoveBack(quiet, busy) == 0) break;
    }
  }
  // Measured again because the first stage may have swapped the busier and the quieter port or
  // settled the pair.
  if (IsUnbalanced(x, y, busy, quiet, amount)) MoveByCandidates(busy, quiet, amount);
  // The flag means that the pair has been worked on, not that it ended within the threshold; it
  // keeps the second pass from repeating it.
  SetBalanced(x, y);
}

bool CLbmAnalysis::Impl::BalancePorts(const WORD* list, WORD count) {
  for (WORD i = 0; i < count; ++i) {
    float t = 0.0f;
    PortPairTraffic(list[i], list[i], t, kCurrent);
    SetInternal(list[i], t);
  }
  for (WORD i = 0; i < count; ++i)
    for (WORD j = static_cast<WORD>(i + 1); j < count; ++j) {
      if (!host.PumpMessages(kPumpMs)) return false;
      BalancePair(list[i], list[j]);
    }
  return true;
}

void CLbmAnalysis::Balance() {
  Impl& m = *m_p;
  if (m.released) {
    m.host.EnterPhase(8);
    return;
  }
  if (m.mapStationKind.IsEmpty()) m.FillStationKinds();
  Recompute(kHome);
  m.Snapshot(&m.preTraffic);
  // The references must be in place before any move, and the snapshot above must be taken while
  // the stations are still at home.
  m.FillNodeRefs();
  m.cache.Start(m.n);
  if (win::GlobalLockGuard g(m.hGroups); g)
    std::memset(g.data() + grp::kBalancedAt, 0, grp::kSize - grp::kBalancedAt);
  WORD groups = 0;
  // The numbers are copied out so that the lock is not held while BalancePorts pumps messages and
  // locks the same block again.
  std::vector<WORD> number(m.n, 0);
  if (win::GlobalLockGuard g(m.hGroups); g) {
    groups = static_cast<WORD>(le::get(g.data(), grp::wGroups));
    for (WORD p = 0; p < m.n; ++p) number[p] = le::rd16(g.data(), grp::kGroupAt + 2 * p);
  }
  for (WORD grp = 1; grp <= groups; ++grp) {
    std::vector<WORD> matrixPorts, segmentPorts;
    for (WORD p = 0; p < m.n; ++p) {
      if (number[p] != grp) continue;
      BYTE row[vtrow::kSize];
      m.Row(p, row);
      if (le::get(row, vtrow::wHubAgents) == 0 || le::get(row, vtrow::wSegmentFound) == 0) continue;
      segmentPorts.push_back(p);
      if (m.HasMatrix(p)) matrixPorts.push_back(p);
    }
    // A refused message pump gives up the rest of this group, its second pass included, and goes
    // on with the next group.
    if (!m.BalancePorts(matrixPorts.data(), static_cast<WORD>(matrixPorts.size()))) continue;
    // The second pass only when some pair of the group already tests balanced.
    bool someBalanced = false;
    for (std::size_t i = 0; i < segmentPorts.size() && !someBalanced; ++i)
      for (std::size_t j = i + 1; j < segmentPorts.size() && !someBalanced; ++j) {
        WORD busy = 0, quiet = 0;
        float amount = 0.0f;
        someBalanced = !m.IsUnbalanced(segmentPorts[i], segmentPorts[j], busy, quiet, amount);
      }
    if (someBalanced) m.BalancePorts(segmentPorts.data(), static_cast<WORD>(segmentPorts.size()));
  }
  Recompute(kCurrent);
  // The cache serves the moves and the closing Recompute. It has to go off afterwards, because
  // Means changes the figures without forgetting the cached ones.
  m.cache.on = false;
  m.Snapshot(&m.postTraffic);
  m.host.EnterPhase(8);
}

// ---- Recommendation ------------------------------------------------------------------------------------

void CLbmAnalysis::BuildRecommendation() {
  Impl& m = *m_p;
  if (m.released) return;
  char key[kKeySize];
  CStrMap::POSITION pos = m.mapHome.GetStartPosition();
  while (pos) {
    DWORD home = 0, current = 0, ref = 0;
    m.mapHome.GetNextAssoc(pos, key, home);
    if (!m.mapCurrentPort.Lookup(key, current) || current == home) continue;
    if (!m.mapNodeRef.Lookup(key, ref)) continue;
    BYTE row[lbmblk::kRecommendSize] = {};
    const std::string st = m.Stations(LOWORD(ref));
    const std::size_t at = std::size_t{HIWORD(ref)} * vtstation::kSize;
    // The reference was taken before the moves, so its row is checked against the table as it is
    // now.
    if (at + vtstation::kSize > st.size()) continue;
    std::memcpy(row + lbmblk::station.offset, st.data() + at, vtstation::kSize);
    le::put(row, lbmblk::wHomePort, home);
    le::put(row, lbmblk::wNewPort, current);
    if (const BYTE* pg = m.Page(static_cast<WORD>(current))) {
      std::memcpy(row + lbmblk::newAgent.offset, pg + vtpage::segAgent.offset, NETADDR_SIZE);
      le::put(row, lbmblk::wAttachment, le::get(pg, vtpage::wSegment));
    }
    le::put(row, lbmblk::dwPriority, Priority(m.TotalTraffic(key, kAll)));
    if (bAppendRow(&m.recommend, m.recommendCount, lbmblk::kRecommendSize, row)) ++m.recommendCount;
  }
}
