// CFileDialog: the request record built from the class library's arguments,
// and the answer taken apart.
#include "platform/afx/filedlg.h"

#include <cstring>

#include "platform/afx/msgbox.h"
#include "platform/win/window.h"

// Fills an OPENFILENAME record from the constructor's arguments, lets DoModal run the open or save
// dialog on it, and reads the answer back from the same record. The record points into the
// object's own strings and name buffer, so these must stay in place until the dialog and the path
// queries are done. The name, extension and title are all cut from GetPathName.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL open_file_dialog, const char* default_ext, const char* file_name, DWORD flags,
                         const char* filter, CWnd* parent)
    : m_bOpenFileDialog(open_file_dialog) {
  m_pParentWnd = parent;
  if (default_ext) m_strDefExt = default_ext;
  if (file_name) {
    // A longer name is cut to 1023 characters, which leaves room for the NUL.
    const std::size_t n = strnlen(file_name, kMaxPath - 1);
    std::memcpy(m_szFileName, file_name, n);
    m_szFileName[n] = '\0';
  }
  if (filter) {
    m_strFilter = filter;
    for (char& c : m_strFilter)
      if (c == '|') c = '\0';
    // Two NULs end the list even when the "||" was left off.
    m_strFilter.push_back('\0');
    m_strFilter.push_back('\0');
  }
  // The pointer is taken after the last push_back, since growing the string may move its text.
  m_ofn.lpstrFilter = filter ? m_strFilter.c_str() : nullptr;
  // Filter pairs count from 1.
  m_ofn.nFilterIndex = filter ? 1 : 0;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = kMaxPath;
  m_ofn.Flags = flags;
  m_ofn.lpstrDefExt = default_ext ? m_strDefExt.c_str() : nullptr;
}

int CFileDialog::DoModal() {
  // An owner the program put into m_ofn is kept. Otherwise the search climbs from a child window
  // to its top-level window.
  if (!m_ofn.hwndOwner) {
    HWND owner = AfxSafeHwnd(m_pParentWnd);
    if (!owner) owner = afx_detail::MainWindow();
    while (owner && (::GetWindowLong(owner, GWL_STYLE) & WS_CHILD) && ::GetParent(owner)) owner = ::GetParent(owner);
    m_ofn.hwndOwner = owner;
  }
  const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
  if (!ok) {
    // The error code is 0 when the person merely cancelled.
    if (DWORD error = ::CommDlgExtendedError()) {
      CString note;
      note.Format("CFileDialog: the dialog failed (error 0x%04X)\n", static_cast<unsigned>(error));
      ::OutputDebugString(note);
    }
    return IDCANCEL;
  }
  return IDOK;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : ""); }

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  // Without a slash ReverseFind gives -1, and Mid(0) is the whole name.
  const int slash = path.ReverseFind('/');
  return path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  // Only the last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz".
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}
