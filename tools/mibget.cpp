// mibget: reads MIB objects of one agent by name, through the suite's own
// SNMP access layer (MIB access libraries, request blocks, the translator
// and its UDP transport), and prints each value as its display text.
//
//   mibget [--community-stdin] [--timeout MS] ADDRESS OBJECT[.N]...
//
// A scalar is named alone ("sysName"); a column of a table with one integer
// index takes the row after a dot ("ifDescr.3"). Objects of the same row go
// out in one request. The read community is "public" unless
// --community-stdin reads it from the first line of standard input (it is
// never taken from the command line). The agent port and the transports
// come from corvan.ini [Velquist] in the suite directory, as for every
// program of the suite. Exit status: 0 when every object was answered,
// 1 when an agent answered with an error or not at all, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/corvan.h"
#include "include/mibdefs.h"
#include "include/varhop.h"
#include "include/varkel.h"
#include "platform/win/le.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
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

// The objects of one request: the names and the row they share (0 for
// scalars).
struct Group {
  std::vector<std::string> names;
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
      return Fail(error, "the SNMP translator did not start (see corvan.ini [Velquist])");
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

  // Asks for the objects of one row and prints what came back. False when
  // anything failed; the reason is printed.
  bool Get(const NETADDR& dest, const std::vector<std::string>& names, const BYTE* instrec, const std::string& suffix) {
    std::string list;
    for (const std::string& n : names) list += n + "\n";
    HGLOBAL req{};
    vLockMibAccess(access_, 0);
    int rc = iBuildMibRequest(access_, 0, list.c_str(), 0, static_cast<WORD>(names.size()), &req);
    vUnlockMibAccess(access_);
    if (rc != VK_OK) return Report(names, suffix, "cannot build the request (code " + std::to_string(rc) + ")");
    VHSTATUS st{};
    HGLOBAL desc = hBuildVarDesc(&st, req, -1, VH_GET, 0);
    HGLOBAL inst{};
    if (desc && instrec) iMakeInstance(req, -1, instrec, &inst);
    HGLOBAL block{};
    if (desc) block = hBuildXltrReq(&st, req, desc, inst, 0, reply_, 1, 1, 0, &dest, community_, timeout_);
    if (desc && !block) vFreeMem(desc, __FILE__, __LINE__);
    if (inst) vFreeMem(inst, __FILE__, __LINE__);
    vFreeMibRequest(req);
    if (!block) return Report(names, suffix, "cannot build the request block (code " + std::to_string(st.iCode) + ")");
    {
      win::GlobalLockGuard g(block);
      le::put(g.data(), xltrreq::wTag, ++tag_);
    }
    g_reply = HGLOBAL{};
    if (iXltrSubmit(block) != 0) {
      vFreeXltrReq(block);
      return Report(names, suffix, "the translator refused the request");
    }
    // The translator answers every request: a reply, an error or a time-out.
    win::PumpUntil([] { return static_cast<bool>(g_reply); }, timeout_ + 5000);
    if (!g_reply) return Report(names, suffix, "no reply from the translator");
    HGLOBAL reply = g_reply;
    const bool ok = Print(reply, names, suffix);
    vFreeXltrReq(reply);
    return ok;
  }

 private:
  static bool Fail(std::string* error, const char* what) {
    *error = what;
    return false;
  }
  static bool Report(const std::vector<std::string>& names, const std::string& suffix, const std::string& why) {
    for (const std::string& n : names) std::cout << n << suffix << ": " << why << "\n";
    return false;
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

  static bool Print(HGLOBAL reply, const std::vector<std::string>& names, const std::string& suffix) {
    win::GlobalLockGuard b(reply);
    const BYTE status = b.data()[xltrreq::bStatus.offset];
    if (status != 0) return Report(names, suffix, Why(status, b.data()[xltrreq::bErrIndex.offset]));
    win::GlobalLockGuard d(HGLOBAL{le::rd16(b.data(), xltrreq::hVarDesc.offset)});
    WORD index = 0, len = 0;
    const BYTE* value = nullptr;
    BYTE type = 0;
    char name[VH_NAME_SIZE];
    while (iNextVarBind(b.data(), d.data(), &index, &value, &type, &len, name, nullptr) == VH_OK) {
      const BYTE* info = nullptr;
      if (iGetObjectInfo(d.data(), static_cast<WORD>(index - 1), &info) != VH_OK) break;
      char* text = lpAllocValueText(info, type, len, value, 0);
      if (!text) break;
      vValueToText(info, type, len, value, 0, text);
      std::cout << name << suffix << " = " << text << "\n";
      vFreeValueText(text);
    }
    return true;
  }

  HWND reply_{};
  DWORD access_ = 0;
  const char* community_ = "public";
  WORD timeout_ = 2000;
  WORD tag_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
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
  // Objects grouped by row, in the order first named.
  bool ok = true;
  std::vector<long> rows;
  std::map<long, std::vector<std::string>> groups;
  for (int a = i + 1; a < argc; ++a) {
    std::string name;
    long row = 0;
    if (!ParseObject(argv[a], &name, &row)) {
      std::fprintf(stderr, "mibget: \"%s\" is not OBJECT or OBJECT.N\n", argv[a]);
      return 2;
    }
    const mib::Object* obj = mib::Definitions().Find(name);
    if (!obj || !obj->HasValue()) {
      std::cout << argv[a] << ": not a MIB object with a value\n";
      ok = false;
      continue;
    }
    if (!groups.count(row)) rows.push_back(row);
    groups[row].push_back(name);
  }

  Session session;
  if (!session.Open(community.c_str(), static_cast<WORD>(timeout), &error)) {
    std::fprintf(stderr, "mibget: %s\n", error.c_str());
    return 1;
  }
  for (long row : rows) {
    BYTE rec[mib::kInstRecSize] = {};
    std::string suffix;
    if (row != 0) {
      const mib::Object* obj = mib::Definitions().Find(groups[row].front());
      std::string why;
      if (!RowInstance(*obj, row, rec, &why)) {
        std::cout << groups[row].front() << "." << row << ": " << why << "\n";
        ok = false;
        continue;
      }
      suffix = "." + std::to_string(row);
    }
    ok = session.Get(dest, groups[row], row ? rec : nullptr, suffix) && ok;
  }
  return ok ? 0 : 1;
}
