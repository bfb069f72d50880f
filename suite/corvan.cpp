// The core library's tracked memory, suite directory, family test, 3-D look
// switch and start-up hooks. Addresses and MAC texts are in corvan_addr.cpp,
// the request-id generator in corvan_reqid.cpp.
#include "include/corvan.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace {

// One line of debug output about a caller's misuse of a block. The caller's
// file name is text, never a format.
void report(const char* entry, HGLOBAL h, const char* problem, const char* file, int line) {
  char handle[16];
  std::snprintf(handle, sizeof handle, "0x%04X", static_cast<unsigned>(h.raw()));
  std::string msg = std::string("CORVAN: ") + entry + ": handle " + handle + " " + problem + " (" +
                    (file ? file : "?") + ":" + std::to_string(line) + ")\n";
  OutputDebugString(msg.c_str());
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number of digits only (blanks around it allowed); leading zeros
// do not count toward the length limit.
bool parse_number(std::string_view s, unsigned long long& out) {
  s = trim(s);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  if (s.size() > 18) return false;
  out = 0;
  for (char c : s) out = out * 10 + static_cast<unsigned long long>(c - '0');
  return true;
}

// The whole value of a key, however long.
std::string profile_value(const char* section, const char* key, const char* file) {
  std::vector<char> buf(1024);
  while (true) {
    DWORD n = GetPrivateProfileString(section, key, "", buf.data(), static_cast<DWORD>(buf.size()), file);
    if (n + 1 < buf.size() || buf.size() >= (1u << 20)) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

HHOOK* g_hook_var = nullptr;
int g_startups = 0;

}  // namespace

// ---- Tracked memory ----------------------------------------------------------

HGLOBAL hAllocMem(WORD flags, DWORD size, const char* file, int line) {
  HGLOBAL h = win::GlobalAllocFrom(flags, size, file, line);
  if (!h) {
    std::string msg = "CORVAN: hAllocMem: no memory for " + std::to_string(size) + " bytes (" +
                      (file ? file : "?") + ":" + std::to_string(line) + ")\n";
    OutputDebugString(msg.c_str());
  }
  return h;
}

void vFreeMem(HGLOBAL h, const char* file, int line) {
  UINT flags = GlobalFlags(h);
  if (flags == GMEM_INVALID_HANDLE) {
    report("vFreeMem", h, "is no block", file, line);
    return;
  }
  if (flags & GMEM_LOCKCOUNT) {
    report("vFreeMem", h, "is still locked; not freed", file, line);
    return;
  }
  GlobalFree(h);
}

void* lpLockMem(HGLOBAL h, const char* file, int line) {
  void* p = GlobalLock(h);
  if (!p) report("lpLockMem", h, "is no block", file, line);
  return p;
}

void vUnlockMem(HGLOBAL h, const char* file, int line) {
  UINT flags = GlobalFlags(h);
  if (flags == GMEM_INVALID_HANDLE) {
    report("vUnlockMem", h, "is no block", file, line);
    return;
  }
  if ((flags & GMEM_LOCKCOUNT) == 0) {
    report("vUnlockMem", h, "is not locked", file, line);
    return;
  }
  GlobalUnlock(h);
}

// ---- Suite directory and settings ----------------------------------------------

BOOL bGetSuiteDir(HINSTANCE /*instance*/, char* buf, int size) {
  if (!buf || size <= 0) return FALSE;
  buf[0] = '\0';
  std::string dir = win::SuiteDir();
  if (dir.empty()) return FALSE;
  if (dir.back() != '/') dir += '/';
  // A directory that does not fit is a failure, never a cut path.
  if (dir.size() + 1 > static_cast<std::size_t>(size)) return FALSE;
  if (!win::EnsureSuiteDir()) return FALSE;
  std::memcpy(buf, dir.c_str(), dir.size() + 1);
  return TRUE;
}

BOOL bIsFamilyMember(const char* family, const char* deviceType) {
  if (!family || !*family || !deviceType) return FALSE;
  unsigned long long type = 0;
  if (!parse_number(deviceType, type)) return FALSE;
  std::string list = profile_value("Families", family, "family.ini");
  std::string_view rest = list;
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    unsigned long long member = 0;
    if (parse_number(item, member) && member == type) return TRUE;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return FALSE;
}

BOOL bSkip3dLook() { return GetPrivateProfileInt("Look", "Skip3D", 0, "corvan.ini") != 0 ? TRUE : FALSE; }

// ---- Start-up ----------------------------------------------------------------------

void vSetMsgHookVar(HHOOK* var) { g_hook_var = var; }

void vCoreStartup(int /*reserved*/) {
  ++g_startups;
  win::EnsureSuiteDir();
}

namespace corvan {

HHOOK* MsgHookVar() { return g_hook_var; }

int CoreStartups() { return g_startups; }

}  // namespace corvan
