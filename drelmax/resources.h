// DRELMAX's resources (resource.h has their ids).
#pragma once

#include "platform/win/module.h"
#include "platform/win/windef.h"

namespace drelmax {

// The program's string table, given to win::RegisterProgram.
win::StringTable StringTable();
// Registers the About dialog and the frame resource under the instance.
void RegisterResources(HINSTANCE instance);

}  // namespace drelmax
