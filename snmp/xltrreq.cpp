// The request block view and the new-handle rule. See xltrreq.h.
#include "snmp/xltrreq.h"

#include <algorithm>
#include <cstring>

// Checks the size before reading anything, so even the format byte is only touched in a block of
// at least 128 bytes. Any format byte other than 0x29 counts as the long form: a 200-byte block
// passes with 0x29 and gives nullopt otherwise.
std::optional<XLTRREQ> XLTRREQ::Over(BYTE* data, std::size_t size) {
  if (!data || size < xltrreq::kShortHeader) return std::nullopt;
  le::Bytes b{data, size};
  if (le::rd8(data, xltrreq::bFormat.offset) != xltrreq::kShortFormat && size < xltrreq::kLongHeader)
    return std::nullopt;
  return XLTRREQ(b);
}

std::string_view XLTRREQ::Community() const { return le::get_text(b_.data, xltrreq::szCommunity); }

// Clips a range to the block. In a 300-byte short block with a 100-byte request part and cbData
// 200, the data area starts at 228 and comes out as 72 bytes. A start at or past the end gives an
// empty range, and testing that first keeps the subtraction from wrapping.
le::Bytes XLTRREQ::Cut(std::size_t off, std::size_t n) const {
  if (off >= b_.size) return le::Bytes{b_.data + b_.size, 0};
  return le::Bytes{b_.data + off, std::min(n, b_.size - off)};
}

namespace xltrreq {

// Both blocks stay locked during the copy, and the old one is freed only once nothing can fail any
// more, so after an error the caller still owns a valid `block`.
int ReplaceForData(HGLOBAL block, std::size_t request_part, HGLOBAL* out) {
  *out = HGLOBAL{};
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) return xltrcode::kLockFailed;
  const std::size_t old_size = GlobalSize(block);
  std::optional<XLTRREQ> req = XLTRREQ::Over(p, old_size);
  if (!req) {
    GlobalUnlock(block);
    return xltrcode::kLockFailed;
  }
  // A short block with a 40-byte request part and cbData 200 keeps 168 bytes and gets 368.
  const std::size_t keep = req->HeaderSize() + request_part;
  const std::size_t size = keep + req->DataSize();
  // The limit is tested before the size is narrowed to a DWORD; too large a size ends like a
  // failed allocation.
  HGLOBAL h = size <= kGlobalMaxBlock ? GlobalAlloc(kBlockFlags, static_cast<DWORD>(size)) : HGLOBAL{};
  if (!h) {
    GlobalUnlock(block);
    return xltrcode::kNoMemory;
  }
  BYTE* q = static_cast<BYTE*>(GlobalLock(h));
  if (!q) {
    // No one else has the new handle yet, so it must be freed here.
    GlobalFree(h);
    GlobalUnlock(block);
    return xltrcode::kLockFailed;
  }
  // A builder that sized its block short of its request part gets what was
  // there; the rest stays zero.
  std::memcpy(q, p, std::min(keep, old_size));
  // From here on `p` and `req` must not be used: they point into the old block.
  GlobalUnlock(h);
  GlobalUnlock(block);
  GlobalFree(block);
  *out = h;
  return xltrcode::kOk;
}

}  // namespace xltrreq

namespace xltrstatus {

namespace {

namespace c = xltrcode;

struct Named {
  int code;
  const char* word;
};
// Entries without an xltrcode constant are negated status bytes, so the table holds one sign
// throughout.
constexpr Named kReasons[] = {
    {c::kOk, "success"},
    {c::kNotHeader, "not-a-header"},
    {c::kTimeout, "timeout"},
    {c::kValueCut, "value-cut"},
    {c::kOidFit, "oid-does-not-fit"},
    {c::kIntFit, "integer-does-not-fit"},
    {c::kAddrIndexSize, "index-field-too-small"},
    {c::kFieldType, "field-type"},
    {c::kOutsideObject, "outside-object"},
    {c::kUnmatched, "unmatched"},
    {c::kSendRefused, "send-refused"},
    {c::kNotObject, "not-an-object"},
    {c::kNoBindings, "binding-count"},
    {c::kAddBinding, "binding-not-added"},
    {c::kEncode, "not-encoded"},
    {c::kCreate, "message-not-made"},
    {c::kNotOctets, "not-octets"},
    {c::kTagMismatch, "tag-mismatch"},
    {c::kRequestType, "request-type"},
    {c::kBadLength, "bad-length"},
    {c::kAddOctets, "octets-not-added"},
    {c::kIndexType, "index-type"},
    {c::kNotIpAddress, "not-an-address"},
    {c::kIntSize, "integer-size"},
    {c::kOidShort, "oid-too-short"},
    {c::kInstanceDiffers, "instance-differs"},
    {c::kDuplicate, "duplicate"},
    {c::kSharedTemplate, "shared-template"},
    {c::kTransport, "transport"},
    {c::kNoDataArea, "no-data-area"},
    {c::kPastBound, "past-bound"},
    {-kTooBig, "tooBig"},
    {-kNoSuchName, "noSuchName"},
    {-kBadValue, "badValue"},
    {-kReadOnly, "readOnly"},
    {-kGenErr, "genErr"},
    {c::kCountSize, "count-size"},
    {c::kCountFit, "count-does-not-fit"},
    {c::kWalkFull, "rows-area-full"},
    {c::kWalkArea, "rows-area"},
    {c::kInstanceLong, "instance-too-long"},
    {c::kNotIncreasing, "oid-not-increasing"},
    {c::kNoSlot, "no-slot"},
    {c::kInstanceShort, "instance-too-short"},
    {c::kNoMemory, "no-memory"},
    {c::kLockFailed, "not-locked"},
    {c::kNoWalkControl, "no-walk-control"},
    {-kBusy, "busy"},
};

}  // namespace

// Compares by magnitude: kTimeout (-3) answers status 3. The first match wins, and the result is a
// string literal the caller must not free.
const char* Reason(BYTE status) {
  for (const Named& n : kReasons)
    if (c::StatusOf(n.code) == status) return n.word;
  return "status";
}

}  // namespace xltrstatus
