// The receiving half of the translator: a datagram from a transport is
// decoded, a GetResponse is matched to its request slot by request-id,
// checked against the request's template and written into the request
// block, which goes back to its owner. A get-next reply rewrites the
// template it ran on so that the same block asks for the following objects.
// Trap messages are handed to HandleTrap. Runs under the busy state 3.
#include <algorithm>
#include <cstring>

#include "snmp/fieldcodec.h"
#include "snmp/xltr.h"
#include "snmp/xltrstate.h"

namespace xltr {

namespace {

namespace c = xltrcode;

// The sizes a get-next reply's values take in its new data block.
constexpr std::size_t kGetNextBase = 100;
constexpr std::size_t kMaxGetNextOctets = 1440;

bool IsWalk(WORD type) { return type >= svctmpl::kWalk && type <= svctmpl::kWalkPackedBounded; }

// The status of an agent's error-status: 50 + 1..5; anything else the agent
// sends is taken as genErr, so no value of its choosing can read as success,
// "rows area full" or "busy".
int AgentErrorCode(std::int32_t error_status) {
  if (error_status >= snmp::errstat::kTooBig && error_status <= snmp::errstat::kGenErr)
    return -(xltrstatus::kAgentError + error_status);
  return -xltrstatus::kGenErr;
}

// A binding's OID against an object: `oid` is the template OID followed by
// the expected instance `inst`.
int CheckBinding(const snmp::VarBind& b, const SvcInstr& in, const snmp::Oid& oid, const snmp::Oid& inst) {
  if (!fieldcodec::TagMatches(in.type, b.value.tag, true)) return c::kTagMismatch;
  const std::size_t base = oid.size() - inst.size();
  if (b.name.size() < base) return c::kOidShort;
  if (b.name.size() - base != inst.size()) return c::kInstanceDiffers;
  for (std::size_t k = 0; k < base; ++k)
    if (b.name[k] != oid[k]) return c::kOutsideObject;  // template sub-identifiers are 16-bit
  for (std::size_t k = 0; k < inst.size(); ++k)
    if (b.name[base + k] != inst[k]) return c::kInstanceDiffers;
  return c::kOk;
}

// The get: each binding into the field of its object instruction.
int DecodeGet(Work& w, const SvcHeader& hdr, std::size_t cursor, const snmp::Message& m) {
  fieldcodec::InstanceContext cx;
  cx.request_part = w.req->RequestPart(hdr.request_part);
  cx.inline_template = w.req->HasInlineTemplate();
  const SVCTMPL& t = w.tmpl;
  std::size_t i = cursor;
  for (const snmp::VarBind& b : m.bindings()) {
    const SvcInstr in = t.At(i);
    if (!in.IsObject()) return c::kNotObject;
    snmp::Oid oid, inst;
    if (int r = fieldcodec::ObjectOid(t, i, &cx, &oid, &inst); r != c::kOk) return r;
    if (int r = CheckBinding(b, in, oid, inst); r != c::kOk) return r;
    if (int r = fieldcodec::DecodeValue(in, t.LengthOf(i), b.value, w.data); r < 0) return r;
    i = t.NextAfterObject(i);
  }
  // A response that leaves requested objects out has not answered them.
  if (t.At(i).IsObject()) return c::kInstanceDiffers;
  return c::kOk;
}

}  // namespace

// Gives a short-form block its own copy of a library template (a get-next
// rewrites the template it ran on; the library's is shared by every request
// of its service). The copy goes into hTemplate; room behind the OIDs takes
// the longer OIDs of the reply.
int OwnTemplate(Work& w, std::size_t bindings) {
  const SVCTMPL& t = w.tmpl;
  const bool one_image = t.oids.data == t.code.data;
  const std::size_t code = one_image ? 0 : t.code.size;
  const std::size_t image = one_image ? std::max(t.code.size, t.oids.size) : code + t.oids.size;
  const std::size_t size = image + bindings * (2 + 2 * snmp::kMaxOidLen);
  if (code + t.oids.size > 0xFFFF) return c::kOidFit;
  const HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(std::min<std::size_t>(size, 0xFFFF)));
  if (!h) return c::kNoMemory;
  BYTE* q = static_cast<BYTE*>(GlobalLock(h));
  if (!q) {
    GlobalFree(h);
    return c::kLockFailed;
  }
  if (one_image) {
    std::memcpy(q, t.code.data, std::max(t.code.size, t.oids.size));
  } else {
    // Instructions first, then the OIDs; object OID offsets move by the
    // instructions' size.
    std::memcpy(q, t.code.data, t.code.size);
    std::memcpy(q + code, t.oids.data, t.oids.size);
    SVCTMPL copy{le::Bytes{q, code}, le::Bytes{q, image}, HGLOBAL{}};
    for (std::size_t i = 0; i < copy.count() && copy.At(i).kind != svctmpl::kEnd; ++i)
      if (copy.At(i).IsObject()) copy.Set(i, svctmpl::oidOffset, static_cast<WORD>(copy.At(i).oid_offset + code));
  }
  GlobalUnlock(h);
  w.ReleaseTemplate();
  w.req->SetTemplateHandle(h);
  return w.FindTemplate();
}

namespace {

// The get-next: the reply describes what came back. The values go into a
// new data block in hData, each object instruction is rewritten to describe
// its value, and its OID becomes the returned one.
int DecodeGetNext(Work& w, std::size_t cursor, const snmp::Message& m) {
  if (!w.req->HasInlineTemplate() && !w.tmpl.locked) {
    if (!w.req->IsShort()) return c::kSharedTemplate;
    if (int r = OwnTemplate(w, m.bindings().size()); r != c::kOk) return r;
  }
  std::size_t size = kGetNextBase;
  for (const snmp::VarBind& b : m.bindings()) {
    switch (b.value.tag) {
      case snmp::tag::kInteger:
      case snmp::tag::kCounter:
      case snmp::tag::kGauge:
      case snmp::tag::kTimeTicks: size += 4; break;
      case snmp::tag::kOctetString:
      case snmp::tag::kOpaque: size += 3 + b.value.bytes.size(); break;
      case snmp::tag::kOid: size += 2 + 2 * b.value.oid.size(); break;
      case snmp::tag::kIpAddress: size += xltrreq::kNetAddrSize; break;
      default: break;
    }
  }
  const HGLOBAL nd = size <= kGlobalMaxBlock ? GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(size)) : HGLOBAL{};
  if (!nd) return c::kNoMemory;
  if (const HGLOBAL old = w.req->DataHandle()) GlobalFree(old);
  w.req->SetDataHandle(nd);
  win::GlobalLockGuard lock(nd);
  if (!lock) return c::kLockFailed;
  BYTE* d = lock.data();

  const SVCTMPL& t = w.tmpl;
  std::size_t i = cursor;
  while (t.At(i).kind != svctmpl::kEnd && !t.At(i).IsObject()) ++i;
  std::size_t oid_at = t.At(i).oid_offset;
  std::size_t data_at = 0;
  auto bind = m.bindings().begin();
  for (; bind != m.bindings().end() && t.At(i).kind != svctmpl::kEnd; ++i) {
    SvcInstr in = t.At(i);
    if (!in.IsObject()) continue;
    const snmp::VarBind& b = *bind++;
    // The OID, as 16-bit sub-identifiers, where the template keeps its OIDs.
    const std::size_t need = 2 + 2 * b.name.size();
    if (!t.oids.holds(oid_at, need) || oid_at > 0xFFFF) return c::kOidFit;
    le::wr16(t.oids.data, oid_at, static_cast<WORD>(b.name.size()));
    for (std::size_t k = 0; k < b.name.size(); ++k)
      le::wr16(t.oids.data, oid_at + 2 + 2 * k, static_cast<WORD>(b.name[k] & 0xFFFF));
    t.Set(i, svctmpl::oidOffset, static_cast<WORD>(oid_at));
    oid_at += need;
    // The value, and the field that describes it.
    const snmp::Value& v = b.value;
    WORD type = in.type, field = in.size;
    std::size_t advance = 0;
    switch (v.tag) {
      case snmp::tag::kInteger:
      case snmp::tag::kCounter:
      case snmp::tag::kGauge:
      case snmp::tag::kTimeTicks:
        type = v.tag == snmp::tag::kInteger ? fieldcodec::ftype::kInteger
               : v.tag == snmp::tag::kCounter ? fieldcodec::ftype::kCounter
               : v.tag == snmp::tag::kGauge   ? fieldcodec::ftype::kGauge
                                              : fieldcodec::ftype::kTimeTicks;
        le::wr32(d, data_at, static_cast<DWORD>(v.num));
        field = 4;
        advance = 4;
        break;
      case snmp::tag::kOctetString:
      case snmp::tag::kOpaque:
        if (v.bytes.size() >= kMaxGetNextOctets) return c::kValueCut;
        type = v.tag == snmp::tag::kOpaque ? fieldcodec::ftype::kOpaque : fieldcodec::ftype::kOctets;
        le::wr16(d, data_at, static_cast<WORD>(v.bytes.size()));
        if (!v.bytes.empty()) std::memcpy(d + data_at + 2, v.bytes.data(), v.bytes.size());
        d[data_at + 2 + v.bytes.size()] = 0;
        field = static_cast<WORD>(v.bytes.size() + 3);
        advance = v.bytes.size() + 3;
        break;
      case snmp::tag::kOid:
        type = fieldcodec::ftype::kOid16;
        le::wr16(d, data_at, static_cast<WORD>(v.oid.size()));
        for (std::size_t k = 0; k < v.oid.size(); ++k)
          le::wr16(d, data_at + 2 + 2 * k, static_cast<WORD>(v.oid[k] & 0xFFFF));
        field = 4;
        advance = 2 + 2 * v.oid.size();
        break;
      case snmp::tag::kIpAddress: {
        type = fieldcodec::ftype::kNetAddr;
        const std::size_t n = std::min<std::size_t>(v.bytes.size(), xltrreq::kNetAddrSize - 1);
        d[data_at] = v.bytes.size() == 4 ? xltrreq::kAddrIp : xltrreq::kAddrIpx;
        if (n) std::memcpy(d + data_at + 1, v.bytes.data(), n);
        field = static_cast<WORD>(n);
        advance = xltrreq::kNetAddrSize;
        break;
      }
      default:
        continue;  // the field stays as it was, nothing written
    }
    t.Set(i, svctmpl::type, type);
    t.Set(i, svctmpl::dataOffset, static_cast<WORD>(data_at));
    t.Set(i, svctmpl::size, field);
    data_at += advance;
  }
  return c::kOk;
}

// A response whose slot was found and whose block is still its owner's.
void HandleMatched(Work& w, const snmp::Message& m) {
  if (int r = w.FindTemplate(); r != c::kOk) return HandBack(w, r);
  SvcHeader hdr;
  if (int r = w.tmpl.Header(&hdr); r != c::kOk) return HandBack(w, r);
  if (m.error_status != snmp::errstat::kNoError) {
    w.req->SetErrIndex(static_cast<BYTE>(m.error_index & 0xFF));
    return HandBack(w, AgentErrorCode(m.error_status));
  }
  if (hdr.request_type == svctmpl::kSet) return HandBack(w, c::kOk);
  if (IsWalk(hdr.request_type) || hdr.request_type == svctmpl::kSendTrap) return HandBack(w, c::kRequestType);

  std::size_t cursor = 1;
  if (w.tmpl.At(cursor).kind == svctmpl::kMarker) ++cursor;

  // The data area; a block without one is replaced by a larger block first.
  if (!w.req->HasData()) {
    const HGLOBAL old = w.block;
    w.Release();
    HGLOBAL fresh;
    if (int r = xltrreq::ReplaceForData(old, hdr.request_part, &fresh); r != c::kOk) {
      if (w.Lock(old)) return HandBack(w, r);
      return;
    }
    if (!w.Lock(fresh)) return;  // cannot happen: a new block locks
    if (int r = w.FindTemplate(); r != c::kOk) return HandBack(w, r);
    w.data = w.req->InlineDataArea(hdr.request_part);
  } else if (hdr.request_type != svctmpl::kGetNext) {
    if (const HGLOBAL hd = w.req->DataHandle()) {
      BYTE* d = static_cast<BYTE*>(GlobalLock(hd));
      if (!d) return HandBack(w, c::kLockFailed);
      w.data_locked = hd;
      w.data = le::Bytes{d, std::min<std::size_t>(GlobalSize(hd), w.req->DataSize())};
    } else {
      w.data = w.req->InlineDataArea(hdr.request_part);
    }
  }

  const int r = hdr.request_type == svctmpl::kGetNext ? DecodeGetNext(w, cursor, m) : DecodeGet(w, hdr, cursor, m);
  HandBack(w, r);
}

void HandleResponse(const snmp::Message& m) {
  State& s = S();
  Slot* slot = nullptr;
  for (Slot& x : s.slots)
    if (x.outstanding() && x.request_id == m.request_id) {
      slot = &x;
      break;
    }
  if (!slot) {
    ++s.unmatched;
    return;
  }
  Work w;
  if (!w.Lock(slot->block)) {
    ++s.unmatched;
    return;
  }
  if (w.req->OwnerKey() != slot->owner) {
    // The block changed hands: leave it alone.
    FreeSlot(*slot);
    w.Release();
    ++s.unmatched;
    return;
  }
  slot->countdown = 0;
  if (slot->walk) return WalkResponse(w, *slot, m);  // a walk keeps its slot
  FreeSlot(*slot);
  HandleMatched(w, m);
}

}  // namespace

void HandleDatagram(std::size_t n) {
  State& s = S();
  snmp::Message& m = s.message;
  // Only the bytes that arrived go to the decoder.
  if (m.Decode(std::span<const BYTE>(s.rx.data(), std::min(n, s.rx.size()))) != snmp::Err::Ok) return;
  switch (m.type) {
    case snmp::PduType::GetResponse: HandleResponse(m); break;
    case snmp::PduType::Trap: HandleTrap(m); break;
    default: ++s.other_pdus; break;
  }
}

}  // namespace xltr
