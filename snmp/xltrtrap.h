// The layouts of the translator's traps: the trap table that the caller of
// iXltrInit hands in (with traps on), and the trap record that a received
// trap's block carries and that a send-trap request (type 8) names in hData.
//
// The translator (snmp/xltrtrap.cpp) reads and writes these; a program that
// sets up traps, or a trap window that reads a received trap, uses the same
// offsets. Layouts only: no code here.
//
// Trap table (a global block): a count word, then that many 8-byte entries
// (handle of a block holding an enterprise OID as a count word and 16-bit
// sub-identifiers, a word not used, handle of a trap list, the number of
// entries in that list). Trap list: 6-byte entries (trap code, handle of a
// service template block, handle of a description block).
//
// Received trap block: a short-form request block (format 0x29) with
// hwndReply the trap window, wTag 0, wService kTrapService, hTemplate and
// hVarDesc from the trap list (0 when none), wHasData 1, hData 0, addrDest
// cleared, wDataOffset the template's request-part size; behind the header
// the request part, the trap record, then the decoded values at their data
// offsets counted from the end of the record. The trap window owns the
// block (not the template or description: they stay the table's).
#pragma once

#include <cstdint>

#include "platform/win/le.h"
#include "platform/win/windef.h"

namespace xltrtrap {

// ---- The trap record ----
inline constexpr le::Field recSize{0, 2};       // kRecordBase + 2 x OID count
inline constexpr le::Field recAgent{2, 11};     // NETADDR: type 1 and 4 bytes, or type 2 and 10
inline constexpr le::Field recGeneric{13, 4};
inline constexpr le::Field recSpecific{17, 4};
inline constexpr le::Field recTime{21, 4};      // received: seconds since 1970; sent: the time-stamp
inline constexpr le::Field recCommunity{25, 26};  // NUL-terminated
inline constexpr le::Field recOidCount{51, 2};
inline constexpr std::size_t kRecordBase = 53;  // the enterprise OID follows, 16-bit sub-identifiers
inline constexpr std::size_t kMaxCommunity = 25;
static_assert(recCommunity.end() == recOidCount.offset && recOidCount.end() == kRecordBase);
static_assert(recCommunity.size == kMaxCommunity + 1);

// ---- The trap table ----
inline constexpr le::Field tabCount{0, 2};
inline constexpr std::size_t kTableHeader = 2;
inline constexpr std::size_t kTableEntry = 8;
inline constexpr le::Field entOid{0, 2};
inline constexpr le::Field entUnused{2, 2};
inline constexpr le::Field entList{4, 2};
inline constexpr le::Field entListCount{6, 2};
static_assert(entListCount.end() == kTableEntry);
inline constexpr std::size_t kListEntry = 6;
inline constexpr le::Field lstCode{0, 2};
inline constexpr le::Field lstTemplate{2, 2};
inline constexpr le::Field lstDesc{4, 2};
static_assert(lstDesc.end() == kListEntry);

// The service word of a received trap block.
inline constexpr WORD kTrapService = 0x1140;
// Generic traps (all but enterpriseSpecific) are looked up under snmp 11.
inline constexpr std::uint32_t kGenericTrapsOid[] = {1, 3, 6, 1, 2, 1, 11};

}  // namespace xltrtrap
