// The security tables: growth, appending entries and nodes, the node links
// of a location and the searches of the apply cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drelmax/sectable.h"
#include "include/corvan.h"
#include "platform/win/memory.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using drelmaxtest::DrelmaxTest;

// Every field not set here stays zero, because the buffer starts zeroed. The record is returned by
// value, so a call such as AppendEntry(Entry(2, 3).data()) reads a temporary that lives only until
// that statement ends.
std::vector<BYTE> Entry(WORD slot, WORD port, WORD state = 0, WORD mark = 0) {
  std::vector<BYTE> r(secentry::kSize, 0);
  le::put(r.data(), secentry::nSlot, slot);
  le::put(r.data(), secentry::nPort, port);
  le::put(r.data(), secentry::nEntryState, state);
  le::put(r.data(), secentry::nEditMark, mark);
  le::put_text(r.data(), secentry::szLocString, slot == 0 ? "All" : "Slot");
  return r;
}

// A node input list: 65-byte rows and the empty row that ends it.
std::vector<BYTE> Rows(std::initializer_list<const char*> macs) {
  // One row more than there are MACs is allocated and zeroed, so Rows({}) still gives a valid
  // list: a single empty row that ends it at once.
  std::vector<BYTE> list((macs.size() + 1) * nodeinput::kSize, 0);
  std::size_t i = 0;
  for (const char* mac : macs) {
    BYTE* row = list.data() + i++ * nodeinput::kSize;
    le::put_text(row, nodeinput::szMACAddr, mac);
    le::put_text(row, nodeinput::szAccessType, "Allowed");
    le::put_text(row, nodeinput::szHostName, "host");
  }
  return list;
}

// A record removed on the agent: all zeros but its state.
void Remove(BYTE* record, le::Field state) {
  // The offset of the state field tells which kind of record this is, and so how many bytes to
  // clear. This relies on entries and nodes keeping their state at different offsets.
  std::memset(record, 0, state.offset == secentry::nEntryState.offset ? secentry::kSize : nodeentry::kSize);
  // Written after the memset, which would otherwise wipe it.
  le::put(record, state, SE_STATE_REMOVED);
}

using SecureTables = DrelmaxTest;

TEST_F(SecureTables, TheEntryTableGrowsByThreeAndStaysZeroBehind) {
  CSecureTables t;
  // AppendEntry returns the index of the new record, so port 1 lands at index 0 and port 4 at
  // index 3. The first three fill the initial capacity and the fourth makes the table grow from 3
  // to 6.
  for (WORD port = 1; port <= 4; ++port) EXPECT_EQ(t.AppendEntry(Entry(2, port).data()), port - 1);
  EXPECT_EQ(t.entries().count, 4);
  EXPECT_EQ(t.entries().capacity, 6);
  // The block holds one record more than the capacity: 6 usable ones and a spare behind them.
  EXPECT_EQ(GlobalSize(t.entries().handle), 7u * secentry::kSize);
  // Starts at index 4, the first unused record, and covers three records: the free ones at 4 and 5
  // and the spare at 6. Growing must leave all of them zeroed.
  for (std::size_t b = 0; b < 3 * secentry::kSize; ++b) ASSERT_EQ(t.Entry(4)[b], 0) << "byte " << b;
  EXPECT_EQ(le::get(t.Entry(3), secentry::nPort), 4u);

  // No memory for the next growth: nothing changes and -1, not an index.
  CSecureTables full;
  // Three entries fill the capacity exactly, so the next append cannot succeed without growing.
  for (WORD port = 1; port <= 3; ++port) full.AppendEntry(Entry(1, port).data());
  // Ten bytes above the present use is too little for even one more record, so the growth has to
  // fail.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 10);
  EXPECT_EQ(full.AppendEntry(Entry(1, 4).data()), -1);
  win::SetGlobalMemoryLimit(0);
  EXPECT_EQ(full.entries().count, 3);
  EXPECT_EQ(full.entries().capacity, 3);
  EXPECT_EQ(le::get(full.Entry(2), secentry::nPort), 3u);
}

TEST_F(SecureTables, TheNextRecordToSendFollowsStateMarkAndCursor) {
  struct Case {
    const char* what;
    std::vector<std::pair<WORD, WORD>> records;  // (state, mark)
    int cursor;
    int result, index;
  };
  // A result of 0 comes with the index found, a result of 1 with -1. The cursor is the first index
  // looked at: with cursor 1 the new record at 0 is passed over and index 2 is found. A mark alone
  // is not enough, since {5, 3} is skipped, and a missing mark does not rule a record out, since
  // {3, 0} is found. The last case fills the capacity, so the search has to stop at the count.
  const Case cases[] = {
      {"a table without records", {}, 0, 1, -1},
      {"a new record", {{1, 1}}, 0, 0, 0},
      {"loaded and unchanged", {{0, 0}, {8, 0}}, 0, 1, -1},
      {"marked for deletion without a mark", {{0, 0}, {3, 0}}, 0, 0, 1},
      {"added, then deleted before it was sent", {{3, 1}, {2, 2}}, 0, 0, 1},
      {"removed, pending and failed are passed over", {{5, 3}, {6, 2}, {7, 1}, {4, 1}}, 0, 0, 3},
      {"applied with a mark left", {{8, 2}}, 0, 0, 0},
      {"the cursor past an earlier one", {{1, 1}, {0, 0}, {2, 2}}, 1, 0, 2},
      {"the cursor at the end", {{1, 1}}, 1, 1, -1},
      {"a full fresh table of three", {{0, 0}, {5, 0}, {8, 0}}, 0, 1, -1},
  };
  for (const auto& c : cases) {
    CSecureTables t;
    WORD port = 1;
    for (auto [state, mark] : c.records) t.AppendEntry(Entry(1, port++, state, mark).data());
    // Preset, so the cases without a match hold whether the search writes -1 or leaves the index
    // alone.
    int index = -1;
    EXPECT_EQ(t.FindNextEntryToSend(c.cursor, &index), c.result) << c.what;
    EXPECT_EQ(index, c.index) << c.what;

    // The node table follows the same rule.
    CSecureTables n;
    std::vector<std::string> macs;
    // The MACs must differ, or AppendNodes would drop the repeats and the node indexes would no
    // longer match the case's records. Counting from 10 keeps each at twelve characters.
    for (std::size_t i = 0; i < c.records.size(); ++i) macs.push_back("0232470000" + std::to_string(10 + i));
    std::vector<BYTE> list((macs.size() + 1) * nodeinput::kSize, 0);
    for (std::size_t i = 0; i < macs.size(); ++i) le::put_text(list.data() + i * nodeinput::kSize, nodeinput::szMACAddr, macs[i]);
    // For the case without records the list is only its end row, so no node table is made and the
    // search below runs on an empty one.
    ASSERT_EQ(n.AppendNodes(list.data(), "nodeAllow", 1, 1, 1, 1, "Ethernet 1"), 0);
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      // AppendNodes gives new nodes a state and mark of its own, so the case's values are written
      // over them afterwards.
      le::put(n.Node(static_cast<int>(i)), nodeentry::nEntryState, c.records[i].first);
      le::put(n.Node(static_cast<int>(i)), nodeentry::nEditMark, c.records[i].second);
    }
    index = -1;
    EXPECT_EQ(n.FindNextNodeToSend(c.cursor, &index), c.result) << "nodes: " << c.what;
    EXPECT_EQ(index, c.index) << "nodes: " << c.what;
  }
}

TEST_F(SecureTables, ARemovedRecordBlocksNoLocation) {
  CSecureTables t;
  t.AppendEntry(Entry(0, 0).data());
  t.AppendEntry(Entry(2, 3).data());
  EXPECT_TRUE(t.IsLocationDefined(0, 0));
  EXPECT_TRUE(t.IsLocationDefined(2, 3));
  EXPECT_FALSE(t.IsLocationDefined(2, 0));
  // Clearing the record also sets its slot and port to 0, which is the location of the "All"
  // entry. Only the state tells the two apart, so a search comparing just slot and port would
  // still report 0/0 as taken.
  Remove(t.Entry(0), secentry::nEntryState);  // the "All" entry deleted on the agent
  EXPECT_FALSE(t.IsLocationDefined(0, 0)) << "an accepted deletion leaves room for a new All entry";
  // The new entry gets index 2: the removed record at 0 keeps its place and is not reused, so the
  // indexes of the others do not shift.
  EXPECT_EQ(t.AppendEntry(Entry(0, 0, SE_STATE_NEW, SE_MARK_ADDED).data()), 2);
  EXPECT_TRUE(t.IsLocationDefined(0, 0));

  // Nodes of slot 0 port 0: a removed one is neither found nor linked.
  auto rows = Rows({"023247000003", "023247000015"});
  ASSERT_EQ(t.AppendNodes(rows.data(), "nodeAllow", 0, 0, 1, 1, "Ethernet 1"), 0);
  // As with the entry, the cleared node still reads as slot 0 port 0, so FindNodeBySlot and
  // LinkNodes must look at its state to skip it.
  Remove(t.Node(0), nodeentry::nEntryState);
  int index = -1;
  EXPECT_EQ(t.FindNodeBySlot(0, &index), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(t.FindNodeBySlot(5, &index), 1);
  // Only node 1 is left at 0/0, so it is both the first and the last of a set of one.
  t.LinkNodes(t.Entry(2));
  EXPECT_EQ(le::get(t.Entry(2), secentry::nNumberOfNodes), 1u);
  EXPECT_EQ(le::get(t.Entry(2), secentry::nFirstNodeIndex), 1u);
  EXPECT_EQ(le::get(t.Entry(2), secentry::nLastNodeIndex), 1u);
}

TEST_F(SecureTables, LinkNodesChainsTheNodesOfALocationInIndexOrder) {
  CSecureTables t;
  t.AppendEntry(Entry(2, 3).data());
  t.AppendEntry(Entry(4, 0).data());
  auto a = Rows({"023247000003", "023247000015"});
  auto b = Rows({"023247000027"});
  auto c = Rows({"023247000039"});
  // The three calls give node indexes 0 and 1, then 2, then 3. Location 2/3 therefore owns 0, 1
  // and 3, and its chain has to step over node 2, which belongs to 4/0.
  t.AppendNodes(a.data(), "nodeAllow", 2, 3, 1, 1, "Ethernet 1");
  t.AppendNodes(b.data(), "nodeNotAllow", 4, 0, 2, 1, "Local");
  t.AppendNodes(c.data(), "nodeAllow", 2, 3, 1, 1, "Ethernet 1");
  t.LinkNodes(t.Entry(0));
  t.LinkNodes(t.Entry(0));  // again: the count is not doubled
  EXPECT_EQ(le::get(t.Entry(0), secentry::nNumberOfNodes), 3u);
  EXPECT_EQ(le::get(t.Entry(0), secentry::nFirstNodeIndex), 0u);
  EXPECT_EQ(le::get(t.Node(0), nodeentry::nNextInSet), 1u);
  EXPECT_EQ(le::get(t.Node(1), nodeentry::nNextInSet), 3u);
  EXPECT_EQ(le::get(t.Entry(0), secentry::nLastNodeIndex), 3u);
  t.LinkNodes(t.Entry(1));
  EXPECT_EQ(le::get(t.Entry(1), secentry::nNumberOfNodes), 1u);
  EXPECT_EQ(le::get(t.Entry(1), secentry::nFirstNodeIndex), 2u);
  EXPECT_EQ(le::get(t.Node(2), nodeentry::nSegmentType), 2u);
  EXPECT_EQ(le::get_text(t.Node(2), nodeentry::szAccessEnum), "nodeNotAllow");
  EXPECT_EQ(le::get_text(t.Node(2), nodeentry::szSegString), "Local");
  EXPECT_EQ(le::get_text(t.Node(2), nodeentry::szHostName), "host");
  // A freshly appended node counts as added by the user, with the new state also held as its saved
  // state.
  EXPECT_EQ(le::get(t.Node(2), nodeentry::nEditMark), SE_MARK_ADDED);
  EXPECT_EQ(le::get(t.Node(2), nodeentry::nSavedEntryState), SE_STATE_NEW);
}

TEST_F(SecureTables, AppendNodesSkipsRowsAlreadyHeldAtTheLocation) {
  CSecureTables t;
  auto empty = Rows({});
  EXPECT_EQ(t.AppendNodes(empty.data(), "nodeAllow", 2, 3, 1, 1, "Ethernet 1"), 0);
  EXPECT_FALSE(t.nodes().handle) << "an empty list makes no table";

  auto first = Rows({"0232470000aa", "0232470000bb"});
  ASSERT_EQ(t.AppendNodes(first.data(), "nodeAllow", 2, 3, 1, 1, "Ethernet 1"), 0);
  EXPECT_EQ(t.nodes().count, 2);
  EXPECT_EQ(t.nodes().capacity, 6) << "n + 4";
  // The same dialog handing over its selection again, in other case, plus
  // a new row; the same MAC at another place is a node of its own.
  auto again = Rows({"0232470000AA", "0232470000cc"});
  // The comparison ignores case, so "AA" matches the held "aa" and only "cc" is added: 2 nodes
  // become 3.
  ASSERT_EQ(t.AppendNodes(again.data(), "nodeAllow", 2, 3, 1, 1, "Ethernet 1"), 0);
  EXPECT_EQ(t.nodes().count, 3);
  EXPECT_EQ(le::get_text(t.Node(2), nodeentry::szMACAddr), "0232470000cc");
  // At port 4 neither MAC is held yet, so both rows are added: 3 become 5.
  ASSERT_EQ(t.AppendNodes(again.data(), "nodeAllow", 2, 4, 1, 1, "Ethernet 1"), 0);
  EXPECT_EQ(t.nodes().count, 5);
  // A node marked for deletion or removed does not hold its MAC.
  le::put(t.Node(0), nodeentry::nEntryState, SE_STATE_DELETE);
  Remove(t.Node(1), nodeentry::nEntryState);
  auto back = Rows({"0232470000aa", "0232470000BB"});
  // Neither node 0 nor node 1 holds its MAC any longer, so both rows are appended behind the old
  // ones, taking the count from 5 to 7 and past the first capacity of 6.
  ASSERT_EQ(t.AppendNodes(back.data(), "nodeAllow", 2, 3, 1, 1, "Ethernet 1"), 0);
  EXPECT_EQ(t.nodes().count, 7);
  EXPECT_GE(t.nodes().capacity, 7);
  EXPECT_EQ(le::get_text(t.Node(6), nodeentry::szMACAddr), "0232470000BB");
  // Another segment is another place.
  ASSERT_EQ(t.AppendNodes(back.data(), "nodeAllow", 2, 3, 2, 1, "Local"), 0);
  EXPECT_EQ(t.nodes().count, 9);
}

TEST_F(SecureTables, NodeBlocksSearchesAndCounts) {
  CSecureTables t;
  // A null block means no nodes were chosen: it succeeds and reports nothing, unlike the bad
  // handle further down.
  EXPECT_EQ(t.AppendNodeBlock(HGLOBAL{}, "nodeAllow", 1, 1, 1, 1, ""), 0);
  // Room for two rows and the end row, exactly the size Rows returns below.
  const HGLOBAL block = GlobalAlloc(GHND, 3 * nodeinput::kSize);
  {
    auto rows = Rows({"023247000003", "023247000015"});
    std::memcpy(GlobalLock(block), rows.data(), rows.size());
    GlobalUnlock(block);
  }
  EXPECT_EQ(t.AppendNodeBlock(block, "nodeAllow", 6, 2, 1, 2, "Ethernet 2"), 0);
  // GlobalFree returns null on success. AppendNodeBlock copied the rows and took no ownership, so
  // freeing the block falls to the caller.
  EXPECT_EQ(GlobalFree(block), HGLOBAL{}) << "the caller still owns it, unlocked";
  EXPECT_EQ(t.nodes().count, 2);
  // A handle that is no block: KT003 and 1.
  EXPECT_EQ(t.AppendNodeBlock(block, "nodeAllow", 6, 2, 1, 2, "Ethernet 2"), 1);
  // Exactly one box also shows that the null handle and the valid block before it raised none.
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Failed to allocate memory for Show Node List (KT003)");
  EXPECT_EQ(win::TheNullHost().Boxes()[0].caption, "Kestralis");

  t.AppendEntry(Entry(6, 2, SE_STATE_PENDING, 1).data());
  t.AppendEntry(Entry(6, 3).data());
  // Entries and nodes are searched separately: 17 is set only on an entry and 18 only on a node,
  // so looking for 17 among the nodes gives -1.
  le::put(t.Entry(0), secentry::nRequestId, 17);
  le::put(t.Node(1), nodeentry::nRequestId, 18);
  le::put(t.Node(1), nodeentry::nEntryState, SE_STATE_PENDING);
  EXPECT_EQ(t.FindEntryByRequestId(17), 0);
  EXPECT_EQ(t.FindEntryByRequestId(99), -1);
  EXPECT_EQ(t.FindNodeByRequestId(18), 1);
  EXPECT_EQ(t.FindNodeByRequestId(17), -1);
  // Two entries and two nodes exist, but only one of each is in the pending state.
  EXPECT_EQ(t.CountPendingEntries(), 1);
  EXPECT_EQ(t.CountPendingNodes(), 1);
}

}  // namespace
