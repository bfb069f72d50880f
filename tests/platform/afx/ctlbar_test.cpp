// CControlBar under the null host: bars on every edge of a frame take
// their room in order and the pane gets the rest, hidden bars take none, a
// measuring layout moves nothing; the idle update reaches visible bars with
// the frame as target; what a bar's child controls send goes to the owner.
#include "platform/afx/ctlbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/afx/statbar.h"
#include "platform/afx/toolbar.h"
#include "tests/platform/afx/bartest.h"

namespace {

using namespace bartest;

// A bar of a fixed thickness that records its idle updates.
class Strip : public CControlBar {
 public:
  explicit Strip(int thickness) : thickness_(thickness) {}
  BOOL Create(CWnd* parent, DWORD style, UINT nID) { return CreateBar(parent, style, nID); }
  using CWnd::Create;
  CSize CalcFixedLayout(BOOL stretch, BOOL horz) override {
    return horz ? CSize(stretch ? 32767 : 50, thickness_) : CSize(thickness_, stretch ? 32767 : 50);
  }
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disable) override { updates.push_back({target, disable}); }

  struct Update {
    CFrameWnd* target;
    BOOL disable;
  };
  std::vector<Update> updates;

 private:
  int thickness_;
};

class ControlBarTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_TRUE(pane.Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, 1, 1), frame, AFX_IDW_PANE_FIRST));
  }
  CWnd pane;
};

TEST_F(ControlBarTest, BarsTakeTheirEdgeInOrderAndThePaneGetsTheRest) {
  struct Case {
    const char* name;
    DWORD align;
    int thickness;
    RECT bar;  // in the frame's client area (400 x 300)
  };
  // Created in this order, so laid out in this order.
  const Case cases[] = {
      {"top", CBRS_TOP, 20, {0, 0, 400, 20}},
      {"bottom", CBRS_BOTTOM, 15, {0, 285, 400, 300}},
      {"second top", CBRS_ALIGN_TOP, 10, {0, 20, 400, 30}},
      {"left", CBRS_LEFT, 30, {0, 30, 30, 285}},
      {"right", CBRS_RIGHT, 25, {375, 30, 400, 285}},
  };
  std::vector<std::unique_ptr<Strip>> strips;
  for (const Case& c : cases) {
    strips.push_back(std::make_unique<Strip>(c.thickness));
    ASSERT_TRUE(strips.back()->Create(frame, WS_CHILD | WS_VISIBLE | c.align,
                                      AFX_IDW_CONTROLBAR_FIRST + 0x20 + static_cast<UINT>(strips.size())));
  }
  frame->RecalcLayout();
  for (std::size_t i = 0; i < strips.size(); ++i)
    EXPECT_EQ(WindowRectIn(frame, strips[i].get()), CRect(cases[i].bar)) << cases[i].name;
  EXPECT_EQ(WindowRectIn(frame, &pane), CRect(30, 30, 375, 285));

  // A measuring layout only reports the room left.
  strips[0]->ShowWindow(SW_HIDE);
  CRect left;
  frame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &left);
  EXPECT_EQ(left, CRect(30, 10, 375, 285)) << "the hidden bar takes no room";
  EXPECT_EQ(WindowRectIn(frame, &pane), CRect(30, 30, 375, 285)) << "nothing moved";
  EXPECT_EQ(WindowRectIn(frame, strips[2].get()), CRect(0, 20, 400, 30));

  frame->RecalcLayout();
  EXPECT_EQ(WindowRectIn(frame, strips[2].get()), CRect(0, 0, 400, 10));
  EXPECT_EQ(WindowRectIn(frame, &pane), CRect(30, 10, 375, 285));
}

TEST_F(ControlBarTest, AToolBarAndAStatusBarFrameThePane) {
  CToolBar tools;
  CStatusBar status;
  ASSERT_TRUE(tools.Create(frame));
  tools.SetSizes(CSize(26, 26), CSize(20, 20));
  const UINT buttons[] = {kCmdOpen, kCmdSave};
  ASSERT_TRUE(tools.SetButtons(buttons, 2));
  ASSERT_TRUE(status.Create(frame));
  const UINT panes[] = {ID_SEPARATOR};
  ASSERT_TRUE(status.SetIndicators(panes, 1));

  struct Case {
    bool tools, status;
  };
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    tools.ShowWindow(c.tools ? SW_SHOW : SW_HIDE);
    status.ShowWindow(c.status ? SW_SHOW : SW_HIDE);
    frame->RecalcLayout();
    const CRect p = WindowRectIn(frame, &pane);
    const CRect t = WindowRectIn(frame, &tools);
    const CRect s = WindowRectIn(frame, &status);
    EXPECT_EQ(p.top, c.tools ? t.bottom : 0) << c.tools << c.status;
    EXPECT_EQ(p.bottom, c.status ? s.top : 300) << c.tools << c.status;
    EXPECT_EQ(p.left, 0);
    EXPECT_EQ(p.right, 400);
    if (c.tools) {
      EXPECT_EQ(t, CRect(0, 0, 400, 33));
    }
    if (c.status) {
      EXPECT_EQ(s.bottom, 300);
      EXPECT_EQ(s.Width(), 400);
      EXPECT_GT(s.Height(), 10) << "room for a line of text";
    }
  }
}

TEST_F(ControlBarTest, TheIdleUpdateReachesVisibleBarsWithTheFrameAsTarget) {
  Strip shown(10), hidden(10);
  ASSERT_TRUE(shown.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_CONTROLBAR_FIRST + 0x30));
  ASSERT_TRUE(hidden.Create(frame, WS_CHILD | CBRS_TOP, AFX_IDW_CONTROLBAR_FIRST + 0x31));
  frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  ASSERT_EQ(shown.updates.size(), 1u);
  EXPECT_EQ(shown.updates[0].target, frame);
  EXPECT_TRUE(shown.updates[0].disable);
  EXPECT_TRUE(hidden.updates.empty());

  // A bar whose owner is another frame asks that frame, where its commands go.
  auto* other = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(other->Create(nullptr, "other"));
  shown.SetOwner(other);
  shown.SendMessage(WM_IDLEUPDATECMDUI, FALSE);
  ASSERT_EQ(shown.updates.size(), 2u);
  EXPECT_EQ(shown.updates[1].target, other);
  other->DestroyWindow();
}

// A window that records the commands it gets.
class Sink : public CWnd {
 public:
  std::vector<std::pair<UINT, UINT>> got;  // id, notification code

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    got.emplace_back(LOWORD(wParam), HIWORD(lParam));
    return TRUE;
  }
};

TEST_F(ControlBarTest, ChildNotificationsGoToTheOwnerTheFrameUnlessAnotherIsSet) {
  Strip bar(30);
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_CONTROLBAR_FIRST + 0x40));
  EXPECT_EQ(bar.GetOwner(), frame);
  CWnd edit;
  ASSERT_TRUE(edit.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, bar.m_hWnd,
                            HMENU{static_cast<WORD>(kEditOnBar)}));
  edit.SendMessage(WM_CHAR, 'a', 1);
  EXPECT_EQ(frame->edit_changes, 1);

  Sink sink;
  ASSERT_TRUE(sink.CreateEx(0, nullptr, "sink", WS_OVERLAPPED, 0, 0, 10, 10, HWND{}, HMENU{}));
  bar.SetOwner(&sink);
  edit.SendMessage(WM_CHAR, 'b', 1);
  EXPECT_EQ(frame->edit_changes, 1);
  ASSERT_FALSE(sink.got.empty());
  EXPECT_EQ(sink.got.back(), (std::pair<UINT, UINT>{kEditOnBar, EN_CHANGE}));
}

}  // namespace
