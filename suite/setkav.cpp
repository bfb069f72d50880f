// SETKAV's entries: the job table by id, the request block read at the
// start, the time-out of the device, and freeing a result with its tables.
// See include/setkav.h; the kinds are in setkav*.cpp.
#include "include/setkav.h"

#include <map>

#include "include/lexbank.h"
#include "include/plenor.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"
#include "suite/setkavjob.h"

namespace {

using setkav::detail::Job;

std::map<int, std::unique_ptr<Job>>& Jobs() {
  static std::map<int, std::unique_ptr<Job>> m;
  return m;
}
int g_next = 1;

constexpr int kTickMs = 400;
constexpr int kMinTicks = 2;

// The device's time-out from the device database, else the suite's network
// default.
int DeviceTimeout(const NETADDR& addr) {
  WORD t = 0;
  vGetDeviceTimeout(&addr, &t);
  if (t != 0) return t;
  int ticks = static_cast<int>(GetPrivateProfileInt("Velquist", "NetworkDefaultTimeout", 0, "corvan.ini"));
  if (ticks < kMinTicks) ticks = kMinTicks;
  if (ticks > 0xFFFF) ticks = 0xFFFF;
  return ticks * kTickMs;
}

}  // namespace

int iStartCfgJob(BYTE kind, BYTE /*phase*/, WORD limit, HGLOBAL request) {
  setkav::detail::Target t;
  {
    win::GlobalLockGuard g(request);
    if (!g || g.size() < cfgjobreq::kSize) return -1;
    t.addr = corvan::ReadAddr(g.data(), cfgjobreq::addr.offset);
    t.community = std::string(le::get_text(g.data(), cfgjobreq::szCommunity));
  }
  if (t.community.size() > PL_COMMUNITY_MAX) t.community.resize(PL_COMMUNITY_MAX);
  if (iGetAddrType(&t.addr) != NETADDR_IP) return -1;
  t.timeout_ms = DeviceTimeout(t.addr);
  std::unique_ptr<Job> job;
  switch (kind) {
    case CJ_KIND_SWITCH:
      job = setkav::detail::StartSwitchJob(t);
      break;
    case CJ_KIND_HUB:
      // A hub's request carries only the address: the community is the
      // device database's, else the suite's default.
      if (t.community.empty()) {
        char community[PL_COMMUNITY_SIZE] = {};
        if (iGetCommunity(&t.addr, PL_READ, community, nullptr) != PL_OK || !community[0])
          bGetDefaultCommunity(PL_READ, community, sizeof community);
        t.community = community;
      }
      job = setkav::detail::StartHubJob(t, limit);
      break;
    default:
      return -1;
  }
  if (!job) return -1;
  while (g_next <= 0 || Jobs().count(g_next)) g_next = g_next <= 0 || g_next == 0x7FFF ? 1 : g_next + 1;
  const int id = g_next++;
  Jobs().emplace(id, std::move(job));
  return id;
}

HGLOBAL hPollCfgJob(int job, BYTE* state) {
  BYTE s = CJ_STATE_FAILED;
  HGLOBAL result{};
  auto it = Jobs().find(job);
  if (it != Jobs().end()) {
    s = it->second->State();
    if (s == CJ_STATE_DONE) {
      result = it->second->TakeResult();
      if (!result) s = CJ_STATE_FAILED;
    }
    if (s == CJ_STATE_DONE || s == CJ_STATE_FAILED) Jobs().erase(it);
  }
  if (state) *state = s;
  return result;
}

void vCancelCfgJob(int job) { Jobs().erase(job); }

namespace setkav {

void FreeResult(HGLOBAL result) {
  if (!result) return;
  {
    win::GlobalLockGuard g(result);
    if (g && g.size() >= cfgjobresult::kSize) {
      // hDomains is also a hub result's further block.
      for (const le::Field f : {cfgjobresult::hHubTable1, cfgjobresult::hHubTable2, cfgjobresult::hHubTable3,
                                cfgjobresult::hHubTable4, cfgjobresult::hDomains, cfgjobresult::hMembers,
                                cfgjobresult::hAgents}) {
        const HGLOBAL t = HGLOBAL{static_cast<WORD>(le::get(g.data(), f))};
        if (t) vFreeMem(t, __FILE__, __LINE__);
      }
      vFreeOptionTable(HGLOBAL{static_cast<WORD>(le::get(g.data(), cfgjobresult::hOptionTable))});
    }
  }
  vFreeMem(result, __FILE__, __LINE__);
}

std::size_t OpenJobs() { return Jobs().size(); }

std::size_t RunningJobs() {
  std::size_t n = 0;
  for (const auto& [id, job] : Jobs()) n += job->State() != CJ_STATE_DONE && job->State() != CJ_STATE_FAILED;
  return n;
}

}  // namespace setkav
