// The analysis's blocks: construction, the engine data it reads, the
// balance information blocks and their snapshots, releasing and the results.
#include "korvel/lbmext.h"

#include <cmath>
#include <cstring>

#include "korvel/lbmblk.h"
#include "korvel/lbmextimpl.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/memory.h"

using namespace lbmx;

namespace {

// A balance information block with its three N x N matrices, all zero; null
// when memory ran out (then nothing stays allocated).
HGLOBAL NewBalInfo(WORD n) {
  // The cast keeps the product unsigned 32-bit. For 128 ports there are 16384 cells: 16384 status
  // bytes and 65536 bytes per float matrix. With no ports each matrix still asks for a small
  // non-empty block.
  const DWORD cells = static_cast<DWORD>(n) * n;
  HGLOBAL block = hAllocBlock(UT_BLOCK_FLAGS, lbmblk::kBalInfoSize);
  HGLOBAL status = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells : 1);
  HGLOBAL traffic = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells * 4 : 4);
  HGLOBAL traffic2 = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells * 4 : 4);
  BYTE* p = static_cast<BYTE*>(lpLockBlock(block));
  if (!p || !status || !traffic || !traffic2) {
    vUnlockBlock(block);
    vFreeBlock(block);
    vFreeBlock(status);
    vFreeBlock(traffic);
    vFreeBlock(traffic2);
    return {};
  }
  le::wr16(p, lbmblk::wPorts.offset, n);
  le::wr16(p, lbmblk::hStatus.offset, status.raw());
  le::wr16(p, lbmblk::hTraffic.offset, traffic.raw());
  le::wr16(p, lbmblk::hTraffic2.offset, traffic2.raw());
  vUnlockBlock(block);
  return block;
}

// The information block holds the only handles of its matrices, so they are read and freed before
// the block itself goes.
void FreeBalInfo(HGLOBAL block) {
  const BYTE* p = static_cast<const BYTE*>(lpLockBlock(block));
  if (p) {
    vFreeBlock(HGLOBAL(le::rd16(p, lbmblk::hStatus.offset)));
    vFreeBlock(HGLOBAL(le::rd16(p, lbmblk::hTraffic.offset)));
    vFreeBlock(HGLOBAL(le::rd16(p, lbmblk::hTraffic2.offset)));
  }
  vUnlockBlock(block);
  vFreeBlock(block);
}

// Copies N and the three matrices of `live` into *snap (a new block when
// *snap is 0). 0 when no memory.
BOOL TakeSnapshot(HGLOBAL live, HGLOBAL* snap) {
  // Copies the matrix contents, not the handles, so later changes of the live block do not reach
  // the snapshot.
  win::GlobalLockGuard src(live);
  if (!src) return 0;
  const WORD n = static_cast<WORD>(le::get(src.data(), lbmblk::wPorts));
  // Stored in the caller's handle before any copying, so the destructor frees it even when a later
  // step fails, and the next snapshot reuses it.
  if (!*snap) *snap = NewBalInfo(n);
  if (!*snap) return 0;
  win::GlobalLockGuard dst(*snap);
  if (!dst) return 0;
  le::put(dst.data(), lbmblk::wPorts, n);
  for (le::Field f : {lbmblk::hStatus, lbmblk::hTraffic, lbmblk::hTraffic2}) {
    win::GlobalLockGuard from(HGLOBAL{static_cast<WORD>(le::get(src.data(), f))});
    win::GlobalLockGuard to(HGLOBAL{static_cast<WORD>(le::get(dst.data(), f))});
    if (!from || !to) return 0;
    std::memcpy(to.data(), from.data(), std::min(from.size(), to.size()));
  }
  return 1;
}

}  // namespace

std::string lbmx::MacKey(const BYTE* mac) {
  char key[13] = {};
  vMacToHex(mac, key);
  return key;
}

// ---- Construction ----------------------------------------------------------------------------

CLbmAnalysis::Impl::Impl(CVlanTopoEng& e, WORD nPorts, ILbmHost& h)
    : engine(e), ports(nPorts), n(nPorts < kMaxPorts ? nPorts : kMaxPorts), host(h) {
  // The capped n sizes the per-port maps and working blocks, while ports keeps the number asked
  // for. A failed block allocation is not reported here but shows in bReady.
  store = new CGrowArray(conv::kSize);
  for (WORD p = 0; p < n; ++p) {
    convMap[p] = new CStrMap(kKeySize);
    homeAt[p] = new CStrMap(kKeySize);
    currentAt[p] = new CStrMap(kKeySize);
  }
  hTiming = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(n ? n : 1) * timing::kSize);
  hGroups = hAllocBlock(UT_BLOCK_FLAGS, grp::kSize);
  if (win::GlobalLockGuard g(hGroups); g) le::put(g.data(), grp::wMode, 1);
  // Two bytes for each of n x n cells: 24 ports take 1152 bytes.
  hDone = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(n ? n : 1) * (n ? n : 1) * 2);
}

// Frees no raw pointers or block handles: Release and ~CLbmAnalysis do that, so an Impl must not
// be deleted without them.
CLbmAnalysis::Impl::~Impl() = default;

CLbmAnalysis::CLbmAnalysis(CVlanTopoEng& engine, WORD nPorts, ILbmHost& host)
    : m_p(new Impl(engine, nPorts, host)) {
  m_p->balInfo = NewBalInfo(nPorts);
}

CLbmAnalysis::~CLbmAnalysis() {
  // Release may already have run at the end of a run. It leaves null pointers and empty maps, so
  // running it again frees nothing twice.
  Release();
  FreeBalInfo(m_p->balInfo);
  FreeBalInfo(m_p->preTraffic);
  FreeBalInfo(m_p->postTraffic);
  vFreeBlock(m_p->recommend);
  delete m_p;
}

// After Release this answers 0 as well, since the working blocks are gone.
BOOL CLbmAnalysis::bReady() const {
  return m_p->balInfo && m_p->store && m_p->hTiming && m_p->hGroups && m_p->hDone ? 1 : 0;
}

// ---- Releasing ---------------------------------------------------------------------------------

void CLbmAnalysis::Release() {
  Impl& m = *m_p;
  m.released = true;
  vFreeBlock(m.hTiming);
  m.hTiming = {};
  for (WORD p = 0; p < kMaxPorts; ++p) {
    delete m.convMap[p];
    delete m.homeAt[p];
    delete m.currentAt[p];
    m.convMap[p] = m.homeAt[p] = m.currentAt[p] = nullptr;
  }
  // The station lists are blocks of their own: freed before their map empties.
  CStrMap::POSITION pos = m.mapPairLists.GetStartPosition();
  while (pos) {
    DWORD value = 0;
    m.mapPairLists.GetNextAssoc(pos, nullptr, 0, value);
    vFreeBlock(HGLOBAL{static_cast<WORD>(value)});
  }
  for (CStrMap* map : {&m.mapVisible, &m.mapHome, &m.mapPairLists, &m.mapNodeRef, &m.mapStationKind, &m.mapCurrent,
                       &m.mapCurrentPort})
    map->RemoveAll();
  m.visibleIndex.clear();
  m.listIndex.clear();
  delete m.store;
  m.store = nullptr;
  vFreeBlock(m.hGroups);
  m.hGroups = {};
  vFreeBlock(m.hDone);
  m.hDone = {};
}

// ---- Engine data -------------------------------------------------------------------------------

const BYTE* CLbmAnalysis::Impl::Page(WORD port) const {
  const BYTE* pages = engine.PageTable();
  return pages && port < engine.PortCount() ? pages + std::size_t{port} * vtpage::kSize : nullptr;
}

bool CLbmAnalysis::Impl::HasMatrix(WORD port) const {
  const BYTE* pg = Page(port);
  return pg && le::get(pg, vtpage::wTotal) != 0;
}

// Copies the row so that the caller needs no lock. The copy is zeroed first: a port out of range
// or a missing block reads as zero in every field, so Stations answers an empty string and
// Unconnected answers true.
void CLbmAnalysis::Impl::Row(WORD port, BYTE* out) const {
  std::memset(out, 0, vtrow::kSize);
  if (port >= engine.PortCount()) return;
  win::GlobalLockGuard rows(engine.PortRows());
  if (rows && (port + 1u) * vtrow::kSize <= rows.size())
    std::memcpy(out, rows.data() + std::size_t{port} * vtrow::kSize, vtrow::kSize);
}

WORD CLbmAnalysis::Impl::RowWord(WORD port, le::Field f) const {
  BYTE row[vtrow::kSize];
  Row(port, row);
  return static_cast<WORD>(le::get(row, f));
}

// The station entries come back as raw bytes, in whole entries only. If the row counts 3 but the
// block holds two and a half, the result has 2.
std::string CLbmAnalysis::Impl::Stations(WORD port) const {
  BYTE row[vtrow::kSize];
  Row(port, row);
  const WORD count = static_cast<WORD>(le::get(row, vtrow::wStations));
  win::GlobalLockGuard s(HGLOBAL{static_cast<WORD>(le::get(row, vtrow::hStations))});
  if (!s || !count) return {};
  const std::size_t bytes = std::min<std::size_t>(std::size_t{count} * vtstation::kSize, s.size());
  return std::string(reinterpret_cast<const char*>(s.data()), bytes - bytes % vtstation::kSize);
}

bool CLbmAnalysis::Impl::Unconnected(WORD port) const {
  BYTE row[vtrow::kSize];
  Row(port, row);
  return le::get(row, vtrow::wHubAgents) == 0 && le::get(row, vtrow::wNodes) == 0;
}

void CLbmAnalysis::Impl::LowMemory() {
  if (lowMemoryShown) return;
  // Set before the box, so a further failure while it is open does not open another.
  lowMemoryShown = true;
  host.LbmBox(IDS_LV010);
}

// ---- Snapshots and results ---------------------------------------------------------------------

BOOL CLbmAnalysis::SnapshotPreTraffic() { return m_p->Snapshot(&m_p->preTraffic); }

// These accessors hand out the blocks themselves; the analysis keeps ownership, so a caller must
// not free them.
HGLOBAL CLbmAnalysis::hBalInfo() const { return m_p->balInfo; }
HGLOBAL CLbmAnalysis::hPreTraffic() const { return m_p->preTraffic; }
HGLOBAL CLbmAnalysis::hPostTraffic() const { return m_p->postTraffic; }
WORD CLbmAnalysis::RecommendCount() const { return m_p->recommendCount; }
HGLOBAL CLbmAnalysis::hRecommend() const { return m_p->recommend; }
HGLOBAL CLbmAnalysis::hGroups() const { return m_p->hGroups; }

BOOL CLbmAnalysis::bMatrixHasRows() const {
  // Goes over the full port count, not the capped n; HasMatrix answers false for ports the engine
  // does not have.
  for (WORD port = 0; port < m_p->ports; ++port)
    if (m_p->HasMatrix(port)) return 1;
  return 0;
}

BOOL CLbmAnalysis::Impl::Snapshot(HGLOBAL* snap) const { return TakeSnapshot(balInfo, snap); }

// Scales by 100000, divides by 1024 and moves up to the next step of 1, 10, 100 or 1000. A traffic
// of 0.5 gives 50000, then 48, then 50; 25 gives 2500000, then 2441, then 3000. No traffic gives
// 1.
DWORD CLbmAnalysis::Priority(float totalTraffic) {
  // The scaled traffic comes from agents' counters: beyond 32 bits it
  // saturates rather than wrapping.
  const double scaled = static_cast<double>(totalTraffic) * 100000.0;
  DWORD u = 0;
  // Tested before the cast, because converting a double outside the DWORD range is undefined. Zero
  // and negative values leave u at 0. The saturated value ends as priority 4195000.
  if (scaled >= 4294967295.0)
    u = 0xFFFFFFFFu;
  else if (scaled > 0)
    u = static_cast<DWORD>(scaled);
  u >>= 10;
  // The step is strictly upward, so a value that is already round moves on as well: 10 becomes 20
  // and 100 becomes 200.
  if (u < 10) return u + 1;
  if (u < 100) return (u / 10 + 1) * 10;
  if (u < 1000) return (u / 100 + 1) * 100;
  return (u / 1000 + 1) * 1000;
}

win::StringTable korvel::LbmAnalysisStrings() {
  return {{IDS_LV010, "LV-010: Low memory condition.\n\nPlease close some application and retry."}};
}
