// libFuzzer target: a statistics pop-up's item lists and data blocks.
//
// The input gives the pop-up's file ([Popup] Interval, Config, Stats,
// Points), the ports an agent's walk found and the counters of a few polls
// (counters that wrap, sysUpTime standing still or going back, speed 0).
// The file is refused or read; the blocks are made and filled after each
// poll, and read back as a program reads them (header, rows block, texts
// with their NUL, floats).
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/win/memory.h"
#include "suite/flomenint.h"
#include "tests/common/fuzz.h"

namespace {

using corvan::fuzz::Check;
namespace fd = flomen::detail;

// Reads a block as a program's list pane does.
void ReadBlock(const fd::DataBlock& b) {
  if (!b.header) return;
  win::GlobalLockGuard h(b.header);
  Check(h.data() && h.size() >= popupdata::kSize, "a header block holds its record");
  const std::size_t values = le::get(h.data(), popupdata::wValues);
  const std::size_t rows = le::get(h.data(), popupdata::wRowCount);
  Check(values == b.items.size() && values <= popuprow::kMaxValues, "the header counts the values of the list");
  const HGLOBAL hr{static_cast<WORD>(le::get(h.data(), popupdata::hRows))};
  if (!hr) {
    Check(rows == 0, "no rows block, no rows");
    return;
  }
  win::GlobalLockGuard r(hr);
  Check(r.data() && r.size() >= rows * popuprow::Size(values), "the rows block holds its rows");
  for (std::size_t k = 0; k < rows; ++k) {
    const BYTE* row = r.data() + k * popuprow::Size(values);
    for (std::size_t i = 0; i < values; ++i) {
      const le::Field t = popuprow::Text(i);
      Check(std::memchr(row + t.offset, 0, t.size) != nullptr, "a row text ends inside its field");
      Check(std::isfinite(le::get_float(row, popuprow::Float(i))), "a row value is a number");
    }
  }
}

fd::PortSample Poll(FuzzedDataProvider& in) {
  fd::PortSample s;
  s.uptime = in.ConsumeIntegral<DWORD>();
  s.counters.in_octets = in.ConsumeIntegral<DWORD>();
  s.counters.out_octets = in.ConsumeIntegral<DWORD>();
  s.counters.in_ucast = in.ConsumeIntegral<DWORD>();
  s.counters.in_nucast = in.ConsumeIntegral<DWORD>();
  s.counters.in_errors = in.ConsumeIntegral<DWORD>();
  s.counters.speed = in.ConsumeBool() ? 0 : in.ConsumeIntegral<DWORD>();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const corvan::fuzz::ForgetRecords forget;
  FuzzedDataProvider in(data, size);
  fd::Popup p;
  p.file = corvan::fuzz::ScratchSuite::Get().Write("popup.ini", in.ConsumeRandomLengthString(600));
  const WORD desc_interval = in.ConsumeBool() ? 0 : in.ConsumeIntegral<WORD>();
  if (fd::ReadPopupFile(p, desc_interval) != 0) return 0;
  Check(p.interval_s > 0 && p.interval_s <= 0xFFFF, "the interval is a number of seconds");
  Check(!p.config.items.empty() && p.config.items.size() <= popuprow::kMaxValues, "Config lists 1 to 12 values");
  Check(p.stats.items.size() <= popuprow::kMaxValues, "Stats lists at most 12 values");
  const std::size_t ports = in.ConsumeIntegralInRange<std::size_t>(0, 40);
  for (std::size_t i = 0; i < ports; ++i) {
    fd::Port port;
    port.slot = in.ConsumeIntegral<BYTE>();
    port.port = in.ConsumeIntegral<BYTE>();
    port.speed = in.ConsumeIntegral<DWORD>();
    port.trunk = in.ConsumeBool();
    p.ports.push_back(port);
  }
  if (!fd::MakeBlocks(p)) return 0;
  for (int polls = in.ConsumeIntegralInRange(0, 4); polls > 0; --polls) {
    fd::Sample s;
    // An answer may hold fewer ports than the walk found.
    const std::size_t answered = in.ConsumeBool() ? ports : in.ConsumeIntegralInRange<std::size_t>(0, ports);
    for (std::size_t i = 0; i < answered; ++i) s.ports.push_back(Poll(in));
    fd::FillBlocks(p, in.ConsumeBool() ? &s : nullptr);
    ReadBlock(p.config);
    ReadBlock(p.stats);
  }
  fd::FreeBlocks(p);
  return 0;
}
