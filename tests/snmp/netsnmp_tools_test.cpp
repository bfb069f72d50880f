// Real datagrams from net-snmp's tools: snmpget, snmpset and snmptrap send
// to a listener of ours on loopback; we decode what they send and answer
// the requests with messages we encode, which the tools must accept and
// print.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "tests/common/files.h"
#include "tests/common/udp.h"

// Runs net-snmp's command-line tools as child processes against a UDP socket on loopback and
// checks the SNMPv1 code in both directions. A tool's datagram must decode to what its command
// line asked for, and the get and set tools must accept and print the encoded answer. The Listener
// comes before the Tool, as its port goes into the tool's arguments. Receive keeps the sender's
// address for Reply, so a Reply needs a Receive before it. Wait comes after the Reply, because a
// get or set ends only on an answer or its own time-out.
extern char** environ;

namespace {

using Bytes = std::vector<BYTE>;

// A UDP socket on 127.0.0.1 with a port of the system's choosing.
class Listener {
 public:
  Listener() { fd_ = corvan::test::BindLoopbackUdp(&port_); }
  ~Listener() { close(fd_); }
  int port() const { return port_; }

  // One datagram, waiting at most `ms`; empty when none came.
  Bytes Receive(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // poll answers 0 on a time-out and -1 on an error. Both give the empty result, so that a
    // silent tool fails the test's ASSERT instead of blocking recvfrom for ever.
    if (poll(&p, 1, ms) != 1) return {};
    // The buffer is cut to the bytes that came, so that the size of the result is the size of the
    // datagram and can be compared with the decoder's.
    Bytes buf(2048);
    socklen_t n = sizeof from_;
    ssize_t got = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from_), &n);
    buf.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return buf;
  }
  // Answers the sender of the last datagram.
  void Reply(const Bytes& b) {
    sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&from_), sizeof from_);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  // Written by Receive and read by Reply; all zero until a first datagram has come.
  sockaddr_in from_{};
};

// A net-snmp tool as a child process, its standard output in a pipe, its
// configuration kept away from the user's files.
class Tool {
 public:
  explicit Tool(std::vector<std::string> args) {
    const std::filesystem::path dir = corvan::test::MakeTempDir("corvan-netsnmp-XXXXXX");
    // Without a temporary directory the path is one the destructor knows and does not try to
    // remove.
    conf_ = dir.empty() ? "/nonexistent" : dir.string();
    std::vector<std::string> env = {"SNMPCONFPATH=" + conf_, "SNMP_PERSISTENT_DIR=" + conf_, "MIBS=", "HOME=" + conf_,
                                    "PATH=/usr/bin:/bin"};
    // posix_spawnp wants arrays of char* ended by a null pointer. The pointers lead into the
    // strings of env and args, so neither vector may change before the spawn has returned.
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The write end becomes the child's standard output. Standard error is not redirected, so a
    // tool's complaints do not reach the text that Wait collects.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    // posix_spawnp returns the error number itself, 0 for success. An ASSERT cannot stand in a
    // constructor, since it returns from the function.
    EXPECT_EQ(posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()), 0) << args[0];
    posix_spawn_file_actions_destroy(&fa);
    // The parent's copy of the write end must go: the read in Wait sees the end of the output only
    // when no write end is open any more.
    close(out[1]);
    out_ = out[0];
  }
  // Waits for the tool to end (it always does: its own time-out is 1 s)
  // and answers its exit status; *text gets what it printed.
  int Wait(std::string* text) {
    // The output is read to its end before waitpid. The other way round, a tool that prints more
    // than the pipe holds would block in its write and never end.
    char buf[512];
    ssize_t n;
    while ((n = read(out_, buf, sizeof buf)) > 0) text->append(buf, static_cast<std::size_t>(n));
    close(out_);
    out_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // With pid_ and out_ back at -1 the destructor neither kills nor closes a second time; the
    // numbers may belong to something else by then.
    pid_ = -1;
    // A tool ended by a signal has no exit status and gives -1, which fails a comparison with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The configuration directory goes with what the tool wrote into it, also
  // when a test ends early; a tool not waited for is ended first.
  ~Tool() {
    // Still positive only when Wait did not run, as after a failed ASSERT. waitpid reaps the
    // killed child, and only then is the directory it may have been writing to removed.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    // With an error_code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (conf_ != "/nonexistent") std::filesystem::remove_all(conf_, ec);
  }
  // A copy would end the same child, close the same pipe and remove the same directory again.
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string conf_;
};

std::string Target(const Listener& l) { return "udp:127.0.0.1:" + std::to_string(l.port()); }
std::string Text(std::span<const BYTE> b) { return {b.begin(), b.end()}; }

TEST(NetSnmpTools, SnmpgetRequestDecodesAndOurResponseIsPrinted) {
  Listener l;
  // One second of time-out (-t 1) and no retries (-r 0): the answer has to be sent within that
  // second. -Oqv prints the values without their names.
  Tool get({"snmpget", "-v1", "-c", "public", "-t", "1", "-r", "0", "-Oqv", Target(l), "1.3.6.1.2.1.1.5.0",
            "1.3.6.1.2.1.1.3.0"});
  Bytes wire = l.Receive(5000);
  ASSERT_FALSE(wire.empty()) << "snmpget sent nothing";
  snmp::Message m;
  ASSERT_EQ(m.Decode(wire), snmp::Err::Ok);
  // The length the decoder found in the encoding must cover the whole datagram, with no bytes left
  // over.
  EXPECT_EQ(m.size(), wire.size());
  EXPECT_EQ(m.type, snmp::PduType::GetRequest);
  EXPECT_EQ(m.community_text(), "public");
  ASSERT_EQ(m.bindings().size(), 2u);
  EXPECT_EQ(snmp::OidToText(m.bindings()[0].name), "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(snmp::OidToText(m.bindings()[1].name), "1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(m.bindings()[0].value.tag, snmp::tag::kNull);

  snmp::MessageBuilder b;
  // The answer carries the request's own id; the tool would not match it to its request otherwise.
  ASSERT_EQ(b.Start(snmp::PduType::GetResponse, "public", m.request_id), snmp::Err::Ok);
  const std::string name = "corvan-switch-1";
  ASSERT_EQ(b.AddOctets(m.bindings()[0].name, snmp::tag::kOctetString,
                        std::span<const BYTE>(reinterpret_cast<const BYTE*>(name.data()), name.size())),
            snmp::Err::Ok);
  // TimeTicks are hundredths of a second: 4242 is 42 seconds and 42 hundredths, printed as
  // 0:0:00:42.42.
  ASSERT_EQ(b.AddUnsigned(m.bindings()[1].name, snmp::tag::kTimeTicks, 4242), snmp::Err::Ok);
  l.Reply(b.Encode());
  std::string out;
  EXPECT_EQ(get.Wait(&out), 0) << out;
  EXPECT_NE(out.find(name), std::string::npos) << out;
  EXPECT_NE(out.find("0:0:00:42.42"), std::string::npos) << out;
}

TEST(NetSnmpTools, SnmpsetValuesDecodeAndOurEchoIsAccepted) {
  Listener l;
  Tool set({"snmpset", "-v1", "-c", "private", "-t", "1", "-r", "0", "-Oqv", Target(l),
            "1.3.6.1.4.1.32473.1.1.0", "i", "-12345",            //
            "1.3.6.1.4.1.32473.1.2.0", "s", "hub one",           //
            "1.3.6.1.4.1.32473.1.3.0", "a", "192.0.2.44",        //
            "1.3.6.1.4.1.32473.1.4.0", "o", "1.3.6.1.4.1.32473",  //
            "1.3.6.1.4.1.32473.1.5.0", "u", "4000000000",        //
            "1.3.6.1.4.1.32473.1.6.0", "t", "99",                //
            "1.3.6.1.4.1.32473.1.7.0", "x", "00ff10"});
  Bytes wire = l.Receive(5000);
  ASSERT_FALSE(wire.empty()) << "snmpset sent nothing";
  snmp::Message m;
  ASSERT_EQ(m.Decode(wire), snmp::Err::Ok);
  EXPECT_EQ(m.type, snmp::PduType::SetRequest);
  EXPECT_EQ(m.community_text(), "private");
  auto bs = m.bindings();
  ASSERT_EQ(bs.size(), 7u);
  EXPECT_EQ(bs[0].value.tag, snmp::tag::kInteger);
  EXPECT_EQ(bs[0].value.num, -12345);
  EXPECT_EQ(Text(bs[1].value.bytes), "hub one");
  EXPECT_EQ(bs[2].value.tag, snmp::tag::kIpAddress);
  EXPECT_EQ(Bytes(bs[2].value.bytes.begin(), bs[2].value.bytes.end()), (Bytes{192, 0, 2, 44}));
  EXPECT_EQ(snmp::OidToText(bs[3].value.oid), "1.3.6.1.4.1.32473");
  EXPECT_EQ(bs[4].value.tag, snmp::tag::kGauge);
  // 4000000000 is above 2147483647, the largest signed 32-bit number, so a decoder that took it
  // for signed would show a negative value here.
  EXPECT_EQ(bs[4].value.num, 4000000000LL);
  EXPECT_EQ(bs[5].value.tag, snmp::tag::kTimeTicks);
  EXPECT_EQ(bs[5].value.num, 99);
  EXPECT_EQ(Bytes(bs[6].value.bytes.begin(), bs[6].value.bytes.end()), (Bytes{0x00, 0xFF, 0x10}));

  // Echo every binding with our encoder, as an agent does after a set.
  snmp::MessageBuilder b;
  ASSERT_EQ(b.Start(snmp::PduType::GetResponse, "private", m.request_id), snmp::Err::Ok);
  for (const snmp::VarBind& vb : bs) {
    const snmp::Value& v = vb.value;
    snmp::Err e = snmp::Err::BadValue;
    // The tag picks the builder's method. Gauge and TimeTicks share AddUnsigned and keep their own
    // tag; what is left, here the text and the hex bytes, goes back as octets.
    switch (v.tag) {
      case snmp::tag::kInteger: e = b.AddInteger(vb.name, static_cast<std::int32_t>(v.num)); break;
      case snmp::tag::kGauge:
      case snmp::tag::kTimeTicks: e = b.AddUnsigned(vb.name, v.tag, static_cast<std::uint32_t>(v.num)); break;
      case snmp::tag::kOid: e = b.AddOid(vb.name, v.oid); break;
      case snmp::tag::kIpAddress: e = b.AddIpAddress(vb.name, v.bytes.first<4>()); break;
      default: e = b.AddOctets(vb.name, v.tag, v.bytes); break;
    }
    ASSERT_EQ(e, snmp::Err::Ok);
  }
  l.Reply(b.Encode());
  std::string out;
  EXPECT_EQ(set.Wait(&out), 0) << out;
  // The 99 ticks come back as 0:0:00:00.99. The hex value is checked only in the request above.
  for (const char* want : {"-12345", "hub one", "192.0.2.44", "4000000000", "0:0:00:00.99"})
    EXPECT_NE(out.find(want), std::string::npos) << want << " in " << out;
}

TEST(NetSnmpTools, SnmptrapV1Decodes) {
  Listener l;
  // After the target come the enterprise, the agent's address, the generic trap 6 (enterprise
  // specific), the specific trap 17 and the time stamp 12345, then the bindings in threes of name,
  // type and value.
  Tool trap({"snmptrap", "-v1", "-c", "public", Target(l), "1.3.6.1.4.1.32473.2", "127.0.0.5", "6", "17", "12345",
             "1.3.6.1.2.1.1.5.0", "s", "hello", "1.3.6.1.2.1.2.2.1.1.3", "i", "3"});
  Bytes wire = l.Receive(5000);
  // A trap is not answered, so the tool ends by itself once it has sent, and nothing has to be
  // replied before Wait.
  std::string out;
  EXPECT_EQ(trap.Wait(&out), 0) << out;
  ASSERT_FALSE(wire.empty()) << "snmptrap sent nothing";
  snmp::Message m;
  ASSERT_EQ(m.Decode(wire), snmp::Err::Ok);
  EXPECT_EQ(m.type, snmp::PduType::Trap);
  EXPECT_EQ(m.community_text(), "public");
  EXPECT_EQ(snmp::OidToText(m.trap.enterprise), "1.3.6.1.4.1.32473.2");
  EXPECT_EQ(m.trap.agent_addr, (std::array<BYTE, 4>{127, 0, 0, 5}));
  EXPECT_EQ(m.trap.generic, snmp::generic::kEnterpriseSpecific);
  EXPECT_EQ(m.trap.specific, 17);
  EXPECT_EQ(m.trap.timestamp, 12345u);
  ASSERT_EQ(m.bindings().size(), 2u);
  EXPECT_EQ(Text(m.bindings()[0].value.bytes), "hello");
  EXPECT_EQ(m.bindings()[1].value.num, 3);
}

}  // namespace
