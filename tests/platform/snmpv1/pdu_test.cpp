// SNMPv1 messages: exact encodings, every PDU type decoded, malformed
// messages refused without reading past the bytes received.
#include "platform/snmpv1/pdu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace snmp;

namespace {

using Bytes = std::vector<BYTE>;

// BER packs the first two sub-identifiers into one byte, 40 * 1 + 3 = 0x2B, so these nine take
// eight content bytes, as the 0x06, 0x08 near the end of kGetSysName shows.
const Oid kSysName{1, 3, 6, 1, 2, 1, 1, 5, 0};

// GetRequest, community "public", request-id 1, sysName.0.
const Bytes kGetSysName = {0x30, 0x26, 0x02, 0x01, 0x00, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',  0xA0,
                           0x19, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0E, 0x30, 0x0C,
                           0x06, 0x08, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x01, 0x05, 0x00, 0x05, 0x00};

// A copy of the bytes in a heap block of exactly their size: ASan reports
// any read past the end.
struct Exact {
  // An empty input still gets a block of one byte, but n stays 0, so span() is empty while its
  // pointer is a real one.
  explicit Exact(std::span<const BYTE> b) : p(new BYTE[b.size() ? b.size() : 1]), n(b.size()) {
    std::copy(b.begin(), b.end(), p.get());
  }
  std::span<const BYTE> span() const { return {p.get(), n}; }
  // Members are initialised in the order declared, p before n, so the constructor has to take the
  // block's size from b and not from n.
  std::unique_ptr<BYTE[]> p;
  std::size_t n;
};

// The decoded message refers into its bytes: they stay until the next call.
Err DecodeExact(std::span<const BYTE> b, Message* m) {
  // Static, because a block local to this call would be freed while the caller still reads the
  // community and octet values through m. It also lets a caller pass a temporary such as
  // b.Encode().
  static std::unique_ptr<Exact> last;
  // The new copy is complete before the assignment frees the old block, so b may itself view the
  // previous copy. Byte views in a message decoded earlier dangle from here on.
  last = std::make_unique<Exact>(b);
  return m->Decode(last->span());
}

// std::span has no operator==, so sub-identifiers are copied into vectors, which compare by
// content and which gtest can print when they differ.
std::vector<std::uint32_t> V(std::span<const std::uint32_t> s) { return {s.begin(), s.end()}; }

// Both directions are held against the same fixed bytes. A round trip alone would miss a mistake
// that the encoder and the decoder share.
TEST(MessageBuilder, EncodesAGetRequestByteForByte) {
  MessageBuilder b;
  ASSERT_EQ(b.Start(PduType::GetRequest, "public", 1, 1), Err::Ok);
  ASSERT_EQ(b.AddNull(kSysName), Err::Ok);
  EXPECT_EQ(b.EncodedSize(), kGetSysName.size());
  EXPECT_EQ(b.Encode(), kGetSysName);

  Message m;
  ASSERT_EQ(DecodeExact(kGetSysName, &m), Err::Ok);
  EXPECT_EQ(m.type, PduType::GetRequest);
  EXPECT_EQ(m.community_text(), "public");
  EXPECT_EQ(m.request_id, 1u);
  ASSERT_EQ(m.bindings().size(), 1u);
  EXPECT_EQ(V(m.bindings()[0].name), V(kSysName));
  EXPECT_EQ(m.bindings()[0].value.tag, tag::kNull);
  // The size counts the outer header too: 2 bytes of tag and length plus 0x26 = 38 of content make
  // 40.
  EXPECT_EQ(m.size(), kGetSysName.size());
}

TEST(MessageBuilder, EveryValueKindRoundTrips) {
  // 32473 is above 127 and so spreads over three base-128 bytes, 0x81 0xFD 0x59: 1 * 16384 + 125 *
  // 128 + 89.
  const Oid sub{1, 3, 6, 1, 4, 1, 32473, 1};
  const BYTE ip[4] = {10, 1, 2, 3};
  const Bytes text = {'s', 'w', '1'};
  const Bytes ipx(10, 0xAB);
  MessageBuilder b;
  ASSERT_EQ(b.Start(PduType::GetResponse, "private", 0xFFFFFFFFu), Err::Ok);
  b.SetError(errstat::kNoSuchName, 3);
  // The checks below go by position, so the order of these calls matters. INT32_MIN and the
  // Counter 0xFFFFFFFF are the two ends of what num has to hold, which takes a signed type wider
  // than 32 bits.
  ASSERT_EQ(b.AddInteger(sub, INT32_MIN), Err::Ok);
  ASSERT_EQ(b.AddUnsigned(sub, tag::kCounter, 0xFFFFFFFFu), Err::Ok);
  ASSERT_EQ(b.AddUnsigned(sub, tag::kGauge, 300), Err::Ok);
  ASSERT_EQ(b.AddUnsigned(sub, tag::kTimeTicks, 0), Err::Ok);
  ASSERT_EQ(b.AddIpAddress(sub, ip), Err::Ok);
  ASSERT_EQ(b.AddOid(sub, kSysName), Err::Ok);
  ASSERT_EQ(b.AddOctets(sub, tag::kOctetString, text), Err::Ok);
  ASSERT_EQ(b.AddOctets(sub, tag::kOpaque, text), Err::Ok);
  // AddIpAddress takes four bytes; other lengths under that tag go through AddOctets. The decoder
  // accepts them in a binding, whereas the agent-addr of a Trap must have exactly four bytes.
  ASSERT_EQ(b.AddOctets(sub, tag::kIpAddress, ipx), Err::Ok);
  ASSERT_EQ(b.AddNull(sub), Err::Ok);
  Bytes wire = b.Encode();

  Message m;
  ASSERT_EQ(DecodeExact(wire, &m), Err::Ok);
  EXPECT_EQ(m.type, PduType::GetResponse);
  EXPECT_EQ(m.request_id, 0xFFFFFFFFu);
  EXPECT_EQ(m.error_status, errstat::kNoSuchName);
  EXPECT_EQ(m.error_index, 3);
  auto bs = m.bindings();
  ASSERT_EQ(bs.size(), 10u);
  for (const VarBind& vb : bs) EXPECT_EQ(V(vb.name), V(sub));
  EXPECT_EQ(bs[0].value.tag, tag::kInteger);
  EXPECT_EQ(bs[0].value.num, INT32_MIN);
  EXPECT_EQ(bs[1].value.tag, tag::kCounter);
  EXPECT_EQ(bs[1].value.num, 0xFFFFFFFFLL);
  EXPECT_EQ(bs[2].value.num, 300);
  EXPECT_EQ(bs[3].value.tag, tag::kTimeTicks);
  EXPECT_EQ(Bytes(bs[4].value.bytes.begin(), bs[4].value.bytes.end()), Bytes(ip, ip + 4));
  EXPECT_EQ(V(bs[5].value.oid), V(kSysName));
  EXPECT_EQ(Bytes(bs[6].value.bytes.begin(), bs[6].value.bytes.end()), text);
  EXPECT_EQ(bs[7].value.tag, tag::kOpaque);
  EXPECT_EQ(bs[8].value.bytes.size(), 10u) << "an IPX address under the IpAddress tag";
  EXPECT_EQ(bs[9].value.tag, tag::kNull);
}

// A v1 Trap has its own header in place of request-id, error-status and error-index, so it is
// started with StartTrap and its fields are read from m.trap.
TEST(MessageBuilder, TrapRoundTrips) {
  const Oid enterprise{1, 3, 6, 1, 4, 1, 32473};
  const BYTE agent[4] = {127, 0, 0, 1};
  MessageBuilder b;
  ASSERT_EQ(b.StartTrap("public", enterprise, agent, generic::kEnterpriseSpecific, 17, 123456), Err::Ok);
  ASSERT_EQ(b.AddInteger(Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 3}, 3), Err::Ok);
  Message m;
  Bytes wire = b.Encode();
  ASSERT_EQ(DecodeExact(wire, &m), Err::Ok);
  EXPECT_EQ(m.type, PduType::Trap);
  EXPECT_EQ(V(m.trap.enterprise), V(enterprise));
  EXPECT_EQ(m.trap.agent_addr, (std::array<BYTE, 4>{127, 0, 0, 1}));
  EXPECT_EQ(m.trap.generic, 6);
  EXPECT_EQ(m.trap.specific, 17);
  EXPECT_EQ(m.trap.timestamp, 123456u);
  ASSERT_EQ(m.bindings().size(), 1u);
  EXPECT_EQ(m.bindings()[0].value.num, 3);
}

// Each refused call must leave the builder as it was: count() is still 0 after six failed
// additions, and a valid one then succeeds.
TEST(MessageBuilder, RefusesWhatItCannotEncodeAndAddsNothing) {
  MessageBuilder b;
  EXPECT_EQ(b.Start(PduType::Trap, "public", 1), Err::BadPdu);
  ASSERT_EQ(b.Start(PduType::SetRequest, "private", 7), Err::Ok);
  // One sub-identifier cannot be encoded, since the first two share a byte, and the first of them
  // may only be 0, 1 or 2, which rules out 5.1.
  EXPECT_EQ(b.AddNull(Oid{1}), Err::BadValue);
  EXPECT_EQ(b.AddNull(Oid{5, 1}), Err::BadValue);
  // Each Add call accepts only tags of its own kind: a signed INTEGER belongs to AddInteger, and
  // AddOctets takes neither a constructed tag nor INTEGER.
  EXPECT_EQ(b.AddUnsigned(kSysName, tag::kInteger, 1), Err::BadValue);
  EXPECT_EQ(b.AddOid(kSysName, Oid{}), Err::BadValue);
  EXPECT_EQ(b.AddOctets(kSysName, tag::kSequence, {}), Err::BadValue);
  EXPECT_EQ(b.AddOctets(kSysName, tag::kInteger, {}), Err::BadValue);
  EXPECT_EQ(b.count(), 0u);
  const BYTE enterprise_agent[4] = {};
  EXPECT_EQ(b.StartTrap("c", Oid{7}, enterprise_agent, 0, 0, 0), Err::BadValue);

  ASSERT_EQ(b.AddNull(kSysName), Err::Ok);
  // Sixteen bytes cannot hold the message, whose one binding alone takes 14. The 99 in n shows
  // that a failed Encode writes 0 there instead of leaving it untouched.
  BYTE small[16];
  std::size_t n = 99;
  EXPECT_EQ(b.Encode(small, &n), Err::NoRoom);
  EXPECT_EQ(n, 0u);
  // Start again: the old bindings are gone.
  ASSERT_EQ(b.Start(PduType::GetRequest, "public", 1), Err::Ok);
  // Had the earlier binding survived Start, the encoding would hold sysName twice and be longer
  // than the 40 bytes expected.
  ASSERT_EQ(b.AddNull(kSysName), Err::Ok);
  EXPECT_EQ(b.Encode(), kGetSysName);
}

TEST(Message, DecodesEveryPduType) {
  for (PduType t : {PduType::GetRequest, PduType::GetNextRequest, PduType::GetResponse, PduType::SetRequest}) {
    MessageBuilder b;
    ASSERT_EQ(b.Start(t, "public", 42), Err::Ok);
    ASSERT_EQ(b.AddInteger(kSysName, 5), Err::Ok);
    Message m;
    ASSERT_EQ(DecodeExact(b.Encode(), &m), Err::Ok);
    EXPECT_EQ(m.type, t);
    // The enumerators are the BER tags themselves, so GetResponse, 0xA2, has PDU number 2. Trap is
    // left out of the loop because it has no request-id to compare.
    EXPECT_EQ(PduNumber(m.type), static_cast<int>(t) - 0xA0);
    EXPECT_EQ(m.request_id, 42u);
  }
}

// The outer length, not the size of the buffer, decides where the message ends, so a caller can
// pass a whole datagram buffer and learn from size() how much was used.
TEST(Message, IgnoresBytesBehindTheMessage) {
  Bytes buf = kGetSysName;
  buf.resize(2048, 0xEE);  // a whole receive buffer
  Message m;
  ASSERT_EQ(m.Decode(buf), Err::Ok);
  EXPECT_EQ(m.size(), kGetSysName.size());
}

// Edits of the sysName GetRequest and what each must give.
TEST(Message, RefusesMalformedMessages) {
  // Each change is a pair of offset and new byte. Offsets are not checked and must stay below 40,
  // the size of kGetSysName.
  auto edit = [](std::initializer_list<std::pair<std::size_t, BYTE>> changes) {
    Bytes b = kGetSysName;
    for (auto [at, v] : changes) b[at] = v;
    return b;
  };
  // Byte 4 is the version, 13 the PDU tag, 38 the NULL value tag, 39 its length.
  struct Case {
    // In the two length cases 40 bytes are present. 0x27 promises 41 in all, one more than there
    // are; 0x25 ends the outer sequence at 39, one byte before the PDU inside it ends.
    const char* name;
    // Edits keep the total at 40 bytes, so the enclosing lengths still fit. For the NULL with
    // content, the name shrinks to seven bytes, and the freed byte lets 0x05, 0x01, 0x00 form a
    // NULL of length 1.
    Bytes in;
    Err want;
  } cases[] = {
      {"version 1 (SNMPv2c)", edit({{4, 0x01}}), Err::BadVersion},
      {"GetBulk PDU tag", edit({{13, 0xA5}}), Err::BadPdu},
      {"not a sequence", edit({{0, 0x31}}), Err::BadTag},
      {"outer length too long", edit({{1, 0x27}}), Err::Truncated},
      {"outer length too short", edit({{1, 0x25}}), Err::Truncated},
      {"indefinite outer length", edit({{1, 0x80}}), Err::BadLength},
      {"NULL with content", edit({{29, 0x07}, {37, 0x05}, {38, 0x01}, {39, 0x00}}), Err::BadValue},
      {"constructed value", edit({{38, 0x25}}), Err::BadTag},
      {"universal value of no SNMP type", edit({{38, 0x01}}), Err::BadTag},
      {"name not an OID", edit({{28, 0x04}}), Err::BadTag},
      {"bad sub-identifier", edit({{37, 0x80}}), Err::BadOid},
      {"error-status not an INTEGER", edit({{18, 0x04}}), Err::BadTag},
  };
  for (const Case& c : cases) {
    Message m;
    EXPECT_EQ(DecodeExact(c.in, &m), c.want) << c.name;
  }

  // Bytes left inside the PDU after the bindings.
  Bytes trailing = kGetSysName;
  trailing.insert(trailing.end(), {0x05, 0x00});
  // The outer and PDU lengths grow by two, but the binding list's own length at byte 25 does not,
  // so the new bytes lie in the PDU behind the list. With the outer length unchanged they would
  // merely follow the message.
  trailing[1] += 2;
  trailing[14] += 2;
  Message m;
  EXPECT_EQ(DecodeExact(trailing, &m), Err::Trailing);

  // A Trap whose agent-addr has 5 bytes.
  MessageBuilder b;
  const BYTE agent[4] = {1, 2, 3, 4};
  ASSERT_EQ(b.StartTrap("public", Oid{1, 3, 6, 1, 4, 1, 9}, agent, 0, 0, 0), Err::Ok);
  Bytes trap = b.Encode();
  // The address is found by its whole encoding rather than a fixed offset. If the search fails it
  // yields the end, addr equals trap.size(), and the assertion stops the test before the edits.
  const BYTE addr_tlv[] = {tag::kIpAddress, 4, 1, 2, 3, 4};
  const std::size_t addr =
      static_cast<std::size_t>(std::search(trap.begin(), trap.end(), std::begin(addr_tlv), std::end(addr_tlv)) -
                               trap.begin());
  ASSERT_LT(addr, trap.size());
  // The content becomes 9, 1, 2, 3, 4. The outer and PDU lengths must grow with it, or the decoder
  // would fail on a length before judging the address; byte 14 is the PDU length here too, as the
  // community is again "public".
  trap[addr + 1] = 5;
  trap.insert(trap.begin() + static_cast<std::ptrdiff_t>(addr + 2), 9);
  trap[1] += 1;
  trap[14] += 1;
  EXPECT_EQ(DecodeExact(trap, &m), Err::BadValue);
}

TEST(Message, OidOfMoreThan128SubIdentifiersIsRefused) {
  // Two plus 126 gives 128, the most allowed. They take 127 content bytes, since 1.3 shares one.
  Oid name{1, 3};
  for (int i = 0; i < 126; ++i) name.push_back(1);
  MessageBuilder b;
  ASSERT_EQ(b.Start(PduType::GetResponse, "public", 1), Err::Ok);
  ASSERT_EQ(b.AddNull(name), Err::Ok);
  Bytes wire = b.Encode();
  Message m;
  ASSERT_EQ(DecodeExact(wire, &m), Err::Ok);
  EXPECT_EQ(m.bindings()[0].name.size(), 128u);
  // One more sub-identifier (128 content bytes need the long length form).
  Bytes content(128, 1);
  content[0] = 0x2B;
  // Built from the inside out, because each length is taken from a finished inner part: 3 bytes of
  // OID header, 128 of content and 2 of NULL make 133. The outermost content is 157 bytes, so one
  // byte after 0x81 is enough at each level.
  Bytes vb = {0x30, 0x81, static_cast<BYTE>(3 + 128 + 2), 0x06, 0x81, 0x80};
  vb.insert(vb.end(), content.begin(), content.end());
  vb.insert(vb.end(), {0x05, 0x00});
  Bytes pdu = {0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x81, static_cast<BYTE>(vb.size())};
  pdu.insert(pdu.end(), vb.begin(), vb.end());
  Bytes msg = {0x02, 0x01, 0x00, 0x04, 0x01, 'p', 0xA2, 0x81, static_cast<BYTE>(pdu.size())};
  msg.insert(msg.end(), pdu.begin(), pdu.end());
  Bytes all = {0x30, 0x81, static_cast<BYTE>(msg.size())};
  all.insert(all.end(), msg.begin(), msg.end());
  EXPECT_EQ(DecodeExact(all, &m), Err::OidTooLong);
}

// Every prefix of a valid message is refused, every byte changed to every
// value decodes or is refused, and none reads past the end (ASan).
TEST(Message, NoPrefixOrByteChangeReadsPastTheEnd) {
  MessageBuilder b;
  const BYTE agent[4] = {10, 0, 0, 1};
  ASSERT_EQ(b.StartTrap("public", Oid{1, 3, 6, 1, 4, 1, 32473, 2}, agent, 6, 1, 99), Err::Ok);
  ASSERT_EQ(b.AddOctets(kSysName, tag::kOctetString, Bytes{'a', 'b', 'c'}), Err::Ok);
  ASSERT_EQ(b.AddOid(kSysName, kSysName), Err::Ok);
  ASSERT_EQ(b.AddUnsigned(kSysName, tag::kCounter, 1u << 31), Err::Ok);
  for (const Bytes& valid : {kGetSysName, b.Encode()}) {
    Message m;
    for (std::size_t n = 0; n < valid.size(); ++n)
      EXPECT_NE(DecodeExact(std::span<const BYTE>(valid.data(), n), &m), Err::Ok) << "prefix of " << n;
    for (std::size_t i = 0; i < valid.size(); ++i) {
      // A fresh copy for each position undoes the previous change, so exactly one byte differs
      // from the valid message at a time.
      Bytes mutated = valid;
      // The counter is an int because a BYTE would wrap from 255 to 0 and the loop would not end.
      for (int v = 0; v < 256; ++v) {
        mutated[i] = static_cast<BYTE>(v);
        Err e = DecodeExact(mutated, &m);
        if (e == Err::Ok) {
          EXPECT_LE(m.size(), mutated.size());
        }
      }
    }
  }
}

TEST(Message, DecodingAgainReusesItsStorage) {
  MessageBuilder b;
  ASSERT_EQ(b.Start(PduType::GetResponse, "public", 9), Err::Ok);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(b.AddInteger(kSysName, i), Err::Ok);
  Bytes wire = b.Encode();
  Message m;
  ASSERT_EQ(m.Decode(wire), Err::Ok);
  // Only the addresses are kept, to be compared after the second Decode. Equal addresses show that
  // the bindings and names were written into the same storage again.
  const VarBind* first = m.bindings().data();
  const std::uint32_t* first_name = m.bindings()[0].name.data();
  ASSERT_EQ(m.Decode(wire), Err::Ok);
  EXPECT_EQ(m.bindings().data(), first);
  EXPECT_EQ(m.bindings()[0].name.data(), first_name);
  EXPECT_EQ(m.bindings()[19].value.num, 19);
  // Moving keeps the views valid.
  Message moved = std::move(m);
  // The names view storage owned by the message, so a move has to hand that storage over. Copying
  // the views while the storage stayed behind in m would leave them pointing into the wrong
  // object.
  EXPECT_EQ(V(moved.bindings()[19].name), V(kSysName));
}

}  // namespace
