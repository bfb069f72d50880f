// SETKAV's jobs without an agent, on the manual clock: requests it refuses
// (and the state 4 an unknown id answers), a switch job to a port where
// nothing listens, which fails after its one re-send at the device's
// time-out, and a cancel that leaves no block, request or socket behind.
#include "include/setkav.h"

#include <gtest/gtest.h>

#include "include/builtins.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "tests/common/tempsuite.h"
#include "tests/common/udp.h"

namespace {

class SetkavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("setkav-XXXXXX"));
    int port = 0;
    const int fd = corvan::test::BindLoopbackUdp(&port, SOCK_CLOEXEC);
    close(fd);  // nothing listens there now
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(port) + "\nNetworkDefaultTimeout=5\n");
    win::UseManualClock(1000);
    blocks_ = win::GlobalBlocks().size();
  }
  void TearDown() override {
    EXPECT_EQ(setkav::OpenJobs(), 0u);
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    EXPECT_TRUE(win::WatchedFds().empty());
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    win::UseRealClock();
  }
  HGLOBAL Request(const char* addr, const char* community = "public", std::size_t size = cfgjobreq::kSize) {
    HGLOBAL h = GlobalAlloc(GHND | GMEM_SHARE, size);
    win::GlobalLockGuard g(h);
    NETADDR a{};
    if (addr) bTextToAddr(&a, addr);
    if (size >= cfgjobreq::kSize) {
      corvan::WriteAddr(g.data(), cfgjobreq::addr.offset, a);
      le::put(g.data(), cfgjobreq::wJob, 118);
      le::put_text(g.data(), cfgjobreq::szCommunity, community);
    }
    return h;
  }
  BYTE Poll(int job) {
    BYTE state = 255;
    const HGLOBAL r = hPollCfgJob(job, &state);
    EXPECT_FALSE(r);
    return state;
  }

  corvan::test::TempSuite suite_;
  std::size_t blocks_ = 0;
};

TEST_F(SetkavTest, RefusedRequestsAndUnknownIdsAnswerFailed) {
  struct Case {
    const char* what;
    BYTE kind;
    const char* addr;
    std::size_t size;
  } cases[] = {
      {"hub at an IPX address", CJ_KIND_HUB, "00000001:020304050607", cfgjobreq::kSize},
      {"hub, short request block", CJ_KIND_HUB, "127.0.0.21", 20},
      {"unknown kind", 9, "127.0.0.11", cfgjobreq::kSize},
      {"IPX address", CJ_KIND_SWITCH, "00000001:020304050607", cfgjobreq::kSize},
      {"empty address", CJ_KIND_SWITCH, nullptr, cfgjobreq::kSize},
      {"short request block", CJ_KIND_SWITCH, "127.0.0.11", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HGLOBAL req = Request(c.addr, "public", c.size);
    const int job = iStartCfgJob(c.kind, 2, 240, req);
    EXPECT_EQ(job, -1);
    EXPECT_EQ(Poll(job), CJ_STATE_FAILED);
    GlobalFree(req);
  }
  EXPECT_EQ(iStartCfgJob(CJ_KIND_SWITCH, 2, 240, HGLOBAL{}), -1);
  EXPECT_EQ(Poll(12345), CJ_STATE_FAILED);
  vCancelCfgJob(12345);  // harmless
}

// corvan.ini's time-out (5 ticks of 400 ms) when the device database has
// none; the store's time-out of the device when it has one.
TEST_F(SetkavTest, ClosedPortFailsAfterOneResendAtTheDeviceTimeOut) {
  struct Case {
    const char* what;
    WORD stored;       // 0: the device is not in the store
    int timeout_ms;
  } cases[] = {
      {"corvan.ini default", 0, 2000},
      {"the device's own", 700, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored) {
      plenor::Db db;
      ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
      plenor::Device d;
      bTextToAddr(&d.addr, "127.0.0.11");
      d.name = "sw";
      d.read_community = "public";
      d.timeout_ms = c.stored;
      DWORD key = 0;
      ASSERT_EQ(db.Add(d, &key), PL_OK);
    }
    const HGLOBAL req = Request("127.0.0.11");
    const int job = iStartCfgJob(CJ_KIND_SWITCH, 2, 240, req);
    GlobalFree(req);  // the job read it at the start
    ASSERT_GT(job, 0);
    EXPECT_EQ(Poll(job), CJ_STATE_IDENTIFY);
    win::AdvanceClock(2 * c.timeout_ms - 1);
    EXPECT_EQ(Poll(job), CJ_STATE_IDENTIFY) << "still waiting for the re-send's answer";
    win::AdvanceClock(1);
    EXPECT_EQ(Poll(job), CJ_STATE_FAILED);
    EXPECT_EQ(Poll(job), CJ_STATE_FAILED) << "an ended job stays failed";
  }
}

TEST_F(SetkavTest, CancelLeavesNothing) {
  const HGLOBAL req = Request("127.0.0.11");
  const int a = iStartCfgJob(CJ_KIND_SWITCH, 2, 240, req);
  const int b = iStartCfgJob(CJ_KIND_SWITCH, 2, 240, req);
  GlobalFree(req);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(setkav::OpenJobs(), 2u);
  EXPECT_EQ(snmpcli::OpenRequests(), 2u);
  vCancelCfgJob(a);
  vCancelCfgJob(b);
  EXPECT_EQ(Poll(a), CJ_STATE_FAILED);
  win::AdvanceClock(10000);
}

}  // namespace
