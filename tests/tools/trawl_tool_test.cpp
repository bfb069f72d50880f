// The trawl tool as real child processes on a fresh suite directory: a
// collection defined, listed, shown, stopped and removed without a
// community ever on the command line or in the output; what define refuses
// (a table) and that it then stores nothing; a second collector refused;
// and, against the simulated switch (fixture simnet), `trawl collect` at
// 1 s storing raw values between snmpget readings taken before and after,
// and its samples reaching this program's window as live blocks while a
// live message broadcast by another program reaches none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "include/trawlapi.h"
#include "platform/win/atom.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/message.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "platform/afx/wnd.h"
#include "reports/reprapp.h"
#include "reports/resource.h"
#include "tests/common/tempsuite.h"
#include "tests/suite/trawltest.h"

// The tests run trawl, plenor and snmpget as children while this process keeps turning its own
// message loop. Results are checked by the child's output, by opening the store directly, and by
// the blocks that the trawl library hands to this process. A device has to be added before a
// collection on it is defined, and the collection has to exist before its samples are awaited. The
// collector runs in the background under its own output files while other commands come and go.
// Tear-down compares the number of global blocks with the number at set-up, so a test must free
// what it was given.
extern char** environ;

namespace {

// code is the exit status, -2 for a child killed after the time limit, or -3 for one that a signal
// ended.
struct Result {
  int code = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, not an error.
std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class TrawlToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("trawl-tool-XXXXXX"));
    dir_ = suite_.dir();
    unsetenv("XDG_RUNTIME_DIR");
    trawl::live::Reset();
    // Counted after the reset, so blocks left in the live state by an earlier test are not part of
    // the baseline.
    blocks_ = win::GlobalBlocks().size();
    // A short real-clock timer wakes the waits below to look at the store
    // and the children again.
    static const bool registered = [] {
      // DefWindowProc is enough, since the timer message matters only for waking the loop. The
      // static registers the class once for all tests.
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "TrawlToolTicker";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    ticker_ = CreateWindow("TrawlToolTicker", "", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    // A child that changes the store or the lock file posts nothing to this process, so without
    // the 50 ms tick a wait might not test its condition again.
    ASSERT_TRUE(win::SetWindowTimer(ticker_, 1, 50));
  }
  void TearDown() override {
    // Comes first because a test that failed midway may leave the collector running, and the wait
    // for its end still uses the ticker.
    StopCollector();
    DestroyWindow(ticker_);
    // Must precede the count below, or blocks still held by the live state would be reported as
    // leaks.
    trawl::live::Reset();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }

  // Starts a program with its standard streams in files of the suite
  // directory; its pid.
  pid_t Spawn(const std::string& exe, std::vector<std::string> args, const std::string& input, const std::string& tag) {
    // The tag keeps the streams of children apart: "collect" files survive the "run" files that
    // each later command overwrites.
    const std::string in = dir_ + "/" + tag + ".in", out = dir_ + "/" + tag + ".out", err = dir_ + "/" + tag + ".err";
    std::ofstream(in) << input;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string path = exe;
    std::vector<char*> argv{path.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The search through PATH is needed for the bare name snmpget; a name with a slash in it is
    // used as it stands.
    EXPECT_EQ(posix_spawnp(&pid, path.c_str(), &fa, nullptr, argv.data(), environ), 0) << exe;
    posix_spawn_file_actions_destroy(&fa);
    // The child is still running or not yet reaped here, so the caller has to pass the pid to
    // Wait.
    return pid;
  }
  // Waits for a child, turning this program's loop meanwhile (a bounded real
  // wait; the child's end wakes the loop through a process descriptor).
  int Wait(pid_t pid, int max_ms = 20000) {
    // The descriptor becomes readable when the child ends. Where the call is not supported it
    // gives -1, and the wait then relies on the ticker alone.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // The callback does nothing because waking the loop is enough; the condition below does the
    // reaping.
    if (pidfd >= 0) win::WatchFd(pidfd, [] {});
    int status = 0;
    bool done = false;
    // waitpid gives 0 while the child runs and the pid once it has been reaped. The assignment
    // keeps that outcome, since a reaped child must not be waited for again.
    win::PumpUntil([&] { return done = waitpid(pid, &status, WNOHANG) == pid; }, max_ms);
    if (pidfd >= 0) {
      // Taken out of the loop before the close, so the loop does not watch a descriptor number
      // that may be reused.
      win::UnwatchFd(pidfd);
      close(pidfd);
    }
    // After SIGKILL the blocking wait reaps the child, so a tool that hangs leaves no process
    // behind.
    if (!done) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -2;
    }
    // A collector that SIGTERM simply killed would give -3, so an expected 0 means that it caught
    // the signal and exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
  }
  // Every call uses the same "run" files, so one run has to be over and read before the next
  // begins.
  Result Run(const std::string& exe, std::vector<std::string> args, const std::string& input = "") {
    Result r;
    r.code = Wait(Spawn(exe, std::move(args), input, "run"));
    r.out = Slurp(dir_ + "/run.out");
    r.err = Slurp(dir_ + "/run.err");
    return r;
  }
  Result Trawl(std::vector<std::string> args) { return Run(TRAWL_TOOL, std::move(args)); }
  // ASSERT leaves only this function, which is why callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE. The communities go in as two lines on standard input.
  void AddDevice(const char* addr, const char* name, const char* type, const std::string& communities) {
    const Result r = Run(PLENOR_TOOL, {"add", addr, "--name", name, "--type", type}, communities);
    ASSERT_EQ(r.code, 0) << r.err;
  }
  DWORD Define(std::vector<std::string> args) {
    args.insert(args.begin(), "define");
    const Result r = Trawl(args);
    EXPECT_EQ(r.code, 0) << r.err;
    // define prints the new id at the start of its output. Without digits there strtoul gives 0,
    // which callers can tell from a real id.
    return static_cast<DWORD>(std::strtoul(r.out.c_str(), nullptr, 10));
  }
  // Returns before the collector is ready, so a test has to wait for the lock or for samples
  // before relying on it.
  void StartCollector() { collector_ = Spawn(TRAWL_TOOL, {"collect"}, "", "collect"); }
  int StopCollector() {
    // Also keeps -1 away from kill, where it would mean every process that may be signalled.
    if (collector_ <= 0) return -1;
    kill(collector_, SIGTERM);
    const int code = Wait(collector_);
    // Cleared so that the call in TearDown does not signal a pid that has already been reaped.
    collector_ = -1;
    return code;
  }
  // Opens the store afresh on each call, so a wait that calls it repeatedly sees what the
  // collector has written since. A failure is recorded and c is returned as it is.
  trawl::Collection Get(DWORD id) {
    trawl::Store store;
    trawl::Collection c;
    EXPECT_EQ(store.Open(trawl::StorePath()), TR_OK);
    EXPECT_EQ(store.Get(id, &c), TR_OK);
    return c;
  }
  // Turns the loop until the collection has `n` samples (each poll of the
  // collector is a second apart).
  bool AwaitSamples(DWORD id, DWORD n, int max_ms = 15000) {
    // The comparison is not for equality because more than one sample can arrive between two
    // looks.
    return win::PumpUntil([&] { return Get(id).samples >= n; }, max_ms);
  }

  corvan::test::TempSuite suite_;
  std::string dir_;
  pid_t collector_ = -1;
  std::size_t blocks_ = 0;
  HWND ticker_{};
};

TEST_F(TrawlToolTest, DefinesListsShowsStopsAndRemovesWithoutACommunityInSight) {
  ASSERT_NO_FATAL_FAILURE(AddDevice("10.0.0.5", "edge-sw", "14", "topsecret-ro\ntopsecret-rw\n"));
  // Each statistic is LABEL=OBJECT.ROW@GROUP. "In 1=ifInOctets.1@1" gives the label In 1, row 1
  // and group 1; without the @ part the group is 0, as for Speed.
  const DWORD id = Define({"10.0.0.5", "--name", "Edge ports", "--interval", "30", "--samples", "5",
                           "In 1=ifInOctets.1@1", "Out 1=ifOutOctets.1@2", "Speed=ifSpeed.1", "Up=sysUpTime"});
  ASSERT_GT(id, 0u);
  Result r = Trawl({"list"});
  EXPECT_EQ(r.code, 0);
  // No collector runs in this test, so the count stays at 0 of 5 while the collection is live.
  EXPECT_EQ(r.out, std::to_string(id) + "\t10.0.0.5\tname=Edge ports\tinterval=30\tsamples=0/5\tlive\n");
  r = Trawl({"show", std::to_string(id)});
  EXPECT_EQ(r.code, 0);
  // Entry 0 is the Up Time that the service adds itself, so the statistics given above start at 1
  // and the test's own Up lands at 4.
  EXPECT_NE(r.out.find("  0\tUp Time\tsysUpTime.0\tTimeTicks\tgroup=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  1\tIn 1\tifInOctets.1\tCounter\tgroup=1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  2\tOut 1\tifOutOctets.1\tCounter\tgroup=2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  3\tSpeed\tifSpeed.1\tGauge\tgroup=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  4\tUp\tsysUpTime\tTimeTicks\tgroup=0\n"), std::string::npos) << r.out;
  EXPECT_EQ((r.out + Trawl({"list"}).out).find("topsecret"), std::string::npos);

  HGLOBAL h{};
  ASSERT_EQ(iTrawlGetData(0, id, &h), TR_OK);
  const trawltest::Read b = trawltest::ReadBlock(h);
  // The contents are already in b, so the block can go before they are checked; left alone it
  // would fail the count in TearDown.
  vFreeMem(h, __FILE__, __LINE__);
  EXPECT_EQ(b.name, "edge-sw");
  EXPECT_EQ(b.type, 14);
  // The groups are those of @1 and @2; the statistics in group 0 add none.
  EXPECT_EQ(b.groups, 2);
  trawl::live::Reset();

  r = Trawl({"stop", std::to_string(id)});
  EXPECT_EQ(r.out, "stopped " + std::to_string(id) + "\n");
  EXPECT_NE(Trawl({"list"}).out.find("\tended\n"), std::string::npos);
  EXPECT_EQ(Trawl({"remove", std::to_string(id)}).code, 0);
  EXPECT_EQ(Trawl({"list"}).out, "");
  r = Trawl({"show", std::to_string(id)});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "trawl: no collection " + std::to_string(id) + "\n");
}

TEST_F(TrawlToolTest, DefineRefusesWhatTheBlockOrReportsIniCannotHoldAndStoresNothing) {
  ASSERT_NO_FATAL_FAILURE(AddDevice("10.0.0.5", "edge-sw", "14", "ro\nrw\n"));
  // Gives the TAKEN row something to collide with. Names are compared without regard to case, and
  // the message shows the stored spelling.
  ASSERT_GT(Define({"10.0.0.5", "--name", "Taken", "--interval", "60", "In=ifInOctets.1"}), 0u);
  const std::string before = Trawl({"list"}).out;
  std::vector<std::string> many;
  // S1 to S31, one statistic more than a collection may have.
  for (int i = 1; i <= 31; ++i) many.push_back("S" + std::to_string(i) + "=ifInOctets." + std::to_string(i));
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  // The numeric limits are tried one step outside: 93 characters for 92, a label of 30 for 29,
  // group 13 for 12, and intervals of 0 and 86401 for 1 to 86400. "In" and "in" count as the same
  // label.
  std::vector<Row> rows = {
      {{"10.0.0.5", "--name", std::string(93, 'n'), "--interval", "60", "In=ifInOctets.1"}, "at most 92 characters"},
      {{"10.0.0.5", "--name", "", "--interval", "60", "In=ifInOctets.1"}, "the name is empty"},
      {{"10.0.0.5", "--name", "a]b", "--interval", "60", "In=ifInOctets.1"}, "no ']'"},
      {{"10.0.0.5", "--name", "a\tb", "--interval", "60", "In=ifInOctets.1"}, "no control characters"},
      {{"10.0.0.5", "--name", "TAKEN", "--interval", "60", "In=ifInOctets.1"}, "named 'Taken' exists already"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", std::string(30, 'l') + "=ifInOctets.1"}, "over 29 characters"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "In,1=ifInOctets.1"}, "holds ',', '('"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "In (1)=ifInOctets.1"}, "holds ',', '('"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "In=ifInOctets.1", "in=ifInOctets.2"}, "'in' is repeated"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "Up Time=ifInOctets.1"}, "Up Time is the service's own"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "Descr=ifDescr.1"}, "non-numeric syntax DisplayString"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "In=ifInOctets.1@13"}, "groups run from 0 to 12"},
      {{"10.0.0.5", "--name", "x", "--interval", "0", "In=ifInOctets.1"}, "the interval is 1 to 86400"},
      {{"10.0.0.5", "--name", "x", "--interval", "86401", "In=ifInOctets.1"}, "the interval is 1 to 86400"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "In=ifInOctets"}, "needs its row"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "In=noSuchObject.1"}, "unknown MIB object 'noSuchObject'"},
      {{"10.0.0.9", "--name", "x", "--interval", "60", "In=ifInOctets.1"}, "no device 10.0.0.9 in the device database"},
      {{"10.0.0.5", "--name", "x", "--interval", "60", "--community", "pub", "In=ifInOctets.1"},
       "communities are never taken on the command line"},
  };
  std::vector<std::string> over = {"10.0.0.5", "--name", "x", "--interval", "60"};
  over.insert(over.end(), many.begin(), many.end());
  rows.push_back({over, "at most 30 statistics besides Up Time"});
  for (Row& row : rows) {
    SCOPED_TRACE(row.says);
    // The row itself is changed, which is why the loop takes it by reference; each row is used
    // once.
    row.args.insert(row.args.begin(), "define");
    const Result r = Trawl(row.args);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(row.says), std::string::npos) << "stderr: " << r.err;
    // The id of a new collection is read from standard output, so a refused define must leave
    // nothing there.
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Trawl({"list"}).out, before);
  // Thirty statistics besides Up Time are fine.
  many.pop_back();
  // Without S31 the list holds exactly 30, which shows that the refusal above begins just past the
  // limit and not at it.
  std::vector<std::string> ok = {"10.0.0.5", "--name", "Thirty", "--interval", "60"};
  ok.insert(ok.end(), many.begin(), many.end());
  EXPECT_GT(Define(ok), 0u);
}

TEST_F(TrawlToolTest, SecondCollectorIsRefused) {
  StartCollector();
  // Until the first collector holds the store's lock.
  const std::string lock = dir_ + "/trawl.lock";
  // The lock is probed from outside: a file that is not there yet means the collector has not got
  // that far, and a non-blocking flock that fails means another process holds it. If the probe
  // gets the lock itself, the close releases it.
  ASSERT_TRUE(win::PumpUntil(
      [&] {
        const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
      },
      10000));
  // The second collector has to end by itself; one that kept running would be killed by Wait and
  // give -2 instead of 1.
  const Result r = Trawl({"collect"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "trawl: another collector runs on " + trawl::StorePath() + "\n");
  EXPECT_EQ(StopCollector(), 0) << "SIGTERM ends it cleanly";
}

// ---- Against the simulated switch ------------------------------------------------

class TrawlSimTest : public TrawlToolTest {
 protected:
  void SetUp() override {
    TrawlToolTest::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    port_ = port;
    // Written before the first child starts, so that the collector sends its requests to the port
    // of the simulated switch.
    suite_.WriteCorvanIni("[Velquist]\nAgentPort=" + port_ + "\n");
    ASSERT_NO_FATAL_FAILURE(AddDevice("127.0.0.11", "sw24-lab", "14", "public\nprivate\n"));
  }
  // snmpget -v1 of one object of the switch: its value.
  unsigned long SnmpGet(const char* oid) {
    // An own configuration directory and an empty MIBS keep the settings and MIB files of the
    // machine out of the reading. The objects are given as numbers, so no MIB is needed.
    const std::string conf = dir_ + "/netsnmp";
    mkdir(conf.c_str(), 0700);
    setenv("SNMPCONFPATH", conf.c_str(), 1);
    setenv("SNMP_PERSISTENT_DIR", conf.c_str(), 1);
    setenv("MIBS", "", 1);
    // The options print the bare value, with time ticks as a plain number, so strtoul can read it.
    // Two tries of 2 s each stay well inside the 20 s of Wait.
    const Result r = Run("snmpget", {"-v1", "-c", "public", "-t", "2", "-r", "1", "-Oqvt", "127.0.0.11:" + port_, oid});
    EXPECT_EQ(r.code, 0) << r.err;
    return std::strtoul(r.out.c_str(), nullptr, 10);
  }
  std::string port_;
};

TEST_F(TrawlSimTest, CollectorStoresRawValuesBetweenReadingsBeforeAndAfter) {
  const DWORD id = Define({"127.0.0.11", "--name", "Port 1", "--interval", "1", "--samples", "3",
                           "In 1=ifInOctets.1", "Speed 1=ifSpeed.1"});
  // Taken before the collector starts, so these are lower bounds for every sample; the readings
  // after the third sample are the upper bounds.
  const unsigned long octets_before = SnmpGet("1.3.6.1.2.1.2.2.1.10.1");
  const unsigned long up_before = SnmpGet("1.3.6.1.2.1.1.3.0");
  StartCollector();
  ASSERT_TRUE(AwaitSamples(id, 3)) << Slurp(dir_ + "/collect.err");
  const unsigned long octets_after = SnmpGet("1.3.6.1.2.1.2.2.1.10.1");
  const unsigned long up_after = SnmpGet("1.3.6.1.2.1.1.3.0");
  EXPECT_EQ(StopCollector(), 0);
  EXPECT_EQ(Slurp(dir_ + "/collect.err"), "");

  trawl::Store store;
  ASSERT_EQ(store.Open(trawl::StorePath()), TR_OK);
  std::vector<trawl::Sample> samples;
  store.ForEachSample(id, 0, [&](const trawl::Sample& s) {
    samples.push_back(s);
    return true;
  });
  ASSERT_EQ(samples.size(), 3u) << "a collection of 3 samples ends at 3";
  DWORD last_octets = 0, last_up = 0;
  // raw holds only the defined statistics in their order, In 1 at 0 and Speed 1 at 1. The
  // service's Up Time is kept apart in uptime, although show lists it as entry 0.
  for (const trawl::Sample& s : samples) {
    ASSERT_EQ(s.raw.size(), 2u);
    EXPECT_GE(s.uptime, up_before);
    EXPECT_LE(s.uptime, up_after);
    EXPECT_GE(s.raw[0], octets_before);
    EXPECT_LE(s.raw[0], octets_after);
    // Octets may stand still between two polls, but the uptime has to grow strictly, so one
    // reading stored twice would fail.
    EXPECT_GE(s.raw[0], last_octets);
    EXPECT_GT(s.uptime, last_up);
    EXPECT_EQ(s.raw[1], 10000000u) << "port 1 runs at 10 Mbit/s";
    last_octets = s.raw[0];
    last_up = s.uptime;
  }
  // If the counter had not moved, the bounds above would say nothing about when the samples were
  // taken.
  EXPECT_GT(octets_after, octets_before) << "the switch's counters grow";

  // reports on that collection, under the null host: the block gives the
  // address, the block name and the type.
  {
    reports::CReprApp app;
    app.m_hInstance = reports::RegisterReportsResources();
    const std::string line = "-n10.1.1.1 -d5 D" + std::to_string(id);
    app.m_lpCmdLine = line.c_str();
    app.SetUpNames();
    ASSERT_TRUE(app.InitInstance());
    EXPECT_STREQ(app.m_szAddrText, "127.0.0.11");
    EXPECT_STREQ(app.m_szBlockName, "sw24-lab");
    EXPECT_EQ(app.m_wDevType, 14);
    EXPECT_TRUE(win::TheNullHost().Boxes().empty());
    app.m_pMainWnd->DestroyWindow();
    app.ExitInstance();
    MSG m;
    // Empties the queue of what closing the window left in it, so that it does not reach a later
    // loop.
    while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
    }
  }
  // Drops the live state left by the first start, so that the second begins without it.
  trawl::live::Reset();
  const std::string missing = "D999";
  reports::CReprApp app;
  app.m_hInstance = reports::RegisterReportsResources();
  app.m_lpCmdLine = missing.c_str();
  app.SetUpNames();
  EXPECT_FALSE(app.InitInstance()) << "an unknown collection ends the start";
  EXPECT_TRUE(win::TheNullHost().Boxes().empty()) << "without a message";
  app.ExitInstance();
}

// The live test's window: each live block's handle and contents.
struct LiveSeen {
  // Kept so that the test can free the first block at its end. The contents are stored beside it
  // because later blocks no longer exist once their message has been handled.
  HGLOBAL handle;
  trawltest::Read block;
};
// The window procedure is a plain function with no access to the fixture, so the list is reached
// through this function.
std::vector<LiveSeen>& Seen() {
  static std::vector<LiveSeen> v;
  return v;
}
LRESULT LiveProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The number of a registered message is known only at run time, so it cannot be a case label.
  if (m == RegisterWindowMessage(kTrawlLiveMessage)) {
    // The block's handle travels in the low 16 bits of wParam.
    const HGLOBAL block{static_cast<WORD>(w)};
    Seen().push_back({block, trawltest::ReadBlock(block)});
    return 1;
  }
  return DefWindowProc(h, m, w, l);
}

TEST_F(TrawlSimTest, CollectorsSamplesReachThisProgramAsLiveBlocks) {
  // The list outlives a test, and the counts below start from an empty one.
  Seen().clear();
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = LiveProc;
    wc.lpszClassName = "TrawlSimLiveWindow";
    return RegisterClass(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  // Started before the collector, so that this process can be reached when the first sample is
  // announced.
  ASSERT_TRUE(win::ipc::Start());
  HWND wnd = CreateWindow("TrawlSimLiveWindow", "Report", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  // The collection ends at 4 samples, which lets the test wait for an exact number.
  const DWORD id = Define({"127.0.0.11", "--name", "Live port 1", "--interval", "1", "--samples", "4",
                           "In 1=ifInOctets.1"});
  StartCollector();
  ASSERT_TRUE(AwaitSamples(id, 1)) << Slurp(dir_ + "/collect.err");
  HGLOBAL start{};
  ASSERT_EQ(iTrawlGetData(0, id, &start), TR_OK);
  // The number of samples at the moment of the fetch. The first live block has to hold more,
  // because it also brings the new one.
  const std::size_t fetched = trawltest::ReadBlock(start).times.size();
  vFreeMem(start, __FILE__, __LINE__);
  // Every sample delivered: the full block's, then one more per block.
  auto delivered = [] { return Seen().empty() ? 0 : Seen()[0].block.times.size() + Seen().size() - 1; };
  // For example, a full block of 2 samples followed by two pairs gives 2 + 3 - 1 = 4, since each
  // pair repeats one sample that was already delivered.
  ASSERT_TRUE(win::PumpUntil([&] { return delivered() == 4; }, 15000)) << Slurp(dir_ + "/collect.err");
  EXPECT_EQ(StopCollector(), 0);
  // The collector is gone by now, so a block too many would arrive here and break the exact count
  // below.
  win::PumpMessages();

  // With the full block alone the loop over the pairs would check nothing.
  ASSERT_GE(Seen().size(), 2u);
  EXPECT_EQ(delivered(), 4u);
  const trawltest::Read& full = Seen()[0].block;
  EXPECT_GT(full.times.size(), fetched) << "the first live block is the full block";
  EXPECT_EQ(full.name, "sw24-lab");
  for (std::size_t i = 1; i < Seen().size(); ++i) {
    SCOPED_TRACE(i);
    const trawltest::Read& pair = Seen()[i].block;
    // Consecutive blocks overlap by one sample: if the full block ends at t2, the next holds t2
    // and t3 and the one after it t3 and t4. A lost sample would break this chain.
    ASSERT_EQ(pair.times.size(), 2u);
    const trawltest::Read& prev = Seen()[i - 1].block;
    EXPECT_EQ(pair.times[0], prev.times.back());
    // The first index is the sample and the second the statistic, where 0 is Up Time and 1 is In
    // 1.
    EXPECT_FLOAT_EQ(pair.values[0][1], prev.values.back()[1]) << "the previous sample first";
    EXPECT_GE(pair.values[1][1], pair.values[0][1]) << "the new one at index 1";
  }

  // A live message from another program (a handle of that program) is
  // dropped here.
  const std::size_t seen = Seen().size();
  // The exit code shows that the helper ran to its end; otherwise an unchanged count would prove
  // nothing.
  EXPECT_EQ(Run(IPC_HELPER, {"broadcast", kTrawlLiveMessage, "0"}).code, 0);
  win::PumpMessages();
  EXPECT_EQ(Seen().size(), seen);

  // The first live block is ours to free; the rest went with their sends.
  vFreeMem(Seen()[0].handle, __FILE__, __LINE__);
  // The window goes before ipc stops, and both are done before TearDown counts the blocks.
  DestroyWindow(wnd);
  win::ipc::Stop();
}

}  // namespace
