// The class registration table: keys and values, name-ordered enumeration,
// ProgID and misc status look-ups, built-in classes only, and removal.
#include "platform/win/regdb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// {11111111-2222-3333-4455-66778899AABB}
constexpr CLSID kThing{0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB}};
// Differs from kThing in the last byte alone, 0xBC against 0xBB, so a look-up that compared less
// than the whole id would mix the two up.
constexpr CLSID kOther{0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBC}};

int g_made = 0;

// Starts with no references and deletes itself when the count falls back to zero, so it must live
// on the heap and its creator must take a reference before using it.
struct Thing final : IUnknown {
  ULONG refs = 0;
  // Clears the result before testing the id, so a refused interface leaves null behind. Success
  // adds a reference that the caller has to release.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // Kept in a local because refs is gone once the object has deleted itself.
    const ULONG n = --refs;
    if (!n) delete this;
    return n;
  }
};

// The factory holds its own reference around QueryInterface. For IID_IUnknown the count goes 1, 2,
// 1 and the caller owns what is left; for another id it goes 1, 0, which frees the object on the
// failure path.
HRESULT MakeThing(REFIID iid, void** out) {
  ++g_made;
  auto* t = new Thing;
  t->AddRef();
  const HRESULT hr = t->QueryInterface(iid, out);
  t->Release();
  return hr;
}

class RegDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ClearRegistrationTable();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // 0x20180 is 131456 in decimal, the text expected under MiscStatus; OleRegGetMiscStatus has to
    // turn it back into the number.
    win::RegisterOleClass({kThing, "Test.Thing.1", "Thing Control", 0x20180, &MakeThing});
  }
  void TearDown() override {
    OleUninitialize();
    win::ClearRegistrationTable();
    // A test that opens a key must close it even if the key has since been deleted, or it fails
    // here.
    EXPECT_EQ(win::OpenKeyCount(), 0u) << "every key opened was closed";
  }
  static std::string Value(const char* subkey) {
    char buf[81];
    LONG size = sizeof buf;
    if (RegQueryValue(HKEY_CLASSES_ROOT, subkey, buf, &size) != ERROR_SUCCESS) return "<none>";
    return buf;
  }
  // Walks the indexes from 0 until a call fails. Any error ends the walk, not just the end of the
  // list, so a name too long for the buffer would cut the result short.
  static std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    char name[81];
    for (DWORD i = 0; RegEnumKey(HKEY_CLASSES_ROOT, i, name, sizeof name) == ERROR_SUCCESS; ++i)
      names.push_back(name);
    return names;
  }
};

TEST_F(RegDbTest, ARegisteredClassWritesItsKeys) {
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"Test.Thing.1", "Thing Control"},
      {"test.thing.1", "Thing Control"},  // names ignore case
      {"Test.Thing.1\\CLSID", "{11111111-2222-3333-4455-66778899AABB}"},
      {"CLSID\\{11111111-2222-3333-4455-66778899AABB}", "Thing Control"},
      {"CLSID\\{11111111-2222-3333-4455-66778899AABB}\\ProgID", "Test.Thing.1"},
      {"CLSID\\{11111111-2222-3333-4455-66778899AABB}\\MiscStatus", "131456"},
      {"CLSID", ""},                  // a key without a value reads as ""
      {"Test.Thing.2", "<none>"},     // no such key
      {"Test.Thing.1\\", "<none>"},   // a bad path
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.key), c.value) << c.key;
}

TEST_F(RegDbTest, EnumerationIsInNameOrderAndEndsWithNoMoreItems) {
  RegSetValue(HKEY_CLASSES_ROOT, ".rep", REG_SZ, "Report.Document", 0);
  RegSetValue(HKEY_CLASSES_ROOT, "alpha.Z", REG_SZ, "a", 0);
  // "alpha.Z" before "CLSID" shows that the order ignores case: by byte value 'C' (0x43) would
  // come before 'a' (0x61).
  EXPECT_EQ(RootNames(), (std::vector<std::string>{".rep", "alpha.Z", "CLSID", "Test.Thing.1"}));
  char small[4];
  EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 1, small, sizeof small), ERROR_MORE_DATA) << "alpha.Z needs 8 bytes";
  char name[81];
  // The four names take indexes 0 to 3, so 4 is the first one past the end.
  EXPECT_EQ(RegEnumKey(HKEY_CLASSES_ROOT, 4, name, sizeof name), ERROR_NO_MORE_ITEMS);

  HKEY clsid;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "CLSID", &clsid), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumKey(clsid, 0, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "{11111111-2222-3333-4455-66778899AABB}");
  EXPECT_EQ(RegCloseKey(clsid), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(clsid), ERROR_BADKEY) << "closed twice";
  HKEY none;
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Nothing", &none), ERROR_BADKEY);
  // The handle was never initialised, so this holds only if the failed open writes a null to it.
  EXPECT_FALSE(none);
}

TEST_F(RegDbTest, QueryValueReportsTheSizeItNeeds) {
  char buf[8];
  LONG size = sizeof buf;
  // The size goes in as the buffer's capacity, 8, and comes back as the 14 bytes needed, even
  // though the call fails.
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Test.Thing.1", buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 14) << "\"Thing Control\" and its NUL";
  size = 0;
  // Without a buffer the call is a pure size query, so a capacity of 0 is no error.
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "Test.Thing.1", nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 14);
}

TEST_F(RegDbTest, ProgIdAndMiscStatusLookUps) {
  RegSetValue(HKEY_CLASSES_ROOT, "Bad.Clsid\\CLSID", REG_SZ, "{not-a-guid}", 0);
  struct Case {
    const char* prog_id;
    HRESULT hr;
    CLSID clsid;
  } cases[] = {
      {"Test.Thing.1", S_OK, kThing},
      {"TEST.THING.1", S_OK, kThing},
      {"Test.Thing.2", CO_E_CLASSSTRING, CLSID{}},
      {"Bad.Clsid", CO_E_CLASSSTRING, CLSID{}},
      {"", CO_E_CLASSSTRING, CLSID{}},
      {"CLSID", CO_E_CLASSSTRING, CLSID{}},  // a key without a CLSID subkey
  };
  for (const Case& c : cases) {
    // Starts out non-zero so that the failing cases show the id being cleared, not merely left
    // alone.
    CLSID got{1};
    EXPECT_EQ(CLSIDFromProgID(c.prog_id, &got), c.hr) << c.prog_id;
    EXPECT_EQ(got, c.clsid) << c.prog_id;
  }

  DWORD status = 1;
  EXPECT_EQ(OleRegGetMiscStatus(kThing, DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 0x20180u);
  // An aspect of its own wins over the class's value.
  RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4455-66778899AABB}\\MiscStatus\\4", REG_SZ, "1", 0);
  EXPECT_EQ(OleRegGetMiscStatus(kThing, DVASPECT_ICON, &status), S_OK);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(OleRegGetMiscStatus(kOther, DVASPECT_CONTENT, &status), REGDB_E_CLASSNOTREG);
  // The previous look-up left 1 here, so 0 proves that a failed one overwrites the result.
  EXPECT_EQ(status, 0u);
}

TEST_F(RegDbTest, OnlyBuiltInClassesAreCreated) {
  // Keys that name a class id no module registered create nothing.
  RegSetValue(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4455-66778899AABC}", REG_SZ, "Pie Control", 0);
  struct Case {
    CLSID clsid;
    IUnknown* outer;
    HRESULT hr;
  } cases[] = {
      {kThing, nullptr, S_OK},
      {kOther, nullptr, REGDB_E_CLASSNOTREG},
      {kThing, reinterpret_cast<IUnknown*>(&g_made), CLASS_E_NOAGGREGATION},
  };
  for (const Case& c : cases) {
    IUnknown* obj = nullptr;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&obj)), c.hr)
        << win::GuidText(c.clsid);
    // An object must come back exactly when the call succeeds; obj is null again at the start of
    // each round.
    EXPECT_EQ(obj != nullptr, c.hr == S_OK);
    if (obj) obj->Release();
  }
  OleUninitialize();
  IUnknown* obj = nullptr;
  EXPECT_EQ(CoCreateInstance(kThing, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&obj)),
            CO_E_NOTINITIALIZED);
  // Balances the OleUninitialize above, so that the one in TearDown has an initialisation to undo.
  OleInitialize(nullptr);
}

TEST_F(RegDbTest, RemovedEntriesAreGoneForEveryLookUp) {
  // Opened before the deletions so that the handle outlives its key.
  HKEY progid;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Test.Thing.1", &progid), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4455-66778899AABB}"), ERROR_SUCCESS);
  DWORD status = 7;
  EXPECT_EQ(OleRegGetMiscStatus(kThing, DVASPECT_CONTENT, &status), REGDB_E_CLASSNOTREG);
  IUnknown* obj = nullptr;
  EXPECT_EQ(CoCreateInstance(kThing, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&obj)),
            REGDB_E_CLASSNOTREG);
  // The ProgID key stays until it is removed too; a handle to a removed key reads nothing.
  CLSID id;
  // Still succeeds because the ProgID's own CLSID subkey supplies the id; the class it names need
  // not exist any more.
  EXPECT_EQ(CLSIDFromProgID("Test.Thing.1", &id), S_OK);
  ASSERT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Test.Thing.1"), ERROR_SUCCESS);
  char buf[81];
  LONG size = sizeof buf;
  EXPECT_EQ(RegQueryValue(progid, nullptr, buf, &size), ERROR_BADKEY);
  EXPECT_EQ(RegCloseKey(progid), ERROR_SUCCESS);
  // A null subkey stands for the root itself, which can't be deleted.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_ACCESS_DENIED);

  // Unregistering a class takes all its keys with it.
  win::RegisterOleClass({kOther, "Test.Other.1", "Other", 0, &MakeThing});
  EXPECT_TRUE(win::UnregisterOleClass(kOther));
  EXPECT_FALSE(win::UnregisterOleClass(kOther));
  // The parent "CLSID" key stays although both classes under it are gone.
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"CLSID"}));
}

}  // namespace
