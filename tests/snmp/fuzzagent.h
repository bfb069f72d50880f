// A hostile agent for the fuzz targets of the translator and of the
// programs' reply decoders: it answers the datagrams the translator sent
// through the stand-in IP stack (fakestack.h) with bytes of the input, as
// they are or, when they decode, encoded again as an answer to the request
// at hand (its request-id, so that the answer is matched and decoded
// further), or with an answer made from the request itself: its names, each
// perhaps cut, lengthened or changed, with values of any tag, an error
// status now and then, a binding left out or added. Some requests get no
// answer at all. Between answers and at the
// end the manual clock runs, so that what is left unanswered times out.
// Header-only, without GoogleTest.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <functional>
#include <vector>

#include "platform/snmpv1/pdu.h"
#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "snmp/xltr.h"
#include "tests/common/fuzz.h"
#include "tests/platform/snmpv1/reencode.h"
#include "tests/snmp/fakestack.h"

namespace corvan::fuzz {

class HostileAgent {
 public:
  // Only datagrams sent from now on are answered; what the stand-in stack
  // kept of earlier ones is let go (a record growing from input to input
  // makes libFuzzer look for leaks after every input).
  HostileAgent() {
    xltrtest::Fake().sent.clear();
    xltrtest::Fake().tags.clear();
  }

  // Answers until `done` holds: at most `answers` datagrams, then at most
  // `ticks` ticks of the clock for the rest to time out.
  void Run(FuzzedDataProvider& in, HWND xltr, const std::function<bool()>& done, int answers = 12, int ticks = 80) {
    static const UINT ws = RegisterWindowMessage("WM_XLTR_WS_PKTRCVD");
    auto& fake = xltrtest::Fake();
    for (int n = 0; n < answers && !done();) {
      if (answered_ >= fake.sent.size() || in.remaining_bytes() == 0) {
        if (!Tick()) break;
        continue;
      }
      const xltrtest::Bytes request = fake.sent[answered_++];
      ++n;
      const int how = in.ConsumeIntegralInRange(0, 7);
      xltrtest::Bytes answer = in.ConsumeBytes<BYTE>(in.ConsumeIntegralInRange<std::size_t>(0, 700));
      if (how == 0) continue;  // no answer: it times out
      if (how >= 5) answer = MadeAnswer(request, in);
      else if (how >= 3) answer = AnswerTo(request, answer);
      fake.inbox.push_back(std::move(answer));
      PostMessage(xltr, ws, 0, 0);
      win::PumpMessages();
    }
    for (int t = 0; t < ticks && !done(); ++t) Tick();
  }

 private:
  // `bytes` as an answer to `request` when they decode (a trap stays one);
  // else as they are.
  static xltrtest::Bytes AnswerTo(const xltrtest::Bytes& request, const xltrtest::Bytes& bytes) {
    snmp::Message req, m;
    if (req.Decode(request) != snmp::Err::Ok || m.Decode(bytes) != snmp::Err::Ok) return bytes;
    snmp::MessageBuilder b;
    if (!snmp::fuzz::Reencode(m, &b, static_cast<std::uint32_t>(req.request_id))) return bytes;
    return b.Encode();
  }
  // A GetResponse to `request` from its own names, bent by the input.
  static xltrtest::Bytes MadeAnswer(const xltrtest::Bytes& request, FuzzedDataProvider& in) {
    snmp::Message req;
    if (req.Decode(request) != snmp::Err::Ok) return {};
    snmp::MessageBuilder b;
    b.Start(snmp::PduType::GetResponse, req.community_text(), static_cast<std::uint32_t>(req.request_id));
    if (in.ConsumeIntegralInRange(0, 9) == 0)
      b.SetError(in.ConsumeIntegralInRange<std::int32_t>(-1, 6), in.ConsumeIntegralInRange<std::int32_t>(0, 3));
    std::vector<std::vector<std::uint32_t>> names;
    for (const snmp::VarBind& vb : req.bindings()) names.emplace_back(vb.name.begin(), vb.name.end());
    if (!names.empty() && in.ConsumeIntegralInRange(0, 7) == 0) names.pop_back();
    if (in.ConsumeIntegralInRange(0, 7) == 0) names.push_back(names.empty() ? std::vector<std::uint32_t>{1, 3} : names.back());
    for (std::vector<std::uint32_t>& name : names) {
      switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: name.push_back(in.ConsumeIntegralInRange<std::uint32_t>(0, 300)); break;  // a walk's next row
        case 1: name.push_back(in.ConsumeIntegral<std::uint32_t>()); break;
        case 2: if (name.size() > 2) name.pop_back(); break;
        case 3: if (!name.empty()) name.back() = in.ConsumeIntegral<std::uint32_t>(); break;
        case 4:
          for (int k = in.ConsumeIntegralInRange(1, 6); k > 0 && name.size() < snmp::kMaxOidLen; --k)
            name.push_back(in.ConsumeIntegralInRange<std::uint32_t>(0, 255));
          break;
        default: break;  // the name asked for
      }
      const std::vector<BYTE> bytes = in.ConsumeBytes<BYTE>(in.ConsumeIntegralInRange<std::size_t>(0, 300));
      switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: b.AddNull(name); break;
        case 1: b.AddInteger(name, in.ConsumeIntegral<std::int32_t>()); break;
        case 2: b.AddUnsigned(name, snmp::tag::kCounter, in.ConsumeIntegral<std::uint32_t>()); break;
        case 3: b.AddUnsigned(name, snmp::tag::kGauge, in.ConsumeIntegral<std::uint32_t>()); break;
        case 4: b.AddUnsigned(name, snmp::tag::kTimeTicks, in.ConsumeIntegral<std::uint32_t>()); break;
        case 5: b.AddOctets(name, snmp::tag::kIpAddress, bytes); break;
        case 6: b.AddOctets(name, snmp::tag::kOpaque, bytes); break;
        case 7: {
          std::vector<std::uint32_t> oid;
          for (std::size_t k = 0; k + 1 < bytes.size() && oid.size() < snmp::kMaxOidLen; k += 2)
            oid.push_back(bytes[k] | static_cast<std::uint32_t>(bytes[k + 1]) << 8);
          if (b.AddOid(name, oid) != snmp::Err::Ok) b.AddNull(name);
          break;
        }
        default: b.AddOctets(name, snmp::tag::kOctetString, bytes); break;
      }
    }
    return b.Encode();
  }
  static bool Tick() {
    win::AdvanceClock(kXltrTickMs);
    win::PumpMessages();
    return true;
  }

  std::size_t answered_ = 0;
};

// One input's exchange with the hostile agent: `exchange` (a function of
// the input) runs with the null host's record forgotten after it and every
// block it made checked freed. Before the first input it runs once on no
// input at all, so that what a component keeps from its first use on (the
// agent server's table of pending requests) is not counted against an
// input.
template <class Exchange>
void RunExchange(const std::uint8_t* data, std::size_t size, Exchange exchange, const char* what) {
  static const bool warm = [&] {
    FuzzedDataProvider none(nullptr, 0);
    exchange(none);
    return true;
  }();
  (void)warm;
  const ForgetRecords forget;
  FuzzedDataProvider in(data, size);
  const BlocksKept blocks;
  exchange(in);
  blocks.Check(what);
}

}  // namespace corvan::fuzz
