// The drawing calls: lines and the current position, polylines, polygons,
// rectangles, ellipses, arcs, pies, chords, pixels, fills, frames and PatBlt
// (gdi.h). Each converts its logical coordinates to device pixels and hands
// the shape to the DC's surface with the selected pen and brush.
#include "platform/win/gdiobj.h"

using win::gdi::Dc;

namespace {

// Gives null both for a handle that names no DC and for a DC that is not ready to draw on, so the
// shape calls need a single test. The calls that just read or move the current position use GetDc
// directly instead.
Dc* Drawable(HDC hdc) {
  Dc* dc = win::gdi::GetDc(hdc);
  return dc && dc->Ready() ? dc : nullptr;
}

// The count must not be negative, since the cast would turn it into a huge reserve. Polyline and
// Polygon refuse counts below 2 and null points before they get here.
std::vector<POINT> ToDevice(const Dc& dc, const POINT* points, int count) {
  std::vector<POINT> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(dc.ToDevice(points[i]));
  return out;
}

win::SurfaceBrush Brush(const Dc& dc) { return win::gdi::BrushOf(dc, dc.s.brush); }

BOOL Curve(HDC hdc, win::ArcKind kind, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  Dc* dc = Drawable(hdc);
  if (!dc) return FALSE;
  win::SurfaceBrush brush = Brush(*dc);
  // An arc is an open curve with no inside, so the selected brush must not take part; pies and
  // chords keep it.
  if (kind == win::ArcKind::kArc) brush.style = BS_NULL;
  dc->surface->Arc(dc->Context(), kind, dc->ToDevice(RECT{left, top, right, bottom}), dc->ToDevice(POINT{x1, y1}),
                   dc->ToDevice(POINT{x2, y2}), win::gdi::PenOf(*dc), brush);
  return TRUE;
}

// Takes a rectangle already in device pixels. An empty one draws nothing and is not reported, so
// FillRect and PatBlt still answer success for it.
void Fill(Dc& dc, const RECT& device, HBRUSH brush, DWORD rop) {
  if (win::gdi::Empty(device)) return;
  dc.surface->FillRect(dc.Context(), device, win::gdi::BrushOf(dc, win::ToObj(brush)), rop);
}

// Four fills one device pixel wide along the inside of the rectangle.
void Frame(Dc& dc, const RECT& r, HBRUSH brush, DWORD rop) {
  // The sides leave out the top and bottom rows, so no pixel is filled twice; with DSTINVERT a
  // second pass would undo the first. A rectangle 0,0,4,3 gives rows 0 and 2 in full width, then
  // one pixel at each end of row 1. The size tests keep a frame one pixel high or wide from
  // covering the same strip twice.
  if (win::gdi::Empty(r)) return;
  Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, brush, rop);
  if (r.bottom - r.top > 1) Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush, rop);
  if (r.bottom - r.top > 2) {
    Fill(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush, rop);
    if (r.right - r.left > 1) Fill(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush, rop);
  }
}

}  // namespace

// Packs the old position as two 16-bit halves, x in the low word. A result of 0 can mean failure
// or an old position of 0,0; MoveToEx tells them apart.
DWORD MoveTo(HDC hdc, int x, int y) {
  POINT old{};
  return MoveToEx(hdc, x, y, &old) ? MAKELONG(LOWORD(old.x), LOWORD(old.y)) : 0;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  Dc* dc = win::gdi::GetDc(hdc);
  if (!dc) return FALSE;
  // The position is kept in logical units and converted when LineTo draws, so it follows the
  // mapping in force at that time.
  if (old) *old = dc->s.pos;
  dc->s.pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  Dc* dc = win::gdi::GetDc(hdc);
  if (!dc) return FALSE;
  const POINT from = dc->s.pos;
  // The position moves before the readiness test, so a DC that cannot draw still ends up at x,y
  // although the call answers FALSE. The old position has to be saved first as the start of the
  // line.
  dc->s.pos = POINT{x, y};
  if (!dc->Ready()) return FALSE;
  const POINT line[2] = {dc->ToDevice(from), dc->ToDevice(POINT{x, y})};
  dc->surface->Polyline(dc->Context(), line, win::gdi::PenOf(*dc));
  return TRUE;
}

DWORD GetCurrentPosition(HDC hdc) {
  POINT p{};
  return GetCurrentPositionEx(hdc, &p) ? MAKELONG(LOWORD(p.x), LOWORD(p.y)) : 0;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* out) {
  const Dc* dc = win::gdi::GetDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.pos;
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  Dc* dc = Drawable(hdc);
  // One point makes no line. The current position is neither used nor moved here.
  if (!dc || !points || count < 2) return FALSE;
  const std::vector<POINT> pts = ToDevice(*dc, points, count);
  dc->surface->Polyline(dc->Context(), pts, win::gdi::PenOf(*dc));
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  Dc* dc = Drawable(hdc);
  if (!dc || !points || count < 2) return FALSE;
  const std::vector<POINT> pts = ToDevice(*dc, points, count);
  dc->surface->Polygon(dc->Context(), pts, win::gdi::PenOf(*dc), Brush(*dc));
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return RoundRect(hdc, left, top, right, bottom, 0, 0);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  Dc* dc = Drawable(hdc);
  if (!dc) return FALSE;
  // The corner size is converted as two lengths, not as a point; Rectangle passes 0,0 for square
  // corners.
  const SIZE corner{dc->WidthToDevice(width), dc->HeightToDevice(height)};
  dc->surface->Rectangle(dc->Context(), dc->ToDevice(RECT{left, top, right, bottom}), corner, win::gdi::PenOf(*dc),
                         Brush(*dc));
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = Drawable(hdc);
  if (!dc) return FALSE;
  dc->surface->Ellipse(dc->Context(), dc->ToDevice(RECT{left, top, right, bottom}), win::gdi::PenOf(*dc), Brush(*dc));
  return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return Curve(hdc, win::ArcKind::kArc, left, top, right, bottom, x1, y1, x2, y2);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return Curve(hdc, win::ArcKind::kPie, left, top, right, bottom, x1, y1, x2, y2);
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  return Curve(hdc, win::ArcKind::kChord, left, top, right, bottom, x1, y1, x2, y2);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  Dc* dc = Drawable(hdc);
  if (!dc) return CLR_INVALID;
  const POINT p = dc->ToDevice(POINT{x, y});
  const RECT clip = dc->EffectiveClip();
  // The clip is in device pixels, with left and top inside and right and bottom outside. A clip of
  // 0 to 10 accepts x = 9 and refuses x = 10.
  if (p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom) return CLR_INVALID;
  dc->surface->SetPixel(dc->Context(), p, color & 0xFFFFFF);
  // Dropping the high byte keeps a successful result apart from CLR_INVALID, which has all bits
  // set.
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  Dc* dc = win::gdi::GetDc(hdc);
  // Reading asks for a surface but not for a DC that is ready to draw.
  if (!dc || !dc->surface) return CLR_INVALID;
  const POINT p = dc->ToDevice(POINT{x, y});
  const RECT clip = dc->EffectiveClip();
  if (p.x < clip.left || p.x >= clip.right || p.y < clip.top || p.y >= clip.bottom) return CLR_INVALID;
  COLORREF c = CLR_INVALID;
  // This surface call gets no DC context, so the DC's origin is added by hand to reach the
  // surface's own coordinates.
  return dc->surface->GetPixel(POINT{p.x + dc->origin.x, p.y + dc->origin.y}, &c) ? c : CLR_INVALID;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = Drawable(hdc);
  // The handle must name a brush; a pen or font handle fails here with 0.
  if (!dc || !rect || !win::gdi::Get(win::ToObj(brush), win::gdi::Kind::kBrush)) return 0;
  Fill(*dc, dc->ToDevice(*rect), brush, PATCOPY);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  Dc* dc = Drawable(hdc);
  if (!dc || !rect || !win::gdi::Get(win::ToObj(brush), win::gdi::Kind::kBrush)) return 0;
  Frame(*dc, dc->ToDevice(*rect), brush, PATCOPY);
  return 1;
}

void InvertRect(HDC hdc, const RECT* rect) {
  Dc* dc = Drawable(hdc);
  if (!dc || !rect) return;
  // DSTINVERT works on the destination alone, so an empty brush handle will do. Inverting the same
  // rectangle again restores it.
  Fill(*dc, dc->ToDevice(*rect), HBRUSH{}, DSTINVERT);
}

void DrawFocusRect(HDC hdc, const RECT* rect) {
  Dc* dc = Drawable(hdc);
  if (!dc || !rect) return;
  // Drawn by inverting, so that drawing it again takes it away.
  Frame(*dc, dc->ToDevice(*rect), HBRUSH{}, DSTINVERT);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  Dc* dc = Drawable(hdc);
  if (!dc) return FALSE;
  // The far corner is computed in logical units and then converted with the near one, so the size
  // follows the DC's mapping too.
  Fill(*dc, dc->ToDevice(RECT{x, y, x + width, y + height}), win::FromObj<HBRUSH>(dc->s.brush), rop);
  return TRUE;
}
