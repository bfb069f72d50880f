#include "suite/sqlstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlstore {

std::string ColText(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? reinterpret_cast<const char*>(t) : "";
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

sqlite3* Open(const std::string& path, std::initializer_list<const char*> setup) {
  if (path.empty()) return nullptr;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  // A store found open to others (copied, or made by an older program) is
  // closed to them; one that is not the user's own stays as its owner set it.
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::fchmod(fd, st.st_mode & 0700);
  ::close(fd);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  for (const char* sql : setup) {
    if (!Exec(db, sql)) {
      sqlite3_close(db);
      return nullptr;
    }
  }
  return db;
}

}  // namespace sqlstore
