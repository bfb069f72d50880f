// The suite libraries' SNMP client: SNMPv1 Get, GetNext, Set and GetNext
// walks of one or more table columns, over one UDP socket of its own on the
// event loop, so a library can talk to an agent before any translator runs.
// Answers are read when the socket is readable and matched to their request
// by request id alone; a step unanswered in its time-out is sent once more,
// then fails. Time-outs run on the loop's clock (manual in tests). One thread.
//
// Each call takes the target (an IPv4 NETADDR, sent to corvan.ini [Velquist]
// "AgentPort", 161 by default), the community and the time-out, and a
// callback that gets exactly one Result, later, from the event loop (never
// from inside the call). A call answers a handle, or 0 when it cannot start
// (an IPX or empty address, no names, a value the codec cannot carry, no
// socket, the first send failed); then nothing calls back. Cancel(handle)
// ends a request: its callback is never called and nothing of it is left.
// A callback may start and cancel requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "include/corvan.h"
#include "platform/snmpv1/asn1.h"

namespace snmpcli {

enum class Status {
  Ok,          // the agent answered (a walk: it left its subtree or the MIB ended)
  NoAnswer,    // a step went unanswered twice
  AgentError,  // the agent answered with an error-status (error_status, error_index)
  SendFailed,  // a step or its re-send could not be sent
};

// One variable binding, copied out of the answer. `tag` says which value
// member holds it, as snmp::Value does: num for INTEGER, Counter, Gauge and
// TimeTicks, bytes for OCTET STRING, IpAddress, Opaque, oid for an OBJECT
// IDENTIFIER, nothing for NULL. Set takes its values in the same form.
struct Binding {
  std::vector<std::uint32_t> name;
  BYTE tag = snmp::tag::kNull;
  std::int64_t num = 0;
  std::vector<BYTE> bytes;
  std::vector<std::uint32_t> oid;
};

struct Result {
  Status status = Status::Ok;
  int error_status = 0;  // AgentError: the agent's error-status and error-index
  int error_index = 0;
  // Get, GetNext, Set: the answer's bindings. Walk: the rows, one binding per
  // column in the order of the columns, row after row.
  std::vector<Binding> bindings;
};

using Callback = std::function<void(const Result&)>;
using Handle = std::uint32_t;

struct Target {
  NETADDR addr{};
  std::string community;
  int timeout_ms = 5000;  // per step and per re-send; below 1 counts as 1
};

Handle Get(const Target& target, std::vector<std::vector<std::uint32_t>> names, Callback done);
Handle GetNext(const Target& target, std::vector<std::vector<std::uint32_t>> names, Callback done);
// GetNext steps from the columns until the answer for any column leaves that
// column's subtree (or does not come after what it answered before), or the
// agent answers noSuchName (the end of its MIB): status Ok with the rows
// read. Each next step goes out as soon as an answer comes.
Handle Walk(const Target& target, std::vector<std::vector<std::uint32_t>> columns, Callback done);
Handle Set(const Target& target, std::vector<Binding> values, Callback done);
void Cancel(Handle h);

// Requests not yet ended (tests check that none is left).
std::size_t OpenRequests();

}  // namespace snmpcli
