// CAgentSrv against real agents: the simulated switch (simnet, 127.0.0.11,
// "public") and net-snmp's snmpd (127.0.0.1, "public" reads, "private"
// writes). Identification through the real KELPIE.DLL, a request by names,
// a SET read back, a time-out and noSuchName, each reaching the requester's
// registered message with wParam = reply code and lParam = request id and
// block; the requester frees each block and no block is left. The walk lab
// (127.0.0.12) has a table with an object deeper than its index, which
// net-snmp's snmpwalk lists and our walk refuses to loop on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "include/builtins.h"
#include "include/kelpie.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"
#include "tests/common/peerenv.h"
#include "tests/common/replies.h"
#include "tests/common/tempsuite.h"

namespace fs = std::filesystem;

namespace {

using corvan::test::PeerPort;
using corvan::test::Replies;
using corvan::test::Reply;
using corvan::test::RegisterReplyClass;

class AgentSrvPeer : public ::testing::Test {
 protected:
  void Begin(const char* addr, int port) {
    ASSERT_NE(port, 0);
    suite::RegisterBuiltinModules();
    ASSERT_NO_FATAL_FAILURE(suite_.Make("agentsrv-peer-XXXXXX"));
    dir_ = suite_.dir();
    ASSERT_NO_FATAL_FAILURE(suite_.CopyShipped("profiles.ini"));
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + std::to_string(port) + "\n");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    win::TheNullHost().Reset();
    blocks_ = win::GlobalBlocks().size();
    Replies().clear();
    ASSERT_TRUE(RegisterReplyClass("AgentSrvPeerFrame"));
    frame_ = CreateWindow("AgentSrvPeerFrame", "frame", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(hCreateXltr(HINSTANCE{}, frame_, "AGENTSRVPEER", FALSE));
    msg_ = RegisterWindowMessage("wm_Peer_Objs");
    srv_ = std::make_unique<CAgentSrv>(frame_);
    bTextToAddr(&addr_, addr);
    srv_->vAssignNewTarget(&addr_, "public", "private", 5000, 0, 0, 0, 3, nullptr);
  }
  void TearDown() override {
    srv_.reset();
    iDestroyXltr();
    DestroyWindow(frame_);
    win::PumpMessages();
    win::UseRealClock();
    std::vector<win::BlockInfo> left;
    auto all = win::GlobalBlocks();
    EXPECT_EQ(all.size(), blocks_) << win::GlobalLeakReport(all);
    EXPECT_EQ(kelpie::OpenLookups(), 0);
  }

  // The reply to request `id` (bounded real wait).
  Reply Await(WORD id) {
    win::PumpUntil([&] { return !Replies().empty() && Replies().back().id == id; }, 8000);
    if (Replies().empty() || Replies().back().id != id) {
      ADD_FAILURE() << "no reply to request " << id;
      return {};
    }
    Reply r = Replies().back();
    Replies().clear();
    return r;
  }
  // The reply's values by name; the block is freed, as a requester does.
  std::map<std::string, std::string> TakeValues(HGLOBAL block) {
    std::map<std::string, std::string> out;
    {
      win::GlobalLockGuard b(block);
      EXPECT_TRUE(b);
      if (!b) return out;
      win::GlobalLockGuard d(HGLOBAL{le::rd16(b.data(), xltrreq::hVarDesc.offset)});
      WORD index = 0, len = 0;
      const BYTE* value = nullptr;
      BYTE type = 0;
      char name[VH_NAME_SIZE];
      while (iNextVarBind(b.data(), d.data(), &index, &value, &type, &len, name, nullptr) == VH_OK) {
        const BYTE* info = nullptr;
        for (WORD i = 0; i < le::rd16(d.data(), vardesc::wObjectCount.offset); ++i) {
          const BYTE* p = nullptr;
          iGetObjectInfo(d.data(), i, &p);
          if (p && std::string(le::get_text(p, mibobjinfo::szName)) == name) info = p;
        }
        if (info) out[name] = varhop::ValueText(info, type, len, value);
      }
    }
    vFreeXltrReq(block);
    return out;
  }

  corvan::test::TempSuite suite_;
  std::string dir_;
  std::size_t blocks_ = 0;
  HWND frame_;
  UINT msg_ = 0;
  NETADDR addr_{};
  std::unique_ptr<CAgentSrv> srv_;
};

class SimSwitch : public AgentSrvPeer {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin("127.0.0.11", PeerPort("CORVAN_SIM_PORT"))); }
};

class WalkLab : public AgentSrvPeer {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin("127.0.0.12", PeerPort("CORVAN_SIM_PORT"))); }
};

class Snmpd : public AgentSrvPeer {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin("127.0.0.1", PeerPort("CORVAN_SNMPD_PORT"))); }
};

TEST_F(SimSwitch, IdentifiesTheSwitchAndAnswersARequestByNames) {
  ASSERT_EQ(srv_->iIdentifyAgent(), 0);
  DWORD ids[3];
  srv_->vGetProfileIds(&ids[0], &ids[1], &ids[2]);
  EXPECT_EQ(ids[2], 1u) << "the K6400 profile";
  BYTE rec[AGENTPROFILE_SIZE];
  ASSERT_EQ(srv_->iGetAgentRecord(rec), 0);
  EXPECT_EQ(le::get_text(rec, agentprofile::szTypeName), "K6400");

  WORD id = 0;
  ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "sysDescr\nsysName", 2, nullptr, VH_GET, nullptr, &id, 1, 1,
                                  FALSE, HWND{}),
            0);
  const Reply r = Await(id);
  EXPECT_EQ(r.code, 0u);
  auto values = TakeValues(r.block);
  EXPECT_FALSE(values["sysDescr"].empty());
  EXPECT_EQ(values.count("sysName"), 1u);
}

TEST_F(WalkLab, AWalkOverAnObjectDeeperThanItsIndexEnds) {
  // snmpwalk -v1 (a child process, its configuration in the suite
  // directory): rows 1 to 10 and 5.1 between them, and it ends.
  const std::string conf = dir_ + "/snmp-client";
  fs::create_directories(conf);
  const std::string cmd = "SNMPCONFPATH='" + conf + "' SNMP_PERSISTENT_DIR='" + conf +
                          "' MIBS= snmpwalk -v1 -c public -On -OQ -t 2 -r 1 127.0.0.12:" +
                          std::to_string(PeerPort("CORVAN_SIM_PORT")) + " 1.3.6.1.4.1.32473.1.99.6.1.1";
  std::vector<std::string> listed;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) listed.emplace_back(line);
    EXPECT_EQ(::pclose(f), 0) << "snmpwalk ends without an error";
  }
  ASSERT_EQ(listed.size(), 11u);
  EXPECT_EQ(listed[5], ".1.3.6.1.4.1.32473.1.99.6.1.1.5.1 = 999\n");

  // Ours ends too: the rows before the deeper object, and a failure of its
  // own (the row cannot be stored), not the rows-area-full of 58.
  WORD id = 0;
  ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "simDeepValue", 1, nullptr, VH_WALK, nullptr, &id, 1, 1, TRUE,
                                  HWND{}),
            0);
  const Reply r = Await(id);
  EXPECT_EQ(r.code, 60u * 256 + AS_RC_FAILED);
  std::vector<std::string> rows;
  {
    win::GlobalLockGuard b(r.block);
    ASSERT_TRUE(b);
    win::GlobalLockGuard d(HGLOBAL{le::rd16(b.data(), xltrreq::hVarDesc.offset)});
    const BYTE* info = nullptr;
    ASSERT_EQ(iGetObjectInfo(d.data(), 0, &info), VH_OK);
    WORD index = 0, len = 0;
    const BYTE* value = nullptr;
    BYTE type = 0;
    while (iNextVarBind(b.data(), d.data(), &index, &value, &type, &len, nullptr, nullptr) == VH_OK)
      rows.push_back(varhop::ValueText(info, type, len, value));
  }
  vFreeXltrReq(r.block);
  EXPECT_EQ(rows, (std::vector<std::string>{"101", "102", "103", "104", "105"}));
}

TEST_F(Snmpd, IdentifiesAStandardAgentAsMib2) {
  ASSERT_EQ(srv_->iIdentifyAgent(), 0);
  DWORD ids[3];
  srv_->vGetProfileIds(&ids[0], &ids[1], &ids[2]);
  EXPECT_EQ(ids[2], 100u);
  EXPECT_EQ(srv_->iCheckObject("sysContact"), 0);
  EXPECT_EQ(srv_->iCheckObject("q7ChasType"), AS_NOTINPROFILE);
}

TEST_F(Snmpd, SetIsReadBack) {
  WORD id = 0;
  ASSERT_EQ(srv_->iSetObjects(nullptr, msg_, "sysContact", "h16 agent server", 1, nullptr, nullptr, &id, 1, 1,
                              FALSE, HWND{}),
            0);
  Reply r = Await(id);
  EXPECT_EQ(r.code, 0u);
  TakeValues(r.block);
  ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "sysContact", 1, nullptr, VH_GET, nullptr, &id, 1, 1, FALSE,
                                  HWND{}),
            0);
  r = Await(id);
  EXPECT_EQ(r.code, 0u);
  EXPECT_EQ(TakeValues(r.block)["sysContact"], "h16 agent server");
}

TEST_F(Snmpd, NoSuchNameAndTimeOut) {
  WORD id = 0;
  // An object snmpd does not have, asked without the profile.
  ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "q7ChasType", 1, nullptr, VH_GET, nullptr, &id, 1, 1, TRUE,
                                  HWND{}),
            0);
  Reply r = Await(id);
  EXPECT_EQ(r.code, 52u * 256 + AS_RC_NOSUCHOBJ);
  TakeValues(r.block);
  // A community snmpd does not know: it stays silent. The time-out runs on
  // the manual clock.
  win::UseManualClock();
  srv_->vAssignNewTarget(&addr_, "not-the-community", nullptr, 2000, 100, 100, 100, 3, nullptr);
  ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "sysName", 1, nullptr, VH_GET, nullptr, &id, 1, 1, FALSE, HWND{}),
            0);
  for (int i = 0; i < 20 && Replies().empty(); ++i) win::AdvanceClock(kXltrTickMs);
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 3u * 256 + AS_RC_TIMEOUT);
  EXPECT_EQ(Replies()[0].id, id);
  TakeValues(Replies()[0].block);
  Replies().clear();
}

}  // namespace
