// plenor: lists, adds, changes and removes the devices of the suite's device
// database (include/plenor.h), and the names of nodes and the vendors of MAC
// prefixes beside them, so a user can set up the suite. Every change of a
// device is broadcast to the running programs as "WM_QMTX_DB_CHANGE" with
// the key of its change record.
//
// Communities are secrets: they are never taken from the command line (where
// every user of the machine could read them) but from standard input, one
// per line (read, then write), or from a prompt without echo on a terminal;
// and they are printed only by "show ADDRESS --communities".
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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

// Exit statuses. A wrong command, a wrong argument count or a refused option ends with 2, a
// refused argument or a database failure with 1. So "node set zz x" gives 1 for its bad MAC, while
// "--mac zz" gives 2, because Run returns every error of ParseOptions as a usage error.
constexpr int kOk = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

// Goes to standard error, so a script that reads the tab-separated output does not get this text
// mixed in.
void Usage() {
  std::cerr << "usage: plenor list\n"
               "       plenor show ADDRESS [--communities]\n"
               "       plenor add ADDRESS --name NAME [DEVICE OPTIONS]\n"
               "       plenor change ADDRESS [--name NAME] [DEVICE OPTIONS] [--communities]\n"
               "       plenor remove ADDRESS\n"
               "       plenor node list | node set MAC NAME | node remove MAC\n"
               "       plenor vendor list | vendor set PREFIX TEXT | vendor remove PREFIX\n"
               "       plenor boardtype list | boardtype set TYPE NAME CLASS FLAGS | boardtype remove TYPE\n"
               "       plenor board list | board set CHASSIS KEY TYPE NAME | board remove CHASSIS KEY\n"
               "DEVICE OPTIONS: --timeout MS, --type N, --poll SECONDS, --mac MAC, --type-name TEXT,\n"
               "--parent NAME (the device it sits behind; \"\" for none).\n"
               "A MAC is six hex pairs (02:32:47:01:00:0a), a PREFIX its first three (02:32:47).\n"
               "The chassis tables: a TYPE is 0 to 255; CLASS, FLAGS and KEY are numbers (0x.. for hex);\n"
               "a CHASSIS is the text of a chassis' option-table descriptor, \"*\" for any chassis.\n"
               "add, and change with --communities, read the read and the write community from\n"
               "standard input, one a line (or ask for them on a terminal).\n";
}

// Returns the exit status it is given, so a caller can report and leave in one statement: return
// Fail(...).
int Fail(const std::string& text, int code = kRefused) {
  std::cerr << "plenor: " << text << "\n";
  return code;
}

// Only the not-found and duplicate texts use addr. Table and Chassis have no device address and
// pass an empty one; they answer PL_RC_NOTFOUND themselves before they come here.
std::string ErrorText(int code, const std::string& addr) {
  switch (code) {
    case PL_RC_NOTFOUND: return "no device with address " + addr;
    case PL_RC_DUPLICATE: return "a device with address " + addr + " exists already";
    case PL_RC_TOOLONG:
      return "a name, node name, vendor or parent holds at most 40 bytes (UTF-8), a type name 31, a community 25";
    case PL_RC_BADVALUE: return "a time-out is 1 to 65535 ms; texts are UTF-8 and hold no control characters";
    case PL_RC_BADARG: return "bad address";
    case PL_RC_DB: return "the device database " + plenor::DbPath() + " cannot be used";
  }
  return "failed (" + std::to_string(code) + ")";
}

// Takes digits only, so a sign, a blank or a 0x prefix is refused. At most six characters reach
// strtoul, which therefore cannot overflow: "70000" passes the length test and then fails against
// a max of 65535. The max must itself fit a WORD, or the cast would cut the value. On failure *out
// keeps what it had.
bool ParseNumber(const std::string& s, unsigned long max, WORD* out) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  // The base is fixed at 10, so "010" is ten and not octal eight.
  const unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
  if (v > max) return false;
  *out = static_cast<WORD>(v);
  return true;
}

// A line of standard input; on a terminal a prompt first and no echo.
std::optional<std::string> ReadSecret(const char* prompt) {
  // With a pipe or a file as standard input there is neither a prompt nor a change of terminal
  // settings, just the line.
  const bool tty = ::isatty(STDIN_FILENO) != 0;
  termios old{};
  if (tty) {
    // On standard error, so redirecting standard output neither hides the prompt nor puts it into
    // the file.
    std::cerr << prompt << std::flush;
    ::tcgetattr(STDIN_FILENO, &old);
    // Only the copy loses ECHO; the untouched old settings are put back after the read, or the
    // user's shell would stay without echo. TCSAFLUSH also drops input typed before the prompt, so
    // stray keys do not become part of a community.
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  // False only when the input ends before a character is read. An empty line counts as read and
  // gives an empty string, which callers can tell from nullopt; a last line without a line end
  // counts too.
  const bool got = static_cast<bool>(std::getline(std::cin, line));
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The Enter key was not echoed either, so the line of the prompt has to be ended here.
    std::cerr << "\n";
  }
  if (!got) return std::nullopt;
  // Input with Windows line ends leaves a carriage return behind: "public\r" becomes "public".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// An optional without a value means the option was not given, and Run then leaves that field of
// the device alone. That differs from a given empty text: --parent "" holds an empty string and so
// clears the parent.
struct Options {
  std::optional<std::string> name, type_name, parent;
  std::optional<plenor::Mac> mac;
  std::optional<WORD> timeout, type, poll;
  bool communities = false;
};

// The options after the address; an error text when one is refused.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, std::size_t from, Options* o) {
  // An option given twice is not refused; the later value replaces the earlier one.
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like and moves i past it, so the loop does not
    // read it again as an option: "--name --mac" sets the name to "--mac". The reference a still
    // points to the option itself, so messages name the option and not its value.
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
    } else if (a == "--type-name" || a == "--parent") {
      auto v = value();
      if (!v) return a + " needs a value";
      (a == "--parent" ? o->parent : o->type_name) = *v;
    } else if (a == "--mac") {
      auto v = value();
      plenor::Mac m;
      if (!v || !plenor::ParseMac(*v, m.data())) return "--mac needs six hex pairs such as 02:32:47:01:00:0a";
      o->mac = m;
    } else if (a == "--timeout" || a == "--type" || a == "--poll") {
      auto v = value();
      WORD n = 0;
      // The limit here is just what a WORD holds, shared by the three options. The time-out's own
      // range of 1 to 65535 appears in ErrorText, as the answer to the database's PL_RC_BADVALUE.
      if (!v || !ParseNumber(*v, 65535, &n)) return a + " needs a number from 0 to 65535";
      (a == "--timeout" ? o->timeout : a == "--type" ? o->type : o->poll) = n;
    } else if (a.find("community") != std::string::npos || a.find("comm") != std::string::npos) {
      // Catches spellings such as --read-community; the plain flag --communities was matched
      // further up. Unlike the unknown-option message, this one leaves out the argument, which may
      // have the secret in it.
      return "communities are never taken on the command line; they are read from standard input";
    } else {
      return "unknown option " + a;
    }
  }
  return std::nullopt;
}

// Both lines are read before either is stored, so when the second is missing the device keeps both
// of its old communities. The order, read before write, is what piped input has to follow.
bool ReadCommunities(plenor::Device* d) {
  auto r = ReadSecret("Read community: ");
  if (!r) return false;
  auto w = ReadSecret("Write community: ");
  if (!w) return false;
  d->read_community = *r;
  d->write_community = *w;
  return true;
}

// Call this only after the database has accepted the change, since the running programs are told
// its key at once. A negative result of the broadcast is shown as 0 programs and does not alter
// the exit status: the change is stored by then.
void Announce(const char* what, const NETADDR& addr, DWORD key) {
  const int reached = win::ipc::BroadcastRegisteredMessage(kDbChangeMessage, 0, static_cast<LPARAM>(key));
  std::cout << what << " " << corvan::AddrText(addr) << " (change " << key << ", "
            << (reached < 0 ? 0 : reached) << " program(s) told)\n";
}

// One line of tab-separated fields for each device. A device without a MAC still prints an empty
// "mac=", so the number of fields stays the same for scripts. The communities follow on two lines
// of their own, and "list" passes false to keep them out.
void PrintDevice(const plenor::Device& d, bool communities) {
  std::cout << corvan::AddrText(d.addr) << "\tname=" << d.name << "\ttimeout=" << d.timeout_ms
            << "\ttype=" << d.type << "\tpoll=" << d.poll_seconds
            << "\tmac=" << (d.mac ? plenor::MacText(d.mac->data()) : std::string()) << "\ttype-name=" << d.type_name
            << "\tparent=" << d.parent << "\n";
  if (communities) std::cout << "read=" << d.read_community << "\nwrite=" << d.write_community << "\n";
}

// plenor node ... and plenor vendor ...: the node names by MAC and the
// vendor texts by MAC prefix.
int Table(plenor::Db& db, const std::string& cmd, const std::vector<std::string>& args) {
  const bool node = cmd == "node";
  // The number of hex pairs ParseMac has to find and MacText prints: six for a node, three for a
  // vendor prefix.
  const std::size_t bytes = node ? MAC_SIZE : PL_VENDOR_PREFIX;
  const char* what = node ? "a MAC is six hex pairs such as 02:32:47:01:00:0a"
                          : "a vendor prefix is three hex pairs such as 02:32:47";
  if (args.size() < 2) return Fail(cmd + " needs list, set or remove", kUsage);
  const std::string& op = args[1];
  if (db.Open(plenor::DbPath()) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
  if (op == "list") {
    if (args.size() != 2) return Fail(cmd + " list takes no arguments", kUsage);
    if (node) {
      std::vector<plenor::Node> all;
      if (db.ListNodes(&all) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
      for (const auto& n : all) std::cout << plenor::MacText(n.mac.data()) << "\t" << n.name << "\n";
    } else {
      std::vector<plenor::Vendor> all;
      if (db.ListVendors(&all) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
      for (const auto& v : all) std::cout << plenor::MacText(v.prefix.data(), PL_VENDOR_PREFIX) << "\t" << v.text << "\n";
    }
    return kOk;
  }
  if (op != "set" && op != "remove") return Fail(cmd + " needs list, set or remove", kUsage);
  // The counts include the table name and the operation: "node set MAC NAME" is 4, "node remove
  // MAC" is 3. A name with blanks must therefore arrive quoted, as one argument.
  if (args.size() != (op == "set" ? 4u : 3u))
    return Fail(cmd + " " + op + (op == "set" ? " needs a MAC and a text" : " needs a MAC"), kUsage);
  // Sized for the longer of the two keys; for a vendor only the first three bytes are filled and
  // copied.
  BYTE key[MAC_SIZE] = {};
  if (!plenor::ParseMac(args[2], key, bytes)) return Fail("bad MAC '" + args[2] + "': " + what);
  int r;
  if (node) {
    plenor::Node n;
    std::memcpy(n.mac.data(), key, MAC_SIZE);
    if (op == "set") n.name = args[3];
    r = op == "set" ? db.SetNode(n) : db.RemoveNode(n.mac);
  } else {
    plenor::Vendor v;
    std::memcpy(v.prefix.data(), key, PL_VENDOR_PREFIX);
    if (op == "set") v.text = args[3];
    r = op == "set" ? db.SetVendor(v) : db.RemoveVendor(v.prefix);
  }
  // Answered here because ErrorText would speak of a device address.
  if (r == PL_RC_NOTFOUND) return Fail("no " + cmd + " " + args[2]);
  if (r != PL_OK) return Fail(ErrorText(r, ""));
  // Printed from the parsed bytes, not from the text the user typed.
  std::cout << (op == "set" ? "set " : "removed ") << cmd << " " << plenor::MacText(key, bytes) << "\n";
  return kOk;
}

// A number in decimal or 0x hex that fits `max`; false for anything else.
bool Number(const std::string& text, unsigned long max, unsigned long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 lets strtoul tell the notation by its prefix, so "0x1F" and "31" give the same value.
  // It sets errno on overflow but does not reset it on success, hence the zero assigned just
  // before.
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  // The end pointer catches trailing text, as in "12x", where it stops at the x. The minus needs
  // its own test because strtoul accepts it and wraps the value: with a 32-bit unsigned long, "-1"
  // would become 4294967295 and pass as flags.
  if (errno != 0 || *end != '\0' || text[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

// The digits are a minimum width without the 0x: 5 with four digits gives "0x0005", and a larger
// value simply takes more. The largest values passed here have 32 bits, ten characters with the
// prefix, which fit the buffer.
std::string Hex(unsigned long v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*lx", digits, v);
  return buf;
}

// "boardtype" and "board": the chassis tables of HUBKAV.
int Chassis(plenor::Db& db, const std::string& cmd, const std::vector<std::string>& args) {
  // The two tables have different keys: a board type is found by its number alone, a board by its
  // chassis text together with its key. This flag picks the argument layout, the checks and the
  // calls below.
  const bool types = cmd == "boardtype";
  if (args.size() < 2) return Fail(cmd + " needs list, set or remove", kUsage);
  const std::string& op = args[1];
  if (db.Open(plenor::DbPath()) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
  if (op == "list") {
    if (args.size() != 2) return Fail(cmd + " list takes no arguments", kUsage);
    if (types) {
      std::vector<plenor::BoardType> all;
      if (db.ListBoardTypes(&all) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
      for (const auto& t : all)
        std::cout << t.type << "\t" << t.name << "\t" << t.board_class << "\t" << Hex(t.flags, 2) << "\n";
    } else {
      std::vector<plenor::Board> all;
      if (db.ListBoards(&all) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
      for (const auto& b : all) std::cout << b.chassis << "\t" << Hex(b.key, 4) << "\t" << b.type << "\t" << b.name << "\n";
    }
    return kOk;
  }
  if (op != "set" && op != "remove") return Fail(cmd + " needs list, set or remove", kUsage);
  // Counted with the command and the operation, as args holds them. Both set forms come to 6 but
  // order their arguments differently; remove takes 3 for a board type and 4 for a board, whose
  // key has two parts.
  const std::size_t want = types ? (op == "set" ? 6u : 3u) : (op == "set" ? 6u : 4u);
  if (args.size() != want)
    return Fail(cmd + " " + op + " needs " +
                    (types ? (op == "set" ? "a type, a name, a class and flags" : "a type")
                           : (op == "set" ? "a chassis, a key, a type and a name" : "a chassis and a key")),
                kUsage);
  // Kept wide until Number has checked the range, because the casts to WORD and DWORD below would
  // cut a larger value silently: 0x1FFFF would become 0xFFFF.
  unsigned long type = 0, key = 0, cls = 0, flags = 0;
  int r;
  if (types) {
    if (!Number(args[2], 0xFF, &type)) return Fail("bad board type '" + args[2] + "': 0 to 255");
    if (op == "set") {
      if (!Number(args[4], 0xFFFF, &cls)) return Fail("bad class '" + args[4] + "': 0 to 65535");
      if (!Number(args[5], 0xFFFFFFFFul, &flags)) return Fail("bad flags '" + args[5] + "': a 32-bit number");
      r = db.SetBoardType({static_cast<WORD>(type), args[3], static_cast<WORD>(cls), static_cast<DWORD>(flags)});
    } else {
      r = db.RemoveBoardType(static_cast<WORD>(type));
    }
    if (r == PL_RC_NOTFOUND) return Fail("no board type " + args[2]);
  } else {
    if (!Number(args[3], 0xFFFF, &key)) return Fail("bad board type key '" + args[3] + "': 0 to 65535");
    if (op == "set") {
      if (!Number(args[4], 0xFF, &type)) return Fail("bad board type '" + args[4] + "': 0 to 255");
      // The values go in by position. Key and type are both WORDs side by side, so swapping them
      // would still compile and store a wrong board.
      r = db.SetBoard({args[2], static_cast<WORD>(key), static_cast<WORD>(type), args[5]});
    } else {
      r = db.RemoveBoard(args[2], static_cast<WORD>(key));
    }
    if (r == PL_RC_NOTFOUND) return Fail("no board " + args[2] + " " + args[3]);
  }
  // Has its own text because the limit of a chassis is not among those ErrorText lists.
  if (r == PL_RC_TOOLONG) return Fail("a name holds at most 40 characters, a chassis 1 to 200");
  if (r != PL_OK) return Fail(ErrorText(r, ""));
  std::cout << (op == "set" ? "set " : "removed ") << cmd << " " << args[2] << (types ? "" : " " + args[3]) << "\n";
  return kOk;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Usage();
    return kUsage;
  }
  const std::string& cmd = args[0];
  // Comes before every Open, those in Table and Chassis included.
  if (!win::EnsureSuiteDir()) return Fail("the suite directory " + win::SuiteDir() + " cannot be created");
  plenor::Db db;
  // Nothing is opened yet. The commands in this function call it once their arguments have passed,
  // while Table and Chassis get the closed database and open it themselves.
  auto open = [&] { return db.Open(plenor::DbPath()); };

  if (cmd == "list") {
    if (args.size() != 1) return Fail("list takes no arguments", kUsage);
    if (open() != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
    std::vector<plenor::Device> all;
    if (db.List(&all) != PL_OK) return Fail(ErrorText(PL_RC_DB, ""));
    for (const auto& d : all) PrintDevice(d, false);
    return kOk;
  }
  if (cmd == "node" || cmd == "vendor") return Table(db, cmd, args);
  if (cmd == "boardtype" || cmd == "board") return Chassis(db, cmd, args);
  if (cmd != "show" && cmd != "add" && cmd != "change" && cmd != "remove") {
    Usage();
    return kUsage;
  }
  if (args.size() < 2) return Fail(cmd + " needs an address", kUsage);
  NETADDR addr{};
  if (!bTextToAddr(&addr, args[1].c_str())) return Fail("bad address '" + args[1] + "'");
  Options o;
  if (auto err = ParseOptions(args, 2, &o)) return Fail(*err, kUsage);
  // The address in its normal written form, used in messages from here on instead of the user's
  // spelling.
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
    // Options are refused rather than ignored. A new field of Options has to be added to this
    // test, or remove would accept it without a word.
    if (o.name || o.timeout || o.type || o.poll || o.communities || o.mac || o.type_name || o.parent)
      return Fail("remove takes only an address", kUsage);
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
    // Checked before the communities are read, so the user is not asked for two secrets only to be
    // refused. The result of db.Add is still checked at the end.
    if (db.Get(addr, &existing) == PL_OK) return Fail(ErrorText(PL_RC_DUPLICATE, text));
    d.addr = addr;
    if (!ReadCommunities(&d)) return Fail("no communities on standard input");
  } else {
    // A change starts from the stored record and lays the given options over it, so whatever is
    // not named keeps its value. An add starts from the defaults of Device instead.
    const int r = db.Get(addr, &d);
    if (r != PL_OK) return Fail(ErrorText(r, text));
    // Without the flag standard input is not touched, so a plain change in a script does not wait
    // for input.
    if (o.communities && !ReadCommunities(&d)) return Fail("no communities on standard input");
  }
  if (o.name) d.name = *o.name;
  if (o.timeout) d.timeout_ms = *o.timeout;
  if (o.type) d.type = *o.type;
  if (o.poll) d.poll_seconds = *o.poll;
  if (o.mac) d.mac = *o.mac;
  if (o.type_name) d.type_name = *o.type_name;
  if (o.parent) d.parent = *o.parent;
  // These three tests name the one field that is too long; the text for PL_RC_TOOLONG can only
  // list all the limits.
  if (d.name.size() > PL_NAME_MAX) return Fail("the name holds at most 40 characters");
  if (d.read_community.size() > PL_COMMUNITY_MAX) return Fail("the read community holds at most 25 characters");
  if (d.write_community.size() > PL_COMMUNITY_MAX) return Fail("the write community holds at most 25 characters");
  DWORD key = 0;
  // On success key holds the key of the change record, which Announce then broadcasts.
  const int r = cmd == "add" ? db.Add(d, &key) : db.Change(d, &key);
  if (r != PL_OK) return Fail(ErrorText(r, text));
  Announce(cmd == "add" ? "added" : "changed", addr, key);
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // A suite directory that lacks a shipped settings file gets it first, as
  // the programs do (corvan.ini names the transport and the agent port).
  win::InstallDefaults(win::ShippedDir("etc"));
  // The program's own name is dropped, so args[0] is the command and args[1] the address or
  // operation.
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args);
}
