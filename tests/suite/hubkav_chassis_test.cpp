// HUBKAV's chassis records on a real PLENOR store: the seeds of the suite
// directory's concdb.ini, boards by chassis with the "*" fallback, board
// types, the lock, and what the plenor tool's chassis commands change.
#include "include/hubkav.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "include/lexbank.h"
#include "include/plenor.h"
#include "platform/snmpv1/asn1.h"
#include "tests/common/child.h"
#include "tests/common/tempsuite.h"

namespace {

// Looks boards up in a store seeded from the shipped concdb.ini, in a suite directory made afresh
// for the test. The two static helpers build the inputs, a board description and a chassis
// descriptor. iGetConcRecord turns them into a board type, which iGetConcBoardType then explains
// without needing a handle. The second test changes the same tables through the plenor tool in
// child processes and reads the change back through the library, so an edit counts only once it
// has reached the store. Handles opened along the way must be closed by the end of the test.
class Chassis : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("hubkav-XXXXXX"));
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("concdb.ini"));
  }
  void TearDown() override { EXPECT_EQ(hubkav::OpenHandles(), 0u); }
  // A board description with the type key at byte 24.
  static void Description(WORD key, BYTE* out) {
    // Zeroing the rest leaves the key as the one thing that tells two descriptions apart. Key
    // 0x4201 is stored as 01 at byte 24 and 42 at byte 25.
    std::memset(out, 0, 80);
    le::wr16(out, 24, key);
  }
  static void Chassis_(const char* oid, BYTE* descriptor) {
    snmp::Oid o;
    ASSERT_TRUE(snmp::ParseOid(oid, &o));
    lexbank::OidToDescriptor(o.data(), o.size(), descriptor);
  }
  corvan::test::TempSuite suite_;
};

TEST_F(Chassis, BoardsByChassisAndKeyAndTheirTypes) {
  const DWORD db = dwOpenConcDb();
  ASSERT_NE(db, 0u);
  ASSERT_TRUE(bLockConcDb(db));
  EXPECT_FALSE(bLockConcDb(db)) << "locked already";
  BYTE q4[LB_DESCRIPTOR_SIZE], other[LB_DESCRIPTOR_SIZE], desc[80], rec[HK_CONC_RECORD_SIZE];
  // The two descriptors differ in one sub-identifier near the end, 8 against 9, so a lookup that
  // stopped at the common prefix would give the other chassis this one's board.
  Chassis_("1.3.6.1.4.1.32473.3.1.1.8.2", q4);
  Chassis_("1.3.6.1.4.1.32473.3.1.1.9.2", other);
  struct Case {
    const BYTE* chassis;
    WORD key;
    int result;
    int type;
  };
  const Case cases[] = {
      {q4, 0x4201, 0, 21},    // the chassis' own board
      {other, 0x4201, 1, 0},  // another q4 chassis: not listed
      {q4, 0x7201, 0, 11},    // a board of any chassis
      {other, 0x7202, 0, 12},
      {q4, 0x72EE, 1, 0},     // a board type key the database does not know
  };
  for (const auto& c : cases) {
    Description(c.key, desc);
    // The fill keeps the type of the case before from passing for this one: a lookup that returned
    // 0 without writing would leave 0xEE, which no case expects.
    std::memset(rec, 0xEE, sizeof rec);
    EXPECT_EQ(iGetConcRecord(db, desc, 1, db, c.chassis, rec), c.result) << std::hex << c.key;
    // A failed lookup promises nothing about the record, so the zeros in the type column of the
    // table are not compared.
    if (c.result == 0) {
      EXPECT_EQ(rec[hkconc::bBoardType.offset], c.type) << std::hex << c.key;
    }
  }
  EXPECT_EQ(iGetConcRecord(db + 99, desc, 1, db, q4, rec), 2) << "an unknown handle";
  vUnlockConcDb(db);
  vCloseConcDb(db);

  BYTE type[HK_BOARD_TYPE_SIZE];
  // 21 is the type that the q4 chassis' own board gave above, which ties the two lookups together.
  // The database is closed by now.
  ASSERT_EQ(iGetConcBoardType(21, type), 0);
  EXPECT_EQ(type[hkboardtype::bClass.offset], 2);
  EXPECT_EQ(le::get(type, hkboardtype::dwFlags), 0x08u);
  EXPECT_EQ(le::get_text(type, hkboardtype::szName), "Q4 host-secure Ethernet");
  ASSERT_EQ(iGetConcBoardType(20, type), 0);
  EXPECT_EQ(type[hkboardtype::bClass.offset], 11) << "an agent board";
  ASSERT_EQ(iGetConcBoardType(10, type), 0);
  EXPECT_EQ(type[hkboardtype::bClass.offset], 8);
  EXPECT_EQ(iGetConcBoardType(1, type), 1) << "the type of a board the database does not know";
}

TEST_F(Chassis, ThePlenorToolEditsTheChassisTables) {
  const std::string tool = PLENOR_TOOL;
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), tool);
    return corvan::test::RunChild(args);
  };
  // The first open seeds the store.
  const DWORD db = dwOpenConcDb();
  vCloseConcDb(db);
  auto out = run({"boardtype", "list"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.out.find("21\tQ4 host-secure Ethernet\t2\t0x08"), std::string::npos) << out.out;
  EXPECT_EQ(run({"boardtype", "set", "30", "Q7 fibre", "2", "0x08"}).status, 0);
  // The first test finds no board for 0x72EE in the seeds, so a later hit can come only from this
  // command.
  EXPECT_EQ(run({"board", "set", "*", "0x72EE", "30", "Q7-X100"}).status, 0);
  out = run({"board", "list"});
  // The tool prints keys in lower case although the command gave 0x72EE. The check after the
  // removal has to search for the same spelling, or it would pass without proving anything.
  EXPECT_NE(out.out.find("*\t0x72ee\t30\tQ7-X100"), std::string::npos) << out.out;
  BYTE desc[80], rec[HK_CONC_RECORD_SIZE], descriptor[LB_DESCRIPTOR_SIZE] = {};
  Description(0x72EE, desc);
  const DWORD again = dwOpenConcDb();
  EXPECT_EQ(iGetConcRecord(again, desc, 1, again, descriptor, rec), 0);
  EXPECT_EQ(rec[hkconc::bBoardType.offset], 30);
  vCloseConcDb(again);

  struct Bad {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 1 is a value refused or an entry not found, status 2 a command with too few arguments.
  // The type 300 is more than the single byte holds from which the tests read a board type.
  const Bad bad[] = {
      {{"boardtype", "set", "300", "x", "2", "0"}, 1, "board type"},
      {{"boardtype", "set", "31", "x", "two", "0"}, 1, "class"},
      {{"board", "set", "*", "0x72EE"}, 2, "board set needs"},
      {{"board", "remove", "*", "0x1234"}, 1, "no board"},
      {{"boardtype", "remove", "99"}, 1, "no board type"},
  };
  for (const auto& b : bad) {
    out = run(b.args);
    EXPECT_EQ(out.status, b.status) << b.args[1];
    EXPECT_NE(out.err.find(b.message), std::string::npos) << out.err;
  }
  EXPECT_EQ(run({"board", "remove", "*", "0x72EE"}).status, 0);
  EXPECT_EQ(run({"boardtype", "remove", "30"}).status, 0);
  out = run({"board", "list"});
  EXPECT_EQ(out.out.find("0x72ee"), std::string::npos);
  // Emptied tables are not seeded again while they hold anything.
  EXPECT_NE(out.out.find("0x7201"), std::string::npos);
}

}  // namespace
