// The device identification (TOLNUM) and agent selection (PIKWARD)
// stand-ins on the simulated network: each device's type number and
// profile from the sysObjectID it answers, a silent address failing within
// the 60 ticks a caller waits, and which agents can serve the RMON matrix
// ("RmonMatrixCntl", with the first control entry's interface and index)
// or the interfaces group ("Traffic").
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "include/builtins.h"
#include "include/pikward.h"
#include "include/snmpcli.h"
#include "include/tolnum.h"
#include "include/varkel.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "tests/common/tempsuite.h"

namespace {

// Identification jobs and agent selection run against simulated devices at loopback addresses, all
// on the port given in CORVAN_SIM_PORT. SetUp puts the two shipped ini files and that port into a
// temporary suite before it loads the profiles. A job goes from Start, which builds the request
// block, through polling while messages are pumped, to a result block that the test reads and must
// free. TearDown expects no open job or request and as many global blocks as SetUp counted, so a
// test that keeps a block fails there.
class DeviceIdent : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    ASSERT_NO_FATAL_FAILURE(suite_.Make("tolnum-XXXXXX"));
    for (const char* f : {"family.ini", "profiles.ini"}) ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
    suite_.WriteCorvanIni(std::string("[Velquist]\nAgentPort=") + port + "\n");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    win::UseManualClock(1000);
    // Counted last, so that blocks allocated during the set-up do not pass for leaks.
    blocks_ = win::GlobalBlocks().size();
  }
  void TearDown() override {
    EXPECT_EQ(tolnum::OpenJobs(), 0u);
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    win::UseRealClock();
  }
  // Returns what iStartIdentJob gives: a job number above 0, or an error. The request block is
  // freed as soon as the job has started, so the job cannot depend on it afterwards.
  int Start(const char* address) {
    const HGLOBAL req = hAllocMem(0x42, identjobreq::kSize, __FILE__, __LINE__);
    {
      // The inner scope ends the lock before the block is handed over and freed.
      win::GlobalLockGuard g(req);
      le::put(g.data(), identjobreq::wVersion, 1);
      NETADDR a{};
      bTextToAddr(&a, address);
      corvan::WriteAddr(g.data(), identjobreq::addr.offset, a);
    }
    const int job = iStartIdentJob("QMA_P0I0", req);
    vFreeMem(req, __FILE__, __LINE__);
    return job;
  }
  corvan::test::TempSuite suite_;
  std::size_t blocks_ = 0;
};

TEST_F(DeviceIdent, EachSimulatedDeviceGetsItsTypeAndProfile) {
  struct Case { const char* addr; WORD type; const char* profile; };
  // The last device has no type of its own: its job still succeeds, with type 0 and the MIB-II
  // profile.
  const Case cases[] = {{"127.0.0.11", 6400, "K6400"}, {"127.0.0.14", 6400, "K6400"}, {"127.0.0.15", 6450, "K6400"},
                        {"127.0.0.21", 7010, "Q700"},  {"127.0.0.22", 4000, "Q400"},  {"127.0.0.29", 4100, "Q400TR"},
                        {"127.0.0.12", 0, "MIB-II"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    const int job = Start(c.addr);
    ASSERT_GT(job, 0);
    HGLOBAL result{};
    int r = TN_PENDING;
    // The condition does the polling and keeps the last answer in r, so the job is not polled
    // again once it has ended; a job that is gone would answer TN_FAILED.
    EXPECT_TRUE(win::PumpUntil([&] { return (r = iPollIdentJob(job, &result)) != TN_PENDING; }, 5000));
    ASSERT_EQ(r, 0);
    win::GlobalLockGuard g(result);
    ASSERT_EQ(le::get(g.data(), identresult::wCount), 1u);
    const BYTE* e = g.data() + identresult::kEntriesAt;
    EXPECT_EQ(le::get(e, identresult::wType), c.type);
    // The value in the entry is the key of a profile, and a key without a profile gives null.
    const varkel::ProfileDef* p = varkel::AgentProfiles().Find(le::get(e, identresult::dwValue));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type_name, c.profile);
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(e, identresult::addr.offset)), c.addr);
    g.~GlobalLockGuard();
    vFreeMem(result, __FILE__, __LINE__);
  }
  // The longest prefix wins; none gives 0.
  EXPECT_EQ(tolnum::TypeOfObjectId(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 32473, 1, 1, 5, 9}), 6450);
  // The id above goes on with 5 and gets the more specific type 6450; with 6 in that place only
  // the shorter prefix fits, which gives 6400.
  EXPECT_EQ(tolnum::TypeOfObjectId(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 32473, 1, 1, 6}), 6400);
  EXPECT_EQ(tolnum::TypeOfObjectId(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 32473, 1}), 0);
}

// A [DeviceTypes] list of any length is read whole: types listed behind
// 12 KB of other vendors' keys are found.
TEST_F(DeviceIdent, TypesBehindALongKeyListAreFound) {
  // This is the copy that SetUp put into the temporary suite, so the shipped file stays as it is.
  std::ifstream in(suite_.dir() + "/family.ini");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string filler;
  // The keys run from 0 to 495: the first hundred lines take 2390 bytes and the others 25 each,
  // which passes 12288 at the 496th line. The id ending in 300 that is looked up below is
  // therefore among them.
  for (int i = 0; filler.size() < 12 * 1024; ++i) filler += "1.3.6.1.4.1.9.1." + std::to_string(i) + "=9000\n";
  const auto at = text.find("[DeviceTypes]\n");
  ASSERT_NE(at, std::string::npos);
  // Placed directly behind the section's header, the filler pushes the shipped types to the end of
  // the list.
  text.insert(at + std::strlen("[DeviceTypes]\n"), filler);
  // The stream is a temporary, so the file is written out and closed by the end of this statement,
  // before the look-ups read it.
  std::ofstream(suite_.dir() + "/family.ini") << text;
  EXPECT_EQ(tolnum::TypeOfObjectId(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 32473, 3, 9, 2}), 4100);
  EXPECT_EQ(tolnum::TypeOfObjectId(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, 9, 1, 300}), 9000);
}

TEST_F(DeviceIdent, ASilentAddressFailsWithinSixtyTicks) {
  const int job = Start("127.0.0.39");
  ASSERT_GT(job, 0);
  int ticks = 0;
  HGLOBAL result{};
  int r = TN_PENDING;
  while (r == TN_PENDING && ticks < 60) {
    // One tick is 500 ms of the manual clock, so 60 ticks are 30 seconds that pass without real
    // waiting.
    win::AdvanceClock(500);
    win::PumpMessages();
    r = iPollIdentJob(job, &result);
    ++ticks;
  }
  EXPECT_EQ(r, TN_FAILED);
  // A failure that comes only at the 60th tick is too late: it would leave ticks at 60.
  EXPECT_LT(ticks, 60);
  EXPECT_FALSE(result);
  EXPECT_EQ(iPollIdentJob(job, &result), TN_FAILED) << "an ended job is gone";
  const HGLOBAL req = hAllocMem(0x42, identjobreq::kSize, __FILE__, __LINE__);
  // The refused request remains the caller's, who frees it below.
  EXPECT_EQ(iStartIdentJob("x", req), TN_BADARG) << "no address";
  vFreeMem(req, __FILE__, __LINE__);
}

TEST_F(DeviceIdent, SelectsTheAgentsThatCanServeTheMatrix) {
  // `capable` picks the function to call: iSelectCapableAgent when true, iSelectAgent when false.
  // v1 and v2 are the values expected back, for the matrix the first control entry's interface and
  // index.
  struct Case { const char* why; const char* addr; const char* capability; bool capable; int result; WORD v1, v2; };
  const Case cases[] = {
      {"a hub with a valid control entry", "127.0.0.23", "RmonMatrixCntl", true, 0, 1, 1},
      {"the first entry's index", "127.0.0.26", "RmonMatrixCntl", true, 0, 1, 2},
      {"the matrix in the profile, no entry", "127.0.0.27", "RmonMatrixCntl", true, 0, 0, 0},
      {"a switch: its first entry watches port 3", "127.0.0.11", "RmonMatrixCntl", true, 0, 3, 1},
      {"a token-ring hub has no matrix", "127.0.0.29", "RmonMatrixCntl", true, PW_NOTCAPABLE, 0, 0},
      {"... but its interfaces", "127.0.0.29", "Traffic", false, 0, 0, 0},
      {"an unknown capability", "127.0.0.23", "Coffee", true, PW_BADARG, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    NETADDR a{};
    bTextToAddr(&a, c.addr);
    // Preset to 9, so that an expected 0 proves the call wrote it, also when it refuses.
    WORD v1 = 9, v2 = 9;
    const int r = c.capable ? iSelectCapableAgent(PW_MODE_DEVICE, &a, c.capability, &v1, &v2)
                            : iSelectAgent(PW_MODE_DEVICE, &a, c.capability, &v1, &v2);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(v1, c.v1);
    EXPECT_EQ(v2, c.v2);
    // The address is passed in by pointer and could be replaced by another agent's; here it must
    // come back unchanged.
    EXPECT_EQ(corvan::AddrText(a), c.addr) << "the device's own agent";
  }
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.23");
  EXPECT_EQ(iSelectCapableAgent(1, &a, "RmonMatrixCntl", nullptr, nullptr), PW_BADARG) << "another mode";
}

}  // namespace
