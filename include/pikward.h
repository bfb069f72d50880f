// PIKWARD, the agent selection library: which agent can serve a capability
// for a device. The stand-in serves mode 2 (the device's own agent): the
// candidate is chosen when the profile of its agent (profiles.ini, by the
// sysObjectID it answers) holds the capability's object: "RmonMatrixCntl"
// the RMON matrix control table, "Traffic" the interfaces group. For
// "RmonMatrixCntl" a get-next of the control table then gives the first
// entry's data-source interface and its index as the two profile values
// (0 and 0 when the table is empty). The calls wait for the agent, over the
// suite libraries' SNMP client, at most 61 seconds, as the agent server's
// identification does; while they wait only the client's own socket and
// timer are served. One thread only.
#pragma once

#include "include/corvan.h"
#include "platform/win/windef.h"

constexpr int PW_MODE_DEVICE = 2;
constexpr int PW_BADARG = -1;      // another mode, no address, an unknown capability
constexpr int PW_NOTCAPABLE = -2;  // the agent's profile lacks the capability
constexpr int PW_NOANSWER = -3;    // the agent did not answer in time

// The capable agent for *addr (in: the candidate; out: the agent chosen)
// with the capability's two profile values: 0, or a negative code (the
// outputs then 0, *addr unchanged).
int iSelectCapableAgent(int mode, NETADDR* addr, const char* capability, WORD* value1, WORD* value2);
// The same without the profile values (both 0): any agent that has the
// capability at all.
int iSelectAgent(int mode, NETADDR* addr, const char* capability, WORD* value1, WORD* value2);
