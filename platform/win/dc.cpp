// Device contexts: window, client, paint and screen DCs, device
// capabilities, saved states, mapping modes and the coordinate transforms,
// colours and modes, and clipping by rectangles (gdi.h).
//
// Device = viewport origin + (logical - window origin) x viewport extent /
// window extent, rounded to the nearest pixel. The fixed modes take their
// extents from the device's pixels per inch (MM_LOENGLISH: 100 units against
// LOGPIXELS pixels, y growing upwards), so a printer at 300 dpi and the
// screen at 96 dpi give the same physical sizes.
#include <cstring>

#include "platform/win/gdiobj.h"
#include "platform/win/host.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace win::gdi {

// ---- Coordinates ---------------------------------------------------------------

POINT Dc::ToDevice(POINT p) const {
  // The subtraction is done in 64 bits so that two far-apart coordinates cannot overflow it. In
  // MM_LOENGLISH at 96 dpi with both origins at 0, logical y 100 becomes 100 x -96 / 100 = -96,
  // which is above the origin.
  return POINT{ToInt(s.vp_org.x + MulDiv64(static_cast<long long>(p.x) - s.win_org.x, s.vp_ext.cx, s.win_ext.cx)),
               ToInt(s.vp_org.y + MulDiv64(static_cast<long long>(p.y) - s.win_org.y, s.vp_ext.cy, s.win_ext.cy))};
}

POINT Dc::ToLogical(POINT p) const {
  // The inverse of ToDevice, with origins and extents swapped. Rounding makes the round trip
  // inexact: in MM_TWIPS at 96 dpi, x 20 becomes pixel 1, which comes back as 15.
  return POINT{ToInt(s.win_org.x + MulDiv64(static_cast<long long>(p.x) - s.vp_org.x, s.win_ext.cx, s.vp_ext.cx)),
               ToInt(s.win_org.y + MulDiv64(static_cast<long long>(p.y) - s.vp_org.y, s.win_ext.cy, s.vp_ext.cy))};
}

RECT Dc::ToDevice(const RECT& r) const {
  const POINT a = ToDevice(POINT{r.left, r.top});
  const POINT b = ToDevice(POINT{r.right, r.bottom});
  // A mirrored axis swaps the mapped corners, and the clipping code compares edges, so they are
  // put in order here.
  return Normalise(RECT{a.x, a.y, b.x, b.y});
}

RECT Dc::ToLogical(const RECT& r) const {
  const POINT a = ToLogical(POINT{r.left, r.top});
  const POINT b = ToLogical(POINT{r.right, r.bottom});
  // The corners are left as mapped: in MM_LOENGLISH at 96 dpi with origins at 0, device rows 0 to
  // 96 come back as top 0 and bottom -100.
  return RECT{a.x, a.y, b.x, b.y};
}

namespace {
// Widths and heights are magnitudes, so the sign a negative extent gives them is dropped here;
// FlipsX and FlipsY carry the direction instead.
int Abs(long long v) { return ToInt(v < 0 ? -v : v); }
}  // namespace

int Dc::WidthToDevice(int w) const { return Abs(MulDiv64(w, s.vp_ext.cx, s.win_ext.cx)); }
int Dc::HeightToDevice(int h) const { return Abs(MulDiv64(h, s.vp_ext.cy, s.win_ext.cy)); }
int Dc::WidthToLogical(int w) const { return Abs(MulDiv64(w, s.win_ext.cx, s.vp_ext.cx)); }
int Dc::HeightToLogical(int h) const { return Abs(MulDiv64(h, s.win_ext.cy, s.vp_ext.cy)); }
// An axis is mirrored when just one of its two extents is negative; two negative extents cancel
// out.
bool Dc::FlipsX() const { return (s.vp_ext.cx < 0) != (s.win_ext.cx < 0); }
bool Dc::FlipsY() const { return (s.vp_ext.cy < 0) != (s.win_ext.cy < 0); }

// Both rectangles are in device pixels relative to the DC's origin. The bounds apply even with a
// clip set, so selecting a large region cannot widen drawing beyond the DC.
RECT Dc::EffectiveClip() const { return s.has_clip ? Intersect(bounds, s.clip) : bounds; }

DrawContext Dc::Context() const {
  DrawContext c;
  c.origin = origin;
  // This holds even when the program has set no clip, since the DC's bounds still limit the
  // drawing.
  c.clipped = true;
  c.clip = EffectiveClip();
  c.rop2 = s.rop2;
  c.bk_mode = s.bk_mode;
  c.bk_color = s.bk_color;
  c.brush_origin = s.brush_org;
  c.poly_fill_mode = s.poly_fill_mode;
  return c;
}

std::shared_ptr<const font::Realized> Dc::Font() const {
  const Object* o = Get(s.font, Kind::kFont);
  // A selected handle that no longer names a font falls back to the system font.
  if (!o) o = Get(Stock(SYSTEM_FONT), Kind::kFont);
  const LOGFONT& lf = o->font;
  font::Request r;
  // The face name may fill its whole array without a terminator, so the length is bounded by
  // LF_FACESIZE.
  r.face = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  r.weight = lf.lfWeight;
  r.italic = lf.lfItalic != 0;
  r.pitch_and_family = lf.lfPitchAndFamily;
  // Sizes already in pixels skip the mapping; the others are logical units and scale with the
  // current extents, so the same font can realise at a different size after a mode change.
  if (o->font_in_pixels) {
    r.height = lf.lfHeight;
    r.width = lf.lfWidth < 0 ? -lf.lfWidth : lf.lfWidth;
  } else {
    const int h = HeightToDevice(lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight);
    // The sign is put back after HeightToDevice drops it, because GDI reads a negative height as
    // character height and a positive one as cell height. In MM_TWIPS at 96 dpi, -240 becomes -16.
    // A tiny height such as -5 rounds to 0 and is raised to -1, since 0 asks for the default
    // height.
    r.height = lf.lfHeight == 0 ? 0 : (lf.lfHeight < 0 ? -std::max(1, h) : std::max(1, h));
    r.width = lf.lfWidth == 0 ? 0 : std::max(1, WidthToDevice(lf.lfWidth < 0 ? -lf.lfWidth : lf.lfWidth));
  }
  return font::Realize(r);
}

bool Dc::Ready() {
  if (!surface) return false;
  if (kind != DcKind::kPrinter) return true;
  // Asking has an effect: a pending page of a running document is begun on the surface here, once,
  // and counts as open from then on. Outside a page a printer DC answers false.
  if (page_pending && in_doc) {
    page_pending = false;
    surface->BeginPage();
    in_page = true;
  }
  return in_page;
}

// ---- Devices -------------------------------------------------------------------

Caps DisplayCaps() {
  Caps c;
  c.technology = DT_RASDISPLAY;
  c.dpi_x = c.dpi_y = 96;
  c.width = GetSystemMetrics(SM_CXSCREEN);
  c.height = GetSystemMetrics(SM_CYSCREEN);
  // The size becomes the bounds of screen DCs, so metrics that are not positive are replaced to
  // keep those from being empty.
  if (c.width <= 0) c.width = 1024;
  if (c.height <= 0) c.height = 768;
  c.bits_pixel = 32;
  return c;
}

Caps PrinterCaps(const PrinterInfo& p) {
  Caps c;
  c.technology = DT_RASPRINTER;
  // A resolution of 0 would give the fixed modes a zero viewport extent, which ToLogical divides
  // by, so 300 is used instead.
  c.dpi_x = p.dpi_x > 0 ? p.dpi_x : 300;
  c.dpi_y = p.dpi_y > 0 ? p.dpi_y : 300;
  // The DC's size is the printable area; the full sheet and the offsets are kept apart, for the
  // PHYSICAL capabilities.
  c.width = p.printable_width;
  c.height = p.printable_height;
  c.page_width = p.page_width;
  c.page_height = p.page_height;
  c.offset_x = p.offset_x;
  c.offset_y = p.offset_y;
  c.bits_pixel = 24;
  return c;
}

RECT ClientArea(HWND hwnd) {
  RECT window{}, client{};
  POINT origin{0, 0};
  if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin)) {
    return RECT{};
  }
  // The client corner is converted to screen coordinates and then taken relative to the window's
  // corner. A window at (100, 100) whose client area starts at screen (104, 123) gives (4, 23). If
  // any query fails the result is an empty rectangle.
  const LONG x = origin.x - window.left;
  const LONG y = origin.y - window.top;
  return RECT{x, y, x + client.right - client.left, y + client.bottom - client.top};
}

SIZE WindowSize(HWND hwnd) {
  RECT window{};
  if (!GetWindowRect(hwnd, &window)) return SIZE{};
  return SIZE{window.right - window.left, window.bottom - window.top};
}

namespace {

HDC MakeWindowDc(HWND hwnd, bool client, const RECT* paint_clip) {
  // A null window stands for the screen, but a non-null handle that is not a window gets no DC.
  if (hwnd && !IsWindow(hwnd)) return HDC{};
  auto dc = NewDc(!hwnd ? DcKind::kScreen : client ? DcKind::kClient : DcKind::kWindow);
  dc->hwnd = hwnd;
  dc->caps = DisplayCaps();
  if (!hwnd) {
    dc->bounds = RECT{0, 0, dc->caps.width, dc->caps.height};
  } else if (client) {
    const RECT c = ClientArea(hwnd);
    // Window and client DCs ask the host for the same window's surface, so a client DC needs this
    // origin to place its (0, 0) at the client corner. Its bounds stay relative to that origin.
    dc->origin = POINT{c.left, c.top};
    dc->bounds = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  } else {
    const SIZE s = WindowSize(hwnd);
    dc->bounds = RECT{0, 0, s.cx, s.cy};
  }
  if (paint_clip) {
    dc->paint = true;
    // The update rectangle narrows the bounds rather than the selectable clip, so neither
    // SelectClipRgn with null nor RestoreDC can let painting out of it.
    dc->bounds = Intersect(dc->bounds, Normalise(*paint_clip));
  }
  dc->surface = CurrentHost().SurfaceForWindow(hwnd);
  return AddDc(std::move(dc));
}

// The extents a mode sets, from the device's pixels per inch.
void FixedExtents(Dc& dc, int mode) {
  int units = 0;  // logical units per inch
  switch (mode) {
    case MM_LOMETRIC: units = 254; break;
    case MM_HIMETRIC: units = 2540; break;
    case MM_LOENGLISH: units = 100; break;
    case MM_HIENGLISH: units = 1000; break;
    case MM_TWIPS: units = 1440; break;
    default:
      // MM_TEXT ends up here: one logical unit to one pixel, with y growing downwards.
      dc.s.win_ext = SIZE{1, 1};
      dc.s.vp_ext = SIZE{1, 1};
      return;
  }
  // Units per inch against pixels per inch gives the physical scale; the negative y extent makes y
  // grow upwards.
  dc.s.win_ext = SIZE{units, units};
  dc.s.vp_ext = SIZE{dc.caps.dpi_x, -dc.caps.dpi_y};
}

// MM_ISOTROPIC: shrink the viewport extent on the axis whose scale is
// larger, keeping its sign, so that both axes have the same scale.
void Isotropic(Dc& dc) {
  if (dc.s.map_mode != MM_ISOTROPIC) return;
  SIZE& we = dc.s.win_ext;
  SIZE& ve = dc.s.vp_ext;
  // A zero extent has no scale to compare and would become a divisor below.
  if (we.cx == 0 || we.cy == 0 || ve.cx == 0 || ve.cy == 0) return;
  const long long wx = we.cx < 0 ? -static_cast<long long>(we.cx) : we.cx;
  const long long wy = we.cy < 0 ? -static_cast<long long>(we.cy) : we.cy;
  const long long vx = ve.cx < 0 ? -static_cast<long long>(ve.cx) : ve.cx;
  const long long vy = ve.cy < 0 ? -static_cast<long long>(ve.cy) : ve.cy;
  // Cross-multiplying compares vx / wx with vy / wy without losing the fraction. With a window
  // extent of 100 by 100 and a viewport of 200 by -100, 20000 exceeds 10000, so the x extent
  // shrinks to 100 and the y extent keeps its sign.
  if (vx * wy < vy * wx) {
    // The lower limit of 1 keeps rounding from producing a zero extent.
    const int n = std::max(1, ToInt(MulDiv64(vx, wy, wx)));
    ve.cy = ve.cy < 0 ? -n : n;
  } else if (vx * wy > vy * wx) {
    const int n = std::max(1, ToInt(MulDiv64(vy, wx, wy)));
    ve.cx = ve.cx < 0 ? -n : n;
  }
}

bool Scalable(const Dc& dc) { return dc.s.map_mode == MM_ISOTROPIC || dc.s.map_mode == MM_ANISOTROPIC; }

// The older calls answer x in the low word and y in the high word, so larger values are cut to 16
// bits: 70000 comes out as 4464.
DWORD Pack(POINT p) { return MAKELONG(LOWORD(p.x), LOWORD(p.y)); }
DWORD Pack(SIZE s) { return MAKELONG(LOWORD(s.cx), LOWORD(s.cy)); }

void ReattachBitmap(Dc& dc, HGDIOBJ before) {
  if (dc.kind != DcKind::kMemory || dc.s.bitmap == before) return;
  // The old bitmap is released only if it is still marked as belonging to this DC, so another DC's
  // claim on it is left alone.
  if (Object* prev = Get(before, Kind::kBitmap); prev && prev->selected_into == dc.self) prev->selected_into = HDC{};
  Object* bm = Get(dc.s.bitmap, Kind::kBitmap);
  if (!bm) return;
  // Stock bitmaps are not marked with an owner, so one DC's selection does not tie them up.
  if (!bm->stock) bm->selected_into = dc.self;
  AttachBitmap(dc, *bm);
}

int RegionResult(const Dc& dc) { return Empty(dc.EffectiveClip()) ? NULLREGION : SIMPLEREGION; }

}  // namespace

}  // namespace win::gdi

using win::gdi::Dc;
using win::gdi::DcKind;
using win::gdi::GetDc;

// ---- Device contexts -------------------------------------------------------

HDC GetDC(HWND hwnd) { return win::gdi::MakeWindowDc(hwnd, true, nullptr); }

HDC GetWindowDC(HWND hwnd) { return win::gdi::MakeWindowDc(hwnd, false, nullptr); }

int ReleaseDC(HWND hwnd, HDC hdc) {
  const Dc* dc = GetDc(hdc);
  // Created DCs are left to DeleteDC, and the window given must be the one the DC was obtained
  // for; otherwise the DC stays and the answer is 0.
  if (!dc || dc->created || dc->hwnd != hwnd) return 0;
  if (dc->kind != DcKind::kClient && dc->kind != DcKind::kWindow && dc->kind != DcKind::kScreen) return 0;
  win::gdi::RemoveDc(hdc);
  return 1;
}

namespace {

HDC MakeCreatedDc(const char* driver, const char* device, bool info_only) {
  using win::gdi::CaseCompare;
  // The display is recognised by driver name, ignoring case. For anything else the driver is not
  // looked at, and the device name has to match one of the host's printers.
  if (driver && CaseCompare(driver, "DISPLAY") == 0) {
    auto dc = win::gdi::NewDc(info_only ? DcKind::kInfo : DcKind::kScreen);
    dc->created = true;
    dc->caps = win::gdi::DisplayCaps();
    dc->bounds = RECT{0, 0, dc->caps.width, dc->caps.height};
    // An information context gets no surface, so Ready answers false for it while its capabilities
    // can still be read.
    if (!info_only) dc->surface = win::CurrentHost().SurfaceForWindow(HWND{});
    return win::gdi::AddDc(std::move(dc));
  }
  if (!device || !*device) return HDC{};
  for (const win::PrinterInfo& p : win::CurrentHost().Printers()) {
    if (CaseCompare(p.name, device) == 0) return win::gdi::NewPrinterDc(p, info_only);
  }
  return HDC{};
}

}  // namespace

HDC CreateDC(const char* driver, const char* device, const char*, const void*) {
  return MakeCreatedDc(driver, device, false);
}

HDC CreateIC(const char* driver, const char* device, const char*, const void*) {
  return MakeCreatedDc(driver, device, true);
}

BOOL DeleteDC(HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc || !dc->created) return FALSE;
  // The print job is dealt with while the DC still exists, as RemoveDc comes next.
  if (dc->kind == DcKind::kPrinter) win::gdi::AbandonJob(*dc);
  win::gdi::RemoveDc(hdc);
  return TRUE;
}

HWND WindowFromDC(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc && !dc->created ? dc->hwnd : HWND{};
}

int GetDeviceCaps(HDC hdc, int index) {
  const Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  const win::gdi::Caps& c = dc->caps;
  const bool printer = c.technology == DT_RASPRINTER;
  switch (index) {
    case DRIVERVERSION: return 0x030A;
    case TECHNOLOGY: return c.technology;
    // Millimetres are pixels x 25.4 / dpi, with both factors scaled by ten to stay in integers:
    // 1024 pixels at 96 dpi give 1024 x 254 / 960, rounded to 271.
    case HORZSIZE: return MulDiv(c.width, 254, c.dpi_x * 10);
    case VERTSIZE: return MulDiv(c.height, 254, c.dpi_y * 10);
    case HORZRES: return c.width;
    case VERTRES: return c.height;
    case BITSPIXEL: return c.bits_pixel;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    // Only depths up to 8 bits give a count, such as 256 for 8; deeper devices answer -1.
    case NUMCOLORS: return c.bits_pixel <= 8 ? 1 << c.bits_pixel : -1;
    case CURVECAPS: return 0x00FF;      // circles, pies, chords, ellipses, wide and styled
    case LINECAPS: return 0x00FE;       // polylines, wide and styled
    case POLYGONALCAPS: return 0x00FF;  // polygons and rectangles
    case CLIPCAPS: return 1;            // rectangles
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_STRETCHBLT | (printer ? RC_BANDING | RC_SCALING : 0);
    case ASPECTX:
    case ASPECTY: return 36;
    // This is the diagonal of 36 by 36, 50.9 rounded to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return c.dpi_x;
    case LOGPIXELSY: return c.dpi_y;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return printer ? c.page_width : 0;
    case PHYSICALHEIGHT: return printer ? c.page_height : 0;
    case PHYSICALOFFSETX: return printer ? c.offset_x : 0;
    case PHYSICALOFFSETY: return printer ? c.offset_y : 0;
  }
  return 0;
}

int SaveDC(HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc) return 0;
  // Only the state in s is saved; the bounds, origin and surface are not part of it. The level
  // answered is the stack depth after the push, so the first save is 1.
  dc->saved.push_back(dc->s);
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  Dc* dc = GetDc(hdc);
  if (!dc || level == 0) return FALSE;
  const long long n = static_cast<long long>(dc->saved.size());
  // A positive level is absolute and a negative one counts back from the newest. With three states
  // saved, 1 selects index 0 and -1 selects index 2.
  const long long index = level > 0 ? level - 1 : n + level;
  if (index < 0 || index >= n) return FALSE;
  const HGDIOBJ before = dc->s.bitmap;
  dc->s = dc->saved[static_cast<std::size_t>(index)];
  // The restored state and the ones saved after it are dropped, so a level can be restored once.
  dc->saved.resize(static_cast<std::size_t>(index));
  // The restored state may name another bitmap than the one attached, so a memory DC has to be
  // connected to it again.
  win::gdi::ReattachBitmap(*dc, before);
  return TRUE;
}

// ---- Mapping ---------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
  Dc* dc = GetDc(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int old = dc->s.map_mode;
  // Setting the mode already in force keeps the extents, including any the program chose in a
  // scalable mode.
  if (mode == old) return old;
  dc->s.map_mode = mode;
  // MM_ISOTROPIC starts from the MM_LOMETRIC extents, while MM_ANISOTROPIC keeps whatever extents
  // the previous mode left. Origins are untouched in either case.
  if (mode == MM_ISOTROPIC) {
    win::gdi::FixedExtents(*dc, MM_LOMETRIC);
  } else if (mode != MM_ANISOTROPIC) {
    win::gdi::FixedExtents(*dc, mode);
  }
  return old;
}

int GetMapMode(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.map_mode : 0;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.win_org;
  dc->s.win_org = POINT{x, y};
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.vp_org;
  dc->s.vp_org = POINT{x, y};
  return TRUE;
}

BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.win_org;
  dc->s.win_org.x += dx;
  dc->s.win_org.y += dy;
  return TRUE;
}

BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.vp_org;
  dc->s.vp_org.x += dx;
  dc->s.vp_org.y += dy;
  return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.win_ext;
  // In the fixed modes the call succeeds but changes nothing, because there the extents follow
  // from the device.
  if (!win::gdi::Scalable(*dc)) return TRUE;
  // Extents are divisors in the transforms, so zero is refused. The old extent has already been
  // written to the caller by then.
  if (x == 0 || y == 0) return FALSE;
  dc->s.win_ext = SIZE{x, y};
  // This reshapes the current viewport extent to fit the new window extent, so in MM_ISOTROPIC a
  // program sets the window extent first and the viewport extent after it.
  win::gdi::Isotropic(*dc);
  return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.vp_ext;
  if (!win::gdi::Scalable(*dc)) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->s.vp_ext = SIZE{x, y};
  // The requested viewport is a box to fit into: 300 by 200 against a 100 by 100 window extent
  // becomes 200 by 200.
  win::gdi::Isotropic(*dc);
  return TRUE;
}

namespace {

BOOL ScaleExt(HDC hdc, bool viewport, int xnum, int xdenom, int ynum, int ydenom, SIZE* old) {
  Dc* dc = GetDc(hdc);
  if (!dc || xdenom == 0 || ydenom == 0) return FALSE;
  SIZE& ext = viewport ? dc->s.vp_ext : dc->s.win_ext;
  if (old) *old = ext;
  if (!win::gdi::Scalable(*dc)) return TRUE;
  const int x = win::gdi::ToInt(win::gdi::MulDiv64(ext.cx, xnum, xdenom));
  const int y = win::gdi::ToInt(win::gdi::MulDiv64(ext.cy, ynum, ydenom));
  // A scale can round an extent away: 10 x 1 / 30 gives 0. The call then fails and leaves the
  // extent as it was.
  if (x == 0 || y == 0) return FALSE;
  ext = SIZE{x, y};
  win::gdi::Isotropic(*dc);
  return TRUE;
}

}  // namespace

BOOL ScaleWindowExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, SIZE* old) {
  return ScaleExt(hdc, false, xnum, xdenom, ynum, ydenom, old);
}

BOOL ScaleViewportExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, SIZE* old) {
  return ScaleExt(hdc, true, xnum, xdenom, ynum, ydenom, old);
}

BOOL GetWindowOrgEx(HDC hdc, POINT* out) {
  const Dc* dc = GetDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.win_org;
  return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* out) {
  const Dc* dc = GetDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.vp_org;
  return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, SIZE* out) {
  const Dc* dc = GetDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.win_ext;
  return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, SIZE* out) {
  const Dc* dc = GetDc(hdc);
  if (!dc || !out) return FALSE;
  *out = dc->s.vp_ext;
  return TRUE;
}

DWORD SetWindowOrg(HDC hdc, int x, int y) {
  POINT old{};
  // A result of 0 is ambiguous, as it stands for failure as well as for an old origin of (0, 0);
  // the Ex call tells them apart. The packed calls below share this.
  return SetWindowOrgEx(hdc, x, y, &old) ? win::gdi::Pack(old) : 0;
}
DWORD SetViewportOrg(HDC hdc, int x, int y) {
  POINT old{};
  return SetViewportOrgEx(hdc, x, y, &old) ? win::gdi::Pack(old) : 0;
}
DWORD SetWindowExt(HDC hdc, int x, int y) {
  SIZE old{};
  return SetWindowExtEx(hdc, x, y, &old) ? win::gdi::Pack(old) : 0;
}
DWORD SetViewportExt(HDC hdc, int x, int y) {
  SIZE old{};
  return SetViewportExtEx(hdc, x, y, &old) ? win::gdi::Pack(old) : 0;
}
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy) {
  POINT old{};
  return OffsetWindowOrgEx(hdc, dx, dy, &old) ? win::gdi::Pack(old) : 0;
}
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy) {
  POINT old{};
  return OffsetViewportOrgEx(hdc, dx, dy, &old) ? win::gdi::Pack(old) : 0;
}
DWORD GetWindowOrg(HDC hdc) {
  POINT p{};
  return GetWindowOrgEx(hdc, &p) ? win::gdi::Pack(p) : 0;
}
DWORD GetViewportOrg(HDC hdc) {
  POINT p{};
  return GetViewportOrgEx(hdc, &p) ? win::gdi::Pack(p) : 0;
}
DWORD GetWindowExt(HDC hdc) {
  SIZE s{};
  return GetWindowExtEx(hdc, &s) ? win::gdi::Pack(s) : 0;
}
DWORD GetViewportExt(HDC hdc) {
  SIZE s{};
  return GetViewportExtEx(hdc, &s) ? win::gdi::Pack(s) : 0;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
  const Dc* dc = GetDc(hdc);
  // A count of zero or less succeeds without touching the array, which may then be null.
  if (!dc || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->ToDevice(points[i]);
  return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
  const Dc* dc = GetDc(hdc);
  if (!dc || (count > 0 && !points)) return FALSE;
  for (int i = 0; i < count; ++i) points[i] = dc->ToLogical(points[i]);
  return TRUE;
}

// ---- Colours and modes -----------------------------------------------------

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  Dc* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->s.text_color;
  // Only the three colour bytes are kept, so 0x02FF0000 is stored as 0x00FF0000.
  dc->s.text_color = color & 0xFFFFFF;
  return old;
}

COLORREF GetTextColor(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.text_color : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  Dc* dc = GetDc(hdc);
  if (!dc) return CLR_INVALID;
  const COLORREF old = dc->s.bk_color;
  dc->s.bk_color = color & 0xFFFFFF;
  return old;
}

COLORREF GetBkColor(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.bk_color : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  Dc* dc = GetDc(hdc);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int old = dc->s.bk_mode;
  dc->s.bk_mode = mode;
  return old;
}

int GetBkMode(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.bk_mode : 0;
}

int SetROP2(HDC hdc, int rop2) {
  Dc* dc = GetDc(hdc);
  if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  const int old = dc->s.rop2;
  dc->s.rop2 = rop2;
  return old;
}

int GetROP2(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.rop2 : 0;
}

int SetPolyFillMode(HDC hdc, int mode) {
  Dc* dc = GetDc(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  const int old = dc->s.poly_fill_mode;
  dc->s.poly_fill_mode = mode;
  return old;
}

int GetPolyFillMode(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.poly_fill_mode : 0;
}

UINT SetTextAlign(HDC hdc, UINT align) {
  Dc* dc = GetDc(hdc);
  // Zero is a valid alignment, so failure is reported with all bits set.
  if (!dc) return 0xFFFFFFFF;
  const UINT old = dc->s.text_align;
  // TA_CENTER and TA_BASELINE contain the bits of TA_RIGHT and TA_BOTTOM, so these three values
  // cover the alignment flags; other bits are dropped.
  dc->s.text_align = align & (TA_UPDATECP | TA_CENTER | TA_BASELINE);
  return old;
}

UINT GetTextAlign(HDC hdc) {
  const Dc* dc = GetDc(hdc);
  return dc ? dc->s.text_align : 0xFFFFFFFF;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
  Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->s.brush_org;
  dc->s.brush_org = POINT{x, y};
  return TRUE;
}

DWORD SetBrushOrg(HDC hdc, int x, int y) {
  POINT old{};
  return SetBrushOrgEx(hdc, x, y, &old) ? win::gdi::Pack(old) : 0;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) { return GetDc(hdc) ? color & 0xFFFFFF : CLR_INVALID; }

// ---- Clipping ----------------------------------------------------------------

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  // The rectangle is turned into device pixels now, so later changes to the mapping do not move
  // the clip.
  const RECT r = dc->ToDevice(RECT{left, top, right, bottom});
  // Without a clip the first call starts from the bounds. Later calls can only shrink the area;
  // SelectClipRgn or RestoreDC widens it again.
  dc->s.clip = win::gdi::Intersect(dc->s.has_clip ? dc->s.clip : dc->bounds, r);
  dc->s.has_clip = true;
  return win::gdi::RegionResult(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (!rgn) {
    // Null removes the program's clip, and the bounds remain as the limit.
    dc->s.has_clip = false;
    return win::gdi::RegionResult(*dc);
  }
  const win::gdi::Object* o = win::gdi::Get(win::ToObj(rgn), win::gdi::Kind::kRegion);
  if (!o) return ERROR;
  // The rectangle is copied, so changing or deleting the region afterwards does not affect the DC.
  dc->s.clip = o->region;  // a region is in device pixels
  dc->s.has_clip = true;
  return win::gdi::RegionResult(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  Dc* dc = GetDc(hdc);
  if (!dc) return ERROR;
  if (dc->s.has_clip) {
    const int x = (dc->FlipsX() ? -1 : 1) * dc->WidthToDevice(dx);
    const int y = (dc->FlipsY() ? -1 : 1) * dc->HeightToDevice(dy);
    dc->s.clip = RECT{dc->s.clip.left + x, dc->s.clip.top + y, dc->s.clip.right + x, dc->s.clip.bottom + y};
  }
  return win::gdi::RegionResult(*dc);
}

int GetClipBox(HDC hdc, RECT* out) {
  const Dc* dc = GetDc(hdc);
  if (!dc || !out) return ERROR;
  const RECT clip = dc->EffectiveClip();
  *out = win::gdi::Empty(clip) ? RECT{} : dc->ToLogical(clip);
  return win::gdi::RegionResult(*dc);
}

BOOL PtVisible(HDC hdc, int x, int y) {
  const Dc* dc = GetDc(hdc);
  if (!dc) return FALSE;
  const POINT p = dc->ToDevice(POINT{x, y});
  const RECT c = dc->EffectiveClip();
  // The right and bottom edges lie outside, so a clip from 0 to 10 contains pixel 9 but not 10,
  // and an empty clip contains no point.
  return p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
  const Dc* dc = GetDc(hdc);
  if (!dc || !rect) return FALSE;
  // Partial overlap is enough: one shared pixel makes the rectangle visible.
  return win::gdi::Empty(win::gdi::Intersect(dc->EffectiveClip(), dc->ToDevice(*rect))) ? FALSE : TRUE;
}

// ---- Helpers and the window layer's calls ------------------------------------

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long v = win::gdi::MulDiv64(number, numerator, denominator);
  // A result outside the int range answers -1, as a zero denominator does: 0x7FFFFFFF x 2 / 1
  // fails. A true result of -1 looks the same to the caller.
  if (v > 0x7FFFFFFF || v < -0x7FFFFFFFLL - 1) return -1;
  return static_cast<int>(v);
}

namespace win {

HDC CreatePaintDC(HWND hwnd, const RECT& clip) { return gdi::MakeWindowDc(hwnd, true, &clip); }

void DeletePaintDC(HDC hdc) {
  const gdi::Dc* dc = gdi::GetDc(hdc);
  // Only DCs made with a paint rectangle are removed, so passing one from GetDC does nothing.
  if (dc && dc->paint) gdi::RemoveDc(hdc);
}

}  // namespace win
