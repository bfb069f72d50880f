// Basic types of the desktop platform layer.
//
// The programs were written for a 16-bit platform: handles are 16-bit values
// (blocks store them in two bytes), words are 16 bits, longs 32. Message
// parameters are wide enough to carry a pointer inside one process, because
// the programs pass far pointers in lParam; anything that crosses a block
// boundary is packed explicitly (MAKELPARAM, the little-endian accessors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>  // std::hash, specialised below

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = WORD;
using COLORREF = DWORD;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr WORD LOWORD(std::uintmax_t v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(std::uintmax_t v) { return static_cast<WORD>((v >> 16) & 0xFFFFu); }
constexpr BYTE LOBYTE(std::uintmax_t v) { return static_cast<BYTE>(v & 0xFFu); }
constexpr BYTE HIBYTE(std::uintmax_t v) { return static_cast<BYTE>((v >> 8) & 0xFFu); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return static_cast<LPARAM>(MAKELONG(lo, hi)); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFFu); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFFu); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFFu); }

// A 16-bit handle of one kind. Kinds do not mix: an HWND is not an HGLOBAL.
// The value 0 is the null handle; raw() is what a block stores.
template <class Kind>
struct Handle16 {
  WORD value = 0;
  constexpr Handle16() = default;
  constexpr Handle16(std::nullptr_t) {}
  constexpr explicit Handle16(WORD v) : value(v) {}
  constexpr WORD raw() const { return value; }
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(Handle16, Handle16) = default;
  friend constexpr auto operator<=>(Handle16, Handle16) = default;
  friend constexpr bool operator==(Handle16 h, std::nullptr_t) { return h.value == 0; }
};

using HWND = Handle16<struct HwndKind>;
using HGLOBAL = Handle16<struct HglobalKind>;
using HINSTANCE = Handle16<struct HinstanceKind>;
using HMODULE = HINSTANCE;
using HMENU = Handle16<struct HmenuKind>;
using HACCEL = Handle16<struct HaccelKind>;
using HICON = Handle16<struct HiconKind>;
using HCURSOR = Handle16<struct HcursorKind>;
using HDC = Handle16<struct HdcKind>;
using HGDIOBJ = Handle16<struct HgdiobjKind>;
using HPEN = Handle16<struct HpenKind>;
using HBRUSH = Handle16<struct HbrushKind>;
using HFONT = Handle16<struct HfontKind>;
using HBITMAP = Handle16<struct HbitmapKind>;
using HRGN = Handle16<struct HrgnKind>;
using HHOOK = Handle16<struct HhookKind>;

template <class Kind>
struct std::hash<Handle16<Kind>> {
  std::size_t operator()(Handle16<Kind> h) const noexcept { return h.value; }
};

// ---- Added for the message queue and the windows --------------------------

using HTASK = Handle16<struct HtaskKind>;

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

// A timer procedure (the timer service's callers pass null).
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);
