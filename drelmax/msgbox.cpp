// The one routine behind DRELMAX's message boxes.
#include "drelmax/msgbox.h"

#include <cstdio>
#include <string>

#include "drelmax/resource.h"
#include "platform/afx/app.h"
#include "platform/afx/wnd.h"
#include "platform/win/module.h"

namespace drelmax {

// The argument replaces only the first "%s" and is inserted as it is, so percent signs in it do no
// harm. A text without "%s" is shown unchanged. Before there is a main window the box has no
// owner.
int ShowMessage(UINT id, UINT type, const char* arg) {
  char text[256] = {};
  char caption[64] = {};
  LoadString(AfxGetResourceHandle(), id, text, sizeof text);
  LoadString(AfxGetResourceHandle(), IDS_TITLE, caption, sizeof caption);
  std::string shown = text;
  if (arg != nullptr) {
    const std::size_t at = shown.find("%s");
    if (at != std::string::npos) shown.replace(at, 2, arg);
  }
  CWnd* main = AfxGetMainWnd();
  return MessageBox(main ? main->m_hWnd : HWND{}, shown.c_str(), caption, type);
}

}  // namespace drelmax
