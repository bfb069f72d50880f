// Reading replies: the row size and object records of a description, the
// value cursor through a row, and the walk over a reply's bindings. See
// include/varhop.h.
#include "include/varhop.h"

#include <algorithm>
#include <string>

#include "snmp/xltrreq.h"

namespace {

namespace oi = mibobjinfo;
namespace vd = vardesc;

const BYTE* InfoAt(const BYTE* desc, std::size_t i) { return desc + vd::kHeaderSize + i * oi::kSize; }

// Copies at most size - 1 characters and a NUL.
void PutText(char* out, std::size_t size, std::string_view s) {
  // A null out means the caller does not want this text.
  if (out) le::put_text(out, {0, size}, s);
}

// The sub-identifiers that an index field of the instance record makes (as
// the field codec makes them); false for a field it cannot read.
bool IndexText(const BYTE* rec, BYTE type, BYTE size, BYTE offset, std::string* out) {
  if (offset + size > INSTREC_SIZE) return false;
  const BYTE* p = rec + offset;
  auto add = [&](DWORD v) {
    *out += '.';
    *out += std::to_string(v);
  };
  switch (type) {
    case 1: case 7: case 9: case 11: case 12:
      if (size != 1 && size != 2 && size != 4) return false;
      add(le::rdn(p, 0, size));
      return true;
    case 3:
      for (BYTE i = 0; i < size; ++i) add(p[i]);
      return true;
    case 16: case 20: {
      // The first byte is a count and must fit in the rest of the field. Bytes 2, 65, 66 give
      // ".2.65.66" for type 16 and ".65.66" for type 20, which leaves the count out.
      if (size < 1 || p[0] > size - 1) return false;
      if (type == 16) add(p[0]);
      for (BYTE i = 0; i < p[0]; ++i) add(p[1 + i]);
      return true;
    }
    case 5: case 13: {
      // The first byte is the address family and is not written: IPX has 10 address bytes, others
      // are read as 4.
      const std::size_t n = p[0] == NETADDR_IPX ? 10 : 4;
      if (size < n + 1) return false;
      for (std::size_t i = 0; i < n; ++i) add(p[1 + i]);
      return true;
    }
    case 6:
      if (size < 6) return false;
      for (BYTE i = 0; i < 6; ++i) add(p[i]);
      return true;
    case 8:
      for (BYTE i = 0; i + 1 < size; i += 2) add(le::rd16(p, i));
      return true;
    default:
      return false;
  }
}

}  // namespace

WORD wGetRowSize(const BYTE* desc) {
  return varhop::IsVarDesc(desc) ? static_cast<WORD>(le::get(desc, vd::wRowSize)) : WORD{0};
}

// The pointer leads into the description itself, so it holds only while that stays locked. On
// failure *out is null.
int iGetObjectInfo(const BYTE* desc, WORD index, const BYTE** out) {
  if (!out) return VH_RC_BADARG;
  *out = nullptr;
  if (!varhop::IsVarDesc(desc)) return VH_RC_BADDESC;
  if (index >= le::get(desc, vd::wObjectCount)) return VH_RC_BADINDEX;
  *out = InfoAt(desc, index);
  return VH_OK;
}

int iDecodeValue(const BYTE** prev, const BYTE** cursor, BYTE /*prev_type*/, BYTE type, WORD word, WORD* length,
                 BOOL first) {
  // The first call of a row takes its field from *cursor, later calls from *prev, which each
  // success moves past the value and its length field. An error leaves all three outputs
  // unchanged.
  if (!prev || !cursor || !length) return VH_RC_BADARG;
  const BYTE* field = first ? *cursor : *prev;
  if (!field) return VH_RC_BADARG;
  const std::size_t vs = varhop::ValueSizeOf(word);
  const std::size_t ls = varhop::LengthSizeOf(word);
  const BYTE* value = field;
  std::size_t n = vs;
  switch (type) {
    case VT_INTEGER:
    case VT_INTEGER7:
    case VT_UNSIGNED:
    case VT_COUNTER:
    case VT_GAUGE:
    case VT_TIMETICKS:
      if (vs != 1 && vs != 2 && vs != 4) return VH_RC_BADFIELD;
      break;
    case VT_OCTETS:
    case VT_MAC:
    case 13:
      // The stored length is cut to the field: 40 in a 32-byte field gives 32. Without a usable
      // length field the whole field counts.
      if (ls == 1 || ls == 2 || ls == 4) n = std::min<std::size_t>(le::rdn(field, vs, ls), vs);
      break;
    case VT_TEXT: {
      std::size_t k = 0;
      while (k < vs && field[k] != 0) ++k;
      // The length includes the NUL when there is one, so "ab" in an 8-byte field gives 3.
      n = k < vs ? k + 1 : vs;
      break;
    }
    case VT_NETADDR:
      break;
    case VT_OID:
      if (vs < 2) return VH_RC_BADFIELD;
      value = field + 2;
      // The count is in sub-identifiers but the length in bytes: in a 66-byte field a count of 9
      // gives 18, and 50 is cut to 32, giving 64.
      n = 2 * std::min<std::size_t>(le::rd16(field, 0), (vs - 2) / 2);
      break;
    case 18:
    case 19: {
      const std::size_t width = type == 19 ? 4 : 2, head = type == 19 ? 8 : 4;
      if (vs < head) return VH_RC_BADFIELD;
      value = field + 4;
      // With a 24-byte field, type 18 allows at most (24 - 4) / 2 = 10 elements and type 19 at
      // most (24 - 8) / 4 = 4.
      n = width * std::min<std::size_t>(le::rd16(field, 2), (vs - head) / width);
      break;
    }
    case VT_OPAQUE:
    case VT_COUNTED:
    case 20:
      if (vs < 4) return VH_RC_BADFIELD;
      value = field + 4;
      n = std::min<std::size_t>(le::rd16(field, 2), vs - 4);
      break;
    case VT_DISPLAY:
      if (vs < 5) return VH_RC_BADFIELD;
      value = field + 4;
      n = std::min<std::size_t>(le::rd16(field, 2), vs - 5) + 1;  // and its NUL
      break;
    default:
      return VH_RC_BADFIELD;
  }
  *cursor = value;
  *length = static_cast<WORD>(n);
  *prev = field + vs + ls;
  return VH_OK;
}

int iNextVarBind(const BYTE* reply, const BYTE* desc, WORD* index, const BYTE** value, BYTE* type, WORD* length,
                 char* name, char* oid_text) {
  // Start with *index at 0 and call until VH_END. The reply comes without a size, so the caller
  // must make sure that it holds the header, the request part and the data area.
  if (!reply || !index) return VH_RC_BADARG;
  if (!varhop::IsVarDesc(desc)) return VH_RC_BADDESC;
  const std::size_t part = le::get(desc, vd::wRequestPart);
  // The reply must have the layout of this description, with its data inside the block, or the
  // offsets below would not apply.
  if (le::rd8(reply, xltrreq::bFormat.offset) != xltrreq::kShortFormat || le::get(reply, xltrreq::hData) != 0 ||
      le::get(reply, xltrreq::wDataOffset) != part || le::get(reply, xltrreq::cbData) < le::get(desc, vd::wDataSize))
    return VH_RC_BADBLOCK;
  const WORD req = static_cast<WORD>(le::get(desc, vd::wRequestType));
  const bool walk = req == VH_WALK || req == VH_WALKBOUNDED;
  const BYTE* rp = reply + xltrreq::kShortHeader;
  const std::size_t count = le::get(desc, vd::wObjectCount);
  std::size_t rows = 1;
  if (walk) {
    const DWORD n = le::rd32(rp, part - vhreq::kRowCountSize);
    // The row count comes from the reply, so it is held to the rows the data area was built for. A
    // count of 0 ends the walk at once.
    rows = std::min<std::size_t>(n, le::get(desc, vd::wRowCapacity));
  }
  // Bindings run row by row: with 3 objects, index 7 is object 1 of row 2.
  const std::size_t row = *index / count, k = *index % count;
  if (row >= rows) return VH_END;

  // Step through the row up to object k, so each value comes out as the
  // cursor entries give it.
  const BYTE* base = rp + part + row * le::get(desc, vd::wRowSize);
  const BYTE* prev = base;
  const BYTE* cur = base;
  WORD len = 0;
  for (std::size_t j = 0; j <= k; ++j) {
    const BYTE* info = InfoAt(desc, j);
    // Only the call for object 0 reads cur as input; the later ones go on from prev.
    cur = base;
    if (int r = iDecodeValue(&prev, &cur, 0, static_cast<BYTE>(le::get(info, oi::bType)),
                             static_cast<WORD>(le::get(info, oi::wDecodeWord)), &len, j == 0);
        r != VH_OK)
      return r;
  }
  const BYTE* info = InfoAt(desc, k);
  if (value) *value = cur;
  if (type) *type = static_cast<BYTE>(le::get(info, oi::bType));
  if (length) *length = len;
  PutText(name, VH_NAME_SIZE, le::get_text(info, oi::szName));
  if (oid_text) {
    std::string t;
    const std::size_t n = le::get(info, oi::wOidLen);
    for (std::size_t i = 0; i < n; ++i) {
      if (i) t += '.';
      t += std::to_string(le::rd16(info, oi::oid.offset + 2 * i));
    }
    // A walk gives the plain column OID. For other requests a scalar gets ".0" and a column its
    // index values, up to the first field that cannot be read.
    if (!walk) {
      if (le::get(info, oi::bKind) == oi::kScalar) {
        t += ".0";
      } else {
        std::string inst;
        const std::size_t parts = std::min<std::size_t>(le::get(info, oi::bIndexCount), oi::kMaxIndexes);
        for (std::size_t i = 0; i < parts; ++i) {
          const std::size_t at = oi::indexes.offset + 4 * i;
          if (!IndexText(rp + vhreq::instance.offset, le::rd8(info, at), le::rd8(info, at + 1), le::rd8(info, at + 2),
                         &inst))
            break;
        }
        t += inst;
      }
    }
    PutText(oid_text, VH_OIDTEXT_SIZE, t);
  }
  // Moving on only here means that a failed call leaves the index on the same binding.
  ++*index;
  return VH_OK;
}
