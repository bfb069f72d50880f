// The transport modules: the three UDP stacks against a socket of the
// test's own on loopback (arrival messages, one datagram per read, the
// buffer limit, the trap port, start and stop), the IPX stand-in that
// cannot start, and the serial link's out-of-band list in corvan.ini.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/transport.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

namespace {

using Bytes = std::vector<BYTE>;

// A UDP socket on 127.0.0.1 that plays the agent.
class Peer {
 public:
  explicit Peer(int port = 0) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Peer() { ::close(fd_); }
  int port() const { return port_; }
  bool Receive(Bytes* out) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1) return false;
    out->assign(4096, 0);
    socklen_t len = sizeof from_;
    ssize_t n = ::recvfrom(fd_, out->data(), out->size(), 0, reinterpret_cast<sockaddr*>(&from_), &len);
    out->resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return n >= 0;
  }
  // Nothing waits: on loopback a datagram is in the socket once its send returns.
  bool Quiet() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  void Reply(const Bytes& b) { ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from_), sizeof from_); }
  void SendTo(int port, const Bytes& b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool bound_ = false;
  sockaddr_in from_{};
};

std::vector<UINT> g_arrivals;
std::vector<LPARAM> g_refused;  // the send tags of transport::kSendRefused

LRESULT ArrivalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == transport::kSendRefused) {
    g_refused.push_back(l);
    return 0;
  }
  if (m >= WM_USER) {
    g_arrivals.push_back(m);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class Transports : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    std::string tmpl = (std::filesystem::temp_directory_path() / "tp-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("CORVAN_DIR", dir_.c_str(), 1);
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = ArrivalProc;
      wc.lpszClassName = "TpTestWnd";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    hwnd_ = CreateWindow("TpTestWnd", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    g_arrivals.clear();
    g_refused.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    win::PumpMessages();
    EXPECT_TRUE(win::WatchedFds().empty());
    ::unsetenv("CORVAN_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void WriteIni(const std::string& lines) { std::ofstream(dir_ + "/corvan.ini") << "[Velquist]\n" << lines; }
  // Pumps until n arrival messages came (bounded real time).
  bool Arrivals(std::size_t n) {
    return win::PumpUntil([&] { return g_arrivals.size() >= n; }, 3000);
  }

  std::string dir_;
  HWND hwnd_;
};

struct StackNames {
  const char* module;
  const char* init;
  const char* deinit;
  const char* send;
  const char* read;
  bool novell;
  UINT message;  // 0: the registered WM_XLTR_WS_PKTRCVD
};

const StackNames kStacks[] = {
    {transport::kWinSock, "iInitWinSockDll", "vDeInitWinSockDll", "iSendWinSockData", "iReadWinSockData", false, 0},
    {transport::kNetManage, "iInitTpaltDLL", "vDeInitTpaltDLL", "iSendTpaltData", "iReadTpaltData", false,
     transport::kPacketReceived},
    {transport::kNovellIp, "iInitNovellIPDLL", "vDeInitNovellIPDLL", "iSendNovellIPData", "iRecvNovellIPData", true,
     transport::kIpReceived},
};

// The entries of one stack, with reads of either form behind one call.
struct StackApi {
  HINSTANCE lib;
  StackInitFn* init = nullptr;
  StackDeInitFn* deinit = nullptr;
  IpSendFn* send = nullptr;
  IpReadFn* read = nullptr;
  NovellRecvFn* recv = nullptr;
  int Read(HWND h, int mode, BYTE* buf, int size) { return read ? read(h, mode, buf, size) : recv(h, 0, mode, buf, size, 0); }
};

StackApi Load(const StackNames& n) {
  StackApi a;
  a.lib = LoadLibrary(n.module);
  a.init = win::GetProc<StackInitFn>(a.lib, n.init);
  a.deinit = win::GetProc<StackDeInitFn>(a.lib, n.deinit);
  a.send = win::GetProc<IpSendFn>(a.lib, n.send);
  if (n.novell)
    a.recv = win::GetProc<NovellRecvFn>(a.lib, n.read);
  else
    a.read = win::GetProc<IpReadFn>(a.lib, n.read);
  return a;
}

TEST_F(Transports, UdpStacksTalkToTheAgentPort) {
  for (const StackNames& n : kStacks) {
    SCOPED_TRACE(n.module);
    g_arrivals.clear();
    Peer agent;
    WriteIni("AgentPort=" + std::to_string(agent.port()) + "\n");
    StackApi s = Load(n);
    ASSERT_TRUE(s.init && s.deinit && s.send && (s.read || s.recv));
    ASSERT_EQ(s.init(0, hwnd_), 0);
    EXPECT_EQ(s.init(0, hwnd_), -1) << "started already";
    EXPECT_EQ(win::WatchedFds().size(), 1u);

    const BYTE loopback[4] = {127, 0, 0, 1};
    const Bytes hello = {1, 2, 3, 4, 5};
    ASSERT_EQ(s.send(hwnd_, 77, hello.data(), static_cast<int>(hello.size()), loopback), 0);
    win::PumpMessages();  // the end of the turn: the datagram goes
    Bytes got;
    ASSERT_TRUE(agent.Receive(&got));
    EXPECT_EQ(got, hello);

    // Two answers wait: an arrival message for each, a datagram for each read.
    agent.Reply({0xA1});
    agent.Reply({0xB2, 0xB3});
    ASSERT_TRUE(Arrivals(2));
    win::PumpMessages();
    EXPECT_EQ(g_arrivals.size(), 2u);
    EXPECT_EQ(g_arrivals[0], n.message ? n.message : RegisterWindowMessage("WM_XLTR_WS_PKTRCVD"));
    BYTE buf[transport::kReadBuffer];
    EXPECT_EQ(s.Read(hwnd_, transport::kModeTrap, buf, sizeof buf), -1) << "no trap port with traps off";
    ASSERT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0xA1);
    ASSERT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), 2);
    EXPECT_EQ(buf[1], 0xB3);
    EXPECT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), -1) << "nothing left";

    // A datagram longer than the buffer is dropped whole.
    agent.Reply(Bytes(3000, 0x55));
    agent.Reply({0x42});
    ASSERT_TRUE(Arrivals(4));
    EXPECT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), -1);
    EXPECT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), 1);
    EXPECT_EQ(buf[0], 0x42);

    // More than the stack queues: the rest waits in the socket until reads
    // make room, and every datagram is told of and read in order.
    const int many = 150;
    for (int i = 0; i < many; ++i) agent.Reply({static_cast<BYTE>(i)});
    g_arrivals.clear();
    for (int i = 0; i < many; ++i) {
      ASSERT_TRUE(Arrivals(static_cast<std::size_t>(i + 1))) << i;
      ASSERT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), 1) << i;
      ASSERT_EQ(buf[0], static_cast<BYTE>(i));
    }
    win::PumpMessages();
    EXPECT_EQ(g_arrivals.size(), static_cast<std::size_t>(many));
    EXPECT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), -1);

    s.deinit(0);
    EXPECT_TRUE(win::WatchedFds().empty());
    EXPECT_EQ(s.send(hwnd_, 78, hello.data(), 5, loopback), -1) << "stopped";
    EXPECT_EQ(s.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), -1);
    FreeLibrary(s.lib);
  }
}

TEST_F(Transports, TheSendsOfATurnGoTogetherAndARefusalIsTold) {
  Peer agent;
  WriteIni("AgentPort=" + std::to_string(agent.port()) + "\n");
  StackApi s = Load(kStacks[0]);
  ASSERT_EQ(s.init(0, hwnd_), 0);
  const BYTE loopback[4] = {127, 0, 0, 1};
  const BYTE broadcast[4] = {255, 255, 255, 255};  // refused: the socket may not broadcast
  // More than the queue holds, and one the system refuses among them.
  const int many = 70;
  for (int i = 0; i < many; ++i) {
    const Bytes b = {static_cast<BYTE>(i)};
    ASSERT_EQ(s.send(hwnd_, static_cast<DWORD>(1000 + i), b.data(), 1, i == 30 ? broadcast : loopback), 0) << i;
  }
  // The first 64 went when the queue was full; the rest wait for the end
  // of the turn.
  Bytes got;
  for (int i = 0; i < 64; ++i) {
    if (i == 30) continue;
    ASSERT_TRUE(agent.Receive(&got)) << i;
    ASSERT_EQ(got, Bytes{static_cast<BYTE>(i)}) << "in order";
  }
  EXPECT_TRUE(agent.Quiet());
  win::PumpMessages();
  for (int i = 64; i < many; ++i) {
    ASSERT_TRUE(agent.Receive(&got)) << i;
    ASSERT_EQ(got, Bytes{static_cast<BYTE>(i)});
  }
  EXPECT_EQ(g_refused, (std::vector<LPARAM>{1030})) << "the refused one, by its send tag";
  // Too long for UDP: refused by the send itself.
  const Bytes huge(65508, 0);
  EXPECT_EQ(s.send(hwnd_, 1, huge.data(), static_cast<int>(huge.size()), loopback), -1);
  // Queued and then stopped: nothing goes, nothing is told.
  ASSERT_EQ(s.send(hwnd_, 5, loopback, 1, loopback), 0);
  s.deinit(0);
  win::PumpMessages();
  EXPECT_TRUE(agent.Quiet());
  EXPECT_EQ(g_refused.size(), 1u);
  FreeLibrary(s.lib);
}

TEST_F(Transports, TheTrapPort) {
  Peer agent;
  Peer taken;
  const StackApi s = Load(kStacks[0]);
  // A trap port someone else holds: the start fails and leaves nothing open.
  WriteIni("AgentPort=" + std::to_string(agent.port()) + "\nTrapPort=" + std::to_string(taken.port()) + "\n");
  EXPECT_EQ(s.init(1, hwnd_), -1);
  EXPECT_TRUE(win::WatchedFds().empty());
  // A free one: traps arrive there and are read in mode 2.
  int free_port;
  {
    Peer probe;
    free_port = probe.port();
  }
  WriteIni("AgentPort=" + std::to_string(agent.port()) + "\nTrapPort=" + std::to_string(free_port) + "\n");
  ASSERT_EQ(s.init(1, hwnd_), 0);
  EXPECT_EQ(win::WatchedFds().size(), 2u);
  agent.SendTo(free_port, {0xA4, 0x01});
  ASSERT_TRUE(Arrivals(1));
  BYTE buf[transport::kReadBuffer];
  StackApi api = s;
  EXPECT_EQ(api.Read(hwnd_, transport::kModeRequest, buf, sizeof buf), -1);
  ASSERT_EQ(api.Read(hwnd_, transport::kModeTrap, buf, sizeof buf), 2);
  EXPECT_EQ(buf[0], 0xA4);
  s.deinit(transport::kTrapBitIp);
  EXPECT_TRUE(win::WatchedFds().empty());
  // Not a window: no start.
  EXPECT_EQ(s.init(0, HWND{0x7777}), -1);
  FreeLibrary(s.lib);
}

TEST_F(Transports, IpxCannotStartOnLinux) {
  HINSTANCE lib = LoadLibrary(transport::kIpx);
  auto init = win::GetProc<StackInitFn>(lib, "iInitializeIPX");
  auto send = win::GetProc<IpxSendFn>(lib, "iSendIPXData");
  auto recv = win::GetProc<IpxRecvFn>(lib, "iRecvIPXData");
  ASSERT_TRUE(init && send && recv && win::GetProc<StackDeInitFn>(lib, "vDeinitIPX") &&
              win::GetProc<CancelSendFn>(lib, "vCancelIPXSendReq"));
  EXPECT_LT(init(0, hwnd_), 0);
  BYTE body[10] = {}, buf[transport::kReadBuffer];
  EXPECT_LT(send(hwnd_, 1, body, buf, 10), 0);
  EXPECT_LT(recv(hwnd_, 1, buf, body), 0);
  EXPECT_TRUE(win::WatchedFds().empty());
  FreeLibrary(lib);
}

TEST_F(Transports, SerialLinkOutOfBandList) {
  HINSTANCE lib = LoadLibrary(transport::kSerLink);
  auto oob = win::GetProc<IsOutOfBandFn>(lib, "bIsOutOfBand");
  auto write = win::GetProc<AsyncWriteToFn>(lib, "async_writeto");
  ASSERT_TRUE(oob && write && win::GetProc<CancelSendFn>(lib, "vCancelAsyncSendReq"));
  NETADDR a{}, b{}, x{};
  ASSERT_TRUE(bTextToAddr(&a, "127.0.0.5"));
  ASSERT_TRUE(bTextToAddr(&b, "0000ABCD:0000C0FFEE01"));
  ASSERT_TRUE(bTextToAddr(&x, "127.0.0.6"));
  EXPECT_FALSE(oob(&a)) << "no corvan.ini: nothing is out of band";
  suite::SerLinkSettingsChanged();
  WriteIni("OutOfBand= 127.0.0.5 ,junk,, 0000abcd:0000c0ffee01\n");
  EXPECT_TRUE(oob(&a));
  EXPECT_TRUE(oob(&b));
  EXPECT_FALSE(oob(&x));
  EXPECT_FALSE(oob(nullptr));
  WriteIni("OutOfBand=127.0.0.6\n");
  EXPECT_TRUE(oob(&a)) << "the list is kept for a second";
  suite::SerLinkSettingsChanged();
  EXPECT_FALSE(oob(&a));
  EXPECT_TRUE(oob(&x));
  const BYTE data[3] = {1, 2, 3};
  EXPECT_LT(write(hwnd_, 1, data, 3), 0) << "no serial link to send over";
  FreeLibrary(lib);
}

}  // namespace
