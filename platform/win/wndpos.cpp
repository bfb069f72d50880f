// Window geometry, visibility and z-order: the system metrics, the
// non-client layout, SetWindowPos and what builds on it (MoveWindow,
// ShowWindow, deferred positions), SetParent, coordinate mapping, the window
// under a point and the list walks. Called by every layer; window.cpp calls
// it at creation and destruction.
#include "platform/win/wndpos.h"

#include <algorithm>
#include <array>

#include "platform/win/handle.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/winstate.h"

namespace {

using win::detail::Window;
using win::detail::Wnd;

// ---- Metrics ----

constexpr std::array<int, SM_CMETRICS> standard_metrics() {
  // Entries not set below stay 0 because the array is value-initialised, so GetSystemMetrics
  // answers 0 for them.
  std::array<int, SM_CMETRICS> m{};
  m[SM_CXSCREEN] = 1024;
  m[SM_CYSCREEN] = 768;
  m[SM_CXVSCROLL] = 17;
  m[SM_CYHSCROLL] = 17;
  m[SM_CYCAPTION] = 20;
  m[SM_CXBORDER] = 1;
  m[SM_CYBORDER] = 1;
  m[SM_CXDLGFRAME] = 4;
  m[SM_CYDLGFRAME] = 4;
  m[SM_CYVTHUMB] = 17;
  m[SM_CXHTHUMB] = 17;
  m[SM_CXICON] = 32;
  m[SM_CYICON] = 32;
  m[SM_CXCURSOR] = 32;
  m[SM_CYCURSOR] = 32;
  m[SM_CYMENU] = 18;
  m[SM_MOUSEPRESENT] = 1;
  m[SM_CYVSCROLL] = 17;
  m[SM_CXHSCROLL] = 17;
  m[SM_CXMIN] = 100;
  m[SM_CYMIN] = 27;
  m[SM_CXSIZE] = 18;
  m[SM_CYSIZE] = 18;
  m[SM_CXFRAME] = 4;
  m[SM_CYFRAME] = 4;
  m[SM_CXMINTRACK] = 100;
  m[SM_CYMINTRACK] = 27;
  m[SM_CXDOUBLECLK] = 4;
  m[SM_CYDOUBLECLK] = 4;
  m[SM_CXICONSPACING] = 68;
  m[SM_CYICONSPACING] = 72;
  m[SM_CMOUSEBUTTONS] = 3;
  return m;
}

// The one live copy of the metrics, filled from the standard values on first use. It is changed in
// place, so the layout code sees a new value on its next calculation, but rectangles already
// stored in windows keep their old numbers.
std::array<int, SM_CMETRICS>& metrics() {
  static std::array<int, SM_CMETRICS> m = standard_metrics();
  return m;
}

// ---- Non-client layout ----

struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The order of the tests decides. WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a captioned
// window without a thick frame fails the dialog test, unless WS_EX_DLGMODALFRAME is set, and gets
// the thin border of 1. WS_DLGFRAME alone gives 4.
int frame_width(DWORD style, DWORD ex_style, bool horizontal) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(horizontal ? SM_CXFRAME : SM_CYFRAME);
  if ((ex_style & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER)))
    return GetSystemMetrics(horizontal ? SM_CXDLGFRAME : SM_CYDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(horizontal ? SM_CXBORDER : SM_CYBORDER);
  return 0;
}

// How far the frame, caption and menu bar reach in from the window rectangle; scroll bars are left
// to DefaultClientRect. With the standard metrics, WS_OVERLAPPEDWINDOW with a menu gives 4 at the
// left, right and bottom and 4 + 20 + 18 = 42 at the top.
Insets frame_insets(DWORD style, DWORD ex_style, bool menu) {
  Insets in;
  in.left = in.right = frame_width(style, ex_style, true);
  in.top = in.bottom = frame_width(style, ex_style, false);
  // Both bits have to be set: a plain non-zero test would also give a caption to a window that has
  // just WS_BORDER.
  if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
  if (menu) in.top += GetSystemMetrics(SM_CYMENU);
  return in;
}

// A WS_CHILD window is ruled out first because its menu argument at creation is the child id and
// not a menu.
bool has_menu_bar(const Window& w) { return !(w.style & WS_CHILD) && w.menu; }

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

// ---- Z-order ----

std::vector<HWND>& sibling_list(HWND h) {
  // Answers the live list, not a copy, so callers change the real order through it. A WS_CHILD
  // window whose parent no longer exists falls through to the top-level list.
  Window* w = Wnd(h);
  if (w && (w->style & WS_CHILD))
    if (Window* p = Wnd(w->parent)) return p->zorder;
  return win::detail::TopZOrder();
}

bool topmost(HWND h) {
  Window* w = Wnd(h);
  return w && (w->ex_style & WS_EX_TOPMOST);
}

// Puts h at `at` in its list; answers whether the order changed.
bool place(std::vector<HWND>& list, HWND h, std::size_t at) {
  // `at` counts positions with h already taken out. In A B C, placing A at 1 gives B A C. A window
  // missing from the list is not added.
  auto it = std::find(list.begin(), list.end(), h);
  if (it == list.end()) return false;
  std::size_t from = static_cast<std::size_t>(it - list.begin());
  list.erase(it);
  // Clamping has to come before the comparison with `from`: the last of three windows placed at 3
  // becomes index 2, which is where it was, so nothing changed.
  if (at > list.size()) at = list.size();
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), h);
  return at != from;
}

// The first place of the non-topmost group of the top-level list.
std::size_t first_normal(const std::vector<HWND>& list, HWND except) {
  // Counts the topmost windows at the head of the list and leaves `except` out, so the result is
  // an index in the list without that window, as place expects. It relies on the topmost windows
  // standing together at the front.
  std::size_t i = 0;
  for (HWND x : list) {
    if (x == except) continue;
    if (!topmost(x)) break;
    ++i;
  }
  return i;
}

// Moves h within its own list according to `after`, which is one of the special values or a
// sibling, and answers whether the order or the topmost bit changed. SetWindowPos turns that
// answer into kChangeZOrder for the host.
bool reorder(HWND h, HWND after, bool owned_too) {
  Window* w = Wnd(h);
  if (!w) return false;
  std::vector<HWND>& list = sibling_list(h);
  // Compared by address, so an orphaned WS_CHILD window that lives in the top-level list is
  // handled as top-level too.
  const bool top_level = &list == &win::detail::TopZOrder();
  bool changed = false;
  if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    if (!top_level) return false;
    DWORD old = w->ex_style;
    if (after == HWND_TOPMOST)
      w->ex_style |= WS_EX_TOPMOST;
    else
      w->ex_style &= ~WS_EX_TOPMOST;
    // Gaining or losing the topmost bit counts as a change even when the window keeps its place.
    // From here on the request is an ordinary HWND_TOP, which reads the new bit to choose the
    // group.
    changed = old != w->ex_style;
    after = HWND_TOP;
  }
  if (after == HWND_TOP) {
    std::size_t at = top_level && !topmost(h) ? first_normal(list, h) : 0;
    changed = place(list, h, at) || changed;
  } else if (after == HWND_BOTTOM) {
    // The bit goes because a window at the bottom can't belong to the topmost group, which
    // first_normal expects at the front.
    if (top_level) w->ex_style &= ~WS_EX_TOPMOST;
    changed = place(list, h, list.size()) || changed;
  } else {
    auto it = std::find(list.begin(), list.end(), after);
    // `after` is not a sibling, for example a child of another parent, so h stays where it is.
    if (it == list.end()) return changed;
    // The slot just below `after`. If h stands before it, removing h shifts everything up by one,
    // hence the decrement. Moving A below C in A B C D: 3 becomes 2, and inserting into B C D at 2
    // gives B C A D.
    std::size_t at = static_cast<std::size_t>(it - list.begin()) + 1;
    auto self = std::find(list.begin(), list.end(), h);
    if (self != list.end() && self < it) --at;
    // A normal window asked to go below a topmost one is pushed down to the end of the topmost
    // group instead of landing inside it.
    if (top_level && !topmost(h)) at = std::max(at, first_normal(list, h));
    changed = place(list, h, at) || changed;
  }
  if (top_level && owned_too) {
    // Owned windows stay above their owner.
    std::vector<HWND> owned;
    // Collected into a separate vector first, because place changes the list and would break this
    // loop's iterators. These are the windows h owns directly; windows they own in turn are not
    // gathered.
    for (HWND x : list)
      if (x != h && Wnd(x) && Wnd(x)->parent == h && !(Wnd(x)->style & WS_CHILD)) owned.push_back(x);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
      auto pos = std::find(list.begin(), list.end(), h);
      changed = place(list, *it, static_cast<std::size_t>(pos - list.begin())) || changed;
    }
  }
  return changed;
}

// ---- Exposure ----

void invalidate_all(HWND h) { RedrawWindow(h, nullptr, HRGN{}, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN); }

// What a window leaves behind: its parent's area (children included), or
// the top-level windows under a top-level one.
void expose(HWND h, const RECT& rect_in_parent) {
  // The window's style picks the branch, so h must still exist. For a window without a parent the
  // given rectangle is already in screen coordinates, which the loop below compares with
  // ScreenRect.
  Window* w = Wnd(h);
  if (!w) return;
  if ((w->style & WS_CHILD) && Wnd(w->parent)) {
    RECT r = rect_in_parent;  // the parent's client coordinates already
    RedrawWindow(w->parent, &r, HRGN{}, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return;
  }
  for (HWND t : win::detail::TopZOrder()) {
    // h itself is still in the list after hiding or moving and has its own invalidation, so it is
    // skipped.
    if (t == h || !IsWindowVisible(t)) continue;
    RECT sr = win::detail::ScreenRect(t);
    RECT both = win::detail::Intersect(sr, rect_in_parent);
    if (win::detail::IsEmpty(both)) continue;
    POINT o = win::detail::ClientOrigin(t);
    // The result may be negative where the exposed area covers a frame. With a client origin of
    // (104, 124), an exposed left top of (100, 100) becomes (-4, -24), and RDW_FRAME asks for that
    // part to be redrawn as well.
    RECT local = win::detail::Offset(both, -o.x, -o.y);
    RedrawWindow(t, &local, HRGN{}, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

// Minimised is tested before maximised, so it wins if both bits are set.
WPARAM size_type(const Window& w) {
  if (w.style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (w.style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

// Set while a state change moves a window: its WM_SIZE goes out even when
// the size stays (the size type changed).
bool g_state_change = false;

// ---- Deferred positions ----

struct DeferGroup {
  // One entry per window, in the order the windows were first named; EndDeferWindowPos applies
  // them in that order.
  std::vector<WINDOWPOS> moves;
};

// The table owns a group from BeginDeferWindowPos until it is removed, either by EndDeferWindowPos
// or by a failing DeferWindowPos.
HandleTable<HDWP, DeferGroup>& defer_groups() {
  static HandleTable<HDWP, DeferGroup> t;
  return t;
}

}  // namespace

// ---- Metrics ----

int GetSystemMetrics(int index) {
  // An index outside the table answers 0 and is not an error. The full-screen sizes are worked out
  // from other entries on each call, so they follow SetScreenSize: 768 - 20 gives a height of 748.
  if (index < 0 || index >= SM_CMETRICS) return 0;
  auto& m = metrics();
  switch (index) {
    case SM_CXFULLSCREEN: return m[SM_CXSCREEN];
    case SM_CYFULLSCREEN: return m[SM_CYSCREEN] - m[SM_CYCAPTION];
  }
  return m[static_cast<std::size_t>(index)];
}

namespace win {

// Changes of the screen size belong here and not in SetSystemMetric, because the desktop window's
// rectangles must be kept equal to the metrics. Other windows, maximised ones included, are not
// moved.
void SetScreenSize(int cx, int cy) {
  metrics()[SM_CXSCREEN] = cx;
  metrics()[SM_CYSCREEN] = cy;
  if (Window* d = Wnd(GetDesktopWindow())) d->rect = d->client = RECT{0, 0, cx, cy};
}

void SetSystemMetric(int index, int value) {
  if (index >= 0 && index < SM_CMETRICS) metrics()[static_cast<std::size_t>(index)] = value;
}

void ResetSystemMetrics() {
  metrics() = standard_metrics();
  // Looks redundant after the assignment, but it brings the desktop window's rectangles back to
  // the standard size too.
  SetScreenSize(metrics()[SM_CXSCREEN], metrics()[SM_CYSCREEN]);
}

}  // namespace win

// Grows a client rectangle to the window rectangle around it, using the same insets
// DefaultClientRect takes off. Scroll bars are not counted. For WS_OVERLAPPEDWINDOW with a menu,
// (0, 0, 300, 200) becomes (-4, -42, 304, 204).
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD ex_style) {
  if (!r) return FALSE;
  Insets in = frame_insets(style, ex_style, menu != FALSE);
  r->left -= in.left;
  r->top -= in.top;
  r->right += in.right;
  r->bottom += in.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

namespace win::detail {

// Takes the frame off first and the scroll bars after it, so the bars lie inside the frame along
// the right and bottom edges. A minimised window gets an empty client area at its top left corner.
RECT DefaultClientRect(HWND h, const RECT& rect) {
  Window* w = Wnd(h);
  if (!w) return rect;
  if (w->style & WS_MINIMIZE) return RECT{rect.left, rect.top, rect.left, rect.top};
  Insets in = frame_insets(w->style, w->ex_style, has_menu_bar(*w));
  RECT c{rect.left + in.left, rect.top + in.top, rect.right - in.right, rect.bottom - in.bottom};
  if (w->style & WS_VSCROLL) c.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame would give an inverted rectangle. With a width of 5 and a
  // frame of 4, left is 4 and right is 1, so right becomes 4 and the client width is 0.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// Expects w->rect to hold the new window rectangle already. The procedure works on a local copy,
// which is stored once the window is known to have survived the message; a minimised window is not
// asked.
void RecalcClient(HWND h) {
  Window* w = Wnd(h);
  if (!w) return;
  RECT r = w->rect;
  if (w->style & WS_MINIMIZE) {
    w->client = RECT{r.left, r.top, r.left, r.top};
    return;
  }
  SendMessage(h, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
  if ((w = Wnd(h))) {
    // The answer comes from the window procedure, so it is clamped like the default one before
    // other code relies on a width and height of 0 or more.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    w->client = r;
  }
}

void SendSizeAndMove(HWND h) {
  Window* w = Wnd(h);
  if (!w) return;
  // Set before the messages go out, so code running inside their handlers already sees it.
  w->sized = true;
  RECT c = w->client;
  SendMessage(h, WM_SIZE, size_type(*w), MAKELPARAM(static_cast<WORD>(width(c)), static_cast<WORD>(height(c))));
  // The position is read afresh after WM_SIZE, since that handler may have moved or destroyed the
  // window. The casts keep the low 16 bits, so -4 travels as 0xFFFC.
  if ((w = Wnd(h)))
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
}

// Climbs the WS_CHILD chain and adds up client positions, stopping at a window whose rectangle is
// already in screen coordinates. A child client area at (10, 20) in a parent whose origin is (104,
// 142) starts at (114, 162). An owner adds nothing.
POINT ClientOrigin(HWND h) {
  Window* w = Wnd(h);
  if (!w || w->desktop) return POINT{};
  POINT p{w->client.left, w->client.top};
  if ((w->style & WS_CHILD) && Wnd(w->parent)) {
    POINT o = ClientOrigin(w->parent);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

RECT ScreenRect(HWND h) {
  Window* w = Wnd(h);
  if (!w) return RECT{};
  if (w->desktop) return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if ((w->style & WS_CHILD) && Wnd(w->parent)) {
    // The window rectangle is relative to the parent's client area, so the parent's origin is
    // added and not the window's own.
    POINT o = ClientOrigin(w->parent);
    return Offset(w->rect, o.x, o.y);
  }
  return w->rect;
}

}  // namespace win::detail

// ---- SetWindowPos ----

BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  // Runs in fixed stages: tidy the request, let the procedure change it, then apply geometry,
  // z-order, visibility, repainting and activation, and finally report. After stages that may call
  // procedures, w is looked up again and the call answers FALSE if the window has gone.
  Window* w = Wnd(hwnd);
  if (!w || w->desktop) return FALSE;
  const bool child = (w->style & WS_CHILD) && Wnd(w->parent);
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  const RECT old = w->rect;
  // The ignored arguments are replaced by the present values, so a WM_WINDOWPOSCHANGING handler
  // reads real numbers.
  if (flags & SWP_NOMOVE) {
    wp.x = old.left;
    wp.y = old.top;
  }
  if (flags & SWP_NOSIZE) {
    wp.cx = width(old);
    wp.cy = height(old);
  }
  // Requests that would change nothing are turned into their "no" flags, and below a show of a
  // visible window or a hide of a hidden one is dropped. Later stages can then treat the flags as
  // real changes.
  if (wp.x == old.left && wp.y == old.top) wp.flags |= SWP_NOMOVE;
  if (wp.cx == width(old) && wp.cy == height(old)) wp.flags |= SWP_NOSIZE;
  const bool was_visible = (w->style & WS_VISIBLE) != 0;
  if (was_visible) wp.flags &= ~SWP_SHOWWINDOW;
  if (!was_visible) wp.flags &= ~SWP_HIDEWINDOW;
  if (after == hwnd) wp.flags |= SWP_NOZORDER;
  if (child) wp.flags |= SWP_NOACTIVATE;
  // A window this call activates goes to the top in the same move.
  const bool shown_after = (was_visible && !(wp.flags & SWP_HIDEWINDOW)) || (wp.flags & SWP_SHOWWINDOW);
  if (!(wp.flags & SWP_NOACTIVATE) && shown_after && !(w->style & WS_DISABLED)) {
    // Overrides a caller's SWP_NOZORDER, because activation brings the window up. The two topmost
    // values are kept, since they change the group and reorder puts the window on top of it
    // anyway.
    wp.flags &= ~SWP_NOZORDER;
    if (wp.hwndInsertAfter != HWND_TOPMOST && wp.hwndInsertAfter != HWND_NOTOPMOST) wp.hwndInsertAfter = HWND_TOP;
  }

  SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!(w = Wnd(hwnd))) return FALSE;
  // Checked after the message because the handler may have written a negative size itself.
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;

  UINT what = 0;
  // Starts from the current rectangle, since the handler may have moved the window with a nested
  // call; the comparison with `old` then covers that move too.
  RECT nr = w->rect;
  if (!(wp.flags & SWP_NOMOVE)) nr = win::detail::Offset(nr, wp.x - nr.left, wp.y - nr.top);
  if (!(wp.flags & SWP_NOSIZE)) {
    nr.right = nr.left + wp.cx;
    nr.bottom = nr.top + wp.cy;
  }
  const RECT old_client = w->client;
  const bool geometry = !(nr == old);
  if (geometry || (wp.flags & SWP_FRAMECHANGED)) {
    w->rect = nr;
    // `normal` follows ordinary moves, but stays untouched while the window is minimised or
    // maximised, so that restoring finds the earlier rectangle.
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = nr;
    win::detail::RecalcClient(hwnd);
    if (!(w = Wnd(hwnd))) return FALSE;
    what |= win::kChangeGeometry;
  }
  const RECT nc = w->client;
  // These two flags tell WindowPosChanged which of WM_MOVE and WM_SIZE to leave out. A window that
  // moves without changing size gets just WM_MOVE, while a state change lets WM_SIZE through even
  // at equal size.
  if (nc.left == old_client.left && nc.top == old_client.top) wp.flags |= SWP_NOCLIENTMOVE;
  if (width(nc) == width(old_client) && height(nc) == height(old_client) && !g_state_change)
    wp.flags |= SWP_NOCLIENTSIZE;

  if (!(wp.flags & SWP_NOZORDER) && reorder(hwnd, wp.hwndInsertAfter, !(wp.flags & SWP_NOOWNERZORDER)))
    what |= win::kChangeZOrder;
  if (!(w = Wnd(hwnd))) return FALSE;

  if (wp.flags & SWP_SHOWWINDOW) {
    w->style |= WS_VISIBLE;
    what |= win::kChangeVisible;
  } else if (wp.flags & SWP_HIDEWINDOW) {
    w->style &= ~WS_VISIBLE;
    what |= win::kChangeVisible;
  }

  // Comes after the style and rectangle updates, so painting sees the new state. A shown window
  // needs all of itself drawn, a hidden one uncovers its old area, and a moved one needs both.
  if (!(wp.flags & SWP_NOREDRAW)) {
    if (wp.flags & SWP_SHOWWINDOW) {
      invalidate_all(hwnd);
    } else if (wp.flags & SWP_HIDEWINDOW) {
      expose(hwnd, old);
    } else if (was_visible && (geometry || (wp.flags & SWP_FRAMECHANGED))) {
      invalidate_all(hwnd);
      if (geometry) expose(hwnd, old);
    }
  }
  // The visible bit is cleared by now, so code that picks the next focus or active window sees
  // this one as hidden.
  if (wp.flags & SWP_HIDEWINDOW) win::detail::WindowHidden(hwnd);
  if (!(w = Wnd(hwnd))) return FALSE;
  if (!(wp.flags & SWP_NOACTIVATE) && !child && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
    SetActiveWindow(hwnd);
  if (!(w = Wnd(hwnd))) return FALSE;

  // What WM_WINDOWPOSCHANGED reports: the window as it is now.
  WINDOWPOS done = wp;
  // Read back from the window and not copied from the request, because activation or a nested call
  // may have moved it since. The flags in `done` still describe this call.
  done.x = w->rect.left;
  done.y = w->rect.top;
  done.cx = width(w->rect);
  done.cy = height(w->rect);
  // The host hears of the change before the program does, so its mirror is up to date when the
  // handler for the next message runs.
  if (what) win::detail::Changed(hwnd, what);
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  // The null insert-after handle has no effect because of SWP_NOZORDER.
  return SetWindowPos(hwnd, HWND{}, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

namespace win::detail {

bool ZOrderWouldChange(HWND h) {
  if (!Wnd(h)) return false;
  std::vector<HWND>& list = sibling_list(h);
  const std::vector<HWND> saved = list;
  // Makes the real move and then puts the saved list back. Restoring the list is enough because
  // HWND_TOP, unlike the topmost values and HWND_BOTTOM, leaves WS_EX_TOPMOST alone.
  reorder(h, HWND_TOP, true);
  const bool changed = list != saved;
  list = saved;
  return changed;
}

// The default handling of WM_WINDOWPOSCHANGED (defwnd.cpp).
void WindowPosChanged(HWND hwnd, const WINDOWPOS* wp) {
  // WM_SIZE goes first, and the client position is read after it, so WM_MOVE carries whatever
  // position the size handler left.
  Window* w = Wnd(hwnd);
  if (!w || !wp) return;
  if (!(wp->flags & SWP_NOCLIENTSIZE)) {
    RECT c = w->client;
    SendMessage(hwnd, WM_SIZE, size_type(*w),
                MAKELPARAM(static_cast<WORD>(width(c)), static_cast<WORD>(height(c))));
  }
  if (!(w = Wnd(hwnd))) return;
  if (!(wp->flags & SWP_NOCLIENTMOVE))
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
}

}  // namespace win::detail

namespace {

// The rectangle a window takes when maximised: its parent's client area, or
// the screen, with the frame outside (WM_GETMINMAXINFO may change it).
RECT maximized_rect(HWND h) {
  // The caller must know that the window exists. With the standard metrics a top-level window with
  // a thick frame gets position (-4, -4) and size 1032 by 776, which puts its frame just off a
  // 1024 by 768 screen.
  Window* w = Wnd(h);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if ((w->style & WS_CHILD) && Wnd(w->parent)) {
    // A child's rectangle counts from the parent's client origin, so just the size of that area is
    // used.
    RECT pc = Wnd(w->parent)->client;
    area = RECT{0, 0, width(pc), height(pc)};
  }
  // The caption bits are masked out so that the caption stays within the area; what remains is a
  // thick or modal dialog frame.
  Insets in = frame_insets(w->style & ~WS_CAPTION, w->ex_style, false);
  MINMAXINFO mmi;
  mmi.ptMaxSize = POINT{width(area) + in.left + in.right, height(area) + in.top + in.bottom};
  mmi.ptMaxPosition = POINT{area.left - in.left, area.top - in.top};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = mmi.ptMaxSize;
  SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // Built from the local structure alone, so it needs no second look at the window, which the
  // handler may have destroyed. The track sizes are sent but not read back.
  return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
              mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

// Centres the icon in a spacing cell at the bottom left of the parent's client area or the screen.
// On the standard screen x is (68 - 32) / 2 = 18 and y is 768 - 72 + 20 = 716.
RECT minimized_rect(HWND h) {
  Window* w = Wnd(h);
  LONG bottom = GetSystemMetrics(SM_CYSCREEN);
  if ((w->style & WS_CHILD) && Wnd(w->parent)) bottom = height(Wnd(w->parent)->client);
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  const LONG x = (GetSystemMetrics(SM_CXICONSPACING) - cx) / 2;
  const LONG y = bottom - GetSystemMetrics(SM_CYICONSPACING) + (GetSystemMetrics(SM_CYICONSPACING) - cy) / 2;
  return RECT{x, y, x + cx, y + cy};
}

// Changes between the normal, minimised and maximised states (the style
// bits and the restored rectangle); answers the rectangle to move to.
RECT set_state(HWND h, DWORD state) {
  Window* w = Wnd(h);
  // Saved just when leaving the normal state. Going from minimised to maximised must keep the
  // older rectangle, or restoring would return to the icon's place.
  if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normal = w->rect;
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  RECT target = w->normal;
  if (state == WS_MINIMIZE) target = minimized_rect(h);
  if (state == WS_MAXIMIZE) target = maximized_rect(h);
  // The new bit is set after maximized_rect has sent WM_GETMINMAXINFO, so that handler still sees
  // the window without either state bit. The window may have gone by now, so the caller has to
  // look it up again before using it.
  if ((w = Wnd(h))) w->style |= state;
  return target;
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
  Window* w = Wnd(hwnd);
  if (!w || w->desktop) return FALSE;
  const bool was = (w->style & WS_VISIBLE) != 0;
  const bool child = (w->style & WS_CHILD) != 0;
  bool show = true, activate = !child;
  // Starts from the present state, so SW_SHOW and SW_SHOWNA keep a minimised or maximised window
  // as it is. Unknown commands are treated like SW_SHOWNORMAL.
  DWORD state = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
  switch (cmd) {
    case SW_HIDE: show = false; activate = false; break;
    case SW_SHOWMINIMIZED: state = WS_MINIMIZE; break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: state = WS_MINIMIZE; activate = false; break;
    case SW_SHOWMAXIMIZED: state = WS_MAXIMIZE; break;
    case SW_SHOWNOACTIVATE: state = 0; activate = false; break;
    case SW_SHOWNA: activate = false; break;
    case SW_SHOW: break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    default: state = 0; break;
  }
  // Hiding a hidden window ends here. Showing a visible one goes on, because it may still change
  // state or activate the window.
  if (!show && !was) return FALSE;
  if (show != was) {
    // Sent when visibility is about to flip, while the style bit still has its old value.
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = Wnd(hwnd))) return was;
  }
  UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
  RECT target = w->rect;
  bool state_change = false;
  if (show && state != (w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    target = set_state(hwnd, state);
    if (!(w = Wnd(hwnd))) return was;
    // Dropping SWP_NOMOVE and SWP_NOSIZE lets the target rectangle take effect, and
    // SWP_FRAMECHANGED forces a new client rectangle even when the window rectangle is equal,
    // since the state bits affect the layout.
    flags = SWP_NOZORDER | SWP_FRAMECHANGED;
    state_change = true;
    win::detail::Changed(hwnd, win::kChangeVisible | win::kChangeStyle);
  }
  flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
  if (!activate) flags |= SWP_NOACTIVATE;
  if (activate) flags &= ~SWP_NOZORDER;
  // SetWindowPos has no parameter for this, so the flag is raised just around the call. Left set,
  // it would make a later plain move send WM_SIZE as well.
  g_state_change = state_change;
  SetWindowPos(hwnd, HWND_TOP, target.left, target.top, width(target), height(target), flags);
  g_state_change = false;
  // SW_MINIMIZE doesn't activate the window, but it may already be the active one; activation is
  // then moved on as if it had been hidden.
  if (cmd == SW_MINIMIZE && GetActiveWindow() == hwnd) win::detail::WindowHidden(hwnd);
  return was;
}

// A window counts as visible when it and the chain of parents above it have the style bit. An
// owner's visibility plays no part.
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = Wnd(hwnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!(w->style & WS_CHILD)) return TRUE;
    w = Wnd(w->parent);
  }
  // The walk ran out of windows. If hwnd exists, everything found on the way was visible and the
  // last parent is gone, so the answer is TRUE; if it never existed, FALSE.
  return w || Wnd(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = Wnd(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Wnd(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
  Window* w = Wnd(hwnd);
  if (!w) return FALSE;
  // SWP_NOACTIVATE is left out, so SetWindowPos also activates a visible, enabled top-level
  // window.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace win {

BOOL BringToFront(HWND hwnd) {
  Window* w = Wnd(hwnd);
  if (!w || w->desktop) return FALSE;
  // Climbs to the top-level window, so a child handle raises the window it sits in. Handlers run
  // by the calls below may destroy that window; BringWindowToTop then answers FALSE.
  while (w && (w->style & WS_CHILD) && Wnd(w->parent)) {
    hwnd = w->parent;
    w = Wnd(hwnd);
  }
  if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
  if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
  return BringWindowToTop(hwnd);
}

}  // namespace win

BOOL CloseWindow(HWND hwnd) {
  Window* w = Wnd(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  // Closing here means minimising; the window is not destroyed.
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL OpenIcon(HWND hwnd) {
  if (!IsIconic(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  return TRUE;
}

HDWP BeginDeferWindowPos(int count) {
  // The count is just checked for being negative: the group grows as needed, whatever number was
  // announced.
  if (count < 0) return HDWP{};
  return defer_groups().Add(std::make_unique<DeferGroup>());
}

HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  DeferGroup* g = defer_groups().Get(dwp);
  if (!g) return HDWP{};
  if (!IsWindow(hwnd)) {
    // One bad window discards the whole group, moves already collected included. The caller gets
    // null, and ending the old handle answers FALSE.
    defer_groups().Remove(dwp);
    return HDWP{};
  }
  for (WINDOWPOS& wp : g->moves)
    if (wp.hwnd == hwnd) {
      // A second request for the same window replaces the first completely but keeps its place in
      // the order; the flags are not merged.
      wp = WINDOWPOS{hwnd, insert_after, x, y, cx, cy, flags};
      return dwp;
    }
  g->moves.push_back(WINDOWPOS{hwnd, insert_after, x, y, cx, cy, flags});
  return dwp;
}

BOOL EndDeferWindowPos(HDWP dwp) {
  // Taken out of the table before any move, so a handler that runs during the moves can't add to
  // the list being walked. A window destroyed meanwhile makes its own SetWindowPos fail, and the
  // call still answers TRUE.
  auto g = defer_groups().Remove(dwp);
  if (!g) return FALSE;
  for (const WINDOWPOS& wp : g->moves) SetWindowPos(wp.hwnd, wp.hwndInsertAfter, wp.x, wp.y, wp.cx, wp.cy, wp.flags);
  return TRUE;
}

// ---- Rectangles and coordinates ----

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  if (!out || !Wnd(hwnd)) return FALSE;
  *out = win::detail::ScreenRect(hwnd);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  Window* w = Wnd(hwnd);
  if (!out || !w) return FALSE;
  *out = RECT{0, 0, width(w->client), height(w->client)};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  if (!p || !Wnd(hwnd)) return FALSE;
  POINT o = win::detail::ClientOrigin(hwnd);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  if (!p || !Wnd(hwnd)) return FALSE;
  POINT o = win::detail::ClientOrigin(hwnd);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  if (!points) return;
  // A null or unknown handle stands for screen coordinates. From an origin of (104, 142) to one of
  // (204, 242), the point (10, 10) becomes (-90, -90).
  POINT a = Wnd(from) ? win::detail::ClientOrigin(from) : POINT{};
  POINT b = Wnd(to) ? win::detail::ClientOrigin(to) : POINT{};
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
}

namespace win::detail {

// The deepest window under a screen point and its hit-test code. A
// disabled window is answered (with HTERROR) only at the top level; a
// disabled child gives the point to its parent.
HWND HitWindow(POINT pt, int* hit) {
  *hit = HTNOWHERE;
  // The list is topmost first, so the first visible window containing the point settles the answer
  // and those beneath it are not tried.
  for (HWND top : TopZOrder()) {
    if (!IsWindowVisible(top) || !Contains(ScreenRect(top), pt)) continue;
    Window* tw = Wnd(top);
    if (tw->style & WS_DISABLED) {
      *hit = HTERROR;
      return top;
    }
    // Down through the children under the point.
    HWND at = top;
    for (;;) {
      Window* aw = Wnd(at);
      POINT o = ClientOrigin(at);
      RECT client = Offset(RECT{0, 0, width(aw->client), height(aw->client)}, o.x, o.y);
      // A point on the frame, caption or scroll bars lies outside the client area and ends the
      // descent, so the window itself gets it and not a child.
      if (!Contains(client, pt)) break;
      HWND next;
      for (HWND c : aw->zorder) {
        Window* cw = Wnd(c);
        if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
        if (!Contains(ScreenRect(c), pt)) continue;
        LRESULT r = SendMessage(c, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
        // A transparent child passes the point to the sibling under it or, if none takes it, to
        // the parent.
        if (r == HTTRANSPARENT) continue;
        next = c;
        break;
      }
      if (!next) break;
      at = next;
    }
    LRESULT r = SendMessage(at, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)));
    *hit = static_cast<int>(static_cast<short>(r));
    // Nothing below the chosen window is tried any more, so a transparent answer from it is
    // reported as its client area.
    if (*hit == HTTRANSPARENT) *hit = HTCLIENT;
    return at;
  }
  return HWND{};
}

}  // namespace win::detail

HWND WindowFromPoint(POINT screen) {
  int hit;
  return win::detail::HitWindow(screen, &hit);
}

HWND ChildWindowFromPoint(HWND parent, POINT client) {
  Window* w = Wnd(parent);
  if (!w) return HWND{};
  // Looks at direct children in z-order, hidden and disabled ones included, and sends no messages,
  // unlike HitWindow. A point outside the client area answers null; one inside it but over no
  // child answers the parent.
  RECT c{0, 0, width(w->client), height(w->client)};
  if (!win::detail::Contains(c, client)) return HWND{};
  for (HWND ch : w->zorder) {
    Window* cw = Wnd(ch);
    if (cw && win::detail::Contains(cw->rect, client)) return ch;
  }
  return parent;
}

// ---- The window tree ----

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Wnd(hwnd);
  if (!w) return HWND{};
  // The parent field holds the owner for a window without WS_CHILD, so the style decides whether
  // it may be reported as one.
  if (cmd == GW_OWNER) return !(w->style & WS_CHILD) && Wnd(w->parent) ? w->parent : HWND{};
  if (cmd == GW_CHILD) {
    // Top-level windows are kept in a list of their own and not in the desktop's zorder.
    if (w->desktop) return win::detail::TopZOrder().empty() ? HWND{} : win::detail::TopZOrder().front();
    return w->zorder.empty() ? HWND{} : w->zorder.front();
  }
  const std::vector<HWND>& list = sibling_list(hwnd);
  if (list.empty()) return HWND{};
  // May be the end, for instance for the desktop, which is in no sibling list; the next and
  // previous cases check for that before stepping.
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? HWND{} : *(it + 1);
    case GW_HWNDPREV: return it == list.end() || it == list.begin() ? HWND{} : *(it - 1);
  }
  return HWND{};
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) return win::detail::TopZOrder().empty() ? HWND{} : win::detail::TopZOrder().front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND SetParent(HWND child, HWND new_parent) {
  Window* w = Wnd(child);
  if (!w || w->desktop) return HWND{};
  if (new_parent == GetDesktopWindow()) new_parent = HWND{};
  // Refusing the window itself and its own descendants keeps the tree free of cycles, which would
  // make ClientOrigin recurse without end.
  if (new_parent && (!Wnd(new_parent) || new_parent == child || IsChild(child, new_parent))) return HWND{};
  HWND old = Wnd(w->parent) ? w->parent : HWND{};
  if (!(w->style & WS_CHILD)) {
    // A top-level window: the owner changes.
    SetWindowWord(child, GWW_HWNDPARENT, new_parent.raw());
    return old;
  }
  if (old == new_parent) return old;
  const bool visible = (w->style & WS_VISIBLE) != 0;
  // Hidden while still linked to the old parent, so the uncovered area is invalidated there. It is
  // shown again at the end, when the links lead to the new parent.
  if (visible) ShowWindow(child, SW_HIDE);
  if (!(w = Wnd(child))) return HWND{};
  auto drop = [child](std::vector<HWND>& v) { v.erase(std::remove(v.begin(), v.end(), child), v.end()); };
  if (Window* ow = Wnd(old)) {
    // A WS_CHILD window is in both lists of its parent, `children` by age and `zorder` by
    // position, and has to leave and join both together.
    drop(ow->children);
    drop(ow->zorder);
  } else {
    drop(win::detail::TopZOrder());
  }
  w->parent = new_parent;
  if (Window* nw = Wnd(new_parent)) {
    nw->children.push_back(child);
    nw->zorder.insert(nw->zorder.begin(), child);
  } else {
    auto& z = win::detail::TopZOrder();
    // With no parent the window joins the top-level list on top of the normal windows but below
    // the topmost group.
    z.insert(z.begin() + static_cast<std::ptrdiff_t>(first_normal(z, child)), child);
  }
  // The same numbers, now in the new parent's coordinates.
  win::detail::RecalcClient(child);
  win::detail::Changed(child, win::kChangeParent | win::kChangeGeometry);
  if (visible) ShowWindow(child, SW_SHOW);
  return old;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // Walks a copy, because the callback may create, destroy or reorder windows. IsWindow then skips
  // those that have gone since it was taken.
  std::vector<HWND> list = win::detail::TopZOrder();
  for (HWND h : list)
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

namespace {
// Calls proc for a window before its children, to any depth. False means that proc asked to stop
// and is passed straight up; a window that has vanished answers true so that the walk goes on.
bool enum_children(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  Window* w = Wnd(parent);
  if (!w) return true;
  std::vector<HWND> list = w->zorder;
  for (HWND h : list) {
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return false;
    if (!enum_children(h, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc || !Wnd(parent)) return FALSE;
  return enum_children(parent, proc, lParam) ? TRUE : FALSE;
}

namespace win {

std::vector<HWND> ZOrderChildren(HWND parent) {
  Window* w = Wnd(parent);
  return w ? w->zorder : std::vector<HWND>{};
}

std::vector<HWND> TopLevelZOrder() {
  std::vector<HWND> out;
  for (HWND h : detail::TopZOrder())
    if (IsWindow(h)) out.push_back(h);
  return out;
}

HWND EnabledPopup(HWND owner) {
  if (!IsWindow(owner)) return HWND{};
  // The list is topmost first, so of several matching popups the highest is answered. Only windows
  // owned directly by `owner` match.
  for (HWND t : TopLevelZOrder())
    if (t != owner && GetWindow(t, GW_OWNER) == owner && IsWindowVisible(t) && IsWindowEnabled(t)) return t;
  return HWND{};
}

}  // namespace win

namespace win {

NonClientLayout GetNonClientLayout(HWND hwnd) {
  NonClientLayout l;
  Window* w = Wnd(hwnd);
  if (!w) return l;
  const LONG W = width(w->rect), H = height(w->rect);
  l.window = RECT{0, 0, W, H};
  // Everything in the layout counts from the window's own top left corner, so the parent's
  // coordinates are taken out here. The client part is the stored rectangle, which the procedure
  // may have chosen itself.
  const RECT c = detail::Offset(w->client, -w->rect.left, -w->rect.top);
  l.client = c;
  if (w->style & WS_MINIMIZE) {
    l.inner = l.window;
    return l;
  }
  l.frame_x = frame_width(w->style, w->ex_style, true);
  l.frame_y = frame_width(w->style, w->ex_style, false);
  l.thick = (w->style & WS_THICKFRAME) != 0;
  l.inner = RECT{l.frame_x, l.frame_y, W - l.frame_x, H - l.frame_y};
  LONG y = l.inner.top;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    const int cy = GetSystemMetrics(SM_CYCAPTION);
    const int box = GetSystemMetrics(SM_CXSIZE);
    l.caption = RECT{l.inner.left, y, l.inner.right, y + cy};
    LONG right = l.inner.right;
    // The box bits have the same values as WS_TABSTOP and WS_GROUP, so they are read just inside a
    // caption. Boxes fill in from the right: with an inner edge of 296 and a box of 18, maximise
    // takes 278 to 296 and minimise 260 to 278.
    if (w->style & WS_MAXIMIZEBOX) {
      l.maxbox = RECT{right - box, y, right, y + cy};
      right -= box;
    }
    if (w->style & WS_MINIMIZEBOX) {
      l.minbox = RECT{right - box, y, right, y + cy};
      right -= box;
    }
    if (w->style & WS_SYSMENU) l.sysmenu = RECT{l.inner.left, y, l.inner.left + box, y + cy};
    // Moves the menu bar below the caption; without a caption it starts at the top of the inner
    // area.
    y += cy;
  }
  if (has_menu_bar(*w)) l.menubar = RECT{l.inner.left, y, l.inner.right, y + GetSystemMetrics(SM_CYMENU)};
  // The bars are attached to the outer edges of the client area, in the strips DefaultClientRect
  // took off for them. With both bars, the corner between them becomes the size box.
  if (w->style & WS_VSCROLL) l.vscroll = RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  if (w->style & WS_HSCROLL) l.hscroll = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) l.sizebox = RECT{l.vscroll.left, l.hscroll.top, l.vscroll.right, l.hscroll.bottom};
  return l;
}

}  // namespace win
