// A second suite program for the cross-program tests: it starts listening,
// then either finds a window of another program by title and brings it to
// the top ("find TITLE"), or broadcasts a registered message ("broadcast
// NAME LPARAM"). Exit code 0 when it did so, 3 when the window was not found.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/ipc.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  if (!win::ipc::Start()) return 4;
  int rc = 2;
  if (std::strcmp(argv[1], "find") == 0 && argc == 3) {
    HWND h = FindWindow(nullptr, argv[2]);
    rc = h && win::ipc::IsRemoteWindow(h) && BringWindowToTop(h) ? 0 : 3;
  } else if (std::strcmp(argv[1], "broadcast") == 0 && argc == 4) {
    rc = win::ipc::BroadcastRegisteredMessage(argv[2], 0, std::atol(argv[3])) >= 1 ? 0 : 3;
  }
  win::ipc::Stop();
  return rc;
}
