// CFileDialog: the open and save file dialogs of the class library, over the
// platform's GetOpenFileName / GetSaveFileName (and so the current host).
//
// The filter is given as the class library writes it, pairs of description
// and patterns separated by '|' and ended by "||" ("Text (*.txt)|*.txt||").
// A program may change m_ofn (the title, the flags) between construction and
// DoModal. DoModal answers IDOK with the chosen path in GetPathName, or
// IDCANCEL when the person cancelled or the dialog failed. Paths are the
// host's ("/home/ops/net.sec"): the file name is what follows the last '/'.
#pragma once

#include <string>

#include "platform/afx/dialog.h"
#include "platform/win/commdlg.h"

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  static constexpr int kMaxPath = 1024;

  CFileDialog(BOOL open_file_dialog, const char* default_ext = nullptr, const char* file_name = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  int DoModal() override;

  // The chosen path, its file name, its extension (without the dot) and
  // the file name without the extension.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) ? TRUE : FALSE; }

  OPENFILENAME m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  std::string m_strFilter;  // NUL-separated, ended by two NULs
  std::string m_strDefExt;
  char m_szFileName[kMaxPath] = {};
};
