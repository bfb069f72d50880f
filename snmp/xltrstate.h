// The translator's state record and the routines its three modules share.
//
// Internal to the translator: xltrwnd.cpp (window, dispatch and busy guard,
// start and shut-down, transports, settings, the lock-problem log),
// xltrtx.cpp (requests, slots, sending, the tick, the hand-back),
// xltrrx.cpp (datagrams, response matching and decoding) and xltrwalk.cpp
// (table walks). Nothing outside snmp/xltr*.cpp includes it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "include/corvan.h"
#include "include/rondel.h"
#include "include/transport.h"
#include "platform/snmpv1/pdu.h"
#include "snmp/svctmpl.h"
#include "snmp/xltrreq.h"

namespace xltr {

inline constexpr std::size_t kSlots = 100;
inline constexpr std::size_t kRxBuffer = transport::kReadBuffer;  // 2048
// The largest datagram a request may become (the UDP limit).
inline constexpr std::size_t kTxBuffer = 65507;
inline constexpr std::size_t kMaxClassName = 79;

// Codes of this translator beside those of xltrreq.h.
namespace code {
// Not a failure: a send-trap request was answered at once (SendTrap).
inline constexpr int kTrapAnswered = 1;
}  // namespace code

// Busy states.
inline constexpr WORD kIdle = 0;
inline constexpr WORD kBusyRequest = 1;
inline constexpr WORD kBusyTick = 2;
inline constexpr WORD kBusyArrival = 3;

// XLTRSLOT: one request slot; outstanding while it holds a block.
struct Slot {
  DWORD owner = 0;       // hwndReply (low word) and wTag (high word) when sent
  DWORD request_id = 0;  // also the send tag
  HGLOBAL block;
  WORD countdown = 0;    // ticks left
  HGLOBAL walk;          // a table walk's state block
  bool outstanding() const { return static_cast<bool>(block); }
};

// The serial link library.
struct SerialLink {
  HINSTANCE lib;
  IsOutOfBandFn* is_out_of_band = nullptr;
  AsyncWriteToFn* write_to = nullptr;
  CancelSendFn* cancel = nullptr;
};

// One IP stack or IPX.
struct Stack {
  HINSTANCE lib;
  bool up = false;
  StackInitFn* init = nullptr;
  StackDeInitFn* deinit = nullptr;
  IpSendFn* send = nullptr;        // IP stacks
  IpReadFn* read = nullptr;        // WinSock, NetManage
  NovellRecvFn* recv_novell = nullptr;
  IpxSendFn* send_ipx = nullptr;   // IPX
  IpxRecvFn* recv_ipx = nullptr;
  CancelSendFn* cancel = nullptr;
  int trap_bit = 0;
};

struct State {
  bool running = false;  // between a successful start and the shut-down
  WORD busy = kIdle;
  WORD refused = 0;
  WORD trap_ready = 0;
  HWND hwnd;
  HINSTANCE instance;
  std::string class_name;
  bool class_registered = false;
  HWND trap_window;
  bool traps_on = false;
  HGLOBAL trap_table;
  bool trap_table_locked = false;
  UINT ws_message = 0;  // the registered WM_XLTR_WS_PKTRCVD

  // The datagram being handled.
  std::array<BYTE, kRxBuffer> rx{};
  bool from_ipx = false;
  BYTE ipx_source[10] = {};

  // The destination of the request being handled.
  NETADDR dest{};
  BYTE dest_type = 0;

  DWORD unmatched = 0;
  DWORD other_pdus = 0;
  DWORD traps = 0;

  SerialLink serial;
  Stack winsock, netmanage, novell, ipx;
  bool timer_set = false;

  HINSTANCE template_lib;
  SvcTemplateInitFn* init_templates = nullptr;
  SvcTemplateFreeFn* free_templates = nullptr;
  GetSvcTemplateFn* get_template = nullptr;

  WORD net_default = 2;    // ticks
  WORD async_default = 12;

  // Arrival messages dropped while busy; posted again once idle, because a
  // stack tells of waiting datagrams only once until they are read.
  bool missed_ip = false;
  bool missed_ipx = false;

  std::array<Slot, kSlots> slots{};

  // Work storage, kept across requests.
  snmp::MessageBuilder builder;
  snmp::Message message;
  std::vector<BYTE> tx;
};

State& S();

// The request block being worked on and what the translator holds of it.
struct Work {
  HGLOBAL block;
  BYTE* p = nullptr;
  std::optional<XLTRREQ> req;
  SVCTMPL tmpl{};
  bool have_tmpl = false;
  HGLOBAL data_locked;  // a separate data block locked as the data area
  le::Bytes data{};

  // Locks the block and views it; false when it does not lock or is too
  // small for its header.
  bool Lock(HGLOBAL h);
  // Finds its template (svctmpl.h); the code on failure.
  int FindTemplate();
  void ReleaseTemplate();
  // Unlocks the data block, the template and the block.
  void Release();
};

// ---- xltrtx.cpp ----
// WM_XLTR_REQUEST with the translator idle.
void OnRequest(HGLOBAL block);
// The 400 ms tick.
void OnTick();
// The transport tells that the datagram of this request-id was refused
// after its send had been accepted: the request ends with status 11 (a walk
// keeps its rows; a walk step sent again after a time-out ends with 3).
void OnSendRefused(DWORD request_id);
// Writes the code's magnitude as the status, releases the block and posts
// WM_XLTR_REPLY to its hwndReply.
void HandBack(Work& w, int code);
// Cancels the slot's send (link and destination type of its block) and
// empties the slot, freeing its walk state.
void CancelSend(const Slot& slot, WORD link, BYTE dest_type);
void FreeSlot(Slot& slot);
// Shut-down: cancels every outstanding send and empties every slot; no reply.
void DropAllSlots();
// The countdown of a request: its time-out in ticks, at least the default.
WORD Countdown(WORD timeout_ms, bool serial);
// The first started IP stack (Novell IP, NetManage, WinSock), or null.
Stack* FirstIpStack();
// Sends an encoded message to the block's destination (State::dest) under `tag`.
int SendBytes(Work& w, DWORD tag, std::span<const BYTE> bytes);

// ---- xltrrx.cpp ----
// Decodes and handles one datagram of the receive buffer (n bytes).
void HandleDatagram(std::size_t n);
// A decoded Trap message: xltrtrap.cpp.
// Gives a short-form block its own copy of a template library template
// (in hTemplate), with room for `bindings` longer OIDs; the block's
// template is found again.
int OwnTemplate(Work& w, std::size_t bindings);

// ---- xltrwalk.cpp ----
// Starts a table walk (request types 4 to 7) of the locked block, whose
// destination is in State::dest: the walk state, the data area (the block
// may be replaced, w then holds the new one), the first GetNextRequest;
// on success *slot holds the walk's slot.
int StartWalk(Work& w, Slot* slot);
// A response matched to a walk's slot (the block is its owner's): stores
// the rows and sends the next step, or ends the walk and hands it back.
void WalkResponse(Work& w, Slot& slot, const snmp::Message& m);
// A walk step's countdown ran out: sent once more, or the walk ends with 3.
void WalkTimeout(Work& w, Slot& slot);
// A walk step's datagram was refused after its send was accepted.
void WalkSendRefused(Work& w, Slot& slot);

// ---- xltrtrap.cpp ----
// A decoded Trap message: counted; with traps on, a block for the trap
// window (WM_XLTR_TRAP), or freed at once when it is not posted.
void HandleTrap(const snmp::Message& m);
// A send-trap request (type 8) of the locked block, its template found and
// its destination in State::dest: sends the Trap message once, writes the
// status, releases the block and posts WM_XLTR_TRAPSENT to its hwndReply.
// Answers code::kTrapAnswered: no slot is taken and no reply follows.
int SendTrap(Work& w, const SvcHeader& hdr);

}  // namespace xltr
