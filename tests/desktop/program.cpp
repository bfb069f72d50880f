// The programs of a desktop test: this build tree's executables started on
// the fixture's screen (their pids recorded for the fixture's stop, so that
// none outlives a crashed test), command-line runs with a time limit, and
// the suite directory they share.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/common/child.h"
#include "tests/desktop/xdesk.h"

// Starts child processes in two ways and builds the directory they work in. Program spawns one
// that stays on the screen while the test goes on, sends its output to files, and ends it through
// End and Reap; Run hands a command line to RunChild and returns once that is over. Suite fills a
// temporary directory from etc/ and names it in Env(), which Plenor passes along by itself, while
// a Program gets it only through its env argument. A process is reaped once, and Program keeps the
// status from then on.
extern char** environ;

namespace xdesk {

namespace {

namespace fs = std::filesystem;

// The inherited environment with `extra` ("NAME=value") put over it; a bare
// "NAME=" entry removes NAME.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The name keeps its '=' so that only whole names match: "DISPLAY=" in extra does not replace
    // an inherited "DISPLAY_X=1".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.compare(0, name.size(), name) == 0;
    if (!replaced) out.push_back(entry);
  }
  // Each entry must have at least one character, since back() reads the last one.
  for (const std::string& x : extra)
    if (x.back() != '=') out.push_back(x);
  return out;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged meanwhile. The closing nullptr is the end mark that argv and envp arrays need.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits for pid's end up to timeout_ms; its status, or nullopt.
std::optional<int> Reap(int pid, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    // An exit with code 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // No such child, for instance because it was reaped before: -1 at once, as waiting longer
    // would change nothing.
    if (r < 0 && errno != EINTR) return -1;
    // The clock is read after waitpid, so a timeout of 0 still looks once; Running() relies on
    // that.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Ends pid: TERM, then KILL when it does not end within a few seconds.
int End(int pid) {
  kill(pid, SIGTERM);
  // Only a timeout leads on to KILL; Reap's -1 for a child that cannot be waited for counts as
  // ended.
  if (auto s = Reap(pid, 5000)) return *s;
  kill(pid, SIGKILL);
  return Reap(pid, 5000).value_or(-1);
}

std::string Source() {
  const char* s = std::getenv("CORVAN_SOURCE_DIR");
  return s ? s : "";
}

}  // namespace

std::string ProgramPath(const std::string& name) {
  const char* b = std::getenv("CORVAN_BUILD_DIR");
  const fs::path build = b && *b ? b : ".";
  // These three lie in a directory of their own name, build/korvel/korvel; the others are under
  // tools, as build/tools/plenor.
  if (name == "korvel" || name == "drelmax" || name == "reports") return (build / name / name).string();
  return (build / "tools" / name).string();
}

Program::Program(std::vector<std::string> argv, std::vector<std::string> env) {
  Screen& screen = Screen::Get();
  const fs::path logs = fs::path(screen.run_dir().empty() ? "." : screen.run_dir()) / "logs";
  fs::create_directories(logs);
  // The pid and this counter keep log names apart between test processes and between starts in one
  // process: korvel-4242-1.out, then korvel-4242-2.out.
  static int serial = 0;
  const std::string stem = (logs / (fs::path(argv.at(0)).filename().string() + "-" + std::to_string(getpid()) + "-" +
                                    std::to_string(++serial)))
                               .string();
  out_ = stem + ".out";
  err_ = stem + ".err";
  // The bare names drop those variables from the child's environment, so that the Wayland display
  // or X authority file of the session running the tests does not reach it.
  env.insert(env.begin(), {"DISPLAY=" + screen.display(), "QT_QPA_PLATFORM=xcb", "CORVAN_SCREENSHOT=",
                           "WAYLAND_DISPLAY=", "XAUTHORITY="});
  std::vector<std::string> envs = Environment(env);
  // argv and envs hold the bytes that args and envp point to, so neither may change before
  // posix_spawn returns.
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(envs);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // args[0] is taken as a path, without a search through PATH. The error comes back as the return
  // value, not in errno, hence strerror(rc) below.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << argv[0] << " did not start: " << std::strerror(rc);
    // pid_ stays -1, so Running() is false, Wait() gives -1 and the destructor has nothing to end.
    return;
  }
  pid_ = pid;
  // Append mode keeps the pids that earlier Programs wrote.
  if (!screen.run_dir().empty()) std::ofstream(screen.run_dir() + "/children", std::ios::app) << pid_ << "\n";
}

Program::~Program() {
  // With a status the child is already reaped and the system may have given its pid to another
  // process, so no signal is sent.
  if (pid_ > 0 && !status_) End(pid_);
}

bool Program::Running() { return pid_ > 0 && !Wait(0); }

std::optional<int> Program::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  // The status is kept because a second waitpid on a reaped child fails and would turn the real
  // status into -1.
  if (!status_) status_ = Reap(pid_, timeout_ms);
  return status_;
}

std::string Program::Stdout() const { return ReadFile(out_); }
std::string Program::Stderr() const { return ReadFile(err_); }

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& input,
              int timeout_ms) {
  const corvan::test::ChildOutput c = corvan::test::RunChild(argv, env, timeout_ms, input);
  return RunResult{c.killed ? -1 : c.status, c.out, c.err};
}

Suite::Suite() {
  std::string tmpl = (fs::temp_directory_path() / "xdesk-suite-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so tmpl is the directory's path only
  // after this call.
  if (!mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "no temporary suite directory";
    return;
  }
  dir_ = tmpl;
  for (const auto& e : fs::directory_iterator(fs::path(Source()) / "etc")) {
    const std::string ext = e.path().extension().string();
    if (ext == ".ini" || ext == ".tpl") fs::copy_file(e.path(), fs::path(dir_) / e.path().filename());
  }
  const char* port = std::getenv("CORVAN_SIM_PORT");
  // The shipped corvan.ini (the IP transport) with the simulated network's
  // agent port.
  std::string corvan = ReadFile(dir_ + "/corvan.ini");
  const std::string section = "[Velquist]\n";
  const std::string line = std::string("AgentPort=") + (port && *port ? port : "16100") + "\n";
  // With CORVAN_SIM_PORT=20161 the line AgentPort=20161 goes directly below the section's header;
  // without that header a whole section is put ahead of the existing text.
  const size_t at = corvan.find(section);
  if (at == std::string::npos)
    corvan = section + "Protocols=IP\nStacks=WINSOCK\n" + line + "\n" + corvan;
  else
    corvan.insert(at + section.size(), line);
  std::ofstream(dir_ + "/corvan.ini", std::ios::trunc) << corvan;
}

Suite::~Suite() {
  // With an error_code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

std::vector<std::string> Suite::Env() const {
  return {"CORVAN_DIR=" + dir_, "CORVAN_MIBS_DIR=" + Source() + "/mibs"};
}

RunResult Suite::Plenor(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv = {ProgramPath("plenor")};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, Env(), input);
}

void Suite::AddDevice(const std::string& address, const std::vector<std::string>& args, const std::string& read,
                      const std::string& write) {
  std::vector<std::string> all = {"add", address};
  all.insert(all.end(), args.begin(), args.end());
  // The communities go in on standard input, one to a line, read before write, which keeps them
  // out of the argument list.
  const RunResult r = Plenor(all, read + "\n" + write + "\n");
  EXPECT_EQ(r.status, 0) << "plenor add " << address << ": " << r.err;
}

}  // namespace xdesk
