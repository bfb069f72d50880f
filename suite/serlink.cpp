// "SERLINK.DLL", the serial-link transport to agents reached out of band.
//
// There is no serial link to agents here. bIsOutOfBand answers nonzero only
// for a destination that corvan.ini [Velquist] "OutOfBand" names (a
// comma-separated list of address texts, empty by default), so by default
// every destination is reached over the network. A request for a named
// destination is refused by async_writeto (the translator reports the send
// as refused). The translator asks for every request, so the list is kept:
// corvan.ini is looked at again when the suite directory is another one, at
// most once a second otherwise, and at once after SerLinkSettingsChanged.
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <string_view>
#include <vector>

#include "include/transport.h"
#include "platform/win/host.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "platform/win/profile.h"

namespace {

constexpr long kRecheckMs = 1000;

struct OutOfBandList {
  bool loaded = false;
  std::string path;
  struct stat st {};
  long checked_ms = 0;  // the coarse monotonic clock at the last look
  std::vector<NETADDR> addrs;
};

long CoarseMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

OutOfBandList& list() {
  static OutOfBandList l;
  return l;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The current list: read again when corvan.ini is another file than last time.
const std::vector<NETADDR>& Current() {
  OutOfBandList& l = list();
  const std::string path = win::SuiteDir() + "corvan.ini";
  const long now = CoarseMs();
  if (l.loaded && path == l.path && now - l.checked_ms < kRecheckMs && now >= l.checked_ms) return l.addrs;
  l.checked_ms = now;
  struct stat st {};
  const bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
  if (l.loaded && path == l.path && (exists ? SameFile(st, l.st) : l.st.st_ino == 0)) return l.addrs;
  l.loaded = true;
  l.path = path;
  struct stat none {};
  l.st = exists ? st : none;
  l.addrs.clear();
  if (!exists) return l.addrs;
  char value[1024];
  GetPrivateProfileString("Velquist", "OutOfBand", "", value, sizeof value, path.c_str());
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string word(Trim(rest.substr(0, comma)));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (word.empty()) continue;
    NETADDR a{};
    if (bTextToAddr(&a, word.c_str()))
      l.addrs.push_back(a);
    else
      OutputDebugString(("SERLINK: OutOfBand: not an address: " + word + "\n").c_str());
  }
  return l.addrs;
}

BOOL IsOutOfBand(const NETADDR* dest) {
  if (!dest || bIsAddrEmpty(dest)) return FALSE;
  for (const NETADDR& a : Current())
    if (bIsAddrEqual(&a, dest)) return TRUE;
  return FALSE;
}

int AsyncWriteTo(HWND, DWORD, const BYTE*, int) {
  OutputDebugString("SERLINK: no serial link to agents on this system; not sent\n");
  return -1;
}

void CancelAsyncSendReq(HWND, DWORD) {}

}  // namespace

namespace suite {

void SerLinkSettingsChanged() { list().loaded = false; }

void RegisterSerLinkModule() {
  using win::Export;
  win::RegisterModule(transport::kSerLink, {
                                               Export("bIsOutOfBand", static_cast<IsOutOfBandFn*>(IsOutOfBand)),
                                               Export("async_writeto", static_cast<AsyncWriteToFn*>(AsyncWriteTo)),
                                               Export("vCancelAsyncSendReq",
                                                      static_cast<CancelSendFn*>(CancelAsyncSendReq)),
                                           });
}

}  // namespace suite
