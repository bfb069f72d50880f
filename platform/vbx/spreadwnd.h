// The window class "SpreadSheet": the window that shows a spreadsheet.
//
// A dialog item or CreateWindow of the class makes one; on WM_CREATE it
// makes its SpreadSheet model and binds it to itself (vbx::BindWindow), so
// that the class library finds the control (vbx::ControlOf / SpreadOf) and
// sets its event sink; destroying the window frees the model. Property sets
// that change what is shown repaint the window unless ReDraw is 0 (setting
// it back to 1 repaints). The window adds its own scroll bars; they scroll
// the rows and columns after the frozen ones. Painting is spreadpaint.cpp,
// printing (actions 13 and 32) spreadprint.cpp.
//
// Mouse and keys, and the events they raise (arguments as the class
// declares them, spreadprops.cpp):
//   - a left press on a cell: "LEAVECELL" (old and new cell, Cancel: the
//     sink sets it non-zero to stay) when the active cell changes, then
//     "LEAVEROW" when the row changes, the move, "ENTERROW" for the new
//     row, in the selection modes (3, 4, 5) the row's selection as the mode
//     says and "SELCHANGE", then "CLICK" (column, row). A press on a header
//     cell (row 0 or column 0) only raises "CLICK". Dragging in the other
//     modes marks a block of cells; letting go raises "BLOCKSELECTED" for a
//     block of more than one cell.
//   - a left double click: "DBLCLICK" (column, row), after the "CLICK" of
//     its first press.
//   - a right press: "RIGHTCLICK" (1, or 2 for a double click; column, row;
//     the point in twips of the client area).
//   - a key: "KEYDOWN" (key code, shift state: 1 Shift, 2 Ctrl, 4 Alt)
//     first; a sink that sets the key code to 0 keeps the key from the
//     sheet. Arrows, Page Up/Down, Home and End move the active cell (as a
//     press would, with the same events) and keep it in view; in the
//     selection modes Up and Down select as a press on the row does.
//   - typing on an editable cell (mode 0, not locked, not static text or
//     owner-drawn) edits its text in place: the first character replaces
//     the text, more append, Backspace takes one off, Escape restores the
//     text the edit started with, Enter or a move ends the edit (so does
//     the program moving the active cell or changing the cell); every
//     change raises "CHANGE" (column, row). Integer cells take digits and a
//     leading '-', float cells also one '.'.
// Outside every cell a press raises nothing. One thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/vbx/spread.h"

namespace vbx {

// Registers the class (RegisterSpreadModule calls it); again: nothing.
void RegisterSpreadWindowClass();

// The printer that print actions go to: a device name among the host's
// printers; empty (the default): the host's first printer.
void SetSpreadPrinter(std::string device);
const std::string& SpreadPrinter();

// The error a print action answers when no job could be started.
constexpr int kErrPrinter = 482;

// Called with the abort window of each job of action 32 when it is shown
// (tests press its Cancel); null: none.
void SetPrintAbortWatcher(std::function<void(HWND)> watcher);

// Prints the sheet with the job's settings on the printer SpreadPrinter()
// names (the print handler the window gives its model; a sheet without a
// window prints the same way). The owner is the window, may be null.
int PrintSheet(SpreadSheet& s, const PrintJob& job, HWND owner);

}  // namespace vbx
