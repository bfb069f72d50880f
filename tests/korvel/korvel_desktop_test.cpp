// korvel on a desktop as a person uses it, on the simulated network: a
// change of the device database made with plenor reaches the list's caption
// on the screen and the .TAB file saved then; the domain view's labels show
// each port; pane 2 tells that the switch is being collected; a selected
// row's bold port label fits its cell; Ping on a port opens the system's
// ping in a terminal window.
// Judged from the screen (OCR) and from the X server's windows only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/xdesk.h"

namespace {

using xdesk::Program;
using xdesk::ProgramPath;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class KorvelOnTheDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    suite_.AddDevice("127.0.0.11", {"--name", "sw24-lab", "--poll", "2"});
    suite_.AddDevice("127.0.0.21", {"--name", "hub21", "--mac", "02:32:47:03:00:01", "--type-name", "Q7HUB"});
  }
  // korvel's switch view up and hub21's row read in it: where hub21's name
  // stands in the window's picture (kept in `shot`, the window in `w`);
  // nullopt, and a failure of the test, when either does not come.
  std::optional<QRect> SwitchViewWithHub21(Program& korvel, const std::string& name, XWindow* w, QImage* shot) {
    Screen& s = Screen::Get();
    *w = s.WaitWindow("Lanvigil (Switch View) - sw24-lab", 30000, korvel.pid());
    if (*w == 0) {
      ADD_FAILURE() << "no switch view: " << korvel.Stderr();
      return std::nullopt;
    }
    std::optional<QRect> hub;
    if (!s.WaitForShot(
            *w, [&](const QImage& img) { return (hub = xdesk::Find(xdesk::ReadAll(img), "hub21")).has_value(); },
            60000, shot))
      ADD_FAILURE() << "hub21 is not read in " << s.Save(*shot, name);
    return hub;
  }
  Suite suite_;
};

TEST_F(KorvelOnTheDesktop, ADatabaseChangeReachesTheListsCaptionAndItsTabFile) {
  Screen& s = Screen::Get();
  Program korvel({ProgramPath("korvel"), "-n127.0.0.11"}, suite_.Env());
  const XWindow w = s.WaitWindow("Lanvigil (Switch View) - sw24-lab", 30000, korvel.pid());
  ASSERT_NE(w, 0u) << korvel.Stderr();
  ASSERT_TRUE(xdesk::WaitShows(w, "korvel-before-change", {"Switch Port Statistics - sw24-lab", "hub21"}, 60000));

  const xdesk::RunResult changed = suite_.Plenor({"change", "127.0.0.11", "--name", "core-sw"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  ASSERT_NE(s.WaitWindow("Lanvigil (Switch View) - core-sw", 15000, korvel.pid()), 0u) << "the title";
  EXPECT_TRUE(xdesk::WaitShows(w, "korvel-after-change", {"Switch Port Statistics - core-sw"}));

  // File > Save Table, into a file named in the dialog.
  const std::string tab = suite_.dir() + "/ports.TAB";
  s.Activate(w);
  s.Key("alt+f");
  s.Key("s");
  const XWindow dialog = s.WaitWindow("Save As", 15000, korvel.pid());
  ASSERT_NE(dialog, 0u) << korvel.Stderr();
  ASSERT_TRUE(xdesk::WaitTakesKeys(dialog, "korvel-save-as", {"File name", "Cancel"}));
  s.Key("ctrl+a");
  s.Type(tab);
  s.Key("Return");
  ASSERT_TRUE(s.WaitGone(dialog));
  ASSERT_TRUE(s.WaitFor([&] { return std::filesystem::exists(tab) && std::filesystem::file_size(tab) > 0; }));
  const std::string text = Slurp(tab);
  EXPECT_NE(text.find("\r\nDevice: 127.0.0.11\r\nSwitch Port Statistics - core-sw\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("sw24-lab"), std::string::npos) << text;
}

TEST_F(KorvelOnTheDesktop, TheDomainViewsLabelsShowEachPort) {
  Screen& s = Screen::Get();
  Program korvel({ProgramPath("korvel"), "-n127.0.0.11", "-dengineering"}, suite_.Env());
  const XWindow w = s.WaitWindow("Lanvigil (Domain View) - sw24-lab", 30000, korvel.pid());
  ASSERT_NE(w, 0u) << korvel.Stderr();
  // Domain 1 is ports 1 to 12 of the switch. The labels are read from the
  // port column alone, a block of lines: left of the column of device
  // symbols (two characters wide) that stands before the Name header.
  std::vector<std::string> labels;
  for (int port = 1; port <= 12; ++port) {
    char label[40];
    std::snprintf(label, sizeof label, "127.000.000.011, S01 P%02d", port);
    labels.push_back(label);
  }
  std::vector<xdesk::Word> read;
  auto missing = [&] {
    std::string out;
    for (const std::string& l : labels)
      if (!xdesk::Find(read, l)) out += "\"" + l + "\" ";
    return out;
  };
  QImage shot;
  const bool seen = s.WaitForShot(
      w,
      [&](const QImage& img) {
        const std::optional<QRect> name = xdesk::Find(xdesk::ReadAll(img), "Name");
        if (!name) return false;
        // Down to the status bar (its prompt is not a row of the list).
        const QRect column(0, name->bottom() + 1, name->left() - 24, img.height() - name->bottom() - 1 - 28);
        xdesk::OcrOptions block;
        block.psm = 6;
        read = xdesk::Words(img, column, block);
        return missing().empty();
      },
      60000, &shot);
  const std::string path = s.Save(shot, "korvel-domain-labels");
  EXPECT_TRUE(seen) << "not read: " << missing() << "(" << path << ")";
}

// While the switch document collects, pane 2 of the status bar says so: on
// a switch that hands over its configuration and then hangs on its
// topology tables, the text is there in the last picture before the
// collection gives up with LV-006, seconds after the configuration came.
TEST_F(KorvelOnTheDesktop, PaneTwoSaysGettingConfigurationWhileTheSwitchIsCollected) {
  Screen& s = Screen::Get();
  suite_.AddDevice("127.0.0.16", {"--name", "sw8-hang", "--timeout", "1000"});
  Program korvel({ProgramPath("korvel"), "-n127.0.0.16"}, suite_.Env());
  const XWindow w = s.WaitWindow("Lanvigil (Switch View) - sw8-hang", 30000, korvel.pid());
  ASSERT_NE(w, 0u) << korvel.Stderr();
  QImage last;
  XWindow box = 0;
  ASSERT_TRUE(s.WaitFor([&] {
    for (XWindow c : s.Clients())
      if (c != w && s.Pid(c) == korvel.pid() && s.Title(c) == "Lanvigil") box = c;
    if (!box) last = s.Shot(w);
    return box != 0;
  }, 60000)) << "the collection never gave up (" << s.Save(s.Shot(w), "korvel-collecting") << ")";
  const std::string path = s.Save(last, "korvel-collecting");
  const QRect status(0, last.height() - 30, last.width(), 30);
  EXPECT_TRUE(xdesk::Find(xdesk::ReadAll(last, status), "Getting Configuration...")) << path;
  EXPECT_TRUE(xdesk::WaitShows(box, "korvel-lv006", {"Unable to reach device"}));
}

// A selected row is drawn in bold, which is wider: its port label still
// ends inside its cell ("S01 P03", not "S01 P0" cut at the cell's edge).
// Read from the pixels of the row's port cell: the label's light ink, then
// at least one column of the selection's ground before the grid line.
TEST_F(KorvelOnTheDesktop, ASelectedRowShowsItsWholePortLabel) {
  Screen& s = Screen::Get();
  Program korvel({ProgramPath("korvel"), "-n127.0.0.11"}, suite_.Env());
  XWindow w = 0;
  QImage shot;
  const std::optional<QRect> hub = SwitchViewWithHub21(korvel, "korvel-before-select", &w, &shot);
  ASSERT_TRUE(hub);
  const QRect frame = s.Frame(w);
  s.Click(frame.left() + hub->center().x(), frame.top() + hub->center().y());
  // The selection's ground, right of the name in its cell.
  const QPoint ground(hub->right() + 20, hub->center().y());
  const QRgb grey = shot.pixel(ground);
  QImage selected;
  ASSERT_TRUE(s.WaitForShot(w, [&](const QImage& img) { return img.pixel(ground) != grey; }, 15000, &selected))
      << "the row is not selected (" << s.Save(selected, "korvel-selected-row") << ")";
  s.Save(selected, "korvel-selected-row");
  // The text is lighter than the ground (its smoothed edges too), the grid
  // line darker.
  const int back = qGray(selected.pixel(ground));
  auto column = [&](int x) {  // 0 ground, 1 ink, 2 the grid line
    bool ink = false;
    for (int y = hub->top() - 1; y <= hub->bottom() + 1; ++y) {
      const int g = qGray(selected.pixel(x, y));
      if (g < back - 24) return 2;
      if (g > back + 24) ink = true;
    }
    return ink ? 1 : 0;
  };
  int x = 0;
  while (x < hub->left() && column(x) != 1) ++x;  // the label's first ink
  ASSERT_LT(x, hub->left()) << "no label in the selected row";
  while (x < hub->left() && column(x) != 2) ++x;  // the cell's grid line
  ASSERT_LT(x, hub->left());
  EXPECT_EQ(column(x - 1), 0) << "the label runs into its cell's edge at x " << x;
}

// Ping on a port with a device behind it: the desktop's terminal emulator
// shows the system's ping of that device's address, until it is closed.
TEST_F(KorvelOnTheDesktop, PingOnAPortOpensATerminalThatPingsItsDevice) {
  Screen& s = Screen::Get();
  Program korvel({ProgramPath("korvel"), "-n127.0.0.11"}, suite_.Env());
  XWindow w = 0;
  QImage shot;
  const std::optional<QRect> hub = SwitchViewWithHub21(korvel, "korvel-before-ping", &w, &shot);
  ASSERT_TRUE(hub);
  const std::vector<XWindow> before = s.Clients();
  const QRect frame = s.Frame(w);
  const QPoint at(frame.left() + hub->center().x(), frame.top() + hub->center().y());
  s.Click(at.x(), at.y(), 3);
  // The port's menu comes up at the click.
  const QRect near(at - QPoint(10, 40), QSize(200, 120));
  QImage menu;
  ASSERT_TRUE(s.WaitFor([&] { return xdesk::Shows(menu = s.Shot(), "Echo Test", near); }))
      << s.Save(menu, "korvel-port-menu");
  s.Key("p");
  XWindow terminal = 0;
  ASSERT_TRUE(s.WaitFor([&] {
    for (XWindow c : s.Clients())
      if (std::find(before.begin(), before.end(), c) == before.end() && s.Pid(c) != korvel.pid()) terminal = c;
    return terminal != 0;
  }, 15000)) << "no terminal window came up (" << s.Save(s.Shot(), "korvel-no-terminal") << "); " << korvel.Stderr();
  // The terminal's small font reads its dots as commas at times.
  QImage ping;
  std::string read;
  EXPECT_TRUE(s.WaitForShot(
      terminal,
      [&](const QImage& img) {
        read.clear();
        for (const xdesk::Word& word : xdesk::Words(img)) read += word.text + " ";
        std::replace(read.begin(), read.end(), ',', '.');
        return read.find("bytes from 127.0.0.21:") != std::string::npos;
      },
      30000, &ping))
      << "no ping of hub21's address (" << s.Save(ping, "korvel-ping") << "): " << read;
  s.Save(ping, "korvel-ping");
  s.Close(terminal);
  EXPECT_TRUE(s.WaitGone(terminal));
}

}  // namespace
