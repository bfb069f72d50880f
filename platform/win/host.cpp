// The current host and the platform calls that go through it.
#include "platform/win/host.h"

#include <iterator>

#include "platform/win/nullhost.h"

namespace win {

namespace {
Host* g_host = nullptr;
}

void SetHost(Host* host) { g_host = host; }

Host& CurrentHost() { return g_host ? *g_host : TheNullHost(); }

int DefaultButton(UINT type) {
  // The buttons of each box type, left to right.
  static constexpr int kButtons[][3] = {
      {IDOK, 0, 0},                     // MB_OK
      {IDOK, IDCANCEL, 0},              // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},     // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},          // MB_YESNOCANCEL
      {IDYES, IDNO, 0},                 // MB_YESNO
      {IDRETRY, IDCANCEL, 0},           // MB_RETRYCANCEL
  };
  UINT kind = type & MB_TYPEMASK;
  if (kind >= std::size(kButtons)) kind = MB_OK;
  UINT which = (type & MB_DEFMASK) >> 8;  // 0, 1 or 2
  if (which > 2 || kButtons[kind][which] == 0) which = 0;
  return kButtons[kind][which];
}

}  // namespace win

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  return win::CurrentHost().MessageBox(owner, text ? text : "", caption ? caption : "", type);
}

void MessageBeep(UINT type) { win::CurrentHost().MessageBeep(type); }

void OutputDebugString(const char* text) { win::CurrentHost().OutputDebugString(text ? text : ""); }
