// reports' charts and Print Preview on a desktop, as a person sees them: the
// program on a collection of the simulated switch that the real collector
// fills; the line chart it starts with, then a row of the table clicked and
// the bar and pie charts chosen with their keys, each read back from the
// screen (its caption, a name and a value, the value axis, the times); then
// File > Print Preview shows the page with the preview's buttons, and Esc
// brings the table back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <memory>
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

constexpr unsigned kSelected = 0xA0A0A0;     // the table's selected cells
constexpr unsigned kPreviewGrey = 0x808080;  // around the preview's pages

bool Matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

// A word that reads as a number of the value axis or a value: 80000, 1e+07.
bool IsNumber(const std::string& w) { return Matches(w, R"([0-9]+(\.[0-9]+)?(e\+?[0-9]+)?)"); }

bool Any(const std::vector<Word>& words, const std::function<bool(const Word&)>& test) {
  return std::any_of(words.begin(), words.end(), test);
}

class ChartsOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_.AddDevice("127.0.0.11", {"--name", "sw24-lab"});
    const xdesk::RunResult defined =
        xdesk::Run({ProgramPath("trawl"), "define", "127.0.0.11", "--name", "ports", "--interval", "1",
                    "Port 1 In=ifInOctets.1@1", "Port 2 In=ifInOctets.2@1"},
                   suite_.Env());
    ASSERT_EQ(defined.status, 0) << defined.err;
    std::string id = defined.out;
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    collector_ = std::make_unique<Program>(std::vector<std::string>{ProgramPath("trawl"), "collect"}, suite_.Env());
    reports_ = std::make_unique<Program>(std::vector<std::string>{ProgramPath("reports"), "D" + id}, suite_.Env());
    w_ = s_.WaitWindow("Report", 30000, reports_->pid());
    ASSERT_NE(w_, 0u) << reports_->Stderr();
    // The table's caption bar parts the chart pane above from the table.
    QImage shot;
    const bool seen = s_.WaitForShot(
        w_, [&](const QImage& img) { return (caption_ = xdesk::Find(xdesk::ReadAll(img), "Statistics - 127.0.0.11")).has_value(); },
        30000, &shot);
    s_.Save(shot, "charts_start");
    ASSERT_TRUE(seen) << "the table's caption";
  }

  QRect ChartArea(const QImage& img) const { return QRect(0, 0, img.width(), caption_->top() - 2); }
  QRect TableArea(const QImage& img) const {
    return QRect(0, caption_->bottom() + 2, img.width(), img.height() - caption_->bottom() - 2);
  }
  // Polls the chart pane until `seen` holds for its words; the last shot
  // is saved under `name` and its words are left in *words.
  bool WaitForChart(const std::string& name, const std::function<bool(const std::vector<Word>&)>& seen,
                    std::vector<Word>* words) {
    QImage shot;
    const bool ok = s_.WaitForShot(
        w_,
        [&](const QImage& img) {
          *words = xdesk::ReadAll(img, ChartArea(img));
          return seen(*words);
        },
        30000, &shot);
    s_.Save(shot, name);
    return ok;
  }
  // Waits until the cells in `area` show the selection's grey: keys go to
  // the program once a person sees the click took.
  bool Selected(const QRect& area) {
    return s_.WaitForShot(w_, [&](const QImage& img) { return xdesk::CountColour(img, kSelected, area) > area.width(); });
  }
  static std::string Read(const std::vector<Word>& words) {
    std::string out;
    for (const Word& w : words) out += w.text + " ";
    return out;
  }

  Screen& s_ = Screen::Get();
  xdesk::Suite suite_;
  std::unique_ptr<Program> collector_;
  std::unique_ptr<Program> reports_;
  XWindow w_ = 0;
  std::optional<QRect> caption_;
};

TEST_F(ChartsOnTheDesktop, EachChartShowsItsCaptionNamesValuesAndAxis) {
  // A few samples in the table, then its first statistic's column (chosen
  // from the start) charted again as a line.
  QImage shot;
  std::optional<QRect> head;
  const bool rows = s_.WaitForShot(
      w_,
      [&](const QImage& img) {
        const std::vector<Word> ws = xdesk::ReadAll(img, TableArea(img));
        head = xdesk::Find(ws, "Port 1 In (Acc)");
        int counts = 0;
        for (const Word& w : ws) counts += Matches(w.text, R"([0-9]{5,})") ? 1 : 0;
        return head && counts >= 3;  // the counters of a few rows
      },
      30000, &shot);
  s_.Save(shot, "charts_rows");
  ASSERT_TRUE(rows) << "the table's header and a few rows";
  const QRect frame = s_.Frame(w_);
  ASSERT_TRUE(Selected(QRect(head->left(), head->bottom() + 2, head->width(), 3 * head->height())))
      << "the first statistic's column is chosen for the chart";
  s_.Key("alt+l");
  std::vector<Word> words;
  // The line chart: caption, legend, value axis, times.
  const auto line = [](const std::vector<Word>& ws) {
    return xdesk::Find(ws, "Graph") && xdesk::Find(ws, "Port 1 In (Acc)") &&
           Any(ws, [](const Word& w) { return IsNumber(w.text); }) &&
           Any(ws, [](const Word& w) { return Matches(w.text, R"([0-9]{2}:[0-9]{2})"); });
  };
  EXPECT_TRUE(WaitForChart("charts_line", line, &words)) << "the line chart read: " << Read(words);

  // A row of the table: a cell of Port 1 In two rows down, clicked; the
  // keys wait until the row shows as selected, as a person's would.
  const int row_y = head->bottom() + 2 * head->height();
  s_.Click(frame.left() + head->center().x(), frame.top() + row_y);
  ASSERT_TRUE(Selected(QRect(head->right() + 2, row_y - 2, head->width(), 4))) << "the row clicked is selected";

  // Its bar chart: the caption with the date, a bar's name, the value axis.
  s_.Key("alt+b");
  const auto bar = [](const std::vector<Word>& ws) {
    return xdesk::Find(ws, "Graph") && Any(ws, [](const Word& w) { return Matches(w.text, R"([0-9]{2}/[0-9]{2}/[0-9]{2})"); }) &&
           (xdesk::Find(ws, "Port 1 In") || xdesk::Find(ws, "Port 2 In")) &&
           Any(ws, [](const Word& w) { return IsNumber(w.text) && w.text != "1" && w.text != "2"; });
  };
  EXPECT_TRUE(WaitForChart("charts_bar", bar, &words)) << "the bar chart read: " << Read(words);

  // Its pie: the caption with the date, and the legend's names with their values.
  s_.Key("alt+p");
  const auto pie = [](const std::vector<Word>& ws) {
    const std::optional<QRect> name = xdesk::Find(ws, "Port 1 In (Acc):");
    return xdesk::Find(ws, "Graph") && name && Any(ws, [&](const Word& w) {
             return IsNumber(w.text) && w.box.left() > name->right() &&
                    std::abs(w.box.center().y() - name->center().y()) <= name->height() / 2;
           });
  };
  EXPECT_TRUE(WaitForChart("charts_pie", pie, &words)) << "the pie chart read: " << Read(words);
}

TEST_F(ChartsOnTheDesktop, PrintPreviewShowsThePageInPlaceOfThePanes) {
  // File > Print Preview with the mouse.
  ASSERT_TRUE(xdesk::ChooseMenuItem(w_, "File", "Print Preview", "preview_menu")) << "File > Print Preview";
  QImage shot;

  // The page: a white sheet on the grey, and the preview's own buttons.
  const auto page = [&](const QImage& img) {
    return xdesk::CountColour(img, 0xFFFFFF) > img.width() * img.height() / 8 &&
           xdesk::CountColour(img, kPreviewGrey) > img.width() * img.height() / 5 && xdesk::Shows(img, "Two Page") &&
           !xdesk::Shows(img, "TimeStamp");
  };
  bool seen = s_.WaitForShot(w_, page, 30000, &shot);
  s_.Save(shot, "preview_page");
  EXPECT_TRUE(seen) << "the page and the preview's buttons, without the table";

  // Maximised, the frame lays its panes out again and they all paint anew:
  // the preview still stands in their place, over the whole window.
  const QRect before = s_.Frame(w_);
  s_.Click(before.center().x(), before.top() - 8);
  s_.Click(before.center().x(), before.top() - 8);
  ASSERT_TRUE(s_.WaitFor([&] { return s_.Frame(w_).width() > s_.width() * 9 / 10; })) << "maximised";
  seen = s_.WaitForShot(w_, page, 30000, &shot);
  s_.Save(shot, "preview_maximised");
  EXPECT_TRUE(seen) << "the page over the whole maximised window, without the table";

  s_.Key("Escape");
  const bool back = s_.WaitForShot(
      w_, [](const QImage& img) { return xdesk::Shows(img, "TimeStamp") && !xdesk::Shows(img, "Two Page"); }, 30000,
      &shot);
  s_.Save(shot, "preview_closed");
  EXPECT_TRUE(back) << "Esc closes the preview and brings the table back";
}

}  // namespace
