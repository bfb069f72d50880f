// HUBKAV, the concentrator (chassis) database: the boards and board types of
// hub chassis, kept beside the devices in PLENOR's store (include/plenor.h).
// So far a program only opens and closes it; the chassis records and their
// lock (bLockConcDb, iGetConcRecord, iGetConcBoardType) join these entries
// on the same handles. One thread only.
#pragma once

#include <cstddef>

#include "platform/win/windef.h"

// A handle (positive), or 0 when the store cannot be opened.
DWORD dwOpenConcDb();
// Ends the handle; unknown handles are ignored.
void vCloseConcDb(DWORD db);

namespace hubkav {
// Handles open (tests check that none is left).
std::size_t OpenHandles();
}  // namespace hubkav
