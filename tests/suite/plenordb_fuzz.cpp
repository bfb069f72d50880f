// libFuzzer target: the device database's rows.
//
// The input gives a plenor.db made elsewhere: the store's tables (typed, or
// of the same columns without types or constraints) with rows of any
// storage class. Everything the programs read from it is read: the store's
// lists and look-ups, the programs' entries (communities, name, poll
// interval, time-out, change records by key with each attribute) and the
// device connection entries (devices by address and MAC, their attributes,
// node names), every text into a buffer of exactly the size the entry
// names, which a longer value must not overrun.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "include/plenor.h"
#include "include/tolmir.h"
#include "tests/common/fuzz.h"
#include "tests/suite/sqlrows.h"

namespace {

using corvan::fuzz::Check;

// The programs' entries for one address.
void ReadEntries(const NETADDR& addr) {
  for (int kind : {PL_READ, PL_WRITE}) {
    std::vector<char> community(PL_COMMUNITY_SIZE);
    WORD timeout = 0;
    const int rc = iGetCommunity(&addr, kind, community.data(), &timeout);
    Check(rc == PL_OK || rc == PL_RC_NOTFOUND || rc == PL_RC_BADARG || rc == PL_RC_DB, "a community is read or not");
  }
  std::vector<char> name(PL_NAME_SIZE);
  vGetDeviceName(&addr, name.data());
  WORD w = 0;
  vGetPollInterval(&addr, &w);
  vGetDeviceTimeout(&addr, &w);
}

void ReadChange(DWORD key) {
  const DWORD change = dwOpenChange(key);
  if (change & 0xFFFF0000u) return;
  (void)bChangeHasRecord(change);
  const struct {
    int attr;
    int size;
  } attrs[] = {{PL_ATTR_READCOMM, 26}, {PL_ATTR_WRITECOMM, 26}, {PL_ATTR_ADDR, 11}, {PL_ATTR_TIMEOUT, 2},
               {PL_ATTR_NAME, 41},     {PL_ATTR_OP, 2},          {PL_ATTR_TYPE, 2}};
  for (const auto& a : attrs) {
    std::vector<BYTE> out(static_cast<std::size_t>(a.size));
    (void)iGetChangeAttr(change, a.attr, out.data(), a.size);
  }
  vEndChange(change);
  vCloseChange(change);
}

void ReadConnection(const std::vector<plenor::Device>& devices, const std::vector<plenor::Node>& nodes) {
  const DWORD db = dwOpenDevDb();
  if (!db) return;
  (void)bLockDevDb(db);
  for (const plenor::Device& d : devices) {
    const DWORD id = dwFindDeviceByAddr(db, &d.addr);
    DWORD by_mac = 0;
    if (d.mac) by_mac = dwFindDeviceByMac(db, d.mac->data());
    for (DWORD dev : {id, by_mac}) {
      if (!dev) continue;
      for (int attr : {TK_ATTR_NAME, TK_ATTR_ADDR, TK_ATTR_TYPENAME, TK_ATTR_PARENT}) {
        std::vector<BYTE> out(attr == TK_ATTR_ADDR ? NETADDR_SIZE : 8);
        (void)iGetDeviceAttr(db, dev, attr, out.data(), static_cast<int>(out.size()));
      }
    }
  }
  for (const plenor::Node& n : nodes) {
    std::vector<char> name(TM_NODENAME_SIZE);
    vGetNodeNameByMac(db, n.mac.data(), name.data());
    Check(std::memchr(name.data(), 0, name.size()) != nullptr, "a node name ends in its buffer");
    std::vector<char> text(6);
    (void)iGetMacText(db, n.mac.data(), text.data(), static_cast<int>(text.size()));
  }
  (void)vUnlockDevDb(db);
  vCloseDevDb(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const corvan::fuzz::ForgetRecords forget;
  FuzzedDataProvider in(data, size);
  const auto& tables = corvan::fuzz::PlenorTables();  // first: it makes the suite directory
  const std::string path = plenor::DbPath();
  corvan::fuzz::WriteHostileStore(path, tables, in, NETADDR_SIZE);
  std::vector<plenor::Device> devices;
  std::vector<plenor::Node> nodes;
  {
    plenor::Db db;
    if (db.Open(path) != PL_OK) return 0;
    (void)db.List(&devices);
    (void)db.ListNodes(&nodes);
    std::vector<plenor::Vendor> vendors;
    (void)db.ListVendors(&vendors);
    std::vector<plenor::BoardType> types;
    (void)db.ListBoardTypes(&types);
    std::vector<plenor::Board> boards;
    (void)db.ListBoards(&boards);
    for (const plenor::Board& b : boards) {
      plenor::Board again;
      (void)db.GetBoard(b.chassis, b.key, &again);
    }
    plenor::Device d;
    for (DWORD id = 0; id < 4; ++id) (void)db.GetById(id, &d);
    plenor::Change c;
    for (DWORD key = 0; key < 4; ++key) (void)db.GetChange(key, &c);
  }
  for (const plenor::Device& d : devices) ReadEntries(d.addr);
  for (DWORD key = 0; key < 4; ++key) ReadChange(key);
  ReadConnection(devices, nodes);
  return 0;
}
