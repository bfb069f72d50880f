// KELPIE.DLL, the agent profile lookup: which profile an agent runs.
//
// The agent server (CAgentSrv::iIdentifyAgent) loads the module by name,
// starts a lookup with iRequestProfileInfo and polls iGetProfileInfo until
// the answer is no longer pending. A lookup asks the agent for sysObjectID.0
// and sysDescr.0 over a UDP socket of its own (corvan.ini [Velquist]
// "AgentPort", as the translator), read without blocking at each poll, and
// maps the answer to a profile of the suite directory's profiles.ini
// (varkel::AgentProfiles). An agent that matches no profile gets the
// "DEFAULT" profile (a profile whose TypeName is DEFAULT, else the one for
// every MIB-II agent, SysObjectID 1.3.6.1), so no caller ever gets profile
// id 0 with success. The request and result layouts are below
// (profilereq, profileresult). One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

constexpr const char* kKelpieModule = "KELPIE.DLL";

// The 52-byte agent qualifier (AGENTQUAL) that tells agents at one address apart.
constexpr std::size_t AGENTQUAL_SIZE = 52;

// PROFILEREQ: the 149-byte block handed to KELPIE.DLL.
namespace profilereq {
inline constexpr le::Field hwndClient{0, 2};
inline constexpr le::Field wVersion{2, 2};  // 1
inline constexpr le::Field addr{4, NETADDR_SIZE};
inline constexpr le::Field qualifier{15, AGENTQUAL_SIZE};
inline constexpr le::Field wSelector{67, 2};
inline constexpr le::Field szCommunity{69, 80};
inline constexpr std::size_t kSize = 149;
static_assert(szCommunity.end() == kSize);
}  // namespace profilereq

// The result block of KELPIE.DLL: a record count and PROFILEREC records.
namespace profileresult {
inline constexpr le::Field wCount{2, 2};
inline constexpr std::size_t kRecordsAt = 4;
inline constexpr std::size_t kRecordSize = 165;
// Fields of one record.
inline constexpr le::Field dwProfileId1{4, 4};
inline constexpr le::Field dwProfileId2{8, 4};
inline constexpr le::Field dwAgentId{12, 4};
inline constexpr le::Field addr{16, NETADDR_SIZE};
inline constexpr le::Field qualifier{27, AGENTQUAL_SIZE};
inline constexpr le::Field szTypeName{79, 32};
inline constexpr le::Field szSysObjectId{111, 54};
static_assert(szSysObjectId.end() == kRecordSize);
}  // namespace profileresult

// iGetProfileInfo answers besides 0 (done, result block given).
constexpr int KP_PENDING = -7;   // the agent has not answered yet
constexpr int KP_ABORTED = -8;   // the lookup was cancelled
constexpr int KP_FAILED = -10;   // no such lookup, no profile file, the agent refused
constexpr int KP_BADARG = -1;    // iRequestProfileInfo: a request block that is no PROFILEREQ

// A new lookup for the request block (PROFILEREQ, kept by the caller): its
// id (positive), or a negative code.
int iRequestProfileInfo(const char* client, HGLOBAL request);
// Polls the lookup. 0 with a new result block in *result (the caller frees
// it with vFreeMem) and the lookup ended; KP_PENDING; or a failure code
// (the lookup ended, *result null).
int iGetProfileInfo(int lookup, HGLOBAL* result);
// Ends a lookup without waiting for its answer.
void vCancelProfileInfo(int lookup);

using RequestProfileInfoFn = int(const char*, HGLOBAL);
using GetProfileInfoFn = int(int, HGLOBAL*);

namespace kelpie {
// Registers "KELPIE.DLL" (suite::RegisterBuiltinModules calls this).
void RegisterKelpieModule();
// Lookups not yet ended (tests check that none is left).
int OpenLookups();
// Milliseconds between two tries of a lookup whose agent does not answer.
inline constexpr int kRetryMs = 2000;
}  // namespace kelpie
