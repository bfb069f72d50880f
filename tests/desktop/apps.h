// The three programs started for a desktop test on the simulated network,
// each waited for until its main window shows what it read and is the
// active window, and the small reads the tests of the programs' windows
// share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/xdesk.h"

namespace apps {

using xdesk::Program;
using xdesk::Screen;
using xdesk::Suite;
using xdesk::XWindow;

// A program and its main window (0 when the window did not come).
struct Running {
  std::unique_ptr<Program> program;
  XWindow main = 0;
};

inline bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A name for a shot of this test: the test's name, then `what`.
inline std::string ShotName(const std::string& what) {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return (t ? std::string(t->name()) + "-" : std::string()) + what;
}

// Polls shots of w until `phrase` reads in `area` of it (the client area's
// coordinates; empty: all of it); the last shot is kept under `name`.
inline bool ShowsSoon(XWindow w, const std::string& phrase, const std::string& name, QRect area = {},
                      int timeout_ms = 20000) {
  Screen& s = Screen::Get();
  QImage last;
  const bool seen =
      s.WaitForShot(w, [&](const QImage& img) { return xdesk::Shows(img, phrase, area); }, timeout_ms, &last);
  s.Save(last, ShotName(name));
  return seen;
}

// Where `phrase` reads in `area` of w's client area (empty: all of it; polled),
// in root coordinates.
inline std::optional<QRect> FindOnScreen(XWindow w, const std::string& phrase, QRect area = {},
                                         int timeout_ms = 10000) {
  Screen& s = Screen::Get();
  std::optional<QRect> at;
  s.WaitForShot(
      w,
      [&](const QImage& img) {
        at = xdesk::Find(xdesk::ReadAll(img, area), phrase);
        return at.has_value();
      },
      timeout_ms);
  if (at) at->translate(s.Frame(w).topLeft());
  return at;
}

// The status bar: the bottom strip of a main window's client area.
inline QRect StatusBar(XWindow w) {
  const QRect f = Screen::Get().Frame(w);
  return QRect(0, f.height() - 26, f.width() * 2 / 3, 26);
}

// Activates w as a click on the task bar would and waits until it is the
// window manager's active window.
inline bool ActivateNow(XWindow w) {
  Screen& s = Screen::Get();
  s.Activate(w);
  return s.WaitFor([&] { return s.Active() == w; }, 5000);
}

// korvel on the simulated switch (its switch view), the switch and its hub
// on port 3 in the device database.
inline Running StartKorvel(Suite& suite) {
  suite.AddDevice("127.0.0.11", {"--name", "sw24-lab", "--poll", "2"});
  suite.AddDevice("127.0.0.21", {"--name", "hub21", "--mac", "02:32:47:03:00:01", "--type-name", "Q7HUB"});
  Running r;
  r.program = std::make_unique<Program>(std::vector<std::string>{xdesk::ProgramPath("korvel"), "-n127.0.0.11"},
                                        suite.Env());
  r.main = Screen::Get().WaitWindow("Lanvigil (Switch View) - sw24-lab", 30000, r.program->pid());
  if (r.main && !ShowsSoon(r.main, "hub21", "korvel-started")) ADD_FAILURE() << "korvel listed no port";
  if (r.main && !ActivateNow(r.main)) ADD_FAILURE() << "korvel's window did not become active";
  return r;
}

// drelmax on the simulated q7 hub, once it has read the hub's tables (the
// node access list names a place of the hub).
inline Running StartDrelmax(Suite& suite) {
  suite.AddDevice("127.0.0.21", {"--name", "hub21"});
  Running r;
  r.program = std::make_unique<Program>(std::vector<std::string>{xdesk::ProgramPath("drelmax"), "-n127.0.0.21"},
                                        suite.Env());
  r.main = Screen::Get().WaitWindow("Kestralis - 127.0.0.21", 30000, r.program->pid());
  if (r.main && !ShowsSoon(r.main, "Port 2 Node Access List", "drelmax-started"))
    ADD_FAILURE() << "drelmax read no hub";
  if (r.main && !ActivateNow(r.main)) ADD_FAILURE() << "drelmax's window did not become active";
  return r;
}

// reports on a collection of the switch, sampled every second by the real
// collector (kept running in *collector).
inline Running StartReports(Suite& suite, std::unique_ptr<Program>* collector) {
  suite.AddDevice("127.0.0.11", {"--name", "sw24-lab"});
  const xdesk::RunResult defined =
      xdesk::Run({xdesk::ProgramPath("trawl"), "define", "127.0.0.11", "--name", "ports", "--interval", "1",
                  "Port 1 In=ifInOctets.1@1", "Port 2 In=ifInOctets.2@1"},
                 suite.Env());
  Running r;
  if (defined.status != 0) {
    ADD_FAILURE() << "trawl define: " << defined.err;
    return r;
  }
  std::string id = defined.out;
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  *collector = std::make_unique<Program>(std::vector<std::string>{xdesk::ProgramPath("trawl"), "collect"}, suite.Env());
  r.program =
      std::make_unique<Program>(std::vector<std::string>{xdesk::ProgramPath("reports"), "D" + id}, suite.Env());
  r.main = Screen::Get().WaitWindow("Report", 30000, r.program->pid());
  if (r.main && !ShowsSoon(r.main, "TimeStamp", "reports-started")) ADD_FAILURE() << "reports showed no table";
  if (r.main && !ActivateNow(r.main)) ADD_FAILURE() << "reports' window did not become active";
  return r;
}

// The topmost window of process pid titled exactly `title` (0 when none
// comes within the time).
inline XWindow WaitTitled(const std::string& title, int pid, int timeout_ms = 15000) {
  Screen& s = Screen::Get();
  XWindow found = 0;
  s.WaitFor(
      [&] {
        const std::vector<XWindow> all = s.Clients();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
          if (s.Title(*it) == title && s.Pid(*it) == pid) {
            found = *it;
            return true;
          }
        return false;
      },
      timeout_ms);
  return found;
}

// Opens a menu of the menu bar with Alt and its letter and waits until the
// item `shown` reads under the bar.
inline bool OpenMenu(XWindow w, const std::string& alt_key, const std::string& shown) {
  Screen& s = Screen::Get();
  s.Key(alt_key);
  const QRect f = s.Frame(w);
  QImage last;
  const bool open = s.WaitFor(
      [&] {
        last = s.Shot().copy(QRect(f.left(), f.top(), std::min(f.width(), 520), 300));
        return xdesk::Shows(last, shown);
      },
      20000);
  static int menus = 0;
  s.Save(last, ShotName("menu-" + std::to_string(++menus) + "-" + alt_key));
  return open;
}

// Opens the window of a menu item from the keyboard: the menu with Alt and
// its letter (waiting until `shown` reads in it), then the item's letter;
// the window titled with `title` that the program opened (0: none came).
inline XWindow OpenFromMenu(const Running& r, const std::string& alt_key, const std::string& shown,
                            const std::string& letter, const std::string& title) {
  Screen& s = Screen::Get();
  if (!OpenMenu(r.main, alt_key, shown)) {
    ADD_FAILURE() << alt_key << " opened no menu with " << shown;
    return 0;
  }
  s.Key(letter);
  return s.WaitWindow(title, 15000, r.program->pid());
}

}  // namespace apps
