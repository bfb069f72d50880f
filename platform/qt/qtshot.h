// Screenshot mode of the Qt host, for a program run without anybody at the
// screen (offscreen, in CI): when CORVAN_SCREENSHOT names a PNG file, the
// window that is up in front after CORVAN_SCREENSHOT_AFTER seconds
// (default 5; real time) is written there: a message box or common dialog
// of the host, else the active window of the program (a dialog in front of
// the main window), else its topmost visible window. Then the program is
// ended: that box or dialog is closed (a box answers as closing it does),
// every later one answers so at once, the dialog in front and then the main
// window get WM_CLOSE. Message boxes are shown as always; their caption and
// text also go to standard error. A program that has not ended 10 seconds
// after its picture ends with status 3. Needs the Qt host installed
// (InstallHostIfDisplay). One thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/win/windef.h"

namespace win::qt {

// Starts screenshot mode when CORVAN_SCREENSHOT is set and the Qt host is
// installed; `main_window` answers the program's main window (null while
// there is none). Answers whether it started.
bool StartScreenshotMode(std::function<HWND()> main_window);
// The status a program ends with: `status` outside screenshot mode and when
// the picture was of the main window; otherwise (another window was in
// front, or none was up) `status` when it is not 0, else 2.
int ScreenshotExitStatus(int status);
// Writes the window's PNG; false when it cannot be grabbed or written.
bool WriteWindowPng(HWND window, const std::string& path);

}  // namespace win::qt
