// Where the peer tests find their peers: CTest's fixtures (tests/peers) put
// each peer's port into the environment of the tests that require it, from
// the build tree's settings. A test run outside CTest has none, and fails
// saying so instead of reaching a peer of another build tree on a port of
// its own guess. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvan::test {

// The port in environment variable VAR ("CORVAN_SIM_PORT",
// "CORVAN_SNMPD_PORT"); 0, with a failure of the calling test, when it is
// not set.
inline int PeerPort(const char* var) {
  const char* p = std::getenv(var);
  if (p && *p) return std::atoi(p);
  ADD_FAILURE() << var << " is not set: run this test through CTest (its fixture sets it)";
  return 0;
}

}  // namespace corvan::test
