// The SNMP translator: request blocks in, SNMPv1 datagrams out, and the
// answers, errors and time-outs back as blocks posted to their owners.
//
// One translator per program (a singleton): iXltrInit starts it (a hidden
// window titled "SNMP Translator", the service template library, the
// transports that corvan.ini [Velquist] names, the 400 ms tick on timer 1000
// of the timer service), iXltrSubmit hands it a request block (XLTRREQ,
// snmp/xltrreq.h), and the block comes back as WM_XLTR_REPLY (lParam = the
// block's current handle, which may differ from the one submitted) to the
// block's hwndReply, with its status byte set. iXltrDestroy shuts it down;
// outstanding requests are then dropped without a reply. Everything runs on
// the program's one thread, through the translator window's procedure.
// Table walks (request types 4 to 7) fill a block row by row with get-next
// steps (xltrwalk.cpp). With traps on, an arriving Trap message becomes a
// block posted to the trap window (WM_XLTR_TRAP); a send-trap request (type
// 8) is sent once and answered with WM_XLTR_TRAPSENT (xltrtrap.cpp; the
// layouts in snmp/xltrtrap.h).
// The agent server (CAgentSrv) is the programs' way in.
#pragma once

#include <cstddef>

#include "platform/win/message.h"
#include "platform/win/windef.h"

// ---- Messages -------------------------------------------------------------------

// Posted by the translator.
constexpr UINT WM_XLTR_REPLY = WM_USER + 1;      // to hwndReply; lParam low word: the block
constexpr UINT WM_XLTR_TRAP = WM_USER + 22;      // to the trap window; lParam low word: a trap block
constexpr UINT WM_XLTR_TRAPSENT = WM_USER + 33;  // to hwndReply after a send-trap request
// Handled by the translator window.
constexpr UINT WM_XLTR_REQUEST = WM_USER + 19;   // lParam low word: the block (iXltrSubmit posts it)
constexpr UINT WM_XLTR_PKTRCVD = WM_USER + 80;   // a transport: read an IP datagram
constexpr UINT WM_XLTR_IPRCVD = WM_USER + 81;    // a transport: read an IP datagram
constexpr UINT WM_XLTR_IPXRCVD = WM_USER + 83;   // a transport: read an IPX datagram
constexpr UINT WM_XLTR_SENDREFUSED = WM_USER + 84;  // a transport: the datagram of send tag lParam was refused
constexpr UINT WM_XLTR_PKTDATA = 0x8152;         // wParam: length; lParam low word: a block holding a datagram
// The WinSock stack's arrival message is registered under this name.
constexpr const char* kXltrWsPktRcvdName = "WM_XLTR_WS_PKTRCVD";

// The translator's timer (timer service id, period).
constexpr UINT kXltrTimerId = 1000;
constexpr UINT kXltrTickMs = 400;
// The window's title.
constexpr const char* kXltrTitle = "SNMP Translator";

// ---- Entry functions -------------------------------------------------------------

// Starts the translator: instance, trap window, window class name (at most
// 79 characters are used), the service template library's name (null:
// "RONDEL.DLL"), traps (on only when exactly 1), a reserved word, the window
// out, the trap table. 0 with the window in *hwnd_out, or a negative result:
// -1, or the template library's own negative start result. A start that
// fails shows its boxes (caption "SNMP Translator"), then releases
// everything it opened, window and class included. -1 at once while a
// translator is running.
int iXltrInit(HINSTANCE instance, HWND trap_window, const char* class_name, const char* template_library, int traps,
              WORD reserved, HWND* hwnd_out, HGLOBAL trap_table);
// Destroys the translator window (the shut-down runs in its WM_DESTROY) and
// unregisters its class. 0, also when no translator runs.
int iXltrDestroy();
// Hands a block to the translator: posts WM_XLTR_REQUEST when the block locks
// and its wKind is 1. 0 when posted; -1 (nothing posted) for a block that
// does not lock, is too small for its header, has another wKind, or when no
// translator runs.
int iXltrSubmit(HGLOBAL block);

namespace xltr {

// What the translator counts and holds, for diagnostics and tests.
struct Counters {
  bool running = false;
  HWND hwnd;
  WORD busy = 0;          // 0 idle, 1 request, 2 tick, 3 arrival
  WORD refused = 0;       // messages that found the translator busy
  WORD trap_ready = 0;    // trap-ready bits
  DWORD unmatched = 0;    // responses that matched no request
  DWORD other_pdus = 0;   // messages that were neither a response nor a trap
  DWORD traps = 0;        // Trap messages received (with traps off, dropped)
  WORD net_default = 0;   // default time-outs in ticks
  WORD async_default = 0;
  std::size_t outstanding = 0;  // slots in use
  bool serial_loaded = false;
  bool winsock_up = false, netmanage_up = false, novell_up = false, ipx_up = false;
};
Counters GetCounters();

}  // namespace xltr
