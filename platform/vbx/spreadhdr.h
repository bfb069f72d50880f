// The spreadsheet's page header and footer texts: their codes, parsed.
//
// PrintHeader and PrintFooter hold text with codes that start with '/':
// font definitions /fn"face", /fz"points", /fb0|1 (bold), /fi0|1 (italic),
// /fu0|1 (underline), /fk0|1 (struck through), and /fsN, which keeps the
// font defined so far as font N (1 to 9); /fN then writes with font N.
// /l, /c and /r put what follows at the left, in the centre or at the right
// of the line, /n starts a new line and /p stands for the page number. "//"
// is a slash; any other '/' stays as it is. A font definition code eats one
// space after it, so "/fb1 /fi0" is two codes and no text. Text before any
// /l, /c or /r goes to the left. The last line needs no /n; an empty last
// line is no line. The print part (spreadprint.cpp) lays the lines out.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vbx {

struct PageFont {
  std::string face = "Arial";
  int points = 10;
  bool bold = false, italic = false, underline = false, strike = false;
  friend bool operator==(const PageFont&, const PageFont&) = default;
};

// A piece of text in one font; page: the page number goes here.
struct PageRun {
  int font = 0;  // 0: the default font, else a kept font 1..9
  std::string text;
  bool page = false;
  friend bool operator==(const PageRun&, const PageRun&) = default;
};

struct PageLine {
  std::array<std::vector<PageRun>, 3> parts;  // left, centre, right
  int font = 0;  // the font in effect at the end of the line (its height for an empty line)
};

struct PageText {
  std::array<PageFont, 10> fonts{};  // [0] the default, [1..9] as kept
  std::vector<PageLine> lines;
};

PageText ParsePageText(std::string_view codes);
// The text of one part of a line on a page.
std::string PartText(const std::vector<PageRun>& part, int page);

}  // namespace vbx
