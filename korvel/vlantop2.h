// The topology engine's device classes and hub chassis decisions: what kind
// of device a device type number is (korvel.ini's class lists and the core
// library's families), and, from a hub's configuration result (SETKAV kind
// 1) and the chassis database (HUBKAV), whether a hub agent serves the
// segment that a switch port is connected to, which segment that is, the
// board entries of the segment and whether a TMX board becomes the port's
// matrix agent. The engine (vlantopo.h) calls them; they only read the
// result. One thread only.
#pragma once

#include <cstddef>

#include "include/corvan.h"
#include "platform/win/windef.h"

class CStrMap;

constexpr int VT_CLASS_HUB = 0;
constexpr int VT_CLASS_TMX = 2;
constexpr int VT_CLASS_M3X = 3;

// 1 when the device type number is of the class (0 hub, 2 TMX, 3 M3X).
BOOL bIsTypeOfClass(WORD type, int cls);
// The class of an agent: its type from the device type map (address text
// keys); an address not in the map is a hub and of no other class.
BOOL bIsAddrOfClass(const CStrMap& types, const NETADDR* addr, int cls);
// 1 when the number is one of the comma-separated whole numbers of the list.
BOOL bListHasNumber(const char* list, WORD number);

// What the decisions are asked about: the agent, its device type, the
// segment id of its switch topology row and the hub slot and port of its
// attachment entry.
struct HUBQUERY {
  NETADDR agent{};
  WORD wType = 0;
  DWORD dwSegmentId = 0;
  WORD wSlot = 0;
  WORD wPort = 0;
};

// The board kind (byte 175 of the chassis database's board type) of a
// board record of the result; 0 when the database has none.
int iBoardKind(DWORD concDb, const BYTE* descriptor, const BYTE* boardRecord);

// Decides whether the agent serves the port's segment. 1 serves, 0 not;
// *segment gets the segment number found (0 none) for the hub agent entry.
int iAgentServesPort(HGLOBAL result, DWORD concDb, const HUBQUERY& q, short* segment);

// A TMX board as the port's matrix agent: 1 when the attachment's segment
// has a data collection board (kind 18), with its slot, port group word and
// its word at 6 in values[0..2].
int iTmxMatrixValues(HGLOBAL result, DWORD concDb, const HUBQUERY& q, WORD values[3]);

// Fills the 17-byte segment entry of the agent from the result: the hub's
// address, the segment of the attachment (0 none, -32768 when the result has
// no segment records) and a new block of its board entries (10 bytes each).
// 0 when no memory was left (the entry then has no boards).
int iFillSegmentEntry(HGLOBAL result, DWORD concDb, const HUBQUERY& q, BYTE* entry);

// The hub segment number that a configuration result gives for a slot and
// port: the first segment record of the slot with the port's bit set (0
// when none, or when the port lies outside 1-32).
short iPortSegment(HGLOBAL result, WORD slot, WORD port);
