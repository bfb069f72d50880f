// VARKEL: access handles and the lock, requests from object names with their
// codes, the profile record, the profile test, and the profile file with its
// errors.
#include "include/varkel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win/memory.h"
#include "tests/common/oidtext.h"

namespace fs = std::filesystem;

namespace {

// An unset variable gives an empty string, because building a std::string from a null pointer is
// undefined.
std::string SourceDir() {
  const char* s = std::getenv("CORVAN_SOURCE_DIR");
  return s ? s : "";
}

using corvan::test::Oid;

// A fresh suite directory holding the shipped profile file.
class Varkel : public ::testing::Test {
 protected:
  // The order matters: CORVAN_DIR and the copied file must be in place before the reload reads
  // them. Profiles are program-wide and one test leaves them empty, so each test loads them anew.
  // Blocks are counted after that, just before the handle is opened.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "varkel.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    setenv("CORVAN_DIR", dir_.c_str(), 1);
    fs::copy_file(SourceDir() + "/etc/profiles.ini", dir_ + "/profiles.ini");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    blocks_ = win::GlobalBlocks().size();
    handle_ = dwOpenMibAccess();
    ASSERT_NE(handle_, 0u);
  }
  void TearDown() override {
    vCloseMibAccess(handle_);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    unsetenv("CORVAN_DIR");
    fs::remove_all(dir_);
  }
  // Each call overwrites the same file, so a table must be loaded before the next text is written.
  // The stream closes at the end of its statement, and binary mode keeps line ends exactly as
  // given.
  std::string WriteProfiles(std::string_view text) {
    std::string p = dir_ + "/test.ini";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  // The names are copied into strings while the request is locked, so the result stays valid after
  // the guard and even the request are gone.
  std::vector<std::string> Names(HGLOBAL req) {
    std::vector<std::string> v;
    win::GlobalLockGuard g(req);
    for (WORD i = 0; i < mibrequest::Count(g.data(), g.size()); ++i)
      v.emplace_back(mibrequest::Name(g.data(), g.size(), i));
    return v;
  }

  std::string dir_;
  std::size_t blocks_ = 0;
  DWORD handle_ = 0;
};

// The lock counts: each vLockMibAccess needs its own unlock before the owner goes back to 0.
// Closing a handle ends its lock as well, and from then on calls with that handle are refused.
TEST_F(Varkel, HandlesAreDistinctAndLockNests) {
  DWORD other = dwOpenMibAccess();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, handle_);
  vLockMibAccess(handle_, 0);
  vLockMibAccess(handle_, 0);
  EXPECT_EQ(varkel::MibAccessLockedBy(), handle_);
  vUnlockMibAccess(handle_);
  EXPECT_EQ(varkel::MibAccessLockedBy(), handle_) << "one lock is still held";
  vUnlockMibAccess(handle_);
  EXPECT_EQ(varkel::MibAccessLockedBy(), 0u);
  // One unlock too many must not push the count below zero.
  vUnlockMibAccess(handle_);  // not locked: nothing happens

  vLockMibAccess(other, 0);
  // The handle is closed while it holds the lock; otherwise the lock would stay with an owner that
  // no longer exists.
  vCloseMibAccess(other);
  EXPECT_EQ(varkel::MibAccessLockedBy(), 0u) << "closing gives the lock back";
  HGLOBAL req;
  EXPECT_EQ(iBuildMibRequest(other, 0, "sysName", 0, 1, &req), VK_RC_BADHANDLE);
  EXPECT_FALSE(req);
  EXPECT_EQ(iCheckProfileObject(other, 1, "sysName"), VK_RC_BADHANDLE);
  DWORD third = dwOpenMibAccess();
  EXPECT_NE(third, other) << "a closed handle is not handed out again at once";
  vCloseMibAccess(third);
}

// A request is all or nothing: one bad name among good ones yields a code and no handle. Profile 0
// means that no profile is checked, while any other id must exist and contain every object named.
TEST_F(Varkel, RequestsFromNames) {
  struct Case {
    DWORD profile;
    const char* names;
    WORD count;
    int code;
    std::vector<std::string> taken;
    const char* why;
  } cases[] = {
      {0, "sysName\nsysContact", 2, VK_OK, {"sysName", "sysContact"}, "two scalars"},
      {0, "sysName\n\n  sysContact \r\n", 2, VK_OK, {"sysName", "sysContact"}, "blanks, empty lines, CR"},
      {0, "sysName\nsysContact\nsysLocation", 2, VK_OK, {"sysName", "sysContact"}, "only the first count names"},
      {0, "q7GxpAuthCfgMacAddr\nq7GxpAuthCfgStatus", 2, VK_OK, {"q7GxpAuthCfgMacAddr", "q7GxpAuthCfgStatus"},
       "columns, no profile check"},
      {2, "q7GxpAuthCtlPartTime\nsysName", 2, VK_OK, {"q7GxpAuthCtlPartTime", "sysName"}, "in the q7 profile"},
      {0, "sysName\nnoSuchObject", 2, VK_RC_UNKNOWNOBJ, {}, "an unknown name"},
      {0, "sysname", 1, VK_RC_UNKNOWNOBJ, {}, "names are case-sensitive"},
      {0, "system", 1, VK_RC_NOVALUE, {}, "a node"},
      {0, "ifTable", 1, VK_RC_NOVALUE, {}, "a table"},
      {0, "sysName", 2, VK_RC_BADCOUNT, {}, "fewer names than the count"},
      {0, "sysName", 0, VK_RC_BADCOUNT, {}, "count 0"},
      {0, "", 1, VK_RC_BADCOUNT, {}, "no names"},
      {1, "sysName\nq7GxpAuthCtlPartTime", 2, VK_RC_NOTINPROFILE, {}, "a q7 object asked of the switch's profile"},
      {3, "q4TrVuzAuthStatus", 1, VK_RC_NOTINPROFILE, {}, "the q4 Ethernet hub has no token-ring objects"},
      {999, "sysName", 1, VK_RC_UNKNOWNPROFILE, {}, "no such profile"},
  };
  for (const Case& c : cases) {
    // Starts as a non-null handle, so a failed call that forgot to clear it would be noticed.
    HGLOBAL req{0x1234};
    EXPECT_EQ(iBuildMibRequest(handle_, c.profile, c.names, 0, c.count, &req), c.code) << c.why;
    if (c.code != VK_OK) {
      EXPECT_FALSE(req) << c.why;
      continue;
    }
    EXPECT_EQ(Names(req), c.taken) << c.why;
    {
      win::GlobalLockGuard g(req);
      EXPECT_EQ(le::get(g.data(), mibrequest::dwProfileId), c.profile);
      EXPECT_EQ(GlobalFlags(req) & GMEM_SHARE, GMEM_SHARE) << "requests pass to another library";
    }
    vFreeMibRequest(req);
  }
  // The most objects one request can name.
  std::string many;
  // The loop makes one name more than the limit. The same text then serves both calls, and the
  // second is refused for its count and not for a lack of names.
  for (int i = 0; i <= VK_MAX_OBJECTS; ++i) many += "ifInOctets\n";
  HGLOBAL req;
  ASSERT_EQ(iBuildMibRequest(handle_, 0, many.c_str(), 0, VK_MAX_OBJECTS, &req), VK_OK);
  EXPECT_EQ(Names(req).size(), VK_MAX_OBJECTS);
  vFreeMibRequest(req);
  EXPECT_EQ(iBuildMibRequest(handle_, 0, many.c_str(), 0, VK_MAX_OBJECTS + 1, &req), VK_RC_BADCOUNT);
  EXPECT_EQ(iBuildMibRequest(handle_, 0, nullptr, 0, 1, &req), VK_RC_BADARG);
}

TEST_F(Varkel, ProfileRecordAndObjects) {
  BYTE rec[AGENTPROFILE_SIZE];
  // The filler shows which bytes were written: on success even the last byte of the record must
  // change, and on failure none may.
  std::memset(rec, 0xEE, sizeof rec);
  ASSERT_EQ(iGetAgentProfile(0, 2, rec), VK_OK) << "handle 0 is allowed";
  EXPECT_EQ(le::get(rec, agentprofile::dwProfileId), 2u);
  // The texts are read at the fixed offsets 4 and 84 as well as through the field accessor below,
  // so the record's layout can't shift unnoticed.
  EXPECT_STREQ(reinterpret_cast<const char*>(rec + 4), "Q700");
  EXPECT_STREQ(reinterpret_cast<const char*>(rec + 84), "2.0");
  EXPECT_EQ(le::get_text(rec, agentprofile::szSysObjectId), "1.3.6.1.4.1.32473.2.9.1");
  EXPECT_EQ(rec[AGENTPROFILE_SIZE - 1], 0) << "the whole record is written";

  std::memset(rec, 0xEE, sizeof rec);
  EXPECT_EQ(iGetAgentProfile(handle_, 0, rec), VK_RC_UNKNOWNPROFILE) << "id 0 is no profile";
  EXPECT_EQ(iGetAgentProfile(handle_, 77, rec), VK_RC_UNKNOWNPROFILE);
  EXPECT_EQ(rec[4], 0xEE) << "left untouched";

  struct Case {
    DWORD profile;
    const char* name;
    int code;
  } cases[] = {
      {2, "q7GxpAuthCtlPartTime", VK_OK},      {2, "q7CmSNodeIfIndx", VK_OK},
      {2, "q4EnetAuthNodesMacAddr", VK_RC_NOTINPROFILE},
      {3, "q4EnetAuthNodesMacAddr", VK_OK},    {3, "q4EnetShowNodesSlotIndex", VK_OK},
      {3, "q4TrVuzAuthStatus", VK_RC_NOTINPROFILE}, {4, "q4TrVuzAuthStatus", VK_OK},
      {1, "sysName", VK_OK},                   {1, "dot1dTpFdbPort", VK_OK},
      {1, "etherStatsPkts", VK_OK},            {1, "q7GxpAuthCtlPartTime", VK_RC_NOTINPROFILE},
      {100, "ifDescr", VK_OK},                 {100, "dot1dTpFdbPort", VK_RC_NOTINPROFILE},
      {2, "noSuchObject", VK_RC_UNKNOWNOBJ},   {0, "sysName", VK_RC_UNKNOWNPROFILE},
      {2, "q7GxpAuthCfgTable", VK_RC_NOTINPROFILE},  // a table is no object
  };
  for (const Case& c : cases)
    EXPECT_EQ(iCheckProfileObject(handle_, c.profile, c.name), c.code) << c.profile << " " << c.name;
}

TEST_F(Varkel, ProfileBySysObjectId) {
  const varkel::ProfileTable& t = varkel::AgentProfiles();
  struct Case {
    const char* oid;
    DWORD id;
  } cases[] = {
      {"1.3.6.1.4.1.32473.1.1", 1},    {"1.3.6.1.4.1.32473.1.1.7", 1},  // below it
      {"1.3.6.1.4.1.32473.2.9.1", 2},  {"1.3.6.1.4.1.32473.3.9.1", 3},
      {"1.3.6.1.4.1.32473.3.9.2", 4},  {"1.3.6.1.4.1.8072.3.2.10", 100},  // any other agent
      {"1.3.6", 0},                                                     // shorter than every profile's
  };
  for (const Case& c : cases) {
    const varkel::ProfileDef* p = t.MatchObjectId(Oid(c.oid));
    // No match is a null pointer, shown here as 0, which can't be mistaken for a profile because
    // ids start at 1.
    EXPECT_EQ(p ? p->id : 0, c.id) << c.oid;
  }
}

// Each message must name the file, the section as written, and the key where there is one.
// "[profile 01]" is quoted as it stands but counts as id 1, so it collides with "[Profile 1]".
TEST_F(Varkel, BadProfileFilesNameSectionAndKey) {
  // The test loads a registry of its own and passes it in, so the outcome doesn't depend on the
  // program-wide definitions.
  mib::Registry defs;
  std::string error;
  ASSERT_EQ(defs.Load(mib::MibFiles(SourceDir() + "/mibs"), &error), mib::kOk) << error;
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"[Profile 1]\nTypeName=A\nObjects=system noSuchThing\n",
       "test.ini: [Profile 1] Objects: unknown name 'noSuchThing'"},
      {"[Profile 1]\nTypeName=A\nObjects2=1.3.x\n", "test.ini: [Profile 1] Objects2: bad OID '1.3.x'"},
      {"[Profile 1]\nTypeName=A\nSysObjectID=1\n", "test.ini: [Profile 1] SysObjectID: bad OID '1'"},
      {"[Profile 1]\nTypeName=A\nObject=system\n", "test.ini: [Profile 1] Object: unknown key"},
      {"[Profile 1]\nVersion=1\n", "test.ini: [Profile 1]: no TypeName"},
      {"[Profile 1]\nTypeName=0123456789012345678901234567890123\n",
       "test.ini: [Profile 1] TypeName: 1 to 31 characters"},
      {"[Profile 1]\nTypeName=A\nVersion=12345678901234567\n", "test.ini: [Profile 1] Version: at most 16 characters"},
      {"[Profile 1]\nTypeName=A\n[profile 01]\nTypeName=B\n", "test.ini: [profile 01]: profile id 1 given twice"},
      {"[Profile 0]\nTypeName=A\n", "test.ini: [Profile 0]: not a section \"Profile <id>\" (id 1 to 2147483647)"},
      {"[Profiles]\nTypeName=A\n", "test.ini: [Profiles]: not a section \"Profile <id>\" (id 1 to 2147483647)"},
  };
  for (const Case& c : cases) {
    varkel::ProfileTable t;
    // A good file is loaded first, so that profile 9 is there to be lost. If it is still found
    // after the bad file, the load replaced nothing before it had read everything.
    ASSERT_EQ(t.Load(WriteProfiles("[Profile 9]\nTypeName=Kept\n"), defs, &error), VK_OK) << error;
    EXPECT_EQ(t.Load(WriteProfiles(c.text), defs, &error), VK_RC_UNKNOWNPROFILE) << c.text;
    EXPECT_EQ(error, c.error);
    ASSERT_NE(t.Find(9), nullptr) << "a bad file leaves the table as it was";
  }
  varkel::ProfileTable t;
  EXPECT_EQ(t.Load(dir_ + "/none.ini", defs, &error), VK_RC_UNKNOWNPROFILE);
  EXPECT_EQ(error, "none.ini: missing");
  // Mixes what the format allows: a comment line, blanks around the equals sign, a comma between
  // entries, names and dotted OIDs side by side, and a numbered Objects key that adds to the
  // first.
  ASSERT_EQ(t.Load(WriteProfiles("; comment\n[Profile 7]\nTypeName = T\nObjects = system, 1.3.6.1.2.1.2\n"
                                 "Objects3 = q7GxpNodeAccessCtrlType\n"),
                   defs, &error),
            VK_OK)
      << error;
  const varkel::ProfileDef* p = t.Find(7);
  ASSERT_NE(p, nullptr);
  // ifDescr is not listed itself; it belongs to the profile because it lies below 1.3.6.1.2.1.2.
  EXPECT_TRUE(p->Has(*defs.Find("ifDescr"))) << "an OID entry";
  EXPECT_TRUE(p->Has(*defs.Find("q7GxpNodeAccessCtrlType"))) << "an object entry";
  EXPECT_FALSE(p->Has(*defs.Find("q7GxpNodeAccessStatus"))) << "its neighbour";
  EXPECT_TRUE(p->sys_object_id.empty());
}

// Unlike a single table's Load, which keeps its old content on failure, the program-wide reload
// leaves no profile usable: the ones SetUp loaded are gone, and the error text is kept for later
// callers.
TEST_F(Varkel, MissingProfileFileLeavesNoProfiles) {
  fs::remove(dir_ + "/profiles.ini");
  std::string error;
  EXPECT_EQ(varkel::ReloadAgentProfiles(&error), VK_RC_UNKNOWNPROFILE);
  EXPECT_EQ(error, "profiles.ini: missing");
  EXPECT_EQ(varkel::ProfileError(), error);
  BYTE rec[AGENTPROFILE_SIZE];
  EXPECT_EQ(iGetAgentProfile(0, 1, rec), VK_RC_UNKNOWNPROFILE);
  HGLOBAL req;
  EXPECT_EQ(iBuildMibRequest(handle_, 1, "sysName", 0, 1, &req), VK_RC_UNKNOWNPROFILE);
  // Objects can still be requested without a profile, so a lost profile file does not stop
  // requests altogether.
  EXPECT_EQ(iBuildMibRequest(handle_, 0, "sysName", 0, 1, &req), VK_OK) << "profile 0 needs no profile";
  vFreeMibRequest(req);
}

}  // namespace
