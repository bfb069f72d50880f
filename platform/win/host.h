// The host: the one seam between the platform layer and a screen.
//
// Everything the programs show or hand to the person at the desk goes through
// one abstract class, win::Host. The null host (nullhost.h) answers message
// boxes from a script and records what was asked, for tests; the display host
// lives outside this layer and is chosen by a program with SetHost. For now
// the contract is message boxes, the beep and debug output; windows, painting,
// the common dialogs and printing join it later. One thread only.
#pragma once

#include <string_view>

#include "platform/win/windef.h"

// Message box types: the buttons (low nibble), the icon, the default button
// and the modality.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;

constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr UINT MB_ICONMASK = 0x00F0;

constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;

constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_MODEMASK = 0x3000;
constexpr UINT MB_NOFOCUS = 0x8000;

// Answers of a message box (0: the box could not be shown).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace win {

class Host {
 public:
  virtual ~Host() = default;
  // Shows a modal box and answers the button chosen (an ID* value), or 0.
  virtual int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) = 0;
  // The sound of a box of this type (an MB_ICON* value, or 0xFFFFFFFF).
  virtual void MessageBeep(UINT type) = 0;
  // One piece of diagnostic text, passed on as given (callers add "\n").
  virtual void OutputDebugString(std::string_view text) = 0;
};

// Makes `host` current; null goes back to the null host. The caller keeps
// ownership and keeps the host alive while it is current.
void SetHost(Host* host);
// The current host: the null host until a program sets another.
Host& CurrentHost();

// The button a box of this type answers when nobody presses one: its default
// button (MB_DEFBUTTON2/3 when the box has that many buttons, else the first).
int DefaultButton(UINT type);

}  // namespace win

// The platform calls, routed to the current host. A null text or caption is
// taken as empty.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
void MessageBeep(UINT type);
void OutputDebugString(const char* text);
