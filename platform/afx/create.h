// CCreateContext: what a frame passes down while it creates its views.
//
// The frame's LoadFrame, a splitter's CreateView and a document template
// fill it in: the class of view to make, the document it shows, the template
// and the frame. A view created with a context joins the context's document.
#pragma once

struct CRuntimeClass;
class CDocument;
class CDocTemplate;
class CView;
class CFrameWnd;

struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};
