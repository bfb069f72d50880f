// Screenshot mode of the three programs, each run as a child process under
// the Qt host offscreen: after the delay the window in front is written,
// whatever it is, and the program ends by itself (before the overtime stop,
// status 3), with status 0 only when the picture is of its main window:
// korvel without a usable address (its start dialog), drelmax and reports
// without arguments (their message boxes), korvel on the simulated switch
// (its main window); korvel held up identifying a switch that never
// answers is stopped. The pictures are read back with OCR (xdesk).
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/child.h"
#include "tests/common/tempsuite.h"
#include "tests/desktop/xdesk.h"
#include "tests/korvel/plenortool.h"

namespace {

using corvan::test::ChildOutput;
using corvan::test::RunChild;

// Whether the picture at `png` shows the phrase, read as a person reads it.
::testing::AssertionResult PictureShows(const std::string& png, const std::string& phrase) {
  const QImage image(QString::fromStdString(png));
  if (image.isNull()) return ::testing::AssertionFailure() << "no picture at " << png;
  if (xdesk::Shows(image, phrase)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << phrase << "\" not seen in: " << xdesk::Text(image);
}

class ScreenshotModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(suite_.Make("qtshot-XXXXXX"));
    const std::string src = std::getenv("CORVAN_SOURCE_DIR");
    for (const auto& f : std::filesystem::directory_iterator(src + "/etc")) {
      const std::string ext = f.path().extension().string();
      if (ext == ".ini" || ext == ".tpl") std::filesystem::copy_file(f.path(), suite_.dir() + "/" + f.path().filename().string());
    }
    const char* port = std::getenv("CORVAN_SIM_PORT");
    ASSERT_NE(port, nullptr) << "run through CTest (fixture simnet)";
    suite_.WriteCorvanIni(std::string("[Velquist]\nProtocols=IP\nStacks=WINSOCK\nAgentPort=") + port + "\n");
  }
  // The program offscreen in screenshot mode, writing shot.png after
  // `after` seconds; killed when still running a minute later.
  ChildOutput Run(std::vector<std::string> argv, const std::string& after) {
    png_ = suite_.dir() + "/shot.png";
    std::filesystem::remove(png_);
    const std::string src = std::getenv("CORVAN_SOURCE_DIR");
    return RunChild(argv,
                    {"QT_QPA_PLATFORM=offscreen", "CORVAN_DIR=" + suite_.dir(), "CORVAN_MIBS_DIR=" + src + "/mibs",
                     "CORVAN_SCREENSHOT=" + png_, "CORVAN_SCREENSHOT_AFTER=" + after, "XDG_RUNTIME_DIR=" + suite_.dir(),
                     "LSAN_OPTIONS=suppressions=" + src + "/tests/platform/qt/lsan.supp"},
                    60000);
  }
  corvan::test::TempSuite suite_;
  std::string png_;
};

TEST_F(ScreenshotModeTest, WhatIsInFrontIsWrittenAndTheProgramEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    const char* seen;  // read in the picture
    bool main;         // the picture is of the main window
  } cases[] = {
      {"korvel without an address: the start dialog", {KORVEL_EXE}, "Switch Information", false},
      {"korvel with a blank after -n: the start dialog", {KORVEL_EXE, "-n", "127.0.0.11"}, "Switch Information", false},
      {"korvel with an address that does not parse: the start dialog", {KORVEL_EXE, "-n999.1.1.1"},
       "Switch Information", false},
      {"drelmax without an address: its box", {DRELMAX_EXE}, "identify the target device", false},
      {"reports without a collection: its box", {REPORTS_EXE}, "Failed to parse CommandLine", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildOutput r = Run(c.argv, "1");
    ASSERT_FALSE(r.killed) << r.err;
    EXPECT_NE(r.status, 0) << r.err;
    EXPECT_NE(r.status, 3) << "ended by the overtime stop\n" << r.err;
    EXPECT_TRUE(PictureShows(png_, c.seen));
  }
}

TEST_F(ScreenshotModeTest, TheMainWindowOnTheSwitchEndsWithStatusZero) {
  ASSERT_EQ(korveltest::Plenor({"add", "127.0.0.11", "--name", "sw24-lab"}, suite_.dir(), "public\nprivate\n"), 0);
  const ChildOutput r = Run({KORVEL_EXE, "-n127.0.0.11"}, "6");
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(PictureShows(png_, "Switch Port Statistics - sw24-lab"));
}

// A switch that never answers holds korvel in its identification before
// any window is shown: the picture is due all the same, nothing is up to be
// written, and 10 seconds later the program is stopped with status 3.
TEST_F(ScreenshotModeTest, AProgramHeldUpBeforeItsWindowIsStoppedAfterTheDelay) {
  ASSERT_EQ(korveltest::Plenor({"add", "127.0.0.99", "--name", "silent"}, suite_.dir(), "public\nprivate\n"), 0);
  const ChildOutput r = Run({KORVEL_EXE, "-n127.0.0.99"}, "1");
  ASSERT_FALSE(r.killed) << r.err;
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("screenshot: no window is up to write"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(png_));
}

}  // namespace
