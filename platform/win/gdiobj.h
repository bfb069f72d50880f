// The objects behind GDI handles, for the GDI modules only.
//
// One handle table holds pens, brushes, fonts, bitmaps, regions and DCs, so
// that no two live GDI handles share a value (gdiobj.cpp). A DC holds its
// drawing state, the saved states of SaveDC, its surface and the device's
// capabilities; dc.cpp converts coordinates, draw.cpp, text.cpp, bitmap.cpp
// and print.cpp draw and print through it. Nothing outside these modules
// includes this header: programs and hosts use gdi.h and surface.h.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/font.h"
#include "platform/win/gdi.h"
#include "platform/win/surface.h"

namespace win::gdi {

enum class Kind { kPen, kBrush, kFont, kBitmap, kRegion, kDc };

enum class DcKind { kClient, kWindow, kScreen, kMemory, kPrinter, kInfo };

// The state SaveDC keeps and RestoreDC brings back.
struct DcState {
  int map_mode = MM_TEXT;
  POINT win_org;
  POINT vp_org;
  SIZE win_ext{1, 1};
  SIZE vp_ext{1, 1};
  HGDIOBJ pen;
  HGDIOBJ brush;
  HGDIOBJ font;
  HGDIOBJ bitmap;  // memory DCs
  COLORREF text_color = 0;
  COLORREF bk_color = 0xFFFFFF;
  int bk_mode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int poly_fill_mode = ALTERNATE;
  UINT text_align = 0;
  POINT pos;             // current position, logical
  POINT brush_org;       // device
  bool has_clip = false;  // the program's clip (device pixels)
  RECT clip;
};

struct Caps {
  int technology = DT_RASDISPLAY;
  int dpi_x = 96;
  int dpi_y = 96;
  int width = 1024;  // HORZRES / VERTRES: the drawable area
  int height = 768;
  int page_width = 0;  // printers: the physical page and the offsets
  int page_height = 0;
  int offset_x = 0;
  int offset_y = 0;
  int bits_pixel = 32;
};

struct Dc {
  DcKind kind = DcKind::kClient;
  HDC self;
  HWND hwnd;          // window DCs
  bool paint = false; // a BeginPaint DC
  bool created = false;  // by CreateDC, CreateIC or CreateCompatibleDC: DeleteDC frees it
  DcState s;
  std::vector<DcState> saved;
  std::unique_ptr<Surface> surface;  // null for information DCs
  POINT origin;       // device (0, 0) in surface coordinates
  RECT bounds;        // device pixels that can be drawn: the area, or the paint clip
  Caps caps;
  // Printers.
  PrinterInfo printer;
  bool in_doc = false;
  bool in_page = false;
  bool page_pending = false;  // STARTDOC / NEWFRAME: the next drawing begins a page
  int job = 0;
  ABORTPROC abort_proc = nullptr;

  // Coordinates (dc.cpp).
  POINT ToDevice(POINT p) const;
  POINT ToLogical(POINT p) const;
  RECT ToDevice(const RECT& r) const;  // normalised
  RECT ToLogical(const RECT& r) const; // keeps the mapping's orientation
  int WidthToDevice(int w) const;      // a length along x, unsigned
  int HeightToDevice(int h) const;
  int WidthToLogical(int w) const;
  int HeightToLogical(int h) const;
  bool FlipsX() const;
  bool FlipsY() const;
  // What a drawing call hands the surface now.
  DrawContext Context() const;
  // The clip in device pixels: the bounds and the program's clip.
  RECT EffectiveClip() const;
  // The selected font as the engine realises it for this DC's mapping.
  std::shared_ptr<const font::Realized> Font() const;
  // Whether drawing goes anywhere now (a printer only inside a page; a
  // page the 16-bit escapes left pending begins here).
  bool Ready();
};

struct Object {
  Kind kind = Kind::kPen;
  bool stock = false;
  LOGPEN pen;
  LOGBRUSH brush;
  LOGFONT font;
  bool font_in_pixels = false;  // stock fonts: sizes are device pixels
  // Bitmaps: the pixels, what was drawn into them, the DC they are in.
  std::shared_ptr<BitmapBits> bits;
  std::shared_ptr<Recording> recording;
  HDC selected_into;
  RECT region;  // rectangle regions
  std::unique_ptr<Dc> dc;
};

// ---- The table (gdiobj.cpp) ----

Object* Get(HGDIOBJ h);
Object* Get(HGDIOBJ h, Kind kind);
Dc* GetDc(HDC hdc);
// Adds an object, answers its handle (null when the table is full).
HGDIOBJ Add(std::unique_ptr<Object> obj);
HDC AddDc(std::unique_ptr<Dc> dc);
// Frees a DC: its bitmap is free for another DC again.
void RemoveDc(HDC hdc);
// Removes a pen, brush, font, bitmap or region (no checks).
void Remove(HGDIOBJ h);
// The bitmap object holding these pixels, or null.
Object* FindBitmap(const BitmapBits& bits);
std::size_t CountDcs();
// Stock objects (made on first use) and the first bitmap of memory DCs.
HGDIOBJ Stock(int index);
HGDIOBJ DefaultBitmap();
// A new DC with the default state for its kind.
std::unique_ptr<Dc> NewDc(DcKind kind);
// Resets the drawing state to the defaults (EndPage does that).
void ResetState(Dc& dc);

// The selected pen and brush for a surface, in device pixels.
SurfacePen PenOf(const Dc& dc);
SurfaceBrush BrushOf(const Dc& dc, HGDIOBJ brush);

// ---- Devices (dc.cpp) ----

Caps DisplayCaps();
Caps PrinterCaps(const PrinterInfo& p);
// The window's client rectangle inside its window rectangle (window
// coordinates) and its window size.
RECT ClientArea(HWND hwnd);
SIZE WindowSize(HWND hwnd);

// ---- Printers (print.cpp) ----

// A DC of the printer (info_only: an information context, no drawing).
HDC NewPrinterDc(const PrinterInfo& printer, bool info_only);
// Ends an open job of a printer DC as aborted (DeleteDC of a printing DC).
void AbandonJob(Dc& dc);

// ---- Bitmaps (bitmap.cpp) ----

// The default painter of a memory DC: draws every call on the bitmap's
// pixels (the DC records beside it).
std::unique_ptr<Surface> MakeBitmapSurface(BitmapBits& bits);
std::shared_ptr<Recording> RecordingOf(const BitmapBits& bits);
// Gives a memory DC the surface of its bitmap.
void AttachBitmap(Dc& dc, Object& bitmap);

// ---- Small helpers ----

inline bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline RECT Normalise(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (Empty(r)) r = RECT{};
  return r;
}
// Rounds a * b / c half away from zero, in 64 bits.
long long MulDiv64(long long a, long long b, long long c);
int ToInt(long long v);
int CaseCompare(std::string_view a, std::string_view b);

}  // namespace win::gdi
