// CDocument: views, title and path, the modified flag, the save question,
// opening and closing, and routing to the template.
#include "platform/afx/doc.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "platform/afx/app.h"
#include "platform/afx/doctmpl.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/view.h"
#include "platform/win/commdlg.h"
#include "platform/win/paths.h"

// Keeps a document and its views linked in both directions and turns changes in that link into
// closing or retitling. AddView and RemoveView both end in OnChangedViewList, which either
// retitles the frames or, once the list is empty and m_bAutoDelete is set, runs OnCloseDocument
// and deletes the object. Code that calls RemoveView must therefore be ready for the document to
// be gone afterwards. Before a frame closes, CanCloseFrame leads to SaveModified, then DoFileSave,
// then the OnSaveDocument override, and a FALSE from any of them keeps the frame open.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

CDocument::~CDocument() {
  // Views still attached keep no pointer to a deleted document.
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) static_cast<CView*>(m_viewList.GetNext(pos))->m_pDocument = nullptr;
  m_viewList.RemoveAll();
  // The template drops its own pointer here, so it does not hand out a deleted document later.
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(const char* title) {
  m_strTitle = title ? title : "";
  UpdateFrameCounts();
}

void CDocument::SetPathName(const char* path, BOOL add_to_mru) {
  m_strPathName = path ? path : "";
  const std::string full(static_cast<const char*>(m_strPathName));
  const auto slash = full.find_last_of("/\\");
  // "docs/a.txt" has its last separator at 4, so the title is the text from 5, "a.txt"; a path
  // without a separator is the title as a whole.
  SetTitle(slash == std::string::npos ? full.c_str() : full.c_str() + slash + 1);
  if (add_to_mru)
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view) {
  if (!view || view->m_pDocument == this) return;
  // A view belongs to one document at a time. Leaving the old one may close and delete that
  // document if this was its last view.
  if (view->m_pDocument) view->m_pDocument->RemoveView(view);
  m_viewList.AddTail(view);
  view->m_pDocument = this;
  OnChangedViewList();
}

void CDocument::RemoveView(CView* view) {
  POSITION pos = m_viewList.Find(view);
  if (!pos) return;
  m_viewList.RemoveAt(pos);
  view->m_pDocument = nullptr;
  OnChangedViewList();  // may delete this
}

void CDocument::OnChangedViewList() {
  if (m_viewList.IsEmpty() && m_bAutoDelete) {
    OnCloseDocument();
    return;
  }
  UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts() {
  std::vector<CFrameWnd*> done;
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) {
    CView* view = static_cast<CView*>(m_viewList.GetNext(pos));
    CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
    // A frame holding several views of the document is retitled once; views without a window or a
    // parent frame are passed over.
    if (!frame || std::find(done.begin(), done.end(), frame) != done.end()) continue;
    done.push_back(frame);
    frame->OnUpdateFrameTitle(TRUE);
  }
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hint_obj) {
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) {
    // GetNext moves pos on before OnUpdate runs. A null sender matches no view, so all of them are
    // updated.
    CView* view = static_cast<CView*>(m_viewList.GetNext(pos));
    if (view != sender) view->OnUpdate(sender, hint, hint_obj);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path) {
  const auto resolved = win::ResolveFile(path ? path : "");
  std::FILE* file = resolved ? std::fopen(resolved->c_str(), "rb") : nullptr;
  if (!file) {
    AfxMessageBox("Failed to open document.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The file was opened just to prove it is readable. Failure returns before DeleteContents, so
  // the current data survives a bad path.
  std::fclose(file);
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const char*) {
  AfxMessageBox("Failed to save document.", MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

void CDocument::OnCloseDocument() {
  // The document stays while its frames go.
  const BOOL auto_delete = m_bAutoDelete;
  // With the flag clear, the last RemoveView below ends in UpdateFrameCounts instead of entering
  // this function again and deleting the document in the middle of the loop.
  m_bAutoDelete = FALSE;
  while (!m_viewList.IsEmpty()) {
    CView* view = static_cast<CView*>(m_viewList.GetHead());
    CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
    if (frame) {
      PreCloseFrame(frame);
      frame->DestroyWindow();  // destroys the view as well
    }
    // A view without a frame (or one its frame left behind) goes by itself.
    if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) {
      if (view->m_hWnd) view->DestroyWindow();
      // The head is compared again because destroying the window may already have unlinked the
      // view; removing it here guarantees that each pass shortens the list.
      if (!m_viewList.IsEmpty() && m_viewList.GetHead() == view) RemoveView(view);
    }
  }
  m_bAutoDelete = auto_delete;
  DeleteContents();
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  // The prompt shows the path if there is one, else the title, else the untitled string from the
  // resources.
  CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
  if (name.IsEmpty()) afx_detail::LoadResourceString(AFX_IDS_UNTITLED, name);
  CString prompt;
  prompt.Format("Save changes to %s?", static_cast<const char*>(name));
  switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return DoFileSave();
    case IDNO: return TRUE;  // the changes are dropped
    default: return FALSE;   // cancelled, or the box could not be shown: keep the document
  }
}

BOOL CDocument::DoFileSave() {
  CString path = m_strPathName;
  if (path.IsEmpty()) {
    char file[260] = {};
    // The title is the suggested file name, cut to 259 characters plus the terminating zero if
    // longer.
    std::snprintf(file, sizeof file, "%s", static_cast<const char*>(m_strTitle));
    OPENFILENAME ofn;
    ofn.hwndOwner = AfxSafeHwnd(AfxGetMainWnd());
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_PATHMUSTEXIST;
    // Cancelling the file dialog returns FALSE, which SaveModified passes on, so the close that
    // asked is called off too.
    if (!::GetSaveFileName(&ofn)) return FALSE;
    path = file;
  }
  if (!OnSaveDocument(path)) return FALSE;
  SetModifiedFlag(FALSE);
  // Saving under the current path leaves title and recent file list alone; a newly chosen path
  // updates both.
  if (path != m_strPathName) SetPathName(path);
  return TRUE;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame) {
  POSITION pos = m_viewList.GetHeadPosition();
  while (pos) {
    CView* view = static_cast<CView*>(m_viewList.GetNext(pos));
    if (view->m_hWnd && view->GetParentFrame() != frame) return TRUE;  // another frame still shows it
  }
  return SaveModified();
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, handler_info)) return TRUE;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, handler_info);
}
