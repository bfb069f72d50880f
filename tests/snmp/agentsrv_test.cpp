// CAgentSrv on the manual clock: request ids and their wrap, the pending
// table growing past 100, refusals that free their entry at once, reply
// codes reaching the requester's registered message or callback, replies
// without an owner, and identification (the 61-second limit, the abort by
// WM_CLOSE, a missing profile library, the ids taken from the answer).
// The agent is a UDP responder of the test's own on loopback.
#include "snmp/agentsrv.h"

#include <filesystem>

#include "include/kelpie.h"
#include "include/plenor.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "tests/snmp/replytexts.h"
#include "tests/snmp/xltrtest.h"

using namespace xltrtest;

namespace {

struct Heard {
  HWND hwnd;  // the window that got the reply
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  WORD id() const { return LOWORD(static_cast<std::uintmax_t>(lParam)); }
  HGLOBAL block() const { return HGLOBAL{HIWORD(static_cast<std::uintmax_t>(lParam))}; }
};
std::vector<Heard>& HeardList() {
  static std::vector<Heard> h;
  return h;
}
LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 0xC000) {
    HeardList().push_back({h, m, w, l});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

// A stand-in KELPIE.DLL whose answers the test scripts.
struct FakeKelpie {
  int lookups = 0;
  int polls = 0;
  int lookup = 1;              // what the request answers (a lookup id, or a refusal)
  int answer = KP_PENDING;     // what each poll answers
  int step_ms = 1000;          // the manual clock moves this much per poll
  int close_after = 0;         // poll number at which WM_CLOSE is posted to the client
  bool give_record = false;
  DWORD ids[3] = {7, 8, 9};
  NETADDR addr{};
  HWND client;
};
FakeKelpie& Fk() {
  static FakeKelpie f;
  return f;
}
int FakeRequest(const char*, HGLOBAL req) {
  win::GlobalLockGuard g(req);
  Fk().client = HWND{static_cast<WORD>(le::get(g.data(), profilereq::hwndClient))};
  Fk().addr = corvan::ReadAddr(g.data(), profilereq::addr.offset);
  ++Fk().lookups;
  return Fk().lookup;
}
int FakeGet(int, HGLOBAL* result) {
  *result = HGLOBAL{};
  ++Fk().polls;
  win::StepClock(static_cast<std::uint64_t>(Fk().step_ms));
  if (Fk().close_after && Fk().polls == Fk().close_after) PostMessage(Fk().client, WM_CLOSE, 0, 0);
  if (Fk().answer == 0 && Fk().give_record) {
    using namespace profileresult;
    *result = hAllocMem(CVM_SHARE, kRecordsAt + kRecordSize, __FILE__, __LINE__);
    win::GlobalLockGuard g(*result);
    le::put(g.data(), wCount, 1);
    BYTE* r = g.data() + kRecordsAt;
    le::put(r, dwProfileId1, Fk().ids[0]);
    le::put(r, dwProfileId2, Fk().ids[1]);
    le::put(r, dwAgentId, Fk().ids[2]);
    corvan::WriteAddr(r, addr.offset, Fk().addr);
  }
  return Fk().answer;
}

class AgentSrvTest : public XltrFixture {
 protected:
  void SetUp() override {
    XltrFixture::SetUp();
    WriteFile("rondel.tpl", kTemplates);
    const char* src = std::getenv("CORVAN_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::filesystem::copy_file(std::string(src) + "/etc/profiles.ini", dir_ + "/profiles.ini");
    std::string error;
    ASSERT_EQ(varkel::ReloadAgentProfiles(&error), VK_OK) << error;
    WriteIpIni(agent_.port());
    ASSERT_EQ(Start(), 0);
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = "AgentSrvTestParent";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    parent_ = CreateWindow("AgentSrvTestParent", "parent", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    HeardList().clear();
    msg_ = RegisterWindowMessage("wm_AgentSrvTest_Reply");
    srv_ = std::make_unique<CAgentSrv>(parent_);
    bTextToAddr(&addr_, "127.0.0.1");
    srv_->vAssignNewTarget(&addr_, "public", "private", 2000, 0, 0, 0, 3, nullptr);
    Fk() = FakeKelpie{};
  }
  void TearDown() override {
    // Requests still out come back as time-outs (the translator's shut-down
    // would drop them without a reply).
    for (int i = 0; i < 40 && srv_ && srv_->PendingInUse() > 0; ++i) win::AdvanceClock(kXltrTickMs);
    for (const Heard& h : HeardList()) vFreeXltrReq(h.block());
    HeardList().clear();
    srv_.reset();
    DestroyWindow(parent_);
    EXPECT_EQ(kelpie::OpenLookups(), 0);
    EXPECT_EQ(GetModuleUsage(GetModuleHandle(kKelpieModule)), 0);
    win::SetModuleMissing(kKelpieModule, false);
    XltrFixture::TearDown();
  }

  void UseFakeKelpie() {
    win::RegisterModule(kKelpieModule, {win::Export("iRequestProfileInfo", FakeRequest),
                                        win::Export("iGetProfileInfo", FakeGet)});
  }

  // A get of sysName.0 without identification; the request result.
  int AskName(WORD* id, UINT message = 0, AGENTSRVCALLBACK cb = nullptr) {
    return srv_->iRequestObjects(cb, message ? message : (cb ? 0 : msg_), "sysName", 1, nullptr, VH_GET, nullptr,
                                 id, 1, 1, TRUE, HWND{});
  }

  // Waits (bounded real time) for the agent's datagram and answers it.
  void Answer(const xltrtest::Answer& a) {
    win::PumpMessages();  // the translator sends when its request message is dispatched
    Bytes req;
    ASSERT_TRUE(agent_.Receive(&req));
    agent_.Send(BuildResponse(req, a));
  }
  bool WaitHeard(std::size_t n) {
    return win::PumpUntil([&] { return HeardList().size() >= n; }, 5000);
  }

  Responder agent_;
  HWND parent_;
  UINT msg_ = 0;
  NETADDR addr_{};
  std::unique_ptr<CAgentSrv> srv_;
};

TEST_F(AgentSrvTest, ReplyCodeTable) {
  struct Row {
    BYTE status, index;
    WORD code;
    const char* edge;
  } rows[] = {
      {0, 0, 0, "success"},
      {0, 2, 105, "an error index with status 0"},
      {3, 0, 3 * 256 + 106, "no answer"},
      {52, 1, 52 * 256 + 107, "noSuchName"},
      {58, 0, 58 * 256 + 108, "walk full: the high byte says continue"},
      {146, 0, 146 * 256 + 108, "busy"},
  };
  for (const Row& r : rows) EXPECT_EQ(CAgentSrv::ReplyCode(r.status, r.index), r.code) << r.edge;
}

TEST_F(AgentSrvTest, WindowIsAHiddenChildWithItsTitle) {
  char title[64];
  GetWindowText(srv_->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, kAgentSrvTitle);
  EXPECT_EQ(GetParent(srv_->m_hWnd), parent_);
  EXPECT_TRUE(srv_->IsKindOf(RUNTIME_CLASS(CAgentSrv)));
}

TEST_F(AgentSrvTest, ReplyReachesTheRegisteredMessageWithCodeIdAndBlock) {
  WORD id = 0;
  ASSERT_EQ(AskName(&id), 0);
  EXPECT_EQ(id, 1);
  Answer({{{kSysName0, Text("switch-1")}}});
  ASSERT_TRUE(WaitHeard(1));
  const Heard h = HeardList()[0];
  EXPECT_EQ(h.hwnd, parent_) << "no notify window given: the parent of the agent server's window";
  EXPECT_EQ(h.message, msg_);
  EXPECT_EQ(h.wParam, 0u);
  EXPECT_EQ(h.id(), id);
  win::GlobalLockGuard g(h.block());
  ASSERT_TRUE(g);
  EXPECT_EQ(g.data()[xltrreq::bStatus.offset], 0);
  EXPECT_EQ(srv_->PendingInUse(), 0);
}

TEST_F(AgentSrvTest, NoSuchNameAndTimeOutCodes) {
  WORD a = 0, b = 0;
  ASSERT_EQ(AskName(&a), 0);
  Answer({{{kSysName0, Num(snmp::tag::kNull, 0)}}, snmp::errstat::kNoSuchName, 1});
  ASSERT_TRUE(WaitHeard(1));
  EXPECT_EQ(HeardList()[0].wParam, 52u * 256 + 107);
  EXPECT_EQ(HeardList()[0].id(), a);

  ASSERT_EQ(AskName(&b), 0);
  win::PumpMessages();
  Bytes ignored;
  ASSERT_TRUE(agent_.Receive(&ignored));  // the agent stays silent
  for (int i = 0; i < 40 && HeardList().size() < 2; ++i) win::AdvanceClock(kXltrTickMs);
  ASSERT_EQ(HeardList().size(), 2u);
  EXPECT_EQ(HeardList()[1].wParam, 3u * 256 + 106);
  EXPECT_EQ(HeardList()[1].id(), b);
}

TEST_F(AgentSrvTest, NotifyWindowGivenGetsTheReply) {
  HWND other = CreateWindow("AgentSrvTestParent", "other", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  WORD id = 0;
  ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "sysName", 1, nullptr, VH_GET, nullptr, &id, 1, 1, TRUE, other), 0);
  Answer({{{kSysName0, Text("x")}}});
  ASSERT_TRUE(WaitHeard(1));
  EXPECT_EQ(HeardList()[0].hwnd, other) << "the notify window, not the parent";
  EXPECT_EQ(HeardList()[0].id(), id);
  DestroyWindow(other);
}

std::vector<std::pair<WORD, WORD>>& CallbackCalls() {
  static std::vector<std::pair<WORD, WORD>> c;
  return c;
}
void RecordCallback(WORD id, WORD code, BYTE* block) {
  EXPECT_NE(block, nullptr);
  CallbackCalls().push_back({id, code});
}

TEST_F(AgentSrvTest, CallbackRouteGetsIdCodeAndLockedBlockWhichIsThenFreed) {
  CallbackCalls().clear();
  WORD id = 0;
  ASSERT_EQ(AskName(&id, 0, RecordCallback), 0);
  Answer({{{kSysName0, Text("y")}}});
  ASSERT_TRUE(win::PumpUntil([] { return !CallbackCalls().empty(); }, 5000));
  EXPECT_EQ(CallbackCalls()[0], (std::pair<WORD, WORD>{id, 0}));
  EXPECT_TRUE(HeardList().empty());  // the fixture's leak check shows the block was freed
}

TEST_F(AgentSrvTest, RefusedRequestsGetNoIdAndKeepNoEntry) {
  WORD id = 77;
  EXPECT_EQ(srv_->iRequestObjects(nullptr, 0, "sysName", 1, nullptr, VH_GET, nullptr, &id, 1, 1, TRUE, HWND{}), -1)
      << "neither callback nor message";
  EXPECT_EQ(id, 0);
  EXPECT_EQ(srv_->iRequestObjects(nullptr, msg_, "noSuchThing", 1, nullptr, VH_GET, nullptr, &id, 1, 1, TRUE,
                                  HWND{}),
            VK_RC_UNKNOWNOBJ);
  EXPECT_EQ(id, 0);
  // Refused after the id was given (a value line over 255 characters, a
  // value the object cannot take): the entry is freed at once.
  const std::string too_long(256, 'x');
  EXPECT_EQ(srv_->iSetObjects(nullptr, msg_, "sysContact", too_long.c_str(), 1, nullptr, nullptr, &id, 1, 1, TRUE,
                              HWND{}),
            -1);
  EXPECT_EQ(id, 0);
  const int bad = srv_->iSetObjects(nullptr, msg_, "q7GxpAuthCtlPartTime", "seventy", 1, nullptr, nullptr, &id, 1,
                                    1, TRUE, HWND{});
  EXPECT_TRUE(bad == VH_RC_BADNUMBER || bad == VH_RC_BADLABEL) << bad;
  EXPECT_EQ(id, 0);
  EXPECT_EQ(srv_->PendingInUse(), 0);
  EXPECT_TRUE(agent_.Quiet());
  // The ids given to the refused requests are not met again.
  const WORD before = srv_->NextRequestId();
  ASSERT_EQ(AskName(&id), 0);
  EXPECT_EQ(id, before);
  EXPECT_EQ(srv_->PendingInUse(), 1);
}

TEST_F(AgentSrvTest, SetWithFewerValueLinesSendsEmptyValues) {
  WORD id = 0;
  ASSERT_EQ(srv_->iSetObjects(nullptr, msg_, "sysContact\nsysLocation", "ops desk", 2, nullptr, nullptr, &id, 1, 1,
                              TRUE, HWND{}),
            0);
  win::PumpMessages();
  Bytes sent;
  ASSERT_TRUE(agent_.Receive(&sent));
  snmp::Message m;
  ASSERT_EQ(m.Decode(sent), snmp::Err::Ok);
  EXPECT_EQ(m.type, snmp::PduType::SetRequest);
  EXPECT_EQ(m.community_text(), "private");
  ASSERT_EQ(m.bindings().size(), 2u);
  EXPECT_EQ(std::string(m.bindings()[0].value.bytes.begin(), m.bindings()[0].value.bytes.end()), "ops desk");
  EXPECT_TRUE(m.bindings()[1].value.bytes.empty());
}

TEST_F(AgentSrvTest, ContinuedRequestGoesOutAgainUnderANewId) {
  WORD first = 0, again = 0;
  ASSERT_EQ(AskName(&first), 0);
  Answer({{{kSysName0, Text("a")}}});
  ASSERT_TRUE(WaitHeard(1));
  const HGLOBAL block = HeardList()[0].block();
  HeardList().clear();
  ASSERT_EQ(srv_->iContinueRequest(nullptr, msg_, block, &again, VH_GET, HWND{}), 0);
  EXPECT_EQ(again, first + 1);
  Answer({{{kSysName0, Text("b")}}});
  ASSERT_TRUE(WaitHeard(1));
  EXPECT_EQ(HeardList()[0].id(), again);
  EXPECT_EQ(HeardList()[0].wParam, 0u);
  // Neither a callback nor a message: the block is freed and -1.
  HGLOBAL again_block = HeardList()[0].block();
  HeardList().clear();
  EXPECT_EQ(srv_->iContinueRequest(nullptr, 0, again_block, &again, VH_GET, HWND{}), -1);
  EXPECT_EQ(again, 0);
  EXPECT_EQ(GlobalFlags(again_block), GMEM_INVALID_HANDLE);
}

// A walk that fails after its first sound row (the next answer one level
// deeper than the index, 60, or not past the one asked, 61) reaches the
// requester with the failure and that row.
TEST_F(AgentSrvTest, AWalkThatFailsAfterItsFirstRowKeepsIt) {
  const snmp::Oid deep{1, 3, 6, 1, 4, 1, 32473, 1, 99, 6, 1, 1};
  auto at = [&](std::initializer_list<std::uint32_t> inst) {
    snmp::Oid o = deep;
    for (std::uint32_t v : inst) o.push_back(v);
    return o;
  };
  const struct {
    const char* what;
    snmp::Oid second;
    BYTE status;
  } cases[] = {{"one level deeper", at({1, 1}), 60}, {"the row again", at({1}), 61}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeardList().clear();
    WORD id = 0;
    ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "simDeepValue", 1, nullptr, VH_WALK, nullptr, &id, 1, 1, TRUE,
                                    HWND{}),
              0);
    Answer({{{at({1}), Num(snmp::tag::kInteger, 101)}}});
    Answer({{{c.second, Num(snmp::tag::kInteger, 999)}}});
    ASSERT_TRUE(WaitHeard(1));
    EXPECT_EQ(HeardList()[0].wParam, c.status * 256u + AS_RC_FAILED);
    EXPECT_EQ(ReplyTexts(HeardList()[0].block()), std::vector<std::string>{"101"});
    vFreeXltrReq(HeardList()[0].block());
    HeardList().clear();
  }
}

TEST_F(AgentSrvTest, ExplicitAddressTakesTheDeviceDatabasesCommunity) {
  plenor::Db db;
  ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
  plenor::Device d;
  d.addr = addr_;
  d.name = "loopback";
  d.read_community = "db-ro";
  d.write_community = "db-rw";
  d.timeout_ms = 1200;
  ASSERT_EQ(db.Add(d, nullptr), PL_OK);
  NETADDR elsewhere{};
  bTextToAddr(&elsewhere, "127.0.0.2");
  srv_->vAssignNewTarget(&elsewhere, "member-ro", "member-rw", 2000, 0, 0, 0, 3, nullptr);
  // A device the database knows: its community, not the member's.
  {
    WORD id = 0;
    ASSERT_EQ(srv_->iRequestObjects(nullptr, msg_, "sysName", 1, &addr_, VH_GET, nullptr, &id, 1, 1, TRUE, HWND{}), 0);
    win::PumpMessages();
    Bytes sent;
    ASSERT_TRUE(agent_.Receive(&sent));
    snmp::Message m;
    ASSERT_EQ(m.Decode(sent), snmp::Err::Ok);
    EXPECT_EQ(m.community_text(), "db-ro");
  }
  // Not in the database: the suite's default community (corvan.ini).
  ASSERT_EQ(db.Remove(addr_, nullptr), PL_OK);
  WORD id = 0;
  ASSERT_EQ(srv_->iSetObjects(nullptr, msg_, "sysContact", "x", 1, &addr_, nullptr, &id, 1, 1, TRUE, HWND{}), 0);
  win::PumpMessages();
  Bytes sent;
  ASSERT_TRUE(agent_.Receive(&sent));
  snmp::Message m;
  ASSERT_EQ(m.Decode(sent), snmp::Err::Ok);
  EXPECT_EQ(m.community_text(), "private");
}

TEST_F(AgentSrvTest, IdsWrapFromFFFFToOne) {
  srv_->SetNextRequestId(0xFFFF);
  WORD a = 0, b = 0;
  ASSERT_EQ(AskName(&a), 0);
  ASSERT_EQ(AskName(&b), 0);
  EXPECT_EQ(a, 0xFFFF);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(srv_->NextRequestId(), 2);
}

TEST_F(AgentSrvTest, PendingTableGrowsPast100) {
  std::set<WORD> ids;
  for (int i = 0; i < 101; ++i) {
    WORD id = 0;
    ASSERT_EQ(AskName(&id), 0) << i;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 101u);
  EXPECT_EQ(srv_->PendingCapacity(), 200);
  EXPECT_EQ(srv_->PendingInUse(), 101);
  // The agent stays silent: every request comes back (the translator's
  // time-out, or its own refusal for lack of a slot) and frees its entry.
  for (int i = 0; i < 20 && HeardList().size() < 101; ++i) win::AdvanceClock(kXltrTickMs);
  EXPECT_EQ(HeardList().size(), 101u);
  for (const Heard& h : HeardList()) EXPECT_NE(h.wParam & 0xFF, 0u);
  EXPECT_EQ(srv_->PendingInUse(), 0);
}

TEST_F(AgentSrvTest, ReplyWithoutOwnerIsFreedAndNotDelivered) {
  WORD id = 0;
  ASSERT_EQ(AskName(&id), 0);
  HGLOBAL b = GlobalAlloc(GHND | GMEM_SHARE, 256);
  {
    win::GlobalLockGuard g(b);
    le::put(g.data(), xltrreq::bFormat, xltrreq::kShortFormat);
    le::put(g.data(), xltrreq::wKind, 1);
    le::put(g.data(), xltrreq::wTag, 999);
  }
  SendMessage(srv_->m_hWnd, WM_XLTR_REPLY, 0, MAKELPARAM(b.raw(), 0));
  EXPECT_EQ(GlobalFlags(b), GMEM_INVALID_HANDLE) << "an unknown tag";
  EXPECT_EQ(srv_->PendingInUse(), 1) << "the real request still waits";
  EXPECT_TRUE(HeardList().empty());
}

// A reply block that lost its variable description cannot be read, but its
// requester waits for it: it arrives as a failure, whatever status it says.
TEST_F(AgentSrvTest, ReplyWithoutDescriptionReachesTheRequesterAsAFailure) {
  struct Row {
    BYTE status;
    WORD code;
  } rows[] = {{0, AS_STATUS_NODESC * 256 + AS_RC_FAILED}, {3, 3 * 256 + AS_RC_TIMEOUT}};
  for (const Row& r : rows) {
    HeardList().clear();
    WORD id = 0;
    ASSERT_EQ(AskName(&id), 0);
    HGLOBAL b = GlobalAlloc(GHND | GMEM_SHARE, 256);
    {
      win::GlobalLockGuard g(b);
      le::put(g.data(), xltrreq::bFormat, xltrreq::kShortFormat);
      le::put(g.data(), xltrreq::wKind, 1);
      le::put(g.data(), xltrreq::wTag, id);
      le::put(g.data(), xltrreq::bStatus, r.status);
    }
    SendMessage(srv_->m_hWnd, WM_XLTR_REPLY, 0, MAKELPARAM(b.raw(), 0));
    ASSERT_TRUE(WaitHeard(1)) << "status " << int{r.status};
    EXPECT_EQ(HeardList()[0].wParam, r.code);
    EXPECT_EQ(HeardList()[0].id(), id);
    EXPECT_EQ(HeardList()[0].block(), b) << "the requester owns the block";
    vFreeXltrReq(b);
    HeardList().clear();
    // The real request's own reply (a time-out later) finds no entry and is freed.
    for (int i = 0; i < 10; ++i) win::AdvanceClock(kXltrTickMs);
    EXPECT_TRUE(HeardList().empty());
    EXPECT_EQ(srv_->PendingInUse(), 0);
  }
}

// ---- Identification ------------------------------------------------------------------

TEST_F(AgentSrvTest, IdentifyGivesUpAfter61Seconds) {
  UseFakeKelpie();
  const DWORD start = GetTickCount();
  EXPECT_EQ(srv_->iIdentifyAgent(), AS_NOPROFILELIB);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, kIdentifyLimitMs);
  EXPECT_LT(took, kIdentifyLimitMs + 1000);
  EXPECT_EQ(Fk().polls, 61);
  DWORD ids[3] = {1, 1, 1};
  srv_->vGetProfileIds(&ids[0], &ids[1], &ids[2]);
  EXPECT_EQ(ids[2], 0u) << "a failed identification leaves the ids";
}

TEST_F(AgentSrvTest, WmCloseAbortsIdentificationAndIsPostedAgain) {
  UseFakeKelpie();
  Fk().close_after = 3;
  EXPECT_EQ(srv_->iIdentifyAgent(), AS_ABORTED);
  EXPECT_EQ(Fk().polls, 3);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, srv_->m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}

TEST_F(AgentSrvTest, IdentifyTakesTheIdsOfTheMatchingRecord) {
  UseFakeKelpie();
  Fk().answer = 0;
  Fk().give_record = true;
  EXPECT_EQ(srv_->iIdentifyAgent(), 0);
  DWORD ids[3];
  srv_->vGetProfileIds(&ids[0], &ids[1], &ids[2]);
  EXPECT_EQ(ids[0], 7u);
  EXPECT_EQ(ids[1], 8u);
  EXPECT_EQ(ids[2], 9u);
}

TEST_F(AgentSrvTest, FailedAnswerOfTheLibraryIs110) {
  UseFakeKelpie();
  Fk().answer = KP_FAILED;
  EXPECT_EQ(srv_->iIdentifyAgent(), AS_ABORTED);
}

TEST_F(AgentSrvTest, ALookupThatNeverStartsGives101) {
  // The library refuses the lookup (no id): no answer of iGetProfileInfo
  // came, so this is no failure the library reported (110) but 101.
  UseFakeKelpie();
  for (int refusal : {KP_BADARG, KP_FAILED, 0}) {
    SCOPED_TRACE(refusal);
    Fk().lookup = refusal;
    Fk().polls = 0;
    EXPECT_EQ(srv_->iIdentifyAgent(), AS_NOPROFILELIB);
    EXPECT_EQ(Fk().polls, 0) << "nothing to poll";
  }
  // The real library refuses an IPX target.
  kelpie::RegisterKelpieModule();
  NETADDR ipx{};
  ASSERT_TRUE(bTextToAddr(&ipx, "00000001:000000000001"));
  srv_->vAssignNewTarget(&ipx, "public", "private", 2000, 0, 0, 0, 3, nullptr);
  EXPECT_EQ(srv_->iIdentifyAgent(), AS_NOPROFILELIB);
  EXPECT_EQ(kelpie::OpenLookups(), 0);
}

TEST_F(AgentSrvTest, MissingProfileLibraryGives101AndLeavesNothing) {
  win::SetModuleMissing(kKelpieModule, true);
  EXPECT_EQ(srv_->iIdentifyAgent(), AS_NOPROFILELIB);
  WORD id = 5;
  EXPECT_EQ(srv_->iRequestObjects(nullptr, msg_, "sysName", 1, nullptr, VH_GET, nullptr, &id, 1, 1, FALSE, HWND{}),
            AS_NOPROFILELIB);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(srv_->iCheckObject("sysName"), AS_NOPROFILELIB);
  EXPECT_EQ(srv_->PendingInUse(), 0);
}

TEST_F(AgentSrvTest, CheckObjectAgainstTheProfile) {
  UseFakeKelpie();
  Fk().answer = 0;
  Fk().give_record = true;
  Fk().ids[0] = Fk().ids[1] = Fk().ids[2] = 100;  // MIB-II: system and interfaces only
  EXPECT_EQ(srv_->iCheckObject("sysName"), 0);
  EXPECT_EQ(srv_->iCheckObject("dot1dTpFdbAddress"), AS_NOTINPROFILE);
}

TEST_F(AgentSrvTest, TranslatorStartsUnderTheNamedClass) {
  iXltrDestroy();
  HWND owner = parent_;
  HWND x = hCreateXltr(HINSTANCE{}, owner, "KORVEL", FALSE);
  ASSERT_TRUE(x);
  char cls[64];
  GetClassName(x, cls, sizeof cls);
  char want[64];
  std::snprintf(want, sizeof want, "KORVEL%x", owner.raw());
  EXPECT_STREQ(cls, want);
  EXPECT_EQ(iDestroyXltr(), 0);
  EXPECT_FALSE(IsWindow(x));
}

}  // namespace
