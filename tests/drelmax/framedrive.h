// The fixture of the main frame's tests on the simulated hubs: the suite's
// settings on the simulator's port, the hubs in the device database, a
// start of DRELMAX for one address, the drive of the manual clock that
// lets the frame's timers and the SNMP replies run, and a Save then Load
// of the tables through the frame's commands. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "drelmax/mainfrm.h"
#include "drelmax/secfile.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/afx/app.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/nullhost.h"
#include "platform/win/paths.h"
#include "platform/win/window.h"
#include "tests/common/child.h"
#include "tests/drelmax/drelmaxtest.h"

namespace drelmaxtest {

class FrameTest : public DrelmaxTest {
 protected:
  void SetUp() override {
    DrelmaxTest::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run this test through CTest";
    port_ = port;
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nNetworkDefaultTimeout=25\nAgentPort=" + port_ +
                          "\n");
    unsetenv("XDG_RUNTIME_DIR");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    ASSERT_EQ(mib::LoadShippedDefinitions(&error), 0) << error;
    for (const char* a : {"127.0.0.21", "127.0.0.22"}) AddDevice(a);
  }
  void TearDown() override {
    if (CWnd* f = app_->m_pMainWnd) {
      if (::IsWindow(f->GetSafeHwnd())) f->SendMessage(WM_CLOSE);
    }
    win::PumpMessages();
    app_->m_pMainWnd = nullptr;
    win::ipc::Stop();
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    DrelmaxTest::TearDown();
  }
  void AddDevice(const char* addr, WORD timeout = 2000, const char* write = "private") {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    ASSERT_TRUE(bTextToAddr(&d.addr, addr));
    d.name = addr;
    d.read_community = "public";
    d.write_community = write;
    d.timeout_ms = timeout;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  CMainFrame* Start(const char* address) {
    line_ = std::string("-n") + address;
    app_->m_lpCmdLine = line_.c_str();
    app_->InitInstance();
    return dynamic_cast<CMainFrame*>(app_->m_pMainWnd);
  }
  // Ticks of 300 ms, each followed by the network's replies, until `done`
  // (at most `limit_ms` of manual time); a tick's SETs are answered before
  // the next.
  bool RunUntil(CMainFrame* f, const std::function<bool()>& done, std::uint64_t limit_ms = 120000) {
    const std::uint64_t start = win::Now();
    while (!done() && win::Now() - start < limit_ms) {
      win::AdvanceClock(100);
      // The clock moves on only once the replies of what was sent are in.
      win::PumpUntil(
          [&] {
            return done() || (snmpcli::OpenRequests() == 0 && f->CountPendingEntries() == 0 &&
                              f->CountPendingNodes() == 0);
          },
          3000);
    }
    return done();
  }
  // Runs a read cycle to its end: ready, both states back at 1.
  bool RunRead(CMainFrame* f) {
    return RunUntil(f, [f] { return f->m_nReadState == 1 && f->m_nReadStep == 1 && f->m_bReady == 1; });
  }
  // Column values by row index, as snmpwalk -v1 reads them.
  std::map<std::string, std::string> Walk(const char* address, const char* column) {
    const mib::Object* o = mib::Definitions().Find(column);
    EXPECT_NE(o, nullptr) << column;
    if (!o) return {};
    const std::string oid = mib::OidToText(o->oid);
    std::map<std::string, std::string> out;
    for (const auto& b : corvan::test::ToolBindings(
             corvan::test::NetSnmp("snmpwalk", "public", std::string(address) + ":" + port_, {oid}).out))
      out[b.oid.substr(oid.size() + 1)] = b.value;
    return out;
  }

  // File > Save of the tables to `name` in the suite directory, then File
  // > Load of that file: "" when no box was shown, the file holds the
  // tables as they were and the load gave them back unchanged; else what
  // went wrong.
  std::string SaveAndLoad(CMainFrame* f, const std::string& name) {
    const std::string path = suite_.dir() + "/" + name;
    const std::string before = secfile::Format(f->SecFileHeader(), f->m_tables);
    win::TheNullHost().Reset();
    win::TheNullHost().QueueFileAnswer(path);
    f->OnSave();
    std::string saved;
    if (!win::ReadWholeFile(path, saved)) return "nothing saved";
    if (saved != before) return "the file is not the tables:\n" + saved;
    win::TheNullHost().QueueFileAnswer(path);
    f->OnLoad();
    if (!win::TheNullHost().Boxes().empty()) return "a box: " + win::TheNullHost().Boxes().back().text;
    const std::string after = secfile::Format(f->SecFileHeader(), f->m_tables);
    return after == saved ? "" : "loaded otherwise:\n" + after;
  }

  std::string port_;
  std::string line_;
};

}  // namespace drelmaxtest
