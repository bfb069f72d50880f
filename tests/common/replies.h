// A window procedure that records the agent server's replies: registered
// messages (0xC000 and up) with the result code in wParam, the request id in
// the low word of lParam and the reply block in its high word. Header-only;
// the test clears Replies() in its set-up and registers its window class
// with RegisterReplyClass.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/window.h"

namespace corvan::test {

struct Reply {
  WPARAM code;
  WORD id;
  HGLOBAL block;
};

inline std::vector<Reply>& Replies() {
  static std::vector<Reply> r;
  return r;
}

inline LRESULT ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 0xC000) {
    const auto v = static_cast<std::uintmax_t>(l);
    Replies().push_back({w, LOWORD(v), HGLOBAL{HIWORD(v)}});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

// Registers window class `name` with ReplyProc once; true when it is
// registered.
inline bool RegisterReplyClass(const char* name) {
  WNDCLASS wc;
  if (GetClassInfo(HINSTANCE{}, name, &wc)) return true;
  wc = WNDCLASS{};
  wc.lpfnWndProc = ReplyProc;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

}  // namespace corvan::test
