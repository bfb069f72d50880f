// The data collection service's live notices in a program: a hidden
// top-level window hears the collector's "WM_TRAWL_SAMPLE" (lParam = the
// collection id) and, for a collection this program fetched, builds a block
// of each sample not yet delivered, oldest first, and sends it to this
// program's top-level windows as "wm_TRAWLData_Live" (wParam = the handle).
// The program's first live block is the full block and becomes the
// program's (the receiver frees it); each later one holds the previous and
// the new sample and is freed here when SendMessage returns. The live
// message's name is kept local: a broadcast of it from another program is
// dropped (platform/win/ipc.h). iTrawlGetData starts it (trawlapi.cpp).
#include <map>

#include "include/trawlapi.h"
#include "platform/win/atom.h"
#include "platform/win/ipc.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace trawl::live {
namespace {

constexpr const char* kServiceClass = "TrawlLiveService";

struct Followed {
  Collection coll;
  Accumulator acc;
  BuildState state;
};

struct Service {
  HWND window{};
  bool first_sent = false;
  std::map<DWORD, Followed> followed;
};
Service& S() {
  static Service s;
  return s;
}

UINT SampleMessage() {
  static const UINT m = RegisterWindowMessage(kTrawlSampleMessage);
  return m;
}
UINT LiveMessage() {
  static const UINT m = RegisterWindowMessage(kTrawlLiveMessage);
  return m;
}

// The block of the previous and the new sample, with the new sample's
// steps; null when there is no memory.
HGLOBAL PairBlock(const Followed& f, std::span<const float> values, std::span<const DWORD> steps, DWORD time) {
  const std::size_t n = BlockStats(f.coll);
  HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(BlockSize(2, BlockCounters(f.coll))), __FILE__, __LINE__);
  if (!h) return h;
  auto* b = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  std::string name;
  WORD type = 0;
  DeviceOf(f.coll.addr, &name, &type);
  WriteHeader(b, f.coll, name, type);
  le::put(b, kBlkSampleCount, 2);
  le::put(b + SampleOffset(0), kSampleTime, f.state.last_time);
  le::put(b + SampleOffset(1), kSampleTime, time);
  for (std::size_t i = 0; i < n; ++i) {
    WriteValue(b, 0, i, i < f.state.last_values.size() ? f.state.last_values[i] : 0.0f);
    WriteValue(b, 1, i, values[i]);
  }
  WriteSteps(b, 2, f.coll);
  WriteSampleSteps(b + SampleOffset(2) + kStepsValues, 1, f.coll, steps);
  vUnlockMem(h, __FILE__, __LINE__);
  return h;
}

void Deliver(HGLOBAL h, bool program_owns) {
  SendMessage(HWND_BROADCAST, LiveMessage(), static_cast<WPARAM>(h.raw()), 0);
  if (!program_owns) vFreeMem(h, __FILE__, __LINE__);
}

void OnSample(DWORD id) {
  Service& s = S();
  auto it = s.followed.find(id);
  if (it == s.followed.end()) return;  // not fetched here
  Store store;
  if (store.Open(StorePath()) != TR_OK) return;
  if (!s.first_sent) {
    // The program's first live block: the whole collection, when it has
    // anything new.
    Collection c;
    if (store.Get(id, &c) != TR_OK) return;
    bool fresh = false;
    store.ForEachSample(id, it->second.state.last_seq, [&](const Sample&) {
      fresh = true;
      return false;
    });
    if (!fresh) return;
    Accumulator acc(c);
    HGLOBAL h;
    BuildState st;
    if (BuildBlock(store, c, acc, &h, &st) != TR_OK) return;
    it->second = Followed{c, std::move(acc), std::move(st)};
    s.first_sent = true;
    Deliver(h, true);
    return;
  }
  // Each new sample in its own block. The samples are read first: a
  // receiver may run a loop of its own while it handles the message.
  std::vector<Sample> fresh;
  store.ForEachSample(id, it->second.state.last_seq, [&](const Sample& smp) {
    fresh.push_back(smp);
    return true;
  });
  for (const Sample& smp : fresh) {
    auto f = s.followed.find(id);
    if (f == s.followed.end() || smp.seq <= f->second.state.last_seq) return;
    const std::size_t n = BlockStats(f->second.coll);
    std::vector<float> values(n);
    std::vector<DWORD> steps(n);
    f->second.acc.Add(smp, values, steps);
    HGLOBAL h = PairBlock(f->second, values, steps, smp.time);
    f->second.state.last_seq = smp.seq;
    f->second.state.last_time = smp.time;
    f->second.state.last_values = std::move(values);
    if (h) Deliver(h, false);
  }
}

LRESULT ServiceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == SampleMessage() && message != 0) {
    OnSample(static_cast<DWORD>(lParam));
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

bool EnsureWindow() {
  Service& s = S();
  if (s.window && IsWindow(s.window)) return true;
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = ServiceProc;
    wc.lpszClassName = kServiceClass;
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return false;
  win::ipc::KeepLocal(kTrawlLiveMessage);
  SampleMessage();
  s.window = CreateWindow(kServiceClass, "Trawl Live Service", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  return static_cast<bool>(s.window);
}

}  // namespace

HWND ServiceWindow() { return S().window; }
bool FirstSent() { return S().first_sent; }

void Reset() {
  Service& s = S();
  if (s.window && IsWindow(s.window)) DestroyWindow(s.window);
  s.window = HWND{};
  s.first_sent = false;
  s.followed.clear();
}

void Follow(const Collection& c, Accumulator acc, const BuildState& state) {
  if (!EnsureWindow()) return;
  S().followed.insert_or_assign(c.id, Followed{c, std::move(acc), state});
}

}  // namespace trawl::live
