// VARHOP, the MIB request library: request blocks with their service
// templates, instance lists and ranges, set values from text, and the
// decoding of reply rows into values and display texts.
//
// The agent server (CAgentSrv) turns a MIB request of VARKEL
// (include/varkel.h) into a variable description (VARDESC: what each object
// is and where its value lies in a reply row) and a short-form request block
// (XLTRREQ, snmp/xltrreq.h) that carries its own template in a separate
// block (hTemplate) and owns its description (hVarDesc); it gives the block
// its instance, its walk bounds and its set values, and submits it to the
// translator. The reply decoding of the programs locks the returned block
// and its description and reads each row's values through the decoding
// entries. This library builds the get (1), set (3), table walk (4) and
// bounded table walk (5) requests; it sends nothing itself. One thread only.
//
// Layout of a block built here: the 128-byte short header; the request part
// (wDataOffset bytes): the instance record (INSTREC, 52 bytes) at 0, whose
// index fields make the objects' instances (and, in a walk, receive the
// instance of the last row); in a bounded walk the upper-bound record at
// 52; in a walk the row count in the last 4 bytes; then the data area of
// cbData bytes (wHasData 1): one row for a get or a set, rows for a walk
// (their count at 124 + wDataOffset, the rows from 128 + wDataOffset). A row
// holds each object's value field (and the length field behind it, if any)
// in the order of the objects, with no gaps.
//
// INSTREC carries no pointers: each index field lies in the record at the
// offset that the table's definition gives (mibs/README.md); bytes that no
// index of the request's tables uses are not read. A get built with
// hBuildVarDescEach gives each object an instance record of its own: the
// request part holds one INSTREC per object, object k's at k * 52.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

// ---- Results ------------------------------------------------------------------

// Codes besides 0, kept clear of the agent server's own results (-1, 100 to
// 110), of VARKEL's (401 to 409) and of the programs' (1004 to 1011).
constexpr int VH_OK = 0;
constexpr int VH_END = 1;               // iNextVarBind: no binding left
constexpr int VH_RC_BADREQUEST = 301;   // not a MIB request of VARKEL
constexpr int VH_RC_BADDESC = 302;      // not a variable description
constexpr int VH_RC_BADBLOCK = 303;     // not a request block of this library, or it does not lock
constexpr int VH_RC_BADINDEX = 304;     // no object of that index
constexpr int VH_RC_BADTYPE = 305;      // a request type this library does not build
constexpr int VH_RC_NOTSET = 306;       // a set value for a block that is no set request
constexpr int VH_RC_READONLY = 307;     // a set request for an object that cannot be written
constexpr int VH_RC_WALKOBJECTS = 308;  // a walk of a scalar, or of tables whose index fields differ
constexpr int VH_RC_TOOBIG = 309;       // rows or data area larger than a block can describe
constexpr int VH_RC_NOMEM = 310;
constexpr int VH_RC_BADARG = 311;       // a null pointer, an empty destination, a community over 79 characters
constexpr int VH_RC_NODEFS = 312;       // an object of the request is not in the MIB definitions
// A value text refused by iSetValueText (the field is left as it was):
constexpr int VH_RC_BADLABEL = 320;     // an INTEGER text that is neither a number nor a label of the object
constexpr int VH_RC_BADNUMBER = 321;    // no number, or a number outside the object's range or field
constexpr int VH_RC_BADMAC = 322;       // not exactly twelve hex digits
constexpr int VH_RC_BADADDR = 323;      // not a dotted IP address
constexpr int VH_RC_BADOCTETS = 324;    // not pairs of hex digits, or a length the object does not take
constexpr int VH_RC_BADTEXT = 325;      // a text too long or too short for the object, or holding a NUL
constexpr int VH_RC_BADOID = 326;       // not a dotted OID that the field holds
constexpr int VH_RC_BADFIELD = 327;     // a field type this library does not write

// ---- Records ------------------------------------------------------------------------

constexpr std::size_t INSTREC_SIZE = 52;

// The request types built here (the translator's numbers).
constexpr WORD VH_GET = 1;
constexpr WORD VH_SET = 3;
constexpr WORD VH_WALK = 4;
constexpr WORD VH_WALKBOUNDED = 5;

// The status record of the building entries: the code of a failure and the
// object (from 0) it concerns, VH_NOOBJECT when none.
constexpr WORD VH_NOOBJECT = 0xFFFF;
struct VHSTATUS {
  int iCode = VH_OK;
  WORD wObject = VH_NOOBJECT;
};

// The request part of a block.
namespace vhreq {
inline constexpr le::Field instance{0, INSTREC_SIZE};
inline constexpr le::Field upper{INSTREC_SIZE, INSTREC_SIZE};  // bounded walks only
inline constexpr std::size_t kRowCountSize = 4;                // walks: the last 4 bytes
}  // namespace vhreq

// The data area of a walk: as many rows as fit in this many bytes (at least
// one row). A walk whose rows do not fit comes back with status 58 and is
// continued.
constexpr std::size_t VH_WALK_BYTES = 16384;

// VARDESC: a shareable tracked block, the header and then one MIBOBJINFO per
// object. Callers lock it (the block's hVarDesc) and hand the pointer to the
// decoding entries; they read the object count at byte 44.
namespace vardesc {
inline constexpr DWORD kMagic = 0x43534456;  // "VDSC"
inline constexpr le::Field dwMagic{0, 4};
inline constexpr le::Field wRequestType{4, 2};
inline constexpr le::Field wRowSize{6, 2};
inline constexpr le::Field wRequestPart{8, 2};
inline constexpr le::Field wDataSize{10, 2};     // cbData of the block
inline constexpr le::Field wRowCapacity{12, 2};  // rows the data area holds
inline constexpr le::Field wInfoSize{14, 2};     // bytes of one MIBOBJINFO
inline constexpr le::Field dwProfileId{16, 4};   // the request's profile id
inline constexpr le::Field wInstanceStride{20, 2};  // 0: one INSTREC for all objects; else each its own
inline constexpr le::Field wObjectCount{44, 2};
inline constexpr std::size_t kHeaderSize = 48;
static_assert(wObjectCount.offset == 44, "callers read the object count at byte 44");
static_assert(dwProfileId.end() <= wInstanceStride.offset && wInstanceStride.end() <= wObjectCount.offset &&
              wObjectCount.end() <= kHeaderSize);
}  // namespace vardesc

// MIBOBJINFO: one object of a description, what iGetObjectInfo points at.
// Callers read the name at byte 170 and the value type at byte 211, and hand
// the word at byte 212 to iDecodeValue unchanged.
namespace mibobjinfo {
inline constexpr std::size_t kMaxOid = 64;
inline constexpr std::size_t kMaxIndexes = 8;
inline constexpr le::Field wOidLen{0, 2};
inline constexpr le::Field oid{2, 2 * kMaxOid};  // 16-bit sub-identifiers
inline constexpr le::Field bKind{130, 1};        // 1 scalar, 2 table column
inline constexpr le::Field bAccess{131, 1};      // mib::Access
inline constexpr le::Field bSyntax{132, 1};      // mib::Syntax
inline constexpr le::Field bIndexCount{133, 1};
inline constexpr le::Field indexes{134, 4 * kMaxIndexes};  // each: field type, size, offset in INSTREC, 0
inline constexpr le::Field wRowOffset{166, 2};   // where the value field lies in a row
inline constexpr le::Field wValueSize{168, 2};
inline constexpr le::Field szName{170, 41};
inline constexpr le::Field bType{211, 1};        // the value type (VT_*)
inline constexpr le::Field wDecodeWord{212, 2};  // for iDecodeValue
inline constexpr le::Field bLengthSize{214, 1};  // size of the length field behind the value, 0 none
inline constexpr le::Field bLabels{215, 1};      // nonzero: the object has enumeration labels
inline constexpr le::Field lMin{216, 4};         // INTEGER: range; octet syntaxes: sizes
inline constexpr le::Field lMax{220, 4};
inline constexpr std::size_t kSize = 224;
inline constexpr BYTE kScalar = 1;
inline constexpr BYTE kColumn = 2;
static_assert(szName.offset == 170 && bType.offset == 211, "callers read these at fixed offsets");
static_assert(oid.end() == bKind.offset && indexes.end() == wRowOffset.offset);
static_assert(wValueSize.end() == szName.offset && szName.end() == bType.offset && lMax.end() == kSize);
}  // namespace mibobjinfo

// Value types: the byte at 211 of MIBOBJINFO and the type iDecodeValue
// gives. They are the field codec's value field types.
constexpr BYTE VT_INTEGER = 1;
constexpr BYTE VT_OCTETS = 3;      // octets of a fixed size (or with a length field)
constexpr BYTE VT_TEXT = 4;        // text and its NUL
constexpr BYTE VT_NETADDR = 5;     // a NETADDR (IpAddress)
constexpr BYTE VT_MAC = 6;         // six octets (MacAddress, PhysAddress)
constexpr BYTE VT_INTEGER7 = 7;
constexpr BYTE VT_OID = 8;         // OBJECT IDENTIFIER
constexpr BYTE VT_COUNTER = 9;
constexpr BYTE VT_GAUGE = 10;
constexpr BYTE VT_TIMETICKS = 11;
constexpr BYTE VT_UNSIGNED = 12;
constexpr BYTE VT_OPAQUE = 15;
constexpr BYTE VT_COUNTED = 16;    // counted octets (OCTET STRING of a variable size)
constexpr BYTE VT_DISPLAY = 17;    // counted text (DisplayString)

// Buffers that iNextVarBind fills.
constexpr std::size_t VH_NAME_SIZE = 41;
constexpr std::size_t VH_OIDTEXT_SIZE = 1024;

// ---- Building -------------------------------------------------------------------------

// The description of a request for one request type (VH_GET, VH_SET,
// VH_WALK, VH_WALKBOUNDED); `object` -1 for all of the request's objects, or
// the index of the one object to take. A set needs objects that can be
// written; a walk needs table columns whose tables have the same index
// fields. Its handle, or null with the code in *status (status may be null).
// `reserved` is 0.
HGLOBAL hBuildVarDesc(VHSTATUS* status, HGLOBAL request, int object, WORD request_type, int reserved);
// The description of a get of all the request's objects, each at an
// instance of its own (several rows of one table, or of several tables, in
// one request): as hBuildVarDesc for VH_GET, with a request part of one
// INSTREC per object. iSetObjectInstance gives each object its record.
HGLOBAL hBuildVarDescEach(VHSTATUS* status, HGLOBAL request);

// A short-form request block for the description: wKind 1, the template in
// its own block (hTemplate), the description in hVarDesc (the block owns
// both from now on), the instance list's record (or zeros) in the request
// part, a bounded walk's upper bound all 0xFF, the data area inline
// (wHasData 1), the reply window, destination, community (at most 79
// characters) and time-out. The two pass-through words are kept in the
// block's reserved words at bytes 7 and 11. Its handle, or null with the
// code in *status; on failure the description stays the caller's.
// `reserved1` and `reserved2` are 0.
HGLOBAL hBuildXltrReq(VHSTATUS* status, HGLOBAL request, HGLOBAL desc, HGLOBAL instances, int reserved1,
                      HWND reply, WORD pass1, WORD pass2, int reserved2, const NETADDR* dest,
                      const char* community, WORD timeout_ms);

// Gives a block its range: the low word of `bounds` is the instance list of
// the upper bound, the high word that of the lower bound (either may be
// null: that bound stays as it is). The lower bound becomes the block's
// instance; the upper bound is taken by a bounded walk and passed over by
// the other request types. 0 when set.
int iSetInstanceRange(HGLOBAL block, DWORD bounds);

// Copies `instrec` into the instance record of object `object` of a block
// whose description came from hBuildVarDescEach. 0 when set;
// VH_RC_BADINDEX for no such object, VH_RC_BADBLOCK for another block.
int iSetObjectInstance(HGLOBAL block, WORD object, const BYTE* instrec);

// An instance list: a tracked block (free it with vFreeMem) holding a copy
// of the 52-byte instance record. `object` is -1 (all objects) or an object
// of the request. 0 with the handle in *out.
int iMakeInstance(HGLOBAL request, int object, const BYTE* instrec, HGLOBAL* out);

// Writes the value of object `index` of a set request from text (`length`
// characters; a line end at the end is dropped): an enumeration label of the
// object or a decimal number for an INTEGER (a label the object does not
// have is refused, never sent as 0), a decimal number for a Counter, Gauge
// or TimeTicks, twelve hex digits for a MAC address, a dotted address for an
// IpAddress, dotted numbers for an OBJECT IDENTIFIER, the text itself for a
// DisplayString, pairs of hex digits for other octet strings. *out (when
// given) gets the number written, or the byte count of the other values.
// 0 when taken; a VH_RC_* code with the field left as it was.
int iSetValueText(HGLOBAL block, WORD index, const char* text, WORD length, DWORD* out);

// Frees a block and what it owns: its template block, its description and
// a separate data block. A block of another kind (a trap block) is freed
// with its data block.
void vFreeXltrReq(HGLOBAL block);

// ---- Decoding (on a locked description) -------------------------------------------------

// The bytes of one reply row; 0 when `desc` is no description.
WORD wGetRowSize(const BYTE* desc);

// Points *out at the object's MIBOBJINFO inside the description. 0, or
// VH_RC_BADDESC / VH_RC_BADINDEX with *out null.
int iGetObjectInfo(const BYTE* desc, WORD index, const BYTE** out);

// The bindings of a locked reply block, row by row and in each row object by
// object. *index is the position of the binding wanted (0 for the first) and
// is advanced by one. For each: the value, its type and length (as
// iDecodeValue gives them), the object's name (VH_NAME_SIZE bytes) and its
// OID as dotted text (VH_OIDTEXT_SIZE bytes; for a get or a set the
// instance follows; walk rows keep no instance). Any out pointer may be
// null. 0 when a binding was given; VH_END when none is left; VH_RC_BADDESC
// or VH_RC_BADBLOCK.
int iNextVarBind(const BYTE* reply, const BYTE* desc, WORD* index, const BYTE** value, BYTE* type, WORD* length,
                 char* name, char* oid_text);

// Steps through a row, one object after the other. For the first object
// (`first` nonzero) *cursor is the start of the row; for each later one the
// field starts where the call before left *prev. `word` is the object's
// MIBOBJINFO wDecodeWord and `type` its value type; `prev_type` (the type
// of the object before) is not needed by this layout. Afterwards *cursor is
// the place of the value, *length its length (a text's length counts its
// NUL; an OID's value is its 16-bit sub-identifiers, two bytes each) and
// *prev the end of the object's field. 0, or VH_RC_BADFIELD for a type this
// library does not lay out.
int iDecodeValue(const BYTE** prev, const BYTE** cursor, BYTE prev_type, BYTE type, WORD word, WORD* length,
                 BOOL first);

// A buffer for the display text of a value (as iDecodeValue gave it); null
// when none can be had. Free it with vFreeValueText. `reserved` is 0.
char* lpAllocValueText(const BYTE* info, BYTE type, WORD length, const BYTE* value, int reserved);
// Writes the display text into a buffer from lpAllocValueText (cut to the
// buffer's size): the label of an enumerated INTEGER (the number when the
// object has no label for it), numbers in decimal, a MAC address as twelve
// upper-case hex digits, an address in dots, an OID dotted, a DisplayString
// as its text, other octets as hex digit pairs. `walk` is not used (callers
// pass 0 or a row number).
void vValueToText(const BYTE* info, BYTE type, WORD length, const BYTE* value, DWORD walk, char* buffer);
void vFreeValueText(char* buffer);

// ---- For the rest of this project and for tests -----------------------------------------

namespace varhop {

// The value of an object (its MIBOBJINFO) from text into its value field
// and length field (`field`: the row bytes from the value field on); as
// iSetValueText.
int ValueFromText(const BYTE* info, std::string_view text, le::Bytes field, DWORD* out);
// The display text of a value; as vValueToText.
std::string ValueText(const BYTE* info, BYTE type, WORD length, const BYTE* value);

// The value size and length-field size that a wDecodeWord holds.
constexpr WORD DecodeWord(WORD value_size, BYTE length_size) {
  return static_cast<WORD>((value_size & 0x1FFF) | (length_size << 13));
}
constexpr WORD ValueSizeOf(WORD word) { return word & 0x1FFF; }
constexpr BYTE LengthSizeOf(WORD word) { return static_cast<BYTE>(word >> 13); }

// Whether a pointer addresses a description (its header and its objects).
bool IsVarDesc(const BYTE* desc);

}  // namespace varhop
