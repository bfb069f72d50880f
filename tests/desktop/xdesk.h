// The desktop tests' view of a person's screen: the X server and window
// manager that the `desktop` fixture started (desktop.sh), the real program
// executables of this build tree running on it, input sent through the XTest
// extension as a keyboard and a mouse would send it, and what the screen
// shows, read back as pixels or as text (tesseract on an enlarged crop).
//
// A desktop test judges only what a person sees and what the X server says
// of the windows (their properties, their stacking); it never asks a program
// for its own state. Every wait is a bounded poll for a condition. Each
// Program ends its process when it goes, and the fixture's stop ends any
// that a crashed test left behind, so no process outlives the run.
#pragma once

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace xdesk {

using XWindow = unsigned long;

// The fixture's X server. Get() connects once; a test without the fixture
// fails there with a message (CORVAN_DESKTOP_RUN names its run directory).
class Screen {
 public:
  static Screen& Get();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  const std::string& display() const { return display_; }  // ":N"
  int width() const;
  int height() const;

  // --- windows the window manager manages (top-level client windows) ---
  std::vector<XWindow> Clients();  // stacking order, bottom to top
  // The topmost client whose title holds `part` (and, when pid > 0, that
  // belongs to that process); 0 when none comes within the time.
  XWindow WaitWindow(const std::string& part, int timeout_ms = 15000, int pid = 0);
  bool WaitGone(XWindow w, int timeout_ms = 10000);
  bool Exists(XWindow w);
  std::string Title(XWindow w);
  XWindow TransientFor(XWindow w);                  // 0 when it has none
  std::vector<std::string> WindowTypes(XWindow w);  // "_NET_WM_WINDOW_TYPE_DIALOG", ...
  std::vector<std::string> States(XWindow w);       // "_NET_WM_STATE_MODAL", ...
  std::vector<std::string> AllowedActions(XWindow w);
  XWindow Active();  // the window manager's active window
  int Pid(XWindow w);
  QRect Frame(XWindow w);  // the client area, in root coordinates
  void Activate(XWindow w);  // as a pager or a click on the task bar asks
  void Close(XWindow w);     // as the title bar's close button asks

  // --- input, through XTest ---
  // A key with modifiers: "alt+c", "ctrl+e", "shift+Tab", "Return", "Escape",
  // "F4", "Down", "a". Key names are X keysym names.
  void Key(const std::string& combo);
  // Types text as key presses (any character: one the keyboard map lacks is
  // put on a spare key for the moment).
  void Type(const std::string& utf8);
  void MoveTo(int x, int y);
  void Click(int x, int y, int button = 1);
  void Press(int button = 1);
  void Release(int button = 1);

  // --- what the screen shows ---
  QImage Shot();           // the whole screen
  QImage Shot(XWindow w);  // the client area of w
  // Polls `condition` (the X server synced before each try) until it holds
  // or the time is up.
  bool WaitFor(const std::function<bool()>& condition, int timeout_ms = 10000);
  // Polls screenshots of w until `seen` holds for one; the last shot is left
  // in *last when given.
  bool WaitForShot(XWindow w, const std::function<bool(const QImage&)>& seen, int timeout_ms = 10000,
                   QImage* last = nullptr);
  // Keeps an image in the run directory's shots/ for a person to look at;
  // returns its path.
  std::string Save(const QImage& image, const std::string& name);

  const std::string& run_dir() const { return run_; }

 private:
  Screen();
  struct Impl;
  Impl* impl_;
  std::string run_;
  std::string display_;
};

// --- reading text back from an image (tesseract) ---
struct Word {
  std::string text;
  QRect box;  // in the image's coordinates
  int conf = 0;
  int line = 0;  // words of one text line share this number
};
struct OcrOptions {
  int scale = 3;       // the crop is enlarged this many times first
  int threshold = -1;  // 0..255: black and white at this grey level; -1: grey
  bool invert = false; // light text on a dark ground
  int psm = 11;        // tesseract's page segmentation: 11 sparse text, 6 a block, 7 a line
};
std::vector<Word> Words(const QImage& image, QRect area = {}, const OcrOptions& options = {});
std::string Text(const QImage& image, QRect area = {}, const OcrOptions& options = {});
// Where the words of `phrase` stand in a row (compared without case, without
// punctuation around them, and with O/0 and l/I/1 taken as one); nullopt
// when they are not seen. For a table, read a row or a cell at a time
// (psm 7 on its box): the grid lines confuse a whole-table read.
std::optional<QRect> Find(const QImage& image, const std::string& phrase, QRect area = {},
                          const OcrOptions& options = {});
std::optional<QRect> Find(const std::vector<Word>& words, const std::string& phrase);
// The words of three readings of `area`, as a person reads any text on the
// screen: in grey, dark text alone (black on white) and light text alone (a
// caption in white on grey or blue, turned black on white). Each reading's
// lines are numbered apart, so Find never joins words of two readings.
std::vector<Word> ReadAll(const QImage& image, QRect area = {}, int psm = 11);
// Whether one of those readings shows `phrase`.
bool Shows(const QImage& image, const std::string& phrase, QRect area = {});
// Polls screenshots of w until every phrase reads from one of them, or the
// time is up; the last shot is kept under `name` in the run directory. A
// failure names the phrases not seen, the shot and what it read.
::testing::AssertionResult WaitShows(XWindow w, const std::string& name, const std::vector<std::string>& phrases,
                                     int timeout_ms = 30000);
// Waits until a window just opened takes typing: the window manager has made
// it the active window and it shows every phrase (it has drawn itself). Keys
// sent before go to the window that had the focus, and are lost.
::testing::AssertionResult WaitTakesKeys(XWindow w, const std::string& name, const std::vector<std::string>& phrases,
                                         int timeout_ms = 30000);

// --- menus, as a person opens them with the mouse ---
// Clicks the title `menu` in w's menu bar (read from the top `bar_height`
// pixels of its client area), waits for `item` to show in the menu that
// drops below it (a click that did not open it is repeated, twice at most)
// and clicks the item. False when the title or the item is not seen; the
// last screenshot is then kept as `shot_name`.
bool ChooseMenuItem(XWindow w, const std::string& menu, const std::string& item, const std::string& shot_name,
                    int bar_height = 60);

// --- pixels ---
// How many pixels of `area` have this colour (0xRRGGBB).
int CountColour(const QImage& image, unsigned rgb, QRect area = {});
// The distinct colours of `area` that cover at least `min_pixels` pixels.
std::vector<unsigned> Colours(const QImage& image, QRect area = {}, int min_pixels = 1);

// --- the programs ---
// The path of one of this build tree's executables: "korvel", "drelmax",
// "reports", "plenor", "trawl", "mibget", "matrixctl".
std::string ProgramPath(const std::string& name);

// A real program on the fixture's screen (DISPLAY set, Qt on xcb), its
// standard output and error kept in files of the run directory.
class Program {
 public:
  Program(std::vector<std::string> argv, std::vector<std::string> env = {});
  ~Program();  // ends it (TERM, then KILL after a few seconds) and reaps it
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  int pid() const { return pid_; }
  bool Running();
  // Its exit status (128 + signal when a signal ended it) once it ends
  // within the time, else nullopt.
  std::optional<int> Wait(int timeout_ms);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  int pid_ = -1;
  std::optional<int> status_;
  std::string out_, err_;
};

// A run of a command-line program to its end: exit status (-1 when it did
// not start or did not end within the time, then killed), its output.
struct RunResult {
  int status = -1;
  std::string out, err;
};
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const std::string& input = {}, int timeout_ms = 30000);

// A fresh suite directory for the programs (removed when it goes): the
// shipped settings of etc/, corvan.ini on the simulated network's port
// (CORVAN_SIM_PORT), devices added with the real plenor.
class Suite {
 public:
  Suite();
  ~Suite();
  Suite(const Suite&) = delete;
  Suite& operator=(const Suite&) = delete;

  const std::string& dir() const { return dir_; }
  // CORVAN_DIR and CORVAN_MIBS_DIR for the programs.
  std::vector<std::string> Env() const;
  // `plenor add <address> <args...>` with the communities on standard input;
  // a failure is a test failure.
  void AddDevice(const std::string& address, const std::vector<std::string>& args,
                 const std::string& read = "public", const std::string& write = "private");
  // `plenor <args...>`, e.g. {"change", "127.0.0.11", "--name", "core-sw"}.
  RunResult Plenor(const std::vector<std::string>& args, const std::string& input = {});

 private:
  std::string dir_;
};

}  // namespace xdesk
