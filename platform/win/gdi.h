// GDI: device contexts, mapping modes, pens, brushes, fonts, bitmaps, text
// and the drawing calls, as the programs, the class library and the controls
// call them.
//
// A device context (HDC) holds the drawing state (mapping mode, window and
// viewport origins and extents, the selected pen, brush, font and bitmap,
// colours, modes, text alignment, clip rectangle, current position) and
// draws through a win::Surface (surface.h) that the host supplies: every
// coordinate is turned into device pixels here, so a surface only ever sees
// device pixels. Fonts are chosen by LOGFONT and measured by a real font
// engine (font.h), so every host lays text out alike. Clipping is by
// rectangles only (no general regions). GDI objects and DCs are 16-bit
// handles of one table; an object selected into a DC (or kept by SaveDC) is
// not deleted, and stock objects are never deleted. One thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/rect.h"  // the rectangle helpers
#include "platform/win/windef.h"

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

// ---- Mapping modes --------------------------------------------------------

constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// ---- Device capabilities (GetDeviceCaps) ----------------------------------

constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;   // width of the drawable area in millimetres
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;    // width of the drawable area in pixels
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMMARKERS = 20;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int PDEVICESIZE = 26;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;
constexpr int PHYSICALWIDTH = 110;    // the whole page, printers only
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;  // the page's unprintable left edge
constexpr int PHYSICALOFFSETY = 113;

constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;

constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_STRETCHBLT = 0x0800;

// ---- Stock objects (GetStockObject) ---------------------------------------

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;  // no palettes here: GetStockObject gives null
constexpr int SYSTEM_FIXED_FONT = 16;

// Object types (GetObjectType).
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;
constexpr int OBJ_MEMDC = 10;

// ---- Pens and brushes -----------------------------------------------------

constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;

constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

struct LOGPEN {
  UINT lopnStyle = PS_SOLID;
  POINT lopnWidth;  // x is the width, in logical units; y is unused
  COLORREF lopnColor = 0;
};

struct LOGBRUSH {
  UINT lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  int lbHatch = 0;
};

// ---- Fonts ----------------------------------------------------------------

constexpr int LF_FACESIZE = 32;

constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE OEM_CHARSET = 255;

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// lfHeight > 0: the cell height (ascent + descent), < 0: the character
// height (cell less internal leading), 0: a default size; both in logical
// units of the DC the font is used in. lfWidth 0: the face's own aspect.
struct LOGFONT {
  int lfHeight = 0;
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = 0;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};

// tmPitchAndFamily bits (TMPF_FIXED_PITCH set means a variable pitch font,
// as the platform has it).
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

// Text metrics of the font selected into a DC, in that DC's logical units.
struct TEXTMETRIC {
  int tmHeight = 0;
  int tmAscent = 0;
  int tmDescent = 0;
  int tmInternalLeading = 0;
  int tmExternalLeading = 0;
  int tmAveCharWidth = 0;
  int tmMaxCharWidth = 0;
  int tmWeight = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
  BYTE tmFirstChar = 0;
  BYTE tmLastChar = 0;
  BYTE tmDefaultChar = 0;
  BYTE tmBreakChar = 0;
  BYTE tmPitchAndFamily = 0;
  BYTE tmCharSet = 0;
  int tmOverhang = 0;
  int tmDigitizedAspectX = 0;
  int tmDigitizedAspectY = 0;
};

// ---- Bitmaps --------------------------------------------------------------

// GetObject of a bitmap. bmBits is null: the pixels stay inside the layer.
struct BITMAP {
  int bmType = 0;
  int bmWidth = 0;
  int bmHeight = 0;
  int bmWidthBytes = 0;
  BYTE bmPlanes = 1;
  BYTE bmBitsPixel = 0;
  void* bmBits = nullptr;
};

// Raster operations of BitBlt / PatBlt (ternary: pattern, source,
// destination) and of pens (binary, SetROP2).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// ---- Modes, alignment, text -----------------------------------------------

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

constexpr UINT ETO_GRAYED = 0x0001;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;  // the high byte of the format is the tab size
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_INTERNAL = 0x1000;

// Region results (clipping calls).
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// ---- Printing ---------------------------------------------------------------

struct DOCINFO {
  int cbSize = 0;
  const char* lpszDocName = nullptr;
  const char* lpszOutput = nullptr;  // a file to print to, or null
};

// Called while a job prints (from EndPage); FALSE cancels the job.
using ABORTPROC = BOOL (*)(HDC, int);

constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// Escape codes handled (the others answer 0, "not supported").
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;

namespace win {

// A printer the host offers (Host::Printers). Sizes in device pixels.
struct PrinterInfo {
  std::string name;    // the device name CreateDC takes
  std::string driver;  // the driver name
  std::string port;    // the output port
  int dpi_x = 300;
  int dpi_y = 300;
  int page_width = 2550;  // the physical page (Letter at 300 dpi)
  int page_height = 3300;
  int offset_x = 0;  // the printable area inside the page
  int offset_y = 0;
  int printable_width = 2550;
  int printable_height = 3300;
};

// A print job as StartDoc starts it (Host::StartPrintJob).
struct PrintJobInfo {
  std::string document;  // DOCINFO::lpszDocName
  std::string output;    // DOCINFO::lpszOutput, empty for the printer itself
};

}  // namespace win

// ---- Device contexts ------------------------------------------------------

// A DC of the window's client area (origin at its client top-left, clipped to
// the client area), or of the whole screen for a null window. Released with
// ReleaseDC. Null when the window does not exist.
HDC GetDC(HWND hwnd);
// A DC of the whole window, non-client area included (origin at the top-left
// corner of its window rectangle).
HDC GetWindowDC(HWND hwnd);
// 1 when hdc was a DC of the window (GetDC, GetWindowDC, BeginPaint) and is
// now released; 0 otherwise (a memory DC, another window's DC).
int ReleaseDC(HWND hwnd, HDC hdc);
// driver "DISPLAY": a DC of the screen. Otherwise device names a printer of
// the host (Host::Printers, case-insensitive); null when there is none such.
// output and devmode are not used.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* devmode);
// The same as CreateDC, for asking about the device: drawing on it fails.
HDC CreateIC(const char* driver, const char* device, const char* output, const void* devmode);
// A memory DC with the device capabilities of hdc (the screen for null),
// holding a 1 x 1 monochrome bitmap until another is selected.
HDC CreateCompatibleDC(HDC hdc);
// For DCs of CreateDC, CreateIC and CreateCompatibleDC; FALSE for the others
// (they are released by ReleaseDC / EndPaint).
BOOL DeleteDC(HDC hdc);
// The window of a DC from GetDC, GetWindowDC or BeginPaint, else null.
HWND WindowFromDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

// Saves the drawing state; answers its level (1 for the first), 0 on failure.
int SaveDC(HDC hdc);
// level > 0: back to that saved level (the levels above it are dropped);
// level < 0: that many levels back (-1: the last). FALSE when there is no
// such level.
BOOL RestoreDC(HDC hdc, int level);

// ---- Mapping ---------------------------------------------------------------

// Answers the previous mode, 0 for an unknown mode. Setting a fixed mode sets
// its extents from the device's pixels per inch; MM_ISOTROPIC starts from the
// extents of MM_LOMETRIC; MM_ANISOTROPIC keeps the extents in use.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// The 16-bit forms answer the previous value packed as MAKELONG(x, y); the
// Ex forms store it in *old when old is not null. Extents are only changed in
// MM_ISOTROPIC and MM_ANISOTROPIC (a zero extent is refused); in
// MM_ISOTROPIC the viewport extent is then shrunk on one axis so that a
// logical unit is as long on both.
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD SetViewportOrg(HDC hdc, int x, int y);
DWORD SetWindowExt(HDC hdc, int x, int y);
DWORD SetViewportExt(HDC hdc, int x, int y);
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy);
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy);
DWORD GetWindowOrg(HDC hdc);
DWORD GetViewportOrg(HDC hdc);
DWORD GetWindowExt(HDC hdc);
DWORD GetViewportExt(HDC hdc);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old);
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* out);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);
BOOL GetWindowExtEx(HDC hdc, SIZE* out);
BOOL GetViewportExtEx(HDC hdc, SIZE* out);
// Extent = extent * num / denom on each axis (MM_ISOTROPIC / ANISOTROPIC).
BOOL ScaleWindowExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, SIZE* old);
BOOL ScaleViewportExtEx(HDC hdc, int xnum, int xdenom, int ynum, int ydenom, SIZE* old);
// Logical to device points and back, rounded to the nearest unit.
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// ---- Objects ---------------------------------------------------------------

HGDIOBJ GetStockObject(int index);
// Selects a pen, brush, font, bitmap (memory DCs only) or a region (as
// SelectClipRgn) and answers the object it replaced; null on failure (a
// bitmap already selected into another DC, a bitmap into another kind of DC).
// For a region the answer is a region result (SIMPLEREGION...) in the
// handle's value, as the platform has it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// FALSE for a stock object, for an object selected into a DC (or kept there
// by SaveDC) and for an unknown handle.
BOOL DeleteObject(HGDIOBJ obj);
// Fills LOGPEN, LOGBRUSH, LOGFONT or BITMAP; answers the bytes written
// (sizeof the structure), 0 when count is smaller or the handle unknown.
int GetObject(HGDIOBJ obj, int count, void* out);
int GetObjectType(HGDIOBJ obj);
// For a font brings back its realised state; nothing to do here.
BOOL UnrealizeObject(HGDIOBJ obj);

HPEN CreatePen(UINT style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeout, BYTE charset, BYTE out_precision, BYTE clip_precision, BYTE quality,
                 BYTE pitch_and_family, const char* face);
// A bitmap of width x height; bits (rows of WORD-aligned bytes, top row
// first, 1 or 24/32 bits per pixel) may be null for a black one.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
// A bitmap like the one selected into a memory DC hdc (monochrome while it
// holds its first 1 x 1 bitmap), else a colour bitmap of the device.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);

// The typed forms: the same objects under their own handle kinds.
HPEN SelectObject(HDC hdc, HPEN pen);
HBRUSH SelectObject(HDC hdc, HBRUSH brush);
HFONT SelectObject(HDC hdc, HFONT font);
HBITMAP SelectObject(HDC hdc, HBITMAP bitmap);
BOOL DeleteObject(HPEN obj);
BOOL DeleteObject(HBRUSH obj);
BOOL DeleteObject(HFONT obj);
BOOL DeleteObject(HBITMAP obj);
BOOL DeleteObject(HRGN obj);
int GetObject(HPEN obj, int count, void* out);
int GetObject(HBRUSH obj, int count, void* out);
int GetObject(HFONT obj, int count, void* out);
int GetObject(HBITMAP obj, int count, void* out);
HPEN GetStockPen(int index);
HBRUSH GetStockBrush(int index);
HFONT GetStockFont(int index);
// The object of a kind selected into the DC now (OBJ_PEN, OBJ_BRUSH,
// OBJ_FONT, OBJ_BITMAP), or null.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);

namespace win {
// The same handle value seen as a GDI object, and back.
template <class H>
constexpr HGDIOBJ ToObj(H h) { return HGDIOBJ{h.raw()}; }
template <class H>
constexpr H FromObj(HGDIOBJ h) { return H{h.raw()}; }
}  // namespace win

// ---- State -------------------------------------------------------------------

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
DWORD SetBrushOrg(HDC hdc, int x, int y);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
// The colour a device shows for this one (the nearest it has): here the same.
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// ---- Clipping (rectangles, logical units) ----------------------------------

// Clip = clip ∩ rect; answers a region result.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Null: no clip of the program's (the DC's own bounds stay).
int SelectClipRgn(HDC hdc, HRGN rgn);
int OffsetClipRgn(HDC hdc, int dx, int dy);
// The bounds of what can be drawn now, in logical units.
int GetClipBox(HDC hdc, RECT* out);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);
// A rectangle region's bounds.
int GetRgnBox(HRGN rgn, RECT* out);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);

// ---- Drawing ---------------------------------------------------------------

// Lines leave out their last point; shapes are bounded by [left, right) x
// [top, bottom) in device pixels, drawn with the pen and filled with the
// brush. Arcs, pies and chords run counterclockwise (as seen on the device)
// from the radial through (x1, y1) to the one through (x2, y2).
DWORD MoveTo(HDC hdc, int x, int y);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
DWORD GetCurrentPosition(HDC hdc);
BOOL GetCurrentPositionEx(HDC hdc, POINT* out);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
// The colour of a pixel of a memory DC's bitmap; CLR_INVALID elsewhere.
COLORREF GetPixel(HDC hdc, int x, int y);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
// Fills with the brush and no pen (the right and bottom edges left out).
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// A frame one device pixel wide, painted with the brush.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC hdc, const RECT* rect);
void DrawFocusRect(HDC hdc, const RECT* rect);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// Copies from a memory DC's bitmap (src), or only paints the pattern or the
// destination for a raster operation that takes no source (src may then be
// null). FALSE for a source that is not a memory DC.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int src_x, int src_y, int src_width,
                int src_height, DWORD rop);

// ---- Text ------------------------------------------------------------------

// Single-byte text (the programs' code page: Windows-1252). A count of -1
// (DrawText) takes the text up to its NUL.
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
// rect (may be null) is filled with the background colour for ETO_OPAQUE
// and clips the text for ETO_CLIPPED; dx (may be null) gives the distance
// from each character cell to the next, in logical units.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx);
// Lays out and draws text in the rectangle; answers the height of the text
// in logical units (0 on failure). DT_CALCRECT only measures: the rectangle
// gets the text's width and height.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);
// The size of the text with the selected font: MAKELONG(width, height).
DWORD GetTextExtent(HDC hdc, const char* text, int count);
BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* out);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out);
// Copies the face name of the selected font (at most size - 1 characters and
// a NUL); answers the count copied.
int GetTextFace(HDC hdc, int size, char* out);
// The advance widths of the characters first..last, logical units.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* out);

// ---- Printing --------------------------------------------------------------

// A job on a printer DC: answers a job id > 0, or SP_ERROR.
int StartDoc(HDC hdc, const DOCINFO* info);
int StartPage(HDC hdc);
// Ends the page (the drawing state of the DC is reset for the next one, as
// the platform does); calls the abort procedure, which may cancel the job.
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);
// The printer escapes of the 16-bit platform; in_data / out_data as each
// code takes them (GETPHYSPAGESIZE / GETPRINTINGOFFSET give a POINT,
// QUERYESCSUPPORT reads an int, STARTDOC reads the document name,
// SETABORTPROC reads an ABORTPROC). 0 for a code not supported.
int Escape(HDC hdc, int code, int count, const void* in_data, void* out_data);

// ---- Helpers -----------------------------------------------------------------

// number * numerator / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit 32 bits.
int MulDiv(int number, int numerator, int denominator);

namespace win {

// The paint DC of BeginPaint: a client DC of the window clipped to clip
// (client coordinates, intersected with the client area). EndPaint releases
// it (DeletePaintDC, or ReleaseDC).
HDC CreatePaintDC(HWND hwnd, const RECT& clip);
void DeletePaintDC(HDC hdc);

// A DC on the printer, as a print dialog returns it (CreateDC finds the
// printer by its name among the host's).
HDC CreatePrinterDC(const PrinterInfo& printer);

// Number of live DCs (tests check that none leak).
std::size_t DcCount();

// The window's DCs draw here in the null host (the default of
// Host::SurfaceForWindow); a test reads what WM_PAINT drew. Kept per window
// until forgotten.
struct Recording;
Recording& WindowRecording(HWND hwnd);
void ForgetWindowRecordings();
// What DCs of the screen (GetDC(null), CreateDC("DISPLAY")) drew.
Recording& ScreenRecording();
// What was drawn into a bitmap through a memory DC (the default bitmap
// surface records as well as it paints); null for an unknown bitmap.
const Recording* BitmapRecording(HBITMAP bitmap);

// A document printed through the default Host::StartPrintJob (the null host).
struct PrintedDocument {
  PrinterInfo printer;
  PrintJobInfo job;
  std::shared_ptr<Recording> recording;  // page breaks are kBeginPage / kEndPage calls
  // The job ended (EndDoc, AbortDoc or the abort procedure); it was aborted.
  bool Ended() const;
  bool Aborted() const;
};
const std::vector<PrintedDocument>& PrintedDocuments();
void ForgetPrintedDocuments();

}  // namespace win
