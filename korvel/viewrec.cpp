// The device records of the switch and domain documents: the device table
// with its node lists, the key map, the port look-ups, the choice of the
// address that stands for a port, the trunk ports and the classification
// from the device databases and korvel.ini. See viewdoc.h.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "include/tolmir.h"
#include "korvel/korvel.h"
#include "korvel/mainfrm.h"
#include "korvel/maputil.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "korvel/viewdoc.h"
#include "platform/win/codepage.h"
#include "platform/win/memory.h"

namespace {

std::string Field(const BYTE* rec, le::Field f) { return std::string(le::get_text(rec, f)); }

std::string Key(const char* sw, const char* slot, const char* port) {
  char key[96];
  std::snprintf(key, sizeof key, "%s,%s,%s", port ? port : "", slot ? slot : "", sw ? sw : "");
  return key;
}

// At most 31 bytes of a text, cut between two characters.
std::string Cut31(const char* s) {
  const std::string t(s ? s : "");
  return t.substr(0, win::FitText(t, 31));
}

// The maker's vendor prefix, 6 characters.
std::string VendorPrefix() {
  char buf[16] = {};
  if (LoadString(hGetUtilInstance(), IDS_VENDOR_PREFIX, buf, sizeof buf) == 0) return "0A1B2C";
  return buf;
}

// Only the first 6 characters are compared, and a shorter text on either side never matches. The
// casts keep bytes above 127 from reaching tolower as negative values.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < 6 || prefix.size() < 6) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Hex pairs into the MAC; parsing stops at the first pair that fails.
void ParsePairs(const std::string& text, BYTE* mac) {
  std::memset(mac, 0, 6);
  for (std::size_t i = 0; i < 6 && 2 * i + 1 < text.size(); ++i) {
    unsigned v = 0;
    char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    char* end = nullptr;
    v = static_cast<unsigned>(std::strtoul(pair, &end, 16));
    if (end != pair + 2) break;
    mac[i] = static_cast<BYTE>(v);
  }
}

}  // namespace

// The pointer leads into the table block itself, so writes through it change the table. AddPort
// may replace that block when it grows, so fetch the pointer again after adding a port.
BYTE* CDeviceViewDoc::Entry(int i) const {
  if (i < 0 || i >= m_wEntries || !m_hTable) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(m_hTable));
  GlobalUnlock(m_hTable);  // the table block stays where it is while it exists
  return p ? p + static_cast<std::size_t>(i) * devent::kSize : nullptr;
}

// An entry does not contain its record but a reference into the pool. Null means a bad index, no
// table or no pool.
BYTE* CDeviceViewDoc::Record(int i) const {
  const BYTE* e = Entry(i);
  return e && m_pPool ? m_pPool->RecordAt(le::get(e, devent::dwRecord)) : nullptr;
}

void CDeviceViewDoc::BuildKeys() {
  // The map is built on demand. AddPort and FreeDeviceTable delete it, and the next look-up makes
  // it anew from the records, so it never lacks a port added meanwhile.
  if (m_pKeys) return;
  m_pKeys = new CStrMap(25);
  for (int i = 0; i < m_wEntries; ++i) {
    const BYTE* r = Record(i);
    if (!r) continue;
    m_pKeys->SetAt(Key(Field(r, devrec::szSwitch).c_str(), Field(r, devrec::szSlot).c_str(),
                       Field(r, devrec::szPort).c_str())
                       .c_str(),
                   static_cast<DWORD>(i));
  }
}

// Returns the index in the table, or -1 for an unknown port. The texts have to be written as they
// were when the port was added, since the key is compared as text.
int CDeviceViewDoc::FindPort(const char* sw, const char* slot, const char* port) {
  BuildKeys();
  DWORD v = 0;
  if (!m_pKeys->Lookup(Key(sw, slot, port).c_str(), v)) return -1;
  return static_cast<int>(v);
}

// Appends a port and returns 1. The list handles in `entry` then belong to the table and are freed
// by FreeDeviceTable; on 0 they remain the caller's.
int CDeviceViewDoc::AddPort(const char* sw, const char* slot, const char* port, const BYTE* entry, const BYTE* record) {
  if (!m_pPool) return 0;
  BYTE* rec = m_pPool->NewRecord();
  if (!rec) return 0;
  if (record) std::memcpy(rec, record, devrec::kSize);
  // The three key texts are written after the copy, so they win over whatever the passed record
  // contains.
  le::put_text(rec, devrec::szSwitch, Cut31(sw));
  le::put_text(rec, devrec::szSlot, Cut31(slot));
  le::put_text(rec, devrec::szPort, Cut31(port));
  BYTE e[devent::kSize] = {};
  if (entry) std::memcpy(e, entry, devent::kSize);
  // The reference replaces the one copied from the caller, which would not point to the record
  // made here.
  le::put(e, devent::dwRecord, m_pPool->RecordRef(rec));
  if (!bReserveRows(&m_hTable, m_wEntries, devent::kSize) || !bAppendRow(&m_hTable, m_wEntries, devent::kSize, e))
    return 0;
  ++m_wEntries;
  // The new port is missing from the old map, so the map is dropped and rebuilt at the next
  // look-up.
  delete m_pKeys;
  m_pKeys = nullptr;
  return 1;
}

int CDeviceViewDoc::CopyPort(const char* sw, const char* slot, const char* port, BYTE* entry, BYTE* record) {
  const int i = FindPort(sw, slot, port);
  if (i < 0) return 0;
  if (entry) {
    // The caller's own record reference survives the copy. The list handles are copied as handles
    // only: the lists still belong to the table, and the caller must not free them.
    const DWORD keep = le::get(entry, devent::dwRecord);
    std::memcpy(entry, Entry(i), devent::kSize);
    le::put(entry, devent::dwRecord, keep);
  }
  if (record) std::memcpy(record, Record(i), devrec::kSize);
  return 1;
}

int CDeviceViewDoc::UpdatePort(const char* sw, const char* slot, const char* port, const BYTE* entry,
                               const BYTE* record) {
  const int i = FindPort(sw, slot, port);
  if (i < 0) return 0;
  if (entry) std::memcpy(Entry(i), entry, 8);
  if (record) std::memcpy(Record(i), record, devrec::kSize);
  return 1;
}

int CDeviceViewDoc::FindPortInfo(const char* sw, const char* slot, const char* port, int what, char* out,
                                 WORD* nodes) {
  if (what != PI_NONE && !out) return 0;
  int i = -1;
  if (sw) {
    // With a switch the key map answers. Without one the table is searched in order, and the first
    // port with this slot and number is taken, whatever its switch.
    i = FindPort(sw, slot, port);
  } else {
    for (int k = 0; k < m_wEntries && i < 0; ++k) {
      const BYTE* r = Record(k);
      if (r && Field(r, devrec::szSlot) == (slot ? slot : "") && Field(r, devrec::szPort) == (port ? port : ""))
        i = k;
    }
  }
  if (i < 0) return 0;
  const BYTE* e = Entry(i);
  const BYTE* r = Record(i);
  if (!r) return 0;
  if (nodes) {
    // The larger of the two counts is reported: 3 addresses and 5 MACs give 5, not 8.
    const WORD a = static_cast<WORD>(le::get(e, devent::wAddrCount)), m = static_cast<WORD>(le::get(e, devent::wMacCount));
    *nodes = a > m ? a : m;
  }
  std::string text;
  switch (what) {
    // The name is the first of these that is not empty: the device name, cut to 26 bytes between
    // two characters, then the address, then the node name.
    case PI_NAME:
      text = Field(r, devrec::szDevice);
      text.resize(win::FitText(text, 26));
      if (text.empty()) text = Field(r, devrec::szAddr);
      if (text.empty()) text = Cut31(Field(r, devrec::szNode).c_str());
      break;
    case PI_ADDR: text = Field(r, devrec::szAddr); break;
    case PI_TYPE: text = Field(r, devrec::szType); break;
    // With PI_NONE only the existence of the port and the node count are asked, so `out` may be
    // null and is not written.
    default: return 1;
  }
  std::strcpy(out, text.c_str());
  return 1;
}

void CDeviceViewDoc::ChooseAddresses() {
  CStrMap seen(25);
  // Pass 1: how many entries each address is seen on (the first entry kept).
  for (int i = 0; i < m_wEntries; ++i) {
    const BYTE* e = Entry(i);
    const WORD n = static_cast<WORD>(le::get(e, devent::wAddrCount));
    win::GlobalLockGuard list(HGLOBAL{static_cast<WORD>(le::get(e, devent::hAddrList))});
    if (!list) continue;
    for (WORD k = 0; k < n; ++k) {
      const std::string a(le::get_text(list.data() + k * addrnode::kSize, addrnode::szAddr));
      DWORD v = 0;
      if (!seen.Lookup(a.c_str(), v)) {
        // The value packs two numbers: the high word counts, the low word holds the index of the
        // first entry. An address first met on entry 3 is stored as 0x00010003, and a further
        // entry makes it 0x00020003.
        seen.SetAt(a.c_str(), (1u << 16) | static_cast<DWORD>(i));
      } else if (static_cast<int>(v & 0xFFFF) != i) {
        seen.SetAt(a.c_str(), v + (1u << 16));
      }
    }
  }
  // Pass 2: the item seen on the fewest entries stands for the port.
  for (int i = 0; i < m_wEntries; ++i) {
    const BYTE* e = Entry(i);
    const WORD n = static_cast<WORD>(le::get(e, devent::wAddrCount));
    win::GlobalLockGuard list(HGLOBAL{static_cast<WORD>(le::get(e, devent::hAddrList))});
    if (!list || n == 0) continue;
    DWORD best = 32000;
    std::string chosen;
    for (WORD k = 0; k < n; ++k) {
      const std::string a(le::get_text(list.data() + k * addrnode::kSize, addrnode::szAddr));
      DWORD v = 0;
      seen.Lookup(a.c_str(), v);
      // The comparison is strict, so among equal counts the address that stands first in the list
      // wins. If A is seen on ports 0 and 1 and B only on port 0, port 0 gets B.
      if ((v >> 16) < best) {
        best = v >> 16;
        chosen = a;
      }
    }
    BYTE* r = Record(i);
    if (!r) continue;
    le::put_text(r, devrec::szAddr, Cut31(chosen.c_str()));
    NETADDR addr{};
    bTextToAddr(&addr, chosen.c_str());
    // ClassifyPort reads the binary address and the views the text, so both are replaced together.
    corvan::WriteAddr(r, devrec::addr.offset, addr);
  }
}

// Marks the ports that lead to another switch and enters that switch as their node. ClassifyPort
// reads the mark, so this has to run before the ports are classified.
void CDeviceViewDoc::MarkTrunks() {
  BYTE own[UT_SWITCH_ID_SIZE] = {};
  if (!bFindSwitchOfAgent(own, &m_addr)) std::memset(own, 0, sizeof own);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!frame) return;
  const WORD rows = frame->TrunkRowCount();
  win::GlobalLockGuard block(frame->TrunkRows());
  if (!block) return;
  char swText[32];
  vAddrToText(&m_addr, swText, sizeof swText);
  for (WORD k = 0; k < rows; ++k) {
    const BYTE* row = block.data() + k * korvel::rows::kTrunkSize;
    const BYTE* other;
    WORD slot, port;
    if (std::memcmp(row, own, UT_SWITCH_ID_SIZE) == 0) {
      // A trunk row has two ends of 12 bytes, each an id followed by slot and port. The end that
      // matches this switch supplies slot and port, the opposite end becomes `other`. Rows
      // matching neither are skipped.
      slot = le::rd16(row, 8), port = le::rd16(row, 10), other = row + 12;
    } else if (std::memcmp(row + 12, own, UT_SWITCH_ID_SIZE) == 0) {
      slot = le::rd16(row, 20), port = le::rd16(row, 22), other = row;
    } else {
      continue;
    }
    NETADDR agent{};
    const BOOL found = bFindSwitchAgent(other, &agent);
    char slotText[8], portText[8];
    std::snprintf(slotText, sizeof slotText, "%u", slot);
    std::snprintf(portText, sizeof portText, "%u", port);
    // A trunk port may have no entry yet, so it is added without nodes. The second look-up then
    // finds its index, or fails when the port could not be added.
    if (FindPort(swText, slotText, portText) < 0) AddPort(swText, slotText, portText, nullptr, nullptr);
    const int i = FindPort(swText, slotText, portText);
    if (i < 0) continue;
    BYTE* r = Record(i);
    if (!r) continue;
    // The address is replaced only when the other switch's agent is known. The MAC and the trunk
    // mark are set in either case.
    if (found) {
      char text[32];
      vAddrToText(&agent, text, sizeof text);
      le::put_text(r, devrec::szAddr, text);
      corvan::WriteAddr(r, devrec::addr.offset, agent);
    }
    std::memcpy(r + devrec::mac.offset, other, 6);
    char mac[MAC_TEXT_SIZE];
    vMacToHex(other, mac);
    le::put_text(r, devrec::szNode, mac);
    le::put(r, devrec::wTrunk, 1);
  }
}

int CDeviceViewDoc::ClassifyPorts() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return ClassifyPorts(frame ? frame->m_dwDevDb : 0);
}

int CDeviceViewDoc::ClassifyPorts(DWORD db) {
  // The lock is held for the whole run, since every port is looked up in the same database.
  // Returns 0, with no port classified, when it cannot be had.
  if (!bLockDevDb(db)) return 0;
  for (int i = 0; i < m_wEntries; ++i) ClassifyPort(i, db);
  vUnlockDevDb(db);
  return 1;
}

void CDeviceViewDoc::ClassifyPort(int i, DWORD db) {
  const BYTE* e = Entry(i);
  BYTE* r = Record(i);
  if (!e || !r) return;
  const WORD a = static_cast<WORD>(le::get(e, devent::wAddrCount)), m = static_cast<WORD>(le::get(e, devent::wMacCount));
  const bool trunk = le::get(r, devrec::wTrunk) != 0;
  // A port without nodes keeps its record unchanged unless it is a trunk.
  if (a + m == 0 && !trunk) return;
  // An address or a trunk mark decides over the MACs. The type is then fixed, and the database
  // supplies only the device name, which is left empty for an unknown device.
  if (a > 0 || trunk) {
    const NETADDR addr = corvan::ReadAddr(r, devrec::addr.offset);
    const DWORD dev = dwFindDeviceByAddr(db, &addr);
    char name[27] = {};
    if (!dev || !iGetDeviceAttr(db, dev, TK_ATTR_NAME, name, sizeof name)) name[0] = '\0';
    le::put_text(r, devrec::szDevice, name);
    le::put_text(r, devrec::szType, trunk ? "TRUNK" : "SUBNET");
    return;
  }
  // A single MAC is classified directly. With several, SeveralMacs looks for a device to represent
  // them, and if it finds none, the first MAC, stored in the record, decides.
  if (m == 1 || !SeveralMacs(i, db)) ClassifyByMac(r, db);
}

int CDeviceViewDoc::SeveralMacs(int i, DWORD db) {
  const BYTE* e = Entry(i);
  BYTE* r = Record(i);
  const WORD m = static_cast<WORD>(le::get(e, devent::wMacCount));
  win::GlobalLockGuard list(HGLOBAL{static_cast<WORD>(le::get(e, devent::hMacList))});
  if (!list) return 0;
  for (WORD k = 0; k < m; ++k) {
    const std::string text(le::get_text(list.data() + k * macnode::kSize, macnode::szMac));
    BYTE mac[6];
    ParsePairs(text, mac);
    const DWORD dev = dwFindDeviceByMac(db, mac);
    char parent[16] = {};
    // Only a known device whose parent attribute can be read and is empty may stand for the port.
    // The first such MAC ends the search; all others are passed over.
    if (!dev || !iGetDeviceAttr(db, dev, TK_ATTR_PARENT, parent, sizeof parent) || parent[0]) continue;
    char name[27] = {};
    if (!iGetDeviceAttr(db, dev, TK_ATTR_NAME, name, sizeof name)) name[0] = '\0';
    le::put_text(r, devrec::szDevice, name);
    BYTE raw[NETADDR_SIZE] = {};
    char addrText[32] = {};
    if (iGetDeviceAttr(db, dev, TK_ATTR_ADDR, raw, sizeof raw)) {
      const NETADDR addr = corvan::ReadAddr(raw, 0);
      vAddrToText(&addr, addrText, sizeof addrText);
    }
    // When the device has no address attribute the text is empty, and it overwrites any address
    // left in the record.
    le::put_text(r, devrec::szAddr, addrText);
    le::put_text(r, devrec::szMac, text);
    le::put_text(r, devrec::szType, "SUBNET");
    return 1;
  }
  return 0;
}

// Fills the node name, and for a known device its name and address. The type comes from the first
// source that gives one: the device type table, then the MAC itself, then "UNKDEV".
void CDeviceViewDoc::ClassifyByMac(BYTE* r, DWORD db) {
  const BYTE* mac = r + devrec::mac.offset;
  const DWORD dev = dwFindDeviceByMac(db, mac);
  char node[TM_NODENAME_SIZE] = {};
  vGetNodeNameByMac(db, mac, node);
  le::put_text(r, devrec::szNode, node);
  std::string type;
  if (dev) {
    char name[27] = {};
    if (!iGetDeviceAttr(db, dev, TK_ATTR_NAME, name, sizeof name)) name[0] = '\0';
    le::put_text(r, devrec::szDevice, name);
    BYTE raw[NETADDR_SIZE] = {};
    char addrText[32] = {};
    if (iGetDeviceAttr(db, dev, TK_ATTR_ADDR, raw, sizeof raw)) {
      const NETADDR addr = corvan::ReadAddr(raw, 0);
      vAddrToText(&addr, addrText, sizeof addrText);
    }
    le::put_text(r, devrec::szAddr, addrText);
    char typeName[32] = {};
    char list[512] = {};
    if (iGetDeviceAttr(db, dev, TK_ATTR_TYPENAME, typeName, sizeof typeName) && typeName[0] &&
        iGetDeviceTypeTable(list, sizeof list, nullptr) == UT_RC_OK) {
      std::string all = list;
      std::size_t at = 0;
      // The list is cut at its commas and whole items are compared, so a type "HUB" does not match
      // an item "HUB2". A value is read only for a type the list contains.
      while (at <= all.size()) {
        const std::size_t comma = all.find(',', at);
        const std::string item = all.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item == typeName) {
          char value[33] = {};
          if (iGetDeviceTypeEntry(typeName, value, sizeof value) == UT_RC_OK) type = value;
          break;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    }
  }
  if (type.empty()) {
    const std::string text = Field(r, devrec::szMac);
    // A MAC that does not begin with the vendor prefix gets its type from the MAC text look-up.
    // One that does is classed as "SUBNET" without it.
    if (!StartsWithNoCase(text, VendorPrefix())) {
      char t[33] = {};
      if (iGetMacText(db, mac, t, sizeof t)) type = t;
    } else {
      type = "SUBNET";
    }
  }
  if (type.empty()) type = "UNKDEV";
  le::put_text(r, devrec::szType, type);
}

void CDeviceViewDoc::FreeDeviceTable() {
  // The node lists are freed first, because their handles are stored only in the table's entries.
  for (int i = 0; i < m_wEntries; ++i) {
    const BYTE* e = Entry(i);
    vFreeBlock(HGLOBAL{static_cast<WORD>(le::get(e, devent::hAddrList))});
    vFreeBlock(HGLOBAL{static_cast<WORD>(le::get(e, devent::hMacList))});
  }
  vFreeBlock(m_hTable);
  m_hTable = HGLOBAL{};
  // With the count at 0 and the handles cleared, a second call has nothing to free. The pool is
  // gone too, so a new one is needed before AddPort accepts ports again.
  m_wEntries = 0;
  delete m_pPool;
  m_pPool = nullptr;
  delete m_pKeys;
  m_pKeys = nullptr;
}
