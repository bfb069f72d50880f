// KELPIE.DLL: agent profile lookups over a UDP socket of their own. Each
// lookup sends a GetRequest for sysObjectID.0 and sysDescr.0, reads answers
// without blocking whenever it is polled, resends every kRetryMs while the
// agent is silent, and maps the answer to a profile. See include/kelpie.h.
#include "include/kelpie.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "include/corvan.h"
#include "include/varkel.h"
#include "platform/win/host.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"
#include "platform/snmpv1/pdu.h"

namespace {

const snmp::Oid kSysObjectId0{1, 3, 6, 1, 2, 1, 1, 2, 0};
const snmp::Oid kSysDescr0{1, 3, 6, 1, 2, 1, 1, 1, 0};
const std::uint32_t kMib2Prefix[] = {1, 3, 6, 1};

struct Lookup {
  int fd = -1;
  NETADDR addr{};
  BYTE qualifier[AGENTQUAL_SIZE]{};
  std::string community;
  std::uint32_t request_id = 0;
  std::uint64_t last_send = 0;
};

std::map<int, Lookup>& Lookups() {
  static std::map<int, Lookup> m;
  return m;
}
int g_next_lookup = 1;

void Debug(const std::string& s) { OutputDebugString(("KELPIE: " + s + "\n").c_str()); }

int AgentPort() {
  const int v = static_cast<int>(GetPrivateProfileInt("Velquist", "AgentPort", 161, "corvan.ini"));
  return v >= 1 && v <= 65535 ? v : 161;
}

bool Send(Lookup& l) {
  snmp::MessageBuilder b;
  if (b.Start(snmp::PduType::GetRequest, l.community, l.request_id, 2) != snmp::Err::Ok) return false;
  b.AddNull(kSysObjectId0);
  b.AddNull(kSysDescr0);
  const auto bytes = b.Encode();
  l.last_send = win::Now();
  return ::send(l.fd, bytes.data(), bytes.size(), MSG_DONTWAIT) == static_cast<ssize_t>(bytes.size());
}

void End(int id) {
  auto it = Lookups().find(id);
  if (it == Lookups().end()) return;
  if (it->second.fd >= 0) ::close(it->second.fd);
  Lookups().erase(it);
}

// The profile of an agent the table cannot place: "DEFAULT" by type name,
// else the profile every MIB-II agent matches.
const varkel::ProfileDef* DefaultProfile(const varkel::ProfileTable& t) {
  for (const auto& p : t.profiles()) {
    if (p.type_name.size() != 7) continue;
    bool same = true;
    for (std::size_t i = 0; i < 7; ++i)
      if (std::toupper(static_cast<unsigned char>(p.type_name[i])) != "DEFAULT"[i]) same = false;
    if (same) return &p;
  }
  return t.MatchObjectId(kMib2Prefix);
}

HGLOBAL ResultFor(const Lookup& l, const varkel::ProfileDef& p, std::span<const std::uint32_t> sys_oid) {
  using namespace profileresult;
  HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(kRecordsAt + kRecordSize), __FILE__, __LINE__);
  if (!h) return h;
  BYTE* b = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  if (!b) {
    vFreeMem(h, __FILE__, __LINE__);
    return HGLOBAL{};
  }
  le::put(b, wCount, 1);
  BYTE* r = b + kRecordsAt;
  le::put(r, dwProfileId1, p.id);
  le::put(r, dwProfileId2, p.id);
  le::put(r, dwAgentId, p.id);
  corvan::WriteAddr(r, addr.offset, l.addr);
  std::memcpy(r + qualifier.offset, l.qualifier, AGENTQUAL_SIZE);
  le::put_text(r, szTypeName, p.type_name);
  le::put_text(r, szSysObjectId, snmp::OidToText(sys_oid));
  vUnlockMem(h, __FILE__, __LINE__);
  return h;
}

// Reads what has arrived. 1 with *result set when the agent answered; 0
// when nothing usable came; a KP_ code when the lookup failed.
int ReadAnswers(Lookup& l, HGLOBAL* result) {
  BYTE buf[4096];
  for (;;) {
    const ssize_t n = ::recv(l.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0) return 0;  // nothing more (or a refused port: keep trying until the caller gives up)
    snmp::Message m;
    if (m.Decode({buf, static_cast<std::size_t>(n)}) != snmp::Err::Ok) continue;
    if (m.type != snmp::PduType::GetResponse || m.request_id != l.request_id) continue;
    if (m.community_text() != l.community) continue;
    const varkel::ProfileTable& table = varkel::AgentProfiles();
    const varkel::ProfileDef* p = nullptr;
    std::span<const std::uint32_t> sys_oid;
    if (m.error_status == 0 && !m.bindings().empty() && m.bindings()[0].value.tag == snmp::tag::kOid) {
      sys_oid = m.bindings()[0].value.oid;
      p = table.MatchObjectId(sys_oid);
    }
    if (!p) p = DefaultProfile(table);
    if (!p) {
      Debug("no profile for the agent and no DEFAULT profile: " + varkel::ProfileError());
      return KP_FAILED;
    }
    *result = ResultFor(l, *p, sys_oid);
    return *result ? 1 : KP_FAILED;
  }
}

int RequestProfileInfo(const char* client, HGLOBAL request) {
  (void)client;
  win::GlobalLockGuard g(request);
  if (!g || g.size() < profilereq::kSize) return KP_BADARG;
  Lookup l;
  l.addr = corvan::ReadAddr(g.data(), profilereq::addr.offset);
  std::memcpy(l.qualifier, g.data() + profilereq::qualifier.offset, AGENTQUAL_SIZE);
  l.community = std::string(le::get_text(g.data(), profilereq::szCommunity));
  if (iGetAddrType(&l.addr) != NETADDR_IP) return KP_BADARG;
  l.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (l.fd < 0) return KP_FAILED;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  std::memcpy(&to.sin_addr.s_addr, l.addr.bytes + 1, 4);
  to.sin_port = htons(static_cast<std::uint16_t>(AgentPort()));
  if (::connect(l.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(l.fd);
    return KP_FAILED;
  }
  l.request_id = dwNextRequestId();
  if (g_next_lookup <= 0) g_next_lookup = 1;
  const int id = g_next_lookup++;
  auto [it, _] = Lookups().emplace(id, l);
  Send(it->second);
  return id;
}

int GetProfileInfo(int lookup, HGLOBAL* result) {
  if (!result) return KP_BADARG;
  *result = HGLOBAL{};
  auto it = Lookups().find(lookup);
  if (it == Lookups().end()) return KP_FAILED;
  Lookup& l = it->second;
  // On the real clock give the agent a moment, so a caller polling in a loop
  // does not spin; the manual clock never waits.
  if (!win::ManualClock()) {
    pollfd p{l.fd, POLLIN, 0};
    ::poll(&p, 1, 5);
  }
  const int r = ReadAnswers(l, result);
  if (r != 0) {
    End(lookup);
    return r == 1 ? 0 : r;
  }
  if (win::Now() - l.last_send >= static_cast<std::uint64_t>(kelpie::kRetryMs)) Send(l);
  return KP_PENDING;
}

}  // namespace

int iRequestProfileInfo(const char* client, HGLOBAL request) { return RequestProfileInfo(client, request); }
int iGetProfileInfo(int lookup, HGLOBAL* result) { return GetProfileInfo(lookup, result); }
void vCancelProfileInfo(int lookup) { End(lookup); }

namespace kelpie {

void RegisterKelpieModule() {
  using win::Export;
  win::RegisterModule(kKelpieModule, {
                                         Export("iRequestProfileInfo", iRequestProfileInfo),
                                         Export("iGetProfileInfo", iGetProfileInfo),
                                         Export("vCancelProfileInfo", vCancelProfileInfo),
                                     });
}

int OpenLookups() { return static_cast<int>(Lookups().size()); }

}  // namespace kelpie
