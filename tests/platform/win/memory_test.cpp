// Global memory: handle values, lock counts, resizing and the leak report.
#include "platform/win/memory.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Takes global blocks through their life by handle: allocate, lock for a pointer, unlock, resize,
// free. The fixture counts the existing blocks before each test and expects the same number
// afterwards, printing the leak report if it differs, so a test must free what it allocates. It
// also resets the memory limit, which would otherwise affect later tests.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = win::GlobalBlocks().size(); }
  void TearDown() override {
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(win::GlobalBlocks().size(), before_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  std::size_t before_ = 0;
};

TEST_F(MemoryTest, FreedHandleIsNotHandedOutAgainSoon) {
  std::set<WORD> seen;
  for (int i = 0; i < 1000; ++i) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_TRUE(h);
    // The set keeps the raw values of freed handles, so a value that returns within the 1000
    // rounds fails to insert.
    EXPECT_TRUE(seen.insert(h.raw()).second) << "handle reused after " << i << " allocations";
    EXPECT_FALSE(GlobalFree(h));
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(h), nullptr);
  }
}

TEST_F(MemoryTest, UnlockReportsStillLockedUntilTheLastUnlock) {
  HGLOBAL h = GlobalAlloc(GHND | GMEM_SHARE, 8);
  BYTE* a = static_cast<BYTE*>(GlobalLock(h));
  BYTE* b = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_TRUE(GlobalFlags(h) & GMEM_SHARE);
  // Two locks are held: the first unlock leaves one and answers true, the second reaches zero and
  // answers false.
  EXPECT_TRUE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_FALSE(GlobalUnlock(h)) << "unlocking an unlocked block";
  GlobalFree(h);
}

TEST_F(MemoryTest, ReallocKeepsContentsZeroesTheRestAndRefusesALockedBlock) {
  HGLOBAL h = GlobalAlloc(GHND, 4);
  {
    win::GlobalLockGuard g(h);
    for (int i = 0; i < 4; ++i) g.data()[i] = static_cast<BYTE>(i + 1);
    EXPECT_FALSE(GlobalReAlloc(h, 64, GMEM_MOVEABLE)) << "a locked block cannot move";
  }
  // The guard's scope has ended, so the lock count is zero and the block may move. The handle
  // stays the same, but a pointer has to be fetched again by locking.
  ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 64u);
  {
    win::GlobalLockGuard g(h);
    EXPECT_EQ(g.data()[3], 4);
    EXPECT_EQ(g.data()[4], 0);
    EXPECT_EQ(g.data()[63], 0);
  }
  GlobalFree(h);
}

TEST_F(MemoryTest, LeakReportNamesFileAndLine) {
  HGLOBAL h = win::GlobalAllocFrom(GHND, 100, "agentsrv.cpp", 321);
  std::string report = win::GlobalLeakReport(win::GlobalBlocks());
  EXPECT_NE(report.find("agentsrv.cpp:321: 100 bytes"), std::string::npos) << report;
  HGLOBAL implicit = GlobalAlloc(GHND, 1);
  EXPECT_NE(win::GlobalLeakReport(win::GlobalBlocks()).find("memory_test.cpp"), std::string::npos);
  GlobalFree(implicit);
  GlobalFree(h);
}

TEST_F(MemoryTest, LimitMakesAllocationAndGrowthFail) {
  // The limit is relative to what is already in use, leaving 100 bytes: 60 fit, while another 60
  // would make 120.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 100);
  HGLOBAL h = GlobalAlloc(GHND, 60);
  ASSERT_TRUE(h);
  EXPECT_FALSE(GlobalAlloc(GHND, 60));
  EXPECT_FALSE(GlobalReAlloc(h, 200, GMEM_MOVEABLE));
  // A refused resize leaves the old block and its size as they were.
  EXPECT_EQ(GlobalSize(h), 60u);
  EXPECT_FALSE(GlobalAlloc(GHND, kGlobalMaxBlock + 1));
  GlobalFree(h);
}

}  // namespace
