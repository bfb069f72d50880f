// The timer service over the event loop's window timers: the limit on the
// number of timers and the checks of the arguments.
#include "include/tikksvc.h"

#include "platform/win/loop.h"
#include "platform/win/window.h"

namespace {

std::size_t& limit() {
  static std::size_t n = tikksvc::kDefaultTimerLimit;
  return n;
}

}  // namespace

UINT TIKKSET(HWND hwnd, UINT id, UINT period_ms, TIMERPROC proc) {
  if (proc || id == 0 || !IsWindow(hwnd)) return 0;
  if (!win::HasWindowTimer(hwnd, id) && win::WindowTimerCount() >= limit()) return 0;
  return win::SetWindowTimer(hwnd, id, period_ms) ? id : 0;
}

BOOL TIKKKILL(HWND hwnd, UINT id) { return win::KillWindowTimer(hwnd, id) ? TRUE : FALSE; }

namespace tikksvc {

void SetTimerLimit(std::size_t n) { limit() = n == 0 ? kDefaultTimerLimit : n; }

std::size_t TimerLimit() { return limit(); }

}  // namespace tikksvc
