// WinExec over posix_spawnp, the command-line splitter and quoter, and the
// reaping of started programs.
#include "platform/win/process.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<pid_t>& children() {
  static std::vector<pid_t> pids;
  return pids;
}

// The platform's code for a failed start of `program`.
UINT exec_error(int err, const std::string& program) {
  switch (err) {
    case ENOENT: {
      // A named directory that does not exist is "path not found".
      std::size_t slash = program.rfind('/');
      if (slash == std::string::npos || slash == 0) return 2;
      struct stat st;
      std::string dir = program.substr(0, slash);
      return (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 2 : 3;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return 5;
    case ENOEXEC:
    case EISDIR:
      return 11;
    default:  // ENOMEM, EAGAIN, E2BIG and anything else: out of resources
      return 0;
  }
}

}  // namespace

namespace win {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (true) {
    while (i < n && is_blank(line[i])) ++i;
    if (i >= n) break;
    std::string word;
    bool quoted = false;
    while (i < n && (quoted || !is_blank(line[i]))) {
      char c = line[i];
      if (c == '\\') {
        std::size_t run = 0;
        while (i < n && line[i] == '\\') ++run, ++i;
        if (i < n && line[i] == '"') {
          word.append(run / 2, '\\');
          if (run % 2) {
            word += '"';
            ++i;
          }
          // An even run leaves the quote to open or close below.
        } else {
          word.append(run, '\\');
        }
        continue;
      }
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      word += c;
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string QuoteArg(std::string_view value) {
  bool plain = !value.empty() && value.find_first_of(" \t\n\v\f\r\"") == std::string_view::npos;
  if (plain) return std::string(value);
  std::string out = "\"";
  std::size_t run = 0;  // backslashes waiting for the next character
  for (char c : value) {
    if (c == '\\') {
      ++run;
      continue;
    }
    if (c == '"') {
      out.append(2 * run + 1, '\\');
    } else {
      out.append(run, '\\');
    }
    run = 0;
    out += c;
  }
  out.append(2 * run, '\\');  // they stand before the closing quote
  out += '"';
  return out;
}

std::string CommandLineFromArgv(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    if (i > 1) line += ' ';
    line += QuoteArg(argv[i]);
  }
  return line;
}

int ReapChildren() {
  auto& pids = children();
  int reaped = 0;
  auto gone = [&](pid_t pid) {
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // ECHILD: someone else reaped it, or SIGCHLD is ignored.
    bool done = r == pid || (r < 0 && errno == ECHILD);
    if (done) ++reaped;
    return done;
  };
  pids.erase(std::remove_if(pids.begin(), pids.end(), gone), pids.end());
  return reaped;
}

std::size_t ChildrenRunning() { return children().size(); }

void WaitForChildren() {
  for (pid_t pid : children()) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children().clear();
}

}  // namespace win

UINT WinExec(const char* cmdLine, UINT show) { return win::WinExecWithEnv(cmdLine, show, {}); }

UINT win::WinExecWithEnv(const char* cmdLine, UINT /*show*/, const std::vector<std::pair<std::string, std::string>>& env) {
  win::ReapChildren();
  if (!cmdLine) return 2;
  std::vector<std::string> words = win::SplitCommandLine(cmdLine);
  if (words.empty() || words[0].empty()) return 2;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The child gets the standard descriptors only, no blocked signals and
  // default dispositions, whatever this program has set up for itself.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The environment: this program's, with the given variables set (or
  // replaced) for the child only.
  std::vector<std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view v(*e);
    bool replaced = false;
    for (const auto& [name, value] : env) replaced = replaced || (v.size() > name.size() && v.substr(0, name.size()) == name && v[name.size()] == '=');
    if (!replaced) vars.emplace_back(v);
  }
  for (const auto& [name, value] : env) vars.push_back(name + "=" + value);
  std::vector<char*> envp;
  envp.reserve(vars.size() + 1);
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return exec_error(rc, words[0]);
  children().push_back(pid);
  return win::kWinExecStarted;
}
