// HUBKAV's handles: each owns a connection to PLENOR's store, on which the
// chassis tables are read. See include/hubkav.h.
#include "include/hubkav.h"

#include <map>
#include <memory>

#include "include/plenor.h"
#include "platform/win/paths.h"

namespace {

struct ConcDb {
  plenor::Db db;
};

std::map<DWORD, std::unique_ptr<ConcDb>>& Handles() {
  static std::map<DWORD, std::unique_ptr<ConcDb>> m;
  return m;
}
DWORD g_next = 1;

}  // namespace

DWORD dwOpenConcDb() {
  if (!win::EnsureSuiteDir()) return 0;
  auto c = std::make_unique<ConcDb>();
  if (c->db.Open(plenor::DbPath()) != PL_OK) return 0;
  while (g_next == 0 || Handles().count(g_next)) ++g_next;
  const DWORD h = g_next++;
  Handles().emplace(h, std::move(c));
  return h;
}

void vCloseConcDb(DWORD db) { Handles().erase(db); }

namespace hubkav {
std::size_t OpenHandles() { return Handles().size(); }
}  // namespace hubkav
