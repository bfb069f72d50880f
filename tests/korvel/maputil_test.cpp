// The string map and the record store: truncation, replacement, iteration
// order, removal while walking, node pools and their limits, record blocks
// and their growth steps, stable record addresses, and out-of-memory paths.
#include "korvel/maputil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/memory.h"

namespace {

using Entries = std::vector<std::pair<std::string, DWORD>>;

// Collects the entries in walking order, so that comparing two results checks order, keys and
// values at once. GetNextAssoc takes no buffer size: key must have room for the map's longest
// stored key and its terminator. The maps walked here have key size 25, well within 64.
Entries Walk(const CStrMap& map) {
  Entries out;
  char key[64];
  DWORD value = 0;
  for (CStrMap::POSITION pos = map.GetStartPosition(); pos != 0;) {
    map.GetNextAssoc(pos, key, value);
    out.emplace_back(key, value);
  }
  return out;
}

// Live tracked blocks of exactly this size.
std::size_t BlocksOfSize(DWORD size) {
  // The count covers the whole process, not one map or store. A test therefore either compares it
  // with a count taken earlier or relies on no other block of that size being live.
  std::size_t n = 0;
  for (const win::BlockInfo& b : win::GlobalBlocks()) n += b.size == size;
  return n;
}

// Different numbers give different keys, at most six characters for the ranges used here, so no
// key is cut even in a map of key size 13.
std::string NumberedKey(int i) { return "n" + std::to_string(i); }

// Each test body destroys its maps and stores before TearDown runs, so the number of tracked
// blocks must be back at the figure taken in SetUp. A difference fails the test and prints the
// leak report.
class MapUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = win::GlobalBlocks().size(); }
  void TearDown() override {
    // An ASSERT that ends a test early can leave a memory limit in force. It is lifted here so
    // that it can't starve the next test.
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(win::GlobalBlocks().size(), before_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  std::size_t before_ = 0;
};

// ---- CStrMap -------------------------------------------------------------------

TEST_F(MapUtilTest, MapLivesInTrackedBlocksAndTakesAPoolForItsFirstEntry) {
  // Counted before the map is built, because the check is on the one table that the constructor
  // adds.
  const std::size_t tables = BlocksOfSize(maputil::kMapTableSize);
  CStrMap map(25);
  EXPECT_EQ(BlocksOfSize(maputil::kMapTableSize), tables + 1);
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 0u);
  EXPECT_EQ(map.GetStartPosition(), 0u) << "an empty map has no start position";
  ASSERT_TRUE(map.SetAt("a", 1));
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 1u);
}

// The key size counts the terminator: size 25 stores at most 24 characters. Lookup compares the
// text it is given with the stored, possibly cut text, so a 25-character key is accepted by SetAt
// and then not found under its full spelling.
TEST_F(MapUtilTest, KeysKeepAtMostKeySizeLessOneCharacters) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";
  struct Case {
    std::size_t length;
    bool foundByFullKey;
    const char* edge;
  };
  const Case cases[] = {
      {23, true, "shorter than the limit"},
      {24, true, "exactly key size - 1: stored whole"},
      {25, false, "one over: stored cut, the full text no longer matches"},
      {40, false, "far over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    CStrMap map(25);
    const std::string key = letters.substr(0, c.length);
    ASSERT_TRUE(map.SetAt(key.c_str(), 7));
    DWORD value = 0;
    EXPECT_EQ(map.Lookup(key.c_str(), value), c.foundByFullKey ? TRUE : FALSE);
    // The walk shows what was really stored, which a failed Lookup can't tell.
    Entries walk = Walk(map);
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk[0].first, key.substr(0, 24));
    // A second SetAt replaces only a key that was stored whole; a cut key is
    // never present, so it takes another node.
    ASSERT_TRUE(map.SetAt(key.c_str(), 8));
    EXPECT_EQ(map.GetCount(), c.foundByFullKey ? 1 : 2);
  }
}

TEST_F(MapUtilTest, SetAtOfAPresentKeyReplacesTheValueAndKeepsTheCount) {
  CStrMap map(25);
  ASSERT_TRUE(map.SetAt("00A0C9112233", 1));
  ASSERT_TRUE(map.SetAt("00A0C9112234", 2));
  // The new value has its top bit set, so this also shows that all 32 bits come back unchanged.
  ASSERT_TRUE(map.SetAt("00A0C9112233", 0xDEADBEEF));
  EXPECT_EQ(map.GetCount(), 2);
  DWORD value = 0;
  ASSERT_TRUE(map.Lookup("00A0C9112233", value));
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_FALSE(map.Lookup("00a0c9112233", value)) << "keys are case sensitive";
  EXPECT_FALSE(map.Lookup("00A0C911223", value)) << "a prefix is another key";

  EXPECT_TRUE(map.RemoveKey("00A0C9112233"));
  EXPECT_FALSE(map.RemoveKey("00A0C9112233"));
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_FALSE(map.Lookup("00A0C9112233", value));
  // A null key is refused by all three calls, whereas the empty string is an ordinary key for the
  // bucket function.
  EXPECT_FALSE(map.SetAt(nullptr, 1));
  EXPECT_FALSE(map.Lookup(nullptr, value));
  EXPECT_FALSE(map.RemoveKey(nullptr));
}

TEST_F(MapUtilTest, BucketIsTheSignedByteSumModulo511InRange) {
  struct Case {
    std::string key;
    WORD bucket;
    const char* edge;
  };
  // Worked sums: "~~~~h" is 4 * 126 + 104 = 608, and 608 - 511 = 97. Three hundred 'z' make 36600,
  // which as a signed 16-bit number is -28936; the remainder by 511 is -320, and adding 511 gives
  // 191. Without the wrap the result would be 319. The same addition turns -1 into 510 and -600,
  // by way of -89, into 422.
  const Case cases[] = {
      {"", 0, "empty key"},
      {"a", 97, "one character"},
      {"~~~~h", 97, "608 folds onto 97"},
      {"fffff", 510, "the last bucket"},
      {"ab", 195, "order of characters does not matter"},
      {"ba", 195, "... the same bucket"},
      {"\xFF", 510, "a byte above 127 counts as -1: brought into range"},
      {"\x80", 383, "-128 brought into range"},
      {std::string(300, 'z'), 191, "an ASCII key whose 16-bit sum wraps"},
      {std::string(600, '\xFF'), 422, "-600 brought into range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CStrMap::Bucket(c.key.c_str()), c.bucket) << c.edge;
  }
  EXPECT_EQ(CStrMap::Bucket(nullptr), 0);
}

TEST_F(MapUtilTest, IterationGoesUpTheBucketsNewestFirstWithinABucket) {
  CStrMap map(25);
  const char* inserted[] = {"b", "ab", "a", "~~~~h", "ba", "fffff", "~", "\x80", "AA"};
  DWORD v = 0;
  // The value is the insertion number, so the expected list shows directly that a later entry
  // comes before an earlier one in the same bucket.
  for (const char* key : inserted) ASSERT_TRUE(map.SetAt(key, ++v));
  const Entries expected = {
      {"~~~~h", 4}, {"a", 3},   // bucket 97, newest first
      {"b", 1},                 // 98
      {"~", 7},                 // 126
      {"AA", 9},                // 130
      {"ba", 5},    {"ab", 2},  // 195
      {"\x80", 8},              // 383
      {"fffff", 6},             // 510
  };
  EXPECT_EQ(Walk(map), expected);
}

// Bucket 510 is the highest index. A scan that stopped one short would find no start position, and
// one that ran on past it would not bring pos to 0.
TEST_F(MapUtilTest, AnEntryInTheLastBucketIsWalkedAndTheWalkEnds) {
  CStrMap map(25);
  ASSERT_TRUE(map.SetAt("fffff", 42));
  CStrMap::POSITION pos = map.GetStartPosition();
  ASSERT_NE(pos, 0u);
  char key[25];
  DWORD value = 0;
  map.GetNextAssoc(pos, key, value);
  EXPECT_STREQ(key, "fffff");
  EXPECT_EQ(value, 42u);
  EXPECT_EQ(pos, 0u);
}

TEST_F(MapUtilTest, KeysWithBytesAbove127WorkLikeAnyOther) {
  CStrMap map(25);
  // With signed bytes these sums are all negative: -1, -255 and -48 for the first, second and last
  // key. "caf\xE9" mixes both kinds, 298 - 23 = 275. The last key also has the full 24 characters.
  const std::string keys[] = {"\xFF", "\x80\x81", "caf\xE9", std::string(24, '\xFE')};
  DWORD v = 100;
  for (const std::string& k : keys) ASSERT_TRUE(map.SetAt(k.c_str(), v++));
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    DWORD value = 0;
    ASSERT_TRUE(map.Lookup(keys[i].c_str(), value)) << i;
    EXPECT_EQ(value, 100 + i);
  }
  EXPECT_EQ(Walk(map).size(), std::size(keys));
  for (const std::string& k : keys) EXPECT_TRUE(map.RemoveKey(k.c_str()));
  EXPECT_TRUE(map.IsEmpty());
}

// Many keys share buckets ("n12" and "n21" do), so removals hit chain heads,
// middles and ends.
TEST_F(MapUtilTest, TheEntryJustWalkedCanBeRemovedWithoutDisturbingTheWalk) {
  CStrMap map(25);
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(map.SetAt(NumberedKey(i).c_str(), static_cast<DWORD>(i)));
  const Entries before = Walk(map);
  ASSERT_EQ(before.size(), 600u);

  Entries walked;
  char key[25];
  DWORD value = 0;
  for (CStrMap::POSITION pos = map.GetStartPosition(); pos != 0;) {
    // The call moves pos on to the next entry before it returns and copies the key out. The entry
    // just returned can then be removed through the local copy, since neither pos nor key depends
    // on its node any longer.
    map.GetNextAssoc(pos, key, value);
    walked.emplace_back(key, value);
    if (value % 2 == 0) {
      ASSERT_TRUE(map.RemoveKey(key));
    }
  }
  EXPECT_EQ(walked, before) << "every entry once, in the original order";

  Entries odd;
  for (const auto& e : before) {
    if (e.second % 2 != 0) odd.push_back(e);
  }
  EXPECT_EQ(Walk(map), odd);
  EXPECT_EQ(map.GetCount(), 300);

  // Removing each entry as it is walked must empty the map completely, with no chain left holding
  // a node.
  for (CStrMap::POSITION pos = map.GetStartPosition(); pos != 0;) {
    map.GetNextAssoc(pos, key, value);
    ASSERT_TRUE(map.RemoveKey(key));
  }
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetStartPosition(), 0u);
}

// A node is carved only if its end lies strictly below 8192. With 36 bytes, 227 nodes end at 8172
// and one more would end at 8208. With 24 bytes, 341 end at 8184. With 32 bytes, 255 end at 8160,
// and the next would touch the end itself.
TEST_F(MapUtilTest, APoolHoldsTheNodesThatLieWhollyBelowItsEnd) {
  struct Case {
    int keySize;
    int nodes;
    const char* edge;
  };
  const Case cases[] = {
      {25, 227, "36-byte nodes"},
      {21, 255, "32-byte nodes: the 256th would end exactly at 8192 and is not carved"},
      {13, 341, "24-byte nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    CStrMap map(c.keySize);
    for (int i = 0; i < c.nodes; ++i) ASSERT_TRUE(map.SetAt(NumberedKey(i).c_str(), 0));
    EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 1u);
    // The first key past the computed number must bring in a second pool; together with the check
    // before it this pins the capacity from both sides.
    ASSERT_TRUE(map.SetAt(NumberedKey(c.nodes).c_str(), 0));
    EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 2u);
  }
}

TEST_F(MapUtilTest, AHundredFullPoolsRefuseTheNextKeyAndAFreedNodeIsReused) {
  CStrMap map(25);
  // A map has at most 100 pools, and key size 25 gives 227 nodes in each, so 22700 entries fill
  // it.
  const int capacity = 100 * 227;
  for (int i = 0; i < capacity; ++i) ASSERT_TRUE(map.SetAt(NumberedKey(i).c_str(), static_cast<DWORD>(i))) << i;
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 100u);

  EXPECT_FALSE(map.SetAt("one too many", 1));
  EXPECT_EQ(map.GetCount(), capacity);
  DWORD value = 0;
  EXPECT_FALSE(map.Lookup("one too many", value));
  // SetAt looks for the key before it asks for a node, so a full map can still change the values
  // it holds.
  ASSERT_TRUE(map.SetAt(NumberedKey(5).c_str(), 55)) << "replacing needs no node";
  ASSERT_TRUE(map.Lookup(NumberedKey(5).c_str(), value));
  EXPECT_EQ(value, 55u);

  // The removed node goes back to the map, not to the system: the next new key takes it while the
  // pool count stays at 100. After that the map is full again.
  ASSERT_TRUE(map.RemoveKey(NumberedKey(7).c_str()));
  EXPECT_TRUE(map.SetAt("one too many", 1));
  EXPECT_EQ(map.GetCount(), capacity);
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 100u);
  EXPECT_FALSE(map.SetAt("and another", 1));
}

TEST_F(MapUtilTest, RemoveAllFreesThePoolsAndTheNextEntryTakesAFreshOne) {
  CStrMap map(25);
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(map.SetAt(NumberedKey(i).c_str(), 1));
  // 500 entries fill two pools of 227 and put the remaining 46 in a third.
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 3u);
  map.RemoveAll();
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 0u);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetStartPosition(), 0u);
  DWORD value = 0;
  EXPECT_FALSE(map.Lookup(NumberedKey(3).c_str(), value));
  ASSERT_TRUE(map.SetAt("fresh", 9));
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 1u);
  EXPECT_EQ(Walk(map), (Entries{{"fresh", 9}}));
}

TEST_F(MapUtilTest, APoolThatCannotBeHadLeavesTheMapUnchanged) {
  CStrMap map(25);
  // Exactly one pool's worth of entries, so that the next new key can't be stored without another
  // allocation.
  for (int i = 0; i < 227; ++i) ASSERT_TRUE(map.SetAt(NumberedKey(i).c_str(), 1));
  const Entries before = Walk(map);
  // A hundred more bytes are far fewer than a pool needs. SetAt must fail before it touches a
  // chain or the count, which the comparison of the two walks confirms.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 100);
  EXPECT_FALSE(map.SetAt("needs a new pool", 2));
  EXPECT_EQ(Walk(map), before);
  EXPECT_TRUE(map.SetAt(NumberedKey(0).c_str(), 3)) << "a present key needs no memory";
  win::SetGlobalMemoryLimit(0);
  // The failure leaves no lasting mark: once memory is available the same call succeeds. The count
  // is 228 because setting key 0 again replaced its value.
  EXPECT_TRUE(map.SetAt("needs a new pool", 2));
  EXPECT_EQ(map.GetCount(), 228);
}

TEST_F(MapUtilTest, AMapWithoutItsBlocksRefusesEverything) {
  struct Case {
    int keySize;
    std::size_t memory;  // bytes allowed beyond those in use; 0 = no limit
    const char* edge;
  };
  const Case cases[] = {
      {25, 30, "the control block but not the table"},
      {25, 10, "not even the control block"},
      {0, 0, "key size 0"},
      {8181, 0, "no node of this size fits a pool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // The limit is in force for the constructor alone. The refusals below therefore come from the
    // state the map was left in, and show that it doesn't try to get its blocks later.
    if (c.memory) win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + c.memory);
    CStrMap map(c.keySize);
    win::SetGlobalMemoryLimit(0);
    DWORD value = 0;
    EXPECT_FALSE(map.SetAt("k", 1));
    EXPECT_FALSE(map.Lookup("k", value));
    EXPECT_FALSE(map.RemoveKey("k"));
    EXPECT_EQ(map.GetStartPosition(), 0u);
    // Clearing such a map must be harmless, as must its destructor at the end of the loop body.
    map.RemoveAll();
  }
  CStrMap largest(8180);
  ASSERT_TRUE(largest.SetAt("a", 1));
  ASSERT_TRUE(largest.SetAt("b", 2));
  EXPECT_EQ(BlocksOfSize(maputil::kPoolSize), 2u) << "one node a pool";
}

// ---- CGrowArray ----------------------------------------------------------------

TEST_F(MapUtilTest, BlocksTakeStepsOfTwentyUntilTheNextWouldReachTheLimit) {
  struct Case {
    UINT recordSize;
    UINT limit;     // 32000 / record size
    UINT perBlock;  // records a block gets
    int firstBlock; // the first block that holds records
    const char* edge;
  };
  const Case cases[] = {
      {270, 118, 100, 1, "five steps; a sixth would pass 118"},
      {320, 100, 80, 1, "a fifth step would reach 100 exactly: the block stops at 80"},
      {34, 941, 940, 1, "the conversation records"},
      {1600, 20, 20, 2, "the first step already reaches the limit: block 1 is passed over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    CGrowArray store(c.recordSize);
    EXPECT_EQ(store.RecordsPerBlock(), c.limit);
    EXPECT_EQ(store.BlockCapacity(), c.perBlock);
    // Blocks are numbered from 1 to 50, so passing over block 1 leaves 49: 49 * 20 = 980 records
    // of 1600 bytes, against 50 * 100 = 5000 of 270.
    const UINT total = c.perBlock * static_cast<UINT>(maputil::kMaxBlocks - (c.firstBlock - 1));
    for (UINT j = 0; j < total; ++j) {
      BYTE* r = store.NewRecord();
      ASSERT_NE(r, nullptr) << j;
      const DWORD ref = store.RecordRef(r);
      // The high word of a reference is the block number and the low word the slot. With 100
      // records a block, j = 125 lies in block 2 at offset 25, that is in the step starting at
      // slot 20, five down from its top: 20 + 19 - 5 = 34.
      ASSERT_EQ(HIWORD(ref), c.firstBlock + static_cast<int>(j / c.perBlock)) << j;
      // Within a step of twenty the records go from the top down.
      ASSERT_EQ(LOWORD(ref), j % c.perBlock / 20 * 20 + 19 - j % 20) << j;
    }
    EXPECT_EQ(store.NewRecord(), nullptr) << "all 50 blocks used";
    // The size asked for is that of a full block, for example 100 * 270 = 27000 bytes. Later steps
    // carve from memory already held, so a block needn't be reallocated and its records keep their
    // addresses.
    EXPECT_EQ(BlocksOfSize(c.perBlock * c.recordSize), static_cast<std::size_t>(total / c.perBlock))
        << "each block allocated once, at its full size";
  }
}

TEST_F(MapUtilTest, RecordsAreZeroFilledAndStayWhereTheyAre) {
  CGrowArray store(270);
  EXPECT_EQ(BlocksOfSize(maputil::kArrControlSize), 1u);
  std::vector<BYTE*> records;
  // 450 records of 270 bytes reach into a fifth block, so the addresses are tested across steps as
  // well as across blocks.
  for (int i = 0; i < 450; ++i) {
    BYTE* r = store.NewRecord();
    ASSERT_NE(r, nullptr);
    for (int b = 0; b < 270; ++b) ASSERT_EQ(r[b], 0) << "record " << i << " byte " << b;
    // The fill byte runs from 1 to 251 and is never 0. A new record that overlapped a filled one
    // would fail the zero check, and neighbouring records differ, so a stray write shows in the
    // final pass.
    std::memset(r, static_cast<int>(i % 251) + 1, 270);
    records.push_back(r);
  }
  EXPECT_EQ(std::set<BYTE*>(records.begin(), records.end()).size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (int b = 0; b < 270; ++b) {
      ASSERT_EQ(records[i][b], i % 251 + 1) << "record " << i << " moved or was overwritten";
    }
    EXPECT_EQ(store.RecordAt(store.RecordRef(records[i])), records[i]);
  }
}

TEST_F(MapUtilTest, RecordReferencesNameOnlyCarvedRecords) {
  CGrowArray store(34);
  BYTE* first = store.NewRecord();
  ASSERT_NE(first, nullptr);
  // The first record is slot 19 of block 1, the top of the first step. As block numbers start at
  // 1, no valid reference is 0, which leaves 0 free to mean no record.
  EXPECT_EQ(store.RecordRef(first), MAKELONG(19, 1));
  EXPECT_EQ(store.RecordRef(first + 1), 0u) << "inside a record";
  BYTE outside[34] = {};
  EXPECT_EQ(store.RecordRef(outside), 0u);
  EXPECT_EQ(store.RecordRef(nullptr), 0u);
  EXPECT_EQ(store.RecordAt(0), nullptr);
  // Block 1 has room for 940 records, but slot 20 belongs to the second step, which isn't carved
  // until the first twenty are used up.
  EXPECT_EQ(store.RecordAt(MAKELONG(20, 1)), nullptr) << "not carved yet";
  EXPECT_EQ(store.RecordAt(MAKELONG(0, 2)), nullptr) << "no such block";
  EXPECT_EQ(store.RecordAt(MAKELONG(0, 51)), nullptr);
}

TEST_F(MapUtilTest, ABlockThatCannotBeHadGivesNullAndTheStoreGoesOnLater) {
  CGrowArray store(270);
  // A hundred records of 270 bytes fill block 1, so the next one needs a new block.
  for (int i = 0; i < 100; ++i) ASSERT_NE(store.NewRecord(), nullptr);
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 100);
  EXPECT_EQ(store.NewRecord(), nullptr);
  win::SetGlobalMemoryLimit(0);
  BYTE* r = store.NewRecord();
  ASSERT_NE(r, nullptr);
  // The failed attempt didn't use up a block number: the record lands in block 2, at the top of
  // its first step.
  EXPECT_EQ(store.RecordRef(r), MAKELONG(19, 2));
}

TEST_F(MapUtilTest, AStoreOfAnUnusableRecordSizeGivesNoRecords) {
  // The constructor can't report failure, so an unusable size shows up as null from NewRecord.
  for (UINT size : {0u, 3u, 65536u}) {
    CGrowArray store(size);
    EXPECT_EQ(store.NewRecord(), nullptr) << size;
  }
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 10);
  CGrowArray starved(270);
  // Lifted before the call below, so the null comes from what the constructor couldn't get and not
  // from the limit itself.
  win::SetGlobalMemoryLimit(0);
  EXPECT_EQ(starved.NewRecord(), nullptr);
}

}  // namespace
