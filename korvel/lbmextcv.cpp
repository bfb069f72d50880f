// The conversation records from the successive traffic matrices, the
// station maps and conversation lists, and the traffic computations: a
// segment's utilisation, the traffic between the stations of two ports, the
// balance information of a placement.
//
// Utilisation is the share of a 10 Mb/s segment in percent: 8 bits an octet
// over 10,000,000 bit/s, times 100, so 8e-5 / elapsed seconds x octets.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "korvel/lbmext.h"
#include "korvel/lbmextimpl.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/loop.h"

using namespace lbmx;

namespace {

// Whole seconds only: two matrices taken within the same second have an elapsed time of 0, and
// UpdatePort then adds no utilisation for them.
DWORD NowSeconds() { return static_cast<DWORD>(win::WallClockMs() / 1000); }

std::string EntryKey(const BYTE* station) { return MacKey(station + vtstation::mac.offset); }
bool Ignored(const BYTE* station) { return static_cast<short>(le::get(station, vtstation::wPlace)) == -1; }

}  // namespace

// ---- Conversations -------------------------------------------------------------------------------

void CLbmAnalysis::UpdateConversations() {
  Impl& m = *m_p;
  if (m.released) return;
  win::GlobalLockGuard t(m.hTiming);
  if (!t) return;
  for (WORD p = 0; p < m.n; ++p) {
    // A port's times move on only with its counters: after a missed
    // matrix the next delta is divided by the whole time it spans.
    if (!m.HasMatrix(p)) continue;
    BYTE* rec = t.data() + std::size_t{p} * timing::kSize;
    const DWORD prev = le::get(rec, timing::dwCur);
    const DWORD now = NowSeconds();
    le::put(rec, timing::dwPrev, prev);
    le::put(rec, timing::dwCur, now);
    // The first matrix of a port has no predecessor, so its elapsed time is 0. The value must be
    // stored before UpdatePort runs, which reads it back from this block.
    le::put(rec, timing::dwElapsed, prev && now ? now - prev : 0);
    m.UpdatePort(p);
    le::put(rec, timing::wSamples, le::get(rec, timing::wSamples) + 1);
  }
}

void CLbmAnalysis::Impl::UpdatePort(WORD port) {
  const BYTE* pg = Page(port);
  CStrMap* map = convMap[port];
  if (!pg || !map || !store) return;
  DWORD elapsed = 0;
  if (win::GlobalLockGuard t(hTiming); t) elapsed = le::get(t.data() + std::size_t{port} * timing::kSize, timing::dwElapsed);
  for (std::size_t page = 0; page < VT_MATRIX_PAGES; ++page) {
    const WORD rows = le::rd16(pg, vtpage::kCountsAt + 2 * page);
    const HGLOBAL h{le::rd16(pg, vtpage::kHandlesAt + 2 * page)};
    if (!rows || !h) continue;
    if (!host.PumpMessages(kPumpMs)) return;
    pg = Page(port);  // the engine may have been reset meanwhile
    if (!pg || HGLOBAL{le::rd16(pg, vtpage::kHandlesAt + 2 * page)} != h) return;
    win::GlobalLockGuard g(h);
    // The row count comes from the port's page and the size from the block itself; a row is read
    // only if it lies wholly inside the block, even when the count promises more.
    for (WORD r = 0; g && r < rows && (r + 1u) * mrow::kSize <= g.size(); ++r) {
      const BYTE* row = g.data() + std::size_t{r} * mrow::kSize;
      // The key is the source address followed by the destination address, so the two directions
      // of a conversation are two records with counters of their own.
      const std::string key = MacKey(row + mrow::src.offset) + MacKey(row + mrow::dst.offset);
      DWORD ref = 0;
      BYTE* rec = map->Lookup(key.c_str(), ref) ? store->RecordAt(ref) : nullptr;
      if (!rec) {
        // A key the map refuses takes no record; a record the store
        // refuses leaves no key behind.
        if (!map->SetAt(key.c_str(), 0)) {
          LowMemory();
          continue;
        }
        rec = store->NewRecord();
        if (!rec) {
          map->RemoveKey(key.c_str());
          LowMemory();
          continue;
        }
        map->SetAt(key.c_str(), store->RecordRef(rec));
        std::memcpy(rec + conv::abSrc.offset, row + mrow::src.offset, 6);
        std::memcpy(rec + conv::abDst.offset, row + mrow::dst.offset, 6);
        le::put_float(rec, conv::fAccUtil, 0.0f);
        le::put_float(rec, conv::fMeanUtil, 0.0f);
      }
      const DWORD octets = le::get(row, mrow::dwOctets);
      const DWORD last = le::get(rec, conv::dwLastOctets);
      // The first reading only sets the starting point. A counter that went backwards gives no
      // delta either, but its new value is stored below and the next reading is measured from
      // there.
      if (last != 0 && octets >= last) {
        const DWORD delta = octets - last;
        // For example, 750,000 octets in 60 seconds give 8e-5 / 60 * 750,000 = 1, that is 1
        // percent of the segment. An elapsed time of 0 would divide by zero, so it counts as 0.
        const double util = elapsed ? 8e-5 / elapsed * delta : 0.0;
        le::put_float(rec, conv::fAccUtil, static_cast<float>(le::get_float(rec, conv::fAccUtil) + util));
        // An interval without new octets is counted as well, so the mean covers the quiet
        // intervals and not just the busy ones.
        le::put(rec, conv::wDeltas, le::get(rec, conv::wDeltas) + 1);
        le::put(rec, conv::dwOctetsAcc, le::get(rec, conv::dwOctetsAcc) + delta);
      }
      le::put(rec, conv::dwLastPkts, le::get(row, mrow::dwPkts));
      le::put(rec, conv::dwLastOctets, octets);
    }
  }
}

// The mean is formed from the accumulated sum each time and the sum is left as it is, so calling
// this again without new matrices gives the same result. A sum of 6 over 3 intervals gives 2; a
// record without intervals gets 0 instead of a division by zero.
void CLbmAnalysis::Impl::Means() {
  for (WORD p = 0; p < n && store; ++p) {
    if (!convMap[p]) continue;
    CStrMap::POSITION pos = convMap[p]->GetStartPosition();
    while (pos) {
      DWORD ref = 0;
      convMap[p]->GetNextAssoc(pos, nullptr, 0, ref);
      BYTE* rec = store->RecordAt(ref);
      if (!rec) continue;
      const WORD deltas = static_cast<WORD>(le::get(rec, conv::wDeltas));
      le::put_float(rec, conv::fMeanUtil, deltas ? le::get_float(rec, conv::fAccUtil) / deltas : 0.0f);
    }
  }
}

// ---- Station maps and lists ------------------------------------------------------------------------

bool CLbmAnalysis::Impl::BuildStationMaps() {
  // Both placements start out equal: each station is entered under the same port as its home and
  // as its current one, and only MoveStation parts them later. An address listed on two ports is
  // in the per-port maps of both, while mapHome and mapCurrentPort keep the higher port.
  for (CStrMap* map : {&mapVisible, &mapHome, &mapCurrentPort}) map->RemoveAll();
  visibleIndex.clear();
  for (WORD p = 0; p < n; ++p) {
    if (homeAt[p]) homeAt[p]->RemoveAll();
    if (currentAt[p]) currentAt[p]->RemoveAll();
  }
  bool ok = true;
  for (WORD p = 0; p < n; ++p) {
    const std::string st = Stations(p);
    const bool matrix = HasMatrix(p);
    for (std::size_t at = 0; at < st.size(); at += vtstation::kSize) {
      const BYTE* s = reinterpret_cast<const BYTE*>(st.data()) + at;
      if (Ignored(s)) continue;
      const std::string key = EntryKey(s);
      // Only a port with a matrix makes its stations visible, since without one there are no
      // conversations to sum for them. They are still placed, and GroupTraffic then marks its
      // result as a lower bound.
      if (matrix) {
        if (mapVisible.SetAt(key.c_str(), p))
          visibleIndex.insert(key);
        else
          ok = false;
      }
      // SetAt stands before ok so that it runs even after an earlier failure; the other way round,
      // one refused entry would keep all later stations out of the maps.
      ok = mapHome.SetAt(key.c_str(), p) && ok;
      ok = homeAt[p]->SetAt(key.c_str(), p) && ok;
      ok = mapCurrentPort.SetAt(key.c_str(), p) && ok;
      ok = currentAt[p]->SetAt(key.c_str(), p) && ok;
    }
  }
  mapsBuilt = true;
  return ok;
}

bool CLbmAnalysis::Impl::AddVisible() {
  // A port whose matrix came late: its stations become visible with it,
  // where they are placed stays.
  bool ok = true;
  for (WORD p = 0; p < n; ++p) {
    if (!HasMatrix(p)) continue;
    const std::string st = Stations(p);
    for (std::size_t at = 0; at < st.size(); at += vtstation::kSize) {
      const BYTE* s = reinterpret_cast<const BYTE*>(st.data()) + at;
      if (Ignored(s)) continue;
      const std::string key = EntryKey(s);
      // A station already visible keeps the port it was first entered with.
      if (Visible(key.c_str())) continue;
      if (mapVisible.SetAt(key.c_str(), p))
        visibleIndex.insert(key);
      else
        ok = false;
    }
  }
  return ok;
}

void CLbmAnalysis::Impl::RebuildLists() {
  struct Entry {
    DWORD ref;
    WORD role;
  };
  for (WORD p = 0; p < n && store; ++p) {
    const std::string st = Stations(p);
    if (st.empty() || !HasMatrix(p) || !convMap[p]) continue;
    // One walk of the port's map in its order gives every station's
    // entries in that order.
    std::unordered_map<std::string, std::vector<Entry>> lists;
    for (std::size_t at = 0; at < st.size(); at += vtstation::kSize) {
      const BYTE* s = reinterpret_cast<const BYTE*>(st.data()) + at;
      // Creates an empty list for the station, so the walk below needs only find and passes over
      // addresses that are not on this port.
      if (!Ignored(s)) lists[EntryKey(s)];
    }
    CStrMap::POSITION pos = convMap[p]->GetStartPosition();
    while (pos) {
      DWORD ref = 0;
      convMap[p]->GetNextAssoc(pos, nullptr, 0, ref);
      const BYTE* rec = store->RecordAt(ref);
      // A record without accumulated utilisation would add 0 to every sum, so it is left out of
      // the lists.
      if (!rec || le::get_float(rec, conv::fAccUtil) == 0.0f) continue;
      const std::string src = MacKey(rec + conv::abSrc.offset);
      const std::string dst = MacKey(rec + conv::abDst.offset);
      // A conversation of a station with itself becomes one entry with both roles, where two
      // entries would make TotalTraffic count it twice.
      if (auto it = lists.find(src); it != lists.end())
        it->second.push_back({ref, static_cast<WORD>(plist::kSource | (src == dst ? plist::kDest : 0))});
      if (src != dst)
        if (auto it = lists.find(dst); it != lists.end()) it->second.push_back({ref, plist::kDest});
    }
    for (std::size_t at = 0; at < st.size(); at += vtstation::kSize) {
      const BYTE* s = reinterpret_cast<const BYTE*>(st.data()) + at;
      if (Ignored(s)) continue;
      const std::string key = EntryKey(s);
      const std::vector<Entry>& entries = lists[key];
      // Stopping here leaves the remaining stations of this port with the lists they had.
      if (!host.PumpMessages(kPumpMs)) break;
      // The count is stored as a WORD, so a list is cut at 65,535 entries. A station without
      // conversations still gets a block, with a count of 0.
      const WORD count = static_cast<WORD>(std::min<std::size_t>(entries.size(), 0xFFFF));
      const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(std::size_t{count} * plist::kEntrySize + plist::kExtra));
      win::GlobalLockGuard g(h);
      if (!g) {
        vFreeBlock(h);
        break;
      }
      le::put(g.data(), plist::wCount, count);
      for (WORD i = 0; i < count; ++i) {
        BYTE* e = g.data() + plist::kEntriesAt + i * plist::kEntrySize;
        le::put(e, plist::dwConv, entries[i].ref);
        le::put(e, plist::wRole, entries[i].role);
      }
      DWORD old = 0;
      const bool had = mapPairLists.Lookup(key.c_str(), old);
      // The new block is entered before the old one is freed, so the map never points to a freed
      // block. If the map refuses it, the new block is freed and the old list stays in use.
      if (!mapPairLists.SetAt(key.c_str(), h.raw())) {
        vFreeBlock(h);
        LowMemory();
        break;
      }
      listIndex[key] = h.raw();
      if (had) vFreeBlock(HGLOBAL{static_cast<WORD>(old)});
    }
  }
}

// ---- Traffic ------------------------------------------------------------------------------------------

float CLbmAnalysis::Impl::TrafficWith(const char* station, const CStrMap* m, bool sourceOnly) const {
  // A null map means any partner counts. An entry with both roles is added twice unless sourceOnly
  // is set. Callers that sum over all stations of one port set it, as each conversation inside the
  // port would otherwise be found at both its ends.
  float sum = 0.0f;
  DWORD v = 0;
  ForEachEntry(station, [&](const BYTE* rec, WORD role) {
    if ((role & plist::kSource) && (!m || m->Lookup(MacKey(rec + conv::abDst.offset).c_str(), v)))
      sum += le::get_float(rec, conv::fMeanUtil);
    if ((role & plist::kDest) && !sourceOnly && (!m || m->Lookup(MacKey(rec + conv::abSrc.offset).c_str(), v)))
      sum += le::get_float(rec, conv::fMeanUtil);
  });
  return sum;
}

float CLbmAnalysis::Impl::TotalTraffic(const char* station, int type) const {
  float sum = 0.0f;
  ForEachEntry(station, [&](const BYTE* rec, WORD role) {
    // The role is tested as a mask and the entry added once, so a station's conversation with
    // itself counts once here, unlike in TrafficWith.
    if (type == kAll || (role & type)) sum += le::get_float(rec, conv::fMeanUtil);
  });
  return sum;
}

// Stations that are not visible are skipped, and a single one is enough to turn the code into
// kLowerBound: the true traffic may be higher than the sum. An empty map gives 0 and kComputed, so
// callers that treat empty ports differently must test for them first.
BYTE CLbmAnalysis::Impl::GroupTraffic(const CStrMap& s, const CStrMap* m, bool sourceOnly, float& out) const {
  out = 0.0f;
  BYTE code = lbmblk::kComputed;
  char key[kKeySize];
  CStrMap::POSITION pos = s.GetStartPosition();
  while (pos) {
    DWORD v = 0;
    s.GetNextAssoc(pos, key, v);
    if (Visible(key))
      out += TrafficWith(key, m, sourceOnly);
    else
      code = lbmblk::kLowerBound;
  }
  return code;
}

bool CLbmAnalysis::Impl::AllVisible(const CStrMap& s, WORD side, bool relaxed) const {
  char key[kKeySize];
  CStrMap::POSITION pos = s.GetStartPosition();
  while (pos) {
    DWORD v = 0;
    s.GetNextAssoc(pos, key, v);
    if (Visible(key)) continue;
    // In the relaxed form a station that is not visible is let through while its home port is this
    // side. One that was moved here from another port still fails.
    if (relaxed && mapHome.Lookup(key, v) && v == side) continue;
    return false;
  }
  return true;
}

BYTE CLbmAnalysis::Impl::PortPairTraffic(WORD a, WORD b, float& out, Placement placement) const {
  out = 0.0f;
  // Only the traffic inside one port in the current placement is cached, since SegmentUtil and
  // Measure ask for it again and again between moves. Pairs of different ports are computed each
  // time.
  const bool cached = cache.on && a == b && placement == kCurrent && a < cache.internalKnown.size();
  if (cached && cache.internalKnown[a]) {
    out = cache.internal[a];
    return cache.internalCode[a];
  }
  const BYTE code = PairTraffic(a, b, out, placement);
  // The code is kept along with the value, so a result that was not available is remembered too
  // and not tried again until the port is forgotten.
  if (cached) {
    cache.internalKnown[a] = 1;
    cache.internal[a] = out;
    cache.internalCode[a] = code;
  }
  return code;
}

BYTE CLbmAnalysis::Impl::PairTraffic(WORD a, WORD b, float& out, Placement placement) const {
  out = 0.0f;
  const CStrMap* sa = a < n ? At(placement, a) : nullptr;
  const CStrMap* sb = b < n ? At(placement, b) : nullptr;
  if (!sa || !sb) return lbmblk::kNotAvailable;
  const bool emptyA = sa->IsEmpty(), emptyB = sb->IsEmpty();
  // An empty port has no traffic to sum. The code tells a port that is unconnected from one whose
  // stations are merely not known.
  if (emptyA || emptyB) {
    if ((emptyA && Unconnected(a)) || (emptyB && Unconnected(b))) return lbmblk::kUnconnected;
    return lbmblk::kNotAvailable;
  }
  // The source side: strictly visible first; in the current placement a
  // station still on its home port counts as visible there.
  int source = -1;
  if (AllVisible(*sa, a, false))
    source = 0;
  else if (AllVisible(*sb, b, false))
    source = 1;
  else if (placement == kCurrent && AllVisible(*sa, a, true))
    source = 0;
  else if (placement == kCurrent && AllVisible(*sb, b, true))
    source = 1;
  if (source < 0) return lbmblk::kNotAvailable;
  // One side is enough, because its stations' lists hold both directions of the traffic with the
  // other side. Within a single port both ends are on that side, so only the source role is
  // counted. A side accepted in the relaxed way gives a lower bound, as GroupTraffic skips its
  // hidden stations.
  return source == 0 ? GroupTraffic(*sa, sb, a == b, out) : GroupTraffic(*sb, sa, a == b, out);
}

BYTE CLbmAnalysis::Impl::SegmentUtil(WORD port, float& out) const {
  out = 0.0f;
  if (port >= n || !currentAt[port]) return lbmblk::kNotAvailable;
  const bool cached = cache.on && port < cache.utilKnown.size();
  if (cached && cache.utilKnown[port]) {
    out = cache.util[port];
    return cache.utilCode[port];
  }
  float all = 0.0f, internal = 0.0f;
  const BYTE code = GroupTraffic(*currentAt[port], nullptr, false, all);
  PortPairTraffic(port, port, internal, kCurrent);
  // A conversation between two stations of the port is found at both ends, so it is in the first
  // sum twice and one count is taken off. If A has 4 with B on the same port and 3 with C
  // elsewhere, the sum is 7 + 4 = 11, the internal traffic 4, and the utilisation 7.
  out = all - internal;
  if (cached) {
    cache.utilKnown[port] = 1;
    cache.util[port] = out;
    cache.utilCode[port] = code;
  }
  return code;
}

// The traffic of every pair of ports from one pass over each station's
// list: for each station, its sum with every port's stations (and, for the
// station's own ports, the sum of its conversations as the source only),
// each formed entry by entry in list order as TrafficWith forms it; then a
// pair's traffic is the sum of the source side's stations' sums in the
// side's map order. So every cell has the bits PortPairTraffic gives.
class CLbmAnalysis::Impl::PairTable {
 public:
  PairTable(const Impl& m, Placement placement) : m_(m), placement_(placement) {
    const WORD kept = m.n;
    members_.resize(kept);
    strict_.assign(kept, false);
    relaxed_.assign(kept, false);
    char key[kKeySize];
    for (WORD p = 0; p < kept; ++p) {
      const CStrMap* at = m.At(placement, p);
      if (!at) continue;
      bool strict = true, relaxed = true;
      CStrMap::POSITION pos = at->GetStartPosition();
      while (pos) {
        DWORD v = 0;
        at->GetNextAssoc(pos, key, v);
        // A station found on several ports gets one number and one set of sums; its ports are
        // collected in the station itself.
        auto [it, added] = ids_.try_emplace(key, static_cast<DWORD>(stations_.size()));
        if (added) {
          Station st;
          st.visible = m.Visible(key);
          // A station without a home gets 0xFFFFFFFF, which no WORD port can equal, so it never
          // passes the relaxed test.
          st.homeHere = m.mapHome.Lookup(key, v) != 0 ? v : 0xFFFFFFFFu;
          stations_.push_back(std::move(st));
        }
        Station& st = stations_[it->second];
        st.ports.push_back(p);
        members_[p].push_back(it->second);
        if (!st.visible) {
          strict = false;
          if (st.homeHere != p) relaxed = false;
        }
      }
      strict_[p] = strict;
      relaxed_[p] = relaxed && placement == kCurrent;
    }
    // The sums, for the stations that count (the visible ones).
    std::vector<float> with(kept), source(kept);
    // Lists the ports that the current station has traffic with, so that only their sums are
    // stored and set back to 0, not those of all ports.
    std::vector<WORD> touched;
    for (auto& [name, id] : ids_) {
      Station& st = stations_[id];
      if (!st.visible) continue;
      touched.clear();
      auto add = [&](const BYTE* mac, float mean, bool asSource) {
        // The spelling must match the keys of the placement maps, or the partner would not be
        // found and its traffic left out.
        char other[13];
        vMacToHex(mac, other);
        const auto o = ids_.find(other);
        if (o == ids_.end()) return;
        for (WORD q : stations_[o->second].ports) {
          // The search in touched is needed only while both sums are 0: either the port is new, or
          // means of 0 have been added to it so far. Without it such a port would be entered
          // twice.
          if (with[q] == 0.0f && source[q] == 0.0f && std::find(touched.begin(), touched.end(), q) == touched.end())
            touched.push_back(q);
          with[q] += mean;
          if (asSource) source[q] += mean;
        }
      };
      m.ForEachEntry(name.c_str(), [&](const BYTE* rec, WORD role) {
        const float mean = le::get_float(rec, conv::fMeanUtil);
        if (role & plist::kSource) add(rec + conv::abDst.offset, mean, true);
        if (role & plist::kDest) add(rec + conv::abSrc.offset, mean, false);
      });
      // Traffic finds a port's sum by binary search, so the sums must be stored in ascending port
      // order.
      std::sort(touched.begin(), touched.end());
      for (WORD q : touched) {
        st.sums.push_back({q, with[q], source[q]});
        // The two arrays are shared by all stations, so they must be back at 0 before the next one
        // begins.
        with[q] = source[q] = 0.0f;
      }
    }
  }

  BYTE Traffic(WORD a, WORD b, float& out) const {
    out = 0.0f;
    if (a >= members_.size() || b >= members_.size() || !m_.At(placement_, a) || !m_.At(placement_, b))
      return lbmblk::kNotAvailable;
    const bool emptyA = members_[a].empty(), emptyB = members_[b].empty();
    if (emptyA || emptyB) {
      if ((emptyA && m_.Unconnected(a)) || (emptyB && m_.Unconnected(b))) return lbmblk::kUnconnected;
      return lbmblk::kNotAvailable;
    }
    WORD src = 0, dst = 0;
    // The order of choice is that of PairTraffic: a strictly visible, b strictly visible, a
    // relaxed, b relaxed. Another order could sum from the other side and give another value or
    // code.
    if (strict_[a] || (!strict_[b] && relaxed_[a]))
      src = a, dst = b;
    else if (strict_[b] || relaxed_[b])
      src = b, dst = a;
    else
      return lbmblk::kNotAvailable;
    BYTE code = lbmblk::kComputed;
    // The order of this walk matters, as adding floats in another order can change the last bits
    // of the result.
    for (DWORD id : members_[src]) {
      const Station& st = stations_[id];
      if (!st.visible) {
        code = lbmblk::kLowerBound;
        continue;
      }
      // Finds the first sum whose port is not below dst. A station without traffic with dst has no
      // entry, so the port found must still be compared.
      const auto it = std::lower_bound(st.sums.begin(), st.sums.end(), dst,
                                       [](const Sum& x, WORD q) { return x.port < q; });
      if (it != st.sums.end() && it->port == dst)
        out += a == b ? it->source : it->with;
      else
        out += 0.0f;
    }
    return code;
  }

 private:
  struct Sum {
    WORD port;
    // The first takes in both directions and serves pairs of different ports; the second counts
    // the station as source only and serves a port paired with itself.
    float with, source;
  };
  struct Station {
    bool visible = false;
    DWORD homeHere = 0;
    std::vector<WORD> ports;  // where the placement has it
    std::vector<Sum> sums;    // by port
  };
  // Kept by reference, and the sums are those of the means at construction, so a table is good for
  // one pass and must not outlive the engine object.
  const Impl& m_;
  Placement placement_;
  std::unordered_map<std::string, DWORD> ids_;
  std::vector<Station> stations_;
  std::vector<std::vector<DWORD>> members_;  // each port's stations in map order
  std::vector<bool> strict_, relaxed_;
};

bool CLbmAnalysis::Impl::BalanceInformation(Placement placement) {
  win::GlobalLockGuard done(hDone);
  win::GlobalLockGuard info(balInfo);
  if (!done || !info) return true;
  std::memset(done.data(), 0, done.size());
  le::put(info.data(), lbmblk::wPorts, ports);
  win::GlobalLockGuard status(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hStatus))});
  win::GlobalLockGuard traffic(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hTraffic))});
  win::GlobalLockGuard traffic2(HGLOBAL{static_cast<WORD>(le::get(info.data(), lbmblk::hTraffic2))});
  if (!status || !traffic || !traffic2) return true;
  // Built once for all pairs; asking PairTraffic for each cell would go through the station lists
  // again for every pair.
  const PairTable table(*this, placement);
  BYTE* pd = done.data();
  for (WORD b = 0; b < n; ++b) {
    // When the pump refuses, the rows not yet reached keep their earlier contents, and the return
    // value is still true.
    if (!host.PumpMessages(kPumpMs)) break;
    float u = 0.0f;
    SegmentUtil(b, u);
    SetUtil(b, u);
    // The row is cleared first, so each pair ends with what its later row
    // (b, i), b > i, found.
    std::memset(pd + std::size_t{b} * n * 2, 0, std::size_t{n} * 2);
    for (WORD i = 0; i < n; ++i) {
      if (le::rd16(pd, (std::size_t{b} * n + i) * 2)) continue;
      float out = 0.0f;
      const BYTE code = table.Traffic(b, i, out);
      // The result is written for (b, i) and (i, b), so the tables stay symmetric. They are laid
      // out by ports, while the done flags are laid out by n: with 8 ports, pair (1, 2) fills
      // cells 10 and 17.
      for (const std::size_t cell : {std::size_t{b} * ports + i, std::size_t{i} * ports + b}) {
        status.data()[cell] = code;
        le::wrf32(traffic.data(), cell * 4, out);
        le::wrf32(traffic2.data(), cell * 4, out);
      }
      le::wr16(pd, (std::size_t{b} * n + i) * 2, 1);
      le::wr16(pd, (std::size_t{i} * n + b) * 2, 1);
    }
  }
  return true;
}

BOOL CLbmAnalysis::Recompute(Placement placement) {
  Impl& m = *m_p;
  if (m.released || !m.store) return 0;
  bool ok = true;
  if (!m.mapsBuilt) ok = m.BuildStationMaps();
  const WORD phase = m.host.Phase();
  if (phase == 2) {
    // AddVisible comes first so that it runs even if building the maps failed.
    ok = m.AddVisible() && ok;
    m.RebuildLists();
  }
  if (!ok) {
    m.LowMemory();
    return 0;
  }
  // Phase 5 works with the means as they stand. In the other phases they are formed here, before
  // BalanceInformation reads them.
  if (phase != 5) m.Means();
  m.BalanceInformation(placement);
  return 1;
}

// ---- The public computations ----------------------------------------------------------------

BYTE CLbmAnalysis::SegmentUtil(WORD port, float& out) const { return m_p->SegmentUtil(port, out); }

BYTE CLbmAnalysis::PortPairTraffic(WORD a, WORD b, float& out, Placement placement) const {
  return m_p->PortPairTraffic(a, b, out, placement);
}

float CLbmAnalysis::TrafficWith(const char* station, const CStrMap* with, BOOL sourceOnly) const {
  return m_p->TrafficWith(station, with, sourceOnly != 0);
}

float CLbmAnalysis::TotalTraffic(const char* station, int type) const { return m_p->TotalTraffic(station, type); }

int CLbmAnalysis::PortOf(const char* station, Placement placement) const {
  DWORD v = 0;
  // Any placement other than kHome reads the current one. An unknown station gives -1, which
  // cannot be mistaken for port 0.
  return (placement == kHome ? m_p->mapHome : m_p->mapCurrentPort).Lookup(station, v) ? static_cast<int>(v) : -1;
}
