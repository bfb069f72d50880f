// Decoding of a CAgentSrv reply into the caller's row records: the reply
// block's rows are walked object by object through VARHOP's decoding
// entries; each object goes to the first column that its item names, and a
// bulk value is cut into the records its EOS fields describe, one row record
// each. Everything stays inside the reply block, the row buffer and the
// caller's row size: a value, a record or a column that would not fit is
// not decoded.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "include/varhop.h"
#include "korvel/objset.h"
#include "korvel/objsetimpl.h"
#include "korvel/util.h"
#include "platform/win/memory.h"
#include "snmp/xltrreq.h"

namespace {

constexpr const char* kModule = "objsetdec.cpp";

// A column of the caller's table with what the set says of it.
struct Column {
  MIBCOLUMN def;
  std::string object;  // the MIB object its item names; empty: none
};

// One EOS field of the set: where it lies in a packed record and which
// column (by label id) receives it.
struct EosField {
  WORD columnId;
  WORD offset;
  WORD size;
};

struct Decoder {
  std::vector<Column> columns;
  std::vector<EosField> eos;
  WORD recordSize = 0;  // EOSStruSize
  WORD rowSize = 0;
};

// Bytes a column takes in the row record.
std::size_t WidthOf(const MIBCOLUMN& c) {
  switch (c.bRowType) {
    case RT_LONG:
    case RT_LONG2:
      return 4;
    case RT_BYTE:
      return 1;
    case RT_TEXT:
    case RT_OCTETS:
    case RT_OCTETS9:
    case RT_OCTETS10:
      return c.wSize;
    case RT_NETADDR:
      return std::min<std::size_t>(c.wSize, NETADDR_SIZE);
    default:
      return 2;
  }
}

// An integer of up to four bytes: little-endian as the field codec leaves
// values, or most significant byte first as records packed by an agent.
DWORD IntOf(const BYTE* v, std::size_t len, bool swapped) {
  const std::size_t n = std::min<std::size_t>(len, 4);
  DWORD x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = swapped ? i : n - 1 - i;
    x = (x << 8) | v[at];
  }
  return x;
}

// Decodes one value into its column of the record `rec`.
void Store(const MIBCOLUMN& c, BYTE* rec, std::size_t rowSize, const BYTE* v, std::size_t len, BYTE type,
           bool swapped) {
  const std::size_t width = WidthOf(c);
  if (width == 0 || c.wOffset + width > rowSize) return;
  BYTE* at = rec + c.wOffset;
  switch (c.bRowType) {
    case RT_LONG:
    case RT_LONG2:
      le::wr32(at, 0, IntOf(v, len, swapped));
      break;
    case RT_TEXT: {
      const std::size_t n = std::min(width, len);
      if (n == 0) break;
      std::memcpy(at, v, n - 1);
      at[n - 1] = '\0';
      break;
    }
    case RT_OCTETS:
    case RT_OCTETS9:
    case RT_OCTETS10:
      std::memcpy(at, v, std::min(width, len));
      break;
    case RT_BYTE:
      if (len) *at = swapped ? v[len - 1] : v[0];
      break;
    case RT_NETADDR:
      if (type == VT_NETADDR) std::memcpy(at, v, std::min(width, len));
      break;
    default:
      le::wr16(at, 0, static_cast<WORD>(IntOf(v, len, swapped)));
  }
}

const Column* ColumnOfObject(const Decoder& d, std::string_view name) {
  for (const Column& c : d.columns)
    if (!c.object.empty() && c.object == name) return &c;
  return nullptr;
}

const MIBCOLUMN* ColumnOfId(const Decoder& d, WORD id) {
  for (const Column& c : d.columns)
    if (c.def.wLabelId == id) return &c.def;
  return nullptr;
}

// Cuts a bulk value into records; false when the value is no whole number
// of records or its rows would not fit the row buffer.
bool DecodeBulk(const Decoder& d, const BYTE* v, std::size_t len, BYTE* buf, std::size_t* records) {
  if (d.recordSize == 0 || len % d.recordSize != 0) return false;
  const std::size_t n = len / d.recordSize;
  if (n * d.rowSize > OS_ROWBUF_SIZE) return false;
  for (std::size_t r = 0; r < n; ++r) {
    BYTE* rec = buf + r * d.rowSize;
    std::memset(rec, 0, d.rowSize);
    const BYTE* packed = v + r * d.recordSize;
    for (const EosField& f : d.eos) {
      if (!f.columnId || f.offset + std::size_t{f.size} > d.recordSize) continue;
      if (const MIBCOLUMN* c = ColumnOfId(d, f.columnId)) Store(*c, rec, d.rowSize, packed + f.offset, f.size, 0, true);
    }
  }
  *records = n;
  return true;
}

// Decodes one reply row (`stride` bytes at `row`) into `buf`; the number of
// row records in *records. False when the row cannot be decoded.
bool DecodeRow(const Decoder& d, const BYTE* desc, const BYTE* row, std::size_t stride, BYTE* buf,
               std::size_t* records) {
  const WORD objects = static_cast<WORD>(le::get(desc, vardesc::wObjectCount));
  const BYTE* prev = row;
  const BYTE* cursor = row;
  BYTE prevType = 0;
  std::size_t count = 1;
  bool bulk = false;
  for (WORD i = 0; i < objects; ++i) {
    const BYTE* info = nullptr;
    if (iGetObjectInfo(desc, i, &info) != VH_OK || !info) return false;
    const BYTE type = static_cast<BYTE>(le::get(info, mibobjinfo::bType));
    WORD len = 0;
    if (i == 0) cursor = row;
    if (iDecodeValue(&prev, &cursor, prevType, type, static_cast<WORD>(le::get(info, mibobjinfo::wDecodeWord)), &len,
                     i == 0) != VH_OK)
      return false;
    prevType = type;
    if (cursor < row || cursor > row + stride || len > static_cast<std::size_t>(row + stride - cursor)) return false;
    const Column* c = ColumnOfObject(d, le::get_text(info, mibobjinfo::szName));
    if (!c) continue;
    if (c->def.bBulk == 1) {
      if (!DecodeBulk(d, cursor, len, buf, &count)) return false;
      bulk = true;
    } else {
      Store(c->def, buf, d.rowSize, cursor, len, type, false);
      if (!bulk) count = 1;
    }
  }
  *records = count;
  return true;
}

// The columns with their objects, and the EOS fields given their column ids
// (written into the set's EOS table as well).
Decoder MakeDecoder(const PARSECTX& ctx) {
  Decoder d;
  d.rowSize = ctx.wRowSize;
  const WORD n = std::min(ctx.wColumns, OS_MAX_COLUMNS);
  std::vector<std::string> labels;
  for (WORD i = 0; ctx.columns && i < n; ++i) {
    const std::string label = objset::LoadText(ctx.columns[i].wLabelId).value_or("");
    std::string object;
    if (ctx.hObjSet && !label.empty()) object = objset::ItemObject(ctx.hObjSet, label).value_or("");
    d.columns.push_back({ctx.columns[i], object});
    labels.push_back(label);
  }
  if (!ctx.hObjSet) return d;
  BYTE* set = static_cast<BYTE*>(lpLockMem(ctx.hObjSet, kModule, __LINE__));
  if (!set) return d;
  if (GlobalSize(ctx.hObjSet) >= mibobjset::kItemsAt) {
    d.recordSize = static_cast<WORD>(le::get(set, mibobjset::wEosRecSize));
    const HGLOBAL table{static_cast<WORD>(le::get(set, mibobjset::hEosTable))};
    const std::size_t count = le::get(set, mibobjset::wEosCount);
    BYTE* t = table ? static_cast<BYTE*>(lpLockMem(table, kModule, __LINE__)) : nullptr;
    if (t) {
      const std::size_t fits = GlobalSize(table) / eosfield::kSize;
      const std::size_t fields = std::min(count, fits);
      for (std::size_t c = 0; c < d.columns.size(); ++c) {
        if (labels[c].empty()) continue;
        for (std::size_t f = 0; f < fields; ++f) {
          BYTE* field = t + f * eosfield::kSize;
          if (le::get_text(field, eosfield::szLabel) != labels[c]) continue;
          le::put(field, eosfield::wColumnId, d.columns[c].def.wLabelId);
          break;
        }
      }
      for (std::size_t f = 0; f < fields; ++f) {
        const BYTE* field = t + f * eosfield::kSize;
        d.eos.push_back({static_cast<WORD>(le::get(field, eosfield::wColumnId)),
                         static_cast<WORD>(le::get(field, eosfield::wOffset)),
                         static_cast<WORD>(le::get(field, eosfield::wSize))});
      }
      vUnlockMem(table, kModule, __LINE__);
    }
  }
  vUnlockMem(ctx.hObjSet, kModule, __LINE__);
  return d;
}

// The rows area of a locked reply block: where the rows start, their count
// and stride, clamped to what the block holds. False when the block has no
// data to decode.
struct RowsArea {
  const BYTE* first = nullptr;
  std::size_t count = 0;
  std::size_t stride = 0;
};
bool FindRows(const BYTE* block, std::size_t size, const BYTE* desc, WORD mode, RowsArea* area) {
  if (size < xltrreq::kShortHeader || le::get(block, xltrreq::bFormat) != xltrreq::kShortFormat) return false;
  const std::size_t at = xltrreq::kShortHeader + le::get(block, xltrreq::wDataOffset);
  area->stride = wGetRowSize(desc);
  if (at > size || at < vhreq::kRowCountSize) return false;
  std::size_t count = le::rd16(block, at - vhreq::kRowCountSize);
  const WORD objects = static_cast<WORD>(le::get(desc, vardesc::wObjectCount));
  if (mode == PR_MODE_GET && le::get(block, xltrreq::wHasData) && objects && area->stride) count = 1;
  if (area->stride == 0)
    count = 0;
  else
    count = std::min(count, (size - at) / area->stride);
  area->first = block + at;
  area->count = count;
  return true;
}

}  // namespace

BOOL bParseReply(PARSECTX* ctx, WORD replyCode, WORD requestId, HGLOBAL block, HGLOBAL* rows, WORD* rowCount,
                 BOOL show) {
  if (!block) return FALSE;
  if (!ctx) {
    vFreeXltrReq(block);
    return FALSE;
  }
  const int result = iMapReplyCode(ctx->server, replyCode, show);
  ctx->wResult = static_cast<WORD>(result);
  if (result == KV_NOSUCHOBJ || result == KV_NOANSWER || requestId == 0 || requestId != ctx->wRequestId) {
    vFreeXltrReq(block);
    return FALSE;
  }
  bool keep = result == KV_CONTINUE;
  if (keep) {
    ctx->bContinue = TRUE;
    ctx->hSaved = block;
  }
  const BYTE* p = static_cast<const BYTE*>(lpLockMem(block, kModule, __LINE__));
  const std::size_t size = p ? GlobalSize(block) : 0;
  const HGLOBAL descHandle{size >= xltrreq::kShortHeader ? static_cast<WORD>(le::get(p, xltrreq::hVarDesc)) : WORD{0}};
  const BYTE* desc = descHandle ? static_cast<const BYTE*>(lpLockMem(descHandle, kModule, __LINE__)) : nullptr;
  RowsArea area;
  if (!desc || !varhop::IsVarDesc(desc) || !FindRows(p, size, desc, ctx->wMode, &area)) {
    if (desc) vUnlockMem(descHandle, kModule, __LINE__);
    if (p) vUnlockMem(block, kModule, __LINE__);
    if (keep) {
      ctx->bContinue = FALSE;
      ctx->hSaved = HGLOBAL{};
    }
    vFreeXltrReq(block);
    return FALSE;
  }

  const Decoder d = MakeDecoder(*ctx);
  const bool rowFits = d.rowSize != 0 && d.rowSize <= OS_ROWBUF_SIZE && rows && rowCount;
  std::vector<BYTE> buf(OS_ROWBUF_SIZE);
  bool failed = !rowFits && area.count != 0;
  for (std::size_t r = 0; rowFits && r < area.count; ++r) {
    std::fill(buf.begin(), buf.end(), BYTE{0});
    std::size_t records = 0;
    if (!DecodeRow(d, desc, area.first + r * area.stride, area.stride, buf.data(), &records)) {
      failed = true;
      break;
    }
    for (std::size_t k = 0; k < records; ++k)
      if (bAppendRow(rows, *rowCount, d.rowSize, buf.data() + k * d.rowSize)) ++*rowCount;
  }
  vUnlockMem(descHandle, kModule, __LINE__);
  vUnlockMem(block, kModule, __LINE__);
  if (failed) {
    // A reply that cannot be decoded whole is a failed request: it is not
    // continued, so its block is not kept either.
    ctx->wResult = KV_FAILED;
    if (keep) {
      ctx->bContinue = FALSE;
      ctx->hSaved = HGLOBAL{};
      keep = false;
    }
  }
  if (!keep) vFreeXltrReq(block);
  return TRUE;
}
