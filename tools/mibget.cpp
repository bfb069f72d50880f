// mibget: reads MIB objects of one agent by name, through the suite's own
// SNMP access layer (MIB access libraries, request blocks, the translator
// and its UDP transport), and prints each value as its display text.
//
//   mibget [--community-stdin] [--timeout MS] ADDRESS OBJECT[.N]...
//
// A scalar is named alone ("sysName"); a column of a table with one integer
// index takes the row after a dot ("ifDescr.3"). The objects go out in as
// few requests as the agent takes: all in one (each at its own instance, up
// to the 80 objects a request holds), halved again and again while the
// agent answers tooBig; an object the agent has not (noSuchName) is told
// and the others are asked again without it. Each object's line comes out
// in the order named. The read community is "public" unless
// --community-stdin reads it from the first line of standard input (it is
// never taken from the command line). The agent port and the transports
// come from corvan.ini [Velquist] in the suite directory, as for every
// program of the suite. Exit status: 0 when every object was answered,
// 1 when an agent answered with an error or not at all, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/corvan.h"
#include "include/mibdefs.h"
#include "include/rondel.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "platform/win/le.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/paths.h"
#include "platform/win/window.h"
#include "snmp/xltr.h"
#include "snmp/xltrreq.h"

namespace {

HGLOBAL g_reply;

LRESULT ReplyProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_XLTR_REPLY) {
    g_reply = HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))};
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

int Usage() {
  std::fputs("usage: mibget [--community-stdin] [--timeout MS] ADDRESS OBJECT[.N]...\n", stderr);
  return 2;
}

// One object named on the command line: its name, its row (0 for a
// scalar), the instance record of that row, and the line it printed.
struct Wanted {
  std::string arg;
  std::string name;
  long row = 0;
  BYTE rec[mib::kInstRecSize] = {};
  std::string line;
  bool answered = false;
};

// Splits "ifDescr.3" into the name and the row; a scalar has row 0.
bool ParseObject(const std::string& arg, std::string* name, long* row) {
  const std::size_t dot = arg.find('.');
  *name = arg.substr(0, dot);
  *row = 0;
  if (dot == std::string::npos) return !name->empty();
  char* end = nullptr;
  *row = std::strtol(arg.c_str() + dot + 1, &end, 10);
  return !name->empty() && *end == '\0' && *row > 0;
}

// The instance record of one row of a table indexed by one integer.
bool RowInstance(const mib::Object& column, long row, BYTE (&rec)[mib::kInstRecSize], std::string* why) {
  if (!column.table || column.table->indexes.size() != 1) {
    *why = "is not a column of a table with one index";
    return false;
  }
  const mib::IndexPart& part = column.table->indexes[0];
  const mib::Field f = part.object->index;
  if (f.size != 1 && f.size != 2 && f.size != 4) {
    *why = "has an index that is not an integer";
    return false;
  }
  le::wrn(rec, part.offset, f.size, static_cast<DWORD>(row));
  return true;
}

class Session {
 public:
  bool Open(const char* community, WORD timeout, std::string* error) {
    community_ = community;
    timeout_ = timeout;
    WNDCLASS wc{};
    wc.lpfnWndProc = ReplyProc;
    wc.lpszClassName = "MibGetReply";
    if (!RegisterClass(&wc)) return Fail(error, "cannot register the reply window class");
    reply_ = CreateWindow("MibGetReply", "mibget", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    HWND xltr;
    if (!reply_ || iXltrInit(HINSTANCE{}, reply_, "MibGetXltr", nullptr, 0, 0, &xltr, HGLOBAL{}) != 0) {
      const std::string templates = TemplateFault();
      return Fail(error, templates.empty() ? "the SNMP translator did not start (see corvan.ini [Velquist])"
                                           : "the SNMP translator did not start: " + templates);
    }
    access_ = dwOpenMibAccess();
    return access_ != 0 || Fail(error, "no MIB access");
  }
  ~Session() {
    if (access_) vCloseMibAccess(access_);
    iXltrDestroy();
    if (reply_) DestroyWindow(reply_);
    win::PumpMessages();
  }

  // Asks for the objects, each at its own instance, and puts each one's
  // line into it: as one request, split while the agent answers tooBig,
  // asked again without an object the agent has not.
  void Get(const NETADDR& dest, std::vector<Wanted*> objects) {
    while (!objects.empty()) {
      BYTE status = 0, index = 0;
      if (Ask(dest, objects, &status, &index)) return;
      if (status == xltrstatus::kTooBig && objects.size() > 1) {
        const auto half = objects.begin() + static_cast<std::ptrdiff_t>(objects.size() / 2);
        Get(dest, std::vector<Wanted*>(objects.begin(), half));
        Get(dest, std::vector<Wanted*>(half, objects.end()));
        return;
      }
      if (status == xltrstatus::kNoSuchName && index >= 1 && index <= objects.size()) {
        Wanted* missing = objects[index - 1u];
        missing->line = missing->arg + ": " + Why(status, index);
        objects.erase(objects.begin() + (index - 1));
        continue;
      }
      return;
    }
  }

 private:
  static bool Fail(std::string* error, const std::string& what) {
    *error = what;
    return false;
  }
  // What is wrong with the service template file the translator reads,
  // naming it; empty when it is sound (or missing: no templates is no
  // fault of its own).
  static std::string TemplateFault() {
    const std::optional<std::string> path = win::ResolveFile(rondel::kFileName);
    if (!path) return {};
    std::string text, why;
    bool missing = false;
    if (!win::ReadWholeFile(*path, text, &missing))
      return missing ? std::string() : "the service template file " + *path + " cannot be read";
    rondel::TemplateSet set;
    if (!rondel::Parse(text, &set, &why)) return "the service template file " + *path + " is refused: " + why;
    return {};
  }
  static void Report(const std::vector<Wanted*>& objects, const std::string& why) {
    for (Wanted* w : objects) w->line = w->arg + ": " + why;
  }

  // One request of the objects. True when it was answered (the lines are
  // filled); else false with the reply's status and error index (both 0
  // when there was no reply; the lines then say why).
  bool Ask(const NETADDR& dest, const std::vector<Wanted*>& objects, BYTE* status, BYTE* index) {
    std::string list;
    for (const Wanted* w : objects) list += w->name + "\n";
    HGLOBAL req{};
    vLockMibAccess(access_, 0);
    int rc = iBuildMibRequest(access_, 0, list.c_str(), 0, static_cast<WORD>(objects.size()), &req);
    vUnlockMibAccess(access_);
    if (rc != VK_OK) {
      Report(objects, "cannot build the request (code " + std::to_string(rc) + ")");
      return false;
    }
    VHSTATUS st{};
    HGLOBAL desc = hBuildVarDescEach(&st, req);
    HGLOBAL block{};
    if (desc) block = hBuildXltrReq(&st, req, desc, HGLOBAL{}, 0, reply_, 1, 1, 0, &dest, community_, timeout_);
    if (desc && !block) vFreeMem(desc, __FILE__, __LINE__);
    vFreeMibRequest(req);
    for (std::size_t k = 0; block && k < objects.size(); ++k)
      if (objects[k]->row) iSetObjectInstance(block, static_cast<WORD>(k), objects[k]->rec);
    if (!block) {
      Report(objects, "cannot build the request block (code " + std::to_string(st.iCode) + ")");
      return false;
    }
    {
      win::GlobalLockGuard g(block);
      le::put(g.data(), xltrreq::wTag, ++tag_);
    }
    g_reply = HGLOBAL{};
    if (iXltrSubmit(block) != 0) {
      vFreeXltrReq(block);
      Report(objects, "the translator refused the request");
      return false;
    }
    // The translator answers every request: a reply, an error or a time-out.
    win::PumpUntil([] { return static_cast<bool>(g_reply); }, timeout_ + 5000);
    if (!g_reply) {
      Report(objects, "no reply from the translator");
      return false;
    }
    const HGLOBAL reply = g_reply;
    bool answered = false;
    {
      win::GlobalLockGuard b(reply);
      *status = b.data()[xltrreq::bStatus.offset];
      *index = b.data()[xltrreq::bErrIndex.offset];
      if (*status != 0) {
        Report(objects, Why(*status, *index));
      } else {
        answered = true;
        Print(b.data(), objects);
      }
    }
    vFreeXltrReq(reply);
    return answered;
  }

  // What a reply's status says: the agent's own error, no answer, or the
  // translator's reason for refusing the answer (or the request), as a word
  // with the status number behind it.
  static std::string Why(BYTE status, BYTE err_index) {
    const std::string word = xltrstatus::Reason(status);
    const std::string number = "status " + std::to_string(status);
    if (status == xltrstatus::kNoSuchName)
      return "the agent has no such object (noSuchName, " + number + ", error index " + std::to_string(err_index) + ")";
    if (status > xltrstatus::kAgentError && status <= xltrstatus::kGenErr)
      return "the agent answered " + word + " (" + number + ", error index " + std::to_string(err_index) + ")";
    if (status == xltrstatus::kNoResponse) return "no answer from the agent (" + word + ", " + number + ")";
    return "the translator refused it: " + word + " (" + number + ")";
  }

  static void Print(const BYTE* block, const std::vector<Wanted*>& objects) {
    win::GlobalLockGuard d(HGLOBAL{le::rd16(block, xltrreq::hVarDesc.offset)});
    WORD index = 0, len = 0;
    const BYTE* value = nullptr;
    BYTE type = 0;
    char name[VH_NAME_SIZE];
    while (iNextVarBind(block, d.data(), &index, &value, &type, &len, name, nullptr) == VH_OK) {
      const BYTE* info = nullptr;
      if (index == 0 || index > objects.size() || iGetObjectInfo(d.data(), static_cast<WORD>(index - 1), &info) != VH_OK)
        break;
      char* text = lpAllocValueText(info, type, len, value, 0);
      if (!text) break;
      vValueToText(info, type, len, value, 0, text);
      Wanted* w = objects[index - 1u];
      w->line = w->arg + " = " + text;
      w->answered = true;
      vFreeValueText(text);
    }
  }

  HWND reply_{};
  DWORD access_ = 0;
  const char* community_ = "public";
  WORD timeout_ = 2000;
  WORD tag_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  // A suite directory that lacks a shipped settings file gets it first, as
  // the programs do (corvan.ini names the transport and the agent port).
  win::InstallDefaults(win::ShippedDir("etc"));
  int i = 1;
  bool communityStdin = false;
  long timeout = 2000;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string opt = argv[i];
    if (opt == "--community-stdin") {
      communityStdin = true;
    } else if (opt == "--timeout" && i + 1 < argc) {
      timeout = std::strtol(argv[++i], nullptr, 10);
      if (timeout <= 0 || timeout > 60000) return Usage();
    } else {
      return Usage();
    }
  }
  if (argc - i < 2) return Usage();
  NETADDR dest{};
  if (!bTextToAddr(&dest, argv[i])) {
    std::fprintf(stderr, "mibget: \"%s\" is not an address\n", argv[i]);
    return 2;
  }
  std::string community = "public";
  if (communityStdin && !std::getline(std::cin, community)) {
    std::fputs("mibget: no community on standard input\n", stderr);
    return 2;
  }

  suite::RegisterBuiltinModules();
  std::string error;
  if (mib::LoadShippedDefinitions(&error) != mib::kOk) {
    std::fprintf(stderr, "mibget: %s\n", error.c_str());
    return 1;
  }
  // The objects in the order named; one that cannot be asked is told at
  // once.
  bool ok = true;
  std::vector<Wanted> wanted(static_cast<std::size_t>(argc - i - 1));
  std::vector<Wanted*> asked;
  for (int a = i + 1; a < argc; ++a) {
    Wanted& w = wanted[static_cast<std::size_t>(a - i - 1)];
    w.arg = argv[a];
    if (!ParseObject(argv[a], &w.name, &w.row)) {
      std::fprintf(stderr, "mibget: \"%s\" is not OBJECT or OBJECT.N\n", argv[a]);
      return 2;
    }
    const mib::Object* obj = mib::Definitions().Find(w.name);
    std::string why;
    if (!obj || !obj->HasValue())
      w.line = w.arg + ": not a MIB object with a value";
    else if (w.row != 0 && !RowInstance(*obj, w.row, w.rec, &why))
      w.line = w.name + "." + std::to_string(w.row) + ": " + why;
    else
      asked.push_back(&w);
  }

  Session session;
  if (!asked.empty() && !session.Open(community.c_str(), static_cast<WORD>(timeout), &error)) {
    std::fprintf(stderr, "mibget: %s\n", error.c_str());
    return 1;
  }
  for (std::size_t at = 0; at < asked.size(); at += VK_MAX_OBJECTS) {
    const auto from = asked.begin() + static_cast<std::ptrdiff_t>(at);
    session.Get(dest, std::vector<Wanted*>(from, asked.size() - at > VK_MAX_OBJECTS ? from + VK_MAX_OBJECTS : asked.end()));
  }
  for (const Wanted& w : wanted) {
    std::cout << w.line << "\n";
    ok = ok && w.answered;
  }
  return ok ? 0 : 1;
}
