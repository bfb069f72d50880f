// PLENOR, the device description database: each device's address, name,
// read and write community, time-out, type, MAC address, type name and the
// device it sits behind, kept in SQLite in the suite directory
// ("plenor.db"), with a change record for every change; beside them the
// names of nodes by MAC address and the vendors of MAC prefixes, which the
// device connection entries (include/tolmir.h) read.
//
// The programs read it through the entries below (communities and time-out
// of a device, its name, its poll interval) and follow its changes: a writer
// (the `plenor` tool, tools/plenor.cpp) broadcasts "WM_QMTX_DB_CHANGE" with
// the key of the change record in lParam to the suite's running programs
// (platform/win/ipc.h); a receiver opens the change by that key and reads
// its attributes. The suite's default read and write communities are
// corvan.ini settings ([Communities] "DefaultRead", "DefaultWrite"; "public"
// and "private" when unset). Each change is one SQLite transaction: a
// process killed in the middle leaves the old state. Texts are UTF-8;
// names hold at most 40 bytes, communities 25. Errors are results. One
// thread only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "include/corvan.h"
#include "platform/win/message.h"
#include "platform/win/windef.h"

constexpr const char* kPlenorFile = "plenor.db";
constexpr const char* kDbChangeMessage = "WM_QMTX_DB_CHANGE";
constexpr const char* kSystemShutdownMessage = "WM_QMTX_SYSTEM_SHUTDOWN";

constexpr std::size_t PL_NAME_MAX = 40;
constexpr std::size_t PL_COMMUNITY_MAX = 25;
constexpr std::size_t PL_NAME_SIZE = PL_NAME_MAX + 1;
constexpr std::size_t PL_COMMUNITY_SIZE = PL_COMMUNITY_MAX + 1;  // the programs' 26-byte texts

constexpr int PL_READ = 1;
constexpr int PL_WRITE = 2;

constexpr int PL_OK = 0;
constexpr int PL_RC_NOTFOUND = 601;   // no device of that address / no change of that key
constexpr int PL_RC_BADARG = 602;     // a null pointer, an empty address, a bad kind
constexpr int PL_RC_DUPLICATE = 603;  // a device of that address exists already
constexpr int PL_RC_TOOLONG = 604;    // a name over 40 or a community over 25 characters
constexpr int PL_RC_DB = 605;         // the database cannot be opened, read or written
constexpr int PL_RC_BADVALUE = 606;   // a time-out outside 1..65535 ms, a text holding a control character or not UTF-8

constexpr std::size_t PL_TYPENAME_MAX = 31;  // a device type name, as an agent profile's
constexpr std::size_t PL_NODENAME_MAX = 40;
constexpr std::size_t PL_VENDOR_MAX = 40;
constexpr std::size_t PL_VENDOR_PREFIX = 3;
constexpr std::size_t PL_BOARDNAME_MAX = 40;  // a board's or board type's name
constexpr std::size_t PL_CHASSIS_MAX = 200;   // a chassis, as its descriptor's text  // the bytes of a MAC that name its vendor

// Attributes of a change record (iGetChangeAttr).
constexpr int PL_ATTR_READCOMM = 21;   // text, 26 bytes
constexpr int PL_ATTR_WRITECOMM = 22;  // text, 26 bytes
constexpr int PL_ATTR_ADDR = 25;       // NETADDR, 11 bytes
constexpr int PL_ATTR_TIMEOUT = 26;    // 16-bit, milliseconds
constexpr int PL_ATTR_NAME = 27;       // text, 41 bytes
constexpr int PL_ATTR_OP = 28;         // 16-bit: 1 added, 2 changed, 3 removed
constexpr int PL_ATTR_TYPE = 29;       // 16-bit device type

// ---- Entries the programs call ---------------------------------------------------

// The device's community of the kind (PL_READ, PL_WRITE) into out (at least
// PL_COMMUNITY_SIZE bytes) and its time-out in ms into *timeout (may be
// null). PL_OK when the device is known and has a community of that kind;
// otherwise out is "" and *timeout 0 (an unknown device) and the code says why.
int iGetCommunity(const NETADDR* addr, int kind, char* out, WORD* timeout);
// The same (the second argument is reserved, 0).
int iGetDeviceCommunity(const NETADDR* addr, int reserved, int kind, char* out, WORD* timeout);
// The device's name into out (at least PL_NAME_SIZE bytes); "" when unknown.
void vGetDeviceName(const NETADDR* addr, char* out);
// The device's poll interval in seconds; 0 when unknown or not set.
void vGetPollInterval(const NETADDR* addr, WORD* seconds);
// The device's time-out in ms; 0 when unknown.
void vGetDeviceTimeout(const NETADDR* addr, WORD* timeout);
// The description window of a device: a modeless dialog owned by `owner`,
// one per address (a second call brings the open one forward), showing the
// device's name, address, type, time-out and poll interval (never its
// communities). OK writes the change through the store's checks (a refused
// value is told in a box and nothing is written) and broadcasts
// "WM_QMTX_DB_CHANGE"; Cancel closes it. `kind` and `id` name the kind of
// description ("GENERIC_SWITCH_DESC", 2001); `text`, the two words and
// `show` are the caller's (kept, not acted on). 1 when the window is open,
// 0 for an address the database does not know (or a bad argument).
int iShowDescribe(HWND owner, const char* kind, WORD id, const NETADDR* addr, const char* text, WORD w1, WORD w2,
                  WORD show);
// Gives the open description windows their keys (Tab, Enter, Escape): TRUE
// when the message was one of theirs and has been handled.
BOOL bPreTranslateDescMsg(MSG* msg);

namespace plenor {
// The description windows open (tests).
std::size_t OpenDescriptions();
// The window of an address, null when none.
HWND DescriptionOf(const NETADDR& addr);
// Control ids of a description window.
constexpr int kDescName = 101;
constexpr int kDescAddress = 102;
constexpr int kDescType = 103;
constexpr int kDescTimeout = 104;
constexpr int kDescPoll = 105;
}  // namespace plenor
// A connection handle (nonzero), and its end. The entries above need none.
DWORD dwOpenDeviceDb();
void vCloseDeviceDb(DWORD connection);

// The change of a key: a handle (the high word 0 .. 0x7FFF) or a value whose
// high word is negative (0xFFFF: no such change, or the database failed).
DWORD dwOpenChange(DWORD key);
// Whether the change holds a device record (an added or changed device, or
// the removed one's last state).
BOOL bChangeHasRecord(DWORD change);
// Copies an attribute into out (at most size bytes; texts NUL-terminated).
// PL_OK, PL_RC_NOTFOUND for an unknown handle or attribute, PL_RC_BADARG.
int iGetChangeAttr(DWORD change, int attr, void* out, int size);
void vEndChange(DWORD change);
void vCloseChange(DWORD change);

// The suite's default community of the kind (corvan.ini [Communities]
// "DefaultRead" / "DefaultWrite"; "public" / "private"), at most 25
// characters. FALSE for a bad kind or buffer.
BOOL bGetDefaultCommunity(int kind, char* out, int size);

// ---- The database, for the tool and for tests -----------------------------------------

struct sqlite3;

namespace plenor {

using Mac = std::array<BYTE, MAC_SIZE>;

struct Device {
  NETADDR addr{};
  std::string name;
  std::string read_community;
  std::string write_community;
  WORD timeout_ms = 5000;
  WORD type = 0;
  WORD poll_seconds = 0;
  std::optional<Mac> mac;   // none: not known
  std::string type_name;    // at most PL_TYPENAME_MAX characters
  std::string parent;       // the name of the device it sits behind; empty: attached directly
};

struct Node {
  Mac mac{};
  std::string name;
};

// The chassis database's records (include/hubkav.h): a board type, and a
// board of a chassis ("*": any chassis) by its board type key.
struct BoardType {
  WORD type = 0;  // 0 to 255
  std::string name;
  WORD board_class = 0;
  DWORD flags = 0;
};

struct Board {
  std::string chassis;
  WORD key = 0;
  WORD type = 0;
  std::string name;
};

struct Vendor {
  std::array<BYTE, PL_VENDOR_PREFIX> prefix{};
  std::string text;
};

// A MAC address from text: `bytes` pairs of hex digits (6 for a MAC, 3 for
// a vendor prefix), all separated by ':', all by '-', or not at all
// ("02:32:47:01:00:0a", "023247"). False for anything else, out unchanged.
bool ParseMac(const std::string& text, BYTE* out, std::size_t bytes = MAC_SIZE);
// "02:32:47:01:00:0a".
std::string MacText(const BYTE* mac, std::size_t bytes = MAC_SIZE);

constexpr WORD kOpAdded = 1;
constexpr WORD kOpChanged = 2;
constexpr WORD kOpRemoved = 3;

struct Change {
  DWORD key = 0;
  WORD op = 0;
  Device device;
};

// The database file's path (suite directory).
std::string DbPath();

// Checks a device's texts and values: PL_OK or the code of the first fault.
int Validate(const Device& d);

// One connection to the database file (created with its tables when
// missing). Every operation is one transaction. A writer answers the key of
// its change record in *key.
class Db {
 public:
  Db() = default;
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  // PL_OK or PL_RC_DB.
  int Open(const std::string& path);
  bool IsOpen() const { return db_ != nullptr; }

  int Get(const NETADDR& addr, Device* out);
  int List(std::vector<Device>* out);
  int Add(const Device& d, DWORD* key);
  // Replaces the record of d.addr.
  int Change(const Device& d, DWORD* key);
  int Remove(const NETADDR& addr, DWORD* key);
  int GetChange(DWORD key, plenor::Change* out);

  // A device by address or MAC with its row id, or by row id. PL_RC_NOTFOUND
  // when there is none.
  int Find(const NETADDR& addr, DWORD* id, Device* out);
  int FindMac(const Mac& mac, DWORD* id, Device* out);
  int GetById(DWORD id, Device* out);

  // Node names by MAC and vendor texts by MAC prefix. Set replaces; Remove
  // answers PL_RC_NOTFOUND when there was none.
  int SetNode(const Node& n);
  int RemoveNode(const Mac& mac);
  int GetNode(const Mac& mac, Node* out);
  int ListNodes(std::vector<Node>* out);
  int SetVendor(const Vendor& v);
  int RemoveVendor(const std::array<BYTE, PL_VENDOR_PREFIX>& prefix);
  int GetVendor(const std::array<BYTE, PL_VENDOR_PREFIX>& prefix, Vendor* out);
  int ListVendors(std::vector<Vendor>* out);

  // Board types by number and boards by chassis and key. Set replaces;
  // Remove answers PL_RC_NOTFOUND when there was none.
  int SetBoardType(const BoardType& t);
  int RemoveBoardType(WORD type);
  int GetBoardType(WORD type, BoardType* out);
  int ListBoardTypes(std::vector<BoardType>* out);
  int SetBoard(const Board& b);
  int RemoveBoard(const std::string& chassis, WORD key);
  int GetBoard(const std::string& chassis, WORD key, Board* out);
  int ListBoards(std::vector<Board>* out);

  // The SQLite connection (tests).
  ::sqlite3* raw() const { return db_; }

 private:
  int Write(const Device& d, WORD op, DWORD* key);
  ::sqlite3* db_ = nullptr;
};

}  // namespace plenor
