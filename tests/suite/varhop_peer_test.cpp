// The MIB access libraries against net-snmp's snmpd on loopback (the snmpd
// fixture: "public" reads, "private" writes), through the translator and
// its UDP transport: names to a request, to a block, to the agent, to the
// reply, to value texts; a SET from text read back; the codes of an unknown
// name, of an object the agent's profile lacks and of one the agent lacks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "include/builtins.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"
#include "tests/common/peerenv.h"
#include "tests/common/tempsuite.h"

namespace fs = std::filesystem;

namespace {

int AgentPort() { return corvan::test::PeerPort("CORVAN_SNMPD_PORT"); }

std::vector<HGLOBAL>& Replies() {
  static std::vector<HGLOBAL> r;
  return r;
}

LRESULT ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_XLTR_REPLY) {
    Replies().push_back(HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class VarhopPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("varhop-peer.XXXXXX"));
    dir_ = suite_.dir();
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("profiles.ini"));
    const int port = AgentPort();
    ASSERT_NE(port, 0);
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(port) + "\n");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    win::TheNullHost().Reset();
    win::UseManualClock();  // no time-out while the agent is awaited
    blocks_ = win::GlobalBlocks().size();
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = ReplyProc;
      wc.lpszClassName = "VarhopPeerReply";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    reply_ = CreateWindow("VarhopPeerReply", "replies", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(reply_);
    HWND xltr;
    ASSERT_EQ(iXltrInit(HINSTANCE{}, reply_, "VarhopPeerXltr", nullptr, 0, 0, &xltr, HGLOBAL{}), 0);
    access_ = dwOpenMibAccess();
  }
  void TearDown() override {
    vCloseMibAccess(access_);
    iXltrDestroy();
    DestroyWindow(reply_);
    win::PumpMessages();
    win::UseRealClock();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }

  // As the agent server builds a request: names to a request (under the
  // lock), a description, a block; the request is freed once the block is
  // built. A VARKEL or VARHOP code when refused.
  int Build(const char* names, WORD count, DWORD profile, WORD type, const char* community, HGLOBAL* block,
            const BYTE* instrec = nullptr) {
    *block = HGLOBAL{};
    HGLOBAL req;
    vLockMibAccess(access_, 0);
    const int r = iBuildMibRequest(access_, profile, names, 0, count, &req);
    vUnlockMibAccess(access_);
    if (r != VK_OK) return r;
    VHSTATUS st;
    HGLOBAL desc = hBuildVarDesc(&st, req, -1, type, 0);
    HGLOBAL inst{};
    if (desc && instrec) {
      EXPECT_EQ(iMakeInstance(req, -1, instrec, &inst), VH_OK);
    }
    NETADDR dest{};
    bTextToAddr(&dest, "127.0.0.1");
    if (desc) *block = hBuildXltrReq(&st, req, desc, inst, 0, reply_, 1, 1, 0, &dest, community, 5000);
    if (desc && !*block) vFreeMem(desc, __FILE__, __LINE__);
    if (inst) vFreeMem(inst, __FILE__, __LINE__);
    vFreeMibRequest(req);
    return st.iCode;
  }

  // Submits the block and waits (bounded real time) for its reply; the
  // reply's block, which the test then owns.
  HGLOBAL Ask(HGLOBAL block) {
    {
      win::GlobalLockGuard g(block);
      le::put(g.data(), xltrreq::wTag, ++tag_);
    }
    const std::size_t n = Replies().size();
    EXPECT_EQ(iXltrSubmit(block), 0);
    if (!win::PumpUntil([&] { return Replies().size() > n; }, 5000)) {
      ADD_FAILURE() << "no reply";
      vFreeXltrReq(block);
      return HGLOBAL{};
    }
    return Replies().back();
  }

  // The reply's bindings as name = display text, in order.
  std::vector<std::pair<std::string, std::string>> Texts(HGLOBAL reply, BYTE* status = nullptr) {
    std::vector<std::pair<std::string, std::string>> out;
    win::GlobalLockGuard b(reply);
    if (status) *status = b.data()[xltrreq::bStatus.offset];
    win::GlobalLockGuard d(HGLOBAL{le::rd16(b.data(), xltrreq::hVarDesc.offset)});
    WORD index = 0, len = 0;
    const BYTE* value = nullptr;
    BYTE type = 0;
    char name[VH_NAME_SIZE];
    while (iNextVarBind(b.data(), d.data(), &index, &value, &type, &len, name, nullptr) == VH_OK) {
      const BYTE* info = nullptr;
      EXPECT_EQ(iGetObjectInfo(d.data(), static_cast<WORD>(index - 1), &info), VH_OK);
      char* text = lpAllocValueText(info, type, len, value, 0);
      EXPECT_NE(text, nullptr);
      if (!text) break;
      vValueToText(info, type, len, value, 0, text);
      out.emplace_back(name, text);
      vFreeValueText(text);
    }
    return out;
  }

  corvan::test::TempSuite suite_;
  std::string dir_;
  std::size_t blocks_ = 0;
  HWND reply_;
  DWORD access_ = 0;
  WORD tag_ = 0;
};

TEST_F(VarhopPeer, SystemGroupToValueTexts) {
  HGLOBAL block;
  ASSERT_EQ(Build("sysDescr\nsysObjectID\nsysUpTime\nsysName", 4, 0, VH_GET, "public", &block), VH_OK);
  HGLOBAL reply = Ask(block);
  ASSERT_TRUE(reply);
  BYTE status = 0xFF;
  auto texts = Texts(reply, &status);
  vFreeXltrReq(reply);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(texts.size(), 4u);
  std::map<std::string, std::string> v(texts.begin(), texts.end());
  EXPECT_EQ(texts[0].first, "sysDescr");
  EXPECT_TRUE(v["sysDescr"].starts_with("Linux")) << v["sysDescr"];
  EXPECT_TRUE(v["sysObjectID"].starts_with("1.3.6.1.4.1.8072.")) << v["sysObjectID"];
  EXPECT_GT(std::stoul(v["sysUpTime"]), 0u);
  EXPECT_FALSE(v["sysName"].empty());

  // The agent's sysObjectID picks its profile; with it the request is
  // checked, and the private objects that the profile lacks are refused
  // before anything is sent.
  std::vector<std::uint32_t> oid;
  for (std::size_t pos = 0; pos < v["sysObjectID"].size();) {
    std::size_t dot = v["sysObjectID"].find('.', pos);
    if (dot == std::string::npos) dot = v["sysObjectID"].size();
    oid.push_back(static_cast<std::uint32_t>(std::stoul(v["sysObjectID"].substr(pos, dot - pos))));
    pos = dot + 1;
  }
  const varkel::ProfileDef* profile = varkel::AgentProfiles().MatchObjectId(oid);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(profile->type_name, "MIB-II");
  ASSERT_EQ(Build("sysName\nifDescr", 2, profile->id, VH_GET, "public", &block), VH_OK);
  vFreeXltrReq(block);
  EXPECT_EQ(Build("sysName\nq7GxpAuthCtlPartTime", 2, profile->id, VH_GET, "public", &block), VK_RC_NOTINPROFILE);
  EXPECT_EQ(iCheckProfileObject(access_, profile->id, "q7GxpAuthCtlPartTime"), VK_RC_NOTINPROFILE);
  EXPECT_EQ(Build("sysName\nsysNmae", 2, profile->id, VH_GET, "public", &block), VK_RC_UNKNOWNOBJ);
  EXPECT_FALSE(block);
}

TEST_F(VarhopPeer, SetSysContactFromTextAndReadBack) {
  const std::string contact = "varhop peer " + std::to_string(getpid());
  HGLOBAL set;
  ASSERT_EQ(Build("sysContact", 1, 0, VH_SET, "private", &set), VH_OK);
  DWORD written = 0;
  ASSERT_EQ(iSetValueText(set, 0, contact.c_str(), static_cast<WORD>(contact.size()), &written), VH_OK);
  EXPECT_EQ(written, contact.size());
  HGLOBAL reply = Ask(set);
  ASSERT_TRUE(reply);
  EXPECT_EQ(le::rd8(GlobalLock(reply), xltrreq::bStatus.offset), 0) << "snmpd took the DisplayString (no NUL)";
  GlobalUnlock(reply);
  vFreeXltrReq(reply);

  HGLOBAL get;
  ASSERT_EQ(Build("sysContact", 1, 0, VH_GET, "public", &get), VH_OK);
  reply = Ask(get);
  ASSERT_TRUE(reply);
  auto texts = Texts(reply);
  vFreeXltrReq(reply);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].second, contact);
}

TEST_F(VarhopPeer, TableColumnsByInstanceAndAnObjectTheAgentLacks) {
  BYTE rec[INSTREC_SIZE] = {};
  le::wr32(rec, 0, 1);  // ifIndex 1, the loopback interface
  HGLOBAL block;
  ASSERT_EQ(Build("ifDescr\nifType\nifAdminStatus", 3, 0, VH_GET, "public", &block, rec), VH_OK);
  HGLOBAL reply = Ask(block);
  ASSERT_TRUE(reply);
  BYTE status = 0xFF;
  auto texts = Texts(reply, &status);
  vFreeXltrReq(reply);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].second, "lo");
  EXPECT_EQ(texts[1].second, "softwareLoopback") << "an enumeration shown by its label";
  EXPECT_EQ(texts[2].second, "up");

  // Without a profile check the request goes out, and the agent answers
  // noSuchName for the object it does not have (the second).
  ASSERT_EQ(Build("sysName\nq7GxpAuthCtlPartTime", 2, 0, VH_GET, "public", &block), VH_OK);
  reply = Ask(block);
  ASSERT_TRUE(reply);
  {
    win::GlobalLockGuard g(reply);
    EXPECT_EQ(g.data()[xltrreq::bStatus.offset], xltrstatus::kNoSuchName);
    EXPECT_EQ(g.data()[xltrreq::bErrIndex.offset], 2);
  }
  vFreeXltrReq(reply);
}

}  // namespace
