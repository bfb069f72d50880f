// CORVAN, the suite's core library, as the programs call it.
//
// Tracked global memory (every block remembers the caller's file and line),
// the 11-byte network address record NETADDR and its texts, MAC texts, the
// SNMP request-id generator, the suite directory, the device-family test, the
// 3-D look switch and the start-up hooks. Errors are results: a null handle
// or pointer, FALSE, an empty text; misuse of tracked memory is also written
// to the debug output with the caller's file and line. The implementation is
// suite/corvan*.cpp; it stops at the platform layer (memory.h, paths.h,
// profile.h). One thread only.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/le.h"
#include "platform/win/windef.h"

// ---- Tracked global memory ------------------------------------------------

// The two flag words the suite uses: movable and zero-filled, and the same
// for blocks handed to another library.
constexpr WORD CVM_PRIVATE = 0x0042;
constexpr WORD CVM_SHARE = 0x2042;

// A new block of `size` bytes, or the null handle when there is no memory.
HGLOBAL hAllocMem(WORD flags, DWORD size, const char* file, int line);
// Frees the block. A handle that is no block, and a block that is still
// locked, are left alone and reported (a locked block's address is in use).
void vFreeMem(HGLOBAL h, const char* file, int line);
// The block's address until the matching unlock; null (and a report) when the
// handle is no block.
void* lpLockMem(HGLOBAL h, const char* file, int line);
// Undoes one lock; unlocking a block that is not locked is reported.
void vUnlockMem(HGLOBAL h, const char* file, int line);

// ---- NETADDR ---------------------------------------------------------------
//
// Byte 0 is the type: 0 empty, 1 IP (bytes 1-4, the address in network
// order), 2 IPX (bytes 1-4 the network number, 5-10 the node, both in
// network order). A record inside a block is read and written with
// corvan::ReadAddr and corvan::WriteAddr.

constexpr std::size_t NETADDR_SIZE = 11;
constexpr BYTE NETADDR_EMPTY = 0;
constexpr BYTE NETADDR_IP = 1;
constexpr BYTE NETADDR_IPX = 2;

struct NETADDR {
  BYTE bytes[NETADDR_SIZE];
};
static_assert(sizeof(NETADDR) == NETADDR_SIZE);

namespace netaddr {
inline constexpr le::Field kType{0, 1};
inline constexpr le::Field kBody{1, 10};
inline constexpr le::Field kIp{1, 4};
inline constexpr le::Field kIpxNetwork{1, 4};
inline constexpr le::Field kIpxNode{5, 6};
static_assert(kBody.end() == NETADDR_SIZE && kIpxNode.end() == NETADDR_SIZE && kIp.end() <= kBody.end());
}  // namespace netaddr

// The texts of an address:
//   vAddrToText  IP "10.1.2.3"; IPX "0000ABCD:0000C0FFEE01" (network, a colon,
//                node; eight and twelve upper-case hex digits);
//   vFormatAddr  IP with three digits per part, "010.001.002.003", so texts
//                sort as the addresses do (port labels, table keys); IPX as
//                above.
// Neither text holds a blank, a comma or an '='. An empty address, or one of
// another type, gives "". The text and a NUL take at most ADDR_TEXT_SIZE
// bytes; a buffer too small for the text gets "" rather than a cut address.
constexpr std::size_t ADDR_TEXT_SIZE = 22;

// Parses either text form of either type (IP parts are decimal even with
// leading zeros; IPX hex digits in either case, a network of 1 to 8 digits);
// blanks around the text are ignored. FALSE, with `out` unchanged, for
// anything else.
BOOL bTextToAddr(NETADDR* out, const char* text);
// Sets the type byte; the caller fills the body.
void vSetAddrType(NETADDR* addr, int type);
int iGetAddrType(const NETADDR* addr);
void vAddrToText(const NETADDR* addr, char* out, std::size_t size);
void vFormatAddr(const NETADDR* addr, char* out, std::size_t size);
template <std::size_t N>
void vAddrToText(const NETADDR* addr, char (&out)[N]) {
  static_assert(N >= ADDR_TEXT_SIZE, "an address text needs ADDR_TEXT_SIZE bytes");
  vAddrToText(addr, out, N);
}
template <std::size_t N>
void vFormatAddr(const NETADDR* addr, char (&out)[N]) {
  static_assert(N >= ADDR_TEXT_SIZE, "an address text needs ADDR_TEXT_SIZE bytes");
  vFormatAddr(addr, out, N);
}
// Copies all 11 bytes.
void vAssignAddr(NETADDR* dst, const NETADDR* src);
void vCopyAddr(NETADDR* dst, const NETADDR* src);
// 0 when equal, 1 when a lies above b, -1 when below: the type first, then
// the body as an unsigned big-endian number. Only the bytes of the type count
// (4 for IP, 10 for IPX, none for an empty address). A null pointer is an
// empty address.
int iCompareAddr(const NETADDR* a, const NETADDR* b);
// 1 when the type byte is 0 (or the pointer null).
BOOL bIsAddrEmpty(const NETADDR* addr);
BOOL bIsAddrEqual(const NETADDR* a, const NETADDR* b);
// All 11 bytes zero.
void vClearAddr(NETADDR* addr);

// ---- MAC addresses -----------------------------------------------------------

constexpr std::size_t MAC_SIZE = 6;
constexpr std::size_t MAC_TEXT_SIZE = 13;  // twelve digits and a NUL

// Six bytes from exactly twelve hex digits (either case). Any other text
// gives six zero bytes, the "no address" value.
void vMacTextToBytes(BYTE* mac, const char* text);
// Twelve upper-case hex digits and a NUL: MAC_TEXT_SIZE bytes.
void vMacToText(const BYTE* mac, char* text);
BOOL bIsMacEqual(const BYTE* a, const BYTE* b);

// ---- Request ids, suite directory, settings, start-up ------------------------

// The request-id of the next SNMP request: always in 1 .. 0x7FFFFFFF (it is
// a signed INTEGER on the wire). The ids are a keyed permutation of a
// counter: they do not follow from each other, and none repeats before
// 0x7FFFFFFF further ids have been handed out, across the counter's wrap too.
// The key and the counter's start are random per process.
DWORD dwNextRequestId();

// The suite directory, ending in '/', created when missing. FALSE, with an
// empty buffer when size allows, when it does not fit in size bytes with its
// NUL or cannot be had. The instance is not used.
BOOL bGetSuiteDir(HINSTANCE instance, char* buf, int size);

// Nonzero when the device type (a decimal number as text) belongs to the
// product family (a name such as "Q700"): family.ini in the suite directory,
// section [Families], key = family, value = comma-separated type numbers.
BOOL bIsFamilyMember(const char* family, const char* deviceType);

// Nonzero when corvan.ini [Look] "Skip3D" is set to a nonzero number: no
// grey dialog background and no CTL3D subclassing. Default 0.
BOOL bSkip3dLook();

// Remembers the program's message-filter hook variable.
void vSetMsgHookVar(HHOOK* var);
// Once at start-up (the argument is 0): makes sure the suite directory exists.
void vCoreStartup(int reserved);

// ---- For the rest of this project and for tests -------------------------------

namespace corvan {

// A NETADDR stored at `offset` of a block.
NETADDR ReadAddr(const void* block, std::size_t offset);
void WriteAddr(void* block, std::size_t offset, const NETADDR& addr);

// The two texts as strings.
std::string AddrText(const NETADDR& addr);
std::string FormatAddrText(const NETADDR& addr);

// The request-id generator's state: the position of the counter (1 ..
// 0x7FFFFFFF; the next id is the permutation of it) and the key.
struct RequestIdState {
  DWORD counter;
  DWORD key[4];
};
RequestIdState GetRequestIdState();
// Counters outside 1 .. 0x7FFFFFFF are taken as 1.
void SetRequestIdState(const RequestIdState& state);

// The hook variable given to vSetMsgHookVar, and how often vCoreStartup ran.
HHOOK* MsgHookVar();
int CoreStartups();

}  // namespace corvan
