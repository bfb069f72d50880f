// The translator's requests, slots, time-outs, busy guard and responses,
// over a stand-in IP stack that keeps what is sent and hands out the
// datagrams a test queues (so the test can act inside a transport call, as
// a stack that yields would). The tick runs on the manual clock.
#include <gtest/gtest.h>

#include "include/rondel.h"
#include "snmp/svctmpl.h"
#include "tests/snmp/tmplimage.h"
#include "tests/snmp/xltrtest.h"

namespace {

using namespace xltrtest;

class XltrRequests : public XltrFixture {
 protected:
  void SetUp() override {
    XltrFixture::SetUp();
    WriteFile("rondel.tpl", kTemplates);
    RegisterFakeStack();
    ws_ = RegisterWindowMessage("WM_XLTR_WS_PKTRCVD");
  }
  void StartWith(const std::string& more = "") {
    WriteIni("Protocols=IP\nStacks=WINSOCK\n" + more);
    ASSERT_EQ(Start(), 0);
  }
  // Submits and lets the translator work on it.
  HGLOBAL Submit(HGLOBAL b) {
    EXPECT_EQ(iXltrSubmit(b), 0);
    win::PumpMessages();
    return b;
  }
  // The stack tells of a datagram waiting.
  void Deliver(const Bytes& b) {
    Fake().inbox.push_back(b);
    PostMessage(xltr_, ws_, 0, 0);
    win::PumpMessages();
  }
  const Bytes& Sent(std::size_t i) { return Fake().sent.at(i); }
  snmp::Message Decoded(const Bytes& b) {
    snmp::Message m;
    EXPECT_EQ(m.Decode(b), snmp::Err::Ok);
    return m;
  }
  std::vector<std::string> SentOids(std::size_t i) {
    std::vector<std::string> out;
    snmp::Message m = Decoded(Sent(i));
    for (const auto& b : m.bindings()) out.push_back(snmp::OidToText(b.name));
    return out;
  }
  // The reply of `block`, which must be the last one.
  const Reply& Last() { return Replies().back(); }

  UINT ws_ = 0;
};

TEST_F(XltrRequests, TimeOutOnTheTickAfterTheCountdown) {
  struct Case {
    const char* name;
    const char* ini;
    WORD timeout_ms;
    int tick;  // the tick that brings status 3: countdown + 1
  } cases[] = {
      {"no time-out of its own: the network default of 2 ticks", "", 0, 3},
      {"10 ms is below the default", "", 10, 3},
      {"1599 ms rounds down to 3 ticks", "", 1599, 4},
      {"10000 ms with the default 2 gives 25 ticks", "", 10000, 26},
      {"a raised default", "NetworkDefaultTimeout=5\n", 800, 6},
      {"the largest time-out", "", 0xFFFF, 164},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replies().clear();
    RegisterFakeStack();
    StartWith(c.ini);
    BlockPlan s = Plan(1);
    s.timeout_ms = c.timeout_ms;
    HGLOBAL b = Submit(Make(s));
    ASSERT_EQ(Fake().sent.size(), 1u);
    EXPECT_EQ(Decoded(Sent(0)).type, snmp::PduType::GetRequest);
    EXPECT_EQ(Fake().tags[0], Decoded(Sent(0)).request_id) << "the request-id is the send tag";
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(TicksUntilReply(200), c.tick);
    EXPECT_EQ(Last().block, b);
    EXPECT_EQ(View(b).status(), xltrstatus::kNoResponse);
    EXPECT_EQ(Fake().sent.size(), 1u) << "a get is never sent again";
    EXPECT_EQ(Fake().cancels, 1) << "its send is cancelled";
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
    iXltrDestroy();
  }
}

// The serial link: its default time-out, and its refusal.
BOOL AllOutOfBand(const NETADDR*) { return TRUE; }
int serial_writes = 0, serial_cancels = 0;
int SerialWrite(HWND, DWORD, const BYTE*, int) { return ++serial_writes, 0; }
void SerialCancel(HWND, DWORD) { ++serial_cancels; }

TEST_F(XltrRequests, SerialLink) {
  // A destination that corvan.ini names is out of band; SERLINK.DLL cannot send.
  StartWith("OutOfBand=127.0.0.9\n");
  BlockPlan s = Plan(1, 1);
  s.dest = "127.0.0.9";
  HGLOBAL b = Submit(Make(s));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(b).status(), 11) << "the serial send is refused";
  EXPECT_EQ(View(b).req().Link(), xltrreq::kLinkSerial);
  EXPECT_TRUE(Fake().sent.empty());
  HGLOBAL other = Submit(Make(Plan(1, 2)));
  EXPECT_EQ(Fake().sent.size(), 1u) << "another destination goes over the network";
  EXPECT_EQ(View(other).req().Link(), 0);
  iXltrDestroy();

  // A serial library that sends: the async default of 20 ticks.
  using win::Export;
  win::RegisterModule(transport::kSerLink, {Export("bIsOutOfBand", static_cast<IsOutOfBandFn*>(AllOutOfBand)),
                                            Export("async_writeto", static_cast<AsyncWriteToFn*>(SerialWrite)),
                                            Export("vCancelAsyncSendReq", static_cast<CancelSendFn*>(SerialCancel))});
  Replies().clear();
  StartWith("AsyncDefaultTimeout=20\n");
  HGLOBAL c = Submit(Make(Plan(1, 3)));
  EXPECT_EQ(serial_writes, 1);
  EXPECT_EQ(TicksUntilReply(30), 21);
  EXPECT_EQ(View(c).status(), xltrstatus::kNoResponse);
  EXPECT_EQ(serial_cancels, 1);
}

TEST_F(XltrRequests, BusyGuard) {
  StartWith();
  HGLOBAL first = Submit(Make(Plan(1, 1)));
  HGLOBAL during_tick = Make(Plan(1, 2));
  // A request that arrives while the tick is inside a transport call.
  Fake().on_cancel = [&] { SendMessage(xltr_, WM_XLTR_REQUEST, 0, MAKELPARAM(during_tick.raw(), 0)); };
  EXPECT_EQ(TicksUntilReply(5), 3);
  win::PumpMessages();
  ASSERT_EQ(Replies().size(), 2u);
  EXPECT_EQ(Replies()[0].block, during_tick) << "handed back at once";
  EXPECT_EQ(View(during_tick).status(), xltrstatus::kBusy);
  EXPECT_EQ(Replies()[1].block, first);
  EXPECT_EQ(View(first).status(), xltrstatus::kNoResponse);
  EXPECT_EQ(Fake().sent.size(), 1u) << "the refused block was not sent";
  EXPECT_EQ(xltr::GetCounters().refused, 1);

  // A request, a tick and an arrival while a request is being sent.
  Fake().on_cancel = nullptr;
  HGLOBAL outer = Make(Plan(1, 3));
  HGLOBAL inner = Make(Plan(1, 4));
  Fake().on_send = [&] {
    Fake().on_send = nullptr;
    SendMessage(xltr_, WM_XLTR_REQUEST, 0, MAKELPARAM(inner.raw(), 0));
    SendMessage(xltr_, WM_TIMER, kXltrTimerId, 0);
    SendMessage(xltr_, ws_, 0, 0);
  };
  Submit(outer);
  ASSERT_EQ(Replies().size(), 3u);
  EXPECT_EQ(Replies()[2].block, inner);
  EXPECT_EQ(View(inner).status(), xltrstatus::kBusy);
  EXPECT_EQ(xltr::GetCounters().refused, 4);
  EXPECT_EQ(xltr::GetCounters().outstanding, 1u);

  // The arrival that was dropped is not lost: once idle the translator
  // looks again, and the waiting response is read.
  Fake().on_send = [&] {
    Fake().on_send = nullptr;
    Fake().inbox.push_back(BuildResponse(Sent(1), {{{kSysName0, Text("n")}, {kSysUpTime0, Num(0x43, 5)}}}));
    SendMessage(xltr_, ws_, 0, 0);
  };
  HGLOBAL third = Submit(Make(Plan(1, 5)));
  win::PumpMessages();
  ASSERT_EQ(Replies().size(), 4u);
  EXPECT_EQ(Replies()[3].block, outer);
  EXPECT_EQ(View(outer).status(), 0);
  EXPECT_EQ(xltr::GetCounters().refused, 5);
  (void)third;
}

TEST_F(XltrRequests, OwnerKeysAndSlots) {
  StartWith();
  HGLOBAL a = Submit(Make(Plan(1, 7)));
  HGLOBAL dup = Submit(Make(Plan(1, 7)));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(Last().block, dup);
  EXPECT_EQ(View(dup).status(), 35);
  // The same tag from another window is another owner.
  HWND other = MakeReplyWindow();
  BlockPlan s = Plan(1, 7);
  s.reply = other;
  Submit(Make(s));
  EXPECT_EQ(xltr::GetCounters().outstanding, 2u);
  // The first one is unaffected: its answer still comes through.
  Deliver(BuildResponse(Sent(0), {{{kSysName0, Text("sw")}, {kSysUpTime0, Num(0x43, 9)}}}));
  ASSERT_EQ(Replies().size(), 2u);
  EXPECT_EQ(Last().block, a);
  EXPECT_EQ(View(a).status(), 0);
  EXPECT_EQ(View(a).text(0), "sw");
  EXPECT_EQ(View(a).u32(64), 9u);
  DestroyWindow(other);
  iXltrDestroy();

  // 100 slots: the 101st request goes back with status 100, unsent.
  Replies().clear();
  RegisterFakeStack();
  StartWith();
  for (WORD tag = 1; tag <= 100; ++tag) ASSERT_EQ(iXltrSubmit(Make(Plan(1, tag))), 0);
  win::PumpMessages();
  EXPECT_EQ(xltr::GetCounters().outstanding, 100u);
  EXPECT_TRUE(Replies().empty());
  HGLOBAL extra = Submit(Make(Plan(1, 101)));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(extra).status(), 100);
  EXPECT_EQ(Fake().sent.size(), 100u);
  // An answer frees a slot for the next one.
  Deliver(BuildResponse(Sent(42), {{{kSysName0, Text("x")}, {kSysUpTime0, Num(0x43, 1)}}}));
  Submit(Make(Plan(1, 102)));
  EXPECT_EQ(Fake().sent.size(), 101u);
  EXPECT_EQ(xltr::GetCounters().outstanding, 100u);
}

TEST_F(XltrRequests, RequestsThatFailBeforeSending) {
  StartWith("");
  // A template whose first instruction is not a header, in hTemplate.
  TemplateImage bad;
  bad.Add(svctmpl::kScalar, bad.Oid({1, 3, 6, 1, 2, 1, 1, 5}), 4, 0, 64);
  HGLOBAL ht = GlobalAlloc(GHND, static_cast<DWORD>(bad.bytes().size()));
  std::memcpy(GlobalLock(ht), bad.bytes().data(), bad.bytes().size());
  GlobalUnlock(ht);
  BlockPlan not_header = Plan(0, 1);
  not_header.htemplate = ht;

  BlockPlan set_without_data = Plan(4, 6);
  set_without_data.has_data = false;
  BlockPlan walk_tiny = Plan(9, 4);
  walk_tiny.cb_data = 2;  // less than one row
  BlockPlan ipx = Plan(1, 7);
  ipx.dest = "0000ABCD:0000C0FFEE01";
  struct Case {
    const char* name;
    BlockPlan plan;
    int status;
  } cases[] = {
      {"first instruction not a header", not_header, 2},
      {"a service the library does not have", Plan(999, 2), 1},
      {"a header with no bindings", Plan(8, 3), 15},
      {"a table walk whose rows area holds no row", walk_tiny, 59},
      {"a set without a data area", set_without_data, 16},
      {"an IPX destination with IPX not started", ipx, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = Replies().size();
    HGLOBAL b = Submit(Make(c.plan));
    ASSERT_EQ(Replies().size(), n + 1);
    EXPECT_EQ(Last().block, b);
    EXPECT_EQ(View(b).status(), c.status);
    EXPECT_TRUE(Fake().sent.empty());
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
    EXPECT_EQ(GlobalFlags(ht) & GMEM_LOCKCOUNT, 0u) << "the template block is unlocked again";
  }
  // The transport refuses: status 11, and the slot is free again.
  Fake().send_result = -1;
  HGLOBAL refused = Submit(Make(Plan(1, 9)));
  EXPECT_EQ(View(refused).status(), 11);
  EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
  GlobalFree(ht);
  iXltrDestroy();
  // IP named without a stack: nothing to send over.
  WriteIni("Protocols=IP\nStacks=\n");
  ASSERT_EQ(Start(), 0);
  HGLOBAL none = Submit(Make(Plan(1, 10)));
  EXPECT_EQ(View(none).status(), 11);
}

TEST_F(XltrRequests, ResponsesAreMatchedAndDecoded) {
  StartWith();
  // A table object and a previous-instance object of interface 7.
  BlockPlan s = Plan(2, 1);
  s.request_part = {7, 0, 0, 0};
  HGLOBAL b = Submit(Make(s));
  EXPECT_EQ(SentOids(0), (std::vector<std::string>{"1.3.6.1.2.1.2.2.1.2.7", "1.3.6.1.2.1.2.2.1.5.7"}));
  Deliver(BuildResponse(Sent(0), {{{snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 7}, Text("Ethernet port 7")},
                                   {snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 7}, Num(0x42, 100000000)}}}));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(b).status(), 0);
  EXPECT_EQ(View(b).req().DataOffset(), 4) << "wDataOffset from the template";
  EXPECT_EQ(View(b).text(0), "Ethernet port 7");
  EXPECT_EQ(View(b).u32(64), 100000000u);
  // The same answer again matches nothing now.
  Deliver(BuildResponse(Sent(0), {{{kSysName0, Text("late")}}}));
  EXPECT_EQ(xltr::GetCounters().unmatched, 1u);
  EXPECT_EQ(Replies().size(), 1u);

  // A block without a data area is replaced by a larger one.
  BlockPlan nd = Plan(1, 2);
  nd.has_data = false;
  nd.cb_data = 68;
  HGLOBAL small = Submit(Make(nd));
  Deliver(BuildResponse(Sent(1), {{{kSysName0, Text("sw24")}, {kSysUpTime0, Num(0x43, 77)}}}));
  ASSERT_EQ(Replies().size(), 2u);
  const HGLOBAL big = Last().block;
  EXPECT_NE(big, small);
  EXPECT_EQ(GlobalFlags(small), GMEM_INVALID_HANDLE) << "the submitted block is gone";
  EXPECT_EQ(View(big).size(), 128u + 68u);
  EXPECT_EQ(View(big).text(0), "sw24");
  EXPECT_EQ(View(big).u32(64), 77u);
  EXPECT_EQ(View(big).req().HasData(), 0);

  // A set answered without error is a success whatever the values say.
  BlockPlan set = Plan(4, 3);
  set.data.assign(66, 0);
  std::memcpy(set.data.data(), "noc", 3);
  le::wr16(set.data.data(), 64, 3);
  HGLOBAL sb = Submit(Make(set));
  snmp::Message sent = Decoded(Sent(2));
  EXPECT_EQ(sent.type, snmp::PduType::SetRequest);
  ASSERT_EQ(sent.bindings().size(), 1u);
  EXPECT_EQ(std::string(sent.bindings()[0].value.bytes.begin(), sent.bindings()[0].value.bytes.end()), "noc");
  Deliver(BuildResponse(Sent(2), {{{kSysName0, Num(0x02, 5)}}}));
  EXPECT_EQ(View(sb).status(), 0);

  // A value cut to its field: 7 characters and a NUL, status 4.
  HGLOBAL cut = Submit(Make(Plan(10, 4)));
  Deliver(BuildResponse(Sent(3), {{{kSysDescr0, Text("twelve chars")}}}));
  EXPECT_EQ(View(cut).status(), 4);
  EXPECT_EQ(View(cut).text(0), "twelve ");

  // The values into the separate data block that hData names.
  HGLOBAL sep_data = GlobalAlloc(xltrreq::kBlockFlags, 68);
  BlockPlan sep = Plan(1, 5);
  sep.hdata = sep_data;
  sep.cb_data = 68;
  HGLOBAL sb2 = Submit(Make(sep));
  Deliver(BuildResponse(Sent(4), {{{kSysName0, Text("apart")}, {kSysUpTime0, Num(0x43, 12)}}}));
  EXPECT_EQ(View(sb2).status(), 0);
  {
    win::GlobalLockGuard d(sep_data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data())), "apart");
    EXPECT_EQ(le::rd32(d.data(), 64), 12u);
  }
  EXPECT_EQ(View(sb2).text(0), "") << "not behind the request part";
  EXPECT_EQ(GlobalFlags(sep_data) & GMEM_LOCKCOUNT, 0u) << "unlocked again";

  // Messages that are no response: counted (or not) and dropped.
  snmp::MessageBuilder q;
  q.Start(snmp::PduType::GetRequest, "public", 1);
  q.AddNull(kSysName0);
  Deliver(q.Encode());
  EXPECT_EQ(xltr::GetCounters().other_pdus, 1u);
  snmp::MessageBuilder t;
  const BYTE agent[4] = {127, 0, 0, 1};
  t.StartTrap("public", snmp::Oid{1, 3, 6, 1, 4, 1, 32473}, std::span<const BYTE, 4>(agent), 2, 0, 100);
  Deliver(t.Encode());
  EXPECT_EQ(xltr::GetCounters().traps, 1u);
  Deliver({0x30, 0x03, 0x02, 0x01});
  EXPECT_EQ(xltr::GetCounters().other_pdus, 1u);
  EXPECT_EQ(xltr::GetCounters().unmatched, 1u);
  EXPECT_EQ(Replies().size(), 5u) << "nothing was posted for them";
}

TEST_F(XltrRequests, BlocksThatChangedHands) {
  StartWith();
  // The owner freed its block and the handle now names another owner's
  // block: the answer frees the slot and leaves that block alone.
  HGLOBAL b = Submit(Make(Plan(1, 1)));
  {
    BYTE* p = static_cast<BYTE*>(GlobalLock(b));
    le::wr16(p, xltrreq::wTag.offset, 99);
    p[xltrreq::bStatus.offset] = 0xEE;
    GlobalUnlock(b);
  }
  Deliver(BuildResponse(Sent(0), {{{kSysName0, Text("x")}, {kSysUpTime0, Num(0x43, 1)}}}));
  EXPECT_TRUE(Replies().empty());
  EXPECT_EQ(xltr::GetCounters().unmatched, 1u);
  EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
  EXPECT_EQ(View(b).status(), 0xEE);
  // A block freed while out: its time-out empties the slot, with no reply.
  HGLOBAL gone = Submit(MakeBlock(Plan(1, 2)));
  GlobalFree(gone);
  EXPECT_EQ(TicksUntilReply(5), 0);
  EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
  // And one whose owner key changed times out without a reply.
  HGLOBAL moved = Submit(Make(Plan(1, 3)));
  {
    BYTE* p = static_cast<BYTE*>(GlobalLock(moved));
    le::wr16(p, xltrreq::wTag.offset, 98);
    GlobalUnlock(moved);
  }
  EXPECT_EQ(TicksUntilReply(5), 0);
  EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
}

TEST_F(XltrRequests, PacketDataBlocks) {
  StartWith();
  HGLOBAL b = Submit(Make(Plan(1, 1)));
  const Bytes answer = BuildResponse(Sent(0), {{{kSysName0, Text("pkt")}, {kSysUpTime0, Num(0x43, 3)}}});
  auto packet = [](const Bytes& bytes, std::size_t size) {
    HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(size));
    std::memcpy(GlobalLock(h), bytes.data(), std::min(bytes.size(), size));
    GlobalUnlock(h);
    return h;
  };
  struct Case {
    const char* name;
    std::size_t block_size;
    WPARAM length;
  } dropped[] = {
      {"exactly 2048 bytes", 2048, 2048},
      {"a length beyond the block", answer.size(), answer.size() + 1},
      {"longer than 2048", 4096, 4096},
  };
  for (const Case& c : dropped) {
    SCOPED_TRACE(c.name);
    HGLOBAL h = packet(answer, c.block_size);
    PostMessage(xltr_, WM_XLTR_PKTDATA, c.length, MAKELPARAM(h.raw(), 0));
    win::PumpMessages();
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE) << "freed";
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(xltr::GetCounters().outstanding, 1u);
  }
  PostMessage(xltr_, WM_XLTR_PKTDATA, 10, 0);  // no block: nothing
  win::PumpMessages();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/xltrlog.err"));

  // The datagram in a block of its own size; the block stays locked by
  // someone else, which the log records in the suite directory.
  HGLOBAL h = packet(answer, answer.size());
  GlobalLock(h);
  PostMessage(xltr_, WM_XLTR_PKTDATA, answer.size(), MAKELPARAM(h.raw(), 0));
  win::PumpMessages();
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(b).status(), 0);
  EXPECT_EQ(View(b).text(0), "pkt");
  EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
  const std::string log = ReadFile("xltrlog.err");
  ASSERT_EQ(log.size(), 34u + 24u + 2u) << log;
  EXPECT_EQ(log.substr(0, 34), "XLTR: Memory lock/unlock problem.\n");
  EXPECT_EQ(log.substr(58), "\n\n");
  EXPECT_FALSE(std::filesystem::exists("xltrlog.err")) << "never in the working directory";

  // The log's name comes from CORVAN.INI [QRVS] xltrlog.
  WriteFile("corvan.ini", ReadFile("corvan.ini") + "[QRVS]\nxltrlog=lock.log\n");
  HGLOBAL h2 = packet({0x30, 0x00}, 2);
  GlobalLock(h2);
  PostMessage(xltr_, WM_XLTR_PKTDATA, 2, MAKELPARAM(h2.raw(), 0));
  win::PumpMessages();
  EXPECT_EQ(ReadFile("lock.log").substr(0, 34), "XLTR: Memory lock/unlock problem.\n");

  // While busy it is dropped, and still freed.
  HGLOBAL c = Submit(Make(Plan(1, 2)));
  HGLOBAL h3 = packet(answer, answer.size());
  Fake().on_cancel = [&] { SendMessage(xltr_, WM_XLTR_PKTDATA, answer.size(), MAKELPARAM(h3.raw(), 0)); };
  EXPECT_EQ(TicksUntilReply(5), 3);
  EXPECT_EQ(GlobalFlags(h3), GMEM_INVALID_HANDLE);
  EXPECT_EQ(View(c).status(), xltrstatus::kNoResponse);
}

TEST_F(XltrRequests, GetNextRewritesItsOwnTemplate) {
  StartWith();
  // The library's template of service 7, to see that it never changes.
  HINSTANCE lib = LoadLibrary("RONDEL.DLL");
  auto get = win::GetProc<GetSvcTemplateFn>(lib, "iGetServiceTemplate");
  le::Bytes code, oids;
  ASSERT_EQ(get(1, 7, &code, &oids), 0);
  const Bytes library_before(code.data, code.data + code.size);

  BlockPlan s = Plan(7, 1);
  s.cb_data = 192;
  HGLOBAL b = Submit(Make(s));
  EXPECT_EQ(Decoded(Sent(0)).type, snmp::PduType::GetNextRequest);
  EXPECT_EQ(SentOids(0), (std::vector<std::string>{"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.4.0"}));
  const snmp::Oid next1{1, 3, 6, 1, 2, 1, 1, 2, 0}, next2{1, 3, 6, 1, 2, 1, 1, 5, 0};
  Deliver(BuildResponse(Sent(0), {{{next1, Num(0x02, -7)}, {next2, Text("hello")}}}));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(b).status(), 0);
  const HGLOBAL own = View(b).req().TemplateHandle();
  const HGLOBAL data = View(b).req().DataHandle();
  ASSERT_TRUE(own) << "the block got its own template";
  ASSERT_TRUE(data);
  EXPECT_EQ(GlobalSize(data), 112u);
  {
    win::GlobalLockGuard d(data);
    EXPECT_EQ(static_cast<std::int32_t>(le::rd32(d.data(), 0)), -7);
    EXPECT_EQ(le::rd16(d.data(), 4), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 6), 5), "hello");
    EXPECT_EQ(d.data()[11], 0);
  }
  {
    win::GlobalLockGuard t(own);
    SVCTMPL tm{le::Bytes{t.data(), t.size()}, le::Bytes{t.data(), t.size()}, {}};
    const SvcInstr o1 = tm.At(1), o2 = tm.At(2);
    EXPECT_EQ(o1.type, 1);
    EXPECT_EQ(o1.data_offset, 0);
    EXPECT_EQ(o1.size, 4);
    EXPECT_EQ(o2.type, 3);
    EXPECT_EQ(o2.data_offset, 4);
    EXPECT_EQ(o2.size, 8);
    snmp::Oid o;
    ASSERT_TRUE(tm.ReadOid(o1.oid_offset, &o));
    EXPECT_EQ(o, next1);
  }
  EXPECT_EQ(Bytes(code.data, code.data + code.size), library_before) << "the shared template is untouched";

  // Submitted again, the block asks for what follows the returned objects.
  Replies().clear();
  ASSERT_EQ(iXltrSubmit(b), 0);
  win::PumpMessages();
  EXPECT_EQ(SentOids(1), (std::vector<std::string>{"1.3.6.1.2.1.1.2.0.0", "1.3.6.1.2.1.1.5.0.0"}));
  Deliver(BuildResponse(Sent(1), {{{kSysUpTime0, Num(0x43, 5)}, {snmp::Oid{1, 3, 6, 1, 2, 1, 1, 6, 0}, Text("x")}}}));
  EXPECT_EQ(View(b).status(), 0);
  EXPECT_EQ(View(b).req().TemplateHandle(), own) << "its own template is rewritten in place";
  Replies().clear();  // b is the fixture's to free (with its template and data)

  // A long-form block cannot have a copy: refused before anything is sent.
  BlockPlan l = Plan(7, 2);
  l.long_form = true;
  HGLOBAL lb = Submit(Make(l));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(lb).status(), 36);
  EXPECT_EQ(Fake().sent.size(), 2u);

  // An inline template: the returned OIDs go into the block's request part.
  TemplateImage in(4);
  in.Add(svctmpl::kHeader, 0, svctmpl::kGetNext, 0, 1);
  in.Add(svctmpl::kScalar, in.Oid({1, 3, 6, 1, 2, 1, 1, 1}), 4, 0, 64);
  in.bytes().resize(in.bytes().size() + 40, 0);  // room for the longer OID
  le::wr16(in.bytes().data(), 6, static_cast<WORD>(in.bytes().size()));  // the request part holds it all
  BlockPlan is = Plan(xltrreq::kInlineTemplate, 3);
  is.request_part = in.bytes();
  HGLOBAL ib = Submit(Make(is));
  Deliver(BuildResponse(Sent(2), {{{kSysName0, Text("sw")}}}));
  EXPECT_EQ(View(ib).status(), 0);
  {
    View v(ib);
    SVCTMPL tm{v.req().RequestPart(in.bytes().size()), v.req().RequestPart(in.bytes().size()), {}};
    snmp::Oid o;
    ASSERT_TRUE(tm.ReadOid(tm.At(1).oid_offset, &o));
    EXPECT_EQ(o, kSysName0);
  }
  // A string of 1440 bytes or more ends the decoding with status 4.
  HGLOBAL big = Submit(Make(Plan(7, 4)));
  Deliver(BuildResponse(Sent(3), {{{next1, Text(std::string(1440, 'a'))}, {next2, Text("x")}}}));
  EXPECT_EQ(View(big).status(), 4);
  FreeLibrary(lib);
}

TEST_F(XltrRequests, AGetNextReturnsWhatTheAgentSaidEvenWhenItDoesNotMoveOn) {
  // Only a walk needs the agent to move on; one get-next hands back its answer.
  StartWith();
  HGLOBAL b = Submit(Make(Plan(7, 1)));
  const snmp::Oid same{1, 3, 6, 1, 2, 1, 1, 1, 0}, before{1, 3, 6, 1, 2, 1, 1, 1};
  Deliver(BuildResponse(Sent(0), {{{same, Text("again")}, {before, Text("back")}}}));
  ASSERT_EQ(Replies().size(), 1u);
  EXPECT_EQ(View(b).status(), 0);
  win::GlobalLockGuard t(View(b).req().TemplateHandle());
  SVCTMPL tm{le::Bytes{t.data(), t.size()}, le::Bytes{t.data(), t.size()}, {}};
  snmp::Oid o1, o2;
  ASSERT_TRUE(tm.ReadOid(tm.At(1).oid_offset, &o1));
  ASSERT_TRUE(tm.ReadOid(tm.At(2).oid_offset, &o2));
  EXPECT_EQ(o1, same);
  EXPECT_EQ(o2, before);
}

}  // namespace
