// The data collection service's block builder: a collection's samples from
// the store into one TRAWLDATABLOCK, the values of counters accumulated from
// the collection's first sample and their exact steps behind the samples;
// and the readers' Delta values. iTrawlGetData and the live service build
// blocks, the table and the export read the Delta values. See
// include/trawlapi.h.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "include/plenor.h"
#include "include/trawlapi.h"

namespace trawl {

Accumulator::Accumulator(const Collection& c) {
  for (const Statistic& st : c.stats) syntax_.push_back(st.syntax);
  prev_.assign(syntax_.size(), 0);
  acc_.assign(syntax_.size(), 0.0);
}

void Accumulator::Add(const Sample& s, std::span<float> values, std::span<DWORD> steps) {
  const bool restart = !first_ && s.uptime < prev_uptime_;
  for (std::size_t i = 0; i < syntax_.size(); ++i) {
    // Statistic 0 is the up-time; the others come from the raw values (a
    // short sample reads as zeros).
    const DWORD raw = i == 0 ? s.uptime : (i - 1 < s.raw.size() ? s.raw[i - 1] : 0);
    float value = 0;
    DWORD step = 0;
    switch (syntax_[i]) {
      case Syntax::kCounter:
        // A restart counts from 0; otherwise a fall of the raw value is a
        // wrap, and the unsigned difference is 2^32 - previous + raw.
        step = first_ ? 0 : restart ? raw : raw - prev_[i];
        acc_[i] += step;
        value = static_cast<float>(acc_[i]);
        break;
      case Syntax::kGauge: value = static_cast<float>(raw); break;
      case Syntax::kInteger: value = static_cast<float>(static_cast<std::int32_t>(raw)); break;
      case Syntax::kTimeTicks: value = static_cast<float>(raw / 100.0); break;
    }
    if (i < values.size()) values[i] = value;
    if (i < steps.size()) steps[i] = step;
    prev_[i] = raw;
  }
  prev_uptime_ = s.uptime;
  first_ = false;
}

std::size_t BlockStats(const Collection& c) { return std::min(c.stats.size(), kMaxStats); }

std::size_t BlockCounters(const Collection& c) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < BlockStats(c); ++i)
    if (c.stats[i].syntax == Syntax::kCounter) ++k;
  return k;
}

void WriteSteps(BYTE* b, DWORD samples, const Collection& c) {
  BYTE* area = b + SampleOffset(samples);
  le::put(area, kStepsTag, kStepsTagValue);
  le::put(area, kStepsSamples, samples);
  le::put(area, kStepsCounters, static_cast<DWORD>(BlockCounters(c)));
}

void WriteSampleSteps(BYTE* values, std::size_t n, const Collection& c, std::span<const DWORD> steps) {
  const std::size_t counters = BlockCounters(c);
  std::size_t k = 0;
  for (std::size_t i = 0; i < BlockStats(c); ++i)
    if (c.stats[i].syntax == Syntax::kCounter) le::wr32(values, (n * counters + k++) * 4, steps[i]);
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

namespace {

// One pass over the store: the block of the newest of `total` samples into
// *out. *read says how many samples the store gave (fewer than total when
// it holds fewer rows than it counted).
int BuildPass(Store& store, const Collection& c, DWORD total, Accumulator& acc, HGLOBAL* out, BuildState* state,
              DWORD* read) {
  const std::size_t n = BlockStats(c), counters = BlockCounters(c);
  const DWORD kept = std::min(total, MaxBlockSamples(counters));
  const DWORD skip = total - kept;
  HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(BlockSize(kept, counters)), __FILE__, __LINE__);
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
  std::array<float, kMaxStats> values{};
  std::array<DWORD, kMaxStats> steps{};
  BYTE* step_values = b + SampleOffset(kept) + kStepsValues;
  DWORD index = 0, written = 0;
  BuildState st;
  const int rc = total == 0 ? TR_OK : store.ForEachSample(c.id, 0, [&](const Sample& s) {
    acc.Add(s, std::span(values).first(n), std::span(steps).first(n));
    st.last_seq = s.seq;
    st.last_time = s.time;
    if (index >= skip && written < kept) {
      le::put(b + SampleOffset(written), kSampleTime, s.time);
      for (std::size_t i = 0; i < n; ++i) WriteValue(b, written, i, values[i]);
      WriteSampleSteps(step_values, written, c, steps);
      ++written;
    }
    ++index;
    return index < total;
  });
  le::put(b, kBlkSampleCount, written);
  // The steps follow the last sample written.
  if (written < kept)
    std::memmove(b + SampleOffset(written) + kStepsValues, step_values, std::size_t{written} * counters * 4);
  WriteSteps(b, written, c);
  vUnlockMem(h, __FILE__, __LINE__);
  if (rc != TR_OK) {
    vFreeMem(h, __FILE__, __LINE__);
    return rc;
  }
  st.last_values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  if (state) *state = std::move(st);
  *out = h;
  *read = index;
  return TR_OK;
}

}  // namespace

int BuildBlock(Store& store, const Collection& c, Accumulator& acc, HGLOBAL* out, BuildState* state) {
  *out = HGLOBAL{};
  // As many samples as the collection counted: those stored after the
  // count was read wait for the next block.
  DWORD read = 0;
  if (const int rc = BuildPass(store, c, c.samples, acc, out, state, &read); rc != TR_OK) return rc;
  if (read == c.samples) return TR_OK;
  // The store holds fewer rows than it counted: the newest of the rows
  // there are, from the first again.
  vFreeMem(*out, __FILE__, __LINE__);
  *out = HGLOBAL{};
  acc = Accumulator(c);
  return BuildPass(store, c, read, acc, out, state, &read);
}

// ---- Reading the Delta values ----------------------------------------------------

Deltas::Deltas(const BYTE* b, std::size_t size) : b_(b) {
  for (int& x : index_) x = -1;
  const WORD stats = StatCount(b, size);
  const DWORD samples = SampleCount(b, size);
  if (!stats) return;
  std::size_t counters = 0;
  for (WORD i = 0; i < stats; ++i)
    if (le::get(b + StatOffset(i), kStatCounter) == 0) index_[i] = static_cast<int>(counters++);
  const std::size_t at = SampleOffset(samples);
  if (size < at + kStepsValues) return;
  const BYTE* area = b + at;
  if (le::get(area, kStepsTag) != kStepsTagValue || le::get(area, kStepsSamples) != samples ||
      le::get(area, kStepsCounters) != counters || size - at < StepsSize(samples, counters))
    return;
  steps_ = area + kStepsValues;
  counters_ = counters;
}

double Deltas::At(std::size_t n, std::size_t i) const {
  if (n == 0) return 0;
  if (steps_ && i < kMaxStats && index_[i] >= 0)
    return le::rd32(steps_, (n * counters_ + static_cast<std::size_t>(index_[i])) * 4);
  const float d = ReadValue(b_, n, i) - ReadValue(b_, n - 1, i);
  return std::isnan(d) || d < 0 ? 0.0 : d;
}

}  // namespace trawl
