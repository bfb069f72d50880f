// libFuzzer target: the security status view's decoding of the q7 hub's
// status rows.
//
// The input is the hostile agent's answers (tests/snmp/fuzzagent.h) to the
// view's bounded walk of the status table, sent through the real agent
// server and translator over the stand-in IP stack; a pass whose rows area
// is full is continued. Each reply's rows are decoded into the view's grid
// as the program shows them. The walk comes to rest, every row of the grid
// reads, and when the view is closed no block is left.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "drelmax/nsecsts.h"
#include "drelmax/resources.h"
#include "drelmax/secapp.h"
#include "drelmax/secprof.h"
#include "drelmax/statvdlg.h"
#include "include/builtins.h"
#include "include/varkel.h"
#include "platform/afx/app.h"
#include "platform/vbx/spreadexp.h"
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

struct World {
  HWND frame;
  NETADDR hub{};
  std::unique_ptr<CSecureApp> app;
  std::unique_ptr<CAgentSrv> server;
  std::unique_ptr<CQ7SecureProfile> profile;
};

World& Start() {
  static World* w = [] {
    auto* world = new World;
    const auto& suite = corvan::fuzz::ScratchSuite::Get();
    for (const auto& f : std::filesystem::directory_iterator(suite.SourceDir() + "/etc"))
      suite.CopyShipped(f.path().filename().string());
    suite.Write("corvan.ini", "[Velquist]\nProtocols=IP\nStacks=WINSOCK\n");
    suite::RegisterBuiltinModules();
    xltrtest::RegisterFakeStack();
    win::UseManualClock(1000);
    std::string error;
    Check(varkel::ReloadAgentProfiles(&error) == VK_OK, "the shipped profiles load");
    const HINSTANCE instance = win::RegisterProgram("DRELMAX", drelmax::StringTable());
    drelmax::RegisterResources(instance);
    world->app = std::make_unique<CSecureApp>();
    world->app->m_hInstance = instance;
    AfxSetResourceHandle(instance);
    // What the program's start does for the view's spreadsheet control.
    world->app->EnableVBX();
    vbx::RegisterSpreadModule();
    Check(corvan::test::RegisterReplyClass("FuzzStatusFrame"), "the frame's class registers");
    world->frame = CreateWindow("FuzzStatusFrame", "frame", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    Check(static_cast<bool>(hCreateXltr(instance, world->frame, "FUZZSTATUS", FALSE)), "the translator starts");
    world->server = std::make_unique<CAgentSrv>(world->frame);
    bTextToAddr(&world->hub, "127.0.0.21");
    // The q7 hub's agent, its profile known (the Q700 profile).
    world->server->vAssignNewTarget(&world->hub, "public", "private", 5000, 2, 2, 2, 3, nullptr);
    world->profile = std::make_unique<CQ7SecureProfile>();
    return world;
  }();
  return *w;
}

// The view opened, its walk answered until it rests, its grid read, the view closed.
void Exchange(World& w, FuzzedDataProvider& in) {
  corvan::fuzz::HostileAgent agent;
  auto view = std::make_unique<CStatusViewDlg>(CWnd::FromHandle(w.frame), &w.hub, w.server.get(), HGLOBAL{},
                                               w.profile.get(), nullptr);
  Check(view->Table() != nullptr, "the view has its table");
  CSecurityStatusTable& table = *view->Table();
  agent.Run(in, xltr::GetCounters().hwnd, [&] { return table.RequestId() == 0; }, 16, 120);
  Check(table.RequestId() == 0, "the walk comes to rest");
  CSpreadGrid& g = table.Grid();
  for (LONG r = 1; r <= g.DataRowCnt().GetNum(); ++r)
    for (LONG c = 1; c <= 4; ++c) (void)g.GetText(c, r);
  view.reset();
  win::PumpMessages();
  CWnd::DeleteTempMap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = Start();
  corvan::fuzz::RunExchange(data, size, [&](FuzzedDataProvider& in) { Exchange(w, in); }, "every block of the walk and its replies is freed");
  return 0;
}
