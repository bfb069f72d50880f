// drelmax as a person sees it on a desktop, with the shipped settings, on the
// simulated q7 hub (127.0.0.21) and q4 hub (127.0.0.22): the lists of the
// main window and View > Status read back from the screen, each header
// standing over the data it names (the cells are left-aligned, so a header
// and its column's texts begin at one x); a start whose device cannot be
// identified tells the shell with exit status 1; Wizard Add works twice in
// one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/desktop/apps.h"
#include "tests/desktop/xdesk.h"

namespace {

using xdesk::Program;
using xdesk::ProgramPath;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::Word;
using xdesk::XWindow;

constexpr int kColumnSlack = 8;  // pixels between a header's left edge and its column's texts

std::string Read(const std::vector<Word>& words) {
  std::string out;
  for (const Word& w : words) out += w.text + " ";
  return out;
}

// A screenshot of w's client area and its words, once every phrase reads
// (a bounded wait); the shot is kept under `name`.
struct Seen {
  QImage shot;
  std::vector<Word> words;
  std::string path;
};
Seen WaitShowing(XWindow w, const std::string& name, const std::vector<std::string>& phrases) {
  Screen& s = Screen::Get();
  Seen seen;
  s.WaitForShot(
      w,
      [&](const QImage& img) {
        seen.words = xdesk::ReadAll(img);
        return std::all_of(phrases.begin(), phrases.end(),
                           [&](const std::string& p) { return xdesk::Find(seen.words, p).has_value(); });
      },
      30000, &seen.shot);
  seen.path = s.Save(seen.shot, name);
  for (const std::string& p : phrases)
    EXPECT_TRUE(xdesk::Find(seen.words, p))
        << "\"" << p << "\" is not on the screen (" << seen.path << "); it read: " << Read(seen.words);
  return seen;
}

// The words inside the area.
std::vector<Word> Within(const std::vector<Word>& words, const QRect& area) {
  std::vector<Word> out;
  for (const Word& w : words)
    if (area.contains(w.box.center())) out.push_back(w);
  return out;
}

bool IsMac(std::string text, bool colons) {
  while (!text.empty() && std::ispunct(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::ispunct(static_cast<unsigned char>(text.front()))) text.erase(0, 1);
  std::string hex;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c)) || c == 'O' || c == 'o') hex += c;
    else if (!(colons && c == ':')) return false;
  return hex.size() == 12;
}

// Where the phrase reads, on every line of the words that shows it.
std::vector<QRect> FindAll(const std::vector<Word>& words, const std::string& phrase) {
  std::vector<QRect> out;
  std::vector<int> lines;
  for (const Word& w : words)
    if (std::find(lines.begin(), lines.end(), w.line) == lines.end()) lines.push_back(w.line);
  for (int line : lines) {
    std::vector<Word> one;
    for (const Word& w : words)
      if (w.line == line) one.push_back(w);
    if (const auto at = xdesk::Find(one, phrase)) out.push_back(*at);
  }
  return out;
}

// A header and, below it, a text of its column.
struct Column {
  const char* header;
  const char* value;  // a phrase, or "MAC" / "MAC:" for any MAC address (bare / with colons)
};

constexpr unsigned kGridLine = 0x808080;  // the lists' grid between cells

// The column under a header, some rows down: from the header's left edge to
// the grid line that ends its cells, or where no grid is drawn to the next
// header of its line (or the area's right edge).
QRect ColumnUnder(const Seen& seen, const std::vector<Word>& words, const QRect& header, const QRect& area) {
  const int top = header.bottom() + 2, bottom = std::min(header.bottom() + 160, seen.shot.height() - 1);
  int right = area.right();
  for (int x = header.right() + 1; x <= area.right() && right == area.right(); ++x) {
    bool line = true;
    for (int y = top + 2; y < top + 12 && line && y < seen.shot.height(); ++y)
      line = (seen.shot.pixel(x, y) & 0xFFFFFFu) == kGridLine;
    if (line) right = x - 1;
  }
  if (right == area.right())
    for (const Word& w : words)
      if (std::abs(w.box.center().y() - header.center().y()) < header.height() / 2 + 2 &&
          w.box.left() > header.right() + kColumnSlack && area.contains(w.box.center()))
        right = std::min(right, w.box.left() - kColumnSlack);
  return QRect(QPoint(header.left() - 2, top), QPoint(right, bottom));
}

// Each header within the area stands over its value: the value read in the
// header's own column (a crop between the grid lines that bound its cells,
// so a text of another column cannot be read there) and beginning where the
// header begins. A header may read more than once (three readings).
void ExpectColumns(const Seen& seen, const QRect& area, const std::vector<Column>& columns) {
  const std::vector<Word> inside = Within(seen.words, area);
  for (const Column& c : columns) {
    SCOPED_TRACE(std::string(c.header) + " over " + c.value);
    const std::vector<QRect> headers = FindAll(inside, c.header);
    ASSERT_FALSE(headers.empty()) << seen.path << ": " << Read(inside);
    std::string read;
    const bool under = std::any_of(headers.begin(), headers.end(), [&](const QRect& header) {
      const std::vector<Word> column = xdesk::ReadAll(seen.shot, ColumnUnder(seen, inside, header, area), 6);
      read += "[" + Read(column) + "] ";
      std::vector<QRect> values;
      if (std::string(c.value).starts_with("MAC")) {
        for (const Word& w : column)
          if (IsMac(w.text, c.value[3] == ':')) values.push_back(w.box);
      } else {
        values = FindAll(column, c.value);
      }
      return std::any_of(values.begin(), values.end(),
                         [&](const QRect& v) { return v.left() <= header.left() + 2 * kColumnSlack; });
    });
    EXPECT_TRUE(under) << "no " << c.value << " under \"" << c.header << "\" (" << seen.path
                       << "); its column read: " << read;
  }
}

// The part of a list's area below its caption strip.
QRect BelowCaption(const Seen& seen, const QRect& area, const std::string& caption) {
  const std::optional<QRect> at = xdesk::Find(Within(seen.words, area), caption);
  EXPECT_TRUE(at) << "\"" << caption << "\" (" << seen.path << ")";
  return at ? QRect(QPoint(area.left(), at->bottom() + 1), area.bottomRight()) : area;
}

struct Hub {
  const char* address;
  const char* name;
  std::vector<std::string> first_rows;  // the first rows' locations, as listed
  const char* row_with_nodes;           // a location whose nodes the node list then shows
  std::vector<Column> config, nodes;
  std::vector<Column> status;
};

void PrintTo(const Hub& hub, std::ostream* os) { *os << hub.name << " hub " << hub.address; }

const Hub kHubs[] = {
    {"127.0.0.21",
     "q7",
     {"Slot 2", "Slot 2 Port 3", "Slot 3 Port 5"},
     "Slot 2 Port 3",
     {{"Location", "Slot 2 Port 3"}, {"MAC Address", "MAC"}, {"Status MAC", "023247000027**"},
      {"Secure Type", "Soft Intrusion"}},
     {{"MAC Address", "MAC"}, {"Segment", "Ethernet"}, {"Access", "Allowed"}},
     {{"Slot", "2"}, {"Security Type", "softIntrusCtrl"}, {"Learn Mode", "notApplicable"}, {"MAC Address", "MAC:"},
      {"Status", "portPartition"}}},
    {"127.0.0.22",
     "q4",
     {"Board 2", "Board 2 Port 1", "Board 2 Port 2"},
     "Board 2 Port 1",
     {{"Location", "Board 2 Port 5"}, {"Secure Type", "Eaves 1-Shot Part"}},
     {{"MAC Address", "MAC"}},
     {{"Slot", "2"}, {"Action", "sendTrap"}}},
};

class Desktop : public ::testing::TestWithParam<Hub> {};

TEST_P(Desktop, TheListsAsShippedStandOverTheirData) {
  const Hub& hub = GetParam();
  Screen& s = Screen::Get();
  Suite suite;
  suite.AddDevice(hub.address, {"--name", std::string("hub-") + hub.name});
  Program drelmax({ProgramPath("drelmax"), std::string("-n") + hub.address}, suite.Env());
  const XWindow w = s.WaitWindow(std::string("Kestralis - ") + hub.address, 30000, drelmax.pid());
  ASSERT_NE(w, 0u) << drelmax.Stderr();

  // The configuration list as the read leaves it.
  std::vector<std::string> shown = hub.first_rows;
  shown.push_back("Secure Type");
  const Seen lists = WaitShowing(w, std::string(hub.name) + "-lists", shown);
  const std::optional<QRect> row = xdesk::Find(lists.words, hub.row_with_nodes);
  ASSERT_TRUE(row);
  // The two lists: the node list's own mark column begins the right one.
  std::vector<QRect> marks;
  for (const Word& wd : lists.words)
    if (wd.text == "Mark" && std::none_of(marks.begin(), marks.end(), [&](const QRect& m) {
          return std::abs(m.left() - wd.box.left()) < kColumnSlack;
        }))
      marks.push_back(wd.box);
  ASSERT_EQ(marks.size(), 2u) << "a mark column heads each list: " << Read(lists.words);
  std::sort(marks.begin(), marks.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
  const int split = marks[1].left() - 4;
  const QRect config(QPoint(0, 0), QPoint(split, lists.shot.height()));
  const QRect nodes(QPoint(split, 0), QPoint(lists.shot.width(), lists.shot.height()));
  ExpectColumns(lists, BelowCaption(lists, config, "Security Configuration"), hub.config);

  // A click on a row with nodes fills the node list.
  const QRect frame = s.Frame(w);
  s.Click(frame.left() + row->center().x(), frame.top() + row->center().y());
  const std::string node_caption = std::string(hub.row_with_nodes) + " Node Access List";
  const Seen after = WaitShowing(w, std::string(hub.name) + "-nodes", {node_caption});
  ExpectColumns(after, BelowCaption(after, nodes, node_caption), hub.nodes);

  // View > Status: the pop-up library's table of the hub's security status.
  s.Activate(w);
  s.Key("alt+v");
  ASSERT_TRUE(s.WaitFor([&] { return xdesk::Shows(s.Shot(), "Node Security Status"); })) << "the View menu";
  s.Key("Up");  // the last item, Status
  s.Key("Return");
  const XWindow view = s.WaitWindow(std::string("SecurityStatus - ") + hub.address, 15000, drelmax.pid());
  ASSERT_NE(view, 0u) << s.Save(s.Shot(), std::string(hub.name) + "-no-status");
  // The headers come at once, the rows once the table is read (a lone digit
  // reads back only in its column's own crop).
  std::vector<std::string> texts;
  for (const Column& c : hub.status) {
    texts.push_back(c.header);
    if (std::string(c.value).size() > 2 && !std::string(c.value).starts_with("MAC")) texts.push_back(c.value);
  }
  const Seen status = WaitShowing(view, std::string(hub.name) + "-status", texts);
  ExpectColumns(status, status.shot.rect(), hub.status);
}

INSTANTIATE_TEST_SUITE_P(Hubs, Desktop, ::testing::ValuesIn(kHubs),
                         [](const ::testing::TestParamInfo<Hub>& i) { return std::string(i.param.name); });

// Clicks the button that reads `label` in w.
void ClickButton(XWindow w, const std::string& label) {
  Screen& s = Screen::Get();
  std::optional<QRect> at;
  ASSERT_TRUE(s.WaitForShot(w, [&](const QImage& img) { return (at = xdesk::Find(xdesk::ReadAll(img), label)).has_value(); }))
      << "no \"" << label << "\" in " << s.Title(w) << " (" << s.Save(s.Shot(w), "no-button") << ")";
  const QRect frame = s.Frame(w);
  s.Click(frame.left() + at->center().x(), frame.top() + at->center().y());
}

// Config > Wizard Add asks which wizard, every time: the node access wizard
// opens, Exit ends it, and the next Wizard Add of the same run asks again.
TEST(DrelmaxWizardAdd, TwiceInOneRun) {
  Screen& s = Screen::Get();
  Suite suite;
  const apps::Running drelmax = apps::StartDrelmax(suite);
  const XWindow w = drelmax.main;
  ASSERT_NE(w, 0u) << drelmax.program->Stderr();
  WaitShowing(w, "wizard-frame", {"Slot 2 Port 3"});  // read: Config is enabled
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    s.Activate(w);
    s.Key("ctrl+a");
    const XWindow select = s.WaitWindow("Select A Wizard Add Dialog", 15000, drelmax.program->pid());
    ASSERT_NE(select, 0u) << "the wizard selection (" << s.Save(s.Shot(), "no-selection") << ")";
    // Its default button, "Node Access Wizard" (its text in the focus frame
    // does not read back).
    s.Activate(select);
    s.Key("Return");
    ASSERT_TRUE(s.WaitGone(select));
    const XWindow wizard = s.WaitWindow("Node Access Wizard - 127.0.0.21", 15000, drelmax.program->pid());
    ASSERT_NE(wizard, 0u) << s.Save(s.Shot(), "no-wizard");
    WaitShowing(wizard, "wizard-" + std::to_string(round), {"Component", "Segment"});
    ClickButton(wizard, "Exit");
    ASSERT_TRUE(s.WaitGone(wizard));
  }
}

TEST(DrelmaxStart, ADeviceThatCannotBeIdentifiedEndsWithStatus1) {
  Screen& s = Screen::Get();
  Suite suite;
  // An IPX address: nothing can ask it, so the identification fails at once.
  Program drelmax({ProgramPath("drelmax"), "-n0000ABCD:0000C0FFEE01"}, suite.Env());
  for (const char* text : {"Failed to identify the target device", "Failed to create empty document"}) {
    SCOPED_TRACE(text);
    const XWindow box = s.WaitWindow("Kestralis", 30000, drelmax.pid());
    ASSERT_NE(box, 0u) << drelmax.Stderr();
    // The box is mapped before it has drawn its text: read it until it shows.
    EXPECT_TRUE(apps::ShowsSoon(box, text, "start-failed"));
    s.Activate(box);
    s.Key("Return");
    ASSERT_TRUE(s.WaitGone(box));
  }
  EXPECT_EQ(drelmax.Wait(15000), std::optional<int>(1));
}

}  // namespace
