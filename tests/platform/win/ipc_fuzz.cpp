// libFuzzer target: the packets another program sends over the local
// socket.
//
// The input is one packet, handled as a connection's packet is, in a
// program with a few top-level windows (one of them hidden, one a child),
// and the posted messages are then dispatched. The answer is "0", "1" or a
// window handle in decimal; a handle found is a top-level window of this
// program whose title is the one asked for.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;

void MakeWindows() {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FuzzTopLevel";
  Check(RegisterClass(&wc) != 0, "the window class registers");
  const HWND a = CreateWindow("FuzzTopLevel", "Lanvigil (Switch View) - sw24-lab", WS_VISIBLE, 0, 0, 100, 100,
                              HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  CreateWindow("FuzzTopLevel", "Kestralis - 127.0.0.21", 0, 0, 0, 100, 100, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  CreateWindow("FuzzTopLevel", "child", WS_CHILD, 0, 0, 10, 10, a, HMENU{}, HINSTANCE{}, nullptr);
  win::ipc::KeepLocal("wm_TRAWLData_Live");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (MakeWindows(), true);
  (void)made;
  const corvan::fuzz::ForgetRecords forget;
  const std::string packet(reinterpret_cast<const char*>(data), size);
  const std::string answer = win::ipc::detail::HandlePacket(packet);
  Check(!answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos, "the answer is a number");
  if (!packet.empty() && packet[0] == 'F' && answer != "0") {
    const HWND h{static_cast<WORD>(std::strtoul(answer.c_str(), nullptr, 10))};
    Check(IsWindow(h) && !GetParent(h), "a window found is a top-level window");
    char title[256];
    GetWindowText(h, title, sizeof title);
    const std::size_t nl = packet.find('\n', packet.find('\n', packet.find('\n') + 1) + 1);
    Check(nl != std::string::npos && strcasecmp(title, packet.c_str() + nl + 1) == 0,
          "a window found has the title asked for");
  }
  win::PumpMessages();
  return 0;
}
