// The INI helpers of `reports`. See repini.h.
#include "reports/repini.h"

#include <cstdio>
#include <strings.h>

#include "platform/afx/app.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"
#include "reports/resource.h"

namespace reports {
namespace {

// Loads the file and key names from the string table, then makes one or two profile calls and
// turns their results into RC_ codes. Each helper that works on the group file builds its own
// Names object and returns RC_NOSTRING if a name is missing or empty. A group is read in two
// steps: IniReadGroupNames and SplitList give the names, then IniReadKey with such a name gives
// its statistics.
bool Load(UINT id, char* buf, int size) { return ::LoadString(AfxGetResourceHandle(), id, buf, size) > 0; }

// Loading stops at the first name that fails, so the fields may be used only when ok is true.
struct Names {
  char file[32] = {}, num[32] = {}, list[32] = {};
  bool ok = false;
  Names() { ok = Load(IDS_INI_FILE, file, sizeof file) && Load(IDS_INI_GRPNUM, num, sizeof num) &&
                 Load(IDS_INI_GRPNAMES, list, sizeof list); }
};

}  // namespace

int IniReadGroupNames(const char* section, char* buf, int size, int* count) {
  *count = 0;
  // Emptied first, so buf is a valid string on every failure path.
  if (size > 0) buf[0] = '\0';
  const Names n;
  if (!n.ok) return RC_NOSTRING;
  *count = static_cast<int>(GetPrivateProfileInt(section, n.num, 0, n.file));
  // No user groups is a success with an empty buf; callers must look at *count as well.
  if (*count <= 0) return RC_OK;
  // The call returns the number of characters copied, so a missing key and an empty value both
  // give RC_FAIL.
  return GetPrivateProfileString(section, n.list, "", buf, static_cast<DWORD>(size), n.file) ? RC_OK : RC_FAIL;
}

int IniReadKey(const char* section, const char* key, char* buf, int size) {
  if (size > 0) buf[0] = '\0';
  const Names n;
  if (!n.ok) return RC_NOSTRING;
  return GetPrivateProfileString(section, key, "", buf, static_cast<DWORD>(size), n.file) ? RC_OK : RC_FAIL;
}

int IniReadCompanyName(char* buf, int size) {
  if (size > 0) buf[0] = '\0';
  char file[32], section[32], key[32];
  if (!Load(IDS_CORVAN_INI, file, sizeof file) || !Load(IDS_REGISTRATION, section, sizeof section) ||
      !Load(IDS_COMPANY_NAME, key, sizeof key))
    return RC_NOSTRING;
  return GetPrivateProfileString(section, key, "", buf, static_cast<DWORD>(size), file) ? RC_OK : RC_FAIL;
}

int IniDeleteSection(const char* section) {
  const Names n;
  if (!n.ok) return RC_NOSTRING;
  // A null key removes the whole section.
  return WritePrivateProfileString(section, nullptr, nullptr, n.file) ? RC_OK : RC_FAIL;
}

int IniWriteGroupList(const char* section, int count, const char* names) {
  const Names n;
  if (!n.ok) return RC_NOSTRING;
  char number[16];
  std::snprintf(number, sizeof number, "%d", count);
  // The count is written first; if that is refused, the names stay untouched.
  if (!WritePrivateProfileString(section, n.num, number, n.file)) return RC_FAIL;
  // A null value deletes the key instead of storing an empty one.
  const char* value = names && names[0] ? names : nullptr;
  return WritePrivateProfileString(section, n.list, value, n.file) ? RC_OK : RC_FAIL;
}

int IniWriteKey(const char* section, const char* key, const char* value) {
  const Names n;
  if (!n.ok) return RC_NOSTRING;
  return WritePrivateProfileString(section, key, value, n.file) ? RC_OK : RC_FAIL;
}

std::vector<std::string> SplitList(const char* value) {
  std::vector<std::string> out;
  std::string piece;
  for (const char* p = value;; ++p) {
    // The terminator closes a piece just as a comma does, so "Disk,Net" and "Disk,Net," both give
    // Disk and Net. Blanks are kept.
    if (*p == ',' || *p == '\0') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
      if (!*p) break;
    } else {
      piece.push_back(*p);
    }
  }
  return out;
}

bool GroupNameStorable(const std::string& name) {
  if (name.empty() || name.find_first_of(",=\r\n") != std::string::npos) return false;
  if (name.front() == '[' || name.front() == ';' || name.front() == ' ' || name.back() == ' ') return false;
  const Names n;
  // A group with one of these names would overwrite the section's count or its list of names.
  return strcasecmp(name.c_str(), n.num) != 0 && strcasecmp(name.c_str(), n.list) != 0;
}

}  // namespace reports
