// Service template instructions and the template lookup. See svctmpl.h.
#include "snmp/svctmpl.h"

using namespace svctmpl;

// Returns a copy of the instruction, so changing the result does not change the template; Set does
// that. An index past the end gives a default SvcInstr instead of reading outside the code.
SvcInstr SVCTMPL::At(std::size_t i) const {
  SvcInstr in;
  if (i >= count()) return in;
  const BYTE* p = code.data + i * kInstrSize;
  in.kind = le::rd16(p, kind.offset);
  in.oid_offset = le::rd16(p, oidOffset.offset);
  in.type = le::rd16(p, type.offset);
  in.data_offset = le::rd16(p, dataOffset.offset);
  in.size = le::rd16(p, size.offset);
  in.extra1 = le::rd16(p, extra1.offset);
  in.extra2 = le::rd16(p, extra2.offset);
  return in;
}

// Const only for the view: the word is written into the memory that code points to, so everyone
// sharing that template sees the change.
bool SVCTMPL::Set(std::size_t i, le::Field word, WORD v) const {
  if (i >= count() || word.end() > kInstrSize) return false;
  le::put(code.data + i * kInstrSize, word, v);
  return true;
}

// Reads a count word and then that many 16-bit sub-identifiers: the words 3, 1, 3, 6 give 1.3.6.
// *out is cleared first, so it is empty after a failure.
bool SVCTMPL::ReadOid(WORD offset, snmp::Oid* out) const {
  out->clear();
  if (!oids.holds(offset, 2)) return false;
  const std::size_t n = le::rd16(oids.data, offset);
  if (n > snmp::kMaxOidLen || !oids.holds(offset + 2u, 2 * n)) return false;
  for (std::size_t i = 0; i < n; ++i) out->push_back(le::rd16(oids.data, offset + 2 + 2 * i));
  return true;
}

// The header instruction reuses the ordinary words for its own values. *out is untouched when
// instruction 0 is not a header.
int SVCTMPL::Header(SvcHeader* out) const {
  SvcInstr h = At(0);
  if (h.kind != kHeader) return xltrcode::kNotHeader;
  out->request_type = h.type;
  out->request_part = h.data_offset;
  out->bindings = h.size;
  return xltrcode::kOk;
}

// The search ends at the first instruction that is not an index or bound, so a length belonging to
// the next object is not picked up.
std::optional<SvcInstr> SVCTMPL::LengthOf(std::size_t i) const {
  for (std::size_t j = i + 1; j < count(); ++j) {
    SvcInstr in = At(j);
    if (in.kind == kLength) return in;
    if (in.kind != kIndex && in.kind != kBound) break;
  }
  return std::nullopt;
}

// Gives count() when the object is the last thing in the template, so callers must compare the
// result before using it.
std::size_t SVCTMPL::NextAfterObject(std::size_t i) const {
  std::size_t j = i + 1;
  while (j < count()) {
    WORD k = At(j).kind;
    if (k != kIndex && k != kBound && k != kLength) break;
    ++j;
  }
  return j;
}

std::size_t SVCTMPL::ObjectCount() const {
  std::size_t n = 0;
  for (std::size_t i = 1; i < count(); ++i) {
    const WORD k = At(i).kind;
    if (k == kEnd || k == kEndOfObjects) break;
    if (At(i).IsObject()) ++n;
  }
  return n;
}

// Tries the inline template, then the handle, then the library. *out is reset without unlocking,
// so a template still held there must be released first.
int FindTemplate(const XLTRREQ& req, GetServiceTemplateFn* library, SVCTMPL* out) {
  *out = SVCTMPL{};
  if (req.HasInlineTemplate()) {
    // The template and its OIDs fill the request part; the exact size is in
    // the template's own header, so the storage is taken as the rest of the
    // block.
    le::Bytes rest = req.RequestPart(req.size());
    out->code = rest;
    out->oids = rest;
    return xltrcode::kOk;
  }
  if (HGLOBAL h = req.TemplateHandle()) {
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) return xltrcode::kLockFailed;
    // Instructions and OIDs share one block, so OID offsets count from its start. The lock is held
    // until ReleaseTemplate.
    out->code = out->oids = le::Bytes{p, GlobalSize(h)};
    out->locked = h;
    return xltrcode::kOk;
  }
  if (!library) return -1;
  le::Bytes code, oids;
  int r = library(kTemplateSet, req.Service(), &code, &oids);
  if (r < 0) return r;
  if (!code.data || !oids.data) return xltrcode::kNotHeader;
  out->code = code;
  out->oids = oids;
  return xltrcode::kOk;
}

// Must follow the last use of the template, since the block may move or go away once it is
// unlocked.
void ReleaseTemplate(SVCTMPL* t) {
  if (t->locked) GlobalUnlock(t->locked);
  *t = SVCTMPL{};
}
