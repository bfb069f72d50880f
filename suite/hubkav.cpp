// HUBKAV's handles: each owns a connection to PLENOR's store, on which the
// chassis tables are read (and seeded, when both are empty, from
// concdb.ini). See include/hubkav.h.
#include "include/hubkav.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/lexbank.h"
#include "include/plenor.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace {

// Gives callers numbered handles to board tables in a SQLite store and copies single rows into
// their fixed-layout buffers. Opening a handle connects to the store and seeds it if empty;
// iGetConcRecord then reads through that connection, while iGetConcBoardType opens a short-lived
// one of its own. The flag is true exactly while a transaction begun by bLockConcDb is open, and
// closing a handle ends that transaction first.
struct ConcDb {
  plenor::Db db;
  bool locked = false;
};

void Seed(plenor::Db& db);

std::map<DWORD, std::unique_ptr<ConcDb>>& Handles() {
  static std::map<DWORD, std::unique_ptr<ConcDb>> m;
  return m;
}
// Zero is passed over because dwOpenConcDb returns it for failure.
DWORD g_next = 1;

}  // namespace

DWORD dwOpenConcDb() {
  if (!win::EnsureSuiteDir()) return 0;
  auto c = std::make_unique<ConcDb>();
  if (c->db.Open(plenor::DbPath()) != PL_OK) return 0;
  // Runs at each open, but does nothing once either table has a row.
  Seed(c->db);
  while (g_next == 0 || Handles().count(g_next)) ++g_next;
  const DWORD h = g_next++;
  Handles().emplace(h, std::move(c));
  return h;
}

// Unlocking comes first because it needs the handle, and SQLite rolls back a transaction still
// open when its connection closes. An unknown handle is ignored.
void vCloseConcDb(DWORD db) {
  vUnlockConcDb(db);
  Handles().erase(db);
}

namespace {

// Seeds the two tables from concdb.ini when both are empty:
//   [BoardTypes] TYPE = name, class, flags
//   [Boards]     CHASSIS KEY = type, name      (chassis "*": any)
void Seed(plenor::Db& db) {
  std::vector<plenor::BoardType> types;
  std::vector<plenor::Board> boards;
  if (db.ListBoardTypes(&types) != PL_OK || db.ListBoards(&boards) != PL_OK) return;
  if (!types.empty() || !boards.empty()) return;
  auto keys = [](const char* section) { return win::ProfileKeyNames(section, kConcSeedFile); };
  // Splits at commas and trims blanks, keeping empty fields: "A, ,3" gives "A", "" and "3". An
  // empty value gives one empty field, which the size checks below reject.
  auto fields = [](const std::string& value) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
      const std::size_t comma = value.find(',', pos);
      std::string f = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
      while (!f.empty() && f.front() == ' ') f.erase(0, 1);
      while (!f.empty() && f.back() == ' ') f.pop_back();
      out.push_back(f);
      if (comma == std::string::npos) return out;
      pos = comma + 1;
    }
  };
  char value[256];
  for (const std::string& key : keys("BoardTypes")) {
    GetPrivateProfileString("BoardTypes", key.c_str(), "", value, sizeof value, kConcSeedFile);
    const auto f = fields(value);
    if (f.size() != 3) continue;
    plenor::BoardType t;
    // Base 0 accepts several notations: "0x1F" is 31, "10" is 10 and "010" is 8. Text that is no
    // number gives 0.
    t.type = static_cast<WORD>(std::strtoul(key.c_str(), nullptr, 0));
    t.name = f[0];
    t.board_class = static_cast<WORD>(std::strtoul(f[1].c_str(), nullptr, 0));
    t.flags = static_cast<DWORD>(std::strtoul(f[2].c_str(), nullptr, 0));
    db.SetBoardType(t);
  }
  for (const std::string& key : keys("Boards")) {
    GetPrivateProfileString("Boards", key.c_str(), "", value, sizeof value, kConcSeedFile);
    const auto f = fields(value);
    // The last blank separates the key, so a chassis name may itself contain blanks: "AB CD 12" is
    // chassis "AB CD", key 12.
    const std::size_t blank = key.rfind(' ');
    if (f.size() != 2 || blank == std::string::npos) continue;
    plenor::Board b;
    b.chassis = key.substr(0, blank);
    b.key = static_cast<WORD>(std::strtoul(key.c_str() + blank + 1, nullptr, 0));
    b.type = static_cast<WORD>(std::strtoul(f[0].c_str(), nullptr, 0));
    b.name = f[1];
    db.SetBoard(b);
  }
}

ConcDb* Find(DWORD db) {
  auto it = Handles().find(db);
  return it == Handles().end() ? nullptr : it->second.get();
}

}  // namespace

// Locks do not nest: a second call on the same handle returns FALSE until vUnlockConcDb has run.
BOOL bLockConcDb(DWORD db) {
  ConcDb* c = Find(db);
  if (!c || c->locked) return FALSE;
  if (sqlite3_exec(c->db.raw(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return FALSE;
  c->locked = true;
  return TRUE;
}

void vUnlockConcDb(DWORD db) {
  ConcDb* c = Find(db);
  if (!c || !c->locked) return;
  sqlite3_exec(c->db.raw(), "COMMIT", nullptr, nullptr, nullptr);
  c->locked = false;
}

// Returns 0 when found, 2 for a bad handle or null argument, and 1 for no record or a failed
// query.
int iGetConcRecord(DWORD db, const BYTE* description, int /*kind*/, DWORD /*db2*/, const BYTE* descriptor,
                   BYTE* out) {
  ConcDb* c = Find(db);
  if (!c || !description || !descriptor || !out) return 2;
  const WORD key = le::rd16(description, 24);
  plenor::Board b;
  int rc = c->db.GetBoard(lexbank::DescriptorOid(descriptor), key, &b);
  // The any-chassis row is a fallback for a missing record only; another error is not hidden by a
  // second query.
  if (rc == PL_RC_NOTFOUND) rc = c->db.GetBoard("*", key, &b);
  if (rc != PL_OK) return 1;
  std::memset(out, 0, HK_CONC_RECORD_SIZE);
  le::put(out, hkconc::wKey, b.key);
  le::put_text(out, hkconc::szName, b.name);
  le::put(out, hkconc::bBoardType, b.type);
  return 0;
}

// A type outside 0 to 255 returns 1, like a type not in the table, and is tested ahead of the null
// buffer, which returns 2.
int iGetConcBoardType(int type, BYTE* out) {
  if (!out || type < 0 || type > 0xFF) return type < 0 || type > 0xFF ? 1 : 2;
  plenor::Db db;
  if (db.Open(plenor::DbPath()) != PL_OK) return 2;
  plenor::BoardType t;
  const int rc = db.GetBoardType(static_cast<WORD>(type), &t);
  if (rc == PL_RC_NOTFOUND) return 1;
  if (rc != PL_OK) return 2;
  // Cleared first so that bytes no field covers do not keep the caller's old data.
  std::memset(out, 0, HK_BOARD_TYPE_SIZE);
  le::put(out, hkboardtype::wType, t.type);
  le::put_text(out, hkboardtype::szName, t.name);
  le::put(out, hkboardtype::dwFlags, t.flags);
  le::put(out, hkboardtype::bClass, t.board_class);
  return 0;
}

namespace hubkav {
std::size_t OpenHandles() { return Handles().size(); }
}  // namespace hubkav
