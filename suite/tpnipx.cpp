// "TPNIPX.DLL", the IPX transport. Linux has no IPX, so the stack never
// starts: iInitializeIPX answers -1 (the translator then shows its IPX box
// and goes on without IPX), and the other entries, which the translator only
// calls on a started stack, refuse.
#include "include/transport.h"
#include "platform/win/host.h"
#include "platform/win/module.h"

namespace {

int InitializeIpx(int /*traps*/, HWND /*hwnd*/) {
  OutputDebugString("TPNIPX: this system has no IPX; the stack cannot start\n");
  return -1;
}
void DeinitIpx(int /*trap_bit*/) {}
int SendIpx(HWND, DWORD, const BYTE*, const BYTE*, int) { return -1; }
int RecvIpx(HWND, int, BYTE*, BYTE*) { return -1; }
void CancelIpx(HWND, DWORD) {}

}  // namespace

namespace suite {

void RegisterTpNipxModule() {
  using win::Export;
  win::RegisterModule(transport::kIpx, {
                                           Export("iInitializeIPX", static_cast<StackInitFn*>(InitializeIpx)),
                                           Export("vDeinitIPX", static_cast<StackDeInitFn*>(DeinitIpx)),
                                           Export("iSendIPXData", static_cast<IpxSendFn*>(SendIpx)),
                                           Export("iRecvIPXData", static_cast<IpxRecvFn*>(RecvIpx)),
                                           Export("vCancelIPXSendReq", static_cast<CancelSendFn*>(CancelIpx)),
                                       });
}

}  // namespace suite
