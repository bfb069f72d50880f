// The font engine behind LOGFONT: choosing a face and measuring text.
//
// fontconfig picks a font file for a face name, weight and slant; FreeType
// gives its metrics and the advance of every character (UTF-8 text,
// codepage.h) at a pixel size, and renders glyphs for the surfaces that
// paint pixels themselves. The faces the programs name ("MS Sans
// Serif", "Arial", "Helv", "Courier", "Times New Roman", ...) and faces that
// are not installed map to DejaVu Sans, Sans Mono or Serif by name and pitch,
// so that every host (null or Qt) lays out text alike; a surface is handed
// the very file and size chosen here (SurfaceFont). Sizes are device pixels;
// the DC (gdi.h) converts logical units. Realised fonts are cached and
// shared. No kerning, no shaping: one advance per character, given on its
// first byte (the others advance 0), as the platform's text calls lay
// text out byte by byte. When no font file can be found at all, metrics are
// estimated from the size so that layout still works. One thread only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/surface.h"
#include "platform/win/windef.h"

namespace win::font {

// What a LOGFONT asks for, in device pixels (height > 0: the cell height,
// < 0: the character height, 0: a default; width 0: the face's own).
struct Request {
  std::string face;
  int height = 0;
  int width = 0;
  int weight = 0;  // 0: normal
  bool italic = false;
  BYTE pitch_and_family = 0;
};

// Metrics in device pixels (the TEXTMETRIC fields and the lines the DC
// draws for underline and strike-out).
struct Metrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;  // height - em size
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;  // the widest character of the code page
  int overhang = 0;
  int underline_offset = 0;  // top of the underline, pixels below the baseline
  int underline_thickness = 1;
  int strikeout_offset = 0;  // top of the strike-out line, pixels above the baseline
  int strikeout_thickness = 1;
};

class Realized {
 public:
  SurfaceFont spec;  // what a surface needs to render it
  Metrics metrics;
  bool fixed_pitch = false;
  bool outline = false;  // a scalable outline face (TMPF_TRUETYPE)
  // The advance of each byte read alone: ASCII, and a stray byte as its
  // Windows-1252 character (GetCharWidth).
  std::array<int, 256> advance{};

  int Advance(unsigned char c) const { return advance[c]; }
  // The advance of a character, measured once and kept.
  int CharAdvance(char32_t c) const;
  // One advance per byte of the text (a character's on its first byte).
  void Advances(std::string_view text, std::vector<int>& out) const;
  int Width(std::string_view text) const;

 private:
  mutable std::map<char32_t, int> more_;  // characters beyond the byte table
};

// A glyph rendered one bit a pixel: a pixel is set where coverage is 1.
// left, top: the bitmap's top-left corner from the pen position on the
// baseline (top: pixels above it).
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<unsigned char> coverage;  // width x rows, row-major
};

// The glyph of a character in the font a surface was handed; false when no
// face file can render it (an estimated font, a missing glyph).
bool RenderGlyph(const SurfaceFont& font, char32_t c, Glyph* out);

// The font for a request; never null (an estimated font when no file can be
// loaded). The same request gives the same shared object.
std::shared_ptr<const Realized> Realize(const Request& request);

// The family a face name maps to before fontconfig is asked: "DejaVu Sans",
// "DejaVu Sans Mono", "DejaVu Serif" for the platform's faces and an empty
// name, else the name itself.
std::string MappedFamily(std::string_view face, BYTE pitch_and_family);

}  // namespace win::font
