// Window classes and windows: creation, the window tree, text, window and
// class words, window procedures and subclassing, FindWindow, DestroyWindow.
//
// A window is an object behind a 16-bit HWND from a handle table (a freed
// value is not handed out again soon; the values that SetWindowPos gives a
// meaning, 1, 0xFFFE and 0xFFFF, are never a window's). It has a class, a
// procedure, a parent (WS_CHILD) or owner, text, style bits, cbWndExtra bytes
// of window words, a window and a client rectangle and, for a class of this
// layer or above, a piece of class data (WindowData). Geometry, visibility
// and z-order are in wndpos.h, focus and input in input.h, painting in
// paint.h; the display host mirrors all of it and is told of each change
// (host.h). Creation sends WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, then
// WM_SIZE and WM_MOVE, and shows a WS_VISIBLE window. Destroying a window
// hides it, sends WM_DESTROY to it, then destroys each child and owned window
// completely, then sends WM_NCDESTROY: a parent's WM_DESTROY handler still
// sees its children, and every child is gone before the parent's
// WM_NCDESTROY. Its timers end, messages posted to it are dropped and focus,
// capture and activation move on. A window destroyed while its procedure
// runs is safe: the layer never keeps a window's address across a call into
// a procedure. One thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/win/windef.h"

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_CLASSDC = 0x0040;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_NOCLOSE = 0x0200;
constexpr UINT CS_SAVEBITS = 0x0800;
constexpr UINT CS_GLOBALCLASS = 0x4000;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;

// Extended window styles.
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;

constexpr int CW_USEDEFAULT = static_cast<int>(0x8000) - 0x10000;  // the 16-bit value 0x8000

// Window word indexes below 0 (0 and up index the cbWndExtra bytes).
constexpr int GWL_WNDPROC = -4;
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// Class word indexes below 0 (0 and up index the cbClsExtra bytes).
constexpr int GCL_MENUNAME = -8;
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCW_HICON = -14;
constexpr int GCW_HMODULE = -16;
constexpr int GCW_CBWNDEXTRA = -18;
constexpr int GCW_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCW_STYLE = -26;
constexpr int GCW_ATOM = -32;

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName = nullptr;
  const char* lpszClassName = nullptr;
};

// What WM_NCCREATE and WM_CREATE carry in lParam (a pointer).
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  DWORD style = 0;
  const char* lpszName = nullptr;
  const char* lpszClass = nullptr;
  DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// What the WH_CBT hook gets with HCBT_CREATEWND (wParam is the new window),
// before the window's first message.
struct CBT_CREATEWND {
  CREATESTRUCT* lpcs = nullptr;
  HWND hwndInsertAfter;
};

// ---- Classes ------------------------------------------------------------------

// The class atom; 0 for a class name that is already registered (names are
// case-insensitive), an empty name or no procedure.
ATOM RegisterClass(const WNDCLASS* wc);
// FALSE while windows of the class exist, or for an unknown class.
BOOL UnregisterClass(const char* class_name, HINSTANCE inst);
BOOL GetClassInfo(HINSTANCE inst, const char* class_name, WNDCLASS* out);
int GetClassName(HWND hwnd, char* buffer, int size);
// Class words of the window's class: the cbClsExtra bytes (0 and up) or the
// GCW_ / GCL_ values (GCL_WNDPROC as a procedure token, GCL_MENUNAME not
// readable as a number: 0). The Set forms answer the previous value and
// change the class for every window of it.
WORD GetClassWord(HWND hwnd, int index);
WORD SetClassWord(HWND hwnd, int index, WORD value);
LONG GetClassLong(HWND hwnd, int index);
LONG SetClassLong(HWND hwnd, int index, LONG value);

// ---- Windows ------------------------------------------------------------------

// Sends WM_NCCREATE (FALSE: the window gets WM_NCDESTROY and the call answers
// null) and WM_CREATE (-1: the window is destroyed and the call answers null).
// For a WS_CHILD window, menu is the child id. Null for an unknown class, a
// parent that does not exist, or a child without a parent.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* title, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU menu, HINSTANCE inst, void* param);
HWND CreateWindow(const char* class_name, const char* title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                  HMENU menu, HINSTANCE inst, void* param);
// See the top of this file. TRUE when the window existed (also when it is
// already being destroyed further up the stack).
BOOL DestroyWindow(HWND hwnd);
// TRUE from the first message of creation until WM_NCDESTROY has returned.
BOOL IsWindow(HWND hwnd);
// The parent of a child window, the owner of another one, or null.
HWND GetParent(HWND hwnd);
// TRUE when hwnd is a child (at any depth, through parents only) of parent.
BOOL IsChild(HWND parent, HWND hwnd);
// The first top-level window whose class and title match, both
// case-insensitive; a null class or title matches any. This program only.
HWND FindWindow(const char* class_name, const char* title);

// The procedure of a window of the class, for messages it does not handle:
// WM_NCCREATE answers TRUE; WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH keep
// the text; WM_CLOSE destroys the window; WM_QUERYENDSESSION answers TRUE;
// everything else answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls proc (0 when it is null).
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Through WM_SETTEXT / WM_GETTEXT, so a window procedure sees them.
BOOL SetWindowText(HWND hwnd, const char* text);
// Copies at most size - 1 characters and a NUL; answers the count copied.
int GetWindowText(HWND hwnd, char* buffer, int size);
int GetWindowTextLength(HWND hwnd);

// Window words. Indexes 0 and up address the cbWndExtra bytes (little-endian;
// a word or long that does not lie inside them gives 0 and is not written);
// below 0 the GWW_ / GWL_ values. The Set forms answer the previous value.
// GWL_WNDPROC reads and takes a 32-bit token that stands for a procedure
// (a procedure address does not fit 32 bits); win::ProcToken makes one.
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);

namespace win {

// Subclassing with typed procedures: the window's procedure, and replacing
// it (answers the previous one, null when the window does not exist).
WNDPROC GetWindowProc(HWND hwnd);
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
// The 32-bit token of a procedure (the same for the same procedure, never 0),
// and back; null for a value that is no token.
LONG ProcToken(WNDPROC proc);
WNDPROC ProcFromToken(LONG token);

// The window rectangle in its parent's client coordinates (screen
// coordinates for a window without a parent).
RECT WindowRect(HWND hwnd);
// Every top-level window, oldest first; the children of a window, oldest
// first.
std::vector<HWND> TopLevelWindows();
std::vector<HWND> ChildWindows(HWND hwnd);
std::size_t WindowCount();

// Private state of a window class implemented in code (the standard
// controls, dialogs, the spreadsheet control): one object per window, kept
// with the window and deleted when the window is freed, after WM_NCDESTROY.
class WindowData {
 public:
  virtual ~WindowData() = default;
};
// Replaces the window's data (the old object is deleted). FALSE for a
// window that does not exist.
bool SetWindowData(HWND hwnd, std::unique_ptr<WindowData> data);
WindowData* GetWindowData(HWND hwnd);
template <class T>
T* WindowDataOf(HWND hwnd) {
  return dynamic_cast<T*>(GetWindowData(hwnd));
}

// The procedure of the window's class (what a subclass falls back on).
WNDPROC ClassProc(HWND hwnd);

}  // namespace win
