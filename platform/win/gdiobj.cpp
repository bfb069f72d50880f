// GDI objects: the handle table, stock objects, creating, selecting,
// deleting and describing pens, brushes, fonts and regions (gdi.h).
//
// Pens, brushes, fonts, bitmaps, regions and DCs share one table. An object
// is in use while a DC has it selected or keeps it in a state saved by
// SaveDC; DeleteObject refuses it then, and always refuses stock objects.
#include <cctype>
#include <cstring>

#include "platform/win/gdiobj.h"
#include "platform/win/handle.h"

namespace win::gdi {

namespace {

// GDI handles start above the system colour numbers, so that a class brush
// of COLOR_* + 1 and a real brush can never share a value.
HandleTable<HGDIOBJ, Object>& Table() {
  // The table is built on the first call, so code running during another file's static
  // initialisation can already add objects to it.
  static HandleTable<HGDIOBJ, Object> table(0x0100);
  return table;
}

// This relies on SYSTEM_FIXED_FONT being the highest stock index. An object with a higher number
// would need this bound raised, or Stock would refuse it.
constexpr int kStockCount = SYSTEM_FIXED_FONT + 1;

// Slots hold null handles until Stock first fills them. The handles stay cached from then on,
// which works because DeleteObject refuses objects flagged as stock.
HGDIOBJ g_stock[kStockCount];
HGDIOBJ g_default_bitmap;

std::unique_ptr<Object> MakePen(UINT style, int width, COLORREF color) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kPen;
  o->pen.lopnStyle = style;
  // The width travels in x alone; y is set to 0 here and no code below reads it.
  o->pen.lopnWidth = POINT{width, 0};
  o->pen.lopnColor = color;
  return o;
}

std::unique_ptr<Object> MakeBrush(UINT style, COLORREF color, int hatch) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kBrush;
  o->brush.lbStyle = style;
  o->brush.lbColor = color;
  o->brush.lbHatch = hatch;
  return o;
}

std::unique_ptr<Object> MakeFont(const LOGFONT& lf) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kFont;
  o->font = lf;
  // A caller's LOGFONT may fill all of lfFaceName without a terminator, so the last character is
  // forced to null and later string reads stop inside the array.
  o->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  return o;
}

LOGFONT StockFont(const char* face, int height, int weight, BYTE pitch_family, BYTE charset) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = charset;
  lf.lfPitchAndFamily = pitch_family;
  // strncpy adds no terminator when the name fills the space it is given; MakeFont writes it
  // afterwards.
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

// Returns null for an index that names no stock object, which makes Stock hand back a null handle.
std::unique_ptr<Object> MakeStock(int index) {
  std::unique_ptr<Object> o;
  switch (index) {
    case WHITE_BRUSH: o = MakeBrush(BS_SOLID, RGB(255, 255, 255), 0); break;
    case LTGRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(192, 192, 192), 0); break;
    case GRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(128, 128, 128), 0); break;
    case DKGRAY_BRUSH: o = MakeBrush(BS_SOLID, RGB(64, 64, 64), 0); break;
    case BLACK_BRUSH: o = MakeBrush(BS_SOLID, RGB(0, 0, 0), 0); break;
    case NULL_BRUSH: o = MakeBrush(BS_NULL, 0, 0); break;
    // Stock pens have width 0, which PenOf raises to one device pixel, so they stay one pixel wide
    // whatever the mapping.
    case WHITE_PEN: o = MakePen(PS_SOLID, 0, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = MakePen(PS_SOLID, 0, RGB(0, 0, 0)); break;
    case NULL_PEN: o = MakePen(PS_NULL, 0, 0); break;
    // The screen's fonts are sized in pixels whatever the mapping.
    case OEM_FIXED_FONT:
      o = MakeFont(StockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET));
      break;
    case ANSI_FIXED_FONT:
      o = MakeFont(StockFont("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET));
      break;
    case ANSI_VAR_FONT:
      o = MakeFont(StockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET));
      break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
      o = MakeFont(StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET));
      break;
    case SYSTEM_FIXED_FONT:
      o = MakeFont(StockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET));
      break;
    default: return nullptr;
  }
  // This flag does two jobs: DeleteObject refuses the object, and SelectObject lets a stock bitmap
  // sit in several memory DCs at once.
  o->stock = true;
  if (o->kind == Kind::kFont) o->font_in_pixels = true;
  return o;
}

// Walks the whole table and compares the handle with the current state of each DC and with every
// state it has saved. The saved ones count because restoring one would otherwise bring back a
// handle to a deleted object. Regions are not compared.
bool SelectedAnywhere(HGDIOBJ h) {
  bool found = false;
  Table().ForEach([&](HGDIOBJ, Object& o) {
    // This return leaves only the lambda; ForEach goes on to the remaining objects, which are then
    // skipped cheaply once a match is known.
    if (found || o.kind != Kind::kDc || !o.dc) return;
    auto uses = [&](const DcState& s) { return s.pen == h || s.brush == h || s.font == h || s.bitmap == h; };
    if (uses(o.dc->s)) found = true;
    for (const DcState& s : o.dc->saved) {
      if (uses(s)) found = true;
    }
  });
  return found;
}

}  // namespace

Object* Get(HGDIOBJ h) { return h ? Table().Get(h) : nullptr; }

// All kinds share one table, so a live handle may still be of the wrong kind. Checking here lets
// callers use the matching member, such as pen or brush, without testing again.
Object* Get(HGDIOBJ h, Kind kind) {
  Object* o = Get(h);
  return o && o->kind == kind ? o : nullptr;
}

Dc* GetDc(HDC hdc) {
  Object* o = Get(HGDIOBJ{hdc.raw()}, Kind::kDc);
  return o ? o->dc.get() : nullptr;
}

HGDIOBJ Add(std::unique_ptr<Object> obj) { return Table().Add(std::move(obj)); }

HDC AddDc(std::unique_ptr<Dc> dc) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kDc;
  // The plain pointer is taken before the move because the handle to store in self exists only
  // after Add. Moving the unique_ptr does not move the Dc itself, so the pointer still holds.
  Dc* raw = dc.get();
  o->dc = std::move(dc);
  const HGDIOBJ h = Add(std::move(o));
  raw->self = HDC{h.raw()};
  return raw->self;
}

void RemoveDc(HDC hdc) {
  Dc* dc = GetDc(hdc);
  if (!dc) return;
  // Clears the bitmap's mark so that another memory DC can select it and DeleteObject can accept
  // it. Pens, brushes and fonts need no such step, as SelectedAnywhere looks only at DCs still in
  // the table.
  if (Object* bm = Get(dc->s.bitmap, Kind::kBitmap); bm && bm->selected_into == hdc) bm->selected_into = HDC{};
  // The surface goes before the DC's objects could: a host's surface may
  // still flush what was drawn.
  dc->surface.reset();
  Table().Remove(HGDIOBJ{hdc.raw()});
}

void Remove(HGDIOBJ h) { Table().Remove(h); }

// Matches by the address of the pixel storage, not by its contents, so two bitmaps with equal
// pixels are told apart. Gives null when no bitmap in the table owns these bits.
Object* FindBitmap(const BitmapBits& bits) {
  Object* found = nullptr;
  Table().ForEach([&](HGDIOBJ, Object& o) {
    if (o.kind == Kind::kBitmap && o.bits.get() == &bits) found = &o;
  });
  return found;
}

std::size_t CountDcs() {
  std::size_t n = 0;
  Table().ForEach([&](HGDIOBJ, Object& o) { n += o.kind == Kind::kDc ? 1 : 0; });
  return n;
}

// Creates each stock object on first request and returns the same handle afterwards. An index out
// of range, or one without an object, gives a null handle.
HGDIOBJ Stock(int index) {
  if (index < 0 || index >= kStockCount) return HGDIOBJ{};
  if (!g_stock[index]) {
    if (index == DEVICE_DEFAULT_FONT) {
      // Both indexes share one object, so the two handles compare equal.
      g_stock[index] = Stock(SYSTEM_FONT);
    } else if (auto o = MakeStock(index)) {
      g_stock[index] = Add(std::move(o));
    }
  }
  return g_stock[index];
}

// One monochrome 1x1 bitmap serves every new memory DC. It is flagged as stock, so SelectObject
// never ties it to a single DC through selected_into.
HGDIOBJ DefaultBitmap() {
  if (!g_default_bitmap) {
    auto o = std::make_unique<Object>();
    o->kind = Kind::kBitmap;
    o->stock = true;
    o->bits = std::make_shared<BitmapBits>();
    o->bits->width = 1;
    o->bits->height = 1;
    o->bits->bits_pixel = 1;
    o->bits->pixels.assign(1, 0xFF000000u);
    o->recording = std::make_shared<Recording>();
    g_default_bitmap = Add(std::move(o));
  }
  return g_default_bitmap;
}

void ResetState(Dc& dc) {
  // The bitmap outlives the reset. Dropping it would leave its selected_into naming a DC that no
  // longer holds it, and DeleteObject would go on refusing it.
  const HGDIOBJ bitmap = dc.s.bitmap;
  dc.s = DcState{};
  dc.s.pen = Stock(BLACK_PEN);
  dc.s.brush = Stock(WHITE_BRUSH);
  dc.s.font = Stock(SYSTEM_FONT);
  dc.s.bitmap = bitmap;
}

std::unique_ptr<Dc> NewDc(DcKind kind) {
  auto dc = std::make_unique<Dc>();
  dc->kind = kind;
  ResetState(*dc);
  // This must follow ResetState, which keeps whatever bitmap is there, here still the initial one.
  // The DC has no handle until AddDc puts it in the table.
  if (kind == DcKind::kMemory) dc->s.bitmap = DefaultBitmap();
  return dc;
}

SurfacePen PenOf(const Dc& dc) {
  SurfacePen p;
  const Object* o = Get(dc.s.pen, Kind::kPen);
  // If the selected handle no longer names a pen, drawing falls back to the stock black pen, so o
  // is not null below.
  if (!o) o = Get(Stock(BLACK_PEN));
  p.style = o->pen.lopnStyle;
  p.color = o->pen.lopnColor;
  // The logical width is scaled to device units and kept to at least 1, so a pen of width 0, or
  // one scaled down to nothing, still draws a line.
  p.width = std::max(1, dc.WidthToDevice(o->pen.lopnWidth.x));
  return p;
}

SurfaceBrush BrushOf(const Dc&, HGDIOBJ brush) {
  SurfaceBrush b;
  const Object* o = Get(brush, Kind::kBrush);
  // Unlike PenOf, a handle that is not a brush yields the null style, so nothing is filled rather
  // than filled in a default colour.
  if (!o) {
    b.style = BS_NULL;
    return b;
  }
  b.style = o->brush.lbStyle;
  b.color = o->brush.lbColor;
  b.hatch = o->brush.lbHatch;
  return b;
}

// Computes a * b / c rounded to nearest, with halves going away from zero: 7 * 1 / 2 gives (7 + 1)
// / 2 = 4, and -7 * 1 / 2 gives -4. A zero divisor gives 0. The product a * b must fit in 64 bits.
long long MulDiv64(long long a, long long b, long long c) {
  if (c == 0) return 0;
  long long n = a * b;
  // The sign is worked out before n is made positive, because adding d / 2 rounds correctly only
  // for non-negative values.
  const bool neg = (n < 0) != (c < 0);
  if (n < 0) n = -n;
  const long long d = c < 0 ? -c : c;
  const long long q = (n + d / 2) / d;
  return neg ? -q : q;
}

int ToInt(long long v) {
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  // The lower limit mirrors the upper one, so -0x80000000 becomes -0x7FFFFFFF and a result can be
  // negated without overflow.
  if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
  return static_cast<int>(v);
}

int CaseCompare(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // The cast matters: tolower is undefined for negative values other than EOF, which characters
    // above 127 become where char is signed.
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // With equal beginnings the shorter text sorts first, so "Arial" against "Arial Narrow" gives
  // -1.
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace win::gdi

using win::gdi::Get;
using win::gdi::Kind;
using win::gdi::Object;

// ---- Creating ------------------------------------------------------------------

HGDIOBJ GetStockObject(int index) { return win::gdi::Stock(index); }
// The kind check turns an index of another sort, such as WHITE_BRUSH, into a null handle instead
// of a brush disguised as a pen. The same holds for the brush and font versions.
HPEN GetStockPen(int index) { return Get(win::gdi::Stock(index), Kind::kPen) ? HPEN{win::gdi::Stock(index).raw()} : HPEN{}; }
HBRUSH GetStockBrush(int index) {
  return Get(win::gdi::Stock(index), Kind::kBrush) ? HBRUSH{win::gdi::Stock(index).raw()} : HBRUSH{};
}
HFONT GetStockFont(int index) {
  return Get(win::gdi::Stock(index), Kind::kFont) ? HFONT{win::gdi::Stock(index).raw()} : HFONT{};
}

HPEN CreatePen(UINT style, int width, COLORREF color) {
  if (style > PS_INSIDEFRAME) return HPEN{};
  // A negative width is taken by its size, so -3 makes a pen of width 3.
  return HPEN{win::gdi::Add(win::gdi::MakePen(style, width < 0 ? -width : width, color)).raw()};
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  return pen ? CreatePen(pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor) : HPEN{};
}

HBRUSH CreateSolidBrush(COLORREF color) {
  // The mask drops the top byte and keeps the three colour bytes: 0x02FF8040 is stored as
  // 0xFF8040.
  return HBRUSH{win::gdi::Add(win::gdi::MakeBrush(BS_SOLID, color & 0xFFFFFF, 0)).raw()};
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return HBRUSH{};
  return HBRUSH{win::gdi::Add(win::gdi::MakeBrush(BS_HATCHED, color & 0xFFFFFF, hatch)).raw()};
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return HBRUSH{};
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    // This makes a new brush that the caller can delete, unlike the stock NULL_BRUSH. The colour
    // and hatch passed in are ignored.
    case BS_NULL: return HBRUSH{win::gdi::Add(win::gdi::MakeBrush(BS_NULL, 0, 0)).raw()};
    case BS_HATCHED: return CreateHatchBrush(brush->lbHatch, brush->lbColor);
  }
  return HBRUSH{};  // pattern and device-independent brushes are not made here
}

HFONT CreateFontIndirect(const LOGFONT* font) {
  return font ? HFONT{win::gdi::Add(win::gdi::MakeFont(*font)).raw()} : HFONT{};
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
                 BYTE pitch_and_family, const char* face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeout;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = out_precision;
  lf.lfClipPrecision = clip_precision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitch_and_family;
  // Names longer than LF_FACESIZE - 1 characters are cut; MakeFont, reached through
  // CreateFontIndirect, supplies the terminator.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = std::make_unique<Object>();
  o->kind = Kind::kRegion;
  o->region = win::gdi::Normalise(RECT{left, top, right, bottom});
  // An empty box is stored as a default RECT, so GetRgnBox does not report leftover coordinates
  // for it. SetRectRgn follows the same rule.
  if (win::gdi::Empty(o->region)) o->region = RECT{};
  return HRGN{win::gdi::Add(std::move(o)).raw()};
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : HRGN{};
}

int GetRgnBox(HRGN rgn, RECT* out) {
  const Object* o = Get(win::ToObj(rgn), Kind::kRegion);
  // On a handle that is not a region, out is left unwritten. For a valid region out may be null
  // when only the type is wanted.
  if (!o) return ERROR;
  if (out) *out = o->region;
  return win::gdi::Empty(o->region) ? NULLREGION : SIMPLEREGION;
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  Object* o = Get(win::ToObj(rgn), Kind::kRegion);
  if (!o) return FALSE;
  o->region = win::gdi::Normalise(RECT{left, top, right, bottom});
  if (win::gdi::Empty(o->region)) o->region = RECT{};
  return TRUE;
}

// ---- Selecting -----------------------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  win::gdi::Dc* dc = win::gdi::GetDc(hdc);
  Object* o = Get(obj);
  if (!dc || !o) return HGDIOBJ{};
  HGDIOBJ old;
  switch (o->kind) {
    case Kind::kPen: old = dc->s.pen; dc->s.pen = obj; return old;
    case Kind::kBrush: old = dc->s.brush; dc->s.brush = obj; return old;
    case Kind::kFont: old = dc->s.font; dc->s.font = obj; return old;
    // Selecting a region sets the clip region, and the value returned is the result code of
    // SelectClipRgn in a handle's clothing. Callers must not select it back as a previous object.
    case Kind::kRegion: return HGDIOBJ{static_cast<WORD>(SelectClipRgn(hdc, HRGN{obj.raw()}))};
    case Kind::kBitmap: {
      if (dc->kind != win::gdi::DcKind::kMemory) return HGDIOBJ{};
      // Reselecting the current bitmap stops here, so it is not attached a second time.
      if (obj == dc->s.bitmap) return obj;
      // A bitmap that is not stock can be in only one DC at a time; a second DC gets a null handle
      // and keeps its own bitmap.
      if (!o->stock && o->selected_into && o->selected_into != hdc) return HGDIOBJ{};
      old = dc->s.bitmap;
      // The outgoing bitmap is released only if this DC holds the mark. If a saved state still
      // names it, SelectedAnywhere keeps DeleteObject from removing it.
      if (Object* prev = Get(old, Kind::kBitmap); prev && prev->selected_into == hdc) prev->selected_into = HDC{};
      dc->s.bitmap = obj;
      if (!o->stock) o->selected_into = hdc;
      win::gdi::AttachBitmap(*dc, *o);
      return old;
    }
    case Kind::kDc: break;
  }
  return HGDIOBJ{};
}

HPEN SelectObject(HDC hdc, HPEN pen) {
  // Checking the kind first keeps a mistyped handle from replacing some other object in the DC and
  // returning, say, the old brush as an HPEN. The overloads below do likewise.
  return Get(win::ToObj(pen), Kind::kPen) ? win::FromObj<HPEN>(SelectObject(hdc, win::ToObj(pen))) : HPEN{};
}
HBRUSH SelectObject(HDC hdc, HBRUSH brush) {
  return Get(win::ToObj(brush), Kind::kBrush) ? win::FromObj<HBRUSH>(SelectObject(hdc, win::ToObj(brush)))
                                              : HBRUSH{};
}
HFONT SelectObject(HDC hdc, HFONT font) {
  return Get(win::ToObj(font), Kind::kFont) ? win::FromObj<HFONT>(SelectObject(hdc, win::ToObj(font))) : HFONT{};
}
HBITMAP SelectObject(HDC hdc, HBITMAP bitmap) {
  return Get(win::ToObj(bitmap), Kind::kBitmap) ? win::FromObj<HBITMAP>(SelectObject(hdc, win::ToObj(bitmap)))
                                                : HBITMAP{};
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  const win::gdi::Dc* dc = win::gdi::GetDc(hdc);
  if (!dc) return HGDIOBJ{};
  switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_BITMAP: return dc->s.bitmap;
  }
  return HGDIOBJ{};
}

// ---- Deleting and describing -------------------------------------------------

BOOL DeleteObject(HGDIOBJ obj) {
  Object* o = Get(obj);
  // DCs are refused here because they leave through RemoveDc, which also frees the bitmap's mark
  // and the surface.
  if (!o || o->kind == Kind::kDc || o->stock) return FALSE;
  // Regions skip the test for use, as SelectedAnywhere compares only pens, brushes, fonts and
  // bitmaps.
  if (o->kind != Kind::kRegion && (win::gdi::SelectedAnywhere(obj) || o->selected_into)) return FALSE;
  win::gdi::Remove(obj);
  return TRUE;
}

// Each typed overload first confirms the kind, so a brush handle passed as a pen returns FALSE and
// the brush survives.
BOOL DeleteObject(HPEN obj) { return Get(win::ToObj(obj), Kind::kPen) ? DeleteObject(win::ToObj(obj)) : FALSE; }
BOOL DeleteObject(HBRUSH obj) { return Get(win::ToObj(obj), Kind::kBrush) ? DeleteObject(win::ToObj(obj)) : FALSE; }
BOOL DeleteObject(HFONT obj) { return Get(win::ToObj(obj), Kind::kFont) ? DeleteObject(win::ToObj(obj)) : FALSE; }
BOOL DeleteObject(HBITMAP obj) {
  return Get(win::ToObj(obj), Kind::kBitmap) ? DeleteObject(win::ToObj(obj)) : FALSE;
}
BOOL DeleteObject(HRGN obj) { return Get(win::ToObj(obj), Kind::kRegion) ? DeleteObject(win::ToObj(obj)) : FALSE; }

namespace {

// A null buffer asks for the size needed. A buffer even one byte too small gets nothing and the
// result is 0, so callers never see half a structure.
template <class T>
int CopyOut(const T& value, int count, void* out) {
  if (!out) return static_cast<int>(sizeof(T));
  if (count < static_cast<int>(sizeof(T))) return 0;
  std::memcpy(out, &value, sizeof(T));
  return static_cast<int>(sizeof(T));
}

}  // namespace

int GetObject(HGDIOBJ obj, int count, void* out) {
  const Object* o = Get(obj);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::kPen: return CopyOut(o->pen, count, out);
    case Kind::kBrush: return CopyOut(o->brush, count, out);
    case Kind::kFont: return CopyOut(o->font, count, out);
    case Kind::kBitmap: {
      BITMAP bm;
      bm.bmWidth = o->bits->width;
      bm.bmHeight = o->bits->height;
      bm.bmBitsPixel = static_cast<BYTE>(o->bits->bits_pixel);
      // Rows are rounded up to whole 16-bit words: 17 pixels at 1 bit give (17 + 15) / 16 = 2
      // words, or 4 bytes, and 3 pixels at 24 bits give 5 words, or 10 bytes.
      bm.bmWidthBytes = ((o->bits->width * o->bits->bits_pixel + 15) / 16) * 2;
      return CopyOut(bm, count, out);
    }
    case Kind::kRegion:
    case Kind::kDc: break;
  }
  return 0;
}

int GetObject(HPEN obj, int count, void* out) { return GetObject(win::ToObj(obj), count, out); }
int GetObject(HBRUSH obj, int count, void* out) { return GetObject(win::ToObj(obj), count, out); }
int GetObject(HFONT obj, int count, void* out) { return GetObject(win::ToObj(obj), count, out); }
int GetObject(HBITMAP obj, int count, void* out) { return GetObject(win::ToObj(obj), count, out); }

int GetObjectType(HGDIOBJ obj) {
  const Object* o = Get(obj);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::kPen: return OBJ_PEN;
    case Kind::kBrush: return OBJ_BRUSH;
    case Kind::kFont: return OBJ_FONT;
    case Kind::kBitmap: return OBJ_BITMAP;
    case Kind::kRegion: return OBJ_REGION;
    // DCs share one kind in the table, so the Dc's own kind decides between a memory DC and any
    // other.
    case Kind::kDc: return o->dc->kind == win::gdi::DcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
  }
  return 0;
}

// Changes nothing in the object; the result says only whether the handle is in the table.
BOOL UnrealizeObject(HGDIOBJ obj) { return Get(obj) ? TRUE : FALSE; }

std::size_t win::DcCount() { return win::gdi::CountDcs(); }
