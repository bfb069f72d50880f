// The translator beside net-snmp's own library under the same load: 10,000
// GETs of one object (sysUpTime.0) against net-snmp's snmpd on loopback,
// 50 outstanding at a time. Ours: request blocks submitted to the
// translator, each reply freeing its block and submitting the next.
// net-snmp's: its asynchronous API (snmp_async_send, snmp_select_info,
// snmp_read), each response callback sending the next. Prints requests per
// second and the client's CPU time (user + system) for both, and the ratios.
//
// The benchmark starts its own snmpd (tests/peers/snmpd.sh, run directory
// in the build tree, port CORVAN_BENCH_PORT_BASE + 1 (16171) unless
// CORVAN_BENCH_PORT says otherwise) and stops
// it at the end. Usage: xltr_bench [requests] [window] [rounds] [ours|theirs|both]
// [window|burst|both] (one side only is for a profiler; window and burst are
// described at g_burst).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "include/builtins.h"
#include "include/corvan.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/window.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

extern char** environ;

namespace {

// main replaces these two from the command line and raises both to at least 1. A window of 0 would
// make ToSend return 0 from the start, so no request would go out and nothing would be answered.
int g_total = 10000;
int g_window = 50;
// Window: each answer sends the next request (50 always outstanding). Burst:
// 50 are sent, all 50 answers awaited, then the next 50.
bool g_burst = false;

// Whether the next requests go out now, with `answered` answers of `sent`.
int ToSend(int sent, int answered) {
  const int left = g_total - sent;
  if (left <= 0) return 0;
  // With the defaults, 50 sent and 1 answered leave 49 outstanding, so min(9950, 50 - 49) lets one
  // request go. Near the end `left` is the smaller value and stops the run at exactly g_total.
  if (!g_burst) return sent - answered < g_window ? std::min(left, g_window - (sent - answered)) : 0;
  // A burst goes out only when nothing is outstanding: at 50 sent and 49 answered this gives 0, at
  // 50 and 50 it gives the next 50.
  return sent == answered ? std::min(left, g_window) : 0;
}
int g_port = 0;

struct Result {
  double seconds = 0;
  double cpu = 0;   // user + system
  double user = 0;
  int ok = 0;
  int failed = 0;
  // Failed answers count as well, since each one took a place in the window. A side that was
  // skipped keeps 0 seconds and reports 0.
  double rps() const { return seconds > 0 ? (ok + failed) / seconds : 0; }
};

// ---- Ours: the translator --------------------------------------------------------

struct Ours {
  HWND reply;
  int submitted = 0;
  int answered = 0;
  Result r;
};
// Points at a local of RunOurs, so it is valid only while that function runs. ReplyProc and
// SubmitNext reach the counters through it.
Ours* g_ours = nullptr;

// Builds one GET as a new global block. The block is not reused: ReplyProc frees the one that
// comes back, and SubmitNext makes another.
HGLOBAL MakeRequest(HWND reply, WORD tag) {
  // Room for the 4-byte ticks value behind the header; it has to agree with `data=0 size=4` in the
  // template that main writes.
  constexpr std::size_t kData = 4;
  HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(xltrreq::kShortHeader + kData));
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  p[0] = xltrreq::kShortFormat;
  auto q = XLTRREQ::Over(p, GlobalSize(h));
  q->SetReplyWindow(reply);
  q->SetTag(tag);
  // Selects `[service 1]` of the rondel.tpl written by main, which is where the object to read is
  // named.
  q->SetService(1);
  q->SetKind(xltrreq::kKindRequest);
  q->SetTimeout(5000);
  q->SetHasData(1);
  q->SetDataSize(kData);
  const BYTE addr[NETADDR_SIZE] = {NETADDR_IP, 127, 0, 0, 1};
  std::memcpy(q->Dest().data(), addr, NETADDR_SIZE);
  q->SetCommunity("public");
  GlobalUnlock(h);
  return h;
}

// The tag is the low 16 bits of the running count, so request 65,537 carries tag 1 again.
// ReplyProc only counts answers and does not match them by tag.
void SubmitNext() {
  Ours& o = *g_ours;
  ++o.submitted;
  // A request that was never taken would bring no answer, and `answered` could not reach g_total,
  // so the run ends here.
  if (iXltrSubmit(MakeRequest(o.reply, static_cast<WORD>(o.submitted))) != 0) {
    std::fprintf(stderr, "xltr_bench: submit refused\n");
    std::exit(1);
  }
}

LRESULT ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_XLTR_REPLY) return DefWindowProc(h, m, w, l);
  Ours& o = *g_ours;
  // The reply message carries the block's handle in the low word of lParam.
  const HGLOBAL block{LOWORD(static_cast<std::uintmax_t>(l))};
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  // The status has to be read before the block is freed below. A block that cannot be locked
  // counts as a failed answer.
  const bool ok = p && p[xltrreq::bStatus.offset] == 0;
  if (p) GlobalUnlock(block);
  GlobalFree(block);
  ++o.answered;
  ok ? ++o.r.ok : ++o.r.failed;
  // ToSend is asked once, before the submits change the count. In window mode an answer normally
  // releases one request; in burst mode only the last answer of a burst releases any.
  for (int n = ToSend(o.submitted, o.answered); n > 0; --n) SubmitNext();
  return 0;
}

Result RunOurs() {
  Ours o;
  g_ours = &o;
  // Static because RunOurs runs once per round, while a window class can be registered only once
  // under the same name.
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = ReplyProc;
    wc.lpszClassName = "XltrBenchReply";
    return RegisterClass(&wc) != 0;
  }();
  if (!registered) std::exit(1);
  o.reply = CreateWindow("XltrBenchReply", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  HWND xltr;
  if (iXltrInit(HINSTANCE{}, o.reply, "XltrBench", nullptr, 0, 0, &xltr, HGLOBAL{}) != 0) {
    std::fprintf(stderr, "xltr_bench: the translator did not start\n");
    std::exit(1);
  }
  // The clocks start after the translator is up and are read again before it is taken down, so
  // neither is part of the figures.
  const double t0 = bench::Now(), c0 = bench::Cpu(), u0 = bench::UserCpu();
  // Only the first window or burst is sent from here; after that ReplyProc sends the rest from
  // inside the message loop.
  for (int n = ToSend(o.submitted, o.answered); n > 0; --n) SubmitNext();
  win::PumpUntil([&] { return o.answered >= g_total; }, 120000);
  o.r.seconds = bench::Now() - t0;
  o.r.cpu = bench::Cpu() - c0;
  o.r.user = bench::UserCpu() - u0;
  // The translator goes before the window it was given for replies, and g_ours is cleared last
  // because ReplyProc dereferences it.
  iXltrDestroy();
  DestroyWindow(o.reply);
  g_ours = nullptr;
  return o.r;
}

// ---- net-snmp's asynchronous API ------------------------------------------------------

struct Theirs {
  netsnmp_session* ss = nullptr;
  int sent = 0;
  int answered = 0;
  Result r;
};
Theirs* g_theirs = nullptr;
// The full instance, including the final 0, while the translator's template names the object
// without it.
oid g_uptime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};

// Callback and SendTheirs call each other, so one has to be declared ahead.
void SendTheirs();

int Callback(int op, netsnmp_session*, int, netsnmp_pdu* pdu, void*) {
  Theirs& t = *g_theirs;
  // Timeouts and send failures arrive here too and count as answered; otherwise the loop in
  // RunTheirs would wait for them forever.
  ++t.answered;
  if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu->errstat == SNMP_ERR_NOERROR)
    ++t.r.ok;
  else
    ++t.r.failed;
  for (int n = ToSend(t.sent, t.answered); n > 0; --n) SendTheirs();
  // Tells net-snmp that the request is finished, so it drops it from its list.
  return 1;
}

void SendTheirs() {
  Theirs& t = *g_theirs;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
  snmp_add_null_var(pdu, g_uptime, OID_LENGTH(g_uptime));
  ++t.sent;
  // After a successful send the library owns the PDU and frees it. On failure it is still ours,
  // hence the free below.
  if (!snmp_async_send(t.ss, pdu, Callback, nullptr)) {
    snmp_free_pdu(pdu);
    std::fprintf(stderr, "xltr_bench: snmp_async_send failed\n");
    std::exit(1);
  }
}

Result RunTheirs() {
  Theirs t;
  g_theirs = &t;
  netsnmp_session session;
  snmp_sess_init(&session);
  const std::string peer = "127.0.0.1:" + std::to_string(g_port);
  session.peername = const_cast<char*>(peer.c_str());
  session.version = SNMP_VERSION_1;
  session.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
  session.community_len = 6;
  // net-snmp counts in microseconds, so this is 5 seconds. Without retries a lost request fails
  // once instead of being sent again.
  session.timeout = 5000000;
  session.retries = 0;
  t.ss = snmp_open(&session);
  if (!t.ss) {
    snmp_perror("xltr_bench: snmp_open");
    std::exit(1);
  }
  const double t0 = bench::Now(), c0 = bench::Cpu(), u0 = bench::UserCpu();
  for (int n = ToSend(t.sent, t.answered); n > 0; --n) SendTheirs();
  while (t.answered < g_total) {
    // Set up anew on each turn, because select overwrites the set. With `block` at 1 the library
    // takes tv as unset; it clears `block` and fills tv when a request has a timeout to wait for.
    int fds = 0, block = 1;
    fd_set set;
    FD_ZERO(&set);
    timeval tv{};
    snmp_select_info(&fds, &set, &tv, &block);
    // A negative result, such as an interrupted call, matches neither branch and the loop simply
    // tries again.
    const int n = select(fds, &set, nullptr, nullptr, block ? nullptr : &tv);
    if (n > 0)
      snmp_read(&set);
    else if (n == 0)
      snmp_timeout();
  }
  t.r.seconds = bench::Now() - t0;
  t.r.cpu = bench::Cpu() - c0;
  t.r.user = bench::UserCpu() - u0;
  snmp_close(t.ss);
  g_theirs = nullptr;
  return t.r;
}

void Print(const char* who, const Result& r) {
  // At least 1, so that a skipped side prints zeros instead of dividing by zero. For scale, 0.2 s
  // of CPU over 10,000 requests is 20 us each.
  const double n = std::max(1, r.ok + r.failed);
  std::printf("  %-20s %7.0f requests/s  %6.3f s wall  %6.3f s CPU (%5.1f us/request: %4.1f user, %4.1f system)  %d ok, %d failed\n",
              who, r.rps(), r.seconds, r.cpu, 1e6 * r.cpu / n, 1e6 * r.user / n, 1e6 * (r.cpu - r.user) / n, r.ok,
              r.failed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_total = std::max(1, std::atoi(argv[1]));
  if (argc > 2) g_window = std::max(1, std::atoi(argv[2]));
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::string only = argc > 4 ? argv[4] : "both";
  const std::string modes = argc > 5 ? argv[5] : "both";
  g_port = bench::PeerPort();
  const char* src = std::getenv("CORVAN_SOURCE_DIR");
  const std::string source = src && *src ? src : CORVAN_SOURCE_DIR;

  // Our own snmpd, and a suite directory of our own for the translator.
  const std::string run = bench::RunDir();
  const std::string script = source + "/tests/peers/snmpd.sh";
  if (bench::Run({"bash", script, "start", run + "/snmpd", std::to_string(g_port)}) != 0) {
    std::fprintf(stderr, "xltr_bench: snmpd did not start\n");
    return 1;
  }
  const std::string suite = run + "/suite";
  std::filesystem::create_directories(suite);
  setenv("CORVAN_DIR", suite.c_str(), 1);
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before RunOurs starts the translator.
  std::ofstream(suite + "/corvan.ini") << "[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" << g_port << "\n";
  std::ofstream(suite + "/rondel.tpl")
      << "[service 1]\nheader request=get part=0 bindings=1\nscalar oid=1.3.6.1.2.1.1.3 type=ticks data=0 size=4\n";
  suite::RegisterBuiltinModules();

  // net-snmp: no configuration or MIB files beyond the run directory's.
  setenv("SNMPCONFPATH", (run + "/snmpd/client").c_str(), 1);
  setenv("MIBS", "", 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  // Has to follow the environment and the flags above, which it goes by when it loads its
  // configuration.
  init_snmp("xltr_bench");
  bool failed = false;

  for (const bool burst : {false, true}) {
    // Any other word for the modes matches neither test, so both are run.
    if ((burst && modes == "window") || (!burst && modes == "burst")) continue;
    g_burst = burst;
    std::printf("xltr_bench: %d GETs of sysUpTime.0, %s of %d, snmpd at 127.0.0.1:%d, %d rounds\n", g_total,
                burst ? "bursts" : "a window", g_window, g_port, rounds);
    Result best_ours, best_theirs;
    for (int i = 0; i < rounds; ++i) {
      const Result o = only == "theirs" ? Result{} : RunOurs();
      const Result t = only == "ours" ? Result{} : RunTheirs();
      std::printf("round %d\n", i + 1);
      Print("translator", o);
      Print("net-snmp async API", t);
      // The best round is the one with the most requests per second; its CPU time comes along,
      // even if another round used less.
      if (o.rps() > best_ours.rps()) best_ours = o;
      if (t.rps() > best_theirs.rps()) best_theirs = t;
    }
    std::printf("best of %d (%s)\n", rounds, burst ? "bursts" : "window");
    Print("translator", best_ours);
    Print("net-snmp async API", best_theirs);
    // The lower bounds on the divisors here and below only prevent a division by zero when
    // net-snmp was skipped; the ratio then says nothing.
    std::printf("  requests/s ratio (translator / net-snmp): %.2f   (goal: at least 1)\n",
                best_ours.rps() / std::max(1.0, best_theirs.rps()));
    std::printf("  CPU time ratio   (translator / net-snmp): %.2f   (goal: at most 0.5)\n\n",
                best_ours.cpu / std::max(1e-9, best_theirs.cpu));
    // The exit status depends on failed answers in the best rounds. Missing a goal does not change
    // it.
    failed = failed || best_ours.failed || best_theirs.failed;
  }

  snmp_shutdown("xltr_bench");
  bench::Run({"bash", script, "stop", run + "/snmpd", std::to_string(g_port)});
  std::error_code ec;
  std::filesystem::remove_all(run, ec);
  return failed ? 1 : 0;
}
