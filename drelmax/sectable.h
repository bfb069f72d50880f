// The security configuration DRELMAX edits: the SecureEntry table (one
// record per location, slot and port, with its security mode) and the
// NodeAccessEntry table (one record per MAC address allowed or not at a
// location), with the operations the main frame forwards to this object
// under the same names.
//
// Each table is one movable, zero-filled tracked block that stays locked
// while the table exists: records 0 to count - 1 are in use, the block has
// room for at least capacity records. A record keeps its index for the
// whole run (a record removed on the agent stays in place, all zeros in
// state 5), so the list views keep indices. Records are byte-exact and read
// through the field tables below.
//
// States (both records): 0 as read from the agent, 1 new, 2 modified, 3
// marked for deletion, 4 modified again by its wizard, 5 deleted on the
// agent (the record zeroed), 6 SET sent, 7 SET failed, 8 applied. Marks: 0
// none, 1 added, 2 modified, 3 deletion sent.
#pragma once

#include <cstddef>

#include "platform/win/le.h"
#include "platform/win/windef.h"

class CDevCfgProcess;

namespace secentry {
inline constexpr le::Field nNumberOfNodes{0, 2};
inline constexpr le::Field nFirstNodeIndex{2, 2};
inline constexpr le::Field nLastNodeIndex{4, 2};
inline constexpr le::Field nEditMark{6, 2};
inline constexpr le::Field nEntryState{8, 2};
inline constexpr le::Field nSavedEditMark{10, 2};
inline constexpr le::Field nSavedEntryState{12, 2};
inline constexpr le::Field nListRow{14, 2};
inline constexpr le::Field nSlot{16, 2};
inline constexpr le::Field nPort{18, 2};
inline constexpr le::Field nRequestId{20, 2};
inline constexpr le::Field nSecureTypeID{22, 2};
inline constexpr le::Field lAuthCfgSecurityType{24, 4};
inline constexpr le::Field szLocString{28, 41};
inline constexpr le::Field szMACAddr{69, 13};
inline constexpr le::Field szStatusMACAddr{82, 41};
inline constexpr le::Field szSecureClass{123, 21};
inline constexpr le::Field szSecureType{144, 21};
inline constexpr std::size_t kSize = 165;
static_assert(szSecureType.end() == kSize);
}  // namespace secentry

namespace nodeentry {
inline constexpr le::Field nNextInSet{0, 2};
inline constexpr le::Field nEditMark{2, 2};
inline constexpr le::Field nEntryState{4, 2};
inline constexpr le::Field nSavedEditMark{6, 2};
inline constexpr le::Field nSavedEntryState{8, 2};
inline constexpr le::Field wReserved{10, 2};
inline constexpr le::Field nSegmentType{12, 2};
inline constexpr le::Field nSegment{14, 2};
inline constexpr le::Field nSlot{16, 2};
inline constexpr le::Field nPort{18, 2};
inline constexpr le::Field nRequestId{20, 2};
inline constexpr le::Field szSegString{22, 41};
inline constexpr le::Field szMACAddr{63, 13};
inline constexpr le::Field szAccessType{76, 26};
inline constexpr le::Field szAccessEnum{102, 26};
inline constexpr le::Field szHostName{128, 26};
inline constexpr std::size_t kSize = 154;
static_assert(szHostName.end() == kSize);
}  // namespace nodeentry

// One row of a node input list (the list ends at a row whose first byte is 0).
namespace nodeinput {
inline constexpr le::Field szMACAddr{0, 13};
inline constexpr le::Field szAccessType{13, 26};
inline constexpr le::Field szHostName{39, 26};
inline constexpr std::size_t kSize = 65;
static_assert(szHostName.end() == kSize);
}  // namespace nodeinput

// Record states and edit marks.
constexpr WORD SE_STATE_LOADED = 0;
constexpr WORD SE_STATE_NEW = 1;
constexpr WORD SE_STATE_MODIFIED = 2;
constexpr WORD SE_STATE_DELETE = 3;
constexpr WORD SE_STATE_WIZARD = 4;
constexpr WORD SE_STATE_REMOVED = 5;
constexpr WORD SE_STATE_PENDING = 6;
constexpr WORD SE_STATE_FAILED = 7;
constexpr WORD SE_STATE_APPLIED = 8;
constexpr WORD SE_MARK_NONE = 0;
constexpr WORD SE_MARK_ADDED = 1;
constexpr WORD SE_MARK_MODIFIED = 2;
constexpr WORD SE_MARK_DELETE_SENT = 3;

// One table: its block, capacity, records in use and the locked address.
struct SecTable {
  HGLOBAL handle{};
  WORD capacity = 0;
  WORD count = 0;
  BYTE* data = nullptr;
};

class CSecureTables {
 public:
  CSecureTables() = default;
  CSecureTables(const CSecureTables&) = delete;
  CSecureTables& operator=(const CSecureTables&) = delete;
  // Unlocks and frees both tables.
  ~CSecureTables();

  // The configuration worker that ExpandToPorts and ExpandToSlots ask, and
  // the option table (of the read cycle) that names the locations.
  void SetConfiguration(CDevCfgProcess* worker, HGLOBAL option_table) {
    worker_ = worker;
    option_table_ = option_table;
  }

  // n x 165 + 1 zero-filled bytes for the entry table, locked (a table
  // there before is freed); the caller sets count and capacity. FALSE when
  // there is no memory.
  BOOL AllocEntryTable(WORD n);
  // n x 154 zero-filled bytes for the node table, locked (a table there
  // before is freed), capacity n, count 0. FALSE when there is no memory.
  BOOL AllocNodeTable(WORD n);
  // Unlocks and frees a table; capacity and count 0.
  void FreeEntryTable();
  void FreeNodeTable();
  // Copies the record to the end: the new index, or -1 when memory fails
  // (nothing changed). A first table holds 3 records and grows by 3.
  int AppendEntry(const BYTE* record);
  // Adds one node (mark 1, state 1, saved alike) per row of the input
  // list with the location, segment and access enum given. A row whose MAC
  // (any case) a node at the same slot, port, segment type and segment
  // already holds is skipped unless that node is marked deleted or
  // removed. 0; 1 when memory fails (message KT003 for a list that cannot
  // be read).
  int AppendNodes(const BYTE* list, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                  WORD segment, const char* segment_text);
  // AppendNodes on the list held by a block, which the caller frees; a
  // block that cannot be locked is freed here (KT003, 1); a null handle
  // does nothing (0).
  int AppendNodeBlock(HGLOBAL block, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                      WORD segment, const char* segment_text);
  // Appends a copy of the record for each port of its slot (the worker's
  // count) that has no record yet, with that port and its location text.
  void ExpandToPorts(const BYTE* record);
  // For each slot that can do host-based security (the worker's walk): a
  // record with a port is appended at that slot when the place is free, one
  // with port 0 expanded over the slot's ports.
  void ExpandToSlots(const BYTE* record);
  // Chains the nodes of the entry's location (removed ones passed over).
  void LinkNodes(BYTE* entry);
  int FindEntryByRequestId(WORD id) const;
  int FindNodeByRequestId(WORD id) const;
  // 0 and the index of the first node of the slot, or 1.
  int FindNodeBySlot(WORD slot, int* index) const;
  // True when a record in use, not removed, has exactly this location.
  BOOL IsLocationDefined(WORD slot, WORD port) const;
  int CountPendingEntries() const;
  int CountPendingNodes() const;
  // 0 and the index of the next record to send at or after the cursor, or
  // 1: a record in state 3 or with a mark, not removed, not added and
  // deleted before it was applied (mark 1, state 3), not pending or failed.
  int FindNextEntryToSend(int cursor, int* index) const;
  int FindNextNodeToSend(int cursor, int* index) const;
  // The records of both tables whose change the agent does not have: to be
  // sent, sent and not answered, or refused (state 7).
  int CountUnapplied() const;
  // Puts every refused record (state 7) of both tables back in the state
  // it was sent in, so that the next apply sends it again; the count.
  int RearmFailed();

  BYTE* Entry(int i) const { return entries_.data + static_cast<std::size_t>(i) * secentry::kSize; }
  BYTE* Node(int i) const { return nodes_.data + static_cast<std::size_t>(i) * nodeentry::kSize; }
  const SecTable& entries() const { return entries_; }
  const SecTable& nodes() const { return nodes_; }
  SecTable& entries() { return entries_; }
  SecTable& nodes() { return nodes_; }

 private:
  // Grows a table to hold `capacity` records (reallocated unlocked, then
  // locked again, the records from the count on zeroed).
  bool Grow(SecTable& t, std::size_t record, WORD capacity);
  bool NodeHeld(const char* mac, WORD slot, WORD port, WORD segment_type, WORD segment) const;

  SecTable entries_;
  SecTable nodes_;
  CDevCfgProcess* worker_ = nullptr;
  HGLOBAL option_table_{};
};
