// A fixture for tests of the window model under the null host: a window
// class that logs the messages a test names and lets it answer some, input
// helpers (clicks, typing) that go through win::MouseInput / KeyInput as a
// display host would, and a clean state around each test (no windows left,
// no focus, capture or key state carried over).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace wintest {

// Set while a modal loop's script injects input: the loop itself then takes
// the messages, the helpers below do not pump them.
inline bool& InsideModalLoop() {
  static bool inside = false;
  return inside;
}

struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}
// The messages the log keeps (empty: none).
inline std::set<UINT>& Logged() {
  static std::set<UINT> m;
  return m;
}
using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;
inline Handler& TheHandler() {
  static Handler h;
  return h;
}

inline LRESULT TestProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (Logged().count(m)) Log().push_back(Seen{h, m, w, l});
  if (TheHandler())
    if (auto r = TheHandler()(h, m, w, l)) return *r;
  return DefWindowProc(h, m, w, l);
}

constexpr const char* kTestClass = "WinTestWnd";

// The messages of one kind the log holds for a window, in order.
inline std::vector<Seen> Messages(HWND h, UINT m) {
  std::vector<Seen> out;
  for (const Seen& s : Log())
    if (s.hwnd == h && s.message == m) out.push_back(s);
  return out;
}

// WM_COMMAND notifications a window got: (control id, code) pairs.
inline std::vector<std::pair<int, UINT>> Commands(HWND h) {
  std::vector<std::pair<int, UINT>> out;
  for (const Seen& s : Messages(h, WM_COMMAND))
    out.push_back({static_cast<int>(s.wParam), HIWORD(static_cast<DWORD>(s.lParam))});
  return out;
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = [] {
      WNDCLASS wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = TestProc;
      wc.lpszClassName = kTestClass;
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    win::ResetInput();
    win::TheNullHost().Reset();
    win::UseManualClock(1000);
    Log().clear();
    Logged().clear();
    before_ = win::WindowCount();
  }
  void TearDown() override {
    TheHandler() = nullptr;
    for (HWND h : made_) DestroyWindow(h);
    win::PumpMessages();
    win::SetPumpDispatcher(nullptr);
    InsideModalLoop() = false;
    win::ResetInput();
    win::TheNullHost().Reset();
    EXPECT_EQ(win::WindowCount(), before_) << "windows left behind";
    EXPECT_EQ(win::QueuedMessageCount(), 0u);
    Logged().clear();
    Log().clear();
  }
  // A window of the test class; destroyed at the end of the test.
  HWND Make(DWORD style, int x, int y, int cx, int cy, HWND parent = HWND{}, WORD id = 0, const char* title = "",
            DWORD ex_style = 0) {
    HWND h = CreateWindowEx(ex_style, kTestClass, title, style, x, y, cx, cy, parent, HMENU{id}, HINSTANCE{}, nullptr);
    EXPECT_TRUE(h) << "window not made";
    if (h) made_.push_back(h);
    return h;
  }
  void Keep(HWND h) { made_.push_back(h); }
  void LogOnly(std::initializer_list<UINT> messages) {
    Logged() = std::set<UINT>(messages);
    Log().clear();
  }

  std::vector<HWND> made_;
  std::size_t before_ = 0;
};

// ---- Input as a display host delivers it ----

inline void Pump() {
  if (!InsideModalLoop()) win::PumpMessages();
}

inline POINT ScreenPoint(HWND h, POINT client) {
  ClientToScreen(h, &client);
  return client;
}

inline POINT Center(HWND h) {
  RECT r;
  GetClientRect(h, &r);
  return ScreenPoint(h, POINT{r.right / 2, r.bottom / 2});
}

// A click; the manual clock then moves on past the double-click time, so
// two clicks in a row are two clicks (DoubleClickAt makes a double one).
inline void ClickAt(POINT screen, UINT down = WM_LBUTTONDOWN) {
  win::MouseInput(WM_MOUSEMOVE, screen);
  win::MouseInput(down, screen);
  win::MouseInput(down + 1, screen);
  Pump();
  win::StepClock(GetDoubleClickTime() + 1);
}

inline void DoubleClickAt(POINT screen) {
  win::MouseInput(WM_MOUSEMOVE, screen);
  win::MouseInput(WM_LBUTTONDOWN, screen);
  win::MouseInput(WM_LBUTTONUP, screen);
  win::StepClock(100);
  win::MouseInput(WM_LBUTTONDOWN, screen);
  win::MouseInput(WM_LBUTTONUP, screen);
  Pump();
  win::StepClock(GetDoubleClickTime() + 1);
}

inline void Click(HWND h) { ClickAt(Center(h)); }

inline void Key(UINT vk, bool shift = false, bool ctrl = false, bool alt = false) {
  if (shift) win::KeyInput(VK_SHIFT, true);
  if (ctrl) win::KeyInput(VK_CONTROL, true);
  if (alt) win::KeyInput(VK_MENU, true);
  win::KeyInput(vk, true);
  win::KeyInput(vk, false);
  if (alt) win::KeyInput(VK_MENU, false);
  if (ctrl) win::KeyInput(VK_CONTROL, false);
  if (shift) win::KeyInput(VK_SHIFT, false);
  Pump();
}

// Types the text key by key on a US keyboard (letters, digits, space and
// the punctuation the default translation knows).
inline void Type(const std::string& text) {
  static const std::map<char, std::pair<UINT, bool>> kPunct = {
      {' ', {VK_SPACE, false}},      {'.', {VK_OEM_PERIOD, false}}, {',', {VK_OEM_COMMA, false}},
      {'-', {VK_OEM_MINUS, false}},  {'_', {VK_OEM_MINUS, true}},   {'/', {VK_OEM_2, false}},
      {':', {VK_OEM_1, true}},       {';', {VK_OEM_1, false}},      {'@', {'2', true}},
      {'!', {'1', true}},            {'=', {VK_OEM_PLUS, false}},   {'+', {VK_OEM_PLUS, true}}};
  for (char c : text) {
    UINT vk = 0;
    bool shift = false;
    if (c >= 'a' && c <= 'z') vk = static_cast<UINT>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z') vk = static_cast<UINT>(c), shift = true;
    else if (c >= '0' && c <= '9') vk = static_cast<UINT>(c);
    else if (auto it = kPunct.find(c); it != kPunct.end()) vk = it->second.first, shift = it->second.second;
    ASSERT_NE(vk, 0u) << "no key for " << c;
    if (shift) win::KeyInput(VK_SHIFT, true);
    win::KeyInput(vk, true);
    win::KeyInput(vk, false);
    if (shift) win::KeyInput(VK_SHIFT, false);
  }
  Pump();
}

inline std::string TextOf(HWND h) {
  char buf[512];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

}  // namespace wintest
