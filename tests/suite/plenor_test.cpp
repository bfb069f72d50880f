// PLENOR: devices added, refused, changed and removed in a real SQLite file
// of a fresh suite directory; the change records and their attributes; the
// entries the programs call; the default communities of corvan.ini; a writer
// killed inside its transaction leaves the old state.
#include "include/plenor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

NETADDR Addr(const char* text) {
  NETADDR a{};
  EXPECT_TRUE(bTextToAddr(&a, text));
  return a;
}

// The defaults describe a device that Add accepts, so a test that alters one field knows which
// field caused a refusal.
plenor::Device Dev(const char* addr, const char* name, const char* rd = "pub", const char* wr = "priv") {
  plenor::Device d;
  d.addr = Addr(addr);
  d.name = name;
  d.read_community = rd;
  d.write_community = wr;
  d.timeout_ms = 3000;
  d.type = 7;
  d.poll_seconds = 30;
  return d;
}

// Each test gets its own directory and database, so no test sees devices, change keys or a
// corvan.ini written by another.
class PlenorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "plenor-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and tmpl
    // holds the real path only after the call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // This must come before DbPath() is called, so that the path falls inside the fresh directory.
    setenv("CORVAN_DIR", dir_.c_str(), 1);
    ASSERT_EQ(db_.Open(plenor::DbPath()), PL_OK);
  }
  void TearDown() override {
    unsetenv("CORVAN_DIR");
    std::error_code ec;
    // db_ is destroyed only after TearDown, so its file may still be open here; POSIX allows
    // removing it. The error_code overload reports failure without throwing.
    fs::remove_all(dir_, ec);
  }
  std::vector<plenor::Device> All() {
    std::vector<plenor::Device> v;
    EXPECT_EQ(db_.List(&v), PL_OK);
    return v;
  }
  std::string dir_;
  plenor::Db db_;
};

TEST_F(PlenorTest, FileIsPrivateToItsOwner) {
  struct stat st;
  ASSERT_EQ(stat(plenor::DbPath().c_str(), &st), 0);
  // The mask 077 covers all group and other bits: mode 0600 gives 0, while 0640 would give 040 and
  // fail.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(PlenorTest, RefusesBadDevicesAndChangesNothing) {
  DWORD key = 0;
  ASSERT_EQ(db_.Add(Dev("10.0.0.1", "sw1"), &key), PL_OK);
  // Both strings are one past the limit: 40 bytes for a name and 25 for a community are accepted
  // further down.
  const std::string name41(41, 'n'), comm26(26, 'c');
  struct Row {
    plenor::Device d;
    int code;
    const char* edge;
  } rows[] = {
      {Dev("10.0.0.1", "again"), PL_RC_DUPLICATE, "the same address twice"},
      {Dev("10.0.0.2", name41.c_str()), PL_RC_TOOLONG, "a name of 41 characters"},
      {Dev("10.0.0.2", "x", comm26.c_str()), PL_RC_TOOLONG, "a read community of 26"},
      {Dev("10.0.0.2", "x", "pub", comm26.c_str()), PL_RC_TOOLONG, "a write community of 26"},
      {Dev("10.0.0.2", "two\nlines"), PL_RC_BADVALUE, "a control character"},
      {plenor::Device{}, PL_RC_BADARG, "an empty address"},
      {Dev("10.0.0.2", "B\xFCro"), PL_RC_BADVALUE, "a name that is not UTF-8"},
  };
  rows[4].d.timeout_ms = 3000;
  for (const Row& r : rows) {
    EXPECT_EQ(db_.Add(r.d, &key), r.code) << r.edge;
    // A refused Add must also clear the key. On the first row, key still holds what the successful
    // Add of sw1 wrote.
    EXPECT_EQ(key, 0u) << r.edge;
  }
  plenor::Device zero = Dev("10.0.0.3", "z");
  zero.timeout_ms = 0;
  EXPECT_EQ(db_.Add(zero, &key), PL_RC_BADVALUE);
  // One row shows that no refused device was stored, and the name sw1 shows that the duplicate did
  // not overwrite the first entry.
  ASSERT_EQ(All().size(), 1u);
  EXPECT_EQ(All()[0].name, "sw1");
  // The limits themselves are fine, and so is UTF-8 up to 40 bytes.
  EXPECT_EQ(db_.Add(Dev("10.0.0.4", std::string(40, 'n').c_str(), std::string(25, 'c').c_str()), &key), PL_OK);
  std::string euros;
  // Each euro sign takes 3 bytes, so 13 of them make 39.
  for (int i = 0; i < 13; ++i) euros += "\xE2\x82\xAC";
  // The prefix is 9 bytes, as its two accented letters take 2 each. The 27 bytes added are 9 whole
  // euro signs, giving 36; a cut that is not a multiple of 3 would split a character and make the
  // name invalid.
  EXPECT_EQ(db_.Add(Dev("10.0.0.5", ("B\xC3\xBCro-\xC3\xB1-" + euros.substr(0, 27)).c_str()), &key), PL_OK);
  EXPECT_EQ(db_.Add(Dev("10.0.0.6", (euros + "x").c_str()), &key), PL_OK) << "40 bytes";
}

TEST_F(PlenorTest, ChangesWriteRecordsWithTheirAttributes) {
  DWORD k1 = 0, k2 = 0, k3 = 0;
  ASSERT_EQ(db_.Add(Dev("10.0.0.1", "sw1"), &k1), PL_OK);
  plenor::Device d = Dev("10.0.0.1", "renamed", "r2", "w2");
  d.timeout_ms = 4500;
  ASSERT_EQ(db_.Change(d, &k2), PL_OK);
  ASSERT_EQ(db_.Remove(Addr("10.0.0.1"), &k3), PL_OK);
  // Keys grow with every successful change, so they give the order in which the changes happened.
  EXPECT_LT(k1, k2);
  EXPECT_LT(k2, k3);
  EXPECT_EQ(db_.Remove(Addr("10.0.0.1"), &k3), PL_RC_NOTFOUND);
  EXPECT_EQ(db_.Change(d, &k3), PL_RC_NOTFOUND);

  // The device is already removed by now, yet the record of its change can still be opened by key.
  const DWORD h = dwOpenChange(k2);
  // The high word read as a signed short tells success from failure: negative means no handle, as
  // the unknown key 9999 shows at the end.
  ASSERT_GE(static_cast<short>(HIWORD(h)), 0);
  EXPECT_TRUE(bChangeHasRecord(h));
  NETADDR a{};
  ASSERT_EQ(iGetChangeAttr(h, PL_ATTR_ADDR, &a, sizeof a), PL_OK);
  EXPECT_TRUE(bIsAddrEqual(&a, &d.addr));
  WORD w = 0;
  ASSERT_EQ(iGetChangeAttr(h, PL_ATTR_TIMEOUT, &w, sizeof w), PL_OK);
  EXPECT_EQ(w, 4500);
  ASSERT_EQ(iGetChangeAttr(h, PL_ATTR_OP, &w, sizeof w), PL_OK);
  EXPECT_EQ(w, plenor::kOpChanged);
  char t[PL_COMMUNITY_SIZE];
  ASSERT_EQ(iGetChangeAttr(h, PL_ATTR_READCOMM, t, sizeof t), PL_OK);
  EXPECT_STREQ(t, "r2");
  ASSERT_EQ(iGetChangeAttr(h, PL_ATTR_WRITECOMM, t, sizeof t), PL_OK);
  EXPECT_STREQ(t, "w2");
  vEndChange(h);
  vCloseChange(h);
  // Once ended and closed, the old handle value must no longer report a record.
  EXPECT_FALSE(bChangeHasRecord(h));
  EXPECT_EQ(static_cast<short>(HIWORD(dwOpenChange(9999))), -1);
}

TEST_F(PlenorTest, EntriesReadTheDatabaseAndDefaultsComeFromCorvanIni) {
  DWORD key;
  ASSERT_EQ(db_.Add(Dev("10.0.0.1", "sw1", "pub", ""), &key), PL_OK);
  const NETADDR a = Addr("10.0.0.1"), unknown = Addr("10.9.9.9");
  char c[PL_COMMUNITY_SIZE];
  WORD timeout = 0;
  EXPECT_EQ(iGetCommunity(&a, PL_READ, c, &timeout), PL_OK);
  EXPECT_STREQ(c, "pub");
  EXPECT_EQ(timeout, 3000);
  // An empty write community is accepted by Add, but reading it counts as not found. c held "pub"
  // before, so the empty string shows that the buffer is cleared.
  EXPECT_EQ(iGetDeviceCommunity(&a, 0, PL_WRITE, c, &timeout), PL_RC_NOTFOUND) << "an empty write community";
  EXPECT_STREQ(c, "");
  EXPECT_EQ(iGetCommunity(&unknown, PL_READ, c, &timeout), PL_RC_NOTFOUND);
  EXPECT_STREQ(c, "");
  EXPECT_EQ(timeout, 0);
  char name[PL_NAME_SIZE];
  vGetDeviceName(&a, name);
  EXPECT_STREQ(name, "sw1");
  vGetDeviceName(&unknown, name);
  EXPECT_STREQ(name, "");
  WORD poll = 0;
  vGetPollInterval(&a, &poll);
  EXPECT_EQ(poll, 30);

  // No corvan.ini exists in the directory yet, so these are the built-in defaults.
  ASSERT_TRUE(bGetDefaultCommunity(PL_READ, c, sizeof c));
  EXPECT_STREQ(c, "public");
  ASSERT_TRUE(bGetDefaultCommunity(PL_WRITE, c, sizeof c));
  EXPECT_STREQ(c, "private");
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // next call. That call must return the new values, so the earlier answers may not be cached.
  std::ofstream(dir_ + "/corvan.ini") << "[Communities]\nDefaultRead=site-ro\nDefaultWrite=site-rw\n";
  ASSERT_TRUE(bGetDefaultCommunity(PL_READ, c, sizeof c));
  EXPECT_STREQ(c, "site-ro");
  ASSERT_TRUE(bGetDefaultCommunity(PL_WRITE, c, sizeof c));
  EXPECT_STREQ(c, "site-rw");
}

TEST_F(PlenorTest, NamesNeverBecomeSqlText) {
  // A name that is SQL text is stored as it is.
  DWORD key;
  ASSERT_EQ(db_.Add(Dev("10.0.0.1", "x'); DROP TABLE devices; --"), &key), PL_OK);
  ASSERT_EQ(All().size(), 1u);
  EXPECT_EQ(All()[0].name, "x'); DROP TABLE devices; --");
}

TEST_F(PlenorTest, WriterKilledInsideItsTransactionLeavesTheOldState) {
  DWORD key;
  ASSERT_EQ(db_.Add(Dev("10.0.0.1", "kept"), &key), PL_OK);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens its own connection because an SQLite connection must not be used across
    // fork.
    plenor::Db db;
    // _exit skips the test framework and the fixture's TearDown, which would delete the parent's
    // directory. A normal exit with 3 or 4 makes the WIFSIGNALED check fail.
    if (db.Open(plenor::DbPath()) != PL_OK) _exit(3);
    // BEGIN IMMEDIATE takes the write lock at once, and there is no COMMIT, so both statements are
    // still pending when the process dies.
    sqlite3_exec(db.raw(), "BEGIN IMMEDIATE; DELETE FROM devices; INSERT INTO changes(op, addr, name, "
                           "read_community, write_community, timeout_ms, type, poll_seconds) "
                           "VALUES(3, x'01', '', '', '', 1, 0, 0);",
                 nullptr, nullptr, nullptr);
    // SIGKILL cannot be caught, so no destructor or rollback runs in the child.
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  plenor::Db again;
  ASSERT_EQ(again.Open(plenor::DbPath()), PL_OK);
  std::vector<plenor::Device> v;
  ASSERT_EQ(again.List(&v), PL_OK);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].name, "kept");
  plenor::Change c;
  // The killed writer's change record would have followed key, so looking up key + 1 shows that it
  // was undone along with the delete.
  EXPECT_EQ(again.GetChange(key + 1, &c), PL_RC_NOTFOUND);
  DWORD k2 = 0;
  EXPECT_EQ(again.Add(Dev("10.0.0.2", "after"), &k2), PL_OK) << "no lock is left behind";
  // The undone insert used up no key, so the next change gets the number directly after the first.
  EXPECT_EQ(k2, key + 1);
}

}  // namespace
