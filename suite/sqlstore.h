// The SQLite stores' shared pieces: opening a store file that only its owner
// may read, statements that finalise themselves, and plain execution.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <initializer_list>
#include <string>

namespace sqlstore {

// A prepared statement for one scope.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return s_; }
  void Blob(int i, const void* p, std::size_t n) { sqlite3_bind_blob(s_, i, p, static_cast<int>(n), SQLITE_TRANSIENT); }
  void Text(int i, const std::string& t) {
    sqlite3_bind_text(s_, i, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  }
  void Int(int i, sqlite3_int64 v) { sqlite3_bind_int64(s_, i, v); }
  int Step() { return sqlite3_step(s_); }

 private:
  sqlite3_stmt* s_ = nullptr;
  bool ok_ = false;
};

// Column `i` as text; empty for NULL.
std::string ColText(sqlite3_stmt* s, int i);

bool Exec(sqlite3* db, const char* sql);

// Opens the store at `path`, creating the file readable and writable by its
// owner only (stores hold communities), or taking the group's and others'
// rights from one of the user's own that has them, and runs `setup` in
// order. nullptr when the path is empty, the file cannot be made or opened,
// or a setup statement fails.
sqlite3* Open(const std::string& path, std::initializer_list<const char*> setup);

}  // namespace sqlstore
