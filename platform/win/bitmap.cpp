// Bitmaps and memory DCs: CreateBitmap, CreateCompatibleBitmap,
// CreateCompatibleDC, BitBlt, StretchBlt, and the default bitmap surface
// (gdi.h, host.h).
//
// A bitmap keeps its pixels in memory (BitmapBits, 32 bits a pixel). A
// memory DC draws on the surface the host gives for its bitmap; the default
// one is a small software painter: fills, lines, rectangles, polygons,
// ellipses, arcs, pies and chords with pens of any width (styled pens one
// pixel wide), hatched brushes, the binary and ternary raster operations and
// blits, and text glyph by glyph from the font engine. Whatever the host
// paints with, every call is also recorded (win::BitmapRecording), for tests
// to read back.
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/win/font.h"
#include "platform/win/gdiobj.h"
#include "platform/win/host.h"

namespace win::gdi {

namespace {

// Paints on bitmaps held in memory and makes the bitmaps and memory DCs that use them.
// CreateCompatibleDC attaches the DC's bitmap, which puts a recording tee in front of the surface
// the host supplies, by default a RasterSurface. Drawing calls come in device coordinates; the
// surface shifts them by the DC's origin, clips them to the bitmap and combines pixels by raster
// operation. BitBlt and StretchBlt share one Blit, which fills when the operation needs no source
// and otherwise reads the source bitmap's pixels directly.
constexpr long long kMaxPixels = 32LL * 1024 * 1024;

// COLORREF has red in the low byte, a pixel has blue there, and the top byte is kept at 0xFF. For
// one bit a pixel the weighted brightness decides between black and white: pure green gives 255 *
// 59 / 100 = 150 and turns white, pure red gives 76 and turns black.
std::uint32_t ToPixel(COLORREF c, int bits_pixel) {
  const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  if (bits_pixel == 1) return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

COLORREF ToColor(std::uint32_t p) { return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p)); }

// A ternary raster operation on three pixels: bit n of the operation's
// index is the result for pattern, source, destination bits (P S D) = n.
std::uint32_t Rop3(DWORD rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  // SRCCOPY has index 0xCC, bits 2, 3, 6 and 7: just the cases where the source bit is 1, so the
  // result is the source.
  const unsigned index = (rop >> 16) & 0xFF;
  std::uint32_t out = 0;
  for (unsigned n = 0; n < 8; ++n) {
    if (!((index >> n) & 1)) continue;
    // Each set index bit adds the positions where P, S and D have exactly that combination, so all
    // 32 bits are worked out at once.
    out |= ((n & 4) ? p : ~p) & ((n & 2) ? s : ~s) & ((n & 1) ? d : ~d);
  }
  // An inverting operation would clear the top byte too, so it is set again whatever the result.
  return 0xFF000000u | (out & 0xFFFFFF);
}

// A binary one (SetROP2): bit n of (rop2 - 1) for pen, destination = n.
std::uint32_t Rop2(int rop2, std::uint32_t p, std::uint32_t d) {
  // R2_COPYPEN is 13, so the table is 12, bits 2 and 3: the pen bit is 1 in both and the result is
  // the pen.
  const unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
  std::uint32_t out = 0;
  for (unsigned n = 0; n < 4; ++n) {
    if (!((table >> n) & 1)) continue;
    out |= ((n & 2) ? p : ~p) & ((n & 1) ? d : ~d);
  }
  return 0xFF000000u | (out & 0xFFFFFF);
}

bool UsesPattern(DWORD rop) {
  const unsigned i = (rop >> 16) & 0xFF;
  // The pattern is bit 2 of n, so the operation ignores it when the index's two halves are equal.
  // SRCCOPY, 0xCC, has equal halves; PATCOPY, 0xF0, has not.
  return (((i >> 4) ^ i) & 0x0F) != 0;
}

bool UsesSource(DWORD rop) {
  const unsigned i = (rop >> 16) & 0xFF;
  // Source is bit 1 of n, so entries two apart are compared. The mask 0x33 keeps the entries with
  // a source bit of 0, each against its partner with 1. PATCOPY gives 0x3C ^ 0xF0 = 0xCC, which
  // the mask clears: no source needed.
  return (((i >> 2) ^ i) & 0x33) != 0;
}

bool HatchBit(int hatch, int x, int y) {
  // The mask also brings negative offsets into 0..7, so the 8 by 8 pattern continues unbroken left
  // of and above the brush origin.
  const int a = x & 7, b = y & 7;
  switch (hatch) {
    case HS_HORIZONTAL: return b == 0;
    case HS_VERTICAL: return a == 0;
    case HS_FDIAGONAL: return ((a - b) & 7) == 0;
    case HS_BDIAGONAL: return ((a + b) & 7) == 7;
    case HS_CROSS: return a == 0 || b == 0;
    case HS_DIAGCROSS: return ((a - b) & 7) == 0 || ((a + b) & 7) == 7;
  }
  return false;
}

double Angle(double x, double y, double cx, double cy) {
  const double a = std::atan2(-(y - cy), x - cx);  // counterclockwise as seen, y down
  // atan2 answers -pi to pi; the lower half turn is moved up so that angles run from 0 to 2 pi.
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

// The counterclockwise way from one angle to the other, at least 0 and less than a full turn. From
// 350 to 10 degrees it is 20, not -340. Equal angles give 0, which Shape takes as a whole turn.
double Sweep(double from, double to) {
  double d = to - from;
  while (d < 0) d += 2 * std::numbers::pi;
  while (d >= 2 * std::numbers::pi) d -= 2 * std::numbers::pi;
  return d;
}

class RasterSurface final : public Surface {
 public:
  // Only a reference is kept: the bits must outlive the surface.
  explicit RasterSurface(BitmapBits& bits) : bits_(bits) {}

  void FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) override {
    const RECT r = Visible(dc, rect);
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        std::uint32_t pattern = 0;
        // A brush that leaves the pixel alone skips it whole, but only if the operation reads the
        // pattern; a DSTINVERT fill works with a null brush too.
        if (UsesPattern(rop) && !Pattern(dc, brush, x, y, &pattern)) continue;
        std::uint32_t& d = At(x, y);
        d = Mono(Rop3(rop, pattern, 0, d));
      }
    }
  }

  void Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) override {
    const RECT vis = Visible(dc, Everything());
    // One phase runs through all segments, so dashes go on round a corner and do not start afresh
    // at each point.
    int phase = 0;
    for (std::size_t i = 1; i < points.size(); ++i) Line(dc, vis, points[i - 1], points[i], pen, &phase);
  }

  void Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
               const SurfaceBrush& brush) override {
    if (points.size() < 2) return;
    const RECT vis = Visible(dc, Everything());
    // The fill comes first so that the outline lies over it.
    FillPolygon(dc, vis, points, brush);
    int phase = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The modulo closes the figure from the last point to the first. Line leaves out its end
      // point, but the next edge starts there, so no corner is missed.
      Line(dc, vis, points[i], points[(i + 1) % points.size()], pen, &phase);
    }
  }

  // Rounded corners are drawn square.
  void Rectangle(const DrawContext& dc, const RECT& rect, SIZE /*corner*/, const SurfacePen& pen,
                 const SurfaceBrush& brush) override {
    const RECT vis = Visible(dc, rect);
    const int w = pen.style == PS_NULL ? 0 : pen.width;
    for (LONG y = vis.top; y < vis.bottom; ++y) {
      for (LONG x = vis.left; x < vis.right; ++x) {
        const bool edge = x < rect.left + w || x >= rect.right - w || y < rect.top + w || y >= rect.bottom - w;
        edge ? PenPixel(dc, pen, x, y) : BrushPixel(dc, brush, x, y);
      }
    }
  }

  void Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen, const SurfaceBrush& brush) override {
    // Without start and end points a chord is the whole ellipse, with no straight edge.
    Shape(dc, ArcKind::kChord, rect, nullptr, nullptr, pen, brush);
  }

  void Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end, const SurfacePen& pen,
           const SurfaceBrush& brush) override {
    Shape(dc, kind, rect, &start, &end, pen, brush);
  }

  // Sets the colour as it is, ignoring the DC's binary raster operation, and does nothing outside
  // the clip.
  void SetPixel(const DrawContext& dc, POINT at, COLORREF color) override {
    const LONG x = at.x + dc.origin.x, y = at.y + dc.origin.y;
    if (Inside(Visible(dc, Everything()), x, y)) At(x, y) = ToPixel(color, bits_.bits_pixel);
  }

  // Each glyph one bit a pixel in the text colour (raster operations do not
  // apply to text); a synthetic bold face draws it twice, a pixel apart.
  void Text(const DrawContext& dc, const TextRun& run) override {
    if (!run.font) return;
    const RECT vis = Visible(dc, Everything());
    const std::uint32_t ink = ToPixel(run.color, bits_.bits_pixel);
    ForEachGlyph(run, [&](char32_t c, int pen_x) {
      font::Glyph g;
      // A character without a glyph is passed over; ForEachGlyph supplies each position, so the
      // rest of the run does not move.
      if (!font::RenderGlyph(*run.font, c, &g)) return;
      for (int pass = 0; pass < (run.font->synthetic_bold ? 2 : 1); ++pass) {
        // g.top counts rows up from the baseline, so it is subtracted; g.left shifts the glyph
        // from the pen position.
        const LONG x0 = pen_x + g.left + pass + dc.origin.x, y0 = run.baseline.y - g.top + dc.origin.y;
        for (int y = 0; y < g.rows; ++y) {
          for (int x = 0; x < g.width; ++x) {
            if (!g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                            static_cast<std::size_t>(x)])
              continue;
            if (Inside(vis, x0 + x, y0 + y)) At(x0 + x, y0 + y) = ink;
          }
        }
      }
    });
  }

  void Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect, DWORD rop,
            const SurfaceBrush& brush) override {
    const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const LONG sw = src_rect.right - src_rect.left, sh = src_rect.bottom - src_rect.top;
    // Empty or mirrored rectangles draw nothing, which also keeps the divisions below from a zero
    // divisor.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // A copy, so that a blit within one bitmap reads what was there before.
    const std::vector<std::uint32_t> pixels = src.pixels;
    // Clipping limits the loops only. The source position is still counted from the unclipped
    // destination corner, so a partly hidden blit does not slide or change scale.
    const RECT vis = Visible(dc, dest);
    for (LONG y = vis.top; y < vis.bottom; ++y) {
      // Takes the nearest lower source row, without blending. Two rows stretched to four give 0,
      // 0, 1, 1; four shrunk to two give 0 and 2.
      const LONG sy = src_rect.top + (y - dc.origin.y - dest.top) * sh / dh;
      for (LONG x = vis.left; x < vis.right; ++x) {
        const LONG sx = src_rect.left + (x - dc.origin.x - dest.left) * sw / dw;
        // Where the source rectangle reaches outside its bitmap, the destination keeps its pixels.
        if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) continue;
        std::uint32_t pattern = 0;
        if (UsesPattern(rop) && !Pattern(dc, brush, x, y, &pattern)) continue;
        const std::uint32_t s = pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width) +
                                       static_cast<std::size_t>(sx)];
        std::uint32_t& d = At(x, y);
        d = Mono(Rop3(rop, pattern, s, d));
      }
    }
  }

  // The point is in bitmap coordinates: no DrawContext comes in, so neither origin nor clip
  // applies.
  bool GetPixel(POINT at, COLORREF* out) override {
    if (!Inside(Everything(), at.x, at.y)) return false;
    if (out) *out = ToColor(At(at.x, at.y));
    return true;
  }

 private:
  RECT Everything() const { return RECT{0, 0, bits_.width, bits_.height}; }
  // Left and top belong to the rectangle, right and bottom do not, as in the loops over visible
  // pixels.
  static bool Inside(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

  // The pixels of a device rectangle that may be drawn, in bitmap coordinates.
  RECT Visible(const DrawContext& dc, const RECT& device) const {
    RECT r{device.left + dc.origin.x, device.top + dc.origin.y, device.right + dc.origin.x,
           device.bottom + dc.origin.y};
    // Cutting to the bitmap is what lets the drawing loops use At, which checks nothing.
    r = Intersect(r, Everything());
    if (dc.clipped) {
      // The clip is in device coordinates as well and needs the same shift before it is
      // intersected.
      r = Intersect(r, RECT{dc.clip.left + dc.origin.x, dc.clip.top + dc.origin.y, dc.clip.right + dc.origin.x,
                            dc.clip.bottom + dc.origin.y});
    }
    return r;
  }

  // Rows follow one another without padding, top row first. The caller must have checked that the
  // point lies in the bitmap.
  std::uint32_t& At(LONG x, LONG y) {
    return bits_.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bits_.width) +
                        static_cast<std::size_t>(x)];
  }
  // A raster operation can mix colours into a one-bit bitmap, for instance from a colour source,
  // so its result is brought back to black or white before it is stored.
  std::uint32_t Mono(std::uint32_t p) const { return bits_.bits_pixel == 1 ? ToPixel(ToColor(p), 1) : p; }

  // The brush's pixel at (x, y); false where it leaves the pixel alone.
  bool Pattern(const DrawContext& dc, const SurfaceBrush& brush, LONG x, LONG y, std::uint32_t* out) const {
    switch (brush.style) {
      case BS_SOLID: *out = ToPixel(brush.color, bits_.bits_pixel); return true;
      case BS_HATCHED:
        if (HatchBit(brush.hatch, static_cast<int>(x - dc.brush_origin.x), static_cast<int>(y - dc.brush_origin.y))) {
          *out = ToPixel(brush.color, bits_.bits_pixel);
          return true;
        }
        // Between the hatch lines an opaque background paints its own colour; a transparent one
        // leaves the pixel alone.
        if (dc.bk_mode == OPAQUE) {
          *out = ToPixel(dc.bk_color, bits_.bits_pixel);
          return true;
        }
        return false;
    }
    // A null brush ends here, as does a style not handled above.
    return false;
  }

  // Shapes combine by the DC's binary operation, unlike FillRect and Blit, which are handed a
  // ternary one.
  void BrushPixel(const DrawContext& dc, const SurfaceBrush& brush, LONG x, LONG y) {
    std::uint32_t p = 0;
    if (!Pattern(dc, brush, x, y, &p)) return;
    std::uint32_t& d = At(x, y);
    d = Mono(Rop2(dc.rop2, p, d));
  }

  void PenPixel(const DrawContext& dc, const SurfacePen& pen, LONG x, LONG y, bool gap = false) {
    if (pen.style == PS_NULL) return;
    // Gaps of a styled line show what is beneath unless the background mode is opaque.
    if (gap && dc.bk_mode != OPAQUE) return;
    std::uint32_t& d = At(x, y);
    d = Mono(Rop2(dc.rop2, ToPixel(gap ? dc.bk_color : pen.color, bits_.bits_pixel), d));
  }

  // Whether the n-th pixel of a styled line is drawn (false: a gap).
  static bool StyleOn(UINT style, int n) {
    // Lengths in pixels, drawn and skipped in turn, starting with a drawn one.
    static constexpr int kDash[] = {18, 6};
    static constexpr int kDot[] = {3, 3};
    static constexpr int kDashDot[] = {9, 6, 3, 6};
    static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    std::span<const int> seq;
    switch (style) {
      case PS_DASH: seq = kDash; break;
      case PS_DOT: seq = kDot; break;
      case PS_DASHDOT: seq = kDashDot; break;
      case PS_DASHDOTDOT: seq = kDashDotDot; break;
      default: return true;
    }
    int total = 0;
    for (int v : seq) total += v;
    // For PS_DASH the total is 24. Pixel 20 is past the first 18, leaving 2, which falls in the
    // second length, an odd index and so a gap; pixel 24 starts a new dash.
    int m = n % total;
    for (std::size_t i = 0; i < seq.size(); ++i) {
      if (m < seq[i]) return i % 2 == 0;
      m -= seq[i];
    }
    return true;
  }

  // A line without its last point (Bresenham); wide pens plot squares.
  void Line(const DrawContext& dc, const RECT& vis, POINT a, POINT b, const SurfacePen& pen, int* phase) {
    if (pen.style == PS_NULL) return;
    LONG x = a.x + dc.origin.x, y = a.y + dc.origin.y;
    const LONG x1 = b.x + dc.origin.x, y1 = b.y + dc.origin.y;
    const LONG dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
    const LONG sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    LONG err = dx + dy;
    // Wider pens are drawn solid whatever their style.
    const bool styled = pen.width == 1 && pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT;
    // A width of 3 covers one pixel on each side of the line; a width of 2 covers the line and the
    // pixel before it.
    const int half = pen.width / 2;
    // The loop stops on reaching the end point, so a line whose two ends are equal draws nothing.
    while (x != x1 || y != y1) {
      // The phase advances for clipped pixels too, so the dashes do not depend on what is visible.
      const bool gap = styled && !StyleOn(pen.style, (*phase)++);
      for (LONG py = y - half; py < y - half + pen.width; ++py) {
        for (LONG px = x - half; px < x - half + pen.width; ++px) {
          if (Inside(vis, px, py)) PenPixel(dc, pen, px, py, gap);
        }
      }
      // Both tests use the error from before the step, so one pass can move in x and in y. From
      // (0,0) to (4,2) the line plots (0,0), (1,1), (2,1) and (3,2).
      const LONG e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

  void FillPolygon(const DrawContext& dc, const RECT& vis, std::span<const POINT> pts, const SurfaceBrush& brush) {
    if (brush.style == BS_NULL) return;
    for (LONG y = vis.top; y < vis.bottom; ++y) {
      // Rows are sampled at the pixel centre. Points are whole numbers, so a sample never meets a
      // corner and no crossing is counted twice.
      const double sy = static_cast<double>(y - dc.origin.y) + 0.5;
      std::vector<std::pair<double, int>> xs;  // crossing, direction
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const POINT& p = pts[i];
        const POINT& q = pts[(i + 1) % pts.size()];
        // Level edges cross no sample row and would divide by zero below.
        if (p.y == q.y) continue;
        const double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
        if (sy < lo || sy >= hi) continue;
        const double x = p.x + (sy - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y);
        // The direction, 1 for an edge going down and -1 for one going up, is what the winding
        // rule adds up.
        xs.emplace_back(x, q.y > p.y ? 1 : -1);
      }
      std::sort(xs.begin(), xs.end());
      int winding = 0;
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        winding += xs[i].second;
        // With WINDING, two nested outlines drawn the same way reach 2 and the inner one is
        // filled; the alternate rule fills every other gap and leaves a hole.
        const bool in = dc.poly_fill_mode == WINDING ? winding != 0 : (i % 2) == 0;
        if (!in) continue;
        // The first pixel whose centre is at or right of the crossing. Crossings at 2.0 and 5.0
        // fill pixels 2, 3 and 4. Neighbouring spans round their shared edge alike, so no pixel is
        // painted twice, which would undo an XOR.
        const LONG from = static_cast<LONG>(std::ceil(xs[i].first - 0.5)) + dc.origin.x;
        const LONG to = static_cast<LONG>(std::ceil(xs[i + 1].first - 0.5)) + dc.origin.x;
        for (LONG x = std::max(from, vis.left); x < std::min(to, vis.right); ++x) BrushPixel(dc, brush, x, y);
      }
    }
  }

  // Ellipses, arcs, pies and chords by testing each pixel's centre: inside
  // the ellipse less the pen's width is the brush's, the ring the pen's.
  void Shape(const DrawContext& dc, ArcKind kind, const RECT& rect, const POINT* start, const POINT* end,
             const SurfacePen& pen, const SurfaceBrush& brush) {
    const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
    const double rx = (rect.right - rect.left) / 2.0, ry = (rect.bottom - rect.top) / 2.0;
    // A rectangle without width or height draws nothing, and the divisions by the radii below
    // depend on that.
    if (rx <= 0 || ry <= 0) return;
    const double w = pen.style == PS_NULL ? 0 : pen.width;
    const bool partial = start && end;
    const double a0 = partial ? Angle(start->x, start->y, cx, cy) : 0;
    const double a1 = partial ? Angle(end->x, end->y, cx, cy) : 0;
    double sweep = partial ? Sweep(a0, a1) : 2 * std::numbers::pi;
    // Start and end on the same ray mean the full turn, not an empty arc.
    if (sweep == 0) sweep = 2 * std::numbers::pi;
    // The chord's line, from the arc's start point to its end point.
    const double sx = cx + rx * std::cos(a0), sy = cy - ry * std::sin(a0);
    const double ex = cx + rx * std::cos(a0 + sweep), ey = cy - ry * std::sin(a0 + sweep);
    const double mid = a0 + sweep / 2;
    const double mx = cx + rx * std::cos(mid), my = cy - ry * std::sin(mid);
    // The sign of this cross product tells on which side of the line from s to e a point lies; a
    // chord keeps the pixels on the side of mid_side.
    auto side = [&](double px, double py) { return (ex - sx) * (py - sy) - (ey - sy) * (px - sx); };
    const double mid_side = side(mx, my);

    RECT vis = Visible(dc, rect);
    // A pie's or an arc's pixels lie within the box of its centre, its end
    // points and the ellipse's extremes that its sweep passes: only those
    // are tested.
    if (partial && kind != ArcKind::kChord && sweep < 2 * std::numbers::pi) {
      auto on_ellipse = [&](double a) {
        const double c = std::cos(a), s = std::sin(a);
        // The distance from the centre to the ellipse along the angle: with rx 4 and ry 2 it is 4
        // at angle 0 and 2 at a quarter turn.
        const double t = 1.0 / std::sqrt(c * c / (rx * rx) + s * s / (ry * ry));
        return std::pair<double, double>(cx + t * c, cy - t * s);
      };
      // The box grows from the centre, because a pie reaches there however short its sweep.
      double l = cx, r = cx, t = cy, b = cy;
      auto add = [&](std::pair<double, double> p) {
        l = std::min(l, p.first), r = std::max(r, p.first), t = std::min(t, p.second), b = std::max(b, p.second);
      };
      add(on_ellipse(a0));
      add(on_ellipse(a0 + sweep));
      for (int q = 0; q < 4; ++q) {
        const double a = q * std::numbers::pi / 2;
        // Quarter turns are where the ellipse reaches furthest, so one within the sweep can lie
        // beyond both end points.
        if (Sweep(a0, a) <= sweep) add(on_ellipse(a));
      }
      // Leaves room for rounding and the pen's width.
      const LONG margin = 2 + static_cast<LONG>(w);
      const RECT box{static_cast<LONG>(std::floor(l)) + dc.origin.x - margin,
                     static_cast<LONG>(std::floor(t)) + dc.origin.y - margin,
                     static_cast<LONG>(std::ceil(r)) + dc.origin.x + margin,
                     static_cast<LONG>(std::ceil(b)) + dc.origin.y + margin};
      vis = RECT{std::max(vis.left, box.left), std::max(vis.top, box.top), std::min(vis.right, box.right),
                 std::min(vis.bottom, box.bottom)};
    }
    for (LONG y = vis.top; y < vis.bottom; ++y) {
      for (LONG x = vis.left; x < vis.right; ++x) {
        // Centre and radii are in device coordinates, so the bitmap's pixel is shifted back before
        // it is compared.
        const double px = static_cast<double>(x - dc.origin.x) + 0.5, py = static_cast<double>(y - dc.origin.y) + 0.5;
        const double ox = (px - cx) / rx, oy = (py - cy) / ry;
        if (ox * ox + oy * oy > 1.0) continue;
        const double irx = rx - w, iry = ry - w;
        // With a pen as wide as a radius nothing is left inside, and the whole shape is the pen's.
        const bool inner = irx > 0 && iry > 0 && ((px - cx) / irx) * ((px - cx) / irx) +
                                                         ((py - cy) / iry) * ((py - cy) / iry) <= 1.0;
        const bool in_sweep = !partial || Sweep(a0, Angle(px, py, cx, cy)) <= sweep;
        switch (kind) {
          case ArcKind::kArc:
            // An arc never touches the brush.
            if (!inner && in_sweep) PenPixel(dc, pen, x, y);
            break;
          case ArcKind::kPie:
            if (!in_sweep) break;
            inner ? BrushPixel(dc, brush, x, y) : PenPixel(dc, pen, x, y);
            break;
          case ArcKind::kChord:
            if (partial && (side(px, py) > 0) != (mid_side > 0)) break;
            inner ? BrushPixel(dc, brush, x, y) : PenPixel(dc, pen, x, y);
            break;
        }
      }
    }
    if (!partial || kind == ArcKind::kArc) return;
    // The straight edges: two radii of a pie, the chord line.
    const RECT all = Visible(dc, Everything());
    const POINT c{static_cast<LONG>(std::lround(cx)), static_cast<LONG>(std::lround(cy))};
    const POINT s{static_cast<LONG>(std::lround(sx)), static_cast<LONG>(std::lround(sy))};
    const POINT e{static_cast<LONG>(std::lround(ex)), static_cast<LONG>(std::lround(ey))};
    int phase = 0;
    if (kind == ArcKind::kPie) {
      Line(dc, all, c, s, pen, &phase);
      Line(dc, all, c, e, pen, &phase);
    } else {
      Line(dc, all, s, e, pen, &phase);
    }
  }

  BitmapBits& bits_;
};

std::unique_ptr<Object> NewBitmap(int width, int height, int bits_pixel) {
  // Multiplied as long long, since the product of two valid ints can overflow an int: 65536 by
  // 65536 would. 8192 by 4096 is exactly the limit and still passes.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return nullptr;
  auto o = std::make_unique<Object>();
  o->kind = Kind::kBitmap;
  o->bits = std::make_shared<BitmapBits>();
  o->bits->width = width;
  o->bits->height = height;
  // Only one bit a pixel is kept as such; other depths are stored as 32.
  o->bits->bits_pixel = bits_pixel == 1 ? 1 : 32;
  o->bits->pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
  o->recording = std::make_shared<Recording>();
  return o;
}

}  // namespace

std::unique_ptr<Surface> MakeBitmapSurface(BitmapBits& bits) { return std::make_unique<RasterSurface>(bits); }

// Never null: bits that belong to no known bitmap get a recording of their own, so the tee has
// somewhere to write.
std::shared_ptr<Recording> RecordingOf(const BitmapBits& bits) {
  Object* o = FindBitmap(bits);
  return o && o->recording ? o->recording : std::make_shared<Recording>();
}

void AttachBitmap(Dc& dc, Object& bitmap) {
  // The old surface goes before the new one is made, as it may still refer to the bitmap drawn on
  // before.
  dc.surface.reset();
  dc.origin = POINT{0, 0};
  dc.bounds = RECT{0, 0, bitmap.bits->width, bitmap.bits->height};
  dc.surface = std::make_unique<RecordingTee>(RecordingOf(*bitmap.bits), CurrentHost().SurfaceForBitmap(*bitmap.bits));
}

}  // namespace win::gdi

std::unique_ptr<win::Surface> win::Host::SurfaceForBitmap(BitmapBits& bits) { return gdi::MakeBitmapSurface(bits); }

// The pointer is borrowed from the bitmap object, so it should not be kept beyond the bitmap's
// life. Null when the handle is no bitmap.
const win::Recording* win::BitmapRecording(HBITMAP bitmap) {
  const gdi::Object* o = gdi::Get(ToObj(bitmap), gdi::Kind::kBitmap);
  return o ? o->recording.get() : nullptr;
}

using win::gdi::Dc;
using win::gdi::DcKind;

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits) {
  const UINT bpp = bits_per_pixel * (planes ? planes : 1);
  // The depth matters only when there are pixels to read; without them such a bitmap is made, at
  // 32 bits.
  if (bits && bpp != 1 && bpp != 24 && bpp != 32) return HBITMAP{};  // palette formats are not kept
  auto o = win::gdi::NewBitmap(width, height, static_cast<int>(bpp));
  if (!o) return HBITMAP{};
  if (bits) {
    const auto* src = static_cast<const BYTE*>(bits);
    // Ten pixels at one bit take 2 bytes a row; three at 24 bits take 9 and are padded to 10. The
    // caller's buffer must hold height such rows, top row first.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bpp + 15) / 16) * 2;  // WORD-aligned rows
    for (int y = 0; y < height; ++y) {
      const BYTE* row = src + static_cast<std::size_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        std::uint32_t p = 0xFF000000u;
        if (bpp == 1) {
          // The leftmost pixel is the highest bit: pixel 9 is bit 6 of the second byte. A set bit
          // is white.
          p = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
        } else {
          const BYTE* px = row + static_cast<std::size_t>(x) * (bpp / 8);  // blue, green, red
          // At 32 bits the fourth byte is ignored and the pixel becomes opaque.
          p |= (static_cast<std::uint32_t>(px[2]) << 16) | (static_cast<std::uint32_t>(px[1]) << 8) | px[0];
        }
        o->bits->pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = p;
      }
    }
  }
  return HBITMAP{win::gdi::Add(std::move(o)).raw()};
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  const Dc* dc = win::gdi::GetDc(hdc);
  if (!dc) return HBITMAP{};
  // A zero size gives a one-pixel monochrome bitmap, not a failure; negative sizes fail in
  // NewBitmap.
  if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
  int bpp = dc->caps.bits_pixel;
  if (dc->kind == DcKind::kMemory) {
    const win::gdi::Object* bm = win::gdi::Get(dc->s.bitmap, win::gdi::Kind::kBitmap);
    // A memory DC is as deep as its bitmap: while it holds a one-bit bitmap, a compatible one is
    // one bit too, whatever its caps say.
    if (bm && bm->bits->bits_pixel == 1) bpp = 1;
  }
  auto o = win::gdi::NewBitmap(width, height, bpp);
  return o ? HBITMAP{win::gdi::Add(std::move(o)).raw()} : HBITMAP{};
}

HDC CreateCompatibleDC(HDC hdc) {
  win::gdi::Caps caps = win::gdi::DisplayCaps();
  // A null handle means the display; a handle that is not null but names no DC fails.
  if (hdc) {
    const Dc* like = win::gdi::GetDc(hdc);
    if (!like) return HDC{};
    caps = like->caps;
  }
  auto dc = win::gdi::NewDc(DcKind::kMemory);
  dc->created = true;
  dc->caps = caps;
  // Taken before the DC is moved into the table, and valid only if AddDc succeeded, hence the test
  // of h below.
  Dc* raw = dc.get();
  const HDC h = win::gdi::AddDc(std::move(dc));
  // Counts on NewDc having put a bitmap in s.bitmap, as the result of Get is used unchecked.
  if (h) win::gdi::AttachBitmap(*raw, *win::gdi::Get(raw->s.bitmap, win::gdi::Kind::kBitmap));
  return h;
}

namespace {

BOOL Blit(HDC dst, int x, int y, int width, int height, HDC src, int sx, int sy, int swidth, int sheight, DWORD rop) {
  Dc* d = win::gdi::GetDc(dst);
  if (!d || !d->Ready()) return FALSE;
  const RECT dest = d->ToDevice(RECT{x, y, x + width, y + height});
  const win::SurfaceBrush brush = win::gdi::BrushOf(*d, d->s.brush);
  // Operations such as PATCOPY return before src is looked at, so it may be null for them.
  if (!win::gdi::UsesSource(rop)) {
    d->surface->FillRect(d->Context(), dest, brush, rop);
    return TRUE;
  }
  const Dc* s = win::gdi::GetDc(src);
  // Pixels can be read only from a memory DC's bitmap; another kind of source fails and the
  // destination stays unchanged.
  if (!s || s->kind != DcKind::kMemory) return FALSE;
  const win::gdi::Object* bm = win::gdi::Get(s->s.bitmap, win::gdi::Kind::kBitmap);
  if (!bm) return FALSE;
  // Each rectangle goes through its own DC's mapping, so device sizes may differ even for BitBlt,
  // and the surface then stretches.
  const RECT from = s->ToDevice(RECT{sx, sy, sx + swidth, sy + sheight});
  d->surface->Blit(d->Context(), dest, *bm->bits, from, rop, brush);
  return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop) {
  return Blit(dst, x, y, width, height, src, src_x, src_y, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop) {
  return Blit(dst, x, y, width, height, src, src_x, src_y, src_width, src_height, rop);
}
