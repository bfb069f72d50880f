// The module "SSPP20.VBX": the spreadsheet control's exported functions and
// their registration.
//
// The programs load "SSPP20.VBX" by name and call these functions through
// GetProcAddress with the control's window handle first (the adapter
// CSpreadSheet does, with win::GetProc and the function types below). A
// handle that shows no spreadsheet gives a null text, 0 or FALSE, and so does
// a null result pointer. RegisterSpreadModule is an explicit call at
// start-up (no static initializer): it registers the module with its exports,
// the control class "SpreadSheet" for the class library and the window class
// of the same name.
#pragma once

#include <cstddef>

#include "platform/vbx/spread.h"

namespace vbx {

inline constexpr const char* kSpreadModule = "SSPP20.VBX";
inline constexpr const char* kSpreadClass = "SpreadSheet";

// The exports' types, as GetProc must name them. Rows and columns are 32-bit.
// The text of a cell, null for an empty cell or one outside the sheet; the
// control owns it until _SSFreeString releases it.
using SpreadGetTextFn = char*(HWND hwnd, LONG col, LONG row);
// Releases a text _SpreadGetText gave; FALSE (and nothing freed) for any
// other pointer, null included.
using SSFreeStringFn = BOOL(char* text);
using SpreadColWidthToTwipsFn = BOOL(HWND hwnd, float width, LONG* twips);
using SpreadRowHeightToTwipsFn = BOOL(HWND hwnd, LONG row, float height, LONG* twips);
using SpreadTwipsToColWidthFn = BOOL(HWND hwnd, LONG twips, float* width);
// The cell area of the control's window in twips: what the window last gave
// the control (SpreadSheet::SetClientArea), 0 x 0 before that.
using SpreadGetClientAreaFn = BOOL(HWND hwnd, LONG* width, LONG* height);
using SpreadGetColItemDataFn = LONG(HWND hwnd, LONG col);
using SpreadSetColItemDataFn = BOOL(HWND hwnd, LONG col, LONG value);
using SpreadGetRowItemDataFn = LONG(HWND hwnd, LONG row);
using SpreadSetRowItemDataFn = BOOL(HWND hwnd, LONG row, LONG value);
// The first selected row after `after` (0: from the top); -1 when none.
using SpreadGetMultiSelItemFn = LONG(HWND hwnd, LONG after);

// The functions themselves (exported under "_SpreadGetText" and so on).
SpreadGetTextFn SpreadGetText;
SSFreeStringFn SSFreeString;
SpreadColWidthToTwipsFn SpreadColWidthToTwips;
SpreadRowHeightToTwipsFn SpreadRowHeightToTwips;
SpreadTwipsToColWidthFn SpreadTwipsToColWidth;
SpreadGetClientAreaFn SpreadGetClientArea;
SpreadGetColItemDataFn SpreadGetColItemData;
SpreadSetColItemDataFn SpreadSetColItemData;
SpreadGetRowItemDataFn SpreadGetRowItemData;
SpreadSetRowItemDataFn SpreadSetRowItemData;
SpreadGetMultiSelItemFn SpreadGetMultiSelItem;

// The spreadsheet a window shows (vbx::BindWindow), null when none.
SpreadSheet* SpreadOf(HWND hwnd);

// Texts handed out by _SpreadGetText and not yet released.
std::size_t OutstandingTexts();

// Registers "SSPP20.VBX", the control class "SpreadSheet" for the class
// library and the window class "SpreadSheet" (spreadwnd.h); answers the
// module's handle. Calling it again changes nothing.
HINSTANCE RegisterSpreadModule();

}  // namespace vbx
