// The suite directory, bare-name resolution, atomic file replacement and the
// copying of the shipped defaults. Called by the INI profiles, by the suite's
// core library (its suite-directory entry) and by every program that opens a
// file by its bare name.
#include "platform/win/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace win {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

std::string NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeDir() {
  std::string home = NonEmptyEnv("HOME");
  if (!home.empty()) return home;
  const passwd* pw = getpwuid(getuid());
  return (pw && pw->pw_dir) ? std::string(pw->pw_dir) : std::string("/");
}

// The names in `dir` (without "." and ".."), sorted; empty when unreadable.
std::vector<std::string> ListDir(const std::string& dir, bool* ok = nullptr) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (ok) *ok = d != nullptr;
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The spelling under which `dir` holds `name` without regard to case: the
// exact spelling when present, else the first match in sorted order.
std::optional<std::string> FindNoCase(const std::string& dir, std::string_view name) {
  std::optional<std::string> found;
  for (const std::string& n : ListDir(dir)) {
    if (n == name) return n;
    if (!found && SameNoCase(n, name)) found = n;
  }
  return found;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

mode_t CurrentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

// A new file next to `target`, opened for writing; its name goes to `tmp`.
int CreateSibling(const std::string& target, std::string& tmp) {
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  tmp = dir + "." + base + ".XXXXXX";
  return mkostemp(tmp.data(), O_CLOEXEC);
}

void SyncDirOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the rename has happened; a failure here changes nothing we can report
  close(fd);
}

// Writes `content` to a new file next to `target` and flushes it to disk.
// The new file gets the mode (and, for root, the owner) of `old`, or the
// usual mode of a new file. On failure nothing is left behind.
bool WriteSibling(const std::string& target, std::string_view content, const struct stat* old, std::string& tmp) {
  int fd = CreateSibling(target, tmp);
  if (fd < 0) return false;
  mode_t mode = old ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
  bool ok = fchmod(fd, mode) == 0;
  if (ok && old && geteuid() == 0) (void)!fchown(fd, old->st_uid, old->st_gid);
  ok = ok && WriteAll(fd, content) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& out, bool* missing) {
  out.clear();
  if (missing) *missing = false;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

std::string SuiteDir() {
  std::string dir = NonEmptyEnv("CORVAN_DIR");
  if (dir.empty()) {
    std::string xdg = NonEmptyEnv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is to be ignored.
    if (!xdg.empty() && xdg.front() == '/')
      dir = xdg + "/corvan";
    else
      dir = HomeDir() + "/.local/share/corvan";
  }
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool EnsureSuiteDir() {
  std::string dir = SuiteDir();
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Create each missing component, parents included.
  for (std::size_t pos = 1; pos < dir.size(); ++pos) {
    if (dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsBareName(std::string_view name) { return name.find('/') == std::string_view::npos; }

std::optional<std::string> ResolveFile(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!IsBareName(name)) return std::string(name);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (!EnsureSuiteDir()) return std::nullopt;
  std::string dir = SuiteDir();
  if (std::optional<std::string> found = FindNoCase(dir, name)) return dir + *found;
  return dir + LowerCopy(name);
}

bool WriteFileAtomic(const std::string& path, std::string_view content) {
  if (path.empty()) return false;
  std::string target = path;
  struct stat st {};
  bool exists = lstat(target.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char* real = realpath(target.c_str(), nullptr);
    if (!real) return false;  // a dangling link: there is no file to replace
    target = real;
    std::free(real);
    exists = stat(target.c_str(), &st) == 0;
  }
  if (exists && !S_ISREG(st.st_mode)) return false;
  std::string tmp;
  if (!WriteSibling(target, content, exists ? &st : nullptr, tmp)) return false;
  if (rename(tmp.c_str(), target.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  SyncDirOf(target);
  return true;
}

int InstallDefaults(const std::string& etcDir) {
  bool readable = false;
  std::vector<std::string> names = ListDir(etcDir, &readable);
  if (!readable || !EnsureSuiteDir()) return -1;
  std::string from = etcDir.empty() || etcDir.back() == '/' ? etcDir : etcDir + '/';
  std::string to = SuiteDir();
  int copied = 0;
  for (const std::string& name : names) {
    if (name.front() == '.') continue;  // .gitkeep and the like are not defaults
    struct stat st {};
    if (stat((from + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (FindNoCase(to, name)) continue;
    std::string content, tmp;
    if (!ReadWholeFile(from + name, content) || !WriteSibling(to + name, content, nullptr, tmp)) return -1;
    // link() never replaces: a file that appeared meanwhile is kept.
    int linked = link(tmp.c_str(), (to + name).c_str());
    int err = errno;
    unlink(tmp.c_str());
    if (linked != 0 && err != EEXIST) return -1;
    if (linked == 0) {
      SyncDirOf(to + name);
      ++copied;
    }
  }
  return copied;
}

std::string ProgramDir() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  const std::string path(buf, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ShippedDir(std::string_view kind) {
  std::vector<std::string> candidates;
  const std::string program = ProgramDir();
#ifdef CORVAN_SHARE_FROM_BIN
  if (!program.empty()) candidates.push_back(program + CORVAN_SHARE_FROM_BIN + "/" + std::string(kind) + "/");
#endif
#ifdef CORVAN_SOURCE_TREE
  candidates.push_back(std::string(CORVAN_SOURCE_TREE) + "/" + std::string(kind) + "/");
#endif
  for (const std::string& dir : candidates) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
  }
  return {};
}

}  // namespace win
