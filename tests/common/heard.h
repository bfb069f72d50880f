// A window procedure that records every registered message (0xC000 and up)
// its windows receive, for tests of messages that other programs send.
// Header-only; the test clears Heard() in its set-up and registers its window
// class with RegisterHeardClass.
#pragma once

#include <vector>

#include "platform/win/message.h"
#include "platform/win/window.h"

namespace corvan::test {

inline std::vector<MSG>& Heard() {
  static std::vector<MSG> h;
  return h;
}

inline LRESULT HeardProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 0xC000) Heard().push_back({h, m, w, l, 0, {}});
  return DefWindowProc(h, m, w, l);
}

// Registers window class `name` with HeardProc; true when it is registered.
inline bool RegisterHeardClass(const char* name) {
  WNDCLASS wc;
  wc.lpfnWndProc = HeardProc;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace corvan::test
