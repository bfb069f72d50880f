// A drawing surface on a QPainter: what the Qt host's windows, images and
// printed pages are painted through.
//
// The GDI hands every call in device pixels (surface.h); this surface adds
// the DC's origin and its own offset (where the window sits in the image it
// paints on), clips to the DC's clip and to the surface's own region, and
// draws with a non-antialiased QPainter so that pixels land where the GDI
// rules put them (right and bottom edges left out). Raster operations are
// mapped to QPainter's raster composition modes, which work on images; a
// PDF page draws them as plain copies. Text is drawn glyph by glyph at the
// advances the DC measured, in the font file the font engine chose. The
// painter and its device belong to the caller; one thread only.
#pragma once

#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win/surface.h"

namespace win::qt {

class PainterSurface : public Surface {
 public:
  // offset: where surface (0, 0) is on the painter's device; region: where
  // drawing may land (device coordinates of the painter), empty: anywhere.
  PainterSurface(QPainter* painter, QPoint offset, QRegion region, bool raster);
  ~PainterSurface() override;

  // Called once when the surface goes away (a window's image was drawn on).
  void SetOnDone(std::function<void()> done) { done_ = std::move(done); }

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
  bool GetPixel(POINT at, COLORREF* out) override;

 protected:
  QPainter* painter() { return painter_; }
  void SetPainter(QPainter* p) { painter_ = p; }

 private:
  // Sets transform, clip and composition for one call; false: nothing to draw.
  bool Prepare(const DrawContext& dc);
  void SetRop2(int rop2);
  QPen MakePen(const SurfacePen& pen, const DrawContext& dc) const;
  QBrush MakeBrush(const SurfaceBrush& brush, const DrawContext& dc) const;

  QPainter* painter_;
  QPoint offset_;
  QRegion region_;
  bool raster_;
  std::function<void()> done_;
};

// A painter on a colour bitmap's own pixels (a memory DC under the Qt
// host), drawing as the windows do; it lives while the bitmap is selected.
std::unique_ptr<Surface> MakeBitmapPainter(BitmapBits& bits);

// A COLORREF (0x00BBGGRR) as a QColor.
QColor ToQColor(COLORREF c);

// The programs' text (UTF-8, stray bytes as Windows-1252: codepage.h) as
// Qt's, and Qt's as the programs'.
QString ToQString(std::string_view text);
std::string FromQString(const QString& text);

}  // namespace win::qt
