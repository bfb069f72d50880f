// The tool command launcher: the tokens of a template filled as a table of
// cases, a real child that records its arguments and environment (a
// community with a blank and a quote stays one argument and is also in the
// environment), LV-007 for a template that starts nothing (communities
// shown as "***"), the shipped Ping with and without a terminal emulator,
// and Ping and Echo Test of a port list on that row's device.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "korvel/cmdtmpl.h"
#include "platform/win/process.h"
#include "tests/korvel/korveltest.h"

namespace {

using korveltest::KorvelFixture;

class Launcher : public KorvelFixture {
 protected:
  NETADDR Addr(const char* text) {
    NETADDR a{};
    bTextToAddr(&a, text);
    return a;
  }
  // A program that writes each argument as <arg> and the two community
  // variables to `out`, one line each.
  std::string Recorder(const std::string& out) {
    const std::string path = suite_.dir() + "/recorder";
    std::ofstream(path) << "#!/bin/sh\n{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done\n"
                           "printf 'R=%s\\nW=%s\\n' \"$CORVAN_READ_COMMUNITY\" \"$CORVAN_WRITE_COMMUNITY\"; } > "
                        << out << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
};

TEST_F(Launcher, FillsTheTokensOfATemplate) {
  const NETADDR a = Addr("10.1.2.3");
  struct Case {
    const char* why;
    const char* tmpl;
    const char* read;
    const char* write;
    WORD timeout;
    const char* line;
    const char* shown;
  };
  const Case cases[] = {
      {"a program, the bare address and the read community", "ping ~n -r%s", "public", nullptr, 0,
       "ping 10.1.2.3 -rpublic", "ping 10.1.2.3 -r***"},
      {"a first -n token gives a leading blank", "-n%s tool", nullptr, nullptr, 0, " -n10.1.2.3 tool",
       " -n10.1.2.3 tool"},
      {"-x1 is dropped, ~x kept with its tilde, a lone - dropped", "tool -x1 ~x -", nullptr, nullptr, 0, "tool ~x",
       "tool ~x"},
      {"runs of blanks give one", "tool    a     b", nullptr, nullptr, 0, "tool a b", "tool a b"},
      {"the time-out as a number", "tool -t%s", nullptr, nullptr, 5, "tool -t5", "tool -t5"},
      {"%d and %n stay as they are; %% gives %", "tool -s%d -n%n%s -f100%%", nullptr, nullptr, 0,
       "tool -s%d -n%n10.1.2.3 -f100%", "tool -s%d -n%n10.1.2.3 -f100%"},
      {"only the first %s takes the value", "tool -n%s:%s", nullptr, nullptr, 0, "tool -n10.1.2.3:%s",
       "tool -n10.1.2.3:%s"},
      {"a value left out is empty", "tool -w%s -A%s", "public", nullptr, 0, "tool -w\"\" -A\"\"",
       "tool -w*** -A\"\""},
      {"a value with a blank or a quote stays one word", "tool -r%s", "a b\"c", nullptr, 0, "tool -r\"a b\\\"c\"",
       "tool -r***"},
      {"-S with no argument", "tool -S -f", nullptr, nullptr, 0, "tool -S -f", "tool -S -f"},
      {"-e, the command a terminal emulator runs", "term -e ping ~n", nullptr, nullptr, 0, "term -e ping 10.1.2.3",
       "term -e ping 10.1.2.3"},
  };
  for (const Case& c : cases) {
    std::string line, shown;
    korvel::FillTemplate(c.tmpl, &a, c.read, c.write, c.timeout, nullptr, nullptr, nullptr, nullptr, &line, &shown);
    EXPECT_EQ(line, c.line) << c.why;
    EXPECT_EQ(shown, c.shown) << c.why;
  }
  // The values by their letters, and a line that is never cut.
  std::string line;
  const std::string longValue(400, 'v');
  korvel::FillTemplate("t -A%s -s%s -p%s -I%s", &a, nullptr, nullptr, 0, "A", "s", "p", longValue.c_str(), &line,
                       nullptr);
  EXPECT_EQ(line, "t -AA -ss -pp -I" + longValue);
}

TEST_F(Launcher, StartsTheTemplatesProgramWithItsValuesAndCommunities) {
  const std::string out = suite_.dir() + "/argv.txt";
  suite_.WriteCorvanIni("[Command Line]\nVSTM=" + Recorder(out) + " -n%s -r%s -w%s -t%s -s%s\n");
  CCmdTemplate t(IDS_CT_CORVAN_INI, IDS_CT_COMMAND_LINE, IDS_CT_VSTM);
  const NETADDR a = Addr("127.0.0.5");
  t.Launch(&a, "pub lic\"x", "se;cret $(x)", 700, nullptr, "7", nullptr, nullptr, 1);
  win::WaitForChildren();
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  EXPECT_EQ(Slurp(out), "<-n127.0.0.5>\n<-rpub lic\"x>\n<-wse;cret $(x)>\n<-t700>\n<-s7>\nR=pub lic\"x\nW=se;cret $(x)\n");
}

// The shipped Ping runs the system's ping on the device in the desktop's
// terminal emulator, looked up on PATH; where there is none, LV-007 says so.
TEST_F(Launcher, TheShippedPingRunsInTheTerminalEmulator) {
  std::filesystem::remove(suite_.dir() + "/corvan.ini");
  ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("corvan.ini"));
  const std::string bin = suite_.dir() + "/bin", out = suite_.dir() + "/argv.txt";
  std::filesystem::create_directories(bin);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const NETADDR a = Addr("127.0.0.21");
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "a terminal emulator" : "none");
    win::TheNullHost().Reset();
    std::filesystem::remove(out);
    if (installed) std::filesystem::rename(Recorder(out), bin + "/x-terminal-emulator");
    setenv("PATH", bin.c_str(), 1);
    CCmdTemplate t(IDS_CT_CORVAN_INI, IDS_CT_COMMAND_LINE, IDS_CT_PING);
    t.Launch(&a, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 1);
    win::WaitForChildren();
    setenv("PATH", path.c_str(), 1);
    std::filesystem::remove(bin + "/x-terminal-emulator");
    if (installed) {
      EXPECT_TRUE(win::TheNullHost().Boxes().empty());
      EXPECT_EQ(Slurp(out), "<-e>\n<ping>\n<127.0.0.21>\nR=\nW=\n");
    } else {
      ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
      EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "LV-007: WinExec (x-terminal-emulator -e ping 127.0.0.21) : ErrCode = 2");
    }
  }
}

TEST_F(Launcher, ATemplateThatStartsNothingIsToldWithLv007) {
  suite_.WriteCorvanIni("[Command Line]\nK64VLAN=corvan-no-such-tool -n%s -r%s -w%s\n");
  struct Case { UINT key; const char* box; };
  const Case cases[] = {
      {IDS_CT_PING, "LV-007: WinExec () : ErrCode = 2"},  // no such key: an empty command line
      {IDS_CT_K64VLAN, "LV-007: WinExec (corvan-no-such-tool -n127.0.0.5 -r*** -w***) : ErrCode = 2"},
  };
  const NETADDR a = Addr("127.0.0.5");
  for (const Case& c : cases) {
    win::TheNullHost().Reset();
    CCmdTemplate t(IDS_CT_CORVAN_INI, IDS_CT_COMMAND_LINE, c.key);
    t.Launch(&a, "public", "private", 0, nullptr, nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
    EXPECT_EQ(win::TheNullHost().Boxes()[0].text, c.box);
    EXPECT_EQ(win::TheNullHost().Boxes()[0].type, static_cast<UINT>(MB_ICONINFORMATION));
  }
}

}  // namespace
