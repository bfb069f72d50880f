// The common dialogs under the null host: the request the host sees, the
// chosen name written back with the default extension, a cancel, a buffer
// too small, and a printer DC from the print dialog.
#include "platform/win/commdlg.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/gdi.h"
#include "platform/win/host.h"
#include "platform/win/nullhost.h"
#include "tests/common/files.h"

namespace {

// The null host is one object shared by the tests. It is reset on both sides so that queued
// answers and recorded dialogs do not leak from one test into the next.
class CommDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { win::TheNullHost().Reset(); }
  void TearDown() override { win::TheNullHost().Reset(); }
};

// The filter is a list of NUL-terminated pairs ended by an empty string; the literal's own
// terminator supplies that last NUL. The structure keeps the caller's buffer pointer, so the
// buffer must outlive it.
OPENFILENAME Request(char* buf, DWORD size) {
  OPENFILENAME ofn;
  ofn.lpstrFilter = "Tab Files (*.TAB)\0*.TAB\0All Files (*.*)\0*.*\0";
  ofn.lpstrFile = buf;
  ofn.nMaxFile = size;
  ofn.lpstrDefExt = "TAB";
  ofn.lpstrTitle = "Save the table";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return ofn;
}

TEST_F(CommDlgTest, ChosenNamesComeBackWithTheDefaultExtension) {
  struct Case {
    const char* chosen;
    const char* expected;
    WORD offset, extension;
  } cases[] = {
      {"/home/u/report", "/home/u/report.TAB", 8, 15},
      {"/home/u/report.txt", "/home/u/report.txt", 8, 15},
      {"/home/u.d/report", "/home/u.d/report.TAB", 10, 17},  // a dot in a directory is no extension
  };
  // In "/home/u/report.TAB" the name starts at index 8, the dot stands at 14 and the extension
  // starts at 15. The directory "u.d" moves both two places on, to 10 and 17.
  for (const Case& c : cases) {
    char buf[260] = "*.TAB";
    OPENFILENAME ofn = Request(buf, sizeof buf);
    // Nobody is there to choose a file, so the answer has to be queued before the dialog is
    // called.
    win::TheNullHost().QueueFileAnswer(std::string(c.chosen));
    ASSERT_TRUE(GetSaveFileName(&ofn)) << c.chosen;
    EXPECT_STREQ(buf, c.expected);
    EXPECT_EQ(ofn.nFileOffset, c.offset) << c.chosen;
    EXPECT_EQ(ofn.nFileExtension, c.extension) << c.chosen;
  }
  // The last request is looked at after the loop. The host gets the filter with its NULs turned
  // into bars, and as the initial name what the buffer held before the answer replaced it.
  const win::FileDialogRequest& seen = win::TheNullHost().FileDialogs().back();
  EXPECT_TRUE(seen.save);
  EXPECT_EQ(seen.title, "Save the table");
  EXPECT_EQ(seen.filter, "Tab Files (*.TAB)|*.TAB|All Files (*.*)|*.*|");
  EXPECT_EQ(seen.initial, "*.TAB");
}

TEST_F(CommDlgTest, AnExistingFileIsReplacedOnlyAfterYes) {
  const std::string dir = corvan::test::MakeTempDir("commdlg-XXXXXX").string();
  ASSERT_FALSE(dir.empty());
  const std::string old_file = dir + "/report.TAB";
  std::FILE* f = std::fopen(old_file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Case {
    const char* what;
    std::string first;  // the name typed first, an existing file either way
    int answer;         // to the question
    const char* result; // the name taken
  } cases[] = {
      {"typed with its extension, yes", old_file, IDYES, "report.TAB"},
      {"typed without it, yes", std::string(dir) + "/report", IDYES, "report.TAB"},
      {"typed without it, no: asked again", std::string(dir) + "/report", IDNO, "other.TAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows answered with yes never use the second file name. Without this reset it would be
    // waiting as the first answer of the next row.
    win::TheNullHost().Reset();
    char buf[260] = "*.TAB";
    OPENFILENAME ofn = Request(buf, sizeof buf);
    win::TheNullHost().QueueFileAnswer(c.first);
    win::TheNullHost().QueueFileAnswer(std::string(dir) + "/other");
    win::TheNullHost().QueueAnswer(c.answer);
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(buf), std::string(dir) + "/" + c.result);
    // One question is right for the "no" row too: "other.TAB" does not exist, so the second choice
    // is taken without asking.
    ASSERT_EQ(win::TheNullHost().Boxes().size(), 1u) << "one question";
    // The question names report.TAB even where "report" was typed, so the extension is added
    // before the file is looked for.
    EXPECT_EQ(win::TheNullHost().Boxes()[0].text, old_file + " already exists.\nDo you want to replace it?");
  }
  // Without the flag nothing is asked.
  win::TheNullHost().Reset();
  char buf[260] = "*.TAB";
  OPENFILENAME ofn = Request(buf, sizeof buf);
  ofn.Flags = OFN_HIDEREADONLY;
  // The file from above still exists, so only the missing OFN_OVERWRITEPROMPT keeps the question
  // away.
  win::TheNullHost().QueueFileAnswer(std::string(dir) + "/report");
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_TRUE(win::TheNullHost().Boxes().empty());
  // The file must go first, since rmdir removes only an empty directory.
  std::remove(old_file.c_str());
  rmdir(dir.c_str());
}

TEST_F(CommDlgTest, CancelAndATooSmallBufferLeaveTheBufferAlone) {
  // Twelve bytes hold the pattern but not the 19 characters of the path queued below.
  char buf[12] = "*.TAB";
  OPENFILENAME ofn = Request(buf, sizeof buf);
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "no answer queued: the person cancels";
  // Zero after a FALSE result marks a cancel; a real failure leaves a code, as the short buffer
  // does below.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_FALSE(win::TheNullHost().FileDialogs().back().save);

  win::TheNullHost().QueueFileAnswer(std::string("/a/much/longer/name"));
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_STREQ(buf, "*.TAB") << "never a cut path";
}

TEST_F(CommDlgTest, PrintDialogGivesADcOfTheChosenPrinterOrCancels) {
  PRINTDLG pd;
  pd.Flags = PD_RETURNDC;
  // With no cancel queued the null host accepts, and the DC is measured against its first printer.
  // The caller owns the DC and deletes it.
  ASSERT_TRUE(PrintDlg(&pd));
  ASSERT_TRUE(pd.hDC);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), win::CurrentHost().Printers().front().dpi_x);
  DeleteDC(pd.hDC);

  // This cancel is used up by the next dialog, so it does not touch the default-printer call after
  // it.
  win::TheNullHost().QueuePrintCancel();
  PRINTDLG cancelled;
  cancelled.Flags = PD_RETURNDC;
  EXPECT_FALSE(PrintDlg(&cancelled));
  EXPECT_FALSE(cancelled.hDC);
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  PRINTDLG defaults;
  defaults.Flags = PD_RETURNDEFAULT;
  EXPECT_TRUE(PrintDlg(&defaults)) << "the default printer, without a dialog";
  // PD_RETURNDEFAULT alone does not ask for a DC; PD_RETURNDC would.
  EXPECT_FALSE(defaults.hDC);
}

}  // namespace
