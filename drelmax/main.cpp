// The drelmax program: registers the suite's modules and the program's
// resources, installs the shipped settings into the suite directory, takes
// the Qt host when there is a display, and runs the application with the
// command line (the arguments joined by blanks). With CORVAN_SCREENSHOT the
// window in front is written as a PNG and the program ends (qtshot.h).
#include <string>

#include "drelmax/resources.h"
#include "drelmax/secapp.h"
#include "include/builtins.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"
#include "platform/win/wndpos.h"
#ifdef CORVAN_HAVE_QT
#include "platform/afx/app.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#endif

int main(int argc, char** argv) {
#ifdef CORVAN_HAVE_QT
  if (win::qt::InstallHostIfDisplay())
    win::qt::StartScreenshotMode([] {
      CWnd* w = AfxGetMainWnd();
      return w ? w->GetSafeHwnd() : HWND{};
    });
#endif
  win::InstallDefaults(win::ShippedDir("etc"));
  suite::RegisterBuiltinModules();
  const HINSTANCE instance = win::RegisterProgram("DRELMAX", drelmax::StringTable());
  drelmax::RegisterResources(instance);
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  const int status = AfxRun(TheSecureApp(), instance, command_line.c_str(), SW_SHOWNORMAL);
#ifdef CORVAN_HAVE_QT
  return win::qt::ScreenshotExitStatus(status);
#else
  return status;
#endif
}
