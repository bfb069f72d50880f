// korvel's entry: registers the program instance with its resources and
// the suite's modules, installs the Qt host when a display is there (the
// null host otherwise), copies the shipped settings the suite directory
// lacks into it and runs the application with the arguments joined into one
// command line and no previous instance. In screenshot mode (qtshot.h) its
// status says whether the picture was of the main window.
#include <cstdio>
#include <cstring>

#include "include/builtins.h"
#include "korvel/korvel.h"
#include "korvel/resources.h"
#include "platform/afx/app.h"
#include "platform/qt/qthost.h"
#include "platform/qt/qtshot.h"
#include "platform/win/paths.h"

namespace {
CKorvelApp g_app;
}  // namespace

int main(int argc, char** argv) {
  suite::RegisterBuiltinModules();
  const HINSTANCE instance = korvel::RegisterProgramResources();
  if (win::qt::InstallHostIfDisplay())
    win::qt::StartScreenshotMode([] {
      CWnd* w = AfxGetMainWnd();
      return w ? w->GetSafeHwnd() : HWND{};
    });
  win::InstallDefaults(win::ShippedDir("etc"));
  const std::string line = korvel::JoinArguments(argc, argv);
  return win::qt::ScreenshotExitStatus(AfxRun(g_app, instance, line.c_str(), SW_SHOWNORMAL));
}
