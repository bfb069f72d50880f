// Screenshot mode of the Qt host. See qtshot.h.
#include "platform/qt/qtshot.h"

#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/qthost.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace win::qt {

bool WriteWindowPng(HWND window, const std::string& path) {
  QtHost* host = CurrentQtHost();
  if (!host || !IsWindow(window)) return false;
  const QImage image = host->Grab(window);
  return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

bool StartScreenshotMode(std::function<HWND()> main_window) {
  const char* path = std::getenv("CORVAN_SCREENSHOT");
  QtHost* host = CurrentQtHost();
  if (!path || !*path || !host) return false;
  const char* after = std::getenv("CORVAN_SCREENSHOT_AFTER");
  const double seconds = after && *after ? std::atof(after) : 5.0;
  const int ms = seconds > 0 && seconds < 3600 ? static_cast<int>(seconds * 1000) : 5000;
  host->SetBoxesAnswerThemselves(true);
  const std::string file = path;
  QTimer::singleShot(ms, [file, main_window = std::move(main_window)] {
    const HWND w = main_window();
    if (!w) {
      std::fprintf(stderr, "screenshot: no main window to write\n");
      return;
    }
    if (!WriteWindowPng(w, file)) std::fprintf(stderr, "screenshot: %s cannot be written\n", file.c_str());
    PostMessage(w, WM_CLOSE, 0, 0);
  });
  return true;
}

}  // namespace win::qt
