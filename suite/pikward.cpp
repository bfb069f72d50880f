// PIKWARD: agent selection over the suite's SNMP client. See
// include/pikward.h.
#include "include/pikward.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "include/varkel.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

constexpr int kLimitMs = 61000;
// Used when a device has no stored time-out, and as the ceiling for a stored one: 8000 is cut to
// 5000, 2000 is kept.
constexpr int kStepMs = 5000;
// Ends in the instance 0, since it is asked with a plain Get.
const std::vector<std::uint32_t> kSysObjectId0{1, 3, 6, 1, 2, 1, 1, 2, 0};
// The bare column without an instance, so that GetNext answers with its first row.
const std::vector<std::uint32_t> kMatrixDataSource{1, 3, 6, 1, 2, 1, 16, 6, 1, 1, 2};

// Runs the loop for the client until the request ends: its socket and its
// own timer messages only, at most kLimitMs of loop time and of real time.
std::optional<snmpcli::Result> Wait(snmpcli::Handle h, std::optional<snmpcli::Result>& out) {
  const DWORD start = GetTickCount();
  const auto real = std::chrono::steady_clock::now();
  while (!out && h) {
    // The unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 32.
    if (static_cast<DWORD>(GetTickCount() - start) >= static_cast<DWORD>(kLimitMs) ||
        std::chrono::steady_clock::now() - real >= std::chrono::milliseconds(kLimitMs)) {
      // Ask's callback writes to a local of Ask, so the request must not outlive this call.
      snmpcli::Cancel(h);
      break;
    }
    win::detail::LoopTurn(10);
    MSG msg;
    // The message is only looked at first, so a timer of another window class stays in the queue
    // for its owner.
    while (!out && PeekMessage(&msg, HWND{}, WM_TIMER, WM_TIMER, PM_NOREMOVE)) {
      char name[64] = {};
      GetClassName(msg.hwnd, name, sizeof name);
      if (std::strcmp(name, "CorvanSnmpClient") != 0) break;
      PeekMessage(&msg, msg.hwnd, WM_TIMER, WM_TIMER, PM_REMOVE);
      DispatchMessage(&msg);
    }
  }
  return out;
}

// Turns the asynchronous request into a blocking one: the callback fills `out`, which ends the
// loop in Wait. An empty result means that no request was started or that the limit passed.
std::optional<snmpcli::Result> Ask(bool next, const snmpcli::Target& t, std::vector<std::uint32_t> name) {
  std::optional<snmpcli::Result> out;
  auto done = [&out](const snmpcli::Result& r) { out = r; };
  const snmpcli::Handle h = next ? snmpcli::GetNext(t, {name}, done) : snmpcli::Get(t, {name}, done);
  return Wait(h, out);
}

// Maps a capability to the MIB object that stands for it; Select then takes an agent as capable
// when its profile has that object. The match is exact, case included.
const char* ObjectOf(const char* capability) {
  if (!capability) return nullptr;
  if (std::strcmp(capability, "RmonMatrixCntl") == 0) return "matrixControlStatus";
  if (std::strcmp(capability, "Traffic") == 0) return "ifInOctets";
  return nullptr;
}

int Select(int mode, NETADDR* addr, const char* capability, WORD* v1, WORD* v2, bool values) {
  // Cleared before any check, so every failure leaves both values at 0.
  if (v1) *v1 = 0;
  if (v2) *v2 = 0;
  const char* objectName = ObjectOf(capability);
  if (mode != PW_MODE_DEVICE || !addr || iGetAddrType(addr) != NETADDR_IP || !objectName) return PW_BADARG;
  const mib::Object* object = mib::Definitions().Find(objectName);
  if (!object) return PW_BADARG;
  snmpcli::Target t;
  t.addr = *addr;
  char community[PL_COMMUNITY_SIZE] = {};
  WORD timeout = 0;
  // iGetCommunity sets the time-out even when the device's read community is empty, so the default
  // community can go with the device's own time-out.
  if (iGetCommunity(addr, PL_READ, community, &timeout) != PL_OK || !community[0])
    bGetDefaultCommunity(PL_READ, community, sizeof community);
  t.community = community;
  t.timeout_ms = timeout ? std::min<int>(timeout, kStepMs) : kStepMs;
  const auto id = Ask(false, t, kSysObjectId0);
  if (!id || id->status != snmpcli::Status::Ok || id->bindings.empty() || id->bindings[0].tag != snmp::tag::kOid)
    return PW_NOANSWER;
  const varkel::ProfileDef* profile = varkel::AgentProfiles().MatchObjectId(id->bindings[0].oid);
  if (!profile || !profile->Has(*object)) return PW_NOTCAPABLE;
  if (values && std::strcmp(capability, "RmonMatrixCntl") == 0) {
    const auto first = Ask(true, t, kMatrixDataSource);
    // Silence here fails the call, but an error status or an empty table still returns 0 with both
    // values at 0.
    if (!first) return PW_NOANSWER;
    if (first->status == snmpcli::Status::Ok && !first->bindings.empty()) {
      const snmpcli::Binding& b = first->bindings[0];
      // GetNext runs on into the next column when this one has no rows, so the name must be the 11
      // numbers of the column plus one index.
      const bool inColumn = b.name.size() == kMatrixDataSource.size() + 1 &&
                            std::equal(kMatrixDataSource.begin(), kMatrixDataSource.end(), b.name.begin());
      if (inColumn && b.tag == snmp::tag::kOid) {
        // The last number of the data source goes to the first value, the row index to the second.
        // A row named ...16.6.1.1.2.7 that holds an OID ending in 3 gives 3 and 7.
        if (v1) *v1 = b.oid.empty() ? 0 : static_cast<WORD>(b.oid.back());
        if (v2) *v2 = static_cast<WORD>(b.name.back());
      }
    }
  }
  return 0;
}

}  // namespace

int iSelectCapableAgent(int mode, NETADDR* addr, const char* capability, WORD* value1, WORD* value2) {
  return Select(mode, addr, capability, value1, value2, true);
}

int iSelectAgent(int mode, NETADDR* addr, const char* capability, WORD* value1, WORD* value2) {
  return Select(mode, addr, capability, value1, value2, false);
}
