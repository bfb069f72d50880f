// The page header and footer codes: what each code does to the lines, their
// parts and fonts, as the programs' print headers use them.
#include "platform/vbx/spreadhdr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vbx::PageFont;
using vbx::PageText;

// A line as "left|centre|right" with the page number put in.
std::vector<std::string> Lines(const PageText& t, int page = 7) {
  std::vector<std::string> out;
  for (const auto& l : t.lines)
    out.push_back(vbx::PartText(l.parts[0], page) + "|" + vbx::PartText(l.parts[1], page) + "|" +
                  vbx::PartText(l.parts[2], page));
  return out;
}

struct LineCase {
  const char* codes;
  std::vector<std::string> lines;
};

TEST(SpreadHeaderTest, CodesPlaceTextInLinesAndParts) {
  const LineCase cases[] = {
      {"", {}},
      {"plain", {"plain||"}},
      {"/cTitle", {"|Title|"}},
      {"/lLeft/cMid/rRight", {"Left|Mid|Right"}},
      {"/rR/lL", {"L||R"}},
      {"one/ntwo", {"one||", "two||"}},
      {"one/n", {"one||"}},                    // a last /n makes no empty line
      {"a/n/nb", {"a||", "||", "b||"}},        // an empty line between stays
      {"/cPage /p", {"|Page 7|"}},
      {"/c/p", {"|7|"}},
      {"a//b", {"a/b||"}},                     // "//" is a slash
      {"50/50 /x", {"50/50 /x||"}},            // other slashes stay
      {"/fb1 /fi0 x", {"x||"}},                // one space after a font code goes
      {"/fb1  x", {" x||"}},                   // only one
      {"/f1/cT", {"|T|"}},
      {"/fn\"Arial\" /fz\"10\" /fb1 /fi0 /fu0 /fk0 /fs1", {}},  // definitions only: no text
      {"/fz\"ten\"x", {"/fz\"ten\"x||"}},    // a bad size is text
      {"/fn\"Arial", {"/fn\"Arial||"}},      // an unclosed quote too
      {"/CUpper/NNext", {"|Upper|", "Next||"}},  // codes take either case
  };
  for (const LineCase& c : cases) EXPECT_EQ(Lines(vbx::ParsePageText(c.codes)), c.lines) << c.codes;
}

TEST(SpreadHeaderTest, TheProgramsHeaderAndFooterKeepTheirFonts) {
  // The page header and footer a table view prints with.
  const std::string header =
      "/fn\"Arial\" /fz\"10\" /fb1 /fi0 /fu0 /fk0 /fs1/f1/cAcme/n/lDate: 05/12/97/rDevice: 10.1.1.5/n"
      "/lTime: 14:03:22/cSwitch Port Statistics/r/n";
  const PageText h = vbx::ParsePageText(header);
  EXPECT_EQ(Lines(h), (std::vector<std::string>{"|Acme|", "Date: 05/12/97||Device: 10.1.1.5",
                                                "Time: 14:03:22|Switch Port Statistics|"}));
  PageFont bold;
  bold.face = "Arial";
  bold.points = 10;
  bold.bold = true;
  EXPECT_EQ(h.fonts[1], bold);
  EXPECT_EQ(h.fonts[2], PageFont{}) << "not defined";
  for (const auto& line : h.lines) {
    EXPECT_EQ(line.font, 1);
    for (const auto& part : line.parts)
      for (const auto& run : part) EXPECT_EQ(run.font, 1) << run.text;
  }

  const PageText f = vbx::ParsePageText("/fn\"Courier New\" /fz\"12\" /fb0 /fi1 /fu1 /fk1 /fs2/f2/c/p");
  EXPECT_EQ(Lines(f, 3), (std::vector<std::string>{"|3|"}));
  PageFont second;
  second.face = "Courier New";
  second.points = 12;
  second.italic = second.underline = second.strike = true;
  EXPECT_EQ(f.fonts[2], second);
  ASSERT_EQ(f.lines.size(), 1u);
  ASSERT_EQ(f.lines[0].parts[1].size(), 1u);
  EXPECT_TRUE(f.lines[0].parts[1][0].page);
  EXPECT_EQ(f.lines[0].parts[1][0].font, 2);

  // Fonts switch within a part; a definition kept twice keeps the first.
  const PageText m = vbx::ParsePageText("/fb1 /fs1/fb0 /fs2/f1Bold/f2Plain/fb1 x");
  ASSERT_EQ(m.lines.size(), 1u);
  const auto& runs = m.lines[0].parts[0];
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Bold");
  EXPECT_EQ(runs[0].font, 1);
  EXPECT_EQ(runs[1].text, "Plainx");
  EXPECT_EQ(runs[1].font, 2);
  EXPECT_TRUE(m.fonts[1].bold);
  EXPECT_FALSE(m.fonts[2].bold) << "kept as it was when /fs2 came";
}

}  // namespace
