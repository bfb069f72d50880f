// The switch program's utilities: tracked memory, suite INI files, the
// device-type table, boxes, agent identification, the MIB request wrappers,
// walk bounds, reply codes and the configuration result's agent table.
//
// Strings come from the program's string table (hGetUtilInstance); paths are
// built as std::string and copied out only when they fit whole.
#include "korvel/util.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "include/plenor.h"
#include "include/varkel.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"
#include "snmp/agentsrv.h"

namespace {

// This and the next two are plain module state, written by the setters below without any locking,
// so the setters and their readers have to stay on one thread. Each starts as null, and each
// reader has its own answer to that.
HINSTANCE g_instance;
HWND g_frame;
// Borrowed, not owned: ScanAgentTable locks and unlocks this block but nothing here frees it.
// Whoever frees the block has to set a new handle or null first, or the next look-up would lock a
// dead handle.
HGLOBAL g_configResult;

constexpr std::size_t kStringBoxChars = 150;
constexpr std::size_t kListInBox = 49;      // object list characters shown in LV-039
constexpr std::size_t kSuiteDirMax = 4096;  // the longest directory bGetSuiteDir may give

// The string of `id`, whole; nullopt when missing or empty.
std::optional<std::string> LoadText(UINT id) {
  // An empty string counts as missing, so callers need one test only. The text is copied into a
  // std::string because a string_view does not promise the closing NUL that the callers' c_str()
  // needs.
  std::optional<std::string_view> s = win::FindString(hGetUtilInstance(), id);
  if (!s || s->empty()) return std::nullopt;
  return std::string(*s);
}

// Copies text into out when it fits with its NUL.
bool CopyWhole(const std::string& text, char* out, std::size_t size) {
  if (!out || size == 0) return false;
  // The NUL needs its own byte: a 10-byte buffer takes at most 9 characters. A longer text leaves
  // an empty string rather than a cut one, because a cut path could name another file.
  if (text.size() + 1 > size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

std::string TargetText(const NETADDR& addr) { return corvan::AddrText(addr); }

}  // namespace

// ---- Program context ---------------------------------------------------------------

void vSetUtilInstance(HINSTANCE instance) { g_instance = instance; }
// The fallback is looked up on each call and not stored, so a later vSetUtilInstance still takes
// effect.
HINSTANCE hGetUtilInstance() { return g_instance ? g_instance : GetModuleHandle("KORVEL"); }
void vSetMainFrameWnd(HWND frame) { g_frame = frame; }
HWND hGetMainFrameWnd() { return g_frame; }
void vSetConfigResult(HGLOBAL result) { g_configResult = result; }

// These are the ids this module loads on its own account. The ids given to iStringBox and the INI
// readers belong to their callers, who must see that those strings are in the table.
win::StringTable korvel::UtilStrings() {
  return {{IDS_KORVEL_INI, "korvel.ini"}, {IDS_DEVICETYPE, "DEVICETYPE"}, {IDS_APP_TITLE, "Lanvigil"}};
}

// ---- Memory ----------------------------------------------------------------------------

void* lpLockBlock(HGLOBAL h) { return h ? lpLockMem(h, "util.cpp", __LINE__) : nullptr; }

// __LINE__ expands here, not at the caller, so every block allocated through this wrapper carries
// the same line stamp.
HGLOBAL hAllocBlock(WORD flags, DWORD size) { return hAllocMem(flags, size, "util.cpp", __LINE__); }

void vFreeBlock(HGLOBAL h) {
  if (h) vFreeMem(h, "util.cpp", __LINE__);
}

void vUnlockBlock(HGLOBAL h) {
  if (h) vUnlockMem(h, "util.cpp", __LINE__);
}

HGLOBAL hCopyBlock(HGLOBAL h) {
  constexpr UINT kDiscarded = 0x4000;
  if (!h) return HGLOBAL{};
  const UINT flags = GlobalFlags(h);
  // GMEM_INVALID_HANDLE has to be tested as a whole value before the flag bits mean anything. A
  // discarded block still has a handle but no bytes to copy.
  if (flags == GMEM_INVALID_HANDLE || (flags & kDiscarded)) return HGLOBAL{};
  const DWORD size = GlobalSize(h);
  const BYTE* src = static_cast<const BYTE*>(lpLockMem(h, "util.cpp", __LINE__));
  if (!src) return HGLOBAL{};
  // The source stays locked over the allocation, so that src cannot move before the bytes are
  // copied.
  HGLOBAL copy = hAllocMem(UT_BLOCK_FLAGS, size, "util.cpp", __LINE__);
  BYTE* dst = copy ? static_cast<BYTE*>(lpLockMem(copy, "util.cpp", __LINE__)) : nullptr;
  if (dst) {
    if (size) std::memcpy(dst, src, size);
    vUnlockMem(copy, "util.cpp", __LINE__);
  } else if (copy) {
    // A copy that cannot be locked is freed at once and null returned. Both branches then reach
    // the unlock of the source, which keeps its lock count balanced.
    vFreeMem(copy, "util.cpp", __LINE__);
    copy = HGLOBAL{};
  }
  vUnlockMem(h, "util.cpp", __LINE__);
  return copy;
}

// ---- Suite files ---------------------------------------------------------------------

std::optional<std::string> korvel::SuiteFilePath(UINT fileId) {
  std::optional<std::string> name = LoadText(fileId);
  if (!name) return std::nullopt;
  // The buffer starts as all NULs and is cut to the text's length below. Without that cut the file
  // name would be appended after 4096 characters, behind the first NUL, and c_str() would end at
  // the directory.
  std::string dir(kSuiteDirMax, '\0');
  if (!bGetSuiteDir(hGetUtilInstance(), dir.data(), static_cast<int>(dir.size()))) return name;
  dir.resize(std::strlen(dir.c_str()));
  // This test must come before back(), which is undefined on an empty string.
  if (dir.empty()) return name;
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + *name;
}

int vGetSuiteFilePath(UINT fileId, char* out, std::size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  std::optional<std::string> path = korvel::SuiteFilePath(fileId);
  return path && CopyWhole(*path, out, size) ? 1 : 0;
}

int iGetSuiteIniInt(const char* section, UINT keyId, UINT fileId, int def) {
  std::optional<std::string> path = korvel::SuiteFilePath(fileId);
  std::optional<std::string> key = LoadText(keyId);
  if (!path || !key || !section) return def;
  // The API takes and returns unsigned values. The cast brings a negative default back whole: -1
  // goes in as 0xFFFFFFFF and comes out as -1.
  return static_cast<int>(GetPrivateProfileInt(section, key->c_str(), def, path->c_str()));
}

int iGetSuiteIniString(UINT fileId, const char* section, UINT keyId, WORD /*unused*/, char* out, std::size_t size) {
  if (!out || size == 0) return 0;
  out[0] = '\0';
  std::optional<std::string> path = korvel::SuiteFilePath(fileId);
  std::optional<std::string> key = LoadText(keyId);
  if (!path || !key) return UT_RC_NOSTRING;
  if (!section) return 0;
  return static_cast<int>(
      GetPrivateProfileString(section, key->c_str(), "", out, static_cast<DWORD>(size), path->c_str()));
}

int iGetDeviceTypeTable(char* out, std::size_t size, int* count) {
  // Both outputs are cleared before any check, so every failure leaves a count of 0 and an empty
  // text. The missing-string test below comes before the buffer test, so UT_RC_NOSTRING wins when
  // both apply.
  if (count) *count = 0;
  if (out && size) out[0] = '\0';
  std::optional<std::string> section = LoadText(IDS_DEVICETYPE);
  std::optional<std::string> path = korvel::SuiteFilePath(IDS_KORVEL_INI);
  if (!section || !path) return UT_RC_NOSTRING;
  if (!out || size == 0) return UT_RC_NOVALUE;
  if (GetPrivateProfileString(section->c_str(), "Type", "", out, static_cast<DWORD>(size), path->c_str()) == 0)
    return UT_RC_NOVALUE;
  // Read only once "Type" has given a text, so the count stays 0 whenever the result is
  // UT_RC_NOVALUE.
  if (count) *count = static_cast<int>(GetPrivateProfileInt(section->c_str(), "NumType", 0, path->c_str()));
  return UT_RC_OK;
}

int iGetDeviceTypeEntry(const char* key, char* out, std::size_t size) {
  if (out && size) out[0] = '\0';
  std::optional<std::string> section = LoadText(IDS_DEVICETYPE);
  std::optional<std::string> path = korvel::SuiteFilePath(IDS_KORVEL_INI);
  if (!section || !path) return UT_RC_NOSTRING;
  // A null key must not reach GetPrivateProfileString, which would answer with the names of all
  // keys in the section instead of one value.
  if (!key || !*key || !out || size == 0) return UT_RC_NOVALUE;
  DWORD n = GetPrivateProfileString(section->c_str(), key, "", out, static_cast<DWORD>(size), path->c_str());
  return n ? UT_RC_OK : UT_RC_NOVALUE;
}

// ---- Boxes ------------------------------------------------------------------------------

namespace {
int g_open_boxes = 0;
}  // namespace

int korvel::OpenBoxCount() { return g_open_boxes; }

// A count and not a flag, because boxes can overlap: a second one raises it to 2, and closing that
// one leaves 1, so the first still counts as open.
korvel::BoxCountRaiser::BoxCountRaiser() { ++g_open_boxes; }
korvel::BoxCountRaiser::~BoxCountRaiser() { --g_open_boxes; }

int korvel::ShowBox(const char* text, UINT type) {
  std::string caption = LoadText(IDS_APP_TITLE).value_or("Lanvigil");
  // Must be built before the MessageBox call and live until it returns. The box runs its own
  // message loop, and timer handlers run from that loop have to find the count above 0.
  BoxCountRaiser raised;
  return MessageBox(hGetMainFrameWnd(), text, caption.c_str(), type);
}

int iStringBox(UINT id, const char* arg, UINT type) {
  std::optional<std::string> format = LoadText(id);
  if (!format) return 0;
  // The limit applies to the format before the argument goes in, so the finished text can be
  // longer than 150 characters. If the cut leaves a lone '%' at the end, it is copied as it
  // stands.
  if (format->size() > kStringBoxChars) format->resize(kStringBoxChars);
  // Without an argument the text is shown unread, so "%%" stays two signs here.
  if (!arg) return korvel::ShowBox(format->c_str(), type);
  // The string table's text is a format with one text argument; only "%s"
  // and "%%" are read, so no directive can read past the one argument.
  std::string text;
  bool used = false;
  // With the argument "X", "50%% of %s" becomes "50% of X". A second "%s" or another directive
  // such as "%d" falls through and is copied as plain text. The extra ++i steps over the
  // directive's second character.
  for (std::size_t i = 0; i < format->size(); ++i) {
    char c = (*format)[i];
    if (c == '%' && i + 1 < format->size()) {
      char d = (*format)[i + 1];
      if (d == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (d == 's' && !used) {
        text += arg;
        used = true;
        ++i;
        continue;
      }
    }
    text += c;
  }
  return korvel::ShowBox(text.c_str(), type);
}

// ---- Communities ---------------------------------------------------------------------------

BOOL bGetCommunities(const NETADDR* device, char* read, char* write, WORD* timeout) {
  // The copies below write sizeof community bytes into buffers that callers size by
  // UT_COMMUNITY_SIZE. If the two constants differed, they would overrun the caller's buffer or
  // lose the end.
  static_assert(UT_COMMUNITY_SIZE == PL_COMMUNITY_SIZE);
  WORD dbTimeout = 0;
  // The time-out comes from the read community's look-up, so that look-up also runs when only the
  // time-out is wanted.
  if (read || timeout) {
    char community[PL_COMMUNITY_SIZE] = {};
    // A record that is found but holds an empty community is treated like a missing one and
    // replaced by the default.
    if (iGetCommunity(device, PL_READ, community, &dbTimeout) != PL_OK || !community[0])
      bGetDefaultCommunity(PL_READ, community, sizeof community);
    if (read) std::memcpy(read, community, sizeof community);
  }
  // Kept apart from the read branch so that a failed write look-up cannot touch the time-out;
  // hence the null in its place.
  if (write) {
    char community[PL_COMMUNITY_SIZE] = {};
    if (iGetCommunity(device, PL_WRITE, community, nullptr) != PL_OK || !community[0])
      bGetDefaultCommunity(PL_WRITE, community, sizeof community);
    std::memcpy(write, community, sizeof community);
  }
  if (timeout) *timeout = dbTimeout;
  return TRUE;
}

// ---- Identification ------------------------------------------------------------------------

int korvel::IdentifyWithRetry(const IdentifyOps& ops, BYTE* profile) {
  for (int retry = 1;; ++retry) {
    const int result = ops.identify();
    // Only -1, AS_NOMEM, AS_NOPROFILELIB and AS_ABORTED count as failures. Any other code, zero or
    // not, is taken as identified, so a new failure code of the server has to be added here.
    if (result == 0 || (result != -1 && result != AS_NOMEM && result != AS_NOPROFILELIB && result != AS_ABORTED)) {
      if (profile) {
        // The read goes into a full-size local record because the caller's buffer need only hold
        // UT_PROFILE_BYTES. If it fails, the caller gets zeros and the result is still 1: the
        // agent was identified, only its profile is unknown.
        BYTE record[AGENTPROFILE_SIZE] = {};
        if (ops.readProfile(record) == 0)
          std::memcpy(profile, record, UT_PROFILE_BYTES);
        else
          std::memset(profile, 0, UT_PROFILE_BYTES);
      }
      return 1;
    }
    const std::string addr = TargetText(ops.target());
    char text[256];
    if (result == AS_NOPROFILELIB) {
      std::snprintf(text, sizeof text,
                    "LV-004: Unable to identify device\n(Address: %s)\nRetry Count = %d\n\nTry Again?", addr.c_str(),
                    retry);
      // AS_NOPROFILELIB is the only failure that can loop. Each Yes runs the for loop's ++retry,
      // so a user who answers Yes twice sees the counts 1, 2 and 3.
      if (ShowBox(text, MB_YESNO) == IDYES) continue;
      return -1;
    }
    if (result == AS_ABORTED)
      std::snprintf(text, sizeof text, "LV-001: Cannot identify device (Address: %s)", addr.c_str());
    else
      std::snprintf(text, sizeof text, "LV-003: Device (Address: %s)\nIdentification failed.", addr.c_str());
    ShowBox(text, MB_ICONINFORMATION);
    return -1;
  }
}

int iIdentifyWithRetry(CAgentSrv* server, BYTE* profile) {
  if (!server) return -1;
  korvel::IdentifyOps ops;
  // The lambdas keep the bare server pointer, which holds only because the ops are used up before
  // this function returns.
  ops.identify = [server] { return server->iIdentifyAgent(); };
  ops.target = [server] {
    NETADDR addr{};
    server->vGetTarget(&addr, nullptr, nullptr, nullptr);
    return addr;
  };
  ops.readProfile = [server](BYTE* out) {
    // Stays 0 unless the server fills it in. The ids are read inside this callback, so they are
    // fetched after identification has succeeded and not before.
    DWORD agent = 0;
    server->vGetProfileIds(nullptr, nullptr, &agent);
    return iGetAgentProfile(0, agent, out);
  };
  return korvel::IdentifyWithRetry(ops, profile);
}

// ---- MIB requests -----------------------------------------------------------------------------

namespace {

// Step 4 of both wrappers: a refused request is told once.
int ReportRequest(CAgentSrv* server, const char* objects, int result) {
  if (result == 0) return 0;
  std::string list = objects ? objects : "";
  if (list.size() > kListInBox) list.resize(kListInBox);
  // Without a server the box shows the text of an all-zero address.
  NETADDR addr{};
  if (server) server->vGetTarget(&addr, nullptr, nullptr, nullptr);
  char text[256];
  std::snprintf(text, sizeof text, "LV-039: Error in submitting MIB (%s) for device %s = %d", list.c_str(),
                TargetText(addr).c_str(), result);
  korvel::ShowBox(text, MB_ICONSTOP);
  return result;
}

// Resets the caller's variables only; the block behind the handle is not freed here.
void ClearContinuation(BOOL* cont, HGLOBAL* saved) {
  if (cont) *cont = FALSE;
  if (saved) *saved = HGLOBAL{};
}

// Continues the saved walk when there is one, else sends the fresh request;
// then clears the continuation and reports the result.
template <class Fresh>
int RequestOrContinue(CAgentSrv* server, UINT message, const char* objects, WORD requestType, HWND notify,
                      WORD* requestId, BOOL* cont, HGLOBAL* savedBlock, Fresh fresh) {
  if (!server) {
    ClearContinuation(cont, savedBlock);
    return ReportRequest(server, objects, AS_ERR);
  }
  // Either sign is enough. With *cont set but no saved block, the walk is continued with a null
  // handle.
  const bool resume = (cont && *cont) || (savedBlock && *savedBlock);
  const int result = resume ? server->iContinueRequest(nullptr, message, savedBlock ? *savedBlock : HGLOBAL{},
                                                       requestId, requestType, notify)
                            : fresh();
  // Has to follow the call above, which still reads *savedBlock. It runs on failure too, so the
  // caller's next call starts a fresh request unless it sets the continuation again.
  ClearContinuation(cont, savedBlock);
  return ReportRequest(server, objects, result);
}

}  // namespace

int iRequestMib(CAgentSrv* server, UINT message, const char* objects, WORD count, WORD requestType, HWND notify,
                WORD* requestId, BOOL* cont, HGLOBAL* savedBlock, const BYTE* instrec) {
  // The lambda captures by reference, which holds because RequestOrContinue calls it, if at all,
  // before returning. On a continuation it is not called, so count and instrec go unused.
  return RequestOrContinue(server, message, objects, requestType, notify, requestId, cont, savedBlock, [&] {
    const BYTE zero[UT_INSTREC_SIZE] = {};
    return server->iRequestObjects(nullptr, message, objects, count, nullptr, requestType, instrec ? instrec : zero,
                                   requestId, 1, 1, FALSE, notify);
  });
}

int iRequestMibRange(CAgentSrv* server, UINT message, const char* objects, WORD count, WORD requestType, HWND notify,
                     WORD* requestId, BOOL* cont, HGLOBAL* savedBlock, const BYTE* lower, const BYTE* upper) {
  // On a continuation the bounds are not passed again; only a fresh request uses lower and upper.
  return RequestOrContinue(server, message, objects, requestType, notify, requestId, cont, savedBlock, [&] {
    return server->iRequestObjectRange(nullptr, message, objects, count, nullptr, requestType, lower, upper,
                                       requestId, 1, 1, FALSE, notify);
  });
}

// ---- Walk bounds and reply codes --------------------------------------------------------------

void vMakeWalkBounds(BYTE* lower, BYTE* upper) {
  using namespace walkbounds;
  if (lower) std::memset(lower, 0, UT_INSTREC_SIZE);
  if (!upper) return;
  // The fill must come first, as it covers the whole record and would wipe out the four limits.
  // Those are the largest signed values of their width, where the fill alone would read as -1 in a
  // signed field.
  std::memset(upper, 0xFF, UT_INSTREC_SIZE);
  le::put(upper, kLimit0, 0x7FFFFFFF);
  le::put(upper, kLimit35, 0x7FFFFFFF);
  le::put(upper, kLimit39, 0x7FFFFFFF);
  le::put(upper, kLimit50, 0x7FFF);
}

int korvel::MapReplyCode(WORD replyCode, const NETADDR* target, BOOL show) {
  // The reply packs two values: the low byte selects the case below, the high byte can override
  // its result at the end.
  const BYTE code = LOBYTE(replyCode);
  const BYTE status = HIBYTE(replyCode);
  int result;
  char text[160];
  switch (code) {
    case AS_RC_OK:
    case AS_RC_SNMPERR:  // a walk the agent ended with noSuchName after its rows: complete
      result = 0;
      break;
    case AS_RC_TIMEOUT:
      result = KV_NOANSWER;
      if (show) {
        std::snprintf(text, sizeof text, "LV-006: Unable to reach device (%s).\nPlease try again.",
                      target ? TargetText(*target).c_str() : "");
        ShowBox(text, MB_OK);
      }
      break;
    case AS_RC_NOSUCHOBJ:
      result = KV_NOSUCHOBJ;
      if (show) {
        std::snprintf(text, sizeof text, "LV-008: Device %s reports no such object.",
                      target ? TargetText(*target).c_str() : "");
        ShowBox(text, MB_OK);
      }
      break;
    // Any other code fails without a box, even when show is set.
    default:
      result = KV_FAILED;
  }
  // These come after the switch on purpose, so they replace whatever it chose: a reply with
  // AS_RC_OK in the low byte and 58 in the high byte gives KV_CONTINUE, not 0.
  if (status == 57) result = KV_TOOMANY;
  if (status == 58) result = KV_CONTINUE;
  return result;
}

int iMapReplyCode(CAgentSrv* server, WORD replyCode, BOOL show) {
  NETADDR addr{};
  if (server) server->vGetTarget(&addr, nullptr, nullptr, nullptr);
  return korvel::MapReplyCode(replyCode, &addr, show);
}

// ---- Agent table of the configuration result ----------------------------------------------------

namespace {

// Calls match(entry) for each entry of the agent table until it answers
// true; both blocks are unlocked again. An entry that would lie past the end
// of its block is not read.
template <class Match>
bool ScanAgentTable(Match match) {
  using namespace korvel::cfgagents;
  if (!g_configResult) return false;
  const BYTE* result = static_cast<const BYTE*>(lpLockBlock(g_configResult));
  if (!result) return false;
  HGLOBAL table{};
  // The table's handle ends at byte 179 (177 + 2), so a shorter result block has none to read and
  // the scan answers false. The handle is copied out before the unlock, after which result must
  // not be used.
  if (GlobalSize(g_configResult) >= kResultAgentTable.end())
    table = HGLOBAL{static_cast<WORD>(le::get(result, kResultAgentTable))};
  vUnlockBlock(g_configResult);
  if (!table) return false;
  const BYTE* p = static_cast<const BYTE*>(lpLockBlock(table));
  if (!p) return false;
  const DWORD size = GlobalSize(table);
  bool found = false;
  // The count lies in bytes 11 and 12, so a block under 13 bytes is treated as having no entries.
  if (size >= kCount.end()) {
    const WORD count = static_cast<WORD>(le::get(p, kCount));
    for (WORD i = 0; i < count && !found; ++i) {
      // Entry 2 starts at 13 + 2 * 28 = 69 and ends at 97. A 96-byte block therefore yields
      // entries 0 and 1 only, even if its count says more.
      const std::size_t at = kEntriesAt + std::size_t{i} * kEntrySize;
      if (at + kEntrySize > size) break;
      // The entry pointer is good only until the table is unlocked below, so match has to copy out
      // what it wants to keep.
      found = match(p + at);
    }
  }
  vUnlockBlock(table);
  return found;
}

}  // namespace

BOOL bFindSwitchAgent(const BYTE* switchId, NETADDR* agent) {
  using namespace korvel::cfgagents;
  if (!switchId) return FALSE;
  return ScanAgentTable([&](const BYTE* entry) {
    // All 7 bytes are compared as raw binary, zeros included. The scan stops at the first match,
    // and without one *agent is left unchanged.
    if (std::memcmp(entry + kSwitchId.offset, switchId, UT_SWITCH_ID_SIZE) != 0) return false;
    if (agent) *agent = corvan::ReadAddr(entry, kAgentAddr.offset);
    return true;
  });
}

// The parameters keep the order of bFindSwitchAgent but swap roles: here switchId is the optional
// output and agent the key.
BOOL bFindSwitchOfAgent(BYTE* switchId, const NETADDR* agent) {
  using namespace korvel::cfgagents;
  if (!agent) return FALSE;
  return ScanAgentTable([&](const BYTE* entry) {
    const NETADDR addr = corvan::ReadAddr(entry, kAgentAddr.offset);
    // The address is first read out of the packed entry into a NETADDR, so the comparison works on
    // a proper structure and not on a pointer into the block.
    if (!bIsAddrEqual(&addr, agent)) return false;
    if (switchId) std::memcpy(switchId, entry + kSwitchId.offset, UT_SWITCH_ID_SIZE);
    return true;
  });
}
