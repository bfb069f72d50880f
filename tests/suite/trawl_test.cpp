// The data collection service in one process, on a real SQLite store of a
// fresh suite directory: the block as the builder writes it (header, kinds,
// groups, counters from the first sample with wraps and restarts, the
// newest samples that fit the platform's largest block), the bounded readers against a hand-made block
// whose counts lie, the entries' results, and the live notices (the first
// live block whole and the program's, later ones two samples each and the
// service's, repeats and other collections sending nothing).
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/win/atom.h"
#include "platform/win/loop.h"
#include "platform/win/message.h"
#include "platform/win/paths.h"
#include "platform/win/window.h"
#include "tests/suite/trawltest.h"

namespace {

using namespace trawltest;
using trawl::Syntax;

const std::vector<std::uint32_t> kInOctets3{1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 3};
const std::vector<std::uint32_t> kSpeed3{1, 3, 6, 1, 2, 1, 2, 2, 1, 5, 3};
const std::vector<std::uint32_t> kStatus3{1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 3};
const std::vector<std::uint32_t> kLastChange3{1, 3, 6, 1, 2, 1, 2, 2, 1, 9, 3};

class TrawlTest : public StoreFixture {};

TEST_F(TrawlTest, BlockHeaderNamesTheDeviceAndDescribesEachStatistic) {
  AddDevice("127.0.0.11", "sw24-lab-with-a-long-name", 14);
  const DWORD id = Define(Coll("127.0.0.11", "Port 3 traffic",
                               {Stat("In Octets", kInOctets3, Syntax::kCounter, 2),
                                Stat("Speed", kSpeed3, Syntax::kGauge, 5),
                                Stat("Status", kStatus3, Syntax::kInteger),
                                Stat("Last Change", kLastChange3, Syntax::kTimeTicks, 1)}));
  const Read r = Fetch(id);
  EXPECT_EQ(r.addr, "127.0.0.11");
  EXPECT_EQ(r.name, "sw24-lab-with-a-lon") << "19 characters of the database's name";
  EXPECT_EQ(r.type, 14);
  EXPECT_EQ(r.section, "Port 3 traffic");
  EXPECT_EQ(r.groups, 5) << "the highest group used";
  ASSERT_EQ(r.stats, 5);
  struct Row {
    const char* label;
    WORD kind;
    BYTE counter_flag, group;
  };
  const Row rows[] = {{"Up Time", 8, 1, 0}, {"In Octets", 0, 0, 2}, {"Speed", 4, 1, 5}, {"Status", 4, 1, 0},
                      {"Last Change", 8, 1, 1}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].label);
    EXPECT_EQ(r.labels[i], rows[i].label);
    EXPECT_EQ(r.kinds[i], rows[i].kind);
    EXPECT_EQ(r.counter_flags[i], rows[i].counter_flag);
    EXPECT_EQ(r.group_of[i], rows[i].group);
  }
  EXPECT_TRUE(r.times.empty());

  // A device the database does not know: its address text, type 0.
  const DWORD other = Define(Coll("10.9.8.7", "Unknown", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  const Read u = Fetch(other);
  EXPECT_EQ(u.name, "10.9.8.7");
  EXPECT_EQ(u.type, 0);

  // Bytes the program does not read are zero.
  HGLOBAL h{};
  ASSERT_EQ(iTrawlGetData(0, id, &h), TR_OK);
  {
    win::GlobalLockGuard g(h);
    for (std::size_t off : {0u, 1u, 2u, 3u, 4u}) EXPECT_EQ(g.data()[off], 0) << off;
    for (std::size_t off = 36; off < 89; ++off) EXPECT_EQ(g.data()[off], 0) << off;
    for (std::size_t off = 34; off < 64; ++off) EXPECT_EQ(g.data()[trawl::StatOffset(1) + off], 0) << off;
    EXPECT_EQ(GlobalFlags(h) & GMEM_SHARE, GMEM_SHARE) << "a shareable block";
  }
  vFreeMem(h, __FILE__, __LINE__);
}

// The values of counters, gauges, integers and time ticks, sample by
// sample, as a table of raw answers against block values.
TEST_F(TrawlTest, CountersCountFromTheFirstSampleThroughWrapsAndRestarts) {
  const DWORD id = Define(Coll("127.0.0.11", "Values",
                               {Stat("In Octets", kInOctets3, Syntax::kCounter),
                                Stat("Speed", kSpeed3, Syntax::kGauge),
                                Stat("Status", kStatus3, Syntax::kInteger)}));
  struct Row {
    const char* what;
    DWORD uptime, octets, speed, status;
    float up_s, acc, gauge, integer;
  };
  const Row rows[] = {
      {"first sample counts 0", 1000, 4294966000u, 10, 1, 10.0f, 0, 10, 1},
      {"growth", 2000, 4294967000u, 100000000, 2, 20.0f, 1000, 1e8f, 2},
      {"a wrap adds 2^32 (4294967000 then 200 is +496)", 3000, 200, 7, 0xFFFFFFFFu, 30.0f, 1496, 7, -1},
      {"a restart adds the new raw value", 50, 50, 7, 1, 0.5f, 1546, 7, 1},
      {"growth after the restart", 150, 80, 7, 1, 1.5f, 1576, 7, 1},
      {"a fall with the up-time unchanged is a wrap", 150, 79, 7, 1, 1.5f, 1576 + 4294967295.0f, 7, 1},
  };
  DWORD t = 1700000000;
  for (const Row& r : rows) AddSample(id, t++, r.uptime, {r.octets, r.speed, r.status});
  const Read b = Fetch(id);
  ASSERT_EQ(b.values.size(), std::size(rows));
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(rows[n].what);
    EXPECT_EQ(b.times[n], 1700000000 + n);
    EXPECT_FLOAT_EQ(b.values[n][0], rows[n].up_s);
    EXPECT_FLOAT_EQ(b.values[n][1], rows[n].acc);
    EXPECT_FLOAT_EQ(b.values[n][2], rows[n].gauge);
    EXPECT_FLOAT_EQ(b.values[n][3], rows[n].integer);
  }
}

// The Delta of a counter is its exact raw step, where the float of the
// accumulated value moves in steps of 16 (at 1.7e8) or 512 (above 2^32);
// the accumulated value itself stays the float. The table's export shows
// the same Delta values.
TEST_F(TrawlTest, DeltasAreTheExactRawStepsWhereTheAccumulatedFloatIsCoarse) {
  setenv("TZ", "UTC", 1);
  tzset();
  const DWORD id = Define(Coll("127.0.0.11", "Exact", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  struct Row {
    const char* what;
    DWORD uptime, octets;
    double delta;
  };
  const Row rows[] = {
      {"the first sample", 100, 1000, 0},
      {"to 1.7e8", 200, 1000 + 170000000u, 170000000},
      {"a step of 181206 where the float moves by 16", 300, 170181206u + 1000, 181206},
      {"a counter reset counts as a wrap", 400, 50, 4294967296.0 - 170182206 + 50},
      {"a step of 100 above 2^32", 500, 150, 100},
      {"and another", 600, 250, 100},
      {"a restart counts the new raw value", 10, 7, 7},
      {"a step of 100 after the restart", 20, 107, 100},
  };
  DWORD t = 1700000000;
  for (const Row& r : rows) AddSample(id, t++, r.uptime, {r.octets});
  HGLOBAL h{};
  ASSERT_EQ(iTrawlGetData(0, id, &h), TR_OK);
  const Read b = ReadBlock(h);
  const std::string tab = suite_.dir() + "/exact.tab";
  ASSERT_EQ(iTrawlSaveFile(tab.c_str(), h, 0), TR_OK);
  vFreeMem(h, __FILE__, __LINE__);
  std::string text;
  ASSERT_TRUE(win::ReadWholeFile(tab, text));
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(text.substr(at, nl - at));
  ASSERT_TRUE(b.exact);
  ASSERT_EQ(b.deltas.size(), std::size(rows));
  ASSERT_EQ(lines.size(), std::size(rows) + 1);
  double acc = 0;
  for (std::size_t n = 0; n < std::size(rows); ++n) {
    SCOPED_TRACE(rows[n].what);
    acc += rows[n].delta;
    EXPECT_EQ(b.deltas[n][1], rows[n].delta);
    EXPECT_EQ(b.values[n][1], static_cast<float>(acc)) << "the accumulated value is the float";
    char cells[64];
    std::snprintf(cells, sizeof cells, "\t%.0f\t%.0f", static_cast<double>(static_cast<float>(acc)), rows[n].delta);
    EXPECT_NE(lines[n + 1].find(cells), std::string::npos) << lines[n + 1];
  }
}

// A count of samples that disagrees with the rows the store holds: the
// block holds the rows there are, up to the count.
TEST_F(TrawlTest, TheBlockHoldsTheRowsThereAreWhateverTheCountSays) {
  const DWORD id = Define(Coll("127.0.0.11", "Counted", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  for (DWORD n = 0; n < 3; ++n) AddSample(id, 100 + n, 100 * (n + 1), {10 * n});
  struct Case {
    const char* what;
    DWORD count;
    std::vector<DWORD> times;
  };
  const Case cases[] = {
      {"a count far past the rows", 5000000, {100, 101, 102}},
      {"a count past the rows by one", 4, {100, 101, 102}},
      {"rows stored after the count wait", 2, {100, 101}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sql =
        "UPDATE collections SET samples = " + std::to_string(c.count) + " WHERE id = " + std::to_string(id);
    ASSERT_EQ(sqlite3_exec(store_.raw(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    HGLOBAL h{};
    ASSERT_EQ(iTrawlGetData(0, id, &h), TR_OK);
    EXPECT_EQ(GlobalSize(h), trawl::BlockSize(c.times.size(), 1));
    const Read r = ReadBlock(h);
    vFreeMem(h, __FILE__, __LINE__);
    EXPECT_EQ(r.times, c.times);
    EXPECT_TRUE(r.exact);
  }
}

TEST_F(TrawlTest, BlockKeepsTheNewestSamplesCountingFromTheFirst) {
  const DWORD id = Define(Coll("127.0.0.11", "Long", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  // Written in one transaction here (the store writes one per sample), in
  // the store's own row form: up-time and raw values as 32-bit words.
  // The newest samples that fit the platform's largest block with the
  // steps of the one counter, and five more.
  const DWORD most = trawl::MaxBlockSamples(1);
  ASSERT_LT(most, trawl::kMaxBlockSamples);
  const DWORD total = most + 5;
  sqlite3* db = store_.raw();
  ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* ins = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO samples(collection, seq, time, uptime, raw) VALUES(?1, ?2, ?3, ?4, ?5)",
                               -1, &ins, nullptr),
            SQLITE_OK);
  for (DWORD n = 0; n < total; ++n) {
    BYTE raw[4];
    le::wr32(raw, 0, 10 * n);
    sqlite3_bind_int64(ins, 1, id);
    sqlite3_bind_int64(ins, 2, n + 1);
    sqlite3_bind_int64(ins, 3, 1000 + n);
    sqlite3_bind_int64(ins, 4, 100 * (n + 1));
    sqlite3_bind_blob(ins, 5, raw, 4, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  const std::string count = "UPDATE collections SET samples = " + std::to_string(total) + " WHERE id = " + std::to_string(id);
  ASSERT_EQ(sqlite3_exec(db, count.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  HGLOBAL h{};
  ASSERT_EQ(iTrawlGetData(0, id, &h), TR_OK);
  EXPECT_EQ(GlobalSize(h), trawl::BlockSize(most, 1));
  EXPECT_LE(GlobalSize(h), kGlobalMaxBlock);
  const Read r = ReadBlock(h);
  vFreeMem(h, __FILE__, __LINE__);
  ASSERT_EQ(r.times.size(), most);
  EXPECT_EQ(r.times.front(), 1005u) << "the five oldest are left out";
  EXPECT_FLOAT_EQ(r.values.front()[1], 50.0f) << "but still counted from the first sample";
  EXPECT_EQ(r.times.back(), 1000 + total - 1);
  EXPECT_FLOAT_EQ(r.values.back()[1], 10.0f * (total - 1));
}

// A store written elsewhere may hold what the service never stores: a
// statistic's group outside 0..12 reads as no group, so that neither the
// block's group count (the reports' "Group n" list) nor a statistic's
// one-byte group field takes it.
TEST_F(TrawlTest, GroupsTheServiceNeverStoresReadAsNone) {
  const DWORD id = Define(Coll("127.0.0.11", "Groups",
                               {Stat("A", kInOctets3, Syntax::kCounter, 3), Stat("B", kSpeed3, Syntax::kGauge, 3)}));
  struct Case {
    long long stored;
    BYTE read;
  } cases[] = {{300, 0}, {-1, 0}, {13, 0}, {65536 + 2, 0}, {12, 12}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string sql =
        "UPDATE stats SET grp = " + std::to_string(c.stored) + " WHERE idx = 1 AND collection = " + std::to_string(id);
    ASSERT_EQ(sqlite3_exec(store_.raw(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    const Read r = Fetch(id);
    ASSERT_EQ(r.stats, 3);
    EXPECT_EQ(r.group_of[1], c.read);
    EXPECT_EQ(r.group_of[2], 3);
    EXPECT_EQ(r.groups, std::max<WORD>(3, c.read));
  }
}

// A reader takes at most 31 statistics and only the samples inside the
// block, whatever the counts say; samples past 64 KB read whole.
TEST(TrawlBlockReaders, CountsAreCheckedAgainstTheBlock) {
  const std::size_t samples = 600;  // 2176 + 600 * 128 bytes: past 64 KB
  std::vector<BYTE> b(trawl::BlockSize(samples));
  le::put(b.data(), trawl::kBlkStatCount, 40);
  le::put(b.data(), trawl::kBlkSampleCount, 100000);
  for (std::size_t n = 0; n < samples; ++n) {
    le::put(b.data() + trawl::SampleOffset(n), trawl::kSampleTime, static_cast<DWORD>(n));
    for (std::size_t i = 0; i < trawl::kMaxStats; ++i)
      trawl::WriteValue(b.data(), n, i, static_cast<float>(n * 100 + i));
  }
  EXPECT_EQ(trawl::StatCount(b.data(), b.size()), 31);
  EXPECT_EQ(trawl::SampleCount(b.data(), b.size()), samples);
  EXPECT_GT(trawl::SampleOffset(samples - 1), 65536u);
  EXPECT_EQ(trawl::ReadTime(b.data(), samples - 1), samples - 1);
  EXPECT_FLOAT_EQ(trawl::ReadValue(b.data(), samples - 1, 30), (samples - 1) * 100.0f + 30);
  struct Case {
    const char* what;
    std::size_t size;
    DWORD count_field;
    DWORD samples;
  };
  const Case cases[] = {
      {"a count inside the block is taken", b.size(), 7, 7},
      {"a partial last sample is not taken", trawl::BlockSize(3) + 127, 100, 3},
      {"a block shorter than its header has nothing", trawl::kHeaderSize - 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    le::put(b.data(), trawl::kBlkSampleCount, c.count_field);
    EXPECT_EQ(trawl::SampleCount(b.data(), c.size), c.samples);
  }
  EXPECT_EQ(trawl::StatCount(b.data(), trawl::kHeaderSize - 1), 0);
}

// The steps behind the samples are taken only when they are there whole
// and agree with the block; otherwise the Delta is the difference of the
// values.
TEST(TrawlBlockReaders, StepsAreTakenOnlyWholeAndAgreeing) {
  // Up Time, a counter, a gauge; two samples; the counter's step 7.
  std::vector<BYTE> b(trawl::BlockSize(2, 1));
  le::put(b.data(), trawl::kBlkStatCount, 3);
  for (std::size_t i = 0; i < 3; ++i) le::put(b.data() + trawl::StatOffset(i), trawl::kStatCounter, i == 1 ? 0 : 1);
  le::put(b.data(), trawl::kBlkSampleCount, 2);
  for (std::size_t i = 0; i < 3; ++i) {
    trawl::WriteValue(b.data(), 0, i, 100);
    trawl::WriteValue(b.data(), 1, i, 104);
  }
  BYTE* area = b.data() + trawl::SampleOffset(2);
  le::put(area, trawl::kStepsTag, trawl::kStepsTagValue);
  le::put(area, trawl::kStepsSamples, 2);
  le::put(area, trawl::kStepsCounters, 1);
  le::wr32(area + trawl::kStepsValues, 4, 7);
  struct Case {
    const char* what;
    std::size_t size;
    DWORD tag, samples, counters;
    double delta;
  };
  const Case cases[] = {
      {"whole", b.size(), trawl::kStepsTagValue, 2, 1, 7},
      {"cut short", b.size() - 1, trawl::kStepsTagValue, 2, 1, 4},
      {"another tag", b.size(), 0, 2, 1, 4},
      {"another sample count", b.size(), trawl::kStepsTagValue, 3, 1, 4},
      {"another counter count", b.size(), trawl::kStepsTagValue, 2, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    le::put(area, trawl::kStepsTag, c.tag);
    le::put(area, trawl::kStepsSamples, c.samples);
    le::put(area, trawl::kStepsCounters, c.counters);
    const trawl::Deltas d(b.data(), c.size);
    EXPECT_EQ(d.At(1, 1), c.delta);
    EXPECT_EQ(d.At(1, 2), 4.0) << "a gauge has no step";
    EXPECT_EQ(d.At(0, 1), 0.0) << "the first sample";
  }
}

TEST_F(TrawlTest, EntriesAnswerUnknownStoreUnreadableAndMemoryShort) {
  const DWORD id = Define(Coll("127.0.0.11", "Entries", {Stat("In Octets", kInOctets3, Syntax::kCounter)}, 1, 2));
  HGLOBAL h{};
  EXPECT_EQ(iTrawlGetData(0, 999, &h), TR_RC_UNKNOWN);
  EXPECT_FALSE(h);
  EXPECT_EQ(iTrawlIsLive(0, id, 0), 1);
  EXPECT_EQ(iTrawlIsLive(0, 999, 0), 0);
  win::SetGlobalMemoryLimit(win::GlobalBytesInUse() + 100);
  EXPECT_EQ(iTrawlGetData(0, id, &h), TR_RC_NOMEM);
  win::SetGlobalMemoryLimit(0);
  EXPECT_EQ(iTrawlSaveFile("/tmp/x.tab", h, 0), TR_RC_NOSAVE);

  // The end of a --samples collection and of a stopped one.
  AddSample(id, 1, 100, {1});
  EXPECT_EQ(iTrawlIsLive(0, id, 0), 1);
  AddSample(id, 2, 200, {2});
  EXPECT_EQ(iTrawlIsLive(0, id, 0), 0) << "two samples of two";
  const DWORD other = Define(Coll("127.0.0.11", "Stopped", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  EXPECT_EQ(iTrawlIsLive(0, other, 0), 1);
  EXPECT_EQ(store_.Stop(other), TR_OK);
  EXPECT_EQ(iTrawlIsLive(0, other, 0), 0);
  EXPECT_EQ(store_.Stop(999), TR_RC_UNKNOWN);

  // A store that is no database.
  {
    std::FILE* f = std::fopen(trawl::StorePath().c_str(), "w");
    std::fputs("this is not a database file, not at all, not even a little bit of one", f);
    std::fclose(f);
  }
  std::remove((trawl::StorePath() + "-wal").c_str());
  std::remove((trawl::StorePath() + "-shm").c_str());
  EXPECT_EQ(iTrawlGetData(0, id, &h), TR_RC_STORE);
  EXPECT_EQ(iTrawlIsLive(0, id, 0), 0);
}

// The export of a block made here: a text's tab and line break become
// blanks and its single-byte characters UTF-8, kinds 0, 4, 8 and others,
// the Delta of a fall and of no number 0, the local time in full.
TEST_F(TrawlTest, SaveFileWritesTheTableInUtf8AndKeepsTheOldFileOnFailure) {
  setenv("TZ", "UTC", 1);
  tzset();
  const HGLOBAL h = hAllocMem(CVM_SHARE, static_cast<DWORD>(trawl::BlockSize(2)), __FILE__, __LINE__);
  {
    win::GlobalLockGuard g(h);
    BYTE* b = g.data();
    le::put_text(b, trawl::kBlkName, "sw\t24");
    le::put_text(b, trawl::kBlkSection, "Caf\xE9\nLab");
    le::put(b, trawl::kBlkStatCount, 5);
    const struct {
      const char* name;
      WORD kind;
      bool counter;
    } stats[] = {{"Up Time", 8, false}, {"In\tOctets", 0, true}, {"Speed", 4, false}, {"Load", 8, true},
                 {"Odd", 3, false}};
    for (std::size_t i = 0; i < 5; ++i) {
      BYTE* e = b + trawl::StatOffset(i);
      le::put_text(e, trawl::kStatName, stats[i].name);
      le::put(e, trawl::kStatKind, stats[i].kind);
      le::put(e, trawl::kStatCounter, stats[i].counter ? 0 : 1);
    }
    le::put(b, trawl::kBlkSampleCount, 2);
    const float values[2][5] = {{1, 100, 5, 0.5f, 9}, {2, 50, 6, NAN, 9}};
    for (std::size_t n = 0; n < 2; ++n) {
      le::put(b + trawl::SampleOffset(n), trawl::kSampleTime, 946684799 + static_cast<DWORD>(n));
      for (std::size_t i = 0; i < 5; ++i) trawl::WriteValue(b, n, i, values[n][i]);
    }
  }
  const std::string tab = suite_.dir() + "/out.TAB", htm = suite_.dir() + "/out.Htm";
  ASSERT_EQ(iTrawlSaveFile(tab.c_str(), h, 0), TR_OK);
  ASSERT_EQ(iTrawlSaveFile(htm.c_str(), h, 0), TR_OK);
  std::string text;
  ASSERT_TRUE(win::ReadWholeFile(tab, text));
  EXPECT_EQ(text,
            "TimeStamp\tIn Octets (Acc)\tIn Octets (Delta)\tSpeed\tLoad (Acc)\tLoad (Delta)\tOdd\n"
            "1999-12-31 23:59:59\t100\t0\t5\t0.5000\t0.0000\t\n"
            "2000-01-01 00:00:00\t50\t0\t6\tnan\t0.0000\t\n");
  ASSERT_TRUE(win::ReadWholeFile(htm, text));
  EXPECT_NE(text.find("<caption>Caf\xC3\xA9 Lab - sw 24</caption>"), std::string::npos) << text;
  // A path that cannot be written keeps the old file.
  ASSERT_EQ(iTrawlSaveFile((suite_.dir() + "/none/x.tab").c_str(), h, 0), TR_RC_NOSAVE);
  ASSERT_TRUE(std::filesystem::create_directory(suite_.dir() + "/dir.tab"));
  EXPECT_EQ(iTrawlSaveFile((suite_.dir() + "/dir.tab").c_str(), h, 0), TR_RC_NOSAVE);
  vFreeMem(h, __FILE__, __LINE__);
}

TEST_F(TrawlTest, RemoveTakesTheSamplesWithIt) {
  const DWORD id = Define(Coll("127.0.0.11", "Gone", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  AddSample(id, 1, 100, {1});
  EXPECT_EQ(store_.Remove(id), TR_OK);
  EXPECT_EQ(store_.Remove(id), TR_RC_UNKNOWN);
  HGLOBAL h{};
  EXPECT_EQ(iTrawlGetData(0, id, &h), TR_RC_UNKNOWN);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(store_.raw(), "SELECT COUNT(*) FROM samples", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 0);
  sqlite3_finalize(s);
}

// A collector killed inside a sample's transaction (at its commit) leaves
// the store readable, with the samples before it and a count that agrees.
TEST_F(TrawlTest, WriterKilledInsideASampleLeavesTheStoreReadable) {
  const DWORD id = Define(Coll("127.0.0.11", "Killed", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  AddSample(id, 1, 100, {10});
  AddSample(id, 2, 200, {20});
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    trawl::Store store;
    if (store.Open(trawl::StorePath()) != TR_OK) _exit(3);
    sqlite3_commit_hook(
        store.raw(),
        [](void*) {
          raise(SIGKILL);
          return 0;
        },
        nullptr);
    trawl::Sample s;
    s.time = 3;
    s.uptime = 300;
    s.raw = {30};
    store.AddSample(id, &s);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "killed inside the sample";
  trawl::Store again;
  ASSERT_EQ(again.Open(trawl::StorePath()), TR_OK);
  trawl::Collection c;
  ASSERT_EQ(again.Get(id, &c), TR_OK);
  EXPECT_EQ(c.samples, 2u);
  EXPECT_EQ(Fetch(id).times, (std::vector<DWORD>{1, 2}));
  AddSample(id, 4, 400, {40});
  EXPECT_EQ(Fetch(id).times, (std::vector<DWORD>{1, 2, 4})) << "and writable again";
}

// ---- Live notices ------------------------------------------------------------------

// The test's own top-level window: it records each live block, copying it
// (a later block is freed when the send returns), and keeps the handle.
struct LiveSeen {
  HGLOBAL handle;
  Read block;
};
std::vector<LiveSeen>& Seen() {
  static std::vector<LiveSeen> v;
  return v;
}
LRESULT LiveProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == RegisterWindowMessage(kTrawlLiveMessage)) {
    const HGLOBAL block{static_cast<WORD>(w)};
    Seen().push_back({block, ReadBlock(block)});
    return 1;
  }
  return DefWindowProc(h, m, w, l);
}

class TrawlLiveTest : public TrawlTest {
 protected:
  void SetUp() override {
    TrawlTest::SetUp();
    Seen().clear();
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = LiveProc;
      wc.lpszClassName = "TrawlLiveTestWindow";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    wnd_ = CreateWindow("TrawlLiveTestWindow", "Report", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
  }
  void TearDown() override {
    DestroyWindow(wnd_);
    TrawlTest::TearDown();
  }
  // The collector's notice as it arrives from another program: posted to
  // every top-level window.
  void Notice(DWORD id) {
    PostMessage(HWND_BROADCAST, RegisterWindowMessage(kTrawlSampleMessage), 0, static_cast<LPARAM>(id));
    win::PumpMessages();
  }
  HWND wnd_{};
};

TEST_F(TrawlLiveTest, FirstLiveBlockIsWholeLaterOnesHoldThePreviousAndTheNewSample) {
  const DWORD id = Define(Coll("127.0.0.11", "Live", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  const DWORD other = Define(Coll("127.0.0.11", "Other", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  AddSample(id, 10, 100, {1000});
  AddSample(id, 11, 200, {1100});
  const Read fetched = Fetch(id);
  ASSERT_EQ(fetched.times.size(), 2u);
  ASSERT_TRUE(trawl::live::ServiceWindow()) << "a live collection's fetch starts the service";

  Notice(id);
  EXPECT_TRUE(Seen().empty()) << "nothing new since the fetch";

  AddSample(id, 12, 300, {1300});
  Notice(id);
  ASSERT_EQ(Seen().size(), 1u);
  const HGLOBAL first = Seen()[0].handle;
  EXPECT_EQ(Seen()[0].block.times, (std::vector<DWORD>{10, 11, 12})) << "the first live block is the full block";
  EXPECT_FLOAT_EQ(Seen()[0].block.values[2][1], 300.0f);

  Notice(id);
  Notice(other);
  EXPECT_EQ(Seen().size(), 1u) << "a repeat, and another collection's notice, send nothing";

  AddSample(id, 13, 400, {1700});
  AddSample(id, 14, 500, {1800});
  AddSample(other, 13, 400, {5});
  Notice(id);
  ASSERT_EQ(Seen().size(), 3u) << "one block per new sample, oldest first";
  const Read& a = Seen()[1].block;
  const Read& b = Seen()[2].block;
  EXPECT_EQ(a.name, "127.0.0.11");
  EXPECT_EQ(a.section, "Live");
  EXPECT_EQ(a.times, (std::vector<DWORD>{12, 13}));
  EXPECT_EQ(b.times, (std::vector<DWORD>{13, 14}));
  EXPECT_FLOAT_EQ(a.values[0][1], 300.0f);
  EXPECT_FLOAT_EQ(a.values[1][1], 700.0f) << "the new sample at index 1, counted as the full block counts";
  EXPECT_FLOAT_EQ(b.values[1][1], 800.0f);
  EXPECT_FALSE(GlobalSize(Seen()[1].handle)) << "a later block is the service's and gone after the send";

  // The test frees the first block only; nothing is left behind.
  EXPECT_EQ(GlobalSize(first), trawl::BlockSize(3, 1));
  vFreeMem(first, __FILE__, __LINE__);
}

TEST_F(TrawlLiveTest, NoticesOfAnEndedOrUnfetchedCollectionSendNothing) {
  const DWORD ended = Define(Coll("127.0.0.11", "Ended", {Stat("In Octets", kInOctets3, Syntax::kCounter)}, 1, 1));
  AddSample(ended, 1, 100, {1});
  EXPECT_EQ(Fetch(ended).times.size(), 1u);
  EXPECT_FALSE(trawl::live::ServiceWindow()) << "an ended collection starts no service";
  const DWORD live = Define(Coll("127.0.0.11", "Live", {Stat("In Octets", kInOctets3, Syntax::kCounter)}));
  AddSample(live, 1, 100, {1});
  Notice(live);
  EXPECT_TRUE(Seen().empty()) << "not fetched in this program";
}

// A store that holds more statistics than a block carries (rows added to
// the store by hand: the tool refuses them): the block takes the first 31,
// the full block and the live blocks alike.
TEST_F(TrawlLiveTest, StatisticsPastWhatTheBlockCarriesAreLeftOut) {
  std::vector<trawl::Statistic> stats;
  for (std::uint32_t i = 1; i < 40; ++i)
    stats.push_back(Stat(("S" + std::to_string(i)).c_str(), {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, i}, Syntax::kCounter));
  const DWORD id = Define(Coll("127.0.0.11", "Forty", std::move(stats)));
  auto raw = [](DWORD base) {
    std::vector<DWORD> v;
    for (DWORD i = 1; i < 40; ++i) v.push_back(base * i);
    return v;
  };
  AddSample(id, 10, 100, raw(1));
  AddSample(id, 11, 200, raw(3));
  const Read r = Fetch(id);
  ASSERT_EQ(r.stats, 31);
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_TRUE(r.exact);
  EXPECT_FLOAT_EQ(r.values[1][30], 60.0f) << "statistic 30 counted 30 to 90";
  EXPECT_EQ(r.deltas[1][30], 60.0);
  AddSample(id, 12, 300, raw(4));
  Notice(id);
  AddSample(id, 13, 400, raw(6));
  Notice(id);
  ASSERT_EQ(Seen().size(), 2u);
  vFreeMem(Seen()[0].handle, __FILE__, __LINE__);
  const Read& pair = Seen()[1].block;
  ASSERT_EQ(pair.stats, 31);
  EXPECT_FLOAT_EQ(pair.values[1][30], 150.0f);
  EXPECT_EQ(pair.deltas[1][30], 60.0);
}

}  // namespace
