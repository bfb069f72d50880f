// The simulated network's run clock (sim/README.md) for the peer tests on
// the simnet fixture: while the run directory's file "simclock" is there,
// every growing value of the network (sysUpTime, counters, matrix pages)
// grows on the seconds written in it instead of on real time. A test on the
// manual clock holds it at the manual clock's time, so that what its code
// measures over two polls is what sim/gen.py describes, to the count, however
// long the replies take. The file goes with the object. RunSeconds moves
// both clocks on a second at a time, each once the replies are in.
// Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/win/loop.h"

namespace corvan::test {

class SimClock {
 public:
  // The clock of the run directory in CORVAN_SIM_RUN (the simnet fixture
  // sets it); a failure of the calling test when it is not set.
  SimClock() {
    const char* run = std::getenv("CORVAN_SIM_RUN");
    if (run && *run) {
      path_ = std::string(run) + "/simclock";
    } else {
      ADD_FAILURE() << "CORVAN_SIM_RUN is not set: run this test through CTest (fixture simnet)";
    }
  }
  ~SimClock() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(path_, ec);
  }
  SimClock(const SimClock&) = delete;
  SimClock& operator=(const SimClock&) = delete;

  bool ok() const { return !path_.empty(); }

  // The network's time from now on: `ms` milliseconds (the manual clock's
  // win::Now(), or a moment of the test's choosing), written whole: a new
  // file renamed over the old one.
  void Set(std::uint64_t ms) const {
    if (path_.empty()) return;
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu\n", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    { std::ofstream(path_ + ".new") << text; }
    std::error_code ec;
    std::filesystem::rename(path_ + ".new", path_, ec);
    EXPECT_FALSE(ec) << path_ << ": " << ec.message();
  }
  // Moves the manual clock on by `ms`, the network's time with it.
  void Advance(std::uint64_t ms) const {
    Set(win::Now() + ms);
    win::AdvanceClock(ms);
  }

 private:
  std::string path_;
};

// Seconds of the manual clock, the network's time going with them, each one
// only once `idle` says that nothing sent still waits for its reply (8 s of
// real time at most), until `done` (at most `seconds` of them). done().
// A reply still missing after those 8 s was lost (a datagram the loaded
// responder dropped): the seconds then go on without the long wait until
// nothing is outstanding again, so that the request's own time-out and
// retry on the manual clock take their manual seconds, not 8 s of real
// time each.
inline bool RunSeconds(const SimClock& clock, const std::function<bool()>& idle, const std::function<bool()>& done,
                       int seconds = 30) {
  bool lost = false;
  for (int i = 0;; ++i) {
    lost = !win::PumpUntil(idle, lost ? 50 : 8000);
    win::PumpMessages();
    if (done() || i == seconds) return done();
    clock.Advance(1000);
  }
}

}  // namespace corvan::test
