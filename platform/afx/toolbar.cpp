// CToolBar: the buttons' layout, their faces and images, the mouse press
// that sends a command, and the update of their states.
#include "platform/afx/toolbar.h"

#include <algorithm>

#include "platform/afx/app.h"
#include "platform/afx/cmdui.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/win/bitmaprc.h"
#include "platform/win/input.h"
#include "platform/win/syscolor.h"

// Lays out a single row of buttons, draws them and turns mouse presses into commands. ButtonEdges
// computes the horizontal positions afresh for painting, hit tests and sizing, so they cannot
// disagree. A press is tracked by two things: m_iButtonCapture names the button that took the
// mouse, and its TBBS_PRESSED bit says whether the mouse is still over it. State changes from the
// mouse and from idle updates both pass through SetButtonStyle, which repaints one button or, when
// a button becomes a separator or the reverse, has the frame lay out its bars again.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_CANCELMODE()
END_MESSAGE_MAP()

namespace {

// The update handlers' view of one button.
class CToolCmdUI : public CCmdUI {
 public:
  explicit CToolCmdUI(CToolBar* bar) : bar_(bar) { m_pOther = bar; }

  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    const int i = static_cast<int>(m_nIndex);
    UINT style = bar_->GetButtonStyle(i) & ~TBBS_DISABLED;
    // Disabling also takes the pressed look away, so a button disabled while held down does not
    // stay sunk.
    if (!on) style = (style | TBBS_DISABLED) & ~TBBS_PRESSED;
    bar_->SetButtonStyle(i, style);
  }
  // 1 checks, 2 makes indeterminate and any other value clears both, so the two states never stand
  // together.
  void SetCheck(int check) override {
    const int i = static_cast<int>(m_nIndex);
    UINT style = bar_->GetButtonStyle(i) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
    if (check == 1) style |= TBBS_CHECKED;
    else if (check == 2) style |= TBBS_INDETERMINATE;
    // A button that receives a check state becomes a check box from then on, so a later click
    // toggles it in OnLButtonUp.
    bar_->SetButtonStyle(i, style | TBBS_CHECKBOX);
  }
  void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
  void SetText(const char*) override {}  // buttons show no text

 private:
  CToolBar* bar_;
};

}  // namespace

CToolBar::CToolBar() {
  m_cxLeftBorder = 6;
  m_cxRightBorder = 6;
  m_cyTopBorder = 3;
  m_cyBottomBorder = 3;
}

CToolBar::~CToolBar() {
  // The window goes first, so nothing paints with the strip once it is gone.
  // The object is already being deleted: its window's end must not delete
  // it again.
  m_bAutoDelete = FALSE;
  if (m_hWnd) DestroyWindow();
}

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT nID) { return CreateBar(parent, style, nID); }

// A size pair that breaks the rule is ignored and both old sizes stay. The strict comparison
// leaves at least one spare pixel each way around the image.
void CToolBar::SetSizes(SIZE button, SIZE image) {
  if (button.cx <= image.cx || button.cy <= image.cy || image.cx <= 0 || image.cy <= 0) return;
  m_sizeButton = button;
  m_sizeImage = image;
  RecalcParent();
}

void CToolBar::SetHeight(int cy) {
  m_cyFixed = cy > 0 ? cy : 0;
  RecalcParent();
}

// The new bitmap is loaded before the old strip is touched, which is what keeps the old one on
// failure.
BOOL CToolBar::LoadBitmap(const char* name) {
  HBITMAP loaded = ::LoadBitmap(AfxGetResourceHandle(), name);
  if (!loaded) return FALSE;
  SetBitmap(loaded);
  return TRUE;
}

// The previous strip is deleted before the new handle is attached, since m_bitmap owns one bitmap
// at a time.
void CToolBar::SetBitmap(HBITMAP bitmap) {
  m_bitmap.DeleteObject();
  if (bitmap) m_bitmap.Attach(win::ToObj(bitmap));
  if (m_hWnd) Invalidate();
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  if (count < 0) return FALSE;
  // The press must end before the vector is replaced, or the captured index would refer to a
  // different button or to none.
  DropPress();
  m_buttons.assign(static_cast<std::size_t>(count), Button{});
  int image = 0;
  // With null ids the loop does not run, and the default Button values leave every entry a
  // separator.
  for (std::size_t i = 0; ids && i < m_buttons.size(); ++i) {
    Button& b = m_buttons[i];
    b.nID = ids[i];
    if (b.nID == ID_SEPARATOR) continue;
    b.nStyle = TBBS_BUTTON;
    // Separators use up no image: for ids of a button, a separator and a button, the two buttons
    // get images 0 and 1.
    b.iImage = image++;
  }
  m_nCount = count;
  RecalcParent();
  return TRUE;
}

// Separators are passed over even when they carry an id, as one holding the place of a child
// control may.
int CToolBar::CommandToIndex(UINT nID) const {
  for (std::size_t i = 0; i < m_buttons.size(); ++i)
    if (m_buttons[i].nID == nID && !(m_buttons[i].nStyle & TBBS_SEPARATOR)) return static_cast<int>(i);
  return -1;
}

UINT CToolBar::GetItemID(int index) const {
  if (index < 0 || index >= m_nCount) return ID_SEPARATOR;
  const Button& b = m_buttons[static_cast<std::size_t>(index)];
  return (b.nStyle & TBBS_SEPARATOR) ? ID_SEPARATOR : b.nID;
}

int CToolBar::ItemWidth(const Button& b) const {
  if (b.nStyle & TBBS_SEPARATOR) return b.iImage > 0 ? b.iImage : kDefaultSeparator;
  return m_sizeButton.cx;
}

// Returns one more edge than there are buttons, so edges[i + 1] is valid for each button and
// back() works on an empty bar. With no border line, the default sizes and a button, a plain
// separator and a button, the edges are 6, 30, 38 and 62.
std::vector<int> CToolBar::ButtonEdges() const {
  std::vector<int> edges;
  edges.reserve(m_buttons.size() + 1);
  int x = BorderLine(CBRS_BORDER_LEFT) + m_cxLeftBorder;
  for (const Button& b : m_buttons) {
    edges.push_back(x);
    x += ItemWidth(b);
  }
  edges.push_back(x);
  return edges;
}

void CToolBar::GetItemRect(int index, RECT* rect) const {
  if (!rect) return;
  *rect = RECT{};
  if (index < 0 || index >= m_nCount) return;
  const std::vector<int> edges = ButtonEdges();
  const int top = BorderLine(CBRS_BORDER_TOP) + m_cyTopBorder;
  const auto i = static_cast<std::size_t>(index);
  *rect = RECT{edges[i], top, edges[i + 1], top + m_sizeButton.cy};
}

int CToolBar::HitTest(POINT point) const {
  const int top = BorderLine(CBRS_BORDER_TOP) + m_cyTopBorder;
  if (point.y < top || point.y >= top + m_sizeButton.cy) return -1;
  const std::vector<int> edges = ButtonEdges();
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    // The right edge is exclusive, so a point on the line between two buttons belongs to the right
    // one only.
    if (point.x < edges[i] || point.x >= edges[i + 1]) continue;
    return (m_buttons[i].nStyle & TBBS_SEPARATOR) ? -1 : static_cast<int>(i);
  }
  return -1;
}

UINT CToolBar::GetButtonStyle(int index) const {
  if (index < 0 || index >= m_nCount) return 0;
  return m_buttons[static_cast<std::size_t>(index)].nStyle;
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  if (index < 0 || index >= m_nCount) return;
  Button& b = m_buttons[static_cast<std::size_t>(index)];
  if (b.nStyle == style) return;
  // Separators and buttons take their widths from different sources, so a change of kind moves
  // everything to the right and needs a new layout.
  const bool kind_changed = (b.nStyle & TBBS_SEPARATOR) != (style & TBBS_SEPARATOR);
  b.nStyle = style;
  if (kind_changed) RecalcParent();
  else InvalidateButton(index);
}

void CToolBar::GetButtonInfo(int index, UINT& nID, UINT& style, int& image) const {
  nID = ID_SEPARATOR;
  style = 0;
  image = 0;
  if (index < 0 || index >= m_nCount) return;
  const Button& b = m_buttons[static_cast<std::size_t>(index)];
  nID = b.nID;
  style = b.nStyle;
  image = b.iImage;
}

void CToolBar::SetButtonInfo(int index, UINT nID, UINT style, int image) {
  if (index < 0 || index >= m_nCount) return;
  Button& b = m_buttons[static_cast<std::size_t>(index)];
  b.nID = nID;
  b.nStyle = style;
  b.iImage = image;
  // The style was overwritten above, so the pressed bit is the caller's; what is left to end is
  // the tracking and the mouse capture.
  if (index == m_iButtonCapture) DropPress();
  RecalcParent();
}

// A height from SetHeight is used as it is, without adding borders. Otherwise the defaults give 3
// + 22 + 3 = 28 plus the border lines. 32767 asks for all the length the frame can give.
CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
  const int lines_y = BorderLine(CBRS_BORDER_TOP) + BorderLine(CBRS_BORDER_BOTTOM);
  const int cy = m_cyFixed ? m_cyFixed : m_cyTopBorder + m_sizeButton.cy + m_cyBottomBorder + lines_y;
  const int cx = ButtonEdges().back() + m_cxRightBorder + BorderLine(CBRS_BORDER_RIGHT);
  if (horz) return CSize(stretch ? 32767 : cx, cy);
  // On a side edge the one row of buttons takes its own length across.
  return CSize(cx, stretch ? 32767 : cy);
}

void CToolBar::RecalcParent() {
  if (!m_hWnd) return;
  Invalidate();
  // The frame lays its bars out again when it next handles its size; a
  // bar whose height changed asks for that now.
  if (CWnd* parent = GetParent()) {
    // Only a frame that is the bar's direct parent is asked; inside any other parent the bar is
    // just repainted.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->m_hWnd == parent->m_hWnd) frame->RecalcLayout();
  }
}

// The index is reset before the capture is released, so the press is already over for any message
// the release causes. The capture is released only if this bar still holds it.
void CToolBar::DropPress() {
  if (m_iButtonCapture < 0) return;
  m_iButtonCapture = -1;
  if (m_hWnd && GetCapture() == this) ::ReleaseCapture();
}

void CToolBar::InvalidateButton(int index) {
  if (!m_hWnd) return;
  CRect r;
  GetItemRect(index, &r);
  if (!r.IsRectEmpty()) InvalidateRect(&r);
}

void CToolBar::DoPaint(CDC* dc) {
  for (int i = 0; i < m_nCount; ++i) {
    if (m_buttons[static_cast<std::size_t>(i)].nStyle & TBBS_SEPARATOR) continue;
    CRect r;
    GetItemRect(i, &r);
    DrawButton(dc, r, i);
  }
}

// Paints from the outside in: face, frame, bevel, image, then the grey mesh. Each step covers part
// of the one before, so the order matters.
void CToolBar::DrawButton(CDC* dc, const CRect& r, int index) {
  const Button& b = m_buttons[static_cast<std::size_t>(index)];
  const bool pressed = (b.nStyle & TBBS_PRESSED) != 0;
  const bool checked = (b.nStyle & (TBBS_CHECKED | TBBS_INDETERMINATE)) != 0;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);

  dc->FillSolidRect(&r, face);
  CBrush frame;
  frame.CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  dc->FrameRect(&r, &frame);
  CRect inner = r;
  inner.DeflateRect(1, 1);
  if (pressed || checked) {
    // Sunk: the shadow along the top and left, the face moved in by one.
    dc->Draw3dRect(&inner, shadow, face);
    // A checked button that is not held down gets a light inside, which tells it apart from one
    // that is merely pressed.
    if (checked && !pressed) {
      CRect well = inner;
      well.DeflateRect(1, 1);
      dc->FillSolidRect(&well, light);
    }
  } else {
    dc->Draw3dRect(&inner, light, shadow);
    CRect second = inner;
    second.DeflateRect(1, 1);
    // Together with the line above, this makes the shadow two pixels thick on the bottom and
    // right, while the highlight stays one.
    dc->Draw3dRect(second.left, second.bottom - 1, second.Width(), 1, shadow, shadow);
    dc->Draw3dRect(second.right - 1, second.top, 1, second.Height(), shadow, shadow);
  }

  const int offset = (pressed || checked) ? 1 : 0;
  // With the default sizes the image sits (24 - 16) / 2 = 4 from the left and (22 - 15) / 2 = 3
  // from the top, or 5 and 4 when sunk.
  const int x = r.left + (r.Width() - m_sizeImage.cx) / 2 + offset;
  const int y = r.top + (r.Height() - m_sizeImage.cy) / 2 + offset;
  HBITMAP strip = GetBitmap();
  BITMAP info;
  // An image that would run past the strip is not drawn: image 3 at 16 pixels wide needs a strip
  // of at least 64. The button then shows only its face.
  if (strip && ::GetObject(strip, static_cast<int>(sizeof(info)), &info) &&
      (b.iImage + 1) * m_sizeImage.cx <= info.bmWidth) {
    CDC images;
    if (images.CreateCompatibleDC(dc)) {
      // The strip is selected out again after the copy, because a bitmap can be in only one DC at
      // a time.
      HBITMAP old = ::SelectObject(images.m_hDC, strip);
      dc->BitBlt(x, y, m_sizeImage.cx, std::min<int>(m_sizeImage.cy, info.bmHeight), &images,
                 b.iImage * m_sizeImage.cx, 0, SRCCOPY);
      ::SelectObject(images.m_hDC, old);
    }
  }
  if (b.nStyle & (TBBS_DISABLED | TBBS_INDETERMINATE)) {
    // Greyed: a face-coloured mesh over the image.
    CBrush mesh;
    mesh.CreateHatchBrush(HS_DIAGCROSS, face);
    // The transparent mode keeps the gaps of the hatch open, so the image still shows through the
    // mesh.
    const int old_mode = dc->SetBkMode(TRANSPARENT);
    CRect image(x, y, x + m_sizeImage.cx, y + m_sizeImage.cy);
    dc->FillRect(&image, &mesh);
    dc->SetBkMode(old_mode);
  }
}

void CToolBar::OnLButtonDown(UINT, CPoint point) {
  const int index = HitTest(point);
  if (index < 0 || (GetButtonStyle(index) & TBBS_DISABLED)) {
    Default();
    return;
  }
  m_iButtonCapture = index;
  SetCapture();
  SetButtonStyle(index, GetButtonStyle(index) | TBBS_PRESSED);
  // Paints at once, so the button is seen to sink without waiting for the message queue to run
  // dry.
  UpdateWindow();
}

void CToolBar::OnMouseMove(UINT, CPoint point) {
  if (m_iButtonCapture >= 0) {
    if (GetCapture() != this) {
      OnCancelMode();  // the capture went elsewhere: the press is over
      return;
    }
    const int index = m_iButtonCapture;
    const UINT style = GetButtonStyle(index);
    // The pressed bit follows the mouse: dragging off raises the button and dragging back sinks
    // it, while m_iButtonCapture stays the same throughout.
    const UINT want = HitTest(point) == index ? (style | TBBS_PRESSED) : (style & ~TBBS_PRESSED);
    if (want != style) {
      SetButtonStyle(index, want);
      UpdateWindow();
    }
    return;
  }
  Default();
}

void CToolBar::OnLButtonUp(UINT, CPoint point) {
  if (m_iButtonCapture < 0) {
    Default();
    return;
  }
  const int index = m_iButtonCapture;
  m_iButtonCapture = -1;
  if (GetCapture() == this) ::ReleaseCapture();
  const UINT style = GetButtonStyle(index);
  // The disabled test is needed even though a press starts only on an enabled button, since an
  // idle update can disable it while the mouse is held.
  const bool fire = (style & TBBS_PRESSED) && !(style & TBBS_DISABLED) && HitTest(point) == index;
  UINT now = style & ~TBBS_PRESSED;
  // The check is toggled before the command goes out, so a handler that reads the style sees the
  // new state. An idle update may set it again afterwards.
  if (fire && (style & TBBS_CHECKBOX)) now ^= TBBS_CHECKED;
  SetButtonStyle(index, now);
  if (!fire) return;
  // The id is read after the style change and before sending, because the bar's members may be
  // gone once SendMessage returns.
  const UINT nID = GetItemID(index);
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_COMMAND, nID, 0);
  // The command may have changed or destroyed the bar: nothing after this.
}

// Ends the press without a command and raises the button. OnMouseMove also comes here when it
// finds the capture lost.
void CToolBar::OnCancelMode() {
  if (m_iButtonCapture >= 0) {
    const int index = m_iButtonCapture;
    m_iButtonCapture = -1;
    if (GetCapture() == this) ::ReleaseCapture();
    SetButtonStyle(index, GetButtonStyle(index) & ~TBBS_PRESSED);
  }
  Default();
}

// One CToolCmdUI serves the whole loop, so index and id are set anew for each button before
// DoUpdate calls the handlers.
void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disable_if_no_handler) {
  CToolCmdUI state(this);
  state.m_nIndexMax = static_cast<UINT>(m_nCount);
  for (int i = 0; i < m_nCount; ++i) {
    if (m_buttons[static_cast<std::size_t>(i)].nStyle & TBBS_SEPARATOR) continue;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = m_buttons[static_cast<std::size_t>(i)].nID;
    state.DoUpdate(target, disable_if_no_handler);
  }
}
