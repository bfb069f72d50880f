// SETKAV job kind 2, the switch configuration: a Get of sysObjectID.0, then
// walks of the domain, member and agent tables (mibs/switch.mib), each step
// on the suite's SNMP client; the rows become the result's three tables and
// the sysObjectID its option-table descriptor (with LEXBANK's table for it).
#include <ctime>
#include <cstring>
#include <vector>

#include "include/lexbank.h"
#include "include/mibdefs.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "platform/win/memory.h"
#include "suite/setkavjob.h"

namespace setkav::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

// The rows built with this flag rely on the zero fill: a byte field longer than the agent's value
// keeps zeros after it.
constexpr WORD kShared = 0x2042;  // handed to the caller: movable, zero-filled, shareable
// The same id is stored in the result and passed to vLoadOptionTable, so the option table handed
// over belongs to the id beside it.
constexpr WORD kOptionId = 1;

// The columns of each table walked, in the order the entries read them.
const char* const kDomainColumns[] = {"swDomCfgId", "swDomCfgName", "swDomCfgPortCount"};
// Build reads columns by position, so a change to a list must also change its divisor and indexes
// there: these four columns mean m.size() / 4 rows, with row 1 starting at binding 4.
const char* const kMemberColumns[] = {"swDomMemberDomainId", "swDomMemberSwitchId", "swDomMemberSlot",
                                      "swDomMemberPort"};
const char* const kAgentColumns[] = {"swAgentSwitchId", "swAgentAddr", "swAgentKind"};

// Resolves names to OIDs in list order. A name that is missing or is not a column stops it with
// false, and the OIDs found before it stay in out.
template <std::size_t N>
bool Columns(const char* const (&names)[N], std::vector<Ids>* out) {
  for (const char* n : names) {
    const mib::Object* o = mib::Definitions().Find(n);
    if (!o || o->kind != mib::Kind::kColumn) return false;
    out->push_back(o->oid);
  }
  return true;
}

// State runs from IDENTIFY through TABLE1, TABLE2 and TABLE3 to DONE, or to FAILED from any step.
// One request is out at a time, and its callback starts the next.
class SwitchJob : public Job {
 public:
  explicit SwitchJob(const Target& t) {
    target_.addr = t.addr;
    target_.community = t.community;
    target_.timeout_ms = t.timeout_ms;
  }
  // The callbacks capture this, so the outstanding request must be cancelled before the job goes
  // away. A result nobody took is still the job's to free.
  ~SwitchJob() override {
    snmpcli::Cancel(pending_);
    setkav::FreeResult(result_);
  }

  bool Start() {
    std::string error;
    // A failed load is tolerated as long as some definitions are present; whether they suffice is
    // settled by the column lookups that follow.
    if (mib::LoadShippedDefinitions(&error) != 0 && mib::Definitions().empty()) return false;
    if (!Columns(kDomainColumns, &tables_[0]) || !Columns(kMemberColumns, &tables_[1]) ||
        !Columns(kAgentColumns, &tables_[2]))
      return false;
    // The trailing 0 is the instance of the scalar; a Get needs it, while the walks below start
    // from the bare column OIDs.
    pending_ = snmpcli::Get(target_, {Ids{1, 3, 6, 1, 2, 1, 1, 2, 0}}, [this](const snmpcli::Result& r) {
      // Cleared first because Identified stores the handle of the first walk in pending_; clearing
      // it afterwards would lose that handle, and the destructor could not cancel the walk.
      pending_ = 0;
      Identified(r);
    });
    return pending_ != 0;
  }

  BYTE State() const override { return state_; }
  // Ownership passes to the caller. The handle is cleared so that a second call returns null and
  // the destructor does not free a block the caller holds.
  HGLOBAL TakeResult() override {
    const HGLOBAL r = result_;
    result_ = HGLOBAL{};
    return r;
  }

 private:
  void Identified(const snmpcli::Result& r) {
    // The value must really be an OBJECT IDENTIFIER, since its ids become the descriptor that
    // selects the option table.
    if (r.status != snmpcli::Status::Ok || r.bindings.size() != 1 || r.bindings[0].tag != snmp::tag::kOid) {
      state_ = CJ_STATE_FAILED;
      return;
    }
    sys_oid_ = r.bindings[0].oid;
    Walk(0);
  }

  // Walks table k (0 domains, 1 members, 2 agents), then the next.
  void Walk(int k) {
    static constexpr BYTE kStates[] = {CJ_STATE_TABLE1, CJ_STATE_TABLE2, CJ_STATE_TABLE3};
    state_ = kStates[k];
    pending_ = snmpcli::Walk(target_, tables_[k], [this, k](const snmpcli::Result& r) {
      pending_ = 0;
      if (r.status != snmpcli::Status::Ok) {
        state_ = CJ_STATE_FAILED;
        return;
      }
      // Bindings arrive row after row: with three columns, bindings 0 to 2 are the first row and 3
      // to 5 the second. An empty table is accepted and gives a block with count 0.
      rows_[k] = r.bindings;
      if (k < 2) {
        Walk(k + 1);
      } else {
        // The result is stored before the state turns to DONE, so a finished job has its block
        // ready.
        result_ = Build();
        state_ = result_ ? CJ_STATE_DONE : CJ_STATE_FAILED;
      }
    });
    // A walk that could not start never calls back, so the failure has to be recorded here or the
    // job would stay in its table state.
    if (!pending_) state_ = CJ_STATE_FAILED;
  }

  // A table block of `count` entries of `size` bytes; `fill` writes entry i.
  template <class Fill>
  HGLOBAL Table(std::size_t count, std::size_t size, Fill fill) {
    const HGLOBAL h = hAllocMem(kShared, static_cast<DWORD>(cfgtable::kEntriesAt + count * size), __FILE__, __LINE__);
    if (!h) return h;
    win::GlobalLockGuard g(h);
    // The block is not yet known to anyone else, so a failed lock must free it here.
    if (!g) {
      vFreeMem(h, __FILE__, __LINE__);
      return HGLOBAL{};
    }
    corvan::WriteAddr(g.data(), cfgtable::addr.offset, target_.addr);
    le::put(g.data(), cfgtable::wCount, static_cast<DWORD>(count));
    for (std::size_t i = 0; i < count; ++i) fill(i, g.data() + cfgtable::kEntriesAt + i * size);
    return h;
  }

  // Copies at most the field's size and adds no terminator: 10 bytes into an 8-byte field lose the
  // last two, and 6 bytes leave two zeros.
  static void PutBytes(BYTE* entry, le::Field f, const std::vector<BYTE>& b) {
    std::memcpy(entry + f.offset, b.data(), b.size() < f.size ? b.size() : f.size);
  }

  HGLOBAL Build() {
    using snmpcli::Binding;
    const auto& d = rows_[0];
    const auto& m = rows_[1];
    const auto& a = rows_[2];
    HGLOBAL domains = Table(d.size() / 3, cfgdomain::kSize, [&](std::size_t i, BYTE* e) {
      le::put(e, cfgdomain::dwId, static_cast<DWORD>(d[3 * i].num));
      std::string name(d[3 * i + 1].bytes.begin(), d[3 * i + 1].bytes.end());
      // Cut to one less than the field so that a terminating zero still fits.
      le::put_text(e, cfgdomain::szName, name.substr(0, cfgdomain::szName.size - 1));
      le::put(e, cfgdomain::wPorts, static_cast<DWORD>(d[3 * i + 2].num & 0xFFFF));
    });
    HGLOBAL members = Table(m.size() / 4, cfgmember::kSize, [&](std::size_t i, BYTE* e) {
      le::put(e, cfgmember::dwDomain, static_cast<DWORD>(m[4 * i].num));
      PutBytes(e, cfgmember::switchId, m[4 * i + 1].bytes);
      le::put(e, cfgmember::wSlot, static_cast<DWORD>(m[4 * i + 2].num & 0xFFFF));
      le::put(e, cfgmember::wPort, static_cast<DWORD>(m[4 * i + 3].num & 0xFFFF));
    });
    HGLOBAL agents = Table(a.size() / 3, cfgagent::kSize, [&](std::size_t i, BYTE* e) {
      PutBytes(e, cfgagent::switchId, a[3 * i].bytes);
      NETADDR addr{};
      // Only a four-byte value is taken as an IP address; one of another length leaves the address
      // all zero, type byte included, and the row is kept.
      if (a[3 * i + 1].bytes.size() == 4) {
        addr.bytes[0] = NETADDR_IP;
        std::memcpy(addr.bytes + 1, a[3 * i + 1].bytes.data(), 4);
      }
      corvan::WriteAddr(e, cfgagent::addr.offset, addr);
      le::put(e, cfgagent::wKind, static_cast<DWORD>(a[3 * i + 2].num & 0xFFFF));
    });
    const HGLOBAL result = hAllocMem(kShared, cfgjobresult::kSize, __FILE__, __LINE__);
    win::GlobalLockGuard g(result);
    // The tables are tested together after all allocations, so a failure in one still frees the
    // others and the caller gets a whole result or none.
    if (!domains || !members || !agents || !g) {
      for (HGLOBAL h : {domains, members, agents})
        if (h) vFreeMem(h, __FILE__, __LINE__);
      if (result) vFreeMem(result, __FILE__, __LINE__);
      return HGLOBAL{};
    }
    BYTE* r = g.data();
    corvan::WriteAddr(r, cfgjobresult::addr.offset, target_.addr);
    // The descriptor is written straight into the result and must be there before vLoadOptionTable
    // reads it from the same place below.
    lexbank::OidToDescriptor(sys_oid_.data(), sys_oid_.size(), r + cfgjobresult::descriptor.offset);
    le::put(r, cfgjobresult::wOptionId, kOptionId);
    le::put(r, cfgjobresult::dwTime, static_cast<DWORD>(std::time(nullptr)));
    // From here the result block carries the table handles, so whoever owns the result owns the
    // tables too.
    le::put(r, cfgjobresult::hDomains, domains.raw());
    le::put(r, cfgjobresult::hMembers, members.raw());
    le::put(r, cfgjobresult::hAgents, agents.raw());
    HGLOBAL options{};
    vLoadOptionTable(r + cfgjobresult::descriptor.offset, kOptionId, &options);
    // This handle is not tested: a null one is stored as it is and does not fail the job.
    le::put(r, cfgjobresult::hOptionTable, options.raw());
    return result;
  }

  snmpcli::Target target_;
  snmpcli::Handle pending_ = 0;
  BYTE state_ = CJ_STATE_IDENTIFY;
  Ids sys_oid_;
  std::vector<Ids> tables_[3];
  std::vector<snmpcli::Binding> rows_[3];
  HGLOBAL result_;
};

}  // namespace

// A job that fails to start is destroyed here, so a non-null return means the first request is on
// its way.
std::unique_ptr<Job> StartSwitchJob(const Target& target) {
  auto job = std::make_unique<SwitchJob>(target);
  if (!job->Start()) return nullptr;
  return job;
}

}  // namespace setkav::detail
