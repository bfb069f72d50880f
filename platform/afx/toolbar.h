// CToolBar: a control bar of command buttons drawn from one bitmap strip.
//
// The program creates the bar on its frame, gives it the strip (LoadBitmap:
// one image per button, each m_sizeImage wide, side by side) and the
// buttons' command ids (SetButtons, ID_SEPARATOR for a gap), and may resize
// the buttons (SetSizes) or turn a separator into the room for a child
// control (SetButtonInfo with a width, then GetItemRect to place a combo box
// or an edit created as a child of the bar). Buttons sit side by side in
// one row from the left border (the bar belongs on the top or bottom edge);
// a separator is its own width wide (kDefaultSeparator when none is given). Pressing the left button on an enabled button captures
// the mouse and shows the button pressed while the mouse stays on it;
// releasing it there sends WM_COMMAND with the button's id to the owner
// (the parent frame) and toggles a check box button. Disabled buttons and
// separators ignore the mouse. At idle the frame's update handlers set the
// buttons' states through a CCmdUI of the bar (Enable: TBBS_DISABLED,
// SetCheck: TBBS_CHECKED or TBBS_INDETERMINATE). The mouse handlers are
// virtual message handlers, so a derived bar (tips, tracking) handles the
// message first and then calls these. One thread only.
#pragma once

#include <vector>

#include "platform/afx/ctlbar.h"
#include "platform/afx/gdiobj.h"
#include "platform/win/resource.h"

// Button styles (the low byte: kind; the high byte: state).
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKBOX = 0x0002;
constexpr UINT TBBS_GROUP = 0x0004;
constexpr UINT TBBS_CHECKGROUP = TBBS_GROUP | TBBS_CHECKBOX;
constexpr UINT TBBS_CHECKED = 0x0100;
constexpr UINT TBBS_PRESSED = 0x0200;
constexpr UINT TBBS_DISABLED = 0x0400;
constexpr UINT TBBS_INDETERMINATE = 0x0800;

class CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)

 public:
  static constexpr int kDefaultSeparator = 8;  // width of a separator given none

  CToolBar();
  ~CToolBar() override;

  // The bar window on parent (style: window bits and CBRS_ bits).
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);

 private:
  // CWnd's Create (a class name, a title, a rectangle) does not make a bar.
  using CWnd::Create;

 public:
  // Button and image sizes in pixels; the button must be larger than the
  // image. The bar is laid out and repainted.
  void SetSizes(SIZE button, SIZE image);
  // The bar's height, borders included (the space below the buttons grows
  // or shrinks).
  void SetHeight(int cy);
  // The image strip, from the bitmap resources of the resource module
  // (AfxGetResourceHandle, win::RegisterBitmap); FALSE (the strip kept as
  // it was) when there is no such bitmap.
  BOOL LoadBitmap(const char* name);
  BOOL LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCE(id)); }
  // The strip as a bitmap the bar takes over (deletes when replaced or
  // destroyed); null removes it.
  void SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const { return static_cast<HBITMAP>(m_bitmap); }
  // The buttons: ids[i] is the command of button i, ID_SEPARATOR a gap;
  // buttons take the images in order. Null ids gives count separators (to
  // be set with SetButtonInfo). FALSE for a negative count.
  BOOL SetButtons(const UINT* ids, int count);

  // -1 for an id that is no button's (separators are never found).
  int CommandToIndex(UINT nID) const;
  // ID_SEPARATOR for a separator or an index out of range.
  UINT GetItemID(int index) const;
  // The button's rectangle in the bar's client coordinates (a separator's
  // too: where a child control goes); empty for an index out of range.
  void GetItemRect(int index, RECT* rect) const;
  // The button under a point in client coordinates, -1 for none (a gap, a
  // separator, outside the buttons).
  int HitTest(POINT point) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  // For a separator image is its width (0: kDefaultSeparator).
  void GetButtonInfo(int index, UINT& nID, UINT& style, int& image) const;
  void SetButtonInfo(int index, UINT nID, UINT style, int image);

  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) override;

  CSize m_sizeButton{24, 22};
  CSize m_sizeImage{16, 15};

 protected:
  struct Button {
    UINT nID = ID_SEPARATOR;
    UINT nStyle = TBBS_SEPARATOR;
    int iImage = 0;  // image index, or a separator's width
  };

  void DoPaint(CDC* dc) override;
  // Draws button index in rect r (its style decides the look).
  virtual void DrawButton(CDC* dc, const CRect& r, int index);
  void InvalidateButton(int index);
  // The left edge of each button and one past the last.
  std::vector<int> ButtonEdges() const;
  int ItemWidth(const Button& b) const;
  // Re-lays the frame out after a size change (its bars moved).
  void RecalcParent();
  // Ends a press in progress without a command (its button changed or
  // went): the mouse is released.
  void DropPress();

  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnCancelMode();

  std::vector<Button> m_buttons;
  CBitmap m_bitmap;
  int m_iButtonCapture = -1;  // the button the mouse went down on, -1 none
  int m_cyFixed = 0;          // a height from SetHeight, 0 none

  DECLARE_MESSAGE_MAP()
};
