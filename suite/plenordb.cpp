// PLENOR's SQLite store: the device table and the change records, one
// transaction per change. See include/plenor.h.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

#include "include/plenor.h"
#include "platform/win/paths.h"

namespace plenor {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS devices("
    " addr BLOB PRIMARY KEY NOT NULL, addr_text TEXT NOT NULL, name TEXT NOT NULL,"
    " read_community TEXT NOT NULL, write_community TEXT NOT NULL,"
    " timeout_ms INTEGER NOT NULL, type INTEGER NOT NULL, poll_seconds INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS changes("
    " key INTEGER PRIMARY KEY AUTOINCREMENT, op INTEGER NOT NULL, addr BLOB NOT NULL, name TEXT NOT NULL,"
    " read_community TEXT NOT NULL, write_community TEXT NOT NULL,"
    " timeout_ms INTEGER NOT NULL, type INTEGER NOT NULL, poll_seconds INTEGER NOT NULL);";

// A prepared statement for one scope.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return s_; }
  void Addr(int i, const NETADDR& a) { sqlite3_bind_blob(s_, i, a.bytes, static_cast<int>(NETADDR_SIZE), SQLITE_TRANSIENT); }
  void Text(int i, const std::string& t) { sqlite3_bind_text(s_, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT); }
  void Int(int i, sqlite3_int64 v) { sqlite3_bind_int64(s_, i, v); }
  int Step() { return sqlite3_step(s_); }

 private:
  sqlite3_stmt* s_ = nullptr;
  bool ok_ = false;
};

std::string ColText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

// Columns from `first` on: addr, name, read, write, timeout, type, poll.
Device ReadDevice(sqlite3_stmt* s, int first) {
  Device d;
  if (sqlite3_column_bytes(s, first) == static_cast<int>(NETADDR_SIZE))
    std::memcpy(d.addr.bytes, sqlite3_column_blob(s, first), NETADDR_SIZE);
  d.name = ColText(s, first + 1);
  d.read_community = ColText(s, first + 2);
  d.write_community = ColText(s, first + 3);
  d.timeout_ms = static_cast<WORD>(sqlite3_column_int(s, first + 4));
  d.type = static_cast<WORD>(sqlite3_column_int(s, first + 5));
  d.poll_seconds = static_cast<WORD>(sqlite3_column_int(s, first + 6));
  return d;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool CleanText(const std::string& t) {
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

std::string DbPath() {
  auto p = win::ResolveFile(kPlenorFile);
  return p ? *p : std::string();
}

int Validate(const Device& d) {
  if (bIsAddrEmpty(&d.addr)) return PL_RC_BADARG;
  if (d.name.size() > PL_NAME_MAX || d.read_community.size() > PL_COMMUNITY_MAX ||
      d.write_community.size() > PL_COMMUNITY_MAX)
    return PL_RC_TOOLONG;
  if (!CleanText(d.name) || !CleanText(d.read_community) || !CleanText(d.write_community)) return PL_RC_BADVALUE;
  if (d.timeout_ms == 0) return PL_RC_BADVALUE;
  return PL_OK;
}

Db::~Db() {
  if (db_) sqlite3_close(db_);
}

int Db::Open(const std::string& path) {
  if (db_) return PL_OK;
  if (path.empty()) return PL_RC_DB;
  // The file holds communities: only its owner may read it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return PL_RC_DB;
  ::close(fd);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return PL_RC_DB;
  }
  sqlite3_busy_timeout(db_, 5000);
  if (!Exec(db_, kSchema)) {
    sqlite3_close(db_);
    db_ = nullptr;
    return PL_RC_DB;
  }
  return PL_OK;
}

int Db::Get(const NETADDR& addr, Device* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_,
         "SELECT addr, name, read_community, write_community, timeout_ms, type, poll_seconds FROM devices "
         "WHERE addr = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Addr(1, addr);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  *out = ReadDevice(s.get(), 0);
  return PL_OK;
}

int Db::List(std::vector<Device>* out) {
  if (!db_ || !out) return PL_RC_DB;
  out->clear();
  Stmt s(db_,
         "SELECT addr, name, read_community, write_community, timeout_ms, type, poll_seconds FROM devices "
         "ORDER BY addr");
  if (!s.ok()) return PL_RC_DB;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) out->push_back(ReadDevice(s.get(), 0));
  return rc == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

int Db::Write(const Device& d, WORD op, DWORD* key) {
  if (key) *key = 0;
  if (!db_) return PL_RC_DB;
  if (op != kOpRemoved) {
    const int v = Validate(d);
    if (v != PL_OK) return v;
  } else if (bIsAddrEmpty(&d.addr)) {
    return PL_RC_BADARG;
  }
  if (!Exec(db_, "BEGIN IMMEDIATE")) return PL_RC_DB;
  auto fail = [&](int code) {
    Exec(db_, "ROLLBACK");
    return code;
  };
  Device old;
  const int found = Get(d.addr, &old);
  if (found == PL_RC_DB) return fail(PL_RC_DB);
  if (op == kOpAdded && found == PL_OK) return fail(PL_RC_DUPLICATE);
  if (op != kOpAdded && found == PL_RC_NOTFOUND) return fail(PL_RC_NOTFOUND);

  const Device& rec = op == kOpRemoved ? old : d;
  if (op == kOpRemoved) {
    Stmt s(db_, "DELETE FROM devices WHERE addr = ?1");
    if (!s.ok()) return fail(PL_RC_DB);
    s.Addr(1, d.addr);
    if (s.Step() != SQLITE_DONE) return fail(PL_RC_DB);
  } else {
    Stmt s(db_,
           "INSERT OR REPLACE INTO devices(addr, addr_text, name, read_community, write_community, timeout_ms, "
           "type, poll_seconds) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!s.ok()) return fail(PL_RC_DB);
    s.Addr(1, d.addr);
    s.Text(2, corvan::AddrText(d.addr));
    s.Text(3, d.name);
    s.Text(4, d.read_community);
    s.Text(5, d.write_community);
    s.Int(6, d.timeout_ms);
    s.Int(7, d.type);
    s.Int(8, d.poll_seconds);
    if (s.Step() != SQLITE_DONE) return fail(PL_RC_DB);
  }
  {
    Stmt s(db_,
           "INSERT INTO changes(op, addr, name, read_community, write_community, timeout_ms, type, poll_seconds) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!s.ok()) return fail(PL_RC_DB);
    s.Int(1, op);
    s.Addr(2, rec.addr);
    s.Text(3, rec.name);
    s.Text(4, rec.read_community);
    s.Text(5, rec.write_community);
    s.Int(6, rec.timeout_ms);
    s.Int(7, rec.type);
    s.Int(8, rec.poll_seconds);
    if (s.Step() != SQLITE_DONE) return fail(PL_RC_DB);
  }
  const sqlite3_int64 k = sqlite3_last_insert_rowid(db_);
  if (!Exec(db_, "COMMIT")) return fail(PL_RC_DB);
  if (key) *key = static_cast<DWORD>(k);
  return PL_OK;
}

int Db::Add(const Device& d, DWORD* key) { return Write(d, kOpAdded, key); }
int Db::Change(const Device& d, DWORD* key) { return Write(d, kOpChanged, key); }
int Db::Remove(const NETADDR& addr, DWORD* key) {
  Device d;
  d.addr = addr;
  return Write(d, kOpRemoved, key);
}

int Db::GetChange(DWORD key, plenor::Change* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_,
         "SELECT op, addr, name, read_community, write_community, timeout_ms, type, poll_seconds FROM changes "
         "WHERE key = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Int(1, key);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  out->key = key;
  out->op = static_cast<WORD>(sqlite3_column_int(s.get(), 0));
  out->device = ReadDevice(s.get(), 1);
  return PL_OK;
}

}  // namespace plenor
