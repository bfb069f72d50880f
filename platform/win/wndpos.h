// Window geometry, visibility and z-order: rectangles, SetWindowPos,
// MoveWindow, ShowWindow, SetParent, coordinate mapping, hit testing from a
// point, the window list walks and the system metrics.
//
// A window rectangle lives in its parent's client coordinates (screen
// coordinates for a window without a parent); the client rectangle is what
// WM_NCCALCSIZE answers for it (DefWindowProc takes off the frame, caption,
// menu bar and scroll bars that the style asks for). SetWindowPos sends
// WM_WINDOWPOSCHANGING, applies the change, invalidates what it exposes and
// sends WM_WINDOWPOSCHANGED, whose default handling sends WM_MOVE and
// WM_SIZE when the client area moved or changed size. The screen is
// 1024 x 768 under the null host (SetScreenSize changes it); a display host
// sets the real metrics at start. Nothing is drawn here: the host is told
// (host.h) and shows the model. One thread only.
#pragma once

#include "platform/win/rect.h"
#include "platform/win/windef.h"
#include "platform/win/window.h"

// ---- System metrics -------------------------------------------------------

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_PENWINDOWS = 41;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
constexpr int SM_CMETRICS = 44;

// 0 for an index out of range.
int GetSystemMetrics(int index);

namespace win {
// The screen size (SM_CXSCREEN / SM_CYSCREEN and the full-screen sizes that
// follow from them).
void SetScreenSize(int cx, int cy);
// One metric (a display host with other frame or font sizes).
void SetSystemMetric(int index, int value);
// The null host's values again.
void ResetSystemMetrics();
}  // namespace win

// ---- SetWindowPos ---------------------------------------------------------

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = SWP_NOOWNERZORDER;
// Set by the layer in the WINDOWPOS of WM_WINDOWPOSCHANGED when the client
// area did not move / did not change size.
constexpr UINT SWP_NOCLIENTSIZE = 0x0800;
constexpr UINT SWP_NOCLIENTMOVE = 0x1000;

constexpr HWND HWND_TOP{};
constexpr HWND HWND_BOTTOM{1};
constexpr HWND HWND_TOPMOST{0xFFFF};
constexpr HWND HWND_NOTOPMOST{0xFFFE};
constexpr HWND HWND_DESKTOP{};

// What WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED carry in lParam (a
// pointer); a WM_WINDOWPOSCHANGING handler may change the values.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
};

// What WM_GETMINMAXINFO carries in lParam before a window is maximised.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// x, y, cx, cy of the window rectangle in the parent's client coordinates
// (screen coordinates for a window without a parent). Without SWP_NOACTIVATE
// a visible top-level window also becomes the active one. FALSE for a window
// that does not exist.
BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
// SetWindowPos without a z-order change or activation; repaint FALSE is
// SWP_NOREDRAW.
BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint);
// Answers whether the window was visible before. WM_SHOWWINDOW goes to the
// window when its visibility changes.
BOOL ShowWindow(HWND hwnd, int cmd);
// The window, its parents and their parents all have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
// On top of its siblings (top-level: activated too when visible).
BOOL BringWindowToTop(HWND hwnd);
namespace win {
// What another program's request to show a window does: a minimised window
// is restored, then it goes to the top and becomes the active window (the
// host is told, and raises its own window).
BOOL BringToFront(HWND hwnd);
}  // namespace win
// Minimises a top-level window (SW_MINIMIZE); OpenIcon restores it.
BOOL CloseWindow(HWND hwnd);
BOOL OpenIcon(HWND hwnd);

// A group of SetWindowPos calls applied together by EndDeferWindowPos.
using HDWP = Handle16<struct HdwpKind>;
HDWP BeginDeferWindowPos(int count);
// Null (and the group dropped) for a window that does not exist.
HDWP DeferWindowPos(HDWP dwp, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP dwp);

// ---- Rectangles and coordinates ---------------------------------------------

// In screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* out);
// (0, 0, width, height) of the client area.
BOOL GetClientRect(HWND hwnd, RECT* out);
BOOL ClientToScreen(HWND hwnd, POINT* p);
BOOL ScreenToClient(HWND hwnd, POINT* p);
// From the client coordinates of one window to another's (null: the
// screen); a RECT is two points.
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// The window rectangle that gives the client rectangle *r for the style,
// with a menu bar when menu is TRUE (scroll bars not counted).
BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu);
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD ex_style);

// The deepest visible window under the screen point: top-level windows
// topmost first, then their children; a disabled child counts as its
// parent, a window answering HTTRANSPARENT to WM_NCHITTEST as the one
// below it. Null when the point is over no window of this program.
HWND WindowFromPoint(POINT screen);
// The child of parent (hidden and disabled ones too) under a point in the
// parent's client coordinates; parent itself when none; null outside it.
HWND ChildWindowFromPoint(HWND parent, POINT client);

// ---- The window tree ----------------------------------------------------------

constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// Siblings in z-order (top first), the owner, the topmost child.
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetNextWindow(HWND hwnd, UINT cmd);
// A new parent for a child window (null: it becomes a window of its own,
// keeping its coordinates as screen coordinates), or a new owner for a
// top-level one. Answers the previous parent; null when either window does
// not exist or the new parent is the window or one of its descendants.
HWND SetParent(HWND child, HWND new_parent);
// The window that stands for the screen: (0, 0) to the screen size, the
// parent of no window of this layer.
HWND GetDesktopWindow();

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Top-level windows in z-order; stops when proc answers FALSE.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
// Every descendant, each child followed by its own children, in z-order.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);

namespace win {

// Where the parts of a window's non-client area are, in window coordinates
// (0, 0 is the top-left corner of its window rectangle); an absent part is
// an empty rectangle. WM_NCHITTEST, WM_NCPAINT and a display host that
// draws frames itself use it.
struct NonClientLayout {
  RECT window;   // (0, 0, width, height)
  RECT inner;    // inside the frame or border
  int frame_x = 0;
  int frame_y = 0;
  bool thick = false;  // a sizing frame
  RECT caption;  // the whole caption bar
  RECT sysmenu;  // its boxes
  RECT minbox;
  RECT maxbox;
  RECT menubar;
  RECT vscroll;
  RECT hscroll;
  RECT sizebox;  // where both scroll bars meet
  RECT client;
};
NonClientLayout GetNonClientLayout(HWND hwnd);

// The window's siblings (children of its parent, or top-level windows) in
// z-order, topmost first; the children of a window in z-order.
std::vector<HWND> ZOrderChildren(HWND parent);
std::vector<HWND> TopLevelZOrder();
// The visible, enabled window that owner owns and that is highest in the
// z-order (the modal dialog that disabled it), or null: what a click on
// the disabled owner brings up.
HWND EnabledPopup(HWND owner);
}  // namespace win
