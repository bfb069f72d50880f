// The dialog manager's keyboard interface (IsDialogMessage): Tab and the
// arrow keys move the focus, Enter presses the default button, Escape is
// IDCANCEL, a mnemonic clicks its control. Called by the modal loop
// (dialog.cpp) and by the programs' loops for modeless dialogs.
#include <cctype>
#include <string>
#include <vector>

#include "platform/win/controls.h"
#include "platform/win/ctlpaint.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/wndpos.h"

namespace {

// Asks the control which keys it wants for itself. A null msg asks in general, with no key in
// hand; a null control answers 0, no wishes.
LRESULT dlg_code(HWND control, MSG* msg) {
  return control ? SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

void press(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  // A disabled button beeps and sends nothing. An id with no control still sends WM_COMMAND, so
  // Escape reaches a dialog that has no IDCANCEL button.
  if (c && !IsWindowEnabled(c)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(c.raw(), BN_CLICKED));
}

std::string text_of(HWND h) {
  char buf[256];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// A control of the dialog whose "&" mnemonic is ch: a button is clicked, a
// label gives the focus to the next control that can take it.
bool mnemonic(HWND dialog, HWND focus, char ch) {
  ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::vector<HWND> all = win::ZOrderChildren(dialog);
  const std::size_t n = all.size();
  std::size_t start = 0;
  // The search starts after the control holding the focus, so repeating a letter shared by several
  // controls can move on between them. With focus on child 1 of three the order is 2, 0, 1.
  for (std::size_t i = 0; i < n; ++i)
    if (all[i] == focus || IsChild(all[i], focus)) start = i + 1;
  for (std::size_t k = 0; k < n; ++k) {
    HWND c = all[(start + k) % n];
    if (!IsWindowVisible(c)) continue;
    const LRESULT code = dlg_code(c, nullptr);
    // Other controls, such as edits, hold content in their text, so an "&" there is no mnemonic.
    if (!(code & (DLGC_BUTTON | DLGC_STATIC))) continue;
    if ((code & DLGC_STATIC) && (GetWindowLong(c, GWL_STYLE) & 0x80 /* SS_NOPREFIX */)) continue;
    if (win::detail::Mnemonic(text_of(c)) != ch) continue;
    if (code & DLGC_STATIC) {
      // The control after the label (a group box counts as a label too).
      for (std::size_t j = 1; j < n; ++j) {
        HWND next = all[((start + k) % n + j) % n];
        const LRESULT nc = dlg_code(next, nullptr);
        if (nc & DLGC_STATIC) continue;
        // The first control after the label that is not itself a label settles the search. If it
        // is hidden or disabled the key is used up and nothing moves.
        if (!IsWindowVisible(next) || !IsWindowEnabled(next)) return true;
        if (nc & DLGC_BUTTON)
          win::detail::ClickButton(next);
        else
          SendMessage(dialog, WM_NEXTDLGCTL, next.raw(), TRUE);
        return true;
      }
      return true;
    }
    // A disabled match also uses up the key, so no later control with the same letter is tried.
    if (!IsWindowEnabled(c)) return true;
    // Push buttons go through press() as a plain WM_COMMAND; check boxes and radio buttons need a
    // real click.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
      press(dialog, GetDlgCtrlID(c));
    else
      win::detail::ClickButton(c);
    return true;
  }
  return false;
}

}  // namespace

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (CallMsgFilter(msg, MSGF_DIALOGBOX)) return TRUE;
  // FALSE leaves the message to the caller's loop, which must translate and dispatch it.
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  HWND focus = GetFocus();
  if (focus != dialog && !IsChild(dialog, focus)) focus = HWND{};
  switch (msg->message) {
    case WM_KEYDOWN: {
      const LRESULT code = dlg_code(msg->hwnd, msg);
      if (code & DLGC_WANTMESSAGE) break;
      const UINT vk = static_cast<UINT>(msg->wParam);
      switch (vk) {
        case VK_TAB:
          // This break leaves only the inner switch; the key then goes on to the dispatch at the
          // end and reaches the control.
          if (code & DLGC_WANTTAB) break;
          // With lParam 0, wParam is a direction (1 is back). The calls passing TRUE give a window
          // handle instead.
          SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
          if (next && next != focus) {
            SendMessage(dialog, WM_NEXTDLGCTL, next.raw(), TRUE);
            const LRESULT nc = dlg_code(next, nullptr);
            // For automatic radio buttons the check follows the focus, so an arrow key also
            // selects.
            if ((nc & DLGC_RADIOBUTTON) &&
                (static_cast<DWORD>(GetWindowLong(next, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              win::detail::ClickButton(next);
          }
          return TRUE;
        }
        case VK_RETURN:
        case VK_EXECUTE: {
          const LRESULT fc = dlg_code(focus, nullptr);
          // A focused push button comes before the dialog's default; a disabled one falls through
          // to it.
          if (focus && (fc & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
            press(dialog, GetDlgCtrlID(focus));
            return TRUE;
          }
          const DWORD def = static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0));
          // The high word tells whether a default id is set: 0x534B0005 presses control 5,
          // anything without that mark presses IDOK.
          press(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
          return TRUE;
        }
        case VK_ESCAPE:
        case VK_CANCEL:
          press(dialog, IDCANCEL);
          return TRUE;
      }
      break;
    }
    case WM_CHAR: {
      const LRESULT code = dlg_code(msg->hwnd, msg);
      if (code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) break;
      if (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) return TRUE;  // handled as keys
      // Space and control characters are not looked up as mnemonics and go to the control.
      if (msg->wParam > ' ' && mnemonic(dialog, focus, static_cast<char>(msg->wParam))) return TRUE;
      break;
    }
    case WM_SYSCHAR:
      // The control's dialog code is not asked here, so Alt with a letter works even from a
      // control that wants characters.
      if (mnemonic(dialog, focus, static_cast<char>(msg->wParam))) return TRUE;
      break;
  }
  // Whatever was not used up above is delivered here, and TRUE tells the caller not to dispatch it
  // a second time.
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}
