// The data collection service's SQLite sample store: collections, their
// statistics and their samples, one transaction per change or sample, in
// write-ahead mode so a reader never waits for the collector. The tool
// (tools/trawl.cpp), the collector and iTrawlGetData call it. See
// include/trawlapi.h.
#include <sqlite3.h>

#include <cctype>
#include <cstring>

#include "include/mibdefs.h"
#include "include/trawlapi.h"
#include "platform/win/paths.h"
#include "suite/sqlstore.h"

namespace trawl {
namespace {

// Keeps three tables tied by the collection id: the collection row, its statistics by position and
// its samples by sequence number. Changes to more than one row run in a BEGIN IMMEDIATE
// transaction, which takes the write lock at the start and is rolled back on a failed step. Get
// and List read inside one transaction, so a collection and its statistics come from the same
// state. AUTOINCREMENT keeps a removed collection's id from being given to a new one.
// CheckCollection holds the rules for a definition and is not called by Define, so the caller runs
// it first.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS collections("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, addr BLOB NOT NULL, name TEXT NOT NULL,"
    " interval INTEGER NOT NULL, wanted INTEGER NOT NULL, stopped INTEGER NOT NULL, samples INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS stats("
    " collection INTEGER NOT NULL, idx INTEGER NOT NULL, label TEXT NOT NULL, object TEXT NOT NULL,"
    " oid TEXT NOT NULL, syntax INTEGER NOT NULL, grp INTEGER NOT NULL, PRIMARY KEY(collection, idx)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS samples("
    " collection INTEGER NOT NULL, seq INTEGER NOT NULL, time INTEGER NOT NULL, uptime INTEGER NOT NULL,"
    " raw BLOB NOT NULL, PRIMARY KEY(collection, seq)) WITHOUT ROWID;";

using sqlstore::ColText;
using sqlstore::Exec;
using sqlstore::Stmt;

// A number is pushed at the dot that ends it, the last one after the loop. Empty parts are skipped
// and other characters ignored, so ".1..3" gives 1 and 3.
std::vector<std::uint32_t> ParseOid(const std::string& text) {
  std::vector<std::uint32_t> out;
  std::uint64_t v = 0;
  bool digits = false;
  for (char ch : text) {
    if (ch == '.') {
      if (digits) out.push_back(static_cast<std::uint32_t>(v));
      v = 0;
      digits = false;
    } else if (ch >= '0' && ch <= '9') {
      v = v * 10 + static_cast<unsigned>(ch - '0');
      digits = true;
    }
  }
  if (digits) out.push_back(static_cast<std::uint32_t>(v));
  return out;
}

// Column numbers follow the SELECT lists in Get and List; change all three together.
void ReadCollection(sqlite3_stmt* s, Collection* c) {
  c->id = static_cast<DWORD>(sqlite3_column_int64(s, 0));
  // An address blob of the wrong size leaves the address all zero instead of copying too few or
  // too many bytes.
  std::memset(c->addr.bytes, 0, NETADDR_SIZE);
  if (sqlite3_column_bytes(s, 1) == static_cast<int>(NETADDR_SIZE))
    std::memcpy(c->addr.bytes, sqlite3_column_blob(s, 1), NETADDR_SIZE);
  c->name = ColText(s, 2);
  c->interval = static_cast<DWORD>(sqlite3_column_int64(s, 3));
  c->wanted = static_cast<DWORD>(sqlite3_column_int64(s, 4));
  c->stopped = sqlite3_column_int(s, 5) != 0;
  c->samples = static_cast<DWORD>(sqlite3_column_int64(s, 6));
  // ReadStats appends, so a Collection used before must be emptied here or it would keep its old
  // statistics.
  c->stats.clear();
}

// The casts matter: tolower is undefined for a negative char, which a byte above 0x7F can be.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool HasControl(const std::string& t) {
  // Read as unsigned so that UTF-8 bytes pass; as a signed char, 0xE9 would be -23 and count as
  // below 0x20.
  for (unsigned char ch : t)
    if (ch < 0x20 || ch == 0x7F) return true;
  return false;
}

}  // namespace

const char* SyntaxText(Syntax s) {
  switch (s) {
    case Syntax::kCounter: return "Counter";
    case Syntax::kGauge: return "Gauge";
    case Syntax::kInteger: return "INTEGER";
    case Syntax::kTimeTicks: return "TimeTicks";
  }
  return "?";
}

std::string StorePath() {
  auto p = win::ResolveFile(kTrawlFile);
  return p ? *p : std::string();
}

Store::~Store() {
  if (db_) sqlite3_close(db_);
}

int Store::Open(const std::string& path) {
  // A store already open keeps its connection, whatever path is given; this lets a stopped
  // collector start again on the same Store.
  if (db_) return TR_OK;
  db_ = sqlstore::Open(path, {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", kSchema});
  return db_ ? TR_OK : TR_RC_STORE;
}

// The caller's object gets its id and its zeroed state only after the commit, so a failed call
// leaves it unchanged.
int Store::Define(Collection* c) {
  if (!db_ || !c) return TR_RC_STORE;
  if (!Exec(db_, "BEGIN IMMEDIATE")) return TR_RC_STORE;
  auto fail = [&] {
    Exec(db_, "ROLLBACK");
    return TR_RC_STORE;
  };
  {
    Stmt s(db_, "INSERT INTO collections(addr, name, interval, wanted, stopped, samples) VALUES(?1, ?2, ?3, ?4, 0, 0)");
    if (!s.ok()) return fail();
    s.Blob(1, c->addr.bytes, NETADDR_SIZE);
    s.Text(2, c->name);
    s.Int(3, c->interval);
    s.Int(4, c->wanted);
    if (s.Step() != SQLITE_DONE) return fail();
  }
  // Read straight after the collection's insert, since it reports the connection's latest rowid
  // insert; the statistics and samples refer to this id.
  const DWORD id = static_cast<DWORD>(sqlite3_last_insert_rowid(db_));
  for (std::size_t i = 0; i < c->stats.size(); ++i) {
    const Statistic& st = c->stats[i];
    Stmt s(db_,
           "INSERT INTO stats(collection, idx, label, object, oid, syntax, grp) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!s.ok()) return fail();
    s.Int(1, id);
    // The position is stored because order carries meaning: statistic 0 is Up Time, and a sample's
    // raw values follow the rest in order.
    s.Int(2, static_cast<sqlite3_int64>(i));
    s.Text(3, st.label);
    s.Text(4, st.object);
    s.Text(5, mib::OidToText(st.oid));
    s.Int(6, static_cast<int>(st.syntax));
    s.Int(7, st.group);
    if (s.Step() != SQLITE_DONE) return fail();
  }
  if (!Exec(db_, "COMMIT")) return fail();
  c->id = id;
  c->samples = 0;
  c->stopped = false;
  return TR_OK;
}

// Runs inside the caller's transaction and appends to c->stats, which ReadCollection has emptied.
int Store::ReadStats(Collection* c) {
  Stmt s(db_, "SELECT label, object, oid, syntax, grp FROM stats WHERE collection = ?1 ORDER BY idx");
  if (!s.ok()) return TR_RC_STORE;
  s.Int(1, c->id);
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    Statistic st;
    st.label = ColText(s.get(), 0);
    st.object = ColText(s.get(), 1);
    st.oid = ParseOid(ColText(s.get(), 2));
    const int syn = sqlite3_column_int(s.get(), 3);
    // An unknown syntax number is read as a gauge, so the enum never holds a value outside its
    // four.
    st.syntax = syn >= 1 && syn <= 4 ? static_cast<Syntax>(syn) : Syntax::kGauge;
    // A store made elsewhere may hold any number: outside the predefined
    // groups a statistic is in none, as CheckCollection would have had it.
    const int grp = sqlite3_column_int(s.get(), 4);
    st.group = grp >= 0 && grp <= kMaxGroup ? grp : 0;
    c->stats.push_back(std::move(st));
  }
  return rc == SQLITE_DONE ? TR_OK : TR_RC_STORE;
}

int Store::Get(DWORD id, Collection* out) {
  if (!db_ || !out) return TR_RC_STORE;
  if (!Exec(db_, "BEGIN")) return TR_RC_STORE;
  int rc;
  {
    Stmt s(db_, "SELECT id, addr, name, interval, wanted, stopped, samples FROM collections WHERE id = ?1");
    if (!s.ok()) {
      Exec(db_, "ROLLBACK");
      return TR_RC_STORE;
    }
    s.Int(1, id);
    const int step = s.Step();
    if (step == SQLITE_ROW) {
      ReadCollection(s.get(), out);
      rc = ReadStats(out);
    } else {
      // No row means there is no such collection; any other result is a failure of the store.
      rc = step == SQLITE_DONE ? TR_RC_UNKNOWN : TR_RC_STORE;
    }
  }
  Exec(db_, "COMMIT");
  return rc;
}

int Store::List(std::vector<Collection>* out) {
  if (!db_ || !out) return TR_RC_STORE;
  out->clear();
  if (!Exec(db_, "BEGIN")) return TR_RC_STORE;
  int rc;
  {
    Stmt s(db_, "SELECT id, addr, name, interval, wanted, stopped, samples FROM collections ORDER BY id");
    if (!s.ok()) {
      Exec(db_, "ROLLBACK");
      return TR_RC_STORE;
    }
    while ((rc = s.Step()) == SQLITE_ROW) {
      Collection c;
      ReadCollection(s.get(), &c);
      out->push_back(std::move(c));
    }
    rc = rc == SQLITE_DONE ? TR_OK : TR_RC_STORE;
  }
  // Statistics are read in a second pass, after the list is complete. After a failure the
  // remaining ones are skipped, so the list is of use only when TR_OK is returned.
  for (Collection& c : *out)
    if (rc == TR_OK) rc = ReadStats(&c);
  Exec(db_, "COMMIT");
  return rc;
}

int Store::Stop(DWORD id) {
  if (!db_) return TR_RC_STORE;
  Stmt s(db_, "UPDATE collections SET stopped = 1 WHERE id = ?1");
  if (!s.ok()) return TR_RC_STORE;
  s.Int(1, id);
  if (s.Step() != SQLITE_DONE) return TR_RC_STORE;
  // SQLite counts matched rows even when the value stays the same, so stopping a stopped
  // collection is TR_OK too; 0 means the id is unknown.
  return sqlite3_changes(db_) == 1 ? TR_OK : TR_RC_UNKNOWN;
}

int Store::Remove(DWORD id) {
  if (!db_) return TR_RC_STORE;
  if (!Exec(db_, "BEGIN IMMEDIATE")) return TR_RC_STORE;
  int found = 0;
  // The collection's own row goes last, so found ends up as its count. With 500 samples and 4
  // statistics it is 500, then 4, then 1; an unknown id ends with 0.
  for (const char* sql : {"DELETE FROM samples WHERE collection = ?1", "DELETE FROM stats WHERE collection = ?1",
                          "DELETE FROM collections WHERE id = ?1"}) {
    Stmt s(db_, sql);
    if (!s.ok()) {
      Exec(db_, "ROLLBACK");
      return TR_RC_STORE;
    }
    s.Int(1, id);
    if (s.Step() != SQLITE_DONE) {
      Exec(db_, "ROLLBACK");
      return TR_RC_STORE;
    }
    found = sqlite3_changes(db_);
  }
  if (found != 1) {
    Exec(db_, "ROLLBACK");
    return TR_RC_UNKNOWN;
  }
  return Exec(db_, "COMMIT") ? TR_OK : TR_RC_STORE;
}

// Does not look at the stopped flag; the collector tests Live() before it calls this. smp->seq is
// set only once the sample is committed.
int Store::AddSample(DWORD id, Sample* smp) {
  if (!db_ || !smp) return TR_RC_STORE;
  if (!Exec(db_, "BEGIN IMMEDIATE")) return TR_RC_STORE;
  auto fail = [&](int code) {
    Exec(db_, "ROLLBACK");
    return code;
  };
  sqlite3_int64 seq = 0;
  {
    // Asks only whether the collection exists, so that no sample is stored under a removed id.
    Stmt s(db_, "SELECT samples FROM collections WHERE id = ?1");
    if (!s.ok()) return fail(TR_RC_STORE);
    s.Int(1, id);
    const int step = s.Step();
    if (step == SQLITE_DONE) return fail(TR_RC_UNKNOWN);
    if (step != SQLITE_ROW) return fail(TR_RC_STORE);
  }
  {
    // Sequence numbers start at 1: with no samples COALESCE gives 0, and after 7 the next is 8.
    // The write lock taken above keeps two writers from picking the same number.
    Stmt s(db_, "SELECT COALESCE(MAX(seq), 0) FROM samples WHERE collection = ?1");
    if (!s.ok()) return fail(TR_RC_STORE);
    s.Int(1, id);
    if (s.Step() != SQLITE_ROW) return fail(TR_RC_STORE);
    seq = sqlite3_column_int64(s.get(), 0) + 1;
  }
  // Four bytes per value at offset 4 * i, the layout ForEachSample reads back: three values make a
  // 12-byte blob.
  std::vector<BYTE> raw(smp->raw.size() * 4);
  for (std::size_t i = 0; i < smp->raw.size(); ++i) le::wr32(raw.data(), 4 * i, smp->raw[i]);
  {
    Stmt s(db_, "INSERT INTO samples(collection, seq, time, uptime, raw) VALUES(?1, ?2, ?3, ?4, ?5)");
    if (!s.ok()) return fail(TR_RC_STORE);
    s.Int(1, id);
    s.Int(2, seq);
    s.Int(3, smp->time);
    s.Int(4, smp->uptime);
    s.Blob(5, raw.data(), raw.size());
    if (s.Step() != SQLITE_DONE) return fail(TR_RC_STORE);
  }
  {
    Stmt s(db_, "UPDATE collections SET samples = samples + 1 WHERE id = ?1");
    // The comma operator binds the id before Step runs, and a statement that failed to prepare
    // skips both.
    if (!s.ok() || (s.Int(1, id), s.Step()) != SQLITE_DONE) return fail(TR_RC_STORE);
  }
  if (!Exec(db_, "COMMIT")) return fail(TR_RC_STORE);
  smp->seq = seq;
  return TR_OK;
}

// Gives the samples with a seq above after, oldest first, so 0 gives them all and the last seq
// seen gives only newer ones. When fn returns false the walk ends early, still with TR_OK.
int Store::ForEachSample(DWORD id, std::int64_t after, const std::function<bool(const Sample&)>& fn) {
  if (!db_) return TR_RC_STORE;
  Stmt s(db_, "SELECT seq, time, uptime, raw FROM samples WHERE collection = ?1 AND seq > ?2 ORDER BY seq");
  if (!s.ok()) return TR_RC_STORE;
  s.Int(1, id);
  s.Int(2, after);
  // One object is refilled for each row, so fn must copy a sample it wants to keep.
  Sample smp;
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    sqlite3_stmt* q = s.get();
    smp.seq = sqlite3_column_int64(q, 0);
    smp.time = static_cast<DWORD>(sqlite3_column_int64(q, 1));
    smp.uptime = static_cast<DWORD>(sqlite3_column_int64(q, 2));
    const auto* raw = static_cast<const BYTE*>(sqlite3_column_blob(q, 3));
    // Whole values only: a 10-byte blob gives 2. An empty blob may come back as a null pointer,
    // but n is then 0 and it is not read.
    const std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(q, 3)) / 4;
    smp.raw.resize(n);
    for (std::size_t i = 0; i < n; ++i) smp.raw[i] = le::rd32(raw, 4 * i);
    if (!fn(smp)) return TR_OK;
  }
  return rc == SQLITE_DONE ? TR_OK : TR_RC_STORE;
}

// Returns the first broken rule as a text for the user, or an empty string when all hold. The
// tests build on each other: stats[0] is read only after the list is known not to be empty.
std::string CheckCollection(const Collection& c, const std::vector<std::string>& names_in_use) {
  if (bIsAddrEmpty(&c.addr)) return "bad address";
  if (c.name.empty()) return "the name is empty";
  // Lengths are counted in bytes, so a name with multi-byte UTF-8 characters reaches the limit
  // with fewer characters.
  if (c.name.size() > kMaxNameLength) return "the name holds at most 92 characters";
  if (c.name.find(']') != std::string::npos || HasControl(c.name))
    return "the name holds no ']' and no control characters";
  for (const std::string& n : names_in_use)
    if (SameIgnoringCase(n, c.name)) return "a collection named '" + n + "' exists already";
  if (c.interval < 1 || c.interval > kMaxInterval) return "the interval is 1 to 86400 seconds";
  if (c.stats.empty() || c.stats[0].label != kUpTimeLabel) return "statistic 0 must be Up Time";
  if (c.stats.size() < 2) return "name at least one statistic";
  if (c.stats.size() > kMaxStats) return "at most 30 statistics besides Up Time";
  for (std::size_t i = 1; i < c.stats.size(); ++i) {
    const Statistic& st = c.stats[i];
    if (st.label.empty()) return "a label is empty";
    if (st.label.size() > kMaxLabelLength) return "the label '" + st.label + "' is over 29 characters";
    if (st.label.find(',') != std::string::npos || st.label.find('(') != std::string::npos || HasControl(st.label))
      return "the label '" + st.label + "' holds ',', '(' or a control character";
    if (SameIgnoringCase(st.label, kUpTimeLabel)) return "the label Up Time is the service's own";
    // Compares with the earlier labels only, so each pair is tested once; it starts at 1 because
    // Up Time was ruled out just above.
    for (std::size_t j = 1; j < i; ++j)
      if (SameIgnoringCase(c.stats[j].label, st.label)) return "the label '" + st.label + "' is repeated";
    if (st.group < 0 || st.group > kMaxGroup) return "groups run from 0 to 12";
  }
  return {};
}

}  // namespace trawl
