// CDocument: the data a program shows in its views.
//
// A document keeps its views (AddView / RemoveView, walked with
// GetFirstViewPosition / GetNextView), its title and path, and a modified
// flag. UpdateAllViews tells every view but the sender that the data
// changed. SetTitle retitles the frames of its views. SaveModified asks
// "Save changes to <title>?" (Yes, No, Cancel) when the document is
// modified. OnCloseDocument destroys the frames of its views and, with
// m_bAutoDelete (the default), deletes the document; a document whose last
// view goes away closes itself the same way. Commands the views pass on
// go to the document's map, then its template's. Documents are made by
// their template (doctmpl.h), with new. One thread only.
#pragma once

#include "platform/afx/cmdtarg.h"
#include "platform/afx/list.h"
#include "platform/afx/cstring.h"

class CView;
class CFrameWnd;
class CDocTemplate;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)

 public:
  CDocument() = default;
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title);
  const CString& GetPathName() const { return m_strPathName; }
  // The path, and the title from its file name part.
  virtual void SetPathName(const char* path, BOOL add_to_mru = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  void AddView(CView* view);
  void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
  int ViewCount() const { return static_cast<int>(m_viewList.GetCount()); }
  // OnUpdate(sender, hint, hint_obj) for every view but sender.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hint_obj = nullptr);

  // Empties the data (before a new document is made or another is read).
  virtual void DeleteContents() {}
  // A new, empty document: DeleteContents, no path, not modified.
  virtual BOOL OnNewDocument();
  // Reads the file: the default checks that it can be read (a message and
  // FALSE otherwise), then DeleteContents; a document with data reads it in
  // an override.
  virtual BOOL OnOpenDocument(const char* path);
  // Writes the file; a document with data writes in an override. The
  // default has nothing to write and answers FALSE, so a save asked for
  // fails visibly instead of losing changes silently.
  virtual BOOL OnSaveDocument(const char* path);
  // Destroys the frames of the views, DeleteContents, and deletes the
  // document when m_bAutoDelete.
  virtual void OnCloseDocument();
  // Modified: asks whether to save (Yes saves, No drops, Cancel answers
  // FALSE). Not modified: TRUE.
  virtual BOOL SaveModified();
  // Whether the frame may close: SaveModified when it shows the last view.
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  virtual void PreCloseFrame(CFrameWnd*) {}
  // The views changed; without views (and with m_bAutoDelete) the document
  // closes.
  virtual void OnChangedViewList();
  // The title of every frame showing the document, again.
  void UpdateFrameCounts();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) override;

  BOOL m_bAutoDelete = TRUE;

 protected:
  // Saves to the path (asking for one when there is none); FALSE when not
  // saved.
  virtual BOOL DoFileSave();

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;

  friend class CDocTemplate;
};
