// The data collection service's collector: a 1-second tick counts down
// each live collection's interval, a poll is one GET of sysUpTime.0 and the
// collection's objects through the suite's shared SNMP client, and each
// answer becomes one stored sample and one "WM_TRAWL_SAMPLE" broadcast.
// `trawl collect` runs it (RunCollector). See include/trawlcoll.h.
#include "include/trawlcoll.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/tikksvc.h"
#include "include/trawlapi.h"
#include "platform/snmpv1/pdu.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/paths.h"
#include "platform/win/window.h"

namespace trawl {
namespace {

// Works from a message loop: a hidden window's timer runs Tick, which reads the store again each
// second, so collections defined, stopped or removed elsewhere take effect without a restart. Tick
// calls Poll for each collection that is due, and the SNMP client's callback, OnAnswer, checks the
// reply, stores it and broadcasts it. Both meet in the entries map, where a nonzero pending handle
// marks a poll still out. Start takes the file lock before it touches the store, and Stop undoes
// what Start set up.
constexpr const char* kLockFile = "trawl.lock";
constexpr const char* kTickClass = "TrawlCollectorTick";
constexpr UINT kTickId = 1;
constexpr UINT kTickMs = 1000;

// OnAnswer drops the whole sample when one binding has another tag, so a stored sample has a value
// for each statistic.
bool Numeric(BYTE tag) {
  return tag == snmp::tag::kInteger || tag == snmp::tag::kCounter || tag == snmp::tag::kGauge ||
         tag == snmp::tag::kTimeTicks;
}

}  // namespace

struct Collector::Impl {
  struct Entry {
    DWORD countdown = 1;  // a collection seen for the first time is polled at the next tick
    snmpcli::Handle pending = 0;
  };
  int lock_fd = -1;
  Store store;
  HWND tick{};
  DWORD wall_start = 0;
  std::uint64_t loop_start = 0;
  std::ostream* errors = nullptr;
  std::map<DWORD, Entry> entries;
  int polls = 0;
  int stored = 0;
  bool store_failed = false;

  void Error(const std::string& text) {
    if (errors) *errors << "trawl: " << text << std::endl;
  }
  void Tick();
  void Poll(const Collection& c, Entry& e);
  void OnAnswer(DWORD id, const snmpcli::Result& r);
};

namespace {

struct TickData : win::WindowData {
  std::function<void()> tick;
};

LRESULT TickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTickId) {
    if (auto* d = win::WindowDataOf<TickData>(hwnd)) d->tick();
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

// With interval 5, a new entry's countdown goes 1 to 0 at the first tick, which polls and sets it
// to 5; the next poll falls on the sixth tick. When the store cannot be read, the countdowns stay
// as they are.
void Collector::Impl::Tick() {
  std::vector<Collection> all;
  if (store.List(&all) != TR_OK) {
    // Reported once per outage, not every second; the next good read arms the message again.
    if (!store_failed) Error("the sample store " + StorePath() + " cannot be read");
    store_failed = true;
    return;
  }
  store_failed = false;
  // Built anew from the store's list, which drops ended collections; the others carry over their
  // countdown and pending handle.
  std::map<DWORD, Entry> next;
  for (const Collection& c : all) {
    if (!c.Live()) continue;
    auto it = entries.find(c.id);
    Entry e = it != entries.end() ? it->second : Entry{};
    if (e.countdown > 0) --e.countdown;
    if (e.countdown == 0) {
      // Set before the poll is tried, so a poll that fails or is skipped also waits a full
      // interval for its next turn.
      e.countdown = c.interval;
      if (!e.pending) Poll(c, e);  // a poll still out keeps its place: polls never overlap
    }
    next[c.id] = e;
  }
  // Collections that ended or went: their answers are not wanted any more.
  for (auto& [id, e] : entries)
    if (e.pending && !next.count(id)) snmpcli::Cancel(e.pending);
  // Must follow the loop above, which needs the old map to find the handles to cancel.
  entries = std::move(next);
}

// On failure e.pending stays 0 and the poll is not counted, so the collection is simply tried
// again when its countdown next runs out. The device database is opened for each poll, so an
// edited community or timeout applies from the next one.
void Collector::Impl::Poll(const Collection& c, Entry& e) {
  const std::string addr = corvan::AddrText(c.addr);
  plenor::Db db;
  plenor::Device d;
  if (db.Open(plenor::DbPath()) != PL_OK || db.Get(c.addr, &d) != PL_OK) {
    Error("collection " + std::to_string(c.id) + ": no device " + addr + " in the device database");
    return;
  }
  snmpcli::Target t;
  t.addr = c.addr;
  t.community = d.read_community;
  if (t.community.empty()) {
    char def[PL_COMMUNITY_SIZE] = {};
    bGetDefaultCommunity(PL_READ, def, static_cast<int>(sizeof def));
    t.community = def;
  }
  t.timeout_ms = d.timeout_ms ? d.timeout_ms : 5000;
  std::vector<std::vector<std::uint32_t>> names;
  for (const Statistic& st : c.stats) names.push_back(st.oid);
  // The callback gets the id by value: the Collection belongs to Tick's list, which is gone when a
  // later answer arrives.
  const DWORD id = c.id;
  e.pending = snmpcli::Get(t, std::move(names), [this, id](const snmpcli::Result& r) { OnAnswer(id, r); });
  if (!e.pending) {
    Error("collection " + std::to_string(id) + ": the poll of " + addr + " could not be sent");
    return;
  }
  ++polls;
}

void Collector::Impl::OnAnswer(DWORD id, const snmpcli::Result& r) {
  auto it = entries.find(id);
  // Cleared before any of the returns below; otherwise one bad answer would block this
  // collection's polls for good.
  if (it != entries.end()) it->second.pending = 0;
  Collection c;
  if (store.Get(id, &c) != TR_OK || !c.Live()) return;  // it ended meanwhile
  const std::string who = "collection " + std::to_string(id) + ": " + corvan::AddrText(c.addr);
  switch (r.status) {
    case snmpcli::Status::Ok: break;
    case snmpcli::Status::NoAnswer: Error(who + " did not answer"); return;
    case snmpcli::Status::SendFailed: Error(who + ": the poll could not be sent"); return;
    case snmpcli::Status::AgentError:
      Error(who + " answered " +
            (r.error_status == snmp::errstat::kNoSuchName ? std::string("noSuchName")
                                                          : "error-status " + std::to_string(r.error_status)) +
            " (index " + std::to_string(r.error_index) + ")");
      return;
  }
  // Values are matched to statistics by position, so the counts must agree before c.stats[i] is
  // used.
  if (r.bindings.size() != c.stats.size()) {
    Error(who + " answered " + std::to_string(r.bindings.size()) + " values for " + std::to_string(c.stats.size()));
    return;
  }
  Sample s;
  for (std::size_t i = 0; i < r.bindings.size(); ++i) {
    const snmpcli::Binding& b = r.bindings[i];
    if (b.name != c.stats[i].oid || !Numeric(b.tag)) {
      Error(who + ": no number for " + c.stats[i].object);
      return;
    }
    // Keeps the low 32 bits: an INTEGER of -1 is stored as 4294967295. The first value is the
    // uptime, so s.raw[0] belongs to c.stats[1].
    const DWORD raw = static_cast<DWORD>(static_cast<std::uint64_t>(b.num));
    if (i == 0)
      s.uptime = raw;
    else
      s.raw.push_back(raw);
  }
  // The milliseconds since Start, cut to whole seconds, are added to the start time: 1000 and 2500
  // ms give 1002.
  s.time = wall_start + static_cast<DWORD>((win::Now() - loop_start) / 1000);
  if (store.AddSample(id, &s) != TR_OK) {
    Error(who + ": the sample could not be stored in " + StorePath());
    return;
  }
  ++stored;
  // Sent only after the sample is committed, because a listener gets just the id and reads the
  // sample from the store.
  win::ipc::BroadcastRegisteredMessage(kTrawlSampleMessage, 0, static_cast<LPARAM>(id));
}

Collector::Collector() : impl_(new Impl) {}

Collector::~Collector() {
  Stop();
  delete impl_;
}

int Collector::Start(DWORD wall_start, std::ostream* errors) {
  Impl& m = *impl_;
  if (m.lock_fd >= 0) return TR_OK;
  const auto lock = win::ResolveFile(kLockFile);
  if (!lock) return TR_RC_STORE;
  const int fd = ::open(lock->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return TR_RC_STORE;
  // LOCK_NB makes a second collector fail at once instead of waiting. The lock belongs to the open
  // descriptor, so it also ends with the process, and a leftover lock file does no harm.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return kCollectorBusy;
  }
  m.lock_fd = fd;
  // Usable only once lock_fd is set: Stop then releases the lock along with whatever else was set
  // up.
  auto fail = [&] {
    Stop();
    return TR_RC_STORE;
  };
  if (m.store.Open(StorePath()) != TR_OK) return fail();
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = TickProc;
    wc.lpszClassName = kTickClass;
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) return fail();
  m.tick = CreateWindow(kTickClass, "Trawl Collector", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  if (!m.tick) return fail();
  auto data = std::make_unique<TickData>();
  data->tick = [&m] { m.Tick(); };
  win::SetWindowData(m.tick, std::move(data));
  if (TIKKSET(m.tick, kTickId, kTickMs, nullptr) == 0) return fail();
  m.wall_start = wall_start;
  m.loop_start = win::Now();
  m.errors = errors;
  return TR_OK;
}

// Each step tests what it undoes, so this also serves a half-finished Start and a second call.
// Polls are cancelled first because their callbacks hold the Impl pointer; the lock goes last, so
// no other collector starts while this one still ticks.
void Collector::Stop() {
  Impl& m = *impl_;
  for (auto& [id, e] : m.entries)
    if (e.pending) snmpcli::Cancel(e.pending);
  m.entries.clear();
  if (m.tick) {
    TIKKKILL(m.tick, kTickId);
    DestroyWindow(m.tick);
    m.tick = HWND{};
  }
  if (m.lock_fd >= 0) {
    ::close(m.lock_fd);
    m.lock_fd = -1;
  }
}

bool Collector::Running() const { return impl_->lock_fd >= 0; }
int Collector::Polls() const { return impl_->polls; }
int Collector::Stored() const { return impl_->stored; }

namespace {
int g_signal_pipe[2] = {-1, -1};
void OnSignal(int) {
  const char c = 1;
  // A signal handler may call only async-signal-safe functions such as write, so the quit is
  // posted by the loop's watcher on the other end of the pipe.
  [[maybe_unused]] const ssize_t n = ::write(g_signal_pipe[1], &c, 1);
}
}  // namespace

int RunCollector() {
  Collector collector;
  const int rc = collector.Start(static_cast<DWORD>(std::time(nullptr)), &std::cerr);
  if (rc == kCollectorBusy) {
    std::cerr << "trawl: another collector runs on " << StorePath() << "\n";
    return 1;
  }
  if (rc != TR_OK) {
    std::cerr << "trawl: the sample store " << StorePath() << " cannot be used\n";
    return 1;
  }
  // Made before the handlers are installed, so OnSignal has a descriptor to write to. O_NONBLOCK
  // lets the draining read loop end on an empty pipe and keeps the handler from hanging on a full
  // one.
  if (::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa{};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  win::WatchFd(g_signal_pipe[0], [] {
    char buf[16];
    while (::read(g_signal_pipe[0], buf, sizeof buf) > 0) {
    }
    PostQuitMessage(0);
  });
  MSG msg;
  // GetMessage gives 0 for the quit message and -1 for an error; both end the loop.
  while (GetMessage(&msg, HWND{}, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  win::UnwatchFd(g_signal_pipe[0]);
  collector.Stop();
  return 0;
}

}  // namespace trawl
