// Shared pieces of the data collection service's tests: a fresh suite
// directory with the sample store and the device database, collections
// made in code, and a block read back into plain values through the
// bounded readers. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/plenor.h"
#include "include/trawlapi.h"
#include "platform/win/memory.h"
#include "tests/common/tempsuite.h"

namespace trawltest {

inline NETADDR Addr(const char* text) {
  NETADDR a{};
  EXPECT_TRUE(bTextToAddr(&a, text)) << text;
  return a;
}

// A block as a reader sees it.
struct Read {
  std::string addr, name, section;
  WORD type = 0, groups = 0, stats = 0;
  std::vector<std::string> labels;
  std::vector<WORD> kinds;
  std::vector<BYTE> counter_flags, group_of;
  std::vector<DWORD> times;
  std::vector<std::vector<float>> values;  // per sample, per statistic
  std::vector<std::vector<double>> deltas;  // the Delta values, likewise
  bool exact = false;                       // the block carries the steps
};

inline Read ReadBlock(HGLOBAL h) {
  Read r;
  win::GlobalLockGuard g(h);
  const BYTE* b = g.data();
  if (!b) return r;
  r.addr = corvan::AddrText(corvan::ReadAddr(b, trawl::kBlkAddr.offset));
  r.name = std::string(le::get_text(b, trawl::kBlkName));
  r.section = std::string(le::get_text(b, trawl::kBlkSection));
  r.type = static_cast<WORD>(le::get(b, trawl::kBlkType));
  r.groups = static_cast<WORD>(le::get(b, trawl::kBlkGroupCount));
  r.stats = trawl::StatCount(b, g.size());
  for (WORD i = 0; i < r.stats; ++i) {
    const BYTE* e = b + trawl::StatOffset(i);
    r.labels.emplace_back(le::get_text(e, trawl::kStatName));
    r.kinds.push_back(static_cast<WORD>(le::get(e, trawl::kStatKind)));
    r.group_of.push_back(static_cast<BYTE>(le::get(e, trawl::kStatGroup)));
    r.counter_flags.push_back(static_cast<BYTE>(le::get(e, trawl::kStatCounter)));
  }
  const DWORD n = trawl::SampleCount(b, g.size());
  const trawl::Deltas deltas(b, g.size());
  r.exact = deltas.Exact();
  for (DWORD s = 0; s < n; ++s) {
    r.times.push_back(trawl::ReadTime(b, s));
    std::vector<float> v;
    std::vector<double> d;
    for (WORD i = 0; i < r.stats; ++i) {
      v.push_back(trawl::ReadValue(b, s, i));
      d.push_back(deltas.At(s, i));
    }
    r.values.push_back(std::move(v));
    r.deltas.push_back(std::move(d));
  }
  return r;
}

inline trawl::Statistic Stat(const char* label, std::vector<std::uint32_t> oid, trawl::Syntax syntax, int group = 0) {
  trawl::Statistic s;
  s.label = label;
  s.oid = std::move(oid);
  s.object = label;
  s.syntax = syntax;
  s.group = group;
  return s;
}

inline const std::vector<std::uint32_t> kUpTimeOid{1, 3, 6, 1, 2, 1, 1, 3, 0};

// A collection of the device at `addr`: Up Time, then the statistics.
inline trawl::Collection Coll(const char* addr, const char* name, std::vector<trawl::Statistic> stats,
                              DWORD interval = 1, DWORD wanted = 0) {
  trawl::Collection c;
  c.addr = Addr(addr);
  c.name = name;
  c.interval = interval;
  c.wanted = wanted;
  c.stats.push_back(Stat(trawl::kUpTimeLabel, kUpTimeOid, trawl::Syntax::kTimeTicks));
  for (auto& s : stats) c.stats.push_back(std::move(s));
  return c;
}

// A fresh suite directory with an open store; blocks left behind fail the
// test.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("trawl-XXXXXX"));
    blocks_ = win::GlobalBlocks().size();
    trawl::live::Reset();
    ASSERT_EQ(store_.Open(trawl::StorePath()), TR_OK);
  }
  void TearDown() override {
    trawl::live::Reset();
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_) << win::GlobalLeakReport(win::GlobalBlocks());
  }
  void AddDevice(const char* addr, const char* name, WORD type, const char* community = "sesame") {
    plenor::Db db;
    ASSERT_EQ(db.Open(plenor::DbPath()), PL_OK);
    plenor::Device d;
    d.addr = Addr(addr);
    d.name = name;
    d.read_community = community;
    d.write_community = "private";
    d.timeout_ms = 2000;
    d.type = type;
    DWORD key = 0;
    ASSERT_EQ(db.Add(d, &key), PL_OK);
  }
  DWORD Define(trawl::Collection c) {
    EXPECT_EQ(store_.Define(&c), TR_OK);
    return c.id;
  }
  void AddSample(DWORD id, DWORD time, DWORD uptime, std::vector<DWORD> raw) {
    trawl::Sample s;
    s.time = time;
    s.uptime = uptime;
    s.raw = std::move(raw);
    ASSERT_EQ(store_.AddSample(id, &s), TR_OK);
  }
  // iTrawlGetData read back and freed.
  Read Fetch(DWORD id) {
    HGLOBAL h{};
    EXPECT_EQ(iTrawlGetData(0, id, &h), TR_OK);
    Read r = ReadBlock(h);
    vFreeMem(h, __FILE__, __LINE__);
    return r;
  }

  corvan::test::TempSuite suite_;
  trawl::Store store_;
  std::size_t blocks_ = 0;
};

}  // namespace trawltest
