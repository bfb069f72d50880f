// INI profiles against real files: edit sequences compared byte for byte with
// golden files, the read rules (case, blanks, quotes, defaults, numbers), the
// list form and its truncation, refused injections, and the atomic rewrite.
#include "platform/win/profile.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/paths.h"
#include "tests/common/files.h"
#include "tests/common/savetraps.h"

namespace fs = std::filesystem;

namespace {

using corvan::test::ReadFile;
using corvan::test::WriteFile;

// Without CORVAN_SOURCE_DIR the path is relative to the working directory, so the tests must then
// be started from the source root.
std::string Golden(const std::string& name) {
  const char* src = std::getenv("CORVAN_SOURCE_DIR");
  return ReadFile(fs::path(src ? src : ".") / "tests/platform/win/data" / name);
}

// The input must have bare LF endings: a CR already before an LF would be kept and give CR CR LF.
std::string ToCrlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Sorted because directory iteration has no fixed order. Tests compare the whole list, so a
// leftover temporary shows as an extra name.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own suite directory through CORVAN_DIR.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "corvan-profile-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer, and
    // `tmpl` holds the real name afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    // The suite directory sits one level below the root, so tests can put other files and
    // directories beside it without changing its listing.
    suite_ = root_ / "suite";
    // Copied because the setenv below may invalidate the pointer. The optional keeps an unset
    // variable apart from one set to an empty string, and TearDown restores either state.
    if (const char* old = std::getenv("CORVAN_DIR")) saved_ = old;
    setenv("CORVAN_DIR", suite_.c_str(), 1);
    ASSERT_TRUE(win::EnsureSuiteDir());
  }
  void TearDown() override {
    if (saved_)
      setenv("CORVAN_DIR", saved_->c_str(), 1);
    else
      unsetenv("CORVAN_DIR");
    std::error_code ec;
    // A test may have left the directory read-only, which would stop an ordinary user's
    // remove_all. The error codes are ignored so that cleaning up does not throw.
    fs::permissions(suite_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }

  std::string Get(const char* section, const char* key, const char* def, const char* file, DWORD size = 256) {
    // The buffer is one byte longer than the size passed on, and that last byte keeps its X unless
    // the call writes too far.
    std::vector<char> buf(size + 1, 'X');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, file);
    EXPECT_EQ(buf[size], 'X') << "wrote past the buffer";
    // Built from the returned count and not up to the first NUL, so a list of names keeps the NULs
    // between them.
    return std::string(buf.data(), n);
  }

  fs::path root_;
  fs::path suite_;
  std::optional<std::string> saved_;
};

// --- writes, compared with golden files -----------------------------------

// The edits keep comments, blank lines and order, touch only what they name,
// and leave the file alone when nothing changes.
void RunEditSequence(const char* file, const fs::path& path) {
  // Works on the contents of edit_in.ini, and each call builds on the one before. A failing ASSERT
  // leaves only this helper; the calling test goes on to its own file comparison.
  ASSERT_TRUE(WritePrivateProfileString("velquist", "stacks", "NOVELLIP", file)) << "case-insensitive replace";
  ASSERT_TRUE(WritePrivateProfileString("VELQUIST", "AsyncDefaultTimeout", "3000", file)) << "after the last key";
  ASSERT_TRUE(WritePrivateProfileString("QRVS", "XLTRLOG", nullptr, file)) << "NULL value deletes the key";
  ASSERT_TRUE(WritePrivateProfileString("command line", nullptr, nullptr, file)) << "NULL key deletes the section";
  ASSERT_TRUE(WritePrivateProfileString("Notes", "Author", "ops", file)) << "below the comment under the header";
  ASSERT_TRUE(WritePrivateProfileString("Registration", "Company Name", "Acme Networks", file)) << "new section";

  // Taken after the real edits and before the calls that change nothing. A rewrite that renames a
  // new file into place would give the path another inode number, which the comparison below would
  // show.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_TRUE(WritePrivateProfileString("Velquist", "Protocols", "IP", file)) << "same value";
  EXPECT_TRUE(WritePrivateProfileString("Nowhere", "x", nullptr, file)) << "deleting a missing key";
  EXPECT_TRUE(WritePrivateProfileString("Nowhere", nullptr, nullptr, file)) << "deleting a missing section";
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "a write that changes nothing must not rewrite the file";
}

TEST_F(ProfileTest, EditSequenceMatchesGoldenFile) {
  WriteFile(suite_ / "corvan.ini", Golden("edit_in.ini"));
  // The name is given in capitals while the file on disk is in lower case, so finding it depends
  // on a lookup without case.
  RunEditSequence("CORVAN.INI", suite_ / "corvan.ini");
  EXPECT_EQ(ReadFile(suite_ / "corvan.ini"), Golden("edit_out.ini"));
  EXPECT_EQ(Entries(suite_), std::vector<std::string>{"corvan.ini"}) << "no new file, no temporary left";
}

TEST_F(ProfileTest, CrlfFileIsReadAndRewrittenWithCrlf) {
  // Input and expected output are both converted from the LF golden files, so the lines the edits
  // add must end in CRLF as well.
  WriteFile(suite_ / "corvan.ini", ToCrlf(Golden("edit_in.ini")));
  EXPECT_EQ(Get("Velquist", "Stacks", "", "corvan.ini"), "WINSOCK") << "no CR left on the value";
  EXPECT_EQ(Get("QRVS", "xltrlog", "", "corvan.ini"), "xltrlog.err");
  RunEditSequence("corvan.ini", suite_ / "corvan.ini");
  EXPECT_EQ(ReadFile(suite_ / "corvan.ini"), ToCrlf(Golden("edit_out.ini")));
}

TEST_F(ProfileTest, NewFileIsBuiltAndASectionRewrittenWhole) {
  // korvel.ini [REPSADA]: emptied, then filled key by key.
  const char* file = "KORVEL.INI";
  // Deleting from a file that does not exist counts as success, since there is nothing left to
  // remove.
  ASSERT_TRUE(WritePrivateProfileString("REPSADA", nullptr, nullptr, file));
  EXPECT_TRUE(Entries(suite_).empty()) << "deleting from a missing file creates nothing";
  ASSERT_TRUE(WritePrivateProfileString("REPSADA", "Domain", "Engineering", file));
  ASSERT_TRUE(WritePrivateProfileString("REPSADA", "10.1.1.2,S1P3", "10.1.1.9,1,2,3,4", file));
  ASSERT_TRUE(WritePrivateProfileString("REPSADA", "10.1.1.2,S1P4", "10.1.1.10,5,6,7,8", file));
  ASSERT_TRUE(WritePrivateProfileString("DEVICETYPE", "Type", "5,7,10,14", file));
  ASSERT_TRUE(WritePrivateProfileString("DEVICETYPE", "NumType", "4", file));
  EXPECT_EQ(Entries(suite_), std::vector<std::string>{"korvel.ini"}) << "created under the lower-cased name";
  EXPECT_EQ(ReadFile(suite_ / "korvel.ini"), Golden("repsada_out.ini"));

  // Deleting the section and writing it again moves it to the end: [DEVICETYPE] now comes first,
  // and a blank line separates the new [REPSADA] from it.
  ASSERT_TRUE(WritePrivateProfileString("repsada", nullptr, nullptr, file));
  ASSERT_TRUE(WritePrivateProfileString("REPSADA", "Domain", "Sales", file));
  EXPECT_EQ(ReadFile(suite_ / "korvel.ini"),
            "[DEVICETYPE]\nType=5,7,10,14\nNumType=4\n\n[REPSADA]\nDomain=Sales\n");
}

TEST_F(ProfileTest, DeletingASectionDeletesEveryCopyOfIt) {
  // [a] and [A] are one name. A read takes the first section of a name, so deleting just the first
  // copy would let k=3 show through afterwards.
  WriteFile(suite_ / "x.ini", "[a]\nk=1\n[b]\nk=2\n[A]\nk=3\n");
  ASSERT_TRUE(WritePrivateProfileString("a", nullptr, nullptr, "x.ini"));
  EXPECT_EQ(ReadFile(suite_ / "x.ini"), "[b]\nk=2\n");
  EXPECT_EQ(Get("a", "k", "gone", "x.ini"), "gone");
}

TEST_F(ProfileTest, WrittenValueReadsBack) {
  struct Case {
    const char* value;
    const char* reads;
  } cases[] = {
      {"plain", "plain"},
      {"a=b;[c] d", "a=b;[c] d"},  // '=', ';' and '[' are ordinary inside a value
      {"\"quoted\"", "quoted"},     // the platform drops the quotes on reading
      {"", ""},
      {"  padded  ", "padded"},
  };
  // Each round replaces the same key, so the file holds one line at the end, the last value's.
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileString("S", "k", c.value, "v.ini")) << c.value;
    EXPECT_EQ(Get("S", "K", "default", "v.ini"), c.reads) << c.value;
  }
  // The blanks are stored as given and dropped on reading, which is why the last row reads back as
  // "padded".
  EXPECT_EQ(ReadFile(suite_ / "v.ini"), "[S]\nk=  padded  \n");
}

// --- reads ----------------------------------------------------------------

TEST_F(ProfileTest, ReadRules) {
  WriteFile(suite_ / "read.ini", Golden("read.ini"));
  // The default "d" differs from every value expected from the file, so an answer of "d" shows
  // that the default was used.
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expect;
    const char* why;
  } cases[] = {
      {"general", "pollinterval", "d", "30", "names without case, blanks around key and value dropped"},
      {" General ", " PollInterval ", "d", "30", "blanks around the names asked for are dropped"},
      {"General", "Quoted", "d", "  spaced value  ", "quotes removed, blanks inside them kept"},
      {"General", "Half", "d", "\"open", "a lone quote stays"},
      {"General", "Empty", "d", "", "an empty value is a value, not the default"},
      {"General", "Tab", "d", "tabbed", "tabs are blanks"},
      {"General", "; Junk", "d", "d", "a comment is no key"},
      {"General", "Late", "d", "d", "only the first of two sections of one name is read"},
      {"General", "Missing", "dflt  ", "dflt", "trailing blanks of the default dropped"},
      {"General", "Missing", nullptr, "", "NULL default"},
      {"Nowhere", "x", "d", "d", "missing section"},
      {"Spaced Section", "KEY", "d", "in spaced", "section name trimmed inside the brackets"},
      {"", "top", "d", "d", "keys above the first section belong to none"},
      {"LBM", "Threshold", "d", "75", "last line without a line break"},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def, "read.ini"), c.expect) << c.why;
  EXPECT_EQ(Get("General", "PollInterval", "none", "absent.ini"), "none") << "missing file";
  EXPECT_EQ(Get("General", "PollInterval", "none", nullptr), "none") << "no file name";
}

TEST_F(ProfileTest, IntRules) {
  WriteFile(suite_ / "read.ini", Golden("read.ini"));
  // Text with no leading number gives 0, not the default: Half holds "open with a lone quote and
  // answers 0, although its default is -1. An empty or missing key gives the default, and numbers
  // beyond the range of int stop at INT_MAX or INT_MIN.
  struct Case {
    const char* key;
    int def;
    int expect;
  } cases[] = {
      {"PollInterval", 7, 30}, {"Number", 7, -42},     {"Plus", 7, 17},          {"Junk", 7, 0},
      {"Empty", 7, 7},         {"Missing", 7, 7},      {"Big", 7, INT_MAX},      {"Tiny", 7, INT_MIN},
      {"Quoted", 7, 0},        {"Half", -1, 0},
  };
  // The result is compared as a signed int, so that values such as -42 and a default of -5 come
  // back with their sign.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("General", c.key, c.def, "read.ini")), c.expect) << c.key;
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("General", "PollInterval", -5, "absent.ini")), -5);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("General", nullptr, 9, "read.ini")), 9);
}

TEST_F(ProfileTest, ValueIsCutToTheBuffer) {
  WriteFile(suite_ / "read.ini", Golden("read.ini"));
  // The value "in spaced" has 9 characters, so size 10 holds it with its NUL, 9 cuts it to 8
  // characters, and 1 leaves room for the NUL alone. The answer counts the characters without the
  // NUL.
  struct Case {
    DWORD size;
    const char* expect;
  } cases[] = {{10, "in spaced"}, {9, "in space"}, {2, "i"}, {1, ""}};
  for (const Case& c : cases) {
    std::vector<char> buf(c.size + 1, 'X');
    DWORD n = GetPrivateProfileString("Spaced Section", "Key", "", buf.data(), c.size, "read.ini");
    EXPECT_EQ(n, std::strlen(c.expect)) << c.size;
    EXPECT_STREQ(buf.data(), c.expect) << c.size;
    EXPECT_EQ(buf[c.size], 'X') << c.size;
  }
  // The default is cut the same way.
  char buf[4] = {'X', 'X', 'X', 'X'};
  // Four bytes hold three characters and the NUL, so "defaults" becomes "def" and the answer is 3.
  EXPECT_EQ(GetPrivateProfileString("S", "none", "defaults", buf, 4, "read.ini"), 3u);
  EXPECT_STREQ(buf, "def");
  EXPECT_EQ(GetPrivateProfileString("S", "none", "defaults", buf, 0, "read.ini"), 0u);
  // The 'd' is left from the call before; a NUL here would mean that a size of 0 still wrote a
  // byte.
  EXPECT_EQ(buf[0], 'd') << "size 0 writes nothing";
  EXPECT_EQ(GetPrivateProfileString("S", "none", "d", nullptr, 10, "read.ini"), 0u);
}

TEST_F(ProfileTest, ListsKeysAndSectionsWithTheirTruncation) {
  WriteFile(suite_ / "read.ini", Golden("read.ini"));
  using namespace std::string_literals;
  // [Lists] holds ab, cd, CD (the same key again), efg and a key without name.
  const std::string keys = "ab\0cd\0efg\0\0"s;  // 11 bytes, answer 10
  // A cut list keeps size - 2 bytes and then two NULs: size 10 keeps the 8 bytes ab, NUL, cd, NUL,
  // ef and answers 8. A one-byte buffer has room for a single NUL and answers 0.
  struct Case {
    DWORD size;
    std::string expect;  // all `size` bytes
    DWORD answer;
    const char* why;
  } cases[] = {
      {12, keys + "X"s, 10, "room to spare (the byte after the list untouched)"},
      {11, keys, 10, "exact fit"},
      {10, "ab\0cd\0ef\0\0"s, 8, "one byte short: cut inside the last name"},
      {8, "ab\0cd\0\0\0"s, 6, "cut just after a name's NUL"},
      {7, "ab\0cd\0\0"s, 5, "cut just before a name's NUL"},
      {3, "a\0\0"s, 1, "inside the first name"},
      {2, "\0\0"s, 0, "only the two NULs"},
      {1, "\0"s, 0, "one byte"},
  };
  for (const Case& c : cases) {
    std::string buf(c.size + 1, 'X');
    EXPECT_EQ(GetPrivateProfileString("LISTS", nullptr, "ignored", buf.data(), c.size, "read.ini"), c.answer)
        << c.why;
    // In the first row the expected text includes an X at index 11, inside the given size, so
    // bytes after the list's end must stay untouched too.
    EXPECT_EQ(buf.substr(0, c.expect.size()), c.expect) << c.why;
    EXPECT_EQ(buf[c.size], 'X') << c.why;
  }
  // The answer includes the NUL after the last name but not the one that ends the list, so the
  // expected string ends in a NUL. The default is ignored in the list form.
  EXPECT_EQ(Get(nullptr, nullptr, "ignored", "read.ini", 100), "General\0Spaced Section\0Lists\0LBM\0"s)
      << "section names once each, in file order";
  // Size 11 leaves 9 bytes for names: the 7 of "General", its NUL and one letter of the next name.
  EXPECT_EQ(Get(nullptr, nullptr, "ignored", "read.ini", 11), "General\0S"s) << "size - 2";
  EXPECT_EQ(Get("Nowhere", nullptr, "ignored", "read.ini", 10), "") << "missing section lists nothing";
  EXPECT_EQ(Get(nullptr, nullptr, "ignored", "absent.ini", 10), "") << "missing file lists nothing";
  // Filled with X so that both NULs must come from the call; the count of 0 alone would not show
  // the second one.
  char two[2] = {'X', 'X'};
  GetPrivateProfileString("Nowhere", nullptr, "ignored", two, 2, "read.ini");
  EXPECT_EQ(two[0], '\0');
  EXPECT_EQ(two[1], '\0') << "an empty list still ends in two NULs";
  // The whole list, however long.
  EXPECT_EQ(win::ProfileKeyNames("LISTS", "read.ini"), (std::vector<std::string>{"ab", "cd", "efg"}));
  std::string many = "[Many]\n";
  std::vector<std::string> names;
  // The names take 14,890 bytes with their NULs, so a helper that stopped at a small fixed buffer
  // would lose the later keys.
  for (int i = 0; i < 2000; ++i) {
    names.push_back("key" + std::to_string(i));
    many += names.back() + "=1\n";
  }
  WriteFile(suite_ / "many.ini", many);
  EXPECT_EQ(win::ProfileKeyNames("many", "many.ini"), names);
  EXPECT_TRUE(win::ProfileKeyNames("Nowhere", "read.ini").empty());
}

// --- refused text -----------------------------------------------------------

TEST_F(ProfileTest, TextThatWouldAddALineSectionOrKeyIsRefused) {
  const std::string original = "[Target]\nAddress=10.0.0.1\n";
  WriteFile(suite_ / "t.sec", original);
  // Each row would change how the file is parsed if it were written as given. The value
  // "v\n[Agent]" would leave Address=v followed by a line that reads as a section header. The last
  // two rows show that names are checked for deletes as well.
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    const char* why;
  } cases[] = {
      {"Target", "a=b", "v", "key with '='"},
      {"Target", "[Agent]", "v", "key starting with '['"},
      {"Target", "  [Agent", "v", "key starting with '[' after blanks"},
      {"Target", ";x", "v", "key starting with ';' would become a comment"},
      {"Target", "a\nb", "v", "key with LF"},
      {"Target", "a\rb", "v", "key with CR"},
      {"Target", "", "v", "empty key"},
      {"Target", "   ", "v", "blank key"},
      {"Target", "Address", "v\n[Agent]", "value with LF"},
      {"Target", "Address", "v\rx=1", "value with CR"},
      {"Target", "Address", "v\r\n", "value with CRLF"},
      {"Tar]get", "k", "v", "section with ']'"},
      {"Target]\n[Agent", "k", "v", "section closing itself"},
      {"Tar\nget", "k", "v", "section with LF"},
      {"Tar\rget", "k", "v", "section with CR"},
      {"", "k", "v", "empty section"},
      {"Tar]get", nullptr, nullptr, "refused even for a delete"},
      {"Target", "a=b", nullptr, "refused even for a delete"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, "t.sec")) << c.why;
    // Compared after each row, so a call that answers FALSE but has already changed the file is
    // caught at the row that did it.
    EXPECT_EQ(ReadFile(suite_ / "t.sec"), original) << c.why;
  }
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", "t.sec"));
  EXPECT_FALSE(WritePrivateProfileString("Target", "k", "v", nullptr));
  // A refused write must leave no new file or temporary behind either.
  EXPECT_EQ(Entries(suite_), std::vector<std::string>{"t.sec"});
}

// --- file names -------------------------------------------------------------

TEST_F(ProfileTest, BareNameFindsTheSuiteFileWithoutCaseAndNeverTheWorkingDirectory) {
  WriteFile(suite_ / "Lvgil.INI", "[General]\nPoll=5\n");
  // The working directory holds a decoy of the same name with 99 where the suite file has 5, and a
  // reports.ini that the suite directory lacks. The value read therefore tells which directory was
  // used.
  fs::path cwd = root_ / "cwd";
  fs::create_directory(cwd);
  WriteFile(cwd / "lvgil.ini", "[General]\nPoll=99\n");
  WriteFile(cwd / "reports.ini", "[G]\nk=from cwd\n");
  fs::path old = fs::current_path();
  // The working directory belongs to the whole process. Only EXPECTs stand between here and the
  // restore below, so a failed check does not return early and leave it changed.
  fs::current_path(cwd);
  EXPECT_EQ(GetPrivateProfileInt("General", "Poll", 0, "lvgil.ini"), 5u);
  EXPECT_EQ(GetPrivateProfileInt("General", "Poll", 0, "LVGIL.INI"), 5u);
  EXPECT_EQ(Get("G", "k", "none", "reports.ini"), "none");
  EXPECT_TRUE(WritePrivateProfileString("General", "Poll", "6", "LVGIL.ini"));
  fs::current_path(old);
  EXPECT_EQ(ReadFile(suite_ / "Lvgil.INI"), "[General]\nPoll=6\n") << "the existing file is written, not a new one";
  EXPECT_EQ(ReadFile(cwd / "lvgil.ini"), "[General]\nPoll=99\n");
  EXPECT_EQ(Entries(suite_), std::vector<std::string>{"Lvgil.INI"});
}

TEST_F(ProfileTest, NameWithADirectoryIsUsedAsGiven) {
  fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  std::string path = (elsewhere / "Drelmax.ini").string();
  // The path is absolute and its file name has capitals: it is created with that spelling, whereas
  // a bare name such as KORVEL.INI is created in lower case.
  ASSERT_TRUE(WritePrivateProfileString("Layout", "ColumnCount", "3", path.c_str()));
  EXPECT_EQ(ReadFile(path), "[Layout]\nColumnCount=3\n") << "spelling kept for a path";
  EXPECT_EQ(GetPrivateProfileInt("layout", "columncount", 0, path.c_str()), 3u);
  EXPECT_TRUE(Entries(suite_).empty());
  // Parent directories of a given path are not created, so the write fails.
  EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", (elsewhere / "no/such/dir.ini").c_str()));
}

TEST_F(ProfileTest, SuiteDirectoryThatCannotBeMadeFailsWritesAndGivesDefaults) {
  WriteFile(root_ / "plainfile", "x");
  // A directory cannot be made below a plain file, whatever the user's rights, so this fails for
  // root too. TearDown puts the outer value of the variable back.
  setenv("CORVAN_DIR", (root_ / "plainfile" / "suite").c_str(), 1);
  EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", "corvan.ini"));
  EXPECT_EQ(Get("a", "b", "dflt", "corvan.ini"), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("a", "b", 4, "corvan.ini"), 4u);
}

// --- the atomic rewrite ---------------------------------------------------

// Runs fn in a child process that may not write into `dir`: as root the child
// becomes nobody (the tree is opened for reading first); otherwise the
// directory is made read-only. Answers the child's exit code.
int RunWithoutWriteAccess(const fs::path& root, const fs::path& dir, const std::function<int()>& fn) {
  // Root is not held back by permission bits, so a read-only directory would not stop it; the root
  // case has to change user instead.
  bool root_user = geteuid() == 0;
  if (root_user) {
    for (const auto& e : fs::recursive_directory_iterator(root))
      fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
    // The iterator does not yield the root directory itself, and mkdtemp made it with mode 0700,
    // so without this the other user could not even enter it.
    fs::permissions(root, fs::perms(0755));
  } else {
    fs::permissions(dir, fs::perms(0555));
  }
  // Dropping root cannot be undone in the same process, so it happens in a child. Failures there
  // would not reach this process's test results, so `fn` reports through its exit code.
  pid_t pid = fork();
  if (pid == 0) {
    // The order matters: after setuid the process may no longer change its groups. Exit code 99
    // marks a failed drop and 98 a child that did not exit normally, so `fn` should use neither.
    if (root_user && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    // _exit skips the exit handlers and stdio flushing inherited from the test process, which
    // would otherwise run a second time in the child.
    _exit(fn());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Restored at once so that the caller and TearDown can work in the directory again.
  if (!root_user) fs::permissions(dir, fs::perms(0700));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST_F(ProfileTest, UnwritableDirectoryFailsAndLeavesTheOldFile) {
  const std::string original = "; keep me\n[Velquist]\nStacks=WINSOCK\n";
  WriteFile(suite_ / "corvan.ini", original);
  int rc = RunWithoutWriteAccess(root_, suite_, [] {
    char buf[32];
    // "WINSOCK" has 7 characters. Reading must still work, or the refused writes below could be
    // due to a file that was out of reach altogether.
    if (GetPrivateProfileString("Velquist", "Stacks", "", buf, sizeof buf, "corvan.ini") != 7) return 1;
    if (WritePrivateProfileString("Velquist", "Stacks", "NOVELLIP", "corvan.ini")) return 2;
    // Deleting a section needs a rewrite just as replacing a value does, so it must fail in the
    // same way.
    if (WritePrivateProfileString("Velquist", nullptr, nullptr, "corvan.ini")) return 3;
    return 0;
  });
  ASSERT_NE(rc, 99) << "could not drop privileges";
  EXPECT_EQ(rc, 0) << "1: could not read, 2/3: a write reported success";
  EXPECT_EQ(ReadFile(suite_ / "corvan.ini"), original);
  EXPECT_EQ(Entries(suite_), std::vector<std::string>{"corvan.ini"}) << "no temporary left";
}

// A settings file reached through another user's link in a shared sticky
// directory is read but never written: the write fails, the link's target
// stays as it was.
TEST_F(ProfileTest, AWriteThroughAnotherUsersLinkInASharedDirectoryFails) {
  // Only root can create a file and hand it to another user, which the setup of such a link needs.
  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root";
  corvan::test::SaveTraps traps(root_, ".ini");
  ASSERT_TRUE(traps.ready());
  WriteFile(traps.victim, "[a]\nb=1\n");
  WriteFile(traps.own_target, "[a]\nb=1\n");
  // Reading follows the planted link and finds the victim's value; the refusal below applies to
  // writing.
  EXPECT_EQ(Get("a", "b", "", traps.planted.string().c_str(), 8), "1");
  EXPECT_FALSE(WritePrivateProfileString("a", "b", "2", traps.planted.string().c_str()));
  EXPECT_EQ(ReadFile(traps.victim), "[a]\nb=1\n");
  // The counterpart to the refused write: here the link is followed and its target changed, so
  // links as such are not refused.
  EXPECT_TRUE(WritePrivateProfileString("a", "b", "2", traps.own.string().c_str()));
  EXPECT_EQ(ReadFile(traps.own_target), "[a]\nb=2\n");
}

TEST_F(ProfileTest, FileThatCannotBeReadIsNotReplaced) {
  // A directory where the file should be: it exists but cannot be read, so a
  // write would lose whatever it holds.
  fs::create_directory(suite_ / "corvan.ini");
  // Gives the directory some content, so that the last check can show it was neither replaced nor
  // emptied.
  WriteFile(suite_ / "corvan.ini" / "inside", "x");
  EXPECT_FALSE(WritePrivateProfileString("a", "c", "2", "corvan.ini"));
  EXPECT_EQ(Get("a", "c", "dflt", "corvan.ini"), "dflt");
  EXPECT_EQ(ReadFile(suite_ / "corvan.ini" / "inside"), "x");
}

}  // namespace
