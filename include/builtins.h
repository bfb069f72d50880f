// The suite's built-in modules, registered by name in one call.
//
// Programs and tests call suite::RegisterBuiltinModules() once at start,
// before anything loads a suite library by name: it registers the transports
// ("SERLINK.DLL", "TPWIN.DLL", "TPALT.DLL", "TPNIP.DLL", "TPNIPX.DLL"),
// the service template library ("RONDEL.DLL"), the agent profile lookup
// ("KELPIE.DLL") and the pop-up windows ("FLOMEN.DLL"). Calling it again
// registers them again with their original exports (a test that replaced a module's
// exports gets the real ones back). Registration is explicit because static
// initializers in static libraries are dropped when nothing refers to them.
#pragma once

namespace suite {

void RegisterBuiltinModules();

}  // namespace suite
