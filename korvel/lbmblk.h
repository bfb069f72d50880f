// The result blocks of a load balance run, as the manager hands them to the
// domain view's traffic and recommendation sheets: the balance information
// (live block and its pre- and post-balancing snapshots) and the
// recommendation rows. Fixed byte layouts, read and written through the
// little-endian accessors only. One thread.
#pragma once

#include <cstddef>

#include "include/corvan.h"
#include "platform/win/le.h"

namespace lbmblk {

// ---- Balance information (20 bytes, tracked, flags 0x42) ----------------------------
// N, then the handles of an N x N matrix of status bytes and of two N x N
// matrices of 32-bit floats that always hold the same values. Element (a, b)
// is at index a x N + b; both (a, b) and (b, a) are written. Bytes 8-19
// are the three matrices' lock references of the original layout: this
// program always goes through the handles and leaves them 0.
inline constexpr std::size_t kBalInfoSize = 20;
inline constexpr le::Field wPorts{0, 2};
inline constexpr le::Field hStatus{2, 2};
inline constexpr le::Field hTraffic{4, 2};
inline constexpr le::Field hTraffic2{6, 2};
inline constexpr le::Field dwLocks{8, 12};
static_assert(dwLocks.end() == kBalInfoSize);

// Status codes of a matrix element.
inline constexpr BYTE kComputed = 0;     // from matrix data of stations all visible
inline constexpr BYTE kUnconnected = 1;  // one of the ports is empty and unconnected; traffic 0
inline constexpr BYTE kNotAvailable = 2; // traffic 0
inline constexpr BYTE kLowerBound = 3;   // some stations of the side used are not visible

// ---- Recommendation row (48 bytes) ---------------------------------------------------
// The station entry as the engine gave it (vtstation, korvel/vlantopo.h), the home and the recommended port
// index, the hub agent and the attachment number (positive a backplane
// segment, negative minus a local one, -32768 and 0 no segment) of the
// recommended port's segment, and the priority.
inline constexpr std::size_t kRecommendSize = 48;
inline constexpr le::Field station{0, 27};
inline constexpr le::Field wHomePort{27, 2};
inline constexpr le::Field wNewPort{29, 2};
inline constexpr le::Field newAgent{31, NETADDR_SIZE};
inline constexpr le::Field wAttachment{42, 2};  // signed
inline constexpr le::Field dwPriority{44, 4};
static_assert(dwPriority.end() == kRecommendSize);

}  // namespace lbmblk
