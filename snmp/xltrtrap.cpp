// Traps in the translator: an arriving SNMPv1 Trap message becomes a block
// for the trap window (looked up in the trap table, its bindings decoded
// through the trap's service template), and a send-trap request (type 8)
// becomes a Trap message sent once, without a slot or an answer awaited.
// HandleTrap is called by xltrrx.cpp for each decoded Trap message,
// SendTrap by xltrtx.cpp when a request's template says type 8. The table
// itself is locked and released by the start and shut-down (xltrwnd.cpp).
#include <algorithm>
#include <ctime>

#include "snmp/fieldcodec.h"
#include "snmp/xltr.h"
#include "snmp/xltrstate.h"
#include "snmp/xltrtrap.h"

namespace xltr {

namespace {

namespace c = xltrcode;
namespace t = xltrtrap;

struct TrapEntry {
  HGLOBAL tmpl;
  HGLOBAL desc;
};

// The OID block (count word, 16-bit sub-identifiers) equals `oid` or is a
// prefix of it. A block that does not lock or is shorter than its count
// matches nothing.
bool IsPrefixOf(HGLOBAL h, std::span<const std::uint32_t> oid) {
  if (!h) return false;
  win::GlobalLockGuard g(h);
  if (!g || g.size() < 2) return false;
  const std::size_t n = le::rd16(g.data(), 0);
  if (n > (g.size() - 2) / 2 || n > oid.size()) return false;
  for (std::size_t k = 0; k < n; ++k)
    if (le::rd16(g.data(), 2 + 2 * k) != oid[k]) return false;
  return true;
}

// The first list entry with the code; its handles only when both are set.
TrapEntry FindCode(HGLOBAL list, std::size_t count, std::int32_t code) {
  if (!list || code < 0 || code > 0xFFFF) return {};
  win::GlobalLockGuard g(list);
  if (!g) return {};
  count = std::min<std::size_t>(count, g.size() / t::kListEntry);
  for (std::size_t k = 0; k < count; ++k) {
    const BYTE* e = g.data() + k * t::kListEntry;
    if (le::get(e, t::lstCode) != static_cast<DWORD>(code)) continue;
    const HGLOBAL tmpl{static_cast<WORD>(le::get(e, t::lstTemplate))};
    const HGLOBAL desc{static_cast<WORD>(le::get(e, t::lstDesc))};
    if (tmpl && desc) return {tmpl, desc};
    return {};
  }
  return {};
}

// The table from its last entry to its first: the first whose enterprise
// OID is the looked-up one or a prefix of it decides.
TrapEntry Lookup(std::span<const std::uint32_t> oid, std::int32_t code) {
  State& s = S();
  if (!s.trap_table_locked) return {};
  win::GlobalLockGuard g(s.trap_table);
  if (!g || g.size() < t::kTableHeader) return {};
  const std::size_t n =
      std::min<std::size_t>(le::get(g.data(), t::tabCount), (g.size() - t::kTableHeader) / t::kTableEntry);
  for (std::size_t k = n; k-- > 0;) {
    const BYTE* e = g.data() + t::kTableHeader + k * t::kTableEntry;
    if (!IsPrefixOf(HGLOBAL{static_cast<WORD>(le::get(e, t::entOid))}, oid)) continue;
    return FindCode(HGLOBAL{static_cast<WORD>(le::get(e, t::entList))}, le::get(e, t::entListCount), code);
  }
  return {};
}

// The room the values of the template's objects take: the sum of their
// sizes, and at least as far as the furthest value or length field reaches
// (data offsets may leave gaps).
std::size_t ValueRoom(const SVCTMPL& tp) {
  std::size_t sum = 0, reach = 0;
  for (std::size_t i = 1; i < tp.count(); ++i) {
    const SvcInstr in = tp.At(i);
    if (in.kind == svctmpl::kEnd) break;
    if (in.IsObject()) sum += in.size;
    if (in.IsObject() || in.kind == svctmpl::kLength)
      reach = std::max<std::size_t>(reach, std::size_t{in.data_offset} + in.size);
  }
  return std::max(sum, reach);
}

// The bindings into the request part (instances) and the values area.
int DecodeBindings(const SVCTMPL& tp, const snmp::Message& m, le::Bytes part, le::Bytes values, BYTE addr_type) {
  std::size_t i = 1;
  for (const snmp::VarBind& b : m.bindings()) {
    const SvcInstr in = tp.At(i);
    if (!in.IsObject()) return c::kNotObject;
    snmp::Oid base;
    if (!tp.ReadOid(in.oid_offset, &base)) return c::kAddBinding;
    // An OID shorter than its object's has no instance to decode.
    if (b.name.size() < base.size()) return c::kOidShort;
    if (int r = fieldcodec::DecodeInstance(tp, i, b.name.subspan(base.size()), part, false, addr_type); r < 0)
      return r;
    SvcInstr val = in;
    if (val.type == fieldcodec::ftype::kAddrBody) val.type = fieldcodec::ftype::kNetAddr;
    if (!fieldcodec::TagMatches(val.type, b.value.tag, true)) return c::kTagMismatch;
    for (std::size_t k = 0; k < base.size(); ++k)
      if (b.name[k] != base[k]) return c::kOutsideObject;
    if (int r = fieldcodec::DecodeValue(val, tp.LengthOf(i), b.value, values); r < 0) return r;
    i = tp.NextAfterObject(i);
  }
  return c::kOk;
}

}  // namespace

void HandleTrap(const snmp::Message& m) {
  State& s = S();
  ++s.traps;
  // With traps off nothing would be posted: the block is not even made.
  if (!s.traps_on) return;

  const bool enterprise = m.trap.generic == snmp::generic::kEnterpriseSpecific;
  const TrapEntry found = enterprise ? Lookup(m.trap.enterprise, m.trap.specific)
                                     : Lookup(t::kGenericTrapsOid, m.trap.generic);
  int status = c::kOk;
  SVCTMPL tp{};
  SvcHeader hdr{};
  bool have = false;
  if (found.tmpl) {
    if (BYTE* q = static_cast<BYTE*>(GlobalLock(found.tmpl))) {
      const le::Bytes all{q, GlobalSize(found.tmpl)};
      tp = SVCTMPL{all, all, found.tmpl};
      have = true;
      if (int r = tp.Header(&hdr); r != c::kOk) {
        status = r;
        hdr = SvcHeader{};
      }
    } else {
      status = c::kLockFailed;
    }
  }
  auto release = [&] {
    if (have) ReleaseTemplate(&tp);
  };

  const std::size_t oid_n = m.trap.enterprise.size();  // at most kMaxOidLen
  const std::size_t record = t::kRecordBase + 2 * oid_n;
  const std::size_t room = have && status == c::kOk ? ValueRoom(tp) : 0;
  const std::size_t part = hdr.request_part;
  const std::size_t total = xltrreq::kShortHeader + part + record + room;
  if (record + room > 0xFFFF) return release();  // cbData cannot say it: dropped
  const HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(total));
  if (!h) return release();
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return release();
  }
  p[xltrreq::bFormat.offset] = xltrreq::kShortFormat;
  XLTRREQ req = *XLTRREQ::Over(p, total);
  req.SetReplyWindow(s.trap_window);
  req.SetTag(0);
  req.SetService(t::kTrapService);
  req.SetTemplateHandle(found.tmpl);
  req.SetVarDesc(found.desc);
  req.SetHasData(1);
  req.SetDataHandle(HGLOBAL{});
  req.SetDataOffset(static_cast<WORD>(part));
  req.SetDataSize(static_cast<WORD>(record + room));

  BYTE* rec = p + xltrreq::kShortHeader + part;
  le::put(rec, t::recSize, static_cast<DWORD>(record));
  NETADDR agent{};
  if (s.from_ipx) {
    agent.bytes[0] = xltrreq::kAddrIpx;
    std::copy(std::begin(s.ipx_source), std::end(s.ipx_source), agent.bytes + 1);
  } else {
    agent.bytes[0] = xltrreq::kAddrIp;
    std::copy(m.trap.agent_addr.begin(), m.trap.agent_addr.end(), agent.bytes + 1);
  }
  corvan::WriteAddr(rec, t::recAgent.offset, agent);
  le::put(rec, t::recGeneric, static_cast<DWORD>(m.trap.generic));
  le::put(rec, t::recSpecific, static_cast<DWORD>(m.trap.specific));
  le::put(rec, t::recTime, static_cast<DWORD>(std::time(nullptr)));
  le::put_text(rec, t::recCommunity, m.community_text());  // at most 25 characters
  le::put(rec, t::recOidCount, static_cast<DWORD>(oid_n));
  for (std::size_t k = 0; k < oid_n; ++k)
    le::wr16(rec, t::kRecordBase + 2 * k, static_cast<WORD>(m.trap.enterprise[k] & 0xFFFF));

  if (have && status == c::kOk && enterprise)
    status = DecodeBindings(tp, m, le::Bytes{p + xltrreq::kShortHeader, part}, le::Bytes{rec + record, room},
                            agent.bytes[0]);
  req.SetStatus(c::StatusOf(status));
  const bool keep = hdr.request_type != svctmpl::kWalk;
  release();
  GlobalUnlock(h);
  // A trap that is not posted is freed at once (also when the post fails:
  // nobody else would ever free it).
  if (!keep || !PostMessage(s.trap_window, WM_XLTR_TRAP, 0, MAKELPARAM(h.raw(), 0))) GlobalFree(h);
}

namespace {

// Steps 1 to 3 of sending: the message from the record and the request
// part's objects, encoded and sent once.
int SendTrapMessage(Work& w, const SvcHeader& hdr) {
  State& s = S();
  XLTRREQ& req = *w.req;
  const HGLOBAL hr = req.DataHandle();
  if (!hr) return c::kCreate;
  win::GlobalLockGuard g(hr);
  if (!g || g.size() < t::kRecordBase) return c::kCreate;
  const BYTE* rec = g.data();
  const std::size_t oid_n = le::get(rec, t::recOidCount);
  // The record must hold the OID that its count announces.
  if (oid_n > snmp::kMaxOidLen || t::kRecordBase + 2 * oid_n > g.size()) return c::kCreate;
  snmp::Oid enterprise;
  for (std::size_t k = 0; k < oid_n; ++k) enterprise.push_back(le::rd16(rec, t::kRecordBase + 2 * k));
  std::string_view community = le::get_text(rec, t::recCommunity);
  community = community.substr(0, t::kMaxCommunity);
  std::array<BYTE, 4> agent{};
  std::copy_n(rec + t::recAgent.offset + 1, agent.size(), agent.begin());
  const auto generic = static_cast<std::int32_t>(le::get(rec, t::recGeneric));
  const auto specific = static_cast<std::int32_t>(le::get(rec, t::recSpecific));
  const DWORD stamp = le::get(rec, t::recTime);
  if (s.builder.StartTrap(community, enterprise, agent, generic, specific, stamp, hdr.bindings) != snmp::Err::Ok)
    return c::kCreate;

  // The data area lies behind the request part (never in hData, which holds
  // the record).
  const le::Bytes data = req.HasData() ? req.InlineDataArea(hdr.request_part) : le::Bytes{};
  fieldcodec::InstanceContext cx;
  cx.request_part = req.RequestPart(hdr.request_part);
  cx.inline_template = req.HasInlineTemplate();
  const bool ipx = s.dest_type == xltrreq::kAddrIpx;
  const SVCTMPL& tp = w.tmpl;
  for (std::size_t i = 1; tp.At(i).kind != svctmpl::kEnd; i = tp.NextAfterObject(i)) {
    const SvcInstr in = tp.At(i);
    if (!in.IsObject()) return c::kNotObject;
    snmp::Oid oid;
    if (int r = fieldcodec::ObjectOid(tp, i, &cx, &oid); r != c::kOk) return r;
    if (fieldcodec::EncodeValue(s.builder, oid, in, tp.LengthOf(i), data, ipx) != c::kOk) return c::kAddBinding;
  }
  std::size_t written = 0;
  if (s.builder.Encode(std::span<BYTE>(s.tx), &written) != snmp::Err::Ok) return c::kEncode;
  const int len = static_cast<int>(written);

  // Never the serial link; no window, send tag 1.
  req.SetLink(0);
  constexpr DWORD kTrapTag = 1;
  if (s.dest_type == xltrreq::kAddrIp) {
    Stack* st = FirstIpStack();
    if (!st) return c::kSendRefused;
    return st->send(HWND{}, kTrapTag, s.tx.data(), len, s.dest.bytes + 1) < 0 ? c::kSendRefused : c::kOk;
  }
  if (s.dest_type == xltrreq::kAddrIpx && s.ipx.up)
    return s.ipx.send_ipx(HWND{}, kTrapTag, s.dest.bytes + 1, s.tx.data(), len) < 0 ? c::kSendRefused : c::kOk;
  return c::kSendRefused;
}

}  // namespace

int SendTrap(Work& w, const SvcHeader& hdr) {
  const int r = SendTrapMessage(w, hdr);
  const HWND reply = w.req->ReplyWindow();
  w.req->SetStatus(c::StatusOf(r));
  const HGLOBAL block = w.block;
  w.Release();
  PostMessage(reply, WM_XLTR_TRAPSENT, 0, MAKELPARAM(block.raw(), 0));
  return code::kTrapAnswered;
}

}  // namespace xltr
