// Hostile SQLite stores for the fuzz targets of the stores' readers: the
// tables of a store as the suite makes it (read from a store file made by
// the store's own Open), rows of any storage class in every column (NULL,
// integers small and large, reals, texts with any bytes, blobs of the sizes
// the readers look for and others), in the store's own typed tables or in
// tables of the same columns with no types and no constraints at all, as a
// file made elsewhere may have. Header-only, without GoogleTest.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "include/plenor.h"
#include "include/trawlapi.h"
#include "tests/common/fuzz.h"

namespace corvan::fuzz {

struct StoreTable {
  std::string name;
  std::string sql;  // its CREATE TABLE
  std::vector<std::string> columns;
};

// The tables of the store file at `path`.
inline std::vector<StoreTable> TablesOf(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK, "the made store opens");
  std::vector<StoreTable> out;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                     &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                   reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), {}});
  sqlite3_finalize(s);
  for (StoreTable& t : out) {
    sqlite3_prepare_v2(db, ("SELECT name FROM pragma_table_info('" + t.name + "')").c_str(), -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) t.columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  Check(!out.empty(), "the made store has tables");
  return out;
}

// The tables of a store as `open` (the store's own Open, on a path) makes
// them, made once in the scratch suite under `file`. The first call makes
// the scratch suite directory.
inline const std::vector<StoreTable>& MadeTables(const std::string& file, bool (*open)(const std::string& path)) {
  static std::map<std::string, std::vector<StoreTable>>* made = new std::map<std::string, std::vector<StoreTable>>;
  auto it = made->find(file);
  if (it != made->end()) return it->second;
  const std::string path = ScratchSuite::Get().Path(file);
  Check(open(path), "a store is made");
  return made->emplace(file, TablesOf(path)).first->second;
}

// The tables of the suite's two stores.
inline const std::vector<StoreTable>& TrawlTables() {
  return MadeTables("made-trawl.db", [](const std::string& path) {
    trawl::Store store;
    return store.Open(path) == TR_OK;
  });
}
inline const std::vector<StoreTable>& PlenorTables() {
  return MadeTables("made-plenor.db", [](const std::string& path) {
    plenor::Db db;
    return db.Open(path) == PL_OK;
  });
}

// One value of any storage class. Small integers are the likeliest, so
// that keys of one table meet those of another.
inline void BindAny(sqlite3_stmt* s, int i, FuzzedDataProvider& in, std::size_t blob_size) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0: sqlite3_bind_null(s, i); break;
    case 1: sqlite3_bind_int64(s, i, in.ConsumeIntegral<sqlite3_int64>()); break;
    case 2: sqlite3_bind_double(s, i, in.ConsumeFloatingPoint<double>()); break;
    case 3: {
      const std::string t = in.ConsumeRandomLengthString(120);
      sqlite3_bind_text(s, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case 4: {
      const std::vector<std::uint8_t> b = in.ConsumeBytes<std::uint8_t>(blob_size);
      sqlite3_bind_blob(s, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      break;
    }
    case 5: {
      const std::vector<std::uint8_t> b = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 40));
      sqlite3_bind_blob(s, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
      break;
    }
    default: sqlite3_bind_int64(s, i, in.ConsumeIntegralInRange<sqlite3_int64>(-1, 4)); break;
  }
}

// Replaces the store file at `path` with the tables of `made` holding rows
// from the input: up to `max_rows` a table. Blobs are mostly `blob_size`
// bytes (the size of the key the readers take whole).
inline void WriteHostileStore(const std::string& path, const std::vector<StoreTable>& made, FuzzedDataProvider& in,
                              std::size_t blob_size, int max_rows = 8) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((path + suffix).c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK,
        "a hostile store is made");
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
  const bool typed = in.ConsumeBool();
  for (const StoreTable& t : made) {
    std::string create = "CREATE TABLE \"" + t.name + "\"(", insert = "INSERT INTO \"" + t.name + "\" VALUES(";
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      create += (c ? ", \"" : "\"") + t.columns[c] + "\"";
      insert += c ? ", ?" : "?";
    }
    sqlite3_exec(db, (typed ? t.sql : create + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &s, nullptr) != SQLITE_OK) continue;
    for (int rows = in.ConsumeIntegralInRange(0, max_rows); rows > 0; --rows) {
      for (std::size_t c = 0; c < t.columns.size(); ++c) BindAny(s, static_cast<int>(c + 1), in, blob_size);
      sqlite3_step(s);  // a typed table refuses some rows
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Appends up to `max_rows` rows to table `name` of the store at `path`,
// its first column `key` (rows of one collection, one device), the others
// of any storage class, as a writer elsewhere may add them later.
inline void AppendHostileRows(const std::string& path, const std::vector<StoreTable>& made, const std::string& name,
                              sqlite3_int64 key, FuzzedDataProvider& in, std::size_t blob_size, int max_rows = 3) {
  const auto t = std::find_if(made.begin(), made.end(), [&](const StoreTable& x) { return x.name == name; });
  Check(t != made.end() && !t->columns.empty(), "the table is one of the store's");
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return;
  }
  std::string insert = "INSERT INTO \"" + name + "\" VALUES(?";
  for (std::size_t c = 1; c < t->columns.size(); ++c) insert += ", ?";
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &s, nullptr) == SQLITE_OK) {
    for (int rows = in.ConsumeIntegralInRange(0, max_rows); rows > 0; --rows) {
      sqlite3_bind_int64(s, 1, key);
      for (std::size_t c = 1; c < t->columns.size(); ++c) BindAny(s, static_cast<int>(c + 1), in, blob_size);
      sqlite3_step(s);
      sqlite3_reset(s);
    }
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
}

}  // namespace corvan::fuzz
