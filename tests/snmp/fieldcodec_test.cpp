// The field codec: instances from index fields and back, values from value
// fields and back, length fields, the tag check, and the codes of each
// failure.
#include "snmp/fieldcodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/snmp/tmplimage.h"

using namespace fieldcodec;
using namespace fieldcodec::ftype;
using snmp::Oid;
namespace code = xltrcode;
namespace tg = snmp::tag;

namespace {

using Bytes = std::vector<BYTE>;

// Builds a bare instruction for the codec calls that need no template. Only these four members are
// set, so a test that needs an OID or extra 2 goes through TemplateImage instead.
SvcInstr Field(WORD type, WORD offset, WORD size, WORD kind = svctmpl::kIndex) {
  SvcInstr in;
  in.kind = kind;
  in.type = type;
  in.data_offset = offset;
  in.size = size;
  return in;
}
SvcInstr Value(WORD type, WORD offset, WORD size) { return Field(type, offset, size, svctmpl::kScalar); }
// The type is 0 because a length field is described by its offset and its width in bytes; the
// tests below use widths 1 and 2, and 3 as the refused one.
SvcInstr Length(WORD offset, WORD size) { return Field(0, offset, size, svctmpl::kLength); }

// The view points into b and does not own it, so b must outlive the call and must not be resized
// meanwhile. Its size is exactly the vector's, which lets the out-of-area cases fail at the real
// end of the data.
le::Bytes Area(Bytes& b) { return le::Bytes{b.data(), b.size()}; }

std::string Text(const Oid& o) { return snmp::OidToText(o); }

// ---- Instances ----------------------------------------------------------

TEST(Instance, ScalarObjectIsDotZero) {
  // No index entry follows the scalar, and the context has no request part: the trailing 0 comes
  // from the kind alone. The instance output is optional and is left out here.
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kGet, 0, 1);
  img.Add(svctmpl::kScalar, img.Oid({1, 3, 6, 1, 2, 1, 1, 5}), kText, 0, 64);
  SVCTMPL t = img.View();
  InstanceContext cx;
  Oid oid;
  ASSERT_EQ(ObjectOid(t, 1, &cx, &oid), code::kOk);
  EXPECT_EQ(Text(oid), "1.3.6.1.2.1.1.5.0");
}

// ifTable-like object with index 1 (1 byte) and a MAC: request instance,
// the previous-instance object behind it, and the same instance decoded
// back into fresh fields.
TEST(Instance, IntegerAndMacIndexes) {
  // The request part is 7 bytes: the integer index at offset 0 and the six MAC bytes at offsets 1
  // to 6. Each index byte becomes one sub-identifier, so the instance has seven.
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kGet, 7, 2);
  img.Add(svctmpl::kTable, img.Oid({1, 3, 6, 1, 4, 1, 32473, 3, 1}), kInteger, 0, 4);
  img.Add(svctmpl::kIndex, 0, kInteger, 0, 1);
  img.Add(svctmpl::kIndex, 0, kOctets6, 1, 6);
  img.Add(svctmpl::kPrevInstance, img.Oid({1, 3, 6, 1, 4, 1, 32473, 3, 2}), kInteger, 4, 4);
  img.Add(svctmpl::kEnd);
  SVCTMPL t = img.View();
  Bytes part = {3, 0x02, 0x00, 0x00, 0x0A, 0x0B, 0x0C};
  InstanceContext cx;
  cx.request_part = Area(part);
  Oid oid, inst;
  ASSERT_EQ(ObjectOid(t, 1, &cx, &oid, &inst), code::kOk);
  EXPECT_EQ(Text(inst), "3.2.0.0.10.11.12");
  EXPECT_EQ(Text(oid), "1.3.6.1.4.1.32473.3.1.3.2.0.0.10.11.12");
  // Entry 4 has no index entries behind it, so its instance has to be the one of entry 1. Both
  // calls share cx, and entry 1 is asked first.
  ASSERT_EQ(ObjectOid(t, 4, &cx, &oid), code::kOk);
  EXPECT_EQ(Text(oid), "1.3.6.1.4.1.32473.3.2.3.2.0.0.10.11.12");

  // The fill of 0xEE appears nowhere in the expected part, so equality shows that decoding wrote
  // each of the 7 bytes.
  Bytes back(7, 0xEE);
  ASSERT_EQ(DecodeInstance(t, 1, inst, Area(back), false), code::kOk);
  EXPECT_EQ(back, part);
}

// Outside an unbounded walk a text index holds decimal numbers with separators, ended by a NUL or
// by the end of the field. In the first case the 'x' behind the NUL is ignored; in the second the
// '5' is. Eleven nines exceed 32 bits and give 4294967295 instead of wrapping.
TEST(Instance, DecimalTextIndex) {
  struct Case {
    const char* name;
    Bytes field;
    const char* want;
  } cases[] = {
      {"dotted", {'1', '0', '.', '1', '.', '2', 0, 'x'}, "10.1.2"},
      {"empty text gives nothing", {0, '5', 0, 0}, ""},
      {"two separators give a 0", {'1', '0', '.', '.', '2', 0}, "10.0.2"},
      {"trailing separator adds nothing", {'7', '.', 0, 0}, "7"},
      {"no NUL: the field's bytes", {'1', '2', '3'}, "123"},
      {"overflow gives the largest value", {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', 0}, "4294967295"},
  };
  for (const Case& c : cases) {
    Bytes part = c.field;
    Oid inst;
    // The field is as long as the block, so in the case without a NUL only the field size stops
    // the scan.
    ASSERT_EQ(EncodeIndex(Field(kText, 0, static_cast<WORD>(part.size())), Area(part), false, &inst), code::kOk)
        << c.name;
    EXPECT_EQ(Text(inst), c.want) << c.name;
  }
}

// Integers are little-endian and 1, 2 or 4 bytes wide: 0x34 0x12 is 0x1234, or 4660. For 16-bit
// words the size counts words, not bytes, so size 2 covers four bytes and gives 65535.1. A count
// byte takes room in its own field: count 3 needs 4 bytes and is refused in a field of 3, although
// the request part has them.
TEST(Instance, EncodeIndexByType) {
  struct Case {
    const char* name;
    SvcInstr ix;
    Bytes part;
    int want;
    const char* inst;
  } cases[] = {
      {"1 byte", Field(kInteger, 0, 1), {200}, code::kOk, "200"},
      {"2 bytes", Field(kInteger7, 0, 2), {0x34, 0x12}, code::kOk, "4660"},
      {"4 bytes", Field(kTimeTicks, 0, 4), {1, 0, 0, 0x80}, code::kOk, "2147483649"},
      {"3-byte integer", Field(kCounter, 0, 3), {1, 2, 3}, code::kFieldType, ""},
      {"octets", Field(kOctets, 1, 3), {9, 1, 2, 3}, code::kOk, "1.2.3"},
      {"counted, count sent", Field(kCounted, 0, 4), {2, 7, 8, 9}, code::kOk, "2.7.8"},
      {"counted, count not sent", Field(kCounted20, 0, 4), {2, 7, 8, 9}, code::kOk, "7.8"},
      {"count past its field", Field(kCounted, 0, 3), {3, 7, 8, 9}, code::kAddrIndexSize, ""},
      {"IP address", Field(kNetAddr, 0, 11), {1, 10, 0, 0, 7, 0, 0, 0, 0, 0, 0}, code::kOk, "10.0.0.7"},
      {"IPX address", Field(kAddrBody, 0, 11), {2, 0, 0, 0, 1, 0, 0xC0, 0xA8, 0, 0, 5}, code::kOk,
       "0.0.0.1.0.192.168.0.0.5"},
      {"IPX address in a short field", Field(kNetAddr, 0, 6), {2, 0, 0, 0, 1, 0}, code::kAddrIndexSize, ""},
      {"MAC in a short field", Field(kOctets6, 0, 5), {1, 2, 3, 4, 5, 6}, code::kAddrIndexSize, ""},
      {"16-bit words", Field(kOid16, 0, 2), {0xFF, 0xFF, 1, 0}, code::kOk, "65535.1"},
      {"unknown type", Field(12, 0, 1), {1}, code::kIndexType, ""},
      {"field outside the request part", Field(kOctets, 2, 4), {1, 2, 3, 4}, code::kFieldType, ""},
  };
  // The loop variable is not const because Area takes a mutable vector. The instance is compared
  // on success alone; what a failed call leaves in it is not part of the contract tested here.
  for (Case& c : cases) {
    Oid inst;
    EXPECT_EQ(EncodeIndex(c.ix, Area(c.part), false, &inst), c.want) << c.name;
    if (c.want == code::kOk) {
      EXPECT_EQ(Text(inst), c.inst) << c.name;
    }
  }
}

TEST(Instance, InstanceLongerThan80IsRefused) {
  // The block holds 81 bytes so that the longer field still lies inside it. The second refusal
  // therefore comes from the limit of 80 sub-identifiers and not from the bounds check.
  Bytes part(81, 1);
  Oid inst;
  EXPECT_EQ(EncodeIndex(Field(kOctets, 0, 80), Area(part), false, &inst), code::kOk);
  // Emptied so that the second call is measured on its own 81 sub-identifiers and not on the 80
  // from the first.
  inst.clear();
  EXPECT_EQ(EncodeIndex(Field(kOctets, 0, 81), Area(part), false, &inst), code::kAddBinding);
}

// A response OID's sub-identifiers into one index field of a table object.
int DecodeOne(SvcInstr ix, std::vector<std::uint32_t> subids, Bytes* part, BYTE addr_type = 0) {
  // Wraps the index field in the smallest template that DecodeInstance can walk: header, table
  // object at entry 1, the index, end. The sub-identifiers are the instance alone, without the
  // object's 1.3.6. An addr_type of 0 leaves the choice of address type to the byte already in the
  // part.
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kWalk, static_cast<WORD>(part->size()), 1);
  img.Add(svctmpl::kTable, img.Oid({1, 3, 6}), kInteger, 0, 4);
  img.Add(svctmpl::kIndex, 0, ix.type, ix.data_offset, ix.size, 0, ix.extra2);
  img.Add(svctmpl::kEnd);
  return DecodeInstance(img.View(), 1, subids, Area(*part), false, addr_type);
}

// The limits are those of the stored width: 255 for a byte, 65535 for a word. Every refused case
// expects an untouched part, so a field is checked as a whole before its first byte is written:
// {7, 256} must not leave the 7 behind.
TEST(Instance, DecodeIndexByType) {
  struct Case {
    const char* name;
    SvcInstr ix;
    std::vector<std::uint32_t> subids;
    int want;
    Bytes after;  // the request part afterwards (starts as zeros of this size)
  } cases[] = {
      {"1 byte takes 255", Field(kInteger, 0, 1), {255}, code::kOk, {255}},
      {"1 byte refuses 256", Field(kInteger, 0, 1), {256}, code::kIntFit, {0}},
      {"2 bytes refuse 65536", Field(kInteger, 0, 2), {65536}, code::kIntFit, {0, 0}},
      {"4 bytes", Field(kCounter, 0, 4), {0xFFFFFFFFu}, code::kOk, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"3-byte integer", Field(kInteger, 0, 3), {1}, code::kIntSize, {0, 0, 0}},
      {"octets", Field(kOctets, 0, 2), {7, 8}, code::kOk, {7, 8}},
      {"octet above 255", Field(kOctets, 0, 2), {7, 256}, code::kNotOctets, {0, 0}},
      {"too few sub-identifiers", Field(kOctets, 0, 3), {7, 8}, code::kInstanceShort, {0, 0, 0}},
      {"counted", Field(kCounted, 0, 4), {2, 5, 6}, code::kOk, {2, 5, 6, 0}},
      {"count past the field", Field(kCounted, 0, 3), {3, 5, 6, 7}, code::kAddrIndexSize, {0, 0, 0}},
      {"count not sent: size bytes from the first", Field(kCounted20, 0, 3), {4, 5, 6}, code::kOk, {4, 5, 6}},
      {"MAC", Field(kOctets6, 0, 6), {1, 2, 3, 4, 5, 6}, code::kOk, {1, 2, 3, 4, 5, 6}},
      {"MAC byte above 255", Field(kOctets6, 0, 6), {1, 2, 3, 4, 5, 300}, code::kNotIpAddress, {0, 0, 0, 0, 0, 0}},
      {"MAC field too small", Field(kOctets6, 0, 5), {1, 2, 3, 4, 5, 6}, code::kAddrIndexSize, {0, 0, 0, 0, 0}},
      {"16-bit word takes 65535", Field(kOid16, 0, 1), {65535}, code::kOk, {0xFF, 0xFF}},
      {"16-bit word refuses 65536", Field(kOid16, 0, 1), {65536}, code::kOidFit, {0, 0}},
      {"text outside an unbounded walk", Field(kText, 0, 4), {1}, code::kIndexType, {0, 0, 0, 0}},
      {"unknown type", Field(30, 0, 1), {1}, code::kIndexType, {0}},
  };
  for (Case& c : cases) {
    // The expected bytes also set the size of the request part, so a longer list in the table
    // gives the field more room.
    Bytes part(c.after.size(), 0);
    EXPECT_EQ(DecodeOne(c.ix, c.subids, &part), c.want) << c.name;
    EXPECT_EQ(part, c.after) << c.name;
  }
}

TEST(Instance, AddressIndexKeepsOrTakesItsTypeByte) {
  // Byte 0 selects how many sub-identifiers are taken: 1 means IP and four of them, 2 means IPX
  // and ten. The bytes behind a short IP address keep their old content.
  Bytes ip = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DecodeOne(Field(kNetAddr, 0, 11), {10, 1, 2, 3}, &ip), code::kOk);
  EXPECT_EQ(ip, (Bytes{1, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0}));

  Bytes ipx = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The refused call must leave the type byte at 2, since the next call decodes into the same
  // block and relies on it to take ten.
  EXPECT_EQ(DecodeOne(Field(kNetAddr, 0, 11), {10, 1, 2, 3}, &ipx), code::kInstanceShort) << "IPX takes 10";
  ASSERT_EQ(DecodeOne(Field(kAddrBody, 0, 11), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, &ipx), code::kOk);
  EXPECT_EQ(ipx, (Bytes{2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // A trap's address index takes the agent address's type and writes it.
  Bytes trap = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Without the last argument the 2 in byte 0 would ask for ten sub-identifiers, and these four
  // would end in kInstanceShort as above.
  ASSERT_EQ(DecodeOne(Field(kNetAddr, 0, 11), {10, 1, 2, 3}, &trap, xltrreq::kAddrIp), code::kOk);
  EXPECT_EQ(trap, (Bytes{1, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0}));

  // An IP address needs 5 bytes, the type byte and four more. Size 4 fails on the field size; size
  // 5 passes that check, so the next case fails on the value 256.
  Bytes small = {1, 0, 0, 0};
  EXPECT_EQ(DecodeOne(Field(kNetAddr, 0, 4), {10, 1, 2, 3}, &small), code::kAddrIndexSize);
  Bytes big = {1, 0, 0, 0, 0};
  EXPECT_EQ(DecodeOne(Field(kNetAddr, 0, 5), {10, 1, 256, 3}, &big), code::kNotIpAddress);
}

// In an unbounded walk a type-4 index holds 32-bit values: it takes what the
// fields behind it leave, and its count goes into extra 2, so that the next
// step asks from the same instance.
TEST(Instance, UnboundedWalkListIndex) {
  // The part is laid out as one byte at 0, room for four 32-bit values at 4 to 19, and a 2-byte
  // integer at 20. Entry numbers matter below: entry 3 is the list and entry 4 the field behind
  // it.
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kWalk, 24, 1);
  img.Add(svctmpl::kTable, img.Oid({1, 3, 6, 1, 4, 1, 32473, 9}), kInteger, 0, 4);
  img.Add(svctmpl::kIndex, 0, kInteger, 0, 1);  // 2
  img.Add(svctmpl::kIndex, 0, kText, 4, 16);    // 3: up to 4 values
  img.Add(svctmpl::kIndex, 0, kInteger, 20, 2);  // 4
  img.Add(svctmpl::kEnd);
  SVCTMPL t = img.View();
  Bytes part(24, 0);
  // Of the five sub-identifiers the first goes to entry 2 and one is held back for entry 4, which
  // leaves three for the list: 70000, 1 and 2.
  const std::vector<std::uint32_t> subids = {5, 70000, 1, 2, 9};
  ASSERT_EQ(DecodeInstance(t, 1, subids, Area(part), true), code::kOk);
  // Decoding writes the count into the template image itself, and t reads it back through its
  // view. A template used for an unbounded walk must therefore be writable and stay alive between
  // steps.
  EXPECT_EQ(t.At(3).extra2, 3);
  EXPECT_EQ(part[0], 5);
  EXPECT_EQ(le::rd32(part.data(), 4), 70000u);
  EXPECT_EQ(le::rd32(part.data(), 12), 2u);
  EXPECT_EQ(le::rd16(part.data(), 20), 9);

  InstanceContext cx;
  cx.request_part = Area(part);
  // Must match the flag used for decoding. Without it the same kText field would be read as
  // decimal text, not as extra 2 values of 32 bits.
  cx.unbounded_walk = true;
  Oid oid, inst;
  ASSERT_EQ(ObjectOid(t, 1, &cx, &oid, &inst), code::kOk);
  EXPECT_EQ(Text(inst), "5.70000.1.2.9");

  // More values than the field holds: the field is the limit.
  const std::vector<std::uint32_t> many = {5, 1, 2, 3, 4, 5, 9};
  EXPECT_EQ(DecodeInstance(t, 1, many, Area(part), true), code::kAddrIndexSize);
  // Fewer sub-identifiers than the fields behind need.
  const std::vector<std::uint32_t> few = {5};
  EXPECT_EQ(DecodeInstance(t, 1, few, Area(part), true), code::kInstanceShort);
}

TEST(Instance, InlineTemplateTakesTheInstanceFromTheIndexOid) {
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kGetNext, 0, 1);
  img.Add(svctmpl::kTable, img.Oid({1, 3, 6, 1, 2, 1, 2, 2, 1, 10}), kCounter, 0, 4);
  // The index entry carries its sub-identifiers as an OID, here 17, and its data offset is not
  // used. That is why the context gets no request part.
  img.Add(svctmpl::kIndex, img.Oid({17}), kInteger, 0, 1);
  img.Add(svctmpl::kEnd);
  InstanceContext cx;
  cx.inline_template = true;
  Oid oid;
  ASSERT_EQ(ObjectOid(img.View(), 1, &cx, &oid), code::kOk);
  EXPECT_EQ(Text(oid), "1.3.6.1.2.1.2.2.1.10.17");
}

TEST(Instance, NotAnObjectOrAnUnreadableOid) {
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kGet, 0, 1);
  // The OID offset lies far behind the end of the image's OID area. The entry is an object by
  // kind, so the failure is kAddBinding, while the header at entry 0 gives kNotObject.
  img.Add(svctmpl::kScalar, 0xFFF0, kInteger, 0, 4);
  SVCTMPL t = img.View();
  InstanceContext cx;
  Oid oid;
  EXPECT_EQ(ObjectOid(t, 0, &cx, &oid), code::kNotObject);
  EXPECT_EQ(ObjectOid(t, 1, &cx, &oid), code::kAddBinding);
}

// ---- Tag check ------------------------------------------------------------

TEST(TagCheck, EachFieldTypeExpectsItsTag) {
  // Indexed by field type, 0 to 20. A 0 marks a type that accepts no tag at all, here types 0 and
  // 2.
  const BYTE want[21] = {0,          tg::kInteger,  0,       tg::kOctetString, tg::kOctetString, tg::kIpAddress, tg::kOctetString,
                         tg::kInteger,   tg::kOid,      tg::kCounter, tg::kGauge,      tg::kTimeTicks,   tg::kInteger,   tg::kOctetString,
                         tg::kNull,      tg::kOpaque,   tg::kOctetString, tg::kOctetString, tg::kOid,     tg::kOid,       tg::kOctetString};
  // The last tag, 0x46, matches no entry of the table, so every type has to refuse it.
  const BYTE tags[] = {tg::kInteger, tg::kOctetString, tg::kNull, tg::kOid, tg::kIpAddress, tg::kCounter, tg::kGauge, tg::kTimeTicks, tg::kOpaque, 0x46};
  // Type 21 is one past the table. The test on type <= 20 must stay first in the expected value,
  // because it keeps want from being read out of bounds.
  for (WORD type = 0; type <= 21; ++type)
    for (BYTE tag : tags)
      EXPECT_EQ(TagMatches(type, tag, false), type <= 20 && want[type] != 0 && want[type] == tag)
          << "type " << type << " tag " << int(tag);
  // An IPX address travels as an octet string, so the flag widens the network address type. It
  // does not work the other way: an octet field still refuses an IpAddress.
  EXPECT_TRUE(TagMatches(kNetAddr, tg::kOctetString, true));
  EXPECT_FALSE(TagMatches(kNetAddr, tg::kOctetString, false));
  EXPECT_FALSE(TagMatches(kOctets, tg::kIpAddress, true));
}

// ---- Value decoding -------------------------------------------------------

snmp::Value Num(BYTE tag, std::int64_t n) {
  snmp::Value v;
  v.tag = tag;
  // The number is 64 bits wide, which keeps a Counter of 0xFFFFFFFF apart from an INTEGER of -1.
  // Both end up as the same four bytes in a field.
  v.num = n;
  return v;
}

// The field type chooses the range: kInteger into one byte takes -128 to 127, while kUnsigned
// takes the same INTEGER tag but 0 to 255. DecodeValue is looser than TagMatches: a Gauge field
// accepts a TimeTicks value here, though the tag check refuses that pair.
TEST(DecodeValue, Integers) {
  struct Case {
    const char* name;
    WORD type;
    WORD size;
    snmp::Value v;
    int want;
    // The raw field read as unsigned, so -128 in one byte is expected as 0x80 and not
    // sign-extended.
    DWORD stored;
  } cases[] = {
      {"Counter 300 into 1 byte", kCounter, 1, Num(tg::kCounter, 300), code::kIntFit, 0},
      {"Counter 300 into 2 bytes", kCounter, 2, Num(tg::kCounter, 300), code::kOk, 300},
      {"Counter into 4 bytes", kCounter, 4, Num(tg::kCounter, 0xFFFFFFFFLL), code::kOk, 0xFFFFFFFFu},
      {"Counter into 3 bytes", kCounter, 3, Num(tg::kCounter, 1), code::kIntSize, 0},
      {"signed 127", kInteger, 1, Num(tg::kInteger, 127), code::kOk, 127},
      {"signed -128", kInteger, 1, Num(tg::kInteger, -128), code::kOk, 0x80},
      {"signed 128 into 1 byte", kInteger, 1, Num(tg::kInteger, 128), code::kIntFit, 0},
      {"signed -32769 into 2 bytes", kInteger7, 2, Num(tg::kInteger, -32769), code::kIntFit, 0},
      {"signed -1 into 4 bytes", kInteger, 4, Num(tg::kInteger, -1), code::kOk, 0xFFFFFFFFu},
      {"signed into 3 bytes", kInteger, 3, Num(tg::kInteger, 1), code::kIntSize, 0},
      {"unsigned INTEGER 255", kUnsigned, 1, Num(tg::kInteger, 255), code::kOk, 255},
      {"unsigned INTEGER -1", kUnsigned, 1, Num(tg::kInteger, -1), code::kIntFit, 0},
      {"unsigned INTEGER 65536", kUnsigned, 2, Num(tg::kInteger, 65536), code::kIntFit, 0},
      {"unsigned field, Gauge tag", kUnsigned, 4, Num(tg::kGauge, 1), code::kFieldType, 0},
      {"Gauge field, TimeTicks tag", kGauge, 4, Num(tg::kTimeTicks, 9), code::kOk, 9},
      {"TimeTicks field, Counter tag", kTimeTicks, 4, Num(tg::kCounter, 9), code::kFieldType, 0},
      {"no value type", kNone, 4, Num(tg::kInteger, 1), code::kFieldType, 0},
      {"no decode for type 14", kOpaqueOut, 4, Num(tg::kOpaque, 1), code::kFieldType, 0},
  };
  for (const Case& c : cases) {
    // The field starts at 2 inside 8 bytes, so even the widest one, 4 bytes, lies within the area
    // and a refusal is due to its size, tag or value.
    Bytes area(8, 0);
    EXPECT_EQ(DecodeValue(Value(c.type, 2, c.size), std::nullopt, c.v, Area(area)), c.want) << c.name;
    if (c.want == code::kOk) {
      EXPECT_EQ(le::rdn(area.data(), 2, c.size), c.stored) << c.name;
    }
  }
}

// Octet values, each from a heap block of exactly its length so that a
// read past the value is caught.
struct Octets {
  // The value points into the buffer held by p, so v may be used only while this object lives.
  Octets(BYTE tag, std::string s) : p(new BYTE[s.size() + 1]) {
    std::copy(s.begin(), s.end(), p.get());
    v.tag = tag;
    v.bytes = {p.get(), s.size()};
  }
  std::unique_ptr<BYTE[]> p;
  snmp::Value v;
};

TEST(DecodeValue, TextIsCutToLeaveRoomForItsNul) {
  // Twelve characters into a field of 8 leave seven and the NUL. The cut is reported, and the
  // field is still filled.
  Octets twelve(snmp::tag::kOctetString, "abcdefghijkl");
  Bytes area(10, 0xEE);
  EXPECT_EQ(DecodeValue(Value(kText, 1, 8), std::nullopt, twelve.v, Area(area)), code::kValueCut);
  EXPECT_EQ(xltrcode::StatusOf(code::kValueCut), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&area[1])), "abcdefg");
  EXPECT_EQ(area[9], 0xEE) << "nothing behind the field";

  Octets fits(snmp::tag::kOctetString, "abc");
  Bytes area2(10, 0xEE);
  // Text that fits gets one NUL and no padding: the rest of the field keeps its 0xEE. The length
  // field receives 3, without the NUL.
  Bytes want = {0xEE, 'a', 'b', 'c', 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(DecodeValue(Value(kText, 1, 8), Length(9, 1), fits.v, Area(area2)), code::kOk);
  want[9] = 3;
  EXPECT_EQ(area2, want) << "the length field gets the byte count";
}

TEST(DecodeValue, CountedText) {
  // The field is a capacity word, a count word and then the text. Size 10 leaves room for 6 bytes,
  // one of them the NUL, so the six characters are cut to five. Unlike plain text, this cut still
  // returns kOk.
  Octets six(snmp::tag::kOctetString, "uvwxyz");
  Bytes area(10, 0xEE);
  EXPECT_EQ(DecodeValue(Value(kCountedText, 0, 10), std::nullopt, six.v, Area(area)), code::kOk);
  EXPECT_EQ(le::rd16(area.data(), 0), 6) << "capacity: size - 4";
  EXPECT_EQ(le::rd16(area.data(), 2), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&area[4])), "uvwxy");
}

// For plain octets a length field turns a silent cut into kValueCut, and it then holds the number
// of bytes stored, not the number received. Opaque reports a cut by itself, while the counted
// types do not. In the case with a 3-byte length field the value is copied before the width is
// refused, so the 'x' stays in the area.
TEST(DecodeValue, OctetsAndCountedValues) {
  struct Case {
    const char* name;
    SvcInstr val;
    std::optional<SvcInstr> len;
    BYTE tag;
    std::string in;
    int want;
    Bytes area;  // 12 bytes afterwards, from 0xEE
  } cases[] = {
      {"octets fit", Value(kOctets, 0, 4), std::nullopt, tg::kOctetString, "ab", code::kOk,
       {'a', 'b', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"octets cut silently", Value(kOctets6, 0, 2), std::nullopt, tg::kOctetString, "abc", code::kOk,
       {'a', 'b', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"octets cut with a length field", Value(kOctets, 0, 2), Length(11, 1), tg::kOctetString, "abc", code::kValueCut,
       {'a', 'b', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 2}},
      {"2-byte length field", Value(kAddrBody, 0, 4), Length(10, 2), tg::kOctetString, "xyz", code::kOk,
       {'x', 'y', 'z', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 3, 0}},
      {"3-byte length field", Value(kOctets, 0, 4), Length(8, 3), tg::kOctetString, "x", code::kCountSize,
       {'x', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"not an octet string", Value(kOctets, 0, 4), std::nullopt, tg::kOpaque, "x", code::kNotOctets,
       {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"Opaque cut", Value(kOpaque, 0, 6), std::nullopt, tg::kOpaque, "abc", code::kValueCut,
       {2, 0, 2, 0, 'a', 'b', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"counted cut silently", Value(kCounted, 0, 6), std::nullopt, tg::kOctetString, "abc", code::kOk,
       {2, 0, 2, 0, 'a', 'b', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"counted 20", Value(kCounted20, 2, 8), std::nullopt, tg::kOctetString, "abc", code::kOk,
       {0xEE, 0xEE, 4, 0, 3, 0, 'a', 'b', 'c', 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    Octets o(c.tag, c.in);
    Bytes area(12, 0xEE);
    EXPECT_EQ(DecodeValue(c.val, c.len, o.v, Area(area)), c.want) << c.name;
    // Compared after failures too, because callers may see a partly filled area.
    EXPECT_EQ(area, c.area) << c.name;
  }
}

// An address value of another length than 4 or 10 copies at most the
// bytes that came (never 10 regardless), leaves the type byte, and fails.
TEST(DecodeValue, AddressValues) {
  // Four bytes set the type byte to 1 and ten set it to 2. The field size limits the copy as well:
  // with size 5, ten bytes arrive but only four fit behind the type byte, and the type is not
  // written.
  struct Case {
    const char* name;
    BYTE tag;
    std::string in;
    WORD size;
    int want;
    Bytes area;  // 12 bytes, from type byte 9 and 0xEE
  } cases[] = {
      {"IpAddress of 4", tg::kIpAddress, "\x0a\x01\x02\x03", 11, code::kOk,
       {1, 10, 1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"octets of 10", tg::kOctetString, "ABCDEFGHIJ", 11, code::kOk, {2, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 0xEE}},
      {"6 bytes", tg::kIpAddress, "abcdef", 11, code::kValueCut,
       {9, 'a', 'b', 'c', 'd', 'e', 'f', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"12 bytes", tg::kOctetString, "abcdefghijkl", 11, code::kValueCut,
       {9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0xEE}},
      {"10 bytes into a 5-byte field", tg::kOctetString, "ABCDEFGHIJ", 5, code::kValueCut,
       {9, 'A', 'B', 'C', 'D', 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"an INTEGER", tg::kInteger, "", 11, code::kNotIpAddress,
       {9, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    Octets o(c.tag, c.in);
    Bytes area(12, 0xEE);
    // 9 is neither of the two address types, so finding it afterwards proves that the type byte
    // was left alone.
    area[0] = 9;
    EXPECT_EQ(DecodeValue(Value(kNetAddr, 0, c.size), std::nullopt, o.v, Area(area)), c.want) << c.name;
    EXPECT_EQ(area, c.area) << c.name;
  }
}

TEST(DecodeValue, ObjectIdentifiers) {
  // The 16-bit forms keep the low word of each sub-identifier: 70000 is 0x11170 and is stored as
  // 0x70 0x11 with kOk. When the identifiers are refused, the count, and the capacity word where
  // there is one, have already been written, but no identifier has.
  const std::uint32_t ids[] = {1, 3, 70000};
  snmp::Value v;
  v.tag = snmp::tag::kOid;
  v.oid = ids;
  struct Case {
    const char* name;
    WORD type;
    WORD size;
    int want;
    Bytes area;  // 16 bytes, from 0xEE
  } cases[] = {
      {"16-bit, fits", kOid16, 8, code::kOk,
       {3, 0, 1, 0, 3, 0, 0x70, 0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"16-bit, count written then refused", kOid16, 7, code::kOidFit,
       {3, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"capacity word, fits", kOid16Cap, 12, code::kOk,
       {8, 0, 3, 0, 1, 0, 3, 0, 0x70, 0x11, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"capacity word, refused", kOid16Cap, 11, code::kOidFit,
       {7, 0, 3, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"32-bit, refused", kOid32, 16, code::kOidFit,
       {8, 0, 3, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) {
    Bytes area(16, 0xEE);
    EXPECT_EQ(DecodeValue(Value(c.type, 0, c.size), std::nullopt, v, Area(area)), c.want) << c.name;
    EXPECT_EQ(area, c.area) << c.name;
  }
  // The areas in the table have only 16 bytes, so the 32-bit form that fits gets a larger one. Its
  // identifiers start at offset 4, which puts the third at 12.
  Bytes area(24, 0);
  ASSERT_EQ(DecodeValue(Value(kOid32, 0, 24), std::nullopt, v, Area(area)), code::kOk);
  EXPECT_EQ(le::rd32(area.data(), 12), 70000u);
}

TEST(DecodeValue, FieldOutsideItsAreaIsRefused) {
  Octets o(snmp::tag::kOctetString, "abc");
  // The first value would end at byte 5 of 4. In the second call the value fits but its length
  // field starts at the end of the area, and that is enough to refuse it.
  Bytes area(4, 0);
  EXPECT_EQ(DecodeValue(Value(kOctets, 2, 3), std::nullopt, o.v, Area(area)), code::kFieldType);
  EXPECT_EQ(DecodeValue(Value(kOctets, 0, 2), Length(4, 1), o.v, Area(area)), code::kFieldType);
}

// ---- Value encoding -------------------------------------------------------

// Encodes one set value and decodes the message again.
struct Encoded {
  int result = 0;
  BYTE tag = 0;
  std::int64_t num = 0;
  Bytes bytes;
  std::string oid;
};

// A null data pointer becomes an empty view, the case of a request without a data area. On failure
// the result code is the only member set and the others stay zero or empty.
Encoded EncodeOne(const SvcInstr& val, std::optional<SvcInstr> len, Bytes* data, bool ipx = false) {
  snmp::MessageBuilder b;
  b.Start(snmp::PduType::SetRequest, "private", 1);
  Encoded e;
  e.result = EncodeValue(b, Oid{1, 3, 6, 1, 2, 1, 1, 4, 0}, val, len,
                         data ? le::Bytes{data->data(), data->size()} : le::Bytes{}, ipx);
  if (e.result != code::kOk) {
    EXPECT_EQ(b.count(), 0u) << "a failed value adds no binding";
    return e;
  }
  Bytes wire = b.Encode();
  snmp::Message m;
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_EQ(m.Decode(wire), snmp::Err::Ok);
  const snmp::Value& v = m.bindings()[0].value;
  e.tag = v.tag;
  e.num = v.num;
  // Copied, since the decoded value refers to storage that ends with this function.
  e.bytes.assign(v.bytes.begin(), v.bytes.end());
  e.oid = snmp::OidToText(v.oid);
  return e;
}

TEST(EncodeValue, IntegersAndUnsigned) {
  // One block read in several ways. Byte 0 is 200, or -56 as signed; bytes 1 and 2 are 0xFFFE,
  // which is -2 or 65534; bytes 3 to 6 are 0x80000000, INT32_MIN for the signed types and
  // 2147483648 for Gauge. A 3-byte integer fails here with kFieldType, not with kIntSize as in
  // decoding.
  Bytes data = {200, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x80};
  struct Case {
    const char* name;
    SvcInstr val;
    int want;
    BYTE tag;
    std::int64_t num;
  } cases[] = {
      {"1-byte unsigned 200 as Counter", Value(kCounter, 0, 1), code::kOk, tg::kCounter, 200},
      {"signed 1 byte", Value(kInteger, 0, 1), code::kOk, tg::kInteger, -56},
      {"signed 2 bytes", Value(kInteger7, 1, 2), code::kOk, tg::kInteger, -2},
      {"unsigned INTEGER field encodes as signed", Value(kUnsigned, 3, 4), code::kOk, tg::kInteger, INT32_MIN},
      {"Gauge", Value(kGauge, 3, 4), code::kOk, tg::kGauge, 0x80000000LL},
      {"TimeTicks 2 bytes", Value(kTimeTicks, 1, 2), code::kOk, tg::kTimeTicks, 0xFFFE},
      {"3-byte integer", Value(kInteger, 0, 3), code::kFieldType, 0, 0},
      {"no value type", Value(kNone, 0, 1), code::kFieldType, 0, 0},
      {"unknown type", Value(21, 0, 1), code::kFieldType, 0, 0},
      {"field outside the data area", Value(kInteger, 4, 4), code::kFieldType, 0, 0},
  };
  for (const Case& c : cases) {
    Encoded e = EncodeOne(c.val, std::nullopt, &data);
    EXPECT_EQ(e.result, c.want) << c.name;
    if (c.want != code::kOk) continue;
    EXPECT_EQ(e.tag, c.tag) << c.name;
    EXPECT_EQ(e.num, c.num) << c.name;
  }
  // No data area has its own code, apart from the kFieldType of a field that lies outside an
  // existing one.
  EXPECT_EQ(EncodeOne(Value(kInteger, 0, 1), std::nullopt, nullptr).result, code::kNoDataArea);
}

// The length field says how many bytes go out, but never more than the
// value field holds.
TEST(EncodeValue, LengthFields) {
  // Bytes 0 to 255 serve as the value, byte 256 is the 1-byte length and bytes 257 and 258 the
  // 2-byte one.
  Bytes data(260, 'q');
  data[256] = 200;              // 1-byte length
  le::wr16(data.data(), 257, 40000);  // 2-byte length out of range
  Encoded e = EncodeOne(Value(kOctets, 0, 200), Length(256, 1), &data);
  ASSERT_EQ(e.result, code::kOk);
  EXPECT_EQ(e.bytes.size(), 200u);

  // One byte less room than the length of 200 asks for. The encoder refuses this instead of
  // sending the 199 bytes it has.
  e = EncodeOne(Value(kOctets, 0, 199), Length(256, 1), &data);
  EXPECT_EQ(e.result, code::kBadLength);
  EXPECT_EQ(xltrcode::StatusOf(code::kAddBinding), 16) << "every value failure ends a set with status 16";

  EXPECT_EQ(EncodeOne(Value(kOctets, 0, 250), Length(257, 2), &data).result, code::kBadLength);
  // Three failures to keep apart: 40000 exceeds the field above, a width of 3 is not supported
  // here, and the 2-byte length at 259 below would end one byte past the area.
  EXPECT_EQ(EncodeOne(Value(kOctets, 0, 250), Length(256, 3), &data).result, code::kCountSize);
  EXPECT_EQ(EncodeOne(Value(kOctets, 0, 250), Length(259, 2), &data).result, code::kFieldType);
  // Text: the length field replaces the NUL rule; beyond the field it fails.
  data[0] = 'a';
  data[1] = 0;
  data[256] = 1;
  // With the length of 1 the NUL is not sent; by the NUL rule this field would give two bytes.
  e = EncodeOne(Value(kText, 0, 8), Length(256, 1), &data);
  EXPECT_EQ(e.bytes, Bytes{'a'});
  data[256] = 9;
  EXPECT_EQ(EncodeOne(Value(kText, 0, 8), Length(256, 1), &data).result, code::kBadLength);
  // Address body: the length counts the bytes behind the type byte.
  data[256] = 10;
  // Byte 0 is still 'a', which is no address type, so here the length alone decides how much is
  // sent. Size 11 leaves ten bytes behind the type byte; size 10 leaves nine, and a length of 10
  // is refused.
  EXPECT_EQ(EncodeOne(Value(kAddrBody, 0, 11), Length(256, 1), &data).bytes.size(), 10u);
  EXPECT_EQ(EncodeOne(Value(kAddrBody, 0, 10), Length(256, 1), &data).result, code::kBadLength);
}

TEST(EncodeValue, OctetAddressAndOidValues) {
  // The NUL is counted in the value, so three bytes go out and the 'x' and 'y' behind it do not.
  Bytes text = {'s', 'w', 0, 'x', 'y'};
  Encoded e = EncodeOne(Value(kText, 0, 5), std::nullopt, &text);
  EXPECT_EQ(e.bytes, (Bytes{'s', 'w', 0})) << "the text with its NUL";
  Bytes full = {'a', 'b', 'c'};
  EXPECT_EQ(EncodeOne(Value(kText, 0, 3), std::nullopt, &full).bytes, full) << "no NUL inside the field";
  // As a value this type sends whatever the field size is; the minimum of six bytes applies to it
  // only as an index.
  EXPECT_EQ(EncodeOne(Value(kOctets6, 0, 3), std::nullopt, &full).bytes, full);

  Bytes ip = {1, 10, 1, 2, 3, 0, 0, 0, 0, 0, 0};
  e = EncodeOne(Value(kNetAddr, 0, 11), std::nullopt, &ip);
  EXPECT_EQ(e.tag, tg::kIpAddress);
  EXPECT_EQ(e.bytes, (Bytes{10, 1, 2, 3}));
  EXPECT_EQ(EncodeOne(Value(kAddrBody, 0, 11), std::nullopt, &ip).bytes, (Bytes{10, 1, 2, 3}));
  // With the IPX flag all ten bytes behind the type byte are sent, even though that byte says IP.
  EXPECT_EQ(EncodeOne(Value(kAddrBody, 0, 11), std::nullopt, &ip, true).bytes.size(), 10u) << "IPX destination";
  Bytes ipx = {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  e = EncodeOne(Value(kNetAddr, 0, 11), std::nullopt, &ipx);
  EXPECT_EQ(e.tag, tg::kOctetString);
  EXPECT_EQ(e.bytes.size(), 10u);
  // A type byte other than 1 or 2 gives no address length, so the network address type refuses it.
  Bytes other = {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(EncodeOne(Value(kNetAddr, 0, 11), std::nullopt, &other).result, code::kFieldType);
  EXPECT_EQ(EncodeOne(Value(kNetAddr, 0, 7), std::nullopt, &ipx).result, code::kFieldType) << "IPX needs 11";

  // The count is read at offset 2 and the identifiers from offset 4, so the 0xEE bytes in the
  // first word have no effect. Three 16-bit identifiers end at byte 10; with a size of 9 they no
  // longer fit.
  Bytes oid16 = {0xEE, 0xEE, 3, 0, 1, 0, 3, 0, 6, 0};
  EXPECT_EQ(EncodeOne(Value(kOid16, 0, 10), std::nullopt, &oid16).oid, "1.3.6");
  EXPECT_EQ(EncodeOne(Value(kOid16Cap, 0, 9), std::nullopt, &oid16).result, code::kFieldType)
      << "the count reaches past the field";
  Bytes oid32 = {0, 0, 3, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0x70, 0x11, 0x01, 0};
  EXPECT_EQ(EncodeOne(Value(kOid32, 0, 16), std::nullopt, &oid32).oid, "1.3.70000");
  // The field itself is well formed, 4 + 2 bytes in a size of 6. It fails when the binding is
  // added, because BER packs the first two sub-identifiers into one.
  Bytes one = {0, 0, 1, 0, 1, 0};
  EXPECT_EQ(EncodeOne(Value(kOid16, 0, 6), std::nullopt, &one).result, code::kAddBinding)
      << "an OID of one sub-identifier cannot be sent";

  // The count word says 9 but the field has room for 7 - 4 = 3 bytes. Counted values are clipped
  // to that room, where a separate length field that is too large would be refused.
  Bytes counted = {0, 0, 9, 0, 'a', 'b', 'c'};
  e = EncodeOne(Value(kOpaque, 0, 7), std::nullopt, &counted);
  EXPECT_EQ(e.tag, tg::kOpaque);
  EXPECT_EQ(e.bytes, (Bytes{'a', 'b', 'c'})) << "at most size - 4";
  EXPECT_EQ(EncodeOne(Value(kOpaqueOut, 0, 7), std::nullopt, &counted).tag, tg::kOpaque);
  // All three counted types share this layout and clipping, and differ from Opaque only in the tag
  // they send.
  for (WORD t : {kCounted, kCountedText, kCounted20}) {
    e = EncodeOne(Value(t, 0, 7), std::nullopt, &counted);
    EXPECT_EQ(e.tag, tg::kOctetString) << t;
    EXPECT_EQ(e.bytes.size(), 3u) << t;
  }
}

}  // namespace
