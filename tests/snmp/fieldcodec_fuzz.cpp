// libFuzzer target: the field decoders and encoders over hostile templates,
// request parts, data areas and values.
//
// The input supplies a template (instructions and OIDs), a request part, a
// data area, response sub-identifiers and a value; each lies in a block of
// exactly its size. Every instruction is run through the instance builder,
// the instance decoder, the value decoder and the value encoder: none may
// crash or touch a byte outside its block.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "snmp/fieldcodec.h"

namespace {

// A block of exactly the bytes consumed.
std::vector<BYTE> Block(FuzzedDataProvider& in, std::size_t max) {
  return in.ConsumeBytes<BYTE>(in.ConsumeIntegralInRange<std::size_t>(0, max));
}

le::Bytes View(std::vector<BYTE>& b) { return le::Bytes{b.data(), b.size()}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<BYTE> code = Block(in, 16 * svctmpl::kInstrSize);
  std::vector<BYTE> oids = Block(in, 200);
  std::vector<BYTE> part = Block(in, 120);
  std::vector<BYTE> area = Block(in, 300);
  const bool inline_template = in.ConsumeBool();
  const bool unbounded = in.ConsumeBool();
  const bool ipx = in.ConsumeBool();
  const BYTE addr_type = in.ConsumeIntegral<BYTE>();

  std::vector<std::uint32_t> subids(in.ConsumeIntegralInRange<std::size_t>(0, 140));
  for (std::uint32_t& s : subids)
    s = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 300) : in.ConsumeIntegral<std::uint32_t>();

  snmp::Value v;
  const BYTE tags[] = {0x02, 0x04, 0x05, 0x06, 0x40, 0x41, 0x42, 0x43, 0x44, 0x46};
  v.tag = tags[in.ConsumeIntegralInRange<std::size_t>(0, sizeof tags - 1)];
  v.num = in.ConsumeIntegralInRange<std::int64_t>(INT32_MIN, UINT32_MAX);
  std::vector<std::uint32_t> value_oid(in.ConsumeIntegralInRange<std::size_t>(0, snmp::kMaxOidLen));
  for (std::uint32_t& s : value_oid) s = in.ConsumeIntegral<std::uint32_t>();
  std::vector<BYTE> value_bytes = in.ConsumeRemainingBytes<BYTE>();
  v.bytes = value_bytes;
  v.oid = value_oid;

  SVCTMPL t{View(code), View(oids), {}};
  fieldcodec::InstanceContext cx;
  cx.request_part = View(part);
  cx.inline_template = inline_template;
  cx.unbounded_walk = unbounded;
  snmp::MessageBuilder msg;
  msg.Start(snmp::PduType::SetRequest, "private", 1);
  SvcHeader header;
  (void)t.Header(&header);

  for (std::size_t i = 0; i < t.count(); ++i) {
    const SvcInstr ins = t.At(i);
    snmp::Oid oid, inst;
    if (fieldcodec::ObjectOid(t, i, &cx, &oid, &inst) == xltrcode::kOk &&
        (inst.size() > fieldcodec::kMaxInstance || oid.size() < inst.size()))
      std::abort();
    (void)fieldcodec::DecodeInstance(t, i, subids, View(part), unbounded, addr_type);
    snmp::Oid index_inst;
    (void)fieldcodec::EncodeIndex(ins, View(part), unbounded, &index_inst);
    std::size_t n = 0;
    (void)fieldcodec::IndexSubIds(ins, &n);
    (void)fieldcodec::TagMatches(ins.type, v.tag, ipx);
    const std::optional<SvcInstr> len = t.LengthOf(i);
    (void)fieldcodec::DecodeValue(ins, len, v, View(area));
    const std::size_t before = msg.count();
    const snmp::Oid name{1, 3, 6, 1, 4, 1, 32473, static_cast<std::uint32_t>(i)};
    const int r = fieldcodec::EncodeValue(msg, name, ins, len, View(area), ipx);
    if ((r == xltrcode::kOk) != (msg.count() == before + 1)) std::abort();  // a binding exactly when it succeeded
    (void)t.NextAfterObject(i);
  }
  // The message built from whatever was accepted still decodes.
  std::vector<BYTE> wire = msg.Encode();
  snmp::Message m;
  if (m.Decode(wire) != snmp::Err::Ok || m.bindings().size() != msg.count()) std::abort();
  return 0;
}
