// The host seam and the null host: scripted message box answers, default
// buttons, the record of boxes, beeps and debug output.
#include "platform/win/host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/win/nullhost.h"

namespace {

// Drives the global MessageBox, MessageBeep and OutputDebugString calls and checks the answers
// they return and the records the null host keeps of them. The null host is one shared object, so
// the fixture resets it before and after each test, and no queued answer or record leaks into the
// next one. Tests queue any scripted answers first, make the calls, then read the records back
// through the fixture's reference. TearDown also unsets the current host, so one installed by a
// test never outlives it as the target of calls.
class NullHostTest : public ::testing::Test {
 protected:
  void SetUp() override { win::TheNullHost().Reset(); }
  void TearDown() override {
    win::SetHost(nullptr);
    win::TheNullHost().Reset();
  }
  win::NullHost& host = win::TheNullHost();
};

TEST_F(NullHostTest, ScriptedAnswersComeInOrderThenTheDefaultButton) {
  host.QueueAnswers({IDNO, IDCANCEL});
  // Joins the queue behind the two answers above, so the order served is IDNO, IDCANCEL, IDRETRY.
  host.QueueAnswer(IDRETRY);
  EXPECT_EQ(MessageBox(HWND{7}, "Save changes?", "Kestralis", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(HWND{7}, "Again?", "Kestralis", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(HWND{}, "Retry?", "Lanvigil", MB_RETRYCANCEL), IDRETRY);
  EXPECT_EQ(host.PendingAnswers(), 0u);
  // The queue is empty by now, so this IDRETRY comes from the box type, although it equals the
  // last scripted answer.
  EXPECT_EQ(MessageBox(HWND{}, "Retry?", "Lanvigil", MB_RETRYCANCEL), IDRETRY) << "default: the first button";

  ASSERT_EQ(host.Boxes().size(), 4u);
  const win::ShownBox& first = host.Boxes()[0];
  EXPECT_EQ(first.owner, HWND{7});
  EXPECT_EQ(first.text, "Save changes?");
  EXPECT_EQ(first.caption, "Kestralis");
  EXPECT_EQ(first.type, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(first.answer, IDNO);
  EXPECT_EQ(host.Boxes()[3].answer, IDRETRY);
}

TEST_F(NullHostTest, DefaultButtonOfEachBoxType) {
  struct Case {
    UINT type;
    int answer;
    const char* what;
  };
  // Nothing is queued, so the type alone decides. MB_DEFBUTTON2 and 3 pick a position among the
  // type's buttons, and a position past the last one gives the first: MB_OKCANCEL | MB_DEFBUTTON3
  // asks for the third of two and answers IDOK.
  const Case cases[] = {
      {MB_OK, IDOK, "one button"},
      {MB_OK | MB_ICONINFORMATION | MB_SYSTEMMODAL, IDOK, "icon and modality do not change it"},
      {MB_OK | MB_DEFBUTTON2, IDOK, "a second default on a one-button box falls back to the first"},
      {MB_OKCANCEL, IDOK, "first of two"},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "second of two"},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK, "no third button"},
      {MB_ABORTRETRYIGNORE, IDABORT, "first of three"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, "second of three"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE, "third of three"},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONEXCLAMATION, IDCANCEL, "third, with an icon"},
      {MB_YESNO, IDYES, "yes first"},
      {MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL, IDNO, "no second"},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL, "cancel second"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBox(HWND{}, "t", "c", c.type), c.answer) << c.what;
  }
  EXPECT_EQ(host.Boxes().size(), std::size(cases));
}

TEST_F(NullHostTest, NullTextsAreEmptyAndBeepsAreRecorded) {
  EXPECT_EQ(MessageBox(HWND{}, nullptr, nullptr, MB_OK), IDOK);
  EXPECT_EQ(host.Boxes().at(0).text, "");
  EXPECT_EQ(host.Boxes().at(0).caption, "");
  MessageBeep(MB_ICONHAND);
  MessageBeep(0xFFFFFFFFu);
  ASSERT_EQ(host.Beeps().size(), 2u);
  EXPECT_EQ(host.Beeps()[0], MB_ICONHAND);
}

// The variable changes between calls in one process, so the host has to read it at each call; a
// value cached at the first call would fail the second half.
TEST_F(NullHostTest, DebugOutputIsRecordedAndGoesToStderrOnlyWhenAsked) {
  ::unsetenv("CORVAN_DEBUG_STDERR");
  ::testing::internal::CaptureStderr();
  OutputDebugString("XLTR: Memory lock/unlock problem.\n");
  OutputDebugString(nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  ::setenv("CORVAN_DEBUG_STDERR", "1", 1);
  ::testing::internal::CaptureStderr();
  OutputDebugString("100% %s %n\n");  // written as text, never as a format
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "100% %s %n\n");
  ::unsetenv("CORVAN_DEBUG_STDERR");

  // The null call counts as an entry of its own but adds no text to the joined string.
  ASSERT_EQ(host.DebugOutput().size(), 3u);
  EXPECT_EQ(host.DebugText(), "XLTR: Memory lock/unlock problem.\n100% %s %n\n");
}

TEST_F(NullHostTest, RecordKeepsOnlyTheLatestEntries) {
  // Only entry 0 says "first". Five calls past the limit push out the five oldest, so "x" at the
  // front shows that the old end was dropped.
  for (std::size_t i = 0; i < win::NullHost::kMaxRecords + 5; ++i) OutputDebugString(i == 0 ? "first" : "x");
  EXPECT_EQ(host.DebugOutput().size(), win::NullHost::kMaxRecords);
  EXPECT_EQ(host.DebugOutput().front(), "x");
}

// A host set by a program receives the calls; unsetting it brings the null
// host back.
class CountingHost : public win::Host {
 public:
  int MessageBox(HWND, std::string_view text, std::string_view, UINT) override {
    last = std::string(text);
    // Not a button of an MB_OK box, so a test that gets it knows this host answered.
    return IDIGNORE;
  }
  void MessageBeep(UINT) override { ++beeps; }
  void OutputDebugString(std::string_view text) override { debug += text; }
  std::string last, debug;
  int beeps = 0;
};

TEST_F(NullHostTest, CallsGoToTheCurrentHost) {
  CountingHost other;
  win::SetHost(&other);
  EXPECT_EQ(&win::CurrentHost(), &other);
  EXPECT_EQ(MessageBox(HWND{}, "to the other", "c", MB_OK), IDIGNORE);
  MessageBeep(0);
  OutputDebugString("d");
  EXPECT_EQ(other.last, "to the other");
  EXPECT_EQ(other.beeps, 1);
  EXPECT_EQ(other.debug, "d");
  EXPECT_TRUE(host.Boxes().empty());

  win::SetHost(nullptr);
  EXPECT_EQ(&win::CurrentHost(), &host);
  EXPECT_EQ(MessageBox(HWND{}, "back", "c", MB_OK), IDOK);
  // Just the box shown after the switch back; the one sent to the other host left no record here.
  EXPECT_EQ(host.Boxes().size(), 1u);
}

}  // namespace
