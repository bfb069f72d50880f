// The suite libraries' SNMP client (include/snmpcli.h). Requests live in one
// table by handle; each has at most one step out at a time, under its own
// request id. One unconnected UDP socket, watched on the event loop, carries
// every step; it is opened with the first request and closed with the last.
// The time-outs share one timer of a hidden window, always set for the
// earliest deadline.
#include "include/snmpcli.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/snmpv1/pdu.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"

namespace snmpcli {
namespace {

using Ids = std::vector<std::uint32_t>;

// Get, GetNext and Set end with their one accepted answer; Walk sends GetNext steps until its
// subtrees end.
enum class Kind { Get, GetNext, Walk, Set };

struct Request {
  Kind kind = Kind::Get;
  sockaddr_in to{};
  std::string community;
  std::uint64_t timeout_ms = 1;
  // For a Walk this is also the cursor: it starts as the column OIDs and then holds the names of
  // the last row accepted, while columns keeps the original subtrees for the end test.
  std::vector<Binding> out;  // what the next step sends (names; Set: values too)
  std::vector<Ids> columns;  // Walk: the subtrees
  // Changes with each step but not on a resend, so an answer to either copy of the same step is
  // accepted.
  std::uint32_t request_id = 0;
  // Absolute time on the win::Now clock, in milliseconds.
  std::uint64_t deadline = 0;
  bool resent = false;
  Result result;
  Callback done;
};

constexpr const char* kClassName = "CorvanSnmpClient";
constexpr UINT kTimerId = 1;

// Handle 0 is never issued, as callers read it as failure. in_timer is true while the window
// procedure handles the timer, and keeps the window from being destroyed under it.
struct Client {
  std::map<Handle, Request> requests;
  Handle next = 1;
  int fd = -1;
  HWND hwnd;
  bool in_timer = false;
};

Client& C() {
  static Client c;
  return c;
}

// Read anew for each request, so a changed setting applies to the next one. A value outside 1 to
// 65535, such as 70000, falls back to 161, the standard SNMP port.
int AgentPort() {
  const int v = static_cast<int>(GetPrivateProfileInt("Velquist", "AgentPort", 161, "corvan.ini"));
  return v >= 1 && v <= 65535 ? v : 161;
}

void ArmTimer();
void Finish(Handle h);

bool IsUnder(std::span<const std::uint32_t> name, std::span<const std::uint32_t> tree) {
  return name.size() > tree.size() && std::equal(tree.begin(), tree.end(), name.begin());
}

Ids Copy(std::span<const std::uint32_t> s) { return Ids(s.begin(), s.end()); }

bool Encode(const Request& r, std::vector<BYTE>* bytes) {
  snmp::MessageBuilder b;
  snmp::PduType type = snmp::PduType::GetRequest;
  if (r.kind == Kind::GetNext || r.kind == Kind::Walk) type = snmp::PduType::GetNextRequest;
  if (r.kind == Kind::Set) type = snmp::PduType::SetRequest;
  if (b.Start(type, r.community, r.request_id, r.out.size()) != snmp::Err::Ok) return false;
  for (const Binding& v : r.out) {
    // Starts as an error so that a number failing its range test below needs no branch of its own:
    // an INTEGER of 2147483648 is never added and the whole request is refused.
    snmp::Err e = snmp::Err::BadValue;
    if (r.kind != Kind::Set) {
      e = b.AddNull(v.name);
    } else if (v.tag == snmp::tag::kNull) {
      e = b.AddNull(v.name);
    } else if (v.tag == snmp::tag::kInteger) {
      if (v.num >= INT32_MIN && v.num <= INT32_MAX) e = b.AddInteger(v.name, static_cast<std::int32_t>(v.num));
    } else if (v.tag == snmp::tag::kCounter || v.tag == snmp::tag::kGauge || v.tag == snmp::tag::kTimeTicks) {
      if (v.num >= 0 && v.num <= UINT32_MAX) e = b.AddUnsigned(v.name, v.tag, static_cast<std::uint32_t>(v.num));
    } else if (v.tag == snmp::tag::kOid) {
      e = b.AddOid(v.name, v.oid);
    } else {
      e = b.AddOctets(v.name, v.tag, v.bytes);
    }
    if (e != snmp::Err::Ok) return false;
  }
  *bytes = b.Encode();
  return true;
}

bool SendStep(Request& r) {
  std::vector<BYTE> bytes;
  if (!Encode(r, &bytes)) return false;
  // Set on a resend as well, so the second copy gets the full time-out again.
  r.deadline = win::Now() + r.timeout_ms;
  return ::sendto(C().fd, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&r.to),
                  sizeof r.to) == static_cast<ssize_t>(bytes.size());
}

// The next step of a request under a new request id; false when it could
// not be sent.
bool NextStep(Request& r) {
  // With a new id, a late duplicate answer to the previous step matches no request and cannot be
  // taken for this step's.
  r.request_id = dwNextRequestId();
  r.resent = false;
  return SendStep(r);
}

// Partial results are dropped: a walk that breaks off after ten rows reports only its status.
// Finish erases the request, so references to it are invalid after this call.
void Fail(Handle h, Status s) {
  auto it = C().requests.find(h);
  if (it == C().requests.end()) return;
  it->second.result.status = s;
  it->second.result.bindings.clear();
  Finish(h);
}

// A deep copy, so the result does not depend on the decoded message, which the next datagram
// overwrites.
Binding CopyBinding(const snmp::VarBind& v) {
  Binding b;
  b.name = Copy(v.name);
  b.tag = v.value.tag;
  b.num = v.value.num;
  b.bytes.assign(v.value.bytes.begin(), v.value.bytes.end());
  b.oid = Copy(v.value.oid);
  return b;
}

// A walk step's answer: the row goes into the result when every column is
// still in its subtree and moved on; the walk goes on from it, else ends.
void WalkAnswer(Handle h, Request& r, const snmp::Message& m) {
  // In SNMPv1 this is how an agent answers a GetNext past its last object, so the walk ends
  // normally with the rows it has, possibly none.
  if (m.error_status == snmp::errstat::kNoSuchName) {
    Finish(h);
    return;
  }
  const auto binds = m.bindings();
  for (std::size_t i = 0; i < binds.size(); ++i) {
    const auto name = binds[i].name;
    const Ids& last = r.out[i].name;
    // The name must also be greater than the last one, or an agent repeating a name would keep the
    // walk going forever. After 2.1 in column 2, the name 2.2 continues and 3.1 ends the walk.
    if (!IsUnder(name, r.columns[i]) ||
        !std::lexicographical_compare(last.begin(), last.end(), name.begin(), name.end())) {
      Finish(h);
      return;
    }
  }
  // Runs only after every column has passed, so the result holds whole rows and callers can divide
  // its size by the column count.
  for (std::size_t i = 0; i < binds.size(); ++i) {
    r.result.bindings.push_back(CopyBinding(binds[i]));
    r.out[i].name = Copy(binds[i].name);
  }
  if (!NextStep(r)) Fail(h, Status::SendFailed);
}

void Answer(const snmp::Message& m) {
  Client& c = C();
  auto it = std::find_if(c.requests.begin(), c.requests.end(),
                         [&](const auto& e) { return e.second.request_id == m.request_id; });
  if (it == c.requests.end()) return;  // a late or foreign answer
  const Handle h = it->first;
  Request& r = it->second;
  // An answer that does not fit its request is dropped like a malformed one.
  if (m.bindings().size() != r.out.size()) return;
  if (r.kind == Kind::Walk) {
    WalkAnswer(h, r, m);
    return;
  }
  if (m.error_status != 0) {
    // The callback gets the agent's error code and index with this status, and no bindings.
    r.result.status = Status::AgentError;
    r.result.error_status = m.error_status;
    r.result.error_index = m.error_index;
  } else {
    for (const snmp::VarBind& v : m.bindings()) r.result.bindings.push_back(CopyBinding(v));
  }
  Finish(h);
}

void Readable() {
  Client& c = C();
  static BYTE buf[65536];
  snmp::Message m;
  // Reads until nothing is waiting. The descriptor is tested each time because a callback run by
  // Answer may end the last request and close the socket.
  while (c.fd >= 0) {
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) break;
    if (m.Decode({buf, static_cast<std::size_t>(n)}) != snmp::Err::Ok) continue;
    if (m.type != snmp::PduType::GetResponse) continue;
    Answer(m);
  }
  // A walk that went on to its next step has a new deadline, and the timer must follow it.
  ArmTimer();
}

void Expired() {
  Client& c = C();
  const std::uint64_t now = win::Now();
  // Handles are collected first, since callbacks may add or erase requests, which would upset a
  // loop over the map itself. Each is then looked up again before use.
  std::vector<Handle> due;
  for (const auto& [h, r] : c.requests)
    if (r.deadline <= now) due.push_back(h);
  for (Handle h : due) {
    auto it = c.requests.find(h);
    if (it == c.requests.end() || it->second.deadline > now) continue;  // ended or moved by a callback
    Request& r = it->second;
    // One resend is allowed per step: with a time-out of 1000 ms the step is sent again after
    // about 1000 and given up after about 2000.
    if (r.resent) {
      Fail(h, Status::NoAnswer);
    } else {
      r.resent = true;
      if (!SendStep(r)) Fail(h, Status::SendFailed);
    }
  }
}

LRESULT ClientWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_TIMER && w == kTimerId) {
    C().in_timer = true;
    Expired();
    C().in_timer = false;
    // Must come after in_timer is cleared, as it also closes the socket and window if the
    // callbacks left no request.
    ArmTimer();
    return 0;
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// Ends the socket and the window once no request is left.
void CloseIfIdle() {
  Client& c = C();
  if (!c.requests.empty() || c.in_timer) return;
  if (c.fd >= 0) {
    win::UnwatchFd(c.fd);
    ::close(c.fd);
    c.fd = -1;
  }
  if (c.hwnd) {
    // The member is cleared before DestroyWindow, which sends messages to ClientWndProc while it
    // runs.
    const HWND w = c.hwnd;
    c.hwnd = HWND{};
    DestroyWindow(w);
  }
}

// Called after every change to the requests or their deadlines; with none left it closes the
// client instead.
void ArmTimer() {
  Client& c = C();
  if (c.requests.empty()) {
    CloseIfIdle();
    return;
  }
  if (!c.hwnd) return;
  std::uint64_t first = UINT64_MAX;
  for (const auto& [h, r] : c.requests) first = std::min(first, r.deadline);
  const std::uint64_t now = win::Now();
  // An overdue deadline gives 0 rather than wrapping around: first 5000 and now 4200 wait 800 ms,
  // while first 4000 waits 0.
  const std::uint64_t wait = first > now ? first - now : 0;
  win::SetWindowTimer(c.hwnd, kTimerId, static_cast<UINT>(std::min<std::uint64_t>(wait, 0x7FFFFFFF)));
}

void Finish(Handle h) {
  Client& c = C();
  auto it = c.requests.find(h);
  if (it == c.requests.end()) return;
  // Callback and result are moved out and the request erased before the call, so the callback may
  // start or cancel requests freely. A request it starts also keeps the socket open for reuse.
  Callback done = std::move(it->second.done);
  Result result = std::move(it->second.result);
  c.requests.erase(it);
  if (done) done(result);
  ArmTimer();
}

// Opens only what is not open yet, so it can be called for every request.
bool Open() {
  Client& c = C();
  if (c.fd < 0) {
    c.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c.fd < 0) return false;
    if (!win::WatchFd(c.fd, Readable)) {
      ::close(c.fd);
      c.fd = -1;
      return false;
    }
  }
  if (!c.hwnd) {
    // The static makes the class registration happen once, though the window may be created many
    // times.
    static const bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = ClientWndProc;
      wc.lpszClassName = kClassName;
      return RegisterClass(&wc) != 0;
    }();
    if (registered)
      c.hwnd = CreateWindow(kClassName, "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    if (!c.hwnd) {
      CloseIfIdle();
      return false;
    }
  }
  return true;
}

// Returns 0 when the request cannot start, and then done is never called; otherwise done runs
// later from the event loop, not from inside this call.
Handle Start(Kind kind, const Target& t, std::vector<Binding> out, Callback done) {
  if (out.empty() || iGetAddrType(&t.addr) != NETADDR_IP) return 0;
  Request r;
  r.kind = kind;
  r.to.sin_family = AF_INET;
  // The address bytes follow the type byte and are already in network order, so they are copied
  // without conversion.
  std::memcpy(&r.to.sin_addr.s_addr, t.addr.bytes + 1, 4);
  r.to.sin_port = htons(static_cast<std::uint16_t>(AgentPort()));
  r.community = t.community;
  r.timeout_ms = t.timeout_ms < 1 ? 1 : static_cast<std::uint64_t>(t.timeout_ms);
  r.out = std::move(out);
  if (kind == Kind::Walk)
    for (const Binding& b : r.out) r.columns.push_back(b.name);
  r.done = std::move(done);
  // A trial encoding, thrown away: names or values that cannot be encoded are refused before a
  // socket or window is opened for them.
  std::vector<BYTE> probe;
  if (!Encode(r, &probe)) return 0;
  if (!Open()) return 0;
  Client& c = C();
  Handle h = c.next++;
  // Skips 0 if the counter has wrapped around.
  if (h == 0) h = c.next++;
  auto [it, _] = c.requests.emplace(h, std::move(r));
  if (!NextStep(it->second)) {
    c.requests.erase(h);
    CloseIfIdle();
    return 0;
  }
  ArmTimer();
  return h;
}

std::vector<Binding> Names(std::vector<Ids> names) {
  std::vector<Binding> out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) out[i].name = std::move(names[i]);
  return out;
}

}  // namespace

Handle Get(const Target& t, std::vector<Ids> names, Callback done) {
  return Start(Kind::Get, t, Names(std::move(names)), std::move(done));
}
Handle GetNext(const Target& t, std::vector<Ids> names, Callback done) {
  return Start(Kind::GetNext, t, Names(std::move(names)), std::move(done));
}
// The result is one flat list, row by row in the order of columns. The walk ends as soon as one
// column leaves its subtree, so columns should belong to the same table.
Handle Walk(const Target& t, std::vector<Ids> columns, Callback done) {
  return Start(Kind::Walk, t, Names(std::move(columns)), std::move(done));
}
Handle Set(const Target& t, std::vector<Binding> values, Callback done) {
  return Start(Kind::Set, t, std::move(values), std::move(done));
}

// The callback is destroyed without being called. An unknown, finished or zero handle does
// nothing, so a caller need not check first; cancelling the last request closes the client.
void Cancel(Handle h) {
  Client& c = C();
  if (c.requests.erase(h)) ArmTimer();
}

// A request whose callback is running has already been erased and is not counted.
std::size_t OpenRequests() { return C().requests.size(); }

}  // namespace snmpcli
