// The request block: field offsets of both header forms, and the
// new-handle rule.
#include "snmp/xltrreq.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every accessor writes where the block format puts the field: fill a short
// block through the view and read the bytes back at their offsets.
TEST(XltrReq, ShortFormFieldsLieAtTheirOffsets) {
  std::vector<BYTE> b(200, 0);
  b[0] = xltrreq::kShortFormat;
  auto r = XLTRREQ::Over(b.data(), b.size());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->IsShort());
  EXPECT_EQ(r->HeaderSize(), 128u);
  r->SetReplyWindow(HWND{0x1234});
  r->SetTag(0x5678);
  r->SetService(0x4001);
  r->SetTemplateHandle(HGLOBAL{0x0102});
  r->SetVarDesc(HGLOBAL{0x0304});
  r->SetKind(1);
  r->SetLink(2);
  r->SetStatus(58);
  r->SetErrIndex(7);
  r->SetTimeout(10000);
  r->SetHasData(1);
  r->SetDataHandle(HGLOBAL{0x0506});
  r->SetDataSize(0x0708);
  r->Dest()[0] = xltrreq::kAddrIp;
  r->Dest()[1] = 127;
  r->Dest()[4] = 1;
  r->SetDataOffset(0x0910);
  r->SetCommunity("public");

  struct Want {
    const char* field;
    std::size_t offset;
    std::size_t size;
    DWORD value;
  } wants[] = {
      {"bFormat", 0, 1, 0x29},      {"hwndReply", 1, 2, 0x1234}, {"wTag", 3, 2, 0x5678},     {"wService", 5, 2, 0x4001},
      {"hTemplate", 9, 2, 0x0102},  {"hVarDesc", 13, 2, 0x0304}, {"wKind", 17, 2, 1},        {"wLink", 19, 2, 2},
      {"bStatus", 23, 1, 58},       {"bErrIndex", 24, 1, 7},     {"wTimeout", 25, 2, 10000}, {"wHasData", 27, 2, 1},
      {"hData", 29, 2, 0x0506},     {"cbData", 33, 2, 0x0708},   {"addr type", 35, 1, 1},    {"addr body", 36, 1, 127},
      {"addr body 4", 39, 1, 1},    {"wDataOffset", 46, 2, 0x0910},
  };
  for (const Want& w : wants) EXPECT_EQ(le::rdn(b.data(), w.offset, w.size), w.value) << w.field;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[48])), "public");
  // The reserved words stay untouched.
  for (std::size_t off : {7u, 8u, 11u, 12u, 15u, 16u, 21u, 22u, 31u, 32u}) EXPECT_EQ(b[off], 0) << off;

  // The tag fills the high word and the reply window the low word: 0x5678 and 0x1234 give
  // 0x56781234.
  EXPECT_EQ(r->OwnerKey(), 0x56781234u);
  EXPECT_TRUE(r->HasInlineTemplate());
  EXPECT_EQ(r->DestType(), xltrreq::kAddrIp);
  EXPECT_EQ(r->Community(), "public");
}

TEST(XltrReq, LongFormHasNoTemplateHandleErrorIndexOrDataOffset) {
  // 300 bytes leave 12 behind the 288-byte long header. A request part of 4 takes that down to 8,
  // two fewer than the 10 that SetDataSize announces below.
  std::vector<BYTE> b(300, 0);
  b[0] = 0x00;
  le::wr16(b.data(), 9, 0x0102);  // whatever lies there is not a handle in this form
  auto r = XLTRREQ::Over(b.data(), b.size());
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->IsShort());
  EXPECT_EQ(r->HeaderSize(), 288u);
  EXPECT_FALSE(r->TemplateHandle());
  r->SetErrIndex(9);
  r->SetDataOffset(0x1111);
  r->SetTemplateHandle(HGLOBAL{0x2222});
  // In this form the three setters write nothing, so the bytes at 24, 46 and 9 still hold what
  // they held before.
  EXPECT_EQ(b[24], 0);
  EXPECT_EQ(le::rd16(b.data(), 46), 0);
  EXPECT_EQ(le::rd16(b.data(), 9), 0x0102);
  EXPECT_EQ(r->ErrIndex(), 0);
  r->SetDataSize(10);
  EXPECT_EQ(r->RequestPart(4).data, b.data() + 288);
  EXPECT_EQ(r->InlineDataArea(4).data, b.data() + 292);
  EXPECT_EQ(r->InlineDataArea(4).size, 8u) << "cut to what the block holds";
}

TEST(XltrReq, RefusesBlocksSmallerThanTheirHeader) {
  std::vector<BYTE> b(287, 0);
  b[0] = xltrreq::kShortFormat;
  EXPECT_FALSE(XLTRREQ::Over(b.data(), 127));
  EXPECT_TRUE(XLTRREQ::Over(b.data(), 128));
  b[0] = 0x28;
  EXPECT_FALSE(XLTRREQ::Over(b.data(), 287));
  EXPECT_FALSE(XLTRREQ::Over(nullptr, 1000));
  b.resize(288);
  EXPECT_TRUE(XLTRREQ::Over(b.data(), 288));
}

TEST(XltrReq, CommunityNeverRunsPastItsField) {
  // No byte is NUL, so only the field width can stop the read. The community runs from offset 48
  // to the end of the 128-byte header, which is 80 bytes.
  std::vector<BYTE> b(128, 'x');
  b[0] = xltrreq::kShortFormat;
  auto r = XLTRREQ::Over(b.data(), b.size());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Community().size(), 80u);
  // A text that is too long is cut to 79 characters and the 80th byte takes the NUL; the block has
  // no byte beyond it to spill into.
  r->SetCommunity(std::string(100, 'c'));
  EXPECT_EQ(r->Community(), std::string(79, 'c'));
}

TEST(XltrReq, StatusIsTheCodesMagnitude) {
  EXPECT_EQ(xltrcode::StatusOf(xltrcode::kDuplicate), 35);
  EXPECT_EQ(xltrcode::StatusOf(xltrcode::kTimeout), xltrstatus::kNoResponse);
  EXPECT_EQ(xltrcode::StatusOf(xltrcode::kWalkFull), xltrstatus::kWalkFull);
  EXPECT_EQ(xltrcode::StatusOf(xltrcode::kAddBinding), 16);
  EXPECT_EQ(xltrcode::StatusOf(xltrcode::kOk), xltrstatus::kOk);
}

// Fixture for ReplaceForData, which frees the handle it is given on success and keeps it on
// failure. before_ is taken when the fixture is constructed, so each test must end with as many
// global blocks as it found.
class NewHandle : public ::testing::Test {
 protected:
  void TearDown() override {
    // The limit outlives a test, and a failed ASSERT can leave one early with it still set, so it
    // is lifted here for the tests that follow.
    win::SetGlobalMemoryLimit(0);
    EXPECT_EQ(win::GlobalBlocks().size(), before_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  // A block of header + request part with no data area, cbData set.
  HGLOBAL MakeBlock(BYTE format, std::size_t part, WORD cb) {
    const std::size_t header = format == xltrreq::kShortFormat ? 128 : 288;
    HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(header + part));
    win::GlobalLockGuard g(h);
    // The format byte goes in first because Over reads it to decide which header size the block
    // must hold.
    le::wr8(g.data(), 0, format);
    auto r = XLTRREQ::Over(g.data(), g.size());
    r->SetKind(1);
    r->SetTag(77);
    r->SetDataSize(cb);
    r->SetCommunity("public");
    for (std::size_t i = 0; i < part; ++i) g.data()[header + i] = static_cast<BYTE>(0xA0 + i);
    return h;
  }
  std::size_t before_ = win::GlobalBlocks().size();
};

TEST_F(NewHandle, ReplacesTheBlockWithOneThatHasRoomForResults) {
  for (BYTE format : {xltrreq::kShortFormat, BYTE{0}}) {
    const std::size_t header = format == xltrreq::kShortFormat ? 128 : 288;
    // Short form: the old block is 128 + 6 = 134 bytes and the new one 128 + 6 + 20 = 154. Long
    // form: 294 and 314.
    HGLOBAL old = MakeBlock(format, 6, 20);
    HGLOBAL fresh;
    ASSERT_EQ(xltrreq::ReplaceForData(old, 6, &fresh), xltrcode::kOk);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(GlobalFlags(old), GMEM_INVALID_HANDLE) << "the submitted handle is no longer valid";
    EXPECT_EQ(GlobalSize(fresh), header + 6 + 20);
    EXPECT_EQ(GlobalFlags(fresh) & GMEM_SHARE, GMEM_SHARE);
    EXPECT_EQ(GlobalFlags(fresh) & GMEM_LOCKCOUNT, 0u) << "handed back unlocked";
    {
      win::GlobalLockGuard g(fresh);
      auto r = XLTRREQ::Over(g.data(), g.size());
      ASSERT_TRUE(r);
      EXPECT_EQ(r->Tag(), 77);
      EXPECT_EQ(r->Community(), "public");
      EXPECT_EQ(r->HasData(), 0) << "so that a resubmitted walk is enlarged again";
      for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(g.data()[header + i], 0xA0 + i);
      for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(g.data()[header + 6 + i], 0);
    }
    GlobalFree(fresh);
  }
}

TEST_F(NewHandle, FailureLeavesTheOldBlockAlone) {
  HGLOBAL old = MakeBlock(xltrreq::kShortFormat, 4, 1000);
  // The new block needs 128 + 4 + 1000 = 1132 bytes, and only 100 more may be allocated.
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 100);
  // Starts out non-null so that the check below proves the failure path clears it.
  HGLOBAL fresh{HGLOBAL{0x7777}};
  EXPECT_EQ(xltrreq::ReplaceForData(old, 4, &fresh), xltrcode::kNoMemory);
  EXPECT_FALSE(fresh);
  EXPECT_EQ(GlobalSize(old), 132u);
  EXPECT_EQ(GlobalFlags(old) & GMEM_LOCKCOUNT, 0u);
  win::SetGlobalMemoryLimit(0);
  GlobalFree(old);

  EXPECT_EQ(xltrreq::ReplaceForData(HGLOBAL{0xFFF0}, 4, &fresh), xltrcode::kLockFailed);
  // A block too small to be a request block cannot be read as one.
  HGLOBAL tiny = GlobalAlloc(xltrreq::kBlockFlags, 10);
  // 10 bytes is less than either header, so the handle is real but the block is refused. The lock
  // count shows that this path leaves no lock behind.
  EXPECT_EQ(xltrreq::ReplaceForData(tiny, 0, &fresh), xltrcode::kLockFailed);
  EXPECT_EQ(GlobalFlags(tiny) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(tiny);
}

TEST_F(NewHandle, ABlockShortOfItsRequestPartIsCopiedAsFarAsItGoes) {
  // The old block is 130 bytes, while a request part of 10 would end at 138. Copying it in full
  // would read 8 bytes past the block.
  HGLOBAL old = MakeBlock(xltrreq::kShortFormat, 2, 4);
  HGLOBAL fresh;
  ASSERT_EQ(xltrreq::ReplaceForData(old, 10, &fresh), xltrcode::kOk);
  {
    win::GlobalLockGuard g(fresh);
    EXPECT_EQ(g.size(), 128u + 10 + 4);
    EXPECT_EQ(g.data()[129], 0xA1);
    EXPECT_EQ(g.data()[130], 0);
  }
  GlobalFree(fresh);
}

}  // namespace
