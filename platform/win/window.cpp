// Window classes, the window table and tree, creation and destruction, text,
// window and class words, procedure tokens and window data. Called by every
// layer; the message queue asks it for procedures and top-level windows. The
// default procedure is in defwnd.cpp, geometry in wndpos.cpp.
#include "platform/win/window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/win/atom.h"
#include "platform/win/handle.h"
#include "platform/win/host.h"
#include "platform/win/ipc.h"
#include "platform/win/le.h"
#include "platform/win/loop.h"
#include "platform/win/menu.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace win::detail {
// find_class calls this once, at the first lookup of a class name that is not in the map.
void RegisterSystemClasses();  // syscls.cpp
}

namespace {

using win::detail::Window;
using win::detail::WndClass;

// All state of this layer, reached through windows(). Parents, children and z-orders are stored as
// handles and looked up again on use, since a window can vanish during any message. Classes sit
// behind unique_ptr, so the WndClass pointers held by windows stay valid while the map grows.
struct Windows {
  HandleTable<HWND, Window> table;
  // A window created with an owner is put in its owner's children and in ztop, but not here, so
  // FindWindow and TopLevelWindows do not see it.
  std::vector<HWND> top;    // top-level windows, oldest first
  std::vector<HWND> ztop;   // top-level windows, topmost first
  std::map<std::string, std::unique_ptr<WndClass>> classes;  // by upper-cased name
  // The position of a procedure here determines its token, so entries must not be removed or
  // reordered.
  std::vector<WNDPROC> tokens;
  std::size_t placeholders = 0;
  HWND desktop;
  bool system_classes = false;
};

// Built on the first call, so it is ready however early in the program that call comes.
Windows& windows() {
  static Windows w;
  return w;
}

// Lies above the 16-bit range, so a token cannot be mistaken for a word or a handle, and 0 is left
// to mean no procedure.
constexpr LONG kFirstToken = 0x10000;

// Values SetWindowPos gives a meaning (HWND_BOTTOM, HWND_NOTOPMOST,
// HWND_TOPMOST and HWND_BROADCAST): never a window's handle.
bool reserved(HWND h) { return h.raw() == 1 || h.raw() == 0xFFFE || h.raw() == 0xFFFF; }

// Changes just the letters a to z, independent of the locale. Null counts as the empty string.
std::string upper(const char* s) {
  std::string k(s ? s : "");
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

bool same_text(const std::string& a, const char* b) { return upper(a.c_str()) == upper(b); }

// The one way from a handle to a window: null, reserved, freed and placeholder handles all give
// nullptr. Do not keep the pointer across SendMessage, a hook or another call that can run window
// code, because the window may be freed there. Look it up again, as the callers below do.
Window* find(HWND h) {
  if (!h || reserved(h)) return nullptr;
  Window* w = windows().table.Get(h);
  return w && !w->placeholder ? w : nullptr;
}

// Class names are compared without regard to case. The first miss brings in the system classes and
// searches again, so RegisterClass, which asks here first, also refuses a name that a system class
// has.
WndClass* find_class(const char* name) {
  if (!name || !*name) return nullptr;
  Windows& ws = windows();
  auto it = ws.classes.find(upper(name));
  if (it != ws.classes.end()) return it->second.get();
  if (!ws.system_classes) {
    // Set before the call: RegisterClass comes back into this function, and with the flag still
    // clear that would recurse without end.
    ws.system_classes = true;
    win::detail::RegisterSystemClasses();
    it = ws.classes.find(upper(name));
    if (it != ws.classes.end()) return it->second.get();
  }
  return nullptr;
}

void erase_handle(std::vector<HWND>& v, HWND h) { v.erase(std::remove(v.begin(), v.end(), h), v.end()); }

// The last step of every window: out of the tree and the z-order, focus and
// capture gone, its timers and queued messages gone, its handle freed.
void free_window(HWND h) {
  // Sends no messages itself; WM_DESTROY and WM_NCDESTROY are the business of the callers. A
  // handle that is already gone is ignored.
  Windows& ws = windows();
  Window* w = find(h);
  if (!w) return;
  // Input, caret and menus let go while the handle still resolves. The window is then looked up
  // afresh, in case one of them led to its end.
  win::detail::InputWindowGone(h);
  win::detail::CaretWindowGone(h);
  win::detail::MenusWindowGone(h);
  w = find(h);
  if (!w) return;
  // The parent may have gone first. Owned windows are in its children as well, and erasing a
  // handle that is not in a list does nothing.
  if (Window* p = find(w->parent)) {
    erase_handle(p->children, h);
    erase_handle(p->zorder, h);
  }
  erase_handle(ws.top, h);
  erase_handle(ws.ztop, h);
  // Undoes the count made at creation; UnregisterClass refuses a class while this is above zero.
  --w->cls->windows;
  // From here on find no longer knows the handle, but gone keeps the object alive. Timers and
  // queued messages are dropped next, so that they cannot reach a later window should the value be
  // given out again.
  auto gone = ws.table.Remove(h);
  win::KillWindowTimers(h);
  win::detail::DropWindowMessages(h);
  gone.reset();  // the window data's destructor may call back in: the handle is gone already
  win::CurrentHost().WindowDestroyed(h);
}

// Adds the window, and tries again when the table hands out a reserved value. The object then
// belongs to the table, so make has to build a new one for each try. A null handle means that the
// table gave none.
HWND add_window(std::unique_ptr<Window> (*make)(void*), void* ctx) {
  Windows& ws = windows();
  for (;;) {
    HWND h = ws.table.Add(make(ctx));
    if (!h || !reserved(h)) return h;
    // The entry stays in the table to block its value. find hides it, and WindowCount subtracts
    // it.
    ws.table.Get(h)->placeholder = true;  // keep the value taken for good
    ++ws.placeholders;
  }
}

// The arguments of one creation, passed to make_window through add_window's untyped pointer. For a
// child, id is set and menu is null; a top-level window has it the other way round.
struct NewWindow {
  WndClass* cls;
  const char* title;
  DWORD style;
  DWORD ex_style;
  RECT rect;
  HWND parent;
  WORD id;
  HMENU menu;
  HINSTANCE inst;
};

// Fills in the object and nothing more: lists, counts and messages are left to the caller.
std::unique_ptr<Window> make_window(void* ctx) {
  const NewWindow& n = *static_cast<const NewWindow*>(ctx);
  auto w = std::make_unique<Window>();
  if (!n.cls) return w;
  w->cls = n.cls;
  // Copied from the class, so changing the class procedure later affects new windows and leaves
  // this one alone.
  w->proc = n.cls->wc.lpfnWndProc;
  w->text = n.title ? n.title : "";
  w->style = n.style;
  w->ex_style = n.ex_style;
  w->rect = n.rect;
  // Stands in until CreateWindowEx calls RecalcClient, after WM_NCCREATE.
  w->client = n.rect;
  w->normal = n.rect;
  w->parent = n.parent;
  w->id = n.id;
  w->menu = n.menu;
  w->inst = n.inst;
  // The window words start as zeros. The size cannot be negative, since RegisterClass raises it to
  // at least 0.
  w->extra.assign(static_cast<std::size_t>(n.cls->wc.cbWndExtra), 0);
  return w;
}

// Where a top-level window given CW_USEDEFAULT goes: cascaded from the top
// left corner, three quarters of the screen in size.
RECT default_rect(int x, int y, int cx, int cy, bool child) {
  // A child has no default place or size, so it gets zeros. In both branches CW_USEDEFAULT in x
  // also overrides y, and in cx also cy.
  if (child) {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
    return RECT{x, y, x + cx, y + cy};
  }
  static int cascade = 0;
  const int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  if (x == CW_USEDEFAULT) {
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // Eight steps, then back to the corner: with a caption of 20 and a frame of 4 the windows
    // start at 0, 24, 48 and so on up to 168, then at 0 again.
    x = y = (cascade++ % 8) * step;
  }
  if (cx == CW_USEDEFAULT) {
    cx = sx * 3 / 4;
    cy = sy * 3 / 4;
  }
  return RECT{x, y, x + cx, y + cy};
}

// Tells the parent that a child was created or destroyed, and then the ancestors above it. It
// climbs while the window reached is a child itself and lacks WS_EX_NOPARENTNOTIFY, so the
// top-level window at the end still receives the message.
void send_parent_notify(HWND child, UINT event) {
  Window* w = find(child);
  if (!w || !(w->style & WS_CHILD) || (w->ex_style & WS_EX_NOPARENTNOTIFY)) return;
  // Built once: every ancestor gets the handle and id of the original child, not of the window
  // just below it.
  const LPARAM lp = MAKELPARAM(child.raw(), w->id);
  HWND h = child;
  for (;;) {
    // Looked up on each turn, since the previous SendMessage may have destroyed a window on the
    // path.
    Window* cw = find(h);
    if (!cw || !(cw->style & WS_CHILD) || (cw->ex_style & WS_EX_NOPARENTNOTIFY)) return;
    HWND p = cw->parent;
    if (!find(p)) return;
    SendMessage(p, WM_PARENTNOTIFY, event, lp);
    h = p;
  }
}

}  // namespace

namespace win::detail {

Window* Wnd(HWND h) { return find(h); }

WndClass* ClassOf(HWND h) {
  Window* w = find(h);
  return w ? w->cls : nullptr;
}

// A live reference to the list, not a copy: changes made through it change the z-order itself.
std::vector<HWND>& TopZOrder() { return windows().ztop; }

void Changed(HWND h, UINT what) { CurrentHost().WindowChanged(h, what); }

}  // namespace win::detail

// Stores a class under its upper-cased name and returns its atom, or 0 on failure. A name already
// in use is refused.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
  if (find_class(wc->lpszClassName)) return 0;
  auto c = std::make_unique<WndClass>();
  // The copied structure still holds the caller's string pointers. The texts are therefore kept
  // separately, and GetClassInfo puts those in.
  c->wc = *wc;
  c->name = wc->lpszClassName;
  c->has_menu_name = wc->lpszMenuName != nullptr;
  if (c->has_menu_name) c->menu_name = win::ResourceNameText(wc->lpszMenuName);
  // Negative sizes become 0, because they are cast to an unsigned size when the bytes are
  // allotted.
  c->wc.cbWndExtra = std::max(0, wc->cbWndExtra);
  c->wc.cbClsExtra = std::max(0, wc->cbClsExtra);
  c->extra.assign(static_cast<std::size_t>(c->wc.cbClsExtra), 0);
  c->atom = win::AddClassAtom(wc->lpszClassName);
  if (!c->atom) return 0;
  ATOM atom = c->atom;
  windows().classes.emplace(upper(wc->lpszClassName), std::move(c));
  return atom;
}

// Refused while windows of the class exist, as each of them points to it. The atom is released
// first, since erasing the entry destroys c.
BOOL UnregisterClass(const char* class_name, HINSTANCE) {
  WndClass* c = find_class(class_name);
  if (!c || c->windows > 0) return FALSE;
  win::ReleaseClassAtom(c->atom);
  windows().classes.erase(upper(class_name));
  return TRUE;
}

// The two strings in the result belong to the class and are valid until it is unregistered.
BOOL GetClassInfo(HINSTANCE, const char* class_name, WNDCLASS* out) {
  WndClass* c = find_class(class_name);
  if (!c || !out) return FALSE;
  *out = c->wc;
  out->lpszClassName = c->name.c_str();
  out->lpszMenuName = c->has_menu_name ? c->menu_name.c_str() : nullptr;
  return TRUE;
}

// Gives the name as it was registered, cut to size - 1 characters and ended by a NUL. The count
// returned leaves the NUL out.
int GetClassName(HWND hwnd, char* buffer, int size) {
  Window* w = find(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  const std::string& n = w->cls->name;
  std::size_t k = std::min(n.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, n.data(), k);
  buffer[k] = '\0';
  return static_cast<int>(k);
}

namespace {

// Tells whether n bytes starting at index fit. The index is checked first, so the subtraction
// cannot wrap: in 4 bytes a word fits at 2 but not at 3.
bool holds(const std::vector<BYTE>& bytes, int index, std::size_t n) {
  return index >= 0 && static_cast<std::size_t>(index) <= bytes.size() &&
         n <= bytes.size() - static_cast<std::size_t>(index);
}

}  // namespace

WORD GetClassWord(HWND hwnd, int index) {
  WndClass* c = win::detail::ClassOf(hwnd);
  if (!c) return 0;
  // An index from 0 up is a byte offset into the class's extra bytes, while negative ones name
  // fields. The other word and long functions below follow the same split.
  if (index >= 0) return holds(c->extra, index, 2) ? le::rd16(c->extra.data(), static_cast<std::size_t>(index)) : 0;
  switch (index) {
    case GCW_HBRBACKGROUND: return c->wc.hbrBackground.raw();
    case GCW_HCURSOR: return c->wc.hCursor.raw();
    case GCW_HICON: return c->wc.hIcon.raw();
    case GCW_HMODULE: return c->wc.hInstance.raw();
    case GCW_CBWNDEXTRA: return static_cast<WORD>(c->wc.cbWndExtra);
    case GCW_CBCLSEXTRA: return static_cast<WORD>(c->wc.cbClsExtra);
    case GCW_STYLE: return static_cast<WORD>(c->wc.style);
    case GCW_ATOM: return c->atom;
  }
  return 0;
}

WORD SetClassWord(HWND hwnd, int index, WORD value) {
  WndClass* c = win::detail::ClassOf(hwnd);
  if (!c) return 0;
  // Read before anything is written. For an offset outside the extra bytes this is 0, and nothing
  // is stored.
  WORD old = GetClassWord(hwnd, index);
  if (index >= 0) {
    if (holds(c->extra, index, 2)) le::wr16(c->extra.data(), static_cast<std::size_t>(index), value);
    return old;
  }
  switch (index) {
    case GCW_HBRBACKGROUND: c->wc.hbrBackground = HBRUSH{value}; break;
    case GCW_HCURSOR: c->wc.hCursor = HCURSOR{value}; break;
    case GCW_HICON: c->wc.hIcon = HICON{value}; break;
    case GCW_STYLE: c->wc.style = value; break;
    // The module, the atom and the two sizes can be read but not set.
    default: return 0;
  }
  return old;
}

LONG GetClassLong(HWND hwnd, int index) {
  WndClass* c = win::detail::ClassOf(hwnd);
  if (!c) return 0;
  if (index >= 0)
    return holds(c->extra, index, 4) ? static_cast<LONG>(le::rd32(c->extra.data(), static_cast<std::size_t>(index)))
                                     : 0;
  // A procedure is handed out as a token, since a pointer need not fit in a LONG.
  if (index == GCL_WNDPROC) return win::ProcToken(c->wc.lpfnWndProc);
  if (index == GCL_MENUNAME) return 0;
  return GetClassWord(hwnd, index);
}

LONG SetClassLong(HWND hwnd, int index, LONG value) {
  WndClass* c = win::detail::ClassOf(hwnd);
  if (!c) return 0;
  if (index >= 0) {
    if (!holds(c->extra, index, 4)) return 0;
    LONG old = static_cast<LONG>(le::rd32(c->extra.data(), static_cast<std::size_t>(index)));
    le::wr32(c->extra.data(), static_cast<std::size_t>(index), static_cast<DWORD>(value));
    return old;
  }
  if (index == GCL_WNDPROC) {
    // Accepts just tokens that ProcToken gave out; any other value leaves the class unchanged.
    // Existing windows keep their own procedure.
    WNDPROC p = win::ProcFromToken(value);
    if (!p) return 0;
    LONG old = win::ProcToken(c->wc.lpfnWndProc);
    c->wc.lpfnWndProc = p;
    return old;
  }
  return SetClassWord(hwnd, index, static_cast<WORD>(value));
}

// Makes the window hidden, links it into the tree, and then runs the sequence WM_NCCREATE, client
// area, WM_CREATE, host, size and move, parent notice, show. Handlers may destroy the window on
// the way, so it is checked again between the steps, and a window that has gone gives a null
// handle.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param) {
  WndClass* cls = find_class(class_name);
  if (!cls) return HWND{};
  const bool child = (style & WS_CHILD) != 0;
  Window* pw = find(parent);
  // A parent that is given but does not exist is an error, and a child cannot do without one.
  if ((parent && !pw) || (child && !pw)) return HWND{};
  // An owner is always a top-level window.
  if (!child && pw) {
    // Climbs from a child to the window it sits in: a dialog's button given as owner makes the
    // dialog the owner.
    while (pw && (pw->style & WS_CHILD) && find(pw->parent)) {
      parent = pw->parent;
      pw = find(parent);
    }
  }
  // The window is made hidden; WS_VISIBLE shows it at the end.
  const bool visible = (style & WS_VISIBLE) != 0;
  const DWORD minmax = style & (WS_MINIMIZE | WS_MAXIMIZE);
  // The stored style and the one in CREATESTRUCT lack these three bits, so handlers see a hidden
  // window of normal size.
  style &= ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);

  // For a child the menu argument carries its id, so it is stored as id and no menu is attached.
  NewWindow n{cls, title, style, ex_style, default_rect(x, y, cx, cy, child), parent,
              static_cast<WORD>(child ? menu.raw() : 0), child ? HMENU{} : menu, inst};
  // The menu of the class is used when a top-level window was given none.
  if (!child && !n.menu && cls->has_menu_name) n.menu = LoadMenu(inst, cls->menu_name.c_str());
  Windows& ws = windows();
  HWND h = add_window(make_window, &n);
  if (!h) return HWND{};
  if (n.menu) win::detail::AttachMenu(n.menu, h);
  // children takes both child and owned windows, so DestroyWindow finds both. zorder takes child
  // windows alone; an owned window is ordered in ztop.
  if (pw) {
    pw->children.push_back(h);
    if (child) pw->zorder.push_back(h);  // a new child goes under its older siblings
  } else {
    ws.top.push_back(h);
  }
  if (!child || !pw) {
    // A new top-level window goes on top (of the topmost ones when it is one).
    auto& z = ws.ztop;
    auto at = z.begin();
    if (!(ex_style & WS_EX_TOPMOST))
      while (at != z.end() && find(*at) && (find(*at)->ex_style & WS_EX_TOPMOST)) ++at;
    // With topmost windows T1 and T2 above A, an ordinary window goes between T2 and A, and a
    // topmost one goes before T1.
    z.insert(at, h);
  }
  ++cls->windows;

  // Lives on this stack frame, so handlers may use the pointer just while the message lasts.
  // Position and size are the resolved ones, without CW_USEDEFAULT.
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = n.rect.right - n.rect.left;
  cs.cy = n.rect.bottom - n.rect.top;
  cs.x = n.rect.left;
  cs.y = n.rect.top;
  cs.style = style;
  cs.lpszName = title;
  cs.lpszClass = class_name;
  cs.dwExStyle = ex_style;
  const LPARAM lp = reinterpret_cast<LPARAM>(&cs);

  if (win::HasHooks(WH_CBT)) {
    CBT_CREATEWND cbt;
    cbt.lpcs = &cs;
    // A nonzero answer forbids the window. It has had no message yet, so it is freed without
    // WM_NCDESTROY.
    if (win::CallHookChain(WH_CBT, HCBT_CREATEWND, h.raw(), reinterpret_cast<LPARAM>(&cbt)) != 0) {
      free_window(h);
      return HWND{};
    }
  }
  // Zero refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY, provided the handler has
  // not destroyed it already.
  if (!SendMessage(h, WM_NCCREATE, 0, lp)) {
    if (IsWindow(h)) {
      SendMessage(h, WM_NCDESTROY, 0, 0);
      free_window(h);
    }
    return HWND{};
  }
  if (!IsWindow(h)) return HWND{};
  win::detail::RecalcClient(h);
  // After WM_CREATE a refusal takes the full way through DestroyWindow, because the handler may
  // have made children.
  if (SendMessage(h, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(h);
    return HWND{};
  }
  if (!IsWindow(h)) return HWND{};
  // The host hears of the window once both creation messages have passed. free_window reports
  // WindowDestroyed for refused windows too, so a host must accept a handle it has not been told
  // about.
  win::CurrentHost().WindowCreated(h);
  win::detail::SendSizeAndMove(h);
  if (!IsWindow(h)) return HWND{};
  send_parent_notify(h, WM_CREATE);
  // Minimising respects a missing WS_VISIBLE by not activating the window. Maximising shows it in
  // either case.
  if (minmax & WS_MINIMIZE)
    ShowWindow(h, visible ? SW_SHOWMINIMIZED : SW_SHOWMINNOACTIVE);
  else if (minmax & WS_MAXIMIZE)
    ShowWindow(h, SW_SHOWMAXIMIZED);
  if (visible && IsWindow(h)) ShowWindow(h, SW_SHOW);
  return IsWindow(h) ? h : HWND{};
}

HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param) {
  return CreateWindowEx(0, class_name, title, style, x, y, cx, cy, parent, menu, inst, param);
}

// Hides the window, tells the parent, sends WM_DESTROY, destroys children and owned windows, and
// ends with WM_NCDESTROY and the release of the handle. A parent thus gets WM_DESTROY before its
// children and WM_NCDESTROY after them.
BOOL DestroyWindow(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return FALSE;
  // A call from inside the window's own destruction reports success and does nothing. The desktop
  // cannot be destroyed.
  if (w->destroying || w->desktop) return w->destroying ? TRUE : FALSE;
  // Set before the first message goes out, so a handler that calls DestroyWindow again does not
  // start a second round.
  w->destroying = true;
  if (w->style & WS_VISIBLE)
    SetWindowPos(hwnd, HWND{}, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  send_parent_notify(hwnd, WM_DESTROY);
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  // Children and owned windows, oldest first, also those made meanwhile. One
  // that is already being destroyed further up the stack finishes there.
  for (;;) {
    // The list is searched from the start on each turn, because destroying a window changes it and
    // may even free this one.
    w = find(hwnd);
    if (!w) return TRUE;
    HWND next;
    for (HWND c : w->children) {
      Window* cw = find(c);
      // Windows already being destroyed are passed over; picking one again would return at once
      // and loop for ever.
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

// For a top-level window this is its owner. A parent that no longer exists counts as none.
HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  return w && find(w->parent) ? w->parent : HWND{};
}

// Climbs through child windows alone, so an owned window is not a child of its owner, and a window
// is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  if (!parent) return FALSE;
  Window* w = find(hwnd);
  while (w && (w->style & WS_CHILD)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

// Searches from the newest window to the oldest. A null class or title matches anything, and case
// is ignored in both.
HWND FindWindow(const char* class_name, const char* title) {
  const auto& top = windows().top;
  for (auto it = top.rbegin(); it != top.rend(); ++it) {
    Window* w = find(*it);
    if (!w) continue;
    if (class_name && !same_text(w->cls->name, class_name)) continue;
    if (title && !same_text(w->text, title)) continue;
    return *it;
  }
  // Not here: another program of the suite may have it (ipc.h).
  return win::ipc::detail::FindWindowElsewhere(class_name, title);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// The text travels as a message, so the window's procedure decides what is done with it.
BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Cleared first, so the caller has an empty string even if the window is gone or its procedure
  // writes nothing.
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

WORD GetWindowWord(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (index >= 0) return holds(w->extra, index, 2) ? le::rd16(w->extra.data(), static_cast<std::size_t>(index)) : 0;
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
    if (!holds(w->extra, index, 2)) return 0;
    old = le::rd16(w->extra.data(), static_cast<std::size_t>(index));
    le::wr16(w->extra.data(), static_cast<std::size_t>(index), value);
  } else if (index == GWW_ID) {
    old = w->id;
    w->id = value;
  } else if (index == GWW_HINSTANCE) {
    old = w->inst.raw();
    w->inst = HINSTANCE{value};
  } else if (index == GWW_HWNDPARENT && !(w->style & WS_CHILD)) {
    // A new owner for a top-level window.
    old = find(w->parent) ? w->parent.raw() : 0;
    HWND owner{value};
    // A window cannot own itself, and a new owner must exist; 0 means no owner. In the refused
    // cases nothing changes and the result is 0.
    if (owner == hwnd || (owner && !find(owner))) return 0;
    // The handle has to leave the old owner's list before parent changes, or destroying the old
    // owner would still take this window with it.
    if (Window* ow = find(w->parent)) erase_handle(ow->children, hwnd);
    w->parent = owner;
    if (Window* nw = find(owner)) nw->children.push_back(hwnd);
    win::detail::Changed(hwnd, win::kChangeParent);
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  Window* w = find(hwnd);
  if (!w) return 0;
  if (index >= 0)
    return holds(w->extra, index, 4) ? static_cast<LONG>(le::rd32(w->extra.data(), static_cast<std::size_t>(index)))
                                     : 0;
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
    if (!holds(w->extra, index, 4)) return 0;
    std::size_t off = static_cast<std::size_t>(index);
    old = static_cast<LONG>(le::rd32(w->extra.data(), off));
    le::wr32(w->extra.data(), off, static_cast<DWORD>(value));
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: {
      // A value that is not a known token leaves the procedure alone and returns 0.
      WNDPROC p = win::ProcFromToken(value);
      if (!p) return 0;
      old = win::ProcToken(w->proc);
      w->proc = p;
      return old;
    }
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      // Just stores the bits and reports the change; showing, hiding or resizing does not happen
      // in this function.
      w->style = static_cast<DWORD>(value);
      win::detail::Changed(hwnd, win::kChangeStyle);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->ex_style);
      w->ex_style = static_cast<DWORD>(value);
      win::detail::Changed(hwnd, win::kChangeStyle);
      return old;
  }
  return 0;
}

// Made at the first request, without any creation message. It is not entered in top or ztop, so
// searches and z-order walks pass it by.
HWND GetDesktopWindow() {
  Windows& ws = windows();
  if (find(ws.desktop)) return ws.desktop;
  // Kept outside the class map, so CreateWindowEx cannot find it by name. It is static because the
  // window points to it.
  static WndClass desktop_class = [] {
    WndClass c;
    c.name = "#32769";
    c.wc.lpfnWndProc = DefWindowProc;
    c.wc.lpszClassName = "#32769";
    return c;
  }();
  NewWindow n{&desktop_class,
              "",
              WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
              0,
              RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)},
              HWND{},
              0,
              HMENU{},
              HINSTANCE{}};
  ws.desktop = add_window(make_window, &n);
  if (Window* w = find(ws.desktop)) {
    // Makes DestroyWindow refuse this window.
    w->desktop = true;
    ++desktop_class.windows;
  }
  return ws.desktop;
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

// The procedure the class has now, even when the window's own one has been replaced.
WNDPROC ClassProc(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->cls->wc.lpfnWndProc : nullptr;
}

// Gives each procedure one lasting number: the first gets 0x10000, the second 0x10001, and asking
// again returns the same one. ProcFromToken turns it back.
LONG ProcToken(WNDPROC proc) {
  if (!proc) return 0;
  auto& t = windows().tokens;
  auto it = std::find(t.begin(), t.end(), proc);
  if (it == t.end()) it = t.insert(t.end(), proc);
  return kFirstToken + static_cast<LONG>(it - t.begin());
}

WNDPROC ProcFromToken(LONG token) {
  const auto& t = windows().tokens;
  // The lower bound is tested first, so the subtraction cannot go negative before the cast. A
  // window procedure can thus be looked up from any LONG.
  if (token < kFirstToken || static_cast<std::size_t>(token - kFirstToken) >= t.size()) return nullptr;
  return t[static_cast<std::size_t>(token - kFirstToken)];
}

RECT WindowRect(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->rect : RECT{};
}

// A copy, so the caller can send messages while walking it. Windows in it may be gone by the time
// they are reached.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : windows().top)
    if (find(h)) out.push_back(h);
  return out;
}

// Also a copy, oldest first, and with owned windows among the children.
std::vector<HWND> ChildWindows(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

std::size_t WindowCount() {
  const Windows& ws = windows();
  // Placeholders and the desktop take table entries but do not count: 10 entries with 1
  // placeholder and the desktop give 8.
  return ws.table.size() - ws.placeholders - (find(ws.desktop) ? 1 : 0);
}

bool SetWindowData(HWND hwnd, std::unique_ptr<WindowData> data) {
  Window* w = find(hwnd);
  if (!w) return false;
  // The old data is destroyed last, when the new data is in place: its destructor may call back in
  // and must find the window in order. w is not used after that.
  auto old = std::move(w->data);
  w->data = std::move(data);
  old.reset();
  return true;
}

// The window keeps ownership. The pointer is good until the data is replaced or the window is
// freed.
WindowData* GetWindowData(HWND hwnd) {
  Window* w = find(hwnd);
  return w ? w->data.get() : nullptr;
}

}  // namespace win
