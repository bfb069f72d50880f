// The class library's message boxes and its own strings.
//
// AfxMessageBox shows a box owned by the active window and captioned with
// the application's name (afxCurrentAppName, set by CWinApp's constructor),
// through the platform's MessageBox and so the current host. The numbered
// form takes its text from the string table of the resource module. The
// class library keeps a few strings of its own (the data-validation
// prompts, AFX_IDP_*); a program's string table may replace any of them by
// defining the same id. AfxFormatString1/2 put arguments in for "%1" and
// "%2". Nothing here remembers the help id: the platform's boxes have no
// help button.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win/host.h"
#include "platform/win/windef.h"

// The caption of the class library's message boxes ("" until set).
extern const char* afxCurrentAppName;

// The class library's own prompts (data exchange and validation).
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;
constexpr UINT AFX_IDP_PARSE_REAL = 0xF111;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 0xF112;
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 0xF113;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 0xF114;
constexpr UINT AFX_IDP_PARSE_BYTE = 0xF116;
constexpr UINT AFX_IDP_PARSE_UINT = 0xF117;

// Shows the box and answers the button pressed (IDOK, ...), 0 when the box
// could not be shown.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT help_id = 0);
// The text is string `string_id` of the resource module (empty when there
// is none); help_id -1 means string_id.
int AfxMessageBox(UINT string_id, UINT type = MB_OK, UINT help_id = static_cast<UINT>(-1));

// String `id` of the resource module, else the class library's own; FALSE
// (and `out` empty) when neither has it.
BOOL AfxLoadString(UINT id, CString& out);
// `out` becomes string `id` with "%1" (and "%2") replaced by the arguments.
void AfxFormatString1(CString& out, UINT id, const char* arg1);
void AfxFormatString2(CString& out, UINT id, const char* arg1, const char* arg2);
// The same on a text already at hand; "%3".."%9" become empty, the rest
// stays as it is.
CString AfxFormatText(const char* text, const char* arg1, const char* arg2 = nullptr);

namespace afx_detail {
// The module the class library takes templates and strings from: the
// application's resource module (the null module without an application).
HINSTANCE ResourceModule();
// The application's main window, else null.
HWND MainWindow();
}  // namespace afx_detail
