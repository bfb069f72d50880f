// TOLMIR and TOLKAV, the device connection entries: a connection handle on
// PLENOR's store (include/plenor.h) through which a program finds devices by
// address or MAC, reads their attributes and names the nodes it sees.
//
// A connection is one SQLite connection of its own. Look-ups work without a
// lock; bLockDevDb holds a read transaction so that a series of look-ups
// sees one state of the store, and is refused (the connection stays usable)
// when the store cannot be read within the lock wait, as while another
// process writes. Device ids are valid for the connection that found them.
// One thread only.
#pragma once

#include <cstddef>

#include "include/corvan.h"
#include "platform/win/windef.h"

// Attributes of a device (iGetDeviceAttr).
constexpr int TK_ATTR_NAME = 20;      // text, the device name
constexpr int TK_ATTR_ADDR = 25;      // NETADDR, 11 bytes
constexpr int TK_ATTR_TYPENAME = 29;  // text, the device type name
constexpr int TK_ATTR_PARENT = 30;    // text, the name of the device it sits behind ("" attached directly)

// A node name as vGetNodeNameByMac writes it: at most 25 characters and a NUL.
constexpr std::size_t TM_NODENAME_SIZE = 26;

// ---- TOLMIR -----------------------------------------------------------------

// A connection handle (positive), or 0 when the store cannot be opened.
DWORD dwOpenDevDb();
// Ends the connection (its lock too). Unknown handles are ignored.
void vCloseDevDb(DWORD db);
// TRUE when the read transaction is held; FALSE for an unknown handle or a
// store that stays busy for the lock wait. Locks nest: locking a locked
// connection is TRUE and needs an unlock of its own.
BOOL bLockDevDb(DWORD db);
// Undoes one lock, ending the read transaction with the outermost; TRUE
// when one was held.
BOOL vUnlockDevDb(DWORD db);
// The node's name (the store's node table), else the vendor of its MAC
// prefix and the last three bytes ("Corvan 01:00:04"), else "". At most
// TM_NODENAME_SIZE bytes with the NUL.
void vGetNodeNameByMac(DWORD db, const BYTE* mac, char* out);

// ---- TOLKAV -----------------------------------------------------------------

// The device's id (nonzero), or 0 when the store has none (or the handle is
// unknown). A MAC finds the first device, by address, that has it.
DWORD dwFindDeviceByAddr(DWORD db, const NETADDR* addr);
DWORD dwFindDeviceByMac(DWORD db, const BYTE* mac);
// 1 when the attribute was read into out (texts cut to size - 1 characters
// and NUL-terminated; an address needs 11 bytes); 0 for an unknown handle,
// device or attribute, a device without that value (no address), a short
// buffer.
int iGetDeviceAttr(DWORD db, DWORD device, int attr, void* out, int size);
// The type text of a MAC: the store's vendor text for its prefix (cut to
// size - 1 characters). 1 when there is one, else 0 with out empty.
int iGetMacText(DWORD db, const BYTE* mac, char* out, int size);

namespace tolmir {
// Milliseconds bLockDevDb waits for a busy store (default kDefaultLockWaitMs);
// tests set 0.
inline constexpr int kDefaultLockWaitMs = 2000;
void SetLockWaitMs(int ms);
// Connections open (tests check that none is left).
std::size_t OpenConnections();
}  // namespace tolmir
