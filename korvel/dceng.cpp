// The data collection engine of the switch document. See dceng.h.
#include "korvel/dceng.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "include/plenor.h"
#include "korvel/maputil.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "platform/win/memory.h"
#include "snmp/agentsrv.h"

namespace {

// Turns rows collected from a switch into the document's sorted device table and points the agent
// server at that switch. SetTarget stores the switch's address text, which AddRows later uses as
// the first part of the sort key. AddRows decodes either row layout and hands the row to Insert,
// which finds its place by binary search. Insert then adds the node to a matching entry or builds
// a table one entry larger, so the table stays sorted and free of duplicate keys without a
// separate sort.
constexpr WORD kTableFlags = 0x2042;

// Entry order: switch address text, then slot and port as numbers.
int Compare(const BYTE* rec, const char* sw, unsigned slot, unsigned port) {
  const std::string s(le::get_text(rec, devrec::szSwitch));
  if (const int c = s.compare(sw); c != 0) return c < 0 ? -1 : 1;
  const unsigned rs = static_cast<unsigned>(std::strtoul(std::string(le::get_text(rec, devrec::szSlot)).c_str(), nullptr, 10));
  const unsigned rp = static_cast<unsigned>(std::strtoul(std::string(le::get_text(rec, devrec::szPort)).c_str(), nullptr, 10));
  if (rs != slot) return rs < slot ? -1 : 1;
  if (rp != port) return rp < port ? -1 : 1;
  return 0;
}

// Appends one item to a list block (a new block one item larger each
// time); false when memory ran out (the item is dropped).
bool Append(BYTE* entry, le::Field countField, le::Field handleField, std::size_t itemSize, const BYTE* item) {
  const WORD n = static_cast<WORD>(le::get(entry, countField));
  // The entry is rewritten only after the larger block is filled, so a failed allocation leaves
  // its old list and count intact. With n = 2 the two old items are copied and the new one lands
  // at offset 2 * itemSize.
  const HGLOBAL old{static_cast<WORD>(le::get(entry, handleField))};
  const HGLOBAL grown = hAllocBlock(kTableFlags, static_cast<DWORD>((n + 1) * itemSize));
  BYTE* p = static_cast<BYTE*>(lpLockBlock(grown));
  if (!p) {
    vFreeBlock(grown);
    return false;
  }
  if (n) {
    win::GlobalLockGuard o(old);
    if (o) std::memcpy(p, o.data(), n * itemSize);
  }
  std::memcpy(p + n * itemSize, item, itemSize);
  vUnlockBlock(grown);
  vFreeBlock(old);
  le::put(entry, handleField, grown.raw());
  le::put(entry, countField, n + 1);
  return true;
}

// A null addr marks a row that has only a MAC; such nodes go to a list of their own with smaller
// items.
void AppendNode(BYTE* entry, const char* addr, const char* mac) {
  if (addr) {
    BYTE item[addrnode::kSize] = {};
    le::put_text(item, addrnode::szAddr, addr);
    le::put_text(item, addrnode::szMac, mac);
    Append(entry, devent::wAddrCount, devent::hAddrList, addrnode::kSize, item);
  } else {
    BYTE item[macnode::kSize] = {};
    le::put_text(item, macnode::szMac, mac);
    Append(entry, devent::wMacCount, devent::hMacList, macnode::kSize, item);
  }
}

}  // namespace

CDCEng::~CDCEng() { delete m_pAgentSrv; }

int CDCEng::CreateAgent(HWND owner) {
  // The old agent takes its target with it, so SetTarget must follow: called without an agent it
  // keeps only the address text.
  delete m_pAgentSrv;
  m_pAgentSrv = new CAgentSrv(owner);
  return m_pAgentSrv ? 1 : 0;
}

int CDCEng::SetTarget(const NETADDR* addr, const char* read, const char* write, WORD timeout,
                      const BYTE* qualifier) {
  char r[UT_COMMUNITY_SIZE] = {}, w[UT_COMMUNITY_SIZE] = {};
  WORD readWord = 0, writeWord = timeout;
  if (read && *read) {
    std::snprintf(r, sizeof r, "%s", read);
  } else if (iGetCommunity(addr, PL_READ, r, &readWord) != PL_OK) {
    bGetDefaultCommunity(PL_READ, r, sizeof r);
  }
  if (write && *write) {
    std::snprintf(w, sizeof w, "%s", write);
  } else if (iGetCommunity(addr, PL_WRITE, w, &writeWord) != PL_OK) {
    bGetDefaultCommunity(PL_WRITE, w, sizeof w);
  }
  // The caller's time-out wins, then the word stored with the write community, then the one stored
  // with the read community. With timeout 0 and a write community passed in, writeWord stays 0 and
  // the read word decides.
  const WORD t = timeout ? timeout : (writeWord ? writeWord : readWord);
  if (m_pAgentSrv) m_pAgentSrv->vAssignNewTarget(addr, r, w, t, 0, 0, 0, 3, qualifier);
  char text[32];
  vAddrToText(addr, text, sizeof text);
  m_strAddr = text;
  return 1;
}

void CDCEng::GetProfileIds(DWORD* id1, DWORD* id2, DWORD* id3) const {
  // Without an agent the three outputs are left untouched, so the caller must preset them.
  if (m_pAgentSrv) m_pAgentSrv->vGetProfileIds(id1, id2, id3);
}

int CDCEng::Insert(CDeviceViewDoc* doc, const char* sw, const char* slot, const char* port, const char* addr,
                   const char* mac, BYTE* record) {
  const unsigned s = static_cast<unsigned>(std::strtoul(slot, nullptr, 10));
  const unsigned p = static_cast<unsigned>(std::strtoul(port, nullptr, 10));
  // Entries below lo sort before the key, and those from hi on sort after it. Inserting slot/port
  // 1/2 into 1/1, 1/3, 2/1: mid 1 is greater, so hi = 1; mid 0 is smaller, so lo = 1, and the new
  // entry goes to index 1.
  int lo = 0, hi = doc->m_wEntries;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(doc->Record(mid), sw, s, p);
    if (c == 0) {
      AppendNode(doc->Entry(mid), addr, mac);
      // The record was not touched, so the caller can use it for its next row.
      return 0;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  // A new entry at lo: a table one entry larger.
  const WORD n = doc->m_wEntries;
  const HGLOBAL grown = hAllocBlock(kTableFlags, static_cast<DWORD>((n + 1) * devent::kSize));
  BYTE* t = static_cast<BYTE*>(lpLockBlock(grown));
  if (!t) {
    vFreeBlock(grown);
    return -1;
  }
  // The old table is copied in two parts that leave a gap at lo. With n = 3 and lo = 1, entry 0
  // stays in place and entries 1 and 2 move to 2 and 3.
  if (n) {
    win::GlobalLockGuard old(doc->m_hTable);
    if (old) {
      std::memcpy(t, old.data(), static_cast<std::size_t>(lo) * devent::kSize);
      std::memcpy(t + (lo + 1) * devent::kSize, old.data() + lo * devent::kSize, (n - lo) * devent::kSize);
    }
  }
  BYTE* e = t + lo * devent::kSize;
  // The node lists must start with zero counts, because Append reads the count before it adds the
  // first item.
  std::memset(e, 0, devent::kSize);
  le::put(e, devent::dwRecord, doc->m_pPool->RecordRef(record));
  vUnlockBlock(grown);
  vFreeBlock(doc->m_hTable);
  doc->m_hTable = grown;
  doc->m_wEntries = static_cast<WORD>(n + 1);
  // The record must hold the same key the search used, or a later row for this port would not find
  // the entry.
  le::put_text(record, devrec::szSlot, std::string(slot).substr(0, 31));
  le::put_text(record, devrec::szPort, std::string(port).substr(0, 31));
  le::put_text(record, devrec::szSwitch, std::string(sw).substr(0, 31));
  le::put_text(record, devrec::szMac, mac);
  BYTE m[6] = {};
  bHexToMac(m, mac);
  std::memcpy(record + devrec::mac.offset, m, 6);
  if (addr) {
    le::put_text(record, devrec::szAddr, addr);
    NETADDR a{};
    bTextToAddr(&a, addr);
    corvan::WriteAddr(record, devrec::addr.offset, a);
  }
  // This has to wait until the document owns the new table, since Entry(lo) must reach the new
  // entry and not the one that stood there before.
  AppendNode(doc->Entry(lo), addr, mac);
  // m_pKeys is dropped only when an entry is added and positions shift; a node that joins an
  // existing entry leaves it alone.
  delete doc->m_pKeys;
  doc->m_pKeys = nullptr;
  return 1;
}

namespace {

int AddRows(CDCEng* eng, HGLOBAL rows, WORD count, CDeviceViewDoc* doc, bool topology) {
  if (!rows || !doc->m_pPool) return 1;
  if (topology && count == 0) return 1;
  win::GlobalLockGuard block(rows);
  if (!block) return 1;
  const std::size_t size = topology ? 37 : 18;
  BYTE* record = doc->m_pPool->NewRecord();
  // The cut keeps the search key shorter than the 31 characters Insert stores, so both stay equal.
  const std::string sw = eng->m_strAddr.substr(0, 30);
  // Rows that do not lie wholly inside the block are ignored whatever count says: a 100-byte block
  // yields two topology rows of 37 bytes, as a third would need 111.
  for (WORD i = 0; i < count && record && (i + 1) * size <= block.size(); ++i) {
    const BYTE* row = block.data() + i * size;
    char slot[8], port[8], mac[MAC_TEXT_SIZE] = {}, addr[32] = {};
    if (topology) {
      std::snprintf(slot, sizeof slot, "%u", le::rd16(row, 0));
      std::snprintf(port, sizeof port, "%u", le::rd16(row, 2));
      const NETADDR a = corvan::ReadAddr(row, 4);
      vAddrToText(&a, addr, sizeof addr);
      vMacToHex(row + 15, mac);
    } else {
      std::snprintf(slot, sizeof slot, "%u", le::rd16(row, 6));
      std::snprintf(port, sizeof port, "%u", le::rd16(row, 8));
      vMacToHex(row, mac);
    }
    // "%u" writes no leading zeros, so a first character '0' means the number is 0. Only slot 0
    // together with port 0 is skipped; slot 0 with port 5 is kept.
    if (!slot[0] || !port[0] || !mac[0] || (slot[0] == '0' && port[0] == '0')) continue;
    if (topology && !addr[0]) continue;
    // One record is held ready and replaced only once Insert has used it, so rows that join an
    // entry use up no records.
    if (CDCEng::Insert(doc, sw.c_str(), slot, port, topology ? addr : nullptr, mac, record) == 1)
      record = doc->m_pPool->NewRecord();
  }
  return 1;
}

}  // namespace

int CDCEng::AddTopologyRows(HGLOBAL rows, WORD count, CDeviceViewDoc* doc) { return AddRows(this, rows, count, doc, true); }
int CDCEng::AddShowNodeRows(HGLOBAL rows, WORD count, CDeviceViewDoc* doc) { return AddRows(this, rows, count, doc, false); }
