// MIB definitions: lookups by name, by OID and by enumeration label, the
// process's one set of definitions, and where the shipped files are found.
// The file format and its checks are in mibdefsparse.cpp.
#include "include/mibdefs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/win/paths.h"

namespace mib {

namespace {

// Answers lookups of MIB objects by name, OID and label, and keeps one Registry for the process
// that is filled at most once. LoadShippedDefinitions picks a directory, lists its *.mib files in
// sorted order and passes them to LoadDefinitions, which sets the loaded flag only on success, so
// a failed load can be tried again. Definitions() hands out the registry even before a load, when
// lookups in it find nothing.
bool IsDir(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// An empty dir adds no slash, so the result stays a relative name instead of landing in the root.
std::string JoinPath(std::string dir, std::string_view name) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir += name;
}

struct ProcessDefinitions {
  Registry registry;
  bool loaded = false;
};

ProcessDefinitions& Process() {
  static ProcessDefinitions p;
  return p;
}

}  // namespace

std::optional<std::int32_t> Object::LabelValue(std::string_view label) const {
  for (const Label& l : labels)
    if (l.name == label) return l.value;
  return std::nullopt;
}

std::string_view Object::LabelName(std::int32_t v) const {
  for (const Label& l : labels)
    if (l.value == v) return l.name;
  return {};
}

// Compares number by number, and a prefix sorts before its extensions: 1.3, then 1.3.6, then 1.4.
// FindByOid depends on this order.
bool Registry::OidLess::operator()(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

const Object* Registry::Find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second;
}

// Objects with values never lie under one another (the loader refuses it),
// so the only candidate is the greatest OID not above the one asked for.
Registry::OidMatch Registry::FindByOid(std::span<const std::uint32_t> oid) const {
  // With keys 1.3.6.1.2.1.1.1 and 1.3.6.1.2.1.1.3, a search for 1.3.6.1.2.1.1.1.0 lands on the
  // second; the step back finds the first, whose numbers all match, and leaves 0 as the rest.
  auto it = by_oid_.upper_bound(oid);
  if (it == by_oid_.begin()) return {};
  --it;
  const std::vector<std::uint32_t>& key = it->first;
  if (key.size() > oid.size() || !std::equal(key.begin(), key.end(), oid.begin())) return {};
  // The rest is a view into the caller's numbers and lasts only as long as they do.
  return {it->second, oid.subspan(key.size())};
}

const Registry& Definitions() { return Process().registry; }

int LoadDefinitions(const std::vector<std::string>& files, std::string* error) {
  ProcessDefinitions& p = Process();
  if (p.loaded) {
    if (error) *error = "the MIB definitions are loaded already";
    return kAlreadyLoaded;
  }
  int rc = p.registry.Load(files, error);
  if (rc == kOk) p.loaded = true;
  return rc;
}

int LoadShippedDefinitions(std::string* error) {
  if (error) error->clear();
  // Repeated calls succeed here, while LoadDefinitions refuses a second load.
  if (Process().loaded) return kOk;
  std::string dir = MibsDir();
  if (dir.empty()) {
    if (error) *error = "no MIB definitions directory (set CORVAN_MIBS_DIR)";
    return kFileError;
  }
  std::vector<std::string> files = MibFiles(dir);
  if (files.empty()) {
    if (error) *error = dir + ": no *.mib files";
    return kFileError;
  }
  return LoadDefinitions(files, error);
}

std::string MibsDir() {
  std::string dir = Env("CORVAN_MIBS_DIR");
  // Taken without a check, so a wrong setting ends in a load error instead of a silent fallback to
  // another directory.
  if (!dir.empty()) return dir;
  for (std::string candidate : {JoinPath(win::SuiteDir(), "mibs"), JoinPath(win::ProgramDir(), "mibs")})
    if (IsDir(candidate)) return candidate;
  std::string source = Env("CORVAN_SOURCE_DIR");
  if (!source.empty() && IsDir(JoinPath(source, "mibs"))) return JoinPath(source, "mibs");
  std::string shipped = win::ShippedDir("mibs");
  if (!shipped.empty()) shipped.pop_back();
  return shipped;
}

std::vector<std::string> MibFiles(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (const dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() <= 4 || !n.ends_with(".mib")) continue;
    std::string path = JoinPath(dir, n);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(std::move(path));
  }
  closedir(d);
  // readdir gives no fixed order, and an OID may start only with a node already read, perhaps from
  // an earlier file.
  std::sort(files.begin(), files.end());
  return files;
}

std::string OidToText(std::span<const std::uint32_t> oid) {
  std::string s;
  for (std::uint32_t v : oid) {
    if (!s.empty()) s += '.';
    s += std::to_string(v);
  }
  return s;
}

}  // namespace mib
