// PLENOR's SQLite store: the device table and the change records, one
// transaction per change, and the node and vendor tables. A store made
// before devices had a MAC, a type name and a parent gains the columns when
// it is opened. See include/plenor.h.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "include/plenor.h"
#include "platform/win/codepage.h"
#include "platform/win/paths.h"
#include "suite/sqlstore.h"

namespace plenor {
namespace {

// Run at each opening; IF NOT EXISTS leaves tables that are already there as they are, which is
// why later device columns need kAddedColumns. The changes table repeats the device fields without
// MAC, type name and parent. AUTOINCREMENT keeps the key of a change from being used again, even
// after its row is deleted.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS devices("
    " addr BLOB PRIMARY KEY NOT NULL, addr_text TEXT NOT NULL, name TEXT NOT NULL,"
    " read_community TEXT NOT NULL, write_community TEXT NOT NULL,"
    " timeout_ms INTEGER NOT NULL, type INTEGER NOT NULL, poll_seconds INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS changes("
    " key INTEGER PRIMARY KEY AUTOINCREMENT, op INTEGER NOT NULL, addr BLOB NOT NULL, name TEXT NOT NULL,"
    " read_community TEXT NOT NULL, write_community TEXT NOT NULL,"
    " timeout_ms INTEGER NOT NULL, type INTEGER NOT NULL, poll_seconds INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS nodes(mac BLOB PRIMARY KEY NOT NULL, name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS vendors(prefix BLOB PRIMARY KEY NOT NULL, text TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS board_types(type INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL,"
    " class INTEGER NOT NULL, flags INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS boards(chassis TEXT NOT NULL, key INTEGER NOT NULL, type INTEGER NOT NULL,"
    " name TEXT NOT NULL, PRIMARY KEY(chassis, key));";

// Columns added to the device table later, each with its default.
constexpr const char* kAddedColumns[] = {
    "ALTER TABLE devices ADD COLUMN mac BLOB",
    "ALTER TABLE devices ADD COLUMN type_name TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE devices ADD COLUMN parent TEXT NOT NULL DEFAULT ''",
};

// The order is the one ReadDevice expects. List reads it from column 0, FindWhere from column 1
// because it puts the rowid in front.
constexpr const char* kDeviceColumns =
    "addr, name, read_community, write_community, timeout_ms, type, poll_seconds, mac, type_name, parent";

using sqlstore::ColText;
using sqlstore::Exec;
using sqlstore::Stmt;

// Columns from `first` on: addr, name, read, write, timeout, type, poll, and
// with `more` also mac, type name, parent.
Device ReadDevice(sqlite3_stmt* s, int first, bool more = false) {
  Device d;
  // The length is checked before the copy; a blob of another size leaves the address as Device
  // sets it up.
  if (sqlite3_column_bytes(s, first) == static_cast<int>(NETADDR_SIZE))
    std::memcpy(d.addr.bytes, sqlite3_column_blob(s, first), NETADDR_SIZE);
  d.name = ColText(s, first + 1);
  d.read_community = ColText(s, first + 2);
  d.write_community = ColText(s, first + 3);
  d.timeout_ms = static_cast<WORD>(sqlite3_column_int(s, first + 4));
  d.type = static_cast<WORD>(sqlite3_column_int(s, first + 5));
  d.poll_seconds = static_cast<WORD>(sqlite3_column_int(s, first + 6));
  if (more) {
    // A NULL column has 0 bytes, so a device without a MAC comes back with `mac` unset rather than
    // as zeros.
    if (sqlite3_column_bytes(s, first + 7) == static_cast<int>(MAC_SIZE)) {
      Mac m;
      std::memcpy(m.data(), sqlite3_column_blob(s, first + 7), MAC_SIZE);
      d.mac = m;
    }
    d.type_name = ColText(s, first + 8);
    d.parent = ColText(s, first + 9);
  }
  return d;
}

// A text the database keeps: UTF-8 without control characters.
bool CleanText(const std::string& t) {
  // The unsigned type matters: as a signed char, a UTF-8 byte such as 0xC3 would be negative and
  // count as a control character.
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7F) return false;
  return win::IsUtf8(t);
}

}  // namespace

// An empty string means that the file could not be resolved; OpenExisting in plenor.cpp takes it
// as no database.
std::string DbPath() {
  auto p = win::ResolveFile(kPlenorFile);
  return p ? *p : std::string();
}

// The first failed check decides the code: address, lengths, text, then time-out. Lengths are
// counted in bytes, so a name with accented letters reaches the limit with fewer characters. Type
// and poll interval are not checked.
int Validate(const Device& d) {
  if (bIsAddrEmpty(&d.addr)) return PL_RC_BADARG;
  if (d.name.size() > PL_NAME_MAX || d.read_community.size() > PL_COMMUNITY_MAX ||
      d.write_community.size() > PL_COMMUNITY_MAX)
    return PL_RC_TOOLONG;
  if (d.type_name.size() > PL_TYPENAME_MAX || d.parent.size() > PL_NAME_MAX) return PL_RC_TOOLONG;
  if (!CleanText(d.name) || !CleanText(d.read_community) || !CleanText(d.write_community) ||
      !CleanText(d.type_name) || !CleanText(d.parent))
    return PL_RC_BADVALUE;
  if (d.timeout_ms == 0) return PL_RC_BADVALUE;
  return PL_OK;
}

Db::~Db() {
  if (db_) sqlite3_close(db_);
}

int Db::Open(const std::string& path) {
  // A second call keeps the store already open and does not look at the path.
  if (db_) return PL_OK;
  db_ = sqlstore::Open(path, {kSchema});
  if (!db_) return PL_RC_DB;
  for (const char* add : kAddedColumns) {
    // Refused with "duplicate column" once the store has the column.
    char* err = nullptr;
    // SQLite's ADD COLUMN has no IF NOT EXISTS form, so each opening tries all three and tells a
    // column already present from a real failure by the message.
    if (sqlite3_exec(db_, add, nullptr, nullptr, &err) != SQLITE_OK) {
      // The message is examined before the next line frees it.
      const bool had = err && std::strstr(err, "duplicate column");
      sqlite3_free(err);
      if (!had) {
        // With the pointer cleared, later calls return PL_RC_DB, the destructor does not close the
        // store twice, and Open can be tried again.
        sqlite3_close(db_);
        db_ = nullptr;
        return PL_RC_DB;
      }
    }
  }
  // Look-ups by MAC (every port of a view asks) find their row at once. A
  // store busy elsewhere gets the index at a later opening; the look-ups
  // work without it.
  sqlite3_exec(db_, "CREATE INDEX IF NOT EXISTS devices_mac ON devices(mac)", nullptr, nullptr, nullptr);
  return PL_OK;
}

int Db::Get(const NETADDR& addr, Device* out) {
  if (!db_ || !out) return PL_RC_DB;
  DWORD id = 0;
  // Find fills the id as well; it is dropped here.
  return Find(addr, &id, out);
}

int Db::List(std::vector<Device>* out) {
  if (!db_ || !out) return PL_RC_DB;
  out->clear();
  Stmt s(db_, (std::string("SELECT ") + kDeviceColumns + " FROM devices ORDER BY addr").c_str());
  if (!s.ok()) return PL_RC_DB;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) out->push_back(ReadDevice(s.get(), 0, true));
  // Only SQLITE_DONE means that the list is complete. After an error `out` still holds the rows
  // read so far.
  return rc == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

// The common path of Add, Change and Remove. It checks the record, takes the write lock, compares
// the operation with what the table holds, alters the device row and logs the change, all in one
// transaction. A device row and its change record are therefore stored together or not at all.
int Db::Write(const Device& d, WORD op, DWORD* key) {
  if (key) *key = 0;
  if (!db_) return PL_RC_DB;
  // A removal needs only the address, since the rest is read from the table. Checks come before
  // the transaction, so a refused record takes no lock.
  if (op != kOpRemoved) {
    const int v = Validate(d);
    if (v != PL_OK) return v;
  } else if (bIsAddrEmpty(&d.addr)) {
    return PL_RC_BADARG;
  }
  // IMMEDIATE takes the write lock before the look-up, so no other process can add or remove the
  // device between the check and the write.
  if (!Exec(db_, "BEGIN IMMEDIATE")) return PL_RC_DB;
  // Each exit after BEGIN and before a successful COMMIT must go through here, or the transaction
  // would stay open on this connection.
  auto fail = [&](int code) {
    Exec(db_, "ROLLBACK");
    return code;
  };
  Device old;
  const int found = Get(d.addr, &old);
  if (found == PL_RC_DB) return fail(PL_RC_DB);
  // An addition needs a free address, a change or removal an existing one. Without this test the
  // INSERT OR REPLACE below would turn an addition into a silent overwrite.
  if (op == kOpAdded && found == PL_OK) return fail(PL_RC_DUPLICATE);
  if (op != kOpAdded && found == PL_RC_NOTFOUND) return fail(PL_RC_NOTFOUND);

  // For a removal `d` holds nothing but the address, so the log takes the row as it was before the
  // delete. Additions and changes log the new values.
  const Device& rec = op == kOpRemoved ? old : d;
  if (op == kOpRemoved) {
    Stmt s(db_, "DELETE FROM devices WHERE addr = ?1");
    if (!s.ok()) return fail(PL_RC_DB);
    s.Blob(1, d.addr.bytes, NETADDR_SIZE);
    if (s.Step() != SQLITE_DONE) return fail(PL_RC_DB);
  } else {
    Stmt s(db_,
           "INSERT OR REPLACE INTO devices(addr, addr_text, name, read_community, write_community, timeout_ms, "
           "type, poll_seconds, mac, type_name, parent) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!s.ok()) return fail(PL_RC_DB);
    s.Blob(1, d.addr.bytes, NETADDR_SIZE);
    s.Text(2, corvan::AddrText(d.addr));
    s.Text(3, d.name);
    s.Text(4, d.read_community);
    s.Text(5, d.write_community);
    s.Int(6, d.timeout_ms);
    s.Int(7, d.type);
    s.Int(8, d.poll_seconds);
    // A parameter left unbound is NULL in SQLite, which ReadDevice turns back into an unset MAC.
    if (d.mac) s.Blob(9, d.mac->data(), MAC_SIZE);
    s.Text(10, d.type_name);
    s.Text(11, d.parent);
    if (s.Step() != SQLITE_DONE) return fail(PL_RC_DB);
  }
  {
    // Comes after the device row so that this is the last insert of the transaction. MAC, type
    // name and parent are not logged, so a change that touches only those gives a record without
    // them.
    Stmt s(db_,
           "INSERT INTO changes(op, addr, name, read_community, write_community, timeout_ms, type, poll_seconds) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!s.ok()) return fail(PL_RC_DB);
    s.Int(1, op);
    s.Blob(2, rec.addr.bytes, NETADDR_SIZE);
    s.Text(3, rec.name);
    s.Text(4, rec.read_community);
    s.Text(5, rec.write_community);
    s.Int(6, rec.timeout_ms);
    s.Int(7, rec.type);
    s.Int(8, rec.poll_seconds);
    if (s.Step() != SQLITE_DONE) return fail(PL_RC_DB);
  }
  // The INSERT into devices sets this value too, so it must be read after the insert into changes
  // and before any other insert.
  const sqlite3_int64 k = sqlite3_last_insert_rowid(db_);
  if (!Exec(db_, "COMMIT")) return fail(PL_RC_DB);
  // Set only after the commit; on failure the caller keeps the 0 from the start and never sees the
  // key of a change that was undone.
  if (key) *key = static_cast<DWORD>(k);
  return PL_OK;
}

int Db::Add(const Device& d, DWORD* key) { return Write(d, kOpAdded, key); }
int Db::Change(const Device& d, DWORD* key) { return Write(d, kOpChanged, key); }
// The other fields stay at their defaults; Write does not validate them for a removal.
int Db::Remove(const NETADDR& addr, DWORD* key) {
  Device d;
  d.addr = addr;
  return Write(d, kOpRemoved, key);
}

// The type is qualified because inside Db the plain name Change means the method.
int Db::GetChange(DWORD key, plenor::Change* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_,
         "SELECT op, addr, name, read_community, write_community, timeout_ms, type, poll_seconds FROM changes "
         "WHERE key = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Int(1, key);
  const int rc = s.Step();
  // The key is unique, so one step settles it: done at once means no such change, a row is the
  // answer, and anything else is an error.
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  out->key = key;
  out->op = static_cast<WORD>(sqlite3_column_int(s.get(), 0));
  // Starts at 1 because the operation is column 0, and leaves out the extra columns, which the
  // changes table does not have.
  out->device = ReadDevice(s.get(), 1);
  return PL_OK;
}

namespace {

// Shared by the look-ups by address, MAC and rowid. `where` goes into the SQL as it stands, so it
// must be fixed text, with the value given through `bind` as ?1. `id` may be null, `out` may not,
// and neither is written unless a row is found.
int FindWhere(sqlite3* db, const char* where, const std::function<void(Stmt&)>& bind, DWORD* id, Device* out) {
  if (!db || !out) return PL_RC_DB;
  Stmt s(db, (std::string("SELECT rowid, ") + kDeviceColumns + " FROM devices WHERE " + where).c_str());
  if (!s.ok()) return PL_RC_DB;
  bind(s);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  if (id) *id = static_cast<DWORD>(sqlite3_column_int64(s.get(), 0));
  *out = ReadDevice(s.get(), 1, true);
  return PL_OK;
}

// Deletes the row of a key; PL_RC_NOTFOUND when there was none.
int DeleteKey(sqlite3* db, const char* sql, const BYTE* key, std::size_t n) {
  if (!db) return PL_RC_DB;
  Stmt s(db, sql);
  if (!s.ok()) return PL_RC_DB;
  s.Blob(1, key, n);
  if (s.Step() != SQLITE_DONE) return PL_RC_DB;
  // sqlite3_changes counts the rows of the latest statement on the connection, so it is read
  // before anything else runs. A DELETE that matches nothing still ends in SQLITE_DONE, which
  // alone could not tell the two cases apart.
  return sqlite3_changes(db) > 0 ? PL_OK : PL_RC_NOTFOUND;
}

}  // namespace

// The id handed back is the rowid, the same number that GetById takes.
int Db::Find(const NETADDR& addr, DWORD* id, Device* out) {
  return FindWhere(db_, "addr = ?1", [&](Stmt& s) { s.Blob(1, addr.bytes, NETADDR_SIZE); }, id, out);
}

int Db::FindMac(const Mac& mac, DWORD* id, Device* out) {
  // Several devices may share a MAC, as the index is not unique. The order makes the lowest
  // address win, so the same data gives the same answer.
  return FindWhere(db_, "mac = ?1 ORDER BY addr LIMIT 1", [&](Stmt& s) { s.Blob(1, mac.data(), MAC_SIZE); }, id,
                   out);
}

int Db::GetById(DWORD id, Device* out) {
  return FindWhere(db_, "rowid = ?1", [&](Stmt& s) { s.Int(1, id); }, nullptr, out);
}

// Adds the node or replaces the name stored for its MAC. Unlike the device table, nodes leave no
// change record and need no transaction of their own, since one statement does it all.
int Db::SetNode(const Node& n) {
  if (!db_) return PL_RC_DB;
  if (n.name.size() > PL_NODENAME_MAX) return PL_RC_TOOLONG;
  if (!CleanText(n.name)) return PL_RC_BADVALUE;
  Stmt s(db_, "INSERT OR REPLACE INTO nodes(mac, name) VALUES(?1, ?2)");
  if (!s.ok()) return PL_RC_DB;
  s.Blob(1, n.mac.data(), MAC_SIZE);
  s.Text(2, n.name);
  return s.Step() == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

int Db::RemoveNode(const Mac& mac) { return DeleteKey(db_, "DELETE FROM nodes WHERE mac = ?1", mac.data(), MAC_SIZE); }

// `out` is written only when the node is found; on the other results it keeps what the caller had
// in it.
int Db::GetNode(const Mac& mac, Node* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_, "SELECT name FROM nodes WHERE mac = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Blob(1, mac.data(), MAC_SIZE);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  out->mac = mac;
  out->name = ColText(s.get(), 0);
  return PL_OK;
}

int Db::ListNodes(std::vector<Node>* out) {
  if (!db_ || !out) return PL_RC_DB;
  out->clear();
  Stmt s(db_, "SELECT mac, name FROM nodes ORDER BY mac");
  if (!s.ok()) return PL_RC_DB;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    // A key of the wrong length would make the copy below read past the blob or take part of it,
    // so such a row is left out and the listing goes on.
    if (sqlite3_column_bytes(s.get(), 0) != static_cast<int>(MAC_SIZE)) continue;
    Node n;
    std::memcpy(n.mac.data(), sqlite3_column_blob(s.get(), 0), MAC_SIZE);
    n.name = ColText(s.get(), 1);
    out->push_back(std::move(n));
  }
  return rc == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

// Works like SetNode, with the first PL_VENDOR_PREFIX bytes of an address as key, so a second text
// for a prefix replaces the first.
int Db::SetVendor(const Vendor& v) {
  if (!db_) return PL_RC_DB;
  if (v.text.size() > PL_VENDOR_MAX) return PL_RC_TOOLONG;
  if (!CleanText(v.text)) return PL_RC_BADVALUE;
  Stmt s(db_, "INSERT OR REPLACE INTO vendors(prefix, text) VALUES(?1, ?2)");
  if (!s.ok()) return PL_RC_DB;
  s.Blob(1, v.prefix.data(), PL_VENDOR_PREFIX);
  s.Text(2, v.text);
  return s.Step() == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

int Db::RemoveVendor(const std::array<BYTE, PL_VENDOR_PREFIX>& prefix) {
  return DeleteKey(db_, "DELETE FROM vendors WHERE prefix = ?1", prefix.data(), PL_VENDOR_PREFIX);
}

// The match is on the exact prefix bytes; a caller with a full MAC has to cut it down first.
int Db::GetVendor(const std::array<BYTE, PL_VENDOR_PREFIX>& prefix, Vendor* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_, "SELECT text FROM vendors WHERE prefix = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Blob(1, prefix.data(), PL_VENDOR_PREFIX);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  out->prefix = prefix;
  out->text = ColText(s.get(), 0);
  return PL_OK;
}

int Db::ListVendors(std::vector<Vendor>* out) {
  if (!db_ || !out) return PL_RC_DB;
  out->clear();
  Stmt s(db_, "SELECT prefix, text FROM vendors ORDER BY prefix");
  if (!s.ok()) return PL_RC_DB;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    // Same guard as in ListNodes, here for the prefix.
    if (sqlite3_column_bytes(s.get(), 0) != static_cast<int>(PL_VENDOR_PREFIX)) continue;
    Vendor v;
    std::memcpy(v.prefix.data(), sqlite3_column_blob(s.get(), 0), PL_VENDOR_PREFIX);
    v.text = ColText(s.get(), 1);
    out->push_back(std::move(v));
  }
  return rc == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

// Reads exactly `bytes` pairs of hex digits, in either case, and writes to `out` only on success.
// With 3 bytes, "00:1a:2b", "00-1A-2B" and "001a2b" all give 00 1A 2B.
bool ParseMac(const std::string& text, BYTE* out, std::size_t bytes) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  BYTE got[MAC_SIZE];
  std::size_t i = 0;
  char sep = 0;
  for (std::size_t k = 0; k < bytes; ++k) {
    // Once a separator is chosen, the same one must stand before each later pair, so "00:1a-2b"
    // fails at the dash.
    if (k > 0 && sep != 0) {
      if (i >= text.size() || text[i] != sep) return false;
      ++i;
    }
    // Makes sure that both digits exist before they are read; a text that ends in a single digit
    // stops here.
    if (i + 2 > text.size()) return false;
    const int a = hex(text[i]), b = hex(text[i + 1]);
    if (a < 0 || b < 0) return false;
    // For "1a" the digits are 1 and 10, which gives 26, or 0x1A.
    got[k] = static_cast<BYTE>(a * 16 + b);
    i += 2;
    // The character after the first pair settles the form for the whole text: a colon or dash is
    // then required throughout, anything else means pairs without separators.
    if (k == 0 && i < text.size() && (text[i] == ':' || text[i] == '-')) sep = text[i];
  }
  if (i != text.size() || bytes > MAC_SIZE) return false;
  std::memcpy(out, got, bytes);
  return true;
}

std::string MacText(const BYTE* mac, std::size_t bytes) {
  std::string out;
  // Room for the longest piece, a colon and two digits, with its terminating zero.
  char b[4];
  for (std::size_t k = 0; k < bytes; ++k) {
    // The colon goes before every byte but the first: 00 1A 2B becomes "00:1a:2b", a form that
    // ParseMac reads back.
    std::snprintf(b, sizeof b, k ? ":%02x" : "%02x", mac[k]);
    out += b;
  }
  return out;
}

// Replaces an existing entry of the same type number as a whole, so the caller must give name,
// class and flags each time.
int Db::SetBoardType(const BoardType& t) {
  if (!db_) return PL_RC_DB;
  if (t.name.size() > PL_BOARDNAME_MAX) return PL_RC_TOOLONG;
  if (!CleanText(t.name)) return PL_RC_BADVALUE;
  Stmt s(db_, "INSERT OR REPLACE INTO board_types(type, name, class, flags) VALUES(?1, ?2, ?3, ?4)");
  if (!s.ok()) return PL_RC_DB;
  s.Int(1, t.type);
  s.Text(2, t.name);
  s.Int(3, t.board_class);
  // Goes through 64 bits because a DWORD above 0x7FFFFFFF does not fit a signed int: 0x80000000 is
  // stored as 2147483648, not as a negative number.
  s.Int(4, static_cast<sqlite3_int64>(t.flags));
  return s.Step() == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

int Db::RemoveBoardType(WORD type) {
  if (!db_) return PL_RC_DB;
  // The key is a number here, so DeleteKey, which binds a blob, does not fit.
  Stmt s(db_, "DELETE FROM board_types WHERE type = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Int(1, type);
  if (s.Step() != SQLITE_DONE) return PL_RC_DB;
  return sqlite3_changes(db_) > 0 ? PL_OK : PL_RC_NOTFOUND;
}

int Db::GetBoardType(WORD type, BoardType* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_, "SELECT name, class, flags FROM board_types WHERE type = ?1");
  if (!s.ok()) return PL_RC_DB;
  s.Int(1, type);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  out->type = type;
  out->name = ColText(s.get(), 0);
  out->board_class = static_cast<WORD>(sqlite3_column_int(s.get(), 1));
  // Read as 64 bits to match the way SetBoardType stores it.
  out->flags = static_cast<DWORD>(sqlite3_column_int64(s.get(), 2));
  return PL_OK;
}

int Db::ListBoardTypes(std::vector<BoardType>* out) {
  if (!db_ || !out) return PL_RC_DB;
  out->clear();
  // Sorted by number, so type 9 comes before type 10.
  Stmt s(db_, "SELECT type, name, class, flags FROM board_types ORDER BY type");
  if (!s.ok()) return PL_RC_DB;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    BoardType t;
    t.type = static_cast<WORD>(sqlite3_column_int(s.get(), 0));
    t.name = ColText(s.get(), 1);
    t.board_class = static_cast<WORD>(sqlite3_column_int(s.get(), 2));
    t.flags = static_cast<DWORD>(sqlite3_column_int64(s.get(), 3));
    out->push_back(std::move(t));
  }
  return rc == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

// A board is identified by chassis and key together: the same key may appear in two chassis, and a
// second write to the same pair replaces type and name.
int Db::SetBoard(const Board& b) {
  if (!db_) return PL_RC_DB;
  // An empty chassis is refused with the same code as one that is too long. An empty board name
  // passes this test.
  if (b.chassis.empty() || b.chassis.size() > PL_CHASSIS_MAX || b.name.size() > PL_BOARDNAME_MAX)
    return PL_RC_TOOLONG;
  // The type must fit in one byte even though it is kept in a wider field: 0xFF is accepted, 0x100
  // is not.
  if (!CleanText(b.chassis) || !CleanText(b.name) || b.type > 0xFF) return PL_RC_BADVALUE;
  Stmt s(db_, "INSERT OR REPLACE INTO boards(chassis, key, type, name) VALUES(?1, ?2, ?3, ?4)");
  if (!s.ok()) return PL_RC_DB;
  s.Text(1, b.chassis);
  s.Int(2, b.key);
  s.Int(3, b.type);
  s.Text(4, b.name);
  return s.Step() == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

// Both parts must match, so the other boards of the chassis stay. PL_RC_NOTFOUND tells that there
// was no such board.
int Db::RemoveBoard(const std::string& chassis, WORD key) {
  if (!db_) return PL_RC_DB;
  Stmt s(db_, "DELETE FROM boards WHERE chassis = ?1 AND key = ?2");
  if (!s.ok()) return PL_RC_DB;
  s.Text(1, chassis);
  s.Int(2, key);
  if (s.Step() != SQLITE_DONE) return PL_RC_DB;
  return sqlite3_changes(db_) > 0 ? PL_OK : PL_RC_NOTFOUND;
}

// The chassis text is compared exactly, case included, as the column has SQLite's default
// collation.
int Db::GetBoard(const std::string& chassis, WORD key, Board* out) {
  if (!db_ || !out) return PL_RC_DB;
  Stmt s(db_, "SELECT type, name FROM boards WHERE chassis = ?1 AND key = ?2");
  if (!s.ok()) return PL_RC_DB;
  s.Text(1, chassis);
  s.Int(2, key);
  const int rc = s.Step();
  if (rc == SQLITE_DONE) return PL_RC_NOTFOUND;
  if (rc != SQLITE_ROW) return PL_RC_DB;
  out->chassis = chassis;
  out->key = key;
  out->type = static_cast<WORD>(sqlite3_column_int(s.get(), 0));
  out->name = ColText(s.get(), 1);
  return PL_OK;
}

int Db::ListBoards(std::vector<Board>* out) {
  if (!db_ || !out) return PL_RC_DB;
  out->clear();
  // Keeps the boards of one chassis together, in rising key order.
  Stmt s(db_, "SELECT chassis, key, type, name FROM boards ORDER BY chassis, key");
  if (!s.ok()) return PL_RC_DB;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    Board b;
    b.chassis = ColText(s.get(), 0);
    // SetBoard stores the key from a WORD, so the cast gives back the same value.
    b.key = static_cast<WORD>(sqlite3_column_int(s.get(), 1));
    b.type = static_cast<WORD>(sqlite3_column_int(s.get(), 2));
    b.name = ColText(s.get(), 3);
    out->push_back(std::move(b));
  }
  return rc == SQLITE_DONE ? PL_OK : PL_RC_DB;
}

}  // namespace plenor
