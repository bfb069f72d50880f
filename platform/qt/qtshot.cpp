// Screenshot mode of the Qt host. See qtshot.h.
#include "platform/qt/qtshot.h"

#include <unistd.h>

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/qt/qthost.h"
#include "platform/win/input.h"
#include "platform/win/message.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace win::qt {

namespace {

constexpr unsigned kOvertimeSeconds = 10;
constexpr int kEndStepMs = 200;

struct ShotMode {
  bool started = false;
  bool main_written = false;
  std::function<HWND()> main_window;
  std::set<WORD> closed;  // the windows sent WM_CLOSE, each once
};
ShotMode g_shot;

void OnOvertime(int) {
  static const char text[] = "screenshot: the program did not end in time\n";
  const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
  (void)written;
  _exit(3);
}

HWND MainWindow() { return g_shot.main_window ? g_shot.main_window() : HWND{}; }

bool Shown(const QtHost* host, HWND w) {
  return w && IsWindow(w) && IsWindowVisible(w) && !IsIconic(w) && host->WindowOf(w);
}

// The program's window in front: the active one, else the topmost one shown.
HWND FrontWindow(const QtHost* host) {
  if (const HWND active = GetActiveWindow(); Shown(host, active)) return active;
  for (HWND w = GetTopWindow(HWND{}); w; w = GetWindow(w, GW_HWNDNEXT))
    if (Shown(host, w)) return w;
  return HWND{};
}

void Write(const QImage& image, const std::string& file) {
  if (image.isNull() || !image.save(QString::fromStdString(file), "PNG"))
    std::fprintf(stderr, "screenshot: %s cannot be written\n", file.c_str());
}

// One step of the end: the box or dialog of the host in front is ended;
// else the program's window in front that is not its main window, else
// the main window, is asked to close (each window once).
void EndStep(QtHost* host) {
  if (host->FrontModal()) {
    host->EndModals();
    return;
  }
  for (const HWND w : {FrontWindow(host), MainWindow()}) {
    if (!w || !IsWindow(w) || !g_shot.closed.insert(w.raw()).second) continue;
    PostMessage(w, WM_CLOSE, 0, 0);
    return;
  }
}

void TakeShot(QtHost* host, const std::string& file) {
  if (QWidget* modal = host->FrontModal()) {
    Write(modal->grab().toImage(), file);
  } else if (const HWND w = FrontWindow(host)) {
    Write(host->Grab(w), file);
    g_shot.main_written = w == MainWindow();
  } else {
    std::fprintf(stderr, "screenshot: no window is up to write\n");
  }
  if (!g_shot.main_written) std::fprintf(stderr, "screenshot: the window in front is not the main window\n");
  std::fflush(stderr);
  // Whatever happens now, the program ends.
  std::signal(SIGALRM, OnOvertime);
  alarm(kOvertimeSeconds);
  host->EndModals();
  auto* stepper = new QTimer;  // lives until the program ends
  QObject::connect(stepper, &QTimer::timeout, [host] { EndStep(host); });
  stepper->start(kEndStepMs);
}

}  // namespace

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
  host->SetBoxesLogged(true);
  g_shot.started = true;
  g_shot.main_window = std::move(main_window);
  const std::string file = path;
  QTimer::singleShot(ms, [host, file] { TakeShot(host, file); });
  return true;
}

int ScreenshotExitStatus(int status) {
  if (!g_shot.started || g_shot.main_written) return status;
  return status != 0 ? status : 2;
}

}  // namespace win::qt
