// The core library: tracked memory, NETADDR texts and order, MAC texts, the
// request-id generator, and the entries that read the suite directory.
#include "include/corvan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "tests/common/files.h"

namespace {

namespace fs = std::filesystem;

NETADDR Addr(const char* text) {
  NETADDR a{};
  EXPECT_TRUE(bTextToAddr(&a, text)) << text;
  return a;
}

// ---- Tracked memory ---------------------------------------------------------

class TrackedMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = win::GlobalBlocks().size();
    // The host is reset so that Debug() holds only what the running test caused; one test compares
    // it with the empty string.
    win::TheNullHost().Reset();
  }
  void TearDown() override {
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(win::GlobalBlocks().size(), before_) << win::GlobalLeakReport(win::GlobalBlocks());
    win::TheNullHost().Reset();
  }
  std::string Debug() const { return win::TheNullHost().DebugText(); }
  std::size_t before_ = 0;
};

TEST_F(TrackedMemoryTest, LeakReportNamesTheCallersFileAndLine) {
  HGLOBAL h = hAllocMem(CVM_PRIVATE, 100, "viewdoc.cpp", 42);
  HGLOBAL s = hAllocMem(CVM_SHARE, 7, "dceng.cpp", 1234);
  ASSERT_TRUE(h && s);
  std::string report = win::GlobalLeakReport(win::GlobalBlocks());
  EXPECT_NE(report.find("viewdoc.cpp:42: 100 bytes"), std::string::npos) << report;
  EXPECT_NE(report.find("dceng.cpp:1234: 7 bytes"), std::string::npos) << report;
  EXPECT_TRUE(GlobalFlags(s) & GMEM_SHARE);

  BYTE* p = static_cast<BYTE*>(lpLockMem(h, "viewdoc.cpp", 43));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(std::all_of(p, p + 100, [](BYTE b) { return b == 0; })) << "zero-filled";
  vUnlockMem(h, "viewdoc.cpp", 44);
  vFreeMem(h, "viewdoc.cpp", 45);
  vFreeMem(s, "dceng.cpp", 1235);
  EXPECT_EQ(Debug(), "");
}

TEST_F(TrackedMemoryTest, MisuseIsRefusedAndReportedWithTheCallersPlace) {
  HGLOBAL h = hAllocMem(CVM_PRIVATE, 16, "lbm.cpp", 10);
  ASSERT_NE(lpLockMem(h, "lbm.cpp", 11), nullptr);
  vFreeMem(h, "lbm.cpp", 12);
  EXPECT_NE(GlobalFlags(h), GMEM_INVALID_HANDLE) << "a locked block is not freed under its user";
  EXPECT_NE(Debug().find("still locked; not freed (lbm.cpp:12)"), std::string::npos) << Debug();

  // The first unlock drops the only lock, and the second finds none left and is the one reported.
  // The block itself survives both, so the free at 15 works.
  vUnlockMem(h, "lbm.cpp", 13);
  vUnlockMem(h, "lbm.cpp", 14);
  EXPECT_NE(Debug().find("is not locked (lbm.cpp:14)"), std::string::npos) << Debug();
  vFreeMem(h, "lbm.cpp", 15);
  EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);

  // The handle is stale from here on: a second free and a lock are both refused and reported, and
  // the lock gives null.
  vFreeMem(h, "lbm.cpp", 16);
  EXPECT_EQ(lpLockMem(h, "lbm.cpp", 17), nullptr);
  EXPECT_NE(Debug().find("is no block (lbm.cpp:16)"), std::string::npos) << Debug();
  EXPECT_NE(Debug().find("is no block (lbm.cpp:17)"), std::string::npos) << Debug();
}

TEST_F(TrackedMemoryTest, NoMemoryGivesTheNullHandle) {
  // Ten more bytes are allowed and eleven are asked for. The file name carries printf directives
  // to show that it is printed as text and not taken as a format.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 10);
  EXPECT_FALSE(hAllocMem(CVM_PRIVATE, 11, "%s%n.cpp", 7));
  EXPECT_NE(Debug().find("no memory for 11 bytes (%s%n.cpp:7)"), std::string::npos) << Debug();
}

// ---- NETADDR -----------------------------------------------------------------

TEST(NetAddr, TextsRoundTrip) {
  // body lists the address bytes behind the type byte, text is what vAddrToText must give and
  // format what vFormatAddr must give.
  struct Case {
    const char* in;
    int type;
    std::vector<BYTE> body;  // the significant bytes
    const char* text;
    const char* format;
  };
  // An IPX address is up to eight hex digits of network, a colon and twelve of node, stored as 4 +
  // 6 bytes. So 1:020000000a0b becomes 00 00 00 01 02 00 00 00 0A 0B and comes back padded and in
  // capitals. For IP only vFormatAddr pads, to three digits a part.
  const Case cases[] = {
      {"10.1.2.3", 1, {10, 1, 2, 3}, "10.1.2.3", "010.001.002.003"},
      {"0.0.0.0", 1, {0, 0, 0, 0}, "0.0.0.0", "000.000.000.000"},
      {"255.255.255.255", 1, {255, 255, 255, 255}, "255.255.255.255", "255.255.255.255"},
      {"010.001.002.003", 1, {10, 1, 2, 3}, "10.1.2.3", "010.001.002.003"},  // leading zeros are decimal
      {"  127.0.0.1\t", 1, {127, 0, 0, 1}, "127.0.0.1", "127.000.000.001"},
      {"0000ABCD:0000C0FFEE01", 2, {0, 0, 0xAB, 0xCD, 0, 0, 0xC0, 0xFF, 0xEE, 1},
       "0000ABCD:0000C0FFEE01", "0000ABCD:0000C0FFEE01"},
      {"1:020000000a0b", 2, {0, 0, 0, 1, 2, 0, 0, 0, 0x0A, 0x0B}, "00000001:020000000A0B",
       "00000001:020000000A0B"},
      {"FFFFFFFF:FFFFFFFFFFFF", 2, {255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
       "FFFFFFFF:FFFFFFFFFFFF", "FFFFFFFF:FFFFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    NETADDR a{};
    ASSERT_TRUE(bTextToAddr(&a, c.in));
    EXPECT_EQ(iGetAddrType(&a), c.type);
    EXPECT_EQ(std::vector<BYTE>(a.bytes + 1, a.bytes + 1 + c.body.size()), c.body);
    char text[ADDR_TEXT_SIZE], format[ADDR_TEXT_SIZE];
    vAddrToText(&a, text);
    vFormatAddr(&a, format);
    EXPECT_STREQ(text, c.text);
    EXPECT_STREQ(format, c.format);
    EXPECT_EQ(std::string_view(format).find_first_of(" ,="), std::string_view::npos) << "usable in labels and keys";
    for (const char* back : {text, format}) {
      NETADDR b{};
      ASSERT_TRUE(bTextToAddr(&b, back)) << back;
      EXPECT_TRUE(bIsAddrEqual(&a, &b)) << back;
    }
  }
}

TEST(NetAddr, BadTextsAreRefusedAndLeaveTheRecordAlone) {
  // IP needs exactly four decimal parts of 0 to 255 with no sign, hex prefix or port. IPX needs
  // one to eight network digits and exactly twelve node digits: 020000000A0 has eleven,
  // 020000000A0B0 thirteen.
  const char* bad[] = {
      "", "   ", "10.1.2", "10.1.2.3.4", "10.1.2.", ".10.1.2", "10..2.3", "256.1.1.1", "1.2.3.4x",
      "0x1.2.3.4", "1.2.3.-4", "1.2.3.4 5", "1.2.3.4,", "1234.1.1.1", "+1.2.3.4", "host.example",
      ":020000000A0B", "123456789:020000000A0B", "1:020000000A0", "1:020000000A0B0", "1:0200000G0A0B",
      "1:02:00:00:00:0A:0B", "1 :020000000A0B", "1.2.3.4:161",
  };
  // A real address rather than a zeroed one, so that a refusal which cleared or partly filled the
  // record would show in the compare.
  const NETADDR before = Addr("192.168.7.9");
  for (const char* t : bad) {
    NETADDR a = before;
    EXPECT_FALSE(bTextToAddr(&a, t)) << "[" << t << "]";
    EXPECT_EQ(iCompareAddr(&a, &before), 0) << "[" << t << "]";
  }
  NETADDR a = before;
  EXPECT_FALSE(bTextToAddr(&a, nullptr));
  EXPECT_FALSE(bTextToAddr(nullptr, "1.2.3.4"));
}

TEST(NetAddr, CompareGivesTheSignOfTheOrder) {
  NETADDR empty{};
  struct Case {
    NETADDR a, b;
    int sign;
    const char* what;
  };
  const Case cases[] = {
      {Addr("10.0.0.1"), Addr("10.0.0.1"), 0, "equal"},
      {Addr("10.0.0.2"), Addr("10.0.0.1"), 1, "last byte"},
      {Addr("9.255.255.255"), Addr("10.0.0.0"), -1, "first byte outweighs the rest"},
      {Addr("200.0.0.0"), Addr("100.0.0.0"), 1, "bytes compare unsigned"},
      {Addr("1:000000000001"), Addr("255.255.255.255"), 1, "IPX lies above IP"},
      {Addr("2:000000000000"), Addr("1:FFFFFFFFFFFF"), 1, "network before node"},
      {Addr("1:000000000002"), Addr("1:000000000001"), 1, "node"},
      {empty, Addr("0.0.0.0"), -1, "empty lies below every address"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iCompareAddr(&c.a, &c.b), c.sign) << c.what;
    EXPECT_EQ(iCompareAddr(&c.b, &c.a), -c.sign) << c.what;
    EXPECT_EQ(bIsAddrEqual(&c.a, &c.b), c.sign == 0) << c.what;
  }
}

TEST(NetAddr, OnlyTheBytesOfTheTypeCount) {
  // A caller sets the type and copies a 4-byte IP body over a record that
  // held an IPX address: the bytes past the body are not part of the address.
  NETADDR a = Addr("1:020000000A0B");
  vSetAddrType(&a, NETADDR_IP);
  const BYTE ip[4] = {10, 1, 2, 3};
  std::memcpy(a.bytes + netaddr::kIp.offset, ip, 4);
  EXPECT_EQ(iGetAddrType(&a), NETADDR_IP);
  const NETADDR want = Addr("10.1.2.3");
  EXPECT_TRUE(bIsAddrEqual(&a, &want));
  EXPECT_EQ(corvan::AddrText(a), "10.1.2.3");

  NETADDR e1{}, e2{};
  // With no type set there are no significant body bytes, so the stray 7 makes the record neither
  // non-empty nor different from a zeroed one.
  e2.bytes[5] = 7;
  EXPECT_TRUE(bIsAddrEmpty(&e2));
  EXPECT_TRUE(bIsAddrEqual(&e1, &e2));
}

TEST(NetAddr, EmptyClearCopyAndBlocks) {
  NETADDR a = Addr("10.9.8.7");
  EXPECT_FALSE(bIsAddrEmpty(&a));
  NETADDR b{};
  vAssignAddr(&b, &a);
  // memcmp covers all NETADDR_SIZE bytes, which is stricter than bIsAddrEqual: bytes behind the
  // body must match as well. The second copy goes over an IPX record, whose longer body must not
  // show through.
  EXPECT_EQ(std::memcmp(a.bytes, b.bytes, NETADDR_SIZE), 0);
  NETADDR c = Addr("1:000000000001");
  vCopyAddr(&c, &a);
  EXPECT_EQ(std::memcmp(a.bytes, c.bytes, NETADDR_SIZE), 0);

  vClearAddr(&a);
  EXPECT_TRUE(bIsAddrEmpty(&a));
  EXPECT_TRUE(std::all_of(a.bytes, a.bytes + NETADDR_SIZE, [](BYTE x) { return x == 0; }));
  EXPECT_TRUE(bIsAddrEmpty(nullptr));
  char text[ADDR_TEXT_SIZE] = "junk";
  vAddrToText(&a, text);
  EXPECT_STREQ(text, "");

  // A record inside a block, at an odd offset.
  BYTE block[40] = {};
  corvan::WriteAddr(block, 13, b);
  EXPECT_EQ(block[13], NETADDR_IP);
  EXPECT_EQ(block[14], 10);
  EXPECT_EQ(block[17], 7);
  NETADDR back = corvan::ReadAddr(block, 13);
  EXPECT_TRUE(bIsAddrEqual(&back, &b));
}

TEST(NetAddr, ABufferTooSmallGetsNoCutAddress) {
  NETADDR ipx = Addr("0000ABCD:0000C0FFEE01");
  // The IPX text is 8 + 1 + 12 = 21 characters and needs 22 bytes with its NUL, so this buffer is
  // one short.
  char buf[21];
  std::memset(buf, 'x', sizeof buf);
  vAddrToText(&ipx, buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  NETADDR ip = Addr("192.168.100.200");
  vFormatAddr(&ip, buf, 16);
  EXPECT_STREQ(buf, "192.168.100.200");
  vFormatAddr(&ip, buf, 15);
  EXPECT_STREQ(buf, "");
}

// ---- MAC ---------------------------------------------------------------------

TEST(Mac, TextAndBytes) {
  struct Case {
    const char* text;
    std::vector<BYTE> bytes;
    const char* back;
  };
  const Case cases[] = {
      {"0080C7A1B2C3", {0x00, 0x80, 0xC7, 0xA1, 0xB2, 0xC3}, "0080C7A1B2C3"},
      {"0080c7a1b2c3", {0x00, 0x80, 0xC7, 0xA1, 0xB2, 0xC3}, "0080C7A1B2C3"},
      {"FFFFFFFFFFFF", {255, 255, 255, 255, 255, 255}, "FFFFFFFFFFFF"},
      // Anything but twelve hex digits is the all-zero "no address".
      {"0080C7A1B2C", {0, 0, 0, 0, 0, 0}, "000000000000"},
      {"0080C7A1B2C3D", {0, 0, 0, 0, 0, 0}, "000000000000"},
      {"00:80:C7:A1:B2:C3", {0, 0, 0, 0, 0, 0}, "000000000000"},
      {"0080C7A1B2CG", {0, 0, 0, 0, 0, 0}, "000000000000"},
      {"", {0, 0, 0, 0, 0, 0}, "000000000000"},
  };
  for (const Case& c : cases) {
    BYTE mac[MAC_SIZE] = {9, 9, 9, 9, 9, 9};
    vMacTextToBytes(mac, c.text);
    EXPECT_EQ(std::vector<BYTE>(mac, mac + MAC_SIZE), c.bytes) << c.text;
    // One byte longer than MAC_TEXT_SIZE and filled with x: the last byte shows a write past the
    // end, which matters because vMacToText is given no size.
    char text[MAC_TEXT_SIZE + 1];
    std::memset(text, 'x', sizeof text);
    vMacToText(mac, text);
    EXPECT_STREQ(text, c.back);
    EXPECT_EQ(text[MAC_TEXT_SIZE], 'x') << "writes exactly MAC_TEXT_SIZE bytes";
  }
  BYTE none[MAC_SIZE] = {9};
  vMacTextToBytes(none, nullptr);
  const BYTE zero[MAC_SIZE] = {};
  EXPECT_TRUE(bIsMacEqual(none, zero));
  const BYTE a[MAC_SIZE] = {0, 0x80, 0xC7, 1, 2, 3}, b[MAC_SIZE] = {0, 0x80, 0xC7, 1, 2, 4};
  EXPECT_FALSE(bIsMacEqual(a, b));
  EXPECT_TRUE(bIsMacEqual(a, a));
}

// ---- Request ids ---------------------------------------------------------------

class RequestIdTest : public ::testing::Test {
 protected:
  // The generator state is shared by the whole process. It is saved and put back so that counters
  // and keys set here do not carry over into other tests.
  void SetUp() override { saved_ = corvan::GetRequestIdState(); }
  void TearDown() override { corvan::SetRequestIdState(saved_); }
  static std::vector<DWORD> Draw(std::size_t n) {
    std::vector<DWORD> ids(n);
    for (DWORD& id : ids) id = dwNextRequestId();
    return ids;
  }
  // Takes the ids by value because sorting reorders them and the caller's drawn order must
  // survive. After sorting, equal ids are neighbours, so adjacent_find sees any repeat. The upper
  // bound keeps an id positive as a signed 32-bit integer.
  static void ExpectInRangeAndUnique(std::vector<DWORD> ids) {
    for (DWORD id : ids) ASSERT_TRUE(id >= 1 && id <= 0x7FFFFFFFu) << id;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id repeated";
  }
  corvan::RequestIdState saved_{};
};

TEST_F(RequestIdTest, LongRunStaysInRangeWithoutRepeats) {
  std::vector<DWORD> ids = Draw(1000000);
  ExpectInRangeAndUnique(ids);
  // A bare counter would give 999,999 steps of one in this run. A few can occur by chance, so the
  // limit is 10 and not 0.
  std::size_t steps_of_one = 0;
  for (std::size_t i = 1; i < ids.size(); ++i) steps_of_one += ids[i] == ids[i - 1] + 1;
  EXPECT_LT(steps_of_one, 10u) << "ids follow from each other";
}

TEST_F(RequestIdTest, NoRepeatAcrossTheWrap) {
  corvan::RequestIdState s = corvan::GetRequestIdState();
  // Counter values from 0x7FFFFFFF - 5000 up to 0x7FFFFFFF serve 5001 draws. The other 4999 use 1
  // to 4999, which leaves the counter at 5000; a wrap to 0 would leave 4999.
  s.counter = 0x7FFFFFFFu - 5000;
  corvan::SetRequestIdState(s);
  std::vector<DWORD> across = Draw(10000);
  EXPECT_EQ(corvan::GetRequestIdState().counter, 5000u) << "the counter wrapped to 1, not 0";
  // The ids after the wrap are those of the cycle's start.
  s.counter = 1;
  corvan::SetRequestIdState(s);
  std::vector<DWORD> start = Draw(4999);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), across.begin() + 5001));
  ExpectInRangeAndUnique(across);
}

TEST_F(RequestIdTest, StateDecidesTheSequence) {
  corvan::RequestIdState s{12345, {1, 2, 3, 4}};
  corvan::SetRequestIdState(s);
  std::vector<DWORD> first = Draw(100);
  corvan::SetRequestIdState(s);
  EXPECT_EQ(Draw(100), first);
  // One flipped bit in one key word is enough to change the sequence. s still has counter 12345,
  // since drawing moves the generator's state and not this copy.
  s.key[2] ^= 1;
  corvan::SetRequestIdState(s);
  EXPECT_NE(Draw(100), first) << "the key changes the ids";
  // Counters outside 1 to 0x7FFFFFFF are replaced with 1 on setting, so a bad state cannot take
  // the generator out of its range.
  for (DWORD bad : {0u, 0x80000000u, 0xFFFFFFFFu}) {
    corvan::SetRequestIdState({bad, {1, 2, 3, 4}});
    EXPECT_EQ(corvan::GetRequestIdState().counter, 1u);
  }
}

// ---- Entries over the suite directory ------------------------------------------

class SuiteDirTest : public ::testing::Test {
 protected:
  // dir_ is only named here, not created, because tests check that the code under test makes it or
  // copes without it. Write creates it for the tests that need files.
  void SetUp() override {
    root_ = corvan::test::MakeTempDir("corvan-core-XXXXXX");
    ASSERT_FALSE(root_.empty());
    dir_ = root_ / "suite";
    ::setenv("CORVAN_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CORVAN_DIR");
    fs::remove_all(root_);
  }
  void Write(const char* name, const std::string& text) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / name) << text;
  }
  fs::path root_, dir_;
};

TEST_F(SuiteDirTest, DirectoryEndsInASeparatorAndNeverComesCut) {
  const std::string want = dir_.string() + "/";
  // Exactly as long as the path with its separator, so only the NUL has no room. The result is
  // then an empty string, not a shortened path.
  std::vector<char> buf(want.size(), 'x');
  EXPECT_FALSE(bGetSuiteDir(HINSTANCE{}, buf.data(), static_cast<int>(buf.size()))) << "no room for the NUL";
  EXPECT_EQ(buf[0], '\0');
  char small[32];
  EXPECT_FALSE(bGetSuiteDir(HINSTANCE{}, small, 0));

  buf.assign(want.size() + 1, 'x');
  ASSERT_TRUE(bGetSuiteDir(HINSTANCE{}, buf.data(), static_cast<int>(buf.size())));
  EXPECT_EQ(std::string(buf.data()), want);
  EXPECT_TRUE(fs::is_directory(dir_)) << "created for the callers that write into it";

  ::setenv("CORVAN_DIR", (dir_.string() + "/").c_str(), 1);
  char big[512];
  ASSERT_TRUE(bGetSuiteDir(HINSTANCE{}, big, sizeof big));
  EXPECT_EQ(std::string(big), want) << "one separator, not two";
}

TEST_F(SuiteDirTest, FamilyMembersComeFromTheFamilyTable) {
  // The list runs 1,20,30 and so on and is 2890 characters long, with 6000 at its very end, so a
  // read that stops early loses it.
  std::string many = "1";
  for (int i = 2; i <= 600; ++i) many += "," + std::to_string(i * 10);  // longer than any first read
  // The lookup has to find this file although its name is in mixed case here and lower case in the
  // shipped copy, match k6400 for K6400, and ignore blanks around the equals sign and the commas.
  Write("Family.INI", "; families\n[Families]\nQ700 = 7010, 7011 ,7012\nk6400=6400,6401\nBig=" + many +
                          "\n[Other]\nQ700=99\n");
  struct Case {
    const char* family;
    const char* type;
    BOOL member;
    const char* what;
  };
  // The type is compared as a whole number, not as text: 007010 matches 7010, while 701 and 7010x
  // do not.
  const Case cases[] = {
      {"Q700", "7011", TRUE, "listed with blanks around it"},
      {"Q700", "7012", TRUE, "last of the list"},
      {"q700", "7010", TRUE, "family names match without case"},
      {"Q700", "007010", TRUE, "leading zeros"},
      {"Q700", " 7010 ", TRUE, "blanks around the type"},
      {"Q700", "701", FALSE, "a prefix of a member is no member"},
      {"Q700", "99", FALSE, "another section's list"},
      {"Q700", "6400", FALSE, "another family's type"},
      {"K6400", "6401", TRUE, "second family"},
      {"Big", "6000", TRUE, "far into a long list"},
      {"Big", "6001", FALSE, "not in the long list"},
      {"Q700", "7010x", FALSE, "not a number"},
      {"Q700", "", FALSE, "empty type"},
      {"Q700", "-7010", FALSE, "sign"},
      {"", "7010", FALSE, "empty family"},
      {"Unknown", "7010", FALSE, "family not in the table"},
  };
  for (const Case& c : cases) EXPECT_EQ(bIsFamilyMember(c.family, c.type), c.member) << c.what;
  EXPECT_FALSE(bIsFamilyMember(nullptr, "7010"));
  EXPECT_FALSE(bIsFamilyMember("Q700", nullptr));
}

TEST_F(SuiteDirTest, NoFamilyTableMeansNoMembers) { EXPECT_FALSE(bIsFamilyMember("Q700", "7010")); }

TEST_F(SuiteDirTest, ShippedFamilyTableReads) {
  // The runner must set CORVAN_SOURCE_DIR to the source tree; without it this test fails rather
  // than being skipped.
  const char* src = std::getenv("CORVAN_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  fs::create_directories(dir_);
  fs::copy_file(fs::path(src) / "etc" / "family.ini", dir_ / "family.ini");
  EXPECT_TRUE(bIsFamilyMember("Q700", "7010"));
  EXPECT_TRUE(bIsFamilyMember("K6400", "6400"));
  EXPECT_FALSE(bIsFamilyMember("K6400", "7010"));
}

TEST_F(SuiteDirTest, Skip3dLookFollowsTheSetting) {
  EXPECT_FALSE(bSkip3dLook()) << "no corvan.ini";
  Write("CORVAN.INI", "[Look]\nSkip3D=0\n");
  EXPECT_FALSE(bSkip3dLook());
  // The file is rewritten between calls and the new value must be seen, so the setting cannot be
  // cached from the first read. Section and key match without case.
  Write("CORVAN.INI", "[look]\nskip3d = 1\n");
  EXPECT_TRUE(bSkip3dLook());
}

TEST_F(SuiteDirTest, StartupMakesTheSuiteDirectoryAndKeepsTheHookVariable) {
  HHOOK hook{};
  vSetMsgHookVar(&hook);
  EXPECT_EQ(corvan::MsgHookVar(), &hook);
  // Startups are counted for the whole process, so the test compares with the count before its own
  // call.
  int before = corvan::CoreStartups();
  vCoreStartup(0);
  EXPECT_EQ(corvan::CoreStartups(), before + 1);
  EXPECT_TRUE(fs::is_directory(dir_));
  // hook is a local of this test, so the stored pointer must be cleared before it goes out of
  // scope.
  vSetMsgHookVar(nullptr);
}

}  // namespace
