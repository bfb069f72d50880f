// MIB object sets of lvgil.ini on real INI files in a temporary suite
// directory: the definition each agent type and version selects (the looser
// rule of the sets, the stricter one of bGetSetKey), missing sections, the
// items and EOS fields as loaded, the [General] and [LBM] defaults, the
// shipped lvgil.ini for the simulated switch's agent, and the rows block
// that grows by ten rows.
#include "korvel/objset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "include/mibdefs.h"
#include "include/varkel.h"
#include "korvel/util.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "tests/common/tempsuite.h"

namespace {

// Checks how an object set is chosen from lvgil.ini, loaded into global memory and read back, and
// how a block of row records grows. The selection tests first write profiles and reload them,
// because a set's keys are matched against the type name and version of the agent's profile.
// Load() then makes an agent record from a profile id alone and returns the object list, or "-"
// once it has checked that a failed load left nothing behind. The number of global blocks is
// compared before and after each test, so whatever a test keeps it must also free. This id stands
// for the section name "SEL", which bGetSetKey takes as a string id.
constexpr UINT IDS_TEST_SEL = 9001;  // "SEL", a set section of the tests

// Profiles of the agent types the selection cases use.
constexpr const char* kProfiles = R"(
[Profile 1]
TypeName = Q
Version = 1.0
SysObjectID = 1.3.6.1.4.1.32473.9.1
Objects = system

[Profile 2]
TypeName = R
Version = 2.1
SysObjectID = 1.3.6.1.4.1.32473.9.2
Objects = system

[Profile 3]
TypeName = S
Version = 3.0
SysObjectID = 1.3.6.1.4.1.32473.9.3
Objects = system

[Profile 4]
TypeName = Q
Version = 2.1
SysObjectID = 1.3.6.1.4.1.32473.9.4
Objects = system
)";

// Keys that never match come first: no separator, nothing after it, a type
// in the wrong case. Then: type Q any version, any type version 2.1, anything.
constexpr const char* kSelectionIni = R"(
[SEL]
Q=Def Bad
R:=Def Bad
q:1.0=Def Bad
Q:*=Def Q
*:2.1=Def V21
*:*=Def Any

[Def Bad]
ObjectCount=1
O1=ifIndex
Tag=bad

[Def Q]
ObjectCount=1
O1=sysName
Tag=q

[Def V21]
ObjectCount=1
O1=sysDescr
Tag=v21

[Def Any]
ObjectCount=1
O1=sysContact
Tag=any

[NODEF]
*:*=Def Missing

[EMPTYVALUE]
*:*=

[TOOMANY]
*:*=Def Too Many

[Def Too Many]
ObjectCount=81
O1=sysName

[ITEMS]
*:*=Def Items

[Def Items]
ObjectCount=3
O1=swTopoSlot
O2=
O3=swTopoPort
ItemCount=5
I1=Slot,O1
I2=NoComma
I3=Far,O9
I4=Port,O3
EOSStruSize=8
EOSItemCount=4
EOS1=A,0,4,first
EOS2=nocomma
EOS3=B,4,2
)";

// Gives each test its own suite directory, a registered string table and a key buffer, and holds
// it to leaving no global block behind.
class ObjSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before hAllocKeyBuffer, so TearDown must free the key buffer before it compares.
    blocks_ = win::GlobalBlocks().size();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("objset-XXXXXX"));
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::ObjSetStrings());
    // Added before the table is registered, so that the id can be resolved when a test reads a key
    // of [SEL].
    strings[IDS_TEST_SEL] = "SEL";
    win::RegisterProgram("KORVEL", strings);
    vSetUtilInstance(HINSTANCE{});
    win::TheNullHost().Reset();
    ASSERT_TRUE(hAllocKeyBuffer());
  }
  void TearDown() override {
    vFreeKeyBuffer();
    // Lifts the limit of the out-of-memory check even when a failed assertion ended that test
    // early; otherwise later tests would run short of memory.
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before a
  // reload or a load reads it.
  void Write(const std::string& file, const std::string& text) { std::ofstream(suite_.dir() + "/" + file) << text; }
  // Writing the file is not enough: the profiles are held in memory and change only with the
  // reload. Being a void method with assertions, it is called inside ASSERT_NO_FATAL_FAILURE so
  // that a failure also stops the test.
  void UseProfiles(const std::string& text) {
    Write("profiles.ini", text);
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
  }
  void UseShipped() {
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("profiles.ini"));
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("lvgil.ini"));
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
  }
  // Only the profile id is set; type name and version stay zero, and bLoadObjectSet fills them in
  // from the profile.
  static std::vector<BYTE> Agent(DWORD profileId) {
    std::vector<BYTE> key(agentkey::kSize, 0);
    le::put(key.data(), agentkey::dwProfileId, profileId);
    return key;
  }
  // Loads `set` for the agent: the object list, or "-" when nothing loaded.
  std::string Load(DWORD profileId, const char* set, WORD* count = nullptr, HGLOBAL* out = nullptr) {
    // A fresh record for each call, so nothing filled in by an earlier load can influence this
    // one.
    std::vector<BYTE> key = Agent(profileId);
    // The text "untouched" and the count 99 are values no failed load may leave: the checks below
    // want an empty list and 0.
    char list[300] = "untouched";
    WORD n = 99;
    HGLOBAL h{};
    const BOOL ok = bLoadObjectSet(key.data(), IDS_LVGIL_INI, set, &n, list, sizeof list, &h);
    if (count) *count = n;
    // With `out` given, the caller owns the set and must free it with vFreeObjectSet; without it
    // the set is freed here, which also has to work for the null handle of a failed load.
    if (out)
      *out = h;
    else
      vFreeObjectSet(&h);
    if (!ok) {
      EXPECT_EQ(n, 0) << set;
      EXPECT_STREQ(list, "") << set;
      EXPECT_FALSE(h) << set;
      return "-";
    }
    return list;
  }

  corvan::test::TempSuite suite_;
  std::size_t blocks_ = 0;
};

// Keys are tried in file order. For Q 1.0 the first three fail on a missing separator, a missing
// version and the lower-case q, though q:1.0 has the right version; Q:* then wins. R 2.1 passes
// Q:* as well and stops at *:2.1.
TEST_F(ObjSetTest, TheFirstMatchingKeyWinsAndKeysNeedTheTypeItself) {
  ASSERT_NO_FATAL_FAILURE(UseProfiles(kProfiles));
  Write("lvgil.ini", kSelectionIni);
  struct Case {
    DWORD profile;
    const char* agent;
    const char* loaded;  // the object of the definition the set selects
    const char* tag;     // Tag read through bGetSetKey ("none": the default)
  } cases[] = {
      {1, "Q 1.0: its type with any version, before the later keys", "sysName", "q"},
      {4, "Q 2.1: still the first key, though *:2.1 matches too", "sysName", "q"},
      {2, "R 2.1: the version key; a \"*\" type serves no key reads", "sysDescr", "none"},
      {3, "S 3.0: only *:*", "sysContact", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.profile, "SEL"), c.loaded) << c.agent;
    std::vector<BYTE> key = Agent(c.profile);
    char list[80];
    WORD n = 0;
    // A null set pointer asks for the list and count only, so there is no block to free.
    ASSERT_TRUE(bLoadObjectSet(key.data(), IDS_LVGIL_INI, "SEL", &n, list, sizeof list, nullptr)) << c.agent;
    char tag[32];
    // The stricter rule shows here: for R 2.1 the set loads through *:2.1, yet the key read does
    // not accept a type of "*" and gives the default "none". The result is still TRUE, because
    // there is text to return.
    EXPECT_TRUE(bGetSetKey(key.data(), IDS_LVGIL_INI, IDS_TEST_SEL, "Tag", tag, sizeof tag, "none"));
    EXPECT_STREQ(tag, c.tag) << c.agent;
  }
  // The loader fills the record's type name and version from the profile.
  std::vector<BYTE> key = Agent(2);
  char list[80];
  WORD n = 0;
  ASSERT_TRUE(bLoadObjectSet(key.data(), IDS_LVGIL_INI, "SEL", &n, list, sizeof list, nullptr));
  EXPECT_EQ(le::get_text(key.data(), agentkey::szTypeName), "R");
  EXPECT_EQ(le::get_text(key.data(), agentkey::szVersion), "2.1");
  // An unknown profile selects nothing.
  EXPECT_EQ(Load(77, "SEL"), "-");
}

// Each failure is the same to the caller: count 0, empty list and no set block, as Load() checks.
// The limit case asks for 81 objects, one more than a set may have.
TEST_F(ObjSetTest, MissingSetsAndDefinitionsLoadNothing) {
  ASSERT_NO_FATAL_FAILURE(UseProfiles(kProfiles));
  Write("lvgil.ini", kSelectionIni);
  struct Case {
    const char* set;
    const char* why;
  } cases[] = {
      {"NOSUCHSET", "no such set section"},
      {"NODEF", "the definition section is missing (ObjectCount 0)"},
      {"EMPTYVALUE", "the key names no definition"},
      {"TOOMANY", "more than 80 objects"},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(1, c.set), "-") << c.why;
  // A list that does not fit is refused whole, never cut.
  std::vector<BYTE> key = Agent(1);
  // The list "swTopoSlot,swTopoPort" needs 22 bytes with its closing zero, and 8 are offered.
  char list[8] = "x";
  WORD n = 0;
  HGLOBAL h{};
  EXPECT_FALSE(bLoadObjectSet(key.data(), IDS_LVGIL_INI, "ITEMS", &n, list, sizeof list, &h));
  EXPECT_STREQ(list, "");
  EXPECT_FALSE(h);
  // No lvgil.ini at all.
  std::remove((suite_.dir() + "/lvgil.ini").c_str());
  EXPECT_EQ(Load(1, "SEL"), "-");
  char tag[8] = "x";
  // Without a default there is nothing to return, so the result is FALSE and the buffer is
  // emptied.
  EXPECT_FALSE(bGetSetKey(key.data(), IDS_LVGIL_INI, IDS_TEST_SEL, "Tag", tag, sizeof tag, nullptr));
  EXPECT_STREQ(tag, "");
}

// Items name objects by their number in the INI file, not by their place in the list: with O2
// empty, swTopoPort is second in the list but is still reached as O3 through I4.
TEST_F(ObjSetTest, ItemsAndPackedFieldsAreLoadedAsWritten) {
  ASSERT_NO_FATAL_FAILURE(UseProfiles(kProfiles));
  Write("lvgil.ini", kSelectionIni);
  WORD count = 0;
  HGLOBAL set{};
  EXPECT_EQ(Load(1, "ITEMS", &count, &set), "swTopoSlot,swTopoPort") << "the empty O2 is passed over";
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(set);

  struct Find {
    const char* label;
    BOOL found;
    const char* object;
  } finds[] = {
      {"Slot", TRUE, "swTopoSlot"},
      {"Port", TRUE, "swTopoPort"},
      {"Far", TRUE, ""},       // O9 of a set of three objects names nothing
      {"NoComma", FALSE, ""},  // an item without a comma stays empty
      {"slot", FALSE, ""},     // labels match with case
  };
  for (const Find& f : finds) {
    char out[64] = "x";
    // The result says whether the label exists, not whether it has an object: "Far" is found, with
    // an empty object text.
    EXPECT_EQ(bFindItemObject(f.label, set, out, sizeof out), f.found) << f.label;
    EXPECT_STREQ(out, f.object) << f.label;
  }

  {
    win::GlobalLockGuard s(set);
    ASSERT_TRUE(s);
    // All five items count, including the one without a comma, which keeps its place as an empty
    // entry.
    EXPECT_EQ(le::get(s.data(), mibobjset::wItemCount), 5u);
    EXPECT_EQ(le::get(s.data(), mibobjset::wEosRecSize), 8u);
    EXPECT_EQ(le::get(s.data(), mibobjset::wEosCount), 4u) << "the count stays EOSItemCount";
    // The field table is a global block of its own, and the set record holds its handle.
    win::GlobalLockGuard t(HGLOBAL{static_cast<WORD>(le::get(s.data(), mibobjset::hEosTable))});
    ASSERT_TRUE(t);
    // The table is sized by EOSItemCount, so it has four records although only two lines can be
    // used.
    ASSERT_EQ(t.size(), 4 * eosfield::kSize);
    struct Field {
      const char* label;
      DWORD offset, size;
    } want[] = {{"A", 0, 4}, {"B", 4, 2}, {"", 0, 0}, {"", 0, 0}};  // packed at the front
    // EOS2 has no comma and EOS4 is absent, so EOS3 moves up to index 1 and the last two records
    // stay zero. A reader going by the count must therefore expect empty records at the end.
    for (std::size_t i = 0; i < 4; ++i) {
      const BYTE* f = t.data() + i * eosfield::kSize;
      EXPECT_EQ(le::get_text(f, eosfield::szLabel), want[i].label) << i;
      EXPECT_EQ(le::get(f, eosfield::wOffset), want[i].offset) << i;
      EXPECT_EQ(le::get(f, eosfield::wSize), want[i].size) << i;
      EXPECT_EQ(le::get(f, eosfield::wColumnId), 0u) << i;
    }
  }
  // Must release the field table along with the set, or the block count in TearDown would be one
  // too high. It also clears the handle.
  vFreeObjectSet(&set);
  EXPECT_FALSE(set);
}

TEST_F(ObjSetTest, GeneralAndLbmKeysHaveTheirDefaults) {
  struct Case {
    UINT section;
    UINT key;
    const char* missing;  // with no lvgil.ini
    const char* shipped;
  } cases[] = {
      {IDS_SEC_GENERAL, IDS_KEY_SWSTAT_POLL, "", "10,60,50,120,200,300"},
      {IDS_SEC_GENERAL, IDS_KEY_DOMAINCHG_POLL, "60", "60"},
      {IDS_SEC_GENERAL, IDS_KEY_COMMCHG_POLL, "30", "30"},
      {IDS_SEC_LBM, IDS_KEY_DETECTINTV, "", "300,10,900,30"},
      {IDS_SEC_LBM, IDS_KEY_ANALYSISINTV, "", "600,40,1800,60"},
      {IDS_SEC_LBM, IDS_KEY_CFGTIMEOUT, "30", "30"},
      {IDS_SEC_LBM, IDS_KEY_DEFDETECTINTV, "5", "5"},
      {IDS_SEC_LBM, IDS_KEY_DEFANALYINTV, "30", "30"},
      {IDS_SEC_LBM, IDS_KEY_DEFDIFUTIL, "5", "5"},
  };
  // Sends each case to the reader of its section, as [General] and [LBM] have one each.
  auto read = [](const Case& c, char* out, std::size_t size) {
    return c.section == IDS_SEC_GENERAL ? bGetGeneralKey(c.key, out, size) : bGetLbmKey(c.key, out, size);
  };
  // This pass has to come before UseShipped(), while the directory holds no lvgil.ini and only
  // built-in defaults can answer. A key with an empty default returns FALSE, one with a default
  // such as "30" returns TRUE.
  for (const Case& c : cases) {
    char out[160] = "x";
    EXPECT_EQ(read(c, out, sizeof out), *c.missing != '\0') << c.key;
    EXPECT_STREQ(out, c.missing) << c.key;
  }
  ASSERT_NO_FATAL_FAILURE(UseShipped());
  for (const Case& c : cases) {
    char out[160] = "x";
    EXPECT_TRUE(read(c, out, sizeof out)) << c.key;
    EXPECT_STREQ(out, c.shipped) << c.key;
  }
  char out[16] = "x";
  EXPECT_FALSE(bGetGeneralKey(IDS_KEY_CFGTIMEOUT, out, sizeof out)) << "an [LBM] key is no [General] key";
  EXPECT_STREQ(out, "");
  // The agent record may be null here, since [LBM] is read by its own name and not chosen by agent
  // type.
  EXPECT_TRUE(bGetSetKeyById(nullptr, IDS_LVGIL_INI, IDS_SEC_LBM, IDS_KEY_CFGTIMEOUT, out, 3, ""));
  EXPECT_STREQ(out, "30") << "cut to size - 1 characters";
}

TEST_F(ObjSetTest, ShippedSetsServeEachAgentItsOwnTables) {
  ASSERT_NO_FATAL_FAILURE(UseShipped());
  std::string error;
  // The definitions outlive a single test, so they are loaded only when none are there yet.
  ASSERT_EQ(mib::Definitions().empty() ? mib::LoadShippedDefinitions(&error) : mib::kOk, mib::kOk) << error;
  struct Case {
    const char* set;
    WORD objects;
    const MIBCOLUMN* columns;
    WORD columnCount;
  } cases[] = {
      {"TOPOLOGY", 7, korvel::rows::kTopo, korvel::rows::Count(korvel::rows::kTopo)},
      {"TOPOBASE", 7, korvel::rows::kTopo, korvel::rows::Count(korvel::rows::kTopo)},
      {"PORTCFG", 8, korvel::rows::kPortCfg, korvel::rows::Count(korvel::rows::kPortCfg)},
      {"SHOWNODES", 7, korvel::rows::kShowNodes, korvel::rows::Count(korvel::rows::kShowNodes)},
      {"MATRIXSTATUS", 1, korvel::rows::kMatrixStatus, korvel::rows::Count(korvel::rows::kMatrixStatus)},
      {"MATRIXSDBULK", 1, korvel::rows::kMatrix, korvel::rows::Count(korvel::rows::kMatrix)},
      {"DOMAINCHG", 3, korvel::rows::kDomainChg, korvel::rows::Count(korvel::rows::kDomainChg)},
      {"TRUNKLIST", 7, korvel::rows::kTrunk, korvel::rows::Count(korvel::rows::kTrunk)},
  };
  const win::StringTable labels = korvel::ObjSetStrings();
  for (const Case& c : cases) {
    WORD count = 0;
    HGLOBAL set{};
    const std::string list = Load(1, c.set, &count, &set);
    ASSERT_NE(list, "-") << c.set;
    EXPECT_EQ(count, c.objects) << c.set;
    // Every object is in the MIB definitions, every label of the row record
    // finds an object of the list (the bulk columns: only "Bulk").
    for (std::size_t at = 0, next; at <= list.size(); at = next + 1) {
      // The last name has no comma after it, so its end is set to the list's length; `at` then
      // passes that length and the loop ends.
      next = list.find(',', at);
      if (next == std::string::npos) next = list.size();
      EXPECT_NE(mib::Definitions().Find(list.substr(at, next - at)), nullptr) << c.set << " " << list;
    }
    const bool bulk = std::string(c.set) == "MATRIXSDBULK";
    for (WORD i = 0; i < c.columnCount; ++i) {
      // The other matrix columns are cut out of the bulk object's value and have no item of their
      // own to look up.
      if (bulk && !c.columns[i].bBulk) continue;
      char object[64];
      // at() throws for an id without a string, so a column whose label was never registered fails
      // the test.
      const std::string& label = labels.at(c.columns[i].wLabelId);
      EXPECT_TRUE(bFindItemObject(label.c_str(), set, object, sizeof object)) << c.set << " " << label;
      EXPECT_NE(list.find(object), std::string::npos) << c.set << " " << label;
    }
    vFreeObjectSet(&set);
    // The q7 hub: its own topology and show-node tables and the matrix; no
    // switch tables.
    const std::string hub = Load(2, c.set);
    // A std::string makes the comparisons below go by text; on the plain pointers == would compare
    // addresses. The rfind from position 0 is a test for the prefix "q7".
    const std::string name = c.set;
    if (name == "PORTCFG" || name == "DOMAINCHG" || name == "TRUNKLIST")
      EXPECT_EQ(hub, "-") << c.set << ": the q7 hub has no switch tables";
    else if (name == "MATRIXSTATUS" || name == "MATRIXSDBULK")
      EXPECT_EQ(hub, list) << c.set << ": the matrix objects as the switch's";
    else
      EXPECT_EQ(hub.rfind("q7", 0), 0u) << c.set << ": " << hub;
  }
  std::vector<BYTE> key = Agent(1);
  char list[300];
  WORD n = 0;
  ASSERT_TRUE(bLoadObjectSet(key.data(), IDS_LVGIL_INI, "TOPOBASE", &n, list, sizeof list, nullptr));
  char value[8];
  // The default is "0", so the "1" can only have come from the definition in the file.
  EXPECT_TRUE(
      bGetSetKeyById(key.data(), IDS_LVGIL_INI, IDS_SET_TOPOBASE, IDS_KEY_REMOVEDUPLICATE, value, sizeof value, "0"));
  EXPECT_STREQ(value, "1");
  EXPECT_TRUE(
      bGetSetKeyById(key.data(), IDS_LVGIL_INI, IDS_SET_TOPOLOGY, IDS_KEY_REMOVEDUPLICATE, value, sizeof value, "0"));
  EXPECT_STREQ(value, "0");
}

// Room is made in tens from the count passed in: a count of 0 to 9 gives 10 rows, 10 to 19 gives
// 20. The block thus grows when row 11 or 21 is added, not when row 10 or 20 fills it.
TEST_F(ObjSetTest, RowsGrowByTenAndKeepTheirBytes) {
  constexpr WORD kRow = 18;
  HGLOBAL rows{};
  WORD count = 0;
  struct Step {
    WORD rowsAfter;
    DWORD bytes;
  } steps[] = {{1, 10 * kRow}, {10, 10 * kRow}, {11, 20 * kRow}, {20, 20 * kRow}, {21, 30 * kRow}};
  for (const Step& s : steps) {
    while (count < s.rowsAfter) {
      BYTE row[kRow];
      // Each row is filled with its own number, 1 to 21, so a row lost or moved while the block
      // grows shows up in the check below.
      std::memset(row, count + 1, sizeof row);
      // bAppendRow is given the number of rows already there and does not advance it; the caller
      // counts on only after success.
      ASSERT_TRUE(bAppendRow(&rows, count, kRow, row));
      ++count;
    }
    EXPECT_EQ(GlobalSize(rows), s.bytes) << s.rowsAfter << " rows";
  }
  {
    win::GlobalLockGuard p(rows);
    // The last byte of each row is read: for row index 20 that is byte 20 * 18 + 17 = 377, which
    // must be 21.
    for (WORD i = 0; i < count; ++i) EXPECT_EQ(p.data()[i * kRow + kRow - 1], i + 1) << "row " << i;
    // Byte 378 is the first after the 21 rows, still inside the block of 540 bytes.
    EXPECT_EQ(p.data()[count * kRow], 0) << "the rows beyond are zero";
  }
  // Reserving: 30 rows hold row counts up to 29; 30 asks for 40.
  EXPECT_TRUE(bReserveRows(&rows, 29, kRow));
  EXPECT_EQ(GlobalSize(rows), 30u * kRow);
  EXPECT_TRUE(bReserveRows(&rows, 30, kRow));
  EXPECT_EQ(GlobalSize(rows), 40u * kRow);
  HGLOBAL none{};
  // Reserving only enlarges a block that exists; it succeeds on a null handle without making one,
  // whereas bAppendRow makes the first block itself.
  EXPECT_TRUE(bReserveRows(&none, 5, kRow));
  EXPECT_FALSE(none) << "no block stays no block";
  EXPECT_FALSE(bReserveRows(nullptr, 5, kRow));
  // Out of memory: the row is refused and the block left as it was.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse());
  BYTE row[kRow] = {};
  // The block has room for exactly 40 rows, so one more needs new memory; with a smaller count the
  // row would fit and nothing would be refused.
  const WORD full = 40;
  EXPECT_FALSE(bAppendRow(&rows, full, kRow, row));
  EXPECT_EQ(GlobalSize(rows), 40u * kRow);
  win::SetGlobalMemoryLimit(0);
  vFreeBlock(rows);
}

}  // namespace
