// The working data of CLbmAnalysis (korvel/lbmext.h), shared by its source
// files: lbmext.cpp (blocks, snapshots, release), lbmextcv.cpp
// (conversations, station maps and lists, the traffic computations) and
// lbmextbal.cpp (groups, balancing, recommendation). Layouts of the
// analysis's own blocks; one thread.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korvel/lbmblk.h"
#include "korvel/lbmext.h"
#include "korvel/maputil.h"
#include "platform/win/le.h"
#include "platform/win/memory.h"

class CVlanTopoEng;

namespace lbmx {

inline constexpr WORD kMaxPorts = 128;
inline constexpr int kKeySize = 25;
inline constexpr DWORD kPumpMs = 20000;

// Timing record of a port (14 bytes): sample times in seconds since 1970.
namespace timing {
inline constexpr le::Field dwPrev{0, 4};
inline constexpr le::Field dwCur{4, 4};
inline constexpr le::Field dwElapsed{8, 4};
inline constexpr le::Field wSamples{12, 2};
inline constexpr std::size_t kSize = 14;
static_assert(wSamples.end() == kSize);
}  // namespace timing

// Conversation record (34 bytes, from the pair store).
namespace conv {
inline constexpr le::Field dwLastPkts{0, 4};
inline constexpr le::Field dwLastOctets{4, 4};
inline constexpr le::Field fAccUtil{8, 4};
inline constexpr le::Field fMeanUtil{12, 4};
inline constexpr le::Field wDeltas{16, 2};
inline constexpr le::Field dwOctetsAcc{18, 4};
inline constexpr le::Field abSrc{22, 6};
inline constexpr le::Field abDst{28, 6};
inline constexpr std::size_t kSize = 34;
static_assert(abDst.end() == kSize);
}  // namespace conv

// Matrix row of the engine's pages (24 bytes).
namespace mrow {
inline constexpr le::Field src{0, 6};
inline constexpr le::Field dst{6, 6};
inline constexpr le::Field dwPkts{12, 4};
inline constexpr le::Field dwOctets{16, 4};
inline constexpr std::size_t kSize = 24;
}  // namespace mrow

// Station conversation list: a count, then 6-byte entries (conversation
// record reference, role bits).
namespace plist {
inline constexpr le::Field wCount{0, 2};
inline constexpr std::size_t kEntriesAt = 2;
inline constexpr le::Field dwConv{0, 4};
inline constexpr le::Field wRole{4, 2};
inline constexpr std::size_t kEntrySize = 6;
inline constexpr std::size_t kExtra = 14;  // block size = count x 6 + 14
inline constexpr WORD kSource = 1;
inline constexpr WORD kDest = 2;
}  // namespace plist

// Group block (34308 bytes, zero at construction).
namespace grp {
inline constexpr std::size_t kInternalAt = 0;      // 128 floats
inline constexpr std::size_t kGroupAt = 512;       // 128 words
inline constexpr std::size_t kGroupWordsAt = 768;  // 128 words, always 0
inline constexpr le::Field wGroups{1024, 2};
inline constexpr le::Field wMode{1026, 2};  // always 1
inline constexpr std::size_t kUtilAt = 1028;      // 128 floats
inline constexpr std::size_t kBalancedAt = 1540;  // 128 x 128 words
inline constexpr std::size_t kSize = 34308;
static_assert(kBalancedAt + 2 * 128 * 128 == kSize);
}  // namespace grp

// Station kind of the maker's own devices, which are never moved.
inline constexpr DWORD kKindOwn = 8;

// Twelve lower-case hex digits of a MAC.
std::string MacKey(const BYTE* mac);

}  // namespace lbmx

struct CLbmAnalysis::Impl {
  Impl(CVlanTopoEng& e, WORD n, ILbmHost& h);
  ~Impl();

  CVlanTopoEng& engine;
  WORD ports;  // the domain's ports
  WORD n;      // those the analysis keeps data for (at most 128)
  ILbmHost& host;

  // Results, kept until the analysis is deleted.
  HGLOBAL balInfo{};
  HGLOBAL preTraffic{};
  HGLOBAL postTraffic{};
  HGLOBAL recommend{};
  WORD recommendCount = 0;

  // Working data, freed by Release.
  bool released = false;
  bool lowMemoryShown = false;
  bool mapsBuilt = false;
  HGLOBAL hTiming{};
  HGLOBAL hGroups{};
  HGLOBAL hDone{};
  CGrowArray* store = nullptr;
  CStrMap* convMap[lbmx::kMaxPorts] = {};
  CStrMap* homeAt[lbmx::kMaxPorts] = {};
  CStrMap* currentAt[lbmx::kMaxPorts] = {};
  CStrMap mapVisible{lbmx::kKeySize};
  CStrMap mapHome{lbmx::kKeySize};
  CStrMap mapPairLists{lbmx::kKeySize};
  CStrMap mapNodeRef{lbmx::kKeySize};
  CStrMap mapStationKind{lbmx::kKeySize};
  CStrMap mapCurrent{lbmx::kKeySize};
  CStrMap mapCurrentPort{lbmx::kKeySize};
  // Look-up indexes beside the two maps read most (their hash gives keys of
  // hex digits few buckets): the same keys and values, kept with them.
  std::unordered_set<std::string> visibleIndex;
  std::unordered_map<std::string, WORD> listIndex;
  bool Visible(const char* key) const { return visibleIndex.count(key) != 0; }

  // ---- Engine data (read in place) ----
  const BYTE* Page(WORD port) const;
  bool HasMatrix(WORD port) const;
  // The port's domain row copied out (zero when none).
  void Row(WORD port, BYTE* out) const;
  WORD RowWord(WORD port, le::Field f) const;
  // The port's station entries (empty when none).
  std::string Stations(WORD port) const;
  bool Unconnected(WORD port) const;

  // ---- Boxes and snapshots ----
  void LowMemory();
  BOOL Snapshot(HGLOBAL* snap) const;

  // ---- Conversations and stations (lbmextcv.cpp) ----
  void UpdatePort(WORD port);
  bool BuildStationMaps();
  bool AddVisible();
  void RebuildLists();
  void Means();
  bool BalanceInformation(Placement placement);
  class PairTable;
  CStrMap* At(Placement placement, WORD port) const { return placement == kHome ? homeAt[port] : currentAt[port]; }
  // Calls fn(conversation record, role) for each entry of the station's list.
  template <class Fn>
  void ForEachEntry(const char* station, Fn fn) const;
  float TrafficWith(const char* station, const CStrMap* m, bool sourceOnly) const;
  float TotalTraffic(const char* station, int type) const;
  BYTE GroupTraffic(const CStrMap& s, const CStrMap* m, bool sourceOnly, float& out) const;
  BYTE PortPairTraffic(WORD a, WORD b, float& out, Placement placement) const;
  BYTE PairTraffic(WORD a, WORD b, float& out, Placement placement) const;  // uncached
  BYTE SegmentUtil(WORD port, float& out) const;
  bool AllVisible(const CStrMap& s, WORD side, bool relaxed) const;

  // While balancing the station lists stay as they are, so a segment's
  // utilisation and internal traffic change only when a station moves onto
  // or off its port: kept per port until then.
  struct PortCache {
    bool on = false;
    std::vector<char> utilKnown, internalKnown;
    std::vector<float> util, internal;
    std::vector<BYTE> utilCode, internalCode;
    void Start(WORD count) {
      on = true;
      utilKnown.assign(count, 0);
      internalKnown.assign(count, 0);
      util.assign(count, 0.0f);
      internal.assign(count, 0.0f);
      utilCode.assign(count, 0);
      internalCode.assign(count, 0);
    }
    void Forget(WORD port) {
      if (on && port < utilKnown.size()) utilKnown[port] = internalKnown[port] = 0;
    }
  };
  mutable PortCache cache;

  // ---- Balancing (lbmextbal.cpp) ----
  struct Move {
    float quietInternal = 0, quietUtil = 0;
    BYTE quietCode = 0;
    float busyInternal = 0, busyUtil = 0;
    BYTE busyCode = 0;
    float amount = 0, still = 0, target = 0;
  };
  void SetUtil(WORD port, float u) const;
  void SetInternal(WORD port, float t) const;
  bool Balanced(WORD x, WORD y) const;
  void SetBalanced(WORD x, WORD y) const;
  bool IsMovable(const char* station) const;
  bool IsVisible(const char* station) const;
  void MoveStation(const char* station, WORD from, WORD to);
  bool IsUnbalanced(WORD a, WORD b, WORD& busy, WORD& quiet, float& amount) const;
  void Measure(WORD busy, WORD quiet, Move& m) const;
  bool BalancePorts(const WORD* list, WORD count);
  void BalancePair(WORD x, WORD y);
  WORD MoveToQuieter(WORD busy, WORD quiet, float amount);
  WORD MoveBack(WORD quiet, WORD busy);
  WORD MoveByCandidates(WORD busy, WORD quiet, float amount);
  void SplitTraffic(const char* station, const CStrMap& m, float& util, DWORD& count) const;
  void FillStationKinds();
  void FillNodeRefs();
};

template <class Fn>
void CLbmAnalysis::Impl::ForEachEntry(const char* station, Fn fn) const {
  const auto it = listIndex.find(station);
  if (!store || it == listIndex.end()) return;
  win::GlobalLockGuard list(HGLOBAL{it->second});
  if (!list) return;
  const WORD count = static_cast<WORD>(le::get(list.data(), lbmx::plist::wCount));
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = list.data() + lbmx::plist::kEntriesAt + i * lbmx::plist::kEntrySize;
    const BYTE* rec = store->RecordAt(le::get(e, lbmx::plist::dwConv));
    if (rec) fn(rec, static_cast<WORD>(le::get(e, lbmx::plist::wRole)));
  }
}
