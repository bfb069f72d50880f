// reports on a desktop, on collections of the simulated switch that the
// real trawl defined and collected: the pie of a late collection shows its
// large shares each in its colour (beside shares far too thin to draw), and
// stores edited by hand (40 statistics, a sample count past the rows) bring
// up the table with the rows there are. The simulated network's run clock
// (simclock) sets how far the switch's counters have grown at each poll.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/desktop/xdesk.h"

namespace {

using xdesk::Program;
using xdesk::ProgramPath;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

// The chart's colours of its first items (platform/charts/chartdraw.h).
constexpr unsigned kItemColours[] = {0xFF0000, 0x0000FF, 0x00A000, 0xFFE000};

// The simulated network's run clock, removed when the test ends.
class SimClock {
 public:
  SimClock() {
    const char* run = std::getenv("CORVAN_SIM_RUN");
    EXPECT_NE(run, nullptr) << "run through CTest (fixture simnet)";
    path_ = std::string(run ? run : ".") + "/simclock";
  }
  ~SimClock() { std::filesystem::remove(path_); }
  void Set(long seconds) {
    { std::ofstream(path_ + ".new") << seconds << "\n"; }
    std::filesystem::rename(path_ + ".new", path_);
  }

 private:
  std::string path_;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// The samples `trawl list` says the collection holds.
int Samples(const Suite& suite, const std::string& id) {
  const xdesk::RunResult r = xdesk::Run({ProgramPath("trawl"), "list"}, suite.Env());
  std::size_t line = 0;
  while (line < r.out.size()) {
    const std::size_t end = r.out.find('\n', line);
    const std::string l = r.out.substr(line, end - line);
    if (l.rfind(id + "\t", 0) == 0) {
      const std::size_t at = l.find("samples=");
      return at == std::string::npos ? -1 : std::atoi(l.c_str() + at + 8);
    }
    if (end == std::string::npos) break;
    line = end + 1;
  }
  return -1;
}

// A collection of the switch's ports 1 and 2 (their octets in, group 1)
// that `trawl define` made and `trawl collect` polled once at each run
// clock value given, every 2 seconds; its id, empty on failure.
std::string Collected(const Suite& suite, SimClock& sim, const std::vector<long>& clock) {
  Screen& s = Screen::Get();
  const xdesk::RunResult defined =
      xdesk::Run({ProgramPath("trawl"), "define", "127.0.0.11", "--name", "ports", "--interval", "2", "--samples",
                  std::to_string(clock.size()), "Port 1 In=ifInOctets.1@1", "Port 2 In=ifInOctets.2@1"},
                 suite.Env());
  EXPECT_EQ(defined.status, 0) << defined.err;
  const std::string id = Trimmed(defined.out);
  if (defined.status != 0 || id.empty()) return "";
  sim.Set(clock[0]);
  Program collector({ProgramPath("trawl"), "collect"}, suite.Env());
  for (std::size_t k = 1; k <= clock.size(); ++k) {
    if (!s.WaitFor([&] { return Samples(suite, id) >= static_cast<int>(k); }, 30000)) {
      ADD_FAILURE() << "sample " << k << " did not come: " << collector.Stderr();
      return "";
    }
    if (k < clock.size()) sim.Set(clock[k]);
  }
  return id;
}

// SQL on the suite's sample store, as a person editing it by hand would.
void EditStore(const Suite& suite, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((suite.dir() + "/trawl.db").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

bool Number(const std::string& t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The table as reports shows it: the header of `column` and the numbers
// read below it, top to bottom.
struct Column {
  QRect header;
  std::vector<xdesk::Word> cells;
};
std::optional<Column> ReadColumn(const QImage& shot, const std::string& column) {
  const std::vector<xdesk::Word> words = xdesk::ReadAll(shot);
  const std::optional<QRect> head = xdesk::Find(words, column);
  if (!head) return std::nullopt;
  Column c{*head, {}};
  for (const xdesk::Word& w : words)
    if (Number(w.text) && w.box.top() > head->bottom() && w.box.center().x() > head->left() &&
        w.box.center().x() < head->right() + head->width() / 2)
      c.cells.push_back(w);
  std::sort(c.cells.begin(), c.cells.end(), [](const auto& a, const auto& b) { return a.box.top() < b.box.top(); });
  // Three readings of one screen: each cell once.
  c.cells.erase(std::unique(c.cells.begin(), c.cells.end(),
                            [](const auto& a, const auto& b) { return std::abs(a.box.top() - b.box.top()) < 4; }),
                c.cells.end());
  return c;
}

// reports on the collection, its main window up with the caption of the
// table pane read back.
XWindow StartReports(Program& reports) {
  Screen& s = Screen::Get();
  const XWindow w = s.WaitWindow("Report", 60000, reports.pid());
  EXPECT_NE(w, 0u) << reports.Stderr();
  if (!w) return w;
  QImage shot;
  EXPECT_TRUE(s.WaitForShot(
      w, [](const QImage& img) { return xdesk::Shows(img, "Statistics - 127.0.0.11 (sw24-lab)"); }, 30000, &shot))
      << s.Save(shot, "reports_caption") << reports.Stderr();
  return w;
}

// A collection 11 minutes old, its last sample a second after the one
// before: in Acc mode the pie of that row holds the two ports' accumulated
// octets (about 2.0e7 and 3.0e7) beside their Deltas (30000 and 45000),
// sectors of a third of a degree. The two large shares show in their own
// colours.
TEST(ReportsOnTheDesktop, APieOfALateCollectionShowsItsLargeSharesInTheirColours) {
  Screen& s = Screen::Get();
  Suite suite;
  suite.AddDevice("127.0.0.11", {"--name", "sw24-lab"});
  SimClock sim;
  const std::string id = Collected(suite, sim, {1000, 1660, 1661});
  ASSERT_FALSE(id.empty());

  Program reports({ProgramPath("reports"), "D" + id}, suite.Env());
  const XWindow w = StartReports(reports);
  ASSERT_NE(w, 0u);
  QImage shot;
  std::optional<Column> port2;
  ASSERT_TRUE(s.WaitForShot(
      w,
      [&](const QImage& img) {
        port2 = ReadColumn(img, "Port 2 In (Acc)");
        return port2 && port2->cells.size() >= 2;
      },
      30000, &shot))
      << s.Save(shot, "reports_late_table");
  // A click on the last row's cell selects the row (its cells turn dark
  // grey); then Alt+P makes the pie.
  const QRect frame = s.Frame(w);
  const QRect cell = port2->cells.back().box;
  s.Click(frame.left() + cell.center().x(), frame.top() + cell.center().y());
  ASSERT_TRUE(s.WaitForShot(
      w, [&](const QImage& img) { return xdesk::CountColour(img, 0xA0A0A0, cell) > cell.width() * cell.height() / 4; },
      10000, &shot))
      << "the row is not selected: " << s.Save(shot, "reports_late_table");
  s.Key("alt+p");
  // The chart pane: the 150 pixels above the table's caption bar.
  const std::optional<QRect> caption = xdesk::Find(xdesk::ReadAll(shot), "Statistics - 127.0.0.11");
  ASSERT_TRUE(caption) << s.Save(shot, "reports_late_table");
  const QRect pane(0, caption->top() - 150, shot.width(), 146);
  std::vector<unsigned> large;
  const bool seen = s.WaitForShot(
      w,
      [&](const QImage& img) {
        large.clear();
        // A share's sector, not a legend swatch or a line: thousands of
        // pixels.
        for (unsigned c : kItemColours)
          if (xdesk::CountColour(img, c, pane) >= 1500) large.push_back(c);
        return large.size() >= 2;
      },
      20000, &shot);
  const std::string path = s.Save(shot, "reports_late_pie");
  EXPECT_TRUE(seen) << large.size() << " large share(s) in colour on " << path;
  EXPECT_EQ(large, (std::vector<unsigned>{0xFF0000, 0x0000FF})) << "the two Acc shares, largest first: " << path;
}

// Hand-edited stores under the build's sanitizers: 40 statistics in one
// collection (the tool refuses more than 31), and a sample count far past
// the rows. reports comes up with its table and the rows there are.
TEST(ReportsOnTheDesktop, HandEditedStoresBringUpTheTableWithTheRowsThereAre) {
  struct Case {
    const char* what;
    const char* shot;
    std::string (*sql)(const std::string& id);
  };
  const Case cases[] = {
      {"forty statistics", "reports_edited_40",
       [](const std::string& id) {
         std::string sql;
         for (int k = 3; k < 40; ++k)
           sql += "INSERT INTO stats(collection, idx, label, object, oid, syntax, grp) VALUES(" + id + ", " +
                  std::to_string(k) + ", 'S" + std::to_string(k) +
                  "', 'ifInOctets.1', '1.3.6.1.2.1.2.2.1.10.1', 1, 1);";
         return sql;
       }},
      {"a sample count past the rows", "reports_edited_count",
       [](const std::string& id) { return "UPDATE collections SET samples = 5000000 WHERE id = " + id + ";"; }},
  };
  Screen& s = Screen::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Suite suite;
    suite.AddDevice("127.0.0.11", {"--name", "sw24-lab"});
    SimClock sim;
    const std::string id = Collected(suite, sim, {1000, 1060});
    ASSERT_FALSE(id.empty());
    EditStore(suite, c.sql(id));
    Program reports({ProgramPath("reports"), "D" + id}, suite.Env());
    const XWindow w = StartReports(reports);
    ASSERT_NE(w, 0u);
    QImage shot;
    std::optional<Column> port2;
    const bool rows = s.WaitForShot(
        w,
        [&](const QImage& img) {
          port2 = ReadColumn(img, "Port 2 In (Acc)");
          return port2 && port2->cells.size() == 2;
        },
        30000, &shot);
    const std::string path = s.Save(shot, c.shot);
    EXPECT_TRUE(rows) << "two rows under Port 2 In (Acc) on " << path;
    if (rows) {
      EXPECT_EQ(port2->cells[0].text, "0");
      EXPECT_EQ(port2->cells[1].text, "2700000") << "60 seconds of 45000 octets";
    }
    EXPECT_TRUE(reports.Running()) << reports.Stderr();
  }
}

}  // namespace
