// CSplitterWnd: a static splitter, a window that shares its client area
// among a fixed grid of panes (at most 16 rows by 16 columns).
//
// A frame creates it in OnCreateClient as its pane window (child id
// AFX_IDW_PANE_FIRST, so the frame's layout gives it the room the bars
// leave), then fills each pane with CreateView: the view class is created
// dynamically and its window becomes a child of the splitter with child id
// IdFromRowCol(row, col); the context joins it to the document. The panes
// are found by that child id, so a program may also take a view out of a
// pane (hide it, give it another parent) and put another window in with
// that id, then RecalcLayout. Layout: every row but the last gets its ideal
// height (none when the ideal is below the row's minimum), the last row
// the rest; rows that do not fit shrink from the bottom; columns the same
// across. Panes are kBarGap apart, each inside a sunken kPaneBorder; the
// gap between two rows or columns is a splitter bar that the left mouse
// button drags (the mouse is captured; the panes follow the mouse and the
// ideal size of the row or column before the bar becomes the dragged
// size; WM_CANCELMODE puts the old size back). DeleteView destroys a pane's view;
// when it was the frame's active view, the next pane's view becomes active.
// One thread only.
#pragma once

#include <vector>

#include "platform/afx/afxres.h"
#include "platform/afx/geom.h"
#include "platform/afx/wnd.h"

struct CCreateContext;
struct CRuntimeClass;

// The window class of splitters: button-face background.
constexpr const char* kAfxSplitterClass = "AfxSplitter";

class CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)

 public:
  static constexpr int kMaxRows = 16;
  static constexpr int kMaxCols = 16;
  static constexpr int kPaneBorder = 2;  // the sunken edge around a pane
  static constexpr int kBarGap = 4;      // between the borders of two panes

  CSplitterWnd() = default;

  // The splitter window on parent with rows x cols empty panes. FALSE for a
  // count out of 1..16 or when the window cannot be made.
  BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT nID = AFX_IDW_PANE_FIRST);
  // Creates a view of view_class in the pane; size gives the ideal width of
  // the pane's column and the ideal height of its row. FALSE for a pane out
  // of range or already filled, a class that cannot be created dynamically
  // or is no window, or a view whose window cannot be made.
  virtual BOOL CreateView(int row, int col, const CRuntimeClass* view_class, SIZE size, CCreateContext* context);
  // Destroys the pane's window (a view deletes itself); the frame's active
  // view moves to the next pane first when it was this one.
  virtual void DeleteView(int row, int col);

  int GetRowCount() const { return m_nRows; }
  int GetColumnCount() const { return m_nCols; }
  // The child id of a pane: AFX_IDW_PANE_FIRST + row * 16 + col.
  int IdFromRowCol(int row, int col) const { return static_cast<int>(AFX_IDW_PANE_FIRST) + row * 16 + col; }
  // The window in the pane, or null.
  CWnd* GetPane(int row, int col) const;
  // TRUE when wnd is the window of one of the panes (row and col set).
  BOOL IsChildPane(const CWnd* wnd, int* row = nullptr, int* col = nullptr) const;

  // Ideal and minimum sizes; the Get forms answer the current size (as
  // laid out) and the minimum.
  void SetRowInfo(int row, int ideal, int min);
  void GetRowInfo(int row, int& current, int& min) const;
  void SetColumnInfo(int col, int ideal, int min);
  void GetColumnInfo(int col, int& current, int& min) const;
  // Places the panes for the client area as it is now, and repaints.
  virtual void RecalcLayout();

  // The pane holding the frame's active view (else the focus), or null.
  CWnd* GetActivePane(int* row = nullptr, int* col = nullptr) const;
  // Makes the pane's view the frame's active view (wnd: that window
  // instead), or gives it the focus when it is no view.
  void SetActivePane(int row, int col, CWnd* wnd = nullptr);
  // The next (or previous) pane, in rows then columns, becomes active.
  BOOL CanActivateNext(BOOL prev = FALSE) const;
  void ActivateNext(BOOL prev = FALSE);

  // A pane's rectangle (inside its border) in client coordinates, as laid
  // out; empty for a pane out of range or of no size.
  CRect PaneRect(int row, int col) const;
  // The splitter bar under a client point: a row bar (index of the row
  // above it) in *row_bar or a column bar in *col_bar, -1 for none; FALSE
  // when the point is on no bar.
  BOOL HitTestBar(POINT point, int* row_bar, int* col_bar) const;

 protected:
  struct Info {
    int ideal = 0;
    int min = 0;
    int current = 0;
    int start = 0;  // of the pane's inside, as laid out
  };

  static void LayoutAxis(std::vector<Info>& infos, int total);
  void StartTracking(int row_bar, int col_bar, POINT point);
  void EndTracking(bool accept);

  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnCancelMode();
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);

  int m_nRows = 0;
  int m_nCols = 0;
  std::vector<Info> m_rows;
  std::vector<Info> m_cols;
  // The bar being dragged.
  int m_trackRow = -1;
  int m_trackCol = -1;
  int m_trackSaved = 0;   // the ideal size before the drag
  int m_trackOffset = 0;  // from the mouse to the pane's far edge

  DECLARE_MESSAGE_MAP()
};
