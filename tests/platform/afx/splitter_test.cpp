// CSplitterWnd in a shown frame under the null host: static 1 x 2 and 2 x 1
// splitters with views created by class and joined to the document, pane
// ids, row and column sizes (ideal, minimum, too big), replacing a pane's
// view and swapping windows by child id, dragging a bar with the mouse, and
// the active pane.
#include "platform/afx/splitter.h"

#include <gtest/gtest.h>

#include "platform/afx/create.h"
#include "platform/afx/doc.h"
#include "platform/afx/view.h"
#include "tests/platform/afx/bartest.h"

namespace {

using namespace bartest;

class GraphView : public CView {
  DECLARE_DYNCREATE(GraphView)

 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(GraphView, CView)

class ListView : public CView {
  DECLARE_DYNCREATE(ListView)

 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ListView, CView)

// Dynamically creatable, but no window.
class NotAWindow : public CObject {
  DECLARE_DYNCREATE(NotAWindow)
};
IMPLEMENT_DYNCREATE(NotAWindow, CObject)

class SplitterTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    doc.m_bAutoDelete = FALSE;  // the test owns it
    context.m_pCurrentDoc = &doc;
    context.m_pCurrentFrame = frame;
  }
  void Make(int rows, int cols) {
    ASSERT_TRUE(split.CreateStatic(frame, rows, cols));
    frame->RecalcLayout();
  }
  CRect PaneIn(CWnd* pane) { return WindowRectIn(&split, pane); }

  CDocument doc;
  CCreateContext context;
  CSplitterWnd split;
};

// The client area is 400 x 300; each pane has a 2-pixel border and bars
// are 4 wide, so two panes side by side share 400 - 2 * 4 - 4 = 388.
TEST_F(SplitterTest, OneRowTwoColumnsGetsItsViewsByClassAndLaysThemOut) {
  Make(1, 2);
  EXPECT_EQ(split.GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
  EXPECT_EQ(WindowRectIn(frame, &split), CRect(0, 0, 400, 300)) << "the frame's pane";
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(150, 100), &context));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  EXPECT_EQ(split.GetRowCount(), 1);
  EXPECT_EQ(split.GetColumnCount(), 2);

  CWnd* left = split.GetPane(0, 0);
  CWnd* right = split.GetPane(0, 1);
  ASSERT_TRUE(left && right);
  EXPECT_TRUE(left->IsKindOf(RUNTIME_CLASS(GraphView)));
  EXPECT_TRUE(right->IsKindOf(RUNTIME_CLASS(ListView)));
  EXPECT_EQ(left->GetDlgCtrlID(), 0xE900);
  EXPECT_EQ(right->GetDlgCtrlID(), 0xE901);
  EXPECT_EQ(static_cast<CView*>(left)->GetDocument(), &doc);
  EXPECT_EQ(static_cast<CView*>(right)->GetDocument(), &doc);
  int row = -1, col = -1;
  EXPECT_TRUE(split.IsChildPane(right, &row, &col));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 1);
  EXPECT_FALSE(split.IsChildPane(frame));

  EXPECT_EQ(PaneIn(left), CRect(2, 2, 152, 298));
  EXPECT_EQ(PaneIn(right), CRect(160, 2, 398, 298));
  int current, min;
  split.GetColumnInfo(1, current, min);
  EXPECT_EQ(current, 238);
  split.GetRowInfo(0, current, min);
  EXPECT_EQ(current, 296);

  struct Id {
    int row, col, id;
  };
  for (const Id& i : {Id{0, 0, 0xE900}, Id{0, 1, 0xE901}, Id{1, 0, 0xE910}, Id{15, 15, 0xE9FF}})
    EXPECT_EQ(split.IdFromRowCol(i.row, i.col), i.id);

  // What CreateView refuses.
  EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(ListView), CSize(0, 0), &context)) << "pane taken";
  EXPECT_FALSE(split.CreateView(0, 2, RUNTIME_CLASS(ListView), CSize(0, 0), &context)) << "no such column";
  EXPECT_FALSE(split.CreateView(1, 0, RUNTIME_CLASS(ListView), CSize(0, 0), &context)) << "no such row";
  split.DeleteView(0, 1);
  EXPECT_FALSE(split.CreateView(0, 1, RUNTIME_CLASS(CSplitterWnd), CSize(0, 0), &context)) << "no dynamic creation";
  EXPECT_FALSE(split.CreateView(0, 1, RUNTIME_CLASS(NotAWindow), CSize(0, 0), &context)) << "no window";
  EXPECT_EQ(split.GetPane(0, 1), nullptr);

  CSplitterWnd bad;
  EXPECT_FALSE(bad.CreateStatic(frame, 0, 1));
  EXPECT_FALSE(bad.CreateStatic(frame, 1, 17));
}

TEST_F(SplitterTest, RowsTakeTheirIdealHeightUnlessBelowTheMinimumAndTheLastTakesTheRest) {
  Make(2, 1);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(0, 120), &context));
  ASSERT_TRUE(split.CreateView(1, 0, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  // Two rows share 300 - 2 * 4 - 4 = 288.
  struct Case {
    const char* name;
    int ideal, min;
    int top, bottom;
  };
  const Case cases[] = {
      {"ideal", 120, 50, 120, 168},
      {"below its minimum: not shown", 40, 50, 0, 288},
      {"exactly the minimum", 50, 50, 50, 238},
      {"more than there is", 1000, 0, 288, 0},
  };
  for (const Case& c : cases) {
    split.SetRowInfo(0, c.ideal, c.min);
    split.RecalcLayout();
    int top, bottom, min;
    split.GetRowInfo(0, top, min);
    split.GetRowInfo(1, bottom, min);
    EXPECT_EQ(top, c.top) << c.name;
    EXPECT_EQ(bottom, c.bottom) << c.name;
    EXPECT_EQ(PaneIn(split.GetPane(1, 0)).top, 2 + c.top + 2 + 4 + 2) << c.name;
  }
  int current, min;
  split.GetRowInfo(0, current, min);
  EXPECT_EQ(min, 0);
  // The frame's size change reaches the panes.
  split.SetRowInfo(0, 120, 0);
  CRect outer;
  frame->GetWindowRect(&outer);
  frame->MoveWindow(outer.left, outer.top, outer.Width(), outer.Height() + 50);
  split.GetRowInfo(1, current, min);
  EXPECT_EQ(current, 218);
}

TEST_F(SplitterTest, AReplacedPaneViewTakesThePaneAndTheActiveViewFollows) {
  Make(1, 2);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(150, 0), &context));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  auto* list = static_cast<CView*>(split.GetPane(0, 1));
  frame->SetActiveView(list);
  int row = -1, col = -1;
  EXPECT_EQ(split.GetActivePane(&row, &col), list);
  EXPECT_EQ(col, 1);

  // The active view goes: the other pane's view becomes active.
  split.DeleteView(0, 1);
  EXPECT_EQ(split.GetPane(0, 1), nullptr);
  EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(GraphView), CSize(0, 0), &context));
  CWnd* replaced = split.GetPane(0, 1);
  ASSERT_NE(replaced, nullptr);
  EXPECT_TRUE(replaced->IsKindOf(RUNTIME_CLASS(GraphView)));
  EXPECT_EQ(PaneIn(replaced), CRect(160, 2, 398, 298));
  EXPECT_EQ(static_cast<CView*>(replaced)->GetDocument(), &doc);

  // A window put into a pane by its child id, the old view taken out.
  CWnd* old = split.GetPane(0, 0);
  old->ShowWindow(SW_HIDE);
  ::SetParent(old->m_hWnd, HWND{});
  auto* swapped = static_cast<CView*>(RUNTIME_CLASS(ListView)->CreateObject());
  ASSERT_TRUE(swapped->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, 77, &context));
  ::SetParent(swapped->m_hWnd, split.m_hWnd);
  ::SetWindowWord(swapped->m_hWnd, GWW_ID, static_cast<WORD>(split.IdFromRowCol(0, 0)));
  split.RecalcLayout();
  EXPECT_EQ(split.GetPane(0, 0), swapped);
  EXPECT_EQ(PaneIn(swapped), CRect(2, 2, 152, 298));
  if (frame->GetActiveView() == old) frame->SetActiveView(static_cast<CView*>(replaced));
  old->DestroyWindow();  // a view taken out stays the program's to destroy

  // Only one pane left, and it goes: no active view; the next view made
  // becomes the active one.
  CSplitterWnd single;
  ASSERT_TRUE(single.CreateStatic(frame, 1, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST + 1));
  ASSERT_TRUE(single.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(0, 0), &context));
  frame->SetActiveView(static_cast<CView*>(single.GetPane(0, 0)));
  single.DeleteView(0, 0);
  EXPECT_EQ(frame->GetActiveView(), nullptr);
  ASSERT_TRUE(single.CreateView(0, 0, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  EXPECT_EQ(frame->GetActiveView(), single.GetPane(0, 0));
}

TEST_F(SplitterTest, TheBarBetweenTwoColumnsIsDraggedWithTheMouse) {
  Make(1, 2);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(150, 0), &context));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  struct Hit {
    int x;
    int col_bar;
  };
  for (const Hit h : {Hit{151, -1}, Hit{152, 0}, Hit{159, 0}, Hit{160, -1}}) {
    int row_bar = 9, col_bar = 9;
    EXPECT_EQ(split.HitTestBar(CPoint(h.x, 100), &row_bar, &col_bar), h.col_bar >= 0) << h.x;
    EXPECT_EQ(col_bar, h.col_bar) << h.x;
    EXPECT_EQ(row_bar, -1) << h.x;
  }

  int current, min;
  // Dragged 50 to the right and released.
  Mouse(&split, WM_LBUTTONDOWN, CPoint(155, 100));
  EXPECT_EQ(CWnd::GetCapture(), &split);
  Mouse(&split, WM_MOUSEMOVE, CPoint(205, 100));
  split.GetColumnInfo(0, current, min);
  EXPECT_EQ(current, 200) << "the panes follow the mouse";
  Mouse(&split, WM_LBUTTONUP, CPoint(205, 100));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  split.GetColumnInfo(0, current, min);
  EXPECT_EQ(current, 200);
  EXPECT_EQ(PaneIn(split.GetPane(0, 1)).left, 210);

  // Dragged, then cancelled: the old width comes back.
  Mouse(&split, WM_LBUTTONDOWN, CPoint(205, 100));
  Mouse(&split, WM_MOUSEMOVE, CPoint(100, 100));
  split.SendMessage(WM_CANCELMODE);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  split.GetColumnInfo(0, current, min);
  EXPECT_EQ(current, 200);
  // A press inside a pane is the view's, not a drag.
  Mouse(split.GetPane(0, 0), WM_LBUTTONDOWN, CPoint(50, 50));
  EXPECT_NE(CWnd::GetCapture(), &split);
  Mouse(split.GetPane(0, 0), WM_LBUTTONUP, CPoint(50, 50));
}

TEST_F(SplitterTest, TheNextPaneBecomesActiveInTurn) {
  Make(2, 1);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(0, 100), &context));
  ASSERT_TRUE(split.CreateView(1, 0, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  split.SetActivePane(0, 0);
  EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
  EXPECT_TRUE(split.CanActivateNext());
  struct Step {
    BOOL prev;
    int row;
  };
  for (const Step s : {Step{FALSE, 1}, Step{FALSE, 0}, Step{TRUE, 1}, Step{TRUE, 0}}) {
    split.ActivateNext(s.prev);
    int row = -1, col = -1;
    EXPECT_EQ(split.GetActivePane(&row, &col), split.GetPane(s.row, 0));
    EXPECT_EQ(row, s.row);
  }
}

TEST_F(SplitterTest, NextPaneCommandsMoveThroughTheSplitterAndPassOnOutsideOne) {
  Make(1, 2);
  ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(GraphView), CSize(100, 0), &context));
  ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(ListView), CSize(0, 0), &context));
  split.SetActivePane(0, 0);
  // F6 and Shift+F6 arrive as commands and go to the active view.
  frame->SendMessage(WM_COMMAND, ID_NEXT_PANE, 0);
  EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 1));
  frame->SendMessage(WM_COMMAND, ID_PREV_PANE, 0);
  EXPECT_EQ(frame->GetActiveView(), split.GetPane(0, 0));
  // A view outside any splitter declines the command (views delete
  // themselves with their window).
  auto* lone = new ListView;
  ASSERT_TRUE(lone->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), frame, 4711, &context));
  EXPECT_FALSE(lone->OnCmdMsg(ID_NEXT_PANE, CN_COMMAND, nullptr, nullptr));
  lone->DestroyWindow();
}

}  // namespace
