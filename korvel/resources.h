// The resources of the program instance "KORVEL" (see resources.cpp).
#pragma once

#include <string>

#include "platform/win/module.h"

namespace korvel {

constexpr const char* kProgramName = "KORVEL";

// The program's string table: its own strings, util's and objset's.
win::StringTable ProgramStrings();
// Registers the program instance with its strings, menu, accelerators,
// dialogs and bitmaps; its handle. `exe` as win::RegisterProgram takes it.
HINSTANCE RegisterProgramResources(const std::string& exe = {});

}  // namespace korvel
