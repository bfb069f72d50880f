// The INI helpers of `reports`: the user-defined table groups in
// reports.ini (one section per collection: a key per group holding its
// statistic names, then "UserDefGrpNum" and "UserDefGrpNames") and the
// company name of corvan.ini [Registration] for the print header. File,
// section and key names come from the string table (2000 to 2006); a bare
// file name resolves in the suite directory. Values are lists whose every
// piece is followed by a comma; readers split at commas and skip empty
// pieces.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace reports {

constexpr int RC_NOMEM = 2501;
constexpr int RC_NOSTRING = 2502;  // a name string could not be loaded
constexpr int RC_FAIL = 2503;      // nothing read, or the write was refused
constexpr int RC_OK = 2504;

// The most characters of group names (each with its comma) that a section
// keeps.
constexpr std::size_t kGroupNamesMax = 375;

// "UserDefGrpNum" into *count (0 when missing); when positive,
// "UserDefGrpNames" into buf: RC_FAIL when nothing was read.
int IniReadGroupNames(const char* section, char* buf, int size, int* count);
// RC_OK when a non-empty value was read, else RC_FAIL.
int IniReadKey(const char* section, const char* key, char* buf, int size);
// corvan.ini [Registration] "Company Name".
int IniReadCompanyName(char* buf, int size);
int IniDeleteSection(const char* section);
// "UserDefGrpNum" = count, then "UserDefGrpNames" = names (removed when
// names is null or empty).
int IniWriteGroupList(const char* section, int count, const char* names);
int IniWriteKey(const char* section, const char* key, const char* value);

// The pieces of a comma list, empty ones skipped.
std::vector<std::string> SplitList(const char* value);
// Whether a group name can be written as a key and in the names list and
// read back the same: no ",", "=", line break, not starting with "[" or
// ";", no blank at either end, and neither of the two list keys (any case).
bool GroupNameStorable(const std::string& name);

}  // namespace reports
