// The agent profile file: parsing "profiles.ini" into the profile table, the
// lookups by id and by sysObjectID, and the process's one table. The format
// is described in include/varkel.h.
#include "include/varkel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/win/host.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace varkel {

namespace {

// The messages in Section repeat these limits as text, so a change here needs the same change
// there.
constexpr std::size_t kMaxTypeName = 31;
constexpr std::size_t kMaxVersion = 16;
constexpr std::size_t kMaxDescription = 79;
constexpr std::size_t kMaxObjectId = 47;

// The whole value of a key, or the list of a section's keys (section null:
// of the sections), however long.
std::string ReadValue(const char* section, const char* key, const std::string& file) {
  // The buffer doubles until the result clearly fits. From 1024 it reaches the limit of 1048576
  // after ten doublings, and what was read then is returned even if it fills the buffer.
  std::vector<char> buf(1024);
  while (true) {
    DWORD n = GetPrivateProfileString(section, key, "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    // A list is cut at size - 2, a value at size - 1: either way a result
    // that reaches size - 2 may have been cut.
    if (n + 2 < buf.size() || buf.size() >= (1u << 20)) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

// Splits a list of names separated by NULs. Empty names are dropped, and the last one needs no NUL
// behind it.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < list.size()) {
    std::size_t end = list.find('\0', pos);
    if (end == std::string::npos) end = list.size();
    if (end > pos) out.emplace_back(list, pos, end - pos);
    pos = end + 1;
  }
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, since std::equal reads as many characters from b as a has. The
  // casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// A decimal number of digits only, within [lo, hi].
bool ParseUnsigned(std::string_view s, std::uint64_t lo, std::uint64_t hi, std::uint64_t* out) {
  // Twelve digits cannot overflow 64 bits; the real limit is [lo, hi].
  if (s.empty() || s.size() > 12) return false;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A dotted OID of at least two numbers, each 32-bit.
bool ParseOid(std::string_view s, std::vector<std::uint32_t>* out) {
  // On failure `out` may hold the numbers read so far.
  out->clear();
  if (s.empty()) return false;
  std::size_t pos = 0;
  while (true) {
    std::size_t dot = s.find('.', pos);
    // The part runs to the next dot or to the end. A leading, doubled or trailing dot gives an
    // empty part, which ParseUnsigned refuses.
    std::string_view part = s.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    std::uint64_t v = 0;
    if (!ParseUnsigned(part, 0, 0xFFFFFFFFu, &v)) return false;
    out->push_back(static_cast<std::uint32_t>(v));
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return out->size() >= 2;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The id of a section "Profile <id>" (blanks between), 0 when the name is
// not of that form.
DWORD SectionId(std::string_view name) {
  if (!StartsNoCase(name, "Profile")) return 0;
  // 7 is the length of "Profile".
  std::string_view rest = name.substr(7);
  std::size_t blanks = 0;
  while (blanks < rest.size() && (rest[blanks] == ' ' || rest[blanks] == '\t')) ++blanks;
  // At least one blank is required, so "Profile12" is not a profile section.
  if (blanks == 0) return 0;
  std::uint64_t v = 0;
  // Since ids start at 1, 0 is free to mean failure; "Profile 0" is refused as well.
  return ParseUnsigned(rest.substr(blanks), 1, 0x7FFFFFFF, &v) ? static_cast<DWORD>(v) : 0;
}

// "Objects", or "Objects" and a number from 2.
bool IsObjectsKey(std::string_view key) {
  if (!StartsNoCase(key, "Objects")) return false;
  // What follows the 7 letters must be empty or a number from 2 to 999: "Objects2" is accepted,
  // "Objects1" and "Objects 2" are not.
  std::string_view n = key.substr(7);
  std::uint64_t v = 0;
  return n.empty() || ParseUnsigned(n, 2, 999, &v);
}

// Holds what one load needs for its messages and lookups. The path and the definitions are
// references, so they must outlive the parser.
struct Parser {
  const std::string& path;
  const mib::Registry& defs;
  std::string file_name;
  std::string error;

  // Always returns false, so that a caller can record the error and leave in one statement. The
  // text looks like "profiles.ini: [Profile 3] Version: at most 16 characters".
  bool Fail(std::string_view section, std::string_view key, std::string_view what) {
    error = file_name + ": [" + std::string(section) + "]";
    if (!key.empty()) error += " " + std::string(key);
    error += ": " + std::string(what);
    return false;
  }

  // Adds to the profile's lists without clearing them, so the words of "Objects", "Objects2" and
  // so on add up.
  bool ObjectWords(const std::string& section, const std::string& key, const std::string& value, ProfileDef* p) {
    std::size_t pos = 0;
    while (pos < value.size()) {
      while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t' || value[pos] == ',')) ++pos;
      std::size_t end = pos;
      while (end < value.size() && value[end] != ' ' && value[end] != '\t' && value[end] != ',') ++end;
      // Only separators were left at the end of the value.
      if (end == pos) break;
      std::string word = value.substr(pos, end - pos);
      pos = end;
      std::vector<std::uint32_t> oid;
      // The first character decides: a digit means a numeric OID, anything else a name from the
      // definitions.
      if (IsDigit(word[0])) {
        if (!ParseOid(word, &oid)) return Fail(section, key, "bad OID '" + word + "'");
      } else if (const mib::Object* o = defs.Find(word)) {
        oid = o->oid;
      } else {
        return Fail(section, key, "unknown name '" + word + "'");
      }
      // Both lists grow together, so entry i is the word that gave subtree i. The word is moved
      // last because the messages above still need it.
      p->subtrees.push_back(std::move(oid));
      p->entries.push_back(std::move(word));
    }
    return true;
  }

  bool Section(const std::string& section, ProfileDef* p) {
    bool have_type = false;
    // An empty key asks for nothing but the list of key names; each value is then read by a call
    // of its own.
    for (const std::string& key : SplitList(ReadValue(section.c_str(), nullptr, path))) {
      const std::string value = ReadValue(section.c_str(), key.c_str(), path);
      if (EqualNoCase(key, "TypeName")) {
        if (value.empty() || value.size() > kMaxTypeName) return Fail(section, key, "1 to 31 characters");
        p->type_name = value;
        have_type = true;
      } else if (EqualNoCase(key, "Version")) {
        if (value.size() > kMaxVersion) return Fail(section, key, "at most 16 characters");
        p->version = value;
      } else if (EqualNoCase(key, "Description")) {
        if (value.size() > kMaxDescription) return Fail(section, key, "at most 79 characters");
        p->description = value;
      } else if (EqualNoCase(key, "SysObjectID")) {
        if (value.size() > kMaxObjectId) return Fail(section, key, "at most 47 characters");
        // An empty SysObjectID is allowed and leaves the OID empty, which MatchObjectId skips.
        if (!value.empty() && !ParseOid(value, &p->sys_object_id)) return Fail(section, key, "bad OID '" + value + "'");
      } else if (IsObjectsKey(key)) {
        if (!ObjectWords(section, key, value, p)) return false;
      } else {
        // An unknown key fails the load, so a misspelt key is not silently passed over.
        return Fail(section, key, "unknown key");
      }
    }
    // TypeName is the one key a section must have; it can be checked only after all keys were
    // seen.
    if (!have_type) return Fail(section, "", "no TypeName");
    return true;
  }
};

}  // namespace

bool ProfileDef::Has(const mib::Object& object) const {
  if (!object.HasValue()) return false;
  for (const auto& t : subtrees)
    if (t.size() <= object.oid.size() && std::equal(t.begin(), t.end(), object.oid.begin())) return true;
  return false;
}

// Fills a local table and moves it in at the end, so a failed load leaves the earlier profiles in
// place.
int ProfileTable::Load(const std::string& path, const mib::Registry& defs, std::string* error) {
  // Without a '/' rfind gives npos, and adding 1 wraps to 0, so the whole path serves as the file
  // name.
  Parser parser{path, defs, path.substr(path.rfind('/') + 1), {}};
  auto fail = [&](std::string what) {
    if (error) *error = std::move(what);
    return VK_RC_UNKNOWNPROFILE;
  };
  // The text itself is not parsed. Reading it tells a missing or unreadable file from an empty
  // one, which the profile calls below would not.
  std::string text;
  bool missing = false;
  if (!win::ReadWholeFile(path, text, &missing))
    return fail(parser.file_name + (missing ? ": missing" : ": unreadable"));

  std::vector<ProfileDef> table;
  for (const std::string& section : SplitList(ReadValue(nullptr, nullptr, path))) {
    ProfileDef p;
    p.id = SectionId(section);
    if (p.id == 0) {
      parser.Fail(section, "", "not a section \"Profile <id>\" (id 1 to 2147483647)");
      return fail(parser.error);
    }
    // Ids are compared as numbers, so "Profile 7" and "Profile 07" clash.
    for (const ProfileDef& q : table)
      if (q.id == p.id) {
        parser.Fail(section, "", "profile id " + std::to_string(p.id) + " given twice");
        return fail(parser.error);
      }
    if (!parser.Section(section, &p)) return fail(parser.error);
    table.push_back(std::move(p));
  }
  // Find searches by halves and relies on this order; MatchObjectId uses it to settle ties.
  std::sort(table.begin(), table.end(), [](const ProfileDef& a, const ProfileDef& b) { return a.id < b.id; });
  profiles_ = std::move(table);
  if (error) error->clear();
  return VK_OK;
}

// The pointer leads into the table and is good only until the table is loaded again or replaced.
const ProfileDef* ProfileTable::Find(DWORD id) const {
  auto it = std::lower_bound(profiles_.begin(), profiles_.end(), id,
                             [](const ProfileDef& p, DWORD v) { return p.id < v; });
  return it != profiles_.end() && it->id == id ? &*it : nullptr;
}

// Picks the profile whose sysObjectID is the longest prefix of `oid`, or null when none fits.
const ProfileDef* ProfileTable::MatchObjectId(std::span<const std::uint32_t> oid) const {
  const ProfileDef* best = nullptr;
  for (const ProfileDef& p : profiles_) {
    const auto& s = p.sys_object_id;
    if (s.empty() || s.size() > oid.size() || !std::equal(s.begin(), s.end(), oid.begin())) continue;
    // Only a longer match replaces the best one, so of two equally long matches the one with the
    // lower id stays.
    if (!best || s.size() > best->sys_object_id.size()) best = &p;
  }
  return best;
}

namespace {

struct ProcessProfiles {
  ProfileTable table;
  std::string error;
  // Tells that a load was tried, not that it succeeded.
  bool loaded = false;
};

ProcessProfiles& Process() {
  static ProcessProfiles p;
  return p;
}

}  // namespace

int ReloadAgentProfiles(std::string* error) {
  ProcessProfiles& p = Process();
  // Set before the work, so after a failure AgentProfiles does not read the file again on each
  // call; only another call of this function does.
  p.loaded = true;
  // The old table goes first, so a failed reload leaves no profiles, and pointers from earlier
  // lookups are no longer good.
  p.table = ProfileTable{};
  std::string defs_error;
  // The definitions must be there before the file is parsed, because its object names are resolved
  // against them.
  if (mib::Definitions().empty() && mib::LoadShippedDefinitions(&defs_error) != mib::kOk) {
    p.error = "MIB definitions: " + defs_error;
  } else if (std::optional<std::string> path = win::ResolveFile(kProfileFile)) {
    // The return value is not needed: Load clears the error text on success and sets it on
    // failure, and the text decides the result below.
    p.table.Load(*path, mib::Definitions(), &p.error);
  } else {
    p.error = std::string(kProfileFile) + ": the suite directory cannot be used";
  }
  if (!p.error.empty()) OutputDebugString(("VARKEL: " + p.error + "\n").c_str());
  if (error) *error = p.error;
  return p.error.empty() ? VK_OK : VK_RC_UNKNOWNPROFILE;
}

const ProfileTable& AgentProfiles() {
  // Loads at first use. A failure still gives a usable but empty table, and the reason is kept for
  // ProfileError.
  if (!Process().loaded) ReloadAgentProfiles(nullptr);
  return Process().table;
}

const std::string& ProfileError() {
  // Called only so that a first load has taken place before the error is read.
  AgentProfiles();
  return Process().error;
}

}  // namespace varkel
