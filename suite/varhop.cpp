// VARHOP's building entries: the variable description of a request, the
// request block with its template, instance lists and ranges, and freeing a
// block with what it owns. See include/varhop.h; set values are in
// varhopval.cpp, the decoding entries in varhopdec.cpp.
#include "include/varhop.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "include/mibdefs.h"
#include "include/varkel.h"
#include "snmp/svctmpl.h"
#include "snmp/xltrreq.h"

namespace {

namespace oi = mibobjinfo;
namespace vd = vardesc;

// The block's reserved words that keep the two pass-through words.
constexpr le::Field kPass1{7, 2};
constexpr le::Field kPass2{11, 2};

// The null handle it returns lets a building entry report and leave in one statement. A null
// status is allowed; the caller then learns of the failure from the null handle alone.
HGLOBAL Fail(VHSTATUS* status, int code, WORD object = VH_NOOBJECT) {
  if (status) *status = VHSTATUS{code, object};
  return HGLOBAL{};
}

// A block locked for one scope through the tracked memory.
class Locked {
 public:
  // A null handle and a failed lock both leave p_ null, so one test of the object covers both and
  // the destructor then unlocks nothing. End the scope before freeing the handle, since a block
  // that is still locked is not freed.
  explicit Locked(HGLOBAL h) : h_(h), p_(h ? static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__)) : nullptr) {}
  ~Locked() {
    if (p_) vUnlockMem(h_, __FILE__, __LINE__);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BYTE* data() const { return p_; }
  // GlobalSize may report more than was asked for at allocation, so take this as the room
  // available, not as the exact length of the contents.
  std::size_t size() const { return p_ ? GlobalSize(h_) : 0; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  BYTE* p_;
};

bool IsWalk(WORD type) { return type == VH_WALK || type == VH_WALKBOUNDED; }

// The index parts of an object's MIBOBJINFO.
struct IndexField {
  BYTE type, size, offset;
  friend bool operator==(const IndexField&, const IndexField&) = default;
};
// An index entry takes four bytes, of which the first three are read, so entry 2 starts at
// indexes.offset + 8. The cap at kMaxIndexes keeps a larger count from reading past the index
// table.
std::vector<IndexField> IndexFields(const BYTE* info) {
  std::vector<IndexField> v;
  const std::size_t n = le::get(info, oi::bIndexCount);
  for (std::size_t i = 0; i < n && i < oi::kMaxIndexes; ++i) {
    const std::size_t at = oi::indexes.offset + 4 * i;
    v.push_back({le::rd8(info, at), le::rd8(info, at + 1), le::rd8(info, at + 2)});
  }
  return v;
}

// Fills one MIBOBJINFO; false when the object does not fit the record.
bool FillInfo(const mib::Object& o, WORD row_offset, BYTE* info) {
  if (o.oid.size() > oi::kMaxOid || o.oid.size() < 2) return false;
  // Refusing size 0 makes every object add at least one byte to the row, which hBuildVarDesc
  // relies on when it divides by the row size. Size and length are later packed into one 16-bit
  // decode word, hence the upper limits.
  if (o.value.size == 0 || o.value.size > 0x1FFF || o.value.length > 4) return false;
  // A scalar skips the index part below, so its index count of 0 comes from this clearing.
  std::memset(info, 0, oi::kSize);
  le::put(info, oi::wOidLen, static_cast<DWORD>(o.oid.size()));
  for (std::size_t i = 0; i < o.oid.size(); ++i) le::wr16(info, oi::oid.offset + 2 * i, static_cast<WORD>(o.oid[i]));
  le::put(info, oi::bKind, o.kind == mib::Kind::kColumn ? oi::kColumn : oi::kScalar);
  le::put(info, oi::bAccess, static_cast<DWORD>(o.access));
  le::put(info, oi::bSyntax, static_cast<DWORD>(o.syntax));
  if (o.kind == mib::Kind::kColumn) {
    if (!o.table || o.table->indexes.size() > oi::kMaxIndexes) return false;
    const auto& parts = o.table->indexes;
    le::put(info, oi::bIndexCount, static_cast<DWORD>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const mib::Field& f = parts[i].object->index;
      // An index field must lie wholly inside one instance record, because the template and the
      // name decoder later use its offset as it stands.
      if (f.type == 0 || f.size == 0 || parts[i].offset + f.size > INSTREC_SIZE) return false;
      const std::size_t at = oi::indexes.offset + 4 * i;
      le::wr8(info, at, f.type);
      le::wr8(info, at + 1, static_cast<BYTE>(f.size));
      le::wr8(info, at + 2, static_cast<BYTE>(parts[i].offset));
    }
  }
  le::put(info, oi::wRowOffset, row_offset);
  le::put(info, oi::wValueSize, o.value.size);
  le::put_text(info, oi::szName, o.name);
  le::put(info, oi::bType, o.value.type);
  le::put(info, oi::wDecodeWord, varhop::DecodeWord(o.value.size, o.value.length));
  le::put(info, oi::bLengthSize, o.value.length);
  le::put(info, oi::bLabels, o.labels.empty() ? 0 : 1);
  if (o.syntax == mib::Syntax::kInteger) {
    // Signed limits are stored as their 32-bit pattern, so a minimum of -1 becomes 0xFFFFFFFF. The
    // other syntaxes use the same two fields for their size limits.
    le::put(info, oi::lMin, static_cast<DWORD>(static_cast<std::int32_t>(o.min_value)));
    le::put(info, oi::lMax, static_cast<DWORD>(static_cast<std::int32_t>(o.max_value)));
  } else {
    le::put(info, oi::lMin, o.min_size);
    le::put(info, oi::lMax, o.max_size);
  }
  return true;
}

const BYTE* InfoAt(const BYTE* desc, std::size_t i) { return desc + vd::kHeaderSize + i * oi::kSize; }

// ---- Templates -----------------------------------------------------------------------

struct Instr {
  std::array<WORD, 7> w{};
  int oid = -1;  // the object whose OID this instruction names
};

// Word 1 is left zero for the OID offset, which BuildTemplate can fill in only when the number of
// instructions is known.
Instr Make(WORD kind, WORD type = 0, WORD data = 0, WORD size = 0, WORD x1 = 0) {
  Instr in;
  in.w = {kind, 0, type, data, size, x1, 0};
  return in;
}

// The template image of a description: instructions, the end instruction,
// then each object's OID (a count word and 16-bit sub-identifiers).
std::vector<BYTE> BuildTemplate(const BYTE* desc) {
  const WORD type = static_cast<WORD>(le::get(desc, vd::wRequestType));
  const WORD part = static_cast<WORD>(le::get(desc, vd::wRequestPart));
  const WORD row = static_cast<WORD>(le::get(desc, vd::wRowSize));
  const WORD count = static_cast<WORD>(le::get(desc, vd::wObjectCount));
  const WORD stride = static_cast<WORD>(le::get(desc, vd::wInstanceStride));
  std::vector<Instr> code;
  code.push_back(Make(svctmpl::kHeader, type, part, count));
  // The row count of a walk is the last field of the request part, so its offset is the part's
  // size less kRowCountSize. iNextVarBind reads it from the same place.
  if (IsWalk(type))
    code.push_back(Make(svctmpl::kWalkControl, 0, static_cast<WORD>(part - vhreq::kRowCountSize),
                        vhreq::kRowCountSize, row));
  for (WORD k = 0; k < count; ++k) {
    const BYTE* info = InfoAt(desc, k);
    const bool column = le::get(info, oi::bKind) == oi::kColumn;
    const WORD at = static_cast<WORD>(le::get(info, oi::wRowOffset));
    const WORD size = static_cast<WORD>(le::get(info, oi::wValueSize));
    const WORD value_type = static_cast<WORD>(le::get(info, oi::bType));
    Instr obj = Make(column ? svctmpl::kTable : svctmpl::kScalar, value_type, at, size);
    obj.oid = k;
    code.push_back(obj);
    if (column) {
      const std::vector<IndexField> ix = IndexFields(info);
      // With a stride of 0 all objects share the first instance record. With a stride of
      // INSTREC_SIZE, object 2 and a field at offset 4 give 2 * INSTREC_SIZE + 4.
      for (const IndexField& f : ix)
        code.push_back(Make(svctmpl::kIndex, f.type, static_cast<WORD>(f.offset + k * stride), f.size));
      if (type == VH_WALKBOUNDED)
        for (const IndexField& f : ix)
          code.push_back(Make(svctmpl::kBound, f.type, static_cast<WORD>(vhreq::upper.offset + f.offset), f.size));
    }
    // The length field directly follows its value: a 32-byte value at row offset 4 has its length
    // at 36. Values without a length field get no such instruction.
    if (BYTE len = static_cast<BYTE>(le::get(info, oi::bLengthSize)))
      code.push_back(Make(svctmpl::kLength, 0, static_cast<WORD>(at + size), len));
  }
  code.push_back(Make(svctmpl::kEnd));

  std::vector<BYTE> image(code.size() * svctmpl::kInstrSize, 0);
  std::vector<WORD> oid_at(count, 0);
  for (WORD k = 0; k < count; ++k) {
    const BYTE* info = InfoAt(desc, k);
    const std::size_t n = le::get(info, oi::wOidLen);
    // With three instructions the first OID starts at 3 * kInstrSize. An OID of 9 sub-identifiers
    // takes 2 + 18 = 20 bytes, so the next one starts 20 bytes further on.
    oid_at[k] = static_cast<WORD>(image.size());
    image.resize(image.size() + 2 + 2 * n);
    le::wr16(image.data(), oid_at[k], static_cast<WORD>(n));
    std::memcpy(image.data() + oid_at[k] + 2, info + oi::oid.offset, 2 * n);
  }
  for (std::size_t i = 0; i < code.size(); ++i) {
    Instr in = code[i];
    if (in.oid >= 0) in.w[1] = oid_at[static_cast<std::size_t>(in.oid)];
    for (std::size_t j = 0; j < 7; ++j) le::wr16(image.data(), i * svctmpl::kInstrSize + 2 * j, in.w[j]);
  }
  return image;
}

// The block comes back unlocked and belongs to the caller. The size must be at least that of
// bytes; a request block passes no bytes and is filled in by its builder.
HGLOBAL NewBlock(std::span<const BYTE> bytes, std::size_t size) {
  HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(size), __FILE__, __LINE__);
  if (!h) return h;
  Locked p(h);
  if (!p) {
    vFreeMem(h, __FILE__, __LINE__);
    return HGLOBAL{};
  }
  if (!bytes.empty()) std::memcpy(p.data(), bytes.data(), bytes.size());
  return h;
}

// The description of a locked block built here, locked in turn.
struct BlockDesc {
  HGLOBAL handle;
  WORD type = 0;
  WORD part = 0;
};
// The description is locked only during this call, so a caller that needs more than type and part
// must lock the handle again. False also covers a block of another format or one whose handle
// holds no description.
bool DescOf(const BYTE* block, std::size_t size, BlockDesc* out) {
  if (size < xltrreq::kShortHeader || le::rd8(block, xltrreq::bFormat.offset) != xltrreq::kShortFormat) return false;
  out->handle = HGLOBAL{static_cast<WORD>(le::get(block, xltrreq::hVarDesc))};
  Locked d(out->handle);
  if (!d || d.size() < vd::kHeaderSize || !varhop::IsVarDesc(d.data())) return false;
  out->type = static_cast<WORD>(le::get(d.data(), vd::wRequestType));
  out->part = static_cast<WORD>(le::get(d.data(), vd::wRequestPart));
  // This confirms that the request part the description promises really fits in the block, before
  // the setters write instance records into it.
  return size >= xltrreq::kShortHeader + out->part;
}

}  // namespace

// ---- Descriptions ------------------------------------------------------------------------

bool varhop::IsVarDesc(const BYTE* desc) {
  return desc && le::get(desc, vd::dwMagic) == vd::kMagic && le::get(desc, vd::wInfoSize) == oi::kSize &&
         le::get(desc, vd::wObjectCount) >= 1 && le::get(desc, vd::wObjectCount) <= VK_MAX_OBJECTS;
}

// An object of -1 describes the whole request, any other value just that one object. The new
// description belongs to the caller until a request block takes it over.
HGLOBAL hBuildVarDesc(VHSTATUS* status, HGLOBAL request, int object, WORD request_type, int /*reserved*/) {
  if (status) *status = VHSTATUS{};
  if (request_type != VH_GET && request_type != VH_SET && !IsWalk(request_type)) return Fail(status, VH_RC_BADTYPE);
  std::vector<const mib::Object*> objects;
  DWORD profile = 0;
  {
    Locked r(request);
    const WORD n = mibrequest::Count(r.data(), r.size());
    if (n == 0) return Fail(status, VH_RC_BADREQUEST);
    if (object < -1 || object >= n) return Fail(status, VH_RC_BADINDEX);
    profile = le::get(r.data(), mibrequest::dwProfileId);
    for (WORD k = 0; k < n; ++k) {
      if (object >= 0 && k != object) continue;
      const mib::Object* o = mib::Definitions().Find(mibrequest::Name(r.data(), r.size(), k));
      if (!o || !o->HasValue()) return Fail(status, VH_RC_NODEFS, k);
      objects.push_back(o);
    }
  }

  // Rows: each value field and its length field, one after the other.
  std::vector<BYTE> desc(vd::kHeaderSize + objects.size() * oi::kSize, 0);
  std::size_t row = 0;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const mib::Object& o = *objects[k];
    // Errors name the object by its place in the request, not in the description: with object 3
    // chosen, k is 0 but the status must say 3.
    const WORD which = static_cast<WORD>(object >= 0 ? object : static_cast<int>(k));
    if (request_type == VH_SET && !o.Settable()) return Fail(status, VH_RC_READONLY, which);
    // The offset is stored in 16 bits, so the running size is tested before the cast. For sizes 4,
    // 32 with a 2-byte length, and 4, the offsets are 0, 4 and 38 and the row is 42 bytes.
    if (row > 0xFFFF || !FillInfo(o, static_cast<WORD>(row), desc.data() + vd::kHeaderSize + k * oi::kSize))
      return Fail(status, VH_RC_TOOBIG, which);
    row += o.value.size + o.value.length;
  }
  if (IsWalk(request_type)) {
    // All rows of a walk are selected through one instance record, so each object must be a column
    // with the same index fields at the same offsets as the first.
    const std::vector<IndexField> first = IndexFields(desc.data() + vd::kHeaderSize);
    for (std::size_t k = 0; k < objects.size(); ++k) {
      const BYTE* info = desc.data() + vd::kHeaderSize + k * oi::kSize;
      if (le::get(info, oi::bKind) != oi::kColumn || IndexFields(info) != first)
        return Fail(status, VH_RC_WALKOBJECTS, static_cast<WORD>(object >= 0 ? object : static_cast<int>(k)));
    }
  }
  std::size_t rows = 1;
  // The rows are as many as fit in VH_WALK_BYTES: a row of a quarter of that gives four. A row
  // larger than the budget would give none, so at least one is kept.
  if (IsWalk(request_type)) rows = std::max<std::size_t>(1, VH_WALK_BYTES / row);
  if (row > 0xFFFF || rows * row > 0xFFFF) return Fail(status, VH_RC_TOOBIG);
  // The request part holds the instance record, then the upper bound for a bounded walk, then the
  // row count for either walk.
  std::size_t part = INSTREC_SIZE;
  if (request_type == VH_WALKBOUNDED) part += INSTREC_SIZE;
  if (IsWalk(request_type)) part += vhreq::kRowCountSize;

  BYTE* d = desc.data();
  le::put(d, vd::dwMagic, vd::kMagic);
  le::put(d, vd::wRequestType, request_type);
  le::put(d, vd::wRowSize, static_cast<DWORD>(row));
  le::put(d, vd::wRequestPart, static_cast<DWORD>(part));
  le::put(d, vd::wDataSize, static_cast<DWORD>(rows * row));
  le::put(d, vd::wRowCapacity, static_cast<DWORD>(rows));
  le::put(d, vd::wInfoSize, oi::kSize);
  le::put(d, vd::dwProfileId, profile);
  le::put(d, vd::wObjectCount, static_cast<DWORD>(objects.size()));
  HGLOBAL h = NewBlock(desc, desc.size());
  return h ? h : Fail(status, VH_RC_NOMEM);
}

// Builds an ordinary get description, then widens its request part to one instance record per
// object. The stride it sets is what iSetObjectInstance needs to find an object's record.
HGLOBAL hBuildVarDescEach(VHSTATUS* status, HGLOBAL request) {
  const HGLOBAL h = hBuildVarDesc(status, request, -1, VH_GET, 0);
  if (!h) return h;
  bool fits = false;
  {
    // The lock ends with this scope, so the description can be freed below when the parts do not
    // fit together in 64 KB.
    Locked d(h);
    const std::size_t part = le::get(d.data(), vd::wObjectCount) * INSTREC_SIZE;
    fits = part + le::get(d.data(), vd::wDataSize) <= 0xFFFF;
    if (fits) {
      le::put(d.data(), vd::wRequestPart, static_cast<DWORD>(part));
      le::put(d.data(), vd::wInstanceStride, INSTREC_SIZE);
    }
  }
  if (fits) return h;
  vFreeMem(h, __FILE__, __LINE__);
  return Fail(status, VH_RC_TOOBIG);
}

// ---- Request blocks ----------------------------------------------------------------------

HGLOBAL hBuildXltrReq(VHSTATUS* status, HGLOBAL request, HGLOBAL desc, HGLOBAL instances, int /*reserved1*/,
                      HWND reply, WORD pass1, WORD pass2, int /*reserved2*/, const NETADDR* dest,
                      const char* community, WORD timeout_ms) {
  // On success the block owns the template and the description, and vFreeXltrReq frees both; so
  // give each block its own description. On failure the description stays with the caller. The
  // instance list is copied and stays the caller's in either case.
  if (status) *status = VHSTATUS{};
  {
    Locked r(request);
    if (mibrequest::Count(r.data(), r.size()) == 0) return Fail(status, VH_RC_BADREQUEST);
  }
  const std::string_view comm = community ? std::string_view(community) : std::string_view();
  // The community must be shorter than its field, which leaves room for the NUL.
  if (!dest || bIsAddrEmpty(dest) || comm.size() >= xltrreq::szCommunity.size) return Fail(status, VH_RC_BADARG);

  std::vector<BYTE> image;
  WORD part = 0, data = 0, type = 0;
  {
    Locked d(desc);
    if (!d || d.size() < vd::kHeaderSize || !varhop::IsVarDesc(d.data()) ||
        d.size() < vd::kHeaderSize + le::get(d.data(), vd::wObjectCount) * oi::kSize)
      return Fail(status, VH_RC_BADDESC);
    image = BuildTemplate(d.data());
    part = static_cast<WORD>(le::get(d.data(), vd::wRequestPart));
    data = static_cast<WORD>(le::get(d.data(), vd::wDataSize));
    type = static_cast<WORD>(le::get(d.data(), vd::wRequestType));
  }
  std::array<BYTE, INSTREC_SIZE> inst{};
  // Without a list the instance record is all zeros.
  if (instances) {
    Locked i(instances);
    if (!i || i.size() < INSTREC_SIZE) return Fail(status, VH_RC_BADARG);
    std::memcpy(inst.data(), i.data(), INSTREC_SIZE);
  }

  HGLOBAL tmpl = NewBlock(image, image.size());
  if (!tmpl) return Fail(status, VH_RC_NOMEM);
  // The layout is the short header, the request part, then the data area for the rows. The data
  // offset stored below is counted from the end of the header.
  HGLOBAL block = NewBlock({}, xltrreq::kShortHeader + part + data);
  if (!block) {
    vFreeMem(tmpl, __FILE__, __LINE__);
    return Fail(status, VH_RC_NOMEM);
  }
  Locked b(block);
  BYTE* p = b.data();
  le::put(p, xltrreq::bFormat, xltrreq::kShortFormat);
  le::put(p, xltrreq::hwndReply, reply.raw());
  le::put(p, kPass1, pass1);
  le::put(p, xltrreq::hTemplate, tmpl.raw());
  le::put(p, kPass2, pass2);
  le::put(p, xltrreq::hVarDesc, desc.raw());
  le::put(p, xltrreq::wKind, xltrreq::kKindRequest);
  le::put(p, xltrreq::wTimeout, timeout_ms);
  le::put(p, xltrreq::wHasData, 1);
  le::put(p, xltrreq::cbData, data);
  corvan::WriteAddr(p, xltrreq::addrDest.offset, *dest);
  le::put(p, xltrreq::wDataOffset, part);
  le::put_text(p, xltrreq::szCommunity, comm);
  BYTE* rp = p + xltrreq::kShortHeader;
  std::memcpy(rp + vhreq::instance.offset, inst.data(), INSTREC_SIZE);
  // Until iSetInstanceRange sets an upper bound, every byte of it holds the highest value.
  if (type == VH_WALKBOUNDED) std::memset(rp + vhreq::upper.offset, 0xFF, INSTREC_SIZE);
  return block;
}

// The low word is the upper list and the high word the lower one: 0x00120034 means upper 0x34 and
// lower 0x12. A null handle leaves that bound as it was.
int iSetInstanceRange(HGLOBAL block, DWORD bounds) {
  const HGLOBAL upper{LOWORD(bounds)}, lower{HIWORD(bounds)};
  Locked b(block);
  BlockDesc d;
  if (!b || !DescOf(b.data(), b.size(), &d)) return VH_RC_BADBLOCK;
  auto copy = [&](HGLOBAL list, std::size_t at) {
    if (!list) return VH_OK;
    Locked l(list);
    if (!l || l.size() < INSTREC_SIZE) return VH_RC_BADARG;
    std::memcpy(b.data() + xltrreq::kShortHeader + at, l.data(), INSTREC_SIZE);
    return VH_OK;
  };
  // The lower bound is written first, so it stays changed when the upper list is then refused. For
  // other request types the upper handle is ignored.
  if (int r = copy(lower, vhreq::instance.offset); r != VH_OK) return r;
  if (d.type == VH_WALKBOUNDED) return copy(upper, vhreq::upper.offset);
  return VH_OK;
}

int iSetObjectInstance(HGLOBAL block, WORD object, const BYTE* instrec) {
  if (!instrec) return VH_RC_BADARG;
  Locked b(block);
  BlockDesc d;
  if (!b || !DescOf(b.data(), b.size(), &d)) return VH_RC_BADBLOCK;
  Locked desc(d.handle);
  const std::size_t stride = le::get(desc.data(), vd::wInstanceStride);
  // A stride of 0 means the objects share one instance record, so there is no separate record to
  // set.
  if (stride == 0) return VH_RC_BADBLOCK;
  if (object >= le::get(desc.data(), vd::wObjectCount)) return VH_RC_BADINDEX;
  std::memcpy(b.data() + xltrreq::kShortHeader + object * stride, instrec, INSTREC_SIZE);
  return VH_OK;
}

// The record is copied as given; request and object are only checked. On success the caller owns
// the new handle, and on failure *out is null.
int iMakeInstance(HGLOBAL request, int object, const BYTE* instrec, HGLOBAL* out) {
  if (!out) return VH_RC_BADARG;
  *out = HGLOBAL{};
  if (!instrec) return VH_RC_BADARG;
  {
    Locked r(request);
    const WORD n = mibrequest::Count(r.data(), r.size());
    if (n == 0) return VH_RC_BADREQUEST;
    if (object < -1 || object >= n) return VH_RC_BADINDEX;
  }
  HGLOBAL h = hAllocMem(CVM_PRIVATE, INSTREC_SIZE, __FILE__, __LINE__);
  if (!h) return VH_RC_NOMEM;
  {
    Locked p(h);
    if (!p) {
      vFreeMem(h, __FILE__, __LINE__);
      return VH_RC_NOMEM;
    }
    std::memcpy(p.data(), instrec, INSTREC_SIZE);
  }
  *out = h;
  return VH_OK;
}

void vFreeXltrReq(HGLOBAL block) {
  if (!block) return;
  // A block that someone still holds locked is left alone with all it owns
  // (the core library reports it), never half freed.
  const UINT flags = GlobalFlags(block);
  if (flags == GMEM_INVALID_HANDLE || (flags & GMEM_LOCKCOUNT) != 0) {
    vFreeMem(block, __FILE__, __LINE__);
    return;
  }
  // The handles are read under a lock that ends before anything is freed; otherwise the block
  // itself would still count as locked at the last step.
  HGLOBAL owned[3];
  {
    Locked b(block);
    if (!b) return;
    const BYTE* p = b.data();
    const std::size_t n = b.size();
    const bool ours = n >= xltrreq::kShortHeader && le::rd8(p, xltrreq::bFormat.offset) == xltrreq::kShortFormat;
    owned[0] = n >= xltrreq::hData.end() ? HGLOBAL{static_cast<WORD>(le::get(p, xltrreq::hData))} : HGLOBAL{};
    owned[1] = ours ? HGLOBAL{static_cast<WORD>(le::get(p, xltrreq::hTemplate))} : HGLOBAL{};
    owned[2] = n >= xltrreq::hVarDesc.end() ? HGLOBAL{static_cast<WORD>(le::get(p, xltrreq::hVarDesc))} : HGLOBAL{};
  }
  // A template block starts with its header instruction; a description with
  // its mark. A handle that holds neither is not the block's to free.
  if (owned[1]) {
    // This lock ends with the if block, so the template is unlocked again before the loop frees
    // it.
    Locked t(owned[1]);
    if (!t || t.size() < svctmpl::kInstrSize || le::rd16(t.data(), 0) != svctmpl::kHeader) owned[1] = HGLOBAL{};
  }
  if (owned[2]) {
    Locked d(owned[2]);
    if (!d || d.size() < vd::kHeaderSize || !varhop::IsVarDesc(d.data())) owned[2] = HGLOBAL{};
  }
  // Handles cleared above are skipped, and so is one that names the block itself, which is freed
  // once, at the end.
  for (HGLOBAL h : owned)
    if (h && h != block) vFreeMem(h, __FILE__, __LINE__);
  vFreeMem(block, __FILE__, __LINE__);
}
