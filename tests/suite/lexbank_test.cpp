// LEXBANK.DLL with the shipped lexbank.ini and a test's own: a known device
// type gives its table and texts through the module's entries, an unknown
// one (or a section missing a key) handle 0, and nothing stays allocated.
#include "include/lexbank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "include/builtins.h"
#include "platform/snmpv1/asn1.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "tests/common/tempsuite.h"

namespace {

std::array<BYTE, LB_DESCRIPTOR_SIZE> Descriptor(const char* oid) {
  snmp::Oid o;
  EXPECT_TRUE(snmp::ParseOid(oid, &o));
  std::array<BYTE, LB_DESCRIPTOR_SIZE> d{};
  lexbank::OidToDescriptor(o.data(), o.size(), d.data());
  return d;
}

TEST(Lexbank, TablesByDeviceTypeAndId) {
  suite::RegisterBuiltinModules();
  corvan::test::TempSuite suite;
  ASSERT_NO_FATAL_FAILURE(suite.Make("lexbank-XXXXXX"));
  ASSERT_NO_FATAL_FAILURE(suite.CopyShipped("lexbank.ini"));
  std::ofstream(suite.dir() + "/lexbank.ini", std::ios::app)
      << "[1.3.6.1.4.1.32473.3.1:4]\nSlot=Board %u\nPort=%u%% Port %u\n[1.3.6.1.4.1.32473.3.1:5]\nSlot=Only\n";
  const std::size_t blocks = win::GlobalBlocks().size();
  const HINSTANCE lib = LoadLibrary(kLexbankModule);
  ASSERT_GE(lib.raw(), HINSTANCE_ERROR);
  auto* load = win::GetProc<LoadOptionTableFn>(lib, "vLoadOptionTable");
  auto* free_table = win::GetProc<FreeOptionTableFn>(lib, "vFreeOptionTable");
  ASSERT_TRUE(load && free_table);

  struct Case {
    const char* what;
    const char* oid;
    WORD id;
    bool found;
    const char* slot3;
    const char* port7;
  } cases[] = {
      {"the switch, shipped", "1.3.6.1.4.1.32473.1.1", 1, true, "Slot 3", "Port 7"},
      {"the switch, another id", "1.3.6.1.4.1.32473.1.1", 2, false, "", ""},
      {"a q4 hub of the test's file, only the first %u replaced", "1.3.6.1.4.1.32473.3.1", 4, true, "Board 3",
       "7%% Port %u"},
      {"a section without Port", "1.3.6.1.4.1.32473.3.1", 5, false, "", ""},
      {"an unknown type", "1.3.6.1.4.1.9.1.1", 1, false, "", ""},
      {"no type at all", "0.0", 1, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto d = Descriptor(c.oid);
    HGLOBAL t = HGLOBAL{static_cast<WORD>(0x1234)};
    load(d.data(), c.id, &t);
    EXPECT_EQ(static_cast<bool>(t), c.found);
    std::string slot, port;
    EXPECT_EQ(lexbank::OptionText(t, LB_CLASS_SLOT, 3, &slot), c.found);
    EXPECT_EQ(lexbank::OptionText(t, LB_CLASS_PORT, 7, &port), c.found);
    EXPECT_EQ(slot, c.slot3);
    EXPECT_EQ(port, c.port7);
    std::string other;
    EXPECT_FALSE(lexbank::OptionText(t, 9, 1, &other)) << "an unknown class";
    free_table(t);
  }
  free_table(HGLOBAL{});
  FreeLibrary(lib);
  EXPECT_EQ(win::GlobalBlocks().size(), blocks) << win::GlobalLeakReport(win::GlobalBlocks());
}

TEST(Lexbank, DescriptorHoldsTheOidAsWords) {
  const auto d = Descriptor("1.3.6.1.4.1.32473.1.1");
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[2], 3);
  EXPECT_EQ(d[12], 0xD9);  // 32473 = 0x7ED9, little-endian
  EXPECT_EQ(d[13], 0x7E);
  EXPECT_EQ(d[18], 0);
  EXPECT_EQ(lexbank::DescriptorOid(d.data()), "1.3.6.1.4.1.32473.1.1");
}

// An OID the words cannot hold whole names no type, never another's (its
// sub-identifiers cut to 16 bits, at a 0, or to 40 of them).
TEST(Lexbank, AnOidTheDescriptorCannotHoldNamesNoType) {
  std::string forty = "1.3.6.1.4.1.32473";
  for (int i = 7; i < 40; ++i) forty += ".1";
  const struct {
    const char* what;
    std::string oid;
    const char* named;
  } cases[] = {
      {"a sub-identifier of 16 bits", "1.3.6.1.4.1.65535.1", "1.3.6.1.4.1.65535.1"},
      {"one above", "1.3.6.1.4.1.98009.1.1", ""},  // 98009 = 0x17ED9: 32473 in its low 16 bits
      {"a 0 inside", "1.3.6.1.4.1.32473.0.1", ""},
      {"forty", forty, forty.c_str()},
      {"forty-one", forty + ".1", ""},
  };
  for (const auto& c : cases) {
    snmp::Oid o;
    ASSERT_TRUE(snmp::ParseOid(c.oid.c_str(), &o)) << c.what;
    std::array<BYTE, LB_DESCRIPTOR_SIZE> d;
    d.fill(0xAA);
    EXPECT_EQ(lexbank::OidToDescriptor(o.data(), o.size(), d.data()), *c.named != 0) << c.what;
    EXPECT_EQ(lexbank::DescriptorOid(d.data()), c.named) << c.what;
  }
}

}  // namespace

// Entry 3 (through the module, as the programs call it): each text appended
// behind a blank, cut to the size; the hubs' chassis tables of the shipped
// file.
TEST(Lexbank, FormatOptionTextAppendsAndCuts) {
  suite::RegisterBuiltinModules();
  corvan::test::TempSuite suite;
  ASSERT_NO_FATAL_FAILURE(suite.Make("lexbank-format-XXXXXX"));
  ASSERT_NO_FATAL_FAILURE(suite.CopyShipped("lexbank.ini"));
  const std::size_t blocks = win::GlobalBlocks().size();
  const HINSTANCE lib = LoadLibrary(kLexbankModule);
  ASSERT_GE(lib.raw(), HINSTANCE_ERROR);
  auto* format = win::GetProc<FormatOptionTextFn>(lib, "vFormatOptionText");
  ASSERT_NE(format, nullptr);
  // The q4 8-slot chassis: the group's OID, the chassis type, the backplane type.
  const auto q4 = Descriptor("1.3.6.1.4.1.32473.3.1.1.8.2");
  // A q7 chassis: its type as an OID value, the count first.
  const auto q7 = Descriptor("11.1.3.6.1.4.1.32473.2.9.10.12");
  HGLOBAL t4{}, t7{}, t6{};
  vLoadOptionTable(q4.data(), 1, &t4);
  vLoadOptionTable(q7.data(), 4, &t7);
  vLoadOptionTable(Descriptor("11.1.3.6.1.4.1.32473.2.9.10.6").data(), 0, &t6);
  ASSERT_TRUE(t4 && t7 && t6);
  struct Case {
    HGLOBAL table;
    const char* start;
    int cls;
    unsigned value;
    int size;
    const char* expect;
  };
  const Case cases[] = {
      {t4, "", LB_CLASS_SLOT, 4, 60, "Board 4"},
      {t4, "Board 4", LB_CLASS_PORT, 16, 60, "Board 4 Port 16"},
      {t7, "", LB_CLASS_SLOT, 12, 60, "Slot 12"},
      {t6, "Bay 3", LB_CLASS_PORT, 1, 60, "Bay 3 Jack 1"},
      {t7, "Slot 12", LB_CLASS_PORT, 24, 11, "Slot 12 Po"},  // cut to size - 1
      {t7, "", 3, 1, 60, ""},                                 // no such class: unchanged
      {HGLOBAL{}, "kept", LB_CLASS_SLOT, 1, 60, "kept"},
  };
  for (const auto& c : cases) {
    char text[64] = {};
    std::strcpy(text, c.start);
    format(c.table, c.cls, 2, c.value, 0, c.size, text);
    EXPECT_STREQ(text, c.expect) << c.start << " + " << c.value;
  }
  vFreeOptionTable(t4);
  vFreeOptionTable(t7);
  vFreeOptionTable(t6);
  FreeLibrary(lib);
  EXPECT_EQ(win::GlobalBlocks().size(), blocks);
}
