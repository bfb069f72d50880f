// The dialog item calls: finding a control by id, its text and number, the
// check of buttons, the tab and group order and dialog units. Called by the
// programs and the class library's dialog data exchange.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/wndpos.h"

namespace {

// Looks only at the window's own style bits and not at WS_TABSTOP, so GetNextDlgTabItem adds that
// test itself while group moves can reach controls without it.
bool can_stop(HWND h) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's direct child that holds h (h itself, or an ancestor of it).
HWND control_of(HWND dialog, HWND h) {
  // Climbs until the parent is the dialog, so a focus window nested inside a control resolves to
  // that control. The climb ends in null at a window that has no parent or is not WS_CHILD.
  while (h && GetParent(h) != dialog) {
    HWND p = GetParent(h);
    if (!p || !(GetWindowLong(h, GWL_STYLE) & WS_CHILD)) return HWND{};
    h = p;
  }
  return h;
}

}  // namespace

namespace win::detail {

std::vector<HWND> GroupOf(HWND control) {
  HWND parent = GetParent(control);
  // A control without a parent, or not found among its parent's children, forms a group by itself,
  // so the result is never empty.
  if (!parent) return {control};
  std::vector<HWND> all = win::ZOrderChildren(parent);
  std::size_t at = 0;
  while (at < all.size() && all[at] != control) ++at;
  if (at == all.size()) return {control};
  // The backward scan tests the control itself first, since a WS_GROUP control starts its own
  // group; the forward scan begins one later for the same reason. With WS_GROUP on children 0 and
  // 3 of five, child 2 gives first = 0 and last = 3, that is children 0 to 2.
  std::size_t first = at;
  while (first > 0 && !(GetWindowLong(all[first], GWL_STYLE) & WS_GROUP)) --first;
  std::size_t last = at + 1;
  while (last < all.size() && !(GetWindowLong(all[last], GWL_STYLE) & WS_GROUP)) ++last;
  return std::vector<HWND>(all.begin() + static_cast<std::ptrdiff_t>(first), all.begin() + static_cast<std::ptrdiff_t>(last));
}

}  // namespace win::detail

HWND GetDlgItem(HWND dialog, int id) {
  // Ids compare as 16-bit words, so -1 finds the control whose id word is 65535. Of duplicate ids
  // the first in z-order wins.
  for (HWND c : win::ZOrderChildren(dialog))
    if (GetWindowWord(c, GWW_ID) == static_cast<WORD>(id)) return c;
  return HWND{};
}

int GetDlgCtrlID(HWND control) { return IsWindow(control) ? GetWindowWord(control, GWW_ID) : 0; }

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return GetWindowText(c, buffer, size);
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
  char buf[16];
  if (is_signed)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof buf, "%u", value);
  SetDlgItemText(dialog, id, buf);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
  // Cleared first so that each early return below reports failure; only the last step sets TRUE.
  if (translated) *translated = FALSE;
  char buf[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemText(dialog, id, buf, sizeof buf);
  const char* p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // A minus is taken only for signed reads. Unsigned "-5" then fails the digit test below.
  if (is_signed && *p == '-') {
    negative = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Checked at each digit, so value stays at most 655359 and a long row of digits cannot
    // overflow it.
    if (value > 65535) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;  // something after the number
  if (negative) value = -value;
  // "40000" passes unsigned but fails signed, while "-32768" just passes signed.
  if (is_signed ? (value < -32768 || value > 32767) : value > 65535) return 0;
  if (translated) *translated = TRUE;
  // A negative number comes back as its two's complement, -5 as 0xFFFFFFFB, for the caller to cast
  // to int.
  return static_cast<UINT>(static_cast<int>(value));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  bool any = false;
  // Controls outside first..last are left alone. If check is outside that range, the whole range
  // ends up unchecked and the answer is still TRUE.
  for (HWND c : win::ZOrderChildren(dialog)) {
    const int id = GetWindowWord(c, GWW_ID);
    if (id < first || id > last) continue;
    SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    any = true;
  }
  return any ? TRUE : FALSE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, message, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> all = win::ZOrderChildren(dialog);
  if (all.empty()) return HWND{};
  control = control_of(dialog, control);
  const int n = static_cast<int>(all.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (all[static_cast<std::size_t>(i)] == control) at = i;
  // Placed so that the first step lands on child 0 going forward, or on child n - 1 going back.
  if (at < 0) at = previous ? 0 : n - 1;  // from the start (or the end)
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative in C++, hence the added n: from 0 back by 1
    // with n = 5 gives -1, then 4. Since k reaches n, the starting control is tested last.
    const int i = ((previous ? at - k : at + k) % n + n) % n;
    HWND c = all[static_cast<std::size_t>(i)];
    if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && can_stop(c)) return c;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  control = control_of(dialog, control);
  if (!control) return HWND{};
  std::vector<HWND> group = win::detail::GroupOf(control);
  const int n = static_cast<int>(group.size());
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (group[static_cast<std::size_t>(i)] == control) at = i;
  // Stops short of n, so the control itself is not tested and is the answer when no other member
  // can take the focus.
  for (int k = 1; k < n; ++k) {
    const int i = ((previous ? at - k : at + k) % n + n) % n;
    HWND c = group[static_cast<std::size_t>(i)];
    if (can_stop(c)) return c;
  }
  return control;
}

BOOL MapDialogRect(HWND dialog, RECT* r) {
  if (!r) return FALSE;
  POINT b = win::DialogBaseUnits(dialog);
  // Each edge is scaled and rounded by itself. With base units 8 by 16, a left of 10 becomes 20
  // and a top of 10 becomes 20.
  r->left = MulDiv(r->left, b.x, 4);
  r->right = MulDiv(r->right, b.x, 4);
  r->top = MulDiv(r->top, b.y, 8);
  r->bottom = MulDiv(r->bottom, b.y, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  POINT b = win::DialogBaseUnits(HWND{});
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(b.x), static_cast<WORD>(b.y)));
}
