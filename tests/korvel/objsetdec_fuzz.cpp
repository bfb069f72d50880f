// libFuzzer target: korvel's decoding of the agent server's replies into
// row records, bulk values of the matrix set included.
//
// The input chooses one of the requests the switch views make (a set of the
// shipped lvgil.ini for the switch's agent, its columns, row size and mode)
// and is the hostile agent's answers (tests/snmp/fuzzagent.h). Each request
// goes through the real agent server and translator over the stand-in IP
// stack; each reply is decoded as the views decode it, a walk continued
// while the result says so. The rows lie inside their block, and when all
// is freed no block is left.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <string>

#include "include/builtins.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "korvel/objset.h"
#include "korvel/util.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/common/fuzz.h"
#include "tests/common/replies.h"
#include "tests/snmp/fakestack.h"
#include "tests/snmp/fuzzagent.h"

namespace {

using corvan::fuzz::Check;
using corvan::test::Replies;

struct Ask {
  const char* set;
  WORD type;
  const MIBCOLUMN* columns;
  WORD column_count;
  WORD row_size;
  WORD mode = PR_MODE_WALK;
};

#define ROWS(t) korvel::rows::t, korvel::rows::Count(korvel::rows::t)
const Ask kAsks[] = {
    {"TOPOLOGY", VH_WALK, ROWS(kTopo), korvel::rows::kTopoSize},
    {"PORTCFG", VH_WALK, ROWS(kPortCfg), korvel::rows::kPortCfgSize},
    {"SHOWNODES", VH_WALK, ROWS(kShowNodes), korvel::rows::kShowNodesSize},
    {"TRUNKLIST", VH_WALK, ROWS(kTrunk), korvel::rows::kTrunkSize},
    {"DOMAINCHG", VH_WALK, ROWS(kDomainChg), korvel::rows::kDomainChgSize},
    {"MATRIXSTATUS", VH_GET, ROWS(kMatrixStatus), korvel::rows::kMatrixStatusSize, PR_MODE_GET},
    {"MATRIXSDBULK", VH_GET, ROWS(kMatrix), korvel::rows::kMatrixSize, PR_MODE_GET},
    {"MATRIXSDBULK", VH_WALKBOUNDED, ROWS(kMatrix), korvel::rows::kMatrixSize},
    {"MATRIXSDBULK", VH_GET, ROWS(kMatrix), 64, PR_MODE_GET},  // wider rows than the buffer takes 42 of
};
#undef ROWS

struct World {
  HWND frame;
  UINT message = 0;
  std::unique_ptr<CAgentSrv> server;
};

World& Start() {
  static World* w = [] {
    auto* world = new World;
    const auto& suite = corvan::fuzz::ScratchSuite::Get();
    suite.CopyShipped("profiles.ini");
    suite.CopyShipped("lvgil.ini");
    suite.Write("corvan.ini", "[Velquist]\nProtocols=IP\nStacks=WINSOCK\n");
    suite::RegisterBuiltinModules();
    xltrtest::RegisterFakeStack();
    win::UseManualClock();
    std::string error;
    Check(varkel::ReloadAgentProfiles(&error) == VK_OK, "the shipped profiles load");
    win::StringTable strings = korvel::UtilStrings();
    strings.merge(korvel::ObjSetStrings());
    win::RegisterProgram("KORVEL", strings);
    vSetUtilInstance(HINSTANCE{});
    Check(corvan::test::RegisterReplyClass("FuzzObjSetFrame"), "the frame's class registers");
    world->frame = CreateWindow("FuzzObjSetFrame", "frame", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    Check(static_cast<bool>(hCreateXltr(HINSTANCE{}, world->frame, "FUZZOBJSET", FALSE)), "the translator starts");
    world->message = RegisterWindowMessage("wm_ObjSet_Objs");
    Check(hAllocKeyBuffer() != 0, "the key buffer");
    world->server = std::make_unique<CAgentSrv>(world->frame);
    NETADDR addr{};
    bTextToAddr(&addr, "127.0.0.11");
    // The switch's agent, its profile known (the K6400 profile).
    world->server->vAssignNewTarget(&addr, "public", "private", 5000, 1, 1, 1, 3, nullptr);
    return world;
  }();
  return *w;
}

// Sends the request (again, for a continued walk); its id, 0 when nothing went out.
WORD Send(World& w, const Ask& a, PARSECTX* ctx, const std::string& objects, WORD count) {
  BYTE lower[UT_INSTREC_SIZE], upper[UT_INSTREC_SIZE];
  vMakeWalkBounds(lower, upper);
  le::wr32(lower, 0, 2);
  le::wr32(upper, 0, 2);
  WORD id = 0;
  const int rc = a.type == VH_WALKBOUNDED
                     ? iRequestMibRange(w.server.get(), w.message, objects.c_str(), count, a.type, w.frame, &id,
                                        &ctx->bContinue, &ctx->hSaved, lower, upper)
                     : iRequestMib(w.server.get(), w.message, objects.c_str(), count, a.type, w.frame, &id,
                                   &ctx->bContinue, &ctx->hSaved, a.mode == PR_MODE_GET ? lower : nullptr);
  return rc == 0 ? id : WORD{0};
}

// One request and its replies; the blocks it made are freed.
void Exchange(World& w, FuzzedDataProvider& in) {
  const Ask& a = kAsks[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kAsks) - 1)];
  BYTE key[agentkey::kSize] = {};
  le::put(key, agentkey::dwProfileId, 1);
  char objects[300];
  WORD count = 0;
  PARSECTX ctx;
  Check(bLoadObjectSet(key, IDS_LVGIL_INI, a.set, &count, objects, sizeof objects, &ctx.hObjSet), "the set loads");
  vCommasToLines(objects);
  ctx.server = w.server.get();
  ctx.wRowSize = a.row_size;
  ctx.wColumns = a.column_count;
  ctx.columns = a.columns;
  ctx.wMode = a.mode;
  HGLOBAL rows{};
  WORD row_count = 0;
  for (int pass = 0; pass < 3; ++pass) {
    Replies().clear();
    corvan::fuzz::HostileAgent agent;
    ctx.wRequestId = Send(w, a, &ctx, objects, count);
    Check(ctx.wRequestId != 0, "the request goes out");
    agent.Run(in, xltr::GetCounters().hwnd, [&] { return !Replies().empty(); });
    Check(Replies().size() == 1, "the request is answered once");
    const corvan::test::Reply r = Replies().front();
    (void)bParseReply(&ctx, static_cast<WORD>(r.code), r.id, r.block, &rows, &row_count, FALSE);
    if (rows) Check(std::size_t{row_count} * a.row_size <= GlobalSize(rows), "the rows lie inside their block");
    if (ctx.wResult != KV_CONTINUE) break;
  }
  if (ctx.bContinue && ctx.hSaved) vFreeXltrReq(ctx.hSaved);
  vFreeBlock(rows);
  vFreeObjectSet(&ctx.hObjSet);
  Replies().clear();
  win::PumpMessages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = Start();
  corvan::fuzz::RunExchange(data, size, [&](FuzzedDataProvider& in) { Exchange(w, in); }, "every block of the request and its replies is freed");
  return 0;
}
