// The frame tests' scripted switch configuration job: a result block as
// the configuration library hands it over, and a fixture whose job entries
// answer a script of states on the manual clock (the switch 127.0.0.11,
// "sw24-lab", in the device store).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "include/kelpie.h"
#include "tests/korvel/korveltest.h"

namespace korveltest {

// A switch configuration result as the library hands it over: domains
// (name and ports), and one agent of kind 2 at 127.0.0.11.
inline HGLOBAL Result(std::vector<std::pair<std::string, WORD>> domains) {
  auto table = [](std::size_t n, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GHND | GMEM_SHARE, static_cast<DWORD>(cfgtable::kEntriesAt + n * size));
    win::GlobalLockGuard g(h);
    le::put(g.data(), cfgtable::wCount, static_cast<DWORD>(n));
    return h;
  };
  HGLOBAL d = table(domains.size(), cfgdomain::kSize);
  {
    win::GlobalLockGuard g(d);
    for (std::size_t i = 0; i < domains.size(); ++i) {
      BYTE* e = g.data() + cfgtable::kEntriesAt + i * cfgdomain::kSize;
      le::put(e, cfgdomain::dwId, static_cast<DWORD>(i + 1));
      le::put_text(e, cfgdomain::szName, domains[i].first);
      le::put(e, cfgdomain::wPorts, domains[i].second);
    }
  }
  HGLOBAL m = table(0, cfgmember::kSize);
  HGLOBAL a = table(2, cfgagent::kSize);
  {
    win::GlobalLockGuard g(a);
    NETADDR hub{}, sw{};
    bTextToAddr(&hub, "127.0.0.21");
    bTextToAddr(&sw, "127.0.0.11");
    corvan::WriteAddr(g.data() + cfgtable::kEntriesAt, cfgagent::addr.offset, hub);
    le::put(g.data() + cfgtable::kEntriesAt, cfgagent::wKind, 1);
    corvan::WriteAddr(g.data() + cfgtable::kEntriesAt + cfgagent::kSize, cfgagent::addr.offset, sw);
    le::put(g.data() + cfgtable::kEntriesAt + cfgagent::kSize, cfgagent::wKind, 2);
  }
  HGLOBAL r = GlobalAlloc(GHND | GMEM_SHARE, cfgjobresult::kSize);
  win::GlobalLockGuard g(r);
  le::put(g.data(), cfgjobresult::hDomains, d.raw());
  le::put(g.data(), cfgjobresult::hMembers, m.raw());
  le::put(g.data(), cfgjobresult::hAgents, a.raw());
  return r;
}

class FrameJobFixture : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    win::UseManualClock(1000);
    AddDevice("127.0.0.11", "sw24-lab", "public", "private");
    bTextToAddr(&app_->m_addr, "127.0.0.11");
    std::snprintf(app_->m_szHost, sizeof app_->m_szHost, "sw24-lab");
  }
  // The first view's document cannot identify its switch here: the
  // profile library is missing and the user says No to trying again.
  void NoAgent() {
    win::SetModuleMissing(kKelpieModule, true);
    win::TheNullHost().QueueAnswer(IDNO);
  }
  // Scripts the job: each poll answers the next state of `states` (the last
  // one again when they run out; 0: the library writes no state) and, at
  // state 1, a result made by `result`.
  void Script(std::vector<BYTE> states, std::function<HGLOBAL()> result = nullptr) {
    korvel::SetCfgJobOps({
        [this](BYTE kind, BYTE phase, WORD limit, HGLOBAL req) {
          started_.push_back({kind, phase, limit});
          win::GlobalLockGuard g(req);
          start_word_ = static_cast<WORD>(le::get(g.data(), cfgjobreq::wJob));
          start_community_ = std::string(le::get_text(g.data(), cfgjobreq::szCommunity));
          return 7;
        },
        [this, states, result](int job, BYTE* state) -> HGLOBAL {
          EXPECT_EQ(job, 7);
          polls_.push_back(win::Now());
          const BYTE s = states[std::min(polls_.size() - 1, states.size() - 1)];
          if (s) *state = s;
          return s == CJ_STATE_DONE && result ? result() : HGLOBAL{};
        },
        [this](int job) { cancelled_.push_back(job); },
    });
  }
  struct Start {
    BYTE kind, phase;
    WORD limit;
  };
  std::vector<Start> started_;
  WORD start_word_ = 0;
  std::string start_community_;
  std::vector<std::uint64_t> polls_;
  std::vector<int> cancelled_;
};


}  // namespace korveltest
