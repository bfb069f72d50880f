// matrixctl: switches the RMON matrix collection of an agent on or off, the
// tool that korvel's MATRIXCTLON and MATRIXCTLOFF templates start. It sets
// the agent's matrix control entry through the suite's own SNMP access
// layer (MIB access libraries, request blocks, the translator and its UDP
// transport): matrixControlDataSource to the interface's ifIndex and
// matrixControlStatus to valid(1), or with -S to invalid(4).
//
//   matrixctl -n ADDRESS [-t TIMEOUT] [-s DATASOURCE] -I INDEX [-S]
//
// Options are written as one word with their value (-n127.0.0.21) or as two
// words (-n 127.0.0.21). TIMEOUT is in milliseconds (as the device database
// keeps it; 0 or none: 3000). The write community comes from the
// environment (CORVAN_WRITE_COMMUNITY, as korvel passes it), else from the
// device database, else the suite's default; it is never taken from the
// command line. Without -s, or with -s0 (the agent selection gives 0 when
// it knows no data source), the entry keeps the data source the agent has
// and only the status is set. Exit status: 0
// when the agent took the values, 1 when it refused them or did not
// answer, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "include/builtins.h"
#include "include/corvan.h"
#include "include/mibdefs.h"
#include "include/plenor.h"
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
  std::fputs("usage: matrixctl -n ADDRESS [-t TIMEOUT] [-s DATASOURCE] -I INDEX [-S]\n", stderr);
  return 2;
}

bool Number(const std::string& text, long low, long high, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A suite directory that lacks a shipped settings file gets it first, as
  // the programs do (corvan.ini names the transport and the agent port).
  win::InstallDefaults(win::ShippedDir("etc"));
  std::string address, timeoutText, sourceText, indexText;
  bool off = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() < 2 || a[0] != '-') return Usage();
    const char opt = a[1];
    if (opt == 'S' && a.size() == 2) {
      off = true;
      continue;
    }
    std::string value = a.substr(2);
    if (value.empty()) {
      if (i + 1 >= argc) return Usage();
      value = argv[++i];
    }
    switch (opt) {
      case 'n': address = value; break;
      case 't': timeoutText = value; break;
      case 's': sourceText = value; break;
      case 'I': indexText = value; break;
      default: return Usage();
    }
  }
  NETADDR dest{};
  long index = 0, source = 0, timeout = 0;
  if (address.empty() || !bTextToAddr(&dest, address.c_str())) {
    std::fprintf(stderr, "matrixctl: \"%s\" is not an address\n", address.c_str());
    return 2;
  }
  if (!Number(indexText, 1, 65535, &index)) {
    std::fprintf(stderr, "matrixctl: -I needs a control index from 1 to 65535\n");
    return 2;
  }
  if (!sourceText.empty() && !Number(sourceText, 0, 65535, &source)) {
    std::fprintf(stderr, "matrixctl: -s needs an interface number from 0 to 65535\n");
    return 2;
  }
  if (!timeoutText.empty() && !Number(timeoutText, 0, 60000, &timeout)) {
    std::fprintf(stderr, "matrixctl: -t needs milliseconds from 0 to 60000\n");
    return 2;
  }
  if (timeout == 0) timeout = 3000;

  suite::RegisterBuiltinModules();
  std::string error;
  if (mib::LoadShippedDefinitions(&error) != mib::kOk) {
    std::fprintf(stderr, "matrixctl: %s\n", error.c_str());
    return 1;
  }
  std::string community;
  if (const char* env = std::getenv("CORVAN_WRITE_COMMUNITY"); env && *env) {
    community = env;
  } else {
    char c[PL_COMMUNITY_SIZE] = {};
    if (iGetCommunity(&dest, PL_WRITE, c, nullptr) != PL_OK || !c[0]) bGetDefaultCommunity(PL_WRITE, c, sizeof c);
    community = c;
  }

  WNDCLASS wc{};
  wc.lpfnWndProc = ReplyProc;
  wc.lpszClassName = "MatrixCtlReply";
  RegisterClass(&wc);
  const HWND reply = CreateWindow("MatrixCtlReply", "matrixctl", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  HWND xltr;
  if (!reply || iXltrInit(HINSTANCE{}, reply, "MatrixCtlXltr", nullptr, 0, 0, &xltr, HGLOBAL{}) != 0) {
    std::fputs("matrixctl: the SNMP translator did not start (see corvan.ini [Velquist])\n", stderr);
    return 1;
  }
  const DWORD access = dwOpenMibAccess();
  std::vector<std::string> names;
  std::vector<std::string> values;
  if (source != 0) {
    names.push_back("matrixControlDataSource");
    values.push_back("1.3.6.1.2.1.2.2.1.1." + std::to_string(source));
  }
  names.push_back("matrixControlStatus");
  values.push_back(off ? "4" : "1");
  std::string list;
  for (const std::string& n : names) list += n + "\n";
  int result = 1;
  HGLOBAL req{};
  vLockMibAccess(access, 0);
  int rc = access ? iBuildMibRequest(access, 0, list.c_str(), 0, static_cast<WORD>(names.size()), &req) : -1;
  vUnlockMibAccess(access);
  HGLOBAL block{};
  if (rc == VK_OK) {
    VHSTATUS st{};
    const HGLOBAL desc = hBuildVarDesc(&st, req, -1, VH_SET, 0);
    BYTE rec[mib::kInstRecSize] = {};
    le::wrn(rec, 0, 4, static_cast<DWORD>(index));
    HGLOBAL inst{};
    if (desc) iMakeInstance(req, -1, rec, &inst);
    if (desc) block = hBuildXltrReq(&st, req, desc, inst, 0, reply, 1, 1, 0, &dest, community.c_str(),
                                    static_cast<WORD>(timeout));
    if (desc && !block) vFreeMem(desc, __FILE__, __LINE__);
    if (inst) vFreeMem(inst, __FILE__, __LINE__);
    vFreeMibRequest(req);
  }
  for (WORD k = 0; block && k < values.size(); ++k) {
    DWORD out = 0;
    if (iSetValueText(block, k, values[k].c_str(), static_cast<WORD>(values[k].size()), &out) != VH_OK) {
      vFreeXltrReq(block);
      block = HGLOBAL{};
    }
  }
  if (!block) {
    std::fputs("matrixctl: cannot build the request\n", stderr);
  } else if (iXltrSubmit(block) != 0) {
    vFreeXltrReq(block);
    std::fputs("matrixctl: the translator refused the request\n", stderr);
  } else {
    win::PumpUntil([] { return static_cast<bool>(g_reply); }, static_cast<int>(timeout) * 2 + 5000);
    if (!g_reply) {
      std::fputs("matrixctl: no reply from the translator\n", stderr);
    } else {
      win::GlobalLockGuard b(g_reply);
      const BYTE status = b.data()[xltrreq::bStatus.offset];
      if (status == 0) {
        result = 0;
      } else {
        std::fprintf(stderr, "matrixctl: %s did not take the values: %s (status %d)\n", address.c_str(),
                     xltrstatus::Reason(status), status);
      }
    }
    if (g_reply) vFreeXltrReq(g_reply);
  }
  if (access) vCloseMibAccess(access);
  iXltrDestroy();
  DestroyWindow(reply);
  win::PumpMessages();
  return result;
}
