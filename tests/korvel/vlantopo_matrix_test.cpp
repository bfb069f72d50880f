// Step 11 against a scripted loopback agent (the pop-up library tests'
// MibAgent, answering from its own thread while the engine waits): a
// matrix larger than ten pages of the engine's pages is cut with LV-027,
// the pages before it kept whole and in order, and the walk's repeated
// last bulk value of each continuation taken once, whatever the page
// numbers (they are 32 bits wide).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "include/setkav.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "korvel/vlantopo.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/korvel/korveltest.h"
#include "tests/suite/flomen_agent.h"

namespace {

using korveltest::KorvelFixture;

std::vector<std::pair<WORD, DWORD>> g_done;
void Done(WORD status, DWORD user) { g_done.emplace_back(status, user); }

constexpr int kPages = 400;    // 42 records each: 16,800 pairs
constexpr int kRecords = 42;
const BYTE kSwitchId[7] = {2, 0x32, 0x47, 9, 0, 0, 0};

std::string Mac(int n) {
  const BYTE m[6] = {2, 0x32, 0x49, static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n)};
  return std::string(reinterpret_cast<const char*>(m), 6);
}

HGLOBAL Table(std::size_t n, std::size_t size, const std::function<void(BYTE*)>& fill) {
  const HGLOBAL h = hAllocMem(0x42, static_cast<DWORD>(cfgtable::kEntriesAt + n * size), __FILE__, __LINE__);
  win::GlobalLockGuard g(h);
  le::put(g.data(), cfgtable::wCount, static_cast<DWORD>(n));
  if (n) fill(g.data() + cfgtable::kEntriesAt);
  return h;
}

// The page number of the matrix's first bulk value.
class MatrixPages : public KorvelFixture, public ::testing::WithParamInterface<DWORD> {
 protected:
  DWORD Page(int p) const { return GetParam() + static_cast<DWORD>(p) - 1; }
  void SetUp() override {
    KorvelFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("family.ini"));
    WriteCorvanIni(std::to_string(agent_.port()));
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    AddDevice("127.0.0.1", "scripted", "public", "private", 3000);
    agent_.SetOid("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.2.9.1");
    agent_.SetBytes("1.3.6.1.2.1.1.1.0", "scripted q7 agent");
    agent_.SetInt("1.3.6.1.2.1.16.6.1.1.6.1", 1);
    // The pages of control entry 1: pairs in source, then destination order.
    int pair = 0;
    for (int p = 1; p <= kPages; ++p) {
      const DWORD no = Page(p);
      std::string data;
      for (int r = 0; r < kRecords; ++r, ++pair) {
        data += Mac(pair / 100) + Mac(pair % 100);
        const BYTE nums[12] = {0, 0, 0, 7, 0, 0, 1, 0, static_cast<BYTE>(no >> 24), static_cast<BYTE>(no >> 16),
                               static_cast<BYTE>(no >> 8), static_cast<BYTE>(no)};
        data.append(reinterpret_cast<const char*>(nums), sizeof nums);
      }
      agent_.SetBytes("1.3.6.1.4.1.32473.1.2.7.1.3.1." + std::to_string(no), data);
    }
    // The switch configuration: one domain port whose hub agent is the
    // scripted agent.
    const HGLOBAL result = hAllocMem(0x42, cfgjobresult::kSize, __FILE__, __LINE__);
    NETADDR a{};
    bTextToAddr(&a, "127.0.0.1");
    {
      win::GlobalLockGuard r(result);
      le::put(r.data(), cfgjobresult::hDomains, Table(1, cfgdomain::kSize, [](BYTE* e) {
        le::put(e, cfgdomain::dwId, 1);
        le::put_text(e, cfgdomain::szName, "lab");
      }).raw());
      le::put(r.data(), cfgjobresult::hMembers, Table(1, cfgmember::kSize, [](BYTE* e) {
        le::put(e, cfgmember::dwDomain, 1);
        std::memcpy(e + cfgmember::switchId.offset, kSwitchId, 7);
        le::put(e, cfgmember::wSlot, 1);
        le::put(e, cfgmember::wPort, 1);
      }).raw());
      le::put(r.data(), cfgjobresult::hAgents, Table(1, cfgagent::kSize, [&](BYTE* e) {
        std::memcpy(e, kSwitchId, 7);
        corvan::WriteAddr(e, cfgagent::addr.offset, a);
      }).raw());
    }
    app_->m_hConfigResult = result;
    win::UseManualClock(1000);
    ASSERT_TRUE(hCreateXltr(instance_, HWND{}, "TopoMatrixXltr", TRUE));
    g_done.clear();
    serving_ = std::thread([this] {
      while (!stop_) {
        if (agent_.Serve() == 0) std::this_thread::yield();
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    serving_.join();
    delete eng_;
    iDestroyXltr();
    KorvelFixture::TearDown();
  }

  flomen::test::MibAgent agent_;
  std::thread serving_;
  std::atomic<bool> stop_{false};
  CVlanTopoEng* eng_ = nullptr;
};

TEST_P(MatrixPages, AMatrixOfMoreThanTenPagesIsCutWithLv027) {
  eng_ = new CVlanTopoEng;
  TOPO_REQUEST r;
  std::snprintf(r.szDomain, sizeof r.szDomain, "lab");
  r.wBits = 0x01;
  r.pfnDone = Done;
  ASSERT_EQ(eng_->StartDomain(&r), 1);
  le::put(eng_->State(), vtstate::dwDone, 0x2);
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.1");
  {
    // The port's hub agent, already its matrix agent (entry 1, interface 1).
    win::GlobalLockGuard rows(eng_->PortRows());
    BYTE* row = rows.data();
    const HGLOBAL hubs = hAllocBlock(UT_BLOCK_FLAGS, vthub::kSize);
    {
      win::GlobalLockGuard h(hubs);
      corvan::WriteAddr(h.data(), vthub::addr.offset, a);
      le::put(h.data(), vthub::wType, 7010);
    }
    le::put(row, vtrow::wHubAgents, 1);
    le::put(row, vtrow::hHubAgents, hubs.raw());
    corvan::WriteAddr(row, vtrow::matrixAgent.offset, a);
    le::put(row, vtrow::wMatrixFound, 1);
    le::put(row, vtrow::wMatrix1, 1);
    le::put(row, vtrow::wMatrix2, 1);
  }
  eng_->DeviceTypes().SetAt("127.0.0.1", 7010);
  r.wBits = TOPO_MATRIX;
  r.wAbort = 0;
  ASSERT_EQ(eng_->Submit(&r), 1);
  for (int i = 0; i < 200 && g_done.empty(); ++i) {
    win::AdvanceClock(VT_TICK_MS);
    win::PumpUntil([&] {
      return !g_done.empty() ||
             (snmpcli::OpenRequests() == 0 && xltr::GetCounters().outstanding == 0 &&
              eng_->AgentServer()->PendingInUse() == 0);
    }, 5000);
    win::PumpMessages();
  }
  ASSERT_EQ(g_done.size(), 1u);
  EXPECT_EQ(g_done[0].first, 0);
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{"LV-027: Matrix table too large.\nEntries dropped."});
  EXPECT_EQ(win::TheNullHost().Boxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
  // Ten pages, each of more than 999 rows, every row once and in order.
  const BYTE* pg = eng_->PageTable();
  EXPECT_EQ(le::get(pg, vtpage::wCurrent), 10u);
  int expect = 0;
  DWORD total = 0;
  for (int page = 0; page < 10; ++page) {
    const WORD n = le::rd16(pg, vtpage::kCountsAt + 2 * page);
    EXPECT_GT(n, 999) << page;
    total += n;
    win::GlobalLockGuard g(HGLOBAL{le::rd16(pg, vtpage::kHandlesAt + 2 * page)});
    for (WORD i = 0; g && i < n; ++i, ++expect) {
      const BYTE* e = g.data() + i * 24;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(e), 6), Mac(expect / 100)) << "page " << page << " row " << i;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(e + 6), 6), Mac(expect % 100)) << "page " << page << " row " << i;
      ASSERT_EQ(le::get(e, le::Field{20, 4}), Page(expect / kRecords + 1));
    }
  }
  EXPECT_EQ(le::get(pg, vtpage::wTotal), total);
  EXPECT_LT(total, static_cast<DWORD>(kPages * kRecords));
}

// Page numbers from 1; past a 16-bit word; ending on the largest 32-bit one.
INSTANTIATE_TEST_SUITE_P(PageNumbers, MatrixPages, ::testing::Values(1u, 70000u, 0xFFFFFFFFu - kPages + 1));

}  // namespace
