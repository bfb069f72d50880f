// The security tables: growth of the two blocks, appending entries and
// nodes, linking a location's nodes and the searches of the apply cycle.
#include "drelmax/sectable.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "drelmax/devcfg.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "include/corvan.h"
#include "include/lexbank.h"
#include "platform/win/memory.h"

namespace {

// Keeps two growable arrays of fixed-size records, entries and nodes, each in one locked memory
// block, and answers the questions of an apply cycle by scanning the state and mark words in them.
// Appending fills a table, and expanding turns one entry into several by way of the same append
// path. Linking then threads the nodes of a location through index fields in the records, so it
// has to run again after nodes are added. Sending takes the next unsent record from a cursor, and
// a refused record is passed over until it is rearmed. Records are addressed by index, because
// growth can move a block.
constexpr const char* kFile = "sectable";
constexpr WORD kFirstEntries = 3;  // a new entry table, and its growth

// Meant for the 2-byte fields: the cast keeps only the low 16 bits, so the 4-byte
// lAuthCfgSecurityType must not be read through it.
WORD Word(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }

// Resetting the whole struct makes a second call a no-op and leaves count at 0, so the scanning
// loops find nothing in a freed table.
void FreeTable(SecTable& t) {
  if (!t.handle) return;
  if (t.data) vUnlockMem(t.handle, kFile, __LINE__);
  vFreeMem(t.handle, kFile, __LINE__);
  t = {};
}

}  // namespace

CSecureTables::~CSecureTables() {
  FreeTable(nodes_);
  FreeTable(entries_);
}

// A pointer obtained from Entry() or Node() before this call must not be used after it, since the
// block is unlocked and may move. The block gets one record more than the capacity: growing
// entries from 3 to 6 asks for 7 x 165 = 1155 bytes.
bool CSecureTables::Grow(SecTable& t, std::size_t record, WORD capacity) {
  vUnlockMem(t.handle, kFile, __LINE__);
  t.data = nullptr;
  const HGLOBAL grown = GlobalReAlloc(t.handle, static_cast<DWORD>((capacity + 1u) * record), GMEM_MOVEABLE | GMEM_ZEROINIT);
  // When reallocation fails the old block is still valid, so the old handle is kept and locked
  // again below. The records stay readable and capacity keeps its old value.
  if (grown) t.handle = grown;
  t.data = static_cast<BYTE*>(lpLockMem(t.handle, kFile, __LINE__));
  if (!grown || !t.data) return false;
  t.capacity = capacity;
  // GMEM_ZEROINIT clears only the bytes added by the reallocation. This also clears old space
  // behind the records in use: with count 3 and a new capacity of 6, the 4 x 165 bytes from offset
  // 495.
  std::memset(t.data + t.count * record, 0, (capacity + 1u - t.count) * record);
  return true;
}

// After success count and capacity are both 0, left so by FreeTable, although the block has room
// for n records. Until the caller sets them, AppendEntry would see a full table.
BOOL CSecureTables::AllocEntryTable(WORD n) {
  FreeTable(entries_);
  const HGLOBAL h = hAllocMem(CVM_PRIVATE, static_cast<DWORD>(n * secentry::kSize + 1), kFile, __LINE__);
  if (!h) return FALSE;
  BYTE* p = static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__));
  if (!p) {
    vFreeMem(h, kFile, __LINE__);
    return FALSE;
  }
  entries_.handle = h;
  entries_.data = p;
  return TRUE;
}

BOOL CSecureTables::AllocNodeTable(WORD n) {
  FreeTable(nodes_);
  const HGLOBAL h = hAllocMem(CVM_PRIVATE, static_cast<DWORD>(n * nodeentry::kSize), kFile, __LINE__);
  if (!h) return FALSE;
  BYTE* p = static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__));
  if (!p) {
    vFreeMem(h, kFile, __LINE__);
    return FALSE;
  }
  nodes_.handle = h;
  nodes_.data = p;
  nodes_.capacity = n;
  nodes_.count = 0;
  return TRUE;
}

void CSecureTables::FreeEntryTable() { FreeTable(entries_); }
void CSecureTables::FreeNodeTable() { FreeTable(nodes_); }

// The record must lie outside the entry table, because Grow may move the block before the copy is
// made. The result is the count before the increment, so the first record gets index 0.
int CSecureTables::AppendEntry(const BYTE* record) {
  if (!entries_.handle) {
    if (!AllocEntryTable(kFirstEntries)) return -1;
    entries_.count = 0;
    entries_.capacity = kFirstEntries;
  }
  if (entries_.count >= entries_.capacity &&
      !Grow(entries_, secentry::kSize, static_cast<WORD>(entries_.capacity + kFirstEntries)))
    return -1;
  std::memcpy(Entry(entries_.count), record, secentry::kSize);
  return entries_.count++;
}

// All four location words must match, so the same address may be held once per segment of a port.
// Nodes being deleted do not count, which lets an address be added again before its deletion has
// reached the agent.
bool CSecureTables::NodeHeld(const char* mac, WORD slot, WORD port, WORD segment_type, WORD segment) const {
  for (int i = 0; i < nodes_.count; ++i) {
    const BYTE* n = Node(i);
    const WORD state = Word(n, nodeentry::nEntryState);
    if (state == SE_STATE_DELETE || state == SE_STATE_REMOVED) continue;
    if (Word(n, nodeentry::nSlot) != slot || Word(n, nodeentry::nPort) != port ||
        Word(n, nodeentry::nSegmentType) != segment_type || Word(n, nodeentry::nSegment) != segment)
      continue;
    const std::string held(le::get_text(n, nodeentry::szMACAddr));
    if (strcasecmp(held.c_str(), mac) == 0) return true;
  }
  return false;
}

// Works in two passes: the first picks the rows to add, so the table grows at most once, and the
// second writes them. The row pointers stay valid across Grow because they point into the input
// list, not into the node table.
int CSecureTables::AppendNodes(const BYTE* list, const char* access_enum, WORD slot, WORD port, WORD segment_type,
                               WORD segment, const char* segment_text) {
  if (list == nullptr) {
    drelmax::ShowMessage(drelmax::IDS_NO_MEMORY_SHOW_NODES);
    return 1;
  }
  // The rows to add: up to the end row, without the ones a node holds.
  std::vector<const BYTE*> rows;
  // The first byte tested is that of the MAC address, so a row with an empty address ends the list
  // even if rows follow it.
  for (const BYTE* row = list; row[0] != 0; row += nodeinput::kSize) {
    const std::string mac(le::get_text(row, nodeinput::szMACAddr));
    if (NodeHeld(mac.c_str(), slot, port, segment_type, segment)) continue;
    rows.push_back(row);
  }
  const WORD n = static_cast<WORD>(rows.size());
  // An empty list, or one whose addresses are all held already, succeeds without creating a table.
  if (n == 0) return 0;
  if (!nodes_.handle) {
    const HGLOBAL h = hAllocMem(CVM_PRIVATE, static_cast<DWORD>((n + 4u) * nodeentry::kSize), kFile, __LINE__);
    if (!h) return 1;
    nodes_.data = static_cast<BYTE*>(lpLockMem(h, kFile, __LINE__));
    if (!nodes_.data) {
      vFreeMem(h, kFile, __LINE__);
      return 1;
    }
    nodes_.handle = h;
    nodes_.count = 0;
    // The four spare records let small later additions fit without reallocating. The test below
    // uses >=, so an exact fit grows too: with capacity 6, count 2 and 4 new rows, 6 >= 6 leads to
    // a capacity of 6 + 4 + 4 = 14.
    nodes_.capacity = static_cast<WORD>(n + 4u);
  } else if (nodes_.count + n >= nodes_.capacity &&
             !Grow(nodes_, nodeentry::kSize, static_cast<WORD>(nodes_.capacity + n + 4u))) {
    return 1;
  }
  for (const BYTE* row : rows) {
    BYTE* node = Node(nodes_.count++);
    // Clears nNextInSet and nRequestId as well: the node belongs to no chain until LinkNodes runs.
    std::memset(node, 0, nodeentry::kSize);
    le::put(node, nodeentry::nEditMark, SE_MARK_ADDED);
    le::put(node, nodeentry::nEntryState, SE_STATE_NEW);
    // The saved pair starts equal to the current one, so RearmFailed can find the new state here
    // if the agent refuses the node.
    le::put(node, nodeentry::nSavedEditMark, SE_MARK_ADDED);
    le::put(node, nodeentry::nSavedEntryState, SE_STATE_NEW);
    le::put(node, nodeentry::nSlot, slot);
    le::put(node, nodeentry::nPort, port);
    le::put(node, nodeentry::nSegmentType, segment_type);
    le::put(node, nodeentry::nSegment, segment);
    le::put_text(node, nodeentry::szSegString, segment_text ? segment_text : "");
    le::put_text(node, nodeentry::szAccessEnum, access_enum ? access_enum : "");
    le::put_text(node, nodeentry::szMACAddr, le::get_text(row, nodeinput::szMACAddr));
    le::put_text(node, nodeentry::szAccessType, le::get_text(row, nodeinput::szAccessType));
    le::put_text(node, nodeentry::szHostName, le::get_text(row, nodeinput::szHostName));
  }
  return 0;
}

int CSecureTables::AppendNodeBlock(HGLOBAL block, const char* access_enum, WORD slot, WORD port,
                                   WORD segment_type, WORD segment, const char* segment_text) {
  if (!block) return 0;
  const BYTE* list = static_cast<const BYTE*>(lpLockMem(block, kFile, __LINE__));
  if (!list) {
    vFreeMem(block, kFile, __LINE__);
    drelmax::ShowMessage(drelmax::IDS_NO_MEMORY_SHOW_NODES);
    return 1;
  }
  AppendNodes(list, access_enum, slot, port, segment_type, segment, segment_text);
  vUnlockMem(block, kFile, __LINE__);
  return 0;
}

namespace {

// The location text of a slot (and, for a port, the port) with the read
// cycle's option table, at most 60 characters and cut to the record's field.
void PutLocation(BYTE* record, HGLOBAL option_table, WORD slot, WORD port) {
  char text[61] = {};
  vFormatOptionText(option_table, LB_CLASS_SLOT, 2, slot, 0, 60, text);
  if (port != 0) vFormatOptionText(option_table, LB_CLASS_PORT, 2, port, 0, 60, text);
  le::put_text(record, secentry::szLocString, text);
}

}  // namespace

// The given record is only a template and is not appended itself. If memory fails midway, the
// ports appended so far stay.
void CSecureTables::ExpandToPorts(const BYTE* record) {
  if (worker_ == nullptr) return;
  const WORD slot = Word(record, secentry::nSlot);
  const WORD ports = worker_->GetPortCount(slot);
  // Working on a copy keeps the template unchanged and readable when AppendEntry moves the block,
  // so the record may itself be one from the entry table.
  std::vector<BYTE> copy(record, record + secentry::kSize);
  for (WORD port = 1; port <= ports; ++port) {
    if (IsLocationDefined(slot, port)) continue;  // one record a location
    le::put(copy.data(), secentry::nPort, port);
    PutLocation(copy.data(), option_table_, slot, port);
    if (AppendEntry(copy.data()) < 0) return;
  }
}

// With host-secure slots 2 and 5, a template for port 3 yields slot 2 port 3 and slot 5 port 3,
// while one for port 0 yields the ports of both slots. Locations already defined are left as they
// are.
void CSecureTables::ExpandToSlots(const BYTE* record) {
  if (worker_ == nullptr) return;
  std::vector<BYTE> copy(record, record + secentry::kSize);
  const WORD port = Word(record, secentry::nPort);
  // Slot 0 both starts the walk and ends it, so it is never a real slot here.
  for (WORD slot = worker_->NextHostSecureSlot(0); slot != 0; slot = worker_->NextHostSecureSlot(slot)) {
    le::put(copy.data(), secentry::nSlot, slot);
    PutLocation(copy.data(), option_table_, slot, 0);
    if (port == 0) {
      // ExpandToPorts changes its own copy, so the port in this one is still 0 for the next slot.
      ExpandToPorts(copy.data());
    } else if (!IsLocationDefined(slot, port)) {
      if (AppendEntry(copy.data()) < 0) return;
    }
  }
}

// Nodes 1, 4 and 6 at the location give first 1, links 1 to 4 and 4 to 6, last 6 and number 3.
// Nodes marked for deletion stay in the chain.
void CSecureTables::LinkNodes(BYTE* entry) {
  const WORD slot = Word(entry, secentry::nSlot), port = Word(entry, secentry::nPort);
  // A reader must go by the number of nodes: with none, nFirstNodeIndex keeps its old value, and
  // the nNextInSet of the last node is not reset. Index 0 is a valid node, so it cannot serve as
  // an end mark.
  le::put(entry, secentry::nNumberOfNodes, 0);
  le::put(entry, secentry::nLastNodeIndex, 0);
  int previous = -1;
  for (int i = 0; i < nodes_.count; ++i) {
    BYTE* n = Node(i);
    if (Word(n, nodeentry::nEntryState) == SE_STATE_REMOVED) continue;
    if (Word(n, nodeentry::nSlot) != slot || Word(n, nodeentry::nPort) != port) continue;
    if (previous < 0)
      le::put(entry, secentry::nFirstNodeIndex, static_cast<WORD>(i));
    else
      le::put(Node(previous), nodeentry::nNextInSet, static_cast<WORD>(i));
    le::put(entry, secentry::nNumberOfNodes, static_cast<WORD>(Word(entry, secentry::nNumberOfNodes) + 1));
    le::put(entry, secentry::nLastNodeIndex, static_cast<WORD>(i));
    previous = i;
  }
}

namespace {

// The first match wins and the state is not looked at. Id 0 would match a node that has just been
// appended, whose request id is still zero.
int FindByRequestId(const SecTable& t, std::size_t record, le::Field id_field, WORD id) {
  for (int i = 0; i < t.count; ++i)
    if (Word(t.data + static_cast<std::size_t>(i) * record, id_field) == id) return i;
  return -1;
}

int CountState(const SecTable& t, std::size_t record, le::Field state, WORD value) {
  int n = 0;
  for (int i = 0; i < t.count; ++i)
    if (Word(t.data + static_cast<std::size_t>(i) * record, state) == value) ++n;
  return n;
}

// Whether a record holds a change the agent does not have: to be sent,
// sent and unanswered, or refused. A record added and deleted again before
// it was applied holds none.
bool Unapplied(WORD state, WORD mark) {
  if (state == SE_STATE_REMOVED) return false;
  if (state == SE_STATE_PENDING || state == SE_STATE_FAILED) return true;
  if (state != SE_STATE_DELETE && mark == SE_MARK_NONE) return false;
  return !(mark == SE_MARK_ADDED && state == SE_STATE_DELETE);
}

int FindNextToSend(const SecTable& t, std::size_t record, le::Field mark_field, le::Field state_field, int cursor,
                   int* index) {
  // The record at the cursor is tested too, and a negative cursor starts at the beginning.
  for (int i = cursor < 0 ? 0 : cursor; i < t.count; ++i) {
    const BYTE* r = t.data + static_cast<std::size_t>(i) * record;
    const WORD state = Word(r, state_field), mark = Word(r, mark_field);
    // Pending and failed records are unapplied but must not be sent again in this pass. With state
    // and mark pairs 0/0, 6/1 and 1/1, a search from 0 finds index 2, while CountUnapplied reports
    // 2 records.
    if (state == SE_STATE_PENDING || state == SE_STATE_FAILED || !Unapplied(state, mark)) continue;
    if (index) *index = i;
    return 0;
  }
  return 1;
}

int CountUnapplied(const SecTable& t, std::size_t record, le::Field mark_field, le::Field state_field) {
  int n = 0;
  for (int i = 0; i < t.count; ++i) {
    const BYTE* r = t.data + static_cast<std::size_t>(i) * record;
    n += Unapplied(Word(r, state_field), Word(r, mark_field));
  }
  return n;
}

// A refused record goes back to the state it was sent in: a deletion (its
// mark says the deletion was sent), else the new, modified or wizard state
// its saved state keeps (a Delete and Undelete since may have left the
// failure there: then the mark tells new from modified).
int RearmFailed(SecTable& t, std::size_t record, le::Field mark_field, le::Field state_field,
                le::Field saved_state_field) {
  int n = 0;
  for (int i = 0; i < t.count; ++i) {
    BYTE* r = t.data + static_cast<std::size_t>(i) * record;
    if (Word(r, state_field) != SE_STATE_FAILED) continue;
    const WORD mark = Word(r, mark_field), saved = Word(r, saved_state_field);
    // The mark is left alone, so the record qualifies for sending again. Mark 2 with saved state 4
    // gives 4, mark 1 with saved state 7 falls back to 1, and mark 3 gives 3 whatever was saved.
    WORD state = mark == SE_MARK_ADDED ? SE_STATE_NEW : SE_STATE_MODIFIED;
    if (mark == SE_MARK_DELETE_SENT)
      state = SE_STATE_DELETE;
    else if (saved == SE_STATE_NEW || saved == SE_STATE_MODIFIED || saved == SE_STATE_WIZARD)
      state = saved;
    le::put(r, state_field, state);
    ++n;
  }
  return n;
}

}  // namespace

int CSecureTables::FindEntryByRequestId(WORD id) const {
  return FindByRequestId(entries_, secentry::kSize, secentry::nRequestId, id);
}

int CSecureTables::FindNodeByRequestId(WORD id) const {
  return FindByRequestId(nodes_, nodeentry::kSize, nodeentry::nRequestId, id);
}

// The port is ignored and nodes marked for deletion still count. Success is 0, the reverse of
// IsLocationDefined, and index may be null.
int CSecureTables::FindNodeBySlot(WORD slot, int* index) const {
  for (int i = 0; i < nodes_.count; ++i) {
    const BYTE* n = Node(i);
    if (Word(n, nodeentry::nEntryState) == SE_STATE_REMOVED || Word(n, nodeentry::nSlot) != slot) continue;
    if (index) *index = i;
    return 0;
  }
  return 1;
}

// An entry marked for deletion still occupies its location, unlike a node in NodeHeld, so the
// expansions skip that place until the agent has removed it.
BOOL CSecureTables::IsLocationDefined(WORD slot, WORD port) const {
  for (int i = 0; i < entries_.count; ++i) {
    const BYTE* e = Entry(i);
    if (Word(e, secentry::nEntryState) == SE_STATE_REMOVED) continue;
    if (Word(e, secentry::nSlot) == slot && Word(e, secentry::nPort) == port) return TRUE;
  }
  return FALSE;
}

int CSecureTables::CountPendingEntries() const {
  return CountState(entries_, secentry::kSize, secentry::nEntryState, SE_STATE_PENDING);
}

int CSecureTables::CountPendingNodes() const {
  return CountState(nodes_, nodeentry::kSize, nodeentry::nEntryState, SE_STATE_PENDING);
}

int CSecureTables::FindNextEntryToSend(int cursor, int* index) const {
  return FindNextToSend(entries_, secentry::kSize, secentry::nEditMark, secentry::nEntryState, cursor, index);
}

int CSecureTables::FindNextNodeToSend(int cursor, int* index) const {
  return FindNextToSend(nodes_, nodeentry::kSize, nodeentry::nEditMark, nodeentry::nEntryState, cursor, index);
}

int CSecureTables::CountUnapplied() const {
  // The leading :: is needed, as the member of the same name would otherwise hide the file's
  // helper.
  return ::CountUnapplied(entries_, secentry::kSize, secentry::nEditMark, secentry::nEntryState) +
         ::CountUnapplied(nodes_, nodeentry::kSize, nodeentry::nEditMark, nodeentry::nEntryState);
}

// Has to run before a new sending pass, because the search for the next record skips state 7.
int CSecureTables::RearmFailed() {
  return ::RearmFailed(entries_, secentry::kSize, secentry::nEditMark, secentry::nEntryState,
                       secentry::nSavedEntryState) +
         ::RearmFailed(nodes_, nodeentry::kSize, nodeentry::nEditMark, nodeentry::nEntryState,
                       nodeentry::nSavedEntryState);
}
