// VARHOP: request blocks and their templates, instances and ranges, set
// values from text through the field codec onto the wire and back into
// display texts, and the decoding of walk rows. The translator's part is
// played by the field codec: a set block's value is encoded as the
// translator encodes it, and rows are decoded into a block as the translator
// decodes a response.
#include "include/varhop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "include/mibdefs.h"
#include "include/varkel.h"
#include "platform/win/memory.h"
#include "snmp/fieldcodec.h"
#include "platform/snmpv1/pdu.h"

namespace fs = std::filesystem;
namespace tg = snmp::tag;

namespace {

// Objects of every syntax and field form that the shipped files lack,
// loaded with the shipped ones for the whole program.
constexpr const char* kTestMib = R"(
node   testNode      1.3.6.1.4.1.32473.99
scalar testInteger   testNode.1   INTEGER(-100..100)  read-write
scalar testByteInt   testNode.2   INTEGER(-128..127)  read-write  value 1/1
scalar testIpAddr    testNode.3   IpAddress           read-write
scalar testCounter   testNode.4   Counter             read-write
scalar testGauge     testNode.5   Gauge               read-write
scalar testTicks     testNode.6   TimeTicks           read-write
scalar testOctets4   testNode.7   OCTET STRING(4)     read-write
scalar testOctetsVar testNode.8   OCTET STRING(0..8)  read-write
scalar testOpaque    testNode.9   Opaque(0..16)       read-write
scalar testLenOctets testNode.10  OCTET STRING(0..8)  read-write  value 3/8/1
scalar testDisplay3  testNode.11  DisplayString(3)    read-write
scalar testOid       testNode.12  OBJECT IDENTIFIER   read-write
)";

// Loads the definitions once, before the first test runs, because the requests, the descriptions
// and the field codec all look objects up in one program-wide set. The test objects are written to
// a file first, since the loader takes a list of files. The temporary directory stays until the
// last test has ended.
class Definitions : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* src = std::getenv("CORVAN_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    // mkdtemp overwrites the six X characters in place, so it needs a writable, NUL-terminated
    // buffer. The string's own storage serves, and afterwards holds the real name.
    std::string tmpl = (fs::temp_directory_path() / "varhop.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadDefinitions opens the file.
    std::ofstream(dir_ + "/test.mib") << kTestMib;
    std::vector<std::string> files = mib::MibFiles(std::string(src) + "/mibs");
    // The test definitions root themselves at a full numeric OID, so they need no name from the
    // shipped files.
    files.push_back(dir_ + "/test.mib");
    std::string error;
    ASSERT_EQ(mib::LoadDefinitions(files, &error), mib::kOk) << error;
  }
  void TearDown() override { fs::remove_all(dir_); }

 private:
  std::string dir_;
};
// This runs during static initialisation, before main, and that is the constant's whole purpose.
// GoogleTest takes ownership of the environment and deletes it, so nothing here may free it.
const auto* const kDefinitions = ::testing::AddGlobalTestEnvironment(new Definitions);

// Two upper-case digits for each byte, high half first and no separators: 0x0A gives "0A". The
// inner += returns the string itself, which lets the second digit be appended in the same
// expression.
std::string Hex(std::span<const BYTE> b) {
  static const char d[] = "0123456789ABCDEF";
  std::string s;
  for (BYTE x : b) (s += d[x >> 4]) += d[x & 15];
  return s;
}

// A value as the wire carries it.
std::string Describe(const snmp::Value& v) {
  // A tag without a case falls through to the last return and shows as its number, so a wrong tag
  // appears in the failed comparison. The word in front tells types with the same number apart:
  // "counter 5" is not "gauge 5".
  switch (v.tag) {
    case tg::kInteger: return "int " + std::to_string(v.num);
    case tg::kCounter: return "counter " + std::to_string(v.num);
    case tg::kGauge: return "gauge " + std::to_string(v.num);
    case tg::kTimeTicks: return "ticks " + std::to_string(v.num);
    case tg::kOctetString: return "octets " + Hex(v.bytes);
    case tg::kOpaque: return "opaque " + Hex(v.bytes);
    case tg::kIpAddress: return "ip " + Hex(v.bytes);
    case tg::kOid: return "oid " + snmp::OidToText(v.oid);
  }
  return "tag " + std::to_string(v.tag);
}

NETADDR Loopback() {
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.1");
  return a;
}

// Every test built on this fixture is also a leak test. Each HGLOBAL a test makes, or gets from
// Block, has to be freed before TearDown compares the number of live blocks with the number at the
// start.
class Varhop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the access handle is opened and compared after it is closed, so memory held
    // by the handle itself is covered too.
    blocks_ = win::GlobalBlocks().size();
    handle_ = dwOpenMibAccess();
  }
  void TearDown() override {
    vCloseMibAccess(handle_);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }

  // A block for the names (one a line) and request type; the request is
  // freed once the block is built, as the agent server does.
  HGLOBAL Block(const char* names, WORD type, const BYTE* instrec = nullptr, VHSTATUS* st = nullptr) {
    // One more than the number of line ends: "a\nb" gives 2. A line end after the last name would
    // give a count larger than the number of names, which the request builder refuses, so callers
    // leave it off.
    WORD count = 1;
    for (const char* p = names; *p; ++p) count = static_cast<WORD>(count + (*p == '\n'));
    HGLOBAL req;
    EXPECT_EQ(iBuildMibRequest(handle_, 0, names, 0, count, &req), VK_OK) << names;
    // Callers that don't care why a build failed pass no status, but the builders still get one to
    // write to.
    VHSTATUS local;
    if (!st) st = &local;
    // An index of -1 takes all objects of the request. RefusedDescriptionsAndBlocks passes 1
    // instead to describe only the second one.
    HGLOBAL desc = hBuildVarDesc(st, req, -1, type, 0);
    HGLOBAL inst{};
    if (desc && instrec) {
      EXPECT_EQ(iMakeInstance(req, -1, instrec, &inst), VH_OK);
    }
    const NETADDR dest = Loopback();
    // The window 0x55, the words 7 and 9, the community and the 5000 are markers without further
    // meaning here. GetBlockOfScalars reads them back from the block, so the two places must
    // change together.
    HGLOBAL block = desc ? hBuildXltrReq(st, req, desc, inst, 0, HWND{0x55}, 7, 9, 0, &dest, "private", 5000)
                         : HGLOBAL{};
    // A block that was built owns its description, and vFreeXltrReq releases both. Only when the
    // build fails does the description still belong to this function. The instance is different:
    // it is freed below in either case, and the block keeps working without it.
    if (desc && !block) vFreeMem(desc, __FILE__, __LINE__);
    if (inst) vFreeMem(inst, __FILE__, __LINE__);
    vFreeMibRequest(req);
    return block;
  }

  DWORD handle_ = 0;
  std::size_t blocks_ = 0;
};

// A locked block with its template and description, read as the
// translator and the reply decoding read them.
struct Open {
  // The members depend on their declaration order. The block is locked first and unlocked last,
  // and the template and description found through it are used only in between. While an Open
  // lives the block is locked, and vFreeXltrReq does not free a locked block, so each Open sits in
  // a scope that ends before the free.
  explicit Open(HGLOBAL block) : lock(block) {
    req = XLTRREQ::Over(lock);
    EXPECT_TRUE(req.has_value());
    EXPECT_EQ(FindTemplate(*req, nullptr, &tmpl), xltrcode::kOk);
    EXPECT_EQ(tmpl.Header(&head), xltrcode::kOk);
    // The description's handle is known only once the block has been read, so its guard can't be
    // made in the initialiser list and is put into an optional here.
    desc_lock.emplace(req->VarDesc());
    desc = desc_lock->data();
  }
  // The destructor body runs before the members are destroyed, so the template is released while
  // the block is still locked. The description's lock goes next and the block's own lock last.
  ~Open() { ReleaseTemplate(&tmpl); }
  // The length of the request part comes from the template's header, not from a constant: it is
  // one instance record for a get and two records plus a row count for a bounded walk. The data
  // area starts where it ends.
  le::Bytes Part() const { return req->RequestPart(head.request_part); }
  le::Bytes Data() const { return req->InlineDataArea(head.request_part); }
  // The instruction index of object k.
  std::size_t ObjectAt(std::size_t k) const {
    // The search starts at instruction 1 and passes over instructions that are no objects, such as
    // the walk control at 1 in a bounded walk. After that, one step per object also skips its
    // index and bound instructions; for the fifth column of the bounded walk test that is a step
    // of 5.
    std::size_t i = 1;
    while (i < tmpl.count() && !tmpl.At(i).IsObject()) ++i;
    for (; k > 0; --k) i = tmpl.NextAfterObject(i);
    return i;
  }
  std::string OidOf(std::size_t k) const {
    // The index values of a column are read from the request part, so the result follows whatever
    // instance or lower bound the block holds at the time. A scalar ends in .0 and takes nothing
    // from it.
    fieldcodec::InstanceContext cx;
    cx.request_part = Part();
    snmp::Oid oid;
    EXPECT_EQ(fieldcodec::ObjectOid(tmpl, ObjectAt(k), &cx, &oid), xltrcode::kOk);
    return snmp::OidToText(oid);
  }

  win::GlobalLockGuard lock;
  std::optional<XLTRREQ> req;
  SVCTMPL tmpl{};
  SvcHeader head;
  std::optional<win::GlobalLockGuard> desc_lock;
  const BYTE* desc = nullptr;
};

// The display text of a value, through the entries the programs call.
std::string TextOf(const BYTE* info, BYTE type, WORD len, const BYTE* value) {
  char* t = lpAllocValueText(info, type, len, value, 0);
  if (!t) return "<none>";
  vValueToText(info, type, len, value, 0, t);
  std::string s = t;
  vFreeValueText(t);
  return s;
}

// ---- Value texts to the wire and back -------------------------------------------------

struct RoundTrip {
  // Stays -1 when the set block could not be built and the text was never tried.
  int code = -1;
  std::string wire;  // the SetRequest's value
  std::string back;  // the display text of that value decoded from a GetResponse
  bool untouched = true;  // a refused value left the data area as it was
};

// Each text makes the full trip: into a set block, through the codec into an encoded message, out
// of that message again, and into the row of a separate get block. Using two blocks means the text
// read back can come only from the decoded message, not from bytes left over from the set.
class ValueTexts : public Varhop {
 protected:
  RoundTrip Run(const char* name, std::string_view text) {
    RoundTrip rt;
    HGLOBAL set = Block(name, VH_SET);
    if (!set) return rt;
    DWORD out = 0;
    rt.code = iSetValueText(set, 0, text.data(), static_cast<WORD>(text.size()), &out);
    snmp::Message m;
    // A value refers to its octets through a span, so the encoded buffer is declared beside the
    // message and lives as long as the values are used.
    std::vector<BYTE> wire;
    {
      Open o(set);
      le::Bytes data = o.Data();
      // A new block's data area is all zero, so any other byte means that the text was stored. The
      // flag matters only for refused texts. An accepted "down" stores 2 and clears it, and the
      // test then doesn't look at it.
      for (std::size_t i = 0; i < data.size; ++i) rt.untouched = rt.untouched && data.data[i] == 0;
      if (rt.code == VH_OK) {
        // The translator's encoding of the set.
        snmp::MessageBuilder b;
        EXPECT_EQ(b.Start(snmp::PduType::SetRequest, "private", 1, 1), snmp::Err::Ok);
        fieldcodec::InstanceContext cx;
        // The codec needs the request part even here, because the object's full OID is formed from
        // the template together with the instance kept there.
        cx.request_part = o.Part();
        snmp::Oid oid;
        const std::size_t i = o.ObjectAt(0);
        EXPECT_EQ(fieldcodec::ObjectOid(o.tmpl, i, &cx, &oid), xltrcode::kOk);
        EXPECT_EQ(fieldcodec::EncodeValue(b, oid, o.tmpl.At(i), o.tmpl.LengthOf(i), data, false), xltrcode::kOk);
        wire = b.Encode();
        EXPECT_EQ(m.Decode(wire), snmp::Err::Ok);
      }
    }
    // Freed before the early return, so refused texts leave no block behind, and after the scope
    // above has closed, because a block that is still locked would not be freed.
    vFreeXltrReq(set);
    if (rt.code != VH_OK) return rt;
    // The block was built from one name, so the message carries exactly one binding.
    const snmp::Value& v = m.bindings()[0].value;
    rt.wire = Describe(v);

    // The same value in a GetResponse, decoded into a get block's row.
    HGLOBAL get = Block(name, VH_GET);
    {
      Open o(get);
      const std::size_t i = o.ObjectAt(0);
      // The template's field type must accept the tag that came over the wire before the value is
      // decoded into the field. This is the check that a response would meet too.
      EXPECT_TRUE(fieldcodec::TagMatches(o.tmpl.At(i).type, v.tag)) << name;
      EXPECT_EQ(fieldcodec::DecodeValue(o.tmpl.At(i), o.tmpl.LengthOf(i), v, o.Data()), xltrcode::kOk) << name;
      WORD index = 0, len = 0;
      const BYTE* value = nullptr;
      BYTE type = 0;
      // Index 0 asks for the first binding. The two null arguments leave out the name and the OID,
      // which this trip doesn't compare.
      EXPECT_EQ(iNextVarBind(o.lock.data(), o.desc, &index, &value, &type, &len, nullptr, nullptr), VH_OK);
      const BYTE* info = nullptr;
      EXPECT_EQ(iGetObjectInfo(o.desc, 0, &info), VH_OK);
      // The value pointer leads into the locked block, so the text has to be made before this
      // scope ends.
      rt.back = TextOf(info, type, len, value);
    }
    vFreeXltrReq(get);
    return rt;
  }
};

TEST_F(ValueTexts, EverySyntaxToTheWireAndBack) {
  // The longest text a DisplayString(0..255) takes. The table uses it both as it is, which is
  // accepted, and with one more character, which is refused.
  const std::string s255(255, 'x');
  struct Case {
    const char* object;
    std::string text;
    int code;
    std::string wire;
    std::string back;
  } cases[] = {
      // INTEGER with labels: a label or a number of the enumeration.
      {"ifAdminStatus", "down", VH_OK, "int 2", "down"},
      {"ifAdminStatus", " 2 \r", VH_OK, "int 2", "down"},
      {"ifAdminStatus", "7", VH_RC_BADNUMBER, "", ""},    // no label has 7
      {"ifAdminStatus", "on", VH_RC_BADLABEL, "", ""},    // another object's label
      {"ifAdminStatus", "Down", VH_RC_BADLABEL, "", ""},  // labels are case-sensitive
      {"ifAdminStatus", "", VH_RC_BADLABEL, "", ""},
      {"q7GxpNodeAccessCtrlType", "nodeNotAllow", VH_OK, "int 2", "nodeNotAllow"},
      {"q7GxpAuthCfgSecurType", "advanceIntrusEavesProt", VH_OK, "int 8", "advanceIntrusEavesProt"},
      {"q4EnetPortAuthStatus", "off", VH_OK, "int 3", "off"},
      {"q4EnetPortAuthStatus", "invalid", VH_RC_BADLABEL, "", ""},
      {"q4EnetAuthNodesStatus", "", VH_RC_BADLABEL, "", ""},  // never sent as 0
      // INTEGER: numbers in the range and in the field.
      {"q7GxpAuthCtlPartTime", "300", VH_OK, "int 300", "300"},
      {"q7GxpAuthCtlPartTime", "65536", VH_RC_BADNUMBER, "", ""},
      {"q7GxpAuthCtlPartTime", "-1", VH_RC_BADNUMBER, "", ""},
      {"q7GxpAuthCtlPartTime", "12abc", VH_RC_BADLABEL, "", ""},
      {"testInteger", "-42", VH_OK, "int -42", "-42"},
      {"testInteger", "101", VH_RC_BADNUMBER, "", ""},
      {"testByteInt", "-128", VH_OK, "int -128", "-128"},
      {"testByteInt", "127", VH_OK, "int 127", "127"},
      // DisplayString: the text, sent without a NUL.
      {"sysContact", "ops@example.net", VH_OK, "octets " + Hex(std::span<const BYTE>(
                                                             reinterpret_cast<const BYTE*>("ops@example.net"), 15)),
       "ops@example.net"},
      {"sysContact", "", VH_OK, "octets ", ""},
      {"sysContact", s255, VH_OK, "octets " + Hex(std::span<const BYTE>(
                                                 reinterpret_cast<const BYTE*>(s255.data()), 255)), s255},
      {"sysContact", s255 + "x", VH_RC_BADTEXT, "", ""},
      {"etherStatsOwner", std::string(128, 'o'), VH_RC_BADTEXT, "", ""},  // DisplayString(0..127)
      {"testDisplay3", "abc", VH_OK, "octets 616263", "abc"},
      {"testDisplay3", "ab", VH_RC_BADTEXT, "", ""},
      {"sysContact", std::string("a\0b", 3), VH_RC_BADTEXT, "", ""},
      // MAC addresses: twelve hex digits.
      {"q7GxpAuthCfgMacAddr", "0200000A0B0C", VH_OK, "octets 0200000A0B0C", "0200000A0B0C"},
      {"q7GxpAuthCfgMacAddr", "0200000a0b0c", VH_OK, "octets 0200000A0B0C", "0200000A0B0C"},
      {"q7GxpAuthCfgMacAddr", "000000000000", VH_OK, "octets 000000000000", "000000000000"},
      {"q7GxpAuthCfgMacAddr", "0200000A0B", VH_RC_BADMAC, "", ""},
      {"q7GxpAuthCfgMacAddr", "0200000A0B0G", VH_RC_BADMAC, "", ""},
      {"q7GxpAuthCfgMacAddr", "02:00:00:0A:0B:0C", VH_RC_BADMAC, "", ""},
      // IpAddress: dotted text.
      {"testIpAddr", "10.1.2.3", VH_OK, "ip 0A010203", "10.1.2.3"},
      {"testIpAddr", "010.001.002.003", VH_OK, "ip 0A010203", "10.1.2.3"},
      {"testIpAddr", "10.1.2", VH_RC_BADADDR, "", ""},
      {"testIpAddr", "0000ABCD:0000C0FFEE01", VH_RC_BADADDR, "", ""},  // an IPX address is no IpAddress
      // Counter, Gauge, TimeTicks: unsigned numbers.
      {"testCounter", "4294967295", VH_OK, "counter 4294967295", "4294967295"},
      {"testCounter", "4294967296", VH_RC_BADNUMBER, "", ""},
      {"testCounter", "-1", VH_RC_BADNUMBER, "", ""},
      {"testGauge", "100000000", VH_OK, "gauge 100000000", "100000000"},
      {"testTicks", "4320000", VH_OK, "ticks 4320000", "4320000"},
      // OBJECT IDENTIFIER: dotted numbers of 16 bits.
      {"etherStatsDataSource", "1.3.6.1.2.1.2.2.1.1.3", VH_OK, "oid 1.3.6.1.2.1.2.2.1.1.3", "1.3.6.1.2.1.2.2.1.1.3"},
      {"testOid", "1.3.65535", VH_OK, "oid 1.3.65535", "1.3.65535"},
      {"testOid", "1.3.65536", VH_RC_BADOID, "", ""},
      {"testOid", "1.3.x", VH_RC_BADOID, "", ""},
      {"testOid", "1", VH_RC_BADOID, "", ""},
      {"testOid", "3.1", VH_RC_BADOID, "", ""},
      {"testOid", "1.3.", VH_RC_BADOID, "", ""},
      // Octet strings: pairs of hex digits.
      {"testOctets4", "DEADBEEF", VH_OK, "octets DEADBEEF", "DEADBEEF"},
      {"testOctets4", "DEAD", VH_RC_BADOCTETS, "", ""},  // a fixed size
      {"testOctetsVar", "01:02 0a", VH_OK, "octets 01020A", "01020A"},
      {"testOctetsVar", "", VH_OK, "octets ", ""},
      {"testOctetsVar", "010203040506070809", VH_RC_BADOCTETS, "", ""},  // 9 of at most 8
      {"testOctetsVar", "012", VH_RC_BADOCTETS, "", ""},
      {"testOctetsVar", "0G", VH_RC_BADOCTETS, "", ""},
      {"testLenOctets", "ABCD", VH_OK, "octets ABCD", "ABCD"},  // its length field says 2
      {"testOpaque", "CAFE", VH_OK, "opaque CAFE", "CAFE"},
  };
  for (const Case& c : cases) {
    // The text is cut to 40 characters so that the 255-character cases don't flood the failure
    // output.
    SCOPED_TRACE(std::string(c.object) + " '" + c.text.substr(0, 40) + "'");
    RoundTrip rt = Run(c.object, c.text);
    EXPECT_EQ(rt.code, c.code);
    if (c.code != VH_OK) {
      EXPECT_TRUE(rt.untouched) << "a refused value leaves its field as it was";
      continue;
    }
    EXPECT_EQ(rt.wire, c.wire);
    EXPECT_EQ(rt.back, c.back);
  }
}

// Both objects carry labels that the other lacks or numbers differently, so a value stored in the
// wrong field, or looked up in the wrong enumeration, shows at once.
TEST_F(ValueTexts, SetValuesGoToTheirObjects) {
  HGLOBAL set = Block("q7GxpNodeAccessCtrlType\nq7GxpNodeAccessStatus", VH_SET);
  ASSERT_TRUE(set);
  DWORD out = 0;
  // The second object is set first, which shows that the index picks the field and not the order
  // of the calls.
  EXPECT_EQ(iSetValueText(set, 1, "delete", 6, &out), VH_OK);
  // The number behind the label is handed back: "delete" is 2 in this object's enumeration.
  EXPECT_EQ(out, 2u);
  EXPECT_EQ(iSetValueText(set, 0, "nodeAllow", 9, &out), VH_OK);
  EXPECT_EQ(iSetValueText(set, 2, "create", 6, &out), VH_RC_BADINDEX);
  EXPECT_EQ(iSetValueText(set, 0, "create", 6, &out), VH_RC_BADLABEL) << "the status's label, not the type's";
  {
    Open o(set);
    // Each field is 4 bytes wide. Object 0 still holds the 1 of "nodeAllow" after the refused
    // "create", and object 1 holds the 2 of "delete" at offset 4.
    EXPECT_EQ(le::rd32(o.Data().data, 0), 1u);
    EXPECT_EQ(le::rd32(o.Data().data, 4), 2u);
  }
  vFreeXltrReq(set);

  HGLOBAL get = Block("sysContact", VH_GET);
  // The request type decides, not the object: sysContact takes a value in a set block but not in a
  // get block.
  EXPECT_EQ(iSetValueText(get, 0, "x", 1, &out), VH_RC_NOTSET);
  vFreeXltrReq(get);
  EXPECT_EQ(iSetValueText(HGLOBAL{}, 0, "x", 1, &out), VH_RC_BADBLOCK);
}

// ---- Blocks and templates ---------------------------------------------------------------

TEST_F(Varhop, GetBlockOfScalars) {
  // Checks the same block in two ways: through the accessors, and at the fixed byte offsets that
  // callers read directly. A change of layout that keeps the accessors consistent would still fail
  // here.
  HGLOBAL block = Block("sysName\nsysContact", VH_GET);
  ASSERT_TRUE(block);
  EXPECT_EQ(GlobalFlags(block) & GMEM_SHARE, GMEM_SHARE);
  {
    Open o(block);
    const XLTRREQ& r = *o.req;
    EXPECT_TRUE(r.IsShort());
    EXPECT_EQ(r.Kind(), 1);
    EXPECT_EQ(r.ReplyWindow(), HWND{0x55});
    EXPECT_EQ(le::rd16(r.data(), 7), 7) << "pass-through word 1";
    EXPECT_EQ(le::rd16(r.data(), 11), 9) << "pass-through word 2";
    EXPECT_EQ(r.Timeout(), 5000);
    EXPECT_EQ(r.HasData(), 1);
    EXPECT_EQ(r.Community(), "private");
    EXPECT_EQ(corvan::AddrText(corvan::ReadAddr(r.data(), xltrreq::addrDest.offset)), "127.0.0.1");
    EXPECT_TRUE(r.TemplateHandle());
    EXPECT_EQ(o.head.request_type, VH_GET);
    EXPECT_EQ(o.head.request_part, INSTREC_SIZE);
    EXPECT_EQ(o.head.bindings, 2);
    EXPECT_EQ(r.DataOffset(), INSTREC_SIZE);
    // Each field takes 260 bytes: two 16-bit words for capacity and count, 255 characters and a
    // NUL, so 4 + 255 + 1.
    EXPECT_EQ(wGetRowSize(o.desc), 2 * 260) << "two DisplayString(0..255) fields of type 17";
    EXPECT_EQ(r.DataSize(), 2 * 260);
    // A header of 128 bytes, one instance record, then one row of 520 bytes.
    EXPECT_EQ(r.size(), 128u + INSTREC_SIZE + 2 * 260);
    EXPECT_EQ(le::rd16(o.desc, 44), 2) << "the object count callers read";
    EXPECT_EQ(o.OidOf(0), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(o.OidOf(1), "1.3.6.1.2.1.1.4.0");
    SvcInstr v = o.tmpl.At(o.ObjectAt(1));
    EXPECT_EQ(v.kind, svctmpl::kScalar);
    EXPECT_EQ(v.type, 17);
    // The offset is relative to the row, so the second field starts right behind the first one's
    // 260 bytes.
    EXPECT_EQ(v.data_offset, 260);
    const BYTE* info = nullptr;
    ASSERT_EQ(iGetObjectInfo(o.desc, 1, &info), VH_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(info + 170), "sysContact");
    EXPECT_EQ(info[211], VT_DISPLAY);
    EXPECT_EQ(iGetObjectInfo(o.desc, 2, &info), VH_RC_BADINDEX);
    EXPECT_EQ(info, nullptr);
  }
  // A block still locked somewhere is not freed, nor what it owns.
  void* p = GlobalLock(block);
  // The extra GlobalLock above makes this call leave everything in place. Opening the block again
  // afterwards proves it, since that needs both the template and the description.
  vFreeXltrReq(block);
  GlobalUnlock(block);
  ASSERT_NE(p, nullptr);
  {
    Open o(block);
    EXPECT_NE(o.desc, nullptr) << "its description is still there";
    EXPECT_EQ(o.head.bindings, 2) << "and its template";
  }
  vFreeXltrReq(block);  // the template and the description go with it
}

// One instance record serves all four objects, and each takes only the fields its own index names,
// in its own order. The values differ enough to show which field landed where.
TEST_F(Varhop, InstancesFromTheRecord) {
  BYTE rec[INSTREC_SIZE] = {};
  le::wr32(rec, 0, 1);  // segment type: backplane
  rec[4] = 3;           // slot
  rec[5] = 2;           // port
  // The zero bytes inside the address must turn into sub-identifiers of 0 and not be dropped.
  const BYTE mac[6] = {0x02, 0x00, 0x00, 0x0A, 0x0B, 0x0C};
  std::memcpy(rec + 6, mac, 6);
  rec[43] = 5;  // segment
  HGLOBAL block = Block("q7GxpNodeAccessCtrlType\nq7GxpAuthCfgSecurType\nq4EnetAuthNodesStatus\nsysName", VH_GET, rec);
  ASSERT_TRUE(block);
  {
    Open o(block);
    // Behind column 6 come segment type 1, segment 5, slot 3, port 2 and the six address bytes, so
    // the order is that of the table's index and not that of the record. The next object uses only
    // slot and port (3.2), and the third only the address.
    EXPECT_EQ(o.OidOf(0), "1.3.6.1.4.1.32473.2.3.4.1.6.1.5.3.2.2.0.0.10.11.12");
    EXPECT_EQ(o.OidOf(1), "1.3.6.1.4.1.32473.2.3.2.1.4.3.2");
    EXPECT_EQ(o.OidOf(2), "1.3.6.1.4.1.32473.3.2.3.1.4.2.0.0.10.11.12");
    EXPECT_EQ(o.OidOf(3), "1.3.6.1.2.1.1.5.0");
    // The reply decoding names each binding with its instance.
    char name[VH_NAME_SIZE], oid[VH_OIDTEXT_SIZE];
    // The index goes in as the binding wanted and comes back as the next one: 1 yields the second
    // object and leaves 2. With four objects in one row, 4 is the end.
    WORD index = 1;
    ASSERT_EQ(iNextVarBind(o.lock.data(), o.desc, &index, nullptr, nullptr, nullptr, name, oid), VH_OK);
    EXPECT_STREQ(name, "q7GxpAuthCfgSecurType");
    EXPECT_STREQ(oid, "1.3.6.1.4.1.32473.2.3.2.1.4.3.2");
    EXPECT_EQ(index, 2);
    index = 4;
    EXPECT_EQ(iNextVarBind(o.lock.data(), o.desc, &index, nullptr, nullptr, nullptr, name, oid), VH_END)
        << "a get has one row";
  }
  vFreeXltrReq(block);
}

TEST_F(Varhop, BoundedWalkTemplateAndRange) {
  const char* kStatus =
      "q7GxpAuthStatusBrdIndx\nq7GxpAuthStatusPortIndx\nq7GxpCurrentPortSecurType\nq7GxpCurrentStatusAddrLearn\n"
      "q7GxpCurrentAuthMacAddr\nq7GxpCurrentStatusHardAction\nq7GxpCurrentStatusSoftAction\n"
      "q7GxpCurrentPortSecurStatus\nq7GxpStatusCollectTimeStamp";
  HGLOBAL block = Block(kStatus, VH_WALKBOUNDED);
  ASSERT_TRUE(block);
  // Eight 4-byte fields and one MAC address of 6 bytes make 38.
  const WORD row = 8 * 4 + 6;
  {
    Open o(block);
    EXPECT_EQ(o.head.request_type, VH_WALKBOUNDED);
    // The lower bound's record, the upper bound's record of the same layout, and 4 bytes for the
    // number of rows received.
    EXPECT_EQ(o.head.request_part, 2 * INSTREC_SIZE + 4);
    EXPECT_EQ(o.head.bindings, 9);
    SvcInstr wc = o.tmpl.At(1);
    EXPECT_EQ(wc.kind, svctmpl::kWalkControl);
    EXPECT_EQ(wc.data_offset, o.head.request_part - 4) << "the row count in the last 4 bytes";
    EXPECT_EQ(wc.size, 4);
    EXPECT_EQ(wc.extra1, row);
    EXPECT_EQ(wGetRowSize(o.desc), row);
    // The division rounds down, so the area holds whole rows only and no row can be cut off at its
    // end.
    EXPECT_EQ(o.req->DataSize(), (VH_WALK_BYTES / row) * row);
    // Each column: its two index fields, then their bounds.
    const std::size_t i = o.ObjectAt(4);
    // The MAC column follows four 4-byte fields, hence its offset of 16. Its indexes are the slot
    // and port bytes at 4 and 5 of the first record, and each bound sits at the same place in the
    // second record. One object therefore takes five instructions.
    const SvcInstr obj = o.tmpl.At(i), ix1 = o.tmpl.At(i + 1), ix2 = o.tmpl.At(i + 2), b1 = o.tmpl.At(i + 3),
                   b2 = o.tmpl.At(i + 4);
    EXPECT_EQ(obj.kind, svctmpl::kTable);
    EXPECT_EQ(obj.type, VT_MAC);
    EXPECT_EQ(obj.data_offset, 16);
    EXPECT_EQ(ix1.kind, svctmpl::kIndex);
    EXPECT_EQ(ix1.data_offset, 4);
    EXPECT_EQ(ix1.size, 1);
    EXPECT_EQ(ix2.data_offset, 5);
    EXPECT_EQ(b1.kind, svctmpl::kBound);
    EXPECT_EQ(b1.data_offset, INSTREC_SIZE + 4);
    EXPECT_EQ(b2.data_offset, INSTREC_SIZE + 5);
    EXPECT_EQ(o.tmpl.NextAfterObject(i), i + 5);
    EXPECT_EQ(o.Part().data[INSTREC_SIZE + 4], 0xFF) << "without a range the upper bound is the end of the table";
  }
  // The range of a walk over the whole table, as the programs make it: the
  // lower bound zero, the upper all 0xFF with limits in it; no pointers.
  BYTE lower[INSTREC_SIZE] = {}, upper[INSTREC_SIZE];
  std::memset(upper, 0xFF, sizeof upper);
  // Four 0xFF bytes read as a signed number are -1, not a large value. These fields therefore get
  // the largest positive number, as does the 16-bit one below.
  for (std::size_t at : {0, 35, 39}) le::wr32(upper, at, 0x7FFFFFFF);
  le::wr16(upper, 50, 0x7FFF);
  lower[4] = 3;
  HGLOBAL req, lo, hi;
  ASSERT_EQ(iBuildMibRequest(handle_, 0, "q7GxpAuthStatusBrdIndx", 0, 1, &req), VK_OK);
  ASSERT_EQ(iMakeInstance(req, -1, lower, &lo), VH_OK);
  ASSERT_EQ(iMakeInstance(req, -1, upper, &hi), VH_OK);
  // Starts as a non-null handle so that the check below can see it being cleared on failure.
  HGLOBAL none{0x77};
  EXPECT_EQ(iMakeInstance(req, 1, lower, &none), VH_RC_BADINDEX) << "the request has one object";
  EXPECT_FALSE(none);
  // MAKELONG puts its first argument into the low word, so the upper bound travels low and the
  // lower bound high. Swapping them would exchange the two records compared below.
  EXPECT_EQ(iSetInstanceRange(block, MAKELONG(hi.raw(), lo.raw())), VH_OK);
  {
    Open o(block);
    EXPECT_EQ(std::memcmp(o.Part().data, lower, INSTREC_SIZE), 0);
    EXPECT_EQ(std::memcmp(o.Part().data + INSTREC_SIZE, upper, INSTREC_SIZE), 0);
    // Column 1 starting at slot 3 and port 0, straight from the lower bound.
    EXPECT_EQ(o.OidOf(0), "1.3.6.1.4.1.32473.2.3.3.1.1.3.0");
  }
  // A get takes the lower bound as its instance and no upper bound.
  HGLOBAL get = Block("q7GxpCurrentPortSecurType", VH_GET);
  EXPECT_EQ(iSetInstanceRange(get, MAKELONG(hi.raw(), lo.raw())), VH_OK);
  {
    Open o(get);
    EXPECT_EQ(o.OidOf(0), "1.3.6.1.4.1.32473.2.3.3.1.3.3.0");
    // The size is that of a block with one record and one 4-byte field: setting a range does not
    // make a get grow a second record.
    EXPECT_EQ(o.req->size(), 128u + INSTREC_SIZE + 4);
  }
  EXPECT_EQ(iSetInstanceRange(HGLOBAL{}, MAKELONG(hi.raw(), lo.raw())), VH_RC_BADBLOCK);
  vFreeXltrReq(get);
  // The bounds stay with the caller after iSetInstanceRange, which takes over neither handle.
  vFreeMem(lo, __FILE__, __LINE__);
  vFreeMem(hi, __FILE__, __LINE__);
  vFreeMibRequest(req);
  vFreeXltrReq(block);
}

// A failed build must report which object was at fault, or VH_NOOBJECT when the request type
// itself is wrong, and must leave nothing allocated. The fixture's block count checks the latter.
TEST_F(Varhop, RefusedDescriptionsAndBlocks) {
  struct Case {
    const char* names;
    WORD type;
    int code;
    WORD object;
  } cases[] = {
      {"sysName\nsysDescr", VH_SET, VH_RC_READONLY, 1},
      {"ifDescr\nsysName", VH_WALK, VH_RC_WALKOBJECTS, 1},
      {"ifDescr\nq7GxpCurrentPortSecurType", VH_WALKBOUNDED, VH_RC_WALKOBJECTS, 1},  // other index fields
      {"sysName", 2, VH_RC_BADTYPE, VH_NOOBJECT},
      {"sysName", 6, VH_RC_BADTYPE, VH_NOOBJECT},
  };
  for (const Case& c : cases) {
    VHSTATUS st;
    EXPECT_FALSE(Block(c.names, c.type, nullptr, &st)) << c.names;
    EXPECT_EQ(st.iCode, c.code) << c.names;
    EXPECT_EQ(st.wObject, c.object) << c.names;
  }
  VHSTATUS st;
  EXPECT_FALSE(hBuildVarDesc(&st, HGLOBAL{}, -1, VH_GET, 0));
  EXPECT_EQ(st.iCode, VH_RC_BADREQUEST);

  HGLOBAL req;
  ASSERT_EQ(iBuildMibRequest(handle_, 0, "ifDescr\nifType", 0, 2, &req), VK_OK);
  // Index 1 selects the second name, ifType, which becomes object 0 of the new description.
  // Indexes into a description are therefore not always those of the request.
  HGLOBAL one = hBuildVarDesc(&st, req, 1, VH_GET, 0);
  ASSERT_TRUE(one) << "one object of the request";
  {
    win::GlobalLockGuard d(one);
    const BYTE* info = nullptr;
    ASSERT_EQ(iGetObjectInfo(d.data(), 0, &info), VH_OK);
    EXPECT_EQ(le::get_text(info, mibobjinfo::szName), "ifType");
    EXPECT_EQ(le::rd16(d.data(), 44), 1);
  }
  NETADDR empty{};
  const NETADDR dest = Loopback();
  // The refused builds that follow leave the description with the caller, which is why the same
  // one can be passed again until a build succeeds.
  EXPECT_FALSE(hBuildXltrReq(&st, req, one, {}, 0, HWND{}, 1, 1, 0, &empty, "public", 1000));
  EXPECT_EQ(st.iCode, VH_RC_BADARG);
  EXPECT_FALSE(hBuildXltrReq(&st, req, one, {}, 0, HWND{}, 1, 1, 0, &dest, std::string(80, 'c').c_str(), 1000));
  EXPECT_EQ(st.iCode, VH_RC_BADARG) << "a community of 80 characters does not fit";
  EXPECT_FALSE(hBuildXltrReq(&st, req, req, {}, 0, HWND{}, 1, 1, 0, &dest, "public", 1000));
  EXPECT_EQ(st.iCode, VH_RC_BADDESC);
  // 79 characters and the NUL fill the community field exactly. This build takes over the
  // description, so freeing the block is enough.
  HGLOBAL block = hBuildXltrReq(&st, req, one, {}, 0, HWND{}, 1, 1, 0, &dest, std::string(79, 'c').c_str(), 1000);
  EXPECT_TRUE(block);
  vFreeXltrReq(block);
  vFreeMibRequest(req);
}

// ---- Walk rows ----------------------------------------------------------------------------

TEST_F(Varhop, WalkRowsDecodeToTexts) {
  HGLOBAL block = Block(
      "q7GxpAuthStatusBrdIndx\nq7GxpAuthStatusPortIndx\nq7GxpCurrentPortSecurType\nq7GxpCurrentAuthMacAddr\n"
      "q7GxpStatusCollectTimeStamp\nq7GxpCurrentPortSecurStatus",
      VH_WALK);
  ASSERT_TRUE(block);
  const BYTE mac[6] = {0x02, 0x00, 0x00, 0x0A, 0x0B, 0x0C};
  {
    // Three rows, stored as the translator stores a walk's responses.
    Open o(block);
    // Five 4-byte fields and one MAC address: 26 bytes.
    const WORD row = wGetRowSize(o.desc);
    for (std::uint32_t r = 0; r < 3; ++r) {
      const std::uint32_t sub[] = {r + 1, 2};
      snmp::Value vals[6];
      vals[0] = {tg::kInteger, r + 1, {}, {}};
      vals[1] = {tg::kInteger, 2, {}, {}};
      vals[2] = {tg::kInteger, 2 + r, {}, {}};
      vals[3] = {tg::kOctetString, 0, std::span<const BYTE>(mac, 6), {}};
      vals[4] = {tg::kTimeTicks, 100 * (r + 1), {}, {}};
      // The third row gets a number that the enumeration has no label for, to check the display of
      // unknown values at the end.
      vals[5] = {tg::kInteger, r == 2 ? 7 : 2, {}, {}};
      // Offsets in the template count from the start of a row, so the codec is given a window of
      // one row. Row 2 starts at byte 52.
      le::Bytes area{o.Data().data + r * row, row};
      for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t i = o.ObjectAt(k);
        ASSERT_EQ(fieldcodec::DecodeInstance(o.tmpl, i, sub, o.Part(), true), xltrcode::kOk);
        ASSERT_TRUE(fieldcodec::TagMatches(o.tmpl.At(i).type, vals[k].tag, false));
        ASSERT_EQ(fieldcodec::DecodeValue(o.tmpl.At(i), o.tmpl.LengthOf(i), vals[k], area), xltrcode::kOk);
      }
    }
    le::wr32(o.Part().data, o.head.request_part - 4, 3);
    // The count lies in the last 4 bytes of the request part. That part follows the 128-byte
    // header, so its position is 128 + length - 4, or 124 plus the data offset.
    EXPECT_EQ(le::rd16(o.lock.data(), 124 + o.req->DataOffset()), 3) << "where the programs read the count";
  }
  std::vector<std::string> seen;
  {
    Open o(block);
    WORD index = 0, len = 0;
    const BYTE* value = nullptr;
    BYTE type = 0;
    char name[VH_NAME_SIZE], oid[VH_OIDTEXT_SIZE];
    int r;
    while ((r = iNextVarBind(o.lock.data(), o.desc, &index, &value, &type, &len, name, oid)) == VH_OK) {
      const BYTE* info = nullptr;
      // The call has already moved the index on, so the binding just read is index - 1, and the
      // remainder by six gives its object: index 7 means object 0 of the second row.
      ASSERT_EQ(iGetObjectInfo(o.desc, static_cast<WORD>((index - 1) % 6), &info), VH_OK);
      seen.push_back(std::string(name) + "=" + TextOf(info, type, len, value));
    }
    EXPECT_EQ(r, VH_END);
    // The index stays at three rows of six and is not moved by the call that reports the end.
    EXPECT_EQ(index, 18);
    EXPECT_STREQ(oid, "1.3.6.1.4.1.32473.2.3.3.1.8") << "walk rows keep no instance";

    // The programs' own stepping through the second row.
    const BYTE* rowp = o.Data().data + wGetRowSize(o.desc);
    // Each step starts where the previous field ended, so the caller carries the position and the
    // last type along. Before the first field there is no previous one, which the last argument
    // tells the decoder.
    const BYTE *prev = nullptr, *cur = rowp;
    BYTE prev_type = 0;
    std::vector<std::string> texts;
    for (WORD k = 0; k < le::rd16(o.desc, 44); ++k) {
      const BYTE* info = nullptr;
      ASSERT_EQ(iGetObjectInfo(o.desc, k, &info), VH_OK);
      ASSERT_EQ(iDecodeValue(&prev, &cur, prev_type, info[211], le::rd16(info, 212), &len, k == 0), VH_OK);
      texts.push_back(TextOf(info, info[211], len, cur));
      prev_type = info[211];
    }
    // These follow from r = 1 above: 2 as board, 2 as port, label number 3, the address, 100 * 2
    // ticks and label number 2.
    EXPECT_EQ(texts, (std::vector<std::string>{"2", "2", "softIntrusCtrl", "0200000A0B0C", "200", "portSecure"}));
    EXPECT_EQ(prev, rowp + wGetRowSize(o.desc)) << "the last field ends the row";

    // A row count beyond what the data area holds reads no further than it.
    le::wr32(o.Part().data, o.head.request_part - 4, 60000);
    index = 0;
    int n = 0;
    while (iNextVarBind(o.lock.data(), o.desc, &index, nullptr, nullptr, nullptr, nullptr, nullptr) == VH_OK) ++n;
    // The count of 60000 is cut to the row capacity kept in the description, so the loop ends
    // after six values for each row that fits.
    EXPECT_EQ(n, 6 * le::rd16(o.desc, vardesc::wRowCapacity.offset));
  }
  ASSERT_EQ(seen.size(), 18u);
  EXPECT_EQ(seen[0], "q7GxpAuthStatusBrdIndx=1");
  EXPECT_EQ(seen[2], "q7GxpCurrentPortSecurType=eavesdropProt");
  EXPECT_EQ(seen[3], "q7GxpCurrentAuthMacAddr=0200000A0B0C");
  EXPECT_EQ(seen[4], "q7GxpStatusCollectTimeStamp=100");
  EXPECT_EQ(seen[12], "q7GxpAuthStatusBrdIndx=3");
  EXPECT_EQ(seen[17], "q7GxpCurrentPortSecurStatus=7") << "a value without a label shows its number";
  vFreeXltrReq(block);
}

// Three fields of different layout stand one behind the other, so each result also depends on the
// previous field's size having been worked out correctly.
TEST_F(Varhop, DecodeValueLayouts) {
  // A counted text (17) gives its bytes and counts the NUL; an OID (8) its
  // sub-identifiers; a field with a length field (3) that length.
  BYTE row[64] = {};
  le::wr16(row, 0, 4);  // a counted text of 8 bytes at 0: capacity, count 2, "ab" and a NUL
  le::wr16(row, 2, 2);
  std::memcpy(row + 4, "ab", 3);
  le::wr16(row, 8, 3);  // an OID of 10 bytes at 8: 1.3.6
  le::wr16(row, 10, 1);
  le::wr16(row, 12, 3);
  le::wr16(row, 14, 6);
  row[18] = 0xAA;  // 4 octets at 18 with a 1-byte length field at 22 that says 2
  row[19] = 0xBB;
  row[22] = 2;
  const BYTE *prev = nullptr, *cur = row;
  WORD len = 0;
  ASSERT_EQ(iDecodeValue(&prev, &cur, 0, VT_DISPLAY, varhop::DecodeWord(8, 0), &len, TRUE), VH_OK);
  EXPECT_EQ(cur, row + 4);
  EXPECT_EQ(len, 3);
  // The first field covers 8 bytes, so the OID starts at 8, and its count word puts the value at
  // 10. The length is in bytes: three sub-identifiers of 2 bytes make 6.
  ASSERT_EQ(iDecodeValue(&prev, &cur, VT_DISPLAY, VT_OID, varhop::DecodeWord(10, 0), &len, FALSE), VH_OK);
  EXPECT_EQ(cur, row + 10);
  EXPECT_EQ(len, 6);
  ASSERT_EQ(iDecodeValue(&prev, &cur, VT_OID, VT_OCTETS, varhop::DecodeWord(4, 1), &len, FALSE), VH_OK);
  EXPECT_EQ(cur, row + 18);
  EXPECT_EQ(len, 2);
  // Four octets from 18 and the length byte at 22 end the field at 23. The space taken is the full
  // field, though only 2 octets are in use.
  EXPECT_EQ(prev, row + 23);
  EXPECT_EQ(iDecodeValue(&prev, &cur, 0, 2, varhop::DecodeWord(4, 0), &len, FALSE), VH_RC_BADFIELD);
  // A count beyond its field is held to the field.
  le::wr16(row, 2, 500);
  // The earlier steps moved the position, so it is set back to the counted text at the start of
  // the row.
  cur = row;
  ASSERT_EQ(iDecodeValue(&prev, &cur, 0, VT_DISPLAY, varhop::DecodeWord(8, 0), &len, TRUE), VH_OK);
  // Of the field's 8 bytes, 4 go to capacity and count, so the stored 500 is cut to the 4 that are
  // left.
  EXPECT_EQ(len, 4) << "three bytes of room and the NUL";
}

}  // namespace
