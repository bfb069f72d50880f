// The recording surface, the recordings of windows and of the screen, the
// host's default window surface (surface.h).
#include "platform/win/surface.h"

#include <map>

#include "platform/win/host.h"

namespace win {

// ---- Recording ----------------------------------------------------------------

void Recording::Add(Call call) {
  // When full, the oldest call makes way for the new one. Pointers from OfKind to that dropped
  // call are then dangling, while those to the calls still held stay valid.
  if (calls.size() >= kMaxCalls) calls.pop_front();
  calls.push_back(std::move(call));
}

// The pointers lead into calls itself, so they must not be used after Clear() or after the
// recording is gone.
std::vector<const Call*> Recording::OfKind(CallKind kind) const {
  std::vector<const Call*> out;
  for (const Call& c : calls) {
    if (c.kind == kind) out.push_back(&c);
  }
  return out;
}

std::vector<std::string> Recording::Texts() const {
  std::vector<std::string> out;
  for (const Call& c : calls) {
    if (c.kind == CallKind::kText) out.push_back(c.text);
  }
  return out;
}

// Splits the list at the page marks and copies what lies between them. Begin, text, end, fill,
// begin, text gives two pages of one call each: the fill lies outside a page and is left out, and
// the last page counts although it was never ended. Calls whose kBeginPage has already been
// dropped from a full recording are left out too.
std::vector<std::vector<Call>> Recording::Pages() const {
  std::vector<std::vector<Call>> pages;
  bool in_page = false;
  for (const Call& c : calls) {
    if (c.kind == CallKind::kBeginPage) {
      pages.emplace_back();
      in_page = true;
    } else if (c.kind == CallKind::kEndPage) {
      in_page = false;
    } else if (in_page) {
      pages.back().push_back(c);
    }
  }
  return pages;
}

// ---- RecordingSurface -------------------------------------------------------

namespace {

// Fields a kind has no use for keep the defaults of Call; the drawing state is copied, so later
// changes to the DC do not alter the record.
Call Make(CallKind kind, const DrawContext& dc) {
  Call c;
  c.kind = kind;
  c.dc = dc;
  return c;
}

}  // namespace

void RecordingSurface::FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) {
  Call c = Make(CallKind::kFillRect, dc);
  c.rect = rect;
  c.brush = brush;
  c.color = brush.color;
  c.rop = rop;
  into_->Add(std::move(c));
}

void RecordingSurface::Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) {
  Call c = Make(CallKind::kPolyline, dc);
  // The span only views the caller's points, so they are copied to outlive this call.
  c.points.assign(points.begin(), points.end());
  c.pen = pen;
  c.color = pen.color;
  into_->Add(std::move(c));
}

void RecordingSurface::Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
                               const SurfaceBrush& brush) {
  Call c = Make(CallKind::kPolygon, dc);
  c.points.assign(points.begin(), points.end());
  c.pen = pen;
  c.brush = brush;
  // The fill colour stands for the whole shape; the outline's colour is found in pen.
  c.color = brush.color;
  into_->Add(std::move(c));
}

void RecordingSurface::Rectangle(const DrawContext& dc, const RECT& rect, SIZE corner, const SurfacePen& pen,
                                 const SurfaceBrush& brush) {
  Call c = Make(CallKind::kRectangle, dc);
  c.rect = rect;
  c.corner = corner;
  c.pen = pen;
  c.brush = brush;
  c.color = brush.color;
  into_->Add(std::move(c));
}

void RecordingSurface::Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen,
                               const SurfaceBrush& brush) {
  Call c = Make(CallKind::kEllipse, dc);
  c.rect = rect;
  c.pen = pen;
  c.brush = brush;
  c.color = brush.color;
  into_->Add(std::move(c));
}

void RecordingSurface::Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end,
                           const SurfacePen& pen, const SurfaceBrush& brush) {
  const CallKind k = kind == ArcKind::kArc ? CallKind::kArc : kind == ArcKind::kPie ? CallKind::kPie : CallKind::kChord;
  Call c = Make(k, dc);
  c.rect = rect;
  c.points = {start, end};
  c.pen = pen;
  c.brush = brush;
  // An open arc has no interior, so its pen gives the colour; pies and chords take the brush's.
  c.color = kind == ArcKind::kArc ? pen.color : brush.color;
  into_->Add(std::move(c));
}

void RecordingSurface::SetPixel(const DrawContext& dc, POINT at, COLORREF color) {
  Call c = Make(CallKind::kPixel, dc);
  c.points = {at};
  c.color = color;
  into_->Add(std::move(c));
}

// Works out the text's box from the run, as the caller gives only a baseline and advances. With
// the baseline at (10, 50), advances 6, 0, 7, ascent 12 and descent 3, the width is 13 and the box
// is (10, 38, 23, 53). The 0 belongs to a later byte of a multi-byte character and adds nothing.
void RecordingSurface::Text(const DrawContext& dc, const TextRun& run) {
  Call c = Make(CallKind::kText, dc);
  c.points = {run.baseline};
  c.text.assign(run.text);
  c.advances.assign(run.advances.begin(), run.advances.end());
  int width = 0;
  for (int a : run.advances) width += a;
  // Without a font the box has no height, and the face and size fields below stay at their
  // defaults.
  const int ascent = run.font ? run.font->ascent : 0;
  const int descent = run.font ? run.font->descent : 0;
  c.rect = RECT{run.baseline.x, run.baseline.y - ascent, run.baseline.x + width, run.baseline.y + descent};
  c.color = run.color;
  if (run.font) {
    c.face = run.font->family;
    c.font_size = run.font->pixel_size;
    c.font_weight = run.font->weight;
    c.font_italic = run.font->italic;
  }
  into_->Add(std::move(c));
}

void RecordingSurface::Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect,
                            DWORD rop, const SurfaceBrush& brush) {
  Call c = Make(CallKind::kBlit, dc);
  c.rect = dest;
  c.src_rect = src_rect;
  // Only the bitmap's size is kept, not its pixels, so a recording cannot show what was copied.
  c.src_width = src.width;
  c.src_height = src.height;
  c.rop = rop;
  c.brush = brush;
  into_->Add(std::move(c));
}

// Page marks come with no DC, so they carry a default DrawContext.
void RecordingSurface::BeginPage() { into_->Add(Make(CallKind::kBeginPage, DrawContext{})); }
void RecordingSurface::EndPage() { into_->Add(Make(CallKind::kEndPage, DrawContext{})); }
void RecordingSurface::EndDocument(bool aborted) {
  Call c = Make(CallKind::kEndDocument, DrawContext{});
  c.aborted = aborted;
  into_->Add(std::move(c));
}

// ---- RecordingTee ---------------------------------------------------------------

void RecordingTee::FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) {
  // Each drawing call of the tee is recorded first and then passed unchanged to the painter. A
  // null painter is allowed and leaves just the recording.
  rec_.FillRect(dc, rect, brush, rop);
  if (painter_) painter_->FillRect(dc, rect, brush, rop);
}
void RecordingTee::Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) {
  rec_.Polyline(dc, points, pen);
  if (painter_) painter_->Polyline(dc, points, pen);
}
void RecordingTee::Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
                           const SurfaceBrush& brush) {
  rec_.Polygon(dc, points, pen, brush);
  if (painter_) painter_->Polygon(dc, points, pen, brush);
}
void RecordingTee::Rectangle(const DrawContext& dc, const RECT& rect, SIZE corner, const SurfacePen& pen,
                             const SurfaceBrush& brush) {
  rec_.Rectangle(dc, rect, corner, pen, brush);
  if (painter_) painter_->Rectangle(dc, rect, corner, pen, brush);
}
void RecordingTee::Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen, const SurfaceBrush& brush) {
  rec_.Ellipse(dc, rect, pen, brush);
  if (painter_) painter_->Ellipse(dc, rect, pen, brush);
}
void RecordingTee::Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end,
                       const SurfacePen& pen, const SurfaceBrush& brush) {
  rec_.Arc(dc, kind, rect, start, end, pen, brush);
  if (painter_) painter_->Arc(dc, kind, rect, start, end, pen, brush);
}
void RecordingTee::SetPixel(const DrawContext& dc, POINT at, COLORREF color) {
  rec_.SetPixel(dc, at, color);
  if (painter_) painter_->SetPixel(dc, at, color);
}
void RecordingTee::Text(const DrawContext& dc, const TextRun& run) {
  rec_.Text(dc, run);
  if (painter_) painter_->Text(dc, run);
}
void RecordingTee::Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect,
                        DWORD rop, const SurfaceBrush& brush) {
  rec_.Blit(dc, dest, src, src_rect, rop, brush);
  if (painter_) painter_->Blit(dc, dest, src, src_rect, rop, brush);
}

// ---- The recordings of windows and of the screen ---------------------------

namespace {

// Keyed by the raw handle value, so a window that gets a used value again continues the old
// recording until ForgetWindowRecordings empties the map.
std::map<WORD, std::shared_ptr<Recording>>& WindowRecordings() {
  static std::map<WORD, std::shared_ptr<Recording>> m;
  return m;
}

std::shared_ptr<Recording> WindowRecordingPtr(HWND hwnd) {
  // A reference into the map: operator[] adds an empty entry for a new handle, and the assignment
  // below fills it in place.
  auto& slot = WindowRecordings()[hwnd.raw()];
  if (!slot) slot = std::make_shared<Recording>();
  return slot;
}

}  // namespace

// The map or an open surface keeps the recording alive, not this reference; after
// ForgetWindowRecordings it may dangle, so fetch it again.
Recording& WindowRecording(HWND hwnd) { return *WindowRecordingPtr(hwnd); }

void ForgetWindowRecordings() {
  // Surfaces still open keep their own reference; new DCs start afresh.
  WindowRecordings().clear();
}

// The screen is the entry of the null handle, so it is forgotten together with the windows.
Recording& ScreenRecording() { return WindowRecording(HWND{}); }

// Each call makes a new surface, but surfaces for the same window share one recording, so
// successive paints add to a single list. One opened before ForgetWindowRecordings goes on writing
// to the old recording, which WindowRecording no longer returns.
std::unique_ptr<Surface> Host::SurfaceForWindow(HWND hwnd) {
  return std::make_unique<RecordingSurface>(WindowRecordingPtr(hwnd));
}

}  // namespace win
