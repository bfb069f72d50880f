// The SNMP of FLOMEN.DLL's pop-ups, over the suite's shared client
// (include/snmpcli.h).
//
// A statistics pop-up first walks the device's port configuration table for
// each port's slot, port, speed, link kind and interface, then polls at once
// and again at every interval: sysUpTime.0 and, for each port's interface,
// ifSpeed, ifInOctets, ifOutOctets, ifInUcastPkts, ifInNUcastPkts and
// ifInErrors, a few ports to a request (each request carries its own
// sysUpTime.0, so every port's rate runs on the agent's clock). A poll one
// of whose requests is not answered counts as a poll without answer. A
// graph's series each ask for the interface of their port once, then poll
// it the same way. A pop-up never has two polls out; its requests end with
// it. The time-out is the descriptor's word, or corvan.ini's
// NetworkDefaultTimeout (400 ms ticks, at least 2) when that is 0.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "include/corvan.h"
#include "include/mibdefs.h"
#include "include/snmpcli.h"
#include "platform/win/host.h"
#include "platform/win/profile.h"
#include "suite/flomenint.h"

namespace flomen::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

constexpr std::size_t kPortsPerRequest = 8;
constexpr int kMinDefaultTicks = 2;
constexpr int kTickMs = 400;

// The OIDs the pop-ups use, from the MIB definitions.
struct Oids {
  bool ok = false;
  Ids uptime;  // sysUpTime.0
  Ids cfg_slot, cfg_port, cfg_speed, cfg_link, cfg_ifindex;
  Ids if_speed, in_octets, out_octets, in_ucast, in_nucast, in_errors;
};

const Oids& O() {
  static Oids o;
  static bool tried = false;
  if (tried) return o;
  tried = true;
  std::string error;
  mib::LoadShippedDefinitions(&error);
  const mib::Registry& r = mib::Definitions();
  bool ok = true;
  const auto get = [&](const char* name, Ids* out) {
    const mib::Object* obj = r.Find(name);
    if (!obj) {
      OutputDebugString((std::string("FLOMEN: no MIB definition of ") + name + "\n").c_str());
      ok = false;
      return;
    }
    *out = obj->oid;
  };
  get("sysUpTime", &o.uptime);
  o.uptime.push_back(0);
  get("swPortCfgSlot", &o.cfg_slot);
  get("swPortCfgPort", &o.cfg_port);
  get("swPortCfgSpeed", &o.cfg_speed);
  get("swPortCfgLink", &o.cfg_link);
  get("swPortCfgIfIndex", &o.cfg_ifindex);
  get("ifSpeed", &o.if_speed);
  get("ifInOctets", &o.in_octets);
  get("ifOutOctets", &o.out_octets);
  get("ifInUcastPkts", &o.in_ucast);
  get("ifInNUcastPkts", &o.in_nucast);
  get("ifInErrors", &o.in_errors);
  o.ok = ok;
  return o;
}

constexpr std::uint32_t kLinkTrunk = 2;
constexpr std::size_t kCountersPerPort = 6;

Ids With(const Ids& base, std::initializer_list<std::uint32_t> tail) {
  Ids out = base;
  out.insert(out.end(), tail);
  return out;
}

snmpcli::Target ClientTarget(const Target& t) {
  snmpcli::Target c;
  c.addr = t.addr;
  c.community = t.community;
  if (t.timeout_ms != 0) {
    c.timeout_ms = t.timeout_ms;
  } else {
    char dir[512];
    std::string ini = bGetSuiteDir(HINSTANCE{}, dir, sizeof dir) ? std::string(dir) + "corvan.ini" : "corvan.ini";
    const int ticks = static_cast<int>(GetPrivateProfileInt("Velquist", "NetworkDefaultTimeout", 0, ini.c_str()));
    c.timeout_ms = std::max(ticks, kMinDefaultTicks) * kTickMs;
  }
  return c;
}

// The requests out for each pop-up, to cancel them when it goes.
std::map<DWORD, std::vector<snmpcli::Handle>>& Out() {
  static std::map<DWORD, std::vector<snmpcli::Handle>> m;
  return m;
}

void Track(DWORD popup, snmpcli::Handle h) {
  if (h) Out()[popup].push_back(h);
}
void Untrack(DWORD popup, snmpcli::Handle h) {
  auto it = Out().find(popup);
  if (it == Out().end()) return;
  std::erase(it->second, h);
  if (it->second.empty()) Out().erase(it);
}

// A Get whose callback knows its own handle (to forget it once answered)
// and finds its pop-up by handle (so an answer for a pop-up that is gone is
// dropped). False when it could not start.
template <class F>
bool TrackedGet(DWORD popup, const Target& t, std::vector<Ids> names, F on_done) {
  auto self = std::make_shared<snmpcli::Handle>(0);
  const snmpcli::Handle h = snmpcli::Get(ClientTarget(t), std::move(names),
                                         [popup, self, on_done](const snmpcli::Result& r) {
                                           Untrack(popup, *self);
                                           on_done(r);
                                         });
  *self = h;
  Track(popup, h);
  return h != 0;
}

DWORD Num(const snmpcli::Binding& b) { return static_cast<DWORD>(b.num); }
bool IsNumber(const snmpcli::Binding& b) {
  return b.tag == snmp::tag::kInteger || b.tag == snmp::tag::kCounter || b.tag == snmp::tag::kGauge ||
         b.tag == snmp::tag::kTimeTicks;
}

// The counter names of one interface, in PortCounters order after ifSpeed.
void AddCounterNames(std::vector<Ids>& names, DWORD if_index) {
  const Oids& o = O();
  for (const Ids* base : {&o.if_speed, &o.in_octets, &o.out_octets, &o.in_ucast, &o.in_nucast, &o.in_errors})
    names.push_back(With(*base, {if_index}));
}

bool ReadCounters(const std::vector<snmpcli::Binding>& b, std::size_t at, PortCounters* c) {
  for (std::size_t i = 0; i < kCountersPerPort; ++i)
    if (at + i >= b.size() || !IsNumber(b[at + i])) return false;
  c->speed = Num(b[at]);
  c->in_octets = Num(b[at + 1]);
  c->out_octets = Num(b[at + 2]);
  c->in_ucast = Num(b[at + 3]);
  c->in_nucast = Num(b[at + 4]);
  c->in_errors = Num(b[at + 5]);
  return true;
}

// ---- Statistics pop-ups ----

void StartWalk(Popup& p) {
  const Oids& o = O();
  const DWORD h = p.handle;
  auto self = std::make_shared<snmpcli::Handle>(0);
  const snmpcli::Handle w = snmpcli::Walk(ClientTarget(p.target),
                                          {o.cfg_slot, o.cfg_port, o.cfg_speed, o.cfg_link, o.cfg_ifindex},
                                          [h, self](const snmpcli::Result& r) {
                                            Untrack(h, *self);
                                            if (r.status != snmpcli::Status::Ok) return OnPorts(h, nullptr);
                                            std::vector<Port> ports;
                                            for (std::size_t i = 0; i + 5 <= r.bindings.size(); i += 5) {
                                              const auto* b = &r.bindings[i];
                                              Port port;
                                              port.slot = static_cast<BYTE>(Num(b[0]));
                                              port.port = static_cast<BYTE>(Num(b[1]));
                                              port.speed = Num(b[2]);
                                              port.trunk = Num(b[3]) == kLinkTrunk;
                                              port.if_index = Num(b[4]);
                                              ports.push_back(port);
                                            }
                                            OnPorts(h, &ports);
                                          });
  *self = w;
  Track(h, w);
  p.busy = w != 0;
  if (!w) DeferNoAnswer(h);
}

// One poll in progress: the answers of its requests gathered.
struct PollState {
  Sample sample;
  std::size_t left = 0;
  bool failed = false;
};

void StartCounterPoll(Popup& p) {
  const DWORD h = p.handle;
  auto state = std::make_shared<PollState>();
  state->sample.ports.resize(p.ports.size());
  std::vector<std::vector<Ids>> requests;
  for (std::size_t first = 0; first < p.ports.size(); first += kPortsPerRequest) {
    std::vector<Ids> names{O().uptime};
    for (std::size_t i = first; i < std::min(first + kPortsPerRequest, p.ports.size()); ++i)
      AddCounterNames(names, p.ports[i].if_index);
    requests.push_back(std::move(names));
  }
  state->left = requests.size();
  p.busy = true;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const std::size_t first = k * kPortsPerRequest;
    const bool started = TrackedGet(h, p.target, std::move(requests[k]), [h, state, first](const snmpcli::Result& r) {
      bool ok = r.status == snmpcli::Status::Ok && !r.bindings.empty() && IsNumber(r.bindings[0]);
      for (std::size_t i = 0; ok && first + i < state->sample.ports.size() && i < kPortsPerRequest; ++i) {
        PortSample& s = state->sample.ports[first + i];
        s.uptime = Num(r.bindings[0]);
        ok = ReadCounters(r.bindings, 1 + i * kCountersPerPort, &s.counters);
      }
      if (!ok) state->failed = true;
      if (--state->left == 0) OnSample(h, state->failed ? nullptr : &state->sample);
    });
    if (!started) {
      // Nothing calls back for this request: count it as unanswered.
      state->failed = true;
      if (--state->left == 0) {
        p.busy = false;
        DeferNoAnswer(h);
      }
    }
  }
}

}  // namespace

void StartPoll(Popup& p) {
  if (p.busy) return;
  if (!O().ok) return DeferNoAnswer(p.handle);
  if (!p.have_ports) return StartWalk(p);
  StartCounterPoll(p);
}

void OnPorts(DWORD handle, const std::vector<Port>* ports) {
  Popup* p = Find(handle);
  if (!p) return;
  p->busy = false;
  if (!ports) return OnSample(handle, nullptr);
  p->ports = *ports;
  std::sort(p->ports.begin(), p->ports.end(),
            [](const Port& a, const Port& b) { return a.slot != b.slot ? a.slot < b.slot : a.port < b.port; });
  // An agent that listed no port is walked again at the next interval.
  p->have_ports = !p->ports.empty();
  p->have_prev = false;
  if (p->ports.empty()) return OnSample(handle, nullptr);
  StartCounterPoll(*p);
}

void OnSample(DWORD handle, const Sample* sample) {
  Popup* p = Find(handle);
  if (!p) return;
  p->busy = false;
  FillBlocks(*p, sample);
  Report(handle);
}

// ---- Graph series ----

void StartSeriesPoll(Popup& p, int id) {
  Series& s = p.series[id];
  if (!s.used || s.busy || !O().ok) return;
  const DWORD h = p.handle;
  const DWORD serial = s.serial;
  std::vector<Ids> names;
  bool started;
  if (s.if_index == 0) {
    names.push_back(With(O().cfg_ifindex, {s.slot, s.port}));
    started = TrackedGet(h, s.target, std::move(names), [h, id, serial](const snmpcli::Result& r) {
      const bool ok = r.status == snmpcli::Status::Ok && r.bindings.size() == 1 && IsNumber(r.bindings[0]);
      const DWORD index = ok ? Num(r.bindings[0]) : 0;
      OnSeriesIndex(h, id, serial, ok ? &index : nullptr);
    });
  } else {
    names.push_back(O().uptime);
    AddCounterNames(names, s.if_index);
    started = TrackedGet(h, s.target, std::move(names), [h, id, serial](const snmpcli::Result& r) {
      PortSample sample;
      bool ok = r.status == snmpcli::Status::Ok && !r.bindings.empty() && IsNumber(r.bindings[0]);
      if (ok) sample.uptime = Num(r.bindings[0]);
      ok = ok && ReadCounters(r.bindings, 1, &sample.counters);
      OnSeriesSample(h, id, serial, ok ? &sample : nullptr);
    });
  }
  s.busy = started;
}

void StartSeriesPolls(Popup& p) {
  for (int i = 0; i < kMaxSeries; ++i) StartSeriesPoll(p, i);
}

void OnSeriesIndex(DWORD handle, int id, DWORD serial, const DWORD* if_index) {
  Popup* p = Find(handle);
  if (!p || !p->series[id].used || p->series[id].serial != serial) return;
  Series& s = p->series[id];
  s.busy = false;
  if (!if_index || *if_index == 0) return;  // asked again at the next interval
  s.if_index = *if_index;
  StartSeriesPoll(*p, id);
}

void OnSeriesSample(DWORD handle, int id, DWORD serial, const PortSample* sample) {
  Popup* p = Find(handle);
  if (!p || !p->series[id].used || p->series[id].serial != serial) return;
  Series& s = p->series[id];
  s.busy = false;
  if (!sample) return;  // no point for a poll without answer
  if (s.have_prev) {
    const PortRates r = ComputeRates(s.prev_uptime, s.prev, sample->uptime, sample->counters);
    const std::optional<double>& v = p->key == POPUP_GRAPH_ERRORS ? r.errors : r.util;
    s.prev_uptime = sample->uptime;
    s.prev = sample->counters;
    if (v) AddPoint(*p, id, *v);
    return;
  }
  s.have_prev = true;
  s.prev_uptime = sample->uptime;
  s.prev = sample->counters;
}

void CancelRequests(DWORD handle) {
  auto it = Out().find(handle);
  if (it == Out().end()) return;
  const std::vector<snmpcli::Handle> out = std::move(it->second);
  Out().erase(it);
  for (snmpcli::Handle h : out) snmpcli::Cancel(h);
}

}  // namespace flomen::detail
