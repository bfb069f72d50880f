// A stand-in for the suite's node security tool (pindrel.exe) in the tests
// of DRELMAX's hand-off: it writes its process id and its arguments, one a
// line, to the file $PINDREL_RECORD, joins the suite programs' path between
// programs and shows a window titled "Node Security - " and the address of
// its -n option, and runs until it is ended (WM_CLOSE or a signal). With
// "--broadcast NAME" it only broadcasts the registered message NAME to the
// suite's programs and ends.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win/ipc.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--broadcast") == 0) {
    win::RegisterProgram("PINDREL");
    return win::ipc::BroadcastRegisteredMessage(argv[2], 0, 0) >= 1 ? 0 : 1;
  }
  const char* record = std::getenv("PINDREL_RECORD");
  std::string address;
  {
    std::ofstream out(record ? record : "/dev/null", std::ios::app);
    out << getpid() << "\n";
    for (int i = 1; i < argc; ++i) {
      out << argv[i] << "\n";
      if (std::strncmp(argv[i], "-n", 2) == 0) address = argv[i] + 2;
    }
  }
  win::RegisterProgram("PINDREL");
  if (!win::ipc::Start()) return 2;
  const std::string title = "Node Security - " + address;
  HWND w = CreateWindow("STATIC", title.c_str(), WS_POPUP, 0, 0, 100, 100, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  if (!w) return 3;
  {
    std::ofstream out(record ? record : "/dev/null", std::ios::app);
    out << "shown\n";
  }
  MSG msg;
  while (GetMessage(&msg, HWND{}, 0, 0) && IsWindow(w)) {
    if (msg.message == WM_CLOSE) break;
    DispatchMessage(&msg);
  }
  win::ipc::Stop();
  return 0;
}
