// The data collection service's collector (`trawl collect`): polls every
// live collection of the sample store over SNMP and stores each answer.
//
// A 1-second tick of the timer service counts down each live collection's
// interval; a collection is first polled at the first tick after it is seen.
// A poll is one GET of sysUpTime.0 and the collection's objects, sent through
// the suite's shared SNMP client (include/snmpcli.h) with the device's read
// community and time-out from the device database. The values are stored
// raw, as one sample in one transaction, and "WM_TRAWL_SAMPLE" (lParam = the
// collection id) is broadcast to the suite's programs; no answer, an error or
// an unusable value stores nothing and writes one line on standard error.
// Polls of a collection never overlap. A sample's time is the wall clock at
// start plus the loop's elapsed time, so the manual clock fixes it in tests.
// Only one collector runs on a store at a time (a lock file beside it). One
// thread only.
#pragma once

#include <ostream>

#include "platform/win/windef.h"

namespace trawl {

constexpr int kCollectorBusy = 5;  // Start: another collector runs on the store

class Collector {
 public:
  Collector();
  ~Collector();
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  // Takes the store's lock, opens the store and starts the tick. `wall_start`
  // is the wall clock (seconds since 1970) now; `errors` gets the one-line
  // reports. TR_OK, kCollectorBusy or TR_RC_STORE (also when the tick cannot
  // be had).
  int Start(DWORD wall_start, std::ostream* errors);
  void Stop();
  bool Running() const;
  // Polls sent and samples stored so far (tests).
  int Polls() const;
  int Stored() const;

 private:
  struct Impl;
  Impl* impl_;
};

// `trawl collect`: runs a collector on the suite's store until SIGTERM or
// SIGINT. The tool's exit status: 0, or 1 with a message when it cannot start.
int RunCollector();

}  // namespace trawl
