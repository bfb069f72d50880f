// The translator's start and shut-down: the corvan.ini transport settings,
// the boxes of a failing start, the default time-out floors, the template
// library, and that a start that fails, like a shut-down, leaves nothing
// open behind it.
#include <gtest/gtest.h>

#include "include/tikksvc.h"
#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;

// The tests compare each box's whole text, so the runs of blanks before the codes count as well.
// The code alone does not tell the boxes apart: the WinSock and NetManage texts both end in
// XL_001.
constexpr const char* kXL001 = "Unable to initialize WinSock.   (XL_001)";
constexpr const char* kXL005 = "Unable to initialize WinSock. Please check SNMP Settings for Trap Administration   (XL_005)";
constexpr const char* kXL004 = "Unable to initialize IPX stack.   (XL_004)";
constexpr const char* kNM001 = "Unable to initialize NetManage IP stack.   (XL_001)";
constexpr const char* kNovell = "Unable to initialize Novell IP stack   (XL_002)";
constexpr const char* kSerLink = "Unable to initialize SERLINK.DLL.";

// A UDP port that was free a moment ago.
int FreePort() {
  // The number is read before r is destroyed on return, and nothing reserves the port afterwards.
  // Another process could still take it before the translator opens its trap socket.
  Responder r;
  return r.port();
}

// Runs starts and shut-downs against marked or faked modules. Table rows share one process, so a
// row calls Reset first, then starts the translator, then compares the result with BoxTexts and
// the counters. After a failed start ExpectNothingOpen looks for leftovers.
class XltrStart : public XltrFixture {
 protected:
  // Undoes one case's marks and fakes before the next.
  void Reset() {
    // The translator goes first, while the modules and host it was started with are still in
    // place.
    iXltrDestroy();
    for (const char* m : {transport::kSerLink, transport::kWinSock, transport::kNetManage, transport::kNovellIp,
                          transport::kIpx, "RONDEL.DLL"})
      win::SetModuleMissing(m, false);
    // Puts the built-in modules back where a row registered a fake stack, so the next row does not
    // inherit its failing init_result.
    suite::RegisterBuiltinModules();
    win::TheNullHost().Reset();
    // Zero means no limit rather than no timers: the starts that follow still get theirs.
    tikksvc::SetTimerLimit(0);
  }
  // Checks what the boxes have in common and returns their texts in order, so a caller compares
  // number, order and wording in one step. The masks pick the modality and icon bits out of the
  // type, leaving its other bits unchecked.
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> t;
    for (const auto& b : Boxes()) {
      EXPECT_EQ(b.caption, "SNMP Translator");
      EXPECT_EQ(b.type & MB_MODEMASK, MB_SYSTEMMODAL) << b.text;
      EXPECT_EQ(b.type & MB_ICONMASK, MB_ICONSTOP) << b.text;
      EXPECT_FALSE(b.owner) << "owned by the desktop";
      t.push_back(b.text);
    }
    return t;
  }
  // Nothing of a translator is left: no window, descriptor, timer or module.
  void ExpectNothingOpen(std::size_t other_timers = 0) {
    // Searches by title with no class, because the tests start the translator under different
    // class names. other_timers is the number of timers the test itself still holds.
    EXPECT_FALSE(FindWindow(nullptr, kXltrTitle));
    EXPECT_TRUE(win::WatchedFds().empty());
    EXPECT_EQ(win::WindowTimerCount(), other_timers);
    for (const char* m : {transport::kSerLink, transport::kWinSock, transport::kNetManage, transport::kNovellIp,
                          transport::kIpx, "RONDEL.DLL"})
      EXPECT_EQ(GetModuleUsage(GetModuleHandle(m)), 0) << m;
    EXPECT_FALSE(xltr::GetCounters().running);
  }
};

// One row of the start table. The four flags at the end are the stacks expected up after the call;
// rows whose start fails expect all four to be false, even if a library was loaded on the way.
struct StartCase {
  const char* name;
  std::string velquist;          // the [Velquist] lines
  int traps;
  std::function<void()> prepare; // marks and fakes
  int result;
  std::vector<std::string> boxes;
  bool winsock, netmanage, novell, ipx;
};

TEST_F(XltrStart, TransportSettings) {
  // Declared outside the loop so that the port stays taken until the row that needs it has run.
  Responder busy;  // holds a port, so a trap socket cannot have it
  const std::string busy_trap = "TrapPort=" + std::to_string(busy.port()) + "\n";
  const std::string free_trap = "TrapPort=" + std::to_string(FreePort()) + "\n";
  // The result is set after registering, so that registering the fake cannot overwrite it.
  auto winsock_fails = [] {
    RegisterFakeStack(transport::kWinSock);
    Fake().init_result = -1;
  };
  // Boxes and result are judged separately. "ip , ipx" shows XL_004 for IPX yet returns 0 because
  // IP is up, while IPX alone shows the same box and returns -1.
  const std::vector<StartCase> cases = {
      {"IP over WinSock", "Protocols=IP\nStacks=WINSOCK\n", 0, nullptr, 0, {}, true, false, false, false},
      {"words in any case with blanks name IP and IPX; IPX fails with XL_004 and the start still succeeds",
       "Protocols= ip , ipx \nStacks=  winsock\n", 0, nullptr, 0, {kXL004}, true, false, false, false},
      {"a trailing comma adds nothing", "Protocols=IP,\nStacks=WINSOCK,\n", 0, nullptr, 0, {}, true, false, false,
       false},
      {"an empty Protocols fails the start", "Protocols=\nStacks=WINSOCK\n", 0, nullptr, -1, {}, false, false, false,
       false},
      {"no corvan.ini at all fails the start", "", 0, [this] { std::filesystem::remove(dir_ + "/corvan.ini"); }, -1,
       {}, false, false, false, false},
      {"words other than IP and IPX are ignored", "Protocols=TCP, IPv6\nStacks=WINSOCK\n", 0, nullptr, -1, {}, false,
       false, false, false},
      {"only IPX, which Linux lacks", "Protocols=IPX\n", 0, nullptr, -1, {kXL004}, false, false, false, false},
      {"WinSock failing ends the start at once: NetManage is never tried",
       "Protocols=IP\nStacks=WINSOCK,NETMANAGEIP\n", 0,
       [=] {
         winsock_fails();
         win::SetModuleMissing(transport::kNetManage, true);  // would show its own box if tried
       },
       -1, {kXL001}, false, false, false, false},
      {"a WinSock library that does not load fails like one that does not start", "Protocols=IP\nStacks=WINSOCK\n", 0,
       [] { win::SetModuleMissing(transport::kWinSock, true); }, -1, {kXL001}, false, false, false, false},
      {"a stack lacking an entry counts as not started", "Protocols=IP\nStacks=WINSOCK\n", 0,
       [] { win::SetExportAbsent(transport::kWinSock, "iReadWinSockData", true); }, -1, {kXL001}, false, false,
       false, false},
      {"NetManage failing shows its box; the start fails", "Protocols=IP\nStacks=NETMANAGEIP,WINSOCK\n", 0,
       [] { win::SetModuleMissing(transport::kNetManage, true); }, -1, {kNM001}, false, false, false, false},
      {"Novell IP failing shows XL_002", "Protocols=IP\nStacks=NOVELLIP\n", 0,
       [] { win::SetModuleMissing(transport::kNovellIp, true); }, -1, {kNovell}, false, false, false, false},
      {"all three IP stacks", "Protocols=IP\nStacks=NOVELLIP,NETMANAGEIP,WINSOCK\n", 0, nullptr, 0, {}, true, true,
       true, false},
      {"IP named with no stack starts with nothing to send over", "Protocols=IP\nStacks=\n", 0, nullptr, 0, {}, false,
       false, false, false},
      {"traps on: the trap port in use gives XL_005", "Protocols=IP\nStacks=WINSOCK\n" + busy_trap, 1, nullptr, -1,
       {kXL005}, false, false, false, false},
      {"traps on with a free trap port", "Protocols=IP\nStacks=WINSOCK\n" + free_trap, 1, nullptr, 0, {}, true, false,
       false, false},
      {"no SERLINK.DLL: one box, then the start goes on", "Protocols=IP\nStacks=WINSOCK\n", 0,
       [] { win::SetModuleMissing(transport::kSerLink, true); }, 0, {kSerLink}, true, false, false, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WriteIni(c.velquist);
    // Runs after WriteIni because one row's prepare deletes the corvan.ini just written.
    if (c.prepare) c.prepare();
    HWND out;
    const int r = iXltrInit(HINSTANCE{}, reply_, "XltrStartClass", nullptr, c.traps, 0, &out, HGLOBAL{});
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
    // Read after failed starts too, where the up flags must not still show a stack.
    const xltr::Counters k = xltr::GetCounters();
    EXPECT_EQ(k.winsock_up, c.winsock);
    EXPECT_EQ(k.netmanage_up, c.netmanage);
    EXPECT_EQ(k.novell_up, c.novell);
    EXPECT_EQ(k.ipx_up, c.ipx);
    if (r == 0) {
      EXPECT_EQ(out, FindWindow("XltrStartClass", "SNMP Translator"));
      EXPECT_TRUE(win::HasWindowTimer(out, kXltrTimerId));
      EXPECT_FALSE(GetWindowLong(out, GWL_STYLE) & WS_VISIBLE) << "the window stays hidden";
      EXPECT_EQ(k.trap_ready, c.traps == 1 ? transport::kTrapBitIp : 0);
    } else {
      ExpectNothingOpen();
    }
    // Reset has no step for the absent-entry mark, so it is taken back here after each row,
    // whether or not the row set it.
    win::SetExportAbsent(transport::kWinSock, "iReadWinSockData", false);
  }
  // The last row starts successfully, so this also checks that an ordinary shut-down leaves
  // nothing open.
  Reset();
  ExpectNothingOpen();
}

// Each setting is raised to its own floor, 2 for the network and 12 for the serial link,
// independently of the other. So 1 becomes 2 while 20 stays 20; negative or unreadable values end
// at the floor, and 99999 is held to 0xFFFF, the most a WORD can carry.
TEST_F(XltrStart, DefaultTimeoutFloors) {
  struct Case {
    const char* lines;
    WORD net, async;
  } cases[] = {
      {"", 2, 12},
      {"NetworkDefaultTimeout=1\nAsyncDefaultTimeout=20\n", 2, 20},
      {"NetworkDefaultTimeout=5\nAsyncDefaultTimeout=3\n", 5, 12},
      {"NetworkDefaultTimeout=-4\nAsyncDefaultTimeout=junk\n", 2, 12},
      {"NetworkDefaultTimeout=99999\n", 0xFFFF, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteIni(std::string("Protocols=IP\nStacks=WINSOCK\n") + c.lines);
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(xltr::GetCounters().net_default, c.net);
    EXPECT_EQ(xltr::GetCounters().async_default, c.async);
    iXltrDestroy();
  }
}

TEST_F(XltrStart, TemplateLibrary) {
  WriteIni("Protocols=IP\nStacks=WINSOCK\n");
  HWND out;
  // Missing: the start fails.
  win::SetModuleMissing("RONDEL.DLL", true);
  EXPECT_EQ(Start(), -1);
  ExpectNothingOpen();
  win::SetModuleMissing("RONDEL.DLL", false);
  // No rondel.tpl: the library answers 1 and the start goes on without it.
  EXPECT_EQ(Start(), 0);
  EXPECT_EQ(GetModuleUsage(GetModuleHandle("RONDEL.DLL")), 0) << "freed after its failed start";
  iXltrDestroy();
  // A file that does not parse: the library's -1 ends the start.
  WriteFile("rondel.tpl", "[service 1]\nscalar oid=1.3.6\n");
  EXPECT_EQ(Start(), -1);
  ExpectNothingOpen();
  EXPECT_NE(win::TheNullHost().DebugText().find("rondel.tpl: line 2: a template begins with its header"),
            std::string::npos)
      << win::TheNullHost().DebugText();
  // A library of another name, and a good file.
  WriteFile("rondel.tpl", kTemplates);
  // The lower-case name without an extension must reach the same module; the usage count of 1
  // below shows that it did.
  EXPECT_EQ(iXltrInit(HINSTANCE{}, reply_, "XltrTestClass", "rondel", 0, 0, &out, HGLOBAL{}), 0);
  EXPECT_EQ(GetModuleUsage(GetModuleHandle("RONDEL.DLL")), 1);
  // A different class name is used, so the refusal comes from the running translator and not from
  // a class registered twice.
  EXPECT_EQ(iXltrInit(HINSTANCE{}, reply_, "Another", nullptr, 0, 0, &out, HGLOBAL{}), -1)
      << "one translator per program";
  iXltrDestroy();
  EXPECT_EQ(iXltrDestroy(), 0) << "twice is harmless";
}

TEST_F(XltrStart, NoTimerLeftFailsAndReleasesEverything) {
  WriteIni("Protocols=IP\nStacks=WINSOCK,NOVELLIP\n");
  // The limit must be in force before the test takes its timer, so that the translator's own
  // request is the one that fails.
  tikksvc::SetTimerLimit(1);
  HWND other = MakeReplyWindow();
  ASSERT_NE(TIKKSET(other, 1, 1000, nullptr), 0u);  // the only timer there is
  EXPECT_EQ(Start(), -1);
  // The one timer still counted belongs to the test's window.
  ExpectNothingOpen(1);
  TIKKKILL(other, 1);
  DestroyWindow(other);
  tikksvc::SetTimerLimit(0);
}

TEST_F(XltrStart, ShutDownDropsOutstandingRequestsWithoutAReply) {
  WriteFile("rondel.tpl", kTemplates);
  WriteIni("Protocols=IP\nStacks=WINSOCK\n");
  RegisterFakeStack();
  ASSERT_EQ(Start(), 0);
  HGLOBAL a = MakeBlock(Plan(1, 1));
  HGLOBAL b = MakeBlock(Plan(1, 2));
  ASSERT_EQ(iXltrSubmit(a), 0);
  ASSERT_EQ(iXltrSubmit(b), 0);
  // Submitting only queues the blocks; they count as outstanding once the messages are pumped.
  win::PumpMessages();
  ASSERT_EQ(xltr::GetCounters().outstanding, 2u);
  EXPECT_EQ(iXltrDestroy(), 0);
  EXPECT_EQ(Fake().cancels, 2) << "every outstanding send is cancelled";
  EXPECT_EQ(Fake().deinit_calls, 1);
  EXPECT_EQ(Fake().last_deinit_bit, 0) << "traps were off";
  // The time-out cases turn 10000 ms into 25 ticks, or 400 ms each, so this is 150 ticks against
  // the 3 a default request needs. A timer that survived would have posted its replies by now.
  win::AdvanceClock(60000);
  EXPECT_TRUE(Replies().empty());
  // No reply handed these blocks back, so they are still the test's to free.
  FreeBlock(a);
  FreeBlock(b);
  // A window destroyed by someone else shuts the translator down just the same.
  ASSERT_EQ(Start(), 0);
  DestroyWindow(xltr_);
  EXPECT_FALSE(xltr::GetCounters().running);
  EXPECT_EQ(GetModuleUsage(GetModuleHandle(transport::kWinSock)), 0);
  EXPECT_EQ(Start(), 0) << "and it can start again";
}

TEST_F(XltrStart, SubmitRefusesWhatIsNoRequest) {
  WriteFile("rondel.tpl", kTemplates);
  WriteIni("Protocols=IP\nStacks=WINSOCK\n");
  HGLOBAL b = MakeBlock(Plan(1));
  EXPECT_EQ(iXltrSubmit(b), -1) << "no translator yet";
  RegisterFakeStack();
  ASSERT_EQ(Start(), 0);
  BlockPlan s = Plan(1);
  s.kind = 2;
  HGLOBAL wrong = MakeBlock(s);
  EXPECT_EQ(iXltrSubmit(wrong), -1);
  EXPECT_EQ(iXltrSubmit(HGLOBAL{0x7777}), -1);
  HGLOBAL small = GlobalAlloc(GHND, 100);
  // The header takes 128 bytes, so a block of 100 cannot hold one.
  EXPECT_EQ(iXltrSubmit(small), -1) << "too small for a header";
  // A request message without a block, or with a handle that is no block.
  PostMessage(xltr_, WM_XLTR_REQUEST, 0, 0);
  PostMessage(xltr_, WM_XLTR_REQUEST, 0, MAKELPARAM(0x7777, 0));
  win::PumpMessages();
  EXPECT_TRUE(Replies().empty());
  EXPECT_TRUE(Fake().sent.empty());
  // A refused submit leaves the block with its caller, so all three are freed here.
  for (HGLOBAL h : {b, wrong, small}) GlobalFree(h);
}

}  // namespace
