// The message queue and the window hooks. Called by every layer; the event
// loop (loop.cpp) posts timer messages through the detail entries and gets its
// turn from PeekMessage and GetMessage.
#include "platform/win/message.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/win/handle.h"
#include "platform/win/input.h"
#include "platform/win/loop.h"
#include "platform/win/paint.h"
#include "platform/win/window.h"

namespace {

// A US keyboard: letters, digits and punctuation with and without Shift,
// Ctrl with a letter as its control character.
int default_translator(WPARAM key, LPARAM) {
  // GetKeyState answers a signed value whose sign bit means "held down", hence the test below
  // zero; for Caps Lock bit 0 matters instead, the toggle.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  if (key >= 'A' && key <= 'Z') {
    // Ctrl+C gives 'C' - 'A' + 1 = 3, whatever Shift and Caps Lock say.
    if (ctrl) return static_cast<int>(key - 'A' + 1);
    // Shift and Caps Lock cancel each other, so a capital needs exactly one of them. With neither,
    // 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'.
    return static_cast<int>((shift != caps) ? key : key - 'A' + 'a');
  }
  if (ctrl) return -1;
  if (key >= '0' && key <= '9') {
    // Indexed by the digit: Shift+2 reads kShifted[2], '@'.
    static const char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[key - '0'] : static_cast<int>(key);
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<int>('0' + (key - VK_NUMPAD0));
  struct Punct {
    UINT vk;
    char plain, shifted;
  };
  static const Punct kPunct[] = {{VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
                                 {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
                                 {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},    {VK_OEM_5, '\\', '|'},
                                 {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},    {VK_MULTIPLY, '*', '*'},
                                 {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'}, {VK_DECIMAL, '.', '.'},
                                 {VK_DIVIDE, '/', '/'}};
  for (const Punct& p : kPunct)
    if (p.vk == key) return shift ? p.shifted : p.plain;
  switch (key) {
    case VK_SPACE: return ' ';
    case VK_TAB: return '\t';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_ESCAPE: return 0x1B;
  }
  return -1;
}

// One queue slot: either a finished message or raw input that TakeMessage turns into one when its
// scan gets there.
struct Entry {
  MSG msg;
  std::uint64_t timer = 0;  // serial of the loop timer that posted it, 0: none
  // Unique and never reused, so an entry can be found again after a callback has changed the deque
  // and made references and indexes stale.
  std::uint64_t seq = 0;
  win::detail::RawInput raw;  // input not routed yet (kind kNone: a message)
};

// True for raw input and for messages in the key and mouse ranges, so input keeps counting as
// input after routing has cleared `raw`.
bool is_input(const Entry& e) {
  const UINT m = e.msg.message;
  return e.raw.kind != win::detail::RawKind::kNone || (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
         (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Quit is a flag and not an entry, which lets TakeMessage hold WM_QUIT back until no entry or
// paint passes the filter.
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

// A null hwnd accepts every target, and min and max both 0 accept every message. A window filter
// matches that exact window, not its children.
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

// Time and cursor position are those of the posting, not of the later retrieval. The window is not
// checked here; callers that need a live one test it first.
BOOL post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::uint64_t timer) {
  Queue& q = queue();
  Entry e;
  e.msg.hwnd = hwnd;
  e.msg.message = message;
  e.msg.wParam = wParam;
  e.msg.lParam = lParam;
  e.msg.time = GetTickCount();
  GetCursorPos(&e.msg.pt);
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

// The table holds the hooks and the chains order their handles. Every handle in a chain must be in
// the table, because lookups through a chain use the record without a null check; SetWindowsHookEx
// and UnhookWindowsHookEx change both together.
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
  // A null window is accepted: GetMessage can fetch such a message, but DispatchMessage answers 0
  // for it without calling anything.
  if (hwnd && !IsWindow(hwnd)) return FALSE;
  return post(hwnd, message, wParam, lParam, 0);
}

// Calls the window procedure directly, past the queue, so the handler has run before this returns.
// A window without a procedure answers 0, and a broadcast always does.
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

// Answers -1, not 0, for a null msg, a window that is gone, or a queue with nothing to take when
// waiting is not possible; only WM_QUIT gives 0.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) return -1;
  for (;;) {
    // Tested on every round, since the window may be destroyed during a loop turn or a wait.
    if (hwnd && !IsWindow(hwnd)) return -1;
    win::detail::LoopTurn(0);
    if (win::detail::TakeMessage(msg, hwnd, min, max, PM_REMOVE, true)) return msg->message == WM_QUIT ? 0 : 1;
    if (!win::detail::CanWait()) return -1;
    win::detail::Wait();
  }
}

// Takes nothing out. Any entry ends the wait, even raw input that routing may later discard.
BOOL WaitMessage() {
  for (;;) {
    win::detail::LoopTurn(0);
    if (!queue().entries.empty() || queue().quit || win::PaintPending()) return TRUE;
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
    // The character goes to the back of the queue, behind whatever was posted before it. A
    // negative answer from the translator means the key has none.
    if (ch >= 0)
      PostMessage(msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, static_cast<WPARAM>(ch), msg->lParam);
  }
  return TRUE;
}

// Entries already queued are still delivered first. A second call before WM_QUIT is taken replaces
// the exit code.
void PostQuitMessage(int exit_code) {
  Queue& q = queue();
  q.quit = true;
  q.quit_code = exit_code;
  win::detail::NotifyWorkChanged();
}

HTASK GetCurrentTask() { return HTASK{1}; }

DWORD GetVersion() { return MAKELONG(0x0A03, 0x0500); }

HOOKPROC SetWindowsHook(int id_hook, HOOKPROC proc) {
  Hooks& hs = hooks();
  auto it = hs.chains.find(id_hook);
  HOOKPROC previous = nullptr;
  // Read before the new hook goes in, because afterwards the front of the chain would be `proc`
  // itself.
  if (it != hs.chains.end() && !it->second.empty()) previous = hs.table.Get(it->second.front())->proc;
  if (!SetWindowsHookEx(id_hook, proc, HINSTANCE{}, GetCurrentTask())) return nullptr;
  return previous;
}

BOOL UnhookWindowsHook(int id_hook, HOOKPROC proc) {
  Hooks& hs = hooks();
  auto it = hs.chains.find(id_hook);
  if (it == hs.chains.end()) return FALSE;
  for (HHOOK h : it->second)
    if (hs.table.Get(h)->proc == proc) return UnhookWindowsHookEx(h);
  return FALSE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next) {
  return next && *next ? (*next)(code, wParam, lParam) : 0;
}

// The newest hook goes to the front and so runs first. The module and task arguments are not used.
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
  // The removed record still tells the kind, and with it the chain that holds the handle.
  auto& chain = hs.chains[rec->kind];
  chain.erase(std::remove(chain.begin(), chain.end(), hook), chain.end());
  return TRUE;
}

// With A installed before B the chain is {B, A}: a call from B runs A, and a call from A answers 0
// as the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  Hooks& hs = hooks();
  Hook* rec = hs.table.Get(hook);
  if (!rec) return 0;
  const auto& chain = hs.chains[rec->kind];
  auto it = std::find(chain.begin(), chain.end(), hook);
  if (it == chain.end() || ++it == chain.end()) return 0;
  // Copied out before the call, since the hook may install or remove hooks and so change the
  // chain.
  HOOKPROC next = hs.table.Get(*it)->proc;
  return next(code, wParam, lParam);
}

BOOL CallMsgFilter(MSG* msg, int code) {
  LPARAM p = reinterpret_cast<LPARAM>(msg);
  // The system filter goes first; a nonzero answer ends the matter and WH_MSGFILTER is not asked.
  if (win::CallHookChain(WH_SYSMSGFILTER, code, 0, p)) return TRUE;
  return win::CallHookChain(WH_MSGFILTER, code, 0, p) ? TRUE : FALSE;
}

namespace win {

// Runs only the head. Older hooks get their turn when each one passes the call on through
// CallNextHookEx.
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

// exit_code is written only when a quit is pending, and asking does not use the quit up.
bool QuitPending(int* exit_code) {
  const Queue& q = queue();
  if (q.quit && exit_code) *exit_code = q.quit_code;
  return q.quit;
}

namespace detail {

// Consecutive mouse moves merge: moves to x = 10, 11 and 12 leave one entry at 12. Only the last
// entry is compared, and it must be unrouted with the same wParam, so a click in between keeps the
// moves apart. The merged entry keeps its seq and place.
void PostRawInput(const RawInput& in) {
  Queue& q = queue();
  if (in.kind == RawKind::kMouse && in.message == WM_MOUSEMOVE && !q.entries.empty()) {
    Entry& last = q.entries.back();
    if (last.raw.kind == RawKind::kMouse && last.raw.message == WM_MOUSEMOVE && last.raw.wParam == in.wParam) {
      last.raw = in;
      return;
    }
  }
  Entry e;
  e.raw = in;
  e.seq = q.next_seq++;
  q.entries.push_back(e);
  NotifyWorkChanged();
}

BOOL PostTimerMessage(HWND hwnd, UINT id, std::uint64_t serial) {
  if (!IsWindow(hwnd)) return FALSE;
  return post(hwnd, WM_TIMER, id, 0, serial);
}

// The serial must not be 0, the value that every entry not posted by a timer carries.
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
  // Reported after the erase, so the timer code finds the queue without these entries.
  for (std::uint64_t t : timers) TimerMessageTaken(t);
}

// Looks in a fixed order: queued entries, then painting, then quit. The outer loop repeats when a
// keyboard hook swallows the key found. Without PM_REMOVE the message stays, though raw input met
// on the way is still routed or discarded.
bool TakeMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags, bool with_quit) {
  Queue& q = queue();
  const bool remove = (flags & PM_REMOVE) != 0;
  for (;;) {
    // Input is routed when the scan reaches it, and only while no earlier
    // input waits (input keeps its order).
    bool input_waits = false;
    // 0 can stand for "nothing found" because seq numbers start at 1.
    std::uint64_t found = 0;
    for (std::size_t i = 0; i < q.entries.size(); ++i) {
      Entry& e = q.entries[i];
      if (e.raw.kind != RawKind::kNone) {
        // An earlier input that the filter refused is still waiting, so this one stays raw;
        // routing it now would act on input out of order.
        if (input_waits) continue;
        MSG routed;
        // Copies, because handlers run by RouteInput may change the deque and leave `e` dangling.
        const RawInput raw = e.raw;
        const std::uint64_t seq = e.seq;
        const bool keep = RouteInput(raw, &routed);  // may send messages: look the entry up again
        auto it = std::find_if(q.entries.begin(), q.entries.end(), [&](const Entry& x) { return x.seq == seq; });
        if (it == q.entries.end()) break;
        if (!keep) {
          q.entries.erase(it);
          // The unsigned -1 wraps to 0 at the loop's ++i.
          i = static_cast<std::size_t>(-1);  // scan again from the start
          input_waits = false;
          continue;
        }
        // Marks the entry as routed, so a peek followed by a removal does not route the same input
        // twice.
        it->raw = RawInput{};
        it->msg = routed;
        // Messages sent during routing may have shifted the entry, so the index is taken anew.
        i = static_cast<std::size_t>(it - q.entries.begin());
      }
      Entry& x = q.entries[i];
      if (passes(x.msg.hwnd, x.msg.message, hwnd, min, max)) {
        found = x.seq;
        break;
      }
      if (is_input(x)) input_waits = true;
    }
    auto it = std::find_if(q.entries.begin(), q.entries.end(), [&](const Entry& e) { return found && e.seq == found; });
    if (it == q.entries.end()) break;
    Entry e = *it;
    if (remove) {
      q.entries.erase(it);
      // Only a removal counts as taken; after a peek the timer's message is still queued.
      if (e.timer) TimerMessageTaken(e.timer);
    }
    // The hook may post or peek: look the entry up again afterwards.
    if (is_key(e.msg.message) && HasHooks(WH_KEYBOARD) &&
        CallHookChain(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, e.msg.wParam, e.msg.lParam) != 0) {
      // A removed key is already gone, but a peeked one must be erased here or the next round
      // would find it again and never end.
      if (!remove) erase_seq(e.seq);
      continue;
    }
    *msg = e.msg;
    // Comes after the hook, so a key that the hook swallowed is not reported as taken.
    if (remove && is_input(e)) win::detail::InputTaken(e.msg);
    return true;
  }
  // Nothing posted passes: a window that needs painting gets its WM_PAINT.
  if (passes(hwnd, WM_PAINT, hwnd, min, max)) {
    // WM_PAINT is made up on demand and has no entry. A peek skips PaintTaken.
    if (HWND p = win::detail::NextPaintWindow(hwnd)) {
      *msg = MSG{};
      msg->hwnd = p;
      msg->message = WM_PAINT;
      msg->time = GetTickCount();
      GetCursorPos(&msg->pt);
      if (remove) win::detail::PaintTaken(p);
      return true;
    }
  }
  // Needs a call without a window filter and a range that admits WM_QUIT; otherwise the quit stays
  // pending. Removal clears the flag, so one PostQuitMessage yields one WM_QUIT.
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
