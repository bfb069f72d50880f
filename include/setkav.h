// SETKAV, the configuration access library: background jobs that read a
// device's configuration over SNMP (the suite's client, include/snmpcli.h)
// and hand it over as one result block with tables, which the caller polls
// for on a timer and then owns.
//
// Kind 2 reads a switch: its sysObjectID, its VLAN domains, their member
// ports and the agents it knows (mibs/switch.mib), with the request's read
// community and the device's time-out from the device database (corvan.ini
// [Velquist] "NetworkDefaultTimeout", in 400 ms ticks, when it has none).
// Kind 1 (a hub's boards, ports, segments and agents) answers "failed" until
// it is built. A polled job reports its state: 2, 3, 5 or 6 while it runs
// (which step), 1 done (the result is handed over and the job ends), 4
// failed (the job ends); an unknown, refused or ended id answers 4. The
// request block is read when the job starts and stays the caller's. One
// thread; the jobs run on the event loop.
#pragma once

#include <cstddef>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

constexpr BYTE CJ_KIND_HUB = 1;
constexpr BYTE CJ_KIND_SWITCH = 2;

constexpr BYTE CJ_STATE_DONE = 1;
constexpr BYTE CJ_STATE_FAILED = 4;
// Running: 2 identifying the device, 3, 5, 6 reading its tables.
constexpr BYTE CJ_STATE_IDENTIFY = 2;
constexpr BYTE CJ_STATE_TABLE1 = 3;
constexpr BYTE CJ_STATE_TABLE2 = 5;
constexpr BYTE CJ_STATE_TABLE3 = 6;

// CFGJOBREQ, the 65-byte request block.
namespace cfgjobreq {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wJob{11, 2};            // the caller's job word (kept, not acted on)
inline constexpr le::Field szCommunity{13, 52};   // read community, at most 25 characters
inline constexpr std::size_t kSize = 65;
static_assert(szCommunity.end() == kSize);
}  // namespace cfgjobreq

// CFGJOBRESULT, the result block of a finished job (tracked global memory;
// the caller frees it and every table it names: setkav::FreeResult).
namespace cfgjobresult {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field descriptor{11, 80};  // the device type: its sysObjectID (include/lexbank.h)
inline constexpr le::Field wOptionId{155, 2};   // option table id (1)
inline constexpr le::Field dwTime{161, 4};      // when the configuration was read (seconds since 1970)
// Kind 1: the hub's four tables.
inline constexpr le::Field hHubTable1{165, 2};
inline constexpr le::Field hHubTable2{167, 2};
inline constexpr le::Field hHubTable3{169, 2};
inline constexpr le::Field hHubTable4{171, 2};
// Kind 2: the switch's tables.
inline constexpr le::Field hDomains{173, 2};
inline constexpr le::Field hMembers{175, 2};
inline constexpr le::Field hAgents{177, 2};
inline constexpr le::Field hOptionTable{179, 2};  // LEXBANK's table of the descriptor (vFreeOptionTable)
inline constexpr std::size_t kSize = 181;
static_assert(hOptionTable.end() == kSize);
}  // namespace cfgjobresult

// Every table block: the device address, a count, the entries.
namespace cfgtable {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wCount{11, 2};
inline constexpr std::size_t kEntriesAt = 13;
}  // namespace cfgtable

constexpr std::size_t CJ_SWITCH_ID_SIZE = 7;

namespace cfgdomain {
inline constexpr le::Field dwId{0, 4};
inline constexpr le::Field szName{8, 26};  // at most 25 characters
inline constexpr le::Field wPorts{34, 2};
inline constexpr std::size_t kSize = 48;
}  // namespace cfgdomain

namespace cfgmember {
inline constexpr le::Field dwDomain{0, 4};
inline constexpr le::Field switchId{4, CJ_SWITCH_ID_SIZE};
inline constexpr le::Field wSlot{42, 2};
inline constexpr le::Field wPort{44, 2};
inline constexpr std::size_t kSize = 50;
}  // namespace cfgmember

namespace cfgagent {
inline constexpr le::Field switchId{0, CJ_SWITCH_ID_SIZE};
inline constexpr le::Field addr{8, NETADDR_SIZE};
inline constexpr le::Field wKind{19, 2};  // 2: the switch's own management agent
inline constexpr std::size_t kSize = 28;
static_assert(wKind.end() <= kSize);
}  // namespace cfgagent

// Starts a job of the kind for the request block; `phase` and `limit` are
// the caller's (kept, not acted on). The job id (positive), or -1 when the
// request is refused (no block, a short block, an unknown kind, no address
// the client can reach).
int iStartCfgJob(BYTE kind, BYTE phase, WORD limit, HGLOBAL request);
// The job's state into *state; the result block when the state is 1, else
// null.
HGLOBAL hPollCfgJob(int job, BYTE* state);
// Ends the job; nothing of it stays. Unknown ids are ignored.
void vCancelCfgJob(int job);

namespace setkav {
// Frees a result and every table it names (a null handle is ignored).
void FreeResult(HGLOBAL result);
// Jobs not yet ended (tests check that none is left).
std::size_t OpenJobs();
}  // namespace setkav
