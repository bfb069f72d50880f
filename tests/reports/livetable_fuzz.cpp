// libFuzzer target: reports' reading of data blocks and live blocks.
//
// The input gives a trawl.db made elsewhere (tests/suite/sqlrows.h) and
// the samples that arrive while reports shows it. reports starts on one of
// its collections under the null host: the data block fills the table and
// the group list; later samples come as live blocks (the first whole, then
// two samples each) and become rows; the table shows deltas, is fetched
// again and lists a group. When reports has closed no block is left.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "include/trawlapi.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "reports/listvw.h"
#include "reports/mainfrm.h"
#include "reports/reprapp.h"
#include "reports/resource.h"
#include "tests/common/fuzz.h"
#include "tests/suite/sqlrows.h"

namespace {

using corvan::fuzz::Check;

HINSTANCE Resources() {
  static const HINSTANCE inst = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    win::UseManualClock(1000);
    vbx::RegisterSpreadModule();
    return reports::RegisterReportsResources();
  }();
  return inst;
}

// reports on collection `id` with its later samples, then closed.
void Show(DWORD id, const std::string& path, FuzzedDataProvider& in) {
  auto app = std::make_unique<reports::CReprApp>();
  app->m_hInstance = Resources();
  const std::string line = "D" + std::to_string(id);
  app->m_lpCmdLine = line.c_str();
  app->m_nCmdShow = SW_SHOWNORMAL;
  app->SetUpNames();
  if (app->InitInstance()) {
    auto* frame = static_cast<reports::CMainFrame*>(app->m_pMainWnd);
    for (int round = in.ConsumeIntegralInRange(0, 3); round > 0 && frame; --round) {
      if (const HWND service = trawl::live::ServiceWindow()) {
        const std::size_t raw = 4 * in.ConsumeIntegralInRange<std::size_t>(0, 31);
        corvan::fuzz::AppendHostileRows(path, corvan::fuzz::TrawlTables(), "samples", id, in, raw);
        ::SendMessage(service, RegisterWindowMessage(kTrawlSampleMessage), 0, static_cast<LPARAM>(id));
      }
      switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: frame->SendMessage(WM_COMMAND, reports::ID_TABLE_DELTA); break;
        case 1: frame->SendMessage(WM_COMMAND, reports::ID_TABLE_UPDATE); break;
        case 2:
          if (const HWND list = frame->GroupList()) {
            const LRESULT n = ::SendMessage(list, CB_GETCOUNT, 0, 0);
            if (n > 0) {
              ::SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(in.ConsumeIntegralInRange<LRESULT>(0, n - 1)), 0);
              frame->SendMessage(WM_COMMAND, MAKELONG(reports::ID_GROUP_LIST, CBN_SELCHANGE),
                                 static_cast<LPARAM>(list.raw()));
            }
          }
          break;
        default: break;
      }
      win::PumpMessages();
    }
  }
  if (CWnd* main = app->m_pMainWnd) main->DestroyWindow();
  app->ExitInstance();
  app.reset();
  trawl::live::Reset();
  win::PumpMessages();
  MSG m;
  while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
  }
  CWnd::DeleteTempMap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const corvan::fuzz::ForgetRecords forget;
  FuzzedDataProvider in(data, size);
  const auto& tables = corvan::fuzz::TrawlTables();  // first: it makes the suite directory
  Resources();
  const corvan::fuzz::BlocksKept blocks;
  const std::string path = trawl::StorePath();
  corvan::fuzz::WriteHostileStore(path, tables, in, NETADDR_SIZE);
  std::vector<trawl::Collection> all;
  {
    trawl::Store store;
    if (store.Open(path) != TR_OK) return 0;
    (void)store.List(&all);
  }
  if (all.empty()) return 0;
  Show(all[in.ConsumeIntegralInRange<std::size_t>(0, all.size() - 1)].id, path, in);
  blocks.Check("every block reports was given is freed once it has closed");
  return 0;
}
