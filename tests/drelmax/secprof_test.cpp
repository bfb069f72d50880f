// The agent security profiles: their tables, the secure type names in
// drelmax.ini, the action combo boxes and the SET requests they build,
// byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "platform/win/controls.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

class Profiles : public drelmaxtest::DrelmaxTest {
 protected:
  // Names the agent section that a profile made afterwards takes its names from, so a test calls
  // it before it constructs the profile.
  void Context(const char* section) {
    ASSERT_TRUE(CIniProfile().WriteString("Agent", "CurrentContext", section, drelmax::IDS_INI_FILE));
  }
};

std::vector<int> Instance(const BYTE* b) { return std::vector<int>(b, b + SP_INSTANCE_SIZE); }
std::vector<int> Zeros() { return std::vector<int>(SP_INSTANCE_SIZE, 0); }

TEST_F(Profiles, TheNamesSectionComesFromTheAgentsProfileSection) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  EXPECT_STREQ(q7.NamesSection(), "Q7 Secure Types");
  Context("Q4 Hub");
  CQ4SecureProfile q4;
  EXPECT_STREQ(q4.NamesSection(), "Q4 Secure Types");
  Context("Nowhere");
  CQ7SecureProfile other;
  EXPECT_STREQ(other.NamesSection(), "Secure Profiles");

  // The context is now Nowhere, yet q7 and q4 answer with the names of their own families: a
  // profile keeps the names section it started with.
  CString name;
  q7.GetSecureTypeName(15, name);
  EXPECT_EQ(name.str(), "Single MAC Jam");
  q4.GetSecureTypeName(14, name);
  EXPECT_EQ(name.str(), "Eaves 1-Shot Prt+Trp");
  // Every secure type of both families has a name of at most 20 characters.
  for (CQ7SecureProfile* p : {static_cast<CQ7SecureProfile*>(&q7), static_cast<CQ7SecureProfile*>(&q4)}) {
    BYTE row[14];
    // GetCatalogueRow returns 0 for a position in the table and another value past its end, which
    // ends the loop. The first byte of a row is the type id.
    for (int pos = 0; p->GetCatalogueRow(row, pos) == 0; ++pos) {
      p->GetSecureTypeName(row[0], name);
      EXPECT_NE(name.str(), "Invalid Secure Type") << p->NamesSection() << " " << int(row[0]);
      EXPECT_LE(name.GetLength(), SP_NAME_MAX);
      WORD found = 0;
      // If two types shared a name, the search would give the same id for both and one of the two
      // comparisons would fail.
      EXPECT_EQ(p->FindSecureTypeByName(name, &found), 0);
      EXPECT_EQ(found, row[0]) << "names are unique";
    }
  }
}

TEST_F(Profiles, RenamingChangesOneNameOnly) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  q7.SetSecureTypeName(3, "Soft Guard");
  CString name;
  q7.GetSecureTypeName(3, name);
  EXPECT_EQ(name.str(), "Soft Guard");
  q7.GetSecureTypeName(4, name);
  EXPECT_EQ(name.str(), "Soft Intr + Trap");
  q7.GetSecureTypeName(35, name);
  EXPECT_EQ(name.str(), "Invalid Secure Type");
  // Neither answer is 9, so both the id found, 3, and the 0 written for an unknown name are seen
  // to be set by the call.
  WORD id = 9;
  EXPECT_EQ(q7.FindSecureTypeByName("Soft Guard", &id), 0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(q7.FindSecureTypeByName("Soft Intrusion", &id), 1);
  EXPECT_EQ(id, 0);
}

TEST_F(Profiles, TheTablesAreThoseOfEachFamily) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  CQ4SecureProfile q4;
  BYTE row[14];
  int rows = 0;
  while (q7.GetCatalogueRow(row, rows) == 0) ++rows;
  EXPECT_EQ(rows, 34);
  rows = 0;
  while (q4.GetCatalogueRow(row, rows) == 0) ++rows;
  EXPECT_EQ(rows, 14);
  // Positions start at 0 and ids at 1, so position 26 is the row of id 27.
  ASSERT_EQ(q7.GetCatalogueRow(row, 26), 0);
  EXPECT_EQ(std::vector<int>(row, row + 14), (std::vector<int>{27, 0, 2, 0, 1, 0, 0, 0, 1, 0, 2, 0, 1, 0}));

  CString sec, learn, hard, soft;
  ASSERT_EQ(q7.GetMibLabels(23, sec, learn, hard, soft), 0);
  EXPECT_EQ(std::vector<std::string>({sec.str(), learn.str(), hard.str(), soft.str()}),
            (std::vector<std::string>{"hardIntrusEavesProt", "singleMacUserEntry", "jamHealEavesEn", "noAction"}));
  EXPECT_EQ(q7.GetMibLabels(35, sec, learn, hard, soft), 1);

  CString text;
  // Seven texts parted by tabs, the name first.
  ASSERT_EQ(q7.FormatSecureType(11, text), 0);
  EXPECT_EQ(text.str(), "One-Shot Jam\tOff\tOne-Shot Auto-Learn\tOn\tOff\tJam w/Auto-Heal\tNone");
  ASSERT_EQ(q7.FormatSecureType(10, text), 0);
  EXPECT_EQ(text.str(), "Soft+Eaves+Trap+Part\tOn\tContinuous Auto-Learn\tOff\tOn\tNone\tSend Trap and Partition");
  EXPECT_EQ(q7.FormatSecureType(0, text), 1);
  EXPECT_EQ(q7.FormatSecureType(99, text), 1);

  EXPECT_EQ(q7.HasNodeAccessList(3), 1);
  EXPECT_EQ(q7.HasNodeAccessList(11), 0);
  // An id outside the table counts as having a list, and further down as using a single MAC;
  // neither call reports an error.
  EXPECT_EQ(q7.HasNodeAccessList(99), 1);
  EXPECT_TRUE(q7.UsesSingleMac(15));
  EXPECT_FALSE(q7.UsesSingleMac(11));
  EXPECT_TRUE(q7.UsesSingleMac(99));
  EXPECT_FALSE(q4.UsesSingleMac(7)) << "q4 has no single-MAC type";
}

// The id is both the start and the answer, so a caller walks the types by passing it back in. With
// filter 0 the walk goes from 1 to 3, leaving out 2, and ends at 6; with filter 1 it runs on to
// 34. At the end the result is 1 and the id stays as it was.
TEST_F(Profiles, NextSecureTypeWithoutHostSecurityStopsAtTheSoftModes) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  struct Case {
    int filter;
    WORD from;
    int result;
    WORD id;
  };
  const Case cases[] = {{0, 0, 0, 1}, {0, 1, 0, 3}, {0, 2, 0, 3}, {0, 5, 0, 6}, {0, 6, 1, 6},
                        {1, 6, 0, 7}, {1, 33, 0, 34}, {1, 34, 1, 34}};
  for (const auto& c : cases) {
    WORD id = c.from;
    CString name;
    EXPECT_EQ(q7.NextSecureType(c.filter, name, &id), c.result) << c.filter << " from " << c.from;
    EXPECT_EQ(id, c.id) << c.filter << " from " << c.from;
    if (c.result == 0) {
      CString expect;
      q7.GetSecureTypeName(c.id, expect);
      EXPECT_EQ(name.str(), expect.str());
    }
  }
}

TEST_F(Profiles, MatchingAgentValuesAndActionChoices) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  CQ4SecureProfile q4;
  struct Case {
    CQ7SecureProfile* profile;
    DWORD sec, learn, hard, soft;
    WORD kind;
    WORD id;
  };
  // The security value of a q4 port is packed from two 16-bit halves: 3 | (2 << 16) is 0x20003.
  const DWORD q4_3_2 = 3 | (2u << 16), q4_1_2 = 1 | (2u << 16);
  // The kind picks the rows that are compared: the last two cases pass the same four numbers,
  // which give id 3 for SP_BOARD_OTHER and no match for SP_BOARD_HOST_SECURE.
  const Case cases[] = {
      {&q7, 5, 3, 4, 2, 0, 15}, {&q7, 8, 3, 6, 3, 0, 34}, {&q7, 2, 1, 1, 1, 0, 77},  // no secure type: kept
      {&q4, q4_3_2, 4, 9, 3, SP_BOARD_HOST_SECURE, 8},                                 // hard action not compared
      {&q4, q4_1_2, 1, 0, 4, SP_BOARD_OTHER, 5},
      {&q4, q4_3_2, 2, 0, 2, SP_BOARD_OTHER, 3},  // a later row of the same id
      {&q4, q4_3_2, 2, 0, 2, SP_BOARD_HOST_SECURE, 77},
  };
  for (const auto& c : cases) {
    // 77 is no id of either family, so it shows when nothing matched. MatchAgentValues returns 0
    // in that case too; a caller learns of it from an id that did not change.
    WORD id = 77;
    CString name = "kept";
    EXPECT_EQ(c.profile->MatchAgentValues(c.sec, c.learn, c.hard, c.soft, c.kind, &id, name), 0);
    EXPECT_EQ(id, c.id) << c.sec << " " << c.learn << " " << c.soft;
  }

  // The action combo: the list of the flags, the code as item data.
  HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 200, 200, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, parent, HMENU{}, HINSTANCE{},
                            nullptr);
  ASSERT_TRUE(combo);
  EXPECT_EQ(q7.FillActionList(combo, 0, 1, 1), 0);
  ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 4);
  char text[64];
  SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Partition and send trap");
  // The item data, not the list position, carries the action code: position 1 holds code 6.
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 1, 0), 6);
  // Partition and trap on the record of a one-shot hard intrusion type: 14.
  SendMessage(combo, CB_SETCURSEL, 1, 0);
  // The record goes in with type 13 and is changed in place, so both action fields are read from
  // it after the call. The choice is the combo's current selection, which is why CB_SETCURSEL is
  // sent first.
  WORD record[7] = {13, 2, 0, 0, 1, 2, 1};
  WORD id = 0;
  CString name;
  EXPECT_EQ(q7.MatchActionChoice(record, combo, 0, name, &id), 0);
  EXPECT_EQ(id, 14);
  EXPECT_EQ(record[kSpHardAction], 2);
  EXPECT_EQ(record[kSpSoftAction], 2);
  EXPECT_EQ(name.str(), "One-Shot Part+Trap");
  // Emptied before the next fill, so the count that follows is of the new list alone.
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(q4.FillActionList(combo, 1, 0, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 4);
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  // Flags without a row are no error: the call returns 0 and the list stays empty.
  EXPECT_EQ(q7.FillActionList(combo, 1, 1, 0), 0);
  EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0) << "no row lists these flags";
  // Destroys the combo too, as a child window goes with its parent.
  DestroyWindow(parent);
}

TEST_F(Profiles, Q7EntrySetsCarryTheLabelsAndTheSingleMac) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  struct Case {
    const char* what;
    WORD id, state;
    const char* mac;
    int result;
    const char* values;
    DWORD security_type;
  };
  // The state picks the last value: 1 gives create, 2 and 4 modify, 3 delete, while 0 and 8 give
  // result 1. The MAC goes out for a single-MAC type; type 11 sends twelve zeros although one was
  // passed, and an empty MAC is sent as zeros as well.
  const Case cases[] = {
      {"new single MAC", 15, 1, "023247000015", 0,
       "023247000015\nhardIntrusCtrl\nsingleMacUserEntry\njamPortAutoHeal\nnoAction\ncreate", 5},
      {"single MAC without a MAC", 16, 2, "", 0,
       "000000000000\nhardIntrusCtrl\nsingleMacUserEntry\njamPortAutoHeal\nsendTrap\nmodify", 5},
      {"a MAC given to a learning type", 11, 4, "023247000015", 0,
       "000000000000\nhardIntrusCtrl\noneShotAutoLearn\njamPortAutoHeal\nnoAction\nmodify", 5},
      {"delete keeps its own labels", 32, 3, "", 0,
       "000000000000\nadvanceIntrusEavesProt\noneShotAutoLearn\npartitionEavesEn\nsendTrap\ndelete", 8},
      {"loaded: nothing to send", 1, 0, "", 1, "", 0},
      {"applied: nothing to send", 1, 8, "", 1, "", 0},
  };
  for (const auto& c : cases) {
    CString objects, values;
    BYTE instance[SP_INSTANCE_SIZE];
    // Filled with 0xEE so that a byte which BuildEntrySet leaves unwritten differs from the
    // expected zero.
    std::memset(instance, 0xEE, sizeof instance);
    WORD count = 0;
    DWORD sec = 0;
    EXPECT_EQ(q7.BuildEntrySet(c.id, c.state, 6, 2, c.mac, 1, objects, values, instance, &count, &sec), c.result)
        << c.what;
    // Slot 6 is byte 4, port 2 is byte 5 and the rest is zero. The cases with nothing to send are
    // held to this as well, since they are left out after the check.
    std::vector<int> expect = Zeros();
    expect[4] = 6;
    expect[5] = 2;
    EXPECT_EQ(Instance(instance), expect) << c.what;
    if (c.result != 0) continue;
    // Names and values are two lists with one item per line. Item n of one belongs to item n of
    // the other, so their order must change together, and the count is the number of items.
    EXPECT_EQ(objects.str(),
              "q7GxpAuthCfgMacAddr\nq7GxpAuthCfgSecurType\nq7GxpAuthCfgAddrLearnMode\nq7GxpAuthCfgHardActionMode\n"
              "q7GxpAuthCfgSoftActionMode\nq7GxpAuthCfgStatus");
    EXPECT_EQ(values.str(), c.values) << c.what;
    EXPECT_EQ(count, 6);
    EXPECT_EQ(sec, c.security_type) << c.what;
  }
}

TEST_F(Profiles, Q4EntrySetsByBoardKindAndLevel) {
  Context("Q4 Hub");
  CQ4SecureProfile q4;
  // A host-secure port is set with four objects, a plain port with the first two of them, and port
  // 0 with the pair for the whole board.
  const char* port4 = "q4EnetPortAuthStatus\nq4EnetPortAuthAction\nq4EnetPortAddrLearnMode\nq4EnetPortTxSecurity";
  const char* port2 = "q4EnetPortAuthStatus\nq4EnetPortAuthAction";
  const char* board = "q4EnetBoardAuthStatus\nq4EnetBoardAuthAction";
  struct Case {
    const char* what;
    WORD id, state, port, kind;
    int result;
    const char* objects;
    const char* values;
    WORD count;
    DWORD security_type;
  };
  // A delete replaces the type's own action: type 5 sends partition when new and noAction when
  // deleted. The security type of a port packs two halves, as 2 | (3 << 16) = 0x30002 for
  // sendTrap; for a board the expected value has no high half.
  const Case cases[] = {
      {"host-secure port", 8, 1, 7, 1, 0, port4, "on\nsendTrap\noneShotLearn\noff", 4, 2 | (3u << 16)},
      {"host-secure port, continuous", 2, 2, 7, 1, 0, port4, "on\nnoAction\ncontinuousLearn\non", 4,
       3 | (2u << 16)},
      {"host-secure port deleted", 12, 3, 7, 1, 0, port4, "off\nnoAction\nnoAutoLearn\noff", 4, 3 | (2u << 16)},
      {"plain port", 5, 1, 6, 0, 0, port2, "on\npartition", 2, 2 | (4u << 16)},
      {"plain port deleted", 5, 3, 6, 0, 0, port2, "off\nnoAction", 2, 3 | (2u << 16)},
      {"a type a plain board lacks", 2, 1, 6, 0, 1, "", "", 0, 0},
      {"board", 9, 2, 0, 1, 0, board, "on\npartition", 2, 2},
      {"board deleted", 9, 3, 0, 0, 0, board, "off\nnoAction", 2, 3},
  };
  for (const auto& c : cases) {
    // Starting from x shows that a refused type leaves both texts empty and not as they were.
    CString objects = "x", values = "x";
    BYTE instance[SP_INSTANCE_SIZE];
    std::memset(instance, 0xEE, sizeof instance);
    WORD count = 0;
    DWORD sec = 0;
    EXPECT_EQ(q4.BuildEntrySet(c.id, c.state, 3, c.port, "023247000015", c.kind, objects, values, instance, &count,
                               &sec),
              c.result)
        << c.what;
    std::vector<int> expect = Zeros();
    expect[4] = 3;
    expect[5] = c.port;
    EXPECT_EQ(Instance(instance), expect) << c.what;
    EXPECT_EQ(objects.str(), c.objects) << c.what;
    EXPECT_EQ(values.str(), c.values) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(sec, c.security_type) << c.what;
  }
}

TEST_F(Profiles, NodeSetsAndTheirInstanceBytes) {
  Context("Q7 Hub");
  CQ7SecureProfile q7;
  CQ4SecureProfile q4;
  CString objects, values;
  BYTE instance[SP_INSTANCE_SIZE];
  WORD count = 0;
  std::memset(instance, 0xEE, sizeof instance);
  ASSERT_EQ(q7.BuildNodeSet(1, 4, 1, 2, 1, "0232470000Ab", "nodeNotAllow", objects, &count, values, instance), 0);
  // The segment type fills bytes 0 to 3, low byte first; slot is byte 4, port byte 5, the MAC
  // bytes 6 to 11 and the segment goes to byte 43. The MAC digits are read in either case, so Ab
  // becomes 0xAB.
  std::vector<int> expect = Zeros();
  expect[0] = 2;  // segment type, 32 bits
  expect[4] = 4;
  expect[5] = 1;
  const int mac[] = {0x02, 0x32, 0x47, 0x00, 0x00, 0xAB};
  for (int i = 0; i < 6; ++i) expect[6 + i] = mac[i];
  expect[43] = 1;  // segment
  EXPECT_EQ(Instance(instance), expect);
  EXPECT_EQ(objects.str(), "q7GxpNodeAccessCtrlType\nq7GxpNodeAccessStatus");
  EXPECT_EQ(values.str(), "nodeNotAllow\ncreate");
  EXPECT_EQ(count, 2);
  ASSERT_EQ(q7.BuildNodeSet(2, 4, 1, 2, 1, "0232470000ab", "nodeAllow", objects, &count, values, instance), 0);
  EXPECT_EQ(values.str(), "nodeAllow\nmodify");
  ASSERT_EQ(q7.BuildNodeSet(3, 4, 1, 2, 1, "0232470000ab", "nodeAllow", objects, &count, values, instance), 0);
  EXPECT_EQ(values.str(), "nodeAllow\ndelete");
  // State 4 is refused for a node, whereas for a q7 entry it is sent as a modify.
  EXPECT_EQ(q7.BuildNodeSet(4, 4, 1, 2, 1, "0232470000ab", "nodeAllow", objects, &count, values, instance), 1);

  struct Case {
    WORD state;
    int result;
    const char* values;
  };
  // A q4 node is set to valid whether it is new or changed, and to invalid for a delete; states 4
  // and 0 are refused with 1.
  const Case cases[] = {{1, 0, "2\n5\nvalid"}, {2, 0, "2\n5\nvalid"}, {3, 0, "2\n5\ninvalid"}, {4, 1, ""}, {0, 1, ""}};
  for (const auto& c : cases) {
    values = "";
    std::memset(instance, 0xEE, sizeof instance);
    EXPECT_EQ(q4.BuildNodeSet(c.state, 2, 5, 1, 1, "023247000105", "nodeAllow", objects, &count, values, instance),
              c.result)
        << c.state;
    if (c.result != 0) continue;
    EXPECT_EQ(objects.str(), "q4EnetAuthNodesSlotIndex\nq4EnetAuthNodesPortIndex\nq4EnetAuthNodesStatus");
    EXPECT_EQ(values.str(), c.values);
    EXPECT_EQ(count, 3);
    // The q4 instance holds just the MAC, at bytes 6 to 11. Slot 2 and port 5 travel as the first
    // two values instead.
    std::vector<int> q4expect = Zeros();
    const int q4mac[] = {0x02, 0x32, 0x47, 0x00, 0x01, 0x05};
    for (int i = 0; i < 6; ++i) q4expect[6 + i] = q4mac[i];
    EXPECT_EQ(Instance(instance), q4expect);
  }
}

}  // namespace
