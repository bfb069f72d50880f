// CView and CScrollView: the child windows that show a document.
//
// A view made with a CCreateContext (a frame's CreateView, a splitter's
// pane) joins the context's document at WM_CREATE and leaves it when it is
// deleted; it deletes itself when its window is gone. WM_INITIALUPDATE (from
// the frame's InitialUpdateFrame) calls OnInitialUpdate, whose default is
// OnUpdate, whose default repaints. WM_PAINT runs OnPrepareDC and OnDraw on
// a CPaintDC; printing runs OnPrepareDC and OnPrint on the printer's DC
// (viewprnt.cpp). Commands the view does not handle go to its document. A
// mouse click makes the view its frame's active view.
//
// CScrollView scrolls a drawing of a fixed logical size (SetScrollSizes, in
// MM_TEXT, MM_LOENGLISH, ... units) with the window's own scroll bars; its
// OnPrepareDC sets the map mode and moves the viewport origin by the scroll
// position, so OnDraw draws in document coordinates. One thread only.
#pragma once

#include "platform/afx/geom.h"
#include "platform/afx/wnd.h"

// The style of a frame's view.
constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

class CDC;
class CDocument;
class CPrintInfo;
class CFrameWnd;
struct CCreateContext;

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  virtual void OnInitialUpdate();
  // hint and hint_obj: what changed, as the caller of UpdateAllViews says.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hint_obj);
  // The frame made this view (de)active.
  virtual void OnActivateView(BOOL activate, CView* activate_view, CView* deactive_view);

  // Printing (DoPreparePrinting, OnFilePrint, OnFilePrintPreview:
  // viewprnt.cpp).
  virtual BOOL OnPreparePrinting(CPrintInfo* info);          // default: TRUE (programs call DoPreparePrinting)
  virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);   // default: nothing
  virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);  // default: on a printer, stops after page 1
                                                              // unless info->GetMaxPage() is set
  virtual void OnPrint(CDC* dc, CPrintInfo* info);           // default: OnDraw(dc)
  virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);     // default: nothing
  virtual void OnDraw(CDC* dc) = 0;
  BOOL DoPreparePrinting(CPrintInfo* info);
  afx_msg void OnFilePrint();
  afx_msg void OnFilePrintPreview();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handler_info) override;

 protected:
  CView() = default;

  CDocument* m_pDocument = nullptr;

  // Joins the context's document (also for views created another way).
  void JoinDocument(CCreateContext* context);
  // The frames that may hold this view as their active view (the one it is
  // in now and the one that last made it active, wherever the view went
  // since) forget it.
  void LeaveActiveFrames();
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnPaint();
  afx_msg int OnMouseActivate(CWnd* top, UINT hit, UINT message);
  afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);
  // Next and previous pane (F6, Shift+F6) in the splitter holding the view;
  // FALSE (the command goes on) when the view is in none.
  afx_msg BOOL OnNextPaneCmd(UINT nID);

  DECLARE_MESSAGE_MAP()

  friend class CDocument;
  friend class CFrameWnd;

 private:
  // The frame that last made this view active (SetActiveView): a program
  // may take a view out of its frame before it goes.
  HWND m_hWndActiveFrame;
};

namespace afx_detail {
// Creates the window of a view object made with new (a frame's or a
// splitter's pane). When that fails the object is gone afterwards: deleted
// by its own window's destruction, or here when it never got a window (a
// form whose template is missing). Other kinds of window objects are only
// created.
BOOL CreatePaneWindow(CWnd* wnd, DWORD style, const RECT& rect, CWnd* parent, UINT nID, CCreateContext* context);
}  // namespace afx_detail

class CScrollView : public CView {
  DECLARE_DYNAMIC(CScrollView)

 public:
  static const SIZE sizeDefault;  // {0, 0}: page = total / 10, line = page / 10

  // The drawing's size (and the page and line steps) in logical units of
  // map_mode (MM_TEXT, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH,
  // MM_TWIPS).
  void SetScrollSizes(int map_mode, SIZE total, const SIZE& page = sizeDefault, const SIZE& line = sizeDefault);
  // The top-left corner shown, in logical units (device units for MM_TEXT).
  CPoint GetScrollPosition() const;
  CPoint GetDeviceScrollPosition() const;
  CSize GetTotalSize() const { return m_totalLog; }
  void GetDeviceScrollSizes(int& map_mode, SIZE& total, SIZE& page, SIZE& line) const;
  // Scrolls so that the logical point is the top-left corner (clamped).
  void ScrollToPosition(POINT logical);

  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

 protected:
  CScrollView() = default;

  int m_nMapMode = 0;  // 0 until SetScrollSizes
  CSize m_totalLog;
  CSize m_totalDev;
  CSize m_pageDev;
  CSize m_lineDev;
  BOOL m_bInsideUpdate = FALSE;

  // One scroll step of a bar (SB_HORZ / SB_VERT); FALSE when nothing moved.
  BOOL OnScroll(int bar, UINT code, UINT pos);
  // Moves the contents to the device position (clamped to the ranges).
  void ScrollToDevicePosition(POINT device);
  // Ranges and positions of the scroll bars for the client size.
  void UpdateBars();

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnHScroll(UINT code, UINT pos, CWnd* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar);

  DECLARE_MESSAGE_MAP()
};
