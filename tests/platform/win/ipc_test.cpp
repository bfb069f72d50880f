// Cross-program messages between real processes: a second program (the
// helper) finds this one's window by title and brings it to the top, and
// broadcasts a registered message that reaches this program's windows; a
// process of another user is not heard; the socket directory is private.
#include "platform/win/ipc.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win/atom.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "tests/common/heard.h"
#include "tests/common/tempsuite.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using corvan::test::Heard;

class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("ipc-XXXXXX"));
    dir_ = suite_.dir();
    unsetenv("XDG_RUNTIME_DIR");
    Heard().clear();
    static const bool registered = corvan::test::RegisterHeardClass("IpcTestWindow");
    ASSERT_TRUE(registered);
    ASSERT_TRUE(win::ipc::Start());
  }
  void TearDown() override {
    for (HWND h : windows_) DestroyWindow(h);
    win::ipc::Stop();
    EXPECT_TRUE(win::WatchedFds().empty());
  }
  HWND Make(const char* title) {
    HWND h = CreateWindow("IpcTestWindow", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, HWND{}, HMENU{},
                          HINSTANCE{}, nullptr);
    windows_.push_back(h);
    return h;
  }
  // Runs the helper and keeps this program's loop turning (the helper's
  // requests are answered by it) until the helper exits; its exit code.
  int RunHelper(std::vector<std::string> args) {
    std::vector<char*> argv;
    std::string exe = IPC_HELPER;
    argv.push_back(exe.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    // The child's exit wakes the loop through a process descriptor.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) win::WatchFd(pidfd, [] {});
    int status = 0;
    bool done = false;
    win::PumpUntil([&] { return done = waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    if (pidfd >= 0) {
      win::UnwatchFd(pidfd);
      close(pidfd);
    }
    if (!done) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  }
  corvan::test::TempSuite suite_;
  std::string dir_;
  std::vector<HWND> windows_;
};

TEST_F(IpcTest, DirectoryAndSocketArePrivate) {
  struct stat st;
  const std::string d = win::ipc::SocketDir();
  ASSERT_EQ(stat(d.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(d.rfind(dir_, 0), 0u) << "without XDG_RUNTIME_DIR it lives in the suite directory";
  chmod(d.c_str(), 0755);
  win::ipc::Stop();
  EXPECT_FALSE(win::ipc::Start()) << "a directory others may enter is refused";
  chmod(d.c_str(), 0700);
  EXPECT_TRUE(win::ipc::Start());
}

TEST_F(IpcTest, SecondProcessFindsTheWindowByTitleAndBringsItToTheTop) {
  HWND first = Make("Kestralis - 10.0.0.1");
  HWND later = Make("Kestralis - 10.0.0.2");
  SetActiveWindow(later);
  ASSERT_NE(GetTopWindow(HWND{}), first);
  EXPECT_EQ(RunHelper({"find", "kestralis - 10.0.0.1"}), 0);
  EXPECT_EQ(GetTopWindow(HWND{}), first);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(RunHelper({"find", "Kestralis - 10.0.0.9"}), 3) << "no such window anywhere";
}

TEST_F(IpcTest, BroadcastFromAnotherProgramReachesEveryTopLevelWindow) {
  Make("one");
  Make("two");
  EXPECT_EQ(RunHelper({"broadcast", "WM_QMTX_DB_CHANGE", "4242"}), 0);
  win::PumpMessages();
  const UINT msg = RegisterWindowMessage("wm_qmtx_db_change");
  ASSERT_EQ(Heard().size(), 2u);
  for (const MSG& m : Heard()) {
    EXPECT_EQ(m.message, msg);
    EXPECT_EQ(m.lParam, 4242);
  }
}

// A name this program keeps local carries a meaning only here (a memory
// handle): the same broadcast from another program is dropped, whatever the
// case of its name, while other names still arrive and a local broadcast
// still reaches this program's own windows.
TEST_F(IpcTest, NameKeptLocalIsDroppedWhenAnotherProgramBroadcastsIt) {
  Make("one");
  win::ipc::KeepLocal("wm_TRAWLData_Live");
  const int dropped = win::ipc::DroppedLocal();
  struct Case {
    const char* name;
    std::size_t heard;
  };
  for (const Case c : {Case{"wm_TRAWLData_Live", 0}, Case{"WM_TRAWLDATA_LIVE", 0}, Case{"WM_QMTX_DB_CHANGE", 1}}) {
    SCOPED_TRACE(c.name);
    Heard().clear();
    RunHelper({"broadcast", c.name, "77"});
    win::PumpMessages();
    EXPECT_EQ(Heard().size(), c.heard);
  }
  EXPECT_EQ(win::ipc::DroppedLocal(), dropped + 2);
  Heard().clear();
  EXPECT_EQ(win::ipc::BroadcastRegisteredMessage("wm_TRAWLData_Live", 5, 0), 0) << "sent to no other program";
  win::PumpMessages();
  ASSERT_EQ(Heard().size(), 1u);
  EXPECT_EQ(Heard()[0].wParam, 5u);
}

TEST_F(IpcTest, ProcessOfAnotherUserIsNotHeard) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to start a process of another user";
  passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  Make("one");
  // Even with the directory and the socket opened to everyone, the peer's
  // credentials keep it out.
  const std::string d = win::ipc::SocketDir();
  const std::string sock = d + std::to_string(getpid()) + ".sock";
  ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
  ASSERT_EQ(chmod(d.c_str(), 0711), 0);
  ASSERT_EQ(chmod(sock.c_str(), 0666), 0);
  const int refused = win::ipc::RefusedPeers();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(5);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) _exit(6);
    const char packet[] = "B\n0\n7\nWM_QMTX_SYSTEM_SHUTDOWN";
    send(fd, packet, sizeof packet - 1, MSG_NOSIGNAL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the child reached the socket";
  win::PumpUntil([&] { return win::ipc::RefusedPeers() > refused; }, 5000);
  EXPECT_EQ(win::ipc::RefusedPeers(), refused + 1);
  win::PumpMessages();
  EXPECT_TRUE(Heard().empty());
  chmod(d.c_str(), 0700);
}

}  // namespace
