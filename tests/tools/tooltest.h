// A tool of the suite as a real child process against a scripted agent on
// loopback: RunAnswering starts it and answers each datagram it sends as
// the test says, until it ends. Header-only.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/snmp/xltrtest.h"

extern char** environ;

namespace tooltest {

struct ToolRun {
  int exit = -1;  // -2: still running after 30 seconds (then killed)
  std::string out, err;
};

// Runs argv (its standard output and error into files in `dir`); each
// datagram the agent gets is answered with `answer` of it.
inline ToolRun RunAnswering(xltrtest::Responder& agent, const std::string& dir, std::vector<std::string> argv,
                            const std::function<xltrtest::Bytes(const xltrtest::Bytes&)>& answer) {
  const std::string out = dir + "/stdout", err = dir + "/stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  ToolRun r;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool ended = pid <= 0;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    xltrtest::Bytes request;
    if (agent.Receive(&request, 200)) agent.Send(answer(request));
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << argv[0] << " did not end";
  r.exit = !ended ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  r.out = read(out);
  r.err = read(err);
  return r;
}

}  // namespace tooltest
