// libFuzzer target: the translator's replies and traps.
//
// The input chooses a request (a get, a get with an instance, a get-next, a
// set, a table walk, a bounded walk; its template from the library or in a
// block of its own; its request part, data area and time-out) and is the
// hostile agent's answers to it (fuzzagent.h): bytes as they are, or,
// where they decode, as a reply to the request or as a trap that the trap
// table knows or not. Every request comes back exactly once, every trap
// block is the trap window's, and when all is freed no block is left.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/rondel.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/nullhost.h"
#include "platform/win/window.h"
#include "snmp/svctmpl.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"
#include "snmp/xltrtrap.h"
#include "tests/common/fuzz.h"
#include "tests/snmp/fakestack.h"
#include "tests/snmp/fuzzagent.h"

namespace {

using corvan::fuzz::Check;
namespace t = xltrtrap;

// The requests, and the templates of the traps (services 20 and 21).
constexpr const char* kTemplates = R"(
[service 1]
header request=get part=0 bindings=2
scalar oid=1.3.6.1.2.1.1.5 type=text data=0 size=64
scalar oid=1.3.6.1.2.1.1.3 type=ticks data=64 size=4
[service 2]
header request=get part=4 bindings=3
table oid=1.3.6.1.2.1.2.2.1.2 type=countedtext data=0 size=40
index type=integer data=0 size=4
previous oid=1.3.6.1.2.1.2.2.1.5 type=gauge data=40 size=4
previous oid=1.3.6.1.2.1.2.2.1.6 type=mac data=44 size=6
[service 3]
header request=getnext part=0 bindings=3
scalar oid=1.3.6.1.2.1.1.1 type=text data=0 size=128
scalar oid=1.3.6.1.2.1.1.2 type=oid16cap data=128 size=68
scalar oid=1.3.6.1.2.1.4.20.1.1 type=netaddr data=196 size=11
[service 4]
header request=set part=0 bindings=1
scalar oid=1.3.6.1.2.1.1.4 type=octets data=0 size=64
length data=64 size=2
[service 5]
header request=walk part=8 bindings=2
walk data=4 size=4 row=8
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4
previous oid=1.3.6.1.2.1.2.2.1.10 type=counter data=4 size=4
[service 6]
header request=walkbounded part=12 bindings=1
walk data=8 size=4 row=6
table oid=1.3.6.1.4.1.32473.1.2.9.1.3 type=mac data=0 size=6
index type=integer data=0 size=4
bound data=4 size=4
[service 20]
header request=get part=4 bindings=2
table oid=1.3.6.1.2.1.2.2.1.1 type=integer data=0 size=4
index type=integer data=0 size=4
previous oid=1.3.6.1.2.1.2.2.1.8 type=integer data=4 size=4
[service 21]
header request=get part=0 bindings=1
scalar oid=1.3.6.1.4.1.32473.1.1.1 type=countedtext data=0 size=64
)";
constexpr WORD kServices[] = {1, 2, 3, 4, 5, 6};

struct World {
  HWND replies, xltr;
  rondel::TemplateSet templates;
};

std::vector<HGLOBAL>& Got(bool traps) {
  static std::vector<HGLOBAL> replies, trap_blocks;
  return traps ? trap_blocks : replies;
}

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_XLTR_REPLY || m == WM_XLTR_TRAP) {
    Got(m == WM_XLTR_TRAP).push_back(HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

HGLOBAL BlockOf(const std::vector<BYTE>& bytes) {
  const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<DWORD>(bytes.size()));
  win::GlobalLockGuard g(h);
  std::copy(bytes.begin(), bytes.end(), g.data());
  return h;
}

std::vector<BYTE> OidBytes(std::initializer_list<WORD> oid) {
  std::vector<BYTE> b(2 + 2 * oid.size());
  le::wr16(b.data(), 0, static_cast<WORD>(oid.size()));
  std::size_t k = 0;
  for (WORD id : oid) le::wr16(b.data(), 2 + 2 * k++, id);
  return b;
}

// The trap table: linkDown and linkUp under the generic traps' OID, and one
// enterprise trap of the suite's own. Its blocks live as long as the process.
HGLOBAL TrapTable(const rondel::TemplateSet& set) {
  struct Entry {
    std::vector<BYTE> oid;
    std::vector<std::pair<WORD, WORD>> codes;  // code, service
  };
  const std::vector<Entry> entries = {{OidBytes({1, 3, 6, 1, 2, 1, 11}), {{2, 20}, {3, 20}}},
                                      {OidBytes({1, 3, 6, 1, 4, 1, 32473}), {{1, 21}}}};
  std::vector<BYTE> tab(t::kTableHeader + t::kTableEntry * entries.size());
  le::put(tab.data(), t::tabCount, static_cast<DWORD>(entries.size()));
  for (std::size_t k = 0; k < entries.size(); ++k) {
    std::vector<BYTE> list(t::kListEntry * entries[k].codes.size());
    for (std::size_t c = 0; c < entries[k].codes.size(); ++c) {
      BYTE* e = list.data() + c * t::kListEntry;
      le::put(e, t::lstCode, entries[k].codes[c].first);
      le::put(e, t::lstTemplate, BlockOf(set.at(entries[k].codes[c].second)).raw());
      le::put(e, t::lstDesc, BlockOf({'d', 0}).raw());
    }
    BYTE* e = tab.data() + t::kTableHeader + k * t::kTableEntry;
    le::put(e, t::entOid, BlockOf(entries[k].oid).raw());
    le::put(e, t::entList, BlockOf(list).raw());
    le::put(e, t::entListCount, static_cast<DWORD>(entries[k].codes.size()));
  }
  return BlockOf(tab);
}

World& Start() {
  static World* w = [] {
    auto* world = new World;
    const auto& suite = corvan::fuzz::ScratchSuite::Get();
    suite.Write(rondel::kFileName, kTemplates);
    suite.Write("corvan.ini", "[Velquist]\nProtocols=IP\nStacks=WINSOCK\n");
    std::string error;
    Check(rondel::Parse(kTemplates, &world->templates, &error), "the templates parse");
    suite::RegisterBuiltinModules();
    xltrtest::RegisterFakeStack();
    win::UseManualClock();
    WNDCLASS wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "FuzzXltrReplies";
    Check(RegisterClass(&wc) != 0, "the reply class registers");
    world->replies = CreateWindow("FuzzXltrReplies", "replies", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    Check(iXltrInit(HINSTANCE{}, world->replies, "FuzzXltr", nullptr, 1, 0, &world->xltr, TrapTable(world->templates)) ==
              0,
          "the translator starts");
    return world;
  }();
  return *w;
}

// The request block: short form (its template in hTemplate or the
// library's), or long form (the library's).
HGLOBAL MakeRequest(FuzzedDataProvider& in, const World& w, WORD service) {
  const std::vector<BYTE>& image = w.templates.at(service);
  SvcHeader hdr;
  Check(SVCTMPL{le::Bytes{const_cast<BYTE*>(image.data()), image.size()},
                le::Bytes{const_cast<BYTE*>(image.data()), image.size()}, HGLOBAL{}}
                .Header(&hdr) == 0,
        "a request template has its header");
  const bool long_form = in.ConsumeIntegralInRange(0, 5) == 0;
  const bool own_template = !long_form && in.ConsumeBool();
  const bool has_data = in.ConsumeIntegralInRange(0, 7) != 0;
  const WORD cb_data = in.ConsumeIntegralInRange<WORD>(0, 600);
  const std::size_t header = long_form ? xltrreq::kLongHeader : xltrreq::kShortHeader;
  const std::vector<BYTE> part = in.ConsumeBytes<BYTE>(hdr.request_part);
  const std::size_t size = header + hdr.request_part + (has_data ? cb_data : 0);
  const HGLOBAL h = GlobalAlloc(xltrreq::kBlockFlags, static_cast<DWORD>(size));
  win::GlobalLockGuard g(h);
  BYTE* p = g.data();
  p[0] = long_form ? 0x00 : xltrreq::kShortFormat;
  auto r = XLTRREQ::Over(p, size);
  r->SetReplyWindow(w.replies);
  r->SetTag(7);
  r->SetService(service);
  if (own_template) r->SetTemplateHandle(BlockOf(image));
  r->SetKind(1);
  r->SetTimeout(in.ConsumeBool() ? 0 : in.ConsumeIntegral<WORD>());
  r->SetHasData(has_data ? 1 : 0);
  r->SetDataSize(cb_data);
  NETADDR a{};
  bTextToAddr(&a, "127.0.0.1");
  corvan::WriteAddr(p, xltrreq::addrDest.offset, a);
  r->SetCommunity("public");
  std::copy(part.begin(), part.end(), p + header);
  return h;
}

// A reply block with the blocks it owns (its template copy, its data block).
void FreeReply(HGLOBAL h) {
  if (BYTE* p = static_cast<BYTE*>(GlobalLock(h))) {
    auto r = XLTRREQ::Over(p, GlobalSize(h));
    const HGLOBAL tmpl = r ? r->TemplateHandle() : HGLOBAL{};
    const HGLOBAL data = r ? r->DataHandle() : HGLOBAL{};
    GlobalUnlock(h);
    if (tmpl) GlobalFree(tmpl);
    if (data) GlobalFree(data);
  }
  GlobalFree(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = Start();
  const corvan::fuzz::ForgetRecords forget;
  FuzzedDataProvider in(data, size);
  const corvan::fuzz::BlocksKept blocks;
  const WORD service = kServices[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kServices) - 1)];
  const HGLOBAL request = MakeRequest(in, w, service);
  corvan::fuzz::HostileAgent agent;
  Check(iXltrSubmit(request) == 0, "a request is taken");
  win::PumpMessages();
  agent.Run(in, w.xltr, [] { return !Got(false).empty(); });
  Check(Got(false).size() == 1, "a request comes back once");
  Check(xltr::GetCounters().outstanding == 0, "no request is left outstanding");
  for (HGLOBAL h : Got(false)) FreeReply(h);
  for (HGLOBAL h : Got(true)) GlobalFree(h);
  Got(false).clear();
  Got(true).clear();
  blocks.Check("every block the request and its answers made is freed");
  return 0;
}
