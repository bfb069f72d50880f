// The transport libraries as the SNMP translator calls them.
//
// The translator loads its transports by name ("SERLINK.DLL", "TPWIN.DLL",
// "TPALT.DLL", "TPNIP.DLL", "TPNIPX.DLL") and looks each entry up by name
// with win::GetProc and the function types below; a module registered under
// one of these names must export its entries with exactly these types. After
// a stack has started it posts its arrival message to the translator window
// whenever a datagram waits; the translator then reads one datagram per
// message. Results: negative means "did not start", "not sent" or "nothing
// read". Our implementations: suite/tpudp.cpp (the three IP stacks over UDP),
// suite/tpnipx.cpp (IPX, which Linux lacks), suite/serlink.cpp.
#pragma once

#include "include/corvan.h"
#include "platform/win/windef.h"

namespace transport {

// The library file names.
inline constexpr const char* kSerLink = "SERLINK.DLL";
inline constexpr const char* kWinSock = "TPWIN.DLL";
inline constexpr const char* kNetManage = "TPALT.DLL";
inline constexpr const char* kNovellIp = "TPNIP.DLL";
inline constexpr const char* kIpx = "TPNIPX.DLL";

// The arrival messages the stacks post to the translator window (no
// parameters). The WinSock stack posts the registered message of this name.
inline constexpr const char* kWsPacketReceivedName = "WM_XLTR_WS_PKTRCVD";
inline constexpr UINT kPacketReceived = 0x0400 + 80;  // NetManage stack
inline constexpr UINT kIpReceived = 0x0400 + 81;      // Novell IP stack
inline constexpr UINT kIpxReceived = 0x0400 + 83;     // IPX
// The IP stacks hand the datagrams that sends accepted during one turn of
// the event loop to the system together, at the end of the turn. One that
// the system then refuses is told to the sending window with this message:
// lParam = the send tag (the request-id); the send counts as refused.
inline constexpr UINT kSendRefused = 0x0400 + 84;

// Read modes: 1 requests and responses, 2 the trap port.
inline constexpr int kModeRequest = 1;
inline constexpr int kModeTrap = 2;

// The size of the buffer every read fills.
inline constexpr int kReadBuffer = 2048;

// Trap-ready bits, handed back to the stop entries.
inline constexpr int kTrapBitIp = 1;     // WinSock or NetManage
inline constexpr int kTrapBitIpx = 2;
inline constexpr int kTrapBitNovell = 4;

}  // namespace transport

// ---- Entry types -------------------------------------------------------------

// SERLINK.DLL: bIsOutOfBand, async_writeto, vCancelAsyncSendReq.
using IsOutOfBandFn = BOOL(const NETADDR* dest);
using AsyncWriteToFn = int(HWND hwnd, DWORD tag, const BYTE* data, int len);

// Every stack: its start (traps flag, translator window) and stop (its
// trap-ready bit, 0 when traps were off) entries, and the cancel of a send
// (window, send tag).
using StackInitFn = int(int traps, HWND hwnd);
using StackDeInitFn = void(int trap_bit);
using CancelSendFn = void(HWND hwnd, DWORD tag);

// The IP stacks: send to a 4-byte IPv4 body (network order) on the agent
// port; iReadWinSockData / iReadTpaltData (window, mode, buffer, size) and
// iRecvNovellIPData (window, 0, mode, buffer, size, 0) answer the byte count.
using IpSendFn = int(HWND hwnd, DWORD tag, const BYTE* data, int len, const BYTE* ip4);
using IpReadFn = int(HWND hwnd, int mode, BYTE* buf, int size);
using NovellRecvFn = int(HWND hwnd, int zero, int mode, BYTE* buf, int size, DWORD zero2);

// IPX: send to a 10-byte body; receive into a kReadBuffer-byte buffer and
// the 10-byte source body.
using IpxSendFn = int(HWND hwnd, DWORD tag, const BYTE* ipx10, const BYTE* data, int len);
using IpxRecvFn = int(HWND hwnd, int mode, BYTE* buf, BYTE* src10);

// ---- Registration ---------------------------------------------------------------

namespace suite {

// "TPWIN.DLL", "TPALT.DLL" and "TPNIP.DLL" (suite/tpudp.cpp).
void RegisterTpUdpModules();
// "TPNIPX.DLL" (suite/tpnipx.cpp).
void RegisterTpNipxModule();
// "SERLINK.DLL" (suite/serlink.cpp).
void RegisterSerLinkModule();
// The serial link reads its corvan.ini setting ("OutOfBand") again at its
// next call; otherwise it looks for a change at most once a second.
void SerLinkSettingsChanged();

}  // namespace suite
