// The topology engine's device classes (korvel.ini's lists, the families)
// and its chassis decisions on crafted hub configuration results with the
// chassis database seeded from the shipped concdb.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "include/hubkav.h"
#include "korvel/objset.h"
#include "korvel/vlantop2.h"
#include "korvel/vlantopo.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

// Zero-fills the address before parsing, so bytes the parser leaves alone are still defined. The
// parse result is dropped, which means callers must pass well-formed literals.
NETADDR Addr(const char* text) {
  NETADDR a{};
  bTextToAddr(&a, text);
  return a;
}

// Fixture for the tests that need ini files in the suite directory. SetUp puts the shipped
// concdb.ini and family.ini there; korvel.ini is written by each test through ClassLists, because
// the lists differ per test.
class Classes : public KorvelFixture {
 protected:
  void SetUp() override {
    KorvelFixture::SetUp();
    // A failed ASSERT inside CopyShipped would only leave that helper. The wrapper makes SetUp
    // return as well, so a missing file is reported here and not as a wrong class later.
    for (const char* f : {"concdb.ini", "family.ini"}) ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped(f));
  }
  // Replaces korvel.ini as a whole, so lists from an earlier call do not linger. The stream is a
  // temporary that closes at the end of the statement, so the file is complete on disk before the
  // caller asks for a class.
  void ClassLists(const char* sw, const char* tmx, const char* m3x) {
    std::ofstream(suite_.dir() + "/korvel.ini", std::ios::trunc)
        << "[SWITCH_CLASS]\nDEVICE=" << sw << "\n[Z44_CLASS]\nDEVICE=" << tmx << "\n[M3X_CLASS]\nDEVICE=" << m3x << "\n";
  }
};

TEST_F(Classes, TypesByFamilyAndClassList) {
  // The lists are chosen to set rules against each other: 7010 is listed yet must stay a hub, 6401
  // is absent (only 6400 is listed) yet must not be one, 112 contains the digits of 12, and the
  // last list has a blank after its comma.
  ClassLists("7010,6400,112,5", "4400", "3300, 3301");
  struct Case { const char* why; WORD type; int cls; BOOL want; };
  const Case cases[] = {
      {"Q700 is a hub whatever SWITCH_CLASS says", 7010, VT_CLASS_HUB, TRUE},
      {"K6400 never, listed or not", 6401, VT_CLASS_HUB, FALSE},
      {"listed in SWITCH_CLASS: no hub", 112, VT_CLASS_HUB, FALSE},
      {"12 is not 112", 12, VT_CLASS_HUB, TRUE},
      {"not listed: a hub", 4000, VT_CLASS_HUB, TRUE},
      {"type 0 is nothing", 0, VT_CLASS_HUB, FALSE},
      {"TMX listed", 4400, VT_CLASS_TMX, TRUE},
      {"TMX: 44 is not 4400", 44, VT_CLASS_TMX, FALSE},
      {"M3X with blanks in the list", 3301, VT_CLASS_M3X, TRUE},
      {"M3X: no substring", 330, VT_CLASS_M3X, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(bIsTypeOfClass(c.type, c.cls), c.want) << c.why;

  // Only .30 gets a type here. The lookups of .31 show the default for an address the map lacks:
  // it counts as a hub and as neither of the listed classes.
  CStrMap types(25);
  types.SetAt("127.0.0.30", 4400);
  const NETADDR known = Addr("127.0.0.30"), unknown = Addr("127.0.0.31");
  EXPECT_TRUE(bIsAddrOfClass(types, &known, VT_CLASS_TMX));
  EXPECT_TRUE(bIsAddrOfClass(types, &unknown, VT_CLASS_HUB)) << "not in the map: a hub";
  EXPECT_FALSE(bIsAddrOfClass(types, &unknown, VT_CLASS_TMX)) << "... and neither TMX";
  EXPECT_FALSE(bIsAddrOfClass(types, &unknown, VT_CLASS_M3X)) << "... nor M3X";

  // Entries are compared as whole numbers: 13 is found behind a blank, while 12 is not found
  // inside 112.
  EXPECT_TRUE(bListHasNumber("12, 13", 13));
  EXPECT_FALSE(bListHasNumber("112,5", 12));
  EXPECT_FALSE(bListHasNumber("", 0));
}

// A hub result with the given tables (descriptor: any chassis).
struct Board { WORD slot, sub, kind, key, agent, group; };
// ports is a bit mask in which port p has bit p-1: 0xFFF covers ports 1 to 12 and 0xFFF000 covers
// 13 to 24. A slot may have several records, one per group.
struct Group { WORD slot, group; short segment; WORD cls; DWORD ports; };
// index is the number that Board.agent refers to in the crafted data: the board in slot 3 names
// agent 2, which is 127.0.0.41.
struct Agent { WORD slot, index; const char* addr; };

// Lays out one table block: a header of first bytes holding the record count, then n records of
// size bytes, so record 2 starts at first + 2 * size. fill writes each record while the block is
// locked and must stay within size bytes. With n = 0 the block is just a header with count 0. The
// caller takes over the returned handle.
HGLOBAL Table(std::size_t first, std::size_t size, std::size_t n, const std::function<void(std::size_t, BYTE*)>& fill) {
  const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(first + n * size));
  win::GlobalLockGuard g(h);
  le::put(g.data(), cfgtable::wCount, static_cast<DWORD>(n));
  for (std::size_t i = 0; i < n; ++i) fill(i, g.data() + first + i * size);
  return h;
}

// Builds the three tables first and stores their raw handles in the result block, so a test passes
// on a single handle and ends with vFreeHubConfig on it. The board records start at an offset of
// their own, kRecordsAt, while groups and agents start at kEntriesAt.
HGLOBAL Result(const char* hub, const std::vector<Board>& boards, const std::vector<Group>& groups,
               const std::vector<Agent>& agents) {
  const HGLOBAL r = hAllocBlock(UT_BLOCK_FLAGS, cfgjobresult::kSize);
  win::GlobalLockGuard g(r);
  corvan::WriteAddr(g.data(), 0, Addr(hub));
  le::put(g.data(), cfgjobresult::hHubBoards,
          Table(cfghubboard::kRecordsAt, cfghubboard::kSize, boards.size(), [&](std::size_t i, BYTE* e) {
            le::put(e, cfghubboard::wSlot, boards[i].slot);
            le::put(e, cfghubboard::wSubIndex, boards[i].sub);
            le::put(e, cfghubboard::wKind, boards[i].kind);
            le::put(e, cfghubboard::wKey, boards[i].key);
            le::put(e, cfghubboard::wAgent, boards[i].agent);
            le::put(e, cfghubboard::wPortGroup, boards[i].group);
          }).raw());
  le::put(g.data(), cfgjobresult::hHubPorts,
          Table(cfgtable::kEntriesAt, cfghubgroup::kSize, groups.size(), [&](std::size_t i, BYTE* e) {
            le::put(e, cfghubgroup::wSlot, groups[i].slot);
            le::put(e, cfghubgroup::wGroup, groups[i].group);
            // The field is unsigned, so the cast stores the bit pattern of the signed number; a
            // reader gets a negative segment back by casting to short.
            le::put(e, cfghubgroup::wSegment, static_cast<WORD>(groups[i].segment));
            le::put(e, cfghubgroup::wSegClass, groups[i].cls);
            le::put(e, cfghubgroup::dwPorts, groups[i].ports);
          }).raw());
  le::put(g.data(), cfgjobresult::hHubAgents,
          Table(cfgtable::kEntriesAt, cfghubagent::kSize, agents.size(), [&](std::size_t i, BYTE* e) {
            le::put(e, cfghubagent::wSlot, agents[i].slot);
            le::put(e, cfghubagent::wIndex, agents[i].index);
            corvan::WriteAddr(e, cfghubagent::addr.offset, Addr(agents[i].addr));
          }).raw());
  return r;
}

constexpr WORD kAgentKey = 0x7101, kEnetKey = 0x7202;  // kinds 8 and 2 in concdb.ini
constexpr WORD kTmxKey = 0x7301;

// The order matters: class lists and the extended database must be on disk before the database is
// opened, and it stays open until both crafted hubs, one with segment records and one without,
// have been queried.
TEST_F(Classes, ServingOnCraftedResults) {
  ClassLists("", "4400", "");
  // The chassis database: a TMX board key besides the shipped ones, and an
  // agent board of kind 11.
  std::ifstream in(suite_.dir() + "/concdb.ini");
  // The whole file has to be in memory before the rewrite below truncates it, otherwise the
  // shipped keys would be lost.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  text += "* 0x7301 = 18, TMX probe\n* 0x7401 = 20, Q4 agent\n* 0x7501 = 12, Q7 Ethernet\n";
  std::ofstream(suite_.dir() + "/concdb.ini", std::ios::trunc) << text;
  const DWORD db = dwOpenConcDb();
  ASSERT_NE(db, 0u);

  const char* hub = "127.0.0.40";
  // Slot 1: agent board (group 1) on segment 12; slot 2: Ethernet ports 1-12
  // on 12, ports 13-24 (group 2) on 13; slot 3: a TMX board on 12; slot 4:
  // an agent board of kind 11 on segment 13 whose agent is another.
  const HGLOBAL q7 = Result(hub,
                            {{1, 0, 3, kAgentKey, 1, 1}, {2, 0, 3, kEnetKey, 0, 1}, {2, 1, 3, kEnetKey, 0, 2},
                             {3, 0, 3, kTmxKey, 2, 1}, {4, 0, 3, 0x7401, 3, 1}},
                            {{1, 1, 12, 2, 0x1}, {2, 1, 12, 2, 0xFFF}, {2, 2, 13, 2, 0xFFF000}, {3, 1, 12, 2, 0x1},
                             {4, 1, 13, 2, 0x1}, {5, 1, 12, 3, 0xFF}},
                            {{1, 1, hub}, {3, 2, "127.0.0.41"}, {4, 3, "127.0.0.42"}});
  struct Case { const char* why; const char* agent; WORD type; DWORD segId; WORD slot, port; int serves; short segment; };
  const Case cases[] = {
      {"q7: port bit set, agent board on the segment", hub, 7010, 0x201, 2, 5, 1, 12},
      {"q7: port 13 lies on segment 13, no agent board of its own", hub, 7010, 0x20D, 2, 13, 0, 13},
      {"q7: 600012 matches segment 12", hub, 7010, 600012, 2, 1, 1, 12},
      {"q7: 600012 against segment 13", hub, 7010, 600012, 2, 13, 0, 13},
      {"q7: 600013 against segment 12", hub, 7010, 600013, 2, 1, 0, 12},
      {"q7: a kind-11 agent board serves its agent", "127.0.0.42", 7010, 0x20D, 2, 14, 1, 13},
      {"q7: port 0 tests no bit", hub, 7010, 0x200, 2, 0, 0, 0},
      {"q7: port 33 tests no bit", hub, 7010, 0x221, 2, 33, 0, 0},
      {"q7: segment class 3 does not count", hub, 7010, 0x501, 5, 1, 0, 0},
      {"q7: the TMX board (kind 18) serves nothing", "127.0.0.41", 7010, 0x301, 3, 1, 0, 12},
      {"other: first record of the slot, any port", hub, 4000, 0x221, 2, 33, 1, 12},
      {"other: no record for the slot", hub, 4000, 0x601, 6, 1, 0, 0},
  };
  for (const Case& c : cases) {
    HUBQUERY q;
    q.agent = Addr(c.agent);
    q.wType = c.type;
    q.dwSegmentId = c.segId;
    q.wSlot = c.slot;
    q.wPort = c.port;
    // 99 is a segment no case expects, so a call that leaves the output untouched fails. The cases
    // that expect 0 thus require that 0 is really written.
    short seg = 99;
    EXPECT_EQ(iAgentServesPort(q7, db, q, &seg), c.serves) << c.why;
    EXPECT_EQ(seg, c.segment) << c.why;
  }
  {
    // The TMX board on the attachment's segment becomes the matrix agent.
    HUBQUERY q;
    q.agent = Addr("127.0.0.41");
    q.wType = 7010;
    q.wSlot = 2;
    q.wPort = 1;
    WORD v[3] = {};
    EXPECT_EQ(iTmxMatrixValues(q7, db, q, v), 1);
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 0);
    q.wPort = 13;  // segment 13 has no TMX board
    EXPECT_EQ(iTmxMatrixValues(q7, db, q, v), 0);
    // The segment entry of segment 12: one board entry per record.
    q.wPort = 1;
    BYTE entry[vtseg::kSize];
    // On success the entry carries a separate block of board entries that the caller must free; it
    // is not part of q7. Three records qualify, those of slots 1, 2 and 3 on segment 12. Slot 5 is
    // on 12 too, but its segment class is 3.
    ASSERT_EQ(iFillSegmentEntry(q7, db, q, entry), 1);
    EXPECT_EQ(static_cast<short>(le::get(entry, vtseg::wSegment)), 12);
    ASSERT_EQ(le::get(entry, vtseg::wBoards), 3u);
    {
      // The entry keeps the handle as a plain number, so it is wrapped again for locking. The
      // inner scope ends the lock before the block is freed below.
      win::GlobalLockGuard b(HGLOBAL{static_cast<WORD>(le::get(entry, vtseg::hBoards))});
      // These kinds come from the chassis database by board key (0x7101 gives 8, 0x7202 gives 2,
      // 0x7301 gives 18), not from the wKind of the crafted boards, which is 3 throughout.
      const WORD kinds[] = {8, 2, 18}, slots[] = {1, 2, 3};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(le::get(b.data() + i * vtboard::kSize, vtboard::wKind), kinds[i]) << i;
        EXPECT_EQ(le::get(b.data() + i * vtboard::kSize, vtboard::wSlot), slots[i]) << i;
      }
    }
    vFreeBlock(HGLOBAL{static_cast<WORD>(le::get(entry, vtseg::hBoards))});
  }
  vFreeHubConfig(q7);

  // A hub without segment records: served when its agent records list the
  // agent; the segment entry has -32768 and one board entry per kind and slot.
  const HGLOBAL bare = Result(hub, {{1, 0, 3, kAgentKey, 1, 1}, {2, 0, 3, kEnetKey, 0, 1}, {2, 1, 3, kEnetKey, 0, 2}}, {},
                              {{1, 1, hub}});
  HUBQUERY q;
  q.agent = Addr(hub);
  q.wType = 4000;
  q.wSlot = 2;
  q.wPort = 3;
  // The segment output is optional, so null is passed where only the decision matters. Without
  // group records the port is not looked up: the hub's address is in the agent table and gets 1,
  // while .43 below is not and gets 0.
  EXPECT_EQ(iAgentServesPort(bare, db, q, nullptr), 1);
  q.agent = Addr("127.0.0.43");
  EXPECT_EQ(iAgentServesPort(bare, db, q, nullptr), 0);
  BYTE entry[vtseg::kSize];
  // The query still names .43, which this hub does not serve. The entry is filled all the same, so
  // it does not depend on the agent.
  ASSERT_EQ(iFillSegmentEntry(bare, db, q, entry), 1);
  EXPECT_EQ(static_cast<short>(le::get(entry, vtseg::wSegment)), VT_NO_SEGMENTS);
  EXPECT_EQ(le::get(entry, vtseg::wBoards), 2u) << "kind 8 on slot 1, kind 2 on slot 2 once";
  vFreeBlock(HGLOBAL{static_cast<WORD>(le::get(entry, vtseg::hBoards))});
  vFreeHubConfig(bare);
  vCloseConcDb(db);
}

}  // namespace

namespace {

// A topology row as steps 2 and 6 decode it (37 bytes).
std::vector<BYTE> TopoRow(BYTE localSeg, const char* ip, DWORD segId) {
  // The row starts as zeros and only the address at 4, the local segment flag at 21 and the
  // segment id at 22 to 25 are set; the test relies on no other byte.
  std::vector<BYTE> r(korvel::rows::kTopoSize);
  NETADDR a{};
  bTextToAddr(&a, ip);
  corvan::WriteAddr(r.data(), 4, a);
  r[21] = localSeg;
  le::wr32(r.data(), 22, segId);
  return r;
}

// A row counts only if its agent is the switch and its local flag is set; then the segment id
// decides. 0x0305 means slot 3 in the high byte and port 5 in the low one. From 600000 up to
// 699999 the id is 600000 plus a hub segment, so 600012 needs portSeg 12 and slot and port play no
// part.
TEST(TopoRows, WhichRowSeesTheSwitchPort) {
  NETADDR sw{};
  bTextToAddr(&sw, "127.0.0.11");
  struct Case { const char* why; BYTE local; const char* ip; DWORD seg; WORD slot, port; short portSeg; BOOL sees; };
  const Case cases[] = {
      {"segment id 0", 1, "127.0.0.11", 0, 1, 15, 0, TRUE},
      {"0x0305 at slot 3 port 5", 1, "127.0.0.11", 0x0305, 3, 5, 0, TRUE},
      {"0x0305 at slot 3 port 6", 1, "127.0.0.11", 0x0305, 3, 6, 0, FALSE},
      {"0x0305 at slot 5 port 3", 1, "127.0.0.11", 0x0305, 5, 3, 0, FALSE},
      {"600012 on segment 12", 1, "127.0.0.11", 600012, 1, 1, 12, TRUE},
      {"600012 on segment 13", 1, "127.0.0.11", 600012, 1, 1, 13, FALSE},
      {"600012 on no segment", 1, "127.0.0.11", 600012, 1, 1, 0, FALSE},
      {"699999 is the last hub segment id", 1, "127.0.0.11", 699999, 1, 1, 999, TRUE},
      {"above 699999 never", 1, "127.0.0.11", 700012, 1, 1, 12, FALSE},
      {"another agent", 1, "127.0.0.14", 0, 1, 15, 0, FALSE},
      {"not on the port's own segment", 0, "127.0.0.11", 0, 1, 15, 0, FALSE},
  };
  for (const Case& c : cases) {
    const auto row = TopoRow(c.local, c.ip, c.seg);
    EXPECT_EQ(korvel::bTopoRowSeesPort(row.data(), &sw, c.slot, c.port, c.portSeg), c.sees) << c.why;
  }
}

}  // namespace
