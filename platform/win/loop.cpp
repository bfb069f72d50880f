// The event loop: clock, window timers, watched descriptors, the pumps and the
// seam for an outside loop. The message queue calls LoopTurn, CanWait and
// Wait; the window module ends a window's timers; the timer service sets them.
#include "platform/win/loop.h"

#include <poll.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <climits>
#include <map>
#include <memory>

#include "platform/win/window.h"

namespace {

using Steady = std::chrono::steady_clock;

struct Timer {
  HWND hwnd;
  UINT id = 0;
  std::uint64_t period = 1;
  std::uint64_t due = 0;
  std::uint64_t serial = 0;  // order of setting; names its queued WM_TIMER
  bool pending = false;      // its WM_TIMER is queued
};

struct Watch {
  std::function<void()> on_ready;
  bool running = false;
};

struct Loop {
  bool manual = false;
  std::uint64_t manual_now = 0;
  std::uint64_t manual_epoch_ms = 0;  // the system's time when the manual clock was switched on
  std::vector<Timer> timers;  // in order of setting
  std::uint64_t next_serial = 1;
  std::map<int, std::shared_ptr<Watch>> watches;
  win::LoopDriver* driver = nullptr;
  std::function<void(const MSG&)> dispatcher;
  // Work handed on at the end of the turn, in order of asking; one per key.
  std::vector<std::pair<const void*, std::function<void()>>> at_end;
};

Loop& loop() {
  static Loop l;
  return l;
}

std::uint64_t system_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

std::uint64_t real_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch()).count());
}

Timer* find_timer(HWND hwnd, UINT id) {
  for (Timer& t : loop().timers)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

void restart_timers() {
  std::uint64_t now = win::Now();
  for (Timer& t : loop().timers) t.due = now + t.period;
}

// Posts the WM_TIMER of every due timer that has none queued, earliest expiry
// first (equal times: the timer set first), and moves each due timer to its
// next expiry after now, keeping its phase.
void service_timers() {
  Loop& l = loop();
  std::uint64_t now = win::Now();
  std::vector<Timer> sorted;
  for (const Timer& t : l.timers)
    if (t.due <= now) sorted.push_back(t);
  if (sorted.empty()) return;
  std::sort(sorted.begin(), sorted.end(),
            [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.serial < b.serial; });
  for (const Timer& s : sorted) {
    auto it = std::find_if(l.timers.begin(), l.timers.end(), [&](const Timer& t) { return t.serial == s.serial; });
    if (it == l.timers.end()) continue;
    if (!it->pending && win::detail::PostTimerMessage(it->hwnd, it->id, it->serial)) it->pending = true;
    it->due += ((now - it->due) / it->period + 1) * it->period;
  }
}

std::uint64_t earliest_due(bool* any) {
  std::uint64_t best = 0;
  *any = false;
  for (const Timer& t : loop().timers)
    if (!*any || t.due < best) {
      best = t.due;
      *any = true;
    }
  return best;
}

// Runs what waits for the end of the turn; work asked for meanwhile runs too.
void run_end_of_turn() {
  Loop& l = loop();
  while (!l.at_end.empty()) {
    auto work = std::move(l.at_end);
    l.at_end.clear();
    for (auto& [key, fn] : work) fn();
  }
}

void dispatch(const MSG& m) {
  Loop& l = loop();
  if (l.dispatcher) {
    l.dispatcher(m);
    return;
  }
  TranslateMessage(&m);
  DispatchMessage(&m);
}

}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(win::Now() & 0xFFFFFFFFu); }

namespace win {

std::uint64_t Now() {
  const Loop& l = loop();
  return l.manual ? l.manual_now : real_now();
}

void UseManualClock(std::uint64_t start_ms) {
  Loop& l = loop();
  l.manual_epoch_ms = system_now();
  l.manual = true;
  l.manual_now = start_ms;
  restart_timers();
  detail::NotifyWorkChanged();
}

void UseRealClock() {
  loop().manual = false;
  restart_timers();
  detail::NotifyWorkChanged();
}

bool ManualClock() { return loop().manual; }

std::uint64_t WallClockMs() {
  const Loop& l = loop();
  return l.manual ? l.manual_epoch_ms + l.manual_now : system_now();
}

void AdvanceClock(std::uint64_t ms) {
  Loop& l = loop();
  assert(l.manual && "AdvanceClock needs the manual clock");
  if (!l.manual) return;
  const std::uint64_t target = l.manual_now + ms;
  for (;;) {
    bool any = false;
    std::uint64_t due = earliest_due(&any);
    if (!any || due > target) break;
    // A handler may have advanced the clock itself: never step back.
    if (due > l.manual_now) l.manual_now = due;
    PumpMessages();
  }
  if (target > l.manual_now) l.manual_now = target;
  PumpMessages();
}

void StepClock(std::uint64_t ms) {
  Loop& l = loop();
  assert(l.manual && "StepClock needs the manual clock");
  if (l.manual) l.manual_now += ms;
}

bool SetWindowTimer(HWND hwnd, UINT id, UINT period_ms) {
  if (!IsWindow(hwnd)) return false;
  KillWindowTimer(hwnd, id);
  Loop& l = loop();
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.period = period_ms == 0 ? 1 : period_ms;
  t.due = Now() + t.period;
  t.serial = l.next_serial++;
  l.timers.push_back(t);
  detail::NotifyWorkChanged();
  return true;
}

bool KillWindowTimer(HWND hwnd, UINT id) {
  Loop& l = loop();
  Timer* t = find_timer(hwnd, id);
  if (!t) return false;
  std::uint64_t serial = t->serial;
  bool pending = t->pending;
  l.timers.erase(l.timers.begin() + (t - l.timers.data()));
  if (pending) detail::DropTimerMessage(serial);
  detail::NotifyWorkChanged();
  return true;
}

void KillWindowTimers(HWND hwnd) {
  std::vector<UINT> ids;
  for (const Timer& t : loop().timers)
    if (t.hwnd == hwnd) ids.push_back(t.id);
  for (UINT id : ids) KillWindowTimer(hwnd, id);
}

bool HasWindowTimer(HWND hwnd, UINT id) { return find_timer(hwnd, id) != nullptr; }

std::size_t WindowTimerCount() { return loop().timers.size(); }

bool WatchFd(int fd, std::function<void()> on_ready) {
  if (fd < 0 || !on_ready) return false;
  auto w = std::make_shared<Watch>();
  w->on_ready = std::move(on_ready);
  loop().watches[fd] = std::move(w);
  detail::NotifyWorkChanged();
  return true;
}

void UnwatchFd(int fd) {
  if (loop().watches.erase(fd)) detail::NotifyWorkChanged();
}

std::vector<int> WatchedFds() {
  std::vector<int> out;
  for (const auto& [fd, w] : loop().watches) out.push_back(fd);
  return out;
}

namespace {

// Dispatches what is queued, then the end of the turn, until nothing is left.
std::size_t pump_queue() {
  std::size_t n = 0;
  MSG m;
  for (;;) {
    while (detail::TakeMessage(&m, HWND{}, 0, 0, PM_REMOVE, false)) {
      dispatch(m);
      ++n;
    }
    // The end of the turn; what it posts is dispatched too.
    if (loop().at_end.empty()) break;
    run_end_of_turn();
  }
  return n;
}

}  // namespace

std::size_t PumpMessages() {
  detail::LoopTurn(0);
  return pump_queue();
}

void AtEndOfTurn(const void* key, std::function<void()> fn) {
  Loop& l = loop();
  for (const auto& [k, f] : l.at_end)
    if (k == key) return;
  l.at_end.emplace_back(key, std::move(fn));
  detail::NotifyWorkChanged();
}

void WaitForWork(int max_real_ms) {
  int timeout = max_real_ms < 0 ? 0 : max_real_ms;
  const int next = MsUntilNextTimer();
  if (next >= 0 && next < timeout) timeout = next;
  if (Loop& l = loop(); l.driver)
    l.driver->WaitForWork(timeout);
  else
    detail::LoopTurn(timeout);
}

bool PumpUntil(const std::function<bool()>& done, int max_real_ms) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(max_real_ms < 0 ? 0 : max_real_ms);
  // After a turn of our own that waited, what it found is queued already:
  // no second look at the descriptors before dispatching it.
  bool turned = false;
  for (;;) {
    if (turned)
      pump_queue();
    else
      PumpMessages();
    turned = false;
    if (done()) return true;
    // Rounded up: a wait must not end before the time given.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Steady::now()).count();
    if (left <= 0 || !detail::CanWait()) return done();
    int timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    int next = MsUntilNextTimer();
    if (next >= 0 && next < timeout) timeout = next;
    Loop& l = loop();
    if (l.driver) {
      l.driver->WaitForWork(timeout);
    } else {
      detail::LoopTurn(timeout);
      turned = true;
    }
  }
}

void SetPumpDispatcher(std::function<void(const MSG&)> dispatcher) { loop().dispatcher = std::move(dispatcher); }

void SetLoopDriver(LoopDriver* driver) { loop().driver = driver; }

LoopDriver* CurrentLoopDriver() { return loop().driver; }

int MsUntilNextTimer() {
  if (loop().manual) return -1;
  bool any = false;
  std::uint64_t due = earliest_due(&any);
  if (!any) return -1;
  std::uint64_t now = Now();
  if (due <= now) return 0;
  std::uint64_t d = due - now;
  return d > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(d);
}

namespace detail {

bool LoopTurn(int timeout_ms) {
  run_end_of_turn();
  Loop& l = loop();
  std::vector<pollfd> fds;
  std::vector<std::shared_ptr<Watch>> watched;
  for (const auto& [fd, w] : l.watches) {
    if (w->running) continue;  // no re-entry into a callback for its own fd
    fds.push_back(pollfd{fd, POLLIN, 0});
    watched.push_back(w);
  }
  bool ready = false;
  if (!fds.empty() || timeout_ms > 0) {
    int r;
    do {
      r = ::poll(fds.empty() ? nullptr : fds.data(), fds.size(), timeout_ms);
    } while (r < 0 && errno == EINTR);
    for (std::size_t i = 0; r > 0 && i < fds.size(); ++i) {
      short ev = fds[i].revents;
      if (ev == 0) continue;
      auto it = l.watches.find(fds[i].fd);
      // Skip a watch that an earlier callback of this turn removed or replaced.
      if (it == l.watches.end() || it->second != watched[i]) continue;
      if (ev & POLLNVAL) {
        l.watches.erase(it);
        NotifyWorkChanged();
        continue;
      }
      std::shared_ptr<Watch> w = watched[i];  // alive even if the callback unwatches
      w->running = true;
      w->on_ready();
      w->running = false;
      ready = true;
    }
  }
  service_timers();
  return ready;
}

bool CanWait() {
  const Loop& l = loop();
  if (l.driver || (!l.manual && !l.timers.empty())) return true;
  // A nested wait inside a descriptor's callback cannot wait on that one.
  for (const auto& [fd, w] : l.watches)
    if (!w->running) return true;
  return false;
}

void Wait() {
  Loop& l = loop();
  int timeout = MsUntilNextTimer();
  if (l.driver)
    l.driver->WaitForWork(timeout);
  else
    LoopTurn(timeout);
}

void TimerMessageTaken(std::uint64_t serial) {
  for (Timer& t : loop().timers)
    if (t.serial == serial) t.pending = false;
}

void NotifyWorkChanged() {
  if (LoopDriver* d = loop().driver) d->WorkChanged();
}

}  // namespace detail
}  // namespace win
