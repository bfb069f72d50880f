// TOLMIR and TOLKAV over PLENOR's store: each connection handle owns a
// plenor::Db; the lock is a deferred read transaction begun and read from
// at once, so that SQLite takes its shared lock then. See include/tolmir.h.
#include "include/tolmir.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "include/plenor.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"

namespace {

struct Connection {
  plenor::Db db;
  // True from a successful bLockDevDb until vUnlockDevDb, so that closing the handle knows whether
  // a transaction is still open.
  bool locked = false;
};

std::map<DWORD, std::unique_ptr<Connection>>& Connections() {
  static std::map<DWORD, std::unique_ptr<Connection>> m;
  return m;
}
// The next handle to try. Opening steps over 0, its failure answer, and over handles still in use,
// which matters once the DWORD wraps.
DWORD g_next = 1;
int g_lock_wait = tolmir::kDefaultLockWaitMs;
constexpr int kLookupWaitMs = 5000;

Connection* Find(DWORD db) {
  auto it = Connections().find(db);
  return it == Connections().end() ? nullptr : it->second.get();
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A size of zero or less becomes 0 here; cast straight to size_t, -1 would become a huge length.
void CopyText(void* out, int size, const std::string& s) {
  win::CopyFitted(static_cast<char*>(out), size > 0 ? static_cast<std::size_t>(size) : 0, s);
}

}  // namespace

DWORD dwOpenDevDb() {
  if (!win::EnsureSuiteDir()) return 0;
  auto c = std::make_unique<Connection>();
  if (c->db.Open(plenor::DbPath()) != PL_OK) return 0;
  while (g_next == 0 || Connections().count(g_next)) ++g_next;
  const DWORD h = g_next++;
  Connections().emplace(h, std::move(c));
  return h;
}

void vCloseDevDb(DWORD db) {
  Connection* c = Find(db);
  if (!c) return;
  // The read transaction ends before the erase destroys the connection.
  if (c->locked) Exec(c->db.raw(), "ROLLBACK");
  Connections().erase(db);
}

// Locks do not nest: a second call on a locked handle answers TRUE and begins nothing, so one
// vUnlockDevDb releases it.
BOOL bLockDevDb(DWORD db) {
  Connection* c = Find(db);
  if (!c) return FALSE;
  if (c->locked) return TRUE;
  sqlite3* s = c->db.raw();
  // The configurable wait covers just this attempt; the longer lookup wait is put back below
  // whether or not the lock was taken.
  sqlite3_busy_timeout(s, g_lock_wait);
  bool ok = Exec(s, "BEGIN");
  if (ok && !Exec(s, "SELECT count(*) FROM devices")) {
    // BEGIN succeeded, so the failed read leaves a transaction open; without the rollback the next
    // BEGIN on this handle would fail.
    Exec(s, "ROLLBACK");
    ok = false;
  }
  sqlite3_busy_timeout(s, kLookupWaitMs);
  c->locked = ok;
  return ok ? TRUE : FALSE;
}

BOOL vUnlockDevDb(DWORD db) {
  Connection* c = Find(db);
  if (!c || !c->locked) return FALSE;
  Exec(c->db.raw(), "COMMIT");
  c->locked = false;
  return TRUE;
}

// Fills `out`, which must hold TM_NODENAME_SIZE bytes, with the stored node's name, or else the
// vendor's text and the rest of the address. It stays empty when neither is found.
void vGetNodeNameByMac(DWORD db, const BYTE* mac, char* out) {
  if (!out) return;
  out[0] = '\0';
  Connection* c = Find(db);
  if (!c || !mac) return;
  plenor::Mac m;
  std::memcpy(m.data(), mac, MAC_SIZE);
  plenor::Node n;
  // A stored node settles the answer even if its name is empty; the vendor is then not tried.
  if (c->db.GetNode(m, &n) == PL_OK) {
    CopyText(out, TM_NODENAME_SIZE, n.name);
    return;
  }
  plenor::Vendor v;
  if (c->db.GetVendor({mac[0], mac[1], mac[2]}, &v) == PL_OK)
    CopyText(out, TM_NODENAME_SIZE, v.text + " " + plenor::MacText(mac + PL_VENDOR_PREFIX, MAC_SIZE - PL_VENDOR_PREFIX));
}

int iGetMacText(DWORD db, const BYTE* mac, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  Connection* c = Find(db);
  if (!c || !mac) return 0;
  plenor::Vendor v;
  if (c->db.GetVendor({mac[0], mac[1], mac[2]}, &v) != PL_OK || v.text.empty()) return 0;
  CopyText(out, size, v.text);
  return 1;
}

DWORD dwFindDeviceByAddr(DWORD db, const NETADDR* addr) {
  Connection* c = Find(db);
  if (!c || !addr || bIsAddrEmpty(addr)) return 0;
  DWORD id = 0;
  plenor::Device d;
  return c->db.Find(*addr, &id, &d) == PL_OK ? id : 0;
}

DWORD dwFindDeviceByMac(DWORD db, const BYTE* mac) {
  Connection* c = Find(db);
  if (!c || !mac) return 0;
  plenor::Mac m;
  std::memcpy(m.data(), mac, MAC_SIZE);
  DWORD id = 0;
  plenor::Device d;
  return c->db.FindMac(m, &id, &d) == PL_OK ? id : 0;
}

// Answers 1 with `out` filled, or 0 with `out` untouched, unlike the MAC text calls, which empty
// it first.
int iGetDeviceAttr(DWORD db, DWORD device, int attr, void* out, int size) {
  Connection* c = Find(db);
  if (!c || !out || size <= 0 || device == 0) return 0;
  plenor::Device d;
  if (c->db.GetById(device, &d) != PL_OK) return 0;
  switch (attr) {
    case TK_ATTR_NAME: CopyText(out, size, d.name); return 1;
    case TK_ATTR_TYPENAME: CopyText(out, size, d.type_name); return 1;
    case TK_ATTR_PARENT: CopyText(out, size, d.parent); return 1;
    case TK_ATTR_ADDR:
      // The address is copied as raw bytes and must fit whole, so a small buffer is refused.
      if (size < static_cast<int>(NETADDR_SIZE) || bIsAddrEmpty(&d.addr)) return 0;
      std::memcpy(out, d.addr.bytes, NETADDR_SIZE);
      return 1;
  }
  return 0;
}

namespace tolmir {
// Takes effect at the next bLockDevDb. With 0 SQLite does not wait, and a busy store fails the
// lock at once.
void SetLockWaitMs(int ms) { g_lock_wait = ms < 0 ? 0 : ms; }
std::size_t OpenConnections() { return Connections().size(); }
}  // namespace tolmir
