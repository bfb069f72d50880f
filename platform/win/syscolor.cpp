// The system colour table.
#include "platform/win/syscolor.h"

#include <array>

#include "platform/win/gdi.h"
#include "platform/win/message.h"

namespace {

constexpr std::array<COLORREF, kSysColorCount> kStandard = {
    RGB(192, 192, 192),  // scroll bar
    RGB(192, 192, 192),  // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(255, 255, 255),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // gray text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

std::array<COLORREF, kSysColorCount>& colors() {
  static std::array<COLORREF, kSysColorCount> c = kStandard;
  return c;
}

}  // namespace

COLORREF GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  return colors()[static_cast<std::size_t>(index)];
}

BOOL SetSysColors(int n, const int* indexes, const COLORREF* values) {
  if (n < 0 || (n > 0 && (!indexes || !values))) return FALSE;
  for (int i = 0; i < n; ++i)
    if (indexes[i] >= 0 && indexes[i] < kSysColorCount) colors()[static_cast<std::size_t>(indexes[i])] = values[i];
  SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

namespace win {

HBRUSH SysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return HBRUSH{};
  struct Cached {
    COLORREF color = 0;
    HBRUSH brush;
  };
  static std::array<Cached, kSysColorCount> cache{};
  Cached& c = cache[static_cast<std::size_t>(index)];
  const COLORREF want = GetSysColor(index);
  if (!c.brush || c.color != want) {
    // The old brush may still be selected somewhere: it is left alone.
    c.brush = CreateSolidBrush(want);
    c.color = want;
  }
  return c.brush;
}

void ResetSysColors() { colors() = kStandard; }
}  // namespace win
