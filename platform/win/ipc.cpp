// Cross-program messages over per-user local sockets. See platform/win/ipc.h.
//
// Wire format: one SOCK_SEQPACKET packet per request, fields separated by
// '\n', the last field free text:
//   "B\n<wParam>\n<lParam>\n<name>"          broadcast a registered message
//   "F\n<has class 0|1>\n<class>\n<title>"   find a top-level window; the
//                                            answer is its handle in decimal, 0 none
//   "T\n<handle>"                            bring that window to the top
#include "platform/win/ipc.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/atom.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/paths.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace win::ipc {
namespace {

constexpr int kAnswerWaitMs = 1000;  // a local peer answers at once; a hung one is passed over
constexpr const char* kProxyClass = "CorvanRemoteWindow";

struct State {
  // -1 stands for not listening. Start, Stop and Listening all decide by this field alone, so it
  // must change together with the socket.
  int listen_fd = -1;
  std::string path;
  int refused = 0;
  int dropped_local = 0;
  std::vector<std::string> local_names;
  // Keyed by process id and the handle in that process, so finding the same window twice yields
  // one proxy. An entry may outlive its window, hence the IsWindow checks before use.
  std::map<std::pair<int, WORD>, HWND> proxies;
};
State& S() {
  static State s;
  return s;
}

bool SameText(const std::string& a, const char* b) {
  // Equal lengths let the loop index b without running past its terminator.
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Creates the directory and checks it: ours, and no one else may enter.
bool EnsureDir(std::string* dir) {
  *dir = SocketDir();
  // mkdir makes one level only, so the suite directory, parent of the fallback path, has to exist
  // first.
  if (!std::getenv("XDG_RUNTIME_DIR") || !*std::getenv("XDG_RUNTIME_DIR")) {
    if (!EnsureSuiteDir()) return false;
  }
  // The slash has to go: with it, lstat would follow a symbolic link instead of reporting the link
  // itself.
  const std::string d = dir->substr(0, dir->size() - 1);
  if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(d.c_str(), &st) != 0) return false;
  // A directory that was already there passes mkdir as EEXIST and is judged here: mode 0700 & 077
  // is 0 and passes, 0750 & 077 is 050 and is refused.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool PeerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

// Cuts at the first fields - 1 newlines and leaves later ones in the last piece: "F\n0\n\nA\nB"
// with 4 gives "F", "0", "" and "A\nB". Too few newlines give a shorter vector, so callers check
// its size.
std::vector<std::string> Split(const std::string& s, std::size_t fields) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (out.size() + 1 < fields) {
    const std::size_t nl = s.find('\n', pos);
    if (nl == std::string::npos) break;
    out.push_back(s.substr(pos, nl - pos));
    pos = nl + 1;
  }
  out.push_back(s.substr(pos));
  return out;
}

// A local top-level window by class and title (this program only).
HWND FindLocal(const char* class_name, const char* title) {
  for (HWND h : TopLevelWindows()) {
    char text[256];
    GetWindowText(h, text, sizeof text);
    if (title && !SameText(text, title)) continue;
    if (class_name) {
      char cls[256];
      GetClassName(h, cls, sizeof cls);
      if (!SameText(cls, class_name)) continue;
    }
    // A proxy carries the title it was searched by and could match too, but a "T" request for its
    // handle would be refused, so only windows that really live here are answered.
    if (IsRemoteWindow(h)) continue;
    return h;
  }
  return HWND{};
}

void OnConnection(int conn) {
  char buf[1024];
  const ssize_t n = ::recv(conn, buf, sizeof buf, MSG_DONTWAIT);
  // The watch stays in place, so the loop calls again when the packet arrives. In every other
  // case, a closed peer (0) included, the connection ends after this one call.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // not there yet
  if (n > 0) {
    // A broadcaster does not wait for the answer and may have closed its end; MSG_NOSIGNAL turns
    // that into a failed send instead of a fatal SIGPIPE.
    const std::string answer = detail::HandlePacket(std::string(buf, static_cast<std::size_t>(n)));
    ::send(conn, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  // Unwatched before the close, because the next accept may reuse the same descriptor number.
  UnwatchFd(conn);
  ::close(conn);
}

void OnAccept() {
  // One wake-up can stand for several waiting connections, so it accepts until none is left. This
  // ends only because the listening socket is non-blocking.
  for (;;) {
    const int conn = ::accept4(S().listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (conn < 0) return;
    if (!PeerIsUs(conn)) {
      ++S().refused;
      ::close(conn);
      continue;
    }
    WatchFd(conn, [conn] { OnConnection(conn); });
  }
}

// Sends one packet to the program listening at `path`; the answer when
// `want_answer`. nullopt when it cannot be reached (a stale socket file of
// ours is removed).
std::optional<std::string> Ask(const std::string& path, const std::string& packet, bool want_answer) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return std::nullopt;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // Saved at once, since close may overwrite errno.
    const int e = errno;
    ::close(fd);
    struct stat st;
    // These errors mean nobody listens there, as after a program that ended without Stop. Any
    // other error leaves the file alone, because its owner may still be running.
    if ((e == ECONNREFUSED || e == ENOENT) && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlink(path.c_str());
    return std::nullopt;
  }
  // The peer is checked before anything is sent, so the packet's text does not reach another
  // user's process.
  if (!PeerIsUs(fd) || ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size())) {
    ::close(fd);
    return std::nullopt;
  }
  // Stays empty when no answer is wanted or none comes in time. That still differs from nullopt:
  // the packet was delivered, which is what a broadcast counts.
  std::string answer;
  if (want_answer) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kAnswerWaitMs) == 1) {
      char buf[64];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n > 0) answer.assign(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

struct Peer {
  int pid;
  std::string path;
};

std::vector<Peer> Peers() {
  std::vector<Peer> out;
  std::string dir;
  // Run here as well as in Start, so that a program that only broadcasts gets the same directory
  // checks.
  if (!EnsureDir(&dir)) return out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    // The number must be followed by exactly ".sock": "4321.sock" is taken, "12a.sock" leaves
    // "a.sock" and is skipped. Our own socket is left out, as local windows are served directly.
    if (pid <= 0 || std::string(end) != ".sock" || pid == ::getpid()) continue;
    out.push_back({static_cast<int>(pid), dir + name});
  }
  ::closedir(d);
  return out;
}

struct ProxyData : WindowData {
  int pid = 0;
  WORD remote = 0;
  std::string path;
};

LRESULT ProxyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WINDOWPOSCHANGING && lParam) {
    const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
    // Only a real move to the top is passed on. Waiting for the answer gives the other program
    // time to act before the local change continues, for at most kAnswerWaitMs.
    if (!(wp->flags & SWP_NOZORDER) && wp->hwndInsertAfter == HWND_TOP)
      if (auto* d = WindowDataOf<ProxyData>(hwnd)) Ask(d->path, "T\n" + std::to_string(d->remote), true);
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND ProxyFor(const Peer& peer, WORD remote, const char* title) {
  auto& m = S().proxies;
  auto it = m.find({peer.pid, remote});
  if (it != m.end() && IsWindow(it->second)) return it->second;
  // Registered once, on the first proxy; the result is kept, so a failure is not retried.
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = ProxyProc;
    wc.lpszClassName = kProxyClass;
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return HWND{};
  HWND h = CreateWindow(kProxyClass, title, 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  if (!h) return h;
  auto data = std::make_unique<ProxyData>();
  data->pid = peer.pid;
  data->remote = remote;
  data->path = peer.path;
  // Attached only after CreateWindow returns, so messages sent during creation find no ProxyData
  // and cause no request to the other program.
  SetWindowData(h, std::move(data));
  m[{peer.pid, remote}] = h;
  return h;
}

}  // namespace

std::string SocketDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return std::string(xdg) + "/corvan-ipc/";
  return SuiteDir() + "ipc/";
}

bool Start() {
  State& s = S();
  if (s.listen_fd >= 0) return true;
  std::string dir;
  if (!EnsureDir(&dir)) return false;
  const std::string path = dir + std::to_string(::getpid()) + ".sock";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  ::unlink(path.c_str());
  // bind fails on an existing path, which is why a file left under the same process id is removed
  // first. The mode is set before listen, while connections are still refused.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::chmod(path.c_str(), 0600) != 0 ||
      ::listen(fd, 16) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  // Stored only once every step has succeeded, so a failed Start leaves the state untouched and
  // can be called again.
  s.listen_fd = fd;
  s.path = path;
  WatchFd(fd, OnAccept);
  return true;
}

void Stop() {
  State& s = S();
  if (s.listen_fd < 0) return;
  UnwatchFd(s.listen_fd);
  ::close(s.listen_fd);
  ::unlink(s.path.c_str());
  s.listen_fd = -1;
  s.path.clear();
  // Taken out of the state first, so that anything DestroyWindow sets off cannot change the map
  // while it is being walked.
  auto proxies = std::move(s.proxies);
  s.proxies.clear();
  for (auto& [key, h] : proxies)
    if (IsWindow(h)) DestroyWindow(h);
}

bool Listening() { return S().listen_fd >= 0; }

int BroadcastRegisteredMessage(const char* name, WPARAM wParam, LPARAM lParam) {
  if (!name || !*name || std::strchr(name, '\n')) return -1;
  const UINT msg = RegisterWindowMessage(name);
  if (!msg) return -1;
  PostMessage(HWND_BROADCAST, msg, wParam, lParam);
  if (IsKeptLocal(name)) return 0;
  // The name travels instead of msg, whose number holds only in this program. wParam goes unsigned
  // and lParam signed, matching the parsing in HandlePacket: an lParam of -1 is sent as "-1".
  const std::string packet =
      "B\n" + std::to_string(static_cast<unsigned long long>(wParam)) + "\n" +
      std::to_string(static_cast<long long>(lParam)) + "\n" + name;
  // Counts packets delivered, not acted on: a program that drops the name as kept local is still
  // counted.
  int reached = 0;
  for (const Peer& p : Peers())
    if (Ask(p.path, packet, false)) ++reached;
  return reached;
}

void KeepLocal(const char* name) {
  if (!name || !*name || IsKeptLocal(name)) return;
  S().local_names.emplace_back(name);
}

bool IsKeptLocal(const char* name) {
  if (!name) return false;
  for (const std::string& n : S().local_names)
    if (SameText(n, name)) return true;
  return false;
}

int DroppedLocal() { return S().dropped_local; }

bool IsRemoteWindow(HWND hwnd, int* pid) {
  auto* d = WindowDataOf<ProxyData>(hwnd);
  if (d && pid) *pid = d->pid;
  return d != nullptr;
}

int RefusedPeers() { return S().refused; }

namespace detail {

// The first byte picks the request and the field count is checked before any field is used. "0"
// answers whatever is malformed, refused or not found.
std::string HandlePacket(const std::string& packet) {
  if (packet.empty()) return "0";
  if (packet[0] == 'B') {
    auto f = Split(packet, 4);
    if (f.size() != 4 || f[3].empty()) return "0";
    if (IsKeptLocal(f[3].c_str())) {
      ++S().dropped_local;
      return "0";
    }
    const UINT msg = RegisterWindowMessage(f[3].c_str());
    if (!msg) return "0";
    PostMessage(HWND_BROADCAST, msg, static_cast<WPARAM>(std::strtoull(f[1].c_str(), nullptr, 10)),
                static_cast<LPARAM>(std::strtoll(f[2].c_str(), nullptr, 10)));
    return "1";
  }
  if (packet[0] == 'F') {
    auto f = Split(packet, 4);
    if (f.size() != 4) return "0";
    // The flag tells "any class" from a class given as empty text, which look alike in the class
    // field.
    HWND h = FindLocal(f[1] == "1" ? f[2].c_str() : nullptr, f[3].c_str());
    return std::to_string(h.raw());
  }
  if (packet[0] == 'T') {
    auto f = Split(packet, 2);
    if (f.size() != 2) return "0";
    const HWND h{static_cast<WORD>(std::strtoul(f[1].c_str(), nullptr, 10))};
    // Only this program's own top-level windows qualify. Raising a proxy here would send the
    // request on to yet another program.
    if (!IsWindow(h) || GetParent(h) || IsRemoteWindow(h)) return "0";
    BringWindowToTop(h);
    SetActiveWindow(h);
    return "1";
  }
  return "0";
}

HWND FindWindowElsewhere(const char* class_name, const char* title) {
  if (!Listening() || !title) return HWND{};
  // A newline here would end the class field early and shift the rest into the title. The title is
  // the last field, so it may hold newlines.
  if (class_name && std::strchr(class_name, '\n')) return HWND{};
  const std::string packet =
      std::string("F\n") + (class_name ? "1" : "0") + "\n" + (class_name ? class_name : "") + "\n" + title;
  for (const Peer& p : Peers()) {
    auto answer = Ask(p.path, packet, true);
    if (!answer) continue;
    const unsigned long v = std::strtoul(answer->c_str(), nullptr, 10);
    // Handles are 16 bits wide and 0 means none. Without the upper limit the cast below would turn
    // 65537 into handle 1.
    if (v == 0 || v > 0xFFFF) continue;
    return ProxyFor(p, static_cast<WORD>(v), title);
  }
  return HWND{};
}

}  // namespace detail
}  // namespace win::ipc
