// Dialog data exchange: CDataExchange, the DDX_ and DDV_ calls, the strict
// number parsing behind them, and CWnd::UpdateData.
#include "platform/afx/ddx.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/afx/except.h"
#include "platform/afx/msgbox.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/input.h"

namespace {

// Set and put back by the Lockout in UpdateData and read through AfxLockoutNotifyWindow. It names
// one window at a time: a nested UpdateData replaces it for its own run, and the outer window
// comes back afterwards.
HWND g_lockout;  // the window UpdateData is running for

// Asks for the length first and sizes the string one larger, since GetWindowText counts the
// terminating NUL in the size it is given. The final resize goes by the count really copied, which
// drops the NUL; a negative length or count gives an empty string.
std::string text_of(HWND control) {
  const int n = GetWindowTextLength(control);
  std::string s(static_cast<std::size_t>(n < 0 ? 0 : n) + 1, '\0');
  const int got = GetWindowText(control, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return s;
}

// Sets the text only when it differs (no needless change notifications).
void set_text(HWND control, const char* text) {
  if (text_of(control) != text) SetWindowText(control, text);
}

// Compares with fixed characters, so neither the locale nor a negative char value affects the
// answer.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The text without the spaces around it.
std::string_view trimmed(const std::string& s) {
  // b stops at e, so a text of nothing but spaces gives an empty view. The view points into s,
  // which must outlive it.
  std::size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return std::string_view(s).substr(b, e - b);
}

// An integer: a sign and decimal digits, nothing else.
bool parse_integer(const std::string& text, long long* out) {
  std::string_view t = trimmed(text);
  bool negative = false;
  // The sign is taken off by hand because from_chars into an unsigned value accepts none. A second
  // sign, as in "+-5", therefore fails as a non-digit.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Blank text and a lone sign end here.
  if (t.empty()) return false;
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // ec catches a number too big for 64 bits; the end test catches anything left after the digits,
  // as in "12a" or "1 2".
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  // With v no larger than the greatest long long, neither the cast nor the negation below can
  // overflow.
  if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return false;
  *out = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

// A real number: sign, digits with an optional fraction (at least one digit
// in all), an optional exponent; no "inf", "nan" or hexadecimal forms.
bool parse_real(const std::string& text, double* out) {
  // The form is checked by hand first, because from_chars alone would also take "inf" and "nan"
  // and would stop quietly at trailing text. For "12.5e3" digits reaches 3, exp_digits reaches 1
  // and i ends at 6, the whole length; the conversion then gives 12500.
  std::string_view t = trimmed(text);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point count together, so "5." and ".5" pass while "." and "-" do
  // not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp_digits;
    // An exponent letter needs digits after it: "1e" and "1e+" are refused.
    if (exp_digits == 0) return false;
  }
  if (i != t.size()) return false;
  std::string_view num = t;
  // num is not empty here, since at least one digit was counted above.
  if (num[0] == '+') num.remove_prefix(1);  // from_chars takes no plus sign
  double v = 0;
  auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
  // Well-formed text can still be too large for a double, as "1e999" is, and is refused here.
  if (ec != std::errc() || end != num.data() + num.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Shows the prompt before Fail moves the focus and throws. As it does not return, callers can go
// straight on to use the parsed value after it.
[[noreturn]] void fail_with(CDataExchange* dx, UINT prompt_id) {
  CString text;
  AfxLoadString(prompt_id, text);
  AfxMessageBox(text, MB_ICONEXCLAMATION, prompt_id);
  dx->Fail();
}

template <class T>
void exchange_integer(CDataExchange* dx, int nIDC, T& value, const char* format, UINT prompt_id) {
  // A missing control skips the exchange in both directions, leaving value as it was.
  HWND c = dx->PrepareEditCtrl(nIDC);
  if (!c) return;
  if (!dx->m_bSaveAndValidate) {
    // A 64-bit number takes at most 20 characters with its sign, so 32 bytes hold it. The value is
    // widened to long long or unsigned long long to match the "%lld" or "%llu" the caller passes:
    // format and the signedness of T must agree.
    char buf[32];
    if constexpr (std::is_signed_v<T>) {
      std::snprintf(buf, sizeof buf, format, static_cast<long long>(value));
    } else {
      std::snprintf(buf, sizeof buf, format, static_cast<unsigned long long>(value));
    }
    set_text(c, buf);
    return;
  }
  long long v = 0;
  // The limits of T decide what fits. For a BYTE, "-1" is below the minimum 0 and "256" is above
  // 255, and both bring up the prompt. The upper limit is compared as unsigned because the maximum
  // of an unsigned T may not fit a long long; v > 0 keeps negative numbers out of that cast.
  if (!parse_integer(text_of(c), &v) || v < static_cast<long long>(std::numeric_limits<T>::min()) ||
      (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(std::numeric_limits<T>::max())))
    fail_with(dx, prompt_id);
  // Reached only with a value that fits T; after a failure the member keeps its old value.
  value = static_cast<T>(v);
}

template <class T>
void exchange_real(CDataExchange* dx, int nIDC, T& value, int digits) {
  HWND c = dx->PrepareEditCtrl(nIDC);
  if (!c) return;
  if (!dx->m_bSaveAndValidate) {
    char buf[64];
    // digits is the count of significant digits T can carry faithfully, so a float 0.1 is shown as
    // "0.1" and not with the tail that widening to double exposes.
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    set_text(c, buf);
    return;
  }
  double v = 0;
  // The size test matters for float: "1e39" is a good double but above the greatest float. For
  // double it cannot be true, as parse_real lets through finite values only.
  if (!parse_real(text_of(c), &v) || std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max()))
    fail_with(dx, AFX_IDP_PARSE_REAL);
  value = static_cast<T>(v);
}

// Both limits arrive as text, so the integer and real checks share this one prompt routine.
[[noreturn]] void fail_range(CDataExchange* dx, UINT prompt_id, const char* min, const char* max) {
  CString prompt;
  AfxFormatString2(prompt, prompt_id, min, max);
  AfxMessageBox(prompt, MB_ICONEXCLAMATION, prompt_id);
  dx->Fail();
}

template <class T>
void check_integer(CDataExchange* dx, T value, T min, T max) {
  // Both limits are inclusive. By now the DDX_ call has already stored the value, so a refused one
  // stays in the member: 15 checked against 1 to 10 shows the prompt with "1" and "10", and the
  // member still holds 15.
  if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
  std::string lo, hi;
  if constexpr (std::is_signed_v<T>) {
    lo = std::to_string(static_cast<long long>(min));
    hi = std::to_string(static_cast<long long>(max));
  } else {
    lo = std::to_string(static_cast<unsigned long long>(min));
    hi = std::to_string(static_cast<unsigned long long>(max));
  }
  fail_range(dx, AFX_IDP_PARSE_INT_RANGE, lo.c_str(), hi.c_str());
}

void check_real(CDataExchange* dx, double value, double min, double max, int digits) {
  if (!dx->m_bSaveAndValidate || (value >= min && value <= max)) return;
  char lo[64], hi[64];
  // The limits are printed with the same digits as DDX_Text uses for the type, so the prompt shows
  // them the way the control would.
  std::snprintf(lo, sizeof lo, "%.*g", digits, min);
  std::snprintf(hi, sizeof hi, "%.*g", digits, max);
  fail_range(dx, AFX_IDP_PARSE_REAL_RANGE, lo, hi);
}

// Selection by index for a list box or a combo box.
void exchange_index(CDataExchange* dx, int nIDC, int& index, UINT get_sel, UINT set_sel) {
  HWND c = dx->PrepareCtrl(nIDC);
  if (!c) return;
  // On reading, the answer is stored as it comes, negative when nothing is selected. On filling,
  // the index is cut to a WORD, so 3 goes out as 3 and -1 as 0xFFFF.
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(SendMessage(c, get_sel, 0, 0));
  else
    SendMessage(c, set_sel, static_cast<WPARAM>(static_cast<WORD>(index)), 0);
}

// The text of item `index` (LB_GETTEXT / CB_GETLBTEXT and their lengths).
std::string item_text(HWND c, LRESULT index, UINT get_len, UINT get_text) {
  // A negative index is what the current-selection message answers for no selection; it gives an
  // empty text.
  if (index < 0) return {};
  const LRESULT n = SendMessage(c, get_len, static_cast<WPARAM>(index), 0);
  if (n < 0) return {};
  // One more byte than the length, for the NUL the control writes. The buffer starts zeroed, so
  // the strlen below finds an end even if nothing was copied.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  SendMessage(c, get_text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(std::strlen(s.c_str()));
  return s;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dlg_wnd, BOOL save_and_validate)
    : m_bSaveAndValidate(save_and_validate), m_pDlgWnd(dlg_wnd) {}

// Records the result even when it is null, so that a later check or Fail cannot act on the control
// of an earlier exchange. A missing control is only noted in the debug output.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND c = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : HWND{};
  if (!c) {
    CString note;
    note.Format("DDX: no control %d in the dialog\n", nIDC);
    ::OutputDebugString(note);
  }
  m_hWndLastControl = c;
  m_bEditLastControl = FALSE;
  return c;
}

// The flag must be set after PrepareCtrl, which clears it.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND c = PrepareCtrl(nIDC);
  m_bEditLastControl = c ? TRUE : FALSE;
  return c;
}

void CDataExchange::Fail() {
  // The prompt has run a message loop since the control was prepared, so the window is tested
  // again before it gets the focus.
  if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    // From position 0 to 0xFFFF, to cover the whole text, so that typing replaces the refused
    // entry.
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  }
  AfxThrowUserException();
}

HWND AfxLockoutNotifyWindow() { return g_lockout; }

BOOL CWnd::UpdateData(BOOL save_and_validate) {
  CDataExchange dx(this, save_and_validate);
  // Filling the controls makes them notify (EN_CHANGE, ...): those are held
  // back from this window until the exchange is over, whatever ends it.
  struct Lockout {
    // This initializer runs before the constructor body, so it keeps the previous window before h
    // overwrites it. The destructor puts it back on a normal return and on any exception.
    HWND saved = g_lockout;
    explicit Lockout(HWND h) { g_lockout = h; }
    ~Lockout() { g_lockout = saved; }
  } lockout(m_hWnd);
  try {
    // A failed check leaves DoDataExchange at once: members read before it already have their new
    // values, and those after it are untouched. Exceptions other than CUserException pass on to
    // the caller.
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;  // the user has been told
  }
  return TRUE;
}

// The integer overloads differ in the format, which follows the signedness of the type, and in the
// prompt; the range comes from the type of value itself.
void DDX_Text(CDataExchange* dx, int nIDC, int& value) { exchange_integer(dx, nIDC, value, "%lld", AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* dx, int nIDC, long& value) {
  exchange_integer(dx, nIDC, value, "%lld", AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* dx, int nIDC, short& value) {
  exchange_integer(dx, nIDC, value, "%lld", AFX_IDP_PARSE_INT);
}
void DDX_Text(CDataExchange* dx, int nIDC, UINT& value) {
  exchange_integer(dx, nIDC, value, "%llu", AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* dx, int nIDC, unsigned long& value) {
  exchange_integer(dx, nIDC, value, "%llu", AFX_IDP_PARSE_UINT);
}
void DDX_Text(CDataExchange* dx, int nIDC, unsigned short& value) {
  exchange_integer(dx, nIDC, value, "%llu", AFX_IDP_PARSE_UINT);
}
// A BYTE is exchanged as a number from 0 to 255, not as a character.
void DDX_Text(CDataExchange* dx, int nIDC, BYTE& value) {
  exchange_integer(dx, nIDC, value, "%llu", AFX_IDP_PARSE_BYTE);
}
void DDX_Text(CDataExchange* dx, int nIDC, float& value) { exchange_real(dx, nIDC, value, FLT_DIG); }
void DDX_Text(CDataExchange* dx, int nIDC, double& value) { exchange_real(dx, nIDC, value, DBL_DIG); }

// The text is taken as it stands, with its surrounding spaces, and reading it cannot fail; a
// length limit is up to DDV_MaxChars.
void DDX_Text(CDataExchange* dx, int nIDC, CString& value) {
  HWND c = dx->PrepareEditCtrl(nIDC);
  if (!c) return;
  if (dx->m_bSaveAndValidate)
    value = CString(text_of(c));
  else
    set_text(c, value);
}

void DDX_Text(CDataExchange* dx, int nIDC, char* buffer, int size) {
  HWND c = dx->PrepareEditCtrl(nIDC);
  if (!c || !buffer || size <= 0) return;
  if (dx->m_bSaveAndValidate) {
    const std::string s = text_of(c);
    // One byte of size is kept for the NUL: with size 5, "abcdefg" is cut to "abcd".
    const std::size_t n = std::min(s.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
  } else {
    // strnlen stops at size, so a buffer with no NUL in it is not read past its end.
    set_text(c, std::string(buffer, strnlen(buffer, static_cast<std::size_t>(size))).c_str());
  }
}

void DDX_Control(CDataExchange* dx, int nIDC, CWnd& control) {
  // Returns before PrepareCtrl, so on later exchanges the last prepared control remains that of
  // the preceding call.
  if (control.m_hWnd) return;  // subclassed by an earlier exchange
  HWND c = dx->PrepareCtrl(nIDC);
  if (c && !control.SubclassWindow(c)) {
    CString note;
    note.Format("DDX_Control: control %d already has an object\n", nIDC);
    ::OutputDebugString(note);
  }
}

void DDX_Check(CDataExchange* dx, int nIDC, int& value) {
  HWND c = dx->PrepareCtrl(nIDC);
  if (!c) return;
  // On filling, a value outside 0 to 2 shows as unchecked; the member itself is not changed.
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(SendMessage(c, BM_GETCHECK, 0, 0));
  else
    SendMessage(c, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_Radio(CDataExchange* dx, int nIDC, int& value) {
  HWND c = dx->PrepareCtrl(nIDC);
  if (!c) return;
  // Stays -1 if the walk below finds no checked button.
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  // Walks the siblings in window order from the first button until the next group or the last
  // sibling. With a button, a label and a button, the label is passed over without counting, so
  // the second button has index 1.
  for (HWND b = c; b; b = ::GetWindow(b, GW_HWNDNEXT)) {
    // The first control is exempt, because it carries WS_GROUP itself as the start of the group.
    if (b != c && (::GetWindowLong(b, GWL_STYLE) & WS_GROUP)) break;  // the next group
    if (!(SendMessage(b, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (SendMessage(b, BM_GETCHECK, 0, 0) != 0) value = index;
    } else {
      // Each button of the group is written, not just the chosen one, so the old check mark goes
      // away; a value of -1 clears them all.
      SendMessage(b, BM_SETCHECK, index == value ? 1 : 0, 0);
    }
    ++index;
  }
}

void DDX_LBIndex(CDataExchange* dx, int nIDC, int& index) {
  exchange_index(dx, nIDC, index, LB_GETCURSEL, LB_SETCURSEL);
}
void DDX_CBIndex(CDataExchange* dx, int nIDC, int& index) {
  exchange_index(dx, nIDC, index, CB_GETCURSEL, CB_SETCURSEL);
}

namespace {

void exchange_lb_string(CDataExchange* dx, int nIDC, CString& value, UINT find) {
  HWND c = dx->PrepareCtrl(nIDC);
  if (!c) return;
  if (dx->m_bSaveAndValidate) {
    // With no selection item_text gets a negative index, and value becomes empty.
    value = CString(item_text(c, SendMessage(c, LB_GETCURSEL, 0, 0), LB_GETTEXTLEN, LB_GETTEXT));
    return;
  }
  const LPARAM text = reinterpret_cast<LPARAM>(static_cast<const char*>(value));
  // LB_SELECTSTRING finds and selects in one message, while the exact search only answers an
  // index, which needs the LB_SETCURSEL below. The start index -1 makes either search begin at the
  // first item.
  if (find == LB_SELECTSTRING) {
    SendMessage(c, LB_SELECTSTRING, static_cast<WPARAM>(static_cast<WORD>(-1)), text);
    return;
  }
  const LRESULT i = SendMessage(c, find, static_cast<WPARAM>(static_cast<WORD>(-1)), text);
  // When no item matches, the selection is left as it was.
  if (i >= 0) SendMessage(c, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

void exchange_cb_string(CDataExchange* dx, int nIDC, CString& value, bool exact) {
  HWND c = dx->PrepareCtrl(nIDC);
  if (!c) return;
  if (dx->m_bSaveAndValidate) {
    // Reads the combo box's own text and not the selected item, so text typed into the edit field
    // is returned too.
    value = CString(text_of(c));
    return;
  }
  const LPARAM text = reinterpret_cast<LPARAM>(static_cast<const char*>(value));
  const WPARAM from_start = static_cast<WPARAM>(static_cast<WORD>(-1));
  LRESULT i;
  // Either way i ends up negative when no item matched, and the fallback below depends on that.
  if (exact) {
    i = SendMessage(c, CB_FINDSTRINGEXACT, from_start, text);
    if (i >= 0) SendMessage(c, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  } else {
    i = SendMessage(c, CB_SELECTSTRING, from_start, text);
  }
  // No item has it: the edit field takes the text (a drop-down list has none).
  if (i < 0) SetWindowText(c, value);
}

}  // namespace

void DDX_LBString(CDataExchange* dx, int nIDC, CString& value) { exchange_lb_string(dx, nIDC, value, LB_SELECTSTRING); }
void DDX_LBStringExact(CDataExchange* dx, int nIDC, CString& value) {
  exchange_lb_string(dx, nIDC, value, LB_FINDSTRINGEXACT);
}
void DDX_CBString(CDataExchange* dx, int nIDC, CString& value) { exchange_cb_string(dx, nIDC, value, false); }
void DDX_CBStringExact(CDataExchange* dx, int nIDC, CString& value) { exchange_cb_string(dx, nIDC, value, true); }

// The type of the arguments chooses the comparison and the way the limits are printed, so value,
// min and max must share one type.
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) { check_integer(dx, value, min, max); }
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT min, UINT max) { check_integer(dx, value, min, max); }
void DDV_MinMaxLong(CDataExchange* dx, long value, long min, long max) { check_integer(dx, value, min, max); }
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD min, DWORD max) { check_integer(dx, value, min, max); }
void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE min, BYTE max) { check_integer(dx, value, min, max); }
// Widening a float to double is exact, so the comparison gives the same answer as it would in
// float.
void DDV_MinMaxFloat(CDataExchange* dx, float value, float min, float max) { check_real(dx, value, min, max, FLT_DIG); }
void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max) {
  check_real(dx, value, min, max, DBL_DIG);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int max_chars) {
  if (!dx->m_bSaveAndValidate) {
    // Acts on the control of the DDX_ call just before, so the order in DoDataExchange matters.
    // The flag is set by DDX_Text but not by DDX_CBString, so a combo box filled by the latter
    // gets no limit here.
    if (dx->m_hWndLastControl && dx->m_bEditLastControl)
      SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(max_chars < 0 ? 0 : max_chars), 0);
    return;
  }
  // A length equal to the limit passes: with max_chars 8, 8 characters are accepted and 9 bring up
  // the prompt.
  if (value.GetLength() <= max_chars) return;
  CString prompt;
  AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, std::to_string(max_chars).c_str());
  AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
  dx->Fail();
}
