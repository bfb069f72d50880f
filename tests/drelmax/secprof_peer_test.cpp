// The profiles' SET requests against the simulated hubs: each built by
// BuildEntrySet, sent through CAgentSrv::iSetObjects (the translator, the
// UDP transport) to hub .21 (q7) or .22 (q4) and read back with net-snmp's
// snmpget -v1, whose numbers must be the values of the same secure type.
#include <gtest/gtest.h>

#include <cctype>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/secprof.h"
#include "include/kelpie.h"
#include "include/mibdefs.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "platform/win/atom.h"
#include "snmp/agentsrv.h"
#include "snmp/xltr.h"
#include "tests/common/child.h"
#include "tests/common/replies.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using corvan::test::Replies;
using corvan::test::Reply;

// A SET goes from a profile through srv_ and the translator to the hub, and its reply comes back
// as a window message to frame_, where Replies() collects it. Read then asks the hub with snmpget,
// so the result is checked without the code that sent it.
class ProfileSets : public drelmaxtest::DrelmaxTest {
 protected:
  void SetUp() override {
    DrelmaxTest::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run this test through CTest";
    port_ = port;
    // The port goes into the ini before the agent profiles are reloaded; the other way round the
    // reload would work from a file without it.
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + port_ + "\n");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    Replies().clear();
    ASSERT_TRUE(corvan::test::RegisterReplyClass("ProfileSetsFrame"));
    frame_ = CreateWindow("ProfileSetsFrame", "frame", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    ASSERT_TRUE(hCreateXltr(HINSTANCE{}, frame_, "PROFILESETS", FALSE));
    msg_ = RegisterWindowMessage("KELSECURE SET AUTHENTRY RESPONSE");
    srv_ = std::make_unique<CAgentSrv>(frame_);
  }
  // Undoes SetUp from the back: the service before the translator, and both before the window that
  // takes their messages. OpenLookups is checked after these, when a lookup still open is one that
  // was left behind.
  void TearDown() override {
    srv_.reset();
    iDestroyXltr();
    DestroyWindow(frame_);
    EXPECT_EQ(kelpie::OpenLookups(), 0);
    DrelmaxTest::TearDown();
  }
  // Points both routes at the same hub and port: srv_ for the SETs, target_ for snmpget. A failed
  // ASSERT leaves just this function, which is why the tests call it inside
  // ASSERT_NO_FATAL_FAILURE.
  void Target(const char* address) {
    bTextToAddr(&addr_, address);
    target_ = std::string(address) + ":" + port_;
    srv_->vAssignNewTarget(&addr_, "public", "private", 5000, 0, 0, 0, 3, nullptr);
    ASSERT_EQ(srv_->iIdentifyAgent(), 0) << address;
  }
  // Sends one SET and answers its reply code (the block freed).
  WPARAM Send(const CString& objects, const CString& values, WORD count, BYTE* instance) {
    // Filled in by iSetObjects and compared with the id of the reply, so an answer to another
    // request is not taken for this one.
    WORD id = 0;
    EXPECT_EQ(srv_->iSetObjects(nullptr, msg_, objects, values, count, nullptr, instance, &id, 1, 1, FALSE, HWND{}),
              0);
    // The reply arrives as a window message, so the queue has to be pumped while waiting; the wait
    // gives up at the limit of 8000.
    win::PumpUntil([&] { return !Replies().empty() && Replies().back().id == id; }, 8000);
    if (Replies().empty() || Replies().back().id != id) {
      ADD_FAILURE() << "no reply to " << values.str();
      // Not 0, so the caller's own check fails too.
      return 0xFFFF;
    }
    // Copied before the list is cleared; the copy still holds the block that is freed next.
    const Reply r = Replies().back();
    Replies().clear();
    vFreeXltrReq(r.block);
    return r.code;
  }
  // The numbers that snmpget -v1 reads for the columns of a row.
  std::vector<long> Read(const std::string& entry, std::initializer_list<int> columns, const std::string& index) {
    std::vector<long> out;
    for (int c : columns) {
      const auto got = corvan::test::ToolBindings(
          corvan::test::NetSnmp("snmpget", "public", target_, {entry + "." + std::to_string(c) + "." + index}).out);
      // -1 marks a column for which snmpget did not give exactly one binding.
      out.push_back(got.size() == 1 ? std::stol(got[0].value) : -1);
    }
    return out;
  }
  static long Label(const char* object, const CString& text) {
    // -2 stands for an unknown object or label. It differs from the -1 of Read, so two failures do
    // not compare as equal.
    const mib::Object* o = mib::Definitions().Find(object);
    return o && o->LabelValue(text.str()) ? *o->LabelValue(text.str()) : -2;
  }

  std::string port_, target_;
  HWND frame_{};
  UINT msg_ = 0;
  NETADDR addr_{};
  std::unique_ptr<CAgentSrv> srv_;
};

TEST_F(ProfileSets, EveryQ7SecureTypeReadsBackAsItself) {
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "CurrentContext", "Q7 Hub", drelmax::IDS_INI_FILE));
  CQ7SecureProfile q7;
  ASSERT_NO_FATAL_FAILURE(Target("127.0.0.21"));
  const std::string entry = "1.3.6.1.4.1.32473.2.3.2.1";  // q7GxpAuthCfgEntry, row 2.3
  // Every id, then the described one (15) again.
  // The row as it was, put back at the end: the simulated hub is shared.
  WORD first_id = 0;
  std::string first_mac;
  {
    const std::vector<long> v = Read(entry, {4, 5, 6, 7}, "2.3");
    CString name;
    // Turns the four numbers back into a type id. The id is left alone when no row fits, so
    // first_id would stay 0 and the ASSERT below would stop the test before it changes the row.
    q7.MatchAgentValues(v[0], v[1], v[2], v[3], 0, &first_id, name);
    const auto mac = corvan::test::ToolBindings(
        corvan::test::NetSnmp("snmpget", "public", target_, {entry + ".3.2.3"}, {"-Ox"}).out);
    ASSERT_EQ(mac.size(), 1u);
    // snmpget -Ox prints hex pairs with blanks between them; BuildEntrySet takes the MAC without
    // blanks, as in 023247000015.
    for (char c : mac[0].value)
      if (c != ' ') first_mac += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  ASSERT_NE(first_id, 0);
  std::vector<WORD> ids;
  for (WORD id = 1; id <= 34; ++id) ids.push_back(id);
  ids.push_back(15);
  for (WORD id : ids) {
    CString objects, values;
    BYTE instance[SP_INSTANCE_SIZE];
    WORD count = 0;
    DWORD sec = 0;
    // State 2 makes the request a modify of the existing row, slot 2 port 3. The same MAC is
    // offered for each id.
    ASSERT_EQ(q7.BuildEntrySet(id, 2, 2, 3, "023247000015", 1, objects, values, instance, &count, &sec), 0);
    ASSERT_EQ(Send(objects, values, count, instance), 0u) << "id " << id << ": " << values.str();
    const std::vector<long> got = Read(entry, {4, 5, 6, 7}, "2.3");
    WORD matched = 0;
    CString name;
    q7.MatchAgentValues(got[0], got[1], got[2], got[3], 0, &matched, name);
    // This holds only while no two secure types share the same four values; a shared set would
    // match the id of one for both.
    EXPECT_EQ(matched, id) << values.str();
    const auto mac = corvan::test::ToolBindings(
        corvan::test::NetSnmp("snmpget", "public", target_, {entry + ".3.2.3"}, {"-Ox"}).out);
    ASSERT_EQ(mac.size(), 1u);
    // A type that does not use a single MAC must leave six zero bytes on the agent, although a MAC
    // was passed in.
    EXPECT_EQ(mac[0].value, q7.UsesSingleMac(id) ? "02 32 47 00 00 15" : "00 00 00 00 00 00") << "id " << id;
  }
  CString objects, values;
  BYTE instance[SP_INSTANCE_SIZE];
  WORD count = 0;
  DWORD sec = 0;
  ASSERT_EQ(q7.BuildEntrySet(first_id, 2, 2, 3, first_mac.c_str(), 1, objects, values, instance, &count, &sec), 0);
  EXPECT_EQ(Send(objects, values, count, instance), 0u) << "the row put back";
}

TEST_F(ProfileSets, EachQ4SecureTypeLeavesItsValueTextsOnTheAgent) {
  ASSERT_TRUE(CIniProfile().WriteString("Agent", "CurrentContext", "Q4 Hub", drelmax::IDS_INI_FILE));
  CQ4SecureProfile q4;
  ASSERT_NO_FATAL_FAILURE(Target("127.0.0.22"));
  const std::string port = "1.3.6.1.4.1.32473.3.2.2.1", board = "1.3.6.1.4.1.32473.3.2.1.1";
  struct Place {
    const char* what;
    WORD slot, port, kind;
  };
  // Slot 2 can do host-based security, slot 3 cannot.
  const Place places[] = {{"host-secure port", 2, 7, SP_BOARD_HOST_SECURE},
                          {"plain port", 3, 6, SP_BOARD_OTHER},
                          {"board", 3, 0, SP_BOARD_OTHER}};
  for (const auto& p : places) {
    // Every id of the kind's table, then a delete (back to "off").
    std::vector<std::pair<WORD, WORD>> sends;  // (id, state)
    // A row with id 0 ends the table.
    for (const SpPortValues* v = q4.GetPortValueTable(p.kind); v->id != 0; ++v) sends.push_back({v->id, 1});
    sends.push_back({1, 3});
    for (auto [id, state] : sends) {
      CString objects, values, status, action, learn, transmit;
      BYTE instance[SP_INSTANCE_SIZE];
      WORD count = 0;
      DWORD sec = 0;
      ASSERT_EQ(q4.BuildEntrySet(id, state, p.slot, p.port, "", p.kind, objects, values, instance, &count, &sec), 0);
      ASSERT_EQ(Send(objects, values, count, instance), 0u) << p.what << " id " << id << ": " << values.str();
      ASSERT_EQ(q4.GetPortValueTexts(id, p.kind, status, action, learn, transmit), 0);
      // A delete sends off and noAction instead of the type's own texts. Replacing the status
      // alone is enough here because the delete is sent with id 1, whose other texts are the ones
      // a delete leaves.
      if (state == 3) status = "off";
      // A port row is indexed by slot and port, as 2.7, and a board row by the slot alone, as 3.
      const std::string index = std::to_string(p.slot) + (p.port ? "." + std::to_string(p.port) : "");
      if (p.port == 0) {
        EXPECT_EQ(Read(board, {2, 3}, index),
                  (std::vector<long>{Label("q4EnetBoardAuthStatus", status), Label("q4EnetBoardAuthAction", action)}))
            << p.what << " id " << id;
      } else if (p.kind == SP_BOARD_HOST_SECURE) {
        EXPECT_EQ(Read(port, {3, 4, 5, 6}, index),
                  (std::vector<long>{Label("q4EnetPortAuthStatus", status), Label("q4EnetPortAuthAction", action),
                                     Label("q4EnetPortAddrLearnMode", learn), Label("q4EnetPortTxSecurity", transmit)}))
            << p.what << " id " << id;
      } else {
        // The SET for a plain port names just the status and the action, so the two other columns
        // keep the 1 they had.
        EXPECT_EQ(Read(port, {3, 4, 5, 6}, index),
                  (std::vector<long>{Label("q4EnetPortAuthStatus", status), Label("q4EnetPortAuthAction", action), 1, 1}))
            << p.what << " id " << id << ": learn mode and transmit security stay";
      }
    }
  }
}

}  // namespace
