// Runs the plenor tool (PLENOR_TOOL) as a child process, as a person at a
// shell would, for korvel's tests against the device store.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/common/child.h"

extern char** environ;

namespace korveltest {

// Runs the plenor tool with the arguments; its exit status, and in *key the
// key of the change it reported.
inline int Plenor(std::vector<std::string> args, const std::string& dir, const std::string& input = "",
           long* key = nullptr) {
  const std::string in = dir + "/plenor-stdin", out = dir + "/plenor-stdout";
  std::ofstream(in) << input;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string exe = PLENOR_TOOL;
  std::vector<char*> argv{exe.data()};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int code = -1;
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) code = corvan::test::WaitChild(pid);
  posix_spawn_file_actions_destroy(&fa);
  if (key) {
    std::ifstream f(out);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto at = text.find("(change ");
    *key = at == std::string::npos ? 0 : std::atol(text.c_str() + at + 8);
  }
  return code;
}

}  // namespace korveltest
