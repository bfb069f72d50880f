// Views under the null host: painting through OnPrepareDC and OnDraw,
// UpdateAllViews, the printing defaults, CScrollView's bars, positions and
// viewport origin in two map modes, and CFormView made from a dialog
// template with data exchange and the dialog manager's Tab key.
#include "platform/afx/view.h"

#include <gtest/gtest.h>

#include "platform/afx/dc.h"
#include "platform/afx/ddx.h"
#include "platform/afx/formview.h"
#include "platform/afx/printinfo.h"
#include "platform/afx/splitter.h"
#include "platform/win/dialog.h"
#include "platform/win/paint.h"
#include "platform/win/scrollbar.h"
#include "tests/platform/afx/frametest.h"

using namespace frametest;

namespace {

class CTestScroll : public CScrollView {
  DECLARE_DYNCREATE(CTestScroll)

 public:
  std::vector<CPoint> origins;
  void OnDraw(CDC* dc) override { origins.push_back(dc->GetViewportOrg()); }
  using CScrollView::OnScroll;
};
IMPLEMENT_DYNCREATE(CTestScroll, CScrollView)

constexpr UINT kFormDlg = 400;
constexpr int kNameEdit = 401, kCountEdit = 402;

class CTestForm : public CFormView {
  DECLARE_DYNCREATE(CTestForm)

 public:
  CTestForm() : CFormView(kFormDlg) {}
  CString m_name = "sw1";
  int m_count = 12;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kNameEdit, m_name);
    DDX_Text(dx, kCountEdit, m_count);
  }
};
IMPLEMENT_DYNCREATE(CTestForm, CFormView)

// A form whose template nobody registered.
class CMissingForm : public CFormView {
  DECLARE_DYNCREATE(CMissingForm)

 public:
  CMissingForm() : CFormView(499) { ++alive; }
  ~CMissingForm() override { --alive; }
  static inline int alive = 0;
};
IMPLEMENT_DYNCREATE(CMissingForm, CFormView)

win::DialogTemplate FormTemplate() {
  win::DialogTemplate t;
  t.style = WS_CHILD | DS_SETFONT;
  t.cx = 160;
  t.cy = 60;
  t.point_size = 8;
  t.font = "MS Sans Serif";
  t.items = {
      {"STATIC", "&Name:", 403, WS_VISIBLE, 5, 5, 40, 8},
      {"EDIT", "", static_cast<WORD>(kNameEdit), WS_VISIBLE | WS_BORDER | WS_TABSTOP, 50, 5, 80, 12},
      {"EDIT", "", static_cast<WORD>(kCountEdit), WS_VISIBLE | WS_BORDER | WS_TABSTOP, 50, 20, 80, 12},
  };
  return t;
}

class ViewTest : public AppFixture {
 protected:
  // A frame from resource 2 whose client view is of class `view_class`,
  // showing a new document.
  CTestFrame* MakeFrame(const CRuntimeClass* view_class) {
    doc_ = new CTestDoc;
    CCreateContext context;
    context.m_pNewViewClass = view_class;
    context.m_pCurrentDoc = doc_;
    auto* frame = new CTestFrame;
    EXPECT_TRUE(frame->LoadFrame(kRes, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context));
    app_->m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 400, 300);
    frame->InitialUpdateFrame(doc_, TRUE);
    return frame;
  }
  CTestDoc* doc_ = nullptr;
};

TEST_F(ViewTest, PaintingAndUpdatesReachTheViewsOfTheDocument) {
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestView));
  auto* first = static_cast<CTestView*>(frame->GetActiveView());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetDocument(), doc_);
  EXPECT_EQ(first->initial_updates, 1);
  // A second view of the same document, made the way a splitter makes one.
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CTestView);
  context.m_pCurrentDoc = doc_;
  auto* second = static_cast<CTestView*>(frame->CreateView(&context, AFX_IDW_PANE_FIRST + 1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(doc_->ViewCount(), 2);
  first->MoveWindow(0, 0, 190, 250);  // side by side, as panes
  second->MoveWindow(200, 0, 190, 250);

  first->hints.clear();
  doc_->UpdateAllViews(second, 42);
  EXPECT_EQ(first->hints, (std::vector<LPARAM>{42}));
  EXPECT_TRUE(second->hints.empty()) << "the sender is not told";
  RECT dirty;
  EXPECT_TRUE(GetUpdateRect(first->m_hWnd, &dirty, FALSE)) << "the default update repaints";
  const int draws = first->draws;
  first->UpdateWindow();
  EXPECT_EQ(first->draws, draws + 1);

  // A click that activates the frame makes the view under it the active
  // one; commands then go to it. (The platform asks WM_MOUSEACTIVATE only
  // of a click into an inactive top-level window.)
  EXPECT_EQ(frame->GetActiveView(), first);
  const HWND other = Make(WS_OVERLAPPED | WS_VISIBLE, 500, 500, 50, 50);
  SetActiveWindow(other);
  wintest::Click(second->m_hWnd);
  EXPECT_EQ(frame->GetActiveView(), second);
  second->DestroyWindow();
  EXPECT_EQ(frame->GetActiveView(), nullptr) << "a destroyed view is no longer active";
  EXPECT_EQ(doc_->ViewCount(), 1);
  frame->SetActiveView(first);
  delete first;  // deleted, not destroyed: the frame and the document forget it too
  EXPECT_EQ(frame->GetActiveView(), nullptr);
  EXPECT_EQ(DocsAlive(), 0) << "its last view gone, the document closed";
}

TEST_F(ViewTest, AViewTakenOutOfItsFrameIsForgottenByTheFrameWhenItGoes) {
  // A program may take the active view away from its frame (hidden, no
  // parent) and destroy or delete it later; the frame must not keep it.
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestView));
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CTestView);
  context.m_pCurrentDoc = doc_;
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deleted");
    auto* taken = static_cast<CTestView*>(frame->CreateView(&context, AFX_IDW_PANE_FIRST + 1));
    ASSERT_NE(taken, nullptr);
    frame->SetActiveView(taken);
    taken->ShowWindow(SW_HIDE);
    ::SetParent(taken->m_hWnd, HWND{});
    ASSERT_EQ(taken->GetParentFrame(), nullptr);
    if (destroy)
      taken->DestroyWindow();
    else
      delete taken;
    EXPECT_EQ(frame->GetActiveView(), nullptr);
    // Commands and the idle update still route without it.
    Log().clear();
    frame->SendMessage(WM_COMMAND, kCmdAll, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"frame all"}));
    app_->PumpPending();
  }
  EXPECT_EQ(doc_->ViewCount(), 1);
}

TEST_F(ViewTest, PrintingDefaultsPrintOnePageUnlessTheViewKnowsMore) {
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestView));
  CView* view = frame->GetActiveView();
  struct Case {
    UINT max_page;
    UINT page;
    BOOL go_on;
  };
  for (const Case c : {Case{0xFFFF, 1, TRUE}, Case{0xFFFF, 2, FALSE}, Case{3, 2, TRUE}, Case{3, 3, TRUE}}) {
    SCOPED_TRACE(c.page);
    CPrintInfo info;
    info.SetMaxPage(c.max_page);
    info.m_nCurPage = c.page;
    CClientDC dc(view);
    EXPECT_TRUE(view->OnPreparePrinting(&info));
    view->OnPrepareDC(&dc, &info);
    EXPECT_EQ(info.m_bContinuePrinting, c.go_on);
  }
}

TEST_F(ViewTest, ScrollViewMovesItsBarsAndTheViewportOrigin) {
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestView));
  auto* view = new CTestScroll;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, frame, 1234));
  view->SetScrollSizes(MM_TEXT, SIZE{1000, 800}, SIZE{100, 50}, SIZE{10, 5});
  // A child window moves with the contents.
  const HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, view->m_hWnd);
  auto child_at = [&] {
    RECT r;
    GetWindowRect(child, &r);
    view->ScreenToClient(&r);
    return CPoint(r.left, r.top);
  };
  RECT client;
  view->GetClientRect(&client);
  EXPECT_LT(client.right, 200) << "a vertical bar took room";
  EXPECT_LT(client.bottom, 100) << "a horizontal bar took room";
  int min = 0, max_x = 0, max_y = 0;
  GetScrollRange(view->m_hWnd, SB_HORZ, &min, &max_x);
  GetScrollRange(view->m_hWnd, SB_VERT, &min, &max_y);
  EXPECT_EQ(max_x, 1000 - client.right);
  EXPECT_EQ(max_y, 800 - client.bottom);

  struct Step {
    UINT message;
    UINT code;
    int pos;
    CPoint expect;
  };
  const Step steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, {0, 5}},
      {WM_VSCROLL, SB_PAGEDOWN, 0, {0, 55}},
      {WM_VSCROLL, SB_THUMBTRACK, 300, {0, 300}},
      {WM_HSCROLL, SB_LINERIGHT, 0, {10, 300}},
      {WM_HSCROLL, SB_PAGERIGHT, 0, {110, 300}},
      {WM_VSCROLL, SB_BOTTOM, 0, {110, max_y}},
      {WM_VSCROLL, SB_LINEDOWN, 0, {110, max_y}},  // clamped at the end
      {WM_VSCROLL, SB_TOP, 0, {110, 0}},
      {WM_VSCROLL, SB_LINEUP, 0, {110, 0}},        // clamped at the start
      {WM_VSCROLL, SB_THUMBTRACK, 40, {110, 40}},
  };
  for (const Step& s : steps) {
    view->SendMessage(s.message, s.code, MAKELPARAM(s.pos, 0));
    EXPECT_EQ(view->GetScrollPosition(), s.expect) << s.code;
  }
  // Drawing is shifted by the position.
  view->Invalidate();
  view->origins.clear();
  view->UpdateWindow();
  ASSERT_EQ(view->origins.size(), 1u);
  EXPECT_EQ(view->origins[0], CPoint(-110, -40));
  EXPECT_EQ(child_at(), CPoint(10 - 110, 10 - 40));

  view->ScrollToPosition(POINT{5000, -3});
  EXPECT_EQ(view->GetScrollPosition(), CPoint(max_x, 0));
  // A drawing that fits needs no bars.
  view->SetScrollSizes(MM_TEXT, SIZE{50, 50});
  view->GetClientRect(&client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
  EXPECT_EQ(child_at(), CPoint(10, 10)) << "back where it was, not moved twice";
  EXPECT_FALSE(view->OnScroll(SB_VERT, SB_LINEDOWN, 0));
  view->DestroyWindow();
}

TEST_F(ViewTest, ScrollSizesInLowEnglishUnitsFollowTheScreensResolution) {
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestView));
  auto* view = new CTestScroll;
  ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, frame, 1234));
  CClientDC screen(nullptr);
  const int dpi_x = screen.GetDeviceCaps(LOGPIXELSX), dpi_y = screen.GetDeviceCaps(LOGPIXELSY);
  view->SetScrollSizes(MM_LOENGLISH, SIZE{1000, 1000});  // ten inches square
  int mode = 0;
  SIZE total, page, line;
  view->GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_LOENGLISH);
  EXPECT_EQ(total.cx, 10 * dpi_x);
  EXPECT_EQ(total.cy, 10 * dpi_y);
  EXPECT_EQ(page.cy, total.cy / 10);
  EXPECT_EQ(line.cy, page.cy / 10);
  EXPECT_EQ(view->GetTotalSize(), CSize(1000, 1000));
  // Down is negative in this mode; two inches down.
  view->ScrollToPosition(POINT{0, -200});
  EXPECT_EQ(view->GetDeviceScrollPosition(), CPoint(0, 2 * dpi_y));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, -200));
  CClientDC dc(view);
  view->OnPrepareDC(&dc);
  EXPECT_EQ(dc.GetMapMode(), MM_LOENGLISH);
  EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, -2 * dpi_y));
  POINT top_left{0, 0};
  dc.DPtoLP(&top_left);
  EXPECT_EQ(top_left.y, -200) << "the window's top shows the point two inches down";
  view->DestroyWindow();
}

TEST_F(ViewTest, FormViewIsTheTemplatesDialogWithDataExchange) {
  win::RegisterDialog(Program(), kFormDlg, FormTemplate());
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestForm));
  auto* form = static_cast<CTestForm*>(frame->GetActiveView());
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->IsKindOf(RUNTIME_CLASS(CFormView)));
  EXPECT_EQ(form->GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
  EXPECT_EQ(form->GetDocument(), doc_);
  EXPECT_TRUE(form->IsWindowVisible());
  ASSERT_NE(form->GetDlgItem(kNameEdit), nullptr);
  ASSERT_NE(form->GetDlgItem(kCountEdit), nullptr);
  // The first update filled the controls from the members.
  CString text;
  form->GetDlgItemText(kNameEdit, text);
  EXPECT_EQ(text, "sw1");
  form->GetDlgItemText(kCountEdit, text);
  EXPECT_EQ(text, "12");
  // The frame lays the form out like any view.
  RECT client, placed;
  frame->GetClientRect(&client);
  GetWindowRect(form->m_hWnd, &placed);
  frame->ScreenToClient(&placed);
  EXPECT_EQ(placed.right, client.right);
  EXPECT_EQ(placed.bottom, client.bottom - 20);

  form->SetDlgItemText(kNameEdit, "sw2");
  form->SetDlgItemText(kCountEdit, "40");
  ASSERT_TRUE(form->UpdateData(TRUE));
  EXPECT_EQ(form->m_name, "sw2");
  EXPECT_EQ(form->m_count, 40);

  // Tab moves between the form's controls through the message loop.
  ::SetFocus(GetDlgItem(form->m_hWnd, kNameEdit));
  win::KeyInput(VK_TAB, true);
  win::KeyInput(VK_TAB, false);
  app_->PumpPending();
  EXPECT_EQ(GetFocus(), GetDlgItem(form->m_hWnd, kCountEdit));
  // The frame's accelerators still work with the focus in the form.
  Log().clear();
  TypeCtrlL();
  EXPECT_EQ(Log(), (std::vector<std::string>{"doc all"}));
}

TEST_F(ViewTest, FormViewWithoutItsTemplateIsNotMade) {
  CTestFrame* frame = MakeFrame(RUNTIME_CLASS(CTestView));
  CMissingForm form;  // never attached: not deleted by a window
  EXPECT_FALSE(form.Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, RECT{0, 0, 10, 10}, frame, 99, nullptr));
  EXPECT_EQ(form.m_hWnd, HWND{});
}

TEST_F(ViewTest, AFrameWhoseFormCannotBeMadeLeavesNoFormBehind) {
  ASSERT_EQ(CMissingForm::alive, 0);
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(CMissingForm);
  auto* frame = new CTestFrame;
  EXPECT_FALSE(frame->LoadFrame(kRes, WS_OVERLAPPEDWINDOW, nullptr, &context));
  EXPECT_EQ(CMissingForm::alive, 0) << "the frame's view was not made: its object is gone";
  // The same in a pane of a splitter.
  CTestFrame* shown = MakeFrame(RUNTIME_CLASS(CTestView));
  CSplitterWnd splitter;
  ASSERT_TRUE(splitter.CreateStatic(shown, 1, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST + 5));
  EXPECT_FALSE(splitter.CreateView(0, 0, RUNTIME_CLASS(CMissingForm), SIZE{10, 10}, nullptr));
  EXPECT_EQ(CMissingForm::alive, 0);
}

}  // namespace
