// The device namer on a real device store: names, address texts and node
// names as fallbacks, for addresses and MACs, and look-ups that go on after
// a lock refused while another connection writes.
#include "korvel/namer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "include/plenor.h"
#include "include/tolmir.h"
#include "tests/common/tempsuite.h"

namespace {

// Runs a CDeviceNamer against a device store filled anew for each test in a temporary directory.
// The fixture writes through its own connection db_ while the namer reads through the handle h_,
// so one side can hold a lock while the other is tried. Both tests judge the namer by the text it
// leaves in the caller's buffer, and the second also by what Lock() and Unlock() return.
class NamerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("namer-XXXXXX"));
    ASSERT_EQ(db_.Open(plenor::DbPath()), PL_OK);
    Add("127.0.0.11", "sw24-lab", "02:32:47:01:00:00");
    Add("127.0.0.21", "", "02:32:47:03:00:01");  // known, no name
    ASSERT_EQ(db_.SetNode({Mac("02:32:47:00:00:05"), "printer-5"}), PL_OK);
    h_ = dwOpenDevDb();
    ASSERT_NE(h_, 0u);
  }
  void TearDown() override {
    vCloseDevDb(h_);
    // The wait belongs to no object of the fixture, so the 0 set by one test is put back for
    // whatever runs next.
    tolmir::SetLockWaitMs(tolmir::kDefaultLockWaitMs);
  }
  static plenor::Mac Mac(const char* t) {
    plenor::Mac m{};
    EXPECT_TRUE(plenor::ParseMac(t, m.data()));
    return m;
  }
  void Add(const char* addr, const char* name, const char* mac) {
    plenor::Device d;
    bTextToAddr(&d.addr, addr);
    d.name = name;
    d.mac = Mac(mac);
    DWORD key = 0;
    ASSERT_EQ(db_.Add(d, &key), PL_OK);
  }
  corvan::test::TempSuite suite_;
  plenor::Db db_;
  DWORD h_ = 0;
};

TEST_F(NamerTest, NamesAndFallbacks) {
  CDeviceNamer namer(h_);
  ASSERT_EQ(namer.Lock(), 1);
  struct AddrCase {
    const char* addr;
    const char* want;
  } addrs[] = {{"127.0.0.11", "sw24-lab"}, {"127.0.0.21", "127.0.0.21"}, {"10.0.0.9", "10.0.0.9"}};
  for (const auto& c : addrs) {
    NETADDR a{};
    bTextToAddr(&a, c.addr);
    // The "x" tells a buffer the namer wrote from one it left alone; the unknown MAC below needs
    // this, since its answer is the empty text.
    char out[NM_TEXT_SIZE] = "x";
    namer.NameOrAddrText(&a, out);
    EXPECT_STREQ(out, c.want) << c.addr;
  }
  struct MacCase {
    const char* mac;
    const char* want;
  } macs[] = {
      {"02:32:47:01:00:00", "sw24-lab"},     // the device's name
      {"02:32:47:03:00:01", "127.0.0.21"},   // no name: its address
      {"02:32:47:00:00:05", "printer-5"},    // no device: the node's name
      {"02:32:47:00:00:06", ""},             // nothing known
  };
  for (const auto& c : macs) {
    char out[NM_TEXT_SIZE] = "x";
    namer.NameForMac(Mac(c.mac).data(), out);
    EXPECT_STREQ(out, c.want) << c.mac;
  }
  EXPECT_EQ(namer.Unlock(), 1);
}

TEST_F(NamerTest, RefusedLockLeavesLookupsWorking) {
  CDeviceNamer namer(h_);
  // This thread itself holds the lock that refuses the namer, so waiting could not help; 0 makes
  // Lock() give up at once.
  tolmir::SetLockWaitMs(0);
  ASSERT_EQ(sqlite3_exec(db_.raw(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(namer.Lock(), 0);
  EXPECT_EQ(namer.Unlock(), 0);
  ASSERT_EQ(sqlite3_exec(db_.raw(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.11");
  char out[NM_TEXT_SIZE];
  namer.NameOrAddrText(&a, out);
  EXPECT_STREQ(out, "sw24-lab") << "the connection stayed open";
  EXPECT_EQ(namer.Lock(), 1);
  EXPECT_EQ(namer.Unlock(), 1);
}

}  // namespace
