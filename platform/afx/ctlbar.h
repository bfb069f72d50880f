// CControlBar: the base of the strips a frame lays out along its edges (the
// tool bar, the status bar).
//
// A bar is a child of its frame with a child id in the control-bar range
// (afxres.h). When the frame lays itself out (CWnd::RepositionBars), each
// visible bar answers WM_SIZEPARENT: it takes its height (or width) from the
// edge of the free room that its CBRS_ALIGN_ style names, moves itself there
// and leaves the rest to the next bar and finally to the frame's pane; a
// hidden bar takes no room. At idle the frame sends WM_IDLEUPDATECMDUI and
// the bar runs the update handlers of its items through OnUpdateCmdUI, with
// the owner as the command target when it is a frame, else the parent frame. Commands and notifications that
// reach the bar (from its buttons or from child controls placed on it) go on
// to the bar's owner, the parent frame unless SetOwner named another window.
// The bar paints its face and the borders its CBRS_BORDER_ style asks for;
// the kinds of bar paint their items in DoPaint. One thread only.
#pragma once

#include "platform/afx/afxres.h"
#include "platform/afx/geom.h"
#include "platform/afx/wmmap.h"
#include "platform/afx/wnd.h"

class CDC;

// Bar styles: the low word of the style given to Create (kept in
// m_dwStyle, not in the window's style).
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_ALL = 0xFFFF;
constexpr DWORD CBRS_NOALIGN = 0x0000;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// The window class of the bars: button-face background, no cursor of its own.
constexpr const char* kAfxControlBarClass = "AfxControlBar";

class CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)

 public:
  CControlBar() = default;

  // Number of items (buttons, panes).
  int GetCount() const { return m_nCount; }
  DWORD GetBarStyle() const { return m_dwStyle; }
  // Changes the alignment and borders; the frame lays out again when it
  // next recalculates.
  void SetBarStyle(DWORD style);
  // Where the bar's commands and its child controls' notifications go: the
  // window set here, else the parent frame, else the parent window.
  void SetOwner(CWnd* owner) { m_hWndOwner = AfxSafeHwnd(owner); }
  CWnd* GetOwner() const;

  // The room the bar needs: for a horizontal bar (horz) its height, and its
  // width (32767 with stretch: the whole width); for a vertical one the
  // other way round. Borders included.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
  // Runs the update handlers of the bar's items with target as the command
  // target; with disable_if_no_handler, items no target handles are
  // disabled.
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) = 0;

  DWORD m_dwStyle = 0;  // CBRS_ bits
  int m_cxLeftBorder = 6;
  int m_cxRightBorder = 6;
  int m_cyTopBorder = 2;
  int m_cyBottomBorder = 2;
  int m_nCount = 0;
  BOOL m_bAutoDelete = FALSE;  // the object deletes itself when its window goes

 protected:
  // Creates the bar window: the CBRS_ bits of style go to m_dwStyle, the
  // rest (with WS_CHILD) to the window. FALSE when the window cannot be made.
  BOOL CreateBar(CWnd* parent, DWORD style, UINT nID);
  // Paints the bar's items; the face and the borders are already painted.
  virtual void DoPaint(CDC* dc);
  // The client rectangle less the borders (border lines and margins).
  CRect InsideRect() const;
  // Width of the border lines the style asks for, per side (0 or 1).
  int BorderLine(DWORD side) const { return (m_dwStyle & side) ? 1 : 0; }

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override;

  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();

  HWND m_hWndOwner;

  DECLARE_MESSAGE_MAP()
};
