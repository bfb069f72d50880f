// The IP transports "TPWIN.DLL", "TPALT.DLL" and "TPNIP.DLL": UDP over IPv4
// on Linux sockets, one implementation registered three times under the
// entry names of each stack (include/transport.h).
//
// A started stack owns a non-blocking socket bound to an ephemeral port,
// watched by the event loop. With traps on, the trap port is one socket
// that every stack started with traps shares: the first such stack binds
// it, the others read from it too (a translator reads traps through
// whichever IP stack it prefers), and it closes with the last of them. When a socket becomes readable the stack takes every datagram that
// waits (one recvmmsg) into a queue of its own and posts one arrival message
// per datagram to the translator window; each read hands out the oldest
// queued datagram. A full queue stops the watch until a read makes room, so
// the kernel's socket buffer holds the rest. Requests go to the agent port.
// Both ports are corvan.ini [Velquist] settings of our own, "AgentPort"
// (default 161) and "TrapPort" (default 162), read at each start. A send
// without a window and with the send tag 1 is a trap: it goes to the trap
// port of the destination, every other send to its agent port. A send is
// queued and the queue goes to the system in one sendmmsg at the end of the
// loop's turn (win::AtEndOfTurn), or at once when it is full: a translator
// that sends many requests in one turn makes one system call, not one per
// datagram. A datagram the system then refuses is told to the sending
// window with transport::kSendRefused and its send tag. A trap is sent at
// once, so that its sender learns of a refusal from the send itself.
// Cancelling a send has nothing to do (a queued datagram goes all the same;
// its answer then matches nothing).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "include/transport.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"

namespace {

constexpr int kDefaultAgentPort = 161;
constexpr int kDefaultTrapPort = 162;
// Datagrams queued per socket.
constexpr std::size_t kQueue = 64;
constexpr std::size_t kDatagram = transport::kReadBuffer;

enum StackId { kWinSock = 0, kNetManage = 1, kNovell = 2 };

struct Datagram {
  std::array<BYTE, kDatagram> bytes;
  std::size_t len;
  bool too_long;  // longer than the buffer: its tail is gone
};

struct Socket {
  int fd = -1;
  bool watched = false;
  std::unique_ptr<std::array<Datagram, kQueue>> queue;
  std::size_t head = 0;
  std::size_t count = 0;
};

// A datagram a send accepted, waiting for the end of the turn.
struct Outgoing {
  std::vector<BYTE> bytes;  // its capacity is kept from one turn to the next
  sockaddr_in to{};
  HWND hwnd;
  DWORD tag = 0;
};
constexpr std::size_t kSendQueue = 64;
// The largest UDP datagram over IPv4.
constexpr std::size_t kMaxDatagram = 65507;

struct Stack {
  const char* tag = "";  // for debug output
  Socket req;            // requests and responses
  std::array<Outgoing, kSendQueue> out;
  std::size_t queued = 0;
  bool trap_user = false;  // started with traps: reads the shared trap port
  HWND hwnd;
  UINT message = 0;
  std::uint16_t agent_port = kDefaultAgentPort;
  std::uint16_t trap_port = kDefaultTrapPort;
  bool up = false;
};

// The trap port, shared by the stacks started with traps; `poster` is the
// one whose window hears of arrivals.
struct TrapPort {
  Socket sock;
  int users = 0;
  Stack* poster = nullptr;
};

TrapPort& Traps() {
  static TrapPort t;
  return t;
}

Stack& TheStack(StackId id) {
  static Stack stacks[3];
  static const bool named = [] {
    stacks[kWinSock].tag = "TPWIN";
    stacks[kNetManage].tag = "TPALT";
    stacks[kNovell].tag = "TPNIP";
    return true;
  }();
  (void)named;
  return stacks[id];
}

void Debug(const Stack& s, const std::string& text) {
  OutputDebugString((std::string(s.tag) + ": " + text + "\n").c_str());
}

// A port setting of corvan.ini [Velquist]; the default when missing or out
// of range.
int PortSetting(const char* key, int def) {
  char dir[1024];
  if (!bGetSuiteDir(HINSTANCE{}, dir, static_cast<int>(sizeof dir))) return def;
  const std::string ini = std::string(dir) + "corvan.ini";
  const int v = static_cast<int>(GetPrivateProfileInt("Velquist", key, def, ini.c_str()));
  return v >= 1 && v <= 65535 ? v : def;
}

UINT ArrivalMessage(StackId id) {
  switch (id) {
    case kWinSock: return RegisterWindowMessage(transport::kWsPacketReceivedName);
    case kNetManage: return transport::kPacketReceived;
    case kNovell: return transport::kIpReceived;
  }
  return 0;
}

// Readable: queue what waits, one arrival message for each. Taken in
// bites of kBite, so that a single datagram does not set up the whole queue.
constexpr std::size_t kBite = 16;

void OnReadable(Stack& s, Socket& sock) {
  for (;;) {
    const std::size_t room = std::min(kQueue - sock.count, kBite);
    if (room == 0) {
      win::UnwatchFd(sock.fd);  // until a read makes room
      sock.watched = false;
      return;
    }
    mmsghdr msgs[kBite];
    iovec iov[kBite];
    for (std::size_t i = 0; i < room; ++i) {
      Datagram& d = (*sock.queue)[(sock.head + sock.count + i) % kQueue];
      iov[i] = iovec{d.bytes.data(), d.bytes.size()};
      msgs[i] = mmsghdr{};
      msgs[i].msg_hdr.msg_iov = &iov[i];
      msgs[i].msg_hdr.msg_iovlen = 1;
    }
    const int n = ::recvmmsg(sock.fd, msgs, static_cast<unsigned>(room), MSG_DONTWAIT, nullptr);
    for (int i = 0; i < n; ++i) {
      Datagram& d = (*sock.queue)[(sock.head + sock.count) % kQueue];
      d.len = msgs[i].msg_len;
      d.too_long = (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
      ++sock.count;
      if (!PostMessage(s.hwnd, s.message, 0, 0)) Debug(s, "the translator window is gone; arrival not posted");
    }
    if (n < static_cast<int>(room)) return;  // the socket is empty
  }
}

void Watch(Stack& s, Socket& sock) {
  if (sock.fd < 0 || sock.watched) return;
  Socket* p = &sock;
  Stack* st = &s;
  sock.watched = win::WatchFd(sock.fd, [st, p] { OnReadable(*st, *p); });
}

void Close(Socket& sock) {
  if (sock.fd >= 0) {
    win::UnwatchFd(sock.fd);
    ::close(sock.fd);
  }
  sock = Socket{};
}

// A non-blocking UDP socket bound to 0.0.0.0:port (0: ephemeral), with its queue.
bool Open(Socket& sock, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return false;
  }
  sock.fd = fd;
  sock.queue = std::make_unique<std::array<Datagram, kQueue>>();
  return true;
}

// The stack gives up its share of the trap port; the last one closes it,
// and when the one that posted arrivals goes, another user takes over.
void LeaveTrapPort(Stack& s);

void Stop(Stack& s) {
  s.queued = 0;  // a stopped stack sends nothing more
  Close(s.req);
  LeaveTrapPort(s);
  s.up = false;
  s.hwnd = HWND{};
}

int Init(StackId id, int traps, HWND hwnd) {
  Stack& s = TheStack(id);
  if (s.up) {
    Debug(s, "already started");
    return -1;
  }
  if (!IsWindow(hwnd)) return -1;
  s.hwnd = hwnd;
  s.message = ArrivalMessage(id);
  s.agent_port = static_cast<std::uint16_t>(PortSetting("AgentPort", kDefaultAgentPort));
  if (!Open(s.req, 0)) {
    Debug(s, std::string("cannot open a UDP socket: ") + std::strerror(errno));
    Stop(s);
    return -1;
  }
  s.trap_port = static_cast<std::uint16_t>(PortSetting("TrapPort", kDefaultTrapPort));
  TrapPort& tp = Traps();
  if (traps == 1 && tp.users == 0) {
    if (!Open(tp.sock, s.trap_port)) {
      Debug(s, "cannot listen on the trap port " + std::to_string(s.trap_port) + ": " + std::strerror(errno));
      Stop(s);
      return -1;
    }
    tp.poster = &s;
  }
  if (traps == 1) {
    ++tp.users;
    s.trap_user = true;
  }
  s.up = true;
  Watch(s, s.req);
  if (tp.poster == &s) Watch(s, tp.sock);
  return 0;
}

void LeaveTrapPort(Stack& s) {
  TrapPort& tp = Traps();
  if (!s.trap_user) return;
  s.trap_user = false;
  if (--tp.users <= 0) {
    Close(tp.sock);
    tp = TrapPort{};
    return;
  }
  if (tp.poster != &s) return;
  if (tp.sock.watched) win::UnwatchFd(tp.sock.fd);
  tp.sock.watched = false;
  tp.poster = nullptr;
  for (StackId id : {kWinSock, kNetManage, kNovell}) {
    Stack& other = TheStack(id);
    if (&other != &s && other.trap_user) {
      tp.poster = &other;
      Watch(other, tp.sock);
      return;
    }
  }
}

void DeInit(StackId id, int /*trap_bit*/) { Stop(TheStack(id)); }

// The queued datagrams to the system: as many per sendmmsg as it takes; one
// it refuses is told to its window and the rest go on.
void Flush(Stack& s) {
  const std::size_t n = s.queued;
  s.queued = 0;
  if (!s.up || s.req.fd < 0) return;
  mmsghdr msgs[kSendQueue];
  iovec iov[kSendQueue];
  for (std::size_t i = 0; i < n; ++i) {
    Outgoing& o = s.out[i];
    iov[i] = iovec{o.bytes.data(), o.bytes.size()};
    msgs[i] = mmsghdr{};
    msgs[i].msg_hdr.msg_name = &o.to;
    msgs[i].msg_hdr.msg_namelen = sizeof o.to;
    msgs[i].msg_hdr.msg_iov = &iov[i];
    msgs[i].msg_hdr.msg_iovlen = 1;
  }
  std::size_t at = 0;
  while (at < n) {
    const int sent = ::sendmmsg(s.req.fd, msgs + at, static_cast<unsigned>(n - at), MSG_DONTWAIT);
    if (sent > 0) {
      at += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    // The first of the rest is refused (sendmmsg tells of a failure only
    // when it is the first datagram of the call).
    const Outgoing& o = s.out[at];
    Debug(s, std::string("a datagram was refused: ") + std::strerror(errno));
    const HWND to = o.hwnd ? o.hwnd : s.hwnd;
    if (!PostMessage(to, transport::kSendRefused, 0, static_cast<LPARAM>(o.tag)))
      Debug(s, "the sending window is gone; refusal not told");
    ++at;
  }
}

int Send(StackId id, HWND hwnd, DWORD tag, const BYTE* data, int len, const BYTE* ip4) {
  Stack& s = TheStack(id);
  if (!s.up || !data || len < 0 || !ip4 || static_cast<std::size_t>(len) > kMaxDatagram) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  std::memcpy(&a.sin_addr.s_addr, ip4, 4);  // the body is in network order already
  // A trap goes without a window and with the send tag 1, at once.
  if (!hwnd && tag == 1) {
    a.sin_port = htons(s.trap_port);
    const ssize_t n = ::sendto(s.req.fd, data, static_cast<std::size_t>(len), MSG_DONTWAIT,
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
    return n == len ? 0 : -1;
  }
  a.sin_port = htons(s.agent_port);
  if (s.queued == kSendQueue) Flush(s);
  Outgoing& o = s.out[s.queued++];
  o.bytes.assign(data, data + len);
  o.to = a;
  o.hwnd = hwnd;
  o.tag = tag;
  if (s.queued == 1) win::AtEndOfTurn(&s, [st = &s] { Flush(*st); });
  return 0;
}

// The oldest queued datagram of the mode's socket into buf; one longer than
// the buffer is dropped (its tail is gone).
int Read(StackId id, int mode, BYTE* buf, int size) {
  Stack& s = TheStack(id);
  if (!s.up || !buf || size <= 0) return -1;
  const bool trap = mode == transport::kModeTrap;
  if (trap && !s.trap_user) return -1;
  TrapPort& tp = Traps();
  Socket& sock = trap ? tp.sock : s.req;
  if (sock.fd < 0 || sock.count == 0) return -1;
  const Datagram& d = (*sock.queue)[sock.head];
  sock.head = (sock.head + 1) % kQueue;
  --sock.count;
  // There is room again.
  if (!trap) Watch(s, sock);
  else if (tp.poster) Watch(*tp.poster, sock);
  if (d.too_long || d.len > static_cast<std::size_t>(size)) {
    Debug(s, "a datagram longer than the " + std::to_string(size) + "-byte buffer; dropped");
    return -1;
  }
  std::memcpy(buf, d.bytes.data(), d.len);
  return static_cast<int>(d.len);
}

void Cancel(StackId, HWND, DWORD) {}

template <StackId N>
int InitN(int traps, HWND hwnd) {
  return Init(N, traps, hwnd);
}
template <StackId N>
void DeInitN(int bit) {
  DeInit(N, bit);
}
template <StackId N>
int SendN(HWND hwnd, DWORD tag, const BYTE* data, int len, const BYTE* ip4) {
  return Send(N, hwnd, tag, data, len, ip4);
}
template <StackId N>
int ReadN(HWND, int mode, BYTE* buf, int size) {
  return Read(N, mode, buf, size);
}
int RecvNovell(HWND, int, int mode, BYTE* buf, int size, DWORD) { return Read(kNovell, mode, buf, size); }
template <StackId N>
void CancelN(HWND hwnd, DWORD tag) {
  Cancel(N, hwnd, tag);
}

}  // namespace

namespace suite {

void RegisterTpUdpModules() {
  using win::Export;
  win::RegisterModule(transport::kWinSock,
                      {
                          Export("iInitWinSockDll", static_cast<StackInitFn*>(InitN<kWinSock>)),
                          Export("vDeInitWinSockDll", static_cast<StackDeInitFn*>(DeInitN<kWinSock>)),
                          Export("iSendWinSockData", static_cast<IpSendFn*>(SendN<kWinSock>)),
                          Export("iReadWinSockData", static_cast<IpReadFn*>(ReadN<kWinSock>)),
                          Export("vCancelWSSendReq", static_cast<CancelSendFn*>(CancelN<kWinSock>)),
                      });
  win::RegisterModule(transport::kNetManage,
                      {
                          Export("iInitTpaltDLL", static_cast<StackInitFn*>(InitN<kNetManage>)),
                          Export("vDeInitTpaltDLL", static_cast<StackDeInitFn*>(DeInitN<kNetManage>)),
                          Export("iSendTpaltData", static_cast<IpSendFn*>(SendN<kNetManage>)),
                          Export("iReadTpaltData", static_cast<IpReadFn*>(ReadN<kNetManage>)),
                          Export("vCancelNMIPSendReq", static_cast<CancelSendFn*>(CancelN<kNetManage>)),
                      });
  win::RegisterModule(transport::kNovellIp,
                      {
                          Export("iInitNovellIPDLL", static_cast<StackInitFn*>(InitN<kNovell>)),
                          Export("vDeInitNovellIPDLL", static_cast<StackDeInitFn*>(DeInitN<kNovell>)),
                          Export("iSendNovellIPData", static_cast<IpSendFn*>(SendN<kNovell>)),
                          Export("iRecvNovellIPData", static_cast<NovellRecvFn*>(RecvNovell)),
                          Export("vCancelNVIPSendReq", static_cast<CancelSendFn*>(CancelN<kNovell>)),
                      });
}

}  // namespace suite
