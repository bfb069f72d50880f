// Child processes for tests that run real programs (net-snmp's tools, the
// suite's scripts, the desktop tests' command-line runs): RunChild starts
// argv with posix_spawnp (no shell), with extra environment entries and
// what its standard input reads, and collects its exit status and output;
// WaitChild waits a bounded time for a child a test started itself; the
// net-snmp helpers run one SNMPv1 tool with private client settings and
// split its "OID value" lines. Header-only.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace corvan::test {

struct ChildOutput {
  int status = -1;  // exit status, 128 + signal, or -1 when it did not start
  std::string out;
  std::string err;
  bool killed = false;  // still running after the time limit: killed
};

// Waits at most `max_ms` for child `pid` to end: its exit status, 128 +
// signal, or -2 when it was still running (it is then killed and reaped),
// -1 when it is not a child of this process.
inline int WaitChild(pid_t pid, int max_ms = 30000) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return -1;
  pollfd p{pidfd, POLLIN, 0};
  int ready;
  while ((ready = poll(&p, 1, max_ms)) < 0 && errno == EINTR) {
  }
  close(pidfd);
  int status = 0;
  if (ready != 1) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// write() to a pipe whose reader has gone: EPIPE, without the SIGPIPE that
// would end the test.
inline ssize_t WriteNoSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipe_signal, old;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old);
  const ssize_t n = write(fd, data, size);
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    const timespec now{};
    sigtimedwait(&pipe_signal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return n;
}

// Runs argv as a child process with the extra environment entries
// ("NAME=value", replacing an inherited NAME), `input` on its standard input
// (none: /dev/null), and collects what it writes; a child still running
// after timeout_ms of real time (-1: no limit) is killed.
inline ChildOutput RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                            int timeout_ms = -1, const std::string& input = {}) {
  ChildOutput result;
  int outPipe[2];
  int errPipe[2];
  int inPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  if (!input.empty() && pipe2(inPipe, O_CLOEXEC) != 0) {
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    return result;
  }
  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& extra : extraEnv)
      if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
    if (!replaced) envStrings.push_back(std::move(entry));
  }
  envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inPipe[0] >= 0)
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (inPipe[0] >= 0) close(inPipe[0]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    if (inPipe[1] >= 0) close(inPipe[1]);
    result.err = argv[0] + ": " + std::strerror(rc);
    return result;
  }

  // The input goes in as the child takes it, beside its output, so that
  // neither side waits for the other.
  if (inPipe[1] >= 0) fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  std::size_t fed = 0;
  pollfd fds[3] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  auto left_ms = [&] {
    return static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
  };
  while (open > 0) {
    int wait = -1;
    if (timeout_ms >= 0) {
      if (left_ms() <= 0) {
        kill(pid, SIGKILL);
        result.killed = true;
        break;
      }
      wait = left_ms();
    }
    if (poll(fds, 3, wait) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[2].fd >= 0 && fds[2].revents) {
      const ssize_t n = (fds[2].revents & POLLOUT) ? WriteNoSigpipe(fds[2].fd, input.data() + fed, input.size() - fed)
                                                   : -1;
      if (n > 0) fed += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || fed == input.size()) {
        close(fds[2].fd);  // all given, or the child takes no more
        fds[2].fd = -1;
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  // Its output has ended; with a time limit the child itself may run on
  // only for what is left of it.
  if (!result.killed && timeout_ms >= 0) {
    const int waited = WaitChild(pid, std::max(left_ms(), 0));
    if (waited == -2) {
      result.killed = true;
      result.status = 128 + SIGKILL;
      return result;
    }
    if (waited != -1) {
      result.status = waited;
      return result;
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// "SNMPCONFPATH=DIR" of private client settings for the net-snmp tools (no
// system or user snmp.conf, no MIB files, their state in DIR), made once in
// the working directory under `name`.
inline std::string NetSnmpClientConfig(const std::string& name = "netsnmp_client") {
  const std::filesystem::path d = std::filesystem::current_path() / name;
  std::filesystem::create_directories(d / "persist" / "cert_indexes");
  std::ofstream(d / "snmp.conf") << "mibs :\npersistentDir " << (d / "persist").string() << "\n";
  return "SNMPCONFPATH=" + d.string();
}

// One SNMPv1 tool run; answers print as "OID value" lines, numeric OIDs,
// time ticks as plain numbers.
inline ChildOutput NetSnmp(const std::string& tool, const std::string& community, const std::string& target,
                           std::vector<std::string> rest,
                           const std::vector<std::string>& options = {"-r", "1", "-t", "2"}) {
  static const std::string config = NetSnmpClientConfig();
  std::vector<std::string> argv = {tool, "-v1", "-c", community, "-On", "-Oq", "-Ot"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(target);
  argv.insert(argv.end(), rest.begin(), rest.end());
  return RunChild(argv, {config});
}

struct ToolBinding {
  std::string oid;    // without the leading dot
  std::string value;  // without surrounding quotes and trailing blanks
};

// The "OID value" lines of a tool's output.
inline std::vector<ToolBinding> ToolBindings(const std::string& text) {
  std::vector<ToolBinding> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] != '.') continue;
    const size_t space = line.find(' ');
    ToolBinding b{line.substr(1, space == std::string::npos ? std::string::npos : space - 1),
                  space == std::string::npos ? "" : line.substr(space + 1)};
    while (!b.value.empty() && (b.value.back() == ' ' || b.value.back() == '\r')) b.value.pop_back();
    if (b.value.size() >= 2 && b.value.front() == '"' && b.value.back() == '"')
      b.value = b.value.substr(1, b.value.size() - 2);
    while (!b.value.empty() && b.value.back() == ' ') b.value.pop_back();
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace corvan::test
