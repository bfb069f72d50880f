// The sending half of the translator: a request block from WM_XLTR_REQUEST
// to a request slot with its message on the wire, the 400 ms tick that
// times requests out, and the hand-back that returns a block to its owner.
// Runs under the busy guard of xltrwnd.cpp; responses are xltrrx.cpp.
#include <algorithm>
#include <type_traits>

#include "snmp/fieldcodec.h"
#include "include/varhop.h"
#include "snmp/xltr.h"
#include "snmp/xltrstate.h"

static_assert(std::is_same_v<GetSvcTemplateFn, GetServiceTemplateFn>,
              "the template library's entry is the lookup the template finder calls");

namespace xltr {

namespace {

namespace c = xltrcode;

bool IsWalk(WORD type) { return type >= svctmpl::kWalk && type <= svctmpl::kWalkPackedBounded; }

}  // namespace

// ---- Work ---------------------------------------------------------------------------

bool Work::Lock(HGLOBAL h) {
  block = h;
  p = h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr;
  if (!p) return false;
  req = XLTRREQ::Over(p, GlobalSize(h));
  if (!req) {
    GlobalUnlock(h);
    p = nullptr;
    return false;
  }
  return true;
}

int Work::FindTemplate() {
  ReleaseTemplate();
  int r = ::FindTemplate(*req, S().get_template, &tmpl);
  have_tmpl = r == c::kOk;
  return r;
}

void Work::ReleaseTemplate() {
  if (have_tmpl) ::ReleaseTemplate(&tmpl);
  have_tmpl = false;
  tmpl = SVCTMPL{};
}

void Work::Release() {
  if (data_locked) GlobalUnlock(data_locked);
  data_locked = HGLOBAL{};
  data = le::Bytes{};
  ReleaseTemplate();
  if (p) GlobalUnlock(block);
  p = nullptr;
  req.reset();
}

void HandBack(Work& w, int result) {
  const HWND reply = w.req->ReplyWindow();
  w.req->SetStatus(c::StatusOf(result));
  const HGLOBAL block = w.block;
  w.Release();
  // A requester whose window has gone will never free its block: it goes
  // here, with what it owns.
  if (!PostMessage(reply, WM_XLTR_REPLY, 0, MAKELPARAM(block.raw(), 0))) vFreeXltrReq(block);
}

// ---- Slots ----------------------------------------------------------------------------

WORD Countdown(WORD timeout_ms, bool serial) {
  const WORD n = static_cast<WORD>(timeout_ms / kXltrTickMs);
  const WORD floor = serial ? S().async_default : S().net_default;
  return n < floor ? floor : n;
}

Stack* FirstIpStack() {
  State& s = S();
  for (Stack* st : {&s.novell, &s.netmanage, &s.winsock})
    if (st->up) return st;
  return nullptr;
}

void CancelSend(const Slot& slot, WORD link, BYTE dest_type) {
  State& s = S();
  if (link == xltrreq::kLinkSerial) {
    if (s.serial.cancel) s.serial.cancel(s.hwnd, slot.request_id);
    return;
  }
  Stack* st = dest_type == xltrreq::kAddrIpx ? (s.ipx.up ? &s.ipx : nullptr) : FirstIpStack();
  if (st && st->cancel) st->cancel(s.hwnd, slot.request_id);
}

void FreeSlot(Slot& slot) {
  if (slot.walk) GlobalFree(slot.walk);
  slot = Slot{};
}

void DropAllSlots() {
  for (Slot& slot : S().slots) {
    if (!slot.outstanding()) continue;
    Work w;
    if (w.Lock(slot.block)) {
      CancelSend(slot, w.req->Link(), w.req->DestType());
      w.Release();
    } else {
      CancelSend(slot, 0, xltrreq::kAddrIp);
    }
    // No reply will hand the block back to its owner: it goes here.
    const HGLOBAL block = slot.block;
    FreeSlot(slot);
    vFreeXltrReq(block);
  }
}

// ---- Building and sending -------------------------------------------------------------

namespace {

// The variable bindings of the request, from the instruction at `cursor` up to
// the end instruction.
int BuildMessage(Work& w, const SvcHeader& hdr, std::size_t cursor, DWORD request_id) {
  State& s = S();
  snmp::PduType pdu;
  switch (hdr.request_type) {
    case svctmpl::kGet: pdu = snmp::PduType::GetRequest; break;
    case svctmpl::kGetNext: pdu = snmp::PduType::GetNextRequest; break;
    case svctmpl::kSet: pdu = snmp::PduType::SetRequest; break;
    default: return c::kRequestType;
  }
  if (s.builder.Start(pdu, w.req->Community(), request_id, hdr.bindings) != snmp::Err::Ok) return c::kCreate;
  fieldcodec::InstanceContext cx;
  cx.request_part = w.req->RequestPart(hdr.request_part);
  cx.inline_template = w.req->HasInlineTemplate();
  const bool ipx = s.dest_type == xltrreq::kAddrIpx;
  const SVCTMPL& t = w.tmpl;
  for (std::size_t i = cursor; t.At(i).kind != svctmpl::kEnd; i = t.NextAfterObject(i)) {
    const SvcInstr in = t.At(i);
    if (!in.IsObject()) return c::kNotObject;
    snmp::Oid oid;
    if (int r = fieldcodec::ObjectOid(t, i, &cx, &oid); r != c::kOk) return r;
    if (hdr.request_type == svctmpl::kSet) {
      if (fieldcodec::EncodeValue(s.builder, oid, in, t.LengthOf(i), w.data, ipx) != c::kOk) return c::kAddBinding;
    } else if (s.builder.AddNull(oid) != snmp::Err::Ok) {
      return c::kAddBinding;
    }
  }
  return c::kOk;
}

}  // namespace

// Sends the encoded message: over the serial link when its library says the
// destination is out of band, else over the first started IP stack or IPX.
int SendBytes(Work& w, DWORD tag, std::span<const BYTE> bytes) {
  State& s = S();
  const int len = static_cast<int>(bytes.size());
  if (s.serial.lib && s.serial.is_out_of_band && s.serial.is_out_of_band(&s.dest)) {
    w.req->SetLink(xltrreq::kLinkSerial);
    return s.serial.write_to(s.hwnd, tag, bytes.data(), len) < 0 ? c::kSendRefused : c::kOk;
  }
  w.req->SetLink(0);
  if (s.dest_type == xltrreq::kAddrIp) {
    Stack* st = FirstIpStack();
    if (!st) return c::kSendRefused;
    return st->send(s.hwnd, tag, bytes.data(), len, s.dest.bytes + 1) < 0 ? c::kSendRefused : c::kOk;
  }
  if (s.dest_type == xltrreq::kAddrIpx && s.ipx.up)
    return s.ipx.send_ipx(s.hwnd, tag, s.dest.bytes + 1, bytes.data(), len) < 0 ? c::kSendRefused : c::kOk;
  return c::kSendRefused;
}

namespace {

// Steps 3 to 8 of a request (the slot is taken by the caller at step 9).
int Prepare(Work& w, Slot* slot) {
  State& s = S();
  XLTRREQ& req = *w.req;
  s.dest = corvan::ReadAddr(w.p, xltrreq::addrDest.offset);
  s.dest_type = s.dest.bytes[0];

  if (int r = w.FindTemplate(); r != c::kOk) return r;
  SvcHeader hdr;
  if (int r = w.tmpl.Header(&hdr); r != c::kOk) return r;
  if (hdr.bindings == 0 && hdr.request_type != svctmpl::kSendTrap) return c::kNoBindings;
  // A template the block brings (inline or in hTemplate) announces exactly
  // its objects; the library checks its own when it loads them.
  if ((req.HasInlineTemplate() || w.tmpl.locked) && w.tmpl.ObjectCount() != hdr.bindings) return c::kNoBindings;
  req.SetDataOffset(hdr.request_part);

  // A trap is sent once and answered with WM_XLTR_TRAPSENT (xltrtrap.cpp).
  if (hdr.request_type == svctmpl::kSendTrap) return SendTrap(w, hdr);
  if (IsWalk(hdr.request_type)) return StartWalk(w, slot);
  // A get-next rewrites its template: a long-form block cannot have its own
  // copy of the template library's shared one.
  if (hdr.request_type == svctmpl::kGetNext && !req.IsShort() && !req.HasInlineTemplate() && !w.tmpl.locked)
    return c::kSharedTemplate;

  std::size_t cursor = 1;
  // The data area: none without wHasData; behind the request part, or the
  // separate block.
  if (req.HasData()) {
    if (const HGLOBAL hd = req.DataHandle()) {
      BYTE* d = static_cast<BYTE*>(GlobalLock(hd));
      if (!d) return c::kLockFailed;
      w.data_locked = hd;
      w.data = le::Bytes{d, std::min<std::size_t>(GlobalSize(hd), req.DataSize())};
    } else {
      w.data = req.InlineDataArea(hdr.request_part);
    }
  }

  const DWORD id = dwNextRequestId();
  if (int r = BuildMessage(w, hdr, cursor, id); r != c::kOk) return r;
  std::size_t written = 0;
  if (s.builder.Encode(std::span<BYTE>(s.tx), &written) != snmp::Err::Ok) return c::kEncode;
  if (int r = SendBytes(w, id, std::span<const BYTE>(s.tx.data(), written)); r != c::kOk) return r;

  slot->owner = req.OwnerKey();
  slot->request_id = id;
  slot->block = w.block;
  slot->countdown = Countdown(req.Timeout(), req.Link() == xltrreq::kLinkSerial);
  slot->walk = HGLOBAL{};
  return c::kOk;
}

}  // namespace

void OnRequest(HGLOBAL block) {
  State& s = S();
  Work w;
  if (!w.Lock(block)) return;  // a block that cannot be locked is ignored
  const DWORD key = w.req->OwnerKey();
  Slot* free_slot = nullptr;
  for (Slot& slot : s.slots) {
    if (slot.outstanding()) {
      if (slot.owner == key) return HandBack(w, c::kDuplicate);
    } else if (!free_slot) {
      free_slot = &slot;
    }
  }
  if (!free_slot) return HandBack(w, c::kNoSlot);
  Slot taken;
  const int r = Prepare(w, &taken);
  if (r == code::kTrapAnswered) return;  // no slot: the block is on its way back
  if (r != c::kOk) return HandBack(w, r);
  *free_slot = taken;
  w.Release();  // no reply now: the response or the time-out brings it
}

void OnSendRefused(DWORD request_id) {
  for (Slot& slot : S().slots) {
    if (!slot.outstanding() || slot.request_id != request_id) continue;
    Work w;
    if (!w.Lock(slot.block)) return;  // its time-out ends it
    if (w.req->OwnerKey() != slot.owner) {
      // The block changed hands while it was out: not ours to answer.
      FreeSlot(slot);
      w.Release();
      return;
    }
    if (slot.walk) return WalkSendRefused(w, slot);
    FreeSlot(slot);
    return HandBack(w, c::kSendRefused);
  }
}

// ---- The tick -----------------------------------------------------------------------------

void OnTick() {
  for (Slot& slot : S().slots) {
    if (!slot.outstanding()) continue;
    if (slot.countdown > 0) {
      --slot.countdown;
      continue;
    }
    Work w;
    if (!w.Lock(slot.block)) {
      // A handle that is no block any more (its owner freed it) never locks
      // again: the slot is emptied. Another block that does not lock now
      // keeps its slot until a later tick.
      if (GlobalFlags(slot.block) == GMEM_INVALID_HANDLE) {
        CancelSend(slot, 0, xltrreq::kAddrIp);
        FreeSlot(slot);
      }
      continue;
    }
    if (slot.walk && w.req->OwnerKey() == slot.owner) {
      WalkTimeout(w, slot);  // sent once more, or the walk ends
      continue;
    }
    CancelSend(slot, w.req->Link(), w.req->DestType());
    const bool same_owner = w.req->OwnerKey() == slot.owner;
    FreeSlot(slot);
    if (!same_owner) {
      // The block changed hands while it was out: not ours to answer.
      w.Release();
      continue;
    }
    HandBack(w, c::kTimeout);
  }
}

}  // namespace xltr
