// plenor: lists, adds, changes and removes the devices of the suite's device
// database (include/plenor.h), so a user can set up the suite. Every change
// is broadcast to the running programs as "WM_QMTX_DB_CHANGE" with the key
// of its change record.
//
// Communities are secrets: they are never taken from the command line (where
// every user of the machine could read them) but from standard input, one
// per line (read, then write), or from a prompt without echo on a terminal;
// and they are printed only by "show ADDRESS --communities".
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "include/plenor.h"
#include "platform/win/ipc.h"
#include "platform/win/paths.h"

namespace {

constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

void Usage() {
  std::cerr << "usage: plenor list\n"
               "       plenor show ADDRESS [--communities]\n"
               "       plenor add ADDRESS --name NAME [--timeout MS] [--type N] [--poll SECONDS]\n"
               "       plenor change ADDRESS [--name NAME] [--timeout MS] [--type N] [--poll SECONDS] "
               "[--communities]\n"
               "       plenor remove ADDRESS\n"
               "add, and change with --communities, read the read and the write community from\n"
               "standard input, one a line (or ask for them on a terminal).\n";
}

int Fail(const std::string& text, int code = kRefused) {
  std::cerr << "plenor: " << text << "\n";
  return code;
}

std::string ErrorText(int code, const std::string& addr) {
  switch (code) {
    case PL_RC_NOTFOUND: return "no device with address " + addr;
    case PL_RC_DUPLICATE: return "a device with address " + addr + " exists already";
    case PL_RC_TOOLONG: return "a name holds at most 40 characters, a community at most 25";
    case PL_RC_BADVALUE: return "a time-out is 1 to 65535 ms; texts hold no control characters";
    case PL_RC_BADARG: return "bad address";
    case PL_RC_DB: return "the device database " + plenor::DbPath() + " cannot be used";
  }
  return "failed (" + std::to_string(code) + ")";
}

bool ParseNumber(const std::string& s, unsigned long max, WORD* out) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
  if (v > max) return false;
  *out = static_cast<WORD>(v);
  return true;
}

// A line of standard input; on a terminal a prompt first and no echo.
std::optional<std::string> ReadSecret(const char* prompt) {
  const bool tty = ::isatty(STDIN_FILENO) != 0;
  termios old{};
  if (tty) {
    std::cerr << prompt << std::flush;
    ::tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::cerr << "\n";
  }
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

struct Options {
  std::optional<std::string> name;
  std::optional<WORD> timeout, type, poll;
  bool communities = false;
};

// The options after the address; an error text when one is refused.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, std::size_t from, Options* o) {
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--communities") {
      o->communities = true;
    } else if (a == "--name") {
      auto v = value();
      if (!v) return "--name needs a value";
      o->name = *v;
    } else if (a == "--timeout" || a == "--type" || a == "--poll") {
      auto v = value();
      WORD n = 0;
      if (!v || !ParseNumber(*v, 65535, &n)) return a + " needs a number from 0 to 65535";
      (a == "--timeout" ? o->timeout : a == "--type" ? o->type : o->poll) = n;
    } else if (a.find("community") != std::string::npos || a.find("comm") != std::string::npos) {
      return "communities are never taken on the command line; they are read from standard input";
    } else {
      return "unknown option " + a;
    }
  }
  return std::nullopt;
}

bool ReadCommunities(plenor::Device* d) {
  auto r = ReadSecret("Read community: ");
  if (!r) return false;
  auto w = ReadSecret("Write community: ");
  if (!w) return false;
  d->read_community = *r;
  d->write_community = *w;
  return true;
}

void Announce(const char* what, const NETADDR& addr, DWORD key) {
  const int reached = win::ipc::BroadcastRegisteredMessage(kDbChangeMessage, 0, static_cast<LPARAM>(key));
  std::cout << what << " " << corvan::AddrText(addr) << " (change " << key << ", "
            << (reached < 0 ? 0 : reached) << " program(s) told)\n";
}

void PrintDevice(const plenor::Device& d, bool communities) {
  std::cout << corvan::AddrText(d.addr) << "\tname=" << d.name << "\ttimeout=" << d.timeout_ms
            << "\ttype=" << d.type << "\tpoll=" << d.poll_seconds << "\n";
  if (communities) std::cout << "read=" << d.read_community << "\nwrite=" << d.write_community << "\n";
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage();
    return kUsage;
  }
  const std::string& cmd = args[0];
  if (!win::EnsureSuiteDir()) return Fail("the suite directory " + win::SuiteDir() + " cannot be created");
  plenor::Db db;
  auto open = [&] { return db.Open(plenor::DbPath()); };

  if (cmd == "list") {
    if (args.size() != 1) return Fail("list takes no arguments", kUsage);
    if (open() != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
    std::vector<plenor::Device> all;
    if (db.List(&all) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
    for (const auto& d : all) PrintDevice(d, false);
    return kOk;
  }
  if (cmd != "show" && cmd != "add" && cmd != "change" && cmd != "remove") {
    Usage();
    return kUsage;
  }
  if (args.size() < 2) return Fail(cmd + " needs an address", kUsage);
  NETADDR addr{};
  if (!bTextToAddr(&addr, args[1].c_str())) return Fail("bad address '" + args[1] + "'");
  Options o;
  if (auto err = ParseOptions(args, 2, &o)) return Fail(*err, kUsage);
  const std::string text = corvan::AddrText(addr);
  if (open() != PL_OK) return Fail(ErrorText(PL_RC_DB, text));

  if (cmd == "show") {
    plenor::Device d;
    const int r = db.Get(addr, &d);
    if (r != PL_OK) return Fail(ErrorText(r, text));
    PrintDevice(d, o.communities);
    return kOk;
  }
  if (cmd == "remove") {
    if (o.name || o.timeout || o.type || o.poll || o.communities) return Fail("remove takes only an address", kUsage);
    DWORD key = 0;
    const int r = db.Remove(addr, &key);
    if (r != PL_OK) return Fail(ErrorText(r, text));
    Announce("removed", addr, key);
    return kOk;
  }

  plenor::Device d;
  if (cmd == "add") {
    if (!o.name) return Fail("add needs --name", kUsage);
    plenor::Device existing;
    if (db.Get(addr, &existing) == PL_OK) return Fail(ErrorText(PL_RC_DUPLICATE, text));
    d.addr = addr;
    if (!ReadCommunities(&d)) return Fail("no communities on standard input");
  } else {
    const int r = db.Get(addr, &d);
    if (r != PL_OK) return Fail(ErrorText(r, text));
    if (o.communities && !ReadCommunities(&d)) return Fail("no communities on standard input");
  }
  if (o.name) d.name = *o.name;
  if (o.timeout) d.timeout_ms = *o.timeout;
  if (o.type) d.type = *o.type;
  if (o.poll) d.poll_seconds = *o.poll;
  if (d.name.size() > PL_NAME_MAX) return Fail("the name holds at most 40 characters");
  if (d.read_community.size() > PL_COMMUNITY_MAX) return Fail("the read community holds at most 25 characters");
  if (d.write_community.size() > PL_COMMUNITY_MAX) return Fail("the write community holds at most 25 characters");
  DWORD key = 0;
  const int r = cmd == "add" ? db.Add(d, &key) : db.Change(d, &key);
  if (r != PL_OK) return Fail(ErrorText(r, text));
  Announce(cmd == "add" ? "added" : "changed", addr, key);
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args);
}
