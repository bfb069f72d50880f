// SETKAV's switch job against the simulated switch (snmpsim, fixture
// simnet): the states it passes, and the result block with the domain,
// member and agent tables as the switch's tables hold them, its sysObjectID
// as the option-table descriptor and LEXBANK's table for it.
#include "include/setkav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "include/builtins.h"
#include "include/lexbank.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "tests/common/tempsuite.h"

namespace {

// Drives one switch job from request to result on a manual clock and reads everything back through
// handles. The request block carries address, community and job number. Polling then pumps
// messages until the job ends, and the result block it returns holds the handles of the domain,
// member and agent tables, which are locked and compared entry by entry. The locks live in an
// inner scope, so they are gone before the result is freed. The closing counts of jobs, requests
// and global blocks show whether the job left anything behind.
TEST(SetkavPeer, SwitchJobReadsDomainsMembersAndAgents) {
  suite::RegisterBuiltinModules();
  const char* port = std::getenv("CORVAN_SIM_PORT");
  ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
  corvan::test::TempSuite suite;
  ASSERT_NO_FATAL_FAILURE(suite.Make("setkav-peer-XXXXXX"));
  ASSERT_NO_FATAL_FAILURE(suite.CopyShipped("lexbank.ini"));
  suite.WriteCorvanIni(std::string("[Velquist]\nAgentPort=") + port + "\nNetworkDefaultTimeout=8\n");
  win::UseManualClock(1000);
  // The baseline is taken before the request block is allocated, so the final comparison holds
  // only if the request, the result and the tables have all been released.
  const std::size_t blocks = win::GlobalBlocks().size();

  HGLOBAL req = GlobalAlloc(GHND | GMEM_SHARE, cfgjobreq::kSize);
  NETADDR sw{};
  ASSERT_TRUE(bTextToAddr(&sw, "127.0.0.11"));
  {
    win::GlobalLockGuard g(req);
    corvan::WriteAddr(g.data(), cfgjobreq::addr.offset, sw);
    le::put(g.data(), cfgjobreq::wJob, 118);
    le::put_text(g.data(), cfgjobreq::szCommunity, "public");
  }
  const int job = iStartCfgJob(CJ_KIND_SWITCH, 2, 240, req);
  GlobalFree(req);
  ASSERT_GT(job, 0);
  std::set<int> seen;
  // 255 is none of the accepted states, so a poll that left the variable untouched would land in
  // `seen` and fail the check below.
  BYTE state = 255;
  HGLOBAL result{};
  ASSERT_TRUE(win::PumpUntil(
      [&] {
        result = hPollCfgJob(job, &state);
        seen.insert(state);
        return state == CJ_STATE_DONE || state == CJ_STATE_FAILED;
      },
      10000));
  ASSERT_EQ(state, CJ_STATE_DONE);
  ASSERT_TRUE(result);
  // State 4, the failed state, is left out on purpose. The check does not ask that each listed
  // state was seen, since a quick step can pass between two polls.
  for (int s : seen) EXPECT_TRUE(s == 1 || s == 2 || s == 3 || s == 5 || s == 6) << s;

  {
    win::GlobalLockGuard r(result);
    ASSERT_GE(r.size(), cfgjobresult::kSize);
    EXPECT_EQ(lexbank::DescriptorOid(r.data() + cfgjobresult::descriptor.offset), "1.3.6.1.4.1.32473.1.1");
    EXPECT_EQ(le::get(r.data(), cfgjobresult::wOptionId), 1u);
    std::string slot;
    EXPECT_TRUE(lexbank::OptionText(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hOptionTable))},
                                    LB_CLASS_SLOT, 1, &slot));
    EXPECT_EQ(slot, "Slot 1");

    auto count = [](const win::GlobalLockGuard& g) { return static_cast<std::size_t>(le::get(g.data(), cfgtable::wCount)); };
    win::GlobalLockGuard d(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hDomains))});
    ASSERT_EQ(count(d), 6u);
    const struct {
      DWORD id;
      const char* name;
      WORD ports;
    } domains[] = {{1, "engineering", 12}, {2, "production", 20}, {3, "spare", 0},
                   {4, "lab", 0},          {5, "voice", 0},       {6, "guest", 0}};
    for (std::size_t i = 0; i < 6; ++i) {
      const BYTE* e = d.data() + cfgtable::kEntriesAt + i * cfgdomain::kSize;
      EXPECT_EQ(le::get(e, cfgdomain::dwId), domains[i].id);
      EXPECT_EQ(le::get_text(e, cfgdomain::szName), domains[i].name);
      EXPECT_EQ(le::get(e, cfgdomain::wPorts), domains[i].ports);
    }

    win::GlobalLockGuard m(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hMembers))});
    // The switch's own ports, then domain 2's ports on the 16-port and the
    // M3X switch.
    ASSERT_EQ(count(m), 32u);
    // Entries 0 to 23 are the switch's own 24 ports, the first 12 in domain 1 and the rest in
    // domain 2. Entries 24 to 27 are ports 5 to 8 of the second switch (24 - 19 = 5), and 28 to 31
    // are ports 1 to 4 of the third (28 - 27 = 1). Domain 2 thus has 12 + 4 + 4 = 20 ports, as its
    // domain entry says.
    for (std::size_t i = 0; i < 32; ++i) {
      const BYTE* e = m.data() + cfgtable::kEntriesAt + i * cfgmember::kSize;
      const BYTE peer = i < 24 ? 0x01 : i < 28 ? 0x02 : 0x05;
      const BYTE bridge[7] = {0x02, 0x32, 0x47, peer, 0x00, 0x00, 0x00};
      EXPECT_EQ(le::get(e, cfgmember::dwDomain), i < 12 ? 1u : 2u);
      EXPECT_EQ(std::memcmp(e + cfgmember::switchId.offset, bridge, 7), 0);
      EXPECT_EQ(le::get(e, cfgmember::wSlot), 1u);
      EXPECT_EQ(le::get(e, cfgmember::wPort), i < 24 ? i + 1 : i < 28 ? i - 19 : i - 27);
    }

    win::GlobalLockGuard a(HGLOBAL{static_cast<WORD>(le::get(r.data(), cfgjobresult::hAgents))});
    ASSERT_EQ(count(a), 3u);
    const BYTE* e = a.data() + cfgtable::kEntriesAt;
    const NETADDR agent = corvan::ReadAddr(e, cfgagent::addr.offset);
    EXPECT_TRUE(bIsAddrEqual(&agent, &sw));
    EXPECT_EQ(e[19], 2) << "the switch's own agent";
    const BYTE bridge[7] = {0x02, 0x32, 0x47, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(e + cfgagent::switchId.offset, bridge, 7), 0);
    // Then the agents of the two other switches of domain 2.
    const char* peers[] = {"127.0.0.14", "127.0.0.15"};
    // Entry 0 was the switch itself, so entry i pairs with peers[i - 1].
    for (std::size_t i = 1; i < 3; ++i) {
      const BYTE* p = a.data() + cfgtable::kEntriesAt + i * cfgagent::kSize;
      EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(p, cfgagent::addr.offset)), peers[i - 1]);
      EXPECT_EQ(p[19], 1);
    }
  }
  // Nothing else here frees the tables, so the block count below relies on this call releasing
  // them along with the result block.
  setkav::FreeResult(result);
  EXPECT_EQ(setkav::OpenJobs(), 0u);
  EXPECT_EQ(snmpcli::OpenRequests(), 0u);
  EXPECT_EQ(win::GlobalBlocks().size(), blocks) << win::GlobalLeakReport(win::GlobalBlocks());
  win::UseRealClock();
}

}  // namespace
