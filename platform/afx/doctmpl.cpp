// CDocTemplate and CSingleDocTemplate: the document strings, making the
// document, frame and view for File New and File Open, the default title.
#include "platform/afx/doctmpl.h"

#include <cstdint>
#include <string>

#include "platform/afx/app.h"
#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/win/module.h"

// Builds the document, frame and view set from runtime classes and opens files into it.
// OpenDocumentFile drives the work: it reuses the one document after SaveModified or creates a new
// one, makes a frame if none can be reused, lets the document load or reset itself, and then runs
// the first update of the views. Documents and their template point at each other through
// AddDocument and RemoveDocument, and the single-document class overrides both to track its one
// document. The base class walks documents through GetFirstDocPosition and GetNextDoc, so its save
// and close loops do not depend on how they are stored.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* doc_class, const CRuntimeClass* frame_class,
                           const CRuntimeClass* view_class)
    : m_nIDResource(nIDResource), m_pDocClass(doc_class), m_pFrameClass(frame_class), m_pViewClass(view_class) {
  LoadTemplate();
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
  // If the string is not found, m_strDocStrings is not filled and m_bLoaded is not set.
  if (auto s = win::FindString(AfxGetResourceHandle(), m_nIDResource)) {
    m_strDocStrings = std::string(*s).c_str();
    m_bLoaded = TRUE;
  }
}

BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const {
  return afx_detail::ExtractSubString(out, m_strDocStrings, static_cast<int>(index)) ? TRUE : FALSE;
}

void CDocTemplate::AddDocument(CDocument* doc) { doc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* doc) {
  if (doc->m_pDocTemplate == this) doc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  if (!object) return nullptr;
  // The runtime class may name any CObject, so the kind is checked before the cast and a wrong
  // object is deleted.
  if (!object->IsKindOf(RUNTIME_CLASS(CDocument))) {
    delete object;
    return nullptr;
  }
  auto* doc = static_cast<CDocument*>(object);
  // The virtual call registers the document before it has a frame, so deleting it after a later
  // failure also clears the template's pointer.
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc, CFrameWnd* other) {
  if (!m_pFrameClass) return nullptr;
  // The context carries the document and view class to LoadFrame, so the frame can make a view
  // already tied to this document.
  CCreateContext context;
  context.m_pCurrentFrame = other;
  context.m_pCurrentDoc = doc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  CObject* object = m_pFrameClass->CreateObject();
  if (!object) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    delete object;
    return nullptr;
  }
  auto* frame = static_cast<CFrameWnd*>(object);
  // A frame that fails deletes itself when its window goes.
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL make_visible) {
  frame->InitialUpdateFrame(doc, make_visible);
}

BOOL CDocTemplate::SaveAllModified() {
  POSITION pos = GetFirstDocPosition();
  while (pos)
    if (!GetNextDoc(pos)->SaveModified()) return FALSE;
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // Each document takes itself out of the template when it goes.
  for (int guard = 0; guard < 10000; ++guard) {
    // The walk starts again from the first document on each pass, since closing one may delete it
    // and make a kept position stale.
    POSITION pos = GetFirstDocPosition();
    if (!pos) return;
    CDocument* doc = GetNextDoc(pos);
    // Read before OnCloseDocument, because doc may be deleted by that call. A document that
    // survives is unlinked below, or the next pass would find it again.
    const BOOL auto_delete = doc->m_bAutoDelete;
    doc->OnCloseDocument();
    if (!auto_delete) RemoveDocument(doc);  // kept alive by its owner, no longer the template's
  }
}

// ---- CSingleDocTemplate -----------------------------------------------------------

namespace {
// The one position of a template with a document.
POSITION only_position() { return reinterpret_cast<POSITION>(std::uintptr_t{1}); }
}  // namespace

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* doc_class,
                                       const CRuntimeClass* frame_class, const CRuntimeClass* view_class)
    : CDocTemplate(nIDResource, doc_class, frame_class, view_class) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) RemoveDocument(m_pOnlyDoc);
}

void CSingleDocTemplate::AddDocument(CDocument* doc) {
  CDocTemplate::AddDocument(doc);
  m_pOnlyDoc = doc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* doc) {
  CDocTemplate::RemoveDocument(doc);
  if (m_pOnlyDoc == doc) m_pOnlyDoc = nullptr;
}

// The position is a non-null marker, not an address to follow; null means there is no document.
POSITION CSingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc ? only_position() : nullptr; }

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& pos) const {
  CDocument* doc = pos == only_position() ? m_pOnlyDoc : nullptr;
  // Clearing pos ends the caller's loop after one document.
  pos = nullptr;
  return doc;
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* doc) {
  CString title;
  if (!GetDocString(title, docName) || title.IsEmpty()) afx_detail::LoadResourceString(AFX_IDS_UNTITLED, title);
  doc->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path, BOOL make_visible) {
  CDocument* doc = nullptr;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (m_pOnlyDoc) {
    // One document: it is asked to save its changes and used again.
    doc = m_pOnlyDoc;
    // A cancelled or failed save stops the open here, with the current document and its frame
    // untouched.
    if (!doc->SaveModified()) return nullptr;
    CWnd* main = AfxGetMainWnd();
    // If the main window is not a CFrameWnd, frame stays null and a new one is made below even for
    // a reused document.
    if (main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) frame = static_cast<CFrameWnd*>(main);
  } else {
    doc = CreateNewDocument();
    created = true;
  }
  if (!doc) {
    AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (!frame) {
    // If frame creation fails after a view was attached, removing that view would reach
    // OnCloseDocument and delete doc. With the flag off, doc is still valid for the explicit
    // delete below, or for further use if it existed before.
    const BOOL auto_delete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;  // a frame that fails must not take the document with it
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = auto_delete;
    if (!frame) {
      AfxMessageBox("Failed to create empty document.", MB_OK | MB_ICONEXCLAMATION);
      if (created) delete doc;
      return nullptr;
    }
  }
  if (!path) {
    SetDefaultTitle(doc);
    if (!doc->OnNewDocument()) {
      if (created) frame->DestroyWindow();  // takes the document with it
      return nullptr;
    }
  } else {
    const BOOL was_modified = doc->IsModified();
    // The cleared flag serves as a probe: if it is still FALSE after a failed open, the old value
    // is put back, so a document with unsaved changes stays marked as modified. If the failed read
    // set it, the contents count as changed.
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(path)) {
      if (created) {
        frame->DestroyWindow();
      } else if (!doc->IsModified()) {
        doc->SetModifiedFlag(was_modified);  // the document is as it was
      } else {
        // Half read: it becomes a new, empty document.
        SetDefaultTitle(doc);
        doc->OnNewDocument();
      }
      return nullptr;
    }
    // The path is set after a successful read, so a failed open does not enter the recent file
    // list through this call.
    doc->SetPathName(path);
  }
  CWinApp* app = AfxGetApp();
  // A new frame becomes the main window if the application has none yet, which lets the next call
  // find and reuse it.
  if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  // Runs last, so the views first draw on data that is already loaded or reset.
  InitialUpdateFrame(frame, doc, make_visible);
  return doc;
}
