// KELPIE.DLL against an agent of the test's own on loopback, on the manual
// clock: a lookup stays pending (-7) until the agent answers, is sent again
// after kRetryMs of silence, maps the sysObjectID to its profile, and gives
// an agent it cannot place (an unknown sysObjectID, an error answer) the
// DEFAULT profile, never profile 0. The request asks sysObjectID.0 and
// sysDescr.0 with the request's community.
#include "include/kelpie.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "include/builtins.h"
#include "include/varkel.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/snmpv1/pdu.h"
#include "tests/common/tempsuite.h"
#include "tests/common/udp.h"

namespace fs = std::filesystem;

namespace {

// Plays an SNMP agent on a loopback socket and runs the lookup entries of the library against it.
// A test takes both sides in turn: it starts a lookup, receives the request as the agent, answers
// it and polls until the result is no longer pending. The agent answers the sender of the request
// it received last, so Receive must come before Answer. The fixture writes the agent's port and
// loads the profiles before a lookup starts, and stops the clock so that retries come only when a
// test steps it. Results are global blocks that the test frees.
class Agent {
 public:
  // The socket is made in the body because the call also fills port_. In an initializer list for
  // fd_, the later initialization of port_ to 0 would wipe the number out again.
  Agent() { fd_ = corvan::test::BindLoopbackUdp(&port_, SOCK_CLOEXEC); }
  ~Agent() { close(fd_); }
  int port() const { return port_; }
  // The next request (bounded real wait); false when none came.
  bool Receive(snmp::Message* m, int ms = 3000) {
    pollfd p{fd_, POLLIN, 0};
    // The wait runs on real time, apart from the manual clock that governs the library's retries.
    // With ms at 0 it just looks whether a datagram is there.
    if (poll(&p, 1, ms) != 1) return false;
    socklen_t len = sizeof peer_;
    const ssize_t n = recvfrom(fd_, buf_, sizeof buf_, 0, reinterpret_cast<sockaddr*>(&peer_), &len);
    return n > 0 && m->Decode({buf_, static_cast<std::size_t>(n)}) == snmp::Err::Ok;
  }
  void Answer(const snmp::Message& req, const snmp::Oid& sys_oid, int error_status = 0) {
    snmp::MessageBuilder b;
    b.Start(snmp::PduType::GetResponse, req.community_text(), req.request_id);
    // An error points at binding 1, the sysObjectID. The bindings are sent all the same, so a
    // library that overlooked the status would find a usable answer in them.
    b.SetError(error_status, error_status ? 1 : 0);
    b.AddOid(snmp::Oid{1, 3, 6, 1, 2, 1, 1, 2, 0}, sys_oid);
    const std::string descr = "test agent";
    b.AddOctets(snmp::Oid{1, 3, 6, 1, 2, 1, 1, 1, 0}, snmp::tag::kOctetString,
                {reinterpret_cast<const BYTE*>(descr.data()), descr.size()});
    const auto bytes = b.Encode();
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  BYTE buf_[4096];
  sockaddr_in peer_{};
};

class KelpieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("kelpie-XXXXXX"));
    dir_ = suite_.dir();
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("profiles.ini"));
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(agent_.port()) + "\n");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    win::UseManualClock(1000);
    // Counted before the library is loaded and the request allocated. TearDown compares after both
    // are given back, so a block left behind by either one shows up.
    blocks_ = win::GlobalBlocks().size();
    lib_ = LoadLibrary(kKelpieModule);
    ASSERT_GE(lib_.raw(), HINSTANCE_ERROR);
    request_ = win::GetProc<RequestProfileInfoFn>(lib_, "iRequestProfileInfo");
    get_ = win::GetProc<GetProfileInfoFn>(lib_, "iGetProfileInfo");
    ASSERT_TRUE(request_ && get_);
    req_ = GlobalAlloc(GHND | GMEM_SHARE, profilereq::kSize);
    // The guard unlocks the block when SetUp returns, before a test hands the handle to the
    // library.
    win::GlobalLockGuard g(req_);
    bTextToAddr(&addr_, "127.0.0.1");
    corvan::WriteAddr(g.data(), profilereq::addr.offset, addr_);
    // A mark that Read looks for in the result, to see that the qualifier is carried from the
    // request into the record.
    g.data()[profilereq::qualifier.offset] = 0x5A;
    le::put_text(g.data(), profilereq::szCommunity, "secret-ro");
  }
  void TearDown() override {
    GlobalFree(req_);
    FreeLibrary(lib_);
    EXPECT_EQ(kelpie::OpenLookups(), 0);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    // The clock belongs to the whole process, so leaving it manual would make time stand still for
    // tests that run after this one.
    win::UseRealClock();
  }

  // Polls (bounded real time) until the answer is no longer pending.
  int Finish(int lookup, HGLOBAL* result) {
    int r = KP_PENDING;
    // The lookup moves on inside these calls, so the condition itself does the work. If time runs
    // out, the last value, KP_PENDING, is returned and the caller's comparison with 0 fails.
    win::PumpUntil([&] { return (r = get_(lookup, result)) != KP_PENDING; }, 3000);
    return r;
  }
  struct Rec {
    DWORD id1, id2, id3;
    std::string type;
    bool addr_and_qualifier;
  };
  Rec Read(HGLOBAL result) {
    using namespace profileresult;
    win::GlobalLockGuard g(result);
    EXPECT_EQ(le::get(g.data(), wCount), 1u);
    const BYTE* r = g.data() + kRecordsAt;
    const NETADDR a = corvan::ReadAddr(r, addr.offset);
    // The type name is copied into a string because the guard unlocks the block on return and the
    // caller then frees it.
    Rec out{le::get(r, dwProfileId1), le::get(r, dwProfileId2), le::get(r, dwAgentId),
            std::string(le::get_text(r, szTypeName)),
            bIsAddrEqual(&a, &addr_) && r[qualifier.offset] == 0x5A};
    return out;
  }

  Agent agent_;
  corvan::test::TempSuite suite_;
  std::string dir_;
  std::size_t blocks_ = 0;
  HINSTANCE lib_;
  RequestProfileInfoFn* request_ = nullptr;
  GetProfileInfoFn* get_ = nullptr;
  HGLOBAL req_;
  NETADDR addr_{};
};

TEST_F(KelpieTest, MapsTheAgentsAnswerToAProfile) {
  struct Row {
    snmp::Oid sys_oid;
    int error_status;
    DWORD id;
    const char* type;
    const char* edge;
  } rows[] = {
      {{1, 3, 6, 1, 4, 1, 32473, 1, 1}, 0, 1, "K6400", "the switch"},
      {{1, 3, 6, 1, 4, 1, 32473, 3, 9, 2, 5}, 0, 4, "Q400TR", "below a profile's sysObjectID"},
      {{1, 3, 6, 1, 4, 1, 8072, 3, 2, 10}, 0, 100, "MIB-II", "an agent of another maker"},
      {{1, 2, 3}, 0, 100, "MIB-II", "outside every profile: the DEFAULT one"},
      {{1, 3, 6, 1, 4, 1, 32473, 1, 1}, snmp::errstat::kNoSuchName, 100, "MIB-II", "an error answer: DEFAULT"},
  };
  // The first and last rows send the same sysObjectID. One gives profile 1 and the other 100, so
  // the error status alone decides between them.
  for (const Row& row : rows) {
    const int lookup = request_("AgentObj1", req_);
    ASSERT_GT(lookup, 0) << row.edge;
    HGLOBAL result;
    EXPECT_EQ(get_(lookup, &result), KP_PENDING) << row.edge;
    snmp::Message m;
    ASSERT_TRUE(agent_.Receive(&m)) << row.edge;
    EXPECT_EQ(m.community_text(), "secret-ro");
    ASSERT_EQ(m.bindings().size(), 2u);
    agent_.Answer(m, row.sys_oid, row.error_status);
    ASSERT_EQ(Finish(lookup, &result), 0) << row.edge;
    const Rec rec = Read(result);
    EXPECT_EQ(rec.id1, row.id) << row.edge;
    EXPECT_EQ(rec.id2, row.id) << row.edge;
    EXPECT_EQ(rec.id3, row.id) << row.edge;
    EXPECT_EQ(rec.type, row.type) << row.edge;
    EXPECT_TRUE(rec.addr_and_qualifier) << row.edge;
    GlobalFree(result);
  }
}

TEST_F(KelpieTest, ProfileNamedDefaultWinsForAnUnplacedAgent) {
  // The temporary stream is closed at the end of this statement, so the reload below reads the
  // whole section. Without the added profile, the same answer of 1.2.3 gives profile 100 in the
  // test above.
  std::ofstream(dir_ + "/profiles.ini", std::ios::app)
      << "\n[Profile 200]\nTypeName = DEFAULT\nVersion = 1.0\nSysObjectID =\nObjects = system\n";
  std::string error;
  ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
  const int lookup = request_("AgentObj1", req_);
  snmp::Message m;
  ASSERT_TRUE(agent_.Receive(&m));
  agent_.Answer(m, snmp::Oid{1, 2, 3});
  HGLOBAL result;
  ASSERT_EQ(Finish(lookup, &result), 0);
  EXPECT_EQ(Read(result).id3, 200u);
  GlobalFree(result);
}

TEST_F(KelpieTest, SilentAgentIsAskedAgainAfterTheRetryTime) {
  const int lookup = request_("AgentObj1", req_);
  snmp::Message first, second;
  // No result has been asked for yet, so this datagram was sent by the request call itself.
  ASSERT_TRUE(agent_.Receive(&first));
  HGLOBAL result;
  EXPECT_EQ(get_(lookup, &result), KP_PENDING);
  // The library sends from inside its calls, and on loopback a datagram is in
  // the socket once its send returns: nothing waiting now is nothing sent.
  EXPECT_FALSE(agent_.Receive(&second, 0)) << "not before the retry time";
  // The step is exactly the retry time, so the limit counts as reached when the silence equals
  // kRetryMs, not just when it exceeds it.
  win::StepClock(kelpie::kRetryMs);
  EXPECT_EQ(get_(lookup, &result), KP_PENDING);
  ASSERT_TRUE(agent_.Receive(&second));
  // With the same id on both, an answer to either sending belongs to this lookup, even one that
  // comes late.
  EXPECT_EQ(second.request_id, first.request_id);
  vCancelProfileInfo(lookup);
  EXPECT_EQ(get_(lookup, &result), KP_FAILED) << "a cancelled lookup is gone";
  EXPECT_FALSE(result);
}

TEST_F(KelpieTest, RefusesWhatIsNoRequest) {
  // Ten bytes are too few for a request record, so the size of the block has to be checked before
  // its fields are read.
  HGLOBAL small = GlobalAlloc(GHND, 10);
  EXPECT_EQ(request_("AgentObj1", small), KP_BADARG);
  GlobalFree(small);
  HGLOBAL result;
  EXPECT_EQ(get_(12345, &result), KP_FAILED);
}

}  // namespace
