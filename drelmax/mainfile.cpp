// CMainFrame's File > Save and File > Load: the .sec file of the tables
// (secfile.h). A save replaces the file atomically, so a failure keeps the
// old one; a load checks the whole file first and then replaces both
// tables as a read of the device would leave them.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "drelmax/dlgres.h"
#include "drelmax/mainfrm.h"
#include "drelmax/msgbox.h"
#include "drelmax/resource.h"
#include "drelmax/secfile.h"
#include "drelmax/seclist.h"
#include "include/varkel.h"
#include "platform/afx/filedlg.h"
#include "platform/win/host.h"
#include "platform/win/paths.h"

namespace {

constexpr const char* kFilter = "Security Config File(*.sec)|*.sec|All Files(*.*)|*.*||";
constexpr const char* kFileError = "File Error";

}  // namespace

secfile::Header CMainFrame::SecFileHeader() const {
  secfile::Header h;
  char address[32] = {};
  vAddrToText(&m_addrTarget, address);
  h.ip = address;
  h.secure_type = m_nSecureType;
  h.name = std::string(le::get_text(m_agentProfile, agentprofile::szTypeName));
  h.version = std::string(le::get_text(m_agentProfile, agentprofile::szVersion));
  return h;
}

BOOL CMainFrame::SaveSecFile(const std::string& path) {
  if (!win::WriteFileAtomic(path, secfile::Format(SecFileHeader(), m_tables))) {
    ::MessageBox(m_hWnd, "Error Creating File", kFileError, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  return TRUE;
}

BOOL CMainFrame::LoadSecFile(const std::string& path) {
  std::string fault;
  std::string text;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) > secfile::kMaxFileSize)
    fault = "the file is larger than 64 MiB";
  else if (!win::ReadWholeFile(path, text))
    fault = "the file cannot be read";
  secfile::Loaded loaded;
  if (fault.empty()) fault = secfile::Parse(text, SecFileHeader(), m_pProfile, &loaded);
  if (!fault.empty()) {
    ::MessageBox(m_hWnd, (path + " cannot be loaded: " + fault + ".").c_str(), kFileError, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  // The lists let go of the tables before they are replaced.
  if (m_pSecureList) {
    m_pSecureList->ClearSheet();
    m_pSecureList->SetTables(nullptr, 0, nullptr, 0);
  }
  if (m_pNodeList) m_pNodeList->RemoveAllRows();
  if (!m_tables.AllocNodeTable(static_cast<WORD>(loaded.nodes.size() + 4))) {
    // Without memory nothing of the file is taken; the nodes are gone.
    m_tables.FreeEntryTable();
    drelmax::ShowMessage(drelmax::IDS_NO_MEMORY_SHOW_NODES);
    return FALSE;
  }
  for (const std::vector<BYTE>& n : loaded.nodes)
    std::memcpy(m_tables.Node(m_tables.nodes().count++), n.data(), nodeentry::kSize);
  m_tables.FreeEntryTable();
  for (const std::vector<BYTE>& e : loaded.entries)
    if (m_tables.AppendEntry(e.data()) < 0) break;
  if (m_pSecureList) {
    const SecTable& e = m_tables.entries();
    const SecTable& n = m_tables.nodes();
    m_pSecureList->SetTables(e.data, e.count, n.data, n.count);
    m_pSecureList->FillEntries();
  }
  return TRUE;
}

void CMainFrame::OnSave() {
  CFileDialog dlg(FALSE, "sec", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  dlg.m_ofn.lpstrTitle = "Save the security configuration data";
  if (dlg.DoModal() != IDOK) return;
  SaveSecFile(static_cast<const char*>(dlg.GetPathName()));
}

void CMainFrame::OnLoad() {
  if (m_bReady != 1) {
    drelmax::ShowMessage(drelmax::IDS_LOAD_NOT_READY);
    return;
  }
  CFileDialog dlg(TRUE, "sec", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  dlg.m_ofn.lpstrTitle = "Open security configuration data";
  if (dlg.DoModal() != IDOK) return;
  LoadSecFile(static_cast<const char*>(dlg.GetPathName()));
}
