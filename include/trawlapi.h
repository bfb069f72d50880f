// TRAWLAPI, the data collection service, as `reports` calls it, and the
// layout of the data block it hands over.
//
// A collection names a device, an interval and up to 31 statistics (MIB
// objects of the device); the collector (`trawl collect`, suite/trawlcoll.cpp)
// polls it over SNMP into an SQLite sample store ("trawl.db" in the suite
// directory, write-ahead, so a reader never waits for the writer), and
// iTrawlGetData builds a TRAWLDATABLOCK of its samples: one shareable global
// block that the caller owns. Blocks are byte-exact: every field is read and
// written through the little-endian accessors of platform/win/le.h by the
// named offsets below, and readers take at most 31 statistics and only the
// samples that lie inside the block, whatever its counts say. The collector is
// another program, so only data-free notices cross between programs: it
// broadcasts "WM_TRAWL_SAMPLE" (lParam = collection id) after each sample,
// and the service in `reports` builds the new blocks there and sends them as
// "wm_TRAWLData_Live" (wParam = the block's handle) to that program's own
// top-level windows; that name is kept local (platform/win/ipc.h), so a
// handle never arrives from another program. One thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "include/corvan.h"
#include "platform/win/le.h"
#include "platform/win/memory.h"
#include "platform/win/windef.h"

// ---- The data block ---------------------------------------------------------------

namespace trawl {

inline constexpr std::size_t kMaxStats = 31;
inline constexpr std::size_t kStatSize = 64;
inline constexpr std::size_t kSampleSize = 128;

// TRAWLDATABLOCK: the header, then the samples, oldest first.
inline constexpr le::Field kBlkAddr{5, NETADDR_SIZE};
inline constexpr le::Field kBlkName{16, 20};
inline constexpr le::Field kBlkType{89, 2};
inline constexpr le::Field kBlkSection{91, 93};
inline constexpr le::Field kBlkStatCount{184, 2};
inline constexpr le::Field kBlkGroupCount{186, 2};
inline constexpr le::Field kBlkStats{188, kMaxStats * kStatSize};
inline constexpr le::Field kBlkSampleCount{2172, 4};
inline constexpr std::size_t kBlkSamples = 2176;
inline constexpr std::size_t kHeaderSize = kBlkSamples;

static_assert(kBlkAddr.end() == kBlkName.offset && kBlkName.end() == 36);
static_assert(kBlkType.offset == 89 && kBlkType.end() == kBlkSection.offset);
static_assert(kBlkSection.end() == kBlkStatCount.offset && kBlkStatCount.end() == kBlkGroupCount.offset);
static_assert(kBlkGroupCount.end() == kBlkStats.offset && kBlkStats.end() == kBlkSampleCount.offset);
static_assert(kBlkSampleCount.end() == kBlkSamples);

// TRAWLSTAT, at kBlkStats.offset + i * kStatSize.
inline constexpr le::Field kStatName{0, 30};
inline constexpr le::Field kStatKind{30, 2};
inline constexpr le::Field kStatGroup{32, 1};
inline constexpr le::Field kStatCounter{33, 1};
static_assert(kStatName.end() == kStatKind.offset && kStatKind.end() == kStatGroup.offset);
static_assert(kStatGroup.end() == kStatCounter.offset && kStatCounter.end() + 30 == kStatSize);

// TRAWLSAMPLE, at kBlkSamples + n * kSampleSize: the time (seconds since
// 1970, UTC), then 31 single-precision floats.
inline constexpr le::Field kSampleTime{0, 4};
inline constexpr std::size_t kSampleValues = 4;
static_assert(kSampleTime.end() == kSampleValues && kSampleValues + kMaxStats * 4 == kSampleSize);

// Value kinds of TRAWLSTAT.
inline constexpr WORD kKindWhole = 0;   // a counter
inline constexpr WORD kKindGauge = 4;   // INTEGER and Gauge
inline constexpr WORD kKindDecimal = 8;  // TimeTicks, in seconds

// The statistic that separates the header statistics from the shown ones;
// the service makes it statistic 0 of every collection (sysUpTime.0).
inline constexpr const char* kUpTimeLabel = "Up Time";
// Predefined groups run 1 to 12 (0: in no group).
inline constexpr int kMaxGroup = 12;
// The newest samples a block holds at most.
inline constexpr DWORD kMaxBlockSamples = 130000;

constexpr std::size_t StatOffset(std::size_t i) { return kBlkStats.offset + i * kStatSize; }
constexpr std::size_t SampleOffset(std::size_t n) { return kBlkSamples + n * kSampleSize; }
constexpr std::size_t ValueOffset(std::size_t n, std::size_t i) { return SampleOffset(n) + kSampleValues + 4 * i; }
constexpr std::size_t BlockSize(std::size_t samples) { return kBlkSamples + samples * kSampleSize; }
static_assert(BlockSize(kMaxBlockSamples) <= kGlobalMaxBlock, "the largest block the platform gives");

// The counters' exact steps, which the service writes right behind the
// last sample (at SampleOffset(sample count)): the Delta columns come from
// them, since the float of an accumulated value no longer moves by every
// count once it passes 2^24. A tag, the samples it covers (the block's
// sample count), the counters (the statistics with counter flag 0, in
// statistic order), then per sample, per counter, the step from the
// previous sample the store kept: the raw difference with the wrap and
// restart rules, 0 for the collection's first sample. A block made
// elsewhere may have none; readers then take the difference of the values.
inline constexpr le::Field kStepsTag{0, 4};
inline constexpr le::Field kStepsSamples{4, 4};
inline constexpr le::Field kStepsCounters{8, 2};
inline constexpr std::size_t kStepsValues = 12;
inline constexpr DWORD kStepsTagValue = 0x50455453;  // "STEP"
static_assert(kStepsTag.end() == kStepsSamples.offset && kStepsSamples.end() == kStepsCounters.offset);
static_assert(kStepsCounters.end() <= kStepsValues);

constexpr std::size_t StepsSize(std::size_t samples, std::size_t counters) {
  return kStepsValues + samples * counters * 4;
}
// A block of that many samples with the steps of that many counters.
constexpr std::size_t BlockSize(std::size_t samples, std::size_t counters) {
  return BlockSize(samples) + StepsSize(samples, counters);
}
// The newest samples a block with the steps of that many counters holds at
// most: kMaxBlockSamples, or fewer when they would pass the platform's
// largest block.
constexpr DWORD MaxBlockSamples(std::size_t counters) {
  const std::size_t fit = (kGlobalMaxBlock - BlockSize(0, 0)) / (kSampleSize + 4 * counters);
  return fit < kMaxBlockSamples ? static_cast<DWORD>(fit) : kMaxBlockSamples;
}
static_assert(BlockSize(MaxBlockSamples(kMaxStats), kMaxStats) <= kGlobalMaxBlock);
static_assert(BlockSize(MaxBlockSamples(0), 0) <= kGlobalMaxBlock);

// The statistics a reader may take: the count field, at most 31; 0 for a
// block shorter than its header.
inline WORD StatCount(const BYTE* b, std::size_t size) {
  if (!b || size < kHeaderSize) return 0;
  const WORD n = static_cast<WORD>(le::get(b, kBlkStatCount));
  return n > kMaxStats ? static_cast<WORD>(kMaxStats) : n;
}
// The samples a reader may take: the count field, but only those inside the
// block.
inline DWORD SampleCount(const BYTE* b, std::size_t size) {
  if (!b || size < kHeaderSize) return 0;
  const DWORD n = le::get(b, kBlkSampleCount);
  const std::size_t inside = (size - kHeaderSize) / kSampleSize;
  return n > inside ? static_cast<DWORD>(inside) : n;
}
inline float ReadValue(const BYTE* b, std::size_t n, std::size_t i) {
  return le::rdf32(b, ValueOffset(n, i));
}
inline void WriteValue(BYTE* b, std::size_t n, std::size_t i, float v) {
  le::wrf32(b, ValueOffset(n, i), v);
}
inline DWORD ReadTime(const BYTE* b, std::size_t n) { return le::get(b + SampleOffset(n), kSampleTime); }

// The Delta values of a block's counters, for the table and the export.
class Deltas {
 public:
  // b: the block, size bytes; the steps are taken when they are there
  // whole and agree with the block's counts.
  Deltas(const BYTE* b, std::size_t size);
  // The Delta of statistic i at sample n (both inside the block): 0 for
  // sample 0; the exact step of a counter the block has steps for; else
  // the difference of the two values, 0 when it falls or is no number.
  double At(std::size_t n, std::size_t i) const;
  bool Exact() const { return steps_ != nullptr; }

 private:
  const BYTE* b_;
  const BYTE* steps_ = nullptr;  // the first step value
  std::size_t counters_ = 0;
  int index_[kMaxStats];  // each statistic's counter index, -1 for others
};

}  // namespace trawl

// ---- Entries -----------------------------------------------------------------------

constexpr const char* kTrawlFile = "trawl.db";
constexpr const char* kTrawlSampleMessage = "WM_TRAWL_SAMPLE";
constexpr const char* kTrawlLiveMessage = "wm_TRAWLData_Live";

constexpr int TR_OK = 0;
constexpr int TR_RC_UNKNOWN = 1;   // no collection of that id
constexpr int TR_RC_STORE = 2;     // the store cannot be opened or read
constexpr int TR_RC_NOMEM = 3;     // no memory for the block
constexpr int TR_RC_NOSAVE = 4;    // the export file could not be written

// Entry 14: the block of the collection's samples into *handle, a shareable
// block that the caller owns and frees (vFreeMem). The first call for a live
// collection starts the live notices in this program. The first argument is
// reserved (0).
int iTrawlGetData(WORD reserved, DWORD id, HGLOBAL* handle);
// Entry 22: 1 while the collection is live (not stopped and short of its
// sample count), else 0. The first and last arguments are reserved (0).
int iTrawlIsLive(WORD reserved, DWORD id, WORD reserved2);
// Entry 20: writes every sample of the block to an export file at path, in
// the statistics table's columns (the time stamp as local
// "YYYY-MM-DD HH:MM:SS"; the statistics behind "Up Time"; a counter as
// "name (Acc)" and "name (Delta)", the Delta as Deltas gives it: the exact
// step the block carries, else against the previous sample, 0 for the
// first, a fall or not a number) and number formats ("%.0f" for
// kinds 0 and 4, "%.4f" for kind 8, empty otherwise). The extension decides,
// without regard to case: ".tab" tab-separated with a header line, ".ht3"
// HTML 3.2 (<TABLE BORDER=1> with a <CAPTION>), ".htm" or ".html" HTML with
// <meta charset="utf-8">, any other tab-separated. HTML escapes &, <, > and
// "; a tab or a line break inside a text becomes a blank. UTF-8, written
// atomically (the old file stays when anything fails). TR_OK when written,
// else TR_RC_NOSAVE.
int iTrawlSaveFile(const char* path, HGLOBAL block, WORD reserved);

// The callback a program may give the service (four 16-bit arguments, the
// last the status).
using TRAWLRESPPROC = int (*)(WORD, WORD, WORD, WORD);

// ---- The store, the block builder and the live service, for the tool and tests ----

struct sqlite3;

namespace trawl {

// The syntaxes a statistic may have.
enum class Syntax : int { kCounter = 1, kGauge = 2, kInteger = 3, kTimeTicks = 4 };
const char* SyntaxText(Syntax s);

struct Statistic {
  std::string label;   // at most 29 characters
  std::string object;  // as written: "ifInOctets.3", "sysUpTime"
  std::vector<std::uint32_t> oid;
  Syntax syntax = Syntax::kCounter;
  int group = 0;  // 0 .. 12
};

struct Collection {
  DWORD id = 0;
  NETADDR addr{};
  std::string name;  // the reports.ini section, at most 92 characters
  DWORD interval = 60;  // seconds, 1 .. 86400
  DWORD wanted = 0;     // samples to take; 0: until stopped
  bool stopped = false;
  DWORD samples = 0;  // samples stored
  std::vector<Statistic> stats;  // statistic 0 is "Up Time"
  bool Live() const { return !stopped && (wanted == 0 || samples < wanted); }
};

// One poll's answer: raw values of statistics 1 .. n-1 (statistic 0 is the
// up-time).
struct Sample {
  std::int64_t seq = 0;
  DWORD time = 0;
  DWORD uptime = 0;  // hundredths of a second
  std::vector<DWORD> raw;
};

inline constexpr DWORD kMaxInterval = 86400;
inline constexpr std::size_t kMaxNameLength = 92;
inline constexpr std::size_t kMaxLabelLength = 29;

// The store's path (suite directory).
std::string StorePath();

// One connection to the store (created with its tables when missing). Each
// change and each sample is one transaction; texts are bound parameters.
class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // TR_OK or TR_RC_STORE.
  int Open(const std::string& path);
  bool IsOpen() const { return db_ != nullptr; }

  // Stores a new collection (its id is given to c->id); the caller has
  // checked it (CheckCollection).
  int Define(Collection* c);
  int Get(DWORD id, Collection* out);
  int List(std::vector<Collection>* out);
  int Stop(DWORD id);
  int Remove(DWORD id);
  // Appends a sample (its seq is given to s->seq).
  int AddSample(DWORD id, Sample* s);
  // Calls fn for each sample with seq > after, oldest first; fn answers false
  // to stop. TR_OK, or TR_RC_STORE when the store could not be read.
  int ForEachSample(DWORD id, std::int64_t after, const std::function<bool(const Sample&)>& fn);

  ::sqlite3* raw() const { return db_; }

 private:
  int ReadStats(Collection* c);
  ::sqlite3* db_ = nullptr;
};

// Checks a collection before it is stored, against the names already in
// use: an empty text when it may be stored, else what is wrong.
std::string CheckCollection(const Collection& c, const std::vector<std::string>& names_in_use);

// The block values of each sample of one collection, in order: counters
// count from the collection's first sample (a fall of the raw value while
// the up-time rose is a wrap of 2^32, a fall of the up-time a restart whose
// step adds the new raw value), gauges and integers are the raw value,
// time ticks are seconds.
class Accumulator {
 public:
  explicit Accumulator(const Collection& c);
  // The next sample: values[i] the block value of statistic i and steps[i]
  // its exact step (counters; 0 for the others and the first sample), for
  // as many statistics as each span holds (at most size()).
  void Add(const Sample& s, std::span<float> values, std::span<DWORD> steps);
  std::size_t size() const { return syntax_.size(); }

 private:
  std::vector<Syntax> syntax_;
  std::vector<DWORD> prev_;
  std::vector<double> acc_;
  DWORD prev_uptime_ = 0;
  bool first_ = true;
};

// Writes the header of a collection's block (name, address, type, section,
// statistics, group count); the sample count is the caller's.
void WriteHeader(BYTE* b, const Collection& c, const std::string& device_name, WORD device_type);
// The device's name for the block (the device database's, else the
// address text) and its type (0 when unknown).
void DeviceOf(const NETADDR& addr, std::string* name, WORD* type);
// The statistics a collection's block carries (at most 31), and the
// counters among them.
std::size_t BlockStats(const Collection& c);
std::size_t BlockCounters(const Collection& c);
// The steps' tag and counts behind the last of `samples` samples of b.
void WriteSteps(BYTE* b, DWORD samples, const Collection& c);
// Sample n's steps (steps[i] for statistic i) into the step values, the
// area behind that tag.
void WriteSampleSteps(BYTE* values, std::size_t n, const Collection& c, std::span<const DWORD> steps);

// What the builder leaves behind for the live service: the last sample it
// read, its values and the running state.
struct BuildState {
  std::int64_t last_seq = 0;
  DWORD last_time = 0;
  std::vector<float> last_values;
};

// The full block of the collection: at most the newest MaxBlockSamples
// samples of the rows the store holds, and their steps. TR_OK with *out, or TR_RC_STORE / TR_RC_NOMEM. `acc` (made for c)
// is left at the last sample; `state` (when given) says which that was.
int BuildBlock(Store& store, const Collection& c, Accumulator& acc, HGLOBAL* out, BuildState* state);

// The live service of this program (trawllive.cpp): the hidden window that
// hears "WM_TRAWL_SAMPLE", the collections it follows, and the blocks it
// sent. Tests reset it between cases.
namespace live {
HWND ServiceWindow();
// Whether the program's first live block has been sent.
bool FirstSent();
void Reset();
// Called by iTrawlGetData for a live collection it built a block of.
void Follow(const Collection& c, Accumulator acc, const BuildState& state);
}  // namespace live

}  // namespace trawl
