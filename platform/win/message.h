// The message queue: post, send, peek, get, dispatch, translate, quit.
//
// One thread, one queue. Posted messages wait in FIFO order; SendMessage calls
// the window procedure at once (re-entrant: a handler may send and post on).
// PeekMessage and GetMessage first give the event loop (loop.h) a turn, so
// ready file descriptors and due timers make progress even for a caller that
// spins on a window-filtered PeekMessage. Window hooks live here too.
#pragma once

#include "platform/win/windef.h"

// ---- Window messages ------------------------------------------------------

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_QUERYOPEN = 0x0013;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_CTLCOLOR = 0x0019;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_PAINTICON = 0x0026;
constexpr UINT WM_ICONERASEBKGND = 0x0027;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_DELETEITEM = 0x002D;
constexpr UINT WM_VKEYTOITEM = 0x002E;
constexpr UINT WM_CHARTOITEM = 0x002F;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_QUERYDRAGICON = 0x0037;
constexpr UINT WM_COMPAREITEM = 0x0039;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSELAST = 0x0209;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_USER = 0x0400;

// The parameters of the 16-bit platform: WM_COMMAND carries the command or
// control id in wParam and MAKELPARAM(control window, notification code) in
// lParam (0 for a menu command, MAKELPARAM(0, 1) for an accelerator);
// WM_HSCROLL / WM_VSCROLL carry the scroll code in wParam and
// MAKELPARAM(position, scroll bar control) in lParam; WM_CTLCOLOR carries the
// device context in wParam and MAKELPARAM(control, CTLCOLOR_ kind) in lParam;
// WM_ACTIVATE carries WA_ in wParam and MAKELPARAM(other window, minimised);
// WM_MENUSELECT the item in wParam and MAKELPARAM(MF_ flags, menu);
// WM_PARENTNOTIFY the event in wParam and MAKELPARAM(child, id) (creation,
// destruction) or the point in the parent's client coordinates (buttons).
// Mouse messages carry MK_ keys in wParam and the point as MAKELPARAM(x, y)
// (client coordinates; screen coordinates for the WM_NC ones, whose wParam
// is the hit-test code).

// WM_CTLCOLOR kinds (HIWORD of lParam).
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// Virtual keys that TranslateMessage turns into characters by itself.
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Every top-level window of the program (PostMessage, SendMessage). The
// handle tables never give this value to a window.
constexpr HWND HWND_BROADCAST{0xFFFF};

struct MSG {
  HWND hwnd;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // GetTickCount() when posted
  POINT pt;
};

// Posts to the window's queue; a null window posts a thread message (one that
// DispatchMessage hands to nobody). FALSE for a window that does not exist.
// HWND_BROADCAST posts one copy to every top-level window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure now and answers its result; 0 for a window that
// does not exist. HWND_BROADCAST sends to every top-level window and answers 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Gives the event loop one non-blocking turn, then looks for the first queued
// message that passes the filter: hwnd (null: any, thread messages too) and
// the range min..max (0, 0: all). Input waiting in the queue is routed to its
// window when the look reaches it (input.h). When no queued message passes,
// a window that needs painting gives WM_PAINT (paint.h); WM_QUIT comes only
// after that and when hwnd is null. PM_REMOVE takes the message out of the
// queue.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags);
// Waits for a message that passes the filter (see PeekMessage) and removes it.
// Answers 0 for WM_QUIT, -1 for a filter window that does not exist or when
// nothing could ever arrive (no watched descriptor, no timer that can expire
// and no outside loop driving ours), else a positive value.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);
// Waits until a message is queued (or nothing could ever arrive; see
// GetMessage). FALSE in the second case.
BOOL WaitMessage();
// Hands the message to its window's procedure and answers the result; 0 for a
// thread message or a window that is gone.
LRESULT DispatchMessage(const MSG* msg);
// Posts WM_CHAR (WM_SYSCHAR) for a key press that gives a character. TRUE for
// any key press or release. The display host may install a better
// translation (win::SetKeyTranslator).
BOOL TranslateMessage(const MSG* msg);
// The next GetMessage that finds no other message answers WM_QUIT with this
// code in wParam.
void PostQuitMessage(int exit_code);

// ---- Window hooks -------------------------------------------------------------

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_MSGFILTER = -1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_CBT = 5;
constexpr int WH_SYSMSGFILTER = 6;

constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;
constexpr int HCBT_CREATEWND = 3;
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MENU = 2;

// The one task of the program.
HTASK GetCurrentTask();
// The platform's version: major version in the low byte, minor in the high
// byte of the low word (3.10: 0x0A03), DOS version in the high word.
DWORD GetVersion();
// Puts the procedure at the head of the chain of its kind. Null for a kind
// this layer does not know (WH_MSGFILTER, WH_SYSMSGFILTER, WH_KEYBOARD, WH_CBT
// are called; the others are kept and never called) or a null procedure.
HHOOK SetWindowsHookEx(int id_hook, HOOKPROC proc, HINSTANCE inst, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook after `hook` in its chain; 0 at the end of the chain or when
// `hook` is no longer installed.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Runs the message-filter hooks (system ones first) for a modal loop; TRUE
// when one of them processed the message.
BOOL CallMsgFilter(MSG* msg, int code);
// The hook calls of the platform's version 3.0: install at the head of the
// chain and answer the procedure that was there (null: none); remove by
// procedure; pass a call on to the procedure SetWindowsHook answered.
HOOKPROC SetWindowsHook(int id_hook, HOOKPROC proc);
BOOL UnhookWindowsHook(int id_hook, HOOKPROC proc);
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next);

// Keyboard hooks: GetMessage and PeekMessage pass each key press and release
// they return (wParam the key, lParam the key data; HC_NOREMOVE when it stays
// queued) to the WH_KEYBOARD chain; a nonzero answer throws the message away.

namespace win {

// Runs the chain of one kind from its head; 0 when it is empty.
LRESULT CallHookChain(int id_hook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int id_hook);

// The character a key press gives (wParam, lParam of WM_KEYDOWN), or -1. The
// default knows digits, letters (lower case), space, tab, return, backspace
// and escape; the display host, which knows the shift state, replaces it.
using KeyTranslator = int (*)(WPARAM key, LPARAM data);
void SetKeyTranslator(KeyTranslator translator);

// Messages waiting in the queue (tests, and the outside loop's "is there work").
std::size_t QueuedMessageCount();
// TRUE while PostQuitMessage's WM_QUIT has not been taken; the code goes to
// *exit_code when given.
bool QuitPending(int* exit_code = nullptr);

namespace detail {

// For the event loop and the window module only.
BOOL PostTimerMessage(HWND hwnd, UINT id, std::uint64_t serial);
void DropTimerMessage(std::uint64_t serial);
void DropWindowMessages(HWND hwnd);
// Queues input (input.cpp), routed to a window when the queue reaches it; a
// mouse move replaces one still waiting at the end of the queue.
struct RawInput;
void PostRawInput(const RawInput& in);
// Takes a message as PeekMessage does, without the loop turn; WM_QUIT only
// when with_quit. When no posted message passes the filter, a window that
// needs painting gives a WM_PAINT (it stays due until painted).
bool TakeMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags, bool with_quit);

}  // namespace detail
}  // namespace win
