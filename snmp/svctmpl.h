// Service templates (SVCTMPL): the 14-byte instructions that map a request
// block's fields to SNMP variable bindings, and where a block's template is
// found.
//
// A template is an array of instructions of seven little-endian words (kind,
// OID offset, type, data offset, size, extra 1, extra 2) beside an OID base:
// each object's OID lies at its OID offset from the base as a count word and
// that many 16-bit sub-identifiers. FindTemplate looks a block's template up
// in its three places: inline in the request part (wService bit 0x4000), the
// short form's hTemplate block, or the template library's
// iGetServiceTemplate, which the caller hands in (the translator gets it from
// the loaded module). Every read stays inside the template's storage: an
// instruction index past it reads as the end instruction. The field codec
// (fieldcodec.h) turns the instructions' fields into instances and values.
#pragma once

#include <optional>

#include "platform/win/le.h"
#include "platform/snmpv1/asn1.h"
#include "snmp/xltrreq.h"

namespace svctmpl {

inline constexpr std::size_t kInstrSize = 14;

// The words of an instruction.
inline constexpr le::Field kind{0, 2};
inline constexpr le::Field oidOffset{2, 2};
inline constexpr le::Field type{4, 2};
inline constexpr le::Field dataOffset{6, 2};
inline constexpr le::Field size{8, 2};
inline constexpr le::Field extra1{10, 2};
inline constexpr le::Field extra2{12, 2};
static_assert(extra2.end() == kInstrSize, "an instruction is seven words");

// Instruction kinds.
inline constexpr WORD kEnd = 0;
inline constexpr WORD kHeader = 1;
inline constexpr WORD kScalar = 2;
inline constexpr WORD kTable = 3;
inline constexpr WORD kPrevInstance = 5;
inline constexpr WORD kIndex = 7;
inline constexpr WORD kLength = 8;
inline constexpr WORD kMarker = 9;
inline constexpr WORD kWalkControl = 10;
inline constexpr WORD kBound = 11;
inline constexpr WORD kEndOfObjects = 12;

// Request types (the header instruction's type word).
inline constexpr WORD kGet = 1;
inline constexpr WORD kGetNext = 2;
inline constexpr WORD kSet = 3;
inline constexpr WORD kWalk = 4;
inline constexpr WORD kWalkBounded = 5;
inline constexpr WORD kWalkPacked = 6;
inline constexpr WORD kWalkPackedBounded = 7;
inline constexpr WORD kSendTrap = 8;

// The `which` argument of iGetServiceTemplate.
inline constexpr int kTemplateSet = 1;

}  // namespace svctmpl

// One instruction, read out of a template.
struct SvcInstr {
  WORD kind = svctmpl::kEnd;
  WORD oid_offset = 0;
  WORD type = 0;
  WORD data_offset = 0;
  WORD size = 0;
  WORD extra1 = 0;
  WORD extra2 = 0;

  bool IsObject() const {
    return kind == svctmpl::kScalar || kind == svctmpl::kTable || kind == svctmpl::kPrevInstance;
  }
};

// The header instruction's words.
struct SvcHeader {
  WORD request_type = 0;
  WORD request_part = 0;  // size of the block's request part
  WORD bindings = 0;      // number of variable bindings
};

// The template library's lookup: (kTemplateSet, service id, instructions
// out, OID base out); each out is a pointer with the size of the storage
// behind it. A negative result is the request's result.
using GetServiceTemplateFn = int(int which, WORD service, le::Bytes* instrs, le::Bytes* oid_base);

// A template in place: its instructions and its OID base.
struct SVCTMPL {
  le::Bytes code;
  le::Bytes oids;
  HGLOBAL locked;  // the hTemplate block FindTemplate locked, else null

  std::size_t count() const { return code.size / svctmpl::kInstrSize; }
  // Instruction i; an end instruction when i lies past the storage.
  SvcInstr At(std::size_t i) const;
  // Writes one word of instruction i; false when i lies past the storage.
  bool Set(std::size_t i, le::Field word, WORD v) const;
  // The OID at `offset` from the OID base (16-bit sub-identifiers taken as
  // 32-bit); false when it does not lie inside the base's storage or has
  // more than kMaxOidLen sub-identifiers.
  bool ReadOid(WORD offset, snmp::Oid* out) const;
  // The header instruction (instruction 0); kNotHeader when it is not one.
  int Header(SvcHeader* out) const;
  // The length instruction of the object at i: behind the object, or behind
  // its index and bound instructions; nullopt when there is none.
  std::optional<SvcInstr> LengthOf(std::size_t i) const;
  // The first instruction behind the object at i and its index, bound and
  // length instructions.
  std::size_t NextAfterObject(std::size_t i) const;
  // The object instructions (scalar, table, previous-instance) behind the
  // header, up to the end instruction or an end-of-objects instruction: the
  // bindings the template's requests carry, which its header must announce.
  std::size_t ObjectCount() const;
};

// Finds the template of a locked request block (see the header comment for
// the order). `library` may be null (as when the template library is
// missing): a block that needs it then gets -1. Answers 0, kLockFailed for
// an hTemplate block that does not lock, kNotHeader when the library
// answered no storage, or the library's negative result. Every result leaves
// nothing locked except on success, where ReleaseTemplate undoes the lock.
int FindTemplate(const XLTRREQ& req, GetServiceTemplateFn* library, SVCTMPL* out);
void ReleaseTemplate(SVCTMPL* t);
