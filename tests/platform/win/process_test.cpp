// WinExec against a real child that records its argv; the command-line
// splitter, QuoteArg and CommandLineFromArgv as tables; reaping.
#include "platform/win/process.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/common/files.h"

// Starts a recorder program through WinExec and compares the argument words it wrote to a file
// with the words the command line should give. The fixture passes that file's name in an
// environment variable; a run builds the line, starts the child, waits for it and then parses the
// file, in that order, since the record is complete once the child has ended. Other fixture tests
// cover failure codes and the count and reaping of children. Two table tests call the quoting and
// splitting functions directly, without a process.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

class WinExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = corvan::test::MakeTempDir("corvan-process-XXXXXX");
    ASSERT_FALSE(dir_.empty());
    out_ = dir_ / "argv.bin";
    ::setenv("CORVAN_ARGV_FILE", out_.c_str(), 1);
  }
  void TearDown() override {
    // Waiting comes before the removal, so a recorder still running cannot write into the
    // directory while it is being deleted.
    win::WaitForChildren();
    ::unsetenv("CORVAN_ARGV_FILE");
    fs::remove_all(dir_);
  }
  // Runs the recorder with `args` appended after a blank; answers what it got.
  Words Run(const std::string& args, std::string* fds = nullptr) {
    // The program path is quoted so that a blank in it does not split it; `args` goes in raw, so
    // each caller decides what is quoted.
    std::string line = win::QuoteArg(ARGV_RECORDER) + " " + args;
    EXPECT_EQ(WinExec(line.c_str(), 1), win::kWinExecStarted) << line;
    win::WaitForChildren();
    return Recorded(fds);
  }
  Words Recorded(std::string* fds = nullptr) {
    std::ifstream in(out_, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Words entries;
    std::size_t start = 0;
    // Each entry ends in a NUL, so an empty argument is a NUL on its own: x NUL NUL gives "x" and
    // "". Bytes after the last NUL are dropped.
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == '\0') {
        entries.push_back(all.substr(start, i - start));
        start = i + 1;
      }
    }
    // A file that could not be opened also reads as empty; the marker makes the failed comparison
    // say so.
    if (entries.empty()) return {"<nothing recorded>"};
    // The first entry is the child's list of open descriptors, not an argument, so it is taken off
    // the words.
    if (fds) *fds = entries.front();
    entries.erase(entries.begin());
    return entries;
  }
  fs::path dir_, out_;
};

TEST_F(WinExecTest, ValuesStayOneArgumentAndShellTextStaysLiteral) {
  const fs::path pwned = dir_ / "pwned";
  // The `-r` stands outside the quotes and still joins the quoted value into one word. The
  // unquoted rest splits at blanks alone, which is why `$(touch` and the path with its `)` are two
  // words.
  std::string args = "plain " + win::QuoteArg("with  blanks") + " " + win::QuoteArg("say \"hi\"") + " -r" +
                     win::QuoteArg("pub lic; rm -rf x") + " a;b $(touch " + pwned.string() + ") | tee `id` 'q' " +
                     win::QuoteArg("C:\\dir\\") + " " + win::QuoteArg("") + " >out &";
  Words got = Run(args);
  Words want = {"plain", "with  blanks", "say \"hi\"", "-rpub lic; rm -rf x", "a;b", "$(touch",
                pwned.string() + ")", "|", "tee", "`id`", "'q'", "C:\\dir\\", "", ">out", "&"};
  EXPECT_EQ(got, want);
  // A shell would have run the `touch` and created this file; it would also have made `out` in the
  // working directory from the redirection.
  EXPECT_FALSE(fs::exists(pwned));
  EXPECT_FALSE(fs::exists("out"));
}

TEST_F(WinExecTest, ChildGetsNoDescriptorsButTheStandardOnes) {
  int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec
  // A number below 3 would be a standard descriptor, which the child is meant to have, and the
  // check would prove nothing.
  ASSERT_GE(leaked, 3);
  std::string fds;
  EXPECT_EQ(Run("x", &fds), Words{"x"});
  ::close(leaked);
  EXPECT_EQ(fds.find(std::to_string(leaked) + ","), std::string::npos) << fds;
}

TEST_F(WinExecTest, BareProgramNameIsLookedUpOnPath) {
  const char* old = std::getenv("PATH");
  // Copied before the setenv below, which may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  std::string path = fs::path(ARGV_RECORDER).parent_path().string() + ":" + saved;
  ::setenv("PATH", path.c_str(), 1);
  std::string line = fs::path(ARGV_RECORDER).filename().string() + " one";
  // The result is kept and checked after PATH is restored, because a failing ASSERT returns at
  // once and would leave the changed PATH to later tests.
  UINT rc = WinExec(line.c_str(), 1);
  ::setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(rc, win::kWinExecStarted);
  win::WaitForChildren();
  EXPECT_EQ(Recorded(), Words{"one"});
}

TEST_F(WinExecTest, FailuresAnswerThePlatformCodes) {
  const fs::path not_exec = dir_ / "plain.txt";
  std::ofstream(not_exec) << "text\n";
  ::chmod(not_exec.c_str(), 0644);
  const fs::path garbage = dir_ / "garbage";
  // The file gets execute permission, so the failure has to come from its contents (11) and not
  // from its mode (5).
  std::ofstream(garbage) << "\x01\x02\x03\x04 not a program\n";
  ::chmod(garbage.c_str(), 0755);

  struct Case {
    std::string line;
    UINT code;
    const char* what;
  };
  // A missing last component gives 2 if its directory exists and 3 if the directory is missing
  // too.
  const Case cases[] = {
      {"", 2, "empty command line"},
      {" \t ", 2, "only blanks"},
      {"\"\" arg", 2, "empty program word"},
      {"corvan-no-such-program-h3 -n 1.2.3.4", 2, "not on PATH"},
      {(dir_ / "missing").string(), 2, "missing file in a directory that exists"},
      {"/no/such/dir/prog", 3, "missing directory"},
      {not_exec.string(), 5, "not executable"},
      {dir_.string(), 5, "a directory"},
      {garbage.string(), 11, "not a program format"},
  };
  for (const Case& c : cases) EXPECT_EQ(WinExec(c.line.c_str(), 1), c.code) << c.what;
  EXPECT_EQ(WinExec(nullptr, 1), 2u);
  EXPECT_EQ(win::ChildrenRunning(), 0u);
}

TEST_F(WinExecTest, EndedChildrenAreReapedWithoutTakingOtherChildren) {
  // A child of the caller's own, kept alive until its stdin closes.
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
  // Without this close, cat would hold a write end of its own stdin pipe and would not see end of
  // file when the test closes its end.
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  pid_t own = 0;
  char cat_name[] = "cat";
  char* own_argv[] = {cat_name, nullptr};
  ASSERT_EQ(posix_spawnp(&own, "cat", &actions, nullptr, own_argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);

  ASSERT_EQ(WinExec((win::QuoteArg(ARGV_RECORDER) + " r").c_str(), 1), win::kWinExecStarted);
  // One, not two: the cat started directly with posix_spawnp is not counted.
  EXPECT_EQ(win::ChildrenRunning(), 1u);
  // The recorder is the only child that can end now; wait for it unreaped.
  siginfo_t info{};
  // WNOWAIT leaves the ended child waitable, so the ReapChildren call below still has something to
  // collect.
  ASSERT_EQ(::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT), 0);
  ASSERT_NE(info.si_pid, own);
  EXPECT_EQ(win::ReapChildren(), 1);
  EXPECT_EQ(win::ChildrenRunning(), 0u);
  EXPECT_EQ(::waitpid(info.si_pid, nullptr, WNOHANG), -1) << "no zombie left behind";

  // The caller's own child ends; a later sweep leaves it to the caller.
  ::close(pipe_fds[1]);
  siginfo_t own_info{};
  // Waits until cat has ended but leaves it unreaped, so the sweeps below do meet a finished child
  // that WinExec did not start.
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(own), &own_info, WEXITED | WNOWAIT), 0);
  EXPECT_EQ(WinExec("corvan-no-such-program-h3", 1), 2u);  // runs a sweep
  EXPECT_EQ(win::ReapChildren(), 0);
  int status = -1;
  // This succeeds only if no sweep has collected the child already; a reaped pid would answer -1.
  EXPECT_EQ(::waitpid(own, &status, 0), own) << "the caller's own child is still the caller's";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The splitting rules, each row showing one.
TEST(SplitCommandLine, Rules) {
  struct Case {
    std::string line;
    Words words;
    const char* what;
  };
  // The literals are escaped for C++. The row with three backslashes feeds a\\\"b: the first two
  // make one backslash, the third makes the quote literal, so the word is a\"b.
  const Case cases[] = {
      {"", {}, "nothing"},
      {"  a \t b  ", {"a", "b"}, "runs of blanks and tabs separate"},
      {"a\"b c\"d", {"ab cd"}, "a quoted stretch inside a word"},
      {"-r\"pub lic\" x", {"-rpub lic", "x"}, "quote after an option letter"},
      {"\"\"", {""}, "an empty word"},
      {"a \"\" b", {"a", "", "b"}, "an empty word between others"},
      {"say\\\"hi\\\"", {"say\"hi\""}, "backslash-quote is a literal quote"},
      {"C:\\dir\\file x", {"C:\\dir\\file", "x"}, "other backslashes are literal"},
      {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}, "doubled backslashes before a closing quote"},
      {"a\\\\\\\"b", {"a\\\"b"}, "three backslashes and a quote"},
      {"\"open to the end", {"open to the end"}, "unclosed quote runs to the end"},
      {"a;b|c $(x) `y`", {"a;b|c", "$(x)", "`y`"}, "no shell characters"},
      {"tab\"\t\"in", {"tab\tin"}, "a quoted tab"},
  };
  for (const Case& c : cases) EXPECT_EQ(win::SplitCommandLine(c.line), c.words) << c.what << ": " << c.line;
}

// Every value survives QuoteArg, alone, after an option prefix and rebuilt
// from an argv by CommandLineFromArgv.
TEST(CommandLineFromArgv, RoundTripsThroughTheSplitter) {
  const std::vector<std::string> values = {
      "plain",           "",          "two words",      "tab\there",       "\"",           "\"\"",
      "say \"hi\"",      "back\\",    "back\\\\",       "\\\"",            "a\\b\\c",      "C:\\dir\\ x\\",
      "end quote\"",     "  lead",    "trail  ",        "; rm -rf /",      "$(id)|`id`",   "new\nline",
      "caf\xc3\xa9 bar", "-n10.0.0.1", "\\\\\"\\\\",    "%s%n%d",
  };
  for (const std::string& v : values) {
    EXPECT_EQ(win::SplitCommandLine(win::QuoteArg(v)), Words{v}) << "[" << v << "]";
    EXPECT_EQ(win::SplitCommandLine("-r" + win::QuoteArg(v)), Words{"-r" + v}) << "[" << v << "]";
  }
  std::vector<const char*> argv = {"korvel"};
  for (const std::string& v : values) argv.push_back(v.c_str());
  std::string line = win::CommandLineFromArgv(static_cast<int>(argv.size()), argv.data());
  // The first argv entry, the program name, is left out of the line, so the words equal `values`
  // alone.
  EXPECT_EQ(win::SplitCommandLine(line), values) << line;

  const char* simple[] = {"korvel", "-n", "10.1.2.3", "-h", "core switch"};
  EXPECT_EQ(win::CommandLineFromArgv(5, simple), "-n 10.1.2.3 -h \"core switch\"");
  EXPECT_EQ(win::CommandLineFromArgv(1, simple), "");
}

}  // namespace
