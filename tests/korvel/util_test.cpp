// The switch program's utilities: reply codes as a table, the identification
// dialogue with scripted answers, suite paths under a long directory, the
// device-type table of the shipped korvel.ini, walk bounds, block copies,
// the configuration result's agent table, and the value and text helpers.
#include "korvel/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/kelpie.h"
#include "include/plenor.h"
#include "include/varkel.h"
#include "snmp/agentsrv.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"

namespace fs = std::filesystem;

namespace {

// The first byte holds the address type and the next four the octets in dotted order, so Ip(127,
// 0, 0, 11) reads as 127.0.0.11. The braces zero whatever else the struct holds.
NETADDR Ip(BYTE a, BYTE b, BYTE c, BYTE d) {
  NETADDR n{};
  n.bytes[0] = NETADDR_IP;
  n.bytes[1] = a;
  n.bytes[2] = b;
  n.bytes[3] = c;
  n.bytes[4] = d;
  return n;
}

// Without the variable the path is the current directory, so the tests that copy files from etc/
// then have to be started from the top of the source tree.
std::string SourceDir() {
  const char* s = std::getenv("CORVAN_SOURCE_DIR");
  return s ? s : ".";
}

// A fresh suite directory (CORVAN_DIR), the program's strings registered as
// "KORVEL", a main frame handle, the null host's record cleared, and no
// tracked block left behind.
class UtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the test allocates anything. TearDown compares with this number, so a leaked
    // block fails the test that leaked it and is not charged to a later one.
    blocks_ = win::GlobalBlocks().size();
    // The process id and the test name keep runs side by side out of each other's directory. An
    // earlier process may have had the same id, which is why the directory is removed before it is
    // created.
    dir_ = fs::temp_directory_path() /
           ("util_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    SetSuiteDir(dir_.string());
    instance_ = win::RegisterProgram("KORVEL", korvel::UtilStrings());
    vSetUtilInstance(HINSTANCE{});
    // No window stands behind 0x1234. It is a value the box tests can recognise as the owner.
    vSetMainFrameWnd(HWND{0x1234});
    vSetConfigResult(HGLOBAL{});
    win::TheNullHost().Reset();
  }
  // The test's local objects are already destroyed when this runs, so a block still counted at the
  // end is one that nobody freed. A test that stopped at a fatal assertion may have left a memory
  // limit behind; 0 lifts it for the tests that follow.
  void TearDown() override {
    vSetMainFrameWnd(HWND{});
    vSetConfigResult(HGLOBAL{});
    vSetUtilInstance(HINSTANCE{});
    win::TheNullHost().Reset();
    win::SetGlobalMemoryLimit(0);
    ::unsetenv("CORVAN_DIR");
    fs::remove_all(dir_);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  static void SetSuiteDir(const std::string& dir) { ::setenv("CORVAN_DIR", dir.c_str(), 1); }
  // copy_file throws when the target exists, so this can be called once in a test and not after
  // WriteKorvelIni.
  void InstallKorvelIni() { fs::copy_file(SourceDir() + "/etc/korvel.ini", dir_ / "korvel.ini"); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // reader opens the file. A second call replaces the first text.
  void WriteKorvelIni(const std::string& text) { std::ofstream(dir_ / "korvel.ini") << text; }
  const std::deque<win::ShownBox>& Boxes() const { return win::TheNullHost().Boxes(); }

  std::size_t blocks_ = 0;
  fs::path dir_;
  HINSTANCE instance_;
};

// ---- Reply codes ---------------------------------------------------------------------

// Every reply code: the translator status in the high byte overrides the low
// byte for 57 and 58; otherwise the low byte decides.
TEST_F(UtilTest, EveryReplyCodeMapsToItsRequestResult) {
  struct Row {
    WORD code;
    int result;
    const char* why;
  };
  // Codes are written as status * 256 + low byte. 52 * 256 + 107 is 13419: status 52 overrides
  // nothing, so the low byte 107 gives KV_NOSUCHOBJ. In 58 * 256 + 0 the low byte alone would mean
  // success, yet the answer is KV_CONTINUE.
  const Row rows[] = {
      {0x0000, 0, "success"},
      {105, 0, "a walk ended by noSuchName after its rows is complete"},
      {3 * 256 + 106, KV_NOANSWER, "time-out"},
      {52 * 256 + 107, KV_NOSUCHOBJ, "noSuchName"},
      {5 * 256 + 108, KV_FAILED, "other translator failure"},
      {58 * 256 + 108, KV_CONTINUE, "rows area full"},
      {57 * 256 + 108, KV_TOOMANY, "too many rows"},
      {58 * 256 + 0, KV_CONTINUE, "58 wins whatever the low byte"},
      {58 * 256 + 106, KV_CONTINUE, "58 wins over a time-out"},
      {57 * 256 + 107, KV_TOOMANY, "57 wins over noSuchName"},
      {104, KV_FAILED, "an unknown low byte"},
      {109, KV_FAILED, "an unknown low byte"},
      {0xFFFF, KV_FAILED, "status 255"},
  };
  const NETADDR target = Ip(127, 0, 0, 11);
  for (const Row& r : rows) EXPECT_EQ(korvel::MapReplyCode(r.code, &target, FALSE), r.result) << r.why;

  // The whole range: recompute the rule independently.
  for (unsigned code = 0; code <= 0xFFFF; ++code) {
    // The loop counts in an unsigned and narrows only for the call: a WORD counter would wrap from
    // 0xFFFF to 0 and the loop would not end.
    const unsigned lo = code & 0xFF, hi = code >> 8;
    int want = lo == 0 || lo == 105 ? 0 : lo == 106 ? KV_NOANSWER : lo == 107 ? KV_NOSUCHOBJ : KV_FAILED;
    if (hi == 57) want = KV_TOOMANY;
    if (hi == 58) want = KV_CONTINUE;
    // A fatal assertion, so a broken rule is reported once, at the lowest failing code, instead of
    // up to 65536 times.
    ASSERT_EQ(korvel::MapReplyCode(static_cast<WORD>(code), &target, FALSE), want) << "code " << code;
  }
  EXPECT_TRUE(Boxes().empty()) << "no box without the show flag";
}

// The boxes are recorded in call order, so box 0 belongs to the time-out and box 1 to noSuchName.
// Success and the general failure stay silent even with the show flag set, and the flag does not
// change any result.
TEST_F(UtilTest, ShownReplyCodesTellTheTargetAddress) {
  const NETADDR target = Ip(127, 0, 0, 11);
  EXPECT_EQ(korvel::MapReplyCode(3 * 256 + 106, &target, TRUE), KV_NOANSWER);
  EXPECT_EQ(korvel::MapReplyCode(52 * 256 + 107, &target, TRUE), KV_NOSUCHOBJ);
  EXPECT_EQ(korvel::MapReplyCode(105, &target, TRUE), 0);
  EXPECT_EQ(korvel::MapReplyCode(5 * 256 + 108, &target, TRUE), KV_FAILED);
  ASSERT_EQ(Boxes().size(), 2u) << "only no answer and noSuchName are told";
  EXPECT_EQ(Boxes()[0].text, "LV-006: Unable to reach device (127.0.0.11).\nPlease try again.");
  EXPECT_EQ(Boxes()[0].type, MB_OK);
  EXPECT_EQ(Boxes()[0].caption, "Lanvigil");
  EXPECT_EQ(Boxes()[0].owner, HWND{0x1234});
  EXPECT_EQ(Boxes()[1].text, "LV-008: Device 127.0.0.11 reports no such object.");
}

// ---- Identification dialogue ------------------------------------------------------------

struct ScriptedAgent {
  std::vector<int> results;  // what each identification answers, in turn
  std::size_t calls = 0;
  int profileResult = 0;
  // The callbacks capture this object by pointer, so the agent has to outlive the operations made
  // from it.
  korvel::IdentifyOps Ops() {
    korvel::IdentifyOps ops;
    // at() throws once the script is used up, so one identification more than a test planned fails
    // that test instead of reading past the vector.
    ops.identify = [this] { return results.at(calls++); };
    ops.target = [] { return Ip(10, 1, 2, 3); };
    // The callback writes 430 bytes, more than the 130-byte buffer one of the tests passes in.
    // IdentifyWithRetry therefore has to read into a buffer of its own and copy out only the head.
    ops.readProfile = [this](BYTE* out) {
      std::memset(out, 0, 430);
      std::memcpy(out + 4, "K6400", 6);
      std::memcpy(out + 84, "1.0", 4);
      // Bytes 0 to 117 make up the 118 that are copied, so this is the last one a caller sees and
      // the next is the first one it must not see.
      out[117] = 0x5A;
      out[118] = 0xEE;  // beyond what is copied
      return profileResult;
    };
    return ops;
  }
};

// Result 101 is the one that asks for another try. The first try and the three Yes answers make
// four calls; the fourth box is answered No and ends the loop with -1. The count in the box starts
// at 1, and a null profile pointer is accepted.
TEST_F(UtilTest, RetryBoxCountsEachTryUntilTheUserStops) {
  ScriptedAgent agent{{101, 101, 101, 101}};
  win::TheNullHost().QueueAnswers({IDYES, IDYES, IDYES, IDNO});
  EXPECT_EQ(korvel::IdentifyWithRetry(agent.Ops(), nullptr), -1);
  EXPECT_EQ(agent.calls, 4u);
  ASSERT_EQ(Boxes().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Boxes()[i].text, "LV-004: Unable to identify device\n(Address: 10.1.2.3)\nRetry Count = " +
                                   std::to_string(i + 1) + "\n\nTry Again?");
    EXPECT_EQ(Boxes()[i].type, MB_YESNO);
  }
}

// Two failures and two Yes answers lead to a third try that answers 0, so there are two boxes and
// the profile is copied once. The 0xCC filling shows where the copying stopped.
TEST_F(UtilTest, RetryThatSucceedsCopiesTheProfileHead) {
  ScriptedAgent agent{{101, 101, 0}};
  win::TheNullHost().QueueAnswers({IDYES, IDYES});
  BYTE profile[130];
  std::memset(profile, 0xCC, sizeof profile);
  EXPECT_EQ(korvel::IdentifyWithRetry(agent.Ops(), profile), 1);
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_STREQ(reinterpret_cast<char*>(profile + 4), "K6400");
  EXPECT_STREQ(reinterpret_cast<char*>(profile + 84), "1.0");
  EXPECT_EQ(profile[117], 0x5A);
  EXPECT_EQ(profile[118], 0xCC) << "only 118 bytes are copied";
}

// None of these results offers a retry: each script holds a single answer, so a second call would
// throw. The host is reset for each row, or the boxes of earlier rows would be counted again.
TEST_F(UtilTest, IdentificationResultsChooseTheirBox) {
  struct Row {
    int result;
    int returned;
    const char* text;  // null: no box
    UINT type;
  };
  const Row rows[] = {
      {0, 1, nullptr, 0},
      {-1, -1, "LV-003: Device (Address: 10.1.2.3)\nIdentification failed.", MB_ICONINFORMATION},
      {100, -1, "LV-003: Device (Address: 10.1.2.3)\nIdentification failed.", MB_ICONINFORMATION},
      {110, -1, "LV-001: Cannot identify device (Address: 10.1.2.3)", MB_ICONINFORMATION},
      {103, 1, nullptr, 0},  // any other code counts as identified
  };
  for (const Row& r : rows) {
    win::TheNullHost().Reset();
    ScriptedAgent agent{{r.result}};
    EXPECT_EQ(korvel::IdentifyWithRetry(agent.Ops(), nullptr), r.returned) << r.result;
    if (!r.text) {
      EXPECT_TRUE(Boxes().empty()) << r.result;
      continue;
    }
    ASSERT_EQ(Boxes().size(), 1u) << r.result;
    EXPECT_EQ(Boxes()[0].text, r.text);
    EXPECT_EQ(Boxes()[0].type, r.type);
  }
}

TEST_F(UtilTest, UnreadableProfileLeavesNoStaleBytes) {
  ScriptedAgent agent{{0}};
  // The scripted callback still fills the buffer before it returns 405, so its bytes are there to
  // leak through. The caller must get zeros all the same, neither those bytes nor its own 0xCC,
  // while the identification itself still counts as done and returns 1.
  agent.profileResult = 405;
  BYTE profile[UT_PROFILE_BYTES];
  std::memset(profile, 0xCC, sizeof profile);
  EXPECT_EQ(korvel::IdentifyWithRetry(agent.Ops(), profile), 1);
  for (BYTE b : profile) ASSERT_EQ(b, 0);
}

// ---- Suite files --------------------------------------------------------------------------

TEST_F(UtilTest, SuitePathUnderALongDirectoryIsNeverCut) {
  // Two directory names of 120 letters push the path over 240 characters wherever the temporary
  // directory lies, and the assertion below makes sure of it.
  const std::string deep = (dir_ / std::string(120, 'd') / std::string(120, 'e')).string();
  fs::create_directories(deep);
  SetSuiteDir(deep);
  const std::string want = deep + "/korvel.ini";
  ASSERT_GT(want.size(), 240u);
  char out[512];
  EXPECT_EQ(vGetSuiteFilePath(IDS_KORVEL_INI, out, sizeof out), 1);
  EXPECT_EQ(std::string(out), want);
  EXPECT_EQ(korvel::SuiteFilePath(IDS_KORVEL_INI).value(), want);

  char small[64];
  // Filled without a terminator, so the empty string checked afterwards can only come from the
  // refusing call.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(vGetSuiteFilePath(IDS_KORVEL_INI, small, sizeof small), 0) << "too small: refused, not cut";
  EXPECT_STREQ(small, "");

  // The readers find the file there.
  std::ofstream(want) << "[DEVICETYPE]\nType=K6400\nNumType=1\n";
  // The file exists only under the long path. A reader that cut the path would find no file and
  // answer UT_RC_NOVALUE.
  char types[64];
  int count = 0;
  EXPECT_EQ(iGetDeviceTypeTable(types, sizeof types, &count), UT_RC_OK);
  EXPECT_STREQ(types, "K6400");
  EXPECT_EQ(count, 1);
}

// The directory is given once bare and once with a trailing slash, and both must yield the same
// path with a single slash before the file name.
TEST_F(UtilTest, SuiteDirectoryEndingInASeparatorGetsNoSecond) {
  for (const std::string& dir : {dir_.string(), dir_.string() + "/"}) {
    SetSuiteDir(dir);
    char out[512];
    ASSERT_EQ(vGetSuiteFilePath(IDS_KORVEL_INI, out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir_.string() + "/korvel.ini") << dir;
  }
}

// An empty string table makes each lookup by id fail. The buffer and the count start with
// leftovers to show that they are cleared, the integer reader falls back to the default it was
// given, and the box returns 0 without being shown.
TEST_F(UtilTest, MissingStringsGiveNoPathAndCode2001) {
  win::SetStringTable(instance_, {});
  char out[256] = "x";
  EXPECT_EQ(vGetSuiteFilePath(IDS_KORVEL_INI, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  int count = 9;
  EXPECT_EQ(iGetDeviceTypeTable(out, sizeof out, &count), UT_RC_NOSTRING);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(iGetDeviceTypeEntry("K6400", out, sizeof out), UT_RC_NOSTRING);
  // The two readers take their arguments in a different order: this one has the file's string id
  // first, the integer reader has it third, after the section and the key id.
  EXPECT_EQ(iGetSuiteIniString(IDS_KORVEL_INI, "DEVICETYPE", 9999, 0, out, sizeof out), UT_RC_NOSTRING);
  EXPECT_EQ(iGetSuiteIniInt("DEVICETYPE", 9999, IDS_KORVEL_INI, 42), 42);
  EXPECT_EQ(iStringBox(4242, nullptr, MB_OK), 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(UtilTest, DeviceTypeTableOfTheShippedKorvelIni) {
  InstallKorvelIni();
  char types[150];
  int count = 0;
  ASSERT_EQ(iGetDeviceTypeTable(types, sizeof types, &count), UT_RC_OK);
  EXPECT_STREQ(types, "K6400,Q700,Q400,Q400TR,MIB-II");
  EXPECT_EQ(count, 5);
  // Every listed name has its text, and NumType counts them.
  int listed = 0;
  // strtok writes terminators into the list, so the whole text has to be compared before this
  // loop; afterwards the buffer reads as its first name only.
  for (char* name = std::strtok(types, ","); name; name = std::strtok(nullptr, ",")) {
    char text[32];
    EXPECT_EQ(iGetDeviceTypeEntry(name, text, sizeof text), UT_RC_OK) << name;
    EXPECT_GT(std::strlen(text), 0u) << name;
    ++listed;
  }
  EXPECT_EQ(listed, count);
  char text[32];
  EXPECT_EQ(iGetDeviceTypeEntry("K6400", text, sizeof text), UT_RC_OK);
  EXPECT_STREQ(text, "Ethernet Switch");
  EXPECT_EQ(iGetDeviceTypeEntry("NoSuchType", text, sizeof text), UT_RC_NOVALUE);
  EXPECT_STREQ(text, "");
  // The class sections the topology engine reads are there too.
  char classes[150];
  // Read straight from the file with an empty default, so a length above 0 means that the key
  // exists and has a value.
  EXPECT_GT(GetPrivateProfileString("SWITCH_CLASS", "DEVICE", "", classes, sizeof classes,
                                    (dir_ / "korvel.ini").c_str()),
            0u);
}

// An empty list outweighs NumType: the file claims 3 types, but with no names the count comes back
// as 0. A missing file gives the same code as an empty value.
TEST_F(UtilTest, EmptyOrMissingTypeListIsNoValue) {
  char types[64];
  int count = 7;
  EXPECT_EQ(iGetDeviceTypeTable(types, sizeof types, &count), UT_RC_NOVALUE) << "no korvel.ini at all";
  WriteKorvelIni("[DEVICETYPE]\nType=\nNumType=3\n");
  EXPECT_EQ(iGetDeviceTypeTable(types, sizeof types, &count), UT_RC_NOVALUE);
  EXPECT_EQ(count, 0);
}

// Id 500 is added to a copy of the program's strings to serve as the key name. The blanks before
// 37 are dropped, so the text reader returns length 2. A section that is not there gives the
// default 5, and a null buffer gives 0.
TEST_F(UtilTest, SuiteIniReadersUseKeyAndFileStrings) {
  win::StringTable strings = korvel::UtilStrings();
  strings[500] = "Interval";
  win::SetStringTable(instance_, strings);
  WriteKorvelIni("[General]\nInterval=  37\n");
  EXPECT_EQ(iGetSuiteIniInt("General", 500, IDS_KORVEL_INI, 5), 37);
  EXPECT_EQ(iGetSuiteIniInt("Other", 500, IDS_KORVEL_INI, 5), 5);
  char out[8];
  EXPECT_EQ(iGetSuiteIniString(IDS_KORVEL_INI, "General", 500, 0, out, sizeof out), 2);
  EXPECT_STREQ(out, "37");
  EXPECT_EQ(iGetSuiteIniString(IDS_KORVEL_INI, "General", 500, 0, nullptr, 8), 0);
}

// ---- Boxes and texts -------------------------------------------------------------------------

TEST_F(UtilTest, StringBoxFormatsOneTextArgumentOnly) {
  win::StringTable strings = korvel::UtilStrings();
  // Only the first %s takes the argument, and the %s%n inside that argument is copied as plain
  // text. The second %s, the %d and the %n stay as they are. %% becomes a single % when there is
  // an argument and stays doubled when there is none.
  strings[4001] = "Port %s at 100%% %s %d %n";
  // Longer than a box text may be: of the 200 letters 150 are shown.
  strings[4002] = std::string(200, 'a');
  win::SetStringTable(instance_, strings);
  win::TheNullHost().QueueAnswer(IDNO);
  EXPECT_EQ(iStringBox(4001, "%s%n", MB_YESNO), IDNO);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "Port %s%n at 100% %s %d %n") << "one argument, never re-read as a format";
  EXPECT_EQ(Boxes()[0].caption, "Lanvigil");
  EXPECT_EQ(Boxes()[0].owner, HWND{0x1234});
  iStringBox(4002, nullptr, MB_OK);
  EXPECT_EQ(Boxes()[1].text.size(), 150u);
  vSetMainFrameWnd(HWND{});
  iStringBox(4001, nullptr, MB_OK);
  EXPECT_EQ(Boxes()[2].owner, HWND{}) << "no owner before the main frame exists";
  EXPECT_EQ(Boxes()[2].text, "Port %s at 100%% %s %d %n") << "no argument: the text as it is";
}

// Each comma is replaced in place by one newline, so the length stays the same and two commas in a
// row leave an empty line. The text must be writable, hence an array here. A null pointer is
// accepted.
TEST_F(UtilTest, CommasBecomeLines) {
  char list[] = "ifIndex,ifDescr,,ifSpeed";
  vCommasToLines(list);
  EXPECT_STREQ(list, "ifIndex\nifDescr\n\nifSpeed");
  vCommasToLines(nullptr);
}

// ---- Walk bounds -------------------------------------------------------------------------------

TEST_F(UtilTest, WalkBoundsCoverAWholeTable) {
  BYTE lower[UT_INSTREC_SIZE];
  BYTE upper[UT_INSTREC_SIZE];
  // Both records start with a value that neither bound uses, so a byte the function skipped would
  // show up as 0x77.
  std::memset(lower, 0x77, sizeof lower);
  std::memset(upper, 0x77, sizeof upper);
  vMakeWalkBounds(lower, upper);
  for (std::size_t i = 0; i < UT_INSTREC_SIZE; ++i) ASSERT_EQ(lower[i], 0) << i;
  std::vector<BYTE> want(UT_INSTREC_SIZE, 0xFF);
  // These offsets are 32-bit fields and 50 is a 16-bit one. They end in 0x7F because all bits set
  // would read as -1 in a signed field and put the upper bound below the lower one.
  for (std::size_t at : {0u, 35u, 39u}) {
    want[at] = want[at + 1] = want[at + 2] = 0xFF;
    want[at + 3] = 0x7F;  // 0x7FFFFFFF little-endian
  }
  want[50] = 0xFF;
  want[51] = 0x7F;  // 0x7FFF
  EXPECT_EQ(std::vector<BYTE>(upper, upper + UT_INSTREC_SIZE), want);
  EXPECT_EQ(le::rd32(upper, 0), 0x7FFFFFFFu);
  EXPECT_EQ(le::rd32(upper, 35), 0x7FFFFFFFu);
  EXPECT_EQ(le::rd32(upper, 39), 0x7FFFFFFFu);
  EXPECT_EQ(le::rd16(upper, 50), 0x7FFFu);
  // The 1-byte slot and port fields and the MAC field of the hub and bridge
  // tables (bytes 4, 5 and 6..11) reach their highest values.
  for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(upper[i], 0xFF) << i;
}

// ---- Blocks ----------------------------------------------------------------------------------------

TEST_F(UtilTest, CopiedBlockHasTheSameBytesAndBothStayUnlocked) {
  HGLOBAL src = hAllocBlock(UT_BLOCK_FLAGS, 300);
  ASSERT_TRUE(src);
  BYTE* p = static_cast<BYTE*>(lpLockBlock(src));
  // 300 bytes go past the range of a BYTE, so the pattern wraps: i = 37 gives 259, stored as 3.
  // Neighbouring bytes always differ, which would expose a copy shifted by one.
  for (int i = 0; i < 300; ++i) p[i] = static_cast<BYTE>(i * 7);
  vUnlockBlock(src);
  HGLOBAL copy = hCopyBlock(src);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, src);
  EXPECT_EQ(GlobalSize(copy), 300u);
  EXPECT_EQ(GlobalFlags(src) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFlags(copy) & GMEM_LOCKCOUNT, 0u);
  {
    // The inner scope unlocks both blocks before they are freed below.
    win::GlobalLockGuard a(src), b(copy);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), 300), 0);
  }
  const auto blocks = win::GlobalBlocks();
  const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.handle == copy; });
  ASSERT_NE(it, blocks.end()) << "the copy is a tracked block";
  // Blocks are recorded with the source file that allocated them, so a lost copy appears in a leak
  // report under util.cpp.
  EXPECT_EQ(it->file, "util.cpp");
  vFreeBlock(copy);
  vFreeBlock(src);
}

// Freeing, unlocking or locking a null handle does nothing harmful: the lock answers null. A copy
// of a null or unknown handle answers a null handle.
TEST_F(UtilTest, CopyFailsCleanly) {
  EXPECT_FALSE(hCopyBlock(HGLOBAL{}));
  EXPECT_FALSE(hCopyBlock(HGLOBAL{0x7777})) << "no such block";
  vFreeBlock(HGLOBAL{});
  vUnlockBlock(HGLOBAL{});
  EXPECT_EQ(lpLockBlock(HGLOBAL{}), nullptr);
  HGLOBAL src = hAllocBlock(UT_BLOCK_FLAGS, 4000);
  ASSERT_TRUE(src);
  const std::size_t live = win::GlobalBlocks().size();
  // 100 bytes of headroom cannot hold a copy of 4000, so the allocation fails after the source has
  // been looked at. The source must come out unlocked and no half-made block may remain.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 100);
  EXPECT_FALSE(hCopyBlock(src)) << "no memory";
  win::SetGlobalMemoryLimit(0);
  EXPECT_EQ(win::GlobalBlocks().size(), live) << "nothing left allocated";
  EXPECT_EQ(GlobalFlags(src) & GMEM_LOCKCOUNT, 0u) << "the source is unlocked again";
  vFreeBlock(src);
}

// ---- Agent table of the configuration result ------------------------------------------------------

// A configuration result whose agent table holds these entries; the table
// block's count may claim more entries than it holds.
struct ConfigResult {
  // The result block holds the table's handle as a number, so a lookup has to lock the result,
  // read the handle and then lock the table. This object owns both blocks and frees them at the
  // end of the test.
  HGLOBAL result{}, table{};
  ConfigResult(const std::vector<std::pair<std::vector<BYTE>, NETADDR>>& entries, WORD claimed) {
    using namespace korvel::cfgagents;
    // The size follows the entries really given, not the claimed count, which is what lets a test
    // make a table whose header promises too much.
    table = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(kEntriesAt + entries.size() * kEntrySize));
    BYTE* t = static_cast<BYTE*>(lpLockBlock(table));
    le::put(t, kCount, claimed);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      BYTE* e = t + kEntriesAt + i * kEntrySize;
      // UT_SWITCH_ID_SIZE bytes are read from each id, so a shorter vector would be read past its
      // end.
      std::memcpy(e, entries[i].first.data(), UT_SWITCH_ID_SIZE);
      corvan::WriteAddr(e, kAgentAddr.offset, entries[i].second);
    }
    vUnlockBlock(table);
    result = hAllocBlock(UT_BLOCK_FLAGS, 200);
    BYTE* r = static_cast<BYTE*>(lpLockBlock(result));
    le::put(r, kResultAgentTable, table.raw());
    vUnlockBlock(result);
  }
  ~ConfigResult() {
    vFreeBlock(table);
    vFreeBlock(result);
  }
};

TEST_F(UtilTest, AgentTableLookupsTakeTheFirstMatch) {
  // Switch b is listed under agents .12 and .13, and agent .12 is listed under switches b and c.
  // The first entry must win in either direction: b gives .12, and .12 gives b.
  const std::vector<BYTE> a{1, 2, 3, 4, 5, 6, 7}, b{1, 2, 3, 4, 5, 6, 8}, c{9, 9, 9, 9, 9, 9, 9};
  ConfigResult cfg({{a, Ip(127, 0, 0, 11)}, {b, Ip(127, 0, 0, 12)}, {b, Ip(127, 0, 0, 13)}, {c, Ip(127, 0, 0, 12)}},
                   4);
  NETADDR agent{};
  EXPECT_FALSE(bFindSwitchAgent(b.data(), &agent)) << "no configuration result yet";
  vSetConfigResult(cfg.result);

  ASSERT_TRUE(bFindSwitchAgent(b.data(), &agent));
  EXPECT_EQ(corvan::AddrText(agent), "127.0.0.12") << "first entry of that switch";
  // Differs from a and b in the last byte only, so a comparison that stopped after six bytes would
  // wrongly find a match.
  const std::vector<BYTE> none{1, 2, 3, 4, 5, 6, 0};
  EXPECT_FALSE(bFindSwitchAgent(none.data(), &agent));

  BYTE id[UT_SWITCH_ID_SIZE] = {};
  const NETADDR twelve = Ip(127, 0, 0, 12);
  ASSERT_TRUE(bFindSwitchOfAgent(id, &twelve));
  EXPECT_EQ(std::vector<BYTE>(id, id + 7), b) << "first entry of that agent";
  const NETADDR other = Ip(127, 0, 0, 99);
  EXPECT_FALSE(bFindSwitchOfAgent(id, &other));
  EXPECT_EQ(GlobalFlags(cfg.result) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFlags(cfg.table) & GMEM_LOCKCOUNT, 0u);
}

TEST_F(UtilTest, AgentTableCountBeyondItsBlockIsNotRead) {
  const std::vector<BYTE> a{1, 2, 3, 4, 5, 6, 7}, z{0, 0, 0, 0, 0, 0, 0};
  // The header claims 500 entries and the block holds one. That one must still be found, and the
  // search has to stop at the size of the block, not at the count.
  ConfigResult cfg({{a, Ip(127, 0, 0, 11)}}, 500);
  vSetConfigResult(cfg.result);
  NETADDR agent{};
  EXPECT_TRUE(bFindSwitchAgent(a.data(), &agent));
  EXPECT_FALSE(bFindSwitchAgent(z.data(), &agent)) << "entries past the block's end are not there";
}

// ---- Communities ------------------------------------------------------------------------------------

TEST_F(UtilTest, CommunitiesComeFromTheDatabaseElseTheDefaults) {
  // Added with an empty write community, to show that each text falls back by itself: the stored
  // read community and time-out are returned next to the default "private".
  plenor::Db db;
  ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
  plenor::Device d;
  d.addr = Ip(127, 0, 0, 11);
  d.read_community = "swread";
  d.write_community = "";
  d.timeout_ms = 3000;
  DWORD key = 0;
  ASSERT_EQ(db.Add(d, &key), PL_OK);

  char read[UT_COMMUNITY_SIZE], write[UT_COMMUNITY_SIZE];
  WORD timeout = 1;
  EXPECT_TRUE(bGetCommunities(&d.addr, read, write, &timeout));
  EXPECT_STREQ(read, "swread");
  EXPECT_STREQ(write, "private") << "no write community known: the suite's default";
  EXPECT_EQ(timeout, 3000);

  const NETADDR unknown = Ip(127, 0, 0, 99);
  // The buffers still hold the first device's values, so this also shows that they are
  // overwritten. An unknown address is no failure: the call returns true with the defaults and a
  // time-out of 0, and null outputs are skipped.
  EXPECT_TRUE(bGetCommunities(&unknown, read, write, &timeout));
  EXPECT_STREQ(read, "public");
  EXPECT_STREQ(write, "private");
  EXPECT_EQ(timeout, 0);
  EXPECT_TRUE(bGetCommunities(&unknown, nullptr, nullptr, nullptr));
}

// ---- Values and texts -------------------------------------------------------------------------------

TEST_F(UtilTest, ByteSwaps) {
  struct Row16 {
    WORD in, out;
  };
  for (Row16 r : {Row16{0x1234, 0x3412}, Row16{0x00FF, 0xFF00}, Row16{0, 0}, Row16{0xFFFF, 0xFFFF}})
    EXPECT_EQ(wSwap16(r.in), r.out);
  struct Row32 {
    DWORD in, out;
  };
  // 0x80000001 has its top bit set, which a signed right shift would smear over the result; the
  // right answer is 0x01000080.
  for (Row32 r : {Row32{0x12345678, 0x78563412}, Row32{0x000000FF, 0xFF000000}, Row32{0x80000001, 0x01000080},
                  Row32{0x00FF00FF, 0xFF00FF00}})
    EXPECT_EQ(dwSwap32(r.in), r.out) << std::hex << r.in;
}

TEST_F(UtilTest, MacTexts) {
  const BYTE mac[6] = {0x02, 0x32, 0x47, 0xAB, 0x00, 0xFF};
  char text[MAC_TEXT_SIZE];
  vMacToHex(mac, text);
  EXPECT_STREQ(text, "023247ab00ff");

  struct Row {
    const char* text;
    bool ok;
    BYTE mac[6];
  };
  // Leading blanks are skipped, either letter case is read, and text after the sixth pair is
  // ignored. Anything short of six whole pairs is refused.
  const Row rows[] = {
      {"023247ab00ff", true, {0x02, 0x32, 0x47, 0xAB, 0x00, 0xFF}},
      {"023247AB00FF", true, {0x02, 0x32, 0x47, 0xAB, 0x00, 0xFF}},
      {"  0a0b0c0d0e0f trailing", true, {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}},
      {"023247ab00f", false, {}},    // five and a half pairs
      {"0232", false, {}},           // fewer than six pairs
      {"", false, {}},
      {"02:32:47:ab:00:ff", false, {}},  // separators are not pairs
      {"0g3247ab00ff", false, {}},
  };
  for (const Row& r : rows) {
    // The nines show that a refused text leaves the output alone, even when, as in 023247ab00f,
    // five good pairs come before the bad one.
    BYTE out[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(bHexToMac(out, r.text), r.ok ? TRUE : FALSE) << r.text;
    const BYTE untouched[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(std::memcmp(out, r.ok ? r.mac : untouched, 6), 0) << r.text;
  }
}

TEST_F(UtilTest, UnitSlotLabels) {
  struct Row {
    UINT units, number;
    BOOL padded;
    const char* text;
  };
  // The unit is number / units and the slot is number % units: 35 with 16 units gives 2 and 3, and
  // 240 with 24 gives 10 and 0. With 0 or 1 units there is no unit part and no division, so 35
  // stays S35. Padding means at least two digits.
  const Row rows[] = {
      {16, 35, TRUE, "U02:S03"},   {16, 35, FALSE, "U2:S3"},   {1, 35, TRUE, "S35"},
      {1, 7, TRUE, "S07"},         {0, 7, FALSE, "S7"},        {16, 0, TRUE, "U00:S00"},
      {16, 15, FALSE, "U0:S15"},   {24, 240, TRUE, "U10:S00"}, {2, 0xFFFFFFFF, FALSE, "U2147483647:S1"},
  };
  for (const Row& r : rows) {
    char out[UT_UNITSLOT_SIZE];
    vFormatUnitSlot(out, sizeof out, r.units, r.number, r.padded);
    EXPECT_STREQ(out, r.text) << r.units << " " << r.number;
  }
  // Unlike a suite path, a label is cut to fit: three characters and the terminator.
  char tiny[4];
  vFormatUnitSlot(tiny, sizeof tiny, 16, 35, TRUE);
  EXPECT_STREQ(tiny, "U02");
}

// ---- Over a real agent server --------------------------------------------------------------------------

// A profile lookup standing in for KELPIE.DLL: the first `g_kelpieFailures`
// polls answer a code that is neither done nor aborted (the agent server
// reports 101), then a result block naming profile ids 1, 1, 1 for the
// request's address.
// The first `g_kelpieRefusals` lookups are refused outright (no lookup id).
int g_kelpieFailures = 0;
int g_kelpieRefusals = 0;
int g_kelpiePolls = 0;
NETADDR g_kelpieAddr{};
// A refusal uses up one of the planned ones and leaves the stored address alone. An accepted
// request keeps its address for the result block and answers 1 as the lookup id.
int FakeRequestProfileInfo(const char*, HGLOBAL request) {
  if (g_kelpieRefusals > 0) {
    --g_kelpieRefusals;
    return KP_BADARG;
  }
  win::GlobalLockGuard g(request);
  g_kelpieAddr = corvan::ReadAddr(g.data(), profilereq::addr.offset);
  return 1;
}
int FakeGetProfileInfo(int, HGLOBAL* result) {
  // Polls are counted across lookups, not for each one. With 3 failures, polls 0, 1 and 2 answer
  // -3 and the next one delivers. The block made below passes to the caller, and the leak check in
  // TearDown fails if it is not freed.
  if (g_kelpiePolls++ < g_kelpieFailures) return -3;
  *result = hAllocMem(CVM_SHARE, profileresult::kRecordsAt + profileresult::kRecordSize, "test", 0);
  win::GlobalLockGuard g(*result);
  le::put(g.data(), profileresult::wCount, 1);
  BYTE* rec = g.data() + profileresult::kRecordsAt;
  le::put(rec, profileresult::dwProfileId1, 1);
  le::put(rec, profileresult::dwProfileId2, 1);
  le::put(rec, profileresult::dwAgentId, 1);
  corvan::WriteAddr(rec, profileresult::addr.offset, g_kelpieAddr);
  return 0;
}
void FakeCancelProfileInfo(int) {}

LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class UtilAgentTest : public UtilTest {
 protected:
  // The base part comes first because it makes the suite directory and points CORVAN_DIR at it;
  // profiles.ini has to lie there before the profiles are loaded again.
  void SetUp() override {
    UtilTest::SetUp();
    fs::copy_file(SourceDir() + "/etc/profiles.ini", dir_ / "profiles.ini");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), 0) << error;
    // A window class can be registered only once under its name, so the static runs this for the
    // first test of the process and keeps the answer for the others.
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = "UtilTestParent";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindow("UtilTestParent", "parent", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(parent_);
    win::RegisterModule(kKelpieModule, {win::Export("iRequestProfileInfo", FakeRequestProfileInfo),
                                        win::Export("iGetProfileInfo", FakeGetProfileInfo),
                                        win::Export("vCancelProfileInfo", FakeCancelProfileInfo)});
    g_kelpieFailures = 0;
    g_kelpieRefusals = 0;
    g_kelpiePolls = 0;
    server_ = new CAgentSrv(parent_);
    // Drops whatever the preparation recorded, so a test counts only its own boxes.
    win::TheNullHost().Reset();
  }
  // The server goes first, while its parent window and the lookup module still exist. The base
  // part comes last because it checks for leaked blocks, including any the server held.
  void TearDown() override {
    delete server_;
    DestroyWindow(parent_);
    win::UnregisterModule(kKelpieModule);
    UtilTest::TearDown();
  }
  void Target(const NETADDR& addr) {
    server_->vAssignNewTarget(&addr, "public", "private", 1000, 0, 0, 0, 3, nullptr);
  }

  HWND parent_;
  CAgentSrv* server_ = nullptr;
};

// The first three lookups fail and are each answered Yes, and the fourth delivers the record with
// agent id 1. That id selects the profile from the copied profiles.ini, which is where K6400 comes
// from.
TEST_F(UtilAgentTest, IdentifyRetriesWhileTheUserSaysYes) {
  Target(Ip(127, 0, 0, 11));
  g_kelpieFailures = 3;
  win::TheNullHost().QueueAnswers({IDYES, IDYES, IDYES});
  BYTE profile[UT_PROFILE_BYTES];
  std::memset(profile, 0xCC, sizeof profile);
  EXPECT_EQ(iIdentifyWithRetry(server_, profile), 1);
  ASSERT_EQ(Boxes().size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Boxes()[i].text, "LV-004: Unable to identify device\n(Address: 127.0.0.11)\nRetry Count = " +
                                   std::to_string(i + 1) + "\n\nTry Again?");
  EXPECT_STREQ(reinterpret_cast<char*>(profile + 4), "K6400") << "the profile of agent id 1";
  EXPECT_STREQ(reinterpret_cast<char*>(profile + 84), "1.0");
  DWORD agent = 0;
  server_->vGetProfileIds(nullptr, nullptr, &agent);
  EXPECT_EQ(agent, 1u);
}

// A lookup that never started counts as a failed try, just like one that failed while polled. With
// no polling failures set, the second lookup delivers at its first poll.
TEST_F(UtilAgentTest, ARefusedLookupOffersToTryAgain) {
  Target(Ip(127, 0, 0, 11));
  g_kelpieRefusals = 1;
  win::TheNullHost().QueueAnswer(IDYES);
  EXPECT_EQ(iIdentifyWithRetry(server_, nullptr), 1) << "the second lookup starts and answers";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "LV-004: Unable to identify device\n(Address: 127.0.0.11)\nRetry Count = 1\n\nTry Again?");
}

TEST_F(UtilAgentTest, IdentifyEndsWhenTheUserSaysNoOrTheLibraryIsMissing) {
  Target(Ip(127, 0, 0, 12));
  // Far more failures than there are tries, so only the No answer can end the loop.
  g_kelpieFailures = 100;
  win::TheNullHost().QueueAnswers({IDYES, IDNO});
  EXPECT_EQ(iIdentifyWithRetry(server_, nullptr), -1);
  EXPECT_EQ(Boxes().size(), 2u);

  win::TheNullHost().Reset();
  // A missing library shows the same retry box as a failed lookup. It is made available again
  // before the last part, which has to fail for want of a target and not for want of the library.
  win::SetModuleMissing(kKelpieModule, true);
  win::TheNullHost().QueueAnswer(IDNO);
  EXPECT_EQ(iIdentifyWithRetry(server_, nullptr), -1);
  win::SetModuleMissing(kKelpieModule, false);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("LV-004"), std::string::npos);

  win::TheNullHost().Reset();
  server_->vAssignNewTarget(nullptr, nullptr, nullptr, 0, 0, 0, 0, 3, nullptr);
  EXPECT_EQ(iIdentifyWithRetry(server_, nullptr), -1) << "no target: the agent server refuses (-1)";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "LV-003: Device (Address: )\nIdentification failed.");
}

TEST_F(UtilAgentTest, RefusedRequestIsToldOnceAndClearsTheContinuation) {
  // No target: the agent server refuses every request with -1.
  const std::string objects = "ifIndex\nifDescr\nifType\nifMtu\nifSpeed\nifPhysAddress\nifAdminStatus";
  // Starts at 7 so that the 0 checked after the refusal is known to be written by the call.
  WORD id = 7;
  BOOL cont = FALSE;
  HGLOBAL saved{};
  EXPECT_EQ(iRequestMib(server_, 0x0400, objects.c_str(), 7, 4, parent_, &id, &cont, &saved, nullptr), AS_ERR);
  EXPECT_EQ(id, 0);
  ASSERT_EQ(Boxes().size(), 1u);
  // The box quotes at most 49 characters of the object list, newlines included. There is no
  // target, so the address is empty and two blanks stand before the equals sign.
  EXPECT_EQ(Boxes()[0].text, "LV-039: Error in submitting MIB (" + objects.substr(0, 49) + ") for device  = -1");
  EXPECT_EQ(Boxes()[0].type, MB_ICONSTOP);

  BYTE lower[UT_INSTREC_SIZE], upper[UT_INSTREC_SIZE];
  vMakeWalkBounds(lower, upper);
  // The flag claims a continuation while the saved handle is null. The call refuses it, shows one
  // more box and clears the flag, so the caller does not go on asking for the rest.
  cont = TRUE;
  EXPECT_EQ(iRequestMibRange(server_, 0x0400, "ifIndex", 1, 5, parent_, &id, &cont, &saved, lower, upper), AS_ERR)
      << "a continuation without a block is refused";
  EXPECT_FALSE(cont);
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(UtilAgentTest, SavedBlockIsResubmittedNotANewRequest) {
  // A saved block goes back to the agent server as a continuation; with no
  // translator running the submission fails and the server frees the block.
  // (A new request would have been refused before touching it.)
  HGLOBAL saved = hAllocMem(CVM_SHARE, 256, "test", 0);
  ASSERT_TRUE(saved);
  WORD id = 7;
  BOOL cont = FALSE;
  // The call sets the saved handle to null, so its value is kept here to ask afterwards whether
  // the block itself is gone.
  HGLOBAL kept = saved;
  EXPECT_EQ(iRequestMib(server_, 0x0400, "ifIndex", 1, 4, parent_, &id, &cont, &saved, nullptr), AS_ERR);
  EXPECT_FALSE(saved);
  EXPECT_EQ(GlobalFlags(kept), GMEM_INVALID_HANDLE) << "the saved block went to iContinueRequest";
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "LV-039: Error in submitting MIB (ifIndex) for device  = -1");
}

// The address in the box comes from the server's current target, not from the caller. Of the three
// calls only the first shows a box: 105 is a success, and the last one has the show flag off.
TEST_F(UtilAgentTest, ReplyCodeBoxNamesTheServersTarget) {
  Target(Ip(127, 0, 0, 13));
  EXPECT_EQ(iMapReplyCode(server_, 3 * 256 + 106, TRUE), KV_NOANSWER);
  EXPECT_EQ(iMapReplyCode(server_, 105, TRUE), 0);
  EXPECT_EQ(iMapReplyCode(server_, 58 * 256 + 108, FALSE), KV_CONTINUE);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "LV-006: Unable to reach device (127.0.0.13).\nPlease try again.");
}

}  // namespace
