// Dialogs: the template registry, creating a dialog and its controls from a
// template in dialog units, the dialog class and its default procedure, the
// modal loop of DialogBox and EndDialog. Called by the programs and the
// class library (CDialog, CFormView); the keyboard interface is in
// dlgmsg.cpp, the item calls in dlgitem.cpp.
#include "platform/win/dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/win/controls.h"
#include "platform/win/ctl3d.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/menu.h"
#include "platform/win/paint.h"
#include "platform/win/syscolor.h"
#include "platform/win/winstate.h"
#include "platform/win/wndpos.h"

namespace {

// What the dialog manager keeps for each dialog. The window having this data is what makes it a
// dialog to the functions here. A pointer to it is good only until the window is destroyed, so
// code that sends messages fetches it again afterwards.
struct DialogData : win::WindowData {
  DLGPROC proc = nullptr;
  HFONT font;
  // Set when create made the font for this dialog; the destructor then deletes it.
  bool own_font = false;
  POINT base{8, 16};
  // The id of the default push button; 0 means there is none.
  WORD def_id = 0;
  // The control that last had the focus, kept while the dialog is inactive or hidden.
  HWND saved_focus;
  bool modal = false;
  bool in_loop = false;
  // EndDialog only sets this and the result; the modal loop sees it on its next pass and leaves.
  bool ended = false;
  int result = 0;
  HWND disabled_owner;  // the owner DialogBox disabled, enabled again at the end
  ~DialogData() override {
    if (own_font && font) DeleteObject(font);
  }
};

DialogData* data(HWND h) { return win::WindowDataOf<DialogData>(h); }

win::ResourceTable<win::DialogTemplate>& templates() {
  // Built at the first call, so templates can be registered during static initialisation, whatever
  // order the source files are initialised in.
  static win::ResourceTable<win::DialogTemplate> t;
  return t;
}

// The system font's base units.
POINT system_units() {
  HDC dc = GetDC(HWND{});
  // The answer if no DC or metrics can be had; it is never zero, since a zero base would shrink
  // each control to nothing.
  POINT p{8, 16};
  if (dc) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm;
    if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0) p = POINT{std::max(1, tm.tmAveCharWidth), tm.tmHeight};
    SelectObject(dc, old);
    ReleaseDC(HWND{}, dc);
  }
  return p;
}

// A font's base units: the average width of the 52 letters, rounded, and
// the height, as the dialog manager measures them.
POINT font_units(HFONT font) {
  HDC dc = GetDC(HWND{});
  // Starting from the system font's units means that a failed measurement still gives a usable
  // base.
  POINT p = system_units();
  if (dc) {
    HGDIOBJ old = SelectObject(dc, win::ToObj(font));
    TEXTMETRIC tm;
    SIZE sz;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it. A width
    // of 338 gives 13, then 14 / 2 = 7; the exact average is 6.5.
    if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0 && GetTextExtentPoint(dc, kLetters, 52, &sz))
      p = POINT{std::max<LONG>(1, (sz.cx / 26 + 1) / 2), tm.tmHeight};
    SelectObject(dc, old);
    ReleaseDC(HWND{}, dc);
  }
  return p;
}

// Across, a dialog unit is a quarter of the base width; down, an eighth of the base height. With a
// base of 8 by 16, the item 10, 10, 50, 14 becomes left 20, top 20, right 120, bottom 48. Sizes
// are converted apart from positions, so controls of equal size stay equal wherever they stand.
RECT to_pixels(POINT base, int x, int y, int cx, int cy) {
  const int l = MulDiv(x, base.x, 4), t = MulDiv(y, base.y, 8);
  return RECT{l, t, l + MulDiv(cx, base.x, 4), t + MulDiv(cy, base.y, 8)};
}

// The focus and the default push button look go together.
void set_default_look(HWND dialog, HWND focus) {
  DialogData* d = data(dialog);
  if (!d) return;
  HWND def_btn = d->def_id ? GetDlgItem(dialog, d->def_id) : HWND{};
  // A focused push button takes over the default look; with the focus anywhere else it returns to
  // the button of def_id.
  const bool focus_push = focus && IsChild(dialog, focus) &&
                          (SendMessage(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
  HWND want = focus_push ? focus : def_btn;
  for (HWND c : win::ZOrderChildren(dialog)) {
    LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    // Controls that do not report themselves as push buttons are passed over. The others get a
    // message only if their look must change, which saves needless repainting.
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    const bool is_def = (code & DLGC_DEFPUSHBUTTON) != 0;
    if (c == want && !is_def) SendMessage(c, BM_SETSTYLE, BS_DEFPUSHBUTTON, MAKELPARAM(TRUE, 0));
    if (c != want && is_def) SendMessage(c, BM_SETSTYLE, BS_PUSHBUTTON, MAKELPARAM(TRUE, 0));
  }
}

// Gives the control the focus the way the dialog manager does: an edit
// control gets all its text selected.
void focus_control(HWND dialog, HWND control) {
  if (!control) return;
  // EM_SETSEL packs both ends into lParam here: start 0 and end 0xFFFF take in the whole text.
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SetFocus(control);
  // Asks for the focus anew, because a handler run by SetFocus may have moved it elsewhere.
  set_default_look(dialog, GetFocus());
}

// Tries the remembered control, then the first tab stop, then the dialog itself. The remembered
// one may have been destroyed in the meantime, hence the checks.
void restore_focus(HWND dialog) {
  DialogData* d = data(dialog);
  if (!d) return;
  HWND f = d->saved_focus;
  if (!IsWindow(f) || !IsChild(dialog, f)) f = GetNextDlgTabItem(dialog, HWND{}, FALSE);
  if (f)
    SetFocus(f);
  else
    SetFocus(dialog);
}

void save_focus(HWND dialog) {
  DialogData* d = data(dialog);
  HWND f = GetFocus();
  // If the focus is outside the dialog's controls, the one remembered earlier is kept.
  if (d && f && IsChild(dialog, f)) d->saved_focus = f;
}

// Makes the window hidden, attaches the data, makes the controls, sends WM_INITDIALOG and only
// then shows the dialog. Program code runs at many of these steps and may destroy the dialog, so
// the handle is checked again and again. A null handle means failure.
HWND create(HINSTANCE inst, const win::DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM init, bool modal) {
  if (!t) return HWND{};
  const bool child = (t->style & WS_CHILD) != 0;
  // A child dialog cannot exist without a parent.
  if (child && !IsWindow(owner)) return HWND{};
  if (!child) {
    // The owner of a dialog is a top-level window.
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD) && GetParent(owner)) owner = GetParent(owner);
  }
  HFONT font;
  POINT base = system_units();
  if ((t->style & DS_SETFONT) && !t->font.empty()) {
    LOGFONT lf;
    HDC screen = GetDC(HWND{});
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(HWND{}, screen);
    // A negative height asks for the character height without internal leading. 8 points at 96
    // dots per inch give 10.67, rounded to -11.
    lf.lfHeight = -MulDiv(t->point_size, dpi, 72);
    lf.lfWeight = t->font_weight;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t->font.c_str());
    font = CreateFontIndirect(&lf);
    // If the font cannot be made, the dialog is laid out in the system font's units instead.
    if (font) base = font_units(font);
  }
  // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
  // WM_INITDIALOG has run. The DS_ flags are read from the template itself where they are needed.
  DWORD style = t->style & ~(WS_VISIBLE | DS_SETFONT | DS_MODALFRAME | DS_ABSALIGN | DS_SYSMODAL | DS_LOCALEDIT |
                             DS_NOIDLEMSG);
  DWORD ex = t->ex_style | ((t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  // A child window has no menu bar; the same argument of CreateWindowEx is its id.
  HMENU menu = t->menu && !child ? LoadMenu(inst, MAKEINTRESOURCE(t->menu)) : HMENU{};
  RECT r = to_pixels(base, t->x, t->y, t->cx, t->cy);
  // The template gives the size of the client area, so the frame, caption and menu are added
  // around it.
  AdjustWindowRectEx(&r, style, menu ? TRUE : FALSE, ex);
  if (owner && !(t->style & DS_ABSALIGN)) {
    POINT o{0, 0};
    if (child) {
      // In the parent's client coordinates already.
    } else {
      ClientToScreen(owner, &o);
    }
    OffsetRect(&r, o.x, o.y);
  }
  if (!child) {
    // A dialog stays on the screen.
    const LONG sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Moves the dialog left until it fits, but not past the left edge. On a screen 640 wide, 600
    // to 800 moves by -160 to 440 to 640, while 100 to 900 moves by only -100 and sticks out on
    // the right.
    if (r.right > sw) OffsetRect(&r, std::max<LONG>(sw - r.right, -r.left), 0);
    if (r.bottom > sh) OffsetRect(&r, 0, std::max<LONG>(sh - r.bottom, -r.top));
    // Left and top are put right last, so they win when the dialog is larger than the screen.
    if (r.left < 0) OffsetRect(&r, -r.left, 0);
    if (r.top < 0) OffsetRect(&r, 0, -r.top);
  }
  const char* cls = t->cls.empty() ? kDialogClass : t->cls.c_str();
  HWND dlg = CreateWindowEx(ex, cls, t->caption.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            owner, child ? HMENU{} : menu, inst, nullptr);
  if (!dlg) {
    // No window has taken over the font and the menu yet, so they must be freed here.
    if (font) DeleteObject(font);
    if (menu) DestroyMenu(menu);
    return HWND{};
  }
  // The data is attached only after CreateWindowEx, so DefDlgProc does not pass the messages of
  // creation on to the dialog procedure.
  auto d = std::make_unique<DialogData>();
  d->proc = proc;
  d->font = font;
  // From here on the font belongs to the data, and the later failure paths must not delete it.
  d->own_font = static_cast<bool>(font);
  d->base = base;
  d->modal = modal;
  win::SetWindowData(dlg, std::move(d));
  if (font) SendMessage(dlg, WM_SETFONT, font.raw(), FALSE);
  for (const win::DialogItem& it : t->items) {
    // Creating the previous control may have run code that destroyed the dialog.
    if (!IsWindow(dlg)) return HWND{};
    RECT ir = to_pixels(base, it.x, it.y, it.cx, it.cy);
    // Each item becomes a child whatever its style says, and its id travels in the menu argument.
    HWND c = CreateWindowEx(it.ex_style, it.cls.c_str(), it.text.c_str(), (it.style | WS_CHILD) & ~WS_POPUP, ir.left,
                            ir.top, ir.right - ir.left, ir.bottom - ir.top, dlg, HMENU{it.id}, inst,
                            const_cast<void*>(it.data));
    if (!c) {
      // A dialog whose controls cannot all be made is not made.
      DestroyWindow(dlg);
      return HWND{};
    }
    if (font) SendMessage(c, WM_SETFONT, font.raw(), FALSE);
    DialogData* dd = data(dlg);
    // The first default push button in the template gives the default id; later ones do not
    // replace it.
    if (dd && !dd->def_id && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) dd->def_id = it.id;
  }
  if (!IsWindow(dlg)) return HWND{};
  HWND first = GetNextDlgTabItem(dlg, HWND{}, FALSE);
  // A nonzero answer leaves the focus to the dialog manager; zero means the procedure has set it
  // itself.
  if (SendMessage(dlg, WM_INITDIALOG, first.raw(), init)) {
    if (IsWindow(dlg)) {
      // Looked up again, since the handler may have disabled, hidden or removed the control found
      // before.
      first = GetNextDlgTabItem(dlg, HWND{}, FALSE);
      if (first) focus_control(dlg, first);
    }
  }
  if (!IsWindow(dlg)) return HWND{};
  // A dialog ended during WM_INITDIALOG must not flash up on the screen.
  if ((t->style & WS_VISIBLE) && !IsWindowVisible(dlg) && !(data(dlg) && data(dlg)->ended))
    ShowWindow(dlg, SW_SHOWNORMAL);
  return IsWindow(dlg) ? dlg : HWND{};
}

// Runs a dialog until EndDialog and returns its result, or -1 if it could not be made, was
// destroyed without EndDialog or was cut short by WM_QUIT.
int run_modal(HINSTANCE inst, const win::DialogTemplate* t, HWND owner, DLGPROC proc, LPARAM init) {
  if (!t) return -1;
  HWND dlg = create(inst, t, owner, proc, init, true);
  if (!dlg) return -1;
  DialogData* d = data(dlg);
  // create may have climbed from a child window to its top-level owner, and that is the window to
  // disable.
  owner = GetWindow(dlg, GW_OWNER);
  // An owner that is already disabled is left alone and not recorded, so this dialog will not
  // enable a window that something else has disabled.
  if (d && owner && IsWindowEnabled(owner) && !d->ended) {
    d->disabled_owner = owner;
    EnableWindow(owner, FALSE);
  }
  if ((d = data(dlg)) && !d->ended) {
    // A modal dialog is shown even if its template lacks WS_VISIBLE, or the user would face a
    // disabled owner and nothing to answer.
    if (!IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
    if ((d = data(dlg)) && IsWindowVisible(dlg)) SetActiveWindow(dlg);
  }
  const bool idle_msgs = !(t->style & DS_NOIDLEMSG);
  int result = -1;
  if ((d = data(dlg))) d->in_loop = true;
  for (;;) {
    // Fetched anew on each pass, since any message handled below may destroy the dialog.
    d = data(dlg);
    if (!d) break;  // destroyed without EndDialog
    if (d->ended) {
      result = d->result;
      break;
    }
    MSG m;
    // Only looks, removing nothing: an empty queue means the loop is about to wait, which is the
    // time for idle work.
    if (!PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE)) {
      if (owner && idle_msgs) SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELPARAM(dlg.raw(), 0));
      if ((d = data(dlg)) && !d->ended) win::CurrentHost().ModalLoopIdle(dlg);
      // The idle work may have ended or destroyed the dialog. Going back to the top notices that,
      // where GetMessage could wait for ever.
      if (!(d = data(dlg)) || d->ended) continue;
    }
    // Takes messages for any window, so the program's other windows go on working while the dialog
    // is up.
    const BOOL got = GetMessage(&m, HWND{}, 0, 0);
    if (got == 0) {
      // WM_QUIT ends the dialog and goes on to the outer loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (got < 0) break;  // nothing could ever arrive
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  if ((d = data(dlg))) {
    d->in_loop = false;
    // EndDialog has already done this and cleared the field; it matters when WM_QUIT ended the
    // loop. It comes before DestroyWindow so that the owner can take the activation.
    if (d->disabled_owner && IsWindow(d->disabled_owner)) EnableWindow(d->disabled_owner, TRUE);
    d->disabled_owner = HWND{};
  }
  // EndDialog merely hides a dialog; this is where a modal one is destroyed.
  if (IsWindow(dlg)) DestroyWindow(dlg);
  return result;
}

LRESULT dialog_class_proc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) { return DefDlgProc(h, m, wParam, lParam); }

// The messages whose answer is the dialog procedure's value itself.
bool direct_answer(UINT m) {
  return m == WM_CTLCOLOR || m == WM_COMPAREITEM || m == WM_VKEYTOITEM || m == WM_CHARTOITEM ||
         m == WM_QUERYDRAGICON || m == WM_INITDIALOG;
}

}  // namespace

namespace win {

void RegisterDialog(HINSTANCE module, const char* name, DialogTemplate dialog) {
  templates().Add(module, name, std::move(dialog));
}

const DialogTemplate* FindDialog(HINSTANCE module, const char* name) { return templates().Find(module, name); }

bool IsDialog(HWND hwnd) { return data(hwnd) != nullptr; }

POINT DialogBaseUnits(HWND hwnd) {
  DialogData* d = data(hwnd);
  return d ? d->base : system_units();
}

HFONT DialogFont(HWND hwnd) {
  DialogData* d = data(hwnd);
  return d ? d->font : HFONT{};
}

bool InModalLoop(HWND hwnd) {
  DialogData* d = data(hwnd);
  return d && d->in_loop;
}

}  // namespace win

namespace win::detail {

void RegisterDialogClass() {
  WNDCLASS wc;
  // A global class can be found by every module, so any of them can create dialogs of it.
  wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
  wc.lpfnWndProc = dialog_class_proc;
  // The extra bytes hold the dialog's own window words, among them DWL_MSGRESULT.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hCursor = LoadCursor(HINSTANCE{}, IDC_ARROW);
  wc.lpszClassName = kDialogClass;
  RegisterClass(&wc);
}

void DialogFocusChanged(HWND dialog, HWND focus) {
  if (data(dialog)) set_default_look(dialog, focus);
}

}  // namespace win::detail

HWND CreateDialog(HINSTANCE module, const char* name, HWND owner, DLGPROC proc) {
  return CreateDialogParam(module, name, owner, proc, 0);
}

HWND CreateDialogParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM init) {
  return create(module, win::FindDialog(module, name), owner, proc, init, false);
}

HWND CreateDialogIndirect(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc) {
  return create(module, dialog, owner, proc, 0, false);
}

HWND CreateDialogIndirectParam(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                               LPARAM init) {
  return create(module, dialog, owner, proc, init, false);
}

int DialogBox(HINSTANCE module, const char* name, HWND owner, DLGPROC proc) {
  return DialogBoxParam(module, name, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM init) {
  return run_modal(module, win::FindDialog(module, name), owner, proc, init);
}

int DialogBoxIndirect(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc) {
  return run_modal(module, dialog, owner, proc, 0);
}

int DialogBoxIndirectParam(HINSTANCE module, const win::DialogTemplate* dialog, HWND owner, DLGPROC proc,
                           LPARAM init) {
  return run_modal(module, dialog, owner, proc, init);
}

// Marks the dialog as ended and hides it, but does not destroy it, so it may be called from within
// the dialog procedure, even during WM_INITDIALOG.
BOOL EndDialog(HWND dialog, int result) {
  DialogData* d = data(dialog);
  if (!d) return FALSE;
  // Recorded before the calls below, whose messages run program code that may look at the dialog
  // or end it again.
  d->ended = true;
  d->result = result;
  // The owner comes back first, so that it takes the activation.
  if (d->disabled_owner && IsWindow(d->disabled_owner)) {
    EnableWindow(d->disabled_owner, TRUE);
    // Enabling the owner sends messages, so the data may be gone by now.
    if ((d = data(dialog))) d->disabled_owner = HWND{};
  }
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
  PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
  return TRUE;
}

// Offers each message to the dialog procedure first and falls back on the dialog defaults, then on
// DefWindowProc. Without data or a procedure it goes straight to the defaults.
LRESULT DefDlgProc(HWND h, UINT m, WPARAM wParam, LPARAM lParam) {
  DialogData* d = data(h);
  if (d && d->proc) {
    // Cleared beforehand, so that a procedure which answers TRUE and sets no result returns 0 and
    // not the result of an earlier message.
    SetWindowLong(h, DWL_MSGRESULT, 0);
    DLGPROC proc = d->proc;
    const BOOL handled = proc(h, m, wParam, lParam);
    // The procedure may have destroyed the window, and its window words can no longer be read.
    if (!IsWindow(h)) return handled;
    if (direct_answer(m)) {
      // For these messages zero means not handled and leads on to the defaults, except for
      // WM_INITDIALOG, where FALSE is an answer in itself.
      if (handled || m == WM_INITDIALOG) return handled;
    } else if (handled) {
      return GetWindowLong(h, DWL_MSGRESULT);
    }
    d = data(h);
  }
  switch (m) {
    case WM_INITDIALOG: return FALSE;
    case WM_CTLCOLOR: {
      // The three-dimensional look of a program that has CTL3D subclass its
      // dialogs: the dialog and its labels and buttons on the button face.
      const UINT kind = HIWORD(static_cast<DWORD>(lParam));
      if (!win::Ctl3dSubclassing() || (kind != CTLCOLOR_DLG && kind != CTLCOLOR_STATIC && kind != CTLCOLOR_BTN &&
                                  kind != CTLCOLOR_MSGBOX))
        break;
      HDC dc{static_cast<WORD>(wParam)};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return win::SysColorBrush(COLOR_BTNFACE).raw();
    }
    case WM_ERASEBKGND: {
      HDC dc{static_cast<WORD>(wParam)};
      // The dialog asks itself for its colour by message, so its procedure, or one that subclasses
      // it, can choose the brush. DefWindowProc supplies one if the answer is null.
      LRESULT b = SendMessage(h, WM_CTLCOLOR, wParam, MAKELPARAM(h.raw(), CTLCOLOR_DLG));
      if (!b) b = DefWindowProc(h, WM_CTLCOLOR, wParam, MAKELPARAM(h.raw(), CTLCOLOR_DLG));
      RECT r;
      GetClientRect(h, &r);
      SaveDC(dc);
      SetMapMode(dc, MM_TEXT);
      SetWindowOrgEx(dc, 0, 0, nullptr);
      SetViewportOrgEx(dc, 0, 0, nullptr);
      FillRect(dc, &r, HBRUSH{static_cast<WORD>(b)});
      RestoreDC(dc, -1);
      return TRUE;
    }
    case WM_SHOWWINDOW:
      // The focus is noted as the dialog is being hidden, so that the same control can get it back
      // later.
      if (!wParam) save_focus(h);
      break;
    case WM_ACTIVATE:
      if (!d) break;
      if (LOWORD(wParam) == WA_INACTIVE)
        save_focus(h);
      else
        restore_focus(h);
      return 0;
    case WM_SETFOCUS:
      if (d) {
        // The dialog hands the focus on to a control, so that the keyboard works in it at once.
        restore_focus(h);
        return 0;
      }
      break;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(h, IDCANCEL);
      // Closing is treated as pressing Cancel, so a disabled Cancel button blocks it. Without such
      // a button the command is still posted, with a null handle.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessage(h, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel.raw(), BN_CLICKED));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // The low word of lParam says how to read wParam: nonzero makes it the handle of the
      // control, zero makes it the direction, where nonzero means backwards.
      if (LOWORD(static_cast<DWORD>(lParam)))
        target = HWND{static_cast<WORD>(wParam)};
      else
        target = GetNextDlgTabItem(h, GetFocus(), wParam != 0);
      // A window outside this dialog is ignored.
      if (target && (target == h || IsChild(h, target))) focus_control(h, target);
      return 0;
    }
    case DM_GETDEFID:
      // The high word marks the answer as valid: id 1 gives DC_HASDEFID above 1, while a bare 0
      // means there is no default button.
      if (d && d->def_id) return static_cast<LRESULT>(MAKELONG(d->def_id, DC_HASDEFID));
      return 0;
    case DM_SETDEFID:
      if (!d) break;
      d->def_id = static_cast<WORD>(wParam);
      // The look follows at once, though a focused push button keeps it until the focus moves on.
      set_default_look(h, GetFocus());
      return TRUE;
    case WM_GETFONT: return d ? d->font.raw() : 0;
    // The font is fixed when the dialog is created, because the layout was computed from its
    // units.
    case WM_SETFONT: return 0;
  }
  return DefWindowProc(h, m, wParam, lParam);
}
