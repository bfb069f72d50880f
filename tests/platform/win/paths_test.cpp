// The suite directory, bare-name resolution, the atomic file replacement and
// the copying of the shipped defaults, on real directories.
#include "platform/win/paths.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/files.h"

namespace fs = std::filesystem;

namespace {

using corvan::test::ReadFile;
using corvan::test::WriteFile;

// Sorted because a directory is listed in no fixed order. The order is by bytes, so upper case
// comes before lower case and LVGIL.INI stands before corvan.ini.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the permission bits with the set-id and sticky bits and leaves out the file type. It
// follows links, and answers 0 when the file cannot be read, because st starts zeroed.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// A scratch directory and a saved environment per test.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "corvan-paths-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    for (const char* name : {"CORVAN_DIR", "XDG_DATA_HOME", "HOME"})
      if (const char* v = std::getenv(name)) saved_[name] = v;
    // Only named, not created: tests that need the directory call EnsureSuiteDir, and others check
    // that it is made on demand.
    suite_ = root_ / "suite";
    setenv("CORVAN_DIR", suite_.c_str(), 1);
  }
  void TearDown() override {
    // A variable that was not set before is unset again, not left empty, so that the next test
    // sees the environment as it was.
    for (const char* name : {"CORVAN_DIR", "XDG_DATA_HOME", "HOME"}) {
      auto it = saved_.find(name);
      if (it != saved_.end())
        setenv(name, it->second.c_str(), 1);
      else
        unsetenv(name);
    }
    std::error_code ec;
    // The error code form does not throw, so a file that cannot be removed does not turn into a
    // test failure.
    fs::remove_all(root_, ec);
  }
  // With the closing '/', the form in which ResolveFile puts the directory before a name.
  std::string Suite() const { return suite_.string() + "/"; }

  fs::path root_;
  fs::path suite_;
  std::map<std::string, std::string> saved_;
};

TEST_F(PathsTest, SuiteDirFollowsTheEnvironmentAtEveryCall) {
  std::string home = (root_ / "home").string();
  struct Case {
    const char* corvan;  // null: unset
    const char* xdg;
    std::string expect;
    const char* why;
  } cases[] = {
      {"/srv/corvan", "/xdg", "/srv/corvan/", "CORVAN_DIR wins, '/' added"},
      {"/srv/corvan/", nullptr, "/srv/corvan/", "no second '/'"},
      {nullptr, "/xdg", "/xdg/corvan/", "XDG_DATA_HOME"},
      {"", "/xdg", "/xdg/corvan/", "an empty CORVAN_DIR counts as unset"},
      {nullptr, "relative/xdg", home + "/.local/share/corvan/", "a relative XDG_DATA_HOME is ignored"},
      {nullptr, nullptr, home + "/.local/share/corvan/", "the home directory"},
  };
  setenv("HOME", home.c_str(), 1);
  // Each round sets or unsets both variables, since a value left from the round before would
  // change which rule applies. SuiteDir has to read them anew at each call for the expectations to
  // hold.
  for (const Case& c : cases) {
    if (c.corvan)
      setenv("CORVAN_DIR", c.corvan, 1);
    else
      unsetenv("CORVAN_DIR");
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(win::SuiteDir(), c.expect) << c.why;
  }
}

TEST_F(PathsTest, SuiteDirIsCreatedPrivateWithItsParentsOnFirstUse) {
  unsetenv("CORVAN_DIR");
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  fs::path dir = root_ / "data" / "corvan";
  EXPECT_FALSE(fs::exists(dir)) << "SuiteDir alone creates nothing";
  win::SuiteDir();
  EXPECT_FALSE(fs::exists(dir));
  // Resolving a bare name is the first use that creates the directory. Its parent "data" does not
  // exist either and has to be made on the way.
  ASSERT_TRUE(win::ResolveFile("corvan.ini"));
  ASSERT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_TRUE(win::EnsureSuiteDir()) << "existing directory";

  WriteFile(root_ / "file", "x");
  setenv("CORVAN_DIR", (root_ / "file").c_str(), 1);
  EXPECT_FALSE(win::EnsureSuiteDir()) << "a file in the way";
  // Without a usable directory there is no answer at all, rather than a path that could not be
  // opened.
  EXPECT_EQ(win::ResolveFile("corvan.ini"), std::nullopt);
}

TEST_F(PathsTest, ResolveFile) {
  ASSERT_TRUE(win::EnsureSuiteDir());
  // The names that differ only in case need a file system that tells case apart.
  WriteFile(suite_ / "corvan.ini", "");
  WriteFile(suite_ / "Reports.INI", "");
  WriteFile(suite_ / "REPORTS.ini", "");
  WriteFile(suite_ / "reports.ini", "");
  WriteFile(suite_ / "LvGil.Ini", "");
  using Opt = std::optional<std::string>;
  struct Case {
    std::string name;
    Opt expect;
    const char* why;
  } cases[] = {
      {"CORVAN.INI", Suite() + "corvan.ini", "found without case"},
      {"lvgil.ini", Suite() + "LvGil.Ini", "the file's own spelling is answered"},
      {"Reports.INI", Suite() + "Reports.INI", "an exact match wins"},
      {"REPORTS.INI", Suite() + "REPORTS.ini", "else the first in sorted order"},
      {"Korvel.INI", Suite() + "korvel.ini", "a new file is named in lower case"},
      {"foo..bar", Suite() + "foo..bar", "dots inside a bare name cannot leave the directory"},
      {"../x", Opt("../x"), "a directory part: as given"},
      {"sub/x.ini", Opt("sub/x.ini"), "as given"},
      {"/etc/corvan.ini", Opt("/etc/corvan.ini"), "as given"},
      {"", std::nullopt, "empty"},
      {".", std::nullopt, "the directory itself"},
      {"..", std::nullopt, "its parent"},
      {std::string("a\0b", 3), std::nullopt, "a NUL inside"},
  };
  // REPORTS.INI matches no file exactly, so the three that match without case are sorted by bytes,
  // and REPORTS.ini comes first because 'E' is below 'e'. The name with a NUL inside is built with
  // its length; taken as a C string it would end after "a" and mean another file.
  for (const Case& c : cases) EXPECT_EQ(win::ResolveFile(c.name), c.expect) << c.why;
  EXPECT_FALSE(fs::exists(suite_ / "korvel.ini")) << "resolving creates no file";
}

TEST_F(PathsTest, BareNameNeverResolvesInTheWorkingDirectory) {
  fs::path cwd = root_ / "cwd";
  fs::create_directory(cwd);
  WriteFile(cwd / "corvan.ini", "");
  fs::path old = fs::current_path();
  // The working directory belongs to the whole process. It is set back before the check, and
  // before TearDown removes the directory it points to.
  fs::current_path(cwd);
  std::optional<std::string> got = win::ResolveFile("corvan.ini");
  fs::current_path(old);
  EXPECT_EQ(got, Suite() + "corvan.ini");
}

TEST_F(PathsTest, WriteFileAtomicKeepsModeAndFollowsLinks) {
  ASSERT_TRUE(win::EnsureSuiteDir());
  fs::path file = suite_ / "corvan.ini";
  WriteFile(file, "old");
  // A mode set on purpose, so that the new file has to take it over from the old one.
  fs::permissions(file, fs::perms(0640));
  struct stat before {};
  stat(file.c_str(), &before);
  ASSERT_TRUE(win::WriteFileAtomic(file.string(), "new"));
  struct stat after {};
  stat(file.c_str(), &after);
  EXPECT_EQ(ReadFile(file), "new");
  // The old file still exists while its replacement is written, so the two cannot have the same
  // inode number.
  EXPECT_NE(before.st_ino, after.st_ino) << "replaced by a new file, not written in place";
  EXPECT_EQ(ModeOf(file), 0640u);

  fs::path shared = root_ / "shared.ini";
  WriteFile(shared, "shared");
  // An absolute link to a file outside the suite directory: the replacement has to take place
  // there, where the target is, and not at the link's name.
  fs::create_symlink(shared, suite_ / "lvgil.ini");
  ASSERT_TRUE(win::WriteFileAtomic((suite_ / "lvgil.ini").string(), "through the link"));
  EXPECT_TRUE(fs::is_symlink(suite_ / "lvgil.ini")) << "the link stays a link";
  EXPECT_EQ(ReadFile(shared), "through the link");
  // A link to a file not made yet makes it, as opening through it would.
  fs::create_symlink("later.ini", suite_ / "soon.ini");
  // The link's target is relative and counts from the directory that holds the link, so later.ini
  // appears beside soon.ini and not in the working directory.
  ASSERT_TRUE(win::WriteFileAtomic((suite_ / "soon.ini").string(), "made"));
  EXPECT_EQ(ReadFile(suite_ / "later.ini"), "made");

  fs::create_directory(suite_ / "adir");
  EXPECT_FALSE(win::WriteFileAtomic((suite_ / "adir").string(), "x")) << "a directory is not replaced";
  EXPECT_FALSE(win::WriteFileAtomic((suite_ / "adir/").string(), "x")) << "a name ending in a slash";
  EXPECT_FALSE(win::WriteFileAtomic((root_ / "none" / "x.ini").string(), "x")) << "no such directory";
  // Renaming a new file over a FIFO would turn it into a regular file, and opening it for writing
  // could wait for a reader. The save must be refused instead.
  ASSERT_EQ(mkfifo((suite_ / "pipe.ini").c_str(), 0600), 0);
  EXPECT_FALSE(win::WriteFileAtomic((suite_ / "pipe.ini").string(), "x")) << "a FIFO is not replaced";
  struct stat fifo {};
  // lstat looks at the entry itself, to show that it is still the FIFO.
  EXPECT_TRUE(lstat((suite_ / "pipe.ini").c_str(), &fifo) == 0 && S_ISFIFO(fifo.st_mode));
  // The list covers the refused saves too: neither a success nor a failure leaves a file of its
  // own behind.
  EXPECT_EQ(Entries(suite_), (std::vector<std::string>{"adir", "corvan.ini", "later.ini", "lvgil.ini", "pipe.ini",
                                                       "soon.ini"}))
      << "no temporaries";
}

// A link is followed where the kernel's protected_symlinks rule follows it:
// outside a sticky directory that others may write, or when the link is the
// user's own or the directory owner's; each link on the way counts, the
// last name's and a directory's alike. Another user's uid (65534) needs
// root to set, as CI runs.
TEST_F(PathsTest, WriteFileAtomicFollowsALinkOnlyWhereTheKernelWould) {
  // Giving a file to another user takes root, so without it the test is skipped and does not fail.
  if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
  constexpr uid_t kOther = 65534;
  const fs::path victim = root_ / "victim";
  fs::create_directory(victim);
  struct Case {
    const char* what;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool throughDir;  // the link names the victim's directory, the save a file in it
    bool written;
  } cases[] = {
      {"another user's link in a sticky world-writable directory", 01777, 0, kOther, false, false},
      {"the user's own link there", 01777, 0, 0, false, true},
      {"a link of the directory's owner", 01777, kOther, kOther, false, true},
      {"another user's link in a directory that is not sticky", 0777, 0, kOther, false, true},
      {"another user's link in a sticky directory only its owner writes", 01755, 0, kOther, false, true},
      {"another user's link to a directory, in a sticky world-writable one", 01777, 0, kOther, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case has a directory of its own, shared1 to shared6, since mode and owner differ. The
    // first is used again after the loop.
    const fs::path dir = root_ / ("shared" + std::to_string(++n));
    fs::create_directory(dir);
    // Set by chmod because the mode given at creation is reduced by the umask, which would take
    // away the write bits for others.
    ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
    ASSERT_EQ(chown(dir.c_str(), c.dirOwner, c.dirOwner), 0);
    const fs::path target = victim / ("authorized_keys" + std::to_string(n));
    WriteFile(target, "key");
    const fs::path link = dir / "report.tab";
    fs::create_symlink(c.throughDir ? victim : target, link);
    // lchown changes the owner of the link; chown would follow it and change the target.
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    // In the last case the link is a directory on the way and not the final name: the path is
    // shared6/report.tab/authorized_keys6, and the target is the file of that name in victim.
    const fs::path saved = c.throughDir ? link / target.filename() : link;
    EXPECT_EQ(win::WriteFileAtomic(saved.string(), "exported"), c.written);
    // Checked at the target itself: a refused save must leave the old content there, not just
    // answer false.
    EXPECT_EQ(ReadFile(target), c.written ? "exported" : "key");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    // Each round adds one target to victim, so after round n it holds exactly n files. One more
    // would be a temporary left beside the target.
    EXPECT_EQ(Entries(victim).size(), static_cast<std::size_t>(n)) << "no temporaries";
  }
  // Through the user's own link to another user's link in the shared
  // directory: the second is not followed.
  fs::create_symlink(root_ / "shared1" / "report.tab", root_ / "mine.tab");
  // The path runs from mine.tab over shared1/report.tab to authorized_keys1. The first link is the
  // user's own; the second is the one refused in the first case, so its target still reads "key".
  EXPECT_FALSE(win::WriteFileAtomic((root_ / "mine.tab").string(), "exported"));
  EXPECT_EQ(ReadFile(victim / "authorized_keys1"), "key");
}

// The new file beside the saved one has a name of its own that fits the
// directory whatever the saved name's length, up to the longest a name may
// be, and cut at a character's start.
TEST_F(PathsTest, TheTemporaryNameFitsBesideTheLongestName) {
  // The lengths below go up to 255 bytes, so the file system has to allow names that long.
  const long max = pathconf(root_.c_str(), _PC_NAME_MAX);
  ASSERT_GE(max, 255);
  for (std::size_t len : {1ul, 244ul, 245ul, 250ul, 254ul, 255ul}) {
    SCOPED_TRACE(len);
    std::string name(len, 'r');
    // Only for names longer than the ending: with a length of 1, len - 4 would wrap round to a
    // huge offset and replace would throw.
    if (len > 4) name.replace(len - 4, 4, ".tab");
    ASSERT_TRUE(win::WriteFileAtomic((root_ / name).string(), "rows")) << errno;
    EXPECT_EQ(ReadFile(root_ / name), "rows");
    // Removed in each round so that the last check can expect the wide name alone.
    fs::remove(root_ / name);
  }
  // Two-byte characters all along: the cut falls between two of them.
  std::string wide;
  while (wide.size() + 2 <= 255) wide += "\xC3\xA9";
  // 127 characters of two bytes make 254 bytes, the longest such name within 255. Room for
  // anything added has to come from cutting the name, and a cut inside a character would leave
  // invalid UTF-8.
  ASSERT_TRUE(win::WriteFileAtomic((root_ / wide).string(), "rows"));
  EXPECT_EQ(Entries(root_), std::vector<std::string>{wide});
}

TEST_F(PathsTest, WriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(win::EnsureSuiteDir());
  fs::path file = suite_ / "corvan.ini";
  WriteFile(file, "[a]\nb=1\n");
  // In a child: a file size limit makes the write of the new file fail after
  // its first bytes.
  pid_t pid = fork();
  // The limit is set in a child because it holds for the whole process, and a lowered hard limit
  // cannot in general be raised again.
  if (pid == 0) {
    // Going over the limit sends SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that WriteFileAtomic can handle.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes against the 10000 to be written: the first part goes through and the rest fails.
    rlimit lim{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(99);
    // The exit code is 0 when the write fails as expected, 1 when it wrongly succeeds, and 99
    // above when the limit could not be set. _exit leaves without running the exit handlers the
    // child shares with the test program.
    _exit(win::WriteFileAtomic(file.string(), std::string(10000, 'x')) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code, so this is checked first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write must answer false";
  EXPECT_EQ(ReadFile(file), "[a]\nb=1\n");
  EXPECT_EQ(Entries(suite_), std::vector<std::string>{"corvan.ini"});
}

TEST_F(PathsTest, InstallDefaultsCopiesOnlyWhatIsMissing) {
  fs::path etc = root_ / "etc";
  fs::create_directories(etc / "subdir");
  WriteFile(etc / "corvan.ini", "[Velquist]\nStacks=WINSOCK\n");
  WriteFile(etc / "lvgil.ini", "[General]\nPoll=5\n");
  WriteFile(etc / ".gitkeep", "");
  ASSERT_TRUE(win::EnsureSuiteDir());
  // The same name in another case counts as present, so lvgil.ini is not copied beside it.
  WriteFile(suite_ / "LVGIL.INI", "[General]\nPoll=60\n");

  // Of the five entries in etc only corvan.ini is copied: lvgil.ini is there already, and the
  // subdirectory and the dot file are passed over.
  EXPECT_EQ(win::InstallDefaults(etc.string()), 1);
  EXPECT_EQ(ReadFile(suite_ / "corvan.ini"), "[Velquist]\nStacks=WINSOCK\n");
  EXPECT_EQ(ReadFile(suite_ / "LVGIL.INI"), "[General]\nPoll=60\n") << "the user's file is never overwritten";
  EXPECT_EQ(Entries(suite_), (std::vector<std::string>{"LVGIL.INI", "corvan.ini"}));

  WriteFile(suite_ / "corvan.ini", "[Velquist]\nStacks=NOVELLIP\n");
  // Now that both files exist nothing is copied, and the user's change to corvan.ini stays. A
  // closing '/' on the source directory makes no difference.
  EXPECT_EQ(win::InstallDefaults(etc.string() + "/"), 0) << "second start";
  EXPECT_EQ(ReadFile(suite_ / "corvan.ini"), "[Velquist]\nStacks=NOVELLIP\n");
  // A missing source directory answers -1, which keeps it apart from 0, nothing to copy.
  EXPECT_EQ(win::InstallDefaults((root_ / "no-etc").string()), -1);
}

TEST_F(PathsTest, InstallDefaultsCreatesTheSuiteDirectory) {
  fs::path etc = root_ / "etc";
  fs::create_directory(etc);
  WriteFile(etc / "reports.ini", "[G]\n");
  // The suite directory does not exist at this point, since SetUp only named it. InstallDefaults
  // has to create it, with the same private mode as on first use by ResolveFile.
  EXPECT_EQ(win::InstallDefaults(etc.string()), 1);
  EXPECT_EQ(ModeOf(suite_), 0700u);
  EXPECT_EQ(ReadFile(suite_ / "reports.ini"), "[G]\n");
}

}  // namespace
