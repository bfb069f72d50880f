// Rates of a port between two polls of FLOMEN.DLL's pop-ups:
//   util %   = (delta in-octets + delta out-octets) * 800 / (ifSpeed * dt)
//   errors % = delta ifInErrors * 100 / (delta in-packets + delta ifInErrors),
//              0 without packets
//   rxpkts   = delta in-packets / dt
// where in-packets are ifInUcastPkts + ifInNUcastPkts, dt is in seconds of
// the agent's own sysUpTime (so the rates follow the agent's clock), and
// every counter difference is taken modulo 2^32 (a counter that wrapped
// between the polls). A sysUpTime that did not move or went back (the agent
// restarted and its counters began again) gives no rate at all; a speed of
// 0 gives no utilisation.
#include "include/flomen.h"

namespace flomen {

PortRates ComputeRates(DWORD uptime0, const PortCounters& c0, DWORD uptime1, const PortCounters& c1) {
  PortRates r;
  if (uptime1 <= uptime0) return r;
  const double dt = static_cast<double>(uptime1 - uptime0) / 100.0;
  const auto delta = [](DWORD a, DWORD b) { return static_cast<double>(static_cast<DWORD>(b - a)); };
  const double octets = delta(c0.in_octets, c1.in_octets) + delta(c0.out_octets, c1.out_octets);
  const double pkts = delta(c0.in_ucast, c1.in_ucast) + delta(c0.in_nucast, c1.in_nucast);
  const double errors = delta(c0.in_errors, c1.in_errors);
  if (c1.speed != 0) r.util = octets * 800.0 / (static_cast<double>(c1.speed) * dt);
  r.errors = pkts + errors > 0 ? errors * 100.0 / (pkts + errors) : 0.0;
  r.rxpkts = pkts / dt;
  return r;
}

}  // namespace flomen
