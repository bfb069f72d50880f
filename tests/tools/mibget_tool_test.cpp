// The mibget tool as a real child process against an agent of the test's
// own on loopback, which answers with what a test scripts: a reply the
// translator refuses is told with the translator's reason as a word and
// the status number, an agent's error as the agent's. Exit status 1
// whenever an object was not answered. The objects of one agent go out in
// as few requests as it takes, each at its own row; a broken service
// template file is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/tempsuite.h"
#include "tests/snmp/xltrtest.h"
#include "tests/tools/tooltest.h"

namespace {

using namespace xltrtest;

class MibgetTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("mibget-tool-XXXXXX"));
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(agent_.port()) +
                          "\n");
  }

  // Starts mibget for sysName of 127.0.0.1, answers its request with
  // `reply`, and answers what it printed and its exit status.
  std::pair<std::string, int> Run(const std::function<Bytes(const Bytes&)>& reply) {
    const tooltest::ToolRun r =
        tooltest::RunAnswering(agent_, suite_.dir(), {MIBGET_TOOL, "--timeout", "800", "127.0.0.1", "sysName"}, reply);
    return {r.out, r.exit};
  }

  // Starts mibget for `objects` of 127.0.0.1 and answers every request it
  // sends with `reply` (each request's bindings), until it ends; its lines,
  // exit status and the binding count of each request.
  struct Outcome {
    std::vector<std::string> lines;
    int exit = -1;
    std::vector<std::size_t> requests;
    std::string err;
  };
  Outcome RunAll(std::vector<std::string> objects,
                 const std::function<Answer(const std::vector<snmp::VarBind>&)>& reply) {
    std::vector<std::string> args{MIBGET_TOOL, "--timeout", "800", "127.0.0.1"};
    args.insert(args.end(), objects.begin(), objects.end());
    Outcome o;
    const tooltest::ToolRun r = tooltest::RunAnswering(agent_, suite_.dir(), args, [&](const Bytes& request) {
      snmp::Message m;
      EXPECT_EQ(m.Decode(request), snmp::Err::Ok);
      o.requests.push_back(m.bindings().size());
      const std::vector<snmp::VarBind> binds(m.bindings().begin(), m.bindings().end());
      return BuildResponse(request, reply(binds));
    });
    o.exit = r.exit;
    o.err = r.err;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) o.lines.push_back(line);
    return o;
  }

  corvan::test::TempSuite suite_;
  Responder agent_;
};

// An agent's answer: ifDescr.N is "port N", sysName "lab-1", each binding
// echoed with its value.
Answer Values(const std::vector<snmp::VarBind>& binds) {
  Answer a;
  for (const snmp::VarBind& b : binds) {
    const snmp::Oid oid(b.name);
    const std::string text = oid.size() == 11 ? "port " + std::to_string(oid[10]) : "lab-1";
    a.binds.push_back({oid, Text(text)});
  }
  return a;
}

// 24 objects of one agent (a scalar and 23 rows of a column) go in one
// request; an agent that takes at most 7 answers tooBig until the halves
// fit; one it has not is told, the others asked again without it. Every
// line in the order named.
TEST_F(MibgetTool, TheObjectsOfAnAgentGoInAsFewRequestsAsItTakes) {
  std::vector<std::string> objects{"sysName"};
  std::vector<std::string> lines{"sysName = lab-1"};
  for (int p = 1; p <= 23; ++p) {
    objects.push_back("ifDescr." + std::to_string(p));
    lines.push_back("ifDescr." + std::to_string(p) + " = port " + std::to_string(p));
  }
  {
    SCOPED_TRACE("an agent that takes them all");
    const Outcome o = RunAll(objects, Values);
    EXPECT_EQ(o.requests, std::vector<std::size_t>{24});
    EXPECT_EQ(o.lines, lines);
    EXPECT_EQ(o.exit, 0);
  }
  {
    SCOPED_TRACE("an agent that takes at most 7");
    const Outcome o = RunAll(objects, [](const std::vector<snmp::VarBind>& b) {
      if (b.size() <= 7) return Values(b);
      Answer a;
      for (const snmp::VarBind& v : b) a.binds.push_back({snmp::Oid(v.name), Num(snmp::tag::kNull, 0)});
      a.status = 1;  // tooBig
      return a;
    });
    EXPECT_EQ(o.requests, (std::vector<std::size_t>{24, 12, 6, 6, 12, 6, 6}));
    EXPECT_EQ(o.lines, lines);
    EXPECT_EQ(o.exit, 0);
  }
  {
    SCOPED_TRACE("an agent without ifDescr.5");
    const Outcome o = RunAll(objects, [](const std::vector<snmp::VarBind>& b) {
      for (std::size_t k = 0; k < b.size(); ++k)
        if (snmp::Oid(b[k].name) == snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 5}) {
          Answer a = Values(b);
          a.status = 2;  // noSuchName
          a.index = static_cast<std::int32_t>(k + 1);
          return a;
        }
      return Values(b);
    });
    EXPECT_EQ(o.requests, (std::vector<std::size_t>{24, 23}));
    std::vector<std::string> want = lines;
    want[5] = "ifDescr.5: the agent has no such object (noSuchName, status 52, error index 6)";
    EXPECT_EQ(o.lines, want);
    EXPECT_EQ(o.exit, 1);
  }
}

// A service template file the translator refuses is named with its fault.
TEST_F(MibgetTool, ABrokenTemplateFileIsNamedWithItsFault) {
  std::ofstream(suite_.dir() + "/rondel.tpl") << "[service 7]\nscalar oid=1.3.6.1.2.1.1.5 type=text data=0 size=64\n";
  const Outcome o = RunAll({"sysName"}, Values);
  EXPECT_EQ(o.exit, 1);
  EXPECT_TRUE(o.requests.empty());
  EXPECT_NE(o.err.find("mibget: the SNMP translator did not start: the service template file " + suite_.dir() +
                       "/rondel.tpl is refused: line 2: "),
            std::string::npos)
      << o.err;
}

TEST_F(MibgetTool, SaysWhatHappenedToTheAnswer) {
  const snmp::Value name = Text("lab-1");
  auto answer = [](std::vector<std::pair<snmp::Oid, snmp::Value>> binds, std::int32_t status = 0,
                   std::int32_t index = 0) {
    return [=](const Bytes& req) { return BuildResponse(req, {binds, status, index, 0}); };
  };
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes&)> reply;
    std::string printed;
    int exit;
  } cases[] = {
      {"a proper answer", answer({{kSysName0, name}}), "sysName = lab-1\n", 0},
      {"another instance", answer({{snmp::Oid{1, 3, 6, 1, 2, 1, 1, 5, 1}, name}}),
       "sysName: the translator refused it: instance-differs (status 34)\n", 1},
      {"a wrong tag", answer({{kSysName0, Num(snmp::tag::kInteger, 5)}}),
       "sysName: the translator refused it: tag-mismatch (status 24)\n", 1},
      {"the agent's genErr", answer({{kSysName0, name}}, 5, 1),
       "sysName: the agent answered genErr (status 55, error index 1)\n", 1},
      {"the agent's noSuchName", answer({{kSysName0, name}}, 2, 1),
       "sysName: the agent has no such object (noSuchName, status 52, error index 1)\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [printed, exit] = Run(c.reply);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(exit, c.exit);
  }
}

// A definitions file beside the shipped ones whose one entry ends in a
// two-word syntax: the load stops with the file, the line and "incomplete
// entry", and nothing reads memory the parser has let go (the test build
// runs the tool under AddressSanitizer, which would report it on stderr).
TEST_F(MibgetTool, ADefinitionEndingInATwoWordSyntaxIsAnIncompleteEntry) {
  const std::string mibs = suite_.dir() + "/mibs";
  std::filesystem::create_directory(mibs);
  for (const auto& f : std::filesystem::directory_iterator(std::string(std::getenv("CORVAN_SOURCE_DIR")) + "/mibs"))
    std::filesystem::copy_file(f.path(), mibs + "/" + f.path().filename().string());
  std::ofstream(mibs + "/probe.mib") << "scalar corvanProbe 1.3.6.1.4.1.32473.99.9 OCTET STRING(SIZE(0..255))\n";
  const std::string err = suite_.dir() + "/stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string exe = MIBGET_TOOL, addr = "127.0.0.1", obj = "sysName";
  std::vector<char*> argv{exe.data(), addr.data(), obj.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(err);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "mibget: " + mibs + "/probe.mib:1: incomplete entry; the form is: scalar NAME OID SYNTAX ACCESS "
                        "[options]\n");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
