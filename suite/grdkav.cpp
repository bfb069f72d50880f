// GRDKAV: the reads of a hub's port security data by id, each a chain of
// table walks on the suite's SNMP client, and the result block with its two
// lists. See include/grdkav.h.
#include "include/grdkav.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "include/mibdefs.h"
#include "include/plenor.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "platform/win/profile.h"

namespace {

using Ids = std::vector<std::uint32_t>;

constexpr WORD kShared = 0x2042;
// The network default in the profile counts ticks of this length, and at least kMinTicks of them
// are used: 2 x 400 = 800 ms.
constexpr int kTickMs = 400;
constexpr int kMinTicks = 2;
constexpr long kOn = 2;          // q4 AuthStatus on(2)
constexpr long kValid = 1;       // q4EnetAuthNodesStatus valid(1)
constexpr long kNodeAllow = 1;   // q7GxpNodeAccessCtrlType nodeAllow(1)

// The order is part of the code: StartQ7 reads each column by its position in the row, so b[i + 2]
// is the MAC address and b[i + 6] the soft action. A name inserted in the middle shifts all later
// ones. The same holds for the lists below.
const char* const kQ7Cfg[] = {"q7GxpAuthCfgBrdIndx",        "q7GxpAuthCfgPortIndx",      "q7GxpAuthCfgMacAddr",
                              "q7GxpAuthCfgSecurType",      "q7GxpAuthCfgAddrLearnMode", "q7GxpAuthCfgHardActionMode",
                              "q7GxpAuthCfgSoftActionMode"};
const char* const kQ7Status[] = {"q7GxpAuthStatusBrdIndx", "q7GxpAuthStatusPortIndx", "q7GxpCurrentAuthMacAddr"};
const char* const kQ7Nodes[] = {"q7GxpNodeAccessSegType",  "q7GxpNodeAccessSegment", "q7GxpNodeAccessBrdIndx",
                                "q7GxpNodeAccessPortIndx", "q7GxpNodeAccessMacAddr", "q7GxpNodeAccessCtrlType"};
const char* const kQ4Boards[] = {"q4EnetBoardSlotIndex", "q4EnetBoardAuthStatus", "q4EnetBoardAuthAction"};
// StartQ4 takes the status at 2, the action at 3, the learn mode at 4 and the transmit security at
// 5.
const char* const kQ4Ports[] = {"q4EnetPortSlotIndex",  "q4EnetPortIndex",         "q4EnetPortAuthStatus",
                                "q4EnetPortAuthAction", "q4EnetPortAddrLearnMode", "q4EnetPortTxSecurity"};
const char* const kQ4Nodes[] = {"q4EnetAuthNodesMacAddr", "q4EnetAuthNodesSlotIndex", "q4EnetAuthNodesPortIndex",
                                "q4EnetAuthNodesStatus"};

// Counts calls of the three entry points, refused ones included.
std::size_t g_calls = 0;
// Tokens tell access objects apart. Zero is skipped on wrap-around because iRequestAuthData takes
// a zero token for an object that was not initialised.
std::uint32_t g_next_token = 1;

// Resolves names to object ids in the given order. It stops at the first unknown name, and the
// output then holds just the ids found before it.
template <std::size_t N>
bool Columns(const char* const (&names)[N], std::vector<Ids>* out) {
  out->clear();
  for (const char* n : names) {
    const mib::Object* o = mib::Definitions().Find(n);
    if (!o) return false;
    out->push_back(o->oid);
  }
  return true;
}

// The device's time-out from the device database, else the suite's network
// default.
int DeviceTimeout(const NETADDR& addr) {
  // A nonzero device value is used unchanged as milliseconds, but the profile value is in ticks:
  // 10 gives 4000 ms, a missing entry gives 800 ms. The upper cap keeps the product at 26,214,000,
  // well inside an int.
  WORD t = 0;
  vGetDeviceTimeout(&addr, &t);
  if (t != 0) return t;
  int ticks = static_cast<int>(GetPrivateProfileInt("Velquist", "NetworkDefaultTimeout", 0, "corvan.ini"));
  if (ticks < kMinTicks) ticks = kMinTicks;
  if (ticks > 0xFFFF) ticks = 0xFFFF;
  return ticks * kTickMs;
}

// One security entry or node before it goes into its list.
using Record = std::vector<BYTE>;

// An address of any other length is ignored and the field keeps what it held, which is zeros in a
// new Record.
void CopyMac(BYTE* rec, le::Field f, const snmpcli::Binding& b) {
  if (b.bytes.size() == f.size) std::memcpy(rec + f.offset, b.bytes.data(), f.size);
}

// Lays the records end to end from kRecordsAt, so record 2 starts at kRecordsAt + 2 * size. An
// empty list still gets a block with count 0; null therefore means that the allocation failed. The
// caller owns the block.
HGLOBAL MakeList(const std::vector<Record>& records, std::size_t size) {
  const HGLOBAL h = hAllocMem(kShared, static_cast<DWORD>(authlist::kRecordsAt + records.size() * size + 1), __FILE__,
                              __LINE__);
  if (!h) return h;
  win::GlobalLockGuard g(h);
  le::put(g.data(), authlist::wCount, static_cast<DWORD>(records.size()));
  for (std::size_t i = 0; i < records.size(); ++i)
    std::memcpy(g.data() + authlist::kRecordsAt + i * size, records[i].data(), size);
  return h;
}

// One request, run as a chain in which each answer starts the next step: the get in Start picks
// the family, StartQ7 or StartQ4 nests three walks, and Finish packs the rows. At most one SNMP
// request is outstanding, held in pending_. The callbacks capture this, so the object must not
// move, and the state goes from GK_PENDING to GK_DONE or GK_FAILED.
class Read {
 public:
  // The clock starts here, so the limit covers the whole chain and not each walk.
  Read(std::uint32_t owner, const snmpcli::Target& t, WORD limit_s)
      : owner_(owner), target_(t), limit_ms_(std::uint64_t{limit_s} * 1000), started_(win::Now()) {}
  // Cancelling comes first so that no callback reaches a destroyed object. A result nobody took is
  // freed with its lists.
  ~Read() {
    snmpcli::Cancel(pending_);
    grdkav::FreeResult(result_);
  }
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  // False means that nothing was sent: the definitions did not load, the probe's name is unknown
  // or the client refused the request.
  bool Start() {
    std::string error;
    if (mib::Definitions().empty() && mib::LoadShippedDefinitions(&error) != 0) return false;
    const mib::Object* part = mib::Definitions().Find("q7GxpAuthCtlPartTime");
    if (!part) return false;
    Ids name = part->oid;
    // A get needs an instance, and a scalar's is 0; the walks take bare column ids.
    name.push_back(0);
    // The family: a q7 agent has the partition time, a q4 agent has not.
    pending_ = snmpcli::Get(target_, {name}, [this](const snmpcli::Result& r) {
      // Cleared before the next step, because StartQ7 and StartQ4 store the handle of their first
      // walk here; clearing afterwards would lose it.
      pending_ = 0;
      if (r.status == snmpcli::Status::Ok) return StartQ7();
      // An agent error is still an answer, so it selects q4. Any other failure, such as silence,
      // ends the read.
      if (r.status == snmpcli::Status::AgentError) return StartQ4();
      state_ = GK_FAILED;
    });
    return pending_ != 0;
  }

  std::uint32_t owner() const { return owner_; }
  // The limit is tested only when someone polls, and only while pending, so a finished read does
  // not expire. Cancelling keeps a late answer from turning a failed read into a done one.
  WORD State() {
    if (state_ == GK_PENDING && win::Now() - started_ > limit_ms_) {
      snmpcli::Cancel(pending_);
      pending_ = 0;
      state_ = GK_FAILED;
    }
    return state_;
  }
  // Hands ownership to the caller; a second call returns null and the destructor has nothing left
  // to free.
  HGLOBAL TakeResult() {
    const HGLOBAL h = result_;
    result_ = {};
    return h;
  }

 private:
  // Walks the columns; `next` gets the rows (one binding per column).
  template <class Next>
  void WalkThen(const std::vector<Ids>& columns, Next next) {
    // The column count is captured by value because columns_ is reloaded inside `next` for the
    // following walk. Bindings arrive flat, row after row, so `next` steps through them by n.
    pending_ = snmpcli::Walk(target_, columns, [this, n = columns.size(), next](const snmpcli::Result& r) {
      pending_ = 0;
      if (r.status != snmpcli::Status::Ok) {
        state_ = GK_FAILED;
        return;
      }
      next(r.bindings, n);
    });
    if (!pending_) state_ = GK_FAILED;
  }
  // An unknown name fails the whole read, so callers just return.
  template <std::size_t N>
  bool Load(const char* const (&names)[N], std::vector<Ids>* out) {
    if (Columns(names, out)) return true;
    state_ = GK_FAILED;
    return false;
  }

  // The configuration walk must come first: it creates the entries that the status walk then
  // completes. The third walk collects the nodes.
  void StartQ7() {
    family_ = 7;
    if (!Load(kQ7Cfg, &columns_)) return;
    WalkThen(columns_, [this](const std::vector<snmpcli::Binding>& b, std::size_t n) {
      // An incomplete last row is dropped: with 7 columns and 20 bindings, rows at 0 and 7 are
      // read, and 14 + 7 exceeds 20.
      for (std::size_t i = 0; i + n <= b.size(); i += n) {
        Record rec(authcfg::kSize);
        le::put(rec.data(), authcfg::wSlot, static_cast<DWORD>(b[i].num));
        le::put(rec.data(), authcfg::wPort, static_cast<DWORD>(b[i + 1].num));
        CopyMac(rec.data(), authcfg::macConfigured, b[i + 2]);
        le::put(rec.data(), authcfg::dwSecurityType, static_cast<DWORD>(b[i + 3].num));
        le::put(rec.data(), authcfg::wLearnMode, static_cast<DWORD>(b[i + 4].num));
        le::put(rec.data(), authcfg::wHardAction, static_cast<DWORD>(b[i + 5].num));
        le::put(rec.data(), authcfg::wSoftAction, static_cast<DWORD>(b[i + 6].num));
        entries_.push_back(std::move(rec));
      }
      if (!Load(kQ7Status, &columns_)) return;
      WalkThen(columns_, [this](const std::vector<snmpcli::Binding>& s, std::size_t m) {
        // A status row completes every entry with the same slot and port; one that matches no
        // entry is ignored.
        for (std::size_t i = 0; i + m <= s.size(); i += m)
          for (Record& rec : entries_)
            if (le::get(rec.data(), authcfg::wSlot) == static_cast<DWORD>(s[i].num) &&
                le::get(rec.data(), authcfg::wPort) == static_cast<DWORD>(s[i + 1].num))
              CopyMac(rec.data(), authcfg::macStatus, s[i + 2]);
        if (!Load(kQ7Nodes, &columns_)) return;
        WalkThen(columns_, [this](const std::vector<snmpcli::Binding>& d, std::size_t k) {
          for (std::size_t i = 0; i + k <= d.size(); i += k) {
            Record rec(authnode::kSize);
            le::put(rec.data(), authnode::wSegmentType, static_cast<DWORD>(d[i].num));
            le::put(rec.data(), authnode::wSegment, static_cast<DWORD>(d[i + 1].num));
            le::put(rec.data(), authnode::wSlot, static_cast<DWORD>(d[i + 2].num));
            le::put(rec.data(), authnode::wPort, static_cast<DWORD>(d[i + 3].num));
            CopyMac(rec.data(), authnode::mac, d[i + 4]);
            // Every type other than nodeAllow becomes 2.
            le::put(rec.data(), authnode::wAccess, d[i + 5].num == kNodeAllow ? 1u : 2u);
            nodes_.push_back(std::move(rec));
          }
          Finish();
        });
      });
    });
  }

  // Board entries come before port entries in the one list. A board entry has no port number, so
  // its wPort stays 0, which is how the two differ.
  void StartQ4() {
    family_ = 4;
    if (!Load(kQ4Boards, &columns_)) return;
    WalkThen(columns_, [this](const std::vector<snmpcli::Binding>& b, std::size_t n) {
      for (std::size_t i = 0; i + n <= b.size(); i += n) {
        if (b[i + 1].num != kOn) continue;
        Record rec(authcfg::kSize);
        le::put(rec.data(), authcfg::wSlot, static_cast<DWORD>(b[i].num));
        le::put(rec.data(), authcfg::wSoftAction, static_cast<DWORD>(b[i + 2].num));
        entries_.push_back(std::move(rec));
      }
      if (!Load(kQ4Ports, &columns_)) return;
      WalkThen(columns_, [this](const std::vector<snmpcli::Binding>& p, std::size_t m) {
        for (std::size_t i = 0; i + m <= p.size(); i += m) {
          if (p[i + 2].num != kOn) continue;
          Record rec(authcfg::kSize);
          le::put(rec.data(), authcfg::wSlot, static_cast<DWORD>(p[i].num));
          le::put(rec.data(), authcfg::wPort, static_cast<DWORD>(p[i + 1].num));
          // The status goes in the high word and the transmit security in the low one: 2 and 3
          // give 0x00020003. The high word is 2 in every entry, since other ports were skipped
          // above, and the mask keeps the low part out of it.
          const DWORD type = (static_cast<DWORD>(p[i + 2].num) << 16) | (static_cast<DWORD>(p[i + 5].num) & 0xFFFF);
          le::put(rec.data(), authcfg::dwSecurityType, type);
          le::put(rec.data(), authcfg::wLearnMode, static_cast<DWORD>(p[i + 4].num));
          le::put(rec.data(), authcfg::wSoftAction, static_cast<DWORD>(p[i + 3].num));
          entries_.push_back(std::move(rec));
        }
        if (!Load(kQ4Nodes, &columns_)) return;
        WalkThen(columns_, [this](const std::vector<snmpcli::Binding>& d, std::size_t k) {
          for (std::size_t i = 0; i + k <= d.size(); i += k) {
            if (d[i + 3].num != kValid) continue;
            Record rec(authnode::kSize);
            // The q4 node table walked here has no segment or access column, so both type and
            // access are fixed at 1 and wSegment stays 0.
            le::put(rec.data(), authnode::wSegmentType, 1);
            le::put(rec.data(), authnode::wSlot, static_cast<DWORD>(d[i + 1].num));
            le::put(rec.data(), authnode::wPort, static_cast<DWORD>(d[i + 2].num));
            le::put(rec.data(), authnode::wAccess, 1);
            CopyMac(rec.data(), authnode::mac, d[i]);
            nodes_.push_back(std::move(rec));
          }
          Finish();
        });
      });
    });
  }

  // All or nothing: if one of the three allocations fails, the others are freed and the read
  // fails. Empty lists are a valid result.
  void Finish() {
    const HGLOBAL result = hAllocMem(kShared, authdata::kSize, __FILE__, __LINE__);
    const HGLOBAL entries = MakeList(entries_, authcfg::kSize);
    const HGLOBAL nodes = MakeList(nodes_, authnode::kSize);
    if (!result || !entries || !nodes) {
      for (HGLOBAL h : {result, entries, nodes})
        if (h) vFreeMem(h, __FILE__, __LINE__);
      state_ = GK_FAILED;
      return;
    }
    {
      win::GlobalLockGuard g(result);
      std::memcpy(g.data() + authdata::addr.offset, target_.addr.bytes, NETADDR_SIZE);
      le::put(g.data(), authdata::wFamily, family_);
      // From here the result block owns both lists through these raw handles, and FreeResult finds
      // them there.
      le::put(g.data(), authdata::hEntries, entries.raw());
      le::put(g.data(), authdata::hNodes, nodes.raw());
    }
    result_ = result;
    state_ = GK_DONE;
  }

  std::uint32_t owner_;
  snmpcli::Target target_;
  std::uint64_t limit_ms_;
  std::uint64_t started_;
  snmpcli::Handle pending_ = 0;
  WORD state_ = GK_PENDING;
  WORD family_ = 0;
  std::vector<Ids> columns_;
  std::vector<Record> entries_;
  std::vector<Record> nodes_;
  HGLOBAL result_{};
};

// Kept past the end of the program: a read left at exit must not outlive
// the client it cancels from.
std::map<int, std::unique_ptr<Read>>& Reads() {
  static auto* m = new std::map<int, std::unique_ptr<Read>>;
  return *m;
}
// The next id to try, kept between 0 and 0x7FFF so that it is never mistaken for the -1 of a
// refused request.
int g_next = 0;

// Reads that ended past their limit and were never polled again (their
// access object went): dropped when a new read starts.
void DropExpired() {
  // State() itself does the expiring. A failed read dropped before its owner polls loses nothing,
  // because an unknown id reports GK_FAILED as well.
  for (auto it = Reads().begin(); it != Reads().end();) {
    if (it->second->State() == GK_FAILED)
      it = Reads().erase(it);
    else
      ++it;
  }
}

}  // namespace

// Builds the object in the caller's memory, which must be large enough and aligned for it; nothing
// is allocated here.
CAuthDataAccess* lpInitAuthAccess(void* block) {
  ++g_calls;
  if (!block) return nullptr;
  auto* access = new (block) CAuthDataAccess;
  access->m_token = g_next_token++;
  if (g_next_token == 0) g_next_token = 1;
  return access;
}

int CAuthDataAccess::iRequestAuthData(const NETADDR* target, WORD limit_s, HGLOBAL /*request*/) {
  ++g_calls;
  if (!target || m_token == 0) return -1;
  DropExpired();
  snmpcli::Target t;
  vAssignAddr(&t.addr, target);
  char community[PL_COMMUNITY_SIZE] = {};
  // The default community steps in when the lookup fails and also when it yields an empty string.
  if (iGetCommunity(&t.addr, PL_READ, community, nullptr) != PL_OK || !community[0])
    bGetDefaultCommunity(PL_READ, community, sizeof community);
  t.community = community;
  t.timeout_ms = DeviceTimeout(t.addr);
  auto read = std::make_unique<Read>(m_token, t, limit_s);
  // Started before it gets an id, so a refused read uses none up and is freed on return.
  if (!read->Start()) return -1;
  while (Reads().count(g_next)) g_next = g_next >= 0x7FFF ? 0 : g_next + 1;
  const int id = g_next;
  g_next = g_next >= 0x7FFF ? 0 : g_next + 1;
  Reads().emplace(id, std::move(read));
  return id;
}

// A pending read stays; a done or failed one is removed, so an id gives its final answer once. An
// unknown id or one of another access object reports GK_FAILED and leaves that read alone.
HGLOBAL CAuthDataAccess::hGetAuthData(int id, WORD* status) {
  ++g_calls;
  WORD s = GK_FAILED;
  HGLOBAL result{};
  auto it = id < 0 ? Reads().end() : Reads().find(id);
  if (it != Reads().end() && it->second->owner() == m_token) {
    s = it->second->State();
    // Taken before the erase below, whose destructor would otherwise free the block being
    // returned.
    if (s == GK_DONE) result = it->second->TakeResult();
    if (s != GK_PENDING) Reads().erase(it);
  }
  if (status) *status = s;
  return result;
}

namespace grdkav {

// The lists go first, since their handles are stored in the result block, and the lock is released
// before the block itself is freed.
void FreeResult(HGLOBAL result) {
  if (!result) return;
  {
    win::GlobalLockGuard g(result);
    if (g && g.size() >= authdata::kSize)
      for (const le::Field f : {authdata::hEntries, authdata::hNodes}) {
        const HGLOBAL t = HGLOBAL{static_cast<WORD>(le::get(g.data(), f))};
        if (t) vFreeMem(t, __FILE__, __LINE__);
      }
  }
  vFreeMem(result, __FILE__, __LINE__);
}

// Includes finished reads whose result was not collected yet.
std::size_t OpenReads() { return Reads().size(); }
std::size_t Calls() { return g_calls; }

}  // namespace grdkav
