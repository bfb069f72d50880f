// TOLNUM: device identification jobs over the suite's SNMP client. See
// include/tolnum.h.
#include "include/tolnum.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/snmpv1/asn1.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"

namespace {

// The job's steps time out after the device's time-out, at most this long:
// a step and its one re-send end well inside the 60 ticks a caller waits.
constexpr int kMaxStepMs = 10000;
constexpr int kDefaultStepMs = 5000;

// A job stays in the map until a poll finds it ended or it is cancelled; an answer alone does not
// remove it.
struct Job {
  NETADDR addr{};
  // Nonzero while the request is outstanding; the callback zeroes it, so that cancelling an ended
  // job leaves the client alone.
  snmpcli::Handle request = 0;
  bool ended = false;
  bool ok = false;
  std::vector<std::uint32_t> object_id;
};

std::map<int, Job>& Jobs() {
  static std::map<int, Job> m;
  return m;
}
int g_next = 1;

void Debug(const std::string& s) { OutputDebugString(("TOLNUM: " + s + "\n").c_str()); }

}  // namespace

// The longest matching key wins. For 1.3.6.1.4.1.9.1.5, the key 1.3.6.1.4.1.9.1 (8 numbers) beats
// 1.3.6.1.4.1.9 (7) in either order, since a prefix no longer than the best so far is skipped.
WORD tolnum::TypeOfObjectId(std::span<const std::uint32_t> oid) {
  std::size_t best = 0;
  WORD type = 0;
  for (const std::string& k : win::ProfileKeyNames("DeviceTypes", "family.ini")) {
    snmp::Oid prefix;
    if (!snmp::ParseOid(k, &prefix) || prefix.size() > oid.size() || prefix.size() <= best) continue;
    bool match = true;
    for (std::size_t i = 0; i < prefix.size() && match; ++i) match = prefix[i] == oid[i];
    if (!match) continue;
    const UINT v = GetPrivateProfileInt("DeviceTypes", k.c_str(), 0, "family.ini");
    best = prefix.size();
    // A value too large for a WORD gives type 0 and is not cut down: 65537 would otherwise read as
    // 1. The key still counts as the best match.
    type = static_cast<WORD>(v > 0xFFFF ? 0 : v);
  }
  return type;
}

int iStartIdentJob(const char* client, HGLOBAL request) {
  NETADDR addr{};
  {
    // The lock is held just long enough to copy the address out of the caller's block.
    win::GlobalLockGuard g(request);
    if (!g || g.size() < identjobreq::kSize) return TN_BADARG;
    addr = corvan::ReadAddr(g.data(), identjobreq::addr.offset);
  }
  if (iGetAddrType(&addr) != NETADDR_IP) return TN_BADARG;
  snmpcli::Target t;
  t.addr = addr;
  char community[PL_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  // The default community stands in when the lookup fails or gives an empty one.
  if (iGetCommunity(&addr, PL_READ, community, &timeout) != PL_OK || !community[0])
    bGetDefaultCommunity(PL_READ, community, sizeof community);
  t.community = community;
  t.timeout_ms = timeout == 0 ? kDefaultStepMs : std::min<int>(timeout, kMaxStepMs);
  while (Jobs().count(g_next) || g_next <= 0) g_next = g_next >= 0x7FFF ? 1 : g_next + 1;
  const int id = g_next++;
  Job& job = Jobs()[id];
  job.addr = addr;
  // Asks for sysObjectID.0. The callback captures the id and looks the job up again, so an answer
  // for a job already erased is dropped.
  job.request = snmpcli::Get(t, {{1, 3, 6, 1, 2, 1, 1, 2, 0}}, [id](const snmpcli::Result& r) {
    auto it = Jobs().find(id);
    if (it == Jobs().end()) return;
    Job& j = it->second;
    j.request = 0;
    j.ended = true;
    // An answer of another type still ends the job, but with `ok` false, which the poll reports as
    // TN_FAILED.
    if (r.status == snmpcli::Status::Ok && !r.bindings.empty() && r.bindings[0].tag == snmp::tag::kOid) {
      j.ok = true;
      j.object_id = r.bindings[0].oid;
    }
  });
  if (!job.request) {
    // No callback will end this job, so it must not stay in the map as pending.
    Jobs().erase(id);
    return TN_BADARG;
  }
  Debug(std::string(client ? client : "") + ": job " + std::to_string(id) + " for " + corvan::AddrText(addr));
  return id;
}

// A pending job is left as it is. An ended one is handed over once: its entry goes, even if
// building the result fails, and polling the same id again gives TN_FAILED.
int iPollIdentJob(int id, HGLOBAL* result) {
  if (result) *result = HGLOBAL{};
  auto it = Jobs().find(id);
  if (it == Jobs().end()) return TN_FAILED;
  if (!it->second.ended) return TN_PENDING;
  // Copied because the erase destroys the entry, while the address and object id are needed below.
  const Job job = it->second;
  Jobs().erase(it);
  if (!job.ok) return TN_FAILED;
  const WORD type = tolnum::TypeOfObjectId(job.object_id);
  const varkel::ProfileDef* profile = varkel::AgentProfiles().MatchObjectId(job.object_id);
  const HGLOBAL h = hAllocMem(0x42, identresult::kEntriesAt + identresult::kEntrySize, __FILE__, __LINE__);
  if (!h) return TN_FAILED;
  {
    win::GlobalLockGuard g(h);
    le::put(g.data(), identresult::wCount, 1);
    BYTE* e = g.data() + identresult::kEntriesAt;
    le::put(e, identresult::wType, type);
    // The type and the profile are matched separately; either may be 0 while the poll still
    // succeeds.
    le::put(e, identresult::dwValue, profile ? profile->id : 0);
    corvan::WriteAddr(e, identresult::addr.offset, job.addr);
  }
  if (result) *result = h;
  return 0;
}

// An unknown or already collected id is ignored.
void vCancelIdentJob(int id) {
  auto it = Jobs().find(id);
  if (it == Jobs().end()) return;
  if (it->second.request) snmpcli::Cancel(it->second.request);
  Jobs().erase(it);
}

std::size_t tolnum::OpenJobs() { return Jobs().size(); }

// Counts jobs still awaiting an answer; OpenJobs also includes ended ones not yet polled.
std::size_t tolnum::RunningJobs() {
  std::size_t n = 0;
  for (const auto& [id, job] : Jobs()) n += !job.ended;
  return n;
}
