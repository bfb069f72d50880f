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

// The name of a new file beside `base` in a directory whose names hold at
// most `max` bytes: "." + base + ".XXXXXX", the base cut (at a character's
// start) so that the whole always fits however long the name it stands by.
std::string SiblingPattern(const std::string& base, long max) {
  constexpr std::size_t kAround = 1 + 7;  // "." and ".XXXXXX"
  const std::size_t room = max > static_cast<long>(kAround) ? static_cast<std::size_t>(max) - kAround : 0;
  std::size_t keep = std::min(base.size(), room);
  while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  return "." + base.substr(0, keep) + ".XXXXXX";
}

long NameMax(int dirfd) {
  const long n = dirfd >= 0 ? fpathconf(dirfd, _PC_NAME_MAX) : -1;
  return n > 0 ? n : 255;
}

// A new file next to `target`, opened for writing; its name goes to `tmp`.
int CreateSibling(const std::string& target, std::string& tmp) {
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const int dfd = open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const long max = NameMax(dfd);
  if (dfd >= 0) close(dfd);
  tmp = dir + SiblingPattern(base, max);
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

namespace {

// The directory and the name that `path` leads to, found one component at a
// time as the kernel finds them, each symbolic link followed only as its
// protected_symlinks rule follows it: outside a sticky directory that others
// may write, or when the link is the user's own or the directory owner's.
struct Place {
  int dir = -1;      // O_PATH descriptor of the directory holding `name`
  std::string name;  // the entry (it need not exist)
};

bool FollowAllowed(int dir, const struct stat& link) {
  struct stat d {};
  if (fstat(dir, &d) != 0) return false;
  const bool shared = (d.st_mode & S_ISVTX) && (d.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == d.st_uid;
}

// Splits at '/' into the front of `parts`, in order.
void PushFront(std::vector<std::string>& parts, std::string_view path) {
  std::vector<std::string> mine;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    mine.emplace_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts.insert(parts.begin(), mine.begin(), mine.end());
}

bool Locate(const std::string& path, Place* out) {
  constexpr int kMaxLinks = 40;
  int dir = open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  auto fail = [&] {
    close(dir);
    return false;
  };
  auto moveTo = [&](int next) {
    close(dir);
    dir = next;
    return next >= 0;
  };
  std::vector<std::string> parts;
  PushFront(parts, path);
  int links = 0;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.erase(parts.begin());
    const bool last = parts.empty();
    if (part.empty() || part == "." || part == "..") {
      if (last) return fail();  // names a directory, not a file
      if (part == ".." && !moveTo(openat(dir, "..", O_PATH | O_DIRECTORY | O_CLOEXEC))) return false;
      continue;
    }
    struct stat st {};
    if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return fail();
      out->dir = dir;  // a new file
      out->name = part;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > kMaxLinks || !FollowAllowed(dir, st)) return fail();
      std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
      const ssize_t n = readlinkat(dir, part.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return fail();
      target.resize(static_cast<std::size_t>(n));
      if (target.front() == '/' && !moveTo(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) return false;
      PushFront(parts, target);
      continue;
    }
    if (last) {
      out->dir = dir;
      out->name = part;
      return true;
    }
    if (!S_ISDIR(st.st_mode)) return fail();
    if (!moveTo(openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))) return false;
  }
  return fail();
}

// A new file in `dir` beside `name` (a fitting name of its own, see
// SiblingPattern), opened for writing with mode 0600.
int CreateSiblingAt(int dir, const std::string& name, std::string& tmp) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string pattern = SiblingPattern(name, NameMax(dir));
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6] = {};
    if (getentropy(random, sizeof random) != 0)
      for (unsigned char& c : random) c = static_cast<unsigned char>(getpid() + ++counter * 37u);
    tmp = pattern;
    for (std::size_t i = 0; i < 6; ++i) tmp[tmp.size() - 6 + i] = kChars[random[i] % 62];
    const int fd = openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view content) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  Place at;
  if (!Locate(path, &at)) return false;
  auto done = [&](bool ok) {
    close(at.dir);
    return ok;
  };
  // Only a regular file is replaced: a link the walk would not follow was
  // refused above; a FIFO, a device or a directory stays what it is.
  struct stat old {};
  const bool exists = fstatat(at.dir, at.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(old.st_mode)) return done(false);
  std::string tmp;
  const int fd = CreateSiblingAt(at.dir, at.name, tmp);
  if (fd < 0) return done(false);
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  bool ok = fchmod(fd, mode) == 0;
  if (ok && exists && geteuid() == 0) (void)!fchown(fd, old.st_uid, old.st_gid);
  ok = ok && WriteAll(fd, content) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  // The entry is looked at again just before the rename: what took its
  // place meanwhile (a link, a FIFO) is not replaced either.
  struct stat now {};
  if (ok && fstatat(at.dir, at.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode)) ok = false;
  if (ok && renameat(at.dir, tmp.c_str(), at.dir, at.name.c_str()) != 0) ok = false;
  if (!ok) {
    unlinkat(at.dir, tmp.c_str(), 0);
    return done(false);
  }
  const int sync = openat(at.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sync >= 0) {
    fsync(sync);  // the rename has happened; a failure here changes nothing we can report
    close(sync);
  }
  return done(true);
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
