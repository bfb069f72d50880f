// The table behind procedure instances: one entry per (function, type),
// its index plus a fixed base as the token. See procinst.h.
#include "platform/win/procinst.h"

#include <vector>

namespace {

// Tokens start above the 16-bit range, so no handle or small number passes
// for one.
constexpr DWORD kFirstToken = 0x00110000;

struct Entry {
  FARPROC fn;
  const std::type_info* type;
};

std::vector<Entry>& table() {
  static std::vector<Entry> t;
  return t;
}

}  // namespace

namespace win::detail {

DWORD MakeProcToken(FARPROC fn, const std::type_info& type) {
  auto& t = table();
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].fn == fn && *t[i].type == type) return kFirstToken + static_cast<DWORD>(i);
  t.push_back({fn, &type});
  return kFirstToken + static_cast<DWORD>(t.size() - 1);
}

FARPROC ProcOfToken(DWORD token, const std::type_info& type) {
  const auto& t = table();
  if (token < kFirstToken || token - kFirstToken >= t.size()) return nullptr;
  const Entry& e = t[token - kFirstToken];
  return *e.type == type ? e.fn : nullptr;
}

}  // namespace win::detail
