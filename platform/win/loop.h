// The event loop: the clock, window timers and watched file descriptors.
//
// It runs on the program's one thread, inside PeekMessage/GetMessage (a turn:
// poll the descriptors, post the WM_TIMER of due timers) or driven by an
// outside loop through LoopDriver. The clock is real (steady, in ms) in
// programs and manual in tests, where AdvanceClock fires due timers in order
// at their own virtual time. Nested pumps are fine; it is not a scheduler.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/windef.h"

// Milliseconds on the loop's clock, cut to 32 bits.
DWORD GetTickCount();

namespace win {

// ---- Clock ------------------------------------------------------------------

// Milliseconds: since an arbitrary start on the real clock; the set value on
// the manual one.
std::uint64_t Now();
// Switches to the manual clock, standing at start_ms. Timers already set
// start their period over from there.
void UseManualClock(std::uint64_t start_ms = 0);
// Back to the real clock (timers start their period over).
void UseRealClock();
bool ManualClock();
// Milliseconds since 1 January 1970 (UTC) that follow the loop's clock: the
// system's time on the real clock; on the manual one, the system's time when
// it was switched on plus the manual time.
std::uint64_t WallClockMs();
// Manual clock only. Steps the time to each timer expiry up to now + ms, in
// order (equal times: the timer set first), posts that timer's WM_TIMER and
// dispatches every pending message at that moment; then stands at now + ms and
// dispatches again. A 400 ms timer advanced by 1200 ms fires three times.
void AdvanceClock(std::uint64_t ms);
// Manual clock only. Moves the time on without dispatching anything: the due
// timers post their WM_TIMER at the next turn, at most one per timer, as on
// the real clock (for code that waits in its own PeekMessage loop).
void StepClock(std::uint64_t ms);

// ---- Window timers ------------------------------------------------------------
//
// Every period the window gets WM_TIMER (wParam = id, lParam = 0). At most
// one WM_TIMER per timer is queued at a time (later expiries coalesce). The
// timer service (tikksvc.h) is the programs' way in.

// Sets or replaces the timer (window, id); a replaced timer starts over and its
// queued WM_TIMER is dropped. A period of 0 counts as 1 ms. FALSE for a window
// that does not exist.
bool SetWindowTimer(HWND hwnd, UINT id, UINT period_ms);
// Ends the timer and drops its queued WM_TIMER; safe inside its own handler.
bool KillWindowTimer(HWND hwnd, UINT id);
// Ends every timer of the window (DestroyWindow does this).
void KillWindowTimers(HWND hwnd);
bool HasWindowTimer(HWND hwnd, UINT id);
std::size_t WindowTimerCount();

// ---- Watched file descriptors -------------------------------------------------

// Calls on_ready from a loop turn whenever fd is readable (or hung up, or in
// error); it should read what is there. Replaces an earlier watch of fd. A
// callback is not re-entered for its own fd by a nested turn. An fd that
// turns out closed (POLLNVAL) is unwatched.
bool WatchFd(int fd, std::function<void()> on_ready);
void UnwatchFd(int fd);
std::vector<int> WatchedFds();

// ---- The end of a turn -----------------------------------------------------------

// Calls fn once at the end of the current turn: before the loop next polls
// its descriptors (a turn of PeekMessage, GetMessage or a wait) and when a
// pump has emptied the queue. Code that gathers work while messages are
// dispatched (a transport's datagrams) hands it on there in one go. A second
// call with the same key before then adds nothing.
void AtEndOfTurn(const void* key, std::function<void()> fn);

// ---- Pumps ----------------------------------------------------------------------

// One non-blocking turn, then dispatches every pending message (also those
// posted meanwhile) until the queue is empty; WM_QUIT stays pending. Answers
// the number dispatched. This is also an outside loop's "process ready work".
std::size_t PumpMessages();
// Dispatches and waits in poll on the watched descriptors (and real timers)
// until done() answers true or max_real_ms of real time have passed; the
// manual clock does not move. Answers done().
bool PumpUntil(const std::function<bool()>& done, int max_real_ms);
// Dispatches nothing and waits until a watched descriptor is ready (its
// callback runs), a timer is due, the outside loop has handled an event of
// its own (a display host paints, takes input, runs its timers) or
// max_real_ms have passed. For a loop that peeks for messages until
// something is done: it neither spins nor holds up the host meanwhile.
void WaitForWork(int max_real_ms);
// How pumped messages (PumpMessages, PumpUntil, AdvanceClock) are handed on;
// the default is TranslateMessage then DispatchMessage. The class library
// installs its own, which gives PreTranslateMessage a look first. Null goes
// back to the default.
void SetPumpDispatcher(std::function<void(const MSG&)> dispatcher);

// ---- An outside loop driving ours --------------------------------------------------
//
// A display host with its own loop watches WatchedFds() and arms a timer for
// MsUntilNextTimer(); when either fires, or WorkChanged() says messages were
// posted, it calls PumpMessages(). GetMessage, when it has to wait, calls
// WaitForWork instead of poll so the host's own events keep flowing.

class LoopDriver {
 public:
  virtual ~LoopDriver() = default;
  // The watched descriptors or timers changed, or a message was posted. May be
  // called often and from inside PumpMessages: only note it.
  virtual void WorkChanged() = 0;
  // Runs the outside loop until one of our descriptors is ready, our next
  // timer is due, an event of its own was handled, or max_ms passed (-1: no
  // limit). Should not call PumpMessages itself.
  virtual void WaitForWork(int max_ms) = 0;
};

// Null: no driver (GetMessage polls by itself). The caller keeps ownership.
void SetLoopDriver(LoopDriver* driver);
LoopDriver* CurrentLoopDriver();
// Milliseconds until the next timer is due on the real clock (0: due now), -1
// when there is none or the clock is manual.
int MsUntilNextTimer();

namespace detail {

// For the message queue only.
// One turn: polls the watched descriptors for up to timeout_ms (0: not at all
// blocking, -1: no limit) and calls the ready ones, then posts the WM_TIMER of
// every due timer. Answers whether a descriptor was ready.
bool LoopTurn(int timeout_ms);
// Whether a blocking wait could ever end: a watched fd, a real-clock timer or
// a driver.
bool CanWait();
// Blocks until a descriptor is ready or the next real timer is due, through
// the driver when one is set.
void Wait();
void TimerMessageTaken(std::uint64_t serial);
void NotifyWorkChanged();

}  // namespace detail
}  // namespace win
