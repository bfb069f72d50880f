// MIB object sets of lvgil.ini: the key buffer, the selection of a
// definition by agent type and version, loading and freeing a MIBOBJSET,
// the key readers, and the rows block that decoded rows are appended to.
// The decoding of replies is objsetdec.cpp.
#include "korvel/objset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "include/varkel.h"
#include "korvel/objsetimpl.h"
#include "korvel/util.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"
#include "snmp/agentsrv.h"

namespace {

// Reads definitions from an INI file and turns them into memory blocks. A set section's keys are
// matched against the agent's type and version, the winning key's value names the definition
// section, and that section's numbered keys fill a set block and, if declared, a second block of
// EOS fields whose handle the first one holds. The key readers go through the same selection when
// they are given an agent. Appended rows live in a block of their own that grows in steps. The key
// buffer is the only state shared between calls, and selection works without it.
constexpr const char* kModule = "objset.cpp";
constexpr std::size_t kMaxItems = 200;  // items or EOS fields of one definition
constexpr std::size_t kLabelChars = 60;
constexpr std::size_t kValueSize = 256;  // an item or EOS line

HGLOBAL g_keyBuffer;
char* g_keys;

bool IsSeparator(char c) { return c == ':' || c == '='; }

// Only kSet treats "*" in the type part as a wildcard. Under kKey it is compared as plain text, so
// a "*:*" entry does not serve an agent of type "ABC".
bool TypeMatches(std::string_view part, std::string_view type, objset::KeyRule rule) {
  if (rule == objset::KeyRule::kSet && part == "*") return true;
  return part == type;
}

std::string ReadString(const std::string& path, const std::string& section, const std::string& key, std::size_t size,
                       const char* def = "") {
  std::string out(size, '\0');
  const DWORD n = GetPrivateProfileString(section.c_str(), key.c_str(), def, out.data(), static_cast<DWORD>(out.size()),
                                          path.c_str());
  // GetPrivateProfileString returns the length without the NUL, so this cuts off the unused zero
  // bytes. A value longer than size - 1 characters arrives truncated.
  out.resize(n);
  return out;
}

long ReadInt(const std::string& path, const std::string& section, const char* key) {
  // The cast through int turns a UINT with its top bit set into a negative number, which then
  // fails the callers' tests for values above 0. Converted straight to a 64-bit long it would be a
  // huge positive count.
  return static_cast<int>(GetPrivateProfileInt(section.c_str(), key, 0, path.c_str()));
}

std::string Numbered(const char* prefix, std::size_t n) { return prefix + std::to_string(n); }

}  // namespace

// ---- Shared with the decoder -----------------------------------------------------------

std::optional<std::string> objset::LoadText(UINT id) {
  std::optional<std::string_view> s = win::FindString(hGetUtilInstance(), id);
  if (!s || s->empty()) return std::nullopt;
  return std::string(*s);
}

// The first matching key in file order wins, so an entry such as "ABC:2.1" must stand before
// "ABC:*" to have any effect. A matching key with an empty value also ends the search, and callers
// can't tell that from no match.
std::string objset::SelectDefinition(const std::string& path, const std::string& setSection, std::string_view type,
                                     std::string_view version, KeyRule rule) {
  char local[OS_KEYBUF_SIZE];
  char* keys = g_keys ? g_keys : local;
  // Two NULs make an empty list, so the loop below ends at once even if the call leaves the buffer
  // as it was.
  keys[0] = keys[1] = '\0';
  // A null key name asks for all key names of the section, one after another, each with its own
  // NUL and an empty string at the end. The loop steps over them by length plus 1.
  GetPrivateProfileString(setSection.c_str(), nullptr, "", keys, OS_KEYBUF_SIZE, path.c_str());
  for (const char* k = keys; *k; k += std::strlen(k) + 1) {
    const std::string_view key(k);
    std::size_t sep = 0;
    while (sep < key.size() && !IsSeparator(key[sep])) ++sep;
    // For "ABC:" sep is 3 and 4 >= 4 skips the key. Without a separator sep equals the key's
    // length, which fails the same test.
    if (sep + 1 >= key.size()) continue;  // no separator, or nothing after it
    const std::string_view typePart = key.substr(0, sep);
    const std::string_view versionPart = key.substr(sep + 1);
    if (!TypeMatches(typePart, type, rule)) continue;
    if (versionPart != "*" && versionPart != version) continue;
    return ReadString(path, setSection, std::string(key), OS_NAME_SIZE);
  }
  return {};
}

// ---- The key buffer ---------------------------------------------------------------------

HGLOBAL hAllocKeyBuffer() {
  // A second call hands back the same block, so calls aren't counted and one vFreeKeyBuffer
  // releases it.
  if (g_keyBuffer) return g_keyBuffer;
  HGLOBAL h = hAllocMem(UT_BLOCK_FLAGS, OS_KEYBUF_SIZE, kModule, __LINE__);
  if (!h) return HGLOBAL{};
  g_keys = static_cast<char*>(lpLockMem(h, kModule, __LINE__));
  if (!g_keys) {
    vFreeMem(h, kModule, __LINE__);
    return HGLOBAL{};
  }
  // The handle is stored only once the lock has succeeded, so g_keyBuffer and g_keys are either
  // both set or both null. vFreeKeyBuffer relies on this when it tests the handle alone and then
  // unlocks.
  g_keyBuffer = h;
  return h;
}

void vFreeKeyBuffer() {
  if (!g_keyBuffer) return;
  vUnlockMem(g_keyBuffer, kModule, __LINE__);
  vFreeMem(g_keyBuffer, kModule, __LINE__);
  g_keyBuffer = HGLOBAL{};
  // Clearing the pointer sends later SelectDefinition calls back to their local buffer instead of
  // to freed memory.
  g_keys = nullptr;
}

// ---- Loading a set ------------------------------------------------------------------------

namespace {

// The agent's type name and version from its profile into the key record.
bool FillAgentKey(BYTE* agentKey) {
  BYTE profile[AGENTPROFILE_SIZE] = {};
  // A result other than 0 means there is no profile, and the key record is then left as it was.
  if (iGetAgentProfile(0, le::get(agentKey, agentkey::dwProfileId), profile) != 0) return false;
  le::put_text(agentKey, agentkey::szTypeName, le::get_text(profile, agentprofile::szTypeName));
  le::put_text(agentKey, agentkey::szVersion, le::get_text(profile, agentprofile::szVersion));
  return true;
}

// A block of `count` entries of `size` bytes after `header` bytes, locked.
BYTE* AllocLocked(std::size_t header, std::size_t count, std::size_t size, HGLOBAL* out) {
  *out = hAllocMem(UT_BLOCK_FLAGS, static_cast<DWORD>(header + count * size), kModule, __LINE__);
  if (!*out) return nullptr;
  BYTE* p = static_cast<BYTE*>(lpLockMem(*out, kModule, __LINE__));
  // A block that can't be locked is freed and its handle zeroed, so the caller gets both pointer
  // and handle or neither. On success the caller has to unlock the block.
  if (!p) {
    vFreeMem(*out, kModule, __LINE__);
    *out = HGLOBAL{};
  }
  return p;
}

// The items "I1".."Im" into a locked set block.
void LoadItems(BYTE* set, const std::string& path, const std::string& def, std::size_t items,
               const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < items; ++i) {
    BYTE* item = set + mibobjset::kItemsAt + i * mibobjset::kItemSize;
    const std::string line = ReadString(path, def, Numbered("I", i + 1), kValueSize);
    const std::size_t comma = line.find(',');
    // The slot is skipped but keeps its index, so item "I3" is at index 2 even when "I2" is
    // malformed.
    if (comma == std::string::npos) continue;  // stays empty
    le::put_text(item, mibobjset::szLabel, std::string_view(line).substr(0, std::min(comma, kLabelChars)));
    const std::string ref = line.substr(comma + 1);
    int k = 0;
    if (ref.empty() || std::sscanf(ref.c_str(), "O%d", &k) != 1) continue;
    // A reference to an object the definition does not have names nothing.
    if (k < 1 || static_cast<std::size_t>(k) > names.size()) continue;
    // References count from 1: "Slot,O3" stores the label "Slot" and the name at names[2]. An item
    // whose reference was refused above keeps its label but gets no object.
    le::put_text(item, mibobjset::szObject, names[static_cast<std::size_t>(k) - 1]);
  }
}

// The EOS fields into a locked table, packed at the front.
void LoadEos(BYTE* table, const std::string& path, const std::string& def, std::size_t fields) {
  std::size_t next = 0;
  for (std::size_t i = 0; i < fields; ++i) {
    const std::string line = ReadString(path, def, Numbered("EOS", i + 1), kValueSize);
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    int offset = 0, size = 0;
    char rest[kValueSize];
    // Offset and size are required and a third value is optional. For "SA Address,0,6" sscanf
    // returns 2 and the field covers 6 bytes from offset 0. The width 255 leaves room for the NUL
    // in rest.
    if (std::sscanf(line.c_str() + comma + 1, "%d,%d,%255s", &offset, &size, rest) < 2) continue;
    if (offset < 0 || size <= 0 || offset > 0xFFFF || size > 0xFFFF) continue;
    // next moves on only for accepted lines, unlike the index in LoadItems. If "EOS2" is bad,
    // "EOS3" lands in entry 1.
    BYTE* field = table + next++ * eosfield::kSize;
    le::put_text(field, eosfield::szLabel, std::string_view(line).substr(0, std::min(comma, kLabelChars)));
    le::put(field, eosfield::wOffset, static_cast<DWORD>(offset));
    le::put(field, eosfield::wSize, static_cast<DWORD>(size));
  }
}

}  // namespace

BOOL bLoadObjectSet(BYTE* agentKey, UINT iniFileId, const char* setSection, WORD* objectCount, char* objects,
                    std::size_t listSize, HGLOBAL* set) {
  // The outputs are cleared before the first test, and objects and *set are filled only at the
  // end, so each failure return leaves them empty. Clearing *set frees nothing: a caller that
  // still holds a set there must free it first.
  if (objectCount) *objectCount = 0;
  if (objects && listSize) objects[0] = '\0';
  if (set) *set = HGLOBAL{};
  if (!agentKey || !setSection || !*setSection || !objects || listSize == 0) return FALSE;
  // Type name and version are written into the caller's record here and stay there even if a later
  // step fails.
  if (!FillAgentKey(agentKey)) return FALSE;
  const std::optional<std::string> path = korvel::SuiteFilePath(iniFileId);
  if (!path) return FALSE;
  const std::string def = objset::SelectDefinition(*path, setSection, le::get_text(agentKey, agentkey::szTypeName),
                                                   le::get_text(agentKey, agentkey::szVersion), objset::KeyRule::kSet);
  if (def.empty()) return FALSE;

  // Objects.
  const long declared = ReadInt(*path, def, "ObjectCount");
  if (declared <= 0 || static_cast<std::size_t>(declared) > OS_MAX_OBJECTS) return FALSE;
  std::vector<std::string> names;
  std::string list;
  WORD count = 0;
  for (long k = 1; k <= declared; ++k) {
    // Empty names are stored too, because item references use the declared numbers. With "O2"
    // missing out of three, the list holds two names and count is 2, but "O3" still finds
    // names[2].
    names.push_back(ReadString(*path, def, Numbered("O", static_cast<std::size_t>(k)), OS_NAME_SIZE));
    if (names.back().empty()) continue;
    if (!list.empty()) list += ',';
    list += names.back();
    ++count;
  }
  // The extra 1 is for the NUL: "a,b" needs a listSize of at least 4. A list that is too long is
  // refused as a whole, since cutting it could leave half an object name.
  if (count == 0 || list.size() + 1 > listSize) return FALSE;

  // Items and EOS fields.
  const long items = ReadInt(*path, def, "ItemCount");
  HGLOBAL block{}, eos{};
  // EOS keys are read only for a definition that has items, because the table's handle is kept in
  // the item block. Without items the load still succeeds and *set stays null.
  if (items > 0) {
    if (static_cast<std::size_t>(items) > kMaxItems) return FALSE;
    BYTE* p = AllocLocked(mibobjset::kItemsAt, static_cast<std::size_t>(items), mibobjset::kItemSize, &block);
    if (!p) return FALSE;
    le::put(p, mibobjset::wItemCount, static_cast<DWORD>(items));
    LoadItems(p, *path, def, static_cast<std::size_t>(items), names);
    const long recSize = ReadInt(*path, def, "EOSStruSize");
    le::put(p, mibobjset::wEosRecSize, recSize > 0 && recSize <= 0xFFFF ? static_cast<DWORD>(recSize) : 0);
    const long fields = ReadInt(*path, def, "EOSItemCount");
    if (fields > 0) {
      BYTE* t = static_cast<std::size_t>(fields) <= kMaxItems
                    ? AllocLocked(0, static_cast<std::size_t>(fields), eosfield::kSize, &eos)
                    : nullptr;
      // The item block is still locked and belongs to nobody else yet, so it is unlocked and freed
      // here before giving up.
      if (!t) {
        vUnlockMem(block, kModule, __LINE__);
        vFreeMem(block, kModule, __LINE__);
        return FALSE;
      }
      LoadEos(t, *path, def, static_cast<std::size_t>(fields));
      vUnlockMem(eos, kModule, __LINE__);
      // The count stored is the declared one, not the number of lines LoadEos accepted. Entries
      // behind the packed ones are part of the table but were never filled in.
      le::put(p, mibobjset::wEosCount, static_cast<DWORD>(fields));
      le::put(p, mibobjset::hEosTable, eos.raw());
    }
    vUnlockMem(block, kModule, __LINE__);
  }

  std::memcpy(objects, list.c_str(), list.size() + 1);
  if (objectCount) *objectCount = count;
  if (set)
    *set = block;
  else
    vFreeObjectSet(&block);
  return TRUE;
}

// The EOS handle has to be read out before the set block goes, as it is stored nowhere else. A
// null handle returns at once, so a second call on the same variable does nothing.
void vFreeObjectSet(HGLOBAL* set) {
  if (!set || !*set) return;
  HGLOBAL eos{};
  if (const BYTE* p = static_cast<const BYTE*>(lpLockMem(*set, kModule, __LINE__))) {
    // A block shorter than the 8-byte header is not read for an EOS handle.
    if (GlobalSize(*set) >= mibobjset::kItemsAt) eos = HGLOBAL{static_cast<WORD>(le::get(p, mibobjset::hEosTable))};
    vUnlockMem(*set, kModule, __LINE__);
  }
  if (eos) vFreeMem(eos, kModule, __LINE__);
  vFreeMem(*set, kModule, __LINE__);
  *set = HGLOBAL{};
}

// The order matters: the target must be assigned before it can be identified, and the profile id
// is fetched only after identification. That id is what bLoadObjectSet uses to find the type and
// version.
BOOL bLoadChangeSet(CAgentSrv* server, const NETADDR& agent, HGLOBAL* set, char* objects, WORD* count) {
  char read[UT_COMMUNITY_SIZE] = {}, write[UT_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  bGetCommunities(&agent, read, write, &timeout);
  server->vAssignNewTarget(&agent, read, write, timeout, 0, 0, 0, 3, nullptr);
  iIdentifyWithRetry(server, nullptr);
  BYTE key[agentkey::kSize] = {};
  DWORD id = 0;
  server->vGetProfileIds(nullptr, nullptr, &id);
  le::put(key, agentkey::dwProfileId, id);
  // The old set must go first, since bLoadObjectSet zeroes *set without freeing it and the handle
  // would be lost.
  vFreeObjectSet(set);
  if (!bLoadObjectSet(key, IDS_LVGIL_INI, "DOMAINCHG", count, objects, 200, set)) return 0;
  vCommasToLines(objects);
  return 1;
}

BOOL bTakeChangeRows(CAgentSrv* server, WORD requestId, HGLOBAL set, WORD code, WORD replyId, HGLOBAL block,
                     DWORD* cont, HGLOBAL* saved, HGLOBAL* rows, WORD* count) {
  PARSECTX ctx;
  ctx.server = server;
  ctx.wRequestId = requestId;
  ctx.hObjSet = set;
  // Row size, column count and table must all describe the same record: here 12 bytes with three
  // 32-bit columns.
  ctx.wRowSize = korvel::rows::kDomainChgSize;
  ctx.wColumns = korvel::rows::Count(korvel::rows::kDomainChg);
  ctx.columns = korvel::rows::kDomainChg;
  *rows = HGLOBAL{};
  *count = 0;
  const BOOL parsed = bParseReply(&ctx, code, replyId, block, rows, count, FALSE);
  // This is handled before the success test, so a reply that gives no rows can still ask for the
  // walk to go on. The caller must look at *cont even when the result is 0.
  if (ctx.bContinue) {
    *cont = static_cast<DWORD>(ctx.bContinue);
    *saved = ctx.hSaved;
  }
  // Rows decoded before a failure are dropped too, so the caller sees a reply's rows only when its
  // result is 0.
  if (parsed && ctx.wResult == 0 && *count > 0 && *rows) return 1;
  vFreeBlock(*rows);
  *rows = HGLOBAL{};
  return 0;
}

BOOL bFindItemObject(const char* label, HGLOBAL set, char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  if (!label || !set || !out || size == 0) return FALSE;
  const std::optional<std::string> name = objset::ItemObject(set, label);
  if (!name) return FALSE;
  le::put_text(reinterpret_cast<BYTE*>(out), le::Field{0, size}, *name);
  return TRUE;
}

// Returns a copy of the name, so the result stays valid after the block is unlocked. An item with
// a matching label but no object gives an empty string, which is different from no value.
std::optional<std::string> objset::ItemObject(HGLOBAL set, std::string_view label) {
  const BYTE* p = static_cast<const BYTE*>(lpLockMem(set, kModule, __LINE__));
  if (!p) return std::nullopt;
  std::optional<std::string> found;
  const std::size_t size = GlobalSize(set);
  if (size >= mibobjset::kItemsAt) {
    const std::size_t count = le::get(p, mibobjset::wItemCount);
    for (std::size_t i = 0; i < count && !found; ++i) {
      const std::size_t at = mibobjset::kItemsAt + i * mibobjset::kItemSize;
      // The stored count is checked against the real block size, so a count that is too large ends
      // the search instead of reading past the end.
      if (at + mibobjset::kItemSize > size) break;
      if (le::get_text(p + at, mibobjset::szLabel) == label)
        found = std::string(le::get_text(p + at, mibobjset::szObject));
    }
  }
  vUnlockMem(set, kModule, __LINE__);
  return found;
}

// ---- Keys ---------------------------------------------------------------------------------

BOOL bGetSetKey(const BYTE* agentKey, UINT iniFileId, UINT sectionId, const char* key, char* out, std::size_t size,
                const char* def) {
  if (!out || size == 0) return FALSE;
  out[0] = '\0';
  if (!def) def = "";
  const std::optional<std::string> path = korvel::SuiteFilePath(iniFileId);
  const std::optional<std::string> section = objset::LoadText(sectionId);
  if (!path || !section || !key || !*key) return FALSE;
  std::string from = *section;
  if (agentKey) {
    BYTE record[agentkey::kSize];
    std::memcpy(record, agentKey, sizeof record);
    // The look-up works on a copy, so the caller's record never changes. A record with a type name
    // is used as it is, which saves fetching the profile.
    if (le::get_text(record, agentkey::szTypeName).empty()) FillAgentKey(record);
    const std::string_view type = le::get_text(record, agentkey::szTypeName);
    // An empty type must not reach the selection: a key such as ":1.0" has an empty type part and
    // would match it.
    from = type.empty() ? std::string()
                        : objset::SelectDefinition(*path, *section, type, le::get_text(record, agentkey::szVersion),
                                                   objset::KeyRule::kKey);
  }
  if (from.empty())  // no definition for the agent: the default
    le::put_text(reinterpret_cast<BYTE*>(out), le::Field{0, size}, def);
  else
    GetPrivateProfileString(from.c_str(), key, def, out, static_cast<DWORD>(size), path->c_str());
  // A default counts as a value: when CFGTIMEOUT is missing, "30" is returned with TRUE. FALSE
  // therefore means that both the key and its default were empty, or that the look-up could not be
  // made.
  return out[0] != '\0';
}

BOOL bGetSetKeyById(const BYTE* agentKey, UINT iniFileId, UINT sectionId, UINT keyId, char* out, std::size_t size,
                    const char* def) {
  // Cleared here as well, because an unknown key id returns before bGetSetKey gets to do it.
  if (out && size) out[0] = '\0';
  const std::optional<std::string> key = objset::LoadText(keyId);
  if (!key) return FALSE;
  return bGetSetKey(agentKey, iniFileId, sectionId, key->c_str(), out, size, def);
}

namespace {

struct KeyDefault {
  UINT section;
  UINT key;
  const char* def;
};
constexpr KeyDefault kDefaults[] = {
    {IDS_SEC_GENERAL, IDS_KEY_SWSTAT_POLL, ""},    {IDS_SEC_GENERAL, IDS_KEY_DOMAINCHG_POLL, "60"},
    {IDS_SEC_GENERAL, IDS_KEY_COMMCHG_POLL, "30"}, {IDS_SEC_LBM, IDS_KEY_DETECTINTV, ""},
    {IDS_SEC_LBM, IDS_KEY_ANALYSISINTV, ""},       {IDS_SEC_LBM, IDS_KEY_CFGTIMEOUT, "30"},
    {IDS_SEC_LBM, IDS_KEY_DEFDETECTINTV, "5"},     {IDS_SEC_LBM, IDS_KEY_DEFANALYINTV, "30"},
    {IDS_SEC_LBM, IDS_KEY_DEFDIFUTIL, "5"},
};

// Section and key must match the same table entry, so an LBM key id passed to bGetGeneralKey gives
// FALSE and an empty text. A new key needs an entry in kDefaults before it can be read this way.
BOOL ReadWithDefault(UINT section, UINT keyId, char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  for (const KeyDefault& d : kDefaults)
    if (d.section == section && d.key == keyId)
      return bGetSetKeyById(nullptr, IDS_LVGIL_INI, section, keyId, out, size, d.def);
  return FALSE;
}

}  // namespace

BOOL bGetGeneralKey(UINT keyId, char* out, std::size_t size) {
  return ReadWithDefault(IDS_SEC_GENERAL, keyId, out, size);
}

BOOL bGetLbmKey(UINT keyId, char* out, std::size_t size) { return ReadWithDefault(IDS_SEC_LBM, keyId, out, size); }

// ---- The rows block -------------------------------------------------------------------------

namespace {

// The result is always greater than rowCount, so there is room for the next row: 0 and 9 give 10,
// while 10 gives 20.
DWORD RowsFor(WORD rowCount) { return (DWORD{rowCount} / OS_ROW_GROWTH + 1) * OS_ROW_GROWTH; }

}  // namespace

BOOL bAppendRow(HGLOBAL* rows, WORD rowCount, WORD rowSize, const BYTE* row) {
  // At 0xFFFF rows the caller's WORD count would wrap to 0 with the next one, so the append is
  // refused.
  if (!rows || !row || rowSize == 0 || rowCount == 0xFFFF) return FALSE;
  const DWORD need = RowsFor(rowCount) * rowSize;
  const DWORD end = (DWORD{rowCount} + 1) * rowSize;
  if (!*rows) {
    HGLOBAL h = hAllocMem(UT_BLOCK_FLAGS, need, kModule, __LINE__);
    if (!h) return FALSE;
    *rows = h;
  } else if (GlobalSize(*rows) < end) {
    // With 12-byte rows and rowCount 10, end is 132 but the block holds 120, so it grows to 240.
    // The block may move, so pointers from an earlier lock are no longer valid. If this fails, the
    // old block and its rows remain in *rows.
    HGLOBAL h = GlobalReAlloc(*rows, need, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!h) return FALSE;
    *rows = h;
  }
  BYTE* p = static_cast<BYTE*>(lpLockMem(*rows, kModule, __LINE__));
  if (!p) return FALSE;
  std::memcpy(p + DWORD{rowCount} * rowSize, row, rowSize);
  vUnlockMem(*rows, kModule, __LINE__);
  return TRUE;
}

BOOL bReserveRows(HGLOBAL* rows, WORD rowCount, WORD rowSize) {
  if (!rows) return FALSE;
  if (!*rows || rowSize == 0) return TRUE;
  const DWORD need = RowsFor(rowCount) * rowSize;
  if (GlobalSize(*rows) < need) {
    HGLOBAL h = GlobalReAlloc(*rows, need, GMEM_MOVEABLE | GMEM_ZEROINIT);
    // A failed enlargement keeps the old block and the function still returns TRUE. bAppendRow
    // checks the size itself and tries again when the room is needed.
    if (h) *rows = h;
  }
  return TRUE;
}

// ---- Strings -------------------------------------------------------------------------------

win::StringTable korvel::ObjSetStrings() {
  // These texts are matched against the INI files: sections and keys by name, column labels
  // against item labels with case respected. bLoadChangeSet spells "DOMAINCHG" out itself, so a
  // change to that section's name must be made in both places.
  return {
      {IDS_LVGIL_INI, "lvgil.ini"},
      {IDS_SEC_GENERAL, "General"},
      {IDS_SEC_LBM, "LBM"},
      {IDS_KEY_SWSTAT_POLL, "SWSTAT_POLL"},
      {IDS_KEY_DOMAINCHG_POLL, "DOMAINCHG_POLL"},
      {IDS_KEY_COMMCHG_POLL, "COMMCHG_POLL"},
      {IDS_KEY_DETECTINTV, "DETECTINTV"},
      {IDS_KEY_ANALYSISINTV, "ANALYSISINTV"},
      {IDS_KEY_CFGTIMEOUT, "CFGTIMEOUT"},
      {IDS_KEY_DEFDETECTINTV, "DEFDETECTINTV"},
      {IDS_KEY_DEFANALYINTV, "DEFANALYINTV"},
      {IDS_KEY_DEFDIFUTIL, "DEFDIFUTIL"},
      {IDS_SET_TOPOLOGY, "TOPOLOGY"},
      {IDS_SET_PORTCFG, "PORTCFG"},
      {IDS_SET_TOPOBASE, "TOPOBASE"},
      {IDS_SET_SHOWNODES, "SHOWNODES"},
      {IDS_SET_MATRIXSTATUS, "MATRIXSTATUS"},
      {IDS_SET_MATRIXSDBULK, "MATRIXSDBULK"},
      {IDS_SET_DOMAINCHG, "DOMAINCHG"},
      {IDS_SET_TRUNKLIST, "TRUNKLIST"},
      {IDS_KEY_REMOVEDUPLICATE, "RemoveDuplicate"},
      {IDS_COL_SLOT, "Slot"},
      {IDS_COL_PORT, "Port"},
      {IDS_COL_IPADDR, "IpAddr"},
      {IDS_COL_MACADDR, "MacAddr"},
      {IDS_COL_LOCALSEG, "LocalSeg"},
      {IDS_COL_SEGID, "SegId"},
      {IDS_COL_IFIPADDR, "IfIpAddr"},
      {IDS_COL_DOMAINID, "DomainID"},
      {IDS_COL_PART, "Part"},
      {IDS_COL_LINKSTATUS, "LinkStatus"},
      {IDS_COL_MEDIA, "Media"},
      {IDS_COL_LINK, "Link"},
      {IDS_COL_SPEED, "Speed"},
      {IDS_COL_MAC_ADDRESS, "MAC Address"},
      {IDS_COL_STATUS, "Status"},
      {IDS_COL_DCE, "DCE"},
      {IDS_COL_VENDORTYPE, "VendorType"},
      {IDS_COL_AUTHSTATUS, "AuthStatus"},
      {IDS_COL_FROMLSID, "FromLsID"},
      {IDS_COL_FROMSLOT, "FromSlot"},
      {IDS_COL_FROMPORT, "FromPort"},
      {IDS_COL_TOLSID, "ToLsID"},
      {IDS_COL_TOSLOT, "ToSlot"},
      {IDS_COL_TOPORT, "ToPort"},
      {IDS_COL_STATE, "State"},
      {IDS_COL_ID, "ID"},
      {IDS_COL_CONFCHNGS, "ConfChngs"},
      {IDS_COL_CONFLSTCHNG, "ConfLstChng"},
      {IDS_COL_SA_ADDRESS, "SA Address"},
      {IDS_COL_DA_ADDRESS, "DA Address"},
      {IDS_COL_TRAFFIC_PKTS, "Traffic Pkts"},
      {IDS_COL_TRAFFIC_OCTETS, "Traffic Octets"},
      {IDS_COL_PAGENO, "PageNo"},
      {IDS_COL_BULK, "Bulk"},
  };
}
