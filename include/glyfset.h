// GLYFSET, the device symbol library ("GLYFSET"): draws the symbol of a
// device type into a table cell. Each symbol is a bitmap resource of the
// module, named by the label the program passes: "TRUNK", "SUBNET",
// "UNKDEV", "UNCNCT" and the device type texts of korvel.ini [DEVICETYPE]
// ("Ethernet Switch", "q7 Chassis Hub", ...); any other label gets the
// generic symbol "GENERIC". Names match without regard to case. One thread
// only.
#pragma once

#include "platform/win/gdi.h"
#include "platform/win/windef.h"

constexpr const char* kGlyfsetModule = "GLYFSET";
// The symbol any label without a bitmap of its own gets.
constexpr const char* kGlyfsetGeneric = "GENERIC";

// Fills the cell with `color` and draws the label's symbol in it, as large
// as fits with its proportions kept, centred, with the raster operation
// whose high word is `symbol` and low word `size` (51 / 8: NOTSRCCOPY, the
// symbol inverted; 204 / 32: SRCCOPY). Nothing for a null cell or label, or
// an empty cell.
void vDrawDeviceSymbol(HDC dc, const RECT* cell, const char* label, WORD symbol, WORD size, COLORREF color);

using DrawDeviceSymbolFn = void(HDC, const RECT*, const char*, WORD, WORD, COLORREF);

namespace glyfset {

// The raster operation of a symbol and size pair.
constexpr DWORD RasterOp(WORD symbol, WORD size) { return (static_cast<DWORD>(symbol) << 16) | size; }
// The bitmap name a label draws with (the label when the module has a
// bitmap of that name, else kGlyfsetGeneric).
const char* GlyphName(const char* label);

// Registers "GLYFSET" with its export and its bitmaps
// (suite::RegisterBuiltinModules calls this); again: nothing new.
HINSTANCE RegisterGlyfsetModule();

}  // namespace glyfset
