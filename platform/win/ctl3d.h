// The three-dimensional dialog library's calls (CTL3D).
//
// The programs register with CTL3D at start-up, let it subclass their
// dialogs, pass system colour changes on to it and unregister at exit. On
// this platform dialogs look the way the display host draws them, so the
// calls change nothing on screen; they keep the registration state (so an
// auto-subclass without a registration fails, as it did) and a log of every
// call that tests read. One thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windef.h"

BOOL Ctl3dRegister(HINSTANCE instance);
// FALSE when the instance has not registered.
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
// FALSE when no instance has registered.
BOOL Ctl3dColorChange();
// FALSE when the instance has not registered.
BOOL Ctl3dUnregister(HINSTANCE instance);

namespace win {

struct Ctl3dCall {
  std::string call;     // "Ctl3dRegister", "Ctl3dAutoSubclass", ...
  HINSTANCE instance;   // null for Ctl3dColorChange
  BOOL result;
  friend bool operator==(const Ctl3dCall&, const Ctl3dCall&) = default;
};

// Every call since the last reset, oldest first.
const std::vector<Ctl3dCall>& Ctl3dLog();
// True while some registered instance has asked for auto-subclassing.
bool Ctl3dSubclassing();
// Forgets the log and the registrations.
void ResetCtl3d();

}  // namespace win
