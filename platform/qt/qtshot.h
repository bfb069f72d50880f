// Screenshot mode of the Qt host, for a program run without anybody at the
// screen (offscreen, in CI): when CORVAN_SCREENSHOT names a PNG file, the
// program's main window is written there after CORVAN_SCREENSHOT_AFTER
// seconds (default 5; real time) and then gets WM_CLOSE; meanwhile message
// boxes take their default button and print their text on standard error.
// Needs the Qt host installed (InstallHostIfDisplay). One thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/win/windef.h"

namespace win::qt {

// Starts screenshot mode when CORVAN_SCREENSHOT is set and the Qt host is
// installed; `main_window` answers the window to write (null: none yet, the
// PNG is then not written and nothing is closed). Answers whether it started.
bool StartScreenshotMode(std::function<HWND()> main_window);
// Writes the window's PNG; false when it cannot be grabbed or written.
bool WriteWindowPng(HWND window, const std::string& path);

}  // namespace win::qt
