// Table walks against the simulated network (the simnet fixture): the walk
// lab agent at 127.0.0.12 (sim/devices/walklab.txt, mibs/simtest.mib) and
// the 24-port switch at 127.0.0.11. Walk blocks are built from MIB names by
// the MIB access libraries, as the programs build them, and sent through the
// real UDP transport; their rows are compared with what net-snmp's snmpwalk
// (a child process, SNMPv1) reads from the same agent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "include/varhop.h"
#include "include/varkel.h"
#include "tests/common/peerenv.h"
#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;

int SimPort() { return corvan::test::PeerPort("CORVAN_SIM_PORT"); }

constexpr const char* kLab = "127.0.0.12";
constexpr const char* kSwitch = "127.0.0.11";

// A packed walk of simPackedRows: 8-byte packed rows, a 4-byte key and an
// address; rows of 16 bytes (key, NETADDR); the row count at 6. Service 7
// is bounded (bound at 4, the row count at 8).
constexpr const char* kPackedTemplates = R"(
[service 6]
header request=walkpacked part=8 bindings=1
walk data=6 size=2 row=16 packed=8
table oid=1.3.6.1.4.1.32473.1.99.3.1.2 type=octets data=0 size=0
index type=integer data=0 size=4
endobjects type=33 data=0 size=4 key=1 x1=0 x2=4
endobjects type=34 data=4 size=11 x1=4 x2=4

[service 7]
header request=walkpackedbounded part=10 bindings=1
walk data=8 size=2 row=16 packed=8
table oid=1.3.6.1.4.1.32473.1.99.3.1.2 type=octets data=0 size=0
index type=integer data=0 size=4
bound data=4
endobjects type=33 data=0 size=4 key=1 x1=0 x2=4
endobjects type=34 data=4 size=11 x1=4 x2=4
)";

// snmpwalk -v1 of one object: the values as text, in order (strings without
// their quotes). The command is built from constants and the port number.
std::vector<std::string> Snmpwalk(const char* host, const char* oid, const std::string& conf_dir) {
  const std::string cmd = "SNMPCONFPATH='" + conf_dir + "' MIBS= snmpwalk -v1 -c public -On -OQ -Oe -t 2 -r 1 " +
                          host + ":" + std::to_string(SimPort()) + " " + oid + " 2>/dev/null";
  std::vector<std::string> out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    const std::size_t eq = s.find(" = ");
    if (eq == std::string::npos) continue;
    std::string v = s.substr(eq + 3);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    out.push_back(v);
  }
  ::pclose(f);
  return out;
}

class XltrWalkPeer : public XltrFixture {
 protected:
  void SetUp() override {
    XltrFixture::SetUp();
    const char* src = std::getenv("CORVAN_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::filesystem::copy_file(std::string(src) + "/etc/profiles.ini", dir_ + "/profiles.ini");
    WriteFile("rondel.tpl", kPackedTemplates);
    const int port = SimPort();
    ASSERT_NE(port, 0);
    WriteIpIni(port);
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    ASSERT_EQ(Start(), 0);
    access_ = dwOpenMibAccess();
  }
  void TearDown() override {
    for (HGLOBAL h : built_)
      if (GlobalFlags(h) != GMEM_INVALID_HANDLE) vFreeXltrReq(h);
    Replies().clear();
    vCloseMibAccess(access_);
    XltrFixture::TearDown();
  }

  // A walk block of these objects (names one to a line), as the agent
  // server builds it; no profile check.
  HGLOBAL Build(const char* names, WORD count, WORD type, const char* dest) {
    HGLOBAL req;
    vLockMibAccess(access_, 0);
    const int r = iBuildMibRequest(access_, 0, names, 0, count, &req);
    vUnlockMibAccess(access_);
    EXPECT_EQ(r, VK_OK);
    if (r != VK_OK) return HGLOBAL{};
    VHSTATUS st;
    HGLOBAL desc = hBuildVarDesc(&st, req, -1, type, 0);
    NETADDR a{};
    bTextToAddr(&a, dest);
    HGLOBAL block = desc ? hBuildXltrReq(&st, req, desc, HGLOBAL{}, 0, reply_, 1, 1, 0, &a, "public", 3000) : HGLOBAL{};
    EXPECT_EQ(st.iCode, VH_OK);
    if (desc && !block) vFreeMem(desc, __FILE__, __LINE__);
    vFreeMibRequest(req);
    if (block) built_.push_back(block);
    return block;
  }

  // The request part of a block (instance record at 0, bounds at 52, the row
  // count in its last 4 bytes).
  static le::Bytes Part(const win::GlobalLockGuard& g) {
    auto r = XLTRREQ::Over(g);
    return r->RequestPart(r->DataOffset());
  }
  static void SetRows(HGLOBAL b, WORD rows) {
    win::GlobalLockGuard g(b);
    auto r = XLTRREQ::Over(g);
    WORD row = 0;
    {
      win::GlobalLockGuard d(r->VarDesc());
      row = wGetRowSize(d.data());
    }
    r->SetDataSize(static_cast<WORD>(rows * row));
  }

  struct Pass {
    int status;
    DWORD rows;
  };
  // Runs the walk to its end (submitting it again after each 58); the value
  // texts of every stored row, per object, and each pass's status and count.
  std::vector<std::vector<std::string>> Walk(HGLOBAL b, std::vector<Pass>* passes, int max_passes = 100) {
    std::vector<std::vector<std::string>> cols;
    for (int p = 0; p < max_passes; ++p) {
      HGLOBAL back = Ask(b, 60000);
      EXPECT_TRUE(back) << "no reply";
      if (!back) break;
      EXPECT_EQ(back, b) << "a block with a data area keeps its handle";
      win::GlobalLockGuard g(back);
      auto r = XLTRREQ::Over(g);
      const le::Bytes part = Part(g);
      const DWORD count = le::rd32(part.data, part.size - 4);
      passes->push_back({r->Status(), count});
      win::GlobalLockGuard d(r->VarDesc());
      const WORD objects = le::rd16(d.data(), vardesc::wObjectCount.offset);
      cols.resize(objects);
      WORD index = 0, len = 0;
      const BYTE* value = nullptr;
      BYTE type = 0;
      std::size_t n = 0;
      // A rows area made smaller than the library's (SetRows) is decoded
      // with the library's size; the rows beyond the count are not read.
      const WORD cb = r->DataSize();
      r->SetDataSize(le::rd16(d.data(), vardesc::wDataSize.offset));
      while (iNextVarBind(g.data(), d.data(), &index, &value, &type, &len, nullptr, nullptr) == VH_OK) {
        const BYTE* info = nullptr;
        const WORD k = static_cast<WORD>((index - 1) % objects);
        EXPECT_EQ(iGetObjectInfo(d.data(), k, &info), VH_OK);
        cols[k].push_back(varhop::ValueText(info, type, len, value));
        ++n;
      }
      r->SetDataSize(cb);
      EXPECT_EQ(n, count * objects);
      if (r->Status() != xltrstatus::kWalkFull) break;
    }
    return cols;
  }

  std::string ConfDir() {
    const std::string d = dir_ + "/snmp-client";
    std::filesystem::create_directories(d);
    return d;
  }

  DWORD access_ = 0;
  std::vector<HGLOBAL> built_;
};

TEST_F(XltrWalkPeer, UnboundedWalkReturnsWhatSnmpwalkReturns) {
  struct Case {
    const char* name;
    const char* host;
    const char* names;
    WORD count;
    std::vector<const char*> oids;  // for snmpwalk, one per object
    WORD area_rows;                 // 0: the library's area
    std::vector<int> statuses;
  } cases[] = {
      {"one index", kLab, "simOneIndex\nsimOneName\nsimOneValue", 3,
       {"1.3.6.1.4.1.32473.1.99.1.1.1", "1.3.6.1.4.1.32473.1.99.1.1.2", "1.3.6.1.4.1.32473.1.99.1.1.3"}, 0, {0}},
      {"the forwarding table in passes of 250 rows", kSwitch, "dot1dTpFdbAddress\ndot1dTpFdbPort", 2,
       {"1.3.6.1.2.1.17.4.3.1.1", "1.3.6.1.2.1.17.4.3.1.2"}, 250, {58, 58, 0}},
      {"a rows area of 2 rows", kLab, "simOneValue", 1, {"1.3.6.1.4.1.32473.1.99.1.1.3"}, 2,
       {58, 58, 58, 58, 58, 0}},
      {"the last table of the view", kLab, "simLastIndex\nsimLastName", 2,
       {"1.3.6.1.4.1.32473.1.99.9.1.1", "1.3.6.1.4.1.32473.1.99.9.1.2"}, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL b = Build(c.names, c.count, VH_WALK, c.host);
    ASSERT_TRUE(b);
    if (c.area_rows) SetRows(b, c.area_rows);
    std::vector<Pass> passes;
    auto cols = Walk(b, &passes);
    std::vector<int> statuses;
    for (const Pass& p : passes) statuses.push_back(p.status);
    EXPECT_EQ(statuses, c.statuses);
    ASSERT_EQ(cols.size(), c.oids.size());
    for (std::size_t k = 0; k < c.oids.size(); ++k) {
      std::vector<std::string> want = Snmpwalk(c.host, c.oids[k], ConfDir());
      ASSERT_FALSE(want.empty()) << "snmpwalk read nothing of " << c.oids[k];
      if (std::string(c.names).starts_with("dot1dTpFdbAddress") && k == 0)
        for (std::string& w : want) {  // "02 32 47 00 00 01 " as 023247000001
          std::string hex;
          for (char ch : w)
            if (ch != ' ') hex += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
          w = hex;
        }
      EXPECT_EQ(cols[k], want) << c.oids[k];
    }
  }
}

TEST_F(XltrWalkPeer, BoundedWalks) {
  {
    // simOneValue from 5 to 7 of 1..10.
    HGLOBAL b = Build("simOneValue", 1, VH_WALKBOUNDED, kLab);
    ASSERT_TRUE(b);
    {
      win::GlobalLockGuard g(b);
      const le::Bytes part = Part(g);
      le::wr32(part.data, 0, 5);
      le::wr32(part.data, INSTREC_SIZE, 7);
    }
    std::vector<Pass> passes;
    auto cols = Walk(b, &passes);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].status, 0);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0], (std::vector<std::string>{"105", "106", "107"}));
  }
  {
    // simTwoValue (a 1..3, b 1..10) from (2, 5) to (2, 7), in a rows area
    // of 2 rows: each continuation repeats the last row of its pass.
    HGLOBAL b = Build("simTwoValue", 1, VH_WALKBOUNDED, kLab);
    ASSERT_TRUE(b);
    {
      win::GlobalLockGuard g(b);
      const le::Bytes part = Part(g);
      le::wr32(part.data, 0, 2);
      le::wr32(part.data, 4, 5);
      le::wr32(part.data, INSTREC_SIZE, 2);
      le::wr32(part.data, INSTREC_SIZE + 4, 7);
    }
    SetRows(b, 2);
    std::vector<Pass> passes;
    auto cols = Walk(b, &passes);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].status, 58);
    EXPECT_EQ(passes[1].status, 58);
    EXPECT_EQ(passes[2].status, 0);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0], (std::vector<std::string>{"25", "26", "26", "27", "27"}));
  }
  {
    // A one-row area is refused at once and nothing is sent.
    HGLOBAL b = Build("simOneValue", 1, VH_WALKBOUNDED, kLab);
    ASSERT_TRUE(b);
    SetRows(b, 1);
    HGLOBAL back = Ask(b, 2000);
    ASSERT_EQ(back, b);
    EXPECT_EQ(View(back).status(), 59);
  }
}

TEST_F(XltrWalkPeer, NoSuchNameOnTheFirstStepGives52) {
  HGLOBAL b = Build("simLastName", 1, VH_WALK, kLab);
  ASSERT_TRUE(b);
  {
    win::GlobalLockGuard g(b);
    le::wr32(Part(g).data, 0, 5);  // from the last row on: nothing behind it
  }
  std::vector<Pass> passes;
  Walk(b, &passes);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].status, 52);
  EXPECT_EQ(passes[0].rows, 0u);
}

TEST_F(XltrWalkPeer, PackedTableGivesItsRows) {
  struct Case {
    const char* name;
    WORD service;
    std::size_t part;
    DWORD bound;  // 0: unbounded
    WORD cb;
    std::vector<int> statuses;
    std::vector<DWORD> keys;
  } cases[] = {
      {"all 20 rows", 6, 8, 0, 16 * 40, {0}, {}},
      {"bounded at 12", 7, 10, 12, 16 * 40, {0}, {}},
      {"passes of 7 rows", 6, 8, 0, 16 * 7, {58, 58, 58, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockPlan p = Plan(c.service, static_cast<WORD>(c.service + c.cb));
    p.dest = kLab;
    p.request_part.assign(c.part, 0);
    if (c.bound) le::wr32(p.request_part.data(), 4, c.bound);
    p.cb_data = c.cb;
    p.timeout_ms = 3000;
    HGLOBAL b = Make(p);
    std::vector<int> statuses;
    std::vector<DWORD> keys;
    for (int pass = 0; pass < 20; ++pass) {
      HGLOBAL back = Ask(b, 10000);
      ASSERT_EQ(back, b);
      View v(back);
      statuses.push_back(v.status());
      const DWORD n = le::rd16(v.data() - c.part, c.part - 2);
      for (DWORD i = 0; i < n; ++i) {
        keys.push_back(v.u32(16 * i));
        EXPECT_EQ(v.data()[16 * i + 4], xltrreq::kAddrIp);
        EXPECT_EQ(v.data()[16 * i + 7], v.u32(16 * i) & 0xFF) << "the address 10.1.<key>.2";
      }
      if (v.status() != 58) break;
    }
    EXPECT_EQ(statuses, c.statuses);
    // Rows come a value at a time; a pass that fills up inside a value asks
    // again from its last stored key, and gets that value again, so rows
    // repeat across passes. Without repeats: every key once, in order.
    std::vector<DWORD> unique;
    for (DWORD k : keys)
      if (unique.empty() || k > unique.back()) unique.push_back(k);
    std::vector<DWORD> want;
    for (DWORD k = 1; k <= (c.bound ? c.bound : 20); ++k) want.push_back(k);
    EXPECT_EQ(unique, want);
  }
}

}  // namespace
