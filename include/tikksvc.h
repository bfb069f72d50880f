// TIKKSVC, the suite's timer service, as the programs call it.
//
// Every timer of the programs goes through here: TIKKSET starts (or
// restarts) the timer (window, id) with a period in milliseconds, and the
// window gets WM_TIMER with wParam = id each period, from the event loop
// (platform/win/loop.h). The service holds a fixed number of timers; when
// none is left TIKKSET answers 0 and the caller reports it. TIKKKILL ends a
// timer and drops its queued WM_TIMER, also from inside that timer's own
// handler. The programs always pass a null timer procedure. One thread only.
#pragma once

#include <cstddef>

#include "platform/win/windef.h"

// The id, or 0 when no timer is left, the window does not exist, the id is 0
// or a timer procedure is given (the service delivers WM_TIMER only).
// Setting (window, id) again replaces that timer, which starts over; it takes
// no further place.
UINT TIKKSET(HWND hwnd, UINT id, UINT period_ms, TIMERPROC proc);
// TRUE when the timer existed.
BOOL TIKKKILL(HWND hwnd, UINT id);

namespace tikksvc {

// The number of timers the service holds at once.
constexpr std::size_t kDefaultTimerLimit = 32;
// Tests lower it to reach "no timer left"; 0 restores the default.
void SetTimerLimit(std::size_t limit);
std::size_t TimerLimit();

}  // namespace tikksvc
