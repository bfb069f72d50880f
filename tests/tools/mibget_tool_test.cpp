// The mibget tool as a real child process against an agent of the test's
// own on loopback, which answers with what a test scripts: a reply the
// translator refuses is told with the translator's reason as a word and
// the status number, an agent's error as the agent's. Exit status 1
// whenever an object was not answered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/child.h"
#include "tests/common/tempsuite.h"
#include "tests/snmp/xltrtest.h"

extern char** environ;

namespace {

using namespace xltrtest;

class MibgetTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("mibget-tool-XXXXXX"));
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(agent_.port()) +
                          "\n");
  }

  // Starts mibget for sysName of 127.0.0.1, answers its request with
  // `reply`, and answers what it printed and its exit status.
  std::pair<std::string, int> Run(const std::function<Bytes(const Bytes&)>& reply) {
    const std::string out = suite_.dir() + "/stdout";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exe = MIBGET_TOOL, timeout = "--timeout", ms = "800", addr = "127.0.0.1", obj = "sysName";
    std::vector<char*> argv{exe.data(), timeout.data(), ms.data(), addr.data(), obj.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    Bytes request;
    EXPECT_TRUE(agent_.Receive(&request, 10000)) << "mibget sent nothing";
    if (!request.empty()) agent_.Send(reply(request));
    const int code = pid > 0 ? corvan::test::WaitChild(pid) : -1;
    EXPECT_NE(code, -2) << "mibget did not end";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return {text.str(), code};
  }

  corvan::test::TempSuite suite_;
  Responder agent_;
};

TEST_F(MibgetTool, SaysWhatHappenedToTheAnswer) {
  const snmp::Value name = Text("lab-1");
  auto answer = [](std::vector<std::pair<snmp::Oid, snmp::Value>> binds, std::int32_t status = 0,
                   std::int32_t index = 0) {
    return [=](const Bytes& req) { return BuildResponse(req, {binds, status, index, 0}); };
  };
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes&)> reply;
    std::string printed;
    int exit;
  } cases[] = {
      {"a proper answer", answer({{kSysName0, name}}), "sysName = lab-1\n", 0},
      {"another instance", answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1, 5, 1}, name}}),
       "sysName: the translator refused it: instance-differs (status 34)\n", 1},
      {"a wrong tag", answer({{kSysName0, Num(snmp::tag::kInteger, 5)}}),
       "sysName: the translator refused it: tag-mismatch (status 24)\n", 1},
      {"the agent's genErr", answer({{kSysName0, name}}, 5, 1),
       "sysName: the agent answered genErr (status 55, error index 1)\n", 1},
      {"the agent's noSuchName", answer({{kSysName0, name}}, 2, 1),
       "sysName: the agent has no such object (noSuchName, status 52, error index 1)\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [printed, exit] = Run(c.reply);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(exit, c.exit);
  }
}

// A definitions file beside the shipped ones whose one entry ends in a
// two-word syntax: the load stops with the file, the line and "incomplete
// entry", and nothing reads memory the parser has let go (the test build
// runs the tool under AddressSanitizer, which would report it on stderr).
TEST_F(MibgetTool, ADefinitionEndingInATwoWordSyntaxIsAnIncompleteEntry) {
  const std::string mibs = suite_.dir() + "/mibs";
  std::filesystem::create_directory(mibs);
  for (const auto& f : std::filesystem::directory_iterator(std::string(std::getenv("CORVAN_SOURCE_DIR")) + "/mibs"))
    std::filesystem::copy_file(f.path(), mibs + "/" + f.path().filename().string());
  std::ofstream(mibs + "/probe.mib") << "scalar corvanProbe 1.3.6.1.4.1.32473.99.9 OCTET STRING(SIZE(0..255))\n";
  const std::string err = suite_.dir() + "/stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string exe = MIBGET_TOOL, addr = "127.0.0.1", obj = "sysName";
  std::vector<char*> argv{exe.data(), addr.data(), obj.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "mibget: " + mibs + "/probe.mib:1: incomplete entry; the form is: scalar NAME OID SYNTAX ACCESS "
                        "[options]\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
