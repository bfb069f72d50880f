// A stand-in IP stack for the translator's tests and fuzz targets,
// registered under a transport's name with that transport's entry names: it
// keeps what is sent and hands out queued datagrams. Hooks let a test act
// inside a transport call (as a stack that yields would). Header-only,
// without GoogleTest.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "include/transport.h"
#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace xltrtest {

using Bytes = std::vector<BYTE>;

struct FakeStack {
  int init_result = 0;
  int init_calls = 0;
  int send_result = 0;
  int deinit_calls = 0;
  int last_deinit_bit = -1;
  int cancels = 0;
  HWND hwnd;
  std::vector<Bytes> sent;
  std::vector<DWORD> tags;
  std::deque<Bytes> inbox;
  std::function<void()> on_send, on_cancel;
};

inline FakeStack& Fake() {
  static FakeStack f;
  return f;
}

inline int FakeInit(int, HWND h) {
  ++Fake().init_calls;
  Fake().hwnd = h;
  return Fake().init_result;
}
inline void FakeDeInit(int bit) {
  ++Fake().deinit_calls;
  Fake().last_deinit_bit = bit;
}
inline int FakeSend(HWND, DWORD tag, const BYTE* data, int len, const BYTE*) {
  Fake().sent.emplace_back(data, data + len);
  Fake().tags.push_back(tag);
  if (Fake().on_send) Fake().on_send();
  return Fake().send_result;
}
inline int FakeRead(HWND, int mode, BYTE* buf, int size) {
  if (mode != transport::kModeRequest || Fake().inbox.empty()) return -1;
  Bytes b = std::move(Fake().inbox.front());
  Fake().inbox.pop_front();
  const int n = static_cast<int>(std::min<std::size_t>(b.size(), static_cast<std::size_t>(size)));
  if (n > 0) std::memcpy(buf, b.data(), static_cast<std::size_t>(n));
  return n;
}
inline void FakeCancel(HWND, DWORD) {
  ++Fake().cancels;
  if (Fake().on_cancel) Fake().on_cancel();
}

// Replaces "TPWIN.DLL" (or "TPALT.DLL") with the stand-in.
inline void RegisterFakeStack(const char* module = transport::kWinSock) {
  using win::Export;
  Fake() = FakeStack{};
  const bool winsock = std::string(module) == transport::kWinSock;
  win::RegisterModule(module, {
                                  Export(winsock ? "iInitWinSockDll" : "iInitTpaltDLL", static_cast<StackInitFn*>(FakeInit)),
                                  Export(winsock ? "vDeInitWinSockDll" : "vDeInitTpaltDLL",
                                         static_cast<StackDeInitFn*>(FakeDeInit)),
                                  Export(winsock ? "iSendWinSockData" : "iSendTpaltData", static_cast<IpSendFn*>(FakeSend)),
                                  Export(winsock ? "iReadWinSockData" : "iReadTpaltData", static_cast<IpReadFn*>(FakeRead)),
                                  Export(winsock ? "vCancelWSSendReq" : "vCancelNMIPSendReq",
                                         static_cast<CancelSendFn*>(FakeCancel)),
                              });
}

}  // namespace xltrtest
