// TOLNUM, the device identification library: learns the device type number
// of an agent in a background job that the caller polls. A job asks the
// agent for sysObjectID.0 over the suite libraries' SNMP client
// (include/snmpcli.h) with the device database's read community (the
// suite's default when the device has none) and maps it by family.ini
// [DeviceTypes]: each key an OID prefix, its value a type number; the
// longest prefix wins, none gives type 0. The result names one device: the
// type, the agent's profile id (profiles.ini, 0 when no profile matches) as
// its 32-bit value, and the address. One thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

// IDENTJOBREQ: the 19-byte request block (tracked, the caller's; the job
// copies what it needs).
namespace identjobreq {
inline constexpr le::Field hwnd{0, 2};
inline constexpr le::Field wVersion{2, 2};  // 1
inline constexpr le::Field addr{4, NETADDR_SIZE};
inline constexpr std::size_t kSize = 19;
}  // namespace identjobreq

// The result block: an entry count at byte 2, 25-byte entries from byte 10.
namespace identresult {
inline constexpr le::Field wCount{2, 2};
inline constexpr std::size_t kEntriesAt = 10;
inline constexpr std::size_t kEntrySize = 25;
// Fields of one entry.
inline constexpr le::Field wType{0, 2};
inline constexpr le::Field dwValue{2, 4};
inline constexpr le::Field addr{6, NETADDR_SIZE};
}  // namespace identresult

// iPollIdentJob answers besides 0 (done, a new result block in *result,
// freed by the caller with vFreeMem).
constexpr int TN_PENDING = -7;
constexpr int TN_FAILED = -10;  // no such job, the agent did not answer or refused
// iStartIdentJob: no IP address in the request, or no request block.
constexpr int TN_BADARG = -1;

// Starts a job for the request; its id (positive) or TN_BADARG. The client
// name is for the debug output only.
int iStartIdentJob(const char* client, HGLOBAL request);
// Polls the job: 0 and the result (the job ended), TN_PENDING, or
// TN_FAILED (the job ended, *result null).
int iPollIdentJob(int job, HGLOBAL* result);
// Ends a job without waiting for its answer.
void vCancelIdentJob(int job);

namespace tolnum {
// The type number of a sysObjectID by family.ini [DeviceTypes] (0 none).
WORD TypeOfObjectId(std::span<const std::uint32_t> oid);
// Jobs not yet ended (tests check that none is left).
std::size_t OpenJobs();
// Jobs still waiting for their agent (polled or not).
std::size_t RunningJobs();
}  // namespace tolnum
