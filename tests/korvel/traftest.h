// What the traffic and recommendation sheet tests make: the topology
// engine's domain port rows, balance information blocks and recommendation
// rows in the layouts of korvel/lbmblk.h.
#pragma once

#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "korvel/lbmblk.h"
#include "korvel/util.h"
#include "korvel/vlantopo.h"
#include "platform/win/memory.h"

// The engine's rows as the collection leaves them.
struct VtAccess {
  static void SetRows(CVlanTopoEng& e, HGLOBAL rows, WORD count) {
    e.m_hRows = rows;
    e.m_wPorts = count;
  }
};

namespace traftest {

inline NETADDR Addr(const char* text) {
  NETADDR a{};
  if (text && *text) {
    EXPECT_TRUE(bTextToAddr(&a, text)) << text;
  }
  return a;
}

// A balance information block: N, the status and traffic matrices (the
// second float matrix equal to the first), freed with the object.
struct BalInfo {
  explicit BalInfo(WORD ports) : n(ports) {
    const DWORD cells = static_cast<DWORD>(n) * n;
    block = hAllocBlock(UT_BLOCK_FLAGS, lbmblk::kBalInfoSize);
    status = hAllocBlock(UT_BLOCK_FLAGS, cells ? cells : 1);
    traffic = hAllocBlock(UT_BLOCK_FLAGS, cells ? 4 * cells : 4);
    traffic2 = hAllocBlock(UT_BLOCK_FLAGS, cells ? 4 * cells : 4);
    win::GlobalLockGuard b(block);
    le::put(b.data(), lbmblk::wPorts, n);
    le::put(b.data(), lbmblk::hStatus, status.raw());
    le::put(b.data(), lbmblk::hTraffic, traffic.raw());
    le::put(b.data(), lbmblk::hTraffic2, traffic2.raw());
  }
  ~BalInfo() {
    for (HGLOBAL h : {block, status, traffic, traffic2}) vFreeBlock(h);
  }
  // Element (a, b) and (b, a).
  void Set(WORD a, WORD b, BYTE code, float value) {
    win::GlobalLockGuard s(status), t(traffic), t2(traffic2);
    for (std::size_t at : {static_cast<std::size_t>(a) * n + b, static_cast<std::size_t>(b) * n + a}) {
      s.data()[at] = code;
      le::wrf32(t.data(), 4 * at, value);
      le::wrf32(t2.data(), 4 * at, value);
    }
  }
  WORD n;
  HGLOBAL block, status, traffic, traffic2;
};

// A recommendation row: station (MAC, hub, slot, port, units, station
// count), home and new port, the new segment's agent and attachment, the
// priority.
struct Move {
  BYTE macLast;
  const char* hub;
  WORD slot, port, units, stations;
  WORD home, to;
  const char* agent;
  short attachment;
  DWORD priority;
};
inline HGLOBAL MoveRows(const std::vector<Move>& moves) {
  const HGLOBAL h = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(std::max<std::size_t>(moves.size(), 1) * 48));
  win::GlobalLockGuard g(h);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const Move& m = moves[i];
    BYTE* r = g.data() + i * lbmblk::kRecommendSize;
    BYTE* st = r + lbmblk::station.offset;
    const BYTE mac[6] = {0x02, 0x32, 0x47, 0x00, 0x00, m.macLast};
    std::memcpy(st + vtstation::mac.offset, mac, 6);
    corvan::WriteAddr(st, vtstation::hub.offset, Addr(m.hub));
    le::put(st, vtstation::wSlot, m.slot);
    le::put(st, vtstation::wPort, m.port);
    le::put(st, vtstation::wUnits, m.units);
    le::put(st, vtstation::wGroup, m.stations);
    le::put(r, lbmblk::wHomePort, m.home);
    le::put(r, lbmblk::wNewPort, m.to);
    corvan::WriteAddr(r, lbmblk::newAgent.offset, Addr(m.agent));
    le::put(r, lbmblk::wAttachment, static_cast<WORD>(m.attachment));
    le::put(r, lbmblk::dwPriority, m.priority);
  }
  return h;
}

// Domain port rows of `ports` ports: port i on switch 127.0.0.11 (slot 1,
// port i + 1), the last one on 127.0.0.14 (slot 2, port 7); the engine
// takes them.
inline void GiveRows(CVlanTopoEng& engine, WORD ports) {
  const HGLOBAL rows = hAllocBlock(UT_BLOCK_FLAGS, static_cast<DWORD>(ports) * vtrow::kSize);
  {
    win::GlobalLockGuard g(rows);
    for (WORD i = 0; i < ports; ++i) {
      BYTE* r = g.data() + i * vtrow::kSize;
      const bool last = i + 1 == ports;
      corvan::WriteAddr(r, vtrow::agent.offset, Addr(last ? "127.0.0.14" : "127.0.0.11"));
      le::put(r, vtrow::wSlot, last ? 2 : 1);
      le::put(r, vtrow::wPort, last ? 7 : i + 1);
    }
  }
  VtAccess::SetRows(engine, rows, ports);
}

}  // namespace traftest
