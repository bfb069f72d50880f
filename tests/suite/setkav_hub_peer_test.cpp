// SETKAV's hub job (kind 1) against the simulated hubs (snmpsim, fixture
// simnet) and the snmpd that plays hub .21 without chassis tables (fixture
// snmpdhub): the result's descriptor and table id, its four tables as the
// hub's chassis tables hold them (checked against snmpwalk -v1), the read
// community from the device database, and the failures.
#include "include/setkav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>
#include <string>

#include "include/builtins.h"
#include "include/lexbank.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "tests/common/child.h"
#include "tests/common/tempsuite.h"

namespace {

// Runs hub jobs against simulated agents and compares the binary result with what snmpwalk reads
// from the same agent. A test fills a request with an address, starts the job, polls it until it
// is done or failed, then locks the result and follows the handles in it to the separate tables.
// Time runs on a manual clock, so time-outs pass only as a test moves it. A finished result has to
// be unlocked and freed before the test ends, because the fixture compares the number of global
// memory blocks before and after.
class HubJob : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    port_ = port;
    ASSERT_NO_FATAL_FAILURE(suite_.Make("setkav-hub-XXXXXX"));
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("lexbank.ini"));
    // Sends the jobs to the simulator's port; it has to be written before the first job starts.
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + port_ + "\nNetworkDefaultTimeout=8\n");
    win::UseManualClock(1000);
    // Counted last, so that blocks allocated by the set-up itself are not taken for leaks.
    blocks_ = win::GlobalBlocks().size();
  }
  // Holds for failed jobs as well as finished ones: neither may leave a job, a request or a memory
  // block behind. The real clock is put back so the manual one does not reach later tests.
  void TearDown() override {
    EXPECT_EQ(setkav::OpenJobs(), 0u);
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    win::UseRealClock();
  }
  // Runs a job for the address (the request as the worker makes it: the
  // address only) to its end: the state, the result (null when failed).
  HGLOBAL Run(const char* address, BYTE* state) {
    // GHND gives zeroed memory, so the request's fields other than the address are 0.
    HGLOBAL req = GlobalAlloc(GHND | GMEM_SHARE, cfgjobreq::kSize);
    NETADDR a{};
    bTextToAddr(&a, address);
    {
      win::GlobalLockGuard g(req);
      corvan::WriteAddr(g.data(), cfgjobreq::addr.offset, a);
    }
    const int job = iStartCfgJob(CJ_KIND_HUB, 1, 30, req);
    // The request stays the caller's and can be freed as soon as the start returns; the job goes
    // on without it.
    GlobalFree(req);
    HGLOBAL result{};
    *state = 255;
    // A job that did not start leaves the state at 255, which is neither done nor failed, so the
    // caller's check of the state fails.
    if (job <= 0) return result;
    win::PumpUntil(
        [&] {
          // Polling is part of the wait condition, so the handle and the state kept are those of
          // the last poll. A result handed over belongs to the caller, who frees it with
          // setkav::FreeResult.
          result = hPollCfgJob(job, state);
          return *state == CJ_STATE_DONE || *state == CJ_STATE_FAILED;
        },
        10000);
    return result;
  }
  // (row index, value) of a column in the agent's order.
  std::vector<std::pair<std::string, std::string>> Walk(const char* address, const char* column) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& b : corvan::test::ToolBindings(
             corvan::test::NetSnmp("snmpwalk", "public", std::string(address) + ":" + port_, {column}).out))
      out.emplace_back(b.oid.substr(std::string(column).size() + 1), b.value);
    return out;
  }

  std::string port_;
  corvan::test::TempSuite suite_;
  std::size_t blocks_ = 0;
};

// Narrows to 16 bits, which suits words and handles. A stored -1 comes back as 65535, so signed
// fields are cast to short by the caller.
WORD W(const BYTE* b, le::Field f) { return static_cast<WORD>(le::get(b, f)); }

TEST_F(HubJob, ReadsTheQ7HubsChassis) {
  BYTE state = 0;
  const HGLOBAL result = Run("127.0.0.21", &state);
  // Has to stop the test here, because a failed job gives a null handle and there would be nothing
  // to lock.
  ASSERT_EQ(state, CJ_STATE_DONE);
  ASSERT_TRUE(result);
  {
    win::GlobalLockGuard r(result);
    const BYTE* d = r.data() + cfgjobresult::descriptor.offset;
    // q7ChasType as the MIB library holds an OID value: its count, then the ids.
    EXPECT_EQ(le::rd16(d, 0), 11u);
    // Sub-identifier k, counted from 0, lies at byte 2 + 2 * k, so k = 6 is the enterprise number.
    // With a count of 11 the last is k = 10, and the word behind it is expected to be 0.
    EXPECT_EQ(le::rd16(d, 2 + 2 * 6), 32473u);
    EXPECT_EQ(le::rd16(d, 2 + 2 * 10), 12u);
    EXPECT_EQ(le::rd16(d, 2 + 2 * 11), 0u);
    EXPECT_EQ(W(r.data(), cfgjobresult::wOptionId), 4u) << "group 3's encode factor";
    std::string slot;
    // The result holds its tables as 16-bit handle values, not as data, so each has to be turned
    // back into an HGLOBAL before use. The result stays locked while they are read.
    EXPECT_TRUE(lexbank::OptionText(HGLOBAL{W(r.data(), cfgjobresult::hOptionTable)}, LB_CLASS_SLOT, 7, &slot));
    EXPECT_EQ(slot, "Slot 7");

    // Boards, from byte 15, as chasBoardTable lists them.
    win::GlobalLockGuard b(HGLOBAL{W(r.data(), cfgjobresult::hHubBoards)});
    const auto names = Walk("127.0.0.21", "1.3.6.1.4.1.32473.4.1.1.5");
    const auto ports = Walk("127.0.0.21", "1.3.6.1.4.1.32473.4.1.1.7");
    const auto groups = Walk("127.0.0.21", "1.3.6.1.4.1.32473.4.1.1.9");
    // Fatal on purpose: the loop below takes one record for each walked row and would read past
    // the table if there were fewer.
    ASSERT_EQ(W(b.data(), cfgtable::wCount), names.size());
    std::size_t i = 0;
    for (const auto& [index, name] : names) {
      // The index moves on inside this expression, so the ports and groups of the same row are
      // found at i - 1 further down: the first record is read with 0, then compared with ports[0].
      const BYTE* e = b.data() + cfghubboard::kRecordsAt + i++ * cfghubboard::kSize;
      const std::string at = std::to_string(W(e, cfghubboard::wSlot)) + "." + std::to_string(W(e, cfghubboard::wSubIndex));
      EXPECT_EQ(at, index);
      EXPECT_EQ(le::get_text(e + cfghubboard::description.offset, {0, cfghubboard::kDescriptionKey}), name);
      EXPECT_EQ(std::to_string(W(e, cfghubboard::wPorts)), ports[i - 1].second);
      EXPECT_EQ(std::to_string(W(e, cfghubboard::wPortGroup)), groups[i - 1].second);
    }
    const BYTE* first = b.data() + cfghubboard::kRecordsAt;
    EXPECT_EQ(W(first, cfghubboard::wKind), 3u);
    EXPECT_EQ(W(first, cfghubboard::wKey), 0x7101u);
    EXPECT_EQ(W(first, cfghubboard::wAgent), 1u);
    EXPECT_EQ(W(first, cfghubboard::wSegClass), 2u);

    // Port groups (60-byte records), segments (40), agents (118).
    win::GlobalLockGuard p(HGLOBAL{W(r.data(), cfgjobresult::hHubPorts)});
    ASSERT_EQ(W(p.data(), cfgtable::wCount), 8u);
    // Skips four records to reach the fifth port group.
    const BYTE* local = p.data() + cfgtable::kEntriesAt + 4 * cfghubgroup::kSize;
    EXPECT_EQ(W(local, cfghubgroup::wSlot), 4u);
    EXPECT_EQ(static_cast<short>(W(local, cfghubgroup::wSegment)), -1);
    EXPECT_EQ(W(local, cfghubgroup::wSegClass), 2u);
    // Read as a doubleword rather than through W, which would drop the upper half and miss stray
    // bits there.
    EXPECT_EQ(le::get(local, cfghubgroup::dwPorts), 0xFFFu);
    win::GlobalLockGuard s(HGLOBAL{W(r.data(), cfgjobresult::hHubSegments)});
    ASSERT_EQ(W(s.data(), cfgtable::wCount), 5u);
    const BYTE* seg = s.data() + cfgtable::kEntriesAt + 3 * cfghubsegment::kSize;
    // Stored as 65535; the cast to short gives back the -1 expected, as for the port group above.
    EXPECT_EQ(static_cast<short>(W(seg, cfghubsegment::wNumber)), -1);
    EXPECT_EQ(W(seg, cfghubsegment::wSlot), 8u);
    EXPECT_EQ(le::get_text(seg, cfghubsegment::szName), "Local slots 8-11");
    win::GlobalLockGuard a(HGLOBAL{W(r.data(), cfgjobresult::hHubAgents)});
    ASSERT_EQ(W(a.data(), cfgtable::wCount), 1u);
    NETADDR expect{};
    bTextToAddr(&expect, "127.0.0.21");
    const NETADDR agent = corvan::ReadAddr(a.data() + cfgtable::kEntriesAt, cfghubagent::addr.offset);
    EXPECT_TRUE(bIsAddrEqual(&agent, &expect));
  }
  // Comes after the block that holds the locks. This one call has to give back the result and the
  // tables it names, since the tear-down counts what remains.
  setkav::FreeResult(result);
}

TEST_F(HubJob, ReadsTheQ4HubWithItsChassisAndBackplaneTypes) {
  BYTE state = 0;
  const HGLOBAL result = Run("127.0.0.22", &state);
  ASSERT_EQ(state, CJ_STATE_DONE);
  {
    win::GlobalLockGuard r(result);
    EXPECT_EQ(lexbank::DescriptorOid(r.data() + cfgjobresult::descriptor.offset), "1.3.6.1.4.1.32473.3.1.1.8.2");
    EXPECT_EQ(r.data()[cfgjobresult::descriptor.offset + 20], 8);
    EXPECT_EQ(r.data()[cfgjobresult::descriptor.offset + 22], 2);
    EXPECT_EQ(W(r.data(), cfgjobresult::wOptionId), 1u);
    win::GlobalLockGuard b(HGLOBAL{W(r.data(), cfgjobresult::hHubBoards)});
    EXPECT_EQ(W(b.data(), cfgtable::wCount), 4u);
  }
  setkav::FreeResult(result);
}

TEST_F(HubJob, TakesTheReadCommunityOfTheDeviceDatabase) {
  // A device whose read community is one the hub does not know: the job
  // finds no answer.
  plenor::Device d;
  bTextToAddr(&d.addr, "127.0.0.23");
  d.name = "hub23";
  d.read_community = "unknown";
  d.timeout_ms = 500;
  {
    // The block closes the database before the job starts, and the device has to be stored by then
    // for its community to be used.
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  BYTE state = 0;
  HGLOBAL result{};
  HGLOBAL req = GlobalAlloc(GHND | GMEM_SHARE, cfgjobreq::kSize);
  {
    win::GlobalLockGuard g(req);
    corvan::WriteAddr(g.data(), cfgjobreq::addr.offset, d.addr);
  }
  const int job = iStartCfgJob(CJ_KIND_HUB, 1, 30, req);
  GlobalFree(req);
  ASSERT_GT(job, 0);
  // Moves the clock by hand between polls, at most ten steps of 300 ms. These 3000 ms are set
  // against the device's stored time-out of 500 ms.
  for (int i = 0; i < 10 && state != CJ_STATE_FAILED; ++i) {
    win::AdvanceClock(300);
    result = hPollCfgJob(job, &state);
  }
  EXPECT_EQ(state, CJ_STATE_FAILED) << "the stored community is the one asked with";
  EXPECT_FALSE(result);
}

TEST_F(HubJob, FailsWithoutChassisTablesOrAnId) {
  BYTE state = 0;
  EXPECT_FALSE(Run("127.0.0.11", &state)) << "the switch has no chassis type";
  EXPECT_EQ(state, CJ_STATE_FAILED);
  const char* hub = std::getenv("CORVAN_SNMPDHUB_PORT");
  // Only the presence of the variable matters here. Without that fixture the job could fail for
  // want of an answer, and the check below would pass for the wrong reason.
  ASSERT_NE(hub, nullptr);
  EXPECT_FALSE(Run("127.0.0.41", &state)) << "snmpd has a chassis type but no boards";
  EXPECT_EQ(state, CJ_STATE_FAILED);
  for (int id : {0, -3, 12345}) {
    // Reset for each id, so a failed state left by the one before cannot satisfy the check.
    state = 0;
    EXPECT_FALSE(hPollCfgJob(id, &state));
    EXPECT_EQ(state, CJ_STATE_FAILED) << id;
  }
}


// Every device with chassis tables: the result's four tables hold as many
// records as snmpwalk -v1 reads rows there, its agent records the agents'
// addresses, and the sysName heads the result at byte 91.
TEST_F(HubJob, EachChassisGivesTheRowsSnmpwalkReads) {
  const char* devices[] = {"127.0.0.21", "127.0.0.22", "127.0.0.23", "127.0.0.25",
                           "127.0.0.26", "127.0.0.27", "127.0.0.15"};
  for (const char* address : devices) {
    SCOPED_TRACE(address);
    BYTE state = 0;
    const HGLOBAL result = Run(address, &state);
    ASSERT_EQ(state, CJ_STATE_DONE);
    {
      win::GlobalLockGuard r(result);
      // Pairs a table handle in the result with a column walked to count that table's rows.
      struct Table { le::Field handle; const char* column; };
      const Table tables[] = {{cfgjobresult::hHubBoards, "1.3.6.1.4.1.32473.4.1.1.1"},
                              {cfgjobresult::hHubPorts, "1.3.6.1.4.1.32473.4.2.1.1"},
                              {cfgjobresult::hHubSegments, "1.3.6.1.4.1.32473.4.3.1.1"},
                              {cfgjobresult::hHubAgents, "1.3.6.1.4.1.32473.4.4.1.3"}};
      for (const Table& t : tables) {
        win::GlobalLockGuard g(HGLOBAL{W(r.data(), t.handle)});
        ASSERT_TRUE(g) << t.column;
        EXPECT_EQ(W(g.data(), cfgtable::wCount), Walk(address, t.column).size()) << t.column;
      }
      win::GlobalLockGuard a(HGLOBAL{W(r.data(), cfgjobresult::hHubAgents)});
      const auto agents = Walk(address, "1.3.6.1.4.1.32473.4.4.1.3");
      for (std::size_t i = 0; i < agents.size(); ++i) {
        const NETADDR got = corvan::ReadAddr(a.data() + cfgtable::kEntriesAt + i * cfghubagent::kSize,
                                             cfghubagent::addr.offset);
        // Looks for the address inside the tool's text, so other text around it does not matter.
        EXPECT_NE(agents[i].second.find(corvan::AddrText(got)), std::string::npos) << agents[i].second;
      }
      const auto name = Walk(address, "1.3.6.1.2.1.1.5");
      ASSERT_EQ(name.size(), 1u);
      // An empty name would be found in any text, so the check that follows, that it is not empty,
      // is needed for this one to mean anything.
      EXPECT_NE(name[0].second.find(std::string(le::get_text(r.data(), cfgjobresult::szSysName))), std::string::npos);
      EXPECT_FALSE(le::get_text(r.data(), cfgjobresult::szSysName).empty());
    }
    setkav::FreeResult(result);
  }
}

// An address where nothing answers: the job fails (state 4) at its limit.
TEST_F(HubJob, ASilentAddressEndsInStateFour) {
  HGLOBAL req = GlobalAlloc(GHND | GMEM_SHARE, cfgjobreq::kSize);
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.39");
  {
    win::GlobalLockGuard g(req);
    corvan::WriteAddr(g.data(), cfgjobreq::addr.offset, a);
  }
  const int job = iStartCfgJob(CJ_KIND_HUB, 2, 10, req);
  GlobalFree(req);
  ASSERT_GT(job, 0);
  BYTE state = 0;
  HGLOBAL result{};
  // Allows up to 40 seconds of manual time. The poll comes first, then the clock moves and the
  // pump lets pending work run at the new time. An unexpected success also ends the loop and is
  // then caught by the check of the state.
  for (int i = 0; i < 40; ++i) {
    result = hPollCfgJob(job, &state);
    if (state == CJ_STATE_FAILED || state == CJ_STATE_DONE) break;
    win::AdvanceClock(1000);
    win::PumpMessages();
  }
  EXPECT_EQ(state, CJ_STATE_FAILED);
  EXPECT_FALSE(result);
}

}  // namespace
