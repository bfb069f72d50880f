// GDI: mapping modes and the coordinate transforms, objects (stock objects,
// selection, deletion), SaveDC / RestoreDC, memory DCs and bitmaps painted
// by the default bitmap surface, and what a window's WM_PAINT drew, read
// back from the null host's recording.
#include "platform/win/gdi.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/message.h"
#include "platform/win/paint.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"
#include "platform/win/wndpos.h"

namespace {

// A memory DC of the screen (96 pixels per inch) that deletes itself.
struct ScreenDc {
  HDC dc = CreateCompatibleDC(HDC{});
  ~ScreenDc() { DeleteDC(dc); }
};

// ---- Mapping modes ----------------------------------------------------------------

struct MapCase {
  const char* name;
  int mode;
  POINT logical;
  POINT device;
};

TEST(GdiMapping, FixedModesAt96Dpi) {
  const MapCase cases[] = {
      {"text is pixels", MM_TEXT, {10, 20}, {10, 20}},
      {"text keeps negatives", MM_TEXT, {-5, -7}, {-5, -7}},
      {"loenglish: 100 units an inch, y up", MM_LOENGLISH, {100, -100}, {96, 96}},
      {"loenglish rounds to nearest", MM_LOENGLISH, {1, -1}, {1, 1}},
      {"hienglish: 1000 an inch", MM_HIENGLISH, {1000, -500}, {96, 48}},
      {"lometric: 254 an inch", MM_LOMETRIC, {254, -254}, {96, 96}},
      {"lometric: 100 units = 37.8 px", MM_LOMETRIC, {100, 100}, {38, -38}},
      {"himetric: 2540 an inch", MM_HIMETRIC, {2540, -1270}, {96, 48}},
      {"twips: 1440 an inch", MM_TWIPS, {1440, -720}, {96, 48}},
      {"twips: 15 twips a pixel", MM_TWIPS, {15, -15}, {1, 1}},
  };
  ScreenDc s;
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetMapMode(s.dc, c.mode);
    POINT p = c.logical;
    ASSERT_TRUE(LPtoDP(s.dc, &p, 1));
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
    // And back, exactly where the device point stands for a whole unit.
    POINT back = c.device;
    ASSERT_TRUE(DPtoLP(s.dc, &back, 1));
    POINT again = back;
    LPtoDP(s.dc, &again, 1);
    EXPECT_EQ(again.x, c.device.x);
    EXPECT_EQ(again.y, c.device.y);
  }
}

TEST(GdiMapping, PrinterResolutionGivesTheSamePhysicalSize) {
  HDC printer = CreateDC(nullptr, "Null Printer (Letter)", nullptr, nullptr);
  ASSERT_TRUE(printer);
  SetMapMode(printer, MM_LOENGLISH);
  POINT p{100, -250};  // one inch right, 2.5 inches down
  LPtoDP(printer, &p, 1);
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 750);
  DeleteDC(printer);
}

TEST(GdiMapping, AnisotropicWithOriginsAndExtents) {
  // The chart view's mapping: 1/100 inch, origin at the centre of an
  // 8.5 x 11 inch page, y up.
  ScreenDc s;
  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowExtEx(s.dc, 100, -100, nullptr);
  SetViewportExtEx(s.dc, 96, 96, nullptr);
  SetWindowOrgEx(s.dc, -425, 550, nullptr);
  const MapCase cases[] = {
      {"the page centre", MM_ANISOTROPIC, {0, 0}, {408, 528}},
      {"the top-left corner", MM_ANISOTROPIC, {-425, 550}, {0, 0}},
      {"an inch right and up", MM_ANISOTROPIC, {100, 100}, {504, 432}},
      {"the bottom-right corner", MM_ANISOTROPIC, {425, -550}, {816, 1056}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    POINT p = c.logical;
    LPtoDP(s.dc, &p, 1);
    EXPECT_EQ(p.x, c.device.x);
    EXPECT_EQ(p.y, c.device.y);
    DPtoLP(s.dc, &p, 1);
    EXPECT_EQ(p.x, c.logical.x);
    EXPECT_EQ(p.y, c.logical.y);
  }
  // A viewport origin moves the whole picture.
  SetViewportOrgEx(s.dc, 10, 20, nullptr);
  POINT p{0, 0};
  LPtoDP(s.dc, &p, 1);
  EXPECT_EQ(p.x, 418);
  EXPECT_EQ(p.y, 548);
}

TEST(GdiMapping, IsotropicShrinksTheLargerScale) {
  struct Case {
    const char* name;
    SIZE window, viewport, expect;
  } cases[] = {
      {"wide viewport: x shrinks", {100, 100}, {200, 50}, {50, 50}},
      {"tall viewport: y shrinks", {100, 100}, {50, 200}, {50, 50}},
      {"signs stay", {100, 100}, {200, -50}, {50, -50}},
      {"unequal window", {200, 100}, {100, 100}, {100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenDc s;
    SetMapMode(s.dc, MM_ISOTROPIC);
    SetWindowExtEx(s.dc, c.window.cx, c.window.cy, nullptr);
    SetViewportExtEx(s.dc, c.viewport.cx, c.viewport.cy, nullptr);
    SIZE vp{};
    GetViewportExtEx(s.dc, &vp);
    EXPECT_EQ(vp.cx, c.expect.cx);
    EXPECT_EQ(vp.cy, c.expect.cy);
  }
}

TEST(GdiMapping, ExtentsOnlyChangeInTheScalableModes) {
  ScreenDc s;
  SetMapMode(s.dc, MM_TWIPS);
  SIZE old{};
  EXPECT_TRUE(SetWindowExtEx(s.dc, 5, 5, &old));
  EXPECT_EQ(old.cx, 1440);
  SIZE now{};
  GetWindowExtEx(s.dc, &now);
  EXPECT_EQ(now.cx, 1440);  // ignored

  EXPECT_EQ(SetMapMode(s.dc, MM_ANISOTROPIC), MM_TWIPS);
  GetViewportExtEx(s.dc, &now);
  EXPECT_EQ(now.cy, -96);  // the extents in use are kept
  EXPECT_FALSE(SetWindowExtEx(s.dc, 0, 10, nullptr));  // a zero extent is refused
  EXPECT_EQ(SetMapMode(s.dc, 99), 0);
  EXPECT_EQ(GetMapMode(s.dc), MM_ANISOTROPIC);

  // The 16-bit forms answer the previous value packed.
  SetWindowOrgEx(s.dc, 3, -4, nullptr);
  const DWORD packed = SetWindowOrg(s.dc, 0, 0);
  EXPECT_EQ(static_cast<short>(LOWORD(packed)), 3);
  EXPECT_EQ(static_cast<short>(HIWORD(packed)), -4);
}

// ---- Device capabilities ------------------------------------------------------------

TEST(GdiCaps, DisplayAndPrinters) {
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_TRUE(display);
  EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(display, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(display, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(GetDeviceCaps(display, VERTRES), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(GetDeviceCaps(display, TECHNOLOGY), DT_RASDISPLAY);
  EXPECT_EQ(GetDeviceCaps(display, HORZSIZE), MulDiv(GetSystemMetrics(SM_CXSCREEN), 254, 960));
  EXPECT_TRUE(DeleteDC(display));

  HDC a4 = CreateDC("CORVAN", "null printer (a4)", nullptr, nullptr);  // names are case-insensitive
  ASSERT_TRUE(a4);
  EXPECT_EQ(GetDeviceCaps(a4, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(a4, LOGPIXELSY), 300);
  EXPECT_EQ(GetDeviceCaps(a4, PHYSICALWIDTH), 2480);
  EXPECT_EQ(GetDeviceCaps(a4, PHYSICALHEIGHT), 3508);
  EXPECT_EQ(GetDeviceCaps(a4, PHYSICALOFFSETX), 50);
  EXPECT_EQ(GetDeviceCaps(a4, HORZRES), 2380);
  EXPECT_EQ(GetDeviceCaps(a4, VERTRES), 3408);
  EXPECT_EQ(GetDeviceCaps(a4, VERTSIZE), 289);  // 3408 px at 300 dpi, in mm
  EXPECT_TRUE(DeleteDC(a4));

  EXPECT_FALSE(CreateDC(nullptr, "No Such Printer", nullptr, nullptr));
  EXPECT_FALSE(CreateDC(nullptr, nullptr, nullptr, nullptr));
}

// ---- Objects ------------------------------------------------------------------------

TEST(GdiObjects, StockObjectsAreNeverDeleted) {
  for (int i : {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, ANSI_VAR_FONT}) {
    SCOPED_TRACE(i);
    HGDIOBJ o = GetStockObject(i);
    ASSERT_TRUE(o);
    EXPECT_EQ(GetStockObject(i), o);  // one object each
    EXPECT_FALSE(DeleteObject(o));
    EXPECT_NE(GetObjectType(o), 0);
  }
  EXPECT_FALSE(GetStockObject(DEFAULT_PALETTE));
  EXPECT_FALSE(GetStockObject(9));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
}

TEST(GdiObjects, DeletingASelectedObjectIsRefused) {
  ScreenDc s;
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  ASSERT_TRUE(pen);
  ASSERT_TRUE(brush);
  HPEN old_pen = SelectObject(s.dc, pen);
  HBRUSH old_brush = SelectObject(s.dc, brush);
  EXPECT_EQ(win::ToObj(old_pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(win::ToObj(old_brush), GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(brush));

  // Kept by a saved state, still in use.
  SaveDC(s.dc);
  SelectObject(s.dc, old_pen);
  EXPECT_FALSE(DeleteObject(pen));
  RestoreDC(s.dc, -1);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_PEN), win::ToObj(pen));

  SelectObject(s.dc, old_pen);
  SelectObject(s.dc, old_brush);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(pen));  // gone
  EXPECT_EQ(GetObjectType(win::ToObj(pen)), 0);
  // A handle of one kind is not taken for another.
  EXPECT_FALSE(SelectObject(s.dc, HBRUSH{pen.raw()}));
}

TEST(GdiObjects, GetObjectDescribesWhatWasMade) {
  HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));
  LOGPEN lp;
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(GetObject(pen, 2, &lp), 0);  // too small
  DeleteObject(pen);

  LOGFONT lf;
  lf.lfHeight = -12;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirect(&lf);
  LOGFONT back;
  ASSERT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfHeight, -12);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  DeleteObject(font);

  EXPECT_FALSE(CreateHatchBrush(9, 0));
  EXPECT_FALSE(CreatePen(42, 1, 0));
}

TEST(GdiDc, SaveAndRestoreTheDrawingState) {
  ScreenDc s;
  HBITMAP bm = CreateBitmap(200, 200, 1, 32, nullptr);
  HBITMAP first = SelectObject(s.dc, bm);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  SetMapMode(s.dc, MM_LOENGLISH);
  SetTextColor(s.dc, RGB(255, 0, 0));
  const int level1 = SaveDC(s.dc);
  EXPECT_EQ(level1, 1);

  SetMapMode(s.dc, MM_ANISOTROPIC);
  SetWindowOrgEx(s.dc, 50, 50, nullptr);
  SetTextColor(s.dc, RGB(0, 255, 0));
  SetBkMode(s.dc, TRANSPARENT);
  SelectObject(s.dc, brush);
  IntersectClipRect(s.dc, 0, 0, 10, -10);
  EXPECT_EQ(SaveDC(s.dc), 2);
  SetTextAlign(s.dc, TA_CENTER);
  EXPECT_EQ(SaveDC(s.dc), 3);

  EXPECT_TRUE(RestoreDC(s.dc, -1));  // back to level 3's state
  EXPECT_EQ(GetTextAlign(s.dc), TA_CENTER);
  EXPECT_TRUE(RestoreDC(s.dc, level1));  // drops level 2 with it
  EXPECT_EQ(GetMapMode(s.dc), MM_LOENGLISH);
  EXPECT_EQ(GetTextColor(s.dc), RGB(255, 0, 0));
  EXPECT_EQ(GetBkMode(s.dc), OPAQUE);
  EXPECT_EQ(GetTextAlign(s.dc), TA_LEFT);
  EXPECT_EQ(GetCurrentObject(s.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  RECT clip{};
  EXPECT_EQ(GetClipBox(s.dc, &clip), SIMPLEREGION);
  EXPECT_GT(clip.right, 10);  // the clip went with level 2
  EXPECT_FALSE(RestoreDC(s.dc, 1));  // no such level any more
  EXPECT_FALSE(RestoreDC(s.dc, -1));
  EXPECT_TRUE(DeleteObject(brush));  // no saved state keeps it
  SelectObject(s.dc, first);
  DeleteObject(bm);
}

TEST(GdiDc, KindsAndTheirRelease) {
  const std::size_t before = win::DcCount();
  HDC screen = GetDC(HWND{});
  ASSERT_TRUE(screen);
  EXPECT_FALSE(DeleteDC(screen));  // GetDC's DCs go back with ReleaseDC
  EXPECT_EQ(ReleaseDC(HWND{}, screen), 1);
  EXPECT_EQ(ReleaseDC(HWND{}, screen), 0);

  HDC mem = CreateCompatibleDC(HDC{});
  EXPECT_EQ(ReleaseDC(HWND{}, mem), 0);
  EXPECT_EQ(GetObjectType(HGDIOBJ{mem.raw()}), OBJ_MEMDC);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_FALSE(DeleteDC(mem));

  HDC info = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(info, LOGPIXELSX), 96);
  EXPECT_FALSE(Rectangle(info, 0, 0, 5, 5));  // an information context draws nothing
  DeleteDC(info);
  EXPECT_EQ(win::DcCount(), before);
  EXPECT_FALSE(GetDC(HWND{0x7777}));
}

TEST(GdiDc, ClippingByRectangles) {
  ScreenDc s;
  HBITMAP bm = CreateBitmap(100, 100, 1, 32, nullptr);
  HBITMAP first = SelectObject(s.dc, bm);
  RECT box{};
  EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 100);  // a memory DC's bounds are its bitmap
  EXPECT_EQ(IntersectClipRect(s.dc, 10, 10, 50, 50), SIMPLEREGION);
  EXPECT_EQ(IntersectClipRect(s.dc, 40, 40, 90, 90), SIMPLEREGION);
  GetClipBox(s.dc, &box);
  EXPECT_EQ(box.left, 40);
  EXPECT_EQ(box.right, 50);
  EXPECT_TRUE(PtVisible(s.dc, 45, 45));
  EXPECT_FALSE(PtVisible(s.dc, 50, 45));
  EXPECT_EQ(IntersectClipRect(s.dc, 0, 0, 5, 5), NULLREGION);
  EXPECT_EQ(SelectClipRgn(s.dc, HRGN{}), SIMPLEREGION);
  HRGN rgn = CreateRectRgn(20, 20, 30, 30);
  EXPECT_EQ(SelectClipRgn(s.dc, rgn), SIMPLEREGION);
  EXPECT_TRUE(DeleteObject(rgn));  // the DC keeps a copy
  GetClipBox(s.dc, &box);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.bottom, 30);

  // Logical units: the clip box in MM_LOENGLISH keeps the y axis upwards.
  SelectClipRgn(s.dc, HRGN{});
  SetMapMode(s.dc, MM_LOENGLISH);
  GetClipBox(s.dc, &box);
  EXPECT_EQ(box.top, 0);
  EXPECT_LT(box.bottom, 0);
  SelectObject(s.dc, first);
  EXPECT_TRUE(DeleteObject(bm));
}

// ---- Bitmaps ------------------------------------------------------------------------

// Narrow pie sectors about each axis, and one that sweeps all but a narrow
// gap: the pixels on their radials are painted, those just beside them not.
TEST(GdiBitmap, PieSectorsArePaintedWhereverTheySweep) {
  struct Case {
    double from, to;  // degrees counterclockwise from 3 o'clock
    double inside, outside;
  } cases[] = {
      {-10, 10, 0, 20},    {80, 100, 90, 110},  {170, 190, 180, 160},
      {260, 280, 270, 290}, {100, 80, 270, 90},  // all but the gap about 12 o'clock
      {30, 60, 45, 75},
  };
  for (const Case& c : cases) {
    ScreenDc s;
    HBITMAP bm = CreateBitmap(81, 81, 1, 32, nullptr);
    HBITMAP first = SelectObject(s.dc, bm);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH old = SelectObject(s.dc, blue);
    SelectObject(s.dc, GetStockPen(NULL_PEN));
    auto at = [](double deg, double r) {
      const double a = deg * 3.14159265358979 / 180.0;
      return POINT{static_cast<LONG>(std::lround(40.5 + r * std::cos(a))),
                   static_cast<LONG>(std::lround(40.5 - r * std::sin(a)))};
    };
    const POINT a = at(c.from, 40), b = at(c.to, 40);
    Pie(s.dc, 0, 0, 81, 81, a.x, a.y, b.x, b.y);
    const POINT in = at(c.inside, 36), out = at(c.outside, 36);
    EXPECT_EQ(GetPixel(s.dc, in.x, in.y), RGB(0, 0, 255)) << c.from << " to " << c.to;
    EXPECT_EQ(GetPixel(s.dc, out.x, out.y), RGB(0, 0, 0)) << c.from << " to " << c.to;
    SelectObject(s.dc, old);
    SelectObject(s.dc, first);
    DeleteObject(blue);
    DeleteObject(bm);
  }
}

TEST(GdiBitmap, TheMemoryDcPaintsItsBitmap) {
  ScreenDc s;
  HDC screen = GetDC(HWND{});
  HBITMAP bm = CreateCompatibleBitmap(screen, 40, 40);
  ReleaseDC(HWND{}, screen);
  BITMAP info;
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 40);
  EXPECT_EQ(info.bmBitsPixel, 32);
  HBITMAP first = SelectObject(s.dc, bm);
  ASSERT_TRUE(first);
  EXPECT_FALSE(DeleteObject(bm));  // selected

  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 40, 40};
  FillRect(s.dc, &all, red);
  EXPECT_EQ(GetPixel(s.dc, 39, 39), RGB(255, 0, 0));

  // A rectangle: black pen frame, white brush inside; right and bottom
  // edges left out.
  Rectangle(s.dc, 0, 0, 10, 10);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(s.dc, 9, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(s.dc, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(s.dc, 10, 5), RGB(255, 0, 0));

  // A pie of the top-right quarter (counterclockwise from the right to the top).
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HBRUSH old = SelectObject(s.dc, blue);
  SelectObject(s.dc, GetStockPen(NULL_PEN));
  Pie(s.dc, 0, 0, 40, 40, 40, 20, 20, 0);
  EXPECT_EQ(GetPixel(s.dc, 30, 10), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(s.dc, 10, 30), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(s.dc, 5, 5), RGB(255, 255, 255));  // the rectangle's inside, untouched
  Ellipse(s.dc, 20, 20, 40, 40);
  EXPECT_EQ(GetPixel(s.dc, 30, 30), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(s.dc, 21, 21), RGB(255, 0, 0));  // outside the circle, in its box
  SelectObject(s.dc, old);

  // A line leaves out its last point.
  SelectObject(s.dc, GetStockPen(WHITE_PEN));
  MoveToEx(s.dc, 0, 39, nullptr);
  LineTo(s.dc, 5, 39);
  EXPECT_EQ(GetPixel(s.dc, 4, 39), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(s.dc, 5, 39), RGB(255, 0, 0));

  PatBlt(s.dc, 0, 0, 2, 2, DSTINVERT);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), RGB(255, 255, 255));  // black inverted
  EXPECT_EQ(GetPixel(s.dc, 50, 50), CLR_INVALID);

  // Everything drawn is also recorded.
  const win::Recording* rec = win::BitmapRecording(bm);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->OfKind(win::CallKind::kPie).size(), 1u);

  SelectObject(s.dc, first);
  EXPECT_TRUE(DeleteObject(bm));
  DeleteObject(red);
  DeleteObject(blue);
}

// Text drawn into a bitmap lands in its pixels, in the text colour, inside
// the box it measured and the clip; a monochrome bitmap takes it in black.
TEST(GdiBitmap, TextIsDrawnIntoTheBitmapsPixels) {
  ScreenDc s;
  LOGFONT lf;
  lf.lfHeight = -24;
  std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&lf);
  struct Case {
    const char* name;
    int bits;
    COLORREF ink, paper;
  } cases[] = {{"colour", 32, RGB(200, 0, 0), RGB(255, 255, 255)}, {"monochrome", 1, RGB(0, 0, 0), RGB(255, 255, 255)}};
  for (const Case& c : cases) {
    HBITMAP bm = CreateBitmap(240, 40, 1, static_cast<UINT>(c.bits), nullptr);
    auto old_bm = SelectObject(s.dc, bm);
    auto old_font = SelectObject(s.dc, font);
    PatBlt(s.dc, 0, 0, 240, 40, WHITENESS);
    SetBkMode(s.dc, TRANSPARENT);
    SetTextColor(s.dc, c.ink);
    IntersectClipRect(s.dc, 0, 0, 120, 40);
    const char* text = "Graph HHHH";
    TextOut(s.dc, 4, 4, text, static_cast<int>(std::strlen(text)));
    SIZE extent{};
    GetTextExtentPoint(s.dc, text, static_cast<int>(std::strlen(text)), &extent);
    ASSERT_GT(extent.cx, 130) << "the text runs past the clip";
    SelectClipRgn(s.dc, HRGN{});
    int ink = 0, stray = 0, clipped = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 240; ++x) {
        const COLORREF p = GetPixel(s.dc, x, y);
        if (p == c.paper) continue;
        if (p != c.ink || x < 4 || y < 4 || x >= 4 + extent.cx || y >= 4 + extent.cy) ++stray;
        else if (x >= 120) ++clipped;
        else ++ink;
      }
    EXPECT_GT(ink, 60) << c.name;
    EXPECT_EQ(stray, 0) << c.name << ": only the text colour, only inside the text's box";
    EXPECT_EQ(clipped, 0) << c.name << ": nothing past the clip";
    EXPECT_EQ(win::BitmapRecording(bm)->Texts(), std::vector<std::string>{text}) << "and it is recorded";
    SelectObject(s.dc, old_font);
    SelectObject(s.dc, old_bm);
    DeleteObject(bm);
  }
  DeleteObject(font);
}

TEST(GdiBitmap, BitBltCopiesAndABitmapLivesInOneDcAtATime) {
  ScreenDc a, b;
  HBITMAP src = CreateBitmap(4, 4, 1, 32, nullptr);
  HBITMAP dst = CreateBitmap(8, 8, 1, 32, nullptr);
  SelectObject(a.dc, src);
  EXPECT_FALSE(SelectObject(b.dc, src));  // already in a
  SelectObject(b.dc, dst);
  SetPixel(a.dc, 1, 2, RGB(10, 20, 30));
  EXPECT_TRUE(BitBlt(b.dc, 4, 4, 4, 4, a.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(b.dc, 5, 6), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(b.dc, 1, 2), RGB(0, 0, 0));
  EXPECT_TRUE(BitBlt(b.dc, 0, 0, 8, 8, HDC{}, 0, 0, WHITENESS));  // no source needed
  EXPECT_EQ(GetPixel(b.dc, 5, 6), RGB(255, 255, 255));
  EXPECT_TRUE(StretchBlt(b.dc, 0, 0, 8, 8, a.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(GetPixel(b.dc, 2, 4), RGB(10, 20, 30));  // scaled 2x
  EXPECT_EQ(GetPixel(b.dc, 3, 5), RGB(10, 20, 30));
  HDC window = GetDC(HWND{});
  EXPECT_FALSE(BitBlt(b.dc, 0, 0, 1, 1, window, 0, 0, SRCCOPY));  // only memory DCs are sources
  ReleaseDC(HWND{}, window);

  // The first bitmap of a memory DC is monochrome; so is one made like it.
  ScreenDc c;
  HBITMAP mono = CreateCompatibleBitmap(c.dc, 8, 8);
  BITMAP info;
  GetObject(mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  DeleteObject(mono);

  // 1-bit pixels from the caller: rows of words, the high bit first.
  const BYTE bits[] = {0x80, 0x00, 0x40, 0x00};
  HBITMAP pattern = CreateBitmap(2, 2, 1, 1, bits);
  ScreenDc d;
  SelectObject(d.dc, pattern);
  EXPECT_EQ(GetPixel(d.dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(d.dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(d.dc, 1, 1), RGB(255, 255, 255));
}

// ---- A window's WM_PAINT --------------------------------------------------------

std::vector<RECT> g_paint_rects;

// Paints in the chart view's way: anisotropic, 1/100 inch, y up, origin at
// the centre of the client area.
LRESULT PaintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  g_paint_rects.push_back(ps.rcPaint);
  RECT client;
  GetClientRect(hwnd, &client);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 100, -100, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
  SetViewportOrgEx(dc, client.right / 2, client.bottom / 2, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
  HBRUSH old = SelectObject(dc, brush);
  Rectangle(dc, -100, 50, 100, -50);  // two inches by one, centred
  Pie(dc, -50, 50, 50, -50, 50, 0, 0, 50);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  TextOut(dc, 0, 0, "Graph", 5);
  SelectObject(dc, old);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
  return 0;
}

TEST(GdiPaint, WindowPaintReadBackInDeviceCoordinates) {
  WNDCLASS wc;
  wc.lpfnWndProc = PaintProc;
  wc.lpszClassName = "GdiPaintTest";
  ASSERT_TRUE(RegisterClass(&wc));
  HWND hwnd = CreateWindow("GdiPaintTest", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 402, 302, HWND{}, HMENU{},
                           HINSTANCE{}, nullptr);
  ASSERT_TRUE(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  ASSERT_EQ(client.right, 400);  // a one-pixel border each side
  ASSERT_EQ(client.bottom, 300);
  win::WindowRecording(hwnd).Clear();
  g_paint_rects.clear();
  const std::size_t dcs = win::DcCount();

  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
  ASSERT_EQ(g_paint_rects.size(), 1u);
  EXPECT_EQ(win::DcCount(), dcs);  // EndPaint gave the DC back

  const win::Recording& rec = win::WindowRecording(hwnd);
  const auto rects = rec.OfKind(win::CallKind::kRectangle);
  ASSERT_EQ(rects.size(), 1u);
  const win::Call& r = *rects[0];
  // 1 inch = 96 pixels; the centre of the client area is (200, 150).
  EXPECT_EQ(r.rect.left, 104);
  EXPECT_EQ(r.rect.top, 102);
  EXPECT_EQ(r.rect.right, 296);
  EXPECT_EQ(r.rect.bottom, 198);
  EXPECT_EQ(r.brush.color, RGB(0, 128, 0));
  EXPECT_EQ(r.pen.color, RGB(0, 0, 0));
  // The client area sits inside the border: device (0, 0) is at (1, 1) of
  // the window's surface, and drawing is clipped to the client area.
  EXPECT_EQ(r.dc.origin.x, 1);
  EXPECT_EQ(r.dc.origin.y, 1);
  EXPECT_TRUE(r.dc.clipped);
  EXPECT_EQ(r.dc.clip.right, 400);
  EXPECT_EQ(r.dc.clip.bottom, 300);

  const auto pies = rec.OfKind(win::CallKind::kPie);
  ASSERT_EQ(pies.size(), 1u);
  EXPECT_EQ(pies[0]->rect.left, 152);
  EXPECT_EQ(pies[0]->rect.top, 102);
  ASSERT_EQ(pies[0]->points.size(), 2u);
  EXPECT_EQ(pies[0]->points[0].x, 248);  // start: right of the centre
  EXPECT_EQ(pies[0]->points[0].y, 150);
  EXPECT_EQ(pies[0]->points[1].x, 200);  // end: above it
  EXPECT_EQ(pies[0]->points[1].y, 102);

  const auto texts = rec.OfKind(win::CallKind::kText);
  ASSERT_EQ(texts.size(), 1u);
  const win::Call& t = *texts[0];
  EXPECT_EQ(t.text, "Graph");
  EXPECT_EQ(t.points[0].y, 150);  // the baseline at the reference point
  const int width = t.rect.right - t.rect.left;
  EXPECT_GT(width, 0);
  EXPECT_LE(std::abs((t.rect.left + t.rect.right) / 2 - 200), 1);  // centred
  // Transparent: no background box. (The fills there are come from the
  // frame, painted through a window DC at the window's origin.)
  for (const win::Call* f : rec.OfKind(win::CallKind::kFillRect)) EXPECT_EQ(f->dc.origin.x, 0);

  // A part invalidated: the paint DC is clipped to it.
  win::WindowRecording(hwnd).Clear();
  RECT part{0, 0, 50, 40};
  InvalidateRect(hwnd, &part, FALSE);
  UpdateWindow(hwnd);
  const auto again = win::WindowRecording(hwnd).OfKind(win::CallKind::kRectangle);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->dc.clip.right, 50);
  EXPECT_EQ(again[0]->dc.clip.bottom, 40);

  // GetWindowDC draws in window coordinates, frame included.
  HDC wdc = GetWindowDC(hwnd);
  win::WindowRecording(hwnd).Clear();
  MoveToEx(wdc, 0, 0, nullptr);
  LineTo(wdc, 402, 0);
  EXPECT_EQ(WindowFromDC(wdc), hwnd);
  EXPECT_EQ(ReleaseDC(hwnd, wdc), 1);
  const auto lines = win::WindowRecording(hwnd).OfKind(win::CallKind::kPolyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->dc.origin.x, 0);
  EXPECT_EQ(lines[0]->dc.clip.right, 402);

  DestroyWindow(hwnd);
  UnregisterClass("GdiPaintTest", HINSTANCE{});
}

}  // namespace
