// Face choice with fontconfig, metrics and advances with FreeType, and the
// cache of realised fonts (font.h).
#include "platform/win/font.h"

#include "platform/win/codepage.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

namespace win::font {

namespace {

// Turns a font request into a shared, measured font, and turns characters into advances and
// one-bit glyph bitmaps. Realize drives the path: the face name is mapped to a family, fontconfig
// picks a file, FreeType opens it, and the em size is worked out before measuring. When no face
// can be opened or sized, estimated metrics take the place of measured ones. Choices, open faces,
// realised fonts and glyphs sit in function-local static maps without locks. An open face is
// shared by all sizes that use its file, so its size is set again before glyphs are loaded from
// it.
constexpr int kDefaultCellHeight = 16;  // lfHeight 0

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The platform's faces and the families that stand in for them.
struct FaceAlias {
  const char* name;
  const char* family;
};
constexpr FaceAlias kAliases[] = {
    {"ms sans serif", "DejaVu Sans"}, {"ms shell dlg", "DejaVu Sans"}, {"arial", "DejaVu Sans"},
    {"helv", "DejaVu Sans"},          {"helvetica", "DejaVu Sans"},    {"system", "DejaVu Sans"},
    {"small fonts", "DejaVu Sans"},   {"tahoma", "DejaVu Sans"},       {"verdana", "DejaVu Sans"},
    {"sans serif", "DejaVu Sans"},    {"sans-serif", "DejaVu Sans"},   {"sans", "DejaVu Sans"},
    {"courier", "DejaVu Sans Mono"},  {"courier new", "DejaVu Sans Mono"},
    {"fixedsys", "DejaVu Sans Mono"}, {"terminal", "DejaVu Sans Mono"},
    {"lucida console", "DejaVu Sans Mono"}, {"monospace", "DejaVu Sans Mono"},
    {"times new roman", "DejaVu Serif"}, {"tms rmn", "DejaVu Serif"}, {"times", "DejaVu Serif"},
    {"ms serif", "DejaVu Serif"},     {"serif", "DejaVu Serif"},
};

const char* FamilyByPitch(BYTE pitch_and_family) {
  // The high four bits hold the family and the low two the pitch: 0x31 splits into 0x30 and 1.
  // Fixed pitch is tested first, so 0x11 (fixed and roman) gives the Mono family, not the Serif
  // one.
  const BYTE family = pitch_and_family & 0xF0;
  if ((pitch_and_family & 0x03) == 1 /*FIXED_PITCH*/ || family == 0x30 /*FF_MODERN*/) return "DejaVu Sans Mono";
  if (family == 0x10 /*FF_ROMAN*/) return "DejaVu Serif";
  return "DejaVu Sans";
}

// ---- fontconfig ----------------------------------------------------------

struct Choice {
  std::string family;
  std::string file;
  // Which face inside the file, since a font collection holds several.
  int index = 0;
  // Weight and slant of the file that was found, not those asked for; Realize compares the two to
  // decide on synthetic bold and italic.
  int fc_weight = FC_WEIGHT_REGULAR;
  int fc_slant = FC_SLANT_ROMAN;
  bool found = false;
};

bool FamilyIs(FcPattern* match, std::string_view wanted) {
  const std::string want = Lower(wanted);
  FcChar8* fam = nullptr;
  // A font can list several family names, for instance one per language, so each is compared until
  // the index runs out.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
    if (Lower(reinterpret_cast<const char*>(fam)) == want) return true;
  }
  return false;
}

// Asks fontconfig for the best file of a family. exact: only a face of that
// very family will do.
// fontconfig's configuration is loaded on first use and freed at exit, so
// that nothing of it outlives the program (leak checkers see it otherwise).
void InitFontconfig() {
  static const bool done = [] {
    FcInit();
    std::atexit([] { FcFini(); });
    return true;
  }();
  (void)done;
}

Choice Match(const std::string& family, int weight, bool italic, bool mono, bool exact) {
  InitFontconfig();
  Choice c;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return c;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Fontconfig has a weight scale of its own: 400 becomes FC_WEIGHT_REGULAR and 700
  // FC_WEIGHT_BOLD.
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  if (mono) FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
  // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
  // properties still unset.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return c;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  // Fontconfig usually answers with some font even when the family is not installed, so exact has
  // to compare the names. The two strings belong to match and are copied before it is destroyed.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && (!exact || FamilyIs(match, family))) {
    c.file = reinterpret_cast<const char*>(file);
    // Keeps the asked name when the font carries it under any of its names, else takes the font's
    // first name.
    c.family = FamilyIs(match, family) ? family : std::string(reinterpret_cast<const char*>(fam));
    // A property the match lacks leaves the default from Choice in place.
    FcPatternGetInteger(match, FC_INDEX, 0, &c.index);
    FcPatternGetInteger(match, FC_WEIGHT, 0, &c.fc_weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &c.fc_slant);
    c.found = true;
  }
  FcPatternDestroy(match);
  return c;
}

Choice ChooseFace(const Request& r) {
  using Key = std::tuple<std::string, int, bool, BYTE>;
  static std::map<Key, Choice> cache;
  // The weight is brought into 1..1000: 0 or less becomes 400, and 1200 becomes 1000.
  const int weight = r.weight <= 0 ? 400 : std::clamp(r.weight, 1, 1000);
  // The face is lowered for the key, so "Arial" and "ARIAL" share one entry.
  Key key{Lower(r.face), weight, r.italic, static_cast<BYTE>(r.pitch_and_family)};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  const std::string mapped = MappedFamily(r.face, r.pitch_and_family);
  const bool mono = mapped == "DejaVu Sans Mono";
  Choice c;
  if (mapped != r.face || r.face.empty()) {
    // An alias or an empty name takes whatever fontconfig finds nearest, since no exact family is
    // demanded.
    c = Match(mapped, weight, r.italic, mono, false);
  } else {
    // A face the platform does not name: use it when it is installed.
    c = Match(mapped, weight, r.italic, false, true);
    if (!c.found) c = Match(FamilyByPitch(r.pitch_and_family), weight, r.italic, mono, false);
  }
  // A failed choice is kept too, so fontconfig is not asked again for the same request.
  cache.emplace(std::move(key), c);
  return c;
}

// ---- FreeType --------------------------------------------------------------

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Faces stay open for the run (a handful of files).
FT_Face OpenFace(const std::string& file, int index) {
  static std::map<std::pair<std::string, int>, FT_Face> faces;
  auto key = std::make_pair(file, index);
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  // Fonts with bitmaps only are turned away, because the code sizes faces to arbitrary ems; such a
  // face was opened and must be closed again.
  if (!Library() || FT_New_Face(Library(), file.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
    if (face) FT_Done_Face(face);
    face = nullptr;
  }
  // Null is stored for a file that failed, so it is not tried again during the run.
  faces.emplace(std::move(key), face);
  return face;
}

// Rounds to nearest with halves away from zero: 5/2 gives 3 and -5/2 gives -3. A zero divisor
// gives 0.
int RoundDiv(long long num, long long den) {
  if (den == 0) return 0;
  const double v = static_cast<double>(num) / static_cast<double>(den);
  return static_cast<int>(std::lround(v));
}

// Fills the metrics and advances from an open face. Em sizes in pixels.
bool Measure(FT_Face face, int em, int em_x, bool synthetic_bold, Realized& out) {
  const long upem = face->units_per_EM ? face->units_per_EM : 2048;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  long win_ascent = face->ascender;
  // FreeType gives the descender as negative below the baseline; here descents are positive.
  long win_descent = -face->descender;
  // FreeType marks a missing OS/2 table with version 0xFFFF. Realize makes the same test when it
  // derives the em from a cell height; the two must agree or the measured height drifts from the
  // cell asked for.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
    win_ascent = os2->usWinAscent;
    win_descent = os2->usWinDescent;
  }
  // Sizes are in 1/64 point, and at 72 dpi a point is a pixel, so em 14 is passed as 896.
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(em_x) * 64, static_cast<FT_F26Dot6>(em) * 64, 72, 72) != 0) {
    return false;
  }
  Metrics& m = out.metrics;
  m.ascent = RoundDiv(win_ascent * em, upem);
  m.descent = RoundDiv(win_descent * em, upem);
  m.height = m.ascent + m.descent;
  m.internal_leading = std::max(0, m.height - em);
  if (hhea) {
    const long line = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
    // Only the part of the hhea line spacing beyond the win cell counts. With ascender 1901,
    // descender -483, gap 200 and a win cell of 2384, 200 units remain; at em 14 and 2048 units
    // per em that is 1 pixel.
    m.external_leading = std::max(0, RoundDiv((line - (win_ascent + win_descent)) * em, upem));
  }
  m.underline_thickness = std::max(1, RoundDiv(static_cast<long long>(face->underline_thickness) * em, upem));
  // FreeType's position is the middle of the stroke, negative below the baseline, so half the
  // thickness is taken off to reach its top. Middle 6 and thickness 3 give offset 5.
  m.underline_offset = std::max(1, RoundDiv(-static_cast<long long>(face->underline_position) * em, upem) -
                                       m.underline_thickness / 2);
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.strikeout_thickness = std::max(1, RoundDiv(static_cast<long long>(os2->yStrikeoutSize) * em, upem));
    m.strikeout_offset = RoundDiv(static_cast<long long>(os2->yStrikeoutPosition) * em, upem);
  } else {
    m.strikeout_thickness = m.underline_thickness;
    m.strikeout_offset = m.ascent / 3;
  }

  int widest = 0;
  for (int c = 0; c < 256; ++c) {
    // A character the face lacks gives glyph 0, so its advance is that of the missing-glyph box.
    const FT_UInt glyph = FT_Get_Char_Index(face, win::AnsiToUnicode(static_cast<unsigned char>(c)));
    int adv = 0;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP) == 0) {
      // Advances are in 1/64 pixel; adding 32 rounds to nearest, so 460 becomes 7.
      adv = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    }
    // Synthetic bold makes a character one pixel wider; one that does not advance stays at 0.
    if (synthetic_bold && adv > 0) adv += 1;
    out.advance[static_cast<std::size_t>(c)] = adv;
    // Control codes have table entries but do not count towards the widest character.
    if (c >= 0x20) widest = std::max(widest, adv);
  }
  m.max_char_width = widest;
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
    m.ave_char_width = RoundDiv(static_cast<long long>(os2->xAvgCharWidth) * em_x, upem) + (synthetic_bold ? 1 : 0);
  } else {
    // Reads the table, so it has to come after the loop that fills it.
    m.ave_char_width = out.advance['x'];
  }
  out.fixed_pitch = FT_IS_FIXED_WIDTH(face);
  out.outline = true;
  return true;
}

// Estimated metrics when no face could be loaded: layout goes on.
void Estimate(int em, int em_x, bool bold, Realized& out) {
  Metrics& m = out.metrics;
  m.ascent = RoundDiv(static_cast<long long>(em) * 93, 100);
  // 93 and 23 add up to the 116 by which Realize divides a cell height. Cell 16 gives em 14, then
  // ascent 13 and descent 3, which is 16 again.
  m.descent = RoundDiv(static_cast<long long>(em) * 23, 100);
  m.height = m.ascent + m.descent;
  m.internal_leading = std::max(0, m.height - em);
  m.ave_char_width = std::max(1, RoundDiv(static_cast<long long>(em_x) * 55, 100) + (bold ? 1 : 0));
  m.max_char_width = m.ave_char_width * 2;
  m.underline_offset = std::max(1, em / 10);
  m.underline_thickness = std::max(1, em / 16);
  m.strikeout_offset = m.ascent / 3;
  m.strikeout_thickness = m.underline_thickness;
  for (int c = 0; c < 256; ++c) out.advance[static_cast<std::size_t>(c)] = c < 0x20 ? 0 : m.ave_char_width;
}

// The open face of a font handed to a surface, set to its size; null when
// the font has no face file.
FT_Face SizedFace(const SurfaceFont& f) {
  if (f.file.empty()) return nullptr;
  FT_Face face = OpenFace(f.file, f.face_index);
  if (!face) return nullptr;
  const int em = std::max(1, f.pixel_size);
  // A width of 0 means the same as the height, which is how Realize stores an unstretched font.
  const int em_x = f.pixel_width > 0 ? f.pixel_width : em;
  // The face may last have been used at another size, so this is done on every call.
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(em_x) * 64, static_cast<FT_F26Dot6>(em) * 64, 72, 72) != 0)
    return nullptr;
  return face;
}

}  // namespace

int Realized::CharAdvance(char32_t c) const {
  // From 0x80 up the table is indexed by Windows-1252 byte while c is a Unicode code point, so
  // only ASCII may be read from it.
  if (c < 0x80) return advance[c];
  if (auto it = more_.find(c); it != more_.end()) return it->second;
  // Stays the answer for an estimated font, which has no file to load a glyph from.
  int adv = metrics.ave_char_width;
  if (FT_Face face = SizedFace(spec)) {
    // A character the face lacks advances as its missing-glyph box, which
    // is what a surface draws for it.
    adv = 0;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_BITMAP) == 0)
      adv = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (spec.synthetic_bold && adv > 0) adv += 1;
  }
  more_.emplace(c, adv);
  return adv;
}

// Appends to out without clearing it, one entry per byte of text.
void Realized::Advances(std::string_view text, std::vector<int>& out) const {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const char32_t c = CharAt(text, i, &n);
    // A character of one byte reads the byte table, which also covers stray bytes; a longer one is
    // measured by code point. A two-byte character with advance 8 adds 8, then 0.
    out.push_back(n == 1 ? advance[static_cast<unsigned char>(text[i])] : CharAdvance(c));
    out.insert(out.end(), n - 1, 0);
    i += n;
  }
}

int Realized::Width(std::string_view text) const {
  std::vector<int> adv;
  Advances(text, adv);
  int w = 0;
  for (int a : adv) w += a;
  return w;
}

bool RenderGlyph(const SurfaceFont& font, char32_t c, Glyph* out) {
  using Key = std::tuple<std::string, int, int, int, bool, char32_t>;
  static std::map<Key, std::optional<Glyph>> cache;
  // Holds each field that shapes the bitmap. synthetic_bold is not applied here and so is absent;
  // any further field used below has to join the key.
  Key key{font.file, font.face_index, font.pixel_size, font.pixel_width, font.synthetic_italic, c};
  if (auto it = cache.find(key); it != cache.end()) {
    if (it->second && out) *out = *it->second;
    return it->second.has_value();
  }
  // The whole cache is dropped at 4096 entries. Callers hold copies, so no glyph they were given
  // disappears.
  if (cache.size() >= 4096) cache.clear();
  std::optional<Glyph> glyph;
  if (FT_Face face = SizedFace(font)) {
    // The matrix is in 16.16 fixed point: 0x3333 is about 0.2, so a point 10 pixels above the
    // baseline moves 2 to the right.
    FT_Matrix slant{0x10000, 0x3333, 0, 0x10000};  // about 11 degrees
    if (font.synthetic_italic) FT_Set_Transform(face, &slant, nullptr);
    const FT_Error error = FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    // The face is shared with upright fonts, so the slant is taken off at once, even when loading
    // failed.
    if (font.synthetic_italic) FT_Set_Transform(face, nullptr, nullptr);
    if (error == 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& b = slot->bitmap;
      Glyph g;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(b.width);
      g.rows = static_cast<int>(b.rows);
      // A blank character such as a space gives an empty bitmap and still counts as a found glyph.
      g.coverage.assign(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows), 0);
      for (int y = 0; y < g.rows; ++y) {
        const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
        for (int x = 0; x < g.width; ++x) {
          // Monochrome rows pack eight pixels a byte, leftmost in the highest bit: x = 10 is bit 5
          // of byte 1. Other bitmaps are read as a byte a pixel and cut at half coverage.
          const bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0
                                                            : row[x] >= 128;
          g.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)] =
              on ? 1 : 0;
        }
      }
      glyph = std::move(g);
    }
  }
  if (glyph && out) *out = *glyph;
  const bool found = glyph.has_value();
  // A failure is stored as an empty optional, so it is not rendered again on the next call.
  cache.emplace(std::move(key), std::move(glyph));
  return found;
}

std::string MappedFamily(std::string_view face, BYTE pitch_and_family) {
  if (face.empty()) return FamilyByPitch(pitch_and_family);
  const std::string lower = Lower(face);
  for (const FaceAlias& a : kAliases) {
    // The alias names are all lower case, so comparing with the lowered face ignores case.
    if (lower == a.name) return a.family;
  }
  return std::string(face);
}

std::shared_ptr<const Realized> Realize(const Request& request) {
  const Choice choice = ChooseFace(request);
  FT_Face face = choice.found ? OpenFace(choice.file, choice.index) : nullptr;

  // The em size: from the cell height (ascent + descent of the face) for a
  // positive height, the character height for a negative one.
  int em = 0;
  int cell = request.height == 0 ? kDefaultCellHeight : request.height;
  if (cell < 0) {
    em = -cell;
  } else if (face) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    long span = face->ascender - face->descender;
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent + os2->usWinDescent) > 0) {
      span = static_cast<long>(os2->usWinAscent) + os2->usWinDescent;
    }
    // Scales the em so that the face's span fills the cell: cell 16, 2048 units per em and span
    // 2384 give 13.7, so 14.
    em = RoundDiv(static_cast<long long>(cell) * face->units_per_EM, span > 0 ? span : face->units_per_EM);
  } else {
    em = RoundDiv(static_cast<long long>(cell) * 100, 116);
  }
  em = std::clamp(em, 1, 4096);

  const int weight = request.weight <= 0 ? 400 : request.weight;
  const bool want_bold = weight >= 600;
  // Bold is only synthesised when the chosen file is lighter than demibold; a true bold file is
  // used as it is.
  const bool synthetic_bold = choice.found && want_bold && choice.fc_weight < FC_WEIGHT_DEMIBOLD;
  const bool synthetic_italic = choice.found && request.italic && choice.fc_slant == FC_SLANT_ROMAN;

  // The horizontal em: the face's own, or one that gives the asked average
  // character width.
  int em_x = em;
  if (request.width > 0) {
    Realized probe;
    // Measured first at its natural width to learn the average character width the stretch starts
    // from.
    if (face && Measure(face, em, em, false, probe) && probe.metrics.ave_char_width > 0) {
      // With em 14 and a natural average of 7, asking for width 10 gives a horizontal em of 20.
      em_x = RoundDiv(static_cast<long long>(em) * request.width, probe.metrics.ave_char_width);
    } else {
      // Inverts the estimate of 55 percent of the em per character: width 8 gives 15, which
      // Estimate turns back into 8.
      em_x = RoundDiv(static_cast<long long>(request.width) * 100, 55);
    }
    em_x = std::clamp(em_x, 1, 4096);
  }

  using Key = std::tuple<std::string, int, int, int, bool, bool, int, bool>;
  static std::map<Key, std::shared_ptr<const Realized>> cache;
  // The key holds derived values, so requests written differently can share a font: a cell height
  // of 16 that yields em 14 meets a character height of -14.
  Key key{choice.file, choice.index, em, em_x, synthetic_bold, synthetic_italic, weight, request.italic};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;

  auto r = std::make_shared<Realized>();
  r->spec.family = choice.found ? choice.family : MappedFamily(request.face, request.pitch_and_family);
  r->spec.file = face ? choice.file : std::string();
  r->spec.face_index = choice.index;
  r->spec.pixel_size = em;
  r->spec.pixel_width = em_x == em ? 0 : em_x;
  r->spec.weight = weight;
  r->spec.italic = request.italic;
  r->spec.synthetic_bold = synthetic_bold;
  r->spec.synthetic_italic = synthetic_italic;
  if (!face || !Measure(face, em, em_x, synthetic_bold, *r)) {
    // Without a file name, CharAdvance and RenderGlyph stop using the face too and stay in line
    // with the estimated metrics.
    r->spec.file.clear();
    // Takes the asked boldness, since synthetic_bold is false when no face was chosen.
    Estimate(em, em_x, want_bold, *r);
    r->fixed_pitch = r->spec.family == "DejaVu Sans Mono";
  }
  // Copied after either branch has filled the metrics, so the surface gets the same baseline as
  // the layout.
  r->spec.ascent = r->metrics.ascent;
  r->spec.descent = r->metrics.descent;
  cache.emplace(std::move(key), r);
  return r;
}

}  // namespace win::font
