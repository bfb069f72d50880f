// The device configuration worker against the simulated hubs (q7 .21 and
// .23, q4 .22), the snmpd that plays hub .21 without chassis tables (.41)
// and an address where nothing answers, on the manual clock: the job sent
// on the first tick of timer 400, polled every 300 ms, one answer per job;
// the lookups checked against snmpwalk -v1 of the chassis tables and the
// chassis database; a refused timer; three restarts leaving nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drelmax/devcfg.h"
#include "drelmax/iniprof.h"
#include "drelmax/resource.h"
#include "drelmax/sectable.h"
#include "include/hubkav.h"
#include "include/lexbank.h"
#include "include/plenor.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "include/tikksvc.h"
#include "platform/win/atom.h"
#include "platform/win/controls.h"
#include "platform/win/loop.h"
#include "tests/common/child.h"
#include "tests/common/replies.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using corvan::test::Replies;

class Worker : public drelmaxtest::DrelmaxTest {
 protected:
  void SetUp() override {
    DrelmaxTest::SetUp();
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run this test through CTest";
    port_ = port;
    suite_.WriteCorvanIni("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=" + port_ + "\n");
    Replies().clear();
    ASSERT_TRUE(corvan::test::RegisterReplyClass("DevCfgOwner"));
    owner_hwnd_ = CreateWindow("DevCfgOwner", "owner", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    owner_ = CWnd::FromHandle(owner_hwnd_);
    answer_ = RegisterWindowMessage("KELSECURE DEVCFG RESPONSE");
    HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 300, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    combo_parent_ = parent;
    combo_ = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 200, 200, parent, HMENU{}, HINSTANCE{},
                          nullptr);
  }
  void TearDown() override {
    DestroyWindow(combo_parent_);
    DestroyWindow(owner_hwnd_);
    win::PumpMessages();
    EXPECT_EQ(setkav::OpenJobs(), 0u);
    EXPECT_EQ(hubkav::OpenHandles(), 0u);
    EXPECT_EQ(snmpcli::OpenRequests(), 0u);
    tikksvc::SetTimerLimit(0);
    DrelmaxTest::TearDown();
  }

  // Starts the worker on the address as the main frame does (kind 1, state 2).
  void Start(CDevCfgProcess& w, const char* address) {
    NETADDR a;
    bTextToAddr(&a, address);
    Replies().clear();
    w.Start(&a, 1, DC_SEND_PHASE1, owner_hwnd_, answer_);
  }
  // Ticks the manual clock 300 ms at a time, letting the network answer in
  // between, until the answer came or `limit_ms` of the clock passed.
  // Answers the milliseconds it took.
  std::uint64_t RunToAnswer(std::uint64_t limit_ms = 60000, bool wait_network = true) {
    const std::uint64_t start = win::Now();
    while (Replies().empty() && win::Now() - start < limit_ms) {
      win::AdvanceClock(DC_TIMER_MS);
      if (wait_network)
        win::PumpUntil([] { return !Replies().empty() || snmpcli::OpenRequests() == 0; }, 3000);
      else
        win::PumpMessages();
    }
    return win::Now() - start;
  }
  std::vector<std::pair<std::string, DWORD>> Items() {
    std::vector<std::pair<std::string, DWORD>> out;
    const int n = static_cast<int>(SendMessage(combo_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64];
      SendMessage(combo_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back({text, static_cast<DWORD>(SendMessage(combo_, CB_GETITEMDATA, i, 0))});
    }
    SendMessage(combo_, CB_RESETCONTENT, 0, 0);
    return out;
  }
  // The values of one chassis column, by row index, as snmpwalk -v1 reads them.
  std::map<std::string, long> Walk(const char* address, const std::string& column) {
    std::map<std::string, long> out;
    for (const auto& b : corvan::test::ToolBindings(
             corvan::test::NetSnmp("snmpwalk", "public", std::string(address) + ":" + port_, {column}).out))
      out[b.oid.substr(column.size() + 1)] = std::stol(b.value);
    return out;
  }

  std::string port_;
  HWND owner_hwnd_{}, combo_parent_{}, combo_{};
  CWnd* owner_ = nullptr;
  UINT answer_ = 0;
};

constexpr const char* kBoard = "1.3.6.1.4.1.32473.4.1.1";  // chasBoardEntry

TEST_F(Worker, ReadsAQ7HubAndAnswersItsQuestions) {
  // The exclude list names the host-secure board type: out of the board
  // combo, still in the host-secure one.
  std::ofstream(Ini(), std::ios::app) << "";
  ASSERT_TRUE(CIniProfile().WriteString("ExcludeList", "ExcludeCount", "1", drelmax::IDS_INI_FILE));
  ASSERT_TRUE(CIniProfile().WriteString("ExcludeList", "1", "29185", drelmax::IDS_INI_FILE));
  CDevCfgProcess w(owner_);
  EXPECT_EQ(w.ExcludeList(), std::vector<WORD>{0x7201});
  EXPECT_EQ(w.GetPortCount(2), 0) << "before a result";
  Start(w, "127.0.0.21");
  EXPECT_EQ(w.State(), DC_SEND_PHASE1);
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 1u);
  EXPECT_EQ(w.State(), DC_DONE);
  for (int i = 0; i < 5; ++i) win::AdvanceClock(DC_TIMER_MS);
  win::PumpMessages();
  EXPECT_EQ(Replies().size(), 1u) << "one answer per job";

  // Boards as the agent lists them, completed from the chassis database.
  const auto kinds = Walk("127.0.0.21", std::string(kBoard) + ".3");
  const auto keys = Walk("127.0.0.21", std::string(kBoard) + ".4");
  const auto ports = Walk("127.0.0.21", std::string(kBoard) + ".7");
  std::vector<WORD> host_secure;
  std::set<WORD> slots;
  for (const auto& [index, key] : keys) {
    const WORD slot = static_cast<WORD>(std::stoi(index.substr(0, index.find('.'))));
    const bool board = index.ends_with(".0") && kinds.at(index) == 3;
    if (!board) continue;
    slots.insert(slot);
    EXPECT_EQ(w.GetPortCount(slot), ports.at(index)) << "slot " << slot;
    BYTE description[80] = {};
    le::wr16(description, 24, static_cast<WORD>(key));
    BYTE record[HK_CONC_RECORD_SIZE], type[HK_BOARD_TYPE_SIZE];
    BYTE descriptor[LB_DESCRIPTOR_SIZE];
    w.GetOptionTableDescriptor(descriptor);
    const DWORD db = dwOpenConcDb();
    const bool known = iGetConcRecord(db, description, 1, db, descriptor, record) == 0 &&
                       iGetConcBoardType(record[hkconc::bBoardType.offset], type) == 0;
    vCloseConcDb(db);
    const bool secure = known && (le::get(type, hkboardtype::dwFlags) & DC_HOST_SECURE);
    if (secure) host_secure.push_back(slot);
    EXPECT_EQ(w.IsHostSecureSlot(slot), secure ? 1 : 0) << "slot " << slot;
  }
  EXPECT_EQ(w.GetPortCount(0), 0);
  EXPECT_EQ(w.GetPortCount(11), 0) << "no board";
  std::vector<WORD> visited;
  for (WORD s = w.NextHostSecureSlot(0); s != 0; s = w.NextHostSecureSlot(s)) visited.push_back(s);
  EXPECT_EQ(visited, host_secure);
  EXPECT_EQ(visited, (std::vector<WORD>{2, 4, 6}));

  // Names from the chassis' enumeration texts.
  char text[64];
  w.GetLocationText(2, 3, text);
  EXPECT_STREQ(text, "Slot 2 Port 3");
  w.GetLocationText(0, 3, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(w.GetOptionTableId(nullptr), 4);

  // Segments: a local one by the slot's group (encode factor 4).
  struct Seg {
    WORD slot;
    short segment;
    int result;
    const char* name;
  };
  const Seg segs[] = {{2, 1, 0, "Ethernet 1"}, {5, -1, 0, "Local slots 4-7"}, {7, -1, 0, "Local slots 4-7"},
                      {9, -1, 0, "Local slots 8-11"}, {2, -1, 17, ""},        {3, 3, 17, ""}};
  for (const auto& s : segs) {
    EXPECT_EQ(w.SegmentText(s.slot, s.segment, text), s.result) << s.slot << " " << s.segment;
    EXPECT_STREQ(text, s.name) << s.slot << " " << s.segment;
  }

  // The combos: the unknown board (slot 5) in none, the excluded type only
  // among the host-secure boards.
  w.FillBoardCombo(combo_);
  EXPECT_EQ(Items(), (std::vector<std::pair<std::string, DWORD>>{{"Slot 3", 3}, {"Slot 8", 8}}));
  w.FillHostSecureBoardCombo(combo_);
  EXPECT_EQ(Items(), (std::vector<std::pair<std::string, DWORD>>{{"Slot 2", 2}, {"Slot 4", 4}, {"Slot 6", 6}}));
  w.FillSegmentCombo(combo_);
  const auto segments = Items();
  ASSERT_EQ(segments.size(), 4u) << "class 2 only";
  EXPECT_EQ(segments[2].first, "Local slots 4-7");
  EXPECT_EQ(static_cast<short>(segments[2].second), -1);
  w.FillPortCombo(combo_, 6);
  const auto six = Items();
  ASSERT_EQ(six.size(), 12u);
  EXPECT_EQ(six[11], (std::pair<std::string, DWORD>{"Port 12", 12}));
  SendMessage(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("All"));
  w.FillHostSecureBoardCombo(combo_);
  w.SelectSlotItem(combo_, 0);
  DWORD data = 99;
  w.GetSelectedItemData(combo_, &data);
  EXPECT_EQ(SendMessage(combo_, CB_GETCURSEL, 0, 0), 0) << "slot 0 is the first item, All";
  w.SelectSlotItem(combo_, 4);
  w.GetSelectedItemData(combo_, &data);
  EXPECT_EQ(data, 4u);
  Items();
  w.FillSegmentCombo(combo_);
  w.SelectSegmentItem(combo_, 2);
  w.GetSelectedSegmentData(combo_, &data);
  EXPECT_EQ(data, 2u);
}

TEST_F(Worker, AQ7HubWithoutAnEncodeFactorGroupsSegmentsBySlot) {
  CDevCfgProcess w(owner_);
  Start(w, "127.0.0.23");
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  ASSERT_EQ(Replies()[0].code, 1u);
  EXPECT_EQ(w.GetOptionTableId(nullptr), 0);
  char text[64];
  EXPECT_EQ(w.SegmentText(3, -1, text), 0);
  EXPECT_STREQ(text, "Local slot 3");
  EXPECT_EQ(w.SegmentText(2, -1, text), 17) << "the group is the slot itself";
  w.GetLocationText(3, 1, text);
  EXPECT_STREQ(text, "Bay 3 Jack 1");
}

TEST_F(Worker, ReadsTheQ4Hub) {
  CDevCfgProcess w(owner_);
  Start(w, "127.0.0.22");
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  ASSERT_EQ(Replies()[0].code, 1u);
  EXPECT_EQ(w.GetOptionTableId(nullptr), 1);
  BYTE descriptor[LB_DESCRIPTOR_SIZE];
  w.GetOptionTableDescriptor(descriptor);
  EXPECT_EQ(lexbank::DescriptorOid(descriptor), "1.3.6.1.4.1.32473.3.1.1.8.2");
  std::vector<WORD> visited;
  for (WORD s = w.NextHostSecureSlot(0); s != 0; s = w.NextHostSecureSlot(s)) visited.push_back(s);
  EXPECT_EQ(visited, (std::vector<WORD>{2, 4}));
  EXPECT_EQ(w.GetPortCount(3), 8);
  char text[64];
  w.GetLocationText(4, 16, text);
  EXPECT_STREQ(text, "Board 4 Port 16");
}

TEST_F(Worker, FailsOnAnAgentWithoutChassisAtOnceAndOnASilentOneAtItsLimit) {
  CDevCfgProcess w(owner_);
  Start(w, "127.0.0.41");
  const std::uint64_t snmpd = RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 0u) << "snmpd has no chassis tables";
  EXPECT_LE(snmpd, 3000u);
  EXPECT_EQ(w.State(), DC_IDLE);

  // Nothing answers at .99; its time-out in the device database would let
  // each step wait 20 s (and once more): the job's limit of 30 s ends it.
  plenor::Device silent;
  bTextToAddr(&silent.addr, "127.0.0.99");
  silent.name = "silent";
  silent.read_community = "public";
  silent.timeout_ms = 20000;
  {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    DWORD key = 0;
    ASSERT_EQ(db.Add(silent, &key), PL_OK);
  }
  Start(w, "127.0.0.99");
  EXPECT_EQ(RunToAnswer(29700, false), 29700u);
  EXPECT_TRUE(Replies().empty()) << "still within the limit";
  RunToAnswer(1200, false);
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 0u);
}

TEST_F(Worker, ARefusedTimerSaysSoAndAnswersFailed) {
  CDevCfgProcess w(owner_);
  win::SetWindowTimer(combo_parent_, 7, 1000);  // one timer in use, and none left
  tikksvc::SetTimerLimit(win::WindowTimerCount());
  Start(w, "127.0.0.21");
  win::PumpMessages();
  ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u);
  EXPECT_EQ(win::TheNullHost().Boxes()[0].text, "Out of System Timers: try closing some windows and retry (KT007)");
  EXPECT_EQ(w.State(), DC_IDLE);
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 0u);
  // The retry the message asks for works once a timer is free again.
  tikksvc::SetTimerLimit(0);
  Start(w, "127.0.0.21");
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Replies()[0].code, 1u);
}

TEST_F(Worker, ThreeRestartsLeaveNothingBehind) {
  {
    CDevCfgProcess w(owner_);
    for (int round = 0; round < 3; ++round) {
      Start(w, round == 1 ? "127.0.0.22" : "127.0.0.21");
      RunToAnswer();
      ASSERT_EQ(Replies().size(), 1u) << "round " << round;
      EXPECT_EQ(Replies()[0].code, 1u) << "round " << round;
    }
    EXPECT_EQ(w.GetPortCount(2), 12) << "the last result";
  }
  // The fixture's tear-down finds no block left (the leak report is empty).
}

// The tables expand a template over the ports and host-secure slots that
// the worker reports, one record a location.
TEST_F(Worker, ExpandingAnEntryFillsOnlyTheFreeLocations) {
  CDevCfgProcess w(owner_);
  Start(w, "127.0.0.21");
  RunToAnswer();
  ASSERT_EQ(Replies().size(), 1u);
  ASSERT_EQ(Replies()[0].code, 1u);
  CSecureTables t;
  t.SetConfiguration(&w, w.OptionTable());
  std::vector<BYTE> e(secentry::kSize, 0);
  le::put(e.data(), secentry::nSlot, 2);
  for (WORD port : {3, 5}) {
    le::put(e.data(), secentry::nPort, port);
    t.AppendEntry(e.data());
  }
  le::put(e.data(), secentry::nPort, 0);
  le::put(e.data(), secentry::nSecureTypeID, 11);
  le::put(e.data(), secentry::nEditMark, SE_MARK_ADDED);
  t.ExpandToPorts(e.data());
  ASSERT_EQ(t.entries().count, 12) << "the slot's two defined ports are passed over";
  std::set<WORD> ports;
  for (int i = 2; i < 12; ++i) {
    EXPECT_EQ(le::get(t.Entry(i), secentry::nSlot), 2u);
    EXPECT_EQ(le::get(t.Entry(i), secentry::nSecureTypeID), 11u);
    ports.insert(static_cast<WORD>(le::get(t.Entry(i), secentry::nPort)));
  }
  EXPECT_EQ(ports, (std::set<WORD>{1, 2, 4, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(le::get_text(t.Entry(2), secentry::szLocString), "Slot 2 Port 1");

  // Over the host-secure slots 2, 4 and 6: slot 2 is full already.
  t.ExpandToSlots(e.data());
  EXPECT_EQ(t.entries().count, 12 + 12 + 12);
  EXPECT_EQ(le::get_text(t.Entry(12), secentry::szLocString), "Slot 4 Port 1");
  // A template with a port: one record a slot, where that place is free.
  le::put(e.data(), secentry::nPort, 0);
  std::vector<BYTE> p = e;
  le::put(p.data(), secentry::nPort, 13);
  t.ExpandToSlots(p.data());
  EXPECT_EQ(t.entries().count, 36 + 3);
  EXPECT_EQ(le::get_text(t.Entry(38), secentry::szLocString), "Slot 6");
  t.ExpandToSlots(p.data());
  EXPECT_EQ(t.entries().count, 39) << "every place is held now";
}

}  // namespace
