// The plenor tool as a real child process, on a fresh suite directory: a
// device added reaches this running program as "WM_QMTX_DB_CHANGE" with the
// key of its change record; bad addresses, over-long names and communities,
// duplicates and communities on the command line are refused with a clear
// message and change nothing; communities are printed only when asked for
// that one device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "include/plenor.h"
#include "platform/win/atom.h"
#include "platform/win/ipc.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "tests/common/child.h"
#include "tests/common/heard.h"
#include "tests/common/tempsuite.h"

// Each test runs the plenor executable once per command and judges it by exit code, standard
// output and standard error. The commands of one test share one suite directory, so their order
// matters: a list or show reads what the earlier add, change or set left there. A change made by
// the child is announced to a window of this process and lands in Heard() only once the message
// loop has been pumped. The tests therefore pump before they look, both to find an announcement
// and to show that there was none.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// code stays -1 when the child could not be started; a -2 from WaitChild is reported as a child
// that did not end.
struct Result {
  int code = -1;
  std::string out, err;
};

using corvan::test::Heard;

class PlenorTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("plenor-tool-XXXXXX"));
    dir_ = suite_.dir();
    // Unset before ipc starts and before a child is spawned, because children are given this
    // process's environ and must see the same setting.
    unsetenv("XDG_RUNTIME_DIR");
    // Heard() outlives a single test, so messages from an earlier one would otherwise be counted
    // here.
    Heard().clear();
    // SetUp runs for every test but the class name can be registered only once per process, so the
    // static keeps the first result and each test asserts it.
    static const bool registered = corvan::test::RegisterHeardClass("PlenorToolTest");
    ASSERT_TRUE(registered);
    ASSERT_TRUE(win::ipc::Start());
    wnd_ = CreateWindow("PlenorToolTest", "Lanvigil", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  }
  void TearDown() override {
    // The window goes while ipc still runs, the reverse of the order in SetUp.
    DestroyWindow(wnd_);
    win::ipc::Stop();
  }

  // Runs plenor with the arguments and this text on standard input.
  Result Plenor(std::vector<std::string> args, const std::string& input = "") {
    // The three files are reused by every call. O_TRUNC empties the output files, so a result
    // holds the text of its own run only.
    const std::string in = dir_ + "/stdin", out = dir_ + "/stdout", err = dir_ + "/stderr";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // child opens it. With no input the child meets end of file at once.
    std::ofstream(in) << input;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string exe = PLENOR_TOOL;
    std::vector<char*> argv{exe.data()};
    // argv points into the strings of args, which is this call's own copy and must not be changed
    // before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Result r;
    pid_t pid;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
      r.code = corvan::test::WaitChild(pid);
      EXPECT_NE(r.code, -2) << "plenor did not end";
    }
    posix_spawn_file_actions_destroy(&fa);
    // Read after the wait, when the child has written all it will write.
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  corvan::test::TempSuite suite_;
  std::string dir_;
  HWND wnd_;
};

TEST_F(PlenorTool, AddedDeviceReachesTheRunningProgramWithItsKey) {
  // The first input line is the read community and the second the write community; the PL_WRITE
  // lookup at the end expects the second.
  Result r = Plenor({"add", "10.0.0.1", "--name", "core-switch", "--timeout", "3000"}, "ro-1\nrw-1\n");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto at = r.out.find("(change ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // "(change " is 8 characters long, so at + 8 is the first digit of the key. atol gives 0 when no
  // number stands there, which the next check rejects.
  const long key = std::atol(r.out.c_str() + at + 8);
  ASSERT_GT(key, 0);
  win::PumpUntil([] { return !Heard().empty(); }, 5000);
  ASSERT_EQ(Heard().size(), 1u);
  EXPECT_EQ(Heard()[0].message, RegisterWindowMessage(kDbChangeMessage));
  EXPECT_EQ(Heard()[0].lParam, key);
  // The message carries only the key; the name has to be read from the change record that the key
  // opens.
  const DWORD h = dwOpenChange(static_cast<DWORD>(Heard()[0].lParam));
  ASSERT_TRUE(bChangeHasRecord(h));
  char name[PL_NAME_SIZE];
  ASSERT_EQ(iGetChangeAttr(h, PL_ATTR_NAME, name, sizeof name), PL_OK);
  EXPECT_STREQ(name, "core-switch");
  vCloseChange(h);
  NETADDR a{};
  bTextToAddr(&a, "10.0.0.1");
  char c[PL_COMMUNITY_SIZE];
  WORD timeout = 0;
  // Read through the library in this process, so the check covers what was stored and not what the
  // tool printed.
  EXPECT_EQ(iGetCommunity(&a, PL_WRITE, c, &timeout), PL_OK);
  EXPECT_STREQ(c, "rw-1");
  EXPECT_EQ(timeout, 3000);
}

TEST_F(PlenorTool, RefusesWithAClearMessageAndChangesNothing) {
  // The duplicate row and most change rows need a device that exists. Its own announcement is
  // awaited and cleared so that the last check sees only what the rows cause.
  ASSERT_EQ(Plenor({"add", "10.0.0.1", "--name", "sw1"}, "ro\nrw\n").code, 0);
  win::PumpUntil([] { return !Heard().empty(); }, 5000);
  Heard().clear();
  const std::string before = Plenor({"list"}).out;
  // One over the limit of 25, as the names of 41 are over 40 and the type name of 32 is over 31.
  const std::string c26(26, 'c');
  // says is a part of the expected error text, not the whole. The device MAC rows fail in three
  // ways: five pairs, a digit that is not hex, and colons mixed with a dash.
  struct Row {
    std::vector<std::string> args;
    std::string input;
    std::string says;
  } rows[] = {
      {{"add", "10.0.0.300", "--name", "x"}, "a\nb\n", "bad address '10.0.0.300'"},
      {{"add", "10.0.0.2", "--name", std::string(41, 'n')}, "a\nb\n", "name holds at most 40"},
      {{"add", "10.0.0.2", "--name", "x"}, c26 + "\nb\n", "read community holds at most 25"},
      {{"add", "10.0.0.2", "--name", "x"}, "a\n" + c26 + "\n", "write community holds at most 25"},
      {{"add", "10.0.0.1", "--name", "again"}, "a\nb\n", "a device with address 10.0.0.1 exists already"},
      {{"add", "10.0.0.2", "--name", "x", "--read-community", "pub"}, "", "never taken on the command line"},
      {{"change", "10.0.0.1", "--community", "pub"}, "", "never taken on the command line"},
      {{"change", "10.0.0.1", "--name", std::string(41, 'n')}, "", "name holds at most 40"},
      {{"remove", "10.0.0.9"}, "", "no device with address 10.0.0.9"},
      {{"add", "10.0.0.2", "--name", "x"}, "", "no communities on standard input"},
      {{"add", "10.0.0.2", "--name", "x", "--mac", "02:32:47:01:00"}, "a\nb\n", "--mac needs six hex pairs"},
      {{"change", "10.0.0.1", "--mac", "02:32:47:01:00:0g"}, "", "--mac needs six hex pairs"},
      {{"change", "10.0.0.1", "--mac", "02:32-47:01:00:0a"}, "", "--mac needs six hex pairs"},
      {{"change", "10.0.0.1", "--type-name", std::string(32, 't')}, "", "a type name 31"},
      {{"change", "10.0.0.1", "--parent", std::string(41, 'p')}, "", "parent holds at most 40"},
      {{"node", "set", "0232470100", "printer"}, "", "bad MAC '0232470100': a MAC is six hex pairs"},
      {{"node", "set", "02:32:47:01:00:05", std::string(41, 'n')}, "", "node name"},
      {{"node", "remove", "02:32:47:01:00:05"}, "", "no node 02:32:47:01:00:05"},
      {{"vendor", "set", "02:32:47:01", "Corvan"}, "", "a vendor prefix is three hex pairs"},
      {{"vendor", "frobnicate"}, "", "vendor needs list, set or remove"},
  };
  // The rows run on one suite without a reset, so anything a refused command stored would still
  // show in the lists below.
  for (const Row& row : rows) {
    const Result r = Plenor(row.args, row.input);
    EXPECT_NE(r.code, 0) << row.says;
    EXPECT_NE(r.err.find(row.says), std::string::npos) << "stderr: " << r.err;
  }
  EXPECT_EQ(Plenor({"list"}).out, before);
  EXPECT_EQ(Plenor({"node", "list"}).out, "");
  EXPECT_EQ(Plenor({"vendor", "list"}).out, "");
  // An announcement could still be waiting in the queue, and the check for none would then pass
  // without meaning anything.
  win::PumpMessages();
  EXPECT_TRUE(Heard().empty()) << "no change was announced";
}

TEST_F(PlenorTool, CommunitiesArePrintedOnlyWhenAskedForThatDevice) {
  // The communities hold words that occur nowhere else in the test's input, so a plain search of
  // the output finds a leak.
  ASSERT_EQ(Plenor({"add", "10.0.0.1", "--name", "a"}, "topsecret-ro\ntopsecret-rw\n").code, 0);
  Result r = Plenor({"add", "10.0.0.2", "--name", "b"}, "other-ro\nother-rw\n");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find("other"), std::string::npos);
  // Neither command carries --communities, and show must hold them back even for the one device it
  // names.
  for (const auto& args : std::vector<std::vector<std::string>>{{"list"}, {"show", "10.0.0.1"}}) {
    r = Plenor(args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find("secret"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("other"), std::string::npos) << r.out;
  }
  r = Plenor({"show", "10.0.0.1", "--communities"});
  EXPECT_NE(r.out.find("read=topsecret-ro"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("write=topsecret-rw"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("other"), std::string::npos) << "only that device's";
  // A change of the communities reads them from standard input too.
  ASSERT_EQ(Plenor({"change", "10.0.0.1", "--communities"}, "new-ro\nnew-rw\n").code, 0);
  r = Plenor({"show", "10.0.0.1", "--communities"});
  EXPECT_NE(r.out.find("read=new-ro"), std::string::npos) << r.out;
}

// A device's MAC, type name and parent, and the node and vendor tables, as
// the device connection entries read them.
TEST_F(PlenorTool, MacTypeNameParentNodesAndVendors) {
  // The MAC is given with dashes and a capital A; show prints it as 02:32:47:01:00:0a, with colons
  // and in lower case.
  ASSERT_EQ(Plenor({"add", "10.0.0.1", "--name", "sw1", "--mac", "02-32-47-01-00-0A", "--type-name", "SW-2400"},
                   "ro\nrw\n")
                .code,
            0);
  ASSERT_EQ(Plenor({"add", "10.0.0.2", "--name", "hub1", "--parent", "sw1"}, "ro\nrw\n").code, 0);
  Result r = Plenor({"show", "10.0.0.1"});
  EXPECT_NE(r.out.find("mac=02:32:47:01:00:0a\ttype-name=SW-2400\tparent=\n"), std::string::npos) << r.out;
  // An empty value clears the parent. The newline right after "parent=" in the expected text
  // proves that the field is empty.
  ASSERT_EQ(Plenor({"change", "10.0.0.2", "--parent", ""}).code, 0);
  EXPECT_NE(Plenor({"show", "10.0.0.2"}).out.find("mac=\ttype-name=\tparent=\n"), std::string::npos);

  // Twelve bare digits name the same node as the colon form, which is how it is listed and later
  // removed.
  ASSERT_EQ(Plenor({"node", "set", "023247000005", "printer-5"}).code, 0);
  ASSERT_EQ(Plenor({"node", "set", "02:32:47:00:00:06", "scanner"}).code, 0);
  ASSERT_EQ(Plenor({"node", "set", "02:32:47:00:00:06", "scanner-6"}).code, 0) << "set replaces";
  ASSERT_EQ(Plenor({"vendor", "set", "02:32:47", "Corvan"}).code, 0);
  // The whole output is compared, so a second row for the node that was set twice would fail here.
  EXPECT_EQ(Plenor({"node", "list"}).out, "02:32:47:00:00:05\tprinter-5\n02:32:47:00:00:06\tscanner-6\n");
  EXPECT_EQ(Plenor({"vendor", "list"}).out, "02:32:47\tCorvan\n");
  ASSERT_EQ(Plenor({"node", "remove", "02:32:47:00:00:05"}).code, 0);
  EXPECT_EQ(Plenor({"node", "list"}).out, "02:32:47:00:00:06\tscanner-6\n");
  ASSERT_EQ(Plenor({"vendor", "remove", "02:32:47"}).code, 0);
  EXPECT_EQ(Plenor({"vendor", "list"}).out, "");
}

}  // namespace
