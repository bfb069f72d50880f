// AfxMessageBox, the class library's string table and the %1/%2 formatting.
#include "platform/afx/msgbox.h"

#include <string>

#include "platform/afx/app.h"
#include "platform/afx/wnd.h"
#include "platform/win/input.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

// Finds numbered texts, fills in their placeholders and shows message boxes. AfxLoadString tries
// the resource module, then the built-in table; the AfxFormatString functions hand its result to
// AfxFormatText, and the numbered AfxMessageBox hands it to the text form. The caption is read
// from afxCurrentAppName at each call.
const char* afxCurrentAppName = "";

namespace {

struct BuiltinString {
  UINT id;
  const char* text;
};

// The prompts the class library shows itself, as programs know them.
constexpr BuiltinString kBuiltinStrings[] = {
    {AFX_IDP_PARSE_INT, "Please enter an integer."},
    {AFX_IDP_PARSE_REAL, "Please enter a number."},
    {AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {AFX_IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {AFX_IDP_PARSE_BYTE, "Please enter an integer between 0 and 255."},
    {AFX_IDP_PARSE_UINT, "Please enter a positive integer."},
};

}  // namespace

namespace afx_detail {

HINSTANCE ResourceModule() { return AfxGetResourceHandle(); }

HWND MainWindow() { return AfxSafeHwnd(AfxGetMainWnd()); }

}  // namespace afx_detail

BOOL AfxLoadString(UINT id, CString& out) {
  if (auto s = win::FindString(afx_detail::ResourceModule(), id)) {
    out = CString(*s);
    return TRUE;
  }
  for (const BuiltinString& b : kBuiltinStrings) {
    if (b.id == id) {
      out = b.text;
      return TRUE;
    }
  }
  // Callers here that ignore the result rely on this: they go on with an empty text.
  out.Empty();
  return FALSE;
}

CString AfxFormatText(const char* text, const char* arg1, const char* arg2) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      // With "1" and "10", "between %1 and %2" gives "between 1 and 10". A null argument adds
      // nothing, and inserted text is not scanned again, so a "%2" inside arg1 stays as it is.
      const char* arg = p[1] == '1' ? arg1 : p[1] == '2' ? arg2 : nullptr;
      if (arg) out += arg;
      // Skips the digit. Just one digit counts: "%12" with arg1 "5" gives "52".
      ++p;
    } else {
      out += *p;
    }
  }
  return CString(std::move(out));
}

void AfxFormatString1(CString& out, UINT id, const char* arg1) {
  // Loading into a local leaves out untouched until formatting is done, so arg1 may point into
  // out's text.
  CString text;
  AfxLoadString(id, text);
  out = AfxFormatText(text, arg1);
}

void AfxFormatString2(CString& out, UINT id, const char* arg1, const char* arg2) {
  CString text;
  AfxLoadString(id, text);
  out = AfxFormatText(text, arg1, arg2);
}

int AfxMessageBox(const char* text, UINT type, UINT /*help_id*/) {
  return ::MessageBox(GetActiveWindow(), text, afxCurrentAppName ? afxCurrentAppName : "", type);
}

int AfxMessageBox(UINT string_id, UINT type, UINT help_id) {
  CString text;
  // A missing string is only noted in the debug output; the box still appears, with empty text.
  if (!AfxLoadString(string_id, text)) {
    CString note;
    note.Format("AfxMessageBox: no string %u\n", string_id);
    ::OutputDebugString(note);
  }
  return AfxMessageBox(text, type, help_id == static_cast<UINT>(-1) ? string_id : help_id);
}
