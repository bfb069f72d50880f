// A device name in UTF-8 as a person sees it in korvel on a desktop: the
// real plenor adds "Büro-ñ-€" and an ASCII twin "Buro-n-€" for two of the
// simulated switch's hubs; korvel's port list shows both, read back from the
// screen (OCR reads the letters without their accents, so the cells are also
// compared: as wide as each other, the accents' pixels on the UTF-8 one
// only), and File > Print Table writes a PDF whose text (pdftotext) holds the
// name exactly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/desktop/xdesk.h"

namespace {

using xdesk::Program;
using xdesk::ProgramPath;
using xdesk::Screen;
using xdesk::Word;
using xdesk::XWindow;

const char* const kName = "B\xC3\xBCro-\xC3\xB1-\xE2\x82\xAC";  // Büro-ñ-€
const char* const kTwin = "Buro-n-\xE2\x82\xAC";                // Buro-n-€

// The dark pixels of an area: how many, and the columns they span.
struct Ink {
  int pixels = 0;
  int left = -1, right = -1;
};
Ink InkOf(const QImage& img, const QRect& area) {
  Ink ink;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      if (!img.rect().contains(x, y) || qGray(img.pixel(x, y)) >= 100) continue;
      ++ink.pixels;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      ink.right = std::max(ink.right, x);
    }
  return ink;
}

std::string Pdftotext(const std::string& pdf) {
  const xdesk::RunResult r = xdesk::Run({"pdftotext", "-layout", pdf, "-"});
  return r.status == 0 ? r.out : std::string();
}

TEST(KorvelOnTheDesktop, AUtf8NameShowsInThePortListAndInThePrintout) {
  Screen& s = Screen::Get();
  xdesk::Suite suite;
  suite.AddDevice("127.0.0.11", {"--name", "sw24-lab", "--poll", "2"});
  suite.AddDevice("127.0.0.21", {"--name", kName, "--mac", "02:32:47:03:00:01", "--type-name", "Q7HUB"});
  suite.AddDevice("127.0.0.22", {"--name", kTwin, "--mac", "02:32:47:03:00:02", "--type-name", "Q7HUB"});
  Program korvel({ProgramPath("korvel"), "-n127.0.0.11"}, suite.Env());
  const XWindow w = s.WaitWindow("Lanvigil (Switch View) - sw24-lab", 30000, korvel.pid());
  ASSERT_NE(w, 0u) << korvel.Stderr();

  // The two names in the list: the twin reads as itself; the UTF-8 name
  // reads as a word of the same shape ("B?ro-?-€") on another row. The Name
  // and Util % headers bound the name column.
  QImage shot;
  std::vector<Word> words;
  std::optional<QRect> twin_box, utf8_box, name, util;
  const bool listed = s.WaitForShot(
      w,
      [&](const QImage& img) {
        words = xdesk::ReadAll(img);
        name = xdesk::Find(words, "Name");
        util = xdesk::Find(words, "Util %");
        twin_box = xdesk::Find(words, kTwin);
        utf8_box.reset();
        for (const Word& wd : words)
          if (twin_box && std::regex_match(wd.text, std::regex("B.{1,2}ro-.{1,2}-\xE2\x82\xAC")) &&
              std::abs(wd.box.center().y() - twin_box->center().y()) > twin_box->height())
            utf8_box = wd.box;
        return name && util && twin_box && utf8_box;
      },
      30000, &shot);
  const std::string path = s.Save(shot, "korvel_utf8_list");
  std::string read;
  for (const Word& wd : words) read += wd.text + " ";
  ASSERT_TRUE(listed) << "both names in the list (" << path << "); it read " << read;
  // A name's cell: the name column between the row's grid lines.
  auto cell = [&](const QRect& word) {
    const int x0 = name->left() - 1, x1 = util->left() - 12;
    auto grid = [&](int y) {
      const Ink line = InkOf(shot, QRect(x0, y, x1 - x0, 1));
      return line.pixels > (x1 - x0) * 8 / 10;
    };
    int top = word.center().y(), bottom = top;
    while (top > word.top() - 12 && !grid(top - 1)) --top;
    while (bottom < word.bottom() + 12 && !grid(bottom + 1)) ++bottom;
    return QRect(x0, top, x1 - x0, bottom - top + 1);
  };
  const QRect utf8_cell = cell(*utf8_box), twin_cell = cell(*twin_box);
  const Ink utf8 = InkOf(shot, utf8_cell), twin = InkOf(shot, twin_cell);
  EXPECT_NEAR(utf8.right - utf8.left, twin.right - twin.left, 1) << "as wide as its ASCII twin: one glyph a character";
  EXPECT_GE(utf8.pixels, twin.pixels + 4) << "the accents over u and n";

  // File > Print Table, to a PDF named in the file dialog.
  ASSERT_TRUE(xdesk::ChooseMenuItem(w, "File", "Print Table", "korvel_utf8_menu")) << "File > Print Table";
  const XWindow dialog = s.WaitWindow("Switch Port Statistics", 30000, korvel.pid());
  ASSERT_NE(dialog, 0u) << "the print's file dialog";
  ASSERT_TRUE(xdesk::WaitTakesKeys(dialog, "korvel_utf8_print_file", {"File name", "Cancel"}));
  const std::string pdf = suite.dir() + "/ports.pdf";
  s.Type(pdf);
  s.Key("Return");
  std::string text;
  const bool printed = s.WaitFor([&] { return (text = Pdftotext(pdf)).find("S01 P09") != std::string::npos; }, 30000);
  ASSERT_TRUE(printed) << "the table printed to " << pdf;
  EXPECT_NE(text.find(kName), std::string::npos) << text;
  EXPECT_NE(text.find(kTwin), std::string::npos) << text;
}

}  // namespace
