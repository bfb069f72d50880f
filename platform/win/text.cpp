// Text: TextOut and ExtTextOut (alignment, the current position, opaque
// rectangles, clipping, the background), DrawText's layout (alignment,
// single and word-broken lines, tabs, the & prefix, DT_CALCRECT), and the
// measures: GetTextExtent, GetTextMetrics, GetTextFace, GetCharWidth
// (gdi.h). Measures come from the font engine in device pixels and are
// turned into the DC's logical units.
#include <cstring>

#include "platform/win/codepage.h"
#include "platform/win/gdiobj.h"

using win::gdi::Dc;

namespace {

// Gives the LOGFONT behind the DC's font handle. If that handle does not resolve to a font, the
// stock system font stands in, so callers need no null test. The reference points into the GDI
// object. DrawRun takes underline and strike-out from it, and GetTextMetrics the weight, style
// flags and character set.
const LOGFONT& SelectedLogFont(const Dc& dc) {
  const win::gdi::Object* o = win::gdi::Get(dc.s.font, win::gdi::Kind::kFont);
  if (!o) o = win::gdi::Get(win::gdi::Stock(SYSTEM_FONT), win::gdi::Kind::kFont);
  return o->font;
}

int Sum(const std::vector<int>& v) {
  int s = 0;
  for (int a : v) s += a;
  return s;
}

// One run of text at a baseline (device pixels), with the background box
// behind it when opaque and the underline and strike-out of the font.
void DrawRun(Dc& dc, POINT baseline, std::string_view text, const std::vector<int>& advances,
             const win::font::Realized& font, bool opaque, const RECT* clip) {
  // A copy of the context: the clip narrowed below lasts for this run and leaves the DC's own clip
  // as it was.
  win::DrawContext ctx = dc.Context();
  if (clip) ctx.clip = win::gdi::Intersect(ctx.clip, *clip);
  // Summed from the advances, not asked of the font, so that the box and the lines also cover
  // spacing given by the caller.
  const int width = Sum(advances);
  const win::font::Metrics& m = font.metrics;
  const win::SurfaceBrush bk{BS_SOLID, dc.s.bk_color, 0};
  const win::SurfaceBrush ink{BS_SOLID, dc.s.text_color, 0};
  // The box goes down before the glyphs, or it would cover them. With the baseline at 20, ascent
  // 12 and descent 3 it runs from 8 to 23. Empty text or negative distances can make the width
  // zero or less; then no box is drawn.
  if (opaque && width > 0) {
    dc.surface->FillRect(ctx, RECT{baseline.x, baseline.y - m.ascent, baseline.x + width, baseline.y + m.descent}, bk,
                         PATCOPY);
  }
  if (!text.empty()) {
    win::TextRun run;
    run.baseline = baseline;
    run.text = text;
    run.advances = advances;
    // Points into the caller's realized font, which must stay alive until Text returns.
    run.font = &font.spec;
    run.color = dc.s.text_color;
    dc.surface->Text(ctx, run);
  }
  const LOGFONT& lf = SelectedLogFont(dc);
  if (lf.lfUnderline && width > 0) {
    // The underline offset counts downwards from the baseline, the strike-out offset below
    // upwards. Both lines take the text colour and span the whole run, spaces included.
    const LONG top = baseline.y + m.underline_offset;
    dc.surface->FillRect(ctx, RECT{baseline.x, top, baseline.x + width, top + m.underline_thickness}, ink, PATCOPY);
  }
  if (lf.lfStrikeOut && width > 0) {
    const LONG top = baseline.y - m.strikeout_offset;
    dc.surface->FillRect(ctx, RECT{baseline.x, top, baseline.x + width, top + m.strikeout_thickness}, ink, PATCOPY);
  }
}

// The advance of each character in device pixels: the font's, or the
// caller's distances (logical units, converted as running sums so that
// rounding does not add up).
std::vector<int> Advances(const Dc& dc, const win::font::Realized& font, std::string_view text, const int* dx) {
  std::vector<int> out;
  out.reserve(text.size());
  // Without distances the font fills in the advances itself. Otherwise dx must hold one entry for
  // each byte of the text.
  if (!dx) {
    font.Advances(text, out);
    return out;
  }
  long long logical = 0;
  int device = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    logical += dx[i];
    // The end of each character is converted, and its advance is the difference from the previous
    // end. With 1.5 pixels to a unit, rounded down, distances 1, 1, 1, 1 end at 1, 3, 4, 6 and
    // give advances 1, 2, 1, 2. Converted one by one they would add up to 4 instead of 6.
    const int next = dc.WidthToDevice(win::gdi::ToInt(logical));
    out.push_back(next - device);
    device = next;
  }
  return out;
}

}  // namespace

// A negative count is refused here because the cast to UINT would turn it into a huge length.
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
  return count < 0 ? FALSE : ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

// Maps the reference point to device pixels, aligns the text there, moves the current position if
// asked, and then draws the rectangle and the run on top of it. Null text is accepted with a count
// of 0, which allows a call that just fills or measures nothing.
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx) {
  Dc* dc = win::gdi::GetDc(hdc);
  if (!dc || (count > 0 && !text)) return FALSE;
  const std::string_view s(text ? text : "", count);
  const auto font = dc->Font();
  const std::vector<int> adv = Advances(*dc, *font, s, dx);
  const int width = Sum(adv);
  const UINT align = dc->s.text_align;
  const bool update_cp = (align & TA_UPDATECP) != 0;
  // With TA_UPDATECP the text starts at the current position, and x and y are ignored.
  const POINT ref = dc->ToDevice(update_cp ? dc->s.pos : POINT{x, y});

  LONG left = ref.x;
  // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask of the horizontal field;
  // testing single bits would mix the two up. For a reference of 200 and a width of 101, right
  // gives 99 and centre 150. Left alignment keeps 200.
  switch (align & TA_CENTER) {
    case TA_RIGHT: left = ref.x - width; break;
    case TA_CENTER: left = ref.x - width / 2; break;
  }
  // The default is top alignment: the reference is the top of the character cell, and the baseline
  // lies one ascent below it. The switch then replaces this for the other two cases, with
  // TA_BASELINE as the mask in the same way.
  LONG baseline = ref.y + font->metrics.ascent;
  switch (align & TA_BASELINE) {
    case TA_BOTTOM: baseline = ref.y - font->metrics.descent; break;
    case TA_BASELINE: baseline = ref.y; break;
  }
  // Left-aligned text leaves the position at its end, right-aligned text at its start, and centred
  // text does not move it. From 50 with a width of 30 that is 80 or 20 in device pixels. This
  // comes before the Ready test, so the position moves even when nothing can be drawn.
  if (update_cp) {
    if ((align & TA_CENTER) == TA_LEFT) dc->s.pos.x = dc->ToLogical(POINT{left + width, ref.y}).x;
    if ((align & TA_CENTER) == TA_RIGHT) dc->s.pos.x = dc->ToLogical(POINT{left, ref.y}).x;
  }
  if (!dc->Ready()) return FALSE;

  RECT box{};
  if (rect) box = dc->ToDevice(*rect);
  // Fills the whole rectangle whatever the background mode is. The box behind the characters is a
  // separate matter, decided by bk_mode in the call of DrawRun.
  if ((options & ETO_OPAQUE) && rect && !win::gdi::Empty(box)) {
    dc->surface->FillRect(dc->Context(), box, win::SurfaceBrush{BS_SOLID, dc->s.bk_color, 0}, PATCOPY);
  }
  // ETO_CLIPPED has no effect without a rectangle, as there is nothing to clip to.
  const bool clip = (options & ETO_CLIPPED) && rect;
  DrawRun(*dc, POINT{left, baseline}, s, adv, *font, dc->s.bk_mode == OPAQUE, clip ? &box : nullptr);
  return TRUE;
}

// ---- DrawText ------------------------------------------------------------------

namespace {

// The measuring rules shared by wrapping, DT_CALCRECT and drawing, so that all three agree on
// where a tab lands. It holds a reference, so the font must outlive it. tab_px must be above zero
// because NextTab divides by it.
struct Layout {
  const win::font::Realized& font;
  bool expand_tabs;
  int tab_px;

  // The width of a line (tabs to the next stop when expanded).
  int Width(std::string_view line) const {
    // x counts from the start of the line, and tab stops are relative to that point, not to the
    // window.
    int x = 0;
    std::size_t i = 0;
    while (i < line.size()) {
      // When no tab is left, find returns npos and min turns that into the end of the line.
      // Without expansion the whole line is one piece and a tab is measured as an ordinary
      // character.
      const std::size_t j = expand_tabs ? std::min(line.find('\t', i), line.size()) : line.size();
      x += font.Width(line.substr(i, j - i));
      if (j >= line.size()) break;
      x = NextTab(x);
      i = j + 1;
    }
    return x;
  }
  // The next stop is strictly beyond x: with stops every 40 pixels, 39 goes to 40 but 40 goes to
  // 80.
  int NextTab(int x) const { return (x / tab_px + 1) * tab_px; }
};

// The offsets in prefixed are byte positions in this line's own text, so whoever splits a line
// must shift them.
struct Line {
  std::string text;
  std::vector<std::size_t> prefixed;  // characters to underline (the & prefix)
};

// Breaks one paragraph into lines no wider than max_width, between words;
// a word wider than the line stands on a line of its own.
void WrapParagraph(const Line& para, const Layout& layout, int max_width, std::vector<Line>& out) {
  // Greedy: each round takes as many words as fit, writes a line and starts again at the next
  // word. Just the space character separates words; a tab stays inside its word. With 10 pixels a
  // character and a limit of 50, "aa bb cc" becomes "aa bb" and "cc".
  const std::string& p = para.text;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;   // end of the line so far (after its last word)
    std::size_t i = start;
    bool has_word = false;
    while (i < p.size()) {
      std::size_t w = i;
      while (w < p.size() && p[w] == ' ') ++w;
      std::size_t we = w;
      while (we < p.size() && p[we] != ' ') ++we;
      // Nothing but spaces is left. end stays behind the last word, so they are not part of the
      // line.
      if (we == w) {  // trailing spaces
        i = we;
        break;
      }
      // Measures from the start of the line each time, since the width of a tab depends on what
      // precedes it. The first word is taken unmeasured: refusing one that is too wide would leave
      // start where it is and loop for ever.
      if (has_word && layout.Width(std::string_view(p).substr(start, we - start)) > max_width) break;
      end = we;
      i = we;
      has_word = true;
    }
    // An empty or all-space paragraph still yields a line, so blank lines keep their height.
    if (!has_word) end = p.size();
    Line line;
    line.text = p.substr(start, end - start);
    // Offsets are shifted to the new line: an underlined character at 3 is at 0 in a line that
    // starts at 3.
    for (std::size_t k : para.prefixed) {
      if (k >= start && k < end) line.prefixed.push_back(k - start);
    }
    out.push_back(std::move(line));
    // Spaces at the break are swallowed, so a continued line begins with a word. Leading spaces of
    // the paragraph itself stay.
    std::size_t next = end;
    while (next < p.size() && p[next] == ' ') ++next;
    if (next >= p.size()) break;
    start = next;
  }
}

// Works in three steps: remove the prefixes, split at line ends, then wrap. The prefixes go first
// so that they are not measured as text.
std::vector<Line> LayoutLines(std::string_view text, UINT format, const Layout& layout, int max_width) {
  // The & prefix: "&x" underlines x, "&&" is one &.
  Line all;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(format & DT_NOPREFIX) && text[i] == '&') {
      // A single & at the very end has nothing to underline and is dropped.
      if (i + 1 >= text.size()) break;
      ++i;
      // Taken before the character is appended, so it is that character's own offset: "A&B" gives
      // "AB" with 1, while "R&&D" gives "R&D" with none.
      if (text[i] != '&') all.prefixed.push_back(all.text.size());
    }
    all.text += text[i];
  }
  std::vector<Line> paragraphs;
  // Line ends stay in the text as characters here, and word breaking is skipped as well.
  if (format & DT_SINGLELINE) {
    paragraphs.push_back(std::move(all));
  } else {
    Line cur;
    // Goes one step past the end to close the last paragraph. Empty text therefore gives one empty
    // line, and "a\n" gives "a" and an empty line.
    for (std::size_t i = 0; i <= all.text.size(); ++i) {
      const bool end = i == all.text.size();
      const char c = end ? '\0' : all.text[i];
      if (end || c == '\r' || c == '\n') {
        paragraphs.push_back(std::move(cur));
        cur = Line{};
        // CR followed by LF is one line end; a CR or LF alone counts too.
        if (c == '\r' && i + 1 < all.text.size() && all.text[i + 1] == '\n') ++i;
        if (end) break;
        continue;
      }
      for (std::size_t k : all.prefixed) {
        if (k == i) cur.prefixed.push_back(cur.text.size());
      }
      cur.text += c;
    }
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  std::vector<Line> lines;
  for (const Line& p : paragraphs) WrapParagraph(p, layout, max_width, lines);
  return lines;
}

}  // namespace

// Lays the text out in device pixels, then either stores the size in rect or draws. It returns the
// height in logical units, or 0 on failure. Any negative count means the text ends at its NUL.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
  Dc* dc = win::gdi::GetDc(hdc);
  if (!dc || !rect || (!text && count != 0)) return 0;
  const std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  const std::string_view s(text ? text : "", n);
  int tab_chars = 8;
  if (format & DT_TABSTOP) {
    // With DT_TABSTOP the second byte of the format is the tab width in characters. It has to be
    // masked off afterwards, or it would be read as flags: a tab width of 4 is 0x400, the bit of
    // DT_CALCRECT.
    tab_chars = static_cast<int>((format >> 8) & 0xFF);
    format &= 0xFF;
  }
  const auto font = dc->Font();
  const win::font::Metrics& m = font->metrics;
  // At least 1 pixel, since a tab width of 0 would make NextTab divide by zero.
  const Layout layout{*font, (format & DT_EXPANDTABS) != 0, std::max(1, tab_chars * m.ave_char_width)};
  const int line_h = m.height + ((format & DT_EXTERNALLEADING) ? m.external_leading : 0);
  const RECT dev = dc->ToDevice(*rect);
  const int box_w = dev.right - dev.left;
  const std::vector<Line> lines = LayoutLines(s, format, layout, box_w);
  const int total_h = line_h * static_cast<int>(lines.size());

  // Measuring comes before the Ready test, so it also works when drawing does not. With
  // DT_WORDBREAK the result can be wider than the given rectangle if one word is.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, layout.Width(l.text));
    const int w = dc->WidthToLogical(widest);
    const int h = dc->HeightToLogical(total_h);
    // left and top stay put. On a flipped axis the extent is subtracted, so left 10 and width 40
    // give right -30 instead of 50.
    rect->right = rect->left + (dc->FlipsX() ? -w : w);
    rect->bottom = rect->top + (dc->FlipsY() ? -h : h);
    return h;
  }

  LONG y = dev.top;
  if (format & DT_SINGLELINE) {
    // In a box of height 50 a line of 20 starts at 15 when centred and at 30 when at the bottom. A
    // line taller than the box starts above its top.
    if (format & DT_VCENTER) y = dev.top + (dev.bottom - dev.top - line_h) / 2;
    else if (format & DT_BOTTOM) y = dev.bottom - line_h;
  }
  // Counts from the top of the rectangle to the bottom of the text, so the gap above is included:
  // 30 + 20 = 50 for the bottom-aligned line. It must be computed before the loop, which advances
  // y.
  const int height = dc->HeightToLogical(static_cast<int>(y - dev.top) + total_h);
  if (!dc->Ready()) return 0;

  const RECT* clip = (format & DT_NOCLIP) ? nullptr : &dev;
  const bool opaque = dc->s.bk_mode == OPAQUE;
  const win::SurfaceBrush ink{BS_SOLID, dc->s.text_color, 0};
  for (const Line& line : lines) {
    const int w = layout.Width(line.text);
    LONG x = dev.left;
    if (format & DT_CENTER) x = dev.left + (box_w - w) / 2;
    else if (format & DT_RIGHT) x = dev.right - w;
    const LONG baseline = y + m.ascent;
    // Runs between tabs, each at its own stop.
    int pos = 0;
    std::size_t i = 0;
    // pos has the same origin as Layout::Width, so each run starts where it was measured. Adjacent
    // tabs give empty runs, which draw nothing. The gap a tab leaves gets no background, as
    // DrawRun paints just behind its run.
    while (i <= line.text.size()) {
      std::size_t j = i;
      if (layout.expand_tabs) {
        while (j < line.text.size() && line.text[j] != '\t') ++j;
      } else {
        j = line.text.size();
      }
      const std::string_view run = std::string_view(line.text).substr(i, j - i);
      if (!run.empty()) {
        std::vector<int> adv;
        font->Advances(run, adv);
        DrawRun(*dc, POINT{x + pos, baseline}, run, adv, *font, opaque, clip);
        pos += Sum(adv);
      }
      if (j >= line.text.size()) break;
      pos = layout.NextTab(pos);
      i = j + 1;
    }
    for (std::size_t k : line.prefixed) {
      if (k >= line.text.size()) continue;
      // Width is used for the part before the character so that tabs ahead of it count.
      const LONG ux = x + layout.Width(std::string_view(line.text).substr(0, k));
      const LONG top = baseline + m.underline_offset;
      // This line is drawn without DrawRun, so it has to apply the clip itself.
      win::DrawContext ctx = dc->Context();
      if (clip) ctx.clip = win::gdi::Intersect(ctx.clip, *clip);
      // Takes all the bytes of the character, so the underline is as wide as the character even if
      // it has more than one.
      const std::string_view ch = std::string_view(line.text).substr(k, win::CharSize(line.text, k));
      dc->surface->FillRect(ctx, RECT{ux, top, ux + font->Width(ch), top + m.underline_thickness}, ink, PATCOPY);
    }
    y += line_h;
  }
  return height;
}

// ---- Measures ------------------------------------------------------------------

BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* out) {
  const Dc* dc = win::gdi::GetDc(hdc);
  if (!dc || !out || count < 0 || (count > 0 && !text)) return FALSE;
  const auto font = dc->Font();
  const std::string_view s(text ? text : "", static_cast<std::size_t>(count));
  *out = SIZE{dc->WidthToLogical(font->Width(s)), dc->HeightToLogical(font->metrics.height)};
  return TRUE;
}

// Packs the width into the low word and the height into the high word, each cut to 16 bits: 120 by
// 16 gives 0x00100078.
DWORD GetTextExtent(HDC hdc, const char* text, int count) {
  SIZE size{};
  if (!GetTextExtentPoint(hdc, text, count, &size)) return 0;
  return MAKELONG(LOWORD(size.cx), LOWORD(size.cy));
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out) {
  const Dc* dc = win::gdi::GetDc(hdc);
  if (!dc || !out) return FALSE;
  const auto font = dc->Font();
  const win::font::Metrics& m = font->metrics;
  const LOGFONT& lf = SelectedLogFont(*dc);
  TEXTMETRIC tm;
  tm.tmHeight = dc->HeightToLogical(m.height);
  tm.tmAscent = dc->HeightToLogical(m.ascent);
  // Subtracted instead of converted, so that ascent and descent add up to the height whatever the
  // rounding did.
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmInternalLeading = dc->HeightToLogical(m.internal_leading);
  tm.tmExternalLeading = dc->HeightToLogical(m.external_leading);
  tm.tmAveCharWidth = dc->WidthToLogical(m.ave_char_width);
  tm.tmMaxCharWidth = dc->WidthToLogical(m.max_char_width);
  tm.tmWeight = lf.lfWeight <= 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmItalic = lf.lfItalic ? 255 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  tm.tmFirstChar = 0x1E;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  const std::string& family = font->spec.family;
  // The family group is guessed from the font's name. "Serif" counts as roman unless "Sans" is
  // there too, which keeps a sans serif face in the swiss group.
  BYTE fam = FF_SWISS;
  if (font->fixed_pitch || family.find("Mono") != std::string::npos) fam = FF_MODERN;
  else if (family.find("Serif") != std::string::npos && family.find("Sans") == std::string::npos) fam = FF_ROMAN;
  // TMPF_FIXED_PITCH is set for fonts of variable pitch: the meaning of this flag is the reverse
  // of its name.
  tm.tmPitchAndFamily = static_cast<BYTE>(fam | (font->fixed_pitch ? 0 : TMPF_FIXED_PITCH) |
                                          (font->outline ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
  // DEFAULT_CHARSET is a request and not a character set, so ANSI_CHARSET is reported in its
  // place.
  tm.tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  tm.tmOverhang = dc->WidthToLogical(m.overhang);
  tm.tmDigitizedAspectX = dc->caps.dpi_x;
  tm.tmDigitizedAspectY = dc->caps.dpi_y;
  *out = tm;
  return TRUE;
}

// Without a buffer the result is the size needed, with the NUL; with one it is the number of
// characters copied, without it. "Arial" gives 6 in the first case, and a buffer of 4 receives
// "Ari" and returns 3.
int GetTextFace(HDC hdc, int size, char* out) {
  const Dc* dc = win::gdi::GetDc(hdc);
  if (!dc) return 0;
  const std::string& name = dc->Font()->spec.family;
  if (!out) return static_cast<int>(name.size()) + 1;
  if (size <= 0) return 0;
  const std::size_t n = std::min(name.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// out must have room for last - first + 1 entries; the entry for first is at index 0.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* out) {
  const Dc* dc = win::gdi::GetDc(hdc);
  if (!dc || !out || first > last || last > 0xFF) return FALSE;
  const auto font = dc->Font();
  for (UINT c = first; c <= last; ++c) {
    out[c - first] = dc->WidthToLogical(font->Advance(static_cast<unsigned char>(c)));
  }
  return TRUE;
}
