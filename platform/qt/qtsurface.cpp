// The QPainter surface: GDI calls in device pixels drawn on a Qt device.
#include "platform/qt/qtsurface.h"

#include <QFont>
#include <QImage>
#include <QPolygon>
#include <cmath>
#include <numbers>
#include <vector>

namespace win::qt {

namespace {

// Draws GDI-style calls, given in device pixels, with a QPainter. Every drawing call first goes
// through Prepare, which sets transform, clip and composition mode afresh from the DrawContext,
// because the painter is shared and keeps its state from one call to the next. The shape calls
// then set the mix mode, build a pen and a brush and draw; Blit hands the operations that need no
// source to FillRect. Raster operations take effect only where raster_ is set. BitmapPainter, at
// the end, runs the same code over a bitmap's own pixels with a painter it owns.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QPolygon ToPolygon(std::span<const POINT> points) {
  QPolygon poly;
  poly.reserve(static_cast<int>(points.size()));
  for (const POINT& p : points) poly << QPoint(p.x, p.y);
  return poly;
}

// The raster operation of a binary (pen / brush) mix mode.
bool Rop2Mode(int rop2, QPainter::CompositionMode* mode) {
  // The pen or brush is the source, the pixel already there the destination. R2_MASKPENNOT with
  // pen 0xF0 over 0x3C gives 0xF0 & ~0x3C = 0xC0. *mode is written only when the answer is true.
  switch (rop2) {
    case R2_BLACK: *mode = QPainter::RasterOp_ClearDestination; return true;
    case R2_NOTMERGEPEN: *mode = QPainter::RasterOp_NotSourceAndNotDestination; return true;
    case R2_MASKNOTPEN: *mode = QPainter::RasterOp_NotSourceAndDestination; return true;
    case R2_NOTCOPYPEN: *mode = QPainter::RasterOp_NotSource; return true;
    case R2_MASKPENNOT: *mode = QPainter::RasterOp_SourceAndNotDestination; return true;
    case R2_NOT: *mode = QPainter::RasterOp_NotDestination; return true;
    case R2_XORPEN: *mode = QPainter::RasterOp_SourceXorDestination; return true;
    case R2_NOTMASKPEN: *mode = QPainter::RasterOp_NotSourceOrNotDestination; return true;
    case R2_MASKPEN: *mode = QPainter::RasterOp_SourceAndDestination; return true;
    case R2_NOTXORPEN: *mode = QPainter::RasterOp_NotSourceXorDestination; return true;
    case R2_MERGENOTPEN: *mode = QPainter::RasterOp_NotSourceOrDestination; return true;
    case R2_MERGEPENNOT: *mode = QPainter::RasterOp_SourceOrNotDestination; return true;
    case R2_MERGEPEN: *mode = QPainter::RasterOp_SourceOrDestination; return true;
    case R2_WHITE: *mode = QPainter::RasterOp_SetDestination; return true;
    default: return false;  // R2_COPYPEN (and R2_NOP, handled by the caller)
  }
}

// The raster operation of a source copy (BitBlt).
bool SourceRopMode(DWORD rop, QPainter::CompositionMode* mode) {
  // Only operations that mix source and destination stand here; those of the brush alone never get
  // this far, since Blit sends them to FillRect. SRCERASE with source 0xFF over 0x0F gives 0xFF &
  // ~0x0F = 0xF0.
  switch (rop) {
    case SRCPAINT: *mode = QPainter::RasterOp_SourceOrDestination; return true;
    case SRCAND: *mode = QPainter::RasterOp_SourceAndDestination; return true;
    case SRCINVERT: *mode = QPainter::RasterOp_SourceXorDestination; return true;
    case NOTSRCCOPY: *mode = QPainter::RasterOp_NotSource; return true;
    case SRCERASE: *mode = QPainter::RasterOp_SourceAndNotDestination; return true;
    case NOTSRCERASE: *mode = QPainter::RasterOp_NotSourceAndNotDestination; return true;
    case MERGEPAINT: *mode = QPainter::RasterOp_NotSourceOrDestination; return true;
    default: return false;  // SRCCOPY and the ones drawn as copies
  }
}

Qt::BrushStyle HatchStyle(int hatch) {
  switch (hatch) {
    case HS_HORIZONTAL: return Qt::HorPattern;
    case HS_VERTICAL: return Qt::VerPattern;
    case HS_FDIAGONAL: return Qt::FDiagPattern;
    case HS_BDIAGONAL: return Qt::BDiagPattern;
    case HS_CROSS: return Qt::CrossPattern;
    // HS_DIAGCROSS and any unknown value end up here.
    default: return Qt::DiagCrossPattern;
  }
}

// Degrees counterclockwise (as seen on the device) from 3 o'clock.
double AngleOf(const QPointF& centre, POINT p) {
  // Device y grows downwards, so its difference is negated to make angles grow counterclockwise.
  // With the centre at (50, 50), the point (50, 0) gives atan2(50, 0), which is 90 degrees. The
  // result lies between -180 and 180.
  return std::atan2(-(p.y - centre.y()), p.x - centre.x()) * 180.0 / std::numbers::pi;
}

}  // namespace

// Red is in the low byte, and the top byte is ignored: 0x00FF8000 becomes red 0, green 0x80, blue
// 0xFF.
QColor ToQColor(COLORREF c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                                            static_cast<int>((c >> 16) & 0xFF)); }

// ToUtf8 has to come first, because fromStdString takes its input as UTF-8.
QString ToQString(std::string_view text) { return QString::fromStdString(ToUtf8(text)); }

std::string FromQString(const QString& text) { return text.toStdString(); }

// The painter may be null here: BitmapPainter passes null, as its own painter is a member that
// does not exist yet while this base is built, and sets it afterwards.
PainterSurface::PainterSurface(QPainter* painter, QPoint offset, QRegion region, bool raster)
    : painter_(painter), offset_(offset), region_(std::move(region)), raster_(raster) {}

// For a window's surface the callback gives the shared painter back, so whatever the callback
// refers to must outlive the surface.
PainterSurface::~PainterSurface() {
  if (done_) done_();
}

bool PainterSurface::Prepare(const DrawContext& dc) {
  if (!painter_ || !painter_->isActive()) return false;
  if (dc.rop2 == R2_NOP) return false;
  // The region and the clip are in the painter's device coordinates, so the last call's
  // translation has to go before setClipRegion reads them.
  painter_->resetTransform();
  // With offset (10, 20) and DC origin (5, 5) the base is (15, 25); a DC clip of (0, 0)-(100, 50)
  // then covers (15, 25)-(115, 75) on the device.
  const QPoint base = offset_ + QPoint(dc.origin.x, dc.origin.y);
  QRegion clip = region_;
  if (dc.clipped) {
    QRegion own(ToQRect(dc.clip).translated(base));
    // An empty region_ means no limit, so the DC's clip then stands alone instead of being
    // intersected to nothing.
    clip = clip.isEmpty() ? own : clip.intersected(own);
    // Must be tested here: further down an empty clip means drawing anywhere, the opposite of a
    // clip that leaves nothing.
    if (clip.isEmpty()) return false;
  }
  if (clip.isEmpty()) {
    painter_->setClipping(false);
  } else {
    painter_->setClipRegion(clip);
  }
  painter_->translate(base);
  painter_->setRenderHint(QPainter::Antialiasing, false);
  // The default for each call; SetRop2, FillRect and Blit change it after this, so an XOR of one
  // call does not leak into the next.
  painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_->setBrushOrigin(QPoint(dc.brush_origin.x, dc.brush_origin.y));
  return true;
}

void PainterSurface::SetRop2(int rop2) {
  QPainter::CompositionMode mode;
  // R2_COPYPEN has no entry in the table and keeps the source-over mode from Prepare, as does
  // every mix mode when raster_ is false.
  if (raster_ && Rop2Mode(rop2, &mode)) painter_->setCompositionMode(mode);
}

QPen PainterSurface::MakePen(const SurfacePen& pen, const DrawContext&) const {
  if (pen.style == PS_NULL) return QPen(Qt::NoPen);
  QPen out(ToQColor(pen.color));
  out.setWidth(pen.width > 1 ? pen.width : 0);  // 0: the one-pixel cosmetic pen
  out.setCapStyle(Qt::FlatCap);                 // the last point is left out
  out.setJoinStyle(Qt::MiterJoin);
  // Dash styles count only for pens up to one pixel wide; a wider pen is drawn solid whatever its
  // style. PS_SOLID and PS_INSIDEFRAME fall to the default and stay solid too.
  if (pen.width <= 1) {
    switch (pen.style) {
      case PS_DASH: out.setStyle(Qt::DashLine); break;
      case PS_DOT: out.setStyle(Qt::DotLine); break;
      case PS_DASHDOT: out.setStyle(Qt::DashDotLine); break;
      case PS_DASHDOTDOT: out.setStyle(Qt::DashDotDotLine); break;
      default: break;
    }
  }
  return out;
}

QBrush PainterSurface::MakeBrush(const SurfaceBrush& brush, const DrawContext&) const {
  if (brush.style == BS_NULL) return QBrush(Qt::NoBrush);
  // Such a brush paints just the hatch lines and leaves the gaps alone, which is why FillRect and
  // Rectangle first lay down the background colour in OPAQUE mode.
  if (brush.style == BS_HATCHED) return QBrush(ToQColor(brush.color), HatchStyle(brush.hatch));
  return QBrush(ToQColor(brush.color));
}

void PainterSurface::FillRect(const DrawContext& dc, const RECT& rect, const SurfaceBrush& brush, DWORD rop) {
  if (!Prepare(dc)) return;
  const QRect r = ToQRect(rect);
  if (r.isEmpty()) return;
  // These three operations do not use the brush, so they are dealt with before a BS_NULL brush
  // ends the call.
  switch (rop) {
    case BLACKNESS: painter_->fillRect(r, Qt::black); return;
    case WHITENESS: painter_->fillRect(r, Qt::white); return;
    case DSTINVERT:
      if (raster_) {
        // The result depends on the destination alone; the black is there because fillRect wants a
        // colour.
        painter_->setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_->fillRect(r, Qt::black);
      }
      return;
    default: break;
  }
  if (brush.style == BS_NULL) return;
  // XOR undoes itself: the same PATINVERT fill done twice brings the old pixels back.
  if (rop == PATINVERT && raster_) painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (brush.style == BS_HATCHED && dc.bk_mode == OPAQUE) painter_->fillRect(r, ToQColor(dc.bk_color));
  painter_->fillRect(r, MakeBrush(brush, dc));
}

void PainterSurface::Polyline(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen) {
  // The cheap tests come first, so a line that draws nothing leaves the painter untouched.
  if (points.size() < 2 || pen.style == PS_NULL || !Prepare(dc)) return;
  SetRop2(dc.rop2);
  const QPolygon poly = ToPolygon(points);
  // Holds for just the pens MakePen gives gaps. The whole line is drawn solid in the background
  // colour first and the dashes go over it, so the gaps show that colour.
  if (pen.style != PS_SOLID && pen.style != PS_INSIDEFRAME && pen.width <= 1 && dc.bk_mode == OPAQUE) {
    QPen gaps(ToQColor(dc.bk_color));
    gaps.setWidth(0);
    gaps.setCapStyle(Qt::FlatCap);
    painter_->setPen(gaps);
    painter_->drawPolyline(poly);
  }
  painter_->setPen(MakePen(pen, dc));
  painter_->drawPolyline(poly);
}

void PainterSurface::Polygon(const DrawContext& dc, std::span<const POINT> points, const SurfacePen& pen,
                             const SurfaceBrush& brush) {
  if (points.size() < 2 || !Prepare(dc)) return;
  SetRop2(dc.rop2);
  painter_->setPen(MakePen(pen, dc));
  painter_->setBrush(MakeBrush(brush, dc));
  // The two modes differ where the outline crosses itself: the middle of a five-pointed star drawn
  // in one stroke is wound round twice, so winding fills it and odd-even leaves it open.
  painter_->drawPolygon(ToPolygon(points), dc.poly_fill_mode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
}

void PainterSurface::Rectangle(const DrawContext& dc, const RECT& rect, SIZE corner, const SurfacePen& pen,
                               const SurfaceBrush& brush) {
  if (!Prepare(dc)) return;
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  SetRop2(dc.rop2);
  // Example for the line below: left 10, width 20 and a pen of 4 give a centre line from 11.5 to
  // 27.5. Two pixels to each side reach from 9.5 to 29.5, which is pixels 10 to 29 when pixel n is
  // centred on n. A null pen counts as width 0.
  const int pw = pen.style == PS_NULL ? 0 : std::max(1, pen.width);
  // The outline's centre line, so that the pen stays inside the rectangle.
  const QRectF line(rect.left + pw / 2.0 - 0.5, rect.top + pw / 2.0 - 0.5, w - pw, h - pw);
  if (corner.cx > 0 && corner.cy > 0) {
    painter_->setPen(MakePen(pen, dc));
    painter_->setBrush(MakeBrush(brush, dc));
    painter_->drawRoundedRect(line, corner.cx / 2.0, corner.cy / 2.0);
    return;
  }
  if (brush.style != BS_NULL) {
    if (brush.style == BS_HATCHED && dc.bk_mode == OPAQUE) painter_->fillRect(ToQRect(rect), ToQColor(dc.bk_color));
    // Filled apart from the outline, over the full rectangle; the outline then goes on top.
    painter_->fillRect(ToQRect(rect), MakeBrush(brush, dc));
  }
  if (pw == 0) return;
  painter_->setBrush(Qt::NoBrush);
  painter_->setPen(MakePen(pen, dc));
  if (pw == 1) {
    // With a one-pixel pen drawRect covers one column and one row more than the size it is given.
    // Left 10 and width 20 are passed as 19 and paint columns 10 to 29, so the right edge, 30,
    // stays out.
    painter_->drawRect(QRect(rect.left, rect.top, w - 1, h - 1));
  } else {
    painter_->drawRect(line);
  }
}

void PainterSurface::Ellipse(const DrawContext& dc, const RECT& rect, const SurfacePen& pen,
                             const SurfaceBrush& brush) {
  if (!Prepare(dc)) return;
  SetRop2(dc.rop2);
  painter_->setPen(MakePen(pen, dc));
  painter_->setBrush(MakeBrush(brush, dc));
  // One less in each direction, as for the one-pixel rectangle, since the outline adds a pixel.
  painter_->drawEllipse(QRect(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1));
}

void PainterSurface::Arc(const DrawContext& dc, ArcKind kind, const RECT& rect, POINT start, POINT end,
                         const SurfacePen& pen, const SurfaceBrush& brush) {
  if (!Prepare(dc)) return;
  SetRop2(dc.rop2);
  const QRectF box(rect.left, rect.top, rect.right - rect.left - 1, rect.bottom - rect.top - 1);
  const double a0 = AngleOf(box.center(), start);
  // Only the direction of both points from the centre counts, so they need not lie on the curve.
  // The loop brings the span above 0 and up to 360: from 90 to 0 degrees it is -90, then 270.
  // Equal directions give 360, the full ellipse.
  double span = AngleOf(box.center(), end) - a0;
  while (span <= 0) span += 360.0;
  // Qt takes angles in sixteenths of a degree: a start of 90 is 1440, a span of 270 is 4320.
  const int qa = static_cast<int>(std::lround(a0 * 16));
  const int qs = static_cast<int>(std::lround(span * 16));
  painter_->setPen(MakePen(pen, dc));
  painter_->setBrush(kind == ArcKind::kArc ? QBrush(Qt::NoBrush) : MakeBrush(brush, dc));
  switch (kind) {
    case ArcKind::kArc: painter_->drawArc(box, qa, qs); break;
    case ArcKind::kPie: painter_->drawPie(box, qa, qs); break;
    case ArcKind::kChord: painter_->drawChord(box, qa, qs); break;
  }
}

void PainterSurface::SetPixel(const DrawContext& dc, POINT at, COLORREF color) {
  if (!Prepare(dc)) return;
  // A one-pixel fill, so the painter's current pen has no part in it.
  painter_->fillRect(QRect(at.x, at.y, 1, 1), ToQColor(color));
}

void PainterSurface::Text(const DrawContext& dc, const TextRun& run) {
  if (!run.font || run.text.empty() || !Prepare(dc)) return;
  const SurfaceFont& sf = *run.font;
  QFont font(QString::fromStdString(sf.family));
  // Qt accepts only pixel sizes above 0.
  font.setPixelSize(std::max(1, sf.pixel_size));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(sf.weight, 100, 900)));
  font.setItalic(sf.italic);
  // Each glyph is placed at the x ForEachGlyph gives, so Qt must neither move glyphs nor, with
  // merging off below, take them from another font.
  font.setKerning(false);
  font.setStyleStrategy(QFont::NoFontMerging);
  // The stretch is a percentage: width 8 at size 16 gives 50. Zero or equal sizes keep the font's
  // natural width.
  if (sf.pixel_width > 0 && sf.pixel_width != sf.pixel_size && sf.pixel_size > 0)
    font.setStretch(std::clamp(sf.pixel_width * 100 / sf.pixel_size, 1, 4000));
  painter_->setFont(font);
  painter_->setPen(ToQColor(run.color));
  ForEachGlyph(run, [&](char32_t c, int x) {
    const QString s = QString::fromUcs4(&c, 1);
    painter_->drawText(QPoint(x, run.baseline.y), s);
    // A second print one pixel to the right thickens the strokes; the glyph's advance does not
    // change, so the text keeps its measured width.
    if (sf.synthetic_bold) painter_->drawText(QPoint(x + 1, run.baseline.y), s);
  });
}

void PainterSurface::Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect,
                          DWORD rop, const SurfaceBrush& brush) {
  // Taken before the source is checked, so they also work with a source that has no pixels.
  switch (rop) {
    case BLACKNESS: case WHITENESS: case DSTINVERT: case PATCOPY: case PATINVERT:
      FillRect(dc, dest, brush, rop);
      return;
    default: break;
  }
  if (!Prepare(dc) || src.width <= 0 || src.height <= 0 ||
      src.pixels.size() < static_cast<std::size_t>(src.width) * static_cast<std::size_t>(src.height))
    return;
  // The image wraps the source's memory without copying it, at four bytes a pixel. That is why the
  // pixel count was checked above: a 10 by 10 bitmap needs 100 entries.
  const QImage image(reinterpret_cast<const uchar*>(src.pixels.data()), src.width, src.height,
                     static_cast<qsizetype>(src.width) * 4, QImage::Format_RGB32);
  QPainter::CompositionMode mode;
  if (raster_ && SourceRopMode(rop, &mode)) painter_->setCompositionMode(mode);
  // Stretches the picture when the two rectangles differ in size.
  painter_->drawImage(ToQRect(dest), image, ToQRect(src_rect));
}

bool PainterSurface::GetPixel(POINT at, COLORREF* out) {
  // The device type has to be known before the cast below, since only an image can be read back.
  if (!painter_ || !raster_ || !painter_->device() || painter_->device()->devType() != QInternal::Image) return false;
  const QImage* image = static_cast<const QImage*>(painter_->device());
  const QPoint p = offset_ + QPoint(at.x, at.y);
  // No DrawContext comes in, so `at` counts from the surface's corner without a DC origin. Points
  // outside the region answer false, just as drawing does not reach them.
  if (!image->rect().contains(p) || (!region_.isEmpty() && !region_.contains(p))) return false;
  // A QRgb has red above blue, a COLORREF the other way round: 0xFF102030 is answered as
  // 0x00302010.
  const QRgb c = image->pixel(p);
  *out = static_cast<COLORREF>(qRed(c)) | (static_cast<COLORREF>(qGreen(c)) << 8) |
         (static_cast<COLORREF>(qBlue(c)) << 16);
  return true;
}

namespace {

// Keeps a reference to the bitmap and an image over its pixel buffer, so neither may go away or be
// reallocated while this lives. image_ is declared before painter_ so that the painter is
// destroyed first.
class BitmapPainter final : public PainterSurface {
 public:
  explicit BitmapPainter(BitmapBits& bits)
      : PainterSurface(nullptr, QPoint(0, 0), QRegion(), true),
        bits_(bits),
        image_(reinterpret_cast<uchar*>(bits.pixels.data()), bits.width, bits.height,
               static_cast<qsizetype>(bits.width) * 4, QImage::Format_RGB32) {
    // If the painter cannot start, the base keeps its null painter and Prepare turns every call
    // down.
    if (painter_.begin(&image_)) SetPainter(&painter_);
  }
  ~BitmapPainter() override {
    if (painter_.isActive()) painter_.end();
    // The base class outlives the members, so it must not keep a pointer to painter_.
    SetPainter(nullptr);
  }
  void Blit(const DrawContext& dc, const RECT& dest, const BitmapBits& src, const RECT& src_rect, DWORD rop,
            const SurfaceBrush& brush) override {
    // The same buffer means source and destination are one bitmap; an overlapping copy could then
    // read pixels it has just written.
    if (src.pixels.data() != bits_.pixels.data()) {
      PainterSurface::Blit(dc, dest, src, src_rect, rop, brush);
      return;
    }
    // Within the bitmap itself: from a copy of what was there before.
    const BitmapBits before = src;
    PainterSurface::Blit(dc, dest, before, src_rect, rop, brush);
  }

 private:
  BitmapBits& bits_;
  QImage image_;
  QPainter painter_;
};

}  // namespace

std::unique_ptr<Surface> MakeBitmapPainter(BitmapBits& bits) {
  // Multiplied as size_t, because 50000 by 50000 is 2.5 billion and does not fit an int.
  if (bits.width <= 0 || bits.height <= 0 ||
      bits.pixels.size() < static_cast<std::size_t>(bits.width) * static_cast<std::size_t>(bits.height))
    return nullptr;
  return std::make_unique<BitmapPainter>(bits);
}

}  // namespace win::qt
