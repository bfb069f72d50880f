// The host: the one seam between the platform layer and a screen.
//
// Everything the programs show or hand to the person at the desk goes through
// one abstract class, win::Host. The null host (nullhost.h) answers message
// boxes from a script and records what was asked, for tests; the display host
// lives outside this layer and is chosen by a program with SetHost. The
// contract: message boxes, the beep, debug output, the clipboard, pop-up
// menus, and notes of what changed in the window model. The model in
// platform/win is the truth (rectangles, style, visibility, text, z-order,
// focus, control state, menus); the notes only say what to look at again,
// and every hook has a default that does nothing, so the null host ignores
// them. Input comes back the other way, as the calls of input.h. The common
// dialogs and printing join the contract later. One thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Painting and printing (gdi.h, surface.h).
class Surface;
struct BitmapBits;
struct PrinterInfo;

// What a file dialog asks: open or save, its owner and title, the filter
// as pairs "description|patterns|" ("Tab Files (*.TAB)|*.TAB|"), the
// initial file name and the default extension (without its dot).
struct FileDialogRequest {
  bool save = false;
  HWND owner;
  std::string title;
  std::string filter;
  std::string initial;
  std::string default_ext;
  // Save: ask before an existing file is chosen (OFN_OVERWRITEPROMPT).
  bool overwrite_prompt = false;
};
struct PrintJobInfo;

// What changed in a window (Host::WindowChanged), as bits.
enum WindowChange : UINT {
  kChangeGeometry = 0x0001,  // the window or client rectangle
  kChangeStyle = 0x0002,     // style or extended style bits
  kChangeVisible = 0x0004,   // WS_VISIBLE, or minimised / maximised
  kChangeEnabled = 0x0008,
  kChangeText = 0x0010,
  kChangeZOrder = 0x0020,
  kChangeFocus = 0x0040,     // the window got or lost the focus
  kChangeActive = 0x0080,    // the window became active or inactive
  kChangeState = 0x0100,     // control state: check, items, selection, edit text
  kChangeMenu = 0x0200,      // the window's menu bar (SetMenu, DrawMenuBar)
  kChangeFont = 0x0400,      // WM_SETFONT
  kChangeParent = 0x0800,    // SetParent, or a new owner
  kChangePaint = 0x1000,     // the update region grew: a WM_PAINT will come
  kChangeCapture = 0x2000,   // the window got or lost the mouse capture
  kChangeCaret = 0x4000,     // the caret of the window moved, showed or hid
  kChangeScroll = 0x8000,    // a scroll bar's range, position or visibility
};

class Host {
 public:
  virtual ~Host() = default;
  // Shows a modal box and answers the button chosen (an ID* value), or 0.
  virtual int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) = 0;
  // The sound of a box of this type (an MB_ICON* value, or 0xFFFFFFFF).
  virtual void MessageBeep(UINT type) = 0;
  // One piece of diagnostic text, passed on as given (callers add "\n").
  virtual void OutputDebugString(std::string_view text) = 0;

  // ---- The window model (defaults: nothing) ----
  // A window exists (after its WM_CREATE succeeded) / is being freed (after
  // its WM_NCDESTROY; the handle is no longer valid for calls).
  virtual void WindowCreated(HWND) {}
  virtual void WindowDestroyed(HWND) {}
  // Something of the window changed: a set of WindowChange bits.
  virtual void WindowChanged(HWND, UINT /*what*/) {}
  // An item of the menu was added, removed or changed (text, check, gray).
  virtual void MenuChanged(HMENU) {}
  // SetCursor chose another cursor (null: none shown).
  virtual void CursorChanged(HCURSOR) {}

  // ---- Interaction the platform asks for ----
  // Shows a pop-up menu at a screen point for owner and answers the id of
  // the item the person chose, or 0 when none was chosen. The platform has
  // already sent WM_INITMENUPOPUP, and posts the command itself.
  virtual UINT TrackPopupMenu(HMENU /*menu*/, UINT /*flags*/, POINT /*screen*/, HWND /*owner*/) { return 0; }
  // A modal loop (DialogBox) found no message waiting, after WM_ENTERIDLE
  // went to the owner; a host without its own events may drive the dialog
  // here (the null host runs a test's script).
  virtual void ModalLoopIdle(HWND /*dialog*/) {}
  // The clipboard's text (edit controls cut, copy and paste through it).
  virtual void SetClipboardText(std::string_view text) { clipboard_ = std::string(text); }
  virtual std::string GetClipboardText() { return clipboard_; }


  // ---- Painting and printing (the defaults live with the GDI, dc.cpp,
  // bitmap.cpp and print.cpp: recording surfaces for the null host) ----
  // The surface one DC of the window draws on, in the window's coordinates
  // (0, 0 is the top-left corner of its window rectangle); it lives as long
  // as the DC (ReleaseDC, EndPaint). A null hwnd is the screen (GetDC(null),
  // CreateDC("DISPLAY")). Default: a recording kept per window
  // (win::WindowRecording, win::ScreenRecording).
  virtual std::unique_ptr<Surface> SurfaceForWindow(HWND hwnd);
  // What paints the bitmap's pixels while it is selected into a memory DC
  // (the bitmap outlives it): text, lines, fills and blits as the host's
  // windows show them. The DC records every call beside it
  // (win::BitmapRecording). Default: a small software painter.
  virtual std::unique_ptr<Surface> SurfaceForBitmap(BitmapBits& bits);
  // The printers there are, the default first. Default: two recording
  // printers at 300 dpi, "Null Printer (Letter)" and "Null Printer (A4)".
  virtual std::vector<PrinterInfo> Printers();
  // A job starts on the printer (StartDoc): the surface its pages go to, or
  // null when it cannot start. Default: a recording (win::PrintedDocuments).
  virtual std::unique_ptr<Surface> StartPrintJob(const PrinterInfo& printer, const PrintJobInfo& job);

  // ---- Common dialogs (commdlg.h) ----
  // A file dialog: the path the person chose, or none when they cancel.
  // The default (and the null host's, without a script) cancels.
  virtual std::optional<std::string> AskFileName(const FileDialogRequest& request);
  // The print dialog: the printer chosen, or none when the person cancels.
  // The default chooses the first of Printers() without asking.
  virtual std::optional<PrinterInfo> AskPrinter(HWND owner);
 private:
  std::string clipboard_;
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
