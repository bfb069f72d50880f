// Reply decoding against the simulated switch (simnet fixture, 127.0.0.11,
// "public"): the shipped lvgil.ini's sets for the switch's agent, sent
// through the request wrappers and the real agent server and translator,
// and each reply decoded with the program's column tables into row records:
// every row type, a bulk value of nine records, a walk that must be
// continued, replies that are dropped, and a bulk page whose records would
// not fit the decoding buffer. Every block is freed.
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/common/replies.h"
#include "tests/common/simclock.h"
#include "tests/common/tempsuite.h"

namespace {

using corvan::test::Replies;
using corvan::test::Reply;
using corvan::test::RegisterReplyClass;

using Row = std::vector<BYTE>;

std::array<BYTE, 6> Station(int s) {
  return {0x02, 0x32, 0x47, 0x00, static_cast<BYTE>(s / 256), static_cast<BYTE>(s % 256)};
}

// The packets the simulated matrix gives the pair of stations a -> b of a
// generated matrix at kSimSeconds of the run clock: as the responder
// starts, and (5a + 3b) % 4 + 1 a second since.
constexpr DWORD kSimSeconds = 1000;
DWORD PktRate(int a, int b) { return static_cast<DWORD>((a * 5 + b * 3) % 4 + 1); }
DWORD Pkts(int a, int b) { return static_cast<DWORD>((a * 7 + b * 3) % 1000 + 1) + PktRate(a, b) * kSimSeconds; }

// A request as the reply handlers make it.
struct Ask {
  const char* set;
  WORD type = VH_WALK;
  const MIBCOLUMN* columns = nullptr;
  WORD columnCount = 0;
  WORD rowSize = 0;
  WORD mode = PR_MODE_WALK;
  DWORD index = 0;   // instance: the first 32-bit index field (0: none)
  DWORD second = 0;  // the second 32-bit index field, at byte 4
  DWORD upper = 0;   // VH_WALKBOUNDED: the upper bound's first field
  bool continueWalks = true;
};

struct Outcome {
  std::vector<Row> rows;
  std::vector<WORD> results;       // the request result after each reply
  std::vector<WORD> rowsPerReply;  // rows after each reply
};

class SwitchSets : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_TRUE(port && *port) << "CORVAN_SIM_PORT is not set: run this test through CTest";
    // The simulated time stands at kSimSeconds.
    ASSERT_TRUE(clock_.ok());
    clock_.Set(std::uint64_t{kSimSeconds} * 1000);
    suite::RegisterBuiltinModules();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("objset-peer-XXXXXX"));
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("profiles.ini"));
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("lvgil.ini"));
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port + "\n");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::ObjSetStrings());
    win::RegisterProgram("KORVEL", strings);
    vSetUtilInstance(HINSTANCE{});
    win::TheNullHost().Reset();
    blocks_ = win::GlobalBlocks().size();
    Replies().clear();
    ASSERT_TRUE(RegisterReplyClass("ObjSetPeerFrame"));
    frame_ = CreateWindow("ObjSetPeerFrame", "frame", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(hCreateXltr(HINSTANCE{}, frame_, "OBJSETPEER", FALSE));
    msg_ = RegisterWindowMessage("wm_ObjSet_Objs");
    ASSERT_TRUE(hAllocKeyBuffer());
    srv_ = std::make_unique<CAgentSrv>(frame_);
    NETADDR addr{};
    bTextToAddr(&addr, "127.0.0.11");
    srv_->vAssignNewTarget(&addr, "public", "private", 5000, 0, 0, 0, 3, nullptr);
    ASSERT_EQ(srv_->iIdentifyAgent(), 0);
    srv_->vGetProfileIds(nullptr, nullptr, &agentId_);
    ASSERT_EQ(agentId_, 1u) << "the K6400 profile";
  }
  void TearDown() override {
    srv_.reset();
    vFreeKeyBuffer();
    iDestroyXltr();
    DestroyWindow(frame_);
    win::PumpMessages();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
    EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  }

  // The next reply to request `id` (a bounded real wait).
  Reply Await(WORD id) {
    win::PumpUntil([&] { return !Replies().empty() && Replies().back().id == id; }, 8000);
    if (Replies().empty() || Replies().back().id != id) {
      ADD_FAILURE() << "no reply to request " << id;
      return {};
    }
    Reply r = Replies().back();
    Replies().clear();
    return r;
  }

  // Loads the set for the switch's agent and sends its request; the set in
  // ctx, the request id in ctx.wRequestId. False when nothing went out.
  bool Send(const Ask& a, PARSECTX* ctx, std::string* list, WORD* count) {
    BYTE key[agentkey::kSize] = {};
    le::put(key, agentkey::dwProfileId, agentId_);
    char objects[300];
    HGLOBAL set{};
    if (!bLoadObjectSet(key, IDS_LVGIL_INI, a.set, count, objects, sizeof objects, &set)) return false;
    vCommasToLines(objects);
    *list = objects;
    ctx->server = srv_.get();
    ctx->hObjSet = set;
    ctx->wRowSize = a.rowSize;
    ctx->wColumns = a.columnCount;
    ctx->columns = a.columns;
    ctx->wMode = a.mode;
    BYTE lower[UT_INSTREC_SIZE], upper[UT_INSTREC_SIZE];
    vMakeWalkBounds(lower, upper);
    le::wr32(lower, 0, a.index);
    le::wr32(lower, 4, a.second);
    if (a.upper) le::wr32(upper, 0, a.upper);
    WORD id = 0;
    const int rc = a.type == VH_WALKBOUNDED ? iRequestMibRange(srv_.get(), msg_, objects, *count, a.type, frame_, &id,
                                                               &ctx->bContinue, &ctx->hSaved, lower, upper)
                                            : iRequestMib(srv_.get(), msg_, objects, *count, a.type, frame_, &id,
                                                          &ctx->bContinue, &ctx->hSaved, a.index ? lower : nullptr);
    ctx->wRequestId = id;
    return rc == 0;
  }

  // Sends the request, decodes every reply (continuing the walk while the
  // result says so) and hands back the rows.
  Outcome Run(const Ask& a) {
    Outcome out;
    PARSECTX ctx;
    std::string list;
    WORD count = 0;
    if (!Send(a, &ctx, &list, &count)) {
      ADD_FAILURE() << a.set << ": not sent";
      return out;
    }
    HGLOBAL rows{};
    WORD rowCount = 0;
    for (int replies = 0; replies < 10; ++replies) {
      const Reply r = Await(ctx.wRequestId);
      if (!r.block) break;
      const BOOL parsed = bParseReply(&ctx, r.code, r.id, r.block, &rows, &rowCount, FALSE);
      EXPECT_TRUE(parsed) << a.set << " reply " << replies;
      out.results.push_back(ctx.wResult);
      out.rowsPerReply.push_back(rowCount);
      if (ctx.wResult != KV_CONTINUE) break;
      EXPECT_TRUE(ctx.bContinue);
      EXPECT_EQ(ctx.hSaved, r.block) << "the reply's block is kept for the continuation";
      EXPECT_NE(GlobalSize(r.block), 0u);
      if (!a.continueWalks) {
        vFreeXltrReq(ctx.hSaved);
        break;
      }
      WORD id = 0;
      EXPECT_EQ(
          iRequestMib(srv_.get(), msg_, list.c_str(), count, a.type, frame_, &id, &ctx.bContinue, &ctx.hSaved, nullptr),
          0);
      EXPECT_FALSE(ctx.bContinue);
      EXPECT_FALSE(ctx.hSaved);
      ctx.wRequestId = id;
    }
    if (rows) {
      win::GlobalLockGuard p(rows);
      for (WORD i = 0; i < rowCount; ++i)
        out.rows.emplace_back(p.data() + i * a.rowSize, p.data() + (i + 1) * a.rowSize);
    }
    vFreeBlock(rows);
    vFreeObjectSet(&ctx.hObjSet);
    return out;
  }

  corvan::test::TempSuite suite_;
  std::size_t blocks_ = 0;
  HWND frame_;
  corvan::test::SimClock clock_;
  UINT msg_ = 0;
  DWORD agentId_ = 0;
  std::unique_ptr<CAgentSrv> srv_;
};

NETADDR IpOf(const Row& r, std::size_t at) { return corvan::ReadAddr(r.data(), at); }
std::string AddrText(const NETADDR& a) { return corvan::AddrText(a); }
std::vector<BYTE> Bytes(const Row& r, std::size_t at, std::size_t n) { return {r.begin() + at, r.begin() + at + n}; }

#define ROWS(t) korvel::rows::t, korvel::rows::Count(korvel::rows::t)

TEST_F(SwitchSets, EveryRowTypeDecodesFromItsTable) {
  using Check = std::function<void(std::size_t, const Row&)>;
  struct Case {
    Ask ask;
    std::size_t rows;
    Check check;
    std::size_t replies = 1;  // every reply but the last asks to continue
  };
  const std::vector<Case> cases = {
      {{"TOPOLOGY", VH_WALK, ROWS(kTopo), korvel::rows::kTopoSize},
       4,
       [](std::size_t i, const Row& r) {
         const int port = static_cast<int>(6 * i + 3);
         EXPECT_EQ(le::rd16(r.data(), 0), 1) << "Slot";
         EXPECT_EQ(le::rd16(r.data(), 2), port) << "Port";
         EXPECT_EQ(AddrText(IpOf(r, 4)), "127.0.0." + std::to_string(21 + i)) << "IpAddr";
         EXPECT_EQ(Bytes(r, 15, 6), (std::vector<BYTE>{0x02, 0x32, 0x47, 0x03, 0x00, static_cast<BYTE>(i + 1)}));
         EXPECT_EQ(r[21], i < 3 ? 1 : 0) << "LocalSeg: the fourth hub is further away";
         EXPECT_EQ(le::rd32(r.data(), 22), static_cast<DWORD>(256 + port)) << "SegId";
         EXPECT_EQ(AddrText(IpOf(r, 26)), "127.0.0." + std::to_string(21 + i)) << "IfIpAddr";
       }},
      {{"TOPOBASE", VH_WALK, ROWS(kTopo), korvel::rows::kTopoSize},
       3,
       [](std::size_t i, const Row& r) {
         EXPECT_EQ(le::rd16(r.data(), 2), 6 * i + 3);
         EXPECT_EQ(r[21], 1);
       }},
      {{"PORTCFG", VH_WALK, ROWS(kPortCfg), korvel::rows::kPortCfgSize},
       24,
       [](std::size_t i, const Row& r) {
         const std::size_t port = i + 1;
         EXPECT_EQ(le::rd16(r.data(), 0), 1) << "Slot";
         EXPECT_EQ(le::rd16(r.data(), 2), port) << "Port";
         EXPECT_EQ(le::rd32(r.data(), 4), port <= 12 ? 1u : 2u) << "DomainID of port " << port;
         EXPECT_EQ(le::rd16(r.data(), 8), 1) << "Part";
         EXPECT_EQ(le::rd16(r.data(), 10), port == 19 || port == 20 ? 2 : 1) << "LinkStatus of port " << port;
         EXPECT_EQ(le::rd16(r.data(), 12), port >= 21 ? 3 : 2) << "Media of port " << port;
         EXPECT_EQ(le::rd16(r.data(), 14), port >= 23 ? 2 : 1) << "Link of port " << port;
         EXPECT_EQ(le::rd16(r.data(), 16), port >= 21 ? 100 : 10) << "Speed of port " << port;
       }},
      // The stations of the forwarding table, in index order (port, then
      // address): more than one reply block carries.
      {{"SHOWNODES", VH_WALK, ROWS(kShowNodes), korvel::rows::kShowNodesSize},
       601,
       [](std::size_t i, const Row& r) {
         // The 600 numbered stations and the maker's device on port 3.
         static const std::vector<std::pair<int, std::array<BYTE, 6>>> kOrder = [] {
           std::vector<std::pair<int, std::array<BYTE, 6>>> v;  // (port, address)
           for (int s = 1; s <= 600; ++s) v.emplace_back(s <= 540 ? (s - 1) % 18 + 1 : (s - 541) % 4 + 21, Station(s));
           v.emplace_back(3, std::array<BYTE, 6>{0x0A, 0x1B, 0x2C, 0x00, 0x00, 0x01});
           std::sort(v.begin(), v.end());
           return v;
         }();
         const auto& [port, mac] = kOrder[i];
         EXPECT_EQ(Bytes(r, 0, 6), std::vector<BYTE>(mac.begin(), mac.end())) << "MAC Address";
         EXPECT_EQ(le::rd16(r.data(), 6), 1) << "Slot";
         EXPECT_EQ(le::rd16(r.data(), 8), port) << "Port";
         EXPECT_EQ(le::rd16(r.data(), 10), 1) << "Status";
         EXPECT_EQ(le::rd16(r.data(), 12), 0) << "DCE";
         EXPECT_EQ(le::rd16(r.data(), 14), 0) << "VendorType";
         EXPECT_EQ(le::rd16(r.data(), 16), 1) << "AuthStatus";
       },
       2},
      {{"TRUNKLIST", VH_WALK, ROWS(kTrunk), korvel::rows::kTrunkSize},
       2,
       [](std::size_t i, const Row& r) {
         EXPECT_EQ(Bytes(r, 0, 8), (std::vector<BYTE>{0x02, 0x32, 0x47, 0x01, 0, 0, 0, 0})) << "FromLsID";
         EXPECT_EQ(le::rd16(r.data(), 8), 1) << "FromSlot";
         EXPECT_EQ(le::rd16(r.data(), 10), 23 + i) << "FromPort";
         EXPECT_EQ(Bytes(r, 12, 8), (std::vector<BYTE>{0x02, 0x32, 0x47, 0x02, 0, 0, 0, 0})) << "ToLsID";
         EXPECT_EQ(le::rd16(r.data(), 20), 1) << "ToSlot";
         EXPECT_EQ(le::rd16(r.data(), 22), 23 + i) << "ToPort";
         EXPECT_EQ(le::rd16(r.data(), 24), 1) << "State";
       }},
      {{"DOMAINCHG", VH_WALK, ROWS(kDomainChg), korvel::rows::kDomainChgSize},
       6,
       [](std::size_t i, const Row& r) {
         // Domains 3 to 6 have had no change since the switch started.
         static constexpr DWORD kChanges[] = {3, 7, 0, 0, 0, 0};
         static constexpr DWORD kLast[] = {360000, 720000, 0, 0, 0, 0};
         EXPECT_EQ(le::rd32(r.data(), 0), i + 1) << "ID";
         EXPECT_EQ(le::rd32(r.data(), 4), kChanges[i]) << "ConfChngs";
         EXPECT_EQ(le::rd32(r.data(), 8), kLast[i]) << "ConfLstChng";
       }},
      // A single-instance get of one control entry: one row.
      {{"MATRIXSTATUS", VH_GET, ROWS(kMatrixStatus), korvel::rows::kMatrixStatusSize, PR_MODE_GET, 2},
       1,
       [](std::size_t, const Row& r) { EXPECT_EQ(le::rd16(r.data(), 0), 1) << "valid"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ask.set);
    const Outcome o = Run(c.ask);
    std::vector<WORD> results(c.replies, KV_CONTINUE);
    results.back() = 0;
    EXPECT_EQ(o.results, results);
    ASSERT_EQ(o.rows.size(), c.rows);
    for (std::size_t i = 0; i < o.rows.size(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      c.check(i, o.rows[i]);
    }
  }
}

// Domain 1's matrix on port 3, as one page: the nine conversations that
// touch the port's segment (sim/gen.py DOMAIN1_FLOWS; station 0 stands for
// the maker's device 0A:1B:2C:00:00:01), in source and destination order,
// each at its octets a second in packets of 250 octets, its counters at 100
// s of that when the responder starts: at kSimSeconds 1100 s of it.
void ExpectNineRecords(const std::vector<Row>& rows) {
  const struct {
    int src, dst;
    DWORD octetsPerSecond;
  } flows[] = {{1, 57, 50000},  {21, 27, 50000},  {21, 57, 25000}, {39, 45, 43750}, {39, 111, 12500},
               {45, 39, 6250}, {57, 1, 62500}, {57, 111, 37500}, {0, 99, 25000}};
  ASSERT_EQ(rows.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const Row& r = rows[i];
    const auto sa = flows[i].src ? Station(flows[i].src) : std::array<BYTE, 6>{0x0A, 0x1B, 0x2C, 0x00, 0x00, 0x01};
    const auto da = Station(flows[i].dst);
    const DWORD seconds = kSimSeconds + 100;
    EXPECT_EQ(Bytes(r, 0, 6), std::vector<BYTE>(sa.begin(), sa.end())) << "SA Address " << i;
    EXPECT_EQ(Bytes(r, 6, 6), std::vector<BYTE>(da.begin(), da.end())) << "DA Address " << i;
    EXPECT_EQ(le::rd32(r.data(), 12), flows[i].octetsPerSecond / 250 * seconds) << "Traffic Pkts, swapped " << i;
    EXPECT_EQ(le::rd32(r.data(), 16), flows[i].octetsPerSecond * seconds) << "Traffic Octets " << i;
    EXPECT_EQ(le::rd32(r.data(), 20), 1u) << "PageNo " << i;
  }
}

TEST_F(SwitchSets, BulkValueOfNineRecordsGivesNineRows) {
  {
    SCOPED_TRACE("a get of page 1 of control 1");
    const Outcome o = Run({"MATRIXSDBULK", VH_GET, ROWS(kMatrix), korvel::rows::kMatrixSize, PR_MODE_GET, 1, 1});
    EXPECT_EQ(o.results, std::vector<WORD>{0});
    ExpectNineRecords(o.rows);
  }
  {
    SCOPED_TRACE("a walk bounded to control 1, as the matrix collection asks");
    const Outcome o =
        Run({"MATRIXSDBULK", VH_WALKBOUNDED, ROWS(kMatrix), korvel::rows::kMatrixSize, PR_MODE_WALK, 1, 0, 1});
    EXPECT_EQ(o.results, std::vector<WORD>{0});
    ExpectNineRecords(o.rows);
  }
}

TEST_F(SwitchSets, AWalkThatMustBeContinuedKeepsItsBlock) {
  // Control 2 has twenty full pages of 42 records; a reply holds sixteen.
  // The translator starts a continued bounded walk from the last row of the
  // pass before, so page 16 comes again at the head of the second reply.
  const Outcome o =
      Run({"MATRIXSDBULK", VH_WALKBOUNDED, ROWS(kMatrix), korvel::rows::kMatrixSize, PR_MODE_WALK, 2, 0, 2});
  EXPECT_EQ(o.results, (std::vector<WORD>{KV_CONTINUE, 0}));
  EXPECT_EQ(o.rowsPerReply, (std::vector<WORD>{16 * 42, 16 * 42 + 5 * 42})) << "the first reply's rows are decoded too";
  ASSERT_EQ(o.rows.size(), 21u * 42);
  for (std::size_t i = 0; i < o.rows.size(); ++i) {
    const std::size_t page = i < 16 * 42 ? i / 42 + 1 : (i - 16 * 42) / 42 + 16;
    ASSERT_EQ(le::rd32(o.rows[i].data(), 20), page) << "PageNo of row " << i;
  }
  // The first pair of stations 15 and 33.
  const auto sa = Station(15), da = Station(33);
  EXPECT_EQ(Bytes(o.rows[0], 0, 6), std::vector<BYTE>(sa.begin(), sa.end()));
  EXPECT_EQ(Bytes(o.rows[0], 6, 6), std::vector<BYTE>(da.begin(), da.end()));
  EXPECT_EQ(le::rd32(o.rows[0].data(), 12), Pkts(15, 33));
}

TEST_F(SwitchSets, RepliesWithoutUsableDataAreDropped) {
  struct Case {
    const char* why;
    WORD idDelta;  // added to the reply's id
    bool zeroId;
    WORD code;  // 0xFFFF: the reply's own code
    WORD result;
  } cases[] = {
      {"another request's reply", 1, false, 0xFFFF, 0},
      {"a request id of 0", 0, true, 0xFFFF, 0},
      {"no answer", 0, false, AS_RC_TIMEOUT, KV_NOANSWER},
      {"noSuchName", 0, false, AS_RC_NOSUCHOBJ, KV_NOSUCHOBJ},
  };
  for (const Case& c : cases) {
    PARSECTX ctx;
    std::string list;
    WORD count = 0;
    ASSERT_TRUE(Send({"TRUNKLIST", VH_WALK, ROWS(kTrunk), korvel::rows::kTrunkSize}, &ctx, &list, &count)) << c.why;
    const Reply r = Await(ctx.wRequestId);
    ASSERT_TRUE(r.block) << c.why;
    HGLOBAL rows{};
    WORD rowCount = 0;
    const WORD id = c.zeroId ? WORD{0} : static_cast<WORD>(r.id + c.idDelta);
    const WORD code = c.code == 0xFFFF ? r.code : c.code;
    EXPECT_FALSE(bParseReply(&ctx, code, id, r.block, &rows, &rowCount, FALSE)) << c.why;
    EXPECT_EQ(ctx.wResult, c.result) << c.why;
    EXPECT_EQ(rowCount, 0) << c.why;
    EXPECT_FALSE(rows) << c.why;
    EXPECT_EQ(GlobalFlags(r.block), GMEM_INVALID_HANDLE) << c.why << ": the block is freed";
    vFreeObjectSet(&ctx.hObjSet);
  }
  PARSECTX ctx;
  HGLOBAL rows{};
  WORD rowCount = 0;
  EXPECT_FALSE(bParseReply(&ctx, 0, 1, HGLOBAL{}, &rows, &rowCount, FALSE)) << "no block";
}

TEST_F(SwitchSets, BulkRecordsThatWouldOverrunTheRowBufferAreRefused) {
  // The matrix columns in a wider row: 42 records of 64 bytes are 2688
  // bytes, more than the 2048 the decoder holds for one reply row.
  constexpr WORD kWide = 64;
  struct Case {
    const char* why;
    Ask ask;
    std::vector<WORD> results;
    std::size_t rows;
  } cases[] = {
      {"a full page in wide rows", {"MATRIXSDBULK", VH_GET, ROWS(kMatrix), kWide, PR_MODE_GET, 2, 1}, {KV_FAILED}, 0},
      {"the same page in matrix rows",
       {"MATRIXSDBULK", VH_GET, ROWS(kMatrix), korvel::rows::kMatrixSize, PR_MODE_GET, 2, 1},
       {0},
       42},
      {"nine records in wide rows", {"MATRIXSDBULK", VH_GET, ROWS(kMatrix), kWide, PR_MODE_GET, 1, 1}, {0}, 9},
      // A walk that would be continued ends at the refused row: its block
      // is not kept (and not leaked).
      {"a continued walk in wide rows",
       {"MATRIXSDBULK", VH_WALKBOUNDED, ROWS(kMatrix), kWide, PR_MODE_WALK, 2, 0, 2},
       {KV_FAILED},
       0},
  };
  for (const Case& c : cases) {
    const Outcome o = Run(c.ask);
    EXPECT_EQ(o.results, c.results) << c.why;
    EXPECT_EQ(o.rows.size(), c.rows) << c.why;
  }
}

}  // namespace
