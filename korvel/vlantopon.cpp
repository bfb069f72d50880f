// The topology engine's steps 7 and 8 and the stations: the nodes each
// switch port has learnt (node entries of the domain port rows), the nodes
// each hub agent has seen (copied into the per-port table), and, at the end
// of step 9, each domain port's station list: every node with the hub,
// slot and port it sits on, how many share that hub port, and whether it
// belongs to this domain port. See vlantopo.h.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/memory.h"

namespace {

HGLOBAL H(const BYTE* b, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(b, f))}; }

namespace shownode {
inline constexpr std::size_t kMac = 0;
inline constexpr le::Field wSlot{6, 2};
inline constexpr le::Field wPort{8, 2};
inline constexpr le::Field wStatus{10, 2};
}  // namespace shownode
constexpr std::size_t kRow = korvel::rows::kShowNodesSize;

std::string MacKey(const BYTE* mac) {
  char text[MAC_TEXT_SIZE] = {};
  vMacToHex(mac, text);
  return text;
}

bool PortInMask(DWORD mask, WORD port) {
  if (mask == 0) return true;           // any port
  if (port < 1 || port > 32) return false;  // no bit stands for it
  return (mask >> (port - 1)) & 1u;
}

}  // namespace

void CVlanTopoEng::EnsurePortTable() {
  if (m_hPortTab || !m_wPorts) return;
  m_hPortTab = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(m_wPorts) * vtport::kSize);
  m_pPortTab = static_cast<BYTE*>(lpLockBlock(m_hPortTab));
}

BYTE* CVlanTopoEng::PortFields(WORD port) const {
  return m_pPortTab && port < m_wPorts ? m_pPortTab + static_cast<std::size_t>(port) * vtport::kSize : nullptr;
}

// ---- Step 7 -------------------------------------------------------------------------------

// After a switch's reply: its nodes, when the reply had no result code,
// become node entries of its domain ports; its rows are freed either way.
void CVlanTopoEng::TakeSwitchNodes(BYTE* list, WORD cursor) {
  const HGLOBAL h{korvel::ListWord(list, vtlist::kHandlesAt, cursor)};
  const WORD n = korvel::ListWord(list, vtlist::kRowsAt, cursor);
  if (korvel::ListWord(list, vtlist::kStatusAt, cursor) == 0) {
    BYTE id[7] = {};
    {
      win::GlobalLockGuard s(m_hSwitches);
      if (s && cursor < m_wSwitches) std::memcpy(id, s.data() + vtswitch::kEntriesAt + cursor * vtswitch::kSize, 7);
    }
    win::GlobalLockGuard src(h);
    win::GlobalLockGuard rows(m_hRows);
    for (WORD p = 0; src && rows && p < m_wPorts; ++p) {
      BYTE* row = rows.data() + p * vtrow::kSize;
      if (std::memcmp(row, id, 7) != 0) continue;
      std::vector<BYTE> nodes;
      for (WORD i = 0; i < n && (i + 1u) * kRow <= src.size(); ++i) {
        const BYTE* r = src.data() + i * kRow;
        if (le::get(r, shownode::wSlot) != le::get(row, vtrow::bSlot) ||
            le::get(r, shownode::wPort) != le::get(row, vtrow::bPort))
          continue;
        BYTE e[vtnode::kSize] = {};
        std::memcpy(e, r + shownode::kMac, 6);
        le::put(e, vtnode::wStatus, le::get(r, shownode::wStatus));
        nodes.insert(nodes.end(), e, e + sizeof e);
      }
      if (nodes.empty()) continue;
      const WORD had = static_cast<WORD>(le::get(row, vtrow::wNodes));
      HGLOBAL old = H(row, vtrow::hNodes);
      const DWORD size = static_cast<DWORD>((had * vtnode::kSize) + nodes.size());
      const HGLOBAL grown = old ? GlobalReAlloc(old, size, GMEM_MOVEABLE | GMEM_ZEROINIT) : hAllocBlock(UT_BLOCK_FLAGS, size);
      if (!grown) continue;
      win::GlobalLockGuard g(grown);
      if (!g) continue;
      std::memcpy(g.data() + had * vtnode::kSize, nodes.data(), nodes.size());
      le::put(row, vtrow::hNodes, grown.raw());
      le::put(row, vtrow::wNodes, static_cast<DWORD>(had + nodes.size() / vtnode::kSize));
    }
  }
  if (korvel::ListWord(list, vtlist::kSharedAt, cursor) == 0) vFreeBlock(h);
  korvel::SetListWord(list, vtlist::kHandlesAt, cursor, 0);
  korvel::SetListWord(list, vtlist::kRowsAt, cursor, 0);
}

// ---- Step 8 -------------------------------------------------------------------------------

// Of several rows with the same MAC, slot and port the first stays.
void CVlanTopoEng::DropDuplicateNodes(BYTE* list, WORD cursor) {
  win::GlobalLockGuard g(HGLOBAL{korvel::ListWord(list, vtlist::kHandlesAt, cursor)});
  const WORD n = korvel::ListWord(list, vtlist::kRowsAt, cursor);
  if (!g) return;
  WORD kept = 0;
  for (WORD i = 0; i < n && (i + 1u) * kRow <= g.size(); ++i) {
    const BYTE* r = g.data() + i * kRow;
    bool dup = false;
    for (WORD k = 0; k < kept && !dup; ++k) {
      const BYTE* o = g.data() + k * kRow;
      dup = std::memcmp(o, r, 6) == 0 && le::get(o, shownode::wSlot) == le::get(r, shownode::wSlot) &&
            le::get(o, shownode::wPort) == le::get(r, shownode::wPort);
    }
    if (dup) continue;
    if (kept != i) std::memmove(g.data() + kept * kRow, r, kRow);
    ++kept;
  }
  korvel::SetListWord(list, vtlist::kRowsAt, cursor, kept);
}

// The end of a domain port's hub agents: each agent's row count and a copy
// of its rows in the per-port table.
void CVlanTopoEng::CopyHubNodes(WORD port) {
  EnsurePortTable();
  BYTE* pf = PortFields(port);
  win::GlobalLockGuard w(H(StepFields(8), vtstate::hWork));
  if (!pf || !w) return;
  const WORD listed = static_cast<WORD>(le::get(w.data(), vtlist::wCount));
  for (std::size_t i = 0; i < VT_MAX_AGENTS; ++i) {
    vFreeBlock(HGLOBAL{le::rd16(pf, vtport::kNodeHandlesAt + 2 * i)});
    le::wr16(pf, vtport::kNodeHandlesAt + 2 * i, 0);
    le::wr16(pf, vtport::kNodeCountsAt + 2 * i, 0);
    if (i >= listed) continue;
    const WORD n = korvel::ListWord(w.data(), vtlist::kRowsAt, i);
    const HGLOBAL h{korvel::ListWord(w.data(), vtlist::kHandlesAt, i)};
    if (n == 0 || !h) continue;
    const HGLOBAL copy = hCopyBlock(h);
    if (!copy) continue;
    le::wr16(pf, vtport::kNodeHandlesAt + 2 * i, copy.raw());
    le::wr16(pf, vtport::kNodeCountsAt + 2 * i, n);
  }
}

// ---- Stations -----------------------------------------------------------------------------

void CVlanTopoEng::GatherStations() {
  EnsurePortTable();
  win::GlobalLockGuard rows(m_hRows);
  if (!rows) return;
  // The node map: each MAC to the first domain port whose switch port learnt it.
  m_mapNodes.RemoveAll();
  for (WORD p = 0; p < m_wPorts; ++p) {
    const BYTE* row = rows.data() + p * vtrow::kSize;
    win::GlobalLockGuard nodes(H(row, vtrow::hNodes));
    const WORD n = static_cast<WORD>(le::get(row, vtrow::wNodes));
    for (WORD i = 0; nodes && i < n && (i + 1u) * vtnode::kSize <= nodes.size(); ++i) {
      const std::string key = MacKey(nodes.data() + i * vtnode::kSize);
      DWORD at = 0;
      if (!m_mapNodes.Lookup(key.c_str(), at)) m_mapNodes.SetAt(key.c_str(), p);
    }
  }
  using Station = std::array<BYTE, vtstation::kSize>;
  for (WORD p = 0; p < m_wPorts; ++p) {
    BYTE* row = rows.data() + p * vtrow::kSize;
    const WORD hubCount = static_cast<WORD>(le::get(row, vtrow::wHubAgents));
    std::vector<Station> st;
    const BYTE* pf = PortFields(p);
    win::GlobalLockGuard hubs(H(row, vtrow::hHubAgents));
    win::GlobalLockGuard segs(H(row, vtrow::hSegments));
    for (WORD i = 0; pf && hubs && segs && i < hubCount && i < VT_MAX_AGENTS; ++i) {
      const WORD n = le::rd16(pf, vtport::kNodeCountsAt + 2u * i);
      const BYTE* seg = segs.data() + i * vtseg::kSize;
      const WORD boards = static_cast<WORD>(le::get(seg, vtseg::wBoards));
      if (n == 0 || boards == 0) continue;
      win::GlobalLockGuard shown(HGLOBAL{le::rd16(pf, vtport::kNodeHandlesAt + 2u * i)});
      win::GlobalLockGuard b(H(seg, vtseg::hBoards));
      if (!shown || !b) continue;
      const WORD units = static_cast<WORD>(le::get(hubs.data() + i * vthub::kSize, vthub::wUnits));
      for (WORD k = 0; k < boards && (k + 1u) * vtboard::kSize <= b.size(); ++k) {
        const BYTE* board = b.data() + k * vtboard::kSize;
        for (WORD r = 0; r < n && (r + 1u) * kRow <= shown.size(); ++r) {
          const BYTE* node = shown.data() + r * kRow;
          const WORD slot = static_cast<WORD>(le::get(node, shownode::wSlot));
          const WORD port = static_cast<WORD>(le::get(node, shownode::wPort));
          if (slot != le::get(board, vtboard::wSlot) || !PortInMask(le::get(board, vtboard::dwPorts), port)) continue;
          Station s{};
          std::memcpy(s.data(), node + shownode::kMac, 6);
          std::memcpy(s.data() + vtstation::hub.offset, seg + vtseg::hub.offset, NETADDR_SIZE);
          le::put(s.data(), vtstation::wSlot, slot);
          le::put(s.data(), vtstation::wPort, port);
          le::put(s.data(), vtstation::wUnits, units);
          st.push_back(s);
        }
      }
    }
    // Group sizes over consecutive stations of the same hub, slot and port.
    for (std::size_t a = 0; a < st.size();) {
      std::size_t e = a + 1;
      while (e < st.size() && std::memcmp(st[e].data() + vtstation::hub.offset, st[a].data() + vtstation::hub.offset,
                                          NETADDR_SIZE + 4) == 0)
        ++e;
      for (std::size_t k = a; k < e; ++k) le::put(st[k].data(), vtstation::wGroup, static_cast<DWORD>(e - a));
      a = e;
    }
    // Placement: each MAC's best station 0, its others -1; then the node map.
    for (std::size_t a = 0; a < st.size(); ++a) {
      std::size_t best = st.size();
      for (std::size_t k = 0; k < st.size(); ++k) {
        if (std::memcmp(st[k].data(), st[a].data(), 6) != 0) continue;
        if (best == st.size() || le::get(st[k].data(), vtstation::wGroup) < le::get(st[best].data(), vtstation::wGroup))
          best = k;
      }
      le::put(st[a].data(), vtstation::wPlace, best == a ? 0 : 0xFFFF);
    }
    for (Station& s : st) {
      DWORD at = 0;
      if (!m_mapNodes.Lookup(MacKey(s.data()).c_str(), at)) continue;
      const short place = static_cast<short>(le::get(s.data(), vtstation::wPlace));
      if (at == p && place != -1) le::put(s.data(), vtstation::wPlace, 1);
      if (at != p) le::put(s.data(), vtstation::wPlace, 0xFFFF);
    }
    // The nodes of the switch port that no hub reported.
    {
      win::GlobalLockGuard nodes(H(row, vtrow::hNodes));
      const WORD n = static_cast<WORD>(le::get(row, vtrow::wNodes));
      for (WORD i = 0; nodes && i < n && (i + 1u) * vtnode::kSize <= nodes.size(); ++i) {
        const BYTE* mac = nodes.data() + i * vtnode::kSize;
        const bool placed = std::any_of(st.begin(), st.end(), [&](const Station& s) { return std::memcmp(s.data(), mac, 6) == 0; });
        if (placed) continue;
        Station s{};
        std::memcpy(s.data(), mac, 6);
        le::put(s.data(), vtstation::wGroup, 1);
        st.push_back(s);
      }
    }
    vFreeBlock(H(row, vtrow::hStations));
    le::put(row, vtrow::hStations, 0);
    le::put(row, vtrow::wStations, 0);
    if (st.empty()) continue;
    const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(st.size() * vtstation::kSize));
    win::GlobalLockGuard g(h);
    if (!g) {
      vFreeBlock(h);  // left out for lack of memory
      continue;
    }
    for (std::size_t k = 0; k < st.size(); ++k) std::memcpy(g.data() + k * vtstation::kSize, st[k].data(), vtstation::kSize);
    le::put(row, vtrow::hStations, h.raw());
    le::put(row, vtrow::wStations, static_cast<DWORD>(st.size()));
  }
}
