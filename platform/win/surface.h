// Drawing surfaces: what a device context draws on, and the recording one.
//
// A DC (gdi.h) turns every call into device pixels and hands it to a
// win::Surface with the state the call needs (DrawContext: clip, raster
// operation, background). The host supplies the surfaces (host.h): the null
// host a RecordingSurface that keeps each call as a value for tests to read
// back; the Qt host a painter on a widget, an image or a PDF page; memory
// DCs a painter on the bitmap's own pixels (BitmapBits). Surfaces never see
// logical units, mapping modes or GDI handles, and include nothing of a
// toolkit. Conventions every surface follows:
//   - A RECT is [left, right) x [top, bottom): the right and bottom edges
//     are left out, as GDI draws them; it is normalised (left <= right).
//   - Polylines leave out their last point.
//   - Arcs, pies and chords run counterclockwise as seen on the device,
//     from the radial through `start` to the one through `end`.
//   - Text: the DC has done the alignment and the layout; a run gives the
//     left end of its baseline, the font as a file and pixel size, and the
//     advance of every character, so a surface places each glyph where the
//     DC measured it. The opaque background, underline and strike-out are
//     drawn by the DC as fills before / after the run.
//   - Colours are COLORREF (0x00BBGGRR); pixels of a bitmap are 0xFFRRGGBB.
// One thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/gdi.h"
#include "platform/win/windef.h"

namespace win {

struct SurfacePen {
  UINT style = 0;  // PS_*
  int width = 1;   // device pixels, at least 1
  COLORREF color = 0;
};

struct SurfaceBrush {
  UINT style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED
  COLORREF color = 0;
  int hatch = 0;  // HS_* for BS_HATCHED
};

// A font as the font engine chose it (font.h): the file to load and the
// pixel size, so every surface renders the same face at the same size.
struct SurfaceFont {
  std::string family;  // the face's family name ("DejaVu Sans")
  std::string file;    // the font file, empty when no face was found
  int face_index = 0;  // the face inside the file
  int pixel_size = 0;  // the em size in pixels
  int pixel_width = 0; // the horizontal em size, 0 when the same
  int weight = 400;    // the weight asked for (FW_*)
  bool italic = false;
  bool synthetic_bold = false;    // the file is not bold: embolden
  bool synthetic_italic = false;  // the file is upright: slant
  int ascent = 0;                 // pixels above the baseline
  int descent = 0;                // pixels below it
};

// The state a drawing call needs besides its own arguments.
struct DrawContext {
  POINT origin;             // the DC's device (0, 0) in surface coordinates
  bool clipped = false;     // clip applies
  RECT clip;                // device pixels; empty: nothing is drawn
  int rop2 = 13;            // R2_COPYPEN: how pens and brushes combine
  int bk_mode = 2;          // OPAQUE: hatches and styled lines fill gaps
  COLORREF bk_color = 0xFFFFFF;
  POINT brush_origin;       // device pixels
  int poly_fill_mode = 1;   // ALTERNATE
};

enum class ArcKind { kArc, kPie, kChord };

struct TextRun {
  POINT baseline;              // device pixels: left end of the baseline
  std::string_view text;       // UTF-8 (codepage.h)
  // One per byte, device pixels: a character's advance on its first byte,
  // 0 on the others.
  std::span<const int> advances;
  const SurfaceFont* font = nullptr;
  COLORREF color = 0;
};

// Calls draw(c, x) for each character of the run that shows a glyph (not a
// blank or a control character): c its code point, x the pen position on
// the baseline, device pixels.
template <typename Draw>
void ForEachGlyph(const TextRun& run, Draw draw) {
  int x = run.baseline.x;
  for (std::size_t i = 0; i < run.text.size();) {
    std::size_t n = 1;
    const char32_t c = CharAt(run.text, i, &n);
    if (c > U' ') draw(c, x);
    for (std::size_t k = i; k < i + n && k < run.advances.size(); ++k) x += run.advances[k];
    i += n;
  }
}

// The pixels of a bitmap: width x height, row-major, top row first.
struct BitmapBits {
  int width = 0;
  int height = 0;
  int bits_pixel = 32;  // 1 for a monochrome bitmap (pixels are black or white)
  std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB
};

class Surface {
 public:
  virtual ~Surface() = default;
  // Fills the rectangle with the brush combined by the ternary raster
  // operation rop (PATCOPY for a plain fill; BLACKNESS, WHITENESS,
  // DSTINVERT, PATINVERT as PatBlt gives them).
  virtual void FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) = 0;
  virtual void Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) = 0;
  virtual void Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
                       const SurfaceBrush& brush) = 0;
  // corner: the width and height of the ellipse that rounds the corners,
  // 0 x 0 for a plain rectangle.
  virtual void Rectangle(const DrawContext& dc, const RECT& rect, SIZE corner, const SurfacePen& pen,
                         const SurfaceBrush& brush) = 0;
  virtual void Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen, const SurfaceBrush& brush) = 0;
  virtual void Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end,
                   const SurfacePen& pen, const SurfaceBrush& brush) = 0;
  virtual void SetPixel(const DrawContext& dc, POINT at, COLORREF color) = 0;
  virtual void Text(const DrawContext& dc, const TextRun& run) = 0;
  // Copies src_rect of the bitmap to dest (scaled when the sizes differ),
  // combined by the ternary raster operation (the brush is the pattern).
  virtual void Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect, DWORD rop,
                    const SurfaceBrush& brush) = 0;
  // The colour of a pixel (surface coordinates: device plus the origin),
  // for surfaces that hold pixels; false otherwise.
  virtual bool GetPixel(POINT /*at*/, COLORREF* /*out*/) { return false; }
  // Printing: the pages of a job, and its end (aborted: AbortDoc or the
  // abort procedure). Other surfaces ignore them.
  virtual void BeginPage() {}
  virtual void EndPage() {}
  virtual void EndDocument(bool /*aborted*/) {}
};

// ---- The recording surface ----------------------------------------------

enum class CallKind {
  kFillRect,
  kPolyline,
  kPolygon,
  kRectangle,
  kEllipse,
  kArc,
  kPie,
  kChord,
  kPixel,
  kText,
  kBlit,
  kBeginPage,
  kEndPage,
  kEndDocument,
};

// One drawing call as a value. Coordinates are the DC's device pixels.
struct Call {
  CallKind kind = CallKind::kFillRect;
  // FillRect, Rectangle, Ellipse, arcs: the bounds; Text: the text's box
  // (left, top of the cell, right = left + width, bottom); Blit: the
  // destination.
  RECT rect;
  // Polyline / Polygon: the points; arcs: start and end; Pixel: the point;
  // Text: the left end of the baseline.
  std::vector<POINT> points;
  SIZE corner;  // Rectangle: the rounding ellipse
  SurfacePen pen;
  SurfaceBrush brush;
  COLORREF color = 0;  // Text, Pixel: the colour; fills: the brush colour
  DWORD rop = 0;       // FillRect, Blit
  std::string text;    // Text (as drawn, UTF-8)
  std::vector<int> advances;
  std::string face;    // Text: the family of the font
  int font_size = 0;   // Text: the em size in pixels
  int font_weight = 0;
  bool font_italic = false;
  RECT src_rect;       // Blit: the bitmap part and the bitmap's size
  int src_width = 0;
  int src_height = 0;
  bool aborted = false;  // EndDocument
  DrawContext dc;        // clip, raster operation, background, origin
};

struct Recording {
  // Keeps the newest kMaxCalls calls: a long run with nobody reading does
  // not grow without bound.
  static constexpr std::size_t kMaxCalls = 100000;
  std::deque<Call> calls;

  void Add(Call call);
  void Clear() { calls.clear(); }
  // The calls of one kind, oldest first.
  std::vector<const Call*> OfKind(CallKind kind) const;
  // The texts drawn, in order.
  std::vector<std::string> Texts() const;
  // The calls of each printed page (between kBeginPage and kEndPage).
  std::vector<std::vector<Call>> Pages() const;
};

class RecordingSurface final : public Surface {
 public:
  explicit RecordingSurface(std::shared_ptr<Recording> into) : into_(std::move(into)) {}
  const std::shared_ptr<Recording>& recording() const { return into_; }

  void FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) override;
  void Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) override;
  void Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
               const SurfaceBrush& brush) override;
  void Rectangle(const DrawContext& dc, const RECT& rect, SIZE corner, const SurfacePen& pen,
                 const SurfaceBrush& brush) override;
  void Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen, const SurfaceBrush& brush) override;
  void Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end, const SurfacePen& pen,
           const SurfaceBrush& brush) override;
  void SetPixel(const DrawContext& dc, POINT at, COLORREF color) override;
  void Text(const DrawContext& dc, const TextRun& run) override;
  void Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect, DWORD rop,
            const SurfaceBrush& brush) override;
  void BeginPage() override;
  void EndPage() override;
  void EndDocument(bool aborted) override;

 private:
  std::shared_ptr<Recording> into_;
};

// Every call kept in a recording and drawn by a painter as well: what a
// memory DC draws on (the bitmap's pixels, with the record tests read).
class RecordingTee final : public Surface {
 public:
  RecordingTee(std::shared_ptr<Recording> into, std::unique_ptr<Surface> painter)
      : rec_(std::move(into)), painter_(std::move(painter)) {}

  void FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) override;
  void Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) override;
  void Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
               const SurfaceBrush& brush) override;
  void Rectangle(const DrawContext& dc, const RECT& rect, SIZE corner, const SurfacePen& pen,
                 const SurfaceBrush& brush) override;
  void Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen, const SurfaceBrush& brush) override;
  void Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end, const SurfacePen& pen,
           const SurfaceBrush& brush) override;
  void SetPixel(const DrawContext& dc, POINT at, COLORREF color) override;
  void Text(const DrawContext& dc, const TextRun& run) override;
  void Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect, DWORD rop,
            const SurfaceBrush& brush) override;
  bool GetPixel(POINT at, COLORREF* out) override { return painter_ && painter_->GetPixel(at, out); }

 private:
  RecordingSurface rec_;
  std::unique_ptr<Surface> painter_;
};

}  // namespace win
