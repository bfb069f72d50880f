// The device namer over TOLMIR and TOLKAV. See namer.h.
#include "korvel/namer.h"

#include <cstring>

#include "include/tolmir.h"

// Turns an address or a MAC into display text: the device is looked up first, then the first
// non-empty text wins, in the order name, address and, for a MAC only, node name.
int CDeviceNamer::Lock() { return bLockDevDb(m_dwDb) ? 1 : 0; }

int CDeviceNamer::Unlock() { return vUnlockDevDb(m_dwDb) ? 1 : 0; }

void CDeviceNamer::NameOrAddrText(const NETADDR* addr, char* out) {
  out[0] = '\0';
  const DWORD dev = dwFindDeviceByAddr(m_dwDb, addr);
  if (dev == 0 || iGetDeviceAttr(m_dwDb, dev, TK_ATTR_NAME, out, static_cast<int>(NM_TEXT_SIZE)) != 1 || !out[0])
    vAddrToText(addr, out, NM_TEXT_SIZE);
}

void CDeviceNamer::NameForMac(const BYTE* mac, char* out) {
  out[0] = '\0';
  const DWORD dev = dwFindDeviceByMac(m_dwDb, mac);
  if (dev != 0) {
    // A result of 1 with an empty text counts as no name, so the address is tried next.
    if (iGetDeviceAttr(m_dwDb, dev, TK_ATTR_NAME, out, static_cast<int>(NM_TEXT_SIZE)) == 1 && out[0]) return;
    NETADDR addr{};
    if (iGetDeviceAttr(m_dwDb, dev, TK_ATTR_ADDR, &addr, sizeof addr) == 1) {
      vAddrToText(&addr, out, NM_TEXT_SIZE);
      if (out[0]) return;
    }
  }
  vGetNodeNameByMac(m_dwDb, mac, out);
}
