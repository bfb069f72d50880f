// Print preview: CView::OnFilePrintPreview and the preview window (see
// preview.h). A page is printed into a recording by a job whose surface is
// swapped in for StartDoc only (the host is the current one again before any
// page is drawn); the recorded calls are then drawn on the screen, scaled.
#include "platform/afx/preview.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/afx/afxres.h"
#include "platform/afx/dc.h"
#include "platform/afx/frame.h"
#include "platform/afx/msgbox.h"
#include "platform/afx/view.h"
#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/host.h"
#include "platform/win/input.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "platform/win/surface.h"
#include "platform/win/syscolor.h"

// Shows a print job on the screen by running the view's own printing code and replaying what it
// drew. OnFilePrintPreview prepares the job and hands it to a CPreviewView, which owns it from
// then on. Each paint has RecordPage print the pages shown, and DrawCall replays their calls
// through a PageScale. Page and zoom changes go through Layout, which sets the scroll bars and
// buttons and invalidates the window. EndJob closes the job once, whether Close, a failed Create
// or the frame's destruction ends the preview.
IMPLEMENT_DYNAMIC(CPreviewView, CWnd)

namespace {

constexpr COLORREF kBackground = RGB(128, 128, 128);
constexpr COLORREF kShadow = RGB(64, 64, 64);
constexpr int kButtonWidth = 88;

// The host for the length of a preview page's StartDoc: everything goes to
// the real host except the job's surface, which records.
class PreviewJobHost final : public win::Host {
 public:
  PreviewJobHost(win::Host& real, std::shared_ptr<win::Recording> into) : real_(real), into_(std::move(into)) {}
  int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) override {
    return real_.MessageBox(owner, text, caption, type);
  }
  void MessageBeep(UINT type) override { real_.MessageBeep(type); }
  void OutputDebugString(std::string_view text) override { real_.OutputDebugString(text); }
  std::vector<win::PrinterInfo> Printers() override { return real_.Printers(); }
  // The printer and job details are ignored. The surface shares ownership of the recording, so the
  // calls outlast this host, which lives for one RecordPage.
  std::unique_ptr<win::Surface> StartPrintJob(const win::PrinterInfo&, const win::PrintJobInfo&) override {
    return std::make_unique<win::RecordingSurface>(into_);
  }

 private:
  win::Host& real_;
  std::shared_ptr<win::Recording> into_;
};

// Printer pixels to the page drawn on the screen.
struct PageScale {
  CRect where;          // the whole physical page on the screen
  int page_width = 1;   // the physical page in printer pixels
  int page_height = 1;
  POINT offset{};       // the printable area's corner in the page

  // Printer coordinates start at the printable area, so the offset is added before scaling. With a
  // 5000-pixel page shown 500 wide at left 20 and an offset of 100, x = 900 gives 20 + 1000 * 500
  // / 5000 = 120.
  int X(int x) const { return where.left + Scale(x + offset.x, where.Width(), page_width); }
  int Y(int y) const { return where.top + Scale(y + offset.y, where.Height(), page_height); }
  int Len(int n) const { return Scale(n, where.Width(), page_width); }
  POINT Pt(POINT p) const { return POINT{X(p.x), Y(p.y)}; }
  RECT Rect(const RECT& r) const { return RECT{X(r.left), Y(r.top), X(r.right), Y(r.bottom)}; }
  // Rounds to the nearest, halves away from zero, so both signs behave alike: 5 * 1 / 2 gives 3
  // and -5 * 1 / 2 gives -3. The product is taken in 64 bits because printer pixels times screen
  // pixels can pass the range of int. den must be positive.
  static int Scale(int v, int num, int den) {
    const std::int64_t n = static_cast<std::int64_t>(v) * num;
    return static_cast<int>(n >= 0 ? (n + den / 2) / den : -((-n + den / 2) / den));
  }
};

// The caller deletes the brush. An empty handle means nothing to fill with; styles other than null
// and hatched come out solid.
HBRUSH MakeBrush(const win::SurfaceBrush& b) {
  if (b.style == BS_NULL) return HBRUSH{};
  if (b.style == BS_HATCHED) return CreateHatchBrush(b.hatch, b.color);
  return CreateSolidBrush(b.color);
}

// Selects pen and brush of one call for as long as it lives.
class CallObjects {
 public:
  CallObjects(HDC dc, const win::Call& c, const PageScale& s) : dc_(dc) {
    // A line that scales to less than a pixel is still drawn one pixel wide: width 3 at a tenth
    // scales to 0 and becomes 1.
    pen_ = c.pen.style == PS_NULL ? HPEN{} : CreatePen(c.pen.style, std::max(1, s.Len(c.pen.width)), c.pen.color);
    brush_ = MakeBrush(c.brush);
    old_pen_ = SelectObject(dc, pen_ ? pen_ : GetStockPen(NULL_PEN));
    old_brush_ = SelectObject(dc, brush_ ? brush_ : GetStockBrush(NULL_BRUSH));
  }
  ~CallObjects() {
    // The old objects go back first, because a pen or brush must not be deleted while a DC has it
    // selected. pen_ and brush_ are empty where a stock object was used, so stock objects are not
    // deleted.
    SelectObject(dc_, old_pen_);
    SelectObject(dc_, old_brush_);
    if (pen_) DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
  }
  CallObjects(const CallObjects&) = delete;
  CallObjects& operator=(const CallObjects&) = delete;

 private:
  HDC dc_;
  HPEN pen_{};
  HBRUSH brush_{};
  HPEN old_pen_{};
  HBRUSH old_brush_{};
};

void DrawRecordedText(HDC dc, const win::Call& c, const PageScale& s) {
  if (c.points.empty() || c.text.empty()) return;
  // A negative height asks for the character height without internal leading. It is held at 1 or
  // more because a height of 0 would select a default size.
  HFONT font = CreateFont(-std::max(1, s.Len(c.font_size)), 0, 0, 0, c.font_weight, c.font_italic ? 1 : 0, 0, 0,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                          c.face.c_str());
  HFONT old = SelectObject(dc, font);
  // Each character where the printer put it, scaled from the running sum
  // so the rounding does not add up along the line.
  std::vector<int> dx;
  const POINT at = s.Pt(c.points[0]);
  // Without one advance for each character dx stays empty and the screen font's own spacing is
  // used. Advances 15, 15, 15 at a tenth give sums 2, 3, 5 and so steps 2, 1, 2; rounding each
  // alone would give 6 in all.
  if (c.advances.size() == c.text.size()) {
    int sum = 0, placed = 0;
    for (int a : c.advances) {
      sum += a;
      const int next = s.Len(sum);
      dx.push_back(next - placed);
      placed = next;
    }
  }
  SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, c.color);
  ExtTextOut(dc, at.x, at.y, 0, nullptr, c.text.data(), static_cast<UINT>(c.text.size()),
             dx.empty() ? nullptr : dx.data());
  SelectObject(dc, old);
  DeleteObject(font);
}

void DrawCall(HDC dc, const win::Call& c, const PageScale& s) {
  using win::CallKind;
  const int saved = SaveDC(dc);
  // Clips only narrow by intersection: first to the paper, then to the recorded clip. The
  // RestoreDC at the end lifts both, with the modes and colors set for this call, before the next
  // one is drawn.
  IntersectClipRect(dc, s.where.left, s.where.top, s.where.right, s.where.bottom);
  if (c.dc.clipped) {
    const RECT clip = s.Rect(c.dc.clip);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  }
  SetROP2(dc, c.dc.rop2);
  SetBkMode(dc, c.dc.bk_mode);
  SetBkColor(dc, c.dc.bk_color);
  const RECT r = s.Rect(c.rect);
  std::vector<POINT> pts;
  for (POINT p : c.points) pts.push_back(s.Pt(p));
  switch (c.kind) {
    case CallKind::kFillRect: {
      HBRUSH b = MakeBrush(c.brush);
      if (b) {
        HBRUSH old = SelectObject(dc, b);
        // PatBlt takes the recorded raster operation, so a fill that inverts or combines with what
        // lies below does the same here; FillRect would only copy the brush.
        PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, c.rop);
        SelectObject(dc, old);
        DeleteObject(b);
      }
      break;
    }
    case CallKind::kPolyline: {
      CallObjects objects(dc, c, s);
      if (pts.size() >= 2) {
        // The recorded line leaves out its last point; so does Polyline.
        Polyline(dc, pts.data(), static_cast<int>(pts.size()));
      }
      break;
    }
    case CallKind::kPolygon: {
      CallObjects objects(dc, c, s);
      SetPolyFillMode(dc, c.dc.poly_fill_mode);
      if (pts.size() >= 2) Polygon(dc, pts.data(), static_cast<int>(pts.size()));
      break;
    }
    case CallKind::kRectangle: {
      CallObjects objects(dc, c, s);
      if (c.corner.cx || c.corner.cy)
        RoundRect(dc, r.left, r.top, r.right, r.bottom, s.Len(c.corner.cx), s.Len(c.corner.cy));
      else
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
      break;
    }
    case CallKind::kEllipse: {
      CallObjects objects(dc, c, s);
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      break;
    }
    case CallKind::kArc:
    case CallKind::kPie:
    case CallKind::kChord: {
      // The two points give the directions where the curve starts and ends; without both there is
      // nothing to draw.
      if (pts.size() < 2) break;
      CallObjects objects(dc, c, s);
      auto draw = c.kind == CallKind::kArc ? Arc : (c.kind == CallKind::kPie ? Pie : Chord);
      draw(dc, r.left, r.top, r.right, r.bottom, pts[0].x, pts[0].y, pts[1].x, pts[1].y);
      break;
    }
    case CallKind::kPixel:
      if (!pts.empty()) SetPixel(dc, pts[0].x, pts[0].y, c.color);
      break;
    case CallKind::kText:
      DrawRecordedText(dc, c, s);
      break;
    case CallKind::kBlit: {
      // The recording keeps no pixels: a grey box where the picture goes.
      HBRUSH b = CreateSolidBrush(RGB(192, 192, 192));
      FillRect(dc, &r, b);
      DeleteObject(b);
      break;
    }
    case CallKind::kBeginPage:
    case CallKind::kEndPage:
    case CallKind::kEndDocument:
      break;
  }
  RestoreDC(dc, saved);
}

void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

}  // namespace

void CView::OnFilePrintPreview() {
  CFrameWnd* frame = GetParentFrame();
  // A frame holds one preview at a time, so a second command while one is open does nothing.
  if (!frame || CPreviewView::FromFrame(frame)) return;
  auto info = std::make_unique<CPrintInfo>();
  info->m_bPreview = TRUE;
  if (!OnPreparePrinting(info.get())) return;
  if (!info->m_pPD->m_pd.hDC && !AfxPrinterForJob(info.get())) {
    AfxMessageBox("No printer is available.", MB_OK | MB_ICONEXCLAMATION, 0);
    return;
  }
  auto dc = std::make_unique<CDC>();
  dc->Attach(info->m_pPD->m_pd.hDC);  // the info keeps owning the DC
  dc->m_bPrinting = TRUE;
  // From here on the view is owed an OnEndPrinting, which the preview's EndJob sends. The returns
  // above come before this call and owe none.
  OnBeginPrinting(dc.get(), info.get());
  auto* preview = new CPreviewView(this, std::move(info), std::move(dc));
  preview->Create(frame);  // on failure the preview ends the job and deletes itself
}

CPreviewView::CPreviewView(CView* view, std::unique_ptr<CPrintInfo> info, std::unique_ptr<CDC> dc)
    : view_(view), view_hwnd_(view ? view->m_hWnd : HWND{}), info_(std::move(info)), dc_(std::move(dc)) {
  // The starting page is pulled into the job's range: with pages 1 to 5, a request for 9 starts at
  // 5 and one for 0 starts at 1. The minimum is applied last and wins if the range is empty.
  page_ = std::max(info_->GetMinPage(), std::min(info_->GetFromPage(), info_->GetMaxPage()));
  // The physical page and where the printable area sits in it, from the
  // printer's DC (whoever made it).
  POINT size{}, offset{};
  // When the driver does not answer with a usable size, the printable area stands for the whole
  // page. The offset is asked for separately and falls back to zero.
  if (dc_->Escape(GETPHYSPAGESIZE, 0, nullptr, &size) <= 0 || size.x <= 0 || size.y <= 0)
    size = POINT{dc_->GetDeviceCaps(HORZRES), dc_->GetDeviceCaps(VERTRES)};
  if (dc_->Escape(GETPRINTINGOFFSET, 0, nullptr, &offset) <= 0) offset = POINT{};
  // Both sides stay at 1 or more because PagePixels and PageScale divide by them.
  paper_ = CSize(std::max<int>(1, size.x), std::max<int>(1, size.y));
  offset_ = offset;
}

CPreviewView::~CPreviewView() {
  // The handle belongs to info_, so it is taken out of the CDC before the CDC is destroyed;
  // otherwise it would be deleted twice.
  if (dc_) dc_->Detach();
}

CPreviewView* CPreviewView::FromFrame(CWnd* frame) {
  if (!frame) return nullptr;
  HWND child = ::GetDlgItem(frame->m_hWnd, static_cast<int>(AFX_IDW_PREVIEW_VIEW));
  return child ? dynamic_cast<CPreviewView*>(CWnd::FromHandlePermanent(child)) : nullptr;
}

BOOL CPreviewView::Create(CWnd* frame) {
  RECT rc{};
  frame_ = frame ? frame->m_hWnd : HWND{};
  if (frame_) ::GetClientRect(frame_, &rc);
  if (!frame_ || !CreateEx(0, nullptr, "Print Preview", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
                           0, 0, rc.right - rc.left, rc.bottom - rc.top, frame_,
                           HMENU{static_cast<WORD>(AFX_IDW_PREVIEW_VIEW)})) {
    // created_ is still false here, so a PostNcDestroy during the failed creation has not deleted
    // the object, and this delete is the one that counts. EndJob may have run there already and
    // then does nothing.
    EndJob();
    delete this;
    return FALSE;
  }
  // From now on PostNcDestroy deletes the object and WM_SIZE lays it out. Sizes that arrive during
  // CreateEx are passed over, since the buttons do not exist yet.
  created_ = true;
  struct Button {
    UINT id;
    const char* text;
  };
  static constexpr Button kButtons[] = {
      {AFX_ID_PREVIEW_PRINT, "&Print..."},  {AFX_ID_PREVIEW_NEXT, "&Next Page"},
      {AFX_ID_PREVIEW_PREV, "Pre&v Page"},  {AFX_ID_PREVIEW_NUMPAGE, "&Two Page"},
      {AFX_ID_PREVIEW_ZOOMIN, "Zoom &In"},  {AFX_ID_PREVIEW_ZOOMOUT, "Zoom &Out"},
      {AFX_ID_PREVIEW_CLOSE, "&Close"},
  };
  int x = 4;
  for (const Button& b : kButtons) {
    ::CreateWindow("BUTTON", b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 4, kButtonWidth, kBarHeight - 8,
                   m_hWnd, HMENU{static_cast<WORD>(b.id)}, HINSTANCE{}, nullptr);
    x += kButtonWidth + 4;
  }
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  HideFrameChildren();
  Layout();
  ::SetFocus(m_hWnd);
  return TRUE;
}

void CPreviewView::HideFrameChildren() {
  for (HWND c = ::GetWindow(frame_, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // Children that were hidden already are not noted, so RestoreFrameChildren does not bring up a
    // bar the user had turned off.
    if (c == m_hWnd || !::IsWindowVisible(c)) continue;
    hidden_.push_back(c);
  }
  for (HWND c : hidden_) ::ShowWindow(c, SW_HIDE);
}

void CPreviewView::RestoreFrameChildren() {
  // The list is emptied first, so a second call shows nothing again. A child destroyed or moved to
  // another parent in the meantime is skipped below.
  const std::vector<HWND> hidden = std::move(hidden_);
  hidden_.clear();
  if (!::IsWindow(frame_)) return;
  for (HWND c : hidden) {
    if (::IsWindow(c) && ::GetParent(c) == frame_) ::ShowWindow(c, SW_SHOWNA);
  }
  if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(frame_))) frame->RecalcLayout();
  ::RedrawWindow(frame_, nullptr, HRGN{}, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CPreviewView::FitFrame() {
  if (!m_hWnd || !::IsWindow(frame_)) return;
  RECT rc{};
  ::GetClientRect(frame_, &rc);
  RECT now{};
  ::GetWindowRect(m_hWnd, &now);
  // An unchanged size is left alone, which spares a WM_SIZE and the Layout and repaint it brings.
  if (now.right - now.left == rc.right && now.bottom - now.top == rc.bottom) return;
  ::MoveWindow(m_hWnd, 0, 0, rc.right, rc.bottom, TRUE);
}

bool CPreviewView::ViewAlive() const {
  // view_ is compared and not dereferenced, since it may dangle. The handle is mapped back to its
  // object as well, because a destroyed window's handle can be given to a new window.
  return view_ && ::IsWindow(view_hwnd_) && CWnd::FromHandlePermanent(view_hwnd_) == view_;
}

void CPreviewView::EndJob() {
  if (ended_) return;
  // Set before the view is called, so that a close from within OnEndPrinting does not end the job
  // a second time.
  ended_ = true;
  // The view may be gone already when the frame is being destroyed.
  if (ViewAlive()) view_->OnEndPrinting(dc_.get(), info_.get());
}

void CPreviewView::PostNcDestroy() {
  // Covers a window destroyed without Close, such as with its frame; after Close the job has ended
  // and this does nothing.
  EndJob();
  if (created_) delete this;
}

UINT CPreviewView::GetNumPages() const {
  // Zooming shows one page but keeps m_nNumPreviewPages, so two pages come back at zoom 0.
  return zoom_ > 0 ? 1u : std::clamp(info_->m_nNumPreviewPages, 1u, 2u);
}

CRect CPreviewView::Area() const {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  // In a window lower than the button row the top is held at the bottom edge, giving an empty area
  // instead of an inverted one.
  return CRect(0, std::min<int>(kBarHeight, rc.bottom), rc.right, rc.bottom);
}

CSize CPreviewView::PagePixels() const {
  // The fit is taken on the window without its scroll bars, so a zoomed
  // page keeps its size whether the bars show or not.
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  const CRect area(0, kBarHeight, window.right - window.left, std::max<int>(kBarHeight, window.bottom - window.top));
  const int n = static_cast<int>(GetNumPages());
  // n pages side by side have n + 1 gaps, counting both outer edges.
  const int avail_w = std::max(1, (area.Width() - (n + 1) * kGap) / n);
  const int avail_h = std::max(1, area.Height() - 2 * kGap);
  const int pw = paper_.cx, ph = paper_.cy;
  // The larger page that fits both ways.
  int w = avail_w, h = PageScale::Scale(avail_w, ph, pw);
  // For one 850 by 1100 page in a 1020 by 854 window, 1000 by 800 is available. Full width would
  // need a height of 1294, so the height becomes 800 and the width 618. Each zoom step doubles
  // that, to 1236 by 1600 at zoom 1.
  if (h > avail_h) {
    h = avail_h;
    w = PageScale::Scale(avail_h, pw, ph);
  }
  return CSize(std::max(1, w) << zoom_, std::max(1, h) << zoom_);
}

CRect CPreviewView::PageRect(int slot) const {
  if (slot < 0 || static_cast<UINT>(slot) >= GetNumPages()) return CRect();
  const CRect area = Area();
  const CSize size = PagePixels();
  if (zoom_ > 0) {
    // A page smaller than the area is centred; a larger one starts a gap in from the edge and is
    // moved by the scroll position.
    const int left = area.left + std::max(kGap, (area.Width() - size.cx) / 2) - scroll_x_;
    const int top = area.top + std::max(kGap, (area.Height() - size.cy) / 2) - scroll_y_;
    return CRect(left, top, left + size.cx, top + size.cy);
  }
  const int n = static_cast<int>(GetNumPages());
  // The pages are centred as one block: two pages 400 wide in an area of 1000 take 810, so they
  // start at 95 and 505.
  const int total = n * size.cx + (n - 1) * kGap;
  const int left = area.left + (area.Width() - total) / 2 + slot * (size.cx + kGap);
  const int top = area.top + (area.Height() - size.cy) / 2;
  return CRect(left, top, left + size.cx, top + size.cy);
}

void CPreviewView::Layout() {
  // Showing or hiding a scroll bar resizes the client area (WM_SIZE comes
  // back here): the ranges are set again on the new area, a few times at
  // most, while the nested calls only leave it to this one.
  if (in_layout_) return;
  in_layout_ = true;
  for (int pass = 0; pass < 3; ++pass) {
    const CRect area = Area();
    const CSize size = PagePixels();
    // The range leaves a gap beyond the far edge too. A page 1236 wide in an area of 800 gives
    // 456, and at that position it runs from -446 to 790. Whole pages fit, so their range is 0 and
    // hides the bar.
    const int max_x = zoom_ > 0 ? std::max(0, size.cx + 2 * kGap - area.Width()) : 0;
    const int max_y = zoom_ > 0 ? std::max(0, size.cy + 2 * kGap - area.Height()) : 0;
    scroll_x_ = std::clamp(scroll_x_, 0, max_x);
    scroll_y_ = std::clamp(scroll_y_, 0, max_y);
    int lo = 0, old_x = -1, old_y = -1;
    ::GetScrollRange(m_hWnd, SB_HORZ, &lo, &old_x);
    ::GetScrollRange(m_hWnd, SB_VERT, &lo, &old_y);
    // The first pass sets the ranges whatever they were; later ones stop once the bars already
    // match the area they left.
    if (pass > 0 && old_x == max_x && old_y == max_y) break;
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, max_x, FALSE);
    ::SetScrollRange(m_hWnd, SB_VERT, 0, max_y, FALSE);
    ::SetScrollPos(m_hWnd, SB_HORZ, scroll_x_, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, scroll_y_, TRUE);
  }
  in_layout_ = false;
  UpdateButtons();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CPreviewView::PageExists(UINT page) {
  if (!ViewAlive()) return false;
  if (page < info_->GetMinPage() || page > info_->GetMaxPage()) return false;
  // OnPrepareDC usually changes the mapping, so the DC is saved around the question.
  // m_bContinuePrinting is set beforehand, so that a FALSE afterwards is the view's answer, and
  // set again for the next call.
  const int saved = dc_->SaveDC();
  info_->m_nCurPage = page;
  info_->m_bContinuePrinting = TRUE;
  view_->OnPrepareDC(dc_.get(), info_.get());
  const bool exists = info_->m_bContinuePrinting != FALSE;
  dc_->RestoreDC(saved);
  info_->m_bContinuePrinting = TRUE;
  return exists;
}

void CPreviewView::UpdateButtons() {
  auto enable = [this](UINT id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), on); };
  enable(AFX_ID_PREVIEW_NEXT, PageExists(page_ + GetNumPages()));
  enable(AFX_ID_PREVIEW_PREV, page_ > info_->GetMinPage());
  enable(AFX_ID_PREVIEW_ZOOMIN, zoom_ < kMaxZoom);
  enable(AFX_ID_PREVIEW_ZOOMOUT, zoom_ > 0);
  enable(AFX_ID_PREVIEW_NUMPAGE, zoom_ == 0);
  ::SetDlgItemText(m_hWnd, static_cast<int>(AFX_ID_PREVIEW_NUMPAGE),
                   info_->m_nNumPreviewPages >= 2 ? "&One Page" : "&Two Page");
}

void CPreviewView::NextPage() {
  // The page tested is the one after those shown, yet the step is a single page. With pages 1 and
  // 2 shown, page 3 must exist, and the view then moves to 2 and 3.
  if (!PageExists(page_ + GetNumPages())) return;
  ++page_;
  Layout();
}

void CPreviewView::PrevPage() {
  if (page_ <= info_->GetMinPage()) return;
  --page_;
  Layout();
}

void CPreviewView::SetZoom(int zoom) {
  // Clamping here lets the commands pass zoom_ + 1 or zoom_ - 1 unchecked. The scroll restarts at
  // the corner, since old positions belong to another page size.
  zoom_ = std::clamp(zoom, 0, kMaxZoom);
  scroll_x_ = scroll_y_ = 0;
  Layout();
}

void CPreviewView::SetNumPages(UINT pages) {
  info_->m_nNumPreviewPages = std::clamp(pages, 1u, 2u);
  Layout();
}

void CPreviewView::Close() {
  // Copied to locals because DestroyWindow deletes this object; no member may be used after it.
  const HWND view = view_hwnd_;
  const bool alive = ViewAlive();
  EndJob();
  RestoreFrameChildren();
  DestroyWindow();  // deletes this
  if (alive && ::IsWindow(view)) ::SetFocus(view);
}

void CPreviewView::Print() {
  const HWND view = view_hwnd_;
  const bool alive = ViewAlive();
  // The object is gone after this call, so the print command is sent from the locals. By then the
  // preview job has ended and the view can start a real one.
  Close();
  if (alive && ::IsWindow(view)) ::SendMessage(view, WM_COMMAND, ID_FILE_PRINT, 0);
}

void CPreviewView::Scroll(int bar, UINT code, int pos) {
  int lo = 0, hi = 0;
  ::GetScrollRange(m_hWnd, bar, &lo, &hi);
  int& at = bar == SB_HORZ ? scroll_x_ : scroll_y_;
  const CRect area = Area();
  const int page = bar == SB_HORZ ? area.Width() : area.Height();
  switch (code) {
    case SB_LINEUP: at -= 16; break;
    case SB_LINEDOWN: at += 16; break;
    case SB_PAGEUP: at -= page; break;
    case SB_PAGEDOWN: at += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: at = pos; break;
    case SB_TOP: at = lo; break;
    case SB_BOTTOM: at = hi; break;
    // Other codes, such as the end of a scroll, move nothing and need no repaint.
    default: return;
  }
  at = std::clamp(at, lo, hi);
  ::SetScrollPos(m_hWnd, bar, at, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

std::shared_ptr<win::Recording> CPreviewView::RecordPage(UINT page) {
  if (!ViewAlive()) return nullptr;
  if (page < info_->GetMinPage() || page > info_->GetMaxPage()) return nullptr;
  auto recording = std::make_shared<win::Recording>();
  win::Host& real = win::CurrentHost();
  PreviewJobHost recorder(real, recording);
  DOCINFO doc;
  doc.cbSize = static_cast<int>(sizeof doc);
  doc.lpszDocName = "Print Preview";
  win::SetHost(&recorder);
  const int job = dc_->StartDoc(&doc);
  // The real host is put back before the result is looked at, so a failed start restores it too.
  // recorder is a local and must not remain the current host after the return.
  win::SetHost(&real);
  if (job <= 0) return nullptr;
  info_->m_nCurPage = page;
  info_->m_bContinuePrinting = TRUE;
  view_->OnPrepareDC(dc_.get(), info_.get());
  // The view may find out only here that the page is past its last one. The job has started by
  // then, so it is aborted; the flag is set again for later pages.
  if (!info_->m_bContinuePrinting) {
    info_->m_bContinuePrinting = TRUE;
    dc_->AbortDoc();
    return nullptr;
  }
  // The rectangle is set in device pixels and then converted, which must follow OnPrepareDC
  // because that is where the view chooses its mapping.
  info_->m_rectDraw.SetRect(0, 0, dc_->GetDeviceCaps(HORZRES), dc_->GetDeviceCaps(VERTRES));
  dc_->DPtoLP(&info_->m_rectDraw);
  if (dc_->StartPage() <= 0) {
    dc_->AbortDoc();
    return nullptr;
  }
  view_->OnPrint(dc_.get(), info_.get());
  dc_->EndPage();
  dc_->EndDoc();
  return recording;
}

void CPreviewView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const CRect area = Area();
  FillSolid(dc, RECT{0, 0, client.right, area.top}, GetSysColor(COLOR_BTNFACE));
  FillSolid(dc, area, kBackground);
  for (int slot = 0; slot < static_cast<int>(GetNumPages()); ++slot) {
    const CRect where = PageRect(slot);
    std::shared_ptr<win::Recording> recording = RecordPage(page_ + static_cast<UINT>(slot));
    // A page that does not exist gets no paper, just the background, as in the second slot beside
    // a last page.
    if (!recording) continue;
    const int saved = SaveDC(dc);
    // Keeps a zoomed page that is scrolled up from being drawn over the button row.
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    FillSolid(dc, RECT{where.left + 3, where.top + 3, where.right + 3, where.bottom + 3}, kShadow);
    FillSolid(dc, where, RGB(255, 255, 255));
    const PageScale scale{where, paper_.cx, paper_.cy, offset_};
    for (const win::Call& call : recording->calls) DrawCall(dc, call, scale);
    RestoreDC(dc, saved);
  }
  ::EndPaint(m_hWnd, &ps);
}

LRESULT CPreviewView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only flicker.
      return 1;
    case WM_SIZE:
      if (created_) Layout();
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // Print and Close delete this object, so their cases return at once without touching a
        // member.
        case AFX_ID_PREVIEW_PRINT: Print(); return 0;
        case AFX_ID_PREVIEW_NEXT: NextPage(); return 0;
        case AFX_ID_PREVIEW_PREV: PrevPage(); return 0;
        case AFX_ID_PREVIEW_NUMPAGE: SetNumPages(info_->m_nNumPreviewPages >= 2 ? 1 : 2); return 0;
        case AFX_ID_PREVIEW_ZOOMIN: SetZoom(zoom_ + 1); return 0;
        case AFX_ID_PREVIEW_ZOOMOUT: SetZoom(zoom_ - 1); return 0;
        case AFX_ID_PREVIEW_CLOSE: Close(); return 0;
      }
      break;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        Close();
        return 0;
      }
      if (wParam == VK_NEXT) {
        NextPage();
        return 0;
      }
      if (wParam == VK_PRIOR) {
        PrevPage();
        return 0;
      }
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The thumb position is read as a signed 16-bit value, and Scroll clamps it to the bar's
      // range.
      Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, static_cast<UINT>(wParam),
             static_cast<std::int16_t>(LOWORD(lParam)));
      return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
