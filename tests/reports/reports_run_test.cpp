// The reports program as a child process without a display (the null
// host): a collection that cannot be fetched ends it with status 1 and not
// a word; an empty command line ends it with status 1 too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child.h"
#include "tests/common/tempsuite.h"

namespace {

struct Result {
  int code = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class ReportsRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(suite_.Make("reports-run-XXXXXX")); }
  Result Run(std::vector<std::string> args) {
    const std::string out = suite_.dir() + "/out", err = suite_.dir() + "/err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exe = REPORTS_EXE;
    std::vector<char*> argv{exe.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // No display: the null host.
    std::vector<std::string> env = {"CORVAN_DIR=" + suite_.dir(), "HOME=" + suite_.dir(), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    Result r;
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
      r.code = corvan::test::WaitChild(pid);
      EXPECT_NE(r.code, -2) << "reports did not end";
    }
    posix_spawn_file_actions_destroy(&fa);
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  corvan::test::TempSuite suite_;
};

TEST_F(ReportsRunTest, UnknownCollectionEndsWithStatusOneAndNoMessage) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"D999"}, {"-n127.0.0.11", "/TREND", "-d14", "D7"}, {}}) {
    const Result r = Run(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
