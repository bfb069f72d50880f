// The jobs behind SETKAV's entries (include/setkav.h): one class per kind,
// each running on the event loop through the suite's SNMP client. The entry
// module keeps them by id and asks them for their state.
#pragma once

#include <memory>
#include <string>

#include "include/corvan.h"
#include "platform/win/windef.h"

namespace setkav::detail {

class Job {
 public:
  virtual ~Job() = default;  // cancels whatever is still out
  // CJ_STATE_* of include/setkav.h.
  virtual BYTE State() const = 0;
  // The result block once the state is done (handed over once), else null.
  virtual HGLOBAL TakeResult() = 0;
};

struct Target {
  NETADDR addr{};
  std::string community;
  int timeout_ms = 0;
};

// Kind 2, the switch configuration; null when it cannot start.
std::unique_ptr<Job> StartSwitchJob(const Target& target);
// Kind 1, a hub's configuration, failed after limit_s seconds; null when it
// cannot start.
std::unique_ptr<Job> StartHubJob(const Target& target, WORD limit_s);

}  // namespace setkav::detail
