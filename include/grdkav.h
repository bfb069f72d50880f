// GRDKAV, the node security access library: reads a hub agent's port
// security data (its security entries and its node lists) over SNMP with the
// suite's client (include/snmpcli.h) and hands it over as one result block
// with two lists, which the caller polls for on a timer and then owns.
//
// A q7 agent (one that answers q7GxpAuthCtlPartTime) gives a record per row
// of q7GxpAuthCfgTable, its status MAC from q7GxpCurrentAuthMacAddr of the
// same place (zero when none), and a node per row of q7GxpNodeAccessTable
// (access 1 for nodeAllow). A q4 agent gives a record per board (port 0) and
// per port whose AuthStatus reads on(2): for a port the security type is
// TxSecurity (low word) and AuthStatus (high word), its learn mode, soft
// action AuthAction, hard action 0; for a board security type 0, learn mode
// 0 and soft action AuthAction; and a node per valid row of
// q4EnetAuthNodesTable (segment type 1, segment 0, access 1). The read
// community and the time-out are the device database's (the suite's default
// read community and network time-out for a device it does not know).
//
// The access object lives in a 4-byte block of the caller's: it holds a
// token (not a pointer) that names the caller's requests here, so releasing
// the block needs no call. One thread; the reads run on the event loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

// Poll status of hGetAuthData.
constexpr WORD GK_PENDING = 1;
constexpr WORD GK_DONE = 2;
constexpr WORD GK_FAILED = 3;

// AUTHDATABLOCK, the result (tracked global memory, shareable).
namespace authdata {
inline constexpr le::Field addr{0, NETADDR_SIZE};
inline constexpr le::Field wFamily{11, 2};  // 7 q7, 4 q4
inline constexpr le::Field hEntries{179, 2};
inline constexpr le::Field hNodes{181, 2};
inline constexpr std::size_t kSize = 185;
}  // namespace authdata

// Both lists: a 16-bit count, then the records.
namespace authlist {
inline constexpr le::Field wCount{0, 2};
inline constexpr std::size_t kRecordsAt = 2;
}  // namespace authlist

// AUTHCFGREC, one security entry.
namespace authcfg {
inline constexpr le::Field wSlot{0, 2};
inline constexpr le::Field wPort{2, 2};
inline constexpr le::Field dwSecurityType{4, 4};
inline constexpr le::Field wLearnMode{8, 2};
inline constexpr le::Field wHardAction{10, 2};
inline constexpr le::Field wSoftAction{12, 2};
inline constexpr le::Field macConfigured{14, 6};
inline constexpr le::Field macStatus{20, 6};
inline constexpr std::size_t kSize = 26;
static_assert(macStatus.end() == kSize);
}  // namespace authcfg

// AUTHNODEREC, one node.
namespace authnode {
inline constexpr le::Field wSegmentType{0, 2};
inline constexpr le::Field wSegment{2, 2};
inline constexpr le::Field wSlot{4, 2};
inline constexpr le::Field wPort{6, 2};
inline constexpr le::Field wAccess{8, 2};  // 1 allowed
inline constexpr le::Field mac{10, 6};
inline constexpr std::size_t kSize = 16;
static_assert(mac.end() == kSize);
}  // namespace authnode

class CAuthDataAccess {
 public:
  // Starts a read of the agent that fails after `limit_s` seconds; the
  // request block is the caller's and is not written. The request id (0 or
  // more), or -1 when the read cannot start (no address the client can
  // reach, an access object not made here).
  int iRequestAuthData(const NETADDR* target, WORD limit_s, HGLOBAL request);
  // The read's status into *status (GK_PENDING, GK_DONE, GK_FAILED); the
  // result block when done (handed over once: the caller frees it and its
  // two lists), else 0. An unknown, negative or ended id, or one of another
  // access object, answers GK_FAILED.
  HGLOBAL hGetAuthData(int id, WORD* status);

  std::uint32_t m_token = 0;
};
static_assert(sizeof(CAuthDataAccess) == 4);

// Entry 2: makes the access object in the caller's 4-byte block and answers
// it (null for a null block).
CAuthDataAccess* lpInitAuthAccess(void* block);

namespace grdkav {
// Frees a result block and its two lists (a null handle is ignored).
void FreeResult(HGLOBAL result);
// Reads not yet ended (tests check that none is left).
std::size_t OpenReads();
// Calls into the library since the start (tests: a worker without an access
// object makes none).
std::size_t Calls();
}  // namespace grdkav
