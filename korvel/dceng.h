// CDCEng, the switch document's link to its switch: the agent server the
// document's MIB requests go through, its target from the device database,
// and the insertion of the topology and show-nodes rows into the
// document's device table, kept sorted by switch address, then slot and
// port as numbers. One thread only.
#pragma once

#include <string>

#include "include/corvan.h"
#include "platform/afx/object.h"

class CAgentSrv;
class CGrowArray;
class CDeviceViewDoc;

class CDCEng : public CObject {
 public:
  CDCEng() = default;
  ~CDCEng() override;

  int CreateAgent(HWND owner);
  int SetTarget(const NETADDR* addr, const char* read, const char* write, WORD timeout, const BYTE* qualifier);
  void GetProfileIds(DWORD* id1, DWORD* id2, DWORD* id3) const;
  // Topology rows (37 bytes) and show-nodes rows (18 bytes) into the
  // document's table. Always 1.
  int AddTopologyRows(HGLOBAL rows, WORD count, CDeviceViewDoc* doc);
  int AddShowNodeRows(HGLOBAL rows, WORD count, CDeviceViewDoc* doc);

  // Inserts one row's node; 1 when the entry is new (the record was used),
  // 0 when it joined an entry, -1 when memory ran out (the row is dropped).
  static int Insert(CDeviceViewDoc* doc, const char* sw, const char* slot, const char* port, const char* addr,
                    const char* mac, BYTE* record);

  CAgentSrv* m_pAgentSrv = nullptr;
  std::string m_strAddr;
};
