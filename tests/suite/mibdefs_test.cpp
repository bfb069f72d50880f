// MIB definitions: the shipped files, lookups by name, OID and label, the
// index layouts the security profiles rely on, and bad entries refused with
// their file and line.
#include "include/mibdefs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/common/oidtext.h"

namespace {

// Checks the definitions loader from three sides: the shipped files, small faulty files written
// for the purpose, and the one set that a process shares. The shipped files are loaded once into a
// static registry that the tests after that just read. A faulty file goes to a registry of its own
// that already holds a good definition, so a failed load can be seen to leave it alone. The last
// test works on environment variables and on the process-wide set. It puts two of the variables
// back, but the set stays loaded.
std::string SourceDir() {
  // Read anew on every call, so a value set while the program runs counts. Without the variable,
  // the path fixed at compile time lets the test run by hand.
  const char* s = std::getenv("CORVAN_SOURCE_DIR");
  return s ? s : CORVAN_SOURCE_FALLBACK;
}

using corvan::test::Oid;

// A fresh directory for definition files, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the name it chose over the X characters, so it needs a buffer of its own that
    // it may change. An empty path_ marks a failure.
    std::string tmpl = (std::filesystem::temp_directory_path() / "mibdefs.XXXXXX").string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string Write(const std::string& name, std::string_view text) const {
    std::string p = path_ + "/" + name;
    // Binary mode keeps the \r\n line ends of the format test as given. The stream is a temporary,
    // so the file is closed and complete before its path is returned.
    std::ofstream(p, std::ios::binary) << text;
    // The full path goes back to the caller because the loader puts it at the front of its error
    // messages, where the tests look for it.
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// SetUpTestSuite runs once, before the first test of the class, so the files are parsed a single
// time. What Load returned is kept in rc_ and error_ for LoadWithoutError to judge. If the load
// failed, the other tests mostly report missing names, so that test is the one to look at first.
class ShippedDefinitions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = mib::MibFiles(SourceDir() + "/mibs");
    rc_ = registry_.Load(files_, &error_);
  }
  // ASSERT macros need a function that returns nothing, so a missing name is reported with
  // EXPECT_NE and an empty object is handed back. The caller then fails on its comparisons and the
  // rest of its table still runs, where a null pointer would end the program.
  static const mib::Object& Get(const char* name) {
    const mib::Object* o = registry_.Find(name);
    EXPECT_NE(o, nullptr) << name;
    static const mib::Object none;
    return o ? *o : none;
  }
  static inline mib::Registry registry_;
  static inline std::vector<std::string> files_;
  static inline std::string error_;
  static inline int rc_ = -1;
};

TEST_F(ShippedDefinitions, LoadWithoutError) {
  // This one is an ASSERT because the lines below index up to files_[5]. They also fix the order:
  // by name, whatever order the directory lists its entries in.
  ASSERT_EQ(files_.size(), 6u);
  EXPECT_TRUE(files_[0].ends_with("/chassis.mib"));
  EXPECT_TRUE(files_[1].ends_with("/q4hub.mib"));
  EXPECT_TRUE(files_[2].ends_with("/q7hub.mib"));
  EXPECT_TRUE(files_[3].ends_with("/simtest.mib"));
  EXPECT_TRUE(files_[4].ends_with("/standard.mib")) << "README.md is no definitions file";
  EXPECT_TRUE(files_[5].ends_with("/switch.mib"));
  EXPECT_EQ(rc_, mib::kOk) << error_;
  EXPECT_EQ(error_, "");
}

TEST_F(ShippedDefinitions, NamesAreCaseSensitive) {
  const mib::Object& o = Get("sysName");
  // An object's OID stops at the object. The .0 that names a scalar's value in a request is an
  // instance and is not part of it.
  EXPECT_EQ(mib::OidToText(o.oid), "1.3.6.1.2.1.1.5");
  EXPECT_EQ(o.kind, mib::Kind::kScalar);
  EXPECT_TRUE(o.Settable());
  EXPECT_EQ(registry_.Find("sysname"), nullptr);
  EXPECT_EQ(registry_.Find("SYSNAME"), nullptr);
  EXPECT_EQ(registry_.Find(""), nullptr);
}

TEST_F(ShippedDefinitions, OidFindsTheObjectItFallsUnderAndItsInstance) {
  // The instance is what remains of the OID behind the object's own. For 1.3.6.1.2.1.2.2.1.10.3,
  // ifInOctets takes everything up to the 10 and leaves 3. A search for the nearest smaller OID is
  // not enough: 1.3.6.1.2.1.1.8.0 sorts just behind sysServices, 1.3.6.1.2.1.1.7, but does not lie
  // under it, so nothing may be found.
  struct Case {
    const char* oid;
    const char* object;  // null: none
    const char* instance;
    const char* why;
  } cases[] = {
      {"1.3.6.1.2.1.1.5.0", "sysName", "0", "a scalar's instance"},
      {"1.3.6.1.2.1.1.5", "sysName", "", "the object itself, no instance"},
      {"1.3.6.1.2.1.1.4.0", "sysContact", "0", "the neighbour below"},
      {"1.3.6.1.2.1.1.7.0", "sysServices", "0", "the last of the group"},
      {"1.3.6.1.2.1.2.2.1.10.3", "ifInOctets", "3", "a column's instance"},
      {"1.3.6.1.2.1.16.6.2.1.4.1.6.2.0.0.10.11.12.6.2.0.0.10.11.13", "matrixSDPkts",
       "1.6.2.0.0.10.11.12.6.2.0.0.10.11.13", "a long instance"},
      {"1.3.6.1.4.1.32473.2.3.2.1.3.3.5", "q7GxpAuthCfgMacAddr", "3.5", "a private column"},
      {"1.3.6.1.2.1.1.8.0", nullptr, "", "between objects: past the last of the system group"},
      {"1.3.6.1.2.1.1.50.0", nullptr, "", "a larger number than any object of the group"},
      {"1.3.6.1.2.1.1", nullptr, "", "a node above objects"},
      {"1.3.6.1.2.1.2.2.1", nullptr, "", "a table's entry"},
      {"1.3.6.1.2.1.2.2.1.23.1", nullptr, "", "a column number past the last column"},
      {"1.3.6.1.2.1.1.5.0", "sysName", "0", "the same again"},
      {"1.3.6.1.2", nullptr, "", "shorter than any object"},
      {"", nullptr, "", "empty"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> oid = Oid(c.oid);
    mib::Registry::OidMatch m = registry_.FindByOid(oid);
    if (!c.object) {
      // The streamed text is evaluated only if the comparison fails, and then m.object is not
      // null, so reading its name here does no harm in the passing case.
      EXPECT_EQ(m.object, nullptr) << c.oid << ": " << c.why << " found " << m.object->name;
      continue;
    }
    // Later lines read through the pointer, so a miss has to end the test here.
    ASSERT_NE(m.object, nullptr) << c.oid << ": " << c.why;
    EXPECT_EQ(m.object->name, c.object) << c.why;
    EXPECT_EQ(mib::OidToText(m.instance), c.instance) << c.why;
  }
}

TEST_F(ShippedDefinitions, LabelsBothWaysAndUnknownLabelsRefused) {
  struct Case {
    const char* object;
    const char* label;
    int value;
  } cases[] = {
      {"ifAdminStatus", "down", 2},
      {"ifType", "ethernet-csmacd", 6},
      {"dot1dTpFdbStatus", "learned", 3},
      {"matrixControlStatus", "createRequest", 2},
      {"q7GxpAuthCfgSecurType", "advanceIntrusEavesProt", 8},
      {"q7GxpAuthCfgAddrLearnMode", "singleMacUserEntry", 3},
      {"q7GxpAuthCfgHardActionMode", "jamHealEavesEn", 7},
      {"q7GxpAuthCfgSoftActionMode", "sendTrapPart", 5},
      {"q7GxpAuthCfgStatus", "delete", 2},
      {"q7GxpNodeAccessCtrlType", "nodeAllow", 1},
      {"q7GxpNodeAccessCtrlType", "nodeNotAllow", 2},
      {"q7GxpCurrentPortSecurStatus", "eavesdropWarning", 6},
      {"q4EnetAuthNodesStatus", "valid", 1},
      {"q4EnetAuthNodesStatus", "invalid", 2},
      {"q4EnetPortAuthStatus", "off", 3},
      {"q4EnetPortAddrLearnMode", "oneShotLearn", 4},
      {"q4EnetBoardAuthAction", "sendTrapPartition", 5},
  };
  for (const Case& c : cases) {
    const mib::Object& o = Get(c.object);
    // The expected value is wrapped in an optional, so an unknown label shows up as a failed
    // comparison. Taking the value out of an empty optional would throw or be undefined.
    EXPECT_EQ(o.LabelValue(c.label), std::optional<std::int32_t>(c.value)) << c.object << " " << c.label;
    EXPECT_EQ(o.LabelName(c.value), c.label) << c.object;
  }
  const mib::Object& admin = Get("ifAdminStatus");
  // A missing label needs an answer apart from the numbers, because a label may have any number,
  // even -1 as other(-1) in the format test further down. The way back, from number to name, can
  // use an empty text for that.
  EXPECT_EQ(admin.LabelValue("sideways"), std::nullopt);
  EXPECT_EQ(admin.LabelValue("Down"), std::nullopt) << "labels are case-sensitive";
  EXPECT_EQ(admin.LabelValue(""), std::nullopt);
  EXPECT_EQ(admin.LabelName(99), "");
  EXPECT_EQ(Get("sysName").LabelValue("up"), std::nullopt) << "an object without labels";
}

// The instance record layouts that the security profiles and the tables
// fill: slot at 4, port at 5, MAC from 6, segment type at 0, segment at 43.
TEST_F(ShippedDefinitions, TablesNameTheirIndexFieldsInTheInstanceRecord) {
  // Type and size describe the field of one index, and offset says where in the instance record it
  // begins.
  struct Part {
    const char* name;
    int type, size, offset;
  };
  // As an example, matrixSDTable has a 4-byte number at 0 to 3, then two 7-byte addresses at 4 to
  // 10 and 11 to 17. In q7GxpNodeAccessTable the order of the indexes is not the order of the
  // bytes: the segment is the second index but lies at 43, behind the MAC address at 6 to 11.
  struct Case {
    const char* table;
    std::vector<Part> parts;
  } cases[] = {
      {"q7GxpAuthCfgTable", {{"q7GxpAuthCfgBrdIndx", 1, 1, 4}, {"q7GxpAuthCfgPortIndx", 1, 1, 5}}},
      {"q7GxpAuthStatusTable", {{"q7GxpAuthStatusBrdIndx", 1, 1, 4}, {"q7GxpAuthStatusPortIndx", 1, 1, 5}}},
      {"q7GxpNodeAccessTable",
       {{"q7GxpNodeAccessSegType", 1, 4, 0},
        {"q7GxpNodeAccessSegment", 1, 1, 43},
        {"q7GxpNodeAccessBrdIndx", 1, 1, 4},
        {"q7GxpNodeAccessPortIndx", 1, 1, 5},
        {"q7GxpNodeAccessMacAddr", 6, 6, 6}}},
      {"q7CmSNodeTable",
       {{"q7CmSNodeIfIndx", 1, 4, 0},
        {"q7CmSNodeBrdIndx", 1, 1, 4},
        {"q7CmSNodePortIndx", 1, 1, 5},
        {"q7CmSNodeMacAddr", 6, 6, 6}}},
      {"q7ChasGrpTable", {{"q7ChasGrpIndx", 1, 4, 0}}},
      {"q4EnetBoardTable", {{"q4EnetBoardSlotIndex", 1, 1, 4}}},
      {"q4EnetPortTable", {{"q4EnetPortSlotIndex", 1, 1, 4}, {"q4EnetPortIndex", 1, 1, 5}}},
      {"q4EnetAuthNodesTable", {{"q4EnetAuthNodesMacAddr", 6, 6, 6}}},
      {"q4EnetShowNodesTable",
       {{"q4EnetShowNodesSlotIndex", 1, 1, 4},
        {"q4EnetShowNodesPortIndex", 1, 1, 5},
        {"q4EnetShowNodesMacAddress", 6, 6, 6}}},
      {"ifTable", {{"ifIndex", 1, 4, 0}}},
      {"dot1dTpFdbTable", {{"dot1dTpFdbAddress", 6, 6, 6}}},
      {"matrixSDTable", {{"matrixSDIndex", 1, 4, 0}, {"matrixSDSourceAddress", 16, 7, 4}, {"matrixSDDestAddress", 16, 7, 11}}},
      {"matrixDSTable", {{"matrixDSIndex", 1, 4, 0}, {"matrixDSDestAddress", 16, 7, 4}, {"matrixDSSourceAddress", 16, 7, 11}}},
  };
  for (const Case& c : cases) {
    const mib::Object& t = Get(c.table);
    ASSERT_EQ(t.kind, mib::Kind::kTable) << c.table;
    // The loop below takes its bounds from the expected parts, so a table with fewer indexes would
    // be read past its end without this ASSERT.
    ASSERT_EQ(t.indexes.size(), c.parts.size()) << c.table;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      const mib::IndexPart& p = t.indexes[i];
      EXPECT_EQ(p.object->name, c.parts[i].name) << c.table;
      // An object has two fields, one for its place in an index and one for its value, and they
      // can differ. q7GxpAuthCfgBrdIndx takes 1 byte as an index here but 4 bytes as a value in
      // the ValueFieldsFollowTheSyntax test.
      EXPECT_EQ(p.object->index, (mib::Field{static_cast<std::uint8_t>(c.parts[i].type),
                                             static_cast<std::uint16_t>(c.parts[i].size), 0}))
          << c.parts[i].name;
      EXPECT_EQ(p.offset, c.parts[i].offset) << c.parts[i].name;
    }
    // Compared by address, not by name: a column must point back at the very table object that
    // lists it, since code that starts from a column reaches the indexes through this pointer.
    for (const mib::Object* col : t.columns) EXPECT_EQ(col->table, &t) << col->name;
  }
  const mib::Object& status = Get("q7GxpAuthCfgStatus");
  EXPECT_EQ(status.table, registry_.Find("q7GxpAuthCfgTable"));
  EXPECT_EQ(mib::OidToText(status.oid), "1.3.6.1.4.1.32473.2.3.2.1.8");
  EXPECT_EQ(Get("ifTable").columns.size(), 22u);
  // The list of columns is expected in column order, so the last one is also the one with the
  // highest number.
  EXPECT_EQ(Get("ifTable").columns.back()->name, "ifSpecific");
}

TEST_F(ShippedDefinitions, ValueFieldsFollowTheSyntax) {
  struct Case {
    const char* object;
    int type, size;
  } cases[] = {
      {"sysName", 17, 260},        {"sysDescr", 17, 260},     {"etherStatsOwner", 17, 132},
      {"ifIndex", 1, 4},           {"ifInOctets", 9, 4},      {"ifSpeed", 10, 4},
      {"sysUpTime", 11, 4},        {"sysObjectID", 8, 130},   {"q7ChasType", 8, 130},
      {"ifPhysAddress", 6, 6},     {"q7GxpAuthCfgMacAddr", 6, 6}, {"matrixSDSourceAddress", 16, 10},
      {"q7GxpAuthCfgBrdIndx", 1, 4},
  };
  // Text and address values get more room than their longest content: sysName has up to 255
  // characters in a field of 260 bytes, and a 6-byte matrix address has 10. The plain numbers take
  // 4 bytes and differ in their type alone, such as 9 for ifInOctets and 10 for ifSpeed.
  for (const Case& c : cases)
    EXPECT_EQ(Get(c.object).value, (mib::Field{static_cast<std::uint8_t>(c.type), static_cast<std::uint16_t>(c.size), 0}))
        << c.object;
}

TEST_F(ShippedDefinitions, NoSettableDisplayStringSendsANul) {
  // Counts the objects that were really checked. Without it, a registry that failed to load, or a
  // change that made no string settable, would let the loop pass having tested nothing.
  int settable = 0;
  for (const auto& o : registry_.objects()) {
    if (o->syntax != mib::Syntax::kDisplayString || !o->Settable()) continue;
    ++settable;
    // These types carry the length of the text with them. Any other type has to name a separate
    // length, or a set request would send the bytes behind the text along with it.
    bool counted = o->value.type == 16 || o->value.type == 17 || o->value.type == 20;
    // The type is a one-byte integer, which a stream would print as a character, hence the int.
    EXPECT_TRUE(counted || o->value.length != 0) << o->name << " type " << int(o->value.type);
  }
  EXPECT_GE(settable, 5);  // sysContact, sysName, sysLocation and the RMON owners
}

// Every switch object that the object sets of lvgil.ini name, with its OID
// under the switch branch and its kind.
TEST_F(ShippedDefinitions, EverySwitchObjectOfTheObjectSetsIsDefined) {
  // A column's OID is the table's, then 1 for the entry, then the column number. swTopoIpAddr is
  // column 4 of 1.3.6.1.4.1.32473.1.2.1, which gives 1.3.6.1.4.1.32473.1.2.1.1.4. The tables list
  // just the columns in use, so the numbers may have gaps.
  struct Case {
    const char* name;
    const char* oid;
    mib::Kind kind;
  } cases[] = {
      {"swMib", "1.3.6.1.4.1.32473.1.2", mib::Kind::kNode},
      // [TOPOLOGY]
      {"swTopoTable", "1.3.6.1.4.1.32473.1.2.1", mib::Kind::kTable},
      {"swTopoSlot", "1.3.6.1.4.1.32473.1.2.1.1.1", mib::Kind::kColumn},
      {"swTopoPort", "1.3.6.1.4.1.32473.1.2.1.1.2", mib::Kind::kColumn},
      {"swTopoIpAddr", "1.3.6.1.4.1.32473.1.2.1.1.4", mib::Kind::kColumn},
      {"swTopoMacAddr", "1.3.6.1.4.1.32473.1.2.1.1.5", mib::Kind::kColumn},
      {"swTopoLocalSeg", "1.3.6.1.4.1.32473.1.2.1.1.6", mib::Kind::kColumn},
      {"swTopoSegId", "1.3.6.1.4.1.32473.1.2.1.1.7", mib::Kind::kColumn},
      {"swTopoIfIpAddr", "1.3.6.1.4.1.32473.1.2.1.1.8", mib::Kind::kColumn},
      // [TOPOBASE]
      {"swTopoBaseTable", "1.3.6.1.4.1.32473.1.2.2", mib::Kind::kTable},
      {"swTopoBaseSlot", "1.3.6.1.4.1.32473.1.2.2.1.1", mib::Kind::kColumn},
      {"swTopoBasePort", "1.3.6.1.4.1.32473.1.2.2.1.2", mib::Kind::kColumn},
      {"swTopoBaseIpAddr", "1.3.6.1.4.1.32473.1.2.2.1.4", mib::Kind::kColumn},
      {"swTopoBaseMacAddr", "1.3.6.1.4.1.32473.1.2.2.1.5", mib::Kind::kColumn},
      {"swTopoBaseLocalSeg", "1.3.6.1.4.1.32473.1.2.2.1.6", mib::Kind::kColumn},
      {"swTopoBaseSegId", "1.3.6.1.4.1.32473.1.2.2.1.7", mib::Kind::kColumn},
      {"swTopoBaseIfIpAddr", "1.3.6.1.4.1.32473.1.2.2.1.8", mib::Kind::kColumn},
      // [PORTCFG]
      {"swPortCfgTable", "1.3.6.1.4.1.32473.1.2.3", mib::Kind::kTable},
      {"swPortCfgSlot", "1.3.6.1.4.1.32473.1.2.3.1.1", mib::Kind::kColumn},
      {"swPortCfgPort", "1.3.6.1.4.1.32473.1.2.3.1.2", mib::Kind::kColumn},
      {"swPortCfgDomainId", "1.3.6.1.4.1.32473.1.2.3.1.3", mib::Kind::kColumn},
      {"swPortCfgPart", "1.3.6.1.4.1.32473.1.2.3.1.4", mib::Kind::kColumn},
      {"swPortCfgLinkStatus", "1.3.6.1.4.1.32473.1.2.3.1.5", mib::Kind::kColumn},
      {"swPortCfgMedia", "1.3.6.1.4.1.32473.1.2.3.1.6", mib::Kind::kColumn},
      {"swPortCfgLink", "1.3.6.1.4.1.32473.1.2.3.1.7", mib::Kind::kColumn},
      {"swPortCfgSpeed", "1.3.6.1.4.1.32473.1.2.3.1.8", mib::Kind::kColumn},
      // [SHOWNODES]
      {"swShowNodesTable", "1.3.6.1.4.1.32473.1.2.4", mib::Kind::kTable},
      {"swShowNodesMacAddr", "1.3.6.1.4.1.32473.1.2.4.1.1", mib::Kind::kColumn},
      {"swShowNodesSlot", "1.3.6.1.4.1.32473.1.2.4.1.2", mib::Kind::kColumn},
      {"swShowNodesPort", "1.3.6.1.4.1.32473.1.2.4.1.3", mib::Kind::kColumn},
      {"swShowNodesStatus", "1.3.6.1.4.1.32473.1.2.4.1.4", mib::Kind::kColumn},
      {"swShowNodesDce", "1.3.6.1.4.1.32473.1.2.4.1.5", mib::Kind::kColumn},
      {"swShowNodesVendorType", "1.3.6.1.4.1.32473.1.2.4.1.6", mib::Kind::kColumn},
      {"swShowNodesAuthStatus", "1.3.6.1.4.1.32473.1.2.4.1.7", mib::Kind::kColumn},
      // [DOMAINCHG]
      {"swDomainTable", "1.3.6.1.4.1.32473.1.2.5", mib::Kind::kTable},
      {"swDomainId", "1.3.6.1.4.1.32473.1.2.5.1.1", mib::Kind::kColumn},
      {"swDomainConfChngs", "1.3.6.1.4.1.32473.1.2.5.1.2", mib::Kind::kColumn},
      {"swDomainConfLstChng", "1.3.6.1.4.1.32473.1.2.5.1.3", mib::Kind::kColumn},
      // [TRUNKLIST]
      {"swTrunkTable", "1.3.6.1.4.1.32473.1.2.6", mib::Kind::kTable},
      {"swTrunkFromLsId", "1.3.6.1.4.1.32473.1.2.6.1.2", mib::Kind::kColumn},
      {"swTrunkFromSlot", "1.3.6.1.4.1.32473.1.2.6.1.3", mib::Kind::kColumn},
      {"swTrunkFromPort", "1.3.6.1.4.1.32473.1.2.6.1.4", mib::Kind::kColumn},
      {"swTrunkToLsId", "1.3.6.1.4.1.32473.1.2.6.1.5", mib::Kind::kColumn},
      {"swTrunkToSlot", "1.3.6.1.4.1.32473.1.2.6.1.6", mib::Kind::kColumn},
      {"swTrunkToPort", "1.3.6.1.4.1.32473.1.2.6.1.7", mib::Kind::kColumn},
      {"swTrunkState", "1.3.6.1.4.1.32473.1.2.6.1.8", mib::Kind::kColumn},
      // [MATRIXSTATUS]: the standard matrix control entry
      {"matrixControlStatus", "1.3.6.1.2.1.16.6.1.1.6", mib::Kind::kColumn},
      // [MATRIXSDBULK]
      {"swMatrixBulkTable", "1.3.6.1.4.1.32473.1.2.7", mib::Kind::kTable},
      {"swMatrixBulkData", "1.3.6.1.4.1.32473.1.2.7.1.3", mib::Kind::kColumn},
  };
  for (const Case& c : cases) {
    const mib::Object* o = registry_.Find(c.name);
    // The loop stops at the first name that is missing, since the checks below go through the
    // pointer.
    ASSERT_NE(o, nullptr) << c.name << " is not defined";
    EXPECT_EQ(o->kind, c.kind) << c.name;
    EXPECT_EQ(mib::OidToText(o->oid), c.oid) << c.name;
  }
  // Slot and port are the instance record's bytes 4 and 5, as in the hub
  // tables; the bulk value holds a page of up to 42 24-byte records.
  const mib::Object& topo = Get("swTopoTable");
  ASSERT_EQ(topo.indexes.size(), 3u);
  EXPECT_EQ(topo.indexes[0].offset, 4u);
  EXPECT_EQ(topo.indexes[1].offset, 5u);
  // The third index lies at the front of the record, before the other two. An offset therefore
  // cannot be worked out from the position in the list.
  EXPECT_EQ(topo.indexes[2].offset, 0u);
  EXPECT_EQ(Get("swTopoIpAddr").value, (mib::Field{5, 11, 0}));
  EXPECT_EQ(Get("swTrunkFromLsId").value, (mib::Field{3, 8, 0}));
  // 42 records of 24 bytes are 1008, and with the 4 bytes on top the field has 1012. A change to
  // the size of a page or of a record has to be made here as well as in the definitions file.
  EXPECT_EQ(Get("swMatrixBulkData").value, (mib::Field{16, 42 * 24 + 4, 0}));
}

// Every q7 and q4 object name that the programs ask for.
TEST_F(ShippedDefinitions, EveryHubObjectTheProgramsNameIsDefined) {
  // Names that the programs ask for at run time, so a renamed or dropped definition would
  // otherwise not show until a program looked it up.
  struct Case {
    const char* name;
    mib::Kind kind;
  } cases[] = {
      {"q4ChassisBkplType", mib::Kind::kScalar},         {"q4ChassisType", mib::Kind::kScalar},
      {"q4EnetAuthNodesMacAddr", mib::Kind::kColumn},    {"q4EnetAuthNodesPortIndex", mib::Kind::kColumn},
      {"q4EnetAuthNodesSlotIndex", mib::Kind::kColumn},  {"q4EnetAuthNodesStatus", mib::Kind::kColumn},
      {"q4EnetBoardAuthAction", mib::Kind::kColumn},     {"q4EnetBoardAuthStatus", mib::Kind::kColumn},
      {"q4EnetPortAddrLearnMode", mib::Kind::kColumn},   {"q4EnetPortAuthAction", mib::Kind::kColumn},
      {"q4EnetPortAuthStatus", mib::Kind::kColumn},      {"q4EnetPortTxSecurity", mib::Kind::kColumn},
      {"q4EnetShowNodesMacAddress", mib::Kind::kColumn}, {"q4EnetShowNodesPortIndex", mib::Kind::kColumn},
      {"q4EnetShowNodesSlotIndex", mib::Kind::kColumn},  {"q4TrVuzAuthStatus", mib::Kind::kColumn},
      {"q7ChasGrpEncodeFactor", mib::Kind::kColumn},     {"q7ChasGrpIndx", mib::Kind::kColumn},
      {"q7ChasType", mib::Kind::kScalar},                {"q7CmSNodeBrdIndx", mib::Kind::kColumn},
      {"q7CmSNodeIfIndx", mib::Kind::kColumn},           {"q7CmSNodeMacAddr", mib::Kind::kColumn},
      {"q7CmSNodePortIndx", mib::Kind::kColumn},         {"q7GxpAuthCfgAddrLearnMode", mib::Kind::kColumn},
      {"q7GxpAuthCfgHardActionMode", mib::Kind::kColumn}, {"q7GxpAuthCfgMacAddr", mib::Kind::kColumn},
      {"q7GxpAuthCfgSecurType", mib::Kind::kColumn},     {"q7GxpAuthCfgSoftActionMode", mib::Kind::kColumn},
      {"q7GxpAuthCfgStatus", mib::Kind::kColumn},        {"q7GxpAuthCtlPartTime", mib::Kind::kScalar},
      {"q7GxpAuthStatusBrdIndx", mib::Kind::kColumn},    {"q7GxpAuthStatusPortIndx", mib::Kind::kColumn},
      {"q7GxpCurrentAuthMacAddr", mib::Kind::kColumn},   {"q7GxpCurrentPortSecurStatus", mib::Kind::kColumn},
      {"q7GxpCurrentPortSecurType", mib::Kind::kColumn}, {"q7GxpCurrentStatusAddrLearn", mib::Kind::kColumn},
      {"q7GxpCurrentStatusHardAction", mib::Kind::kColumn}, {"q7GxpCurrentStatusSoftAction", mib::Kind::kColumn},
      {"q7GxpNodeAccessCtrlType", mib::Kind::kColumn},   {"q7GxpNodeAccessStatus", mib::Kind::kColumn},
      {"q7GxpStatusCollectTimeStamp", mib::Kind::kColumn},
  };
  const std::vector<std::uint32_t> enterprise = Oid("1.3.6.1.4.1.32473");
  for (const Case& c : cases) {
    const mib::Object* o = registry_.Find(c.name);
    ASSERT_NE(o, nullptr) << c.name << " is not defined";
    EXPECT_EQ(o->kind, c.kind) << c.name;
    // The branch has 7 numbers, so at least 9 are required here. That makes it valid for
    // std::equal to read the first 7 and for the line below to read the one at position 7.
    ASSERT_GT(o->oid.size(), enterprise.size() + 1) << c.name;
    EXPECT_TRUE(std::equal(enterprise.begin(), enterprise.end(), o->oid.begin())) << c.name;
    // The second character of the name tells the family: q7ChasType has '7' there and must lie
    // under 2, q4ChassisType has '4' and must lie under 3.
    EXPECT_EQ(o->oid[enterprise.size()], c.name[1] == '7' ? 2u : 3u) << c.name << ": q7 under .2, q4 under .3";
  }
  // The q4 chassis group's OID keys the enumeration texts: ten numbers.
  EXPECT_EQ(Get("q4ChassisGrp").oid.size(), 10u);
}

struct BadCase {
  const char* why;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  // An index into files, counted from 0. It is 1 in the cases where the second file repeats
  // something from the first.
  int file;                                                // which file the error names
  int line;
  // A part of the message, not the whole of it, so that a case can leave out paths that are known
  // only when it runs.
  const char* says;
};

class BadDefinitions : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadDefinitions, FailWithTheFileAndLineNamed) {
  const BadCase& c = GetParam();
  ScratchDir dir;
  std::vector<std::string> paths;
  // Written and later loaded in the order of the case, so that c.file picks the right path and a
  // second file meets the definitions of the first.
  for (auto& [name, text] : c.files) paths.push_back(dir.Write(name, text));
  mib::Registry r;
  ASSERT_EQ(r.Load({dir.Write("keep.mib", "scalar keepMe 1.3.9.1 INTEGER read-only\n")}, nullptr), mib::kOk);
  std::string error;
  EXPECT_EQ(r.Load(paths, &error), mib::kBadEntry) << c.why;
  std::string where = paths[c.file] + ":" + std::to_string(c.line) + ": ";
  EXPECT_TRUE(error.starts_with(where)) << c.why << "\n  error: " << error << "\n  wanted: " << where;
  EXPECT_NE(error.find(c.says), std::string::npos) << c.why << "\n  error: " << error;
  EXPECT_NE(r.Find("keepMe"), nullptr) << "a failed load leaves the definitions as they were";
  // Nothing of the refused files may remain, not even entries that were correct. In the "duplicate
  // OID" case, a in the first file has no fault and still must not be found.
  EXPECT_EQ(r.Find("a"), nullptr);
}

const char kTable[] =
    "table  tT 1.3.9.2 index tIdx\n"
    "column tIdx tT 1 INTEGER read-only\n";

// Some cases hold two faults and so fix the order of the checks. "a two-word syntax ends a column"
// names a table that does not exist, yet the incomplete entry is reported first. "table without
// columns" is also indexed by a scalar, and the lack of columns wins, which is why "table indexed
// by a scalar" has to give its table a column. For the limits, 70000 is above 65535, the largest
// 16-bit number, and an index at 50 has just bytes 50 and 51 left in a record of 52.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadDefinitions,
    ::testing::Values(
        BadCase{"duplicate name in one file",
                {{"a.mib", "scalar a 1.3.9.1 INTEGER read-only\n# note\nscalar a 1.3.9.2 INTEGER read-only\n"}}, 0, 3,
                "duplicate name a (first defined at "},
        BadCase{"duplicate name in a second file",
                {{"a.mib", "\nscalar a 1.3.9.1 INTEGER read-only\n"}, {"b.mib", "scalar a 1.3.9.2 INTEGER read-only\n"}},
                1, 1, "a.mib:2)"},
        BadCase{"OID with a word inside", {{"a.mib", "scalar a 1.3.x.1 INTEGER read-only\n"}}, 0, 1, "bad OID '1.3.x.1'"},
        BadCase{"OID with an empty part", {{"a.mib", "scalar a 1..3 INTEGER read-only\n"}}, 0, 1, "empty sub-identifier"},
        BadCase{"OID with a leading zero", {{"a.mib", "scalar a 1.3.06 INTEGER read-only\n"}}, 0, 1, "leading zero"},
        BadCase{"OID with a number too large for a template",
                {{"a.mib", "scalar a 1.3.6.70000 INTEGER read-only\n"}}, 0, 1, "does not fit 16 bits"},
        BadCase{"OID off the tree", {{"a.mib", "scalar a 3.1 INTEGER read-only\n"}}, 0, 1, "bad OID '3.1'"},
        BadCase{"OID of one number", {{"a.mib", "scalar a 1 INTEGER read-only\n"}}, 0, 1, "fewer than two"},
        BadCase{"OID under an unknown node", {{"a.mib", "scalar a nowhere.1 INTEGER read-only\n"}}, 0, 1,
                "unknown node 'nowhere'"},
        BadCase{"OID under a scalar's name",
                {{"a.mib", "scalar b 1.3.9.1 INTEGER read-only\nscalar a b.1 INTEGER read-only\n"}}, 0, 2,
                "'b' is a scalar, not a node"},
        BadCase{"unknown syntax", {{"a.mib", "node n 1.3.9\nscalar a n.1 Integer read-only\n"}}, 0, 2,
                "unknown syntax 'Integer'"},
        BadCase{"unknown syntax with a size", {{"a.mib", "scalar a 1.3.9.1 DisplayStrin(0..9) read-only\n"}}, 0, 1,
                "unknown syntax 'DisplayStrin'"},
        BadCase{"DisplayString longer than 255", {{"a.mib", "scalar a 1.3.9.1 DisplayString(0..300) read-only\n"}}, 0,
                1, "bad size"},
        BadCase{"size on a MacAddress", {{"a.mib", "scalar a 1.3.9.1 MacAddress(6) read-only\n"}}, 0, 1,
                "takes no size"},
        BadCase{"unknown access", {{"a.mib", "scalar a 1.3.9.1 INTEGER readonly\n"}}, 0, 1, "unknown access 'readonly'"},
        BadCase{"unknown entry kind", {{"a.mib", "\n\ncolum a tT 1 INTEGER read-only\n"}}, 0, 3, "unknown entry 'colum'"},
        BadCase{"column of an unknown table", {{"a.mib", "column a tX 1 INTEGER read-only\n"}}, 0, 1,
                "unknown table 'tX'"},
        BadCase{"column of a scalar",
                {{"a.mib", "scalar s 1.3.9.1 INTEGER read-only\ncolumn a s 1 INTEGER read-only\n"}}, 0, 2,
                "'s' is a scalar, not a table"},
        BadCase{"table with an unknown index object",
                {{"a.mib", "\ntable tT 1.3.9.2 index tIdx tNone\ncolumn tIdx tT 1 INTEGER read-only\n"}}, 0, 2,
                "unknown index object 'tNone'"},
        BadCase{"table indexed by a scalar",
                {{"a.mib", "scalar s 1.3.9.1 INTEGER read-only\ntable tT 1.3.9.2 index s\ncolumn c tT 1 INTEGER read-only\n"}},
                0, 2, "is a scalar, not a column"},
        BadCase{"table indexed by an OBJECT IDENTIFIER",
                {{"a.mib", "table tT 1.3.9.2 index c\ncolumn c tT 1 OBJECT IDENTIFIER read-only\n"}}, 0, 1,
                "cannot index"},
        BadCase{"index fields that overlap",
                {{"a.mib", "table tT 1.3.9.2 index a@4 b@4\ncolumn a tT 1 INTEGER read-only\ncolumn b tT 2 INTEGER read-only\n"}},
                0, 1, "overlap"},
        BadCase{"index field past the instance record",
                {{"a.mib", "table tT 1.3.9.2 index a@50\ncolumn a tT 1 INTEGER read-only\n"}}, 0, 1,
                "does not fit the 52-byte instance record"},
        BadCase{"table without columns", {{"a.mib", "scalar s 1.3.9.1 INTEGER read-only\ntable tT 1.3.9.2 index s\n"}},
                0, 2, "has no columns"},
        BadCase{"label number given twice",
                {{"a.mib", "scalar a 1.3.9.1 INTEGER read-write\n    labels valid(1) invalid(2)\n    other(2)\n"}}, 0, 3,
                "label number 2 given twice (invalid and other)"},
        BadCase{"label name given twice", {{"a.mib", "scalar a 1.3.9.1 INTEGER read-write labels on(1) on(2)\n"}}, 0, 1,
                "label 'on' given twice"},
        BadCase{"labels on a string", {{"a.mib", "scalar a 1.3.9.1 DisplayString read-write\n  labels on(1)\n"}}, 0, 2,
                "labels need an INTEGER"},
        BadCase{"label outside the range", {{"a.mib", "scalar a 1.3.9.1 INTEGER(1..4) read-write labels big(5)\n"}}, 0,
                1, "outside the range"},
        BadCase{"settable DisplayString sent with its NUL",
                {{"a.mib", "scalar a 1.3.9.1 DisplayString(0..31) read-write value 4/32\n"}}, 0, 1, "sends a NUL"},
        BadCase{"settable DisplayString padded to its field",
                {{"a.mib", "scalar a 1.3.9.1 DisplayString(0..31) read-write\n    value 3/31\n"}}, 0, 2,
                "needs a counted field"},
        BadCase{"value field of the wrong tag", {{"a.mib", "scalar a 1.3.9.1 Counter read-only value 1/4\n"}}, 0, 1,
                "does not carry Counter values"},
        BadCase{"integer field of 3 bytes", {{"a.mib", "scalar a 1.3.9.1 INTEGER read-only value 1/3\n"}}, 0, 1,
                "1, 2 or 4 bytes"},
        BadCase{"unknown option", {{"a.mib", "scalar a 1.3.9.1 INTEGER read-only units seconds\n"}}, 0, 1,
                "unexpected 'units'"},
        BadCase{"duplicate OID",
                {{"a.mib", "scalar a 1.3.9.1 INTEGER read-only\n"}, {"b.mib", "\n\nscalar b 1.3.9.1 INTEGER read-only\n"}},
                1, 3, "duplicate OID 1.3.9.1 (already a at "},
        BadCase{"column number given twice",
                {{"a.mib", std::string(kTable) + "column tDup tT 1 INTEGER read-only\n"}}, 0, 3,
                "duplicate OID 1.3.9.2.1.1"},
        BadCase{"scalar on a table's entry",
                {{"a.mib", std::string(kTable) + "scalar e 1.3.9.2.1 INTEGER read-only\n"}}, 0, 3,
                "already tT's entry"},
        BadCase{"object under a scalar",
                {{"a.mib", "scalar a 1.3.9.1 INTEGER read-only\nscalar b 1.3.9.1.4 INTEGER read-only\n"}}, 0, 2,
                "lies under the scalar a"},
        BadCase{"continuation with nothing above", {{"a.mib", "# top\n  labels on(1)\n"}}, 0, 2, "continuation line"},
        BadCase{"a two-word syntax with its size ends the entry",
                {{"a.mib", "scalar a 1.3.9.1 OCTET STRING(SIZE(0..255))\n"}}, 0, 1, "incomplete entry"},
        BadCase{"a two-word syntax ends the entry", {{"a.mib", "scalar a 1.3.9.1 OBJECT IDENTIFIER\n"}}, 0, 1,
                "incomplete entry"},
        BadCase{"a two-word syntax ends a column", {{"a.mib", "column c tT 1 OCTET STRING\n"}}, 0, 1,
                "incomplete entry"},
        BadCase{"name too long",
                {{"a.mib", "scalar aVeryLongObjectNameThatDoesNotFitTheRecord 1.3.9.1 INTEGER read-only\n"}}, 0, 1,
                "bad name"}),
    // Each case is named after its why ("duplicate name in one file":
    // DuplicateNameInOneFile), so that a run can pick it out by name.
    [](const ::testing::TestParamInfo<BadCase>& c) {
      // The test framework accepts letters, digits and underscores in these names and wants them
      // unique, so two cases must not differ in punctuation or blanks alone.
      std::string name;
      bool start = true;
      for (const char* p = c.param.why; *p; ++p) {
        // isalnum and toupper are undefined for negative values, which a plain char may hold,
        // hence the cast.
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (!std::isalnum(ch)) {
          // Whatever is not a letter or digit is dropped and starts a new word, the apostrophe
          // too: "OID under a scalar's name" becomes OIDUnderAScalarSName.
          start = true;
          continue;
        }
        // Letters inside a word keep their case, so OID and NUL stay readable. A digit at the
        // start of a word passes through toupper unchanged.
        name += start ? static_cast<char>(std::toupper(ch)) : static_cast<char>(ch);
        start = false;
      }
      return name;
    });

TEST(MibDefinitions, AMissingFileIsAFileError) {
  ScratchDir dir;
  mib::Registry r;
  std::string error;
  // A file that cannot be opened has a code of its own, apart from kBadEntry for a faulty one, and
  // its message has no line number because no line was read.
  EXPECT_EQ(r.Load({dir.path() + "/none.mib"}, &error), mib::kFileError);
  EXPECT_EQ(error, dir.path() + "/none.mib: no such file");
}

// Comments, continuation lines, commas, CRLF line ends, names under nodes,
// explicit fields and a foreign index all read as written.
TEST(MibDefinitions, ReadsTheWholeFormat) {
  ScratchDir dir;
  // Two entries here span several lines. The index list of tT goes on in the next line and names
  // tForeign, a column defined only at the end of the file, so index names can be resolved only
  // after everything has been read. The label list of tMode goes on after a trailing comma.
  std::string path = dir.Write("ok.mib",
                               "# a test tree\r\n"
                               "node   tRoot  1.3.6.1.4.1.32473.9   # trailing comment\r\n"
                               "node   tSub   tRoot.2\r\n"
                               "scalar tText  tSub.1  DisplayString (0..31)  read-write value 3/31/1\r\n"
                               "scalar tOct   tSub.2  OCTET STRING(8)  read-only\r\n"
                               "scalar tOpq   tSub.3  Opaque(0..16)    read-only\r\n"
                               "table  tT     tRoot.3 index tSlot@4\r\n"
                               "           tForeign\r\n"
                               "column tSlot  tT 1  INTEGER(0..255)  read-only  index 1/1\r\n"
                               "column tMode  tT 2  INTEGER  read-write\r\n"
                               "    labels on(1), off(2),\r\n"
                               "           other(-1)\r\n"
                               "table  tF     tRoot.4 index tForeign\r\n"
                               "column tForeign tF 1 IpAddress read-only\r\n");
  mib::Registry r;
  std::string error;
  ASSERT_EQ(r.Load({path}, &error), mib::kOk) << error;
  const mib::Object* text = r.Find("tText");
  ASSERT_NE(text, nullptr);
  // Names are resolved step by step: tRoot ends in 9, tSub is tRoot.2 and so ends in 9.2, and
  // tText adds its 1.
  EXPECT_EQ(mib::OidToText(text->oid), "1.3.6.1.4.1.32473.9.2.1");
  // The three numbers of value 3/31/1 arrive in that order. The last one makes the field
  // acceptable for a settable string: one of the bad cases has the same syntax with 3/31 and is
  // refused.
  EXPECT_EQ(text->value, (mib::Field{3, 31, 1}));
  EXPECT_EQ(text->max_size, 31u);
  EXPECT_EQ(r.Find("tOct")->value, (mib::Field{3, 8, 0}));
  // With a fixed size of 8, the index and the value come out as the same 8-byte field, with no
  // extra room.
  EXPECT_EQ(r.Find("tOct")->index, (mib::Field{3, 8, 0}));
  // An Opaque of up to 16 bytes gets a field of 20, four more than its longest content, unlike the
  // fixed OCTET STRING above.
  EXPECT_EQ(r.Find("tOpq")->value, (mib::Field{15, 20, 0}));
  const mib::Object* t = r.Find("tT");
  ASSERT_EQ(t->indexes.size(), 2u);
  EXPECT_EQ(t->indexes[0].offset, 4);
  EXPECT_EQ(t->indexes[1].object->name, "tForeign");
  // Index tSlot is 1 byte at 4, so the next index without an offset of its own begins at 4 + 1 =
  // 5.
  EXPECT_EQ(t->indexes[1].offset, 5) << "follows the index before it";
  EXPECT_EQ(t->indexes[1].object->index, (mib::Field{5, 11, 0}));
  const mib::Object* mode = r.Find("tMode");
  ASSERT_EQ(mode->labels.size(), 3u);
  EXPECT_EQ(mode->LabelValue("other"), -1);
  EXPECT_EQ(mode->line, 10);
  EXPECT_EQ(mib::OidToText(mode->oid), "1.3.6.1.4.1.32473.9.3.1.2");
  EXPECT_EQ(r.FindByOid(Oid("1.3.6.1.4.1.32473.9.4.1.1.10.0.0.1")).object, r.Find("tForeign"));
}

// One process, one set of definitions; MibsDir takes the setting, then the
// suite directory, then the source tree.
TEST(MibDefinitions, ProcessLoadsOnceAndFindsTheShippedDirectory) {
  ScratchDir suite;
  // The values are copied into strings because later calls of setenv and unsetenv may invalidate
  // what getenv returned. A variable that was set but empty counts as unset here and is removed at
  // the end.
  std::string old_suite = std::getenv("CORVAN_DIR") ? std::getenv("CORVAN_DIR") : "";
  std::string old_mibs = std::getenv("CORVAN_MIBS_DIR") ? std::getenv("CORVAN_MIBS_DIR") : "";
  setenv("CORVAN_DIR", suite.path().c_str(), 1);
  // Sets the value that SourceDir returns already, so the fallback of MibsDir is fixed and other
  // tests still find the same files.
  setenv("CORVAN_SOURCE_DIR", SourceDir().c_str(), 1);
  unsetenv("CORVAN_MIBS_DIR");
  // The suite directory exists by now but has no mibs directory in it, so the search goes on to
  // the source tree.
  EXPECT_EQ(mib::MibsDir(), SourceDir() + "/mibs");
  // An empty directory is enough to be chosen: MibsDir looks for the directory and does not ask
  // whether it holds definition files.
  std::filesystem::create_directory(suite.path() + "/mibs");
  EXPECT_EQ(mib::MibsDir(), suite.path() + "/mibs");
  setenv("CORVAN_MIBS_DIR", "/elsewhere/mibs", 1);
  // The setting is taken as it stands, although no such directory exists. A wrong setting thus
  // leads to an error that names it and not to a silent use of the shipped files.
  EXPECT_EQ(mib::MibsDir(), "/elsewhere/mibs");
  std::string error;
  // This needs a process whose definitions are not loaded yet: once they are, the same call
  // returns kOk, as at the end of this test. Another test in this program that loads them first
  // would break it.
  EXPECT_EQ(mib::LoadShippedDefinitions(&error), mib::kFileError);
  EXPECT_EQ(error, "/elsewhere/mibs: no *.mib files");
  setenv("CORVAN_MIBS_DIR", (SourceDir() + "/mibs").c_str(), 1);

  // The failed attempt above does not count as the one load, so a process can try again after its
  // setting is corrected.
  EXPECT_EQ(mib::LoadShippedDefinitions(&error), mib::kOk) << error;
  ASSERT_NE(mib::Definitions().Find("sysName"), nullptr);
  // The two loaders treat a second call differently. LoadDefinitions is given files and has to say
  // that it did not take them. LoadShippedDefinitions reports success, because what the caller
  // wanted is in place, so several parts of a program can call it without agreeing who comes
  // first.
  EXPECT_EQ(mib::LoadDefinitions({}, &error), mib::kAlreadyLoaded);
  EXPECT_NE(mib::Definitions().Find("sysName"), nullptr) << "a second load changes nothing";
  EXPECT_EQ(mib::LoadShippedDefinitions(&error), mib::kOk);

  // The scratch directory is removed when the test returns, so CORVAN_DIR must not go on pointing
  // at it for tests that run later in the same process.
  if (old_suite.empty()) unsetenv("CORVAN_DIR"); else setenv("CORVAN_DIR", old_suite.c_str(), 1);
  if (old_mibs.empty()) unsetenv("CORVAN_MIBS_DIR"); else setenv("CORVAN_MIBS_DIR", old_mibs.c_str(), 1);
}

}  // namespace
