// The shell calls of the application and the frame: opening documents from
// the file manager, registering the document types, a window accepting
// dropped files. On Linux nothing is registered with the desktop (no desktop entry
// or MIME type is written for the user): each call is recorded, so that a
// test can see what the program asked for, and the window style says that
// the frame takes dropped files. The document types also go into the
// program's own class registration table (platform/win/regdb.h): the
// extension's key names the type id, whose key names the type.
#include "platform/afx/app.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/frame.h"
#include "platform/win/regdb.h"

void CWinApp::EnableShellOpen() { afx_detail::ShellRecord().shell_open_enabled = true; }

void CWinApp::RegisterShellFileTypes() {
  AfxShellRecord& record = afx_detail::ShellRecord();
  ++record.register_calls;
  for (CDocTemplate* t : DocTemplates()) {
    AfxShellFileType type;
    CString text;
    if (t->GetDocString(text, CDocTemplate::filterExt)) type.ext = text;
    if (t->GetDocString(text, CDocTemplate::regFileTypeId)) type.type_id = text;
    if (t->GetDocString(text, CDocTemplate::regFileTypeName)) type.type_name = text;
    if (t->GetDocString(text, CDocTemplate::filterName)) type.filter = text;
    // A template without a file type has nothing to register.
    if (type.type_id.empty() && type.ext.empty()) continue;
    auto same = [&type](const AfxShellFileType& t2) { return t2.type_id == type.type_id && t2.ext == type.ext; };
    if (!type.ext.empty() && !type.type_id.empty())
      RegSetValue(HKEY_CLASSES_ROOT, type.ext.c_str(), REG_SZ, type.type_id.c_str(), 0);
    if (!type.type_id.empty())
      RegSetValue(HKEY_CLASSES_ROOT, type.type_id.c_str(), REG_SZ, type.type_name.c_str(), 0);
    bool known = false;
    for (const AfxShellFileType& have : record.file_types) known = known || same(have);
    if (!known) record.file_types.push_back(type);
  }
}

void CWnd::DragAcceptFiles(BOOL accept) {
  if (!m_hWnd) return;
  ModifyStyleEx(accept ? 0 : WS_EX_ACCEPTFILES, accept ? WS_EX_ACCEPTFILES : 0);
  auto& targets = afx_detail::ShellRecord().drop_targets;
  std::erase(targets, m_hWnd);
  if (accept) targets.push_back(m_hWnd);
}

const AfxShellRecord& AfxShellCalls() { return afx_detail::ShellRecord(); }

void AfxClearShellCalls() { afx_detail::ShellRecord() = AfxShellRecord{}; }
