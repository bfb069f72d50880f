// Encode and decode of a 20-binding SNMPv1 message: our codec beside
// net-snmp's library doing the same work. Prints both and the ratio.
//
// Encode: build the message from its values and encode it (ours: one
// builder reused; net-snmp: a PDU made, 20 variables added, snmp_build into
// a reused buffer, the PDU freed). Decode: the same bytes decoded and every
// value looked at (ours: one Message reused; net-snmp: snmp_parse into a new
// PDU, which is freed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/snmpv1/pdu.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {

constexpr int kBindings = 20;

// One value in a form that belongs to neither library. The tag decides which field counts: text
// for octet strings and addresses, num for the integer types, and neither for an OID, whose value
// is kValueOid.
struct Binding {
  snmp::Oid name;
  BYTE tag;
  std::uint32_t num;
  std::string text;
};

// An interface-table row and a bit more: the mix a poll of a switch port gets.
std::vector<Binding> Bindings() {
  std::vector<Binding> b;
  // Ten types, gone through twice to give the 20 bindings; three of the ten are counters, so a
  // message carries six.
  const BYTE tags[] = {snmp::tag::kInteger,     snmp::tag::kOctetString, snmp::tag::kCounter, snmp::tag::kGauge,
                       snmp::tag::kTimeTicks,   snmp::tag::kCounter,     snmp::tag::kIpAddress,
                       snmp::tag::kOctetString, snmp::tag::kCounter,     snmp::tag::kOid};
  for (int i = 0; i < kBindings; ++i) {
    Binding x;
    x.name = snmp::Oid{1, 3, 6, 1, 2, 1, 2, 2, 1, static_cast<std::uint32_t>(1 + i), 24};
    x.tag = tags[i % 10];
    // The largest product, 1000003 * 20 = 20,000,060, stays well inside a signed 32-bit integer,
    // so the cast in OurBuild keeps the value positive.
    x.num = 1000003u * static_cast<std::uint32_t>(i + 1);
    // The explicit length makes the address exactly four bytes, which the fixed-size span in
    // OurBuild depends on.
    x.text = x.tag == snmp::tag::kIpAddress ? std::string("\x0a\x01\x02\x03", 4) : "ethernet port 24";
    b.push_back(x);
  }
  return b;
}

const snmp::Oid kValueOid{1, 3, 6, 1, 4, 1, 32473, 1, 1};

// Start begins a new message on each call, which lets BM_Encode_Ours keep one builder for all its
// iterations. Request id, community and values match those in NetBuild, so both sides encode the
// same content.
void OurBuild(snmp::MessageBuilder& b, const std::vector<Binding>& bs) {
  b.Start(snmp::PduType::GetResponse, "public", 0x12345678u, kBindings);
  for (const Binding& x : bs) {
    const auto* t = reinterpret_cast<const BYTE*>(x.text.data());
    switch (x.tag) {
      case snmp::tag::kInteger: b.AddInteger(x.name, static_cast<std::int32_t>(x.num)); break;
      case snmp::tag::kOctetString: b.AddOctets(x.name, x.tag, std::span<const BYTE>(t, x.text.size())); break;
      case snmp::tag::kIpAddress: b.AddIpAddress(x.name, std::span<const BYTE, 4>(t, 4)); break;
      case snmp::tag::kOid: b.AddOid(x.name, kValueOid); break;
      default: b.AddUnsigned(x.name, x.tag, x.num); break;
    }
  }
}

// Returns a PDU that the caller must release with snmp_free_pdu. That call also frees the
// community, hence the strdup instead of a pointer to the literal.
netsnmp_pdu* NetBuild(const std::vector<Binding>& bs) {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  pdu->version = SNMP_VERSION_1;
  pdu->reqid = 0x12345678;
  pdu->community = reinterpret_cast<u_char*>(strdup("public"));
  pdu->community_len = 6;
  // net-snmp's oid type can be wider than our OID elements, so OIDs are converted element by
  // element, here and for the names below, and value lengths are given in bytes of oid.
  std::vector<oid> value(kValueOid.data(), kValueOid.data() + kValueOid.size());
  for (const Binding& x : bs) {
    oid name[snmp::kMaxOidLen];
    for (std::size_t i = 0; i < x.name.size(); ++i) name[i] = x.name[i];
    // net-snmp expects integer values as a long. The variable gets its own copy, so a local is
    // enough.
    long n = static_cast<long>(x.num);
    switch (x.tag) {
      case snmp::tag::kOctetString:
      case snmp::tag::kIpAddress:
        snmp_pdu_add_variable(pdu, name, x.name.size(), x.tag, x.text.data(), x.text.size());
        break;
      case snmp::tag::kOid:
        snmp_pdu_add_variable(pdu, name, x.name.size(), x.tag, value.data(), value.size() * sizeof(oid));
        break;
      default: snmp_pdu_add_variable(pdu, name, x.name.size(), x.tag, &n, sizeof n); break;
    }
  }
  return pdu;
}

struct NetSession {
  // snmp_sess_init fills in defaults and so must run before the fields are set. The session is
  // never opened; it only supplies the version and community to snmp_build and snmp_parse. The
  // community can point at a literal because nothing here frees it.
  NetSession() {
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    s.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
    s.community_len = 6;
  }
  netsnmp_session s{};
};

void BM_Encode_Ours(benchmark::State& state) {
  const auto bs = Bindings();
  snmp::MessageBuilder b;
  std::vector<BYTE> out(2048);
  for (auto _ : state) {
    OurBuild(b, bs);
    std::size_t n = 0;
    b.Encode(out, &n);
    benchmark::DoNotOptimize(out.data());
    benchmark::DoNotOptimize(n);
  }
}

void BM_Encode_NetSnmp(benchmark::State& state) {
  const auto bs = Bindings();
  NetSession ns;
  size_t cap = 2048;
  // snmp_build may reallocate the packet buffer, so it must come from malloc. The pointer and the
  // size are both carried over to the next iteration.
  auto* pkt = static_cast<u_char*>(malloc(cap));
  for (auto _ : state) {
    netsnmp_pdu* pdu = NetBuild(bs);
    size_t len = cap, offset = 0;
    if (snmp_build(&pkt, &len, &offset, &ns.s, pdu) != 0) state.SkipWithError("snmp_build failed");
    cap = len;
    benchmark::DoNotOptimize(pkt);
    snmp_free_pdu(pdu);
  }
  free(pkt);
}

std::vector<BYTE> Wire() {
  snmp::MessageBuilder b;
  // The bindings are a temporary that is gone before Encode runs, so this relies on the builder
  // having taken in the values by then.
  OurBuild(b, Bindings());
  return b.Encode();
}

void BM_Decode_Ours(benchmark::State& state) {
  const std::vector<BYTE> wire = Wire();
  snmp::Message m;
  for (auto _ : state) {
    if (m.Decode(wire) != snmp::Err::Ok) state.SkipWithError("decode failed");
    // Summing a part of every binding forces each one to be visited, and DoNotOptimize keeps the
    // compiler from dropping the work.
    std::uint64_t sum = 0;
    for (const snmp::VarBind& vb : m.bindings()) sum += vb.name.back() + static_cast<std::uint64_t>(vb.value.num) + vb.value.bytes.size();
    benchmark::DoNotOptimize(sum);
  }
}

void BM_Decode_NetSnmp(benchmark::State& state) {
  std::vector<BYTE> wire = Wire();
  NetSession ns;
  for (auto _ : state) {
    // The command 0 is only a placeholder; snmp_parse sets the real one from the message.
    netsnmp_pdu* pdu = snmp_pdu_create(0);
    if (snmp_parse(nullptr, &ns.s, pdu, wire.data(), wire.size()) != 0) state.SkipWithError("snmp_parse failed");
    std::uint64_t sum = 0;
    for (netsnmp_variable_list* v = pdu->variables; v; v = v->next_variable)
      sum += v->name[v->name_length - 1] + v->val_len;
    benchmark::DoNotOptimize(sum);
    snmp_free_pdu(pdu);
  }
}

BENCHMARK(BM_Encode_Ours);
BENCHMARK(BM_Encode_NetSnmp);
BENCHMARK(BM_Decode_Ours);
BENCHMARK(BM_Decode_NetSnmp);

// Keeps the time per iteration of every run of each benchmark (one per
// repetition), to print the ratios at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // Failed runs are left out, and so are the aggregate rows that repetitions add, since a mean or
  // deviation among the samples would distort the median. The base class still prints its usual
  // table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        ns_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  // The median over the repetitions (the one run without them); 0 when the
  // benchmark did not run.
  double Time(const std::string& name) const {
    auto it = ns_.find(name);
    if (it == ns_.end() || it->second.empty()) return 0;
    // Sorts a copy, as the method is const. With four runs of 10, 20, 30 and 40 the result is (20
    // + 30) / 2 = 25; with three it is the middle one.
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    const std::size_t m = t.size() / 2;
    return t.size() % 2 ? t[m] : (t[m - 1] + t[m]) / 2;
  }
  std::size_t Runs(const std::string& name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? 0 : it->second.size();
  }

 private:
  std::map<std::string, std::vector<double>> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv, so it must come before the run, which may be
  // filtered by them.
  benchmark::Initialize(&argc, argv);
  Reporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\n%d bindings, %zu bytes per message\n", kBindings, Wire().size());
  for (const char* op : {"Encode", "Decode"}) {
    const double ours = rep.Time(std::string("BM_") + op + "_Ours");
    const double net = rep.Time(std::string("BM_") + op + "_NetSnmp");
    // A benchmark that was filtered out or failed has time 0; its pair is then skipped, which also
    // avoids dividing by zero. A ratio above 1 means ours is faster: 2000 ns against 5000 ns
    // prints 2.5x.
    if (ours > 0 && net > 0)
      std::printf("%s: ours %.0f ns, net-snmp %.0f ns, net-snmp / ours = %.1fx (median of %zu runs)\n", op, ours, net,
                  net / ours, rep.Runs(std::string("BM_") + op + "_Ours"));
  }
  benchmark::Shutdown();
  return 0;
}
