// Test helpers of the translator tests: a suite directory of the test's own
// (corvan.ini, rondel.tpl), a reply window that records WM_XLTR_REPLY,
// request blocks, the stand-in IP stack (fakestack.h), a UDP responder of
// the test's own on loopback, and the checks that a test left nothing
// behind (blocks, descriptors, timers, loaded modules, windows).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/corvan.h"
#include "include/transport.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "platform/snmpv1/pdu.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"
#include "tests/snmp/fakestack.h"

namespace xltrtest {

// ---- Replies -----------------------------------------------------------------------

struct Reply {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  HGLOBAL block;
};

inline std::vector<Reply>& Replies() {
  static std::vector<Reply> r;
  return r;
}

inline LRESULT ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_XLTR_REPLY) {
    Replies().push_back({h, m, w, HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))}});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

inline HWND MakeReplyWindow() {
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = ReplyProc;
    wc.lpszClassName = "XltrTestReply";
    return RegisterClass(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindow("XltrTestReply", "replies", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
}

// Frees a reply block with the blocks it owns (its template copy, its data block).
inline void FreeBlock(HGLOBAL h) {
  if (BYTE* p = static_cast<BYTE*>(GlobalLock(h))) {
    auto r = XLTRREQ::Over(p, GlobalSize(h));
    HGLOBAL t = r ? r->TemplateHandle() : HGLOBAL{};
    HGLOBAL d = r ? r->DataHandle() : HGLOBAL{};
    GlobalUnlock(h);
    if (t) GlobalFree(t);
    if (d) GlobalFree(d);
  }
  GlobalFree(h);
}

// ---- Request blocks -----------------------------------------------------------------

struct BlockPlan {
  WORD service = 1;
  HWND reply;
  WORD tag = 1;
  WORD timeout_ms = 0;  // the network default: a reply on the third tick
  bool has_data = true;
  WORD cb_data = 256;
  const char* dest = "127.0.0.1";
  const char* community = "public";
  Bytes request_part;      // behind the header (an inline template too)
  Bytes data;              // the start of the data area
  bool long_form = false;
  HGLOBAL htemplate;
  HGLOBAL hdata;           // a separate data block
  WORD kind = 1;
};

inline HGLOBAL MakeBlock(const BlockPlan& s) {
  const std::size_t header = s.long_form ? xltrreq::kLongHeader : xltrreq::kShortHeader;
  const std::size_t size = header + s.request_part.size() + (s.has_data ? s.cb_data : 0);
  HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(size));
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  p[0] = s.long_form ? 0x00 : xltrreq::kShortFormat;
  auto r = XLTRREQ::Over(p, size);
  r->SetReplyWindow(s.reply);
  r->SetTag(s.tag);
  r->SetService(s.service);
  r->SetTemplateHandle(s.htemplate);
  r->SetDataHandle(s.hdata);
  r->SetKind(s.kind);
  r->SetTimeout(s.timeout_ms);
  r->SetHasData(s.has_data ? 1 : 0);
  r->SetDataSize(s.cb_data);
  NETADDR a{};
  EXPECT_TRUE(bTextToAddr(&a, s.dest)) << s.dest;
  corvan::WriteAddr(p, xltrreq::addrDest.offset, a);
  r->SetCommunity(s.community);
  std::copy(s.request_part.begin(), s.request_part.end(), p + header);
  if (s.has_data) std::copy(s.data.begin(), s.data.end(), p + header + s.request_part.size());
  GlobalUnlock(h);
  return h;
}

// A locked view of a reply block for the duration of a check.
class View {
 public:
  explicit View(HGLOBAL h) : lock_(h), req_(XLTRREQ::Over(lock_)) {}
  bool ok() const { return req_.has_value(); }
  const XLTRREQ& req() const { return *req_; }
  BYTE status() const { return req_->Status(); }
  // The inline data area (behind the request part that wDataOffset gives).
  const BYTE* data() const { return lock_.data() + req_->HeaderSize() + req_->DataOffset(); }
  std::string text(std::size_t off) const { return reinterpret_cast<const char*>(data() + off); }
  DWORD u32(std::size_t off) const { return le::rd32(data(), off); }
  std::size_t size() const { return lock_.size(); }

 private:
  win::GlobalLockGuard lock_;
  std::optional<XLTRREQ> req_;
};

// ---- A UDP responder of the test's own -------------------------------------------------

class Responder {
 public:
  Responder() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Responder() { ::close(fd_); }
  int port() const { return port_; }

  // The next datagram (waiting at most ms of real time), and who sent it.
  bool Receive(Bytes* out, int ms = 3000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return false;
    out->assign(65536, 0);
    socklen_t len = sizeof peer_;
    ssize_t n = ::recvfrom(fd_, out->data(), out->size(), 0, reinterpret_cast<sockaddr*>(&peer_), &len);
    if (n < 0) return false;
    out->resize(static_cast<std::size_t>(n));
    ++received_;
    return true;
  }
  // Nothing waits in the socket. On loopback a datagram is in the socket as
  // soon as its send returns, so once the sender's messages are pumped (the
  // caller's part) this is the whole answer, with no wait in real time.
  bool Quiet() {
    win::PumpMessages();
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
  }
  void Send(const Bytes& b) {
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_);
  }
  int received() const { return received_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  int received_ = 0;
  sockaddr_in peer_{};
};

// ---- Templates ---------------------------------------------------------------------------

// The rondel.tpl of the tests. Data offsets and sizes matter to the tests.
inline constexpr const char* kTemplates = R"(# the translator tests' service templates
[service 1]
# sysName.0 and sysUpTime.0
header request=get part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.5 type=text data=0 size=64
scalar oid=1.3.6.1.2.1.1.3 type=ticks data=64 size=4

[service 2]
# ifDescr.i and ifSpeed.i of the interface in the request part
header request=get part=4 bindings=2
table oid=1.3.6.1.2.1.2.2.1.2 type=text data=0 size=64
index type=integer data=0 size=4
previous oid=1.3.6.1.2.1.2.2.1.5 type=gauge data=64 size=4

[service 3]
# sysName.0 and an object no agent has
header request=get part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.5 type=text data=0 size=64
scalar oid=1.3.6.1.2.1.1.99 type=text data=64 size=64

[service 4]
# set sysContact.0: the bytes and their length
header request=set part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=octets data=0 size=64
length data=64 size=2

[service 5]
# set sysContact.0 as an INTEGER, the wrong type
header request=set part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=integer data=0 size=4

[service 6]
# snmpInBadCommunityNames.0
header request=get part=0 bindings=1
scalar oid=1.3.6.1.2.1.11.4 type=counter data=0 size=4

[service 7]
# get-next from sysDescr and from sysContact
header request=getnext part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.1 type=text data=0 size=128
scalar oid=1.3.6.1.2.1.1.4 type=text data=128 size=64

[service 8]
# a header that announces no bindings (and a template without objects)
header request=get part=0 bindings=0

[service 9]
# a table walk
header request=walk part=8 bindings=1
walk data=4 size=4 row=4
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4

[service 10]
# sysDescr.0 into a text field of 8 bytes
header request=get part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.1 type=text data=0 size=8

[service 11]
# sysContact.0
header request=get part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=text data=0 size=64
)";

inline const snmp::Oid kSysDescr0{1, 3, 6, 1, 2, 1, 1, 1, 0};
inline const snmp::Oid kSysUpTime0{1, 3, 6, 1, 2, 1, 1, 3, 0};
inline const snmp::Oid kSysContact0{1, 3, 6, 1, 2, 1, 1, 4, 0};
inline const snmp::Oid kSysName0{1, 3, 6, 1, 2, 1, 1, 5, 0};

// ---- The fixture -------------------------------------------------------------------------

class XltrFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    std::string tmpl = (std::filesystem::temp_directory_path() / "xltr-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("CORVAN_DIR", dir_.c_str(), 1);
    win::TheNullHost().Reset();
    win::UseManualClock();
    Replies().clear();
    for (const auto& b : win::GlobalBlocks()) before_.insert(b.handle.raw());
    reply_ = MakeReplyWindow();
  }

  void TearDown() override {
    iXltrDestroy();
    std::set<WORD> freed;
    for (const Reply& r : Replies())
      if (freed.insert(r.block.raw()).second) FreeBlock(r.block);
    Replies().clear();
    for (HGLOBAL h : mine_)
      if (!freed.count(h.raw()) && GlobalFlags(h) != GMEM_INVALID_HANDLE) FreeBlock(h);
    mine_.clear();
    DestroyWindow(reply_);
    win::PumpMessages();
    std::vector<win::BlockInfo> left;
    for (const auto& b : win::GlobalBlocks())
      if (!before_.count(b.handle.raw())) left.push_back(b);
    EXPECT_TRUE(left.empty()) << "blocks left:\n" << win::GlobalLeakReport(left);
    EXPECT_TRUE(win::WatchedFds().empty()) << "descriptors still watched";
    EXPECT_EQ(win::WindowTimerCount(), 0u);
    for (const char* m : {transport::kSerLink, transport::kWinSock, transport::kNetManage, transport::kNovellIp,
                          transport::kIpx, "RONDEL.DLL"})
      EXPECT_EQ(GetModuleUsage(GetModuleHandle(m)), 0) << m << " still loaded";
    EXPECT_FALSE(FindWindow(nullptr, kXltrTitle)) << "a translator window is left";
    win::UseRealClock();
    for (const char* m : {transport::kSerLink, transport::kWinSock, transport::kNetManage, transport::kNovellIp,
                          transport::kIpx, "RONDEL.DLL"})
      win::SetModuleMissing(m, false);
    suite::RegisterBuiltinModules();
    ::unsetenv("CORVAN_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name) << text;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // corvan.ini with a [Velquist] section of these lines.
  void WriteIni(const std::string& velquist_lines) { WriteFile("corvan.ini", "[Velquist]\n" + velquist_lines); }
  // The usual: IP over WinSock to the agent port.
  void WriteIpIni(int agent_port, const std::string& more = "") {
    WriteIni("Protocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(agent_port) + "\n" + more);
  }

  int Start(int traps = 0) {
    return iXltrInit(HINSTANCE{}, reply_, "XltrTestClass", nullptr, traps, 0, &xltr_, HGLOBAL{});
  }

  // A block that the fixture frees at the end unless a reply carried it.
  HGLOBAL Make(const BlockPlan& s) {
    HGLOBAL h = MakeBlock(s);
    mine_.push_back(h);
    return h;
  }

  BlockPlan Plan(WORD service, WORD tag = 1) {
    BlockPlan s;
    s.service = service;
    s.reply = reply_;
    s.tag = tag;
    return s;
  }

  // Submits and waits (real time, bounded) for the reply; the reply block.
  HGLOBAL Ask(HGLOBAL block, int ms = 5000) {
    const std::size_t n = Replies().size();
    EXPECT_EQ(iXltrSubmit(block), 0);
    if (!win::PumpUntil([&] { return Replies().size() > n; }, ms)) return HGLOBAL{};
    return Replies().back().block;
  }

  // Advances the manual clock tick by tick until a reply comes; the number of
  // ticks it took (0 when none came within `max`).
  int TicksUntilReply(int max) {
    const std::size_t n = Replies().size();
    for (int t = 1; t <= max; ++t) {
      win::AdvanceClock(kXltrTickMs);
      if (Replies().size() > n) return t;
    }
    return 0;
  }

  const std::vector<win::ShownBox> Boxes() {
    const auto& b = win::TheNullHost().Boxes();
    return {b.begin(), b.end()};
  }

  std::string dir_;
  HWND reply_;
  HWND xltr_;
  std::set<WORD> before_;
  std::vector<HGLOBAL> mine_;
};

// A GetResponse to the request in `request` (as sent), with these bindings
// and error; built by the test's own code, so a responder can craft any reply.
struct Answer {
  std::vector<std::pair<snmp::Oid, snmp::Value>> binds;
  std::int32_t status = 0;
  std::int32_t index = 0;
  std::int64_t id_delta = 0;
};

inline Bytes BuildResponse(const Bytes& request, const Answer& a) {
  snmp::Message m;
  EXPECT_EQ(m.Decode(request), snmp::Err::Ok);
  snmp::MessageBuilder b;
  EXPECT_EQ(b.Start(snmp::PduType::GetResponse, m.community_text(),
                    static_cast<std::uint32_t>(m.request_id + a.id_delta)),
            snmp::Err::Ok);
  b.SetError(a.status, a.index);
  for (const auto& [oid, v] : a.binds) {
    switch (v.tag) {
      case snmp::tag::kInteger: b.AddInteger(oid, static_cast<std::int32_t>(v.num)); break;
      case snmp::tag::kCounter:
      case snmp::tag::kGauge:
      case snmp::tag::kTimeTicks: b.AddUnsigned(oid, v.tag, static_cast<std::uint32_t>(v.num)); break;
      case snmp::tag::kNull: b.AddNull(oid); break;
      case snmp::tag::kOid: b.AddOid(oid, v.oid); break;
      default: b.AddOctets(oid, v.tag, v.bytes); break;
    }
  }
  return b.Encode();
}

inline snmp::Value Text(const std::string& s) {
  static std::deque<std::string> keep;  // the views must outlive the value
  keep.push_back(s);
  snmp::Value v;
  v.tag = snmp::tag::kOctetString;
  v.bytes = std::span<const BYTE>(reinterpret_cast<const BYTE*>(keep.back().data()), keep.back().size());
  return v;
}
inline snmp::Value Num(BYTE tag, std::int64_t n) {
  snmp::Value v;
  v.tag = tag;
  v.num = n;
  return v;
}

}  // namespace xltrtest
