// PLENOR's entries for the programs: communities, time-out, name and poll
// interval of a device, change records by key, the default communities.
// Each entry opens the database file for the call, so a change made by
// another process is seen at once. See include/plenor.h.
#include "include/plenor.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace {

// Opens the database when its file exists (a reader never creates it).
bool OpenExisting(plenor::Db& db) {
  const std::string path = plenor::DbPath();
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) return false;
  return db.Open(path) == PL_OK;
}

// A database that is absent or cannot be opened looks the same to callers as an unknown device.
// The address is checked first, so an empty one never opens the file.
int Lookup(const NETADDR* addr, plenor::Device* out) {
  if (!addr || bIsAddrEmpty(addr)) return PL_RC_BADARG;
  plenor::Db db;
  if (!OpenExisting(db)) return PL_RC_NOTFOUND;
  return db.Get(*addr, out);
}

void CopyOut(char* out, std::size_t size, const std::string& s) { win::CopyFitted(out, size, s); }

// A change record copied into memory by dwOpenChange; it stays in the map until vCloseChange,
// whatever happens to the database meanwhile.
struct OpenChange {
  bool has_record = false;
  plenor::Change change;
};

std::map<WORD, OpenChange>& Changes() {
  static std::map<WORD, OpenChange> m;
  return m;
}

// The handle to try next; those given out run from 1 to 0x7FFF.
WORD g_next_change = 1;
DWORD g_next_connection = 1;

}  // namespace

// `out` must hold PL_COMMUNITY_SIZE bytes. The time-out is written before the community is judged,
// so a known device with an empty community returns PL_RC_NOTFOUND together with its time-out.
// Select in pikward.cpp builds on this.
int iGetCommunity(const NETADDR* addr, int kind, char* out, WORD* timeout) {
  if (timeout) *timeout = 0;
  if (!out) return PL_RC_BADARG;
  out[0] = '\0';
  if (kind != PL_READ && kind != PL_WRITE) return PL_RC_BADARG;
  plenor::Device d;
  const int r = Lookup(addr, &d);
  if (r != PL_OK) return r;
  if (timeout) *timeout = d.timeout_ms;
  const std::string& c = kind == PL_READ ? d.read_community : d.write_community;
  CopyOut(out, PL_COMMUNITY_SIZE, c);
  return c.empty() ? PL_RC_NOTFOUND : PL_OK;
}

// The unnamed number has no effect on the answer.
int iGetDeviceCommunity(const NETADDR* addr, int, int kind, char* out, WORD* timeout) {
  return iGetCommunity(addr, kind, out, timeout);
}

// `out` must hold PL_NAME_SIZE bytes, and is an empty string when the device is not found.
void vGetDeviceName(const NETADDR* addr, char* out) {
  if (!out) return;
  out[0] = '\0';
  plenor::Device d;
  if (Lookup(addr, &d) == PL_OK) CopyOut(out, PL_NAME_SIZE, d.name);
}

void vGetPollInterval(const NETADDR* addr, WORD* seconds) {
  if (!seconds) return;
  *seconds = 0;
  plenor::Device d;
  if (Lookup(addr, &d) == PL_OK) *seconds = d.poll_seconds;
}

void vGetDeviceTimeout(const NETADDR* addr, WORD* timeout) {
  if (!timeout) return;
  *timeout = 0;
  plenor::Device d;
  if (Lookup(addr, &d) == PL_OK) *timeout = d.timeout_ms;
}

// Only a number is handed out, as each entry opens the database for itself. 0 is skipped on wrap:
// 0xFFFFFFFF is followed by 1.
DWORD dwOpenDeviceDb() {
  const DWORD c = g_next_connection++;
  if (g_next_connection == 0) g_next_connection = 1;
  return c;
}

void vCloseDeviceDb(DWORD) {}

DWORD dwOpenChange(DWORD key) {
  // Lies above 0x7FFF, so bChangeHasRecord and iGetChangeAttr refuse it as a handle.
  constexpr DWORD kFailed = 0xFFFF0000u;
  plenor::Db db;
  if (!OpenExisting(db)) return kFailed;
  OpenChange oc;
  const int r = db.GetChange(key, &oc.change);
  if (r != PL_OK) return kFailed;
  oc.has_record = true;
  auto& m = Changes();
  // Must come before the search below, which would never end with all 0x7FFF handles in use.
  if (m.size() >= 0x7FFF) return kFailed;
  // Steps over handles still open and goes back to 1 after 0x7FFF: once 0x7FFF is given out the
  // counter is 0x8000, and the next call sets it to 1.
  while (g_next_change == 0 || g_next_change > 0x7FFF || m.count(g_next_change))
    g_next_change = static_cast<WORD>(g_next_change >= 0x7FFF ? 1 : g_next_change + 1);
  const WORD h = g_next_change++;
  m.emplace(h, std::move(oc));
  return h;
}

BOOL bChangeHasRecord(DWORD change) {
  auto it = Changes().find(static_cast<WORD>(change));
  // The map is searched with the low 16 bits only, so the whole value is tested too; otherwise
  // 0x10001 would pass for handle 1.
  return change <= 0x7FFF && it != Changes().end() && it->second.has_record;
}

int iGetChangeAttr(DWORD change, int attr, void* out, int size) {
  if (!out || size <= 0) return PL_RC_BADARG;
  auto it = Changes().find(static_cast<WORD>(change));
  if (change > 0x7FFF || it == Changes().end()) return PL_RC_NOTFOUND;
  const plenor::Change& c = it->second.change;
  const std::size_t n = static_cast<std::size_t>(size);
  auto text = [&](const std::string& s) {
    CopyOut(static_cast<char*>(out), n, s);
    return PL_OK;
  };
  // Numbers go out as two little-endian bytes, so a smaller buffer is refused; texts are fitted to
  // the size given.
  auto word = [&](WORD v) {
    if (n < 2) return PL_RC_BADARG;
    le::wr16(out, 0, v);
    return PL_OK;
  };
  switch (attr) {
    case PL_ATTR_READCOMM: return text(c.device.read_community);
    case PL_ATTR_WRITECOMM: return text(c.device.write_community);
    case PL_ATTR_NAME: return text(c.device.name);
    case PL_ATTR_ADDR:
      if (n < NETADDR_SIZE) return PL_RC_BADARG;
      std::memcpy(out, c.device.addr.bytes, NETADDR_SIZE);
      return PL_OK;
    case PL_ATTR_TIMEOUT: return word(c.device.timeout_ms);
    case PL_ATTR_OP: return word(c.op);
    case PL_ATTR_TYPE: return word(c.device.type);
  }
  // An attribute outside the list gives the same code as an unknown handle.
  return PL_RC_NOTFOUND;
}

// Releases nothing; the handle stays valid until vCloseChange.
void vEndChange(DWORD) {}

void vCloseChange(DWORD change) { Changes().erase(static_cast<WORD>(change)); }

BOOL bGetDefaultCommunity(int kind, char* out, int size) {
  if (!out || size <= 0) return FALSE;
  out[0] = '\0';
  if (kind != PL_READ && kind != PL_WRITE) return FALSE;
  char buf[PL_COMMUNITY_SIZE];
  // Without an entry in corvan.ini the community is "public" for reading and "private" for
  // writing.
  GetPrivateProfileString("Communities", kind == PL_READ ? "DefaultRead" : "DefaultWrite",
                          kind == PL_READ ? "public" : "private", buf, sizeof buf, "corvan.ini");
  win::CopyFitted(out, static_cast<std::size_t>(size), buf);
  return TRUE;
}
