// XLTRREQ: the translator request block, its status byte and the
// translator's internal result codes.
//
// One shareable global block describes one SNMP operation: a header (128
// bytes in the short form, format byte 0x29; 288 in the long form), the
// request part the service template sizes, and the data area (behind the
// request part, or in a separate block named by hData). The MIB request
// library builds blocks, the translator fills them, the requester's reply
// decoding reads them; all of them go through the offsets and the view
// below. Also here: the new-handle rule (a block without room for results is
// replaced by a larger one). The template and field codec are svctmpl.h and
// fieldcodec.h; running requests is the translator's.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "platform/win/le.h"
#include "platform/win/memory.h"
#include "platform/win/windef.h"

namespace xltrreq {

// Header fields: offset and size in bytes, words little-endian.
inline constexpr le::Field bFormat{0, 1};
inline constexpr le::Field hwndReply{1, 2};
inline constexpr le::Field wTag{3, 2};
inline constexpr le::Field wService{5, 2};
inline constexpr le::Field hTemplate{9, 2};  // short form only
inline constexpr le::Field hVarDesc{13, 2};
inline constexpr le::Field wKind{17, 2};
inline constexpr le::Field wLink{19, 2};
inline constexpr le::Field bStatus{23, 1};
inline constexpr le::Field bErrIndex{24, 1};  // short form only
inline constexpr le::Field wTimeout{25, 2};
inline constexpr le::Field wHasData{27, 2};
inline constexpr le::Field hData{29, 2};
inline constexpr le::Field cbData{33, 2};
inline constexpr le::Field addrDest{35, 11};
inline constexpr le::Field wDataOffset{46, 2};  // short form only
inline constexpr le::Field szCommunity{48, 80};

inline constexpr BYTE kShortFormat = 0x29;  // ')'
inline constexpr std::size_t kShortHeader = 128;
inline constexpr std::size_t kLongHeader = 288;
inline constexpr WORD kInlineTemplate = 0x4000;  // wService bit: the template lies in the block
inline constexpr WORD kKindRequest = 1;          // the only wKind the translator takes
inline constexpr WORD kLinkSerial = 2;           // wLink: sent over the serial link
// NETADDR (11 bytes): type byte, then the body.
inline constexpr std::size_t kNetAddrSize = 11;
inline constexpr BYTE kAddrIp = 1;   // 4-byte body
inline constexpr BYTE kAddrIpx = 2;  // 10-byte body
// Allocation flags of the blocks the translator makes itself.
inline constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE;

static_assert(szCommunity.end() == kShortHeader, "the short header ends with the community");
static_assert(addrDest.end() == wDataOffset.offset && wDataOffset.end() == szCommunity.offset);
static_assert(bStatus.end() == bErrIndex.offset && bErrIndex.end() == wTimeout.offset);
static_assert(hData.offset == 29 && cbData.offset == 33 && hVarDesc.offset == 13 && wKind.offset == 17);

}  // namespace xltrreq

// Status byte of a reply block.
namespace xltrstatus {
inline constexpr BYTE kOk = 0;
inline constexpr BYTE kNoResponse = 3;
inline constexpr BYTE kAgentError = 50;  // plus the agent's error-status
inline constexpr BYTE kTooBig = 51;
inline constexpr BYTE kNoSuchName = 52;
inline constexpr BYTE kBadValue = 53;
inline constexpr BYTE kReadOnly = 54;
inline constexpr BYTE kGenErr = 55;
inline constexpr BYTE kWalkFull = 58;
inline constexpr BYTE kBusy = 146;
}  // namespace xltrstatus

// The translator's internal codes: failures are negative; a failure that
// ends a request becomes the status byte as its magnitude.
namespace xltrcode {
inline constexpr int kOk = 0;
inline constexpr int kNotHeader = -2;        // first instruction is not a header
inline constexpr int kTimeout = -3;
inline constexpr int kValueCut = -4;         // value cut to fit its field
inline constexpr int kOidFit = -5;           // OID value or 16-bit index does not fit its field
inline constexpr int kIntFit = -6;           // integer does not fit its 1- or 2-byte field
inline constexpr int kAddrIndexSize = -7;    // address, MAC or counted index field too small
inline constexpr int kFieldType = -8;        // unknown field type, tag not accepted, bad integer size to encode
inline constexpr int kOutsideObject = -9;    // response OID outside the requested object
inline constexpr int kUnmatched = -10;
inline constexpr int kSendRefused = -11;
inline constexpr int kNotObject = -14;
inline constexpr int kNoBindings = -15;      // the header announces no bindings, or not as many as its objects
inline constexpr int kAddBinding = -16;      // a binding could not be added; every set/trap value failure
inline constexpr int kEncode = -19;
inline constexpr int kCreate = -22;
inline constexpr int kNotOctets = -23;
inline constexpr int kTagMismatch = -24;
inline constexpr int kRequestType = -25;
inline constexpr int kBadLength = -26;       // length field outside 0..32767 (or beyond its value field)
inline constexpr int kAddOctets = -27;
inline constexpr int kIndexType = -29;
inline constexpr int kNotIpAddress = -30;
inline constexpr int kIntSize = -32;
inline constexpr int kOidShort = -33;
inline constexpr int kInstanceDiffers = -34;
inline constexpr int kDuplicate = -35;
// A get-next rewrites its template; a long-form block whose template is the
// shared one of the template library cannot have its own copy.
inline constexpr int kSharedTemplate = -36;
inline constexpr int kTransport = -37;
inline constexpr int kNoDataArea = -46;
inline constexpr int kPastBound = -47;
inline constexpr int kCountSize = -56;       // row-count or length field size not 1, 2 or 4
inline constexpr int kCountFit = -57;        // row count or length above 255 for a 1-byte field
inline constexpr int kWalkFull = -58;
// A table walk whose rows area cannot be used: it holds no row, a bounded
// walk's holds fewer than two (each continuation would repeat its one row),
// or cbData claims more than the data area holds.
inline constexpr int kWalkArea = -59;
// A walk step answered with an instance that has sub-identifiers left over
// once the object's index fields are filled: the row cannot be stored (the
// next step, made from the fields, would ask for the same row again).
inline constexpr int kInstanceLong = -60;
// A walk that does not move on: an answer inside the object whose OID is not
// greater than the one asked, or a next step that would not ask past the
// one before it.
inline constexpr int kNotIncreasing = -61;
inline constexpr int kNoSlot = -100;
inline constexpr int kInstanceShort = -103;  // an index needs more sub-identifiers than there are
inline constexpr int kNoMemory = -105;
inline constexpr int kLockFailed = -106;
inline constexpr int kNoWalkControl = -111;

// The status byte of a result: its magnitude.
constexpr BYTE StatusOf(int code) {
  int m = code < 0 ? -code : code;
  return static_cast<BYTE>(m > 255 ? 255 : m);
}
}  // namespace xltrcode

namespace xltrstatus {
// The reason of a status byte as one word ("timeout", "noSuchName",
// "instance-differs", ...), for messages; "status" for a value without one.
const char* Reason(BYTE status);
}  // namespace xltrstatus

// A view of a locked request block. Made only over a block that holds the
// whole header of its form, so every accessor stays inside the block.
// Fields the long form does not have (hTemplate, bErrIndex, wDataOffset)
// read as 0 and are not written there.
class XLTRREQ {
 public:
  static std::optional<XLTRREQ> Over(BYTE* data, std::size_t size);
  static std::optional<XLTRREQ> Over(const win::GlobalLockGuard& lock) { return Over(lock.data(), lock.size()); }

  BYTE* data() const { return b_.data; }
  std::size_t size() const { return b_.size; }
  bool IsShort() const { return Format() == xltrreq::kShortFormat; }
  std::size_t HeaderSize() const { return IsShort() ? xltrreq::kShortHeader : xltrreq::kLongHeader; }

  BYTE Format() const { return get8(xltrreq::bFormat); }
  HWND ReplyWindow() const { return HWND{get16(xltrreq::hwndReply)}; }
  void SetReplyWindow(HWND h) { put(xltrreq::hwndReply, h.raw()); }
  WORD Tag() const { return get16(xltrreq::wTag); }
  void SetTag(WORD v) { put(xltrreq::wTag, v); }
  // (hwndReply low word, wTag high word): the block's owner key.
  DWORD OwnerKey() const { return MAKELONG(ReplyWindow().raw(), Tag()); }
  WORD Service() const { return get16(xltrreq::wService); }
  void SetService(WORD v) { put(xltrreq::wService, v); }
  bool HasInlineTemplate() const { return (Service() & xltrreq::kInlineTemplate) != 0; }
  HGLOBAL TemplateHandle() const { return IsShort() ? HGLOBAL{get16(xltrreq::hTemplate)} : HGLOBAL{}; }
  void SetTemplateHandle(HGLOBAL h) {
    if (IsShort()) put(xltrreq::hTemplate, h.raw());
  }
  HGLOBAL VarDesc() const { return HGLOBAL{get16(xltrreq::hVarDesc)}; }
  void SetVarDesc(HGLOBAL h) { put(xltrreq::hVarDesc, h.raw()); }
  WORD Kind() const { return get16(xltrreq::wKind); }
  void SetKind(WORD v) { put(xltrreq::wKind, v); }
  WORD Link() const { return get16(xltrreq::wLink); }
  void SetLink(WORD v) { put(xltrreq::wLink, v); }
  BYTE Status() const { return get8(xltrreq::bStatus); }
  void SetStatus(BYTE v) { put(xltrreq::bStatus, v); }
  BYTE ErrIndex() const { return IsShort() ? get8(xltrreq::bErrIndex) : 0; }
  void SetErrIndex(BYTE v) {
    if (IsShort()) put(xltrreq::bErrIndex, v);
  }
  WORD Timeout() const { return get16(xltrreq::wTimeout); }
  void SetTimeout(WORD v) { put(xltrreq::wTimeout, v); }
  WORD HasData() const { return get16(xltrreq::wHasData); }
  void SetHasData(WORD v) { put(xltrreq::wHasData, v); }
  HGLOBAL DataHandle() const { return HGLOBAL{get16(xltrreq::hData)}; }
  void SetDataHandle(HGLOBAL h) { put(xltrreq::hData, h.raw()); }
  WORD DataSize() const { return get16(xltrreq::cbData); }
  void SetDataSize(WORD v) { put(xltrreq::cbData, v); }
  // The destination NETADDR: 11 bytes, type byte first.
  std::span<BYTE, xltrreq::kNetAddrSize> Dest() const {
    return std::span<BYTE, xltrreq::kNetAddrSize>(b_.data + xltrreq::addrDest.offset, xltrreq::kNetAddrSize);
  }
  BYTE DestType() const { return get8({xltrreq::addrDest.offset, 1}); }
  WORD DataOffset() const { return IsShort() ? get16(xltrreq::wDataOffset) : 0; }
  void SetDataOffset(WORD v) {
    if (IsShort()) put(xltrreq::wDataOffset, v);
  }
  // The community: up to the first NUL of its 80 bytes.
  std::string_view Community() const;
  // Writes at most 79 characters and a NUL.
  void SetCommunity(std::string_view s) { le::put_text(b_.data, xltrreq::szCommunity, s); }

  // The request part of `part` bytes behind the header, and the data area of
  // cbData bytes behind it, each cut to what the block holds.
  le::Bytes RequestPart(std::size_t part) const { return Cut(HeaderSize(), part); }
  le::Bytes InlineDataArea(std::size_t part) const { return Cut(HeaderSize() + part, DataSize()); }

 private:
  explicit XLTRREQ(le::Bytes b) : b_(b) {}
  BYTE get8(le::Field f) const { return le::rd8(b_.data, f.offset); }
  WORD get16(le::Field f) const { return le::rd16(b_.data, f.offset); }
  void put(le::Field f, DWORD v) { le::put(b_.data, f, v); }
  le::Bytes Cut(std::size_t off, std::size_t n) const;

  le::Bytes b_;
};

namespace xltrreq {

// The new-handle rule. A block whose wHasData is 0 has no room for results:
// it is replaced by a new block (kBlockFlags) of header + `request_part` +
// cbData bytes holding a copy of its header and request part; the old block
// is freed. wHasData stays 0 in the copy. Answers kOk with the new, unlocked
// handle in *out; kNoMemory or kLockFailed with the old block untouched.
// The caller must not hold a lock on `block` (its pointer dies with it).
int ReplaceForData(HGLOBAL block, std::size_t request_part, HGLOBAL* out);

}  // namespace xltrreq
