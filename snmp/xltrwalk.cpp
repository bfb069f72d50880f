// Table walks: request types 4 to 7 of the translator. A walk reads a table
// row by row with a chain of GetNextRequests under one block and one slot;
// the rows go into the data area, their count into the row-count field that
// the walk-control instruction names. Types 5 and 7 stop at an upper bound
// per index; types 6 and 7 unpack several rows from one OCTET STRING value.
// A full data area ends a pass with status 58; the same block submitted again
// continues behind its last row. A walk always ends: every step asks for an
// OID greater than the step before it (across passes too; only a bounded
// walk's continuation may ask again for the last one, to repeat its row),
// an answer inside the object that is not past the OID asked ends it with
// status 61, and one whose instance the index fields cannot hold with 60.
// The rows area is the data area the block really has. xltrtx.cpp starts
// walks and times their steps out through the entries below; xltrrx.cpp
// hands them their responses.
#include <algorithm>
#include <cstring>

#include "snmp/fieldcodec.h"
#include "snmp/xltr.h"
#include "snmp/xltrstate.h"

namespace xltr {

namespace {

namespace c = xltrcode;

// The walk state block.
constexpr le::Field wsUsed{0, 2};
constexpr le::Field wsCapacity{2, 2};
constexpr le::Field wsRowSize{4, 2};
constexpr le::Field wsRows{6, 2};
constexpr le::Field wsFlags{8, 2};
constexpr le::Field wsPackedSize{10, 2};
constexpr std::size_t kWalkStateSize = 12;
static_assert(wsPackedSize.end() == kWalkStateSize);

constexpr WORD kResent = 0x0001;     // the current step has been sent a second time
constexpr WORD kFirstStep = 0x0002;  // the step in flight is the pass's first (lowered for bounded walks)
constexpr WORD kContinued = 0x0004;  // the pass continues a walk (its row count was nonzero at the start)

// Packed-row field forms.
constexpr WORD kFormBytes = 0x20;
constexpr WORD kFormReversed = 0x21;
constexpr WORD kFormAddress = 0x22;

bool Bounded(WORD type) { return type == svctmpl::kWalkBounded || type == svctmpl::kWalkPackedBounded; }
bool Packed(WORD type) { return type == svctmpl::kWalkPacked || type == svctmpl::kWalkPackedBounded; }

// The walk state, read and written through its block.
struct WalkState {
  WORD used = 0, capacity = 0, row_size = 0, rows = 0, flags = 0, packed_size = 0;

  static bool Load(HGLOBAL h, WalkState* out) {
    win::GlobalLockGuard g(h);
    if (!g || g.size() < kWalkStateSize) return false;
    const BYTE* p = g.data();
    *out = WalkState{le::rd16(p, wsUsed.offset),  le::rd16(p, wsCapacity.offset), le::rd16(p, wsRowSize.offset),
                     le::rd16(p, wsRows.offset),  le::rd16(p, wsFlags.offset),    le::rd16(p, wsPackedSize.offset)};
    return true;
  }
  bool Store(HGLOBAL h) const {
    win::GlobalLockGuard g(h);
    if (!g || g.size() < kWalkStateSize) return false;
    BYTE* p = g.data();
    le::put(p, wsUsed, used);
    le::put(p, wsCapacity, capacity);
    le::put(p, wsRowSize, row_size);
    le::put(p, wsRows, rows);
    le::put(p, wsFlags, flags);
    le::put(p, wsPackedSize, packed_size);
    return true;
  }
};

// Everything a step of the walk needs, found again from the locked block.
struct Walk {
  SvcHeader hdr;
  std::size_t control = 0;       // the walk-control instruction
  std::size_t first_object = 0;  // the first object instruction
  std::size_t end_objects = 0;   // endobjects (packed walks) or the end instruction
  le::Bytes part;                // the request part
};

int FindWalk(Work& w, Walk* k) {
  if (int r = w.tmpl.Header(&k->hdr); r != c::kOk) return r;
  const SVCTMPL& t = w.tmpl;
  k->control = 0;
  for (std::size_t i = 1; t.At(i).kind != svctmpl::kEnd; ++i)
    if (t.At(i).kind == svctmpl::kWalkControl) {
      k->control = i;
      break;
    }
  if (!k->control) return c::kNoWalkControl;
  k->first_object = 0;
  std::size_t i = 1;
  for (; t.At(i).kind != svctmpl::kEnd && t.At(i).kind != svctmpl::kEndOfObjects; ++i)
    if (!k->first_object && t.At(i).IsObject()) k->first_object = i;
  k->end_objects = i;
  if (!k->first_object) return c::kNotObject;
  k->part = w.req->RequestPart(k->hdr.request_part);
  return c::kOk;
}

// The object instructions of the walk, front to back.
template <typename F>
int ForEachObject(const Walk& k, const SVCTMPL& t, F&& f) {
  for (std::size_t i = k.first_object; i < k.end_objects; i = t.NextAfterObject(i)) {
    if (!t.At(i).IsObject()) return c::kNotObject;
    if (int r = f(i); r != c::kOk) return r;
  }
  return c::kOk;
}

// The row-count field: it must be 1, 2 or 4 bytes and lie inside the request part.
int CheckCountField(const Walk& k, const SVCTMPL& t) {
  const SvcInstr wc = t.At(k.control);
  if (wc.size != 1 && wc.size != 2 && wc.size != 4) return c::kCountSize;
  if (!k.part.holds(wc.data_offset, wc.size)) return c::kFieldType;
  return c::kOk;
}

int WriteCount(const Walk& k, const SVCTMPL& t, WORD rows) {
  if (int r = CheckCountField(k, t); r != c::kOk) return r;
  const SvcInstr wc = t.At(k.control);
  if (wc.size == 1 && rows > 0xFF) return c::kCountFit;
  le::wrn(k.part.data, wc.data_offset, wc.size, rows);
  return c::kOk;
}

// ---- Bounds ------------------------------------------------------------------------

// The index and bound instructions of the table object at i, paired in order.
int BoundCheck(const SVCTMPL& t, std::size_t i, le::Bytes part, bool* past) {
  *past = false;
  std::vector<SvcInstr> idx, bnd;
  for (std::size_t j = i + 1; j < t.count(); ++j) {
    const SvcInstr in = t.At(j);
    if (in.kind == svctmpl::kIndex) idx.push_back(in);
    else if (in.kind == svctmpl::kBound) bnd.push_back(in);
    else if (in.kind != svctmpl::kLength) break;
  }
  const std::size_t n = std::min(idx.size(), bnd.size());
  for (std::size_t q = 0; q < n; ++q) {
    const SvcInstr& ix = idx[q];
    const std::size_t a = ix.data_offset, b = bnd[q].data_offset, size = ix.size;
    int cmp = 0;
    switch (ix.type) {
      case fieldcodec::ftype::kInteger:
      case fieldcodec::ftype::kInteger7:
      case fieldcodec::ftype::kCounter:
      case fieldcodec::ftype::kTimeTicks: {
        if ((size != 1 && size != 2 && size != 4) || !part.holds(a, size) || !part.holds(b, size)) return c::kFieldType;
        const DWORD x = le::rdn(part.data, a, size), y = le::rdn(part.data, b, size);
        cmp = x < y ? -1 : x > y ? 1 : 0;
        break;
      }
      case fieldcodec::ftype::kOctets:
      case fieldcodec::ftype::kOctets6: {
        const std::size_t len = ix.type == fieldcodec::ftype::kOctets6 ? 6 : size;
        if (!part.holds(a, len) || !part.holds(b, len)) return c::kFieldType;
        const int m = len ? std::memcmp(part.data + a, part.data + b, len) : 0;
        cmp = m < 0 ? -1 : m > 0 ? 1 : 0;
        break;
      }
      case fieldcodec::ftype::kNetAddr:
      case fieldcodec::ftype::kAddrBody: {
        if (!part.holds(a, xltrreq::kNetAddrSize) || !part.holds(b, xltrreq::kNetAddrSize)) return c::kFieldType;
        NETADDR x = corvan::ReadAddr(part.data, a), y = corvan::ReadAddr(part.data, b);
        for (NETADDR* z : {&x, &y})
          if (z->bytes[0] != xltrreq::kAddrIp && z->bytes[0] != xltrreq::kAddrIpx) z->bytes[0] = xltrreq::kAddrIp;
        cmp = iCompareAddr(&x, &y);
        break;
      }
      case fieldcodec::ftype::kCounted:
      case fieldcodec::ftype::kCounted20: {
        if (!part.holds(a, 1) || !part.holds(b, 1)) return c::kFieldType;
        const std::size_t len = 1u + part.data[a];
        if (!part.holds(a, len) || !part.holds(b, len)) return c::kFieldType;
        const int m = std::memcmp(part.data + a, part.data + b, len);
        cmp = m < 0 ? -1 : m > 0 ? 1 : 0;
        break;
      }
      default:
        return c::kTagMismatch;
    }
    if (cmp > 0) {
      *past = true;
      return c::kOk;
    }
  }
  return c::kOk;
}

// The instance lowered by one: the last sub-identifier minus 1, or removed when 0.
void Lower(snmp::Oid* oid, std::size_t base) {
  if (oid->size() <= base) return;
  const std::uint32_t last = (*oid)[oid->size() - 1];
  if (last == 0) {
    oid->truncate(oid->size() - 1);
  } else {
    oid->truncate(oid->size() - 1);
    oid->push_back(last - 1);
  }
}

// The OID a step asks for at object i: the template OID and the instance
// from the index fields, lowered on a bounded walk's first step.
int StepOid(const SVCTMPL& t, std::size_t i, fieldcodec::InstanceContext* cx, bool lowered, snmp::Oid* oid) {
  snmp::Oid inst;
  if (int r = fieldcodec::ObjectOid(t, i, cx, oid, &inst); r != c::kOk) return r;
  if (lowered && t.At(i).kind == svctmpl::kTable) Lower(oid, oid->size() - inst.size());
  return c::kOk;
}

fieldcodec::InstanceContext Context(const Work& w, const Walk& k) {
  fieldcodec::InstanceContext cx;
  cx.request_part = k.part;
  cx.inline_template = w.req->HasInlineTemplate();
  cx.unbounded_walk = k.hdr.request_type == svctmpl::kWalk;
  return cx;
}

// Builds and sends one step under a new request-id; the slot takes the id
// and a fresh countdown.
int SendStep(Work& w, const Walk& k, Slot* slot, bool lowered) {
  State& s = S();
  s.dest = corvan::ReadAddr(w.p, xltrreq::addrDest.offset);
  s.dest_type = s.dest.bytes[0];
  const DWORD id = dwNextRequestId();
  if (s.builder.Start(snmp::PduType::GetNextRequest, w.req->Community(), id, k.hdr.bindings) != snmp::Err::Ok)
    return c::kCreate;
  fieldcodec::InstanceContext cx = Context(w, k);
  const SVCTMPL& t = w.tmpl;
  int r = ForEachObject(k, t, [&](std::size_t i) {
    snmp::Oid oid;
    if (int e = StepOid(t, i, &cx, lowered, &oid); e != c::kOk) return e;
    return s.builder.AddNull(oid) == snmp::Err::Ok ? c::kOk : c::kAddBinding;
  });
  if (r != c::kOk) return r;
  std::size_t written = 0;
  if (s.builder.Encode(std::span<BYTE>(s.tx), &written) != snmp::Err::Ok) return c::kEncode;
  if (int e = SendBytes(w, id, std::span<const BYTE>(s.tx.data(), written)); e != c::kOk) return e;
  slot->owner = w.req->OwnerKey();
  slot->request_id = id;
  slot->block = w.block;
  slot->countdown = Countdown(w.req->Timeout(), w.req->Link() == xltrreq::kLinkSerial);
  return c::kOk;
}

// a > b, sub-identifier by sub-identifier (a longer OID with b as its
// prefix is greater).
bool Greater(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
  return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
}

// The walk moves on: every object's next step (from the index fields now)
// asks past what this step asked. When the step is the first of a
// continuation (`continuation`), a bounded walk asks from the lowered
// instance, which may ask again for the OID of this step (it repeats the
// last row of the pass), never for one before it.
int MovesOn(Work& w, const Walk& k, const std::vector<snmp::Oid>& asked, bool continuation) {
  fieldcodec::InstanceContext cx = Context(w, k);
  const SVCTMPL& t = w.tmpl;
  const bool lowered = continuation && Bounded(k.hdr.request_type);
  std::size_t q = 0;
  return ForEachObject(k, t, [&](std::size_t i) {
    snmp::Oid next;
    if (int e = StepOid(t, i, &cx, lowered, &next); e != c::kOk) return e;
    if (q >= asked.size()) return c::kNotIncreasing;
    const snmp::Oid& before = asked[q++];
    if (Greater(next.span(), before.span())) return c::kOk;
    const bool same = std::ranges::equal(next.span(), before.span());
    return lowered && same ? c::kOk : c::kNotIncreasing;
  });
}

// The data area of the locked block: inline, or the separate data block.
int LockData(Work& w, const Walk& k) {
  if (const HGLOBAL hd = w.req->DataHandle()) {
    BYTE* d = static_cast<BYTE*>(GlobalLock(hd));
    if (!d) return c::kLockFailed;
    w.data_locked = hd;
    w.data = le::Bytes{d, std::min<std::size_t>(GlobalSize(hd), w.req->DataSize())};
  } else {
    w.data = w.req->InlineDataArea(k.hdr.request_part);
  }
  return c::kOk;
}

// The bytes the data area really has: the separate data block's size, or
// what the block holds behind the request part.
std::size_t DataAreaSize(const Work& w, const Walk& k) {
  if (const HGLOBAL hd = w.req->DataHandle()) return GlobalSize(hd);
  const std::size_t at = w.req->HeaderSize() + k.hdr.request_part;
  return w.req->size() > at ? w.req->size() - at : 0;
}

// Ends the walk: the row count written, the walk state and the slot freed,
// the block handed back with the status of `result`.
void EndWalk(Work& w, const Walk& k, Slot& slot, const WalkState& ws, int result, bool success) {
  const int count = WriteCount(k, w.tmpl, ws.rows);
  FreeSlot(slot);
  int status = result;
  if (success || count != c::kOk) status = count != c::kOk ? count : c::kOk;
  HandBack(w, status);
}

// ---- Packed rows ---------------------------------------------------------------------

// Copies a packed field by its form into `dst` (size bytes there); for an
// address form into a row, a NETADDR is written; into an index field, the
// body goes behind the type byte that is left as it is.
int CopyForm(const SvcInstr& f, std::span<const BYTE> packed, BYTE* dst, std::size_t dst_size, bool into_index) {
  const std::size_t at = f.extra1, len = f.extra2;
  if (at + len > packed.size()) return c::kFieldType;
  const BYTE* src = packed.data() + at;
  switch (f.type) {
    case kFormBytes:
      if (len > dst_size) return c::kFieldType;
      std::memcpy(dst, src, len);
      return c::kOk;
    case kFormReversed:
      if (len < 1 || len > 4) return c::kIntSize;
      if (len > dst_size) return c::kFieldType;
      for (std::size_t q = 0; q < len; ++q) dst[q] = src[len - 1 - q];
      return c::kOk;
    case kFormAddress:
      if (len != 4 && len != 10) return c::kRequestType;
      if (1 + len > dst_size) return c::kFieldType;
      if (!into_index) dst[0] = len == 4 ? xltrreq::kAddrIp : xltrreq::kAddrIpx;
      std::memcpy(dst + 1, src, len);
      return c::kOk;
    default:
      return c::kIndexType;
  }
}

// The bytes a packed field takes in a row or index field.
std::size_t FormSize(const SvcInstr& f) { return f.type == kFormAddress ? 1u + f.extra2 : f.extra2; }

}  // namespace

// ---- Entries --------------------------------------------------------------------------

int StartWalk(Work& w, Slot* slot) {
  Walk k;
  if (int r = FindWalk(w, &k); r != c::kOk) return r;
  const SVCTMPL& t0 = w.tmpl;
  const SvcInstr wc = t0.At(k.control);
  WalkState ws;
  ws.row_size = wc.extra1;
  ws.packed_size = Packed(k.hdr.request_type) ? wc.extra2 : 0;
  ws.capacity = w.req->DataSize();
  // A rows area that holds no row (the first row would be written past it),
  // and a bounded walk whose area holds one row (every continuation would
  // repeat that row and never end), are refused before anything is written.
  const std::size_t need = Bounded(k.hdr.request_type) ? 2u : 1u;
  if (ws.row_size == 0 || ws.capacity < need * ws.row_size || (Packed(k.hdr.request_type) && ws.packed_size == 0))
    return c::kWalkArea;
  if (int r = CheckCountField(k, t0); r != c::kOk) return r;
  if (le::rdn(k.part.data, wc.data_offset, wc.size) != 0) ws.flags |= kContinued;

  // A block without a data area is replaced by one with room for the rows.
  if (!w.req->HasData()) {
    const HGLOBAL old = w.block;
    const std::size_t part = k.hdr.request_part;
    w.Release();
    HGLOBAL fresh;
    if (int r = xltrreq::ReplaceForData(old, part, &fresh); r != c::kOk) {
      w.Lock(old);
      return r;
    }
    if (!w.Lock(fresh)) return c::kLockFailed;
    if (int r = w.FindTemplate(); r != c::kOk) return r;
    if (int r = FindWalk(w, &k); r != c::kOk) return r;
  }
  // The rows go into the data area, whose size is what the block really
  // holds: a cbData beyond it is refused before anything is written.
  if (DataAreaSize(w, k) < ws.capacity) return c::kWalkArea;
  // An unbounded walk writes the counts of text indexes into the template:
  // the template library's shared one gets a private copy first.
  if (k.hdr.request_type == svctmpl::kWalk && !w.req->HasInlineTemplate() && !w.tmpl.locked) {
    bool writes = false;
    for (std::size_t i = k.first_object; i < w.tmpl.count() && w.tmpl.At(i).kind != svctmpl::kEnd; ++i)
      if (w.tmpl.At(i).kind == svctmpl::kIndex && w.tmpl.At(i).type == fieldcodec::ftype::kText) writes = true;
    if (writes) {
      if (!w.req->IsShort()) return c::kSharedTemplate;
      if (int r = OwnTemplate(w, 0); r != c::kOk) return r;
      if (int r = FindWalk(w, &k); r != c::kOk) return r;
    }
  }
  // The start instance against the bound.
  if (Bounded(k.hdr.request_type)) {
    const SVCTMPL& t = w.tmpl;
    int r = ForEachObject(k, t, [&](std::size_t i) {
      if (t.At(i).kind != svctmpl::kTable) return c::kOk;
      bool past = false;
      if (int e = BoundCheck(t, i, k.part, &past); e != c::kOk) return e;
      return past ? c::kPastBound : c::kOk;
    });
    if (r != c::kOk) return r;
  }

  const HGLOBAL state = GlobalAlloc(xltrreq::kBlockFlags, kWalkStateSize);
  if (!state) return c::kNoMemory;
  ws.used = 0;
  ws.rows = 0;
  ws.flags |= kFirstStep;
  if (!ws.Store(state)) {
    GlobalFree(state);
    return c::kLockFailed;
  }
  Slot taken;
  if (int r = SendStep(w, k, &taken, Bounded(k.hdr.request_type)); r != c::kOk) {
    GlobalFree(state);
    return r;
  }
  taken.walk = state;
  *slot = taken;
  return c::kOk;
}

void WalkResponse(Work& w, Slot& slot, const snmp::Message& m) {
  Walk k;
  WalkState ws;
  if (!WalkState::Load(slot.walk, &ws)) {
    FreeSlot(slot);
    return HandBack(w, c::kLockFailed);
  }
  auto end = [&](int result, bool success) { EndWalk(w, k, slot, ws, result, success); };
  if (int r = w.FindTemplate(); r != c::kOk) return end(r, false);
  if (int r = FindWalk(w, &k); r != c::kOk) return end(r, false);
  const bool lowered = (ws.flags & kFirstStep) && Bounded(k.hdr.request_type);
  const bool continued = (ws.flags & kContinued) != 0;
  ws.flags = static_cast<WORD>(ws.flags & ~(kResent | kFirstStep));

  if (m.error_status != snmp::errstat::kNoError) {
    w.req->SetErrIndex(static_cast<BYTE>(m.error_index & 0xFF));
    if (m.error_status == snmp::errstat::kNoSuchName && (ws.rows > 0 || continued))
      return end(c::kOk, true);  // the agent's view ends here
    const int e = m.error_status >= snmp::errstat::kTooBig && m.error_status <= snmp::errstat::kGenErr
                      ? -(xltrstatus::kAgentError + m.error_status)
                      : -xltrstatus::kGenErr;
    return end(e, false);
  }
  if (int r = LockData(w, k); r != c::kOk) return end(r, false);
  if (w.data.size < ws.capacity) return end(c::kWalkArea, false);
  const SVCTMPL& t = w.tmpl;
  if (m.bindings().size() != k.hdr.bindings || m.bindings().size() != t.ObjectCount())
    return end(c::kInstanceDiffers, false);

  // The OIDs this step asked for, before the index fields change.
  std::vector<snmp::Oid> asked, base;
  {
    fieldcodec::InstanceContext cx = Context(w, k);
    int r = ForEachObject(k, t, [&](std::size_t i) {
      snmp::Oid oid, tmpl_oid;
      if (int e = StepOid(t, i, &cx, lowered, &oid); e != c::kOk) return e;
      if (!t.ReadOid(t.At(i).oid_offset, &tmpl_oid)) return c::kAddBinding;
      asked.push_back(oid);
      base.push_back(tmpl_oid);
      return c::kOk;
    });
    if (r != c::kOk) return end(r, false);
  }
  // A binding's OID: outside its object ends the walk (the table is done);
  // inside, it must lie past the OID asked for, else the agent does not move
  // on and the walk would loop: a failure of its own, not the table's end.
  auto check = [&](std::size_t q, const snmp::VarBind& b) {
    const snmp::Oid& o = base[q];
    if (b.name.size() < o.size()) return c::kOutsideObject;
    for (std::size_t x = 0; x < o.size(); ++x)
      if (b.name[x] != o[x]) return c::kOutsideObject;
    return Greater(b.name, asked[q].span()) ? c::kOk : c::kNotIncreasing;
  };
  auto finish = [&](int r) { return r == c::kOutsideObject ? end(r, true) : end(r, false); };

  const bool bounded = Bounded(k.hdr.request_type);
  if (!Packed(k.hdr.request_type)) {
    if (ws.used + ws.row_size > ws.capacity) return end(c::kWalkFull, false);
    const le::Bytes row{w.data.data + ws.used, std::min<std::size_t>(ws.row_size, w.data.size - ws.used)};
    std::size_t q = 0;
    for (std::size_t i = k.first_object; i < k.end_objects; i = t.NextAfterObject(i), ++q) {
      const SvcInstr in = t.At(i);
      if (!in.IsObject()) return end(c::kNotObject, false);
      const snmp::VarBind& b = m.bindings()[q];
      if (int r = check(q, b); r != c::kOk) return finish(r);
      if (!fieldcodec::TagMatches(in.type, b.value.tag, false)) return end(c::kTagMismatch, false);
      if (in.kind == svctmpl::kTable) {
        const auto sub = b.name.subspan(base[q].size());
        std::size_t taken = 0;
        if (int r = fieldcodec::DecodeInstance(t, i, sub, k.part, k.hdr.request_type == svctmpl::kWalk, 0, &taken);
            r != c::kOk)
          return end(r, false);
        // Sub-identifiers beyond the index fields: the row cannot be stored.
        if (taken != sub.size()) return end(c::kInstanceLong, false);
        if (bounded) {
          bool past = false;
          if (int r = BoundCheck(t, i, k.part, &past); r != c::kOk) return end(r, false);
          if (past) return end(c::kOk, true);
        }
      }
      if (int r = fieldcodec::DecodeValue(in, t.LengthOf(i), b.value, row); r < 0) return end(r, false);
    }
    ws.rows = static_cast<WORD>(ws.rows + 1);
    ws.used = static_cast<WORD>(ws.used + ws.row_size);
  } else {
    // The packed-row field instructions: from endobjects to the end.
    std::vector<SvcInstr> fields;
    for (std::size_t i = k.end_objects; t.At(i).kind != svctmpl::kEnd; ++i) fields.push_back(t.At(i));
    std::size_t q = 0;
    for (std::size_t i = k.first_object; i < k.end_objects; i = t.NextAfterObject(i), ++q) {
      const SvcInstr in = t.At(i);
      if (!in.IsObject()) return end(c::kNotObject, false);
      const snmp::VarBind& b = m.bindings()[q];
      if (int r = check(q, b); r != c::kOk) return finish(r);
      if (b.value.tag != snmp::tag::kOctetString) return end(c::kNotOctets, false);
      std::vector<SvcInstr> idx;
      for (std::size_t j = i + 1; j < t.count() && (t.At(j).kind == svctmpl::kIndex || t.At(j).kind == svctmpl::kBound ||
                                                    t.At(j).kind == svctmpl::kLength);
           ++j)
        if (t.At(j).kind == svctmpl::kIndex) idx.push_back(t.At(j));
      const std::span<const BYTE> v = b.value.bytes;
      const std::size_t n = v.size() / ws.packed_size;
      for (std::size_t r = 0; r < n; ++r) {
        const auto packed = v.subspan(r * ws.packed_size, ws.packed_size);
        // The index fields as they were: a row that does not fit leaves the
        // last stored row's keys there, for the continuation to ask from.
        const std::vector<BYTE> saved(k.part.data, k.part.data + k.part.size);
        std::size_t key = 0;
        for (const SvcInstr& f : fields) {
          if (f.oid_offset == 0 || in.kind != svctmpl::kTable) continue;
          if (key >= idx.size()) break;
          const SvcInstr& ix = idx[key++];
          if (!k.part.holds(ix.data_offset, std::max<std::size_t>(ix.size, FormSize(f)))) return end(c::kFieldType, false);
          BYTE* dst = k.part.data + ix.data_offset;
          if (f.type == kFormReversed && ix.size > f.extra2) std::memset(dst, 0, ix.size);
          if (int e = CopyForm(f, packed, dst, std::max<std::size_t>(ix.size, FormSize(f)), true); e != c::kOk)
            return end(e, false);
        }
        if (bounded && in.kind == svctmpl::kTable) {
          bool past = false;
          if (int e = BoundCheck(t, i, k.part, &past); e != c::kOk) return end(e, false);
          if (past) {
            ws.rows = static_cast<WORD>(ws.rows + r);
            return end(c::kOk, true);
          }
        }
        if ((r + 1) * ws.row_size + ws.used > ws.capacity) {
          std::copy(saved.begin(), saved.end(), k.part.data);
          ws.rows = static_cast<WORD>(ws.rows + r);
          if (int e = MovesOn(w, k, asked, true); e != c::kOk) return end(e, false);
          return end(c::kWalkFull, false);
        }
        BYTE* row = w.data.data + ws.used + r * ws.row_size;
        for (const SvcInstr& f : fields) {
          if (f.size == 0) continue;
          const std::size_t need = FormSize(f);
          if (f.data_offset + need > ws.row_size) return end(c::kFieldType, false);
          if (f.type == kFormReversed && f.size > f.extra2 && f.data_offset + f.size <= ws.row_size)
            std::memset(row + f.data_offset, 0, f.size);
          if (int e = CopyForm(f, packed, row + f.data_offset, ws.row_size - f.data_offset, false); e != c::kOk) {
            ws.rows = static_cast<WORD>(ws.rows + r);
            return end(e, false);
          }
        }
      }
      ws.rows = static_cast<WORD>(ws.rows + n);
      ws.used = static_cast<WORD>(ws.used + n * ws.row_size);
      if (v.size() % ws.packed_size != 0) return end(c::kValueCut, false);
    }
  }

  // The next step, from the instance now in the index fields: now, or as
  // the first step of the continuation when the rows area is full. Either
  // way it must ask past this step.
  const bool full = ws.used + ws.row_size > ws.capacity;
  if (int r = MovesOn(w, k, asked, full); r != c::kOk) return end(r, false);
  if (full) return end(c::kWalkFull, false);
  if (int r = SendStep(w, k, &slot, false); r != c::kOk) return end(r, false);
  if (!ws.Store(slot.walk)) return end(c::kLockFailed, false);
  w.Release();
}

void WalkTimeout(Work& w, Slot& slot) {
  Walk k;
  WalkState ws;
  CancelSend(slot, w.req->Link(), w.req->DestType());
  if (!WalkState::Load(slot.walk, &ws)) {
    FreeSlot(slot);
    return HandBack(w, c::kTimeout);
  }
  auto end = [&](int result) { EndWalk(w, k, slot, ws, result, false); };
  if (int r = w.FindTemplate(); r != c::kOk) return end(r);
  if (int r = FindWalk(w, &k); r != c::kOk) return end(r);
  if (ws.flags & kResent) return end(c::kTimeout);
  ws.flags |= kResent;
  // The same request again: a bounded walk's first step asks from the
  // lowered instance again, so the lower bound's row is not lost.
  const bool lowered = (ws.flags & kFirstStep) && Bounded(k.hdr.request_type);
  if (SendStep(w, k, &slot, lowered) != c::kOk) return end(c::kTimeout);
  if (!ws.Store(slot.walk)) return end(c::kLockFailed);
  w.Release();
}

void WalkSendRefused(Work& w, Slot& slot) {
  Walk k;
  WalkState ws;
  if (!WalkState::Load(slot.walk, &ws)) {
    FreeSlot(slot);
    return HandBack(w, c::kSendRefused);
  }
  auto end = [&](int result) { EndWalk(w, k, slot, ws, result, false); };
  if (int r = w.FindTemplate(); r != c::kOk) return end(r);
  if (int r = FindWalk(w, &k); r != c::kOk) return end(r);
  // A step sent again after its time-out that cannot go: the time-out ends it.
  end(ws.flags & kResent ? c::kTimeout : c::kSendRefused);
}

}  // namespace xltr
