// The frame routines of the switch program. See frameutil.h.
#include "korvel/frameutil.h"

#include "korvel/util.h"
#include "platform/afx/msgbox.h"
#include "platform/win/cursor.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace {
// Shows message boxes with the count of open boxes raised, keeps a busy flag in step with the
// cursor, and centres windows on the main frame. The flag is not a counter, so the first vEndBusy
// ends the busy state however often vBeginBusy ran.
BOOL g_busy = FALSE;
}  // namespace

int iFrameStringBox(UINT id, const char* arg, UINT type) {
  // iStringBox shows its box through korvel::ShowBox, which raises the count.
  return iStringBox(id, arg, type);
}

int iFrameMessageBox(const char* text, UINT type) {
  // Lives until the box has closed and the function returns.
  korvel::BoxCountRaiser raised;
  return AfxMessageBox(text, type);
}

void vBeginBusy() {
  g_busy = TRUE;
  SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
}

void vEndBusy() {
  g_busy = FALSE;
  SetCursor(LoadCursor(HINSTANCE{}, IDC_ARROW));
}

BOOL bIsBusy() { return g_busy; }

void vCentreOnFrame(HWND hwnd) {
  const HWND frame = hGetMainFrameWnd();
  if (!frame || !IsWindow(hwnd) || !IsWindow(frame)) return;
  RECT f{}, w{};
  GetWindowRect(frame, &f);
  GetWindowRect(hwnd, &w);
  const int cx = w.right - w.left, cy = w.bottom - w.top;
  // A frame from 100 to 900 and a window 300 wide give x = 100 + (800 - 300) / 2 = 350.
  const int x = f.left + ((f.right - f.left) - cx) / 2;
  const int y = f.top + ((f.bottom - f.top) - cy) / 2;
  SetWindowPos(hwnd, HWND{}, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
