// The window classes this layer brings: the standard controls and the
// dialog class, registered together the first time any class name is
// looked up. Called by window.cpp only.
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/scrollbar.h"
#include "platform/win/window.h"

namespace win::detail {

void RegisterSystemClasses() {
  RegisterButtonClass();
  RegisterStaticClass();
  RegisterEditClass();
  RegisterListBoxClass();
  RegisterComboBoxClass();
  RegisterScrollBarClass();
  RegisterDialogClass();
}

void NotifyParent(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, GetWindowWord(control, GWW_ID), MAKELPARAM(control.raw(), static_cast<WORD>(code)));
}

}  // namespace win::detail
