// trawl: defines, lists, shows, stops and removes the data collections of
// the suite's sample store (include/trawlapi.h), and runs the collector that
// polls them.
//
//   trawl define ADDRESS --name NAME --interval SECONDS [--samples N] LABEL=OBJECT[@GROUP]...
//   trawl list | show ID | stop ID | remove ID | collect
//
// Objects are written as tools/mibget takes them: a scalar alone
// ("sysUpTime"), a column with its row ("ifInOctets.3"). Statistic 0 of
// every collection is "Up Time" (sysUpTime.0), so 30 more at most. The
// device must be in the device database, which gives its name, type, read
// community and time-out; no community is ever taken on the command line or
// printed. Exit status: 0 done, 1 refused (with a message), 2 bad usage.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/trawlapi.h"
#include "include/trawlcoll.h"
#include "platform/win/paths.h"

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

void Usage() {
  std::cerr << "usage: trawl define ADDRESS --name NAME --interval SECONDS [--samples N] LABEL=OBJECT[@GROUP]...\n"
               "       trawl list\n"
               "       trawl show ID\n"
               "       trawl stop ID\n"
               "       trawl remove ID\n"
               "       trawl collect\n"
               "OBJECT is a MIB object as mibget takes it (\"sysName\", \"ifInOctets.3\"); GROUP is 0 to 12.\n";
}

int Fail(const std::string& text, int code = kRefused) {
  std::cerr << "trawl: " << text << "\n";
  return code;
}

// Stands for any failure of the store. Only show, stop and remove first sort out TR_RC_UNKNOWN,
// which gets a message of its own.
std::string StoreError() { return "the sample store " + trawl::StorePath() + " cannot be used"; }

// Ten digits are the length of 4294967295, the largest max used here. Empty text is refused, and
// ResolveObject relies on that to reject a missing part of a row, as in "ifInOctets.1..2". On
// failure *out is left alone.
bool ParseNumber(const std::string& s, unsigned long max, unsigned long* out) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
  if (v > max) return false;
  *out = v;
  return true;
}

// An object as mibget names it: its OID and syntax. An error text when it
// is refused.
std::optional<std::string> ResolveObject(const std::string& text, trawl::Statistic* st) {
  // Without a dot, find gives npos and substr takes the whole text as the name. "ifInOctets.3"
  // splits into the name ifInOctets and the row "3".
  const std::size_t dot = text.find('.');
  const std::string name = text.substr(0, dot);
  // Looks in the shared definitions, so LoadShippedDefinitions must have run; Define sees to that
  // before its first call.
  const mib::Object* o = mib::Definitions().Find(name);
  if (!o || !o->HasValue()) return "unknown MIB object '" + name + "'";
  std::vector<std::uint32_t> instance;
  if (dot != std::string::npos) {
    std::string rest = text.substr(dot + 1);
    std::size_t pos = 0;
    // Splits the row at its dots: "1.20" gives 1 and 20. The test is <= so that an empty last part
    // is still looked at and refused; with < the text "sysUpTime." would pass as if it had no dot.
    while (pos <= rest.size()) {
      const std::size_t next = rest.find('.', pos);
      unsigned long v = 0;
      if (!ParseNumber(rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos), 0xFFFFFFFFul,
                       &v))
        return "bad instance in '" + text + "'";
      instance.push_back(static_cast<std::uint32_t>(v));
      if (next == std::string::npos) break;
      pos = next + 1;
    }
  }
  // A scalar has the single instance 0, so "sysUpTime" and "sysUpTime.0" both end up with {0},
  // while "sysUpTime.1" is refused.
  if (o->kind == mib::Kind::kScalar) {
    if (!instance.empty() && !(instance.size() == 1 && instance[0] == 0))
      return "the scalar " + name + " takes no row";
    instance = {0};
  } else if (instance.empty()) {
    return "the column " + name + " needs its row (" + name + ".N)";
  }
  // Only these four numeric syntaxes can be collected. The MIB and the sample store have separate
  // enumerations, so each one is mapped by name.
  switch (o->syntax) {
    case mib::Syntax::kCounter: st->syntax = trawl::Syntax::kCounter; break;
    case mib::Syntax::kGauge: st->syntax = trawl::Syntax::kGauge; break;
    case mib::Syntax::kInteger: st->syntax = trawl::Syntax::kInteger; break;
    case mib::Syntax::kTimeTicks: st->syntax = trawl::Syntax::kTimeTicks; break;
    default: return "the object " + name + " has the non-numeric syntax " + std::string(mib::SyntaxName(o->syntax));
  }
  // The full OID is that of the object followed by the row: ifInOctets, 1.3.6.1.2.1.2.2.1.10, with
  // row 3 ends in .10.3. Label and group are not touched here; they belong to the caller.
  st->oid = o->oid;
  st->oid.insert(st->oid.end(), instance.begin(), instance.end());
  st->object = text;
  return std::nullopt;
}

// Takes "In=ifInOctets.3@2" apart into the label "In", the group 2 and the object "ifInOctets.3",
// which ResolveObject then looks up. Without an @ the group keeps the default of Statistic.
std::optional<std::string> ParseStatistic(const std::string& arg, trawl::Statistic* st) {
  const std::size_t eq = arg.find('=');
  if (eq == std::string::npos) return "a statistic is LABEL=OBJECT[@GROUP], not '" + arg + "'";
  st->label = arg.substr(0, eq);
  std::string object = arg.substr(eq + 1);
  const std::size_t at = object.find('@');
  if (at != std::string::npos) {
    unsigned long g = 0;
    // The limit is wider than the real one on purpose: 13 gets through to the next test and its
    // message about 0 to 12, while "x" is called a bad group.
    if (!ParseNumber(object.substr(at + 1), 0xFFFF, &g)) return "bad group in '" + arg + "'";
    if (g > static_cast<unsigned long>(trawl::kMaxGroup)) return "groups run from 0 to 12 ('" + arg + "')";
    st->group = static_cast<int>(g);
    // The group must be cut off before the lookup, or "3@2" would be read as the row and refused.
    object.resize(at);
  }
  return ResolveObject(object, st);
}

// Checks everything first and stores last: the arguments, the objects against the MIB, the rules
// for a collection, and the device. A refusal at any step therefore leaves the sample store
// without a half-made collection. On success only the new id is printed, ready for a script to
// pick up.
int Define(trawl::Store& store, const std::vector<std::string>& args) {
  if (args.size() < 2) return Fail("define needs an address", kUsage);
  trawl::Collection c;
  if (!bTextToAddr(&c.addr, args[1].c_str()) || bIsAddrEmpty(&c.addr))
    return Fail("bad address '" + args[1] + "'");
  std::optional<std::string> name;
  std::optional<unsigned long> interval, samples;
  std::vector<std::string> stats;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--name" || a == "--interval" || a == "--samples") {
      if (i + 1 >= args.size()) return Fail(a + " needs a value", kUsage);
      const std::string& v = args[++i];
      if (a == "--name") {
        name = v;
        continue;
      }
      unsigned long n = 0;
      if (!ParseNumber(v, 0xFFFFFFFFul, &n)) return Fail(a + " needs a number, not '" + v + "'");
      (a == "--interval" ? interval : samples) = n;
    } else if (a.rfind("--", 0) == 0) {
      // The message does not repeat the argument, which could contain the community itself; other
      // unknown options are named.
      if (a.find("comm") != std::string::npos)
        return Fail("communities are never taken on the command line; the device database gives them", kUsage);
      return Fail("unknown option " + a, kUsage);
    } else {
      stats.push_back(a);
    }
  }
  if (!name) return Fail("define needs --name", kUsage);
  if (!interval) return Fail("define needs --interval", kUsage);
  if (*interval < 1 || *interval > trawl::kMaxInterval) return Fail("the interval is 1 to 86400 seconds");
  // Zero is refused because a wanted count of 0 already stands for "--samples not given";
  // PrintCollection then shows no target.
  if (samples && *samples == 0) return Fail("--samples needs at least 1");
  if (stats.empty()) return Fail("name at least one statistic LABEL=OBJECT[@GROUP]", kUsage);
  c.name = *name;
  c.interval = static_cast<DWORD>(*interval);
  c.wanted = samples ? static_cast<DWORD>(*samples) : 0;

  std::string error;
  // Has to come before the first ResolveObject, and only runs once the command line has passed.
  if (mib::LoadShippedDefinitions(&error) != mib::kOk) return Fail("the MIB definitions cannot be read: " + error);
  trawl::Statistic up;
  up.label = trawl::kUpTimeLabel;
  if (auto e = ResolveObject("sysUpTime", &up)) return Fail(*e);
  // ResolveObject keeps the text it was given, here without the instance, so the full name is set
  // afterwards. Pushing this entry before the user's own makes it statistic 0.
  up.object = "sysUpTime.0";
  c.stats.push_back(up);
  for (const std::string& a : stats) {
    trawl::Statistic st;
    if (auto e = ParseStatistic(a, &st)) return Fail(*e);
    c.stats.push_back(std::move(st));
    // The size counts Up Time as well, while the message counts only the user's statistics.
    if (c.stats.size() > trawl::kMaxStats) return Fail("at most 30 statistics besides Up Time");
  }

  std::vector<trawl::Collection> all;
  if (store.List(&all) != TR_OK) return Fail(StoreError());
  std::vector<std::string> names;
  for (const auto& other : all) names.push_back(other.name);
  // An empty answer means the collection is acceptable; otherwise it is the reason to show. The
  // names of the collections already in the store go in with it.
  if (std::string why = trawl::CheckCollection(c, names); !why.empty()) return Fail(why);

  plenor::Db db;
  plenor::Device d;
  if (db.Open(plenor::DbPath()) != PL_OK) return Fail("the device database " + plenor::DbPath() + " cannot be used");
  // Only proves that the device is known: nothing from d is copied into the collection.
  if (db.Get(c.addr, &d) != PL_OK)
    return Fail("no device " + corvan::AddrText(c.addr) + " in the device database (add it with plenor add)");

  if (store.Define(&c) != TR_OK) return Fail(StoreError());
  std::cout << c.id << "\n";
  return kOk;
}

// With a wanted count the samples read "samples=5/100", without one just "samples=5".
void PrintCollection(const trawl::Collection& c) {
  std::cout << c.id << "\t" << corvan::AddrText(c.addr) << "\tname=" << c.name << "\tinterval=" << c.interval
            << "\tsamples=" << c.samples;
  if (c.wanted) std::cout << "/" << c.wanted;
  std::cout << "\t" << (c.Live() ? "live" : "ended") << "\n";
}

// Refuses 0 as well as a missing or surplus argument. The caller turns each of these into a usage
// error.
std::optional<DWORD> ParseId(const std::vector<std::string>& args) {
  unsigned long id = 0;
  if (args.size() != 2 || !ParseNumber(args[1], 0xFFFFFFFFul, &id) || id == 0) return std::nullopt;
  return static_cast<DWORD>(id);
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage();
    return kUsage;
  }
  const std::string& cmd = args[0];
  // Unknown commands are turned away before the directory is made or the store opened. A new
  // command has to be added here too, or its branch below is never reached.
  if (cmd != "define" && cmd != "list" && cmd != "show" && cmd != "stop" && cmd != "remove" && cmd != "collect") {
    Usage();
    return kUsage;
  }
  if (!win::EnsureSuiteDir()) return Fail("the suite directory " + win::SuiteDir() + " cannot be created");
  // Handled before the store is opened here. The result of RunCollector becomes the exit status of
  // the program.
  if (cmd == "collect") {
    if (args.size() != 1) return Fail("collect takes no arguments", kUsage);
    return trawl::RunCollector();
  }
  trawl::Store store;
  if (store.Open(trawl::StorePath()) != TR_OK) return Fail(StoreError());
  if (cmd == "define") return Define(store, args);
  if (cmd == "list") {
    if (args.size() != 1) return Fail("list takes no arguments", kUsage);
    std::vector<trawl::Collection> all;
    if (store.List(&all) != TR_OK) return Fail(StoreError());
    for (const auto& c : all) PrintCollection(c);
    return kOk;
  }
  // Only show, stop and remove get this far, and each takes exactly one id.
  const auto id = ParseId(args);
  if (!id) return Fail(cmd + " needs one collection id", kUsage);
  if (cmd == "show") {
    trawl::Collection c;
    const int r = store.Get(*id, &c);
    if (r == TR_RC_UNKNOWN) return Fail("no collection " + std::to_string(*id));
    if (r != TR_OK) return Fail(StoreError());
    PrintCollection(c);
    // The number printed is the position in the collection, so for one made by Define row 0 is Up
    // Time.
    for (std::size_t i = 0; i < c.stats.size(); ++i) {
      const auto& st = c.stats[i];
      std::cout << "  " << i << "\t" << st.label << "\t" << st.object << "\t" << trawl::SyntaxText(st.syntax)
                << "\tgroup=" << st.group << "\n";
    }
    return kOk;
  }
  // Whatever is not "stop" is removed. Another command that takes an id must return before this
  // line, or it would delete the collection.
  const int r = cmd == "stop" ? store.Stop(*id) : store.Remove(*id);
  if (r == TR_RC_UNKNOWN) return Fail("no collection " + std::to_string(*id));
  if (r != TR_OK) return Fail(StoreError());
  std::cout << (cmd == "stop" ? "stopped " : "removed ") << *id << "\n";
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // A suite directory that lacks a shipped settings file gets it first, as
  // the programs do (corvan.ini names the transport and the agent port).
  win::InstallDefaults(win::ShippedDir("etc"));
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args);
}
