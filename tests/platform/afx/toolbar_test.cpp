// CToolBar on a shown frame under the null host: where the buttons and
// separators are, the mouse press (capture, leaving and coming back) that
// sends a command to the frame, the update handlers that set the states, a
// child control placed over a separator, and the images blitted from the
// strip.
#include "platform/afx/toolbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/app.h"
#include "platform/win/bitmaprc.h"
#include "platform/win/module.h"
#include "platform/win/surface.h"
#include "tests/platform/afx/bartest.h"

namespace {

using namespace bartest;

constexpr UINT kButtons[] = {kCmdOpen, ID_SEPARATOR, kCmdSave, kCmdDisabled, kCmdChecked, kCmdMixed, kCmdOrphan};
constexpr int kCount = static_cast<int>(std::size(kButtons));

class ToolBarTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(bar.Create(frame));
    bar.SetSizes(CSize(26, 26), CSize(20, 20));
    ASSERT_TRUE(bar.SetButtons(kButtons, kCount));
    frame->RecalcLayout();
    win::PumpMessages();
  }

  POINT Center(int index) const {
    CRect r;
    bar.GetItemRect(index, &r);
    return r.CenterPoint();
  }

  CToolBar bar;
};

TEST_F(ToolBarTest, ButtonsSitSideBySideFromTheLeftBorderAndSeparatorsAreGaps) {
  // Left border 6, top border 3; buttons 26 wide, the separator 8.
  struct Case {
    int index;
    RECT rect;
    UINT id;
  };
  const Case cases[] = {
      {0, {6, 3, 32, 29}, kCmdOpen},        {1, {32, 3, 40, 29}, ID_SEPARATOR},
      {2, {40, 3, 66, 29}, kCmdSave},       {6, {144, 3, 170, 29}, kCmdOrphan},
      {7, {0, 0, 0, 0}, ID_SEPARATOR},      // out of range
  };
  for (const Case& c : cases) {
    CRect r;
    bar.GetItemRect(c.index, &r);
    EXPECT_EQ(r, CRect(c.rect)) << "item " << c.index;
    EXPECT_EQ(bar.GetItemID(c.index), c.id) << "item " << c.index;
  }
  EXPECT_EQ(bar.GetCount(), kCount);
  EXPECT_EQ(bar.CommandToIndex(kCmdSave), 2);
  EXPECT_EQ(bar.CommandToIndex(ID_SEPARATOR), -1);
  EXPECT_EQ(bar.CommandToIndex(999), -1);
  UINT id, style;
  int image;
  bar.GetButtonInfo(2, id, style, image);
  EXPECT_EQ(image, 1) << "images count buttons only, not separators";

  struct Hit {
    POINT at;
    int index;
  };
  const Hit hits[] = {
      {{6, 3}, 0},  {{31, 28}, 0},  {{32, 10}, -1} /* separator */, {{40, 10}, 2},
      {{5, 10}, -1} /* left border */, {{10, 2}, -1} /* above */,   {{10, 29}, -1} /* below */,
      {{170, 10}, -1} /* past the last */,
  };
  for (const Hit& h : hits) EXPECT_EQ(bar.HitTest(h.at), h.index) << h.at.x << "," << h.at.y;

  // The bar along the top of the frame: 3 + 26 + 3 and its bottom border line.
  EXPECT_EQ(WindowRectIn(frame, &bar), CRect(0, 0, 400, 33));
  // A height of its own, and sizes it cannot take (the image must fit).
  bar.SetHeight(40);
  EXPECT_EQ(WindowRectIn(frame, &bar), CRect(0, 0, 400, 40)) << "the frame lays out again";
  bar.SetSizes(CSize(16, 16), CSize(20, 20));
  EXPECT_EQ(bar.m_sizeButton, CSize(26, 26));
  CRect first;
  bar.GetItemRect(0, &first);
  EXPECT_EQ(first, CRect(6, 3, 32, 29));
}

TEST_F(ToolBarTest, APressSendsTheCommandOnlyWhenReleasedOverTheSameButton) {
  struct Step {
    UINT message;
    int over;  // the button under the mouse
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<UINT> commands;
  };
  const Case cases[] = {
      {"click", {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, {kCmdOpen}},
      {"released over another button", {{WM_LBUTTONDOWN, 0}, {WM_MOUSEMOVE, 2}, {WM_LBUTTONUP, 2}}, {}},
      {"left and came back", {{WM_LBUTTONDOWN, 0}, {WM_MOUSEMOVE, 2}, {WM_MOUSEMOVE, 0}, {WM_LBUTTONUP, 0}},
       {kCmdOpen}},
      {"pressed on the separator", {{WM_LBUTTONDOWN, 1}, {WM_LBUTTONUP, 2}}, {}},
      {"pressed beside, released on a button", {{WM_LBUTTONDOWN, 1}, {WM_MOUSEMOVE, 2}, {WM_LBUTTONUP, 2}}, {}},
  };
  for (const Case& c : cases) {
    frame->commands.clear();
    for (const Step& s : c.steps) Mouse(&bar, s.message, Center(s.over));
    EXPECT_EQ(frame->commands, c.commands) << c.name;
    EXPECT_EQ(CWnd::GetCapture(), nullptr) << c.name;
    EXPECT_EQ(bar.GetButtonStyle(0) & TBBS_PRESSED, 0u) << c.name;
  }

  // While the button is held it is pressed only with the mouse on it.
  Mouse(&bar, WM_LBUTTONDOWN, Center(2));
  EXPECT_EQ(CWnd::GetCapture(), &bar);
  EXPECT_TRUE(bar.GetButtonStyle(2) & TBBS_PRESSED);
  Mouse(&bar, WM_MOUSEMOVE, POINT{200, 100});  // outside the bar: still captured
  EXPECT_FALSE(bar.GetButtonStyle(2) & TBBS_PRESSED);
  // A cancel (another window taking over) ends the press without a command.
  bar.SendMessage(WM_CANCELMODE);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  frame->commands.clear();
  Mouse(&bar, WM_LBUTTONUP, Center(2));
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(ToolBarTest, ButtonsChangedDuringAPressEndThePressAndItsCapture) {
  // The program gives the bar new buttons (or changes the pressed one)
  // while the mouse button is held: the press ends and the mouse is free.
  for (const bool whole_set : {true, false}) {
    SCOPED_TRACE(whole_set ? "SetButtons" : "SetButtonInfo");
    Mouse(&bar, WM_LBUTTONDOWN, Center(0));
    ASSERT_EQ(CWnd::GetCapture(), &bar);
    if (whole_set)
      ASSERT_TRUE(bar.SetButtons(kButtons, kCount));
    else
      bar.SetButtonInfo(0, kCmdSave, TBBS_BUTTON, 0);
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    frame->commands.clear();
    Mouse(&bar, WM_LBUTTONUP, Center(0));
    EXPECT_TRUE(frame->commands.empty());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
  }
}

TEST_F(ToolBarTest, ABarThatDeletesItselfGoesOnceWhetherDestroyedOrDeleted) {
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deleted");
    auto* own = new CToolBar;
    own->m_bAutoDelete = TRUE;
    ASSERT_TRUE(own->Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1));
    const HWND hwnd = own->m_hWnd;
    if (destroy)
      ::DestroyWindow(hwnd);  // deletes the object
    else
      delete own;  // the window goes with it, the object only once
    EXPECT_FALSE(::IsWindow(hwnd));
  }
}

TEST_F(ToolBarTest, UpdateHandlersSetTheStatesAndDisabledButtonsIgnoreClicks) {
  struct Case {
    int index;
    UINT with_disabling;  // state bits after an idle update that disables unhandled commands
    UINT without;         // ... after one that does not
  };
  const Case cases[] = {
      {0, 0, 0},
      {2, 0, 0},
      {3, TBBS_DISABLED, TBBS_DISABLED},
      {4, TBBS_CHECKED | TBBS_CHECKBOX, TBBS_CHECKED | TBBS_CHECKBOX},
      {5, TBBS_INDETERMINATE | TBBS_CHECKBOX, TBBS_INDETERMINATE | TBBS_CHECKBOX},
      {6, TBBS_DISABLED, 0},  // nobody handles it
  };
  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  for (const Case& c : cases) EXPECT_EQ(bar.GetButtonStyle(c.index), c.with_disabling) << "button " << c.index;
  for (const Case& c : cases) bar.SetButtonStyle(c.index, bar.GetButtonStyle(c.index) & ~TBBS_DISABLED);
  bar.SendMessage(WM_IDLEUPDATECMDUI, FALSE);
  for (const Case& c : cases) EXPECT_EQ(bar.GetButtonStyle(c.index), c.without) << "button " << c.index;

  bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  frame->commands.clear();
  Click(&bar, Center(3));
  Click(&bar, Center(6));
  EXPECT_TRUE(frame->commands.empty());
  EXPECT_EQ(CWnd::GetCapture(), nullptr) << "a disabled button does not take the mouse";
  Click(&bar, Center(4));
  EXPECT_EQ(frame->commands, std::vector<UINT>{kCmdChecked});
}

TEST_F(ToolBarTest, ACheckBoxButtonTogglesItsCheckBeforeItsCommand) {
  bar.SetButtonStyle(2, TBBS_CHECKBOX);
  Click(&bar, Center(2));
  EXPECT_EQ(bar.GetButtonStyle(2), TBBS_CHECKBOX | TBBS_CHECKED);
  Click(&bar, Center(2));
  EXPECT_EQ(bar.GetButtonStyle(2), TBBS_CHECKBOX);
  EXPECT_EQ(frame->commands, (std::vector<UINT>{kCmdSave, kCmdSave}));
}

TEST_F(ToolBarTest, AChildControlOverAWideSeparatorTalksToTheFrame) {
  bar.SetButtonInfo(1, kEditOnBar, TBBS_SEPARATOR, 100);
  CRect room;
  bar.GetItemRect(1, &room);
  EXPECT_EQ(room, CRect(32, 3, 132, 29));
  CRect save;
  bar.GetItemRect(2, &save);
  EXPECT_EQ(save.left, 132) << "the buttons after it move over";
  EXPECT_EQ(bar.GetItemID(1), ID_SEPARATOR);

  room.top = 2;
  room.bottom = 62;  // room for a dropped list, as a combo box takes it
  CWnd edit;
  ASSERT_TRUE(edit.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, room.left, room.top, room.Width(),
                            room.Height(), bar.m_hWnd, HMENU{static_cast<WORD>(kEditOnBar)}));
  EXPECT_EQ(bar.HitTest(CPoint(80, 10)), -1);
  // Typing into it: its notification reaches the frame through the bar.
  edit.SendMessage(WM_CHAR, 'x', 1);
  EXPECT_EQ(frame->edit_changes, 1);
  // A click on it is the control's, not a button's.
  Click(&bar, CPoint(80, 10));
  EXPECT_TRUE(frame->commands.empty());
}

TEST_F(ToolBarTest, EachButtonShowsItsImageFromTheStrip) {
  // The program's bitmap 2: six images of 20 x 20, each its own grey.
  constexpr int kImages = 6;
  win::BitmapImage strip{20 * kImages, 20, {}};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20 * kImages; ++x) {
      const BYTE grey = static_cast<BYTE>(0x20 * (x / 20));
      strip.pixels.push_back(RGB(grey, grey, grey));
    }
  const HINSTANCE module = win::RegisterProgram("toolbartest");
  ASSERT_TRUE(win::RegisterBitmap(module, 2, strip));
  const HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(module);
  ASSERT_TRUE(bar.LoadBitmap(2));
  const HBITMAP loaded = bar.GetBitmap();
  EXPECT_FALSE(bar.LoadBitmap(4711)) << "no such bitmap resource";
  EXPECT_EQ(bar.GetBitmap(), loaded) << "the strip stays";
  AfxSetResourceHandle(saved);

  win::Recording& rec = win::WindowRecording(bar.m_hWnd);
  rec.Clear();
  bar.Invalidate();
  bar.UpdateWindow();
  std::vector<RECT> sources, dests;
  for (const win::Call* c : rec.OfKind(win::CallKind::kBlit)) {
    sources.push_back(c->src_rect);
    dests.push_back(c->rect);
  }
  ASSERT_EQ(sources.size(), 6u) << "one image per button, none for the separator";
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(sources[static_cast<std::size_t>(i)].left, 20 * i);
    EXPECT_EQ(sources[static_cast<std::size_t>(i)].right, 20 * i + 20);
  }
  // Centred in its button: (26 - 20) / 2 = 3 in from the button's corner.
  EXPECT_EQ(CRect(dests[0]), CRect(9, 6, 29, 26));
  EXPECT_EQ(CRect(dests[1]), CRect(43, 6, 63, 26)) << "the second image goes to button 2";
}

}  // namespace
