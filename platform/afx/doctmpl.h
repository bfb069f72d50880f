// CDocTemplate and CSingleDocTemplate: how File New and File Open make a
// document, its frame and its view.
//
// A template names a resource id and three run-time classes (document,
// frame, view; each with dynamic creation). The string of the resource id
// holds the document strings, fields separated by '\n': window title,
// document name, File New name, filter name, filter extension, file type id,
// file type name (GetDocString). OpenDocumentFile(null) makes a new
// document: the document object, then the frame (LoadFrame of the resource
// id with a context naming the document and the view class, so the frame's
// OnCreateClient makes the view), the default title (the document name, or
// "Untitled"), OnNewDocument and the frame's InitialUpdateFrame. The single
// document template keeps one document: a second File New asks it to save
// its changes and reuses it and its frame. The application owns its
// templates (CWinApp::AddDocTemplate). One thread only.
#pragma once

#include <vector>

#include "platform/afx/cmdtarg.h"
#include "platform/afx/coll.h"
#include "platform/afx/cstring.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)

 public:
  enum DocStringIndex {
    windowTitle,
    docName,
    fileNewName,
    filterName,
    filterExt,
    regFileTypeId,
    regFileTypeName,
  };

  ~CDocTemplate() override;

  // Field `index` of the document strings; FALSE (and empty) when missing.
  virtual BOOL GetDocString(CString& out, DocStringIndex index) const;
  // Reads the document strings (AddDocTemplate calls it).
  virtual void LoadTemplate();

  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;

  // A new document object of the template's class, added to the template;
  // null when the class cannot be made.
  virtual CDocument* CreateNewDocument();
  // A new frame loaded from the resource id for the document; null on
  // failure.
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL make_visible = TRUE);
  virtual void SetDefaultTitle(CDocument* doc) = 0;
  // path null: a new document; else the file opened. The document, or null.
  virtual CDocument* OpenDocumentFile(const char* path, BOOL make_visible = TRUE) = 0;
  // Saves every document's changes; FALSE when one was cancelled.
  virtual BOOL SaveAllModified();
  virtual void CloseAllDocuments(BOOL end_session);

  // The menu and keys the frame shows while an embedded object of one of
  // the template's documents is active in place with its user interface.
  void SetContainerInfo(UINT nIDOleInPlaceContainer) { m_nIDContainerResource = nIDOleInPlaceContainer; }

  UINT m_nIDResource;
  UINT m_nIDContainerResource = 0;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;

 protected:
  CDocTemplate(UINT nIDResource, const CRuntimeClass* doc_class, const CRuntimeClass* frame_class,
               const CRuntimeClass* view_class);

 private:
  BOOL m_bLoaded = FALSE;
};

class CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)

 public:
  CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* doc_class, const CRuntimeClass* frame_class,
                     const CRuntimeClass* view_class);
  ~CSingleDocTemplate() override;

  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& pos) const override;
  void SetDefaultTitle(CDocument* doc) override;
  CDocument* OpenDocumentFile(const char* path, BOOL make_visible = TRUE) override;

  CDocument* m_pOnlyDoc = nullptr;
};
