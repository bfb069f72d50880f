// CDeviceNamer: the names korvel shows for device addresses and MAC
// addresses, from the device connection database (TOLMIR, TOLKAV) on the
// main frame's connection handle, falling back on the address text. It
// keeps no state of its own. Callers bracket look-ups with Lock and Unlock
// (Unlock also after a failed Lock) and look up whatever Lock answered: a
// refused lock leaves the connection open. One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/afx/object.h"

class CDeviceNamer : public CObject {
 public:
  // The main frame's connection handle (-1: the database did not open).
  explicit CDeviceNamer(DWORD db) : m_dwDb(db) {}

  // 1 when the database was locked for this caller, else 0.
  int Lock();
  int Unlock();
  // At least 26 bytes of out: the device name, else the address text.
  void NameOrAddrText(const NETADDR* addr, char* out);
  // At least 26 bytes of out: the name of the device with that MAC, else
  // its address text, else the connection database's name for the node.
  void NameForMac(const BYTE* mac, char* out);

 private:
  DWORD m_dwDb;
};

// The size of the texts the namer writes.
constexpr std::size_t NM_TEXT_SIZE = 26;
