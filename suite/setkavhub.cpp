// SETKAV job kind 1, a hub's configuration: its chassis type (q7ChasType,
// or the q4 chassis and backplane types), for a q7 hub the encode factor of
// chassis group 3, then walks of the chassis tables (mibs/chassis.mib:
// boards, port groups, segments, agents), each step on the suite's SNMP
// client. The chassis type becomes the result's option-table descriptor as
// the show-node table makes it (a q7 type as the MIB library holds an
// OBJECT IDENTIFIER value: the count of sub-identifiers, then each in 16
// bits; a q4 one as the q4 chassis group's OID, the chassis type and the
// backplane type), the encode factor (q4: 1) its table id; the rows become
// its four tables. The job fails on an agent without a chassis type or
// without boards, on a step the agent does not answer, and when it has run
// longer than its limit. Last it asks for the device's sysName.
#include <ctime>
#include <cstring>
#include <vector>

#include "include/lexbank.h"
#include "include/mibdefs.h"
#include "include/setkav.h"
#include "include/snmpcli.h"
#include "platform/win/loop.h"
#include "platform/win/memory.h"
#include "suite/setkavjob.h"

namespace setkav::detail {
namespace {

using Ids = std::vector<std::uint32_t>;

constexpr WORD kShared = 0x2042;
constexpr std::uint32_t kEncodeGroup = 3;
// The q4 chassis group: its OID heads a q4 descriptor.
const Ids kQ4ChassisGroup = {1, 3, 6, 1, 4, 1, 32473, 3, 1, 1};

const char* const kBoardColumns[] = {"chasBoardSlot",     "chasBoardSubIndex", "chasBoardKind",
                                     "chasBoardKey",      "chasBoardName",     "chasBoardSegClass",
                                     "chasBoardPorts",    "chasBoardAgent",    "chasBoardPortGroup"};
const char* const kGroupColumns[] = {"chasPortGroupSlot", "chasPortGroupIndex", "chasPortGroupSegment",
                                     "chasPortGroupSegClass", "chasPortGroupPorts"};
const char* const kSegmentColumns[] = {"chasSegmentIndex", "chasSegmentClass", "chasSegmentNumber",
                                       "chasSegmentSlot", "chasSegmentName"};
const char* const kAgentColumns[] = {"chasAgentSlot", "chasAgentIndex", "chasAgentAddress"};
const char* const kGroupFactorColumns[] = {"q7ChasGrpIndx", "q7ChasGrpEncodeFactor"};

bool Oid(const char* name, Ids* out) {
  const mib::Object* o = mib::Definitions().Find(name);
  if (!o) return false;
  *out = o->oid;
  return true;
}

template <std::size_t N>
bool Columns(const char* const (&names)[N], std::vector<Ids>* out) {
  for (const char* n : names) {
    Ids id;
    if (!Oid(n, &id)) return false;
    out->push_back(std::move(id));
  }
  return true;
}

class HubJob : public Job {
 public:
  HubJob(const Target& t, WORD limit_s) : limit_ms_(std::uint64_t{limit_s} * 1000), started_(win::Now()) {
    target_.addr = t.addr;
    target_.community = t.community;
    target_.timeout_ms = t.timeout_ms;
  }
  ~HubJob() override {
    snmpcli::Cancel(pending_);
    setkav::FreeResult(result_);
  }

  bool Start() {
    std::string error;
    if (mib::LoadShippedDefinitions(&error) != 0 && mib::Definitions().empty()) return false;
    if (!Columns(kBoardColumns, &tables_[0]) || !Columns(kGroupColumns, &tables_[1]) ||
        !Columns(kSegmentColumns, &tables_[2]) || !Columns(kAgentColumns, &tables_[3]) ||
        !Columns(kGroupFactorColumns, &factor_columns_))
      return false;
    Ids q7;
    if (!Oid("q7ChasType", &q7)) return false;
    q7.push_back(0);
    pending_ = snmpcli::Get(target_, {q7}, [this](const snmpcli::Result& r) {
      pending_ = 0;
      Q7Type(r);
    });
    return pending_ != 0;
  }

  BYTE State() const override {
    // A job past its limit has failed; what it still waits for is dropped.
    if (state_ != CJ_STATE_DONE && state_ != CJ_STATE_FAILED && win::Now() - started_ > limit_ms_) {
      snmpcli::Cancel(pending_);
      pending_ = 0;
      state_ = CJ_STATE_FAILED;
    }
    return state_;
  }
  HGLOBAL TakeResult() override {
    const HGLOBAL r = result_;
    result_ = HGLOBAL{};
    return r;
  }

 private:
  void Fail() { state_ = CJ_STATE_FAILED; }

  void Q7Type(const snmpcli::Result& r) {
    if (r.status == snmpcli::Status::Ok && r.bindings.size() == 1 && r.bindings[0].tag == snmp::tag::kOid) {
      // The OID value as the MIB library holds it: count, then the ids.
      const Ids& id = r.bindings[0].oid;
      le::wr16(descriptor_, 0, static_cast<WORD>(id.size()));
      for (std::size_t i = 0; i < id.size() && 2 + 2 * i + 2 <= sizeof descriptor_; ++i)
        le::wr16(descriptor_, 2 + 2 * i, static_cast<WORD>(id[i]));
      state_ = CJ_STATE_TABLE1;
      pending_ = snmpcli::Walk(target_, factor_columns_, [this](const snmpcli::Result& f) {
        pending_ = 0;
        // Group 3's encode factor picks the table; without it the id stays 1.
        for (std::size_t i = 0; f.status == snmpcli::Status::Ok && i + 1 < f.bindings.size(); i += 2)
          if (f.bindings[i].num == kEncodeGroup) option_id_ = static_cast<WORD>(f.bindings[i + 1].num);
        WalkTable(0);
      });
      if (!pending_) Fail();
      return;
    }
    if (r.status == snmpcli::Status::NoAnswer || r.status == snmpcli::Status::SendFailed) return Fail();
    Ids type, backplane;
    if (!Oid("q4ChassisType", &type) || !Oid("q4ChassisBkplType", &backplane)) return Fail();
    type.push_back(0);
    backplane.push_back(0);
    pending_ = snmpcli::Get(target_, {type, backplane}, [this](const snmpcli::Result& q) {
      pending_ = 0;
      if (q.status != snmpcli::Status::Ok || q.bindings.size() != 2) return Fail();
      for (std::size_t i = 0; i < kQ4ChassisGroup.size(); ++i)
        le::wr16(descriptor_, 2 * i, static_cast<WORD>(kQ4ChassisGroup[i]));
      descriptor_[20] = static_cast<BYTE>(q.bindings[0].num);
      descriptor_[22] = static_cast<BYTE>(q.bindings[1].num);
      option_id_ = 1;
      WalkTable(0);
    });
    if (!pending_) Fail();
  }

  // Walks table k (0 boards, 1 port groups, 2 segments, 3 agents), then the next.
  void WalkTable(int k) {
    static constexpr BYTE kStates[] = {CJ_STATE_TABLE1, CJ_STATE_TABLE2, CJ_STATE_TABLE3, CJ_STATE_TABLE3};
    state_ = kStates[k];
    pending_ = snmpcli::Walk(target_, tables_[k], [this, k](const snmpcli::Result& r) {
      pending_ = 0;
      if (r.status != snmpcli::Status::Ok) return Fail();
      rows_[k] = r.bindings;
      if (k == 0 && rows_[0].empty()) return Fail();  // no chassis tables
      if (k < 3) return WalkTable(k + 1);
      SysName();
    });
    if (!pending_) Fail();
  }

  // The device's sysName (an agent without one leaves it empty), then the result.
  void SysName() {
    Ids name;
    if (Oid("sysName", &name)) {
      name.push_back(0);
      pending_ = snmpcli::Get(target_, {name}, [this](const snmpcli::Result& r) {
        pending_ = 0;
        if (r.status == snmpcli::Status::Ok && r.bindings.size() == 1)
          sys_name_.assign(r.bindings[0].bytes.begin(), r.bindings[0].bytes.end());
        Finish();
      });
      if (pending_) return;
    }
    Finish();
  }
  void Finish() {
    result_ = Build();
    state_ = result_ ? CJ_STATE_DONE : CJ_STATE_FAILED;
  }

  template <class Fill>
  HGLOBAL Table(std::size_t count, std::size_t first, std::size_t size, Fill fill) {
    const HGLOBAL h = hAllocMem(kShared, static_cast<DWORD>(first + count * size), __FILE__, __LINE__);
    if (!h) return h;
    win::GlobalLockGuard g(h);
    if (!g) {
      vFreeMem(h, __FILE__, __LINE__);
      return HGLOBAL{};
    }
    corvan::WriteAddr(g.data(), cfgtable::addr.offset, target_.addr);
    le::put(g.data(), cfgtable::wCount, static_cast<DWORD>(count));
    for (std::size_t i = 0; i < count; ++i) fill(i, g.data() + first + i * size);
    return h;
  }

  static WORD W(const snmpcli::Binding& b) { return static_cast<WORD>(b.num & 0xFFFF); }

  HGLOBAL Build() {
    const auto& b = rows_[0];
    const auto& p = rows_[1];
    const auto& s = rows_[2];
    const auto& a = rows_[3];
    HGLOBAL boards = Table(b.size() / 9, cfghubboard::kRecordsAt, cfghubboard::kSize, [&](std::size_t i, BYTE* e) {
      const snmpcli::Binding* r = &b[9 * i];
      le::put(e, cfghubboard::wSlot, W(r[0]));
      le::put(e, cfghubboard::wSubIndex, W(r[1]));
      le::put(e, cfghubboard::wKind, W(r[2]));
      // The description: the board's name, and its type key at byte 24.
      std::string name(r[4].bytes.begin(), r[4].bytes.end());
      le::put_text(e + cfghubboard::description.offset, {0, cfghubboard::kDescriptionKey}, name);
      le::put(e, cfghubboard::wKey, W(r[3]));
      le::put(e, cfghubboard::wSegClass, W(r[5]));
      le::put(e, cfghubboard::wPorts, W(r[6]));
      le::put(e, cfghubboard::wAgent, W(r[7]));
      le::put(e, cfghubboard::wPortGroup, W(r[8]));
    });
    HGLOBAL ports = Table(p.size() / 5, cfgtable::kEntriesAt, cfghubgroup::kSize, [&](std::size_t i, BYTE* e) {
      const snmpcli::Binding* r = &p[5 * i];
      le::put(e, cfghubgroup::wSlot, W(r[0]));
      le::put(e, cfghubgroup::wGroup, W(r[1]));
      le::put(e, cfghubgroup::wSegment, W(r[2]));
      le::put(e, cfghubgroup::wSegClass, W(r[3]));
      le::put(e, cfghubgroup::dwPorts, static_cast<DWORD>(r[4].num));
    });
    HGLOBAL segments = Table(s.size() / 5, cfgtable::kEntriesAt, cfghubsegment::kSize, [&](std::size_t i, BYTE* e) {
      const snmpcli::Binding* r = &s[5 * i];
      le::put(e, cfghubsegment::wClass, W(r[1]));
      le::put(e, cfghubsegment::wNumber, W(r[2]));
      le::put(e, cfghubsegment::wSlot, W(r[3]));
      le::put_text(e, cfghubsegment::szName, std::string(r[4].bytes.begin(), r[4].bytes.end()));
    });
    HGLOBAL agents = Table(a.size() / 3, cfgtable::kEntriesAt, cfghubagent::kSize, [&](std::size_t i, BYTE* e) {
      const snmpcli::Binding* r = &a[3 * i];
      le::put(e, cfghubagent::wSlot, W(r[0]));
      le::put(e, cfghubagent::wIndex, W(r[1]));
      NETADDR addr{};
      if (r[2].bytes.size() == 4) {
        addr.bytes[0] = NETADDR_IP;
        std::memcpy(addr.bytes + 1, r[2].bytes.data(), 4);
      }
      corvan::WriteAddr(e, cfghubagent::addr.offset, addr);
    });
    const HGLOBAL result = hAllocMem(kShared, cfgjobresult::kSize, __FILE__, __LINE__);
    if (!result || !boards || !ports || !segments || !agents) {
      for (HGLOBAL h : {boards, ports, segments, agents, result})
        if (h) vFreeMem(h, __FILE__, __LINE__);
      return HGLOBAL{};
    }
    HGLOBAL table{};
    vLoadOptionTable(descriptor_, option_id_, &table);
    win::GlobalLockGuard g(result);
    corvan::WriteAddr(g.data(), cfgjobresult::addr.offset, target_.addr);
    std::memcpy(g.data() + cfgjobresult::descriptor.offset, descriptor_, sizeof descriptor_);
    le::put_text(g.data(), cfgjobresult::szSysName, sys_name_);
    le::put(g.data(), cfgjobresult::wOptionId, option_id_);
    le::put(g.data(), cfgjobresult::dwTime, static_cast<DWORD>(std::time(nullptr)));
    le::put(g.data(), cfgjobresult::hHubBoards, boards.raw());
    le::put(g.data(), cfgjobresult::hHubPorts, ports.raw());
    le::put(g.data(), cfgjobresult::hHubSegments, segments.raw());
    le::put(g.data(), cfgjobresult::hHubAgents, agents.raw());
    le::put(g.data(), cfgjobresult::hOptionTable, table.raw());
    return result;
  }

  snmpcli::Target target_;
  std::uint64_t limit_ms_;
  std::uint64_t started_;
  mutable snmpcli::Handle pending_ = 0;
  mutable BYTE state_ = CJ_STATE_IDENTIFY;
  HGLOBAL result_{};
  BYTE descriptor_[LB_DESCRIPTOR_SIZE] = {};
  WORD option_id_ = 1;
  std::vector<Ids> tables_[4];
  std::vector<Ids> factor_columns_;
  std::vector<snmpcli::Binding> rows_[4];
  std::string sys_name_;
};

}  // namespace

std::unique_ptr<Job> StartHubJob(const Target& target, WORD limit_s) {
  auto job = std::make_unique<HubJob>(target, limit_s);
  if (!job->Start()) return nullptr;
  return job;
}

}  // namespace setkav::detail
