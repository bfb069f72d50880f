// CStatusBar on a shown frame under the null host: indicators from the
// string table (and the standard ones without it), pane layout with the
// stretching message pane, pane 0 as the window text (the frame's prompt),
// the texts painted, and the update handlers of indicator panes.
#include "platform/afx/statbar.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/app.h"
#include "platform/win/module.h"
#include "platform/win/surface.h"
#include "tests/platform/afx/bartest.h"

namespace {

using namespace bartest;

constexpr UINT kIndicatorStatus = 8151;

class StatusBarTest : public FrameTest {
 protected:
  void SetUp() override {
    module = win::RegisterProgram("statbartest", {{kIndicatorStatus, "STATUS"},
                                                  {kIndicatorOff, "OFF"},
                                                  {kIndicatorText, "TEXT"},
                                                  {ID_INDICATOR_NUM, "Num"},
                                                  {kCmdSave, "Save Switch Configuration Information\nSave"}});
    saved = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    FrameTest::SetUp();
    ASSERT_TRUE(bar.Create(frame));
  }
  void TearDown() override {
    FrameTest::TearDown();
    AfxSetResourceHandle(saved);
  }
  std::vector<std::string> PaintedTexts() {
    win::Recording& rec = win::WindowRecording(bar.m_hWnd);
    rec.Clear();
    bar.Invalidate();
    bar.UpdateWindow();
    std::vector<std::string> texts = rec.Texts();
    texts.erase(std::remove(texts.begin(), texts.end(), std::string()), texts.end());
    return texts;
  }

  HINSTANCE module;
  HINSTANCE saved;
  CStatusBar bar;
};

TEST_F(StatusBarTest, IndicatorsTakeTheirTextsAndPaneZeroIsTheStretchingMessagePane) {
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, kIndicatorStatus};
  ASSERT_TRUE(bar.SetIndicators(ids, 4));
  struct Case {
    int index;
    const char* text;
    UINT style;
  };
  const Case cases[] = {
      {0, "", SBPS_NOBORDERS | SBPS_STRETCH},
      {1, "CAP", SBPS_NORMAL},  // the standard text: the program has none
      {2, "Num", SBPS_NORMAL},  // the program's own
      {3, "STATUS", SBPS_NORMAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bar.GetPaneText(c.index), c.text) << c.index;
    EXPECT_EQ(bar.GetPaneStyle(c.index), c.style) << c.index;
    EXPECT_EQ(bar.GetItemID(c.index), ids[c.index]);
  }
  EXPECT_EQ(bar.CommandToIndex(kIndicatorStatus), 3);
  EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_SCRL), -1);

  // An indicator with no text at all fails.
  const UINT bad[] = {ID_SEPARATOR, 4711};
  EXPECT_FALSE(bar.SetIndicators(bad, 2));
  EXPECT_FALSE(bar.SetIndicators(nullptr, 2));
}

TEST_F(StatusBarTest, PanesSitSideBySideAndTheStretchingOneTakesTheRest) {
  CRect outer;
  frame->GetWindowRect(&outer);
  frame->MoveWindow(outer.left, outer.top, outer.Width() + 200, outer.Height());  // client 600 wide
  // The layout of the main frame of the switch program: a stretching
  // separator, the 17-pixel busy pane, the 200-pixel STATUS indicator.
  const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR, kIndicatorStatus};
  ASSERT_TRUE(bar.SetIndicators(ids, 3));
  bar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 200);
  bar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, 17);
  bar.SetPaneInfo(2, kIndicatorStatus, SBPS_NORMAL, 200);
  UINT id, style;
  int width;
  bar.GetPaneInfo(1, id, style, width);
  EXPECT_EQ(width, 17);

  CRect client;
  bar.GetClientRect(&client);
  CRect r0, r1, r2;
  bar.GetItemRect(0, &r0);
  bar.GetItemRect(1, &r1);
  bar.GetItemRect(2, &r2);
  const int inset = 2 * CStatusBar::kTextInset;
  EXPECT_EQ(r1.Width(), 17 + inset);
  EXPECT_EQ(r2.Width(), 200 + inset);
  EXPECT_EQ(r1.left, r0.right + CStatusBar::kPaneGap);
  EXPECT_EQ(r2.left, r1.right + CStatusBar::kPaneGap);
  EXPECT_EQ(r2.right, client.right - bar.m_cxRightBorder) << "the stretching pane fills the width";
  EXPECT_GT(r0.Width(), 200 + inset);

  // Wider frame: only the stretching pane grows.
  frame->GetWindowRect(&outer);
  frame->MoveWindow(outer.left, outer.top, outer.Width() + 100, outer.Height());
  CRect w0, w2;
  bar.GetItemRect(0, &w0);
  bar.GetItemRect(2, &w2);
  EXPECT_EQ(w0.Width(), r0.Width() + 100);
  EXPECT_EQ(w2.Width(), r2.Width());
  CRect none;
  bar.GetItemRect(3, &none);
  EXPECT_TRUE(none.IsRectEmpty());
}

TEST_F(StatusBarTest, PaneZeroIsTheWindowTextAndShowsTheFramesPrompt) {
  const UINT ids[] = {ID_SEPARATOR, kIndicatorStatus};
  ASSERT_TRUE(bar.SetIndicators(ids, 2));
  bar.SetWindowText("Getting Configuration...");
  EXPECT_EQ(bar.GetPaneText(0), "Getting Configuration...");
  CString text;
  bar.GetWindowText(text);
  EXPECT_EQ(text, "Getting Configuration...");
  char small[8];
  EXPECT_EQ(bar.GetWindowText(small, sizeof small), 7);
  EXPECT_STREQ(small, "Getting");

  // The frame's prompt arrives as the bar's window text.
  frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Show Nodes Attached to Switch"));
  EXPECT_EQ(bar.GetPaneText(0), "Show Nodes Attached to Switch");
  EXPECT_EQ(bar.GetPaneText(1), "STATUS") << "the other panes keep theirs";
  // A command's prompt: its string up to the newline.
  frame->SendMessage(WM_SETMESSAGESTRING, kCmdSave, 0);
  EXPECT_EQ(bar.GetPaneText(0), "Save Switch Configuration Information");
  frame->SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>("Show Nodes Attached to Switch"));

  ASSERT_TRUE(bar.SetPaneText(1, "Please Wait..."));
  EXPECT_FALSE(bar.SetPaneText(2, "nowhere"));
  const std::vector<std::string> texts = PaintedTexts();
  EXPECT_EQ(texts, (std::vector<std::string>{"Show Nodes Attached to Switch", "Please Wait..."}));
}

TEST_F(StatusBarTest, UpdateHandlersBlankOrSetIndicatorPanes) {
  const UINT ids[] = {ID_SEPARATOR, kIndicatorOff, kIndicatorText, kIndicatorStatus};
  ASSERT_TRUE(bar.SetIndicators(ids, 4));
  bar.SetPaneText(0, "Ready");
  // The frame's idle update: handlers for two panes; the third has none and
  // keeps its text even when unhandled commands are to be disabled.
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  struct Case {
    int index;
    const char* text;
    bool disabled;
  };
  const Case cases[] = {{1, "OFF", true}, {2, "busy", false}, {3, "STATUS", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(bar.GetPaneText(c.index), c.text) << c.index;
    EXPECT_EQ((bar.GetPaneStyle(c.index) & SBPS_DISABLED) != 0, c.disabled) << c.index;
  }
  EXPECT_EQ(PaintedTexts(), (std::vector<std::string>{"Ready", "busy", "STATUS"})) << "a disabled pane is blank";
}

TEST_F(StatusBarTest, KeyIndicatorsShowWhileTheirLockIsOn) {
  const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  ASSERT_TRUE(bar.SetIndicators(ids, 4));
  BYTE keys[256] = {};
  keys[VK_CAPITAL] = 1;  // Caps Lock on; Num and Scroll Lock off
  SetKeyboardState(keys);
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_EQ(bar.GetPaneStyle(1) & SBPS_DISABLED, 0u);
  EXPECT_NE(bar.GetPaneStyle(2) & SBPS_DISABLED, 0u);
  EXPECT_NE(bar.GetPaneStyle(3) & SBPS_DISABLED, 0u);
  keys[VK_CAPITAL] = 0;
  keys[VK_NUMLOCK] = 1;
  SetKeyboardState(keys);
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_NE(bar.GetPaneStyle(1) & SBPS_DISABLED, 0u);
  EXPECT_EQ(bar.GetPaneStyle(2) & SBPS_DISABLED, 0u);
  SetKeyboardState(std::array<BYTE, 256>{}.data());
}

}  // namespace
