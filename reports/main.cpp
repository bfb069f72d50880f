// reports: shows the samples of one data collection. The arguments are
// joined with blanks (no quoting) into the command line that CReprApp
// parses: "-nADDRESS", "-dTYPE", "-hNAME", "/TREND" or "/NOTREND", "DID".
// The shipped settings the suite directory lacks are copied into it first.
// The Qt host is installed when a display is there (with
// CORVAN_SCREENSHOT, the window in front is written as a PNG and the program
// ends, qtshot.h). Exit status 1 when the start-up failed (silently too, as
// when the collection is unknown).
#include <string>

#include "include/builtins.h"
#include "platform/afx/app.h"
#include "platform/afx/wnd.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/vbx/spreadexp.h"
#include "platform/win/ipc.h"
#include "platform/win/paths.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"
#include "reports/reprapp.h"
#include "reports/resource.h"

namespace {
reports::CReprApp theApp;
}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  if (win::qt::InstallHostIfDisplay())
    win::qt::StartScreenshotMode([] {
      CWnd* w = AfxGetMainWnd();
      return w ? w->GetSafeHwnd() : HWND{};
    });
  win::InstallDefaults(win::ShippedDir("etc"));
  suite::RegisterBuiltinModules();
  vbx::RegisterSpreadModule();
  const HINSTANCE inst = reports::RegisterReportsResources();
  win::ipc::Start();
  const int rc = AfxRun(theApp, inst, line.c_str(), SW_SHOWNORMAL);
  win::ipc::Stop();
  return win::qt::ScreenshotExitStatus(theApp.InitFailed() ? 1 : rc);
}
