// SETKAV, the configuration access library: background jobs that read a
// device's configuration over SNMP (the suite's client, include/snmpcli.h)
// and hand it over as one result block with tables, which the caller polls
// for on a timer and then owns.
//
// Kind 2 reads a switch: its sysObjectID, its VLAN domains, their member
// ports and the agents it knows (mibs/switch.mib), with the request's read
// community and the device's time-out from the device database (corvan.ini
// [Velquist] "NetworkDefaultTimeout", in 400 ms ticks, when it has none).
// Kind 1 reads a hub: its chassis type and the chassis tables of
// mibs/chassis.mib (below). A polled job reports its state: 2, 3, 5 or 6
// while it runs (which step), 1 done (the result is handed over and the job ends), 4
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
inline constexpr le::Field szSysName{91, 32};   // kind 1: the device's sysName (31 characters at most)
inline constexpr le::Field wOptionId{155, 2};   // option table id (1)
inline constexpr le::Field dwTime{161, 4};      // when the configuration was read (seconds since 1970)
// Kind 1: the hub's four tables (cfghubboard, cfghubgroup, cfghubsegment,
// cfghubagent below), and a further block that is only freed.
inline constexpr le::Field hHubTable1{165, 2};
inline constexpr le::Field hHubTable2{167, 2};
inline constexpr le::Field hHubTable3{169, 2};
inline constexpr le::Field hHubTable4{171, 2};
inline constexpr le::Field hHubBoards = hHubTable1;
inline constexpr le::Field hHubPorts = hHubTable2;
inline constexpr le::Field hHubSegments = hHubTable3;
inline constexpr le::Field hHubAgents = hHubTable4;
inline constexpr le::Field hHubFurther{173, 2};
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

// ---- Kind 1: a hub's configuration ----------------------------------------------
//
// The descriptor is the hub's chassis type as the show-node table makes it:
// for a q7 hub q7ChasType as the MIB library holds an OBJECT IDENTIFIER
// value (the count of sub-identifiers, then each in 16 bits), the table id
// chassis group 3's encode factor (1 without it); for a q4 hub the q4
// chassis group's OID in ten 16-bit words, the chassis type at byte 20 and
// the backplane type at byte 22, the table id 1. The read community and
// the time-out are the device database's (the suite's default read
// community for a device it does not know); the job fails after `limit`
// seconds.

// The board list: one 172-byte record per row of chasBoardTable (a board,
// sub-index 0, or a further part of one), from byte 15.
namespace cfghubboard {
inline constexpr le::Field wListWord{13, 2};
inline constexpr std::size_t kRecordsAt = 15;
inline constexpr le::Field wKind{0, 2};  // 3: a board
inline constexpr le::Field wSlot{2, 2};
inline constexpr le::Field wSubIndex{4, 2};
inline constexpr le::Field description{6, 80};  // the name (24 bytes), then the type key
inline constexpr std::size_t kDescriptionKey = 24;
inline constexpr le::Field wKey{6 + kDescriptionKey, 2};
inline constexpr le::Field wSegClass{90, 2};
inline constexpr le::Field wPorts{160, 2};
inline constexpr le::Field wAgent{166, 2};      // chasAgentIndex of the agent on the board, 0 none
inline constexpr le::Field wPortGroup{168, 2};  // chasPortGroupIndex of the board's ports
inline constexpr std::size_t kSize = 172;
static_assert(wPortGroup.end() <= kSize);
}  // namespace cfghubboard

// The port list: one 60-byte record per port group, from byte 13.
namespace cfghubgroup {
inline constexpr le::Field wSlot{0, 2};
inline constexpr le::Field wGroup{2, 2};
inline constexpr le::Field wSegment{4, 2};  // signed: negative, a segment local to a group of slots
inline constexpr le::Field wSegClass{38, 2};
inline constexpr le::Field dwPorts{48, 4};  // bit n - 1: port n
inline constexpr std::size_t kSize = 60;
static_assert(dwPorts.end() <= kSize);
}  // namespace cfghubgroup

// The segment list: one 40-byte record per segment, from byte 13.
namespace cfghubsegment {
inline constexpr le::Field wClass{0, 2};
inline constexpr le::Field wNumber{2, 2};  // signed, as in the port list
inline constexpr le::Field wSlot{4, 2};    // a local segment: a slot of its group
inline constexpr le::Field szName{10, 30};
inline constexpr std::size_t kSize = 40;
static_assert(szName.end() == kSize);
}  // namespace cfghubsegment

// The agent list: one 118-byte record per agent on a board, from byte 13.
namespace cfghubagent {
inline constexpr le::Field wSlot{0, 2};
inline constexpr le::Field wIndex{2, 2};
inline constexpr le::Field addr{40, NETADDR_SIZE};
inline constexpr std::size_t kSize = 118;
static_assert(addr.end() <= kSize);
}  // namespace cfghubagent

// Starts a job of the kind for the request block; `phase` is the caller's
// (kept, not acted on), `limit` the seconds a hub job may run (a switch job
// keeps it, unused). The job id (positive), or -1 when the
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
// Jobs still at work (not done or failed, whether polled or not).
std::size_t RunningJobs();
}  // namespace setkav
