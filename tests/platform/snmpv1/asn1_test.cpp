// BER primitives: lengths, integers and OIDs from the wire, and the writer.
#include "platform/snmpv1/asn1.h"

#include <gtest/gtest.h>

#include <vector>

using namespace snmp;

namespace {

using Bytes = std::vector<BYTE>;

// Each input lies in a heap block of exactly its size, so ASan catches any
// read past the end.
Err ReadOne(const Bytes& in, BYTE* tag, std::size_t* len, std::size_t* consumed) {
  // An empty input still gets one byte, so the reader is handed a real pointer with a span of
  // length zero.
  auto* heap = new BYTE[in.size() ? in.size() : 1];
  std::copy(in.begin(), in.end(), heap);
  BerReader r(std::span<const BYTE>(heap, in.size()));
  std::span<const BYTE> c;
  Err e = r.Next(tag, &c);
  *len = c.size();
  *consumed = r.consumed();
  // c is a view and not a copy, so only its size is passed on; the bytes themselves end here.
  delete[] heap;
  return e;
}

// A length byte below 0x80 is the length itself; 0x81 to 0x84 say how many length bytes follow, so
// 04 81 02 announces two content bytes. 0x80 alone and a count of five are BadLength, while a
// readable length that exceeds the bytes left is Truncated.
TEST(BerReader, Lengths) {
  struct Case {
    const char* name;
    Bytes in;
    Err want;
    std::size_t len;
  } cases[] = {
      {"short form", {0x04, 0x02, 'a', 'b'}, Err::Ok, 2},
      {"long form, one byte", {0x04, 0x81, 0x02, 'a', 'b'}, Err::Ok, 2},
      {"long form, non-minimal four bytes", {0x04, 0x84, 0, 0, 0, 1, 'a'}, Err::Ok, 1},
      {"indefinite length", {0x30, 0x80, 0, 0}, Err::BadLength, 0},
      {"five length bytes", {0x04, 0x85, 0, 0, 0, 0, 1, 'a'}, Err::BadLength, 0},
      {"length past the end", {0x04, 0x03, 'a', 'b'}, Err::Truncated, 0},
      {"huge long length", {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, Err::Truncated, 0},
      {"length bytes cut off", {0x04, 0x82, 0x01}, Err::Truncated, 0},
      {"tag only", {0x04}, Err::Truncated, 0},
      {"nothing", {}, Err::Truncated, 0},
      {"multi-byte tag", {0x1F, 0x01, 0x00}, Err::BadTag, 0},
  };
  for (const Case& c : cases) {
    BYTE tag = 0;
    std::size_t len = 0, used = 0;
    EXPECT_EQ(ReadOne(c.in, &tag, &len, &used), c.want) << c.name;
    if (c.want == Err::Ok) {
      EXPECT_EQ(len, c.len) << c.name;
      // Each good input is exactly one element, so header and content together must use it up: 04
      // 81 02 a b is five bytes.
      EXPECT_EQ(used, c.in.size()) << c.name;
    } else {
      EXPECT_EQ(used, 0u) << c.name << ": a failed read does not move";
    }
  }
}

// The content is two's complement and the top bit of the first byte is the sign: 80 is -128, so
// 128 needs a zero in front, 00 80.
TEST(BerContent, Integers) {
  struct Case {
    Bytes in;
    Err want;
    std::int64_t value;
  } cases[] = {
      {{0x00}, Err::Ok, 0},
      {{0x7F}, Err::Ok, 127},
      {{0x80}, Err::Ok, -128},
      {{0x00, 0x80}, Err::Ok, 128},
      {{0xFF, 0x7F}, Err::Ok, -129},
      {{0x7F, 0xFF, 0xFF, 0xFF}, Err::Ok, 2147483647},
      {{0x80, 0x00, 0x00, 0x00}, Err::Ok, -2147483648LL},
      {{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, Err::Ok, 4294967295LL},  // unsigned in five bytes
      {{0x01, 0x00, 0x00, 0x00, 0x00}, Err::BadInteger, 0},     // 2^32: out of range
      {{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, Err::BadInteger, 0},     // below -2^31
      {{0, 0, 0, 0, 0, 1}, Err::BadInteger, 0},                 // six bytes
      {{}, Err::BadInteger, 0},
  };
  for (const Case& c : cases) {
    std::int64_t v = 0;
    // The limits span the signed and the unsigned 32-bit range together, so 4294967295 and
    // -2147483648 both pass, while FF 7F FF FF FF, which is -2147483649, falls just below.
    EXPECT_EQ(DecodeInteger(c.in, INT32_MIN, UINT32_MAX, &v), c.want) << ::testing::PrintToString(c.in);
    if (c.want == Err::Ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  std::uint32_t u = 0;
  // As a signed integer FF would be -1.
  EXPECT_EQ(DecodeUnsigned(Bytes{0xFF}, &u), Err::Ok);  // taken as unsigned, as agents mean it
  EXPECT_EQ(u, 255u);
  // Five bytes are accepted here because the first is only the zero that keeps the sign bit clear;
  // with 01 in its place the value is 2^32 and is refused.
  EXPECT_EQ(DecodeUnsigned(Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF}, &u), Err::Ok);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  EXPECT_EQ(DecodeUnsigned(Bytes{0x01, 0x00, 0x00, 0x00, 0x00}, &u), Err::BadInteger);
  EXPECT_EQ(DecodeUnsigned(Bytes{}, &u), Err::BadInteger);
}

// The first sub-identifier packs two arcs as 40 * first + second, so 2B (43) gives 1.3 and 88 37
// (1079) gives 2.999. The others are base 128 with the high bit set on all bytes but the last: 81
// FD 59 is 1 * 16384 + 125 * 128 + 89 = 32473.
TEST(BerContent, ObjectIdentifiers) {
  struct Case {
    const char* name;
    Bytes in;
    Err want;
    std::vector<std::uint32_t> oid;
  } cases[] = {
      {"sysName.0", {0x2B, 6, 1, 2, 1, 1, 5, 0}, Err::Ok, {1, 3, 6, 1, 2, 1, 1, 5, 0}},
      {"multi-byte sub-identifier", {0x2B, 6, 1, 4, 1, 0x81, 0xFD, 0x59}, Err::Ok, {1, 3, 6, 1, 4, 1, 32473}},
      {"largest 32-bit", {0x2B, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, Err::Ok, {1, 3, 0xFFFFFFFFu}},
      {"first arc 2", {0x88, 0x37}, Err::Ok, {2, 999}},
      {"empty", {}, Err::Ok, {}},
      {"above 32 bits", {0x2B, 0x90, 0x80, 0x80, 0x80, 0x00}, Err::BadOid, {}},
      {"leading 0x80", {0x2B, 0x80, 0x01}, Err::BadOid, {}},
      {"unterminated", {0x2B, 0x06, 0x81}, Err::BadOid, {}},
  };
  for (const Case& c : cases) {
    std::uint32_t out[kMaxOidLen];
    // 99 matches no case, so the empty identifier passes only if the decoder really writes a count
    // of zero.
    std::size_t n = 99;
    EXPECT_EQ(DecodeOid(c.in, out, kMaxOidLen, &n), c.want) << c.name;
    if (c.want == Err::Ok) {
      EXPECT_EQ(std::vector<std::uint32_t>(out, out + n), c.oid) << c.name;
    }
  }
  // 128 sub-identifiers fit, 129 do not.
  Bytes longest(127, 1);
  // This byte yields two sub-identifiers and the other 126 yield one each, which makes 128.
  longest[0] = 0x2B;
  std::uint32_t out[kMaxOidLen];
  std::size_t n = 0;
  EXPECT_EQ(DecodeOid(longest, out, kMaxOidLen, &n), Err::Ok);
  EXPECT_EQ(n, 128u);
  longest.push_back(1);
  EXPECT_EQ(DecodeOid(longest, out, kMaxOidLen, &n), Err::OidTooLong);
}

TEST(BerWriter, EncodesWhatTheReaderReads) {
  const std::int64_t ints[] = {0, 1, 127, 128, 255, 256, -1, -128, -129, 32767, 32768, -32769, INT32_MAX, INT32_MIN};
  for (std::int64_t v : ints) {
    // Four content bytes, a tag and a length byte make six, so eight hold any of these values.
    BYTE buf[8];
    BerWriter w(buf);
    w.Integer(tag::kInteger, v);
    ASSERT_TRUE(w.ok());
    // The size functions must predict what the writer emits: 128 has two content bytes, 00 80, and
    // four bytes in all.
    EXPECT_EQ(w.size(), TlvSize(IntegerContentSize(v)));
    BerReader r(std::span<const BYTE>(buf, w.size()));
    std::int64_t back = 0;
    EXPECT_EQ(r.Integer(INT32_MIN, INT32_MAX, &back), Err::Ok);
    EXPECT_EQ(back, v);
  }
  // Unsigned values with the top bit set get a leading zero byte.
  BYTE buf[8];
  BerWriter w(buf);
  w.Unsigned(tag::kCounter, 0xFFFFFFFFu);
  EXPECT_EQ(Bytes(buf, buf + w.size()), (Bytes{0x41, 0x05, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

  Oid oid{1, 3, 6, 1, 4, 1, 32473, 0xFFFFFFFFu};
  BYTE ob[32];
  BerWriter wo(ob);
  wo.ObjectId(tag::kOid, oid);
  ASSERT_TRUE(wo.ok());
  std::uint32_t back[kMaxOidLen];
  std::size_t n = 0;
  // Skips the tag and a single length byte, which holds because the content is 13 bytes, well
  // under 128.
  ASSERT_EQ(DecodeOid(std::span<const BYTE>(ob + 2, wo.size() - 2), back, kMaxOidLen, &n), Err::Ok);
  EXPECT_EQ(Oid(std::span<const std::uint32_t>(back, n)), oid);

  // Lengths: each form at its edge.
  for (std::size_t len : {0u, 127u, 128u, 255u, 256u, 65535u, 65536u}) {
    // The eight spare bytes are room for the header; the longest here takes five, a tag and 83 01
    // 00 00 for 65536.
    Bytes big(len + 8);
    BerWriter wl(big);
    wl.Header(tag::kOctetString, len);
    EXPECT_EQ(wl.size(), 1 + LengthSize(len));
    // The span ends right after len content bytes, so a header that announced more would come back
    // as Truncated.
    BerReader r(std::span<const BYTE>(big.data(), wl.size() + len));
    std::span<const BYTE> c;
    BYTE t = 0;
    EXPECT_EQ(r.Next(&t, &c), Err::Ok);
    EXPECT_EQ(c.size(), len);
  }
}

TEST(BerWriter, RefusesWhatBerCannotCarryAndStopsAtTheEnd) {
  // A size of zero means the identifier has no encoding: it needs two arcs, a first arc of at most
  // 2, and a second below 40 unless the first is 2.
  EXPECT_EQ(OidContentSize(Oid{1}), 0u);
  EXPECT_EQ(OidContentSize(Oid{3, 1}), 0u);
  EXPECT_EQ(OidContentSize(Oid{1, 40}), 0u);
  EXPECT_NE(OidContentSize(Oid{2, 40}), 0u);
  EXPECT_EQ(OidContentSize(Oid{2, 0xFFFFFFFFu}), 0u);  // 2.x is sent as x + 80

  BYTE small[3];
  BerWriter w(small);
  // Tag, length and two content bytes need four bytes, one more than there is.
  w.Octets(tag::kOctetString, Bytes{1, 2});
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.size(), 2u) << "the header fitted, the content did not";
}

TEST(Oid, TextAndLimits) {
  Oid o;
  // A leading dot is accepted but does not come back in the text.
  EXPECT_TRUE(ParseOid(".1.3.6.1.2.1.1.5.0", &o));
  EXPECT_EQ(OidToText(o), "1.3.6.1.2.1.1.5.0");
  EXPECT_TRUE(ParseOid("1.3.4294967295", &o));
  // The last one is 2^32, one above the largest sub-identifier accepted just before.
  for (const char* bad : {"", ".", "1..3", "1.3.", "1.a", "1.3.4294967296"}) EXPECT_FALSE(ParseOid(bad, &o)) << bad;
  Oid full;
  for (std::size_t i = 0; i < kMaxOidLen; ++i) ASSERT_TRUE(full.push_back(1));
  EXPECT_FALSE(full.push_back(1));
  EXPECT_FALSE(full.append(Oid{1}));
  Oid part{1, 2, 3};
  // The second argument is the limit for this call: part already holds three, so a fourth is
  // refused although the capacity is far from used up.
  EXPECT_FALSE(part.push_back(4, 3)) << "a limit below the capacity holds";
}

}  // namespace
