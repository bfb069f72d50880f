// The message queue and the window hooks. Called by every layer; the event
// loop (loop.cpp) posts timer messages through the detail entries and gets its
// turn from PeekMessage and GetMessage.
#include "platform/win/message.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/win/handle.h"
#include "platform/win/loop.h"
#include "platform/win/window.h"

namespace {

int default_translator(WPARAM key, LPARAM) {
  if (key >= '0' && key <= '9') return static_cast<int>(key);
  if (key >= 'A' && key <= 'Z') return static_cast<int>(key - 'A' + 'a');
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1B;
  }
  return -1;
}

struct Entry {
  MSG msg;
  std::uint64_t timer = 0;  // serial of the loop timer that posted it, 0: none
  std::uint64_t seq = 0;
};

struct Queue {
  std::deque<Entry> entries;
  std::uint64_t next_seq = 1;
  bool quit = false;
  int quit_code = 0;
  win::KeyTranslator translator = default_translator;
};

Queue& queue() {
  static Queue q;
  return q;
}

bool passes(HWND target, UINT message, HWND hwnd, UINT min, UINT max) {
  if (hwnd && target != hwnd) return false;
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

// The messages the keyboard hooks see: key presses and releases, not the
// characters TranslateMessage makes of them.
bool is_key(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

BOOL post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::uint64_t timer) {
  Queue& q = queue();
  Entry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = wParam;
  e.msg.lParam = lParam;
  e.msg.time = GetTickCount();
  e.timer = timer;
  e.seq = q.next_seq++;
  q.entries.push_back(e);
  win::detail::NotifyWorkChanged();
  return TRUE;
}

void erase_seq(std::uint64_t seq) {
  auto& v = queue().entries;
  auto it = std::find_if(v.begin(), v.end(), [&](const Entry& e) { return e.seq == seq; });
  if (it != v.end()) v.erase(it);
}

// ---- Hooks ----

struct Hook {
  int kind;
  HOOKPROC proc;
};

struct Hooks {
  HandleTable<HHOOK, Hook> table;
  std::unordered_map<int, std::vector<HHOOK>> chains;  // head first
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

bool known_hook(int id) {
  switch (id) {
    case WH_MSGFILTER:
    case WH_KEYBOARD:
    case WH_GETMESSAGE:
    case WH_CALLWNDPROC:
    case WH_CBT:
    case WH_SYSMSGFILTER: return true;
  }
  return false;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : win::TopLevelWindows()) post(h, message, wParam, lParam, 0);
    return TRUE;
  }
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  return post(hwnd, message, wParam, lParam, 0);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : win::TopLevelWindows())
      if (WNDPROC proc = win::GetWindowProc(h)) proc(h, message, wParam, lParam);
    return 0;
  }
  WNDPROC proc = win::GetWindowProc(hwnd);
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags) {
  if (!msg || (hwnd && !IsWindow(hwnd))) return FALSE;
  win::detail::LoopTurn(0);
  return win::detail::TakeMessage(msg, hwnd, min, max, flags, true) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return -1;
  for (;;) {
    if (hwnd && !IsWindow(hwnd)) return -1;
    win::detail::LoopTurn(0);
    if (win::detail::TakeMessage(msg, hwnd, min, max, PM_REMOVE, true)) return msg->message == WM_QUIT ? 0 : 1;
    if (!win::detail::CanWait()) return -1;
    win::detail::Wait();
  }
}

BOOL WaitMessage() {
  for (;;) {
    win::detail::LoopTurn(0);
    if (!queue().entries.empty() || queue().quit) return TRUE;
    if (!win::detail::CanWait()) return FALSE;
    win::detail::Wait();
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  WNDPROC proc = win::GetWindowProc(msg->hwnd);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return FALSE;
  if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
    int ch = queue().translator(msg->wParam, msg->lParam);
    if (ch >= 0)
      PostMessage(msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam);
  }
  return TRUE;
}

void PostQuitMessage(int exit_code) {
  Queue& q = queue();
  q.quit = true;
  q.quit_code = exit_code;
  win::detail::NotifyWorkChanged();
}

HTASK GetCurrentTask() { return HTASK{1}; }

HHOOK SetWindowsHookEx(int id_hook, HOOKPROC proc, HINSTANCE, HTASK) {
  if (!proc || !known_hook(id_hook)) return HHOOK{};
  Hooks& hs = hooks();
  HHOOK h = hs.table.Add(std::make_unique<Hook>(Hook{id_hook, proc}));
  if (h) {
    auto& chain = hs.chains[id_hook];
    chain.insert(chain.begin(), h);
  }
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  Hooks& hs = hooks();
  auto rec = hs.table.Remove(hook);
  if (!rec) return FALSE;
  auto& chain = hs.chains[rec->kind];
  chain.erase(std::remove(chain.begin(), chain.end(), hook), chain.end());
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  Hooks& hs = hooks();
  Hook* rec = hs.table.Get(hook);
  if (!rec) return 0;
  const auto& chain = hs.chains[rec->kind];
  auto it = std::find(chain.begin(), chain.end(), hook);
  if (it == chain.end() || ++it == chain.end()) return 0;
  HOOKPROC next = hs.table.Get(*it)->proc;
  return next(code, wParam, lParam);
}

BOOL CallMsgFilter(MSG* msg, int code) {
  LPARAM p = reinterpret_cast<LPARAM>(msg);
  if (win::CallHookChain(WH_SYSMSGFILTER, code, 0, p)) return TRUE;
  return win::CallHookChain(WH_MSGFILTER, code, 0, p) ? TRUE : FALSE;
}

namespace win {

LRESULT CallHookChain(int id_hook, int code, WPARAM wParam, LPARAM lParam) {
  Hooks& hs = hooks();
  auto it = hs.chains.find(id_hook);
  if (it == hs.chains.end() || it->second.empty()) return 0;
  HOOKPROC head = hs.table.Get(it->second.front())->proc;
  return head(code, wParam, lParam);
}

bool HasHooks(int id_hook) {
  auto& chains = hooks().chains;
  auto it = chains.find(id_hook);
  return it != chains.end() && !it->second.empty();
}

void SetKeyTranslator(KeyTranslator translator) {
  queue().translator = translator ? translator : default_translator;
}

std::size_t QueuedMessageCount() { return queue().entries.size(); }

bool QuitPending(int* exit_code) {
  const Queue& q = queue();
  if (q.quit && exit_code) *exit_code = q.quit_code;
  return q.quit;
}

namespace detail {

BOOL PostTimerMessage(HWND hwnd, UINT id, std::uint64_t serial) {
  if (!IsWindow(hwnd)) return FALSE;
  return post(hwnd, WM_TIMER, id, 0, serial);
}

void DropTimerMessage(std::uint64_t serial) {
  auto& v = queue().entries;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.timer == serial; }), v.end());
}

void DropWindowMessages(HWND hwnd) {
  auto& v = queue().entries;
  std::vector<std::uint64_t> timers;
  for (const Entry& e : v)
    if (e.msg.hwnd == hwnd && e.timer) timers.push_back(e.timer);
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Entry& e) { return e.msg.hwnd == hwnd; }), v.end());
  for (std::uint64_t t : timers) TimerMessageTaken(t);
}

bool TakeMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags, bool with_quit) {
  Queue& q = queue();
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    auto it = std::find_if(q.entries.begin(), q.entries.end(),
                           [&](const Entry& e) { return passes(e.msg.hwnd, e.msg.message, hwnd, min, max); });
    if (it == q.entries.end()) break;
    Entry e = *it;
    if (remove) {
      q.entries.erase(it);
      if (e.timer) TimerMessageTaken(e.timer);
    }
    // The hook may post or peek: look the entry up again afterwards.
    if (is_key(e.msg.message) && HasHooks(WH_KEYBOARD) &&
        CallHookChain(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, e.msg.wParam, e.msg.lParam) != 0) {
      if (!remove) erase_seq(e.seq);
      continue;
    }
    *msg = e.msg;
    return true;
  }
  if (with_quit && q.quit && !hwnd && passes(HWND{}, WM_QUIT, hwnd, min, max)) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q.quit_code);
    msg->time = GetTickCount();
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

}  // namespace detail
}  // namespace win
