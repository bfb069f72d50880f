// DRELMAX's message boxes: text and caption ("Kestralis", string 57344)
// from the string table, an OK button unless the caller asks for others.
#pragma once

#include "platform/win/host.h"
#include "platform/win/windef.h"

namespace drelmax {

// Shows string `id` (formatted with `arg` when given: "%s" in the text) and
// answers the button pressed.
int ShowMessage(UINT id, UINT type = MB_OK, const char* arg = nullptr);

}  // namespace drelmax
