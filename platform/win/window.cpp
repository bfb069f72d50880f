// Window classes, the window table and tree, the default window procedure,
// text, window words and procedure tokens. Called by every layer; the message
// queue asks it for procedures and top-level windows.
#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/win/atom.h"
#include "platform/win/handle.h"
#include "platform/win/le.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"

namespace {

struct WndClass {
  WNDCLASS wc;  // the names point at the strings below
  std::string name;
  std::string menu_name;
  bool has_menu_name = false;
  ATOM atom = 0;
  int windows = 0;
};

// Room is left for the display host's state (visibility, z-order, focus).
struct Window {
  WndClass* cls = nullptr;
  WNDPROC proc = nullptr;
  std::string text;
  DWORD style = 0;
  DWORD ex_style = 0;
  RECT rect;
  HWND parent;  // the parent of a WS_CHILD window, else the owner
  std::vector<HWND> children;  // child and owned windows, oldest first
  WORD id = 0;
  HMENU menu;
  HINSTANCE inst;
  std::vector<BYTE> extra;  // cbWndExtra bytes of window words
  bool destroying = false;
  bool placeholder = false;  // keeps HWND_BROADCAST out of use
};

struct Windows {
  HandleTable<HWND, Window> table;
  std::vector<HWND> top;  // top-level windows, oldest first
  std::map<std::string, std::unique_ptr<WndClass>> classes;  // by upper-cased name
  std::vector<WNDPROC> tokens;
  bool broadcast_reserved = false;
};

Windows& windows() {
  static Windows w;
  return w;
}

constexpr LONG kFirstToken = 0x10000;

std::string upper(const char* s) {
  std::string k(s ? s : "");
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

bool same_text(const std::string& a, const char* b) { return upper(a.c_str()) == upper(b); }

Window* find(HWND h) {
  if (!h || h == HWND_BROADCAST) return nullptr;
  return windows().table.Get(h);
}

WndClass* find_class(const char* name) {
  if (!name || !*name) return nullptr;
  auto& cs = windows().classes;
  auto it = cs.find(upper(name));
  return it == cs.end() ? nullptr : it->second.get();
}

void erase_handle(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// The last step of every window: out of the tree, its timers and queued
// messages gone, its handle freed.
void free_window(HWND h) {
  Windows& ws = windows();
  Window* w = find(h);
  if (!w) return;
  if (Window* p = find(w->parent))
    erase_handle(p->children, h);
  erase_handle(ws.top, h);
  --w->cls->windows;
  ws.table.Remove(h);
  win::KillWindowTimers(h);
  win::detail::DropWindowMessages(h);
}

HWND add_window(std::unique_ptr<Window> w) {
  Windows& ws = windows();
  HWND h = ws.table.Add(std::move(w));
  return h;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
  if (find_class(wc->lpszClassName)) return 0;
  auto c = std::make_unique<WndClass>();
  c->wc = *wc;
  c->name = wc->lpszClassName;
  c->has_menu_name = wc->lpszMenuName != nullptr;
  if (c->has_menu_name) c->menu_name = wc->lpszMenuName;
  c->wc.cbWndExtra = std::max(0, wc->cbWndExtra);
  c->wc.cbClsExtra = std::max(0, wc->cbClsExtra);
  c->atom = win::AddClassAtom(wc->lpszClassName);
  if (!c->atom) return 0;
  ATOM atom = c->atom;
  windows().classes.emplace(upper(wc->lpszClassName), std::move(c));
  return atom;
}

BOOL UnregisterClass(const char* class_name, HINSTANCE) {
  WndClass* c = find_class(class_name);
  if (!c || c->windows > 0) return FALSE;
  win::ReleaseClassAtom(c->atom);
  windows().classes.erase(upper(class_name));
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* class_name, WNDCLASS* out) {
  WndClass* c = find_class(class_name);
  if (!c || !out) return FALSE;
  *out = c->wc;
  out->lpszClassName = c->name.c_str();
  out->lpszMenuName = c->has_menu_name ? c->menu_name.c_str() : nullptr;
  return TRUE;
}

int GetClassName(HWND hwnd, char* buffer, int size) {
  Window* w = find(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  const std::string& n = w->cls->name;
  std::size_t k = std::min(n.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, n.data(), k);
  buffer[k] = '\0';
  return static_cast<int>(k);
}

HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  WndClass* cls = find_class(class_name);
  if (!cls) return HWND{};
  const bool child = (style & WS_CHILD) != 0;
  Window* pw = find(parent);
  if ((parent && !pw) || (child && !pw)) return HWND{};

  auto make = [&] {
    auto w = std::make_unique<Window>();
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    w->text = title ? title : "";
    w->style = style;
    w->ex_style = ex_style;
    w->rect = RECT{x, y, x + cx, y + cy};
    w->parent = parent;
    w->id = child ? menu.raw() : 0;
    w->menu = child ? HMENU{} : menu;
    w->inst = inst;
    w->extra.assign(static_cast<std::size_t>(cls->wc.cbWndExtra), 0);
    return w;
  };
  Windows& ws = windows();
  HWND h = add_window(make());
  if (h == HWND_BROADCAST) {
    // The broadcast value is no window's: keep it taken for good.
    ws.table.Get(h)->placeholder = true;
    ws.broadcast_reserved = true;
    h = add_window(make());
  }
  if (!h) return HWND{};
  if (pw)
    pw->children.push_back(h);
  else
    ws.top.push_back(h);
  ++cls->windows;

  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = style;
  cs.lpszName = title;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  const LPARAM lp = reinterpret_cast<LPARAM>(&cs);

  if (win::HasHooks(WH_CBT)) {
    CBT_CREATEWND cbt;
    cbt.lpcs = &cs;
    if (win::CallHookChain(WH_CBT, HCBT_CREATEWND, h.raw(), reinterpret_cast<LPARAM>(&cbt)) != 0) {
      free_window(h);
      return HWND{};
    }
  }
  if (!SendMessage(h, WM_NCCREATE, 0, lp)) {
    if (IsWindow(h)) {
      SendMessage(h, WM_NCDESTROY, 0, 0);
      free_window(h);
    }
    return HWND{};
  }
  if (!IsWindow(h)) return HWND{};
  if (SendMessage(h, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(h);
    return HWND{};
  }
  return IsWindow(h) ? h : HWND{};
}

HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param) {
  return CreateWindowEx(0, class_name, title, style, x, y, cx, cy, parent, menu, inst, param);
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  if (w->destroying) return TRUE;
  w->destroying = true;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // Children and owned windows, oldest first, also those made meanwhile. One
  // that is already being destroyed further up the stack finishes there.
  for (;;) {
    w = find(hwnd);
    if (!w) return TRUE;
    HWND next;
    for (HWND c : w->children) {
      Window* cw = find(c);
      if (cw && !cw->destroying) {
        next = c;
        break;
      }
    }
    if (!next) break;
    DestroyWindow(next);
  }
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  free_window(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  return w && find(w->parent) ? w->parent : HWND{};
}

BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent) return FALSE;
  Window* w = find(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND FindWindow(const char* class_name, const char* title) {
  const auto& top = windows().top;
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    Window* w = find(*it);
    if (!w) continue;
    if (class_name && !same_text(w->cls->name, class_name)) continue;
    if (title && !same_text(w->text, title)) continue;
    return *it;
  }
  return HWND{};
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      Window* w = find(hwnd);
      if (!w) return FALSE;
      const char* text = reinterpret_cast<const char*>(lParam);
      w->text = text ? text : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      Window* w = find(hwnd);
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!w || !buffer || wParam == 0) return 0;
      std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
      std::memcpy(buffer, w->text.data(), n);
      buffer[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      Window* w = find(hwnd);
      return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_QUERYENDSESSION: return TRUE;
  }
  return 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

namespace {

bool holds(const Window& w, int index, std::size_t n) {
  return index >= 0 && static_cast<std::size_t>(index) <= w.extra.size() &&
         n <= w.extra.size() - static_cast<std::size_t>(index);
}

}  // namespace

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (index >= 0) return holds(*w, index, 2) ? le::rd16(w->extra.data(), static_cast<std::size_t>(index)) : 0;
  switch (index) {
    case GWW_HINSTANCE: return w->inst.raw();
    case GWW_HWNDPARENT: return find(w->parent) ? w->parent.raw() : 0;
    case GWW_ID: return w->id;
  }
  return 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  Window* w = find(hwnd);
  if (!w) return 0;
  WORD old = 0;
  if (index >= 0) {
    if (!holds(*w, index, 2)) return 0;
    old = le::rd16(w->extra.data(), static_cast<std::size_t>(index));
    le::wr16(w->extra.data(), static_cast<std::size_t>(index), value);
  } else if (index == GWW_ID) {
    old = w->id;
    w->id = value;
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (index >= 0)
    return holds(*w, index, 4) ? static_cast<LONG>(le::rd32(w->extra.data(), static_cast<std::size_t>(index))) : 0;
  switch (index) {
    case GWL_WNDPROC: return win::ProcToken(w->proc);
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ex_style);
  }
  return 0;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  Window* w = find(hwnd);
  if (!w) return 0;
  LONG old = 0;
  if (index >= 0) {
    if (!holds(*w, index, 4)) return 0;
    std::size_t off = static_cast<std::size_t>(index);
    old = static_cast<LONG>(le::rd32(w->extra.data(), off));
    le::wr32(w->extra.data(), off, static_cast<DWORD>(value));
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: {
      WNDPROC p = win::ProcFromToken(value);
      if (!p) return 0;
      old = win::ProcToken(w->proc);
      w->proc = p;
      return old;
    }
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(value);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      return old;
  }
  return 0;
}

namespace win {

WNDPROC GetWindowProc(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->proc : nullptr;
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  Window* w = find(hwnd);
  if (!w || !proc) return nullptr;
  WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

LONG ProcToken(WNDPROC proc) {
  if (!proc) return 0;
  auto& t = windows().tokens;
  auto it = std::find(t.begin(), t.end(), proc);
  if (it == t.end()) it = t.insert(t.end(), proc);
  return kFirstToken + static_cast<LONG>(it - t.begin());
}

WNDPROC ProcFromToken(LONG token) {
  const auto& t = windows().tokens;
  if (token < kFirstToken || static_cast<std::size_t>(token - kFirstToken) >= t.size()) return nullptr;
  return t[static_cast<std::size_t>(token - kFirstToken)];
}

RECT WindowRect(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->rect : RECT{};
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : windows().top)
    if (find(h)) out.push_back(h);
  return out;
}

std::vector<HWND> ChildWindows(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

std::size_t WindowCount() { return windows().table.size() - (windows().broadcast_reserved ? 1 : 0); }

}  // namespace win
