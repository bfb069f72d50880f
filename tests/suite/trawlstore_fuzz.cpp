// libFuzzer target: the sample store's rows, and the data blocks and live
// blocks made from them.
//
// The input gives a trawl.db made elsewhere (the store's tables, typed or
// without types and constraints, rows of any storage class) and samples
// that arrive later. Every collection is listed, read and checked; its data
// block is built as iTrawlGetData builds it, read as a reader may read it
// (the statistics and samples its counts give, within the block) and
// exported in both file formats; a live collection then gets its later
// samples as live blocks, read by a top-level window as the program's are.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "include/trawlapi.h"
#include "platform/win/atom.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/common/fuzz.h"
#include "tests/suite/sqlrows.h"

namespace {

using corvan::fuzz::Check;

// Reads a block as a reader may: the counts, clamped; every statistic's
// texts and every sample's time and values inside it.
void ReadBlock(HGLOBAL h) {
  win::GlobalLockGuard g(h);
  Check(g.data() && g.size() >= trawl::kHeaderSize, "a block holds its header");
  const BYTE* b = g.data();
  const WORD stats = trawl::StatCount(b, g.size());
  const DWORD samples = trawl::SampleCount(b, g.size());
  Check(le::get(b, trawl::kBlkSampleCount) == samples, "a built block counts the samples it holds");
  Check(le::get(b, trawl::kBlkGroupCount) <= trawl::kMaxGroup || stats == 0, "the groups run to 12");
  for (std::size_t i = 0; i < stats; ++i)
    Check(std::memchr(b + trawl::StatOffset(i), 0, trawl::kStatName.size) != nullptr, "a statistic's name ends");
  for (DWORD n = 0; n < samples; ++n) {
    (void)trawl::ReadTime(b, n);
    for (std::size_t i = 0; i < stats; ++i) (void)trawl::ReadValue(b, n, i);
  }
}

int g_live_blocks = 0;

LRESULT ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT live = RegisterWindowMessage(kTrawlLiveMessage);
  if (message == live && live != 0) {
    const HGLOBAL h{static_cast<WORD>(wParam)};
    ReadBlock(h);
    // The program's first live block is the program's; the others are
    // freed by the service.
    if (g_live_blocks++ == 0) vFreeMem(h, __FILE__, __LINE__);
    return 1;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND Receiver() {
  static const HWND w = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = ReceiverProc;
    wc.lpszClassName = "FuzzLiveReceiver";
    Check(RegisterClass(&wc) != 0, "the receiver's class registers");
    return CreateWindow("FuzzLiveReceiver", "receiver", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  }();
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const corvan::fuzz::ForgetRecords forget;
  FuzzedDataProvider in(data, size);
  const auto& tables = corvan::fuzz::TrawlTables();  // first: it makes the suite directory
  const HWND receiver = Receiver();
  (void)receiver;
  const std::string path = trawl::StorePath();
  corvan::fuzz::WriteHostileStore(path, tables, in, NETADDR_SIZE);
  std::vector<trawl::Collection> all;
  {
    trawl::Store store;
    if (store.Open(path) != TR_OK) return 0;
    (void)store.List(&all);
    for (const trawl::Collection& c : all) {
      trawl::Collection again;
      if (store.Get(c.id, &again) == TR_OK) (void)trawl::CheckCollection(again, {});
      int seen = 0;
      (void)store.ForEachSample(c.id, in.ConsumeIntegralInRange<std::int64_t>(-1, 2), [&](const trawl::Sample& s) {
        Check(s.raw.size() <= 0x7FFFFFFF / 4, "a sample's raw values are read whole");
        return ++seen < 50;
      });
    }
  }
  const auto& suite = corvan::fuzz::ScratchSuite::Get();
  for (std::size_t k = 0; k < all.size() && k < 3; ++k) {
    const DWORD id = all[k].id;
    HGLOBAL h{};
    const int rc = iTrawlGetData(0, id, &h);
    if (rc != TR_OK) {
      Check(!h, "no block without success");
      continue;
    }
    ReadBlock(h);
    for (const char* name : {"export.tab", "export.htm"}) {
      const int saved = iTrawlSaveFile(suite.Path(name).c_str(), h, 0);
      Check(saved == TR_OK || saved == TR_RC_NOSAVE, "an export is written or refused");
    }
    vFreeMem(h, __FILE__, __LINE__);
    (void)iTrawlIsLive(0, id, 0);
    if (const HWND service = trawl::live::ServiceWindow()) {
      // Samples that arrive after the block was made, raw values of 0 to 31 statistics.
      const std::size_t raw = 4 * in.ConsumeIntegralInRange<std::size_t>(0, 31);
      corvan::fuzz::AppendHostileRows(path, tables, "samples", id, in, raw);
      g_live_blocks = 0;
      SendMessage(service, RegisterWindowMessage(kTrawlSampleMessage), 0, static_cast<LPARAM>(id));
      SendMessage(service, RegisterWindowMessage(kTrawlSampleMessage), 0, static_cast<LPARAM>(id));
    }
    trawl::live::Reset();
  }
  return 0;
}
