// The translator's outer shell: the entry functions, the hidden window and
// its message dispatch with the busy guard, the start (template library,
// transports from corvan.ini [Velquist], the timer) and the shut-down, the
// reading of datagrams from the transports, and the lock-problem log.
// Requests are xltrtx.cpp, responses xltrrx.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <string_view>

#include "include/tikksvc.h"
#include "include/varhop.h"
#include "platform/win/atom.h"
#include "platform/win/host.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"
#include "platform/win/window.h"
#include "snmp/xltr.h"
#include "snmp/xltrstate.h"

// Runs the translator behind a hidden window: transports, the timer and callers reach it as window
// messages, and XltrWndProc hands each to a worker through Guarded, so one piece of work runs at a
// time. iXltrInit must come first; it registers the class, creates the window and then has Start
// load the libraries, because the stacks and the timer need the window handle. iXltrSubmit only
// checks a block and posts it; the work happens later, in the window procedure. Everything is kept
// in the single State that S() returns, and Shutdown undoes it, whether reached through
// WM_DESTROY, iXltrDestroy or a failed start.
static_assert(WM_XLTR_SENDREFUSED == transport::kSendRefused, "the stacks tell of a refused datagram so");

namespace xltr {

// The state is built on the first call, so no code depends on the order in which static objects
// are initialised.
State& S() {
  static State s;
  return s;
}

namespace {

constexpr UINT kClassStyle = 0x4B;
constexpr const char* kCaption = "SNMP Translator";
constexpr UINT kBoxType = MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL;
constexpr const char* kDefaultTemplateLibrary = "RONDEL.DLL";
constexpr WORD kMinNetTicks = 2;
constexpr WORD kMinAsyncTicks = 12;

// Substitutes for a template library that is missing or did not start.
int NoTemplatesInit() { return -1; }
int NoTemplatesFree() { return -1; }
// Both outputs are emptied as well as -1 returned, so a caller that looks at them finds no stale
// template bytes.
int NoTemplate(int, WORD, le::Bytes* a, le::Bytes* b) {
  if (a) *a = le::Bytes{};
  if (b) *b = le::Bytes{};
  return -1;
}

void Box(const char* text) { MessageBox(HWND{}, text, kCaption, kBoxType); }

// ---- Settings ----------------------------------------------------------------------

std::string CorvanIni() {
  char dir[1024];
  // Needs S().instance to be set already. The directory comes back with its closing slash, so the
  // file name can be appended directly; a failure gives an empty name.
  if (!bGetSuiteDir(S().instance, dir, static_cast<int>(sizeof dir))) return {};
  return std::string(dir) + "corvan.ini";
}

std::string Setting(const std::string& ini, const char* key) {
  char buf[128];
  GetPrivateProfileString("Velquist", key, "", buf, sizeof buf, ini.c_str());
  return buf;
}

// Reads a timeout and keeps it within floor..65535. With a floor of 2, a missing key reads as 0
// and gives 2, while 70000 gives 65535 instead of wrapping in the WORD.
WORD Ticks(const std::string& ini, const char* key, WORD floor) {
  const int v = static_cast<int>(GetPrivateProfileInt("Velquist", key, 0, ini.c_str()));
  if (v < floor) return floor;
  return v > 0xFFFF ? 0xFFFF : static_cast<WORD>(v);
}

// Whether the comma-separated list names the word (blanks around words
// ignored, compared in capitals).
bool Names(std::string_view list, std::string_view word) {
  while (true) {
    const std::size_t comma = list.find(',');
    std::string_view w = list.substr(0, comma);
    while (!w.empty() && (w.front() == ' ' || w.front() == '\t')) w.remove_prefix(1);
    while (!w.empty() && (w.back() == ' ' || w.back() == '\t')) w.remove_suffix(1);
    // Whole words are compared, so "IPX" in the list does not count as "IP". Only the list's
    // letters are raised to capitals, so the word passed in must already be in capitals: " winsock
    // , NOVELLIP" names WINSOCK.
    if (w.size() == word.size()) {
      bool same = true;
      for (std::size_t i = 0; i < w.size() && same; ++i)
        same = std::toupper(static_cast<unsigned char>(w[i])) == word[i];
      if (same) return true;
    }
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

// ---- Transports --------------------------------------------------------------------

template <class F>
bool Find(HINSTANCE lib, const char* name, F** out) {
  *out = win::GetProc<F>(lib, name);
  return *out != nullptr;
}

HINSTANCE Load(const char* name) {
  const HINSTANCE h = LoadLibrary(name);
  // LoadLibrary reports failure as a small error number rather than null; turning it into a null
  // handle lets callers simply test the handle.
  return h.raw() >= HINSTANCE_ERROR ? h : HINSTANCE{};
}

// Deinit runs only for a stack whose init succeeded, and before FreeLibrary, while its code is
// still loaded. The final reset drops the entry pointers with the library, so a second call does
// nothing.
void StopStack(Stack& st) {
  State& s = S();
  if (st.up && st.deinit) st.deinit(s.traps_on ? st.trap_bit : 0);
  if (st.lib) FreeLibrary(st.lib);
  st = Stack{};
}

// Loads an IP stack and looks its entries up; false (nothing kept) when the
// library or an entry is missing.
bool LoadIpStack(Stack& st, const char* lib, const char* init, const char* deinit, const char* send,
                 const char* read, const char* cancel, bool novell) {
  st = Stack{};
  st.lib = Load(lib);
  if (!st.lib) return false;
  bool ok = Find(st.lib, init, &st.init) && Find(st.lib, deinit, &st.deinit) && Find(st.lib, send, &st.send) &&
            Find(st.lib, cancel, &st.cancel);
  // Novell's read entry takes other arguments, so it is kept in its own pointer. ReadFrom later
  // picks the call by which of the two pointers is set.
  ok = ok && (novell ? Find(st.lib, read, &st.recv_novell) : Find(st.lib, read, &st.read));
  if (!ok) {
    OutputDebugString((std::string("XLTR: ") + lib + " lacks an entry\n").c_str());
    StopStack(st);
  }
  return ok;
}

// Starts the stack: up (with its trap-ready bit when traps are on) or
// stopped and freed again.
bool StartStack(Stack& st, int trap_bit) {
  State& s = S();
  st.trap_bit = trap_bit;
  // The stack is given the window here, so the window must exist before any transport starts. A
  // negative result is a failure; the stack is then freed without deinit because up is still
  // false.
  if (st.init(s.traps_on ? 1 : 0, s.hwnd) < 0) {
    StopStack(st);
    return false;
  }
  st.up = true;
  // The bits of several stacks gather in trap_ready, and a stack that did not start adds none.
  if (s.traps_on) s.trap_ready = static_cast<WORD>(s.trap_ready | trap_bit);
  return true;
}

int StartTransports() {
  State& s = S();
  const std::string ini = CorvanIni();
  s.net_default = Ticks(ini, "NetworkDefaultTimeout", kMinNetTicks);
  s.async_default = Ticks(ini, "AsyncDefaultTimeout", kMinAsyncTicks);

  s.serial = SerialLink{};
  s.serial.lib = Load(transport::kSerLink);
  // The link is usable only with all three entries, so a library lacking one is dropped entirely.
  // Its absence is shown to the user but does not fail the start.
  if (s.serial.lib && !(Find(s.serial.lib, "bIsOutOfBand", &s.serial.is_out_of_band) &&
                        Find(s.serial.lib, "async_writeto", &s.serial.write_to) &&
                        Find(s.serial.lib, "vCancelAsyncSendReq", &s.serial.cancel))) {
    FreeLibrary(s.serial.lib);
    s.serial = SerialLink{};
  }
  if (!s.serial.lib) Box("Unable to initialize SERLINK.DLL.");

  const std::string protocols = Setting(ini, "Protocols");
  const bool ip = Names(protocols, "IP");
  const bool ipx = Names(protocols, "IPX");
  bool all_up = true;
  if (ip) {
    const std::string stacks = Setting(ini, "Stacks");
    if (Names(stacks, "WINSOCK")) {
      const bool up = LoadIpStack(s.winsock, transport::kWinSock, "iInitWinSockDll", "vDeInitWinSockDll",
                                  "iSendWinSockData", "iReadWinSockData", "vCancelWSSendReq", false) &&
                      StartStack(s.winsock, transport::kTrapBitIp);
      if (!up) {
        Box(s.traps_on ? "Unable to initialize WinSock. Please check SNMP Settings for Trap Administration   (XL_005)"
                       : "Unable to initialize WinSock.   (XL_001)");
        // A WinSock failure ends the start at once, before the other stacks and IPX are tried. The
        // NetManage and Novell branches below only note the failure and go on.
        return xltrcode::kTransport;
      }
    }
    if (Names(stacks, "NETMANAGEIP")) {
      // Shares its trap bit with WinSock, so the bit alone does not tell which stack is ready;
      // TrapStack also looks at the up flags.
      const bool up = LoadIpStack(s.netmanage, transport::kNetManage, "iInitTpaltDLL", "vDeInitTpaltDLL",
                                  "iSendTpaltData", "iReadTpaltData", "vCancelNMIPSendReq", false) &&
                      StartStack(s.netmanage, transport::kTrapBitIp);
      if (!up) {
        all_up = false;
        Box(s.traps_on ? "Unable to initialize NetManage IP stack. Please check NetManage SNMP Settings for Trap "
                         "Administration   (XL_005)"
                       : "Unable to initialize NetManage IP stack.   (XL_001)");
      }
    }
    if (Names(stacks, "NOVELLIP")) {
      const bool up = LoadIpStack(s.novell, transport::kNovellIp, "iInitNovellIPDLL", "vDeInitNovellIPDLL",
                                  "iSendNovellIPData", "iRecvNovellIPData", "vCancelNVIPSendReq", true) &&
                      StartStack(s.novell, transport::kTrapBitNovell);
      if (!up) {
        all_up = false;
        Box("Unable to initialize Novell IP stack   (XL_002)");
      }
    }
  }
  bool ipx_up = false;
  if (ipx) {
    Stack& st = s.ipx;
    st = Stack{};
    st.lib = Load(transport::kIpx);
    // IPX is looked up here rather than through LoadIpStack because its send and receive entries
    // have types of their own.
    bool ok = st.lib && Find(st.lib, "iInitializeIPX", &st.init) && Find(st.lib, "vDeinitIPX", &st.deinit) &&
              Find(st.lib, "iSendIPXData", &st.send_ipx) && Find(st.lib, "iRecvIPXData", &st.recv_ipx) &&
              Find(st.lib, "vCancelIPXSendReq", &st.cancel);
    if (!ok) StopStack(st);
    ipx_up = ok && StartStack(st, transport::kTrapBitIpx);
    if (!ipx_up) Box("Unable to initialize IPX stack.   (XL_004)");
  }
  // When IP is named, the IP stacks alone decide the result, and an IPX failure is only shown in
  // its box. IPX decides when it is the only protocol named; with neither named the start fails.
  if (ip) return all_up ? xltrcode::kOk : xltrcode::kTransport;
  if (ipx) return ipx_up ? xltrcode::kOk : xltrcode::kTransport;
  return xltrcode::kTransport;
}

// ---- Shut-down ---------------------------------------------------------------------------

// Releases everything the translator holds; safe to run again.
void Shutdown() {
  State& s = S();
  // The slots are dropped first, while the transports' entries are still loaded.
  DropAllSlots();
  // The table is only unlocked, not freed: this code did not allocate it.
  if (s.trap_table_locked) GlobalUnlock(s.trap_table);
  s.trap_table_locked = false;
  s.trap_table = HGLOBAL{};
  if (s.template_lib) {
    // The template library must release its own data before its code is unloaded.
    if (s.free_templates) s.free_templates();
    FreeLibrary(s.template_lib);
  }
  s.template_lib = HINSTANCE{};
  // The pointers go back to the substitutes so that none is left pointing into the unloaded
  // library.
  s.init_templates = NoTemplatesInit;
  s.free_templates = NoTemplatesFree;
  s.get_template = NoTemplate;
  for (Stack* st : {&s.winsock, &s.netmanage, &s.novell, &s.ipx}) StopStack(*st);
  if (s.serial.lib) FreeLibrary(s.serial.lib);
  s.serial = SerialLink{};
  // Needs s.hwnd as it was when the timer was set, so callers clear the handle only after this
  // function. The flag keeps a second run from killing the timer again.
  if (s.timer_set) TIKKKILL(s.hwnd, kXltrTimerId);
  s.timer_set = false;
  s.trap_ready = 0;
  s.running = false;
}

void UnregisterOurClass() {
  State& s = S();
  // The flag stays set when Windows refuses, as it does while a window of the class still exists;
  // iXltrInit then declines to start.
  if (s.class_registered && UnregisterClass(s.class_name.c_str(), s.instance)) s.class_registered = false;
}

// ---- The lock-problem log -------------------------------------------------------------

void WriteLockLog() {
  char name[80];
  GetPrivateProfileString("QRVS", "xltrlog", "xltrlog.err", name, sizeof name, "CORVAN.INI");
  // A bare name lies in the suite directory, never in the working directory.
  const std::optional<std::string> path = win::ResolveFile(name);
  if (!path) return;
  // Opened for appending, so earlier entries stay, and readable by the owner alone when created. A
  // log that cannot be opened is skipped without a word, and the caller carries on.
  const int fd = ::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char when[64];
  const std::size_t n = std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tm);
  std::string text = "XLTR: Memory lock/unlock problem.\n";
  text.append(when, n);
  text += "\n\n";
  // The entry is built first and written in one call, which keeps its lines together. A failed
  // write is ignored.
  const ssize_t w = ::write(fd, text.data(), text.size());
  (void)w;
  ::close(fd);
}

// ---- Reading datagrams ----------------------------------------------------------------

int ReadFrom(Stack* st, int mode) {
  State& s = S();
  // A missing stack reads as -1, the same as a read that yields nothing, so callers can pass on
  // the result of a stack search unchecked.
  if (!st) return -1;
  const int size = static_cast<int>(s.rx.size());
  if (st->recv_novell) return st->recv_novell(s.hwnd, 0, mode, s.rx.data(), size, 0);
  if (st->read) return st->read(s.hwnd, mode, s.rx.data(), size);
  return -1;
}

// The stack that reads traps: Novell IP with its bit, else the first of
// NetManage and WinSock with theirs.
Stack* TrapStack() {
  State& s = S();
  if (s.novell.up && (s.trap_ready & transport::kTrapBitNovell)) return &s.novell;
  if (s.trap_ready & transport::kTrapBitIp) {
    if (s.netmanage.up) return &s.netmanage;
    if (s.winsock.up) return &s.winsock;
  }
  return nullptr;
}

void Handle(int n) {
  State& s = S();
  // A negative count means that nothing was read; zero still goes on to HandleDatagram.
  if (n < 0) return;
  // A count beyond the buffer is no datagram we hold.
  if (static_cast<std::size_t>(n) > s.rx.size()) return;
  HandleDatagram(static_cast<std::size_t>(n));
}

void ReadIp() {
  State& s = S();
  // Answers to requests come first; the trap side is tried only when that read gives nothing and
  // traps are on. At most one datagram is handled per message.
  int n = ReadFrom(FirstIpStack(), transport::kModeRequest);
  if (n < 0 && s.traps_on) n = ReadFrom(TrapStack(), transport::kModeTrap);
  s.from_ipx = false;
  Handle(n);
}

void ReadIpx() {
  State& s = S();
  if (!s.ipx.up) return;
  int n = s.ipx.recv_ipx(s.hwnd, transport::kModeRequest, s.rx.data(), s.ipx_source);
  bool trap_port = false;
  if (n < 0 && s.traps_on && (s.trap_ready & transport::kTrapBitIpx)) {
    n = s.ipx.recv_ipx(s.hwnd, transport::kModeTrap, s.rx.data(), s.ipx_source);
    // Marks a datagram that came from the trap read. An answer read in request mode leaves
    // from_ipx false, even though it arrived over IPX.
    trap_port = n >= 0;
  }
  s.from_ipx = trap_port;
  Handle(n);
}

// Takes ownership of the block and frees it on every path, including when it does not lock or its
// length is refused. The datagram is copied into rx, so HandleDatagram works on the same buffer as
// for the other transports.
void OnPacketData(WPARAM length, HGLOBAL h) {
  State& s = S();
  if (!h) return;
  if (void* p = GlobalLock(h)) {
    // The length must be the block's own: never read past it.
    if (length < s.rx.size() && length <= GlobalSize(h)) {
      std::memcpy(s.rx.data(), p, length);
      s.from_ipx = false;
      HandleDatagram(length);
    }
    // GlobalUnlock returns nonzero while a lock remains. This function's own lock has just been
    // given back, so another holder is left, and that is what gets logged.
    if (GlobalUnlock(h)) WriteLockLog();
  }
  GlobalFree(h);
}

// ---- Dispatch and the busy guard ------------------------------------------------------

// Runs `work` with the busy state set; back at idle, arrival messages that
// were dropped meanwhile are posted again.
template <class F>
void Guarded(WORD state, F&& work) {
  State& s = S();
  // Set before the work starts, so a message that reaches the window procedure during the work
  // finds it busy and does not start a second job on the shared buffers.
  s.busy = state;
  work();
  s.busy = kIdle;
  // The flag holds one pending arrival however many messages were dropped. It is posted, not
  // called, so it is handled after this function has returned to idle. Whichever IP message was
  // missed, ws_message serves, since each of them leads to ReadIp.
  if (s.missed_ip && s.ws_message) {
    s.missed_ip = false;
    PostMessage(s.hwnd, s.ws_message, 0, 0);
  }
  if (s.missed_ipx) {
    s.missed_ipx = false;
    PostMessage(s.hwnd, WM_XLTR_IPXRCVD, 0, 0);
  }
}

// A request found busy goes back at once with status 146 (a block that
// does not lock is ignored).
void RefuseRequest(HGLOBAL h) {
  Work w;
  if (!w.Lock(h)) return;
  ++S().refused;
  // The status is passed negated, and the block goes back to its sender through HandBack instead
  // of being freed here.
  HandBack(w, -xltrstatus::kBusy);
}

LRESULT XltrWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  State& s = S();
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      // Runs also when someone else destroys the window. The class stays registered then, and the
      // next iXltrInit removes it.
      Shutdown();
      return 0;
    case WM_TIMER:
      if (wp != kXltrTimerId) break;
      // A tick that finds the translator busy is counted and dropped; no flag is kept because the
      // timer will fire again.
      if (s.busy != kIdle) {
        ++s.refused;
        return 0;
      }
      Guarded(kBusyTick, [] { OnTick(); });
      return 0;
    case WM_XLTR_REQUEST: {
      // The block's handle travels in the low word of lParam, as iXltrSubmit packs it: handle
      // 0x1234 arrives as 0x00001234.
      const HGLOBAL h{LOWORD(static_cast<std::uintmax_t>(lp))};
      if (!h) return 0;
      if (s.busy != kIdle) {
        RefuseRequest(h);
        return 0;
      }
      Guarded(kBusyRequest, [h] { OnRequest(h); });
      return 0;
    }
    case WM_XLTR_PKTRCVD:
    case WM_XLTR_IPRCVD:
      if (s.busy != kIdle) {
        ++s.refused;
        s.missed_ip = true;
        return 0;
      }
      Guarded(kBusyArrival, [] { ReadIp(); });
      return 0;
    case WM_XLTR_IPXRCVD:
      if (s.busy != kIdle) {
        ++s.refused;
        s.missed_ipx = true;
        return 0;
      }
      Guarded(kBusyArrival, [] { ReadIpx(); });
      return 0;
    // Posted again rather than flagged when busy, because lParam has to reach OnSendRefused and a
    // flag could not carry it.
    case WM_XLTR_SENDREFUSED:
      // A datagram the transport accepted and the system then refused.
      if (s.busy != kIdle) {
        PostMessage(hwnd, msg, wp, lp);  // told again once idle
        return 0;
      }
      Guarded(kBusyArrival, [lp] { OnSendRefused(static_cast<DWORD>(lp)); });
      return 0;
    case WM_XLTR_PKTDATA: {
      const HGLOBAL h{LOWORD(static_cast<std::uintmax_t>(lp))};
      if (s.busy != kIdle) {
        ++s.refused;
        // The message owns its block, so it must be freed even when refused. This datagram is
        // lost, unlike an arrival notice, which is posted again.
        if (h) GlobalFree(h);
        return 0;
      }
      Guarded(kBusyArrival, [wp, h] { OnPacketData(wp, h); });
      return 0;
    }
    default:
      // The number is registered at run time and cannot be a case label. Zero is excluded because
      // it means that registration failed, and WM_NULL would otherwise match.
      if (msg == s.ws_message && msg != 0) {
        if (s.busy != kIdle) {
          ++s.refused;
          s.missed_ip = true;
          return 0;
        }
        Guarded(kBusyArrival, [] { ReadIp(); });
        return 0;
      }
      break;
  }
  return DefWindowProc(hwnd, msg, wp, lp);
}

// The start after the window exists; a negative result ends it.
int Start(const char* template_library, HGLOBAL trap_table) {
  State& s = S();
  if (s.traps_on && trap_table) {
    s.trap_table = trap_table;
    // The table stays locked until Shutdown; the flag records whether the lock succeeded, so only
    // a real lock is undone.
    s.trap_table_locked = GlobalLock(trap_table) != nullptr;
  }

  s.template_lib = Load(template_library && *template_library ? template_library : kDefaultTemplateLibrary);
  if (s.template_lib && !(Find(s.template_lib, "iInitSvcTemplate", &s.init_templates) &&
                          Find(s.template_lib, "iFreeSvcTemplate", &s.free_templates) &&
                          Find(s.template_lib, "iGetServiceTemplate", &s.get_template))) {
    FreeLibrary(s.template_lib);
    s.template_lib = HINSTANCE{};
  }
  if (!s.template_lib) {
    s.init_templates = NoTemplatesInit;
    s.free_templates = NoTemplatesFree;
    s.get_template = NoTemplate;
    return -1;
  }
  // Zero is success. A negative result ends the start, while a positive one continues without the
  // library, with the substitutes answering each template lookup. The library's free entry is not
  // called, since its init did not succeed.
  if (const int r = s.init_templates(); r != 0) {
    FreeLibrary(s.template_lib);
    s.template_lib = HINSTANCE{};
    s.init_templates = NoTemplatesInit;
    s.free_templates = NoTemplatesFree;
    s.get_template = NoTemplate;
    if (r < 0) return r;
  }

  // Slots and busy state are cleared before the transports start, because from then on messages
  // may arrive.
  for (Slot& slot : s.slots) slot = Slot{};
  s.busy = kIdle;
  s.missed_ip = s.missed_ipx = false;

  // A failure from here on leaves the loaded libraries in place; iXltrInit undoes them through
  // Shutdown.
  if (StartTransports() < 0) return -1;
  if (TIKKSET(s.hwnd, kXltrTimerId, kXltrTickMs, nullptr) == 0) return -1;
  s.timer_set = true;
  return 0;
}

}  // namespace
}  // namespace xltr

using namespace xltr;

int iXltrInit(HINSTANCE instance, HWND trap_window, const char* class_name, const char* template_library, int traps,
              WORD /*reserved*/, HWND* hwnd_out, HGLOBAL trap_table) {
  State& s = S();
  // IsWindow is asked as well as the flag, so a window that still exists blocks a second start
  // even when running is false.
  if (s.running || IsWindow(s.hwnd)) return -1;  // one translator per program
  UnregisterOurClass();                           // left by a window someone else destroyed
  if (s.class_registered) return -1;

  s.trap_window = trap_window;
  s.traps_on = traps == 1;
  // Must be stored before Start runs, because CorvanIni uses it to find the settings.
  s.instance = instance;
  // A copy is kept, cut to kMaxClassName characters, because the name is needed again to
  // unregister the class long after the caller's string may be gone.
  s.class_name = class_name ? std::string(class_name).substr(0, kMaxClassName) : std::string();
  s.refused = 0;
  s.trap_ready = 0;
  s.unmatched = s.other_pdus = s.traps = 0;
  s.tx.assign(kTxBuffer, 0);

  // Done before the window exists, so the window procedure knows the number from its first
  // message. Windows gives the same number to every program registering this name.
  s.ws_message = RegisterWindowMessage(kXltrWsPktRcvdName);

  WNDCLASS wc;
  wc.style = kClassStyle;
  wc.lpfnWndProc = XltrWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = s.class_name.c_str();
  if (!RegisterClass(&wc)) return -1;
  s.class_registered = true;
  // WM_CREATE reaches the window procedure during this call, when s.hwnd does not yet hold the new
  // handle.
  s.hwnd = CreateWindow(s.class_name.c_str(), kXltrTitle, WS_THICKFRAME, 30, 30, 150, 50, HWND{}, HMENU{}, instance,
                        nullptr);
  if (!s.hwnd) {
    UnregisterOurClass();
    return -1;
  }
  // The window is created without WS_VISIBLE: it stays hidden.

  const int r = Start(template_library, trap_table);
  if (r < 0) {
    // Whatever the start opened goes again, window and class included.
    DestroyWindow(s.hwnd);
    // DestroyWindow has normally run this already through WM_DESTROY; the second run finds nothing
    // left to release. The class can be unregistered only after the window is gone.
    Shutdown();
    s.hwnd = HWND{};
    UnregisterOurClass();
    return r;
  }
  s.running = true;
  if (hwnd_out) *hwnd_out = s.hwnd;
  return 0;
}

int iXltrDestroy() {
  State& s = S();
  // Blocks handed over but not yet taken are freed, not lost with the window.
  if (IsWindow(s.hwnd)) {
    MSG m;
    // Only request messages are taken out, since their blocks would otherwise have no owner once
    // the queue goes with the window.
    while (PeekMessage(&m, s.hwnd, WM_XLTR_REQUEST, WM_XLTR_REQUEST, PM_REMOVE))
      vFreeXltrReq(HGLOBAL{LOWORD(static_cast<DWORD>(m.lParam))});
  }
  if (IsWindow(s.hwnd)) DestroyWindow(s.hwnd);
  // Covers the case where the window was already gone and no WM_DESTROY came from here. Calling
  // iXltrDestroy without a start, or twice, also ends with 0.
  Shutdown();
  s.hwnd = HWND{};
  UnregisterOurClass();
  return 0;
}

// Returns 0 once the block is queued; its outcome comes later. On -1 nothing was queued and
// nothing here freed the block, so it stays with the caller.
int iXltrSubmit(HGLOBAL block) {
  State& s = S();
  if (!IsWindow(s.hwnd)) return -1;
  Work w;
  if (!w.Lock(block)) return -1;
  const bool ok = w.req->Kind() == xltrreq::kKindRequest;
  // The lock is given up before posting, so the block does not sit in the queue locked; the
  // receiving side locks it for itself.
  w.Release();
  if (!ok) return -1;
  return PostMessage(s.hwnd, WM_XLTR_REQUEST, 0, MAKELPARAM(block.raw(), 0)) ? 0 : -1;
}

namespace xltr {

Counters GetCounters() {
  State& s = S();
  Counters c;
  c.running = s.running;
  c.hwnd = s.hwnd;
  c.busy = s.busy;
  c.refused = s.refused;
  c.trap_ready = s.trap_ready;
  c.unmatched = s.unmatched;
  c.other_pdus = s.other_pdus;
  c.traps = s.traps;
  c.net_default = s.net_default;
  c.async_default = s.async_default;
  // Counted afresh from the slots on each call, so there is no separate total to keep in step.
  for (const Slot& slot : s.slots) c.outstanding += slot.outstanding() ? 1 : 0;
  c.serial_loaded = static_cast<bool>(s.serial.lib);
  c.winsock_up = s.winsock.up;
  c.netmanage_up = s.netmanage.up;
  c.novell_up = s.novell.up;
  c.ipx_up = s.ipx.up;
  return c;
}

}  // namespace xltr
