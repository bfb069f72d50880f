// Device classes and hub chassis decisions of the topology engine. See
// vlantop2.h. The hub configuration result's tables are read through the
// layouts of include/setkav.h: the board list (records from byte 15 of the
// block: kind, slot, sub-index, the description with the board type key,
// the agent and port group words), the port groups (the engine's segment
// records: slot, group, segment, segment class, port mask), the agents.
#include "korvel/vlantop2.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "include/hubkav.h"
#include "include/setkav.h"
#include "korvel/maputil.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"

namespace {

constexpr std::size_t kClassListSize = 150;  // 149 characters
constexpr WORD kBoardIsBoard = 3;            // board record kind of a board
constexpr WORD kSegmentClass = 2;            // the segment records that count
constexpr int kKindAgent1 = 8, kKindAgent2 = 11, kKindTmx = 18;

std::string Str(UINT id, const char* fallback) {
  char buf[64];
  if (LoadString(hGetUtilInstance(), id, buf, sizeof buf) == 0) return fallback;
  return buf;
}

BOOL ClassListHas(UINT sectionId, const char* fallback, WORD type) {
  const std::string section = Str(sectionId, fallback);
  char list[kClassListSize] = {};
  iGetSuiteIniString(IDS_KORVEL_INI, section.c_str(), IDS_CLASS_DEVICE, 0, list, sizeof list);
  return bListHasNumber(list, type);
}

// The records of one table of the result, each as a pointer into its locked
// block (kept locked by the reader).
struct Table {
  // A count in the block is not enough for a record to be taken: it must also lie wholly inside
  // the block. With `first` 15, `size` 20 and a block of 60 bytes, records would end at 35, 55 and
  // 75, so a count of 5 yields two. The pointers hold only while the lock below is held.
  explicit Table(HGLOBAL h, std::size_t first, std::size_t size) : g(h) {
    if (!g || g.size() < first) return;
    const std::size_t n = le::get(g.data(), cfgtable::wCount);
    for (std::size_t i = 0; i < n && first + (i + 1) * size <= g.size(); ++i) recs.push_back(g.data() + first + i * size);
  }
  win::GlobalLockGuard g;
  std::vector<const BYTE*> recs;
};

HGLOBAL At(const BYTE* result, le::Field f) { return HGLOBAL{static_cast<WORD>(le::get(result, f))}; }
WORD W(const BYTE* r, le::Field f) { return static_cast<WORD>(le::get(r, f)); }
short S(const BYTE* r, le::Field f) { return static_cast<short>(le::get(r, f)); }

// The result's tables, read once per decision.
struct Chassis {
  // Nothing is read unless the result block has its full size. `ok` is set last, once the three
  // tables are in place; callers must test it first, because the optional tables are empty until
  // then and using them would be undefined.
  explicit Chassis(HGLOBAL result) : r(result) {
    if (!r || r.size() < cfgjobresult::kSize) return;
    std::memcpy(descriptor, r.data() + cfgjobresult::descriptor.offset, sizeof descriptor);
    hub = corvan::ReadAddr(r.data(), cfgjobresult::addr.offset);
    boards.emplace(At(r.data(), cfgjobresult::hHubBoards), cfghubboard::kRecordsAt, cfghubboard::kSize);
    groups.emplace(At(r.data(), cfgjobresult::hHubPorts), cfgtable::kEntriesAt, cfghubgroup::kSize);
    agents.emplace(At(r.data(), cfgjobresult::hHubAgents), cfgtable::kEntriesAt, cfghubagent::kSize);
    ok = true;
  }
  // True also when the port table's block is missing or holds no whole record.
  bool Segmentless() const { return groups->recs.empty(); }
  win::GlobalLockGuard r;
  bool ok = false;
  BYTE descriptor[80] = {};
  NETADDR hub{};
  std::optional<Table> boards, groups, agents;
};

// Port 1 is bit 0 and port 32 is bit 31. The range test also keeps the shift below the width of
// the mask.
bool PortBit(const BYTE* group, WORD port) {
  if (port < 1 || port > 32) return false;  // no mask bit stands for it
  return (le::get(group, cfghubgroup::dwPorts) >> (port - 1)) & 1u;
}

bool IsQ700(WORD type) {
  char text[8];
  std::snprintf(text, sizeof text, "%u", type);
  return bIsFamilyMember("Q700", text) != 0;
}

// The first segment record of the attachment: of the slot and, when
// `byPort`, with the port's bit set.
const BYTE* AttachmentGroup(const Chassis& c, const HUBQUERY& q, bool byPort) {
  for (const BYTE* g : c.groups->recs) {
    if (W(g, cfghubgroup::wSegClass) != kSegmentClass || W(g, cfghubgroup::wSlot) != q.wSlot) continue;
    if (byPort && !PortBit(g, q.wPort)) continue;
    return g;
  }
  return nullptr;
}

// With `anySlot` the address alone decides, and slot and index are ignored. Otherwise a match at
// another place does not end the search, so a later record of the same agent can still count.
bool HasAgent(const Chassis& c, WORD slot, WORD index, const NETADDR& agent, bool anySlot) {
  for (const BYTE* a : c.agents->recs) {
    const NETADDR addr = corvan::ReadAddr(a, cfghubagent::addr.offset);
    if (!bIsAddrEqual(&addr, &agent)) continue;
    if (anySlot || (W(a, cfghubagent::wSlot) == slot && W(a, cfghubagent::wIndex) == index)) return true;
  }
  return false;
}

// Some record of the segment, a board on its slot (of its port group when
// `byGroup`) of one of the kinds, and, with an agent, that agent on the
// board: the board found, or null.
const BYTE* SegmentBoard(const Chassis& c, DWORD db, short segment, bool byGroup, const int* kinds, int nkinds,
                         const NETADDR* agent) {
  // The search follows the segment over all its slots, so the board found may sit on another slot
  // than the attachment.
  for (const BYTE* g : c.groups->recs) {
    if (W(g, cfghubgroup::wSegClass) != kSegmentClass || S(g, cfghubgroup::wSegment) != segment) continue;
    for (const BYTE* b : c.boards->recs) {
      if (W(b, cfghubboard::wKind) != kBoardIsBoard || W(b, cfghubboard::wSlot) != W(g, cfghubgroup::wSlot)) continue;
      if (byGroup && W(b, cfghubboard::wPortGroup) != W(g, cfghubgroup::wGroup)) continue;
      const int kind = iBoardKind(db, c.descriptor, b);
      bool wanted = false;
      for (int k = 0; k < nkinds; ++k) wanted = wanted || kind == kinds[k];
      if (!wanted) continue;
      // The board's wAgent word is matched against the agent record's wIndex on the same slot. A
      // board without that agent is passed over and the next one tried.
      if (agent && !HasAgent(c, W(b, cfghubboard::wSlot), W(b, cfghubboard::wAgent), *agent, false)) continue;
      return b;
    }
  }
  return nullptr;
}

}  // namespace

// An item counts when, without blanks and tabs around it, it is one to five digits. In "12,
// 0034,,x7" the numbers 12 and 34 match; the empty item and "x7" match nothing.
BOOL bListHasNumber(const char* list, WORD number) {
  if (!list) return FALSE;
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    bool digits = !item.empty() && item.size() <= 5;
    unsigned long value = 0;
    for (char ch : item) {
      if (ch < '0' || ch > '9') digits = false;
      value = value * 10 + static_cast<unsigned long>(ch - '0');
    }
    if (digits && value == number) return TRUE;
    // The last item has no comma after it. Since npos + 1 is 0, nothing would be removed below and
    // the loop would read that item forever.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return FALSE;
}

BOOL bIsTypeOfClass(WORD type, int cls) {
  // Type 0 is in no class. Without this test it could pass as a hub, which is decided by
  // exclusion.
  if (type == 0) return FALSE;
  char text[8];
  std::snprintf(text, sizeof text, "%u", type);
  switch (cls) {
    case VT_CLASS_HUB:
      // The order matters: a Q700 member is a hub even if SWITCH_CLASS lists it, a K6400 member is
      // not one, and another type is a hub unless listed there.
      if (bIsFamilyMember("Q700", text)) return TRUE;
      if (bIsFamilyMember("K6400", text)) return FALSE;
      return !ClassListHas(IDS_SWITCH_CLASS, "SWITCH_CLASS", type);
    case VT_CLASS_TMX:
      return ClassListHas(IDS_Z44_CLASS, "Z44_CLASS", type);
    case VT_CLASS_M3X:
      return ClassListHas(IDS_M3X_CLASS, "M3X_CLASS", type);
    default:
      return FALSE;
  }
}

// An address missing from the map is a hub, but one stored with type 0 is in no class, since
// bIsTypeOfClass refuses 0. A null address is treated as missing.
BOOL bIsAddrOfClass(const CStrMap& types, const NETADDR* addr, int cls) {
  DWORD type = 0;
  if (!addr || !types.Lookup(korvel::TopoKey(addr).c_str(), type)) return cls == VT_CLASS_HUB;
  return bIsTypeOfClass(static_cast<WORD>(type), cls);
}

// Two lookups: the board's description and the chassis descriptor give the chassis database
// record, whose board type key gives the type record with the class byte. If either fails the kind
// is 0, which matches none of the kinds looked for here.
int iBoardKind(DWORD concDb, const BYTE* descriptor, const BYTE* board) {
  BYTE rec[HK_CONC_RECORD_SIZE] = {};
  if (iGetConcRecord(concDb, board + cfghubboard::description.offset, 1, 0, descriptor, rec) != 0) return 0;
  BYTE type[HK_BOARD_TYPE_SIZE] = {};
  if (iGetConcBoardType(le::get(rec, hkconc::bBoardType), type) != 0) return 0;
  return static_cast<int>(le::get(type, hkboardtype::bClass));
}

// A Q700 finds its segment by slot and port and needs the agent on a board of the matching port
// group; other types go by the slot alone. Without segment records, the agent's presence anywhere
// in the chassis is enough. `segment` may be null, and can be set although the answer is 0.
int iAgentServesPort(HGLOBAL result, DWORD concDb, const HUBQUERY& q, short* segment) {
  if (segment) *segment = 0;
  const Chassis c(result);
  if (!c.ok) return 0;
  static constexpr int kAgentKinds[] = {kKindAgent1, kKindAgent2};
  if (IsQ700(q.wType)) {
    const BYTE* g = AttachmentGroup(c, q, true);
    if (!g) return 0;
    const short seg = S(g, cfghubgroup::wSegment);
    if (segment) *segment = seg;
    if (seg == 0) return 0;
    // A segment id in this range must end in the segment number: for segment 12, 600012 passes and
    // 600013 does not. Ids outside the range are not compared.
    if (q.dwSegmentId >= 600000 && q.dwSegmentId <= 699999 &&
        static_cast<long>(q.dwSegmentId % 1000) != static_cast<long>(seg))
      return 0;
    return SegmentBoard(c, concDb, seg, true, kAgentKinds, 2, &q.agent) ? 1 : 0;
  }
  if (c.Segmentless()) return HasAgent(c, 0, 0, q.agent, true) ? 1 : 0;
  const BYTE* g = AttachmentGroup(c, q, false);
  if (!g) return 0;
  const short seg = S(g, cfghubgroup::wSegment);
  if (segment) *segment = seg;
  return SegmentBoard(c, concDb, seg, false, kAgentKinds, 2, &q.agent) ? 1 : 0;
}

// `values` is written only on success. No agent is passed to the search, so the board's kind,
// segment and port group decide alone.
int iTmxMatrixValues(HGLOBAL result, DWORD concDb, const HUBQUERY& q, WORD values[3]) {
  const Chassis c(result);
  if (!c.ok) return 0;
  const BYTE* g = AttachmentGroup(c, q, true);
  if (!g) return 0;
  static constexpr int kTmx[] = {kKindTmx};
  const BYTE* b = SegmentBoard(c, concDb, S(g, cfghubgroup::wSegment), true, kTmx, 1, nullptr);
  if (!b) return 0;
  values[0] = W(b, cfghubboard::wSlot);
  values[1] = W(b, cfghubboard::wAgent);
  values[2] = W(b, cfghubboard::wSubIndex);
  return 1;
}

// The entry is cleared first, so an early return leaves zeros for what was not found. The board
// entries are gathered in a vector, as their number is known only at the end, then copied to one
// block whose handle stays in the entry.
int iFillSegmentEntry(HGLOBAL result, DWORD concDb, const HUBQUERY& q, BYTE* entry) {
  std::memset(entry, 0, vtseg::kSize);
  const Chassis c(result);
  if (!c.ok) return 1;
  corvan::WriteAddr(entry, vtseg::hub.offset, c.hub);
  std::vector<BYTE> boards;
  auto add = [&](WORD kind, WORD slot, WORD group, DWORD ports) {
    BYTE b[vtboard::kSize] = {};
    le::put(b, vtboard::wKind, kind);
    le::put(b, vtboard::wSlot, slot);
    le::put(b, vtboard::wGroup, group);
    le::put(b, vtboard::dwPorts, ports);
    boards.insert(boards.end(), b, b + sizeof b);
  };
  short seg = 0;
  if (c.Segmentless()) {
    seg = VT_NO_SEGMENTS;
    std::vector<std::pair<int, WORD>> seen;
    for (const BYTE* b : c.boards->recs) {
      // One entry for each pair of kind and slot: two boards of one kind on slot 4 give one entry,
      // on slots 4 and 5 two.
      const std::pair<int, WORD> key{iBoardKind(concDb, c.descriptor, b), W(b, cfghubboard::wSlot)};
      bool dup = false;
      for (const auto& s : seen) dup = dup || s == key;
      if (dup) continue;
      seen.push_back(key);
      add(static_cast<WORD>(key.first), key.second, 0, 0);
    }
  } else {
    const bool q700 = IsQ700(q.wType);
    const BYTE* g = AttachmentGroup(c, q, q700);
    if (g) seg = S(g, cfghubgroup::wSegment);
    for (const BYTE* r : c.groups->recs) {
      if (!g || seg == 0) break;
      if (W(r, cfghubgroup::wSegClass) != kSegmentClass || S(r, cfghubgroup::wSegment) != seg) continue;
      // The board of the record's slot, the one of its port group first.
      const BYTE* board = nullptr;
      for (const BYTE* b : c.boards->recs) {
        if (W(b, cfghubboard::wKind) != kBoardIsBoard || W(b, cfghubboard::wSlot) != W(r, cfghubgroup::wSlot)) continue;
        if (W(b, cfghubboard::wPortGroup) == W(r, cfghubgroup::wGroup)) {
          board = b;
          break;
        }
        // Kept only as a substitute: a later board of the right port group replaces it and ends
        // the search, otherwise the slot's first board stands.
        if (!board) board = b;
      }
      const int kind = board ? iBoardKind(concDb, c.descriptor, board) : 0;
      // A record without a board still gets an entry, of kind 0. Group and port mask are filled
      // only for a Q700, whose attachment was chosen by port.
      add(static_cast<WORD>(kind), W(r, cfghubgroup::wSlot), q700 ? W(r, cfghubgroup::wGroup) : 0,
          q700 ? le::get(r, cfghubgroup::dwPorts) : 0);
    }
  }
  le::put(entry, vtseg::wSegment, static_cast<WORD>(seg));
  if (boards.empty()) return 1;
  const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(boards.size()));
  win::GlobalLockGuard g(h);
  if (!g) {
    vFreeBlock(h);
    return 0;
  }
  std::memcpy(g.data(), boards.data(), boards.size());
  // Count and handle are set only once the block is filled, so a failed allocation leaves both 0.
  le::put(entry, vtseg::wBoards, static_cast<DWORD>(boards.size() / vtboard::kSize));
  le::put(entry, vtseg::hBoards, h.raw());
  return 1;
}

short iPortSegment(HGLOBAL result, WORD slot, WORD port) {
  const Chassis c(result);
  if (!c.ok) return 0;
  // Slot and port are enough, as AttachmentGroup reads nothing else of the query.
  HUBQUERY q;
  q.wSlot = slot;
  q.wPort = port;
  const BYTE* g = AttachmentGroup(c, q, true);
  return g ? S(g, cfghubgroup::wSegment) : 0;
}
