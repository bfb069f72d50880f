// Keyboard and mouse: the focus, the capture, the active window, enabled
// state, key state, the caret, and input coming in from a display host.
//
// Input arrives as calls (MouseInput, KeyInput, CharInput) from the display
// host or a test, and leaves as posted messages, the way the platform routes
// it: a mouse message goes to the window that holds the capture, else to the
// window under the point (WM_NCHITTEST decides between the client message
// and the WM_NC one; WM_SETCURSOR and, on a button press in an inactive
// window, WM_MOUSEACTIVATE are sent first; a double click needs CS_DBLCLKS);
// a key goes to the focus window (to the active window as WM_SYSKEY* when no
// window has the focus, and as WM_SYSKEY* while Alt is held). GetKeyState
// answers the state as of the last key or button message taken from the
// queue; GetAsyncKeyState the state now. Focus and activation follow the
// platform's rules: focusing a window of an inactive top-level window
// activates that one first; activation brings a window to the top and its
// default handling gives it the focus; hiding, disabling or destroying a
// window moves the focus, capture and activation off it. One thread only.
#pragma once

#include "platform/win/message.h"
#include "platform/win/windef.h"

// ---- Virtual keys (those TranslateMessage knows are in message.h) -------------

constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SELECT = 0x29;
constexpr UINT VK_PRINT = 0x2A;
constexpr UINT VK_EXECUTE = 0x2B;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
// The punctuation keys of a US keyboard.
constexpr UINT VK_OEM_1 = 0xBA;       // ;:
constexpr UINT VK_OEM_PLUS = 0xBB;    // =+
constexpr UINT VK_OEM_COMMA = 0xBC;   // ,<
constexpr UINT VK_OEM_MINUS = 0xBD;   // -_
constexpr UINT VK_OEM_PERIOD = 0xBE;  // .>
constexpr UINT VK_OEM_2 = 0xBF;       // /?
constexpr UINT VK_OEM_3 = 0xC0;       // `~
constexpr UINT VK_OEM_4 = 0xDB;       // [{
constexpr UINT VK_OEM_5 = 0xDC;       // \|
constexpr UINT VK_OEM_6 = 0xDD;       // ]}
constexpr UINT VK_OEM_7 = 0xDE;       // '"

// Mouse message wParam keys.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// WM_NCHITTEST answers.
constexpr int HTERROR = -2;
constexpr int HTTRANSPARENT = -1;
constexpr int HTNOWHERE = 0;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;
constexpr int HTSYSMENU = 3;
constexpr int HTGROWBOX = 4;
constexpr int HTSIZE = HTGROWBOX;
constexpr int HTMENU = 5;
constexpr int HTHSCROLL = 6;
constexpr int HTVSCROLL = 7;
constexpr int HTMINBUTTON = 8;
constexpr int HTREDUCE = HTMINBUTTON;
constexpr int HTMAXBUTTON = 9;
constexpr int HTZOOM = HTMAXBUTTON;
constexpr int HTLEFT = 10;
constexpr int HTRIGHT = 11;
constexpr int HTTOP = 12;
constexpr int HTTOPLEFT = 13;
constexpr int HTTOPRIGHT = 14;
constexpr int HTBOTTOM = 15;
constexpr int HTBOTTOMLEFT = 16;
constexpr int HTBOTTOMRIGHT = 17;
constexpr int HTBORDER = 18;

// WM_ACTIVATE wParam.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// ---- Focus, activation, capture, enabled state --------------------------------

// Answers the previous focus window (null when the window does not exist).
// Null takes the focus away from every window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// For a child window, its top-level window. Answers the previously active
// window. Null deactivates.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
// Every mouse message goes to the capture window until ReleaseCapture.
HWND SetCapture(HWND hwnd);
void ReleaseCapture();
HWND GetCapture();
// Answers whether the window was disabled before. Disabling sends
// WM_CANCELMODE first, then WM_ENABLE.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// ---- Key and mouse state ------------------------------------------------------------

// Bit 15 set: the key is down; bit 0: it is toggled (Caps Lock and the like
// count presses). As of the last key or button message taken from the queue.
short GetKeyState(int vk);
// The key now; bit 0: it was pressed since the last call.
short GetAsyncKeyState(int vk);
void GetKeyboardState(BYTE* keys256);
void SetKeyboardState(const BYTE* keys256);
// The mouse position in screen coordinates (where the last mouse input was).
BOOL GetCursorPos(POINT* p);
void SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
void SetDoubleClickTime(UINT ms);
// The cursor position and time of the last message taken from the queue.
DWORD GetMessagePos();
LONG GetMessageTime();

// ---- The caret --------------------------------------------------------------------------
//
// One caret for the program: owned by a window, created hidden; ShowCaret
// and HideCaret count (it shows when the count comes back to 0). BeginPaint
// hides it and EndPaint shows it again. The host draws it.

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int cx, int cy);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* p);
UINT GetCaretBlinkTime();
void SetCaretBlinkTime(UINT ms);

namespace win {

struct CaretState {
  HWND hwnd;       // null: no caret
  POINT pos;       // client coordinates of hwnd
  int cx = 0;
  int cy = 0;
  bool visible = false;
};
CaretState Caret();

// ---- Input from the display host or a test --------------------------------------------

// A mouse event at a screen point: WM_MOUSEMOVE, or WM_LBUTTONDOWN / UP and
// the R and M ones (the layer turns a second press into WM_*BUTTONDBLCLK).
void MouseInput(UINT message, POINT screen);
// A key pressed or released (repeat: the count of a held key).
void KeyInput(UINT vk, bool down, int repeat = 1);
// A character typed, posted as WM_CHAR to the focus window (for a host
// that translates keys itself).
void CharInput(UINT ch);
// The key is down now (GetAsyncKeyState without the side effect).
bool KeyIsDown(UINT vk);
// What the host knows of the modifier keys held now. Their presses and
// releases can go elsewhere (a menu of the host that held the keyboard
// hears the Alt of Alt+F let go): a modifier the layer holds and the host
// says is up is released here, and one it says is down is pressed, each
// as KeyInput does, so that the next key is not read as Alt+key.
void SyncModifierKeys(bool shift, bool ctrl, bool alt);
// Another program took the keyboard (the host saw its own windows go
// inactive): a mode that holds the mouse ends (WM_CANCELMODE to the capture
// window: a tool-tip's tracking, a dropped list) and the active window goes
// inactive (WM_ACTIVATE, WM_ACTIVATEAPP), as on the platform.
void ProgramDeactivated();
// Forgets every key and button state, the double-click memory, the focus,
// capture and active window (tests).
void ResetInput();

}  // namespace win

namespace win::detail {

// Input waits in the message queue as it came in and is routed when the
// queue reaches it, so that keys typed after a Tab go to the control the
// Tab moved the focus to, and a release after a press goes to the window
// the press gave the capture.
enum class RawKind : BYTE { kNone, kMouse, kKey, kChar };
struct RawInput {
  RawKind kind = RawKind::kNone;
  UINT message = 0;  // mouse: WM_MOUSEMOVE, WM_*BUTTON*; key: WM_KEYDOWN / WM_KEYUP
  POINT pt;          // screen
  WPARAM wParam = 0;  // mouse: MK_ keys then; key: the virtual key; char: the character
  LPARAM lParam = 0;  // key: the key data
  bool sys = false;   // key: Alt held (without Ctrl), or F10
  DWORD time = 0;
};
// The message the input becomes now (false: it goes nowhere). Called by
// the message queue when it reaches the input.
bool RouteInput(const RawInput& in, MSG* out);
// The message queue calls this for every key and mouse message it hands
// out with PM_REMOVE: GetKeyState and GetMessagePos follow them.
void InputTaken(const MSG& msg);

}  // namespace win::detail
