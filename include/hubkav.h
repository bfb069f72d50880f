// HUBKAV, the concentrator (chassis) database: the boards and board types of
// hub chassis, kept beside the devices in PLENOR's store (include/plenor.h),
// read through handles. One thread only.
#pragma once

#include <cstddef>

#include "platform/win/le.h"
#include "platform/win/windef.h"

// A handle (positive), or 0 when the store cannot be opened.
DWORD dwOpenConcDb();
// Ends the handle; unknown handles are ignored.
void vCloseConcDb(DWORD db);

// ---- The chassis records ------------------------------------------------------
//
// Two tables beside the devices: board types (a number, a name, the board
// class and capability flags: class 2 a board whose ports take node
// security, 8 and 11 boards that carry an agent, 18 a data collection
// board; flag 0x08 host-based security) and boards (by chassis and board
// type key, the board type they are; chassis "*" stands for any chassis).
// A chassis is named by the text of its option-table descriptor
// (lexbank::DescriptorOid). When both tables are empty the store is seeded
// from the suite directory's concdb.ini (shipped in etc/). The plenor tool
// lists and edits them ("plenor boardtype", "plenor board").

constexpr std::size_t HK_CONC_RECORD_SIZE = 64;
constexpr std::size_t HK_BOARD_TYPE_SIZE = 176;
constexpr const char* kConcSeedFile = "concdb.ini";

// The board record iGetConcRecord fills.
namespace hkconc {
inline constexpr le::Field wKey{0, 2};
inline constexpr le::Field szName{2, 41};
inline constexpr le::Field bBoardType{47, 1};
static_assert(bBoardType.end() <= HK_CONC_RECORD_SIZE);
}  // namespace hkconc

// The board type record iGetConcBoardType fills.
namespace hkboardtype {
inline constexpr le::Field wType{0, 2};
inline constexpr le::Field szName{2, 61};
inline constexpr le::Field dwFlags{168, 4};
inline constexpr le::Field bClass{175, 1};
static_assert(bClass.end() == HK_BOARD_TYPE_SIZE);
}  // namespace hkboardtype

// A read of the chassis records between lock and unlock sees one state of
// the store. FALSE for an unknown handle or a store that cannot be read.
BOOL bLockConcDb(DWORD db);
void vUnlockConcDb(DWORD db);
// The board of the chassis (the descriptor) whose type key is the 16-bit
// word at byte 24 of the board description, into out (HK_CONC_RECORD_SIZE
// bytes); a board of chassis "*" when the chassis has none of that key.
// `kind` 1 and the second handle are the caller's (kept, not acted on). 0,
// 1 when there is none, 2 for an unknown handle or a bad argument.
int iGetConcRecord(DWORD db, const BYTE* description, int kind, DWORD db2, const BYTE* descriptor, BYTE* out);
// The board type into out (HK_BOARD_TYPE_SIZE bytes): 0, 1 when there is
// none, 2 when the store cannot be read.
int iGetConcBoardType(int type, BYTE* out);

namespace hubkav {
// Handles open (tests check that none is left).
std::size_t OpenHandles();
}  // namespace hubkav
