// GLYFSET: the device symbols as small bitmaps drawn for this suite, and
// their drawing into a cell.
#include "include/glyfset.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/win/bitmaprc.h"
#include "platform/win/module.h"

namespace {

// Draws a device symbol by label: the cell is filled with the caller's colour, then the bitmap
// registered under that label is stretched over it. This handle ties the parts together:
// RegisterGlyfsetModule sets it and registers one bitmap per picture under it, and GlyphName and
// vDrawDeviceSymbol look bitmaps up through it. It is null until then, and the first valid draw
// registers the module itself, so callers need no set-up call.
HINSTANCE g_module;

// Colours of the pictures: '.' the background (white, so that the cell's
// colour frames the symbol), the rest as named.
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kBlue = RGB(0, 0, 160),
                   kGreen = RGB(0, 128, 0), kRed = RGB(192, 0, 0), kYellow = RGB(224, 192, 0),
                   kGray = RGB(128, 128, 128), kCyan = RGB(0, 160, 160), kPurple = RGB(128, 0, 128);

// The name is the exact label a caller passes to get the picture. The list refers to its strings
// without owning them, which holds because kGlyphs lives as long as the program; a Glyph filled
// from a temporary list would be left dangling.
struct Glyph {
  const char* name;
  // One string per pixel row, one character per pixel. Each character used here has an entry in
  // the colour list of RegisterGlyfsetModule, so a new character needs one there too.
  std::initializer_list<std::string_view> rows;
};

// 16 x 16 each.
const Glyph kGlyphs[] = {
    {"TRUNK",  // two thick bars joined: a trunk link
     {"................", "................", "..bbbb....bbbb..", "..bbbb....bbbb..", "..bbbb....bbbb..",
      "..bbbbbbbbbbbb..", "..bbbbbbbbbbbb..", "..bbbbbbbbbbbb..", "..bbbbbbbbbbbb..", "..bbbb....bbbb..",
      "..bbbb....bbbb..", "..bbbb....bbbb..", "................", "................", "................",
      "................"}},
    {"SUBNET",  // a cloud of three hosts on a line
     {"................", "................", "..ggg..ggg..ggg.", "..ggg..ggg..ggg.", "..ggg..ggg..ggg.",
      "...k....k....k..", "...k....k....k..", ".kkkkkkkkkkkkkk.", "................", "..ggg..ggg..ggg.",
      "..ggg..ggg..ggg.", "..ggg..ggg..ggg.", "...k....k....k..", ".kkkkkkkkkkkkkk.", "................",
      "................"}},
    {"UNKDEV",  // a question mark
     {"................", ".....rrrrrr.....", "....rr....rr....", "...rr......rr...", "...........rr...",
      "..........rr....", ".........rr.....", "........rr......", ".......rr.......", ".......rr.......",
      ".......rr.......", "................", ".......rr.......", ".......rr.......", "................",
      "................"}},
    {"UNCNCT",  // an open plug: nothing attached
     {"................", "................", "................", "....k......k....", "....k......k....",
      "...kkkkkkkkkkk..", "...k.........k..", "...k.........k..", "...kkkkkkkkkkk..", "......kkkk......",
      ".......kk.......", ".......kk.......", ".......kk.......", "................", "................",
      "................"}},
    {"Ethernet Switch",  // a box with ports and crossing arrows
     {"................", "................", ".kkkkkkkkkkkkkk.", ".kccccccccccccck.", ".kc.c.c.c.c.c.ck.",
      ".kccccccccccccck.", ".kc>>>>>>>>>>>ck.", ".kccccccccccccck.", ".kc<<<<<<<<<<<ck.", ".kccccccccccccck.",
      ".kkkkkkkkkkkkkk.", "................", "................", "................", "................",
      "................"}},
    {"q7 Chassis Hub",  // a chassis with three boards
     {"................", ".kkkkkkkkkkkkkk.", ".kyyyyyyyyyyyyk.", ".ky.yy.yy.yy.yk.", ".ky.yy.yy.yy.yk.",
      ".ky.yy.yy.yy.yk.", ".ky.yy.yy.yy.yk.", ".ky.yy.yy.yy.yk.", ".ky.yy.yy.yy.yk.", ".ky.yy.yy.yy.yk.",
      ".kyyyyyyyyyyyyk.", ".kkkkkkkkkkkkkk.", "...kk......kk...", "................", "................",
      "................"}},
    {"q4 Ethernet Hub",  // a flat hub with a row of ports
     {"................", "................", "................", "................", ".kkkkkkkkkkkkkk.",
      ".kyyyyyyyyyyyyk.", ".ky.y.y.y.y.y.k.", ".kyyyyyyyyyyyyk.", ".kkkkkkkkkkkkkk.", "................",
      "................", "................", "................", "................", "................",
      "................"}},
    {"q4 Token-Ring Hub",  // a ring on a hub
     {"................", ".....pppppp.....", "...pp......pp...", "..p..........p..", "..p..........p..",
      "...pp......pp...", ".....pppppp.....", "................", ".kkkkkkkkkkkkkk.", ".kyyyyyyyyyyyyk.",
      ".ky.y.y.y.y.y.k.", ".kyyyyyyyyyyyyk.", ".kkkkkkkkkkkkkk.", "................", "................",
      "................"}},
    {"SNMP Agent",  // a screen on a stand
     {"................", ".kkkkkkkkkkkkkk.", ".kbbbbbbbbbbbbk.", ".kb..........bk.", ".kb..gggg....bk.",
      ".kb..........bk.", ".kb..gggggg..bk.", ".kb..........bk.", ".kbbbbbbbbbbbbk.", ".kkkkkkkkkkkkkk.",
      "......kkkk......", "....kkkkkkkk....", "................", "................", "................",
      "................"}},
    {"GENERIC",  // a plain grey box
     {"................", "................", "...kkkkkkkkkk...", "...kssssssssk...", "...ks......sk...",
      "...ks......sk...", "...ks......sk...", "...ks......sk...", "...ks......sk...", "...ks......sk...",
      "...kssssssssk...", "...kkkkkkkkkk...", "................", "................", "................",
      "................"}},
};

}  // namespace

namespace glyfset {

// Returns the caller's own pointer when a bitmap of that name is registered, so the result lives
// no longer than the label. A null, empty or unknown label gives the generic name, and so does any
// label before registration.
const char* GlyphName(const char* label) {
  if (label && *label && g_module && win::FindBitmap(g_module, label)) return label;
  return kGlyfsetGeneric;
}

// The module comes first because its handle is needed to register each bitmap.
HINSTANCE RegisterGlyfsetModule() {
  g_module = win::RegisterModule(kGlyfsetModule, {win::Export("vDrawDeviceSymbol", vDrawDeviceSymbol, 1)});
  // Both arrow characters map to black like 'k'; their direction shows in the picture text alone,
  // not on the screen.
  const std::initializer_list<std::pair<char, COLORREF>> colors = {
      {'.', kWhite}, {'k', kBlack}, {'b', kBlue},   {'g', kGreen}, {'r', kRed},    {'y', kYellow},
      {'s', kGray},  {'c', kCyan},  {'p', kPurple}, {'>', kBlack}, {'<', kBlack},
  };
  for (const Glyph& g : kGlyphs) win::RegisterBitmap(g_module, g.name, win::BitmapFromPicture(g.rows, colors));
  return g_module;
}

}  // namespace glyfset

// The symbol and size only select the raster operation of the final stretch; the size on screen
// comes from the cell. An empty label still draws the generic picture, while a null one draws
// nothing, not even the fill.
void vDrawDeviceSymbol(HDC dc, const RECT* cell, const char* label, WORD symbol, WORD size, COLORREF color) {
  // An empty or inverted cell is refused here, so the width and height below are at least 1.
  if (!dc || !cell || !label || cell->right <= cell->left || cell->bottom <= cell->top) return;
  if (!g_module) glyfset::RegisterGlyfsetModule();
  // FillRect takes the brush as an argument and never selects it into the DC, so it can be deleted
  // at once.
  HBRUSH fill = CreateSolidBrush(color);
  FillRect(dc, cell, fill);
  DeleteObject(fill);
  // Each draw loads its own bitmap handle and deletes it at the end. If the load fails, the cell
  // keeps its plain fill.
  HBITMAP glyph = LoadBitmap(g_module, glyfset::GlyphName(label));
  if (!glyph) return;
  BITMAP bm;
  GetObject(glyph, sizeof bm, &bm);
  const int cw = cell->right - cell->left, ch = cell->bottom - cell->top;
  if (bm.bmWidth > 0 && bm.bmHeight > 0) {
    // As large as fits, proportions kept, centred.
    const double k = std::min(static_cast<double>(cw) / bm.bmWidth, static_cast<double>(ch) / bm.bmHeight);
    // A 16 x 16 bitmap in a 40 x 24 cell has ratios 2.5 and 1.5; the smaller gives 24 x 24, placed
    // 8 pixels from the left and 0 from the top. The lower bound of 1 keeps a very flat or narrow
    // bitmap from being truncated to nothing.
    const int w = std::max(1, static_cast<int>(bm.bmWidth * k)), h = std::max(1, static_cast<int>(bm.bmHeight * k));
    const int x = cell->left + (cw - w) / 2, y = cell->top + (ch - h) / 2;
    HDC mem = CreateCompatibleDC(dc);
    if (mem) {
      // The previous bitmap is put back before the memory DC goes, because a bitmap still selected
      // into a DC cannot be deleted.
      HBITMAP old = SelectObject(mem, glyph);
      StretchBlt(dc, x, y, w, h, mem, 0, 0, bm.bmWidth, bm.bmHeight, glyfset::RasterOp(symbol, size));
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  }
  // Also reached when no memory DC could be made or the bitmap has no extent, so the handle is not
  // leaked on those paths.
  DeleteObject(glyph);
}
