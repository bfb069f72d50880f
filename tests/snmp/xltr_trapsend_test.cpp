// A trap we send (request type 8) reaches net-snmp's snmptrapd (the
// snmptrapd fixture on loopback, logging to CORVAN_SNMPTRAPD_LOG): the log
// shows our enterprise, generic and specific codes and both bindings, and
// the request comes back as WM_XLTR_TRAPSENT with status 0 and no slot
// taken.
#include <sys/inotify.h>

#include "snmp/xltrtrap.h"
#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;
namespace t = xltrtrap;

std::vector<std::pair<UINT, HGLOBAL>>& Sent() {
  static std::vector<std::pair<UINT, HGLOBAL>> s;
  return s;
}
LRESULT SentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_XLTR_TRAPSENT || m == WM_XLTR_REPLY) {
    Sent().push_back({m, HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))}});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits (real time, bounded) until the log holds `want` after offset `from`,
// woken by the log's changes; the new part of the log.
std::string WaitForLog(const std::string& path, std::size_t from, const std::string& want, int ms) {
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ::inotify_add_watch(fd, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
  std::string text;
  for (int waited = 0; waited <= ms; waited += 100) {
    text = Slurp(path);
    text = text.size() > from ? text.substr(from) : std::string();
    if (text.find(want) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) == 1) {
      char buf[4096];
      while (::read(fd, buf, sizeof buf) > 0) {
      }
    }
  }
  ::close(fd);
  return text;
}

constexpr const char* kTrapTemplates = R"(
[service 20]
# ifDescr.i of the interface in the request part, and sysUpTime.0
header request=trap part=4 bindings=2
table oid=1.3.6.1.2.1.2.2.1.2 type=text data=0 size=32
index type=integer data=0 size=4
scalar oid=1.3.6.1.2.1.1.3 type=ticks data=32 size=4
)";

TEST_F(XltrFixture, SentTrapReachesSnmptrapd) {
  const char* port = std::getenv("CORVAN_SNMPTRAPD_PORT");
  const char* log = std::getenv("CORVAN_SNMPTRAPD_LOG");
  ASSERT_TRUE(port && log) << "run under the snmptrapd fixture";
  static bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = SentProc;
    wc.lpszClassName = "XltrTrapSent";
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  const HWND win = CreateWindow("XltrTrapSent", "sent", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  Sent().clear();

  WriteFile("rondel.tpl", std::string(kTemplates) + kTrapTemplates);
  // Traps off: our trap port setting is only where traps are sent.
  WriteIni(std::string("Protocols=IP\nStacks=WINSOCK\nTrapPort=") + port + "\n");
  ASSERT_EQ(Start(), 0);

  // The trap record: enterprise 1.3.6.1.4.1.32473.7, agent 127.0.0.9,
  // enterpriseSpecific 33, time-stamp 1234.
  const std::initializer_list<WORD> ent{1, 3, 6, 1, 4, 1, 32473, 7};
  const std::size_t rec_size = t::kRecordBase + 2 * ent.size();
  HGLOBAL rec = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(rec_size));
  {
    win::GlobalLockGuard g(rec);
    BYTE* r = g.data();
    le::put(r, t::recSize, static_cast<DWORD>(rec_size));
    NETADDR a{};
    ASSERT_TRUE(bTextToAddr(&a, "127.0.0.9"));
    corvan::WriteAddr(r, t::recAgent.offset, a);
    le::put(r, t::recGeneric, 6);
    le::put(r, t::recSpecific, 33);
    le::put(r, t::recTime, 1234);
    le::put_text(r, t::recCommunity, "public");
    le::put(r, t::recOidCount, static_cast<DWORD>(ent.size()));
    std::size_t k = 0;
    for (WORD id : ent) le::wr16(r, t::kRecordBase + 2 * k++, id);
  }
  BlockPlan p = Plan(20);
  p.reply = win;
  p.request_part = {7, 0, 0, 0};
  Bytes data(36, 0);
  const std::string text = "link seven";
  std::copy(text.begin(), text.end(), data.begin());
  le::wr32(data.data(), 32, 4242);
  p.data = data;
  p.cb_data = 36;
  p.hdata = rec;
  const HGLOBAL b = Make(p);

  const std::size_t from = Slurp(log).size();
  ASSERT_EQ(iXltrSubmit(b), 0);
  ASSERT_TRUE(win::PumpUntil([] { return !Sent().empty(); }, 5000));
  EXPECT_EQ(Sent().back().first, WM_XLTR_TRAPSENT);
  EXPECT_EQ(Sent().back().second, b);
  EXPECT_EQ(View(b).status(), 0);
  EXPECT_EQ(xltr::GetCounters().outstanding, 0u) << "no slot stays taken";

  const std::string got = WaitForLog(log, from, "Timeticks", 5000);
  for (const char* want : {"TRAP, SNMP v1, community public", ".1.3.6.1.4.1.32473.7 Enterprise Specific Trap (33)",
                           "Uptime: 0:00:12.34", // A text field goes out with its NUL, so snmptrapd shows the bytes.
                           ".1.3.6.1.2.1.2.2.1.2.7 = Hex-STRING: 6C 69 6E 6B 20 73 65 76 65 6E 00",
                           ".1.3.6.1.2.1.1.3.0 = Timeticks: (4242)", "127.0.0.9"})
    EXPECT_NE(got.find(want), std::string::npos) << want << " in:\n" << got;

  // The block goes back to us; the record stays the requester's.
  {
    win::GlobalLockGuard g(b);
    XLTRREQ::Over(g)->SetDataHandle(HGLOBAL{});
  }
  GlobalFree(rec);
  Sent().clear();
  DestroyWindow(win);
}

}  // namespace
