// TOLMIR and TOLKAV on a real PLENOR store: devices found by address and by
// MAC and their attributes, node names and vendor fallbacks, the lock as a
// read transaction refused while another connection writes (the connection
// and its look-ups go on working), and HUBKAV's handles.
#include "include/tolmir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "include/hubkav.h"
#include "include/plenor.h"
#include "tests/common/tempsuite.h"

namespace {

// Look-ups, names and locking are tried through the handle h_, on a store that the fixture fills
// through a connection of its own. SetUp makes the temporary suite, opens db_, adds the devices, a
// node and a vendor, and only then opens h_. Since db_ stays open, the lock test can use it as the
// other connection that writes. TearDown closes h_ before it expects the count of open connections
// to be 0, so a test that opens another must close it itself.
class TolmirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("tolmir-XXXXXX"));
    ASSERT_EQ(db_.Open(plenor::DbPath()), PL_OK);
    Add("127.0.0.11", "sw24-lab", "02:32:47:01:00:00", "SW-2400", "");
    Add("127.0.0.21", "", "02:32:47:03:00:01", "Q7", "sw24-lab");  // no name
    Add("127.0.0.22", "hub-2", "", "", "");                        // no MAC
    ASSERT_EQ(db_.SetNode({Mac("02:32:47:00:00:05"), "printer-5"}), PL_OK);
    plenor::Vendor v;
    // Only the three bytes of a vendor prefix are parsed here, where Mac() reads a whole address.
    ASSERT_TRUE(plenor::ParseMac("02:32:47", v.prefix.data(), PL_VENDOR_PREFIX));
    v.text = "Corvan";
    ASSERT_EQ(db_.SetVendor(v), PL_OK);
    h_ = dwOpenDevDb();
    ASSERT_NE(h_, 0u);
  }
  void TearDown() override {
    vCloseDevDb(h_);
    // The lock test sets the wait to 0, and the setting is not tied to a connection, so it has to
    // be put back for later tests.
    tolmir::SetLockWaitMs(tolmir::kDefaultLockWaitMs);
    EXPECT_EQ(tolmir::OpenConnections(), 0u);
  }
  static plenor::Mac Mac(const char* text) {
    plenor::Mac m{};
    EXPECT_TRUE(plenor::ParseMac(text, m.data())) << text;
    return m;
  }
  void Add(const char* addr, const char* name, const char* mac, const char* type, const char* parent) {
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, addr));
    d.name = name;
    d.read_community = "public";
    // With an empty text d.mac keeps its default, which is how hub-2 comes to have no MAC.
    if (*mac) d.mac = Mac(mac);
    d.type_name = type;
    d.parent = parent;
    DWORD key = 0;
    ASSERT_EQ(db_.Add(d, &key), PL_OK);
  }
  // A failed read becomes "<not read>", so tables can list refusals beside values; a call that
  // reports success without writing shows as "unchanged". `size` must not exceed the 64 bytes of
  // buf.
  std::string Text(DWORD dev, int attr, int size = 41) {
    char buf[64] = "unchanged";
    if (iGetDeviceAttr(h_, dev, attr, buf, size) != 1) return "<not read>";
    return buf;
  }
  DWORD ByAddr(const char* text) {
    NETADDR a{};
    bTextToAddr(&a, text);
    return dwFindDeviceByAddr(h_, &a);
  }

  corvan::test::TempSuite suite_;
  plenor::Db db_;
  DWORD h_ = 0;
};

TEST_F(TolmirTest, DevicesAndTheirAttributes) {
  const DWORD sw = ByAddr("127.0.0.11");
  const DWORD hub = ByAddr("127.0.0.21");
  ASSERT_NE(sw, 0u);
  ASSERT_NE(hub, 0u);
  EXPECT_EQ(ByAddr("127.0.0.99"), 0u);
  EXPECT_EQ(dwFindDeviceByMac(h_, Mac("02:32:47:03:00:01").data()), hub);
  EXPECT_EQ(dwFindDeviceByMac(h_, Mac("02:32:47:09:09:09").data()), 0u);
  struct Case {
    DWORD dev;
    int attr;
    const char* want;
  } cases[] = {
      {sw, TK_ATTR_NAME, "sw24-lab"},   {sw, TK_ATTR_TYPENAME, "SW-2400"}, {sw, TK_ATTR_PARENT, ""},
      {hub, TK_ATTR_NAME, ""},          {hub, TK_ATTR_PARENT, "sw24-lab"}, {hub, 99, "<not read>"},
      {12345, TK_ATTR_NAME, "<not read>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.dev, c.attr), c.want) << c.dev << " attr " << c.attr;
  // Four bytes hold three characters and the terminating zero.
  EXPECT_EQ(Text(sw, TK_ATTR_NAME, 4), "sw2") << "cut to the buffer";
  NETADDR a{};
  ASSERT_EQ(iGetDeviceAttr(h_, hub, TK_ATTR_ADDR, &a, sizeof a), 1);
  EXPECT_EQ(corvan::AddrText(a), "127.0.0.21");
  // Unlike a name, an address is not cut to fit: the call gives 0.
  EXPECT_EQ(iGetDeviceAttr(h_, hub, TK_ATTR_ADDR, &a, 10), 0) << "a short buffer";
  EXPECT_EQ(iGetDeviceAttr(h_ + 100, sw, TK_ATTR_NAME, &a, sizeof a), 0) << "an unknown connection";
}

TEST_F(TolmirTest, NodeNamesThenVendors) {
  // The first address has a node name of its own. The second has none, but its prefix 02:32:47 is
  // the stored vendor's, so the name is the vendor text and the last three bytes. The third
  // matches neither and must give an empty string, which the preset "x" tells from an untouched
  // buffer.
  struct Case {
    const char* mac;
    const char* want;
  } cases[] = {
      {"02:32:47:00:00:05", "printer-5"},
      {"02:32:47:00:00:06", "Corvan 00:00:06"},
      {"00:00:0c:01:02:03", ""},
  };
  for (const Case& c : cases) {
    char out[TM_NODENAME_SIZE] = "x";
    vGetNodeNameByMac(h_, Mac(c.mac).data(), out);
    EXPECT_STREQ(out, c.want) << c.mac;
  }
}

// Another connection writing (holding SQLite's exclusive lock) makes the
// lock be refused; the connection stays open and works once it is done.
TEST_F(TolmirTest, LockRefusedDuringAnotherWriteLeavesLookupsWorking) {
  EXPECT_TRUE(bLockDevDb(h_));
  // Locks nest: this second one needs an unlock of its own, and the third unlock below returns
  // false because nothing is held any more.
  EXPECT_TRUE(bLockDevDb(h_)) << "locked already";
  EXPECT_NE(ByAddr("127.0.0.11"), 0u) << "look-ups inside the lock";
  // The inner unlock leaves the outer lock's transaction: a writer still
  // cannot begin until the outer one ends.
  sqlite3_busy_timeout(db_.raw(), 0);
  EXPECT_TRUE(vUnlockDevDb(h_));
  EXPECT_NE(sqlite3_exec(db_.raw(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(vUnlockDevDb(h_));
  EXPECT_FALSE(vUnlockDevDb(h_));
  // This can succeed only when the read transaction has really ended. The ROLLBACK gives the
  // exclusive lock back, so the next part starts with the store free.
  ASSERT_EQ(sqlite3_exec(db_.raw(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db_.raw(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);

  // Without a wait the refusal comes at once, as the writer on this same thread could not finish
  // while the lock call waits.
  tolmir::SetLockWaitMs(0);
  ASSERT_EQ(sqlite3_exec(db_.raw(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_FALSE(bLockDevDb(h_));
  ASSERT_EQ(sqlite3_exec(db_.raw(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(tolmir::OpenConnections(), 1u) << "a refused lock keeps the connection";
  // The look-up comes after the COMMIT, when the writer no longer holds the store.
  EXPECT_EQ(Text(ByAddr("127.0.0.11"), TK_ATTR_NAME), "sw24-lab");
  EXPECT_TRUE(bLockDevDb(h_));
  EXPECT_TRUE(vUnlockDevDb(h_));
  EXPECT_FALSE(bLockDevDb(h_ + 100));
}

TEST_F(TolmirTest, ConcentratorHandles) {
  const DWORD a = dwOpenConcDb();
  const DWORD b = dwOpenConcDb();
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(hubkav::OpenHandles(), 2u);
  vCloseConcDb(a);
  vCloseConcDb(b);
  // Closing a handle twice must do no harm: the count stays at 0.
  vCloseConcDb(b);
  EXPECT_EQ(hubkav::OpenHandles(), 0u);
}

}  // namespace
