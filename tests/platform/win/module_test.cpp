// The module registry: load counts, names, the missing and absent marks, the
// typed export look-up, and string tables with LoadString's truncation.
#include "platform/win/module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The three bodies differ in signature so that a typed look-up can fail on the type alone. Most
// tests need only some address to register, so Add also stands behind export names that are looked
// up but not called.
int Add(int a, int b) { return a + b; }
int Negate(int a) { return -a; }
void Nothing() {}

// Registers the modules a test needs and removes them afterwards.
class ModuleTest : public ::testing::Test {
 protected:
  // The registry outlives a test, so each name recorded in names_ is undone here. A test may have
  // unregistered its module already; the second call then answers false, which is ignored.
  void TearDown() override {
    for (const std::string& n : names_) {
      win::UnregisterModule(n);
      // The missing mark belongs to a name and can be set before a module of that name exists, so
      // it is cleared by name as well. A mark left behind would make a later test's LoadLibrary
      // fail.
      win::SetModuleMissing(n, false);
    }
  }
  // Registers a library without loading it: exports and strings answer only after a LoadLibrary.
  // The name is recorded for TearDown, so a test that calls win::RegisterModule directly must use
  // a name that has also come through here.
  HINSTANCE Module(const std::string& name, std::vector<win::Export> exports, win::StringTable strings = {}) {
    names_.push_back(name);
    return win::RegisterModule(name, std::move(exports), std::move(strings));
  }
  // Registers a program, whose handle counts as loaded at once. With exe left empty,
  // GetModuleFileName answers the path of the running test executable.
  HINSTANCE Program(const std::string& name, win::StringTable strings, std::string exe = {}) {
    names_.push_back(name);
    return win::RegisterProgram(name, std::move(strings), std::move(exe));
  }
  std::vector<std::string> names_;
};

TEST_F(ModuleTest, LoadCountsAndNames) {
  HINSTANCE reg = Module("TPWIN.DLL", {{"iInitWinSockDll", &Add}});
  // A handle and an error code share one value: below HINSTANCE_ERROR it is an error, from there
  // on a handle.
  ASSERT_GE(reg.raw(), HINSTANCE_ERROR);
  EXPECT_FALSE(GetModuleHandle("TPWIN.DLL")) << "registered is not loaded";
  EXPECT_EQ(GetProcAddress(reg, "iInitWinSockDll"), nullptr) << "no exports before it is loaded";

  HINSTANCE h = LoadLibrary("tpwin.dll");
  EXPECT_EQ(h, reg) << "names match without case";
  EXPECT_EQ(GetModuleUsage(h), 1);
  EXPECT_EQ(LoadLibrary("TPWIN"), h) << "a name without extension means its .DLL";
  EXPECT_EQ(LoadLibrary("C:\\WINDOWS\\SYSTEM\\TPWIN.DLL"), h) << "a directory part is ignored";
  EXPECT_EQ(GetModuleUsage(h), 3);
  EXPECT_EQ(GetModuleHandle("TpWin"), h);

  // Three loads, under three spellings, brought the count to 3. Two frees leave 1, so the exports
  // still answer; the third unloads the module and a fourth has nothing to free.
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleUsage(h), 1);
  EXPECT_NE(GetProcAddress(h, "iInitWinSockDll"), nullptr) << "still loaded once";
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleUsage(h), 0);
  EXPECT_EQ(GetProcAddress(h, "iInitWinSockDll"), nullptr) << "unloaded";
  EXPECT_FALSE(GetModuleHandle("TPWIN.DLL"));
  EXPECT_FALSE(FreeLibrary(h)) << "one free too many";
  EXPECT_EQ(LoadLibrary("TPWIN.DLL"), h) << "the handle is the module's while it is registered";
  // Balances the load in the expectation above, which was made for its handle but still counted.
  FreeLibrary(h);
}

TEST_F(ModuleTest, ModulesThatCannotBeLoadedAnswerFileNotFound) {
  Module("KELPIE.DLL", {{"iRequestProfileInfo", &Add}});
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {{"NOSUCH.DLL", "not registered"},
               {"KELPIE.EXE", "another extension is another module"},
               {"", "empty"},
               {nullptr, "null"}};
  // The failure code comes back inside the handle, so the raw value is compared. Null and empty
  // names must give the same answer as an unknown one.
  for (const Case& c : cases) EXPECT_EQ(LoadLibrary(c.name).raw(), win::kModuleFileNotFound) << c.why;

  // Loaded before the mark is set, so that the test can tell a refused new load from a handle
  // already given out.
  HINSTANCE h = LoadLibrary("KELPIE.DLL");
  ASSERT_GE(h.raw(), HINSTANCE_ERROR);
  win::SetModuleMissing("kelpie.dll", true);
  EXPECT_EQ(LoadLibrary("KELPIE.DLL").raw(), win::kModuleFileNotFound) << "marked missing";
  EXPECT_EQ(GetModuleUsage(h), 1) << "the failed load counts nothing";
  EXPECT_NE(win::GetProc<int(int, int)>(h, "iRequestProfileInfo"), nullptr) << "a handle given out stays usable";
  win::SetModuleMissing("KELPIE.DLL", false);
  EXPECT_EQ(LoadLibrary("KELPIE.DLL"), h);
  // Two frees for two successful loads, one before the mark and one after it was cleared. The
  // refused load in between added nothing to the count.
  FreeLibrary(h);
  FreeLibrary(h);

  win::SetModuleMissing("SERLINK.DLL", true);  // marked before it exists
  Module("SERLINK.DLL", {});
  EXPECT_EQ(LoadLibrary("SERLINK.DLL").raw(), win::kModuleFileNotFound);
}

TEST_F(ModuleTest, ExportsAreHandedBackOnlyAsTheirOwnType) {
  // The optional third value of an export is its ordinal. Only iAdd has one here, so ordinal 4
  // further down finds nothing.
  HINSTANCE h = Module("RONDEL.DLL", {{"iAdd", &Add, 3}, {"iNegate", &Negate}, {"vNothing", &Nothing}});
  ASSERT_EQ(LoadLibrary("RONDEL.DLL"), h);

  // The template argument is the whole function type, and it must equal the registered one.
  // Calling through a pointer of another type is undefined behaviour, so a mismatch in result or
  // parameters gives null instead of a pointer.
  auto* add = win::GetProc<int(int, int)>(h, "iAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(win::GetProc<int(int)>(h, "iNegate")(4), -4);
  EXPECT_NE(win::GetProc<void()>(h, "vNothing"), nullptr);
  EXPECT_EQ(win::GetProcOrdinal<int(int, int)>(h, 3), add) << "by ordinal";

  EXPECT_EQ(win::GetProc<long(int, int)>(h, "iAdd"), nullptr) << "wrong result type";
  EXPECT_EQ(win::GetProc<int(int)>(h, "iAdd"), nullptr) << "wrong parameters";
  EXPECT_EQ(win::GetProc<int(int, int)>(h, "iadd"), nullptr) << "export names keep their case";
  EXPECT_EQ(win::GetProc<int(int, int)>(h, "iMissing"), nullptr);
  EXPECT_EQ(win::GetProc<int(int, int)>(h, nullptr), nullptr);
  EXPECT_EQ(win::GetProcOrdinal<int(int, int)>(h, 4), nullptr);
  // The value of a failed LoadLibrary used as a handle must lead to null, not to some module's
  // export.
  EXPECT_EQ(win::GetProc<int(int, int)>(HINSTANCE{win::kModuleFileNotFound}, "iAdd"), nullptr) << "error code";

  EXPECT_EQ(GetProcAddress(h, "iAdd"), reinterpret_cast<FARPROC>(&Add)) << "untyped";
  // By Windows convention a small integer in place of the name pointer is an ordinal. It must be
  // recognised before anything reads it as a string.
  EXPECT_EQ(GetProcAddress(h, reinterpret_cast<const char*>(std::uintptr_t{3})), reinterpret_cast<FARPROC>(&Add))
      << "an ordinal in pointer form";

  // The mark is set by export name, yet it hides the export on every route: by name, by ordinal
  // and untyped. Clearing it brings back the same pointer.
  win::SetExportAbsent("rondel.dll", "iAdd", true);
  EXPECT_EQ(win::GetProc<int(int, int)>(h, "iAdd"), nullptr) << "marked absent";
  EXPECT_EQ(win::GetProcOrdinal<int(int, int)>(h, 3), nullptr) << "absent by ordinal too";
  EXPECT_EQ(GetProcAddress(h, "iAdd"), nullptr);
  EXPECT_NE(win::GetProc<int(int)>(h, "iNegate"), nullptr) << "the others stay";
  win::SetExportAbsent("RONDEL.DLL", "iAdd", false);
  EXPECT_EQ(win::GetProc<int(int, int)>(h, "iAdd"), add);
  FreeLibrary(h);
}

TEST_F(ModuleTest, RegisteringAgainReplacesExportsAndKeepsHandleAndCount) {
  HINSTANCE a = Module("SSPP20.VBX", {{"_SpreadGetText", &Add}});
  HINSTANCE b = Module("TPNIPX.DLL", {});
  EXPECT_NE(a, b);
  EXPECT_GE(b.raw(), HINSTANCE_ERROR);
  ASSERT_EQ(LoadLibrary("sspp20.vbx"), a);
  // Called directly, not through Module, since the first registration already recorded this name
  // for TearDown. The new export list replaces the old one as a whole, while the count stays at 1.
  EXPECT_EQ(win::RegisterModule("Sspp20.Vbx", {{"_SSFreeString", &Negate}}), a);
  EXPECT_EQ(GetModuleUsage(a), 1);
  EXPECT_EQ(GetProcAddress(a, "_SpreadGetText"), nullptr);
  EXPECT_NE(GetProcAddress(a, "_SSFreeString"), nullptr);
  // The module goes although one load is still open, so no FreeLibrary follows.
  EXPECT_TRUE(win::UnregisterModule("SSPP20.VBX"));
  EXPECT_EQ(GetModuleUsage(a), 0) << "the handle is gone with the module";
  EXPECT_EQ(LoadLibrary("SSPP20.VBX").raw(), win::kModuleFileNotFound);
  EXPECT_FALSE(win::UnregisterModule("SSPP20.VBX"));
}

TEST_F(ModuleTest, LoadStringCopiesWhatFits) {
  HINSTANCE k = Program("KORVEL", {{2700, "Lanvigil"}, {1200, "Validate Switch Information from Network\nValidate"}},
                        "/opt/corvan/korvel");
  ASSERT_GE(k.raw(), HINSTANCE_ERROR);
  EXPECT_EQ(GetModuleHandle("korvel"), k) << "a program instance is loaded from its registration";
  struct Case {
    UINT id;
    int size;
    const char* expect;
    const char* why;
  } cases[] = {
      {2700, 9, "Lanvigil", "exact fit"},
      {2700, 100, "Lanvigil", "room to spare"},
      {2700, 8, "Lanvigi", "one short: size - 1 characters"},
      {2700, 1, "", "only the NUL"},
      {8122, 100, "", "an id the table does not hold"},
      {1200, 100, "Validate Switch Information from Network\nValidate", "a command string is one string"},
  };
  for (const Case& c : cases) {
    // One byte more than LoadString is told of, all set to 'X', so that buf[size] shows a write
    // past the end. With size 8, seven characters and the NUL fill buf[0] to buf[7], and buf[8]
    // must still be 'X'.
    std::vector<char> buf(c.size + 1, 'X');
    // The answer counts the characters copied, without the NUL: 8 for size 9, 7 for size 8 and 0
    // for size 1.
    EXPECT_EQ(LoadString(k, c.id, buf.data(), c.size), static_cast<int>(std::strlen(c.expect))) << c.why;
    EXPECT_STREQ(buf.data(), c.expect) << c.why;
    EXPECT_EQ(buf[c.size], 'X') << c.why;
  }
  char buf[4] = {'X', 'X', 'X', 'X'};
  EXPECT_EQ(LoadString(k, 2700, buf, 0), 0);
  EXPECT_EQ(buf[0], 'X') << "size 0 writes nothing";
  EXPECT_EQ(LoadString(k, 2700, nullptr, 10), 0);
  // 40 characters, the newline and 8 more make 49: the newline is part of the string and does not
  // split it.
  EXPECT_EQ(win::FindString(k, 1200)->size(), 49u);
  EXPECT_FALSE(win::FindString(k, 8122));

  char path[64];
  // The 18 characters of the path, without the NUL.
  EXPECT_EQ(GetModuleFileName(k, path, sizeof path), 18);
  EXPECT_STREQ(path, "/opt/corvan/korvel");
}

TEST_F(ModuleTest, LibraryStringsNeedTheLibraryLoaded) {
  HINSTANCE h = Module("FLOMEN.DLL", {}, {{1, "Port Utilization"}});
  char buf[32];
  EXPECT_EQ(LoadString(h, 1, buf, sizeof buf), 0) << "not loaded";
  ASSERT_EQ(LoadLibrary("FLOMEN.DLL"), h);
  EXPECT_EQ(LoadString(h, 1, buf, sizeof buf), 16);
  // The new table takes effect on the loaded module without another LoadLibrary, and the next
  // LoadString gives 6 characters where the old string had 16.
  EXPECT_TRUE(win::SetStringTable(h, {{1, "Errors"}}));
  EXPECT_EQ(LoadString(h, 1, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "Errors");
  EXPECT_FALSE(win::SetStringTable(HINSTANCE{win::kModuleFileNotFound}, {}));
  FreeLibrary(h);

  // No exe is given, so the path comes from the running process. Its text depends on where the
  // test was built, so only a leading '/' is checked.
  HINSTANCE p = Program("DRELMAX", {});
  char exe[256];
  EXPECT_GT(GetModuleFileName(p, exe, sizeof exe), 0) << "the running executable";
  EXPECT_EQ(exe[0], '/');
}

}  // namespace
