// The data collection service's block builder: a collection's samples from
// the store into one TRAWLDATABLOCK, the values of counters accumulated from
// the collection's first sample. iTrawlGetData and the live service call it.
// See include/trawlapi.h.
#include <algorithm>
#include <cstring>

#include "include/plenor.h"
#include "include/trawlapi.h"

namespace trawl {

Accumulator::Accumulator(const Collection& c) {
  for (const Statistic& st : c.stats) syntax_.push_back(st.syntax);
  prev_.assign(syntax_.size(), 0);
  acc_.assign(syntax_.size(), 0.0);
}

void Accumulator::Add(const Sample& s, float* values) {
  const bool restart = !first_ && s.uptime < prev_uptime_;
  for (std::size_t i = 0; i < syntax_.size(); ++i) {
    // Statistic 0 is the up-time; the others come from the raw values (a
    // short sample reads as zeros).
    const DWORD raw = i == 0 ? s.uptime : (i - 1 < s.raw.size() ? s.raw[i - 1] : 0);
    switch (syntax_[i]) {
      case Syntax::kCounter:
        if (first_) {
          acc_[i] = 0;
        } else if (restart) {
          acc_[i] += raw;
        } else if (raw >= prev_[i]) {
          acc_[i] += static_cast<double>(raw - prev_[i]);
        } else {
          acc_[i] += 4294967296.0 - prev_[i] + raw;  // the counter wrapped
        }
        values[i] = static_cast<float>(acc_[i]);
        break;
      case Syntax::kGauge: values[i] = static_cast<float>(raw); break;
      case Syntax::kInteger: values[i] = static_cast<float>(static_cast<std::int32_t>(raw)); break;
      case Syntax::kTimeTicks: values[i] = static_cast<float>(raw / 100.0); break;
    }
    prev_[i] = raw;
  }
  prev_uptime_ = s.uptime;
  first_ = false;
}

void DeviceOf(const NETADDR& addr, std::string* name, WORD* type) {
  *name = corvan::AddrText(addr);
  *type = 0;
  plenor::Db db;
  plenor::Device d;
  if (db.Open(plenor::DbPath()) == PL_OK && db.Get(addr, &d) == PL_OK) {
    if (!d.name.empty()) *name = d.name;
    *type = d.type;
  }
}

void WriteHeader(BYTE* b, const Collection& c, const std::string& device_name, WORD device_type) {
  std::memset(b, 0, kHeaderSize);
  corvan::WriteAddr(b, kBlkAddr.offset, c.addr);
  le::put_text(b, kBlkName, device_name);
  le::put(b, kBlkType, device_type);
  le::put_text(b, kBlkSection, c.name);
  const std::size_t n = std::min(c.stats.size(), kMaxStats);
  le::put(b, kBlkStatCount, static_cast<DWORD>(n));
  int groups = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Statistic& st = c.stats[i];
    BYTE* e = b + StatOffset(i);
    le::put_text(e, kStatName, st.label);
    const bool counter = st.syntax == Syntax::kCounter;
    const WORD kind = counter ? kKindWhole : st.syntax == Syntax::kTimeTicks ? kKindDecimal : kKindGauge;
    le::put(e, kStatKind, kind);
    le::put(e, kStatGroup, static_cast<DWORD>(st.group));
    le::put(e, kStatCounter, counter ? 0 : 1);
    groups = std::max(groups, st.group);
  }
  le::put(b, kBlkGroupCount, static_cast<DWORD>(groups));
}

int BuildBlock(Store& store, const Collection& c, Accumulator& acc, HGLOBAL* out, BuildState* state) {
  *out = HGLOBAL{};
  const DWORD total = c.samples;
  const DWORD kept = std::min(total, kMaxBlockSamples);
  const DWORD skip = total - kept;
  HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(BlockSize(kept)), __FILE__, __LINE__);
  if (!h) return TR_RC_NOMEM;
  auto* b = static_cast<BYTE*>(lpLockMem(h, __FILE__, __LINE__));
  if (!b) {
    vFreeMem(h, __FILE__, __LINE__);
    return TR_RC_NOMEM;
  }
  std::string name;
  WORD type = 0;
  DeviceOf(c.addr, &name, &type);
  WriteHeader(b, c, name, type);
  const std::size_t n = std::min(c.stats.size(), kMaxStats);
  float values[kMaxStats] = {};
  DWORD index = 0, written = 0;
  BuildState st;
  const int rc = store.ForEachSample(c.id, 0, [&](const Sample& s) {
    acc.Add(s, values);
    st.last_seq = s.seq;
    st.last_time = s.time;
    // Samples stored after the count was read wait for the next block.
    if (index >= skip && written < kept) {
      le::put(b + SampleOffset(written), kSampleTime, s.time);
      for (std::size_t i = 0; i < n; ++i) WriteValue(b, written, i, values[i]);
      ++written;
    }
    ++index;
    return index < total;
  });
  le::put(b, kBlkSampleCount, written);
  vUnlockMem(h, __FILE__, __LINE__);
  if (rc != TR_OK) {
    vFreeMem(h, __FILE__, __LINE__);
    return rc;
  }
  st.last_values.assign(values, values + n);
  if (state) *state = std::move(st);
  *out = h;
  return TR_OK;
}

}  // namespace trawl
