// The collector against a scripted agent of the test's own on loopback, on
// the manual clock: when polls go out (the first tick, then each interval,
// never two at once), what they ask for and with which community, raw
// values against block values through growth, a wrap, a restart, no answer
// and noSuchName, the end of a collection of N samples, the sample time,
// and a second collector refused on the same store.
#include "include/trawlcoll.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "include/snmpcli.h"
#include "platform/snmpv1/pdu.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/window.h"
#include "tests/common/udp.h"
#include "tests/suite/trawlagent.h"
#include "tests/suite/trawltest.h"

namespace {

using namespace trawltest;

const Ids kInOctets3{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 3};
const Ids kSpeed3{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 3};

// The scripted agent is tests/suite/trawlagent.h.

constexpr DWORD kWallStart = 1700000000;

class CollectorTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + std::to_string(agent_.port()) + "\n");
    win::UseManualClock(0);
    AddDevice("127.0.0.1", "lab-agent", 14, "sesame");
  }
  void TearDown() override {
    collector_.Stop();
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    win::PumpMessages();
    win::UseRealClock();
    StoreFixture::TearDown();
  }
  void StartCollector() { ASSERT_EQ(collector_.Start(kWallStart, &errors_), TR_OK); }
  // One second of the loop: the tick, then whatever the agent had.
  void Second() { win::AdvanceClock(1000); }
  // Waits (bounded, real time) until the collector took in the answer.
  void AwaitAnswer(int stored_before, std::size_t error_lines_before) {
    win::PumpUntil([&] { return collector_.Stored() > stored_before || ErrorLines() > error_lines_before; }, 3000);
  }
  std::size_t ErrorLines() const {
    const std::string t = errors_.str();
    return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n'));
  }

  Agent agent_;
  trawl::Collector collector_;
  std::ostringstream errors_;
};

TEST_F(CollectorTest, PollsAtTheFirstTickThenEachIntervalAndAsksForUpTimeAndTheObjects) {
  const DWORD id = Define(Coll("127.0.0.1", "Interval", {Stat("In Octets", kInOctets3, trawl::Syntax::kCounter)}, 3));
  agent_.Set(kUpTimeOid, snmp::tag::kTimeTicks, 500);
  agent_.Set(kInOctets3, snmp::tag::kCounter, 42);
  StartCollector();
  std::vector<int> polled_at;
  for (int t = 1; t <= 10; ++t) {
    Second();
    if (auto r = agent_.Take()) {
      polled_at.push_back(t);
      EXPECT_EQ(r->community, "sesame") << "the device database's read community";
      EXPECT_EQ(r->names, (std::vector<Ids>{kUpTimeOid, kInOctets3}));
      const int stored = collector_.Stored();
      agent_.Answer(Agent::Mode::kAnswer);
      AwaitAnswer(stored, ErrorLines());
    }
  }
  EXPECT_EQ(polled_at, (std::vector<int>{1, 4, 7, 10}));
  const Read b = Fetch(id);
  EXPECT_EQ(b.times, (std::vector<DWORD>{kWallStart + 1, kWallStart + 4, kWallStart + 7, kWallStart + 10}))
      << "the wall clock at start plus the loop's time";
  EXPECT_EQ(errors_.str(), "");
}

// Raw answers against what the block holds: growth, a wrap, a restart; no
// answer and noSuchName store nothing and write one line each.
TEST_F(CollectorTest, RawValuesBecomeBlockCountsAndFailedPollsStoreNothing) {
  const DWORD id = Define(Coll("127.0.0.1", "Values",
                               {Stat("In Octets", kInOctets3, trawl::Syntax::kCounter),
                                Stat("Speed", kSpeed3, trawl::Syntax::kGauge)},
                               10));
  StartCollector();
  struct Step {
    const char* what;
    Agent::Mode mode;
    std::uint32_t uptime, octets;
    const char* error;  // the line written, or null: a sample
  };
  const Step steps[] = {
      {"first sample", Agent::Mode::kAnswer, 1000, 4294966000u, nullptr},
      {"growth", Agent::Mode::kAnswer, 2000, 4294967000u, nullptr},
      {"no answer", Agent::Mode::kSilent, 2500, 1, "did not answer"},
      {"a wrap", Agent::Mode::kAnswer, 3000, 200, nullptr},
      {"noSuchName", Agent::Mode::kNoSuchName, 3500, 1, "answered noSuchName (index 2)"},
      {"a restart", Agent::Mode::kAnswer, 40, 50, nullptr},
  };
  int second = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    agent_.Set(kUpTimeOid, snmp::tag::kTimeTicks, s.uptime);
    agent_.Set(kInOctets3, snmp::tag::kCounter, s.octets);
    agent_.Set(kSpeed3, snmp::tag::kGauge, 100000000);
    std::optional<Agent::Request> r;
    while (!r && second < 200) {
      Second();
      ++second;
      r = agent_.Take();
    }
    ASSERT_TRUE(r);
    const int stored = collector_.Stored();
    const std::size_t lines = ErrorLines();
    agent_.Answer(s.mode);
    if (s.mode == Agent::Mode::kSilent) {
      // The device's time-out (2 s), one re-send, then no answer.
      for (int i = 0; i < 4; ++i, ++second) {
        Second();
        while (agent_.Take()) {
        }
      }
    }
    AwaitAnswer(stored, lines);
    if (s.error) {
      EXPECT_EQ(collector_.Stored(), stored);
      ASSERT_EQ(ErrorLines(), lines + 1);
      EXPECT_NE(errors_.str().find("collection " + std::to_string(id) + ": 127.0.0.1 " + s.error), std::string::npos)
          << errors_.str();
    } else {
      EXPECT_EQ(collector_.Stored(), stored + 1);
      EXPECT_EQ(ErrorLines(), lines);
    }
  }
  const Read b = Fetch(id);
  ASSERT_EQ(b.values.size(), 4u);
  const float acc[] = {0, 1000, 1496, 1546};
  const float up[] = {10, 20, 30, 0.4f};
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_FLOAT_EQ(b.values[n][0], up[n]) << n;
    EXPECT_FLOAT_EQ(b.values[n][1], acc[n]) << n;
    EXPECT_FLOAT_EQ(b.values[n][2], 1e8f) << n;
  }
}

TEST_F(CollectorTest, CollectionOfNSamplesEndsAndIsPolledNoMore) {
  const DWORD id =
      Define(Coll("127.0.0.1", "Two", {Stat("In Octets", kInOctets3, trawl::Syntax::kCounter)}, 1, 2));
  agent_.Set(kUpTimeOid, snmp::tag::kTimeTicks, 100);
  agent_.Set(kInOctets3, snmp::tag::kCounter, 7);
  StartCollector();
  int polls = 0;
  for (int t = 0; t < 6; ++t) {
    Second();
    if (agent_.Take()) {
      ++polls;
      const int stored = collector_.Stored();
      agent_.Answer(Agent::Mode::kAnswer);
      AwaitAnswer(stored, ErrorLines());
    }
  }
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(iTrawlIsLive(0, id, 0), 0);
  EXPECT_EQ(Fetch(id).times.size(), 2u);
}

TEST_F(CollectorTest, AnswerToAPollOfAStoppedCollectionIsNotStored) {
  const DWORD id = Define(Coll("127.0.0.1", "Stop", {Stat("In Octets", kInOctets3, trawl::Syntax::kCounter)}, 5));
  agent_.Set(kUpTimeOid, snmp::tag::kTimeTicks, 100);
  agent_.Set(kInOctets3, snmp::tag::kCounter, 7);
  StartCollector();
  Second();
  ASSERT_TRUE(agent_.Take());
  ASSERT_EQ(store_.Stop(id), TR_OK);
  agent_.Answer(Agent::Mode::kAnswer);
  win::PumpUntil([&] { return snmpcli::OpenRequests() == 0; }, 3000);
  win::PumpMessages();
  EXPECT_EQ(collector_.Stored(), 0);
  for (int t = 0; t < 6; ++t) Second();
  EXPECT_FALSE(agent_.Take()) << "a stopped collection is polled no more";
}

TEST_F(CollectorTest, SecondCollectorOnTheSameStoreIsRefused) {
  StartCollector();
  trawl::Collector second;
  std::ostringstream err;
  EXPECT_EQ(second.Start(kWallStart, &err), trawl::kCollectorBusy);
  EXPECT_FALSE(second.Running());
  collector_.Stop();
  EXPECT_EQ(second.Start(kWallStart, &err), TR_OK) << "free again once the first stopped";
  second.Stop();
}

}  // namespace
