// The switch program's utilities: what every other module of korvel calls.
//
// Tracked-memory wrappers stamped with this module's name, a block copy, the
// paths of the suite's INI files and readers over them, the device-type table
// of korvel.ini, message boxes with the program title, the communities of a
// device, agent identification with a retry dialogue, the two MIB request
// wrappers over CAgentSrv, the walk bounds of a whole table, the mapping of a
// reply code to a request result, byte swapping, MAC texts, port labels, and
// two look-ups in the agent table of the main frame's switch configuration
// result. The boxes that need the main frame on screen (the frame's count of
// open boxes, the busy cursor, centring) live with the main frame, which
// tells this module its window and its configuration result. Results are
// codes, never exceptions. One thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

class CAgentSrv;

// ---- String ids this module loads from the program's string table ------------

constexpr UINT IDS_KORVEL_INI = 2803;   // "korvel.ini"
constexpr UINT IDS_DEVICETYPE = 3029;   // "DEVICETYPE"
constexpr UINT IDS_APP_TITLE = 7120;    // "Lanvigil", the caption of every box

// ---- Results ------------------------------------------------------------------

// Device-type and INI readers.
constexpr int UT_RC_NOSTRING = 2001;  // a file, section or key name is not in the string table
constexpr int UT_RC_NOVALUE = 2002;   // the INI value is empty or missing
constexpr int UT_RC_OK = 2007;        // a value was read

// Request results of korvel (iMapReplyCode); 0 is success.
constexpr int KV_NOANSWER = 1004;   // the agent did not answer
constexpr int KV_NOSUCHOBJ = 1005;  // the agent answered noSuchName
constexpr int KV_CONTINUE = 1006;   // rows area full: continue the same request
constexpr int KV_TOOMANY = 1007;    // more rows than the reply could carry
constexpr int KV_FAILED = 1008;     // any other failure

// ---- Program context ------------------------------------------------------------

// The module whose string table holds the program's strings: the one given
// here, else the program instance registered as "KORVEL".
void vSetUtilInstance(HINSTANCE instance);
HINSTANCE hGetUtilInstance();
// The main frame window, the owner of every box (null: none yet).
void vSetMainFrameWnd(HWND frame);
HWND hGetMainFrameWnd();
// The main frame's switch configuration result (null when it has none); the
// frame sets it whenever its result changes.
void vSetConfigResult(HGLOBAL result);

// ---- Memory and files -------------------------------------------------------------

// Tracked global memory stamped "util.cpp" and a line. Zero handles are
// ignored by free and unlock; the lock of a zero handle is null.
constexpr WORD UT_BLOCK_FLAGS = 0x42;  // movable, zero-filled
void* lpLockBlock(HGLOBAL h);
HGLOBAL hAllocBlock(WORD flags, DWORD size);
void vFreeBlock(HGLOBAL h);
void vUnlockBlock(HGLOBAL h);

// A new tracked block (flags 0x42) of the same size and bytes, both left
// unlocked; null for a null handle, a discarded block, one that cannot be
// locked, or no memory (then nothing stays allocated).
HGLOBAL hCopyBlock(HGLOBAL h);

// The suite directory (a '/' added unless it ends in '/' or '\'), then the
// file name of string `fileId`; the bare name when the suite directory
// cannot be had. The path is never cut: 1 when it fits in `out` with its
// NUL; 0 with `out` empty when it does not or the name is not in the string
// table.
int vGetSuiteFilePath(UINT fileId, char* out, std::size_t size);

// GetPrivateProfileInt of the key of string `keyId` in `section` of the file
// of string `fileId`; the default when a name is not in the string table.
int iGetSuiteIniInt(const char* section, UINT keyId, UINT fileId, int def);
// The string (default "") copied to out (size - 1 characters at most); the
// number of characters, 0 at once for a missing out, UT_RC_NOSTRING when
// the file or key name is not in the string table. `unused` is not read.
int iGetSuiteIniString(UINT fileId, const char* section, UINT keyId, WORD unused, char* out, std::size_t size);

// korvel.ini [DEVICETYPE]: "Type" (the comma-separated type names) into out
// and "NumType" (default 0) into *count (may be null). UT_RC_OK,
// UT_RC_NOVALUE when "Type" is empty, UT_RC_NOSTRING when the section or
// file name is not in the string table.
int iGetDeviceTypeTable(char* out, std::size_t size, int* count);
// korvel.ini [DEVICETYPE] key (default ""): UT_RC_OK when a value was read,
// UT_RC_NOVALUE when none, UT_RC_NOSTRING as above.
int iGetDeviceTypeEntry(const char* key, char* out, std::size_t size);

// ---- Boxes and texts -----------------------------------------------------------------

// A box with the text of string `id` (at most 150 characters), caption
// string 7120, owner the main frame. With `arg`, the string's first "%s" is
// replaced by it ("%%" gives "%"; no other directive is read). The button
// pressed (0 when the string is missing).
int iStringBox(UINT id, const char* arg, UINT type);

// Replaces every ',' of the text by '\n' in place.
void vCommasToLines(char* text);

// ---- Devices and agents -----------------------------------------------------------------

constexpr std::size_t UT_COMMUNITY_SIZE = 26;  // 25 characters and a NUL

// The device's read and write communities (UT_COMMUNITY_SIZE bytes each; any
// out may be null) from the device database, else the suite's defaults, and
// the device's time-out word (0 when unknown). Always 1.
BOOL bGetCommunities(const NETADDR* device, char* read, char* write, WORD* timeout);

// Identifies the agent of `server`, asking the user whether to retry while
// the profile library cannot answer. 1 when identified (the first 118 bytes
// of the agent's profile go to `profile` when given), -1 when not.
constexpr std::size_t UT_PROFILE_BYTES = 118;
int iIdentifyWithRetry(CAgentSrv* server, BYTE* profile);

// The MIB request wrappers: a continuation of *savedBlock when *cont or
// *savedBlock is nonzero, else a new request for the server's target (an
// all-zero instance record when `instrec` is null). *cont and *savedBlock
// are cleared afterwards. 0 when the request went out; else the agent
// server's result, shown once as LV-039.
int iRequestMib(CAgentSrv* server, UINT message, const char* objects, WORD count, WORD requestType, HWND notify,
                WORD* requestId, BOOL* cont, HGLOBAL* savedBlock, const BYTE* instrec);
int iRequestMibRange(CAgentSrv* server, UINT message, const char* objects, WORD count, WORD requestType, HWND notify,
                     WORD* requestId, BOOL* cont, HGLOBAL* savedBlock, const BYTE* lower, const BYTE* upper);

// The bounds of a walk over a whole table, as two 52-byte instance records
// (index fields inline, see include/varhop.h): the lower all zero; the upper
// all 0xFF with the 32-bit fields at 0, 35 and 39 at 0x7FFFFFFF and the
// 16-bit field at 50 at 0x7FFF.
constexpr std::size_t UT_INSTREC_SIZE = 52;
namespace walkbounds {
inline constexpr le::Field kLimit0{0, 4};
inline constexpr le::Field kLimit35{35, 4};
inline constexpr le::Field kLimit39{39, 4};
inline constexpr le::Field kLimit50{50, 2};
static_assert(kLimit50.end() == UT_INSTREC_SIZE && kLimit35.end() == kLimit39.offset);
}  // namespace walkbounds
void vMakeWalkBounds(BYTE* lower, BYTE* upper);

// A reply code of the agent server as a request result (table in
// korvel::MapReplyCode); with `show`, no answer and noSuchName are told to
// the user with the server's target address.
int iMapReplyCode(CAgentSrv* server, WORD replyCode, BOOL show);

// Look-ups in the agent table of the configuration result (vSetConfigResult):
// the first entry whose 7-byte switch identifier, or whose agent address,
// matches. 1 when found.
constexpr std::size_t UT_SWITCH_ID_SIZE = 7;
BOOL bFindSwitchAgent(const BYTE* switchId, NETADDR* agent);
BOOL bFindSwitchOfAgent(BYTE* switchId, const NETADDR* agent);

// ---- Values and texts -------------------------------------------------------------------

WORD wSwap16(WORD value);
DWORD dwSwap32(DWORD value);

// Twelve lower-case hex digits and a NUL (MAC_TEXT_SIZE bytes).
void vMacToHex(const BYTE* mac, char* out);
// Six fields of two hex digits each from the start of the text (leading
// blanks skipped); 1 when all six were read, else 0 with `mac` unchanged.
BOOL bHexToMac(BYTE* mac, const char* text);

// A port label: "U%02u:S%02u" (padded) or "U%u:S%u" of number / units and
// number % units when units is neither 0 nor 1; else "S%02u" or "S%u" of the
// number. At most size - 1 characters.
constexpr std::size_t UT_UNITSLOT_SIZE = 24;
void vFormatUnitSlot(char* out, std::size_t size, UINT units, UINT number, BOOL padded);

// ---- For the rest of the program and for tests --------------------------------------------

namespace korvel {

// The strings this module loads, for the program's string table.
win::StringTable UtilStrings();

// Layout of the configuration result's agent table.
namespace cfgagents {
inline constexpr le::Field kResultAgentTable{177, 2};  // handle, in the result block
inline constexpr le::Field kCount{11, 2};
inline constexpr std::size_t kEntriesAt = 13;
inline constexpr std::size_t kEntrySize = 28;
inline constexpr le::Field kSwitchId{0, UT_SWITCH_ID_SIZE};
inline constexpr le::Field kAgentAddr{8, NETADDR_SIZE};
static_assert(kAgentAddr.end() <= kEntrySize && kSwitchId.end() <= kAgentAddr.offset);
}  // namespace cfgagents

// The suite file path of string `fileId`, whole; nullopt when the name is not
// in the string table.
std::optional<std::string> SuiteFilePath(UINT fileId);

// The request result of a reply code; the target's text goes into the boxes
// when `show` is set.
int MapReplyCode(WORD replyCode, const NETADDR* target, BOOL show);

// The identification dialogue on any identifier: `identify` is the agent
// server's iIdentifyAgent, `target` its address, `readProfile` copies the
// agent's profile (at least UT_PROFILE_BYTES) and answers 0 when it could.
struct IdentifyOps {
  std::function<int()> identify;
  std::function<NETADDR()> target;
  std::function<int(BYTE*)> readProfile;
};
int IdentifyWithRetry(const IdentifyOps& ops, BYTE* profile);

// A box with the program's caption, owned by the main frame; the count of
// open boxes is raised while it is up.
int ShowBox(const char* text, UINT type);

// The count of the program's open message boxes: the main frame and the
// topology engine do no timed work while it is not 0. Every box of the
// program raises it while it is up (a BoxCountRaiser around the call).
int OpenBoxCount();
class BoxCountRaiser {
 public:
  BoxCountRaiser();
  ~BoxCountRaiser();
  BoxCountRaiser(const BoxCountRaiser&) = delete;
  BoxCountRaiser& operator=(const BoxCountRaiser&) = delete;
};

}  // namespace korvel
