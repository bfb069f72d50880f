// CStatusBar: a control bar of text panes along the bottom of a frame.
//
// SetIndicators makes one pane per id: an indicator id shows the string of
// that id from the program's string table (the standard keyboard
// indicators fall back on "CAP", "NUM", ... when the program has none) and
// is as wide as that text; ID_SEPARATOR makes a pane for the program to
// fill, a quarter of the screen wide, and pane 0 given ID_SEPARATOR is the
// message pane, stretching over the room the others leave. SetPaneInfo
// changes a pane's id, style (SBPS_) and text width; SetPaneText its text.
// WM_SETTEXT and WM_GETTEXT act on pane 0, so the frame's prompt (Ready,
// a menu item's text) arrives as the bar's window text. At idle the frame's
// update handlers run for each indicator pane: Enable(FALSE) blanks its
// text, SetText sets it, SetCheck pops it out; panes with no handler keep
// their state. Panes sit side by side from the left border with a gap
// between them; each has a sunken border unless SBPS_NOBORDERS (raised
// with SBPS_POPOUT). The text is drawn in the bar's font (WM_SETFONT, else
// the variable-pitch stock font). One thread only.
#pragma once

#include <vector>

#include "platform/afx/ctlbar.h"
#include "platform/afx/cstring.h"

// Pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x0400;
constexpr UINT SBPS_STRETCH = 0x0800;

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  static constexpr int kPaneGap = 4;    // between two panes
  static constexpr int kTextInset = 3;  // from a pane's edge to its text (border included)

  CStatusBar();

  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);

 private:
  // CWnd's Create (a class name, a title, a rectangle) does not make a bar.
  using CWnd::Create;

 public:
  // FALSE (the panes left as made so far) for a negative count or an
  // indicator id without a text.
  BOOL SetIndicators(const UINT* ids, int count);

  // -1 for an id that is no pane's.
  int CommandToIndex(UINT nID) const;
  UINT GetItemID(int index) const;
  // The pane's rectangle, border included, in client coordinates; empty for
  // an index out of range.
  void GetItemRect(int index, RECT* rect) const;
  void GetPaneInfo(int index, UINT& nID, UINT& style, int& width) const;
  // width: of the text area, in pixels.
  void SetPaneInfo(int index, UINT nID, UINT style, int width);
  UINT GetPaneStyle(int index) const;
  void SetPaneStyle(int index, UINT style);
  // FALSE for an index out of range; update repaints the pane.
  BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
  void GetPaneText(int index, CString& text) const;
  CString GetPaneText(int index) const;

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) override;

 protected:
  struct Pane {
    UINT nID = ID_SEPARATOR;
    UINT nStyle = SBPS_NORMAL;
    int cxText = 0;
    CString strText;
  };

  void DoPaint(CDC* dc) override;
  void InvalidatePane(int index);
  // Each pane's rectangle, for the bar's current width.
  std::vector<CRect> PaneRects() const;
  // The text height of the bar's font.
  int TextHeight() const;
  HFONT BarFont() const;

  afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetFont(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFont(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT type, int cx, int cy);

  std::vector<Pane> m_panes;
  HFONT m_hFont;

  DECLARE_MESSAGE_MAP()
};
