// The common dialogs: choosing a file to open or to save, and a printer.
//
// The programs fill the platform's request records and call these; the
// current host shows the dialog (the Qt host a real one, the null host
// answers from its script). The chosen name is written back into the
// caller's buffer, never cut: a buffer too small fails with
// FNERR_BUFFERTOOSMALL. PrintDlg can hand back a printer DC.
#pragma once

#include "platform/win/windef.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// lpstrFilter: pairs of NUL-terminated description and patterns, ended by
// an empty string ("Tab Files (*.TAB)\0*.TAB\0\0").
struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter = nullptr;
  DWORD nFilterIndex = 0;
  char* lpstrFile = nullptr;  // in: the initial name; out: the chosen path
  DWORD nMaxFile = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;     // out: where the file name begins in lpstrFile
  WORD nFileExtension = 0;  // out: where its extension begins (0: none)
  const char* lpstrDefExt = nullptr;
};

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;

struct PRINTDLG {
  DWORD lStructSize = sizeof(PRINTDLG);
  HWND hwndOwner;
  HDC hDC;  // out with PD_RETURNDC: a DC of the chosen printer
  DWORD Flags = 0;
  WORD nFromPage = 0, nToPage = 0, nMinPage = 0, nMaxPage = 0;
  WORD nCopies = 1;
};

constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// FALSE when the person cancelled or the request failed (then
// CommDlgExtendedError says why; 0 for a cancel).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
BOOL PrintDlg(PRINTDLG* pd);
DWORD CommDlgExtendedError();
