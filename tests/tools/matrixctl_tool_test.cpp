// The matrixctl tool as a real child process against an agent of the
// test's own on loopback: the SET it sends for each command line that the
// agent selection can give (a data source of 0 leaves the agent's own),
// and the command lines it refuses.
#include <gtest/gtest.h>

#include "tests/common/tempsuite.h"
#include "tests/snmp/xltrtest.h"
#include "tests/tools/tooltest.h"

namespace {

using namespace xltrtest;

const snmp::Oid kDataSource2{1, 3, 6, 1, 2, 1, 16, 6, 1, 1, 2, 2};
const snmp::Oid kStatus2{1, 3, 6, 1, 2, 1, 16, 6, 1, 1, 6, 2};

class MatrixctlTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("matrixctl-tool-XXXXXX"));
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(agent_.port()) +
                          "\n");
    setenv("CORVAN_WRITE_COMMUNITY", "private", 1);
  }
  void TearDown() override { unsetenv("CORVAN_WRITE_COMMUNITY"); }

  // Runs matrixctl with `args`, answering each request it sends as the
  // agent took it; its exit status and the bindings of its requests.
  std::pair<int, std::vector<std::pair<snmp::Oid, std::int64_t>>> Run(std::vector<std::string> args) {
    args.insert(args.begin(), MATRIXCTL_TOOL);
    std::vector<std::pair<snmp::Oid, std::int64_t>> sent;
    const tooltest::ToolRun r = tooltest::RunAnswering(agent_, suite_.dir(), args, [&](const Bytes& request) {
      snmp::Message m;
      EXPECT_EQ(m.Decode(request), snmp::Err::Ok);
      EXPECT_EQ(m.type, snmp::PduType::SetRequest);
      Answer a;
      for (const snmp::VarBind& b : m.bindings()) {
        sent.push_back({snmp::Oid(b.name), b.value.tag == snmp::tag::kInteger ? b.value.num : -1});
        a.binds.push_back({snmp::Oid(b.name), b.value});
      }
      return BuildResponse(request, a);
    });
    return {r.exit, sent};
  }

  corvan::test::TempSuite suite_;
  Responder agent_;
};

TEST_F(MatrixctlTool, SetsWhatTheSelectionGivesAndRefusesNoIndex) {
  using Sent = std::vector<std::pair<snmp::Oid, std::int64_t>>;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exit;
    Sent sent;
  } cases[] = {
      {"a data source and an index", {"-n127.0.0.1", "-t3000", "-s3", "-I2"}, 0, {{kDataSource2, -1}, {kStatus2, 1}}},
      {"no data source known (0): only the status", {"-n127.0.0.1", "-t3000", "-s0", "-I2"}, 0, {{kStatus2, 1}}},
      {"off", {"-n127.0.0.1", "-t3000", "-s0", "-I2", "-S"}, 0, {{kStatus2, 4}}},
      {"no control index: nothing to switch", {"-n127.0.0.1", "-t3000", "-s0", "-I0"}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [exit, sent] = Run(c.args);
    EXPECT_EQ(exit, c.exit);
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
